/*
 * SVG text is parsed into an element tree, and the tests then check what is kept, how attributes
 * are looked up and which transforms are understood. Most tests read a short inline document, step
 * down to an element by child index and compare its values. The attribute lookups take an element,
 * a name, the number of ancestor levels to search and an optional element with defaults. Transform
 * strings are tested on bare elements, without parsing a document.
 */
#include "ObjectModel/Elements/Collection.h"
#include "UI/Visuals/Graphics/SVGElement.h"
#include "UI/Visuals/Graphics/SvgReader.h"
#include "UI/Visuals/Tree/Transform.h"

#include <gtest/gtest.h>

#include <cstring>

using N::Property;
using N::Ref;

namespace {

// The length is passed without the terminating zero. A refused document gives an empty Ref, which
// the tests check before using it.
Ref<SVGElement> Read(const char* text)
{
    return Ref<SVGElement>(SVGElement::Read(text, strlen(text)));
}

// Gives null when the child is not an element. The result holds no reference, so the document's
// Ref has to stay alive while it is used.
N::Element* Child(N::Element* element, size_t index)
{
    return dynamic_cast<N::Element*>(element->GetChildren()->Item(index));
}

TEST(SvgReaderTest, ReadsDocumentsWithAnSvgRootOnly)
{
    Ref<SVGElement> svg = Read("<svg width='24'><path d='M0 0'/></svg>");
    ASSERT_TRUE(svg);
    EXPECT_EQ(Property::ToString(svg->GetValue(N::Names::Tag())), "svg");
    EXPECT_EQ(Property::ToString(Child(svg.get(), 0)->GetValue(N::Names::Tag())), "path");
    // Well-formed markup with another root is refused, and so is an svg root around a tag that is
    // never closed.
    EXPECT_FALSE(Read("<html/>"));
    EXPECT_FALSE(Read("<svg><unclosed></svg>"));
    // The DTD's external subset and external entities are never read.
    Ref<SVGElement> external = Read("<!DOCTYPE svg SYSTEM '/etc/passwd'><svg>&ext;</svg>");
    ASSERT_TRUE(external);
    // The unresolved entity does not fail the document; it just leaves no text.
    EXPECT_TRUE(TextElement::GetText(external.get()).IsEmpty());
}

TEST(SvgReaderTest, SanitizeRemovesEditorMatterAndTypesIntegers)
{
    Ref<SVGElement> svg = Read("<svg xmlns:xlink='x' width='24' height='24px' inkscape:v='1' name='n'>"
                               "<text>hi</text><title>t</title><g i:x='1' x='012' y='+12' z='-7'>"
                               "<i:pgf/><rect width='10'/></g>some text</svg>");
    ASSERT_TRUE(svg);
    // Works in place on the tree, so the checks below look at the same elements that were read.
    SVGElement::Sanitize(svg.get());
    // Only a text that is an integer as a whole changes type: "24" becomes an Int32 while "24px"
    // stays a string.
    EXPECT_EQ(svg->GetLocalValue(nullptr, UString("width"))->GetType(), N::GetInt32Type());
    EXPECT_EQ(Property::ToInt(svg->GetLocalValue(nullptr, UString("width"))), 24);
    EXPECT_EQ(svg->GetLocalValue(nullptr, UString("height"))->GetType(), N::GetStringType());
    for (const char* gone : { "xmlns:xlink", "inkscape:v", "name" })
        EXPECT_EQ(svg->GetLocalValue(nullptr, UString(gone)), nullptr) << gone;
    // The text and title elements and the loose text are gone, which makes the group child 0.
    ASSERT_EQ(svg->GetChildren()->GetCount(), 1u);
    N::Element* group = Child(svg.get(), 0);
    EXPECT_EQ(group->GetLocalValue(nullptr, UString("i:x")), nullptr);
    // A leading zero or a plus sign keeps the value a string, so "012" and "+12" are not turned
    // into 12.
    EXPECT_EQ(group->GetLocalValue(nullptr, UString("x"))->GetType(), N::GetStringType());
    EXPECT_EQ(group->GetLocalValue(nullptr, UString("y"))->GetType(), N::GetStringType());
    EXPECT_EQ(Property::ToInt(group->GetLocalValue(nullptr, UString("z"))), -7);
    // The prefixed i:pgf element was removed, so the rect moved up to index 0.
    ASSERT_EQ(group->GetChildren()->GetCount(), 1u);
    EXPECT_EQ(Property::ToInt(Child(group, 0)->GetLocalValue(nullptr, UString("width"))), 10);
}

TEST(SvgReaderTest, AttributesComeFromTheElementItsStyleDefaultsAndAncestors)
{
    Ref<SVGElement> svg = Read("<svg fill='blue'><g fill='red' style='stroke:green' opacity='0.5'>"
                               "<path id='p' style='fill-opacity:0.25; stroke-width: ;' x='3'/></g>"
                               "<rect id='d' x='10' rx='0'/></svg>");
    ASSERT_TRUE(svg);
    N::Element* group = Child(svg.get(), 0);
    N::Element* path = Child(group, 0);
    N::Element* defaults = Child(svg.get(), 1);
    // Level 0 searches the path itself, which has no fill. Level 1 reaches the group and finds
    // "red"; the root's "blue" lies two levels up.
    EXPECT_EQ(GetSvgAttribute(path, UString("fill"), 0, nullptr), nullptr);
    EXPECT_EQ(Property::ToString(GetSvgAttribute(path, UString("fill"), 1, nullptr)), "red");
    // Styles of ancestors are not read.
    EXPECT_EQ(GetSvgAttribute(path, UString("stroke"), 1, nullptr), nullptr);
    // A plain substring search: "opacity:" is found inside "fill-opacity:".
    EXPECT_EQ(Property::ToString(GetSvgAttribute(path, UString("opacity"), 1, nullptr)), "0.25");
    // An empty style value counts as absent.
    EXPECT_EQ(GetSvgAttribute(path, UString("stroke-width"), 0, nullptr), nullptr);
    // The path has no rx of its own, so the value comes from the defaults element.
    EXPECT_EQ(Property::ToString(GetSvgAttribute(path, UString("rx"), 0, defaults)), "0");
    // "y:" is found inside "fill-opacity:".
    EXPECT_EQ(Property::ToString(GetSvgAttribute(path, UString("y"), 0, defaults)), "0.25");
    // Numbers add up instead of replacing each other: 3 from the path plus 10 from the defaults
    // gives 13.
    EXPECT_EQ(GetSvgNumber(path, UString("x"), 0, defaults), 13);
    // The number lookup answers with the group's own attribute, 0.5, where the attribute lookup
    // above found 0.25 in the path's style.
    EXPECT_EQ(GetSvgNumber(path, UString("opacity"), 1, nullptr), 0.5);

    Ref<SVGElement> stops = Read("<svg><stop a='50%' b='5%' c='0.3' d='0'/></svg>");
    N::Element* stop = Child(stops.get(), 0);
    // A percentage is divided by 100, so "5%" gives 0.05, and a plain number is kept. The 7 is the
    // fallback for the absent "e"; "d" is present, so its 0 is not replaced.
    const std::pair<const char*, double> lengths[] = { { "a", 0.5 }, { "b", 0.05 }, { "c", 0.3 }, { "d", 0 }, { "e", 7 } };
    for (const auto& [name, value] : lengths)
        EXPECT_DOUBLE_EQ(GetSvgLength(stop, UString(name), 7), value) << name;
}

TEST(SvgReaderTest, TransformsAsTheReaderKnowsThem)
{
    // Commas and spaces separate arguments alike. A translate before a rotate becomes the centre
    // of the rotation, as in 45 degrees around (12, 12), but the opposite order gives no
    // transform, and neither do scale and skewX.
    const struct {
        const char* text;
        const char* kind; // "" for none
        // What these hold depends on the kind: x and y for translate, the angle and then the
        // centre for rotate, and for matrix the point the origin moves to.
        double a, b, c;
    } cases[] = {
        { "translate(10 20)", "translate", 10, 20, 0 },
        { "translate(10,20)", "translate", 10, 20, 0 },
        { "translate(10)", "translate", 10, 0, 0 },
        { "rotate(45)", "rotate", 45, 0, 0 },
        { "rotate(45,12,12)", "rotate", 45, 12, 12 },
        { "rotate(45 12 12)", "rotate", 45, 12, 12 },
        { "translate(12 12) rotate(45)", "rotate", 45, 12, 12 },
        { "rotate(45) translate(12 12)", "", 0, 0, 0 },
        { "matrix(1,0,0,1,5,5)", "matrix", 5, 5, 0 },
        { "matrix(1 0 0 1 5 5)", "matrix", 5, 5, 0 },
        { "scale(2)", "", 0, 0, 0 },
        { "skewX(10)", "", 0, 0, 0 },
        { "", "", 0, 0, 0 },
    };
    for (const auto& c : cases) {
        Ref<N::Element> element(new N::Element(UString("g")));
        Property text(c.text);
        element->SetValue(UString("transform"), &text);
        Ref<Transform> transform(ReadSvgTransform(UString("transform"), element.get(), nullptr));
        const std::string kind = c.kind;
        if (kind.empty()) {
            EXPECT_FALSE(transform) << c.text;
        } else if (kind == "translate") {
            // The cast checks the kind, and the assertion ends the test before a null result could
            // be used.
            auto* translate = dynamic_cast<TranslateTransform*>(transform.get());
            ASSERT_NE(translate, nullptr) << c.text;
            EXPECT_EQ(translate->GetX(), c.a) << c.text;
            EXPECT_EQ(translate->GetY(), c.b) << c.text;
        } else if (kind == "rotate") {
            auto* rotate = dynamic_cast<RotateTransform*>(transform.get());
            ASSERT_NE(rotate, nullptr) << c.text;
            EXPECT_EQ(rotate->GetAngle(), c.a) << c.text;
            EXPECT_EQ(rotate->GetCenterX(), c.b) << c.text;
            EXPECT_EQ(rotate->GetCenterY(), c.c) << c.text;
        } else {
            auto* matrix = dynamic_cast<MatrixTransform*>(transform.get());
            ASSERT_NE(matrix, nullptr) << c.text;
            // The origin is moved only by the translation part, so matrix(1,0,0,1,5,5) takes it to
            // (5, 5).
            const Point moved = matrix->TransformPoint(Point(0, 0));
            EXPECT_EQ(moved.x, c.a) << c.text;
            EXPECT_EQ(moved.y, c.b) << c.text;
        }
    }
}

} // namespace
