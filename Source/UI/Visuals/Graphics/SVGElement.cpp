/*
 * Reads SVG text into a tree of elements under an "svg" root and cleans such a tree in place. Read
 * hands out the root with a reference for the caller; Sanitize is a separate step that the caller
 * runs on the tree. It goes down through the children first and then treats the element's own
 * properties, dropping unwanted names and turning integer texts into numbers.
 */
#include "UI/Visuals/Graphics/SVGElement.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Xml/XmlElementParser.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

using N::Property;
using N::PropertyType;

namespace {

class SVGElementTypeImpl : public N::ElementTypeImpl {
public:
    SVGElementTypeImpl() : ElementTypeImpl(UString("svg"), GetBlockType())
    {
        // Takes over the flags of Block except kInherited and adds kStyleFromBase.
        SetFlags((GetBlockType()->GetFlags() & ~kInherited) | kStyleFromBase);
    }
    Property* CreateInstance() const override { return new SVGElement; }
};

bool IsRemovedChild(const Property* child)
{
    // Runs are recognised by type, before the cast and the tag test, so they go whatever tag they
    // carry.
    if (PropertyType::IsKindOf(child->GetType(), GetRunType()))
        return true;
    const auto* element = dynamic_cast<const N::Element*>(child);
    if (!element)
        return false;
    const UString tag = Property::ToString(element->GetValue(N::Names::Tag()));
    return tag == "foreignObject" || tag == "text" || tag == "title" || tag.StartsWith("i:");
}

bool IsRemovedName(const UString& name)
{
    return name == "enable-background" || name == "name" || name == "xml:space" || name.StartsWith("i:")
        || name.StartsWith("xmlns") || name.StartsWith("inkscape:");
}

// The integer whose "%d" form the text is exactly.
bool ReadsAsInteger(const UString& text, int& value)
{
    const char* begin = text.c_str();
    // Eleven characters is the longest "%d" form of a 32-bit int, as in "-2147483648".
    if (text.IsEmpty() || text.Length() > 11)
        return false;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(begin, &end, 10);
    // Text left over, as in "12px", ends the attempt; the range test matters where long is wider
    // than int.
    if (errno || *end || number < INT_MIN || number > INT_MAX)
        return false;
    value = int(number);
    // Formatting back and comparing turns away texts that strtol accepts but whose spelling would
    // be lost, such as "007", "+5" or "-0".
    return UString::Format("%d", value) == text;
}

} // namespace

SVGElement::SVGElement(const PropertyType* type) : Block(type ? type : GetSVGElementType())
{
    static const bool declared = [] {
        Property tag("svg");
        new N::PropertyDescriptor(GetSVGElementType(), "Tag", &tag);
        return true;
    }();
    (void)declared;
}

void SVGElement::Sanitize(N::Element* element)
{
    if (!element)
        return;
    if (N::Collection* children = element->GetChildren()) {
        for (size_t i = 0; i < children->GetCount();) {
            Property* child = children->Item(i);
            if (child && IsRemovedChild(child)) {
                // The index stays where it is, because the next child moves into the freed place.
                children->Remove(nullptr, long(i));
                continue;
            }
            // A child that is null or no element is cast to null, which the call ignores.
            Sanitize(dynamic_cast<N::Element*>(child));
            ++i;
        }
    }
    // Names are only collected during the walk, so that no property is removed under the running
    // iterator.
    std::vector<UString> removed;
    std::unique_ptr<N::Element::PropertyIterator> properties(element->GetProperties());
    UString name;
    for (Property* value = properties->First(name); !properties->AtEnd(); value = properties->Next(name)) {
        if (IsRemovedName(name)) {
            removed.push_back(name);
            continue;
        }
        int number;
        if (value && value->GetType() == N::GetStringType() && ReadsAsInteger(value->GetText(), number)) {
            properties->SetValue(new Property(number));
            // The old value is released only after its text has been read and the number has taken
            // its place.
            value->Release();
        }
    }
    // The iterator has to be gone before SetValue changes the property set it walks.
    properties.reset();
    for (const UString& gone : removed)
        element->SetValue(gone, N::GetNull());
}

SVGElement* SVGElement::Read(const char* bytes, size_t length)
{
    XmlElementParser parser;
    if (!parser.ParseBuffer("svg", length, bytes))
        return nullptr;
    auto* root = dynamic_cast<SVGElement*>(parser.GetRoot());
    // The parser is local, so the caller's reference is taken before the parser is destroyed.
    if (root)
        root->AddRef();
    return root;
}

PropertyType* GetSVGElementType()
{
    static PropertyType* type = new SVGElementTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetSVGElementType(), true);
}
