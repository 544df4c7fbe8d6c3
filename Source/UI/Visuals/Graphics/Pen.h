// Pens: how outlines are stroked. Pen::CreateGraphicsPen turns the "Brush", "Thickness",
// "DashStyle", "StartCap" and "LineJoin" values into a wxGraphicsPen: the brush's colour, an
// integer width of trunc(Thickness + 0.4), a short dash whenever "DashStyle" has a value (its
// dash lengths are not read), butt caps only for "Flat" and round otherwise, miter or bevel
// joins by name and round otherwise. "EndCap" and "MiterLimit" are stored without effect.
// Values converted to the "Pen" type go through the brush conversion: colour text gives a pen
// 1 pixel wide in that colour.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Enum.h"

class wxGraphicsContext;
class wxGraphicsPen;
class wxPen;

class Pen : public N::Element {
public:
    explicit Pen(const N::PropertyType* type);
    Pen();

    // A new graphics pen that the caller sets on the context, resets to the null graphics pen
    // and deletes.
    wxGraphicsPen* CreateGraphicsPen(wxGraphicsContext* gc) const;
    // The wxPen the graphics pen is made from.
    wxPen ToWxPen() const;
    // The pixel width of a thickness.
    static int WidthOf(double thickness);

    // The shared pen without local values (drawings' default pen).
    static Pen* GetDefault();
};

// Marks a pen as dashed; the text it was made from is not interpreted.
class DashStyle : public N::Element {
public:
    DashStyle();
};

N::PropertyType* GetPenType(); // "Pen"
N::PropertyType* GetDashStyleType(); // "DashStyle"
N::EnumTypeImpl* GetPenLineCapType(); // "PenLineCap": Flat, Round, Square, Triangle
N::EnumTypeImpl* GetPenLineJoinType(); // "PenLineJoin": Miter, Bevel, Round
