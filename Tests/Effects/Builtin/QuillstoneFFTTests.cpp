/*
 * Feeds test signals to a QuillstoneFFT effect through the plugin interface, then reads the
 * effect's own fields to check what it measured, fitted or loaded. Parameter numbers 8192 and 8193
 * steer the learning: a mode number starts it, audio follows, and mode 0 ends it and turns the
 * measurement into a curve or a fit. Profile tests go on to write curves to files and read them
 * back, often in a second instance so that nothing left in memory can hide an error. The profile
 * folder is shared state on disk, so a test that uses it declares its ProfileFolder before the
 * effect, and the folder is removed after the effect is gone.
 */
#include "BuiltinTestSupport.h"
#include "Effects/Builtin/ProfileList.h"
#include "Effects/Builtin/QuillstoneFFT.h"
#include "Foundation/Files/FileHelpers.h"
#include "SampleRateScope.h"
#include "SpectralTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using BuiltinTest::Driven;
using SpectralTest::Noise;
using SpectralTest::SpeechLike;

namespace {

// The cast is unchecked, so the effect in driven must come from QuillstoneFFT::CreateEffect; with
// another effect class the behaviour is undefined.
QuillstoneFFT* Profiler(Driven& driven)
{
    return static_cast<QuillstoneFFT*>(AudioEffect::FromAEffect(driven.effect));
}

// The profile folder of the test's data folder, empty at the start and removed at the end, so
// that no test sees another's profiles.
class ProfileFolder {
public:
    ProfileFolder() : path(QuillstoneFFT::GetProfileFolder().c_str())
    {
        GetUserDataFolder(true);
        // Clears what an aborted run, whose destructor never ran, may have left. A folder that
        // does not exist is no error here, and create_directories makes missing parents too.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ProfileFolder() { std::filesystem::remove_all(path); }

    // The stream is a temporary, so the file is flushed and closed before the path is returned and
    // can be loaded at once. A file of the same name is replaced, which lets a loop reuse one
    // name.
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string file = path + "/" + name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    std::string path;
};

// Binary mode keeps line ends as they are on disk, so the text can be compared byte for byte. A
// file that cannot be opened gives an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Puts the values on one line with the tags, unlike the layout SaveProfile writes, so these files
// also show that the reader does not depend on that layout. The values must not contain "]]>",
// which would end the CDATA section early.
std::string ProfileText(const std::string& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Profile>\n  <Reference><![CDATA[" + values
        + "]]></Reference>\n</Profile>\n";
}

// Replaces the whole array, so a pointer taken from the old curve is dead afterwards. Tests pick a
// value the code under test would not produce, such as 99 or -7, to see whether the curve was
// touched. The value 0 is special: SaveProfile treats a curve of zeros as no curve.
void SetCurve(QuillstoneFFT* e, float value)
{
    e->profileCurve = std::make_unique<float[]>(760);
    std::fill_n(e->profileCurve.get(), 760, value);
}

} // namespace

TEST(QuillstoneFFT, ANewInstancePassesAudioUnchangedWhileMeasuring)
{
    // Declared before the effect, so the rate is in place when the effect is made and stays until
    // it is gone.
    SampleRateScope rate(44100);
    Driven fft(QuillstoneFFT::CreateEffect(nullptr));
    EXPECT_EQ(fft.effect->uniqueID, VstFourCC('q', 's', 'f', 't'));
    EXPECT_EQ(fft.effect->numParams, 15);
    char name[64] = {};
    fft.Dispatch(effGetEffectName, 0, 0, name);
    EXPECT_STREQ(name, "Voice Profiler");
    const struct {
        int32_t index;
        const char* name;
    } names[] = { { 0, "HPGain" }, { 5, "LFType" }, { 12, "HFType" }, { 13, "Comp" }, { 14, "CompBypass" }, { 15, "" },
        { 8192, "" } };
    for (const auto& n : names) {
        // Starts as "x" so that an empty name proves the effect wrote a terminator instead of
        // leaving the buffer alone.
        char text[64] = "x";
        fft.Dispatch(effGetParamName, n.index, 0, text);
        EXPECT_STREQ(text, n.name) << n.index;
    }

    QuillstoneFFT* e = Profiler(fft);
    EXPECT_TRUE(e->measuring);
    EXPECT_TRUE(e->eqOff);
    EXPECT_TRUE(e->compBypass);
    EXPECT_EQ(e->bands[0].gain, 0.0);
    const std::vector<float> left = SpeechLike(44100, 44100, 0.01, 1), right = SpeechLike(44100, 44100, 0.01, 2);
    std::vector<float> outL, outR;
    // After the first 4096 samples, 40004 are left, which hold 19 whole steps of 2048, so one
    // second gives 20 frames. The outputs are compared exactly: even a gain very close to 1 would
    // fail.
    fft.ProcessAll(left, right, outL, outR);
    EXPECT_EQ(outL, left);
    EXPECT_EQ(outR, right);
    // One frame of 4096 every 2048 samples.
    EXPECT_EQ(e->frameCount, (44100u - 4096u) / 2048u + 1u);
    EXPECT_GT(e->peak, 0.3f);
}

TEST(QuillstoneFFT, BlocksOfAnySizeMeasureTheSameFrames)
{
    SampleRateScope rate(44100);
    const std::vector<float> left = SpeechLike(44100, 3 * 44100, 0.01, 3), right = SpeechLike(44100, 3 * 44100, 0.01, 4);
    Driven reference(QuillstoneFFT::CreateEffect(nullptr));
    std::vector<float> outL, outR;
    reference.ProcessAll(left, right, outL, outR, 1024);
    const QuillstoneFFT* r = Profiler(reference);
    // Without this check, two instances that measured nothing would agree and the loop below would
    // prove nothing.
    ASSERT_GT(r->frameCount, 0u);
    // 1000 and 3000 do not line up with the frame step, 1 is the smallest block, 4096 is a whole
    // frame at once, and 5000 is longer than a frame, so one call may have to finish more than
    // one.
    for (size_t block : { size_t(1000), size_t(1), size_t(3000), size_t(4096), size_t(5000) }) {
        Driven fft(QuillstoneFFT::CreateEffect(nullptr));
        fft.ProcessAll(left, right, outL, outR, block);
        const QuillstoneFFT* e = Profiler(fft);
        EXPECT_EQ(e->frameCount, r->frameCount) << block;
        EXPECT_EQ(e->peak, r->peak) << block;
        // Compares the bits. Float addition depends on its order, so the sums match only if the
        // same frames are added in the same order. The size is taken from the member, which must
        // stay an array: with a pointer, only a few bytes would be compared.
        EXPECT_EQ(std::memcmp(e->spectrumSum, r->spectrumSum, sizeof e->spectrumSum), 0) << block;
        EXPECT_EQ(outL, left) << block;
    }
}

TEST(QuillstoneFFT, NearSilenceIsNotAccumulated)
{
    SampleRateScope rate(44100);
    Driven fft(QuillstoneFFT::CreateEffect(nullptr));
    // 20000 samples are long enough for 8 frames, so a count of 0 comes from the level and not
    // from too little input. The noise, at about -140 dB, checks that the limit lies above exact
    // zero.
    const std::vector<float> quiet = Noise(20000, 1e-7, 5), silence(20000, 0.0f);
    std::vector<float> outL, outR;
    fft.ProcessAll(quiet, quiet, outL, outR);
    fft.ProcessAll(silence, silence, outL, outR);
    EXPECT_EQ(Profiler(fft)->frameCount, 0u);
    for (float v : Profiler(fft)->spectrumSum)
        ASSERT_EQ(v, 0.0f);
}

TEST(QuillstoneFFT, DriveAndLimitStage)
{
    Driven fft(QuillstoneFFT::CreateEffect(nullptr));
    QuillstoneFFT* e = Profiler(fft);
    // Position p stands for a drive of 10 to the power p, so 0 gives 1 and 1 gives 10. Moving it
    // also takes the stage out of bypass. The make-up gain falls as the drive rises: 1 at a drive
    // of 1, 0.5 at 3 and 4/15 at 10.
    fft.Set(13, 0.0f);
    EXPECT_FALSE(e->compBypass);
    EXPECT_DOUBLE_EQ(e->drive, 1.0);
    EXPECT_DOUBLE_EQ(e->makeup, 1.0);
    fft.Set(13, 1.0f);
    EXPECT_DOUBLE_EQ(e->drive, 10.0);
    EXPECT_NEAR(e->makeup, 4.0 / 15.0, 1e-12);
    EXPECT_NEAR(fft.Get(13), 1.0f, 1e-6f);
    fft.Set(13, std::log10(3.0f));
    EXPECT_NEAR(e->makeup, 0.5, 1e-6);

    // Driven by 10 into the limiter: no output beyond the make-up gain, quiet samples pass driven
    // by 10 and lowered by the make-up gain.
    fft.Set(13, 1.0f);
    // Driven by 10, the 0.9 sine would peak at 9, while the output may reach no more than about
    // 0.267.
    const std::vector<float> loud = BuiltinTest::Sine(1000, 44100, 0.9, 8192);
    std::vector<float> outL, outR;
    fft.ProcessAll(loud, loud, outL, outR);
    for (float x : outL)
        ASSERT_LE(std::fabs(x), e->makeup + 1e-6);
    // Shows that the limiter was really at work when the bound was kept. Its gain is still lowered
    // when the bypass comes on, and the exact comparison below checks that none of it reaches the
    // bypassed output.
    EXPECT_LT(e->limitGain, 1.0);
    fft.Set(14, 1.0f);
    EXPECT_TRUE(e->compBypass);
    EXPECT_EQ(fft.Get(14), 1.0f);
    fft.ProcessAll(loud, loud, outL, outR);
    EXPECT_EQ(outL, loud);
}

TEST(QuillstoneFFT, BandParametersStopTheMeasurementAndSwitchTheEqualiserOn)
{
    SampleRateScope rate(44100);
    Driven fft(QuillstoneFFT::CreateEffect(nullptr));
    QuillstoneFFT* e = Profiler(fft);
    fft.Set(6, 0.6f); // MFGain +4 dB
    EXPECT_FALSE(e->measuring);
    EXPECT_FALSE(e->eqOff);
    EXPECT_TRUE(e->changed);
    EXPECT_NEAR(e->bands[2].gain, 4.0, 1e-5);
    EXPECT_NEAR(fft.Get(6), 0.6f, 1e-6f);
    const std::vector<float> in = BuiltinTest::Sine(1000, 44100, 0.25, 44100);
    std::vector<float> outL, outR;
    fft.ProcessAll(in, in, outL, outR);
    // Measured over the second half second, so the filter's settling at the start does not count.
    // 4 dB turn the amplitude 0.25 into about 0.396.
    EXPECT_NEAR(20 * std::log10(BuiltinTest::Amplitude(outL, 1000, 44100, 22050, 22050) / 0.25), 4.0, 0.1);
    // A full second went through, so 0 frames means that moving a band parameter really ended the
    // measurement.
    EXPECT_EQ(e->frameCount, 0u);
}

TEST(QuillstoneFFT, LearnModes)
{
    SampleRateScope rate(44100);
    ProfileFolder folder; // no default profile
    const std::vector<float> voice = SpeechLike(44100, 2 * 44100, 0.01, 6);
    std::vector<float> outL, outR;

    // Mode 1, then 0: the measured voice becomes the profile curve; the profiler stays bypassed.
    {
        Driven fft(QuillstoneFFT::CreateEffect(nullptr));
        QuillstoneFFT* e = Profiler(fft);
        e->profileName = "Old";
        fft.ProcessAll(voice, voice, outL, outR);
        // Lowered by hand so that the check below sees the mode change raise it again. The audio
        // before it fills the counters, which starting mode 1 must throw away.
        e->changed = false;
        fft.Set(8192, 1.0f);
        EXPECT_EQ(e->learnMode, 1);
        EXPECT_TRUE(e->IsBypassed());
        EXPECT_TRUE(e->measuring);
        EXPECT_TRUE(e->changed);
        EXPECT_EQ(e->frameCount, 0u);
        EXPECT_EQ(e->peak, 0.0f);
        fft.ProcessAll(voice, voice, outL, outR);
        EXPECT_GT(e->frameCount, 0u);
        fft.Set(8192, 0.0f);
        EXPECT_EQ(e->learnMode, 0);
        // Stops the block here if no curve was built, since the checks below read through the
        // pointer.
        ASSERT_TRUE(e->profileCurve);
        EXPECT_TRUE(e->profileName.IsEmpty());
        EXPECT_TRUE(e->IsBypassed());
        EXPECT_TRUE(e->measuring);
        EXPECT_EQ(e->frameCount, 0u);
        EXPECT_EQ(e->pointCount, 760u);
        for (int i = 0; i < 760; ++i)
            ASSERT_TRUE(std::isfinite(e->profileCurve[size_t(i)]) && e->profileCurve[size_t(i)] >= -40.0f) << i;
        // The voice's 500 .. 2000 Hz are the 0 dB reference.
        EXPECT_NEAR(e->profileCurve[300], 0.0f, 10.0f);
    }
    // Mode 1, then 0 with nothing measured: the profile and its name stay.
    {
        Driven fft(QuillstoneFFT::CreateEffect(nullptr));
        QuillstoneFFT* e = Profiler(fft);
        // Each point is set to -7 so that any rewriting shows. With 0 frames there is nothing to
        // build a curve from, and ending mode 1 must not replace a good profile with an empty one.
        SetCurve(e, -7.0f);
        e->profileName = "Kept";
        fft.Set(8192, 1.0f);
        fft.Set(8192, 0.0f);
        EXPECT_EQ(e->profileName, "Kept");
        for (int i = 0; i < 760; ++i)
            ASSERT_EQ(e->profileCurve[size_t(i)], -7.0f) << i;
    }
    // Mode 2, then 0 with nothing measured: no band, no drive, the equaliser on and the
    // measurement stopped.
    {
        Driven fft(QuillstoneFFT::CreateEffect(nullptr));
        QuillstoneFFT* e = Profiler(fft);
        e->changed = false;
        fft.Set(8192, 2.0f);
        EXPECT_EQ(e->learnMode, 2);
        EXPECT_TRUE(e->compBypass);
        EXPECT_TRUE(e->IsBypassed());
        EXPECT_TRUE(e->measuring);
        EXPECT_TRUE(e->eqOff);
        EXPECT_TRUE(e->changed);
        // Mode 2 looks for the default profile when there is no curve; the folder is empty here,
        // so none appears.
        EXPECT_FALSE(e->profileCurve);
        fft.Set(8192, 0.0f);
        for (const Biquad& band : e->bands)
            EXPECT_EQ(band.gain, 0.0);
        EXPECT_TRUE(e->compBypass);
        EXPECT_FALSE(e->IsBypassed());
        EXPECT_FALSE(e->measuring);
        EXPECT_FALSE(e->eqOff);
        // The equaliser is switched on now, yet with each band at 0 dB the output must still equal
        // the input exactly.
        fft.ProcessAll(voice, voice, outL, outR);
        EXPECT_EQ(outL, voice);
    }
    // Other modes only take their number.
    {
        Driven fft(QuillstoneFFT::CreateEffect(nullptr));
        fft.Set(8192, 5.0f);
        EXPECT_EQ(Profiler(fft)->learnMode, 5);
        EXPECT_FALSE(Profiler(fft)->IsBypassed());
        // The number can be written but not read back: the mode is 5 and the parameter still reads
        // 0.
        EXPECT_EQ(fft.Get(8192), 0.0f);
    }
}

TEST(QuillstoneFFT, GenericFitOnMeasuredNoiseSetsTheBandsAndTheDrive)
{
    SampleRateScope rate(44100);
    ProfileFolder folder;
    QuillstoneFFT::FillProfileMenu(nullptr, 100);
    // The list is what parameter 8193 picks from. With an empty folder it has one entry, so 0 is
    // the generic target and 7 lies beyond the end.
    ASSERT_EQ(ProfileList::GetCount(), 1u);

    Driven fft(QuillstoneFFT::CreateEffect(nullptr));
    QuillstoneFFT* e = Profiler(fft);
    fft.Set(8192, 2.0f);
    fft.Set(8193, 0.0f); // the generic target
    EXPECT_TRUE(e->generic);
    fft.Set(8193, 7.0f); // beyond the list: ignored
    EXPECT_TRUE(e->generic);
    const std::vector<float> left = Noise(5 * 44100, 0.05, 7), right = Noise(5 * 44100, 0.05, 8);
    std::vector<float> outL, outR;
    fft.ProcessAll(left, right, outL, outR);
    // Five seconds give 106 frames, enough to pass the check for more than 100.
    const uint64_t frames = e->frameCount;
    ASSERT_GT(frames, 100u);
    fft.Set(8192, 0.0f);

    EXPECT_FALSE(e->IsBypassed());
    EXPECT_FALSE(e->measuring);
    EXPECT_FALSE(e->eqOff);
    EXPECT_FALSE(e->compBypass);
    // The fit may pick a drive from about 1.41 to 5.01, which are the Comp positions 0.15 and 0.7.
    // The small margin takes up rounding.
    EXPECT_GE(e->drive, std::pow(10.0, 0.15) - 1e-9);
    EXPECT_LE(e->drive, std::pow(10.0, 0.7) + 1e-9);
    EXPECT_DOUBLE_EQ(e->maxFitGain, 3.0);
    EXPECT_DOUBLE_EQ(e->maxFitQ, 1.2);
    ASSERT_TRUE(e->profileCurve && e->residual && e->smoothDifference);
    EXPECT_TRUE(std::isfinite(e->fitError));
    // White noise is far brighter than a voice: the fit takes treble away.
    EXPECT_LT(e->bands[3].gain, 0.0);
    // Band 0 is left out of these limits. Cuts may go twice as deep as boosts: 6 dB against 3.
    for (int b = 1; b < 4; ++b) {
        EXPECT_GE(e->bands[b].gain, -6.0 - 1e-5) << b;
        EXPECT_LE(e->bands[b].gain, 3.0 + 1e-5) << b;
    }
    // The fitted equaliser runs on the next block.
    fft.ProcessAll(left, right, outL, outR);
    EXPECT_NE(outL, left);
}

TEST(QuillstoneFFT, ProfileFileHasItsExactFormAndReadsBack)
{
    SampleRateScope rate(44100);
    ProfileFolder folder;
    Driven fft(QuillstoneFFT::CreateEffect(nullptr));
    QuillstoneFFT* e = Profiler(fft);
    // The profile takes its name from the file, without folder and extension.
    const std::string path = folder.path + "/My_Voice.qsvp";
    // Nothing measured and no curve: nothing is written.
    EXPECT_FALSE(e->SaveProfile(path.c_str()));
    // A flat zero curve is refused like a missing one, and a refused save must not leave an empty
    // file behind.
    SetCurve(e, 0.0f);
    EXPECT_FALSE(e->SaveProfile(path.c_str()));
    EXPECT_FALSE(std::filesystem::exists(path));

    SetCurve(e, -1.5f);
    ASSERT_TRUE(e->SaveProfile(path.c_str()));
    EXPECT_EQ(e->profileName, "My_Voice");
    std::string values;
    // 76 lines of 10 make the 760 points. Each value has a space on both sides, so two spaces part
    // neighbours on a line.
    for (int line = 0; line < 76; ++line) {
        values += "\n    ";
        for (int i = 0; i < 10; ++i)
            values += " -1.500 ";
    }
    values += "\n";
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Profile>\n  <Reference>\n    <![CDATA["
        + values + "]]>\n  </Reference>\n</Profile>\n";
    EXPECT_EQ(ReadText(path), expected);

    std::vector<float> mixed(760);
    // Rounded to thousandths because the file keeps three decimals; a finer value would not come
    // back the same. The values swing between -30 and 10, so both signs are covered.
    for (int i = 0; i < 760; ++i)
        mixed[size_t(i)] = float(std::round((std::sin(i * 0.05) * 20.0 - 10.0) * 1000.0) / 1000.0);
    std::copy(mixed.begin(), mixed.end(), e->profileCurve.get());
    ASSERT_TRUE(e->SaveProfile(path.c_str()));
    Driven other(QuillstoneFFT::CreateEffect(nullptr));
    ASSERT_TRUE(Profiler(other)->LoadProfile(path.c_str()));
    EXPECT_FALSE(Profiler(other)->generic);
    EXPECT_EQ(Profiler(other)->profileName, "My_Voice");
    for (int i = 0; i < 760; ++i)
        ASSERT_FLOAT_EQ(Profiler(other)->profileCurve[size_t(i)], mixed[size_t(i)]) << i;
    // Two saves under one name must leave one file, with no temporary or backup copy beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);
}

TEST(QuillstoneFFT, SavingAMeasurementBuildsTheProfileFirst)
{
    SampleRateScope rate(44100);
    ProfileFolder folder;
    Driven fft(QuillstoneFFT::CreateEffect(nullptr));
    QuillstoneFFT* e = Profiler(fft);
    const std::vector<float> voice = SpeechLike(44100, 44100, 0.01, 9);
    std::vector<float> outL, outR;
    fft.ProcessAll(voice, voice, outL, outR);
    // Switched off by hand to show that saving a measurement starts the measuring again.
    e->measuring = false;
    const std::string path = folder.path + "/Measured.qsvp";
    ASSERT_TRUE(e->SaveProfile(path.c_str()));
    EXPECT_TRUE(e->measuring);
    Driven other(QuillstoneFFT::CreateEffect(nullptr));
    ASSERT_TRUE(Profiler(other)->LoadProfile(path.c_str()));
    // Half of the third decimal is the largest error the file may add: -12.3456 is written as
    // -12.346 and comes back 0.0004 off.
    for (int i = 0; i < 760; ++i)
        ASSERT_NEAR(Profiler(other)->profileCurve[size_t(i)], e->profileCurve[size_t(i)], 0.0005) << i;
}

TEST(QuillstoneFFT, HandWrittenProfiles)
{
    SampleRateScope rate(44100);
    ProfileFolder folder;
    const struct {
        const char* text;
        bool loads;
        std::vector<float> first; // the points that must have these values; the rest must be 0
    } cases[] = {
        { "1 2 3 4 5 6 7 8 9 10", true, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } },
        { "\n  -3.5\t4e1  oops 7", true, { -3.5f, 40.0f } },
        { "", true, {} },
        { "1 nan 2", true, { 1 } },
    };
    for (const auto& c : cases) {
        const std::string path = folder.Write("Hand.qsvp", ProfileText(c.text));
        Driven fft(QuillstoneFFT::CreateEffect(nullptr));
        QuillstoneFFT* e = Profiler(fft);
        // Points after the last number read must be 0, and starting from 99 shows that the loader
        // writes them. Reading ends at the first word that is no usable number: "oops" hides the 7
        // after it, and "nan" hides the 2.
        SetCurve(e, 99.0f);
        ASSERT_EQ(e->LoadProfile(path.c_str()), c.loads) << c.text;
        for (size_t i = 0; i < 760; ++i)
            ASSERT_EQ(e->profileCurve[i], i < c.first.size() ? c.first[i] : 0.0f) << c.text << " point " << i;
    }
    // 800 numbers: only 760 are read.
    std::string many;
    // Each number equals its index, so point 759 must be 759. Storing number 760 would run past
    // the end of the array.
    for (int i = 0; i < 800; ++i)
        many += std::to_string(i) + " ";
    Driven fft(QuillstoneFFT::CreateEffect(nullptr));
    QuillstoneFFT* e = Profiler(fft);
    ASSERT_TRUE(e->LoadProfile(folder.Write("Many.qsvp", ProfileText(many)).c_str()));
    EXPECT_EQ(e->profileCurve[759], 759.0f);

    // Files of another shape leave the curve as it was.
    const char* refused[] = {
        "<?xml version=\"1.0\"?><Voice><Reference><![CDATA[1 2 3]]></Reference></Voice>",
        "<?xml version=\"1.0\"?><Profile><Other/><Reference><![CDATA[1 2 3]]></Reference></Profile>",
        "<?xml version=\"1.0\"?><Profile><Reference>1 2 3</Reference></Profile>",
        "<?xml version=\"1.0\"?><Profile><Reference><![CDATA[1 2 3]]></Reference>",
        "not xml at all",
    };
    // The texts have a wrong root, another element before Reference, no CDATA, an unclosed root
    // and no XML at all. The marks are set anew for each, so one failure cannot spoil the next
    // case.
    for (const char* text : refused) {
        SetCurve(e, 99.0f);
        e->profileName = "Before";
        e->generic = true;
        EXPECT_FALSE(e->LoadProfile(folder.Write("Bad.qsvp", text).c_str())) << text;
        EXPECT_EQ(e->profileCurve[0], 99.0f) << text;
        EXPECT_EQ(e->profileName, "Before") << text;
        // The generic target stays chosen.
        EXPECT_TRUE(e->generic) << text;
    }
    EXPECT_FALSE(e->LoadProfile((folder.path + "/Missing.qsvp").c_str()));
    EXPECT_EQ(e->profileCurve[0], 99.0f);

    // An empty path is the generic target and keeps the curve and the name.
    EXPECT_TRUE(e->LoadProfile(""));
    EXPECT_TRUE(e->generic);
    EXPECT_EQ(e->profileName, "Before");
}

TEST(QuillstoneFFT, DefaultProfile)
{
    SampleRateScope rate(44100);
    ProfileFolder folder;
    Driven fft(QuillstoneFFT::CreateEffect(nullptr));
    QuillstoneFFT* e = Profiler(fft);
    EXPECT_FALSE(e->LoadDefaultProfile());
    folder.Write("Default.qsvp", ProfileText("5 6"));
    EXPECT_EQ(QuillstoneFFT::GetDefaultProfilePath(), UString((folder.path + "/Default.qsvp").c_str()));
    // Learning the voice for matching loads it when there is no profile yet.
    fft.Set(8192, 2.0f);
    ASSERT_TRUE(e->profileCurve);
    EXPECT_EQ(e->profileCurve[1], 6.0f);
    EXPECT_EQ(e->profileName, "Default");
    // With a curve there, nothing is read.
    e->profileCurve[1] = 1.0f;
    EXPECT_TRUE(e->LoadDefaultProfile());
    EXPECT_EQ(e->profileCurve[1], 1.0f);
}

TEST(QuillstoneFFT, ProfilesAreWrittenAndReadInTheCLocale)
{
    SampleRateScope rate(44100);
    ProfileFolder folder;
    // A locale with a decimal comma: an installed one, else one compiled into the test's folder
    // from the system's locale sources.
    const char* old = setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the pointer refers to.
    const std::string saved = old ? old : "C";
    const std::string compiled = folder.path + "/locale";
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8") && std::filesystem::exists("/usr/share/i18n/locales/de_DE")) {
        std::filesystem::create_directories(compiled);
        const std::string command = "localedef -i de_DE -f UTF-8 '" + compiled + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            // LOCPATH tells the C library where to look for the compiled locale. It is needed
            // during the next call and removed right after, so later lookups use the system's
            // folders again.
            setenv("LOCPATH", compiled.c_str(), 1);
            setlocale(LC_NUMERIC, "de_DE.UTF-8");
            unsetenv("LOCPATH");
        }
    }
    const char* current = setlocale(LC_NUMERIC, nullptr);
    if (!current || std::string(current) != "de_DE.UTF-8")
        GTEST_SKIP() << "no locale with a decimal comma";
    // Asks printf itself whether the comma is in force; with a decimal point the test would pass
    // without proving anything.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5");
    Driven fft(QuillstoneFFT::CreateEffect(nullptr));
    QuillstoneFFT* e = Profiler(fft);
    SetCurve(e, -2.25f);
    const std::string path = folder.path + "/Comma.qsvp";
    // The results are kept and checked after the locale is restored, because a failing ASSERT
    // leaves the function at once and would pass the comma on to later tests.
    const bool saved_ok = e->SaveProfile(path.c_str());
    SetCurve(e, 0.0f);
    const bool loaded = e->LoadProfile(path.c_str());
    setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_TRUE(saved_ok);
    ASSERT_TRUE(loaded);
    EXPECT_NE(ReadText(path).find(" -2.250 "), std::string::npos);
    // -2.25 is exact in binary, so no tolerance is needed. The last point shows that reading went
    // through to the end and did not stop at a decimal sign.
    EXPECT_EQ(e->profileCurve[759], -2.25f);
}
