// The voice profiler's editor in its plug-in window, fed pink noise as a chain renders it, with
// input through the display (xdotool), the file chooser and the message box answered by the
// prompt hooks and pixels read from screenshots of the display: the default profile on opening,
// Load (a good file, a cancelled chooser, a damaged file), Save As (read back, nothing to save),
// the equaliser and compressor switches against "Bypass", the "EvtLabel" status text, a band
// dragged on the graph, a double click that starts the measurement afresh, and the curves and
// the response after a fit.
#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Builtin/QuillstoneFFT.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginFrame.h"
#include "Effects/Plugins/PluginManager.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Prompts/FileDialog.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Support/TestMain.h"
#include "UI/Controls/EffectEditors/FFTEditor.h"
#include "UI/Controls/Widgets/SimpleButton.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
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

int Xdotool(const std::string& arguments)
{
    return std::system(("xdotool " + arguments).c_str());
}

uint64_t Rate44()
{
    return 44100;
}

// The chooser's answer: the path to give, or cancel when empty; the requests it was asked.
std::string g_chosen;
std::vector<FileRequest> g_requests;
// The existence of the profile folder when the chooser was asked.
bool g_folderExisted = false;
int AnswerChooser(const FileRequest& request, wxString& path)
{
    g_requests.push_back(request);
    g_folderExisted = std::filesystem::is_directory(request.folder.ToStdString());
    if (g_chosen.empty())
        return wxID_CANCEL;
    path = wxString::FromUTF8(g_chosen);
    return wxID_OK;
}

// The messages shown.
std::vector<std::string> g_messages;
int AnswerMessage(InfoDialog& dialog)
{
    g_messages.push_back((dialog.GetTitle() + ": " + dialog.GetMessage()).ToStdString());
    return wxID_OK;
}

// Pink noise (Paul Kellet's filter over white noise of a fixed seed), about -20 dBFS.
class PinkNoise {
public:
    float Next()
    {
        const double white = m_uniform(m_random);
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
        b6 = white * 0.115926;
        return float(pink * 0.02);
    }

private:
    std::mt19937 m_random { 1234 };
    std::uniform_real_distribution<double> m_uniform { -1.0, 1.0 };
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
};

// Seconds of pink noise through the effect in blocks of 1024, as a chain renders it.
void Feed(QuillstoneFFT* effect, double seconds, PinkNoise& noise)
{
    std::vector<float> left(1024), right(1024), outLeft(1024), outRight(1024);
    float* inputs[] = { left.data(), right.data() };
    float* outputs[] = { outLeft.data(), outRight.data() };
    for (int done = 0; done < int(seconds * 44100); done += 1024) {
        for (int i = 0; i < 1024; ++i)
            left[size_t(i)] = right[size_t(i)] = noise.Next();
        effect->processReplacing(inputs, outputs, 1024);
    }
}

