// Opening documents from the main window: each row of the extension table, importers that
// succeed and fail, a session that cannot be read, the program's URL scheme and the adoption of
// a session from outside. Questions are answered through the prompt hooks.
#include "App/MainFrame/MainFrame.h"
#include "GuiSupport.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "Foundation/Events/ProgramEvents.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Tasks/TaskManager.h"
#include "Interchange/SessionImporter.h"
#include "Publishing/PublishDialog.h"
#include "Session/Document/Session.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/Track.h"
#include "Support/TempDir.h"
#include "TrackView/State/TrackView.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The name goes into the XML as it is, so it must not hold characters such as & or a quote. The
// rate of 48000 differs from the 44100 of WriteWav, which lets a test tell whether a rate came
// from the session or from the sound.
std::string SessionText(const char* trackName)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" "
                       "Samplerate=\"48000\"><Tracks><Track Name=\"")
        + trackName + "\"/></Tracks></Session>\n";
}

// A second of 16-bit mono PCM at 44100 Hz.
void WriteWav(const std::string& path)
{
    // 44100 frames of 2 bytes give 88200 data bytes. The RIFF size counts what follows its own
    // first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for the data header make 36, so the
    // field holds 88236.
    const uint32_t frames = 44100;
    const uint32_t dataBytes = frames * 2;
    std::ofstream out(path, std::ios::binary);
    // The bytes go out in the order the host keeps them in memory, which is the order RIFF expects
    // on a little-endian machine.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    // The first 1 is the format tag for PCM, the second the channel count. They fix the fields
    // after them: 44100 frames of 2 bytes make 88200 bytes a second, with a block of 2 bytes and
    // 16 bits a sample.
    u16(1);
    u16(1);
    u32(44100);
    u32(88200);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    // A sawtooth that climbs from -10000 to 9800 in steps of 200 and starts again after 100
    // frames. The subtraction is unsigned and wraps, and the cast to int16_t brings the negative
    // value back: frame 0 gives -10000, frame 50 gives 0.
    for (uint32_t i = 0; i < frames; ++i)
        u16(uint16_t(int16_t((i % 100) * 200 - 10000)));
}

// Filled by Answer and emptied in SetUp. The tests count the entries to prove that a question was
// asked, or that none was, so a test that looks at a later step either clears the list or counts
// on from before.
std::vector<std::string> g_questions;
int g_answer = wxNO;

// Records the question before it answers, as "caption: text", and ignores the style. It therefore
// does not check that the button in g_answer was among those offered.
int Answer(const wxString& text, const wxString& caption, long)
{
    g_questions.push_back(caption.utf8_string() + ": " + text.utf8_string());
    return g_answer;
}

// An importer whose outcome and track the test decides; it records the path it was made for.
struct FakeImporter : SessionImporter {
    // The importer is created inside OpenDocument, out of the test's reach, so its outcome and the
    // recorded paths are static. They outlive a test, which is why SetUp puts both back.
    static inline bool succeed = true;
    static inline std::vector<std::string> paths;
    explicit FakeImporter(const UString& path) { paths.push_back(path.c_str()); }
    bool Load(Session* session, wxString&) override
    {
        // Fails before it touches the session and leaves the message unset, so whatever a test
        // sees after a failure comes from the caller alone.
        if (!succeed)
            return false;
        // The array holds plain pointers, and clearing it would drop them without giving up their
        // references. Each track is released first, then the one named "Imported" takes their
        // place as the mark the tests look for.
        Session::TrackArray& tracks = session->GetTracks();
        for (Track* track : tracks)
            track->Release();
        tracks.clear();
        tracks.push_back(new Track(UString("Imported"), 0, 0));
        session->SetSampleRate(48000);
        return true;
    }
};

using AppTest::ErrorLog;

// The frame with the files it hands to the track view's import recorded.
class ImportingFrame : public MainFrame {
public:
    std::vector<std::string> imported;

protected:
    // Notes the path and then runs the real import, so a test can check both that this way was
    // taken and what came of it.
    Region* ImportWithTrackView(const wxString& path) override
    {
        imported.push_back(path.utf8_string());
        return MainFrame::ImportWithTrackView(path);
    }
};

// A session of the rate of the test WAVs whose one region plays a second of a stereo tone in
// its audio folder.
std::string ToneSessionText()
{
    // The region's Ref="1" points at the pool file with Id="1", and the pool path is relative. A
    // test that uses this text has to put Audio/tone.wav beside the session itself, with at least
    // a second of sound.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" Samplerate=\"44100\">"
           "<AudioPool Path=\"Audio\"><File Id=\"1\" Name=\"tone.wav\"/></AudioPool>"
           "<Tracks Count=\"1\"><Track Name=\"One\"><Region Ref=\"1\" Start=\"00.000\" Length=\"01.000\" "
           "Name=\"Tone\"/></Track></Tracks></Session>\n";
}

