// Runs the program's result step over arbitrary block contents: the input gives the command
// word, the length and the start of the payload of a block of this process's own.
#include "Transcription/Service/TranscriptionService.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace TranscriptionExchange;
    static TranscriptionService& service = [] () -> TranscriptionService& {
        TranscriptionService& s = TranscriptionService::Get();
        s.SetBlockName("/QuillyTranscriptionFuzz-" + std::to_string(getpid()));
        s.OpenSharedMemory(); // removed again at exit
        return s;
    }();
    Block* block = service.GetBlock();
    if (!block || size < 8)
        return 0;
    uint32_t length;
    std::memcpy(&length, data + 4, 4);
    // Full chunks would wait a second each for the next: the lengths stay below one.
    block->length = length % (kChunkSize + 16) < kChunkSize ? length % (kChunkSize + 16) : length % kChunkSize;
    std::memcpy(block->payload, data + 8, std::min(size - 8, kPayloadSize));
    block->SetCommand(data[0] & 1 ? kResult : uint32_t(data[1] % 8));
    std::string result;
    if (service.TakeResult(result) && result.size() > kPayloadSize)
        __builtin_trap();
    UString message;
    service.TakeFailure(data[2] & 1, message);
    block->SetCommand(kIdle);
    return 0;
}
