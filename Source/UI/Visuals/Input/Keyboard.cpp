/*
 * Holds the program's keyboard state, the modifier word and the one focused element, and routes
 * key events to that element. ProcessKeyEvent runs the input hooks around the routed event; Focus
 * moves g_focused and keeps the IsKeyboardFocused flag and the scope's FocusManager record in
 * step. Hooks and value listeners can move the focus again, so g_focused is read afresh after such
 * calls and a reference is held to the element being worked on.
 */
#include "UI/Visuals/Input/Keyboard.h"

#include "ObjectModel/Events/EventManager.h"
#include "UI/Visuals/Input/FocusManager.h"
#include "UI/Visuals/Input/KeyboardNavigation.h"
#include "UI/Visuals/Tree/UIElement.h"

#include <wx/defs.h>
#include <wx/event.h>

namespace {

class KeyboardTypeImpl : public N::ElementTypeImpl {
public:
    KeyboardTypeImpl() : ElementTypeImpl(UString("Keyboard"), nullptr) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

class KeyEventArgsTypeImpl : public N::ElementTypeImpl {
public:
    KeyEventArgsTypeImpl() : ElementTypeImpl(UString("KeyEventArgs"), nullptr) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

uint32_t g_modifiers = 0;
UIElement* g_focused = nullptr; // one reference

QS_NAME(IsKeyboardFocusedName, "IsKeyboardFocused")
QS_NAME(IsEnabledName, "IsEnabled")
QS_NAME(FocusableName, "Focusable")

RoutedEvent Register(const char* name, const N::Property* strategy)
{
    return EventManager::RegisterRoutedEvent(UString(name), strategy, GetKeyboardType());
}

} // namespace

// These constants are registered during static initialisation. Register calls GetKeyboardType,
// whose local static creates the type on first use, so the type exists by then.
const RoutedEvent Keyboard::KeyDownEvent = Register("KeyDown", RoutingStrategy::Bubble());
const RoutedEvent Keyboard::KeyUpEvent = Register("KeyUp", RoutingStrategy::Bubble());
const RoutedEvent Keyboard::PreviewKeyDownEvent = Register("PreviewKeyDown", RoutingStrategy::Tunnel());
const RoutedEvent Keyboard::PreviewKeyUpEvent = Register("PreviewKeyUpEvent", RoutingStrategy::Tunnel());
const RoutedEvent Keyboard::GotKeyboardFocusEvent = Register("GotKeyboardFocus", RoutingStrategy::Bubble());
const RoutedEvent Keyboard::LostKeyboardFocusEvent = Register("LostKeyboardFocus", RoutingStrategy::Bubble());
const RoutedEvent Keyboard::PreviewGotKeyboardFocusEvent
    = Register("PreviewGotKeyboardFocus", RoutingStrategy::Tunnel());
const RoutedEvent Keyboard::PreviewLostKeyboardFocusEvent
    = Register("PreviewLostKeyboardFocus", RoutingStrategy::Tunnel());

uint32_t Keyboard::GetModifiers() { return g_modifiers; }

void Keyboard::SetModifiers(uint32_t word) { g_modifiers = word; }

uint32_t Keyboard::ModifiersFromWx(int wxModifiers)
{
    uint32_t word = 0;
    if (wxModifiers & wxMOD_ALT)
        word |= kAlt;
    if (wxModifiers & wxMOD_CONTROL)
        word |= kCommand;
    if (wxModifiers & wxMOD_SHIFT)
        word |= kShift;
    return word;
}

bool Keyboard::TypesText(const wxKeyEvent& event)
{
    const wxChar c = event.GetUnicodeKey();
    if (c == WXK_NONE || c < 32 || c == 127)
        return false;
    const int modifiers = event.GetModifiers();
    const bool ctrl = modifiers & wxMOD_CONTROL, alt = modifiers & wxMOD_ALT;
    // Ctrl alone or Alt alone does not type; both together count as text, because AltGr arrives
    // that way on Windows. So Ctrl+Q gives false, while AltGr+Q producing @ gives true.
    return ctrl == alt;
}

Keyboard::InputHooks& Keyboard::GetInputHooks()
{
    static InputHooks* hooks = nullptr;
    if (!hooks) {
        hooks = new InputHooks;
        // Runs once, for the first caller; the hooks are never freed.
        KeyboardNavigation::Attach(*hooks);
    }
    return *hooks;
}

bool Keyboard::ProcessKeyEvent(RoutedEventArgs* args)
{
    if (!args)
        return false;
    // Takes over the caller's reference, so args must not be used after the call unless the caller
    // holds another one.
    N::Ref<RoutedEventArgs> owned(args);
    InputHooks& hooks = GetInputHooks();
    N::Element* sender = g_focused ? static_cast<N::Element*>(g_focused) : args->GetSource();
    N::Ref<N::Element> keep = N::Ref<N::Element>::Share(sender);
    hooks.preNotify.Invoke(sender, args);
    bool handled = false;
    if (!args->IsHandled()) {
        hooks.preProcess.Invoke(sender, args);
        // The focus is read again, because a hook may have moved it since sender was chosen; the
        // event goes to the element focused now.
        if (!args->IsHandled() && g_focused) {
            N::Ref<UIElement> focused = N::Ref<UIElement>::Share(g_focused);
            args->AddRef();
            handled = focused->RaiseEvent(args);
        }
    }
    // Runs even for handled events, with no sender.
    hooks.postProcess.Invoke(nullptr, args);
    return handled || args->IsHandled();
}

UIElement* Keyboard::GetFocusedElement() { return g_focused; }

void Keyboard::Focus(UIElement* element)
{
    if (element == g_focused)
        return;
    if (UIElement* old = g_focused) {
        g_focused = nullptr;
        N::Ref<UIElement> released(old);
        old->SetValue(IsKeyboardFocusedName(), N::GetFalse());
        // Dropping the focus altogether also empties the scope's record. Moving to another element
        // does not empty it here, so a scope that loses the focus to a different scope still
        // remembers its element.
        if (!element)
            if (N::Element* scope = FocusManager::GetFocusScope(old))
                FocusManager::SetFocusedElement(scope, nullptr);
    }
    KeyboardNavigation::HideFocusVisual();
    if (!element)
        return;
    element->AddRef();
    // Set before the value changes, so listeners of IsKeyboardFocused already read the new element
    // from GetFocusedElement.
    g_focused = element;
    element->SetValue(IsKeyboardFocusedName(), N::GetTrue());
    if (g_focused != element)
        return; // a listener moved the focus on
    if (N::Element* scope = FocusManager::GetFocusScope(element))
        FocusManager::SetFocusedElement(scope, element);
}

bool Keyboard::CanTakeFocus(const N::Element* element)
{
    auto* ui = dynamic_cast<const UIElement*>(element);
    return ui && ui->IsVisible() && N::Property::ToBool(ui->GetValue(IsEnabledName()))
        && N::Property::ToBool(ui->GetValue(FocusableName()));
}

UIElement* Keyboard::TryFocus(UIElement* element)
{
    if (!element || CanTakeFocus(element))
        Focus(element);
    // After a refusal this is still the earlier focus, so a non-null result alone does not mean
    // that the element took it. A null argument clears the focus.
    return g_focused;
}

void Keyboard::FocusNearestFocusable(UIElement* element)
{
    if (!element || !FocusManager::IsActiveScope(element))
        return;
    for (Visual* v = element; v; v = v->GetVisualParent())
        if (CanTakeFocus(v)) {
            // CanTakeFocus has proved v to be a UIElement, which makes the cast valid.
            Focus(static_cast<UIElement*>(v));
            return;
        }
}

KeyEventArgs::KeyEventArgs(const RoutedEvent* event, uint32_t keyCode, bool isRepeat)
    : RoutedEventArgs(event, GetKeyEventArgsType()), m_keyCode(keyCode), m_isRepeat(isRepeat)
{
}

N::PropertyType* GetKeyboardType()
{
    static N::PropertyType* type = new KeyboardTypeImpl;
    return type;
}

N::PropertyType* GetKeyEventArgsType()
{
    static N::PropertyType* type = new KeyEventArgsTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetKeyboardType(), GetKeyEventArgsType(), true);
}
