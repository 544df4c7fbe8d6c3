// The real-time input side: every input stream's callback runs Capture on its device thread
// (DC removal, levels and meters, the default input's automatic record mode, region growth, the
// record ring), and the output callback mixes the inputs being listened to into the output.
// Nothing here allocates except the input loudness meter on its first use; the only waits are
// the engine's short-held mutexes.
#include "Engine/Core/AudioEngine.h"

#include "Effects/Dsp/Resampler.h"
#include "Effects/Loudness/QuillstoneLU.h"
#include "Engine/Core/EngineGlobals.h"
#include "Foundation/Audio/MeterMode.h"
#include "Session/Tracks/Track.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace {

// Monotonic milliseconds cut to 32 bits. The count wraps after about 49.7 days and has no fixed
// zero, so a value means something only relative to another one from here.
uint32_t NowMs()
{
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// Published meter values only rise here; their readers lower them.
void Raise(double& value, double to)
{
    // The meter arrays are plain doubles shared between threads; atomic_ref keeps each access
    // whole. Relaxed order is enough, as no other data is published through these values.
    std::atomic_ref<double> published(value);
    if (to > published.load(std::memory_order_relaxed))
        published.store(to, std::memory_order_relaxed);
}

// The step per block by which the DC offset follows its input once the learning blocks are over.
constexpr float kDcNudge = 7.6296274e-6f;

// Full scale gives 0 dB and 0.1 gives -20 dB. Silence gets a finite -110, since log10(0) is minus
// infinity and would spoil the level differences taken in Capture.
double ToDb(double peak)
{
    return peak > 0 ? 20.0 * std::log10(peak) : -110.0;
}

} // namespace

