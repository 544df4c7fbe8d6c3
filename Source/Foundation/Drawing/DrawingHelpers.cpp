/*
 * Holds the process-wide display scale, interface scale and theme, and offers helpers for aligned
 * and wrapped text, gradients and picture cuts. Wrapped text goes from WrapTextToWidth through
 * PlaceWrappedText to FormatWrappedText, with GetAllowedLines setting the line budget. All picture
 * overloads end in CutImageToFit, which does the scaling and cropping on a wxImage. The scale and
 * theme values are independent atomics, and changing one does not reload or redraw anything here.
 */
#include "DrawingHelpers.h"

#include "Foundation/Files/Resources.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace {

std::atomic<double> s_displayScale { 2.0 };
std::atomic<double> s_interfaceScale { 1.0 };
std::atomic<bool> s_darkTheme { false };

// How many lines of the DC's font the rectangle holds for WrapTextToWidth.
int GetAllowedLines(wxDC& dc, const wxRect& rect, int flags)
{
    const int charHeight = dc.GetCharHeight();
    return (flags & WRAP_SINGLE_LINE) || charHeight <= 0 ? 1 : rect.height / charHeight;
}

} // namespace

double GetDisplayScale()
{
    return s_displayScale.load(std::memory_order_relaxed);
}

void SetDisplayScale(double scale)
{
    s_displayScale.store(scale, std::memory_order_relaxed);
}

double GetInterfaceScale()
{
    return s_interfaceScale.load(std::memory_order_relaxed);
}

void SetInterfaceScale(double scale)
{
    s_interfaceScale.store(scale, std::memory_order_relaxed);
}

bool IsDarkTheme()
{
    return s_darkTheme.load(std::memory_order_relaxed);
}

void SetDarkTheme(bool dark)
{
    s_darkTheme.store(dark, std::memory_order_relaxed);
}

wxBitmap& GetBackgroundTile()
{
    // Allocated once and never deleted, so no bitmap destructor runs during static teardown, when
    // wxWidgets may already be gone.
    static wxBitmap* tile = new wxBitmap;
    return *tile;
}

void LoadBackgroundTile(wxWindow*)
{
    const Resources::Entry* entry = Resources::Find(4, IsDarkTheme() ? 0 : 1, 11, 48);
    // Assigns into the same object, so references from GetBackgroundTile stay valid. Without a
    // usable entry the tile becomes an invalid bitmap. A theme change shows only after another
    // call.
    GetBackgroundTile() = entry && entry->object && entry->object->IsOk() ? *entry->object : wxBitmap();
}

// Here x and y are an anchor, not a box: centred text 40 wide at x 100 starts at 80. Right
// alignment wins over centring, and the font's descent is added to its position, as in the other
// text helpers here.
void DrawAlignedText(wxGraphicsContext& gc, const wxString& text, int x, int y, int align)
{
    if (!(align & (wxALIGN_CENTER_HORIZONTAL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL))) {
        gc.DrawText(text, x, y);
        return;
    }
    wxDouble width = 0, height = 0, descent = 0, leading = 0;
    gc.GetTextExtent(text, &width, &height, &descent, &leading);
    wxDouble left = x, top = y;
    if (align & wxALIGN_RIGHT)
        left = x - width + descent;
    else if (align & wxALIGN_CENTER_HORIZONTAL)
        left = x - width / 2;
    if (align & wxALIGN_CENTER_VERTICAL)
        top = y - height / 2;
    gc.DrawText(text, left, top);
}

