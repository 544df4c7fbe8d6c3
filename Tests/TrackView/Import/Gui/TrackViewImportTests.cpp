// Files and sessions imported into a view in a frame: the rows, markers and tracks after
// ImportFiles and ImportSession, the sample-rate question, and the session saved before, after
// undo and after redo.
#include "TrackViewEditFixture.h"

#include "AudioFiles/WavTestSupport.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/Progress.h"
#include "Support/LogCapture.h"
#include "TrackView/Commands/TrackCommand.h"
#include "Foundation/Text/TextUtils.h"
#include "TrackView/Commands/TrackViewDialogs.h"

#include <wx/dir.h>
#include <wx/ffile.h>

#include <cstdio>
#include <memory>
#include <utility>

using namespace TrackViewTest;

namespace {

// Runs a real view through imports and exports and compares rows, markers, undo steps and written
// files with literal expectations. A test fills the current session, creates the view on it and
// acts through ImportFiles, ImportSession or a menu command. The choosers are answered by
// functions that read function-local statics, so an answer lasts until it is put back.
// WriteSession borrows the current session and leaves it without tracks and markers, so it has to
// run before a test adds its own. The TrackFileNames tests need no view: they check how a pattern
// becomes file names and is learnt from one.
class TrackViewImport : public TrackViewEditFixture {
protected:
    void SetUp() override
    {
        TrackViewEditFixture::SetUp();
        // No level analysis still running on the files when a test ends.
        AutomaticLeveling() = false;
    }

    void TearDown() override
    {
        // The hook set by a test captures that test's locals by reference. They are gone by now,
        // so the hook must not outlive the test.
        TrackView::PromptSampleRateHook() = nullptr;
        GetTrackViewDialogHooks().RunImportChooser = nullptr;
        // The list is static and the tests only append to it, so paths left here would be imported
        // by the next test too.
        Chosen() = wxArrayString();
        AutomaticLeveling() = true;
        TrackViewEditFixture::TearDown();
    }

    // What the Import chooser answers.
    static wxArrayString& Chosen()
    {
        // AnswerImport is a static function without a fixture to read from, so its answer is kept
        // in a static as well.
        static wxArrayString paths;
        return paths;
    }
    static int AnswerImport(wxWindow*, const wxString&, wxArrayString& paths)
    {
        paths = Chosen();
        // An empty list stands for a cancelled chooser, so a test cancels by clearing Chosen().
        return paths.empty() ? wxID_CANCEL : wxID_OK;
    }

    wxString LastStepName()
    {
        // Needs at least one step in the history, as GetLast gives no node for an empty list. The
        // name is cut at the first colon; one without a colon is returned whole.
        const auto* step = static_cast<const wxCommand*>(History()->GetCommands().GetLast()->GetData());
        return step->GetName().BeforeFirst(':');
    }

    // Writes another session: one track per entry of lengths (a region of that many ms at 0,
    // none for 0), a master track with a region when master is set, and markers at the times.
    // The current session's tracks and markers are emptied again afterwards.
    std::string WriteSession(const char* name, const std::vector<int>& lengths, const std::vector<int>& markers,
        bool master = false)
    {
        ClearSessionTracks();
        Markers::Get()->Clear();
        for (size_t t = 0; t < lengths.size(); ++t) {
            AddTrack(("Other " + std::to_string(t + 1)).c_str());
            if (lengths[t] > 0)
                AddRegion(int(t), 0, lengths[t]);
        }
        if (master) {
            Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
            // The size is read before the push, so it equals the index the master track then has.
            tracks.push_back(new Track(UString("Master"), int32_t(tracks.size()), Track::kMaster));
            // The master gets a region of its own so that the import test can tell that nothing of
            // it is brought over.
            AddRegion(int(tracks.size()) - 1, 0, 2000);
        }
        for (int time : markers)
            Markers::Get()->Add(time, -1, wxString(), false);
        const std::string path = dir.File(name);
        // A failed save is reported with EXPECT because gtest's ASSERT macros can only return from
        // a void function, and this one returns the path.
        EXPECT_TRUE(Session::GetCurrent()->Save(UString(path.c_str()), true, false, false));
        ClearSessionTracks();
        Markers::Get()->Clear();
        return path;
    }
};

// ---------------------------------------------------------------------------------------------
// Files

TEST_F(TrackViewImport, AFileOfAnotherRateInAnEmptySessionAsksOnceAndCancelImportsNothing)
{
    Session::GetCurrent()->SetSampleRate(44100);
    AddTrack("A");
    CreateView(wxSize(1000, 300));
    std::vector<int> asked;
    // Captured by reference, so changing it later changes what the same hook answers.
    int answer = wxCANCEL;
    TrackView::PromptSampleRateHook() = [&](int rate) {
        asked.push_back(rate);
        return answer;
    };
    std::vector<AudioFile*> made;
    // The file's 48000 differs from the session's 44100 and there is no region yet, which is what
    // brings up the question.
    EXPECT_EQ(view->ImportFiles(UString(WriteTitledWav("first.wav", 48000, 1).c_str()), made, -1), nullptr);
    EXPECT_EQ(asked, std::vector<int> { 48000 });
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Steps(), 0u);

