#include "Session/Document/Session.h"
#include "Session/Document/SessionTemplates.h"

#include "DocumentTestSupport.h"
#include "Foundation/Text/ProductInfo.h"
#include "SessionTestSupport.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

extern char** environ;

namespace {

using DocumentTest::Exists;
using DocumentTest::ReadFile;
using DocumentTest::WriteFile;
using SessionTest::ChildNames;

class SessionFile : public DocumentTest::SessionFixture {
protected:
    std::string RootChildren(const std::string& path)
    {
        wxXmlDocument document;
        if (!document.Load(wxString::FromUTF8(path.c_str())))
            return "<unparsable>";
        return ChildNames(document.GetRoot());
    }
    bool OpenText(const TempDir& dir, const std::string& text, const char* name = "In.qstx")
    {
        WriteFile(dir.File(name), text);
        return session->Open(UString(dir.File(name).c_str()), UString(dir.Path().c_str()), false);
    }
    std::string TrackNames()
    {
        std::string names;
        for (const Track* track : session->GetTracks())
            names += (names.empty() ? "" : ",") + std::string(track->GetName().c_str() ? track->GetName().c_str() : "");
        return names;
    }
};

std::string SessionText(const std::string& version, const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"" + version
        + "\" Samplerate=\"48000\" Time=\"01.500\">" + body + "</Session>\n";
}

} // namespace

TEST_F(SessionFile, OpenSaveOpenGivesTheSameDocumentWithEveryElement)
{
    TempDir dir;
    BuildRichSession(dir);
    const std::string first = dir.File("Show.qstx");
    ASSERT_TRUE(session->Save(UString(first.c_str()), true, false, false));
    EXPECT_EQ(RootChildren(first), "Info AudioPool Tracks Clipboard Markers RegionGroups TrackLinks Video");
    EXPECT_EQ(std::system(("xmllint --noout '" + first + "'").c_str()), 0);
    EXPECT_FALSE(Exists(first + "~"));

    Clean();
    ASSERT_TRUE(session->Open(UString(first.c_str()), UString(dir.Path().c_str()), false));
    EXPECT_EQ(session->GetSampleRate(), 48000);
    EXPECT_EQ(session->GetTracks().size(), 4u);
    EXPECT_EQ(session->GetRegionGroups().size(), 1u);
    EXPECT_EQ(session->GetTrackLinks().size(), 1u);
    EXPECT_EQ(std::string(session->GetTitle().c_str()), "Morning Show");
    EXPECT_EQ(std::string(session->GetName().c_str()), "Show");
    const std::string second = dir.File("Again.qstx");
    ASSERT_TRUE(session->Save(UString(second.c_str()), false, false, false));
    // The first reading adds what the readers settle (expanded groups, a clip anchored at its
    // last region's track); from then on the document stays the same.
    Clean();
    ASSERT_TRUE(session->Open(UString(second.c_str()), UString(dir.Path().c_str()), false));
    const std::string third = dir.File("Third.qstx");
    ASSERT_TRUE(session->Save(UString(third.c_str()), false, false, false));
    EXPECT_EQ(ReadFile(third), ReadFile(second));
    EXPECT_EQ(std::system(("xmllint --noout '" + third + "'").c_str()), 0);

    // The shared sub-region of the library's virtual region is the track's again.
    auto* onTrack = dynamic_cast<VRegion*>(session->GetTracks()[2]->front());
    auto* inLibrary = dynamic_cast<VRegion*>(Clipboard::Get()->GetGroup(1)->GetItem(0));
    ASSERT_TRUE(onTrack && inLibrary);
    ASSERT_EQ(inLibrary->GetRegions().size(), 1u);
    EXPECT_EQ(inLibrary->GetRegions()[0], onTrack->GetRegions()[0]);
}

