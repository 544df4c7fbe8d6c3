// FocusManager: the logical focus of one focus scope (an element whose "IsFocusScope" is true,
// such as a host view's root): the descendant focused there last, so that focus can return to
// it. The record is made on first request and kept as the scope's "FocusManager" value.
#pragma once

#include "ObjectModel/Elements/Element.h"

class FocusManager : public N::Element {
public:
    FocusManager();
    ~FocusManager() override;

    // The element or its nearest visual ancestor whose "IsFocusScope" is true, or null.
    static N::Element* GetFocusScope(const N::Element* element);
    // The scope's record, attached on first request; null for a null scope.
    static FocusManager* Get(N::Element* scope);
    static N::Element* GetFocusedElement(N::Element* scope);
    // Clears "IsFocused" on the previous focused element, records the new one (counted) and
    // sets its "IsFocused".
    static void SetFocusedElement(N::Element* scope, N::Element* element);
    // Sets "IsActiveScope" of the element's focus scope; false when it has none. Deactivating
    // takes "IsKeyboardFocused" and "IsFocused" from the scope's focused element, which stays
    // recorded; activating gives them back to it while it still has keyboard focus.
    static bool SetIsActiveScope(N::Element* element, bool active);
    // "IsActiveScope" of the element's focus scope; false without one.
    static bool IsActiveScope(const N::Element* element);

private:
    N::Element* m_focused = nullptr;
};

N::PropertyType* GetFocusManagerType(); // "FocusManager", transient
