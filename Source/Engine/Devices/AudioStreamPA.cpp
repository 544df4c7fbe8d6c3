/*
 * Runs one PortAudio stream for a client: output is pulled from the client's Render and input
 * pushed to its Capture, both as blocks of at most two channels. Initialize picks devices, sample
 * rate and channel pair and opens the stream, Start and Stop run it, and CloseStream undoes
 * Initialize. The device thread enters through Callback, which times OnCallback. OnCallback takes
 * no lock on the channel counts, pairs and staging buffers it reads, since Initialize and
 * CloseStream write them only while no stream is open. UpdateDevices refills the shared device
 * catalogue, from which Initialize later reads the stored pair.
 */
#include "Engine/Devices/AudioStreamPA.h"

#include "Engine/Core/EngineMonitor.h"
#include "Engine/Devices/AudioDevices.h"
#include "Engine/Devices/PortAudioCalls.h"
#include "Platform/AlsaCaptureVolume.h"

#include <wx/log.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

PortAudioCalls& GetPortAudioCalls()
{
    // Built on the first call and shared by every stream, so an owner's Initialize serves the
    // other streams too.
    static PortAudioCalls calls;
    return calls;
}

namespace {

// Staging room in frames: the usual callback sizes fit in one piece; larger requests are served
// in pieces, so the callback never allocates.
constexpr uint32_t kMinStagingFrames = 4096;

} // namespace

// Only an owning stream initialises PortAudio. The result is kept because Terminate must be called
// only to match an Initialize that succeeded.
AudioStreamPA::AudioStreamPA(Client* client, int sampleRate, int bufferFrames, bool stereo, int mode, bool ownsPortAudio)
    : AudioStream(client, sampleRate, bufferFrames, stereo)
    , m_ownsPortAudio(ownsPortAudio)
    , m_mode(mode)
    , m_catalogue(&AudioDevices::Get())
{
    if (m_ownsPortAudio)
        m_portAudioReady = GetPortAudioCalls().Initialize() == paNoError;
}

AudioStreamPA::~AudioStreamPA()
{
    // The stream must be closed before Terminate, and before the members its callback uses are
    // destroyed.
    CloseStream();
    if (m_ownsPortAudio && m_portAudioReady)
        GetPortAudioCalls().Terminate();
}

// Can be called repeatedly or with nothing open: the handle is cleared after closing, so a second
// call only resets the fields.
void AudioStreamPA::CloseStream()
{
    if (m_stream) {
        PortAudioCalls& pa = GetPortAudioCalls();
        // StopStream lets buffers already queued play out; closing a stream that is still active
        // would discard them.
        if (m_running)
            pa.StopStream(m_stream);
        pa.CloseStream(m_stream);
        m_stream = nullptr;
    }
    // Reset after the close, when no callback can be reading the channel counts any more.
    m_running = false;
    m_openOutputChannels = 0;
    m_openInputChannels = 0;
}

// The format must take an unsigned value first and a string second, as both callers' do. The
// host's code and text each replace PortAudio's separately, so a host error without text still
// shows its own code beside PortAudio's wording.
void AudioStreamPA::LogError(const char* format, PaError error)
{
    PortAudioCalls& pa = GetPortAudioCalls();
    long code = error;
    wxString text;
    // The host layer's own error tells more, but only when PortAudio says it is the cause.
    const PaHostErrorInfo* host = error == paUnanticipatedHostError ? pa.GetLastHostErrorInfo() : nullptr;
    if (host && host->errorCode != 0)
        code = host->errorCode;
    if (host && host->errorText && *host->errorText)
        text = wxString::FromUTF8(host->errorText);
    else if (const char* paText = pa.GetErrorText(error))
        text = wxString::FromUTF8(paText);
    wxLogWarning(format, unsigned(code), text);
}

