#include "AudioFiles/PeakCache/PeakScanner.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/BusErrorGuard.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <typeinfo>

namespace {

// What one run of frames holds, in the file's own sample units: the sum of the left
// magnitudes, the signed extremes of both channels and the last left sample.
struct RunStats {
    double sum = 0;
    double hi = 0;
    double lo = 0;
    double last = 0;
    uint64_t frames = 0;
};

using ScanFunction = void (*)(const uint8_t* data, const uint32_t* counts, size_t runs, RunStats* out);

// Points converted to decibels together.
constexpr size_t kBatch = 256;
// Frames of one scanning call; integer sums of 16-bit magnitudes stay exact up to here.
constexpr uint64_t kMaxRun = 32768;
// Frames asked of one mapping (the file cuts this to its window).
constexpr uint64_t kPieceFrames = uint64_t(1) << 20;
// Frames of one ReadDouble for files that are not scanned in place.
constexpr uint64_t kReadFrames = 4096;

// Clones are chosen at the first call, so the kernel is declared with its attribute before any
// use.
__attribute__((target_clones("avx512f", "avx2", "default"))) void ToDecibelsKernel(
    const double* linear, float* out, size_t count);

constexpr size_t kPrefetchAhead = 4096;

// 16-bit stereo, the common case: one frame is one 32-bit word, so every operation below works
// on 32-bit lanes and the loop vectorises.
__attribute__((target_clones("avx512f", "avx2", "default"))) void ScanInt16Stereo(const uint8_t* data,
                                                                                  const uint32_t* counts,
                                                                                  size_t runs, RunStats* out)
{
    // The processor's own prefetching stops at page boundaries: what lies a page ahead is asked
    // for while the runs before it are reduced (prefetches never fault, past the mapping too).
    const uint8_t* prefetched = data + kPrefetchAhead;
    for (size_t k = 0; k < runs; ++k) {
        const uint32_t count = counts[k];
        for (const uint8_t* end = data + 4 * size_t(count) + kPrefetchAhead; prefetched < end; prefetched += 64)
            __builtin_prefetch(prefetched);
        int32_t sum = 0;
        int32_t hi = std::numeric_limits<int32_t>::min();
        int32_t lo = std::numeric_limits<int32_t>::max();
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t frame;
            std::memcpy(&frame, data + 4 * size_t(i), 4);
            const int32_t left = int16_t(frame);
            const int32_t right = int32_t(frame) >> 16;
            sum += left < 0 ? -left : left;
            const int32_t larger = left > right ? left : right;
            const int32_t smaller = left < right ? left : right;
            hi = hi > larger ? hi : larger;
            lo = lo < smaller ? lo : smaller;
        }
        RunStats& s = out[k];
        s.sum = sum;
        s.hi = hi;
        s.lo = lo;
        s.frames = count;
        s.last = 0;
        if (count) {
            int16_t last;
            std::memcpy(&last, data + 4 * size_t(count - 1), 2);
            s.last = last;
        }
        data += 4 * size_t(count);
    }
}

// A sample stored as a native T, scanned as a V.
template <class T, class V> struct Plain {
    using Value = V;
    static constexpr size_t kWidth = sizeof(T);
    static Value Get(const uint8_t* p)
    {
        T v;
        std::memcpy(&v, p, sizeof(T));
        return v;
    }
};

using Int16 = Plain<int16_t, int64_t>;
using Int32 = Plain<int32_t, int64_t>;
using Float32 = Plain<float, double>;
using Float64 = Plain<double, double>;

struct Int24 {
    using Value = int64_t;
    static constexpr size_t kWidth = 3;
    static Value Get(const uint8_t* p)
    {
        return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
    }
};

