// The loudness meter's editor in its plug-in window: tones rendered through the meter as a chain
// renders them light the bar's segments on both scales (read from a screenshot), the buttons are
// pressed through the display (xdotool), the figures show the meter's values, the true-peak
// warning takes its colour, the history drawn point by point through a wrap-around is what a
// whole redrawing shows, Pause outlasts the window, US Mode starts it on the ITU scale, and an
// editor reopened before the closed window has gone keeps its panel.
#include "UI/Controls/EffectEditors/LUEditor.h"
#include "Effects/EffectGlobals.h"
#include "Effects/Loudness/QuillstoneLU.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginFrame.h"
#include "Effects/Plugins/PluginManager.h"
#include "Support/TestMain.h"
#include "UI/Controls/Widgets/SimpleButton.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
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

// The whole screen as the X server shows it.
wxImage Screenshot()
{
    const std::string file = TestSupport::GetTestHome() + "/lu.png";
    if (std::system(("import -window root '" + file + "' 2>/dev/null").c_str()) != 0)
        return wxImage();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage screen;
    screen.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
    return screen;
}

wxColour Pixel(const wxImage& image, const wxPoint& p)
{
    if (!image.IsOk() || p.x < 0 || p.y < 0 || p.x >= image.GetWidth() || p.y >= image.GetHeight())
        return wxColour();
    return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y));
}

class LUEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AEffect* record = QuillstoneLU::CreateEffect(&PluginManager::HostCallback);
        meter = static_cast<QuillstoneLU*>(AudioEffect::FromAEffect(record));
        plugin = N::Ref<Plugin>(
            new Plugin(record, uint32_t(QuillstoneLU::kUniqueId), UString("Loudness Meter")));
        parent = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(10, 10), wxSize(300, 200));
        parent->Show();
    }
    void TearDown() override
    {
        Close();
        delete parent;
        plugin = N::Ref<Plugin>();
        USLoudnessScale() = false;
    }

    void Open()
    {
        frame = plugin->OpenEditor(parent, UString("Track 1"), false, false);
        ASSERT_NE(frame, nullptr);
        panel = dynamic_cast<LUPanel*>(static_cast<EffectEditor*>(meter->getEditor())->GetPanel());
        ASSERT_NE(panel, nullptr);
        // The tests tick the panel themselves.
        panel->GetTimer().Stop();
        ASSERT_TRUE(WaitFor([this] { return panel->IsShownOnScreen(); }));
    }
    void Close()
    {
        if (!plugin->GetEditor())
            return;
        // The window goes when the loop is idle; the next test's meter starts without it.
        wxWeakRef<wxWindow> closing(frame);
        plugin->CloseEditor();
        WaitFor([&] { return plugin->GetEditor() == nullptr && !closing; });
        panel = nullptr;
        frame = nullptr;
    }

    // Renders a 1 kHz tone of the amplitude in both channels through the plug-in for the seconds
    // given, the panel ticking once every 100 ms of audio.
    void Play(double amplitude, double seconds)
    {
        const size_t frames = 441;
        std::vector<float> in(2 * frames), out(2 * frames);
        const int blocks = int(seconds * 100 + 0.5);
        for (int b = 0; b < blocks; ++b) {
            for (size_t i = 0; i < frames; ++i) {
                const float x
                    = float(amplitude * std::sin(2 * M_PI * 1000.0 * double(position + i) / 44100.0));
                in[i] = in[frames + i] = x;
            }
            plugin->Process(position, in.data(), out.data(), frames);
            position += frames;
            if (b % 10 == 9 && panel)
                panel->OnTick();
        }
    }
    // The amplitude whose momentary loudness is the level (the meter is linear: a first tone of
    // amplitude 0.1 measures the offset).
    double AmplitudeFor(double lufs)
    {
        if (calibration == 0) {
            Play(0.1, 1.0);
            calibration = meter->momentary;
        }
        return 0.1 * std::pow(10.0, (lufs - calibration) / 20.0);
    }

    void Click(SimpleButton* button)
    {
        const wxRect r = button->GetRect();
        // A point one pixel off the last one: a pointer already in place makes a synchronous move
        // wait for a motion that never comes.
        nudge = !nudge;
        const wxPoint p
            = panel->ClientToScreen(wxPoint(r.x + r.width / 2 + (nudge ? 1 : 0), r.y + r.height / 2));
        ASSERT_EQ(std::system(("xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y)
                      + " click 1")
                                  .c_str()),
            0);
    }
    // Clicks a push button and waits for its release (frame 0 again) and for the condition.
    void Press(SimpleButton* button, const std::function<bool()>& done)
    {
        Click(button);
        ASSERT_TRUE(WaitFor([&] { return done() && button->GetFrame() == 0; }));
    }

    // The number of segments lit on the screen, from the lowest up; -1 when a lit segment lies
    // above an unlit one or a segment shows neither colour.
    int LitOnScreen(const wxImage& screen)
    {
        const wxPoint origin = panel->ClientToScreen(wxPoint(0, 0));
        int lit = 0;
        bool gap = false;
        for (int i = 0; i < LUPanel::kSegments; ++i) {
            const wxRect r = panel->GetSegmentRect(i);
            const wxColour c = Pixel(screen, origin + wxPoint(r.x + r.width / 2, r.y + r.height / 2));
            if (c == panel->GetSegmentColour(i) && !gap)
                ++lit;
            else if (c == wxColour(64, 64, 64))
                gap = true;
            else
                return -1;
        }
        return lit;
    }
    // Waits until the screen shows what the panel holds, and returns the lit count seen.
    int WaitForLitSegments()
    {
        int seen = -1;
        WaitFor([&] {
            seen = LitOnScreen(Screenshot());
            return seen == panel->GetLitSegments() + 1;
        });
        return seen;
    }

    QuillstoneLU* meter = nullptr;
    N::Ref<Plugin> plugin;
    wxFrame* parent = nullptr;
    PluginFrame* frame = nullptr;
    LUPanel* panel = nullptr;
    uint64_t position = 0;
    double calibration = 0;
    bool nudge = false;
};

} // namespace

