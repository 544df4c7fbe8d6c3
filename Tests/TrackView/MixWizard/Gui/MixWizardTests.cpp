// The levelling and ducking of a multi-speaker selection over a real track view: speech-like
// material made by sox on two tracks, levelled, rendered through each track's voice and read back
// with sox stats; the scan's pause rules, the levelling's short events, the damping moves, cancel
// and the dialog.
#include "TrackViewFixture.h"

#include "Effects/EffectGlobals.h"
#include "Engine/Mixer/Voice.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "ObjectModel/Values/PropertyType.h"
#include "Session/Tracks/VRegion.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/Commands/TrackViewDialogs.h"
#include "TrackView/MixWizard/MixWizard.h"
#include "TrackView/MixWizard/MixWizardDialog.h"

#include <wx/checkbox.h>
#include <wx/cmdproc.h>
#include <wx/log.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

using TrackViewTest::WaitFor;

// Runs a command line and returns what it printed on both streams.
std::string Capture(const std::string& command)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

// The "RMS lev dB" value of sox stats.
double RmsOf(const std::string& stats)
{
    const size_t at = stats.find("RMS lev dB");
    if (at == std::string::npos)
        return NAN;
    std::istringstream in(stats.substr(at + 10));
    double value = NAN;
    in >> value;
    return value;
}

// Every error logged while it exists.
class ErrorLog : public wxLog {
public:
    ErrorLog() : m_previous(wxLog::SetActiveTarget(this)) { }
    ~ErrorLog() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> errors;

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override
    {
        if (level == wxLOG_Error)
            errors.push_back(text);
    }

private:
    wxLog* m_previous;
};

struct RegionState {
    double gain;
    std::vector<std::pair<int, double>> points;
    bool operator==(const RegionState&) const = default;
};

RegionState StateOf(const Region* region)
{
    RegionState state { region->GetGain(), {} };
    if (const Region::FadeList* envelope = region->GetEnvelope())
        for (const auto& point : *envelope)
            state.points.emplace_back(point->GetStart(), point->GetGain());
    return state;
}

class MixWizardTest : public TrackViewTest::TrackViewFixture {
protected:
    void SetUp() override
    {
        TrackViewFixture::SetUp();
        if (Capture("command -v sox").empty())
            GTEST_SKIP() << "sox is not installed";
        Session::GetCurrent()->SetSampleRate(48000);
        LoudnessTarget() = -23.0f;
        DynamicsCorrection() = 2.0f;
        CreateView(wxSize(1200, 400));
    }

    void TearDown() override
    {
        Pump([] { return false; }, 50);
        TrackViewFixture::TearDown();
    }

    // Runs the event loop and the dispatcher's queue until the condition holds.
    static bool Pump(const std::function<bool()>& condition, int timeoutMs = 120000)
    {
        return WaitFor(
            [&] {
                Dispatcher::Get()->ProcessQueue(0);
                return condition();
            },
            timeoutMs);
    }

    // A file made by sox from the inputs and effects, opened for reading; the fixture releases it.
    AudioFile* Sox(const std::string& name, const std::string& inputs, const std::string& effects = "")
    {
        const std::string path = dir.File(name);
        const std::string output = Capture("sox " + inputs + " '" + path + "' " + effects);
        EXPECT_TRUE(wxFileExists(path)) << output;
        auto* file = new AudioFile(UString(path.c_str()), 0, 1);
        files.push_back(file);
        return file;
    }