std::string ProfileText(const std::vector<float>& curve)
{
    std::string values;
    char number[32];
    for (float v : curve) {
        std::snprintf(number, sizeof number, "%.3f ", double(v));
        values += number;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Profile>\n  <Reference><![CDATA[" + values
        + "]]></Reference>\n</Profile>\n";
}

// What a curve's line adds to the pixels under it (a thin line smoothed over two rows adds
// less), red, green and blue, against the darker of the pixels 6 rows above and below.
struct Added {
    int r, g, b;
};
Added AddedAt(const wxImage& image, int x, int y)
{
    auto sum = [&](int row) { return image.GetRed(x, row) + image.GetGreen(x, row) + image.GetBlue(x, row); };
    const int ground = sum(y - 6) <= sum(y + 6) ? y - 6 : y + 6;
    return { image.GetRed(x, y) - image.GetRed(x, ground), image.GetGreen(x, y) - image.GetGreen(x, ground),
        image.GetBlue(x, y) - image.GetBlue(x, ground) };
}
// The measured voice's orange adds mostly red, the profile's white all three, the residual's
// green mostly green.
bool Orange(const wxImage& image, int x, int y)
{
    const Added a = AddedAt(image, x, y);
    return a.r > 30 && a.r > a.b + 25;
}
bool Grey(const wxImage& image, int x, int y)
{
    const Added a = AddedAt(image, x, y);
    return a.r > 20 && a.g > 20 && a.b > 20;
}
bool Green(const wxImage& image, int x, int y)
{
    const Added a = AddedAt(image, x, y);
    return a.g > 30 && a.g > a.r + 25 && a.g > a.b + 25;
}
bool Blue(const wxImage& image, int x, int y)
{
    const int r = image.GetRed(x, y), b = image.GetBlue(x, y);
    return b > r + 25 && b > 55;
}
// Text: white, thin strokes smoothed against the ground.
bool White(const wxImage& image, int x, int y)
{
    const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
    return r > 140 && r == g && g == b;
}

class FFTEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetAudioFileHooks().GetCurrentSampleRate = &Rate44;
        GetPromptHooks().RunFileDialog = &AnswerChooser;
        GetPromptHooks().RunInfoDialog = &AnswerMessage;
        g_chosen.clear();
        g_requests.clear();
        g_messages.clear();
        folder = QuillstoneFFT::GetProfileFolder().c_str();
        GetUserDataFolder(true);
        std::filesystem::remove_all(folder);
        AEffect* record = QuillstoneFFT::CreateEffect(&PluginManager::HostCallback);
        fft = static_cast<QuillstoneFFT*>(AudioEffect::FromAEffect(record));
        plugin = N::Ref<Plugin>(new Plugin(record, uint32_t(QuillstoneFFT::kUniqueId), UString("Voice Profiler")));
        parent = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(10, 10), wxSize(300, 200));
        parent->Show();
    }
    void TearDown() override
    {
        if (plugin->GetEditor()) {
            plugin->CloseEditor();
            WaitFor([this] { return plugin->GetEditor() == nullptr; });
        }
        delete parent;
        plugin = N::Ref<Plugin>();
        GetAudioFileHooks().GetCurrentSampleRate = nullptr;
        GetPromptHooks().RunFileDialog = nullptr;
        GetPromptHooks().RunInfoDialog = nullptr;
        std::filesystem::remove_all(folder);
        std::remove(ShotPath().c_str());
    }

    void Open()
    {
        ASSERT_NE(plugin->OpenEditor(parent, UString("Track 1"), false, false), nullptr);
        panel = dynamic_cast<FFTPanel*>(static_cast<EffectEditor*>(fft->getEditor())->GetPanel());
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(WaitFor([this] { return panel->IsShownOnScreen(); }));
        ASSERT_EQ(panel->GetSize(), wxSize(800, 470));
    }

    static std::string ShotPath() { return TestSupport::GetTestHome() + "/profiler.png"; }
    // A screenshot of the root window cut to the panel.
    wxImage Grab()
    {
        const std::string file = ShotPath();
        if (std::system(("import -window root '" + file + "' 2>/dev/null").c_str()) != 0)
            return wxImage();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        wxImage screen;
        if (!screen.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG))
            return wxImage();
        const wxPoint origin = panel->ClientToScreen(wxPoint(0, 0));
        return screen.GetSubImage(wxRect(origin, panel->GetSize()));
    }
    // The panel as the display shows it once its latest drawing reached the screen: taken again
    // until it agrees with the panel drawn into a bitmap (a grid of points, all but a few).
    wxImage Screenshot()
    {
        panel->Refresh(false);
        panel->Update();
        wxBitmap drawn(800, 470, 24);
        {
            wxMemoryDC dc(drawn);
            panel->Render(dc);
        }
        const wxImage expected = drawn.ConvertToImage();
        wxImage shot;
        const bool agreed = WaitFor([&] {
            shot = Grab();
            if (!shot.IsOk())
                return false;
            int points = 0, differing = 0;
            for (int y = 2; y < 470; y += 9)
                for (int x = 2; x < 800; x += 9) {
                    ++points;
                    const int d = std::abs(shot.GetRed(x, y) - expected.GetRed(x, y))
                        + std::abs(shot.GetGreen(x, y) - expected.GetGreen(x, y))
                        + std::abs(shot.GetBlue(x, y) - expected.GetBlue(x, y));
                    differing += d > 24;
                }
            return differing * 100 <= points;
        });
        EXPECT_TRUE(agreed);
        return shot;
    }
    // The share of the pixels of the column at the frequency between two gains that are blue.
    double BlueShare(const wxImage& image, double frequency, double low, double high) const
    {
        const ResponseGraph graph = panel->MakeGraph();
        const int x = int(graph.X(frequency));
        int blue = 0, all = 0;
        for (int y = int(graph.Y(high)) + 1; y < int(graph.Y(low)); ++y, ++all)
            blue += Blue(image, x, y);
        return all ? double(blue) / all : 0.0;
    }

    std::string Screen(wxPoint point) const
    {
        const wxPoint p = panel->ClientToScreen(point);
        return std::to_string(p.x) + " " + std::to_string(p.y);
    }
    static wxPoint Middle(const SimpleButton* button)
    {
        const wxRect r = button->GetRect();
        return r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
    }
    // A click on a button, apart from the previous click by more than a double click's time.
    // The pointer is first put beside the button: a synchronous move to where the pointer is
    // already waits for a motion that never comes.
    void Click(const SimpleButton* button)
    {
        const wxPoint at = Middle(button);
        ASSERT_EQ(Xdotool("sleep 0.6 mousemove " + Screen(at + wxPoint(2, 0)) + " mousemove --sync " + Screen(at) + " click 1"), 0);
    }
    // Waits until the panel has handled the button press that was sent (its position recorded).
    void ClickAndWait(const SimpleButton* button, const std::function<bool()>& done)
    {
        Click(button);
        ASSERT_TRUE(WaitFor(done));
    }
    wxPoint GraphPoint(double frequency, double gain) const
    {
        const ResponseGraph graph = panel->MakeGraph();
        return wxPoint(int(std::lround(graph.X(frequency))), int(std::lround(graph.Y(gain))));
    }

    // How many of the curve's points (every 20th of those drawn, from 40 on) show a pixel that
    // passes the test within 2 rows of where the curve is drawn, and how many were looked at.
    std::pair<int, int> Traced(const wxImage& image, const float* curve, bool tilted,
        bool (*colour)(const wxImage&, int, int)) const
    {
        const ResponseGraph graph = panel->MakeGraph();
        const wxRect plot = graph.GetPlot();
        int found = 0, looked = 0;
        for (int i = 40; i < int(panel->GetPointCount()) - 20; i += 20) {
            const double y = tilted ? FFTPanel::TiltedY(plot, i, curve[i]) : graph.Y(curve[i]);
            if (y < plot.y + 2 || y > plot.GetBottom() - 2)
                continue;
            ++looked;
            const int x = int(FFTPanel::CurveX(plot, i));
            bool hit = false;
            for (int dy = -2; dy <= 2 && !hit; ++dy)
                hit = colour(image, x, int(y) + dy);
            found += hit;
        }
        return { found, looked };
    }
    // Text pixels in a rectangle of the panel.
    static int WhiteIn(const wxImage& image, const wxRect& area)
    {
        int count = 0;
        for (int y = area.y; y < area.GetBottom(); ++y)
            for (int x = area.x; x < area.GetRight(); ++x)
                count += White(image, x, y);
        return count;
    }
    // Where the profile name is written: from 400 left of the equaliser switch.
    wxRect NameArea() const
    {
        const wxRect eq = panel->GetEqSwitch()->GetRect();
        return wxRect(eq.x - 400, eq.y, 200, 20);
    }

    // A profile: the curve that pink noise measures, with a bump of +6 dB around 3 kHz.
    std::vector<float> MeasuredPinkNoise()
    {
        AEffect* record = QuillstoneFFT::CreateEffect(nullptr);
        auto* other = static_cast<QuillstoneFFT*>(AudioEffect::FromAEffect(record));
        PinkNoise noise;
        Feed(other, 4.0, noise);
        other->ComputeCorrection();
        std::vector<float> curve(other->measuredCurve.get(), other->measuredCurve.get() + QuillstoneFFT::kPoints);
        delete other;
        return curve;
    }
    std::string WriteProfile(const std::string& name, const std::vector<float>& curve)
    {
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/" + name;
        std::ofstream(path) << ProfileText(curve);
        return path;
    }
    static std::vector<float> WithBump(std::vector<float> curve, double frequency, double gain)
    {
        for (int i = 0; i < int(curve.size()); ++i) {
            const double octaves = std::log2(QuillstoneFFT::PointFrequency(i) / frequency);
            curve[size_t(i)] += float(gain * std::exp(-octaves * octaves * 2));
        }
        return curve;
    }
    double Response(double frequency) const
    {
        double sum = 0;
        for (const Biquad& band : fft->bands)
            if (band.gain != 0.0)
                sum += band.GetResponse(frequency);
        return sum;
    }

    std::string folder;
    QuillstoneFFT* fft = nullptr;
    N::Ref<Plugin> plugin;
    wxFrame* parent = nullptr;
    FFTPanel* panel = nullptr;
    PinkNoise noise;
};

} // namespace

