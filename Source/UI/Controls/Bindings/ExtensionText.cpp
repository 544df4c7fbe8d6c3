#include "UI/Controls/Bindings/ExtensionText.h"

#include <memory>

UString ExtensionTextForm(const N::Element* extension, const char* keyword)
{
    UString text("{");
    text += keyword;
    std::unique_ptr<N::Element::PropertyIterator> properties(extension->GetProperties());
    UString name;
    bool first = true;
    for (N::Property* value = properties->First(name); !properties->AtEnd(); value = properties->Next(name)) {
        text += first ? " " : ", ";
        first = false;
        text += name;
        text += "=";
        text += N::Property::ToString(value);
    }
    text += "}";
    return text;
}
