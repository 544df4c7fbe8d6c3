// The metadata chunks of WAV files: cue points and labels, INFO, cart, scot, olym, fact and
// bext read into a file's metadata and cue points; cue and label lists and the reserved
// broadcast chunks written at the end of writing and read back; damaged chunks passed over.
#include "AudioFiles/Metadata/WavMetadata.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Wave/RiffBytes.h"
#include "ObjectModel/Elements/Element.h"
#include "Support/TempDir.h"
#include "WavTestSupport.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace WavTest;

namespace {

using CueList = std::vector<std::pair<std::string, int>>;

// Gives the characters without their NUL. A width pads with zeros or cuts to that many bytes, so
// Text("Ann\0", 4) measures three characters and gets its closing zero from the padding.
Bytes Text(const char* text, size_t width = 0)
{
    Bytes b(text, text + std::strlen(text));
    if (width)
        b.resize(width, 0);
    return b;
}

// Overwrites bytes in place and first grows the buffer with zeros when the field would end beyond
// it. A wrong offset therefore makes a body longer instead of failing, which matters for chunks
// whose size is checked.
void PutAt(Bytes& b, size_t at, const Bytes& what)
{
    if (b.size() < at + what.size())
        b.resize(at + what.size(), 0);
    std::copy(what.begin(), what.end(), b.begin() + long(at));
}

// Writes no closing NUL. The text ends only because the body around it was filled with zeros, or
// because the next field starts there.
void PutAt(Bytes& b, size_t at, const char* text) { PutAt(b, at, Text(text)); }

// Stores the low byte first, as RIFF numbers are stored.
void Put16At(Bytes& b, size_t at, uint16_t v) { PutAt(b, at, Bytes { uint8_t(v), uint8_t(v >> 8) }); }

void Put32At(Bytes& b, size_t at, uint32_t v)
{
    Bytes field;
    Put32(field, v);
    PutAt(b, at, field);
}

// Builds a count followed by one 24-byte record per point: identifier, position, the data chunk's
// identifier, two zero offsets and the sample offset. Two points make 4 + 2 * 24 = 52 bytes. The
// sample number goes either into the last field or into the position, and the other one stays 0,
// so a test can tell which field the reader used.
Bytes CueBody(const std::vector<std::pair<uint32_t, uint32_t>>& points, bool inSampleOffset = true)
{
    Bytes b;
    Put32(b, uint32_t(points.size()));
    for (const auto& [id, samples] : points) {
        Put32(b, id);
        Put32(b, inSampleOffset ? 0 : samples);
        b.insert(b.end(), { 'd', 'a', 't', 'a' });
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, inSampleOffset ? samples : 0);
    }
    return b;
}

// A LIST body of the given type with sub-chunks.
Bytes ListBody(const char* type, const std::vector<Bytes>& items)
{
    Bytes b(type, type + 4);
    for (const Bytes& item : items)
        b.insert(b.end(), item.begin(), item.end());
    return b;
}

// The body is the cue point's identifier, the text and a NUL: "Intro" gives 4 + 5 + 1 = 10 bytes.
Bytes Label(uint32_t id, const char* text)
{
    Bytes body;
    Put32(body, id);
    Bytes t = Text(text);
    body.insert(body.end(), t.begin(), t.end());
    body.push_back(0);
    return Chunk("labl", body);
}

// Format 1 is PCM, here with 16 bits a sample, which matches the two bytes a sample that Data
// counts.
Bytes Fmt(uint32_t rate = 48000, uint16_t channels = 2) { return Chunk("fmt ", FmtBody(1, channels, rate, 16)); }

// Both bytes of a sample are 0x11, so each sample reads as 0x1111 whatever the byte order. The
// default is 100 stereo frames, or 400 bytes.
Bytes Data(size_t frames = 100, uint16_t channels = 2) { return Chunk("data", Bytes(frames * 2 * channels, 0x11)); }

void SetText(N::Element* element, const char* key, const char* text)
{
    N::Property value(text);
    element->SetValue(UString(key), &value);
}

// A missing value comes out as an empty text, so the tests compare with "" to say that a key was
// not set.
std::string TextOf(const N::Element* element, const char* key)
{
    return N::Property::ToString(N::Element::GetValue(element, UString(key))).c_str();
}

// Runs each test with the metadata reader and writer installed, no global markers and import mode
// off. These are states of the whole program and not of a file, so they are set before and put
// back after each test.
class WavMetadataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to be saved before Install, which puts its own handler into the same hook.
        m_savedChunks = GetAudioFileHooks().chunks;
        WavMetadata::Install();
        Markers::Get()->Clear();
        SetImportToSession(false);
    }
    void TearDown() override
    {
        SetImportToSession(false);
        Markers::Get()->Clear();
        GetAudioFileHooks().chunks = m_savedChunks;
        // Drops the product version function that a test may have set, so that the next test
        // starts with the default hooks.
        GetWavMetadataHooks() = WavMetadataHooks();
    }

    std::string Path(const char* name = "m.wav") { return dir.File(name); }

    // Writes the chunks as a WAV file and opens it.
    N::Ref<AudioFile> Open(const std::vector<Bytes>& chunks, const char* name = "m.wav")
    {
        // The chunks are read while the file is opened, so import mode must be set before this
        // call. A test that still holds an earlier file passes another name: the new file is
        // written before the old reference is let go.
        WriteFile(Path(name), Riff(chunks));
        return N::Ref<AudioFile>(new AudioFile(UString(Path(name).c_str()), 0, 2));
    }

    static std::string Meta(const AudioFile& file, const char* key) { return TextOf(file.GetMetaData(), key); }

    // Lists name and time in the order in which the file holds its cue points, without sorting, so
    // the expected lists also fix the reader's order. A file without cue points gives an empty
    // list.
    static CueList Cues(const AudioFile& file)
    {
        CueList list;
        if (auto* cues = dynamic_cast<CuePoints*>(file.GetCuePoints()))
            for (const Marker* cue : cues->GetList())
                list.emplace_back(cue->GetName().c_str(), cue->GetTime());
        return list;
    }

    // Gives the markers of the whole program, where cart and scot timers go in import mode, in the
    // same form as Cues so that the two can be compared alike.
    static CueList GlobalMarkers()
    {
        CueList list;
        for (const Marker* marker : Markers::Get()->GetList())
            list.emplace_back(marker->GetName().c_str(), marker->GetTime());
        return list;
    }

    // Times are expected in milliseconds. At 48000 samples a second one millisecond is 48 samples,
    // which turns 72000 samples into 1500.
    RateScope rate { 48000 };
    TempDir dir;

