// Fills the resource package's hooks: its drawing entries (binary markup) become an Image whose
// drawing is rendered into a bitmap, and its PNG pictures pass through the colour filter that a
// view has installed while it paints.
#include "Foundation/Files/Resources.h"
#include "ObjectModel/Xml/XmlBinary.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Drawing.h"
#include "UI/Visuals/Graphics/Image.h"

#include <wx/bitmap.h>
#include <wx/stream.h>

namespace {

wxBitmap* RenderDrawing(
    wxInputStream& stream, int pixelWidth, int pixelHeight, double scale, uint32_t background)
{
    // Drawings are written with inline names and texts: they are read without a dictionary.
    XML::XmlBinaryReader reader(&stream, nullptr);
    N::Ref<N::Property> root = N::Ref<N::Property>::Share(reader.GetRoot());
    if (!root)
        return nullptr;
    N::Ref<Image> image(new Image);
    if (!image->LoadSource(root.get()))
        return nullptr;
    if (background >> 24) {
        N::Ref<SolidColorBrush> brush(new SolidColorBrush(uint8_t(background >> 16), uint8_t(background >> 8),
            uint8_t(background), uint8_t(background >> 24)));
        image->SetValue(UString("Background"), brush.get());
    }
    if (pixelWidth == -1) {
        const Size natural = image->GetNaturalSize();
        pixelWidth = int(natural.width * scale);
        pixelHeight = int(natural.height * scale);
    }
    return image->RenderBitmap(pixelWidth, pixelHeight);
}

ResourceHooks::ColorFilterFunction CurrentColorFilter() { return Drawing::ColorFilter; }

const bool s_installed = (GetResourceHooks().RenderDrawing = &RenderDrawing,
    GetResourceHooks().GetColorFilter = &CurrentColorFilter, true);

} // namespace
