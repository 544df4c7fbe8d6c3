// OggFile and the Opus codec: the pages written (CRC, lacing, header types, granules), the
// headers, the tools' view of exports, imports of our own and of opusenc's files, lengths,
// pre-skip, rate changes and damaged files.
#include "AudioFiles/Codecs/Ogg/OggFile.h"
#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Codecs/Ogg/OPUSCodec.h"
#include "AudioFiles/Codecs/Ogg/OggPage.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "NearestResampler.h"
#include "ObjectModel/Elements/Element.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"
#include "WavTestSupport.h"

#include <opus.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace WavTest;

namespace {

// Exports tones as Ogg Opus and checks the result at three levels: the raw pages, the reports of
// outside tools, and the samples that come back through the import path. Export writes a file
// through OggFile, ReadPages takes it apart and checks its structure, and Import decodes it into a
// WAV file whose data chunk is compared with the source by RelativeError. Tests of damaged or
// reordered files patch the exported bytes and use FixCrc where the page must still pass its
// checksum. RateScope sets the rate a test runs under and has to be in place before the OggFile is
// made, since headers and lengths depend on it.
WaveFormat OpusFormat(uint16_t channels, uint32_t bitsPerSecond)
{
    WaveFormat format;
    format.formatTag = 0x704F;
    format.channels = channels;
    format.samplesPerSec = 48000;
    format.avgBytesPerSec = bitsPerSecond / 8;
    return format;
}

// One page as read from the file. In type, bit 1 marks a continued packet, 2 the first page of the
// stream and 4 the last; a granule of all ones means that no packet ends on the page.
struct Page {
    uint8_t type;
    uint64_t granule;
    uint32_t serial, sequence;
    std::vector<uint8_t> lacing;
    Bytes body;
};

// Every page of a file, each checked: capture pattern, version, CRC, lacing values that add up
// to the body, pages that follow each other to the end of the file, and a packet that runs over
// a page only into a continued page, the pages on which no packet ends without a granule.
std::vector<Page> ReadPages(const Bytes& file)
{
    std::vector<Page> pages;
    // Carries over from page to page: true while the last packet seen has not ended yet.
    bool open = false;
    size_t at = 0;
    while (at < file.size()) {
        size_t header = 0, body = 0;
        EXPECT_TRUE(OggPage::Measure(file.data() + at, file.size() - at, &header, &body)) << "page at " << at;
        // HasFailure covers the whole running test, so an earlier failed check ends the walk too.
        // The break is needed because a failed Measure may leave both sizes at 0, and the loop
        // would then never advance.
        if (::testing::Test::HasFailure())
            break;
        EXPECT_TRUE(OggPage::HasValidCrc(file.data() + at, header, body)) << "CRC of page " << pages.size();
        Page p;
        // Fixed places in the Ogg page header: type at 5, granule at 6, serial at 14, sequence at
        // 18, CRC at 22, the number of lacing values at 26 and the values themselves from 27.
        p.type = file[at + 5];
        p.granule = OggPage::Le64(&file[at + 6]);
        p.serial = OggPage::Le32(&file[at + 14]);
        p.sequence = OggPage::Le32(&file[at + 18]);
        p.lacing.assign(file.begin() + long(at + 27), file.begin() + long(at + header));
        p.body.assign(file.begin() + long(at + header), file.begin() + long(at + header + body));
        EXPECT_EQ(p.sequence, pages.size());
        // The serial our exports carry, so this helper suits files written by OggFile and not
        // those of opusenc.
        EXPECT_EQ(p.serial, 0xF00Du);
        EXPECT_EQ((p.type & 1) != 0, open) << "continued flag of page " << p.sequence;
        // A lacing value below 255 ends a packet. 300 bytes give 255, 45 and end here; a page
        // whose last value is 255 leaves its packet to the next page, which must then have the
        // continued flag.
        open = !p.lacing.empty() && p.lacing.back() == 255;
        // Looks at all the values, since a page may end one packet and begin another that runs on.
        // Such a page still needs a real granule.
        const bool anyEnds = std::any_of(p.lacing.begin(), p.lacing.end(), [](uint8_t v) { return v < 255; });
        if (!anyEnds) {
            EXPECT_EQ(p.granule, ~uint64_t(0)) << "granule of page " << p.sequence;
        }
        pages.push_back(std::move(p));
        at += header + body;
    }
    EXPECT_FALSE(open) << "the last packet does not end";
    return pages;
}

// Interleaved sines at 48 kHz, 440 Hz in channel 0 and 660 Hz in channel 1, so mixed-up channels
// would not compare equal. The amplitude is a fraction of full scale.
std::vector<int16_t> Tone(size_t frames, int channels, double amplitude = 0.5)
{
    std::vector<int16_t> pcm(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[i * size_t(channels) + size_t(c)]
                = int16_t(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * (440.0 + 220.0 * c) * double(i) / 48000)));
    return pcm;
}

// Writes the samples in pieces and finishes the file. The default of 777 frames does not divide
// the 960 of an Opus packet, so the writer has to gather packets across calls. A failed ASSERT
// leaves this helper but not the calling test, which goes on with whatever file there is.
void Export(const std::string& path, const std::vector<int16_t>& pcm, int channels, const N::Element* meta = nullptr,
    size_t piece = 777)
{
    const WaveFormat format = OpusFormat(uint16_t(channels), 64000);
    OggFile file(UString(path.c_str()), &format, meta, nullptr);
    const size_t frames = pcm.size() / size_t(channels);
    for (size_t at = 0; at < frames; at += piece) {
        // The last piece may be shorter: 1,000 frames go out as 777 and 223.
        const size_t n = std::min(piece, frames - at);
        ASSERT_EQ(file.WriteNative(pcm.data() + at * size_t(channels), n, int64_t(at)), n);
    }
    ASSERT_EQ(file.Finish(), 1);
}

