/*
 * Checks how a pool names, numbers, finds and deletes audio files, and which folder it puts them
 * in. Most tests use a fixture whose pool points at a fresh temporary folder and is the current
 * pool. Ownership decides many results: a file that something besides the pool refers to outlives
 * the pool's own reference, and a temporary one is deleted from disk when its last reference goes.
 * The current pool, the default folder, the waveform cache and the offline list are shared beyond
 * one pool, so the tests that touch them put them back or empty them.
 */
#include "Session/Pool/AudioPool.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Markers/OfflineFiles.h"
#include "AudioFiles/PeakCache/WaveCache.h"
#include "Foundation/Files/FileHelpers.h"
#include "PoolTestSupport.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/filename.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;
using PoolTest::LogCapture;
using PoolTest::MakeWav;

namespace {

wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }

std::string FileName(const AudioFile* file) { return fs::path(file->GetName().c_str()).filename().string(); }

// Creates missing parent folders and replaces an existing file. The content is not audio, so this
// suits tests in which just the name or the survival of a file counts.
void Touch(const std::string& path, const std::string& content = "keep")
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A pool over a fresh audio folder, current while the test runs.
class AudioPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pool.SetAudioPath(Wx(dir.Path()), false, false);
        AudioPool::SetCurrent(&pool);
    }
    // ReleaseFiles also makes the default pool current again, so no pointer to this pool is left
    // behind.
    void TearDown() override { pool.ReleaseFiles(); }

    // A finished file in the folder, taken into the pool with a second reference for the test.
    AudioFile* AddShared(const std::string& name, int ms = 500)
    {
        MakeWav(dir.File(name), ms);
        auto* file = new AudioFile(UString(dir.File(name).c_str()), 0, 2);
        // There are two references for two owners: the pool takes over the one from new, and the
        // Ref in held takes over this one without adding another. A wrong balance here would show
        // in the tests that wait for the last user to go.
        file->AddRef();
        pool.AppendFile(file);
        held.emplace_back(file);
        return file;
    }

    // Destroyed in reverse order, so the files are let go while their folder still exists.
    TempDir dir;
    AudioPool pool;
    std::vector<N::Ref<AudioFile>> held;
};

} // namespace

TEST(AudioPoolCurrent, DefaultPoolStandsInForAMissingCurrentPool)
{
    AudioPool::SetCurrent(nullptr);
    EXPECT_EQ(AudioPool::Get(), AudioPool::GetDefault());
    {
        AudioPool pool;
        AudioPool::SetCurrent(&pool);
        EXPECT_EQ(AudioPool::Get(), &pool);
    }
    // The current pool was destroyed at the end of the block, and its destructor withdrew it.
    // Otherwise this would return a dangling pointer.
    EXPECT_EQ(AudioPool::Get(), AudioPool::GetDefault());

    AudioPool other;
    AudioPool::SetCurrent(&other);
    // Releasing the files withdraws the pool as well, even though the object lives on.
    other.ReleaseFiles();
    EXPECT_EQ(AudioPool::Get(), AudioPool::GetDefault());
}

TEST_F(AudioPoolTest, CreateFileNumbersAfterTheLargestNumberInTheFolder)
{
    // Of these names, 3 and 12 count, the latter read up to the letter, so the next number is 13.
    // "Takeover" is another base name, and ".txt" is another kind of file.
    Touch(dir.File("Take 3.wav"));
    Touch(dir.File("Take 12b.wav"));
    Touch(dir.File("Takeover 40.wav"));
    Touch(dir.File("Take 99.txt"));
    Touch(dir.File("Take 99999999999.wav")); // too large to count on from

    AudioFile* first = pool.CreateFile("Take", 2, 2, false, false, 44100, 1000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FileName(first), "Take 13.wav");
    EXPECT_TRUE(fs::exists(dir.File("Take 13.wav")));
    EXPECT_TRUE(pool.Contains(first));
    EXPECT_FALSE(first->IsReadable()); // being written
    EXPECT_FALSE(first->IsTemporary());
    EXPECT_EQ(first->GetLengthField(), 1000);
    EXPECT_EQ(first->GetLoudness(), 1e-20f);
    EXPECT_EQ(first->GetDynamics(), 0.0f);

    // The folder is not scanned again for the same base name.
    Touch(dir.File("Take 50.wav"));
    AudioFile* second = pool.CreateFile("Take", 2, 2, false, false, 44100, 1000);
    EXPECT_EQ(FileName(second), "Take 14.wav");

    // Discarding the last one gives its number out again; the file goes with it.
    EXPECT_TRUE(pool.DiscardFile(second));
    EXPECT_FALSE(fs::exists(dir.File("Take 14.wav")));
    AudioFile* again = pool.CreateFile("Take", 2, 2, false, false, 44100, 1000);
    EXPECT_EQ(FileName(again), "Take 14.wav");

    // Discarding an older one leaves the count alone.
    EXPECT_TRUE(pool.DiscardFile(first));
    EXPECT_EQ(FileName(pool.CreateFile("Take", 2, 2, false, false, 44100, 1000)), "Take 15.wav");
    // Five files were created with the numbers 13, 14, 14, 15 in turn, less the two discarded:
    // "Take 14" and "Take 15" remain.
    EXPECT_EQ(pool.GetFiles().size(), 2u);
}

