// The view's listener callbacks: the play cursor's repaints, the loudness rules that queue clip
// gain animations, the animation's ticks and its undo step, record arming by input, the record
// files of a take and their step, and the analysis callbacks arriving from other threads.
#include "ModalAnswers.h"
#include "TrackViewFixture.h"

#include "AudioFiles/Export/ExportFormats.h"
#include "Effects/EffectGlobals.h"
#include "Effects/Plugins/AutomationEvents.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Effects/TestEffects.h"
#include "Engine/Analysis/AnalyzeTask.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/Devices/AudioDevices.h"
#include "Engine/EngineTestSupport.h"
#include "Engine/Transport/EngineRecordCalls.h"
#include "Foundation/Events/ProgramEvents.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Clip.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/Input/TrackViewGainTip.h"

#include <wx/cmdproc.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/menu.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <thread>

using namespace TrackViewTest;

namespace {

// Drives the view's listener callbacks by hand and checks the clip gains, undo steps and repaints
// that follow. OnLoudness queues an animation item, and each Tick sends the view one timer event
// that moves the item at the front of the list, so a test can count ticks instead of waiting for
// time to pass. The loudness target is fixed at -16 dB, which makes a measurement of -19 dB ask
// for +3 dB. The target, the abort flag and the automatic levelling switch live outside the
// fixture, so SetUp sets them for each test and TearDown clears the abort flag again.
class TrackViewListeners : public TrackViewFixture {
protected:
    void SetUp() override
    {
        TrackViewFixture::SetUp();
        LoudnessTarget() = -16.0f;
        // Undoing a levelling raises this flag, and while it is up a tick drops items instead of
        // moving gains; a test that starts with it raised would see no animation.
        Analyzer::Aborted() = false;
        AutomaticLeveling() = false;
    }

    void TearDown() override
    {
        TrackViewFixture::TearDown();
        Analyzer::Aborted() = false;
    }

    // One tick of the animation timer, through the view's timer handler.
    void Tick()
    {
        // The timer is never started; it only lends its id to the event. ProcessWindowEvent runs
        // the handler before it returns, so the result can be checked on the next line.
        wxTimer timer(view, TrackView::kClipGainTimer);
        wxTimerEvent event(timer);
        view->ProcessWindowEvent(event);
    }

    // Drops the pending animations as an undone levelling does, one per tick.
    void DropPending()
    {
        Analyzer::Aborted() = true;
        while (!view->GetAnimations().empty())
            Tick();
        // Lowered again so that items queued after this call are animated and not dropped.
        Analyzer::Aborted() = false;
    }

    // Three regions of one track in a shown view, each with its levelling to -19 dB queued.
    std::array<Region*, 3> LevelThreeRegions()
    {
        AddTrack("A");
        const std::array<Region*, 3> regions { AddRegion(0, 1000, 2000), AddRegion(0, 4000, 2000),
            AddRegion(0, 7000, 2000) };
        CreateView(wxSize(900, 400));
        // Each region has a gain of 0 dB, so each target is -16 - (-19) = +3 dB: four ticks of the
        // tip, then six moves of 0.5 dB.
        for (Region* region : regions)
            view->OnLoudness(region, 0, -19.0f, 0.0f);
        return regions;
    }

    wxCommandProcessor* History() { return view->GetCommandProcessor(); }
    // The command list also holds steps that were undone and can be redone, so an undo does not
    // lower this count.
    size_t StepCount() { return History()->GetCommands().GetCount(); }
};

} // namespace