std::string g_chosenPath;

// Stands in for both the open and the save dialog and confirms g_chosenPath, which has to be set
// before the step that brings up the dialog.
int Choose(const FileRequest&, wxString& path)
{
    path = wxString::FromUTF8(g_chosenPath);
    return wxID_OK;
}

// The current session, the hooks, the importers and the stream factory belong to the whole process
// and pass from test to test. SetUp therefore sets them all before it builds the frame, and
// TearDown deletes the frame before it takes them away again.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestAudioStream::Next() = {};
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        g_questions.clear();
        g_answer = wxNO;
        GetPromptHooks().AskQuestion = &Answer;
        FakeImporter::succeed = true;
        FakeImporter::paths.clear();
        // The same kinds are listed in TearDown, where a null factory takes the reader away. A
        // kind added here has to be added there too, or its fake stays registered for later tests.
        for (const char* kind : { "PT", "FCP", "FCPXML", "SESX", "StarTrack" })
            RegisterSessionImporter(kind, [](const UString& path) { return std::make_unique<FakeImporter>(path); });
        // The flag is cleared after the reset, so that the session starts as unmodified whatever
        // the reset does to it. A test that wants the save question sets the flag itself.
        Session::GetCurrent()->Reset(false);
        Session::GetCurrent()->SetModified(false);
        Session::GetCurrent()->SetName(UString());
        frame = new ImportingFrame;
    }
    void TearDown() override
    {
        // A plain delete ends the frame at once. Destroy() would put off the end of a top-level
        // window to the event loop, after the hooks and the stream factory are gone.
        delete frame;
        for (const char* kind : { "PT", "FCP", "FCPXML", "SESX", "StarTrack" })
            RegisterSessionImporter(kind, nullptr);
        GetPromptHooks().AskQuestion = nullptr;
        Session::GetCurrent()->Reset(false);
        Session::GetCurrent()->SetModified(false);
        AudioEngine::SetStreamFactory(nullptr);
    }
    // Shows which session is current by the name of its first track. It needs at least one track,
    // as front() of an empty array is undefined.
    static std::string FirstTrackName() { return Session::GetCurrent()->GetTracks().front()->GetName().c_str(); }

    TempDir dir;
    ImportingFrame* frame = nullptr;
};

} // namespace

// Each row opens the same file twice, first with an importer that fails and then with one that
// succeeds. The upper-case .PTF row shows that the case of the extension does not matter.
TEST_F(DocumentTest, ForeignSessionsGoToTheirImporterAndAreAdoptedOnlyWhenRead)
{
    const struct {
        const char* name;
        // It differs from the name only for .fcpxmld, where the importer gets the info.fcpxml
        // inside the bundle. Here the bundle is a plain file, so the path is put together without
        // that inner file existing.
        const char* readPath; // the file the importer is made for, relative to the folder
        const char* kind;
    } cases[] = {
        { "Show.ptx", "Show.ptx", "PT" },
        { "Show.PTF", "Show.PTF", "PT" },
        { "Show.xml", "Show.xml", "FCP" },
        { "Show.fcpxml", "Show.fcpxml", "FCPXML" },
        { "Show.fcpxmld", "Show.fcpxmld/info.fcpxml", "FCPXML" },
        { "Show.sesx", "Show.sesx", "SESX" },
        { "Show.dat", "Show.dat", "StarTrack" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        std::ofstream(path) << "x";

        FakeImporter::succeed = false;
        FakeImporter::paths.clear();
        // Marks the session in place, so the check after the failed import can tell it from a
        // fresh or an imported one.
        Session::GetCurrent()->GetTracks().front()->SetName(UString("Mine"));
        {
            ErrorLog log;
            EXPECT_FALSE(frame->OpenDocument(wxString::FromUTF8(path)));
            // A failed PT import is expected to log nothing, while the other kinds log one message
            // with the kind and the path. The count is asserted before errors[0] is read, as the
            // list may be empty.
            const bool named = std::string(c.kind) != "PT";
            ASSERT_EQ(log.errors.size(), named ? 1u : 0u);
            if (named)
                EXPECT_EQ(log.errors[0], std::string("Failed to load the ") + c.kind + " file.\n" + path);
        }
        ASSERT_EQ(FakeImporter::paths.size(), 1u);
        EXPECT_EQ(FakeImporter::paths[0], dir.File(c.readPath));
        EXPECT_EQ(FirstTrackName(), "Mine");

        FakeImporter::succeed = true;
        EXPECT_TRUE(frame->OpenDocument(wxString::FromUTF8(path)));
        EXPECT_EQ(FirstTrackName(), "Imported");
        EXPECT_EQ(Session::GetCurrent()->GetSampleRate(), 48000);
        // Gives the next row an unmodified session, so that its opens do not depend on what this
        // import left behind.
        Session::GetCurrent()->Reset(false);
        Session::GetCurrent()->SetModified(false);
    }
}

TEST_F(DocumentTest, AKindWithoutAReaderFailsWithTheKindsName)
{
    // Takes away the fake that SetUp registered. The message expected is the same one that a
    // reader which fails gives.
    RegisterSessionImporter("SESX", nullptr);
    const std::string path = dir.File("Show.sesx");
    std::ofstream(path) << "x";
    ErrorLog log;
    EXPECT_FALSE(frame->OpenDocument(wxString::FromUTF8(path)));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], "Failed to load the SESX file.\n" + path);
}

