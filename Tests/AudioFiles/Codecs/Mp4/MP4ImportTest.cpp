// The MP4 import: QuickTime files with 16-bit PCM made by ffmpeg read sample for sample and
// converted into a WAV file; coded and other PCM tracks refused; crafted box trees.
#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Codecs/Mp4/MP4Import.h"
#include "AudioFiles/Codecs/Mp4/MP4Tags.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Tasks/TaskManager.h"
#include "Mp4TestSupport.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/utils.h>

#include <cstring>

using namespace Mp4Test;
using WavTest::RateScope;
using WavTest::ReadFile;
using WavTest::WriteFile;

namespace {

// A tone with different left and right channels, so swapped bytes and channels both show.
const char* kStereoSource
    = "-f lavfi -i aevalsrc='0.6*sin(2*PI*440*t)|0.3*sin(2*PI*1234*t+1)':s=48000:d=1.3 -ac 2";

// Lets ffmpeg decode the first audio stream to raw little-endian 16-bit samples, channels
// interleaved. Its error text is thrown away, so a failed run shows only as an empty or short
// vector, and callers must check the size before they index into it. The path stands in single
// quotes and so must not contain one itself.
std::vector<int16_t> ReferenceSamples(const std::string& path)
{
    const Bytes raw = WavTest::ReadFileOf(
        "ffmpeg -nostdin -loglevel error -i '" + path + "' -map 0:a:0 -f s16le -acodec pcm_s16le - 2>/dev/null");
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

// A QuickTime file of one "twos" or "sowt" track built by hand: the given stsc runs, chunks of
// frames stereo frames each, and the mdat box in the 64-bit form in front of the moov box.
Bytes CraftedMovie(const char* format, const std::vector<std::pair<uint32_t, uint32_t>>& runs, uint32_t chunks,
    uint32_t framesTotal, bool largeMdat, std::vector<int16_t>& written)
{
    // The caller keeps the arguments consistent: runs is not empty, starts at chunk 1 and is
    // sorted by first chunk, and framesTotal equals the sum over the chunks. Nothing here checks
    // that.
    const Bytes ftyp = Box("ftyp", Join({ Bytes { 'q', 't', ' ', ' ' }, Zeros(8) }));
    written.clear();
    // Two values a frame, in steps of 7 from -30000, wrapped to 16 bits. As 7 is odd, a value
    // comes back only after 65536 samples, so a chunk read from a wrong offset gives visibly
    // different samples.
    for (uint32_t i = 0; i < framesTotal * 2; ++i)
        written.push_back(int16_t(i * 7 - 30000));
    Bytes payload;
    for (int16_t s : written) {
        // "twos" stores the high byte first, while the other format handled here, "sowt", stores
        // the low byte first.
        if (std::strcmp(format, "twos") == 0)
            PutBe16(payload, uint16_t(s));
        else {
            payload.push_back(uint8_t(s));
            payload.push_back(uint8_t(uint16_t(s) >> 8));
        }
    }
    Bytes mdat;
    const uint64_t mdatHeader = largeMdat ? 16 : 8;
    if (largeMdat) {
        // A 32-bit size of 1 says that the real size follows the type as a 64-bit number. That
        // size counts the whole 16-byte header: 43008 stereo frames are 172032 bytes, so the field
        // holds 172048.
        PutBe32(mdat, 1);
        mdat.insert(mdat.end(), { 'm', 'd', 'a', 't' });
        PutBe64(mdat, payload.size() + 16);
    } else {
        PutBe32(mdat, uint32_t(payload.size() + 8));
        mdat.insert(mdat.end(), { 'm', 'd', 'a', 't' });
    }
    mdat.insert(mdat.end(), payload.begin(), payload.end());

    // Chunk offsets from the runs.
    Bytes stco = Zeros(4);
    PutBe32(stco, chunks);
    // Chunk offsets count from the start of the file, not of the mdat box. They can be worked out
    // before the moov box exists only because mdat is written in front of it.
    uint64_t at = ftyp.size() + mdatHeader;
    size_t run = 0;
    uint32_t perChunk = runs[0].second;
    for (uint32_t k = 1; k <= chunks; ++k) {
        // Chunk numbers start at 1, as in stsc. With the runs {1, 4096} and {10, 2048}, perChunk
        // stays 4096 up to k = 9 and becomes 2048 at k = 10, before that chunk's size is added to
        // the offset.
        if (run + 1 < runs.size() && runs[run + 1].first == k)
            perChunk = runs[++run].second;
        PutBe32(stco, uint32_t(at));
        // A frame is two channels of two bytes, so a chunk of 4096 frames moves the next offset on
        // by 16384.
        at += uint64_t(perChunk) * 4;
    }
    Bytes stsc = Zeros(4);
    PutBe32(stsc, uint32_t(runs.size()));
    for (const auto& r : runs) {
        PutBe32(stsc, r.first);
        PutBe32(stsc, r.second);
        // The sample description index, also counted from 1: the single entry of the stsd box
        // below.
        PutBe32(stsc, 1);
    }
    // A version 0 sound description: six reserved bytes, data reference 1, eight zero bytes for
    // version, revision and vendor, then channels, bits, four more zero bytes and the rate.
    Bytes entry = Zeros(6);
    PutBe16(entry, 1);
    entry.insert(entry.end(), 8, 0);
    PutBe16(entry, 2); // channels
    PutBe16(entry, 16); // bits
    entry.insert(entry.end(), 4, 0);
    // The rate is a 16.16 fixed-point number. The u suffix matters, as 48000 << 16 is 3145728000
    // and does not fit a signed 32-bit int.
    PutBe32(entry, 48000u << 16);
    Bytes stsdBody = Zeros(4);
    PutBe32(stsdBody, 1);
    const Bytes sampleEntry = Box(format, entry);
    stsdBody.insert(stsdBody.end(), sampleEntry.begin(), sampleEntry.end());
    // Version, flags and the two times are zero. With a timescale equal to the sample rate, the
    // duration that follows counts frames.
    Bytes mdhd = Zeros(12);
    PutBe32(mdhd, 48000);
    PutBe32(mdhd, framesTotal);
    PutBe32(mdhd, 0);
    Bytes hdlr = Zeros(8);
    hdlr.insert(hdlr.end(), { 's', 'o', 'u', 'n' });
    hdlr.insert(hdlr.end(), 12, 0);
    // The sample table has only stsd, stsc and stco. There is no stts or stsz box, so a reader
    // cannot count on them for the length.
    const Bytes trak = Box("trak", Join({ Box("tkhd", Zeros(84)),
        Box("mdia", Join({ Box("mdhd", mdhd), Box("hdlr", hdlr),
            Box("minf", Box("stbl", Join({ Box("stsd", stsdBody), Box("stsc", stsc), Box("stco", stco) }))) })) }));
    const Bytes moov = Box("moov", Join({ Box("mvhd", Zeros(100)), trak }));
    return Join({ ftyp, mdat, moov });
}

} // namespace

// Compares the reader with ffmpeg's own decoding for both byte orders, first through direct reads
// and then through the queued conversion into a WAV file.
TEST(MP4Import, PcmFromFfmpegReadsSampleForSample)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is needed";
    TempDir dir;
    RateScope rate(48000);
    const struct {
        const char* codec;
        bool swapped;
    } cases[] = { { "pcm_s16be", true }, { "pcm_s16le", false } };
    for (const auto& c : cases) {
        const std::string path = dir.File(std::string(c.codec) + ".mov");
        ASSERT_TRUE(Ffmpeg(std::string(kStereoSource) + " -c:a " + c.codec, path));
        const std::vector<int16_t> reference = ReferenceSamples(path);
        // 1.3 seconds at 48 kHz are 62400 frames of two samples. This also catches an ffmpeg run
        // that gave nothing, before the iterators below reach into reference.
        ASSERT_EQ(reference.size(), size_t(2 * 62400));

        MP4Import reader{ UString(path.c_str()) };
        int channels = 0, tracks = 0;
        EXPECT_EQ(reader.GetFormat(UString(), &channels, &tracks), 62400u) << c.codec;
        EXPECT_EQ(channels, 2);
        EXPECT_EQ(tracks, 1);
        EXPECT_EQ(reader.IsSwapped(), c.swapped);
        std::vector<int16_t> read(reference.size() + 200, 0x1111);
        // Reads of odd sizes, then one backwards, exercise the chunk cursor.
        uint64_t position = 0;
        // The steps are 1, 4, 13, 40 and so on up to 29524, which end at frame 44281; the next
        // step, 88573, is cut to the 18119 frames that are left.
        for (uint64_t step = 1; position < 62400; step = step * 3 + 1) {
            const uint64_t n = std::min<uint64_t>(step, 62400 - position);
            ASSERT_EQ(reader.Read(read.data() + 2 * position, n, int64_t(position)), n) << position;
            position += n;
        }
        EXPECT_EQ(std::vector<int16_t>(read.begin(), read.begin() + long(reference.size())), reference) << c.codec;
        // Room for four stereo frames. Frame 100 begins at sample 200, hence the range 200 to 208
        // in the reference.
        int16_t back[8];
        ASSERT_EQ(reader.Read(back, 4, 100), 4u);
        EXPECT_EQ(std::vector<int16_t>(back, back + 8), std::vector<int16_t>(reference.begin() + 200, reference.begin() + 208));
        EXPECT_EQ(reader.Read(back, 4, 62400), 0u) << "nothing past the end";

        // The conversion into a WAV file of the session's rate copies the same samples.
        const std::string target = dir.File(std::string(c.codec) + ".wav");
        // On the heap, because the conversion runs in a queued task after Decode has returned; the
        // test does not delete the object itself.
        auto* import = new MP4Import(UString(path.c_str()));
        const uint64_t frames = import->GetFormat(UString(), &channels, &tracks);
        N::Ref<AudioFile> output(new AudioFile(UString(target.c_str()), frames, false, 2, 48000, 2));
        ASSERT_TRUE(output->IsOK());
        // Taken for the duration of the Decode call and given back right after it, so the two
        // calls must stay paired.
        output->AddRef();
        import->Decode(UString(path.c_str()), output.get(), nullptr, frames);
        output->Release();
        // The queued task converts on the worker; the reference of the test keeps the file.
        for (int i = 0; i < 400 && !TaskManager::Get()->IsEmpty(); ++i)
            wxMilliSleep(10);
        // The loop above gives up after 400 waits of 10 ms, about four seconds. Without this check
        // a slow task would show up as wrong samples in a half-written target.
        ASSERT_TRUE(TaskManager::Get()->IsEmpty());
        // ffmpeg reads the target here, so a WAV header it cannot parse fails the comparison as
        // well.
        EXPECT_EQ(ReferenceSamples(target), reference) << c.codec;
    }
}

