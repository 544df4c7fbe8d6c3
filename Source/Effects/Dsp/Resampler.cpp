/*
 * Converts sample rates with a windowed-sinc filter, either pushed or pulled. As a sink,
 * WriteNative cuts its input into slices, and PushSlice turns each into doubles, filters it and
 * stores the result in the target file, the downstream sink or the caller's buffer; Finish must
 * follow the last write to flush the filter. As a reader, Read pulls stereo frames from the source
 * at a variable speed, forwards or backwards. Both keep per-channel planes of input in m_history,
 * whose first frames are the left context of the next call, and both filter through Produce with
 * the rows made by MakeFilter.
 */
#include "Effects/Dsp/Resampler.h"
#include "Effects/Dsp/DitherNoise.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Input of one push is converted and filtered in slices of at most this many frames (of input and
// of output), so that a large push needs no buffers of its size.
constexpr int64_t kSliceFrames = 65536;
// Frames produced per kernel call before they are converted to the output format.
constexpr int64_t kChunkFrames = 1024;

// For values of 0 and up and a positive multiple: 130 to a multiple of 8 gives 137 / 8 * 8 = 136.
int64_t RoundUp(int64_t value, int64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// Rounds dithered samples to 16-bit (Width 2) or packed 24-bit (Width 3) integers; a sample of
// exactly 0 stays 0. With twice, each 16-bit sample is written to two channels.
template <int Width>
void StoreIntegers(const double* y, const double* dither, int64_t samples, uint8_t* out, bool twice)
{
    // Full scale is the positive limit, so 1.0 gives 32767.5 after the rounding offset and is
    // clamped to 32767, while -1.0 truncates to -32767; only samples below -1 reach -32768.
    constexpr double scale = Width == 3 ? 8388607.0 : 32767.0;
    constexpr double low = Width == 3 ? -8388608.0 : -32768.0;
    constexpr int64_t block = 256;
    // Rounding into a small block first and packing it afterwards keeps both loops simple, and the
    // block stays on the stack.
    int32_t values[block];
    for (int64_t at = 0; at < samples; at += block) {
        const int64_t n = std::min(block, samples - at);
        const double* v = y + at;
        if (dither) {
            const double* d = dither + at;
            for (int64_t j = 0; j < n; ++j) {
                // Adding a half with the sign of the sample and then truncating rounds halves away
                // from zero: 0.5 gives 16383.5 + 0.5 = 16384 and -0.5 gives -16384, without
                // dither. The clamp comes before the conversion because a double outside the
                // int32_t range has no defined result.
                const double x = std::clamp((v[j] + d[j]) * scale + std::copysign(0.5, v[j]), low, scale);
                // Tests the undithered sample, so digital silence stays silent instead of turning
                // into noise.
                values[j] = v[j] == 0.0 ? 0 : int32_t(x);
            }
        } else {
            for (int64_t j = 0; j < n; ++j) {
                const double x = std::clamp(v[j] * scale + std::copysign(0.5, v[j]), low, scale);
                values[j] = v[j] == 0.0 ? 0 : int32_t(x);
            }
        }
        // Packed 24-bit, low byte first; a mono sample takes six bytes here, three for each
        // channel.
        if (Width == 3 && twice) {
            uint8_t* o = out + 6 * at;
            for (int64_t j = 0; j < n; ++j) {
                o[6 * j] = o[6 * j + 3] = uint8_t(values[j]);
                o[6 * j + 1] = o[6 * j + 4] = uint8_t(values[j] >> 8);
                o[6 * j + 2] = o[6 * j + 5] = uint8_t(values[j] >> 16);
            }
        } else if (Width == 3) {
            uint8_t* o = out + 3 * at;
            for (int64_t j = 0; j < n; ++j) {
                o[3 * j] = uint8_t(values[j]);
                o[3 * j + 1] = uint8_t(values[j] >> 8);
                o[3 * j + 2] = uint8_t(values[j] >> 16);
            }
        } else if (twice) {
            int16_t* o = reinterpret_cast<int16_t*>(out) + 2 * at;
            for (int64_t j = 0; j < n; ++j)
                o[2 * j] = o[2 * j + 1] = int16_t(values[j]);
        } else {
            int16_t* o = reinterpret_cast<int16_t*>(out) + at;
            for (int64_t j = 0; j < n; ++j)
                o[j] = int16_t(values[j]);
        }
    }
}

} // namespace

Resampler::Doubles Resampler::AllocateDoubles(size_t count)
{
    // std::aligned_alloc wants a size that is a multiple of the alignment, so 3 doubles take 64
    // bytes rather than 24. A count of 0 still allocates, which leaves null to mean failure alone.
    const size_t bytes = size_t(RoundUp(int64_t(std::max<size_t>(count, 1) * sizeof(double)), 64));
    void* p = std::aligned_alloc(64, bytes);
    // The zeros are relied on: a new history starts with silence as left context, and the padding
    // element of each filter row is not written by MakeFilter.
    if (p)
        std::memset(p, 0, bytes);
    return Doubles(static_cast<double*>(p));
}

