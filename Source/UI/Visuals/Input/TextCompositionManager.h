// TextCompositionManager declares "TextInput", the event of typed text. The host builds
// TextCompositionEventArgs for a typed printable character while an element has keyboard focus
// and runs them through Keyboard::ProcessKeyEvent like a key.
#pragma once

#include "ObjectModel/Events/RoutedEventArgs.h"

class TextCompositionManager {
public:
    static const RoutedEvent TextInputEvent; // "TextInput", Bubble
};

N::PropertyType* GetTextCompositionManagerType(); // "TextCompositionManager", no base type

class TextCompositionEventArgs : public RoutedEventArgs {
public:
    explicit TextCompositionEventArgs(const UString& text);
    const UString& GetText() const { return m_text; }

private:
    UString m_text;
};

N::PropertyType* GetTextCompositionEventArgsType(); // "TextCompositionEventArgs"