    answer = wxNO;
    made.clear();
    // The cancelled import left the session without regions, so the question comes a second time.
    // Answering no still imports but keeps the session at 44100, and the file of one second still
    // gives a region of 1000 ms.
    Region* region = view->ImportFiles(UString(WriteTitledWav("second.wav", 48000, 1).c_str()), made, -1);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(Session::GetCurrent()->GetSampleRate(), 44100);
    EXPECT_EQ(Row(0), "0+1000/0/0");
    EXPECT_EQ(Steps(), 1u);
    EXPECT_EQ(LastStepName(), "Import");

    // Not asked again, and with regions present not asked at all.
    view->SetAskSampleRate(true);
    // Moves the cursor past the first region, so the third file lands at 3000 and leaves 0 to 1000
    // as it was.
    view->LocateTo(3000, false);
    made.clear();
    ASSERT_NE(view->ImportFiles(UString(WriteTitledWav("third.wav", 48000, 1).c_str()), made, -1), nullptr);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(Row(0), "0+1000/0/0 3000+1000/0/0");
}

TEST_F(TrackViewImport, ImportedRegionsClearTheirSpanTakeTheTitleAndUndoAsOneStep)
{
    Session::GetCurrent()->SetSampleRate(44100);
    AddTrack("A");
    AddTrack("B");
    // Fills track B from 0 to 10000, so the import has something to clear. The 2 s file takes 0 to
    // 2000 and the old region keeps its last 8000 ms, starting at 2000.
    Cut(1, 0, 10000, 10000);
    CreateView(wxSize(1000, 300));
    const std::string before = Saved();
    std::vector<AudioFile*> made;
    // The title has a blank on either side, and the region's name is expected without them. Track
    // 1 is named explicitly, so track A must stay empty.
    Region* region = view->ImportFiles(UString(WriteTitledWav("news.wav", 44100, 2, " Morning News ").c_str()), made, 1);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(region->GetName(), UString("Morning News"));
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Row(1), "0+2000/0/0 2000+8000/0/0");
    EXPECT_EQ(view->GetSelectedRegions(), Region::List { region });
    ExpectUndoRedo(before, 0);
}

TEST_F(TrackViewImport, FilesBeyondTheLastTrackGetNewTracksNamedByTheirNumber)
{
    Session::GetCurrent()->SetSampleRate(44100);
    AddTrack("A");
    AddTrack("B");
    AddTrack("C");
    CreateView(wxSize(1000, 300));
    const std::string before = Saved();
    std::vector<AudioFile*> made;
    // Four channels come in as one pool file each, from the third track on.
    ASSERT_NE(view->ImportFiles(UString(WriteTitledWav("quad.wav", 44100, 1, nullptr, 4).c_str()), made, 2),
        nullptr);
    // The checks below index the tracks, so a wrong count ends the test here. The first file goes
    // to the existing track C and the other three need new tracks, which makes 3 + 3 = 6.
    ASSERT_EQ(made.size(), 4u);
    const Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
    ASSERT_EQ(tracks.size(), 6u);
    // Names count from one while the index counts from zero: the track at index 3 is "Track 4".
    // The expected text goes through the translation as well, so it holds in any language.
    for (int t = 3; t < 6; ++t)
        EXPECT_EQ(tracks[size_t(t)]->GetName(), UString(wxString::Format(_("Track %d"), t + 1)));
    EXPECT_EQ(Row(1), "");
    for (int t = 2; t < 6; ++t)
        EXPECT_EQ(Row(t), "0+1000/0/0") << t;
    EXPECT_EQ(Steps(), 1u);
    // Undo takes the regions; the added tracks are no step of their own and stay.
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    for (int t = 2; t < 6; ++t)
        EXPECT_EQ(Row(t), "") << t;
}