// Every other layout: mono files count their one channel as both.
template <class S, int Channels> void ScanRuns(const uint8_t* data, const uint32_t* counts, size_t runs, RunStats* out)
{
    using V = typename S::Value;
    constexpr size_t kFrameBytes = S::kWidth * Channels;
    for (size_t k = 0; k < runs; ++k) {
        const uint32_t count = counts[k];
        V sum = 0;
        V hi = std::numeric_limits<V>::lowest();
        V lo = std::numeric_limits<V>::max();
        V left = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* frame = data + size_t(i) * kFrameBytes;
            left = S::Get(frame);
            const V right = Channels == 2 ? S::Get(frame + S::kWidth) : left;
            sum += left < 0 ? -left : left;
            hi = std::max(hi, std::max(left, right));
            lo = std::min(lo, std::min(left, right));
        }
        RunStats& s = out[k];
        s.sum = double(sum);
        s.hi = double(hi);
        s.lo = double(lo);
        s.last = double(left);
        s.frames = count;
        data += size_t(count) * kFrameBytes;
    }
}

struct Layout {
    ScanFunction scan = nullptr;
    size_t frameBytes = 0;
    double divisor = 1; // full scale in sample units, as AudioFile::ReadDouble divides
};

// The layout of a plain WAV reader whose samples can be scanned in place, or no scan function
// when the file has to be read through ReadDouble (a derived reader with its own decoding,
// swapped bytes, an extensible 32-bit format whose coding the header alone tells).
Layout MappedLayout(AudioFile& reader)
{
    Layout layout;
    if (typeid(reader) != typeid(AudioFile) || (reader.GetChunkFlags() & AudioFile::kSwapBytes))
        return layout;
    const int channels = reader.GetChannels();
    if (channels != 1 && channels != 2)
        return layout;
    const bool stereo = channels == 2;
    switch (reader.GetSampleWidth()) {
    case 2:
        layout = { stereo ? ScanInt16Stereo : ScanRuns<Int16, 1>, 2, 32767.0 };
        break;
    case 3:
        layout = { stereo ? ScanRuns<Int24, 2> : ScanRuns<Int24, 1>, 3, 8388607.0 };
        break;
    case 4:
        if (reader.GetFormatTag() == 1)
            layout = { stereo ? ScanRuns<Int32, 2> : ScanRuns<Int32, 1>, 4, 2147483647.0 };
        else if (reader.GetFormatTag() == 3)
            layout = { stereo ? ScanRuns<Float32, 2> : ScanRuns<Float32, 1>, 4, 1.0 };
        break;
    }
    layout.frameBytes *= size_t(channels);
    return layout;
}

// Zoomed-out points of a batch in linear levels, two a point: the peak and the mean magnitude
// (none without frames), divided as one point at a time would divide them.
void LevelsOfBatchDividing(const double* peaks, const double* sums, const double* frames, double divisor,
    double* linear, size_t count)
{
    for (size_t k = 0; k < count; ++k) {
        const double f = frames[k];
        const double mean = sums[k] / divisor / (f == 0 ? 1.0 : f);
        linear[2 * k] = peaks[k] / divisor;
        linear[2 * k + 1] = f == 0 ? 0.0 : mean;
    }
}

// The same levels with the divisions by full scale as a product with the rounded reciprocal,
// corrected once by its exact residual: for integers of magnitude up to 2^31 over the full
// scales of 16-, 24- and 32-bit samples (and over 1.0) that is bit for bit the division's
// quotient (checked over all of them). A batch with a larger sum takes the division.
__attribute__((target("avx2,fma"))) void LevelsOfBatchFma(const double* peaks, const double* sums,
    const double* frames, double divisor, double* linear, size_t count)
{
    double largestSum = 0;
    for (size_t k = 0; k < count; ++k)
        largestSum = std::max(largestSum, std::fabs(sums[k]));
    if (largestSum > 2147483648.0) {
        LevelsOfBatchDividing(peaks, sums, frames, divisor, linear, count);
        return;
    }
    const double reciprocal = 1.0 / divisor;
    auto quotient = [&](double x) {
        const double q = x * reciprocal;
        return std::fma(std::fma(-q, divisor, x), reciprocal, q);
    };
    for (size_t k = 0; k < count; ++k) {
        const double f = frames[k];
        const double mean = quotient(sums[k]) / (f == 0 ? 1.0 : f);
        linear[2 * k] = quotient(peaks[k]);
        linear[2 * k + 1] = f == 0 ? 0.0 : mean;
    }
}

const bool g_haveFma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");