// A negative device index means the system default and a negative pair means the stored one. Any
// stream already open is closed first, so after a failure nothing is open.
bool AudioStreamPA::Initialize(int outputDevice, int inputDevice, int outputPair, int inputPair)
{
    PortAudioCalls& pa = GetPortAudioCalls();
    CloseStream();
    const bool wantOutput = m_mode & kOutput;
    const bool wantInput = m_mode & kInput;

    const PaDeviceIndex defaultOutput = pa.GetDefaultOutputDevice();
    if (wantOutput && defaultOutput == paNoDevice) {
        wxLogError("Audio: No output device.");
        return false;
    }
    // The input is read after the output, so in duplex mode this ends up as the input's rate
    // whenever its info is found.
    int lastRate = 0; // the default rate of the device read last
    PaDeviceIndex output = outputDevice;
    const PaDeviceInfo* outputInfo = nullptr;
    if (wantOutput) {
        // Only the default output brings its own rate; a device given by index keeps the rate
        // already set on the stream.
        if (output < 0) {
            output = defaultOutput;
            outputInfo = pa.GetDeviceInfo(output);
            m_sampleRate = outputInfo ? int(outputInfo->defaultSampleRate) : 0;
        } else
            outputInfo = pa.GetDeviceInfo(output);
        m_deviceOutputChannels = outputInfo ? outputInfo->maxOutputChannels : 2;
        if (outputInfo)
            lastRate = int(outputInfo->defaultSampleRate);
    }

    const PaDeviceIndex defaultInput = pa.GetDefaultInputDevice();
    m_inputAvailable = defaultInput != paNoDevice;
    PaDeviceIndex input = defaultInput;
    const PaDeviceInfo* inputInfo = nullptr;
    m_inputVolumeAllowed = true;
    m_inputLatency = 5;
    m_inputCard = -1;
    if (wantInput) {
        // An input given by index sets the stream's rate, even over one just taken from the
        // default output. The default input leaves the rate alone.
        if (inputDevice >= 0) {
            input = inputDevice;
            inputInfo = pa.GetDeviceInfo(input);
            m_inputAvailable = inputInfo != nullptr;
            // For an input with this in its name SetInputVolume does nothing, while GetInputVolume
            // still reads the level.
            if (inputInfo && strstr(inputInfo->name, "Vocaster"))
                m_inputVolumeAllowed = false;
            if (inputInfo && int(inputInfo->defaultSampleRate) != 0)
                m_sampleRate = int(inputInfo->defaultSampleRate);
        } else if (input != paNoDevice)
            inputInfo = pa.GetDeviceInfo(input);
        if (inputInfo) {
            lastRate = int(inputInfo->defaultSampleRate);
            m_inputCard = GetAlsaCardFromName(inputInfo->name);
        }
    }

    // Channel pair: chosen here, or the one the catalogue stores for the device.
    const bool inputOnly = m_mode == kInput;
    // One pair is looked up per stream: the input's when only recording, otherwise the output's. A
    // duplex stream therefore always records from the first channels.
    const PaDeviceIndex pairDevice = inputOnly ? input : output;
    const int direction = inputOnly ? 2 : 1;
    int pair = inputOnly ? inputPair : outputPair;
    // The catalogue answers -1 for a device it has not stored, which becomes the first pair.
    if (pair < 0)
        pair = std::max(0, m_catalogue->GetSelectedChannel(pairDevice, direction));
    const int catalogueChannels = m_catalogue->GetChannelCount(pairDevice, direction);
    // Pairs count from zero, so pair 1 starts at the third channel. With 4 channels pair 1 passes
    // (4 > 2), but pair 2 does not (4 > 4) and falls back to pair 0.
    const bool usePair = pair > 0 && catalogueChannels > 2 * pair;
    m_outputPair = !inputOnly && usePair ? pair : 0;
    m_inputPair = inputOnly && usePair ? pair : 0;

    PaStreamParameters outputParameters{};
    PaStreamParameters inputParameters{};
    if (wantOutput) {
        int channels = m_deviceOutputChannels >= 2 ? 2 : 1;
        // Every channel up to the end of the pair is opened, as the pair is picked out in the
        // callback. Pair 1 on a 4-channel device opens 4; on a 3-channel device min(4, 3) is too
        // few, so the pair drops to 0 and 2 channels are opened.
        if (m_outputPair > 0)
            channels = std::min(2 * m_outputPair + 2, m_deviceOutputChannels);
        if (channels < 2 * m_outputPair + 2)
            m_outputPair = 0; // the device lacks the pair's channels: its first two
        if (m_outputPair == 0)
            channels = m_deviceOutputChannels >= 2 ? 2 : 1;
        outputParameters = { output, channels, paFloat32, outputInfo ? outputInfo->defaultLowOutputLatency : 0.0,
            nullptr };
        m_openOutputChannels = channels;
        m_channels = channels >= 2 ? 2 : 1;
    }
    if (wantInput && inputInfo) {
        const int deviceChannels = inputInfo->maxInputChannels;
        m_monoInput = deviceChannels < 2;
        int channels = m_monoInput ? 1 : 2;
        // Pair 1 needs 4 input channels; with fewer, the first one or two are recorded.
        if (m_inputPair > 0 && deviceChannels >= 2 * m_inputPair + 2)
            channels = 2 * m_inputPair + 2;
        else
            m_inputPair = 0;
        inputParameters = { input, channels, paFloat32, inputInfo->defaultLowInputLatency, nullptr };
        m_openInputChannels = channels;
        // In duplex mode this replaces the count set for the output.
        m_channels = m_monoInput ? 1 : 2;
        const PaHostApiIndex wasapi = pa.HostApiTypeIdToHostApiIndex(paWASAPI);
        if (wasapi >= 0 && inputInfo->hostApi == wasapi)
            m_inputLatency = 10;
    }

    m_stagingFrames = std::max<uint32_t>(kMinStagingFrames, uint32_t(std::max(0, m_bufferSize)));
    // Two floats per frame, since the client's blocks have at most two channels.
    m_outputStaging = std::make_unique<float[]>(size_t(m_stagingFrames) * 2);
    m_inputStaging = std::make_unique<float[]>(size_t(m_stagingFrames) * 2);
    m_warnOnce = true;

    // A duplex stream without a usable input is opened for output alone.
    const bool openInput = wantInput && m_inputAvailable && m_openInputChannels > 0;
    if (!openInput)
        m_openInputChannels = 0;
    // The frame count is left unspecified, so callbacks may differ in size. The rate is read at
    // each call, which lets the retry below use a changed one. PortAudio keeps the pointer to this
    // object until the stream is closed.
    auto open = [&] {
        return pa.OpenStream(&m_stream, openInput ? &inputParameters : nullptr,
            wantOutput ? &outputParameters : nullptr, double(m_sampleRate), paFramesPerBufferUnspecified, paClipOff,
            &AudioStreamPA::Callback, this);
    };
    PaError error = open();
    // Example: a duplex stream set to 44100 with an output given by index and the default input,
    // both devices at 48000. If 44100 is refused, it is opened again at 48000.
    if (error != paNoError && (m_mode == kDuplex || (inputOnly && inputDevice >= 0)) && lastRate != 0
        && lastRate != m_sampleRate) {
        // Once more at the device's own rate.
        m_sampleRate = m_mode == kDuplex && outputInfo ? int(outputInfo->defaultSampleRate) : lastRate;
        error = open();
    }
    if (error != paNoError) {
        m_stream = nullptr;
        m_openOutputChannels = 0;
        m_openInputChannels = 0;
        LogError("Audio: Failed to initialize (0x%08x: %s).", error);
        return false;
    }
    return true;
}