    // Speech-like material: the same pink noise in syllables (sox's repeatable mode), peaking at
    // the level (dBFS), for the turns
    // given as seconds on or off, e.g. "1010" speaks in the first and third of four turns.
    AudioFile* Speaker(const std::string& name, double peak, const std::string& turns, double turnSeconds = 4.0)
    {
        const std::string speech = dir.File(name + "-speech.wav");
        const std::string silence = dir.File(name + "-silence.wav");
        char line[512];
        std::snprintf(line, sizeof line,
            "sox -R -n -r 48000 -c 1 -b 16 '%s' synth %.3f pinknoise tremolo 3.5 90 gain -n -3 gain %.1f",
            speech.c_str(), turnSeconds, peak + 3.0);
        Capture(line);
        std::snprintf(line, sizeof line, "sox -R -n -r 48000 -c 1 -b 16 '%s' trim 0 %.3f", silence.c_str(), turnSeconds);
        Capture(line);
        std::string inputs;
        for (char turn : turns)
            inputs += " '" + (turn == '1' ? speech : silence) + "'";
        return Sox(name + ".wav", inputs);
    }

    Region* Place(int track, AudioFile* file, int start = 0)
    {
        auto* region = new Region(track, file, start);
        Session::GetCurrent()->GetTracks()[size_t(track)]->push_back(region);
        view->AddToSelection(region);
        return region;
    }

    // A track rendered through its voice (gains and envelope) over [from, to) ms and read back
    // with sox stats: the RMS level in dB.
    double RenderedRms(Track* track, int from, int to)
    {
        Voice voice(track, track->GetNumber(), 2, 48000, true);
        const int64_t first = int64_t(from) * 48;
        const int64_t frames = int64_t(to - from) * 48;
        std::vector<double> buffer(size_t(frames) * 2);
        int64_t done = 0;
        while (done < frames) {
            const uint64_t n = std::min<int64_t>(1024, frames - done);
            const uint64_t got = voice.ReadDouble(buffer.data() + 2 * done, n, first + done);
            if (got == 0)
                break;
            done += int64_t(got);
        }
        std::vector<float> samples(buffer.begin(), buffer.end());
        const std::string raw = dir.File("render.f32");
        {
            std::ofstream out(raw, std::ios::binary);
            out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
        }
        return RmsOf(Capture("sox -t f32 -r 48000 -c 2 '" + raw + "' -n stats"));
    }

    double FileRms(AudioFile* file, int from, int to)
    {
        char line[512];
        std::snprintf(line, sizeof line, "sox '%s' -n trim %.3f =%.3f stats", file->GetPath().c_str(), from / 1000.0,
            to / 1000.0);
        return RmsOf(Capture(line));
    }

    // Starts the wizard over the selection on its threads and waits until it has finished.
    N::Ref<MixWizard> Run()
    {
        N::Ref<MixWizard> wizard(new MixWizard(view));
        EXPECT_TRUE(wizard->Start()) << wizard->GetMessage().c_str();
        EXPECT_TRUE(Pump([&] { return wizard->GetProgress() >= 1.0; }));
        return wizard;
    }

    wxCommandProcessor* History() { return view->GetCommandProcessor(true); }
};

