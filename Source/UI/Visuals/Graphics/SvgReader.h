// The SVG reader: turns an SVG element tree (SVGElement) into drawings, a DrawingGroup whose
// leaves are NativeDrawing paths with solid or gradient fills and solid strokes, plus
// BitmapDrawing images. It honours a fixed subset of SVG: the shapes path, rect, circle,
// ellipse, polygon, polyline and line, image, use, g and switch, gradients and clip paths of
// the top-level "defs", the paint attributes, translate/rotate/matrix transforms and Gaussian
// blur filters (recorded, not rendered). Everything else is ignored without a message.
#pragma once

#include "ObjectModel/Elements/ElementMap.h"
#include "ObjectModel/Values/Property.h"

class Drawing;
class SVGElement;
class Transform;
class wxGraphicsContext;

namespace N {
class Element;
}

// The drawing of a whole document (a new reference), or null when no child gave one. Runs in
// the "C" locale.
Drawing* ReadSvgDocument(SVGElement* root, wxGraphicsContext* gc);

// The drawing of one element (a new reference) or null. Depth is 0 for the root's children and
// grows by one per group; the defaults element supplies attributes the element lacks.
Drawing* ReadSvgElement(const UString& tag, N::Element* element, int depth, N::Element* defaults,
    N::ElementMap& definitions, wxGraphicsContext* gc);

// The transform of an attribute (translate, rotate, translate-then-rotate, matrix), a new
// reference, or null.
Transform* ReadSvgTransform(const UString& name, N::Element* element, N::Element* defaults);

// An attribute: the element's own, its "style" text, the defaults element's, then up to depth
// ancestors'. Not counted; a value from a style text is one shared text property that the next
// style lookup overwrites, so read it at once.
N::Property* GetSvgAttribute(const N::Element* element, const UString& name, int depth, const N::Element* defaults);
// The element's number plus the defaults element's; when that is 0, the first of up to depth
// ancestors that has the attribute. Units are ignored (12px is 12).
double GetSvgNumber(const N::Element* element, const UString& name, int depth, const N::Element* defaults);
// A gradient coordinate or stop offset: the default when absent, a percentage divided by 100.
double GetSvgLength(const N::Element* element, const UString& name, double defaultValue);