TEST_F(TrackViewImport, AFileThatCannotBeReadMakesNothingAndSaysSo)
{
    AddTrack("A");
    CreateView(wxSize(1000, 300));
    const std::string broken = dir.File("broken.wav");
    // The temporary wxFFile closes the file at the end of this statement, so the text is on disk
    // before the import opens it.
    wxFFile(wxString::FromUTF8(broken.c_str()), "wb").Write(wxString("not audio"));
    LogCapture log;
    std::vector<AudioFile*> made;
    EXPECT_EQ(view->ImportFiles(UString(broken.c_str()), made, -1), nullptr);
    EXPECT_EQ(log.Texts(wxLOG_Error).size(), 1u);
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Steps(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Sessions

TEST_F(TrackViewImport, ASessionOpensOneGapOnEveryTrackAndBringsItsNearMarkers)
{
    // The gap is the time opened at the cursor: from the other session's start to the last marker
    // taken, here beyond its last region end at 60000. With the cursor at 10000 a marker at 63000
    // arrives at 73000. The view's own marker at 5000 stays, and the one at 17000 moves by the gap
    // to 80000, or to 84000 when the gap is 67000.
    const struct {
        std::vector<int> markers;
        int gap;
        std::string markersAfter;
    } cases[] = {
        // 70 s lies more than 5 s beyond the session's 60 s: left behind.
        { { 63000, 70000 }, 63000, "5000 73000 80000" },
        // 67 s lies within 5 s of the 63 s taken before it.
        { { 63000, 67000 }, 67000, "5000 73000 77000 84000" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        // The second track is empty on purpose: the gap must open on track B although nothing is
        // inserted there.
        const std::string other = WriteSession("other.qstx", { 60000, 0, 30000 }, c.markers, true);
        AddTrack("A");
        AddTrack("B");
        // This region spans the cursor at 10000, so the import has to split it, while the region
        // on B starts behind the cursor and only moves.
        Add(0, 0, 20000);
        Add(1, 12000, 3000);
        Markers::Get()->Add(5000, -1, wxString(), false);
        Markers::Get()->Add(17000, -1, wxString(), false);
        CreateView(wxSize(1000, 300));
        view->LocateTo(10000, false);
        ASSERT_TRUE(view->ImportSession(UString(other.c_str())));
        // The right half of the split region starts at the end of the gap, for example 10000 +
        // 63000 = 73000. The imported region ends at 70000, so 3 s stay free in front of it.
        const std::string gap = std::to_string(c.gap), tail = std::to_string(10000 + c.gap);
        EXPECT_EQ(Row(0), "0+10000/0/0 10000+60000/0/0 " + tail + "+10000/0/0");
        EXPECT_EQ(Row(1), std::to_string(12000 + c.gap) + "+3000/0/0");
        // The third track is added, named as in the other session; the master brings nothing.
        const Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
        // Three, not four: the other session was written with a master track after its three
        // numbered ones.
        ASSERT_EQ(tracks.size(), 3u);
        EXPECT_EQ(tracks[2]->GetName(), UString("Other 3"));
        EXPECT_EQ(Row(2), "10000+30000/0/0");
        EXPECT_EQ(MarkerTimes(), c.markersAfter);
        EXPECT_EQ(LastStepName(), _("Import Session"));
        // Split, shift, new regions and markers all have to be in this single step, as one undo
        // below takes them back together.
        EXPECT_EQ(Steps(), 1u);
        // Undo gives back the rows and markers of before (the added track stays, empty), redo
        // those of after.
        const std::string rows = Row(0) + "|" + Row(1) + "|" + Row(2);
        EXPECT_TRUE(SendMenu(wxID_UNDO));
        EXPECT_EQ(Row(0) + "|" + Row(1) + "|" + Row(2), "0+20000/0/0|12000+3000/0/0|");
        EXPECT_EQ(MarkerTimes(), "5000 17000");
        EXPECT_TRUE(SendMenu(wxID_REDO));
        EXPECT_EQ(Row(0) + "|" + Row(1) + "|" + Row(2), rows);
        EXPECT_EQ(MarkerTimes(), c.markersAfter);
        // The next case writes another session and again expects one step and only its own rows
        // and markers, so view, tracks and markers are all put away here.
        DestroyView();
        ClearSessionTracks();
        Markers::Get()->Clear();
    }
}

TEST_F(TrackViewImport, AnUnreadableOrEmptySessionChangesNothing)
{
    // Two tracks without regions and one marker: neither is enough to make the session importable,
    // and the marker must not come over.
    const std::string empty = WriteSession("empty.qstx", { 0, 0 }, { 1000 });
    const std::string garbage = dir.File("garbage.qstx");
    wxFFile(wxString::FromUTF8(garbage.c_str()), "wb").Write(wxString("<Session><Tracks>"));
    AddTrack("A");
    Add(0, 0, 5000);
    Markers::Get()->Add(3000, -1, wxString(), false);
    CreateView(wxSize(1000, 300));
    view->LocateTo(1000, false);
    const std::string before = Saved();
    // The last path is a file the test never writes. Comparing the saved text also catches a track
    // added before the import gave up.
    for (const std::string& path : { empty, garbage, dir.File("missing.qstx") }) {
        EXPECT_FALSE(view->ImportSession(UString(path.c_str()))) << path;
        EXPECT_EQ(Saved(), before) << path;
        EXPECT_EQ(MarkerTimes(), "3000") << path;
        EXPECT_EQ(Steps(), 0u) << path;
    }
}

// ---------------------------------------------------------------------------------------------
// The Import command and the track file names

TEST_F(TrackViewImport, ThreeFilesImportedTogetherLieEndToEndAsOneStep)
{
    Session::GetCurrent()->SetSampleRate(44100);
    AddTrack("A");
    AddTrack("B");
    CreateView(wxSize(1000, 300));
    // The command takes the selected track, so the files are expected on B and none on A.
    view->SelectTrack(1, 0, false, false, false, false);
    view->LocateTo(1000, false);
    GetTrackViewDialogHooks().RunImportChooser = &AnswerImport;
    // Only "two.wav" starts with "tw" and gets 2 s, the others get 1 s. The unequal length shows
    // that each file starts at the end of the one before: 1000 + 1000 = 2000, then 2000 + 2000 =
    // 4000.
    for (const char* name : { "one.wav", "two.wav", "three.wav" })
        Chosen().Add(wxString::FromUTF8(WriteTitledWav(name, 44100, name[0] == 't' && name[1] == 'w' ? 2 : 1).c_str()));
    const std::string before = Saved();
    EXPECT_TRUE(SendMenu(6000));
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Row(1), "1000+1000/0/0 2000+2000/0/0 4000+1000/0/0");
    EXPECT_EQ(LastStepName(), "Import");
    ExpectUndoRedo(before, 0);

    // Cancelled: nothing.
    Chosen().clear();
    // A cancelled chooser still counts as a handled command, but the history keeps just the step
    // from before.
    EXPECT_TRUE(SendMenu(6000));
    EXPECT_EQ(Steps(), 1u);
}

TEST_F(TrackViewImport, ASessionChosenFirstIsImportedAlone)
{
    const std::string other = WriteSession("other.qstx", { 4000 }, {});
    AddTrack("A");
    CreateView(wxSize(1000, 300));
    GetTrackViewDialogHooks().RunImportChooser = &AnswerImport;
    // The order matters: the session is the first path, and the wave file behind it must be left
    // out. Otherwise there would be a second region or a second step.
    Chosen().Add(wxString::FromUTF8(other.c_str()));
    Chosen().Add(wxString::FromUTF8(WriteTitledWav("one.wav", 44100, 1).c_str()));
    EXPECT_TRUE(SendMenu(6000));
    EXPECT_EQ(Row(0), "0+4000/0/0");
    EXPECT_EQ(Steps(), 1u);
    EXPECT_EQ(LastStepName(), _("Import Session"));
}

// What the export chooser answers: the path in the folder, keeping the proposed name.
std::string& ExportFolderAnswer()
{
    static std::string folder;
    return folder;
}
int AnswerExport(wxWindow*, const wxString& name, int, wxString*, int, TrackViewExportChoice& choice)
{
    // The proposed name goes in unchanged, so a path separator left in it would lead out of the
    // folder and fail the folder check of the export test.
    choice.path = wxString::FromUTF8(ExportFolderAnswer().c_str()) + "/" + name + ".wav";
    return wxID_OK;
}

// The export's display: no window, driven by the worker's reports.
class QuietProgress : public ProgressHandler {
public:
    bool Update(int, const wxString&) override { return true; }
    void Finish() override { }
    bool IsDrivenByReports() const override { return true; }
};
// The hook that creates the display returns nothing, so the object is held here until the test
// drops it after the export.
std::unique_ptr<QuietProgress>& Progress()
{
    static std::unique_ptr<QuietProgress> progress;
    return progress;
}

// The duration ffprobe reads from a file, or empty when it reads none.
std::string ProbedDuration(const wxString& path)
{
    // The quotes keep a path with blanks, such as ".. x-1 Speak.wav", in one piece. Error output
    // is discarded, so an unreadable file gives an empty text instead of a message.
    std::string out = WavTest::RunCommand(
        "ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 '" + path.utf8_string() + "' 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

TEST_F(TrackViewImport, TheCommandsAreOfferedByTheirRules)
{
    AddTrack("A");
    CreateView(wxSize(1000, 300));
    // Sends the update event straight to the view and reads the state the handler left in it. A
    // wxUpdateUIEvent starts out disabled, so an id nobody handles also reads as not enabled.
    const auto update = [&](int id) {
        wxUpdateUIEvent event(id);
        event.SetEventObject(view);
        view->ProcessWindowEvent(event);
        return std::make_pair(event.GetEnabled(), event.GetText());
    };
    // Nothing yet: Export needs a region, Export Tracks a length and two tracks, Export Selection
    // a time selection or a selected region; the media item is imported.
    EXPECT_FALSE(update(6005).first);
    EXPECT_FALSE(update(6006).first);
    EXPECT_FALSE(update(6007).first);
    EXPECT_TRUE(update(6001).first);
    EXPECT_EQ(update(6001).second, _("Import &Media Item..."));

    Region* region = AddRegion(0, 0, 1000);
    // The region was added to the session directly, so the view has to work out the length that
    // Export Tracks depends on.
    view->UpdateSessionLength();
    EXPECT_TRUE(update(6005).first);
    EXPECT_FALSE(update(6007).first) << "one track";
    AddTrack("B");
    EXPECT_TRUE(update(6007).first);
    // Selecting the region changes two answers at once: there is now a selection to export, and
    // the media item command offers to replace instead of import.
    view->SelectRegion(region, false, false, false);
    EXPECT_TRUE(update(6006).first);
    EXPECT_EQ(update(6001).second, _("Replace &Media Item..."));
}

TEST_F(TrackViewImport, ExportTracksOfASessionNamedUpwardsWritesEveryFileInTheChosenFolder)
{
    AudioEngine::SetStreamFactory(&TestAudioStream::Make);
    GetPromptHooks().CreateProgressHandler = [](const wxString&) { Progress() = std::make_unique<QuietProgress>(); };
    Session::GetCurrent()->SetSampleRate(44100);
    // Holds a path separator. It has to become a blank in the file names, or the files would land
    // beside the chosen folder.
    Session::GetCurrent()->SetName(UString("../x"));
    AddTrack("Speak");
    AddTrack("Music");
    AddRegion(0, 0, 1000);
    AddRegion(1, 0, 1000);
    CreateView(wxSize(1000, 300));
    AudioEngine* engine = hub->EnsureEngine();
    const std::string folder = dir.File("out");
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(folder.c_str())));
    ExportFolderAnswer() = folder;
    GetTrackViewDialogHooks().RunExport = &AnswerExport;
    LogCapture log;
    EXPECT_TRUE(SendMenu(6007));
    engine->WaitForExport();
    // wxLog keeps messages from other threads until the main thread flushes them. Without this the
    // error check below could miss what the export worker logged.
    wxLog::FlushActive();
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty());
    // TearDown of this fixture puts back only the import hooks. The export's own are reset here,
    // ahead of the ASSERT that may leave the test early.
    GetTrackViewDialogHooks().RunExport = nullptr;
    GetPromptHooks().CreateProgressHandler = nullptr;

    // The track files, wherever they were written (the files of the regions aside; the names
    // begin with a dot).
    wxArrayString exported;
    const auto collect = [&] {
        wxArrayString written;
        // Searches the whole test directory and not just the chosen folder, so a file written in
        // the wrong place is found and then fails the path check.
        wxDir::GetAllFiles(wxString::FromUTF8(dir.Path().c_str()), &written, "*.wav", wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        exported.clear();
        for (const wxString& path : written)
            if (!wxFileName(path).GetName().StartsWith("r"))
                exported.Add(path);
        // Polled by WaitFor until both files exist. More than two also ends the waiting and is
        // caught by the exact count afterwards.
        return exported.size() >= 2;
    };
    EXPECT_TRUE(WaitFor(collect, 10000));
    // GetAllFiles promises no order. Sorted by path, "x-1" comes before "x-2", as in the expected
    // names.
    exported.Sort();
    ASSERT_EQ(exported.size(), 2u);
    const wxString expected[] = { ".. x-1 Speak.wav", ".. x-2 Music.wav" };
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(wxFileName(exported[k]).GetPath(), wxString::FromUTF8(folder.c_str())) << exported[k];
        EXPECT_EQ(wxFileName(exported[k]).GetFullName(), expected[k]);
        EXPECT_FALSE(ProbedDuration(exported[k]).empty()) << exported[k];
    }
    Progress().reset();
    AudioEngine::SetStreamFactory(nullptr);
}

TEST(TrackFileNames, ThePatternNamesTheFilesAndLearnsFromTheChosenName)
{
    // An empty pattern gives session, number and track, and an empty session drops out together
    // with its dash. "#1" counts from one and "#0" from zero, so number 3 becomes 4 or 3.
    // Characters that cannot be in a file name turn into blanks.
    const struct {
        const char* pattern;
        const char* session;
        int number;
        const char* track;
        const char* name;
    } names[] = {
        { "", "Show", 0, "Speak", "Show-1 Speak" },
        { "", "Show", 3, "Music", "Show-4 Music" },
        { "", "", 0, "Speak", "1 Speak" },
        { "TrackName take #1", "Show", 3, "Music", "Music take 4" },
        { "#0 TrackName", "Show", 3, "a/b*c", "3 a b c" },
    };
    for (const auto& c : names)
        EXPECT_EQ(TrackView::TrackFileName(c.pattern, c.session, c.number, c.track), c.name) << c.name;

    // Learning goes the other way: the parts of the chosen name that match session, number and
    // track become placeholders. With number 0, a "1" in the name is learnt as "#1" and a "0" as
    // "#0".
    const struct {
        const char* chosen;
        const char* session;
        int number;
        const char* track;
        bool learnt;
        const char* pattern;
    } learning[] = {
        { "Speak take 1", "Show", 0, "Speak", true, "TrackName take #1" },
        { "Show-1 Speak", "Show", 0, "Speak", true, "SessionName-#1 TrackName" },
        { "Show 0", "Show", 0, "Speak", true, "SessionName #0" },
        { "Mix 1", "Show", 0, "Mix 1", true, "TrackName" }, // the track's own name holds the number
        { "Anything", "Show", 0, "Speak", false, "before" },
    };
    for (const auto& c : learning) {
        // The starting value shows that a name without any known part leaves the pattern
        // untouched.
        wxString pattern = "before";
        EXPECT_EQ(TrackView::LearnTrackPattern(c.chosen, c.session, c.number, c.track, pattern), c.learnt) << c.chosen;
        EXPECT_EQ(pattern, c.pattern) << c.chosen;
    }
}

TEST(TrackFileNames, EveryTrackFileLiesInTheChosenFolder)
{
    // The session "../x" is made a valid name before it goes into the pattern.
    wxArrayString paths;
    wxString pattern;
    // The chosen path belongs to the first track, number 0. The pattern learnt from it names the
    // second file: number 3 gives "x-4 Music".
    ASSERT_TRUE(TrackView::MakeTrackExportPaths("/tmp/out/.. x-1 Speak.wav", MakeValidFileName(UString("../x")).ToWxString(),
        { 0, 3 }, { "Speak", "Music" }, pattern, paths));
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], "/tmp/out/.. x-1 Speak.wav");
    EXPECT_EQ(paths[1], "/tmp/out/.. x-4 Music.wav");
    EXPECT_EQ(pattern, "SessionName-#1 TrackName");

    // A pattern that would climb out of the folder is refused.
    LogCapture log;
    pattern = "../TrackName";
    // The chosen name matches neither the first track "Speak" nor its number, so nothing is learnt
    // and the given pattern stays in use.
    EXPECT_FALSE(TrackView::MakeTrackExportPaths("/tmp/out/Music.wav", "", { 0, 3 }, { "Speak", "Music" }, pattern, paths));
    // The list still held the two paths of the call above, so a refusal has to empty it.
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(log.Texts(wxLOG_Error).size(), 1u);
}

} // namespace