TEST_F(FFTEditorTest, OpeningLoadsTheDefaultProfileAndShowsItsNameAndCurve)
{
    // Without "Default.qsvp": no profile, no name.
    Open();
    EXPECT_FALSE(fft->profileCurve);
    EXPECT_TRUE(fft->profileName.IsEmpty());
    EXPECT_EQ(panel->GetPlotRect(), wxRect(22, 14, 764, 393));
    wxImage shot = Screenshot();
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(WhiteIn(shot, NameArea()), 0);
    // The ground and the graph's own ground.
    EXPECT_EQ(shot.GetRed(400, 460), 58);
    EXPECT_EQ(shot.GetRed(450, 200) + shot.GetGreen(450, 201), 26 + 26);
    plugin->CloseEditor();
    ASSERT_TRUE(WaitFor([this] { return plugin->GetEditor() == nullptr; }));

    // With it, a new profiler's editor loads it.
    std::vector<float> curve(QuillstoneFFT::kPoints);
    for (int i = 0; i < QuillstoneFFT::kPoints; ++i)
        curve[size_t(i)] = float(2.0 + 3.0 * std::sin(i / 60.0));
    WriteProfile("Default.qsvp", curve);
    AEffect* record = QuillstoneFFT::CreateEffect(&PluginManager::HostCallback);
    fft = static_cast<QuillstoneFFT*>(AudioEffect::FromAEffect(record));
    plugin = N::Ref<Plugin>(new Plugin(record, uint32_t(QuillstoneFFT::kUniqueId), UString("Voice Profiler")));
    Open();
    ASSERT_TRUE(fft->profileCurve);
    EXPECT_EQ(fft->profileName, "Default");
    EXPECT_NEAR(fft->profileCurve[100], 2.0 + 3.0 * std::sin(100 / 60.0), 0.001);
    shot = Screenshot();
    EXPECT_GT(WhiteIn(shot, NameArea()), 10);
    const auto [found, looked] = Traced(shot, fft->profileCurve.get(), true, &Grey);
    EXPECT_GT(looked, 25);
    EXPECT_GE(found, looked - 2);
}