// Two speakers on two tracks, the second 12 dB quieter, alternating every 4 s.
TEST_F(MixWizardTest, TwoSpeakersAreLevelledAndDuckedInOneUndoStep)
{
    AddTrack("A");
    AddTrack("B");
    Region* a = Place(0, Speaker("a", -1.0, "10101010"));
    Region* b = Place(1, Speaker("b", -13.0, "01010101"));
    const std::map<Region*, RegionState> before { { a, StateOf(a) }, { b, StateOf(b) } };
    // The material as made: 12 dB apart.
    const double rawA = FileRms(a->GetFile(), 1000, 3500);
    const double rawB = FileRms(b->GetFile(), 5000, 7500);
    ASSERT_NEAR(rawA - rawB, 12.0, 1.0);

    N::Ref<MixWizard> wizard = Run();
    const std::vector<MixWizard::Event> events = wizard->GetEvents();
    ASSERT_GE(events.size(), 6u);

    // Every stretch of each speaker measures within 1.5 dB of the other speaker's.
    for (int turn = 0; turn + 1 < 8; turn += 2) {
        const int t = turn * 4000;
        const double levelA = RenderedRms(Session::GetCurrent()->GetTracks()[0], t + 1000, t + 3500);
        const double levelB = RenderedRms(Session::GetCurrent()->GetTracks()[1], t + 5000, t + 7500);
        EXPECT_NEAR(levelA, levelB, 1.5) << "turns from " << t << " ms";
    }

    // No speaker is raised by more than 14 dB.
    for (Region* region : { a, b }) {
        EXPECT_LE(region->GetGain(), 14.0);
        if (const Region::FadeList* envelope = region->GetEnvelope())
            for (const auto& point : *envelope)
                EXPECT_LE(point->GetGain(), 14.0);
    }

    // The track not speaking carries points about the damping below its speaking gain: A's level
    // in B's turns against its level in its own.
    const Region::FadeList* envelope = a->GetEnvelope();
    ASSERT_TRUE(envelope);
    auto levelAt = [](const Region* region, int t) {
        double level = region->GetGain();
        for (const auto& point : *region->GetEnvelope())
            if (point->GetEnd() <= t)
                level = point->GetGain();
        return level;
    };
    for (int t : { 6000, 14000, 22000 })
        EXPECT_NEAR(levelAt(a, t), levelAt(a, t - 4000) - 15.0, 1.0) << t;
    for (int t : { 9000, 17000, 25000 })
        EXPECT_NEAR(levelAt(b, t), levelAt(b, t + 5000) - 15.0, 1.0) << t;

    // The damping moves: 5 dB more moves every speech ducking point by 5 dB; a change under
    // 0.1 dB moves nothing.
    N::Collection& ducking = wizard->GetSpeechDucking();
    ASSERT_GT(ducking.GetCount(), 3u);
    std::vector<double> ducked;
    for (size_t i = 0; i < ducking.GetCount(); ++i)
        if (auto* point = dynamic_cast<Fade*>(ducking[i]))
            ducked.push_back(point->GetGain());
    EXPECT_FALSE(wizard->SetDamping(-15.05));
    EXPECT_TRUE(wizard->SetDamping(-20.0));
    for (size_t i = 0, k = 0; i < ducking.GetCount(); ++i)
        if (auto* point = dynamic_cast<Fade*>(ducking[i]))
            EXPECT_NEAR(point->GetGain(), ducked[k++] - 5.0, 1e-9);
    EXPECT_NEAR(levelAt(a, 6000), levelAt(a, 2000) - 20.0, 1.0);

    // One undo step, named after the wizard; undo restores every gain and envelope.
    ASSERT_EQ(History()->GetCommands().size(), 1u);
    auto* step = dynamic_cast<TrackView::TrackCommand*>(History()->GetCurrentCommand());
    ASSERT_TRUE(step);
    EXPECT_EQ(step->GetStepName(), "Doror Uveziv");
    ASSERT_TRUE(History()->Undo());
    for (const auto& [region, state] : before)
        EXPECT_EQ(StateOf(region), state) << region->GetTrack();
}

// The scan: a speaker who dips within 5 s of the start of a turn gives no pause; after 5 s a drop
// below -40 dB gives one.
TEST_F(MixWizardTest, PausesOnlyAfterFiveSecondsOfATurn)
{
    AddTrack("A");
    const std::string speech2 = dir.File("s2.wav");
    const std::string speech5 = dir.File("s5.wav");
    Capture("sox -R -n -r 48000 -c 1 -b 16 '" + speech2 + "' synth 2 pinknoise tremolo 3.5 90 gain -n -3");
    Capture("sox -R -n -r 48000 -c 1 -b 16 '" + speech5 + "' synth 3.5 pinknoise tremolo 3.5 90 gain -n -3");
    // Speech 0-2 s, a dip of 1.5 s, speech 3.5-7 s, silence to 10 s.
    Place(0, Sox("a.wav", "'" + speech2 + "' '" + speech5 + "'", "pad 1.5@2 3"));
    N::Ref<MixWizard> wizard(new MixWizard(view));
    ASSERT_TRUE(wizard->Prepare());
    // The input track is a registered object type.
    ASSERT_EQ(wizard->GetInputTrackCount(), 1u);
    EXPECT_EQ(N::PropertyType::FindType(UString("InputTrack")), wizard->GetInputTrack(0)->GetType());
    while (wizard->ScanStep()) { }
    const std::vector<MixWizard::Event> events = wizard->GetEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0].pause);
    EXPECT_LT(events[0].time, 100);
    EXPECT_TRUE(events[1].pause);
    EXPECT_GT(events[1].time, 7000);
    EXPECT_LT(events[1].time, 9000);
    EXPECT_EQ(events[1].speakers, 1);
}

