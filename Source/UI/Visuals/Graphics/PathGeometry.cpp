/*
 * Builds wxGraphicsPath outlines from stored path-data text or from a tree of figure and segment
 * elements, and turns that tree back into text. Draw has BuildPath make the outline on first use;
 * without text, BuildPath walks the figures, and each PathFigure hands the same path to its
 * segments in order. The path's current point is the state they share: a segment starts where the
 * one before it ended. Arcs borrow PathParser's conversion to cubic curves. The type objects come
 * from getters that create them once, while the first instance of a class declares its properties.
 */
#include "UI/Visuals/Graphics/PathGeometry.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Graphics/Drawing.h"
#include "UI/Visuals/Graphics/PathParser.h"

#include <wx/graphics.h>

using N::Property;
using N::PropertyType;

namespace {

QS_NAME(DataName, "Data")
QS_NAME(FiguresName, "Figures")
QS_NAME(SegmentsName, "Segments")
QS_NAME(IsClosedName, "IsClosed")
QS_NAME(StartPointName, "StartPoint")
QS_NAME(PointName, "Point")
QS_NAME(Point1Name, "Point1")
QS_NAME(Point2Name, "Point2")
QS_NAME(Point3Name, "Point3")
QS_NAME(SizeName, "Size")
QS_NAME(RotationAngleName, "RotationAngle")
QS_NAME(IsLargeArcName, "IsLargeArc")
QS_NAME(SweepDirectionName, "SweepDirection")

class PathGeometryTypeImpl : public N::ElementTypeImpl {
public:
    PathGeometryTypeImpl() : ElementTypeImpl(UString("PathGeometry"), GetGeometryType()) { }
    Property* CreateInstance() const override { return new PathGeometry; }
    UString ToString(const Property* value) const override
    {
        // A value that is not a PathGeometry, null included, fails the cast and gets the base
        // type's text.
        if (const auto* geometry = dynamic_cast<const PathGeometry*>(value))
            return geometry->GetText();
        return ElementTypeImpl::ToString(value);
    }
};

// Type object for the figure and segment classes. T is the class that CreateInstance makes, and
// void marks a type that cannot be created by name.
template <class T> class PathTypeImpl : public N::ElementTypeImpl {
public:
    PathTypeImpl(const char* name, const PropertyType* base) : ElementTypeImpl(UString(name), base) { }
    Property* CreateInstance() const override
    {
        // The branch has to be if constexpr: with a plain if, "new T" would still be compiled for
        // void and fail. PathSegment needs the void form because its pure virtual methods make it
        // abstract.
        if constexpr (std::is_same_v<T, void>)
            return nullptr;
        else
            return new T;
    }
};

class PathCollectionTypeImpl : public N::CollectionTypeImpl {
public:
    explicit PathCollectionTypeImpl(const char* name) : CollectionTypeImpl(UString(name), N::GetCollectionType()) { }
};

// Appends an arc's cubic curves to a path.
class ArcToPath : public PathParser {
public:
    // The empty text keeps the base constructor from parsing; only ArcToCurves is used on this
    // object. The path is held by reference and must outlive it.
    explicit ArcToPath(wxGraphicsPath& path) : PathParser(UString()), m_path(path) { }
    void CurveTo(double x1, double y1, double x2, double y2, double x, double y) override
    {
        m_path.AddCurveToPoint(x1, y1, x2, y2, x, y);
        ++curves;
    }
    // Counts the curves written, so that the caller can tell an arc that produced none from one
    // that did.
    int curves = 0;

private:
    wxGraphicsPath& m_path;
};

bool IsTrue(const Property* value) { return value && Property::ToBool(value); }

// Reads a point property by value. A missing value or one of another type fails the cast and gives
// (0, 0), so callers need no null check.
Point PointOf(const N::Element* element, const UString& name)
{
    const auto* point = dynamic_cast<const Point*>(element->GetValue(name));
    return point ? Point(point->x, point->y) : Point(0, 0);
}

// Declares the content property and its own empty collection of the given type on first use.
void DeclarePoints(PropertyType* type, std::initializer_list<const char*> names)
{
    // A single (0, 0) point is passed to the descriptor of each listed name.
    N::Ref<Point> origin(new Point(0, 0));
    for (const char* name : names)
        new N::PropertyDescriptor(type, name, origin.get());
}

} // namespace

// "%g" keeps six significant digits, so 0.1234567 is written as 0.123457.
UString PointText(const Point& point) { return UString::Format("%g, %g", point.x, point.y); }

