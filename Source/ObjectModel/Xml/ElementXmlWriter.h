// ElementXmlWriter: writes one element tree as indented XML text to a stream; the writer of the
// effect-stack preset files (".qpsx"), which XmlElementParser reads back. Besides plain element
// markup it knows the flow-text rules: inline children without indentation, runs written as
// their text, an explicit end tag for an empty Section, and a mode that writes only attributes
// with a lower-case first letter. Every attribute value and every run text is escaped, so any
// text reads back as it was (control characters other than tab and line breaks, which XML cannot
// hold, are dropped).
#pragma once

#include "ObjectModel/Elements/Element.h"

#include <cstdint>
#include <string>

class wxOutputStream;

// Lets a caller rename tags and write attributes itself.
class ElementXmlWriterHook {
public:
    virtual ~ElementXmlWriterHook() = default;
    // The tag to write for the element; an empty result skips the element and its subtree.
    virtual UString GetTag(N::Element* element, const UString& tag) = 0;
    // Offered every attribute before it is written, with the text of the element so far and its
    // content so far; true when the hook wrote it itself.
    virtual bool WriteAttribute(N::Element* element, const UString& tag, std::string& text,
        std::string& content, const UString& name, const UString& value)
        = 0;
};

class ElementXmlWriter {
public:
    // The flags are kept and change nothing. With allAttributes false, only attributes whose
    // name does not begin with an upper-case letter are written.
    explicit ElementXmlWriter(wxOutputStream& stream, int flags = 0, ElementXmlWriterHook* hook = nullptr,
        bool allAttributes = true);

    // Writes the tree without an XML declaration. A null element writes nothing and clears the
    // ok flag, as does a write the stream refused. Returns the ok flag.
    bool Write(N::Element* element);

    bool IsOk() const { return m_ok; }
    uint64_t GetBytesWritten() const { return m_bytesWritten; }
    int GetFlags() const { return m_flags; }

private:
    // Appends element at a level; false only for a null element.
    bool WriteElement(N::Element* element, int level, bool isInline, std::string& out);
    void WriteItems(const N::Element* collection, int level, bool isInline, std::string& out);
    bool HasInlineContent(const N::Element* element) const;

    wxOutputStream& m_stream;
    int m_flags;
    ElementXmlWriterHook* m_hook;
    bool m_ok = true;
    bool m_allAttributes;
    uint64_t m_bytesWritten = 0;
};
