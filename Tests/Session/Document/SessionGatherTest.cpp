// A session saved with a file from outside its folder gathers the file into its audio folder,
// and the saved session opens with the file there once the outside one is gone.
#include "DocumentTestSupport.h"
#include "PoolTaskSupport.h"

#include <filesystem>
#include <sys/stat.h>

using namespace DocumentTest;
namespace fs = std::filesystem;

namespace {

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
    ASSERT_EQ(system(("sox -q -n -r 44100 -c 2 -b 16 '" + outside + "' synth 0.6 sine 330").c_str()), 0);
    auto* file = new AudioFile(UString(outside.c_str()), 0, 2);
    AudioPool::Get()->AppendFile(file);
    session->GetTracks()[0]->push_back(new Region(0, file, 0));

    const std::string path = dir.File("Shows/Show.qstx");
    ASSERT_TRUE(session->Save(UString(path.c_str()), true, false, false));
    const std::string gathered = dir.File("Shows/Show Files/interview.wav");
    EXPECT_EQ(Inode(gathered), Inode(outside));
    EXPECT_EQ(std::string(file->GetName().c_str()), gathered);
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
