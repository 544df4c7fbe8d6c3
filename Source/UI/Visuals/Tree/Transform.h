// The 2-D coordinate mappings of the markup UI. A matrix (a, b, c, d, tx, ty) maps (x, y) to
// (a x + c y + tx, b x + d y + ty), as wxGraphicsMatrix does; angles are degrees, and with the
// y axis pointing down a positive angle turns clockwise.
//
// Every transform maps points and rectangles forward and back, adds itself to a graphics
// context (and takes itself off again) and appends itself to a graphics matrix. Transforms made
// from markup start with their number fields unset and read them from their properties on
// first use; translations, rotations and composites then follow their properties through
// change callbacks, while a scale reads "ScaleX" and "ScaleY" only once.
//
// A transform that cannot be inverted (a scale of 0, a zero determinant) maps points back to
// themselves, and leaves a graphics context alone in both directions: a singular matrix would
// put the context into an error state from which no later drawing recovers.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/PropertyMetadata.h"

class wxGraphicsContext;
class wxGraphicsMatrix;

struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    bool IsIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    bool IsInvertible() const { return a * d - b * c != 0; }
    Point Map(double x, double y) const { return Point(a * x + c * y + tx, b * x + d * y + ty); }
    // The point this matrix maps onto (x, y); the point itself when the matrix is singular.
    Point MapBack(double x, double y) const;
};

class Transform : public N::Element {
public:
    // The value of a number field that has not been read from its property yet.
    static constexpr double kUnset = -65432.1;

    virtual Point TransformPoint(const Point& point) const = 0;
    // The rectangle from the mapped top-left corner to the mapped bottom-right corner: under a
    // rotation or a negative scale its width or height may come out negative.
    virtual HRect TransformBounds(const HRect& rect) const;
    virtual Point InverseTransformPoint(const Point& point) const = 0;
    virtual HRect InverseTransformBounds(const HRect& rect) const;
    // With apply set, adds the transform to the context's current transformation; with it
    // clear, undoes those steps in reverse order, so that a pair leaves the context as it was.
    virtual void ApplyToContext(wxGraphicsContext* gc, bool apply) const = 0;
    virtual void ApplyToMatrix(wxGraphicsMatrix& matrix) const = 0;

    // A copy with the same fields (the properties are copied by the caller).
    virtual Transform* Copy() const = 0;

    // The process-wide identity: a translation of the "Transform" type with unset fields, the
    // default "RenderTransform" that renderers skip by identity.
    static Transform* GetIdentity();

protected:
    explicit Transform(const N::PropertyType* type);
    // The number a property shows now (0 when it is not set).
    double ReadNumber(const char* name) const;
};

class TranslateTransform : public Transform {
public:
    // From markup (or with the "Transform" type for the identity): X and Y unset.
    explicit TranslateTransform(const N::PropertyType* type = nullptr);
    // From code: the fields are set, the properties stay unset.
    TranslateTransform(double x, double y);
    TranslateTransform(const TranslateTransform& other);

    double GetX() const { return Load(), m_x; }
    double GetY() const { return Load(), m_y; }

    Point TransformPoint(const Point& point) const override;
    Point InverseTransformPoint(const Point& point) const override;
    void ApplyToContext(wxGraphicsContext* gc, bool apply) const override;
    void ApplyToMatrix(wxGraphicsMatrix& matrix) const override;
    Transform* Copy() const override { return new TranslateTransform(*this); }

private:
    void Load() const;
    void OnXChanged(const N::PropertyChangeRecord* change);
    void OnYChanged(const N::PropertyChangeRecord* change);

    mutable double m_x = kUnset, m_y = kUnset;
};

class RotateTransform : public Transform {
public:
    explicit RotateTransform(const N::PropertyType* type = nullptr);
    RotateTransform(double angle, double centerX, double centerY);
    RotateTransform(const RotateTransform& other);

    double GetAngle() const { return Load(), m_angle; }
    double GetCenterX() const { return Load(), m_centerX; }
    double GetCenterY() const { return Load(), m_centerY; }

    Point TransformPoint(const Point& point) const override;
    Point InverseTransformPoint(const Point& point) const override;
    // Translates by the centre, then rotates (so the element's origin lands on the centre).
    void ApplyToContext(wxGraphicsContext* gc, bool apply) const override;
    // Rotates about the origin: the centre is not used.
    void ApplyToMatrix(wxGraphicsMatrix& matrix) const override;
    Transform* Copy() const override { return new RotateTransform(*this); }

private:
    void Load() const;
    Point Rotate(const Point& point, double degrees) const;
    void OnAngleChanged(const N::PropertyChangeRecord* change);
    void OnCenterXChanged(const N::PropertyChangeRecord* change);
    void OnCenterYChanged(const N::PropertyChangeRecord* change);

