/*
 * Checks how geometry, unit and enum values are read from text, converted from other values and
 * written back. Tables of cases feed a text through ConvertFromText, look at the typed fields of
 * the result, and for several types also compare the text that Property::ToString gives. Single
 * checks after the tables cover empty input, conversions from numbers, default instances and
 * arithmetic on rectangles. The cases share no state, so they can run in any order.
 */
#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/InterfaceEnums.h"

#include "ConvertFromText.h"

#include <gtest/gtest.h>

#include <cmath>

using N::Property;
using N::Ref;

namespace {
template <typename T>
const T* As(const Ref<Property>& value)
{
    // The cast is unchecked, so the caller must know the type. The pointer is borrowed: given a
    // temporary Ref, it may be used only within that same full expression.
    return static_cast<const T*>(value.get());
}
} // namespace

TEST(QualifiedDouble, ReadsNumbersWithUnits)
{
    // The converted value is in the base measure of each kind of unit: 2.5mm is 2.5 * 96 / 25.4 =
    // 9.4488, 1.5em is 1.5 * 16 = 24, half a turn is 180 and 1.5s is 1500. An unknown unit gives
    // index -1 but keeps the number, and a lone "*" or "%" counts as 1 of that unit.
    const struct {
        const char* text;
        double number;
        int unit;
        double value;
        const char* written;
    } cases[] = {
        { "12px", 12, 4, 12, "12px" }, { "1in", 1, 13, 96, "1in" }, { "2.5mm", 2.5, 11, 9.448818897637796, "2.5mm" },
        { "1.5em", 1.5, 2, 24, "1.5em" }, { "50%", 50, 1, 0.5, "50%" }, { "45deg", 45, 16, 45, "45deg" },
        { "0.5turn", 0.5, 19, 180, "0.5turn" }, { "10PX", 10, 4, 10, "10px" }, { "10xyz", 10, -1, 10, "10" },
        { "2,5cm", 2.5, 12, 94.48818897637795, "2.5cm" }, { "*", 1, 24, 1, "1*" }, { "%", 1, 1, 0.01, "1%" },
        { "2*", 2, 24, 2, "2*" }, { "0.50em", 0.5, 2, 8, "0.5em" }, { "1.5s", 1.5, 21, 1500, "1.5s" },
        { "7", 7, 0, 7, "7" },
    };
    for (const auto& c : cases) {
        Ref<Property> value = ConvertFromText(GetQualifiedDoubleType(), c.text);
        ASSERT_TRUE(value) << c.text;
        const auto* q = As<QualifiedDouble>(value);
        EXPECT_DOUBLE_EQ(q->GetNumber(), c.number) << c.text;
        EXPECT_EQ(q->GetUnit(), c.unit) << c.text;
        EXPECT_NEAR(q->GetConverted(), c.value, 1e-9) << c.text;
        EXPECT_STREQ(Property::ToString(q).c_str(), c.written) << c.text;
    }
    // The text falls just short of pi, giving about 179.99985, hence the wider tolerance.
    EXPECT_NEAR(As<QualifiedDouble>(ConvertFromText(GetQualifiedDoubleType(), "3.14159rad"))->GetConverted(), 180.0, 0.001);
    EXPECT_FALSE(ConvertFromText(GetQualifiedDoubleType(), ""));
    Ref<Property> fromDouble(GetQualifiedDoubleType()->Convert(new Property(2.5)));
    EXPECT_DOUBLE_EQ(As<QualifiedDouble>(fromDouble)->GetConverted(), 2.5);
    EXPECT_DOUBLE_EQ(QualifiedDouble::GetValue(nullptr), 0.01);
    // Unit names match in any letter case, and an empty name gives 0, the index that the plain "7"
    // gets above.
    EXPECT_EQ(FindUnit(UString("KHZ")), 23);
    EXPECT_EQ(FindUnit(UString()), 0);
    EXPECT_STREQ(GetUnitName(25).c_str(), "");
}

