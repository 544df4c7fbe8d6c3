// Reading and filling broadcast-wave extension chunks.
#include "AudioFiles/Wave/BextChunk.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/MarkupValues.h"
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Body = std::vector<uint8_t>;

// The terminating zero is not copied, so a text can fill its field to the last byte. Shorter texts
// end at the zeros the body was made with; the body must be large enough for the text.
void PutText(Body& body, size_t at, const char* text)
{
    std::memcpy(body.data() + at, text, std::strlen(text));
}

// Low byte first. The cast to uint16_t makes negative values well defined: -2300 is 0xF704 and is
// stored as 04 F7.
void Put16(Body& body, size_t at, int v)
{
    body[at] = uint8_t(v);
    body[at + 1] = uint8_t(uint16_t(v) >> 8);
}

void Put32(Body& body, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        body[at + i] = uint8_t(v >> (8 * i));
}

// A metadata element with typed access. Has tells an absent key from one that holds an empty text
// or zero, which Text and Number alone would not show.
struct Meta {
    N::Ref<N::Element> element { new N::Element(UString("MetaData")) };
    UString Text(const char* key) const { return N::Property::ToString(element->GetValue(UString(key))); }
    double Number(const char* key) const { return N::Property::ToDouble(element->GetValue(UString(key))); }
    bool Has(const char* key) const { return element->GetValue(UString(key)) != nullptr; }
    void Set(const char* key, const char* text)
    {
        N::Ref<N::Property> v(new N::Property(text));
        element->SetValue(UString(key), v.get());
    }
    void Set(const char* key, double number)
    {
        N::Ref<N::Property> v(new N::Property(number));
        element->SetValue(UString(key), v.get());
    }
};

// The order matters: the tag resets the other fields to its defaults, and the bits come last
// because block size and byte rate are computed from the channels and rate set by then.
WaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits)
{
    WaveFormat format;
    format.SetFormatTag(1);
    format.SetChannels(channels);
    format.SetSampleRate(rate);
    format.SetBitsPerSample(bits);
    return format;
}

} // namespace

