// What the layout tests share: the measuring context, DejaVu Sans fonts from the font cache,
// and small builders of inline trees.
#pragma once

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/QualifiedDouble.h"
#include "UI/Text/Layout/TextMetrics.h"
#include "UI/Text/Layout/WideText.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/FontCache.h"

#include <gtest/gtest.h>
#include <wx/graphics.h>

#include <string>

namespace TextLayout {

inline const char* kFamily = "DejaVu Sans";

inline wxGraphicsContext* Context() { return TextMetrics::GetMeasureContext(); }

inline wxGraphicsFont* Font(double pixels, uint32_t flags = 0, const wxColour& colour = *wxBLACK)
{
    return FontCache::GetFont(Context(), UString(kFamily), flags, colour, pixels);
}

inline double Width(wxGraphicsFont* font, const std::wstring& text)
{
    Context()->SetFont(*font);
    return TextMetrics::Measure(Context(), text).width;
}

inline void Set(N::Element* element, const char* name, const N::Property& value)
{
    element->SetValue(UString(name), &value);
}

inline void SetText(N::Element* element, const char* name, const char* text) { Set(element, name, N::Property(text)); }

template <class T> T* Add(N::Element* parent, T* child)
{
    static_cast<FrameworkContentElement*>(parent)->AddChild(child);
    return child;
}

inline ::Run* AddRun(N::Element* parent, const char* text) { return Add(parent, new ::Run(UString(text))); }

// An owner whose values the lookups fall back to: DejaVu Sans, normal weight, black text.
inline N::Ref<N::Element> MakeOwner(double fontSize = 14)
{
    N::Ref<N::Element> owner(new N::Element(UString("owner")));
    SetText(owner.get(), "FontFamily", kFamily);
    owner->SetValue(UString("FontWeight"), GetFontWeightType()->Find("Normal"));
    owner->SetValue(UString("Foreground"), SolidColorBrush::GetBlack());
    if (fontSize > 0)
        Set(owner.get(), "FontSize", N::Property(fontSize));
    return owner;
}

} // namespace TextLayout
