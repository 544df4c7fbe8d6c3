// The MP4 box editor and the MP4 tags: files made by ffmpeg tagged and given chapter tracks, the
// layout and the audio checksum checked with the ffmpeg tools, items read back, and crafted
// files that must never be rewritten.
#include "AudioFiles/Codecs/Mp4/MP4File.h"
#include "AudioFiles/Codecs/Mp4/MP4Tags.h"
#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/WavMetadata.h"
#include "Mp4TestSupport.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace Mp4Test;
using WavTest::ReadFile;
using WavTest::WriteFile;

namespace {

// A source as the UI thread would collect it, without images.
MP4TagSource MakeSource(const std::map<std::string, std::string>& values, int32_t length = 3000)
{
    MP4TagSource source;
    // A std::map is walked in key order, so the texts arrive sorted by key and not in the order a
    // test lists them.
    for (const auto& [key, value] : values)
        source.texts.emplace_back(UString(key.c_str()), UString(value.c_str()));
    // In milliseconds; the default matches the three-second file the fixture makes.
    source.length = length;
    return source;
}

MP4TagSource::Chapter MakeChapter(int32_t time, const char* name, const char* url = "", const char* title = "")
{
    // An empty url means a chapter without a link. The image is left unset.
    MP4TagSource::Chapter chapter;
    chapter.time = time;
    chapter.name = UString(name);
    chapter.url = UString(url);
    chapter.linkTitle = UString(title);
    return chapter;
}

// The items of a file as (type, text) pairs, read through the editor's read-only form.
std::vector<std::pair<std::string, std::string>> Items(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> items;
    MP4File file(UString(path.c_str()), false, false);
    // No item list gives an empty result, which Find and Count then report as absent items.
    if (!file.GetItemList())
        return items;
    // The pointer belongs to the file object, which has to outlive the loop. The data includes the
    // box's own eight-byte header, so the items start at 8.
    const uint8_t* ilst = file.GetIlst()->GetData();
    const uint32_t size = file.GetIlst()->GetSize();
    for (uint32_t at = 8; at + 8 <= size;) {
        const uint32_t itemSize = MP4Bytes::Get32(ilst + at);
        // A size under 8 could stop the walk from advancing, and one past the end would read
        // outside the list. The subtraction cannot wrap, since the loop condition keeps at below
        // size.
        if (itemSize < 8 || itemSize > size - at)
            break;
        items.emplace_back(std::string(reinterpret_cast<const char*>(ilst + at + 4), 4),
            GetItemText(ilst + at, itemSize).c_str());
        at += itemSize;
    }
    return items;
}

size_t Count(const std::vector<std::pair<std::string, std::string>>& items, const std::string& type)
{
    size_t n = 0;
    for (const auto& item : items)
        n += item.first == type;
    return n;
}

std::string Find(const std::vector<std::pair<std::string, std::string>>& items, const std::string& type)
{
    for (const auto& item : items)
        if (item.first == type)
            return item.second;
    // A text of its own, so that a missing item is not confused with one whose text is empty.
    return "<none>";
}

void ExpectRewrittenLayout(const std::string& path)
{
    const auto boxes = TopLevel(ReadFile(path));
    // The indexes below need four boxes, so this one has to be an ASSERT.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].first, "ftyp");
    EXPECT_EQ(boxes[1].first, "moov");
    EXPECT_EQ(boxes[2].first, "free");
    EXPECT_EQ(boxes[2].second, 512u);
    EXPECT_EQ(boxes[3].first, "mdat");
    uint64_t total = 0;
    for (const auto& box : boxes)
        total += box.second;
    // The sizes must add up to the file length, which rules out stray bytes after the last box.
    EXPECT_EQ(total, uint64_t(WavTest::FileLength(path)));
}

class MP4Tags : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg and ffprobe are needed";
        path = dir.File("programme.m4a");
        ASSERT_TRUE(MakeM4A(path));
        md5 = AudioMd5(path);
        // An empty checksum would compare equal to another empty one, and the later audio checks
        // would then prove nothing.
        ASSERT_FALSE(md5.empty());
        Markers::Get()->Clear();
    }
    void TearDown() override
    {
        // The switch is global. A test that an ASSERT ends early would otherwise leave it on for
        // the next one.
        SetImportToSession(false);
        Markers::Get()->Clear();
    }

    TempDir dir;
    std::string path;
    std::string md5;
};

} // namespace

