// Damaged and unusable imports: a cut FLAC file, an Ogg Opus file cut inside a page and a WAV
// file whose data chunk claims more than it holds keep what decodes and tell the user once,
// naming the file; a text file named .wav and an empty file give the caller their reason and
// leave the pool as it was.
#include "AudioFiles/Codecs/Ogg/OggFile.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "PoolTaskSupport.h"
#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace PoolTaskTest;

namespace {

double Tone(int channel, size_t i) { return 12000.0 * std::sin(double(i) * (0.03 + 0.01 * channel)); }

class DamagedImport : public PoolFixture {
protected:
    // Imports the file and lets its decoding and the prompts run; the pool file or null.
    AudioFile* Import(const std::string& name)
    {
        AudioFile* file = pool.AddFile(wxString::FromUTF8(Source(name)));
        WaitForTasks();
        return file;
    }
    size_t Prompts() const
    {
        size_t n = 0;
        for (const auto& shown : prompts.shown)
            n += shown.kind == "info";
        return n;
    }
    ScriptedPrompts prompts;
};

} // namespace

TEST_F(DamagedImport, CutFilesKeepWhatDecodesAndSayHowMuchThatIs)
{
    const bool flac = WavTest::HaveTool("flac");
    const Bytes wav = MakeWavBytes(1, 2, 44100, 16, 88200, Tone);
    Write("Whole.wav", wav);
    struct Case {
        std::string name;
        uint64_t fullFrames;
    };
    std::vector<Case> cases;

    // A FLAC file cut to 40% of its bytes.
    if (flac) {
        WavTest::RunCommand(
            "flac -s -f -o '" + Source("Whole.flac") + "' '" + Source("Whole.wav") + "' 2>&1");
        const Bytes whole = WavTest::ReadFile(Source("Whole.flac"));
        ASSERT_GT(whole.size(), 10000u);
        Write("Cut.flac", Bytes(whole.begin(), whole.begin() + long(whole.size() * 4 / 10)));
        cases.push_back({ "Cut.flac", 88200 });
    }

    // An Ogg Opus file (two seconds at 48 kHz) cut in the middle of a page.
    {
        WavTest::RateScope opusRate(48000);
        WaveFormat format;
        format.formatTag = 0x704F;
        format.channels = 2;
        format.samplesPerSec = 48000;
        format.avgBytesPerSec = 8000;
        OggFile writer(UString(Source("Whole.opus").c_str()), &format, nullptr, nullptr);
        std::vector<int16_t> pcm(96000 * 2);
        for (size_t i = 0; i < 96000; ++i)
            for (int c = 0; c < 2; ++c)
                pcm[i * 2 + size_t(c)] = int16_t(Tone(c, i));
        ASSERT_EQ(writer.WriteNative(pcm.data(), 96000, 0), 96000u);
        ASSERT_EQ(writer.Finish(), 1);
    }
    const Bytes opus = WavTest::ReadFile(Source("Whole.opus"));
    // The start of the second audio page, and a cut 100 bytes into it.
    size_t pages = 0, at = 0;
    for (size_t i = 0; i + 4 < opus.size(); ++i)
        if (std::memcmp(&opus[i], "OggS", 4) == 0 && ++pages == 4) {
            at = i;
            break;
        }
    ASSERT_GT(at, 0u);
    Write("Cut.opus", Bytes(opus.begin(), opus.begin() + long(at + 100)));
    cases.push_back({ "Cut.opus", 88200 });

    // A WAV file whose data chunk claims two seconds and holds 0.7.
    size_t data = 0;
    for (size_t i = 12; i + 8 <= wav.size(); i += 8 + WavTest::Get32(wav, i + 4))
        if (WavTest::Id(wav, i) == "data") {
            data = i + 8;
            break;
        }
    ASSERT_GT(data, 0u);
    Write("Cut.wav", Bytes(wav.begin(), wav.begin() + long(data + 30870 * 4)));
    cases.push_back({ "Cut.wav", 88200 });

    for (const Case& c : cases) {
        prompts.shown.clear();
        AudioFile* file = Import(c.name);
        ASSERT_NE(file, nullptr) << c.name << ": " << AudioPool::GetImportError().utf8_string();
        EXPECT_TRUE(AudioPool::GetImportError().empty()) << c.name;
        const WavData data = ReadWav(file->GetName().c_str());
        ASSERT_TRUE(data.ok) << c.name;
        EXPECT_GT(data.Frames(), 0u) << c.name;
        EXPECT_LT(data.Frames(), c.fullFrames) << c.name;
        ASSERT_EQ(Prompts(), 1u) << c.name;
        const std::string& message = prompts.shown[0].message;
        EXPECT_NE(message.find("\"" + c.name + "\""), std::string::npos) << message;
        EXPECT_NE(message.find("could be read"), std::string::npos) << message;
    }
    // A WAV file knows its whole length: both lengths are named.
    prompts.shown.clear();
    Reset();
    Import("Cut.wav");
    ASSERT_EQ(Prompts(), 1u);
    EXPECT_NE(prompts.shown[0].message.find("only 0:00.700 of its 0:02.000"), std::string::npos)
        << prompts.shown[0].message;

    // Whole files import without a word.
    prompts.shown.clear();
    Reset();
    EXPECT_NE(Import("Whole.opus"), nullptr);
    if (flac)
        EXPECT_NE(Import("Whole.flac"), nullptr);
    EXPECT_NE(Import("Whole.wav"), nullptr);
    EXPECT_EQ(Prompts(), 0u);
}

TEST_F(DamagedImport, FilesThatAreNoAudioGiveTheirReason)
{
    std::ofstream(Source("Notes.wav")) << "These are my notes for Monday's show, not audio at all.\n";
    std::ofstream(Source("Empty.wav"));
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        { "Notes.wav", "The file is not an audio file that can be imported." },
        { "Empty.wav", "The file is empty." },
        { "Missing.wav", "The file does not exist." },
    };
    for (const auto& c : cases) {
        const size_t files = pool.GetFiles().size();
        EXPECT_EQ(Import(c.name), nullptr) << c.name;
        EXPECT_EQ(AudioPool::GetImportError().utf8_string(), c.reason) << c.name;
        EXPECT_EQ(pool.GetFiles().size(), files) << c.name;
        EXPECT_TRUE(AudioFolder().empty()) << c.name;
    }
    EXPECT_EQ(Prompts(), 0u);
    // A success clears the reason.
    Write("Fine.wav", MakeWavBytes(1, 1, 44100, 16, 4410, Tone));
    EXPECT_NE(Import("Fine.wav"), nullptr);
    EXPECT_TRUE(AudioPool::GetImportError().empty());
}
