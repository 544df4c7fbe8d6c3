// Blend modes and path clipping for the track view's graphics context. Its context is Cairo's (on GTK, over a
// window and over a memory DC alike): the mode is set as the operator of the native Cairo
// context for one draw and set back to "over" afterwards.
#pragma once

#include <vector>

class wxColour;
class wxGraphicsContext;
class wxGraphicsPath;

enum class BlendMode { Normal, Overlay, SoftLight };

// Fills the rectangle with a solid colour (its alpha included) composed with the mode: what
// drawing a solid bitmap of that colour and size with the mode gives.
void FillBlended(wxGraphicsContext* gc, double x, double y, double width, double height, const wxColour& colour,
    BlendMode mode);
// FillBlended of one-pixel columns at the x given, each over rows y..y + height, in order: on an
// opaque image target written row by row, by the helpers a band of rows each, otherwise one
// column after another.
void FillBlendedColumns(wxGraphicsContext* gc, const std::vector<int>& columns, int y, int height,
    const wxColour& colour, BlendMode mode);

// Intersects the context's clip with the path's area.
void ClipToPath(wxGraphicsContext* gc, const wxGraphicsPath& path);

// Sets the mode for the draws of the context until it is destroyed, then "over" again.
class BlendScope {
public:
    BlendScope(wxGraphicsContext* gc, BlendMode mode);
    ~BlendScope();
    BlendScope(const BlendScope&) = delete;
    BlendScope& operator=(const BlendScope&) = delete;

private:
    void* m_cairo;
};