private:
    // The chunk handler that was installed before the test.
    AudioFileChunks* m_savedChunks = nullptr;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Cue points and labels

TEST_F(WavMetadataTest, CuePointsBeforeTheFormatAreReadOnceTheRateIsKnownAndLabelled)
{
    // The cue chunk stands before the format chunk in all three layouts. Its sample numbers cannot
    // become times until the rate is known, so the reader has to keep them: 72000 samples at 48000
    // give 1500 ms.
    const Bytes cue = Chunk("cue ", CueBody({ { 1, 0 }, { 2, 72000 } }));
    const Bytes labels = Chunk("LIST", ListBody("adtl", { Label(1, "Intro"), Label(2, "Outro") }));
    const struct {
        const char* layout;
        std::vector<Bytes> chunks;
    } cases[] = {
        { "labels after the data", { cue, Fmt(), Data(), labels } },
        { "labels between format and data", { cue, Fmt(), labels, Data() } },
        { "no labels", { cue, Fmt(), Data() } },
    };
    for (const auto& c : cases) {
        N::Ref<AudioFile> file = Open(c.chunks);
        ASSERT_TRUE(file->IsOK()) << c.layout;
        // Only the layout without labels has three chunks. Its cue points are named by their
        // identifiers, "1" and "2".
        const bool labelled = c.chunks.size() == 4;
        EXPECT_EQ(Cues(*file), (CueList { { labelled ? "Intro" : "1", 0 }, { labelled ? "Outro" : "2", 1500 } }))
            << c.layout;
    }
}

// With the sample offset at 0, the position field is used instead: 24000 samples give 500 ms.
TEST_F(WavMetadataTest, APositionStandsInForAMissingSampleOffset)
{
    N::Ref<AudioFile> file = Open({ Fmt(), Chunk("cue ", CueBody({ { 5, 24000 } }, false)), Data() });
    EXPECT_EQ(Cues(*file), (CueList { { "5", 500 } }));
}