// Walks the chunks after the 12-byte RIFF header and returns the bytes of the data chunk, or
// nothing if there is none. With a 16-byte format chunk at 12, the next chunk is at 12 + 8 + 16 =
// 36 and its bytes start at 44.
Bytes WavData(const Bytes& wav)
{
    for (size_t at = 12; at + 8 <= wav.size();) {
        const uint32_t size = Get32(wav, at + 4);
        // A size that reaches past the end is cut to the file, so a truncated WAV gives the bytes
        // it has.
        if (Id(wav, at) == "data")
            return Bytes(wav.begin() + long(at + 8), wav.begin() + long(std::min<size_t>(wav.size(), at + 8 + size)));
        // Chunks of odd size are followed by a pad byte that their size does not count.
        at += 8 + size + (size & 1);
    }
    return {};
}

// Copies the bytes as they lie, so the samples come out right on a little-endian host. An odd last
// byte is dropped.
std::vector<int16_t> Samples(const Bytes& data)
{
    std::vector<int16_t> s(data.size() / 2);
    std::memcpy(s.data(), data.data(), s.size() * 2);
    return s;
}

// Decodes a file through the registry's Ogg decoder into a WAV file at the rate; its samples.
std::vector<int16_t> Import(const std::string& source, const std::string& target, uint64_t rate, DecoderInfo& info)
{
    std::unique_ptr<AudioDecoder> decoder(GetDecoderRegistry().ogg(DecoderSource { UString(source.c_str()) }));
    info = DecoderInfo();
    // A file that cannot be opened gives an empty vector, so callers check the size before they
    // compare.
    if (!decoder->Open(info))
        return {};
    auto* output = new AudioFile(UString(target.c_str()), info.frames, false, uint32_t(info.channels), rate, 2);
    EXPECT_TRUE(decoder->Start(output, nullptr, info.frames));
    output->Release();
    decoder.reset();
    // The target is read only after the decoder is gone and WaitForTasks has returned. Reading it
    // earlier would depend on the decoding and any work it queued being finished already.
    WaitForTasks();
    return Samples(WavData(ReadFile(target)));
}

// Root-mean-square difference over the signal's, frames from `from` on.
double RelativeError(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t from = 0)
{
    // The argument `from` indexes interleaved samples: stereo callers pass 2 * 960 to leave out
    // the first 960 frames, where the codec is still settling. Samples beyond the shorter vector
    // are ignored, so the sizes need a check of their own.
    double error = 0, signal = 0;
    for (size_t i = from; i < std::min(a.size(), b.size()); ++i) {
        error += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
        signal += double(b[i]) * b[i];
    }
    // The floor of 1 avoids a division by zero for a silent or empty range. Two empty vectors
    // therefore give 0, a perfect match.
    return std::sqrt(error / std::max(signal, 1.0));
}

// Rewrites a page's CRC after a change to its bytes.
void FixCrc(Bytes& file, size_t at)
{
    size_t header = 0, body = 0;
    ASSERT_TRUE(OggPage::Measure(file.data() + at, file.size() - at, &header, &body));
    // The checksum is defined over the page with its own field at zero, so the field is cleared
    // before the sum is taken. The page must keep its length, as Measure finds its end from the
    // lacing values.
    OggPage::PutLe32(&file[at + 22], 0);
    OggPage::PutLe32(&file[at + 22], OggPage::Crc(file.data() + at, header + body));
}

} // namespace

TEST(OggPage, CrcIsTheUnreflectedOggCrc)
{
    const char* check = "123456789";
    // The usual check string tells the variants of CRC-32 apart: reflected bits, another start
    // value or a final inversion would each give a different number.
    EXPECT_EQ(OggPage::Crc(reinterpret_cast<const uint8_t*>(check), 9), 0x89A1897Fu);
    // Zero for no input shows that the sum starts at 0 and is not inverted at the end.
    EXPECT_EQ(OggPage::Crc(nullptr, 0), 0u);
}

TEST(OggFile, AShortMonoExportGivesFourPages)
{
    TempDir dir;
    RateScope rate(48000);
    const std::string path = dir.File("short.opus");
    Export(path, Tone(1000, 1), 1, nullptr, 1000);
    const std::vector<Page> pages = ReadPages(ReadFile(path));
    ASSERT_EQ(pages.size(), 4u);
    // Built just to ask for its look-ahead, which the file must carry as pre-skip; the number
    // depends on the Opus library and is not written down here.
    OPUSEncoder encoder(OpusFormat(1, 64000));
    // The last page holds the flushed look-ahead and ends the stream at pre-skip + 1000.
    const uint8_t types[] = { 2, 0, 0, 4 };
    // Granules count the pre-skip as well. With a look-ahead of 312 the last one is 1,312, less
    // than the 1,920 frames that two packets decode to, and this is how a reader knows to drop the
    // surplus.
    const uint64_t granules[] = { 0, 0, 960, encoder.GetLookahead() + 1000 };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pages[i].type, types[i]) << i;
        EXPECT_EQ(pages[i].granule, granules[i]) << i;
    }
    const Bytes& head = pages[0].body;
    // 19 bytes is the head without a channel mapping table, the form for mono and stereo.
    ASSERT_EQ(head.size(), 19u);
    EXPECT_EQ(std::memcmp(head.data(), "OpusHead", 8), 0);
    EXPECT_EQ(head[8], 1);
    EXPECT_EQ(head[9], 1);
    // The pre-skip, low byte first.
    EXPECT_EQ(uint32_t(head[10] | head[11] << 8), encoder.GetLookahead());
    EXPECT_EQ(Get32(head, 12), 48000u);
    // Output gain in bytes 16 and 17 and the mapping family in 18, all expected to be 0 and so
    // tested in one go.
    EXPECT_EQ(head[16] | head[17] << 8 | head[18], 0);
    EXPECT_EQ(std::memcmp(pages[1].body.data(), "OpusTags", 8), 0);
    // The tags packet has the length of the vendor string at 8 and its text from 12.
    const uint32_t vendor = Get32(pages[1].body, 8);
    EXPECT_EQ(std::string(pages[1].body.begin() + 12, pages[1].body.begin() + 12 + vendor),
        std::string(GetProductVersion().c_str()));
    // One packet each: a single lacing value below 255.
    for (size_t i : { size_t(2), size_t(3) })
        EXPECT_EQ(std::count_if(pages[i].lacing.begin(), pages[i].lacing.end(), [](uint8_t v) { return v < 255; }), 1)
            << i;
}

