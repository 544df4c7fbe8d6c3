// A node of a markup UI's visual tree: its offset in its visual parent, the parent, and an
// optional visual transform. Layout, rendering and hit testing build on this class.
#pragma once

#include "UI/Visuals/Tree/Transform.h"

class Visual : public N::Element {
public:
    explicit Visual(const N::PropertyType* type);
    ~Visual() override;

    double GetOffsetX() const { return m_offsetX; }
    double GetOffsetY() const { return m_offsetY; }
    void SetOffset(double x, double y) { m_offsetX = x, m_offsetY = y; }
    // The parent is not counted: a parent owns its children, not the other way round.
    Visual* GetVisualParent() const { return m_visualParent; }
    static void SetVisualParent(Visual* visual, Visual* parent);
    Transform* GetVisualTransform() const { return m_visualTransform; }
    void SetVisualTransform(Transform* transform); // counted

    // A point in the coordinates of the tree's root, converted into the visual's own: from the
    // root down, each level takes off its offset, then undoes its "LayoutTransform", then its
    // visual transform.
    static N::Ref<Point> PointFromRoot(const Point& point, const Visual* visual);

private:
    double m_offsetX = 0, m_offsetY = 0;
    Visual* m_visualParent = nullptr;
    Transform* m_visualTransform = nullptr;
};

N::PropertyType* GetVisualType(); // "Visual"
