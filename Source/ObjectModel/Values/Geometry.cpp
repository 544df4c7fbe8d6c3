/*
 * Implements the geometry values and the type objects that write them as text, copy them and read
 * them from other values. Convert in the common base passes a value of the right type through and
 * leaves other input to the Read of the concrete type, which either builds a new value or returns
 * null. Each value's constructor gets its type object from an accessor that creates it on first
 * use, so values can be made at any point, static initialisation included.
 */
#include "ObjectModel/Values/Geometry.h"

#include "Foundation/Text/TimeText.h"

#include <algorithm>
#include <vector>

using N::Property;
using N::PropertyType;

namespace {

double Number(const UString& text)
{
    return ParseDouble(text.ToWxString());
}

UString FormatNumbers(const char* format, std::initializer_list<double> numbers)
{
    // The scope has to cover the whole loop: with a decimal comma, 1.5 would come out as "1,5" and
    // could not be told from two numbers in the joined text.
    CLocaleScope scope;
    UString text;
    for (double n : numbers) {
        if (!text.IsEmpty())
            text += ", ";
        // The callers here pass "%g", which keeps six significant digits, so 0.1234567 is written
        // as 0.123457 and text does not bring back every double exactly.
        text += UString::Format(format, n);
    }
    return text;
}

// The numbers of a rectangle or thickness text: split at whichever of "," and blank comes
// first (at "," when it has neither), each token trimmed, up to the first empty token. A token
// "Auto" is the auto length wherever it stands, not only when it is the whole text (it would
// otherwise read as 0).
std::vector<double> ReadTokens(const UString& text)
{
    // In "4, 8" the comma at 1 comes before the blank at 2, so the text is split at the comma and
    // the blank is trimmed from the second token. In "4 8" there is no comma, and the blank
    // separates.
    long comma = text.Find(','), blank = text.Find(' ');
    char delimiter = blank >= 0 && (comma < 0 || blank < comma) ? ' ' : ',';
    std::vector<double> numbers;
    UStringTokenizer tokens(text, delimiter);
    while (tokens.HasMoreTokens()) {
        UString token = tokens.GetNextToken().Trimmed(3);
        if (token.IsEmpty())
            break;
        numbers.push_back(token == "Auto" ? kAutoLength : Number(token));
    }
    return numbers;
}

// The base of the geometry type objects: registered without a base, the same-type value passes
// through Convert.
class GeometryTypeImpl : public PropertyType {
public:
    explicit GeometryTypeImpl(const char* name) : PropertyType(UString(name), nullptr) { }

    Property* Convert(Property* value) const override
    {
        if (!value)
            return nullptr;
        // The same object goes back with the reference the caller passed in, so nothing is counted
        // up or released.
        if (PropertyType::IsKindOf(value->GetType(), this))
            return value;
        // Read leaves the input's reference alone, so it is given up here, and only once there is
        // a result. On null the caller still owns the value.
        Property* result = Read(value);
        if (result)
            value->Release();
        return result;
    }

protected:
    // The value read from another value, or null; the input stays the caller's.
    virtual Property* Read(const Property* value) const = 0;
};

class PointTypeImpl : public GeometryTypeImpl {
public:
    PointTypeImpl() : GeometryTypeImpl("Point") { }
    UString ToString(const Property* value) const override
    {
        const auto* p = static_cast<const Point*>(value);
        return FormatNumbers("%g", { p->x, p->y });
    }
    Property* CreateInstance() const override { return new Point; }
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        // The copy is made by the value's own constructor, which sets the type itself, so the type
        // argument is not needed. The other geometry types clone in the same way.
        return new Point(*static_cast<const Point*>(value));
    }
    Property* Read(const Property* value) const override
    {
        UString text = Property::ToString(value);
        // The comma is tried first because "3, 4" holds a blank too; splitting that at the blank
        // would leave "3," for x. A separator with nothing after it is passed over, so "5," gives
        // null.
        for (char separator : { ',', ' ', ';' }) {
            long last = text.Find(separator, true);
            if (last < 0)
                continue;
            UString after = text.Mid(size_t(last) + 1);
            if (after.IsEmpty())
                continue;
            // x is what stands before the first separator and y what follows the last one, so
            // "1,2,3" gives 1 and 3.
            return new Point(Number(text.BeforeFirst(separator)), Number(after));
        }
        return nullptr;
    }
};