TEST(OggFile, TagsAreLacedAndReadBack)
{
    TempDir dir;
    RateScope rate(48000);
    // Everything in the tags packet but the title's text: the magic, the vendor's length and text,
    // the number of comments, the comment's length and its name. Filling the rest with x gives a
    // packet of exactly the wanted size, as long as that size is larger than this sum.
    const size_t fixed = 8 + 4 + GetProductVersion().Length() + 4 + 4 + std::strlen("Title=");
    // Sizes around the lacing rule: 255 must give 255, 0 and 510 must give 255, 255, 0, because a
    // packet that is a multiple of 255 needs a closing zero. 300 gives 255, 45.
    for (size_t packet : { size_t(255), size_t(510), size_t(300) }) {
        N::Ref<N::Element> meta(new MetaData);
        N::Ref<N::Property> title(new N::Property(UString(std::string(packet - fixed, 'x').c_str())));
        meta->SetValue(UString("Title"), title.get());
        const std::string path = dir.File("laced" + std::to_string(packet) + ".opus");
        Export(path, Tone(2000, 2), 2, meta.get());
        const std::vector<Page> pages = ReadPages(ReadFile(path));
        ASSERT_GE(pages.size(), 3u);
        ASSERT_EQ(pages[1].body.size(), packet);
        std::vector<uint8_t> lacing(packet / 255, 255);
        lacing.push_back(uint8_t(packet % 255));
        EXPECT_EQ(pages[1].lacing, lacing) << packet;
    }
    // Track and Publisher go by other names in the file, Tracknumber and Organization, and must
    // come back under the ones they were set with.
    N::Ref<N::Element> meta(new MetaData);
    N::Ref<N::Property> track(new N::Property(7));
    N::Ref<N::Property> publisher(new N::Property("Radio Nord"));
    N::Ref<N::Property> title(new N::Property("Morning"));
    meta->SetValue(UString("Track"), track.get());
    meta->SetValue(UString("Publisher"), publisher.get());
    meta->SetValue(UString("Title"), title.get());
    const std::string path = dir.File("tags.opus");
    Export(path, Tone(2000, 2), 2, meta.get());
    const Bytes bytes = ReadFile(path);
    // Searching the raw bytes works because this short tags packet lies on one page, with no page
    // header in the middle of a comment.
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("Tracknumber=7"), std::string::npos);
    EXPECT_NE(text.find("Organization=Radio Nord"), std::string::npos);
    N::Ref<N::Element> read(GetDecoderRegistry().readOggComments(bytes.data(), bytes.size()));
    ASSERT_TRUE(read);
    EXPECT_EQ(N::Property::ToString(read->GetValue(UString("Track"))), "7");
    EXPECT_EQ(N::Property::ToString(read->GetValue(UString("Publisher"))), "Radio Nord");
    EXPECT_EQ(N::Property::ToString(read->GetValue(UString("Title"))), "Morning");
    // Cuts the file at each length from 0 to 299 bytes, through the head and into the tags. The
    // result is not looked at; what counts is that the reader copes with an end at any point.
    for (size_t n = 0; n < std::min<size_t>(bytes.size(), 300); ++n) {
        N::Ref<N::Element> part(OggFile::ReadTags(bytes.data(), n));
    }
}

TEST(OggFile, ReadsCommentNamesWithoutRegardToCase)
{
    TempDir dir;
    if (!HaveTool("opusenc") || !HaveTool("sox"))
        GTEST_SKIP() << "opus-tools or sox not installed";
    const std::string wav = dir.File("in.wav"), opus = dir.File("in.opus");
    ASSERT_EQ(std::system(("sox -n -r 48000 -b 16 -c 1 '" + wav + "' synth 0.2 sine 440 vol 0.5").c_str()), 0);
    // The same name in three spellings and one name that the reader does not map. The last
    // spelling given has to win.
    ASSERT_EQ(std::system(("opusenc --quiet --comment TITLE=One --comment title=Two --comment Title=Three "
                           "--comment GENRE=Talk '" + wav + "' '" + opus + "'").c_str()),
        0);
    const Bytes bytes = ReadFile(opus);
    N::Ref<N::Element> read(OggFile::ReadTags(bytes.data(), bytes.size()));
    ASSERT_TRUE(read);
    EXPECT_EQ(N::Property::ToString(read->GetValue(UString("Title"))), "Three");
    // A comment without a counterpart is left out, not stored under its own name.
    EXPECT_EQ(read->GetValue(UString("Genre")), nullptr);
}

