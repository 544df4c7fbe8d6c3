#include "UI/Text/Document/TextContainer.h"

namespace {
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}

size_t TextContainer::CountCharacters(const char* bytes, size_t length)
{
    size_t count = 0;
    for (size_t i = 0; i < length; ++i)
        if (!IsContinuation(bytes[i]))
            ++count;
    return count;
}

size_t TextContainer::CountCharacters(const UString& text) { return CountCharacters(text.c_str(), text.Length()); }

size_t TextContainer::CodePointToByteIndex(const UString& text, int64_t index)
{
    const size_t length = text.Length();
    if (uint64_t(index) >= length)
        return length;
    const char* bytes = text.c_str();
    int64_t seen = -1;
    for (size_t i = 0; i < length; ++i)
        if (!IsContinuation(bytes[i]) && ++seen == index)
            return i;
    return length;
}