class SizeTypeImpl : public GeometryTypeImpl {
public:
    SizeTypeImpl() : GeometryTypeImpl("Size") { }
    UString ToString(const Property* value) const override
    {
        const auto* s = static_cast<const Size*>(value);
        return FormatNumbers("%g", { s->width, s->height });
    }
    Property* CreateInstance() const override { return new Size; }
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        return new Size(*static_cast<const Size*>(value));
    }
    bool Equals(const Property* a, const Property* b) const override
    {
        // This also covers two nulls. After it, a null on one side or a value of another type
        // makes the two unequal before the casts below are reached.
        if (a == b)
            return true;
        if (!a || !b || !PropertyType::IsKindOf(a->GetType(), this) || !PropertyType::IsKindOf(b->GetType(), this))
            return false;
        return *static_cast<const Size*>(a) == *static_cast<const Size*>(b);
    }
    Property* Read(const Property* value) const override
    {
        UString text = Property::ToString(value);
        // Only a comma separates here: "100,50" gives 100 by 50, while a text without a comma is
        // refused with null.
        long last = text.Find(',', true);
        if (last < 0)
            return nullptr;
        return new Size(Number(text.BeforeFirst(',')), Number(text.Mid(size_t(last) + 1)));
    }
};

class RectTypeImpl : public GeometryTypeImpl {
public:
    RectTypeImpl() : GeometryTypeImpl("Rect") { }
    UString ToString(const Property* value) const override
    {
        const auto* r = static_cast<const HRect*>(value);
        return FormatNumbers("%g", { r->x, r->y, r->width, r->height });
    }
    Property* CreateInstance() const override { return new HRect; }
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        return new HRect(*static_cast<const HRect*>(value));
    }
    bool Equals(const Property* a, const Property* b) const override
    {
        if (a == b)
            return true;
        if (!a || !b || !PropertyType::IsKindOf(a->GetType(), this) || !PropertyType::IsKindOf(b->GetType(), this))
            return false;
        const auto* r = static_cast<const HRect*>(a);
        const auto* s = static_cast<const HRect*>(b);
        // The fields are compared exactly, with no tolerance for rounding.
        return r->x == s->x && r->y == s->y && r->width == s->width && r->height == s->height;
    }
    Property* Read(const Property* value) const override
    {
        // A double fills all four fields, x and y included, whereas a single number given as text
        // sets only the width and height.
        if (value->GetType() == N::GetDoubleType()) {
            double n = value->GetDouble();
            return new HRect(n, n, n, n);
        }
        std::vector<double> n = ReadTokens(Property::ToString(value));
        auto* rect = new HRect;
        // Each further number gives the earlier ones a new meaning, so the order of these steps
        // matters. For "1,2,3,4" the width and height start as 1, the height becomes 2, then x
        // takes the 1 and the width 3, and last y takes the 2 and the height 4. "5,6" stops at
        // width 5 and height 6. Text without numbers leaves the default rectangle, so Read never
        // returns null here.
        if (n.size() > 0)
            rect->width = rect->height = n[0];
        if (n.size() > 1)
            rect->height = n[1];
        if (n.size() > 2) {
            rect->x = rect->width;
            rect->width = n[2];
        }
        if (n.size() > 3) {
            rect->y = rect->height;
            rect->height = n[3];
        }
        return rect;
    }
};

class ThicknessTypeImpl : public GeometryTypeImpl {
public:
    ThicknessTypeImpl() : GeometryTypeImpl("Thickness") { }
    UString ToString(const Property* value) const override
    {
        const auto* t = static_cast<const Thickness*>(value);
        double l = t->GetLeft(), tp = t->GetTop(), r = t->GetRight(), b = t->GetBottom();
        // The shortest form that Read expands to the same sides is chosen: 4, 4, 4, 4 is written
        // "4", and 4, 8, 4, 8 is written "4, 8". As soon as one opposite pair differs, all four
        // are written in the order left, top, right, bottom.
        if (l == tp && l == r && l == b)
            return FormatNumbers("%g", { l });
        if (l == r && tp == b)
            return FormatNumbers("%g", { l, tp });
        return FormatNumbers("%g", { l, tp, r, b });
    }
    Property* CreateInstance() const override { return new Thickness; }
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        return new Thickness(*static_cast<const Thickness*>(value));
    }
    Property* Read(const Property* value) const override
    {
        const PropertyType* type = value->GetType();
        // The two numeric kinds are taken directly as one width for all sides; other values are
        // read through their text.
        if (PropertyType::IsKindOf(type, GetQualifiedDoubleType()))
            return new Thickness(static_cast<const QualifiedDouble*>(value)->GetConverted());
        if (type == N::GetDoubleType())
            return new Thickness(value->GetDouble());
        std::vector<double> n = ReadTokens(Property::ToString(value));
        // Missing numbers are filled in from the earlier ones: "4" sets all sides, "4,8" gives 4,
        // 8, 4, 8, and "1,2,3" gives 1, 2, 3, 2, where the bottom follows the top. When no number
        // is found, all four sides keep the auto length.
        double sides[4] = { kAutoLength, kAutoLength, kAutoLength, kAutoLength };
        if (n.size() > 0)
            std::fill(sides, sides + 4, n[0]);
        if (n.size() > 1)
            sides[1] = sides[3] = n[1];
        if (n.size() > 2)
            sides[2] = n[2];
        if (n.size() > 3)
            sides[3] = n[3];
        return new Thickness(sides[0], sides[1], sides[2], sides[3]);
    }
};

