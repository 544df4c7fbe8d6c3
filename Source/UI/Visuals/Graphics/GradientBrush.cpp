/*
 * Turns a collection of gradient stops into wxWidgets gradient brushes and into a ramp of solid
 * colour runs measured in pixels. A brush finds its stops through its properties and then keeps a
 * counted reference to them. A stop reads its own colour and offset at first use. The linear and
 * radial brushes work out their geometry from properties, transform and bounds, then join it with
 * the shared stop list. The ramp is produced by one routine run twice, first to count and then to
 * fill. Types are created on first request, and property descriptors with the first object built.
 */
#include "UI/Visuals/Graphics/GradientBrush.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Tree/Transform.h"

#include <cmath>
#include <cstdlib>

#include <wx/graphics.h>

using N::Property;
using N::PropertyType;

namespace {

// Stands in m_offset until the stop's properties have been read; Resolve tests for it.
constexpr double kUnread = kAutoLength;

struct Names {
    UString offset { "Offset" }, color { "Color" }, stops { "GradientStops" }, mapping { "MappingMode" };
    UString transform { "Transform" }, startPoint { "StartPoint" }, endPoint { "EndPoint" };
    UString center { "Center" }, origin { "GradientOrigin" }, radiusX { "RadiusX" }, radiusY { "RadiusY" };
};
const Names& Name()
{
    // Allocated once and not deleted, so the names stay usable while other static objects are
    // being destroyed.
    static const Names* names = new Names;
    return *names;
}

// Passing void as T makes a type that has no instances, as the abstract gradient brush needs.
template <class T> class GradientTypeImpl : public N::ElementTypeImpl {
public:
    GradientTypeImpl(const char* name, const PropertyType* base) : ElementTypeImpl(UString(name), base) { }
    Property* CreateInstance() const override
    {
        // This must be decided at compile time, because "new void" would not compile.
        if constexpr (std::is_same_v<T, void>)
            return nullptr;
        else
            return new T;
    }
};

// Gives null both for a missing value and for one of another type, so callers supply their own
// default.
const Point* PointValue(const N::Element* element, const UString& name)
{
    return dynamic_cast<const Point*>(element->GetValue(name));
}

const Transform* TransformValue(const N::Element* element)
{
    return dynamic_cast<const Transform*>(element->GetValue(Name().transform));
}

// A missing mode counts as relative, in line with the default of 1 declared for "MappingMode".
bool RelativeMapping(const N::Element* element)
{
    const Property* mode = element->GetValue(Name().mapping);
    return !mode || Property::ToInt(mode) == 1;
}

// A length in pixels from a double, kept far from the int range's ends.
int32_t ClampedPixels(double pixels)
{
    // Written as a negation so that NaN, which fails every comparison, also ends up here and does
    // not reach the cast.
    if (!(pixels > -1e9))
        return -1000000000;
    if (pixels > 1e9)
        return 1000000000;
    return int32_t(pixels);
}

} // namespace

GradientStop::GradientStop() : Element(GetGradientStopType()), m_offset(kUnread)
{
    // Descriptors belong to the type, not the object, so the static initialiser runs this once,
    // when the first stop is built.
    static const bool declared = [] {
        Property zero(0.0);
        new N::PropertyDescriptor(GetGradientStopType(), "Offset", &zero);
        new N::PropertyDescriptor(GetGradientStopType(), "Color", Color::FromName(UString("White")));
        return true;
    }();
    (void)declared;
}

GradientStop::GradientStop(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, double offset) : GradientStop()
{
    // Setting the offset makes Resolve return at once, so this colour and offset stand and the
    // properties are not consulted.
    m_color = wxColour(red, green, blue, alpha);
    m_offset = offset;
}

// Copies the properties into the members once. A later change of "Offset" or "Color" is not seen
// by a stop that has been resolved.
void GradientStop::Resolve()
{
    if (m_offset != kUnread)
        return;
    m_offset = Property::ToDouble(GetValue(Name().offset));
    const auto* color = dynamic_cast<const Color*>(GetValue(Name().color));
    // A value that is missing or not a Color gives opaque white.
    m_color = color ? color->ToWxColour() : wxColour(255, 255, 255, 255);
}

const wxColour& GradientStop::GetStopColor()
{
    Resolve();
    return m_color;
}

double GradientStop::GetStopOffset()
{
    Resolve();
    return m_offset;
}

GradientBrush::GradientBrush(const PropertyType* type) : Brush(type)
{
    static const bool declared = [] {
        Property name("GradientStops");
        new N::PropertyDescriptor(GetGradientBrushType(), "DefaultProperty", &name);
        new N::PropertyDescriptor(GetGradientBrushType(), "GradientStops", N::GetEmptyCollection());
        new N::PropertyDescriptor(GetGradientBrushType(), "MappingMode", GetBrushMappingMode(1));
        return true;
    }();
    (void)declared;
}