// The search for a label's cue point goes forward from the last match and never back. With labels
// 2, 1, 3 the first names point 2, then 1 is not found after it and ends the labelling, so point 3
// keeps its number. A label with identifier 0 or an empty text is skipped without ending the
// search, which is why "Three" still arrives in the third case.
TEST_F(WavMetadataTest, LabelsAreMatchedInTheOrderOfTheCuePoints)
{
    const struct {
        const char* what;
        std::vector<Bytes> labels;
        CueList expected;
    } cases[] = {
        { "an unknown identifier ends the labelling", { Label(7, "Seven"), Label(2, "Two") },
            { { "1", 0 }, { "2", 1000 }, { "3", 2000 } } },
        { "a label before the one matched last is not found", { Label(2, "Two"), Label(1, "One"), Label(3, "Three") },
            { { "1", 0 }, { "Two", 1000 }, { "3", 2000 } } },
        { "identifier 0 and empty texts are passed over", { Label(0, "Zero"), Label(1, ""), Label(3, "Three") },
            { { "1", 0 }, { "2", 1000 }, { "Three", 2000 } } },
        { "upper-case LABL", { Chunk("LABL", Bytes { 1, 0, 0, 0, 'O', 'n', 'e', 0 }) },
            { { "One", 0 }, { "2", 1000 }, { "3", 2000 } } },
    };
    for (const auto& c : cases) {
        // The list identifier is in lower case here and in upper case in the other tests. Both
        // must be read, since the writer itself uses the lower-case form.
        N::Ref<AudioFile> file = Open({ Fmt(), Chunk("cue ", CueBody({ { 1, 0 }, { 2, 48000 }, { 3, 96000 } })),
            Chunk("list", ListBody("adtl", c.labels)), Data() });
        EXPECT_EQ(Cues(*file), c.expected) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// INFO, olym, fact

TEST_F(WavMetadataTest, InfoItemsGiveTitleArtistAndDate)
{
    // INAM: the text, its NUL and a pad byte; ICRD with a trailing blank.
    const Bytes inam = { 'I', 'N', 'A', 'M', 7, 0, 0, 0, 'S', 'h', 'o', 'w', ' ', 'A', 0, 0 };
    // The stated size of INAM is 7, six letters and the NUL, and the pad byte is not part of it.
    // If the reader did not step over that byte, it would look for IART one byte too early and
    // lose the artist and the date.
    const Bytes info = ListBody("INFO",
        { inam, Chunk("IART", Text("Ann\0", 4)), Chunk("ICRD", Text("2019-05-01 ")), Chunk("ISFT", Text("tool")) });
    N::Ref<AudioFile> file = Open({ Fmt(), Chunk("LIST", info), Data() });
    EXPECT_EQ(Meta(*file, "Title"), "Show A");
    EXPECT_EQ(Meta(*file, "Artist"), "Ann");
    EXPECT_EQ(Meta(*file, "Date"), "2019-05-01");
    // The file has no cart chunk, yet kCartChunk is expected once an INFO list has been read, next
    // to the flags for the title and the artist found.
    EXPECT_EQ(file->GetChunkFlags(), AudioFile::kReadTitle | AudioFile::kReadArtist | AudioFile::kCartChunk);

    // An item that runs past its list ends the walk; the items before it stay.
    Bytes broken = ListBody("INFO", { Chunk("INAM", Text("Kept")) });
    // The item claims 65535 bytes but only one follows. Nothing of it may be taken, so the artist
    // stays empty.
    broken.insert(broken.end(), { 'I', 'A', 'R', 'T', 0xFF, 0xFF, 0, 0, 'x' });
    file = Open({ Fmt(), Chunk("LIST", broken), Data() }, "broken.wav");
    EXPECT_EQ(Meta(*file, "Title"), "Kept");
    EXPECT_EQ(Meta(*file, "Artist"), "");
}

TEST_F(WavMetadataTest, RecorderIndexMarksAndFactLength)
{
    // Room for 17 records of 10 bytes from offset 522, each starting with a 32-bit time that is
    // already in milliseconds.
    Bytes olym(522 + 10 * 17, 0);
    // A time of 0 or 0xFFFFFFFF marks an unused record. A name is the record's place counted from
    // 1, so the skipped ones leave gaps: 2500 in the fourth record becomes "4" and 9000 in the
    // sixteenth "16". The seventeenth, with 12000, lies past the records that are read and must
    // not appear.
    const uint32_t times[17] = { 1000, 0, 0xFFFFFFFF, 2500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9000, 12000 };
    for (size_t i = 0; i < 17; ++i)
        Put32At(olym, 522 + 10 * i, times[i]);
    N::Ref<AudioFile> file = Open({ Fmt(), Chunk("olym", olym), Data() });
    EXPECT_EQ(Cues(*file), (CueList { { "1", 1000 }, { "4", 2500 }, { "16", 9000 } }));

    // A coded format takes its length from the fact chunk.
    Bytes fact;
    // 144000 samples at 48000 a second are the 3000 ms expected below. The 400 bytes of coded data
    // could not tell that length.
    Put32(fact, 48000 * 3);
    Bytes fmt = FmtBody(0x50, 2, 48000, 0);
    file = Open({ Chunk("fmt ", fmt), Chunk("fact", fact), Data() }, "mpeg.wav");
    EXPECT_EQ(file->GetLength(), 3000);
}

// ---------------------------------------------------------------------------------------------
// cart, scot, bext

namespace {

// Puts each text at its fixed offset in a body of zeros, so that short texts end with a NUL. The
// date at 452 is exactly ten characters long and the time follows at 462 without a gap, so a
// reader has to stop at the width of the field and not look for a NUL.
Bytes CartBody(const char* title)
{
    Bytes b(2048, 0);
    PutAt(b, 4, title);
    PutAt(b, 68, "Cart Artist");
    PutAt(b, 132, "CUT1");
    PutAt(b, 196, "Client");
    PutAt(b, 260, "NEWS");
    PutAt(b, 452, "2021-03-04");
    PutAt(b, 462, "10:11:12");
    PutAt(b, 488, "Studio");
    PutAt(b, 552, "2.1");
    PutAt(b, 1024, "https://example.com/a");
    return b;
}

// The timers are slots of eight bytes from offset 684: four characters of usage, then the sample
// number. Slot 1 has its usage at 692 and its number at 696. A usage shorter than four characters
// is filled with zeros here, so the tests write the blank of "INT " themselves.
void PutTimer(Bytes& cart, int index, const char* usage, uint32_t samples)
{
    PutAt(cart, 684 + 8 * size_t(index), Text(usage, 4));
    Put32At(cart, 684 + 8 * size_t(index) + 4, samples);
}

// Fills a body of 432 bytes, the smallest size that the tests expect to be read. Dates are month,
// day and year in two digits each, with the hour in a separate byte: 9 gives 09:00:00, while 128
// means that there is no hour.
Bytes ScotBody(const char* title)
{
    Bytes b(432, 0);
    PutAt(b, 4, title);
    PutAt(b, 47, "0042");
    PutAt(b, 275, "Scot Artist");
    PutAt(b, 309, "Trivia");
    PutAt(b, 65, "120521");
    b[77] = 9;
    PutAt(b, 71, "010285");
    b[78] = 128;
    PutAt(b, 346, "1999");
    // Whole seconds and hundredths are two separate numbers: 1 and 25 make 1250 ms.
    Put16At(b, 57, 1); // AUDs 1.25 s
    Put16At(b, 59, 25);
    // This one is two digits of text and not a binary number, and the year at 346 begins soon
    // after it.
    PutAt(b, 343, "03"); // INTs 3 s
    Put16At(b, 61, 20); // AUDe 20.5 s
    Put16At(b, 63, 50);
    // SEGs counts in tenths of a second, so 150 is 15 s. SEGe is a distance from SEGs in
    // hundredths: 200 adds 2 s and gives 17 s.
    Put32At(b, 84, 150); // SEGs 15 s
    Put16At(b, 92, 200); // SEGe 17 s
    return b;
}

// Only the description and the reference are filled in. The originator at 256 stays empty, so it
// must not replace one that another chunk gave.
Bytes BextBody(const char* reference, const char* description)
{
    Bytes b(602, 0);
    PutAt(b, 0, description);
    PutAt(b, 288, reference);
    return b;
}

} // namespace

TEST_F(WavMetadataTest, TheFirstChunkThatGivesATextWinsButBextAlwaysSetsItsValues)
{
    // The bext chunk comes second and still replaces the title and the identifier of the cart
    // chunk. The artist and the originator stay, as this bext body has no text for them. With this
    // reference the description is expected as the title, while the ffmpeg test, with REF123,
    // finds it under "Description".
    N::Ref<AudioFile> file = Open({ Fmt(), Chunk("cart", CartBody("Cart Title")),
        Chunk("bext", BextBody("FRDM0001", "Bext Description")), Data() });
    EXPECT_EQ(Meta(*file, "Title"), "Bext Description");
    EXPECT_EQ(Meta(*file, "Identifier"), "FRDM0001");
    EXPECT_EQ(Meta(*file, "Artist"), "Cart Artist");
    // The originator is put together from the two cart texts at 488 and 552 with a blank between
    // them.
    EXPECT_EQ(Meta(*file, "Originator"), "Studio 2.1");

    // Now scot comes first and cart may only fill what is still empty, so the cart's "CUT1" does
    // not replace the identifier "0042".
    file = Open({ Fmt(), Chunk("scot", ScotBody("Scot Title")), Chunk("cart", CartBody("Cart Title")), Data() },
        "scot-first.wav");
    EXPECT_EQ(Meta(*file, "Title"), "Scot Title");
    EXPECT_EQ(Meta(*file, "Artist"), "Scot Artist");
    EXPECT_EQ(Meta(*file, "Identifier"), "0042");
}

// The title is read in both modes. The client, the track type, the start date and the link are
// taken only in import mode, and the start date joins the separate date and time fields with a
// blank.
TEST_F(WavMetadataTest, CartFieldsBeyondTheBasicOnesOnlyWhileImporting)
{
    for (bool importing : { false, true }) {
        SetImportToSession(importing);
        N::Ref<AudioFile> file = Open({ Fmt(), Chunk("cart", CartBody("T")), Data() });
        EXPECT_EQ(Meta(*file, "Title"), "T");
        EXPECT_EQ(Meta(*file, "ClientID"), importing ? "Client" : "") << importing;
        EXPECT_EQ(Meta(*file, "TrackType"), importing ? "NEWS" : "") << importing;
        EXPECT_EQ(Meta(*file, "StartDate"), importing ? "2021-03-04 10:11:12" : "") << importing;
        EXPECT_EQ(Meta(*file, "Link"), importing ? "https://example.com/a" : "") << importing;
    }
}

// Outside import mode the timers become cue points of the file; in import mode they become global
// markers and the file gets no cue points.
TEST_F(WavMetadataTest, CartPostTimersBecomeCuePointsOrMarkers)
{
    Bytes cart = CartBody("T");
    PutTimer(cart, 0, "EOD ", 4800);
    PutTimer(cart, 1, "SEGs", 96000);
    PutTimer(cart, 2, "INT ", 48000);
    PutTimer(cart, 3, "AUDs", 0);
    N::Ref<AudioFile> file = Open({ Fmt(), Chunk("cart", cart), Data() });
    // The cue points follow the order of the slots and not of time. EOD is left out in both modes,
    // the AUDs timer at 0 is left out only here, and "INT " loses its blank. 96000 samples give
    // 2000 ms.
    EXPECT_EQ(Cues(*file), (CueList { { "SEGs", 2000 }, { "INT", 1000 } }));

    // A file told to skip the post timers before it is first opened.
    WriteFile(Path("flags.wav"), Riff({ Fmt(), Chunk("cart", cart), Data() }));
    file = N::Ref<AudioFile>(new AudioFile(UString(Path("flags.wav").c_str()), 1000, 2));
    // Must come before Open, because the timers are handled while the chunks are read. The flag
    // holds back only the timers: the title of the same chunk is still read.
    file->SetChunkFlags(AudioFile::kSkipPostTimers);
    ASSERT_TRUE(file->Open(UString(Path("flags.wav").c_str()), 0));
    EXPECT_EQ(Meta(*file, "Title"), "T");
    EXPECT_TRUE(Cues(*file).empty());

    SetImportToSession(true);
    file = Open({ Fmt(), Chunk("cart", cart), Data() }, "import.wav");
    EXPECT_TRUE(Cues(*file).empty());
    CueList markers = GlobalMarkers();
    // Sorted by time so that the comparison does not depend on the order in which Markers keeps
    // its list.
    std::sort(markers.begin(), markers.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(markers, (CueList { { "AUDs", 0 }, { "INT", 1000 }, { "SEGs", 2000 } }));
}

TEST_F(WavMetadataTest, ScotFieldsDatesAndTimers)
{
    // The file name matters: its first three characters, "ABC", are expected as the track type.
    N::Ref<AudioFile> file = Open({ Fmt(), Chunk("scot", ScotBody("Scot Title")), Data() }, "ABCfile.wav");
    EXPECT_EQ(Meta(*file, "Title"), "Scot Title");
    EXPECT_EQ(Meta(*file, "Description"), "Trivia");
    EXPECT_EQ(Meta(*file, "StartDate"), "2021-12-05 09:00:00");
    EXPECT_EQ(Meta(*file, "EndDate"), "1985-01-02");
    EXPECT_EQ(Meta(*file, "Date"), "1999");
    EXPECT_EQ(Meta(*file, "TrackType"), "ABC");
    // The timers come in the order in which the reader takes the fields, which is not the order of
    // time: AUDe at 20500 stands before SEGs at 15000.
    EXPECT_EQ(Cues(*file),
        (CueList { { "AUDs", 1250 }, { "INTs", 3000 }, { "AUDe", 20500 }, { "SEGs", 15000 }, { "SEGe", 17000 } }));

    // Texts that do not begin with a printable character are no texts; a short chunk is no scot.
    Bytes blank = ScotBody("");
    blank[4] = ' ';
    PutAt(blank, 5, "Hidden");
    // The second chunk is one byte short of 432. Were it read, its letters would show up as the
    // title that the first chunk left empty.
    file = Open({ Fmt(), Chunk("scot", blank), Chunk("scot", Bytes(431, 'x')), Data() }, "blank.wav");
    EXPECT_EQ(Meta(*file, "Title"), "");
    EXPECT_EQ(Meta(*file, "Artist"), "Scot Artist");
}

// A two-digit year is placed in the 1900s or the 2000s: 85 becomes 1985, while 80 becomes 2080 and
// 21 becomes 2021. An impossible month or day, or a field that is not filled with digits, sets no
// value at all.
TEST_F(WavMetadataTest, ScotDatesRead)
{
    const struct {
        const char* date;
        uint8_t hour;
        const char* expected;
    } cases[] = {
        { "120521", 9, "2021-12-05 09:00:00" },
        { "120585", 23, "1985-12-05 23:00:00" },
        { "120580", 128, "2080-12-05" },
        { "130521", 1, "" }, // month 13
        { "120021", 1, "" }, // day 0
        { "00", 1, "" },
    };
    for (const auto& c : cases) {
        // A new element for each case, so that a date from an earlier case cannot hide in one that
        // expects none.
        N::Ref<N::Element> meta(new MetaData());
        // The parser gets a bare pointer and no length, so the field must have its six bytes. "00"
        // is filled up with zeros for that reason.
        Bytes date = Text(c.date, 6);
        WavMetadata::ParseScotDate(meta.get(), "StartDate", date.data(), c.hour);
        EXPECT_EQ(TextOf(meta.get(), "StartDate"), c.expected) << c.date;
    }
}

// ---------------------------------------------------------------------------------------------
// Text fields of the writer

TEST(WavMetadataFields, GetTextFieldFillsFixedWidthFields)
{
    // Blanks around a text are dropped before it is cut to the width. With cut set, the last three
    // places hold dots, so ten places keep seven characters: "A title...". A second field takes
    // what follows the blank after the first one, which splits a date from its time, and it stays
    // empty when the text is short.
    N::Ref<N::Element> meta(new MetaData());
    SetText(meta.get(), "Title", "  A title that is long  ");
    SetText(meta.get(), "StartDate", "2021-03-04 10:11:12");
    SetText(meta.get(), "Short", "Ab");
    const struct {
        const char* key;
        size_t width, width2;
        bool cut;
        std::string first, second;
        bool found;
    } cases[] = {
        { "Title", 64, 0, false, "A title that is long", "", true },
        { "Title", 10, 0, false, "A title th", "", true },
        { "Title", 10, 0, true, "A title...", "", true },
        { "StartDate", 10, 8, false, "2021-03-04", "10:11:12", true },
        { "Short", 10, 8, false, "Ab", "", true },
        { "Missing", 10, 0, false, "zzzzzzzzzz", "", false },
    };
    for (const auto& c : cases) {
        // Starts with 'z' for the missing key, to show that a field is left untouched when there
        // is no value. The other cases start with zeros, as the fields of a new chunk do.
        Bytes field(c.width, 'z'), field2(8, 0);
        if (c.found)
            std::fill(field.begin(), field.end(), 0);
        const bool found = WavMetadata::GetTextField(
            meta.get(), c.key, field.data(), c.width, c.width2 ? field2.data() : nullptr, c.width2, c.cut);
        EXPECT_EQ(found, c.found) << c.key;
        // A text that fills the whole width has no NUL behind it, so the length is limited to the
        // width.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(field.data()), strnlen(reinterpret_cast<char*>(field.data()), c.width)),
            c.first)
            << c.key << c.width;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(field2.data()), strnlen(reinterpret_cast<char*>(field2.data()), 8)),
            c.second)
            << c.key;
    }
}

