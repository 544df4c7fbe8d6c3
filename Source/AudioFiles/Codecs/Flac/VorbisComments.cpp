/*
 * Maps Vorbis comment names to metadata keys and turns a raw comment list into properties of a
 * metadata element. kNames serves both directions: GetNames hands the table out, and FindKey
 * searches it for ParseList, which stores a value only under a key found there.
 */
#include "AudioFiles/Codecs/Flac/VorbisComments.h"

#include "AudioFiles/Metadata/MetaData.h"
#include "Foundation/Text/UString.h"

#include <cstring>
#include <strings.h>

namespace VorbisComments {

namespace {

const Name kNames[] = {
    { "Title", "Title" },
    { "Album", "Album" },
    { "Artist", "Artist" },
    { "Author", "Author" },
    { "Date", "Date" },
    { "Copyright", "Copyright" },
    { "Tracknumber", "Track" },
    { "Organization", "Publisher" },
    { "Isrc", "Identifier" },
};

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

} // namespace

const Name* GetNames(size_t* count)
{
    *count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

const char* FindKey(const char* name, size_t length)
{
    // The name is a slice of the list without a terminating zero, so its length is compared too.
    // Without that, the five letters "Track" would match the start of "Tracknumber".
    for (const Name& n : kNames)
        if (std::strlen(n.comment) == length && strncasecmp(n.comment, name, length) == 0)
            return n.key;
    return nullptr;
}

N::Element* ParseList(const uint8_t* bytes, size_t size, N::Element** metaData)
{
    if (size < 4)
        return *metaData;
    const uint64_t vendor = Le32(bytes);
    // The first test keeps the second subtraction from wrapping. With size 10 and vendor 3, three
    // bytes remain, too few for the four-byte count.
    if (vendor > size - 4 || size - 4 - vendor < 4)
        return *metaData;
    size_t at = 4 + size_t(vendor);
    uint32_t count = Le32(bytes + at);
    at += 4;
    for (; count > 0 && size - at >= 4; --count) {
        const uint64_t length = Le32(bytes + at);
        at += 4;
        if (length > size - at)
            break;
        const char* text = reinterpret_cast<const char*>(bytes + at);
        // Moving on before the text is examined lets each continue below land on the next comment.
        at += size_t(length);
        const void* equals = std::memchr(text, '=', size_t(length));
        if (!equals)
            continue;
        const size_t nameLength = size_t(static_cast<const char*>(equals) - text);
        const char* key = FindKey(text, nameLength);
        const size_t valueLength = size_t(length) - nameLength - 1;
        if (!key || valueLength == 0)
            continue;
        if (!*metaData)
            *metaData = new MetaData;
        N::Ref<N::Property> value(new N::Property(UString(text + nameLength + 1, valueLength)));
        (*metaData)->SetValue(UString(key), value.get());
    }
    return *metaData;
}

} // namespace VorbisComments
