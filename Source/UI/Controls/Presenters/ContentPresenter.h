// ContentPresenter: the place in a control template where the control's content appears. It turns
// its one "Content" value into exactly one child: an element given as content is the child
// itself; anything else (text, numbers, text elements, a collection's first item) is shown through
// a "TextBlock", made by type name so that this library needs none of the text library's code.
// Without content of its own, the presenter binds "Content" to the content property of the
// control whose template it belongs to (that control's "ContentProperty", or "ContentSource").
//
// The child is built on the first measure; until then content changes are ignored. Afterwards a
// content change replaces the child at once, and a change of "ContentSource" or "DataContext"
// drops it until the next measure.
#pragma once

#include "UI/Visuals/Tree/FrameworkElement.h"

class ContentPresenter : public FrameworkElement {
public:
    explicit ContentPresenter(const N::PropertyType* type = nullptr);
    ~ContentPresenter() override;

    // EnsureChild, then the child's measure in the same size; 4 x 4 without a child. The cached
    // size may be reused only for an element child and while no inherited value changed.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    // Arranges the child in the rectangle.
    Size ArrangeOverride(const HRect& rect) override;
    // Nothing at opacity 0; else the background and border, then the child.
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;
    // The child, so that hit testing and tab navigation descend into it.
    UIElement* GetSingleVisualChild() const override;

    // The child, building it from the content (or from a new binding to the templated parent's
    // content) when there is none; may still be null.
    UIElement* EnsureChild();
    // Replaces the child: the old one loses its visual parent and is released; the new one is
    // counted.
    void SetChild(UIElement* child);
    UIElement* GetChild() const { return m_child; }
    // Whether the child is a text block (made for content that is not an element, or given).
    bool IsTextChild() const { return m_textChild; }
    // The child while the presenter parents it, else null.
    UIElement* GetPresentedElement() const;

    void OnContentChanged(const N::PropertyChangeRecord* change);
    void OnContentSourceChanged(const N::PropertyChangeRecord* change);
    void OnDataContextChanged(const N::PropertyChangeRecord* change);

private:
    void ShowElement(UIElement* element);
    void ShowText(N::Property* value);

    UIElement* m_child = nullptr; // counted
    bool m_textChild = false;
};

N::PropertyType* GetContentPresenterType(); // "ContentPresenter"
