/*
 * Makes commands, keeps them in one list and lets a routed command ask or act by raising an event
 * from a target element. Static initialisation sets up the property types and the application
 * group, while the commands themselves appear when an accessor or the first FindOrCreate asks for
 * them. A command adds itself to the list in its constructor, so GetCommand and FindOrCreate give
 * up their own reference at once and go on using the pointer that the list keeps alive.
 */
#include "UI/Visuals/Input/Command.h"

#include "UI/Visuals/Input/CommandManager.h"
#include "UI/Visuals/Tree/UIElement.h"

#include <vector>

using N::Property;

namespace {

class CommandTypeImpl : public N::ElementTypeImpl {
public:
    CommandTypeImpl(const char* name = "Command", const N::PropertyType* base = N::GetElementType())
        : ElementTypeImpl(UString(name), base)
    {
        SetFlags(kWrittenAsText);
    }
    UString ToString(const Property* value) const override
    {
        auto* command = dynamic_cast<const Command*>(value);
        return command ? command->GetName() : UString();
    }
    // An unnamed plain command; the list keeps one reference, the caller gets the other.
    Property* CreateInstance() const override { return new Command(UString()); }
    // A command stays itself; any other value names a command.
    Property* Convert(Property* value) const override
    {
        // Either way the caller's reference to value is used up: it goes back with the command
        // here, or is released below once the text has been read.
        if (dynamic_cast<Command*>(value))
            return value;
        Command* command = Command::FindOrCreate(Property::ToString(value));
        // FindOrCreate hands out a pointer without a reference for the caller, so one is added for
        // the result.
        command->AddRef();
        if (value)
            value->Release();
        return command;
    }
};

class RoutedCommandTypeImpl : public CommandTypeImpl {
public:
    RoutedCommandTypeImpl(const char* name = "RoutedCommand", const N::PropertyType* base = GetCommandType())
        : CommandTypeImpl(name, base)
    {
    }
    Property* CreateInstance() const override { return new RoutedCommand; }
};

class RoutedUICommandTypeImpl : public RoutedCommandTypeImpl {
public:
    RoutedUICommandTypeImpl() : RoutedCommandTypeImpl("RoutedUICommand", GetRoutedCommandType())
    {
        SetFlags(kWrittenAsText | kCloneThroughType);
    }
    Property* CreateInstance() const override { return new RoutedUICommand; }
    // A clone is the same object with one more reference. CommandManager finds a binding by
    // comparing command pointers, so a separate copy would match no existing binding.
    Property* Clone(const Property* value, const N::PropertyType*) const override
    {
        if (value)
            value->AddRef();
        return const_cast<Property*>(value);
    }
};

class GroupTypeImpl : public N::ElementTypeImpl {
public:
    explicit GroupTypeImpl(const char* name) : ElementTypeImpl(UString(name), N::GetElementType()) { }
    Property* CreateInstance() const override { return nullptr; }
};

std::vector<CommandGroup*>& Groups()
{
    // Allocated on first use and not freed, so a group built during the static initialisation of
    // any source file finds the vector ready, and one destroyed at exit can still search it.
    static auto* groups = new std::vector<CommandGroup*>;
    return *groups;
}

bool g_groupsCreated = false;

// Each accessor passes its own static slot, so its later calls return the same pointer and
// commands can be compared by address. The one name serves as both text and name: Cut() gives
// "Cut" for both.
RoutedUICommand* GetCommand(RoutedUICommand*& slot, const char* name, const N::PropertyType* owner, bool editing)
{
    if (slot)
        return slot;
    auto* command = new RoutedUICommand(UString(name), UString(name), owner);
    if (editing)
        EditingCommands::GetCreated()->Add(command);
    command->Release(); // the command list keeps it
    slot = command;
    return command;
}

} // namespace

Command::Command(const UString& name, const N::PropertyType* type)
    : Element(type ? type : GetCommandType()), m_name(name)
{
    // For a derived command this runs before the derived members exist. The name is already set,
    // so a lookup can match the command from here on.
    GetList()->Add(this);
}

N::TCollection<Command>* Command::GetList()
{
    static auto* list = new N::TCollection<Command>;
    return list;
}

Command* Command::FindOrCreate(const UString& name)
{
    if (!g_groupsCreated) {
        // Set before the groups run, so that a FindOrCreate reached from a CreateAll would go
        // straight to the search.
        g_groupsCreated = true;
        std::vector<CommandGroup*> groups;
        // The swap leaves Groups() empty, so a group built or destroyed during the loop does not
        // disturb the vector being walked. A group built later is not asked, so groups must exist
        // before the first lookup.
        groups.swap(Groups());
        for (CommandGroup* group : groups)
            group->CreateAll();
    }
    N::TCollection<Command>* list = GetList();
    // As the groups have run by now, FindOrCreate("Copy") finds the routed command of the
    // application group. Without them it would add a plain command of that name, and later lookups
    // would keep returning that one.
    for (size_t i = 0; i < list->GetCount(); ++i)
        if (Command* command = list->GetItem(i); command && command->GetName() == name)
            return command;
    auto* command = new Command(name);
    command->Release(); // the command list keeps it
    return command;
}

RoutedCommand::RoutedCommand(const UString& name, const N::PropertyType* owner, const N::PropertyType* type)
    : Command(name, type ? type : GetRoutedCommandType()), m_owner(owner)
{
}