TEST_F(AudioPoolTest, CreateFileNames)
{
    // The cases share one folder and depend on their order, since each leaves a file that later
    // ones meet. A plain name gets a number only if it is taken, and outer blanks are cut. Slashes
    // become dashes, as they would otherwise lead into a subfolder, and a tab becomes a space.
    const struct {
        const char* name;
        bool plain;
        const char* expected;
    } cases[] = {
        { "Interview", true, "Interview.wav" },
        { "Interview", true, "Interview 1.wav" }, // the plain name is taken now
        { "  Interview  ", false, "Interview 2.wav" },
        { "Mic/Guest", true, "Mic-Guest.wav" },
        { "Mic/Guest", false, "Mic-Guest 1.wav" },
        { "Back\\slash\tTab", true, "Back-slash Tab.wav" },
    };
    for (const auto& c : cases) {
        AudioFile* file = pool.CreateFile(c.name, 1, 2, c.plain, false, 0, 0);
        ASSERT_NE(file, nullptr) << c.name;
        EXPECT_EQ(FileName(file), c.expected) << c.name;
        EXPECT_EQ(fs::path(file->GetName().c_str()).parent_path().string(), dir.Path()) << c.name;
        // The name is held twice, as a property and as the file's path, and the two must agree.
        EXPECT_EQ(N::Property::ToString(file->GetValue(N::Names::Name())), file->GetName()) << c.name;
    }
    // A dangling link is no free name: the new file would land where it points.
    fs::create_symlink(dir.File("elsewhere.wav"), dir.File("Linked.wav"));
    EXPECT_EQ(FileName(pool.CreateFile("Linked", 1, 2, true, false, 0, 0)), "Linked 1.wav");
    EXPECT_FALSE(fs::exists(dir.File("elsewhere.wav")));
}

TEST_F(AudioPoolTest, CreateFileSizesLongFilesIn64Bits)
{
    // One hour at 48 kHz: 3600000 x 48000 does not fit into 32 bits.
    AudioFile* file = pool.CreateFile("Long", 2, 2, true, true, 48000, 3600000);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->IsOK());
    // 3600 seconds at 48000 frames make 172800000 frames. At 4 bytes each, for two channels of 16
    // bits, that is 691200000 bytes, and the header comes on top.
    EXPECT_GE(file->GetFileSize(), int64_t(172800000) * 4);
    EXPECT_EQ(file->GetLengthField(), 3600000);
    EXPECT_TRUE(file->IsTemporary());
    // Copied now, because the file object is gone after the discard.
    const std::string path = file->GetName().c_str();
    EXPECT_TRUE(pool.DiscardFile(file));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(AudioPoolTest, DiscardRefusesForeignAndProtectedFiles)
{
    // The path lies in the pool's folder, but the object was not added to the pool. Membership
    // decides, not the place on disk.
    N::Ref<AudioFile> outsider(new AudioFile(UString(dir.File("x.wav").c_str()), 100, 2));
    EXPECT_FALSE(pool.DiscardFile(outsider.get()));
    AudioFile* file = pool.CreateFile("Kept", 2, 2, true, false, 0, 0);
    // This id alone makes the pool refuse to discard a file that it would otherwise delete.
    file->SetId(-11);
    EXPECT_FALSE(pool.DiscardFile(file));
    EXPECT_TRUE(pool.Contains(file));
}

