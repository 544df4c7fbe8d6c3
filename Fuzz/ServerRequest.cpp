// Feeds arbitrary bytes to what the transcription service reads from the program: the payload
// of a request (the audio path and job configuration) and the header of the WAV file it names.
#include "Transcription/Server/ServerRequest.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes as they would stand in the payload: nothing is read past its end.
    std::vector<char> payload(data, data + size);
    TranscriptionServer::Request request;
    std::string error;
    if (!payload.empty())
        TranscriptionServer::ReadRequest(payload.data(), payload.size(), request, error);

    // The same bytes as the first bytes of a WAV file, of their own length and of a longer one.
    TranscriptionServer::WavFormat format;
    for (uint64_t fileSize : { uint64_t(size), uint64_t(size) + 1000000 })
        if (TranscriptionServer::ReadWavHeader(data, size, fileSize, format, error) && format.dataOffset > fileSize)
            __builtin_trap();
    return 0;
}
