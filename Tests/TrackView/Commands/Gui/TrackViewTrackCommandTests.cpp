// The track commands: Add Track at the press point, Delete Track with its question, linking,
// Split Stereo onto new or free tracks, Split by Speaker from a transcript, each one undo step
// that undoes and redoes; and the voice-profile events (the learnt profiler's editor, the
// message of an applied profile).
#include "ModalAnswers.h"
#include "TrackViewFixture.h"

#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Effects/Plugins/PluginFrame.h"
#include "Effects/TestEffects.h"
#include "Engine/Analysis/AnalyzeTask.h"
#include "Foundation/Events/ProgramEvents.h"
#include "Foundation/Tasks/TaskManager.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Transcription/Transcription.h"
#include "TrackView/Commands/TrackCommand.h"

#include <wx/cmdproc.h>
#include <wx/filename.h>

#include <string>
#include <thread>
#include <vector>

using namespace TrackViewTest;

namespace {

// Points the audio pool at a folder inside the test's own directory, so that files written by a
// split do not land in the user's folder. The tests send menu commands and compare snapshots of
// names, regions and links before the command, after undo and after redo.
class TrackViewTrackCommands : public TrackViewFixture {
protected:
    void SetUp() override
    {
        TrackViewFixture::SetUp();
        // Must be read before SetAudioPath replaces it, since TearDown puts this value back.
        savedFolder = AudioPool::Get()->GetFolder();
        audioFolder = wxString::FromUTF8(dir.File("audio"));
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs; the
        // folder to restore is already saved by then.
        ASSERT_TRUE(wxFileName::Mkdir(audioFolder, 0755, wxPATH_MKDIR_FULL));
        AudioPool::Get()->SetAudioPath(audioFolder, false, false);
    }

    void TearDown() override
    {
        // Background tasks may still use the tracks and files that the base class is about to
        // clear, so they get time to finish first.
        WaitFor([] { return TaskManager::Get()->IsEmpty(); }, 10000);
        TrackViewFixture::TearDown();
        AudioPool::Get()->SetAudioPath(savedFolder, false, false);
    }

    // Asks the view at the time of the call, so CreateView must come first, and a test that
    // replaces its view gets the new one's history.
    wxCommandProcessor* History() { return view->GetCommandProcessor(); }
    Session::TrackArray& Tracks() { return Session::GetCurrent()->GetTracks(); }

    // Copies the names into plain strings, so a list taken earlier stays as it was while commands
    // add, remove or rename tracks.
    std::vector<std::string> TrackNames()
    {
        std::vector<std::string> names;
        for (Track* track : Tracks())
            names.push_back(track->GetName().c_str());
        return names;
    }

    // Each track's regions as "name@start+length", by track.
    std::vector<std::vector<std::string>> Layout()
    {
        std::vector<std::vector<std::string>> layout;
        for (Track* track : Tracks()) {
            std::vector<std::string> row;
            for (Region* region : *track)
                row.push_back(std::string(region->GetName().c_str()) + "@"
                    + std::to_string(region->GetStart()) + "+" + std::to_string(region->GetLength()));
            // Makes the comparison independent of the order in which undo puts regions back. The
            // order is that of text, not of time: "A@10000+5" comes before "A@5000+5".
            std::sort(row.begin(), row.end());
            layout.push_back(row);
        }
        return layout;
    }

    // A stereo region over a 16-bit WAV file of the length at 8000 Hz.
    Region* AddStereoRegion(int track, int startMs, int lengthMs, const char* name)
    {
        const std::string path = dir.File(name);
        // At 8000 Hz a millisecond is 8 frames, so 3000 ms give 24000 frames.
        const uint64_t frames = uint64_t(lengthMs) * 8;
        auto* writer = new AudioFile(UString(path.c_str()), frames, false, 2, 8000, 2);
        // The two channels are interleaved, so the buffer needs two samples a frame: 48000 for
        // 24000 frames.
        std::vector<int16_t> data(size_t(frames) * 2, int16_t(4000));
        writer->Write(data.data(), frames, 0);
        writer->EndWrite(UString());
        writer->Release();
        // Opens the finished file again by its path; the writer has to be ended and released
        // before this.
        auto* file = new AudioFile(UString(path.c_str()), 0, 1);
        files.push_back(file);
        AudioPool::Get()->AppendFile(file);
        auto* region = new Region(track, file, startMs);
        // Puts the region into the track without a command, so the history stays empty and a
        // test's first undo step is the command it sends.
        Tracks()[size_t(track)]->push_back(region);
        return region;
    }

