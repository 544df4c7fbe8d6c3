// The track view's own cursors, drawn for this program: 16 x 16 pictures of three colours, where
// '.' is the mask (magenta), '#' black and 'o' white. GTK's open and closed hands are the
// pointing hand, so the view draws its own.
#include "TrackView/State/TrackView.h"

#include <wx/image.h>

namespace {

// Each of the 16 rows must hold at least 16 characters, because the loop reads rows[y][x] for x up
// to 15. The hot spot is counted in picture pixels from the top left corner.
wxCursor MakeCursor(const char* const rows[16], int hotX, int hotY)
{
    wxImage image(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // A character other than '#' or 'o' falls through to magenta, so a mistyped one turns
            // transparent instead of failing.
            const char c = rows[y][x];
            if (c == '#')
                image.SetRGB(x, y, 0, 0, 0);
            else if (c == 'o')
                image.SetRGB(x, y, 255, 255, 255);
            else
                image.SetRGB(x, y, 255, 0, 255);
        }
    // The mask must be exactly the magenta painted above, since pixels of that colour become the
    // transparent ones.
    image.SetMaskColour(255, 0, 255);
    // The hot spot travels as image options, so both must be set before the wxCursor is built from
    // the image.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hotX);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, hotY);
    return wxCursor(image);
}

} // namespace

wxCursor TrackView::MakeIBeamCursor()
{
    static const char* const rows[16] = {
        "....ooo.ooo.....",
        "....o##o##o.....",
        ".....oo#oo......",
        "......o#o.......",
        "......o#o.......",
        "......o#o.......",
        "......o#o.......",
        "......o#o.......",
        "......o#o.......",
        "......o#o.......",
        "......o#o.......",
        "......o#o.......",
        "......o#o.......",
        ".....oo#oo......",
        "....o##o##o.....",
        "....ooo.ooo.....",
    };
    // Column 7, row 8 is a black pixel halfway down the stem, so the stem marks the time pointed
    // at.
    return MakeCursor(rows, 7, 8);
}

wxCursor TrackView::MakeStretchCursor()
{
    static const char* const rows[16] = {
        ".....ooooo......",
        "....o#####o.....",
        "...o#ooooo#o....",
        "..o#ooo#ooo#o...",
        "..o#ooo#ooo#o...",
        "..o#ooo##oo#o...",
        "...o#ooooo#o....",
        "....o#####o.....",
        ".....ooooo......",
        "..o.......o.....",
        ".o#o.....o#o....",
        "o##oooooooo##o..",
        "#############o..",
        "o##oooooooo##o..",
        ".o#o.....o#o....",
        "..o.......o.....",
    };
    // Row 12 is the shaft of the double arrow and column 7 runs through the middle of the dial, so
    // the arrow is what points.
    return MakeCursor(rows, 7, 12);
}

wxCursor TrackView::MakeHandCursor(bool closed)
{
    static const char* const open[16] = {
        "......oo........",
        "...oo.o#o.oo....",
        "..o#oo#o#o#o....",
        "..o#o#o#o#o#o...",
        "...o#o#o#o#o#o..",
        "...o#o#o#o#o#o..",
        ".oo.o#######o#o.",
        "o##oo########o..",
        "o###o#######o...",
        ".o###########o..",
        "..o##########o..",
        "..o#########o...",
        "...o########o...",
        "....o#######o...",
        ".....o######o...",
        ".....oooooooo...",
    };
    static const char* const shut[16] = {
        "................",
        "................",
        "................",
        "................",
        "....oo.oo.oo....",
        "...o##o##o##oo..",
        "...o#o#o#o##o#o.",
        "..oo#########o#o",
        ".o##o########o#o",
        ".o###########o#o",
        "..o###########o.",
        "..o##########o..",
        "...o#########o..",
        "....o########o..",
        ".....o#######o..",
        ".....ooooooooo..",
    };
    // Both hands share the hot spot 8, 8, so changing from open to closed does not shift the
    // point.
    return MakeCursor(closed ? shut : open, 8, 8);
}
