// PeakMeter: the two-channel level meter, a window-less control drawn from two pictures that the
// resource package renders on the meter mode's scale (frame 0 unlit, frame 1 lit). Each tick its
// host hands it the levels; the meter applies its fall-back and peak hold and repaints, in its
// parent, only the strip whose pixels changed. It serves the transport strip's large horizontal
// meter (with overload lights and, in "EBU R128" mode, a loudness bar) and the track view's slim
// vertical track meters. The scale (range, offset, fall-back step) is read at construction: the
// meter is rebuilt when the meter mode changes.
#pragma once

#include "UI/Controls/Widgets/SimpleButton.h"

#include <wx/graphics.h>

#include <memory>

class PeakMeter : public SimpleButton {
public:
    // A meter parked at this x is hidden and asks for no repaint.
    static constexpr int kParkedX = 2147483647;
    // Ticks a peak hold stays up (2.5 s at the transport strip's 50 ms tick).
    static constexpr int kHoldTicks = 50;

    // A requested width or height of 0 or less takes the picture's own. A requested height above
    // the width makes a vertical meter; a height of 1 to 38 a small horizontal one; otherwise the
    // loaded size decides, and a horizontal meter 39 or more high gets the overload lights.
    PeakMeter(wxWindow* parent, int x, int y, int imageType, int width, int height);
    ~PeakMeter() override;

    // Levels are linear amplitudes (in "EBU R128" mode level right is a loudness in dB and the
    // bars show the peaks). True when anything on screen changed. Not a number counts as
    // silence, an infinite level as +30 dB.
    bool SetLevels(double peakLeft, double peakRight, double levelLeft, double levelRight);
    // Renders both frames again at the new size (the track meters follow the track's height).
    void Resize(int width, int height);
    void Paint(wxDC& dc, const wxRect& update) override;
    // Inside the rectangle, or just right of a horizontal meter; a hit clears latched lights.
    bool HitTest(wxPoint point, int flags) override;

    bool IsVertical() const { return m_linear; }
    int GetStart() const { return m_start; }
    int GetEnd() const { return m_end; }
    int GetBarLength(int channel) const { return m_bar[channel]; }
    int GetHold(int channel) const { return m_hold[channel]; }
    double GetShownDb(int channel) const { return m_shownDb[channel]; }
    double GetFraction(int channel) const { return m_fraction[channel]; }
    bool IsOverloadLatched(int channel) const { return m_latched[channel]; }
    SimpleButton* GetOverloadLight(int channel) const { return m_lights[channel]; }
    bool HasLoudness() const { return m_loudness; }
    int GetLoudnessPosition() const { return m_loudnessPosition; }

    // The strip of a large horizontal meter that holds the bars (offset from the top and
    // height), set by the last such meter built.
    static int& BarStripTop();
    static int& BarStripHeight();

private:
    // The row of a channel's bar on a horizontal meter, relative to the meter's top.
    void ChannelRow(int channel, int& top, int& height) const;
    void BuildLoudnessBar();
    void RefreshLight(int channel);
    // The frames as graphics bitmaps of the context's renderer, made again only when the
    // frames or the renderer changed (a meter repaints on every tick).
    void UpdateGraphicsFrames(wxGraphicsContext* gc);

    int m_image;
    int m_channels = 2;
    bool m_linear = false;
    double m_range;
    double m_offset;
    double m_pixelsPerDb = 0.0;
    int m_start = 1;
    int m_end = 1;
    int m_bar[2] = { 0, 0 };
    double m_level[2] = { 0.0, 0.0 };
    double m_shownDb[2];
    double m_fraction[2] = { 0.0, 0.0 };
    int m_hold[2] = { 0, 0 };
    int m_holdTicks[2] = { 0, 0 };
    SimpleButton* m_lights[2] = { nullptr, nullptr };
    bool m_latched[2] = { false, false };
    bool m_loudness = false;
    int m_loudnessPosition = 0;
    std::unique_ptr<wxBitmap> m_loudnessBar;
    double m_fallStep;
    wxBitmap m_cachedFrames[2];
    wxGraphicsBitmap m_graphicsFrames[2];
    wxGraphicsRenderer* m_renderer = nullptr;
};
