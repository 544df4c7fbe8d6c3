// VorbisComments: the one table between Vorbis comment names (FLAC files, Ogg Opus tags) and the
// metadata keys, and the parsing of a comment list into a metadata element.
#pragma once

#include <cstddef>
#include <cstdint>

namespace N {
class Element;
}

namespace VorbisComments {

struct Name {
    const char* comment; // as written; read without regard to case
    const char* key; // the metadata key
};

// Title, Album, Artist, Author, Date, Copyright, Tracknumber, Organization, Isrc, in that order.
const Name* GetNames(size_t* count);

// The key of a comment name matched without regard to case, or null.
const char* FindKey(const char* name, size_t length);

// Parses a comment list (vendor length and text, count, then length-prefixed comments, all
// lengths 32-bit little-endian) of size bytes. Known names with a non-empty value go into
// *metaData, which is made at the first one. Every length is checked against the bytes left;
// the walk ends at the first that does not fit. Returns *metaData.
N::Element* ParseList(const uint8_t* bytes, size_t size, N::Element** metaData);

} // namespace VorbisComments
