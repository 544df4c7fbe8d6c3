/*
 * Checks how a clip library takes in audio files and how the favourites are stored on disk, using
 * real WAV files, folders and threads. The first fixture builds a plain library over a pool, so
 * adding a file can be followed through result code, item, pool file and undo step. The second
 * redirects the user data folder and works on the process-wide favourites, whose state lives in
 * one XML file and a folder of audio beside it. Its tests go round the cycle of get, change, save
 * or destroy, then get again, and judge the result by what is on disk. A pointer from before a
 * destroy must not be used after it.
 */
#include "Session/Library/Favorites.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Text/UString.h"
#include "PoolTaskSupport.h"
#include "Session/Tracks/Region.h"
#include "Support/ScopedEnv.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace PoolTaskTest;

namespace {

// A library of one group over the fixture's pool, with two items in it already.
class FavoritesHelpers : public PoolFixture {
protected:
    void SetUp() override
    {
        PoolFixture::SetUp();
        library = new Clipboard(1);
        library->Reset();
        library->SetPool(&pool);
        for (const char* name : { "First", "Second" }) {
            N::Ref<Region> region(new Region(0, UString(name), 1000, 0));
            // INT32_MAX stands for the end of the group, so "First" and "Second" keep indices 0
            // and 1 and a file added later is expected at index 2.
            library->MoveItem(library->GetGroup(0), region.get(), INT32_MAX);
        }
        // 4410 sample frames at 44100 Hz make a tenth of a second of audio.
        Write("take.wav", MakeWavBytes(1, 2, 44100, 16, 4410, [](int, size_t i) { return double(i % 50); }));
    }
    void TearDown() override
    {
        // Work still queued is run while the library and the pool exist; left until after the
        // release, it could reach objects that are gone.
        Dispatcher::Get()->ProcessQueue(0);
        library->Release();
        PoolFixture::TearDown();
    }
    // The group must hold at least one item, since the index is the count minus one, and its last
    // item must be a Region because the cast is unchecked. The text is copied into the returned
    // string.
    std::string LastName() const
    {
        const Clipboard::Group* group = library->GetGroup(0);
        return static_cast<const Region*>(group->GetItem(group->GetCount() - 1))->GetName().c_str();
    }

    Clipboard* library = nullptr;
};

} // namespace

