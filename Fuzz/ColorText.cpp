// Feeds arbitrary texts to the colour, brush, pen and dash-style conversions and writes every
// result back as text: no text may crash a conversion, read past its end or leak.
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Pen.h"

#include <cstddef>
#include <cstdint>

namespace {

void ConvertOnce(const N::PropertyType* type, const UString& text)
{
    N::Ref<N::Property> value(new N::Property(text));
    N::Property* result = type->Convert(value.get());
    if (!result)
        return;
    value.Detach();
    N::Property::ToString(result);
    if (auto* brush = dynamic_cast<SolidColorBrush*>(result))
        brush->GetColor();
    if (auto* pen = dynamic_cast<Pen*>(result))
        pen->ToWxPen();
    result->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const UString text(reinterpret_cast<const char*>(data), size);
    for (const N::PropertyType* type : { GetColorType(), GetBrushType(), GetSolidColorBrushType(), GetPenType(),
             GetDashStyleType() })
        ConvertOnce(type, text);
    return 0;
}
