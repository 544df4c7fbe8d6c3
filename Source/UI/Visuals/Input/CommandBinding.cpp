/*
 * Implements the data that CommandManager searches: command bindings are matched by their command,
 * input bindings by their gesture. The objects hold only pointers and handlers and run no command
 * themselves. Each type is built by a getter on first use, after its base type, and carries a
 * function that makes an empty instance where one can be made. A binding owns its gesture but not
 * its command.
 */
#include "UI/Visuals/Input/CommandBinding.h"

#include "UI/Visuals/Input/Keyboard.h"

using N::Property;

namespace {

class PlainTypeImpl : public N::ElementTypeImpl {
public:
    PlainTypeImpl(const char* name, const N::PropertyType* base, Property* (*make)())
        : ElementTypeImpl(UString(name), base), m_make(make)
    {
    }
    // A type given no make function yields null here instead of an instance.
    Property* CreateInstance() const override { return m_make ? m_make() : nullptr; }

private:
    Property* (*m_make)();
};

// Gestures derive from Property and not from Element, so they need this twin of PlainTypeImpl on
// the other base.
class GestureTypeImpl : public N::PropertyType {
public:
    GestureTypeImpl(const char* name, const N::PropertyType* base, Property* (*make)())
        : PropertyType(UString(name), base), m_make(make)
    {
    }
    Property* CreateInstance() const override { return m_make ? m_make() : nullptr; }

private:
    Property* (*m_make)();
};

class BindingCollectionTypeImpl : public N::CollectionTypeImpl {
public:
    explicit BindingCollectionTypeImpl(const char* name) : CollectionTypeImpl(UString(name), N::GetCollectionType()) { }
};

N::PropertyType* GetCommandBindingCollectionType()
{
    static N::PropertyType* type = new BindingCollectionTypeImpl("CommandBindingCollection");
    return type;
}

N::PropertyType* GetInputBindingCollectionType()
{
    static N::PropertyType* type = new BindingCollectionTypeImpl("InputBindingCollection");
    return type;
}

} // namespace

CommandBinding::CommandBinding(Command* command, ExecutedHandler executed, CanExecuteHandler canExecute)
    : Element(GetCommandBindingType()), m_command(command), m_executed(executed), m_canExecute(canExecute)
{
}

CommandBindingCollection::CommandBindingCollection() : TCollection(GetCommandBindingCollectionType()) { }

InputGesture::InputGesture(const N::PropertyType* type) : Property(type, 0) { }

KeyGesture::KeyGesture(uint32_t key, uint32_t modifiers)
    : InputGesture(GetKeyGestureType()), m_key(key), m_modifiers(modifiers)
{
}

bool KeyGesture::Matches(N::Element*, RoutedEventArgs* args) const
{
    // The cast turns a null or any other kind of event into no match. The modifiers come from the
    // keyboard's present state and not from the event, so this must run while the key event is
    // being handled.
    auto* key = dynamic_cast<const KeyEventArgs*>(args);
    return key && key->GetKeyCode() == m_key && Keyboard::GetModifiers() == m_modifiers;
}

InputBinding::InputBinding(Command* command, InputGesture* gesture, const N::PropertyType* type)
    : Element(type ? type : GetInputBindingType()), m_command(command), m_gesture(gesture)
{
}

InputBinding::~InputBinding()
{
    // Gives back the reference taken over at construction, so a gesture shared by two bindings
    // needs one reference for each. The command is left alone because it was never counted.
    if (m_gesture)
        m_gesture->Release();
}

// With neither command nor gesture, such a binding is passed over by CommandManager::OnKeyDown.
KeyBinding::KeyBinding() : InputBinding(nullptr, nullptr, GetKeyBindingType()) { }

InputBindingCollection::InputBindingCollection() : TCollection(GetInputBindingCollectionType()) { }

KeyboardAccelerator::KeyboardAccelerator() : Element(GetKeyboardAcceleratorType()) { }

N::PropertyType* GetCommandBindingType()
{
    // The lambda names Property* as its return type because a function returning CommandBinding*
    // would not convert to the make pointer. It must run only after this static is set, since the
    // CommandBinding constructor calls this getter again.
    static N::PropertyType* type
        = new PlainTypeImpl("CommandBinding", N::GetElementType(), []() -> Property* { return new CommandBinding; });
    return type;
}

N::PropertyType* GetInputGestureType()
{
    // InputGesture is abstract, so there is no make function.
    static N::PropertyType* type = new GestureTypeImpl("InputGesture", nullptr, nullptr);
    return type;
}

N::PropertyType* GetKeyGestureType()
{
    static N::PropertyType* type
        = new GestureTypeImpl("KeyGesture", GetInputGestureType(), []() -> Property* { return new KeyGesture; });
    return type;
}

N::PropertyType* GetInputBindingType()
{
    static N::PropertyType* type
        = new PlainTypeImpl("InputBinding", N::GetElementType(), []() -> Property* { return new InputBinding; });
    return type;
}

N::PropertyType* GetKeyBindingType()
{
    static N::PropertyType* type
        = new PlainTypeImpl("KeyBinding", GetInputBindingType(), []() -> Property* { return new KeyBinding; });
    return type;
}

N::PropertyType* GetKeyboardAcceleratorType()
{
    static N::PropertyType* type = new PlainTypeImpl(
        "KeyboardAccelerator", N::GetElementType(), []() -> Property* { return new KeyboardAccelerator; });
    return type;
}

namespace {
// Builds the types during static initialisation. The input gesture and input binding types are not
// named because the key types build them as their bases.
const bool s_registered = (GetCommandBindingType(), GetKeyGestureType(), GetKeyBindingType(),
    GetKeyboardAcceleratorType(), GetCommandBindingCollectionType(), GetInputBindingCollectionType(), true);
}