TEST_F(FFTEditorTest, LoadRefitsWithTheChosenProfileAndLeavesTheMeasurementAlone)
{
    const std::vector<float> pink = MeasuredPinkNoise();
    WriteProfile("Default.qsvp", pink);
    const std::string bright = WriteProfile("Bright_Voice.qsvp", WithBump(pink, 3000, 6));
    Open();
    Feed(fft, 4.0, noise);
    ClickAndWait(panel->GetFitButton(), [this] { return !fft->eqOff; });
    // The button's picture flips on every click.
    EXPECT_EQ(panel->GetFitButton()->GetFrame(), 1);
    const double before = Response(3000);
    EXPECT_NEAR(before, 0.0, 1.5);
    const uint64_t frames = fft->frameCount;
    const std::vector<float> sums(fft->spectrumSum, fft->spectrumSum + QuillstoneFFT::kBins);
    ASSERT_GT(frames, 50u);

    // A cancelled chooser changes nothing.
    ClickAndWait(panel->GetLoadButton(), [] { return g_requests.size() == 1; });
    EXPECT_EQ(fft->profileName, "Default");
    EXPECT_EQ(Response(3000), before);
    const FileRequest& asked = g_requests[0];
    EXPECT_EQ(asked.title, "Open Voice Profile");
    EXPECT_EQ(asked.folder, wxString::FromUTF8(folder));
    EXPECT_EQ(asked.fileName, "Default.qsvp");
    EXPECT_EQ(asked.wildcard, "Voice Profile (*.qsvp)|*.qsvp");
    EXPECT_TRUE(asked.style & wxFD_OPEN);
    EXPECT_FALSE(asked.style & wxFD_SAVE);
    EXPECT_EQ(panel->GetLoadButton()->GetFrame(), 0);

    // A chosen profile is loaded and fitted: the response rises at 3 kHz; its name shows.
    const wxImage plain = Screenshot();
    g_chosen = bright;
    ClickAndWait(panel->GetLoadButton(), [this] { return fft->profileName == "Bright_Voice"; });
    EXPECT_GT(Response(3000), before + 2.0);
    EXPECT_EQ(fft->frameCount, frames);
    EXPECT_TRUE(std::equal(sums.begin(), sums.end(), fft->spectrumSum));
    EXPECT_TRUE(g_messages.empty());
    const wxImage loaded = Screenshot();
    EXPECT_LT(BlueShare(plain, 3000, 0.5, 2.0), 0.2);
    EXPECT_GT(BlueShare(loaded, 3000, 0.5, 2.0), 0.6);
    EXPECT_GT(WhiteIn(loaded, NameArea()), WhiteIn(plain, NameArea()));

    // A damaged file is reported and changes nothing: curve, name, fit and generic choice.
    const std::string damaged = folder + "/Damaged.qsvp";
    std::ofstream(damaged) << "<?xml version=\"1.0\"?><Profile><Reference>1 2 3";
    const std::vector<float> curve(fft->profileCurve.get(), fft->profileCurve.get() + QuillstoneFFT::kPoints);
    const double fitted = Response(3000);
    g_chosen = damaged;
    ClickAndWait(panel->GetLoadButton(), [] { return g_messages.size() == 1; });
    EXPECT_NE(g_messages[0].find("\"Damaged.qsvp\" could not be read as a voice profile"), std::string::npos)
        << g_messages[0];
    EXPECT_EQ(fft->profileName, "Bright_Voice");
    EXPECT_FALSE(fft->generic);
    EXPECT_TRUE(std::equal(curve.begin(), curve.end(), fft->profileCurve.get()));
    EXPECT_EQ(Response(3000), fitted);
}

