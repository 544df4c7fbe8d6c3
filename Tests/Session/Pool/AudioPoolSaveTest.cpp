/*
 * Saves a pool of audio files into an XML element and checks what happens to files outside the
 * session's audio folder: on the same file system they get a hard link, on another one they are
 * copied in a task. The tests generate real audio with the sox command in a temporary directory,
 * wrap it in pool files, call the fixture's Save and compare names, inodes, bytes and attributes.
 * A saved element is loaded into a second pool after the source is deleted, which proves that the
 * session stands by itself. The current pool and the hooks are shared state, so TearDown first
 * waits for running tasks and then puts both back.
 */
#include "Session/Pool/AudioPool.h"

#include "AudioFiles/Aiff/AiffFile.h"
#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "PoolTaskSupport.h"
#include "PoolTestSupport.h"
#include "Session/EngineHooks.h"
#include "Session/Pool/DecodeAudioFile.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/xml/xml.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }

// The path goes to the shell in single quotes, so it must not contain one itself. A failed
// assertion leaves just this function: the calling test goes on without the file.
void Sox(const std::string& path, double seconds, int channels = 2, const char* tone = "sine 440")
{
    fs::create_directories(fs::path(path).parent_path());
    const std::string command = "sox -q -n -r 44100 -c " + std::to_string(channels) + " -b 16 '" + path
        + "' synth " + std::to_string(seconds) + " " + tone;
    ASSERT_EQ(system(command.c_str()), 0) << command;
}

// Gives 0 when the path cannot be examined, so two missing paths would compare equal. Two equal
// inodes prove a shared file only on the same device.
ino_t Inode(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Hard links cannot cross devices, so comparing two of these tells whether a save can link or has
// to copy.
dev_t Device(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

// A missing file reads as an empty string, the same as an empty one.
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Text and comment nodes are skipped, so the size of the result is the number of written elements.
std::vector<wxXmlNode*> Children(const wxXmlNode* node)
{
    std::vector<wxXmlNode*> children;
    for (wxXmlNode* child = node->GetChildren(); child; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE)
            children.push_back(child);
    return children;
}

std::string Name(const AudioFile* file) { return file->GetName().c_str(); }

// A session folder "<dir>/Show" whose audio folder is "<dir>/Show/Show Files"; outside files
// lie in "<dir>/Desktop".
class AudioPoolSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Folder());
        pool.SetAudioPath(Wx(Folder()), false, false);
        AudioPool::SetCurrent(&pool);
    }
    void TearDown() override
    {
        // Waiting comes first because a task may still hold a file and report back to it. The
        // references go next, and the hooks last, so that no later test runs into this one's
        // lambdas.
        PoolTaskTest::WaitForTasks();
        held.clear();
        pool.ReleaseFiles();
        AudioPool::SetCurrent(nullptr);
        GetEngineHooks() = EngineHooks();
        GetPoolSessionHooks() = PoolSessionHooks();
    }

    std::string Folder() const { return dir.File("Show/Show Files"); }
    std::string Desktop(const std::string& name) const { return dir.File("Desktop/" + name); }

    // A pool file over an existing file, held by the test too (pools write only shared files).
    AudioFile* Add(const std::string& path, int ms = 200)
    {
        auto* file = new AudioFile(UString(path.c_str()), ms, 2);
        // Share takes a reference of its own, while the one from new passes to the pool. The
        // file's count is then 2, which is what makes Save write it.
        held.push_back(N::Ref<AudioFile>::Share(file));
        pool.AppendFile(file);
        return file;
    }

    std::unique_ptr<wxXmlNode> Save(bool* result = nullptr)
    {
        auto element = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "AudioPool");
        // The last argument limits the save to the in-use list; here every shared file is written.
        const bool saved = pool.Save(element.get(), true, false);
        if (result)
            *result = saved;
        return element;
    }

    // Members are destroyed in reverse order: the references, then the pool, then the directory
    // that their files lie in.
    TempDir dir;
    AudioPool pool;
    std::vector<N::Ref<AudioFile>> held;
};

} // namespace