    // Presses the header of a track (the press point the track commands read).
    void PressAt(int track) { view->SetPressPoint(wxPoint(20, view->GetTrackY(track) + 5)); }

    wxString savedFolder;
    wxString audioFolder;
};

} // namespace

TEST_F(TrackViewTrackCommands, AddTrackInsertsAtThePressedHeaderAndUndoes)
{
    for (const char* name : { "A", "B", "C", "D" })
        AddTrack(name);
    CreateView(wxSize(900, 700));
    // The new track takes the place of the pressed one: pressing "C" at index 2 puts it at 2 and
    // moves "C" to 3.
    PressAt(2);
    ASSERT_TRUE(SendMenu(6141));
    // The number in the name does not follow the place: the fifth track is "Track 5" although it
    // stands third.
    EXPECT_EQ(TrackNames(), (std::vector<std::string> { "A", "B", "Track 5", "C", "D" }));
    EXPECT_EQ(view->GetCurrentTrack(), 2);
    EXPECT_EQ(view->GetMeterCount(), 5u);
    // Track numbers must follow the array after an insertion in the middle, so "C" and "D" have to
    // be renumbered.
    for (size_t i = 0; i < Tracks().size(); ++i)
        EXPECT_EQ(Tracks()[i]->GetNumber(), int(i));
    EXPECT_EQ(History()->GetCurrentCommand()->GetName(), "Add Track");

    // A press above the first track (the ruler) adds at the end; a master track is "Master".
    view->SetPressPoint(wxPoint(20, 2));
    ASSERT_TRUE(SendMenu(6142));
    EXPECT_EQ(TrackNames().back(), "Master");
    EXPECT_TRUE(Tracks().back()->IsMaster());

    // Two commands made two steps: the first undo takes the master track away, the second takes
    // "Track 5".
    ASSERT_TRUE(History()->Undo());
    ASSERT_TRUE(History()->Undo());
    EXPECT_EQ(TrackNames(), (std::vector<std::string> { "A", "B", "C", "D" }));
    // One redo brings back the step undone last, so "Track 5" returns without the master track.
    ASSERT_TRUE(History()->Redo());
    EXPECT_EQ(TrackNames(), (std::vector<std::string> { "A", "B", "Track 5", "C", "D" }));
}

TEST_F(TrackViewTrackCommands, AddTrackAfterATrackNamesItAfterThatTrack)
{
    AddTrack("Voice");
    AddTrack("Voice-2");
    AddTrack("Music");
    CreateView(wxSize(900, 700));
    wxCommandEvent add(wxEVT_MENU, 6141);
    // Here the event's number gives the place, with no press needed: 1 puts the track at index 1,
    // right after "Voice". Its name builds on "Voice", and as "Voice-2" is taken it becomes
    // "Voice-3".
    add.SetInt(1);
    ASSERT_TRUE(Send(add));
    EXPECT_EQ(TrackNames(), (std::vector<std::string> { "Voice", "Voice-3", "Voice-2", "Music" }));

    // A mouse edit's pending step stays as it is: the track gets a step of its own.
    TrackView::TrackCommand* pending = view->BeginCommand("Move");
    ASSERT_TRUE(Send(add));
    EXPECT_EQ(view->GetPendingCommand(), pending);
    EXPECT_EQ(History()->GetCurrentCommand()->GetName(), "Add Track");
    EXPECT_TRUE(pending->GetAddedRegions().empty());
    // The pending edit changed nothing, so ending it must not leave a step on top of the added
    // track; the undo that follows goes from five tracks back to four.
    view->EndEdit();
    ASSERT_TRUE(History()->Undo());
    EXPECT_EQ(TrackNames().size(), 4u);
}

