// The shared-memory block of the exchange with the transcription service, shared by the
// program and the service program (which links nothing of ours: header only, no wx).
//
// Layout (native byte order): state word at 0, command word at 4, progress at 12 (thousandths),
// the language folder path at 16 (256 bytes, NUL-terminated), the payload length at 272 and the
// payload from 276 to the end. Each side hands the block over by changing the command word
// with an atomic compare-and-swap (acquire/release), always after the data it announces, so a
// cancel written over a pending request never crosses the answer.
//
// The block belongs to its user: "/QuillyTranscription-<uid>", created 0600 and exclusively;
// an existing block is used only when it is ours, and grows to the full size before mapping.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <semaphore.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TranscriptionExchange {

constexpr size_t kBlockSize = 4194304;
constexpr size_t kPayloadOffset = 276;
constexpr size_t kPayloadSize = kBlockSize - kPayloadOffset; // 4194028
// A result of this length or more is one full chunk of several.
constexpr uint32_t kChunkSize = 4194024;
constexpr size_t kLanguageSize = 256;

enum Command : uint32_t {
    kIdle = 0,
    kTranscribe = 1,
    kResult = 2,
    kError = 3, // the service's failure, or the program's cancel over a pending 1
    kLoadLanguage = 4,
    kQuit = 5,
    kPing = 6,
    kPong = 7,
};

// The state word: 0 no service; 1 to 256 a running service; from 257 a service that must answer
// a ping before it counts as running.
constexpr uint32_t kFirstPingState = 257;

struct Block {
    std::atomic<uint32_t> state;
    std::atomic<uint32_t> command;
    uint32_t unused;
    std::atomic<uint32_t> progress;
    char language[kLanguageSize];
    std::atomic<uint32_t> length;
    char payload[kPayloadSize];

    uint32_t Command() const { return command.load(std::memory_order_acquire); }
    // Changes the command word from `expected` only; false when the other side changed it first.
    bool Swap(uint32_t expected, uint32_t desired)
    {
        return command.compare_exchange_strong(expected, desired, std::memory_order_acq_rel, std::memory_order_acquire);
    }
    void SetCommand(uint32_t value) { command.store(value, std::memory_order_release); }
    // The announced length, never beyond the payload.
    size_t Length() const
    {
        const uint32_t n = length.load(std::memory_order_acquire);
        return n < kPayloadSize ? n : kPayloadSize;
    }
    // The error text of a 3, read only within the payload.
    std::string ErrorText() const { return std::string(payload, strnlen(payload, kPayloadSize)); }
    std::string Language() const { return std::string(language, strnlen(language, kLanguageSize)); }
};

static_assert(sizeof(std::atomic<uint32_t>) == 4 && std::atomic<uint32_t>::is_always_lock_free);
static_assert(offsetof(Block, progress) == 12 && offsetof(Block, language) == 16 && offsetof(Block, length) == 272
    && offsetof(Block, payload) == kPayloadOffset && sizeof(Block) == kBlockSize);

inline std::string DefaultBlockName() { return "/QuillyTranscription-" + std::to_string(geteuid()); }
// The wake-up semaphore of a block: the program posts it after each command it writes.
inline std::string SemaphoreName(const std::string& blockName) { return blockName + "-wake"; }

// Opens (creating when missing) and maps the block; null with the reason in `error` (the call
// and the system's text) when it cannot be made or is not the user's own.
inline Block* OpenBlock(const std::string& name, std::string* error)
{
    auto fail = [error](const char* what, int fd) -> Block* {
        const int code = errno;
        if (fd >= 0)
            close(fd);
        if (error)
            *error = std::string(what) + ": " + strerror(code);
        return nullptr;
    };
    bool created = true;
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    }
    if (fd < 0)
        return fail("shm_open", -1);
    struct stat st;
    if (fstat(fd, &st) != 0)
        return fail("shm_open", fd);
    if (!created && st.st_uid != geteuid()) {
        errno = EPERM;
        return fail("shm_open", fd);
    }
    if (st.st_size < off_t(kBlockSize) && ftruncate(fd, off_t(kBlockSize)) != 0)
        return fail("ftruncate", fd);
    void* mapped = mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED)
        return fail("mmap", fd);
    close(fd);
    return static_cast<Block*>(mapped);
}

inline void UnmapBlock(Block* block)
{
    if (block)
        munmap(block, kBlockSize);
}

// Posts the wake-up semaphore (created 0600 when missing); a missed post only delays the other
// side until its next check of the command word.
inline void Wake(const std::string& blockName)
{
    sem_t* semaphore = sem_open(SemaphoreName(blockName).c_str(), O_CREAT, 0600, 0);
    if (semaphore == SEM_FAILED)
        return;
    sem_post(semaphore);
    sem_close(semaphore);
}

} // namespace TranscriptionExchange
