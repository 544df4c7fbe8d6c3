// The PPM meter's editor in its plug-in window: the needles follow tones rendered through the
// meter as a chain renders them, fall back to rest when bypassed, a click on the right dial
// (through the display, xdotool) clears the maximum, and the window shows the whole panel with
// its power switch.
#include "Effects/Builtin/QuillstonePPM.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginFrame.h"
#include "Effects/Plugins/PluginManager.h"
#include "Support/TestMain.h"
#include "UI/Controls/EffectEditors/PPMEditor.h"
#include "UI/Controls/Widgets/SimpleButton.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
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

std::string Tool(const std::string& command)
{
    std::string result;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.append(buffer, n);
        pclose(pipe);
    }
    return result;
}

class PPMEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AEffect* record = QuillstonePPM::CreateEffect(&PluginManager::HostCallback);
        meter = static_cast<QuillstonePPM*>(AudioEffect::FromAEffect(record));
        plugin = N::Ref<Plugin>(new Plugin(record, uint32_t(QuillstonePPM::kUniqueId), UString("BBC Meter")));
        parent = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(10, 10), wxSize(300, 200));
        parent->Show();
        frame = plugin->OpenEditor(parent, UString("Track 1"), false, false);
        ASSERT_NE(frame, nullptr);
        panel = dynamic_cast<PPMPanel*>(static_cast<EffectEditor*>(meter->getEditor())->GetPanel());
        ASSERT_NE(panel, nullptr);
        // The tests tick the needles themselves.
        panel->GetTimer().Stop();
        ASSERT_TRUE(WaitFor([this] { return panel->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        plugin->CloseEditor();
        WaitFor([this] { return plugin->GetEditor() == nullptr; });
        delete parent;
        plugin = N::Ref<Plugin>();
    }

    // Renders 30 ms of a 1 kHz tone of the amplitudes through the plug-in and ticks once, the
    // times asked.
    void Play(double left, double right, int ticks)
    {
        const size_t frames = 1024;
        std::vector<float> in(2 * frames), out(2 * frames);
        for (int t = 0; t < ticks; ++t) {
            for (size_t i = 0; i < frames; ++i) {
                const double x = std::sin(2 * M_PI * 1000.0 * double(position + i) / 44100.0);
                in[i] = float(left * x);
                in[frames + i] = float(right * x);
            }
            plugin->Process(position, in.data(), out.data(), frames);
            position += frames;
            panel->OnTick();
        }
    }
    double Needle(int k) const { return panel->GetNeedle(k); }

    QuillstonePPM* meter = nullptr;
    N::Ref<Plugin> plugin;
    wxFrame* parent = nullptr;
    PluginFrame* frame = nullptr;
    PPMPanel* panel = nullptr;
    uint64_t position = 0;
};

// Scale units of a level: one mark (0.125) is 4 dB.
double Units(double dB)
{
    return dB * 0.03125;
}

} // namespace

TEST_F(PPMEditorTest, NeedlesFollowTheChannelsSumAndDifference)
{
    // Left only, -6 dBFS: the right needle stays at rest, M and S read 3 dB below the left.
    Play(0.5, 0.0, 40);
    const double left = Needle(PPMPanel::Left);
    EXPECT_NEAR(left, (20 * std::log10(0.5) + 2) * 0.03125 + 1, 0.01);
    EXPECT_EQ(Needle(PPMPanel::Right), 0.0);
    EXPECT_NEAR(Needle(PPMPanel::Sum), left - Units(3), 0.005);
    EXPECT_NEAR(Needle(PPMPanel::Difference), left - Units(3), 0.005);
    EXPECT_NEAR(panel->GetMaxMark(), Needle(PPMPanel::Sum), 0.01);

    // Both channels alike: S falls back to rest, M reads 3 dB above one channel.
    Play(0.5, 0.5, 300);
    EXPECT_NEAR(Needle(PPMPanel::Right), Needle(PPMPanel::Left), 1e-9);
    EXPECT_NEAR(Needle(PPMPanel::Sum), Needle(PPMPanel::Left) + Units(3), 0.005);
    EXPECT_EQ(Needle(PPMPanel::Difference), 0.0);

    // Bypassed, the meter measures nothing and every needle falls back to rest.
    plugin->SetValue(UString("Bypass"), N::GetTrue());
    EXPECT_EQ(panel->GetPowerSwitch()->GetFrame(), 0);
    Play(0.5, 0.5, 200);
    for (int k = 0; k < PPMPanel::kNeedleCount; ++k)
        EXPECT_EQ(Needle(k), 0.0) << k;
}

TEST_F(PPMEditorTest, ARightDialClickClearsTheMaximumAndTheWindowShowsTheWholePanel)
{
    Play(0.9, 0.9, 30);
    ASSERT_GT(panel->GetMaxMark(), 0.5);
    ASSERT_GT(meter->ppmMax, 0.5);

    // The window's client area is the whole panel, switch included.
    EXPECT_EQ(frame->GetClientSize(), wxSize(564, 180));
    std::map<std::string, int> geometry;
    {
        std::istringstream lines(Tool("xdotool search --onlyvisible --name '^BBC Meter - Track 1$' getwindowgeometry --shell %@"));
        std::string line;
        while (std::getline(lines, line))
            if (const size_t at = line.find('='); at != std::string::npos)
                geometry[line.substr(0, at)] = std::atoi(line.c_str() + at + 1);
    }
    ASSERT_EQ(geometry.count("WIDTH"), 1u);
    EXPECT_GE(geometry["WIDTH"], 564);
    EXPECT_GE(geometry["HEIGHT"], 180);

    // A screenshot shows the panel as it draws itself, down to the switch.
    const std::string file = TestSupport::GetTestHome() + "/ppm.png";
    wxBitmap drawn(564, 180, 24);
    {
        wxMemoryDC dc(drawn);
        panel->Render(dc);
    }
    const wxImage expected = drawn.ConvertToImage();
    const wxRect power = panel->GetPowerSwitch()->GetRect();
    EXPECT_EQ(power.GetPosition(), wxPoint(534, 152));
    const wxPoint points[] = { power.GetPosition() + wxPoint(power.width / 2, power.height / 2), wxPoint(5, 175),
        wxPoint(558, 4), wxPoint(150, 100) };
    const wxPoint origin = panel->ClientToScreen(wxPoint(0, 0));
    ASSERT_TRUE(WaitFor([&] {
        if (std::system(("import -window root '" + file + "' 2>/dev/null").c_str()) != 0)
            return false;
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        wxImage screen;
        if (!screen.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG))
            return false;
        for (const wxPoint& p : points) {
            const wxPoint s = origin + p;
            if (screen.GetRed(s.x, s.y) != expected.GetRed(p.x, p.y) || screen.GetGreen(s.x, s.y) != expected.GetGreen(p.x, p.y)
                || screen.GetBlue(s.x, s.y) != expected.GetBlue(p.x, p.y))
                return false;
        }
        return true;
    }));

    // A click on the right dial clears the maximum and jolts M and S a little.
    const double m = Needle(PPMPanel::Sum);
    const wxPoint click = panel->ClientToScreen(wxPoint(414, 60));
    ASSERT_EQ(std::system(("xdotool mousemove --sync " + std::to_string(click.x) + " " + std::to_string(click.y) + " click 1").c_str()), 0);
    ASSERT_TRUE(WaitFor([this] { return panel->GetMaxMark() == 0.0; }));
    EXPECT_EQ(meter->ppmMax, 0.0);
    EXPECT_GE(Needle(PPMPanel::Sum), m);
    EXPECT_LT(Needle(PPMPanel::Sum), m + 0.1);
}