TEST_F(TrackViewTrackCommands, DeleteTrackAsksAndUndoBringsItBackWithItsRegions)
{
    AddTrack("A");
    AddTrack("B");
    AddTrack("C");
    AddRegion(1, 1000, 2000);
    AddRegion(1, 5000, 1000);
    AddRegion(2, 0, 1000);
    CreateView(wxSize(900, 700));
    const auto before = Layout();
    Track* a = Tracks()[0];
    Track* b = Tracks()[1];
    Track* c = Tracks()[2];
    Track::ListList& links = Session::GetCurrent()->GetTrackLinks();
    links.clear();
    // Without b the first link becomes { a, c }, while the second would keep c alone and is
    // therefore dropped. Together they cover both outcomes of a deletion.
    links.push_back(std::make_unique<Track::List>(Track::List { a, b, c }));
    links.push_back(std::make_unique<Track::List>(Track::List { b, c }));
    // Copies the lists themselves, so the comparisons look at which tracks are linked and not at
    // the addresses of the link objects.
    const auto linked = [&links] {
        std::vector<Track::List> lists;
        for (const auto& link : links)
            lists.push_back(*link);
        return lists;
    };

    // Has to exist before the command is sent, because the question is modal and would otherwise
    // wait for a user.
    MessageBoxAnswer answer(wxID_NO);
    PressAt(1);
    ASSERT_TRUE(SendMenu(6143));
    ASSERT_EQ(answer.shown.size(), 1u);
    EXPECT_EQ(answer.shown[0].message,
        "You are about to delete a track that contains regions. Do you want to continue?");
    // Answering No must leave both the regions and the tracks as they were.
    EXPECT_EQ(Layout(), before);
    EXPECT_EQ(TrackNames().size(), 3u);

    answer.SetAnswer(wxID_YES);
    // The press point is still on "B", so the same command asks about the same track again, this
    // time with Yes.
    ASSERT_TRUE(SendMenu(6143));
    EXPECT_EQ(TrackNames(), (std::vector<std::string> { "A", "C" }));
    // A region stores its track's index, so the region of "C" has to go from 2 to 1 when "C" moves
    // up.
    EXPECT_EQ(Tracks()[1]->front()->GetTrack(), 1);
    EXPECT_EQ(view->GetCurrentTrack(), 0);
    // No link keeps the deleted track; a link left with one track goes.
    EXPECT_EQ(linked(), (std::vector<Track::List> { { a, c } }));

    ASSERT_TRUE(History()->Undo());
    EXPECT_EQ(TrackNames(), (std::vector<std::string> { "A", "B", "C" }));
    EXPECT_EQ(Layout(), before);
    // The lists hold the original track pointers, so undo must bring back the same Track object
    // for "B"; an equal copy would fail here.
    EXPECT_EQ(linked(), (std::vector<Track::List> { { a, b, c }, { b, c } }));
    // After undo "C" is at index 2 again, and its region has to say so too.
    for (size_t t = 0; t < Tracks().size(); ++t)
        for (Region* region : *Tracks()[t])
            EXPECT_EQ(region->GetTrack(), int(t));
    ASSERT_TRUE(History()->Redo());
    EXPECT_EQ(TrackNames(), (std::vector<std::string> { "A", "C" }));
    EXPECT_EQ(linked(), (std::vector<Track::List> { { a, c } }));
    // The last part deletes "A", which the remaining link still names, so it starts without links.
    links.clear();

    // An empty track goes without a question.
    PressAt(0);
    ASSERT_TRUE(SendMenu(6143));
    EXPECT_EQ(TrackNames(), (std::vector<std::string> { "C" }));
    // Still the No and the Yes from above: neither the redo nor the deletion of the empty track
    // asked again.
    EXPECT_EQ(answer.shown.size(), 2u);
}

TEST_F(TrackViewTrackCommands, LinkTracksLinksTheSelectedTracksAndUnlinkRemovesOnlyTheCurrentLink)
{
    for (const char* name : { "A", "B", "C", "D" })
        AddTrack(name);
    CreateView(wxSize(900, 700));
    Track::ListList& links = Session::GetCurrent()->GetTrackLinks();
    links.clear();
    view->SelectTrack(2, 0, false, false, true, false);
    // With Control held the track joins the selection instead of replacing it, which leaves tracks
    // 2 and 3 selected for the link command.
    view->SelectTrack(3, wxMOD_CONTROL, false, false, true, false);
    ASSERT_TRUE(view->HasTrackFlags());
    ASSERT_TRUE(SendMenu(6332));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(*links[0], (Track::List { Tracks()[2], Tracks()[3] }));

    // A second link makes the unlink command choose. Track 0 becomes current, so { 0, 1 } has to
    // go and { 2, 3 } has to stay.
    links.push_back(std::make_unique<Track::List>(Track::List { Tracks()[0], Tracks()[1] }));
    view->SelectTrack(0, 0, false, false, true, false);
    ASSERT_TRUE(SendMenu(6333));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(*links[0], (Track::List { Tracks()[2], Tracks()[3] }));
    // Linking and unlinking change the session directly and leave no undo step, unlike the other
    // track commands here.
    EXPECT_EQ(History()->GetCurrentCommand(), nullptr);
    // The links belong to the session, not to the view, so they are emptied before the test's
    // tracks go away.
    links.clear();
}