namespace {

// Compares addresses and does not look into the file, so it may be called with a pointer whose
// object has already been deleted.
bool CacheHoldsBlocksOf(const AudioFile* file)
{
    for (const WaveCache::Span& span : WaveCache::Get()->GetBlocks())
        if (span.file == file)
            return true;
    return false;
}

} // namespace

TEST_F(AudioPoolTest, DiscardedFilesLeaveTheWaveformCache)
{
    WaveCache::Get();
    AudioFile* file = pool.CreateFile("Peaks", 2, 2, true, true, 44100, 0);
    // One second in stereo: 44100 frames of two samples each. WriteFloat counts frames, hence
    // 44100 below and not 88200.
    std::vector<float> samples(44100 * 2, 0.5f);
    N::Ref<N::Element> track(new N::Element(N::GetElementType())); // whose recording this is
    ASSERT_EQ(file->WriteFloat(samples.data(), 44100, 0, 2, 0, 0, track.get()), 44100u);
    ASSERT_TRUE(CacheHoldsBlocksOf(file)); // peaks of the data written so far
    EXPECT_TRUE(pool.DiscardFile(file));
    // Blocks left behind would point at a deleted file.
    EXPECT_FALSE(CacheHoldsBlocksOf(file));
    // Drops the cache so that its blocks do not reach other tests.
    WaveCache::Destroy();
}

TEST_F(AudioPoolTest, DefaultFolderForAPoolWithoutFolder)
{
    AudioPool loose;
    // The default folder is shared by all pools, so it is kept here and set again at the end.
    const wxString saved = AudioPool::GetDefaultAudioPath();
    loose.SetAudioPath(wxString(), true, false); // forget the default
    // With the parent folder gone as well, the call below has to create the whole path.
    fs::remove_all(GetUserDataFolder(false).c_str());

    bool usedDefault = false;
    const wxString folder = loose.GetAudioPath(true, &usedDefault);
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(folder, GetUserDataFolder(false).ToWxString() + "/Audio Files");
    EXPECT_TRUE(wxDirExists(folder));
    // The folder chosen is also written to the configuration, not just returned.
    EXPECT_EQ(wxFileConfig("Quillstone", "Quillstone Systems").Read("AudioFiles", wxString()), folder);

    // New files there are temporary whatever the caller asked.
    AudioFile* file = loose.CreateFile("Scratch", 2, 2, true, false, 0, 0);
    EXPECT_TRUE(file->IsTemporary());
    const std::string path = file->GetName().c_str();
    // Nothing else refers to the file, so releasing it removes the last reference, and being
    // temporary it is deleted from disk.
    loose.ReleaseFiles();
    EXPECT_FALSE(fs::exists(path));

    // A pool with a folder gets the default only when asked for it.
    usedDefault = false;
    EXPECT_EQ(pool.GetAudioPath(false, &usedDefault), Wx(dir.Path()));
    EXPECT_FALSE(usedDefault);
    // The flag works in both directions. Set to true before the call, it asks for the default
    // folder even though the pool has its own; afterwards it tells which of the two was returned.
    usedDefault = true;
    EXPECT_EQ(pool.GetAudioPath(false, &usedDefault), folder);
    EXPECT_TRUE(usedDefault);

    loose.SetAudioPath(saved, true, false);
}

TEST_F(AudioPoolTest, GetAudioPathMakesOnlyAbsoluteFolders)
{
    AudioPool nested;
    nested.SetAudioPath(Wx(dir.File("a/b/Show Files")), false, false);
    EXPECT_EQ(nested.GetAudioPath(true, nullptr), Wx(dir.File("a/b/Show Files")));
    EXPECT_TRUE(fs::is_directory(dir.File("a/b/Show Files")));

    const fs::path cwd = fs::current_path();
    // A relative folder would be created below the working directory. Moving that into the test's
    // folder makes a wrongly created one visible there and keeps it out of the source tree.
    fs::current_path(dir.Path());
    AudioPool relative;
    relative.SetAudioPath("Relative Files", false, false);
    EXPECT_EQ(relative.GetAudioPath(true, nullptr), "Relative Files");
    EXPECT_FALSE(fs::exists(dir.File("Relative Files")));
    // Set back before the temporary directory goes away.
    fs::current_path(cwd);

    // An unwritable place is reported.
    LogCapture log;
    AudioPool blocked;
    // A plain file in place of the parent folder makes the creation fail for any user, which
    // missing write permission would not do for root.
    Touch(dir.File("plain-file"));
    blocked.SetAudioPath(Wx(dir.File("plain-file/Audio")), false, false);
    blocked.GetAudioPath(true, nullptr);
    EXPECT_TRUE(
        log.Contains(wxLOG_Error, "Failed to create directory: \"" + dir.File("plain-file/Audio") + "\""));
}

