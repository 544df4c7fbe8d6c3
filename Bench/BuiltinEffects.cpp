// The built-in effects' processReplacing through their effect records, in blocks of 1024 stereo
// frames, the way an effect chain drives them: compressor at half drive, equaliser with all four
// bands on, PPM meter. The reference is the same four Biquad sections run directly, which shows
// what the effect frame adds to the equaliser. Items are frames; the counter "realtime" is how
// many times faster than real time at 48 kHz one thread runs.
#include "Effects/Builtin/QuillstoneCL.h"
#include "Effects/Builtin/QuillstoneEQ.h"
#include "Effects/Builtin/QuillstonePPM.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int32_t kBlock = 1024;

struct Signal {
    std::vector<float> left, right, outLeft, outRight;
    Signal() : left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock)
    {
        for (int32_t i = 0; i < kBlock; ++i) {
            left[size_t(i)] = float(0.9 * std::sin(i * 0.031) * std::sin(i * 0.0007));
            right[size_t(i)] = float(0.7 * std::sin(i * 0.017 + 1.0));
        }
    }
};

void Run(benchmark::State& state, AEffect* effect)
{
    Signal s;
    float* inputs[2] = { s.left.data(), s.right.data() };
    float* outputs[2] = { s.outLeft.data(), s.outRight.data() };
    for (auto _ : state) {
        effect->processReplacing(effect, inputs, outputs, kBlock);
        benchmark::DoNotOptimize(s.outLeft.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
    state.counters["realtime"] = benchmark::Counter(double(state.iterations()) * kBlock / 48000.0,
        benchmark::Counter::kIsRate);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

void SetEqualiser(AEffect* effect)
{
    const float settings[][2] = { { 2, 0.6f }, { 6, 0.4f }, { 9, 0.55f } };
    for (const auto& s : settings)
        effect->setParameter(effect, int32_t(s[0]), s[1]);
}

void BM_Compressor(benchmark::State& state)
{
    AEffect* effect = QuillstoneCL::CreateEffect(nullptr);
    effect->setParameter(effect, 0, 0.5f);
    Run(state, effect);
}

void BM_Equaliser(benchmark::State& state)
{
    AEffect* effect = QuillstoneEQ::CreateEffect(nullptr);
    SetEqualiser(effect);
    Run(state, effect);
}

void BM_Equaliser_BiquadsDirectly(benchmark::State& state)
{
    AEffect* effect = QuillstoneEQ::CreateEffect(nullptr);
    SetEqualiser(effect);
    Biquad bands[4];
    for (int b = 0; b < 4; ++b)
        bands[b] = static_cast<QuillstoneEQ*>(AudioEffect::FromAEffect(effect))->bands[b];
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    Signal s;
    for (auto _ : state) {
        for (int c = 0; c < 2; ++c) {
            const float* in = c ? s.right.data() : s.left.data();
            float* out = c ? s.outRight.data() : s.outLeft.data();
            bands[0].Process(c, in, out, kBlock);
            for (int b = 1; b < 4; ++b)
                bands[b].Process(c, out, out, kBlock);
        }
        benchmark::DoNotOptimize(s.outLeft.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
    state.counters["realtime"] = benchmark::Counter(double(state.iterations()) * kBlock / 48000.0,
        benchmark::Counter::kIsRate);
}

void BM_PPMMeter(benchmark::State& state)
{
    Run(state, QuillstonePPM::CreateEffect(nullptr));
}

} // namespace

BENCHMARK(BM_Compressor);
BENCHMARK(BM_Equaliser);
BENCHMARK(BM_Equaliser_BiquadsDirectly); // the reference: the same sections without the effect
BENCHMARK(BM_PPMMeter);
BENCHMARK_MAIN();
