// Stretching 10 minutes of 48 kHz stereo speech-like material by 0.8 and 1.25 (input frames per
// output frame): our TimeStretch's pitch-synchronous ReadDouble in 1024-frame reads against
// libsoundtouch's tempo change at the same ratios (tempo = our ratio), both fed from the same
// mono material in 1024-frame blocks, one thread each. After the timings it prints the speed
// ratios and each one's output length error: ours, the output frames when the input position
// reaches the end against input / ratio; SoundTouch's, the frames received after its flush.
#include "Effects/Dsp/TimeStretch.h"
#include "../Tests/Effects/SpeechLike.h"
#include "RatioReporter.h"
#include <benchmark/benchmark.h>
#ifdef QS_HAVE_SOUNDTOUCH
#include <SoundTouch.h>
#endif
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr uint64_t kFrames = uint64_t(600) * kRate;
constexpr uint64_t kBlock = 1024;

const std::vector<float>& Material()
{
    static const std::vector<float> mono = SpeechLike::Make(kFrames, kRate);
    return mono;
}

// The material as stereo doubles (the right channel a little quieter).
class MaterialSource : public AudioSource {
public:
    MaterialSource()
    {
        m_sampleRate = kRate;
        m_channels = 2;
    }
    uint64_t Read(int16_t*, uint64_t, int64_t) override { return 0; }
    uint64_t ReadDouble(double* buffer, uint64_t frames, int64_t position) override
    {
        const std::vector<float>& m = Material();
        if (position < 0 || uint64_t(position) >= m.size())
            return 0;
        const uint64_t n = std::min<uint64_t>(frames, m.size() - uint64_t(position));
        const float* in = m.data() + position;
        for (uint64_t i = 0; i < n; ++i) {
            buffer[2 * i] = in[i];
            buffer[2 * i + 1] = 0.8 * double(in[i]);
        }
        return n;
    }
};

std::map<std::string, double>& LengthErrors()
{
    static std::map<std::string, double> errors;
    return errors;
}

void BM_Stretch10MinStereo48_TimeStretch(benchmark::State& state)
{
    const double ratio = double(state.range(0)) / 100.0;
    MaterialSource source;
    Material();
    std::vector<double> out(2 * kBlock);
    uint64_t produced = 0, periods = 0;
    double sum = 0;
    for (auto _ : state) {
        TimeStretch stretch(&source);
        stretch.SetRatio(ratio);
        int64_t position = 0;
        produced = 0;
        while (position < int64_t(kFrames)) {
            stretch.ReadDouble(out.data(), kBlock, position);
            position = stretch.GetInputPosition();
            produced += kBlock;
            sum += out[0];
        }
        periods = stretch.GetPitchState().periods;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["periods"] = double(periods);
    LengthErrors()["TimeStretch " + std::to_string(state.range(0))]
        = double(produced) - double(kFrames) / ratio;
    state.counters["output_frames"] = double(produced);
    state.counters["length_error"] = double(produced) - double(kFrames) / ratio;
}

#ifdef QS_HAVE_SOUNDTOUCH
void BM_Stretch10MinStereo48_SoundTouch(benchmark::State& state)
{
    const double ratio = double(state.range(0)) / 100.0;
    const std::vector<float>& m = Material();
    std::vector<float> in(2 * kBlock), out(2 * 4 * kBlock);
    uint64_t produced = 0;
    double sum = 0;
    for (auto _ : state) {
        soundtouch::SoundTouch st;
        st.setSampleRate(kRate);
        st.setChannels(2);
        st.setTempo(ratio);
        produced = 0;
        auto drain = [&] {
            for (;;) {
                const unsigned got = st.receiveSamples(out.data(), unsigned(out.size() / 2));
                if (got == 0)
                    break;
                produced += got;
                sum += out[0];
            }
        };
        for (uint64_t at = 0; at < kFrames; at += kBlock) {
            const uint64_t n = std::min(kBlock, kFrames - at);
            for (uint64_t i = 0; i < n; ++i) {
                in[2 * i] = m[at + i];
                in[2 * i + 1] = 0.8f * m[at + i];
            }
            st.putSamples(in.data(), unsigned(n));
            drain();
        }
        st.flush();
        drain();
        benchmark::DoNotOptimize(sum);
    }
    LengthErrors()["SoundTouch " + std::to_string(state.range(0))]
        = double(produced) - double(kFrames) / ratio;
    state.counters["output_frames"] = double(produced);
    state.counters["length_error"] = double(produced) - double(kFrames) / ratio;
}
BENCHMARK(BM_Stretch10MinStereo48_SoundTouch)->Arg(80)->Arg(125)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif
BENCHMARK(BM_Stretch10MinStereo48_TimeStretch)
    ->Arg(80)
    ->Arg(125)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const char* arg : { "80", "125" }) {
        const auto ours = reporter.times.find(
            std::string("BM_Stretch10MinStereo48_TimeStretch/") + arg + "/min_time:2.000");
        const auto theirs = reporter.times.find(
            std::string("BM_Stretch10MinStereo48_SoundTouch/") + arg + "/min_time:2.000");
        if (ours != reporter.times.end() && theirs != reporter.times.end())
            std::printf(
                "ratio %.2f: SoundTouch time / TimeStretch time: %.2f (above 1: TimeStretch is faster)\n",
                std::atof(arg) / 100, theirs->second / ours->second);
    }
    for (const auto& [name, error] : LengthErrors())
        std::printf("%s: output length error %.0f frames\n", name.c_str(), error);
    benchmark::Shutdown();
    return 0;
}
