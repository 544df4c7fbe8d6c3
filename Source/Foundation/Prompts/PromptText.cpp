/*
 * Shrinks a text in three passes: single words, then total characters, then lines. Each pass works
 * on the result of the one before, so lines are counted in text already cut to length. Line breaks
 * count as spaces and are copied unchanged, which is what lets the last pass find them.
 */
#include "Foundation/Prompts/PromptText.h"

#include <wx/arrstr.h>
#include <wx/tokenzr.h>

#include <algorithm>

namespace {

constexpr size_t kLongestWord = 64;
constexpr size_t kMostLines = 20;
constexpr size_t kMostCharacters = 1200;
const wxString kEllipsis = wxString::FromUTF8("\xE2\x80\xA6");

// The start and end of the text around an ellipsis, length characters in all.
wxString Middle(const wxString& text, size_t length)
{
    // One character goes to the ellipsis and an odd remainder to the start: a length of 64 gives
    // 32 + 1 + 31, and 1200 gives 600 + 1 + 599.
    const size_t head = (length - 1) / 2 + (length - 1) % 2;
    const size_t tail = length - 1 - head;
    return text.Left(head) + kEllipsis + text.Right(tail);
}

bool IsSpace(wxUniChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

wxString FitPromptText(const wxString& text)
{
    // Long words first: what is left wraps at its spaces.
    wxString fitted;
    fitted.reserve(std::min<size_t>(text.length(), kMostCharacters * 2));
    size_t start = 0;
    const size_t length = text.length();
    while (start < length) {
        size_t end = start;
        if (IsSpace(text[start])) {
            while (end < length && IsSpace(text[end]))
                ++end;
            fitted += text.substr(start, end - start);
        } else {
            while (end < length && !IsSpace(text[end]))
                ++end;
            const wxString word = text.substr(start, end - start);
            fitted += word.length() > kLongestWord ? Middle(word, kLongestWord) : word;
        }
        start = end;
    }

    if (fitted.length() > kMostCharacters)
        fitted = Middle(fitted, kMostCharacters);

    wxArrayString lines = wxStringTokenize(fitted, "\n", wxTOKEN_RET_EMPTY_ALL);
    if (lines.size() > kMostLines) {
        // Nineteen lines stay, so that the ellipsis line makes the twentieth; blank lines count
        // too.
        lines.resize(kMostLines - 1);
        lines.push_back(kEllipsis);
        fitted = wxJoin(lines, '\n', '\0');
    }
    return fitted;
}
