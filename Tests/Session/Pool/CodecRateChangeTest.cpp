// FLAC and Opus files made by sox, flac and opusenc at 48 kHz, imported into a 44.1 kHz session
// through DecodeAudioFile with the program's own sample-rate converter: the sine they carry comes
// out at the session rate, at the width of the target.
#include "AudioFiles/Wave/AudioFile.h"
#include "PoolTaskSupport.h"
#include "Session/Pool/DecodeAudioFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace PoolTaskTest;

namespace {

constexpr double kHz = 440.0;
constexpr double kSeconds = 2.0;

struct Fit {
    double amplitude = 0;
    double residual = 0; // RMS of what the fitted sine leaves, relative to full scale
};

// Least-squares fit of a sine of kHz at the rate to one channel, away from both ends.
Fit FitSine(const std::vector<double>& frames, int channel, double rate)
{
    const size_t count = frames.size() / 2;
    const size_t from = count / 10;
    const size_t to = count - count / 10;
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t i = from; i < to; ++i) {
        const double w = 2 * M_PI * kHz * double(i) / rate;
        const double s = std::sin(w), c = std::cos(w), y = frames[2 * i + size_t(channel)];
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += y * s;
        yc += y * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    double error = 0;
    for (size_t i = from; i < to; ++i) {
        const double w = 2 * M_PI * kHz * double(i) / rate;
        const double e = frames[2 * i + size_t(channel)] - a * std::sin(w) - b * std::cos(w);
        error += e * e;
    }
    return { std::hypot(a, b), std::sqrt(error / double(to - from)) };
}

class CodecRateChange : public PoolFixture {
protected:
    bool Run(const std::string& command)
    {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }
};

TEST_F(CodecRateChange, FlacAndOpusAt48kHzComeOutAtTheSessionRate)
{
    for (const char* tool : { "sox", "flac", "opusenc" })
        if (!WavTest::HaveTool(tool))
            GTEST_SKIP() << tool << " is missing";
    // A 48 kHz source, undithered: 440 Hz at -6 dBFS on both channels.
    const std::string synth = " synth 2 sine 440 gain -6";
    ASSERT_TRUE(Run("sox -D -n -r 48000 -b 24 -c 2 " + Source("Tone24.wav") + synth));
    ASSERT_TRUE(Run("sox -D -n -r 48000 -b 16 -c 2 " + Source("Tone16.flac") + synth));
    ASSERT_TRUE(Run("flac --silent -o " + Source("Tone24.flac") + " " + Source("Tone24.wav")));
    ASSERT_TRUE(Run("opusenc --quiet " + Source("Tone24.wav") + " " + Source("Tone.opus")));

    const struct {
        const char* name;
        int flags;
        int width; // of the session file
        double residual; // at most, of full scale
    } cases[] = {
        { "Tone16.flac", DecodeFlags::kFlac, 2, 5e-5 },
        // 24 bits through the converter: well below what 16-bit samples could carry.
        { "Tone24.flac", DecodeFlags::kFlac, 3, 5e-6 },
        { "Tone.opus", DecodeFlags::kOgg, 2, 1e-2 },
    };
    const double amplitude = std::pow(10.0, -6.0 / 20.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString destination = wxString::FromUTF8(audio + "/" + c.name + "^.wav");
        AudioFile* file = DecodeAudioFile(wxString::FromUTF8(Source(c.name)), destination, 44100, c.flags, nullptr, 0,
            nullptr, 0, 0, nullptr);
        ASSERT_NE(file, nullptr);
        held.emplace_back(file);
        WaitForTasks();
        EXPECT_EQ(file->GetSampleRate(), 44100);
        EXPECT_EQ(file->GetSampleWidth(), c.width);
        const uint64_t frames = file->GetFrameCount();
        EXPECT_NEAR(double(frames), kSeconds * 44100, 44100 * 0.03);
        std::vector<double> samples(size_t(frames) * 2);
        ASSERT_EQ(file->ReadDouble(samples.data(), frames, 0), frames);
        for (int channel = 0; channel < 2; ++channel) {
            const Fit fit = FitSine(samples, channel, 44100);
            EXPECT_NEAR(fit.amplitude, amplitude, amplitude * (c.flags == DecodeFlags::kOgg ? 0.05 : 0.002)) << channel;
            EXPECT_LT(fit.residual, c.residual) << channel;
        }
        if (c.width == 3) {
            // The low byte carries the converter's 24-bit output, not a 16-bit result shifted up.
            std::vector<uint8_t> raw(size_t(frames) * 6);
            ASSERT_TRUE(file->ReadBytes(file->GetDataOffset(), raw.data(), uint32_t(raw.size())));
            size_t lowBytes = 0;
            for (size_t i = 0; i < raw.size(); i += 3)
                lowBytes += raw[i] != 0;
            EXPECT_GT(lowBytes, raw.size() / 3 / 2);
        }
    }
}

} // namespace
