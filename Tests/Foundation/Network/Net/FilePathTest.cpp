/*
 * Runs FilePath against real targets: folders below a temporary directory, and an FTP server on
 * the loopback interface that the fixture starts for each of its tests. A location is built from a
 * path or URL, connected, and then used to change folder, list files and open streams, with the
 * results checked on disk. A QuestionAnswerer stands in for the user and a LogCapture collects wx
 * messages, so both must exist before the call they observe. The FTP tests share one log file on
 * disk, which the fixture removes before and after each test.
 */
#include "Foundation/Network/FTPLog.h"
#include "Foundation/Network/FilePath.h"
#include "ClosedLoopbackPort.h"
#include "FtpTestSupport.h"
#include "LoopbackFtpServer.h"
#include "Support/TempDir.h"
#include "Support/TestFiles.h"

#include <gtest/gtest.h>
#include <wx/stream.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <unistd.h>

namespace {

// Compares whole strings, so a message that merely contains the text does not count.
bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    for (const std::string& t : texts)
        if (t == text)
            return true;
    return false;
}

// Takes ownership of the stream and deletes it. Null gives false, so a refused GetOutputStream
// shows up as a failed write. True means that the bytes were taken in one Write and that Close
// succeeded.
bool WriteStream(wxOutputStream* stream, const std::string& bytes)
{
    if (!stream)
        return false;
    stream->Write(bytes.data(), bytes.size());
    bool ok = stream->LastWrite() == bytes.size();
    // Close stands left of the && so that it also runs after a short write.
    ok = stream->Close() && ok;
    delete stream;
    return ok;
}

// Takes ownership of the stream, like WriteStream. Null gives an empty string, the same as an
// empty file, so tests that expect a refusal compare the pointer itself.
std::string ReadStream(wxInputStream* stream)
{
    std::string bytes;
    if (!stream)
        return bytes;
    char buffer[256];
    while (!stream->Eof()) {
        stream->Read(buffer, sizeof buffer);
        // A read that yields nothing while Eof is still false must end the loop, or a failed
        // stream would spin here.
        if (stream->LastRead() == 0)
            break;
        bytes.append(buffer, stream->LastRead());
    }
    delete stream;
    return bytes;
}

// Sorted, so that expectations do not depend on the order in which ListFiles fills the list.
std::vector<std::string> Names(const UStringArray& list)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < list.GetCount(); ++i)
        names.push_back(list[i].c_str());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// ---- Local folders ----

TEST(FilePath, KindFollowsSchemeAndFolders)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("existing"));
    // Only "existing" has been created. One missing level still counts as a local folder
    // ("existing/new"), two do not ("missing/new"), because only the direct parent is looked at.
    const struct {
        std::string location;
        int kind;
    } cases[] = {
        {"ftp://example.org/podcast", FilePath::FtpLocation},
        {"ftp://example.org", FilePath::FtpLocation},
        {"FTP://example.org/podcast", FilePath::MissingFolder}, // not exactly "ftp": a local path
        {"Ftp://example.org/podcast", FilePath::MissingFolder},
        {dir.File("existing"), FilePath::LocalFolder},
        {dir.File("existing/"), FilePath::LocalFolder},
        {dir.File("existing/new"), FilePath::LocalFolder}, // its parent exists
        {dir.File("missing/new"), FilePath::MissingFolder},
        {"", FilePath::MissingFolder},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilePath(c.location.c_str()).GetKind(), c.kind) << c.location;
}

// A local name is not percent-decoded: the folder on disk really has "%20" in its name, and
// GetPath must return it unchanged. The second location has two missing levels and still keeps its
// path.
TEST(FilePath, LocalPathAndHostAreTheFolderAsGiven)
{
    TempDir dir;
    const std::string folder = dir.File("with blank %20");
    std::filesystem::create_directories(folder);
    FilePath local(folder.c_str());
    EXPECT_EQ(std::string(local.GetPath().c_str()), folder);
    EXPECT_TRUE(local.GetHost().IsEmpty());
    FilePath missing(dir.File("a b/c d").c_str());
    EXPECT_EQ(std::string(missing.GetPath().c_str()), dir.File("a b/c d"));
}

