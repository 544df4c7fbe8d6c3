/*
 * Sums voices into blocks of doubles, applies the master's gain, pan and effects, and feeds the
 * meters. ReadDouble shifts the position by the effects' latency and calls Mix; Read and Read24
 * dither its result to 16 or 24 bits. With render-ahead on, a pipeline of threads computes the
 * voices' sum in advance and Mix picks it up. Consecutive positions are the normal case: a jump
 * resets meter and effect state and restarts the pipeline. The voices are shared with the
 * pipeline's threads, which must be idle or gone before anyone else renders or deletes them.
 */
#include "Engine/Mixer/AudioMixer.h"

#include "AudioFiles/Streams/AudioSink.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Dsp/DitherNoise.h"
#include "Effects/Dsp/MeterHistory.h"
#include "Effects/Loudness/QuillstoneLU.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Engine/Mixer/Voice.h"
#include "Foundation/Audio/MeterMode.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Clip.h"
#include "Session/Tracks/Track.h"
#include "Session/Tracks/VRegion.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <thread>

namespace {

const UString& MixerTag()
{
    static const UString tag("AudioMixer");
    return tag;
}

// The sample rate of a region's file (opened first when still unknown); 0 when it has none.
int RegionFileRate(Region* region)
{
    // A virtual region takes the rate of its first sub-region's file, or 0 without one. A plain
    // region without a file gives -1, which the caller takes as "keep the rate found so far",
    // whereas 0 replaces it.
    if (auto* virtualRegion = dynamic_cast<VRegion*>(region)) {
        const Region::List& subRegions = virtualRegion->GetRegions();
        region = subRegions.empty() ? nullptr : subRegions.front();
        if (!region || !region->GetFile())
            return 0;
    }
    AudioFile* file = region ? region->GetFile() : nullptr;
    if (!file)
        return -1;
    if (file->GetSampleRate() == 0)
        file->Open(file->GetName(), AudioFile::kOpenAnyRate);
    return file->GetSampleRate();
}

// Guards every call of the AVX2 functions, whose instructions would stop the program on a
// processor without them.
const bool g_haveAvx2 = __builtin_cpu_supports("avx2");

// Stereo frames times the channel gains into out, with the channel peaks (a gain of 1 multiplies
// exactly; a NaN leaves the peak as std::max does).
__attribute__((target("avx2"))) size_t CopyWithPeaksAvx2(
    const double* in, double* out, size_t frames, const double* gains, double* peaks)
{
    // One register holds two stereo frames as left, right, left, right, so the gains repeat in
    // that order.
    const __m256d gain = _mm256_setr_pd(gains[0], gains[1], gains[0], gains[1]);
    const __m256d signBit = _mm256_set1_pd(-0.0);
    __m256d peak = _mm256_setzero_pd();
    size_t i = 0;
    for (; i + 2 <= frames; i += 2) {
        const __m256d y = _mm256_mul_pd(_mm256_loadu_pd(in + 2 * i), gain);
        _mm256_storeu_pd(out + 2 * i, y);
        // Clearing the sign bit gives the absolute value. The old peak must be the second operand,
        // because the instruction returns that one when either is NaN.
        peak = _mm256_max_pd(_mm256_andnot_pd(signBit, y), peak);
    }
    // Folds the second frame's pair onto the first, leaving left in the low half and right in the
    // high half.
    const __m128d pair = _mm_max_pd(_mm256_castpd256_pd128(peak), _mm256_extractf128_pd(peak, 1));
    peaks[0] = _mm_cvtsd_f64(pair);
    peaks[1] = _mm_cvtsd_f64(_mm_unpackhi_pd(pair, pair));
    // An even count: of 7 frames 6 are done here, and the caller's scalar loop does the last,
    // carrying on with these peaks.
    return i;
}

void CopyWithPeaks(const double* in, double* out, size_t frames, const double* gains, double* peaks)
{
    peaks[0] = peaks[1] = 0;
    size_t i = g_haveAvx2 ? CopyWithPeaksAvx2(in, out, frames, gains, peaks) : 0;
    for (; i < frames; ++i)
        for (int c = 0; c < 2; ++c) {
            const double y = in[2 * i + size_t(c)] * gains[c];
            out[2 * i + size_t(c)] = y;
            peaks[c] = std::max(peaks[c], std::fabs(y));
        }
}

} // namespace

