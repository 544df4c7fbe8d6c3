// FLACFile: exports checked with the flac tools, imports of files of every bit depth decoded at
// their true scale (long ones too, which are decoded in pieces on several threads), the Vorbis
// comments, and damaged or short files (long damaged ones import as a single pass does).
#include "AudioFiles/Codecs/Core/Codec.h"
#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Codecs/Flac/FLACFile.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "Foundation/Tasks/TaskManager.h"
#include "ObjectModel/Elements/Element.h"
#include "Support/TempDir.h"
#include "NearestResampler.h"
#include "WavTestSupport.h"

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <cstring>

using namespace WavTest;

namespace {

// The derived fields follow from the three arguments: stereo at 24 bits gives a frame of 2 * 24 /
// 8 = 6 bytes, and at 44100 Hz 264600 bytes a second.
WaveFormat PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits)
{
    WaveFormat format;
    format.formatTag = 1;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.bitsPerSample = bits;
    format.blockAlign = uint16_t(channels * bits / 8);
    format.avgBytesPerSec = rate * format.blockAlign;
    return format;
}

// The data chunk of a WAV file.
Bytes WavData(const Bytes& wav)
{
    // Chunks before the data are stepped over with their pad byte if their size is odd. Tools that
    // write a WAV to a pipe cannot go back to correct its sizes, so the size found is limited to
    // the bytes that are there.
    for (size_t at = 12; at + 8 <= wav.size();) {
        const uint32_t size = Get32(wav, at + 4);
        if (Id(wav, at) == "data")
            return Bytes(wav.begin() + long(at + 8), wav.begin() + long(std::min<size_t>(wav.size(), at + 8 + size)));
        at += 8 + size + (size & 1);
    }
    return {};
}

// Reads one little-endian sample by its index among the interleaved samples. At three bytes, 00 00
// 80 lands as 0x80000000 and shifts back to -8388608; any width other than 2 is read as 24 bits.
int32_t Sample(const Bytes& data, size_t index, int width)
{
    const uint8_t* p = data.data() + index * size_t(width);
    if (width == 2)
        return int16_t(uint16_t(p[0] | p[1] << 8));
    return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
}

// Returns a new element that the caller must hold, as the tests do with N::Ref. Track is a number
// and the other two are texts, so the export has to format both kinds.
N::Element* MakeMetaData()
{
    auto* meta = new MetaData;
    N::Ref<N::Property> title(new N::Property("Morning Show"));
    N::Ref<N::Property> track(new N::Property(7));
    N::Ref<N::Property> publisher(new N::Property("Radio Nord"));
    meta->SetValue(UString("Title"), title.get());
    meta->SetValue(UString("Track"), track.get());
    meta->SetValue(UString("Publisher"), publisher.get());
    return meta;
}

// A FLAC file written by libFLAC itself with the given bits, from samples at that scale.
void WriteReference(const std::string& path, int channels, int rate, int bits, const std::vector<int32_t>& samples)
{
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    // libFLAC accepts these settings only before the encoder is initialised.
    FLAC__stream_encoder_set_channels(encoder, uint32_t(channels));
    FLAC__stream_encoder_set_bits_per_sample(encoder, uint32_t(bits));
    FLAC__stream_encoder_set_sample_rate(encoder, uint32_t(rate));
    ASSERT_EQ(FLAC__stream_encoder_init_file(encoder, path.c_str(), nullptr, nullptr),
        FLAC__STREAM_ENCODER_INIT_STATUS_OK);
    // The count is in frames, that is samples of one channel, although the array holds the
    // channels interleaved.
    ASSERT_TRUE(FLAC__stream_encoder_process_interleaved(
        encoder, samples.data(), uint32_t(samples.size() / size_t(channels))));
    // Finishing writes out the last, partly filled block and completes the header with the final
    // sample count, so the file is not usable for the tests before this.
    ASSERT_TRUE(FLAC__stream_encoder_finish(encoder));
    FLAC__stream_encoder_delete(encoder);
}

} // namespace

