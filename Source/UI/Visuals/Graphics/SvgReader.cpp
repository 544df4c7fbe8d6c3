/*
 * Turns a parsed SVG tree into a group of drawings. ReadSvgDocument walks the root's children in
 * order: "defs" fill a map from id to definition, and other elements go to ReadSvgElement, which
 * builds the figure and lets Paint add fill, stroke, clip, filter and transform. Groups and "use"
 * elements call ReadSvgElement again, passing a depth that limits inheritance and a defaults
 * element that stands behind the element itself. Attribute lookups share one static value for
 * style texts, and the "use" counter is global too, so documents have to be read one at a time.
 */
#include "UI/Visuals/Graphics/SvgReader.h"

#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Elements/Collection.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Visuals/Graphics/Drawing.h"
#include "UI/Visuals/Graphics/Effect.h"
#include "UI/Visuals/Graphics/GradientBrush.h"
#include "UI/Visuals/Graphics/ImageDrawing.h"
#include "UI/Visuals/Graphics/SVGElement.h"
#include "UI/Visuals/Tree/Transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

using N::Element;
using N::Property;
using N::Ref;

namespace {

QS_NAME(StyleName, "style")
QS_NAME(IdName, "id")
QS_NAME(HrefName, "xlink:href")
QS_NAME(TransformName, "Transform")
QS_NAME(ClipGeometryName, "ClipGeometry")
QS_NAME(EffectName, "Effect")

// A "use" whose target leads to another "use" draws nothing; this bounds any other chain.
constexpr int kUseNestingLimit = 16;
// How many "use" elements are being resolved at this moment, counted over the running recursion.
int g_useNesting = 0;

UString TagOf(const Element* element) { return Property::ToString(Element::GetValue(element, N::Names::Tag())); }

// Only values set on the element itself count; type defaults and inherited values are left out, so
// null means the attribute was not written. A null element gives null.
Property* Own(const Element* element, const UString& name)
{
    return element ? element->GetLocalValue(nullptr, name) : nullptr;
}

// Elements that are not framework content have no parent here, which ends a walk up the tree.
const Element* ParentOf(const Element* element)
{
    const auto* content = dynamic_cast<const FrameworkContentElement*>(element);
    return content ? content->GetParent() : nullptr;
}

// The value of "name:" in a style text: after the next ":" up to ";" or the end, blanks cut.
// The search is a plain substring search, so "opacity:" also matches inside "fill-opacity:".
bool FindStyleValue(const UString& style, const UString& name, UString& value)
{
    // In "fill: red ; stroke:blue" the name "fill" is found at 0, the rest after the colon is cut
    // at the ";" to " red ", and the result is "red".
    const long at = style.Find((name + ":").c_str());
    if (at < 0)
        return false;
    UString rest = style.Mid(size_t(at) + name.Length() + 1);
    const long end = rest.Find(';');
    if (end >= 0)
        rest = rest.Left(size_t(end));
    value = rest.Trimmed(3);
    return true;
}

// Gives style texts the same borrowed-pointer form as attributes. There is one value for all calls
// and the next style lookup overwrites it, so callers must read or copy it at once and never
// release it.
Property* SharedStyleValue(const UString& text)
{
    static Property* shared = new Property(UString());
    shared->Assign(Property(text));
    return shared;
}

// The id of a "url(#id)" value: the text before the first "(" is "url", the id runs from after
// the "#" up to the last ")".
bool UrlId(const UString& text, UString& id)
{
    const long open = text.Find('(');
    if (open < 0 || text.Left(size_t(open)).Trimmed(3) != "url")
        return false;
    // For "url(#a)" the "(" is at 3, "#" at 4 and ")" at 6, which leaves one character from 5 on:
    // "a".
    const long hash = text.Find('#');
    const long close = text.Find(')', true);
    if (hash < 0 || close <= hash)
        return false;
    id = text.Mid(size_t(hash) + 1, size_t(close - hash - 1));
    return true;
}

// The pointer is borrowed from the map; an unknown id gives null.
Property* Definition(N::ElementMap& definitions, const UString& id)
{
    Property** slot = definitions.Find(id);
    return slot ? *slot : nullptr;
}

// The definition a url(#id) text names, or null.
Property* UrlDefinition(N::ElementMap& definitions, const Property* value)
{
    UString id;
    if (!value || !UrlId(Property::ToString(value), id))
        return nullptr;
    return Definition(definitions, id);
}

// The id after the first "#" of an element's own "xlink:href", blanks cut.
UString HrefId(const Element* element)
{
    const UString href = Property::ToString(Own(element, HrefName()));
    const long hash = href.Find('#');
    return hash < 0 ? UString() : href.Mid(size_t(hash) + 1).Trimmed(3);
}

// Takes over the caller's reference to the value. A repeated id releases the earlier definition
// and puts the later one in its place.
void Store(N::ElementMap& definitions, const UString& id, Property* value)
{
    Property*& slot = definitions[id];
    if (slot)
        slot->Release();
    slot = value;
}

void SetPoint(Element* element, const char* name, double x, double y)
{
    Ref<Point> point(new Point(x, y));
    element->SetValue(UString(name), point.get());
}

void SetNumber(Element* element, const char* name, double number)
{
    Property value(number);
    element->SetValue(UString(name), &value);
}

void ReadStops(GradientBrush* brush, const Element* gradient)
{
    N::Collection* children = gradient->GetChildren();
    // A gradient with no children keeps the stops copied from the gradient it refers to.
    if (!children || children->IsEmpty())
        return;
    // With children of its own the copied stops are dropped, so the two lists do not mix.
    brush->GetGradientStops()->Clear();
    for (size_t i = 0; i < children->GetCount(); ++i) {
        const auto* stop = dynamic_cast<const Element*>(children->Item(i));
        if (!stop)
            continue;
        const double offset = GetSvgLength(stop, UString("offset"), 0);
        UString colorText;
        // Stays -1 while no "stop-opacity" was found; the alpha of the colour itself is used then.
        int alpha = -1;
        if (Property* attribute = Own(stop, UString("stop-color"))) {
            colorText = Property::ToString(attribute);
        } else {
            const UString style = Property::ToString(Own(stop, StyleName()));
            // A stop without any colour is left out and does not turn black.
            if (!FindStyleValue(style, UString("stop-color"), colorText))
                continue;
            UString opacity;
            if (FindStyleValue(style, UString("stop-opacity"), opacity)) {
                Property number(opacity);
                // Opacity 0.5 gives 127.5 + 0.5 = 128. Values outside 0 to 1 are clamped, and a
                // number that is not finite becomes 0, since it could not be converted to int.
                const double scaled = Property::ToDouble(&number) * 255 + 0.5;
                alpha = std::isfinite(scaled) ? int(std::clamp(scaled, 0.0, 255.0)) : 0;
            }
        }
        Ref<Color> color(Color::FromText(colorText));
        if (!color)
            continue;
        brush->AddStop(color->GetRed(), color->GetGreen(), color->GetBlue(),
            uint8_t(alpha >= 0 ? alpha : color->GetAlpha()), offset);
    }
}

// Builds the brush in layers: first the properties of the referenced gradient, if there is one,
// then what this element says, so the later settings win. The new brush belongs to the caller.
GradientBrush* ReadGradient(const UString& tag, Element* d, Property* base)
{
    GradientBrush* brush;
    if (tag == "linearGradient") {
        auto* linear = new LinearGradientBrush;
        if (auto* from = dynamic_cast<Element*>(base))
            Element::CopyProperties(linear, from, true);
        // The fallbacks 0, 0, 1, 0 describe a gradient running from left to right.
        SetPoint(linear, "StartPoint", GetSvgLength(d, UString("x1"), 0), GetSvgLength(d, UString("y1"), 0));
        SetPoint(linear, "EndPoint", GetSvgLength(d, UString("x2"), 1), GetSvgLength(d, UString("y2"), 0));
        brush = linear;
    } else {
        auto* radial = new RadialGradientBrush;
        if (auto* from = dynamic_cast<Element*>(base))
            Element::CopyProperties(radial, from, true);
        SetPoint(radial, "Center", GetSvgLength(d, UString("cx"), 0), GetSvgLength(d, UString("cy"), 0));
        // The origin is set only when the element names a focal point; otherwise the brush keeps
        // what it had.
        if (Own(d, UString("fx")) || Own(d, UString("fy")))
            SetPoint(radial, "GradientOrigin", GetSvgLength(d, UString("fx"), 0), GetSvgLength(d, UString("fy"), 0));
        const double r = GetSvgLength(d, UString("r"), 0);
        // A missing or zero radius leaves the radii of the brush as they are.
        if (r != 0) {
            SetNumber(radial, "RadiusX", r);
            SetNumber(radial, "RadiusY", r);
        }
        brush = radial;
    }
    ReadStops(brush, d);
    if (Ref<Transform> transform { ReadSvgTransform(UString("gradientTransform"), d, nullptr) })
        brush->SetValue(TransformName(), transform.get());
    const UString spread = Property::ToString(Own(d, UString("spreadMethod")));
    // Other spread texts, or none, leave the brush's own method in place.
    if (spread == "reflect")
        brush->SetValue(UString("SpreadMethod"), GetGradientSpreadMethod(2));
    else if (spread == "repeat")
        brush->SetValue(UString("SpreadMethod"), GetGradientSpreadMethod(1));
    if (Property::ToString(Own(d, UString("gradientUnits"))) == "userSpaceOnUse")
        brush->SetValue(UString("MappingMode"), GetBrushMappingMode(0));
    return brush;
}

// Fills the map in document order, so a gradient's "xlink:href" finds only definitions that were
// stored before it.
void ReadDefinitions(SVGElement* root, Element* defs, N::ElementMap& definitions, wxGraphicsContext* gc)
{
    N::Collection* children = defs->GetChildren();
    if (!children)
        return;
    for (size_t i = 0; i < children->GetCount(); ++i) {
        auto* d = dynamic_cast<Element*>(children->Item(i));
        if (!d)
            continue;
        const UString tag = TagOf(d);
        Property* base = nullptr;
        if (Own(d, HrefName()))
            base = Definition(definitions, HrefId(d));
        Property* definition = nullptr;
        if (tag == "linearGradient" || tag == "radialGradient") {
            // The brush replaces the gradient element as the definition, so Paint can hand it
            // straight on as fill or stroke.
            definition = ReadGradient(tag, d, base);
        } else if (tag == "clipPath") {
            N::Collection* clip = d->GetChildren();
            // Only the first child shapes the clip; an empty clipPath defines nothing.
            auto* first = clip && !clip->IsEmpty() ? dynamic_cast<Element*>(clip->Item(0)) : nullptr;
            if (!first)
                continue;
            if (TagOf(first) == "use") {
                const UString id = HrefId(first);
                auto* target = dynamic_cast<Element*>(Definition(definitions, id));
                // A clip may point at a shape outside the definitions, so the whole document is
                // searched by "id" when the map has no element for it.
                if (!target && !id.IsEmpty()) {
                    Property idValue(id);
                    target = root->FindElement(IdName(), &idValue, true);
                }
                if (target)
                    definition = ReadSvgElement(TagOf(target), first, 0, target, definitions, gc);
            } else {
                definition = ReadSvgElement(TagOf(first), first, 0, nullptr, definitions, gc);
            }
        } else {
            // Other elements are stored unread, for a later "use" or "filter" to look at. The
            // added reference is the one the map will own.
            d->AddRef();
            definition = d;
        }
        if (!definition)
            continue;
        const UString id = Property::ToString(Own(d, IdName()));
        // Nothing can refer to a definition without an id, so its reference is given back here.
        if (id.IsEmpty()) {
            definition->Release();
            continue;
        }
        Store(definitions, id, definition);
    }
}

// The numbers of a transform function's argument text, separated by commas or blank runs.
std::vector<double> Arguments(const UString& text)
{
    std::vector<double> numbers;
    const char* p = text.c_str();
    while (*p) {
        // A run of separators counts as one: "10, 20" and "10,,20" both give two numbers.
        while (*p == ',' || *p == ' ')
            ++p;
        if (!*p)
            break;
        const char* start = p;
        while (*p && *p != ',' && *p != ' ')
            ++p;
        Property piece(UString(start, size_t(p - start)));
        numbers.push_back(Property::ToDouble(&piece));
    }
    return numbers;
}

// Splits "rotate(45)" into the name "rotate" and the numbers { 45 }. A text without "(" is taken
// as a bare name and leaves the numbers empty.
void SplitFunction(const UString& text, UString& name, std::vector<double>& numbers)
{
    const long open = text.Find('(');
    if (open < 0) {
        name = text.Trimmed(3);
        return;
    }
    name = text.Left(size_t(open)).Trimmed(3);
    const long close = text.Find(')', true);
    const size_t begin = size_t(open) + 1;
    // Without a closing bracket the arguments run to the end of the text.
    numbers = Arguments(close >= long(begin) ? text.Mid(begin, size_t(close) - begin) : text.Mid(begin));
}

// Lets callers ask for optional arguments: "translate(5)" gives 5 and then 0.
double At(const std::vector<double>& numbers, size_t i) { return i < numbers.size() ? numbers[i] : 0; }

// Paints a shape drawing: fill, stroke or the default black fill, clip, filter and transform.
void Paint(NativeDrawing* drawing, Element* element, int depth, Element* defaults, N::ElementMap& definitions,
    wxGraphicsContext* gc)
{
    const Property* opacityValue = GetSvgAttribute(element, UString("opacity"), depth, defaults);
    const double opacity = opacityValue ? Property::ToDouble(opacityValue) : 1.0;
    // The general opacity is multiplied into both paints: "opacity" 0.5 with "fill-opacity" 0.5
    // fills at 0.25, while the stroke stays at 0.5.
    double fillOpacity = opacity, strokeOpacity = opacity;
    if (const Property* value = GetSvgAttribute(element, UString("fill-opacity"), depth, defaults))
        fillOpacity = opacity * Property::ToDouble(value);
    if (const Property* value = GetSvgAttribute(element, UString("stroke-opacity"), depth, defaults))
        strokeOpacity = opacity * Property::ToDouble(value);

    // Tells whether a fill or stroke was asked for. It is set even when a url names no definition,
    // so such a shape does not get the default black.
    bool painted = false;
    if (Property* fill = GetSvgAttribute(element, UString("fill"), depth, defaults)) {
        const UString text = Property::ToString(fill);
        if (text != "none") {
            painted = true;
            UString id;
            if (UrlId(text, id)) {
                if (Property* definition = Definition(definitions, id))
                    drawing->SetFill(fillOpacity, gc, definition);
            } else {
                Property paint(text);
                drawing->SetFill(fillOpacity, gc, &paint);
            }
        }
    }
    if (Property* stroke = GetSvgAttribute(element, UString("stroke"), depth, defaults)) {
        const UString text = Property::ToString(stroke);
        if (!text.IsEmpty() && text != "none") {
            painted = true;
            Property* paint = nullptr;
            // Declared outside the branches because paint may point to it until SetStroke has run.
            Property colorText(text);
            UString id;
            if (UrlId(text, id))
                paint = Definition(definitions, id);
            else
                paint = &colorText;
            if (paint) {
                // Stays null when no width is given anywhere, which is passed on as such and not
                // as 0.
                Ref<Property> width;
                if (Property* w = GetSvgAttribute(element, UString("stroke-width"), depth, defaults))
                    width = Ref<Property>(new Property(Property::ToDouble(w)));
                drawing->SetStroke(strokeOpacity, gc, paint, width.get());
            }
        }
    }
    if (!painted)
        drawing->SetFill(1.0, gc, Color::FromName(UString("Black")));

    // Read from the element alone, without style, defaults or ancestors. A group puts its clip on
    // its own drawing, so its parts need not repeat it.
    if (Property* clip = UrlDefinition(definitions, Own(element, UString("clip-path"))))
        drawing->SetValue(ClipGeometryName(), clip);
    if (auto* filter = dynamic_cast<Element*>(
            UrlDefinition(definitions, GetSvgAttribute(element, UString("filter"), depth, defaults)))) {
        N::Collection* children = filter->GetChildren();
        // Of a filter only its first child counts, and only when it is a Gaussian blur; other
        // filters leave the drawing without an effect.
        auto* first = children && !children->IsEmpty() ? dynamic_cast<Element*>(children->Item(0)) : nullptr;
        if (first && TagOf(first) == "feGaussianBlur") {
            Ref<BlurEffect> blur(new BlurEffect);
            SetNumber(blur.get(), "Radius", Property::ToDouble(Own(first, UString("stdDeviation"))));
            drawing->SetValue(EffectName(), blur.get());
        }
    }
    if (Ref<Transform> transform { ReadSvgTransform(UString("transform"), element, defaults) })
        drawing->SetValue(TransformName(), transform.get());
}

double Number(const Element* element, const char* name, int depth, const Element* defaults)
{
    return GetSvgNumber(element, UString(name), depth, defaults);
}

UString Text(const Element* element, const char* name, int depth, const Element* defaults)
{
    return Property::ToString(GetSvgAttribute(element, UString(name), depth, defaults));
}

} // namespace