// Blocks rendered ahead as a pipeline over a ring of runs of blocks: stage g renders its group
// of voices into every block of a run exactly as Mix does (each voice adding onto the sum of the
// voices before it), then hands the run to stage g + 1; the reader takes finished runs. Every
// voice stays on one thread, and a run's blocks are summed in the voices' order.
struct AudioMixer::Ahead {
    static constexpr int64_t kBlocks = 16;
    static constexpr int64_t kRuns = 24; // more than the stages, so that every stage has work
    // With 3 stages, run 2 is queued at 128, stands at 129 after the first stage and is finished
    // at 131. The run number also tells apart the runs that share a slot: runs 0 and 24 both use
    // slot 0, but start at 0 and 1536. The stage count must stay below 64, or one run's values
    // would reach into the next one's.
    static constexpr int32_t kStages = 64; // progress = run * kStages + stages done

    struct Run {
        int64_t start = -1; // position of the first block
        std::vector<double> mix;
        int64_t produced[kBlocks] = {};
        unsigned csr = 0;
        // 32 bits, which the futex waits on directly.
        std::atomic<int32_t> progress { -1 };
    };

    Ahead(const std::vector<Voice*>& voices, int channels, size_t threads)
        : m_voices(voices)
        , m_samples(size_t(kBlockFrames) * size_t(channels))
    {
        const size_t stages = std::max<size_t>(1, std::min(threads, voices.size()));
        // Splits the voices into nearly equal neighbouring groups: 10 voices over 4 stages give
        // the bounds 0, 2, 5, 7, 10.
        for (size_t g = 0; g < stages; ++g)
            m_groups.push_back(voices.size() * g / stages);
        m_groups.push_back(voices.size());
        for (Run& run : m_runs)
            run.mix.resize(size_t(kBlocks) * m_samples);
        // Started last, since the workers read the groups and buffers without a lock. Every
        // progress is still -1, so they all wait for the first Arm.
        for (size_t g = 0; g < stages; ++g)
            m_workers.emplace_back([this, g] { Work(g); });
    }

    ~Ahead()
    {
        Drain();
        m_stop.store(true);
        // A worker waits on a run's progress: a change wakes it to see the stop.
        for (Run& run : m_runs) {
            // No stage waits for this value, so a woken worker tests m_stop, which was set before,
            // and leaves.
            run.progress.store(INT32_MIN);
            run.progress.notify_all();
        }
        for (std::thread& worker : m_workers)
            worker.join();
    }

    int64_t Stages() const { return int64_t(m_groups.size()) - 1; }

    // Queues run number q at start.
    void Arm(int64_t q, int64_t start)
    {
        // The slot must be finished and read by now. All fields are filled before progress is
        // stored, because that store hands the run to stage 0.
        Run& run = m_runs[q % kRuns];
        run.start = start;
        // The queuing thread's floating-point modes travel with the run, so the workers round and
        // treat tiny numbers as that thread would.
        run.csr = _mm_getcsr();
        std::fill(run.produced, run.produced + kBlocks, 0);
        m_armed = q + 1;
        run.progress.store(int32_t(q) * kStages);
        run.progress.notify_all();
    }

    // Waits until run q is finished.
    Run& Finished(int64_t q)
    {
        Run& run = m_runs[q % kRuns];
        // The value the last stage stores. Earlier stages change progress too, so the wait can end
        // early and the value is tested again.
        const int32_t done = int32_t(q) * kStages + int32_t(Stages());
        for (int32_t v = run.progress.load(); v != done; v = run.progress.load())
            run.progress.wait(v);
        return run;
    }

    // Waits until every queued run is finished: no worker touches a voice after this.
    void Drain()
    {
        // Goes back at most kRuns runs: an older run's slot has been reused, and waiting for its
        // finished value would never end.
        for (int64_t q = std::max<int64_t>(m_consumed, m_armed - kRuns); q < m_armed; ++q)
            Finished(q);
        // With no current run, the next MixAhead call queues a fresh set.
        m_consumed = m_armed;
        m_current = -1;
    }

    void Work(size_t g)
    {
        const int64_t stage = int64_t(g);
        // Each stage takes the runs strictly by number, starting from 0. Run numbers must
        // therefore go on without a gap, even after a jump, or the workers would wait for a run
        // that never comes.
        for (int64_t q = 0;; ++q) {
            Run& run = m_runs[q % kRuns];
            const int32_t ready = int32_t(q) * kStages + int32_t(stage);
            for (int32_t v = run.progress.load(); v != ready; v = run.progress.load()) {
                if (m_stop.load())
                    return;
                run.progress.wait(v);
            }
            if (m_stop.load())
                return;
            const unsigned saved = _mm_getcsr();
            _mm_setcsr(run.csr);
            for (int64_t b = 0; b < kBlocks; ++b) {
                double* out = run.mix.data() + size_t(b) * m_samples;
                const int64_t position = run.start + b * int64_t(kBlockFrames);
                // Frames summed by the earlier stages. While it is 0 the voice is told that
                // nothing has been summed yet, which matters because the buffer still holds an
                // older run.
                int64_t produced = run.produced[b];
                for (size_t v = m_groups[g]; v < m_groups[g + 1]; ++v) {
                    const int64_t n = m_voices[v]->Render(out, kBlockFrames, position, produced == 0);
                    if (n > 0)
                        produced = std::max(produced, n);
                }
                run.produced[b] = produced;
            }
            _mm_setcsr(saved);
            // Passes the run to the next stage; from the last stage it is the value Finished waits
            // for. Nothing in the run may be touched after this.
            run.progress.store(ready + 1);
            run.progress.notify_all();
        }
    }