// Clear deletes the scanned records, so record pointers taken from the catalogue before a scan
// must not be used after it.
void AudioStreamPA::UpdateDevices()
{
    PortAudioCalls& pa = GetPortAudioCalls();
    // PortAudio lists devices only when it is initialised: a scan starts it afresh while this
    // stream is the one that owns it and has nothing open.
    if (m_ownsPortAudio && !m_stream) {
        if (m_portAudioReady)
            pa.Terminate();
        m_portAudioReady = pa.Initialize() == paNoError;
    }
    m_catalogue->Clear();
    const PaDeviceIndex defaultOutput = pa.GetDefaultOutputDevice();
    const PaDeviceIndex defaultInput = pa.GetDefaultInputDevice();
    const PaDeviceIndex count = pa.GetDeviceCount();
    // A negative count is a PortAudio error code; as with no devices, the catalogue stays empty.
    if (count <= 0)
        return;
    std::map<std::string, int> outputNames, inputNames;
    // Devices sharing a name are told apart by a number: the first stays "USB Audio", the second
    // becomes "USB Audio:2". Outputs and inputs are counted separately, so two such devices with
    // both sides get the same name on each side.
    auto unique = [](std::map<std::string, int>& seen, const UString& name) {
        const int repeat = ++seen[name.c_str()];
        return repeat == 1 ? name : UString::Format("%s:%d", name.c_str(), repeat);
    };
    for (PaDeviceIndex i = 0; i < count; ++i) {
        const PaDeviceInfo* info = pa.GetDeviceInfo(i);
        if (!info)
            break;
        const UString name(info->name ? info->name : "");
        const int rate = int(info->defaultSampleRate);
        // A device with both sides is added twice, once per direction; 16 and 32 mark the system's
        // default output and input.
        if (info->maxOutputChannels > 0)
            m_catalogue->AddDevice(i, unique(outputNames, name), 1 | (i == defaultOutput ? 16 : 0),
                info->maxOutputChannels, rate, nullptr);
        if (info->maxInputChannels > 0)
            m_catalogue->AddDevice(i, unique(inputNames, name), 2 | (i == defaultInput ? 32 : 0),
                info->maxInputChannels, rate, nullptr);
    }
}

