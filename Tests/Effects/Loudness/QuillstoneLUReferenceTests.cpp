// The meter against libebur128 on the EBU loudness test signals (stereo 1 kHz sines and level
// steps, true-peak sines, the loudness-range steps), generated here.
#include "Effects/Loudness/QuillstoneLU.h"
#include "SampleRateScope.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = 48000;

struct Segment {
    double dbfs;
    double seconds;
};

// Stereo sine steps, both channels alike.
std::vector<double> Steps(const std::vector<Segment>& segments, double hz = 1000.0, double phase = 0.0)
{
    std::vector<double> out;
    size_t at = 0;
    for (const Segment& s : segments) {
        const size_t frames = size_t(std::lround(s.seconds * kRate));
        const double amplitude = std::pow(10.0, s.dbfs / 20.0);
        for (size_t i = 0; i < frames; ++i, ++at) {
            const double v = amplitude * std::sin(2 * M_PI * hz * double(at) / kRate + phase);
            out.push_back(v);
            out.push_back(v);
        }
    }
    return out;
}

struct Reference {
    ebur128_state* state;
    explicit Reference(int mode) : state(ebur128_init(2, unsigned(kRate), mode)) { }
    ~Reference() { ebur128_destroy(&state); }
    double Global()
    {
        double v = 0;
        ebur128_loudness_global(state, &v);
        return v;
    }
    double Range()
    {
        double v = 0;
        ebur128_loudness_range(state, &v);
        return v;
    }
    double TruePeakDb()
    {
        double l = 0, r = 0;
        ebur128_true_peak(state, 0, &l);
        ebur128_true_peak(state, 1, &r);
        return 20 * std::log10(std::max(l, r));
    }
};

// Feeds the signal to both in blocks of the size given (each block in a buffer of its own size,
// so that a read past it is caught), comparing momentary and short-term values at block ends
// that fall on 100 ms boundaries.
void Feed(QuillstoneLU& meter, Reference& reference, const std::vector<double>& signal, size_t block,
    bool compareRunning)
{
    const size_t frames = signal.size() / 2;
    for (size_t at = 0; at < frames; at += block) {
        const size_t n = std::min(block, frames - at);
        std::vector<double> piece(signal.begin() + ptrdiff_t(2 * at), signal.begin() + ptrdiff_t(2 * (at + n)));
        ebur128_add_frames_double(reference.state, piece.data(), n);
        meter.ProcessInterleaved(piece.data(), n, 2);
        const size_t end = at + n;
        if (compareRunning && end % 4800 == 0) {
            double m = 0, s = 0;
            ebur128_loudness_momentary(reference.state, &m);
            ebur128_loudness_shortterm(reference.state, &s);
            if (end >= size_t(0.4 * kRate) && m > -70) {
                ASSERT_NEAR(meter.momentary, m, 0.1) << end;
            }
            // (The short-term value is held at 0 LUFS at most.)
            if (end >= size_t(3 * kRate) && s > -70 && s <= 0) {
                ASSERT_NEAR(meter.shortTerm, s, 0.1) << end;
            }
        }
    }
}

} // namespace

TEST(QuillstoneLUReference, IntegratedMomentaryAndShortTermOfTheLevelSteps)
{
    SampleRateScope scope(48000);
    struct Case {
        const char* name;
        std::vector<Segment> segments;
        double expected;
    };
    const Case cases[] = {
        { "-23 dBFS", { { -23, 20 } }, -23.0 },
        { "-33 dBFS", { { -33, 20 } }, -33.0 },
        { "-36/-23/-36", { { -36, 10 }, { -23, 60 }, { -36, 10 } }, -23.0 },
        { "-72/-36/-23/-36/-72", { { -72, 10 }, { -36, 10 }, { -23, 60 }, { -36, 10 }, { -72, 10 } }, -23.0 },
        { "-26/-20/-26", { { -26, 20 }, { -20, 20.1 }, { -26, 20 } }, -23.0 },
        // Louder than full scale in loudness terms: blocks above 0 LUFS count at their own power.
        { "+3 dBFS", { { 3, 10 } }, 3.0 },
    };
    for (const Case& c : cases) {
        const std::vector<double> signal = Steps(c.segments);
        for (size_t block : { size_t(4800), size_t(1021) }) {
            QuillstoneLU meter;
            meter.setParameter(QuillstoneLU::kTruePeakOff, 1.0f);
            Reference reference(EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I);
            Feed(meter, reference, signal, block, block == 4800);
            meter.UpdateIntegrated();
            EXPECT_NEAR(meter.integrated, reference.Global(), 0.01) << c.name << " " << block;
            EXPECT_NEAR(meter.integrated, c.expected, 0.1) << c.name << " " << block;
        }
    }
}

TEST(QuillstoneLUReference, LoudnessRangeOfTheRangeSteps)
{
    SampleRateScope scope(48000);
    struct Case {
        const char* name;
        std::vector<Segment> segments;
        double expected;
    };
    const Case cases[] = {
        { "-20/-30", { { -20, 20 }, { -30, 20 } }, 10 },
        { "-20/-15", { { -20, 20 }, { -15, 20 } }, 5 },
        { "-40/-20", { { -40, 20 }, { -20, 20 } }, 20 },
        { "-50/-35/-20/-35/-50", { { -50, 20 }, { -35, 20 }, { -20, 20 }, { -35, 20 }, { -50, 20 } }, 15 },
    };
    for (const Case& c : cases) {
        QuillstoneLU meter;
        meter.setParameter(QuillstoneLU::kTruePeakOff, 1.0f);
        Reference reference(EBUR128_MODE_LRA);
        Feed(meter, reference, Steps(c.segments), 4800, false);
        meter.getParameter(QuillstoneLU::kIntegrated);
        EXPECT_NEAR(meter.getParameter(QuillstoneLU::kRange), reference.Range(), 0.1) << c.name;
        EXPECT_NEAR(meter.getParameter(QuillstoneLU::kRange), c.expected, 1.0) << c.name;
    }
}

TEST(QuillstoneLUReference, TruePeakOfTheInterSampleSines)
{
    SampleRateScope scope(48000);
    struct Case {
        double hz;
        double phase; // radians
        double dbfs;
    };
    // Sines whose peaks fall between samples: a quarter and a fifth of the rate and others, at
    // phases that put the samples off the crest.
    const Case cases[] = {
        { 12000, M_PI / 4, -6 },
        { 9600, M_PI / 4, -6 },
        { 8000, M_PI / 6, -3 },
        { 997, 0.3, -1 },
        { 4800, M_PI / 10, 0 },
    };
    for (const Case& c : cases) {
        const std::vector<double> signal = Steps({ { c.dbfs, 2 } }, c.hz, c.phase);
        for (size_t block : { size_t(1024), size_t(37) }) {
            QuillstoneLU meter;
            Reference reference(EBUR128_MODE_TRUE_PEAK);
            Feed(meter, reference, signal, block, false);
            const double peak = meter.getParameter(QuillstoneLU::kTruePeak);
            // The tolerance of the true-peak test cases: +0.2 / -0.4 dB of the true value.
            EXPECT_LE(peak, c.dbfs + 0.2) << c.hz << " " << block;
            EXPECT_GE(peak, c.dbfs - 0.4) << c.hz << " " << block;
            EXPECT_NEAR(peak, reference.TruePeakDb(), 0.4) << c.hz << " " << block;
        }
    }
}
