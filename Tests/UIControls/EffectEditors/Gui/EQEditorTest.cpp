// The equaliser's editor in its plug-in window, driven through the display with xdotool: the
// response graph of a new instance, the high-pass switch, a band dragged on the graph (and its Q
// with Shift), a knob switched off by a double click, and where the graph ends at three rates.
#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Builtin/QuillstoneEQ.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginFrame.h"
#include "Effects/Plugins/PluginManager.h"
#include "UI/Controls/EffectEditors/EQEditor.h"
#include "UI/Controls/Widgets/PotButton.h"
#include "UI/Controls/Widgets/SimpleButton.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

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

int Xdotool(const std::string& arguments)
{
    return std::system(("xdotool " + arguments).c_str());
}

uint64_t g_rate = 44100;
uint64_t TestRate()
{
    return g_rate;
}

// A pixel of the graph's blue (the response line or its fill) on the dark panel.
bool Blue(const wxImage& image, int x, int y)
{
    const int r = image.GetRed(x, y), b = image.GetBlue(x, y);
    return b > r + 40 && b > 80;
}

class EQEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_rate = 44100;
        GetAudioFileHooks().GetCurrentSampleRate = &TestRate;
        AEffect* record = QuillstoneEQ::CreateEffect(&PluginManager::HostCallback);
        eq = static_cast<QuillstoneEQ*>(AudioEffect::FromAEffect(record));
        plugin = N::Ref<Plugin>(new Plugin(record, uint32_t(QuillstoneEQ::kUniqueId), UString("Equalizer")));
        parent = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(10, 10), wxSize(300, 200));
        parent->Show();
        frame = plugin->OpenEditor(parent, UString("Track 1"), false, false);
        ASSERT_NE(frame, nullptr);
        panel = dynamic_cast<EQPanel*>(static_cast<EffectEditor*>(eq->getEditor())->GetPanel());
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(WaitFor([this] { return panel->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        plugin->CloseEditor();
        WaitFor([this] { return plugin->GetEditor() == nullptr; });
        delete parent;
        plugin = N::Ref<Plugin>();
        GetAudioFileHooks().GetCurrentSampleRate = nullptr;
    }

    wxImage Rendered() const
    {
        wxBitmap bitmap(322, 277, 24);
        {
            wxMemoryDC dc(bitmap);
            panel->Render(dc);
        }
        return bitmap.ConvertToImage();
    }
    // Blue pixels of the column at the frequency between 3 and 20 points below the 0 dB line.
    int BlueBelowZero(const wxImage& image, double frequency) const
    {
        const ResponseGraph graph = panel->MakeGraph();
        const int x = int(graph.X(frequency)), y0 = int(graph.Y(0));
        int count = 0;
        for (int y = y0 + 3; y < y0 + 20; ++y)
            count += Blue(image, x, y);
        return count;
    }
    std::string Screen(wxPoint point) const
    {
        const wxPoint p = panel->ClientToScreen(point);
        return std::to_string(p.x) + " " + std::to_string(p.y);
    }
    wxPoint GraphPoint(double frequency, double gain) const
    {
        const ResponseGraph graph = panel->MakeGraph();
        return wxPoint(int(std::lround(graph.X(frequency))), int(std::lround(graph.Y(gain))));
    }
    // A left drag in steps of at most 4 points, each seen by the panel, with a key held.
    void Drag(wxPoint from, wxPoint to, const std::string& key = std::string())
    {
        ASSERT_EQ(Xdotool("mousemove --sync " + Screen(from) + (key.empty() ? "" : " keydown " + key) + " mousedown 1"), 0);
        ASSERT_TRUE(WaitFor([this] { return panel->GetTarget() >= 0; }));
        const wxPoint d = to - from;
        const int steps = std::max({ 1, std::abs(d.x) / 4, std::abs(d.y) / 4 });
        for (int i = 1; i <= steps; ++i) {
            const wxPoint at = from + wxPoint(d.x * i / steps, d.y * i / steps);
            ASSERT_EQ(Xdotool("mousemove --sync " + Screen(at)), 0);
            ASSERT_TRUE(WaitFor([&] { return panel->GetLastMousePos() == at; }));
        }
        ASSERT_EQ(Xdotool("mouseup 1" + (key.empty() ? std::string() : " keyup " + key)), 0);
        ASSERT_TRUE(WaitFor([this] { return panel->GetTarget() < 0; }));
    }

    QuillstoneEQ* eq = nullptr;
    N::Ref<Plugin> plugin;
    wxFrame* parent = nullptr;
    PluginFrame* frame = nullptr;
    EQPanel* panel = nullptr;
};

} // namespace

