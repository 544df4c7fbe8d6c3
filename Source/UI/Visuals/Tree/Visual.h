// A node of a markup UI's visual tree: the size of its last arrange, its offset in its visual
// parent's content space, the parent, and an optional visual transform (the scroll position a
// scroll presenter sets). On these it builds the mappings between a visual and its ancestors
// and the base render step. Layout, input and the framework properties build on this class.
//
// Everything inside a parent, the offsets and sizes of its children included, is scaled by the
// parent's layout scale (its "LayoutTransform") before it is placed at the parent's offset.
#pragma once

#include "UI/Visuals/Tree/Transform.h"

class wxGraphicsContext;

class Visual : public N::Element {
public:
    ~Visual() override;

    const Size& GetRenderSize() const { return m_renderSize; }
    void SetRenderSize(double width, double height) { m_renderSize.width = width, m_renderSize.height = height; }
    double GetOffsetX() const { return m_offsetX; }
    double GetOffsetY() const { return m_offsetY; }
    void SetOffset(double x, double y) { m_offsetX = x, m_offsetY = y; }
    // The parent is not counted: a parent owns its children, not the other way round.
    Visual* GetVisualParent() const { return m_visualParent; }
    static void SetVisualParent(Visual* visual, Visual* parent);
    // The parent whose content space the visual's offset lies in: the visual parent, except
    // for a child that its parent places in window coordinates, which has none.
    Visual* GetCoordinateParent() const;
    // True when this visual's child is laid out in window coordinates rather than in this
    // visual's space (a popup's child, which the host view places over the whole window).
    virtual bool PlacesChildInWindow() const { return false; }
    Transform* GetVisualTransform() const { return m_visualTransform; }
    void SetVisualTransform(Transform* transform); // counted; null removes it

    // True when this visual lies above the other (a visual is not its own ancestor).
    bool IsAncestorOf(const Visual* other) const;
    // The nearest visual above whose type is or derives from the type, or null.
    Visual* FindAncestor(const N::PropertyType* type) const;
    // Walks both parent chains one link per step, starting at a and b: a walker standing on the
    // other visual, or both standing on the same one at the same step, gives the answer; a
    // walker that ran off its root stays off. So visuals whose shared ancestor lies at
    // different distances from them, neither above the other, have none by this walk.
    static Visual* FindCommonAncestor(Visual* a, Visual* b);

    // (offset, render size) in the parent's content space.
    HRect GetLayoutBounds() const;
    // The mappings below walk coordinate parents, so a child placed in window coordinates ends
    // them as a root does.
    // A rectangle in this visual's space mapped into the content space of the ancestor, or into
    // window coordinates for a null ancestor. Each parent on the way scales it by the ScaleX of
    // a ScaleTransform layout scale (both axes), moves it by its offset and passes it through its
    // visual transform's TransformBounds. This visual's own scale and transform act on its
    // content, not its position, and are not applied; nor are the ancestor's.
    HRect TransformToAncestor(const HRect& rect, const Visual* ancestor) const;
    HRect TransformToRoot(const HRect& rect) const { return TransformToAncestor(rect, nullptr); }
    // The visual's own extent, scaled by its layout scale, in window coordinates.
    HRect GetRootBounds() const;
    // The visual's own extent in the ancestor's content space; only a ScaleTransform or a number
    // as layout scale scales it.
    HRect GetBoundsInAncestor(const Visual* ancestor) const;

    // Draws the visual when it has a size and the clip rectangle (in the parent's space) meets
    // its bounds, edges touching included: translated to its offset, with the clip moved into
    // its own space. The context's transformation is restored afterwards.
    void Render(wxGraphicsContext* gc, const HRect& clip);
    void RenderWithDefaultClip(wxGraphicsContext* gc);

    // A point in the coordinates of the tree's root, converted into the visual's own: from the
    // root down, each level takes off its offset, then undoes its "LayoutTransform", then its
    // visual transform.
    static N::Ref<Point> PointFromRoot(const Point& point, const Visual* visual);

    // Draws the visual's own content in its own coordinates; the clip is the part of the window
    // that needs drawing, in the same coordinates.
    virtual void OnRender(wxGraphicsContext* gc, const HRect& clip) = 0;

protected:
    explicit Visual(const N::PropertyType* type);

private:
    Size m_renderSize;
    double m_offsetX = 0, m_offsetY = 0;
    Visual* m_visualParent = nullptr;
    Transform* m_visualTransform = nullptr;
};

N::PropertyType* GetVisualType(); // "Visual", no instance by name
