// ID3v2 tags: the writer's header, growth, text encodings, cuts and frame table, pictures,
// chapters and RAD JSON; the reader's frame walk for versions 2 to 4, text decoding, chapters,
// DDJ cue points, the MPEG header scan and durations; the WAV and AIFF ID3 chunks through the
// audio files' hooks; tags written by ffmpeg; damaged tags.
#include "AudioFiles/Metadata/ID3Tag.h"

#include "AudioFiles/Aiff/AiffFile.h"
#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Metadata/WavMetadata.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Support/TempDir.h"
#include "WavTestSupport.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace WavTest;

namespace {

// Checks ID3 tags from both sides: tags from the writer are taken apart by a small parser of the
// test's own, and tags built by hand go to the reader. FramesOf, Find and Ids turn a buffer into
// comparable frames, while MakeTag, Latin and XingFrame make input without the writer. Markers,
// import flag, hooks and dispatcher queue are shared by the process, so the fixture resets them
// around its tests. Markers made while RAD data is written reach the session's list only when the
// queue is processed. A last test outside the fixture writes sample tags on request.
struct FoundFrame {
    std::string id;
    Bytes body;
};

// The frames of a written (version 3) tag.
std::vector<FoundFrame> FramesOf(const uint8_t* b, size_t size, size_t from = 10, size_t end = 0)
{
    std::vector<FoundFrame> frames;
    // An end of 0 stands for the whole buffer; callers that parse subframes only pass a start.
    if (!end)
        end = size;
    size_t at = from;
    while (at + 10 <= end) {
        // Version 3 sizes are plain big-endian numbers. A version 4 tag has 7 bits in each size
        // byte, so this parser would misread its frames from 128 bytes on.
        const uint32_t n = uint32_t(b[at + 4]) << 24 | uint32_t(b[at + 5]) << 16 | uint32_t(b[at + 6]) << 8 | b[at + 7];
        // A size of 0 is taken as the start of the padding, and a frame that runs past the end is
        // dropped; both end the walk with the frames found so far.
        if (!n || at + 10 + n > end)
            break;
        frames.push_back({ std::string(reinterpret_cast<const char*>(b + at), 4), Bytes(b + at + 10, b + at + 10 + n) });
        at += 10 + n;
    }
    return frames;
}

// Walks the whole buffer with its unused rest, which works because the zeros there read as a frame
// of size 0.
std::vector<FoundFrame> FramesOf(const ID3Tag& tag)
{
    size_t size = 0;
    const uint8_t* b = tag.GetBuffer(&size);
    return FramesOf(b, size);
}

// Gives the first frame with the id, or nullptr. The pointer leads into the vector, so the vector
// has to outlive it.
const FoundFrame* Find(const std::vector<FoundFrame>& frames, const char* id)
{
    for (const FoundFrame& f : frames)
        if (f.id == id)
            return &f;
    return nullptr;
}

std::string Ids(const std::vector<FoundFrame>& frames)
{
    std::string out;
    for (const FoundFrame& f : frames)
        out += (out.empty() ? "" : " ") + f.id;
    return out;
}

std::string TextOf(const N::Element* element, const char* key)
{
    // The text is copied into the returned string before the temporary UString is destroyed. A key
    // that is not set gives an empty string, which the tests use to check for absence.
    return N::Property::ToString(N::Element::GetValue(element, UString(key))).c_str();
}

// A hand-made tag: header of the version and the frames (10-byte or 6-byte headers).
Bytes MakeTag(int version, const std::vector<std::pair<std::string, Bytes>>& frames)
{
    // The ids have to fit the version, since they are copied as they are: three letters for
    // version 2, four for 3 and 4.
    Bytes body;
    for (const auto& [id, data] : frames) {
        body.insert(body.end(), id.begin(), id.end());
        const uint32_t n = uint32_t(data.size());
        // Version 2 has a 3-byte size and no flags, which makes the 6-byte frame header.
        if (version == 2) {
            body.push_back(uint8_t(n >> 16));
            body.push_back(uint8_t(n >> 8));
            body.push_back(uint8_t(n));
        } else {
            // Version 4 spreads the size over four bytes of 7 bits: 201 bytes become 00 00 01 49,
            // as 1 * 128 + 73. Version 3 below uses all 8 bits and writes 00 00 00 C9.
            if (version == 4) {
                body.push_back(uint8_t((n >> 21) & 0x7F));
                body.push_back(uint8_t((n >> 14) & 0x7F));
                body.push_back(uint8_t((n >> 7) & 0x7F));
                body.push_back(uint8_t(n & 0x7F));
            } else {
                body.push_back(uint8_t(n >> 24));
                body.push_back(uint8_t(n >> 16));
                body.push_back(uint8_t(n >> 8));
                body.push_back(uint8_t(n));
            }
            // Two flag bytes with nothing set: no compression, encryption or grouping.
            body.push_back(0);
            body.push_back(0);
        }
        body.insert(body.end(), data.begin(), data.end());
    }
    Bytes tag = { 'I', 'D', '3', uint8_t(version), 0, 0 };
    // The tag's size leaves out its own 10-byte header and has 7 bits per byte in every version,
    // even where the frame sizes are plain.
    const uint32_t size = uint32_t(body.size());
    tag.push_back(uint8_t((size >> 21) & 0x7F));
    tag.push_back(uint8_t((size >> 14) & 0x7F));
    tag.push_back(uint8_t((size >> 7) & 0x7F));
    tag.push_back(uint8_t(size & 0x7F));
    tag.insert(tag.end(), body.begin(), body.end());
    return tag;
}

Bytes Latin(const char* text, bool terminator = false)
{
    // The leading 0 is the encoding byte for Latin-1. The text is copied byte by byte, so it must
    // already be Latin-1; without the terminator the frame's size alone ends the text.
    Bytes b = { 0 };
    b.insert(b.end(), text, text + std::strlen(text));
    if (terminator)
        b.push_back(0);
    return b;
}

// An MPEG-1 Layer III frame of 128 kbit/s at 44,100 Hz with a Xing header of the frame count.
Bytes XingFrame(uint32_t frames)
{
    // 417 is the length of an unpadded frame: 144 * 128,000 / 44,100 = 417.96, cut to whole bytes.
    Bytes f(417, 0);
    // FF FB is the sync with MPEG-1, Layer III and no checksum. In 0x90 the upper half, 9, selects
    // 128 kbit/s and the rate index 0 selects 44,100 Hz. The last byte marks joint stereo.
    f[0] = 0xFF;
    f[1] = 0xFB;
    f[2] = 0x90;
    f[3] = 0x64;
    // The Xing header comes after the 4 header bytes and the 32 bytes of side information that a
    // two-channel MPEG-1 frame has, so at 36.
    std::memcpy(f.data() + 36, "Xing", 4);
    // Bit 0 of the flags says that a frame count follows; the count is then the big-endian number
    // at 8 to 11 after the start of "Xing".
    f[36 + 7] = 1;
    f[36 + 8] = uint8_t(frames >> 24);
    f[36 + 9] = uint8_t(frames >> 16);
    f[36 + 10] = uint8_t(frames >> 8);
    f[36 + 11] = uint8_t(frames);
    return f;
}

class ID3TagTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallID3Readers();
        WavMetadata::Install();
        Markers::Get()->Clear();
        SetImportToSession(false);
        Dispatcher::Get()->ProcessQueue(0);
    }
    void TearDown() override
    {
        // The queue is run before the markers are cleared. The other way round, marker additions
        // still waiting in it would land after the clear and show up in the next test.
        SetImportToSession(false);
        Dispatcher::Get()->ProcessQueue(0);
        Markers::Get()->Clear();
        // Drops the hooks a test has set, such as the session image function.
        GetID3TagHooks() = ID3TagHooks();
    }

    static ID3ExportData Data(const std::vector<std::pair<const char*, const char*>>& values)
    {
        ID3ExportData data;
        for (const auto& [k, v] : values)
            data.metaData.emplace_back(UString(k), UString(v));
        return data;
    }

    TempDir dir;
};