TEST_F(TrackViewListeners, AnimationShowsTheTipThenStepsHalfDecibelsOntoTheTarget)
{
    AddTrack("A");
    Region* region = AddRegion(0, 1000, 4000);
    region->SetClipGain(-3.0);
    CreateView(wxSize(900, 400));
    // -16 - (-17.75): a target of +1.75 dB, 4.75 dB away.
    view->OnLoudness(region, 0, -17.75f, 0.0f);
    ASSERT_EQ(view->GetAnimations().size(), 1u);
    EXPECT_DOUBLE_EQ(view->GetAnimations().front()->target, 1.75);

    // The first four ticks only show the tip with the target gain; the region keeps its -3 dB.
    for (int tick = 1; tick <= 4; ++tick) {
        Tick();
        SCOPED_TRACE(tick);
        EXPECT_DOUBLE_EQ(region->GetClipGain(), -3.0);
        ASSERT_NE(view->GetAnimationTip(), nullptr);
        EXPECT_DOUBLE_EQ(view->GetAnimationTip()->referenceGain, 1.75);
    }
    // The undo step is stored before the gain first moves, so it can hold the start gain of -3 dB.
    ASSERT_EQ(StepCount(), 1u);
    auto* step = dynamic_cast<TrackView::TrackCommand*>(History()->GetCommands().GetLast()->GetData());
    ASSERT_NE(step, nullptr);
    // The step takes its name from the menu label without the mnemonic and the shortcut, so a
    // changed label must be changed here too.
    EXPECT_EQ(step->GetStepName(), wxStripMenuCodes(_("&Auto Level\tCtrl+L")));

    // Kept because the view lets go of its own pointer when the animation ends, while the tip
    // itself is still there, fading out.
    TrackView::GainTip* tip = view->GetAnimationTip();
    // Nine moves of 0.5 dB lead from -3 to +1.5 dB. The 0.25 dB left is less than a full move, so
    // the tenth tick lands on the target itself and does not pass it.
    for (int tick = 1; tick <= 9; ++tick) {
        Tick();
        EXPECT_DOUBLE_EQ(region->GetClipGain(), -3.0 + 0.5 * tick) << tick;
        EXPECT_DOUBLE_EQ(tip->gain, region->GetClipGain());
    }
    Tick();
    EXPECT_DOUBLE_EQ(region->GetClipGain(), 1.75);
    EXPECT_TRUE(view->GetAnimations().empty());
    EXPECT_EQ(view->GetAnimationTip(), nullptr);
    EXPECT_TRUE(tip->IsClosing());
    EXPECT_EQ(StepCount(), 1u);

    // The tick after finds the list empty; undo returns the start gain.
    Tick();
    ASSERT_TRUE(SendMenu(wxID_UNDO));
    EXPECT_DOUBLE_EQ(region->GetClipGain(), -3.0);
}

TEST_F(TrackViewListeners, TheQueuedStartRunsTheAnimationTimer)
{
    AddTrack("A");
    Region* region = AddRegion(0, 1000, 4000);
    CreateView(wxSize(900, 400));
    view->OnLoudness(region, 0, -17.0f, 0.0f);
    // No Tick here: queueing the item must start the real timer through the event loop. The limit
    // of 5 s only bounds a failure; the gain ends at -16 - (-17) = +1 dB.
    EXPECT_TRUE(WaitFor([&] { return view->GetAnimations().empty(); }, 5000));
    EXPECT_DOUBLE_EQ(region->GetClipGain(), 1.0);
}

TEST_F(TrackViewListeners, EdgeCasesOfTheAnimation)
{
    AddTrack("A");
    Region* visible = AddRegion(0, 1000, 4000);
    Region* far = AddRegion(0, 3600000, 4000);
    CreateView(wxSize(900, 400));
    // Guards the case below: the second region starts an hour in, and the rules for a region off
    // screen apply only if the view does not reach that far.
    ASSERT_LT(view->GetVisibleLength(), 3600000);

    // Off screen: the target on the first tick, and the tip fades at once.
    far->SetClipGain(-3.0);
    view->OnLoudness(far, 0, -20.0f, 0.0f);
    Tick();
    // -16 - (-20) = +4 dB, so one tick covers the 7 dB from -3 dB that would take 14 moves on
    // screen.
    EXPECT_DOUBLE_EQ(far->GetClipGain(), 4.0);
    EXPECT_TRUE(view->GetAnimations().empty());
    EXPECT_EQ(view->GetAnimationTip(), nullptr);
    EXPECT_EQ(StepCount(), 1u);

    // Out of range (+24 dB above the 20 dB limit): 7 ticks of the tip, the 8th ends it, the
    // gain never moves.
    view->OnLoudness(visible, 0, -40.0f, 0.0f);
    ASSERT_EQ(view->GetAnimations().size(), 1u);
    EXPECT_TRUE(view->GetAnimations().front()->outOfRange);
    for (int tick = 1; tick <= 7; ++tick) {
        Tick();
        EXPECT_EQ(view->GetAnimations().size(), 1u) << tick;
        ASSERT_NE(view->GetAnimationTip(), nullptr);
        EXPECT_EQ(view->GetAnimationTip()->timeEnd, 2147483647.0);
    }
    Tick();
    EXPECT_TRUE(view->GetAnimations().empty());
    EXPECT_DOUBLE_EQ(visible->GetClipGain(), 0.0);

    // Within 0.1 dB of the current gain: no item.
    view->OnLoudness(visible, 0, -16.05f, 0.0f);
    EXPECT_TRUE(view->GetAnimations().empty());

    // A target equal to the gain makes no step.
    const size_t before = StepCount();
    // This item is not in the view's list; it goes straight to StepAutoLevel, which returns false
    // when the item is finished. Four calls show the tip and the fifth finds nothing to move,
    // hence 5.
    TrackView::GainAnimation same(visible, 0.0, false);
    int ticks = 1;
    while (view->StepAutoLevel(same))
        ++ticks;
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(StepCount(), before);
}

