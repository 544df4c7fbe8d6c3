/*
 * Registers the bubbling "TextInput" event and defines the arguments that carry its text, together
 * with the type objects for both. Each type is built once by its getter and then kept for the life
 * of the process.
 */
#include "UI/Visuals/Input/TextCompositionManager.h"

#include "ObjectModel/Events/EventManager.h"

namespace {

class TextCompositionManagerTypeImpl : public N::ElementTypeImpl {
public:
    TextCompositionManagerTypeImpl() : ElementTypeImpl(UString("TextCompositionManager"), nullptr) { }
    // Null means no instance can be made through the type; the class only owns the event.
    N::Property* CreateInstance() const override { return nullptr; }
};

class TextCompositionEventArgsTypeImpl : public N::ElementTypeImpl {
public:
    TextCompositionEventArgsTypeImpl()
        : ElementTypeImpl(UString("TextCompositionEventArgs"), GetRoutedEventArgsType())
    {
    }
    N::Property* CreateInstance() const override { return nullptr; }
};

} // namespace

// The getter call creates the owner type first if static initialization has not reached
// s_registered yet.
const RoutedEvent TextCompositionManager::TextInputEvent = EventManager::RegisterRoutedEvent(
    UString("TextInput"), RoutingStrategy::Bubble(), GetTextCompositionManagerType());

// The event is fixed here, so a caller supplies only the text.
TextCompositionEventArgs::TextCompositionEventArgs(const UString& text)
    : RoutedEventArgs(&TextCompositionManager::TextInputEvent, GetTextCompositionEventArgsType()), m_text(text)
{
}

N::PropertyType* GetTextCompositionManagerType()
{
    static N::PropertyType* type = new TextCompositionManagerTypeImpl;
    return type;
}

N::PropertyType* GetTextCompositionEventArgsType()
{
    static N::PropertyType* type = new TextCompositionEventArgsTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetTextCompositionManagerType(), GetTextCompositionEventArgsType(), true);
}