PathGeometry::PathGeometry() : Geometry(GetPathGeometryType())
{
    // The initialiser of a function-local static runs once, so the first geometry declares the
    // properties and later ones skip this block.
    static const bool declared = [] {
        PropertyType* type = GetPathGeometryType();
        Property content("Figures");
        new N::PropertyDescriptor(type, "DefaultProperty", &content);
        new N::PropertyDescriptor(type, "Figures", GetPathFigureCollectionType());
        return true;
    }();
    (void)declared;
    // Each geometry gets a collection of its own, so figures added to one do not show up in
    // another.
    N::Ref<N::Collection> figures(new N::Collection(GetPathFigureCollectionType()));
    SetValue(FiguresName(), figures.get());
    // Makes the first BuildPath fetch "Data"; FromText switches this off again because it supplies
    // the text itself.
    m_readData = true;
}

PathGeometry* PathGeometry::FromText(const UString& text)
{
    auto* geometry = new PathGeometry;
    // Without this the first build would overwrite m_data with the value of "Data".
    geometry->m_readData = false;
    // This length check also guarantees that the two prefix characters read below exist.
    if (text.Length() < 4)
        return geometry;
    // For example, "F1M0 0L9 9" sets rule 2 and stores "M0 0L9 9". With "F0" the rule stays at its
    // initial 1, and the two characters are cut off all the same.
    if (text.GetChar(0) == 'F') {
        if (text.GetChar(1) == '1')
            geometry->m_fillRule = 2;
        geometry->m_data = text.Mid(2);
    } else {
        geometry->m_data = text;
    }
    return geometry;
}

Size PathGeometry::BuildPath(wxGraphicsContext* gc)
{
    // An existing path is kept as it is, so changes to the figures or the data do not reach a path
    // that is already built.
    if (m_path)
        return GetSize();
    if (m_readData) {
        // Cleared before the read, so "Data" is fetched once; a later build works from the stored
        // m_data.
        m_readData = false;
        m_data = Property::ToString(GetValue(DataName()));
    }
    wxGraphicsPath* path = GetPath(gc);
    // Path data takes precedence: the figures are used only when the text is empty.
    if (!m_data.IsEmpty()) {
        NativeDrawing::ParsePath(m_data, path);
    } else if (auto* figures = dynamic_cast<N::Collection*>(GetValue(FiguresName()))) {
        // Items that are not PathFigure objects are skipped. Each figure begins with its own move,
        // so consecutive figures stay separate subpaths of one path.
        for (size_t i = 0; i < figures->GetCount(); ++i)
            if (const auto* figure = dynamic_cast<const PathFigure*>(figures->Item(i)))
                figure->AddToPath(*path);
    }
    return GetSize();
}

void PathGeometry::Draw(wxGraphicsContext* gc)
{
    // The path is dereferenced right after this, so BuildPath has to leave m_path set.
    if (!m_path)
        BuildPath(gc);
    // The rule matters where outlines overlap: for two nested squares drawn in the same direction,
    // even-odd leaves the inner one as a hole and winding fills it.
    gc->DrawPath(*m_path, m_fillRule == 2 ? wxWINDING_RULE : wxODDEVEN_RULE);
}

UString PathGeometry::GetText() const
{
    // The order here is the reverse of BuildPath: figures come first, and m_data is the fallback.
    const auto* figures = dynamic_cast<const N::Collection*>(GetValue(FiguresName()));
    if (!figures || figures->IsEmpty())
        return m_data;
    UString text;
    // Tracks figures actually written rather than the index, so a skipped item at the front leaves
    // no leading blank.
    bool first = true;
    for (size_t i = 0; i < figures->GetCount(); ++i)
        if (const auto* figure = dynamic_cast<const PathFigure*>(figures->Item(i))) {
            if (!first)
                text += ' ';
            figure->AppendText(text);
            first = false;
        }
    return text;
}

PathFigure::PathFigure() : Freezable(GetPathFigureType())
{
    // Runs for the first figure only. The type object must already be complete here, which holds
    // because creating the type does not construct a figure.
    static const bool declared = [] {
        PropertyType* type = GetPathFigureType();
        Property content("Segments");
        new N::PropertyDescriptor(type, "DefaultProperty", &content);
        new N::PropertyDescriptor(type, "Segments", GetPathSegmentCollectionType());
        new N::PropertyDescriptor(type, "IsClosed", N::GetFalse());
        DeclarePoints(type, { "StartPoint" });
        return true;
    }();
    (void)declared;
    N::Ref<N::Collection> segments(new N::Collection(GetPathSegmentCollectionType()));
    SetValue(SegmentsName(), segments.get());
}

