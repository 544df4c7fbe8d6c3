// The text a message box shows: long words shortened in the middle, the lines and the length
// bounded, short texts untouched.
#include "Foundation/Prompts/PromptText.h"

#include <gtest/gtest.h>

#include <wx/tokenzr.h>

namespace {

// Three bytes in UTF-8 but one character in a wxString, so it adds one to the lengths measured
// below.
const wxString kEllipsis = wxString::FromUTF8("\xE2\x80\xA6");

// Length of the longest run between spaces, tabs and line ends, counted in characters; 0 for a
// text without words.
size_t LongestWord(const wxString& text)
{
    size_t longest = 0;
    for (const wxString& word : wxStringTokenize(text, " \t\r\n"))
        longest = std::max(longest, word.length());
    return longest;
}

} // namespace

TEST(PromptText, ShortTextsStayAsTheyAre)
{
    // The doubled and outer spaces show that spacing survives: a text rebuilt from its words alone
    // would lose them.
    for (const char* text : { "", "Do you want to save the changes?", "Two\nlines", "  spaced  out  ",
             "Ä \xE2\x80\x9Cquoted\xE2\x80\x9D text" }) {
        const wxString given = wxString::FromUTF8(text);
        EXPECT_EQ(FitPromptText(given), given) << text;
    }
    // Exactly at the limit: a word of 64 characters is still left whole.
    const wxString sixtyFour(64, 'w');
    EXPECT_EQ(FitPromptText(sixtyFour), sixtyFour);
}

TEST(PromptText, LongWordsLinesAndTextsAreBounded)
{
    // One word of 100022 characters, which has to shrink to at most 64 with its start and its file
    // ending kept.
    const wxString link = "http://127.0.0.1/" + wxString(100000, 'a') + "z.wav";
    const wxString question = "Do you want to download \"" + wxString(100000, 'a')
        + "z.wav\" from 127.0.0.1 into "
          "the session's audio folder?";
    const struct {
        const char* what;
        wxString text;
        wxString starts, ends;
    } cases[] = {
        { "one long link", link, "http://127.0.0.1/aaa", "aaz.wav" },
        { "a long name in a sentence", question, "Do you want to download \"aaa", "audio folder?" },
        { "many words",
            wxString('x', 1) +
                [] {
                    // No word here is long, so these 25005 characters test the limit of 1200 on
                    // the whole text alone.
                    wxString words;
                    for (int i = 0; i < 5000; ++i)
                        words += " word";
                    return words;
                }()
                + " end",
            "x word", " end" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString fitted = FitPromptText(c.text);
        EXPECT_LE(fitted.length(), 1200u);
        EXPECT_LE(LongestWord(fitted), 64u);
        EXPECT_TRUE(fitted.StartsWith(c.starts)) << fitted.Left(80);
        EXPECT_TRUE(fitted.EndsWith(c.ends)) << fitted.Right(80);
        EXPECT_TRUE(fitted.Contains(kEllipsis));
    }

    wxString lines;
    for (int i = 0; i < 100; ++i)
        lines += wxString::Format("line %d\n", i);
    // wxTOKEN_RET_EMPTY_ALL would return a line break at the end as an empty token, so exactly 20
    // tokens also mean none follows the ellipsis.
    const wxArrayString kept = wxStringTokenize(FitPromptText(lines), "\n", wxTOKEN_RET_EMPTY_ALL);
    ASSERT_EQ(kept.size(), 20u);
    EXPECT_EQ(kept[0], "line 0");
    EXPECT_EQ(kept[18], "line 18");
    EXPECT_EQ(kept[19], kEllipsis);
}