bool AudioStreamPA::Start()
{
    if (!m_stream)
        return false;
    // Counted from zero before the start: the device thread may run callbacks before
    // StartStream returns.
    m_frameCounter = 0;
    const PaError error = GetPortAudioCalls().StartStream(m_stream);
    if (error == paNoError) {
        m_running = true;
        return true;
    }
    // A stream that is already running also gives false, but without a warning, and m_running
    // keeps its value.
    if (error != paStreamIsNotStopped)
        LogError("Failed to start audio (0x%08x: %s).", error);
    return false;
}

// The stream stays open, so Start can run it again, counting from zero.
bool AudioStreamPA::Stop()
{
    if (m_stream)
        GetPortAudioCalls().StopStream(m_stream);
    m_running = false;
    return true;
}

bool AudioStreamPA::IsActive()
{
    // IsStreamActive gives 1, 0 or a negative error, so an error counts as inactive.
    return m_stream && m_running && GetPortAudioCalls().IsStreamActive(m_stream) == 1;
}

// Frames handled since Start. The 32-bit count wraps, at 48000 Hz after about 24.9 hours, so
// compare positions by unsigned difference. Relaxed order is enough because no other data is
// published through the counter.
uint32_t AudioStreamPA::GetPosition()
{
    return m_stream ? m_frameCounter.load(std::memory_order_relaxed) : 0;
}

double AudioStreamPA::GetInputVolume(int, int, int)
{
    double volume = 1.0;
    // Without a card number, or when the level cannot be read, full volume is reported.
    if (m_inputCard >= 0 && GetAlsaCaptureVolume(m_inputCard, volume))
        return volume;
    return 1.0;
}

void AudioStreamPA::SetInputVolume(int, int, int, double volume)
{
    if (m_inputVolumeAllowed && m_inputCard >= 0)
        SetAlsaCaptureVolume(m_inputCard, volume);
}