TEST_F(TrackViewListeners, UndoingAutoLevelDropsOnePendingItemPerTick)
{
    const auto [a, b, c] = LevelThreeRegions();
    ASSERT_EQ(view->GetAnimations().size(), 3u);
    // Four ticks of the tip and one move: only the first region has changed, and only its step is
    // stored.
    for (int tick = 0; tick < 5; ++tick)
        Tick();
    EXPECT_DOUBLE_EQ(a->GetClipGain(), 0.5);
    // The undo must do two things: give the first region its start gain back and raise the abort
    // flag, or the items still queued would go on levelling.
    ASSERT_TRUE(SendMenu(wxID_UNDO));
    EXPECT_TRUE(Analyzer::Aborted().load());
    EXPECT_DOUBLE_EQ(a->GetClipGain(), 0.0);
    // The list shrinks by one item per tick, the half-done one included, and no gain moves while
    // it does.
    for (size_t left : { 2u, 1u, 0u }) {
        Tick();
        EXPECT_EQ(view->GetAnimations().size(), left);
    }
    for (Region* region : { a, b, c })
        EXPECT_DOUBLE_EQ(region->GetClipGain(), 0.0);
}

// Regions deleted while their levelling waits in the list (as a take covers the one before it):
// once the session is saved, their items change nothing, make no undo step and leave the
// history at its saved state; the region still there is levelled at once after them.
TEST_F(TrackViewListeners, PendingLevellingOfDeletedRegionsMakesNoStep)
{
    const auto [a, b, c] = LevelThreeRegions();
    ASSERT_EQ(view->GetAnimations().size(), 3u);
    // "a" is deleted halfway through its animation (its step is stored, the tip shows), "b"
    // before its own began.
    for (int tick = 0; tick < 6; ++tick)
        Tick();
    ASSERT_DOUBLE_EQ(a->GetClipGain(), 1.0);
    TrackView::GainTip* tip = view->GetAnimationTip();
    ASSERT_NE(tip, nullptr);
    // Each region is selected alone, so each delete command takes just that one.
    for (Region* region : { a, b }) {
        view->ClearRegionSelection(true);
        view->AddToSelection(region);
        ASSERT_TRUE(SendMenu(wxID_DELETE));
    }
    ASSERT_EQ(Session::GetCurrent()->GetTracks()[0]->size(), 1u);
    // The saved mark and the step count are taken after the deletions, so whatever is added from
    // here on comes from the ticks.
    History()->MarkAsSaved();
    const size_t steps = StepCount();

    // One tick passes over both deleted regions, closes the tip of "a" and starts on "c", whose
    // step is stored on this first tick.
    Tick();
    EXPECT_TRUE(tip->IsClosing());
    ASSERT_EQ(view->GetAnimations().size(), 1u);
    EXPECT_EQ(view->GetAnimations().front()->region, c);
    EXPECT_EQ(StepCount(), steps + 1) << "only the levelling of \"c\" makes a step";
    // The limit of 50 keeps an animation that never ends from hanging the test; "c" needs nine
    // more ticks, three of the tip and six moves.
    for (int tick = 0; tick < 50 && !view->GetAnimations().empty(); ++tick)
        Tick();
    EXPECT_TRUE(view->GetAnimations().empty());
    // "a" keeps the level it had when it was deleted, and "b" was never touched.
    EXPECT_DOUBLE_EQ(a->GetClipGain(), 1.0);
    EXPECT_DOUBLE_EQ(b->GetClipGain(), 0.0);
    EXPECT_DOUBLE_EQ(c->GetClipGain(), 3.0);
    EXPECT_EQ(StepCount(), steps + 1);

    // Only deleted regions pending: the saved history stays clean.
    Region* d = AddRegion(0, 10000, 2000);
    view->OnLoudness(d, 0, -19.0f, 0.0f);
    view->ClearRegionSelection(true);
    view->AddToSelection(d);
    ASSERT_TRUE(SendMenu(wxID_DELETE));
    History()->MarkAsSaved();
    Tick();
    EXPECT_TRUE(view->GetAnimations().empty());
    // IsDirty compares the history with the mark set above, so a step for the deleted region would
    // show here.
    EXPECT_FALSE(History()->IsDirty());
    EXPECT_DOUBLE_EQ(d->GetClipGain(), 0.0);
}

// A save while the gain moves writes a level on its way: the moves after it leave the session
// changed, so that the end asks to save it (or keeps it in the crash backup) instead of losing
// the rest of the levelling.
TEST_F(TrackViewListeners, AGainMoveAfterASaveMidwayLeavesTheSessionChanged)
{
    AddTrack("A");
    Region* region = AddRegion(0, 1000, 4000);
    CreateView(wxSize(900, 400));
    view->OnLoudness(region, 0, -19.0f, 0.0f);
    for (int tick = 0; tick < 6; ++tick)
        Tick();
    ASSERT_DOUBLE_EQ(region->GetClipGain(), 1.0);
    // A save is imitated by clearing both marks, the history's and the session's. The levelling's
    // step is already stored and no further one follows, so the session's own flag has to report
    // the later moves.
    History()->MarkAsSaved();
    Session::GetCurrent()->SetModified(false);
    Tick();
    EXPECT_DOUBLE_EQ(region->GetClipGain(), 1.5);
    EXPECT_TRUE(Session::GetCurrent()->IsModified());
    // Three more moves lead from 1.5 to 3 dB; the limit of 10 only bounds a failure.
    for (int tick = 0; tick < 10 && !view->GetAnimations().empty(); ++tick)
        Tick();
    EXPECT_DOUBLE_EQ(region->GetClipGain(), 3.0);
    EXPECT_TRUE(Session::GetCurrent()->IsModified());
}