// Scripted events: an event under 100 ms and a music event under 1.5 s change nothing; the
// music bed ducks by 3 dB and follows the damping by two fifths.
TEST_F(MixWizardTest, ShortEventsChangeNothingAndMusicDucksByTwoFifths)
{
    AddTrack("A");
    AddTrack("M");
    Region* a = Place(0, Speaker("a", -3.0, "1111"));
    Region* m = Place(1, Speaker("m", -6.0, "1111"));
    // A bed: a steady dynamics figure and a loud measured loudness.
    m->SetDynamics(0.1f);
    m->SetLoudness(-13.0f);
    ASSERT_TRUE(InputTrack::IsMusic(m));
    auto event = [](int time, int speakers, bool music) {
        MixWizard::Event e;
        e.time = time;
        e.speakers = speakers;
        e.music = music;
        return e;
    };
    const std::vector<MixWizard::Event> plain { event(0, 1, false), event(7050, 2, true), event(12000, 1, false) };
    std::vector<MixWizard::Event> withShort = plain;
    // A music event of 1 s (a pause) and an event of 50 ms.
    withShort.insert(withShort.begin() + 1, { event(6000, 2, true), event(7000, 1, false) });

    std::vector<RegionState> results;
    N::Ref<MixWizard> last;
    for (const std::vector<MixWizard::Event>* events : std::vector<const std::vector<MixWizard::Event>*> { &plain, &withShort }) {
        const RegionState beforeA = StateOf(a);
        const RegionState beforeM = StateOf(m);
        last = N::Ref<MixWizard>(new MixWizard(view));
        ASSERT_TRUE(last->Prepare());
        last->AddScannedEvents(*events);
        last->Level();
        EXPECT_EQ(last->GetProgress(), 1.0);
        results.push_back(StateOf(a));
        results.push_back(StateOf(m));
        if (events == &plain) {
            ASSERT_TRUE(History()->Undo());
            EXPECT_EQ(StateOf(a), beforeA);
            EXPECT_EQ(StateOf(m), beforeM);
        }
    }
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(results[1], results[3]);
    // While the bed plays alone it is brought to the station target (-23 against -13 LUFS), then
    // ducks 3 dB under the speaker.
    EXPECT_NEAR(m->GetGain(), -10.0, 1e-9);
    ASSERT_TRUE(m->GetEnvelope());
    EXPECT_NEAR(m->GetEnvelope()->back()->GetGain(), -13.0, 1e-9);
    ASSERT_GT(last->GetMusicDucking().GetCount(), 0u);
    std::vector<double> music;
    for (size_t i = 0; i < last->GetMusicDucking().GetCount(); ++i) {
        N::Property* item = last->GetMusicDucking()[i];
        music.push_back(dynamic_cast<Fade*>(item) ? dynamic_cast<Fade*>(item)->GetGain() : dynamic_cast<Region*>(item)->GetGain());
    }
    EXPECT_TRUE(last->SetDamping(-20.0));
    for (size_t i = 0; i < last->GetMusicDucking().GetCount(); ++i) {
        N::Property* item = last->GetMusicDucking()[i];
        const double now = dynamic_cast<Fade*>(item) ? dynamic_cast<Fade*>(item)->GetGain() : dynamic_cast<Region*>(item)->GetGain();
        EXPECT_NEAR(now, SnapGain(music[i] - 2.0), 1e-9) << i;
    }
}