TEST_F(ID3TagTest, NewTagHeaderSizeAndGrowth)
{
    ID3Tag tag(65536);
    size_t size = 0;
    const uint8_t* b = tag.GetBuffer(&size);
    ASSERT_EQ(size, 65536u);
    EXPECT_EQ(std::memcmp(b, "ID3\x03\x00\x00", 6), 0);
    // 65,526 as a syncsafe number.
    EXPECT_EQ(b[6], 0);
    // Traced: 3 * 16,384 + 127 * 128 + 118 = 65,526, which is the buffer without its 10-byte
    // header.
    EXPECT_EQ(b[7], 3);
    EXPECT_EQ(b[8], 0x7F);
    EXPECT_EQ(b[9], 0x76);
    tag.WriteTextFrame("TIT2", UString("Show"));
    // The buffer is fetched again after writing, since growth may move it and leave the older
    // pointer dangling.
    b = tag.GetBuffer(&size);
    // 10 bytes of tag header, 10 of frame header and 6 of body (encoding, "Show", terminator) make
    // 26. From there on the buffer has to be zero, because readers take the zeros as padding.
    for (size_t i = 10 + 10 + 6; i < size; ++i)
        ASSERT_EQ(b[i], 0) << i;

    // Growth: the buffer becomes the next multiple of 65,536 above the size asked for.
    const struct {
        size_t reserve;
        size_t expected;
    } cases[] = { { 1000, 65536 }, { 65536, 131072 }, { 100000 + 1024, 131072 }, { 131072, 196608 } };
    // The cases run on one tag, each starting from the buffer the one before left, so their order
    // matters. An exact multiple moves on to the next one, 65,536 to 131,072, while 101,024 after
    // it still fits and changes nothing.
    for (const auto& c : cases) {
        tag.Reserve(c.reserve);
        b = tag.GetBuffer(&size);
        EXPECT_EQ(size, c.expected) << c.reserve;
        // The header has to follow each growth: a size left over from the smaller buffer would
        // make readers look for the audio inside the tag.
        const uint32_t header = uint32_t(b[6]) << 21 | uint32_t(b[7]) << 14 | uint32_t(b[8]) << 7 | b[9];
        EXPECT_EQ(header, size - 10);
        // Growing must not move the write position: the next frame still belongs right after the
        // first, at 26.
        EXPECT_EQ(tag.GetCursorOffset(), 26u);
    }

    // A large picture grows the tag on its own, and the frames are kept.
    ID3Tag big(65536);
    big.WriteTextFrame("TIT2", UString("A"));
    wxImage noise(400, 400);
    unsigned seed = 1;
    for (int i = 0; i < 400 * 400 * 3; ++i) {
        // A generator with a fixed seed gives the same noise in each run. Noise hardly compresses,
        // so the picture is sure to outgrow the first 65,536 bytes.
        seed = seed * 1103515245 + 12345;
        noise.GetData()[i] = uint8_t(seed >> 16);
    }
    noise.InitAlpha(); // stored as PNG: large for noise
    big.WritePicture("APIC", noise, 400);
    b = big.GetBuffer(&size);
    const auto frames = FramesOf(big);
    ASSERT_EQ(Ids(frames), "TIT2 APIC");
    EXPECT_GT(frames[1].body.size(), 65536u);
    EXPECT_EQ(size % 65536, 0u);
    // At least 1,024 bytes stay free behind the last frame; the -1 turns "greater than" into "at
    // least".
    EXPECT_GT(size, big.GetCursorOffset() + 1024 - 1);
    // The body starts with the encoding byte, so the MIME type is read from 1 up to its
    // terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(frames[1].body.data() + 1)), "image/png");
}

TEST_F(ID3TagTest, TextEncodingsAndCuts)
{
    const struct {
        const char* text;
        Bytes body;
    } cases[] = {
        { "Show", { 0, 'S', 'h', 'o', 'w', 0 } },
        { "Caf\xC3\xA9", { 0, 'C', 'a', 'f', 0xE9, 0 } },
        { "\xCE\xA9", { 1, 0xFF, 0xFE, 0xA9, 0x03, 0, 0 } },
        // U+1F600 as a surrogate pair.
        { "\xF0\x9F\x98\x80", { 1, 0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE, 0, 0 } },
        { "a\nb", { 0, 'a', ' ', '\n', 'b', 0 } },
    };
    // Text that fits Latin-1 takes one byte per character, so U+00E9 is E9. Other text becomes
    // little-endian UTF-16 with the mark FF FE and a two-byte terminator: U+03A9 is A9 03. A line
    // feed gets a blank in front of it, which makes "a\nb" one byte longer.
    for (const auto& c : cases) {
        ID3Tag tag(65536);
        tag.WriteTextFrame("TIT2", UString(c.text));
        const auto frames = FramesOf(tag);
        ASSERT_EQ(frames.size(), 1u) << c.text;
        EXPECT_EQ(frames[0].body, c.body) << c.text;
    }

    ID3Tag empty(65536);
    empty.WriteTextFrame("TIT2", UString());
    // Empty text writes no frame at all, not a frame with an empty body.
    EXPECT_TRUE(FramesOf(empty).empty());

    // A 300-character description: COMM cut to 252 and "...", USLT with the whole text.
    const std::string description(300, 'd');
    ID3Tag tag(65536);
    ID3ExportData data = Data({ { "Description", description.c_str() } });
    tag.WriteMetaData(data, UString(), UString(), wxImage(), nullptr, false, 0, 0);
    const auto frames = FramesOf(tag);
    const FoundFrame* comm = Find(frames, "COMM");
    const FoundFrame* uslt = Find(frames, "USLT");
    ASSERT_TRUE(comm && uslt);
    // After the encoding byte come the language and an empty description, which is just its zero.
    // The length 4 is given because the string constructor would otherwise stop at that zero.
    EXPECT_EQ(std::string(comm->body.begin() + 1, comm->body.begin() + 5), std::string("eng\0", 4));
    // The cut text is 252 + 3 = 255 characters long; the iterators leave out the 5 bytes in front
    // and the terminator.
    EXPECT_EQ(std::string(comm->body.begin() + 5, comm->body.end() - 1), std::string(252, 'd') + "...");
    EXPECT_EQ(uslt->body.size(), 1u + 4 + 300 + 1);

    // UTF-16 cuts count units, never splitting a pair.
    std::string wide;
    for (int i = 0; i < 300; ++i)
        wide += "\xCE\xA9";
    ID3Tag cut(65536);
    cut.WriteTextFrame("TIT2", UString(wide.c_str()));
    const auto cutFrames = FramesOf(cut);
    ASSERT_EQ(cutFrames.size(), 1u);
    // Encoding byte, 2 bytes of byte-order mark, 255 units of 2 bytes and a 2-byte terminator make
    // 515. The 255 units are 252 characters and the three dots.
    EXPECT_EQ(cutFrames[0].body.size(), 1u + 2 + 255 * 2 + 2);
    // DecodeText takes the encoding as an argument, so it gets the body without its first byte.
    EXPECT_EQ(ID3Tag::DecodeText(1, cutFrames[0].body.data() + 1, cutFrames[0].body.size() - 1, false).Right(3),
        UString("..."));
}