// Looks in a fixed order and stops at the first hit: the element's attribute, its "style", the
// defaults element, then the ancestors. The result is borrowed, and one that came from a style
// lasts only until the next style lookup.
Property* GetSvgAttribute(const Element* element, const UString& name, int depth, const Element* defaults)
{
    if (!element)
        return nullptr;
    if (Property* own = Own(element, name))
        return own;
    if (Property* style = Own(element, StyleName())) {
        UString value;
        // An empty style value counts as not given, and the search goes on.
        if (FindStyleValue(Property::ToString(style), name, value) && !value.IsEmpty())
            return SharedStyleValue(value);
    }
    if (Property* fallback = Own(defaults, name))
        return fallback;
    const Element* ancestor = ParentOf(element);
    // Depth is the number of enclosing groups that may be asked. A child of the root has depth 0
    // and inherits nothing; a shape inside one group has depth 1 and reaches that group but not
    // the root.
    for (int i = 0; i < depth && ancestor; ++i, ancestor = ParentOf(ancestor))
        if (Property* inherited = Own(ancestor, name))
            return inherited;
    return nullptr;
}

double GetSvgNumber(const Element* element, const UString& name, int depth, const Element* defaults)
{
    // Element and defaults are added up, so that a "use" shifts its target: "x" 10 on the "use"
    // and "x" 5 on the rectangle give 15. Missing values add 0.
    const double sum = Property::ToDouble(Own(element, name)) + Property::ToDouble(Own(defaults, name));
    if (sum != 0)
        return sum;
    const Element* ancestor = ParentOf(element);
    for (int i = 0; i < depth && ancestor; ++i, ancestor = ParentOf(ancestor))
        if (Property* inherited = Own(ancestor, name))
            return Property::ToDouble(inherited);
    return sum;
}