TEST_F(LUEditorTest, TheBarLightsTheSegmentsOfTheMomentaryLoudnessOnBothScales)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(frame->GetClientSize(), wxSize(322, 470));
    EXPECT_EQ(panel->GetScaleButton()->GetLabel(), UString("EBU +9"));
    struct Case {
        double lufs;
        int litNarrow, litWide; // segments lit on the +9 and on the +18 scale
    };
    const Case cases[] = {
        { -23, 37, 37 }, // the target: 18 of 27 LU and 36 of 54 LU up
        { -45, 0, 15 }, // below the +9 scale's lower end (-41)
        { -62, 0, 0 }, // below the +18 scale's lower end (-59)
        { -10, 55, 50 }, // above the +9 scale's top (-14)
        { -3, 55, 55 }, // above the +18 scale's top (-5)
    };
    for (const Case& c : cases) {
        const double amplitude = AmplitudeFor(c.lufs);
        Play(amplitude, 1.0);
        ASSERT_NEAR(meter->momentary, c.lufs, 0.01) << c.lufs;
        for (const bool wide : { false, true }) {
            if (panel->IsWideScale() != wide) {
                // EBU +9 to EBU +18, or ITU +18 on to EBU +9 past the two ITU scales.
                const int presses = wide ? 1 : 3;
                for (int k = 0; k < presses; ++k) {
                    const bool was = panel->IsWideScale();
                    ASSERT_NO_FATAL_FAILURE(
                        Press(panel->GetScaleButton(), [&] { return panel->IsWideScale() != was; }));
                }
                ASSERT_FALSE(panel->IsItuMode());
            }
            Play(amplitude, 0.2);
            EXPECT_EQ(WaitForLitSegments(), wide ? c.litWide : c.litNarrow)
                << c.lufs << (wide ? " +18" : " +9");
        }
    }
}