void PathFigure::AddToPath(wxGraphicsPath& path) const
{
    // The move must come before the segments: it sets the current point from which the first one
    // is drawn.
    const Point start = PointOf(this, StartPointName());
    path.MoveToPoint(start.x, start.y);
    if (const auto* segments = dynamic_cast<const N::Collection*>(GetValue(SegmentsName())))
        for (size_t i = 0; i < segments->GetCount(); ++i)
            if (const auto* segment = dynamic_cast<const PathSegment*>(segments->Item(i)))
                segment->AddToPath(path);
    // Closing comes last, so that the line back to the start point leaves from the end of the
    // final segment.
    if (IsTrue(GetValue(IsClosedName())))
        path.CloseSubpath();
}

// A closed figure from (0, 0) with one line to (10, 5) gives "M0, 0 L10, 5 Z".
void PathFigure::AppendText(UString& text) const
{
    text += "M";
    text += PointText(PointOf(this, StartPointName()));
    text += ' ';
    if (const auto* segments = dynamic_cast<const N::Collection*>(GetValue(SegmentsName())))
        for (size_t i = 0; i < segments->GetCount(); ++i)
            if (const auto* segment = dynamic_cast<const PathSegment*>(segments->Item(i)))
                segment->AppendText(text);
    if (IsTrue(GetValue(IsClosedName())))
        text += "Z";
}

PathSegment::PathSegment(const PropertyType* type) : Freezable(type) { }

Point PathSegment::GetPoint(const UString& name) const { return PointOf(this, name); }

LineSegment::LineSegment() : PathSegment(GetLineSegmentType())
{
    // The comma expression runs the declaration for its effect and yields true for the static, so
    // it happens once.
    static const bool declared = (DeclarePoints(GetLineSegmentType(), { "Point" }), true);
    (void)declared;
}

void LineSegment::AddToPath(wxGraphicsPath& path) const
{
    const Point p = GetPoint(PointName());
    path.AddLineToPoint(p.x, p.y);
}

void LineSegment::AppendText(UString& text) const
{
    text += "L";
    text += PointText(GetPoint(PointName()));
    text += ' ';
}

BezierSegment::BezierSegment() : PathSegment(GetBezierSegmentType())
{
    static const bool declared = (DeclarePoints(GetBezierSegmentType(), { "Point1", "Point2", "Point3" }), true);
    (void)declared;
}