TEST_F(AudioPoolSaveTest, AnOutsideFileIsHardLinkedAndFoundThereOnceTheOriginalIsGone)
{
    Sox(Desktop("a.wav"), 0.3);
    AudioFile* file = Add(Desktop("a.wav"), 300);
    bool result = false;
    std::unique_ptr<wxXmlNode> element = Save(&result);
    EXPECT_TRUE(result);
    EXPECT_EQ(Name(file), Folder() + "/a.wav");
    // Equal inodes show a second name for the same data, not a copy of it.
    EXPECT_EQ(Inode(Folder() + "/a.wav"), Inode(Desktop("a.wav")));
    EXPECT_EQ(std::string(file->GetPendingCopy().c_str()), Desktop("a.wav"));
    ASSERT_EQ(Children(element.get()).size(), 1u);
    EXPECT_EQ(Children(element.get())[0]->GetAttribute("Name"), "a.wav");
    // The folder is stored in two parts, its name and the absolute path of its parent, which
    // together give "<dir>/Show/Show Files".
    EXPECT_EQ(element->GetAttribute("Path"), "Show Files");
    EXPECT_EQ(element->GetAttribute("Location"), Wx(dir.File("Show")));

    // This removes one of the two names; the data lives on under the link in the audio folder.
    fs::remove(Desktop("a.wav"));
    AudioPool next;
    EXPECT_TRUE(next.Load(element.get(), Wx(dir.File("Show")), "Show"));
    // The single written file got id 1, so the loaded pool finds it by that number.
    ASSERT_TRUE(next.FindById(1));
    EXPECT_EQ(Name(next.FindById(1)), Folder() + "/a.wav");
    EXPECT_TRUE(next.FindById(1)->IsOK());
    next.ReleaseFiles();
}

TEST_F(AudioPoolSaveTest, AFileOnAnotherFileSystemIsCopiedThroughATemporaryName)
{
    // The process id keeps test runs at the same time out of each other's folder.
    const std::string shm = "/dev/shm/qs-pool-" + std::to_string(getpid());
    fs::create_directories(shm);
    if (Device(shm) == Device(Folder())) {
        // The skip returns at once, so the folder has to be removed before it.
        fs::remove_all(shm);
        GTEST_SKIP() << "/dev/shm is not a second file system here";
    }
    Sox(shm + "/b.wav", 0.5);
    AudioFile* file = Add(shm + "/b.wav", 500);
    bool result = false;
    std::unique_ptr<wxXmlNode> element = Save(&result);
    EXPECT_TRUE(result);
    // It reads its source until the copy is complete, and is written under its new name.
    EXPECT_EQ(Name(file), shm + "/b.wav");
    EXPECT_EQ(Children(element.get())[0]->GetAttribute("Name"), "b.wav");
    // The copy may or may not be done by now, and both pass. What fails is a file under the final
    // name with partial content, which is why the data is first written under a temporary name.
    EXPECT_FALSE(fs::exists(Folder() + "/b.wav") && Bytes(Folder() + "/b.wav") != Bytes(shm + "/b.wav"));

    PoolTaskTest::WaitForTasks();
    EXPECT_EQ(Name(file), Folder() + "/b.wav");
    EXPECT_EQ(Bytes(Folder() + "/b.wav"), Bytes(shm + "/b.wav"));
    EXPECT_NE(Inode(Folder() + "/b.wav"), Inode(shm + "/b.wav"));
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()), 1) << "no temporary left";

    // With the source gone, the second pool can load a working file only from the audio folder.
    fs::remove_all(shm);
    AudioPool next;
    EXPECT_TRUE(next.Load(element.get(), Wx(dir.File("Show")), "Show"));
    EXPECT_TRUE(next.FindById(1) && next.FindById(1)->IsOK());
    next.ReleaseFiles();
}