TEST_F(LUEditorTest, FourPressesOfTheScaleAndHistoryButtonsComeBackToTheStart)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const char* const scales[] = { "EBU +18", "ITU +9", "ITU +18", "EBU +9" };
    for (const char* label : scales) {
        SimpleButton* button = panel->GetScaleButton();
        ASSERT_NO_FATAL_FAILURE(Press(button, [&] { return button->GetLabel() == UString(label); }));
    }
    EXPECT_FALSE(panel->IsItuMode());
    EXPECT_FALSE(panel->IsWideScale());

    EXPECT_EQ(panel->GetHistoryButton()->GetLabel(), UString("5 Minutes"));
    struct Step {
        const char* label;
        int index;
    };
    const Step lengths[] = { { "15 Minutes", 2 }, { "1 Hour", 3 }, { "1 Minute", 0 }, { "5 Minutes", 1 } };
    for (const Step& step : lengths) {
        SimpleButton* button = panel->GetHistoryButton();
        ASSERT_NO_FATAL_FAILURE(Press(button, [&] { return button->GetLabel() == UString(step.label); }));
        EXPECT_EQ(panel->GetHistoryIndex(), step.index) << step.label;
    }
}

TEST_F(LUEditorTest, TheHistoryDrawnPointByPointIsWhatItsWholeRedrawingShows)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const char* const toOneMinute[] = { "15 Minutes", "1 Hour", "1 Minute" };
    for (const char* label : toOneMinute) {
        SimpleButton* button = panel->GetHistoryButton();
        ASSERT_NO_FATAL_FAILURE(Press(button, [&] { return button->GetLabel() == UString(label); }));
    }
    ASSERT_EQ(panel->GetHistoryIndex(), 0);
    const QuillstoneLU::HistoryCurve& curve = meter->curves[0];

    // A level that rises and falls for a minute and a little more, so that the sweep wraps
    // around; the panel paints after every tick, adding the new points.
    const double base = AmplitudeFor(-30);
    for (int t = 0; t < 650; ++t) {
        Play(base * std::pow(10.0, 12 * std::sin(t * 0.2) / 20), 0.1);
        panel->Update();
        ASSERT_TRUE(WaitFor([&] { return panel->GetDrawnHistoryPos() == curve.position; })) << t;
    }
    ASSERT_GT(curve.position, 20);
    ASSERT_LT(curve.position, 100);
    const wxRect graph = panel->GetGraphRect();
    const wxPoint origin = panel->ClientToScreen(graph.GetPosition());
    auto graphPixels = [&] { return Screenshot().GetSubImage(wxRect(origin, graph.GetSize())); };
    wxImage stepwise;
    ASSERT_TRUE(WaitFor([&] {
        stepwise = graphPixels();
        return stepwise.IsOk() && stepwise.GetWidth() == graph.width;
    }));
    // The new sweep is filled in blue from the graph's foot up, the previous one behind the
    // cursor in grey.
    const wxColour fresh = Pixel(stepwise, wxPoint(5, graph.height - 2));
    EXPECT_GT(fresh.Blue(), fresh.Red() + 60) << fresh.GetAsString().ToStdString();
    const wxColour old = Pixel(stepwise, wxPoint(graph.width - 5, graph.height - 2));
    EXPECT_TRUE(old.Red() == old.Green() && old.Green() == old.Blue() && old.Red() > 60)
        << old.GetAsString().ToStdString();

    // Four presses come back to the same curve, drawn again as a whole.
    const char* const round[] = { "5 Minutes", "15 Minutes", "1 Hour", "1 Minute" };
    for (const char* label : round) {
        SimpleButton* button = panel->GetHistoryButton();
        ASSERT_NO_FATAL_FAILURE(Press(button, [&] { return button->GetLabel() == UString(label); }));
    }
    ASSERT_TRUE(WaitFor([&] { return panel->GetDrawnHistoryPos() == curve.position; }));
    int differing = -1;
    EXPECT_TRUE(WaitFor([&] {
        const wxImage whole = graphPixels();
        if (!whole.IsOk() || whole.GetWidth() != graph.width)
            return false;
        differing = 0;
        for (int y = 0; y < graph.height; ++y)
            for (int x = 0; x < graph.width; ++x)
                differing += Pixel(whole, wxPoint(x, y)) != Pixel(stepwise, wxPoint(x, y));
        return differing == 0;
    })) << differing
        << " pixels differ";
}

