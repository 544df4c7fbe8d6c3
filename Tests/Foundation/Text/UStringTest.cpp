#include "Foundation/Text/UString.h"

#include <gtest/gtest.h>
#include <wx/arrstr.h>
#include <wx/string.h>

#include <string>

TEST(UString, EmptyForms)
{
    const char* none = nullptr;
    for (const UString& s : { UString(), UString(""), UString(none), UString('\0'), UString("abc", 0),
             UString(L""), UString(wxString()) }) {
        EXPECT_EQ(s.GetData(), nullptr);
        EXPECT_STREQ(s.c_str(), "");
        EXPECT_TRUE(s == none);
        EXPECT_FALSE(s == ""); // only a null C string equals the empty string
    }
    EXPECT_FALSE(UString("a") == none);
}

TEST(UString, CopiesShareUntilWritten)
{
    UString a("hello");
    UString b = a;
    EXPECT_EQ(a.GetData(), b.GetData());
    b += '!';
    EXPECT_NE(a.GetData(), b.GetData());
    EXPECT_STREQ(a.c_str(), "hello");
    EXPECT_STREQ(b.c_str(), "hello!");
    UString c = a;
    c[0] = 'j';
    EXPECT_STREQ(a.c_str(), "hello");
    EXPECT_STREQ(c.c_str(), "jello");
}

TEST(UString, WholePiecesShareTheRecord)
{
    UString s("whole text");
    EXPECT_EQ(s.Mid(0, s.Length()).GetData(), s.GetData());
    EXPECT_EQ(s.Mid(0).GetData(), s.GetData());
    EXPECT_EQ(s.Left(100).GetData(), s.GetData());
    EXPECT_EQ(s.Left(s.Length()).GetData(), s.GetData());
    EXPECT_EQ(s.BeforeFirst('#').GetData(), s.GetData());
}

TEST(UString, EqualityRules)
{
    UString remove("x");
    remove.Remove(0, 1); // leaves a record of length 0
    ASSERT_NE(remove.GetData(), nullptr);
    EXPECT_FALSE(remove == UString()); // exactly one is the null pointer
    EXPECT_TRUE(remove == nullptr);
    EXPECT_TRUE(remove.IsEmpty());
    EXPECT_TRUE(UString("abc") == UString("abc"));
    EXPECT_FALSE(UString("abc") == UString("abd"));
    EXPECT_TRUE(UString("caf\xc3\xa9") == wxString::FromUTF8("caf\xc3\xa9"));
    EXPECT_FALSE(UString("ab") == wxString("abc"));
    EXPECT_TRUE(UString() == wxString());
    EXPECT_TRUE(UString("HeLLo").IsSameAsNoCase("hello"));
    EXPECT_TRUE(UString().IsSameAsNoCase(nullptr));
    EXPECT_TRUE(UString().IsSameAsNoCase(""));
}

// Two records of the same length are compared byte for byte, whatever the length and wherever
// the one byte that differs lies.
TEST(UString, RecordsOfOneLengthDifferAtAnyByte)
{
    for (size_t length = 1; length <= 20; ++length) {
        const std::string text(length, 'a');
        EXPECT_TRUE(UString(text.c_str()) == UString(text.c_str())) << length;
        for (size_t at = 0; at < length; ++at) {
            std::string other = text;
            other[at] = 'b';
            EXPECT_FALSE(UString(text.c_str()) == UString(other.c_str())) << length << " at " << at;
        }
    }
}