TEST(OggFile, ExportsPassTheToolsAndImportBack)
{
    TempDir dir;
    RateScope rate(48000);
    const std::string path = dir.File("tone.opus");
    // 144,123 frames are 150 packets of 960 and 123 frames more, so the end falls inside a packet.
    const std::vector<int16_t> pcm = Tone(48000 * 3 + 123, 2);
    Export(path, pcm, 2);
    const std::vector<Page> pages = ReadPages(ReadFile(path));
    ASSERT_GT(pages.size(), 5u);
    const uint64_t last = pages.back().granule;
    OPUSEncoder encoder(OpusFormat(2, 64000));
    const uint32_t preSkip = encoder.GetLookahead();
    EXPECT_EQ(last, preSkip + pcm.size() / 2);
    EXPECT_EQ(pages.back().type, 4);
    // A page may hold at most a second of sound plus one packet, 48,960 frames. The count starts
    // at 3 because page 2 is the first with audio and has no audio page before it.
    for (size_t i = 3; i + 1 < pages.size(); ++i)
        EXPECT_LE(pages[i].granule - pages[i - 1].granule, 48000u + 960u) << i;
    if (HaveTool("ogginfo")) {
        const std::string report = RunCommand("ogginfo '" + path + "' 2>&1");
        EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
        EXPECT_EQ(report.find("ERROR"), std::string::npos) << report;
    }
    if (HaveTool("opusinfo")) {
        EXPECT_EQ(std::system(("opusinfo '" + path + "' >/dev/null 2>&1").c_str()), 0);
    }
    if (HaveTool("ffmpeg")) {
        const Bytes decoded
            = WavData(ReadFileOf("ffmpeg -v error -i '" + path + "' -f wav -acodec pcm_s16le - 2>/dev/null"));
        // Four bytes a frame, 16-bit stereo. ffmpeg must drop the pre-skip at the start and the
        // padding at the end to arrive at this number.
        EXPECT_EQ(decoded.size() / 4, last - preSkip);
    }
    DecoderInfo info;
    const std::vector<int16_t> imported = Import(path, dir.File("back.wav"), 48000, info);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, last - preSkip);
    ASSERT_EQ(imported.size(), info.frames * 2);
    // Opus is lossy, so the samples are held to a tenth of the signal's RMS and not to equality.
    EXPECT_LT(RelativeError(imported, pcm, 2 * 960), 0.1);
}

TEST(OggFile, ExportsFloatFramesAtOtherSessionRates)
{
    TempDir dir;
    RateScope rate(44100);
    const std::string path = dir.File("float.opus");
    const std::vector<int16_t> pcm = Tone(48000 * 2, 2);
    {
        const WaveFormat format = OpusFormat(2, 96000);
        OggFile file(UString(path.c_str()), &format, nullptr, nullptr);
        // WriteNative takes samples of this width. Export hands int16_t to its files, so the width
        // is confirmed here before floats are passed.
        EXPECT_EQ(file.GetSampleWidth(), 4);
        std::vector<double> doubles(pcm.size());
        for (size_t i = 0; i < pcm.size(); ++i)
            doubles[i] = pcm[i] / 32767.0;
        // Half as floats through WriteNative, half as doubles through Write.
        std::vector<float> floats(doubles.begin(), doubles.begin() + long(pcm.size() / 2));
        // The first 96,000 samples are 48,000 stereo frames; the doubles then go on from sample
        // 96,000, so the two calls make one unbroken tone.
        EXPECT_EQ(file.WriteNative(floats.data(), 48000, 0), 48000u);
        EXPECT_EQ(file.Write(doubles.data() + pcm.size() / 2, 48000, 48000, 2), 48000u);
        EXPECT_EQ(file.Finish(), 1);
    }
    const Bytes bytes = ReadFile(path);
    const std::vector<Page> pages = ReadPages(bytes);
    ASSERT_GT(pages.size(), 3u);
    // The head's field for the input rate follows the session's 44,100 although the stream itself
    // is coded at 48,000.
    EXPECT_EQ(Get32(pages[0].body, 12), 44100u);
    if (HaveTool("ogginfo")) {
        const std::string report = RunCommand("ogginfo '" + path + "' 2>&1");
        EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
    }
    // From here the session runs at the codec's own rate, so the import gives back 48 kHz frames
    // that compare directly with the source.
    RateScope back(48000);
    DecoderInfo info;
    const std::vector<int16_t> imported = Import(path, dir.File("float.wav"), 48000, info);
    // The stream ends at the pre-skip plus the two seconds written.
    EXPECT_EQ(pages.back().granule, 96000u + (pages[0].body[10] | pages[0].body[11] << 8));
    ASSERT_EQ(imported.size(), 96000u * 2);
    EXPECT_LT(RelativeError(imported, pcm, 2 * 960), 0.1);
}

