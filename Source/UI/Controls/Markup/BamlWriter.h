// BamlWriter: writes a tree of markup objects as binary markup with the built-in dictionary.
// "Resources" comes before every other attribute (so a reader has the dictionary in scope for
// the rest), namespace declarations are left out, resource holders and template binding
// expressions are written as elements and other markup extensions as their markup text. A holder
// of a simple value is written as its markup is ("<x:Double x:Key=... Value=.../>"): an element
// named "x:" and the value's type, with the value as "Value".
//
//     wxFileOutputStream stream(path);
//     BamlWriter writer(&stream);
//     ok = writer.WriteElement(root);
#pragma once

#include "ObjectModel/Xml/XmlBinary.h"

class BamlWriter : public N::Element, public XML::XmlBinaryWriter {
public:
    // Writes the header at once. Without a stream (made by name) nothing is written.
    explicit BamlWriter(wxOutputStream* stream = nullptr);
    ~BamlWriter() override;

    void WriteAttributes(N::Element* element) override;
    void WriteValue(const N::Property* value) override;

protected:
    UString ElementName(N::Element* element) const override;
};

N::PropertyType* GetBamlWriterType(); // "BamlWriter", base "Element"