// The exported file is judged by the flac tools and not by this project's own decoder, so an error
// that writer and reader shared could not hide. Each bit depth takes its own input type: 16-bit
// integers, or doubles with full scale at 1.0.
TEST(FLACFile, ExportsPassTheFlacToolsAndDecodeToWhatWasWritten)
{
    if (!HaveTool("flac") || !HaveTool("metaflac"))
        GTEST_SKIP() << "flac tools not installed";
    TempDir dir;
    RateScope rate(44100);
    N::Ref<N::Element> meta(MakeMetaData());
    const int frames = 10000; // more than one 4096-frame piece in one call
    for (uint16_t bits : { uint16_t(16), uint16_t(24) }) {
        const std::string path = dir.File("export" + std::to_string(bits) + ".flac");
        const WaveFormat format = PcmFormat(2, 44100, bits);
        std::vector<int32_t> expected(size_t(frames) * 2);
        {
            FLACFile file(UString(path.c_str()), &format, meta.get(), frames);
            ASSERT_TRUE(file.IsOK());
            if (bits == 16) {
                std::vector<int16_t> pcm(expected.size());
                // The expected values are noted as the input is made; the lowest 16-bit value is
                // then put in by hand, since the sine reaches only 20000.
                for (size_t i = 0; i < pcm.size(); ++i)
                    expected[i] = pcm[i] = int16_t(std::lround(20000.0 * std::sin(double(i) * 0.01)));
                pcm[1] = -32768;
                expected[1] = -32768;
                EXPECT_EQ(file.WriteNative(pcm.data(), frames, 0), uint64_t(frames));
            } else {
                std::vector<double> pcm(expected.size());
                for (size_t i = 0; i < pcm.size(); ++i)
                    pcm[i] = 0.7 * std::sin(double(i) * 0.013);
                pcm[0] = 1.5; // clamped
                pcm[1] = -2.0;
                pcm[2] = -0.5; // truncated toward zero
                // With full scale at 8388607, 1.5 is held at 8388607, -2.0 at -8388608, and -0.5
                // gives -4194303.5, which the cast cuts to -4194303.
                for (size_t i = 0; i < pcm.size(); ++i)
                    expected[i] = int32_t(std::clamp(pcm[i] * 8388607.0, -8388608.0, 8388607.0));
                EXPECT_EQ(file.WriteNative(pcm.data(), frames, 0), uint64_t(frames));
            }
            // Finish is called within the scope to check its result; the tools read the file after
            // the object is gone.
            EXPECT_EQ(file.Finish(), 1);
        }
        // The test mode of flac decodes the whole file and compares it with the checksum in its
        // header.
        EXPECT_EQ(std::system(("flac -t -s '" + path + "'").c_str()), 0);
        // The field names differ from the property names: Track is written as Tracknumber and
        // Publisher as Organization.
        const std::string tags = RunCommand("metaflac --export-tags-to=- '" + path + "'");
        EXPECT_NE(tags.find("Title=Morning Show"), std::string::npos) << tags;
        EXPECT_NE(tags.find("Tracknumber=7"), std::string::npos) << tags;
        EXPECT_NE(tags.find("Organization=Radio Nord"), std::string::npos) << tags;
        const std::string blocks = RunCommand("metaflac --list --block-type=PADDING '" + path + "'");
        EXPECT_NE(blocks.find("length: 256"), std::string::npos) << blocks;
        // flac decodes to a WAV of the source's depth, so the width follows the bits of the
        // export.
        const Bytes data = WavData(ReadFileOf("flac -d -s -c '" + path + "'"));
        const int width = bits / 8;
        ASSERT_EQ(data.size(), expected.size() * size_t(width));
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(Sample(data, i, width), expected[i]) << bits << " bits, sample " << i;
    }
}