void LevelsOfBatch(const double* peaks, const double* sums, const double* frames, double divisor, double* linear,
    size_t count)
{
    (g_haveFma ? LevelsOfBatchFma : LevelsOfBatchDividing)(peaks, sums, frames, divisor, linear, count);
}

// Opens a reader that idle closing or its own laziness left closed. Called with its mutex held.
bool EnsureOpen(AudioFile& reader)
{
    if (!reader.IsOpen() && reader.IsOK() && reader.IsReadable())
        reader.Open(reader.GetName(), 0);
    return reader.IsOK() && reader.IsReadable() && reader.IsOpen();
}

// The points of one job, fed with frames as they are read.
class PointRun {
public:
    PointRun(const PeakScanner::Job& job, const Layout& layout)
        : m_job(job), m_layout(layout), m_stepper(job.framesPerPoint)
    {
    }

    bool IsDone() const { return m_next >= m_job.points; }
    uint64_t GetWritten() const { return m_next; }

    void Feed(const uint8_t* data, uint64_t frames)
    {
        while (frames > 0 && m_next < m_job.points) {
            if (!m_started) {
                m_need = m_stepper.Next();
                m_acc = RunStats();
                m_started = true;
            }
            if (m_acc.frames == 0 && m_need <= frames && m_need <= kMaxRun) {
                // As many whole points as fit into the data and the batch, in one call.
                const size_t room = size_t(std::min<uint64_t>(kBatch - m_batched, m_job.points - m_next));
                size_t runs = 0;
                m_counts[runs++] = uint32_t(m_need);
                uint64_t used = m_need;
                m_started = false;
                while (runs < room) {
                    const uint64_t count = m_stepper.Next();
                    if (used + count > frames || count > kMaxRun) {
                        m_need = count;
                        m_acc = RunStats();
                        m_started = true;
                        break;
                    }
                    m_counts[runs++] = uint32_t(count);
                    used += count;
                }
                m_layout.scan(data, m_counts, runs, m_stats);
                data += used * m_layout.frameBytes;
                frames -= used;
                if (m_job.zoomedIn) {
                    for (size_t k = 0; k < runs; ++k)
                        Emit(m_stats[k]);
                } else {
                    EmitZoomedOut(runs);
                }
            } else {
                // A point that goes on in the next piece, or one too long for one call.
                const uint32_t take = uint32_t(std::min({ m_need, frames, kMaxRun }));
                RunStats part;
                m_layout.scan(data, &take, 1, &part);
                Merge(part);
                data += take * m_layout.frameBytes;
                frames -= take;
                m_need -= take;
                if (m_need == 0) {
                    m_started = false;
                    Emit(m_acc);
                }
            }
        }
    }

    // The point under way is finished with the frames it has.
    void Finish()
    {
        if (m_started && m_acc.frames > 0 && m_next < m_job.points)
            Emit(m_acc);
        m_started = false;
        Flush();
    }

private:
    void Merge(const RunStats& part)
    {
        if (part.frames == 0)
            return;
        if (m_acc.frames == 0) {
            m_acc = part;
            return;
        }
        m_acc.sum += part.sum;
        m_acc.hi = std::max(m_acc.hi, part.hi);
        m_acc.lo = std::min(m_acc.lo, part.lo);
        m_acc.last = part.last;
        m_acc.frames += part.frames;
    }

    // Emit for the first runs zoomed-out points of m_stats, which fit into the batch.
    void EmitZoomedOut(size_t runs)
    {
        double* peaks = m_peaks + m_batched;
        double* sums = m_sums + m_batched;
        double* frames = m_frames + m_batched;
        for (size_t k = 0; k < runs; ++k) {
            const RunStats& s = m_stats[k];
            const double hi = s.frames ? std::max(s.hi, 0.0) : 0.0;
            const double lo = s.frames ? std::min(s.lo, 0.0) : 0.0;
            peaks[k] = std::max(hi, -lo);
            sums[k] = s.sum;
            frames[k] = double(s.frames);
        }
        m_next += runs;
        m_batched += runs;
        if (m_batched == kBatch)
            Flush();
    }