// Handles one block on the device thread. The samples are corrected in place first, so the
// loudness meter, the record ring and the rate converter all receive the corrected audio. Returns
// false, with the input untouched, when no track streams exist or no multiplexer is bound to the
// stream.
bool AudioEngine::Capture(AudioStream* stream, float* input, uint64_t frames, double)
{
    if (!m_trackStreams || !stream)
        return false;
    // The cast is unchecked: the object bound to an input stream has to be a StreamMux.
    auto* mux = static_cast<StreamMux*>(stream->GetBoundObject());
    if (!mux)
        return false;
    mux->samplesDelivered = true;
    const int c = mux->GetChannels() >= 2 ? 2 : 1;
    const MeterModeFlags& modes = GetMeterModeFlags();
    const bool vu = modes.vu.load(std::memory_order_relaxed);
    const bool loudness = modes.loudness.load(std::memory_order_relaxed);
    const bool ballistic = modes.ballistic.load(std::memory_order_relaxed);
    const bool defaultInput = mux->defaultInput;
    // m_inputFilter has a single set of state, so only the default input may run it; a second
    // input would mix its history into the first.
    const bool filtered = vu && defaultInput;
    const int recordMode = m_recordMode.load(std::memory_order_relaxed);
    const bool recording = m_recording;

    // Levels, DC removal and the phase test.
    double peak[2] = { 0, 0 };
    double level[2] = { 0, 0 };
    double sum[2] = { 0, 0 };
    // Copied so that one correction holds for the whole block; changes learnt below take effect
    // with the next one.
    const float offset[2] = { mux->dcOffset[0], mux->dcOffset[1] };
    Biquad& f = m_inputFilter;
    // Entries 0 to 3 are the left channel's last two inputs and last two outputs, 4 to 7 the
    // right's. The work is done on a copy, written back after the loop if the filter ran.
    double state[8];
    std::copy(f.state, f.state + 8, state);
    for (uint64_t i = 0; i < frames; ++i) {
        float* frame = input + i * uint64_t(c);
        const float left = frame[0] - offset[0];
        frame[0] = left;
        // Clamping serves the measurements alone; the corrected sample stays unclamped in the
        // buffer.
        const float leftClamped = std::clamp(left, -1.0f, 1.0f);
        const double leftMagnitude = std::fabs(double(leftClamped));
        if (filtered) {
            double* s = state;
            // The feedback terms are added, not subtracted, so a1 and a2 must already carry their
            // sign. The input is the rectified sample, which makes y a smoothed level.
            const double y = f.b0 * leftMagnitude + f.b1 * s[0] + f.b2 * s[1] + f.a1 * s[2] + f.a2 * s[3];
            s[1] = s[0];
            s[0] = leftMagnitude;
            s[3] = s[2];
            s[2] = y;
            level[0] = std::max(level[0], y);
        }
        // Summed after the correction, so the sum shows the offset that still remains.
        sum[0] += double(left);
        // Decided before peak[0] changes, because the phase test on the right channel needs to
        // know whether both sides peak in this same frame.
        const bool newLeftPeak = leftMagnitude > peak[0];
        if (c == 2) {
            const float right = frame[1] - offset[1];
            frame[1] = right;
            const float rightClamped = std::clamp(right, -1.0f, 1.0f);
            const double rightMagnitude = std::fabs(double(rightClamped));
            if (filtered) {
                double* s = state + 4;
                const double y = f.b0 * rightMagnitude + f.b1 * s[0] + f.b2 * s[1] + f.a1 * s[2] + f.a2 * s[3];
                s[1] = s[0];
                s[0] = rightMagnitude;
                s[3] = s[2];
                s[2] = y;
                level[1] = std::max(level[1], y);
            }
            sum[1] += double(right);
            if (rightMagnitude > peak[1]) {
                peak[1] = rightMagnitude;
                // Left 0.5 against right -0.5 gives -1 and counts as inverted; 0.5 against -0.4
                // gives -1.25 and does not. The 0.1 threshold keeps noise out and the divisor away
                // from zero. The last qualifying frame of the block decides.
                if (defaultInput && recordMode == 1 && rightMagnitude > 0.1 && !recording && newLeftPeak) {
                    const double ratio = double(leftClamped) / double(rightClamped);
                    m_phaseInverted = ratio > -1.01 && ratio < -0.99;
                }
            }
        }
        if (newLeftPeak)
            peak[0] = leftMagnitude;
    }
    if (filtered)
        std::copy(state, state + 8, f.state);

    // The DC offset: learnt over blocks 5 to 31, then nudged.
    const int32_t n = mux->blockCounter;
    if (n < 31) {
        if (n >= 4 && frames > 0) {
            for (int ch = 0; ch < c; ++ch) {
                // The weight falls from 1 at the fifth block to 1/27 at the 31st, so later blocks
                // disturb the estimate less.
                const float delta = float(sum[ch] / 32767.0 / double(frames) / double(n - 3));
                float& dc = mux->dcOffset[ch];
                // During learning an offset may grow away from zero but is not pulled back; a
                // block of the opposite sign is ignored.
                if (dc == 0.0f || (dc > 0.0f) == (sum[ch] > 0.0))
                    dc += delta;
            }
        }
        // Stops at 31, which switches to the fixed nudges for good.
        mux->blockCounter = n + 1;
    } else if (sum[0] != 0.0) {
        for (int ch = 0; ch < c; ++ch) {
            if (sum[ch] > 0.0)
                mux->dcOffset[ch] += kDcNudge;
            else if (sum[ch] < 0.0)
                mux->dcOffset[ch] -= kDcNudge;
        }
    }

    // A mono input looks like two equal channels from here on, so the mode detection and the
    // meters need no case of their own.
    if (c == 1) {
        peak[1] = peak[0];
        level[1] = level[0];
    }

    if (defaultInput) {
        // The mode is frozen during a take. Modes: 0 both channels, 1 their average, 2 left, 3
        // right, -1 undecided.
        if (m_automatic && !recording) {
            const double L = ToDb(peak[0]);
            const double R = ToDb(peak[1]);
            m_levelMax[0] = std::max(m_levelMax[0], L);
            m_levelMax[1] = std::max(m_levelMax[1], R);
            int m = recordMode;
            bool done = false;
            // One-sided signals are tested first: L -20 with R -75 selects left, and so does L -20
            // with R -55, as the gap exceeds 30 dB.
            if (m != 2 && ((L > -60 && R < -70) || L - R > 30)) {
                m = 2;
                done = true;
            }
            bool toD = false;
            bool toE = false;
            if (!done) {
                if (m == 3) {
                    toD = true;
                } else if ((R > -60 && L < -70) || R - L > 30) {
                    m = 3;
                    done = true;
                } else if (m == 1) {
                    toE = true;
                } else {
                    toD = true;
                }
            }
            // Nearly equal channels select the average, but not from mode 0: once both channels
            // are in use, only a one-sided signal changes the mode here.
            if (!done && toD && m != 0 && L > -60 && std::fabs(L - R) < 1) {
                m = 1;
                done = true;
            }
            // Two loud but different channels, such as -20 and -25, select both. A gap between 1
            // and 3 dB keeps the current mode, which stops it from flickering.
            if (!done && (toD || toE) && m != 0 && L > -50 && R > -50 && std::fabs(L - R) > 3)
                m = 0;
            m_recordMode.store(m, std::memory_order_relaxed);
        }

        // Read again to include a change made just above. The folded peaks also reach the track
        // meters further down.
        const int mode = m_recordMode.load(std::memory_order_relaxed);
        if (mode == 3) {
            peak[0] = peak[1];
            level[0] = level[1];
        } else if (mode == 2) {
            peak[1] = peak[0];
            level[1] = level[0];
        } else if (mode == 1) {
            peak[0] = peak[1] = (peak[0] + peak[1]) * 0.5;
            level[0] = level[1] = (level[0] + level[1]) * 0.5;
        }

        // The input meter values: meter left and right, peak left and right.
        double* published = m_inputMeter;
        if (loudness) {
            if (!m_inputLoudness)
                m_inputLoudness = new QuillstoneLU(nullptr, true);
            QuillstoneLU& meter = *m_inputLoudness;
            const int meterMode = mode >= 0 && mode <= 3 ? mode : 0;
            meter.ProcessInput(input, frames, m_monoInput ? 1 : 2, meterMode);
            double left = meter.runningPeak[0];
            double right = m_monoInput ? left : meter.runningPeak[1];
            if (left > 10)
                left = 2.0;
            if (right > 10)
                right = 2.0;
            Raise(published[0], left);
            Raise(published[1], right);
            // The held peak decays per block: 1.0 becomes 0.8, then 0.64.
            meter.runningPeak[0] *= 0.8;
            meter.runningPeak[1] *= 0.8;
            // In this mode the fourth value carries momentary loudness instead of a right peak,
            // and the third is left alone.
            Raise(published[3], meter.momentary);
        } else if (vu) {
            Raise(published[2], level[0]);
            Raise(published[3], level[1]);
        } else {
            Raise(published[2], peak[0]);
            Raise(published[3], peak[1]);
            if (ballistic) {
                Raise(published[0], peak[0]);
                Raise(published[1], peak[1]);
            }
        }
    }

    // Track meters.
    {
        wxMutexLocker locked(mux->mutex);
        for (TrackStream* slot : mux->slots) {
            if (!slot)
                continue;
            const double left = peak[0];
            const double right = c == 2 ? peak[1] : peak[0];
            if (Track* track = slot->track) {
                double* values = track->GetMeterValues();
                if (slot->channel == 3) {
                    Raise(values[0], left);
                    Raise(values[1], right);
                } else {
                    const double value = slot->channel == 2 ? right : left;
                    // A single-channel track shows the same value on both sides, so one comparison
                    // decides for the pair.
                    if (value > std::atomic_ref<double>(values[0]).load(std::memory_order_relaxed)) {
                        std::atomic_ref<double>(values[0]).store(value, std::memory_order_relaxed);
                        std::atomic_ref<double>(values[1]).store(value, std::memory_order_relaxed);
                    }
                }
            }
            if (slot->meterValue)
                Raise(*slot->meterValue, left);
        }
    }

    const uint32_t now = NowMs();
    LastInputTime() = now;

    if (m_playing) {
        // The regions grow on the UI thread from what is counted here.
        wxMutexLocker record(m_recordMutex);
        for (TrackStream* slot : mux->slots) {
            if (!slot || !slot->region)
                continue;
            // Must come before the count grows, as zero marks the first block. Start 10000, now
            // 10030 and latency 50 give an offset of 20 ms; a negative result becomes 0.
            if (slot->framesRecorded.load(std::memory_order_relaxed) == 0) {
                const int64_t at = int64_t(slot->startTime) - int64_t(now) + stream->GetInputLatency();
                slot->pendingOffset = int32_t(std::clamp<int64_t>(at, 0, INT32_MAX));
            }
            slot->framesRecorded += int64_t(frames);
        }
    }

    if (mux->ownRing) {
        // A stop that holds the record mutex completes first.
        m_recordMutex.Lock();
        // Released before the multiplexer's mutex is taken, so the two are not held together here.
        // The ring may have gone during the wait, hence the second test under the lock.
        m_recordMutex.Unlock();
        wxMutexLocker locked(mux->mutex);
        if (AudioBuffer* ring = mux->ownRing.get()) {
            ring->Write(input, uint64_t(c) * frames * 4);
            const double load = double(ring->GetPending()) / double(ring->GetRingSize());
            const double was = RecordBufferLoad().load(std::memory_order_relaxed);
            // The load rises at once and falls slowly: from 0.5, a block at 0.1 gives 0.46.
            RecordBufferLoad().store(load > was ? load : 0.9 * was + 0.1 * load, std::memory_order_relaxed);
        }
    }
    if (mux->inputConverter) {
        wxMutexLocker convert(m_converterMutex);
        if (Resampler* converter = mux->inputConverter.get()) {
            converter->WriteNative(input, frames, mux->inputConverterPosition);
            mux->inputConverterPosition += int64_t(frames);
        }
    }
    return true;
}