// Two ways to fail: a target that cannot be created, and one that opens but takes no data.
TEST(FLACFile, FailedWritesFailTheExport)
{
    TempDir dir;
    const WaveFormat format = PcmFormat(2, 44100, 16);
    std::vector<int16_t> pcm(2 * 44100, 1000);
    {
        FLACFile missing(UString(dir.File("no/such/folder/x.flac").c_str()), &format, nullptr, 44100);
        EXPECT_FALSE(missing.IsOK());
        EXPECT_EQ(missing.WriteNative(pcm.data(), 44100, 0), 0u);
        EXPECT_EQ(missing.Finish(), 0);
    }
    // On Linux this device opens normally and refuses each write as if the disk were full. Systems
    // without it skip this part.
    if (access("/dev/full", W_OK) == 0) {
        FLACFile full(UString("/dev/full"), &format, nullptr, 44100);
        // Starts at 1 so that the loop is entered. Buffering can hide a failed write for a while,
        // so up to 20 seconds of sound are written, until a call takes nothing.
        uint64_t written = 1;
        for (int i = 0; i < 20 && written; ++i)
            written = full.WriteNative(pcm.data(), 44100, 0);
        // The failure may show either in IsOK or only when Finish writes out the rest; one of the
        // two is enough.
        EXPECT_FALSE(full.IsOK() && full.Finish() == 1);
    }
}