// Unlike in the table above, the bundle is a real folder here. Both videos carry its base name and
// the .mov is written first, yet the .mp4 is expected, so the choice does not follow the order of
// creation.
TEST_F(DocumentTest, AnFcpxmlBundleTakesTheFirstVideoBesideIt)
{
    const std::string bundle = dir.File("Project.fcpxmld");
    std::filesystem::create_directories(bundle);
    std::ofstream(bundle + "/info.fcpxml") << "x";
    std::ofstream(dir.File("Project.mov")) << "v";
    std::ofstream(dir.File("Project.mp4")) << "v";
    ASSERT_TRUE(frame->OpenDocument(wxString::FromUTF8(bundle)));
    EXPECT_EQ(std::string(Session::GetCurrent()->GetVideoPath().c_str()), dir.File("Project.mp4"));
}

TEST_F(DocumentTest, SessionsTemplatesAndAWavWithItsSessionBesideIt)
{
    std::ofstream(dir.File("Morning.qstx")) << SessionText("Host");
    std::ofstream(dir.File("Basic.qttx")) << SessionText("Template Track");
    std::ofstream(dir.File("Interview.qstx")) << SessionText("Interview Track");
    // The extension is in upper case on purpose: the session beside it has to be found by the base
    // name "Interview" all the same.
    WriteWav(dir.File("Interview.WAV"));

    ASSERT_TRUE(frame->OpenDocument(wxString::FromUTF8(dir.File("Morning.qstx"))));
    EXPECT_EQ(FirstTrackName(), "Host");
    EXPECT_EQ(frame->GetDocumentPath(), dir.File("Morning.qstx"));
    EXPECT_EQ(frame->GetFileHistory().GetHistoryFile(0), dir.File("Morning.qstx"));
    // The 48000 can only come from the session text. Opening the file has to carry it over to the
    // current rate.
    EXPECT_EQ(Session::GetCurrentSampleRate(), 48000u);
    EXPECT_EQ(frame->GetTitle(), "Morning - Quillstone PRO");
    EXPECT_TRUE(frame->GetSourceDocumentPath().empty());

    ASSERT_TRUE(frame->OpenDocument(wxString::FromUTF8(dir.File("Basic.qttx"))));
    EXPECT_EQ(FirstTrackName(), "Template Track");

    ASSERT_TRUE(frame->OpenDocument(wxString::FromUTF8(dir.File("Interview.WAV"))));
    // Opening the WAV loads the session beside it. The document path then names the .qstx and the
    // source path the WAV, whereas a session opened on its own, as Morning.qstx above, leaves the
    // source path empty.
    EXPECT_EQ(FirstTrackName(), "Interview Track");
    EXPECT_EQ(frame->GetDocumentPath(), dir.File("Interview.qstx"));
    EXPECT_EQ(frame->GetSourceDocumentPath(), dir.File("Interview.WAV"));
    ASSERT_NE(frame->GetDocumentAudio(), nullptr);
    EXPECT_FALSE(frame->IsModifiedFlag());
}