    std::vector<Voice*> m_voices;
    size_t m_samples;
    std::vector<size_t> m_groups; // stage g renders voices [m_groups[g], m_groups[g + 1])
    Run m_runs[kRuns];
    std::vector<std::thread> m_workers;
    std::atomic<bool> m_stop { false };
    int64_t m_armed = 0; // runs queued so far (run numbers only grow)
    int64_t m_consumed = 0; // runs before this one are finished and read
    int64_t m_current = -1; // the run being read
};

MeterBallistics& GetMeterBallistics()
{
    static MeterBallistics ballistics;
    return ballistics;
}

AudioMixer::AudioMixer(int channels)
    : N::Element(MixerTag())
{
    SetChannels(std::clamp(channels, 1, 2));
    SetSampleWidth(8);
    const uint64_t rate = GetCurrentSampleRate();
    SetSampleRate(int(rate));
    MeterBallistics& ballistics = GetMeterBallistics();
    // Per-sample factors. The attack leaves 2% of the gap after 5 ms: 240 samples at 48000 Hz,
    // about 0.0162 a sample. The release falls to a tenth in 1.7 s.
    ballistics.attack = 1.0 - std::pow(0.02, 1.0 / (0.005 * double(rate)));
    ballistics.release = std::pow(0.1, 1.0 / (1.7 * double(rate)));
    // Comes last, as each voice is given the channel count and rate set above.
    BuildVoices();
}

AudioMixer::AudioMixer(Object* object, int channels)
    : N::Element(MixerTag())
{
    SetChannels(std::clamp(channels, 1, 2));
    SetSampleWidth(8);
    int rate = 0;
    // The last region that reports a rate decides the mixer's rate; regions answering -1 leave it
    // alone.
    auto take = [&rate](Region* region) {
        const int fileRate = RegionFileRate(region);
        if (fileRate >= 0)
            rate = fileRate;
    };
    if (auto* clip = dynamic_cast<Clip*>(object)) {
        for (Region* region : clip->GetRegions()) {
            if (!region)
                continue;
            Track* track = GetTrack(std::max(region->GetTrack(), 0));
            // The mixer's own track gets a reference of its own, since the clip keeps holding the
            // region too.
            region->AddRef();
            track->push_back(region);
            take(region);
        }
    } else if (auto* region = dynamic_cast<Region*>(object)) {
        region->AddRef();
        GetTrack(0)->push_back(region);
        take(region);
    }
    SetSampleRate(rate);
    for (size_t i = 0; i < m_ownTracks.size(); ++i)
        m_voices.push_back(new Voice(m_ownTracks[i], int32_t(i), GetChannels(), uint64_t(rate)));
}

AudioMixer::AudioMixer(AudioFile* file, int startMs, int channels, QuillstoneLU* meter)
    : N::Element(MixerTag())
    , m_meter(meter)
{
    SetChannels(std::clamp(channels, 1, 2));
    SetSampleWidth(8);
    SetSampleRate(int(GetCurrentSampleRate()));
    Track* track = GetTrack(0);
    auto* region = new Region(0, file, startMs);
    region->SetId(0);
    track->push_back(region);
    m_voices.push_back(new Voice(track, 0, GetChannels(), uint64_t(GetSampleRate())));
}

AudioMixer::~AudioMixer()
{
    // The voices refer to the tracks and go before them; this also ends the pipeline's threads.
    DeleteVoices();
    for (Track* track : m_ownTracks)
        track->Release();
    if (m_ownsMeter)
        delete m_meter;
    std::free(m_noise);
}

Track* AudioMixer::GetTrack(int number)
{
    number = std::max(number, 0);
    // Fills the gap up to the number: asking for track 3 first makes tracks 0, 1 and 2 as well.
    while (int(m_ownTracks.size()) <= number)
        m_ownTracks.push_back(new Track(UString(), int32_t(m_ownTracks.size()), Track::kSoloSuspended));
    return m_ownTracks[size_t(number)];
}

void AudioMixer::DeleteVoices()
{
    // The workers hold plain pointers to the voices, so they are joined before any voice is
    // deleted.
    m_ahead.reset();
    for (Voice* voice : m_voices)
        delete voice;
    m_voices.clear();
}

