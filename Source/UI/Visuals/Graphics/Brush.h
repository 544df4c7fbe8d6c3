// Brushes: how an area is painted. Every brush makes a wxGraphicsBrush for a context and a
// bounds rectangle; the caller sets it on the context, resets the context's brush to the null
// graphics brush after drawing and deletes it. Values converted to the "Brush" type go through
// the colour text ("Transparent" is the shared transparent white brush).
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Geometry.h"
#include "UI/Visuals/Graphics/Color.h"

class wxGraphicsBrush;
class wxGraphicsContext;

class Brush : public N::Element {
public:
    // A new graphics brush for the bounds (in the caller's drawing coordinates) at the opacity.
    virtual wxGraphicsBrush* CreateGraphicsBrush(wxGraphicsContext* gc, const HRect& bounds, double opacity) = 0;

protected:
    explicit Brush(const N::PropertyType* type);
};

// One colour: fixed, or read from the brush's "Color" property (the markup form).
class SolidColorBrush : public Brush {
public:
    // The markup form: the colour comes from "Color".
    SolidColorBrush();
    SolidColorBrush(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    // Keeps a counted reference to the colour and stores it as "Color" too.
    explicit SolidColorBrush(Color* color);
    SolidColorBrush(const SolidColorBrush& other);
    ~SolidColorBrush() override;

    // The colour to use: "Color" for the markup form, else the colour object, else the fixed
    // colour (as a colour the brush holds). Not counted.
    const Color* GetColor() const;
    bool ReadsColorProperty() const { return GetExtra() == ~uint64_t(0); }

    wxGraphicsBrush* CreateGraphicsBrush(wxGraphicsContext* gc, const HRect& bounds, double opacity) override;

    // The shared brushes: transparent black (the default of the framework brushes),
    // transparent white (the text "Transparent"), black and white.
    static SolidColorBrush* GetTransparent();
    static SolidColorBrush* GetTransparentWhite();
    static SolidColorBrush* GetBlack();
    static SolidColorBrush* GetWhite();
    // True for the two shared transparent brushes, which drawing code treats as no brush.
    static bool IsSharedTransparent(const N::Property* value)
    {
        return value == GetTransparent() || value == GetTransparentWhite();
    }

private:
    Color* m_color = nullptr;
    mutable Color m_fixed;
};

N::PropertyType* GetBrushType(); // "Brush", no instance by name
N::PropertyType* GetSolidColorBrushType(); // "SolidColorBrush"
