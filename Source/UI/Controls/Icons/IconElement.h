// IconElement: the base of the icons, small framework elements that show one glyph of a font.
// An icon builds one child text block on its first measure (CreateChild, which the derived
// classes implement), lays it out in its own place and draws nothing else: no background, no
// border, and nothing at all while "Opacity" is 0.
//
// The type also converts a symbol name written where an icon is expected ("Refresh") into a
// SymbolIcon showing that symbol; an unknown name gives nothing.
#pragma once

#include "UI/Visuals/Tree/FrameworkElement.h"

class IconElement : public FrameworkElement {
public:
    ~IconElement() override;

    // Builds the child when there is none; with no child the icon takes no room.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    // The child gets the whole rectangle.
    Size ArrangeOverride(const HRect& rect) override;
    // The child only, and nothing at opacity 0.
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;
    // The child, so that hit testing descends into it.
    UIElement* GetSingleVisualChild() const override { return m_child; }

    // Makes the child text block, with the icon as its visual parent; null when none can be
    // made. Called by the measure only.
    virtual N::Ref<UIElement> CreateChild() = 0;

    UIElement* GetChild() const { return m_child; }
    bool IsChildBuilt() const { return m_childBuilt; }

protected:
    explicit IconElement(const N::PropertyType* type);

    // Makes a "TextBlock" by name (this library does not link the text library) centred in the
    // icon, on one line without trimming, with the icon as its visual parent; sets the built flag.
    N::Ref<UIElement> MakeTextChild();
    // Drops the child; the next measure builds a new one.
    void ReleaseChild();

private:
    UIElement* m_child = nullptr; // counted
    bool m_childBuilt = false;
};

N::PropertyType* GetIconElementType(); // "IconElement", base "FrameworkElement", no instance by name