// Cancel during the run leaves the session saving byte-identical; "Merge on close" after the run
// merges the selection.
TEST_F(MixWizardTest, CancelLeavesTheSessionAndMergeOnCloseMerges)
{
    AddTrack("A");
    AddTrack("B");
    Region* a = Place(0, Speaker("a", -3.0, "1010101010101010"));
    Region* b = Place(1, Speaker("b", -15.0, "0101010101010101"));
    auto saved = [&](const char* name) {
        const std::string path = dir.File(name);
        EXPECT_TRUE(Session::GetCurrent()->Save(UString(path.c_str()), true, false, false)) << name;
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = saved("before.qss");
    ASSERT_FALSE(before.empty());
    {
        N::Ref<MixWizard> wizard(new MixWizard(view));
        ASSERT_TRUE(wizard->Start());
        ASSERT_TRUE(Pump([&] { return wizard->GetChangedRegions().GetCount() > 0; }));
        wizard->Abort();
        ASSERT_TRUE(Pump([&] { return wizard->GetProgress() >= 1.0; }));
    }
    EXPECT_EQ(saved("after.qss"), before);
    EXPECT_EQ(History()->GetCommands().size(), 0u);

    // The dialog through the view's command, its work finished and "Merge on close" ticked.
    GetTrackViewDialogHooks().RunMixWizard = [](wxWindow* window) {
        MixWizardDialog dialog(static_cast<TrackView*>(window));
        if (!dialog.IsRunning())
            return int(kMixWizardNotReady);
        Pump([&] { return dialog.GetWizard()->GetProgress() >= 1.0; });
        wxTimerEvent tick;
        dialog.OnTimer(tick);
        EXPECT_EQ(dialog.FindWindow(MixWizardDialog::kCloseId)->GetLabel(), "Close");
        wxDynamicCast(dialog.FindWindow(MixWizardDialog::kMergeId), wxCheckBox)->SetValue(true);
        wxCommandEvent close(wxEVT_BUTTON, MixWizardDialog::kCloseId);
        dialog.OnClose(close);
        return dialog.GetMerge() ? int(kMixWizardMerge) : int(kMixWizardClosed);
    };
    ASSERT_TRUE(SendMenu(6188));
    GetTrackViewDialogHooks().RunMixWizard = nullptr;
    bool merged = false;
    for (Track* track : Session::GetCurrent()->GetTracks())
        for (Region* region : *track)
            merged = merged || dynamic_cast<VRegion*>(region);
    EXPECT_TRUE(merged);
    (void)a;
    (void)b;
}

// Slider values against the damping text and the wizard's damping.
TEST_F(MixWizardTest, SliderSetsTheDamping)
{
    AddTrack("A");
    Place(0, Speaker("a", -3.0, "10"));
    MixWizardDialog dialog(view);
    ASSERT_TRUE(dialog.IsRunning());
    auto* slider = wxDynamicCast(dialog.FindWindow(MixWizardDialog::kDampingSliderId), wxSlider);
    auto* text = wxDynamicCast(dialog.FindWindow(MixWizardDialog::kDampingTextId), wxStaticText);
    ASSERT_TRUE(slider && text);
    EXPECT_EQ(text->GetLabel(), "15.0 dB");
    const struct {
        int value;
        const char* text;
        double damping;
    } cases[] = { { 0, "10.0 dB", -10.0 }, { 20, "20.0 dB", -20.0 }, { 10, "15.0 dB", -15.0 } };
    for (const auto& c : cases) {
        slider->SetValue(c.value);
        wxCommandEvent moved(wxEVT_SLIDER, MixWizardDialog::kDampingSliderId);
        moved.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(moved);
        EXPECT_EQ(text->GetLabel(), c.text) << c.value;
        EXPECT_DOUBLE_EQ(dialog.GetWizard()->GetDamping(), c.damping) << c.value;
    }
    N::Ref<MixWizard> wizard = N::Ref<MixWizard>::Share(dialog.GetWizard());
    wxCommandEvent close(wxEVT_BUTTON, MixWizardDialog::kCloseId);
    dialog.GetEventHandler()->ProcessEvent(close);
    EXPECT_TRUE(Pump([&] { return wizard->GetProgress() >= 1.0; }));
}

// A merged region and a stretched one each refuse the run with their message, logged as an
// error; no dialog is shown and nothing changes.
TEST_F(MixWizardTest, MergedOrStretchedSelectionRefusesToStart)
{
    AddTrack("A");
    AddTrack("B");
    Region* a = Place(0, Speaker("a", -3.0, "10"));
    GetTrackViewDialogHooks().RunMixWizard = &MixWizardDialog::Run;
    const struct {
        const char* what;
        std::function<Region*()> make;
        const char* message;
    } cases[] = {
        { "merged", [&] {
             auto* merged = new VRegion(1, UString("merged"), 8000, 0);
             Session::GetCurrent()->GetTracks()[1]->push_back(merged);
             return merged;
         },
            "Can not mix regions that are already merged." },
        { "stretched", [&] {
             Region* stretched = Place(1, Speaker("s", -3.0, "01"));
             stretched->SetRatio(true, 1.5);
             return stretched;
         },
            "Can not mix regions with time stretch." },
    };
    for (const auto& c : cases) {
        view->ClearRegionSelection(false);
        view->AddToSelection(a);
        Region* odd = c.make();
        view->AddToSelection(odd);
        const RegionState stateA = StateOf(a);
        const RegionState stateOdd = StateOf(odd);
        const size_t windows = wxTopLevelWindows.size();
        ErrorLog log;
        ASSERT_TRUE(SendMenu(6188)) << c.what;
        ASSERT_EQ(log.errors.size(), 1u) << c.what;
        EXPECT_TRUE(log.errors[0].EndsWith(c.message)) << log.errors[0];
        Pump([] { return false; }, 100);
        EXPECT_LE(wxTopLevelWindows.size(), windows) << c.what;
        EXPECT_EQ(StateOf(a), stateA) << c.what;
        EXPECT_EQ(StateOf(odd), stateOdd) << c.what;
        EXPECT_EQ(History()->GetCommands().size(), 0u) << c.what;
    }
    GetTrackViewDialogHooks().RunMixWizard = nullptr;
}

} // namespace