TEST_F(SessionFile, ReadingsOfTracksGroupsLinksAndInfo)
{
    const std::string longText = std::string(120, 'a') + ".  " + std::string(120, 'b');
    const struct {
        const char* what;
        std::string version;
        std::string body;
        const char* tracks;
        size_t groups;
        size_t links;
        const char* name;
        std::string description;
    } cases[] = {
        { "six tracks", "X 1.00.2000", "<Tracks><Track Name=\"A\"/><Track/><Track/><Track/><Track/><Track/></Tracks>",
            "A,Track 2,Track 3,Track 4,Tmp!,Tmp!", 0, 0, "", "" },
        { "two tracks", "X 1.00.2000", "<Tracks><Track Name=\"A\"/><Track Name=\"B\"/></Tracks>", "A,B", 0, 0, "", "" },
        { "any child counts", "X 1.00.2000", "<Tracks><Track/><Lane Name=\"L\"/><Master Name=\"M\"/></Tracks>",
            "Track 1,L,M", 0, 0, "", "" },
        { "groups: refs with and without blanks, one missing number",
            "X 1.00.2000",
            "<Tracks><Track><Region Id=\"1\" Name=\"a\" Length=\"01.000\"/><Region Id=\"2\" Name=\"b\" "
            "Start=\"02.000\" Length=\"01.000\"/></Track></Tracks><RegionGroups><Group RegionRefs=\"1,2\"/>"
            "<Group RegionRefs=\"1, 2\"/><Group RegionRefs=\"1, 9\"/><Group RegionRefs=\"x, 1\"/></RegionGroups>",
            "Track 1", 2, 0, "", "" },
        { "groups before tracks resolve nothing", "X 1.00.2000",
            "<RegionGroups><Group RegionRefs=\"1, 2\"/></RegionGroups><Tracks><Track><Region Id=\"1\" Name=\"a\" "
            "Length=\"01.000\"/><Region Id=\"2\" Name=\"b\" Length=\"01.000\"/></Track></Tracks>",
            "Track 1", 0, 0, "", "" },
        { "links: number 7 of five tracks ignored", "X 1.00.2000",
            "<Tracks><Track/><Track/><Track/><Track/><Track/></Tracks><TrackLinks><TrackLink Tracks=\"1, 7\"/>"
            "<TrackLink Tracks=\"2,3, 7\"/></TrackLinks>",
            "Track 1,Track 2,Track 3,Track 4,Tmp!", 0, 1, "", "" },
        { "links before a shrinking Tracks lose the removed tracks", "X 1.00.2000",
            "<TrackLinks><TrackLink Tracks=\"1, 4\"/><TrackLink Tracks=\"1, 2\"/></TrackLinks>"
            "<Tracks><Track/><Track/></Tracks>",
            "Track 1,Track 2", 0, 1, "", "" },
        { "old build: paragraph breaks", "X 1.00.1700", "<Info Description=\"" + longText + "\"/>",
            "Track 1,Track 2,Track 3,Track 4", 0, 0, "", std::string(120, 'a') + ". \n\n" + std::string(120, 'b') },
        { "newer build: unchanged", "X 1.00.1733", "<Info Description=\"" + longText + "\"/>",
            "Track 1,Track 2,Track 3,Track 4", 0, 0, "", longText },
        { "#xA in any build", "X 1.00.3000", "<Info Description=\"one#xAtwo\"/>",
            "Track 1,Track 2,Track 3,Track 4", 0, 0, "", "one\ntwo" },
        { "build 99: the title names the session", "X 1.00.99", "<Info Title=\"  Old  \"/>",
            "Track 1,Track 2,Track 3,Track 4", 0, 0, "Old", "" },
        { "no dot: build 0", "Nothing", "<Info Title=\"T\" Description=\"" + longText + "\"/>",
            "Track 1,Track 2,Track 3,Track 4", 0, 0, "T", std::string(120, 'a') + ". \n\n" + std::string(120, 'b') },
        { "build 100: the title stays metadata", "X 1.00.100", "<Info Title=\"T\"/>",
            "Track 1,Track 2,Track 3,Track 4", 0, 0, "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Clean();
        wxXmlDocument document;
        wxStringInputStream in(wxString::FromUTF8(SessionText(c.version, c.body).c_str()));
        ASSERT_TRUE(document.Load(in));
        ASSERT_TRUE(session->Load(document, wxString(), wxString(), false, false));
        EXPECT_EQ(TrackNames(), c.tracks);
        EXPECT_EQ(session->GetRegionGroups().size(), c.groups);
        EXPECT_EQ(session->GetTrackLinks().size(), c.links);
        EXPECT_EQ(std::string(session->GetName().c_str() ? session->GetName().c_str() : ""), c.name);
        for (const auto& link : session->GetTrackLinks())
            for (Track* track : *link)
                EXPECT_NE(std::find(session->GetTracks().begin(), session->GetTracks().end(), track),
                    session->GetTracks().end());
        const UString description = session->GetExistingMetaData()
            ? N::Property::ToString(session->GetExistingMetaData()->GetValue(MetaDataNames::Description()))
            : UString();
        EXPECT_EQ(std::string(description.c_str() ? description.c_str() : ""), c.description);
        EXPECT_EQ(session->GetTime(), 1500);
    }
}

TEST_F(SessionFile, AttributesAndDefaults)
{
    TempDir dir;
    // No "Samplerate" and no "Time": 44100 and 0.
    ASSERT_TRUE(OpenText(dir, "<Session Version=\"X 1.00.3000\"><Tracks><Track/></Tracks></Session>"));
    EXPECT_EQ(session->GetSampleRate(), 44100);
    EXPECT_EQ(session->GetTime(), 0);
    EXPECT_EQ(std::string(session->GetName().c_str()), "In");

    // Made from the defaults file: the default rate whatever the file says.
    WriteFile(dir.File("Default.xml"), SessionText("X 1.00.3000", ""));
    ASSERT_TRUE(session->Open(UString(dir.File("Default.xml").c_str()), UString(), true));
    EXPECT_EQ(session->GetSampleRate(), Session::GetDefaultSampleRate());
    EXPECT_TRUE(session->GetName().IsEmpty());

    // An empty session writes exactly these children, and the product's version.
    const std::string path = dir.File("Empty.qstx");
    Clean();
    ASSERT_TRUE(session->Save(UString(path.c_str()), false, false, false));
    EXPECT_EQ(RootChildren(path), "AudioPool Tracks Clipboard Markers");
    wxXmlDocument document;
    ASSERT_TRUE(document.Load(wxString::FromUTF8(path.c_str())));
    EXPECT_EQ(document.GetRoot()->GetAttribute("Version"), GetProductVersion().ToWxString());
    EXPECT_EQ(SessionTest::Attributes(document.GetRoot()).substr(0, 8), "Version=");
}

TEST_F(SessionFile, BadInputChangesNothing)
{
    TempDir dir;
    ASSERT_TRUE(OpenText(dir, SessionText("X 1.00.3000", "<Tracks><Track Name=\"Kept\"/><Track/></Tracks>"
                                                     "<Markers><Marker Id=\"3\" Time=\"01.000\" Name=\"m\"/></Markers>")));
    Clipboard::Get()->GetGroup(0)->SetCaption(UString("Mine"));
    const size_t markers = DocumentTest::GlobalMarkers()->GetCount();
    ASSERT_EQ(markers, 1u);

    const char* bad[] = {
        "<Project><Tracks><Track/></Tracks></Project>",
        "<Session><Tracks><Track></Session>",
        "",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        PoolTest::LogCapture log;
        EXPECT_FALSE(OpenText(dir, text, "Bad.qstx"));
        EXPECT_EQ(TrackNames(), "Kept,Track 2");
        EXPECT_EQ(DocumentTest::GlobalMarkers()->GetCount(), markers);
        EXPECT_EQ(std::string(Clipboard::Get()->GetGroup(0)->GetCaption().c_str()), "Mine");
        if (std::string(text).find("Project") == std::string::npos) {
            EXPECT_FALSE(log.entries.empty()) << "the parse error reaches the log";
        }
    }
    EXPECT_FALSE(session->Open(UString(dir.File("Missing.qstx").c_str()), UString(), false));
    EXPECT_EQ(TrackNames(), "Kept,Track 2");
}

TEST_F(SessionFile, RepairsEmptyFlagsOnlyInFilesOfTheFaultyBuild)
{
    TempDir dir;
    const std::string body = "<Tracks><Track Name=\"T\"><Region Name=\"r\" Length=\"01.000\" Flags=\"\"/></Track></Tracks>";
    const std::string faulty = SessionText("Quillstone 2.02.2594", body);
    const std::string other = SessionText("Quillstone 2.02.2593", body);

    WriteFile(dir.File("Faulty.qstx"), faulty);
    ASSERT_TRUE(session->Open(UString(dir.File("Faulty.qstx").c_str()), UString(dir.Path().c_str()), false));
    const std::string repaired = ReadFile(dir.File("Faulty.qstx"));
    EXPECT_EQ(repaired.find("Flags=\"\""), std::string::npos);
    EXPECT_NE(repaired.find("<Region Name=\"r\" Length=\"01.000\" />"), std::string::npos) << repaired;
    EXPECT_FALSE(Exists(dir.File("Faulty.qstx~")));
    EXPECT_EQ(session->GetTracks()[0]->size(), 1u);

    WriteFile(dir.File("Other.qstx"), other);
    ASSERT_TRUE(session->Open(UString(dir.File("Other.qstx").c_str()), UString(dir.Path().c_str()), false));
    EXPECT_EQ(ReadFile(dir.File("Other.qstx")), other);

    // When the repaired text cannot be written, the original stays and is read unrepaired.
    WriteFile(dir.File("Stuck.qstx"), faulty);
    std::filesystem::create_directory(dir.File("Stuck.qstx~"));
    std::filesystem::create_directory(dir.File("Stuck.qstx~/keep"));
    EXPECT_TRUE(session->Open(UString(dir.File("Stuck.qstx").c_str()), UString(dir.Path().c_str()), false));
    EXPECT_EQ(ReadFile(dir.File("Stuck.qstx")), faulty);
}

TEST_F(SessionFile, SaveAsPlacesTheAudioFolderBesideTheNewFile)
{
    TempDir dir;
    std::filesystem::create_directory(dir.File("elsewhere"));
    AddWav(dir.File("take.wav"), 500);
    session->GetTracks()[0]->push_back(new Region(0, AudioPool::Get()->GetFiles()[0], 0));
    const std::string path = dir.File("elsewhere/Show.qstx");
    ASSERT_TRUE(session->Save(UString(path.c_str()), true, false, false));
    EXPECT_EQ(std::string(session->GetFolder().c_str()), dir.File("elsewhere/Show Files"));
    EXPECT_EQ(AudioPool::Get()->GetFolder(), wxString::FromUTF8(dir.File("elsewhere/Show Files").c_str()));
}

TEST_F(SessionFile, AFailedSaveKeepsTheOldFileAndTheModifiedState)
{
    TempDir dir;
    const std::string path = dir.File("Show.qstx");
    ASSERT_TRUE(session->Save(UString(path.c_str()), false, false, false));
    const std::string before = ReadFile(path);
    session->GetTracks()[0]->SetVolume(-6);
    session->SetModified();
    Clipboard::Get()->SetModified();

    // A folder standing where the temporary file goes fails even for root.
    std::filesystem::create_directory(path + "~");
    EXPECT_FALSE(session->Save(UString(path.c_str()), false, false, false));
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_TRUE(session->IsModified());
    EXPECT_TRUE(session->GetTracks()[0]->IsModified());
    EXPECT_TRUE(Clipboard::Get()->IsModified());
    EXPECT_TRUE(std::filesystem::is_directory(path + "~"));

    std::filesystem::remove(path + "~");
    EXPECT_TRUE(session->Save(UString(path.c_str()), false, false, false));
    EXPECT_FALSE(session->IsModified());
    EXPECT_NE(ReadFile(path), before);

    // A link left at the temporary name is replaced, not written through; the saved file keeps
    // the permissions of the one it replaces.
    WriteFile(dir.File("other.txt"), "someone else's");
    std::filesystem::create_symlink(dir.File("other.txt"), path + "~");
    chmod(path.c_str(), 0640);
    EXPECT_TRUE(session->Save(UString(path.c_str()), false, false, false));
    EXPECT_EQ(ReadFile(dir.File("other.txt")), "someone else's");
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(SessionFile, BackgroundSaveReturnsAtOnceAndAbortLeavesNoFile)
{
    TempDir dir;
    const std::string path = dir.File("Quillstone.backup");
    session->SetModified();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(session->Save(UString(path.c_str()), false, true, false));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_TRUE(Session::IsSaving());
    EXPECT_FALSE(Exists(path));
    Session::WaitForSave();
    EXPECT_FALSE(Session::IsSaving());
    EXPECT_EQ(RootChildren(path), "AudioPool Tracks Clipboard Markers");
    EXPECT_TRUE(session->IsModified()) << "a background save leaves the saved state alone";
    // The outcome waits to be taken, once.
    EXPECT_EQ(Session::TakeBackgroundSaveResult(), Session::BackgroundSave::kWritten);
    EXPECT_EQ(Session::TakeBackgroundSaveResult(), Session::BackgroundSave::kNone);

    const std::string second = dir.File("Second.backup");
    ASSERT_TRUE(session->Save(UString(second.c_str()), false, true, false));
    EXPECT_TRUE(Session::AbortSave());
    EXPECT_FALSE(Session::IsSaving());
    EXPECT_FALSE(Exists(second));
    EXPECT_FALSE(Exists(second + "~"));
    EXPECT_EQ(Session::TakeBackgroundSaveResult(), Session::BackgroundSave::kFailed);

    // A background save reports success at once even when the file can later not be written;
    // the thread's outcome says so.
    const std::string blocked = dir.File("Blocked.backup");
    std::filesystem::create_directory(blocked + "~");
    EXPECT_TRUE(session->Save(UString(blocked.c_str()), false, true, false));
    EXPECT_EQ(Session::TakeBackgroundSaveResult(), Session::BackgroundSave::kNone);
    Session::WaitForSave();
    EXPECT_FALSE(Exists(blocked));
    EXPECT_EQ(Session::TakeBackgroundSaveResult(), Session::BackgroundSave::kFailed);
}

TEST_F(SessionFile, TheCoverIsWrittenThroughATemporaryName)
{
    TempDir dir;
    const std::string path = dir.File("Show.qstx");
    wxInitAllImageHandlers();
    wxImage red(8, 8);
    red.SetRGB(wxRect(0, 0, 8, 8), 255, 0, 0);
    session->SetImage(red);
    EXPECT_TRUE(session->IsModified());
    ASSERT_TRUE(session->Save(UString(path.c_str()), true, false, false));
    const std::string cover = dir.File("Show Files/Image.png");
    ASSERT_TRUE(Exists(cover));
    const std::string written = ReadFile(cover);
    EXPECT_FALSE(session->IsImageChanged());

    // The temporary name is blocked: the save goes on, the old cover stays and stays due.
    wxImage blue(8, 8);
    blue.SetRGB(wxRect(0, 0, 8, 8), 0, 0, 255);
    session->SetImage(blue);
    std::filesystem::create_directory(dir.File("Show Files/.Image.png~"));
    std::filesystem::create_directory(dir.File("Show Files/.Image.png~/x"));
    {
        wxLogNull quiet;
        EXPECT_TRUE(session->Save(UString(path.c_str()), false, false, false));
    }
    EXPECT_EQ(ReadFile(cover), written);
    EXPECT_TRUE(session->IsImageChanged());

    // Reopened, the cover comes from the audio folder.
    Clean();
    ASSERT_TRUE(session->Open(UString(path.c_str()), UString(dir.Path().c_str()), false));
    wxImage* image = session->GetImage();
    ASSERT_TRUE(image->IsOk());
    EXPECT_EQ(image->GetRed(2, 2), 255);
}

TEST_F(SessionFile, AMovedVideoIsFoundInTheAudioFolder)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("Show Files"));
    WriteFile(dir.File("Show Files/clip.mp4"), "video");
    ASSERT_TRUE(OpenText(dir,
        SessionText("X 1.00.3000", "<AudioPool Path=\"Show Files\"/><Video File=\"/gone/away/clip.mp4\"/>"),
        "Show.qstx"));
    EXPECT_EQ(std::string(session->GetVideoPath().c_str()), dir.File("Show Files/clip.mp4"));
    EXPECT_TRUE(session->HasVideo());

    ASSERT_TRUE(OpenText(dir, SessionText("X 1.00.3000", "<AudioPool Path=\"Show Files\"/><Video File=\"/gone/x.mp4\"/>"),
        "Show.qstx"));
    EXPECT_EQ(std::string(session->GetVideoPath().c_str()), "/gone/x.mp4");
    EXPECT_FALSE(session->HasVideo());
}

