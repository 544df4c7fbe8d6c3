/*
 * Key presses are followed from the focused element to the command they run. A binding ties a
 * command to its handlers and a key gesture on one element; a press tries the focused element
 * first and moves on to its parent when nothing there can execute. The fixture holds a panel with
 * one focusable leaf, and the handlers record what ran in a list the fixture owns. Tests that
 * press keys must focus the editor first. The last test needs no fixture and covers finding
 * commands by name.
 */
#include "InputTestTree.h"

#include "UI/Visuals/Input/Command.h"
#include "UI/Visuals/Input/CommandManager.h"

#include <gtest/gtest.h>

using N::Ref;

namespace {

// Handlers are plain functions and cannot see the fixture, so its list is lent to them here. The
// pointer is null outside a running fixture, which is why each logging handler checks it.
std::vector<std::string>* g_executed = nullptr;

void LogExecuted(N::Element*, ExecutedRoutedEventArgs* args)
{
    if (g_executed)
        g_executed->push_back(static_cast<Command*>(args->GetCommand())->GetName().c_str());
}

// Logs a fixed word instead of the command's name, so that two bindings of one command, such as
// Cut on the root and on the editor, can be told apart.
void LogFirst(N::Element*, ExecutedRoutedEventArgs*)
{
    if (g_executed)
        g_executed->push_back("first");
}

void LogSecond(N::Element*, ExecutedRoutedEventArgs*)
{
    if (g_executed)
        g_executed->push_back("second");
}

// The binding still counts as having answered: CanExecute returns false but reports the question
// as handled.
void Refuse(N::Element*, CanExecuteRoutedEventArgs* args) { args->SetCanExecute(false); }

// Presses the key with the modifier word at the focused element.
bool Press(uint32_t key, uint32_t modifiers)
{
    // The modifiers are shared keyboard state, not part of the event, so they are set before the
    // key is processed and cleared afterwards to keep them out of the next press.
    Keyboard::SetModifiers(modifiers);
    const bool handled = Keyboard::ProcessKeyEvent(new KeyEventArgs(&Keyboard::KeyDownEvent, key));
    Keyboard::SetModifiers(0);
    return handled;
}

struct CommandFixture : testing::Test {
    void SetUp() override
    {
        ResetInput();
        g_executed = &executed;
        root.Reset(new Panel);
        editor.Reset(new InputLeaf("editor"));
        AddChild(root.get(), editor.get());
        SetFocusable(editor.get());
    }
    void TearDown() override
    {
        ResetInput();
        // The list is a member of the fixture and dies with it, so the pointer is dropped here.
        g_executed = nullptr;
    }
    std::vector<std::string> executed;
    Ref<Panel> root;
    Ref<InputLeaf> editor;
};

} // namespace

TEST_F(CommandFixture, CommandZRunsUndoAndCommandShiftZRunsRedo)
{
    editor->AddCommandBinding(ApplicationCommands::Undo(), &LogExecuted, nullptr, 'Z', Keyboard::kCommand);
    editor->AddCommandBinding(
        ApplicationCommands::Redo(), &LogExecuted, nullptr, 'Z', Keyboard::kCommand | Keyboard::kShift);
    // Adds only a second gesture and no handler; Command+Y runs Redo through the binding made just
    // above.
    editor->AddKeyBinding(ApplicationCommands::Redo(), 'Y', Keyboard::kCommand);
    ASSERT_TRUE(editor->Focus());

    // A null command marks a press that must stay unhandled and run nothing.
    const struct {
        uint32_t key, modifiers;
        bool handled;
        const char* command;
    } cases[] = {
        { 'Z', Keyboard::kCommand, true, "Undo" },
        { 'Z', Keyboard::kCommand | Keyboard::kShift, true, "Redo" },
        { 'Y', Keyboard::kCommand, true, "Redo" },
        { 'Z', 0, false, nullptr },
        { 'Z', Keyboard::kCommand | Keyboard::kAlt, false, nullptr }, // the word is compared whole
    };
    for (const auto& c : cases) {
        executed.clear();
        EXPECT_EQ(Press(c.key, c.modifiers), c.handled) << c.key << " " << c.modifiers;
        if (c.command)
            EXPECT_EQ(executed, (std::vector<std::string> { c.command }));
        else
            EXPECT_TRUE(executed.empty());
    }
}

TEST_F(CommandFixture, TheLaterOfTwoEqualGesturesWins)
{
    // The commands are static and never freed, so pointers to them remain valid after the test.
    static RoutedCommand* first = new RoutedCommand(UString("TestFirst"));
    static RoutedCommand* second = new RoutedCommand(UString("TestSecond"));
    editor->AddCommandBinding(first, &LogFirst, nullptr, 'K', Keyboard::kCommand);
    editor->AddCommandBinding(second, &LogSecond, nullptr, 'K', Keyboard::kCommand);
    editor->Focus();
    EXPECT_TRUE(Press('K', Keyboard::kCommand));
    // One entry proves that the earlier binding did not run at all, rather than running before the
    // later one.
    EXPECT_EQ(executed, (std::vector<std::string> { "second" }));
}

