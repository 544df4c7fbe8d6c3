#include "Foundation/Text/TextUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <cstdlib>
#include <string>

namespace {

std::string Bytes(const UString& text)
{
    return std::string(text.c_str(), text.Length());
}

} // namespace

TEST(TextUtils, UrlEncoding)
{
    EXPECT_EQ(Bytes(UrlEncode(UString("a b,c-d.e_f~"))), "a%20b,c-d.e_f%7E");
    EXPECT_EQ(Bytes(UrlEncode(UString("caf\xC3\xA9+/"))), "caf%C3%A9%2B%2F");
    EXPECT_EQ(UrlEncode(wxString::FromUTF8("a b\xC3\xA9")), "a%20b%E9");
    EXPECT_EQ(UrlEncode(wxString::FromUTF8("\xE2\x82\xAC")), "%E2%82%AC"); // beyond U+00FF: UTF-8
    EXPECT_TRUE(UrlEncode(UString()).IsEmpty());

    const struct {
        const char* text;
        std::string decoded;
    } cases[] = {
        { "%41%2", std::string("A\x02") },
        { "a+b%20c", "a+b c" },
        { "%4g", std::string("\x04", 1) }, // the value ends at the first non-hex character
        { "%e2%82%ac", "\xE2\x82\xAC" },
        { "plain", "plain" },
        { "100%", "100%" }, // nothing follows: no byte to make
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bytes(UrlDecode(c.text)), c.decoded) << c.text;
    UString plain("no escapes");
    EXPECT_EQ(UrlDecode(plain).GetData(), plain.GetData());
}

TEST(TextUtils, XmlEscape)
{
    const struct {
        const char* text;
        bool numeric, lineBreaks;
        const char* escaped;
    } cases[] = {
        { "a<b & 'c'", false, false, "a&lt;b &amp; &apos;c&apos;" },
        { "\"x\" > y", false, false, "&quot;x&quot; &gt; y" },
        { "\xE2\x82\xAC \xC3\xA9", true, false, "&#8364; \xC3\xA9" },
        { "\xE2\x82\xAC \xC4\x80", false, false, "\xE2\x82\xAC \xC4\x80" },
        { "\xC4\x80\xF0\x9F\x98\x80", true, false, "&#256;\xF0\x9F\x98\x80" }, // four bytes stay
        { "\xE2\x82", true, false, "\xE2\x82" }, // a cut sequence stays
        { "a\tb\nc\rd", false, false, "a&#9;b\nc\rd" },
        { "a\nb\r", false, true, "a&#10;b&#13;" },
        { "bell\x07 esc\x1b end\x01", false, false, "bell esc end" }, // XML cannot hold these
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bytes(XmlEscape(c.text, c.numeric, c.lineBreaks)), c.escaped) << c.text;

    UString clean("nothing to do \xC3\xA9");
    EXPECT_EQ(XmlEscape(clean, true, true).GetData(), clean.GetData());
    EXPECT_TRUE(XmlEscape(UString()).IsEmpty());
}

TEST(TextUtils, XmlEscapedTextReadsBack)
{
    UString value("Tom & \"Jerry\" <live>\x01\t\n");
    UString xml = UString("<r a=\"") + XmlEscape(value, true, true) + "\"/>";
    wxStringInputStream in(xml.ToWxString());
    wxXmlDocument doc;
    ASSERT_TRUE(doc.Load(in));
    EXPECT_EQ(doc.GetRoot()->GetAttribute("a"), wxString("Tom & \"Jerry\" <live>\t\n"));
}

TEST(TextUtils, XmlUnescape)
{
    const struct {
        const char* text;
        const char* plain;
    } cases[] = {
        { "&#8364;", "\xE2\x82\xAC" },
        { "&#x20AC;&#65;", "\xE2\x82\xAC" "A" },
        { "&abc;", "&abc;" },
        { "&unknown;", "&unknown;" }, // its ";" is too far
        { "&#128512;", "&#128512;" },
        { "&#xE9;", "\xC3\xA9" },
        { "&copy; 2024", "\xC2\xA9 2024" },
        { "&quot;&lt;&gt;&amp;&apos;", "\"<>&'" },
        { "&amp;lt;", "&lt;" }, // scanning goes on after the ";"
        { "a & b", "a & b" },
        { "tail &", "tail &" },
        { "&#xD800;&#0;&#;&#12a;", "&#xD800;&#0;&#;&#12a;" }, // no character: left as written
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bytes(XmlUnescape(c.text)), c.plain) << c.text;
}