    void Emit(const RunStats& s)
    {
        if (!m_job.zoomedIn) {
            // The divisions wait for the batch, where they run as vector divisions.
            const double hi = s.frames ? std::max(s.hi, 0.0) : 0.0;
            const double lo = s.frames ? std::min(s.lo, 0.0) : 0.0;
            m_peaks[m_batched] = std::max(hi, -lo);
            m_sums[m_batched] = s.sum;
            m_frames[m_batched] = double(s.frames);
        } else {
            double* linear = m_linear + 3 * m_batched;
            const double divisor = m_layout.divisor;
            const double mean = s.frames ? s.sum / divisor / double(s.frames) : 0.0;
            // Each point starts from the previous point's last left sample, so that the drawn
            // line joins its neighbours.
            double hi = 0;
            double lo = 0;
            if (s.frames) {
                hi = s.hi;
                lo = s.lo;
                if (m_havePrevious) {
                    hi = std::max(hi, m_previousLast);
                    lo = std::min(lo, m_previousLast);
                }
                m_previousLast = s.last;
                m_havePrevious = true;
            } else if (m_havePrevious) {
                hi = lo = m_previousLast;
            }
            double peak = 0;
            double low = 0;
            if (hi == 0 && lo == 0) {
            } else if (hi >= 0 && lo >= 0) {
                peak = hi;
                low = lo;
            } else if (hi < 0 && lo < 0) {
                peak = -lo;
                low = -hi;
            } else {
                peak = std::max(std::fabs(hi), std::fabs(lo));
            }
            linear[0] = peak / divisor;
            linear[1] = mean;
            linear[2] = low / divisor;
        }
        ++m_next;
        if (++m_batched == kBatch)
            Flush();
    }

    void Flush()
    {
        if (m_batched == 0)
            return;
        float* out = m_job.entries + 3 * (m_next - m_batched);
        if (m_job.zoomedIn) {
            PeakScanner::ToDecibels(m_linear, out, 3 * m_batched);
        } else {
            // Peak and mean of each point; its low level is the mean less 3 dB.
            LevelsOfBatch(m_peaks, m_sums, m_frames, m_layout.divisor, m_linear, m_batched);
            float levels[2 * kBatch];
            PeakScanner::ToDecibels(m_linear, levels, 2 * m_batched);
            for (size_t k = 0; k < m_batched; ++k) {
                out[3 * k] = levels[2 * k];
                out[3 * k + 1] = levels[2 * k + 1];
                out[3 * k + 2] = std::max(levels[2 * k + 1] - 3.0f, PeakScanner::kSilence);
            }
        }
        m_batched = 0;
    }

    const PeakScanner::Job& m_job;
    const Layout m_layout;
    PeakScanner::Stepper m_stepper;
    uint64_t m_next = 0; // points emitted, the batch included
    bool m_started = false; // a point has taken its frame count
    uint64_t m_need = 0; // frames the started point still takes
    RunStats m_acc;
    bool m_havePrevious = false;
    double m_previousLast = 0;
    size_t m_batched = 0;
    double m_linear[3 * kBatch];
    double m_peaks[kBatch];
    double m_sums[kBatch];
    double m_frames[kBatch];
    uint32_t m_counts[kBatch];
    RunStats m_stats[kBatch];
};

struct Piece {
    PointRun* run;
    const uint8_t* data;
    uint64_t frames;
};

void FeedPiece(void* context)
{
    const Piece& piece = *static_cast<const Piece*>(context);
    piece.run->Feed(piece.data, piece.frames);
}

} // namespace

PeakScanner::Stepper::Stepper(double step)
{
    if (!(step > 0))
        step = 0;
    step = std::min(step, 1e15);
    m_whole = uint64_t(step + 0.001);
    m_fraction = std::max(step - double(m_whole), 0.0);
}

