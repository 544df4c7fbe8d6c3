// The noise reduction's editor in its plug-in window, with audio rendered through the effect as
// a chain renders it and input through the display (xdotool): learning follows the editor, a
// Ctrl-click on a whistle places a notch that shows and a second one removes it, the top of the
// spectrum switches hum off or forces its detection, Shift double click resets the profile, digits toggle the curves and
// a Ctrl wheel step moves Reduction by a tenth of a dB.
#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Builtin/QuillstoneNR.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginFrame.h"
#include "Effects/Plugins/PluginManager.h"
#include "SyntheticInput/SyntheticKeys.h"
#include "UI/Controls/EffectEditors/NREditor.h"
#include "UI/Controls/Widgets/PotButton.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <gdk/gdkkeysyms.h>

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

int Xdotool(const std::string& arguments)
{
    return std::system(("xdotool " + arguments).c_str());
}

uint64_t Rate44()
{
    return 44100;
}

class NREditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetAudioFileHooks().GetCurrentSampleRate = &Rate44;
        AEffect* record = QuillstoneNR::CreateEffect(&PluginManager::HostCallback);
        nr = static_cast<QuillstoneNR*>(AudioEffect::FromAEffect(record));
        plugin = N::Ref<Plugin>(new Plugin(record, uint32_t(QuillstoneNR::kUniqueId), UString("Noise Reduction")));
        parent = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(10, 10), wxSize(300, 200));
        parent->Show();
    }
    void TearDown() override
    {
        plugin->CloseEditor();
        WaitFor([this] { return plugin->GetEditor() == nullptr; });
        delete parent;
        plugin = N::Ref<Plugin>();
        GetAudioFileHooks().GetCurrentSampleRate = nullptr;
    }
    void Open()
    {
        frame = plugin->OpenEditor(parent, UString("Track 1"), false, false);
        ASSERT_NE(frame, nullptr);
        panel = dynamic_cast<NRPanel*>(static_cast<EffectEditor*>(nr->getEditor())->GetPanel());
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(WaitFor([this] { return panel->IsShownOnScreen(); }));
    }
    // Seconds of a 1 kHz whistle over quiet noise through the plug-in.
    void PlayWhistle(double seconds)
    {
        Play(seconds, [](double t) { return 0.05 * std::sin(2 * M_PI * 1000.0 * t); });
    }
    // Seconds of the signal (of the time in seconds) over quiet noise through the plug-in.
    void Play(double seconds, const std::function<double(double)>& signal)
    {
        const size_t frames = 1024;
        std::vector<float> in(2 * frames), out(2 * frames);
        uint32_t x = 22222;
        const uint64_t end = position + uint64_t(seconds * 44100);
        while (position < end) {
            for (size_t i = 0; i < frames; ++i) {
                x = x * 1664525u + 1013904223u;
                const float noise = float(int32_t(x >> 16) - 32768) / 32768.0f * 0.001f;
                const float s = float(signal(double(position + i) / 44100.0)) + noise;
                in[i] = in[frames + i] = s;
            }
            plugin->Process(position, in.data(), out.data(), frames);
            position += frames;
        }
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
    // Whether the column at the frequency shows the notches' blue below the top of the plot.
    bool NotchShown(const wxImage& image, double frequency) const
    {
        const int x = int(std::lround(panel->FrequencyToX(frequency)));
        for (int y = int(panel->LevelToY(-20)) + 4; y < int(panel->LevelToY(-140)); ++y) {
            const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
            if (b > r + 40 && b > g && b > 80)
                return true;
        }
        return false;
    }
    std::string Screen(wxPoint point) const
    {
        const wxPoint p = panel->ClientToScreen(point);
        return std::to_string(p.x) + " " + std::to_string(p.y);
    }
    // A notch slot running near the frequency.
    bool NotchNear(double frequency) const
    {
        for (int s = 1; s <= nr->lastFilter && s < QuillstoneNR::kFilterCount; ++s)
            if (nr->filters[s].gain != 0.0 && std::fabs(nr->filters[s].frequency - frequency) < 20.0)
                return true;
        return false;
    }

    QuillstoneNR* nr = nullptr;
    N::Ref<Plugin> plugin;
    wxFrame* parent = nullptr;
    PluginFrame* frame = nullptr;
    NRPanel* panel = nullptr;
    uint64_t position = 0;
};

} // namespace

TEST_F(NREditorTest, LearningFollowsTheEditorAndCtrlClicksPlaceAndRemoveANotch)
{
    EXPECT_FALSE(nr->learning);
    Open();
    EXPECT_TRUE(nr->learning);
    EXPECT_EQ(panel->GetSize(), wxSize(322, 277));
    EXPECT_EQ(panel->GetSpectrumArea(), wxRect(16, 14, 293, 116));

    // Three seconds of the whistle reach the long floor (three long analyses, before the
    // effect's own hum and whistle searches run).
    PlayWhistle(3.0);
    ASSERT_GE(nr->longCount, 2u);
    EXPECT_FALSE(NotchNear(1000));
    EXPECT_FALSE(NotchShown(Rendered(), 1000));

    const wxPoint at(int(std::lround(panel->FrequencyToX(1000))), panel->GetSpectrumArea().y + 70);
    ASSERT_EQ(Xdotool("mousemove --sync " + Screen(at) + " keydown ctrl click 1 keyup ctrl"), 0);
    ASSERT_TRUE(WaitFor([this] { return NotchNear(1000); }));
    EXPECT_TRUE(NotchShown(Rendered(), 1000));
    EXPECT_FALSE(NotchShown(Rendered(), 300));

    ASSERT_EQ(Xdotool("sleep 0.6 keydown ctrl click 1 keyup ctrl"), 0);
    ASSERT_TRUE(WaitFor([this] { return !NotchNear(1000); }));
    EXPECT_FALSE(NotchShown(Rendered(), 1000));

    // The window goes at idle time, and its panel with it.
    plugin->CloseEditor();
    EXPECT_TRUE(WaitFor([this] { return !nr->learning; }));
}

