// A session saved with a file from outside its folder gathers the file into its audio folder,
// and the saved session opens with the file there once the outside one is gone.
#include "DocumentTestSupport.h"
#include "PoolTaskSupport.h"

#include <filesystem>
#include <sys/stat.h>

using namespace DocumentTest;
namespace fs = std::filesystem;

namespace {

// Gives 0 when stat fails. Equal non-zero numbers on one file system mean two names for the same
// file, so the test can tell a hard link from a copy.
ino_t Inode(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class SessionGather : public SessionFixture {};

} // namespace

TEST_F(SessionGather, SavingGathersAnOutsideFileAndTheNextOpenFindsIt)
{
    TempDir dir;
    fs::create_directories(dir.File("Desktop"));
    fs::create_directories(dir.File("Shows"));
    const std::string outside = dir.File("Desktop/interview.wav");
    // The single quotes keep a path with spaces whole for the shell. A non-zero exit, for example
    // when sox is not installed, ends the test here.
    ASSERT_EQ(system(("sox -q -n -r 44100 -c 2 -b 16 '" + outside + "' synth 0.6 sine 330").c_str()), 0);
    auto* file = new AudioFile(UString(outside.c_str()), 0, 2);
    AudioPool::Get()->AppendFile(file);
    session->GetTracks()[0]->push_back(new Region(0, file, 0));

    const std::string path = dir.File("Shows/Show.qstx");
    ASSERT_TRUE(session->Save(UString(path.c_str()), true, false, false));
    const std::string gathered = dir.File("Shows/Show Files/interview.wav");
    // The file is gathered as a link, not as a second copy of the data. Removing the outside name
    // later therefore leaves the audio reachable under the gathered one.
    EXPECT_EQ(Inode(gathered), Inode(outside));
    EXPECT_EQ(std::string(file->GetName().c_str()), gathered);
    // The document holds the bare file name, so opening has to find the folder again by itself.
    EXPECT_NE(ReadFile(path).find("Name=\"interview.wav\""), std::string::npos);
    PoolTaskTest::WaitForTasks();

    Clean();
    fs::remove(outside);
    ASSERT_TRUE(session->Open(UString(path.c_str()), UString(dir.File("Shows").c_str()), false));
    ASSERT_FALSE(session->GetTracks().empty());
    ASSERT_FALSE(session->GetTracks()[0]->empty());
    AudioFile* reopened = (*session->GetTracks()[0]->begin())->GetFile();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(std::string(reopened->GetName().c_str()), gathered);
    EXPECT_TRUE(reopened->IsOK());
}

TEST_F(SessionGather, AdoptingRegionFilesTakesEveryFileIntoThePoolAndListsTheRegions)
{
    TempDir dir;
    std::vector<AudioFile*> outside;
    for (const char* name : { "plain.wav", "part.wav" }) {
        const std::string path = dir.File(name);
        ASSERT_EQ(system(("sox -q -n -r 44100 -c 2 -b 16 '" + path + "' synth 0.3 sine 330").c_str()), 0);
        outside.push_back(new AudioFile(UString(path.c_str()), 0, 2));
    }
    auto* plain = new Region(0, outside[0], 0);
    auto* part = new Region(0, outside[1], 0);
    auto* virtualRegion = new VRegion(0, UString("Both"), 300, 1000);
    virtualRegion->AddRegion(part);
    session->GetTracks()[0]->push_back(plain);
    session->GetTracks()[0]->push_back(virtualRegion);
    // The regions keep the files alive once the test gives up its own references. From here on the
    // files are reached through the regions, not through this vector.
    for (AudioFile* file : outside) {
        ASSERT_FALSE(AudioPool::Get()->Contains(file));
        file->Release();
    }

    Region::List regions;
    session->AdoptRegionFiles(false, regions);
    // The virtual region comes before the part inside it, which is on no track of its own but is
    // listed all the same.
    EXPECT_EQ(regions, (Region::List { plain, virtualRegion, part }));
    for (Region* region : { plain, part }) {
        ASSERT_NE(region->GetFile(), nullptr);
        EXPECT_TRUE(AudioPool::Get()->Contains(region->GetFile()));
    }
    // Files the pool holds already stay as they are.
    AudioFile* held = plain->GetFile();
    // Emptied so that the size of 3 speaks for the second call alone.
    regions.clear();
    session->AdoptRegionFiles(false, regions);
    EXPECT_EQ(plain->GetFile(), held);
    EXPECT_EQ(regions.size(), 3u);
    PoolTaskTest::WaitForTasks();
}
