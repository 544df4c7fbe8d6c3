// Saving from the main window: the title, the save-changes question with every answer in each
// state of the session, Save and Save As by file type, and the remembered folders. The question
// and the file chooser are answered through the prompt hooks.
#include "App/MainFrame/MainFrame.h"
#include "GuiSupport.h"
#include "PromptAnswers.h"

#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/Progress.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Document/Session.h"
#include "Session/Document/SessionTemplates.h"
#include "Session/Pool/AudioPool.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Text/ProductInfo.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "Support/FullDisk.h"
#include "Support/TempDir.h"
#include "TrackView/State/TrackView.h"

#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace {

// A session with a header and no content, enough for the files that must already exist on disk and
// for the backup a recovered frame is made from. The title test writes its own header instead,
// because there the Version text has to differ.
const char* const kSession
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" Samplerate=\"44100\">"
      "</Session>\n";

using Answers = AppTest::PromptAnswers;

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Reads the file as it is at the moment of the call. A file that cannot be opened gives an empty
// string and no error, so a poll may call this before the file has been written.
std::string ProgramText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The session, the stream factory and the prompt hooks outlive a single test, so SetUp and
// TearDown put them into a known state. SetUp makes no frame: the preferences and the backup file
// have to be in place before the constructor runs, so each test makes its frame itself once they
// are.
class SaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestAudioStream::Next() = {};
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        // MakeRecovered leaves a Backup entry in this file. Without the removal, a frame made by a
        // later test could start from that entry.
        std::filesystem::remove(PreferencesFile());
        answers.Install();
        // Session::GetCurrent() is shared by the tests. A name left over from an earlier one would
        // show up in the titles and in the name Save As offers.
        Session::GetCurrent()->SetModified(false);
        Session::GetCurrent()->SetName(UString());
    }
    void TearDown() override
    {
        // The frame goes first, while the prompt hooks and the stream factory are still in place
        // for its destructor. A test that made no frame leaves null here, and deleting null does
        // nothing.
        delete frame;
        frame = nullptr;
        answers.Uninstall();
        // The backup lies in the user data folder and not in the test's TempDir, so it would
        // otherwise survive into the next test.
        std::filesystem::remove(BackupPath());
        Session::GetCurrent()->SetModified(false);
        AudioEngine::SetStreamFactory(nullptr);
    }
    static std::string PreferencesFile() { return TestSupport::GetTestHome() + "/config/Quillstone.conf"; }
    static std::string BackupPath() { return std::string(GetUserDataFolder().c_str()) + "/Quillstone.backup"; }
    // A frame recovered from a backup that stands for the path.
    void MakeRecovered(const std::string& recordedPath)
    {
        // Both streams are temporaries that close at the end of their statement. The two files are
        // therefore complete on disk before the frame is constructed and looks for them.
        std::ofstream(BackupPath()) << kSession;
        std::ofstream(PreferencesFile()) << "Backup=" << recordedPath << "\n";
        frame = new MainFrame;
        // The ASSERT leaves only this helper. The calling test goes on, with frame already set, so
        // TearDown still deletes it.
        ASSERT_TRUE(frame->IsRecovered());
    }

    Answers answers;
    TempDir dir;
    // Owned by the fixture. A test that deletes it early must assign a new frame or null before it
    // ends, or TearDown deletes it a second time.
    MainFrame* frame = nullptr;
};

} // namespace

