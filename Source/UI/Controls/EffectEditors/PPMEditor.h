// PPMEditor and PPMPanel: the PPM meter's editor, two dials in the style of a twin-needle
// broadcast meter: left (red) and right (green) on the left dial, sum M (white) and difference S
// (yellow) on the right one with a faint mark of the highest M. The needles follow the meter
// about 231 ms late, so that they move with the audio being heard, and fall back to rest when
// nothing is measured. The editor reports the panel's whole height (180 points), so the window
// shows the power switch below the dials.
#pragma once

#include "UI/Controls/EffectEditors/EffectEditor.h"
#include "UI/Controls/EffectEditors/EffectPanel.h"

#include <wx/bitmap.h>
#include <wx/colour.h>

class QuillstonePPM;

class PPMEditor : public EffectEditor {
public:
    explicit PPMEditor(QuillstonePPM* owner);

protected:
    wxWindow* CreatePanel(wxWindow* parent) override;
};

class PPMPanel : public EffectPanel {
public:
    static constexpr int kTimerMs = 33;
    enum { Left, Right, Sum, Difference, kNeedleCount };

    PPMPanel(wxWindow* parent, QuillstonePPM* effect);

    // One tick of the needles (the timer's work, every 33 ms).
    void OnTick() override;

    // A needle's position in scale units: 0 the bottom (-34 dBFS), 1 the top (-2 dBFS).
    double GetNeedle(int needle) const { return needlePos[needle]; }
    double GetMaxMark() const { return maxMark; }
    // The dials, in panel coordinates at scale 1.
    static const wxRect& LeftDial();
    static const wxRect& RightDial();

protected:
    void DrawImages(wxDC& dc) override;
    void DrawVector(wxGraphicsContext& gc) override;
    void ApplyKnob(int, double) override { }
    void OnLeftDown(wxMouseEvent& event) override;

private:
    // The scale marks and numbers of a dial, drawn once onto the background.
    void DrawFace(wxGraphicsContext& gc, const wxRect& dial);
    void DrawNeedle(wxGraphicsContext& gc, const wxRect& dial, double position, const wxColour& colour, int shadowAlpha);
    void RefreshDial(const wxRect& dial);

    QuillstonePPM* meter;
    double needlePos[kNeedleCount] = {};
    double needleTarget[kNeedleCount] = {};
    double delayRing[kNeedleCount][7] = {};
    int32_t tickCount = 0;
    double maxMark = 0.0;
    wxBitmap background;
};
