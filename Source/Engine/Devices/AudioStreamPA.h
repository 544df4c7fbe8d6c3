// AudioStreamPA: the device stream on PortAudio (ALSA and JACK host layers), opened for output,
// input or both, always as float32. The device thread calls the client's Render and Capture.
// It also fills the device catalogue from PortAudio's device list.
//
// A channel pair k of a multichannel device is picked in software: the stream opens the device
// with 2k + 2 channels (at most the device's) and the callback moves left and right to and from
// channels 2k and 2k + 1, through buffers sized when the stream opens. A mono output device gets
// (L + R) x 0.5. The input volume is the ALSA "Capture" control of the device's card.
#pragma once

#include "AudioFiles/Streams/AudioStream.h"
#include "Foundation/Text/UString.h"

#include <portaudio.h>
#include <atomic>
#include <cstdint>
#include <memory>

class AudioDevices;

class AudioStreamPA : public AudioStream {
public:
    enum { kOutput = 1, kInput = 2, kDuplex = 3 };

    // With ownsPortAudio the stream initialises PortAudio and terminates it when it goes.
    AudioStreamPA(Client* client, int sampleRate, int bufferFrames, bool stereo, int mode, bool ownsPortAudio);
    ~AudioStreamPA() override;

    bool Initialize(int outputDevice, int inputDevice, int outputPair, int inputPair) override;
    void UpdateDevices() override;
    bool Start() override;
    bool Stop() override;
    bool IsActive() override;
    uint32_t GetPosition() override;
    int GetInputLatency() override { return m_inputLatency; }
    double GetInputVolume(int firstChannel, int channelCount, int channelMode) override;
    void SetInputVolume(int firstChannel, int channelCount, int channelMode, double volume) override;

    // What the stream opened: device channels of each side (0 = side not opened) and the pairs.
    int GetOpenedOutputChannels() const { return m_openOutputChannels; }
    int GetOpenedInputChannels() const { return m_openInputChannels; }
    int GetOutputPair() const { return m_outputPair; }
    int GetInputPair() const { return m_inputPair; }
    int GetDeviceOutputChannels() const { return m_deviceOutputChannels; }
    bool IsInputVolumeAllowed() const { return m_inputVolumeAllowed; }

    // The PortAudio callback; public so that tests can drive a stream opened on fake calls. It
    // counts an output underflow or input overflow as a dropout and records its own time as
    // the audio callback's load (EngineMonitor).
    static int Callback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
        PaStreamCallbackFlags flags, void* stream);

private:
    int OnCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time);
    void CloseStream();
    void LogError(const char* format, PaError error);

    PaStream* m_stream = nullptr;
    int32_t m_deviceOutputChannels = 2;
    int32_t m_outputPair = 0;
    int32_t m_inputPair = 0;
    int32_t m_openOutputChannels = 0;
    int32_t m_openInputChannels = 0;
    bool m_ownsPortAudio;
    bool m_portAudioReady = false;
    bool m_inputAvailable = true;
    bool m_monoInput = false;
    bool m_running = false;
    bool m_inputVolumeAllowed = true;
    std::atomic<bool> m_warnOnce{true};
    int32_t m_mode;
    std::atomic<uint32_t> m_frameCounter{0};
    int32_t m_inputLatency = 5;
    int32_t m_inputCard = -1; // the ALSA card of the input device, -1 when unknown
    // Stereo float frames between the client and a device whose layout is not plain stereo.
    std::unique_ptr<float[]> m_outputStaging;
    std::unique_ptr<float[]> m_inputStaging;
    uint32_t m_stagingFrames = 0;
    AudioDevices* m_catalogue;
};