TEST_F(SaveTest, TheTitleNamesTheFileTheSessionOrItsTitle)
{
    frame = new MainFrame;
    Session* session = Session::GetCurrent();
    const std::string field = dir.File("Take.qstx");
    std::ofstream(field) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"XField 2.1\"></Session>\n";
    // The file's name without its extension wins over the session's name, so "Other" does not
    // appear for Morning Show.qstx. A file called ncc.qstx is the exception and gives way to the
    // session's name, as an empty path does. With neither a path nor a name the title is Untitled.
    const struct {
        const char* path;
        const char* sessionName;
        const char* title;
    } cases[] = {
        { "", "", "Untitled - Quillstone PRO" },
        { "/home/a/Morning Show.qstx", "Other", "Morning Show - Quillstone PRO" },
        { "/home/a/ncc.qstx", "Interview", "Interview - Quillstone PRO" },
        { "", "Interview", "Interview - Quillstone PRO" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        frame->SetDocumentPath(c.path);
        session->SetName(UString(c.sessionName));
        frame->SetTitleFromSession();
        EXPECT_EQ(frame->GetTitle(), c.title);
    }
    // A session an old field recorder wrote is titled by its name.
    ASSERT_TRUE(session->Open(UString(field), UString(dir.Path()), false));
    // Named after Open, so that nothing the opening does to the name can reach the check. The path
    // ends in Take.qstx, yet the title expected below is "Field Take": for this file the session's
    // name wins over the file's.
    session->SetName(UString("Field Take"));
    frame->SetDocumentPath(field);
    frame->SetTitleFromSession();
    EXPECT_EQ(frame->GetTitle(), "Field Take - Quillstone PRO");
    // The session lives on after the frame is deleted. Its name has to go, or the recovered frame
    // would not be untitled.
    session->SetName(UString());
    delete frame;
    // Recovered and untitled.
    MakeRecovered("");
    EXPECT_EQ(frame->GetTitle(), "Untitled (Recovered) - Quillstone PRO");
}

TEST_F(SaveTest, TheQuestionAnswersInEveryStateOfTheSession)
{
    const std::string saved = dir.File("Saved.qstx");
    const std::string readOnly = dir.File("Locked.qstx");
    const std::string chosen = dir.File("Chosen.qstx");
    // Only Cancel gives false, which stops whatever wanted to go on; No gives true and writes
    // nothing. Yes writes in place when there is a writable file, and goes through Save As when
    // there is no path or the file is read-only. A recovered session with a recorded path is
    // written to that path without a chooser.
    const struct {
        const char* state; // untitled, saved, read-only, recovered
        int answer;
        bool result;
        bool choosers; // Save As was shown
        const char* written; // the file written, or ""
    } cases[] = {
        { "untitled", wxCANCEL, false, false, "" },
        { "untitled", wxNO, true, false, "" },
        { "untitled", wxYES, true, true, "Chosen" },
        { "saved", wxYES, true, false, "Saved" },
        { "saved", wxNO, true, false, "" },
        { "read-only", wxYES, true, true, "Chosen" },
        { "recovered", wxCANCEL, false, false, "" },
        { "recovered", wxNO, true, false, "" },
        { "recovered", wxYES, true, false, "Saved" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.answer));
        for (const std::string& file : { saved, readOnly, chosen, BackupPath() }) {
            // Undoes the read-only mode and the files of the round before. A file that is not
            // there is no problem: chmod fails without effect and remove returns false.
            chmod(file.c_str(), 0644);
            std::filesystem::remove(file);
        }
        // Saved and Locked exist in each round, whatever the state. An unwanted write to Saved
        // then shows as a changed time.
        std::ofstream(saved) << kSession;
        std::ofstream(readOnly) << kSession;
        chmod(readOnly.c_str(), 0444);
        const std::string state = c.state;
        if (state == "recovered") {
            // The changed flag is not set by the test here, unlike in the other states: being
            // recovered has to be enough to raise the question.
            MakeRecovered(saved);
        } else {
            // Removes the Backup entry a recovered case would leave, so the rows of the table can
            // stand in any order.
            std::filesystem::remove(PreferencesFile());
            frame = new MainFrame;
            if (state == "saved")
                frame->SetDocumentPath(saved);
            if (state == "read-only")
                frame->SetDocumentPath(readOnly);
            frame->SetModifiedFlag();
        }
        // Taken after the set-up has written the file and before the question is asked, so a
        // difference later can only come from the answer.
        const auto savedTime = std::filesystem::last_write_time(saved);
        // Starts with empty lists of questions and requests; the counts below are for this case
        // alone.
        answers = Answers();
        answers.question = c.answer;
        // The chooser would accept in each case, even where none is expected. If Save As came up
        // by mistake it would go through, and both the request count and the Chosen file would
        // show it.
        answers.chooser = wxID_OK;
        answers.chosenPath = chosen;
        EXPECT_EQ(frame->AskSaveChanges(), c.result);
        ASSERT_EQ(answers.questions.size(), 1u);
        // The question names the file without its extension. A recovered session is called by the
        // path recorded with its backup, hence "Saved".
        const std::string name = state == "untitled" ? "Untitled" : state == "read-only" ? "Locked" : "Saved";
        EXPECT_EQ(answers.questions[0], "Quillstone: Do you want to save changes to the '" + name + "' session?");
        EXPECT_EQ(answers.requests.size(), c.choosers ? 1u : 0u);
        const std::string written = c.written;
        EXPECT_EQ(Exists(chosen), written == "Chosen");
        EXPECT_EQ(std::filesystem::last_write_time(saved) != savedTime, written == "Saved");
        if (c.answer == wxCANCEL) {
            // Cancel keeps whatever raised the question: the changed flag in the untitled case,
            // the recovered state in the other. The backup exists only where MakeRecovered wrote
            // one, and there Cancel must not remove it.
            EXPECT_TRUE(frame->IsModifiedFlag() || frame->IsRecovered());
            EXPECT_EQ(Exists(BackupPath()), state == "recovered");
        } else {
            // Yes and No end in the same state: not changed, not recovered, no backup, and "-" as
            // the backup's owner. After No the recovered content is given up for good.
            EXPECT_FALSE(frame->IsModifiedFlag());
            EXPECT_FALSE(frame->IsRecovered());
            EXPECT_FALSE(Exists(BackupPath()));
            EXPECT_EQ(frame->GetBackupOwner(), UString("-"));
            // Nothing is asked again once answered.
            answers.questions.clear();
            EXPECT_TRUE(frame->AskSaveChanges());
            EXPECT_TRUE(answers.questions.empty());
        }
        // The next round makes its own frame. The null keeps TearDown from deleting this one again
        // after the last round.
        delete frame;
        frame = nullptr;
    }
    chmod(readOnly.c_str(), 0644);
}