TEST(UString, Matches)
{
    const struct {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        { "take.wav", "*.wav", true },
        { "take.wav.bak", "*.wav", false },
        { "a.wav.wav", "*.wav", false }, // no backtracking: the first occurrence decides
        { "abc", "a?c", true },
        { "ac", "a?c", false },
        { "abcd", "a?c", false },
        { "", "*", false },
        { "anything", "*", true },
        { "abc", "abc", true },
        { "abc", "ab", false },
        { "abc", "abc*", false },
        { "name.txt", "name.*", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(UString(c.text).Matches(UString(c.pattern)), c.match) << c.text << " ~ " << c.pattern;
}

TEST(UString, Search)
{
    UString s("a,b;c,d");
    EXPECT_EQ(s.Find(','), 1);
    EXPECT_EQ(s.Find(',', true), 5);
    EXPECT_EQ(s.Find('x'), -1);
    EXPECT_EQ(s.Find("b;c"), 2);
    EXPECT_EQ(s.Find(";,", true), 5);
    EXPECT_EQ(s.Find(',', size_t(2)), 5);
    EXPECT_EQ(s.Find("c,", size_t(3)), 4);
    EXPECT_EQ(s.FindFirstOf(UString(";")), 3);
    EXPECT_EQ(s.FindFirstOf(UString()), -1);
    EXPECT_EQ(UString().Find("a"), -1);
    EXPECT_TRUE(s.Contains("b;"));
    EXPECT_FALSE(s.Contains('\0'));
    EXPECT_FALSE(UString().Contains("a"));
    UString rest;
    EXPECT_TRUE(s.StartsWith("a,", &rest));
    EXPECT_STREQ(rest.c_str(), "b;c,d");
    EXPECT_FALSE(UString().StartsWith(""));
}

TEST(UString, Pieces)
{
    UString s("path/to/file.ext");
    EXPECT_STREQ(s.BeforeFirst('/').c_str(), "path");
    EXPECT_STREQ(s.BeforeLast('/').c_str(), "path/to");
    EXPECT_STREQ(s.AfterFirst('/').c_str(), "to/file.ext");
    EXPECT_STREQ(s.AfterLast('/').c_str(), "file.ext");
    EXPECT_STREQ(s.AfterLast('#').c_str(), "");
    EXPECT_STREQ(s.Right(3).c_str(), "ext");
    EXPECT_EQ(s.Right(0).GetData(), nullptr);
    EXPECT_STREQ(s.Mid(5, 2).c_str(), "to");
    EXPECT_STREQ(s.Mid(13, 100).c_str(), "ext");
    EXPECT_EQ(s.Mid(16).GetData(), nullptr);
    EXPECT_STREQ(s.Left(4).c_str(), "path");
}

TEST(UString, TrimKeepsBytesAbove127)
{
    UString s("\x01 caf\xc3\xa9 \t");
    EXPECT_STREQ(s.Trimmed(7).c_str(), "caf\xc3\xa9");
    EXPECT_STREQ(s.Trimmed(3).c_str(), "\x01 caf\xc3\xa9");
    EXPECT_STREQ(UString("  x  ").Trimmed(1).c_str(), "x  ");
    EXPECT_STREQ(UString("  x  ").Trimmed(2).c_str(), "  x");
    UString t("  y ");
    EXPECT_STREQ(t.Trim(false).c_str(), "y ");
    EXPECT_STREQ(t.c_str(), "y ");
}

TEST(UString, LowerUpperAcrossUtf8)
{
    EXPECT_STREQ(UString("Caf\xc3\x89").Lower().c_str(), "caf\xc3\xa9");
    EXPECT_STREQ(UString("abc").Upper().c_str(), "ABC");
}

TEST(UString, Ellipsize)
{
    std::string eighty(80, 'a');
    UString s(eighty.c_str());
    EXPECT_EQ(s.Ellipsize(80).GetData(), s.GetData());
    UString longer((eighty + "b").c_str());
    EXPECT_EQ(std::string(longer.Ellipsize(80).c_str()), eighty + "...");
    // The cut moves back to the last ASCII byte at or before n, never into a character.
    UString accent("ab\xc3\xa9xyz");
    EXPECT_STREQ(accent.Ellipsize(3).c_str(), "a...");
    EXPECT_STREQ(accent.Ellipsize(4).c_str(), "ab\xc3\xa9...");
}

TEST(UString, ReplaceResumesAfterInsertedText)
{
    UString s("aab");
    s.Replace("ab", "b");
    EXPECT_STREQ(s.c_str(), "ab");
    UString same("one two one");
    UString shared = same;
    same.Replace("one", "ONE");
    EXPECT_STREQ(same.c_str(), "ONE two ONE");
    EXPECT_STREQ(shared.c_str(), "one two one");
    UString grow("x.x");
    grow.Replace(".", "...");
    EXPECT_STREQ(grow.c_str(), "x...x");
    UString unchanged("abc");
    unchanged.Replace("", "z");
    EXPECT_STREQ(unchanged.c_str(), "abc");
    UString bytes("a-b-c");
    bytes.Replace('-', '+');
    EXPECT_STREQ(bytes.c_str(), "a+b+c");
}

TEST(UString, ExtractValue)
{
    const struct {
        const char* text;
        const char* key;
        const char* value;
    } cases[] = {
        { "a=1,b=2", "b", "2" },
        { "name:\"say \\\"hi\\\"\",x=1", "name", "say \\\"hi\\\"" },
        { "k=,next=1", "k", "" },
        { "kx=1;k=2", "k", "2" },
        { "key", "key", "" },
        { "x=\"open", "x", "open" },
        { "nothing here", "k", "" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ(UString(c.text).ExtractValue(UString(c.key)).c_str(), c.value) << c.text;
}

TEST(UString, FormatAndPrintf)
{
    EXPECT_STREQ(UString::Format("%d-%s", 7, "x").c_str(), "7-x");
    std::string big(2000, 'z');
    EXPECT_EQ(std::string(UString::Format("%s!", big.c_str()).c_str()), big + "!");
    EXPECT_EQ(UString::Format("%s", "").GetData(), nullptr);
    UString p;
    EXPECT_EQ(p.Printf("%s", big.c_str()), 2000);
    EXPECT_EQ(p.Length(), 2000u);
    EXPECT_EQ(p.Printf("%s", ""), 0);
    EXPECT_TRUE(p.IsEmpty());
}

TEST(UString, AppendPrependConcat)
{
    UString s;
    s += "ab";
    s += 'c';
    s += nullptr;
    s.Prepend(UString("x"));
    EXPECT_STREQ(s.c_str(), "xabc");
    s.Prepend(s);
    EXPECT_STREQ(s.c_str(), "xabcxabc");
    EXPECT_STREQ((UString("a") + 'b' + UString("c") + "d").c_str(), "abcd");
    s.Remove(1, 3);
    EXPECT_STREQ(s.c_str(), "xxabc");
    s.Clear();
    EXPECT_EQ(s.GetData(), nullptr);
}

TEST(UString, WideAndWxConversions)
{
    UString wide(L"gr\u00fc\u00df");
    EXPECT_STREQ(wide.c_str(), "gr\xc3\xbc\xc3\x9f");
    EXPECT_EQ(wide.Length(), 6u);
    EXPECT_EQ(wide.ToWxString(), wxString(L"gr\u00fc\u00df"));
    EXPECT_STREQ(UString(L'\u00e9').c_str(), "\xc3\xa9");
    EXPECT_TRUE(UString().ToWxString().empty());
}

// Damaged UTF-8 (from tags, markup or pasted text) keeps its readable parts: each bad byte reads
// as U+FFFD, and the way back to UTF-8 never meets a code point it cannot write.
TEST(UString, DamagedUtf8ReadsAsReplacementCharacters)
{
    const wchar_t r = 0xFFFD;
    const struct {
        std::string bytes;
        std::wstring wide;
    } cases[] = {
        { "a\xf4\xac\xb7\xb7=", { L'a', r, r, r, r, L'=' } }, // beyond U+10FFFF
        { "\xed\xa0\x80x", { r, r, r, L'x' } }, // a surrogate
        { "\xc0\x80", { r, r } }, // overlong
        { "\xe2\x82", { r, r } }, // cut short at the end
        { "\xff\xfe", { r, r } },
        { "\xf0\x9f\x8e\xa4!", { wchar_t(0x1F3A4), L'!' } }, // a valid four-byte character
        { std::string("a\0b", 3), { L'a', L'\0', L'b' } },
    };
    for (const auto& c : cases) {
        const UString text(c.bytes.data(), c.bytes.size());
        const wxString wide = text.ToWxString();
        EXPECT_EQ(std::wstring(wide.wc_str(), wide.length()), c.wide) << c.bytes;
        // Case mapping goes through wide text and back.
        EXPECT_EQ(UString(wide).ToWxString(), wide) << c.bytes;
        EXPECT_FALSE(text.Lower().IsEmpty()) << c.bytes;
    }
    // Wide text holding code points UTF-8 cannot carry is written with U+FFFD.
    const wchar_t bad[] = { L'x', wchar_t(0xD800), wchar_t(0x110000), 0 };
    EXPECT_STREQ(UString(bad).c_str(), "x\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_STREQ(UString(wxString(bad)).c_str(), "x\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(UStringArray, AddSortedPutsNewBeforeEquals)
{
    UStringArray a;
    a.AddSorted(UString("Beta"));
    a.AddSorted(UString("alpha"));
    a.AddSorted(UString("gamma"));
    EXPECT_EQ(a.AddSorted(UString("beta")), 1u);
    ASSERT_EQ(a.GetCount(), 4u);
    EXPECT_STREQ(a[0].c_str(), "alpha");
    EXPECT_STREQ(a[1].c_str(), "beta");
    EXPECT_STREQ(a[2].c_str(), "Beta");
    EXPECT_STREQ(a[3].c_str(), "gamma");
    EXPECT_EQ(a.Index(UString("gamma")), 3);
    EXPECT_EQ(a.Index(UString("delta")), -1);
}

TEST(UStringArray, ConstructionAndCopy)
{
    const char* const list[] = { "one", "two", nullptr };
    UStringArray a(list);
    ASSERT_EQ(a.GetCount(), 2u);
    UStringArray b;
    b = a;
    EXPECT_EQ(b[1].GetData(), a[1].GetData());
    wxArrayString wx;
    wx.Add("x");
    wx.Add("y");
    EXPECT_EQ(UStringArray(wx).GetCount(), 2u);
    for (int i = 0; i < 100; ++i)
        b.Add(UString::Format("%d", i));
    EXPECT_STREQ(b[101].c_str(), "99");
}

TEST(UStringTokenizer, Tokens)
{
    UStringArray parts;
    EXPECT_TRUE(UStringTokenizer(UString("a,,b"), ',').Tokenize(parts));
    ASSERT_EQ(parts.GetCount(), 3u);
    EXPECT_STREQ(parts[0].c_str(), "a");
    EXPECT_TRUE(parts[1].IsEmpty());
    EXPECT_STREQ(parts[2].c_str(), "b");

    UStringArray trailing; // must end on a trailing delimiter
    UStringTokenizer(UString("a,b,"), ',').Tokenize(trailing);
    EXPECT_EQ(trailing.GetCount(), 2u);

    UStringTokenizer t(UString(",x"), ',');
    EXPECT_TRUE(t.GetNextToken().IsEmpty());
    EXPECT_STREQ(t.GetNextToken().c_str(), "x");
    EXPECT_TRUE(t.GetNextToken().IsEmpty());
    EXPECT_TRUE(t.GetNextToken().IsEmpty());

    UStringArray none;
    EXPECT_FALSE(UStringTokenizer(UString(), ',').Tokenize(none));
}
