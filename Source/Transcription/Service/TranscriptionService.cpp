/*
 * Runs the program's side of the exchange: it maps the block, starts or checks the service, has a
 * language loaded, hands over audio and collects the outcome. The calls build on each other:
 * OpenSharedMemory first, then EnsureService, StartLanguage with repeated WaitForLanguage, and
 * SendAudio, after which ReadProgress, TakeResult and TakeFailure are polled. The block's command
 * word says whose turn it is, so data is written before the word changes and copied out before the
 * word is given back.
 */
#include "Transcription/Service/TranscriptionService.h"

#include "Engine/Transport/NowPlaying.h"
#include "Foundation/Files/FileHelpers.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace TranscriptionExchange;

namespace {

void Pause50ms() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

bool IsFolder(const UString& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

TranscriptionService::TranscriptionService()
    : m_blockName(DefaultBlockName())
{
    // Another block of the user's own (a test's run beside others): a shared-memory name.
    const char* name = std::getenv("QS_TRANSCRIPTION_BLOCK");
    // The name must begin with a slash, hold no other and stay under 200 characters; anything else
    // leaves the default block in use.
    if (name && name[0] == '/' && !std::strchr(name + 1, '/') && std::strlen(name) < 200)
        m_blockName = name;
}

TranscriptionService& TranscriptionService::Get()
{
    // Never deleted, so the exit handler set up in OpenSharedMemory can still reach it.
    static TranscriptionService* service = new TranscriptionService();
    return *service;
}

bool TranscriptionService::OpenSharedMemory()
{
    if (m_block)
        return true;
    std::string error;
    m_block = OpenBlock(m_blockName, &error);
    if (!m_block) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    // The static makes the registration happen once, even when the block is closed and opened
    // again.
    static const bool registered = std::atexit([] { Get().CloseSharedMemory(); }) == 0;
    (void)registered;
    return true;
}

void TranscriptionService::CloseSharedMemory()
{
    if (!m_block)
        return;
    // The quit has to be written while the block is still mapped. Unlinking afterwards removes
    // only the names: a service that has the block mapped can still read the command.
    m_block->SetCommand(kQuit);
    m_block->state.store(0, std::memory_order_release);
    Wake(m_blockName);
    UnmapBlock(m_block);
    m_block = nullptr;
    shm_unlink(m_blockName.c_str());
    sem_unlink(SemaphoreName(m_blockName).c_str());
}

UString TranscriptionService::GetServiceFolder() const
{
    if (!m_folder.IsEmpty())
        return m_folder;
    UStringArray folders = GetSharedSupportFolders();
    const UString built(GetBuildShareFolder());
    if (!built.IsEmpty() && folders.Index(built) < 0)
        folders.Add(built);
    // The first folder that holds "Transcription" wins, and the build's own folder, added last, is
    // the fallback.
    for (size_t i = 0; i < folders.GetCount(); ++i)
        if (IsFolder(folders[i] + "Transcription"))
            return folders[i] + "Transcription/";
    return UString();
}

bool TranscriptionService::LaunchService()
{
    const UString folder = GetServiceFolder();
    if (folder.IsEmpty())
        return false;
    // Everything the children need is made before the fork: between fork and exec they only
    // make system calls.
    const std::string executable = std::string(folder.c_str()) + "TranscriptionServer";
    // Drops the trailing slash that the executable's path above relies on: "/x/Transcription/"
    // becomes "/x/Transcription".
    const std::string workingFolder = std::string(folder.c_str(), folder.Length() - 1);
    char* const argv[] = { const_cast<char*>(executable.c_str()), const_cast<char*>("-R"), nullptr };
    // The service finds the block by the same name: ours, unless another one was set.
    const std::string blockVariable = "QS_TRANSCRIPTION_BLOCK=" + m_blockName;
    // An inherited block variable is left out, so the child finds just the one added below. The
    // entries are borrowed pointers, and `blockVariable` must outlive their use.
    std::vector<char*> environment;
    for (char** entry = environ; entry && *entry; ++entry)
        if (std::strncmp(*entry, "QS_TRANSCRIPTION_BLOCK=", 23) != 0)
            environment.push_back(*entry);
    environment.push_back(const_cast<char*>(blockVariable.c_str()));
    environment.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t middle = fork();
    if (middle < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (middle == 0) {
        // The intermediate child only spawns the service and ends, so the service is
        // adopted by init and never becomes our zombie.
        close(report[0]);
        const pid_t service = fork();
        if (service == 0) {
            // In its own process group the service is not hit by signals sent to the program's
            // group, such as Ctrl+C in a terminal.
            setpgid(0, 0);
            int code = 0;
            if (chdir(workingFolder.c_str()) == 0)
                execve(executable.c_str(), argv, environment.data());
            code = errno;
            (void)!write(report[1], &code, sizeof code);
            // _exit skips the exit handlers copied by the fork; CloseSharedMemory among them would
            // send a quit and unlink the block the parent is using.
            _exit(127);
        }
        if (service < 0) {
            const int code = errno;
            (void)!write(report[1], &code, sizeof code);
        }
        _exit(0);
    }
    // The parent's copy of the write end must go first, or the pipe would never reach end of file.
    close(report[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // The write end closes on a successful exec (end of file) or carries the failure.
    bool started = true;
    struct pollfd wait = { report[0], POLLIN, 0 };
    // Silence for 100 ms also counts as started; only an error code that arrives in time makes the
    // launch fail.
    if (poll(&wait, 1, 100) > 0) {
        int code = 0;
        if (read(report[0], &code, sizeof code) > 0)
            started = false;
    }
    close(report[0]);
    return started;
}

// Overwrites whatever command is there, so anything the command refers to must already be in the
// block. SendAudio and Cancel use Swap instead, because the service may change the word at the
// same moment.
void TranscriptionService::Post(uint32_t command)
{
    m_block->SetCommand(command);
    Wake(m_blockName);
}

bool TranscriptionService::EnsureService(UString& message)
{
    if (!m_block)
        return false;
    // A state from 257 on may be left over from a service that is gone. It gets 5 waits of 50 ms
    // to answer; without a pong the state drops to 0 and the launch below follows.
    if (m_block->state.load(std::memory_order_acquire) >= kFirstPingState) {
        Post(kPing);
        for (int i = 0; i < 5 && m_block->Command() == kPing; ++i)
            Pause50ms();
        if (m_block->Command() != kPong)
            m_block->state.store(0, std::memory_order_release);
    }
    if (m_block->state.load(std::memory_order_acquire) != 0)
        return true;
    // A fresh service has no model loaded. Clearing the path makes StartLanguage see a difference
    // and send the load command even for the folder used before.
    m_block->language[0] = 0;
    m_block->SetCommand(kIdle);
    message = _("Starting ...");
    if (!LaunchService()) {
        wxLogError(_("Failed to start service."));
        message = _("Failed");
        return false;
    }
    return true;
}

bool TranscriptionService::StartLanguage(const UString& folder, UString& message)
{
    // A path already in the block counts as requested, so false here can also mean that there is
    // nothing to do.
    if (!m_block || m_block->Language() == folder.c_str())
        return false;
    message = _("Intializing language ...");
    const size_t n = std::min(folder.Length(), kLanguageSize - 1);
    std::memcpy(m_block->language, folder.c_str(), n);
    m_block->language[n] = 0;
    Post(kLoadLanguage);
    return true;
}

TranscriptionService::LanguageWait TranscriptionService::WaitForLanguage(int& ticks, UString& message)
{
    if (!m_block)
        return LanguageWait::Waiting;
    // Any other command word ends the wait, kError included; that one stays in the block for
    // TakeFailure.
    if (m_block->Command() != kLoadLanguage)
        return LanguageWait::Loaded;
    if (ticks == 5)
        message = _("Waiting for service...");
    // The caller keeps the count and sets the pace: 100 calls may go unanswered, and the next one
    // gives up. The state is then 0, so the next EnsureService launches a new service.
    if (ticks < 100) {
        ++ticks;
        return LanguageWait::Waiting;
    }
    Post(kQuit);
    m_block->state.store(0, std::memory_order_release);
    message = _("Service failed to respond...");
    return LanguageWait::GaveUp;
}

bool TranscriptionService::IsIdle() const
{
    if (!m_block)
        return false;
    const uint32_t command = m_block->Command();
    return command == kIdle || command == kPong;
}

bool TranscriptionService::SendAudio(const UString& path, const UString& configuration)
{
    if (!m_block)
        return false;
    // The path with its NUL, then the configuration with its own two bytes after the path's end.
    if (path.Length() + 2 + configuration.Length() + 1 > kPayloadSize)
        return false;
    // The payload is ours only while the service is idle.
    const uint32_t idle = m_block->Command();
    if (idle != kIdle && idle != kPong)
        return false;
    char* payload = m_block->payload;
    std::memcpy(payload, path.c_str(), path.Length());
    payload[path.Length()] = 0;
    // Matches ReadRequest, which looks for the configuration two bytes after the path's end.
    char* config = payload + path.Length() + 2;
    std::memcpy(config, configuration.c_str(), configuration.Length());
    config[configuration.Length()] = 0;
    m_block->progress.store(0, std::memory_order_release);
    // Succeeds only if the word is still the one read above; otherwise the request is dropped
    // rather than written over a newer command.
    if (!m_block->Swap(idle, kTranscribe))
        return false;
    Wake(m_blockName);
    return true;
}

uint32_t TranscriptionService::ReadProgress()
{
    if (!m_block)
        return 0;
    uint32_t progress = m_block->progress.load(std::memory_order_acquire);
    // A mapped block never reports 0: the first reading after SendAudio's reset is raised to 1,
    // here and in the block.
    if (progress == 0) {
        m_block->progress.store(1, std::memory_order_release);
        progress = 1;
    }
    return progress;
}

bool TranscriptionService::TakeResult(std::string& result, bool* complete)
{
    result.clear();
    if (complete)
        *complete = true;
    if (!m_block || m_block->Command() != kResult)
        return false;
    size_t length = m_block->Length();
    if (length < kChunkSize) {
        result.assign(m_block->payload, length);
    } else {
        // A result that exactly fills a chunk is followed by an empty one, whose length of 0 ends
        // the loop.
        while (length != 0) {
            if (m_block->Command() != kResult)
                break;
            result.append(m_block->payload, length);
            // Going idle tells the service that the chunk is taken and the payload may be
            // overwritten, so the copy has to come first.
            m_block->Swap(kResult, kIdle);
            Wake(m_blockName);
            if (length < kChunkSize)
                break;
            // Allows 20 waits of 50 ms, about a second, for the next chunk. If it does not come,
            // the text so far is kept and the call still returns true, with `complete` false.
            for (int i = 0; i < 20 && m_block->Command() != kResult; ++i)
                Pause50ms();
            if (m_block->Command() != kResult) {
                if (complete)
                    *complete = false;
                break;
            }
            length = m_block->Length();
        }
    }
    // Hands the block back after a short result or an empty last chunk; where the loop has already
    // done so, the swap changes nothing.
    m_block->Swap(kResult, kIdle);
    return true;
}

TranscriptionService::Failure TranscriptionService::TakeFailure(bool running, UString& message)
{
    if (!m_block || m_block->Command() != kError)
        return Failure::None;
    Failure failure = Failure::Cancelled;
    // The service's failure and the program's cancel leave the same kError, so the caller's
    // `running` decides between them. The error text is read before the swap gives the payload
    // away.
    if (running) {
        wxLogError(_("Transcription Error: %s"), wxString::FromUTF8(m_block->ErrorText()));
        message = _("Error... ");
        failure = Failure::Error;
    } else {
        message = _("Cancelled");
    }
    m_block->Swap(kError, kIdle);
    return failure;
}

bool TranscriptionService::Cancel()
{
    // Works only while the request is pending. Once a result has been announced the swap fails and
    // the result stays to be taken.
    if (!m_block || !m_block->Swap(kTranscribe, kError))
        return false;
    Wake(m_blockName);
    return true;
}

void TranscriptionService::SetBusy(bool busy)
{
    m_busy = busy;
    SetProgramBusy(busy);
}