TEST_F(ID3TagTest, FrameTableGenreAndVersion1Record)
{
    const struct {
        const char* genre;
        const char* extra;
    } genres[] = { { "Podcast", "PCST" }, { "Audiobook Drama", "TMED" }, { "podcast", "" }, { "Audiobook", "TMED" } };
    // The genre test depends on case and looks inside the text: "podcast" gives no extra frame,
    // while "Audiobook Drama" counts as an audiobook.
    for (const auto& g : genres) {
        ID3Tag tag(65536);
        ID3ExportData data = Data({ { "Genre", g.genre } });
        tag.WriteMetaData(data, UString(), UString(), wxImage(), nullptr, false, 0, 0);
        const auto frames = FramesOf(tag);
        EXPECT_EQ(Find(frames, "PCST") != nullptr, std::string(g.extra) == "PCST") << g.genre;
        EXPECT_EQ(Find(frames, "TMED") != nullptr, std::string(g.extra) == "TMED") << g.genre;
        if (const FoundFrame* pcst = Find(frames, "PCST")) {
            EXPECT_EQ(pcst->body, (Bytes { 0, 'Y', 'e', 's', 0 }));
        }
    }

    ID3Tag tag(65536);
    ID3ExportData data = Data({ { "Subtitle", "Sub" }, { "Author", "Au" }, { "Artist", "Ar" },
        { "Description", "De" }, { "Composer", "Co" }, { "Track", "7" }, { "Date", " 2021-05-04 " },
        { "Genre", "Talk" }, { "Publisher", "Pu" }, { "Copyright", "Cp" }, { "Link", "https://x.test/feed" } });
    wxImage cover(600, 300);
    cover.SetRGB(wxRect(0, 0, 600, 300), 200, 10, 10);
    uint8_t v1[128];
    // The fill makes missing writes visible. The short fields below are read up to a zero, so if
    // the writer did not pad them, the read would run on into 0xAA bytes.
    std::memset(v1, 0xAA, sizeof v1);
    tag.WriteMetaData(data, UString("A Title That Is Longer Than Thirty Bytes"), UString("Alb"), cover, v1, true, 0, 0);
    const auto frames = FramesOf(tag);
    // The frames follow the writer's own order, with the title and the album taken from the
    // arguments. The short description gives COMM alone, while the 300-character one in the test
    // above gave USLT too.
    EXPECT_EQ(Ids(frames), "TIT2 TIT3 TALB TPE1 TPE2 COMM TCOM TRCK TYER TCON TPUB TCOP WFED APIC TENC");
    // " 2021-05-04 " is trimmed and cut to the year, since TYER holds four digits. Without the
    // trimming the first four characters would be " 202".
    EXPECT_EQ(Find(frames, "TYER")->body, (Bytes { 0, '2', '0', '2', '1', 0 }));
    EXPECT_EQ(Find(frames, "TALB")->body, (Bytes { 0, 'A', 'l', 'b', 0 }));
    const FoundFrame* apic = Find(frames, "APIC");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(apic->body.data() + 1)), "image/jpeg");
    {
        // The picture starts after the encoding byte, "image/jpeg" with its zero (11), the picture
        // type (1) and the description with its zero (6), so at 19.
        const size_t at = 1 + 11 + 1 + 6;
        wxMemoryInputStream in(apic->body.data() + at, apic->body.size() - at);
        wxImage back;
        ASSERT_TRUE(back.LoadFile(in));
        // The 600 x 300 cover comes back at half size: the longer side is limited to 300 and the
        // proportions are kept.
        EXPECT_EQ(back.GetWidth(), 300);
        EXPECT_EQ(back.GetHeight(), 150);
    }
    EXPECT_EQ(std::memcmp(v1, "TAG", 3), 0);
    // The title fills all 30 bytes of its field, so there is no terminator and the length has to
    // be given. The same goes for the four bytes of the year at 93.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v1 + 3), 30), "A Title That Is Longer Than Th");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v1 + 33)), "Ar");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v1 + 63)), "Alb");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v1 + 93), 4), "2021");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v1 + 97)), "De");
    // 255 in the genre byte means that no genre is set.
    EXPECT_EQ(v1[127], 255);

    // One part of a multi-file export: its own track, no RAD and no chapters.
    ID3Tag part(65536);
    ID3ExportData partData = Data({ { "Track", "7" }, { "RAD-URL", "https://r.test" } });
    partData.hasPart = true;
    partData.partTrack = UString("3");
    // This chapter lies inside the written range of 0 to 1,000, so it is the part flag alone that
    // keeps CTOC and CHAP out of the expected frames.
    partData.markers.push_back({ 0, 5, Marker::kChapter, UString("One"), UString(), UString(), wxImage() });
    part.WriteMetaData(partData, UString("T"), UString(), wxImage(), nullptr, true, 0, 1000);
    const auto partFrames = FramesOf(part);
    EXPECT_EQ(Ids(partFrames), "TIT2 TRCK TENC");
    // The part's own track "3" takes the place of the "7" in the metadata.
    EXPECT_EQ(Find(partFrames, "TRCK")->body, (Bytes { 0, '3', 0 }));
}

TEST_F(ID3TagTest, ChaptersAndLinks)
{
    ID3ExportData data;
    // The markers are given out of order on purpose of the checks below: the chapters have to come
    // out sorted by time.
    data.markers.push_back({ 9000, 4, Marker::kChapter, UString("Second"), UString("example.test/a"), UString(), wxImage() });
    data.markers.push_back({ 1000, 3, Marker::kChapter, UString("-"), UString(), UString(), wxImage() });
    data.markers.push_back({ 5000, 6, 0, UString("Plain marker"), UString(), UString(), wxImage() });
    data.markers.push_back({ 20000, 7, Marker::kChapter, UString("Outside"), UString(), UString(), wxImage() });
    wxImage picture(64, 64);
    data.markers.push_back({ 12000, 8, Marker::kChapter, UString("Third"), UString("https://b.test"),
        UString("Read more"), picture });
    ID3Tag tag(65536);
    // Times are written relative to 500: 1,000 becomes 500, 9,000 becomes 8,500 and 12,000 becomes
    // 11,500. A chapter ends where the next one starts, and the last ends at 14,500. The marker at
    // 20,000 is out of range, and the one at 5,000 is no chapter, so neither is written nor ends
    // another chapter.
    tag.WriteChapters(data, 500, 14500);
    const auto frames = FramesOf(tag);
    ASSERT_EQ(Ids(frames), "CTOC CHAP CHAP CHAP");
    const Bytes toc = frames[0].body;
    // After the id "TOC" come the flags (3: top level and ordered), the number of entries and
    // their ids. There are three CHAP frames but two entries: the chapter named "-" is left out of
    // the table, so players do not list it.
    EXPECT_EQ(toc, (Bytes { 'T', 'O', 'C', 0, 3, 2, 'i', 'd', '4', 0, 'i', 'd', '8', 0 }));

    auto chapter = [](const FoundFrame& f, std::string& id, uint32_t& start, uint32_t& end) {
        id = reinterpret_cast<const char*>(f.body.data());
        const uint8_t* p = f.body.data() + id.size() + 1;
        start = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        end = uint32_t(p[4]) << 24 | uint32_t(p[5]) << 16 | uint32_t(p[6]) << 8 | p[7];
        // A CHAP body is the id with its zero, then four 32-bit numbers: start, end and two byte
        // offsets. The subframes begin after these 16 bytes and have ordinary version 3 headers,
        // so the same parser reads them.
        return FramesOf(f.body.data(), f.body.size(), id.size() + 1 + 16);
    };
    std::string id;
    uint32_t start = 0, end = 0;
    auto subs = chapter(frames[1], id, start, end);
    EXPECT_EQ(id, "id3");
    EXPECT_EQ(start, 500u);
    EXPECT_EQ(end, 8500u);
    EXPECT_TRUE(subs.empty()); // "-" has no title
    subs = chapter(frames[2], id, start, end);
    EXPECT_EQ(id, "id4");
    EXPECT_EQ(end, 11500u);
    ASSERT_EQ(Ids(subs), "TIT2 WXXX");
    const Bytes link = subs[1].body;
    EXPECT_EQ(std::string(link.begin(), link.end()), std::string("\0Second\0http://example.test/a", 29));
    subs = chapter(frames[3], id, start, end);
    EXPECT_EQ(end, 14500u);
    ASSERT_EQ(Ids(subs), "TIT2 WXXX APIC");
    // Here the marker has its own link title, which replaces the name, and the address already has
    // a scheme and stays as it is: 1 + 9 + 1 + 14 = 25.
    EXPECT_EQ(std::string(subs[1].body.begin(), subs[1].body.end()), std::string("\0Read more\0https://b.test", 25));

    // Read back as cue points and, under the import flag, as chapter markers with links.
    size_t size = 0;
    const uint8_t* b = tag.GetBuffer(&size);
    ID3Tag reader(b, size);
    N::Ref<CuePoints> cues(reader.ReadCuePoints(44100));
    ASSERT_TRUE(cues);
    ASSERT_EQ(cues->GetCount(), 3u);
    // The chapter without a title subframe reads back with the name "-", so its mark survives the
    // round trip.
    EXPECT_EQ(cues->GetList()[0]->GetName(), UString("-"));
    EXPECT_EQ(cues->GetList()[1]->GetName(), UString("Second"));
    EXPECT_EQ(cues->GetList()[2]->GetTime(), 11500);

    SetImportToSession(true);
    ID3Tag importer(b, size);
    // With the import flag set, ReadMetaData also adds the chapters to the session's markers. They
    // are there when it returns: no queue has to be processed before they are looked up.
    N::Ref<N::Element> meta(importer.ReadMetaData());
    SetImportToSession(false);
    Marker* second = Markers::Get()->FindByName(UString("Second"));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->IsChapter());
    EXPECT_EQ(second->GetTime(), 8500);
    EXPECT_EQ(second->GetURL(), UString("http://example.test/a"));
    Marker* third = Markers::Get()->FindByName(UString("Third"));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->GetTitle(), UString("Read more"));
    // No file was named for this picture, as it came out of the tag; the path reads "-" in its
    // place.
    EXPECT_EQ(third->GetImagePath(), UString("-"));
}

