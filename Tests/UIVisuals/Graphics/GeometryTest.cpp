#include "ObjectModel/Elements/Collection.h"
#include "UI/Visuals/Graphics/Geometry.h"
#include "UI/Visuals/Graphics/PathGeometry.h"
#include "UI/Visuals/Graphics/RectangleGeometry.h"

#include <gtest/gtest.h>

using N::Property;
using N::Ref;

namespace {

Ref<Property> ConvertToGeometry(const char* text)
{
    auto* value = new Property(UString(text));
    Property* result = GetGeometryType()->Convert(value);
    if (!result)
        value->Release();
    return Ref<Property>(result);
}

TEST(GeometryTest, TextBecomesAPathGeometryWithItsFillRule)
{
    const struct {
        const char* text;
        int fillRule;
        const char* data;
    } cases[] = {
        { "F1 M0,0 L10,0 L10,10 Z", 2, " M0,0 L10,0 L10,10 Z" },
        { "F0M0,0 L10,0 L10,10 Z", 1, "M0,0 L10,0 L10,10 Z" },
        { "FxM0,0 L1,1", 1, "M0,0 L1,1" },
        { "M0,0 L10,0", 1, "M0,0 L10,0" },
        { "M1", 1, "" },
        { "", 1, "" },
    };
    for (const auto& c : cases) {
        Ref<Property> value = ConvertToGeometry(c.text);
        auto* geometry = dynamic_cast<PathGeometry*>(value.get());
        ASSERT_NE(geometry, nullptr) << c.text;
        EXPECT_EQ(geometry->GetFillRule(), c.fillRule) << c.text;
        EXPECT_STREQ(geometry->GetPathData().c_str(), c.data) << c.text;
        EXPECT_STREQ(Property::ToString(geometry).c_str(), c.data) << c.text;
    }
}

TEST(GeometryTest, AGeometryConvertsToItself)
{
    Ref<Property> ellipse(N::PropertyType::CreateByName(UString("EllipseGeometry")));
    ASSERT_TRUE(ellipse);
    ellipse->AddRef();
    Property* result = GetGeometryType()->Convert(ellipse.get());
    EXPECT_EQ(result, ellipse.get());
    result->Release();
    for (const char* name : { "Geometry", "PathSegment" })
        EXPECT_EQ(N::PropertyType::CreateByName(UString(name)), nullptr) << name;
    for (const char* name : { "GeometryGroup", "EllipseGeometry", "RectangleGeometry", "PathGeometry", "PathFigure",
             "PathFigureCollection", "PathSegmentCollection", "LineSegment", "BezierSegment",
             "QuadraticBezierSegment", "ArcSegment" }) {
        Ref<Property> made(N::PropertyType::CreateByName(UString(name)));
        EXPECT_TRUE(made) << name;
    }
    EXPECT_EQ(Property::ToInt(GetSweepDirectionType()->Find("Clockwise")), 0);
    EXPECT_EQ(Property::ToInt(GetSweepDirectionType()->Find("Counterclockwise")), 1);
}

Ref<PathFigure> Figure(double x, double y, bool closed)
{
    Ref<PathFigure> figure(new PathFigure);
    Ref<Point> start(new Point(x, y));
    figure->SetValue(UString("StartPoint"), start.get());
    if (closed)
        figure->SetValue(UString("IsClosed"), N::GetTrue());
    return figure;
}

void AddSegment(PathFigure* figure, PathSegment* segment)
{
    static_cast<N::Collection*>(figure->GetValue(UString("Segments")))->Add(segment);
    segment->Release();
}

void SetPoint(N::Element* element, const char* name, double x, double y)
{
    Ref<Point> point(new Point(x, y));
    element->SetValue(UString(name), point.get());
}

TEST(GeometryTest, FiguresWriteTheirPathData)
{
    Ref<PathGeometry> geometry(new PathGeometry);
    auto* figures = static_cast<N::Collection*>(geometry->GetValue(UString("Figures")));
    ASSERT_NE(figures, nullptr);
    Ref<PathFigure> first = Figure(0, 0, true);
    auto* line = new LineSegment;
    SetPoint(line, "Point", 10, 10);
    AddSegment(first.get(), line);
    figures->Add(first.get());
    EXPECT_EQ(Property::ToString(geometry.get()), "M0, 0 L10, 10 Z");

    Ref<PathFigure> second = Figure(1, 2, false);
    auto* curve = new BezierSegment;
    SetPoint(curve, "Point1", 1, 1);
    SetPoint(curve, "Point2", 2, 2);
    SetPoint(curve, "Point3", 3, 3);
    AddSegment(second.get(), curve);
    auto* quad = new QuadraticBezierSegment;
    SetPoint(quad, "Point1", 4, 4);
    SetPoint(quad, "Point2", 5, 5);
    AddSegment(second.get(), quad);
    auto* arc = new ArcSegment;
    Ref<Size> radii(new Size(5, 6));
    arc->SetValue(UString("Size"), radii.get());
    arc->SetValue(UString("IsLargeArc"), N::GetTrue());
    arc->SetValue(UString("SweepDirection"), GetSweepDirectionType()->Find("Clockwise"));
    SetPoint(arc, "Point", 7, 8);
    AddSegment(second.get(), arc);
    figures->Add(second.get());
    EXPECT_EQ(Property::ToString(geometry.get()),
        "M0, 0 L10, 10 Z M1, 2 C1, 1 2, 2 3, 3Q4, 4 5, 5A" + std::string(Property::ToString(radii.get()).c_str())
            + " 0 1 1 7, 8");
}

} // namespace