class CornerRadiusTypeImpl : public GeometryTypeImpl {
public:
    CornerRadiusTypeImpl() : GeometryTypeImpl("CornerRadius") { }
    UString ToString(const Property* value) const override
    {
        const double* r = static_cast<const CornerRadius*>(value)->radii;
        // Equal corners shrink to one number; otherwise all four are written in array order, with
        // no form for two.
        if (r[0] == r[1] && r[0] == r[2] && r[0] == r[3])
            return FormatNumbers("%g", { r[0] });
        return FormatNumbers("%g", { r[0], r[1], r[2], r[3] });
    }
    Property* CreateInstance() const override { return new CornerRadius; }
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        return new CornerRadius(*static_cast<const CornerRadius*>(value));
    }
    Property* Read(const Property* value) const override
    {
        // One radius is read and used for all four corners. There is a result for every input, so
        // Convert always takes the value over.
        if (PropertyType::IsKindOf(value->GetType(), GetQualifiedDoubleType()))
            return new CornerRadius(static_cast<const QualifiedDouble*>(value)->GetConverted());
        return new CornerRadius(Property::ToDouble(value));
    }
};

class BorderStyleTypeImpl : public GeometryTypeImpl {
public:
    BorderStyleTypeImpl() : GeometryTypeImpl("BorderStyle") { }
    UString ToString(const Property* value) const override
    {
        const int* s = static_cast<const BorderStyle*>(value)->sides;
        if (s[0] == s[1] && s[0] == s[2] && s[0] == s[3])
            return UString::Format("%d", s[0]);
        // Reached only when the sides are not all equal. Sides 1, 0, 1, 0 are written "1, 0", the
        // first number standing for left and right and the second for top and bottom.
        if (s[0] == s[2] && s[1] == s[3])
            return UString::Format("%d, %d", s[0], s[1]);
        return UString::Format("%d, %d, %d, %d", s[0], s[1], s[2], s[3]);
    }
    Property* CreateInstance() const override { return new BorderStyle; }
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        return new BorderStyle(*static_cast<const BorderStyle*>(value));
    }
    Property* Read(const Property* value) const override
    {
        // Only an integer is accepted, and it is used for all four sides. For text or a double the
        // null makes Convert leave the input with the caller.
        if (value->GetType() != N::GetInt32Type())
            return nullptr;
        int n = value->GetInt32();
        return new BorderStyle(n, n, n, n);
    }
};

} // namespace

Point::Point() : Property(GetPointType(), 0) { }
Point::Point(double px, double py) : Property(GetPointType(), 0), x(px), y(py) { }
// The Property base is built anew instead of being copied, so a copy takes over the coordinates
// and none of the source's base state. Size, rectangle, thickness, corner radius and border style
// copies work alike.
Point::Point(const Point& other) : Property(GetPointType(), 0), x(other.x), y(other.y) { }

Size::Size() : Property(GetSizeType(), 0) { }
Size::Size(double w, double h) : Property(GetSizeType(), 0), width(w), height(h) { }
Size::Size(const Size& other) : Property(GetSizeType(), 0), width(other.width), height(other.height) { }

HRect::HRect() : Property(GetRectType(), 0) { }
HRect::HRect(double w, double h) : Property(GetRectType(), 0), width(w), height(h) { }
HRect::HRect(double px, double py, double w, double h) : Property(GetRectType(), 0), x(px), y(py), width(w), height(h)
{
}
HRect::HRect(const HRect& other) : HRect(other.x, other.y, other.width, other.height) { }

const HRect* HRect::GetEmpty()
{
    // One object is shared by all callers and never deleted, so the pointer stays valid until the
    // process ends. It is const because a change would reach everyone who uses it.
    static const HRect* empty = new HRect;
    return empty;
}

MutableRect::MutableRect() = default;
MutableRect::MutableRect(double px, double py, double w, double h) : HRect(px, py, w, h) { }
MutableRect::MutableRect(const Size& size) : HRect(size.width, size.height) { }
MutableRect::MutableRect(const HRect& rect) : HRect(rect) { }

