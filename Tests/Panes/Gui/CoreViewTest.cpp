/*
 * Shows small hand-built element trees in a CoreView inside a wx frame and checks layout, zoom,
 * hit testing, focus, capture, keys, text, clicks and wheel scrolling. Most tests share a fixture
 * whose canvas holds two pads; the pads' handler writes to global logs, which a test compares with
 * the sequence it expects. Keys and wheel turns are wx events handed straight to the view, so
 * their results are read at once. Simulated clicks, layout and painting need the event loop, so
 * those checks wait in PumpUntil.
 */
#include "Panes/CoreView.h"
#include "ViewTestSupport.h"

#include "UI/Visuals/Input/Command.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Input/TextCompositionManager.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include "UI/Controls/Presenters/ScrollContentPresenter.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Canvas.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <functional>
#include <string>
#include <vector>

using N::Property;
using N::Ref;

namespace {

std::vector<std::string> g_log;
std::vector<uint32_t> g_clicks;

// A border that logs the events it receives as "name:event", for example "right:MouseDown", so
// that one string shows both the target and the kind of event.
class Pad : public Border {
public:
    explicit Pad(std::string padName) : name(std::move(padName)) { }
    void OnEvent(N::Element* sender, RoutedEventArgs* args)
    {
        if (sender != this)
            return;
        std::string entry = name + ":" + args->GetRoutedEvent()->GetName().c_str();
        // One count is stored per mouse event; MakePad hooks only MouseDown, so the list holds one
        // number per press.
        if (auto* mouse = dynamic_cast<MouseEventArgs*>(args))
            g_clicks.push_back(mouse->GetClickCount());
        if (auto* text = dynamic_cast<TextCompositionEventArgs*>(args))
            entry += std::string(":") + text->GetText().c_str();
        g_log.push_back(entry);
        // A key-down stays unhandled so that it can go on to become text, a Tab move or a command.
        // Marking it handled would make SendKey stop before it sends the character.
        if (args->GetRoutedEvent() != &Keyboard::KeyDownEvent)
            args->SetHandled(true);
    }
    std::string name;
};

// Both pads span 20 to 80 vertically; with the fixture's values the left one covers 20 to 100
// across and the right one 200 to 280. The points used in the hit tests and the click follow from
// these bounds.
Ref<Pad> MakePad(const char* name, double left)
{
    Ref<Pad> pad(new Pad(name));
    // The first pair is written with its type because the braced list takes its element type from
    // it; the other entries convert to that type.
    for (const auto& [key, value] : { std::pair<const char*, double> { "Width", 80 }, { "Height", 60 },
             { "Canvas.Left", left }, { "Canvas.Top", 20 } })
        pad->SetValue(UString(key), Ref<Property>(new Property(value)).get());
    pad->SetValue(UString("Focusable"), N::GetTrue());
    pad->SetValue(UString("Background"), Ref<Property>(new Property("#336699")).get());
    for (const RoutedEvent* event : { &Mouse::MouseDownEvent, &Keyboard::KeyDownEvent, &TextCompositionManager::TextInputEvent })
        pad->AddHandler(event, ToRoutedEventHandler(&Pad::OnEvent));
    return pad;
}

int g_undos = 0;
void CountUndo(N::Element*, ExecutedRoutedEventArgs*) { ++g_undos; }

// Sends a key as wx would: key-down, and when nothing took it, the character.
bool SendKey(CoreView* view, int key, int modifiers, wxChar character = 0)
{
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = key;
    down.m_uniChar = character ? character : wxChar(key);
    down.SetControlDown(modifiers & wxMOD_CONTROL);
    down.SetShiftDown(modifiers & wxMOD_SHIFT);
    down.SetAltDown(modifiers & wxMOD_ALT);
    down.SetEventObject(view);
    view->ProcessWindowEvent(down);
    // A skipped event is one the view passed on, so an unskipped key-down counts as taken and no
    // character follows.
    if (!down.GetSkipped())
        return true;
    if (!character)
        return false;
    // The copy keeps the modifiers and the event object, but also the key-down's skipped mark.
    // That is cleared so that the result speaks for the character alone.
    wxKeyEvent typed(down);
    typed.SetEventType(wxEVT_CHAR);
    typed.Skip(false);
    view->ProcessWindowEvent(typed);
    return !typed.GetSkipped();
}

// ctest runs the tests of this file as parallel processes on one display; the frame of the test
// that clicks stands apart from the others', so that no other window lies under the pointer.
struct CoreViewFixture : testing::Test {
    virtual wxPoint FramePosition() const { return wxPoint(300, 300); }
    void SetUp() override
    {
        // The logs are globals that outlive a test, so each run starts by emptying them.
        g_log.clear();
        g_clicks.clear();
        g_undos = 0;
        frame = new wxFrame(nullptr, wxID_ANY, "CoreView", FramePosition(), wxSize(400, 200));
        view = new CoreView(frame);
        root.Reset(new Canvas);
        left = MakePad("left", 20);
        right = MakePad("right", 200);
        root->GetChildren(true)->Add(left.get());
        root->GetChildren(true)->Add(right.get());
        // The binding sits on the root, not on a pad, so Ctrl+Z has to get there from whichever
        // pad has the focus.
        root->AddCommandBinding(ApplicationCommands::Undo(), &CountUndo, nullptr, 'Z', Keyboard::kCommand);
        view->SetContent(root.get());
        frame->Show();
        // The first layout must be finished before a test reads offsets or sends input. If this
        // fails, googletest skips the test body but still runs TearDown.
        ASSERT_TRUE(PumpUntil([&] { return right->GetRenderSize().width == 80 && !view->IsRepaintPending(); }));
    }
    void TearDown() override
    {
        // wx deletes a destroyed frame later, from the event loop, so the loop is run for a while
        // with a condition that is never true.
        frame->Destroy();
        PumpUntil([] { return false; }, 50);
    }
    wxFrame* frame = nullptr;
    CoreView* view = nullptr;
    // The fixture holds its own references, so the elements outlive the view, which goes with the
    // frame.
    Ref<Canvas> root;
    Ref<Pad> left, right;
};

} // namespace

