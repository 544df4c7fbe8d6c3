// Ten minutes of 48 kHz stereo at 256 kbit/s (stereo mode, no CRC): MP2Encoder against
// libtwolame at the same settings with its fixed-threshold model, which like ours does no
// psychoacoustic analysis (the pair), and for information against twolame's default
// psychoacoustic model, which does more work than ours. Then decoding our stream with
// MP2Decoder against libmpg123, both into a buffer of the whole ten minutes; the frame counts
// and the decoded samples are compared. Every run works on the same input in blocks of 1152
// frames into memory. After the timings it prints the time ratios (above 1: ours is faster).
#include "AudioFiles/Codecs/Mpeg/MP2Decoder.h"
#include "AudioFiles/Codecs/Mpeg/MP2Encoder.h"
#include "AudioFiles/Wave/WaveFormat.h"

#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <twolame.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
// 600 × 48000 = 28,800,000 frames, exactly 25,000 blocks of 1152. The encoding loops take whole
// blocks only, so a length that is no multiple of kBlock would lose its tail.
constexpr int kFrames = 600 * kRate; // 10 minutes
constexpr int kBlock = 1152;

// A programme-like signal: a few tones with vibrato and some noise, different on each side.
const std::vector<int16_t>& Input()
{
    // Made on the first call and kept. The fixed seed gives every codec and every run the same
    // samples.
    static std::vector<int16_t> pcm = [] {
        std::vector<int16_t> s(size_t(kFrames) * 2);
        std::mt19937 random(1);
        std::normal_distribution<double> noise(0.0, 0.02);
        for (int i = 0; i < kFrames; ++i) {
            const double t = double(i) / kRate;
            const double vibrato = std::sin(2 * M_PI * 5.0 * t);
            // The vibrato is added to the phase, in cycles, so the pitch swings by its derivative:
            // 2π × 5 ≈ 31 Hz around 220 Hz. The right side subtracts it and so glides the opposite
            // way.
            const double left = 0.3 * std::sin(2 * M_PI * (220.0 * t + vibrato)) + 0.15 * std::sin(2 * M_PI * 1760.0 * t)
                + noise(random);
            const double right = 0.3 * std::sin(2 * M_PI * (330.0 * t - vibrato)) + 0.1 * std::sin(2 * M_PI * 5000.0 * t)
                + noise(random);
            // The clamp comes before the scaling because the noise has no upper bound: 1.0 becomes
            // 32767 and -1.0 becomes -32767, where a larger value would not fit into int16_t.
            s[2 * size_t(i)] = int16_t(std::lround(std::clamp(left, -1.0, 1.0) * 32767.0));
            s[2 * size_t(i) + 1] = int16_t(std::lround(std::clamp(right, -1.0, 1.0) * 32767.0));
        }
        return s;
    }();
    return pcm;
}

WaveFormat Format()
{
    WaveFormat format;
    format.formatTag = 0x50;
    format.channels = 2;
    format.samplesPerSec = kRate;
    // 32,000 bytes a second × 1152 / 48000 gives the 768 bytes of one coded frame.
    format.avgBytesPerSec = 256000 / 8;
    format.blockAlign = 4;
    return format;
}

// Builds a new encoder on each call, so no state passes from one timed run to the next, and
// setting it up and allocating the output count towards the time.
std::vector<uint8_t> EncodeOurs()
{
    const WaveFormat format = Format();
    MP2Encoder encoder(&format, 0);
    const std::vector<int16_t>& pcm = Input();
    // Room for 25,001 frames, one more than the loop makes. Each call writes where the previous
    // one ended, and the resize cuts off what was not used.
    std::vector<uint8_t> out(size_t(kFrames / kBlock + 1) * 768);
    size_t at = 0;
    for (int frame = 0; frame + kBlock <= kFrames; frame += kBlock)
        at += encoder.Process(pcm.data() + 2 * size_t(frame), 0, out.data() + at, 768);
    out.resize(at);
    return out;
}

// Encoded once, on the first call. Both decoding benchmarks fetch it before their timed loop, so
// they read the same bytes and the encoding stays out of their times.
const std::vector<uint8_t>& OurStream()
{
    static std::vector<uint8_t> stream = EncodeOurs();
    return stream;
}

// At 256 kbit/s and 48 kHz every frame is 768 bytes long.
constexpr size_t kFrameBytes = 768;
constexpr size_t kCodedFrames = size_t(kFrames / kBlock);