// For scratch data only: growing does not carry the old contents over. On failure the old buffer
// and its capacity stay valid.
bool Resampler::EnsureBuffer(Doubles& buffer, int64_t& capacity, int64_t doubles)
{
    if (capacity >= doubles && buffer)
        return true;
    Doubles grown = AllocateDoubles(size_t(doubles));
    if (!grown)
        return false;
    buffer = std::move(grown);
    capacity = doubles;
    return true;
}

// Sets up a converting sink. It is mono with packed input until SetSource or SetSink supplies the
// real channel count. m_ratio is the number of input frames per output frame, 1.0884 for 48000 to
// 44100, and falls back to 1.0 when a rate is not positive.
Resampler::Resampler(int inRate, int outRate, int bits, bool keepZeroCrossings, bool floatInput, double gain)
    : AudioSink(std::max(bits / 8, 1)), m_keepZeroCrossings(keepZeroCrossings), m_inputRate(inRate),
      m_outputRate(outRate), m_gain(gain), m_floatInput(floatInput), m_kernel(GetResamplerKernel())
{
    m_channels = 1;
    m_inputStride = 1;
    m_sampleRate = inRate;
    m_ratio = outRate > 0 && inRate > 0 ? double(inRate) / outRate : 1.0;
    MakeFilter();
}

// Sets up a stereo reader on a source that it does not take over. The filter is only marked stale
// here; the first Read builds it, under the lock.
Resampler::Resampler(AudioSource* source, bool keepZeroCrossings, int outRate, int blockSize)
    : AudioSink(2), m_source(source), m_reader(true), m_keepZeroCrossings(keepZeroCrossings),
      m_outputRate(outRate), m_kernel(GetResamplerKernel())
{
    m_channels = 2;
    m_inputStride = 2;
    m_inputRate = source ? source->GetSampleRate() : 0;
    m_sampleRate = m_inputRate;
    m_ratio = outRate > 0 && m_inputRate > 0 ? double(m_inputRate) / outRate : 1.0;
    m_speed.store(m_ratio);
    m_blockSize = std::max(blockSize, 0);
    m_filterStale = true;
}

// The target gives back the reference taken in SetSource, the downstream sink is owned, and the
// dither table belongs to this object since DitherNoise leaves it to its caller.
Resampler::~Resampler()
{
    if (m_target)
        m_target->Release();
    delete m_sink;
    std::free(m_dither);
}

// Derives the filter from the rates, the ratio and the mode, and must run again after any of them
// changes. The expensive table is rebuilt only when its shape differs from the built one.
void Resampler::MakeFilter()
{
    const int base = m_reader ? 16 : 20;
    int zc = base;
    // Lowering the cutoff stretches the sinc over more input frames, so strong downsampling gets
    // more of them on each side: a reader at ratio 2.5 uses 16 + 4 * 2 = 24.
    if (m_ratio >= 2.0 && !m_keepZeroCrossings)
        zc = base + 4 * int(m_ratio);

    m_exact = false;
    m_interpolate = false;
    int phases = 128;
    if (!m_reader) {
        // 48000 to 44100 is 160 input frames for every 147 output frames. With 147 phases each
        // output instant falls exactly on a row: output 1 lies at 160 / 147, which is frame 1,
        // phase 13. The opposite direction swaps the two numbers.
        if (m_inputRate == 48000 && m_outputRate == 44100) {
            phases = 147;
            m_exact = true;
            m_exactStep = 160;
        } else if (m_inputRate == 44100 && m_outputRate == 48000) {
            phases = 160;
            m_exact = true;
            m_exactStep = 147;
        } else {
            // Other converter ratios fall between rows, so the kernel is told to interpolate; a
            // reader leaves this off.
            m_interpolate = true;
        }
    }

    double scale = 1.0, step = 1.0 / phases;
    if (m_ratio > 1.0) {
        // Downsampling: the cutoff moves below the output's Nyquist frequency.
        const double c = m_ratio * (m_outputRate >= 44100 ? 1.2 : 1.03);
        // For 96000 to 48000 the ratio is 2 and c is 2.4, so the cutoff drops from 48000 Hz to
        // 20000 Hz, below the new Nyquist frequency of 24000 Hz. The coefficients shrink by the
        // same factor as the sinc widens, which keeps the gain near one.
        scale = 1.0 / c;
        step /= c;
    }
    m_zeroCrossings = zc;
    m_phases = phases;
    m_taps = 2 * zc + 1;
    m_filterScale = scale;
    // A changed speed often leads to the same filter, since every ratio up to 1 has scale 1; the
    // existing table then serves.
    if (zc == m_builtZeroCrossings && phases == m_builtPhases && scale == m_builtScale && m_table)
        return;

    const int64_t n = int64_t(zc) * phases;
    // Both tables are built aside and moved in together at the end, so the coefficients and the
    // rows come from the same design.
    Doubles table = AllocateDoubles(size_t(n + 1));
    Doubles rows = AllocateDoubles(size_t(phases + 1) * size_t(2 * zc));
    if (!table || !rows)
        return; // keeps the previous filter

    double* t = table.get();
    const double m = double(2 * n - 1);
    // Only the right half of the symmetric sinc is computed, phases entries per input frame. The
    // window index starts at n, its middle, so the weight is close to 1 at entry 0 and fades out
    // towards entry n.
    for (int64_t i = 0; i <= n; ++i) {
        const double x = double(i) * M_PI * step;
        // sin(x) / x would divide zero by zero at the centre; its limit is 1.
        const double s = i == 0 ? 1.0 : std::sin(x) / x;
        const double j = double(n + i);
        const double w = 0.35875 - 0.48829 * std::cos(2 * M_PI * j / m) + 0.14128 * std::cos(4 * M_PI * j / m) -
                         0.01168 * std::cos(6 * M_PI * j / m);
        t[i] = s * scale * w;
    }
    // Row p, element j weighs input frame k - zc + j: element 0 is padding, 1 .. zc the left
    // wing (frames k - zc + 1 .. k), zc + 1 .. 2 zc - 1 the right wing (frames k + 1 ..).
    for (int p = 0; p <= phases; ++p) {
        double* row = rows.get() + int64_t(p) * 2 * zc;
        // The left wing lies at distances p, p + phases and so on from the output instant, the
        // right wing at phases - p and up. With 147 phases and p = 10, frame k takes t[10] and
        // frame k + 1 takes t[137].
        for (int j = 1; j <= zc; ++j)
            row[j] = t[p + int64_t(zc - j) * phases];
        for (int j = zc + 1; j < 2 * zc; ++j)
            row[j] = t[int64_t(j - zc) * phases - p];
    }
    m_table = std::move(table);
    m_rows = std::move(rows);
    m_builtZeroCrossings = zc;
    m_builtPhases = phases;
    m_builtScale = scale;
}