void MutableRect::Deflate(const Thickness& t)
{
    // The position moves in by the left and top sides while the size loses both opposite sides. A
    // 100 by 50 rectangle at 0, 0 with sides 5, 10, 5, 10 becomes 90 by 30 at 5, 10. Nothing is
    // clamped, so sides wider than the rectangle leave a negative size.
    x += t.GetLeft();
    width -= t.GetLeft() + t.GetRight();
    y += t.GetTop();
    height -= t.GetTop() + t.GetBottom();
}

void MutableRect::Union(const HRect& other)
{
    // A rectangle counts as empty only when both its width and height are 0, and then its position
    // is ignored. This lets a union be gathered from a fresh rectangle without pulling in the
    // origin. A line with just one zero dimension still takes part.
    if (width == 0 && height == 0) {
        x = other.x, y = other.y, width = other.width, height = other.height;
        return;
    }
    if (other.width == 0 && other.height == 0)
        return;
    // All four edges are worked out before any field is written, since the right and bottom edges
    // need the old x and y. A 10 by 10 rectangle at 0, 0 joined with one of the same size at 20, 5
    // has its right edge at 30 and its bottom at 15, so it becomes 30 by 15.
    double left = std::min(x, other.x), top = std::min(y, other.y);
    double right = std::max(x + width, other.x + other.width);
    double bottom = std::max(y + height, other.y + other.height);
    x = left, y = top, width = right - left, height = bottom - top;
}

Thickness::Thickness() : Thickness(0, 0, 0, 0) { }
Thickness::Thickness(double all) : Thickness(all, all, all, all) { }
// The arguments are repeated in the order left, top, right, bottom, so the first goes to left and
// right and the second to top and bottom.
Thickness::Thickness(double horizontal, double vertical) : Thickness(horizontal, vertical, horizontal, vertical) { }
Thickness::Thickness(double l, double t, double r, double b)
    : Property(GetThicknessType(), 0), left(0, l), top(0, t), right(0, r), bottom(0, b)
{
}
Thickness::Thickness(const Thickness& other)
    : Property(GetThicknessType(), 0), left(other.left), top(other.top), right(other.right), bottom(other.bottom)
{
}

bool Thickness::IsUniform() const
{
    return GetLeft() == GetTop() && GetLeft() == GetRight() && GetLeft() == GetBottom();
}

const Thickness* Thickness::GetZero()
{
    static const Thickness* zero = new Thickness;
    return zero;
}

CornerRadius::CornerRadius(double all) : CornerRadius(all, all, all, all) { }
CornerRadius::CornerRadius(double a, double b, double c, double d) : Property(GetCornerRadiusType(), 0)
{
    radii[0] = a, radii[1] = b, radii[2] = c, radii[3] = d;
}
CornerRadius::CornerRadius(const CornerRadius& o) : CornerRadius(o.radii[0], o.radii[1], o.radii[2], o.radii[3]) { }

const CornerRadius* CornerRadius::GetZero()
{
    static const CornerRadius* zero = new CornerRadius;
    return zero;
}

BorderStyle::BorderStyle(int l, int t, int r, int b) : Property(GetBorderStyleType(), 0), sides { l, t, r, b } { }
BorderStyle::BorderStyle(const BorderStyle& o) : BorderStyle(o.sides[0], o.sides[1], o.sides[2], o.sides[3]) { }

// Each accessor creates its type object on the first call and keeps it for the life of the
// process. A function-local static works here in whatever order the program's static objects are
// initialised, and its initialisation runs once even with several threads.
#define QS_GEOMETRY_TYPE(Accessor, Impl)                                                                     \
    N::PropertyType* Accessor()                                                                              \
    {                                                                                                        \
        static N::PropertyType* type = new Impl;                                                             \
        return type;                                                                                         \
    }
QS_GEOMETRY_TYPE(GetPointType, PointTypeImpl)
QS_GEOMETRY_TYPE(GetSizeType, SizeTypeImpl)
QS_GEOMETRY_TYPE(GetRectType, RectTypeImpl)
QS_GEOMETRY_TYPE(GetThicknessType, ThicknessTypeImpl)
QS_GEOMETRY_TYPE(GetCornerRadiusType, CornerRadiusTypeImpl)
QS_GEOMETRY_TYPE(GetBorderStyleType, BorderStyleTypeImpl)
#undef QS_GEOMETRY_TYPE

namespace {
// Runs during static initialisation, so the types and the shared constants exist early. The order
// within the list does not matter, as each constant's constructor fetches its type through the
// accessor.
const bool s_registered = (GetPointType(), GetSizeType(), GetRectType(), GetThicknessType(), GetCornerRadiusType(),
    GetBorderStyleType(), HRect::GetEmpty(), Thickness::GetZero(), CornerRadius::GetZero(), true);
}
