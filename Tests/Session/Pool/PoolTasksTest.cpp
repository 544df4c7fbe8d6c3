/*
 * Runs the pool's background operations (split, crop, interleave, deinterleave and stream
 * conversion) on generated audio and compares the files they write with the source samples. Each
 * operation hands back its AudioFile pointers before the audio is checked; WaitForTasks has to run
 * before ReadWav opens an output. Several tests ask for the same result twice and expect the same
 * pointers with an empty task queue. Tests that loop over formats reuse their file names, so they
 * call Reset between cases.
 */
#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "PoolTaskSupport.h"
#include "Session/Pool/DecodeAudioFile.h"

#include <gtest/gtest.h>
#include <wx/wfstream.h>

#include <cmath>

using namespace PoolTaskTest;

namespace {

class PoolTasks : public PoolFixture {
protected:
    // A source taken into the pool as an ordinary pool file.
    AudioFile* AddSource(const std::string& name, const Bytes& bytes)
    {
        // The bytes must be on disk first, because AudioFile is given only the path. The pool
        // receives the raw pointer, and the tests do not release it.
        Write(name, bytes);
        auto* file = new AudioFile(UString(Source(name).c_str()), 0, 2);
        pool.AppendFile(file);
        return file;
    }
};

// A sample pattern that tells channels and frames apart, within the given full scale.
double Pattern(int channel, size_t frame, double scale)
{
    // Channels differ in phase by one radian, and odd ones are also inverted and quieter, so
    // swapped or shifted channels do not match. floor makes the values whole: at scale 32767,
    // frame 0 gives 0 on channel 0 and -19301 on channel 1.
    return std::floor(scale * std::sin(0.013 * double(frame) + channel) * (channel % 2 ? -0.7 : 0.9));
}

} // namespace

