// A markup ToggleSwitch in a real CoreView window, driven by the pointer through
// wxUIActionSimulator and by keys as wx sends them: a click or a drag over the switch area flips
// it once and leaves the knob at an end, the header row only presses it, Space flips a focused
// enabled switch, and the drawn knob sits at the left or the right end of the track.
#include "Panes/CoreView.h"
#include "ViewTestSupport.h"

#include "UI/Controls/Buttons/ToggleSwitch.h"
#include "UI/Controls/Range/Thumb.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Layout/Canvas.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <vector>

using N::Property;
using N::Ref;

namespace {

void Settle() { PumpUntil([] { return false; }, 150); }

// The root: counts "Toggled" and records the knob's "X" after every drag move the switch took.
class SwitchHost : public Canvas {
public:
    void OnToggled(N::Element*, RoutedEventArgs*) { ++toggles; }
    void OnDragDelta(N::Element*, RoutedEventArgs*)
    {
        if (knob)
            positions.push_back(Property::ToDouble(knob->GetValue(UString("X"))));
    }
    int toggles = 0;
    N::Element* knob = nullptr;
    std::vector<double> positions;
};

struct ToggleSwitchView : testing::Test {
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Switches", wxPoint(520, 420), wxSize(320, 180));
        view = new CoreView(frame);
        root.Reset(new SwitchHost);
        root->AddHandler(&ToggleSwitch::ToggledEvent, ToRoutedEventHandler(&SwitchHost::OnToggled));
        root->AddHandler(&Thumb::DragDeltaEvent, ToRoutedEventHandler(&SwitchHost::OnDragDelta));
        toggle.Reset(new ToggleSwitch);
        toggle->SetValue(UString("Header"), Ref<Property>(new Property("Sound")).get());
        toggle->SetValue(UString("Canvas.Left"), Ref<Property>(new Property(40.0)).get());
        toggle->SetValue(UString("Canvas.Top"), Ref<Property>(new Property(30.0)).get());
        root->GetChildren(true)->Add(toggle.get());
        view->SetContent(root.get());
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return toggle->GetRenderSize().width > 0 && !view->IsRepaintPending(); }));
        root->knob = toggle->GetTemplateChild(UString("KnobTranslateTransform"));
        ASSERT_TRUE(root->knob);
    }
    void TearDown() override
    {
        frame->Destroy();
        PumpUntil([] { return false; }, 50);
    }

    bool On() const { return Property::ToBool(toggle->GetValue(UString("IsOn"))); }
    double KnobX() const { return Property::ToDouble(root->knob->GetValue(UString("X"))); }
    // A template part's rectangle in the view.
    HRect PartBounds(const char* name) const
    {
        auto* part = dynamic_cast<Visual*>(toggle->GetTemplateChild(UString(name)));
        return part ? part->GetRootBounds() : HRect();
    }
    wxPoint TrackPoint(double x) const
    {
        const HRect track = PartBounds("OuterBorder");
        return wxPoint(int(track.x + x), int(track.y + track.height / 2));
    }
    void MoveTo(wxPoint point)
    {
        simulator.MouseMove(view->ClientToScreen(point));
        Settle();
    }
    void Click(wxPoint point)
    {
        MoveTo(point);
        simulator.MouseDown();
        Settle();
        simulator.MouseUp();
        Settle();
    }
    wxImage Picture()
    {
        Settle();
        return DrawTree(root.get(), view->GetClientSize());
    }
    bool SendSpace()
    {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = WXK_SPACE;
        down.m_uniChar = ' ';
        down.SetEventObject(view);
        view->ProcessWindowEvent(down);
        return !down.GetSkipped();
    }

    wxUIActionSimulator simulator;
    wxFrame* frame = nullptr;
    CoreView* view = nullptr;
    Ref<SwitchHost> root;
    Ref<ToggleSwitch> toggle;
};

wxColour PixelAt(const wxImage& image, wxPoint point) { return PixelAt(image, point.x, point.y); }

// How far apart two colours are, the largest channel difference.
int Distance(const wxColour& a, const wxColour& b)
{
    return std::max({ std::abs(a.Red() - b.Red()), std::abs(a.Green() - b.Green()), std::abs(a.Blue() - b.Blue()) });
}