TEST_F(AudioPoolSaveTest, LinkNamesAvoidDifferentFilesAndTakeSameContent)
{
    // The folder gets a different "a.wav" and "Take-3.wav" under the same names, but a byte for
    // byte copy of "same.wav". This sets up both outcomes of a name clash: a new name or reuse.
    Sox(Desktop("a.wav"), 0.2);
    Sox(Desktop("Take-3.wav"), 0.2, 1);
    Sox(Desktop("same.wav"), 0.2, 1, "sine 300");
    Sox(Folder() + "/a.wav", 0.2, 2, "sine 880");
    Sox(Folder() + "/Take-3.wav", 0.2, 2, "sine 880");
    fs::copy_file(Desktop("same.wav"), Folder() + "/same.wav");

    // A clash with other content adds a number, so "a" becomes "a-1". A number already at the end
    // is replaced, not extended: "Take-3" gives "Take-1". "Fresh.wav" is free and therefore used,
    // although the same content already lies in the folder as "same.wav".
    const struct {
        std::string file, source, expected;
        bool alreadyThere;
    } cases[] = {
        { Desktop("a.wav"), "", Folder() + "/a-1.wav", false },
        { Desktop("Take-3.wav"), "", Folder() + "/Take-1.wav", false },
        { Desktop("same.wav"), "", Folder() + "/same.wav", true },
        // The source path's name is taken when there is one.
        { Desktop("same.wav"), "/elsewhere/Fresh.wav", Folder() + "/Fresh.wav", false },
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so the check fails if the call leaves the
        // flag untouched.
        bool alreadyThere = !c.alreadyThere;
        const wxString name = AudioPool::GetLinkName(
            wxFileName(Wx(c.file)), Wx(Folder()), UString(c.source.c_str()), &alreadyThere);
        EXPECT_EQ(name.utf8_string(), c.expected) << c.file;
        EXPECT_EQ(alreadyThere, c.alreadyThere) << c.file;
    }

    PoolTest::LogCapture log;
    // A source that cannot be opened gives an empty name and a warning. The flag pointer may be
    // null.
    EXPECT_EQ(AudioPool::GetLinkName(wxFileName(Wx(Desktop("gone.wav"))), Wx(Folder()), UString(), nullptr), "");
    EXPECT_TRUE(log.Contains(wxLOG_Warning, "Failed to open file: \"" + Desktop("gone.wav") + "\". Code: 00000002"));

    // Saving takes the same names; the different files in the folder stay as they were.
    const std::string before = Bytes(Folder() + "/a.wav");
    AudioFile* a = Add(Desktop("a.wav"));
    AudioFile* same = Add(Desktop("same.wav"));
    std::unique_ptr<wxXmlNode> element = Save();
    EXPECT_EQ(Name(a), Folder() + "/a-1.wav");
    EXPECT_EQ(Name(same), Folder() + "/same.wav");
    EXPECT_NE(Inode(Folder() + "/same.wav"), Inode(Desktop("same.wav"))) << "already there: not linked";
    EXPECT_EQ(Bytes(Folder() + "/a.wav"), before);
    const auto files = Children(element.get());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]->GetAttribute("Name"), "a-1.wav");
    EXPECT_EQ(files[1]->GetAttribute("Name"), "same.wav");

    EXPECT_TRUE(AudioPool::SameContent(UString(Desktop("same.wav").c_str()), UString((Folder() + "/same.wav").c_str())));
    EXPECT_FALSE(AudioPool::SameContent(UString(Desktop("a.wav").c_str()), UString((Folder() + "/a.wav").c_str())));
    // A missing file counts as different content, not as an error.
    EXPECT_FALSE(AudioPool::SameContent(UString(Desktop("a.wav").c_str()), UString(Desktop("gone.wav").c_str())));
}