TEST_F(AudioPoolTest, SetAudioPathKeepsTheFolderBesideTheOldSession)
{
    // With keep set, a new folder with the same parent as the old one is refused: both "/Shows/S1"
    // and "/Shows/Other" lie in "/Shows". A slash at the end does not change the parent.
    // "/Shows/S1/Audio" and "/Shows/S2/Audio" have different parents, so that change is accepted,
    // as is an empty folder.
    const struct {
        const char* from;
        const char* to;
        bool keep;
        bool result;
        const char* folder;
    } cases[] = {
        { "/Shows/S1/Audio", "/Shows/S2/Audio", true, true, "/Shows/S2/Audio" },
        { "/Shows/S1", "/Shows/Other", true, false, "/Shows/S1" },
        { "/Shows/S1/", "/Shows/Other", true, false, "/Shows/S1/" },
        { "/Shows/S1", "/Shows/Other", false, true, "/Shows/Other" },
        { "/Shows/S1", "/shows/Other", true, true, "/shows/Other" }, // case counts
        { "/Shows/S1", "", true, true, "" },
    };
    // The pool must hold a file, since an empty one takes any folder and the refusals would not
    // show.
    AddShared("held.wav");
    for (const auto& c : cases) {
        // Without keep this is accepted whatever the last case left behind, so each case starts
        // from its own folder.
        pool.SetAudioPath(c.from, false, false);
        EXPECT_EQ(pool.SetAudioPath(c.to, false, c.keep), c.result) << c.from << " -> " << c.to;
        EXPECT_EQ(pool.GetFolder(), c.folder) << c.from << " -> " << c.to;
    }
    // An empty pool always takes the new folder.
    AudioPool empty;
    empty.SetAudioPath("/Shows/S1", false, false);
    EXPECT_TRUE(empty.SetAudioPath("/Shows/Other", false, true));
    EXPECT_EQ(empty.GetFolder(), "/Shows/Other");

    // The default changes only the default.
    const wxString saved = AudioPool::GetDefaultAudioPath();
    EXPECT_TRUE(empty.SetAudioPath(Wx(dir.Path()), true, false));
    EXPECT_EQ(AudioPool::GetDefaultAudioPath(), Wx(dir.Path()));
    EXPECT_EQ(empty.GetFolder(), "/Shows/Other");
    empty.SetAudioPath(saved, true, false);
}

TEST_F(AudioPoolTest, SettingAFolderStartsTheNumbersAgain)
{
    AddShared("held.wav");
    pool.CreateFile("Take", 2, 2, false, false, 0, 0);
    EXPECT_EQ(pool.GetLastBaseName(), "Take");
    fs::create_directory(dir.File("Other"));
    pool.SetAudioPath(Wx(dir.File("Other")), false, false);
    EXPECT_TRUE(pool.GetLastBaseName().IsEmpty());
    // The old folder would have continued with 2; the new one holds no "Take" file, so counting
    // starts at 1.
    EXPECT_EQ(FileName(pool.CreateFile("Take", 2, 2, false, false, 0, 0)), "Take 1.wav");
}

