// The export's loudness helpers, checked by rendering through the loudness meter: a pre-pass
// measures, the final render is gained and limited toward the target.
#include "Engine/Analysis/ExportLoudness.h"

#include "Effects/Loudness/QuillstoneLU.h"
#include "MixerTestSupport.h"
#include "ObjectModel/Elements/Element.h"
#include "Support/LogCapture.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kRate = 44100;

// Interleaved sine of 1 or 2 channels at a level in dBFS.
std::vector<double> Sine(double dbfs, double seconds, int channels, double hz = 1000.0)
{
    const size_t frames = size_t(seconds * kRate);
    const double amplitude = std::pow(10.0, dbfs / 20.0);
    std::vector<double> out(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[i * size_t(channels) + size_t(c)] = amplitude * std::sin(2 * M_PI * hz * double(i) / kRate);
    return out;
}

// Runs a signal through the meter in 1024-frame blocks (in place); returns the largest sample.
double Render(QuillstoneLU& meter, std::vector<double>& signal, int channels)
{
    const size_t frames = signal.size() / size_t(channels);
    double peak = 0;
    for (size_t at = 0; at < frames; at += 1024) {
        const size_t n = std::min<size_t>(1024, frames - at);
        meter.ProcessInterleaved(signal.data() + at * size_t(channels), n, channels);
    }
    for (double v : signal)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// The loudness of a rendered signal, measured afresh.
double Loudness(const std::vector<double>& signal, int channels)
{
    QuillstoneLU meter;
    meter.setParameter(QuillstoneLU::kTruePeakOff, 1.0f);
    std::vector<double> copy = signal;
    Render(meter, copy, channels);
    return meter.getParameter(QuillstoneLU::kIntegrated);
}

class ExportLoudnessTest : public MixerTest::MixerFixture {
protected:
    void TearDown() override
    {
        SetExportNormalization(false);
        MixerFixture::TearDown();
    }

    // A pre-pass of a sine at the level, then the normalisation; returns its result.
    bool Measure(QuillstoneLU& meter, double dbfs, int channels, double target)
    {
        EXPECT_TRUE(PrepareExportLoudness(&meter));
        std::vector<double> signal = Sine(dbfs, 5, channels);
        Render(meter, signal, channels);
        return ApplyExportNormalization(&meter, channels, target);
    }
};

} // namespace

TEST_F(ExportLoudnessTest, NormalisesToTheTargetUnderTheCeiling)
{
    const struct {
        double target;
        int channels;
        double ceiling; // dBTP
        double reaches; // LUFS of the final render
    } cases[] = {
        { -16, 2, -1, -16 },
        { -20, 2, -1, -20 },
        { -23, 2, -2, -23 },
        { -15.9, 2, -1, -15.9 },
        { -16.9, 2, -2, -16.9 },
        { -19.9, 2, -1, -19.9 },
        // A mono export aims 3 dB lower.
        { -16, 1, -1, -19 },
    };
    for (const auto& c : cases) {
        QuillstoneLU meter;
        ASSERT_TRUE(Measure(meter, -30, c.channels, c.target)) << c.target;
        // The same programme again reaches the target.
        std::vector<double> programme = Sine(-30, 5, c.channels);
        Render(meter, programme, c.channels);
        EXPECT_NEAR(Loudness(programme, c.channels), c.reaches, 0.05) << c.target << " " << c.channels;
        // A louder passage is held under the ceiling.
        std::vector<double> loud = Sine(-3, 1, c.channels, 997);
        const double peak = Render(meter, loud, c.channels);
        EXPECT_LE(20 * std::log10(peak), c.ceiling + 1e-6) << c.target;
        EXPECT_GE(20 * std::log10(peak), c.ceiling - 0.5) << c.target;
    }
}

TEST_F(ExportLoudnessTest, SharedMeasurementAcrossAStereoThenAMonoRender)
{
    SetExportNormalization(true);
    QuillstoneLU meter;
    ASSERT_TRUE(Measure(meter, -30, 2, -16));
    // The second render of the run needs no pre-pass: its meter measures something else, but the
    // stored stereo value, 3 dB less for mono, sets the gain.
    EXPECT_FALSE(PrepareExportLoudness(&meter));
    std::vector<double> other = Sine(-10, 5, 1);
    Render(meter, other, 1);
    ASSERT_TRUE(ApplyExportNormalization(&meter, 1, -16));
    std::vector<double> mono = Sine(-30, 5, 1);
    Render(meter, mono, 1);
    // Mono -30 dBFS reads 3 dB under the stereo measurement; the render aims at -19.
    EXPECT_NEAR(Loudness(mono, 1), -19.0, 0.05);

    // Ending the run forgets the value: the next export measures again.
    SetExportNormalization(false);
    EXPECT_TRUE(PrepareExportLoudness(&meter));
}

TEST_F(ExportLoudnessTest, MoreThanThirtyDecibelsIsRefusedWithAWarning)
{
    LogCapture log;
    QuillstoneLU meter;
    EXPECT_FALSE(Measure(meter, -60, 2, -23));
    ASSERT_EQ(log.Texts(wxLOG_Warning).size(), 1u);
    const std::string text = log.Texts(wxLOG_Warning)[0];
    EXPECT_NE(text.find("-60."), std::string::npos) << text;
    EXPECT_NE(text.find("-23.0"), std::string::npos) << text;
    // Nothing set: the render passes unchanged.
    std::vector<double> signal = Sine(-60, 1, 2);
    const std::vector<double> before = signal;
    Render(meter, signal, 2);
    EXPECT_EQ(signal, before);
}

TEST_F(ExportLoudnessTest, PrePassResetsTheMasterMeterAndStoresTheFiveValues)
{
    Track* master = AddTrack(Track::kMaster);
    N::Ref<PluginCollection> chain(new PluginCollection);
    N::Ref<Plugin> plugin(new Plugin(QuillstoneLU::CreateEffect(nullptr), uint32_t(QuillstoneLU::kUniqueId), UString("Loudness Meter")));
    chain->Add(plugin.get());
    master->SetEffects(chain.get());
    auto* masterMeter = static_cast<QuillstoneLU*>(plugin->GetEffect()->object);
    std::vector<double> signal = Sine(-20, 2, 2);
    Render(*masterMeter, signal, 2);
    ASSERT_GT(masterMeter->maxMomentary, -30);

    Plugin* compressor = nullptr;
    Plugin* loudness = nullptr;
    Track* found = nullptr;
    EXPECT_TRUE(FindMasterEffects(Session::GetCurrent(), &found, &compressor, &loudness));
    EXPECT_EQ(found, master);
    EXPECT_EQ(compressor, nullptr);
    EXPECT_EQ(loudness, plugin.get());

    QuillstoneLU meter;
    EXPECT_TRUE(PrepareExportLoudness(&meter));
    EXPECT_EQ(masterMeter->maxMomentary, -70);
    Render(meter, signal, 2);

    N::Ref<N::Element> element(new N::Element(UString("MetaData")));
    EXPECT_TRUE(StoreExportLoudness(&meter, element.get()));
    const char* names[] = { "Loudness", "LoudnessRange", "TruePeak", "MaxMomentary", "MaxShortTerm" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(N::Property::ToDouble(element->GetValue(UString(names[i]))),
            double(meter.getParameter(QuillstoneLU::kIntegrated + i)))
            << names[i];
    EXPECT_NEAR(N::Property::ToDouble(element->GetValue(UString("Loudness"))), -20.0, 0.05);
    EXPECT_TRUE(StoreExportLoudness(&meter, nullptr));
    master->SetEffects(nullptr);
}

TEST_F(ExportLoudnessTest, MasterEffectsNeedAMasterTrack)
{
    Plugin* compressor = nullptr;
    Plugin* loudness = nullptr;
    Track* found = nullptr;
    AddTrack();
    EXPECT_FALSE(FindMasterEffects(Session::GetCurrent(), &found, &compressor, &loudness));
    EXPECT_EQ(found, nullptr);
    Track* master = AddTrack(Track::kMaster);
    EXPECT_TRUE(FindMasterEffects(Session::GetCurrent(), &found, &compressor, &loudness));
    EXPECT_EQ(found, master);
    // The chain is made when missing.
    EXPECT_NE(master->GetEffects(), nullptr);
    master->SetEffects(nullptr);
}