TEST_F(FavoritesHelpers, TheTransferPathIsAFileOfTheItemsNameInThePoolFolder)
{
    const std::string folder = dir.File("favourites");
    // Setting the path does not create the folder, as the assertion below confirms. That lets the
    // check at the end of the test credit GetTransferPath with making it.
    pool.SetAudioPath(wxString::FromUTF8(folder), false, false);
    ASSERT_FALSE(std::filesystem::exists(folder));

    // Slashes, backslashes and line breaks each become a blank, and "_.wav" is appended. Dots
    // survive inside a longer name, so "../../outside" gives ".. .. outside_.wav", while a name of
    // nothing but ".." shrinks to "_.wav".
    const struct {
        const char* name;
        const char* file; // the file name the path ends with
    } cases[] = {
        { "Intro", "Intro_.wav" },
        { "Big Band", "Big Band_.wav" },
        { "../../outside", ".. .. outside_.wav" },
        { "a/b\\c", "a b c_.wav" },
        { "..", "_.wav" },
        { "line\nbreak", "line break_.wav" },
    };
    for (const auto& c : cases) {
        N::Ref<Region> item(new Region(0, UString(c.name), 1000, 0));
        const std::string path = Favorites::GetTransferPath(library, item.get()).c_str();
        EXPECT_EQ(path, folder + "/" + c.file) << c.name;
        // The parent is compared separately to show that separators or ".." in an item's name
        // cannot move the path out of the pool folder.
        EXPECT_EQ(std::filesystem::path(path).parent_path().string(), folder) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << "the folder is made";
}

TEST_F(FavoritesHelpers, AReceivedFileBecomesTheLastItemOfTheFirstGroupInOneUndoStep)
{
    const size_t steps = library->GetUndoManager()->GetStackCount();
    const int32_t result = Favorites::AddFile(library, UString(Source("take.wav").c_str()), UString("  Received take \t "));
    EXPECT_EQ(result, 2);
    const Clipboard::Group* group = library->GetGroup(0);
    ASSERT_EQ(group->GetCount(), 3u);
    // Only trailing white space is cut: the blank, tab and blank after the name go, and the two
    // leading blanks stay.
    EXPECT_EQ(LastName(), "  Received take");
    const auto* region = static_cast<const Region*>(group->GetItem(2));
    EXPECT_EQ(region->GetId(), 0);
    EXPECT_EQ(region->GetTrack(), 0);
    ASSERT_TRUE(region->GetFile());
    EXPECT_EQ(pool.GetFiles().size(), 1u);
    // The region must refer to the pool's own file object, not to a second one for the same audio.
    EXPECT_EQ(region->GetFile(), pool.GetFiles()[0]);
    EXPECT_EQ(library->GetUndoManager()->GetStackCount(), steps + 1);
    // Three blanks follow the colon: one from the description's own format and two from the start
    // of the name.
    EXPECT_STREQ(library->GetUndoManager()->GetUndoUnit()->GetDescription().c_str(), "Insert:   Received take");

    // A single undo takes the count from 3 back to 2, so the insert must not be spread over
    // several steps.
    library->GetUndoManager()->Undo();
    EXPECT_EQ(group->GetCount(), 2u);
}

TEST_F(FavoritesHelpers, AnEmptyNameKeepsTheNameTheRegionTakesFromItsFile)
{
    ASSERT_GE(Favorites::AddFile(library, UString(Source("take.wav").c_str()), UString()), 0);
    ASSERT_EQ(library->GetGroup(0)->GetCount(), 3u);
    // A region built straight from the same pool file supplies the expected name, so the test does
    // not fix how a name is derived from a file.
    N::Ref<Region> plain(new Region(0, pool.GetFiles()[0], 0));
    EXPECT_FALSE(plain->GetName().IsEmpty());
    EXPECT_EQ(LastName(), plain->GetName().c_str());
}

TEST_F(FavoritesHelpers, AFileThePoolCannotTakeChangesNothing)
{
    const size_t steps = library->GetUndoManager()->GetStackCount();
    // Nothing here writes missing.wav, so the pool has no file to open. The -1 must come without
    // an item or an undo step left behind.
    EXPECT_EQ(Favorites::AddFile(library, UString(Source("missing.wav").c_str()), UString("X")), -1);
    EXPECT_EQ(library->GetGroup(0)->GetCount(), 2u);
    EXPECT_EQ(library->GetUndoManager()->GetStackCount(), steps);
    EXPECT_EQ(Favorites::AddFile(nullptr, UString(Source("take.wav").c_str()), UString("X")), -1);
}

TEST_F(FavoritesHelpers, FromTheTaskWorkerTheInsertRunsOnTheUiThread)
{
    int32_t result = -5;
    // The lambda writes to a local by reference, so the join has to come before result is read and
    // before the test can leave this scope.
    std::thread worker([&] { result = Favorites::AddFile(library, UString(Source("take.wav").c_str()), UString("Peer")); });
    worker.join();
    EXPECT_EQ(result, Favorites::kQueued);
    EXPECT_EQ(library->GetGroup(0)->GetCount(), 2u) << "nothing changed on the worker";
    EXPECT_TRUE(pool.GetFiles().empty());
    // The test's thread plays the UI thread here: the pool file and the item appear only once it
    // runs the queue, which is why both were checked as absent just before.
    Dispatcher::Get()->ProcessQueue(0);
    ASSERT_EQ(library->GetGroup(0)->GetCount(), 3u);
    EXPECT_EQ(LastName(), "Peer");
    EXPECT_EQ(pool.GetFiles().size(), 1u);
}

namespace {

// The favourites singleton over a user data folder of the test's own.
class FavoritesLibrary : public PoolFixture {
protected:
    void SetUp() override
    {
        PoolFixture::SetUp();
        // The variable has to be set before the first Favorites::Get, because the library settles
        // on its folder and file when it is made.
        env.emplace("XDG_DATA_HOME", dir.File("data").c_str());
        Write("take.wav", MakeWavBytes(1, 1, 44100, 16, 4410, [](int, size_t i) { return double(i % 50) * 100; }));
    }
    void TearDown() override
    {
        // Destroying may still write the file and tidy the folder, so it comes while the variable
        // points at the test's data. Tests that have already destroyed the library pass through
        // here too, so a second call must do no harm.
        Favorites::Destroy();
        Dispatcher::Get()->ProcessQueue(0);
        env.reset();
        PoolFixture::TearDown();
    }
    std::string Folder() const { return dir.File("data/Quillstone/Favorites"); }
    // The XML file lies next to the folder, not inside it, so FolderNames never lists it.
    std::string File() const { return Folder() + ".xml"; }
    // A file that cannot be opened gives an empty string, just as an empty file does; callers who
    // care about the difference must check that it exists.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // What tells a rewrite apart: the bytes, the inode (a rename puts a new one) and the time.
    struct Stamp {
        std::string bytes;
        ino_t inode = 0;
        int64_t mtime = 0;
        bool operator==(const Stamp& other) const
        {
            return bytes == other.bytes && inode == other.inode && mtime == other.mtime;
        }
    };
    Stamp StampOf(const std::string& path) const
    {
        Stamp stamp;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0) {
            stamp.inode = st.st_ino;
            // Seconds and nanoseconds are joined into one count of nanoseconds, so two writes
            // within the same second can still differ: 2 s and 5 ns give 2000000005.
            stamp.mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        }
        // For a missing file the inode and time stay 0 and the bytes empty, so two stamps of a
        // missing file compare equal.
        stamp.bytes = Read(path);
        return stamp;
    }
    static unsigned Mode(const std::string& path)
    {
        struct stat st;
        // The mask drops the file type bits and keeps the permissions with the set-id and sticky
        // bits. A failed stat gives 0, which cannot pass for the expected 0700.
        return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
    }
    // The element names under the file's root, in order.
    std::vector<std::string> TopElements() const
    {
        std::vector<std::string> names;
        wxXmlDocument document;
        const std::string bytes = Read(File());
        // The stream reads straight from the string's memory, so bytes must outlive the load.
        wxMemoryInputStream in(bytes.data(), bytes.size());
        // A file that does not parse gives an empty list, which fails any comparison with expected
        // names.
        if (!document.Load(in) || !document.GetRoot())
            return names;
        names.push_back(document.GetRoot()->GetName().ToStdString());
        for (const wxXmlNode* child = document.GetRoot()->GetChildren(); child; child = child->GetNext())
            if (child->GetType() == wxXML_ELEMENT_NODE)
                names.push_back(child->GetName().ToStdString());
        return names;
    }
    // Asks xmllint, a parser independent of wxWidgets. The tool must be installed: if the shell
    // cannot find it, the exit status is not zero and the answer is false.
    bool WellFormed() const { return std::system(("xmllint --noout '" + File() + "' 2>/dev/null").c_str()) == 0; }
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        std::error_code error;
        // With the error code a missing folder yields an empty list instead of an exception, so an
        // empty result alone does not prove that the folder exists.
        for (const auto& entry : std::filesystem::directory_iterator(Folder(), error))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified; sorting lets the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }
    // "name@file name:length" per item of the first group.
    static std::string Items(const Favorites* favorites)
    {
        std::string out;
        const Clipboard::Group* group = favorites->GetGroup(0);
        for (size_t i = 0; group && i < group->GetCount(); ++i) {
            const auto* region = dynamic_cast<const Region*>(group->GetItem(i));
            // A nested group is not a Region and is left out, so an empty result can also mean a
            // group that holds only groups.
            if (!region)
                continue;
            if (!out.empty())
                out += ",";
            out += region->GetName().c_str();
            if (region->GetFile())
                out += std::string("@") + std::filesystem::path(region->GetFile()->GetName().c_str()).filename().string();
            out += ":" + std::to_string(region->GetLength());
        }
        return out;
    }

    // Held as an optional so that TearDown can end the override at a chosen point, after the
    // library is closed and before the base fixture cleans up.
    std::optional<ScopedEnv> env;
};

} // namespace