TEST(Geometry, PointAndSizeTexts)
{
    // Spaces, semicolons and commas all separate the numbers. With three numbers y is the last
    // one, so "10,20,30" gives 10 and 30, while a single number is refused.
    const struct {
        const char* text;
        bool valid;
        double x, y;
    } points[] = {
        { "3 4", true, 3, 4 }, { "3;4", true, 3, 4 }, { "10,20,30", true, 10, 30 }, { "5", false, 0, 0 },
        { "1.5, 2.5", true, 1.5, 2.5 },
    };
    for (const auto& c : points) {
        Ref<Property> p = ConvertFromText(GetPointType(), c.text);
        ASSERT_EQ(bool(p), c.valid) << c.text;
        if (p) {
            EXPECT_DOUBLE_EQ(As<Point>(p)->x, c.x) << c.text;
            EXPECT_DOUBLE_EQ(As<Point>(p)->y, c.y) << c.text;
        }
    }
    // Unlike a point, a size is not read from numbers parted only by a space.
    EXPECT_FALSE(ConvertFromText(GetSizeType(), "3 4"));
    Ref<Property> size = ConvertFromText(GetSizeType(), "3, 4");
    EXPECT_DOUBLE_EQ(As<Size>(size)->height, 4);
    EXPECT_STREQ(Property::ToString(size.get()).c_str(), "3, 4");
    // NAN never equals itself, so sizes with the same NAN height still differ.
    Size a(1, NAN), b(1, NAN);
    EXPECT_TRUE(a != b);
}

TEST(Geometry, RectTexts)
{
    // The count of numbers decides their meaning: one is both width and height, two are width and
    // height, and three are x, width and height in the order 1, 3, 2, with y left at 0. A fifth
    // number is ignored, and "1,,3" reads like "1".
    const struct {
        const char* text;
        double x, y, w, h;
    } cases[] = {
        { "5", 0, 0, 5, 5 }, { "5,6", 0, 0, 5, 6 }, { "1,2,3", 1, 0, 3, 2 }, { "1 2 3 4", 1, 2, 3, 4 },
        { "1, 2, 3, 4, 9", 1, 2, 3, 4 }, { "Auto", 0, 0, kAutoLength, kAutoLength }, { "1,,3", 0, 0, 1, 1 },
    };
    for (const auto& c : cases) {
        Ref<Property> r = ConvertFromText(GetRectType(), c.text);
        const auto* rect = As<HRect>(r);
        EXPECT_DOUBLE_EQ(rect->x, c.x) << c.text;
        EXPECT_DOUBLE_EQ(rect->y, c.y) << c.text;
        EXPECT_DOUBLE_EQ(rect->width, c.w) << c.text;
        EXPECT_DOUBLE_EQ(rect->height, c.h) << c.text;
    }
    HRect rect(1, 2, 3, 4);
    Ref<Property> back = ConvertFromText(GetRectType(), Property::ToString(&rect).c_str());
    EXPECT_TRUE(GetRectType()->Equals(&rect, back.get()));
    // Edges are inclusive: a rectangle starting at x = 10 touches one ending there, and the corner
    // 10, 10 is inside.
    EXPECT_TRUE(HRect(0, 0, 10, 10).IntersectsWith(10, 0, 5, 5));
    EXPECT_FALSE(HRect(0, 0, 10, 10).IntersectsWith(11, 0, 5, 5));
    EXPECT_TRUE(HRect(0, 0, 10, 10).Contains(10, 10));
    MutableRect u(0, 0, 10, 10);
    // The right edge becomes max(10, 20 + 5) = 25 and the bottom max(10, 5 + 10) = 15.
    u.Union(HRect(20, 5, 5, 10));
    EXPECT_STREQ(Property::ToString(&u).c_str(), "0, 0, 25, 15");
    // An empty rectangle takes on the other one whole; counting its origin as a point would give
    // 0, 0, 3, 3.
    MutableRect empty;
    empty.Union(HRect(1, 1, 2, 2));
    EXPECT_STREQ(Property::ToString(&empty).c_str(), "1, 1, 2, 2");
    MutableRect d(0, 0, 100, 50);
    // Both sides come off each length: 100 - 1 - 3 = 96 and 50 - 2 - 4 = 44.
    d.Deflate(Thickness(1, 2, 3, 4));
    EXPECT_STREQ(Property::ToString(&d).c_str(), "1, 2, 96, 44");
}