TEST_F(AudioPoolTest, FindFileByPathAndRate)
{
    MakeWav(dir.File("44.wav"), 200, 2, 44100);
    MakeWav(dir.File("48.wav"), 200, 2, 48000);
    // Files read lazily: the rate is still 0 and is learned from the header.
    auto* at44 = new AudioFile(UString(dir.File("44.wav").c_str()), 200, 2);
    auto* at48 = new AudioFile(UString(dir.File("48.wav").c_str()), 200, 2);
    auto* missing = new AudioFile(UString(dir.File("gone.wav").c_str()), 200, 2);
    missing->SetStatus(AudioFile::kStatusMissing);
    pool.AppendFile(at44);
    pool.AppendFile(at48);
    pool.AppendFile(missing);
    ASSERT_EQ(at44->GetSampleRate(), 0);

    // With true, the file must also be present and have the right sample rate, here 44100, so the
    // 48000 one and the missing one are not found. With false the path alone decides.
    EXPECT_EQ(pool.FindFile(UString(dir.File("44.wav").c_str()), true), at44);
    // The search has a lasting effect: it read the header and stored the rate in the file.
    EXPECT_EQ(at44->GetSampleRate(), 44100);
    EXPECT_EQ(pool.FindFile(UString(dir.File("48.wav").c_str()), true), nullptr);
    EXPECT_EQ(pool.FindFile(UString(dir.File("48.wav").c_str()), false), at48);
    EXPECT_EQ(pool.FindFile(UString(dir.File("gone.wav").c_str()), true), nullptr);
    EXPECT_EQ(pool.FindFile(UString(dir.File("gone.wav").c_str()), false), missing);
    // Paths are compared byte by byte.
    EXPECT_EQ(pool.FindFile(UString(dir.File("44.WAV").c_str()), false), nullptr);

    // Looking up by where a file came from.
    N::Ref<MetaData> meta(new MetaData);
    // The original path is kept in the metadata and has nothing to do with the file's present
    // path, which ends in "48.wav".
    N::Property original("/Users/me/Desktop/a.mp3");
    meta->SetValue(MetaDataNames::OriginalPath(), &original);
    at48->SetMetaData(meta.get());
    EXPECT_EQ(pool.FindByOriginalPath(UString("/Users/me/Desktop/a.mp3")), at48);
    EXPECT_EQ(pool.FindByOriginalPath(UString("/Users/me/Desktop/b.mp3")), nullptr);
}

TEST_F(AudioPoolTest, FinishWritingMakesTheWrittenFileReady)
{
    AudioFile* file = pool.CreateFile("Record", 2, 2, true, false, 0, 0);
    ASSERT_FALSE(file->IsReadable());
    // The doubled slash shows that different spellings of a path lead to the same file.
    EXPECT_TRUE(pool.FinishWriting(Wx(dir.Path() + "//Record.wav")));
    EXPECT_TRUE(file->IsReadable());
    // The file is already finished, so there is nothing left to do and the result is false, as for
    // a path that no pool file has.
    EXPECT_FALSE(pool.FinishWriting(Wx(dir.File("Record.wav"))));
    EXPECT_FALSE(pool.FinishWriting(Wx(dir.File("Other.wav"))));
}

TEST_F(AudioPoolTest, RemoveFileMovesAPoolFileAside)
{
    AudioFile* used = AddShared("A.wav");
    // Takes the first name the pool would move to, so the file has to become "A~1.wav" and this
    // one must stay untouched.
    Touch(dir.File("A~.wav"), "someone else's");
    EXPECT_TRUE(pool.RemoveFile(Wx(dir.File("A.wav"))));
    EXPECT_EQ(FileName(used), "A~1.wav");
    EXPECT_EQ(N::Property::ToString(used->GetValue(N::Names::Name())), used->GetName());
    EXPECT_FALSE(fs::exists(dir.File("A.wav")));
    EXPECT_TRUE(fs::exists(dir.File("A~1.wav")));
    // Marked temporary, the file moved aside is deleted with its last reference and does not pile
    // up in the folder.
    EXPECT_TRUE(used->IsTemporary());

    // The moved file still plays; it goes with its last user.
    int16_t frames[8];
    EXPECT_GT(used->Read(frames, 4, 0), 0u);
    pool.ReleaseFiles();
    // The pool's reference went in the line above; this drops the test's, the last one, and with
    // it the file on disk.
    held.clear();
    EXPECT_FALSE(fs::exists(dir.File("A~1.wav")));
    EXPECT_TRUE(fs::exists(dir.File("A~.wav")));
}

