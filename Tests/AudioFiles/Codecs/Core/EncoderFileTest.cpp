// The encoder file: wrapping by the path, the MP2WAV header field by field, priming, blocks,
// the flush at Finish, failed writes, and the files in ffmpeg.
#include "AudioFiles/Codecs/Core/EncoderFile.h"
#include "AudioFiles/Codecs/Mpeg/MP2Decoder.h"
#include "CodecTestSupport.h"
#include "ObjectModel/Elements/Element.h"
#include "Support/TempDir.h"
#include "WavTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

using WavTest::Bytes;

namespace {

// The last argument is in bits per second; MpegFormat divides it by 8 for the format field.
WaveFormat Mp2Format(uint16_t channels, uint32_t rate, uint32_t bits)
{
    return CodecTest::MpegFormat(channels, rate, bits);
}

// Reads the low byte first, so the bytes 00 03 give 768. The at() calls throw on a short file
// instead of reading past its end.
uint16_t Le16(const Bytes& b, size_t at)
{
    return uint16_t(b.at(at) | b.at(at + 1) << 8);
}

// The range is not checked, so callers must know that at + n lies within the file; the header test
// asserts the full size first.
std::string Text(const Bytes& b, size_t at, size_t n)
{
    return std::string(b.begin() + long(at), b.begin() + long(at + n));
}

} // namespace

TEST(EncoderFile, WrapsInWavByTheLastThreeCharacters)
{
    TempDir dir;
    const WaveFormat format = Mp2Format(2, 48000, 256000);
    // The dot plays no part, so "dwav" is wrapped, and case is ignored. "wa" covers a name shorter
    // than the three characters compared.
    const struct {
        const char* name;
        bool wrapped;
    } cases[] = {{"a.wav", true}, {"b.WAV", true}, {"c.Wav", true}, {"dwav", true}, {"e.mp2", false},
        {"f.wav.mp2", false}, {"wa", false}};
    for (const auto& c : cases) {
        const std::string path = dir.File(c.name);
        {
            // The inner scope destroys the writer before the file length is measured.
            EncoderFile file(UString(path.c_str()), format);
            EXPECT_TRUE(file.IsOpen()) << c.name;
            EXPECT_EQ(file.IsWavWrapped(), c.wrapped) << c.name;
            // A Layer II frame takes 144 * bit rate / sample rate bytes: 144 * 256000 / 48000 =
            // 768.
            EXPECT_EQ(file.GetCodec()->GetPacketSize(), 768u);
        }
        // A writer that never received a frame leaves the header (or an empty file).
        EXPECT_EQ(WavTest::FileLength(path), c.wrapped ? 982 : 0) << c.name;
    }
}