TEST_F(SaveTest, AFailedSaveKeepsTheSessionChangedAndTheWindowOpen)
{
    const std::string path = dir.File("Big.qstx");
    frame = new MainFrame;
    frame->SetDocumentPath(path);
    frame->SetModifiedFlag();
    answers.question = wxYES;
    wxCloseEvent close(wxEVT_CLOSE_WINDOW);
    // Starts as true, so the false expected below must come from AskSaveChanges itself.
    bool result = true;
    {
        // The save has to fail while this object lives. Both ways to the question, the direct call
        // and the close event, run inside the block; the checks run after it, when writing works
        // again.
        FullDisk full;
        result = frame->AskSaveChanges();
        // GetVeto() reports a veto only for an event that may be vetoed, so without this
        // permission the check below could not hold.
        close.SetCanVeto(true);
        close.SetEventObject(frame);
        // Processed directly rather than through Close(), so the event can be looked at
        // afterwards. The veto also means that the frame is still there for the checks and for
        // TearDown.
        frame->GetEventHandler()->ProcessEvent(close);
    }
    EXPECT_FALSE(result);
    EXPECT_TRUE(close.GetVeto());
    EXPECT_TRUE(frame->IsModifiedFlag());
    // The file did not exist before, and the failed save must not leave a partial one under its
    // name.
    EXPECT_FALSE(Exists(path));
}

