// The recording tests' devices: the engine's test output stream, which also lists the test's
// input devices in the catalogue, and an input stream that delivers a known signal to the
// engine's Capture, either when the test asks (Deliver) or from its own thread at the pace of
// its buffer period (or faster, by a factor). The tests' transport listener prepares the record
// files and regions as the track view does: one recording-form AudioFile and one region with the
// record flag per armed track.
#pragma once

#include "EngineTestSupport.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/Devices/AudioDevices.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/Track.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace RecordTest {

// One frame of the signal at an absolute frame number.
using Signal = std::function<void(uint64_t frame, float* out, int channels)>;

struct InputDevice {
    const char* name;
    int channels = 2;
    int rate = 44100;
    int latency = 0;
    bool failInitialize = false;
    bool paced = true; // Start runs a thread that delivers blocks
    bool silent = false; // the thread never calls back
    double speed = 1.0; // blocks per period
    int firstBlockDelayMs = 0; // the thread's first block comes this long after Start
    Signal signal = {};
};

// Input devices by device index (the output is device 0).
inline std::map<int, InputDevice>& InputDevices()
{
    static std::map<int, InputDevice> devices;
    return devices;
}

class TestInputStream : public AudioStream {
public:
    static constexpr uint64_t kBlock = 512;

    TestInputStream(Client* client, int sampleRate, int bufferFrames)
        : AudioStream(client, sampleRate, bufferFrames, true)
    {
    }
    ~TestInputStream() override { Stop(); }

    bool Initialize(int, int inputDevice, int, int inputPair) override
    {
        auto found = InputDevices().find(inputDevice);
        if (found == InputDevices().end() || found->second.failInitialize)
            return false;
        m_device = found->second;
        m_sampleRate = m_device.rate;
        m_channels = m_device.channels >= 2 ? 2 : 1;
        pair = inputPair;
        return true;
    }
    void UpdateDevices() override { }
    bool Start() override
    {
        m_active = true;
        ++starts;
        if (m_device.paced && !m_thread.joinable()) {
            m_run = true;
            m_thread = std::thread([this] { Run(); });
        }
        return true;
    }
    bool Stop() override
    {
        m_run = false;
        if (m_thread.joinable())
            m_thread.join();
        m_active = false;
        return true;
    }
    bool IsActive() override { return m_active; }
    uint32_t GetPosition() override { return uint32_t(delivered.load()); }
    int GetInputLatency() override { return m_device.latency; }
    double GetInputVolume(int first, int count, int mode) override
    {
        lastVolumeCall = { first, count, mode };
        return volume;
    }
    void SetInputVolume(int first, int count, int mode, double value) override
    {
        lastVolumeCall = { first, count, mode };
        volume = value;
    }

    // One block of the signal (or of the given samples) through the engine's Capture, on the
    // calling thread; returns what Capture left in the block.
    const std::vector<float>& Deliver(uint64_t frames, const float* samples = nullptr)
    {
        m_block.resize(size_t(frames) * size_t(m_channels));
        const uint64_t first = delivered.load();
        for (uint64_t i = 0; i < frames; ++i) {
            float* frame = m_block.data() + i * uint64_t(m_channels);
            if (samples)
                std::copy(samples + i * uint64_t(m_channels), samples + (i + 1) * uint64_t(m_channels), frame);
            else if (m_device.signal)
                m_device.signal(first + i, frame, m_channels);
            else
                std::fill(frame, frame + m_channels, 0.0f);
        }
        m_client->Capture(this, m_block.data(), frames, 0.0);
        delivered += frames;
        return m_block;
    }

    std::atomic<uint64_t> delivered{0};
    int starts = 0;
    int pair = 0;
    double volume = 0.5;
    struct VolumeCall {
        int first = -1, count = -1, mode = -1;
    } lastVolumeCall;

private:
    void Run()
    {
        const auto period = std::chrono::microseconds(int64_t(double(kBlock) * 1e6 / m_sampleRate / m_device.speed));
        auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_device.firstBlockDelayMs);
        std::this_thread::sleep_until(next);
        while (m_run) {
            if (!m_device.silent)
                Deliver(kBlock);
            next += period;
            std::this_thread::sleep_until(next);
        }
    }

    InputDevice m_device;
    std::vector<float> m_block;
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_run{false};
    std::thread m_thread;
};