TEST_F(FFTEditorTest, SaveAsWritesTheMeasuredVoiceIntoAProfileFolderMadeForIt)
{
    // Nothing measured and no profile: nothing is written, and the user is told.
    Open();
    const std::string target = folder + "/My Voice.qsvp";
    g_chosen = target;
    ClickAndWait(panel->GetSaveButton(), [] { return g_messages.size() == 1; });
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_NE(g_messages[0].find("no measured voice"), std::string::npos) << g_messages[0];
    ASSERT_EQ(g_requests.size(), 1u);
    const FileRequest& asked = g_requests[0];
    EXPECT_EQ(asked.title, "Save Voice Profile As");
    EXPECT_EQ(asked.folder, wxString::FromUTF8(folder));
    EXPECT_EQ(asked.fileName, "Default.qsvp");
    EXPECT_EQ(asked.wildcard, "Voice Profile (*.qsvp)|*.qsvp");
    EXPECT_TRUE(asked.style & wxFD_SAVE);
    EXPECT_TRUE(asked.style & wxFD_OVERWRITE_PROMPT);
    // The folder was made before the chooser was asked.
    EXPECT_TRUE(g_folderExisted);

    // After a measurement the measured voice is saved and reads back as the same curve.
    std::filesystem::remove_all(folder);
    Feed(fft, 4.0, noise);
    g_requests.clear();
    ClickAndWait(panel->GetSaveButton(), [this] { return fft->profileName == "My Voice"; });
    EXPECT_TRUE(g_folderExisted);
    EXPECT_EQ(g_messages.size(), 1u);
    ASSERT_TRUE(std::filesystem::exists(target));
    ASSERT_TRUE(fft->profileCurve);
    AEffect* record = QuillstoneFFT::CreateEffect(nullptr);
    auto* reader = static_cast<QuillstoneFFT*>(AudioEffect::FromAEffect(record));
    ASSERT_TRUE(reader->LoadProfile(UString(target.c_str())));
    for (int i = 0; i < QuillstoneFFT::kPoints; ++i)
        ASSERT_NEAR(reader->profileCurve[size_t(i)], fft->profileCurve[size_t(i)], 0.0005) << i;
    delete reader;
    EXPECT_GT(WhiteIn(Screenshot(), NameArea()), 10);

    // Saved again over the file: replaced whole, no temporary file left beside it.
    const auto size = std::filesystem::file_size(target);
    ClickAndWait(panel->GetSaveButton(), [] { return g_requests.size() == 2; });
    EXPECT_EQ(std::filesystem::file_size(target), size);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1);

    // A path that cannot be written (a folder of that name) fails with a message and keeps it.
    const std::string blocked = folder + "/Blocked.qsvp";
    std::filesystem::create_directories(blocked + "/inside");
    g_chosen = blocked;
    ClickAndWait(panel->GetSaveButton(), [] { return g_messages.size() == 2; });
    EXPECT_NE(g_messages[1].find("could not be written"), std::string::npos) << g_messages[1];
    EXPECT_TRUE(std::filesystem::is_directory(blocked + "/inside"));
    EXPECT_EQ(fft->profileName, "My Voice");
}