GradientBrush::~GradientBrush()
{
    // Gives back the reference taken in GetRememberedStops or GetGradientStops.
    if (m_stops)
        m_stops->Release();
}

// Looks the property up again on each call until it yields a collection of the brush's own; from
// then on the remembered one is returned without reading the property.
N::Collection* GradientBrush::GetRememberedStops()
{
    if (!m_stops) {
        // The shared empty collection is not remembered: the brush has no stops of its own yet.
        auto* stops = dynamic_cast<N::Collection*>(GetValue(Name().stops));
        if (stops && stops != N::GetEmptyCollection()) {
            stops->AddRef();
            m_stops = stops;
        }
    }
    return m_stops;
}

N::Collection* GradientBrush::GetGradientStops()
{
    if (N::Collection* stops = GetRememberedStops())
        return stops;
    // The Ref keeps the new collection alive until m_stops has taken its own reference below.
    N::Ref<N::Collection> made(new N::Collection);
    SetValue(Name().stops, made.get());
    // The stored value is what the brush remembers (the element may keep its own reference).
    auto* stored = dynamic_cast<N::Collection*>(GetLocalValue(Name().stops));
    // Falls back to the new collection if the local value cannot be read back as one, so the
    // result is not null.
    m_stops = stored ? stored : made.get();
    m_stops->AddRef();
    return m_stops;
}

void GradientBrush::AddStop(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, double offset)
{
    N::Ref<GradientStop> stop(new GradientStop(red, green, blue, alpha, offset));
    GetGradientStops()->Add(stop.get());
}

wxGraphicsBrush* GradientBrush::CreateGraphicsBrush(wxGraphicsContext*, const HRect&, double)
{
    return nullptr;
}

// Translates the stops for wxWidgets. Both ends begin as transparent black, so with a single stop
// the start takes its colour and the end stays transparent.
wxGraphicsGradientStops GradientBrush::BuildGraphicsStops(double opacity)
{
    wxGraphicsGradientStops out(wxColour(0, 0, 0, 0), wxColour(0, 0, 0, 0));
    N::Collection* stops = GetRememberedStops();
    if (!stops)
        return out;
    const size_t count = stops->GetCount();
    for (size_t i = 0; i < count; ++i) {
        auto* stop = dynamic_cast<GradientStop*>(stops->Item(i));
        // A skipped item still counts in i, so first and last mean positions in the collection,
        // not among the valid stops.
        if (!stop)
            continue;
        wxColour c = stop->GetStopColor();
        const double offset = stop->GetStopOffset();
        // The fraction is cut off: alpha 255 at opacity 0.5 is 127.5 and becomes 127. The clamp
        // keeps an opacity above 1 from wrapping round the byte.
        if (opacity != 1.0)
            c = wxColour(c.Red(), c.Green(), c.Blue(), uint8_t(std::clamp(std::trunc(c.Alpha() * opacity), 0.0, 255.0)));
        if (i == 0) {
            out.SetStartColour(c);
            // A first stop at 0.25 is both the start colour and a stop at 0.25, which keeps the
            // stretch before it in one colour. At 0 the start colour is enough.
            if (offset > 0)
                out.Add(c, float(offset));
        } else if (i + 1 == count) {
            out.SetEndColour(c);
            if (offset < 1)
                out.Add(c, float(offset));
        } else {
            out.Add(c, float(offset));
        }
    }
    return out;
}