// Hands the kernel the filter, the history and the span of output frames. The history plane starts
// at input frame origin and holds valid frames; lastK bounds the input frames an output may sit
// on. The callers take the result as the number of frames written to out, interleaved.
int64_t Resampler::Produce(int64_t first, int64_t count, int64_t lastK, int belowContext, int64_t origin,
                           int64_t valid, double* out)
{
    ResamplerKernelJob job;
    job.rows = m_rows.get();
    job.rowLength = 2 * m_zeroCrossings;
    job.zeroCrossings = m_zeroCrossings;
    job.phases = m_phases;
    job.history = m_history.get();
    job.planeStride = m_planeStride;
    job.channels = m_channels;
    job.origin = origin;
    job.validFrames = valid;
    // The fixed step goes with rates that cannot change; a reader's ratio follows SetSpeed.
    job.exact = m_exact && !m_reader;
    job.step = m_exactStep;
    job.ratio = m_ratio;
    job.interpolate = m_interpolate;
    job.belowContext = belowContext;
    job.lastK = lastK;
    job.first = first;
    job.count = count;
    job.out = out;
    return m_kernel(job);
}

// Makes room for frames in each plane and carries the first keep of them over. The planes move
// when it grows, so pointers into the history must be taken afterwards.
bool Resampler::EnsureHistory(int64_t frames, int64_t keep)
{
    if (m_historyCapacity >= frames && m_history)
        return true;
    // The spare 100 frames avoid growing again for slightly larger requests. Rounding the stride
    // to 8 doubles, 64 bytes, keeps every plane as aligned as the first: 1065 frames with 41 taps
    // give a capacity of 1165 and a stride of 1248.
    const int64_t capacity = frames + 100;
    const int64_t stride = RoundUp(capacity + 2 * int64_t(m_taps), 8);
    Doubles grown = AllocateDoubles(size_t(stride) * size_t(m_channels));
    if (!grown)
        return false;
    keep = std::min(keep, m_historyCapacity);
    if (m_history && keep > 0)
        for (int c = 0; c < m_channels; ++c)
            std::memcpy(grown.get() + c * stride, m_history.get() + c * m_planeStride, sizeof(double) * size_t(keep));
    m_history = std::move(grown);
    m_historyCapacity = capacity;
    m_planeStride = stride;
    return true;
}

void Resampler::ShiftHistory(int64_t shift, int64_t frames)
{
    if (shift <= 0 || frames <= 0)
        return;
    for (int c = 0; c < m_channels; ++c) {
        double* plane = m_history.get() + c * m_planeStride;
        // Source and destination overlap whenever fewer frames are dropped than kept, so memmove
        // is needed.
        std::memmove(plane, plane + shift, sizeof(double) * size_t(frames));
    }
}

// ---- Converting sink ----

void Resampler::SetChannelCount(int channels)
{
    channels = std::max(channels, 1);
    if (channels == m_channels)
        return;
    // The plane layout and the interleaved dither table both depend on the channel count, so both
    // are dropped, and with them the left context. The next write makes them again.
    m_channels = channels;
    m_history.reset();
    m_historyCapacity = 0;
    std::free(m_dither);
    m_dither = nullptr;
}

// The new file is referenced before the old one is released, so passing the current target again
// cannot close it. The file's channel count and, when it has one, its rate replace the
// constructor's; a null file only detaches the target.
void Resampler::SetSource(AudioFile* file, uint64_t waveCacheTag, bool swapBytes, int inputStride)
{
    // The target file is counted: it stays open as long as converted frames may reach it.
    if (file)
        file->AddRef();
    if (m_target)
        m_target->Release();
    m_target = file;
    m_waveCacheTag = waveCacheTag;
    m_swapBytes = swapBytes;
    if (!file)
        return;
    SetChannelCount(file->GetChannels());
    // The stride counts samples from one input frame to the next. 0 means packed frames, and a
    // value below the channel count would make frames overlap, so it is raised.
    m_inputStride = inputStride > 0 ? std::max(inputStride, m_channels) : m_channels;
    if (file->GetSampleRate() > 0) {
        m_outputRate = file->GetSampleRate();
        m_ratio = double(m_inputRate) / m_outputRate;
    }
    MakeFilter();
}

