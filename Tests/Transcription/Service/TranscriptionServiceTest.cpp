// The program's side of the exchange, walked against a scripted peer: a thread (or the test
// itself between steps) playing the service on a block of the test's own.
#include "Transcription/Service/TranscriptionService.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace TranscriptionExchange;

namespace {

// Keeps the errors the steps log.
class LogCapture : public wxLog {
public:
    LogCapture() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }
    std::string text;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& message) override { text += message.utf8_string() + "\n"; }

private:
    wxLog* m_previous;
};

class Exchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        name = "/QuillyTranscriptionTest-" + std::to_string(getpid());
        service.SetBlockName(name);
        // The service folder holds a stand-in service that notes its folder and arguments.
        folder = dir.Path() + "/Transcription";
        mkdir(folder.c_str(), 0755);
        service.SetServiceFolder(UString((folder + "/").c_str()));
        ASSERT_TRUE(service.OpenSharedMemory());
        block = service.GetBlock();
    }
    void TearDown() override
    {
        service.CloseSharedMemory();
        service.SetServiceFolder(UString());
    }
    void InstallService()
    {
        const std::string path = folder + "/TranscriptionServer";
        std::ofstream(path) << "#!/bin/sh\necho \"$(pwd) $0 $*\" > '" << dir.Path() << "/launched.tmp'\nmv '"
                            << dir.Path() << "/launched.tmp' '" << dir.Path() << "/launched'\n";
        chmod(path.c_str(), 0755);
    }
    // What the stand-in service noted, once it ran (bounded only against a hung run).
    std::string Launched()
    {
        for (int i = 0; i < 1000; ++i) {
            std::ifstream in(dir.Path() + "/launched");
            std::string line;
            if (std::getline(in, line))
                return line;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "<never>";
    }
    bool WasLaunched()
    {
        struct stat st;
        return stat((dir.Path() + "/launched").c_str(), &st) == 0;
    }
    // Plays the service until the command word shows `command`, then runs `answer`.
    static std::thread Peer(Block* block, uint32_t command, std::function<void()> answer)
    {
        return std::thread([=] {
            for (int i = 0; i < 2000 && block->Command() != command; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (block->Command() == command)
                answer();
        });
    }

    TranscriptionService& service = TranscriptionService::Get();
    TempDir dir;
    std::string name;
    std::string folder;
    Block* block = nullptr;
};

} // namespace