// With a null out it just counts the entries; otherwise out must have room for that count. Both
// passes run the same code, so they agree as long as the stops and the length stay the same.
int GradientBrush::WriteRamp(int length, RampEntry* out)
{
    N::Collection* stops = GetRememberedStops();
    if (!stops)
        return 0;
    int written = 0;
    auto emit = [&](const wxColour& color, int32_t pixels) {
        if (out)
            out[written] = RampEntry { color, pixels };
        ++written;
    };
    bool first = true;
    wxColour previous;
    // Pixels covered so far. Later stretches are measured from here, so rounding does not add up
    // from stop to stop.
    int64_t position = 0;
    const size_t count = stops->GetCount();
    for (size_t i = 0; i < count; ++i) {
        auto* stop = dynamic_cast<GradientStop*>(stops->Item(i));
        if (!stop)
            continue;
        const wxColour q = stop->GetStopColor();
        const double offset = stop->GetStopOffset();
        if (first) {
            first = false;
            // The stretch before the first stop is one solid run: offset 0.25 of length 54 is
            // 13.5, so 13 pixels.
            if (offset > 0) {
                position = ClampedPixels(std::trunc(offset * length));
                if (position > 0)
                    emit(q, int32_t(position));
            }
            previous = q;
            continue;
        }
        // After those 13 pixels, a stop at 0.75 lies at 40.5, leaving 27 whole pixels. A stop at
        // or before the position yields no entries but still becomes the colour to blend from,
        // which makes a hard edge.
        const int64_t d = ClampedPixels(std::trunc(offset * length - double(position)));
        if (d > 0) {
            const int dr = q.Red() - previous.Red(), dg = q.Green() - previous.Green();
            const int db = q.Blue() - previous.Blue(), da = q.Alpha() - previous.Alpha();
            // Picks the number of steps: the largest channel difference, at least 1 and at most
            // one step per pixel. Black to red 10 at equal alpha over 27 pixels takes 10 steps.
            int64_t n = std::max(std::abs(da), 1);
            if (n < d)
                n = std::max<int64_t>(n, std::abs(dr));
            if (n < d)
                n = std::max<int64_t>(n, std::abs(dg));
            if (n < d)
                n = std::max<int64_t>(n, std::abs(db));
            n = std::min(n, d);
            int64_t covered = 0;
            for (int64_t j = 0; j < n; ++j) {
                const wxColour color(uint8_t(previous.Red() + j * dr / n), uint8_t(previous.Green() + j * dg / n),
                    uint8_t(previous.Blue() + j * db / n), uint8_t(previous.Alpha() + j * da / n));
                // Taking the difference of running totals spreads the remainder. For 27 pixels in
                // 10 steps the entries are 0, 2, 3 and so on, the first having no length.
                int64_t pixels = j * d / n - covered;
                covered += pixels;
                // The last step takes what is left, so the stretch adds up to exactly d. In the
                // example it grows from 3 to 6 pixels.
                if (j == n - 1) {
                    pixels += d - covered;
                    covered = d;
                }
                emit(color, int32_t(pixels));
            }
            position += d;
        }
        previous = q;
    }
    // No item was a GradientStop, which is treated like having no collection.
    if (first)
        return 0;
    // The last colour fills the remainder: 14 pixels if the last stop ended at 40 of 54.
    if (position < length)
        emit(previous, int32_t(length - position));
    return written;
}

int GradientBrush::BuildColorRamp(int length)
{
    const int count = WriteRamp(length, nullptr);
    if (count == 0)
        return 0;
    // Reallocates when the array is too small or less than half used, with five spare entries
    // against frequent changes. A count of 20 gives room for 25, which then serves counts from 12
    // to 25. A pointer obtained from GetRamp dies with the old array.
    if (count > m_capacity || count < m_capacity / 2) {
        m_capacity = count + 5;
        m_ramp.reset(new RampEntry[size_t(m_capacity)]);
    }
    return WriteRamp(length, m_ramp.get());
}

wxColour GradientBrush::GetRampColor(int index, int length)
{
    // The ramp is rebuilt on each call, so changed stops or another length take effect at once.
    const int count = BuildColorRamp(length);
    int64_t sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += m_ramp[size_t(i)].length;
        // Index 0 matches the first entry even if its length is 0. After a first run of 13 pixels,
        // index 13 still gives its colour and 14 moves on.
        if (sum >= index)
            return m_ramp[size_t(i)].color;
    }
    return wxColour(0, 0, 0);
}

LinearGradientBrush::LinearGradientBrush() : GradientBrush(GetLinearGradientBrushType())
{
    static const bool declared = [] {
        // With relative mapping this default runs from the left edge to the right edge.
        Point start(0, 0), end(1, 0);
        new N::PropertyDescriptor(GetLinearGradientBrushType(), "StartPoint", &start);
        new N::PropertyDescriptor(GetLinearGradientBrushType(), "EndPoint", &end);
        return true;
    }();
    (void)declared;
}

void LinearGradientBrush::GetGradientLine(const HRect& b, Point& s, Point& e) const
{
    const Point* start = PointValue(this, Name().startPoint);
    const Point* end = PointValue(this, Name().endPoint);
    s.x = start ? start->x : 0, s.y = start ? start->y : 0;
    e.x = end ? end->x : 1, e.y = end ? end->y : 0;
    // Applied before the bounds, so under relative mapping the transform works on fractions, not
    // pixels.
    if (const Transform* transform = TransformValue(this)) {
        const Point ts = transform->TransformPoint(s), te = transform->TransformPoint(e);
        s.x = ts.x, s.y = ts.y, e.x = te.x, e.y = te.y;
    }
    // Absolute points are used as they are; the bounds play no part.
    if (!RelativeMapping(this))
        return;
    s.x = s.x * b.width + b.x, s.y = s.y * b.height + b.y;
    e.x = e.x * b.width + b.x, e.y = e.y * b.height + b.y;
    const double dx = e.x - s.x, dy = e.y - s.y;
    // Horizontal, vertical and equal-sided lines need no turning. For 200 by 100 bounds at the
    // origin and a line from corner to corner, the midpoint is (100, 50) and the ends become (60,
    // -30) and (140, 130), at right angles to the other diagonal.
    if (dx != 0 && dy != 0 && dx != dy) {
        // Project onto the line through the midpoint along (dy, dx), so that lines of equal
        // colour run parallel to the bounds' other diagonal.
        const double length = std::hypot(dx, dy);
        const double mx = (s.x + e.x) / 2, my = (s.y + e.y) / 2;
        const double ux = dy / length, uy = dx / length, h = dx * dy / length;
        s.x = mx - h * ux, s.y = my - h * uy;
        e.x = mx + h * ux, e.y = my + h * uy;
    }
}