TEST_F(FFTEditorTest, TheEqualiserAndCompressorSwitchesFollowAndSetBypass)
{
    Open();
    // A fitted profiler: equaliser and compressor on.
    fft->eqOff = false;
    fft->compBypass = false;
    panel->Refresh(false);
    const auto bypass = [this] { return N::Property::ToBool(plugin->GetValue(UString("Bypass"))); };
    SimpleButton* eq = panel->GetEqSwitch();
    SimpleButton* comp = panel->GetCompSwitch();
    ASSERT_TRUE(WaitFor([&] { return eq->GetFrame() == 1 && comp->GetFrame() == 1; }));
    EXPECT_EQ(eq->GetRect().GetPosition(), wxPoint(770, 435));
    EXPECT_EQ(comp->GetRect().GetPosition(), wxPoint(710, 435));

    const struct {
        const char* what;
        bool eqSwitch; // else the compressor's
        bool eqOff, compBypass, bypassed;
    } presses[] = {
        { "equaliser off: the compressor goes off and the effect is bypassed", true, true, true, true },
        { "equaliser on again: bypass cleared, compressor still off", true, false, true, false },
        { "compressor on", false, false, false, false },
        { "compressor off with the equaliser on: no bypass", false, false, true, false },
        { "equaliser off", true, true, true, true },
        { "compressor on while bypassed: bypass cleared", false, true, false, false },
        { "compressor off with the equaliser off: bypassed", false, true, true, true },
    };
    for (const auto& p : presses) {
        SimpleButton* button = p.eqSwitch ? eq : comp;
        const int frame = button->GetFrame();
        Click(button);
        ASSERT_TRUE(WaitFor([&] { return button->GetFrame() != frame; })) << p.what;
        EXPECT_EQ(fft->eqOff, p.eqOff) << p.what;
        EXPECT_EQ(fft->compBypass, p.compBypass) << p.what;
        EXPECT_EQ(bypass(), p.bypassed) << p.what;
        EXPECT_EQ(fft->IsBypassed(), p.bypassed) << p.what;
        // The switches show the state after the repaint.
        ASSERT_TRUE(WaitFor([&] {
            return eq->GetFrame() == (p.bypassed || p.eqOff ? 0 : 1) && comp->GetFrame() == (p.bypassed || p.compBypass ? 0 : 1);
        })) << p.what;
    }

    // "Bypass" set from elsewhere shows on both switches.
    plugin->SetValue(UString("Bypass"), N::GetNull());
    fft->eqOff = false;
    fft->compBypass = false;
    plugin->SetValue(UString("Bypass"), N::GetTrue());
    EXPECT_EQ(eq->GetFrame(), 0);
    EXPECT_EQ(comp->GetFrame(), 0);
    plugin->SetValue(UString("Bypass"), N::GetNull());
    EXPECT_EQ(eq->GetFrame(), 1);
    EXPECT_EQ(comp->GetFrame(), 1);
}