TEST_F(AudioPoolSaveTest, IdsAreOneToNInListOrderAndOnlyHeldFilesAreWritten)
{
    Sox(Folder() + "/one.wav", 0.1);
    Sox(Folder() + "/two.wav", 0.1);
    Sox(Folder() + "/three.wav", 0.1);
    AudioFile* one = Add(Folder() + "/one.wav");
    // The ids 7 and 1 are neither consecutive nor in list order. Save replaces them with 1 and 2
    // and stores the new numbers in the file objects too.
    one->SetId(7);
    // Only the pool holds this one: never written.
    pool.AppendFile(new AudioFile(UString((Folder() + "/two.wav").c_str()), 100, 2));
    AudioFile* three = Add(Folder() + "/three.wav");
    three->SetId(1);
    std::unique_ptr<wxXmlNode> element = Save();
    const auto files = Children(element.get());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]->GetAttribute("Id"), "1");
    EXPECT_EQ(files[0]->GetAttribute("Name"), "one.wav");
    EXPECT_EQ(files[1]->GetAttribute("Id"), "2");
    EXPECT_EQ(one->GetId(), 1);
    EXPECT_EQ(three->GetId(), 2);

    // In use only: the files of the in-use list.
    pool.GetInUseFiles() = { three };
    auto inUse = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "AudioPool");
    pool.Save(inUse.get(), true, true);
    ASSERT_EQ(Children(inUse.get()).size(), 1u);
    EXPECT_EQ(Children(inUse.get())[0]->GetAttribute("Name"), "three.wav");
}

TEST_F(AudioPoolSaveTest, AFileStillBeingWrittenIsCopiedOnceItIsReady)
{
    const std::string shm = "/dev/shm/qs-pending-" + std::to_string(getpid());
    Sox(shm + "/rec.wav", 0.2);
    // Both outcomes are tested, as it depends on the machine whether /dev/shm is a separate file
    // system.
    const bool otherDevice = Device(shm) != Device(Folder());
    AudioFile* file = Add(shm + "/rec.wav");
    // Stands for a recording in progress: the data is there, but the file is not finished.
    file->SetReadable(false);
    Save();
    if (otherDevice) {
        ASSERT_EQ(pool.GetPendingCopies().size(), 1u);
        EXPECT_EQ(Name(file), shm + "/rec.wav");
        AudioPool::CopyPendingFiles();
        EXPECT_EQ(pool.GetPendingCopies().size(), 1u) << "not ready yet";
        file->SetReadable(true);
        // Now that the file is readable, this call takes it off the waiting list and starts the
        // copy. The copy runs as a task, so the name and bytes are checked after the wait.
        AudioPool::CopyPendingFiles();
        EXPECT_TRUE(pool.GetPendingCopies().empty());
        PoolTaskTest::WaitForTasks();
        EXPECT_TRUE(file->IsReadable());
        EXPECT_EQ(Name(file), Folder() + "/rec.wav");
        EXPECT_EQ(Bytes(Folder() + "/rec.wav"), Bytes(shm + "/rec.wav"));
    } else {
        // One file system: the hard link shares the data still being written, so the file is
        // named by its link at once and nothing waits for a copy.
        EXPECT_TRUE(pool.GetPendingCopies().empty());
        EXPECT_EQ(Name(file), Folder() + "/rec.wav");
        struct stat source {}, link {};
        ASSERT_EQ(stat((shm + "/rec.wav").c_str(), &source), 0);
        ASSERT_EQ(stat((Folder() + "/rec.wav").c_str(), &link), 0);
        EXPECT_EQ(source.st_ino, link.st_ino);
        EXPECT_FALSE(file->IsReadable()) << "still being written";
    }
    fs::remove_all(shm);
}

namespace {
// At namespace scope, the hook lambdas reach these without a capture. They outlive a test, so the
// test sets them to 0 before use.
int g_modified = 0;
int g_locks = 0;
int g_unlocks = 0;
} // namespace

