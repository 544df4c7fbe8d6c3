// Feeds arbitrary texts to the property path parse, resolves them on a small tree (through
// values, an "x:Name" below the root and a registered attached name), reads and writes through
// them, and writes the text forms of the path and of a Binding holding it: every text must end,
// no step may be longer than the text, and a path made from text owns no element.
#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Bindings/PropertyPath.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Grid.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void SetText(N::Element* element, const char* name, const char* text)
{
    const N::Property value(text);
    element->SetValue(UString(name), &value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const UString text(reinterpret_cast<const char*>(data), size);
    const PropertyPath path(text);
    N::Collection* steps = path.GetSteps();
    if (steps->GetCount() > size)
        abort();
    for (size_t i = 0; i < steps->GetCount(); ++i) {
        const size_t length = N::Property::ToString(steps->Item(i)).Length();
        if (length > size)
            abort();
    }
    if (N::Property::ToString(&path) != text && !text.IsEmpty())
        abort();

    static N::Ref<Grid> grid(new Grid); // registers the attached "Grid.Row"
    N::Ref<Border> root(new Border);
    N::Ref<N::Element> brush(new N::Element(UString("Brush")));
    N::Ref<N::Element> inner(new N::Element(UString("Inner")));
    SetText(root.get(), "Tag", "root");
    SetText(brush.get(), "Color", "red");
    root->SetValue(UString("Background"), brush.get());
    SetText(inner.get(), "x:Name", "inner");
    brush->GetChildren(true)->Add(inner.get());

    UString name;
    path.Resolve(root.get(), name);
    N::Property::ToString(path.GetValue(root.get()));
    if (path.FindOwnerElement(root.get(), name))
        abort();
    const N::Property value("written");
    path.SetValue(root.get(), &value);

    N::Ref<Binding> binding(new Binding(&path));
    N::Property::ToString(binding.get());
    binding->Evaluate(root.get(), root.get());
    N::Ref<N::Property> given(new N::Property(text));
    N::Ref<N::Property> converted(GetPropertyPathType()->Convert(given.get()));
    if (converted)
        given.Detach();
    return 0;
}