uint64_t PeakScanner::Run(AudioFile& reader, const Job& job)
{
    if (!job.entries || job.points == 0 || job.frames == 0 || !(job.framesPerPoint > 0) || job.position < 0)
        return 0;
    Layout layout;
    {
        std::lock_guard<std::recursive_mutex> lock(reader.GetMutex());
        if (EnsureOpen(reader))
            layout = MappedLayout(reader);
    }
    int64_t position = job.position;
    uint64_t left = job.frames;
    if (layout.scan) {
        PointRun run(job, layout);
        while (left > 0 && !run.IsDone()) {
            // The mapping stays valid while the reader's mutex is held.
            std::lock_guard<std::recursive_mutex> lock(reader.GetMutex());
            if (!EnsureOpen(reader))
                break;
            uint8_t* data = nullptr;
            const uint64_t n = reader.GetPointer(&data, std::min(left, kPieceFrames), position, true);
            if (n == 0 || !data)
                break;
            Piece piece { &run, data, n };
            if (!BusErrorGuard::Run(FeedPiece, &piece)) {
                reader.SetStatus(AudioFile::kStatusBusError);
                break;
            }
            position += int64_t(n);
            left -= n;
        }
        run.Finish();
        return run.GetWritten();
    }
    PointRun run(job, Layout { ScanRuns<Float64, 2>, 16, 1.0 });
    double buffer[2 * kReadFrames];
    while (left > 0 && !run.IsDone()) {
        const uint64_t n = reader.ReadDouble(buffer, std::min(left, kReadFrames), position);
        if (n == 0)
            break;
        run.Feed(reinterpret_cast<const uint8_t*>(buffer), n);
        position += int64_t(n);
        left -= n;
    }
    run.Finish();
    return run.GetWritten();
}

// log10 through the exponent and a series in s = (m - 1) / (m + 1) for the mantissa m, kept in
// [0.707, 1.414) so that s stays below 0.172 and eight terms reach double precision. The
// selections work on integer bits, which lets the loop vectorise.
void PeakScanner::ToDecibels(const double* linear, float* out, size_t count)
{
    ToDecibelsKernel(linear, out, count);
}

namespace {

__attribute__((target_clones("avx512f", "avx2", "default"))) void ToDecibelsKernel(
    const double* linear, float* out, size_t count)
{
    constexpr uint64_t kMantissa = 0x000FFFFFFFFFFFFFull;
    constexpr uint64_t kOne = 0x3FF0000000000000ull;
    constexpr uint64_t kRootTwoMantissa = 0x6A09E667F3BCCull;
    constexpr uint64_t kMagic = 0x4330000000000000ull; // 2^52: adds small integers exactly
    constexpr uint64_t kFloorBits = 0xC062000000000000ull; // -144.0
    constexpr double kDbPerLn = 20.0 / 2.302585092994045684;
    constexpr double kLn2 = 0.6931471805599453094;
    for (size_t i = 0; i < count; ++i) {
        uint64_t bits;
        std::memcpy(&bits, &linear[i], 8);
        bits &= ~(uint64_t(1) << 63); // magnitudes: -0 is 0
        const uint64_t fraction = bits & kMantissa;
        const uint64_t above = fraction > kRootTwoMantissa ? 1 : 0;
        const uint64_t mantissaBits = (fraction | kOne) - (above << 52);
        double m;
        std::memcpy(&m, &mantissaBits, 8);
        const uint64_t exponentBits = kMagic | ((bits >> 52) + above);
        double e;
        std::memcpy(&e, &exponentBits, 8);
        e -= 4503599627370496.0 + 1023.0;
        const double s = (m - 1.0) / (m + 1.0);
        const double z = s * s;
        const double series = 1.0
            + z * (1.0 / 3 + z * (1.0 / 5 + z * (1.0 / 7 + z * (1.0 / 9 + z * (1.0 / 11 + z * (1.0 / 13 + z * (1.0 / 15)))))));
        double db = (e * kLn2 + 2.0 * s * series) * kDbPerLn;
        // Negative levels order by their bits as unsigned numbers (larger magnitude, larger
        // bits; positive levels stay below every negative one), so the floor is an integer min.
        uint64_t dbBits;
        std::memcpy(&dbBits, &db, 8);
        dbBits = dbBits < kFloorBits ? dbBits : kFloorBits;
        std::memcpy(&db, &dbBits, 8);
        out[i] = float(db);
    }
}

} // namespace