TEST_F(DocumentTest, ASessionThatCannotBeReadLeavesTheDocumentAsItWas)
{
    std::ofstream(dir.File("Interview.qstx")) << SessionText("Interview Track");
    WriteWav(dir.File("Interview.wav"));
    std::ofstream(dir.File("Broken.qstx")) << "<Session";
    // The WAV with its session is opened first so that document path, source path and audio are
    // all set. A failed open that cleared one of them too early would show up below.
    ASSERT_TRUE(frame->OpenDocument(wxString::FromUTF8(dir.File("Interview.wav"))));
    ASSERT_NE(frame->GetDocumentAudio(), nullptr);

    // Broken.qstx ends inside its first tag, and Missing.qttx is never created. Both have to end
    // in one error and the same untouched state.
    for (const char* name : { "Broken.qstx", "Missing.qttx" }) {
        SCOPED_TRACE(name);
        ErrorLog log;
        EXPECT_FALSE(frame->OpenDocument(wxString::FromUTF8(dir.File(name))));
        EXPECT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(frame->GetSourceDocumentPath(), dir.File("Interview.wav"));
        EXPECT_NE(frame->GetDocumentAudio(), nullptr);
        EXPECT_EQ(frame->GetDocumentPath(), dir.File("Interview.qstx"));
    }
}

TEST_F(DocumentTest, CancellingTheSaveQuestionOpensNothing)
{
    std::ofstream(dir.File("Morning.qstx")) << SessionText("Host");
    Session::GetCurrent()->GetTracks().front()->SetName(UString("Mine"));
    // Set after the renaming, so the open below finds unsaved changes and has to ask.
    Session::GetCurrent()->SetModified(true);
    g_answer = wxCANCEL;
    EXPECT_FALSE(frame->OpenDocument(wxString::FromUTF8(dir.File("Morning.qstx"))));
    EXPECT_EQ(g_questions.size(), 1u);
    EXPECT_EQ(FirstTrackName(), "Mine");
    // TearDown resets the flag only after it has deleted the frame, so the changes are dropped
    // here already.
    Session::GetCurrent()->SetModified(false);
}

TEST_F(DocumentTest, UrlsByTheirKind)
{
    // Only the authorisation that waits for the URL's state receives it, once.
    wxString received;
    // The callback writes to the local above, and the authorisation stays pending until a URL with
    // its state arrives. The URL with state "other" must not use it up, or the right one after it
    // would be refused.
    const wxString state = PublishDialog::BeginAuthorization([&](const wxString& url) { received = url; });
    EXPECT_EQ(state.length(), 32u);
    EXPECT_FALSE(frame->HandleURL("quillstone://oauth?code=1&state=other"));
    EXPECT_TRUE(received.empty());
    // The host in mixed case and the extra "/callback" are accepted. The callback gets the URL
    // unchanged, and the repeat below fails because the first one has used up the authorisation.
    const wxString url = "quillstone://OAuth/callback?code=1&state=" + state;
    EXPECT_TRUE(frame->HandleURL(url));
    EXPECT_EQ(received, url);
    EXPECT_FALSE(frame->HandleURL(url));

    // A download is asked first; a no queues nothing. Other kinds are refused unasked.
    g_answer = wxNO;
    // True here means that the URL was understood, not that something is downloaded: the answer is
    // no and the task list stays empty. The question has to name both the file and the host.
    EXPECT_TRUE(frame->HandleURL("quillstone://http://127.0.0.1:9/news/a.wav"));
    ASSERT_EQ(g_questions.size(), 1u);
    EXPECT_NE(g_questions[0].find("a.wav"), std::string::npos);
    EXPECT_NE(g_questions[0].find("127.0.0.1"), std::string::npos);
    EXPECT_TRUE(TaskManager::Get()->IsEmpty());
    // "httpx" shows that a kind which merely begins with "http" is not enough. The question count
    // after the loop stays at 1, so these were turned down without asking.
    for (const char* refused : { "quillstone://ftp://host/a.wav", "quillstone://httpx/a.wav", "quillstone://file:///etc/passwd",
             "quillstone://" }) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(frame->HandleURL(refused));
    }
    EXPECT_EQ(g_questions.size(), 1u);
}

