// The compressor's editor in its plug-in window, driven through the display with xdotool: the
// knob dragged and turned with the wheel (the element's "Comp" follows through the host
// callback), the power switch and "Bypass", and the needle's ballistics.
#include "Effects/Builtin/QuillstoneCL.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginFrame.h"
#include "Effects/Plugins/PluginManager.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "SyntheticInput/SyntheticKeys.h"
#include "UI/Controls/EffectEditors/CLEditor.h"
#include "UI/Controls/Widgets/PotButton.h"
#include "UI/Controls/Widgets/SimpleButton.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

bool WaitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition() && std::chrono::steady_clock::now() < end) {
        wxYield();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// Counts the changes of one property of an element.
class ChangeCounter : public N::PropertyListener {
public:
    void OnPropertyChanged(N::Element*, const UString&, N::Property*) override { ++changes; }
    int changes = 0;
};

int Xdotool(const std::string& arguments)
{
    return std::system(("xdotool " + arguments).c_str());
}

class CLEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AEffect* record = QuillstoneCL::CreateEffect(&PluginManager::HostCallback);
        effect = static_cast<QuillstoneCL*>(AudioEffect::FromAEffect(record));
        plugin = N::Ref<Plugin>(new Plugin(record, uint32_t(QuillstoneCL::kUniqueId), UString("Compressor")));
        parent = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(10, 10), wxSize(300, 200));
        parent->Show();
        plugin->AddListener(UString("Comp"), &comp);
    }
    void TearDown() override
    {
        plugin->RemoveListener(UString("Comp"), &comp);
        plugin->CloseEditor();
        WaitFor([this] { return plugin->GetEditor() == nullptr; });
        delete parent;
        plugin = N::Ref<Plugin>();
    }

    // Opens the editor and waits for its panel on the screen; the ballistics' timer is stopped
    // so that the tests tick it themselves.
    void Open()
    {
        frame = plugin->OpenEditor(parent, UString("Track 1"), false, false);
        ASSERT_NE(frame, nullptr);
        auto* editor = dynamic_cast<CLEditor*>(effect->getEditor());
        ASSERT_NE(editor, nullptr);
        panel = dynamic_cast<CLPanel*>(editor->GetPanel());
        ASSERT_NE(panel, nullptr);
        panel->GetTimer().Stop();
        ASSERT_TRUE(WaitFor([this] { return panel->IsShownOnScreen(); }));
        Pause(100);
    }
    // Lets the event loop run for a while (for what must not happen).
    static void Pause(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            wxYield();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::string Screen(wxPoint panelPoint) const
    {
        const wxPoint p = panel->ClientToScreen(panelPoint);
        return std::to_string(p.x) + " " + std::to_string(p.y);
    }
    // A drag with the left button from the point by (dx, dy), in steps of at most 5 pixels, with
    // Ctrl held when asked; each step waits until the panel has seen it.
    void Drag(wxPoint from, int dx, int dy, bool control = false)
    {
        ASSERT_EQ(Xdotool("mousemove --sync " + Screen(from) + (control ? " keydown ctrl" : "") + " mousedown 1"), 0);
        ASSERT_TRUE(WaitFor([this] { return panel->GetDragMode() == 0; }));
        const int steps = std::max({ 1, std::abs(dx) / 5, std::abs(dy) / 5 });
        for (int i = 1; i <= steps; ++i) {
            const wxPoint to = from + wxPoint(dx * i / steps, dy * i / steps);
            ASSERT_EQ(Xdotool("mousemove --sync " + Screen(to)), 0);
            ASSERT_TRUE(WaitFor([&] { return panel->GetLastMousePos() == to; })) << to.x << ", " << to.y;
        }
        ASSERT_EQ(Xdotool(std::string("mouseup 1") + (control ? " keyup ctrl" : "")), 0);
        ASSERT_TRUE(WaitFor([this] { return panel->GetDragMode() < 0 && !panel->HasCapture(); }));
    }
    double Knob() const { return panel->GetKnob(0)->value; }
    double CompProperty() const { return N::Property::ToDouble(plugin->GetValue(UString("Comp"))); }
    // The panel as its paint handler draws it.
    wxImage Rendered() const
    {
        wxBitmap bitmap(panel->GetClientSize().x, panel->GetClientSize().y, 24);
        {
            wxMemoryDC dc(bitmap);
            panel->Render(dc);
        }
        return bitmap.ConvertToImage();
    }

    QuillstoneCL* effect = nullptr;
    N::Ref<Plugin> plugin;
    wxFrame* parent = nullptr;
    PluginFrame* frame = nullptr;
    CLPanel* panel = nullptr;
    ChangeCounter comp;
    const wxPoint knobCentre { 161, 200 };
};

} // namespace

