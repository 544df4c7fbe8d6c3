// The "Transcribe" dialog in the test program's own window loop: its choices for the regions
// it is given, its messages when there is nothing to transcribe, OK without a service folder,
// the package check for a language no package provides, a scripted service whose answer is no
// result, and the dialog going while its analysis or preparation still runs.
#include "Transcription/Dialog/TranscriptionDialog.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "ObjectModel/Elements/Collection.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/VRegion.h"
#include "Session/Transcription/Transcription.h"
#include "Support/LogCapture.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"
#include "Transcription/Service/TranscriptionService.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

// A stand-in for the service: answers pings and language loads, and every audio with a text
// that is no result (in the mode "chunk", with the first full chunk of a result whose next chunk
// never comes; in the mode "json", with the words "hello" at 0.5 s and "world" at 1.0 s; in the
// mode "silent", never); it quits when told to, or after two minutes.
const char* const kScriptedService = R"(#!/usr/bin/env python3
import mmap, os, struct, time
fd = os.open('/dev/shm' + os.environ['QS_TRANSCRIPTION_BLOCK'], os.O_RDWR)
m = mmap.mmap(fd, 4194304)
get = lambda at: struct.unpack_from('<I', m, at)[0]
def put(at, value): struct.pack_into('<I', m, at, value)
put(0, 1)
end = time.time() + 120
while time.time() < end:
    command = get(4)
    if command == 4:
        put(4, 0)
    elif command == 6:
        put(4, 7)
    elif command == 1 and os.environ.get('QS_TEST_SERVICE_MODE') == 'silent':
        pass
    elif command == 1:
        text = b'this is not json'
        if os.environ.get('QS_TEST_SERVICE_MODE') == 'chunk':
            text = b'x' * 4194024
        elif os.environ.get('QS_TEST_SERVICE_MODE') == 'json':
            text = b'{"segments":[{"words":[{"text":"hello","start":0.5,"end":0.9},{"text":"world","start":1.0,"end":1.4}]}]}'
        m[276:276 + len(text)] = text
        put(272, len(text))
        put(12, 1000)
        put(4, 2)
    elif command == 5:
        break
    time.sleep(0.02)
)";

