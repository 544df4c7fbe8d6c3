// Custom metadata fields in XMP packets. A station or producer defines its own fields in the
// settings element "CustomMeta" (one definition element with a namespace attribute such as
// xmlns:radio and one child per field whose "Attribute" is a qualified name such as
// radio:Station); WAV files carry those fields as an XMP packet in a "_PMX" chunk. Only the
// defined fields are written and read.
#pragma once

#include "Foundation/Text/UString.h"
#include "ObjectModel/Elements/Element.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace N {
class Collection;
}

// A definition taken apart: the element, its namespace attribute and its fields in order.
struct CustomMetaDefinition {
    N::Ref<N::Element> element;
    UString namespaceName; // "xmlns:radio"
    UString namespaceUri;
    // The qualified names of the fields ("radio:Station"), in the definition's order.
    std::vector<UString> fields;

    // A definition counts only with a namespace attribute.
    bool IsValid() const { return element && !namespaceName.IsEmpty(); }
    // Reads a definition element (null gives an invalid definition).
    static CustomMetaDefinition FromElement(N::Element* element);
};

// The definition of the settings, read on the first call and kept for the process (a copy:
// files are written on several threads).
CustomMetaDefinition GetCustomMetaSettings();
// Makes the next call read the settings again (for tests that change them).
void ResetCustomMetaSettings();
// The definition element of the settings, or null when there is none that counts.
N::Element* GetCustomMetaDefinition();

// Stores the defined fields found in the packet into the metadata element; false when the
// packet does not parse. Without a definition nothing is read (false).
bool ReadXmpPacket(const uint8_t* bytes, size_t length, N::Element* metaData);
bool ReadXmpPacket(const CustomMetaDefinition& definition, const uint8_t* bytes, size_t length,
    N::Element* metaData);

// The packet for the metadata's defined fields; empty without a definition. Its length is
// always even.
std::string MakeXmpPacket(const CustomMetaDefinition& definition, const N::Element* metaData);
// Copies the packet into the buffer; its length, or 0 when there is no definition or the packet
// is longer than the room.
size_t WriteXmpPacket(uint8_t* buffer, size_t room, const N::Element* metaData);

// The tree of an empty packet: x:xmpmeta, rdf:RDF, rdf:Description with rdf:about and the
// definition's namespace attribute. A new reference; *description receives the children
// collection of rdf:Description.
N::Element* BuildXmpTree(const CustomMetaDefinition& definition, N::Collection** description);
