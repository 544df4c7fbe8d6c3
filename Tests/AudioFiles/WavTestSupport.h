// Helpers of the audio file tests: WAV files built byte by byte, file contents, the current
// sample rate for the length of a test.
#pragma once

#include "AudioFiles/Wave/AudioFile.h"
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace WavTest {

using Bytes = std::vector<uint8_t>;

// Low byte first, as RIFF files store their numbers: 0x1234 becomes 34 12. Bits above the lower 16
// are dropped.
inline void Put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
// The low half goes first, which keeps the whole number little-endian.
inline void Put64(Bytes& b, uint64_t v)
{
    Put32(b, uint32_t(v));
    Put32(b, uint32_t(v >> 32));
}
// Reads with at(), so a position too near the end throws and fails the test instead of reading
// outside the vector. The casts come before the shifts to keep a top byte of 0x80 or more out of
// the sign bit of an int.
inline uint32_t Get32(const Bytes& b, size_t at)
{
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16
        | uint32_t(b.at(at + 3)) << 24;
}
inline uint64_t Get64(const Bytes& b, size_t at)
{
    return uint64_t(Get32(b, at)) | uint64_t(Get32(b, at + 4)) << 32;
}
inline std::string Id(const Bytes& b, size_t at)
{
    // Unlike Get32 this reads without a range check, so four bytes must exist from `at` on.
    return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

// Builds id, 32-bit size and body. The size field holds the body alone: 3 bytes give a size of 3
// but 12 bytes in the file, 8 of header, 3 of body and 1 of padding. Pass false for `pad` to leave
// an odd chunk unpadded.
inline Bytes Chunk(const char* id, const Bytes& body, bool pad = true)
{
    Bytes b(id, id + 4);
    Put32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (pad && (body.size() & 1))
        b.push_back(0);
    return b;
}

// The 16-byte body of a plain format chunk. Frame size and byte rate are derived: 2 channels of 16
// bits make 4 bytes a frame, and at 48000 Hz 192000 bytes a second.
inline Bytes FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    Bytes b;
    const uint16_t align = uint16_t(channels * bits / 8);
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * align);
    Put16(b, align);
    Put16(b, bits);
    return b;
}

// "RIFF" (or another magic), its size, "WAVE", then the chunks as given.
inline Bytes Riff(const std::vector<Bytes>& chunks, const char* magic = "RIFF")
{
    Bytes b(magic, magic + 4);
    // Starts at 4 because the size counts the "WAVE" that follows it but not the 8 bytes before. A
    // 24-byte format chunk and a 12-byte data chunk give 40 in a file of 48 bytes.
    size_t size = 4;
    for (const Bytes& c : chunks)
        size += c.size();
    Put32(b, uint32_t(size));
    b.insert(b.end(), { 'W', 'A', 'V', 'E' });
    for (const Bytes& c : chunks)
        b.insert(b.end(), c.begin(), c.end());
    return b;
}

// With this layout the samples start at byte 44: 12 bytes of RIFF header, 24 of format chunk and 8
// of data header. Tests that cut or patch the bytes count on it.
inline Bytes SimpleWav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data)
{
    return Riff({ Chunk("fmt ", FmtBody(tag, channels, rate, bits)), Chunk("data", data) });
}

// Replaces a file that is already there. Returns nothing because the ASSERT macros need a void
// function; they leave this helper only, and the calling test runs on.
inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
}

// Returns at most `limit` bytes, and an empty result for a file that cannot be opened, which looks
// the same as an empty file.
inline Bytes ReadFile(const std::string& path, size_t limit = size_t(-1))
{
    Bytes bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    uint8_t block[65536];
    size_t n;
    // Each read asks for no more than is left to the limit: with 100000 it takes 65536 bytes and
    // then 34464.
    while (bytes.size() < limit
        && (n = std::fread(block, 1, std::min(sizeof block, limit - bytes.size()), f)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    std::fclose(f);
    return bytes;
}

// Gives all of `length` or nothing: a file that does not open and a range reaching past the end
// both return an empty vector.
inline Bytes ReadAt(const std::string& path, int64_t offset, size_t length)
{
    Bytes bytes(length);
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || ::pread(fd, bytes.data(), length, offset) != ssize_t(length))
        bytes.clear();
    if (fd >= 0)
        ::close(fd);
    return bytes;
}

inline int64_t FileLength(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

// One variable shared by all files that include this header, since the function is inline. It is
// returned by reference so that RateScope can change it.
inline uint64_t& TestRate()
{
    static uint64_t rate = 44100;
    return rate;
}

// Sets the current sample rate for the life of the object.
class RateScope {
public:
    explicit RateScope(uint64_t rate)
        : m_saved(TestRate())
    {
        TestRate() = rate;
        // The hook looks the rate up at each call instead of capturing it. It stays installed
        // after the scope ends and then reports the restored rate.
        GetAudioFileHooks().GetCurrentSampleRate = [] { return TestRate(); };
    }
    // Puts back the rate found at construction, so scopes can be nested as long as they end in
    // reverse order.
    ~RateScope() { TestRate() = m_saved; }

private:
    uint64_t m_saved;
};

// The shell's `command -v` ends with status 0 when it finds the name; its output is thrown away.
inline bool HaveTool(const char* name)
{
    std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Runs a command and returns its standard output.
inline std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    // A pipe that cannot be opened gives an empty string, like a command that prints nothing. The
    // exit status of the command is not passed on either.
    if (!p)
        return out;
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, p)) > 0)
        out.append(block, n);
    ::pclose(p);
    return out;
}

// Runs a command and returns its standard output as bytes.
inline Bytes ReadFileOf(const std::string& command)
{
    // The string carries its length, so zero bytes in the output survive the copy.
    const std::string text = RunCommand(command);
    return Bytes(text.begin(), text.end());
}

} // namespace WavTest
