/*
 * Connects routed commands to the bindings of elements. A key press reaches OnKeyDown, which looks
 * for an input binding whose gesture matches and then asks and executes its command through
 * RoutedCommand. That raises "CanExecute" and "Executed", which OnCanExecute and OnExecuted answer
 * from the element's command bindings. The handled flag carries the result between these steps:
 * once it is set, the handlers here leave the event alone.
 */
#include "UI/Visuals/Input/CommandManager.h"

#include "ObjectModel/Events/EventManager.h"
#include "UI/Visuals/Input/Command.h"
#include "UI/Visuals/Input/CommandBinding.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Tree/UIElement.h"

namespace {

class CommandManagerTypeImpl : public N::ElementTypeImpl {
public:
    CommandManagerTypeImpl() : ElementTypeImpl(UString("CommandManager"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

class ArgsTypeImpl : public N::ElementTypeImpl {
public:
    explicit ArgsTypeImpl(const char* name) : ElementTypeImpl(UString(name), GetRoutedEventArgsType()) { }
    // The argument objects are made only with a command, so the type offers no empty instance.
    N::Property* CreateInstance() const override { return nullptr; }
};

N::PropertyType* GetCanExecuteArgsType()
{
    static N::PropertyType* type = new ArgsTypeImpl("CanExecuteRoutedEventArgs");
    return type;
}

N::PropertyType* GetExecutedArgsType()
{
    static N::PropertyType* type = new ArgsTypeImpl("ExecutedRoutedEventArgs");
    return type;
}

QS_NAME(CommandBindingsName, "CommandBindings")

RoutedEvent Register(const char* name, const N::Property* strategy)
{
    return EventManager::RegisterRoutedEvent(UString(name), strategy, GetCommandManagerType());
}

// Compares commands by address, not by name, and returns the first match. A second binding of the
// same command on one element is therefore not reached.
CommandBinding* FindBinding(UIElement* element, const Command* command)
{
    auto* bindings = dynamic_cast<N::Collection*>(element->GetValue(CommandBindingsName()));
    if (!bindings || !command)
        return nullptr;
    for (size_t i = 0; i < bindings->GetCount(); ++i)
        if (auto* binding = dynamic_cast<CommandBinding*>(bindings->Item(i)); binding && binding->GetCommand() == command)
            return binding;
    return nullptr;
}

} // namespace

// Register gets its owner type through a function static, so these can be initialised before
// anything else in the program has asked for that type.
const RoutedEvent CommandManager::CanExecuteEvent = Register("CanExecute", RoutingStrategy::Bubble());
const RoutedEvent CommandManager::ExecutedEvent = Register("Executed", RoutingStrategy::Bubble());
const RoutedEvent CommandManager::PreviewCanExecuteEvent = Register("PreviewCanExecute", RoutingStrategy::Tunnel());
const RoutedEvent CommandManager::PreviewExecutedEvent = Register("PreviewExecuted", RoutingStrategy::Tunnel());

// A binding answers "CanExecute" even without a can-execute handler (the default answer, true,
// stands); "Executed" counts as handled only when the binding has a handler that ran.
void CommandManager::OnCanExecute(UIElement* element, RoutedEventArgs* args)
{
    auto* can = dynamic_cast<CanExecuteRoutedEventArgs*>(args);
    if (!element || !can || can->IsHandled())
        return;
    CommandBinding* binding = FindBinding(element, can->GetCommand());
    if (!binding)
        return;
    if (CanExecuteHandler handler = binding->GetCanExecute())
        handler(element, can);
    // Set even when the handler answered false, so a binding further up the route cannot turn the
    // refusal into a yes.
    can->SetHandled(true);
}

void CommandManager::OnExecuted(UIElement* element, RoutedEventArgs* args)
{
    auto* executed = dynamic_cast<ExecutedRoutedEventArgs*>(args);
    if (!element || !executed || executed->IsHandled())
        return;
    CommandBinding* binding = FindBinding(element, executed->GetCommand());
    // A binding without an executed handler leaves the event unhandled, so an ancestor's binding
    // can still execute the command.
    if (!binding || !binding->GetExecuted())
        return;
    binding->GetExecuted()(element, executed);
    executed->SetHandled(true);
}

void CommandManager::OnKeyDown(UIElement* element, RoutedEventArgs* args)
{
    if (!element || !args || args->IsHandled())
        return;
    InputBindingCollection* bindings = element->GetInputBindings();
    if (!bindings)
        return;
    // The handlers run below may drop the last other reference to the element, so it is held until
    // the method returns.
    N::Ref<UIElement> keep = N::Ref<UIElement>::Share(element);
    // Runs from the last binding to the first, so the one added last wins: with two bindings of
    // the same gesture, index 1 is tried before index 0. The test comes before the decrement takes
    // effect, so an empty collection ends the loop at once.
    for (size_t i = bindings->GetCount(); i-- > 0;) {
        InputBinding* binding = bindings->GetItem(i);
        if (!binding || !binding->GetCommand() || !binding->GetGesture() || !binding->GetGesture()->Matches(element, args))
            continue;
        auto* command = dynamic_cast<RoutedCommand*>(binding->GetCommand());
        // The key counts as handled only if a handler executed the command. With no command
        // binding on the route, CanExecute still says true but Execute returns false, and the key
        // stays unhandled.
        if (command && RoutedCommand::CanExecute(command, element))
            args->SetHandled(RoutedCommand::Execute(command, element));
        // The first matching gesture ends the search even if its command is not routed or cannot
        // execute, so earlier bindings of the same gesture are not tried as a fallback.
        return;
    }
}

CanExecuteRoutedEventArgs::CanExecuteRoutedEventArgs(Command* command)
    : RoutedEventArgs(&CommandManager::CanExecuteEvent, GetCanExecuteArgsType()), m_command(command)
{
}

ExecutedRoutedEventArgs::ExecutedRoutedEventArgs(Command* command)
    : RoutedEventArgs(&CommandManager::ExecutedEvent, GetExecutedArgsType()), m_command(command)
{
}

N::PropertyType* GetCommandManagerType()
{
    static N::PropertyType* type = new CommandManagerTypeImpl;
    return type;
}

namespace {

// The handlers are registered for the UIElement type as a whole, so an element needs no
// registration of its own for command or key bindings to work.
bool RegisterClassHandlers()
{
    GetCommandManagerType(), GetCanExecuteArgsType(), GetExecutedArgsType();
    EventManager::RegisterClassHandler(GetUIElementType(), &CommandManager::CanExecuteEvent,
        ToRoutedEventHandler(&UIElement::OnClassCanExecute));
    EventManager::RegisterClassHandler(GetUIElementType(), &CommandManager::ExecutedEvent,
        ToRoutedEventHandler(&UIElement::OnClassExecuted));
    EventManager::RegisterClassHandler(GetUIElementType(), &Keyboard::KeyDownEvent,
        ToRoutedEventHandler(&UIElement::OnClassKeyDown));
    return true;
}

// Stands below the event definitions because statics in one source file are initialised from top
// to bottom, and the registration needs those events.
const bool s_registered = RegisterClassHandlers();

} // namespace
