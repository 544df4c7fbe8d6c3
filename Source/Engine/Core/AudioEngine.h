// AudioEngine: the one owner of the audio device stream and of everything its real-time callback
// reads: the session mixer used for playback, the playback ("Play") and preview ("Listen") disk
// buffers, the scrub resampler and the varispeed stretcher. It is the stream's client: Render
// runs on the device thread under the render mutex; every other call comes from the UI thread.
//
// Units: the play position, range and skip range are frames at the device rate; wind and scrub
// move the play position in mixer frames (session rate). Milliseconds convert with
// frames = ms x rate / 1000.
//
// The device stream comes from a factory (AudioStreamPA by default) that tests replace.
#pragma once

#include "AudioFiles/Streams/AudioStream.h"
#include "Effects/Dsp/Biquad.h"

#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class AudioBuffer;
class AudioDevices;
class AudioSink;
struct ExportRun;
struct ID3ExportData;
struct WaveFormat;
namespace N {
class Element;
}
class AudioMixer;
class AudioSource;
class Object;
class Resampler;
class TimeStretch;
class VideoPlayer;

class AudioEngine : public AudioStream::Client {
public:
    static constexpr int64_t kBlockSize = 4096;
    static constexpr int64_t kNoEnd = 0x7ffffffffffff000LL;
    static constexpr int32_t kScrubIndex = 0x7fffffff;
    static constexpr int32_t kIdleTicks = 2000;
    static constexpr int64_t kScrubJump = 262144;
    static constexpr int64_t kPositionSlack = 220;
    static constexpr int64_t kNoTarget = -1;

    enum StreamMode { kOutput = 1, kInput = 2, kDuplex = 3 };
    using StreamFactory = AudioStream* (*)(AudioStream::Client* client, int sampleRate, int bufferFrames,
        bool stereo, int mode);
    // Replaces the factory (null restores AudioStreamPA).
    static void SetStreamFactory(StreamFactory factory);

    using PreviewCallback = void (*)(void* userData, int64_t previewEnd);

    AudioEngine();
    ~AudioEngine() override;
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    static AudioEngine* Get();

    // Device stream life.
    bool Create();
    bool Close();
    void Restart();
    void OnSessionChanged(bool force);
    void SetDevices(const wxString& outputName, const wxString& inputName);
    void GetDeviceNames(wxString& output, wxString& input, wxArrayString& outputs, wxArrayString& inputs);
    bool IsRecordingToFile() const;
    void CheckIdle();
    // Locks (or unlocks) both buffers' state mutexes, then the state mutex. A nested lock by
    // the owning thread has no effect, nor has its matching unlock.
    bool Lock(bool lock);

    // Playback.
    bool Play(int startMs, int rangeStartMs, int rangeEndMs, bool skip);
    void SetPlayRange(int startMs, int endMs);
    void Stop();
    bool IsPlaying();
    uint64_t GetPosition();
    void Wind(int positionMs, int index, int step);
    void Scrub(int targetMs);
    bool SetVarispeed(double ratio);
    bool PreviewRegion(Object* region, PreviewCallback callback, void* userData);
    void StartPreview(AudioSource* source, int64_t start, int64_t length);
    void StopPreview();
    uint64_t GetPreviewPositionMs() const;
    void SetVideoPlayer(VideoPlayer* player) { m_videoPlayer = player; }

    bool Render(AudioStream* stream, float* output, uint64_t frames) override;
    bool Capture(AudioStream* stream, float* input, uint64_t frames, double inputTime) override;

    // The arithmetic of wind, shuttle and scrub, for the render path and tests.
    // The wind table speed of |index| 0..4 (0 beyond).
    static double WindTableSpeed(int index);
    // The wind speed of a wind started at index with step (negative below index 1).
    static double WindSpeed(int index, int step);
    // One shuttle step from speed s (> 0) in direction backward; may flip the direction.
    static double ShuttleStep(double s, int index, bool& backward);
    struct ScrubStep {
        int64_t jumpTo = -1;      // the new play position, -1 to keep it
        double speed = 0;         // unit speed (1.0 normal), 0 for silence
        uint64_t renderFrames = 0; // frames the resampler renders; the rest is silence
    };
    // One scrub buffer towards target from position; current is the unit speed in use.
    static ScrubStep ComputeScrub(int64_t target, int64_t position, bool forward, double current, uint64_t frames);

    // State, for the transport and tests.
    AudioStream* GetStream() const { return m_stream.get(); }
    AudioBuffer* GetPlaybackBuffer() const { return m_playBuffer.get(); }
    AudioMixer* GetMixer() const { return m_mixer.get(); }
    int64_t GetDeviceRate() const { return m_deviceRate; }
    double GetRateRatio() const { return m_rateRatio; }
    int64_t GetPlayPosition() const { return m_playPosition.load(); }
    int64_t GetRangeStart() const { return m_rangeStart.load(); }
    int64_t GetRangeEnd() const { return m_rangeEnd.load(); }
    int64_t GetScrubTarget() const { return m_scrubTarget.load(); }
    int32_t GetWindIndex() const { return m_windIndex.load(); }
    double GetWindSpeed() const { return m_windSpeed.load(); }
    double GetScrubSpeed() const { return m_scrubSpeed.load(); }
    int32_t GetIdleCounter() const { return m_idleCounter; }
    bool GetKeepRunning() const { return m_keepRunning.load(); }
    const Biquad& GetInputFilter() const { return m_inputFilter; }

private:
    AudioStream* MakeStream();
    void MakeMixer();
    void MakePlaybackBuffer();
    void DeletePlaybackBuffer();
    void MakeScrubResampler();
    void DeleteReaders();
    void SetScrubSpeed(double speed);
    int64_t FramesOf(int ms, int64_t rate) const { return int64_t(ms) * rate / 1000; }
    int64_t WindPosition();
    void RenderNormal(float* output, uint64_t frames);
    bool RenderWind(float* output, uint64_t frames);
    // The recording half's calls; they do nothing without track streams.
    void StopRecording() { }
    void OpenTrackStreams(bool) { }
    void MixMonitorInput(float*, uint64_t) { }

