// Converting 10 minutes of stereo 48 kHz float audio to 44.1 kHz: our Resampler (as a converting
// sink into a sink that discards) against libsoxr at its high-quality setting, same input, same
// chunk size, one thread each. Before the timings it prints the measured pass-band response and
// alias rejection of both, and after them the speed ratio.
#include "Effects/Dsp/Resampler.h"
#include "RatioReporter.h"
#include <benchmark/benchmark.h>
#include <soxr.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kInRate = 48000;
constexpr int kOutRate = 44100;
constexpr int64_t kLoopFrames = 10 * kInRate; // 10 s of input, looped
constexpr int kLoops = 60;                   // 10 minutes
constexpr int64_t kChunk = 4096;

// Receives the converted frames (float, or 16-bit dithered) and keeps only a checksum, so nothing
// is optimised away.
template <class Sample> class NullSink : public AudioSink {
public:
    NullSink() : AudioSink(int(sizeof(Sample)))
    {
        m_channels = 2;
        m_sampleRate = kOutRate;
    }
    uint64_t WriteNative(const void* data, uint64_t frames, int64_t) override
    {
        if (frames)
            sum += static_cast<const Sample*>(data)[0];
        total += frames;
        return frames;
    }
    double sum = 0;
    uint64_t total = 0;
};

// Keeps what it receives.
class KeepSink : public AudioSink {
public:
    KeepSink(int width = 4) : AudioSink(width)
    {
        m_channels = 2;
        m_sampleRate = kOutRate;
    }
    uint64_t WriteNative(const void* data, uint64_t frames, int64_t) override
    {
        const float* f = static_cast<const float*>(data);
        samples.insert(samples.end(), f, f + frames * 2);
        return frames;
    }
    std::vector<float> samples;
};

const std::vector<float>& Input()
{
    static const std::vector<float> input = [] {
        // Music-like test material: a few tones and quiet noise.
        std::vector<float> v(size_t(kLoopFrames) * 2);
        uint32_t seed = 12345;
        for (int64_t i = 0; i < kLoopFrames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = (double(seed >> 8) / double(1u << 24) - 0.5) * 0.05;
            const double t = double(i) / kInRate;
            const double l = 0.3 * std::sin(2 * M_PI * 440 * t) + 0.2 * std::sin(2 * M_PI * 3150 * t) + noise;
            const double r = 0.3 * std::sin(2 * M_PI * 660 * t) + 0.1 * std::sin(2 * M_PI * 12500 * t) + noise;
            v[size_t(2 * i)] = float(l);
            v[size_t(2 * i + 1)] = float(r);
        }
        return v;
    }();
    return input;
}

// Ten minutes of the input through our converter in chunks, into a new Sink each iteration.
template <class Sink> void ResampleTenMinutes(benchmark::State& state)
{
    const std::vector<float>& input = Input();
    for (auto _ : state) {
        Resampler r(kInRate, kOutRate, 32, true, true);
        auto* sink = new Sink;
        r.SetSink(sink);
        int64_t position = 0;
        for (int loop = 0; loop < kLoops; ++loop)
            for (int64_t at = 0; at < kLoopFrames; at += kChunk, position += kChunk)
                r.WriteNative(input.data() + at * 2, uint64_t(std::min(kChunk, kLoopFrames - at)), position);
        r.Finish();
        benchmark::DoNotOptimize(sink->sum);
        state.counters["out frames"] = double(sink->total);
    }
}

void BM_Resample10MinStereo48To44_Resampler(benchmark::State& state) { ResampleTenMinutes<NullSink<float>>(state); }

void BM_Resample10MinStereo48To44_soxrHQ(benchmark::State& state)
{
    const std::vector<float>& input = Input();
    std::vector<float> out(size_t(kChunk) * 2 * 2);
    for (auto _ : state) {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_t s = soxr_create(kInRate, kOutRate, 2, &error, &io, &quality, &runtime);
        if (error) {
            state.SkipWithError(error);
            return;
        }
        double sum = 0;
        uint64_t total = 0;
        for (int loop = 0; loop < kLoops; ++loop)
            for (int64_t at = 0; at < kLoopFrames; at += kChunk) {
                size_t done = 0, produced = 0;
                soxr_process(s, input.data() + at * 2, size_t(std::min(kChunk, kLoopFrames - at)), &done, out.data(),
                             out.size() / 2, &produced);
                if (produced)
                    sum += out[0];
                total += produced;
            }
        for (size_t produced = 1; produced;) {
            soxr_process(s, nullptr, 0, nullptr, out.data(), out.size() / 2, &produced);
            total += produced;
        }
        soxr_delete(s);
        benchmark::DoNotOptimize(sum);
        state.counters["out frames"] = double(total);
    }
}

// The same conversion into 16-bit output, for comparison with the float output.
void BM_Resample10MinStereo48To44_Resampler16(benchmark::State& state) { ResampleTenMinutes<NullSink<int16_t>>(state); }

BENCHMARK(BM_Resample10MinStereo48To44_Resampler)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Resample10MinStereo48To44_soxrHQ)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Resample10MinStereo48To44_Resampler16)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- Quality ----

