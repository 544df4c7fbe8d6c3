// Helpers of the MP4 tests: files made by ffmpeg, the audio checksum and probe output of the
// ffmpeg tools, the top-level boxes of a file, and big-endian box building for crafted files.
#pragma once

#include "WavTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace Mp4Test {

using WavTest::Bytes;

inline bool HaveFfmpeg() { return WavTest::HaveTool("ffmpeg") && WavTest::HaveTool("ffprobe"); }

// Runs ffmpeg with the arguments (the output path last); true when the file was made.
inline bool Ffmpeg(const std::string& arguments, const std::string& output)
{
    const std::string command = "ffmpeg -nostdin -loglevel error -y " + arguments + " '" + output + "'";
    return std::system(command.c_str()) == 0 && WavTest::FileLength(output) > 0;
}

// An AAC M4A of a tone; ffmpeg puts its moov box behind the mdat box.
inline bool MakeM4A(const std::string& path, double seconds = 3)
{
    return Ffmpeg("-f lavfi -i sine=440:duration=" + std::to_string(seconds)
            + ":sample_rate=44100 -ac 2 -c:a aac -b:a 96k",
        path);
}

// The checksum of the file's audio packets.
inline std::string AudioMd5(const std::string& path)
{
    return WavTest::RunCommand(
        "ffmpeg -nostdin -loglevel error -i '" + path + "' -map 0:a -c copy -f md5 - 2>/dev/null");
}

inline std::string Probe(const std::string& arguments, const std::string& path)
{
    return WavTest::RunCommand("ffprobe -v error " + arguments + " '" + path + "' 2>/dev/null");
}

inline uint32_t Be32(const Bytes& b, size_t at)
{
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}

// The top-level boxes: type and size (32-bit sizes only; stops at anything else).
inline std::vector<std::pair<std::string, uint32_t>> TopLevel(const Bytes& file)
{
    std::vector<std::pair<std::string, uint32_t>> boxes;
    for (size_t at = 0; at + 8 <= file.size();) {
        const uint32_t size = Be32(file, at);
        boxes.emplace_back(std::string(file.begin() + long(at) + 4, file.begin() + long(at) + 8), size);
        if (size < 8)
            break;
        at += size;
    }
    return boxes;
}

inline void PutBe16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void PutBe32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (24 - 8 * i)));
}
inline void PutBe64(Bytes& b, uint64_t v)
{
    PutBe32(b, uint32_t(v >> 32));
    PutBe32(b, uint32_t(v));
}
// A box of the type around the body.
inline Bytes Box(const char* type, const Bytes& body)
{
    Bytes b;
    PutBe32(b, uint32_t(body.size() + 8));
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}
inline Bytes Join(const std::vector<Bytes>& parts)
{
    Bytes b;
    for (const Bytes& part : parts)
        b.insert(b.end(), part.begin(), part.end());
    return b;
}
inline Bytes Zeros(size_t n) { return Bytes(n, 0); }

} // namespace Mp4Test