// The steps build on each other: the Interview.qstx written first is the existing file of the
// second step and the document saved in place near the end. Moving a step changes what the later
// ones find.
TEST_F(SaveTest, SaveAsWritesEachTypeAndATemplateRebuildsTheNewMenu)
{
    frame = new MainFrame;
    answers.chooser = wxID_OK;
    // A name without extension becomes a session file; the folder is remembered.
    answers.chosenPath = "  " + dir.File("Interview") + " ";
    // An untitled session without a "Title" offers no name, in the remembered session folder.
    const wxString start = MainFrame::GetSessionPath();
    // The chosen path has two blanks before it and one behind. The file expected next is plain
    // Interview.qstx, so the blanks are trimmed before the extension is added.
    ASSERT_TRUE(frame->SaveAs(false));
    EXPECT_TRUE(Exists(dir.File("Interview.qstx")));
    // xmllint returns 0 only for well-formed XML. It must be installed where the test runs;
    // otherwise the shell's own error code fails the check.
    EXPECT_EQ(std::system(("xmllint --noout '" + dir.File("Interview.qstx") + "'").c_str()), 0);
    EXPECT_EQ(frame->GetDocumentPath(), dir.File("Interview.qstx"));
    EXPECT_EQ(frame->GetTitle(), "Interview - Quillstone PRO");
    EXPECT_EQ(std::string(Session::GetCurrent()->GetName().c_str()), "Interview");
    EXPECT_EQ(frame->GetFileHistory().GetHistoryFile(0), dir.File("Interview.qstx"));
    EXPECT_TRUE(frame->IsHistoryChanged());
    EXPECT_EQ(MainFrame::GetSessionPath(), dir.Path());
    // The desktop's recent documents list it once its list is written.
    const std::string recent = TestSupport::GetTestHome() + "/data/recently-used.xbel";
    EXPECT_TRUE(AppTest::WaitFor([&] {
        return ProgramText(recent).find("Interview.qstx") != std::string::npos;
    }, 5000));
    ASSERT_EQ(answers.requests.size(), 1u);
    EXPECT_EQ(answers.requests[0].title, "Save Session As");
    EXPECT_EQ(answers.requests[0].name, "filedlg");
    EXPECT_EQ(answers.requests[0].fileName, "");
    // Compared with the folder read before SaveAs, since by now GetSessionPath() gives the folder
    // of the new file.
    EXPECT_EQ(answers.requests[0].folder, start);
    EXPECT_EQ(answers.requests[0].style, long(wxFD_SAVE | wxFD_OVERWRITE_PROMPT));
    EXPECT_EQ(answers.requests[0].wildcard,
        "Quillstone Files (*.qstx)|*.qstx|AES31 Files (*.adl)|*.adl|AAF Files (*.aaf)|*.aaf");

    // The same name again: the extended file exists, so it is asked for; No keeps it.
    const auto before = std::filesystem::last_write_time(dir.File("Interview.qstx"));
    // The chooser's overwrite prompt concerns the name as chosen, "Interview", and no such file
    // exists. Only the added .qstx hits an existing file, so SaveAs has to ask by itself.
    answers.question = wxNO;
    EXPECT_FALSE(frame->SaveAs(false));
    // One question in the whole test so far, which also shows that the first save asked none.
    EXPECT_EQ(answers.questions.size(), 1u);
    EXPECT_EQ(std::filesystem::last_write_time(dir.File("Interview.qstx")), before);

    // An unknown type writes nothing.
    answers.chosenPath = dir.File("Interview.mp3");
    EXPECT_FALSE(frame->SaveAs(false));
    EXPECT_FALSE(Exists(dir.File("Interview.mp3")));

    // A template goes to the templates folder and into the New menu.
    SessionTemplates* templates = SessionTemplates::Get();
    const std::string folder = templates->GetPath(true).c_str();
    answers.chosenPath = folder + "Weekly";
    // Requests add up over the test. Without this, requests[0] would still be the first session
    // save.
    answers.requests.clear();
    ASSERT_TRUE(frame->SaveAs(true));
    EXPECT_TRUE(Exists(folder + "Weekly.qttx"));
    EXPECT_EQ(answers.requests[0].wildcard, "Quillstone Templates (*.qttx)|*.qttx");
    EXPECT_EQ(answers.requests[0].folder, folder);
    wxMenuItem* first = frame->GetMenuBar()->GetMenu(0)->FindItemByPosition(0);
    ASSERT_TRUE(first->IsSubMenu());
    // One template makes two entries here. The count holds only while the templates folder has no
    // other template in it.
    EXPECT_EQ(first->GetSubMenu()->GetMenuItemCount(), 2u);
    // The templates folder is not part of the TempDir, so the file is removed by hand. The scan
    // then makes the shared SessionTemplates forget it before other tests build a menu.
    std::filesystem::remove(folder + "Weekly.qttx");
    templates->Scan();

    // Save in place: Show.QSTX is not exactly "qstx", so Save As is asked.
    std::ofstream(dir.File("Show.QSTX")) << kSession;
    frame->SetDocumentPath(dir.File("Show.QSTX"));
    answers.requests.clear();
    answers.chooser = wxID_CANCEL;
    EXPECT_FALSE(frame->SaveSession());
    EXPECT_EQ(answers.requests.size(), 1u);
    frame->SetDocumentPath(dir.File("Interview.qstx"));
    answers.requests.clear();
    // The chooser is still set to Cancel, so a detour through Save As would return false here and
    // leave a request behind.
    EXPECT_TRUE(frame->SaveSession());
    EXPECT_TRUE(answers.requests.empty());
    // A saved session offers its own name and folder.
    answers.chooser = wxID_CANCEL;
    // A cancelled chooser is enough, because the name and the folder on offer are recorded with
    // the request. The name comes without its extension.
    EXPECT_FALSE(frame->SaveAs(false));
    ASSERT_EQ(answers.requests.size(), 1u);
    EXPECT_EQ(answers.requests[0].fileName, "Interview");
    EXPECT_EQ(answers.requests[0].folder, dir.Path());
}