TEST_F(LUEditorTest, TheFiguresShowDashesUntilMeasuredAndThenTheMetersValues)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    for (int k = 0; k < LUPanel::kFigureCount; ++k)
        EXPECT_EQ(panel->GetFigureText(k), "-") << k;

    // A steady tone: a loudness range of 0 still shows "-".
    Play(AmplitudeFor(-18), 8.0);
    panel->OnTick();
    panel->OnTick();
    ASSERT_GT(meter->integrated, -70);
    EXPECT_EQ(panel->GetFigureText(LUPanel::kShortTerm), wxString::Format("%-2.1f", meter->shortTerm));
    EXPECT_EQ(panel->GetFigureText(LUPanel::kIntegrated), wxString::Format("%-2.1f", meter->integrated));
    EXPECT_EQ(panel->GetFigureText(LUPanel::kRange),
        meter->loudnessRange > 0 ? wxString::Format("%2.1f", meter->loudnessRange) : wxString("-"));
    EXPECT_EQ(panel->GetFigureText(LUPanel::kMaxShortTerm), wxString::Format("%-2.1f", meter->maxShortTerm));
    EXPECT_EQ(panel->GetFigureText(LUPanel::kMaxMomentary), wxString::Format("%-2.1f", meter->maxMomentary));
    const double peak = 20 * std::log10(std::max(meter->maxTruePeak[0], meter->maxTruePeak[1]));
    EXPECT_EQ(panel->GetFigureText(LUPanel::kMaxTruePeak), wxString::Format("%+2.1f", peak));

    // The screen shows the figures as the panel draws them: in each box the light glyphs span
    // the same columns and rows and about as many pixels (their antialiased edges differ between
    // a window and a bitmap).
    wxBitmap drawn(322, 470, 24);
    {
        wxMemoryDC dc(drawn);
        panel->Render(dc);
    }
    const wxImage expected = drawn.ConvertToImage();
    const wxPoint origin = panel->ClientToScreen(wxPoint(0, 0));
    struct Ink {
        wxRect extent;
        int count = 0;
    };
    auto ink = [](const wxImage& image, const wxRect& box, const wxPoint& at) {
        Ink found;
        for (int y = box.y; y < box.GetBottom(); ++y) {
            for (int x = box.x; x < box.GetRight(); ++x) {
                const wxColour c = Pixel(image, at + wxPoint(x, y));
                if (c.Red() > 200 && c.Green() > 200 && c.Blue() > 200) {
                    found.extent
                        = found.count++ ? found.extent.Union(wxRect(x, y, 1, 1)) : wxRect(x, y, 1, 1);
                }
            }
        }
        return found;
    };
    const wxRect boxes[LUPanel::kFigureCount] = { { 13, 364, 92, 36 }, { 116, 364, 92, 36 },
        { 219, 364, 92, 36 }, { 13, 439, 92, 22 }, { 116, 439, 92, 22 }, { 219, 439, 92, 22 } };
    std::string mismatch;
    EXPECT_TRUE(WaitFor([&] {
        const wxImage screen = Screenshot();
        if (!screen.IsOk())
            return false;
        mismatch.clear();
        for (int k = 0; k < LUPanel::kFigureCount; ++k) {
            const Ink want = ink(expected, boxes[k], wxPoint(0, 0)), seen = ink(screen, boxes[k], origin);
            const bool same = want.count > 20 && std::abs(want.extent.x - seen.extent.x) <= 2
                && std::abs(want.extent.GetRight() - seen.extent.GetRight()) <= 2
                && std::abs(want.extent.y - seen.extent.y) <= 2
                && std::abs(want.extent.GetBottom() - seen.extent.GetBottom()) <= 2
                && std::abs(want.count - seen.count) * 4 <= want.count;
            if (!same)
                mismatch += " " + std::to_string(k) + ": " + std::to_string(want.count) + " vs "
                    + std::to_string(seen.count);
        }
        return mismatch.empty();
    })) << mismatch;
}