// Asks the shell whether a program can be run: command -v exits with 0 when it finds the name, and
// its output is thrown away. The tests skip themselves when sox, or python3 for the scripted
// service, is not there.
bool Have(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The condition is tested before the clock, so one that already holds returns true without a
// single pass of the event loop. Events are handled on the calling thread between the looks, which
// lets results handed over to the window's loop arrive while the test waits.
template <class Done> bool PumpUntil(Done done, int timeoutMs = 60000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // With true, a call made while another yield is under way returns quietly instead of
        // raising wxWidgets' complaint about recursion.
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Runs the loop for a fixed time: the condition never holds, so the time-out is the normal end and
// its false result is dropped. It serves the checks that nothing further happens.
void Pump(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// Filled by the prompt hook that SetUp installs, whose lambda captures nothing and so needs them
// outside the fixture. SetUp clears only the count; the text may be an earlier test's until the
// count has gone up.
int s_questions = 0;
wxString s_question;

// Gives each test a temporary data folder, a fixed sample rate, prompts answered with yes and an
// empty collection of regions. A test fills the collection through Tone and AddRegion before it
// makes the dialog, and calls MakeServiceFolder first when OK is meant to find a service.
class TranscriptionDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A block of this program's own, so that runs side by side never meet.
        static const std::string block = "/QuillyTranscriptionDialog-" + std::to_string(getpid());
        // The variable is for the service process, which inherits it and opens /dev/shm plus this
        // name, hence the leading slash; SetBlockName tells this process the same name. The two
        // must agree, or each side would wait on a block of its own.
        setenv("QS_TRANSCRIPTION_BLOCK", block.c_str(), 1);
        TranscriptionService::Get().SetBlockName(block);
    }
    void SetUp() override
    {
        // The rate is shared by the whole process, so TearDown puts the old one back. 48000 is
        // also the rate of the files Tone writes, which gives 48 frames to a millisecond.
        m_rate = Session::GetCurrentSampleRate();
        Session::SetCurrentSampleRate(48000);
        std::filesystem::create_directories(m_dir.File("share"));
        // Points the search for machine-wide data at the test's own folder. It stays empty until
        // MakeServiceFolder is called, so a test chooses whether a service can be found there.
        m_dataDirs = std::make_unique<ScopedEnv>("XDG_DATA_DIRS", m_dir.File("share").c_str());
        // Answers each question with yes without opening a window, which would otherwise wait for
        // a user. The count and the text let a test check that it was asked, and what.
        GetPromptHooks().AskQuestion = [](const wxString& text, const wxString&, long) {
            ++s_questions;
            s_question = text;
            return int(wxYES);
        };
        s_questions = 0;
        m_regions.Reset(new N::Collection());
    }
    void TearDown() override
    {
        // A service started by the test quits: the next one starts with the next test's setting.
        TranscriptionService::Get().CloseSharedMemory();
        GetPromptHooks().AskQuestion = nullptr;
        m_regions.Reset();
        for (AudioFile* file : m_files)
            file->Release();
        WaveCache::Destroy();
        Session::SetCurrentSampleRate(m_rate);
    }

    // Writes a stereo 16-bit WAV at 48000 Hz with sox and opens it for reading. The default effect
    // is a steady 300 Hz sine lowered by 6 dB, so there is sound from start to end; -D turns
    // dithering off. The single quotes keep a path with spaces together in the shell. The fixture
    // owns the file and releases it in TearDown, so callers must not.
    AudioFile* Tone(const std::string& name, double seconds, const char* effect = "sine 300 gain -6")
    {
        const std::string path = m_dir.File(name);
        EXPECT_EQ(std::system(("sox -D -n -r 48000 -c 2 -b 16 '" + path + "' synth " + std::to_string(seconds) + " "
                                  + effect)
                                  .c_str()),
            0);
        auto* file = new AudioFile(UString(path.c_str()), 0, 2);
        m_files.push_back(file);
        return file;
    }
    // All times are in milliseconds: start is the place on the session's time line, offset the
    // place in the file. With start 5000, offset 4000 and length 2000, the time line from 5000 to
    // 7000 plays the file from 4000 to 6000.
    Region* AddRegion(AudioFile* file, int start, int offset, int length, int track = 0)
    {
        N::Ref<Region> region(new Region(track, file, start));
        region->SetOffset(offset, false);
        region->SetLength(length);
        m_regions->Add(region.get());
        // The local reference ends with the return, so the pointer relies on the collection and is
        // not to be used after m_regions is reset.
        return region.get();
    }
    // The machine-wide service folder with the scripted service and an "en" package.
    void MakeServiceFolder()
    {
        // Lies below the share folder that SetUp put into XDG_DATA_DIRS. The "en" package is just
        // an empty folder, and there is none for the other languages.
        const std::string folder = m_dir.File("share/quillstone/Transcription");
        std::filesystem::create_directories(folder + "/en");
        // The unnamed stream closes at the end of this statement, so the script is completely on
        // disk before it is made executable. It runs through its python3 line, which is why the
        // tests that need it ask for python3.
        std::ofstream(folder + "/TranscriptionServer") << kScriptedService;
        chmod((folder + "/TranscriptionServer").c_str(), 0755);
    }

    // The words of a file's transcript as "text@start" (start in ms), and its revision.
    static std::string WordsOf(AudioFile* file, int* revision = nullptr)
    {
        // A file without a transcript gives an empty text and the revision -1, which tells it
        // apart from a transcript that holds no words.
        auto* transcript = dynamic_cast<Transcription*>(file->GetLocalValue(GetTranscriptionPropertyName()));
        if (revision)
            *revision = transcript ? N::Property::ToInt(transcript->GetValue(Transcription::RevisionName())) : -1;
        std::string words;
        N::Collection* items = transcript ? Transcription::GetItems(transcript) : nullptr;
        for (size_t i = 0; items && i < items->GetCount(); ++i) {
            auto* word = dynamic_cast<N::Element*>(items->Item(i));
            // The collection can hold elements other than words; they are passed over.
            if (!word || word->GetType() != GetWordType())
                continue;
            // The start is stored in seconds and rounded to whole milliseconds: "hello" at 0.5
            // becomes "hello@500 ". The blank follows each word, the last one too, so expected
            // texts must end with one.
            const double start = N::Property::ToDouble(word->GetValue(UString("s")));
            words += std::string(TextElement::GetText(word).c_str()) + "@" + std::to_string(std::lround(start * 1000)) + " ";
        }
        return words;
    }

    static wxChoice* Choice(wxWindow& dialog, int id) { return dynamic_cast<wxChoice*>(dialog.FindWindow(id)); }
    static wxString Message(wxWindow& dialog)
    {
        return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(TranscriptionDialog::kMessageText))->GetValue();
    }
    static wxButton* Button(wxWindow& dialog, int id) { return dynamic_cast<wxButton*>(dialog.FindWindow(id)); }
    // Hands the click straight to the dialog's handler and returns when that has run. The button
    // itself is not asked, so a disabled or hidden one does not hold the event back; tests that
    // care check IsEnabled or IsShown themselves.
    static void Press(wxWindow& dialog, int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(Button(dialog, id));
        dialog.GetEventHandler()->ProcessEvent(event);
    }

    // Declared before m_dataDirs and therefore destroyed after it: the environment is restored
    // before the folder it names goes.
    TempDir m_dir;
    std::vector<AudioFile*> m_files;
    N::Ref<N::Collection> m_regions;
    std::unique_ptr<ScopedEnv> m_dataDirs;
    uint64_t m_rate = 0;
};

} // namespace

