// Helpers of the peak cache tests: synthetic WAV files, the expected levels of points worked
// out directly from the samples (independently of the cache's own code), and a listener that
// records what the cache reports.
#pragma once

#include "AudioFiles/PeakCache/WaveCache.h"
#include "WavTestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace PeakTest {

using Point = std::array<float, 3>; // peak, mean, low

// Interleaved stereo doubles in -1..1 as AudioFile::ReadDouble delivers them.
using Frames = std::vector<double>;

inline double Db(double x)
{
    return x > 0 ? std::max(20.0 * std::log10(x), -144.0) : -144.0;
}

// 16-bit samples of a stereo signal that changes every millisecond (48 frames at 48 kHz):
// swinging tones of growing and falling level, a silent stretch at 5 to 6 s, and a positive and
// a negative constant at 7.0 to 7.1 and 7.1 to 7.2 s.
inline std::vector<int16_t> Signal16(uint64_t frames, uint32_t rate = 48000)
{
    std::vector<int16_t> s(frames * 2);
    for (uint64_t f = 0; f < frames; ++f) {
        const uint64_t ms = f * 1000 / rate;
        const double a = 200 + double((ms * 37) % 20000);
        double l = a * std::sin(double(f) * 0.21);
        double r = 0.5 * a * std::cos(double(f) * 0.05 + double(ms));
        if (ms >= 5000 && ms < 6000)
            l = r = 0;
        else if (ms >= 7000 && ms < 7100)
            l = r = 1000 + double(ms - 7000);
        else if (ms >= 7100 && ms < 7200)
            l = r = -1000 - double(ms - 7100);
        s[2 * f] = int16_t(std::lround(l));
        s[2 * f + 1] = int16_t(std::lround(r));
    }
    return s;
}

inline Frames ToFrames(const std::vector<int16_t>& stereo16)
{
    Frames out(stereo16.size());
    for (size_t i = 0; i < stereo16.size(); ++i)
        out[i] = stereo16[i] / 32767.0;
    return out;
}

inline WavTest::Bytes Bytes16(const std::vector<int16_t>& samples)
{
    WavTest::Bytes b(samples.size() * 2);
    std::memcpy(b.data(), samples.data(), b.size());
    return b;
}

inline void WriteWav16(const std::string& path, const std::vector<int16_t>& samples, uint16_t channels = 2,
                       uint32_t rate = 48000)
{
    WavTest::WriteFile(path, WavTest::SimpleWav(1, channels, rate, 16, Bytes16(samples)));
}

// Frames per point split as the cache does: the whole part with a 0.001 guard, the true
// fraction carried from point to point.
inline std::vector<uint64_t> FrameCounts(double framesPerPoint, size_t points)
{
    const uint64_t whole = uint64_t(framesPerPoint + 0.001);
    const double fraction = std::max(framesPerPoint - double(whole), 0.0);
    std::vector<uint64_t> counts;
    double carry = 0;
    bool extra = false;
    for (size_t k = 0; k < points; ++k) {
        counts.push_back(whole + (extra ? 1 : 0));
        carry += fraction;
        extra = carry > 1.0;
        if (extra)
            carry -= 1.0;
    }
    return counts;
}