TEST_F(EQEditorTest, ANewGraphShowsTheHighPassAndItsSwitchTurnsItOffAndOn)
{
    EXPECT_EQ(panel->MakeGraph().GetPlot(), wxRect(24, 16, 285, 112));
    // Only the high-pass is in use: the fill reaches below 0 dB at the low end only.
    wxImage image = Rendered();
    EXPECT_GT(BlueBelowZero(image, 60), 5);
    EXPECT_EQ(BlueBelowZero(image, 1000), 0);
    EXPECT_EQ(BlueBelowZero(image, 5000), 0);

    SimpleButton* highPass = panel->GetHighPassSwitch();
    EXPECT_EQ(highPass->GetFrame(), 1);
    const wxRect area = highPass->GetRect();
    EXPECT_EQ(area.GetPosition(), wxPoint(5, 149));
    const wxPoint middle = area.GetPosition() + wxPoint(area.width / 2, area.height / 2);
    ASSERT_EQ(Xdotool("mousemove --sync " + Screen(middle) + " click 1"), 0);
    ASSERT_TRUE(WaitFor([this] { return eq->bands[0].gain == 0.0; }));
    EXPECT_EQ(highPass->GetFrame(), 0);
    EXPECT_EQ(BlueBelowZero(Rendered(), 60), 0);
    // Apart by more than a double click's time: a double click only switches knobs off.
    ASSERT_EQ(Xdotool("sleep 0.6 click 1"), 0);
    // The value goes once through the parameter's 0..1 form and back.
    ASSERT_TRUE(WaitFor([this] { return std::fabs(eq->bands[0].gain + 12.0) < 1e-5; })) << eq->bands[0].gain;
    EXPECT_EQ(highPass->GetFrame(), 1);
    EXPECT_GT(BlueBelowZero(Rendered(), 60), 5);
    // The element learnt the parameter through the host callback: -12 dB is 0.2 of -20..+20.
    EXPECT_NEAR(N::Property::ToDouble(plugin->GetValue(UString("HPGain"))), 0.2, 1e-6);
}

TEST_F(EQEditorTest, BandsDragOnTheGraphAndShiftChangesTheirQAndShape)
{
    // The mid band (off, at 1 kHz) taken at 0 dB and dragged to about +6 dB at 2 kHz.
    Drag(GraphPoint(1000, 0), GraphPoint(2000, 6));
    const Biquad& mid = eq->bands[2];
    EXPECT_NEAR(mid.gain, 6.0, 0.25);
    EXPECT_NEAR(mid.frequency, 2000.0, 60.0);
    EXPECT_NEAR(panel->GetKnob(1)->value, mid.gain / 24 + 0.5, 1e-9);
    EXPECT_NEAR(N::Property::ToDouble(plugin->GetValue(UString("MFGain"))), mid.gain / 40 + 0.5, 1e-6);
    const wxImage image = Rendered();
    const wxPoint bump = GraphPoint(2000, 3);
    EXPECT_TRUE(Blue(image, bump.x, bump.y));
    const wxPoint beside = GraphPoint(200, 3);
    EXPECT_FALSE(Blue(image, beside.x, beside.y));

    // The low band (a shelf at 200 Hz, Q 1): Shift up raises Q past 1.0 and makes it peaking,
    // Shift down below 0.5 makes it a shelf again.
    Biquad& low = eq->bands[1];
    ASSERT_EQ(low.type, uint32_t(Biquad::LowShelf));
    Drag(GraphPoint(200, 0), GraphPoint(200, 8), "shift");
    EXPECT_GT(low.q, 1.0);
    EXPECT_EQ(low.type, uint32_t(Biquad::Peaking));
    EXPECT_EQ(low.gain, 0.0);
    const double q = low.q;
    Drag(GraphPoint(200, 9), GraphPoint(200, 9) + wxPoint(0, 80), "shift");
    EXPECT_NEAR(low.q, q / std::pow(1.02, 80), 1e-6);
    EXPECT_LT(low.q, 0.5);
    EXPECT_EQ(low.type, uint32_t(Biquad::LowShelf));
}

