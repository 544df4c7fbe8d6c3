// The offline-file list and its worker, with files that vanish and come back in a temporary
// folder.
#include "AudioFiles/Markers/OfflineFiles.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the process-wide offline-file list and its worker against real files in a temporary folder,
// and checks reference counts, status changes and the worker's start and end. Tests add files
// marked missing, create the data on disk, start the worker and poll until the list has shrunk.
// List, worker and hooks outlive a single test, so the fixture empties the list and waits for the
// worker to stop both before and after. The cache hook records its calls in a vector that the
// worker's side fills and the test reads, hence this mutex.
std::mutex g_removedMutex;
std::vector<AudioFile*> g_removedFromCache;

// The cast makes the call use Property's GetCount whatever AudioFile itself declares under that
// name. A new file counts 1, and being on the list adds 1.
uint32_t Count(const AudioFile* file) { return static_cast<const N::Property*>(file)->GetCount(); }

// Tests the condition before the deadline, so it is called at least once and a condition that
// already holds returns without sleeping. It looks again about every 10 ms.
bool WaitFor(const std::function<bool()>& condition, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class OfflineFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: an emptied list lets the worker end, and only then can taking the
        // changed flag leave nothing behind for the next test, which may expect it to be false.
        OfflineFiles::Clear();
        ASSERT_TRUE(WaitFor([] { return !OfflineFiles::IsRunning(); }, 25000));
        OfflineFiles::TakeChanged();
        // Done without the lock, which relies on the worker having stopped above.
        g_removedFromCache.clear();
        GetOfflineFilesHooks().RemoveWaveCacheFile = [](AudioFile* file, bool wait) {
            EXPECT_FALSE(wait);
            std::lock_guard<std::mutex> lock(g_removedMutex);
            g_removedFromCache.push_back(file);
        };
    }
    void TearDown() override
    {
        OfflineFiles::Clear();
        EXPECT_TRUE(WaitFor([] { return !OfflineFiles::IsRunning(); }, 5000));
        // The hooks are replaced after the wait, so that a worker still in a pass does not call a
        // function while it is being exchanged.
        GetOfflineFilesHooks() = OfflineFilesHooks();
    }

    // A pool file whose data is not at its path.
    AudioFile* MissingFile(const std::string& path)
    {
        // The caller owns the first reference and has to release it, even after the list has
        // dropped its own.
        auto* file = new AudioFile(UString(path.c_str()), 1000, 2);
        file->SetStatus(AudioFile::kStatusMissing);
        return file;
    }

    TempDir temp;
};

TEST_F(OfflineFilesTest, ListHoldsOneReferencePerFile)
{
    AudioFile* file = MissingFile(temp.File("a.wav"));
    OfflineFiles::Add(file);
    OfflineFiles::Add(file);
    OfflineFiles::Add(nullptr);
    EXPECT_EQ(OfflineFiles::GetCount(), 1u);
    // One reference is the creator's and one the list's; the second Add of the same file takes
    // none.
    EXPECT_EQ(Count(file), 2u);
    OfflineFiles::Remove(file, false);
    EXPECT_EQ(OfflineFiles::GetCount(), 0u);
    EXPECT_EQ(Count(file), 2u) << "without release the reference is the caller's";
    file->Release();

    OfflineFiles::Add(file);
    OfflineFiles::Remove(file, true);
    // The second Remove finds nothing on the list and must not release again, or the count would
    // fall from 1 to 0 and the file would be gone.
    OfflineFiles::Remove(file, true);
    EXPECT_EQ(Count(file), 1u);

    OfflineFiles::Add(file);
    OfflineFiles::Clear();
    EXPECT_EQ(OfflineFiles::GetCount(), 0u);
    EXPECT_EQ(Count(file), 1u);
    file->Release();
}

TEST_F(OfflineFilesTest, StartWithAnEmptyListStartsNothing)
{
    EXPECT_FALSE(OfflineFiles::Start());
    EXPECT_FALSE(OfflineFiles::IsRunning());
    EXPECT_FALSE(OfflineFiles::TakeChanged());
}

TEST_F(OfflineFilesTest, AFileThatComesBackIsPickedUp)
{
    // The folder does not exist yet, so the worker cannot find this file until the test makes
    // both.
    const std::string path = temp.File("Audio Files/take.wav");
    AudioFile* back = MissingFile(path);
    AudioFile* gone = MissingFile(temp.File("gone.wav"));
    OfflineFiles::Add(back);
    OfflineFiles::Add(gone);
    gone->Release(); // the list's reference keeps it
    EXPECT_EQ(Count(back), 2u);

    EXPECT_TRUE(OfflineFiles::Start());
    EXPECT_TRUE(OfflineFiles::IsRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_FALSE(OfflineFiles::TakeChanged());
    EXPECT_EQ(OfflineFiles::GetCount(), 2u);

    // The folder is mounted again: the next start wakes the worker for another pass.
    ASSERT_EQ(mkdir(temp.File("Audio Files").c_str(), 0700), 0);
    std::ofstream(path) << "RIFF";
    EXPECT_TRUE(OfflineFiles::Start());
    EXPECT_TRUE(WaitFor([] { return OfflineFiles::GetCount() == 1; }, 5000));
    // Read as soon as the count drops, so the worker has to set the flag no later than it takes
    // the file off the list. Taking it resets it, as the second call shows.
    EXPECT_TRUE(OfflineFiles::TakeChanged());
    EXPECT_FALSE(OfflineFiles::TakeChanged());
    EXPECT_EQ(back->GetStatus(), 0);
    EXPECT_EQ(Count(back), 1u) << "the list's reference was released";
    {
        std::lock_guard<std::mutex> lock(g_removedMutex);
        EXPECT_EQ(g_removedFromCache, std::vector<AudioFile*> { back });
    }
    back->Release();

    // The last file comes back too: the worker ends by itself once the list is empty.
    std::ofstream(temp.File("gone.wav")) << "RIFF";
    OfflineFiles::Start();
    EXPECT_TRUE(WaitFor([] { return OfflineFiles::GetCount() == 0; }, 5000));
    EXPECT_TRUE(WaitFor([] { return !OfflineFiles::IsRunning(); }, 25000));
}

TEST_F(OfflineFilesTest, WhatIsNoReadableFileStaysOffline)
{
    const std::string folder = temp.File("folder.wav");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string locked = temp.File("locked.wav");
    std::ofstream(locked) << "RIFF";
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    // Root can open a file whatever its mode, so under root the locked file counts as back and
    // only the folder stays on the list.
    const bool canReadAnything = geteuid() == 0;

    AudioFile* notAFile = MissingFile(folder);
    AudioFile* noPermission = MissingFile(locked);
    OfflineFiles::Add(notAFile);
    OfflineFiles::Add(noPermission);
    EXPECT_TRUE(OfflineFiles::Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_NE(notAFile->GetStatus(), 0);
    if (!canReadAnything) {
        EXPECT_NE(noPermission->GetStatus(), 0);
    }
    EXPECT_EQ(OfflineFiles::GetCount(), canReadAnything ? 1u : 2u);

    // Clearing while the worker waits ends it within its wait.
    OfflineFiles::Clear();
    EXPECT_TRUE(WaitFor([] { return !OfflineFiles::IsRunning(); }, 2000));
    EXPECT_EQ(Count(notAFile), 1u);
    notAFile->Release();
    noPermission->Release();
}

} // namespace
