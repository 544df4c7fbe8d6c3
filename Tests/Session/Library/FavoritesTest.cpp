#include "Session/Library/Favorites.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Text/UString.h"
#include "PoolTaskSupport.h"
#include "Session/Tracks/Region.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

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
            library->MoveItem(library->GetGroup(0), region.get(), INT32_MAX);
        }
        Write("take.wav", MakeWavBytes(1, 2, 44100, 16, 4410, [](int, size_t i) { return double(i % 50); }));
    }
    void TearDown() override
    {
        Dispatcher::Get()->ProcessQueue(0);
        library->Release();
        PoolFixture::TearDown();
    }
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
    pool.SetAudioPath(wxString::FromUTF8(folder), false, false);
    ASSERT_FALSE(std::filesystem::exists(folder));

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
    EXPECT_EQ(LastName(), "  Received take");
    const auto* region = static_cast<const Region*>(group->GetItem(2));
    EXPECT_EQ(region->GetId(), 0);
    EXPECT_EQ(region->GetTrack(), 0);
    ASSERT_TRUE(region->GetFile());
    EXPECT_EQ(pool.GetFiles().size(), 1u);
    EXPECT_EQ(region->GetFile(), pool.GetFiles()[0]);
    EXPECT_EQ(library->GetUndoManager()->GetStackCount(), steps + 1);
    EXPECT_STREQ(library->GetUndoManager()->GetUndoUnit()->GetDescription().c_str(), "Insert:   Received take");

    library->GetUndoManager()->Undo();
    EXPECT_EQ(group->GetCount(), 2u);
}

TEST_F(FavoritesHelpers, AnEmptyNameKeepsTheNameTheRegionTakesFromItsFile)
{
    ASSERT_GE(Favorites::AddFile(library, UString(Source("take.wav").c_str()), UString()), 0);
    ASSERT_EQ(library->GetGroup(0)->GetCount(), 3u);
    N::Ref<Region> plain(new Region(0, pool.GetFiles()[0], 0));
    EXPECT_FALSE(plain->GetName().IsEmpty());
    EXPECT_EQ(LastName(), plain->GetName().c_str());
}

TEST_F(FavoritesHelpers, AFileThePoolCannotTakeChangesNothing)
{
    const size_t steps = library->GetUndoManager()->GetStackCount();
    EXPECT_EQ(Favorites::AddFile(library, UString(Source("missing.wav").c_str()), UString("X")), -1);
    EXPECT_EQ(library->GetGroup(0)->GetCount(), 2u);
    EXPECT_EQ(library->GetUndoManager()->GetStackCount(), steps);
    EXPECT_EQ(Favorites::AddFile(nullptr, UString(Source("take.wav").c_str()), UString("X")), -1);
}

TEST_F(FavoritesHelpers, FromTheTaskWorkerTheInsertRunsOnTheUiThread)
{
    int32_t result = -5;
    std::thread worker([&] { result = Favorites::AddFile(library, UString(Source("take.wav").c_str()), UString("Peer")); });
    worker.join();
    EXPECT_EQ(result, Favorites::kQueued);
    EXPECT_EQ(library->GetGroup(0)->GetCount(), 2u) << "nothing changed on the worker";
    EXPECT_TRUE(pool.GetFiles().empty());
    Dispatcher::Get()->ProcessQueue(0);
    ASSERT_EQ(library->GetGroup(0)->GetCount(), 3u);
    EXPECT_EQ(LastName(), "Peer");
    EXPECT_EQ(pool.GetFiles().size(), 1u);
}