// The reverse of the date reader. A date without a time gives the hour 128, and a missing value
// gives six zeros and 128. A text that is no date leaves both the field and the hour as they were,
// which the starting values 'x' and 7 make visible.
TEST(WavMetadataFields, FormatScotDate)
{
    N::Ref<N::Element> meta(new MetaData());
    SetText(meta.get(), "Morning", "2021-12-05 09:00:00");
    SetText(meta.get(), "Midnight", "1985-01-02");
    SetText(meta.get(), "Nonsense", "not a date at all");
    const struct {
        const char* key;
        const char* field;
        uint8_t hour;
    } cases[] = {
        { "Morning", "120521", 9 },
        { "Midnight", "010285", 128 },
        { "Missing", "000000", 128 },
        { "Nonsense", "xxxxxx", 7 }, // untouched
    };
    for (const auto& c : cases) {
        uint8_t field[6] = { 'x', 'x', 'x', 'x', 'x', 'x' };
        uint8_t hour = 7;
        WavMetadata::FormatScotDate(meta.get(), c.key, field, &hour);
        // The six bytes have no closing NUL, so the length is given.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 6), c.field) << c.key;
        EXPECT_EQ(hour, c.hour) << c.key;
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Writes a 48 kHz stereo file of `frames` frames with the flags, metadata and cue points.
void WriteWav(const std::string& path, uint64_t frames, uint16_t flags,
    const std::vector<std::pair<const char*, const char*>>& values, const CueList& cues, uint32_t rate = 48000,
    uint32_t channels = 2, uint32_t width = 2)
{
    N::Ref<AudioFile> file(new AudioFile(UString(path.c_str()), frames, false, channels, rate, width, flags));
    ASSERT_TRUE(file->IsOK());
    // With some flags the file already has metadata of its own, as a later test shows for
    // kCartChunk. An element is added only when there is none.
    if (!values.empty() && !file->GetMetaData()) {
        N::Ref<N::Element> meta(new MetaData());
        file->SetMetaData(meta.get());
    }
    for (const auto& [key, text] : values)
        SetText(file->GetMetaData(), key, text);
    if (!cues.empty()) {
        N::Ref<CuePoints> list(new CuePoints());
        for (const auto& [name, time] : cues)
            list->Add(UString(name.c_str()), time);
        file->SetCuePoints(list.get());
    }
    // One value for each channel of each frame, interleaved, so the count is frames times
    // channels.
    std::vector<double> samples(frames * channels, 0.25);
    ASSERT_EQ(file->WriteDouble(samples.data(), frames, 0, int(channels)), frames);
    // The cue, label and broadcast chunks are written here, so the metadata and cue points have to
    // be set before this call.
    file->EndWrite(UString());
}

// The chunks after the data chunk: identifier, offset and size.
struct ChunkAt {
    std::string id;
    // Where the chunk's identifier stands. The body begins 8 bytes later.
    size_t offset;
    // The size as the header states it, without a pad byte.
    uint32_t size;
};
// Walks from offset 12, behind the RIFF header, and so also lists the chunks before the trailer.
// In a file written without flags, entry 1 is the data chunk and entry 2 the first one after it.
std::vector<ChunkAt> ChunksOf(const Bytes& b)
{
    std::vector<ChunkAt> chunks;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = Get32(b, at + 4);
        chunks.push_back({ Id(b, at), at, size });
        // A body of odd size is followed by a pad byte that its size does not count: 303 bytes
        // take up 304.
        at += 8 + size + (size & 1);
    }
    return chunks;
}

} // namespace