TEST(EncoderFile, Mp2WavHeaderFieldByField)
{
    TempDir dir;
    const std::string path = dir.File("take.wav");
    const CodecHooks saved = GetCodecHooks();
    // Static, so that the hook's lambda can use it without a capture. It is a plain pointer; the
    // meta reference keeps the element alive while the file is set up.
    static N::Element* s_meta = nullptr;
    N::Ref<N::Element> meta(new N::Element(UString("MetaData")));
    N::Ref<N::Property> description(new N::Property("Morning show"));
    meta->SetValue(UString("Description"), description.get());
    s_meta = meta.get();
    GetCodecHooks().GetSessionMetaData = [] { return s_meta; };

    WaveFormat format = Mp2Format(2, 48000, 256000);
    format.avgBytesPerSec |= 0xE0000000; // flags above the low 29 bits stay out of the header
    EncoderFile file(UString(path.c_str()), format);
    // The hook is gone from here on, so the description expected in the header must have been
    // fetched while the file was being constructed.
    GetCodecHooks() = saved;
    const CodecTest::Samples pcm = CodecTest::Sine(48000, 2, 48000, 1000.0, 0.5);
    ASSERT_EQ(file.WriteNative(pcm.data(), 48000, 0), 48000u);
    ASSERT_EQ(file.Finish(), 1);

    // The writer is still in scope here, so Finish itself must have brought the header and all the
    // data to the file.
    const Bytes b = WavTest::ReadFile(path);
    // 480 priming frames, then (48000 - 480) / 1152 = 41 whole blocks with 288 frames held;
    // Finish completes that block and, as 864 > 512, needs no second one.
    EXPECT_EQ(file.GetBlocksWritten(), 42u);
    const uint32_t data = 42 * 768;
    ASSERT_EQ(b.size(), 982u + data);
    EXPECT_EQ(Text(b, 0, 4), "RIFF");
    // The RIFF size leaves out its own 8-byte chunk head: 982 + data - 8 = data + 974.
    EXPECT_EQ(WavTest::Get32(b, 4), data + 974);
    EXPECT_EQ(Text(b, 8, 4), "WAVE");
    EXPECT_EQ(Text(b, 12, 4), "bext");
    // The payload is the 602 fixed bytes of a bext chunk plus 256 bytes of coding history. It
    // starts at 20, so the history is at 622 and the next chunk at 878.
    EXPECT_EQ(WavTest::Get32(b, 16), 858u);
    EXPECT_EQ(Text(b, 20, 12), "Morning show");
    EXPECT_EQ(b[20 + 12], 0);
    EXPECT_EQ(Text(b, 20 + 602, 8), "A=MPEG1L");
    EXPECT_NE(Text(b, 20 + 602, 60).find("B=256000"), std::string::npos);
    EXPECT_EQ(Text(b, 878, 4), "mext");
    EXPECT_EQ(WavTest::Get32(b, 882), 12u);
    EXPECT_EQ(Le16(b, 886), 3);
    EXPECT_EQ(Le16(b, 888), 768);
    // This value and the next depend on the channel count: 5 and 7 for stereo, 3 and 3 in the mono
    // file below.
    EXPECT_EQ(Le16(b, 890), 5);
    EXPECT_EQ(Le16(b, 892), 7);
    EXPECT_EQ(WavTest::Get32(b, 894), 0u);
    EXPECT_EQ(Text(b, 898, 4), "fmt ");
    // The payload runs from 906 to 906 + 56 = 962, where the fact chunk must begin.
    EXPECT_EQ(WavTest::Get32(b, 902), 56u);
    EXPECT_EQ(Le16(b, 906), 0x50);
    EXPECT_EQ(Le16(b, 908), 2);
    EXPECT_EQ(WavTest::Get32(b, 910), 48000u);
    EXPECT_EQ(WavTest::Get32(b, 914), 32000u);
    // The format passed in has a block align of 4 (two channels of 16 bits); the header must carry
    // the size of a coded frame instead.
    EXPECT_EQ(Le16(b, 918), 768);
    EXPECT_EQ(Le16(b, 920), 0);
    EXPECT_EQ(Le16(b, 922), 36);
    EXPECT_EQ(Le16(b, 924), 0);
    EXPECT_EQ(Le16(b, 926), 1152);
    EXPECT_EQ(Le16(b, 928), 0);
    EXPECT_EQ(WavTest::Get32(b, 930), 3u);
    EXPECT_EQ(WavTest::Get32(b, 934), 0u);
    EXPECT_EQ(WavTest::Get64(b, 938), 0x50u);
    EXPECT_EQ(Le16(b, 946), 0);
    EXPECT_EQ(Le16(b, 948), 0x10);
    const uint8_t tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    EXPECT_EQ(std::memcmp(b.data() + 950, tail, 8), 0);
    EXPECT_EQ(WavTest::Get32(b, 958), 0u);
    EXPECT_EQ(Text(b, 962, 4), "fact");
    EXPECT_EQ(WavTest::Get32(b, 966), 4u);
    // This is the count of accepted frames, not the 42 * 1152 = 48384 that the blocks hold after
    // padding.
    EXPECT_EQ(WavTest::Get32(b, 970), 48000u) << "the frames handed in, priming included";
    EXPECT_EQ(Text(b, 974, 4), "data");
    EXPECT_EQ(WavTest::Get32(b, 978), data);
    // The first frame follows the header directly. FF FD is the start of an MPEG-1 Layer II header
    // without a checksum.
    EXPECT_EQ(b[982], 0xFF);
    EXPECT_EQ(b[983], 0xFD);

    // Mono: the ancillary fields and the packet size follow.
    const std::string monoPath = dir.File("mono.wav");
    EncoderFile mono(UString(monoPath.c_str()), Mp2Format(1, 44100, 128000));
    ASSERT_EQ(mono.WriteNative(pcm.data(), 2000, 0), 2000u);
    ASSERT_EQ(mono.Finish(), 1);
    const Bytes m = WavTest::ReadFile(monoPath);
    // 144 * 128000 / 44100 is 417.96, and the fraction is dropped.
    EXPECT_EQ(Le16(m, 888), 417);
    EXPECT_EQ(Le16(m, 890), 3);
    EXPECT_EQ(Le16(m, 892), 3);
    EXPECT_EQ(Le16(m, 908), 1);
    EXPECT_EQ(Le16(m, 918), 417);
    EXPECT_EQ(WavTest::Get32(m, 970), 2000u);
    // The broadcast-wave variant: the last bytes of a frame hold the left peak.
    const int peak = m[982 + 417 - 2] << 8 | m[982 + 417 - 1];
    // The peak is stored high byte first. The sine reaches 0.5 * 32767 = 16383.5, which lround
    // turns into 16384, the upper bound; the lower bound leaves room for a peak slightly below it.
    EXPECT_GE(peak, 16000);
    EXPECT_LE(peak, 16384);
}