TEST_F(LUEditorTest, TheTruePeakWarningTakesItsColourNearFullScale)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(LUPanel::TruePeakWarning(-2.0), wxColour(118, 38, 18));
    EXPECT_EQ(LUPanel::TruePeakWarning(-0.5), wxColour(118, 18, 18));
    EXPECT_EQ(LUPanel::TruePeakWarning(0.5), wxColour(170, 18, 18));
    EXPECT_FALSE(LUPanel::TruePeakWarning(-3.0).IsOk());

    // A pixel inside the warning box, clear of the figure.
    const wxPoint inside = panel->ClientToScreen(wxPoint(225, 450));
    Play(std::pow(10.0, -2.02 / 20), 1.0);
    panel->OnTick();
    panel->OnTick();
    const double peak = 20 * std::log10(std::max(meter->maxTruePeak[0], meter->maxTruePeak[1]));
    ASSERT_NEAR(peak, -2.0, 0.045);
    EXPECT_TRUE(WaitFor([&] { return Pixel(Screenshot(), inside) == wxColour(118, 38, 18); }))
        << Pixel(Screenshot(), inside).GetAsString().ToStdString();

    // Reset clears the maximum and the figures; at -4 dBTP no box is drawn.
    ASSERT_NO_FATAL_FAILURE(Press(panel->GetResetButton(), [&] { return meter->maxTruePeak[0] == 0.0; }));
    EXPECT_EQ(meter->integrated, -70);
    // The figures follow at the next second tick.
    panel->OnTick();
    panel->OnTick();
    EXPECT_EQ(panel->GetFigureText(LUPanel::kIntegrated), "-");
    EXPECT_EQ(panel->GetFigureText(LUPanel::kMaxTruePeak), "-");
    Play(std::pow(10.0, -4.0 / 20), 1.0);
    panel->OnTick();
    panel->OnTick();
    EXPECT_EQ(panel->GetFigureText(LUPanel::kMaxTruePeak).Left(4), "-4.0")
        << meter->maxTruePeak[0] << " " << meter->maxTruePeak[1] << " " << meter->momentary;
    EXPECT_TRUE(WaitFor([&] { return Pixel(Screenshot(), inside) == wxColour(18, 18, 18); }))
        << Pixel(Screenshot(), inside).GetAsString().ToStdString();
}

TEST_F(LUEditorTest, PauseOutlastsTheWindowAndHoldsTheMeter)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Play(AmplitudeFor(-20), 1.0);
    SimpleButton* pause = panel->GetPauseButton();
    ASSERT_EQ(pause->GetFrame(), 0);
    ASSERT_NO_FATAL_FAILURE(Click(pause));
    ASSERT_TRUE(WaitFor([&] { return pause->GetFrame() == 1; }));
    EXPECT_TRUE(plugin->IsBypassed());
    EXPECT_TRUE(meter->IsBypassed());

    Close();
    ASSERT_NO_FATAL_FAILURE(Open());
    pause = panel->GetPauseButton();
    EXPECT_EQ(pause->GetFrame(), 1);
    EXPECT_TRUE(meter->IsBypassed());
    // The screen shows the pressed frame.
    const wxRect r = pause->GetRect();
    const wxPoint spot(4, r.height / 2);
    const wxImage pressed = pause->GetFrameBitmap(1).ConvertToImage();
    EXPECT_TRUE(WaitFor([&] {
        return Pixel(Screenshot(), panel->ClientToScreen(r.GetPosition() + spot)) == Pixel(pressed, spot);
    }));

    // A louder tone moves nothing while paused.
    const double momentary = meter->momentary, shortTerm = meter->shortTerm;
    Play(AmplitudeFor(-10), 1.0);
    EXPECT_EQ(meter->momentary, momentary);
    EXPECT_EQ(meter->shortTerm, shortTerm);

    // The element's "Bypass" cleared elsewhere releases the button.
    plugin->SetValue(UString("Bypass"), N::GetNull());
    EXPECT_EQ(pause->GetFrame(), 0);
    EXPECT_FALSE(meter->IsBypassed());
}