TEST_F(FFTEditorTest, StatusTextBandDragAndDoubleClick)
{
    Open();
    Feed(fft, 2.0, noise);
    ASSERT_TRUE(fft->measuring);
    ASSERT_TRUE(fft->eqOff);

    // "EvtLabel" shows at the next tick, at the top right of the plot.
    const wxRect statusArea(panel->GetPlotRect().GetRight() - 200, panel->GetPlotRect().y + 4, 170, 20);
    EXPECT_EQ(WhiteIn(Screenshot(), statusArea), 0);
    plugin->SetValue(UString("EvtLabel"), N::Property(UString("Interview part 2")));
    EXPECT_EQ(panel->GetStatusText(), "Interview part 2");
    EXPECT_TRUE(fft->changed);
    ASSERT_TRUE(WaitFor([this] { return !fft->changed; }));
    EXPECT_GT(WhiteIn(Screenshot(), statusArea), 20);
    plugin->SetValue(UString("EvtLabel"), N::GetNull());
    EXPECT_TRUE(panel->GetStatusText().IsEmpty());

    // The mid band (off, at 1 kHz) dragged to about +6 dB at 2 kHz: published to the element,
    // the measurement stopped and the equaliser on.
    const wxPoint from = GraphPoint(1000, 0), to = GraphPoint(2000, 6);
    ASSERT_EQ(Xdotool("sleep 0.6 mousemove --sync " + Screen(from) + " mousedown 1"), 0);
    ASSERT_TRUE(WaitFor([this] { return panel->GetTarget() == 2; }));
    const wxPoint d = to - from;
    const int steps = std::max(std::abs(d.x), std::abs(d.y)) / 4;
    for (int i = 1; i <= steps; ++i) {
        const wxPoint at = from + wxPoint(d.x * i / steps, d.y * i / steps);
        ASSERT_EQ(Xdotool("mousemove --sync " + Screen(at)), 0);
        ASSERT_TRUE(WaitFor([&] { return panel->GetLastMousePos() == at; }));
    }
    ASSERT_EQ(Xdotool("mouseup 1"), 0);
    ASSERT_TRUE(WaitFor([this] { return panel->GetTarget() < 0; }));
    const Biquad& mid = fft->bands[2];
    EXPECT_NEAR(mid.gain, 6.0, 0.25);
    EXPECT_NEAR(mid.frequency, 2000.0, 60.0);
    EXPECT_NEAR(N::Property::ToDouble(plugin->GetValue(UString("MFGain"))), mid.gain / 40 + 0.5, 1e-6);
    EXPECT_NEAR(N::Property::ToDouble(plugin->GetValue(UString("MFFreq"))), mid.frequency / 22000, 1e-6);
    EXPECT_FALSE(fft->measuring);
    EXPECT_FALSE(fft->eqOff);
    EXPECT_GT(BlueShare(Screenshot(), 2000, 1.0, 4.0), 0.6);

    // A double click in the plot starts the measurement afresh: what is measured next is all
    // the measured curve holds.
    ASSERT_GT(fft->frameCount, 0u);
    ASSERT_EQ(Xdotool("sleep 0.6 mousemove --sync " + Screen(GraphPoint(300, -8)) + " click --repeat 2 --delay 40 1"), 0);
    ASSERT_TRUE(WaitFor([this] { return fft->frameCount == 0; }));
    EXPECT_TRUE(std::all_of(fft->spectrumSum, fft->spectrumSum + QuillstoneFFT::kBins, [](float v) { return v == 0.0f; }));
    // The bands stay where they were.
    EXPECT_NEAR(mid.gain, 6.0, 0.25);
}