// Refusal means a length of 0 from GetFormat and no frames from a later Read. In the third case
// the second track is 16-bit PCM, but the AAC track in front of it still decides.
TEST(MP4Import, CodedAndOtherPcmTracksAreRefused)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is needed";
    TempDir dir;
    RateScope rate(48000);
    const struct {
        const char* name;
        std::string arguments;
    } cases[] = {
        { "aac.m4a", std::string(kStereoSource) + " -c:a aac" },
        { "pcm24.mov", std::string(kStereoSource) + " -c:a pcm_s24be" },
        { "aac-then-pcm.mov", std::string(kStereoSource) + " " + kStereoSource
                + " -map 0 -map 1 -c:a:0 aac -c:a:1 pcm_s16le" },
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(c.name);
        ASSERT_TRUE(Ffmpeg(c.arguments, path)) << c.name;
        MP4Import reader{ UString(path.c_str()) };
        int channels = 0, tracks = 0;
        EXPECT_EQ(reader.GetFormat(UString(), &channels, &tracks), 0u) << c.name;
        int16_t out[4];
        EXPECT_EQ(reader.Read(out, 2, 0), 0u);
    }
    // The registry's slot refuses them too, and opens a 16-bit one.
    ASSERT_TRUE(GetDecoderRegistry().mp4);
    // Uses the file the first case above left in the directory.
    DecoderSource source { UString(dir.File("aac.m4a").c_str()) };
    std::unique_ptr<AudioDecoder> decoder(GetDecoderRegistry().mp4(source));
    DecoderInfo info;
    // A null decoder and a failed Open both count as a refusal.
    EXPECT_FALSE(decoder && decoder->Open(info));
}