TEST_F(EQEditorTest, KnobsTurnWithDragsAndTheWheelAndADoubleClickSwitchesTheirBandOff)
{
    const wxPoint knob = panel->GetKnob(1)->rect.GetPosition() + wxPoint(30, 30);
    EXPECT_EQ(panel->GetKnob(1)->rect, wxRect(131, 186, 60, 60));
    ASSERT_EQ(Xdotool("mousemove --sync " + Screen(knob) + " click 4 click 4 click 4 click 4"), 0);
    ASSERT_TRUE(WaitFor([this] { return std::fabs(eq->bands[2].gain - 1.0) < 1e-5; })) << eq->bands[2].gain;
    EXPECT_NEAR(panel->GetKnob(1)->value, 1.0 / 24 + 0.5, 1e-6);

    ASSERT_EQ(Xdotool("click --repeat 2 --delay 40 1"), 0);
    ASSERT_TRUE(WaitFor([this] { return eq->bands[2].gain == 0.0; }));
    EXPECT_EQ(panel->GetKnob(1)->value, 0.5);

    // The high knob dragged up 10 points: 0.2 dB a point, then with Ctrl 0.05; the band's
    // parameter goes through its 0..1 form.
    const wxPoint high = panel->GetKnob(2)->rect.GetPosition() + wxPoint(30, 30);
    Drag(high, high + wxPoint(0, -10));
    EXPECT_NEAR(eq->bands[3].gain, 2.0, 1e-5);
    // Apart by more than a double click's time, which would switch the band off.
    ASSERT_EQ(Xdotool("sleep 0.6"), 0);
    Drag(high, high + wxPoint(0, -10), "ctrl");
    EXPECT_NEAR(eq->bands[3].gain, 2.5, 1e-5);
    EXPECT_NEAR(panel->GetKnob(2)->value, 2.5 / 24 + 0.5, 1e-6);
    // Shift and the wheel set the Q; the horizontal wheel the frequency (8 kHz up by 2 %).
    ASSERT_EQ(Xdotool("mousemove --sync " + Screen(high) + " keydown shift click 4 keyup shift"), 0);
    ASSERT_TRUE(WaitFor([this] { return std::fabs(eq->bands[3].q - 1.1) < 1e-5; })) << eq->bands[3].q;
    wxMouseEvent sideways(wxEVT_MOUSEWHEEL);
    sideways.SetPosition(high);
    sideways.m_wheelAxis = wxMOUSE_WHEEL_HORIZONTAL;
    sideways.m_wheelRotation = -120;
    sideways.m_wheelDelta = 120;
    panel->GetEventHandler()->ProcessEvent(sideways);
    EXPECT_NEAR(eq->bands[3].frequency, 8160.0, 0.01);
}

TEST_F(EQEditorTest, TheGraphEndsBelowHalfTheRateAndTheTwentyKilohertzLineFollows)
{
    const struct {
        uint64_t rate;
        double top;
        bool line20k;
    } rates[] = { { 44100, 21168.0, true }, { 48000, 21500.0, true }, { 32000, 15360.0, false } };
    for (const auto& c : rates) {
        g_rate = c.rate;
        const ResponseGraph graph = panel->MakeGraph();
        EXPECT_DOUBLE_EQ(graph.GetMaxFrequency(), c.top) << c.rate;
        const wxImage image = Rendered();
        // A grid line is lighter than the plot beside it, 6 dB below the 0 dB line.
        const int y = int(graph.Y(-6)) + 2;
        auto lighter = [&](int x) { return image.GetGreen(x, y) > image.GetGreen(x - 3, y) + 8; };
        const int x10k = int(graph.X(10000));
        EXPECT_TRUE(lighter(x10k) || lighter(x10k + 1) || lighter(x10k - 1)) << c.rate;
        bool found = false;
        for (int x = x10k + 3; x <= graph.GetPlot().GetRight(); ++x)
            found = found || lighter(x);
        EXPECT_EQ(found, c.line20k) << c.rate;
    }
}