TEST(RememberedFolders, AFolderThatIsGoneBecomesItsParentOrDocuments)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("Shows"));
    const std::string documents = wxStandardPaths::Get().GetDocumentsDir().utf8_string();
    const std::string user = wxGetUserId().utf8_string();
    // A missing folder is cut back to the nearest one that exists: Shows/Gone/Deeper loses two
    // parts and stops at Shows. For the root and for missing disks under /media and /mnt the walk
    // must not end at a system folder, so Documents takes over. The /mnt/Disk row expects that no
    // such folder exists on the machine.
    const struct {
        std::string folder, expected;
    } cases[] = {
        { dir.File("Shows"), dir.File("Shows") },
        { dir.File("Shows/Gone/Deeper"), dir.File("Shows") },
        { "", documents },
        { "/", documents },
        { "/media/" + user + "/Disk/Shows", documents },
        { "/mnt/Disk", documents },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        wxString folder = wxString::FromUTF8(c.folder);
        // Changes the string it is given, hence the fresh copy for each case.
        MainFrame::ValidateFolder(folder);
        EXPECT_EQ(folder.utf8_string(), c.expected);
    }
}

TEST_F(SaveTest, AafIsOfferedWhileAWriterIsInstalledAndExportsWithoutSaving)
{
    frame = new MainFrame;
    frame->SetModifiedFlag();
    answers.chooser = wxID_CANCEL;
    // The hook is shared by the whole program. It is kept here and put back right after SaveAs,
    // before an ASSERT can leave the test, because the later export test needs the writer.
    const auto writer = GetAafExportHooks().Write;
    EXPECT_NE(writer, nullptr); // the interchange library installs it
    GetAafExportHooks().Write = nullptr;
    // Only the file types on offer matter, so the chooser is cancelled and the result is not used.
    // The frame was made while the writer was still installed, so the list must be built anew for
    // each Save As.
    frame->SaveAs(false);
    GetAafExportHooks().Write = writer;
    ASSERT_EQ(answers.requests.size(), 1u);
    EXPECT_EQ(answers.requests[0].wildcard, "Quillstone Files (*.qstx)|*.qstx|AES31 Files (*.adl)|*.adl");

    // Static, so that the lambda below can reach it without a capture. It is cleared first in case
    // the test runs more than once in the same program.
    static std::vector<std::string> exported;
    exported.clear();
    // Takes the place of the real export: it notes the path and reports success.
    GetAafExportHooks().StartExport = [](Session*, const UString& path) {
        exported.push_back(path.c_str());
        return true;
    };
    answers = Answers();
    answers.chooser = wxID_OK;
    answers.chosenPath = dir.File("Show.AAF");
    EXPECT_TRUE(frame->SaveAs(false));
    // Cleared before the ASSERT can leave the test; otherwise the later AAF export would end in
    // this lambda too.
    GetAafExportHooks().StartExport = nullptr;
    ASSERT_EQ(answers.requests.size(), 1u);
    EXPECT_EQ(answers.requests[0].wildcard, "Quillstone Files (*.qstx)|*.qstx|AES31 Files (*.adl)|*.adl|AAF Files (*.aaf)|*.aaf");
    // The upper-case extension is recognised as AAF, and the path is handed on as it was chosen.
    EXPECT_EQ(exported, std::vector<std::string> { dir.File("Show.AAF") });
    // An export leaves the session's file and its changed state alone.
    EXPECT_TRUE(frame->GetDocumentPath().empty());
    EXPECT_TRUE(frame->IsModifiedFlag());
}