TEST(CLEditor, RectangleIsThePanelSizeTimesTheScaleTruncated)
{
    const struct {
        double scale;
        int width, height;
    } cases[] = { { 1.0, 322, 277 }, { 1.5, 483, 415 }, { 2.0, 644, 554 } };
    for (const auto& c : cases) {
        SetInterfaceScale(c.scale);
        QuillstoneCL compressor(nullptr);
        CLEditor editor(&compressor);
        ERect* rect = nullptr;
        ASSERT_TRUE(editor.getRect(&rect));
        EXPECT_EQ(rect->top, 0);
        EXPECT_EQ(rect->left, 0);
        EXPECT_EQ(rect->right, c.width) << c.scale;
        EXPECT_EQ(rect->bottom, c.height) << c.scale;
        EXPECT_FALSE(editor.isOpen());
    }
    SetInterfaceScale(1.0);
    // Each compressor made with the controls library has its editor.
    QuillstoneCL compressor(nullptr);
    EXPECT_NE(dynamic_cast<CLEditor*>(compressor.getEditor()), nullptr);
    EXPECT_TRUE(compressor.getAeffect()->flags & effFlagsHasEditor);
}

TEST_F(CLEditorTest, DragsAndTheWheelMoveTheKnobAndTheElementFollows)
{
    Open();
    EXPECT_EQ(frame->GetClientSize(), wxSize(322, 277));
    EXPECT_EQ(panel->GetName(), "panel");
    EXPECT_EQ(panel->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(Knob(), 0.0);

    // Right by 20 points: 0.005 a point; the element's "Comp" takes the effect's value.
    Drag(knobCentre, 20, 0);
    EXPECT_NEAR(Knob(), 0.1, 1e-9);
    EXPECT_NEAR(effect->drive, std::pow(10.0, 0.1), 1e-6);
    EXPECT_NEAR(CompProperty(), 0.1, 1e-6);
    // Up by 10 points, and up-right where the larger move counts.
    Drag(knobCentre, 0, -10);
    EXPECT_NEAR(Knob(), 0.15, 1e-9);
    Drag(knobCentre, 4, -10);
    EXPECT_NEAR(Knob(), 0.2, 1e-9);
    // With Ctrl 0.001 a point.
    Drag(knobCentre, 20, 0, true);
    EXPECT_NEAR(Knob(), 0.22, 1e-9);
    EXPECT_NEAR(CompProperty(), 0.22, 1e-6);

    // Past the bottom it stays at 0, and a drag further down tells nobody.
    Drag(knobCentre, 0, 60);
    EXPECT_EQ(Knob(), 0.0);
    EXPECT_NEAR(CompProperty(), 0.0, 1e-6);
    const int changes = comp.changes;
    Drag(knobCentre, -30, 30);
    EXPECT_EQ(Knob(), 0.0);
    EXPECT_EQ(comp.changes, changes);
    // Past the top it stays at 1.
    Drag(knobCentre, 0, -250);
    EXPECT_EQ(Knob(), 1.0);
    EXPECT_NEAR(effect->drive, 10.0, 1e-5);
    const int atTop = comp.changes;
    Drag(knobCentre, 30, -30);
    EXPECT_EQ(comp.changes, atTop);

    // The wheel: one notch down is -0.01; with Ctrl the compressor's fine step, 0.001.
    ASSERT_EQ(Xdotool("mousemove --sync " + Screen(knobCentre) + " click 5"), 0);
    ASSERT_TRUE(WaitFor([this] { return std::fabs(Knob() - 0.99) < 1e-9; })) << Knob();
    ASSERT_EQ(Xdotool("keydown ctrl click 5 keyup ctrl"), 0);
    ASSERT_TRUE(WaitFor([this] { return std::fabs(Knob() - 0.989) < 1e-9; })) << Knob();
    ASSERT_EQ(Xdotool("click 4"), 0);
    ASSERT_TRUE(WaitFor([this] { return std::fabs(Knob() - 0.999) < 1e-9; })) << Knob();
    EXPECT_NEAR(CompProperty(), 0.999, 1e-6);
    // A turn of the horizontal wheel counts the other way round.
    wxMouseEvent sideways(wxEVT_MOUSEWHEEL);
    sideways.SetPosition(knobCentre);
    sideways.m_wheelAxis = wxMOUSE_WHEEL_HORIZONTAL;
    sideways.m_wheelRotation = 2 * 120;
    sideways.m_wheelDelta = 120;
    panel->GetEventHandler()->ProcessEvent(sideways);
    EXPECT_NEAR(Knob(), 0.979, 1e-9);
    EXPECT_NEAR(CompProperty(), 0.979, 1e-6);
    // Outside the knobs the wheel does nothing.
    ASSERT_EQ(Xdotool("mousemove --sync " + Screen(wxPoint(20, 200)) + " click 5"), 0);
    Pause(200);
    EXPECT_NEAR(Knob(), 0.979, 1e-9);
}

TEST_F(CLEditorTest, PowerSwitchFollowsAndSetsBypass)
{
    plugin->SetValue(UString("Bypass"), N::GetTrue());
    Open();
    // Opened on a bypassed effect, the switch shows frame 0.
    SimpleButton* power = panel->GetPowerSwitch();
    EXPECT_EQ(power->GetFrame(), 0);
    EXPECT_EQ(power->GetRect().GetPosition(), wxPoint(294, 142));
    EXPECT_TRUE(effect->IsBypassed());
    const wxRect area = power->GetRect();
    auto switchPixels = [&] {
        const wxImage image = Rendered().GetSubImage(area);
        return std::vector<unsigned char>(image.GetData(), image.GetData() + area.width * area.height * 3);
    };
    const auto bypassedPixels = switchPixels();

    // "Bypass" set on the element from elsewhere shows on the switch.
    plugin->SetValue(UString("Bypass"), N::GetNull());
    EXPECT_EQ(power->GetFrame(), 1);
    EXPECT_FALSE(effect->IsBypassed());
    const auto activePixels = switchPixels();
    EXPECT_NE(activePixels, bypassedPixels);

    // A loud block is limited while the effect is active...
    std::vector<float> left(64, 2.0f), right(64, -2.0f), outLeft(64), outRight(64);
    float* in[2] = { left.data(), right.data() };
    float* out[2] = { outLeft.data(), outRight.data() };
    effect->processReplacing(in, out, 64);
    EXPECT_LE(outLeft[10], 1.0f);

    // ...and a click on the switch sets "Bypass": the next block passes unprocessed.
    const wxPoint middle = area.GetPosition() + wxPoint(area.width / 2, area.height / 2);
    ASSERT_EQ(Xdotool("mousemove --sync " + Screen(middle) + " click 1"), 0);
    ASSERT_TRUE(WaitFor([this] { return plugin->IsBypassed(); }));
    EXPECT_EQ(power->GetFrame(), 0);
    EXPECT_EQ(switchPixels(), bypassedPixels);
    effect->processReplacing(in, out, 64);
    EXPECT_EQ(outLeft, left);
    EXPECT_EQ(outRight, right);

    // A second click clears it.
    ASSERT_EQ(Xdotool("click 1"), 0);
    ASSERT_TRUE(WaitFor([this] { return !plugin->IsBypassed(); }));
    EXPECT_EQ(power->GetFrame(), 1);
    EXPECT_EQ(plugin->GetValue(UString("Bypass")), N::GetFalse());
    effect->processReplacing(in, out, 64);
    EXPECT_LE(outLeft[10], 1.0f);
}

TEST_F(CLEditorTest, NeedleKicksAtOpeningFollowsTheReductionSixTicksLateAndJoltsOnAClick)
{
    Open();
    EXPECT_EQ(panel->GetNeedle(), 0.0);
    // The first tick kicks the needle up; without reduction it comes back to rest at 0.
    panel->OnTick();
    EXPECT_NEAR(panel->GetNeedle(), 0.15, 1e-12);
    int ticks = 1;
    while (panel->GetNeedle() > 0.0 && ticks < 200) {
        panel->OnTick();
        ++ticks;
    }
    EXPECT_EQ(panel->GetNeedle(), 0.0);
    EXPECT_LT(ticks, 200);

    // A loud block: the needle moves six ticks after the one that read it, about 200 ms later.
    std::vector<float> left(512, 4.0f), right(512, 4.0f), outLeft(512), outRight(512);
    float* in[2] = { left.data(), right.data() };
    float* out[2] = { outLeft.data(), outRight.data() };
    effect->processReplacing(in, out, 512);
    EXPECT_LT(effect->minGain, 0.3);
    // The next tick takes the reduction (and hands the effect 1.0 again); six ticks later it
    // reaches the needle.
    for (int i = 1; i <= 6; ++i) {
        panel->OnTick();
        EXPECT_EQ(effect->minGain, 1.0);
        EXPECT_EQ(panel->GetNeedle(), 0.0) << "tick " << i;
    }
    panel->OnTick();
    EXPECT_GT(panel->GetNeedle(), 0.0);
    // It rises by 0.3 of the distance, at most 0.15 at a tick.
    EXPECT_NEAR(panel->GetNeedle(), 0.15, 1e-12);

    // A click in the meter window jolts the needle by less than 0.1.
    for (int i = 0; i < 400 && panel->GetNeedle() > 0.0; ++i)
        panel->OnTick();
    ASSERT_EQ(panel->GetNeedle(), 0.0);
    const wxRect meter = panel->GetMeterRect();
    EXPECT_EQ(meter, wxRect(45, 14, 234, 122));
    ASSERT_EQ(Xdotool("mousemove --sync " + Screen(meter.GetPosition() + wxPoint(100, 60)) + " click 1"), 0);
    WaitFor([this] { return panel->GetNeedle() > 0.0; });
    EXPECT_GE(panel->GetNeedle(), 0.0);
    EXPECT_LT(panel->GetNeedle(), 0.1);
    // No knob drag began there.
    EXPECT_EQ(panel->GetDragMode(), -1);
}

TEST_F(CLEditorTest, KeysInThePanelReachTheMainWindow)
{
    wxTheApp->SetTopWindow(parent);
    std::vector<int> keys;
    parent->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) { keys.push_back(event.GetKeyCode()); });
    Open();
    panel->SetFocus();
    ASSERT_TRUE(WaitFor([this] { return wxWindow::FindFocus() == panel; }));
    SyntheticKeys::Tap(frame, GDK_KEY_space);
    EXPECT_TRUE(WaitFor([&] { return !keys.empty(); }));
    EXPECT_EQ(keys, std::vector<int> { WXK_SPACE });
    wxTheApp->SetTopWindow(nullptr);
}