TEST_F(CoreViewFixture, TheViewLaysOutAndDrawsItsTreeAndMakesItsRootACyclingFocusScope)
{
    EXPECT_EQ(left->GetOffsetX(), 20);
    EXPECT_EQ(right->GetOffsetY(), 20);
    EXPECT_TRUE(Property::ToBool(root->GetValue(UString("IsFocusScope"))));
    EXPECT_EQ(Property::ToString(root->GetValue(UString("KeyboardNavigation.TabNavigation"))), "Cycle");
    EXPECT_EQ(root->GetVisualParent(), nullptr);
    // A change marks the root, which asks for a repaint that lays the tree out again.
    left->SetValue(UString("Width"), Ref<Property>(new Property(50.0)).get());
    // Read before the event loop runs again, since the repaint would clear the pending state.
    EXPECT_TRUE(view->IsRepaintPending());
    ASSERT_TRUE(PumpUntil([&] { return left->GetRenderSize().width == 50; }));
    // The zoom scales the whole tree.
    view->SetZoom(2);
    ASSERT_TRUE(PumpUntil([&] { return !view->IsRepaintPending(); }));
    // The left pad is now 50 wide, so it spans 20 to 70 in tree units. At zoom 2 the point (100,
    // 60) is (50, 30), inside it; x = 150 is 75, past its right edge, and falls on the canvas.
    EXPECT_EQ(UIElement::HitTestPoint(root.get(), 100, 60), left.get());
    EXPECT_EQ(UIElement::HitTestPoint(root.get(), 150, 60), root.get());
}

TEST_F(CoreViewFixture, ANewRootResolvesBindingsToNamesNotFoundBefore)
{
    // The binding is made while the element it names is not in the tree yet.
    Ref<Border> host(new Border), named(new Border);
    Ref<Binding> binding(new Binding(Ref<Property>(new Property("Label")).get()));
    binding->SetValue(UString("ElementName"), Ref<Property>(new Property("named")).get());
    binding->SetValue(UString("Mode"), Ref<Property>(new Property("OneWay")).get());
    host->SetBinding(UString("Caption"), binding.get());
    named->SetValue(N::Names::xName(), Ref<Property>(new Property("named")).get());
    named->SetValue(UString("Label"), Ref<Property>(new Property("found")).get());
    host->SetValue(UString("Child"), named.get());
    // Adding the named child has not resolved the binding: the local value is still the expression
    // itself. Setting the tree as the view's content is what turns it into "found".
    EXPECT_NE(dynamic_cast<BindingExpression*>(host->GetLocalValue(nullptr, UString("Caption"))), nullptr);

    view->SetContent(host.get());
    EXPECT_EQ(Property::ToString(host->GetLocalValue(nullptr, UString("Caption"))), "found");
    // The tree leaves the view before the binding engine is destroyed.
    view->SetContent(nullptr);
    DataBindEngine::Destroy();
}

struct ClickFixture : CoreViewFixture {
    wxPoint FramePosition() const override { return wxPoint(640, 560); }
};