TEST_F(TrackViewListeners, LoudnessRulesOfRegionsAndFiles)
{
    AddTrack("A");
    Region* region = AddRegion(0, 1000, 2000);
    CreateView(wxSize(900, 400));
    AudioFile* file = region->GetFile();

    // One measurement of the file and what it should queue: item tells whether an item appears at
    // all, outOfRange whether that item is only shown and its gain left alone.
    struct Case {
        const char* name;
        float loudness, dynamics;
        bool item, outOfRange;
    };
    // The first two rows ask for the same gain, -16 - (-26) = +10 dB, and differ only in the
    // dynamics, which decide whether so large a boost is made. The last row is 0.15 dB off the
    // target, too little for an item.
    const Case cases[] = {
        { "+10 dB, narrow dynamics", -26.0f, 0.2f, true, true },
        { "+10 dB, wide dynamics", -26.0f, 0.3f, true, false },
        { "-26 dB", 10.0f, 0.3f, true, true },
        { "within 0.2 dB", -16.15f, 0.3f, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to unmeasured, so each case starts as a first measurement and the check below sees
        // a value this call has stored.
        region->SetLoudness(Region::kLoudnessUnmeasured);
        // The source is the file this time, not the region; the view has to find the regions that
        // play it.
        view->OnLoudness(file, 0, c.loudness, c.dynamics);
        EXPECT_FLOAT_EQ(region->GetLoudness(), c.loudness);
        ASSERT_EQ(view->GetAnimations().size(), c.item ? 1u : 0u);
        if (c.item) {
            EXPECT_EQ(view->GetAnimations().front()->outOfRange, c.outOfRange);
            EXPECT_DOUBLE_EQ(view->GetAnimations().front()->target, -16.0 - c.loudness);
        }
        // The size check above counts the whole list, so an item left over would make the next
        // case fail.
        DropPending();
    }
    // A region with a clip gain of its own is left alone.
    region->SetClipGain(1.0);
    view->OnLoudness(file, 0, -26.0f, 0.3f);
    EXPECT_TRUE(view->GetAnimations().empty());
}

TEST_F(TrackViewListeners, ALaterTitleNamesTheFilesRegions)
{
    AddTrack("A");
    Region* first = AddRegion(0, 1000, 2000);
    // Built by hand on the first region's file, since both regions must share one file for the
    // title to reach them together.
    auto* second = new Region(0, first->GetFile(), 5000);
    Session::GetCurrent()->GetTracks()[0]->push_back(second);
    Region* other = AddRegion(0, 9000, 1000);
    CreateView(wxSize(900, 400));
    N::Ref<N::Element> meta(new N::Element(UString("MetaData")));
    first->GetFile()->SetMetaData(meta.get());
    auto set = [&](const char* key, const char* text) {
        N::Ref<N::Property> value(new N::Property(text));
        meta->SetValue(UString(key), value.get());
    };
    set("Track", "3");
    set("Artist", "Band");
    set("Title", "Intro");
    // The element is filled before the call, because the view builds the name from the track,
    // title and artist it finds there at that moment.
    view->OnPropertyChanged(meta.get(), UString("Title"), nullptr);
    EXPECT_EQ(first->GetName(), UString("3. Intro - Band"));
    EXPECT_EQ(second->GetName(), UString("3. Intro - Band"));
    EXPECT_NE(other->GetName(), UString("3. Intro - Band"));

    set("Artist", "");
    view->OnPropertyChanged(meta.get(), UString("Title"), nullptr);
    // With the artist changed the name falls back to the title alone, although the track number is
    // still set.
    EXPECT_EQ(first->GetName(), UString("Intro"));
}

TEST_F(TrackViewListeners, PlayCursorRepaintsStopWhileItIsOffScreenWithoutAutoScroll)
{
    AddTrack("A");
    AddSpan(0, 0, 3600000);
    // The setting must be in the file before the view is created, as the view gets its
    // configuration there.
    wxFileConfig config(wxString(), wxString(), wxString::FromUTF8(dir.File("view.ini")), wxString(),
        wxCONFIG_USE_LOCAL_FILE);
    config.Write("AutoHScroll", 0L);
    CreateView(wxSize(900, 400), &config);
    ASSERT_FALSE(view->GetAutoHScroll());
    view->OnTime(0);
    // Reading the dirty area also clears it. This call throws away the repaints of the new view
    // and of the first cursor position, so the next check sees just one move.
    view->TakeDirtyRect();
    view->OnTime(1000);
    EXPECT_FALSE(view->TakeDirtyRect().IsEmpty());
    // A minute past the visible length, so the cursor is off screen both here and one second
    // later.
    const int far = view->GetVisibleLength() + 60000;
    view->OnTime(far);
    // Discards what the cursor's way out of the picture left to repaint; only a move wholly off
    // screen is to be tested.
    view->TakeDirtyRect();
    view->OnTime(far + 1000);
    EXPECT_TRUE(view->TakeDirtyRect().IsEmpty());
    // The position is still followed while nothing is painted.
    EXPECT_EQ(view->GetPlayPosition(), far + 1000);
    view->OnTime(2000);
    EXPECT_FALSE(view->TakeDirtyRect().IsEmpty());
}

namespace {

// The real hub over an engine on the test stream, its recorder scripted: arming succeeds
// unless refused, and every call is counted.
class TrackViewRecording : public TrackViewListeners {
protected:
    void SetUp() override
    {
        TrackViewListeners::SetUp();
        Refused() = false;
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        EngineRecordCalls& calls = GetEngineRecordCalls();
        // Disabling a stream always succeeds; enabling fails only while Refused() is set. The
        // lambda replaces the engine's own call until TearDown resets it.
        calls.EnableTrackStream = [](AudioEngine&, int, bool enable, int) { return !(enable && Refused()); };
        hub->OpenAudio(wxString(), false);
        SetTestInputs();
        // Remembered before the pool is pointed at the test's own folder, so that TearDown can put
        // it back for the tests that follow.
        savedFolder = AudioPool::Get()->GetFolder();
        audioFolder = wxString::FromUTF8(dir.File("audio"));
        ASSERT_TRUE(wxFileName::Mkdir(audioFolder, 0755, wxPATH_MKDIR_FULL));
        // A false return is accepted as long as the pool's folder is the wanted one afterwards.
        ASSERT_TRUE(AudioPool::Get()->SetAudioPath(audioFolder, false, false) || AudioPool::Get()->GetFolder() == audioFolder);
        TrackView::AutosaveHook() = [this] { ++backups; };
        savedDefault32 = Default32Bit();
        saved24 = IsDefault24Bit();
    }

    void TearDown() override
    {
        // Cleared first, because the hook counts into this fixture and must not outlive it.
        TrackView::AutosaveHook() = nullptr;
        TrackViewListeners::TearDown();
        ResetEngineRecordCalls();
        AudioEngine::SetStreamFactory(nullptr);
        AudioDevices::Get().Clear();
        AudioPool::Get()->SetAudioPath(savedFolder, false, false);
        Default32Bit() = savedDefault32;
        SetDefault24Bit(saved24);
    }

    // A static instead of a member, since the scripted call captures nothing and could not reach
    // the fixture.
    static bool& Refused()
    {
        static bool refused = false;
        return refused;
    }

    // The WAV files in the audio folder, the take's files ended as the engine ends them.
    std::vector<wxString> EndedRecordFiles()
    {
        // Only regions still recording are ended. Their files need a finished header before soxi
        // can read it, and the regions keep their recording flag.
        for (Track* track : Session::GetCurrent()->GetTracks())
            for (Region* region : *track)
                if (region->IsRecording())
                    region->GetFile()->EndWrite(UString());
        return RecordFiles();
    }

    // The WAV files in the audio folder.
    std::vector<wxString> RecordFiles()
    {
        wxArrayString found;
        // Without the flag for directories the search stays in this one folder, and hidden files
        // count too.
        wxDir::GetAllFiles(audioFolder, &found, "*.wav", wxDIR_FILES | wxDIR_HIDDEN);
        return std::vector<wxString>(found.begin(), found.end());
    }

    // Asks soxi for one property of a file, "-c" for the channels or "-b" for the bits per sample,
    // and returns its first line without the line end. If the tool is missing or prints nothing
    // the result is empty, so a comparison with a number fails instead of passing unnoticed.
    static std::string Soxi(const wxString& path, const char* option)
    {
        const std::string command = std::string("soxi ") + option + " '" + path.ToStdString() + "' 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return std::string();
        char line[128] = {};
        const bool read = fgets(line, sizeof line, pipe) != nullptr;
        pclose(pipe);
        std::string text = read ? line : "";
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }

    wxString savedFolder;
    wxString audioFolder;
    int backups = 0;
    bool savedDefault32 = false;
    bool saved24 = false;
};

} // namespace

TEST_F(TrackViewRecording, ArmingDisarmsTheTracksOnTheSameInput)
{
    Track* one = AddTrack("One");
    Track* two = AddTrack("Two");
    Track* three = AddTrack("Three");
    // The first two tracks share an input and the third has its own, which shows that arming
    // clears only the rivals for the same input.
    one->SetInput(UString("Mic A"));
    two->SetInput(UString("Mic A"));
    three->SetInput(UString("Mic B"));
    auto* master = new Track(UString("Master"), 3, Track::kMaster);
    Session::GetCurrent()->GetTracks().push_back(master);
    CreateView(wxSize(900, 400));

    EXPECT_TRUE(view->RecEnable(0));
    EXPECT_TRUE(view->RecEnable(2));
    EXPECT_TRUE(one->IsRecording());
    EXPECT_TRUE(three->IsRecording());
    EXPECT_TRUE(view->RecEnable(1));
    EXPECT_FALSE(one->IsRecording());
    EXPECT_TRUE(two->IsRecording());
    EXPECT_TRUE(three->IsRecording());
    // A master track cannot be armed, and index 4 lies past the four tracks 0 to 3; both return
    // false.
    EXPECT_FALSE(view->RecEnable(3));
    EXPECT_FALSE(master->IsRecording());
    EXPECT_FALSE(view->RecEnable(4));

    // Disarming, and an arming the recorder refuses.
    EXPECT_TRUE(view->RecEnable(1));
    EXPECT_FALSE(two->IsRecording());
    Refused() = true;
    EXPECT_FALSE(view->RecEnable(0));
    EXPECT_FALSE(one->IsRecording());
}

TEST_F(TrackViewRecording, ANewInputRearmsAnArmedTrackOnIt)
{
    Track* one = AddTrack("One");
    Track* two = AddTrack("Two");
    one->SetInput(UString("Mic A"));
    two->SetInput(UString("Mic B"));
    CreateView(wxSize(900, 400));
    wxMenu menu;
    AudioDevices::Get().BuildInputMenu(&menu, 28371, one->GetInput());
    // The menu's ids follow the input numbers, so the test looks up the number of "Mic B" by name
    // instead of relying on its place in the list.
    int micB = -1;
    for (int n = 0; n < 300 && micB < 0; ++n)
        if (AudioDevices::Get().InputNamesMatch(AudioDevices::Get().GetInputName(n), UString("Mic B")))
            micB = n;
    ASSERT_GE(micB, 0);
    ASSERT_TRUE(view->RecEnable(0));
    ASSERT_TRUE(view->RecEnable(1));

    // Armed again on the new input, which takes it from the track that had it.
    view->SetInputMenuTrack(0);
    ASSERT_TRUE(SendMenu(28371 + micB));
    EXPECT_TRUE(AudioDevices::Get().InputNamesMatch(one->GetInput(), UString("Mic B")));
    EXPECT_TRUE(one->IsRecording());
    EXPECT_FALSE(two->IsRecording());
    EXPECT_EQ(view->GetInputMenuTrack(), -1);
}

TEST_F(TrackViewRecording, ATakeMakesOneFilePerResolvableTrackAndTrimsUnderItInOneStep)
{
    // With both settings on, 32 bits win over 24, as the file check below shows.
    Default32Bit() = true;
    SetDefault24Bit(true);
    Track* desk = AddTrack("Desk take");
    Track* gone = AddTrack("Gone");
    desk->SetInput(UString("Desk"));
    // No test input has this name, so the armed track gets neither a file nor a region, and the
    // take goes ahead with the other track.
    gone->SetInput(UString("Missing device"));
    Region* old = AddRegion(0, 0, 10000);
    CreateView(wxSize(900, 400));
    // Armed directly, past RecEnable and its checks of the input.
    desk->SetArmed(true);
    gone->SetArmed(true);

    UString name;
    // The take starts at 2000 ms, inside the old region that covers 0 to 10000 ms.
    ASSERT_TRUE(view->OnRecordPrepare(2000, 1, -1, &name));
    EXPECT_EQ(backups, 1);
    const std::vector<wxString> made = EndedRecordFiles();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(Soxi(made[0], "-c"), "2");
    EXPECT_EQ(Soxi(made[0], "-b"), "32");
    ASSERT_EQ(desk->size(), 2u);
    EXPECT_TRUE(gone->empty());
    Region* take = (*desk)[1];
    EXPECT_TRUE(take->IsRecording());
    EXPECT_EQ(take->GetStart(), 2000);
    // The step is already stored when recording starts and stays open as the record command, so
    // that the trimming at the end joins it.
    ASSERT_EQ(StepCount(), 1u);
    ASSERT_NE(view->GetRecordCommand(), nullptr);
    EXPECT_EQ(view->GetRecordCommand()->GetStepName(), wxStripMenuCodes(_("Record")));

    // The engine ends the take 3 s long.
    take->SetRecording(false);
    take->SetLength(3000);
    // The end is 2000 + 3000 = 5000 ms. The old region is cut around the take into 0 to 2000 and
    // 5000 to 10000, which makes three regions with the take.
    view->OnRecordDone(5000);
    EXPECT_EQ(view->GetRecordCommand(), nullptr);
    EXPECT_EQ(StepCount(), 1u);
    ASSERT_EQ(desk->size(), 3u);
    for (Region* region : *desk) {
        if (region == take)
            continue;
        EXPECT_TRUE(region->GetEnd() <= 2000 || region->GetStart() >= 5000)
            << region->GetStart() << " " << region->GetLength();
    }

    ASSERT_TRUE(SendMenu(wxID_UNDO));
    // One undo takes the take away and rejoins the old region: the same object with its first
    // start and length, not a copy.
    ASSERT_EQ(desk->size(), 1u);
    EXPECT_EQ((*desk)[0], old);
    EXPECT_EQ(old->GetStart(), 0);
    EXPECT_EQ(old->GetLength(), 10000);
    EXPECT_EQ(view->GetPlayPosition(), 2000);
}

TEST_F(TrackViewRecording, RecordFilesStayInTheAudioFolder)
{
    Default32Bit() = false;
    SetDefault24Bit(false);
    // The track's name goes into the file name, and this one would lead a folder up if it were
    // used as it stands.
    Track* track = AddTrack("../x");
    CreateView(wxSize(900, 400));
    track->SetArmed(true);
    UString name;
    ASSERT_TRUE(view->OnRecordPrepare(0, 1, -1, &name));
    const std::vector<wxString> made = EndedRecordFiles();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(Soxi(made[0], "-c"), "1");
    EXPECT_EQ(Soxi(made[0], "-b"), "16");
    ASSERT_EQ(track->size(), 1u);
    // The region's own path is checked as well as the folder listing, and the place one level up
    // must stay empty.
    const wxFileName path((*track)[0]->GetFile()->GetPath().ToWxString());
    EXPECT_EQ(path.GetPath(), wxFileName::DirName(audioFolder).GetPath());
    EXPECT_FALSE(wxFileName::FileExists(wxString::FromUTF8(dir.File("x.wav"))));
    // Closes the open record command before the next prepare.
    view->OnRecordDone(0);
    // Nothing else is armed: a take without a file is refused.
    track->SetArmed(false);
    EXPECT_FALSE(view->OnRecordPrepare(0, 1, -1, &name));
}

TEST_F(TrackViewListeners, AnalysisCallbacksFromWorkersWhileTheUiThreadEdits)
{
    AddTrack("A");
    for (int i = 0; i < 6; ++i)
        AddRegion(0, 1000 + 3000 * i, 2000);
    CreateView(wxSize(900, 400));
    // The workers read this copy of the list, because the edits below change the track's own list
    // while they run.
    std::vector<Region*> regions(Session::GetCurrent()->GetTracks()[0]->begin(),
        Session::GetCurrent()->GetTracks()[0]->end());
    // Held by the test, so a region that an edit removes, or that goes with the view, can still be
    // passed to the callbacks.
    for (Region* region : regions)
        region->AddRef();
    // Every applied profile's message is answered.
    MessageBoxAnswer answer(wxID_OK);
    std::atomic<bool> stop { false };
    auto worker = [&](int seed) {
        // Starts of 0 and 3 set the two workers on different regions of the six. The loudness runs
        // through -18, -19 and -20 dB, asking for 2, 3 or 4 dB.
        int n = seed;
        while (!stop.load()) {
            Region* region = regions[size_t(n++) % regions.size()];
            view->OnLoudness(region, 0, -18.0f - float(n % 3), 0.1f);
            view->OnAnalyzeStatus(Session::GetCurrent()->GetTracks()[0], nullptr, n % 2);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
    std::thread first(worker, 0);
    std::thread second(worker, 3);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        // Each round edits a span, undoes the edit, ticks the animation and delivers the queued
        // events, so the callbacks meet the lists in changing states.
        view->ClearRegionSelection(false);
        TrackView::TrackCommand* step = view->BeginCommand("Clear");
        view->EditSpan(step, 0, 3500, 4000, 4000, false, false);
        view->EndEdit();
        SendMenu(wxID_UNDO);
        Tick();
        wxYield();
    }
    // Both workers have to end before the view is destroyed, since they call into it; the last
    // yield then delivers what they queued.
    stop = true;
    first.join();
    second.join();
    wxYield();
    EXPECT_FALSE(view->GetAnimations().empty());
    DestroyView();
    for (Region* region : regions)
        region->Release();
}

TEST_F(TrackViewListeners, OnlyJumpsOf101MsReachTheChainsAutomation)
{
    Track* track = AddTrack("A");
    CreateView(wxSize(900, 400));
    auto log = std::make_shared<TestEffects::EffectLog>();
    const TestEffects::EffectSpec spec;
    N::Ref<PluginCollection> chain(new PluginCollection);
    N::Ref<Plugin> plugin(new Plugin(TestEffects::TestEffect::Create(spec, log), uint32_t(spec.uniqueID), UString()));
    chain->Add(plugin.get());
    track->SetEffects(chain.get());
    N::Ref<AutomationEvent> event(new AutomationEvent);
    // The event sits at 50 ms, so both later positions lie past it; only the size of the jump
    // decides whether it is applied.
    const Time at(50);
    event->SetValue(UString("EvtTime"), &at);
    const N::Property bypass("true");
    event->SetValue(UString("Bypass"), &bypass);
    plugin->GetChildren(true)->Add(event.get());

    view->OnTime(0);
    // A step of 100 ms counts as normal playing and leaves the plugin alone. The next one, from
    // 100 to 201, is 101 ms and brings the chain to the state of the events before it.
    view->OnTime(100);
    EXPECT_FALSE(plugin->IsBypassed());
    view->OnTime(201);
    EXPECT_TRUE(plugin->IsBypassed());
}

TEST_F(TrackViewListeners, LoudnessRulesOfClipsAndOfQuietRegionsAfterANeighbour)
{
    AddTrack("A");
    Region* before = AddRegion(0, 1000, 4000);
    Region* quiet = AddRegion(0, 6000, 2000);
    Region* alone = AddRegion(0, 20000, 2000);
    CreateView(wxSize(900, 400));

    // A clip within 0.1 dB of the target: nothing; 2 dB away: one item per region.
    N::Ref<Clip> clip(new Clip);
    // Two regions with different gains in one clip: the clip is measured as a whole, so the
    // difference is added to each region's own gain.
    auto* first = new Region(0, UString("one"), 1000, 0);
    first->SetClipGain(1.0);
    clip->AddRegion(first);
    clip->AddRegion(new Region(0, UString("two"), 1000, 1000));
    view->OnLoudness(clip.get(), 0, -16.05f, 0.0f);
    EXPECT_TRUE(view->GetAnimations().empty());
    view->OnLoudness(clip.get(), 0, -18.0f, 0.0f);
    ASSERT_EQ(view->GetAnimations().size(), 2u);
    // -16 - (-18) = 2 dB on top of the gains of 1 and 0 dB gives 3 and 2, and the balance within
    // the clip stays.
    EXPECT_DOUBLE_EQ(view->GetAnimations()[0]->target, 3.0);
    EXPECT_DOUBLE_EQ(view->GetAnimations()[1]->target, 2.0);
    DropPending();

    // Too quiet to reach the target: a predecessor ending within 2 s gives its gain (or its
    // pending target); a region without one is flagged.
    before->SetClipGain(2.0);
    // -40 dB would need +24 dB, above the limit of 20. The region before ends at 5000 ms, 1 s
    // ahead of this one, so its 2 dB are taken instead.
    view->OnLoudness(quiet, 0, -40.0f, 0.0f);
    ASSERT_EQ(view->GetAnimations().size(), 1u);
    EXPECT_DOUBLE_EQ(view->GetAnimations()[0]->target, 2.0);
    EXPECT_FALSE(view->GetAnimations()[0]->outOfRange);
    // The nearest region before this one ends at 8000 ms, 12 s earlier and too far to borrow from,
    // so the full 24 dB stay as a flagged target.
    view->OnLoudness(alone, 0, -40.0f, 0.0f);
    ASSERT_EQ(view->GetAnimations().size(), 2u);
    EXPECT_DOUBLE_EQ(view->GetAnimations()[1]->target, 24.0);
    EXPECT_TRUE(view->GetAnimations()[1]->outOfRange);
}

TEST_F(TrackViewListeners, AnalysisStatusReachesTheUiThreadAsItsEvents)
{
    AddTrack("A");
    AddTrack("Voice");
    CreateView(wxSize(900, 400));
    std::vector<std::pair<int, std::string>> seen;
    auto record = [&](wxCommandEvent& event) {
        // Both event kinds go into one list: an analysis event keeps its number, a voice profile
        // event becomes -10 minus it, so its 1 reads as -11.
        seen.emplace_back(event.GetEventType() == TrackViewAnalysisEvent ? event.GetInt() : -10 - event.GetInt(),
            event.GetString().ToStdString());
        // Skipping passes the event on to the view's own handler, which shows the message answered
        // below.
        event.Skip();
    };
    view->Bind(TrackViewAnalysisEvent, record);
    view->Bind(TrackViewVoiceProfileEvent, record);
    // The applied profile's message is answered.
    MessageBoxAnswer answer(wxID_OK);
    Track* voice = Session::GetCurrent()->GetTracks()[1];
    std::thread worker([&] {
        view->OnAnalyzeStatus(voice, nullptr, 1);
        view->OnAnalyzeStatus(voice, nullptr, 2);
    });
    worker.join();
    // The worker has finished, yet nothing has arrived: the callbacks only queue their events, and
    // the wait below lets this thread deliver them in order.
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(WaitFor([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[0], std::make_pair(1, std::string("Voice")));
    EXPECT_EQ(seen[1], std::make_pair(-11, std::string("Voice")));
}