// For gradient and stop values, which may be percentages: "50%" gives 0.5, while "0.5" stays as it
// is. The fallback applies only when the attribute is missing, not when it is 0.
double GetSvgLength(const Element* element, const UString& name, double defaultValue)
{
    Property* value = Own(element, name);
    if (!value)
        return defaultValue;
    const double number = Property::ToDouble(value);
    if (number == 0)
        return 0;
    return Property::ToString(value).Contains('%') ? number / 100 : number;
}

Transform* ReadSvgTransform(const UString& name, Element* element, Element* defaults)
{
    // Depth 0 keeps ancestors out: a group carries its transform on its own drawing, and an
    // inherited one would be applied twice.
    const Property* value = GetSvgAttribute(element, name, 0, defaults);
    if (!value)
        return nullptr;
    const UString text = Property::ToString(value);
    UString first, second;
    std::vector<double> a, b;
    SplitFunction(text, first, a);
    // In "translate(10,20) rotate(45)" the ") " is found at 15, so the second function starts at
    // 17 with "rotate".
    const long split = text.Find(") ");
    if (split >= 1)
        SplitFunction(text.Mid(size_t(split) + 2), second, b);
    if (first == "translate" && second == "rotate")
        return new RotateTransform(At(b, 0), At(a, 0), At(a, 1));
    if (first == "rotate" && second == "translate")
        return nullptr;
    if (first == "translate")
        return new TranslateTransform(At(a, 0), At(a, 1));
    // The six numbers are passed in the order they are written; any that are missing count as 0.
    if (first == "matrix")
        return new MatrixTransform(At(a, 0), At(a, 1), At(a, 2), At(a, 3), At(a, 4), At(a, 5));
    if (first == "rotate")
        return new RotateTransform(At(a, 0), At(a, 1), At(a, 2));
    // For any other function the callers get null and set no transform.
    return nullptr;
}