TEST(BextChunk, ReadsTextFieldsTrimmedAndDecoded)
{
    Body body(602, 0);
    // \xE9 is é in Latin-1; the metadata holds it as UTF-8, C3 A9. The blanks at both ends are
    // dropped, those inside stay.
    PutText(body, 0, "  Morning show \xE9t\xE9  ");
    PutText(body, 256, "Studio 3");
    PutText(body, 288, "ABC123");
    PutText(body, 320, "2021:03:04");
    // Date and time are separate fields at 320 and 330. The separators found there do not matter:
    // colons in the date become dashes, dashes in the time become colons, and the two are joined
    // with a comma.
    PutText(body, 330, "10-11-12");
    Meta meta;
    // The rate is state shared between calls, not an argument. Each test that depends on it sets
    // it, and 0 means that a sample count cannot be turned into a time.
    BextSampleRate() = 0;
    EXPECT_TRUE(ReadBextChunk(body.data(), body.size(), meta.element.get()));
    EXPECT_EQ(meta.Text("Description"), "Morning show \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(meta.Text("Originator"), "Studio 3");
    EXPECT_EQ(meta.Text("Identifier"), "ABC123");
    EXPECT_EQ(meta.Text("Date"), "2021-03-04, 10:11:12");
    EXPECT_FALSE(meta.Has("RefTime")) << "no rate known";
    EXPECT_FALSE(meta.Has("Loudness"));
}

// Each case fills an empty body of its own and checks one key, so a case shows a single rule and
// nothing carries over to the next. A reference starting with FRDM sends the description to Title
// and still counts as the identifier.
TEST(BextChunk, ReadsTheCasesAsListed)
{
    struct Case {
        const char* name;
        void (*fill)(Body&);
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        { "FRDM reference: the description is the title",
            [](Body& b) {
                PutText(b, 288, "FRDM0001");
                PutText(b, 0, "News");
            },
            "Title", "News" },
        { "FRDM reference is also the identifier", [](Body& b) { PutText(b, 288, "FRDM0001"); }, "Identifier",
            "FRDM0001" },
        { "date without time", [](Body& b) { PutText(b, 320, "2021:03:04"); }, "Date", "2021-03-04" },
        { "a full 32-byte originator",
            [](Body& b) {
                // The 32 characters take all of 256 to 287 with no zero behind them. The X at 288
                // belongs to the next field and would show up in the result if the reader went
                // past the field's end.
                PutText(b, 256, "0123456789abcdef0123456789ABCDEF");
                PutText(b, 288, "X");
            },
            "Originator", "0123456789abcdef0123456789ABCDEF" },
    };
    for (const Case& c : cases) {
        Body body(602, 0);
        c.fill(body);
        Meta meta;
        EXPECT_TRUE(ReadBextChunk(body.data(), body.size(), meta.element.get())) << c.name;
        EXPECT_EQ(meta.Text(c.key), c.text) << c.name;
    }
    // A time with an empty date stores nothing; nor does a body shorter than 602 bytes.
    Body timeOnly(602, 0);
    PutText(timeOnly, 330, "10:11:12");
    Meta meta;
    // The result says whether anything was stored, so a valid body with nothing of use gives false
    // just as a short one does.
    EXPECT_FALSE(ReadBextChunk(timeOnly.data(), timeOnly.size(), meta.element.get()));
    EXPECT_FALSE(meta.Has("Date"));
    Body tooShort(601, 0);
    PutText(tooShort, 0, "x");
    EXPECT_FALSE(ReadBextChunk(tooShort.data(), tooShort.size(), meta.element.get()));
    EXPECT_FALSE(meta.Has("Description"));
    Body blank(602, 0);
    PutText(blank, 0, "   ");
    EXPECT_FALSE(ReadBextChunk(blank.data(), blank.size(), meta.element.get())) << "blank text is not stored";
}

TEST(BextChunk, ReadsTheTimeReferenceAtTheFileRate)
{
    Body body(602, 0);
    // 172800000 samples at 48000 a second are one hour, expected as 3600000 ms.
    Put32(body, 338, 48000u * 3600);
    Meta meta;
    BextSampleRate() = 48000;
    EXPECT_TRUE(ReadBextChunk(body.data(), body.size(), meta.element.get()));
    N::Property* value = meta.element->GetValue(UString("RefTime"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetType(), GetTimeType());
    EXPECT_EQ(N::Property::ToInt(value), 3600000);

    // The high half counts too.
    Body far(602, 0);
    // The reference is 64 bits wide, low half at 338 and high half at 342. A 1 here means 2^32
    // samples, which at 48000 are 89478485 ms with the fraction cut.
    Put32(far, 342, 1);
    Meta farMeta;
    EXPECT_TRUE(ReadBextChunk(far.data(), far.size(), farMeta.element.get()));
    EXPECT_EQ(
        N::Property::ToInt(farMeta.element->GetValue(UString("RefTime"))), int(4294967296ull * 1000 / 48000));
    // Put back to unknown, so that the rate does not reach tests that run later.
    BextSampleRate() = 0;
}

// The same body is read twice and only the version at 346 changes, so the version alone decides
// whether the loudness counts. The fields are signed 16-bit hundredths: -2300 reads as -23.0 and
// 520 as 5.2.
TEST(BextChunk, ReadsLoudnessOfVersionTwoOnly)
{
    Body body(602, 0);
    Put16(body, 412, -2300);
    Put16(body, 414, 520);
    Put16(body, 416, -100);
    Put16(body, 418, -1800);
    Put16(body, 420, -2000);
    Put16(body, 346, 1);
    Meta v1;
    EXPECT_FALSE(ReadBextChunk(body.data(), body.size(), v1.element.get()));
    EXPECT_FALSE(v1.Has("Loudness"));
    Put16(body, 346, 2);
    Meta v2;
    EXPECT_TRUE(ReadBextChunk(body.data(), body.size(), v2.element.get()));
    EXPECT_DOUBLE_EQ(v2.Number("Loudness"), -23.0);
    EXPECT_DOUBLE_EQ(v2.Number("LoudnessRange"), 5.2);
    EXPECT_DOUBLE_EQ(v2.Number("TruePeak"), -1.0);
    EXPECT_DOUBLE_EQ(v2.Number("MaxMomentary"), -18.0);
    EXPECT_DOUBLE_EQ(v2.Number("MaxShortTerm"), -20.0);
}

// The title fills the description field when there is no Description. Text is written as Latin-1,
// so é becomes the one byte E9 and the euro sign a question mark; that loss is still there when
// the chunk is read back.
TEST(BextChunk, WritesFieldsAndLoudnessThatReadBack)
{
    Meta meta;
    meta.Set("Title", "Evening \xC3\xA9\xE2\x82\xAC"); // é and a euro sign beyond Latin-1
    meta.Set("Identifier", "ID-42");
    meta.Set("Loudness", -23.0);
    // Finer than the chunk can hold: -1.004 is stored as -100 hundredths and reads back as -1.0.
    meta.Set("TruePeak", -1.004);
    // The originator comes from this hook, not from the metadata. The hook is shared, so it is
    // cleared after the write.
    GetAudioFileHooks().GetCreatorName = [] { return UString("Quillstone"); };
    Body body(858, 0);
    ASSERT_TRUE(WriteBextChunk(body.data(), body.size(), meta.element.get(), Pcm(2, 44100, 16)));
    GetAudioFileHooks().GetCreatorName = nullptr;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(body.data()), 10), "Evening \xE9?");
    EXPECT_EQ(body[10], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(body.data() + 256)), "Quillstone");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(body.data() + 288)), "ID-42");
    // The writer puts in the current form of separators: a dash after the four digits of the year
    // at 320, a colon after the hour at 330.
    EXPECT_EQ(body[324], '-');
    EXPECT_EQ(body[332], ':');
    // Having loudness to write is what raises the version to 2; the reader ignores the values
    // otherwise.
    EXPECT_EQ(body[346], 2);
    EXPECT_EQ(int16_t(body[412] | body[413] << 8), -2300);
    EXPECT_EQ(int16_t(body[416] | body[417] << 8), -100);
    EXPECT_EQ(int16_t(body[414] | body[415] << 8), 0) << "absent keys stay zero";
    // The coding history starts right after the 602 fixed bytes. B is in bits per second: 44100 *
    // 2 * 16 = 1411200.
    EXPECT_EQ(
        std::string(reinterpret_cast<char*>(body.data() + 602)), "A=PCM,F=44100,B=1411200,W=16,M=stereo");

    Meta back;
    BextSampleRate() = 0;
    EXPECT_TRUE(ReadBextChunk(body.data(), body.size(), back.element.get()));
    EXPECT_EQ(back.Text("Description"), "Evening \xC3\xA9?");
    EXPECT_EQ(back.Text("Originator"), "Quillstone");
    EXPECT_DOUBLE_EQ(back.Number("Loudness"), -23.0);
    EXPECT_DOUBLE_EQ(back.Number("TruePeak"), -1.0);
}

