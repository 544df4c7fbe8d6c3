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

#include "AudioFiles/Streams/AudioSink.h"
#include "AudioFiles/Streams/AudioStream.h"
#include "Effects/Dsp/Biquad.h"
#include "Engine/Core/AudioBuffer.h"
#include "Foundation/Text/UString.h"

#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AudioDevices;
class AudioFile;
class AudioSink;
struct ExportRun;
struct ExportSinkCopies;
struct WaveFormat;
namespace N {
class Element;
}
class AudioMixer;
class AudioSource;
class Object;
class QuillstoneLU;
class Region;
class Resampler;
class TimeStretch;
class Track;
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
    VideoPlayer* GetVideoPlayer() const { return m_videoPlayer; }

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
    // An input-only stream of a record multiplexer, from the same factory.
    AudioStream* MakeInputStream();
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

    // ---- Recording: track streams, multiplexers, input capture, monitoring and metering ------
    // (TrackStream.cpp, StreamMux.cpp, Recording.cpp, Capture.cpp)
public:
    struct StreamMux;

    // One track's (or one named input's) use of an input: attached to the multiplexer of its
    // device and pair, listed for monitoring or metering while armed, and writing a record file
    // while recording. The device and disk threads read it; the UI thread changes it under the
    // record and multiplexer mutexes.
    struct TrackStream {
        StreamMux* mux = nullptr;
        // Counted: the device thread may still meter the track after the session let it go
        // (a new or opened session), until the streams are deleted.
        Track* track = nullptr;
        double* meterValue = nullptr;
        Region* region = nullptr; // counted while recording
        AudioFile* file = nullptr; // counted while recording
        int32_t channel = 1; // 1 left (or mono), 2 right, 3 the pair
        int32_t recordChannel = 1;
        int32_t pairOffset = 0;
        std::atomic<int64_t> framesRecorded{0}; // device thread: frames captured since the start
        int64_t writePosition = 0; // disk thread: frames handed to the file
        int64_t converterPosition = 0;
        uint32_t startTime = 0;
        int32_t rebind = 0;
        int32_t mode = 0; // bit 1 listen, bit 2 meter
        UString inputName;
        // The region's file offset the first captured block asks for (ms; -1 = not yet), applied
        // to the region on the UI thread with the growth.
        std::atomic<int32_t> pendingOffset{-1};
        bool offsetApplied = false;
        int64_t unflushed = 0; // frames written since the file's buffer last went to disk
        int64_t missing = 0; // frames the file did not take in this take
    };

    // The input of one (device, channel pair): its input stream, its record ring and rate
    // converters, and the at most two track streams it feeds (left and right slot, or one pair).
    // The sink side (width 4, float32) takes a file converter's output; the writer side takes the
    // record ring's data on the ring's disk thread and writes the record files.
    struct StreamMux : public AudioSink, public AudioBuffer::Writer {
        explicit StreamMux(int device, int pair);
        ~StreamMux() override;
        uint64_t WriteNative(const void* data, uint64_t frames, int64_t position) override;
        void OnData(const void* data, uint64_t bytes, uint64_t ringSize) override;
        // One slot stream's share of frames into its file, with the once-a-second flush.
        void WriteToFile(TrackStream* stream, const float* data, uint64_t frames);
        bool HasAttachedStream() const { return slots[0] || slots[1]; }

        AudioStream* inputStream = nullptr; // the engine's stream when duplex, else ownStream
        std::unique_ptr<AudioStream> ownStream;
        TrackStream* slots[2] = { nullptr, nullptr };
        wxMutex mutex; // the own ring and the slots against the device thread
        std::mutex slotMutex; // the slots against the ring's disk thread
        int32_t device;
        int32_t pair;
        int32_t slotCount = 2;
        bool dirty = true;
        bool defaultInput = false;
        std::atomic<bool> samplesDelivered{false};
        bool recording = false; // the own ring counts what it is given (a take is running)
        std::unique_ptr<AudioBuffer> ownRing;
        AudioBuffer* activeRing = nullptr; // changed under the monitor mutex
        std::unique_ptr<Resampler> fileConverter;
        std::unique_ptr<Resampler> inputConverter; // owns the ring it feeds
        int64_t inputConverterPosition = 0;
        int32_t channelInUse = -1;
        uint64_t monitorReadOffset = 0x7fffffff;
        // Every monitored stream of one render reads the same recent input.
        uint64_t monitorPassOffset = 0;
        bool monitorPass = false;
        float dcOffset[2] = { 0.0f, 0.0f };
        int32_t blockCounter = 0;
    };

    // All track streams (owned), the monitor and meter lists (referring) and the multiplexers
    // (owned, kept when torn down).
    using TrackStreamList = std::vector<TrackStream*>;
    using MuxList = std::vector<std::unique_ptr<StreamMux>>;

    static constexpr uint32_t kRecordRingBytes = 1048576; // per channel
    static constexpr int32_t kNoMonitorOffset = 0x7fffffff;

    TrackStream* FindTrackStream(int trackIndex, bool create, const UString& name = UString());
    bool EnableTrackStream(int trackIndex, bool enable, int recordMode);
    bool RouteTrackInput(int trackIndex, int mode);
    bool SetTrackMode(int device, TrackStream* stream, int channel, int mode);
    bool UpdateTrackStreams();
    bool OpenTrackStreams(bool open, bool deleteAll = false);
    StreamMux* GetMux(int device, int pair);
    // How long CanRecord waits for an armed input's first samples (ms).
    static constexpr int kFirstSamplesWaitMs = 3000;
    bool CanRecord();
    bool StartRecord(int startMs);
    void StopRecording();
    bool TrackHasInput(int trackIndex);
    double GetTrackInputVolume(int trackIndex);
    double SetTrackInputVolume(int trackIndex, double volume);
    // Brings the regions being recorded up to what the device threads captured (UI thread; the
    // transport's timer reaches it through CheckIdle).
    void UpdateRecordRegions();

    // Adds one track stream's recent input to the stereo output (monitor mutex held).
    static void MixMonitorInput(float* output, uint64_t frames, AudioBuffer* ring, uint64_t& readOffset,
        int channels, int firstSample, int extraStride, int select);
    void SetRecordMode(int mode);
    int DetectRecordMode();

    // State, for the transport and tests.
    const TrackStreamList& GetTrackStreams() const { return m_trackStreamList; }
    const TrackStreamList& GetMonitorList() const { return m_monitorList; }
    const TrackStreamList& GetMeterList() const { return m_meterList; }
    const MuxList& GetMuxes() const { return m_muxList; }
    bool HasTrackStreams() const { return m_trackStreams; }
    bool IsArmed() const { return m_armed.load(); }
    bool IsRecording() const { return m_recording; }
    int GetRecordMode() const { return m_recordMode.load(); }
    bool IsAutomaticRecordMode() const { return m_automatic; }
    bool IsPhaseInverted() const { return m_phaseInverted; }
    bool IsMonoInput() const { return m_monoInput; }
    double GetLevelMaximum(int channel) const { return m_levelMax[channel & 1]; }
    int GetMonitoredDevice() const { return m_monitorDevice; }
    int GetMonitoredChannel() const { return m_monitorChannel; }
    // The four values registered as meter channel -1: meter left and right, peak left and right.
    const double* GetInputMeterValues() const { return m_inputMeter; }
    // The same for the tool strip, which reads them every tick and lowers them after reading
    // (atomically: the device thread raises them).
    double* GetInputMeterValues() { return m_inputMeter; }