TEST_F(FavoritesLibrary, WithoutAFileThereIsOneUnnamedGroupInAPrivateFolderAndClosingWritesNothing)
{
    // The first callers may come from the peer transfer's threads at once: one library is made.
    std::vector<Favorites*> seen(4, nullptr);
    std::vector<std::thread> threads;
    // The vector has its full size before the threads start, and each thread writes only its own
    // element, so the results need no lock. The index is captured by value because the loop goes
    // on changing it.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = Favorites::Get(); });
    for (std::thread& thread : threads)
        thread.join();
    Favorites* favorites = Favorites::Get();
    for (Favorites* one : seen)
        EXPECT_EQ(one, favorites);
    EXPECT_EQ(Favorites::GetExisting(), favorites);

    ASSERT_EQ(favorites->GetGroupCount(), 1u);
    EXPECT_TRUE(favorites->GetGroup(0)->GetCaption().IsEmpty());
    EXPECT_EQ(favorites->GetGroup(0)->GetCount(), 0u);
    EXPECT_FALSE(favorites->IsModified());
    EXPECT_TRUE(favorites->GetKeep()) << "taking a favourite never uses it up";
    EXPECT_EQ(favorites->GetFolder().c_str(), Folder());
    EXPECT_TRUE(std::filesystem::is_directory(Folder()));
    EXPECT_EQ(Mode(Folder()), 0700u);
    EXPECT_EQ(Mode(dir.File("data/Quillstone")), 0700u);
    EXPECT_EQ(std::string(favorites->GetPool()->GetAudioPath(false, nullptr).utf8_str()), Folder());

    EXPECT_FALSE(Favorites::SaveIfModified());
    Favorites::Destroy();
    EXPECT_EQ(Favorites::GetExisting(), nullptr);
    // Making the library creates the folder but not the XML file; that appears only once there is
    // a change to store.
    EXPECT_FALSE(std::filesystem::exists(File())) << "nothing changed, nothing written";
    EXPECT_FALSE(Favorites::SaveIfModified()) << "no library, nothing to write";
}