TEST_F(TrackViewTrackCommands, SplitStereoPutsTheRightChannelSixDecibelsLowerOnTheNextTrack)
{
    const struct {
        const char* what;
        bool nextTrackFree;
        std::vector<std::string> names;
    } cases[] = {
        { "last track", false, { "Music", "Voice", "Voice-2" } },
        { "free next track", true, { "Music", "Voice", "Spare" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AddTrack("Music");
        AddTrack("Voice");
        if (c.nextTrackFree)
            AddTrack("Spare");
        // Each case has its own file name, so the second cannot pick up files that the first left
        // in the folder.
        Region* stereo = AddStereoRegion(1, 1000, 3000, c.nextTrackFree ? "Free.wav" : "Last.wav");
        // A gain other than zero shows that the 6 dB are taken off the region's own gain: -2 - 6 =
        // -8, on both sides.
        stereo->SetGain(false, -2.0);
        CreateView(wxSize(900, 700));
        view->SelectRegion(stereo, false, false, false);
        // A new update event starts out as not enabled, so a true result means that a handler ran
        // and allowed the command for this selection.
        wxUpdateUIEvent update(6179);
        view->ProcessWindowEvent(update);
        EXPECT_TRUE(update.GetEnabled());

        ASSERT_TRUE(SendMenu(6179));
        EXPECT_EQ(TrackNames(), c.names);
        ASSERT_EQ(Tracks()[1]->size(), 1u);
        ASSERT_EQ(Tracks()[2]->size(), 1u);
        // Both pointers are kept so that the redo can be checked to bring back these very regions
        // and not newly made ones.
        Region* left = Tracks()[1]->front();
        Region* right = Tracks()[2]->front();
        const std::string base = c.nextTrackFree ? "Free" : "Last";
        EXPECT_EQ(std::string(left->GetName().c_str()), base + " - L");
        EXPECT_EQ(std::string(right->GetName().c_str()), base + " - R");
        // The right channel gets a mono file of its own.
        EXPECT_TRUE(right->GetFile()->GetName().ToWxString().EndsWith("R.wav"));
        EXPECT_EQ(right->GetFile()->GetChannels(), 1);
        EXPECT_DOUBLE_EQ(left->GetGain(), -8.0);
        EXPECT_DOUBLE_EQ(right->GetGain(), -8.0);
        EXPECT_EQ(right->GetStart(), 1000);
        EXPECT_EQ(right->GetTrack(), 2);
        // The command's name may go on after a colon, so the comparison covers just the part in
        // front of it.
        EXPECT_EQ(History()->GetCurrentCommand()->GetName().BeforeFirst(':'), "Split Stereo");

        ASSERT_TRUE(History()->Undo());
        // One undo takes back the regions and the added track together: three tracks become two in
        // the first case and stay three in the second.
        EXPECT_EQ(TrackNames().size(), c.nextTrackFree ? 3u : 2u);
        ASSERT_EQ(Tracks()[1]->size(), 1u);
        EXPECT_EQ(Tracks()[1]->front(), stereo);
        if (c.nextTrackFree) {
            EXPECT_TRUE(Tracks()[2]->empty());
        }
        ASSERT_TRUE(History()->Redo());
        EXPECT_EQ(TrackNames(), c.names);
        EXPECT_EQ(Tracks()[2]->front(), right);
        EXPECT_EQ(Tracks()[1]->front(), left);

        // Tasks that may still use these regions have to end before the view and the tracks are
        // removed for the next case.
        WaitFor([] { return TaskManager::Get()->IsEmpty(); }, 10000);
        DestroyView();
        // The next case counts its tracks from index 0 again.
        ClearSessionTracks();
    }
}

TEST_F(TrackViewTrackCommands, SplitStereoOfRegionsOnTwoTracksRedoesEachTrackInItsPlace)
{
    AddTrack("One");
    AddTrack("Two");
    Region* first = AddStereoRegion(0, 0, 2000, "First.wav");
    Region* second = AddStereoRegion(1, 0, 2000, "Second.wav");
    CreateView(wxSize(900, 700));
    view->SelectRegion(first, false, false, false);
    view->SelectRegion(second, false, false, false);
    ASSERT_TRUE(SendMenu(6179));
    // The added tracks shift what lies below them: "Two" moves from index 1 to 2, and its right
    // channel goes to 3. Redo has to insert both tracks in places that give the same order again.
    const std::vector<std::string> split { "One", "One-2", "Two", "Two-2" };
    EXPECT_EQ(TrackNames(), split);
    const auto layout = Layout();
    EXPECT_EQ(layout[3], (std::vector<std::string> { "Second - R@0+2000" }));
    // Both regions were split by one command, so a single undo removes both added tracks.
    ASSERT_TRUE(History()->Undo());
    EXPECT_EQ(TrackNames(), (std::vector<std::string> { "One", "Two" }));
    ASSERT_TRUE(History()->Redo());
    EXPECT_EQ(TrackNames(), split);
    EXPECT_EQ(Layout(), layout);
}

TEST_F(TrackViewTrackCommands, SplitBySpeakerSendsEachSpeakersPartsToTheirTrack)
{
    AddTrack("Anna");
    // This track is empty, so it is free for the second speaker, whose name it then takes.
    AddTrack("Music");
    Region* region = AddRegion(0, 1000, 6000);
    region->SetName(UString("Talk"));
    // Times are in seconds from the region's start, as start and length: "Hi" lies at 1000 + 2000
    // = 3000 and ends at 3500. "there" names no speaker and stays with Anna, who spoke before it.
    Transcribe(region,
        { { "Hello", 0.0, 0.5, "Anna" }, { "there", 0.6, 0.4 }, { "Hi", 2.0, 0.5, "Ben" },
            { "yes", 4.0, 0.5, "Anna" } });
    CreateView(wxSize(900, 700));
    view->SelectRegion(region, false, false, false);
    wxUpdateUIEvent update(6180);
    view->ProcessWindowEvent(update);
    EXPECT_TRUE(update.GetEnabled());
    const auto before = Layout();

    ASSERT_TRUE(SendMenu(6180));
    // Anna to 1000 (no word before), Ben from the middle of the pause 2000..3000, Anna again
    // from the middle of 3500..5000, to the region's end.
    EXPECT_EQ(TrackNames(), (std::vector<std::string> { "Anna", "Ben" }));
    // The cuts fall at (2000 + 3000) / 2 = 2500 and (3500 + 5000) / 2 = 4250. The parts are 1500,
    // 1750 and 2750 long, which add up to the region's 6000, so nothing is lost or doubled.
    EXPECT_EQ(Layout(),
        (std::vector<std::vector<std::string>> {
            { "Talk@1000+1500", "Talk@4250+2750" }, { "Talk@2500+1750" } }));
    Region* ben = Tracks()[1]->front();
    // The part begins 2500 - 1000 = 1500 into the original region, so it must read its audio from
    // there.
    EXPECT_EQ(ben->GetOffset(), 1500);
    EXPECT_EQ(ben->GetTrack(), 1);
    EXPECT_EQ(History()->GetCurrentCommand()->GetName().BeforeFirst(':'), "Split by Speaker");

    ASSERT_TRUE(History()->Undo());
    // The track's new name belongs to the step as well: undo turns "Ben" back into "Music".
    EXPECT_EQ(TrackNames(), (std::vector<std::string> { "Anna", "Music" }));
    EXPECT_EQ(Layout(), before);
    ASSERT_TRUE(History()->Redo());
    EXPECT_EQ(TrackNames(), (std::vector<std::string> { "Anna", "Ben" }));
    EXPECT_EQ(Tracks()[1]->front(), ben);
}

TEST_F(TrackViewTrackCommands, SplitBySpeakerAddsTracksWhenNoneIsFree)
{
    AddTrack("Voice");
    Region* region = AddRegion(0, 0, 4000);
    // Three speakers and a single track: the first speaker keeps the region's track, and the other
    // two need new ones.
    Transcribe(
        region, { { "word", 0.0, 0.5, "Ann" }, { "word", 1.0, 0.5, "Bo" }, { "word", 2.0, 0.5, "Cy" } });
    CreateView(wxSize(900, 700));
    view->SelectRegion(region, false, false, false);
    ASSERT_TRUE(SendMenu(6180));
    EXPECT_EQ(TrackNames(), (std::vector<std::string> { "Ann", "Bo", "Cy" }));
    for (size_t t = 0; t < 3; ++t)
        EXPECT_EQ(Tracks()[t]->size(), 1u) << t;
    // The split, then the one step that added both tracks.
    ASSERT_TRUE(History()->Undo());
    // The first undo takes back the split and the speakers' names but leaves the two added tracks
    // under the names they were created with.
    EXPECT_EQ(TrackNames(), (std::vector<std::string> { "Voice", "Voice-2", "Voice-3" }));
    ASSERT_TRUE(History()->Undo());
    EXPECT_EQ(TrackNames(), (std::vector<std::string> { "Voice" }));
    // The original region object is back in its track, not one joined together from the parts.
    EXPECT_EQ(Tracks()[0]->front(), region);
}

TEST_F(TrackViewTrackCommands, ProfileEventsRepaintTellAndOpenTheProfilersEditor)
{
    AddTrack("A");
    AddTrack("Voice");
    CreateView(wxSize(900, 400));
    MessageBoxAnswer answer(wxID_OK);
    Track* voice = Tracks()[1];
    auto log = std::make_shared<TestEffects::EffectLog>();
    N::Ref<Plugin> profiler(new Plugin(TestEffects::TestEffect::Create({}, log), 1, UString()));
    // The status calls come from a worker thread, where windows must not be opened, so the view
    // has to pass the work to the main thread. The first call carries the profiler whose editor
    // should open; the second has none and leads to the message.
    std::thread worker([&] {
        view->OnAnalyzeStatus(voice, profiler.get(), 1);
        view->OnAnalyzeStatus(voice, nullptr, 2);
    });
    // The thread uses local variables by reference, so it must end before they do. The main thread
    // is blocked until then and handles the results afterwards, in WaitFor.
    worker.join();
    ASSERT_TRUE(WaitFor([&] { return !answer.shown.empty(); }));
    ASSERT_EQ(answer.shown.size(), 1u);
    EXPECT_EQ(answer.shown[0].message, "Profile applied to track: \"Voice\".");
    EXPECT_EQ(answer.shown[0].title, "Voice Profiler");
    // Needs no wait of its own, because the call for the editor was made before the one for the
    // message that has just arrived.
    auto* editor = dynamic_cast<PluginFrame*>(profiler->GetEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetTitle(), "Test Gain - Voice");
    EXPECT_TRUE(profiler->CloseEditor());
    // wxWidgets deletes a closed top-level window in idle time, so an idle pass lets the frame go
    // before the test ends.
    wxTheApp->ProcessIdle();
}

TEST_F(TrackViewTrackCommands, ProfilesRunOnTheCurrentTracksProfilerAndReportTheirEnd)
{
    AddTrack("Music");
    AddTrack("Voice");
    AddRegion(1, 0, 1500);
    CreateView(wxSize(900, 400));
    MessageBoxAnswer answer(wxID_OK);
    // A track without regions asks nothing.
    view->SelectTrack(0, 0, false, false, false, false);
    ASSERT_TRUE(SendMenu(6385));
    // The command counts as handled, yet it must not add a profiler to a track that has nothing to
    // analyse.
    EXPECT_EQ(Tracks()[0]->GetEffects(), nullptr);

    view->SelectTrack(1, 0, false, false, false, false);
    ASSERT_TRUE(SendMenu(6385));
    // The track got its profiler, which the analysis runs through.
    ASSERT_NE(Tracks()[1]->GetEffects(), nullptr);
    ASSERT_EQ(Tracks()[1]->GetEffects()->GetCount(), 1u);
    // Kept for the second half: learning must open the editor of this same plugin, not of another
    // one added to the track.
    auto* profiler = static_cast<Plugin*>(Tracks()[1]->GetEffects()->Item(0));
    EXPECT_EQ(profiler->GetUid(), Plugin::ParseId(UString("qsft")));
    // The analysis runs in the background, hence the longer limit.
    ASSERT_TRUE(WaitFor([&] { return !answer.shown.empty(); }, 20000));
    // As the first message shown, it also proves that the track without regions caused none.
    EXPECT_EQ(answer.shown[0].message, "Profile applied to track: \"Voice\".");
    EXPECT_EQ(answer.shown[0].title, "Voice Profiler");

    // Learning ends with the profiler's editor open, titled with the track.
    ASSERT_TRUE(SendMenu(6302));
    ASSERT_TRUE(WaitFor([&] { return profiler->GetEditor() != nullptr; }, 20000));
    auto* editor = dynamic_cast<PluginFrame*>(profiler->GetEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetTitle(), profiler->GetDisplayName().ToWxString() + " - Voice");
    // Learning reports its end through the editor alone, so the count stays at the one message
    // from applying the profile.
    EXPECT_EQ(answer.shown.size(), 1u);
    profiler->CloseEditor();
    wxTheApp->ProcessIdle();
}
