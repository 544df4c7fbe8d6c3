// The engine tests' device stream: it opens at a chosen rate, fills the device catalogue with one
// output device (or none), and renders when the test pumps it (or from its own thread at the
// real-time pace of its buffer period). GetPosition counts the frames it asked the engine for;
// everything rendered is kept, to compare with an offline render of the same session.
#pragma once

#include "AudioFiles/Streams/AudioStream.h"
#include "Engine/Devices/AudioDevices.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

class TestAudioStream : public AudioStream {
public:
    struct Settings {
        int rate = 44100;
        bool noDevice = false;
        bool failInitialize = false;
        bool failStart = false;
    };
    static Settings& Next()
    {
        static Settings settings;
        return settings;
    }
    static TestAudioStream*& Last()
    {
        static TestAudioStream* last = nullptr;
        return last;
    }
    static int& Made()
    {
        static int made = 0;
        return made;
    }
    static AudioStream* Make(Client* client, int sampleRate, int bufferFrames, bool stereo, int)
    {
        ++Made();
        return new TestAudioStream(client, sampleRate, bufferFrames, stereo);
    }

    TestAudioStream(Client* client, int sampleRate, int bufferFrames, bool stereo)
        : AudioStream(client, sampleRate, bufferFrames, stereo)
    {
        Last() = this;
    }
    ~TestAudioStream() override
    {
        StopThread();
        if (Last() == this)
            Last() = nullptr;
    }

    bool Initialize(int, int, int, int) override
    {
        if (Next().failInitialize)
            return false;
        m_sampleRate = Next().rate;
        return true;
    }
    void UpdateDevices() override
    {
        AudioDevices& catalogue = AudioDevices::Get();
        catalogue.Clear();
        if (!Next().noDevice)
            catalogue.AddDevice(0, UString("Test Output"), 0x1 | 0x10, 2, Next().rate);
    }
    bool Start() override
    {
        if (Next().failStart)
            return false;
        m_position = 0;
        m_active = true;
        ++starts;
        return true;
    }
    bool Stop() override
    {
        StopThread();
        m_active = false;
        return true;
    }
    bool IsActive() override { return m_active; }
    uint32_t GetPosition() override { return m_position.load(); }
    int GetInputLatency() override { return 0; }
    double GetInputVolume(int, int, int) override { return 1.0; }
    void SetInputVolume(int, int, int, double) override { }

    // Renders buffers of frames on the calling thread; returns what they held.
    std::vector<float> Pump(uint64_t frames, int buffers = 1)
    {
        std::vector<float> out;
        std::vector<float> block(size_t(frames) * 2);
        for (int i = 0; i < buffers; ++i) {
            m_client->Render(this, block.data(), frames);
            m_position += uint32_t(frames);
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }

    // The device clock moves on without asking for frames.
    void Advance(uint32_t frames) { m_position += frames; }

    // A device thread: one buffer per period at real-time pace into recorded.
    void StartThread(uint64_t frames)
    {
        m_run = true;
        m_thread = std::thread([this, frames] {
            const auto period = std::chrono::microseconds(int64_t(frames) * 1000000 / m_sampleRate);
            auto next = std::chrono::steady_clock::now();
            while (m_run) {
                std::vector<float> block = Pump(frames);
                {
                    std::lock_guard<std::mutex> lock(m_recordedMutex);
                    recorded.insert(recorded.end(), block.begin(), block.end());
                }
                next += period;
                std::this_thread::sleep_until(next);
            }
        });
    }
    void StopThread()
    {
        m_run = false;
        if (m_thread.joinable())
            m_thread.join();
    }

    std::vector<float> recorded;
    int starts = 0;

private:
    std::atomic<bool> m_active{false};
    std::atomic<uint32_t> m_position{0};
    std::atomic<bool> m_run{false};
    std::thread m_thread;
    std::mutex m_recordedMutex;
};
