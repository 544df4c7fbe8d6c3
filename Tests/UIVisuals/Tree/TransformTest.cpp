/*
 * Checks the arithmetic and the property handling of the transform classes without any drawing.
 * Points and rectangles are mapped forward and back, and properties are changed between mappings
 * to show which classes follow a change and which keep the values they first used. The remaining
 * tests cover transforms without an inverse, the registered types with their bases, and cloning.
 * Order matters in the tests of changing properties, because a scale or a group settles its values
 * by the time it has mapped a point.
 */
#include "ObjectModel/Elements/Collection.h"
#include "UI/Visuals/Tree/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using N::Ref;

namespace {

// A transform made by name, as markup makes it, with number properties set.
template <class T> Ref<T> Make(const char* type, std::initializer_list<std::pair<const char*, double>> values = {})
{
    // Transform types that can be made by name come out with no properties set, so a case lists
    // only the values it needs.
    Ref<T> made(N::TakeAs<T>(N::PropertyType::CreateByName(UString(type))));
    EXPECT_TRUE(made) << type;
    for (const auto& [name, number] : values) {
        N::Property value(number);
        made->SetValue(UString(name), &value);
    }
    return made;
}

// Takes over the reference that each child was created with, so pass only newly made transforms. A
// child still owned by a Ref elsewhere would be released once too often.
Ref<Transform> Group(std::initializer_list<Transform*> children)
{
    Ref<Transform> group = Make<Transform>("TransformGroup");
    for (Transform* child : children) {
        group->GetChildren(true)->Add(child);
        // Must follow Add: by then the collection keeps the child alive, whereas releasing first
        // could destroy it.
        child->Release();
    }
    return group;
}

void ExpectPoint(const Point& p, double x, double y, const char* what)
{
    EXPECT_NEAR(p.x, x, 1e-9) << what;
    EXPECT_NEAR(p.y, y, 1e-9) << what;
}

} // namespace

TEST(Transform, MapsPointsForwardAndBack)
{
    // Some results worked through: the matrix (0, 1, -1, 0, 5, 6) takes (1, 2) to (-2 + 5, 1 + 6)
    // = (3, 7). A group gives (7, 9) for (1, 1) whichever child comes first, because it gathers
    // scales and translations separately; applying the children one after another, matrix first,
    // would give (12, 21).
    const struct {
        const char* what;
        // A factory rather than an object, so each transform is made inside the loop, when its
        // case runs.
        std::function<Ref<Transform>()> make;
        // Used in both directions, so each transform in this table needs an inverse. Those without
        // one are tested in SingularInversesLeaveThePoint.
        Point in, out;
    } cases[] = {
        { "translation", [] { return Ref<Transform>(new TranslateTransform(3, -4)); }, { 1, 1 }, { 4, -3 } },
        { "translation from markup without X or Y", [] { return Make<Transform>("TranslateTransform"); }, { 7, 8 },
            { 7, 8 } },
        { "translation from markup", [] { return Make<Transform>("TranslateTransform", { { "X", 2 }, { "Y", 5 } }); },
            { 0, 0 }, { 2, 5 } },
        { "rotation about a centre", [] { return Ref<Transform>(new RotateTransform(90, 10, 10)); }, { 20, 10 },
            { 10, 20 } },
        { "rotation from markup",
            [] { return Make<Transform>("RotateTransform", { { "Angle", 90 }, { "CenterX", 10 }, { "CenterY", 10 } }); },
            { 20, 10 }, { 10, 20 } },
        { "scale", [] { return Ref<Transform>(new ScaleTransform(2, -3)); }, { 1, 2 }, { 2, -6 } },
        { "skew", [] { return Make<Transform>("SkewTransform"); }, { 3, 4 }, { 3, 4 } },
        { "matrix", [] { return Ref<Transform>(new MatrixTransform(0, 1, -1, 0, 5, 6)); }, { 1, 2 }, { 3, 7 } },
        { "group, scale first",
            [] { return Group({ new ScaleTransform(2, 3), new MatrixTransform(1, 0, 0, 1, 5, 6) }); }, { 1, 1 },
            { 7, 9 } },
        { "group, matrix first",
            [] { return Group({ new MatrixTransform(1, 0, 0, 1, 5, 6), new ScaleTransform(2, 3) }); }, { 1, 1 },
            { 7, 9 } },
        { "group with a translation child",
            [] {
                // The translation child adds nothing to the group: (1, 1) becomes (2 + 5, 3 + 6) =
                // (7, 9), with no trace of the 100. Only the scale and the matrix child's offset
                // count.
                return Group({ new TranslateTransform(100, 100), new ScaleTransform(2, 3),
                    new MatrixTransform(1, 0, 0, 1, 5, 6) });
            },
            { 1, 1 }, { 7, 9 } },
        { "group: matrix children add only their translation",
            [] { return Group({ new MatrixTransform(9, 9, 9, 9, 1, 2), new MatrixTransform(0, 0, 0, 0, 3, 4) }); },
            { 1, 1 }, { 5, 7 } },
        { "composite", [] { return Make<Transform>("CompositeTransform", { { "TranslateX", 5 }, { "TranslateY", 7 } }); },
            { 0, 0 }, { 5, 7 } },
        { "the shared identity", [] { return Ref<Transform>::Share(Transform::GetIdentity()); }, { 3, 4 }, { 3, 4 } },
    };
    for (const auto& c : cases) {
        Ref<Transform> t = c.make();
        ASSERT_TRUE(t) << c.what;
        ExpectPoint(t->TransformPoint(c.in), c.out.x, c.out.y, c.what);
        ExpectPoint(t->InverseTransformPoint(c.out), c.in.x, c.in.y, c.what);
    }
}