namespace {

// The 16-bit stereo frames a single pass of libFLAC delivers, up to the end or to the first
// decoding error (a frame that fails its check comes as silence, and the pass stops after it).
std::vector<int16_t> SinglePass(const std::string& path)
{
    // libFLAC is a C library and calls plain functions, so the callbacks are static and get this
    // object back through the client pointer given at initialisation.
    struct Pass {
        std::vector<int16_t> out;
        bool error = false;
        static FLAC__StreamDecoderWriteStatus Write(
            const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* data)
        {
            auto& pass = *static_cast<Pass*>(data);
            // libFLAC delivers one array for each channel; they are interleaved here to match the
            // layout of a WAV. Both channels are read without a check, so the file must be stereo.
            for (uint32_t i = 0; i < frame->header.blocksize; ++i) {
                pass.out.push_back(int16_t(buffer[0][i]));
                pass.out.push_back(int16_t(buffer[1][i]));
            }
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        static void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
        {
            static_cast<Pass*>(data)->error = true;
        }
    } pass;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    // The states numbered below END_OF_STREAM are those in which decoding can go on. Each call
    // handles one metadata block or one frame, so the error flag is looked at after every frame
    // and nothing that follows the damage is collected.
    if (FLAC__stream_decoder_init_file(decoder, path.c_str(), &Pass::Write, nullptr, &Pass::Error, &pass)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        while (FLAC__stream_decoder_get_state(decoder) < FLAC__STREAM_DECODER_END_OF_STREAM && !pass.error
            && FLAC__stream_decoder_process_single(decoder)) { }
    FLAC__stream_decoder_delete(decoder);
    return pass.out;
}

} // namespace

// Files of 8 and 16 bits become 16-bit targets, and deeper ones become 24-bit. Since every sample
// is compared, a gap, an overlap or a wrong order where two pieces of a long file meet would be
// found.
TEST(FLACFile, ImportsEveryBitDepthAtItsTrueScale)
{
    TempDir dir;
    RateScope rate(48000);
    const struct {
        int bits;
        int channels;
        bool is24Bit;
        int frames;
    } cases[] = { { 8, 1, false, 5000 }, { 16, 2, false, 5000 }, { 20, 2, true, 5000 }, { 24, 1, true, 5000 },
        { 32, 2, true, 5000 },
        // Long enough for several pieces, the last one short.
        { 16, 2, false, 700001 }, { 24, 1, true, 400000 }, { 8, 1, false, 300000 } };
    for (const auto& c : cases) {
        const int frames = c.frames;
        std::vector<int32_t> samples(size_t(frames) * size_t(c.channels));
        // The largest positive value at this depth: 127 for 8 bits, 2147483647 for 32.
        const double peak = std::ldexp(1.0, c.bits - 1) - 1;
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int32_t(std::lround(peak * 0.9 * std::sin(double(i) * 0.021 + (i % 2))));
        // Depths occur more than once in the table, so the length is part of the name as well.
        const std::string source = dir.File("in" + std::to_string(c.bits) + "-" + std::to_string(frames) + ".flac");
        WriteReference(source, c.channels, 48000, c.bits, samples);
        ASSERT_TRUE(GetDecoderRegistry().flac);
        std::unique_ptr<AudioDecoder> decoder(GetDecoderRegistry().flac(DecoderSource { UString(source.c_str()) }));
        DecoderInfo info;
        ASSERT_TRUE(decoder->Open(info));
        ASSERT_EQ(info.frames, uint64_t(frames)) << c.bits;
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.is24Bit, c.is24Bit);
        const int width = info.is24Bit ? 3 : 2;
        const std::string target = dir.File("out" + std::to_string(c.bits) + "-" + std::to_string(frames) + ".wav");
        auto* output = new AudioFile(
            UString(target.c_str()), frames, false, uint32_t(info.channels), 48000, uint32_t(width));
        // The target and the decoder are let go right after Start, while tasks may still be at
        // work; the result is read after the wait.
        ASSERT_TRUE(decoder->Start(output, nullptr, frames));
        output->Release();
        decoder.reset();
        WaitForTasks();
        const Bytes data = WavData(ReadFile(target));
        ASSERT_EQ(data.size(), samples.size() * size_t(width)) << c.bits;
        const int targetBits = width * 8;
        for (size_t i = 0; i < samples.size(); ++i) {
            // Deeper sources lose their low bits, shallower ones move up: an 8-bit 100 becomes
            // 25600 in 16 bits, a 20-bit 100 becomes 1600 in 24. The right shift rounds down, so a
            // 32-bit -1 stays -1. The other branch multiplies because samples may be negative.
            const int32_t want = c.bits >= targetBits ? samples[i] >> (c.bits - targetBits)
                                                      : samples[i] * (1 << (targetBits - c.bits));
            ASSERT_EQ(Sample(data, i, width), want) << c.bits << " bits, sample " << i;
        }
    }
}


// Uses a file from an encoder front end other than this project's, once at its own rate, where the
// bytes must match exactly, and once with a rate conversion.
TEST(FLACFile, ImportsAFileOfSoxAcrossARateChange)
{
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox not installed";
    TempDir dir;
    // Puts a nearest-sample resampler in place for the test, so that converted output can be
    // predicted from the input.
    NearestResamplerScope resampler;
    const std::string source = dir.File("tone.flac");
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 2 '" + source + "' synth 0.5 sine 440 sine 660 vol 0.5").c_str()), 0);
    const Bytes reference = WavData(ReadFileOf("sox '" + source + "' -t wav -"));
    // Half a second at 44100 Hz is 22050 frames of 4 bytes each.
    ASSERT_EQ(reference.size(), 22050u * 4);
    for (uint64_t rate : { uint64_t(44100), uint64_t(48000) }) {
        RateScope scope(rate);
        std::unique_ptr<AudioDecoder> decoder(GetDecoderRegistry().flac(DecoderSource { UString(source.c_str()) }));
        DecoderInfo info;
        ASSERT_TRUE(decoder->Open(info));
        // Open already gives the length at the session rate: 22050 frames become 24000 at 48000
        // Hz.
        EXPECT_EQ(info.frames, 22050 * rate / 44100);
        EXPECT_EQ(info.channels, 2);
        const std::string target = dir.File("out" + std::to_string(rate) + ".wav");
        auto* output = new AudioFile(UString(target.c_str()), info.frames, false, 2, rate, 2);
        ASSERT_TRUE(decoder->Start(output, nullptr, info.frames));
        output->Release();
        decoder.reset();
        WaitForTasks();
        const Bytes data = WavData(ReadFile(target));
        ASSERT_EQ(data.size(), info.frames * 4) << rate;
        if (rate == 44100) {
            EXPECT_EQ(data, reference);
            continue;
        }
        // Nearest-sample conversion: output frame k holds input frame k * 44100 / 48000 (or the
        // next, at the start of a decoded block).
        for (size_t k = 0; k + 16 < info.frames; ++k)
            for (size_t c = 0; c < 2; ++c) {
                // Frame 1000 maps to 918.75, so input frame 918 or 919 is accepted. The last 16
                // output frames are left out of the comparison, which also keeps j + 1 inside the
                // reference.
                const size_t j = k * 44100 / 48000;
                const int32_t got = Sample(data, k * 2 + c, 2);
                ASSERT_TRUE(got == Sample(reference, j * 2 + c, 2) || got == Sample(reference, (j + 1) * 2 + c, 2))
                    << k;
            }
    }
}

TEST(FLACFile, ShortDamagedAndForeignFilesGiveNothing)
{
    TempDir dir;
    RateScope rate(44100);
    const std::string good = dir.File("good.flac");
    std::vector<int32_t> samples(2 * 20000);
    // A sawtooth between -10000 and 9999.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int32_t(i * 37 % 20000) - 10000;
    WriteReference(good, 2, 44100, 16, samples);
    const Bytes bytes = ReadFile(good);
    // The zero-rate case clears the 20-bit sample rate of STREAMINFO: bytes 18 and 19 and the high
    // half of byte 20. The low half, which belongs to the channel count and the bit depth, is
    // kept, so the rate alone is what makes the header unusable.
    const struct {
        const char* name;
        Bytes content;
    } cases[] = {
        { "short", Bytes(bytes.begin(), bytes.begin() + 105) },
        { "foreign", SimpleWav(1, 2, 44100, 16, Bytes(400, 0)) },
        { "zero-rate", [&] { Bytes b = bytes; b[18] = b[19] = 0; b[20] &= 0x0F; return b; }() },
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(c.name);
        WriteFile(path, c.content);
        // With no format the object is set up for reading; Open then reports an unusable file as 0
        // frames.
        FLACFile file(UString(path.c_str()), nullptr, nullptr, 0);
        int channels = 0;
        bool is24Bit = false;
        EXPECT_EQ(file.Open(&channels, &is24Bit), 0u) << c.name;
        // 30 bytes end inside the STREAMINFO block, which reaches to byte 42, so there is no
        // comment block to find.
        EXPECT_EQ(ReadFlacComments(c.content.data(), c.content.size() > 30 ? 30 : c.content.size()), nullptr);
    }
    // A file cut in the middle of its audio decodes what is there and stops.
    const std::string cut = dir.File("cut.flac");
    WriteFile(cut, Bytes(bytes.begin(), bytes.begin() + long(bytes.size() / 2)));
    std::unique_ptr<AudioDecoder> decoder(GetDecoderRegistry().flac(DecoderSource { UString(cut.c_str()) }));
    DecoderInfo info;
    ASSERT_TRUE(decoder->Open(info));
    // The length comes from the header, which the cut has not touched, so Open still promises the
    // full 20000 frames.
    EXPECT_EQ(info.frames, 20000u);
    const std::string target = dir.File("cut.wav");
    auto* output = new AudioFile(UString(target.c_str()), info.frames, false, 2, 44100, 2);
    ASSERT_TRUE(decoder->Start(output, nullptr, info.frames));
    output->Release();
    decoder.reset();
    WaitForTasks();
    const Bytes data = WavData(ReadFile(target));
    // At least 1000 stereo frames must have been decoded before the cut; these 2000 samples are
    // then compared with the source.
    ASSERT_GE(data.size(), 4000u);
    for (size_t i = 0; i < 2000; ++i)
        ASSERT_EQ(Sample(data, i, 2), samples[i]) << i;
}

// A long file damaged in its middle or cut short imports what a single pass decodes, and no more.
TEST(FLACFile, ALongDamagedFileImportsWhatASinglePassDecodes)
{
    TempDir dir;
    RateScope rate(44100);
    const int frames = 800000;
    std::vector<int32_t> samples(size_t(frames) * 2);
    // The two channels carry different slow sines, and the added term runs from 0 to 300, so the
    // values stay well within 16 bits.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int32_t(std::lround(12000 * std::sin(double(i / 2) * (i % 2 ? 0.013 : 0.007)))) + int32_t(i * 7 % 301);
    const std::string good = dir.File("long.flac");
    WriteReference(good, 2, 44100, 16, samples);
    const Bytes bytes = ReadFile(good);
    // One changed byte late in the file, a single bit early in it, and the loss of the last third.
    // The header stays whole in these cases.
    const struct {
        const char* name;
        Bytes content;
    } cases[] = {
        { "flipped", [&] { Bytes b = bytes; b[b.size() * 3 / 5] ^= 0x5A; return b; }() },
        { "flipped-early", [&] { Bytes b = bytes; b[b.size() / 7] ^= 0x01; return b; }() },
        { "cut", Bytes(bytes.begin(), bytes.begin() + long(bytes.size() * 2 / 3)) },
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(std::string(c.name) + ".flac");
        WriteFile(path, c.content);
        const std::vector<int16_t> expected = SinglePass(path);
        // Guards the test itself: the damage must lie beyond the first 10000 frames, and it must
        // really cost something, or the comparison below would prove little.
        ASSERT_GT(expected.size(), size_t(20000)) << c.name;
        ASSERT_LT(expected.size(), samples.size()) << c.name;
        std::unique_ptr<AudioDecoder> decoder(GetDecoderRegistry().flac(DecoderSource { UString(path.c_str()) }));
        DecoderInfo info;
        ASSERT_TRUE(decoder->Open(info));
        ASSERT_EQ(info.frames, uint64_t(frames));
        const std::string target = dir.File(std::string(c.name) + ".wav");
        auto* output = new AudioFile(UString(target.c_str()), info.frames, false, 2, 44100, 2);
        ASSERT_TRUE(decoder->Start(output, nullptr, info.frames));
        output->Release();
        decoder.reset();
        WaitForTasks();
        const Bytes data = WavData(ReadFile(target));
        // The target ends where the single pass stops; it is not filled up to the 800000 frames
        // that the header gives. Two bytes make a sample.
        ASSERT_EQ(data.size(), expected.size() * 2) << c.name;
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(Sample(data, i, 2), expected[i]) << c.name << ", sample " << i;
    }
}

// A file cut short reads its header but does not reach the end the header gives; a whole file
// and one whose header declares no length do.
TEST(FLACFile, OnlyAFileCutShortDoesNotReachItsEnd)
{
    TempDir dir;
    const std::string whole = dir.File("whole.flac");
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 1 '" + whole + "' synth 3 sine 440 vol 0.5").c_str()), 0);
    // Read in binary, because the cases below depend on exact byte counts.
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 4096u);
    // A FLAC frame ends with its checksum, so the loss of even the last byte leaves the final
    // frame incomplete.
    const struct {
        const char* name;
        size_t length;
        bool reaches;
    } cases[] = {
        { "whole", bytes.size(), true },
        { "half", bytes.size() / 2, false },
        { "all but the last byte", bytes.size() - 1, false },
        { "header and a little", 8400, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".flac");
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the next line reads them.
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(std::min(c.length, bytes.size())));
        EXPECT_EQ(FLACFile::ReachesItsEnd(UString(path.c_str())), c.reaches);
    }
    // A file that cannot be opened counts as not reaching its end.
    EXPECT_FALSE(FLACFile::ReachesItsEnd(UString(dir.File("missing.flac").c_str())));
    // A stream that declares no length (total samples 0) is taken as it is.
    std::string undeclared = bytes;
    // STREAMINFO's 36-bit total sample count: the low 4 bits of byte 21 and bytes 22-25.
    undeclared[21] = char(uint8_t(undeclared[21]) & 0xf0);
    // Together with the low half of byte 21 this makes the count 0, which in FLAC means unknown.
    // The high half of that byte belongs to the bit depth and was kept above.
    for (int i = 22; i <= 25; ++i)
        undeclared[size_t(i)] = 0;
    const std::string streamed = dir.File("streamed.flac");
    // Only half of the stream is written, yet the answer must be true: without a declared length
    // there is nothing to fall short of.
    std::ofstream(streamed, std::ios::binary).write(undeclared.data(), std::streamsize(undeclared.size() / 2));
    EXPECT_TRUE(FLACFile::ReachesItsEnd(UString(streamed.c_str())));
}

