/*
 * Remembers for each focus scope which element was focused there last, in a record stored as a
 * property value on the scope itself. GetFocusedElement and SetFocusedElement take the scope,
 * while the active-scope calls take an element and find its scope by climbing the visual tree.
 * Keyboard decides which element has the keyboard; this code keeps the scope's record and the
 * focus flags in step with it.
 */
#include "UI/Visuals/Input/FocusManager.h"

#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Tree/UIElement.h"

namespace {

class FocusManagerTypeImpl : public N::ElementTypeImpl {
public:
    FocusManagerTypeImpl() : ElementTypeImpl(UString("FocusManager"), N::GetElementType()) { SetFlags(kTransient); }
    N::Property* CreateInstance() const override { return nullptr; }
};

QS_NAME(IsFocusScopeName, "IsFocusScope")
QS_NAME(IsActiveScopeName, "IsActiveScope")
QS_NAME(FocusManagerName, "FocusManager")
QS_NAME(IsFocusedName, "IsFocused")
QS_NAME(IsKeyboardFocusedName, "IsKeyboardFocused")

} // namespace

FocusManager::FocusManager() : Element(GetFocusManagerType()) { }

FocusManager::~FocusManager()
{
    if (m_focused)
        m_focused->Release();
}

N::Element* FocusManager::GetFocusScope(const N::Element* element)
{
    for (const N::Element* e = element; e;) {
        if (N::Property::ToBool(e->GetValue(IsFocusScopeName())))
            return const_cast<N::Element*>(e);
        // Only a Visual has a parent to climb to, so a plain element that is no scope itself ends
        // the search with null.
        auto* visual = dynamic_cast<const Visual*>(e);
        e = visual ? visual->GetVisualParent() : nullptr;
    }
    return nullptr;
}

FocusManager* FocusManager::Get(N::Element* scope)
{
    if (!scope)
        return nullptr;
    if (auto* record = dynamic_cast<FocusManager*>(scope->GetLocalValue(nullptr, FocusManagerName())))
        return record;
    N::Ref<FocusManager> record(new FocusManager);
    scope->SetValue(FocusManagerName(), record.get());
    // Read back from the scope, which now holds the record; the local reference goes away on
    // return, so callers get an uncounted pointer.
    return dynamic_cast<FocusManager*>(scope->GetLocalValue(nullptr, FocusManagerName()));
}

N::Element* FocusManager::GetFocusedElement(N::Element* scope)
{
    FocusManager* record = Get(scope);
    return record ? record->m_focused : nullptr;
}

void FocusManager::SetFocusedElement(N::Element* scope, N::Element* element)
{
    FocusManager* record = Get(scope);
    if (!record)
        return;
    N::Ref<N::Element> keepRecord = N::Ref<N::Element>::Share(record);
    if (N::Element* previous = record->m_focused) {
        // Cleared before IsFocused changes, so a listener that asks for the focused element gets
        // null and not the one losing focus. The reference moves to released and is dropped at the
        // end of the block.
        record->m_focused = nullptr;
        N::Ref<N::Element> released(previous);
        if (previous != element)
            previous->SetValue(IsFocusedName(), N::GetFalse());
    }
    if (element) {
        element->AddRef();
        record->m_focused = element;
        element->SetValue(IsFocusedName(), N::GetTrue());
    }
}

bool FocusManager::SetIsActiveScope(N::Element* element, bool active)
{
    N::Element* scope = GetFocusScope(element);
    if (!scope)
        return false;
    scope->SetValue(IsActiveScopeName(), N::GetBoolean(active));
    if (N::Element* focused = GetFocusedElement(scope)) {
        if (!active) {
            focused->SetValue(IsKeyboardFocusedName(), N::GetFalse());
            focused->SetValue(IsFocusedName(), N::GetFalse());
        } else if (focused == Keyboard::GetFocusedElement()) {
            focused->SetValue(IsKeyboardFocusedName(), N::GetTrue());
            focused->SetValue(IsFocusedName(), N::GetTrue());
        }
    }
    return true;
}

bool FocusManager::IsActiveScope(const N::Element* element)
{
    N::Element* scope = GetFocusScope(element);
    return scope && N::Property::ToBool(scope->GetValue(IsActiveScopeName()));
}

N::PropertyType* GetFocusManagerType()
{
    static N::PropertyType* type = new FocusManagerTypeImpl;
    return type;
}

namespace {
// Creates the type during static initialisation, without waiting for a first FocusManager.
const bool s_registered = (GetFocusManagerType(), true);
}