TEST(Transform, BoundsMapTwoCornersOnly)
{
    // The corners (0, 0) and (10, 10) map to (0, 0) and (-10, 10), and the result is their plain
    // difference. A width may therefore be negative, and callers cannot take x as the left edge.
    ScaleTransform flip(-1, 1);
    const HRect r = flip.TransformBounds(HRect(0, 0, 10, 10));
    EXPECT_DOUBLE_EQ(r.x, 0);
    EXPECT_DOUBLE_EQ(r.y, 0);
    EXPECT_DOUBLE_EQ(r.width, -10);
    EXPECT_DOUBLE_EQ(r.height, 10);

    // Again x stays at the first mapped corner, 0, although the turned rectangle extends left to
    // -20.
    RotateTransform quarter(90, 0, 0);
    const HRect turned = quarter.TransformBounds(HRect(0, 0, 10, 20)); // corners (0, 0) and (-20, 10)
    EXPECT_NEAR(turned.x, 0, 1e-9);
    EXPECT_NEAR(turned.width, -20, 1e-9);
    EXPECT_NEAR(turned.height, 10, 1e-9);

    // The inverse subtracts the shift from both corners, so (5, 5) to (15, 15) becomes (0, 0) to
    // (10, 10).
    TranslateTransform shift(5, 5);
    const HRect back = shift.InverseTransformBounds(HRect(5, 5, 10, 10));
    EXPECT_DOUBLE_EQ(back.x, 0);
    EXPECT_DOUBLE_EQ(back.width, 10);
}

TEST(Transform, FieldsFollowPropertiesExceptForScales)
{
    // Translations, rotations and composites follow later changes.
    Ref<TranslateTransform> translate = Make<TranslateTransform>("TranslateTransform", { { "X", 1 } });
    // Mapping a point before the changes matters: it shows that the later values replace ones
    // already in use, not merely that they are read late.
    ExpectPoint(translate->TransformPoint(Point(0, 0)), 1, 0, "translate");
    N::Property two(2.0);
    translate->SetValue(UString("Y"), &two);
    // A text value has to work like a number, as the 3 in the next check shows.
    N::Property text("3");
    translate->SetValue(UString("X"), &text);
    ExpectPoint(translate->TransformPoint(Point(0, 0)), 3, 2, "translate after changes");

    Ref<RotateTransform> rotate = Make<RotateTransform>("RotateTransform");
    // With no "Angle" set the rotation is zero, so the point stays where it is.
    ExpectPoint(rotate->TransformPoint(Point(1, 0)), 1, 0, "rotate unset");
    N::Property quarter(90.0);
    rotate->SetValue(UString("Angle"), &quarter);
    ExpectPoint(rotate->TransformPoint(Point(1, 0)), 0, 1, "rotate after a change");

    Ref<CompositeTransform> composite = Make<CompositeTransform>("CompositeTransform");
    EXPECT_TRUE(composite->GetMatrix().IsIdentity());
    composite->SetValue(UString("TranslateY"), &two);
    ExpectPoint(composite->TransformPoint(Point(0, 0)), 0, 2, "composite");

    // A scale reads its values once.
    Ref<ScaleTransform> scale = Make<ScaleTransform>("ScaleTransform", { { "ScaleX", 2 }, { "ScaleY", 4 } });
    // This mapping has to come before the change below. The scale has now taken 2 and 4, and
    // setting "ScaleX" to 5 affects neither the mapping nor GetScaleX.
    ExpectPoint(scale->TransformPoint(Point(1, 1)), 2, 4, "scale");
    N::Property five(5.0);
    scale->SetValue(UString("ScaleX"), &five);
    ExpectPoint(scale->TransformPoint(Point(1, 1)), 2, 4, "scale after a change");
    EXPECT_DOUBLE_EQ(scale->GetScaleX(), 2);

    // Made by code, a scale carries its values as properties too; unset ones are not set.
    ScaleTransform coded(3, Transform::kUnset);
    EXPECT_DOUBLE_EQ(N::Property::ToDouble(coded.GetValue(UString("ScaleX"))), 3);
    EXPECT_EQ(coded.GetLocalValue(UString("ScaleY")), nullptr);

    // A group builds its matrix once: children added afterwards change nothing.
    Ref<Transform> group = Group({ new ScaleTransform(2, 2) });
    // The first mapping fixes the group's matrix. If the child added next were counted, (1, 1)
    // would map to (2 + 10, 2 + 10) = (12, 12).
    ExpectPoint(group->TransformPoint(Point(1, 1)), 2, 2, "group");
    group->GetChildren(true)->Add(Ref<Transform>(new MatrixTransform(1, 0, 0, 1, 10, 10)).get());
    ExpectPoint(group->TransformPoint(Point(1, 1)), 2, 2, "group after a new child");
}

