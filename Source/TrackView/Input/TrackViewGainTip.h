// TrackView::GainTip: the small floating label beside a gain, pan, stretch or time drag. It
// shows the value being set, fades in when it opens and, once its owner asks it to close, fades
// out and destroys itself; nothing else deletes it, and the owner forgets its pointer when it
// asks it to close. It is shown without activation, so the view keeps the focus and the mouse
// capture. Without a compositor the transparency may not take: the fade and the self-destruction
// run all the same.
#pragma once

#include "TrackView/State/TrackView.h"

#include <wx/font.h>
#include <wx/minifram.h>
#include <wx/timer.h>

class TrackView::GainTip : public wxMiniFrame {
public:
    // A tip at the view point (x, y), placed to its left, or to its right near the header.
    GainTip(TrackView* parent, int x, int y);

    // The value as start gain and gain and the reference as reference gain; a value other than
    // 0.0 widens the tip for the two-value text.
    void SetValue(double value, double reference);
    // Starts the closing fade.
    void FadeOut();

    // The text and background colour the next paint draws.
    wxString GetText() const;
    wxColour GetBackColour() const;

    int GetAlpha() const { return m_alpha; }
    bool IsClosing() const { return m_closing; }

    // The value fields the owners set while dragging (see the field comments).
    double startGain = 0.0;
    double gain = 1.0;
    double referenceGain = 0.0;
    double pan = -2.0;        // below -1: not a pan drag
    double timeStart = -1.0;  // below 0: not a time drag
    double timeEnd = -1.0;
    double stretchRatio = 0.0; // 0: not a stretch drag

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnTimer(wxTimerEvent& event);

    wxFont m_font;
    wxTimer m_fadeTimer;
    int m_alpha = 50;
    bool m_closing = false;

    wxDECLARE_EVENT_TABLE();
};
