// AudioStream: a device stream that calls its client on the device's real-time thread to render
// output and to hand over input. AudioStream::Client is the engine's side of it.
#pragma once

#include <cstdint>

class AudioStream {
public:
    class Client {
    public:
        virtual ~Client() = default;
        // Fills that many interleaved stereo float frames; true when anything but silence came.
        virtual bool Render(AudioStream* stream, float* output, uint64_t frames) = 0;
        // Takes interleaved float frames of the stream's channel count (may change them in
        // place); inputTime is the device's capture time of the first frame in seconds.
        virtual bool Capture(AudioStream* stream, float* input, uint64_t frames, double inputTime) = 0;
    };

    // The stream does not own its client.
    AudioStream(Client* client, int sampleRate, int bufferFrames, bool stereo)
        : m_client(client)
        , m_sampleRate(sampleRate)
        , m_bufferSize(bufferFrames)
        , m_channels(stereo ? 2 : 1)
    {
    }
    virtual ~AudioStream() = default;
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Opens the device stream. Device -1 is the system's default; pair -1 is the pair stored in
    // the device catalogue; pair k is device channels 2k and 2k + 1.
    virtual bool Initialize(int outputDevice, int inputDevice, int outputPair, int inputPair) = 0;
    // Refreshes the device catalogue from the device layer.
    virtual void UpdateDevices() = 0;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    // Started and running.
    virtual bool IsActive() = 0;
    // Frames processed by the callback since the last successful Start; wraps at 2^32.
    virtual uint32_t GetPosition() = 0;
    // Milliseconds that the record path adds when it places a recording.
    virtual int GetInputLatency() = 0;
    // The input device's volume scalar, 1.0 when the device has none.
    virtual double GetInputVolume(int firstChannel, int channelCount, int channelMode) = 0;
    virtual void SetInputVolume(int firstChannel, int channelCount, int channelMode, double volume) = 0;

    Client* GetClient() const { return m_client; }
    // A pointer of the owner's, to find its own state from inside a callback.
    void* GetBoundObject() const { return m_bound; }
    void SetBoundObject(void* object) { m_bound = object; }
    int GetSampleRate() const { return m_sampleRate; }
    int GetBufferSize() const { return m_bufferSize; }
    int GetChannels() const { return m_channels; }

protected:
    Client* m_client;
    void* m_bound = nullptr;
    int32_t m_sampleRate;
    int32_t m_bufferSize;
    int32_t m_channels;
};