TEST_F(SaveTest, ADecisionListListsThePoolFilesAndOneEventPerRegionAndLeavesTheSessionAlone)
{
    frame = new MainFrame;
    Session* session = Session::GetCurrent();
    session->Reset(false);
    session->SetSampleRate(48000);
    // Lengths and positions are in milliseconds. Neither audio file is created on disk, so the
    // list has to come from what the pool and the regions know.
    auto* speech = new AudioFile(UString(dir.File("My Speech.wav")), 60000, 1);
    speech->SetId(1);
    AudioPool::Get()->AppendFile(speech);
    auto* music = new AudioFile(UString(dir.File("music.wav")), 90000, 2);
    music->SetId(2);
    AudioPool::Get()->AppendFile(music);
    // Track 2 plays music from 10 s, then speech; track 1 speech from 1.5 s with its fades.
    struct Placed {
        int track;
        AudioFile* file;
        int start, offset, length, fadeIn, fadeOut;
    } placed[] = {
        { 1, speech, 20000, 0, 5000, 0, 0 },
        { 1, music, 10000, 2000, 8000, 0, 0 },
        { 0, speech, 1500, 250, 4000, 40, 1000 },
    };
    // The regions go in with the last track and the later start first. The list must still come
    // out by track and then by start: 1.5 s on track 1, then 10 s and 20 s on track 2.
    for (const Placed& p : placed) {
        auto* region = new Region(p.track, p.file, p.start);
        region->SetOffset(p.offset, false);
        region->SetLength(p.length);
        region->SetFadeIn(p.fadeIn);
        region->SetFadeOut(p.fadeOut);
        // The track index counts from 0 here and from 1 in the written list, so index 0 becomes
        // track 1. The session must have at least two tracks after Reset.
        session->GetTracks()[size_t(p.track)]->push_back(region);
    }
    // The format puts text between double quotes, so those inside the title are expected as single
    // ones: Morning 'Show'.
    N::Property title("Morning \"Show\"");
    session->GetMetaData()->SetValue(UString("Title"), &title);
    frame->SetDocumentPath(dir.File("Show.qstx"));
    frame->SetModifiedFlag();
    std::ofstream(BackupPath()) << kSession;

    answers.chooser = wxID_OK;
    answers.chosenPath = dir.File("Interview.ADL");
    const bool written = frame->SaveAs(false);
    for (Track* track : session->GetTracks()) {
        // Released and cleared before the ASSERT, so that a failed export does not leave regions
        // in the shared session. Clearing the track drops its pointers, which must not be used
        // after the release.
        for (Region* region : *track)
            region->Release();
        track->clear();
    }
    ASSERT_TRUE(written);
    const std::string text = ProgramText(dir.File("Interview.ADL"));
    // An export: the session keeps its file, its changed state and its backup.
    EXPECT_EQ(frame->GetDocumentPath(), dir.File("Show.qstx"));
    EXPECT_TRUE(frame->IsModifiedFlag());
    EXPECT_TRUE(Exists(BackupPath()));
    EXPECT_FALSE(Exists(dir.File("Interview.qstx")));

    // The sections in their order, then each line that matters in its order.
    const char* const ordered[] = {
        "<ADL>\n<VERSION>\n",
        "\t(VER_CREATOR)\t\"Quillstone PRO\"\n",
        "</VERSION>\n<PROJECT>\n\t(PROJ_TITLE)\t\"Morning 'Show'\"\n",
        "<SEQUENCE>\n\t(SEQ_SAMPLE_RATE)\tS48000\n\t(SEQ_FRAME_RATE)\t25\n",
        "<TRACKLIST>\n\t(Track)\t1\t\"Track 1\"\n\t(Track)\t2\t\"Track 2\"\n",
        "<SOURCE_INDEX>\n",
        "\t(Index)\t0001\t(F)\t\"URL:file://localhost",
        "/My%20Speech.wav\"\t_\t00|00|00|00.0000\t_\t\"My Speech.wav\"\tN\n",
        "\t(Index)\t0002\t(F)\t\"URL:file://localhost",
        "/music.wav\"",
        "</SOURCE_INDEX>\n<EVENT_LIST>\n",
        // 1.5 s is 37 frames and 960 samples at 48 kHz; 250 ms is 6 frames and 480 samples.
        "\t(Entry)\t0001\t(Cut)\tI\t1\t1\t1\t00|00|00|06.0480\t00|00|01|12.0960\t00|00|05|12.0960\t_\n",
        "\t(Infade)\t_\tLIN\t_\t00|00|00|01.0000\n",
        "\t(Outfade)\t_\tLIN\t_\t00|00|01|00.0000\n",
        "\t(Entry)\t0002\t(Cut)\tI\t2\t1~2\t2\t00|00|02|00.0000\t00|00|10|00.0000\t00|00|18|00.0000\t_\n",
        "\t(Entry)\t0003\t(Cut)\tI\t1\t1\t2\t00|00|00|00.0000\t00|00|20|00.0000\t00|00|25|00.0000\t_\n",
        "</EVENT_LIST>\n</ADL>\n",
    };
    // Each search starts behind the previous match, so a line in the wrong place fails even if it
    // exists. Times are hours, minutes, seconds and frames, then samples. At 48 kHz and 25 frames
    // a second a frame has 1920 samples: the first event ends at 1.5 s + 4 s = 5.5 s, and its half
    // second is 12 frames and 960 samples. The 40 ms fade-in is exactly one frame.
    size_t at = 0;
    for (const char* line : ordered) {
        SCOPED_TRACE(line);
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << text;
        at = found + strlen(line);
    }
    // Checked apart from the table, because the version is only known at run time.
    EXPECT_NE(text.find("\t(VER_CRTR)\t\"" + std::string(GetProductVersion().c_str()) + "\"\n"), std::string::npos);
    // Entries 2 and 3 have fades of length 0, which must give no fade line at all. The search
    // starts at entry 2 to pass over the fade-out of entry 1.
    EXPECT_EQ(text.find("(Outfade)", text.find("(Entry)\t0002")), std::string::npos);
    // Comes after the regions were released, since they refer to these files.
    AudioPool::Get()->ReleaseFiles();
}