TEST_F(AudioPoolTest, RemoveFileDeletesWhatNoPoolFileUses)
{
    Touch(dir.File("Export.wav"), "old export");
    EXPECT_TRUE(pool.RemoveFile(Wx(dir.File("Export.wav"))));
    EXPECT_FALSE(fs::exists(dir.File("Export.wav")));
    // Nothing at the path is a success too, as the name is free for the caller either way.
    EXPECT_TRUE(pool.RemoveFile(Wx(dir.File("Nothing.wav"))));
}

TEST_F(AudioPoolTest, RemoveFileOfAMissingPoolFileLeavesTheNewFileAlone)
{
    AudioFile* gone = AddShared("B.wav");
    // Deleted behind the pool's back: the pool still lists the file, but there is nothing to move
    // aside.
    fs::remove(dir.File("B.wav"));
    EXPECT_TRUE(pool.RemoveFile(Wx(dir.File("B.wav"))));
    // The object still names the path the export writes next; it must not delete that file.
    EXPECT_FALSE(gone->IsTemporary());
    Touch(dir.File("B.wav"), "the export");
    pool.ReleaseFiles();
    held.clear();
    EXPECT_TRUE(fs::exists(dir.File("B.wav")));
}

TEST_F(AudioPoolTest, DeleteUnusedFilesDeletesOnlyThePoolsOwnUnusedAudio)
{
    AudioFile* used = AddShared("Take 1.wav");
    MakeWav(dir.File("Take 2.wav"), 100);
    MakeWav(dir.File("Old.wav"), 100);
    // What a user keeps in the folder besides the pool's audio.
    Touch(dir.File("notes.txt"));
    Touch(dir.File("Image.png"));
    Touch(dir.File("Song.mp3"));
    // The extension must match in case, so this is not taken for the pool's own audio. Hidden
    // files, subfolders and symbolic links are left alone too.
    Touch(dir.File("LOUD.WAV"));
    Touch(dir.File(".hidden.wav"));
    Touch(dir.File("Sub/Deep.wav"));
    TempDir outside;
    MakeWav(outside.File("Target.wav"), 100);
    fs::create_symlink(outside.File("Target.wav"), dir.File("Link.wav"));
    // Another name of a pool file, and a file another pool uses.
    fs::create_hard_link(dir.File("Take 1.wav"), dir.File("Take 1 copy.wav"));
    MakeWav(dir.File("Favourite.wav"), 100);
    // This object is in no pool's list. That it exists is enough to protect its file.
    N::Ref<AudioFile> otherPool(new AudioFile(UString(dir.File("Favourite.wav").c_str()), 100, 2));
    // A pool file named by a path of another spelling.
    MakeWav(dir.File("Spelled.wav"), 100);
    // The path differs as text but names the same file, so comparing strings alone would delete
    // audio that is in use.
    auto* spelled = new AudioFile(UString((dir.Path() + "/./Spelled.wav").c_str()), 100, 2);
    spelled->AddRef();
    pool.AppendFile(spelled);
    held.emplace_back(spelled);

    EXPECT_TRUE(pool.DeleteUnusedFiles());
    EXPECT_FALSE(fs::exists(dir.File("Take 2.wav")));
    EXPECT_FALSE(fs::exists(dir.File("Old.wav")));
    for (const char* kept : { "Take 1.wav", "notes.txt", "Image.png", "Song.mp3", "LOUD.WAV", ".hidden.wav",
             "Sub/Deep.wav", "Link.wav", "Take 1 copy.wav", "Favourite.wav", "Spelled.wav" })
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir.File(kept)))) << kept;
    EXPECT_TRUE(fs::exists(outside.File("Target.wav")));
    EXPECT_TRUE(used->IsOK());

    // The result tells whether anything was deleted, so a second run over the same folder gives
    // false.
    EXPECT_FALSE(pool.DeleteUnusedFiles()); // nothing left to delete

    AudioPool noFolder;
    EXPECT_FALSE(noFolder.DeleteUnusedFiles());
    AudioPool missingFolder;
    missingFolder.SetAudioPath(Wx(dir.File("none")), false, false);
    EXPECT_FALSE(missingFolder.DeleteUnusedFiles());
}