TEST(MP4Import, ChunkRunsAndLargeMdatBoxes)
{
    TempDir dir;
    RateScope rate(48000);
    std::vector<int16_t> written;
    // Chunks 1 to 9 hold 4096 frames, chunk 10 on 2048; the mdat box in the 64-bit form stands
    // in front of the moov box.
    const uint32_t frames = 9 * 4096 + 3 * 2048;
    const Bytes movie = CraftedMovie("twos", { { 1, 4096 }, { 10, 2048 } }, 12, frames, true, written);
    const std::string path = dir.File("runs.mov");
    WriteFile(path, movie);
    MP4Import reader{ UString(path.c_str()) };
    int channels = 0, tracks = 0;
    ASSERT_EQ(reader.GetFormat(UString(), &channels, &tracks), uint64_t(frames));
    const auto* table = reader.GetChunkTable();
    ASSERT_TRUE(table);
    // Twelve chunks and one closing entry, whose offset is checked to be 0 below.
    ASSERT_EQ(table->chunks.size(), 13u);
    EXPECT_EQ(table->chunks[8].frames, 4096u);
    // The table counts from 0, so entry 9 is chunk 10 of the stsc runs, the first short one. It
    // starts at frame 9 * 4096 = 36864.
    EXPECT_EQ(table->chunks[9].frames, 2048u);
    EXPECT_EQ(table->chunks[9].firstFrame, 9u * 4096);
    EXPECT_EQ(table->chunks[12].offset, 0u);
    std::vector<int16_t> read(written.size());
    // One call for all 43008 frames, so the read has to cross each chunk border and the change of
    // chunk size by itself.
    ASSERT_EQ(reader.Read(read.data(), frames, 0), uint64_t(frames));
    EXPECT_EQ(read, written);

    // Damaged forms of the same file never read outside it.
    for (size_t at = 0; at + 2 < movie.size(); at += movie.size() / 97 + 1) {
        for (const uint8_t value : { uint8_t(0), uint8_t(0xFF), uint8_t(0x7F) }) {
            Bytes damaged = movie;
            damaged[at] = value;
            damaged[at + 1] = value;
            WriteFile(path, damaged);
            MP4Import damagedReader{ UString(path.c_str()) };
            // The length is not checked, since a changed sample leaves a readable movie. The cap
            // of 50000 frames keeps the loop short should a damaged file claim a huge length.
            const uint64_t length = damagedReader.GetFormat(UString(), &channels, &tracks);
            std::vector<int16_t> out(2 * 4096);
            for (uint64_t p = 0; p < std::min<uint64_t>(length, 50000); p += 4096)
                damagedReader.Read(out.data(), 4096, int64_t(p));
        }
    }
    // The moov box comes last, so a cut anywhere loses at least its end, and the length must be 0
    // even when the samples are still whole.
    for (size_t cut = 100; cut < movie.size(); cut += 333) {
        WriteFile(path, Bytes(movie.begin(), movie.begin() + long(cut)));
        MP4Import truncated{ UString(path.c_str()) };
        EXPECT_EQ(truncated.GetFormat(UString(), &channels, &tracks), 0u) << cut;
    }
}