wxGraphicsBrush* LinearGradientBrush::CreateGraphicsBrush(wxGraphicsContext* gc, const HRect& bounds, double opacity)
{
    Point s, e;
    GetGradientLine(bounds, s, e);
    // Allocated here and not kept, so the caller owns the brush.
    return new wxGraphicsBrush(gc->CreateLinearGradientBrush(s.x, s.y, e.x, e.y, BuildGraphicsStops(opacity)));
}

RadialGradientBrush::RadialGradientBrush() : GradientBrush(GetRadialGradientBrushType()) { }

void RadialGradientBrush::GetGradientCircle(const HRect& b, Point& f, Point& c, double& r) const
{
    const Point* center = PointValue(this, Name().center);
    const Point* origin = PointValue(this, Name().origin);
    c.x = center ? center->x : 0.5, c.y = center ? center->y : 0.5;
    // Without an origin the focus sits on the centre, and both then go through the same transform
    // and scaling.
    f.x = origin ? origin->x : c.x, f.y = origin ? origin->y : c.y;
    const Property* rxValue = GetValue(Name().radiusX);
    const Property* ryValue = GetValue(Name().radiusY);
    double rx = rxValue ? Property::ToDouble(rxValue) : 0.5;
    const double ry = ryValue ? Property::ToDouble(ryValue) : 0.5;
    if (const Transform* transform = TransformValue(this)) {
        const Point tc = transform->TransformPoint(c), tf = transform->TransformPoint(f);
        c.x = tc.x, c.y = tc.y, f.x = tf.x, f.y = tf.y;
        rx = transform->TransformPoint(Point(rx, ry)).x;
    }
    if (RelativeMapping(this)) {
        c.x = c.x * b.width + b.x, c.y = c.y * b.height + b.y;
        f.x = f.x * b.width + b.x, f.y = f.y * b.height + b.y;
        // The result is a circle whose radius follows the width. With the defaults and 200 by 100
        // bounds it is 100, around the middle.
        r = rx * b.width;
    } else {
        r = rx;
    }
}

wxGraphicsBrush* RadialGradientBrush::CreateGraphicsBrush(wxGraphicsContext* gc, const HRect& bounds, double opacity)
{
    const wxGraphicsGradientStops stops = BuildGraphicsStops(opacity);
    Point f, c;
    double r = 0;
    GetGradientCircle(bounds, f, c, r);
    return new wxGraphicsBrush(gc->CreateRadialGradientBrush(f.x, f.y, c.x, c.y, r, stops));
}

PropertyType* GetGradientBrushType()
{
    // Asking for the base type inside the initialiser creates it first, whichever type is
    // requested first.
    static PropertyType* type = new GradientTypeImpl<void>("GradientBrush", GetBrushType());
    return type;
}

PropertyType* GetGradientStopType()
{
    static PropertyType* type = new GradientTypeImpl<GradientStop>("GradientStop", N::GetElementType());
    return type;
}

PropertyType* GetLinearGradientBrushType()
{
    static PropertyType* type = new GradientTypeImpl<LinearGradientBrush>("LinearGradientBrush", GetGradientBrushType());
    return type;
}

PropertyType* GetRadialGradientBrushType()
{
    static PropertyType* type = new GradientTypeImpl<RadialGradientBrush>("RadialGradientBrush", GetGradientBrushType());
    return type;
}

const Property* GetBrushMappingMode(int mode)
{
    // Each mode is one shared object, so repeated calls give the same pointer; a mode out of range
    // gives null.
    static const Property* modes[2] = { new Property(0), new Property(1) };
    return mode >= 0 && mode < 2 ? modes[mode] : nullptr;
}

const Property* GetGradientSpreadMethod(int method)
{
    static const Property* methods[3] = { new Property(0), new Property(1), new Property(2) };
    return method >= 0 && method < 3 ? methods[method] : nullptr;
}

namespace {
// Creates the types during static initialisation, before any brush has been built.
const bool s_registered = (GetGradientBrushType(), GetGradientStopType(), GetLinearGradientBrushType(),
    GetRadialGradientBrushType(), GetBrushMappingMode(0), GetGradientSpreadMethod(0), true);
}
