// The floor of the mixing benchmarks: the same 16-bit WAV files read and the same 16-bit stereo
// WAV written by a plain loop, with nothing of a session around it: every input memory-mapped,
// one pass that sums each frame's samples with the sox pair's gains and pans and rounds the sum,
// and the output written in large pieces. It shows how far the mixers are from what the machine
// can do; it is no pair (it does neither the fades nor the dither).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace MixFloor {

struct Input {
    const uint8_t* map = nullptr;
    size_t length = 0;
    const int16_t* samples = nullptr;
    uint64_t frames = 0;
    int channels = 0;
};

inline uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Maps a 16-bit PCM WAV file and finds its data; false when it is not one.
inline bool Open(const std::string& path, Input& in)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 44) {
        ::close(fd);
        return false;
    }
    in.length = size_t(st.st_size);
    void* map = ::mmap(nullptr, in.length, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return false;
    in.map = static_cast<const uint8_t*>(map);
    ::madvise(map, in.length, MADV_SEQUENTIAL);
    for (size_t at = 12; at + 8 <= in.length;) {
        const uint32_t size = Get32(in.map + at + 4);
        if (std::memcmp(in.map + at, "fmt ", 4) == 0 && size >= 16)
            in.channels = in.map[at + 10];
        if (std::memcmp(in.map + at, "data", 4) == 0 && in.channels > 0) {
            in.samples = reinterpret_cast<const int16_t*>(in.map + at + 8);
            in.frames = std::min<uint64_t>(size, in.length - at - 8) / (2 * uint64_t(in.channels));
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

inline void Close(Input& in)
{
    if (in.map)
        ::munmap(const_cast<uint8_t*>(in.map), in.length);
    in = Input();
}

inline void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Mixes the files (left output: each file's left or only channel times gain x (1 + pan), right:
// its right channel times gain x (1 - pan)) into a stereo 16-bit WAV file at out. False when a
// file cannot be read or the output not written.
inline bool Mix(const std::vector<std::string>& paths, const std::vector<double>& gainsDb,
    const std::vector<double>& pans, const std::string& out)
{
    std::vector<Input> inputs(paths.size());
    bool ok = true;
    uint64_t frames = UINT64_MAX;
    for (size_t i = 0; i < paths.size(); ++i) {
        ok = Open(paths[i], inputs[i]) && ok;
        frames = std::min(frames, inputs[i].frames);
    }
    std::vector<float> gains(2 * paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        const double g = std::pow(10.0, gainsDb[i] / 20.0);
        gains[2 * i] = float(g * (1.0 + pans[i]));
        gains[2 * i + 1] = float(g * (1.0 - pans[i]));
    }
    const int fd = ok ? ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    ok = fd >= 0;
    if (ok) {
        uint8_t header[44] = {};
        const uint64_t bytes = frames * 4;
        std::memcpy(header, "RIFF", 4);
        Put32(header + 4, uint32_t(36 + bytes));
        std::memcpy(header + 8, "WAVEfmt ", 8);
        Put32(header + 16, 16);
        header[20] = 1;
        header[22] = 2;
        Put32(header + 24, 48000);
        Put32(header + 28, 48000 * 4);
        header[32] = 4;
        header[34] = 16;
        std::memcpy(header + 36, "data", 4);
        Put32(header + 40, uint32_t(bytes));
        ok = ::write(fd, header, sizeof header) == ssize_t(sizeof header);
    }
    // The output goes out in pieces of 4 MiB; each piece is summed in floats in short runs that
    // stay in the cache, then rounded into the piece.
    constexpr uint64_t kPiece = 1 << 20;
    constexpr uint64_t kRun = 4096;
    std::vector<float> sum(2 * kRun);
    std::vector<int16_t> piece(2 * kPiece);
    for (uint64_t at = 0; ok && at < frames; at += kPiece) {
        const uint64_t n = std::min(kPiece, frames - at);
        for (uint64_t run = 0; run < n; run += kRun) {
            const uint64_t m = std::min(kRun, n - run);
            std::fill(sum.begin(), sum.begin() + ptrdiff_t(2 * m), 0.0f);
            for (size_t t = 0; t < inputs.size(); ++t) {
                const float gl = gains[2 * t], gr = gains[2 * t + 1];
                float* s = sum.data();
                const int16_t* x = inputs[t].samples + uint64_t(inputs[t].channels) * (at + run);
                if (inputs[t].channels == 2) {
                    for (uint64_t i = 0; i < m; ++i) {
                        s[2 * i] += float(x[2 * i]) * gl;
                        s[2 * i + 1] += float(x[2 * i + 1]) * gr;
                    }
                } else {
                    const uint64_t stride = uint64_t(inputs[t].channels);
                    for (uint64_t i = 0; i < m; ++i) {
                        const float v = float(x[i * stride]);
                        s[2 * i] += v * gl;
                        s[2 * i + 1] += v * gr;
                    }
                }
            }
            int16_t* o = piece.data() + 2 * run;
            for (uint64_t i = 0; i < 2 * m; ++i) {
                const float v = std::clamp(sum[i], -32768.0f, 32767.0f);
                o[i] = int16_t(v + (v >= 0 ? 0.5f : -0.5f));
            }
        }
        const size_t bytes = size_t(n) * 4;
        ok = ::write(fd, piece.data(), bytes) == ssize_t(bytes);
    }
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    for (Input& in : inputs)
        Close(in);
    return ok;
}

} // namespace MixFloor
