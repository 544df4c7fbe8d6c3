/*
 * Checks how an audio pool loads from a session's XML when its files are in place, moved, missing
 * or unusable. Each test lays out real files in a temporary directory, queues answers for the
 * dialogs it expects, and builds the pool element. It then runs the load and compares the result,
 * the recorded prompts and the files on disk. Answers must be queued before the load, because the
 * prompts are answered while it runs. Sound files are generated with the external sox command, so
 * the tests need it on the path.
 */
#include "Session/Pool/AudioPool.h"

#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "PoolTaskSupport.h"
#include "PoolTestSupport.h"
#include "ScriptedPrompts.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }

// Writes a 440 Hz stereo tone. The default of 0.2 seconds and the two channels agree with the
// Duration and Channels that Element puts in the XML. The path goes to the shell in single quotes,
// so it must not contain one itself. A failed ASSERT here leaves just this helper; the calling
// test carries on.
void Sox(const std::string& path, double seconds = 0.2)
{
    fs::create_directories(fs::path(path).parent_path());
    const std::string command = "sox -q -n -r 44100 -c 2 -b 16 '" + path + "' synth " + std::to_string(seconds) + " sine 440";
    ASSERT_EQ(system(command.c_str()), 0) << command;
}

void WriteText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a test lets the pool read the file.
    std::ofstream(path, std::ios::binary) << text;
}

// Two paths on one filesystem with the same non-zero result are hard links to a single file. Zero
// means that stat failed.
ino_t Inode(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Uses EXPECT because the ASSERT macros need a function returning void.
std::unique_ptr<wxXmlNode> Parse(const std::string& xml)
{
    wxStringInputStream in(Wx(xml));
    wxXmlDocument document(in);
    EXPECT_TRUE(document.IsOk()) << xml;
    // Detaching hands the tree to the caller; otherwise the document would delete it on leaving
    // this function.
    return std::unique_ptr<wxXmlNode>(document.DetachRoot());
}

std::string Name(const AudioFile* file) { return file ? file->GetName().c_str() : "<none>"; }

// This is just the start of the message. The test compares a prefix of this length and checks the
// folder named after it separately.
const char* const kMoveMessage = "The session was moved without moving the folder belonging to the\nsession.";

// A session "Show" in "<dir>/New" whose pool names files a.wav and b.wav of "Show Files".
class AudioPoolLoadTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Waiting comes first, so that the files are not released while a task may still be
        // working on them.
        PoolTaskTest::WaitForTasks();
        pool.ReleaseFiles();
    }

    std::string Session() const { return dir.File("New"); }
    // Builds the pool element with ids counted from 1 in the order of the names, so by default id
    // 1 is a.wav and id 2 is b.wav. An empty path or location leaves the attribute out altogether
    // instead of writing an empty one. The strings are not escaped, so they must not contain XML
    // special characters.
    std::unique_ptr<wxXmlNode> Element(const std::string& path, const std::string& location,
        const std::vector<std::string>& names = { "a.wav", "b.wav" })
    {
        std::string xml = "<AudioPool";
        if (!path.empty())
            xml += " Path=\"" + path + "\"";
        if (!location.empty())
            xml += " Location=\"" + location + "\"";
        xml += ">";
        int id = 0;
        for (const std::string& name : names)
            xml += "<File Id=\"" + std::to_string(++id) + "\" Name=\"" + name + "\" Duration=\"00.200\" Channels=\"2\"/>";
        return Parse(xml + "</AudioPool>");
    }
    bool Load(const wxXmlNode* element, const std::string& name = "Show")
    {
        return pool.Load(element, Wx(Session()), Wx(name));
    }

    // Members are destroyed in reverse order, so the directory outlives the pool that has files in
    // it.
    TempDir dir;
    AudioPool pool;
    ScriptedPrompts prompts;
};

} // namespace