TEST_F(FavoritesLibrary, AnInsertARenameAndADeleteAreWrittenOnSaveAndOnCloseAndReadBack)
{
    Favorites* favorites = Favorites::Get();
    ASSERT_GE(Favorites::AddFile(favorites, UString(Source("take.wav").c_str()), UString("Intro")), 0);
    EXPECT_TRUE(favorites->IsModified());
    ASSERT_TRUE(Favorites::SaveIfModified());
    EXPECT_FALSE(favorites->IsModified());
    ASSERT_TRUE(WellFormed()) << Read(File());
    EXPECT_EQ(TopElements(), (std::vector<std::string> { "Favorites", "AudioPool", "Group" })) << Read(File());
    EXPECT_NE(Read(File()).find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), std::string::npos);
    EXPECT_NE(Read(File()).find("\n <AudioPool"), std::string::npos) << "indented by one blank";
    // Outstanding tasks are finished before the folder is listed, so the result does not depend on
    // how far they have got.
    WaitForTasks();
    // The clip's audio was brought into the favourites folder.
    EXPECT_EQ(FolderNames(), (std::vector<std::string> { "take.wav" }));
    const Stamp saved = StampOf(File());
    EXPECT_FALSE(Favorites::SaveIfModified()) << "saved already";
    // Equal stamps show that the refused save did not even replace the file with identical bytes.
    EXPECT_TRUE(StampOf(File()) == saved);

    // A rename is written when the library closes.
    Region* item = dynamic_cast<Region*>(favorites->GetGroup(0)->GetItem(0));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(favorites->RenameItem(item, UString("Opener")));
    // No save is called after the rename, so the changed stamp can only come from the closing
    // itself. Both favorites and item are stale from here on.
    Favorites::Destroy();
    EXPECT_FALSE(StampOf(File()) == saved);
    EXPECT_TRUE(WellFormed());

    favorites = Favorites::Get();
    // The length of 100 matches the source: 4410 frames at 44100 Hz last 0.1 s, or 100
    // milliseconds.
    EXPECT_EQ(Items(favorites), "Opener@take.wav:100");
    EXPECT_EQ(favorites->GetGroupCount(), 1u);
    // Stops the test before the next statement follows a null file pointer.
    ASSERT_TRUE(favorites->GetGroup(0)->GetCount() == 1 && static_cast<Region*>(favorites->GetGroup(0)->GetItem(0))->GetFile());
    EXPECT_EQ(std::filesystem::path(static_cast<Region*>(favorites->GetGroup(0)->GetItem(0))->GetFile()->GetName().c_str())
                  .parent_path()
                  .string(),
        Folder());
    // Opened and closed unchanged: not a byte, not the time.
    const Stamp renamed = StampOf(File());
    Favorites::Destroy();
    EXPECT_TRUE(StampOf(File()) == renamed);

    // A second group and a delete, written on save.
    favorites = Favorites::Get();
    EXPECT_EQ(Items(favorites), "Opener@take.wav:100");
    N::Ref<Clipboard::Group> extra(new Clipboard::Group(UString("Jingles")));
    // 2147483647 is the largest 32-bit index and so means the end: the new group lands inside
    // group 0, after the clip. Deleting item 0 then removes the clip and moves "Jingles" up to
    // index 0.
    favorites->Paste(extra.get(), 0, 2147483647, false);
    ASSERT_TRUE(favorites->DeleteItems(favorites->GetGroup(0)->GetItem(0)));
    ASSERT_TRUE(Favorites::SaveIfModified());
    // There is still one Group under the root, because "Jingles" is nested in the first group and
    // TopElements looks only at the root's direct children.
    EXPECT_EQ(TopElements(), (std::vector<std::string> { "Favorites", "AudioPool", "Group" }));
    Favorites::Destroy();

    favorites = Favorites::Get();
    ASSERT_EQ(favorites->GetGroup(0)->GetCount(), 1u);
    auto* group = dynamic_cast<Clipboard::Group*>(favorites->GetGroup(0)->GetItem(0));
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->GetCaption().c_str(), "Jingles");
    Favorites::Destroy();
    // No clip names the deleted one's audio any more: it went when the library closed.
    EXPECT_TRUE(FolderNames().empty());
}