TEST_F(TranscriptionDialogTest, TwoRegionsOfOneFileAreAnalysedFirst)
{
    if (!Have("sox"))
        GTEST_SKIP() << "sox is needed";
    AudioFile* file = Tone("tone.wav", 8);
    AddRegion(file, 0, 0, 2000);
    AddRegion(file, 5000, 4000, 2000);
    // The pair -1, -1 stands for no time selection, so the choice has no "Selection" item and the
    // regions come first.
    TranscriptionDialog dialog(nullptr, m_regions.get(), -1, -1);
    wxChoice* transcribe = Choice(dialog, TranscriptionDialog::kTranscribeChoice);
    ASSERT_TRUE(transcribe);
    ASSERT_EQ(transcribe->GetCount(), 2u);
    EXPECT_EQ(transcribe->GetString(0), "2 Regions");
    EXPECT_EQ(transcribe->GetString(1), "1 File");
    EXPECT_EQ(transcribe->GetSelection(), 0);
    EXPECT_EQ(Choice(dialog, TranscriptionDialog::kLanguageChoice)->GetCount(), 16u);
    // Looked at before the loop has run: OK stays off until the analysis has reported "Ready".
    EXPECT_FALSE(Button(dialog, wxID_OK)->IsEnabled());
    ASSERT_TRUE(PumpUntil([&] { return Message(dialog) == "Ready"; })) << Message(dialog);
    EXPECT_TRUE(Button(dialog, wxID_OK)->IsEnabled());
    // The steady tone: one job per region, each cut to its region.
    ASSERT_EQ(dialog.GetJobs().size(), 2u);
    EXPECT_EQ(dialog.GetJobs()[0].start, 0);
    // The end is one millisecond short of the region's 2000. The second job is checked the same
    // way, 4000 + 2000 giving 5999, but its start has only the region's offset as a lower bound.
    EXPECT_EQ(dialog.GetJobs()[0].start + dialog.GetJobs()[0].length, 1999);
    EXPECT_GE(dialog.GetJobs()[1].start, 4000);
    EXPECT_EQ(dialog.GetJobs()[1].start + dialog.GetJobs()[1].length, 5999);
}