TEST_F(ID3TagTest, RadJsonBuildAndRead)
{
    ID3ExportData data = Data({ { "RAD-URL", " https://a.test/t ;  https://b.test/u ; ; https://c.test" },
        { "Album", "Pod" }, { "Track", "12" } });
    data.sessionLength = 100000;
    UString json;
    // The addresses are split at the semicolons and trimmed, and nothing after the empty piece
    // between two semicolons is taken, so the third one is missing. Album and track stand in for
    // the RAD-ID and RAD-Episode keys that are not given.
    ASSERT_TRUE(ID3Tag::BuildRadJson(data, json));
    EXPECT_EQ(std::string(json.c_str()),
        "{\"remoteAudioData\":{\"podcastID\":\"Pod\",\"episodeID\":\"12\",\"trackingUrls\":[\"https://a.test/t\", "
        "\"https://b.test/u\"],\"events\":[{\"label\":\"RAD0\",\"eventTime\":\"00:00:00.000\"}, "
        "{\"label\":\"RAD50\",\"eventTime\":\"00:00:50.000\"}, {\"label\":\"RAD95\",\"eventTime\":\"00:01:35.000\"}]}}");
    // Without RAD markers of its own the export data gets three, at 0, 50 and 95 percent of the
    // length: 0, 50,000 and 95,000 ms. BuildRadJson appends them to the data passed in, so that
    // argument changes.
    ASSERT_EQ(data.markers.size(), 3u);
    EXPECT_EQ(data.markers[2].time, 95000);
    // The session's list gets them on the UI thread.
    EXPECT_EQ(Markers::Get()->GetCount(), 0u);
    Dispatcher::Get()->ProcessQueue(0);
    ASSERT_EQ(Markers::Get()->GetCount(), 3u);
    EXPECT_TRUE(Markers::Get()->FindByName(UString("RAD50"))->GetFlags() & Marker::kRAD);
    Markers::Get()->Clear();

    // Existing RAD markers are used as they are: names lose "%" and blanks; later ones stop.
    ID3ExportData own = Data({ { "RAD-URL", "https://a.test" }, { "RAD-ID", "P" }, { "RAD-Episode", "E" } });
    // The length of 4,000,000 lies between the first two markers: "Mid 50%" is inside the session
    // and "Late" is past its end.
    own.sessionLength = 4000000;
    own.markers.push_back({ 3723004, 3, Marker::kRAD, UString("Mid 50%"), UString(), UString(), wxImage() });
    own.markers.push_back({ 5000000, 4, Marker::kRAD, UString("Late"), UString(), UString(), wxImage() });
    own.markers.push_back({ 10, 5, Marker::kRAD, UString("Early"), UString(), UString(), wxImage() });
    ASSERT_TRUE(ID3Tag::BuildRadJson(own, json));
    // 3,723,004 ms is 1 h, 2 min, 3 s and 4 ms. The bracket at the end of the searched text
    // matters: it shows that Mid50 is the last event, with neither "Late" nor "Early" after it.
    EXPECT_NE(std::string(json.c_str()).find("{\"label\":\"Mid50\",\"eventTime\":\"01:02:03.004\"}]"), std::string::npos)
        << json.c_str();
    // Markers that exist already are not supplemented, neither in the data nor, after the queue
    // has run, in the session.
    EXPECT_EQ(own.markers.size(), 3u);
    Dispatcher::Get()->ProcessQueue(0);
    EXPECT_EQ(Markers::Get()->GetCount(), 0u);

    ID3ExportData none = Data({ { "Album", "x" } });
    // Without a RAD-URL there is nothing to report to, so no JSON is built even though the album
    // could serve as an id.
    EXPECT_FALSE(ID3Tag::BuildRadJson(none, json));

    // Reading gives the keys back and the events as RAD markers.
    N::Ref<MetaData> meta(new MetaData());
    ASSERT_TRUE(ID3Tag::ReadRadJson(meta.get(),
        UString("{\"remoteAudioData\":{\"podcastID\":\"P\",\"episodeID\":\"E\",\"trackingUrls\":[\"u1\",\"u2\"],"
                "\"events\":[{\"label\":\"X\",\"eventTime\":\"00:01:02.500\"}]}}")));
    EXPECT_EQ(TextOf(meta.get(), "RAD-ID"), "P");
    EXPECT_EQ(TextOf(meta.get(), "RAD-Episode"), "E");
    // The addresses are joined with "; ", a form that BuildRadJson splits again.
    EXPECT_EQ(TextOf(meta.get(), "RAD-URL"), "u1; u2");
    Marker* x = Markers::Get()->FindByName(UString("X"));
    ASSERT_TRUE(x);
    // 00:01:02.500 is 62 seconds and a half, so 62,500 ms.
    EXPECT_EQ(x->GetTime(), 62500);
    EXPECT_TRUE(x->GetFlags() & Marker::kRAD);
    // Times past what a marker holds (however many fields) give no marker.
    Markers::Get()->Clear();
    // 596,524 hours are 2,147,486,400 seconds, just above the largest signed 32-bit number,
    // 2,147,483,647. The second time has more fields than hours, minutes and seconds, so the sum
    // has to be limited however long it gets. Such events are skipped, and the read as a whole
    // still succeeds.
    ASSERT_TRUE(ID3Tag::ReadRadJson(meta.get(),
        UString("{\"remoteAudioData\":{\"events\":[{\"label\":\"Far\",\"eventTime\":\"596524:00:00.000\"},"
                "{\"label\":\"Farther\",\"eventTime\":\"99999999:99999999:99999999:99999999:99999999.5\"}]}}")));
    EXPECT_FALSE(Markers::Get()->FindByName(UString("Far")));
    EXPECT_FALSE(Markers::Get()->FindByName(UString("Farther")));
    // Valid JSON without the expected object and text that is no JSON both give false, so a caller
    // can treat the frame as ordinary text.
    EXPECT_FALSE(ID3Tag::ReadRadJson(meta.get(), UString("{\"other\":1}")));
    EXPECT_FALSE(ID3Tag::ReadRadJson(meta.get(), UString("not json")));
}