TEST(OggFile, ImportsOpusencFilesAcrossARateChange)
{
    if (!HaveTool("opusenc") || !HaveTool("sox"))
        GTEST_SKIP() << "opus-tools or sox not installed";
    TempDir dir;
    // Puts a nearest-sample resampler in place, so the expected samples after a rate change can be
    // worked out by a plain index below.
    NearestResamplerScope resampler;
    const std::string wav = dir.File("in.wav"), opus = dir.File("in.opus");
    const std::vector<int16_t> pcm = Tone(48000, 2);
    {
        AudioFile source(UString(wav.c_str()), 48000, false, 2, 48000, 2);
        ASSERT_EQ(source.Write(pcm.data(), 48000, 0), 48000u);
        // The WAV must be complete on disk before opusenc is started on it.
        source.EndWrite(UString());
    }
    ASSERT_EQ(std::system(("opusenc --quiet --bitrate 96 '" + wav + "' '" + opus + "'").c_str()), 0);
    {
        RateScope rate(48000);
        DecoderInfo info;
        const std::vector<int16_t> imported = Import(opus, dir.File("out48.wav"), 48000, info);
        EXPECT_EQ(info.frames, 48000u);
        ASSERT_EQ(imported.size(), pcm.size());
        EXPECT_LT(RelativeError(imported, pcm, 2 * 960), 0.1);
    }
    RateScope rate(44100);
    DecoderInfo info;
    const std::vector<int16_t> imported = Import(opus, dir.File("out44.wav"), 44100, info);
    // One second stays one second: 48,000 frames in the stream are announced as 44,100 at the
    // session's rate.
    EXPECT_EQ(info.frames, 44100u);
    ASSERT_EQ(imported.size(), 44100u * 2);
    std::vector<int16_t> expected(imported.size());
    // Integer division picks the source frame at or before each target time: k = 147 takes frame
    // 160, and the last k, 44,099, takes 47,998, still inside the 48,000.
    for (size_t k = 0; k < 44100; ++k)
        for (size_t c = 0; c < 2; ++c)
            expected[k * 2 + c] = pcm[(k * 48000 / 44100) * 2 + c];
    // A looser bound than at 48 kHz, where the samples are not picked anew.
    EXPECT_LT(RelativeError(imported, expected, 2 * 960), 0.15);
}

TEST(OggFile, LengthAndPreSkipFollowTheHeaders)
{
    TempDir dir;
    RateScope rate(48000);
    const std::string path = dir.File("base.opus");
    const std::vector<int16_t> pcm = Tone(48000, 1);
    Export(path, pcm, 1);
    Bytes bytes = ReadFile(path);
    std::vector<Page> pages = ReadPages(bytes);
    // Pre-skip 312 and a last granule of 48,312: 48,000 frames at 48 kHz, 44,100 at 44.1 kHz.
    Bytes patched = bytes;
    // The head's page has a 27-byte header and one lacing value, so its body starts at 28 and the
    // pre-skip is at body offset 10. 312 is stored as 0x38, 0x01.
    patched[27 + 1 + 10] = 312 & 0xFF;
    patched[27 + 1 + 11] = 312 >> 8;
    FixCrc(patched, 0);
    // Found from the end of the file: the last page is its 27 fixed bytes, its lacing values and
    // its body.
    const size_t lastAt = bytes.size() - 27 - pages.back().lacing.size() - pages.back().body.size();
    OggPage::PutLe64(&patched[lastAt + 6], 48312);
    FixCrc(patched, lastAt);
    const std::string lengthPath = dir.File("length.opus");
    WriteFile(lengthPath, patched);
    for (uint64_t r : { uint64_t(48000), uint64_t(44100) }) {
        RateScope scope(r);
        OggFile file(UString(lengthPath.c_str()), nullptr, nullptr);
        int channels = 0;
        // Called without a format, the file is opened for reading and GetInfo returns its length
        // in frames at the session's rate. One second of sound makes that number equal to the rate
        // itself.
        EXPECT_EQ(file.GetInfo(&channels), r) << r;
        EXPECT_EQ(channels, 1);
    }
    // A pre-skip of 2,500 drops the first 2,500 decoded frames, across three packets.
    DecoderInfo info;
    const std::vector<int16_t> plain = Import(path, dir.File("plain.wav"), 48000, info);
    const uint32_t preSkip = uint32_t(bytes[27 + 1 + 10] | bytes[27 + 1 + 11] << 8);
    // The file's own pre-skip must be the smaller, or the unsigned differences below would wrap.
    ASSERT_LT(preSkip, 2500u);
    patched = bytes;
    patched[27 + 1 + 10] = 2500 & 0xFF;
    patched[27 + 1 + 11] = 2500 >> 8;
    FixCrc(patched, 0);
    const std::string skipPath = dir.File("skip.opus");
    WriteFile(skipPath, patched);
    const std::vector<int16_t> skipped = Import(skipPath, dir.File("skip.wav"), 48000, info);
    // The last granule is unchanged, so a longer pre-skip shortens the sound by the difference.
    // From 312 to 2,500 that is 2,188 frames less, 45,812 of 48,000.
    ASSERT_EQ(skipped.size() + (2500 - preSkip), plain.size());
    // Exact equality holds because the packets are the same and decoding starts at the first one
    // in both files; just the number of frames dropped differs.
    for (size_t i = 0; i < skipped.size(); ++i)
        ASSERT_EQ(skipped[i], plain[i + 2500 - preSkip]) << i;
}