TEST_F(WavMetadataTest, CuePointsAreWrittenAsCueAndLabelChunks)
{
    RateScope cd(44100);
    WriteWav(Path(), 44100 * 2, 0, {}, { { "Intro", 0 }, { "Outro", 1500 } }, 44100);
    const Bytes b = ReadFile(Path());
    const std::vector<ChunkAt> chunks = ChunksOf(b);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[2].id, "cue ");
    // A count of 4 bytes and two records of 24. The body starts 8 bytes after the identifier, so
    // the first record is at 12 and the second at 36.
    EXPECT_EQ(chunks[2].size, 52u);
    EXPECT_EQ(Get32(b, chunks[2].offset + 8), 2u);
    EXPECT_EQ(Get32(b, chunks[2].offset + 12 + 4), 0u);
    // 1500 ms at 44100 samples a second are 66150. The writer puts the number into both the
    // position at +4 and the sample offset at +20, so a reader may use either.
    EXPECT_EQ(Get32(b, chunks[2].offset + 36 + 4), 66150u);
    EXPECT_EQ(Get32(b, chunks[2].offset + 36 + 20), 66150u);
    EXPECT_EQ(Id(b, chunks[2].offset + 36 + 8), "data");
    EXPECT_EQ(chunks[3].id, "list");
    EXPECT_EQ(Id(b, chunks[3].offset + 8), "adtl");
    EXPECT_EQ(Id(b, chunks[3].offset + 12), "labl");
    // The identifier, "Intro" and its NUL make 10 bytes. With the 8-byte header the next label
    // starts at 12 + 8 + 10 = 30.
    EXPECT_EQ(Get32(b, chunks[3].offset + 16), 10u);
    EXPECT_EQ(Id(b, chunks[3].offset + 30), "labl");
    EXPECT_EQ(Get32(b, chunks[3].offset + 34), 10u);
    // The label list must end exactly where the file ends, and the RIFF size must take in the
    // trailer, since it counts everything behind its own first 8 bytes.
    EXPECT_EQ(chunks[3].offset + 8 + chunks[3].size, b.size());
    EXPECT_EQ(Get32(b, 4), b.size() - 8);

    N::Ref<AudioFile> file(new AudioFile(UString(Path().c_str()), 0, 2));
    EXPECT_EQ(Cues(*file), (CueList { { "Intro", 0 }, { "Outro", 1500 } }));
    EXPECT_EQ(file->GetLength(), 2000);
}