void AudioMixer::BuildVoices()
{
    DeleteVoices();
    m_master = nullptr;
    const Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
    for (Track* track : tracks)
        if (track && track->IsMaster())
            m_master = track;
    // The master gets no voice, but it still counts in the index, so a voice's number matches the
    // session's track index.
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i] && !tracks[i]->IsMaster())
            m_voices.push_back(new Voice(tracks[i], int32_t(i), GetChannels(), uint64_t(GetSampleRate())));
}

void AudioMixer::SetTrackSinks(const std::vector<int>& indices, const std::vector<AudioSink*>& sinks)
{
    DeleteVoices();
    m_master = nullptr;
    const Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
    const size_t count = std::min(indices.size(), sinks.size());
    for (size_t i = 0; i < count; ++i) {
        const int index = indices[i];
        // A pair with a bad index, an empty track or no sink is skipped without shifting the pairs
        // after it.
        if (index < 0 || size_t(index) >= tracks.size() || !tracks[size_t(index)] || !sinks[i])
            continue;
        auto* voice = new Voice(tracks[size_t(index)], index, sinks[i]->GetChannels(), uint64_t(GetSampleRate()));
        voice->SetSink(sinks[i]);
        m_voices.push_back(voice);
    }
    // From here on Mix renders each voice into its own sink and makes no sum.
    m_perTrack = true;
}

void AudioMixer::SetRenderAhead(bool on)
{
    m_ahead.reset();
    m_renderAhead = on;
}

const double* AudioMixer::MixAhead(uint64_t frames, int64_t position, size_t* produced)
{
    if (frames != kBlockFrames || m_voices.empty() || m_perTrack) {
        // The caller renders the voices itself: the workers let go of them first.
        if (m_ahead)
            m_ahead->Drain();
        return nullptr;
    }
    const int64_t runFrames = Ahead::kBlocks * int64_t(kBlockFrames);
    Ahead* ahead = m_ahead.get();
    // A run holds a position only if it lies inside the run and a whole number of blocks from its
    // start.
    auto holds = [&](int64_t q) {
        const int64_t start = ahead->m_runs[q % Ahead::kRuns].start;
        return position >= start && position < start + runFrames && (position - start) % int64_t(kBlockFrames) == 0;
    };
    if (ahead && ahead->m_current >= 0 && !holds(ahead->m_current)) {
        // On to the next run: the one read is queued again, further on.
        const int64_t q = ahead->m_current;
        // Reading on from run 5 with runs up to 28 queued: run 6 becomes current, and run 29 is
        // queued behind run 28 in slot 29 % 24 = 5, which was just read.
        if (q + 1 < ahead->m_armed && holds(q + 1)) {
            const int64_t last = ahead->m_runs[(ahead->m_armed - 1) % Ahead::kRuns].start;
            ahead->m_consumed = q + 1;
            ahead->m_current = q + 1;
            ahead->Arm(ahead->m_armed, last + runFrames);
        } else {
            ahead->Drain();
        }
    }
    if (!ahead || ahead->m_current < 0) {
        // The first block, or a jump: the pipeline starts here.
        if (!std::all_of(m_voices.begin(), m_voices.end(), [](const Voice* v) { return v->RendersByPosition(); })) {
            // A single voice without RendersByPosition rules the pipeline out, and Mix renders all
            // of them itself. This is asked at a start or jump, not for each block.
            m_ahead.reset();
            return nullptr;
        }
        if (!ahead) {
            // Leaves one core for the reading thread. An unknown core count comes back as 0 and
            // yields one worker; the limit of 8 keeps the stages well below kRuns and kStages.
            const size_t cores = std::max(std::thread::hardware_concurrency(), 2u) - 1;
            m_ahead = std::make_unique<Ahead>(m_voices, GetChannels(), std::min<size_t>(cores, 8));
            ahead = m_ahead.get();
        }
        // Continues the numbering instead of starting at 0, because the workers are already
        // waiting for exactly this number.
        const int64_t first = ahead->m_armed;
        for (int64_t k = 0; k < Ahead::kRuns; ++k)
            ahead->Arm(first + k, position + k * runFrames);
        ahead->m_consumed = first;
        ahead->m_current = first;
    }
    const Ahead::Run& run = ahead->Finished(ahead->m_current);
    const size_t block = size_t((position - run.start) / int64_t(kBlockFrames));
    const int64_t n = run.produced[block];
    *produced = size_t(std::max<int64_t>(n, 0));
    // Points into the run itself. It stays valid until the reader moves on and the slot is queued
    // again.
    return run.mix.data() + block * ahead->m_samples;
}