TEST_F(PoolTasks, SplitStereoCopiesEachChannelInItsOwnFormat)
{
    const struct {
        uint16_t tag, bits;
        double scale;
        // Used by the integer comparison alone, where 24-bit samples may differ by one step;
        // floats must be equal.
        int tolerance;
    } cases[] = { { 1, 16, 32767, 0 }, { 1, 24, 8388607, 1 }, { 3, 32, 1.0, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        const size_t frames = 40000; // more than one step
        // For floats the pattern is built at scale 1000 and divided afterwards. At scale 1.0 its
        // floor would leave nothing but -1 and 0.
        AudioFile* source = AddSource("Take^1.wav", MakeWavBytes(c.tag, 2, 44100, c.bits, frames, [&](int ch, size_t i) {
            return c.tag == 3 ? Pattern(ch, i, 1000.0) / 1000.0 : Pattern(ch, i, c.scale);
        }));
        const std::vector<AudioFile*> halves = pool.SplitStereo(source);
        ASSERT_EQ(halves.size(), 2u);
        // The caret is dropped from the name, and the side letter goes in front of the extension.
        EXPECT_EQ(NameOf(halves[0]), "Take1L.wav");
        EXPECT_EQ(NameOf(halves[1]), "Take1R.wav");
        WaitForTasks();
        // The halves are compared with the source as read back from disk, not with Pattern, so
        // rounding done while writing the source does not count against the copy.
        const WavData in = ReadWav(Source("Take^1.wav"));
        for (int side = 0; side < 2; ++side) {
            const WavData out = ReadWav(halves[size_t(side)]->GetName().c_str());
            ASSERT_TRUE(out.ok);
            EXPECT_EQ(out.channels, 1);
            EXPECT_EQ(out.bits, c.bits);
            ASSERT_EQ(out.Frames(), frames);
            for (size_t i = 0; i < frames; ++i) {
                // The source is interleaved: frame 3 of the right side is sample 2 * 3 + 1 = 7.
                if (c.tag == 3)
                    ASSERT_EQ(out.floats[i], in.floats[2 * i + size_t(side)]) << i;
                else
                    ASSERT_NEAR(out.ints[i], in.ints[2 * i + size_t(side)], c.tolerance) << i;
            }
        }
        // Again: the same two files, and nothing is queued.
        const std::vector<AudioFile*> again = pool.SplitStereo(source);
        // Must be checked before the next WaitForTasks, which would let a wrongly queued copy
        // finish unnoticed.
        EXPECT_TRUE(TaskManager::Get()->IsEmpty());
        EXPECT_EQ(again, halves);
        WaitForTasks();
        Reset();
    }
}

TEST_F(PoolTasks, CropNamesTheSpanAndCopiesItsFrames)
{
    // At 8000 Hz a millisecond is exactly 8 frames, so spans given in milliseconds fall on whole
    // frames.
    WavTest::RateScope slow(8000);
    const size_t frames = 8000 * 130;
    // The ramp runs from -30000 to 29999 and repeats every 60000 frames, so it fits 16 bits and a
    // crop that starts a frame off fails at its first sample.
    AudioFile* source = AddSource("Inter^view~.wav",
        MakeWavBytes(1, 1, 8000, 16, frames, [](int, size_t i) { return double(int(i % 60000) - 30000); }));
    const struct {
        int start, length;
        // Times in the name are minutes and seconds. A crop from the beginning names only its end,
        // 65000 ms giving 0105; otherwise both ends appear, 125000 ms and 130000 ms giving
        // 0205-0210. The second span ends exactly where the source does.
        const char* name;
    } cases[] = { { 0, 65000, "Interview-0105.wav" }, { 125000, 5000, "Interview-0205-0210.wav" } };
    for (const auto& c : cases) {
        AudioFile* crop = pool.Crop(source, c.start, c.length);
        ASSERT_NE(crop, nullptr);
        EXPECT_EQ(NameOf(crop), c.name);
        WaitForTasks();
        const WavData out = ReadWav(crop->GetName().c_str());
        ASSERT_EQ(out.Frames(), size_t(c.length) * 8);
        EXPECT_EQ(out.channels, 1);
        // For the second case this is frame 1000000; 1000000 % 60000 is 40000, so the first sample
        // expected is 10000.
        const size_t first = size_t(c.start) * 8;
        for (size_t i = 0; i < out.Frames(); ++i)
            ASSERT_EQ(out.ints[i], int((first + i) % 60000) - 30000) << i;
        EXPECT_EQ(pool.Crop(source, c.start, c.length), crop);
        EXPECT_TRUE(TaskManager::Get()->IsEmpty());
    }
    // A MetaData object is no audio file, and Crop has to refuse it with null.
    MetaData notAFile;
    EXPECT_EQ(pool.Crop(&notAFile, 0, 1000), nullptr);
}

TEST_F(PoolTasks, InterleaveEndsWithTheShorterInput)
{
    for (uint16_t bits : { 16, 24 }) {
        SCOPED_TRACE(bits);
        const double scale = bits == 16 ? 32767 : 8388607;
        // The left input is 17000 frames longer than the right, and that surplus must not reach
        // the output.
        Write("Drum.L.wav", MakeWavBytes(1, 1, 44100, bits, 50000, [&](int, size_t i) { return Pattern(0, i, scale); }));
        Write("Drum.R.wav", MakeWavBytes(1, 1, 44100, bits, 33000, [&](int, size_t i) { return Pattern(1, i, scale); }));
        auto* left = new AudioFile(UString(Source("Drum.L.wav").c_str()), 0, 1);
        auto* right = new AudioFile(UString(Source("Drum.R.wav").c_str()), 0, 1);
        AudioFile* stereo = pool.Interleave("Drum", left, right);
        ASSERT_NE(stereo, nullptr);
        EXPECT_EQ(NameOf(stereo), "Drum.wav");
        WaitForTasks();
        const WavData out = ReadWav(stereo->GetName().c_str());
        EXPECT_EQ(out.channels, 2);
        EXPECT_EQ(out.bits, bits);
        ASSERT_EQ(out.Frames(), 33000u);
        for (size_t i = 0; i < out.Frames(); ++i) {
            // Pattern returns whole numbers, so the cast loses nothing and both widths can be
            // compared exactly.
            ASSERT_EQ(out.ints[2 * i], int32_t(Pattern(0, i, scale))) << i;
            ASSERT_EQ(out.ints[2 * i + 1], int32_t(Pattern(1, i, scale))) << i;
        }
        Reset();
    }
}

TEST_F(PoolTasks, DeinterleaveNamesOutputsAfterTheDescription)
{
    const size_t frames = 40000;
    AudioFile* source = AddSource(
        "Rec.wav", MakeWavBytes(1, 4, 44100, 16, frames, [](int ch, size_t i) { return Pattern(ch, i, 30000); }));
    N::Ref<MetaData> meta(new MetaData);
    // One line per channel. GuestL and GuestR are neighbours that differ only in the side letter,
    // so they become one stereo file, GuestLR; the empty fourth name falls back to the channel
    // number.
    const N::Property description(UString("sTRK1=Host\r\nsTRK2=GuestL\r\nsTRK3=GuestR\r\nsTRK4=\r\n"));
    meta->SetValue(MetaDataNames::Description(), &description);
    source->SetMetaData(meta.get());
    N::Ref<CuePoints> cues(new CuePoints);
    cues->Add(UString("Start"), 500);
    source->SetCuePoints(cues.get());

    std::vector<AudioFile*> list;
    AudioFile* first = pool.Deinterleave("Rec", source, 44100, &list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(first, list[0]);
    WaitForTasks();
    const struct {
        const char* name;
        // Source channel that the output's first channel comes from: GuestLR starts at 1 and so
        // holds channels 1 and 2.
        int channels, firstChannel;
    } expected[] = { { "Rec-Host.wav", 1, 0 }, { "Rec-GuestLR.wav", 2, 1 }, { "Rec-4.wav", 1, 3 } };
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(expected[k].name);
        EXPECT_EQ(NameOf(list[k]), expected[k].name);
        // The outputs share the source's metadata object, whereas each cue list is a copy of its
        // own.
        EXPECT_EQ(list[k]->GetMetaData(), meta.get());
        const auto* copied = dynamic_cast<const CuePoints*>(list[k]->GetCuePoints());
        ASSERT_NE(copied, nullptr);
        EXPECT_NE(copied, cues.get());
        EXPECT_EQ(copied->GetList().at(0)->GetTime(), 500);
        const WavData out = ReadWav(list[k]->GetName().c_str());
        ASSERT_EQ(out.channels, expected[k].channels);
        ASSERT_EQ(out.Frames(), frames);
        for (size_t i = 0; i < frames; ++i)
            for (int c = 0; c < out.channels; ++c)
                ASSERT_EQ(out.ints[i * size_t(out.channels) + size_t(c)], int32_t(Pattern(expected[k].firstChannel + c, i, 30000)))
                    << i;
    }
    // The source path is recorded in the shared metadata, so it shows up through the source's own
    // object too.
    EXPECT_EQ(N::Property::ToString(meta->GetValue(MetaDataNames::OriginalPath())), UString(Source("Rec.wav").c_str()));

    // Asked again: the same files, no task.
    std::vector<AudioFile*> again;
    EXPECT_EQ(pool.Deinterleave("Rec", source, 44100, &again), first);
    EXPECT_EQ(again, list);
    EXPECT_TRUE(TaskManager::Get()->IsEmpty());
}

TEST_F(PoolTasks, DeinterleaveKeepsFloatsAndTakesTheUpperBytesOf32BitIntegers)
{
    const size_t frames = 1000;
    const struct {
        uint16_t tag;
        int outBits;
    } cases[] = { { 1, 24 }, { 3, 32 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // The float samples reach about 1.8, beyond full scale, so any limiting on the way would
        // show as a difference.
        AudioFile* source = AddSource("Multi.wav", MakeWavBytes(c.tag, 3, 44100, 32, frames, [&](int ch, size_t i) {
            return c.tag == 3 ? Pattern(ch, i, 1000.0) / 500.0 : Pattern(ch, i, 2147483000.0);
        }));
        std::vector<AudioFile*> list;
        pool.Deinterleave("Multi", source, 44100, &list);
        ASSERT_EQ(list.size(), 3u);
        WaitForTasks();
        const WavData in = ReadWav(Source("Multi.wav"));
        for (size_t k = 0; k < 3; ++k) {
            const WavData out = ReadWav(list[k]->GetName().c_str());
            ASSERT_EQ(out.bits, c.outBits);
            ASSERT_EQ(out.Frames(), frames);
            for (size_t i = 0; i < frames; ++i) {
                // Integers lose their lowest byte without rounding: 1000 >> 8 is 3, although 1000
                // / 256 is about 3.9.
                if (c.tag == 3)
                    ASSERT_EQ(out.floats[i], in.floats[3 * i + k]) << i;
                else
                    ASSERT_EQ(out.ints[i], in.ints[3 * i + k] >> 8) << i;
            }
        }
        Reset();
    }
}

TEST_F(PoolTasks, DeinterleaveToAnotherRateConvertsEveryOutput)
{
    const size_t frames = 44100;
    // Each channel holds one constant level (3000, 6000, 9000), so the converted middle can be
    // checked without knowing the converter's delay.
    AudioFile* source = AddSource("Desk.wav",
        MakeWavBytes(1, 3, 44100, 16, frames, [](int ch, size_t) { return 3000.0 * (ch + 1); }));
    std::vector<AudioFile*> list;
    pool.Deinterleave("Desk", source, 48000, &list);
    ASSERT_EQ(list.size(), 3u);
    WaitForTasks();
    for (size_t k = 0; k < 3; ++k) {
        const WavData out = ReadWav(list[k]->GetName().c_str());
        EXPECT_EQ(out.rate, 48000);
        EXPECT_NEAR(double(out.Frames()), 48000.0, 200.0);
        // Away from the edges the level is the source's.
        EXPECT_NEAR(out.ints[out.Frames() / 2], 3000.0 * double(k + 1), 30.0) << k;
    }
}

TEST_F(PoolTasks, FourteenChannelDeskRecordingGivesItsNineOutputs)
{
    AudioFile* source = AddSource("Show.wav",
        MakeWavBytes(1, 14, 44100, 16, 100, [](int ch, size_t) { return 100.0 * ch; }));
    // The flag is set before Deinterleave is called; no track description is given, so the output
    // names do not come from one.
    source->SetChunkFlags(AudioFile::kCartChunk);
    std::vector<AudioFile*> list;
    pool.Deinterleave("Show", source, 44100, &list);
    WaitForTasks();
    const char* names[] = { "Mix", "M1", "M2", "M3", "M4", "USB", "Jack", "BT", "Fx" };
    ASSERT_EQ(list.size(), 9u);
    // Counts the source channels used so far. As every sample is 100 times its channel number, the
    // first sample of an output tells where it starts, and a final count of 14 shows that the
    // widths add up to the whole source.
    int channel = 0;
    for (size_t k = 0; k < 9; ++k) {
        EXPECT_EQ(NameOf(list[k]), std::string("Show-") + names[k] + ".wav");
        const WavData out = ReadWav(list[k]->GetName().c_str());
        ASSERT_EQ(out.Frames(), 100u);
        EXPECT_EQ(out.ints[0], 100 * channel);
        channel += out.channels;
    }
    EXPECT_EQ(channel, 14);
}

TEST_F(PoolTasks, ConvertAudioStreamReadsEachFormatAsWhatItIs)
{
    const size_t frames = 40000;
    const struct {
        const char* what;
        uint16_t tag, channels, bits;
        double scale;
        int outBits;
        // Maps a source sample to the one expected in the output. A float of 2.25 becomes 18874366
        // after scaling and is limited to 8388607.
        double (*expect)(double);
    } cases[] = {
        { "16-bit", 1, 2, 16, 32767, 16, [](double v) { return v; } },
        { "24-bit", 1, 1, 24, 8388607, 24, [](double v) { return v; } },
        { "32-bit integer", 1, 2, 32, 2147483647, 24, [](double v) { return std::round(v / 2147483647.0 * 8388607.0); } },
        // Beyond full scale: limited, never wrapped.
        { "float", 3, 2, 32, 2.5, 24,
            [](double v) { return std::clamp(std::round(v * 8388607.0), -8388608.0, 8388607.0); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("In.wav", MakeWavBytes(c.tag, c.channels, 44100, c.bits, frames, [&](int ch, size_t i) {
            return c.tag == 3 ? Pattern(ch, i, 1000.0) / 1000.0 * c.scale : Pattern(ch, i, c.scale);
        }));
        const WavData in = ReadWav(Source("In.wav"));
        // The directory in the path need not exist: the audio comes from the stream, and the pool
        // file keeps only the name, here with its caret.
        AudioFile* out = ConvertAudioStream("/elsewhere/In^.wav", std::make_unique<wxFFileInputStream>(Source("In.wav")));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(NameOf(out), "In^.wav");
        EXPECT_TRUE(pool.Contains(out));
        WaitForTasks();
        const WavData got = ReadWav(out->GetName().c_str());
        ASSERT_EQ(got.bits, c.outBits);
        ASSERT_EQ(got.channels, c.channels);
        ASSERT_EQ(got.Frames(), frames);
        // Counts samples, not frames, so all channels are covered.
        for (size_t i = 0; i < frames * c.channels; ++i) {
            const double source = c.tag == 3 ? double(in.floats[i]) : double(in.ints[i]);
            ASSERT_NEAR(got.ints[i], c.expect(source), 1.0) << i;
        }
        Reset();
    }
}

TEST_F(PoolTasks, ConvertAudioStreamReadsAiffAndChangesTheRate)
{
    if (!WavTest::HaveTool("sox"))
        GTEST_SKIP() << "sox is missing";
    // Different tones on the two channels make a swap visible.
    WavTest::RunCommand("sox -n -r 44100 -b 16 -c 2 " + Source("Tone.aiff") + " synth 0.5 sine 440 sine 660 gain -6");
    // sox's own conversion of the AIFF file is the reference, so the samples must agree exactly,
    // byte order included.
    WavTest::RunCommand("sox " + Source("Tone.aiff") + " " + Source("Tone.wav"));
    AudioFile* out = ConvertAudioStream("/x/Tone^.wav", std::make_unique<wxFFileInputStream>(Source("Tone.aiff")));
    ASSERT_NE(out, nullptr);
    WaitForTasks();
    const WavData expected = ReadWav(Source("Tone.wav"));
    const WavData got = ReadWav(out->GetName().c_str());
    ASSERT_EQ(got.Frames(), expected.Frames());
    EXPECT_EQ(got.ints, expected.ints);
    Reset();

    // A silent sine shifted by 0.25 is a constant level, which a change of rate leaves alone:
    // about 8192 in 16 bits.
    WavTest::RunCommand("sox -n -r 48000 -b 16 -c 1 " + Source("Dc.wav") + " synth 1 sine 0 dcshift 0.25");
    out = ConvertAudioStream("/x/Dc^.wav", std::make_unique<wxFFileInputStream>(Source("Dc.wav")));
    ASSERT_NE(out, nullptr);
    WaitForTasks();
    const WavData converted = ReadWav(out->GetName().c_str());
    EXPECT_EQ(converted.rate, 44100);
    EXPECT_EQ(converted.channels, 1);
    // One second of source at 48000 Hz has to remain one second, about 44100 frames.
    EXPECT_NEAR(double(converted.Frames()), 44100.0, 200.0);
    EXPECT_NEAR(converted.ints[converted.Frames() / 2], 0.25 * 32767, 40.0);
}