TEST_F(FavoritesLibrary, AudioOfTheFolderThatNoFavouriteUsesGoesWhenTheLibraryCloses)
{
    Favorites* favorites = Favorites::Get();
    ASSERT_GE(Favorites::AddFile(favorites, UString(Source("take.wav").c_str()), UString("Kept")), 0);
    ASSERT_TRUE(Favorites::SaveIfModified());
    WaitForTasks();
    const Bytes wav = MakeWavBytes(1, 1, 44100, 16, 441, [](int, size_t) { return 0.0; });
    WavTest::WriteFile(Folder() + "/stray.wav", wav);
    WavTest::WriteFile(Folder() + "/Left Over 2.wav", wav);
    // A file that is not audio must survive the tidying. The temporary stream closes at the end of
    // the statement, so the text is on disk before the library closes.
    std::ofstream(Folder() + "/notes.txt") << "mine";
    Favorites::Destroy();
    EXPECT_EQ(FolderNames(), (std::vector<std::string> { "notes.txt", "take.wav" }));
    // Reading the library back shows that the tidying spared the clip's audio and that its entry
    // still leads to it.
    favorites = Favorites::Get();
    EXPECT_EQ(Items(favorites), "Kept@take.wav:100");
}

TEST_F(FavoritesLibrary, AnUnreadableFileIsKeptAsideAndItsAudioStays)
{
    // Four ways to be unreadable: no XML at all, a file cut off inside a tag, bytes that are never
    // valid in UTF-8, and an empty file.
    const char* const contents[] = {
        "not a library at all",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Favorites>\n <AudioPool>\n  <File Path=\"x.wav\"",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Favorites><Group Caption=\"\xff\xfe\"/></Favorites>",
        "",
    };
    const Bytes wav = MakeWavBytes(1, 1, 44100, 16, 441, [](int, size_t) { return 0.0; });
    // The folder is made by hand because the broken file must be in place before the first Get,
    // which would otherwise create it.
    std::filesystem::create_directories(Folder());
    std::vector<std::string> kept;
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        std::ofstream(File(), std::ios::binary) << content;
        WavTest::WriteFile(Folder() + "/unlisted.wav", wav);
        Favorites* favorites = Favorites::Get();
        EXPECT_TRUE(favorites->IsFileSetAside());
        ASSERT_EQ(favorites->GetGroupCount(), 1u);
        EXPECT_TRUE(favorites->GetGroup(0)->GetCaption().IsEmpty());
        EXPECT_EQ(favorites->GetGroup(0)->GetCount(), 0u);
        EXPECT_FALSE(std::filesystem::exists(File())) << "moved aside before anything could save over it";
        // The first file set aside takes ".bad" and later ones a number from 2 up. With one name
        // kept, size plus 1 gives ".bad.2", so the four rounds end at ".bad.4".
        kept.push_back(kept.empty() ? File() + ".bad" : File() + ".bad." + std::to_string(kept.size() + 1));
        EXPECT_EQ(Read(kept.back()), content);
        Favorites::Destroy();
        // Nothing in the new, empty library uses unlisted.wav, so the usual tidying on close would
        // delete it. It has to be skipped after a file was set aside, since that file may be what
        // lists the audio.
        EXPECT_TRUE(std::filesystem::exists(Folder() + "/unlisted.wav")) << "the favourites' audio stays";
    }
    // Checked again after all rounds, so that a later file set aside cannot have replaced an
    // earlier one.
    for (const std::string& path : kept)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
}