TEST(FLACFile, ReadsTheCommentsOfTheTableWhateverTheirCase)
{
    TempDir dir;
    const std::string path = dir.File("tags.flac");
    WriteReference(path, 1, 44100, 16, std::vector<int32_t>(4096, 0));
    // The existing tags are removed first, so only the ones set here are read. TITLE and title are
    // the same field in different case, and ISRC is given with no value.
    ASSERT_EQ(std::system(("metaflac --remove-all-tags --set-tag=TITLE=First --set-tag=title=Second "
                           "--set-tag=TRACKNUMBER=7 --set-tag=GENRE=Talk --set-tag=organization=Radio "
                           "--set-tag=ISRC= '" + path + "'").c_str()),
        0);
    const Bytes bytes = ReadFile(path);
    N::Ref<N::Element> meta(ReadFlacComments(bytes.data(), bytes.size()));
    ASSERT_TRUE(meta);
    // When a field occurs twice, the later value replaces the earlier one.
    EXPECT_EQ(N::Property::ToString(meta->GetValue(UString("Title"))), "Second");
    EXPECT_EQ(N::Property::ToString(meta->GetValue(UString("Track"))), "7");
    EXPECT_EQ(N::Property::ToString(meta->GetValue(UString("Publisher"))), "Radio");
    // GENRE gives no property here, and the empty ISRC must leave Identifier unset and not set it
    // to an empty text.
    EXPECT_EQ(meta->GetValue(UString("Genre")), nullptr);
    EXPECT_EQ(meta->GetValue(UString("Identifier")), nullptr);
    // Every cut of the header bytes reads without running past them.
    for (size_t n = 0; n < std::min<size_t>(bytes.size(), 400); ++n) {
        // A new array of exactly n bytes, so a read past the end leaves the allocation, where a
        // memory checker can see it. The result is not examined, since a short header may or may
        // not give an element; the reference just releases it.
        Bytes part(bytes.begin(), bytes.begin() + long(n));
        N::Ref<N::Element> some(ReadFlacComments(part.data(), part.size()));
    }
    // The same reader must also be reachable through the registry.
    N::Ref<N::Element> registered(GetDecoderRegistry().readFlacComments(bytes.data(), bytes.size()));
    EXPECT_TRUE(registered);
}