TEST(OggFile, LongTagsSpanPagesAndAreReadBack)
{
    TempDir dir;
    RateScope rate(48000);
    N::Ref<N::Element> meta(new MetaData);
    // One page holds at most 255 lacing values of 255, or 65,025 bytes. Two full pages take
    // 130,050, and the rest of this packet goes to a third.
    const std::string longTitle(150000, 't');
    N::Ref<N::Property> title(new N::Property(UString(longTitle.c_str())));
    N::Ref<N::Property> publisher(new N::Property("Radio Nord"));
    meta->SetValue(UString("Title"), title.get());
    meta->SetValue(UString("Publisher"), publisher.get());
    const std::string path = dir.File("longtags.opus");
    const std::vector<int16_t> pcm = Tone(48000 * 2, 2);
    Export(path, pcm, 2, meta.get());
    const Bytes bytes = ReadFile(path);
    const std::vector<Page> pages = ReadPages(bytes);
    // Pages 1 and 2 are full and carry no granule; the packet ends on page 3 (granule 0), and
    // the audio starts on page 4.
    ASSERT_GT(pages.size(), 5u);
    for (size_t i : { size_t(1), size_t(2) }) {
        EXPECT_EQ(pages[i].lacing, std::vector<uint8_t>(255, 255)) << i;
        EXPECT_EQ(pages[i].granule, ~uint64_t(0)) << i;
    }
    // Compared as a whole, so the page has the continued flag and neither the first nor the last
    // flag.
    EXPECT_EQ(pages[3].type, OggPage::kContinued);
    EXPECT_EQ(pages[3].granule, 0u);
    EXPECT_GT(pages[4].granule, 0u);
    N::Ref<N::Element> read(OggFile::ReadTags(bytes.data(), bytes.size()));
    ASSERT_TRUE(read);
    // The title crosses two page borders, so equality shows that the reader takes the page headers
    // out when it joins the pieces.
    EXPECT_EQ(std::string(N::Property::ToString(read->GetValue(UString("Title"))).c_str()), longTitle);
    EXPECT_EQ(N::Property::ToString(read->GetValue(UString("Publisher"))), "Radio Nord");
    // The probe's first bytes may end inside the packet: the comments that are whole are read.
    N::Ref<N::Element> first(OggFile::ReadTags(bytes.data(), 65536));
    // Either no element at all or one without a title is accepted; a shortened title is not.
    EXPECT_FALSE(first && first->GetLocalValue(UString("Title")));
    if (HaveTool("ogginfo")) {
        const std::string report = RunCommand("ogginfo '" + path + "' 2>&1");
        EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
        EXPECT_EQ(report.find("ERROR"), std::string::npos) << report;
    }
    if (HaveTool("opusinfo")) {
        EXPECT_EQ(std::system(("opusinfo '" + path + "' >/dev/null 2>&1").c_str()), 0);
    }
    DecoderInfo info;
    const std::vector<int16_t> imported = Import(path, dir.File("longtags.wav"), 48000, info);
    // The length is the last granule less the pre-skip, which a new encoder of the same format
    // reports as its look-ahead.
    EXPECT_EQ(info.frames, pages.back().granule - OPUSEncoder(OpusFormat(2, 64000)).GetLookahead());
    ASSERT_EQ(imported.size(), info.frames * 2);
    EXPECT_LT(RelativeError(imported, pcm, 2 * 960), 0.1);
}

TEST(OggFile, APageOutOfOrderDecodesNothingAndMovesThePositionToItsGranule)
{
    TempDir dir;
    RateScope rate(48000);
    const std::string path = dir.File("order.opus");
    Export(path, Tone(48000 * 6, 1), 1);
    const Bytes bytes = ReadFile(path);
    const std::vector<Page> pages = ReadPages(bytes);
    ASSERT_GT(pages.size(), 6u);
    std::vector<size_t> starts;
    // Adds up the page sizes to get the offset of each page. The file's size goes in as a last
    // entry, so page i is always the range from starts[i] to starts[i + 1], the last page
    // included.
    for (size_t i = 0, at = 0; i < pages.size(); ++i) {
        starts.push_back(at);
        at += 27 + pages[i].lacing.size() + pages[i].body.size();
    }
    starts.push_back(bytes.size());
    auto pageBytes = [&](size_t i) { return Bytes(bytes.begin() + long(starts[i]), bytes.begin() + long(starts[i + 1])); };
    // Returns a copy of the file with a page put in behind page `after`; the original bytes stay
    // as they are for the next case.
    auto withInserted = [&](size_t after, Bytes page) {
        Bytes out(bytes.begin(), bytes.begin() + long(starts[after + 1]));
        out.insert(out.end(), page.begin(), page.end());
        out.insert(out.end(), bytes.begin() + long(starts[after + 1]), bytes.end());
        return out;
    };
    DecoderInfo info;
    const std::vector<int16_t> plain = Import(path, dir.File("plain.wav"), 48000, info);
    ASSERT_EQ(plain.size(), info.frames);

    // Page 3 seen again after page 4: nothing is decoded twice and the position stays.
    const std::string repeated = dir.File("repeated.opus");
    // The copy keeps its number, 3, and a valid CRC, so the sequence is the one thing that is out
    // of order.
    WriteFile(repeated, withInserted(4, pageBytes(3)));
    EXPECT_EQ(Import(repeated, dir.File("repeated.wav"), 48000, info), plain);

    // The last page's granule on a page numbered before the index after page 2: the position
    // reaches the end there, so only the audio up to page 2 is decoded.
    Bytes early = pageBytes(pages.size() - 1);
    // Clears the end-of-stream flag, so the granule alone has to bring about the end.
    early[5] = 0;
    OggPage::PutLe32(&early[18], 1);
    const std::string ended = dir.File("ended.opus");
    Bytes endedBytes = withInserted(2, early);
    // The inserted page starts where page 3 used to. Its CRC is redone after type and number have
    // changed; otherwise the checksum could be the reason to pass over the page, and not its
    // order.
    FixCrc(endedBytes, starts[3]);
    WriteFile(ended, endedBytes);
    const std::vector<int16_t> cut = Import(ended, dir.File("ended.wav"), 48000, info);
    const uint32_t preSkip = OPUSEncoder(OpusFormat(1, 64000)).GetLookahead();
    // Page 2 is the first audio page, so what remains is its granule less the pre-skip, counted in
    // samples because the file is mono.
    ASSERT_EQ(cut.size(), pages[2].granule - preSkip);
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), plain.begin()));
}

