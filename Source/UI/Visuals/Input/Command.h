// Commands: named actions (Cut, Copy, Undo, the caret moves of text editing) that elements bind
// to handlers through command bindings and to keys through input bindings. Every command joins
// the process-wide command list at construction and lives to the end of the process. A routed
// command asks and executes by raising "CanExecute" and "Executed" from a target element up to
// the root, so the nearest element that binds the command answers.
#pragma once

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/EventHandler.h"

class UIElement;

class Command : public N::Element {
public:
    explicit Command(const UString& name, const N::PropertyType* type = nullptr);

    const UString& GetName() const { return m_name; }

    // The command of that name: on the first call the command groups first create all their
    // commands; then the first command of the list with the exact name, else a new plain
    // command (which cannot execute). The list keeps the reference.
    static Command* FindOrCreate(const UString& name);
    static N::TCollection<Command>* GetList();

protected:
    UString m_name;
};

class RoutedCommand : public Command {
public:
    explicit RoutedCommand(const UString& name = UString(), const N::PropertyType* owner = nullptr,
        const N::PropertyType* type = nullptr);

    const N::PropertyType* GetOwnerType() const { return m_owner; }

    // Raises "CanExecute" at the target. With no binding anywhere on the route the answer is
    // true and *handled false.
    static bool CanExecute(RoutedCommand* command, UIElement* target, bool* handled = nullptr);
    // Raises "Executed" at the target; true when some handler executed it.
    static bool Execute(RoutedCommand* command, UIElement* target);
    // Calls the can-execute-changed listeners with the command as sender.
    static void RaiseCanExecuteChanged(RoutedCommand* command);

    N::EventHandler CanExecuteChanged;

private:
    const N::PropertyType* m_owner;
};

class RoutedUICommand : public RoutedCommand {
public:
    RoutedUICommand(const UString& text = UString(), const UString& name = UString(),
        const N::PropertyType* owner = nullptr);
    const UString& GetText() const { return m_text; }

private:
    UString m_text;
};

// A named group of built-in commands made on demand; every group joins the list of groups
// that the first Command::FindOrCreate asks to create all of its commands.
class CommandGroup : public N::Element {
public:
    explicit CommandGroup(const UString& name);
    ~CommandGroup() override;
    virtual void CreateAll() = 0;
    const UString& GetName() const { return m_name; }

private:
    UString m_name;
};

class ApplicationCommands : public CommandGroup {
public:
    static RoutedUICommand* Cut();
    static RoutedUICommand* Copy();
    static RoutedUICommand* Paste();
    static RoutedUICommand* SelectAll();
    static RoutedUICommand* Undo();
    static RoutedUICommand* Redo();

    void CreateAll() override;

private:
    ApplicationCommands();
    friend bool RegisterApplicationCommands();
};

class EditingCommands {
public:
    static RoutedUICommand* Delete();
    static RoutedUICommand* Backspace();
    static RoutedUICommand* MoveRightByCharacter();
    static RoutedUICommand* MoveLeftByCharacter();
    static RoutedUICommand* MoveRightByWord();
    static RoutedUICommand* MoveLeftByWord();
    static RoutedUICommand* MoveToLineStart();
    static RoutedUICommand* MoveToLineEnd();
    static RoutedUICommand* SelectRightByCharacter();
    static RoutedUICommand* SelectLeftByCharacter();
    static RoutedUICommand* SelectRightByWord();
    static RoutedUICommand* SelectLeftByWord();
    static RoutedUICommand* SelectToLineStart();
    static RoutedUICommand* SelectToLineEnd();
    // The editing commands made so far.
    static N::Collection* GetCreated();
};

N::PropertyType* GetCommandType(); // "Command", written as text
N::PropertyType* GetRoutedCommandType(); // "RoutedCommand"
N::PropertyType* GetRoutedUICommandType(); // "RoutedUICommand", cloned by sharing
N::PropertyType* GetApplicationCommandsType(); // "ApplicationCommands"
N::PropertyType* GetEditingCommandsType(); // "EditingCommands"