TEST_F(TranscriptionDialogTest, ATimeSelectionOverOneRegionIsOneJobWithoutAnalysis)
{
    if (!Have("sox"))
        GTEST_SKIP() << "sox is needed";
    AudioFile* file = Tone("tone.wav", 8);
    AddRegion(file, 1000, 500, 6000);
    TranscriptionDialog dialog(nullptr, m_regions.get(), 3000, 4500);
    wxChoice* transcribe = Choice(dialog, TranscriptionDialog::kTranscribeChoice);
    ASSERT_EQ(transcribe->GetCount(), 3u);
    EXPECT_EQ(transcribe->GetString(0), "Selection");
    EXPECT_EQ(transcribe->GetString(1), "1 Region");
    EXPECT_EQ(transcribe->GetString(2), "1 File");
    ASSERT_EQ(dialog.GetJobs().size(), 1u);
    EXPECT_EQ(dialog.GetJobs()[0].file, file);
    // From the time line to the file: the selection begins 2000 ms into the region, which itself
    // begins 500 ms into the file, so the job starts at 2500. Its length is the selection's, 4500
    // - 3000 = 1500, which the time text shows as one whole second.
    EXPECT_EQ(dialog.GetJobs()[0].start, 3000 - 1000 + 500);
    EXPECT_EQ(dialog.GetJobs()[0].length, 1500);
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(TranscriptionDialog::kTimeText))->GetValue(), "01 Seconds");
    // Gives an analysis, had one been started, time to change something: OK must stay on, the
    // message empty and the job the same.
    Pump(500);
    EXPECT_TRUE(Button(dialog, wxID_OK)->IsEnabled());
    EXPECT_EQ(Message(dialog), "");
    EXPECT_EQ(dialog.GetJobs().size(), 1u);
}

TEST_F(TranscriptionDialogTest, NothingToTranscribeHidesOk)
{
    {
        // The inner block makes the dialog go before m_regions is replaced below, since the dialog
        // was given the plain pointer to the collection.
        N::Ref<VRegion> merged(new VRegion(0, UString("merged"), 2000, 0));
        m_regions->Add(merged.get());
        TranscriptionDialog dialog(nullptr, m_regions.get(), -1, -1);
        EXPECT_EQ(Message(dialog), "Can not transcribe merged regions.");
        EXPECT_FALSE(Button(dialog, wxID_OK)->IsShown());
    }
    m_regions.Reset(new N::Collection());
    // A region made from a name and a length has no audio file behind it, so it offers nothing to
    // transcribe.
    N::Ref<Region> empty(new Region(0, UString("empty"), 2000, 0));
    m_regions->Add(empty.get());
    TranscriptionDialog dialog(nullptr, m_regions.get(), -1, -1);
    EXPECT_EQ(Message(dialog), "Nothing selected to transcribe.");
    EXPECT_FALSE(Button(dialog, wxID_OK)->IsShown());
}

TEST_F(TranscriptionDialogTest, WithoutAServiceFolderOkOnlyReportsIt)
{
    if (!Have("sox"))
        GTEST_SKIP() << "sox is needed";
    // A service installed on the machine could be found in one of these folders, and the error
    // expected below would then not appear.
    for (const char* folder : { "/usr/share/quillstone/Transcription", "/usr/local/share/quillstone/Transcription" })
        if (std::filesystem::exists(folder))
            GTEST_SKIP() << folder << " exists on this machine";
    AudioFile* file = Tone("tone.wav", 4);
    AddRegion(file, 0, 0, 4000);
    // A selection over a single region needs no analysis, so OK can be pressed at once. The
    // service tests below use the same 500 to 1500 for that reason.
    TranscriptionDialog dialog(nullptr, m_regions.get(), 500, 1500);
    LogCapture log;
    Press(dialog, wxID_OK);
    // Leaves time for a run to start after all. The label "Cancel", the visible OK and the empty
    // message then show that none did.
    Pump(300);
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string> { "Failed to locate transcription folder. Please contact support." });
    EXPECT_EQ(s_questions, 0);
    EXPECT_EQ(Message(dialog), "");
    EXPECT_TRUE(Button(dialog, wxID_OK)->IsShown());
    EXPECT_EQ(Button(dialog, wxID_CANCEL)->GetLabelText(), "Cancel");
}