void BezierSegment::AddToPath(wxGraphicsPath& path) const
{
    // Point1 and Point2 are the control points and Point3 is the end, which becomes the current
    // point for the next segment.
    const Point p1 = GetPoint(Point1Name()), p2 = GetPoint(Point2Name()), p3 = GetPoint(Point3Name());
    path.AddCurveToPoint(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
}

void BezierSegment::AppendText(UString& text) const
{
    text += "C";
    text += PointText(GetPoint(Point1Name()));
    text += ' ';
    text += PointText(GetPoint(Point2Name()));
    text += ' ';
    // No blank follows the last point. The next command letter or "Z" ends the number when
    // PathParser reads the text.
    text += PointText(GetPoint(Point3Name()));
}

QuadraticBezierSegment::QuadraticBezierSegment() : PathSegment(GetQuadraticBezierSegmentType())
{
    static const bool declared = (DeclarePoints(GetQuadraticBezierSegmentType(), { "Point1", "Point2" }), true);
    (void)declared;
}

void QuadraticBezierSegment::AddToPath(wxGraphicsPath& path) const
{
    // Point1 is the single control point and Point2 the end.
    const Point p1 = GetPoint(Point1Name()), p2 = GetPoint(Point2Name());
    path.AddQuadCurveToPoint(p1.x, p1.y, p2.x, p2.y);
}

void QuadraticBezierSegment::AppendText(UString& text) const
{
    text += "Q";
    text += PointText(GetPoint(Point1Name()));
    text += ' ';
    text += PointText(GetPoint(Point2Name()));
}

ArcSegment::ArcSegment() : PathSegment(GetArcSegmentType())
{
    // An arc with nothing set has a size of 0 by 0 and therefore draws as a straight line; its
    // direction is counterclockwise, which is sweep flag 0.
    static const bool declared = [] {
        PropertyType* type = GetArcSegmentType();
        DeclarePoints(type, { "Point" });
        N::Ref<Size> empty(new Size(0, 0));
        new N::PropertyDescriptor(type, "Size", empty.get());
        Property zero(0.0);
        new N::PropertyDescriptor(type, "RotationAngle", &zero);
        new N::PropertyDescriptor(type, "IsLargeArc", N::GetFalse());
        new N::PropertyDescriptor(type, "SweepDirection", GetSweepDirectionType()->Find("Counterclockwise"));
        return true;
    }();
    (void)declared;
}

namespace {

// Accepts the enum's own "Clockwise" member as well as a separate value of the same enum type
// whose number is 0. A 0 of another type does not count as clockwise.
bool IsClockwise(const Property* direction)
{
    return N::IsSameObject(direction, GetSweepDirectionType()->Find("Clockwise"))
        || (direction && direction->GetType() == GetSweepDirectionType() && Property::ToInt(direction) == 0);
}

} // namespace

void ArcSegment::AddToPath(wxGraphicsPath& path) const
{
    const Point end = GetPoint(PointName());
    const auto* size = dynamic_cast<const Size*>(GetValue(SizeName()));
    // The arc's start is not stored in the segment; it is read from the path, so the preceding
    // move and segments must already have been added.
    const wxPoint2DDouble start = path.GetCurrentPoint();
    double endX, endY;
    ArcToPath arc(path);
    // ArcToCurves compares the two flags with each other and with 0, so they are passed as exactly
    // 0 or 1. A missing size gives radii of 0. The end it returns is not needed, since the path
    // tracks its own current point.
    arc.ArcToCurves(start.m_x, start.m_y, size ? size->width : 0, size ? size->height : 0,
        Property::ToDouble(GetValue(RotationAngleName())), IsTrue(GetValue(IsLargeArcName())) ? 1 : 0,
        IsClockwise(GetValue(SweepDirectionName())) ? 1 : 0, end.x, end.y, endX, endY);
    // An arc without curves (a zero radius) is a straight line to its point, so the segments
    // after it start where it ends.
    if (arc.curves == 0)
        path.AddLineToPoint(end.x, end.y);
}

void ArcSegment::AppendText(UString& text) const
{
    const Property* size = GetValue(SizeName());
    // The parts follow the order in which the parser reads an "A" command: radii, rotation,
    // large-arc flag, sweep flag, end point.
    text += "A";
    text += Property::ToString(size);
    text += ' ';
    text += UString::Format("%g", Property::ToDouble(GetValue(RotationAngleName())));
    text += IsTrue(GetValue(IsLargeArcName())) ? " 1 " : " 0 ";
    text += IsClockwise(GetValue(SweepDirectionName())) ? "1 " : "0 ";
    text += PointText(GetPoint(PointName()));
}

PropertyType* GetPathGeometryType()
{
    // Created on first call and never deleted, so the pointer stays valid for the whole run and
    // can be compared by identity.
    static PropertyType* type = new PathGeometryTypeImpl;
    return type;
}

PropertyType* GetPathFigureType()
{
    static PropertyType* type = new PathTypeImpl<PathFigure>("PathFigure", GetFreezableType());
    return type;
}

PropertyType* GetPathFigureCollectionType()
{
    static PropertyType* type = new PathCollectionTypeImpl("PathFigureCollection");
    return type;
}

PropertyType* GetPathSegmentType()
{
    // With void as the argument, CreateInstance returns null for this type; it serves as the base
    // of the concrete segment types.
    static PropertyType* type = new PathTypeImpl<void>("PathSegment", GetFreezableType());
    return type;
}

PropertyType* GetPathSegmentCollectionType()
{
    static PropertyType* type = new PathCollectionTypeImpl("PathSegmentCollection");
    return type;
}

PropertyType* GetLineSegmentType()
{
    // Fetching the base type inside the initialiser creates it first if need be, so the getters
    // can be called in any order.
    static PropertyType* type = new PathTypeImpl<LineSegment>("LineSegment", GetPathSegmentType());
    return type;
}

PropertyType* GetBezierSegmentType()
{
    static PropertyType* type = new PathTypeImpl<BezierSegment>("BezierSegment", GetPathSegmentType());
    return type;
}

PropertyType* GetQuadraticBezierSegmentType()
{
    static PropertyType* type = new PathTypeImpl<QuadraticBezierSegment>("QuadraticBezierSegment", GetPathSegmentType());
    return type;
}

PropertyType* GetArcSegmentType()
{
    static PropertyType* type = new PathTypeImpl<ArcSegment>("ArcSegment", GetPathSegmentType());
    return type;
}

N::EnumTypeImpl* GetSweepDirectionType()
{
    // These numbers run opposite to the path data's sweep flag, where 1 is clockwise. They must go
    // through IsClockwise and cannot be passed on as the flag.
    static N::EnumTypeImpl* type
        = N::EnumTypeImpl::Create("SweepDirection", { { "Clockwise", 0 }, { "Counterclockwise", 1 } });
    return type;
}

namespace {
// Creates the type objects during static initialisation instead of at first use. No figure or
// segment is constructed here, so their property descriptors still wait for the first instance.
const bool s_registered = (GetPathGeometryType(), GetPathFigureType(), GetPathFigureCollectionType(),
    GetPathSegmentType(), GetPathSegmentCollectionType(), GetLineSegmentType(), GetBezierSegmentType(),
    GetQuadraticBezierSegmentType(), GetArcSegmentType(), GetSweepDirectionType(), true);
}
