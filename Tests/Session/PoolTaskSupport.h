// Helpers of the pool task and import tests: a pool over a fresh audio folder, waiting for the
// task worker to run empty, and the samples of a WAV file read straight from its bytes (so the
// checks do not go through the readers under test).
#pragma once

#include "AudioFiles/Metadata/WavMetadata.h"
#include "AudioFiles/WavTestSupport.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Tasks/TaskManager.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Pool/AudioPool.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace PoolTaskTest {

using WavTest::Bytes;

// Waits until the worker has run every queued task and deleted it, then lets the UI thread take
// what the tasks handed over.
inline void WaitForTasks()
{
    while (!TaskManager::Get()->IsEmpty())
        std::this_thread::yield();
    Dispatcher::Get()->ProcessQueue(0);
}

// The format and samples of a WAV file; integer samples as they are, floats as floats.
struct WavData {
    bool ok = false;
    uint16_t tag = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<int32_t> ints;
    std::vector<float> floats;
    size_t Frames() const { return channels ? (bits == 32 && tag == 3 ? floats.size() : ints.size()) / size_t(channels) : 0; }
};

inline WavData ReadWav(const std::string& path)
{
    WavData wav;
    const Bytes b = WavTest::ReadFile(path);
    if (b.size() < 12 || (WavTest::Id(b, 0) != "RIFF" && WavTest::Id(b, 0) != "RF64"))
        return wav;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string id = WavTest::Id(b, at);
        const uint32_t size = WavTest::Get32(b, at + 4);
        if (id == "fmt ") {
            wav.tag = uint16_t(b[at + 8] | b[at + 9] << 8);
            wav.channels = b[at + 10] | b[at + 11] << 8;
            wav.rate = int(WavTest::Get32(b, at + 12));
            wav.bits = b[at + 22] | b[at + 23] << 8;
        } else if (id == "data") {
            const size_t end = std::min(b.size(), at + 8 + size_t(size));
            const size_t width = size_t(wav.bits / 8);
            for (size_t p = at + 8; width && p + width <= end; p += width) {
                if (wav.bits == 16)
                    wav.ints.push_back(int16_t(b[p] | b[p + 1] << 8));
                else if (wav.bits == 24)
                    wav.ints.push_back(int32_t(uint32_t(b[p]) << 8 | uint32_t(b[p + 1]) << 16 | uint32_t(b[p + 2]) << 24) >> 8);
                else if (wav.bits == 32 && wav.tag == 3) {
                    float f;
                    std::memcpy(&f, &b[p], 4);
                    wav.floats.push_back(f);
                } else if (wav.bits == 32)
                    wav.ints.push_back(int32_t(WavTest::Get32(b, p)));
            }
            wav.ok = true;
            return wav;
        }
        at += 8 + size + (size & 1);
    }
    return wav;
}

// A WAV file of frames frames built from a sample function (channel, frame) -> value in the
// file's coding: integers for tags 1, floats for tag 3.
template <class F>
Bytes MakeWavBytes(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t frames, F sample)
{
    Bytes data;
    for (size_t i = 0; i < frames; ++i)
        for (uint16_t c = 0; c < channels; ++c) {
            const double v = sample(c, i);
            if (tag == 3) {
                const float f = float(v);
                uint32_t u;
                std::memcpy(&u, &f, 4);
                WavTest::Put32(data, u);
            } else {
                const int64_t s = int64_t(v);
                for (int k = 0; k < bits / 8; ++k)
                    data.push_back(uint8_t(uint64_t(s) >> (8 * k)));
            }
        }
    return WavTest::SimpleWav(tag, channels, rate, bits, data);
}

// A pool over a fresh audio folder, current while the test runs; the session rate is 44100 Hz
// and the metadata chunk reader is installed.
class PoolFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        WavMetadata::Install();
        Dispatcher::SetWakeUp([] { });
        std::filesystem::create_directories(audio);
        pool.SetAudioPath(wxString::FromUTF8(audio), false, false);
        AudioPool::SetCurrent(&pool);
    }
    void TearDown() override
    {
        WaitForTasks();
        held.clear();
        pool.ReleaseFiles();
        AudioPool::SetCurrent(nullptr);
    }
    // Lets the tasks finish and empties the pool, which stays current.
    void Reset()
    {
        WaitForTasks();
        held.clear();
        pool.ReleaseFiles();
        AudioPool::SetCurrent(&pool);
    }
    // Names of the files in the audio folder, sorted.
    std::vector<std::string> AudioFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(audio))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Source(const std::string& name) const { return dir.File(name); }
    void Write(const std::string& name, const Bytes& bytes) const { WavTest::WriteFile(dir.File(name), bytes); }

    TempDir dir;
    std::string audio = dir.File("audio");
    WavTest::RateScope rate { 44100 };
    AudioPool pool;
    std::vector<N::Ref<AudioFile>> held;
};

inline std::string NameOf(const AudioFile* file)
{
    return std::filesystem::path(file->GetName().c_str()).filename().string();
}

} // namespace PoolTaskTest