TEST_F(Exchange, TheBlockIsTheUsersOwnAndGoesAtTheEnd)
{
    struct stat st;
    ASSERT_EQ(stat(("/dev/shm" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, off_t(kBlockSize));
    EXPECT_EQ(st.st_uid, geteuid());
    block->state = 3;
    service.CloseSharedMemory();
    EXPECT_NE(stat(("/dev/shm" + name).c_str(), &st), 0);

    // A block of ours that is too small grows before it is mapped.
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 4096), 0);
    close(fd);
    ASSERT_TRUE(service.OpenSharedMemory());
    block = service.GetBlock();
    block->payload[kPayloadSize - 1] = 'x'; // no SIGBUS at the end
    ASSERT_EQ(stat(("/dev/shm" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, off_t(kBlockSize));
}

TEST_F(Exchange, TheStateWordDecidesBetweenRunningPingingAndLaunching)
{
    InstallService();
    UString message;
    // 1 to 256: running, nothing written.
    block->state = 256;
    block->SetCommand(kIdle);
    EXPECT_TRUE(service.EnsureService(message));
    EXPECT_EQ(block->Command(), kIdle);
    EXPECT_FALSE(WasLaunched());

    // From 257 a ping; a service that answers it is kept.
    block->state = 257;
    std::thread peer = Peer(block, kPing, [block = block] { block->Swap(kPing, kPong); });
    EXPECT_TRUE(service.EnsureService(message));
    peer.join();
    EXPECT_EQ(block->state.load(), 257u);
    EXPECT_FALSE(WasLaunched());

    // One that ignores the ping counts as gone: the state is cleared and a service launched,
    // with the language field cleared so that it is sent again.
    std::strcpy(block->language, "/old/en");
    block->state = 300;
    EXPECT_TRUE(service.EnsureService(message));
    EXPECT_EQ(message, UString("Starting ..."));
    EXPECT_EQ(block->state.load(), 0u);
    EXPECT_EQ(block->Language(), "");
    EXPECT_EQ(block->Command(), kIdle);
    EXPECT_EQ(Launched(), folder + " " + folder + "/TranscriptionServer -R");
}

TEST_F(Exchange, AMissingServiceFailsToStart)
{
    LogCapture log;
    block->state = 0;
    UString message;
    EXPECT_FALSE(service.EnsureService(message));
    EXPECT_EQ(message, UString("Failed"));
    EXPECT_NE(log.text.find("Failed to start service."), std::string::npos);
}

TEST_F(Exchange, TheLanguageIsSentOnceAndGivenUpAfterAHundredTicks)
{
    UString message;
    const UString en((folder + "/en").c_str());
    ASSERT_TRUE(service.StartLanguage(en, message));
    EXPECT_EQ(message, UString("Intializing language ..."));
    EXPECT_EQ(block->Command(), kLoadLanguage);
    EXPECT_EQ(block->Language(), folder + "/en");

    int ticks = 0;
    message = UString();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(service.WaitForLanguage(ticks, message), TranscriptionService::LanguageWait::Waiting);
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_EQ(service.WaitForLanguage(ticks, message), TranscriptionService::LanguageWait::Waiting);
    EXPECT_EQ(message, UString("Waiting for service..."));

    // Taken: any other command word.
    block->Swap(kLoadLanguage, kIdle);
    EXPECT_EQ(service.WaitForLanguage(ticks, message), TranscriptionService::LanguageWait::Loaded);
    message = UString();
    EXPECT_FALSE(service.StartLanguage(en, message)); // loaded already: nothing sent
    EXPECT_EQ(block->Command(), kIdle);

    // Never taken: at the hundredth tick the service is told to quit.
    block->state = 5;
    ASSERT_TRUE(service.StartLanguage(UString((folder + "/de").c_str()), message));
    ticks = 0;
    int waited = 0;
    while (service.WaitForLanguage(ticks, message) == TranscriptionService::LanguageWait::Waiting)
        ASSERT_LT(++waited, 200);
    EXPECT_EQ(waited, 100);
    EXPECT_EQ(message, UString("Service failed to respond..."));
    EXPECT_EQ(block->Command(), kQuit);
    EXPECT_EQ(block->state.load(), 0u);
}

TEST_F(Exchange, AudioGoesOutWithItsConfigurationAfterThePath)
{
    block->SetCommand(kPong);
    block->progress = 700;
    const std::string path = "/tmp/prepared audio.wav";
    ASSERT_TRUE(service.SendAudio(UString(path.c_str()), UString("{\"language\":\"en\"}")));
    EXPECT_EQ(block->Command(), kTranscribe);
    EXPECT_EQ(std::string(block->payload), path);
    EXPECT_EQ(block->payload[path.size()], 0);
    EXPECT_EQ(std::string(block->payload + path.size() + 2), "{\"language\":\"en\"}");
    EXPECT_EQ(reinterpret_cast<char*>(block) + 278 + path.size(), block->payload + path.size() + 2);
    EXPECT_EQ(block->progress.load(), 0u);
    EXPECT_FALSE(service.SendAudio(UString("/other.wav"), UString())); // one request at a time

    // Progress: a 0 becomes 1, the service's value is taken as it is.
    EXPECT_EQ(service.ReadProgress(), 1u);
    EXPECT_EQ(block->progress.load(), 1u);
    block->progress = 420;
    EXPECT_EQ(service.ReadProgress(), 420u);
}

TEST_F(Exchange, ResultsComeWholeOrInChunks)
{
    std::string result;
    EXPECT_FALSE(service.TakeResult(result));

    // Whole: below the chunk size.
    std::strcpy(block->payload, "{\"segments\":[]}");
    block->length = 15;
    block->SetCommand(kResult);
    ASSERT_TRUE(service.TakeResult(result));
    EXPECT_EQ(result, "{\"segments\":[]}");
    EXPECT_EQ(block->Command(), kIdle);

    // Three chunks: two full ones, then a short one; a full one, then one of length 0.
    for (const std::vector<uint32_t>& lengths : { std::vector<uint32_t> { kChunkSize, kChunkSize, 7 },
             std::vector<uint32_t> { kChunkSize, 0 } }) {
        std::thread peer([block = block, lengths] {
            for (size_t k = 0; k < lengths.size(); ++k) {
                for (int i = 0; i < 5000 && block->Command() != kIdle; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::memset(block->payload, 'a' + int(k), lengths[k]);
                block->length = lengths[k];
                block->SetCommand(kResult);
            }
        });
        for (int i = 0; i < 5000 && block->Command() != kResult; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(service.TakeResult(result));
        peer.join();
        size_t total = 0;
        for (uint32_t n : lengths)
            total += n;
        ASSERT_EQ(result.size(), total);
        EXPECT_EQ(result[0], 'a');
        EXPECT_EQ(result[total - 1], lengths.back() ? 'a' + char(lengths.size() - 1) : 'a');
        block->SetCommand(kIdle);
    }

    // A length beyond the payload is read only up to its end.
    block->length = 0xFFFFFFFFu;
    block->SetCommand(kResult);
    std::thread late([block = block] {
        for (int i = 0; i < 5000 && block->Command() != kIdle; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        block->length = 0;
        block->SetCommand(kResult);
    });
    ASSERT_TRUE(service.TakeResult(result));
    late.join();
    EXPECT_EQ(result.size(), kPayloadSize);
}

TEST_F(Exchange, ErrorsAndCancels)
{
    LogCapture log;
    UString message;
    EXPECT_EQ(service.TakeFailure(true, message), TranscriptionService::Failure::None);

    // The service's error, its text read within the payload even without a NUL.
    std::strcpy(block->payload, "unsupported audio");
    block->SetCommand(kError);
    EXPECT_EQ(service.TakeFailure(true, message), TranscriptionService::Failure::Error);
    EXPECT_EQ(message, UString("Error... "));
    EXPECT_NE(log.text.find("Transcription Error: unsupported audio"), std::string::npos);
    EXPECT_EQ(block->Command(), kIdle);
    std::memset(block->payload, 'x', kPayloadSize);
    block->SetCommand(kError);
    EXPECT_EQ(service.TakeFailure(true, message), TranscriptionService::Failure::Error);

    // A cancel turns a pending request into 3; the next tick sees it as cancelled.
    block->SetCommand(kTranscribe);
    EXPECT_TRUE(service.Cancel());
    EXPECT_EQ(block->Command(), kError);
    EXPECT_EQ(service.TakeFailure(false, message), TranscriptionService::Failure::Cancelled);
    EXPECT_EQ(message, UString("Cancelled"));
    EXPECT_EQ(block->Command(), kIdle);
    // An answered request is not cancelled over its answer.
    block->SetCommand(kResult);
    EXPECT_FALSE(service.Cancel());
    EXPECT_EQ(block->Command(), kResult);
    block->SetCommand(kIdle);
}

TEST_F(Exchange, ClosingTellsTheServiceToQuit)
{
    block->state = 12;
    // The block stays readable by a peer that mapped it too.
    std::string error;
    Block* peer = OpenBlock(name, &error);
    ASSERT_TRUE(peer) << error;
    service.CloseSharedMemory();
    EXPECT_EQ(peer->Command(), kQuit);
    EXPECT_EQ(peer->state.load(), 0u);
    UnmapBlock(peer);
    EXPECT_EQ(service.GetBlock(), nullptr);
    shm_unlink(name.c_str());
}