// The points of a run from a frame, worked out from the frames as the levels are defined.
inline std::vector<Point> Expected(const Frames& lr, int64_t firstFrame, double framesPerPoint, size_t points,
                                   bool zoomedIn)
{
    std::vector<Point> out;
    const int64_t total = int64_t(lr.size() / 2);
    int64_t f = firstFrame;
    bool havePrevious = false;
    double previous = 0;
    for (uint64_t count : FrameCounts(framesPerPoint, points)) {
        if (f >= total)
            break;
        double sum = 0, hi = 0, lo = 0;
        uint64_t n = 0;
        if (zoomedIn && count > 0)
            hi = lo = havePrevious ? previous : lr[2 * f];
        else if (zoomedIn && havePrevious)
            hi = lo = previous;
        for (; n < count && f < total; ++n, ++f) {
            const double l = lr[2 * f], r = lr[2 * f + 1];
            sum += std::fabs(l);
            if (zoomedIn) {
                hi = std::max({ hi, l, r });
                lo = std::min({ lo, l, r });
            } else {
                hi = std::max({ hi, l >= 0 ? l : 0.0, r >= 0 ? r : 0.0 });
                lo = std::min({ lo, l < 0 ? l : 0.0, r < 0 ? r : 0.0 });
            }
            previous = l;
            havePrevious = true;
        }
        const double mean = n ? Db(sum / double(n)) : -144.0;
        if (!zoomedIn) {
            out.push_back({ float(Db(std::max(hi, -lo))), float(mean), float(std::max(mean - 3.0, -144.0)) });
        } else if (hi == 0 && lo == 0) {
            out.push_back({ -144.0f, float(mean), -144.0f });
        } else if (hi >= 0 && lo >= 0) {
            out.push_back({ float(Db(hi)), float(mean), float(Db(lo)) });
        } else if (hi < 0 && lo < 0) {
            out.push_back({ float(Db(-lo)), float(mean), float(Db(-hi)) });
        } else {
            out.push_back({ float(Db(std::max(std::fabs(hi), std::fabs(lo)))), float(mean), -144.0f });
        }
    }
    return out;
}

// A buffer's points resampled from a block's, as the levels are defined: each buffer point
// merges the next source points (their largest peak and mean, the average of their lows).
inline std::vector<Point> Resampled(const std::vector<Point>& block, int64_t blockStart, double blockRatio,
                                    int64_t start, double ratio, size_t points)
{
    std::vector<Point> out(points, Point { -144.0f, -144.0f, -144.0f });
    uint64_t source = 0;
    size_t k = 0;
    if (start >= blockStart)
        source = uint64_t(double(start - blockStart) * blockRatio);
    else
        k = size_t(double(blockStart - start) * ratio);
    const std::vector<uint64_t> counts = FrameCounts(blockRatio / ratio, points);
    for (size_t c = 0; k < points && source < block.size(); ++k, ++c) {
        if (counts[c] == 0) {
            out[k] = block[source];
            continue;
        }
        double lows = 0;
        uint64_t n = 0;
        for (; n < counts[c] && source < block.size(); ++n, ++source) {
            out[k][0] = std::max(out[k][0], block[source][0]);
            out[k][1] = std::max(out[k][1], block[source][1]);
            lows += block[source][2];
        }
        out[k][2] = float(lows / double(n));
    }
    return out;
}

inline Point At(const float* entries, uint64_t i)
{
    return { entries[3 * i], entries[3 * i + 1], entries[3 * i + 2] };
}

// Points compared to a precision well below what a drawing shows.
inline ::testing::AssertionResult Near(const float* entries, const std::vector<Point>& expected, size_t count,
                                       double tolerance = 2e-4)
{
    for (size_t i = 0; i < count && i < expected.size(); ++i)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(double(entries[3 * i + c]) - expected[i][c]) <= tolerance))
                return ::testing::AssertionFailure() << "point " << i << " level " << c << ": " << entries[3 * i + c]
                                                     << " expected " << expected[i][c];
    return ::testing::AssertionSuccess();
}

// Records the cache's reports; waits for them with a bound.
class Recorder : public WaveCache::Listener {
public:
    struct Ready {
        int32_t start;
        int32_t length;
        N::Element* cookie;
    };

    void OnPeaksReady(int32_t start, int32_t length, N::Element* cookie) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ready.push_back({ start, length, cookie });
        m_changed.notify_all();
    }
    void OnFileChanged(AudioFile* replacement) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_changedFiles.push_back(replacement);
    }

    // True once `count` reports have come.
    bool WaitFor(size_t count, int milliseconds = 20000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return m_ready.size() >= count; });
    }
    std::vector<Ready> GetReady()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ready;
    }
    std::vector<AudioFile*> GetChangedFiles()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_changedFiles;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Ready> m_ready;
    std::vector<AudioFile*> m_changedFiles;
};

// Waits until the cache holds no pending request (the worker served or dropped them all).
inline bool WaitUntilIdle(WaveCache* cache, int milliseconds = 20000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!cache->GetPendingRequests().empty()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace PeakTest