TEST_F(WavMetadataTest, AWrittenFileReadByItsWriterKeepsItsOwnCuePointsOnce)
{
    // The object that wrote the file already holds its cue points and metadata; reopening it
    // for reading must not add the chunks it wrote a second time.
    N::Ref<AudioFile> file(new AudioFile(UString(Path().c_str()), 48000, false, 2, 48000, 2, AudioFile::kCartChunk));
    ASSERT_TRUE(file->IsOK());
    N::Ref<CuePoints> list(new CuePoints());
    list->Add(UString("Intro"), 0);
    list->Add(UString("Outro"), 500);
    file->SetCuePoints(list.get());
    // No element is set beforehand: a file created for writing with kCartChunk brings its own
    // metadata.
    SetText(file->GetMetaData(), "Title", "Written");
    std::vector<double> samples(2 * 48000, 0.25);
    ASSERT_EQ(file->WriteDouble(samples.data(), 48000, 0, 2), 48000u);
    file->EndWrite(UString());
    std::vector<int16_t> read(2 * 10);
    // Reading makes the writing object open its file again, which is the moment when chunks could
    // be added twice.
    EXPECT_EQ(file->Read(read.data(), 10, 0), 10u);
    EXPECT_EQ(Cues(*file), (CueList { { "Intro", 0 }, { "Outro", 500 } }));
    EXPECT_EQ(Meta(*file, "Title"), "Written");
}

// 3000 records take 72004 bytes in the cue chunk alone, and the label list comes on top, so a
// trailer buffer of small fixed size would fail here. All names and times have to come back in
// order.
TEST_F(WavMetadataTest, AnyNumberOfCuePointsFitsTheTrailer)
{
    CueList many;
    // The changing number of added letters gives label bodies of odd and even size, so the padding
    // between labels is tested too. The last point lies at 29990 ms, inside the 40 seconds of
    // sound.
    for (int i = 0; i < 3000; ++i)
        many.emplace_back("Cue point with a long name number " + std::to_string(i) + std::string(size_t(i % 7), 'x'),
            i * 10);
    WriteWav(Path(), 48000 * 40, AudioFile::kCartChunk, { { "Title", "Many" } }, many);
    N::Ref<AudioFile> file(new AudioFile(UString(Path().c_str()), 0, 2));
    EXPECT_EQ(Cues(*file), many);
    EXPECT_EQ(Meta(*file, "Title"), "Many");
    std::vector<int16_t> samples(2 * 10);
    // The last ten frames lie right before the trailer. They must still be readable in full.
    EXPECT_EQ(file->Read(samples.data(), 10, 48000 * 40 - 10), 10u);
}

TEST_F(WavMetadataTest, AnOddDataSizeIsPaddedBeforeTheTrailer)
{
    // 101 mono frames of three bytes make 303 bytes of sound. Without a pad byte after them, the
    // cue chunk would start at an odd offset and the walk below would miss it.
    WriteWav(Path(), 101, 0, {}, { { "Mark", 1 } }, 48000, 1, 3);
    const Bytes b = ReadFile(Path());
    const std::vector<ChunkAt> chunks = ChunksOf(b);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[1].size, 303u);
    EXPECT_EQ(chunks[2].id, "cue ");
    N::Ref<AudioFile> file(new AudioFile(UString(Path().c_str()), 0, 2));
    EXPECT_EQ(Cues(*file), (CueList { { "Mark", 1 } }));
    // The pad byte must not be taken for sound.
    EXPECT_EQ(file->GetFrameCount(), 101u);
}