// Takes ownership of the sink and deletes the one it replaces, unless it is the same one. Null
// only detaches: the old sink is not deleted and is the caller's again.
void Resampler::SetSink(AudioSink* sink)
{
    if (!sink) {
        m_sink = nullptr;
        return;
    }
    if (m_sink != sink)
        delete m_sink;
    m_sink = sink;
    SetChannelCount(sink->GetChannels());
    m_inputStride = m_channels;
    // A sink without a rate, or with the input's own rate, leaves the output rate and the ratio as
    // they were.
    if (sink->GetSampleRate() != 0 && sink->GetSampleRate() != m_inputRate) {
        m_outputRate = sink->GetSampleRate();
        m_ratio = double(m_inputRate) / m_outputRate;
    }
    MakeFilter();
}

void Resampler::SetOutputBuffer(int16_t* buffer, int64_t capacityFrames, int outputChannels)
{
    SetOutputBuffer(buffer, capacityFrames, outputChannels, 2);
}

// The buffer stays the caller's, with its capacity counted in frames. It is used only when neither
// a target nor a sink is set, and each WriteNative fills it from the start. Two output channels
// matter only for mono input, whose samples are then written twice.
void Resampler::SetOutputBuffer(void* buffer, int64_t capacityFrames, int outputChannels, int width)
{
    m_callerBuffer = static_cast<uint8_t*>(buffer);
    m_callerWidth = width == 3 ? 3 : 2;
    m_callerCapacity = std::max<int64_t>(capacityFrames, 0);
    m_outputChannels = outputChannels == 2 ? 2 : 1;
}

// Call it after SetSource or SetSink, since both set the stride themselves. Samples beyond the
// channel count are skipped in each frame.
void Resampler::SetInputStride(int samples)
{
    m_inputStride = std::max(samples, m_channels);
}