bool RoutedCommand::CanExecute(RoutedCommand* command, UIElement* target, bool* handled)
{
    N::Ref<CanExecuteRoutedEventArgs> args(new CanExecuteRoutedEventArgs(command));
    // The route call takes over one reference, just as Execute hands it a fresh object. The other
    // one keeps args alive so that the answer can be read afterwards.
    args->AddRef();
    UIElement::RaiseEventOnRoute(target, args.get());
    // Lets the caller tell a true given by a binding from the default true that nobody answered.
    if (handled)
        *handled = args->IsHandled();
    return args->CanExecute();
}

bool RoutedCommand::Execute(RoutedCommand* command, UIElement* target)
{
    return UIElement::RaiseEventOnRoute(target, new ExecutedRoutedEventArgs(command));
}

void RoutedCommand::RaiseCanExecuteChanged(RoutedCommand* command)
{
    if (command)
        command->CanExecuteChanged.Invoke(command, nullptr);
}

RoutedUICommand::RoutedUICommand(const UString& text, const UString& name, const N::PropertyType* owner)
    : RoutedCommand(name, owner, GetRoutedUICommandType()), m_text(text)
{
}

CommandGroup::CommandGroup(const UString& name) : Element(GetApplicationCommandsType()), m_name(name)
{
    Groups().push_back(this);
}

CommandGroup::~CommandGroup()
{
    auto& groups = Groups();
    // The constructor adds a group once, so at most one entry goes. A group that the first
    // FindOrCreate has already taken out of the list is simply not found.
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i] == this)
            groups.erase(groups.begin() + long(i));
}

ApplicationCommands::ApplicationCommands() : CommandGroup(UString("Application")) { }

void ApplicationCommands::CreateAll()
{
    // Called only for their side effect. A command whose accessor ran earlier is already in its
    // slot and is not made twice.
    Cut(), Copy(), Paste(), SelectAll(), Undo(), Redo();
}

#define QS_APPLICATION_COMMAND(Name)                                                                        \
    RoutedUICommand* ApplicationCommands::Name()                                                             \
    {                                                                                                        \
        static RoutedUICommand* slot = nullptr;                                                              \
        return GetCommand(slot, #Name, GetApplicationCommandsType(), false);                                 \
    }
QS_APPLICATION_COMMAND(Cut)
QS_APPLICATION_COMMAND(Copy)
QS_APPLICATION_COMMAND(Paste)
QS_APPLICATION_COMMAND(SelectAll)
QS_APPLICATION_COMMAND(Undo)
QS_APPLICATION_COMMAND(Redo)
#undef QS_APPLICATION_COMMAND

#define QS_EDITING_COMMAND(Name)                                                                            \
    RoutedUICommand* EditingCommands::Name()                                                                 \
    {                                                                                                        \
        static RoutedUICommand* slot = nullptr;                                                              \
        return GetCommand(slot, #Name, GetEditingCommandsType(), true);                                      \
    }
QS_EDITING_COMMAND(Delete)
QS_EDITING_COMMAND(Backspace)
QS_EDITING_COMMAND(MoveRightByCharacter)
QS_EDITING_COMMAND(MoveLeftByCharacter)
QS_EDITING_COMMAND(MoveRightByWord)
QS_EDITING_COMMAND(MoveLeftByWord)
QS_EDITING_COMMAND(MoveToLineStart)
QS_EDITING_COMMAND(MoveToLineEnd)
QS_EDITING_COMMAND(SelectRightByCharacter)
QS_EDITING_COMMAND(SelectLeftByCharacter)
QS_EDITING_COMMAND(SelectRightByWord)
QS_EDITING_COMMAND(SelectLeftByWord)
QS_EDITING_COMMAND(SelectToLineStart)
QS_EDITING_COMMAND(SelectToLineEnd)
#undef QS_EDITING_COMMAND

N::Collection* EditingCommands::GetCreated()
{
    // Grows in the order in which the editing accessors are first called. The application group
    // does not make these commands, so creating the groups does not fill it.
    static auto* created = new N::Collection;
    return created;
}

N::PropertyType* GetCommandType()
{
    static N::PropertyType* type = new CommandTypeImpl;
    return type;
}

N::PropertyType* GetRoutedCommandType()
{
    // The constructor's default argument calls GetCommandType, so the base type exists first
    // whichever getter runs first.
    static N::PropertyType* type = new RoutedCommandTypeImpl;
    return type;
}

N::PropertyType* GetRoutedUICommandType()
{
    static N::PropertyType* type = new RoutedUICommandTypeImpl;
    return type;
}

N::PropertyType* GetApplicationCommandsType()
{
    static N::PropertyType* type = new GroupTypeImpl("ApplicationCommands");
    return type;
}

N::PropertyType* GetEditingCommandsType()
{
    static N::PropertyType* type = new GroupTypeImpl("EditingCommands");
    return type;
}

bool RegisterApplicationCommands()
{
    GetCommandType(), GetRoutedCommandType(), GetRoutedUICommandType(), GetEditingCommandsType();
    // Constructing the group is what puts it in Groups(), which must happen before the first
    // FindOrCreate.
    static ApplicationCommands* group = new ApplicationCommands;
    (void)group;
    return true;
}

namespace {
const bool s_registered = RegisterApplicationCommands();
}
