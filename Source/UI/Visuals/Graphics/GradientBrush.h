// Gradient brushes: colours that change along a line (LinearGradientBrush) or around a point
// (RadialGradientBrush), from a collection of GradientStops. The graphics gradient runs from
// transparent black to transparent black with the stops in between: the first stop sets the
// start colour, the last the end colour, each also placed at its offset when that lies inside
// 0..1. BuildColorRamp turns the stops into a discrete colour scale of a pixel length (the
// loudness meter samples one of 54 through GetRampColor).
#pragma once

#include "UI/Visuals/Graphics/Brush.h"

#include <memory>

#include <wx/colour.h>

namespace N {
class Collection;
}
class wxGraphicsGradientStops;

class GradientStop : public N::Element {
public:
    // The markup form: "Offset" and "Color" are read at the first use by a brush.
    GradientStop();
    GradientStop(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, double offset);

    // The stop's colour and offset, read from the properties the first time.
    const wxColour& GetStopColor();
    double GetStopOffset();

private:
    void Resolve();
    wxColour m_color;
    double m_offset;
};

class GradientBrush : public Brush {
public:
    struct RampEntry {
        wxColour color;
        int32_t length; // pixels
    };

    ~GradientBrush() override;

    // The "GradientStops" collection; a new one is stored when the brush has none of its own.
    N::Collection* GetGradientStops();
    void AddStop(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, double offset);

    // A plain gradient brush makes no graphics brush.
    wxGraphicsBrush* CreateGraphicsBrush(wxGraphicsContext* gc, const HRect& bounds, double opacity) override;

    // Fills the ramp for a length in pixels; returns the number of entries (0 without stops).
    int BuildColorRamp(int length);
    // The colour of the first ramp entry at which the running length reaches the index, or
    // black when none does.
    wxColour GetRampColor(int index, int length);
    const RampEntry* GetRamp() const { return m_ramp.get(); }
    int GetRampCapacity() const { return m_capacity; }

protected:
    explicit GradientBrush(const N::PropertyType* type);
    // The stops for the graphics gradient, alphas scaled by the opacity.
    wxGraphicsGradientStops BuildGraphicsStops(double opacity);
    // The remembered stops collection (counted), or null while the brush has none.
    N::Collection* GetRememberedStops();

private:
    int WriteRamp(int length, RampEntry* out);
    N::Collection* m_stops = nullptr;
    int m_capacity = 0;
    std::unique_ptr<RampEntry[]> m_ramp;
};

class LinearGradientBrush : public GradientBrush {
public:
    LinearGradientBrush();
    wxGraphicsBrush* CreateGraphicsBrush(wxGraphicsContext* gc, const HRect& bounds, double opacity) override;
    // The start and end points the graphics brush uses for the bounds.
    void GetGradientLine(const HRect& bounds, Point& start, Point& end) const;
};

class RadialGradientBrush : public GradientBrush {
public:
    RadialGradientBrush();
    wxGraphicsBrush* CreateGraphicsBrush(wxGraphicsContext* gc, const HRect& bounds, double opacity) override;
    // The focus, the centre and the radius the graphics brush uses for the bounds.
    void GetGradientCircle(const HRect& bounds, Point& focus, Point& center, double& radius) const;
};

N::PropertyType* GetGradientBrushType(); // "GradientBrush", no instance by name
N::PropertyType* GetGradientStopType(); // "GradientStop"
N::PropertyType* GetLinearGradientBrushType(); // "LinearGradientBrush"
N::PropertyType* GetRadialGradientBrushType(); // "RadialGradientBrush"
// The shared Int32 values: BrushMappingMode 0 Absolute, 1 RelativeToBoundingBox;
// GradientSpreadMethod 0 Pad, 1 Repeat, 2 Reflect (stored, not used by the graphics brush).
const N::Property* GetBrushMappingMode(int mode);
const N::Property* GetGradientSpreadMethod(int method);
