// BamlReader: reads binary markup (the ".baml" layouts of the markup views) into a tree of
// markup objects, with the built-in dictionary. On top of the plain binary reader it resolves
// markup extensions in text values, "StaticResource" elements and implicit styles over the
// "Resources" dictionaries in scope, like the text reader but by the binary grammar's rules
// (MarkupReading).
//
//     wxFileInputStream stream(path);
//     BamlReader reader(&stream);
//     N::Ref<N::Element> content = N::Ref<N::Element>::Share(reader.GetRoot());
//
// Views choose this reader when a stream's first byte is '1' ('<' means markup text).
#pragma once

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Xml/XmlBinary.h"
#include "UI/Controls/Markup/MarkupReading.h"

class BamlReader : public N::Element, public XML::XmlBinaryReader, public MarkupReading {
public:
    // Reads the whole stream; the binary header and the older 0x00290001 one are accepted.
    // Without a stream (made by name) nothing is read.
    explicit BamlReader(wxInputStream* stream = nullptr);
    ~BamlReader() override;

    void OnElementCreated(N::Element* element) override;
    void OnElementEnd(N::Element* element) override;
    bool SetProperty(N::Element* element, const UString& name, const N::Property* value) override;

    // The hex dump of a header that is neither, else empty.
    const UString& GetHeaderDump() const { return m_headerDump; }

protected:
    // "x:" and a simple type ("x:Double") makes a ResourceHolder of that type's value, which
    // "Value" then sets, as the text reader does.
    N::Element* MakeElement(const UString& name) override;
    bool SetExtensionArgument(N::Element* element, const UString& name, const UString& text) override;
    bool IsOpen(const N::Property* value) const override;
    N::Element* FindOpenElement(const UString& name) const override;

private:
    N::Ref<N::Collection> m_open; // the elements being read, the innermost last
    UString m_headerDump;
};

N::PropertyType* GetBamlReaderType(); // "BamlReader", base "Element"