// Writes frames into the history planes from frame at on, scaled to about -1..1; EnsureHistory
// must have made the room. Null data stands for silence. The gain applies to float and double
// input only.
void Resampler::ConvertInput(const void* data, int64_t frames, int64_t at)
{
    const int channels = m_channels;
    const int64_t stride = m_inputStride;
    double* const base = m_history.get() + at;
    auto plane = [&](int c) { return base + c * m_planeStride; };
    if (!data) {
        for (int c = 0; c < channels; ++c)
            std::fill(plane(c), plane(c) + frames, 0.0);
        return;
    }
    // Each channel in turn: a plain strided loop the compiler vectorises.
    for (int c = 0; c < channels; ++c) {
        double* out = plane(c);
        switch (m_width) {
        case 1: {
            const uint8_t* in = static_cast<const uint8_t*>(data) + c;
            // 8-bit input is unsigned with 128 as its zero: 255 becomes 1.0 and 0 becomes about
            // -1.008.
            for (int64_t f = 0; f < frames; ++f)
                out[f] = (int(in[f * stride]) - 128) / 127.0;
            break;
        }
        case 2: {
            const int16_t* in = static_cast<const int16_t*>(data) + c;
            for (int64_t f = 0; f < frames; ++f)
                out[f] = in[f * stride] / 32767.0;
            break;
        }
        case 3: {
            const uint8_t* in = static_cast<const uint8_t*>(data) + 3 * c;
            for (int64_t f = 0; f < frames; ++f) {
                const uint8_t* b = in + 3 * f * stride;
                // The three bytes go to the top of the word so that the arithmetic shift back
                // extends the sign: FF FF FF becomes FFFFFF00 and then -1.
                const int32_t v = int32_t(uint32_t(b[0]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 24) >> 8;
                out[f] = v / 8388607.0;
            }
            break;
        }
        case 4:
            if (m_floatInput) {
                const float* in = static_cast<const float*>(data) + c;
                const double gain = m_gain;
                // The same loop as below with a constant stride, which the compiler can optimise
                // better for the common stereo case.
                if (stride == 2) {
                    for (int64_t f = 0; f < frames; ++f)
                        out[f] = in[2 * f] * gain;
                } else {
                    for (int64_t f = 0; f < frames; ++f)
                        out[f] = in[f * stride] * gain;
                }
            } else {
                const int32_t* in = static_cast<const int32_t*>(data) + c;
                for (int64_t f = 0; f < frames; ++f)
                    out[f] = in[f * stride] / 2147483647.0;
            }
            break;
        default: {
            const double* in = static_cast<const double*>(data) + c;
            const double gain = m_gain;
            for (int64_t f = 0; f < frames; ++f)
                out[f] = in[f * stride] * gain;
            break;
        }
        }
    }
}

// Writes interleaved frames in the output format. Doubles and floats pass without clamping or
// dither, so values beyond full scale survive; only the integer formats are limited.
void Resampler::StoreOutput(const double* y, int64_t frames, uint8_t* out, int width, int outChannels)
{
    const int channels = m_channels;
    const int64_t samples = frames * channels;
    if (width == 8) {
        std::memcpy(out, y, size_t(samples) * sizeof(double));
        return;
    }
    if (width == 4) {
        float* o = reinterpret_cast<float*>(out);
        for (int64_t i = 0; i < samples; ++i)
            o[i] = float(y[i]);
        return;
    }
    // Integer output: one dither value per sample (also for a sample of 0, which is written as
    // 0), then rounding away from zero by the sign of the undithered sample. Runs are cut where
    // the table wraps so that the inner loops are plain and vectorise.
    const double* dither = m_dither;
    // The index and this end count samples, not frames, because the table is interleaved.
    const int64_t ditherEnd = int64_t(DitherNoise::TotalFrames) * channels;
    const bool twice = width != 4 && channels == 1 && outChannels == 2;
    for (int64_t i = 0; i < samples;) {
        const int64_t run = dither ? std::min(samples - i, ditherEnd - m_ditherIndex) : samples - i;
        const double* d = dither ? dither + m_ditherIndex : nullptr;
        if (width == 3) {
            StoreIntegers<3>(y + i, d, run, out + (twice ? 6 : 3) * i, twice);
        } else if (twice) {
            StoreIntegers<2>(y + i, d, run, out + 4 * i, true);
        } else {
            StoreIntegers<2>(y + i, d, run, out + 2 * i, false);
        }
        i += run;
        m_ditherIndex += run;
        if (m_ditherIndex >= ditherEnd)
            m_ditherIndex = 0;
    }
}

int Resampler::GetOutputWidth() const
{
    // The target's own format: packed 24-bit, float, else 16-bit; doubles for a downstream sink
    // that asked for them; the caller's buffer is 16-bit or packed 24-bit as it was set.
    if (m_sink && m_doubleOutput && !m_target)
        return 8;
    // The target wins over the sink and the sink over the caller's buffer, in the same order as
    // PushSlice picks its destination. Widths other than 3 and 4 fall back to 16-bit.
    const int width = m_target ? m_target->GetSampleWidth() : m_sink ? m_sink->GetSampleWidth() : m_callerWidth;
    return width == 3 || width == 4 ? width : 2;
}

// Filters one slice. The history holds the last m_taps input frames followed by the new ones, so
// the earliest outputs still find their left wing. False means a buffer could not be made, output
// was lost or the sink refused it.
bool Resampler::PushSlice(const uint8_t* data, int64_t frames)
{
    const int channels = m_channels;
    const int taps = m_taps;
    const int zc = m_zeroCrossings;
    if (!EnsureHistory(taps + frames, taps))
        return false;
    ConvertInput(data, frames, taps);
    const int64_t start = m_inputPosition;
    m_inputPosition += frames;
    // An upper estimate for the space: 1024 frames from 48000 to 44100 make 940.8, plus one and
    // cut to 941.
    const int64_t maxOut = int64_t(double(frames) / m_ratio + 1.0);

    // Where the frames go, and in which format.
    const int width = GetOutputWidth();
    int outChannels = channels;
    uint8_t* dst = nullptr;
    int64_t capacity = 0;
    if (m_target) {
        uint8_t* p = nullptr;
        // The target lends memory at the current output position and says how many frames fit;
        // without a pointer the capacity becomes 0 and the frames count as dropped.
        capacity = int64_t(m_target->GetPointer(&p, uint64_t(maxOut), m_outputPosition, false));
        dst = p;
        if (!dst)
            capacity = 0;
    } else if (m_sink) {
        const int64_t needed = std::max<int64_t>(kChunkFrames, maxOut) + 2 * int64_t(taps);
        if (m_outputCapacity < needed) {
            std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[size_t(needed) * size_t(channels) * size_t(width)]);
            if (!grown)
                return false;
            m_output = std::move(grown);
            m_outputCapacity = needed;
        }
        dst = m_output.get();
        capacity = m_outputCapacity;
    } else if (m_callerBuffer) {
        outChannels = channels == 1 ? m_outputChannels : channels;
        dst = m_callerBuffer + m_callerWritten * outChannels * width;
        capacity = m_callerCapacity - m_callerWritten;
    }
    if (!EnsureBuffer(m_produced, m_producedCapacity, kChunkFrames * channels))
        return false;

    // Stereo (and wider) output runs while the right wing of the frame is in; mono stops one
    // frame earlier.
    const int64_t lastK = channels == 1 ? m_inputPosition - zc - 1 : m_inputPosition - zc;
    const int64_t origin = start - taps;
    const int64_t valid = taps + frames;
    const int64_t firstOut = m_outputPosition;
    int64_t written = 0;
    bool dropped = false;
    for (;;) {
        const int64_t room = capacity - written;
        // Once the room is used up the loop goes on with full chunks into m_produced, just to
        // learn how many frames the input yields.
        const int64_t chunk = std::min(kChunkFrames, room > 0 ? room : kChunkFrames);
        const int64_t n = Produce(m_outputPosition, chunk, lastK, 0, origin, valid, m_produced.get());
        if (room > 0) {
            StoreOutput(m_produced.get(), n, dst + written * outChannels * width, width, outChannels);
            written += n;
        } else if (n > 0) {
            dropped = true; // no room: the frames are lost but the timeline goes on
        }
        m_outputPosition += n;
        // Fewer frames than asked for means that the next output needs input which has not come
        // yet.
        if (n < chunk)
            break;
    }
    if (!m_sink && !m_target)
        m_callerWritten += written;
    if (m_target && written > 0) {
        AudioFileHooks& hooks = GetAudioFileHooks();
        // The hook has to see the samples before the swap below, which changes them in place in
        // the target's memory.
        if (m_waveCacheTag && hooks.AddWrittenData)
            hooks.AddWrittenData(dst, uint64_t(written), channels, firstOut, m_target,
                                 reinterpret_cast<void*>(uintptr_t(m_waveCacheTag)), width == 2 ? 16 : width);
        if (m_swapBytes && width == 2) {
            uint8_t* b = dst;
            for (int64_t i = 0; i < written * channels; ++i, b += 2)
                std::swap(b[0], b[1]);
        }
    }
    // The last taps input frames are the left context of the next push.
    ShiftHistory(frames, taps);

    // Comes after the shift, so a sink that refuses the data leaves the history ready for the next
    // slice.
    if (m_sink && written > 0 && m_sink->WriteNative(dst, uint64_t(written), firstOut) == 0)
        return false;
    return !dropped;
}