TEST_F(SessionFile, ASessionReceivedAsTextFollowsNoAbsolutePath)
{
    TempDir dir;
    PoolTest::MakeWav(dir.File("private.wav"), 300);
    const std::string text = SessionText("X 1.00.3000",
        "<AudioPool Path=\"" + dir.Path() + "\" Location=\"/\"><File Id=\"1\" Name=\"" + dir.File("private.wav")
            + "\" Duration=\"00.300\"/><File Id=\"2\" Name=\"../../other.wav\" Duration=\"00.300\"/></AudioPool>"
              "<Tracks><Track><Region Ref=\"1\" Name=\"r\" Length=\"00.300\"/></Track></Tracks>");
    ASSERT_TRUE(session->LoadFromStream(wxString::FromUTF8(text.c_str())));
    const auto& files = AudioPool::Get()->GetFiles();
    ASSERT_EQ(files.size(), 2u);
    for (AudioFile* file : files) {
        EXPECT_EQ(file->GetStatus(), AudioFile::kStatusMissing) << file->GetPath().c_str();
        EXPECT_NE(std::string(file->GetPath().c_str()), dir.File("private.wav"));
        EXPECT_EQ(std::string(file->GetPath().c_str()).find(dir.Path()), std::string::npos);
    }
    EXPECT_TRUE(AudioPool::Get()->GetFolder().empty());
    EXPECT_FALSE(session->LoadFromStream("<Session><Tracks>"));
}