namespace {

// The display of the AAF export: records the completion message it was made with and whether
// the run completed.
class ExportDisplay : public ProgressHandler {
public:
    bool Update(int, const wxString&) override { return true; }
    void Finish() override { finished = true; }
    bool IsDrivenByReports() const override { return true; }
    static wxString& Message()
    {
        static wxString message;
        return message;
    }
    // Returns a reference to the pointer, so the hook can set it and the test can set it back to
    // null.
    static ExportDisplay*& Made()
    {
        static ExportDisplay* made = nullptr;
        return made;
    }
    std::atomic<bool> finished { false };
};

} // namespace

TEST_F(SaveTest, SaveAsAafExportsTheSessionAndEndsWithTheLinkToTheFile)
{
    frame = new MainFrame;
    frame->SetModifiedFlag();
    GetPromptHooks().CreateProgressHandler = [](const wxString& message) {
        ExportDisplay::Message() = message;
        ExportDisplay::Made() = new ExportDisplay;
    };
    answers.chooser = wxID_OK;
    answers.chosenPath = dir.File("Show.aaf");
    EXPECT_TRUE(frame->SaveAs(false));
    // SaveAs returns true once the export has started. The display must exist by then, while the
    // file may still be in the making.
    ASSERT_NE(ExportDisplay::Made(), nullptr);
    // The worker writes; its clean-up returns through the Dispatcher, which the test program's
    // idle time does not run by itself.
    EXPECT_TRUE(AppTest::WaitFor([] {
        Dispatcher::Get()->ProcessQueue(0);
        return ExportDisplay::Made()->finished.load();
    }, 60000));
    GetPromptHooks().CreateProgressHandler = nullptr;
    // The link holds the full path, while its text is the file's name alone.
    EXPECT_EQ(ExportDisplay::Message(),
        "Done.  <a href=\"file://" + dir.File("Show.aaf") + "\">Show.aaf</a>");
    EXPECT_TRUE(Exists(dir.File("Show.aaf")));
    // Without QS_SOURCE_DIR the script is looked for from the current folder. Its output is
    // dropped, and only the exit code 0 counts as a good file.
    const char* source = getenv("QS_SOURCE_DIR");
    EXPECT_EQ(std::system(("/usr/bin/python3 " + std::string(source ? source : ".")
                              + "/Tests/Interchange/aaf_check.py '" + dir.File("Show.aaf") + "' >/dev/null")
                              .c_str()),
        0);
    // An export: the session keeps its file and its changed state.
    EXPECT_TRUE(frame->GetDocumentPath().empty());
    EXPECT_TRUE(frame->IsModifiedFlag());
    // The test deletes the display itself, and only after the run has finished. The null lets the
    // check for a new display work again if the test is repeated.
    delete ExportDisplay::Made();
    ExportDisplay::Made() = nullptr;
}
