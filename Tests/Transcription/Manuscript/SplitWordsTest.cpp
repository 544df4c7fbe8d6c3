// Typed text split into words and separator runs, as a text edit's commit reads it.
#include "Transcription/Manuscript/Manuscript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> List(const UStringArray& items)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < items.GetCount(); ++i)
        out.emplace_back(items[i].c_str());
    return out;
}

} // namespace

TEST(ManuscriptSplitWords, SeparatorRunsAndWordsKeepTextOrder)
{
    using Texts = std::vector<std::string>;
    struct Case {
        const char* text;
        bool beginsWithWord;
        Texts words;
        Texts separators;
    };
    const Case cases[] = {
        { "", false, {}, {} },
        { "hello", true, { "hello" }, {} },
        { "hello world", true, { "hello", "world" }, { " " } },
        // A leading comma run comes first among the separators; none follows the last word.
        { ", hello world", false, { "hello", "world" }, { ", ", " " } },
        { "Hi! Yes? No.", true, { "Hi", "Yes", "No" }, { "! ", "? ", "." } },
        { "a:b;c", true, { "a", "b", "c" }, { ":", ";" } },
        { "   ", false, {}, { "   " } },
        // "-" separates only after a space; inside a word, and at the very start, it is a letter.
        { "well-known", true, { "well-known" }, {} },
        { "so -called", true, { "so", "called" }, { " -" } },
        { "a --b", true, { "a", "-b" }, { " -" } },
        { "-x", true, { "-x" }, {} },
        // Bytes above 0x7F belong to words.
        { "caf\xC3\xA9, \xC3\xA7"
          "a",
            true,
            { "caf\xC3\xA9",
                "\xC3\xA7"
                "a" },
            { ", " } },
        { "end. ", true, { "end" }, { ". " } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        UStringArray words, separators;
        words.Add(UString("left over"));
        EXPECT_EQ(Manuscript::SplitWords(UString(c.text), words, separators), c.beginsWithWord);
        EXPECT_EQ(List(words), c.words);
        EXPECT_EQ(List(separators), c.separators);
    }
}
