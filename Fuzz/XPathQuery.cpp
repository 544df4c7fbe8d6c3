// Runs arbitrary path queries over a small tree (tags, a type-named element, an attribute, a
// text child) from the tree's root and from a collection holding it, and through a Binding's
// "XPath" with a time "StringFormat": every query must end, and a result is a value, a
// collection of the tree's elements, or an element's own children.
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Data/XPathQuery.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

N::Element* AddChild(N::Element* parent, const char* tag)
{
    N::Ref<N::Element> child(new N::Element(UString(tag)));
    parent->GetChildren(true)->Add(child.get());
    return child.get();
}

void SetText(N::Element* element, const char* name, const char* text)
{
    const N::Property value(text);
    element->SetValue(UString(name), &value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const UString query(reinterpret_cast<const char*>(data), size);
    N::Ref<N::Element> library(new N::Element(UString("Library")));
    N::Element* first = AddChild(library.get(), "Book");
    SetText(first, "Title", "65400");
    N::Element* second = AddChild(library.get(), "Book");
    N::Element* title = AddChild(second, "Title");
    SetText(AddChild(title, "Run"), "Text", "Second");
    AddChild(library.get(), "Magazine");
    N::Ref<TextElement> untagged(new TextElement);
    library->GetChildren()->Add(untagged.get());
    N::Ref<N::Collection> document(new N::Collection);
    document->Add(library.get());

    for (N::Property* start : { static_cast<N::Property*>(library.get()), static_cast<N::Property*>(document.get()) }) {
        N::Ref<N::Property> result(XPathQuery(query, start));
        if (auto* found = dynamic_cast<N::Collection*>(result.get()))
            for (size_t i = 0; i < found->GetCount(); ++i)
                if (!dynamic_cast<N::Element*>(found->Item(i)))
                    abort();
        N::Property::ToString(result.get());
    }

    N::Ref<Binding> binding(new Binding);
    const N::Property text(query);
    binding->SetValue(UString("XPath"), &text);
    const N::Property format("%MM:SS");
    binding->SetValue(UString("StringFormat"), &format);
    N::Property::ToString(binding->Evaluate(library.get(), nullptr));
    return 0;
}