TEST_F(AudioPoolSaveTest, CompletionsReopenUnderTheEngineLockAndAFailureMarksTheSession)
{
    Sox(Folder() + "/x.wav", 0.1);
    Sox(Desktop("x.wav"), 0.1);
    // One hook serves both directions, so locks and unlocks are counted apart to show that they
    // come in pairs.
    GetEngineHooks().Lock = [](bool lock) {
        ++(lock ? g_locks : g_unlocks);
        return true;
    };
    GetPoolSessionHooks().SetSessionModified = [] { ++g_modified; };
    g_modified = g_locks = g_unlocks = 0;

    AudioFile* file = Add(Desktop("x.wav"));
    file->AddRef(); // the copy's reference
    // Here true reports a failed copy: the session is marked as modified and the file keeps its
    // source path. Nothing is reopened, so the engine lock is not taken.
    AudioPool::OnLinkCopyDone(file, true);
    EXPECT_EQ(g_modified, 1);
    EXPECT_EQ(Name(file), Desktop("x.wav"));
    EXPECT_EQ(g_locks, 0);

    // Each completion gives up one reference, so the second call needs a new one. The count goes
    // from 2 to 3 and back to 2 both times.
    file->AddRef();
    AudioPool::OnPendingCopyDone(file, false);
    EXPECT_TRUE(file->IsReadable());
    EXPECT_EQ(file->GetCount(), 2); // the pool's and the test's; the copy's went

    // Takes and releases the engine lock once and leaves the file closed. The counters were still
    // 0, so neither completion above had used the lock.
    AudioPool::ReopenFile(file);
    EXPECT_EQ(g_locks, 1);
    EXPECT_EQ(g_unlocks, 1);
    EXPECT_FALSE(file->IsOpen());
}

TEST_F(AudioPoolSaveTest, AdoptingTakesOtherPoolsFilesInShapedLikeThem)
{
    Sox(Desktop("guest.wav"), 0.25);
    AudioPool otherPool;
    auto* guest = new AudioFile(UString(Desktop("guest.wav").c_str()), 250, 2);
    otherPool.AppendFile(guest);
    N::Ref<CuePoints> points(new CuePoints);
    points->Add(UString("one"), 100);
    guest->SetCuePoints(points.get());
    guest->SetLoudness(-18.5f);
    guest->SetDynamics(0.3f);

    // Without copy: a new file at the same path, shaped like the other.
    AudioFile* plain = pool.AdoptFile(guest, false);
    ASSERT_TRUE(plain && plain != guest);
    EXPECT_TRUE(pool.Contains(plain));
    EXPECT_EQ(Name(plain), Desktop("guest.wav"));
    EXPECT_EQ(plain->GetLengthField(), 250);
    EXPECT_EQ(plain->GetChannels(), 2);
    // The same object, not a copy of it: both files share one set of cue points.
    EXPECT_EQ(plain->GetCuePoints(), points.get());
    EXPECT_EQ(plain->GetLoudness(), -18.5f);
    // A file of the same content and name is found again.
    EXPECT_EQ(pool.AdoptFile(guest, true), plain);

    // With copy into the audio folder, beside a different file of the same name.
    pool.ReleaseFiles();
    AudioPool::SetCurrent(&pool);
    Sox(Folder() + "/guest.wav", 0.1, 1, "sine 200");
    AudioFile* copied = pool.AdoptFile(guest, true);
    ASSERT_TRUE(copied);
    EXPECT_EQ(Name(copied), Folder() + "/guest-1.wav");
    // Although a copy is asked for, a hard link is enough on one file system. The name is
    // "guest-1" because the "guest.wav" already there has other content.
    EXPECT_EQ(Inode(Folder() + "/guest-1.wav"), Inode(Desktop("guest.wav")));
    EXPECT_EQ(Name(guest), Desktop("guest.wav")) << "the other pool's file stays";
    // Same content already there: the pool's file at that path.
    EXPECT_EQ(pool.AdoptFile(guest, true), copied);

    // An AIFF model gives an AIFF file.
    const std::string aiff = Desktop("song.aif");
    ASSERT_EQ(system(("sox -q -n -r 44100 -c 2 -b 16 '" + aiff + "' synth 0.1 sine 500").c_str()), 0);
    auto* song = new AudioFileAIFF(UString(aiff.c_str()), 100, 2);
    otherPool.AppendFile(song);
    // The cast succeeds only if the adopted object is of the AIFF class, and not just a plain file
    // with an AIFF path.
    EXPECT_TRUE(dynamic_cast<AudioFileAIFF*>(pool.AdoptFile(song, false)));
    otherPool.ReleaseFiles();
}