TEST(OggFile, DamagedAndShortFilesGiveNothingOrStop)
{
    TempDir dir;
    RateScope rate(48000);
    const std::string path = dir.File("good.opus");
    Export(path, Tone(48000 * 2, 2), 2);
    const Bytes bytes = ReadFile(path);
    Bytes noHead = bytes;
    // Offset 28 is the start of the head's body: this spoils the magic, and the next two change
    // the channel count at 9 and the version at 8.
    noHead[28 + 4] = 'X';
    Bytes threeChannels = bytes;
    threeChannels[28 + 9] = 3;
    Bytes version0 = bytes;
    version0[28 + 8] = 0;
    const struct {
        const char* name;
        Bytes content;
    } refused[] = {
        { "short", Bytes(bytes.begin(), bytes.begin() + 90) },
        { "no-head", noHead },
        { "three-channels", threeChannels },
        { "version-0", version0 },
        { "wav", SimpleWav(1, 2, 48000, 16, Bytes(400, 0)) },
    };
    for (const auto& c : refused) {
        const std::string p = dir.File(c.name);
        WriteFile(p, c.content);
        OggFile file(UString(p.c_str()), nullptr, nullptr);
        int channels = 0;
        // Zero frames is how GetInfo reports a file it refuses.
        EXPECT_EQ(file.GetInfo(&channels), 0u) << c.name;
    }
    // Cut files and files with garbage in their audio decode what they can and stop.
    for (size_t cut : { size_t(200), bytes.size() / 3, bytes.size() - 5 }) {
        Bytes damaged(bytes.begin(), bytes.begin() + long(cut));
        // The shortest cut has no bytes 900 to 999 to overwrite. The pattern is i * 7 modulo 256,
        // so byte 900 becomes 156.
        if (cut > 1000)
            for (size_t i = 900; i < 1000; ++i)
                damaged[i] = uint8_t(i * 7);
        const std::string p = dir.File("cut" + std::to_string(cut));
        WriteFile(p, damaged);
        OggFile file(UString(p.c_str()), nullptr, nullptr);
        int channels = 0;
        const uint64_t frames = file.GetInfo(&channels);
        if (frames == 0)
            continue;
        auto* output = new AudioFile(UString((p + ".wav").c_str()), frames, false, uint32_t(channels), 48000, 2);
        file.Decode(output);
        // An upper limit, not an exact size: however little can be decoded, no more than the
        // announced frames may be written, at 4 bytes each.
        EXPECT_LE(WavData(ReadFile(p + ".wav")).size(), frames * 4);
        output->Release();
    }
}

TEST(OggFile, FailedWritesFailTheExport)
{
    RateScope rate(48000);
    const WaveFormat format = OpusFormat(2, 64000);
    const std::vector<int16_t> pcm = Tone(48000, 2);
    {
        // The file cannot be created in a missing folder, and the write must already report that
        // it took no frames.
        OggFile file(UString("/nonexistent-folder/x.opus"), &format, nullptr, nullptr);
        EXPECT_EQ(file.WriteNative(pcm.data(), 48000, 0), 0u);
        EXPECT_EQ(file.Finish(), 0);
    }
    // On Linux this device accepts being opened and fails writes with a full-disk error; where it
    // is absent the case is left out.
    if (access("/dev/full", W_OK) == 0) {
        OggFile file(UString("/dev/full"), &format, nullptr, nullptr);
        // The result is not checked here, since buffered data may meet the error later. Finish is
        // the call that must not report success.
        file.WriteNative(pcm.data(), 48000, 0);
        EXPECT_EQ(file.Finish(), 0);
    }
}

TEST(OggFile, ExportsDecodeToExactlyTheFramesWritten)
{
    TempDir dir;
    RateScope rate(48000);
    const bool opusdec = HaveTool("opusdec"), ffmpeg = HaveTool("ffmpeg"), ogginfo = HaveTool("ogginfo");
    // Less than a packet, exactly one, one frame over, and 91 packets with 840 frames left. These
    // are the lengths where flushing the look-ahead and trimming the end are easiest to get wrong.
    for (const size_t frames : { size_t(1), size_t(960), size_t(961), size_t(88200) }) {
        const std::string path = dir.File("exact" + std::to_string(frames) + ".opus");
        const std::string what = std::to_string(frames) + " frames";
        Export(path, Tone(frames, 2), 2);
        const std::vector<Page> pages = ReadPages(ReadFile(path));
        ASSERT_GE(pages.size(), 3u) << what;
        EXPECT_EQ(pages.back().type, 4) << what;
        EXPECT_EQ(pages.back().granule, uint64_t(pages[0].body[10] | pages[0].body[11] << 8) + frames)
            << what;
        // Strictly rising granules mean that no page is added at the end that brings no new sound.
        for (size_t i = 3; i < pages.size(); ++i)
            EXPECT_GT(pages[i].granule, pages[i - 1].granule) << what << ", page " << i;
        if (ogginfo) {
            const std::string report = RunCommand("ogginfo '" + path + "' 2>&1");
            EXPECT_EQ(report.find("WARNING"), std::string::npos) << what << report;
            EXPECT_EQ(report.find("ERROR"), std::string::npos) << what << report;
        }
        if (opusdec)
            EXPECT_EQ(
                ReadFileOf("opusdec --quiet --rate 48000 '" + path + "' - 2>/dev/null").size() / 4, frames)
                << what;
        if (ffmpeg)
            EXPECT_EQ(
                ReadFileOf("ffmpeg -nostdin -v error -i '" + path + "' -f s16le -ac 2 -ar 48000 -").size()
                    / 4,
                frames)
                << what;
        DecoderInfo info;
        EXPECT_EQ(
            Import(path, dir.File("exact" + std::to_string(frames) + ".wav"), 48000, info).size() / 2, frames)
            << what;
    }
}