TEST_F(AudioPoolLoadTest, AFolderThatIsThereAsksNothing)
{
    Sox(Session() + "/Show Files/a.wav");
    Sox(Session() + "/Show Files/b.wav");
    // The temporary element lives until the end of the full expression, so the raw pointer stays
    // valid throughout the load. The location does not exist, which does not matter while the
    // folder is found beside the session.
    EXPECT_TRUE(Load(Element("Show Files", "/elsewhere").get()));
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(Name(pool.FindById(2)), Session() + "/Show Files/b.wav");
}

TEST_F(AudioPoolLoadTest, AMovedSessionMovesItsOldFolderBesideIt)
{
    Sox(dir.File("Old/Show Files/a.wav"));
    Sox(dir.File("Old/Show Files/b.wav"));
    fs::create_directories(Session());
    prompts.infoAnswers.push_back(ScriptedPrompts::Choose("Move folder"));
    EXPECT_TRUE(Load(Element("Show Files", dir.File("Old")).get()));

    ASSERT_EQ(prompts.shown.size(), 1u);
    const ScriptedPrompts::Shown& asked = prompts.shown[0];
    EXPECT_EQ(asked.title, "Missing Audio Files");
    EXPECT_EQ(asked.message.substr(0, strlen(kMoveMessage)), kMoveMessage);
    // Compares just the last 30 characters, so the check does not depend on how the front of the
    // path is shown. The path must have at least 30 characters: with fewer, the unsigned
    // subtraction would wrap and substr would throw.
    EXPECT_NE(asked.message.find(dir.File("Old/Show Files").substr(dir.File("Old/Show Files").size() - 30)),
        std::string::npos) << "the question names the found folder";
    EXPECT_EQ(asked.heading, "Session folder located at wrong location.");
    // A path of more than 50 characters is expected as "..." and its last 48. One of 60, for
    // example, loses its first 12 and is shown with 51.
    const std::string shown = Session().size() > 50 ? "..." + Session().substr(Session().size() - 48) : Session();
    ASSERT_EQ(asked.rows.size(), 1u);
    EXPECT_EQ(asked.rows[0], "Move folder|Move the session folder to:\n " + shown + "|8|51");
    EXPECT_EQ(asked.style, 0x10);
    EXPECT_NE(asked.marker, nullptr);
    // The marker seen during the prompt must be gone once the load has returned.
    EXPECT_EQ(ModalDialogMarker::Get(), nullptr);

    // The old folder has to disappear, which tells a move from a copy.
    EXPECT_FALSE(fs::exists(dir.File("Old/Show Files")));
    EXPECT_EQ(Name(pool.FindById(1)), Session() + "/Show Files/a.wav");
    EXPECT_TRUE(pool.FindById(1)->IsOK());
    EXPECT_TRUE(pool.FindById(2)->IsOK());
}