// The blocks build on each other: declining in the second must leave "Episodes" absent, so that
// the third has something to create. Each answerer lives in its own scope because the answer and
// the recorded questions are static, and a second one alive at the same time would overwrite them.
TEST(FilePath, ConnectingALocalFolderOffersToCreateOnlyTheLastLevel)
{
    TempDir dir;
    {
        QuestionAnswerer answer(true);
        FilePath existing(dir.Path().c_str());
        EXPECT_TRUE(existing.Connect());
        EXPECT_TRUE(answer.Questions().empty());
    }
    const std::string created = dir.File("Episodes");
    {
        QuestionAnswerer answer(false);
        FilePath path(created.c_str());
        EXPECT_FALSE(path.Connect());
        ASSERT_EQ(answer.Questions().size(), 1u);
        // The message names only the last level, while the title shows the whole path.
        EXPECT_EQ(answer.Questions()[0].message, "Directory not found. Create \"Episodes\"?");
        EXPECT_EQ(answer.Questions()[0].title, created);
        EXPECT_FALSE(std::filesystem::exists(created));
    }
    {
        QuestionAnswerer answer(true);
        FilePath path(created.c_str());
        EXPECT_TRUE(path.Connect());
        EXPECT_TRUE(std::filesystem::is_directory(created));
    }
    {
        LogCapture capture;
        QuestionAnswerer answer(true);
        // Neither "no" nor "no/such" exists, so creating one level could not help. The answerer
        // would agree, but no question may be asked, only the error logged.
        const std::string deep = dir.File("no/such/folder");
        FilePath path(deep.c_str());
        EXPECT_FALSE(path.Connect());
        EXPECT_TRUE(answer.Questions().empty());
        EXPECT_TRUE(Contains(capture.Texts(wxLOG_Error),
            "Can not connect to \"" + deep + "\". Please check that the path is valid."));
        EXPECT_FALSE(std::filesystem::exists(dir.File("no")));
    }
}

// The folder "sub.mp3" matches the mask "*.mp3" and is there to show that folders are left out of
// the listing.
TEST(FilePath, LocalFolderListsFilesAndOpensStreams)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("sub.mp3"));
    WriteFile(dir.File("b.mp3"), "b");
    WriteFile(dir.File("notes.txt"), "n");

    FilePath path(dir.Path().c_str());
    ASSERT_TRUE(path.Connect());
    // This creates a.mp3, which the listings below expect next to the two files written directly.
    EXPECT_TRUE(WriteStream(path.GetOutputStream("a.mp3"), "first episode"));
    EXPECT_EQ(ReadFile(dir.File("a.mp3")), "first episode");
    EXPECT_EQ(ReadStream(path.GetInputStream("a.mp3")), "first episode");
    EXPECT_EQ(path.GetInputStream("absent.mp3"), nullptr);

    UStringArray list;
    // Shows that ListFiles replaces the old contents of the list instead of adding to them.
    list.Add("stale");
    EXPECT_TRUE(path.ListFiles(list, "*.mp3", false));
    EXPECT_EQ(Names(list), (std::vector<std::string> {"a.mp3", "b.mp3"})); // files only
    EXPECT_TRUE(path.ListFiles(list, "", false));
    EXPECT_EQ(Names(list), (std::vector<std::string> {"a.mp3", "b.mp3", "notes.txt"}));
    EXPECT_EQ(path.GetLog(), nullptr);
}

TEST(FilePath, LocalChDirAndMissingFolders)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("inner"));
    WriteFile(dir.File("inner/x.txt"), "x");
    FilePath path(dir.Path().c_str());
    // For a local location ChDir is given the full path of the new folder, not a name relative to
    // the current one.
    EXPECT_TRUE(path.ChDir(dir.File("inner").c_str()));
    UStringArray list;
    EXPECT_TRUE(path.ListFiles(list, "", false));
    EXPECT_EQ(Names(list), std::vector<std::string> {"x.txt"});

    FilePath missing(dir.File("gone/away").c_str());
    // The target exists, yet ChDir fails because the location itself started out as a missing
    // folder.
    EXPECT_FALSE(missing.ChDir(dir.File("inner").c_str()));
    EXPECT_FALSE(missing.ListFiles(list, "", false));
    // The list still held x.txt from the listing above, so a failed ListFiles has to empty it.
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(missing.GetOutputStream("x.txt"), nullptr);
    EXPECT_EQ(missing.GetInputStream("x.txt"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.File("gone")));
}

// ---- FTP against a loopback server ----

class FilePathFtp : public testing::Test {
protected:
    static constexpr const char* kUser = "alice";
    // The blank makes the password need percent-coding when it is put into a URL.
    static constexpr const char* kPassword = "s3cret pass";

    // A log left by an earlier run would mix with the session under test, so it is removed first.
    // If the server has no port, the failed assertion also keeps the test body from running.
    void SetUp() override
    {
        m_server = std::make_unique<LoopbackFtpServer>(m_root.Path(), kUser, kPassword);
        ASSERT_GT(m_server->Port(), 0) << m_server->Error();
        std::remove(LogFile().c_str());
    }
    void TearDown() override { std::remove(LogFile().c_str()); }

