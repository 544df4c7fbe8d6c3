#include "TrackView/Drawing/TrackViewColours.h"

#include "Foundation/Drawing/DrawingHelpers.h"

namespace TrackViewColours {

namespace {

struct Rgb { unsigned char r, g, b; };
struct Entry { Rgb dark, light; };

// In the order of Pair.
const Entry kTable[PairCount] = {
    { { 20, 20, 20 }, { 230, 230, 230 } },    // RulerLabelBack
    { { 15, 15, 15 }, { 230, 230, 230 } },    // RulerMarkerBack
    { { 254, 175, 4 }, { 255, 162, 23 } },    // MarkerLine
    { { 97, 183, 133 }, { 97, 183, 133 } },   // MarkInLine
    { { 178, 104, 104 }, { 178, 104, 104 } }, // MarkOutLine
    { { 191, 108, 217 }, { 191, 108, 217 } }, // ChapterLine
    { { 255, 123, 172 }, { 255, 123, 172 } }, // RadMarkerLine
    { { 51, 51, 51 }, { 240, 240, 240 } },    // HeaderBack
    { { 44, 44, 44 }, { 240, 240, 240 } },    // TrackAreaBack
    { { 39, 39, 39 }, { 221, 221, 221 } },    // CurrentTrackBackFocused
    { { 40, 40, 40 }, { 217, 217, 217 } },    // CurrentTrackBack
    { { 1, 1, 1 }, { 201, 201, 201 } },       // SeparatorLine
    { { 57, 57, 57 }, { 185, 185, 185 } },    // SeparatorHighlight
    { { 4, 4, 4 }, { 221, 221, 221 } },       // NameBoxPen
    { { 85, 85, 85 }, { 136, 136, 136 } },    // SelectedNameBoxPen
    { { 40, 65, 123 }, { 85, 144, 190 } },    // SelectedNameBoxPenFocused
    { { 4, 4, 4 }, { 220, 220, 220 } },       // BoxPen
    { { 36, 36, 36 }, { 230, 230, 230 } },    // BoxBack
    { { 119, 119, 119 }, { 170, 170, 170 } }, // SelectedNameBoxBack
    { { 48, 114, 178 }, { 137, 179, 217 } },  // SelectedNameBoxBackFocused
    { { 205, 204, 204 }, { 45, 44, 44 } },    // LabelText
    { { 255, 255, 255 }, { 255, 255, 255 } }, // SelectedLabelText
    { { 34, 34, 34 }, { 232, 232, 232 } },    // EmptyAreaBack
    { { 68, 68, 68 }, { 217, 217, 217 } },    // HeaderEdge
    { { 102, 102, 102 }, { 230, 230, 230 } }, // RegionShadow
    { { 102, 102, 102 }, { 196, 196, 196 } }, // SliderLine
    { { 186, 185, 185 }, { 83, 83, 83 } },    // ButtonText
    { { 253, 252, 252 }, { 253, 252, 252 } }, // ButtonTextOn
    { { 247, 92, 92 }, { 247, 141, 141 } },   // RecordButtonOn
    { { 247, 171, 134 }, { 247, 176, 141 } }, // MuteButtonOn
    { { 247, 195, 92 }, { 247, 212, 141 } },  // SoloButtonOn
    { { 59, 59, 59 }, { 203, 203, 203 } },    // PanelLine
    { { 204, 204, 204 }, { 59, 59, 59 } },    // PanelText
    { { 255, 254, 250 }, { 255, 254, 250 } }, // DropPreviewBack
    { { 34, 102, 34 }, { 34, 102, 34 } },     // GainTipBackUp
    { { 34, 68, 34 }, { 34, 68, 34 } },       // GainTipBackUpDim
    { { 34, 34, 34 }, { 34, 34, 34 } },       // GainTipBackZero
    { { 136, 34, 34 }, { 136, 34, 34 } },     // GainTipBackDown
};

// The wx objects of every pair in both themes, made on first use (on the UI thread, where
// all drawing runs): index 0 dark, 1 light.
struct Objects {
    wxColour colours[PairCount][2];
    wxPen pens[PairCount][2];
    wxBrush brushes[PairCount][2];

    Objects()
    {
        for (int i = 0; i < PairCount; ++i)
            for (int theme = 0; theme < 2; ++theme) {
                const Rgb& c = theme == 0 ? kTable[i].dark : kTable[i].light;
                colours[i][theme] = wxColour(c.r, c.g, c.b);
                pens[i][theme] = wxPen(colours[i][theme], 1, wxPENSTYLE_SOLID);
                brushes[i][theme] = wxBrush(colours[i][theme], wxBRUSHSTYLE_SOLID);
            }
    }
};

const Objects& GetObjects()
{
    static const Objects objects;
    return objects;
}

int Theme(bool dark) { return dark ? 0 : 1; }

} // namespace

const wxColour& Get(Pair pair) { return GetObjects().colours[pair][Theme(IsDarkTheme())]; }
const wxColour& Get(Pair pair, bool dark) { return GetObjects().colours[pair][Theme(dark)]; }
const wxPen& Pen(Pair pair) { return GetObjects().pens[pair][Theme(IsDarkTheme())]; }
const wxBrush& Brush(Pair pair) { return GetObjects().brushes[pair][Theme(IsDarkTheme())]; }

} // namespace TrackViewColours
