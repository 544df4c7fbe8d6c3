// Writes the seed files of the WAV reader's fuzz target with the program's own writer, when
// QS_WRITE_FUZZ_SEEDS names the folder to write them to (Fuzz/Corpus/WavReader).
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/BextChunk.h"
#include "AudioFiles/Wave/RiffBytes.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "ObjectModel/Elements/Element.h"
#include "WavTestSupport.h"
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace WavTest;

TEST(FuzzSeeds, WritesTheSeedsOfTheReaderWhenAsked)
{
    const char* folder = getenv("QS_WRITE_FUZZ_SEEDS");
    if (!folder || !*folder)
        GTEST_SKIP() << "set QS_WRITE_FUZZ_SEEDS to a folder to write the seeds";
    RateScope rate(48000);
    const std::string base(folder);
    std::vector<double> tone(2 * 100);
    for (size_t i = 0; i < 100; ++i) {
        tone[2 * i] = 0.5 * std::sin(double(i) * 0.3);
        tone[2 * i + 1] = -0.25 * std::sin(double(i) * 0.7);
    }
    const struct {
        const char* name;
        uint32_t width, channels;
        uint16_t flags;
        bool recording;
    } written[] = {
        { "pcm16-stereo.wav", 2, 2, 0, false },
        { "pcm24-mono-recording.wav", 3, 1, AudioFile::kBextChunk, true },
        { "float-stereo-cart-scot.wav", 4, 2, AudioFile::kCartChunk | AudioFile::kScotChunk, false },
    };
    for (const auto& w : written) {
        const std::string path = base + "/" + w.name;
        uint32_t bextOffset = 0;
        {
            AudioFile file(
                UString(path.c_str()), w.recording ? 0 : 100, false, w.channels, 48000, w.width, w.flags);
            ASSERT_EQ(file.WriteDouble(tone.data(), 100, 0, 2, 0, 3), 100u);
            bextOffset = file.GetReservedChunkOffset(RiffBytes::kBext);
            file.EndWrite(UString());
        }
        if (bextOffset) {
            N::Ref<N::Element> meta(new N::Element(UString("MetaData")));
            N::Ref<N::Property> title(new N::Property("Seed"));
            N::Ref<N::Property> loudness(new N::Property(-23.0));
            meta->SetValue(UString("Title"), title.get());
            meta->SetValue(UString("Loudness"), loudness.get());
            WaveFormat format;
            format.SetFormatTag(1);
            format.SetChannels(uint16_t(w.channels));
            format.SetSampleRate(48000);
            format.SetBitsPerSample(uint16_t(w.width * 8));
            Bytes body(AudioFile::kBextBodySize, 0);
            ASSERT_TRUE(WriteBextChunk(body.data(), body.size(), meta.get(), format));
            int fd = ::open(path.c_str(), O_WRONLY);
            ASSERT_EQ(::pwrite(fd, body.data(), body.size(), bextOffset), ssize_t(body.size()));
            ::close(fd);
        }
    }
    // RF64 with its sizes in ds64, and a file with chunks around the data.
    Bytes ds64;
    Put64(ds64, 0);
    Put64(ds64, 16);
    Put64(ds64, 4);
    Put32(ds64, 0);
    Bytes data = { 'd', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0xFF };
    data.insert(data.end(), 16, 0x11);
    WriteFile(base + "/rf64.wav",
        Riff({ Chunk("ds64", ds64), Chunk("fmt ", FmtBody(1, 2, 48000, 16)), data }, "RF64"));
    Bytes info = { 'I', 'N', 'F', 'O' };
    info.insert(info.end(), { 'I', 'N', 'A', 'M', 5, 0, 0, 0, 'T', 'i', 't', 'l', 'e', 0 });
    WriteFile(base + "/chunks-around-data.wav",
        Riff({ Chunk("LIST", info), Chunk("fmt ", FmtBody(1, 1, 44100, 16)), Chunk("cue ", Bytes(28, 0)),
            Chunk("data", Bytes(64, 0x22)), Chunk("LIST", info) }));
}