QuillstoneLU* AudioMixer::GetLoudnessMeter()
{
    // Only a meter made here is marked as owned; one passed to the constructor stays the caller's.
    if (!m_meter) {
        m_meter = new QuillstoneLU();
        m_ownsMeter = true;
    }
    return m_meter;
}

double* AudioMixer::TakeMixBuffer(uint64_t frames)
{
    // Grows with 200 frames to spare and never shrinks. Growing drops the old contents and makes
    // earlier pointers invalid.
    if (frames > m_mixFrames) {
        m_mix.reset(new double[size_t(frames + 200) * size_t(GetChannels())]());
        m_mixFrames = frames + 200;
    }
    return m_mix.get();
}

uint64_t AudioMixer::ReadDouble(double* buffer, uint64_t frames, int64_t position)
{
    PluginCollection* chain = m_master ? m_master->GetEffects() : nullptr;
    // Latency is made up for on whole blocks only, the same condition under which Mix runs the
    // effects.
    const int64_t latency = frames == kBlockFrames && chain ? chain->GetLatency() : 0;
    if (latency != 0) {
        const int64_t target = position + latency;
        if (m_nextExpected != target) {
            chain->Reset();
            // When Read or Read24 is the caller, this is the same memory as buffer. That works
            // because the priming blocks are thrown away and the real block is mixed last.
            double* mix = TakeMixBuffer(kBlockFrames);
            std::fill(mix, mix + kBlockFrames * size_t(GetChannels()), 0.0);
            // Primes the reset effects with the audio just before the target. If a block were 512
            // frames and the latency 700, s would take -324 and 188, so the next block begins at
            // exactly 700, with no gap.
            for (int64_t s = latency % int64_t(kBlockFrames) - int64_t(kBlockFrames); s < latency;
                 s += int64_t(kBlockFrames))
                Mix(mix, kBlockFrames, position + s);
        }
        Mix(buffer, kBlockFrames, target);
        m_nextExpected = target + int64_t(kBlockFrames);
    } else {
        Mix(buffer, frames, position);
    }
    return frames;
}

void AudioMixer::RenderVoice(Voice* voice, uint64_t frames, int64_t position)
{
    // The voice's own buffer holds one block: longer jobs go in pieces.
    double* own = voice->GetBuffer();
    // The pieces follow each other without a gap, and the last may be shorter.
    for (uint64_t done = 0; done < frames; done += kBlockFrames) {
        const uint64_t piece = std::min(kBlockFrames, frames - done);
        const int64_t at = position + int64_t(done);
        const int64_t n = voice->Render(own, piece, at, true);
        // Only frames the voice produced are written. Their place counts from the first position
        // ever mixed, so a mix starting at 48000 still begins at 0 in the sink.
        if (AudioSink* sink = voice->GetSink(); sink && n > 0)
            sink->Write(own, uint64_t(n), at - m_firstPosition, voice->GetChannels());
    }
}

