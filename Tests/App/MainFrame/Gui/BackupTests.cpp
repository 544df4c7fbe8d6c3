// The crash-recovery backup from inside the main window: when a backup is written, what "Backup"
// records, that only a written backup moves the saved undo position, the retry after a failed
// write, and that a save or a discard leaves no backup behind.
#include "App/MainFrame/MainFrame.h"
#include "GuiSupport.h"

#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "Foundation/Files/FileHelpers.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Session/Document/Session.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"
#include "TrackView/State/TrackView.h"

#include <gtest/gtest.h>

#include <wx/fileconf.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

const char* const kSession
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" Samplerate=\"44100\">"
      "</Session>\n";

std::string DataFolder() { return GetUserDataFolder().c_str(); }
std::string BackupPath() { return DataFolder() + "/Quillstone.backup"; }
bool Exists(const std::string& path) { return std::filesystem::exists(path); }

class Step : public wxCommand {
public:
    Step() : wxCommand(true, "Step") { }
    bool Do() override { return true; }
    bool Undo() override { return true; }
};

// A process that may write anything (root) writes into read-only folders too: while this lives
// the calling thread, and the threads it starts, have no overriding file capabilities.
class WithoutFileOverride {
public:
    WithoutFileOverride() { Set(false); }
    ~WithoutFileOverride() { Set(true); }

private:
    static void Set(bool on)
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct data[2] = {};
        if (syscall(SYS_capget, &header, data) != 0)
            return;
        for (int cap : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER }) {
            const uint32_t bit = 1u << (cap % 32);
            if (on)
                data[cap / 32].effective |= data[cap / 32].permitted & bit;
            else
                data[cap / 32].effective &= ~bit;
        }
        syscall(SYS_capset, &header, data);
    }
};

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestAudioStream::Next() = {};
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        std::filesystem::remove(PreferencesFile());
        std::filesystem::remove(BackupPath());
        Session::GetCurrent()->SetModified(false);
        frame = new MainFrame;
        // The tests call Autosave themselves; the housekeeping tick would take outcomes first.
        frame->GetHousekeepingTimer().Stop();
        wxTheApp->SetTopWindow(frame);
        history = frame->GetTrackView()->GetCommandProcessor(true);
        history->ClearCommands();
    }
    void TearDown() override
    {
        Session::WaitForSave();
        wxTheApp->SetTopWindow(nullptr);
        delete frame;
        frame = nullptr;
        GetPromptHooks().AskQuestion = nullptr;
        std::filesystem::remove(BackupPath());
        Session::GetCurrent()->SetModified(false);
        AudioEngine::SetStreamFactory(nullptr);
    }
    static std::string PreferencesFile() { return TestSupport::GetTestHome() + "/config/Quillstone.conf"; }
    static wxString RecordedBackup()
    {
        wxFileConfig preferences("Quillstone", "Quillstone Systems", wxString(), wxString(),
            wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
        return preferences.Read("Backup", "(none)");
    }
    // One Autosave; when it started a write, waits for the write and lets the next Autosave
    // take its outcome. Whether a write was started.
    bool Autosave()
    {
        frame->Autosave();
        if (!frame->IsBackupWriting())
            return false;
        EXPECT_TRUE(AppTest::WaitFor([] { return !Session::IsSaving(); }, 10000));
        frame->Autosave();
        EXPECT_FALSE(frame->IsBackupWriting());
        return true;
    }

    TempDir dir;
    MainFrame* frame = nullptr;
    wxCommandProcessor* history = nullptr;
};

} // namespace

TEST_F(BackupTest, AChangeTheHistoryDoesNotShowAndEveryNewUndoPositionWriteABackup)
{
    const std::string show = dir.File("Show.qstx");
    frame->SetDocumentPath(show);
    // Nothing changed: nothing written.
    EXPECT_FALSE(Autosave());
    EXPECT_FALSE(Exists(BackupPath()));
    EXPECT_EQ(frame->GetBackupOwner(), UString("-"));

    // A transcription result sets only the flag.
    MainFrame::SetBackupNeeded();
    frame->Autosave();
    ASSERT_TRUE(frame->IsBackupWriting());
    // "Backup" names the session before the file is there.
    EXPECT_EQ(RecordedBackup(), show);
    EXPECT_EQ(frame->GetBackupOwner(), UString(show));
    ASSERT_TRUE(AppTest::WaitFor([] { return !Session::IsSaving(); }, 10000));
    frame->Autosave();
    EXPECT_TRUE(Exists(BackupPath()));
    EXPECT_EQ(std::system(("xmllint --noout '" + BackupPath() + "'").c_str()), 0);
    EXPECT_FALSE(Autosave());

    // Each new position is backed up once; undoing back to the backed-up one writes nothing.
    history->Submit(new Step);
    EXPECT_TRUE(Autosave());
    const uint64_t backedUp = frame->GetSavedUndoSerial();
    EXPECT_NE(backedUp, 0u);
    EXPECT_FALSE(Autosave());
    history->Submit(new Step);
    history->Undo();
    EXPECT_FALSE(Autosave());
    EXPECT_EQ(frame->GetSavedUndoSerial(), backedUp);
    // Undone further, and a new step where the undone one was: both are new positions.
    history->Undo();
    EXPECT_TRUE(Autosave());
    EXPECT_EQ(frame->GetSavedUndoSerial(), 0u);
    history->Submit(new Step);
    EXPECT_TRUE(Autosave());
    EXPECT_NE(frame->GetSavedUndoSerial(), backedUp);

    // The backup of an untitled session is recorded as the empty path, which is not "-".
    frame->SetDocumentPath(wxString());
    MainFrame::SetBackupNeeded();
    EXPECT_TRUE(Autosave());
    EXPECT_EQ(RecordedBackup(), "");
    EXPECT_EQ(frame->GetBackupOwner(), UString(""));

    // Saved: the backup goes, "Backup" stays until the next backup records the new path.
    frame->SetDocumentPath(show);
    EXPECT_TRUE(frame->SaveSession());
    EXPECT_FALSE(Exists(BackupPath()));
    EXPECT_EQ(frame->GetBackupOwner(), UString("-"));
    EXPECT_EQ(RecordedBackup(), "");
    EXPECT_FALSE(Autosave());
    history->Submit(new Step);
    EXPECT_TRUE(Autosave());
    EXPECT_EQ(RecordedBackup(), show);
}