TEST_F(ID3TagTest, WrittenTagReadsBack)
{
    ID3ExportData data = Data({ { "Author", "Au" }, { "Artist", "\xCE\xA9 Artist" }, { "Album", "Alb" },
        { "Track", "4" }, { "Date", "2020-01-02" }, { "Publisher", "Pub" }, { "Composer", "Comp" },
        { "Copyright", "(c)" } });
    ID3Tag tag(65536);
    wxImage cover(40, 30);
    tag.WriteMetaData(data, UString("Caf\xC3\xA9 \xF0\x9F\x98\x80"), UString(), cover, nullptr, false, 0, 0);
    size_t size = 0;
    const uint8_t* b = tag.GetBuffer(&size);

    // The picture becomes the session's cover only under the import flag.
    static wxSize seen;
    // Static because the lambda below captures nothing and can reach only such a variable. It is
    // reset here since it keeps its value if the test is repeated in the same process.
    seen = wxSize();
    GetID3TagHooks().SetSessionImage = [](const wxImage& image) { seen = image.GetSize(); };
    ID3Tag plain(b, size);
    N::Ref<N::Element> plainMeta(plain.ReadMetaData());
    EXPECT_EQ(seen, wxSize());
    SetImportToSession(true);
    ID3Tag importing(b, size);
    N::Ref<N::Element> importMeta(importing.ReadMetaData());
    SetImportToSession(false);
    // The 40 x 30 cover comes back at its own size: the writer shrinks large pictures but does not
    // enlarge small ones.
    EXPECT_EQ(seen, wxSize(40, 30));

    ID3Tag reader(b, size);
    EXPECT_EQ(reader.GetVersion(), 3u);
    N::Ref<N::Element> meta(reader.ReadMetaData());
    ASSERT_TRUE(meta);
    // The emoji makes the writer choose UTF-16, so the accented letter and the surrogate pair both
    // have to survive that path.
    EXPECT_EQ(TextOf(meta.get(), "Title"), "Caf\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(TextOf(meta.get(), "Artist"), "\xCE\xA9 Artist");
    EXPECT_EQ(TextOf(meta.get(), "Author"), "Au");
    EXPECT_EQ(TextOf(meta.get(), "Album"), "Alb");
    EXPECT_EQ(TextOf(meta.get(), "Track"), "4");
    // The day and month are lost for good, because the tag holds the year alone.
    EXPECT_EQ(TextOf(meta.get(), "Date"), "2020");
    EXPECT_EQ(TextOf(meta.get(), "Publisher"), "Pub");
    EXPECT_EQ(TextOf(meta.get(), "Composer"), "Comp");
    EXPECT_EQ(TextOf(meta.get(), "Copyright"), "(c)");
}

TEST_F(ID3TagTest, ReadsVersionsAndEncodings)
{
    // Version 2: 6-byte frame headers, TT2 and TP1.
    const Bytes v2 = MakeTag(2, { { "TT2", Latin("Old Title", true) }, { "TP1", Latin("Old Artist") },
                                    { "TAL", { 0, 0xFF, 0xFE, 'U', 0, 'n', 0, 0, 0 } } });
    ID3Tag two(v2.data(), v2.size());
    N::Ref<N::Element> meta(two.ReadMetaData());
    ASSERT_TRUE(meta);
    EXPECT_EQ(TextOf(meta.get(), "Title"), "Old Title");
    EXPECT_EQ(TextOf(meta.get(), "Artist"), "Old Artist");
    // The album frame declares encoding 0 but its text starts with FF FE. The byte-order mark wins
    // over the declared encoding; read as Latin-1 the text would come out with the mark in front.
    EXPECT_EQ(TextOf(meta.get(), "Album"), "Un");

    // Version 4: syncsafe frame sizes (a frame of 200 bytes differs from a plain size), UTF-8.
    const std::string longTitle(200, 't');
    Bytes utf8 = { 3 };
    utf8.insert(utf8.end(), longTitle.begin(), longTitle.end());
    // The title's body is 201 bytes, stored as 00 00 01 49. Read as a plain number that is 329,
    // past the end of the tag, and neither frame would be found.
    const Bytes v4 = MakeTag(4, { { "TIT2", utf8 }, { "TPE1", { 3, 0xC3, 0xA9, 't', 0x01, 'x' } } });
    ID3Tag four(v4.data(), v4.size());
    meta = N::Ref<N::Element>(four.ReadMetaData());
    ASSERT_TRUE(meta);
    EXPECT_EQ(TextOf(meta.get(), "Title"), longTitle);
    // The control byte 0x01 ends UTF-8 text, so the "x" behind it is dropped.
    EXPECT_EQ(TextOf(meta.get(), "Author"), "\xC3\xA9t");

    // With skip set, the text up to the first terminator is passed over, as for the description in
    // front of a value: "d", zero, "v" gives "v".
    const struct {
        int encoding;
        Bytes bytes;
        bool skip;
        const char* text;
    } cases[] = {
        { 0, { 'a', 0x01, '\n', 0xE9 }, false, "a.\n\xC3\xA9" },
        { 0, { 'd', 0, 'v' }, true, "v" },
        { 1, { 0xFF, 0xFE, 'h', 0, 'i', 0 }, false, "hi" },
        { 1, { 0xFE, 0xFF, 0, 'h', 0, 'i' }, false, "hi" },
        { 1, { 0, 0xFF, 0xFE, 'h', 0 }, false, "h" },
        { 1, { 0xFF, 0xFE, 'd', 0, 0, 0, 0xFE, 0xFF, 0, 'v' }, true, "v" },
        { 1, { 0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE }, false, "\xF0\x9F\x98\x80" },
        { 1, { 0xFF, 0xFE, 'a' }, false, "" },
        { 2, { 'x', 'y' }, false, "" },
        { 7, { 'x', 'y' }, false, "" },
        { 3, { 'o', 'k', 0x0A, 'n' }, false, "ok" },
    };
    // A control byte in Latin-1 turns into a dot and a line feed stays, whereas UTF-8 text ends at
    // either. In UTF-16 the mark sets the byte order, description and value may differ in it, and
    // a stray zero before it is passed over. Half a unit at the end, or an encoding that is not
    // handled, gives empty text.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(ID3Tag::DecodeText(c.encoding, c.bytes.data(), c.bytes.size(), c.skip).c_str()), c.text)
            << c.encoding << " " << c.text;

    // COMM: language and description skipped; an unknown encoding leaves the key unset.
    const Bytes comm = MakeTag(3, { { "TIT2", { 2, 'x', 0 } }, { "TALB", Latin("A") } });
    ID3Tag unknown(comm.data(), comm.size());
    meta = N::Ref<N::Element>(unknown.ReadMetaData());
    ASSERT_TRUE(meta);
    // Encoding 2 yields no title, but the walk goes on and the album after it is still read.
    EXPECT_EQ(TextOf(meta.get(), "Title"), "");
    EXPECT_EQ(TextOf(meta.get(), "Album"), "A");

    const Bytes nothing = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0 };
    ID3Tag none(nothing.data(), nothing.size());
    // Data that does not start with "ID3" has version 0, and both readers then return null instead
    // of empty objects, so callers have to check.
    EXPECT_EQ(none.GetVersion(), 0u);
    EXPECT_EQ(none.ReadMetaData(), nullptr);
    EXPECT_EQ(none.ReadCuePoints(44100), nullptr);
}