void AudioMixer::Mix(double* out, uint64_t frames, int64_t position)
{
    // Read once, so a mode switched during the block takes effect only with the next one.
    const MeterModeFlags& modes = GetMeterModeFlags();
    const bool ballistic = modes.ballistic.load(std::memory_order_relaxed);
    const bool vu = modes.vu.load(std::memory_order_relaxed);
    const bool loudness = modes.loudness.load(std::memory_order_relaxed);
    const int channels = GetChannels();
    const size_t F = size_t(frames);

    // The filter smooths the absolute sample values in the meter loop. Update comes after the
    // parameters are set, and the filter is kept for later blocks.
    if (vu && !m_vu) {
        m_vu = std::make_unique<Biquad>();
        m_vu->Init(Biquad::LowPass);
        m_vu->frequency = 2.1;
        m_vu->q = 0.62;
        m_vu->outputFactor = 1.95;
        m_vu->Update();
    }
    if (m_firstPosition == -1)
        m_firstPosition = position;
    // After a jump the old levels and filter memory belong to other audio. In loudness mode the
    // levels are left as they are.
    if (position != m_nextExpected) {
        if (!loudness)
            m_levels[0] = m_levels[1] = 0;
        if (vu && m_vu)
            m_vu->Reset();
        m_nextExpected = position;
    }

    // Voices.
    if (m_perTrack) {
        m_jobFrames = frames;
        // Leaves early: out is not written, and master and meters are skipped.
        for (Voice* voice : m_voices)
            RenderVoice(voice, frames, position);
        return;
    }
    size_t produced = 0;
    // The voices' sum rendered ahead is read where it lies (copied only for what changes it).
    const double* ahead = m_renderAhead ? MixAhead(frames, position, &produced) : nullptr;
    if (!ahead) {
        for (Voice* voice : m_voices) {
            const int64_t n = voice->Render(out, frames, position, produced == 0);
            if (n > 0)
                produced = std::max(produced, size_t(n));
        }
    }
    m_nextExpected += int64_t(frames);
    // Silences what no voice reached. With a sum from the pipeline, the part before it is written
    // further down.
    std::fill(out + produced * size_t(channels), out + F * size_t(channels), 0.0);

    // Master gain and pan.
    double gains[2] = { 1.0, 1.0 };
    if (m_master) {
        // Volume is in decibels, and a positive pan raises the first channel: -6 dB with pan 0.5
        // gives about 0.752 and 0.251.
        const double g = std::pow(10.0, m_master->GetVolume() / 20.0);
        const double pan = channels == 1 ? 0.0 : m_master->GetPan();
        gains[0] = g * (1.0 + pan);
        gains[1] = g * (1.0 - pan);
    }
    // Whoever calls this sets both gains to 1 afterwards, so the output loop does not apply them a
    // second time.
    auto applyGains = [&](double* samples, size_t count) {
        if (gains[0] == 1.0 && gains[1] == 1.0)
            return;
        if (channels == 2) {
            for (size_t i = 0; i < count; ++i) {
                samples[2 * i] *= gains[0];
                samples[2 * i + 1] *= gains[1];
            }
        } else {
            for (size_t i = 0; i < count; ++i)
                samples[i] *= gains[0];
        }
    };

    // Master chain, on whole blocks only.
    double* source = out;
    PluginCollection* chain = m_master ? m_master->GetEffects() : nullptr;
    const bool chained = frames == kBlockFrames && chain && chain->GetCount() > 0;
    // Effects and loudness meter work on the samples in place, so the pipeline's read-only block
    // is copied first.
    if (ahead && (chained || loudness || m_meter)) {
        std::copy(ahead, ahead + produced * size_t(channels), out);
        ahead = nullptr;
    }
    if (chained) {
        // Holds the effects alive until Process has returned.
        chain->AddRef();
        applyGains(out, produced);
        std::fill(out + produced * size_t(channels), out + kBlockFrames * size_t(channels), 0.0);
        if (!m_chainOut)
            m_chainOut.reset(new double[size_t(channels) * (kBlockFrames + 100)]());
        std::fill(m_chainOut.get(), m_chainOut.get() + size_t(channels) * (kBlockFrames + 100), 0.0);
        double peakLeft = 0, peakRight = 0;
        // When Process returns false, source stays on out and the mix goes on without effects.
        if (chain->Process(uint64_t(position), out, m_chainOut.get(), kBlockFrames, uint32_t(channels) * 256,
                &peakLeft, &peakRight))
            source = m_chainOut.get();
        // Effects may sound on after the voices have ended, so the whole block counts from here.
        produced = kBlockFrames;
        gains[0] = gains[1] = 1.0;
        chain->Release();
    }

    // The level falls once per block, from 1.0 to 0.3 to 0.09, and the loop below lifts it again
    // to the highest filtered value.
    if (vu && m_levels[0] > 1e-8) {
        m_levels[0] *= 0.3;
        m_levels[1] *= 0.3;
    }
    if (loudness)
        GetLoudnessMeter();

    // Loudness meter.
    if (m_meter) {
        applyGains(source, produced);
        std::fill(source + produced * size_t(channels), source + F * size_t(channels), 0.0);
        m_meter->ProcessInterleaved(source, frames, channels);
        gains[0] = gains[1] = 1.0;
    }

    // Output and meters.
    const MeterBallistics& ballistics = GetMeterBallistics();
    const double attack = ballistics.attack;
    const double release = ballistics.release;
    double peaks[2] = { 0, 0 };
    const int meterChannels = channels == 2 ? 2 : 1;
    // Any sum still in the pipeline is read from there and lands in out only now, with the gains
    // applied on the way.
    const double* from = ahead ? ahead : source;
    if (channels == 2 && !ballistic && !vu) {
        // Peaks alone: both channels in one pass.
        CopyWithPeaks(from, out, produced, gains, peaks);
    } else {
    for (int c = 0; c < meterChannels; ++c) {
        const double gain = gains[c];
        double level = m_levels[c];
        double peak = 0;
        // Each channel has four values of filter memory, two inputs and two outputs, loaded here
        // and stored after the loop so the filter runs on across blocks.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        if (vu && m_vu) {
            x1 = m_vu->state[4 * c];
            x2 = m_vu->state[4 * c + 1];
            y1 = m_vu->state[4 * c + 2];
            y2 = m_vu->state[4 * c + 3];
        }
        for (size_t i = 0; i < produced; ++i) {
            const size_t k = i * size_t(channels) + size_t(c);
            const double y = gain == 1.0 ? from[k] : from[k] * gain;
            out[k] = y;
            const double a = std::fabs(y);
            peak = std::max(peak, a);
            // Decay comes first, then the rise towards a louder sample: with an attack of 0.016, a
            // level of 0.5 meeting a sample of 1.0 becomes 0.508.
            if (ballistic) {
                if (level > 1e-8)
                    level *= release;
                if (a > level)
                    level += (a - level) * attack;
            } else if (vu) {
                // The feedback terms are added, so a1 and a2 must already carry their sign.
                const double v = m_vu->b0 * a + m_vu->b1 * x1 + m_vu->b2 * x2 + m_vu->a1 * y1 + m_vu->a2 * y2;
                x2 = x1;
                x1 = a;
                y2 = y1;
                y1 = v;
                if (v > level)
                    level = v;
            }
        }
        if (vu && m_vu) {
            m_vu->state[4 * c] = x1;
            m_vu->state[4 * c + 1] = x2;
            m_vu->state[4 * c + 2] = y1;
            m_vu->state[4 * c + 3] = y2;
        }
        // The loop saw only the produced frames; the silent rest is decayed in one step, 100
        // missing frames by release to the power of 100.
        if (ballistic && produced < F && level > 1e-8)
            level *= std::pow(release, double(F - produced));
        m_levels[c] = level;
        peaks[c] = peak;
    }
    }
    // The history takes pairs, so mono shows the same value on both sides.
    if (channels == 1) {
        peaks[1] = peaks[0];
        if (ballistic || vu)
            m_levels[1] = m_levels[0];
    }

    MeterHistory& history = MeterHistory::Get();
    if (ballistic || vu) {
        history.PushQuad(-1, peaks[0], peaks[1], m_levels[0], m_levels[1]);
    } else if (loudness && m_meter) {
        // The peak is read and then lowered for the next block: 0.5 is followed by 0.4 and 0.32
        // unless the meter finds something louder.
        const double left = m_meter->runningPeak[0];
        m_meter->runningPeak[0] *= 0.8;
        double right = left;
        if (channels == 2) {
            right = m_meter->runningPeak[1];
            m_meter->runningPeak[1] *= 0.8;
        }
        history.PushQuad(-1, left, right, m_meter->shortTerm, m_meter->momentary);
    } else {
        history.PushQuad(-1, peaks[0], peaks[1], peaks[0], peaks[1]);
    }
    if (m_master)
        history.Push(m_master->GetNumber(), peaks[0], peaks[1]);
}