private:
    void MixMonitorInput(float* output, uint64_t frames);
    void DetachTrackStream(TrackStream* stream);
    void TearDownMux(StreamMux* mux);
    void RemoveFromList(TrackStreamList& list, TrackStream* stream);
    void DeleteTrackStreams();
    int TrackIndexOf(const Track* track) const;
    void ApplyRegionGrowth(TrackStream* stream, StreamMux* mux);

    TrackStreamList m_trackStreamList;
    TrackStreamList m_monitorList;
    TrackStreamList m_meterList;
    MuxList m_muxList;
    std::atomic<int32_t> m_recordMode{-1};
    bool m_automatic = true;
    bool m_defaultInputTrack = false;
    double m_levelMax[2] = { -144.0, -144.0 };
    QuillstoneLU* m_inputLoudness = nullptr; // made on first use by the capture path
    // Keeps the lists' entries deleted when the engine goes.
    struct RecordingCleanup {
        AudioEngine* engine;
        ~RecordingCleanup();
    } m_recordingCleanup{ this };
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
    // replaced. item: the file's metadata element of a multi-file export, or null. copies: the UI
    // thread's copies of an MP3 file's tag, of an M4A file's tags, chapters and cover, and of
    // the session's video path (null: none of them). Null, after its message, when no writer
    // could be made. The caller finishes and deletes the sink.
    static AudioSink* CreateSink(const wxString& path, uint64_t startFrame, uint64_t& frames, WaveFormat* options,
        N::Element* item, const ExportSinkCopies* copies = nullptr);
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