// Takes frames in the input format, or null for silence, and returns frames when every slice
// succeeded, else 0. The position argument is ignored: input is taken as continuing the previous
// write.
uint64_t Resampler::WriteNative(const void* data, uint64_t frames, int64_t)
{
    if (m_reader || frames > 2147483646u)
        return 0;
    // Made on the first integer output, when the channel count is settled. If it cannot be
    // allocated, the output is only rounded and the next write tries again.
    if (GetOutputWidth() < 4 && !m_dither)
        m_dither = DitherNoise(m_channels, GetOutputWidth() == 3 ? 3 : 2).Generate();
    // Starts from the output position, so the noise does not depend on where earlier writes began:
    // output frame 262145 in stereo starts at sample 1 * 2 = 2.
    m_ditherIndex = (m_outputPosition % DitherNoise::TableFrames) * m_channels;
    m_callerWritten = 0;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    const size_t frameBytes = size_t(m_width) * size_t(m_inputStride);
    bool ok = true;
    // Slices short enough that their output stays within kSliceFrames frames as well.
    const int64_t sliceLimit = std::clamp<int64_t>(int64_t(double(kSliceFrames) * m_ratio), 1, kSliceFrames);
    for (uint64_t done = 0; done < frames;) {
        const int64_t slice = std::min<int64_t>(sliceLimit, int64_t(frames - done));
        // PushSlice stands before ok so that it runs even after a failed slice; the rest of the
        // input still passes through and the timeline stays right.
        ok = PushSlice(in ? in + done * frameBytes : nullptr, slice) && ok;
        done += uint64_t(slice);
    }
    return ok ? frames : 0;
}

uint64_t Resampler::WriteInterleaved(const void* data, uint64_t frames, int64_t position)
{
    return WriteNative(data, frames, position);
}

// Accepts doubles only. A gap before position is filled with silence, so a write at 3500 after one
// ending at 1000 first pushes 1024, 1024 and 452 frames. A position before the expected one does
// not rewind: the data is appended.
uint64_t Resampler::Write(const double* data, uint64_t frames, int64_t position, int, int, int, void*)
{
    if (m_width != 8)
        return 0;
    while (m_nextWritePosition < position) {
        const int64_t piece = std::min<int64_t>(1024, position - m_nextWritePosition);
        if (WriteNative(nullptr, uint64_t(piece), m_nextWritePosition) == 0)
            return 0;
        m_nextWritePosition += piece;
    }
    m_nextWritePosition = position + int64_t(frames);
    return WriteNative(data, frames, position);
}

// Pushes 2 zc + 1 frames of silence, enough to complete the right wing of the last real frames,
// before it closes the sink and the target. Nothing should be written afterwards.
int Resampler::Finish()
{
    WriteNative(nullptr, uint64_t(m_taps), m_inputPosition);
    int result = 1;
    if (m_sink)
        result = m_sink->Finish();
    if (m_target)
        m_target->EndWrite(UString());
    return result;
}

// ---- Reader ----

void Resampler::SetSpeed(double speed)
{
    // An unchanged speed returns without waiting for a Read in progress.
    if (speed == m_speed.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_speed.store(speed, std::memory_order_relaxed);
    const double ratio = std::fabs(speed);
    const bool reverse = speed < 0;
    if (ratio == m_ratio && reverse == m_reverse)
        return;
    m_ratio = ratio;
    m_reverse = reverse;
    // Left to the next Read, which rebuilds the filter and realigns the history in one go.
    m_filterStale = true;
}

int64_t Resampler::ReadBlock(float* out, int64_t frames, int64_t position)
{
    return Read(out, nullptr, frames, position);
}

int64_t Resampler::ReadBlockDouble(double* out, int64_t frames, int64_t position)
{
    return Read(nullptr, out, frames, position);
}

// Fills interleaved stereo into whichever of the two buffers is given. The position counts source
// frames, and one that differs from m_inputPosition is a jump. Past the end of the source the
// output is silence and still counts as read.
int64_t Resampler::Read(float* outFloat, double* outDouble, int64_t frames, int64_t position)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_reader || !m_source || frames <= 0)
        return 0;
    // Must return before Reposition, which divides by the ratio.
    if (m_ratio == 0.0) {
        // Standing still: silence, and the position stays.
        if (outFloat)
            std::fill(outFloat, outFloat + frames * 2, 0.0f);
        else
            std::fill(outDouble, outDouble + frames * 2, 0.0);
        return frames;
    }
    bool realign = position != m_inputPosition;
    if (m_filterStale) {
        m_filterStale = false;
        MakeFilter();
        realign = true;
    }
    // After a speed change at the same position the held frames are still right, so they are
    // carried over; a real jump discards them.
    if (realign)
        Reposition(position, position != m_inputPosition);
    const bool ok = m_reverse ? ReadReverse(outFloat, outDouble, frames) : ReadForward(outFloat, outDouble, frames);
    return ok ? frames : 0;
}