TEST_F(NREditorTest, TopClicksSwitchHumOffAndShiftDoubleClickResetsTheProfile)
{
    Open();
    PlayWhistle(3.0);
    // A notch placed by hand marks hum active; a click in the top of the spectrum clears the
    // mark (the notch stays) and searches for whistles.
    nr->ToggleNotchAt(1000.0);
    ASSERT_TRUE(nr->humActive);
    ASSERT_TRUE(NotchNear(1000));
    const wxRect area = panel->GetSpectrumArea();
    ASSERT_EQ(Xdotool("mousemove --sync " + Screen(wxPoint(area.x + 100, area.y + 10)) + " click 1"), 0);
    ASSERT_TRUE(WaitFor([this] { return !nr->humActive; }));
    EXPECT_TRUE(NotchNear(1000));

    // Shift double click: the profile goes back to the initial slope and no notch runs.
    Rendered();
    const std::vector<float> learnt(nr->profile, nr->profile + QuillstoneNR::kBands);
    ASSERT_EQ(Xdotool("sleep 0.6 mousemove --sync " + Screen(wxPoint(area.x + 100, area.y + 80))
                  + " keydown shift click --repeat 2 --delay 40 1 keyup shift"),
        0);
    ASSERT_TRUE(WaitFor([this] { return !NotchNear(1000); }));
    EXPECT_EQ(nr->lastFilter, 0);
    QuillstoneNR fresh(nullptr);
    fresh.UpdateDisplayCurves();
    Rendered();
    for (int j = 0; j < 700; j += 50)
        EXPECT_NEAR(nr->profile[j], fresh.profile[j], 0.01) << j;
    EXPECT_NE(std::vector<float>(nr->profile, nr->profile + QuillstoneNR::kBands), learnt);
}

TEST_F(NREditorTest, DigitsToggleTheCurvesAndACtrlWheelStepMovesReductionByATenth)
{
    Open();
    PlayWhistle(1.0);
    panel->GetTimer().Stop();
    panel->SetFocus();
    ASSERT_TRUE(WaitFor([this] { return wxWindow::FindFocus() == panel; }));
    EXPECT_EQ(panel->GetCurveMask(), 7u);
    // Drawn often enough, the followed peaks stand still.
    for (int i = 0; i < 80; ++i)
        Rendered();
    const wxImage before = Rendered();
    const struct {
        guint key;
        uint32_t mask;
    } steps[] = { { GDK_KEY_4, 0xF }, { GDK_KEY_5, 0x1F }, { GDK_KEY_6, 0x3F }, { GDK_KEY_1, 0x3E } };
    for (const auto& step : steps) {
        SyntheticKeys::Tap(frame, step.key);
        EXPECT_EQ(panel->GetCurveMask(), step.mask);
    }
    const wxImage shown = Rendered();
    EXPECT_NE(std::vector<unsigned char>(shown.GetData(), shown.GetData() + 322 * 277 * 3),
        std::vector<unsigned char>(before.GetData(), before.GetData() + 322 * 277 * 3));
    for (const guint key : { GDK_KEY_7, GDK_KEY_8, GDK_KEY_9 })
        SyntheticKeys::Tap(frame, key);
    EXPECT_EQ(panel->GetCurveMask(), 0x1FEu);
    const wxImage after = Rendered();
    EXPECT_EQ(std::vector<unsigned char>(after.GetData(), after.GetData() + 322 * 277 * 3),
        std::vector<unsigned char>(shown.GetData(), shown.GetData() + 322 * 277 * 3));

    const double reduction = nr->reduction;
    const wxPoint knob = panel->GetKnob(0)->rect.GetPosition() + wxPoint(30, 30);
    ASSERT_EQ(Xdotool("mousemove --sync " + Screen(knob) + " keydown ctrl click 4 keyup ctrl"), 0);
    ASSERT_TRUE(WaitFor([&] { return nr->reduction != reduction; }));
    EXPECT_NEAR(nr->reduction - reduction, 0.1, 1e-4);
}

TEST_F(NREditorTest, ATopClickWithHumInactiveForcesAHumDetection)
{
    Open();
    Play(3.0, [](double t) {
        double sum = 0;
        for (int h = 1; h < 10; ++h)
            sum += 0.05 / h * std::sin(2 * M_PI * 50.0 * h * t);
        return sum;
    });
    // Before the effect's own first search (its fourth long analysis).
    ASSERT_LT(nr->longCount, 4u);
    ASSERT_FALSE(nr->humActive);
    const wxRect area = panel->GetSpectrumArea();
    ASSERT_EQ(Xdotool("mousemove --sync " + Screen(wxPoint(area.x + 100, area.y + 10)) + " click 1"), 0);
    ASSERT_TRUE(WaitFor([this] { return nr->humActive; }));
    EXPECT_NEAR(nr->filters[1].frequency, 50.0, 0.5);
    EXPECT_LT(nr->filters[1].gain, 0.0);
}
