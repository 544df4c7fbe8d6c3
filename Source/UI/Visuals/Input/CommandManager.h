// CommandManager: the command events and the class handlers every UI element runs for them.
// "CanExecute" and "Executed" reach the first element on the route whose "CommandBindings"
// bind the command; "KeyDown" looks through each element's input bindings, the last added
// first, for a gesture that matches and runs its command when it can execute.
#pragma once

#include "ObjectModel/Events/RoutedEventArgs.h"

class Command;
class UIElement;

class CommandManager : public N::Element {
public:
    static const RoutedEvent CanExecuteEvent; // Bubble
    static const RoutedEvent ExecutedEvent; // Bubble
    static const RoutedEvent PreviewCanExecuteEvent; // Tunnel, never raised
    static const RoutedEvent PreviewExecutedEvent; // Tunnel, never raised

    static void OnCanExecute(UIElement* element, RoutedEventArgs* args);
    static void OnExecuted(UIElement* element, RoutedEventArgs* args);
    static void OnKeyDown(UIElement* element, RoutedEventArgs* args);
};

N::PropertyType* GetCommandManagerType(); // "CommandManager"

class CanExecuteRoutedEventArgs : public RoutedEventArgs {
public:
    explicit CanExecuteRoutedEventArgs(Command* command);
    Command* GetCommand() const { return m_command; }
    bool CanExecute() const { return m_canExecute; }
    void SetCanExecute(bool canExecute) { m_canExecute = canExecute; }

private:
    Command* m_command;
    bool m_canExecute = true;
};

class ExecutedRoutedEventArgs : public RoutedEventArgs {
public:
    explicit ExecutedRoutedEventArgs(Command* command);
    Command* GetCommand() const { return m_command; }

private:
    Command* m_command;
};