// Moves the timeline to position and rebuilds the zc frames of context in the layout of the new
// direction. The context is gathered in a separate buffer first, since the history is both its
// source and its destination.
void Resampler::Reposition(int64_t position, bool jump)
{
    const int zc = m_zeroCrossings;
    // Snaps to a whole output frame, as outputs are computed as index times ratio: position 1000
    // at ratio 3 gives output 333 and input 999.
    const int64_t output = int64_t(double(position) / m_ratio + 0.5);
    const int64_t input = int64_t(double(output) * m_ratio);
    // The new left context: zc frames before the first output instant (forward), or after it
    // (reverse). Continuous reads take it from what the history holds, in either layout; a jump
    // starts from silence.
    double context[2 * 64];
    std::unique_ptr<double[]> large;
    double* ctx = context;
    if (zc > 64) {
        large.reset(new (std::nothrow) double[size_t(2 * zc)]);
        ctx = large.get();
    }
    if (ctx && EnsureHistory(zc, m_carried)) {
        for (int i = 0; i < zc; ++i) {
            // With input 1000 and zc 16, forward context is frames 984 to 999 and reverse context
            // frames 1015 down to 1000.
            const int64_t frame = m_reverse ? input + zc - 1 - i : input - zc + i;
            const int64_t held = m_historyReversed ? m_reverseTop - frame : frame - m_historyOrigin;
            const bool have = !jump && held >= 0 && held < m_carried;
            ctx[2 * i] = have ? m_history.get()[held] : 0.0;
            ctx[2 * i + 1] = have ? m_history.get()[m_planeStride + held] : 0.0;
        }
        ToPlanes(ctx, zc, 0, false);
    }
    m_outputPosition = output;
    m_inputPosition = input;
    m_sourceReadPosition = input;
    m_historyOrigin = input - zc;
    m_reverseTop = input + zc - 1;
    m_carried = zc;
    // Forgets the rest of the block in m_work, which belongs to the old position.
    m_positionInBlock = 0;
    m_historyReversed = m_reverse;
}

// Reads stereo frames from anywhere on the timeline, with silence before frame 0 and after the
// end: 256 frames from -100 are 100 silent ones and 156 from frame 0. Mono goes to both channels,
// and of wider sources the first two are used. Only a failed allocation returns false.
bool Resampler::ReadSource(double* out, int64_t frames, int64_t position)
{
    if (position < 0) {
        const int64_t silent = std::min(frames, -position);
        std::fill(out, out + silent * 2, 0.0);
        out += silent * 2;
        frames -= silent;
        position = 0;
    }
    if (frames <= 0)
        return true;
    const int sourceChannels = m_source->GetChannels() > 0 ? m_source->GetChannels() : 2;
    int64_t got = 0;
    if (sourceChannels == 2) {
        got = int64_t(std::min<uint64_t>(m_source->ReadDouble(out, uint64_t(frames), position), uint64_t(frames)));
    } else {
        if (!EnsureBuffer(m_sourceFrames, m_sourceFramesCapacity, frames * sourceChannels))
            return false;
        const double* in = m_sourceFrames.get();
        got = int64_t(std::min<uint64_t>(m_source->ReadDouble(m_sourceFrames.get(), uint64_t(frames), position), uint64_t(frames)));
        for (int64_t f = 0; f < got; ++f, in += sourceChannels) {
            out[2 * f] = in[0];
            out[2 * f + 1] = in[sourceChannels == 1 ? 0 : 1];
        }
    }
    std::fill(out + got * 2, out + frames * 2, 0.0);
    return true;
}

// Asks the source for whole blocks only and keeps the unused rest in m_work for the next call.
// With blocks of 512, a need of 700 takes one block and 188 frames of a second, leaving 324.
bool Resampler::ReadBlocks(int64_t at, int64_t frames)
{
    if (!EnsureBuffer(m_work, m_workCapacity, m_blockSize * 2))
        return false;
    while (frames > 0) {
        if (m_positionInBlock == 0) {
            if (!ReadSource(m_work.get(), m_blockSize, m_sourceReadPosition))
                return false;
            m_sourceReadPosition += m_blockSize;
        }
        const int64_t take = std::min(frames, m_blockSize - m_positionInBlock);
        ToPlanes(m_work.get() + m_positionInBlock * 2, take, at, false);
        at += take;
        frames -= take;
        m_positionInBlock += take;
        if (m_positionInBlock >= m_blockSize)
            m_positionInBlock = 0;
    }
    return true;
}

