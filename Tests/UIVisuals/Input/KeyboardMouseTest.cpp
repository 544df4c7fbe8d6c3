#include "InputTestTree.h"

#include "UI/Visuals/Input/FocusManager.h"
#include "UI/Visuals/Input/TextCompositionManager.h"

#include <gtest/gtest.h>
#include <wx/event.h>

using N::Ref;

TEST(Keyboard, TheModifierWordComesFromWxWithMetaMasked)
{
    const struct {
        int wx;
        uint32_t word;
    } cases[] = {
        { wxMOD_NONE, 0 },
        { wxMOD_ALT, Keyboard::kAlt },
        { wxMOD_CONTROL, Keyboard::kCommand },
        { wxMOD_SHIFT, Keyboard::kShift },
        { wxMOD_CONTROL | wxMOD_SHIFT, Keyboard::kCommand | Keyboard::kShift },
        { wxMOD_META, 0 },
        { wxMOD_META | wxMOD_ALT | wxMOD_CONTROL, Keyboard::kAlt | Keyboard::kCommand },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Keyboard::ModifiersFromWx(c.wx), c.word) << c.wx;
}

TEST(Keyboard, CharactersTypeTextWithoutShortcutModifiersOrWithAltGr)
{
    const struct {
        wxChar key;
        bool ctrl, alt, shift;
        bool types;
    } cases[] = {
        { 'a', false, false, false, true },
        { 'A', false, false, true, true },
        { 'a', true, false, false, false }, // Ctrl+A is a shortcut
        { 'a', false, true, false, false }, // Alt+A too
        { '@', true, true, false, true }, // AltGr arrives as Ctrl+Alt and types
        { 8, false, false, false, false }, // backspace types nothing
        { 127, false, false, false, false },
    };
    for (const auto& c : cases) {
        wxKeyEvent event(wxEVT_CHAR);
        event.m_uniChar = c.key;
        event.m_keyCode = c.key;
        event.SetControlDown(c.ctrl);
        event.SetAltDown(c.alt);
        event.SetShiftDown(c.shift);
        EXPECT_EQ(Keyboard::TypesText(event), c.types) << int(c.key) << c.ctrl << c.alt;
    }
}

namespace {

struct HookLog : N::Element {
    HookLog() : Element(UString("HookLog")) { }
    void OnHook(N::Element* sender, N::Property* argument)
    {
        senders.push_back(sender);
        if (handle)
            if (auto* args = dynamic_cast<RoutedEventArgs*>(argument))
                args->SetHandled(true);
    }
    std::vector<N::Element*> senders;
    bool handle = false;
};

} // namespace

TEST(Keyboard, AKeyWithoutFocusRunsTheHooksWithTheRootAsSenderAndStaysUnhandled)
{
    ResetInput();
    Ref<Panel> root(new Panel);
    Ref<HookLog> hook(new HookLog);
    Keyboard::GetInputHooks().preNotify.Add(N::EventHandler(hook.get(), &HookLog::OnHook));

    auto* args = new KeyEventArgs(&Keyboard::KeyDownEvent, 'Q');
    args->SetSource(root.get());
    EXPECT_FALSE(Keyboard::ProcessKeyEvent(args));
    ASSERT_EQ(hook->senders.size(), 1u);
    EXPECT_EQ(hook->senders[0], root.get());

    hook->handle = true; // a hook that handles the key makes it handled
    args = new KeyEventArgs(&Keyboard::KeyDownEvent, 'Q');
    args->SetSource(root.get());
    EXPECT_TRUE(Keyboard::ProcessKeyEvent(args));
    Keyboard::GetInputHooks().preNotify.Remove(N::EventHandler(hook.get()));
}

TEST(Keyboard, KeysAndTextReachTheFocusedElementAndBubble)
{
    ResetInput();
    std::vector<std::string> log;
    Ref<Panel> root(new Panel);
    Ref<InputLeaf> leaf(new InputLeaf("leaf", &log));
    AddChild(root.get(), leaf.get());
    SetFocusable(leaf.get());
    leaf->Listen(&Keyboard::KeyDownEvent);
    leaf->Listen(&TextCompositionManager::TextInputEvent);
    ASSERT_TRUE(leaf->Focus());
    EXPECT_TRUE(N::Property::ToBool(leaf->GetValue(UString("IsKeyboardFocused"))));

    EXPECT_FALSE(Keyboard::ProcessKeyEvent(new KeyEventArgs(&Keyboard::KeyDownEvent, 'Q')));
    leaf->handle = true;
    EXPECT_TRUE(Keyboard::ProcessKeyEvent(new TextCompositionEventArgs(UString("q"))));
    EXPECT_EQ(log, (std::vector<std::string> { "leaf:KeyDown", "leaf:TextInput" }));
    ResetInput();
    EXPECT_FALSE(N::Property::ToBool(leaf->GetValue(UString("IsKeyboardFocused"))));
}

TEST(Keyboard, FocusNeedsAFocusableEnabledVisibleElement)
{
    ResetInput();
    Ref<Panel> root(new Panel);
    Ref<InputLeaf> plain(new InputLeaf("plain")), disabled(new InputLeaf("disabled"));
    AddChild(root.get(), plain.get());
    AddChild(root.get(), disabled.get());
    SetFocusable(disabled.get());
    disabled->SetValue(UString("IsEnabled"), N::GetFalse());
    EXPECT_FALSE(plain->Focus());
    EXPECT_FALSE(disabled->Focus());
    EXPECT_EQ(Keyboard::GetFocusedElement(), nullptr);
}