// Adds to what the output already holds, clamping after each addition. select: 0 average, 1 left,
// 2 right, 3 the pair; a mono ring feeds both sides whatever select says.
void AudioEngine::MixMonitorInput(float* output, uint64_t frames, AudioBuffer* ring, uint64_t& readOffset,
    int channels, int firstSample, int extraStride, int select)
{
    if (!ring || channels < 1)
        return;
    const uint64_t frameBytes = uint64_t(channels) * 4;
    const bool mono = channels == 1;
    float* out = output;
    uint64_t remaining = frames;
    while (remaining > 0) {
        const void* data = nullptr;
        // May yield less than asked for, so the loop continues until the block is full. With less
        // than one whole frame available it ends and the remaining output stays as it was.
        const uint64_t bytes = ring->PeekRecent(&data, remaining * frameBytes, readOffset);
        const uint64_t n = bytes / frameBytes;
        if (n < 1 || !data)
            break;
        const float* in = static_cast<const float*>(data) + firstSample;
        for (uint64_t i = 0; i < n; ++i) {
            float* o = out + i * 2;
            if (select == 3 || mono) {
                o[0] = std::clamp(o[0] + in[0], -1.0f, 1.0f);
                o[1] = std::clamp(o[1] + (mono ? in[0] : in[1]), -1.0f, 1.0f);
            } else {
                const float x = select == 2 ? in[1] : select == 0 ? (in[0] + in[1]) * 0.5f : in[0];
                o[0] = std::clamp(o[0] + x, -1.0f, 1.0f);
                o[1] = std::clamp(o[1] + x, -1.0f, 1.0f);
            }
            in += (mono ? 1 : 2) + extraStride;
        }
        out += n * 2;
        remaining -= n;
    }
}