TEST_F(FFTEditorTest, AScreenshotAfterAFitOnPinkNoiseShowsTheCurvesAndTheResponse)
{
    // A profile 5 dB above the voice, more so around 3 kHz, so that the two curves lie apart.
    std::vector<float> profile = WithBump(MeasuredPinkNoise(), 3000, 6);
    for (float& v : profile)
        v += 5.0f;
    WriteProfile("Default.qsvp", profile);
    Open();
    Feed(fft, 4.0, noise);
    // The high-pass takes no part: the residual is not drawn.
    ClickAndWait(panel->GetHighPassSwitch(), [this] { return !fft->highPassFit; });
    EXPECT_EQ(fft->bands[0].gain, 0.0);
    EXPECT_EQ(panel->GetHighPassSwitch()->GetFrame(), 0);
    ASSERT_FALSE(fft->eqOff);
    EXPECT_GT(Response(3000), 3.0);

    const wxImage shot = Screenshot();
    ASSERT_TRUE(shot.IsOk());
    auto [found, looked] = Traced(shot, fft->measuredCurve.get(), true, &Orange);
    EXPECT_GT(looked, 25);
    EXPECT_GE(found, looked * 8 / 10) << "measured";
    std::tie(found, looked) = Traced(shot, fft->profileCurve.get(), true, &Grey);
    EXPECT_GT(looked, 25);
    EXPECT_GE(found, looked * 8 / 10) << "profile";
    // The response: its line above 0 dB at 3 kHz, nothing blue above it at 200 Hz.
    const ResponseGraph graph = panel->MakeGraph();
    const int x3k = int(graph.X(3000));
    const int y3k = int(graph.Y(Response(3000)));
    bool line = false;
    for (int dy = -2; dy <= 2; ++dy)
        line = line || Blue(shot, x3k, y3k + dy);
    EXPECT_TRUE(line);
    EXPECT_GT(BlueShare(shot, 3000, Response(3000) / 4, Response(3000) * 3 / 4), 0.6);

    // With the high-pass back in the fit, band 0 is on and the residual shows in green.
    ClickAndWait(panel->GetHighPassSwitch(), [this] { return fft->highPassFit; });
    EXPECT_NE(fft->bands[0].gain, 0.0);
    const wxImage withHighPass = Screenshot();
    std::tie(found, looked) = Traced(withHighPass, fft->residual.get(), false, &Green);
    EXPECT_GT(looked, 10);
    EXPECT_GE(found, looked * 7 / 10) << "residual";
    std::tie(found, looked) = Traced(shot, fft->residual.get(), false, &Green);
    EXPECT_EQ(found, 0) << "residual before";
}
