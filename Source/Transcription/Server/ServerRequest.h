// What the transcription service reads out of a request and writes back, apart from the
// recogniser: the audio path and job configuration in the payload, the WAV header, the
// result text. Kept apart so the tests and fuzz targets reach them without a model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TranscriptionServer {

struct Request {
    std::string path;
    std::string configuration;
};
// The path and configuration of a command 1, read within the payload only. False (with the
// reason) when the path is empty or not terminated inside it.
bool ReadRequest(const char* payload, size_t size, Request& request, std::string& error);

struct WavFormat {
    uint64_t dataOffset = 0;
    uint64_t dataBytes = 0; // within the file
};
// Checks a RIFF WAV header (the file's first bytes, `fileSize` in all) for 16000 Hz mono
// 16-bit PCM and finds its samples. False with the reason otherwise.
bool ReadWavHeader(const uint8_t* bytes, size_t size, uint64_t fileSize, WavFormat& format, std::string& error);

struct RecognisedWord {
    std::string text;
    double start;
    double end;
};
// The recogniser's word as the result shows it: alternative marks such as "(2)" dropped;
// empty for fillers, silences and sentence marks.
std::string ResultWord(const char* word);
// The result in the segments form: one segment per utterance, seconds with three decimals.
std::string ResultJson(const std::vector<std::vector<RecognisedWord>>& utterances);

} // namespace TranscriptionServer
