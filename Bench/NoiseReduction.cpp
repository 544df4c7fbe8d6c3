// The noise reduction over ten minutes of 48 kHz stereo, speech-like material over steady noise
// (made here), in 1024-frame blocks through its effect record, learning on, as its editor runs
// it. Items are frames; the counter "realtime" is how many times faster than real time one thread
// runs. No other library runs this algorithm, so there is no reference beside it.
#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Builtin/QuillstoneNR.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kBlock = 1024;
constexpr double kRate = 48000.0;
constexpr size_t kFrames = size_t(600 * 48000);

// A voice gliding between 100 and 180 Hz with twenty harmonics, in syllables with pauses, over
// white noise 40 dB below its peaks; the harmonics come from the sine recursion, which keeps the
// ten minutes quick to make.
std::vector<float> SpeechLike(uint32_t seed)
{
    std::vector<float> s(kFrames);
    uint32_t state = seed * 2654435761u + 1u;
    double phase = 0.0;
    for (size_t i = 0; i < kFrames; ++i) {
        const double t = double(i) / kRate;
        phase += 2 * M_PI * (140.0 + 40.0 * std::sin(2 * M_PI * 0.7 * t + seed)) / kRate;
        const double syllable = std::sin(2 * M_PI * 1.9 * t);
        const double envelope = syllable > 0.0 ? syllable * syllable : 0.0;
        const double c2 = 2.0 * std::cos(phase);
        double previous = 0.0, current = std::sin(phase), voice = 0.0;
        for (int h = 1; h <= 20; ++h) {
            voice += current / h;
            const double next = c2 * current - previous;
            previous = current;
            current = next;
        }
        state = state * 1664525u + 1013904223u;
        const double noise = 0.005 * (double(state >> 8) / double(1u << 23) - 1.0);
        s[i] = float(0.25 * envelope * voice + noise);
    }
    return s;
}

uint64_t BenchRate()
{
    return 48000;
}

void BM_NoiseReduction_TenMinutes(benchmark::State& state)
{
    GetAudioFileHooks().GetCurrentSampleRate = &BenchRate;
    static const std::vector<float> left = SpeechLike(1), right = SpeechLike(2);
    std::vector<float> outLeft(kBlock), outRight(kBlock);
    for (auto _ : state) {
        state.PauseTiming();
        AEffect* effect = QuillstoneNR::CreateEffect(nullptr);
        static_cast<QuillstoneNR*>(AudioEffect::FromAEffect(effect))->learning = true;
        state.ResumeTiming();
        for (size_t at = 0; at + kBlock <= kFrames; at += kBlock) {
            float* inputs[2] = { const_cast<float*>(left.data() + at), const_cast<float*>(right.data() + at) };
            float* outputs[2] = { outLeft.data(), outRight.data() };
            effect->processReplacing(effect, inputs, outputs, kBlock);
            benchmark::DoNotOptimize(outLeft.data());
        }
        benchmark::ClobberMemory();
        state.PauseTiming();
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        state.ResumeTiming();
    }
    const double frames = double(kFrames / kBlock * kBlock);
    state.SetItemsProcessed(int64_t(state.iterations() * frames));
    state.counters["realtime"]
        = benchmark::Counter(double(state.iterations()) * frames / kRate, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_NoiseReduction_TenMinutes)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK_MAIN();