void DrawAlignedTextInRect(wxGraphicsContext& gc, const wxString& text, const wxRect& rect, int align)
{
    // The mask covers wxWidgets' centre, right and bottom flags, so plain top-left text skips the
    // measuring.
    if (!(align & 0xF00)) {
        gc.DrawText(text, rect.x, rect.y);
        return;
    }
    wxDouble width = 0, height = 0, descent = 0, leading = 0;
    gc.GetTextExtent(text, &width, &height, &descent, &leading);
    wxDouble left = rect.x, top = rect.y;
    // Centring applies only to text narrower than the rectangle. Wider text stays at the left
    // edge, so its beginning remains visible.
    if (align & wxALIGN_RIGHT)
        left = rect.x + rect.width - width + descent;
    else if ((align & wxALIGN_CENTER_HORIZONTAL) && width < rect.width)
        left = rect.x + (rect.width - width) / 2;
    // Rounded to a whole pixel: text 16 high in a rectangle at y 10 with height 21 starts at 13.
    if (align & wxALIGN_CENTER_VERTICAL)
        top = std::floor(rect.y + (rect.height - height) / 2 + 0.5);
    else if (align & wxALIGN_BOTTOM)
        top = rect.y + rect.height - height;
    gc.DrawText(text, left, top);
}

void FillGradientRect(wxGraphicsContext& gc, int x, int y, int width, int height, const wxColour& first,
    const wxColour& second, int direction)
{
    // With wxLEFT the first colour is at the right edge and the second at the left. Any other
    // direction runs from top to bottom. The brush stays set on the context afterwards.
    wxGraphicsBrush brush = direction == wxLEFT
        ? gc.CreateLinearGradientBrush(x + width, y, x, y, first, second)
        : gc.CreateLinearGradientBrush(x, y, x, y + height, first, second);
    gc.SetBrush(brush);
    gc.DrawRectangle(x, y, width, height);
}

wxString EllipsizeToWidth(wxDC& dc, const wxString& text, int width)
{
    wxCoord textWidth = 0, textHeight = 0;
    dc.GetTextExtent(text, &textWidth, &textHeight);
    if (textWidth <= width)
        return text;
    const long length = long(text.length());
    // Start near the length that the average character width allows, then step to the
    // longest start that fits.
    long n = long(double(width) / textWidth * length);
    long fitting = -1;
    while (n < length) {
        wxCoord w = 0, h = 0;
        dc.GetTextExtent(text.Left(n) + "...", &w, &h);
        if (w <= width) {
            fitting = n++;
        } else if (fitting >= 0) {
            // A longer start failed after a shorter one had fitted, so the longest is known.
            break;
        } else if (n < 2) {
            // Not even one character fits beside the dots, so the dots alone are returned, however
            // narrow the width.
            fitting = 0;
            break;
        } else {
            --n;
        }
    }
    return text.Left(std::max(fitting, 0L)) + "...";
}

// Returns the text with a line break at each wrap. The outer loop takes one paragraph at a time
// and the inner one splits it until the rest fits; both draw on the same line budget. Paragraphs
// beyond the budget are dropped without dots.
wxString FormatWrappedText(wxDC& dc, const wxString& text, const wxRect& rect, int flags)
{
    wxString out;
    int linesLeft = GetAllowedLines(dc, rect, flags);
    if (linesLeft <= 0)
        return out;
    wxCoord ellipsis = 0;
    dc.GetTextExtent("...", &ellipsis, nullptr);
    wxArrayInt ends;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        const bool lastParagraph = end == wxString::npos;
        wxString rest = text.Mid(start, lastParagraph ? wxString::npos : end - start);
        for (;;) {
            wxCoord restWidth = 0;
            dc.GetTextExtent(rest, &restWidth, nullptr);
            if (restWidth <= rect.width)
                break;
            // ends[i]: the pixel position after character i.
            dc.GetPartialTextExtents(rest, ends);
            const size_t count = std::min(rest.length(), ends.size());
            size_t pieceLength, next;
            // Words are cut only on the last allowed line, where room for the dots is set aside
            // first.
            const bool cut = (flags & WRAP_CUT_WORDS) && linesLeft <= 1;
            if (cut) {
                size_t fit = 0;
                while (fit < count && ends[fit] <= rect.width - ellipsis)
                    ++fit;
                pieceLength = next = fit;
            } else {
                size_t over = 0;
                while (over < count && ends[over] <= rect.width)
                    ++over;
                // The search starts at the first character that no longer fits, because a blank
                // there ends a line that fits exactly. If 7 characters of "one two three" fit, the
                // blank at index 7 is the break: the piece is "one two" and the next line starts
                // at 8.
                size_t blank = std::min(over, count - 1);
                while (blank > 0 && rest[blank] != ' ')
                    --blank;
                if (blank > 0) {
                    pieceLength = blank;
                    next = blank + 1;
                } else {
                    // A word wider than the rectangle is broken where it passes the width.
                    pieceLength = next = std::max<size_t>(over, 1);
                }
            }
            out += rest.Left(pieceLength);
            if (cut)
                out += "...";
            else if (linesLeft == 1)
                out += " ...";
            if (--linesLeft == 0)
                return out;
            out += '\n';
            rest = rest.Mid(next);
        }
        out += rest;
        if (--linesLeft == 0 || lastParagraph)
            return out;
        out += '\n';
        start = end + 1;
    }
}

