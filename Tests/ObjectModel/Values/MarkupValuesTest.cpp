#include "ObjectModel/Values/MarkupValues.h"

#include "ConvertFromText.h"

#include <gtest/gtest.h>

using N::Property;
using N::Ref;

TEST(MarkupTime, ReadsDurations)
{
    const struct {
        const char* text;
        int ms;
    } cases[] = {
        { "1:30", 90000 }, { "1:02:03.5", 3723500 }, { "PT2.25S", 2250 }, { "0.1234", 123 }, { "0.12345", 123 },
        { "0.123456", 123 }, { "0.1234567", 0 }, { "5", 5000 }, { "0:05", 5000 }, { "1.05", 1050 },
        // Longer than an int of milliseconds holds: the longest there is, never an overflow.
        { "15::::::::::::", 2147483000 }, { "99999999999999999999:00:00.5", 2147483500 },
        { "-99999999999:00", -2147483000 }, { "1.99999999999999999999999", 1000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Property::ToInt(ConvertFromText(GetTimeType(), c.text).get()), c.ms) << c.text;
}

TEST(MarkupTime, WritesItsOwnForm)
{
    const struct {
        int ms;
        const char* text;
    } cases[] = {
        { 5000, "0:05" }, { 5500, "5.500" }, { 65000, "1:05" }, { 59000, "0:59" }, { 59001, "59.001" },
        { 3723004, "1:02:03.004" }, { 3723000, "1:02:03" }, { 65500, "1:05.500" },
    };
    for (const auto& c : cases) {
        Time time(c.ms);
        EXPECT_STREQ(Property::ToString(&time).c_str(), c.text) << c.ms;
        EXPECT_EQ(Property::ToInt(ConvertFromText(GetTimeType(), c.text).get()), c.ms) << c.text;
    }
}

TEST(MarkupDate, RoundTripsTheCalendarDay)
{
    Ref<Property> date = ConvertFromText(GetDateType(), "2021-03-04");
    EXPECT_STREQ(Property::ToString(date.get()).c_str(), "2021-03-04");
    EXPECT_EQ(Property::ToInt(ConvertFromText(GetDateType(), "1970-01-01").get()), 1);
    EXPECT_EQ(Property::ToInt(ConvertFromText(GetDateType(), "1970-01-02").get()), 2);
    EXPECT_STREQ(Property::ToString(ConvertFromText(GetDateType(), "2020").get()).c_str(), "2020-01-01");
    EXPECT_EQ(Property::ToInt(ConvertFromText(GetDateType(), "1960-05-05").get()), 1);
    EXPECT_EQ(Property::ToInt(ConvertFromText(GetDateType(), "2100-01-01").get()), 1);
}

TEST(MarkupUri, ResolvesAgainstItsBase)
{
    Uri* base = new Uri(UString("/Users/x/doc"));
    Uri::SetCurrentBase(base);
    Ref<Property> relative = ConvertFromText(GetUriType(), "img/a.png");
    auto* uri = static_cast<Uri*>(relative.get());
    EXPECT_STREQ(uri->GetAbsolutePath().c_str(), "/Users/x/doc/img/a.png");
    EXPECT_STREQ(static_cast<Uri*>(ConvertFromText(GetUriType(), "C:/a.png").get())->GetAbsolutePath().c_str(), "C:/a.png");
    EXPECT_STREQ(static_cast<Uri*>(ConvertFromText(GetUriType(), "/a.png").get())->GetAbsolutePath().c_str(), "/a.png");
    EXPECT_STREQ(Property::ToString(uri).c_str(), "img/a.png");
    // The base outlives its last Uri; releasing it restores the previous base.
    base->Release();
    EXPECT_EQ(Uri::GetCurrentBase(), base);
    relative.Reset();
    EXPECT_EQ(Uri::GetCurrentBase(), nullptr);
    Ref<Property> number(new Property(5));
    Property* same = GetUriType()->Convert(number.get());
    EXPECT_EQ(same, number.get()); // values that are not text pass unchanged
}

TEST(MarkupUri, ABaseScopeGivesItsFolderToTheUrisMadeInsideIt)
{
    EXPECT_STREQ(UriBaseScope::FolderOf(UString("/doc/views/Main.xaml")).c_str(), "/doc/views");
    EXPECT_STREQ(UriBaseScope::FolderOf(UString("Themes/Dark.xaml")).c_str(), "Themes");
    EXPECT_STREQ(UriBaseScope::FolderOf(UString("Main.xaml")).c_str(), "");

    Ref<Property> before, outer, inner, after;
    {
        UriBaseScope document(UString("/doc"));
        outer = ConvertFromText(GetUriType(), "data.xml");
        {
            // A file read while the document loads has its own folder, then the document's
            // folder is current again.
            UriBaseScope nested(UString("/doc/sub"));
            inner = ConvertFromText(GetUriType(), "data.xml");
        }
        after = ConvertFromText(GetUriType(), "later.xml");
    }
    before = ConvertFromText(GetUriType(), "plain.xml");
    EXPECT_STREQ(static_cast<Uri*>(outer.get())->GetAbsolutePath().c_str(), "/doc/data.xml");
    EXPECT_STREQ(static_cast<Uri*>(inner.get())->GetAbsolutePath().c_str(), "/doc/sub/data.xml");
    EXPECT_STREQ(static_cast<Uri*>(after.get())->GetAbsolutePath().c_str(), "/doc/later.xml");
    EXPECT_STREQ(static_cast<Uri*>(before.get())->GetAbsolutePath().c_str(), "plain.xml");
    EXPECT_EQ(Uri::GetCurrentBase(), nullptr);
    // The Uris keep their base alive after the scope; an empty folder leaves texts as they are.
    EXPECT_STREQ(static_cast<Uri*>(inner.get())->GetBase()->GetText().c_str(), "/doc/sub");
    UriBaseScope empty{UString()};
    EXPECT_STREQ(static_cast<Uri*>(ConvertFromText(GetUriType(), "x.png").get())->GetAbsolutePath().c_str(), "x.png");
}

TEST(ByteArray, HexText)
{
    Ref<Property> bytes = ConvertFromText(N::GetByteArrayType(), " 0aFF ");
    ASSERT_TRUE(bytes);
    auto* array = static_cast<N::ByteArray*>(bytes.get());
    ASSERT_EQ(array->GetSize(), 2u);
    EXPECT_EQ(array->GetData()[0], 0x0A);
    EXPECT_EQ(array->GetData()[1], 0xFF);
    EXPECT_STREQ(Property::ToString(array).c_str(), "0AFF");
    EXPECT_FALSE(ConvertFromText(N::GetByteArrayType(), "0g1"));
    EXPECT_FALSE(ConvertFromText(N::GetByteArrayType(), "a"));
    Ref<Property> odd = ConvertFromText(N::GetByteArrayType(), "abc");
    ASSERT_TRUE(odd);
    EXPECT_EQ(static_cast<N::ByteArray*>(odd.get())->GetSize(), 1u);
    N::ByteArray empty(nullptr, 0);
    EXPECT_STREQ(Property::ToString(&empty).c_str(), "");
}