// The tag is passed apart from the element because a "use" is read with its target's tag. Returns
// a new drawing that the caller owns, or null when the element draws nothing.
Drawing* ReadSvgElement(const UString& tag, Element* element, int depth, Element* defaults,
    N::ElementMap& definitions, wxGraphicsContext* gc)
{
    if (!element)
        return nullptr;
    NativeDrawing* drawing = nullptr;
    if (tag == "path") {
        // The data may come from the defaults, which is how a "use" gets the figure of its target.
        const UString data = Text(element, "d", depth, defaults);
        if (data.IsEmpty())
            return nullptr;
        drawing = NativeDrawing::FromPathData(gc, data);
    } else if (tag == "rect") {
        drawing = NativeDrawing::FromRoundedRectangle(gc, Number(element, "x", depth, defaults),
            Number(element, "y", depth, defaults), Number(element, "width", depth, defaults),
            Number(element, "height", depth, defaults), Number(element, "rx", depth, defaults));
    } else if (tag == "circle") {
        // A circle is an ellipse whose two radii are the same number.
        const double r = Number(element, "r", depth, defaults);
        drawing = NativeDrawing::FromEllipse(
            gc, Number(element, "cx", depth, defaults), Number(element, "cy", depth, defaults), r, r);
    } else if (tag == "ellipse") {
        drawing = NativeDrawing::FromEllipse(gc, Number(element, "cx", depth, defaults),
            Number(element, "cy", depth, defaults), Number(element, "rx", depth, defaults),
            Number(element, "ry", depth, defaults));
    } else if (tag == "polygon" || tag == "polyline") {
        const UString points = Text(element, "points", depth, defaults);
        // Without points there is no figure, so the element is skipped before a drawing is made.
        if (points.IsEmpty())
            return nullptr;
        drawing = NativeDrawing::FromPoints(gc, points, tag == "polygon");
    } else if (tag == "line") {
        drawing = NativeDrawing::FromLine(gc, Number(element, "x1", depth, defaults),
            Number(element, "y1", depth, defaults), Number(element, "x2", depth, defaults),
            Number(element, "y2", depth, defaults));
    } else if (tag == "image") {
        const UString source = Text(element, "xlink:href", depth, defaults);
        // Returned here and not through Paint, which works on native drawings.
        return source.IsEmpty() ? nullptr : new BitmapDrawing(source);
    } else if (tag == "use") {
        // The target is looked up among the definitions read so far; unlike for a clip, the
        // document is not searched.
        auto* target = dynamic_cast<Element*>(Definition(definitions, HrefId(element)));
        if (!target)
            return nullptr;
        const UString targetTag = TagOf(target);
        // The target would be drawn again with the same use element and target, without end.
        if (targetTag == "use" || g_useNesting >= kUseNestingLimit)
            return nullptr;
        // Raised only around the nested call, so it is back at its old value when the chain has
        // been resolved.
        ++g_useNesting;
        // The "use" stays the element, so its own attributes come before the target's, and with
        // the depth unchanged it inherits from the groups around the "use".
        Drawing* result = ReadSvgElement(targetTag, element, depth, target, definitions, gc);
        --g_useNesting;
        return result;
    } else if (tag == "g" || tag == "switch") {
        N::Collection* children = element->GetChildren();
        if (!children)
            return nullptr;
        // Created with the first part that draws, so a group with nothing to show gives null and
        // not an empty drawing.
        Ref<DrawingGroup> group;
        for (size_t i = 0; i < children->GetCount(); ++i) {
            auto* child = dynamic_cast<Element*>(children->Item(i));
            if (!child)
                continue;
            // One level deeper, which lets the child inherit from this group as well as from those
            // above it.
            Ref<Drawing> part(ReadSvgElement(TagOf(child), child, depth + 1, nullptr, definitions, gc));
            if (!part)
                continue;
            if (!group)
                group = Ref<DrawingGroup>(new DrawingGroup);
            group->GetChildren(true)->Add(part.get());
        }
        if (!group)
            return nullptr;
        if (Ref<Transform> transform { ReadSvgTransform(UString("transform"), element, nullptr) })
            group->SetValue(TransformName(), transform.get());
        if (Property* clip = UrlDefinition(definitions, Own(element, UString("clip-path"))))
            group->SetValue(ClipGeometryName(), clip);
        // Hands the reference held here to the caller.
        return group.Detach();
    } else {
        return nullptr;
    }
    // Only the branches that made a native drawing get here; images, "use" and groups have
    // returned already.
    Paint(drawing, element, depth, defaults, definitions, gc);
    return drawing;
}