void WrapTextToWidth(wxDC& dc, const wxString& text, const wxRect& rect, int flags)
{
    wxString block;
    wxRect place;
    if (!PlaceWrappedText(dc, text, rect, flags, block, place))
        return;
    // The light copy goes one pixel lower and is drawn first, so that the black text lies over it.
    // The DC's text colour is left black.
    if (flags & WRAP_ENGRAVED) {
        dc.SetTextForeground(wxColour(204, 204, 204));
        dc.DrawLabel(block, wxNullBitmap, wxRect(place.x, place.y + 1, place.width, place.height),
            wxALIGN_LEFT | wxALIGN_TOP);
        dc.SetTextForeground(*wxBLACK);
    }
    dc.DrawLabel(block, wxNullBitmap, place, wxALIGN_LEFT | wxALIGN_TOP);
}

// Formats the text and finds where the block goes. When no line fits it returns false and leaves
// block and place untouched. Alignment moves the block as a whole; its lines stay left-aligned
// within it.
bool PlaceWrappedText(wxDC& dc, const wxString& text, const wxRect& rect, int flags, wxString& block, wxRect& place)
{
    if (GetAllowedLines(dc, rect, flags) <= 0)
        return false;
    block = FormatWrappedText(dc, text, rect, flags);
    wxCoord width = 0, height = 0, descent = 0;
    dc.GetMultiLineTextExtent(block, &width, &height);
    dc.GetTextExtent(block.BeforeFirst('\n'), nullptr, nullptr, &descent);
    place = rect;
    if (flags & wxALIGN_RIGHT) {
        place.x = rect.x + rect.width - width + descent;
    } else if ((flags & wxALIGN_CENTER_HORIZONTAL) && width < place.width) {
        // Moving the left edge shrinks the width equally, so the right edge stays put: x 10, width
        // 100 and a block of 60 give x 30 and width 80.
        int shift = (place.width - width) / 2;
        place.x += shift;
        place.width -= shift;
    }
    if (flags & wxALIGN_CENTER_VERTICAL) {
        int shift = (place.height - height) / 2;
        place.y += shift;
        place.height -= shift;
    } else if (flags & wxALIGN_BOTTOM) {
        place.y += place.height - height;
        place.height = height;
    }
    return true;
}

bool FontKey::Changed(const wxFont& font)
{
    // Fonts sharing their data are equal without building a description. Keeping a copy in m_font
    // holds that data alive, so its address cannot be reused by a different font.
    if (font.GetRefData() == m_font.GetRefData())
        return false;
    const wxString description = font.IsOk() ? font.GetNativeFontInfoDesc() : wxString();
    // Stored even when the descriptions match, so the next call with this font takes the short
    // way.
    m_font = font;
    const bool changed = description != m_description;
    m_description = description;
    return changed;
}