// The colour a brush property gives over white.
wxColour BrushColour(const N::Element* element, const char* name)
{
    auto* brush = dynamic_cast<SolidColorBrush*>(element->GetValue(UString(name)));
    if (!brush || !brush->GetColor())
        return wxColour();
    const wxColour colour = brush->GetColor()->ToWxColour();
    const double alpha = colour.Alpha() / 255.0;
    auto mix = [alpha](int c) { return int(std::lround(c * alpha + 255 * (1 - alpha))); };
    return wxColour(mix(colour.Red()), mix(colour.Green()), mix(colour.Blue()));
}

} // namespace

TEST_F(ToggleSwitchView, AClickOnTheSwitchAreaFlipsItOnceAndLeavesTheKnobAtAnEnd)
{
    Click(TrackPoint(22));
    EXPECT_TRUE(On());
    EXPECT_EQ(root->toggles, 1);
    EXPECT_EQ(KnobX(), 24.0);
    EXPECT_EQ(toggle->GetFlags(), 0);
    EXPECT_EQ(Mouse::GetCaptured(), nullptr);
    Click(TrackPoint(22));
    EXPECT_FALSE(On());
    EXPECT_EQ(root->toggles, 2);
    EXPECT_EQ(KnobX(), 0.0);
}

TEST_F(ToggleSwitchView, ADragToTheLeftOfAnOffSwitchStillEndsOnAndTheKnobStaysWithinItsTravel)
{
    MoveTo(TrackPoint(10));
    simulator.MouseDown();
    Settle();
    // Right first, far past the end, then back left past the start.
    for (int x : { 16, 24, 40, 60, 80, 60, 30, 0, -30, -40, -60 })
        MoveTo(TrackPoint(10) + wxPoint(x, 0));
    simulator.MouseUp();
    Settle();
    ASSERT_FALSE(root->positions.empty());
    for (double x : root->positions) {
        EXPECT_GE(x, 0.0);
        EXPECT_LE(x, 24.0);
    }
    EXPECT_EQ(*std::max_element(root->positions.begin(), root->positions.end()), 24.0);
    EXPECT_EQ(root->positions.back(), 0.0);
    EXPECT_TRUE(On());
    EXPECT_EQ(root->toggles, 1);
    EXPECT_EQ(KnobX(), 24.0);
}

TEST_F(ToggleSwitchView, AClickOnTheHeaderRowPressesWithoutToggling)
{
    const HRect header = PartBounds("HeaderContentPresenter");
    ASSERT_GT(header.height, 0);
    MoveTo(wxPoint(int(header.x + 4), int(header.y + header.height / 2)));
    simulator.MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return toggle->GetFlags() == ToggleSwitch::kPressed; }));
    // The pressed look: the track is filled by the "Pressed" state's setter.
    N::Element* track = toggle->GetTemplateChild(UString("OuterBorder"));
    EXPECT_TRUE(track->GetLocalValue(nullptr, UString("Fill")));
    simulator.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return toggle->GetFlags() == 0; }));
    EXPECT_FALSE(track->GetLocalValue(nullptr, UString("Fill")));
    Settle();
    EXPECT_FALSE(On());
    EXPECT_EQ(root->toggles, 0);
}

TEST_F(ToggleSwitchView, SpaceFlipsAFocusedEnabledSwitchOnly)
{
    ASSERT_TRUE(toggle->Focus());
    EXPECT_TRUE(SendSpace());
    EXPECT_TRUE(On());
    EXPECT_EQ(root->toggles, 1);
    toggle->SetValue(UString("IsEnabled"), N::GetFalse());
    SendSpace();
    EXPECT_TRUE(On());
    EXPECT_EQ(root->toggles, 1);
}

TEST_F(ToggleSwitchView, TheKnobIsDrawnAtTheLeftEndWhenOffAndAtTheRightEndWhenOn)
{
    const wxPoint left = TrackPoint(10), right = TrackPoint(34);
    const wxImage off = Picture();
    const wxColour offDot = BrushColour(toggle->GetTemplateChild(UString("SwitchKnobOff")), "Fill");
    EXPECT_LE(Distance(PixelAt(off, left), offDot), 8);
    EXPECT_LE(Distance(PixelAt(off, right), *wxWHITE), 8);

    Click(TrackPoint(22));
    ASSERT_TRUE(On());
    const wxImage on = Picture();
    const wxColour track = BrushColour(toggle->GetTemplateChild(UString("SwitchKnobBounds")), "Fill");
    const wxColour onDot = BrushColour(toggle->GetTemplateChild(UString("SwitchKnobOn")), "Fill");
    EXPECT_LE(Distance(PixelAt(on, left), track), 8);
    EXPECT_LE(Distance(PixelAt(on, right), onDot), 8);
    EXPECT_GT(Distance(track, onDot), 40);
}