TEST_F(TranscriptionDialogTest, ALanguageNoPackageProvidesEndsTheInstallationWithItsName)
{
    if (!Have("sox") || !Have("python3"))
        GTEST_SKIP() << "sox and python3 are needed";
    MakeServiceFolder();
    AudioFile* file = Tone("tone.wav", 4);
    AddRegion(file, 0, 0, 4000);
    TranscriptionDialog dialog(nullptr, m_regions.get(), 500, 1500);
    wxChoice* language = Choice(dialog, TranscriptionDialog::kLanguageChoice);
    // Setting the selection from code sends no event in wxWidgets, so the choice event is sent by
    // hand; without it the dialog would not hear of the new language. Entry 1 is the Danish that
    // the error must name, and only "en" has a package folder.
    language->SetSelection(1);
    wxCommandEvent chosen(wxEVT_CHOICE, TranscriptionDialog::kLanguageChoice);
    chosen.SetEventObject(language);
    dialog.GetEventHandler()->ProcessEvent(chosen);
    Press(dialog, wxID_OK);
    // Press returns after the handler has run, so the question has been counted already. The hook
    // said yes, and the installation goes ahead.
    EXPECT_EQ(s_questions, 1);
    EXPECT_EQ(s_question, "Do you want to download and install transcription packages?");
    // The button's change from "Cancel" to "Close" marks the end of the run, also when it ends in
    // an error.
    ASSERT_TRUE(PumpUntil([&] { return Button(dialog, wxID_CANCEL)->GetLabel() == "Close"; })) << Message(dialog);
    const wxString message = Message(dialog);
    EXPECT_TRUE(message.StartsWith("Error: ")) << message;
    EXPECT_NE(message.Find("Danish"), wxNOT_FOUND) << message;
    EXPECT_FALSE(Button(dialog, wxID_OK)->IsShown());
}

TEST_F(TranscriptionDialogTest, AnAnswerThatIsNoResultLeavesTheTranscript)
{
    if (!Have("sox") || !Have("python3"))
        GTEST_SKIP() << "sox and python3 are needed";
    MakeServiceFolder();
    AudioFile* file = Tone("tone.wav", 4);
    N::Ref<Transcription> previous(new Transcription(nullptr));
    // Starting from 5 makes a wrongly counted change visible: a replaced transcript would show as
    // another pointer, an altered one as another revision.
    N::Property revision(5);
    previous->SetValue(Transcription::RevisionName(), &revision);
    file->SetValue(GetTranscriptionPropertyName(), previous.get());
    AddRegion(file, 0, 0, 4000);
    {
        TranscriptionDialog dialog(nullptr, m_regions.get(), 500, 1500);
        LogCapture log;
        Press(dialog, wxID_OK);
        // The run ends with "Done." even though its only job failed; the failure is found in the
        // log alone.
        ASSERT_TRUE(PumpUntil([&] { return Message(dialog) == "Done."; })) << Message(dialog);
        EXPECT_EQ(log.Texts(wxLOG_Error),
            std::vector<std::string> { "Transcription Error: The service's result could not be read." });
        EXPECT_EQ(file->GetLocalValue(GetTranscriptionPropertyName()), previous.get());
        EXPECT_EQ(N::Property::ToInt(previous->GetValue(Transcription::RevisionName())), 5);
        EXPECT_EQ(Button(dialog, wxID_CANCEL)->GetLabel(), "Close");
        Press(dialog, wxID_CANCEL);
    }
    // Looked at again once the dialog is gone, so that closing it is covered too.
    EXPECT_EQ(file->GetLocalValue(GetTranscriptionPropertyName()), previous.get());
}

