// AudioMixer: the session (or a clip, a region or one audio file) as one stream of interleaved
// double frames. It owns one Voice per track, sums the voices block by block, applies the master
// track's gain, pan and effect chain with latency compensation, computes the master meter values
// of the meter mode, feeds an optional loudness meter and converts the mix to dithered 16-bit or
// packed 24-bit samples. The playback buffer, the scrub resampler and the export worker read it
// as an AudioSource; it reports nothing and opens no device.
//
// One thread at a time reads a mixer. It reads tracks and regions that the UI thread changes
// only under the engine's lock; the tracks it plays are fixed when it is made (or by
// SetTrackSinks).
#pragma once

#include "AudioFiles/Streams/AudioSource.h"
#include "Effects/Dsp/Biquad.h"
#include "ObjectModel/Elements/Element.h"

#include <cstdint>
#include <memory>
#include <vector>

class AudioFile;
class AudioSink;
class Object;
class QuillstoneLU;
class Track;
class Voice;

// The master meter's ballistics per sample: 98 % of a rise in 5 ms, a fall of 20 dB in 1.7 s.
// Every session mixer recomputes them from the current sample rate.
struct MeterBallistics {
    double attack = 0.0152;
    double release = 0.99998;
};
MeterBallistics& GetMeterBallistics();

class AudioMixer : public N::Element, public AudioSource {
public:
    static constexpr uint64_t kBlockFrames = 1024;
    static constexpr int32_t kNoiseTableFrames = 262144;
    static constexpr int32_t kNoiseTotalFrames = 263168;

    // The session mixer over the current session's tracks.
    explicit AudioMixer(int channels);
    // A clip (its regions on mixer tracks by their track numbers) or any other region alone.
    AudioMixer(Object* object, int channels);
    // One file starting at startMs on a mixer track; the loudness meter (not owned) is fed.
    AudioMixer(AudioFile* file, int startMs, int channels, QuillstoneLU* meter);
    ~AudioMixer() override;

    // Replaces the voices by one voice per session track index, each writing to its sink;
    // the mixer then produces no mix of its own.
    void SetTrackSinks(const std::vector<int>& tracks, const std::vector<AudioSink*>& sinks);
    // Renders the voices ahead of the reader on worker threads, a run of blocks at a time, each
    // voice always on the same thread, while every voice renders by position alone
    // (Voice::RendersByPosition); the mix is the same as without. For a reader that goes through
    // the session block by block while the tracks stay fixed, such as the export.
    void SetRenderAhead(bool on);
    // The loudness meter, made (and owned) when there is none.
    QuillstoneLU* GetLoudnessMeter();
    // The mixer track of the number, made with the missing tracks below it.
    Track* GetTrack(int number);

    uint64_t ReadDouble(double* buffer, uint64_t frames, int64_t position) override;
    uint64_t Read(int16_t* buffer, uint64_t frames, int64_t position) override;
    uint64_t Read24(uint8_t* buffer, uint64_t frames, int64_t position) override;

    Track* GetMasterTrack() const { return m_master; }
    const std::vector<Voice*>& GetVoices() const { return m_voices; }
    const std::vector<Track*>& GetOwnTracks() const { return m_ownTracks; }
    bool IsPerTrack() const { return m_perTrack; }
    int64_t GetFirstPosition() const { return m_firstPosition; }
    int64_t GetNextExpected() const { return m_nextExpected; }
    const double* GetMeterLevels() const { return m_levels; }

private:
    void BuildVoices();
    void DeleteVoices();
    // Grows the mix buffer to hold frames frames.
    double* TakeMixBuffer(uint64_t frames);
    void Mix(double* out, uint64_t frames, int64_t position);
    void RenderVoice(Voice* voice, uint64_t frames, int64_t position);
    // The voices' sum of one block from the blocks rendered ahead (rendering them first when
    // they are not there), valid until the next read; null when the voices cannot be rendered
    // ahead.
    const double* MixAhead(uint64_t frames, int64_t position, size_t* produced);
    struct Ahead;
    // The noise table of the output width (type 2: 16-bit, 3: 24-bit), made on first use.
    const double* GetNoise(int type);
    // Noise index of the first sample of a block at position.
    int64_t NoiseIndex(int64_t position) const;

    std::unique_ptr<double[]> m_mix;
    uint64_t m_mixFrames = 0;
    uint64_t m_jobFrames = 0;
    int64_t m_firstPosition = -1;
    int64_t m_nextExpected = -1;
    std::unique_ptr<double[]> m_chainOut;
    double* m_noise = nullptr; // freed with free()
    double m_levels[2] = { 0, 0 };
    std::unique_ptr<Biquad> m_vu;
    bool m_ownsMeter = false;
    QuillstoneLU* m_meter = nullptr;
    bool m_perTrack = false;
    std::vector<Track*> m_ownTracks;
    std::vector<Voice*> m_voices;
    std::unique_ptr<Ahead> m_ahead; // made at the first block read ahead
    bool m_renderAhead = false;
    Track* m_master = nullptr;
};