TEST(Geometry, ThicknessAndCorners)
{
    // Missing sides copy the opposite one, so "1 2 3" gets bottom 2 from top. Writing shortens to
    // one number when all sides match and to two when opposite sides do.
    const struct {
        const char* text;
        double l, t, r, b;
        const char* written;
    } cases[] = {
        { "5", 5, 5, 5, 5, "5" }, { "1,2", 1, 2, 1, 2, "1, 2" }, { "1 2 3", 1, 2, 3, 2, "1, 2, 3, 2" },
        { "1,2,3,4", 1, 2, 3, 4, "1, 2, 3, 4" }, { "1, 2, 1, 2", 1, 2, 1, 2, "1, 2" },
    };
    for (const auto& c : cases) {
        Ref<Property> t = ConvertFromText(GetThicknessType(), c.text);
        const auto* th = As<Thickness>(t);
        EXPECT_DOUBLE_EQ(th->GetLeft(), c.l) << c.text;
        EXPECT_DOUBLE_EQ(th->GetTop(), c.t) << c.text;
        EXPECT_DOUBLE_EQ(th->GetRight(), c.r) << c.text;
        EXPECT_DOUBLE_EQ(th->GetBottom(), c.b) << c.text;
        EXPECT_STREQ(Property::ToString(th).c_str(), c.written) << c.text;
    }
    Ref<Property> autos = ConvertFromText(GetThicknessType(), "");
    EXPECT_DOUBLE_EQ(As<Thickness>(autos)->GetBottom(), kAutoLength);
    Ref<Property> fromQ(GetThicknessType()->Convert(new QualifiedDouble(QualifiedDouble::kIn, 1)));
    EXPECT_TRUE(As<Thickness>(fromQ)->IsUniform());
    EXPECT_DOUBLE_EQ(As<Thickness>(fromQ)->GetTop(), 96);

    CornerRadius corners(1, 2, 3, 4);
    UString text = Property::ToString(&corners);
    EXPECT_STREQ(text.c_str(), "1, 2, 3, 4");
    Ref<Property> back = ConvertFromText(GetCornerRadiusType(), text.c_str());
    // Reading applies the first number to all corners, so the written text does not bring back 2,
    // 3 and 4.
    for (double r : As<CornerRadius>(back)->radii)
        EXPECT_DOUBLE_EQ(r, 1);

    Ref<Property> border(GetBorderStyleType()->CreateInstance());
    EXPECT_STREQ(Property::ToString(border.get()).c_str(), "3");
    // The text "2" is refused here, though the integer 2 converts.
    EXPECT_FALSE(ConvertFromText(GetBorderStyleType(), "2"));
    Ref<Property> two(GetBorderStyleType()->Convert(new Property(2)));
    EXPECT_STREQ(Property::ToString(two.get()).c_str(), "2");
    BorderStyle mixed(1, 2, 1, 2);
    EXPECT_STREQ(Property::ToString(&mixed).c_str(), "1, 2");
}

TEST(InterfaceEnums, NamesAndValues)
{
    EXPECT_EQ(Property::ToInt(ConvertFromText(GetFontWeightType(), "Regular").get()), 400);
    EXPECT_EQ(Property::ToInt(ConvertFromText(GetFontWeightType(), "Normal").get()), 400);
    EXPECT_STREQ(Property::ToString(ConvertFromText(GetFontWeightType(), "Regular").get()).c_str(), "Regular");
    // The numbers do not follow the order on screen, so code must compare with the enum's values.
    EXPECT_EQ(Property::ToInt(ConvertFromText(GetVerticalAlignmentType(), "Top").get()), 3);
    EXPECT_EQ(Property::ToInt(ConvertFromText(GetVerticalAlignmentType(), "Bottom").get()), 0);
    EXPECT_EQ(N::PropertyType::FindType(UString("TextWrapping")), GetTextWrappingType());
    // A number becomes a family name by way of its text.
    Ref<Property> family(GetFontFamilyType()->Convert(new Property(12)));
    EXPECT_STREQ(Property::ToString(family.get()).c_str(), "12");
    Ref<Property> arial(GetFontFamilyType()->CreateInstance());
    EXPECT_STREQ(Property::ToString(arial.get()).c_str(), "Arial");
}
