// The track view's theme colours: one static table of pairs, a dark-theme and a light-theme
// colour each, picked by the process-wide dark-theme flag at every use, so that a theme switch
// needs only a repaint. The 1-pixel solid pens and solid brushes of the pairs are made once and
// kept for both themes.
#pragma once

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/pen.h>

namespace TrackViewColours {

enum Pair : int {
    RulerLabelBack,
    RulerMarkerBack,
    MarkerLine,
    MarkInLine,
    MarkOutLine,
    ChapterLine,
    RadMarkerLine,
    HeaderBack,
    TrackAreaBack,
    CurrentTrackBackFocused,
    CurrentTrackBack,
    SeparatorLine,
    SeparatorHighlight,
    NameBoxPen,
    SelectedNameBoxPen,
    SelectedNameBoxPenFocused,
    BoxPen,
    BoxBack,
    SelectedNameBoxBack,
    SelectedNameBoxBackFocused,
    LabelText,
    SelectedLabelText,
    EmptyAreaBack,
    HeaderEdge,
    RegionShadow,
    SliderLine,
    ButtonText,
    ButtonTextOn,
    RecordButtonOn,
    MuteButtonOn,
    SoloButtonOn,
    PanelLine,
    PanelText,
    DropPreviewBack,
    GainTipBackUp,
    GainTipBackUpDim,
    GainTipBackZero,
    GainTipBackDown,
    PairCount
};

// The colour of the pair in the theme in force.
const wxColour& Get(Pair pair);
// The colour of the pair in the dark (true) or light theme.
const wxColour& Get(Pair pair, bool dark);
// A 1-pixel solid pen and a solid brush of the pair's colour in the theme in force.
const wxPen& Pen(Pair pair);
const wxBrush& Brush(Pair pair);

} // namespace TrackViewColours
