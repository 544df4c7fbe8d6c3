// FrameworkElement: the UI element every markup element is built on. It adds the two-pass
// layout around MeasureOverride and ArrangeOverride (margins, explicit and percentage sizes,
// minimum and maximum sizes, padding, border thickness, alignment, the layout scale), the
// layout pass and render entry of a tree's root, the render pass with the element's own
// background and border, styles, resource and name lookups, bindings and bringing an element
// into view. The first construction declares the framework properties of UIElement and
// FrameworkElement for the process.
//
// Sizes given to MeasureOverride and ArrangeOverride are in the element's own unscaled space,
// less its margins and padding; offsets are in the parent's content space.
#pragma once

#include "UI/Visuals/Tree/UIElement.h"

#include <wx/gdicmn.h>

// "DesiredSize": the desired size stored on a measured child, which panels read back when a
// layout pass skips children that need no new measure.
const UString& DesiredSizeName();

class FrameworkElement : public UIElement {
public:
    // The unset marker: an unset thickness side or length, and an unconstrained height.
    static constexpr double kUnset = -65432.1;

    static const RoutedEvent SizeChangedEvent; // "SizeChanged", Bubble
    static const RoutedEvent ContextRequestedEvent; // "ContextRequested", Bubble

    explicit FrameworkElement(const N::PropertyType* type);
    ~FrameworkElement() override;

    Size MeasureCore(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    void ArrangeCore(const HRect& rect) override;
    // The content's desired size. By default: the available width less the margins (at least
    // 1) by the available height.
    virtual Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental);
    // The size the content uses of its rectangle; by default all of it.
    virtual Size ArrangeOverride(const HRect& rect);

    // Measures the root for the client size when it needs it, and arranges it when its desired
    // size or its arrange bit asks for it (once more when arranging left it needing a measure).
    // False when nothing was arranged.
    static bool UpdateLayout(FrameworkElement* root, wxGraphicsContext* gc, const wxRect& client, bool incremental);
    // Draws the tree into the context, clipped to the update rectangle.
    static void RenderRoot(FrameworkElement* root, wxGraphicsContext* gc, const wxRect& update);

    // The render pass of the element and its subtree; the clip is in the parent's content space.
    void Render(wxGraphicsContext* gc, const HRect& clip) override;
    // The element's background and border.
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;
    // Draws the border in "BorderBrush" around the element; false when there is none to draw.
    bool RenderBorder(wxGraphicsContext* gc);

    // Styles: the explicit one is counted, the default one (a control class's theme style) is not.
    void SetStyle(N::Element* style);
    void SetDefaultStyle(N::Element* style);
    N::Element* GetStyle() const { return m_style; }
    N::Element* GetDefaultStyle() const { return m_defaultStyle; }
    // The value the explicit style, else the default style sets for the name; null otherwise.
    static N::Property* GetStyleValue(const FrameworkElement* element, const UString& name);

    // The first "Resources" dictionary from this element up that holds the key, or null.
    N::Property* FindResource(const N::Property* key) const;
    // The same walk over each level's theme dictionary of the current theme.
    N::Property* FindResourceInDictionaries(const N::Property* key) const;
    // FindResource keyed by the name of the value's type (implicit styles and templates).
    N::Property* FindResourceByType(const N::Property* value) const;
    // This element or the first element below it whose "x:Name" is the name, searched through
    // the property values and, for a control, its applied template root; the trees held by
    // templates themselves are not searched (their names belong to the copies). Null when none.
    N::Element* FindName(const UString& name) const;

    // Null clears the local value.
    void SetDataContext(const N::Property* value);
    // Stores a binding expression for the property and returns it; null while no binding
    // engine is installed.
    N::Property* SetBinding(const UString& name, N::Property* binding);
    // Binds the property of the target name (the source name when empty) to the templated
    // parent's property of the source name.
    void SetTemplateBinding(const UString& source, const UString& target);
    // Asks the nearest scroll viewer above to show the rectangle of this element.
    void BringIntoView(const HRect& rect);
    // BringIntoView of the whole element, queued for the host's layout pass.
    void BringIntoViewAsync();

    // The control whose template produced this element (not counted), or null.
    N::Element* GetTemplatedParent() const { return m_templatedParent; }
    void SetTemplatedParent(N::Element* parent) { m_templatedParent = parent; }

    // The change callback of "Deco": the adorner flag follows whether an adorner is set.
    void OnDecoChanged(const N::PropertyChangeRecord* change);

private:
    void BringIntoViewQueued(const N::Property* argument);

    N::Element* m_style = nullptr;
    N::Element* m_defaultStyle = nullptr;
    N::Element* m_templatedParent = nullptr;
};

N::PropertyType* GetFrameworkElementType(); // "FrameworkElement", base "UIElement", no instance by name

// The base of the type objects of classes derived from FrameworkElement: they take over its
// flags at once, so that copies go through its clone and style lookups reach its own.
class FrameworkElementTypeImpl : public N::ElementTypeImpl {
protected:
    FrameworkElementTypeImpl(const UString& name, const N::PropertyType* base) : ElementTypeImpl(name, base)
    {
        GetFlags();
    }
};

// The arguments of "SizeChanged": "NewSize" and "PreviousSize".
class SizeChangedEventArgs : public RoutedEventArgs {
public:
    SizeChangedEventArgs(const Size& newSize, const Size& previousSize);
};

N::PropertyType* GetSizeChangedEventArgsType(); // "SizeChangedEventArgs"

// The element a host view keeps for its window, holding the client size under "ClientSize".
// The last one made is the current core window until it goes.
class CoreWindow : public N::Element {
public:
    CoreWindow();
    ~CoreWindow() override;

    void SetClientSize(double width, double height);
    static CoreWindow* GetCurrent();
};

N::PropertyType* GetCoreWindowType(); // "CoreWindow", transient, no instance by name