namespace {

// A speaker who comes back 11 dB quieter after being ducked is raised by at most 6 dB in one
// event.
TEST_F(MixWizardTest, SpeakerGainMovesAtMostSixDecibelsUpPerEvent)
{
    AddTrack("A");
    AddTrack("B");
    Speaker("loud", -1.0, "1");
    Speaker("quiet", -12.0, "1");
    const std::string inputs = "'" + dir.File("loud-speech.wav") + "' '" + dir.File("loud-silence.wav") + "' '"
        + dir.File("quiet-speech.wav") + "'";
    Region* a = Place(0, Sox("a.wav", inputs));
    Place(1, Speaker("b", -13.0, "010"));
    auto event = [](int time, int speakers) {
        MixWizard::Event e;
        e.time = time;
        e.speakers = speakers;
        return e;
    };
    N::Ref<MixWizard> wizard(new MixWizard(view));
    ASSERT_TRUE(wizard->Prepare());
    wizard->AddScannedEvents({ event(0, 1), event(4000, 2), event(8000, 1) });
    wizard->Level();
    const std::vector<MixWizard::Event> events = wizard->GetEvents();
    ASSERT_TRUE(events[0].measured && events[2].measured);
    // Unlimited, the third event would raise A by the 11 dB it lost.
    EXPECT_NEAR(events[0].lufs - events[2].lufs, 11.0, 1.0);
    const double speaking = a->GetGain();
    ASSERT_TRUE(a->GetEnvelope());
    EXPECT_NEAR(a->GetEnvelope()->back()->GetGain(), speaking + 6.0, 0.11);
    EXPECT_LE(a->GetEnvelope()->back()->GetGain(), 14.0);
}

} // namespace