// Writes the seeds of the FLAC probe's fuzz target when QS_WRITE_FUZZ_SEEDS names the folder to
// write them to (Fuzz/Corpus/FlacProbe).
TEST(FLACFile, WritesTheSeedsOfTheProbeWhenAsked)
{
    // Without the variable, or with an empty one, the test is skipped, so ordinary runs write
    // nothing outside their temporary folders.
    const char* folder = getenv("QS_WRITE_FUZZ_SEEDS");
    if (!folder || !*folder)
        GTEST_SKIP() << "set QS_WRITE_FUZZ_SEEDS to a folder to write the seeds";
    N::Ref<N::Element> meta(MakeMetaData());
    for (uint16_t bits : { uint16_t(16), uint16_t(24) }) {
        const std::string path = std::string(folder) + "/tagged-" + std::to_string(bits) + ".flac";
        const WaveFormat format = PcmFormat(1, 44100, bits);
        // 64 frames keep the seeds small, while the metadata still gives them a comment block to
        // parse.
        FLACFile file(UString(path.c_str()), &format, meta.get(), 64);
        std::vector<int16_t> pcm16(64, 1234);
        std::vector<double> pcm24(64, 0.25);
        // The writer takes an untyped pointer and reads it by the format's depth: 16-bit integers
        // or doubles. The cast gives both branches of the choice a common type.
        EXPECT_EQ(file.WriteNative(bits == 16 ? static_cast<const void*>(pcm16.data()) : pcm24.data(), 64, 0), 64u);
        // The header and the last block are complete only after Finish, so a seed counts only when
        // this gives 1.
        EXPECT_EQ(file.Finish(), 1);
    }
}