TEST_F(CommandFixture, AnUnboundCommandCanExecuteAndExecutesNothing)
{
    // Starts as true so that the false checked below must have been written by the call.
    bool handled = true;
    EXPECT_TRUE(RoutedCommand::CanExecute(ApplicationCommands::Paste(), editor.get(), &handled));
    EXPECT_FALSE(handled);
    // Being able to execute is only the default answer when no binding objects; with no handler to
    // run, Execute still reports false.
    EXPECT_FALSE(RoutedCommand::Execute(ApplicationCommands::Paste(), editor.get()));
}

TEST_F(CommandFixture, TheNearestBindingAnswersAndARefusedKeyBubblesOn)
{
    // The root executes Cut; the editor binds it too but refuses it.
    root->AddCommandBinding(ApplicationCommands::Cut(), &LogFirst, nullptr, 'X', Keyboard::kCommand);
    // The third argument is the can-execute handler. The root passes null there and so always
    // agrees, while the editor refuses.
    editor->AddCommandBinding(ApplicationCommands::Cut(), &LogSecond, &Refuse, 'X', Keyboard::kCommand);
    bool handled = false;
    EXPECT_FALSE(RoutedCommand::CanExecute(ApplicationCommands::Cut(), editor.get(), &handled));
    // Handled together with a false answer tells a refusal from an unbound command, where the
    // answer is true and handled stays false.
    EXPECT_TRUE(handled);
    EXPECT_TRUE(RoutedCommand::CanExecute(ApplicationCommands::Cut(), root.get(), &handled));
    editor->Focus();
    // The editor's gesture cannot execute, so the key goes on to the root's own binding, whose
    // can-execute question starts at the root.
    EXPECT_TRUE(Press('X', Keyboard::kCommand));
    EXPECT_EQ(executed, (std::vector<std::string> { "first" }));
}

TEST_F(CommandFixture, ARemovedBindingNoLongerAnswers)
{
    editor->AddCommandBinding(ApplicationCommands::SelectAll(), &LogExecuted, nullptr, 'A', Keyboard::kCommand);
    editor->RemoveCommandBinding(ApplicationCommands::Copy()); // never bound: nothing changes
    editor->Focus();
    // The press works before the removal, so the failure after it can only come from the missing
    // binding.
    EXPECT_TRUE(Press('A', Keyboard::kCommand));
    editor->RemoveCommandBinding(ApplicationCommands::SelectAll());
    // Removing the binding takes its gesture along as well as its handler, so neither the key nor
    // a direct Execute finds it.
    EXPECT_FALSE(Press('A', Keyboard::kCommand));
    EXPECT_FALSE(RoutedCommand::Execute(ApplicationCommands::SelectAll(), editor.get()));
    EXPECT_EQ(executed, (std::vector<std::string> { "SelectAll" }));
}

TEST(Command, NamesResolveToTheBuiltInCommandsOrToPlainOnes)
{
    Command* copy = Command::FindOrCreate(UString("Copy"));
    // Compared by address: a built-in name gives the one shared command object, and asking again
    // gives the same one.
    EXPECT_EQ(copy, ApplicationCommands::Copy());
    EXPECT_EQ(dynamic_cast<RoutedUICommand*>(copy)->GetText(), "Copy");
    EXPECT_EQ(Command::FindOrCreate(UString("Copy")), copy);

    // A name nothing declares yet gives a plain command, which cannot execute.
    Command* plain = Command::FindOrCreate(UString("NoSuchCommandYet"));
    // Not being a routed command is what sets this one apart; a button carrying it cannot execute.
    EXPECT_EQ(dynamic_cast<RoutedCommand*>(plain), nullptr);
    Ref<InputLeaf> button(new InputLeaf("button"));
    button->SetValue(UString("Command"), plain);
    EXPECT_FALSE(button->CanExecuteCommand());
    button->SetValue(UString("Command"), ApplicationCommands::Undo());
    // Nothing binds Undo on this button, so it follows the rule for unbound commands: it can
    // execute, but executing does nothing and returns false.
    EXPECT_TRUE(button->CanExecuteCommand());
    EXPECT_FALSE(button->ExecuteCommand());

    // A text value converts to the command of that name.
    N::Ref<N::Property> converted(GetCommandType()->Convert(new N::Property("Paste")));
    // The conversion hands back the shared command itself, not a new one with the same name.
    EXPECT_EQ(converted.get(), ApplicationCommands::Paste());
    EXPECT_EQ(GetCommandType()->ToString(ApplicationCommands::Paste()), "Paste");
}
