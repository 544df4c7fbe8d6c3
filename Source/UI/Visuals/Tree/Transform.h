// A 2-D affine transform of the markup UI: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Geometry.h"

struct Matrix {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

class Transform : public N::Element {
public:
    explicit Transform(const Matrix& matrix = Matrix(), const N::PropertyType* type = nullptr);

    const Matrix& GetMatrix() const { return m_matrix; }
    void SetMatrix(const Matrix& matrix) { m_matrix = matrix; }

    // The point mapped forward, as a new counted value.
    N::Ref<Point> TransformPoint(const Point& point) const;
    // The point mapped back through the transform; a transform that cannot be inverted (zero
    // scale) leaves the point as it is.
    N::Ref<Point> InverseTransformPoint(const Point& point) const;

private:
    Matrix m_matrix;
};

N::PropertyType* GetTransformType(); // "Transform"