namespace {

// The cut of ScaleImageToFitEx; copied tells that the image already had the box's size.
bool CutImageToFit(const wxImage& image, wxImage& picture, bool& copied, int box, wxPoint origin, float factor, double aspect)
{
    copied = false;
    if (!image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return false;
    const int W = image.GetWidth(), H = image.GetHeight();
    const double f = factor, a = aspect;
    // Written as negated comparisons so that NaN is refused too.
    if (!(f > 0) || !(a > 0))
        return false;
    double n = std::abs(double(box));
    // The default origin centres a square in source pixels: a 300 by 200 image gives (50, 0).
    if (origin.x == wxDefaultCoord)
        origin = H <= W ? wxPoint((W - H) / 2, 0) : wxPoint(0, (H - W) / 2);
    // Scale so that the image covers the box; a positive box never enlarges the image.
    double scaledWidth, scaledHeight;
    // The image is at least as wide as the box shape, so its height sets the scale. With 300 by
    // 200, box 100, factor 1 and aspect 1, the scaled image is 150 by 100. Box 400 shrinks to 200,
    // while -400 keeps its size and enlarges the image to 600 by 400.
    if (H * a <= W) {
        if (box >= 0 && H / f < n)
            n = H / f;
        scaledWidth = f * n * W / H;
        scaledHeight = f * n;
    } else {
        if (box >= 0 && W / f < n)
            n = (W / f) / a;
        scaledWidth = f * n * a;
        scaledHeight = f * n * a * H / W;
    }
    const int sw = int(scaledWidth + 0.5), sh = int(scaledHeight + 0.5);
    const int boxHeight = int(n), boxWidth = int(a * int(n) + 0.5);
    if (sw < 1 || sh < 1 || boxWidth < 1 || boxHeight < 1)
        return false;
    // The crop origin in scaled pixels, kept so that the box lies inside the scaled image.
    const double toScaled = double(sw) / W;
    int x = int(origin.x * toScaled + 0.49), y = int(origin.y * toScaled + 0.49);
    // The lower bound comes after the upper one because a scaled image smaller than the box makes
    // the upper bound negative. In the example x is 25, with 50 the largest allowed.
    x = std::min(x, sw - boxWidth);
    y = std::min(y, sh - boxHeight);
    if (x < 1)
        x = 0;
    if (y < 1)
        y = 0;
    const bool unscaled = sw == W && sh == H;
    // The image already is the result, so it is shared without scaling and keeps any alpha.
    if (unscaled && x == 0 && y == 0 && boxWidth == W && boxHeight == H) {
        picture = image;
        copied = true;
        return true;
    }
    // Only results with a shorter side below 1000 pixels get the slower high-quality filter.
    wxImage scaled = unscaled
        ? image
        : image.Scale(sw, sh, std::min(sw, sh) < 1000 ? wxIMAGE_QUALITY_HIGH : wxIMAGE_QUALITY_NORMAL);
    // Parts of the box that a zoom below 1 leaves uncovered stay black.
    wxImage cut = scaled.Size(wxSize(boxWidth, boxHeight), wxPoint(-x, -y), 0, 0, 0);
    if (cut.HasAlpha()) {
        // A 24-bit bitmap has no alpha: the picture is laid over black, as drawing it into a
        // fresh bitmap does.
        unsigned char* rgb = cut.GetData();
        const unsigned char* alpha = cut.GetAlpha();
        const size_t pixels = size_t(boxWidth) * boxHeight;
        for (size_t i = 0; i < pixels; ++i)
            for (int c = 0; c < 3; ++c)
                rgb[3 * i + c] = (unsigned char)(rgb[3 * i + c] * alpha[i] / 255);
        cut.ClearAlpha();
    }
    picture = cut;
    return true;
}

} // namespace

bool ScaleImageToFitEx(const wxImage& image, wxImage& picture, int box, wxPoint origin, float factor, double aspect)
{
    bool copied = false;
    return CutImageToFit(image, picture, copied, box, origin, factor, aspect);
}

bool ScaleImageToFitEx(const wxImage& image, wxBitmap& bitmap, int box, wxPoint origin, float factor, double aspect)
{
    wxImage picture;
    bool copied = false;
    if (!CutImageToFit(image, picture, copied, box, origin, factor, aspect))
        return false;
    // An unchanged image keeps its alpha through the default depth, while a cut one has none left
    // and becomes 24-bit.
    bitmap = copied ? wxBitmap(picture) : wxBitmap(picture, 24);
    return true;
}

bool ScaleImageToFit(const wxImage& image, wxBitmap& bitmap, int box, wxPoint origin, float factor)
{
    return ScaleImageToFitEx(image, bitmap, box, origin, factor, 1.0);
}
