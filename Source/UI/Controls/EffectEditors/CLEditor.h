// CLEditor and CLPanel: the compressor's editor. One large knob ("Comp", green LEDs) sets the
// drive; a needle meter shows the gain reduction, following it about 200 ms late with a quick
// rise and a slow fall, one bel (20 dB) of reduction turning it 1.49 radians.
#pragma once

#include "UI/Controls/EffectEditors/EffectEditor.h"
#include "UI/Controls/EffectEditors/EffectPanel.h"

#include <wx/bitmap.h>

class QuillstoneCL;

class CLEditor : public EffectEditor {
public:
    explicit CLEditor(QuillstoneCL* owner);

protected:
    wxWindow* CreatePanel(wxWindow* parent) override;
};

class CLPanel : public EffectPanel {
public:
    static constexpr int kTimerMs = 33;

    CLPanel(wxWindow* parent, QuillstoneCL* effect);

    // One tick of the needle's ballistics (the timer's work, every 33 ms).
    void OnTick() override;

    // The needle position shown, in bels of gain reduction.
    double GetNeedle() const { return needle; }
    // The meter window, in panel coordinates.
    const wxRect& GetMeterRect() const { return meterRect; }

protected:
    void DrawImages(wxDC& dc) override;
    void DrawVector(wxGraphicsContext& gc) override;
    void ApplyKnob(int index, double value) override;
    void OnLeftDown(wxMouseEvent& event) override;

private:
    void DrawMeter(wxGraphicsContext& gc, double v);

    QuillstoneCL* compressor;
    double needle = 0.0;
    double target = 0.0;
    double delay[6] = { 1.0, 0.0, 0.0, 0.0, 0.0, 0.0 };
    int tick = 0;
    wxBitmap background;
    wxBitmap knobImage;
    wxRect meterRect;
};