// Writes the seeds of the box reader's fuzz target (Fuzz/Corpus/MP4Boxes) when QS_WRITE_FUZZ_SEEDS
// names the folder; the first byte of a seed is the target's document-import switch.
TEST(MP4FuzzSeeds, WritesTheSeedsWhenAsked)
{
    const char* folder = getenv("QS_WRITE_FUZZ_SEEDS");
    if (!folder || !*folder)
        GTEST_SKIP() << "set QS_WRITE_FUZZ_SEEDS to a folder to write the seeds";
    TempDir dir;
    std::vector<int16_t> written;
    // Puts the mode byte in front of the file's bytes and writes the result into the folder under
    // the given name.
    auto seed = [&](const std::string& name, uint8_t mode, const Bytes& file) {
        Bytes bytes { mode };
        bytes.insert(bytes.end(), file.begin(), file.end());
        WriteFile(std::string(folder) + "/" + name, bytes);
    };
    // Chunks 1 and 2 hold 64 frames, chunks 3 and 4 hold 32, 192 in all, which keeps the seed
    // small but still has a change of run.
    seed("twos-runs-large-mdat.mov", 0, CraftedMovie("twos", { { 1, 64 }, { 3, 32 } }, 4, 64 * 2 + 32 * 2, true, written));
    seed("sowt.mov", 0, CraftedMovie("sowt", { { 1, 50 } }, 2, 100, false, written));
    // The crafted seeds above need no tool, so they are written even where ffmpeg is absent.
    if (HaveFfmpeg()) {
        const std::string path = dir.File("tagged.m4a");
        ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=440:duration=0.1:sample_rate=8000 -ac 1 -c:a aac -b:a 8k", path));
        MP4TagSource source;
        source.texts = { { UString("Title"), UString("Seed") }, { UString("Genre"), UString("Podcast") } };
        source.length = 100;
        MP4TagSource::Chapter one, two;
        one.name = UString("One");
        one.url = UString("example.org");
        two.time = 50;
        two.name = UString("Two");
        source.chapters = { one, two };
        // Changes the file in place, so it has to come before ReadFile for the seed to carry the
        // tags and chapters.
        WriteMP4Tags(UString(path.c_str()), source, nullptr, true);
        seed("tagged-chapters.m4a", 1, ReadFile(path));
        const std::string pcm = dir.File("pcm.mov");
        ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=440:duration=0.05:sample_rate=8000 -ac 2 -c:a pcm_s16be", pcm));
        seed("ffmpeg-twos.mov", 0, ReadFile(pcm));
    }
}