TEST_F(AudioPoolTest, ClearKeepsOnlySharedFiles)
{
    AudioFile* shared = AddShared("Shared.wav");
    AudioFile* only = pool.CreateFile("Only", 2, 2, true, true, 0, 0);
    const std::string onlyPath = only->GetName().c_str();
    AudioFile* recording = pool.CreateFile("Recording", 2, 2, true, false, 0, 0);
    // A second reference, without which Clear would drop the recording like the file before it.
    N::Ref<AudioFile> recordingHeld = N::Ref<AudioFile>::Share(recording);
    shared->SetId(4);
    int16_t frames[4];
    // Reading opens the file, so that the check after Clear can show that it was closed.
    shared->Read(frames, 2, 0);
    ASSERT_TRUE(shared->IsOpen());
    N::Ref<AudioFile> offline(new AudioFile(UString(dir.File("offline.wav").c_str()), 100, 2));
    OfflineFiles::Add(offline.get());

    // With true, files that others refer to stay in the pool, but lose their id, and the folder is
    // forgotten. The file held by the pool alone goes, and as it is temporary it goes from disk
    // too.
    EXPECT_TRUE(pool.Clear(true));
    EXPECT_TRUE(pool.GetFolder().empty());
    ASSERT_EQ(pool.GetFiles().size(), 2u);
    EXPECT_TRUE(pool.Contains(shared));
    EXPECT_TRUE(pool.Contains(recording));
    EXPECT_FALSE(fs::exists(onlyPath));
    EXPECT_EQ(shared->GetId(), 0);
    EXPECT_FALSE(shared->IsOpen()); // reopens on its next read
    EXPECT_TRUE(recording->IsOpen()); // still being written
    EXPECT_EQ(OfflineFiles::GetCount(), 0u);
    EXPECT_GT(shared->Read(frames, 2, 0), 0u);

    // With false the shared files leave the list as well; their objects live on through the other
    // references.
    EXPECT_TRUE(pool.Clear(false));
    EXPECT_TRUE(pool.GetFiles().empty());
    EXPECT_EQ(shared->GetCount(), 1u); // the test's own reference is left
}

TEST(AudioPoolSpace, LowSpaceWarning)
{
    // The rows lie on both sides of two limits. A volume below 1048576 bytes gives no warning even
    // with nothing free, and exactly kLowSpaceBytes free is still enough, while one byte less is
    // not.
    const struct {
        uint64_t total;
        uint64_t free;
        bool result;
    } cases[] = {
        { 1048575, 0, true }, // a volume that reports almost nothing is no volume to warn about
        { 1048576, 0, false },
        { 500ull << 30, AudioPool::kLowSpaceBytes - 1, false },
        { 500ull << 30, AudioPool::kLowSpaceBytes, true },
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(AudioPool::CheckFreeSpace(c.total, c.free, wxString()), c.result)
            << c.total << " " << c.free;
        EXPECT_EQ(log.entries.size(), c.result ? 0u : 1u);
    }
    LogCapture log;
    // 734003200 bytes divided by 1048576 are exactly 700, so the megabytes in the message are
    // binary ones.
    AudioPool::CheckFreeSpace(10ull << 30, 734003200, wxString());
    EXPECT_TRUE(log.Contains(wxLOG_Warning, "You are running low on volume ''. 700 MB left."));
}

TEST_F(AudioPoolTest, CheckFreeSpaceAsksTheFoldersVolume)
{
    struct statvfs volume;
    ASSERT_EQ(statvfs(dir.Path().c_str(), &volume), 0);
    // The cast comes before the product, so that the multiplication is done in 64 bits on every
    // platform.
    const uint64_t available = uint64_t(volume.f_bavail) * volume.f_bsize;
    const uint64_t total = uint64_t(volume.f_blocks) * volume.f_bsize;
    // The same two limits as in the table above, applied to the real volume, so the test passes on
    // a nearly full disk too.
    const bool expected = total < 1048576 || available >= AudioPool::kLowSpaceBytes;
    // Close to the limit the volume may change between the two questions.
    if (available / 1048576 == AudioPool::kLowSpaceBytes / 1048576)
        GTEST_SKIP();
    // Catches the warning that a nearly full volume would cause.
    LogCapture log;
    EXPECT_EQ(pool.CheckFreeSpace(), expected);
    // A folder still to be made is measured on its parent's volume.
    pool.SetAudioPath(Wx(dir.File("not yet")), false, false);
    EXPECT_EQ(pool.CheckFreeSpace(), expected);
}