TEST_F(AudioPoolLoadTest, AnotherSessionOfTheOldFolderMakesItACopy)
{
    Sox(dir.File("Old/Show Files/a.wav"));
    Sox(dir.File("Old/Show Files/b.wav"));
    // This session file in the old folder names the same "Show Files", which turns the offer from
    // a move into a copy.
    WriteText(dir.File("Old/Show.qstx"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" Samplerate=\"44100\">"
        "<AudioPool Path=\"Show Files\" Location=\"/x\"/></Session>\n");
    WriteText(dir.File("Old/short.qstx"), "<Session/>");
    fs::create_directories(Session());
    prompts.infoAnswers.push_back(ScriptedPrompts::Choose("Copy folder"));
    PoolTest::LogCapture log;
    EXPECT_TRUE(Load(Element("Show Files", dir.File("Old")).get()));
    ASSERT_EQ(prompts.shown.size(), 1u);
    ASSERT_EQ(prompts.shown[0].rows.size(), 1u);
    // The 40 characters cover the row up to and including the line break. The target path after it
    // is not compared here.
    EXPECT_EQ(prompts.shown[0].rows[0].substr(0, 40), "Copy folder|Copy the session folder to:\n");
    // The number is 65536 + 51 = 65587, where the row for a move ends in plain 51.
    const std::string icon = "|8|" + std::to_string((1 << 16) | 51);
    EXPECT_EQ(prompts.shown[0].rows[0].substr(prompts.shown[0].rows[0].size() - icon.size()), icon);

    // Linked into the new folder; the old one stays for the other session.
    EXPECT_EQ(Inode(Session() + "/Show Files/a.wav"), Inode(dir.File("Old/Show Files/a.wav")));
    EXPECT_EQ(Name(pool.FindById(2)), Session() + "/Show Files/b.wav");
    EXPECT_TRUE(fs::exists(dir.File("Old/Show Files/b.wav")));
}

TEST_F(AudioPoolLoadTest, DecliningTheMoveChangesNothing)
{
    Sox(dir.File("Old/Show Files/a.wav"));
    fs::create_directories(Session());
    prompts.infoAnswers.push_back(ScriptedPrompts::Cancel);
    EXPECT_FALSE(Load(Element("Show Files", dir.File("Old")).get()));
    EXPECT_TRUE(fs::exists(dir.File("Old/Show Files/a.wav")));
    EXPECT_FALSE(fs::exists(Session() + "/Show Files"));
    // The entry stays in the pool after a declined move and can still be looked up, but it is not
    // OK.
    EXPECT_FALSE(pool.FindById(1)->IsOK());
}

TEST_F(AudioPoolLoadTest, ASessionWithoutPathFindsItsNamedFolderBesideIt)
{
    Sox(Session() + "/Show Files/a.wav");
    Sox(Session() + "/Show Files/b.wav");
    // With neither attribute present, the folder is found from the session name: "Show" leads to
    // "Show Files".
    EXPECT_TRUE(Load(Element("", "").get()));
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(Name(pool.FindById(1)), Session() + "/Show Files/a.wav");
}

TEST_F(AudioPoolLoadTest, LocateFilesRelinksEveryFileOfThatFolderInOneStep)
{
    fs::create_directories(Session());
    Sox(dir.File("Found/a.wav"));
    Sox(dir.File("Found/b.wav"));
    std::unique_ptr<wxXmlNode> element = Element("Show Files", "/nowhere", { "a.wav", "b.wav", "c.wav" });
    // This file lies directly in the session folder, not in "Show Files" where the pool looks, so
    // it still counts among the 3 missing ones.
    Sox(Session() + "/c.wav");
    // The answers are used up in this order: the first question opens the file chooser, the
    // chooser returns a.wav, and the second question, now about c.wav alone, is cancelled. That
    // gives three recorded prompts and a load that returns false.
    prompts.infoAnswers.push_back(ScriptedPrompts::Choose("Locate Files"));
    prompts.fileAnswers.push_back(dir.File("Found/a.wav"));
    prompts.infoAnswers.push_back(ScriptedPrompts::Cancel);
    EXPECT_FALSE(Load(element.get()));

    ASSERT_EQ(prompts.shown.size(), 3u);
    const ScriptedPrompts::Shown& asked = prompts.shown[0];
    EXPECT_EQ(asked.title, "Missing Audio Files");
    // The message names each missing file where it was looked for.
    const std::string folder = Session() + "/Show Files/";
    EXPECT_EQ(asked.message,
        "3 files belonging to the session could not be located.\n" + folder + "a.wav\n" + folder + "b.wav\n"
            + folder + "c.wav");
    EXPECT_EQ(asked.heading, "Locate missing audio files.");
    // The last fields come to 131123 and 196659. There is no third row for original locations,
    // since these files carry no OriginalPath.
    const std::vector<std::string> rows = {
        "Locate Folder|Locate the folder containing the missing files.|8|" + std::to_string((2 << 16) | 51),
        "Locate Files|Locate individual files manually.|8|" + std::to_string((3 << 16) | 51),
    };
    EXPECT_EQ(asked.rows, rows);
    EXPECT_EQ(asked.marker != nullptr && asked.marker != ModalDialogMarker::kNativePanel, true);

    const ScriptedPrompts::Shown& chooser = prompts.shown[1];
    EXPECT_EQ(chooser.kind, "file");
    EXPECT_EQ(chooser.title, "Locate File: a.wav");
    EXPECT_EQ(chooser.folder, Session() + "/Show Files");
    EXPECT_EQ(chooser.fileName, "a.wav");
    EXPECT_EQ(chooser.wildcard, "All Files (*.*)|*.*|Wav Files (*.wav)|*.wav");
    EXPECT_EQ(chooser.style, long(wxFD_OPEN | wxFD_FILE_MUST_EXIST));
    EXPECT_EQ(chooser.name, "filedlg");
    EXPECT_EQ(chooser.marker, ModalDialogMarker::kNativePanel);

    // a and b came from the located folder; c is still missing and asked about again.
    EXPECT_EQ(Name(pool.FindById(1)), dir.File("Found/a.wav"));
    EXPECT_EQ(Name(pool.FindById(2)), dir.File("Found/b.wav"));
    EXPECT_TRUE(pool.FindById(1)->IsOK() && pool.FindById(2)->IsOK());
    EXPECT_EQ(prompts.shown[2].message,
        "1 file belonging to the session could not be located.\n" + folder + "c.wav");
    EXPECT_EQ(pool.GetFiles().size(), 3u) << "the replaced files left the pool";
    // The limit leaves one entry beyond the three ids, so an extra entry for both relinked files
    // would exceed it with 5.
    EXPECT_LE(pool.GetIdTable().size(), 4u);
}

TEST_F(AudioPoolLoadTest, LocateFolderBringsThePickedFolderOver)
{
    fs::create_directories(Session());
    Sox(dir.File("Picked/a.wav"));
    Sox(dir.File("Picked/b.wav"));
    prompts.infoAnswers.push_back(ScriptedPrompts::Choose("Locate Folder"));
    prompts.folderAnswers.push_back(dir.File("Picked"));
    EXPECT_TRUE(Load(Element("Show Files", "/nowhere").get()));
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].kind, "folder");
    EXPECT_EQ(prompts.shown[1].title, "Locate \"Show Files\"");
    EXPECT_EQ(prompts.shown[1].folder, Session());
    EXPECT_EQ(prompts.shown[1].name, "wxDirCtrl");
    EXPECT_EQ(prompts.shown[1].marker, ModalDialogMarker::kNativePanel);
    // The files are used from the session's own folder, not from the picked one, unlike files
    // located individually.
    EXPECT_EQ(Name(pool.FindById(1)), Session() + "/Show Files/a.wav");
    EXPECT_TRUE(pool.FindById(2)->IsOK());
}