// Returns a new group that the caller owns, or null when root or context is missing or nothing
// could be drawn.
Drawing* ReadSvgDocument(SVGElement* root, wxGraphicsContext* gc)
{
    if (!root || !gc)
        return nullptr;
    // SVG writes decimals with a point. The scope lasts until the function returns, so it covers
    // every number read below.
    CLocaleScope scope;
    N::ElementMap definitions(true);
    N::Collection* children = root->GetChildren();
    if (!children)
        return nullptr;
    Ref<DrawingGroup> result;
    for (size_t i = 0; i < children->GetCount(); ++i) {
        auto* child = dynamic_cast<Element*>(children->Item(i));
        if (!child)
            continue;
        const UString tag = TagOf(child);
        // Definitions are read where they stand, so a "defs" has to come before the elements that
        // refer to it.
        if (tag == "defs") {
            ReadDefinitions(root, child, definitions, gc);
            continue;
        }
        Ref<Drawing> drawing(ReadSvgElement(tag, child, 0, nullptr, definitions, gc));
        // Elements that give no drawing, such as unknown tags, are passed over without ending the
        // document.
        if (!drawing)
            continue;
        if (!result)
            result = Ref<DrawingGroup>(new DrawingGroup);
        result->GetChildren(true)->Add(drawing.get());
    }
    return result.Detach();
}