    wxMutex m_stateMutex;
    wxMutex m_renderMutex;
    wxMutex m_recordMutex;
    wxMutex m_converterMutex;
    wxMutex m_monitorMutex;
    wxMutex m_meterMutex;

    std::unique_ptr<AudioMixer> m_mixer;
    std::unique_ptr<AudioStream> m_stream;
    AudioDevices* m_catalogue;
    bool m_duplex = false;
    std::atomic<AudioSource*> m_previewSource{nullptr};
    std::unique_ptr<AudioMixer> m_previewMixer;
    std::atomic<PreviewCallback> m_previewCallback{nullptr};
    void* m_previewUserData = nullptr;
    int64_t m_deviceRate;
    int64_t m_blockSize = kBlockSize;
    std::atomic<int64_t> m_playPosition{0};
    std::atomic<int64_t> m_rangeStart{0};
    std::atomic<int64_t> m_rangeEnd{0};
    std::atomic<int64_t> m_previewPosition{0};
    std::atomic<int64_t> m_previewEnd{0};
    std::atomic<int64_t> m_streamOffset{0};
    std::atomic<int64_t> m_scrubTarget{kNoTarget};
    std::atomic<int64_t> m_skipStart{0};
    std::atomic<int64_t> m_skipLength{0};
    std::atomic<int32_t> m_windIndex{0};
    int32_t m_idleCounter = 0;
    std::unique_ptr<Resampler> m_scrubResampler;
    AudioSource* m_scrubSource = nullptr;
    std::atomic<double> m_scrubSpeed{1.0}; // what the resampler was last set to
    double m_rateRatio = 1.0;
    std::atomic<double> m_windSpeed{0.0};
    std::unique_ptr<TimeStretch> m_stretcher;
    std::atomic<double> m_varispeed{0.0};
    Biquad m_inputFilter;
    double m_inputMeter[4] = { 0, 0, 0, 0 };
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_keepRunning{false};
    bool m_stayOpen = true;
    bool m_trackStreams = false;
    bool m_phaseInverted = false;
    bool m_monoInput = false;
    std::atomic<bool> m_armed{false};
    bool m_recording = false;
    int32_t m_monitorDevice = -1;
    int32_t m_monitorChannel = 0;
    std::unique_ptr<AudioBuffer> m_playBuffer;
    std::unique_ptr<AudioBuffer> m_previewBuffer;
    VideoPlayer* m_videoPlayer;
    // Nested Lock calls by the owning thread.
    std::atomic<std::thread::id> m_lockOwner{};
    int32_t m_lockDepth = 0;
    AudioBuffer* m_lockedPlay = nullptr;
    AudioBuffer* m_lockedPreview = nullptr;

    // ---- Export (Engine/Export) ----------------------------------------------------------------
    // Renders the mix, or parts of it, into files on the "Bounce" worker while the progress
    // display runs. The request operations come from the UI thread, which also copies the
    // metadata, markers and cover the writers need; the worker holds the state mutex for its whole
    // run. Declared last, so that an engine going away waits for a running export first.
public:
    // One file: the range of the session (ms) in the format (null: 16-bit stereo WAV at the
    // session rate), normalised to the loudness target (LUFS, 0: none).
    bool Export(const wxString& path, int32_t startMs, int32_t lengthMs, WaveFormat* options, double loudness);
    // One file per entry: clips (null: the session), start times, lengths and markers (null, or
    // the all-ones pointer value, for none) run in parallel to the names. True when the worker
    // was started.
    bool ExportFiles(const std::vector<Object*>* clips, const wxArrayString& names, const std::vector<int32_t>& starts,
        const std::vector<int32_t>& lengths, const std::vector<N::Element*>& markers, WaveFormat* options,
        double loudness);
    // One file per track index (names[k] for tracks[k]), all rendered in one pass over the range.
    bool ExportTracks(const std::vector<int32_t>& tracks, const wxArrayString& names, int32_t startMs,
        int32_t lengthMs, WaveFormat* options, double loudness);
    // The writer of one exported file for the format; frames (at the session rate) may be
    // replaced. item: the file's metadata element of a multi-file export, or null. tags: the UI
    // thread's copy of what an MP3 file's tag holds (null: no tag). Null, after its message,
    // when no writer could be made. The caller finishes and deletes the sink.
    static AudioSink* CreateSink(const wxString& path, uint64_t startFrame, uint64_t& frames, WaveFormat* options,
        N::Element* item, const ID3ExportData* tags = nullptr);
    bool IsExporting() const;
    // Waits until a running export has ended (tests, shutdown).
    void WaitForExport();
    class WorkerThread;

private:
    struct ExportRunDeleter {
        void operator()(ExportRun* run) const;
    };
    // The worker body.
    void ThreadFunc();
    bool StartExport(const wxString& linkText);
    std::unique_ptr<ExportRun, ExportRunDeleter> m_export;
    // ---- end of export -------------------------------------------------------------------------
};