TEST_F(AudioPoolLoadTest, OriginalLocationTakesTheFilesInAgain)
{
    fs::create_directories(Session());
    Sox(dir.File("Originals/a.wav"));
    // A PNG signature under a .wav name: the file exists and is offered for import, but its
    // content is not audio.
    WriteText(dir.File("Originals/b.wav"), std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, 'x'));
    std::unique_ptr<wxXmlNode> element = Parse(
        "<AudioPool Path=\"Show Files\" Location=\"/nowhere\">"
        "<File Id=\"1\" Name=\"a.wav\" Duration=\"00.200\" Channels=\"2\"><MetaData OriginalPath=\""
        + dir.File("Originals/a.wav") + "\"/></File>"
        "<File Id=\"2\" Name=\"b.wav\" Duration=\"00.200\" Channels=\"2\"><MetaData OriginalPath=\""
        + dir.File("Originals/b.wav") + "\"/></File></AudioPool>");
    prompts.infoAnswers.push_back(ScriptedPrompts::Choose("Original location"));
    PoolTest::LogCapture log;
    EXPECT_FALSE(Load(element.get()));
    ASSERT_GE(prompts.shown.size(), 1u);
    ASSERT_EQ(prompts.shown[0].rows.size(), 3u);
    // Both files are counted in the offer; the warning after the import then reports the one that
    // failed.
    EXPECT_EQ(prompts.shown[0].rows[2], "Original location|Import 2 files from the original location.|8|51");
    EXPECT_TRUE(log.Contains(wxLOG_Warning, "Could not import 1 files. The files are probably not of supported types."));
    // The imported file is used where it lies and keeps its original path.
    EXPECT_EQ(Name(pool.FindById(1)), dir.File("Originals/a.wav"));
    EXPECT_TRUE(pool.FindById(1)->IsOK());
    EXPECT_FALSE(pool.FindById(2)->IsOK());
    EXPECT_TRUE(fs::is_directory(Session() + "/Show Files")) << "the pool's folder is made";
}