// The body's size decides what is written. Below 602 bytes nothing is touched; up to 666 the fixed
// fields are filled and the history is left out; from 667, with 65 bytes behind the fixed part,
// the history is written too.
TEST(BextChunk, WritingFollowsTheBodySize)
{
    Meta meta;
    meta.Set("Description", "Desc");
    Body small(601, 0xAA);
    EXPECT_FALSE(WriteBextChunk(small.data(), small.size(), meta.element.get(), Pcm(1, 48000, 24)));
    EXPECT_EQ(small, Body(601, 0xAA)) << "left untouched";
    Body noHistory(666, 0);
    EXPECT_TRUE(WriteBextChunk(noHistory.data(), noHistory.size(), meta.element.get(), Pcm(1, 48000, 24)));
    EXPECT_EQ(noHistory[602], 0);
    EXPECT_EQ(noHistory[346], 1) << "version 1 without loudness";
    Body history(667, 0);
    EXPECT_TRUE(WriteBextChunk(history.data(), history.size(), meta.element.get(), Pcm(1, 48000, 24)));
    // The body ends 65 bytes after the start of the history, so strnlen keeps the search for a
    // zero inside it.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(history.data() + 602),
                  strnlen(reinterpret_cast<char*>(history.data() + 602), 65)),
        "A=PCM,F=48000,B=1152000,W=24,M=mono");
    WaveFormat mpeg;
    mpeg.SetFormatTag(0x50);
    mpeg.SetChannels(2);
    mpeg.SetSampleRate(48000);
    mpeg.SetBitRate(256000);
    Body mp2(858, 0);
    // The metadata may be null; the history comes from the format alone. No bits were set, hence
    // W=0, and B is the bit rate as given.
    EXPECT_TRUE(WriteBextChunk(mp2.data(), mp2.size(), nullptr, mpeg));
    EXPECT_EQ(
        std::string(reinterpret_cast<char*>(mp2.data() + 602)), "A=MPEG1L2,F=48000,B=256000,W=0,M=stereo");
}