const double* AudioMixer::GetNoise(int type)
{
    // Generated once and kept for the mixer's life, in the type the first caller asked for.
    if (!m_noise)
        m_noise = DitherNoise(GetChannels(), type).Generate();
    return m_noise;
}

int64_t AudioMixer::NoiseIndex(int64_t position) const
{
    // The remainder of a negative position is negative in C++; adding the table length turns
    // position -1 into the last frame. A position thus gets the same starting index on each read.
    int64_t frame = position % kNoiseTableFrames;
    if (frame < 0)
        frame += kNoiseTableFrames;
    return frame * GetChannels();
}

namespace {

// One dithered 16-bit sample: 0 stays 0, others are rounded half away from zero by the sign of
// the undithered sample, after the noise is added.
inline int16_t Dither16(double s, double n)
{
    // Keeps digital silence silent instead of filling it with noise.
    if (s == 0.0)
        return 0;
    // Without noise, 0.5 becomes 16383.5 and is rounded to 16384, while -0.5 becomes -16384.
    double v = (s + n) * 32767.0;
    if (s > 0) {
        v = std::trunc(v + 0.5);
        return int16_t(std::min(v, 32767.0));
    }
    v = std::trunc(v - 0.5);
    return int16_t(std::max(v, -32768.0));
}

inline int32_t Dither24(double s, double n)
{
    if (s == 0.0)
        return 0;
    const double v = (s + n) * 8388607.0;
    if (s > 0)
        return int32_t(std::min(std::trunc(v + 0.5), 8388607.0));
    return int32_t(std::max(std::trunc(v - 0.5), -8388608.0));
}

// The same roundings four samples at a time: both directions computed and the right one taken.
// A NaN sample takes the negative side and becomes what the conversion makes of it, as above.
__attribute__((target("avx2"))) inline __m128i DitherValues(__m256d s, __m256d n, __m256d scale, __m256d high, __m256d low)
{
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d v = _mm256_mul_pd(_mm256_add_pd(s, n), scale);
    // The bound stands first because min and max return their second operand on NaN, which lets a
    // NaN through as the scalar code does.
    const __m256d up = _mm256_min_pd(high, _mm256_round_pd(_mm256_add_pd(v, half), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
    const __m256d down = _mm256_max_pd(low, _mm256_round_pd(_mm256_sub_pd(v, half), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
    const __m256d zero = _mm256_setzero_pd();
    const __m256d rounded = _mm256_blendv_pd(down, up, _mm256_cmp_pd(s, zero, _CMP_GT_OQ));
    const __m128i values = _mm256_cvttpd_epi32(rounded);
    // Exactly zero stays zero: the low halves of the 64-bit comparison masks clear those values.
    const __m256i isZero = _mm256_castpd_si256(_mm256_cmp_pd(s, zero, _CMP_EQ_OQ));
    const __m128i zeroMask
        = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(isZero, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    return _mm_andnot_si128(zeroMask, values);
}

__attribute__((target("avx2"))) size_t Dither16Avx2(const double* mix, const double* noise, int16_t* out, size_t count)
{
    const __m256d scale = _mm256_set1_pd(32767.0), high = _mm256_set1_pd(32767.0), low = _mm256_set1_pd(-32768.0);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i a = DitherValues(_mm256_loadu_pd(mix + i), _mm256_loadu_pd(noise + i), scale, high, low);
        const __m128i b = DitherValues(_mm256_loadu_pd(mix + i + 4), _mm256_loadu_pd(noise + i + 4), scale, high, low);
        // The low 16 bits of each value, as the scalar conversion keeps them.
        const __m128i packed = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
    // A multiple of 8: of 21 samples 16 are done here and the caller's scalar loop does 5.
    return i;
}

__attribute__((target("avx2"))) size_t Dither24Avx2(const double* mix, const double* noise, int32_t* out, size_t count)
{
    const __m256d scale = _mm256_set1_pd(8388607.0), high = _mm256_set1_pd(8388607.0), low = _mm256_set1_pd(-8388608.0);
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
            DitherValues(_mm256_loadu_pd(mix + i), _mm256_loadu_pd(noise + i), scale, high, low));
    return i;
}

} // namespace

uint64_t AudioMixer::Read(int16_t* buffer, uint64_t frames, int64_t position)
{
    double* mix = TakeMixBuffer(frames);
    const uint64_t got = ReadDouble(mix, frames, position);
    const double* noise = GetNoise(2);
    const int64_t wrap = int64_t(GetChannels()) * kNoiseTotalFrames;
    int64_t k = NoiseIndex(position);
    const size_t samples = size_t(frames) * size_t(GetChannels());
    // Runs that end where the noise table wraps.
    for (size_t i = 0; i < samples;) {
        // With 100 table values left and 256 samples to do, the runs are 100 and 156, so the
        // vector code never reads past the wrap.
        const size_t run = noise ? std::min<size_t>(samples - i, size_t(wrap - k)) : samples - i;
        // Vector code needs a noise table; without one, j starts at 0 and the scalar loop does the
        // whole run with zero noise.
        size_t j = noise && g_haveAvx2 ? Dither16Avx2(mix + i, noise + k, buffer + i, run) : 0;
        for (; j < run; ++j)
            buffer[i + j] = Dither16(mix[i + j], noise ? noise[k + int64_t(j)] : 0.0);
        i += run;
        k += int64_t(run);
        if (k >= wrap)
            k = 0;
    }
    return got;
}

uint64_t AudioMixer::Read24(uint8_t* buffer, uint64_t frames, int64_t position)
{
    double* mix = TakeMixBuffer(frames);
    const uint64_t got = ReadDouble(mix, frames, position);
    const double* noise = GetNoise(3);
    const int64_t wrap = int64_t(GetChannels()) * kNoiseTotalFrames;
    int64_t k = NoiseIndex(position);
    const size_t samples = size_t(frames) * size_t(GetChannels());
    constexpr size_t kPiece = 256;
    int32_t values[kPiece];
    for (size_t i = 0; i < samples;) {
        size_t run = noise ? std::min<size_t>(samples - i, size_t(wrap - k)) : samples - i;
        // The values pass through a small stack array, so a run also ends after 256 samples.
        run = std::min(run, kPiece);
        size_t j = noise && g_haveAvx2 ? Dither24Avx2(mix + i, noise + k, values, run) : 0;
        for (; j < run; ++j)
            values[j] = Dither24(mix[i + j], noise ? noise[k + int64_t(j)] : 0.0);
        uint8_t* out = buffer + 3 * i;
        for (j = 0; j < run; ++j) {
            // Three bytes, lowest first: -2 is stored as FE FF FF. The clamping to 24 bits means
            // the dropped top byte holds only copies of the sign.
            const uint32_t bits = uint32_t(values[j]);
            out[3 * j] = uint8_t(bits);
            out[3 * j + 1] = uint8_t(bits >> 8);
            out[3 * j + 2] = uint8_t(bits >> 16);
        }
        i += run;
        k += int64_t(run);
        if (k >= wrap)
            k = 0;
    }
    return got;
}