// A child process saves in a loop and is killed at random moments: the file on disk always
// parses whole.
TEST(SessionFileChild, DISABLED_SaveInALoop)
{
    const char* path = getenv("QS_SAVE_LOOP_PATH");
    if (!path)
        GTEST_SKIP();
    Session* session = Session::GetCurrent();
    session->Reset(false);
    for (int i = 0; i < 400; ++i)
        session->GetTracks()[size_t(i % 4)]->push_back(new Region(i % 4, UString("region"), 1000, i * 1000));
    for (int round = 0;; ++round) {
        session->GetTracks()[0]->SetVolume(round % 10);
        session->Save(UString(path), false, false, false);
    }
}

TEST_F(SessionFile, AKilledSaveLeavesTheOldOrTheNewFileWhole)
{
    TempDir dir;
    const std::string path = dir.File("Loop.qstx");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::mt19937 random(7);
    int checked = 0;
    for (int round = 0; round < 25; ++round) {
        std::string variable = "QS_SAVE_LOOP_PATH=" + path;
        std::vector<char*> env;
        for (char** e = environ; *e; ++e)
            env.push_back(*e);
        env.push_back(variable.data());
        env.push_back(nullptr);
        std::string filter = "--gtest_filter=SessionFileChild.DISABLED_SaveInALoop";
        std::string disabled = "--gtest_also_run_disabled_tests";
        char* argv[] = { const_cast<char*>(self.c_str()), filter.data(), disabled.data(), nullptr };
        pid_t child = 0;
        posix_spawn_file_actions_t silent;
        posix_spawn_file_actions_init(&silent);
        posix_spawn_file_actions_addopen(&silent, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&silent, 2, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(posix_spawn(&child, self.c_str(), &silent, nullptr, argv, env.data()), 0);
        posix_spawn_file_actions_destroy(&silent);
        // The first round waits until a file exists; later ones kill at random moments.
        for (int wait = 0; round == 0 && !Exists(path) && wait < 3000; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 400)(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (!Exists(path))
            continue;
        wxLogNull quiet;
        wxXmlDocument document;
        ASSERT_TRUE(document.Load(wxString::FromUTF8(path.c_str()))) << "round " << round;
        EXPECT_EQ(ChildNames(document.GetRoot()), "AudioPool Tracks Clipboard Markers");
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

// Writes the seeds of the session-file fuzz target when QS_WRITE_FUZZ_SEEDS names the folder
// (Fuzz/Corpus/SessionFile): a rich session as the program writes it, a file of the faulty build
// and a short text as peers send it.
TEST_F(SessionFile, WritesTheFuzzSeedsWhenAsked)
{
    const char* folder = getenv("QS_WRITE_FUZZ_SEEDS");
    if (!folder || !*folder)
        GTEST_SKIP() << "set QS_WRITE_FUZZ_SEEDS to a folder to write the seeds";
    TempDir dir;
    BuildRichSession(dir);
    const std::string rich = dir.File("Rich.qstx");
    ASSERT_TRUE(session->Save(UString(rich.c_str()), true, false, false));
    std::string text = ReadFile(rich);
    // The seed must not name this test's folder, which is gone when the fuzzer runs.
    for (size_t at; (at = text.find(dir.Path())) != std::string::npos;)
        text.replace(at, dir.Path().size(), "/seed");
    WriteFile(std::string(folder) + "/rich.qstx", text);
    WriteFile(std::string(folder) + "/build-2594.qstx",
        SessionText("Quillstone 2.02.2594",
            "<Tracks><Track Name=\"T\"><Region Name=\"r\" Length=\"01.000\" Flags=\"\"/></Track></Tracks>"
            "<RegionGroups><Group RegionRefs=\"1, 2\"/></RegionGroups>"));
    WriteFile(std::string(folder) + "/peer.qstx",
        SessionText("X 1.00.99",
            "<Info Title=\"Old\" Description=\"a#xAb\"/><AudioPool Path=\"/abs\"><File Id=\"1\" "
            "Name=\"/abs/a.wav\" Duration=\"00.300\"/></AudioPool><TrackLinks><TrackLink Tracks=\"1, 2\"/>"
            "</TrackLinks><Tracks><Track><Region Ref=\"1\" Id=\"1\" Length=\"00.300\"/></Track><Track/></Tracks>"
            "<Video File=\"/abs/v.mp4\"/>"));
}

TEST_F(SessionFile, AnImportLoadsIntoAPrivateSessionAndLeavesTheCurrentOneAlone)
{
    TempDir dir;
    AddWav(dir.File("current.wav"), 300);
    session->GetTracks()[0]->SetVolume(-4);
    Clipboard::Get()->GetGroup(0)->SetCaption(UString("Current"));
    AudioPool* current = AudioPool::Get();
    const size_t currentFiles = current->GetFiles().size();
    PoolTest::MakeWav(dir.File("Other Files/o.wav"), 400);
    const std::string text = SessionText("X 1.00.3000",
        "<AudioPool Path=\"Other Files\"><File Id=\"1\" Name=\"o.wav\" Duration=\"00.400\" Channels=\"2\"/></AudioPool>"
        "<Tracks><Track Name=\"Theirs\"><Region Ref=\"1\" Name=\"o\" Length=\"00.400\"/></Track><Track/></Tracks>"
        "<Clipboard><Group Caption=\"Theirs\"/></Clipboard><Markers><Marker Id=\"3\" Time=\"00.100\" Name=\"m\"/></Markers>");
    WriteFile(dir.File("Other.qstx"), text);
    wxXmlDocument document;
    ASSERT_TRUE(document.Load(wxString::FromUTF8(dir.File("Other.qstx").c_str())));

    N::Ref<Session> imported(new Session);
    ASSERT_TRUE(imported->Load(document, wxString::FromUTF8(dir.Path().c_str()), "Other", false, true));
    EXPECT_EQ(AudioPool::Get(), current) << "the current pool is current again";
    EXPECT_EQ(current->GetFiles().size(), currentFiles);
    ASSERT_EQ(imported->GetTracks().size(), 2u);
    EXPECT_EQ(std::string(imported->GetTracks()[0]->GetName().c_str()), "Theirs");
    EXPECT_EQ(std::string(imported->GetTracks()[1]->GetName().c_str()), "Tmp!");
    ASSERT_EQ(imported->GetTracks()[0]->size(), 1u);
    ASSERT_TRUE(imported->GetTracks()[0]->front()->GetFile());
    EXPECT_FALSE(current->Contains(imported->GetTracks()[0]->front()->GetFile()));
    EXPECT_NE(imported->GetMarkers(), DocumentTest::GlobalMarkers());
    EXPECT_EQ(imported->GetMarkers()->GetCount(), 1u);
    EXPECT_EQ(DocumentTest::GlobalMarkers()->GetCount(), 0u);
    EXPECT_EQ(session->GetTracks()[0]->GetVolume(), -4);
    EXPECT_EQ(std::string(Clipboard::Get()->GetGroup(0)->GetCaption().c_str()), "Current");
}

TEST_F(SessionFile, ATemplateOpensAsANewSessionWithItsOwnRateAndAudioFolder)
{
    const std::string templates = SessionTemplates::Get()->GetPath(true).c_str();
    ASSERT_TRUE(std::filesystem::is_directory(templates));
    TempDir dir;
    session->SetSampleRate(32000);
    AddWav(dir.File("bed.wav"), 500);
    session->GetTracks()[0]->push_back(new Region(0, AudioPool::Get()->GetFiles()[0], 0));
    const std::string path = templates + "Morning.qttx";
    ASSERT_TRUE(session->Save(UString(path.c_str()), true, false, false));
    ASSERT_TRUE(Exists(templates + "Morning Files/bed.wav"));

    Clean();
    session->SetSampleRate(48000);
    ASSERT_TRUE(session->Open(UString(path.c_str()), UString(templates.c_str()), false));
    EXPECT_EQ(session->GetSampleRate(), 32000);
    EXPECT_EQ(std::string(session->GetFolder().c_str()), templates + "Morning Files");
    ASSERT_EQ(AudioPool::Get()->GetFiles().size(), 1u);
    EXPECT_EQ(std::string(AudioPool::Get()->GetFiles()[0]->GetPath().c_str()), templates + "Morning Files/bed.wav");

    SessionTemplates::Get()->Scan();
    EXPECT_EQ(SessionTemplates::Get()->GetCount(), 1);
    std::filesystem::remove_all(templates);
}