TEST_F(AudioPoolLoadTest, CancellingEndsTheLoadWithTheFilesMissing)
{
    fs::create_directories(Session());
    // No answer is queued, and the prompt then counts as cancelled.
    EXPECT_FALSE(Load(Element("Show Files", "/nowhere").get()));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(ModalDialogMarker::Get(), nullptr);
    EXPECT_EQ(pool.FindById(1)->GetStatus(), AudioFile::kStatusMissing);
    // Without a session folder nothing is asked: relative names count as there (the
    // favourites), a missing absolute one makes the result false.
    prompts.shown.clear();
    EXPECT_TRUE(pool.Load(Element("Show Files", "/nowhere").get(), wxString(), wxString()));
    EXPECT_FALSE(pool.Load(Element("Show Files", "/nowhere", { dir.File("gone.wav") }).get(), wxString(), wxString()));
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(AudioPoolLoadTest, IsReferencedReadsTheSessionFilesOfAFolder)
{
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\">";
    WriteText(dir.File("Shows/one.qstx"), header + "<AudioPool Path=\"One Files\"/></Session>" + std::string(40, ' '));
    // The pool element is never closed, so the file cannot be parsed and its reference to "Two
    // Files" does not count.
    WriteText(dir.File("Shows/broken.qstx"), header + "<AudioPool Path=\"Two Files\">" + std::string(60, ' '));
    // Well-formed and naming "Two Files", but without the .qstx extension, so it must be ignored.
    WriteText(dir.File("Shows/other.xml"), header + "<AudioPool Path=\"Two Files\"/></Session>" + std::string(60, ' '));
    PoolTest::LogCapture log;
    EXPECT_TRUE(AudioPool::IsReferenced("One Files", Wx(dir.File("Shows"))));
    EXPECT_FALSE(AudioPool::IsReferenced("Two Files", Wx(dir.File("Shows"))));
    EXPECT_TRUE(log.Contains(wxLOG_Warning, "Failed to open: \"broken.qstx\""));
    // A folder that does not exist holds no references and gives false.
    EXPECT_FALSE(AudioPool::IsReferenced("One Files", Wx(dir.File("none"))));
}

TEST_F(AudioPoolLoadTest, ANotReadyFileIsTakenInAgainOncePerLoad)
{
    // The favourites: no session folder, so every file is marked not ready and taken in again.
    Sox(dir.File("Fav/a.wav"));
    WriteText(dir.File("Fav/notes.txt"), "not audio");
    std::unique_ptr<wxXmlNode> element = Element(dir.File("Fav"), "", { "a.wav", "notes.txt" });
    EXPECT_TRUE(pool.Load(element.get(), wxString(), wxString()));
    EXPECT_TRUE(prompts.shown.empty());
    // Two entries come from the XML and a third is the new object for a.wav, added at the end.
    ASSERT_EQ(pool.GetFiles().size(), 3u) << "the old objects keep their places";
    AudioFile* old = pool.GetFiles()[0];
    AudioFile* taken = pool.FindById(1);
    ASSERT_TRUE(taken);
    EXPECT_NE(taken, old);
    EXPECT_EQ(taken, pool.GetFiles()[2]);
    EXPECT_TRUE(taken->IsReadable());
    EXPECT_EQ(Name(taken), dir.File("Fav/a.wav"));
    EXPECT_EQ(taken->GetId(), 1);
    // The replaced object and the text file are both still in the pool, but neither counts as in
    // use.
    EXPECT_EQ(pool.GetInUseFiles(), std::vector<AudioFile*> { taken });
    // A kind that is not taken in again stays as it was.
    EXPECT_EQ(pool.FindById(2), pool.GetFiles()[1]);
    EXPECT_FALSE(pool.FindById(2)->IsReadable());
}
