// Feeds arbitrary markup texts to the colour and brush conversion and to the layout values of a
// small element tree (sizes, margins, padding, alignment, visibility, canvas positions, viewbox
// stretch), then measures and arranges it: no text may crash layout or make it divide by zero.
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Canvas.h"
#include "UI/Visuals/Layout/Viewbox.h"

#include "ObjectModel/Elements/Collection.h"

#include <cstddef>
#include <cstdint>

namespace {

const char* const kNames[] = { "Width", "Height", "MinWidth", "MaxWidth", "MaxHeight", "Margin", "Padding",
    "BorderThickness", "HorizontalAlignment", "VerticalAlignment", "Visibility", "Canvas.Left", "Canvas.Top",
    "Stretch", "StretchDirection", "LayoutTransform", "Background", "BorderBrush" };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    {
        N::Ref<N::Property> text(new N::Property(UString(bytes, size)));
        N::Property* brush = GetBrushType()->Convert(text.get());
        if (brush) {
            text.Detach();
            N::Property::ToString(brush);
            brush->Release();
        }
    }

    N::Ref<Canvas> canvas(new Canvas);
    N::Ref<Border> border(new Border);
    N::Ref<Viewbox> viewbox(new Viewbox);
    N::Ref<Border> inner(new Border);
    canvas->GetChildren(true)->Add(border.get());
    border->SetChild(viewbox.get());
    viewbox->SetChild(inner.get());
    N::Element* elements[] = { canvas.get(), border.get(), viewbox.get(), inner.get() };

    // Lines of "<element digit><name letter><text>".
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && bytes[end] != '\n')
            ++end;
        if (end - start >= 2) {
            N::Element* element = elements[uint8_t(bytes[start]) % 4];
            const char* name = kNames[uint8_t(bytes[start + 1]) % (sizeof kNames / sizeof *kNames)];
            N::Ref<N::Property> value(new N::Property(UString(bytes + start + 2, end - start - 2)));
            element->SetValue(UString(name), value.get());
        }
        start = end + 1;
    }
    for (bool incremental : { false, true })
        FrameworkElement::UpdateLayout(canvas.get(), nullptr, wxRect(0, 0, 300, 200), incremental);
    return 0;
}
