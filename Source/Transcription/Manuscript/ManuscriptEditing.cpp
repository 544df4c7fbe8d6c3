// Editing in the manuscript: retyping and deleting words, paragraph breaks, assigning a passage
// to a speaker, and the inline renames of speakers and chapters. A text edit lifts the words out
// of the document into one editable element; its commit splits the typed text into new words,
// spreads the old words' time over them, puts them into the region's transcript and carries the
// change into the file transcript through one undo step of the session's shared history.
#include "Transcription/Manuscript/Manuscript.h"

namespace {

bool IsSeparatorByte(char c, char before)
{
    switch (c) {
    case ' ':
    case '!':
    case ',':
    case '.':
    case ':':
    case ';':
    case '?':
        return true;
    case '-':
        return before == ' ';
    default:
        return false;
    }
}

} // namespace

bool Manuscript::SplitWords(const UString& text, UStringArray& words, UStringArray& separators)
{
    words.Clear();
    separators.Clear();
    const size_t length = text.Length();
    size_t begin = 0;
    bool inSeparator = false;
    for (size_t i = 0; i < length; ++i) {
        const bool separator = IsSeparatorByte(text.GetChar(i), i > 0 ? text.GetChar(i - 1) : '\0');
        if (i > 0 && separator != inSeparator) {
            (inSeparator ? separators : words).Add(text.Mid(begin, i - begin));
            begin = i;
        }
        inSeparator = separator;
    }
    if (length > 0)
        (inSeparator ? separators : words).Add(text.Mid(begin));
    return length > 0 && !IsSeparatorByte(text.GetChar(0), '\0');
}