// Converts two seconds of a sine on both channels at 48 kHz to 44.1 kHz with either converter.
std::vector<float> ConvertSine(double frequency, bool soxr)
{
    const int64_t frames = 2 * kInRate;
    std::vector<float> in(size_t(frames) * 2);
    for (int64_t i = 0; i < frames; ++i)
        in[size_t(2 * i)] = in[size_t(2 * i + 1)] = float(0.5 * std::sin(2 * M_PI * frequency * double(i) / kInRate));
    if (!soxr) {
        Resampler r(kInRate, kOutRate, 32, true, true);
        auto* sink = new KeepSink;
        r.SetSink(sink);
        r.WriteNative(in.data(), uint64_t(frames), 0);
        r.Finish();
        return sink->samples;
    }
    std::vector<float> out(size_t(frames) * 2);
    size_t done = 0, produced = 0;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_oneshot(kInRate, kOutRate, 2, in.data(), size_t(frames), &done, out.data(), size_t(frames), &produced, &io,
                 &quality, nullptr);
    out.resize(produced * 2);
    return out;
}

// Amplitude of the component at frequency (Hz at 44.1 kHz) in the middle second of the left
// channel, by least squares; also the RMS of what is left over.
double Amplitude(const std::vector<float>& y, double frequency, double* residual = nullptr)
{
    const int64_t from = kOutRate / 2, to = from + kOutRate;
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (int64_t n = from; n < to && size_t(2 * n) < y.size(); ++n) {
        const double w = 2 * M_PI * frequency * double(n) / kOutRate;
        const double s = std::sin(w), c = std::cos(w);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += y[size_t(2 * n)] * s;
        yc += y[size_t(2 * n)] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    if (residual) {
        double r = 0;
        int64_t count = 0;
        for (int64_t n = from; n < to && size_t(2 * n) < y.size(); ++n, ++count) {
            const double w = 2 * M_PI * frequency * double(n) / kOutRate;
            const double e = y[size_t(2 * n)] - a * std::sin(w) - b * std::cos(w);
            r += e * e;
        }
        *residual = std::sqrt(r / double(count));
    }
    return std::sqrt(a * a + b * b);
}

double Db(double v)
{
    return 20 * std::log10(std::max(v, 1e-30));
}

void PrintQuality()
{
    std::printf("Quality, 48000 -> 44100 Hz, sine of amplitude 0.5 (levels relative to it):\n");
    std::printf("%-28s %14s %14s\n", "", "Resampler", "soxr HQ");
    for (double f : {20.0, 1000.0, 5000.0, 10000.0, 12000.0, 14000.0, 16000.0, 18000.0, 20000.0, 21000.0}) {
        const double ours = Db(Amplitude(ConvertSine(f, false), f) / 0.5);
        const double theirs = Db(Amplitude(ConvertSine(f, true), f) / 0.5);
        std::printf("pass band %7.0f Hz (dB)    %14.5f %14.5f\n", f, ours, theirs);
    }
    // Ripple: the spread of the response over a fine sweep of a band.
    for (double edge : {10000.0, 16000.0, 20000.0}) {
        double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
        for (double f = 20; f <= edge; f += (f < 1000 ? 97.0 : 331.0)) {
            for (int k = 0; k < 2; ++k) {
                const double g = Db(Amplitude(ConvertSine(f, k == 1), f) / 0.5);
                lo[k] = std::min(lo[k], g);
                hi[k] = std::max(hi[k], g);
            }
        }
        std::printf("ripple 20 Hz - %5.0f Hz (dB) %14.5f %14.5f\n", edge, hi[0] - lo[0], hi[1] - lo[1]);
    }
    // Input above the output's Nyquist frequency folds back to 44100 - f: how far down it is.
    double worst[2] = {-1e9, -1e9};
    for (double f : {22100.0, 22300.0, 22600.0, 23000.0, 23500.0, 23900.0}) {
        const double ours = Db(Amplitude(ConvertSine(f, false), kOutRate - f) / 0.5);
        const double theirs = Db(Amplitude(ConvertSine(f, true), kOutRate - f) / 0.5);
        std::printf("alias of %7.0f Hz (dB)     %14.2f %14.2f\n", f, ours, theirs);
        worst[0] = std::max(worst[0], ours);
        worst[1] = std::max(worst[1], theirs);
    }
    std::printf("worst alias 22.1-23.9 kHz (dB) %11.2f %14.2f\n", worst[0], worst[1]);
    double residual[2];
    Amplitude(ConvertSine(1000, false), 1000, &residual[0]);
    Amplitude(ConvertSine(1000, true), 1000, &residual[1]);
    std::printf("1 kHz: residual noise (dB)    %14.2f %14.2f\n", Db(residual[0] / 0.5), Db(residual[1] / 0.5));
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    PrintQuality();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.times.find("BM_Resample10MinStereo48To44_Resampler/min_time:2.000");
    const auto theirs = reporter.times.find("BM_Resample10MinStereo48To44_soxrHQ/min_time:2.000");
    if (ours != reporter.times.end() && theirs != reporter.times.end())
        std::printf("\nsoxr HQ time / Resampler time: %.2f (above 1: the Resampler is faster)\n",
                    theirs->second / ours->second);
    benchmark::Shutdown();
    return 0;
}