TEST_F(TranscriptionDialogTest, AResultWhoseNextChunkNeverComesIsNotStored)
{
    if (!Have("sox") || !Have("python3"))
        GTEST_SKIP() << "sox and python3 are needed";
    MakeServiceFolder();
    // Has to be set before OK starts the service, because the process gets its copy of the
    // environment then. TearDown closes the service, so the next test's mode reaches a new one.
    ScopedEnv mode("QS_TEST_SERVICE_MODE", "chunk");
    AudioFile* file = Tone("tone.wav", 4);
    AddRegion(file, 0, 0, 4000);
    TranscriptionDialog dialog(nullptr, m_regions.get(), 500, 1500);
    LogCapture log;
    Press(dialog, wxID_OK);
    // The dialog's own wait for the missing chunk has to run out within the 60 seconds of
    // PumpUntil. Nothing of the first chunk may be stored after that.
    ASSERT_TRUE(PumpUntil([&] { return Message(dialog) == "Done."; })) << Message(dialog);
    EXPECT_EQ(log.Texts(wxLOG_Error),
        std::vector<std::string> { "Transcription Error: The rest of the result did not arrive in time." });
    EXPECT_FALSE(file->GetLocalValue(GetTranscriptionPropertyName()));
}

TEST_F(TranscriptionDialogTest, WholeFilesGetTheirTranscriptsOneByOne)
{
    if (!Have("sox") || !Have("python3"))
        GTEST_SKIP() << "sox and python3 are needed";
    MakeServiceFolder();
    ScopedEnv mode("QS_TEST_SERVICE_MODE", "json");
    AudioFile* first = Tone("one.wav", 3);
    AudioFile* second = Tone("two.wav", 2);
    AddRegion(first, 0, 0, 1000);
    AddRegion(second, 5000, 0, 1000);
    TranscriptionDialog dialog(nullptr, m_regions.get(), -1, -1);
    // Two regions without a selection are analysed first, and OK comes on only after that.
    ASSERT_TRUE(PumpUntil([&] { return Button(dialog, wxID_OK)->IsEnabled(); }));
    wxChoice* transcribe = Choice(dialog, TranscriptionDialog::kTranscribeChoice);
    EXPECT_EQ(transcribe->GetString(1), "2 Files");
    transcribe->SetSelection(1);
    wxCommandEvent chosen(wxEVT_CHOICE, TranscriptionDialog::kTranscribeChoice);
    chosen.SetEventObject(transcribe);
    dialog.GetEventHandler()->ProcessEvent(chosen);
    // The files item counts whole files, 3 + 2 seconds, though each region uses only one second of
    // its file.
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(TranscriptionDialog::kTimeText))->GetValue(), "05 Seconds");
    // Every message the line shows, as it is set: a quick second file can show "2/2" and
    // "Done." between two looks.
    std::vector<std::string> shown;
    // Hears only texts set in a way that sends wxEVT_TEXT, as SetValue does and ChangeValue does
    // not. Skip lets the event go on to other handlers.
    dialog.FindWindow(TranscriptionDialog::kMessageText)->Bind(wxEVT_TEXT, [&](wxCommandEvent& event) {
        shown.push_back(event.GetString().utf8_string());
        event.Skip();
    });
    Press(dialog, wxID_OK);
    ASSERT_TRUE(PumpUntil([&] { return Message(dialog) == "Done."; })) << Message(dialog);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Transcribing... 1/2"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Transcribing... 2/2"), shown.end());
    int revision = 0;
    EXPECT_EQ(WordsOf(first, &revision), "hello@500 world@1000 ");
    EXPECT_EQ(revision, 1);
    // The script gives the same answer to both requests. Each file is a job from its own start, so
    // the times are stored unshifted, and each new transcript has the revision 1.
    EXPECT_EQ(WordsOf(second, &revision), "hello@500 world@1000 ");
    EXPECT_EQ(revision, 1);
}

