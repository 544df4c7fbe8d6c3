// Reads arbitrary documents as SVG, turns them into drawings on an image-backed graphics
// context, draws them, then cleans the tree as the designer does and reads it once more:
// nothing may crash, recurse without end or leak.
#include "UI/Visuals/Graphics/Drawing.h"
#include "UI/Visuals/Graphics/ImageDrawing.h"
#include "UI/Visuals/Graphics/SVGElement.h"
#include "UI/Visuals/Graphics/SvgReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/log.h>

namespace {

void DrawDocument(SVGElement* svg, wxGraphicsContext* gc)
{
    N::Ref<Drawing> drawing(ReadSvgDocument(svg, gc));
    if (drawing) {
        drawing->GetBounds(gc);
        drawing->Draw(gc);
    }
    N::Ref<ImageDrawing> image(new ImageDrawing(svg));
    image->GetNaturalSize();
    image->GetBounds(gc);
    image->GetNaturalSize();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wxLogNull quiet;
    N::Ref<SVGElement> svg(SVGElement::Read(reinterpret_cast<const char*>(data), size));
    if (!svg)
        return 0;
    static wxImage* image = new wxImage(32, 32);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(*image));
    if (!gc)
        return 0;
    DrawDocument(svg.get(), gc.get());
    SVGElement::Sanitize(svg.get());
    DrawDocument(svg.get(), gc.get());
    return 0;
}