void BM_Encode10Min_MP2Encoder(benchmark::State& state)
{
    // Makes the signal before the timing starts; otherwise the first pass would pay for the sines
    // and the noise.
    Input();
    for (auto _ : state) {
        std::vector<uint8_t> stream = EncodeOurs();
        benchmark::DoNotOptimize(stream.data());
        state.counters["bytes"] = double(stream.size());
        if (stream.size() != kCodedFrames * kFrameBytes)
            state.SkipWithError("the stream is not one frame a block");
    }
}

// Both twolame benchmarks run through here and differ only in the model. The options are created
// and closed in each pass, since they carry the encoder's state, so the setup is timed as it is
// with MP2Encoder.
void EncodeTwolame(benchmark::State& state, int psymodel)
{
    const std::vector<int16_t>& pcm = Input();
    std::vector<uint8_t> out(size_t(kFrames / kBlock + 4) * 768 + 16384);
    for (auto _ : state) {
        twolame_options* options = twolame_init();
        twolame_set_num_channels(options, 2);
        twolame_set_in_samplerate(options, kRate);
        twolame_set_out_samplerate(options, kRate);
        twolame_set_bitrate(options, 256);
        twolame_set_mode(options, TWOLAME_STEREO);
        twolame_set_psymodel(options, psymodel);
        if (twolame_init_params(options) != 0) {
            state.SkipWithError("twolame_init_params failed");
            twolame_close(&options);
            return;
        }
        size_t at = 0;
        for (int frame = 0; frame + kBlock <= kFrames; frame += kBlock) {
            const int n = twolame_encode_buffer_interleaved(options, const_cast<short*>(pcm.data() + 2 * size_t(frame)),
                kBlock, out.data() + at, int(out.size() - at));
            // A negative result is an error code. Added as it is, it would wrap the unsigned
            // offset; counted as zero, it leaves the stream short for the size check below to
            // find.
            at += size_t(std::max(n, 0));
        }
        // Writes out the samples twolame still holds back; without it the end of the stream would
        // be missing.
        at += size_t(std::max(twolame_encode_flush(options, out.data() + at, int(out.size() - at)), 0));
        twolame_close(&options);
        benchmark::DoNotOptimize(out.data());
        state.counters["bytes"] = double(at);
        // Its delay makes the flush give one frame more.
        if (at < kCodedFrames * kFrameBytes || at > (kCodedFrames + 2) * kFrameBytes)
            state.SkipWithError("twolame's stream is not one frame a block");
    }
}

// The reference: the fixed-threshold model.
void BM_Encode10Min_twolame(benchmark::State& state)
{
    EncodeTwolame(state, -1);
}

// For information: the default psychoacoustic model, work that ours does not do.
void BM_Encode10Min_twolamePsychoacoustic(benchmark::State& state)
{
    EncodeTwolame(state, 3);
}

// The decoded ten minutes of each decoder, compared after the runs.
std::vector<int16_t> g_ourPcm;
std::vector<int16_t> g_theirPcm;
// Both counts stay 0 until their benchmark has run, which main relies on. Each pass overwrites
// them, so they and the buffers describe the last one.
int64_t g_ourFrames = 0;
int64_t g_theirFrames = 0;

void BM_Decode10Min_MP2Decoder(benchmark::State& state)
{
    const std::vector<uint8_t>& stream = OurStream();
    std::vector<int16_t>& out = g_ourPcm;
    // Four frames more than were coded, so a decoder that finds too many shows it in its count
    // instead of writing past the end. Filling the buffer here also keeps that work out of the
    // timing.
    out.assign((kCodedFrames + 4) * kBlock * 2, 0);
    for (auto _ : state) {
        const WaveFormat format = Format();
        MP2Decoder decoder(&format);
        int64_t frames = 0;
        for (size_t at = 0; at < stream.size() && size_t(frames) < kCodedFrames + 4;) {
            const uint64_t n = decoder.Process(
                stream.data() + at, stream.size() - at, out.data() + size_t(frames) * kBlock * 2, kBlock * 2);
            // Zero means no frame was taken at this position, so the search moves on by one byte.
            // Any other result is the number of bytes to skip and counts as one frame of 1152.
            if (n == 0) {
                ++at;
                continue;
            }
            at += n;
            ++frames;
        }
        benchmark::DoNotOptimize(out.data());
        g_ourFrames = frames;
    }
    state.counters["frames"] = double(g_ourFrames);
}