TEST_F(LUEditorTest, UsModeStartsOnTheItuScale)
{
    USLoudnessScale() = true;
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(panel->IsItuMode());
    EXPECT_EQ(panel->GetScaleButton()->GetLabel(), UString("ITU +9"));

    // On the ITU scales the bar shows the smoothed loudness.
    Play(AmplitudeFor(-30), 1.0);
    Play(AmplitudeFor(-16), 0.3);
    ASSERT_GT(meter->momentary - meter->smoothed, 1.0);
    const double position = std::clamp((meter->smoothed + 41) / 27, 0.0, 1.0);
    EXPECT_EQ(panel->GetMeterPos(), position);
    EXPECT_EQ(WaitForLitSegments(), int(position * 54 + 0.5) + 1);
}

// The closed window is deleted only when the loop is idle; an editor opened again before that,
// once the first window was on the screen or within the same turn as its opening, is a new
// window whose panel survives the old window's going, draws the meter and takes clicks.
TEST_F(LUEditorTest, AnEditorReopenedBeforeTheClosedWindowGoesKeepsItsPanel)
{
    for (const bool firstShown : { true, false }) {
        SCOPED_TRACE(firstShown ? "first window shown" : "all in one turn");
        if (firstShown) {
            ASSERT_NO_FATAL_FAILURE(Open());
        } else {
            frame = plugin->OpenEditor(parent, UString("Track 1"), false, false);
            ASSERT_NE(frame, nullptr);
        }
        wxWeakRef<wxWindow> old(frame);
        ASSERT_TRUE(plugin->CloseEditor());
        EXPECT_EQ(plugin->GetEditor(), nullptr);
        frame = plugin->OpenEditor(parent, UString("Track 1"), false, false);
        ASSERT_NE(frame, nullptr);
        EXPECT_NE(frame, old.get());
        auto* editor = static_cast<EffectEditor*>(meter->getEditor());
        wxWeakRef<wxWindow> shown(editor->GetPanel());
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->GetParent(), frame);

        ASSERT_TRUE(WaitFor([&] { return !old; }));
        ASSERT_TRUE(shown) << "the old window deleted the new window's panel";
        EXPECT_EQ(editor->GetPanel(), shown.get());
        EXPECT_EQ(plugin->GetEditor(), frame);
        EXPECT_TRUE(frame->IsShown());
        panel = dynamic_cast<LUPanel*>(shown.get());
        ASSERT_NE(panel, nullptr);
        panel->GetTimer().Stop();
        ASSERT_TRUE(WaitFor([this] { return panel->IsShownOnScreen(); }));

        // The bar on the screen follows a tone, and the scale button takes a click.
        Play(AmplitudeFor(-23), 1.0);
        EXPECT_EQ(WaitForLitSegments(), panel->GetLitSegments() + 1);
        EXPECT_GT(panel->GetLitSegments(), 0);
        SimpleButton* scale = panel->GetScaleButton();
        const UString before = scale->GetLabel();
        ASSERT_NO_FATAL_FAILURE(Press(scale, [&] { return scale->GetLabel() != before; }));
        Close();
        EXPECT_FALSE(shown);
    }
}