TEST_F(MP4Tags, ItemsMoveTheMoovInFrontAndKeepTheAudio)
{
    const auto before = TopLevel(ReadFile(path));
    ASSERT_GE(before.size(), 3u);
    // This start matters: with the moov last, writing tags has to move it to the front and shift
    // the media, which is the harder case.
    ASSERT_EQ(before.back().first, "moov") << "ffmpeg is expected to write the moov last";
    uint32_t mdatBefore = 0;
    for (const auto& box : before)
        if (box.first == "mdat")
            mdatBefore = box.second;

    MP4TagSource source = MakeSource({ { "Title", "Session title" }, { "Author", "The Author" },
        { "Album", "The Album" }, { "Artist", "The Artist" }, { "Genre", "Podcast" }, { "Date", "2026" },
        { "Copyright", "(c) Us" }, { "Description", std::string(600, 'd') }, { "Track", "7/12" },
        { "Link", "https://example.org/show" } });
    // The longitude comes first in the text made from these two, giving "+12.5+55".
    source.longitude = 12.5;
    source.latitude = 55;
    N::Ref<N::Element> sessionMeta(new N::Element(UString("MetaData")));
    source.sessionMetaData = sessionMeta;
    N::Ref<N::Element> exported(new N::Element(UString("MetaData")));
    N::Property name("Export name");
    // The exported element's "Name" must win over the session's "Title", as the title check below
    // shows.
    exported->SetValue(UString("Name"), &name);
    EXPECT_TRUE(WriteMP4Tags(UString(path.c_str()), source, exported.get(), false));

    ExpectRewrittenLayout(path);
    EXPECT_EQ(AudioMd5(path), md5);
    const auto after = TopLevel(ReadFile(path));
    EXPECT_EQ(after[3].second, mdatBefore) << "tags only: the mdat box is moved, not changed";

    const std::string tags = Probe("-show_entries format_tags -of default=nw=1", path);
    EXPECT_NE(tags.find("TAG:title=Export name"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:artist=The Author"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:album=The Album"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:album_artist=The Artist"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:genre=Podcast"), std::string::npos) << tags;
    // This search would also match "track=7/12"; the exact number is checked in the trkn item
    // below.
    EXPECT_NE(tags.find("TAG:track=7"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:copyright=(c) Us"), std::string::npos) << tags;

    const auto items = Items(path);
    // The literal is split because a hex escape takes in as many hex digits as follow, and the c
    // of "cmt" is one. The long description is stored twice: cut to 252 bytes plus three dots
    // here, and whole in the lyrics item.
    EXPECT_EQ(Find(items, "\xA9" "cmt"), std::string(252, 'd') + "...");
    EXPECT_EQ(Find(items, "\xA9" "lyr"), std::string(600, 'd'));
    EXPECT_EQ(Find(items, "desc"), std::string(252, 'd') + "...");
    // No text given above names these two; the writer adds them by itself, once.
    EXPECT_EQ(Count(items, "stik"), 1u);
    EXPECT_EQ(Count(items, "pcst"), 1u);
    EXPECT_EQ(Find(items, "\xA9" "xyz"), "+12.5+55");
    EXPECT_EQ(Find(items, "purl"), "https://example.org/show");
    EXPECT_EQ(Find(items, "trkn"), "7");
    // ffmpeg's own encoder item stays; ours is appended.
    EXPECT_GE(Count(items, "\xA9" "too"), 1u);
    EXPECT_EQ(Find(items, "\xA9" "too").empty(), false);

    // The computed "LongLat" reaches the session's metadata on the UI thread only.
    EXPECT_EQ(N::Element::GetValue(sessionMeta.get(), UString("LongLat")), nullptr);
    // Runs the queued call, standing in for the UI thread.
    Dispatcher::Get()->ProcessQueue(0);
    EXPECT_EQ(N::Property::ToString(sessionMeta->GetValue(UString("LongLat"))), "+12.5+55");

    // A second pass appends items of the same type rather than replacing them, and the audio
    // survives a moov that is already in front.
    EXPECT_TRUE(WriteMP4Tags(UString(path.c_str()), MakeSource({ { "Title", "Again" } }), nullptr, false));
    ExpectRewrittenLayout(path);
    // The moov grew again, so the chunk offsets had to be shifted a second time; a wrong shift
    // would change the decoded audio.
    EXPECT_EQ(AudioMd5(path), md5);
    EXPECT_EQ(Count(Items(path), "\xA9" "nam"), 2u);
}

TEST_F(MP4Tags, TextItemsAreTrimmedAndCutAtCharacterBoundaries)
{
    {
        // Nothing here asks for a save, so the edited file has to be complete once this object's
        // scope ends.
        MP4File file(UString(path.c_str()), true, true);
        // The limit counts the dots as well: 252 characters and "..." make 255.
        file.AddTextItem("\xA9" "nam", UString(std::string(300, 'x').c_str()), 255);
        file.AddTextItem("\xA9" "ART", UString(" \t\r\n "), 255);
        // The control character at the end is trimmed together with the blanks around the text.
        file.AddTextItem("\xA9" "alb", UString("  padded\x01 "), 255);
        // 251 bytes, then a three-byte character across the cut at 252.
        file.AddTextItem("\xA9" "day", UString((std::string(251, 'a') + "\xE2\x82\xAC" + "tail").c_str()), 10);
        // The text is 251 + 3 + 10 = 264 bytes, over the limit. A cut at 252 would keep one byte
        // of the euro sign, so it moves back to 251 and the result is 254 bytes long.
        file.AddTextItem("keyw", UString((std::string(251, 'a') + "\xE2\x82\xAC" + std::string(10, 'b')).c_str()), 255);
    }
    EXPECT_EQ(AudioMd5(path), md5);
    const auto items = Items(path);
    EXPECT_EQ(Find(items, "\xA9" "nam"), std::string(252, 'x') + "...");
    EXPECT_EQ(Count(items, "\xA9" "ART"), 0u) << "white space writes no item";
    EXPECT_EQ(Find(items, "\xA9" "alb"), "padded");
    EXPECT_EQ(Find(items, "\xA9" "day"), "aaaaaaa...");
    EXPECT_EQ(Find(items, "keyw"), std::string(251, 'a') + "...") << "the euro sign is not cut in two";
}

TEST_F(MP4Tags, ItemsAreReadBackIntoMetadata)
{
    MP4TagSource source = MakeSource({ { "Title", "Read me" }, { "Author", "Writer" }, { "Genre", "Talk" },
        { "Description", "About it" }, { "Track", "3" }, { "Link", "example.org" } });
    WriteMP4Tags(UString(path.c_str()), source, nullptr, false);

    // The rows with document false tell what a plain read gives: title, author and track, with the
    // other keys empty. The rows with document true add what an import into the session also fills
    // in.
    const struct {
        bool document;
        const char* key;
        const char* value;
    } cases[] = {
        { false, "Title", "Read me" }, { false, "Author", "Writer" }, { false, "Track", "3" },
        { false, "Genre", "" }, { false, "Description", "" }, { false, "Link", "" },
        { true, "Genre", "Talk" }, { true, "Description", "About it" }, { true, "Link", "example.org" },
    };
    for (const bool document : { false, true }) {
        // The switch decides which keys are filled, so it has to be set before the read.
        SetImportToSession(document);
        int duration = 0;
        N::Ref<N::Element> meta(ReadMP4Tags(UString(path.c_str()), &duration));
        ASSERT_TRUE(meta);
        // The file lasts three seconds; the margin leaves room for the encoder's padding.
        EXPECT_NEAR(duration, 3000, 50);
        for (const auto& c : cases) {
            // A session import must still return what a plain read does, so its pass also takes
            // the plain rows that have a value. The plain rows with an empty value are left out
            // there, since the import fills those keys. Six rows are checked in either pass.
            if (c.document == document || (document && c.value[0])) {
                EXPECT_EQ(std::string(N::Property::ToString(meta->GetValue(UString(c.key))).c_str()), c.value)
                    << c.key << " document " << document;
            }
        }
    }
}

TEST_F(MP4Tags, ChapterTracksKeepTheAudioAndReadBack)
{
    // A chapter whose title starts with "-" leaves the text track; links on two chapters.
    MP4TagSource source = MakeSource({ { "Title", "Show" } }, 3000);
    // The three chapters cover a link without a scheme, a hidden title, and a full link with a
    // title of its own.
    source.chapters = { MakeChapter(400, "Intro", "example.org/intro"), MakeChapter(1000, "-hidden"),
        MakeChapter(2000, "Talk", "https://example.org/talk", "Talk page") };
    WriteMP4Tags(UString(path.c_str()), source, nullptr, true);
    ExpectRewrittenLayout(path);
    EXPECT_EQ(AudioMd5(path), md5);
    const std::string streams = Probe("-show_entries stream=codec_type,codec_tag_string -of csv=p=0", path);
    EXPECT_NE(streams.find("audio,mp4a"), std::string::npos) << streams;

    // With the switch on, reading adds the chapters to the global markers, which the fixture left
    // empty.
    SetImportToSession(true);
    N::Ref<N::Element> meta(ReadMP4Tags(UString(path.c_str()), nullptr));
    SetImportToSession(false);
    Markers* markers = Markers::Get();
    // Three chapters went in and two come back, as the hidden one has no title sample.
    ASSERT_EQ(markers->GetCount(), 2u);
    // Set at 400 but looked up from 0: a first chapter within the first second gets no leading
    // chapter before it.
    const Marker* intro = markers->FindNear(0, true, 0);
    ASSERT_TRUE(intro);
    EXPECT_EQ(std::string(intro->GetName().c_str()), "Intro");
    EXPECT_EQ(std::string(intro->GetURL().c_str()), "http://example.org/intro");
    // No link title was given, so the chapter's name serves as one.
    EXPECT_EQ(std::string(intro->GetTitle().c_str()), "Intro");
    EXPECT_TRUE(intro->IsChapter());
    // The hidden chapter leaves the text track: the next title starts where it started, and
    // the link track, which keeps all three samples, has no link at that time.
    const Marker* talk = markers->FindNear(1000, true, 0);
    ASSERT_TRUE(talk);
    EXPECT_EQ(std::string(talk->GetName().c_str()), "Talk");
    EXPECT_TRUE(talk->GetURL().IsEmpty());
    // Nothing is left at 2000, where "Talk" was set: it now starts at 1000, in the hidden
    // chapter's place.
    EXPECT_EQ(markers->FindNear(1001, true, 5000), nullptr);
}

TEST_F(MP4Tags, FfprobeShowsTheChaptersOfAFileWithoutLinks)
{
    MP4TagSource source = MakeSource({ { "Title", "Show" } }, 3000);
    source.chapters = { MakeChapter(1500, "Second"), MakeChapter(2500, "Third") };
    WriteMP4Tags(UString(path.c_str()), source, nullptr, true);
    ExpectRewrittenLayout(path);
    EXPECT_EQ(AudioMd5(path), md5);
    // A first chapter after one second gets a leading chapter titled with the programme title.
    const std::string chapters
        = Probe("-show_chapters -show_entries chapter=start_time,end_time:chapter_tags=title -of csv=p=0", path);
    // ffprobe ends the last chapter, which runs one second past the end, at the file's end.
    const std::string leading = "0.000000,1.500000,Show\n1.500000,2.500000,Second\n2.500000,";
    // The comparison stops before the last chapter's end time, which is not fixed here. If the
    // output is shorter, substr returns what there is and the check fails without throwing.
    EXPECT_EQ(chapters.substr(0, leading.size()), leading) << chapters;
    EXPECT_NE(chapters.find(",Third\n"), std::string::npos) << chapters;

    const Bytes bytes = ReadFile(path);
    const std::string text(bytes.begin(), bytes.end());
    // "chap" is the reference that ties the audio track to its chapter track; without it players
    // would not take the text as chapters.
    EXPECT_NE(text.find("chap"), std::string::npos);
    EXPECT_EQ(text.find("href"), std::string::npos) << "no link track without links";
}

TEST_F(MP4Tags, LongLinksBecomeTheEmptyLink)
{
    MP4TagSource source = MakeSource({}, 3000);
    // The address is 12 + 300 = 312 bytes, more than a single length byte can hold; stored in one
    // it would wrap to 56 and the reader would lose its place.
    source.chapters = { MakeChapter(0, "One", ("example.org/" + std::string(300, 'p')).c_str()),
        MakeChapter(1000, "Two", "example.org/two") };
    WriteMP4Tags(UString(path.c_str()), source, nullptr, true);
    EXPECT_EQ(AudioMd5(path), md5);
    SetImportToSession(true);
    N::Ref<N::Element> meta(ReadMP4Tags(UString(path.c_str()), nullptr));
    SetImportToSession(false);
    const Marker* one = Markers::Get()->FindNear(0, true, 0);
    const Marker* two = Markers::Get()->FindNear(1000, true, 0);
    ASSERT_TRUE(one && two);
    // The long link became the empty link, which reads back as no link; the length byte of
    // the next one did not wrap.
    EXPECT_TRUE(one->GetURL().IsEmpty());
    // The second link comes back whole, so the sample before it was written with a length that
    // fits its text.
    EXPECT_EQ(std::string(two->GetURL().c_str()), "http://example.org/two");
}

// Crafted files: the editor reads them without a crash and never rewrites them.
TEST(MP4FileCrafted, UnsafeFilesAreLeftAsTheyWere)
{
    TempDir dir;
    // 20 bytes with the box header, so an mdat that follows starts at 20 and its payload at 28.
    // The offsets below are chosen against these numbers.
    const Bytes ftyp = Box("ftyp", Join({ Bytes { 'M', '4', 'A', ' ' }, Zeros(4), Bytes { 'i', 's', 'o', 'm' } }));
    // The body of a version 0 mvhd: the timescale is in bytes 12 to 15 and the duration in bytes
    // 16 to 19, both big-endian. 0x03E8 is 1000.
    Bytes mvhdBody = Zeros(100);
    mvhdBody[14] = 0x03; // timescale 1000
    mvhdBody[15] = 0xE8;
    mvhdBody[19] = 0x10; // duration
    const Bytes mvhd = Box("mvhd", mvhdBody);
    auto trak = [](const char* table, const Bytes& entries) {
        return Box("trak", Box("mdia", Box("minf", Box("stbl", Box(table, entries)))));
    };
    // Four bytes of version and flags, then a count of one. The other tables copy this start
    // before their offsets are appended.
    Bytes stcoEntries = Zeros(4);
    PutBe32(stcoEntries, 1);
    Bytes co64Entries = stcoEntries;
    PutBe64(co64Entries, 200);
    Bytes hugeCount = Zeros(4);
    // 0x40000000 entries of four bytes make 2^32, which is 0 in 32 bits, so a size check done in
    // that width would let the table through.
    PutBe32(hugeCount, 0x40000000);
    PutBe32(hugeCount, 200);
    Bytes outside = stcoEntries;
    // Far past the end of these small files, so it cannot name a byte of the media.
    PutBe32(outside, 0x7FFFFFF0);
    Bytes inside = stcoEntries;
    // In the small mdat the payload runs from 28 to 92, so 40 lies 12 bytes into it. With the
    // 16-byte header of the large one the payload starts at 36, and 40 is still inside.
    PutBe32(inside, 40);

    const Bytes mdat = Box("mdat", Bytes(64, 0x55));
    Bytes largeMdat;
    // A size of 1 says that the real size follows the type as 64 bits. The header is then 16
    // bytes, and the box 16 + 64 = 80.
    PutBe32(largeMdat, 1);
    largeMdat.insert(largeMdat.end(), { 'm', 'd', 'a', 't' });
    PutBe64(largeMdat, 16 + 64);
    largeMdat.insert(largeMdat.end(), 64, 0x55);

    const struct {
        const char* name;
        Bytes file;
        bool rewritten;
    } cases[] = {
        { "co64 table", Join({ ftyp, mdat, Box("moov", Join({ mvhd, trak("co64", co64Entries) })) }), false },
        { "64-bit mdat", Join({ ftyp, largeMdat, Box("moov", Join({ mvhd, trak("stco", inside) })) }), false },
        { "count larger than its box", Join({ ftyp, mdat, Box("moov", Join({ mvhd, trak("stco", hugeCount) })) }),
            false },
        { "offset outside the media", Join({ ftyp, mdat, Box("moov", Join({ mvhd, trak("stco", outside) })) }),
            false },
        { "no mdat", Join({ ftyp, Box("moov", Join({ mvhd, trak("stco", inside), Zeros(64) })) }), false },
        { "sound", Join({ ftyp, mdat, Box("moov", Join({ mvhd, trak("stco", inside) })) }), true },
    };
    for (const auto& c : cases) {
        const std::string path = dir.File("crafted.mp4");
        WriteFile(path, c.file);
        {
            MP4File file(UString(path.c_str()), true, true);
            // The same edit is tried on each file; the table says whether it may reach the disk.
            file.AddTextItem("\xA9" "nam", UString("Title"), 255);
        }
        const Bytes after = ReadFile(path);
        if (c.rewritten) {
            ExpectRewrittenLayout(path);
            // The chunk offset followed the media data: the byte it names is still the first
            // payload byte of the mdat box.
            const auto boxes = TopLevel(after);
            // The sizes of the boxes before the last add up to the offset at which the mdat box
            // starts.
            uint64_t mdat = 0;
            for (size_t i = 0; i + 1 < boxes.size(); ++i)
                mdat += boxes[i].second;
            const std::string text(after.begin(), after.end());
            const size_t stco = text.find("stco");
            ASSERT_NE(stco, std::string::npos);
            // The search finds the type field; version and flags follow at 4, the count at 8 and
            // the first offset at 12. The old offset 40 was 12 bytes past the payload start at 28,
            // so the new one must be 12 past the new start, which is 8 bytes into the box.
            EXPECT_EQ(Be32(after, stco + 12), mdat + 8 + (40 - 28)) << c.name;
        } else {
            // Byte for byte the same: a refused edit may not even move a box.
            EXPECT_EQ(after, c.file) << c.name;
        }
    }
}

TEST(MP4FileCrafted, DamagedBoxesReadWithoutACrash)
{
    TempDir dir;
    const Bytes ftyp = Box("ftyp", Zeros(12));
    // The first item is sound and holds the text "ok". The second claims 256 bytes where 8 are
    // left, so the reader has to stop there and still keep the first.
    Bytes ilst = Box("ilst", Join({ Box("\xA9" "nam", Box("data", Join({ Zeros(3), Bytes { 1 }, Zeros(4),
                                                                      Bytes { 'o', 'k' } }))),
                                 Bytes { 0, 0, 1, 0, 'b', 'a', 'd', '!' } }));
    // The four zeros are the version and flags that a meta box has before its children.
    const Bytes meta = Box("meta", Join({ Zeros(4), Box("hdlr", Zeros(25)), ilst }));
    const Bytes moov = Box("moov", Join({ Box("mvhd", Zeros(100)), Box("udta", meta) }));
    const Bytes good = Join({ ftyp, Box("free", Zeros(64)), moov, Box("mdat", Zeros(32)) });
    std::vector<Bytes> variants;
    // Cuts in steps of seven bytes end the file inside headers as well as inside bodies.
    for (size_t cut = 8; cut < good.size(); cut += 7)
        variants.emplace_back(good.begin(), good.begin() + long(cut));
    // Two neighbouring bytes are flipped at every fifth position, so sizes, types and contents all
    // get hit somewhere. The loop bound keeps the second byte inside the file.
    for (size_t at = 0; at + 4 <= good.size(); at += 5) {
        Bytes damaged = good;
        damaged[at] ^= 0x7F;
        damaged[at + 1] ^= 0xFF;
        variants.push_back(damaged);
    }
    const std::string path = dir.File("damaged.mp4");
    size_t readable = 0;
    for (const Bytes& variant : variants) {
        WriteFile(path, variant);
        SetImportToSession(true);
        // Starts at -1 so that the check below proves the reader sets it even when it returns no
        // tags.
        int duration = -1;
        N::Ref<N::Element> tags(ReadMP4Tags(UString(path.c_str()), &duration));
        SetImportToSession(false);
        readable += bool(tags);
        EXPECT_GE(duration, 0);
    }
    // The undamaged file must still give its title; otherwise a reader that refuses everything
    // would pass.
    WriteFile(path, good);
    N::Ref<N::Element> tags(ReadMP4Tags(UString(path.c_str()), nullptr));
    ASSERT_TRUE(tags);
    EXPECT_EQ(std::string(N::Property::ToString(tags->GetValue(UString("Title"))).c_str()), "ok");
    // Some of the damaged files must still yield tags, which shows that the loop got past the
    // first boxes.
    EXPECT_GT(readable, 0u);
    // This test has no fixture to clean up, and reading with the switch on may have added markers.
    Markers::Get()->Clear();
}

// A udta box without meta and ilst: no items are read and the duration is 0; editing makes no
// item list of its own there, so no item is written.
TEST(MP4FileCrafted, UdtaWithoutItemList)
{
    TempDir dir;
    const Bytes ftyp = Box("ftyp", Join({ Bytes { 'M', '4', 'A', ' ' }, Zeros(4), Bytes { 'i', 's', 'o', 'm' } }));
    Bytes mvhdBody = Zeros(100);
    mvhdBody[14] = 0x03; // timescale 1000
    mvhdBody[15] = 0xE8;
    mvhdBody[18] = 0x07; // duration 2000
    mvhdBody[19] = 0xD0;
    Bytes stco = Zeros(4);
    PutBe32(stco, 1);
    // Inside the mdat payload, which runs from 28 to 92, so the offsets give no reason to refuse
    // the rewrite.
    PutBe32(stco, 40);
    const Bytes file = Join({ ftyp, Box("mdat", Bytes(64, 0x55)),
        Box("moov", Join({ Box("mvhd", mvhdBody), Box("trak", Box("mdia", Box("minf", Box("stbl", Box("stco", stco))))),
                         Box("udta", Box("name", Bytes { 'x' })) })) });
    const std::string path = dir.File("udta.mp4");
    WriteFile(path, file);
    {
        MP4File reader(UString(path.c_str()), false, false);
        EXPECT_EQ(reader.GetItemList(), 0);
        EXPECT_EQ(reader.ReadTags(UString(path.c_str())), nullptr);
        // The mvhd says 2000, but without an item list the duration is not taken from it.
        EXPECT_EQ(reader.GetDuration(), 0u);
    }
    {
        MP4File editor(UString(path.c_str()), true, true);
        // With no list to append to, the caller gets a null pointer and must check for it before
        // using the item.
        EXPECT_EQ(editor.AddItem("\xA9" "nam", 1, 2, "ab"), nullptr);
        // The text form meets the same lack and simply writes nothing.
        editor.AddTextItem("\xA9" "nam", UString("Title"), 255);
    }
    // The file is still brought into the usual layout, though no item was added to it.
    ExpectRewrittenLayout(path);
    const Bytes after = ReadFile(path);
    EXPECT_EQ(std::string(after.begin(), after.end()).find("ilst"), std::string::npos);
}