TEST_F(ID3TagTest, DdjCuePoints)
{
    // Builds a TXXX body: encoding byte, name, zero, value. The value has no terminator, so the
    // reader has to end the number at the frame's size.
    auto ddj = [](const char* name, const char* value) {
        Bytes b = { 0 };
        b.insert(b.end(), name, name + std::strlen(name));
        b.push_back(0);
        b.insert(b.end(), value, value + std::strlen(value));
        return b;
    };
    Bytes tag = MakeTag(3, { { "TIT2", Latin("x") }, { "TXXX", ddj("DDJ/Intro", "900") }, { "TXXX", ddj("DDJ/VER", "5") },
                             { "TXXX", ddj("DDJ/Zero", "0") }, { "TXXX", ddj("DDJ/Outro", "4800") },
                             { "CHAP", Bytes(20, 0) } });
    ID3Tag at44(tag.data(), tag.size());
    N::Ref<CuePoints> cues(at44.ReadCuePoints(44100));
    ASSERT_TRUE(cues);
    // Two of the six frames count as cue points. "DDJ/VER" and the value 0 are left out, and the
    // CHAP frame of zeros adds none either.
    ASSERT_EQ(cues->GetCount(), 2u);
    EXPECT_EQ(cues->GetList()[0]->GetName(), UString("Intro"));
    // At 44,100 Hz the stored values are divided by 0.9: 900 gives 1,000 ms and 4,800 gives
    // 5,333.3, cut to 5,333.
    EXPECT_EQ(cues->GetList()[0]->GetTime(), 1000);
    EXPECT_EQ(cues->GetList()[1]->GetTime(), 5333);
    ID3Tag at48(tag.data(), tag.size());
    cues = N::Ref<CuePoints>(at48.ReadCuePoints(48000));
    ASSERT_TRUE(cues);
    // The same 4,800 gives a different time at 48,000 Hz, so a wrong rate moves the cue points
    // without any error.
    EXPECT_EQ(cues->GetList()[1]->GetTime(), 5300);

    // Without a rate the MPEG header after the tag gives it.
    const Bytes frame = XingFrame(10);
    // Appended after the tag was finished, so the tag's size does not cover the frame and the scan
    // finds it right behind the tag.
    tag.insert(tag.end(), frame.begin(), frame.end());
    ID3Tag scanned(tag.data(), tag.size());
    // A rate of 0 asks the reader to find it out. The frame says 44,100 Hz, so 900 has to give
    // 1,000 ms as before.
    cues = N::Ref<CuePoints>(scanned.ReadCuePoints(0));
    ASSERT_TRUE(cues);
    EXPECT_EQ(cues->GetList()[0]->GetTime(), 1000);
}

TEST_F(ID3TagTest, AudioScanAndDurations)
{
    // Xing: 1,000 frames at 44,100 Hz.
    Bytes file = MakeTag(3, { { "TIT2", Latin("x") } });
    const Bytes xing = XingFrame(1000);
    file.insert(file.end(), xing.begin(), xing.end());
    ID3Tag tag(file.data(), file.size());
    // 1,000 frames of 1,152 samples are 1,152,000 samples; at 44,100 Hz that is 26,122.4 ms, cut
    // to 26,122.
    EXPECT_EQ(tag.GetVbrDuration(), 26122);
    EXPECT_EQ(tag.GetSampleRate(), 44100u);
    EXPECT_EQ(tag.GetLayer(), 3u);
    EXPECT_EQ(tag.GetBitRate(), 128000u);
    // 417-byte frames: 100 of them last 2,612 ms.
    EXPECT_EQ(tag.EstimateDuration(41700), 2612);

    // VBRI at 32 bytes after the frame header.
    Bytes vbri(600, 0);
    vbri[0] = 0xFF;
    vbri[1] = 0xFB;
    vbri[2] = 0x94; // 128 kbit/s, 48,000 Hz
    // The VBRI header has a fixed place, 4 header bytes and 32 more, whatever the channel mode.
    // The two bytes after the name are its version, 1.
    std::memcpy(vbri.data() + 36, "VBRI\x00\x01", 6);
    // The low byte of the big-endian frame count, which takes 14 to 17 of the VBRI header. 100
    // frames of 1,152 samples at 48,000 Hz last 2,400 ms.
    vbri[36 + 17] = 100;
    ID3Tag v(vbri.data(), vbri.size());
    EXPECT_EQ(v.GetVbrDuration(), 2400);
    // A frame has 384 bytes here and lasts 24 ms, so 16,000 bytes are 41.67 frames and 1,000 ms.
    // Counting whole frames only would give 984.
    EXPECT_EQ(v.EstimateDuration(16000), 1000);

    const struct {
        Bytes header;
        uint32_t rate;
        uint32_t layer;
        uint32_t spf;
    } headers[] = {
        { { 0xFF, 0xFD, 0x94, 0 }, 48000, 2, 1152 }, // MPEG-1 Layer II
        { { 0xFF, 0xF3, 0x94, 0 }, 24000, 3, 576 }, // MPEG-2 Layer III
        { { 0xFF, 0xE3, 0x98, 0 }, 8000, 3, 576 }, // MPEG-2.5 Layer III
        { { 0xFF, 0xF1, 0x50, 0x80 }, 44100, 0, 1024 }, // ADTS, index 4
        { { 0xFF, 0xF1, 0x3C, 0x80 }, 0, 0, 0 }, // ADTS, index 15
        { { 0xFF, 0xFF, 0x94, 0 }, 0, 0, 0 }, // Layer I
        { { 0xFF, 0xFB, 0x9C, 0, 0xFF, 0xFB, 0x90, 0 }, 44100, 3, 1152 }, // rate index 3 skipped
        { { 0xFF, 0xEB, 0x90, 0, 0, 0 }, 0, 0, 0 }, // reserved version
    };
    for (const auto& h : headers) {
        Bytes b = h.header;
        // Zeros behind the header keep it away from the end of the data, so a result of 0 comes
        // from the header's bits and not from running out of bytes.
        b.resize(b.size() + 8, 0);
        ID3Tag scan(b.data(), b.size());
        uint32_t spf = 0;
        // A rate of 0 means that no usable header was found, and the samples per frame are then 0
        // as well. With rate index 3 in the first header the scan does not give up but goes on to
        // the valid one 4 bytes later.
        EXPECT_EQ(scan.ScanAudioHeader(&spf), h.rate);
        EXPECT_EQ(spf, h.spf);
        // The layer is compared only after a hit. ADTS headers have a rate but report layer 0,
        // which tells AAC from MPEG audio.
        if (h.rate) {
            EXPECT_EQ(scan.GetLayer(), h.layer);
        }
    }
    const Bytes none(100, 0);
    ID3Tag empty(none.data(), none.size());
    EXPECT_EQ(empty.GetVbrDuration(), 0);
    // Without a header there is no frame length to divide by, and the answer is 0.
    EXPECT_EQ(empty.EstimateDuration(1000), 0);
}

TEST_F(ID3TagTest, CaptureCopiesWhatTheExportNeeds)
{
    N::Ref<MetaData> meta(new MetaData());
    N::Property title(UString("Session Title"));
    N::Property genre(UString("Talk"));
    meta->SetValue(UString("Title"), &title);
    meta->SetValue(UString("Genre"), &genre);
    Markers* markers = Markers::Get();
    markers->Add(100, 1, wxString("range"), false);
    Marker* chapter = markers->Add(2000, -1, wxString("Chapter A"), true);
    chapter->SetLink(UString("a.test"), UString("Link A"));
    wxImage cover(20, 20);

    // A null item captures the whole session: the title comes from the metadata, and the name
    // given last is not used for it.
    ID3ExportData whole = ID3ExportData::Capture(meta.get(), nullptr, markers, cover, 5000, UString("Name"));
    EXPECT_EQ(whole.title, UString("Session Title"));
    EXPECT_EQ(whole.Get("Genre"), UString("Talk"));
    EXPECT_FALSE(whole.hasPart);
    EXPECT_TRUE(whole.writeTags);
    EXPECT_EQ(whole.sessionLength, 5000);
    EXPECT_TRUE(whole.cover.IsOk());
    ASSERT_EQ(whole.markers.size(), 1u); // the range markers stay behind
    EXPECT_EQ(whole.markers[0].time, 2000);
    EXPECT_EQ(whole.markers[0].flags & Marker::kChapter, Marker::kChapter);
    EXPECT_EQ(whole.markers[0].url, UString("a.test"));
    EXPECT_EQ(whole.markers[0].linkTitle, UString("Link A"));

    N::Ref<N::Element> item(new N::Element(UString("Item")));
    N::Property name(UString("Part One"));
    N::Property track(UString("2"));
    item->SetValue(UString("Name"), &name);
    item->SetValue(UString("Track"), &track);
    item->SetValue(UString("ID3V2"), N::GetFalse());
    // With an item the roles change: the item's name is the title and the session's name becomes
    // the album. The item's own ID3V2 value of false turns tag writing off for this part.
    ID3ExportData part = ID3ExportData::Capture(meta.get(), item.get(), markers, cover, 5000, UString("Session"));
    EXPECT_TRUE(part.hasPart);
    EXPECT_EQ(part.title, UString("Part One"));
    EXPECT_EQ(part.album, UString("Session"));
    EXPECT_EQ(part.partTrack, UString("2"));
    EXPECT_FALSE(part.writeTags);
}

