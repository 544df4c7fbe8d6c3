// SVGElement: the root of an SVG document read by the element parser ("svg", base "Block"):
// every element below carries its tag in "Tag" and each XML attribute as a text property of
// the same name. Sanitize cleans a freshly read tree for the markup designer.
#pragma once

#include "ObjectModel/Text/TextElement.h"

#include <cstddef>

class SVGElement : public Block {
public:
    explicit SVGElement(const N::PropertyType* type = nullptr);

    // Removes text, title and foreign-object children, children whose tag starts with "i:" and
    // text runs; then every property named "enable-background", "name" or "xml:space" or
    // starting with "i:", "xmlns" or "inkscape:"; and replaces every text that is exactly the
    // decimal form of an integer by that Int32. Recursive.
    static void Sanitize(N::Element* element);

    // Reads SVG text with the element parser (expat: external entities, the DTD and parameter
    // entities are never read). A new reference to the root, or null when the text is no
    // well-formed document with an "svg" root.
    static SVGElement* Read(const char* bytes, size_t length);
};

N::PropertyType* GetSVGElementType(); // "svg"