TEST_F(WavMetadataTest, BroadcastChunksAreFilledAndReadBack)
{
    GetAudioFileHooks().GetCreatorName = [] { return UString("Quillstone"); };
    // Only the number at the end of this text is expected in the cart chunk's version field.
    GetWavMetadataHooks().GetProductVersion = [] { return UString("Quillstone Version 3.4.5"); };
    Markers::Get()->Add(1250, -1, "AUDs", false);
    Markers::Get()->Add(2000, -1, "INT", false);
    // Its name is not one of the timer names, so it must take no slot in the cart chunk. The names
    // around it are the ones that do.
    Markers::Get()->Add(4000, -1, "Plain marker", false);
    Markers::Get()->Add(3000, -1, "INTs", false);
    Markers::Get()->Add(15000, -1, "SEGs", false);
    Markers::Get()->Add(17000, -1, "SEGe", false);
    Markers::Get()->Add(20500, -1, "AUDe", false);
    const std::vector<std::pair<const char*, const char*>> values = {
        { "Title", "Morning News" },
        { "Artist", "Newsroom" },
        { "Identifier", "CUT42" },
        { "Description", "A description that is far too long for the scot trivia field" },
        { "ClientID", "Client 7" },
        { "TrackType", "NWS" },
        { "Classification", "News" },
        { "OutCue", "and that was" },
        { "StartDate", "2021-12-05 09:00:00" },
        { "EndDate", "2022-01-31 18:00:00" },
        { "Date", "2021-12-05" },
        { "UserDef", "user text" },
        { "Link", "https://example.com/news" },
    };
    const uint16_t flags = AudioFile::kCartChunk | AudioFile::kScotChunk | AudioFile::kBextChunk;
    // The scot reader takes the first three characters of the file name as the "TrackType".
    const std::string path = Path("NWSnews.wav");
    WriteWav(path, 48000 * 75, flags, values, {});
    const Bytes b = ReadFile(path);
    size_t cart = 0, scot = 0, bext = 0;
    for (const ChunkAt& chunk : ChunksOf(b)) {
        if (chunk.id == "cart")
            cart = chunk.offset + 8;
        if (chunk.id == "scot")
            scot = chunk.offset + 8;
        if (chunk.id == "bext")
            bext = chunk.offset + 8;
    }
    // Zero means that a chunk was not found. No body can start there, as the RIFF header comes
    // first.
    ASSERT_TRUE(cart && scot && bext);
    // The literal is split because "\01" would be read as a single octal escape. The length is
    // needed since the text starts with a NUL.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[cart]), 4), std::string("\0" "1\0\0", 4));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[cart + 488])), "Quillstone");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[cart + 552])), "3.4.5");
    EXPECT_EQ(Get32(b, cart + 680), 32767u);
    EXPECT_EQ(Id(b, cart + 684), "AUDs");
    // 1250 ms at 48000 samples a second. The shorter name "INT" is filled up to four characters
    // with a blank.
    EXPECT_EQ(Get32(b, cart + 688), 60000u);
    EXPECT_EQ(Id(b, cart + 692), "INT ");
    EXPECT_EQ(Id(b, cart + 700), "INTs");
    EXPECT_EQ(Id(b, cart + 724), "AUDe");
    // Slot 6 at 732 is the first unused one after the six timers and has to stay empty.
    EXPECT_EQ(Get32(b, cart + 732), 0u);
    // 48000 * 75 frames are 75 seconds, written as minutes and seconds and filled with a blank to
    // five characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[scot + 52]), 5), " 1:15");
    EXPECT_EQ(b[scot + 79], 'A');
    EXPECT_EQ(b[scot + 82], 'S');
    EXPECT_EQ(b[scot + 80] | b[scot + 81] << 8, 480);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[scot + 309]), 34), "A description that is far too l...");
    // The field has only four places and takes the year from the start of "Date".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[scot + 346]), 4), "2021");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[bext + 256])), "Quillstone");

    // Read back as a file the user opened and imported into the session.
    Markers::Get()->Clear();
    // Import mode makes the reader take the further cart fields and sends the timers to the global
    // markers. Those were cleared just before, so the ones found below can only come from the
    // file.
    SetImportToSession(true);
    N::Ref<AudioFile> file(new AudioFile(UString(path.c_str()), 0, 2));
    for (const auto& [key, text] : values) {
        // The bext chunk comes first and gives the current date as its "Date".
        if (std::string(key) != "Date") {
            EXPECT_EQ(Meta(*file, key), text) << key;
        }
    }
    EXPECT_EQ(Meta(*file, "Originator"), "Quillstone");
    // The timers of both chunks.
    const CueList markers = GlobalMarkers();
    // Each timer is looked up on its own instead of comparing whole lists, because cart and scot
    // both supply timers and the list may hold more than these six.
    for (const auto& expected : CueList { { "AUDs", 1250 }, { "INT", 2000 }, { "INTs", 3000 }, { "SEGs", 15000 },
             { "SEGe", 17000 }, { "AUDe", 20500 } })
        EXPECT_NE(std::find(markers.begin(), markers.end(), expected), markers.end()) << expected.first;
}

// ---------------------------------------------------------------------------------------------
// Damaged chunks and other tools' files

