// The binary form of element trees: a 4-byte header, then one element record holding its
// attribute records, its child element records and an end byte. Names and texts of the built-in
// dictionary are written as small numbers; integers and Booleans are written in a few bytes.
// XML::XmlBinaryWriter encodes a tree, XML::XmlBinaryReader reads it back; the markup versions
// (BamlReader, BamlWriter) derive from them and replace their virtual operations.
//
//     wxMemoryInputStream stream(data, size);
//     XML::XmlBinaryReader reader(&stream, nullptr);
//     N::Ref<N::Element> root = N::Ref<N::Element>::Share(reader.GetRoot());
//
// Reading outside files: a claimed length is never allocated before its bytes arrived, the end
// of the stream ends every open element, and elements nest at most MaxDepth deep.
#pragma once

#include "ObjectModel/Elements/Element.h"

#include <cstdint>
#include <string>

class wxInputStream;
class wxOutputStream;

namespace N {
class Collection;
}

namespace XML {

// The built-in dictionary of common names and texts, shared by the whole process.
class BamlDictionary {
public:
    static const BamlDictionary& Get();
    // The text of an id; empty for an id that is not in the table.
    const UString& Find(uint32_t id) const;
    // The lowest id of a text, compared byte for byte; 0 when the text is not in the table.
    uint32_t FindId(const char* text, size_t length) const;
    uint32_t FindId(const UString& text) const { return FindId(text.c_str(), text.Length()); }

    static constexpr uint32_t MaxId = 122;

private:
    BamlDictionary();
    UString m_texts[MaxId + 1];
};

// Record bytes.
namespace Baml {
constexpr uint32_t Header = 0x626D6C31; // "1lmb" as little-endian bytes
constexpr uint32_t LegacyHeader = 0x00290001; // read by the markup reader only
enum : uint8_t {
    EndElement = 0x01,
    AttributeInline = 0x04,
    AttributeDictionary = 0x06,
    ElementInline = 0x40,
    ElementDictionary = 0x42,
    Zero = 0x80,
    One = 0x82,
    False = 0x84,
    True = 0x86,
    Int8 = 0x88,
    Int16 = 0x8A,
    Int32 = 0x8C,
    Text8 = 0x98,
    Text16 = 0x9A,
    Text32 = 0x9C,
    EmptyText = 0xA8,
    DictionaryText = 0xAA,
};
} // namespace Baml

class XmlBinaryReader {
public:
    // Reads the header and, when it is the binary header, the whole tree. The stream is not
    // owned; the dictionary may be null (dictionary records then give empty names and texts).
    XmlBinaryReader(wxInputStream* stream, const BamlDictionary* dictionary);
    virtual ~XmlBinaryReader();
    XmlBinaryReader(const XmlBinaryReader&) = delete;
    XmlBinaryReader& operator=(const XmlBinaryReader&) = delete;

    virtual void OnElementCreated(N::Element* element);
    virtual void OnElementEnd(N::Element* element);
    // Stores an attribute's value (N::Element::SetValue).
    virtual bool SetProperty(N::Element* element, const UString& name, const N::Property* value);
    // Sets a String value; an empty name is ignored. Kept for subclasses: reading never calls it.
    virtual bool SetAttributeText(N::Element* element, const UString& name, const UString& text);

    // The root read, not counted; null after a wrong header or on an empty stream.
    N::Element* GetRoot() const { return m_root; }
    // The 4 header bytes as a little-endian value (0 when none were read).
    uint32_t GetHeader() const { return m_header; }

    // Elements (and element values) nested deeper than this end the read there.
    static constexpr int MaxDepth = 1024;

protected:
    struct NoRead { };
    // Sets up without reading, for subclasses whose operations must take part: they call
    // ReadHeader and ReadDocument from their own constructor.
    XmlBinaryReader(NoRead, wxInputStream* stream, const BamlDictionary* dictionary);
    // Reads the 4 header bytes; false when the stream ended first.
    bool ReadHeader();
    // Reads the record byte and the root element after the header.
    void ReadDocument();
    // A new element for an element record's name: a collection for an empty name, else the type
    // made by that name, else a TextElement carrying the name as its "Tag".
    virtual N::Element* MakeElement(const UString& name);

private:
    int ReadByte(); // -1 at the end of the stream
    uint8_t RecordByte(); // 0 at the end of the stream
    bool ReadBytes(void* out, size_t count);
    // The text of a claimed length; false (nothing kept) when the stream ends first.
    bool ReadText(uint64_t length, UString& out);
    uint32_t ReadMultiByte();
    UString ReadInlineName();
    UString DictionaryText(uint32_t id) const;
    // The element after its record byte; a new reference, or null once reading has stopped.
    N::Element* ReadElement(uint8_t record, int depth);
    // A value record; a counted value, or null for a record that gives none.
    N::Ref<const N::Property> ReadValue(int depth);
    void PlaceChild(N::Element* parent, N::Element* child);
    bool Fill();

    wxInputStream* m_stream;
    const BamlDictionary* m_dictionary;
    uint8_t m_last = 0; // the last record byte read
    uint32_t m_header = 0;
    N::Element* m_root = nullptr; // counted
    bool m_stopped = false; // the stream ended or the nesting went too deep
    // Bytes read ahead from the stream.
    std::string m_buffer;
    size_t m_at = 0;
};

class XmlBinaryWriter {
public:
    // Writes the header at once. The stream is not owned; the dictionary may be null.
    XmlBinaryWriter(wxOutputStream* stream, const BamlDictionary* dictionary);
    virtual ~XmlBinaryWriter();
    XmlBinaryWriter(const XmlBinaryWriter&) = delete;
    XmlBinaryWriter& operator=(const XmlBinaryWriter&) = delete;

    // The local properties other than "Children" and "Child", "Run" keeping white space.
    virtual void WriteAttributes(N::Element* element);
    // One value record (a collection or an element as an element record).
    virtual void WriteValue(const N::Property* value);

    // Writes an element record with everything below it. False, with nothing written, when a
    // name in the tree is longer than 255 bytes, a text longer than 4 GiB, the tree deeper than
    // the readers read, or the stream refused the bytes.
    bool WriteElement(N::Element* element);
    // One attribute record: the name, then WriteValue.
    bool WriteAttribute(const UString& name, const N::Property* value);

    static constexpr size_t MaxNameLength = 255;

protected:
    bool m_keepWhiteSpace = false;

    // A text record: empty, dictionary or inline by length, trimmed unless white space is kept.
    void WriteTextRecord(const UString& text);
    // The name an element record carries: its type's name, or a TextElement's "Tag".
    virtual UString ElementName(N::Element* element) const;

private:
    void Begin();
    bool End();
    void WriteName(uint8_t inlineRecord, uint8_t dictionaryRecord, const UString& name);
    void WriteMultiByte(uint32_t value);
    void PutText(const UString& text);
    void PutInt(int32_t value);
    void WriteItems(N::Collection* collection);
    void Put(uint8_t byte) { m_out.push_back(char(byte)); }

    wxOutputStream* m_stream;
    const BamlDictionary* m_dictionary;
    std::string m_out; // the record being built, written when the outermost call ends
    int m_depth = 0; // nested calls of the writing operations
    int m_elementDepth = 0; // nested element records
    bool m_failed = false;
};

} // namespace XML