TEST_F(DocumentTest, AnAdoptedSessionTakesTheDefaultTrackLayout)
{
    auto* adopted = new Session;
    // Refers to the array of the adopted session itself, so the checks after SetSession see what
    // the frame did to that very object. The test's own reference is therefore given up last.
    Session::TrackArray& tracks = adopted->GetTracks();
    for (Track* track : tracks)
        track->Release();
    tracks.clear();
    tracks.push_back(new Track(UString("a"), 0, 0));
    tracks.push_back(new Track(UString("b"), 1, 0));
    adopted->SetName(UString("From Peer"));
    frame->SetSession(adopted);
    // The two tracks become four, and "a" and "b" lose their names as well: the result is "Track
    // 1" to "Track 4".
    ASSERT_EQ(tracks.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(std::string(tracks[i]->GetName().c_str()), "Track " + std::to_string(i + 1));
    EXPECT_EQ(frame->GetTitle(), "From Peer - Quillstone PRO");
    adopted->Release();
}

namespace {

// python3's http.server on the loopback interface, serving a folder.
class LoopbackServer {
public:
    // Port 0 lets the system pick a free port, which the server then reports in its log; -u keeps
    // that line from waiting in a buffer. The folder and the log are put in single quotes, so
    // neither path may contain one.
    explicit LoopbackServer(const std::string& folder, const std::string& log)
    {
        // A proxy set in the environment could catch the requests to the loopback address. The
        // variables stay unset for the rest of the process.
        for (const char* name : { "http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY" })
            unsetenv(name);
        const std::string command = "python3 -u -m http.server 0 --bind 127.0.0.1 --directory '" + folder + "' > '" + log
            + "' 2>&1 & echo $!";
        // The shell prints the process id of the server it put in the background. The server's own
        // output goes to the log, so it does not hold the pipe open and pclose returns once the
        // shell ends.
        if (FILE* pipe = popen(command.c_str(), "r")) {
            if (fscanf(pipe, "%d", &m_pid) != 1)
                m_pid = -1;
            pclose(pipe);
        }
        AppTest::WaitFor(
            [&] {
                std::ifstream in(log);
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                const size_t at = text.find(" port ");
                if (at != std::string::npos)
                    m_port = atoi(text.c_str() + at + 6);
                return m_port > 0;
            },
            15000);
    }
    ~LoopbackServer()
    {
        // The check matters: with -1, the value when no id could be read, kill would signal all
        // processes it is allowed to reach.
        if (m_pid > 0)
            kill(m_pid, SIGTERM);
    }
    int GetPort() const { return m_port; }

private:
    int m_pid = -1;
    int m_port = 0;
};

} // namespace

TEST_F(DocumentTest, AYesDownloadsIntoTheAudioFolderBesideWhatIsThere)
{
    const std::string served = dir.File("served");
    std::filesystem::create_directories(served);
    std::ofstream(served + "/a.wav") << "RIFF-bytes";
    LoopbackServer server(served, dir.File("server.log"));
    ASSERT_GT(server.GetPort(), 0);
    const std::string audio = AudioPool::Get()->GetAudioPath(true, nullptr).utf8_string();
    // The folder comes from the pool and not from the test, so it may hold files of an earlier
    // run. They would change the names given and the count at the end.
    std::filesystem::remove(audio + "/a.wav");
    std::filesystem::remove(audio + "/a 2.wav");

    g_answer = wxYES;
    const std::string url = "quillstone://http://127.0.0.1:" + std::to_string(server.GetPort()) + "/a.wav";
    ASSERT_TRUE(frame->HandleURL(wxString::FromUTF8(url)));
    // Waits for the file and the empty task list together, as the file may exist while its task
    // still runs.
    ASSERT_TRUE(AppTest::WaitFor([&] { return std::filesystem::exists(audio + "/a.wav") && TaskManager::Get()->IsEmpty(); }, 20000));
    // New content under the downloaded name, so that a second download which overwrote the file
    // would be noticed.
    std::ofstream(audio + "/a.wav") << "mine";
    ASSERT_TRUE(frame->HandleURL(wxString::FromUTF8(url)));
    ASSERT_TRUE(AppTest::WaitFor([&] { return TaskManager::Get()->IsEmpty(); }, 20000));
    AppTest::Pump(200);
    // The file already there stays; the second download took a free name beside it.
    std::ifstream kept(audio + "/a.wav");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "mine");
    // Counts the .wav files whose name begins with "a", each comparison adding 0 or 1. The first
    // file and the copy beside it make 2.
    size_t copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(audio))
        copies += entry.path().filename().string().find("a") == 0 && entry.path().extension() == ".wav";
    EXPECT_EQ(copies, 2u);
    EXPECT_EQ(g_questions.size(), 2u);
}

TEST_F(DocumentTest, TheOpenFileEventsAndTheOpenRequestOpenTheirDocument)
{
    const struct {
        const char* name;
        wxEventType type;
    } events[] = {
        { "start-up and second launch", OpenFileEvent },
        { "request of any sender", OpenFileRequestEvent },
    };
    int n = 0;
    for (const auto& e : events) {
        SCOPED_TRACE(e.name);
        // Each round has a track name and a file of its own, so the wait cannot be met by the
        // document of the round before.
        const std::string track = "Posted " + std::to_string(++n);
        const std::string path = dir.File("Posted" + std::to_string(n) + ".qstx");
        std::ofstream(path) << SessionText(track.c_str());
        wxCommandEvent event(e.type, 0);
        event.SetString(wxString::FromUTF8(path));
        // Only queues a copy of the event. The document is opened when the event loop runs inside
        // WaitFor, so nothing may be checked before that.
        wxPostEvent(frame, event);
        EXPECT_TRUE(AppTest::WaitFor([&] { return FirstTrackName() == track; }));
        EXPECT_EQ(frame->GetDocumentPath(), path);
    }
}