TEST_F(WavMetadataTest, DamagedChunksArePassedOverAndTheFileStaysUsable)
{
    // The count promises over four billion records, but the body ends after one more number, so
    // not even the first record is complete.
    Bytes hugeCount;
    Put32(hugeCount, 0xFFFFFFFF);
    Put32(hugeCount, 1);
    // The label states a size of 0xFFFFFFF0. Added to an offset in 32 bits it would wrap round to
    // a small number, so a check written that way would let it through.
    const Bytes hugeLabel = { 'a', 'd', 't', 'l', 'l', 'a', 'b', 'l', 0xF0, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0 };
    const Bytes hugeInfo = { 'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 0xFF, 0xFF, 0xFF, 0x7F, 'x' };
    // 0xFF and 0xFE never occur in UTF-8, and 0xC3 at the end is a lead byte without the byte that
    // must follow it.
    const Bytes invalidText = { 'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 4, 0, 0, 0, 0xFF, 0xFE, 'a', 0xC3 };
    const struct {
        const char* what;
        Bytes chunk;
    } cases[] = {
        { "cue count beyond the chunk", Chunk("cue ", hugeCount) },
        { "cue chunk of 3 bytes", Chunk("cue ", Bytes(3, 1)) },
        { "label size beyond the list", Chunk("LIST", hugeLabel) },
        { "INFO item size beyond the list", Chunk("LIST", hugeInfo) },
        { "INFO text that is no UTF-8", Chunk("LIST", invalidText) },
        { "LIST of 2 bytes", Chunk("LIST", Bytes { 'I', 'N' }) },
        { "scot of 10 bytes", Chunk("scot", Bytes(10, 'A')) },
        { "cart of 5 bytes", Chunk("cart", Bytes(5, 'A')) },
        { "olym without records", Chunk("olym", Bytes(530, 0xFF)) },
        { "fact of 2 bytes", Chunk("fact", Bytes(2, 0xFF)) },
        { "bext of 100 bytes", Chunk("bext", Bytes(100, 'b')) },
        { "ID32 of garbage", Chunk("ID32", Bytes(50, 0xFF)) },
        { "_PMX of garbage", Chunk("_PMX", Bytes(50, '<')) },
    };
    // Import mode lets the damaged chunks also reach the code that runs only while importing.
    SetImportToSession(true);
    for (const auto& c : cases) {
        N::Ref<AudioFile> file = Open({ Fmt(), c.chunk, Data() });
        ASSERT_TRUE(file->IsOK()) << c.what;
        std::vector<int16_t> samples(2 * 100);
        EXPECT_EQ(file->Read(samples.data(), 100, 0), 100u) << c.what;
        // Reading the known value shows that the reader stepped over the damaged chunk and found
        // the data at its right place.
        EXPECT_EQ(samples[0], 0x1111) << c.what;
    }
    // A chunk whose size runs past the end of the file, after the data: its body is what is there.
    Bytes file = Riff({ Fmt(), Data() });
    Bytes cue = Chunk("cue ", CueBody({ { 1, 4800 }, { 2, 9600 } }));
    // Offset 4 is the size field of the chunk. The number is far larger than the file.
    Put32At(cue, 4, 0x7FFFFFF0);
    // Leaves 42 of the 52 body bytes: the count, the first record and 14 bytes of the second. Only
    // the first point is whole, and its 4800 samples give 100 ms.
    cue.resize(cue.size() - 10);
    file.insert(file.end(), cue.begin(), cue.end());
    WriteFile(Path("cut.wav"), file);
    N::Ref<AudioFile> cut(new AudioFile(UString(Path("cut.wav").c_str()), 0, 2));
    EXPECT_TRUE(cut->IsOK());
    EXPECT_EQ(Cues(*cut), (CueList { { "1", 100 } }));
}

TEST_F(WavMetadataTest, ReadsTheInfoAndBroadcastChunksFfmpegWrites)
{
    // The test needs an outside program and is skipped, not failed, where that is absent.
    if (!HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    // Makes one second of a sine tone at 48000 Hz. The bext chunk is written only because
    // -write_bext asks for it; the reference passed here goes into it and is expected back as the
    // identifier.
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=1:sample_rate=48000"
                                " -ac 2 -c:a pcm_s16le -write_bext 1 -metadata title='Tool Title' -metadata artist='Tool Artist'"
                                " -metadata date=2019-05-01 -metadata description='Tool Description'"
                                " -metadata originator='Tool Origin' -metadata originator_reference=REF123 '"
        + Path() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    N::Ref<AudioFile> file(new AudioFile(UString(Path().c_str()), 0, 2));
    ASSERT_TRUE(file->IsOK());
    // The title comes from the INFO list, while the description of the bext chunk is kept apart
    // under its own key.
    EXPECT_EQ(Meta(*file, "Title"), "Tool Title");
    EXPECT_EQ(Meta(*file, "Artist"), "Tool Artist");
    EXPECT_EQ(Meta(*file, "Description"), "Tool Description");
    EXPECT_EQ(Meta(*file, "Originator"), "Tool Origin");
    EXPECT_EQ(Meta(*file, "Identifier"), "REF123");
    EXPECT_EQ(file->GetLength(), 1000);
}

// Writes the seeds of the chunk readers' fuzz target when QS_WRITE_WAVCHUNKS_SEEDS names the
// folder (Fuzz/Corpus/WavChunks): a mode byte (placement, import mode, rate), then chunks.
TEST(WavChunksSeeds, WritesTheFuzzSeedsWhenAsked)
{
    const char* folder = getenv("QS_WRITE_WAVCHUNKS_SEEDS");
    // An unset and an empty variable count alike, so an ordinary test run writes no files.
    if (!folder || !*folder)
        GTEST_SKIP() << "set QS_WRITE_WAVCHUNKS_SEEDS to a folder to write the seeds";
    Bytes cart = CartBody("Seed");
    PutTimer(cart, 0, "SEGs", 96000);
    PutTimer(cart, 1, "EOD ", 1);
    // Room for two records. The second stays 0 and so stands for an unused one.
    Bytes olym(522 + 20, 0);
    Put32At(olym, 522, 1500);
    Bytes fact;
    Put32(fact, 4800);
    // The packet has a namespace of its own and an escaped ampersand, so that a changed seed can
    // reach the handling of both.
    const std::string packet = "<x:xmpmeta><rdf:RDF><rdf:Description xmlns:radio=\"urn:example\">"
                               "<radio:Station>Alpha &amp; Omega</radio:Station></rdf:Description></rdf:RDF></x:xmpmeta>";
    const struct {
        const char* name;
        // Both seeds named for import have the 4 set in this byte.
        uint8_t mode;
        std::vector<Bytes> chunks;
    } seeds[] = {
        { "cue-before-format", 0, { Chunk("cue ", CueBody({ { 1, 0 }, { 2, 4800 } })) } },
        { "labels-after-data", 3,
            { Chunk("cue ", CueBody({ { 1, 0 }, { 2, 4800 } })),
                Chunk("LIST", ListBody("adtl", { Label(1, "Intro"), Label(2, "Outro") })) } },
        { "info", 1, { Chunk("LIST", ListBody("INFO", { Chunk("INAM", Text("Title")), Chunk("ICRD", Text("2019-05-01 ")) })) } },
        { "cart-import", 1 | 4, { Chunk("cart", cart) } },
        { "scot", 1, { Chunk("scot", ScotBody("Scot")) } },
        { "bext-cart-scot", 3, { Chunk("bext", BextBody("FRDM1", "Desc")), Chunk("cart", cart), Chunk("scot", ScotBody("S")) } },
        { "olym-fact", 1 | 8, { Chunk("olym", olym), Chunk("fact", fact) } },
        { "xmp-import", 3 | 4, { Chunk("_PMX", Bytes(packet.begin(), packet.end())) } },
    };
    for (const auto& seed : seeds) {
        // The mode byte comes first and the chunks follow directly. A seed has no RIFF header and
        // no format or data chunk of its own.
        Bytes bytes = { seed.mode };
        for (const Bytes& chunk : seed.chunks)
            bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        WriteFile(std::string(folder) + "/" + seed.name, bytes);
    }
}