TEST(EncoderFile, PrimingBlocksAndTheFlushAtFinish)
{
    TempDir dir;
    const WaveFormat format = Mp2Format(2, 48000, 128000);
    const CodecTest::Samples pcm = CodecTest::Sine(10000, 2, 48000, 440.0, 0.5);
    // Exactly 480 frames are all priming: no output.
    {
        EncoderFile file(UString(dir.File("p.mp2").c_str()), format);
        EXPECT_EQ(file.WriteNative(pcm.data(), 480, 0), 480u);
        EXPECT_EQ(file.GetBlocksWritten(), 0u);
        // The pointer advances by 480 frames of two samples. With priming complete, these 1152
        // frames fill exactly one block, and 144 * 128000 / 48000 = 384 bytes come out.
        EXPECT_EQ(file.WriteNative(pcm.data() + 960, 1152, 0), 1152u);
        EXPECT_EQ(file.GetBlocksWritten(), 1u);
        EXPECT_EQ(file.GetDataBytes(), 384u);
    }
    // Frames held at Finish: more than 640 need two blocks, 1 to 640 one, none one of silence.
    const struct {
        uint32_t held;
        uint32_t flushBlocks;
    } cases[] = {{641, 2}, {1151, 2}, {640, 1}, {1, 1}, {0, 1}};
    for (const auto& c : cases) {
        // The name is used again in each round, so opening must discard the old content: the
        // three-block files come after longer ones of four blocks.
        const std::string path = dir.File("f.mp2");
        EncoderFile file(UString(path.c_str()), format);
        const uint32_t frames = 480 + 1152 * 2 + c.held;
        // In pieces that straddle the blocks.
        uint32_t done = 0;
        // Priming ends at frame 480, inside the first piece, and the first block ends at 1632,
        // inside the third. The last piece is cut to what remains, 484 frames when none are to be
        // held.
        for (uint32_t piece : {700u, 100u, 1500u, 5000u}) {
            const uint32_t n = std::min(piece, frames - done);
            if (n == 0)
                break;
            ASSERT_EQ(file.WriteNative(pcm.data() + done * 2, n, 0), n);
            done += n;
        }
        ASSERT_EQ(done, frames);
        // Before Finish only full blocks count; the held frames have not been encoded yet.
        EXPECT_EQ(file.GetBlocksWritten(), 2u) << c.held;
        ASSERT_EQ(file.Finish(), 1);
        EXPECT_EQ(file.GetBlocksWritten(), 2u + c.flushBlocks) << c.held;
        EXPECT_EQ(file.GetFramesAccepted(), frames);
        EXPECT_EQ(WavTest::FileLength(path), int64_t(384 * (2 + c.flushBlocks)));
    }
    // Nothing accepted: Finish fails and writes nothing.
    const std::string empty = dir.File("empty.wav");
    EncoderFile file(UString(empty.c_str()), format);
    EXPECT_EQ(file.Finish(), 0);
    EXPECT_EQ(WavTest::FileLength(empty), 982);
    // A null buffer with a non-zero count, after the failed Finish, is refused with 0.
    EXPECT_EQ(file.WriteNative(nullptr, 10, 0), 0u);
}

TEST(EncoderFile, FramesAreAtLeastTheChannelsSamples)
{
    // A block align of 0 (or one too small) must not make the encoder read beyond the block.
    TempDir dir;
    for (uint16_t align : {uint16_t(0), uint16_t(1), uint16_t(4)}) {
        WaveFormat format = Mp2Format(2, 48000, 128000);
        format.blockAlign = align;
        const std::string path = dir.File("a.mp2");
        EncoderFile file(UString(path.c_str()), format);
        const CodecTest::Samples pcm = CodecTest::Sine(3000, 2, 48000, 440.0, 0.5);
        ASSERT_EQ(file.WriteNative(pcm.data(), 700, 0), 700u);
        // The second call continues at sample 1400, which is frame 700. In total 3000 = 480 + 2 *
        // 1152 + 216 frames, so two blocks are full and the 216 held need one more at Finish.
        ASSERT_EQ(file.WriteNative(pcm.data() + 1400, 2300, 0), 2300u);
        ASSERT_EQ(file.Finish(), 1);
        EXPECT_EQ(file.GetBlocksWritten(), 3u) << align;
    }
}