void BM_Decode10Min_mpg123(benchmark::State& state)
{
    const std::vector<uint8_t>& stream = OurStream();
    std::vector<int16_t>& out = g_theirPcm;
    out.assign((kCodedFrames + 4) * kBlock * 2, 0);
    mpg123_init();
    for (auto _ : state) {
        int error = 0;
        mpg123_handle* handle = mpg123_new(nullptr, &error);
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // Clears the list of accepted output formats, so that the next call leaves 16-bit stereo
        // at 48 kHz as the only one and the samples compare directly with ours.
        mpg123_format_none(handle);
        mpg123_format(handle, kRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
        mpg123_open_feed(handle);
        // The whole stream goes in at once, so when the decoder later asks for more data it has
        // reached the end, and the loop below stops on that result.
        mpg123_feed(handle, stream.data(), stream.size());
        int64_t frames = 0;
        for (;;) {
            off_t number = 0;
            unsigned char* audio = nullptr;
            size_t bytes = 0;
            const int result = mpg123_decode_frame(handle, &number, &audio, &bytes);
            // Announces the output format and carries no audio, so it is neither counted nor taken
            // for the end.
            if (result == MPG123_NEW_FORMAT)
                continue;
            if (result != MPG123_OK)
                break;
            // A full frame is 1152 × 4 = 4608 bytes. It is copied at once because the audio
            // pointer refers to mpg123's own buffer, which the next frame reuses.
            if (bytes == kBlock * 4 && size_t(frames) < kCodedFrames + 4)
                std::memcpy(out.data() + size_t(frames) * kBlock * 2, audio, bytes);
            ++frames;
        }
        mpg123_delete(handle);
        benchmark::DoNotOptimize(out.data());
        g_theirFrames = frames;
    }
    state.counters["frames"] = double(g_theirFrames);
}

// The two decodings agree: as many frames, and samples within a small difference (the
// decoders round differently, and ours lowers its scale after a clipped sample).
bool DecodingsAgree()
{
    // Equal counts of 25,000 also guarantee that both buffers are filled as far as the loop below
    // reads.
    if (g_ourFrames != g_theirFrames || g_ourFrames != int64_t(kCodedFrames)) {
        std::printf("decoded frames: MP2Decoder %lld, mpg123 %lld (coded %zu)\n", (long long)g_ourFrames,
            (long long)g_theirFrames, kCodedFrames);
        return false;
    }
    double signal = 0, difference = 0;
    int maximum = 0;
    for (size_t i = 0; i < size_t(g_ourFrames) * kBlock * 2; ++i) {
        const int d = int(g_ourPcm[i]) - int(g_theirPcm[i]);
        signal += double(g_theirPcm[i]) * g_theirPcm[i];
        difference += double(d) * d;
        maximum = std::max(maximum, std::abs(d));
    }
    // The floor of 1.0 avoids a division by zero when the decodings are identical. The limit of 60
    // dB allows an RMS difference of a thousandth of the signal's: at an RMS of about 7,600, as
    // this input has, some 7.6 steps.
    const double snr = 10 * std::log10(signal / std::max(difference, 1.0));
    std::printf("decoded frames: %lld each; MP2Decoder against mpg123: %.1f dB apart, largest difference %d\n",
        (long long)g_ourFrames, snr, maximum);
    return snr > 60;
}

// MinTime becomes part of the reported name, as "/min_time:2.000". RatioReporter::Ratio looks the
// runs up by that suffix, so the two must change together.
BENCHMARK(BM_Encode10Min_MP2Encoder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Encode10Min_twolame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Encode10Min_twolamePsychoacoustic)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Decode10Min_MP2Decoder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Decode10Min_mpg123)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints the usual console table and keeps each benchmark's real time per iteration by name, for
// main to divide afterwards. Aggregate rows such as means are left out, and a repeated benchmark
// keeps its last time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double Ratio(const char* theirs, const char* ours) const
    {
        // With 300 ms for theirs and 200 ms for ours the ratio is 1.5. If either did not run, for
        // example because of a filter, it is 0.
        const auto a = times.find(std::string(theirs) + "/min_time:2.000");
        const auto b = times.find(std::string(ours) + "/min_time:2.000");
        return a != times.end() && b != times.end() ? a->second / b->second : 0.0;
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\ntwolame (fixed-threshold model) time / MP2Encoder time: %.2f\n",
        reporter.Ratio("BM_Encode10Min_twolame", "BM_Encode10Min_MP2Encoder"));
    std::printf("not a pair: twolame's psychoacoustic model time / MP2Encoder time: %.2f\n",
        reporter.Ratio("BM_Encode10Min_twolamePsychoacoustic", "BM_Encode10Min_MP2Encoder"));
    std::printf("mpg123 time / MP2Decoder time: %.2f\n",
        reporter.Ratio("BM_Decode10Min_mpg123", "BM_Decode10Min_MP2Decoder"));
    // When the MP2Decoder benchmark was filtered out there is nothing to compare, and the exit
    // code stays 0.
    const bool agree = g_ourFrames == 0 || DecodingsAgree();
    benchmark::Shutdown();
    return agree ? 0 : 1;
}