// Runs on PortAudio's thread. The time spent is reported against the time the block lasts: 480
// frames at 48000 Hz allow 0.01 s.
int AudioStreamPA::Callback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
    PaStreamCallbackFlags flags, void* stream)
{
    if (flags & (paOutputUnderflow | paInputOverflow))
        NoteDropout();
    auto* self = static_cast<AudioStreamPA*>(stream);
    const auto start = std::chrono::steady_clock::now();
    const int result = self->OnCallback(input, output, frames, time);
    if (self->m_sampleRate > 0)
        NoteAudioCallback(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            double(frames) / double(self->m_sampleRate));
    return result;
}

int AudioStreamPA::OnCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time)
{
    // The frame counter does not advance while there is no client.
    if (!m_client)
        return paContinue;
    if (output && m_openOutputChannels > 0) {
        float* out = static_cast<float*>(output);
        const int channels = m_openOutputChannels;
        // Two open channels always mean pair 0, since a higher pair opens at least four. The
        // device buffer then has the client's layout and is filled in one call, whatever its size.
        if (channels == 2) {
            m_client->Render(this, out, frames);
        } else {
            // Through the staging buffer: a mono device gets the mean of left and right, a
            // multichannel one the pair's channels and silence elsewhere.
            const int left = 2 * m_outputPair;
            // With 4096 staging frames, a request for 10000 is rendered as 4096, 4096 and 1808.
            for (unsigned long done = 0; done < frames;) {
                const unsigned long n = std::min<unsigned long>(frames - done, m_stagingFrames);
                float* staging = m_outputStaging.get();
                m_client->Render(this, staging, n);
                float* to = out + done * channels;
                if (channels == 1) {
                    for (unsigned long i = 0; i < n; ++i)
                        to[i] = (staging[i * 2] + staging[i * 2 + 1]) * 0.5f;
                } else {
                    // Only two channels are written below, so the rest must be silenced here. For
                    // pair 1 the samples go to channel offsets 2 and 3 of each frame.
                    std::fill(to, to + n * channels, 0.0f);
                    for (unsigned long i = 0; i < n; ++i) {
                        to[i * channels + left] = staging[i * 2];
                        to[i * channels + left + 1] = staging[i * 2 + 1];
                    }
                }
                done += n;
            }
        }
    }
    if (input && m_openInputChannels > 0) {
        // The client sees the pair as two channels.
        const int delivered = m_inputPair > 0 ? 2 : m_openInputChannels;
        // The exchange lets the warning through once per Initialize, not on every callback.
        if (delivered != m_channels && m_warnOnce.exchange(false))
            wxLogWarning("Input channels mismatch!\nExpected %d, got %d\nAudio will be distorted!", int(m_channels),
                delivered);
        const float* in = static_cast<const float*>(input);
        // Input frames are interleaved over all opened channels: the stride steps from frame to
        // frame and the offset skips the channels before the pair.
        const int stride = m_openInputChannels;
        const int first = 2 * m_inputPair;
        const int copied = std::min<int>(delivered, 2);
        const double start = time ? time->inputBufferAdcTime : 0.0;
        for (unsigned long done = 0; done < frames;) {
            const unsigned long n = std::min<unsigned long>(frames - done, m_stagingFrames);
            float* staging = m_inputStaging.get();
            const float* from = in + done * stride;
            for (unsigned long i = 0; i < n; ++i)
                for (int c = 0; c < copied; ++c)
                    staging[i * copied + c] = from[i * stride + first + c];
            // Each piece carries its own capture time: at 48000 Hz a second piece starting at
            // frame 4096 is stamped about 0.085 s after the first.
            m_client->Capture(this, staging, n, start + (m_sampleRate > 0 ? double(done) / m_sampleRate : 0.0));
            done += n;
        }
    }
    // Added once per callback even in duplex mode, and after the client's calls, so GetPosition
    // called from Render or Capture gives the position where this block starts.
    m_frameCounter.fetch_add(uint32_t(frames), std::memory_order_relaxed);
    return paContinue;
}