TEST_F(DocumentTest, AnMp3OpenedIntoAFreshStartIsImportedAndCountsAsSaved)
{
    // Matches the rate of the MP3 made below, so that the session and the sound agree from the
    // start.
    Session::SetCurrentSampleRate(44100);
    const std::string mp3 = dir.File("Interview.mp3");
    ASSERT_EQ(AppTest::Run("ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=1:sample_rate=44100 -ac 2 "
                  "-b:a 128k '" + mp3 + "'"),
        0);
    WriteWav(dir.File("Other.wav"));
    ASSERT_TRUE(frame->OpenDocument(wxString::FromUTF8(mp3)));
    ASSERT_EQ(frame->imported.size(), 1u);
    EXPECT_EQ(frame->imported[0], mp3);
    EXPECT_EQ(frame->GetSourceDocumentPath(), mp3);
    ASSERT_NE(frame->GetDocumentAudio(), nullptr);
    EXPECT_EQ(Session::GetCurrent()->GetSampleRate(), 44100);
    EXPECT_FALSE(frame->HasUnsavedChanges());
    // Closing now asks nothing.
    EXPECT_TRUE(frame->AskSaveChanges());
    EXPECT_TRUE(g_questions.empty());

    // The first track holds a region: the next import starts a new session first.
    ASSERT_TRUE(frame->OpenDocument(wxString::FromUTF8(dir.File("Other.wav"))));
    EXPECT_TRUE(g_questions.empty());
    Track* first = Session::GetCurrent()->GetTracks().front();
    // One region, not two: the one from the MP3 went with its session. The document's audio is
    // expected to be the very file object that this region plays.
    ASSERT_EQ(first->size(), 1u);
    EXPECT_EQ((*first)[0]->GetFile()->GetPath().ToWxString(), dir.File("Other.wav"));
    EXPECT_EQ(frame->GetSourceDocumentPath(), dir.File("Other.wav"));
    EXPECT_EQ(frame->GetDocumentAudio(), (*first)[0]->GetFile());
}

TEST_F(DocumentTest, SavingTheSessionBesideItsWavRendersTheWavFirst)
{
    std::filesystem::create_directories(dir.File("Audio"));
    // The tone is in stereo while the WAV to be replaced is mono, so the channel count afterwards
    // shows whether the render kept the layout of the WAV.
    ASSERT_EQ(AppTest::Run("sox -n -r 44100 -c 2 -b 16 '" + dir.File("Audio/tone.wav") + "' synth 1 sine 440"), 0);
    std::ofstream(dir.File("Interview.qstx")) << ToneSessionText();
    WriteWav(dir.File("Interview.wav"));
    std::ofstream(dir.File("Other.qstx")) << ToneSessionText();
    // The end of the render's progress goes to the top window.
    wxTheApp->SetTopWindow(frame);
    GetPromptHooks().RunFileDialog = &Choose;
    GetPromptHooks().CreateProgressHandler = [](const wxString& finalMessage) { new ConsoleProgress(finalMessage); };
    // The bytes tell whether the content changed, the inode whether a new file took the place of
    // the old one. Writing into the same file would keep the inode.
    const std::string before = AppTest::FileBytes(dir.File("Interview.wav"));
    const ino_t inode = AppTest::Inode(dir.File("Interview.wav"));

    // Another name: the WAV stays as it is.
    ASSERT_TRUE(frame->OpenDocument(wxString::FromUTF8(dir.File("Interview.wav"))));
    ASSERT_EQ(frame->GetSourceDocumentPath(), dir.File("Interview.wav"));
    g_chosenPath = dir.File("Copy.qstx");
    ASSERT_TRUE(frame->SaveAs(false));
    EXPECT_EQ(frame->GetDocumentPath(), dir.File("Copy.qstx"));
    EXPECT_TRUE(AppTest::FileBytes(dir.File("Interview.wav")) == before);

    // The session's own name beside the WAV: the mix goes into the WAV (its one channel kept),
    // replacing it, and then the session is written.
    ASSERT_TRUE(frame->OpenDocument(wxString::FromUTF8(dir.File("Interview.wav"))));
    // Removed so that the file found after the save must have been written by it.
    std::filesystem::remove(dir.File("Interview.qstx"));
    g_chosenPath = dir.File("Interview.qstx");
    ASSERT_TRUE(frame->SaveAs(false));
    EXPECT_FALSE(frame->IsDocumentSaveRunning());
    // Compared inside EXPECT_TRUE so that a failure does not print both files in full.
    EXPECT_TRUE(AppTest::FileBytes(dir.File("Interview.wav")) != before);
    EXPECT_NE(AppTest::Inode(dir.File("Interview.wav")), inode) << "replaced, not written over";
    // soxi -c gives the channels and -s the samples per channel: 1, and 44100 for the one second
    // the region lasts at 44100 Hz.
    EXPECT_EQ(AppTest::Run("test \"$(soxi -c '" + dir.File("Interview.wav") + "')\" = 1"), 0);
    EXPECT_EQ(AppTest::Run("test \"$(soxi -s '" + dir.File("Interview.wav") + "')\" = 44100"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File(".Interview.saving.wav")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("Interview.qstx")));
    // The session still refers to its own source; the mix has not taken the place of the region's
    // file.
    EXPECT_NE(AppTest::FileBytes(dir.File("Interview.qstx")).find("tone.wav"), std::string::npos);
    EXPECT_EQ(frame->GetDocumentPath(), dir.File("Interview.qstx"));
    EXPECT_FALSE(frame->HasUnsavedChanges());

    // TearDown clears only the AskQuestion hook, so the two set in this test are taken back here.
    GetPromptHooks().RunFileDialog = nullptr;
    GetPromptHooks().CreateProgressHandler = nullptr;
}