TEST(OggFile, AThreeChannelFormatWritesNothingAndFails)
{
    TempDir dir;
    RateScope rate(48000);
    const std::string path = dir.File("three.opus");
    const WaveFormat format = OpusFormat(3, 96000);
    // Has to exist before the OggFile does, so that a warning given while it is set up is caught.
    LogCapture log;
    {
        OggFile file(UString(path.c_str()), &format, nullptr, nullptr);
        const std::vector<int16_t> pcm(960 * 3, 100);
        EXPECT_EQ(file.WriteNative(pcm.data(), 960, 0), 0u);
        EXPECT_EQ(file.Finish(), 0);
    }
    const auto warnings = log.Texts(wxLOG_Warning);
    // One warning for the whole export, although both the write and Finish fail after it.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Failed to create OPUS encoder"), std::string::npos);
    // Nothing may be left on disk: the path must not exist after a refused export.
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    // The codec itself: no encoder, and every size it gives is 0, never a negative one.
    OPUSEncoder encoder(format);
    EXPECT_FALSE(encoder.IsValid());
    // The format's channel count is still reported when no encoder could be made.
    EXPECT_EQ(encoder.GetChannels(), 3);
    uint8_t packet[1500];
    const std::vector<int16_t> block(960 * 3, 100);
    EXPECT_EQ(encoder.Process(block.data(), block.size() * 2, packet, sizeof packet), 0u);
    OPUSDecoder decoder(format);
    EXPECT_FALSE(decoder.IsValid());
    // 5,760 frames are 120 ms at 48 kHz, the longest Opus packet, so a lack of room cannot be the
    // reason for the 0 below.
    std::vector<int16_t> out(5760 * 3);
    EXPECT_EQ(decoder.Process(packet, 10, out.data(), out.size() * 2), 0u);
}

TEST(OpusCodec, SizesDecodingAndMeters)
{
    OPUSEncoder encoder(OpusFormat(2, 64000));
    // One block is 20 ms: 960 frames of 2 channels at 2 bytes, in bytes.
    EXPECT_EQ(encoder.GetBlockSize(), 3840u);
    EXPECT_EQ(encoder.GetPacketSize(), 180u);
    std::unique_ptr<Codec> created(Codec::Create(OpusFormat(2, 64000), true));
    EXPECT_TRUE(dynamic_cast<OPUSEncoder*>(created.get()));
    std::unique_ptr<Codec> decoding(Codec::Create(OpusFormat(2, 64000), false));
    auto* decoder = dynamic_cast<OPUSDecoder*>(decoding.get());
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->GetPacketSize(), 3840u);

    // At an amplitude of 0.1 the tone stays near 3,277, so the sample set to 16,384 is certainly
    // the peak.
    std::vector<int16_t> block = Tone(960, 2, 0.1);
    block[10] = 16384;
    // Starts above the tone's own 0.1 but below the planted peak, so the reading has to be raised
    // by that one sample.
    double meter = 0.2;
    encoder.SetMeters(&meter, nullptr);
    uint8_t packet[1500];
    const int64_t length = int64_t(encoder.Process(block.data(), block.size() * 2, packet, sizeof packet));
    ASSERT_GT(length, 0);
    EXPECT_DOUBLE_EQ(meter, 16384 / 32767.0);
    block[11] = -32768;
    encoder.Process(block.data(), block.size() * 2, packet, sizeof packet);
    // A sample at the negative limit reads as 1.01, above full scale, where 32768 / 32767 would be
    // barely over 1.
    EXPECT_DOUBLE_EQ(meter, 1.01);

    std::vector<int16_t> out(3840);
    // The room is given in bytes, 7,680 for 3,840 samples, but the result is in frames for each
    // channel.
    EXPECT_EQ(decoder->Process(packet, uint64_t(length), out.data(), 7680), 960u);
    // An empty packet decodes to nothing.
    EXPECT_EQ(decoder->Process(packet, 0, out.data(), 7680), 0u);
    // 1,920 floats are one stereo block of 960 frames.
    std::vector<float> floats(1920, 0.25f);
    EXPECT_GT(encoder.EncodeFloat(floats.data(), 960, packet, sizeof packet), 0);
}

// Writes the seeds of the Ogg Opus reader's fuzz target when QS_WRITE_FUZZ_SEEDS names the
// folder to write them to (Fuzz/Corpus/OggOpusReader).
TEST(OggFile, WritesTheSeedsOfTheReaderWhenAsked)
{
    const char* folder = getenv("QS_WRITE_FUZZ_SEEDS");
    // A variable set to nothing counts as not set, so an ordinary run skips here and writes no
    // files.
    if (!folder || !*folder)
        GTEST_SKIP() << "set QS_WRITE_FUZZ_SEEDS to a folder to write the seeds";
    RateScope rate(48000);
    N::Ref<N::Element> meta(new MetaData);
    N::Ref<N::Property> title(new N::Property("Seed"));
    meta->SetValue(UString("Title"), title.get());
    // Short tones make small files, one mono with a title and one stereo without tags, so the two
    // seeds differ in channels and in comments. Each is written in a single piece.
    Export(std::string(folder) + "/mono-tagged.opus", Tone(1000, 1, 0.01), 1, meta.get(), 1000);
    Export(std::string(folder) + "/stereo.opus", Tone(2000, 2, 0.01), 2, nullptr, 2000);
}