TEST(Transform, SingularInversesLeaveThePoint)
{
    // From markup with only "ScaleY", a scale has ScaleX 0.
    Ref<ScaleTransform> onlyY = Make<ScaleTransform>("ScaleTransform", { { "ScaleY", 2 } });
    // The x coordinate is lost, 5 x 0 = 0, so no inverse can bring it back.
    ExpectPoint(onlyY->TransformPoint(Point(5, 5)), 0, 10, "only ScaleY");
    EXPECT_DOUBLE_EQ(onlyY->GetScaleX(), 0);

    // The third entry has determinant 1 x 4 - 2 x 2 = 0, and the others have a zero factor on at
    // least one axis.
    const struct {
        const char* what;
        Ref<Transform> transform;
    } cases[] = {
        { "scale from markup with only ScaleY", Ref<Transform>::Share(onlyY.get()) },
        { "zero scale", Ref<Transform>(new ScaleTransform(0, 0)) },
        { "zero determinant", Ref<Transform>(new MatrixTransform(1, 2, 2, 4, 5, 5)) },
        { "group of a zero scale", Group({ new ScaleTransform(0, 1) }) },
    };
    for (const auto& c : cases) {
        // The point comes back whole, with no partial inverse. For the scale with only "ScaleY" 2,
        // y stays -3 instead of becoming -1.5, and for the matrix the offset (5, 5) is not
        // subtracted either.
        const Point back = c.transform->InverseTransformPoint(Point(7, -3));
        ExpectPoint(back, 7, -3, c.what);
        // Only finiteness is required of the rectangle: dividing by a zero scale or determinant
        // would give infinities or NaN, which would spread through later layout arithmetic.
        const HRect r = c.transform->InverseTransformBounds(HRect(1, 2, 3, 4));
        EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.width) && std::isfinite(r.height)) << c.what;
    }
}

TEST(Transform, TypesAndCreationByName)
{
    // A type can be registered without being creatable: "Transform" and "MatrixTransform" are
    // found by name, with a base, but CreateByName yields nothing for them.
    const struct {
        const char* name;
        const char* base;
        bool created;
    } cases[] = {
        { "Transform", "Element", false },
        { "TranslateTransform", "Transform", true },
        { "RotateTransform", "Transform", true },
        { "ScaleTransform", "Transform", true },
        { "SkewTransform", "Transform", true },
        { "MatrixTransform", "Transform", false },
        { "TransformGroup", "MatrixTransform", true },
        { "CompositeTransform", "Transform", true },
    };
    for (const auto& c : cases) {
        const N::PropertyType* type = N::PropertyType::FindType(UString(c.name));
        ASSERT_TRUE(type) << c.name;
        EXPECT_EQ(N::PropertyType::GetName(type->GetBase()), c.base) << c.name;
        Ref<N::Property> made(N::PropertyType::CreateByName(UString(c.name)));
        EXPECT_EQ(bool(made), c.created) << c.name;
        if (made) {
            // Compares pointers, so the object has to report the very type that the lookup by name
            // returned.
            EXPECT_EQ(made->GetType(), type) << c.name;
        }
    }

    // The identity is one translation of the "Transform" type.
    EXPECT_EQ(Transform::GetIdentity(), Transform::GetIdentity());
    EXPECT_EQ(Transform::GetIdentity()->GetType(), GetTransformType());
    EXPECT_TRUE(dynamic_cast<TranslateTransform*>(Transform::GetIdentity()));
}

TEST(Transform, ClonesKeepFieldsSetByCode)
{
    // The values come from the constructor and not from SetValue, so the copy shows whether
    // cloning carries them over.
    Ref<TranslateTransform> shift(new TranslateTransform(5, 6));
    Ref<Transform> copy(N::TakeAs<Transform>(N::Element::Clone(shift.get())));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetType(), GetTranslateTransformType());
    ExpectPoint(copy->TransformPoint(Point(0, 0)), 5, 6, "translation copy");

    // The group has mapped no point before it is cloned, so the copy has to bring its children's
    // effect along: (2 + 5, 3 + 6) = (7, 9).
    Ref<Transform> group = Group({ new ScaleTransform(2, 3), new MatrixTransform(1, 0, 0, 1, 5, 6) });
    Ref<Transform> groupCopy(N::TakeAs<Transform>(N::Element::Clone(group.get())));
    ASSERT_TRUE(groupCopy);
    ExpectPoint(groupCopy->TransformPoint(Point(1, 1)), 7, 9, "group copy");

    // The copy of the shared identity keeps the "Transform" type, though that type cannot be made
    // by name, and it is a separate object from the shared one.
    Ref<Transform> identity(N::TakeAs<Transform>(N::Element::Clone(Transform::GetIdentity())));
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->GetType(), GetTransformType());
    EXPECT_NE(identity.get(), Transform::GetIdentity());
}