TEST_F(ClickFixture, AClickReachesTheElementUnderThePointerAndFocusesIt)
{
    wxUIActionSimulator simulator;
    // x = 240 is 40 past the right pad's left edge at 200, which is the pad-relative position
    // checked below.
    simulator.MouseMove(view->ClientToScreen(wxPoint(240, 50)));
    simulator.MouseClick();
    ASSERT_TRUE(PumpUntil([] { return !g_log.empty(); }));
    EXPECT_EQ(g_log, (std::vector<std::string> { "right:MouseDown" }));
    EXPECT_EQ(Keyboard::GetFocusedElement(), right.get());
    EXPECT_DOUBLE_EQ(Mouse::GetPosition(right.get()).x, 40);

    // A second press soon after at the same place counts as a double press.
    PumpUntil([] { return false; }, 700); // long enough after the first click
    g_clicks.clear();
    simulator.MouseDblClick();
    ASSERT_TRUE(PumpUntil([] { return g_clicks.size() >= 2; }));
    // Waiting on after the second press gives a surplus event time to arrive and fail the exact
    // comparison.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(g_clicks, (std::vector<uint32_t> { 1, 2 }));
}

TEST_F(CoreViewFixture, KeysAndTextReachTheFocusedElementAndUnhandledKeysAreSkipped)
{
    left->Focus();
    // A plain letter is not handled as a key, so it types.
    EXPECT_TRUE(SendKey(view, 'Q', 0, 'q'));
    // The unhandled key-down comes first and the character second, both at the same pad.
    EXPECT_EQ(g_log, (std::vector<std::string> { "left:KeyDown", "left:TextInput:q" }));
    // Tab moves on; Ctrl+Z runs the root's Undo; a key nothing wants goes on to the window.
    EXPECT_TRUE(SendKey(view, WXK_TAB, 0));
    EXPECT_EQ(Keyboard::GetFocusedElement(), right.get());
    EXPECT_TRUE(SendKey(view, 'Z', wxMOD_CONTROL));
    EXPECT_EQ(g_undos, 1);
    // F5 is sent without a character, so the result depends on the key-down alone.
    EXPECT_FALSE(SendKey(view, WXK_F5, 0));
    EXPECT_FALSE(SendKey(view, 'Y', wxMOD_CONTROL));
}

TEST_F(CoreViewFixture, ClosingTheViewClearsFocusAndCapture)
{
    // Focus and capture are put on different pads, so clearing one cannot pass for clearing the
    // other. Both are static state, not the view's own, and would otherwise still name elements of
    // a closed tree.
    right->Focus();
    left->CaptureMouse();
    view->SetContent(nullptr);
    EXPECT_EQ(Keyboard::GetFocusedElement(), nullptr);
    EXPECT_EQ(Mouse::GetCaptured(), nullptr);
}

namespace {

// A rotation of 120 equals the delta, so it is one notch; negative values scroll down. The point
// (50, 50) lies over the content.
void Wheel(CoreView* view, int rotation)
{
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = rotation;
    wheel.m_wheelDelta = 120;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    wheel.m_x = 50, wheel.m_y = 50;
    wheel.SetEventObject(view);
    view->ProcessWindowEvent(wheel);
}

} // namespace

TEST(CoreViewWheel, WheelStepsPanAndAPauseSpringsAnOvershootBack)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Wheel", wxPoint(100, 600), wxSize(200, 200));
    auto* view = new CoreView(frame);
    Ref<ScrollContentPresenter> presenter(new ScrollContentPresenter);
    Ref<Border> content(new Border);
    // Content 500 high in a frame of 200 leaves something to scroll. The scrollable height becomes
    // positive only after layout, hence the wait below.
    content->SetValue(UString("Height"), Ref<Property>(new Property(500.0)).get());
    presenter->SetValue(UString("Content"), content.get());
    view->SetContent(presenter.get());
    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return Property::ToDouble(presenter->GetValue(UString("ScrollableHeight"))) > 0; }));
    const auto offset = [&] { return Property::ToDouble(presenter->GetValue(UString("VerticalOffset"))); };

    Wheel(view, -120); // one notch down: half the rotation
    EXPECT_DOUBLE_EQ(offset(), 60);
    // This notch undoes the first, taking the offset from 60 back to 0, so the next one starts
    // exactly at the top and overshoots.
    Wheel(view, 120);
    Wheel(view, 120); // past the top: a hundredth of the step, then back to 0 after a pause
    EXPECT_LT(offset(), 0);
    // The presenter stays the gesture target while it is overshot; the spring back must both
    // restore the offset to 0 and release that target.
    EXPECT_EQ(UIElement::GetGestureTarget(), presenter.get());
    EXPECT_TRUE(PumpUntil([&] { return offset() == 0 && !UIElement::GetGestureTarget(); }));
    frame->Destroy();
    PumpUntil([] { return false; }, 50);
}