TEST_F(ID3TagTest, RegistrySlots)
{
    const DecoderRegistry& registry = GetDecoderRegistry();
    // Checks that the fixture's InstallID3Readers has filled both slots; without the assertion an
    // empty one would be called below.
    ASSERT_TRUE(registry.readID3v2Tag && registry.parseMpegFrameHeader);
    ID3ExportData data = Data({ { "Album", "Slot" } });
    data.markers.push_back({ 400, 3, Marker::kChapter, UString("Chap"), UString(), UString(), wxImage() });
    ID3Tag writer(2048);
    writer.WriteMetaData(data, UString("T"), UString(), wxImage(), nullptr, true, 0, 1000);
    size_t size = 0;
    const uint8_t* b = writer.GetBuffer(&size);

    // The leading bytes only: metadata and cue points, but no chapter markers under the import
    // flag (the importer reads the whole tag again for those).
    SetImportToSession(true);
    ID3v2Tag head;
    ASSERT_TRUE(registry.readID3v2Tag(b, 200, head));
    // The size comes from the tag's header and includes its 10 bytes, so it is 2,048 although only
    // 200 bytes were passed. A caller can use it to fetch the rest.
    EXPECT_EQ(head.size, 2048u);
    N::Ref<N::Element> headMeta(head.metaData);
    N::Ref<CuePoints> headCues(head.cuePoints);
    ASSERT_TRUE(headMeta);
    // The album frame lies within the first 200 bytes, so it is read although most of the tag is
    // absent.
    EXPECT_EQ(TextOf(headMeta.get(), "Album"), "Slot");
    EXPECT_EQ(Markers::Get()->GetCount(), 0u);
    ID3v2Tag whole;
    ASSERT_TRUE(registry.readID3v2Tag(b, size, whole));
    N::Ref<N::Element> wholeMeta(whole.metaData);
    N::Ref<CuePoints> wholeCues(whole.cuePoints);
    ASSERT_TRUE(wholeCues);
    EXPECT_EQ(wholeCues->GetCount(), 1u);
    EXPECT_EQ(Markers::Get()->GetCount(), 1u);
    SetImportToSession(false);

    const Bytes xing = XingFrame(1000);
    MpegFrameInfo info;
    // The total of 417,000 bytes is 1,000 frames of 417, so the size agrees with the Xing count
    // and both give 26,122 ms.
    ASSERT_TRUE(registry.parseMpegFrameHeader(xing.data(), xing.size(), 417000, info));
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.layer, 3);
    EXPECT_EQ(info.durationMs, 26122);
    Bytes cbr = xing;
    // Wipes the name, the flags and the frame count, 12 bytes in all. The frame is still valid,
    // and the duration now has to come from the size passed in: 100 frames, 2,612 ms.
    std::memset(cbr.data() + 36, 0, 12);
    ASSERT_TRUE(registry.parseMpegFrameHeader(cbr.data(), cbr.size(), 417 * 100, info));
    EXPECT_EQ(info.durationMs, 2612);
    const Bytes silence(100, 0);
    EXPECT_FALSE(registry.parseMpegFrameHeader(silence.data(), silence.size(), 100, info));
}

TEST_F(ID3TagTest, DamagedTagsKeepWhatWasRead)
{
    Bytes good = MakeTag(3, { { "TIT2", Latin("Title") }, { "TALB", Latin("Album") } });
    // A frame whose size runs past the tag ends the walk after the title.
    Bytes bad = good;
    // The second frame starts at 26: 10 bytes of tag header, 10 of frame header and 6 of title.
    // Byte 7 of a frame is the low byte of its size, so the album now claims 127 bytes where 6 are
    // left.
    bad[10 + 10 + 6 + 7] = 0x7F;
    ID3Tag damaged(bad.data(), bad.size());
    N::Ref<N::Element> meta(damaged.ReadMetaData());
    ASSERT_TRUE(meta);
    EXPECT_EQ(TextOf(meta.get(), "Title"), "Title");
    EXPECT_EQ(TextOf(meta.get(), "Album"), "");

    // A tag whose header claims more than the bytes given.
    Bytes cut(good.begin(), good.begin() + 10 + 16 + 4);
    // The 30 bytes are the tag header, the whole title frame and just the id of the next one. The
    // title has to be read although the header promises more.
    ID3Tag shortTag(cut.data(), cut.size());
    meta = N::Ref<N::Element>(shortTag.ReadMetaData());
    ASSERT_TRUE(meta);
    EXPECT_EQ(TextOf(meta.get(), "Title"), "Title");

    // Every cut of a written tag with chapters, links and pictures reads without harm.
    ID3ExportData data = Data({ { "Title", "T" }, { "Description", "D" }, { "RAD-URL", "u" } });
    data.sessionLength = 1000;
    wxImage picture(32, 32);
    data.markers.push_back({ 10, 3, Marker::kChapter, UString("C"), UString("l.test"), UString("L"), picture });
    ID3Tag writer(4096);
    writer.WriteMetaData(data, UString("T"), UString(), picture, nullptr, true, 0, 1000);
    // The RAD-URL made the writer queue markers for the session. They are run and cleared here,
    // before the loop sets the import flag.
    Dispatcher::Get()->ProcessQueue(0);
    Markers::Get()->Clear();
    size_t size = 0;
    const uint8_t* b = writer.GetBuffer(&size);
    const size_t used = writer.GetCursorOffset();
    SetImportToSession(true);
    // Starts with no bytes at all, takes each length up to 200, where the headers and the first
    // frames are, and then every seventh to keep the run short.
    for (size_t n = 0; n <= used; n += (n < 200 ? 1 : 7)) {
        // Each cut is copied into a vector of just its length, so that a memory checker notices a
        // read past the end. In the writer's buffer such a read would hit valid bytes and pass
        // unseen.
        std::vector<uint8_t> part(b, b + n);
        ID3Tag reader(part.data(), part.size());
        N::Ref<N::Element> m(reader.ReadMetaData());
        N::Ref<CuePoints> c(reader.ReadCuePoints(0));
        // The results are not compared: for most cuts there is no fixed answer, and the point is
        // that the calls return.
        reader.GetVbrDuration();
        reader.EstimateDuration(n);
    }
    SetImportToSession(false);
}

