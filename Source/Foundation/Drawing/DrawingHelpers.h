// Small drawing functions shared by the wx-drawn views, dialogs and meters: aligned text,
// gradient rectangles, text cut or wrapped to a width, and images scaled and cropped into a
// box. They keep no state, apart from the process-wide display scale.
#pragma once

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxBitmap;
class wxColour;
class wxDC;
class wxGraphicsContext;
class wxImage;

// The main screen's backing scale factor, used by image and drawing code; 2.0 until the
// appearance code stores the real one.
double GetDisplayScale();
void SetDisplayScale(double scale);

// The interface scale factor (1.0 by default) by which effect editors, panels, the dock and
// toolbar arts multiply their coordinates and sizes (products truncated); resources are
// rendered at it.
double GetInterfaceScale();
void SetInterfaceScale(double scale);

// The process-wide dark-theme flag, set with the system colours' theme switch; views and
// images that pick light or dark artwork read it.
bool IsDarkTheme();
void SetDarkTheme(bool dark);

// The one process-wide background tile (light or dark) that tool strips, status windows and
// docking toolbars draw across their tops; empty (zero width) until it is loaded.
wxBitmap& GetBackgroundTile();
class wxWindow;
// Loads the tile of the current theme from the resource package (type 4: id 1 light, 0 dark),
// replacing the previous one; dialogs and panes call it when they are built and when the
// appearance changes (the window is not used). Without the picture the tile stays empty, so
// nothing is tiled, rather than a 1 x 1 placeholder repeated across the top.
void LoadBackgroundTile(wxWindow* window = nullptr);
// The same tile under the name the dialogs, the main window and the track view use for it.
inline void LoadDialogIcon(wxWindow* window = nullptr) { LoadBackgroundTile(window); }

// Draws text with its top-left corner at (x, y), or, with wxALIGN_RIGHT, wxALIGN_CENTER_HORIZONTAL
// or wxALIGN_CENTER_VERTICAL, placed so that (x, y) is its right edge, centre or middle.
void DrawAlignedText(wxGraphicsContext& gc, const wxString& text, int x, int y, int align);

// Draws text inside a rectangle, placed by the wx alignment flags (horizontal centre, right,
// vertical centre, bottom); at the rectangle's corner without any.
void DrawAlignedTextInRect(wxGraphicsContext& gc, const wxString& text, const wxRect& rect, int align);

// Fills a rectangle with a linear gradient from first to second colour, running right to left
// for wxLEFT and top to bottom for wxDOWN, and outlines it with the current pen.
void FillGradientRect(wxGraphicsContext& gc, int x, int y, int width, int height, const wxColour& first,
    const wxColour& second, int direction);

// The text when it fits the width in the DC's font, else its longest start that fits with
// "..." appended ("..." alone when nothing does).
wxString EllipsizeToWidth(wxDC& dc, const wxString& text, int width);

// Flags of WrapTextToWidth besides the wx alignment flags.
enum {
    WRAP_CUT_WORDS = 1, // a single allowed line is cut inside words and ends with "..."
    WRAP_ENGRAVED = 16, // a light copy one pixel lower under black text
    WRAP_SINGLE_LINE = 32,
};

// The text broken into the lines that WrapTextToWidth draws (as many as the rectangle holds,
// the last overflowing one ending with " ..."), joined by line feeds.
wxString FormatWrappedText(wxDC& dc, const wxString& text, const wxRect& rect, int flags);
// Draws the text broken into lines that fit the rectangle, the block aligned by the flags.
void WrapTextToWidth(wxDC& dc, const wxString& text, const wxRect& rect, int flags);
// What WrapTextToWidth draws without the engraving: the block of lines and the rectangle it is
// drawn into at its top left; false when the rectangle holds no line.
bool PlaceWrappedText(wxDC& dc, const wxString& text, const wxRect& rect, int flags, wxString& block, wxRect& place);

// The font that texts measured or laid out once are kept for: the same font object is the common
// case; another one is compared by its description.
class FontKey {
public:
    // Whether font differs from the font of the last call.
    bool Changed(const wxFont& font);

private:
    wxFont m_font; // a reference, so the data compared stays while kept
    wxString m_description;
};

// Makes a bitmap of a box |box| pixels high and aspect times as wide (with a positive box, no
// larger than the image allows without enlarging it), cut at the crop origin from the image
// scaled to cover the box and zoomed by factor. The crop origin is in image pixels; with x at
// wxDefaultCoord the centred square is taken. False for an empty or invalid image.
bool ScaleImageToFitEx(const wxImage& image, wxBitmap& bitmap, int box, wxPoint origin = wxDefaultPosition,
    float factor = 1.0f, double aspect = 1.0);
bool ScaleImageToFit(const wxImage& image, wxBitmap& bitmap, int box, wxPoint origin = wxDefaultPosition,
    float factor = 1.0f);
// The same cut as a plain image (for worker threads, which make no bitmaps).
bool ScaleImageToFitEx(const wxImage& image, wxImage& picture, int box, wxPoint origin = wxDefaultPosition,
    float factor = 1.0f, double aspect = 1.0);