TEST(TextUtils, Base64)
{
    const struct {
        std::string bytes;
        const char* encoded;
    } cases[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" },
        { "foobar", "Zm9vYmFy" },
        { std::string("\xFF\xFE\x00\x80", 4), "//4AgA==" },
    };
    for (const auto& c : cases) {
        size_t length = 99;
        char* out = Base64Encode(c.bytes.data(), c.bytes.size(), &length);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, c.encoded);
        EXPECT_EQ(length, strlen(c.encoded));
        free(out);
    }
    EXPECT_EQ(Bytes(Base64Encode(UString("user:pass"))), "dXNlcjpwYXNz");
    EXPECT_TRUE(Base64Encode(UString()).IsEmpty());
}

TEST(TextUtils, Sha1Hex)
{
    EXPECT_EQ(Bytes(Sha1Hex(UString())), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Bytes(Sha1Hex("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Device backups name files by the digest of "<domain>-<path>".
    EXPECT_EQ(Bytes(Sha1Hex("HomeDomain-Library/SMS/sms.db")), "3d0d7e5fb2ce288813306e4d4636395e047a3d28");
}

TEST(TextUtils, StatusPhrasesAndMessages)
{
    const struct {
        int code;
        const char* phrase;
    } phrases[] = {
        { 100, "Trying" }, { 200, "OK" }, { 401, "Unauthorized " }, { 479, "Regretfully, we were not able to process the URI (479/SL)" },
        { 501, "Not Implemented: The SIP request method is not implemented here" }, { 504, "Server Time-out" },
        { 606, "Not Acceptable" }, { 422, "Session Interval Too Small" }, { 302, "" }, { 999, "" }, { 0, "" },
    };
    for (const auto& p : phrases)
        EXPECT_EQ(Bytes(GetStatusPhrase(p.code)), p.phrase) << p.code;

    const struct {
        int code;
        const char* text;
    } messages[] = {
        { 404, "Not Found (Code: 404)" },
        { 401, "Unauthorized (Code: 401)" },
        { 422, "Unprocessable Entity (Code: 422)" },
        { 504, "Gateway Timeout (Code: 504)" },
        { 402, "Payment Required (Code: 402)" },
        { 12029, "Could not connect to server (Code: 12029)" },
        { 12008, "Could not connect to server (Code: 12008)" },
        { 10061, "Connection Refused (Code: 10061)" },
        { -1004, "Connection Refused (Code: -1004)" },
        { -1003, "Could not connect to server (Code: -1003)" },
        { -1202, "Could not connect to server (Code: -1202)" },
        { 2007, "Could not connect to server (Code: 2007)" },
        { 999, "(Code: 999)" },
        { -1012, "(Code: -1012)" },
    };
    for (const auto& m : messages)
        EXPECT_EQ(GetHttpErrorText(m.code), m.text) << m.code;
}

TEST(TextUtils, FormDataParts)
{
    UString body;
    AppendFormDataPart(body, "XyZ", "title", "My show");
    AppendFormDataPart(body, "XyZ", "empty", UString());
    AppendFormDataPart(body, "XyZ", "n", "1");
    EXPECT_EQ(Bytes(body),
        "--XyZ\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nMy show\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"n\"\r\n\r\n1\r\n");
}

TEST(TextUtils, LabelsAndFileNames)
{
    EXPECT_EQ(StripMenuLabel("&Export...\tCtrl+E"), "Export");
    EXPECT_EQ(StripMenuLabel("Save &As..."), "Save As");
    EXPECT_EQ(QuoteString("x"), "\"x\"");

    const struct {
        std::string name;
        const char* clean;
    } cases[] = {
        { "Take *1?", "Take 1" },
        { "a**b", "a b" },
        { "a    b", "a  b" }, // one pass over the double blanks
        { "Episode 12. ", "Episode 12" },
        { "x.", "x" },
        { ".", "" },
        { "..", "" },
        { ". . .", "" },
        { "", "" },
        { "../../etc/passwd", ".. .. etc passwd" },
        { "a\\b/c", "a b c" },
        { std::string("nul\0byte", 8), "nul byte" },
        { "tab\there\x1f", "tab here" },
        { "caf\xC3\xA9 ?", "caf\xC3\xA9" },
        { ".hidden", ".hidden" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bytes(MakeValidFileName(UString(c.name.data(), c.name.size()))), c.clean) << c.name;

    EXPECT_EQ(ToUpperLocale("mix Ed"), "MIX ED");
}

TEST(TextUtils, IsrcAndByteSizes)
{
    const struct {
        const char* code;
        const char* formatted;
    } isrc[] = {
        { "USRC17607839", "US-RC1-76-07839" },
        { "US-RC1-76-07839", "US-RC1-76-07839" },
        { "US-RC17-6-07839", "" },
        { "USRC1760783", "" },
        { "", "" },
    };
    for (const auto& c : isrc)
        EXPECT_EQ(Bytes(FormatISRC(c.code)), c.formatted) << c.code;

    const struct {
        int64_t bytes;
        const char* text;
    } sizes[] = {
        { 0, "0 B" }, { 799, "799 B" }, { 800, "0.8 KB" }, { 1536, "1.5 KB" }, { 101376, "99.0 KB" },
        { 150000, "146 KB" }, { 1572864, "1.5 MB" }, { 5368709120LL, "5.0 GB" }, { 1099511627776LL, "1.0 TB" },
        { 1099511627776LL * 2000, "2000 TB" },
    };
    for (const auto& s : sizes)
        EXPECT_EQ(FormatByteSize(s.bytes), s.text) << s.bytes;
}

TEST(TextUtils, FindXmlChild)
{
    wxStringInputStream in("<r><a/><B/><b x=\"1\"/><b x=\"2\"/></r>");
    wxXmlDocument doc;
    ASSERT_TRUE(doc.Load(in));
    wxXmlNode* b = FindXmlChild(doc.GetRoot(), "b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetAttribute("x"), "1");
    EXPECT_EQ(FindXmlChild(doc.GetRoot(), "c"), nullptr);
    EXPECT_EQ(FindXmlChild(nullptr, "b"), nullptr);
}

TEST(TextUtils, HexDumpLines)
{
    std::string bytes = "0123456789abcdef%\x01\x7f" "Z";
    wxString dump = FormatHexDump(bytes.size(), bytes.data());
    EXPECT_EQ(dump,
        "0000  30 31 32 33 34 35 36 37:38 39 61 62 63 64 65 66  0123456789abcdef\n"
        "0010  25 01 7f 5a " + wxString(' ', 36) + " ...Z\n");
    EXPECT_TRUE(FormatHexDump(0, "").empty());
    HexDump(bytes.size(), bytes.data());
}

TEST(TextUtils, StoredValues)
{
    const std::string texts[] = { "a", "ab", "abc", "secret password", "\xC3\xA9t\xC3\xA9", std::string(1, '\xFF'),
        "token.with-punctuation_and:colons/slashes==" };
    for (const std::string& text : texts) {
        UString scrambled = ScrambleString(text.c_str());
        EXPECT_EQ(scrambled.Length(), (text.size() * 8 + 5) / 6) << text;
        EXPECT_EQ(std::string(scrambled.c_str()).find(text), std::string::npos) << text;
        EXPECT_EQ(Bytes(UnscrambleString(scrambled)), text) << text;
        UString stored = EncodeStoredValue(text.c_str());
        EXPECT_EQ(stored.GetChar(0), '[');
        EXPECT_EQ(stored.GetChar(stored.Length() - 1), ']');
        EXPECT_EQ(Bytes(DecodeStoredValue(stored)), text) << text;
    }
    EXPECT_TRUE(ScrambleString(UString()).IsEmpty());
    EXPECT_TRUE(EncodeStoredValue(UString()).IsEmpty());

    const struct {
        const char* stored;
        const char* plain;
    } decoded[] = { { "[", "[" }, { "plain value", "plain value" }, { "[]", "" }, { "]x[", "]x[" } };
    for (const auto& d : decoded)
        EXPECT_EQ(Bytes(DecodeStoredValue(d.stored)), d.plain) << d.stored;
}

TEST(TextUtils, Utf8Checks)
{
    const struct {
        const char* bytes;
        bool utf8;
    } checks[] = {
        { "plain", true }, { "caf\xc3\xa9", true }, { "\xe2\x82\xac\xf0\x9f\x8e\x99", true },
        { "caf\xe9", false }, { "\xc3", false }, { "\xe2\x82", false }, { "\x80", false }, { "\xf8\x80\x80\x80\x80", false },
    };
    for (const auto& c : checks)
        EXPECT_EQ(IsUtf8(reinterpret_cast<const uint8_t*>(c.bytes), strlen(c.bytes)), c.utf8) << c.bytes;

    const uint8_t latin1[] = { 'c', 'a', 'f', 0xE9, ' ', 0xFF };
    EXPECT_STREQ(Latin1ToUtf8(latin1, sizeof latin1).c_str(), "caf\xc3\xa9 \xc3\xbf");

    // "a" then a two-byte and a three-byte character: cuts fall only between characters.
    const char* text = "a\xc3\xa9\xe2\x82\xac";
    const size_t kept[] = { 0, 1, 1, 3, 3, 3, 6, 6 };
    for (size_t max = 0; max < 8; ++max)
        EXPECT_EQ(Utf8CutLength(text, 6, max), kept[max]) << max;
}