TEST_F(ID3TagTest, WavAndAiffChunksThroughTheHooks)
{
    RateScope rate(44100);
    ID3ExportData data;
    data.markers.push_back({ 250, 3, Marker::kChapter, UString("Alpha"), UString(), UString(), wxImage() });
    data.markers.push_back({ 750, 4, Marker::kChapter, UString("Beta"), UString(), UString(), wxImage() });
    ID3Tag tag(1024);
    data.metaData.emplace_back(UString("Artist"), UString("The Artist"));
    tag.WriteMetaData(data, UString("Chunk Title"), UString(), wxImage(), nullptr, true, 0, 1000);
    size_t size = 0;
    const uint8_t* b = tag.GetBuffer(&size);
    const Bytes id3(b, b + size);

    // 44,100 samples of 16 bits make one second of mono sound, so the cue points at 250 and 750 ms
    // lie inside the data.
    const Bytes pcm(44100 * 2, 0);
    const Bytes wav = Riff({ Chunk("fmt ", FmtBody(1, 1, 44100, 16)), Chunk("ID32", id3), Chunk("data", pcm) });
    const std::string wavPath = dir.File("id3.wav");
    WriteFile(wavPath, wav);
    N::Ref<AudioFile> file(new AudioFile(UString(wavPath.c_str()), 0, 2));
    auto* cues = dynamic_cast<CuePoints*>(file->GetCuePoints());
    ASSERT_TRUE(cues);
    ASSERT_EQ(cues->GetCount(), 2u);
    EXPECT_EQ(cues->GetList()[0]->GetName(), UString("Alpha"));
    EXPECT_EQ(cues->GetList()[1]->GetTime(), 750);

    // AIFF: a big-endian form with COMM, "ID3 " and SSND.
    auto be32 = [](Bytes& out, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(uint8_t(v >> s));
    };
    auto chunk = [&](const char* id, const Bytes& body) {
        Bytes c(id, id + 4);
        be32(c, uint32_t(body.size()));
        c.insert(c.end(), body.begin(), body.end());
        // An odd body gets a zero byte so that the next chunk starts at an even offset. The size
        // written before it does not count that byte.
        if (body.size() & 1)
            c.push_back(0);
        return c;
    };
    // COMM holds the channels (1), the number of sample frames (100), the bits per sample (16) and
    // the rate as an 80-bit extended number, all big-endian.
    Bytes comm = { 0, 1 };
    be32(comm, 100);
    comm.push_back(0);
    comm.push_back(16);
    uint8_t rate80[10];
    WriteExtendedRate(rate80, 44100);
    comm.insert(comm.end(), rate80, rate80 + 10);
    // SSND starts with an offset and a block size of 4 bytes each, both 0. The 200 bytes after
    // them match the 100 frames of 2 bytes that COMM announces.
    Bytes ssnd(8, 0);
    ssnd.resize(8 + 200, 0);
    Bytes body = { 'A', 'I', 'F', 'F' };
    for (const Bytes& c : { chunk("COMM", comm), chunk("ID3 ", id3), chunk("SSND", ssnd) })
        body.insert(body.end(), c.begin(), c.end());
    Bytes aiff = { 'F', 'O', 'R', 'M' };
    // The form's size counts "AIFF" and the chunks, but not "FORM" and the size field itself.
    be32(aiff, uint32_t(body.size()));
    aiff.insert(aiff.end(), body.begin(), body.end());
    const std::string aiffPath = dir.File("id3.aif");
    WriteFile(aiffPath, aiff);
    N::Ref<AudioFileAIFF> aif(new AudioFileAIFF(UString(aiffPath.c_str()), 0, 2));
    ASSERT_TRUE(aif->GetMetaData());
    EXPECT_EQ(TextOf(aif->GetMetaData(), "Title"), "Chunk Title");
    EXPECT_EQ(TextOf(aif->GetMetaData(), "Artist"), "The Artist");
}

TEST_F(ID3TagTest, TagsWrittenByFfmpeg)
{
    if (!HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string meta = dir.File("meta.txt");
    {
        std::ofstream out(meta);
        // The time base of 1/1000 puts the chapter times in milliseconds, so the second one can be
        // compared directly with 1200 below.
        out << ";FFMETADATA1\ntitle=Ff Title\nartist=Ff Artist\nalbum=Ff Album\ntrack=5\npublisher=Ff Pub\n"
               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1200\ntitle=Opening\n"
               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1200\nEND=3000\ntitle=Second Part\n";
    }
    for (const char* version : { "3", "4" }) {
        const std::string mp3 = dir.File(std::string("ff") + version + ".mp3");
        // The silent source has no end, so -t 3 is what stops the encoder. Sound comes from input
        // 0, tags and chapters from the text file as input 1, and input is cut off so that ffmpeg
        // cannot wait for keys.
        RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i anullsrc=r=44100:cl=mono -i '" + meta
            + "' -map 0:a -map_metadata 1 -map_chapters 1 -t 3 -c:a libmp3lame -b:a 64k -f mp3 -id3v2_version " + version
            + " '" + mp3 + "' < /dev/null");
        const Bytes bytes = ReadFile(mp3);
        ASSERT_GT(bytes.size(), 100u) << version;
        ID3Tag tag(bytes.data(), bytes.size());
        EXPECT_EQ(tag.GetVersion(), uint32_t(std::atoi(version)));
        N::Ref<N::Element> m(tag.ReadMetaData());
        ASSERT_TRUE(m) << version;
        EXPECT_EQ(TextOf(m.get(), "Title"), "Ff Title");
        // The two keys are joined so that the check holds whichever of them the reader fills. It
        // also fails if both are set, as the name would then appear twice.
        EXPECT_EQ(TextOf(m.get(), "Artist") + TextOf(m.get(), "Author"), "Ff Artist");
        EXPECT_EQ(TextOf(m.get(), "Album"), "Ff Album");
        EXPECT_EQ(TextOf(m.get(), "Track"), "5");
        N::Ref<CuePoints> cues(tag.ReadCuePoints(0));
        ASSERT_TRUE(cues) << version;
        ASSERT_EQ(cues->GetCount(), 2u);
        EXPECT_EQ(cues->GetList()[0]->GetName(), UString("Opening"));
        EXPECT_EQ(cues->GetList()[1]->GetName(), UString("Second Part"));
        EXPECT_EQ(cues->GetList()[1]->GetTime(), 1200);
        EXPECT_EQ(tag.ScanAudioHeader(), 44100u);

        SetImportToSession(true);
        ID3Tag importer(bytes.data(), bytes.size());
        N::Ref<N::Element> again(importer.ReadMetaData());
        SetImportToSession(false);
        Marker* second = Markers::Get()->FindByName(UString("Second Part"));
        ASSERT_TRUE(second) << version;
        EXPECT_TRUE(second->IsChapter());
        EXPECT_EQ(second->GetTime(), 1200);
        // Cleared inside the loop, or the version 4 round could find the marker left by version 3
        // and pass without having read one.
        Markers::Get()->Clear();
    }
}

} // namespace

// Writes the seeds of the ID3 reader's fuzz target when QS_WRITE_ID3_SEEDS names the folder
// (Fuzz/Corpus/ID3Tags).
TEST(ID3TagSeeds, WritesTheFuzzSeedsWhenAsked)
{
    const char* folder = getenv("QS_WRITE_ID3_SEEDS");
    if (!folder || !*folder)
        GTEST_SKIP() << "set QS_WRITE_ID3_SEEDS to a folder to write the seeds";
    const std::string base(folder);
    ID3ExportData data;
    data.metaData = { { UString("Artist"), UString("\xCE\xA9 Seed") }, { UString("Album"), UString("Seeds") },
        { UString("Description"), UString("Tagged by the test") }, { UString("RAD-URL"), UString("https://r.test") } };
    data.sessionLength = 3000;
    data.markers.push_back({ 0, 3, Marker::kChapter, UString("One"), UString("one.test"), UString(), wxImage() });
    data.markers.push_back({ 1500, 4, Marker::kChapter, UString("-"), UString(), UString(), wxImage(16, 16) });
    ID3Tag tag(512);
    tag.WriteMetaData(data, UString("Seed"), UString(), wxImage(), nullptr, true, 0, 3000);
    // This test has no fixture to tidy up after it, so the RAD markers queued by the writer are
    // run and cleared here.
    Dispatcher::Get()->ProcessQueue(0);
    Markers::Get()->Clear();
    size_t size = 0;
    const uint8_t* b = tag.GetBuffer(&size);
    // Stops at the write position, which keeps the unused rest of the buffer out of the seed.
    Bytes written(b, b + tag.GetCursorOffset());
    const Bytes frame = XingFrame(1000);
    written.insert(written.end(), frame.begin(), frame.end());
    WriteFile(base + "/written-v3-chapters-xing.mp3", written);
    WriteFile(base + "/v2-texts.mp3", MakeTag(2, { { "TT2", Latin("Old") }, { "TP1", Latin("Artist") } }));
    Bytes ddj = MakeTag(4, { { "TXXX", { 0, 'D', 'D', 'J', '/', 'A', 0, '9', '0', '0' } } });
    Bytes vbri(200, 0);
    vbri[0] = 0xFF;
    vbri[1] = 0xFB;
    vbri[2] = 0x94;
    std::memcpy(vbri.data() + 36, "VBRI\x00\x01", 6);
    // The same place as in the duration test: 36 + 17 is the low byte of the VBRI frame count.
    vbri[53] = 100;
    ddj.insert(ddj.end(), vbri.begin(), vbri.end());
    WriteFile(base + "/v4-ddj-vbri.mp3", ddj);
}