void Resampler::ToPlanes(const double* interleaved, int64_t frames, int64_t at, bool reversed)
{
    double* left = m_history.get() + at;
    double* right = left + m_planeStride;
    if (reversed) {
        for (int64_t i = 0; i < frames; ++i) {
            left[i] = interleaved[2 * (frames - 1 - i)];
            right[i] = interleaved[2 * (frames - 1 - i) + 1];
        }
    } else {
        for (int64_t i = 0; i < frames; ++i) {
            left[i] = interleaved[2 * i];
            right[i] = interleaved[2 * i + 1];
        }
    }
}

// Doubles go straight to the caller unclamped; floats pass through m_produced in chunks and are
// clamped to -1..1. No last frame is set because the read methods load all the input beforehand.
void Resampler::ProduceReader(float* outFloat, double* outDouble, int64_t first, int64_t frames, int64_t origin,
                              int64_t valid)
{
    if (outDouble) {
        Produce(first, frames, INT64_MAX, 2, origin, valid, outDouble);
        return;
    }
    for (int64_t done = 0; done < frames;) {
        const int64_t n = std::min(kChunkFrames, frames - done);
        Produce(first + done, n, INT64_MAX, 1, origin, valid, m_produced.get());
        const double* y = m_produced.get();
        for (int64_t i = 0; i < n * 2; ++i)
            outFloat[done * 2 + i] = float(std::clamp(y[i], -1.0, 1.0));
        done += n;
    }
}

bool Resampler::ReadForward(float* outFloat, double* outDouble, int64_t frames)
{
    const int zc = m_zeroCrossings;
    // One past the last source frame the filter can reach. From a start at 0 with zc 16 and ratio
    // 1, reading 512 frames needs input up to 528; the next 512 need it up to 1040, of which 528
    // is already there, so 512 are read.
    const double end = double(zc) + std::floor(double(m_outputPosition + frames) * m_ratio);
    const double needed = end - double(m_historyOrigin + m_carried);
    // Checked as a double, because the conversion of a value too large for the integer would be
    // undefined.
    if (needed >= 2147483647.0)
        return false;
    const int64_t need = needed > 0 ? int64_t(needed) : 0;
    if (!EnsureHistory(m_carried + need, m_carried) || !EnsureBuffer(m_produced, m_producedCapacity, kChunkFrames * 2))
        return false;
    if (m_blockSize > 0) {
        if (!ReadBlocks(m_carried, need))
            return false;
    } else {
        if (!EnsureBuffer(m_work, m_workCapacity, need * 2) || !ReadSource(m_work.get(), need, m_sourceReadPosition))
            return false;
        ToPlanes(m_work.get(), need, m_carried, false);
        m_sourceReadPosition += need;
    }
    const int64_t valid = m_carried + need;
    ProduceReader(outFloat, outDouble, m_outputPosition, frames, m_historyOrigin, valid);
    m_outputPosition += frames;
    // Multiplied out from the output count each time rather than added up, so rounding errors do
    // not accumulate.
    m_inputPosition = int64_t(double(m_outputPosition) * m_ratio);
    // Keep zc frames of left context before the new input position and everything after it.
    const int64_t shift = std::min(std::max<int64_t>(m_inputPosition - zc - m_historyOrigin, 0), valid);
    ShiftHistory(shift, valid - shift);
    m_historyOrigin += shift;
    m_carried = valid - shift;
    return true;
}

// Plays backwards by keeping the history in reversed order, so the same filter runs forwards over
// it. After a read 2 zc frames stay held, and the next one loads only as many as it advances.
bool Resampler::ReadReverse(float* outFloat, double* outDouble, int64_t frames)
{
    const int zc = m_zeroCrossings;
    const double advance = std::floor(double(frames) * m_ratio);
    if (advance >= 2147483647.0)
        return false;
    const int64_t need = int64_t(advance);
    // History frame i holds source frame m_reverseTop - i; the frames read now continue below
    // the held ones, reversed, up to zc frames of lookahead past the last output instant.
    const int64_t valid = std::max(2 * int64_t(zc) + need, m_carried);
    const int64_t read = valid - m_carried;
    if (!EnsureHistory(valid, m_carried) || !EnsureBuffer(m_work, m_workCapacity, read * 2) ||
        !EnsureBuffer(m_produced, m_producedCapacity, kChunkFrames * 2))
        return false;
    // The lowest source frame wanted. With input 1000, zc 16, ratio 1 and 256 frames, the top is
    // 1015, valid is 288 and low is 728: the 272 frames 728 to 999 join the 16 held ones.
    const int64_t low = m_reverseTop - valid + 1;
    if (!ReadSource(m_work.get(), read, low))
        return false;
    ToPlanes(m_work.get(), read, m_carried, true);
    m_sourceReadPosition = low;
    // Each reverse read runs on a timeline of its own, starting at the input position.
    ProduceReader(outFloat, outDouble, 0, frames, -zc, valid);
    ShiftHistory(need, valid - need);
    m_carried = valid - need;
    m_reverseTop -= need;
    // Stops at the start of the source; reading further back gives silence.
    m_inputPosition = std::max<int64_t>(m_inputPosition - need, 0);
    m_outputPosition = 0;
    return true;
}