TEST_F(TranscriptionDialogTest, JobsOfOnePreparedAudioSpliceTheirOwnWords)
{
    if (!Have("sox") || !Have("python3"))
        GTEST_SKIP() << "sox and python3 are needed";
    MakeServiceFolder();
    ScopedEnv mode("QS_TEST_SERVICE_MODE", "json");
    // Two regions of one file, each one job of a steady tone, prepared as one audio: the words
    // at 0.5 and 1.0 s of it belong to the first job, which starts at 2 s of the file.
    AudioFile* file = Tone("tone.wav", 8);
    AddRegion(file, 0, 2000, 2000);
    AddRegion(file, 5000, 5000, 2000);
    TranscriptionDialog dialog(nullptr, m_regions.get(), -1, -1);
    ASSERT_TRUE(PumpUntil([&] { return Button(dialog, wxID_OK)->IsEnabled(); }));
    ASSERT_EQ(dialog.GetJobs().size(), 2u);
    Press(dialog, wxID_OK);
    ASSERT_TRUE(PumpUntil([&] { return Message(dialog) == "Done."; })) << Message(dialog);
    EXPECT_EQ(dialog.GetJobs()[0].position, 0);
    // Positions are milliseconds in the prepared audio. The second job follows the first one's
    // length plus 12288 frames, which are 256 ms at 48 frames each: a first job of 1999 ms gives
    // (95952 + 12288) * 1000 / 48000 = 2255.
    EXPECT_EQ(dialog.GetJobs()[1].position, (dialog.GetJobs()[0].length * 48 + 12288) * 1000 / 48000);
    int revision = 0;
    // The first job's words move by its start in the file: 500 + 2000 = 2500 and 1000 + 2000 =
    // 3000. Both lie before the second job's position, so that one adds no words, yet its change
    // to the transcript still raises the revision.
    EXPECT_EQ(WordsOf(file, &revision), "hello@2500 world@3000 ");
    // Each job's change counts.
    EXPECT_EQ(revision, 2);
}

TEST_F(TranscriptionDialogTest, CancelDuringARunTurnsThePendingRequestIntoACancel)
{
    if (!Have("sox") || !Have("python3"))
        GTEST_SKIP() << "sox and python3 are needed";
    MakeServiceFolder();
    ScopedEnv mode("QS_TEST_SERVICE_MODE", "silent");
    AudioFile* file = Tone("tone.wav", 4);
    AddRegion(file, 0, 0, 4000);
    TranscriptionDialog dialog(nullptr, m_regions.get(), 500, 1500);
    Press(dialog, wxID_OK);
    ASSERT_TRUE(PumpUntil([&] { return Message(dialog) == "Transcribing..."; })) << Message(dialog);
    TranscriptionExchange::Block* block = TranscriptionService::Get().GetBlock();
    ASSERT_TRUE(block);
    // In the silent mode the script leaves the transcribe command as it stands, so the request is
    // certain to be pending here.
    EXPECT_EQ(block->Command(), uint32_t(TranscriptionExchange::kTranscribe));
    // The run stops; the dialog stays with "Close" and the service hears the cancel.
    Press(dialog, wxID_CANCEL);
    EXPECT_EQ(Button(dialog, wxID_CANCEL)->GetLabelText(), "Close");
    ASSERT_TRUE(PumpUntil([&] { return Message(dialog) == "Cancelled"; })) << Message(dialog);
    // Read once, without waiting: by the time the dialog says "Cancelled", the block must be idle
    // again. The script answers a cancel by setting the command back to 0.
    EXPECT_EQ(block->Command(), uint32_t(TranscriptionExchange::kIdle));
    EXPECT_FALSE(file->GetLocalValue(GetTranscriptionPropertyName()));
    EXPECT_FALSE(TranscriptionService::Get().IsBusy());
}

TEST_F(TranscriptionDialogTest, TheDialogGoesWhileItsWorkersRun)
{
    if (!Have("sox") || !Have("python3"))
        GTEST_SKIP() << "sox and python3 are needed";
    MakeServiceFolder();
    // Ten minutes of noise make the work long enough to be still running when the dialog goes.
    AudioFile* file = Tone("long.wav", 600, "pinknoise gain -10");
    AddRegion(file, 0, 0, 600000);
    AddRegion(file, 0, 0, 600000, 1);
    {
        // Two tracks: the analysis runs over ten minutes.
        TranscriptionDialog dialog(nullptr, m_regions.get(), -1, -1);
        Pump(300);
        // OK still off shows that the analysis has not finished. The point of the test is the
        // closing brace that follows: no expectation comes after it, and the destructor has to
        // return with the work under way.
        EXPECT_FALSE(Button(dialog, wxID_OK)->IsEnabled());
    }
    m_regions.Reset(new N::Collection());
    AddRegion(file, 0, 0, 600000);
    {
        // One job of nine minutes in preparation.
        TranscriptionDialog dialog(nullptr, m_regions.get(), 10000, 550000);
        Press(dialog, wxID_OK);
        Pump(200);
        // "Cancel" instead of "Close" shows that the run is still on when the block ends.
        EXPECT_EQ(Button(dialog, wxID_CANCEL)->GetLabelText(), "Cancel");
    }
}