TEST(EncoderFile, UnknownFormatOpensNoFile)
{
    TempDir dir;
    WaveFormat format = Mp2Format(2, 48000, 128000);
    format.formatTag = 0x55;
    const std::string path = dir.File("x.wav");
    EncoderFile file(UString(path.c_str()), format);
    EXPECT_FALSE(file.IsOpen());
    // A length of -1 means that no file exists. The codec is therefore settled before the path is
    // opened, and even a .wav name leaves no header behind.
    EXPECT_EQ(WavTest::FileLength(path), -1);
    const CodecTest::Samples pcm(2304, 0);
    // Without a codec, writing and finishing report failure through their return values, so a
    // caller that skipped IsOpen still learns of it.
    EXPECT_EQ(file.WriteNative(pcm.data(), 1152, 0), 0u);
    EXPECT_EQ(file.Finish(), 0);
}

TEST(EncoderFile, FailedWritesFailTheExport)
{
    // On Linux every write to /dev/full fails for lack of space, which gives a repeatable
    // disk-full error.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    const CodecTest::Samples pcm = CodecTest::Sine(48000, 2, 48000, 440.0, 0.5);
    for (const char* name : {"full.wav", "full.mp2"}) {
        const std::string path = dir.File(name);
        // The link lets the path keep the ending that decides on wrapping while the bytes go to
        // the device.
        ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
        EncoderFile file(UString(path.c_str()), Mp2Format(2, 48000, 256000));
        ASSERT_TRUE(file.IsOpen());
        uint64_t accepted = 0;
        bool failed = false;
        // Forty calls would yield 39 blocks, as the first 480 frames are priming. That is about 30
        // KB for the bare stream, and the error must surface within it.
        for (int i = 0; i < 40 && !failed; ++i) {
            const uint64_t n = file.WriteNative(pcm.data(), 1152, 0);
            failed = n == 0;
            accepted += n;
        }
        EXPECT_TRUE(failed) << name;
        EXPECT_EQ(file.WriteNative(pcm.data(), 1152, 0), 0u) << "a failed sink stays failed";
        EXPECT_EQ(file.Finish(), 0) << name;
        // The header of the wrapped file fails at once; the bare stream fails when its buffer
        // first goes out.
        if (std::string(name) == "full.mp2")
            EXPECT_GT(accepted, 0u);
        else
            EXPECT_EQ(accepted, 0u);
    }
    // A failure that only shows when the file is flushed at Finish.
    const std::string late = dir.File("late.mp2");
    ASSERT_EQ(symlink("/dev/full", late.c_str()), 0);
    EncoderFile file(UString(late.c_str()), Mp2Format(2, 48000, 256000));
    // 480 of the 600 frames are priming and 120 are held, so no block has been encoded when the
    // write reports success. The first output, and with it the error, comes in Finish.
    ASSERT_EQ(file.WriteNative(pcm.data(), 600, 0), 600u);
    EXPECT_EQ(file.Finish(), 0);
}

TEST(EncoderFile, FfmpegReadsTheFiles)
{
    if (!WavTest::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    for (const char* name : {"out.wav", "out.mp2"}) {
        const std::string path = dir.File(name);
        EncoderFile file(UString(path.c_str()), Mp2Format(2, 44100, 192000));
        const CodecTest::Samples pcm = CodecTest::Sine(44100, 2, 44100, 440.0, 0.5);
        ASSERT_EQ(file.WriteNative(pcm.data(), 44100, 0), 44100u);
        ASSERT_EQ(file.Finish(), 1);
        // With -v error and stderr joined to the captured output, an empty string means that
        // ffmpeg had nothing to complain about.
        const std::string errors = WavTest::RunCommand(
            "ffmpeg -nostdin -v error -i '" + path + "' -f s16le -y '" + dir.File("out.raw") + "' 2>&1");
        EXPECT_EQ(errors, "") << name;
        // Each block must decode to 1152 frames of 4 bytes. Here 44100 - 480 frames make 37 blocks
        // with 996 held; the padding of 156 is under 512, so Finish writes two, and 39 blocks give
        // 179712 bytes.
        EXPECT_EQ(WavTest::FileLength(dir.File("out.raw")), int64_t(file.GetBlocksWritten()) * 1152 * 4) << name;
    }
}