// A modified session with an undo step, for the opens that must leave it as it is.
struct UndoStep : wxCommand {
    // The true marks the command as undoable, without which CanUndo would not report it. Store
    // puts it into the history without running it.
    UndoStep()
        : wxCommand(true, "Step")
    {
    }
    bool Do() override { return true; }
    bool Undo() override { return true; }
};

TEST_F(DocumentTest, AFileThatCannotBeReadLeavesTheModifiedSessionAsItWasAndAsksNothing)
{
    std::ofstream(dir.File("Morning.qstx")) << SessionText("Host");
    const std::string whole = SessionText("Other");
    std::ofstream(dir.File("Cut.qstx")) << whole.substr(0, whole.size() / 2);
    // The length is given because the text holds a zero byte, at which a plain string would end: 3
    // bytes, 9 for " garbage " and 2 more make 14.
    std::ofstream(dir.File("Garbage.qstx"), std::ios::binary)
        << std::string("\x01\xfe\x80 garbage \x00\xff", 14);
    // Well-formed XML with a foreign root element, so parsing it is not enough to accept it as a
    // session.
    std::ofstream(dir.File("Notes.qstx")) << "<?xml version=\"1.0\"?>\n<Notes/>\n";
    std::ofstream(dir.File("Empty.qttx"));
    std::ofstream(dir.File("text.wav")) << "This is a text file, not a sound at all.\n";
    std::ofstream(dir.File("text.mp3")) << "This is a text file, not a sound at all.\n";
    std::ofstream(dir.File("text.flac")) << "fLaC but nothing after the marker that a decoder could read";
    std::ofstream(dir.File("nothing.m4a"));
    std::ofstream(dir.File("Failing.sesx")) << "x";
    // An audio document whose session beside it is damaged.
    WriteWav(dir.File("Interview.wav"));
    std::ofstream(dir.File("Interview.qstx")) << "<Session Version=";

    ASSERT_TRUE(frame->OpenDocument(wxString::FromUTF8(dir.File("Morning.qstx"))));
    // The undo step and the flag come after the open, which replaces the session and would take
    // them with it.
    frame->GetTrackView()->GetCommandProcessor()->Store(new UndoStep);
    Session::GetCurrent()->SetModified(true);
    ASSERT_TRUE(frame->HasUnsavedChanges());
    const wxString title = frame->GetTitle();
    FakeImporter::succeed = false;
    // The answer that lets changes go. If a failed open asked after all, the list of questions
    // would show it.
    g_answer = wxNO;

    const struct {
        const char* name;
        // Differs only in the last row: the WAV is sound, but the session beside it is damaged,
        // and the message has to name that session.
        const char* named; // the file the message names
    } cases[] = {
        { "Cut.qstx", "Cut.qstx" },
        { "Garbage.qstx", "Garbage.qstx" },
        { "Notes.qstx", "Notes.qstx" },
        { "Empty.qttx", "Empty.qttx" },
        { "Missing.qstx", "Missing.qstx" },
        { "text.wav", "text.wav" },
        { "text.mp3", "text.mp3" },
        { "text.flac", "text.flac" },
        { "nothing.m4a", "nothing.m4a" },
        { "Missing.mp3", "Missing.mp3" },
        { "Failing.sesx", "Failing.sesx" },
        { "Interview.wav", "Interview.qstx" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorLog log;
        EXPECT_FALSE(frame->OpenDocument(wxString::FromUTF8(dir.File(c.name))));
        ASSERT_FALSE(log.errors.empty());
        EXPECT_NE(log.errors[0].find(dir.File(c.named)), std::string::npos) << log.errors[0];
        EXPECT_TRUE(g_questions.empty()) << "asked before the file proved readable";
        EXPECT_EQ(FirstTrackName(), "Host");
        EXPECT_EQ(frame->GetDocumentPath(), dir.File("Morning.qstx"));
        EXPECT_EQ(frame->GetTitle(), title);
        EXPECT_TRUE(frame->HasUnsavedChanges());
        EXPECT_TRUE(frame->GetTrackView()->GetCommandProcessor()->CanUndo());
    }

    // The damaged session chosen with File > Open after a "No": the changes stay too.
    GetPromptHooks().RunFileDialog = &Choose;
    // From the menu the question comes before a file is chosen, so one is expected here. The "No"
    // must not discard anything until the chosen file has proved readable.
    for (const char* name : { "Cut.qstx", "Failing.sesx" }) {
        SCOPED_TRACE(name);
        g_chosenPath = dir.File(name);
        g_questions.clear();
        ErrorLog log;
        wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
        frame->ProcessWindowEvent(open);
        EXPECT_EQ(g_questions.size(), 1u);
        ASSERT_FALSE(log.errors.empty());
        EXPECT_NE(log.errors[0].find(dir.File(name)), std::string::npos) << log.errors[0];
        EXPECT_EQ(FirstTrackName(), "Host");
        EXPECT_EQ(frame->GetTitle(), title);
        EXPECT_TRUE(frame->HasUnsavedChanges());
        EXPECT_TRUE(frame->GetTrackView()->GetCommandProcessor()->CanUndo());
    }
    GetPromptHooks().RunFileDialog = nullptr;

    // A readable one after a "No" lets the changes go.
    g_questions.clear();
    ASSERT_TRUE(frame->OpenDocument(wxString::FromUTF8(dir.File("Morning.qstx"))));
    EXPECT_EQ(g_questions.size(), 1u);
    EXPECT_FALSE(frame->HasUnsavedChanges());
    EXPECT_FALSE(frame->GetTrackView()->GetCommandProcessor()->CanUndo());
}

// Answers the save-changes question after the documents given were handed over meanwhile.
std::vector<std::string> g_handedOver;
MainFrame* g_handedTo = nullptr;
// Handles the open events at once, while OpenDocument still waits for the answer, so the frame has
// to keep them for later. The list is emptied before answering, so a second question would not
// hand the same documents over again.
int AnswerAfterHandOvers(const wxString& text, const wxString& caption, long style)
{
    for (const std::string& path : g_handedOver) {
        wxCommandEvent event(OpenFileEvent, 0);
        event.SetString(wxString::FromUTF8(path));
        g_handedTo->ProcessWindowEvent(event);
    }
    g_handedOver.clear();
    return Answer(text, caption, style);
}

TEST_F(DocumentTest, DocumentsHandedOverDuringTheSaveQuestionAreOpenedAfterItInOrder)
{
    for (const char* name : { "First", "Second", "Third", "Fourth" })
        std::ofstream(dir.File(std::string(name) + ".qstx")) << SessionText(name);
    Session::GetCurrent()->SetModified(true);
    // Both globals have to be set before OpenDocument, which calls the hook from inside.
    g_handedTo = frame;
    g_handedOver = { dir.File("Second.qstx"), dir.File("Third.qstx"), dir.File("Fourth.qstx") };
    GetPromptHooks().AskQuestion = &AnswerAfterHandOvers;
    g_answer = wxNO;
    ASSERT_TRUE(frame->OpenDocument(wxString::FromUTF8(dir.File("First.qstx"))));
    // No event loop has run since the call returned, so the first document is still the current
    // one.
    EXPECT_EQ(FirstTrackName(), "First");
    // The others follow from the event loop, one after another: the recent files show the order.
    EXPECT_TRUE(AppTest::WaitFor([&] { return FirstTrackName() == "Fourth"; }));
    const wxFileHistory& history = frame->GetFileHistory();
    ASSERT_GE(history.GetCount(), 4u);
    const char* const newestFirst[] = { "Fourth", "Third", "Second", "First" };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(history.GetHistoryFile(i), dir.File(std::string(newestFirst[i]) + ".qstx"));
    // The sessions opened one after another are unmodified, so only the first open had to ask.
    EXPECT_EQ(g_questions.size(), 1u);
    EXPECT_EQ(frame->GetDocumentPath(), dir.File("Fourth.qstx"));
}
