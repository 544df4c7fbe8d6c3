#include "Foundation/Text/TimeText.h"
#include "Foundation/Text/UString.h"

#include "Support/ScopedEnv.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <clocale>
#include <cstdio>
#include <cwctype>
#include <langinfo.h>
#include <thread>

TEST(TimeText, FormatsMilliseconds)
{
    const struct {
        int ms;
        const char* text;
    } cases[] = {
        { 0, "00.000" }, { 3004, "03.004" }, { 59999, "59.999" }, { 60000, "01:00.000" },
        { 123004, "02:03.004" }, { 3599999, "59:59.999" }, { 3600000, "1:00:00.000" },
        { 3723004, "1:02:03.004" }, { 360000000, "100:00:00.000" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatMilliseconds(c.ms), c.text) << c.ms;
        EXPECT_EQ(ParseMilliseconds(c.text), c.ms) << c.text;
    }
}

TEST(TimeText, ParsesMilliseconds)
{
    const struct {
        const char* text;
        int ms;
    } cases[] = {
        { "", 0 }, { "75", 75000 }, { "1:05", 65000 }, { "2:03:04.005", 7384005 }, { "12.345678", 12346 },
        { ".250", 0 }, { "12.5", 12005 }, { "1.0042", 1004 }, { "90:00.000", 5400000 }, { "x", 0 },
        { " 7.1", 7001 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseMilliseconds(c.text), c.ms) << c.text;
}

// The UTF-8 readers take views that need not end where the text does.
TEST(TimeText, ReadsViewsOfLongerText)
{
    const std::string text = "01:02.50099|0x10|2,5|00000000000000000000000000000007.250|1:2:3.4567891";
    EXPECT_EQ(ParseMillisecondsUtf8(std::string_view(text).substr(0, 9)), 62500);
    EXPECT_EQ(ParseMillisecondsUtf8(std::string_view(text).substr(0, 5)), 62000);
    EXPECT_EQ(ParseMillisecondsUtf8(std::string_view(text).substr(0, 11)), 62500) << "up to five digits: the first three";
    EXPECT_EQ(ParseIntegerUtf8(std::string_view(text).substr(12, 4)), 16);
    EXPECT_EQ(ParseIntegerUtf8(std::string_view(text).substr(12, 3)), 1);
    EXPECT_DOUBLE_EQ(ParseDoubleUtf8(std::string_view(text).substr(17, 3)), 2.5);
    EXPECT_EQ(ParseMillisecondsUtf8(std::string_view(text).substr(21, 36)), 7250) << "longer than any time";
    EXPECT_EQ(ParseMillisecondsUtf8(std::string_view(text).substr(58)), 3723457);
    EXPECT_EQ(ParseMillisecondsUtf8(std::string_view("3.5\0junk", 8)), 3005) << "a terminator ends the text";
}

TEST(TimeText, ParsesNumbers)
{
    EXPECT_EQ(ParseInteger("0x1F"), 31);
    EXPECT_EQ(ParseInteger("  -42abc"), -42);
    EXPECT_EQ(ParseInteger("junk"), 0);
    EXPECT_EQ(ParseInteger("4294967297"), 1); // truncated to 32 bits
    EXPECT_DOUBLE_EQ(ParseDouble("3,5"), 3.5);
    EXPECT_DOUBLE_EQ(ParseDouble("3.5"), 3.5);
    EXPECT_DOUBLE_EQ(ParseDouble(",5"), 0.0);
    EXPECT_DOUBLE_EQ(ParseDouble("-2.25dB"), -2.25);
    EXPECT_DOUBLE_EQ(ParseDouble("none"), 0.0);
    EXPECT_DOUBLE_EQ(ParseDouble("1e999"), 0.0);
}

// A locale whose decimal separator is a comma, where the machine has one.
static const char* CommaLocale()
{
    for (const char* name : { "de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8" }) {
        if (setlocale(LC_NUMERIC, name)) {
            char buffer[16];
            snprintf(buffer, sizeof buffer, "%.1f", 1.5);
            if (buffer[1] == ',')
                return name;
        }
    }
    return nullptr;
}

// Inside a scope numbers use "." even where the process locale (a decimal-comma locale, where
// the machine has one) says otherwise.
TEST(TimeText, LocaleScopeFormatsWithPoint)
{
    CommaLocale();
    {
        CLocaleScope outer;
        CLocaleScope inner;
        char buffer[16];
        snprintf(buffer, sizeof buffer, "%.1f", 2.5);
        EXPECT_STREQ(buffer, "2.5");
        EXPECT_DOUBLE_EQ(strtod("2.5", nullptr), 2.5);
    }
    // Another thread has its own scope.
    std::thread([] {
        CLocaleScope scope;
        char buffer[16];
        snprintf(buffer, sizeof buffer, "%.1f", 0.5);
        EXPECT_STREQ(buffer, "0.5");
    }).join();
    EXPECT_DOUBLE_EQ(ParseDouble("4,25"), 4.25);
    setlocale(LC_NUMERIC, "C");
}

TEST(TimeText, ParsesDates)
{
    wxDateTime year = ParseDate(UString("2019"));
    EXPECT_EQ(year.GetYear(), 2019);
    EXPECT_EQ(year.GetMonth(), wxDateTime::Jan);
    EXPECT_EQ(year.GetDay(), 1);
    EXPECT_EQ(year.GetHour(), 0);
    wxDateTime month = ParseDate(UString("1987-11"));
    EXPECT_EQ(month.GetYear(), 1987);
    EXPECT_EQ(month.GetMonth(), wxDateTime::Nov);
    EXPECT_EQ(month.GetDay(), 1);

    wxDateTime ymd = ParseDate(UString("2021-03-04"));
    EXPECT_EQ(ymd.GetYear(), 2021);
    EXPECT_EQ(ymd.GetMonth(), wxDateTime::Mar);
    EXPECT_EQ(ymd.GetDay(), 4);
    wxDateTime full = ParseDate(UString("2021-03-04T05:06:07"));
    EXPECT_EQ(full.GetHour(), 5);
    EXPECT_EQ(full.GetSecond(), 7);
    wxDateTime rfc = ParseDate(UString("Tue, 10 Jun 2003 04:00:00 GMT"));
    EXPECT_EQ(rfc.GetYear(), 2003);
    // "1887" is no year form; it falls through to the present.
    EXPECT_EQ(ParseDate(UString("1887")).GetYear(), wxDateTime::Now().GetYear());

    wxDateTime date;
    EXPECT_FALSE(ParseDateYMD(date, "2021-03-04x"));
    EXPECT_FALSE(date.IsValid());
    EXPECT_TRUE(ParseDateYMD(date, "2021-03-04"));
    EXPECT_EQ(FormatDateYMD(date), "2021-03-04");
}

TEST(TimeText, FormatsDates)
{
    wxDateTime date(4, wxDateTime::Mar, 2021, 5, 6, 7);
    wxString rfc = FormatDateRFC822(date);
    EXPECT_TRUE(rfc.StartsWith("Thu, 04 Mar 2021 05:06:07 ")) << rfc;
    wxDateTime today = wxDateTime::Now().ResetTime();
    EXPECT_EQ(FormatRelativeDate(today), "Today");
    EXPECT_EQ(FormatRelativeDate(today - wxDateSpan::Day()), "Yesterday");
    EXPECT_EQ(FormatRelativeDate(date), FormatDateLocale(date));
}

TEST(TimeText, Clocks)
{
    uint32_t a = GetTimeMs();
    uint32_t b = GetTimeMs();
    EXPECT_LT(uint32_t(b - a), 1000u);
    int64_t ticks = GetCurrentTimeTicks();
    EXPECT_LT(std::llabs(ticks - wxDateTime::Now().GetValue().GetValue()), 2000);
    (void)GetSystemTimeMs();
}

// A bare system runs with the "C" locale; text must still be read as UTF-8 there.
TEST(TimeText, ProcessLocaleReadsTextAsUtf8AndNumbersAsC)
{
    for (const char* user : { "C", "POSIX", "C.UTF-8" }) {
        {
            ScopedEnv all("LC_ALL", user);
            InitProcessLocale();
            EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8") << user;
            EXPECT_EQ(wxString("Kapit\xc3\xa4n").length(), 7u) << user;
            EXPECT_EQ(towupper(L'\u00e4'), wint_t(L'\u00c4')) << user;
            EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C") << user;
        }
        InitProcessLocale();
    }
}
