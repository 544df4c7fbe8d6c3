// NREditor and NRPanel: the noise reduction's editor, a live spectrum of the effect's input,
// output, noise profile, average, gains and long spectrum (digits 1 to 9 toggle the curves), the
// combined response of its hum and whistle notches, one knob for the reduction and the power
// switch. While the panel exists the effect learns: its noise floor, hum and whistles move.
#pragma once

#include "UI/Controls/EffectEditors/EffectEditor.h"
#include "UI/Controls/EffectEditors/EffectPanel.h"

#include <wx/bitmap.h>

#include <cstdint>

class QuillstoneNR;

class NREditor : public EffectEditor {
public:
    explicit NREditor(QuillstoneNR* owner);

protected:
    wxWindow* CreatePanel(wxWindow* parent) override;
};

class NRPanel : public EffectPanel {
public:
    static constexpr int kTimerMs = 100;
    static constexpr double kTop = -20.0;
    static constexpr int kRange = 120;

    NRPanel(wxWindow* parent, QuillstoneNR* effect);
    ~NRPanel() override;

    // The frequency and level under a point of the spectrum, each held to its range.
    void PointToFrequency(const wxPoint& point, double& frequency, double& level) const;
    // Where a frequency and a level lie on the spectrum (level untilted).
    double FrequencyToX(double frequency) const;
    double LevelToY(double level) const;

    uint32_t GetCurveMask() const { return curveMask; }
    // The spectrum area that clicks and refreshes use.
    const wxRect& GetSpectrumArea() const { return area; }
    void OnTick() override;

protected:
    void DrawImages(wxDC& dc) override;
    void DrawVector(wxGraphicsContext& gc) override;
    void ApplyKnob(int index, double value) override;
    void OnLeftDown(wxMouseEvent& event) override;
    void OnLeftDouble(wxMouseEvent& event) override;
    void OnKeyPressed(wxKeyEvent& event) override;

private:
    void DrawStaticGrid();
    void DrawSpectrum(wxGraphicsContext& gc);

    QuillstoneNR* nr;
    wxBitmap knobImage;
    wxBitmap background;
    wxRect plot;
    wxRect area;
    uint64_t lastFrameCounter = 0;
    uint32_t curveMask = 7;
};