void AudioEngine::MixMonitorInput(float* output, uint64_t frames)
{
    // Monitor mutex held. Every stream of one multiplexer reads the same recent input.
    for (TrackStream* stream : m_monitorList)
        if (stream->mux)
            stream->mux->monitorPass = false;
    for (TrackStream* stream : m_monitorList) {
        StreamMux* mux = stream->mux;
        if (!mux || !mux->activeRing)
            continue;
        // The first stream notes the starting offset and the others reuse it. Otherwise the second
        // track of a pair would continue where the first stopped and play later audio.
        if (!mux->monitorPass) {
            mux->monitorPass = true;
            mux->monitorPassOffset = mux->monitorReadOffset;
        }
        const int channels = mux->GetChannels() >= 2 ? 2 : 1;
        int select = stream->channel;
        // A track without a named input follows the record mode instead of its own channel; modes
        // 0 and -1 both play the pair.
        if (mux->defaultInput && channels >= 2 && (!stream->track || stream->track->GetInput().IsEmpty())) {
            switch (m_recordMode.load(std::memory_order_relaxed)) {
            case 1: select = 0; break;
            case 2: select = 1; break;
            case 3: select = 2; break;
            default: select = 3; break;
            }
        }
        uint64_t offset = mux->monitorPassOffset;
        MixMonitorInput(output, frames, mux->activeRing, offset, channels, 2 * stream->pairOffset, 0, select);
        mux->monitorReadOffset = offset;
    }
}

// -1 returns to automatic detection and clears the decision; other values fix the mode, and
// Capture then leaves it alone.
void AudioEngine::SetRecordMode(int mode)
{
    m_automatic = mode == -1;
    m_recordMode = mode;
}

// Settles an undecided mode from the highest levels Capture has seen. The result is stored, so
// later calls return it, but m_automatic is unchanged and Capture may still move it.
int AudioEngine::DetectRecordMode()
{
    if (m_monoInput)
        return 2;
    if (m_recordMode != -1)
        return m_recordMode;
    const double L = m_levelMax[0];
    const double R = m_levelMax[1];
    // Strict tests come before looser ones, and the first match wins. L -40 with R -65 gives 2,
    // -40 with -40.5 gives 1, -30 with -55 gives 2 by the 20 dB gap. The initial -144 on both
    // sides matches nothing and gives 0.
    int mode = 0;
    if (L > -50 && R < -60)
        mode = 2;
    else if (L > -50 && std::fabs(L - R) < 1)
        mode = 1;
    else if (L <= -50 && L < -60 && R > -50)
        mode = 3;
    else if (L > -75 && R < -80)
        mode = 2;
    else if (L < -80 && R > -75)
        mode = 3;
    else if (L - R > 20)
        mode = 2;
    else if (R - L > 20)
        mode = 3;
    m_recordMode = mode;
    return mode;
}