    static std::string LogFile() { return std::string(FTPLog::GetFilePath().utf8_str()); }
    std::string Url(const std::string& path = std::string()) const { return m_server->Url(path); }
    // Passes the login through the setters, so the URL holds none. The result is not connected
    // yet, which lets a test replace the password before it calls Connect.
    std::unique_ptr<FilePath> Location(const std::string& path) const
    {
        auto location = std::make_unique<FilePath>(Url(path).c_str());
        location->SetUser(kUser);
        location->SetPassword(kPassword);
        return location;
    }

    // Declared before m_server, so it is destroyed after it: the server goes before the folder it
    // serves.
    TempDir m_root;
    std::unique_ptr<LoopbackFtpServer> m_server;
};

TEST_F(FilePathFtp, ConnectsWritesListsReadsAndLogsTheSession)
{
    std::filesystem::create_directories(m_root.File("my show"));
    WriteFile(m_root.File("my show/old.mp3"), "old");
    QuestionAnswerer answer(false);
    {
        auto location = Location("/my%20show");
        EXPECT_EQ(std::string(location->GetHost().c_str()), "127.0.0.1");
        // GetPath keeps the percent-coded form of the URL, although the folder entered on the
        // server is "my show".
        EXPECT_EQ(std::string(location->GetPath().c_str()), "/my%20show");
        ASSERT_TRUE(location->Connect());
        EXPECT_TRUE(answer.Questions().empty());
        const wxString dialogue = location->GetLog()->GetText();
        EXPECT_NE(dialogue.Find("==> USER alice"), wxNOT_FOUND);
        EXPECT_NE(dialogue.Find("==> PASS ****\r\n"), wxNOT_FOUND);

        EXPECT_TRUE(WriteStream(location->GetOutputStream("new episode.mp3"), "fresh audio"));
        // The file can be compared at once because WriteStream has already closed the stream.
        EXPECT_EQ(ReadFile(m_root.File("my show/new episode.mp3")), "fresh audio");
        UStringArray list;
        EXPECT_TRUE(location->ListFiles(list, "", true));
        EXPECT_EQ(Names(list), (std::vector<std::string> {"new episode.mp3", "old.mp3"}));
        EXPECT_EQ(ReadStream(location->GetInputStream("old.mp3")), "old");
        location->Log("Published 1 file");
    }
    // The session's block: time-stamped lines from the last listing to the QUIT.
    const std::string log = ReadFile(LogFile());
    // Guards the subtractions below: with fewer than 4 characters, size() - 4 would wrap around to
    // a huge number. The block starts and ends with one line break of 2 characters each.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log.substr(0, 2), "\r\n");
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    EXPECT_EQ(log.find(kPassword), std::string::npos);
    const std::string body = log.substr(2, log.size() - 4);
    // Each line is a time stamp, a blank and then a sent command, a reply or the text passed to
    // Log. The class [^\r\n] rejects stray line breaks inside a line.
    const std::regex line("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d (==> |<== |Published)[^\r\n]*");
    std::vector<std::string> lines;
    size_t start = 0;
    // Splits at the 2-character line breaks. The last line has none after it, since the closing
    // one was cut off above, so it is added after the loop.
    for (size_t end; (end = body.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(body.substr(start, end - start));
    lines.push_back(body.substr(start));
    for (const std::string& l : lines)
        EXPECT_TRUE(std::regex_match(l, line)) << l;
    EXPECT_NE(body.find("==> RETR old.mp3"), std::string::npos);
    EXPECT_NE(body.find("Published 1 file"), std::string::npos);
    EXPECT_NE(body.find("==> QUIT"), std::string::npos);
}

TEST_F(FilePathFtp, LoginInTheUrlWinsAndIsNotKeptInTheLocation)
{
    FilePath location(Url("/").insert(6, "alice:s3cret%20pass@").c_str());
    location.SetUser("mallory");
    location.SetPassword("wrong");
    EXPECT_EQ(std::string(location.GetLocation().c_str()), Url("/"));
    ASSERT_TRUE(location.Connect());
    EXPECT_NE(location.GetLog()->GetText().Find("==> USER alice"), wxNOT_FOUND);
    EXPECT_EQ(location.GetLog()->GetText().Find("s3cret"), wxNOT_FOUND);
}

// The first block has to leave the folder missing for the second one to be asked again. The
// question shows the decoded path, and its title is the host.
TEST_F(FilePathFtp, MissingFolderIsCreatedOnlyWhenTheUserAgrees)
{
    const std::string folder = m_root.File("new folder");
    {
        QuestionAnswerer answer(false);
        auto location = Location("/new%20folder");
        // Declining must fail: staying in the server's current folder would upload elsewhere.
        EXPECT_FALSE(location->Connect());
        ASSERT_EQ(answer.Questions().size(), 1u);
        EXPECT_EQ(answer.Questions()[0].message, "Directory not found. Create \"/new folder\"?");
        EXPECT_EQ(answer.Questions()[0].title, "127.0.0.1");
        EXPECT_FALSE(std::filesystem::exists(folder));
    }
    {
        QuestionAnswerer answer(true);
        auto location = Location("/new%20folder");
        ASSERT_TRUE(location->Connect());
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_TRUE(WriteStream(location->GetOutputStream("x.txt"), "x"));
        EXPECT_EQ(ReadFile(folder + "/x.txt"), "x");
    }
    {
        LogCapture capture;
        QuestionAnswerer answer(true);
        auto location = Location("/");
        ASSERT_TRUE(location->Connect());
        // The user agrees, but "/no" does not exist either, so the server cannot create the last
        // level and ChDir must report failure.
        EXPECT_FALSE(location->ChDir("/no/such%20parent"));
        EXPECT_TRUE(Contains(capture.Texts(wxLOG_Warning), "Failed to create: \"/no/such parent\""));
    }
}

// Two failed attempts on one object must give one error and one warning each. If the dialogue were
// carried over, the second warning would show "==> USER alice" twice, and the first and last
// positions found in it would differ.
TEST_F(FilePathFtp, FailedLoginsShowOnlyTheirOwnDialogue)
{
    LogCapture capture;
    auto location = Location("/");
    location->SetPassword("not it");
    EXPECT_FALSE(location->Connect());
    EXPECT_FALSE(location->Connect());
    EXPECT_EQ(capture.Texts(wxLOG_Error),
        std::vector<std::string>(2, "Can not connect to \"127.0.0.1\". Check server, user name and password."));
    const std::vector<std::string> warnings = capture.Texts(wxLOG_Warning);
    ASSERT_EQ(warnings.size(), 2u);
    for (const std::string& w : warnings) {
        EXPECT_EQ(w.find("==> USER alice"), w.rfind("==> USER alice")) << w; // once each
        EXPECT_NE(w.find("==> PASS ****"), std::string::npos) << w;
        EXPECT_EQ(w.find("not it"), std::string::npos) << w;
    }
    // The object stays usable: the right password works on the next try.
    location->SetPassword(kPassword);
    EXPECT_TRUE(location->Connect());
}

// Uses a port on which nothing listens instead of the fixture's server. After the failed Connect,
// the other calls must fail too instead of waiting for a connection.
TEST_F(FilePathFtp, NothingListeningFailsCleanly)
{
    int port = GetClosedLoopbackPort();
    ASSERT_NE(port, 0);

    LogCapture capture;
    FilePath location(("ftp://127.0.0.1:" + std::to_string(port) + "/").c_str());
    EXPECT_FALSE(location.Connect());
    EXPECT_TRUE(Contains(capture.Texts(wxLOG_Error),
        "Can not connect to \"127.0.0.1\". Check server, user name and password."));
    UStringArray list;
    EXPECT_FALSE(location.ListFiles(list, "", true));
    EXPECT_EQ(location.GetOutputStream("x"), nullptr);
    EXPECT_FALSE(location.ChDir("/"));
}

// FTP commands end at a line break, so a name containing one could start a second command. ChDir
// takes percent-coded text and is tried with %0D%0A, while the stream calls take plain names and
// get the raw characters, once as a lone line feed.
TEST_F(FilePathFtp, NamesCannotSmuggleCommands)
{
    WriteFile(m_root.File("keep.txt"), "keep");
    auto location = Location("/");
    ASSERT_TRUE(location->Connect());
    LogCapture capture;
    EXPECT_FALSE(location->ChDir("x%0D%0ADELE%20keep.txt"));
    EXPECT_EQ(location->GetOutputStream("y\r\nDELE keep.txt"), nullptr);
    EXPECT_EQ(location->GetInputStream("y\nDELE keep.txt"), nullptr);
    // The dialogue shows what went to the server, so the absence of DELE means the name was
    // refused before anything was sent.
    EXPECT_EQ(location->GetLog()->GetText().Find("DELE"), wxNOT_FOUND);
    EXPECT_EQ(ReadFile(m_root.File("keep.txt")), "keep");
}