// The output stream that also lists the input devices.
class RecordOutputStream : public TestAudioStream {
public:
    using TestAudioStream::TestAudioStream;
    void UpdateDevices() override
    {
        TestAudioStream::UpdateDevices();
        for (const auto& [index, device] : InputDevices())
            AudioDevices::Get().AddDevice(index, UString(device.name), 0x2 | (index == 1 ? 0x20 : 0), device.channels,
                device.rate);
    }
};

inline AudioStream* MakeStream(AudioStream::Client* client, int sampleRate, int bufferFrames, bool stereo, int mode)
{
    if (mode == AudioEngine::kInput)
        return new TestInputStream(client, sampleRate, bufferFrames);
    ++TestAudioStream::Made();
    return new RecordOutputStream(client, sampleRate, bufferFrames, stereo);
}

inline TestInputStream* InputOf(const AudioEngine::TrackStream* stream)
{
    return stream && stream->mux ? static_cast<TestInputStream*>(stream->mux->inputStream) : nullptr;
}

// The listener's part of a record start: a recording file and a region with the record flag at
// startMs on the track. The file is returned with the caller's reference.
inline AudioFile* PrepareTake(Track* track, const std::string& path, uint32_t channels, uint64_t rate, uint32_t width,
    int startMs)
{
    auto* file = new AudioFile(UString(path.c_str()), 0, false, channels, rate, width);
    auto* region = new Region(track->GetNumber(), file, startMs);
    region->SetRecording(true);
    track->push_back(region);
    return file;
}

// The signal of the file tests: every frame tells its place. Left runs through a permutation of
// 512 values symmetric about 0, right alternates +k and -k with k counting the 512-frame blocks,
// so every block sums to exactly 0 on both channels and the DC offset never moves.
inline void PlaceSignal(uint64_t frame, float* out, int channels)
{
    const uint64_t j = frame % 512;
    out[0] = float((double((j * 37) % 512) - 255.5) / 512.0);
    if (channels > 1) {
        const double k = double((frame / 512) % 16000 + 1) / 32768.0;
        out[1] = float(frame % 2 ? k : -k);
    }
}

// A float sample as a 16-bit file holds it.
inline int16_t As16(float x)
{
    const double v = std::clamp(double(x) * 32767.0, -32768.0, 32767.0);
    return int16_t(v);
}

// Whether a 16-bit frame is the signal's frame, within tolerance steps.
inline bool IsPlace(uint64_t frame, const int16_t* pair, int tolerance)
{
    float x[2];
    PlaceSignal(frame, x, 2);
    return std::abs(As16(x[0]) - pair[0]) <= tolerance && std::abs(As16(x[1]) - pair[1]) <= tolerance;
}

// The absolute frame of the signal whose 16-bit frames open the samples, or -1.
inline int64_t FindPlace(const int16_t* samples, uint64_t frames, uint64_t searchEnd, int tolerance = 0)
{
    if (frames < 4)
        return -1;
    // The closest match first: neighbouring blocks differ by one step on the right.
    for (int t = 0; t <= tolerance; ++t)
        for (uint64_t f = 0; f < searchEnd; f += 1)
            if (IsPlace(f, samples, t) && IsPlace(f + 1, samples + 2, t) && IsPlace(f + 2, samples + 4, t)
                && IsPlace(f + 3, samples + 6, t))
                return int64_t(f);
    return -1;
}

// Frames of samples that differ from the signal from frame start on.
inline uint64_t CountMismatches(const int16_t* samples, uint64_t frames, uint64_t start, int tolerance = 0)
{
    uint64_t wrong = 0;
    for (uint64_t i = 0; i < frames; ++i)
        if (!IsPlace(start + i, samples + 2 * i, tolerance))
            ++wrong;
    return wrong;
}

} // namespace RecordTest