    mutable double m_angle = kUnset, m_centerX = kUnset, m_centerY = kUnset;
};

class ScaleTransform : public Transform {
public:
    explicit ScaleTransform(const N::PropertyType* type = nullptr);
    // Sets the fields, and "ScaleX" and "ScaleY" for each that is not kUnset.
    ScaleTransform(double scaleX, double scaleY);
    ScaleTransform(const ScaleTransform& other);

    // Reads "ScaleX" and "ScaleY" into the fields still unset (an absent value reads as 0);
    // later changes of the properties are not seen.
    void LoadValues() const;
    double GetScaleX() const { return LoadValues(), m_scaleX; }
    double GetScaleY() const { return LoadValues(), m_scaleY; }

    Point TransformPoint(const Point& point) const override;
    Point InverseTransformPoint(const Point& point) const override;
    void ApplyToContext(wxGraphicsContext* gc, bool apply) const override;
    void ApplyToMatrix(wxGraphicsMatrix& matrix) const override;
    Transform* Copy() const override { return new ScaleTransform(*this); }

private:
    bool IsInvertible() const { return m_scaleX != 0 && m_scaleY != 0; }

    mutable double m_scaleX = kUnset, m_scaleY = kUnset;
};

// A skew with no properties yet: it maps everything to itself.
class SkewTransform : public Transform {
public:
    explicit SkewTransform(const N::PropertyType* type = nullptr);
    SkewTransform(const SkewTransform& other);

    Point TransformPoint(const Point& point) const override { return Point(point.x, point.y); }
    Point InverseTransformPoint(const Point& point) const override { return Point(point.x, point.y); }
    void ApplyToContext(wxGraphicsContext*, bool) const override { }
    void ApplyToMatrix(wxGraphicsMatrix&) const override { }
    Transform* Copy() const override { return new SkewTransform(*this); }
};

class MatrixTransform : public Transform {
public:
    MatrixTransform(double a, double b, double c, double d, double tx, double ty);
    MatrixTransform(const MatrixTransform& other);

    // Brings the matrix up to date before it is used (nothing to do for a plain matrix).
    virtual void UpdateMatrix() const { }
    // The matrix as it stands, without bringing it up to date.
    const Matrix& GetMatrix() const { return m_matrix; }

    Point TransformPoint(const Point& point) const override;
    Point InverseTransformPoint(const Point& point) const override;
    void ApplyToContext(wxGraphicsContext* gc, bool apply) const override;
    // Brings the matrix up to date; the target matrix is left as it is.
    void ApplyToMatrix(wxGraphicsMatrix& matrix) const override;
    Transform* Copy() const override { return new MatrixTransform(*this); }

protected:
    explicit MatrixTransform(const N::PropertyType* type);

    mutable Matrix m_matrix;
};

// The transforms of its "Children" combined once, at first use: the translations of matrix
// children are summed and the scales of scale children multiplied, in whatever order they
// come; other children add nothing. Later changes of the children are not seen.
class TransformGroup : public MatrixTransform {
public:
    explicit TransformGroup(const N::PropertyType* type = nullptr);
    TransformGroup(const TransformGroup& other);

    void UpdateMatrix() const override;
    Transform* Copy() const override { return new TransformGroup(*this); }

private:
    mutable bool m_built = false;
};

// A matrix whose translation follows "TranslateX" and "TranslateY".
class CompositeTransform : public Transform {
public:
    explicit CompositeTransform(const N::PropertyType* type = nullptr);
    CompositeTransform(const CompositeTransform& other);

    const Matrix& GetMatrix() const { return m_matrix; }

    Point TransformPoint(const Point& point) const override;
    Point InverseTransformPoint(const Point& point) const override;
    // Nothing while the matrix is exactly the identity.
    void ApplyToContext(wxGraphicsContext* gc, bool apply) const override;
    // Replaces the target matrix with this one.
    void ApplyToMatrix(wxGraphicsMatrix& matrix) const override;
    Transform* Copy() const override { return new CompositeTransform(*this); }

private:
    void OnTranslateXChanged(const N::PropertyChangeRecord* change);
    void OnTranslateYChanged(const N::PropertyChangeRecord* change);

    Matrix m_matrix;
};

N::PropertyType* GetTransformType(); // "Transform", no instance by name
N::PropertyType* GetTranslateTransformType(); // "TranslateTransform"
N::PropertyType* GetRotateTransformType(); // "RotateTransform"
N::PropertyType* GetScaleTransformType(); // "ScaleTransform"
N::PropertyType* GetSkewTransformType(); // "SkewTransform"
N::PropertyType* GetMatrixTransformType(); // "MatrixTransform", no instance by name
N::PropertyType* GetTransformGroupType(); // "TransformGroup", base "MatrixTransform"
N::PropertyType* GetCompositeTransformType(); // "CompositeTransform"
