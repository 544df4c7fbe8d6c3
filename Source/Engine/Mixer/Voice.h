// Voice: plays one track of the session into the mixer's blocks, or, nested inside a region
// reader, one virtual region (its sub-regions) or one region that carries an effect chain of its
// own. Per block it finds the (at most two) regions that sound, reads their files plainly,
// reversed or at a tape-like varispeed, shapes them with fades, the gain envelope, region, clip
// and track gains and the pan, sums them into the caller's buffer, runs the track's chain with
// latency compensation and an effect tail, and publishes the block's peaks on its meter channel.
//
// A voice runs on the thread that reads its mixer. It reads tracks and regions that the UI thread
// changes only under the engine's lock. A region reader holds a reference to the region it plays
// and hands the release of one it lets go to the UI thread, so a region is never freed under a
// reader and never deleted on an audio thread.
#pragma once

#include "AudioFiles/Streams/AudioSource.h"

#include <cstdint>
#include <memory>
#include <vector>

class AudioFile;
class AudioSink;
class PluginCollection;
class Region;
class Resampler;
class TimeStretch;
class Track;

// The S-curve of fades and envelope moves: 0 at 0, 0.5 at half the length, 1 at the length.
double FadeCurve(int64_t position, int64_t length);
// Playback gain in dB as a linear factor: -100 dB and below is silence, -6 dB exactly 0.5.
double PlaybackGain(double dB);

class Voice : public AudioSource {
public:
    static constexpr uint64_t kBlockFrames = 1024;
    // Frames an effect chain keeps running after its last output above 0.001.
    static constexpr int64_t kEffectTail = 220500;

    // Plays a region of a track (or of a virtual region) through one of the voice's two readers.
    class RegionReader {
    public:
        RegionReader() = default;
        ~RegionReader();
        RegionReader(const RegionReader&) = delete;
        RegionReader& operator=(const RegionReader&) = delete;

        // Prepares the reader for region over timeline frames [s, e) reading fileSource.
        void Setup(int64_t s, int64_t e, Region* region, AudioSource* fileSource);
        // Lets the region go and deletes the nested voice, the resampler and the time stretch.
        void Reset();
        // Reads n stereo frames at rel frames into the region; returns the frames read.
        uint64_t Read(double* buffer, uint64_t n, int64_t rel);
        // Computes the gain and its per-frame step for the n frames at rel.
        void UpdateGain(int64_t rel, uint64_t n, double offsetDb);

        bool HasAudio() const { return source || nested || tape; }
        // The file read as it is (no nested voice, tape, stretch or reversal), when it is an
        // audio file; null otherwise.
        AudioFile* PlainFile() const
        {
            return !nested && !tape && !stretch && !reverse && source && source == m_fileSource ? m_file : nullptr;
        }

        Region* region = nullptr; // counted
        AudioSource* source = nullptr;
        std::unique_ptr<Voice> nested;
        std::unique_ptr<Resampler> tape;
        std::unique_ptr<TimeStretch> stretch; // the source when there is one
        double (*fadeCurve)(int64_t, int64_t) = FadeCurve;
        bool reverse = false;
        int64_t sampleRate = 44100;
        int64_t start = 0;
        int64_t end = 0;
        int64_t offset = 0;
        int64_t expected = -1; // relative position the stretch or the tape continues from; -1: seek
        int64_t sourcePosition = 0;
        int64_t reverseEnd = 0;
        int64_t segmentStart = 0;
        int64_t segmentEnd = 0;
        double step = 0;
        int64_t fadeMargin = 0;
        double gain = 1.0;
        double tapeFactor = 1.0;

    private:
        friend class Voice;
        void Take(Region* newRegion);
        AudioSource* m_fileSource = nullptr; // the file source the reader was built for
        AudioFile* m_file = nullptr; // the same as an audio file, or null
        double m_ratio = 1.0;
        bool m_tapeFlag = false;
        double m_speed = 1.0; // the tape resampler's speed
    };

    // A track voice; number is the meter channel (the track's index in the session).
    Voice(Track* track, int32_t number, int channels, uint64_t sampleRate, bool ignoreMuteAndSolo = false);
    // A nested voice over a virtual region's sub-regions, or over one region's file through its
    // chain; always stereo, number -1.
    Voice(Region* virtualRegion, Region* effectsRegion, int channels, uint64_t sampleRate);
    ~Voice() override;

    // Renders frames at a timeline position into buffer (replace: overwrite, else add) or, with a
    // null buffer, into the voice's own buffer. Returns the frames produced.
    int64_t Render(double* buffer, uint64_t frames, int64_t position, bool replace) override;
    uint64_t ReadDouble(double* buffer, uint64_t frames, int64_t position) override;
    // Whether the voice renders every block from its position alone (plain file regions, no
    // effect chain, stretch or tape), so that blocks may be rendered ahead and on another thread.
    bool RendersByPosition() const;
    uint64_t Read(int16_t*, uint64_t, int64_t) override { return 0; }

    // The render buffer (1024 stereo frames), made on first use.
    double* GetBuffer();
    AudioSink* GetSink() const { return m_sink; }
    void SetSink(AudioSink* sink) { m_sink = sink; }
    Track* GetTrack() const { return m_track; }
    int32_t GetNumber() const { return m_number; }
    uint64_t GetFramesRendered() const { return m_framesRendered; }
    int64_t GetFadeMargin() const { return m_fadeMargin; }
    int64_t GetTailCountdown() const { return m_tail; }
    const RegionReader& GetReader(int index) const { return m_readers[index]; }

private:
    int64_t RenderBlock(double* buffer, uint64_t frames, int64_t position, bool replace, double* peaks);
    void UpdateReaders(int64_t position, uint64_t frames);
    PluginCollection* GetLatencyChain() const;

    Track* m_track = nullptr;
    AudioSink* m_sink = nullptr;
    int32_t m_number = -1;
    Region* m_virtualRegion = nullptr;
    Region* m_effectsRegion = nullptr;
    AudioSource* m_effectsSource = nullptr;
    bool m_ignoreMuteAndSolo = false;
    std::vector<double> m_scratch;
    std::unique_ptr<double[]> m_buffer;
    uint64_t m_framesRendered = 0;
    int64_t m_fadeMargin = 0;
    int64_t m_tail = 0;
    int64_t m_latency = 0;
    int64_t m_nextExpected = -1;
    RegionReader m_readers[2];
};