TEST_F(TranscriptionDialogTest, EachChoiceKeepsItsAnalysedJobs)
{
    if (!Have("sox"))
        GTEST_SKIP() << "sox is needed";
    // Two tracks of the same steady tone: the first one speaks throughout.
    AudioFile* file = Tone("tone.wav", 8);
    AddRegion(file, 0, 0, 6000, 0);
    AddRegion(file, 0, 0, 6000, 1);
    TranscriptionDialog dialog(nullptr, m_regions.get(), 1000, 3000);
    wxChoice* transcribe = Choice(dialog, TranscriptionDialog::kTranscribeChoice);
    ASSERT_EQ(transcribe->GetCount(), 3u);
    EXPECT_EQ(transcribe->GetString(1), "2 Regions");
    ASSERT_TRUE(PumpUntil([&] { return Message(dialog) == "Ready"; })) << Message(dialog);
    ASSERT_EQ(dialog.GetJobs().size(), 1u);
    // Both regions start at 0 with no offset, so times on the time line and in the file are the
    // same. The job begins 150 ms before the selection, at 850, and ends one millisecond short of
    // 3000. Only one job comes out, as the second track brings none of its own.
    EXPECT_EQ(dialog.GetJobs()[0].start, 1000 - 150);
    EXPECT_EQ(dialog.GetJobs()[0].start + dialog.GetJobs()[0].length, 2999);
    const int selectionTotal = dialog.GetCurrentTotal();

    // Does what a user's pick does: selects the item and sends the event that the selection alone
    // would not.
    auto choose = [&](int index) {
        transcribe->SetSelection(index);
        wxCommandEvent chosen(wxEVT_CHOICE, TranscriptionDialog::kTranscribeChoice);
        chosen.SetEventObject(transcribe);
        dialog.GetEventHandler()->ProcessEvent(chosen);
    };
    choose(1);
    // The regions have not been analysed yet, so this first visit switches OK off until their own
    // jobs are there.
    EXPECT_FALSE(Button(dialog, wxID_OK)->IsEnabled());
    ASSERT_TRUE(PumpUntil([&] { return Button(dialog, wxID_OK)->IsEnabled(); })) << Message(dialog);
    EXPECT_EQ(Message(dialog), "Ready");
    ASSERT_EQ(dialog.GetJobs().size(), 1u);
    EXPECT_EQ(dialog.GetJobs()[0].start, 0);
    EXPECT_EQ(dialog.GetJobs()[0].start + dialog.GetJobs()[0].length, 5999);
    const int regionsTotal = dialog.GetCurrentTotal();

    // Back and forth: each list comes back without a new analysis.
    choose(0);
    // Checked without running the loop: the kept list has to be back when the choice handler
    // returns. The totals noted above show that each choice gets its own list and not the other's.
    EXPECT_TRUE(Button(dialog, wxID_OK)->IsEnabled());
    EXPECT_EQ(dialog.GetCurrentTotal(), selectionTotal);
    EXPECT_EQ(dialog.GetJobs()[0].start, 850);
    choose(1);
    EXPECT_TRUE(Button(dialog, wxID_OK)->IsEnabled());
    EXPECT_EQ(dialog.GetCurrentTotal(), regionsTotal);
    EXPECT_EQ(dialog.GetJobs()[0].start, 0);
    // The files item keeps the list; OK takes the files.
    choose(2);
    // The whole file of 8 seconds counts here, not the 6 seconds that the regions use.
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(TranscriptionDialog::kTimeText))->GetValue(), "08 Seconds");
}