TEST_F(BackupTest, AFailedBackupIsWrittenOnceTheDataFolderIsWritableAgain)
{
    frame->SetDocumentPath(dir.File("Show.qstx"));
    history->Submit(new Step);
    const uint64_t before = frame->GetSavedUndoSerial();
    LogCapture log;
    {
        chmod(DataFolder().c_str(), 0555);
        WithoutFileOverride readOnly;
        for (int attempt = 0; attempt < 2; ++attempt) {
            SCOPED_TRACE(attempt);
            EXPECT_TRUE(Autosave());
            EXPECT_FALSE(Exists(BackupPath()));
            // Not written: the saved position stays and the next call tries again.
            EXPECT_EQ(frame->GetSavedUndoSerial(), before);
        }
        chmod(DataFolder().c_str(), 0700);
    }
    EXPECT_EQ(log.Texts(wxLOG_Warning).size(), 1u);
    // Nothing is left of the failed writes beside the file.
    for (const auto& entry : std::filesystem::directory_iterator(DataFolder()))
        EXPECT_EQ(entry.path().filename().string().find("Quillstone.backup"), std::string::npos);
    EXPECT_TRUE(Autosave());
    EXPECT_TRUE(Exists(BackupPath()));
    EXPECT_NE(frame->GetSavedUndoSerial(), before);
    EXPECT_FALSE(Autosave());
}

TEST_F(BackupTest, ADiscardOrASaveDuringABackupLeavesNoBackup)
{
    const std::string show = dir.File("Show.qstx");
    std::ofstream(show) << kSession;
    frame->SetDocumentPath(show);
    static int answer = wxNO;
    GetPromptHooks().AskQuestion = [](const wxString&, const wxString&, long) { return answer; };
    for (int reply : { wxNO, wxYES }) {
        SCOPED_TRACE(reply);
        answer = reply;
        history->Submit(new Step);
        frame->SetModifiedFlag();
        // The question comes while the backup is still being written.
        frame->Autosave();
        ASSERT_TRUE(frame->IsBackupWriting());
        EXPECT_TRUE(frame->AskSaveChanges());
        EXPECT_FALSE(frame->IsBackupWriting());
        EXPECT_FALSE(Session::IsSaving());
        AppTest::Pump(700);
        EXPECT_FALSE(Exists(BackupPath()));
        EXPECT_EQ(frame->GetBackupOwner(), UString("-"));
        EXPECT_FALSE(Autosave());
    }
}

// The writing half of the program test that kills the program once its backup is written
// (Tests/App/Program/CrashBackupTests.cpp), run only as that test's child: it opens the session
// named by QS_CRASH_CHILD_SESSION, edits it, lets the housekeeping timer write the backup, says
// so in the file QS_CRASH_CHILD_READY and waits to be killed.
TEST(CrashBackupChild, EditsLetsTheTimerWriteTheBackupAndWaitsToBeKilled)
{
    const char* session = getenv("QS_CRASH_CHILD_SESSION");
    const char* ready = getenv("QS_CRASH_CHILD_READY");
    if (!session || !ready)
        GTEST_SKIP() << "the child of a program test";
    TestAudioStream::Next() = {};
    AudioEngine::SetStreamFactory(&TestAudioStream::Make);
    Session* current = Session::GetCurrent();
    ASSERT_TRUE(current->Open(UString(session), UString(std::filesystem::path(session).parent_path().c_str()), false));
    auto* frame = new MainFrame;
    wxTheApp->SetTopWindow(frame);
    frame->SetDocumentPath(session);
    N::Property title("Edited before the crash");
    current->GetMetaData()->SetValue(UString("Title"), &title);
    frame->GetTrackView()->GetCommandProcessor(true)->Submit(new Step);
    ASSERT_TRUE(AppTest::WaitFor(
        [&] { return frame->GetSavedUndoSerial() != 0 && !Session::IsSaving() && Exists(BackupPath()); }, 20000));
    std::ofstream(ready) << "written\n";
    AppTest::Pump(60000);
    ADD_FAILURE() << "not killed";
}