TEST(FocusManager, ScopesKeepOneLogicalFocusAndClearingKeyboardFocusClearsIt)
{
    ResetInput();
    Ref<Panel> root(new Panel);
    root->SetValue(UString("IsFocusScope"), N::GetTrue());
    Ref<InputLeaf> a(new InputLeaf("a")), b(new InputLeaf("b"));
    AddChild(root.get(), a.get());
    AddChild(root.get(), b.get());
    SetFocusable(a.get());
    SetFocusable(b.get());
    EXPECT_EQ(FocusManager::GetFocusScope(a.get()), root.get());

    a->Focus();
    b->Focus();
    EXPECT_EQ(FocusManager::GetFocusedElement(root.get()), b.get());
    EXPECT_FALSE(N::Property::ToBool(a->GetValue(UString("IsFocused"))));
    EXPECT_TRUE(N::Property::ToBool(b->GetValue(UString("IsFocused"))));

    // Deactivating keeps the record but takes the marks; activating gives them back.
    EXPECT_TRUE(FocusManager::SetIsActiveScope(b.get(), false));
    EXPECT_EQ(FocusManager::GetFocusedElement(root.get()), b.get());
    EXPECT_FALSE(N::Property::ToBool(b->GetValue(UString("IsFocused"))));
    EXPECT_FALSE(N::Property::ToBool(b->GetValue(UString("IsKeyboardFocused"))));
    FocusManager::SetIsActiveScope(root.get(), true);
    EXPECT_TRUE(N::Property::ToBool(b->GetValue(UString("IsKeyboardFocused"))));

    Keyboard::Focus(nullptr);
    EXPECT_EQ(FocusManager::GetFocusedElement(root.get()), nullptr);
    EXPECT_FALSE(N::Property::ToBool(b->GetValue(UString("IsFocused"))));

    // Nearest focusable: only while the scope is active.
    Ref<InputLeaf> inner(new InputLeaf("inner"));
    Ref<Panel> holder(new Panel);
    AddChild(root.get(), holder.get());
    AddChild(holder.get(), inner.get());
    SetFocusable(holder.get());
    FocusManager::SetIsActiveScope(root.get(), false);
    Keyboard::FocusNearestFocusable(inner.get());
    EXPECT_EQ(Keyboard::GetFocusedElement(), nullptr);
    FocusManager::SetIsActiveScope(root.get(), true);
    Keyboard::FocusNearestFocusable(inner.get());
    EXPECT_EQ(Keyboard::GetFocusedElement(), holder.get());
    ResetInput();
}

TEST(Mouse, ACaptureInsideASubtreeCaptureReturnsToTheSubtreeRoot)
{
    ResetInput();
    std::vector<std::string> log;
    Ref<Panel> root(new Panel);
    Ref<InputLeaf> subtree(new InputLeaf("subtree", &log));
    Ref<InputLeaf> inner(new InputLeaf("inner", &log));
    AddChild(root.get(), subtree.get());
    Visual::SetVisualParent(inner.get(), subtree.get());
    subtree->Listen(&Mouse::LostMouseCaptureEvent);
    inner->Listen(&Mouse::LostMouseCaptureEvent);

    EXPECT_TRUE(Mouse::Capture(subtree.get(), CaptureMode::SubTree()));
    EXPECT_TRUE(inner->CaptureMouse());
    EXPECT_EQ(Mouse::GetCaptured(), inner.get());
    EXPECT_TRUE(log.empty()); // the subtree root is not told

    inner->ReleaseMouseCapture();
    EXPECT_EQ(Mouse::GetCaptured(), subtree.get());
    EXPECT_EQ(Mouse::GetCaptureMode(), CaptureMode::SubTree());
    EXPECT_EQ(log, (std::vector<std::string> { "inner:LostMouseCaptureEvent" }));

    log.clear();
    EXPECT_FALSE(Mouse::Capture(nullptr, CaptureMode::None()));
    EXPECT_EQ(log, (std::vector<std::string> { "subtree:LostMouseCaptureEvent" }));
    EXPECT_EQ(Mouse::GetSubtreeRoot(), nullptr);

    // Capturing the holder again tells nobody; releasing from another element does nothing.
    log.clear();
    subtree->CaptureMouse();
    subtree->CaptureMouse();
    inner->ReleaseMouseCapture();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Mouse::GetCaptured(), subtree.get());
    ResetInput();
}

TEST(Mouse, DestroyingTheCapturedElementClearsTheCapture)
{
    ResetInput();
    {
        Ref<InputLeaf> leaf(new InputLeaf("leaf"));
        Mouse::Capture(leaf.get(), CaptureMode::SubTree());
    }
    EXPECT_EQ(Mouse::GetCaptured(), nullptr);
    EXPECT_EQ(Mouse::GetSubtreeRoot(), nullptr);
}

TEST(Mouse, ThePositionMapsIntoAnElement)
{
    Ref<Panel> root(new Panel);
    Ref<InputLeaf> leaf(new InputLeaf("leaf"));
    AddChild(root.get(), leaf.get());
    Place(root.get(), 0, 0, 100, 100);
    Place(leaf.get(), 20, 30, 10, 10);
    Mouse::SetPosition(25, 40);
    const Point p = Mouse::GetPosition(leaf.get());
    EXPECT_DOUBLE_EQ(p.x, 5);
    EXPECT_DOUBLE_EQ(p.y, 10);
}
