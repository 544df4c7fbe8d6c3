/*
 * Maps points and rectangles through transform elements, applies them to drawing contexts and
 * matrices, and sets up the type objects that create and clone them. The mapping works on plain
 * fields: translate, rotate and scale fill a field still holding kUnset from its property at first
 * use, and change callbacks, where declared, write later values straight into it. Matrix
 * transforms call UpdateMatrix before they map or draw, which is where a group folds in its
 * children. ApplyToContext with apply false undoes an earlier call with true, so the values must
 * stay the same between the two.
 */
#include "UI/Visuals/Tree/Transform.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Values/PropertyMetadata.h"

#include <wx/graphics.h>

#include <cmath>

namespace {

double ToRadians(double degrees)
{
    // Takes degrees, as the "Angle" property holds them, because the trigonometric functions and
    // the wx rotate calls want radians: 90 gives pi / 2.
    return degrees / 180 * M_PI;
}

// One type object for every transform class: creation by name when the class makes instances
// that way, and copies through the class's own Copy, so that fields set by code (which no
// property carries) survive a clone.
class TransformTypeImpl : public N::ElementTypeImpl {
public:
    using Factory = N::Property* (*)(const N::PropertyType* type);

    // A null factory marks a class that cannot be created by name.
    TransformTypeImpl(const char* name, const N::PropertyType* base, Factory factory)
        : ElementTypeImpl(UString(name), base), m_factory(factory)
    {
        // Sends copies through Clone below; a copy made from property values alone would lose
        // numbers that a constructor put only into fields.
        SetFlags(kCloneThroughType);
    }
    // Passes this type object on, so the new instance carries the type it was created from and its
    // constructor does not fall back to a default one.
    N::Property* CreateInstance() const override { return m_factory ? m_factory(this) : nullptr; }
    N::Property* Clone(const N::Property* value, const N::PropertyType*) const override
    {
        // A value that is not a Transform gives null rather than a partial copy.
        auto* transform = dynamic_cast<const Transform*>(value);
        return transform ? transform->Copy() : nullptr;
    }

private:
    // Fixed at construction; may be null.
    Factory m_factory;
};

// Its address serves as the Factory of a class, so T needs a constructor that takes just the type.
template <class T> N::Property* Make(const N::PropertyType* type)
{
    return new T(type);
}

// A declared number property whose changes reach a member function of the transform; the
// metadata carries no layout or render flags, so a change marks nothing for layout or drawing.
template <class T>
void DeclareNumber(N::PropertyType* type, const char* name, const N::Property* defaultValue,
    void (T::*callback)(const N::PropertyChangeRecord*))
{
    // The cast turns a member pointer of T into one of a base class. Calling it is valid only on
    // an object that really is a T, so the type given here must be one whose instances are T or
    // derived from it.
    new N::PropertyDescriptor(type, name, defaultValue,
        new N::PropertyMetadata(0, static_cast<N::PropertyChangedCallback>(callback)));
}

} // namespace

// Undoes the offset first, then applies the inverse of the 2x2 part. With a = 2, d = 4, b = c = 0
// and an offset of (10, 20), the point (14, 28) becomes (4, 8), the determinant is 8, and the
// result is (2, 2).
Point Matrix::MapBack(double x, double y) const
{
    const double determinant = a * d - b * c;
    // A singular matrix has no inverse; the point comes back untouched, with the offset still in
    // it, instead of being divided by zero.
    if (determinant == 0)
        return Point(x, y);
    x -= tx;
    y -= ty;
    return Point((d * x - c * y) / determinant, (a * y - b * x) / determinant);
}

// Transform

Transform::Transform(const N::PropertyType* type) : Element(type) { }

// Maps the top left and bottom right corners and takes their difference as the size. Under a scale
// of 2 the rectangle at (1, 2) sized 3 by 4 has corners (2, 4) and (8, 12), so it becomes 6 by 8
// at (2, 4).
HRect Transform::TransformBounds(const HRect& r) const
{
    const Point first = TransformPoint(Point(r.x, r.y));
    const Point second = TransformPoint(Point(r.x + r.width, r.y + r.height));
    return HRect(first.x, first.y, second.x - first.x, second.y - first.y);
}

// The same two-corner method with the inverse mapping; where a transform cannot be inverted, the
// corners follow the fallback of its InverseTransformPoint.
HRect Transform::InverseTransformBounds(const HRect& r) const
{
    const Point first = InverseTransformPoint(Point(r.x, r.y));
    const Point second = InverseTransformPoint(Point(r.x + r.width, r.y + r.height));
    return HRect(first.x, first.y, second.x - first.x, second.y - first.y);
}

// Reads the property's current value by name; the load methods use it to fill fields that are
// still unset.
double Transform::ReadNumber(const char* name) const
{
    return N::Property::ToDouble(GetValue(UString(name)));
}

// One shared object, made at the first call and never deleted. A caller must not set values on it,
// since every other user would see them. It is a TranslateTransform in code but carries the plain
// "Transform" type.
Transform* Transform::GetIdentity()
{
    static Transform* identity = new TranslateTransform(GetTransformType());
    return identity;
}

// TranslateTransform

TranslateTransform::TranslateTransform(const N::PropertyType* type)
    : Transform(type ? type : GetTranslateTransformType())
{
    // Runs once per process, at the first construction, whatever type that instance was given. The
    // properties go on the class's own type object, and repeating this for each instance would
    // declare them again.
    static const bool declared = [] {
        N::PropertyType* own = GetTranslateTransformType();
        DeclareNumber(own, "X", N::GetNull(), &TranslateTransform::OnXChanged);
        DeclareNumber(own, "Y", N::GetNull(), &TranslateTransform::OnYChanged);
        return true;
    }();
    (void)declared;
}

// Sets the fields only, so the numbers do not show up as values of "X" and "Y". They count as
// loaded, and the properties are not read for them.
TranslateTransform::TranslateTransform(double x, double y) : TranslateTransform(nullptr)
{
    m_x = x;
    m_y = y;
}

// Keeps the type of the source and copies the fields as they are. A field still at kUnset stays so
// in the copy, which then reads its own property at first use.
TranslateTransform::TranslateTransform(const TranslateTransform& other)
    : TranslateTransform(other.GetType())
{
    m_x = other.m_x;
    m_y = other.m_y;
}

// Fills each coordinate on its own, so one set by code and one set by property can be mixed. It is
// const because mapping is const, yet it writes the cached fields.
void TranslateTransform::Load() const
{
    if (m_x == kUnset)
        m_x = ReadNumber("X");
    if (m_y == kUnset)
        m_y = ReadNumber("Y");
}

// Takes the new number from the change record, which also replaces a value given by the
// constructor; the next Load then finds the field set.
void TranslateTransform::OnXChanged(const N::PropertyChangeRecord* change)
{
    m_x = N::Property::ToDouble(change->newValue);
}

void TranslateTransform::OnYChanged(const N::PropertyChangeRecord* change)
{
    m_y = N::Property::ToDouble(change->newValue);
}

Point TranslateTransform::TransformPoint(const Point& p) const
{
    Load();
    return Point(p.x + m_x, p.y + m_y);
}

Point TranslateTransform::InverseTransformPoint(const Point& p) const
{
    Load();
    return Point(p.x - m_x, p.y - m_y);
}

// The undo is a shift by the opposite offset, so a call with true followed by one with false
// leaves the context where it was.
void TranslateTransform::ApplyToContext(wxGraphicsContext* gc, bool apply) const
{
    Load();
    if (gc)
        gc->Translate(apply ? m_x : -m_x, apply ? m_y : -m_y);
}

void TranslateTransform::ApplyToMatrix(wxGraphicsMatrix& matrix) const
{
    Load();
    matrix.Translate(m_x, m_y);
}

// RotateTransform

RotateTransform::RotateTransform(const N::PropertyType* type) : Transform(type ? type : GetRotateTransformType())
{
    // Unlike the translate offsets, which default to null, these three default to the number 0.
    static const bool declared = [] {
        N::PropertyType* own = GetRotateTransformType();
        N::Property zero(0.0);
        DeclareNumber(own, "Angle", &zero, &RotateTransform::OnAngleChanged);
        DeclareNumber(own, "CenterX", &zero, &RotateTransform::OnCenterXChanged);
        DeclareNumber(own, "CenterY", &zero, &RotateTransform::OnCenterYChanged);
        return true;
    }();
    (void)declared;
}

// Fields only, as with the translate constructor; the angle is in degrees.
RotateTransform::RotateTransform(double angle, double centerX, double centerY) : RotateTransform(nullptr)
{
    m_angle = angle;
    m_centerX = centerX;
    m_centerY = centerY;
}

RotateTransform::RotateTransform(const RotateTransform& other) : RotateTransform(other.GetType())
{
    m_angle = other.m_angle;
    m_centerX = other.m_centerX;
    m_centerY = other.m_centerY;
}

// Must run before the fields are used, or kUnset itself would enter the calculation as an angle or
// a centre.
void RotateTransform::Load() const
{
    if (m_angle == kUnset)
        m_angle = ReadNumber("Angle");
    if (m_centerX == kUnset)
        m_centerX = ReadNumber("CenterX");
    if (m_centerY == kUnset)
        m_centerY = ReadNumber("CenterY");
}

void RotateTransform::OnAngleChanged(const N::PropertyChangeRecord* change)
{
    m_angle = N::Property::ToDouble(change->newValue);
}

void RotateTransform::OnCenterXChanged(const N::PropertyChangeRecord* change)
{
    m_centerX = N::Property::ToDouble(change->newValue);
}

void RotateTransform::OnCenterYChanged(const N::PropertyChangeRecord* change)
{
    m_centerY = N::Property::ToDouble(change->newValue);
}

// Moves the centre to the origin, rotates and moves back. Turning (20, 10) by 90 degrees around
// (10, 10) gives dx = 10 and dy = 0, so the result is (10, 20): clockwise on a surface whose y
// grows downwards.
Point RotateTransform::Rotate(const Point& p, double degrees) const
{
    const double radians = ToRadians(degrees);
    const double cosine = std::cos(radians), sine = std::sin(radians);
    const double dx = p.x - m_centerX, dy = p.y - m_centerY;
    return Point(m_centerX + dx * cosine - dy * sine, m_centerY + dx * sine + dy * cosine);
}

Point RotateTransform::TransformPoint(const Point& p) const
{
    Load();
    return Rotate(p, m_angle);
}

// The inverse is the opposite angle around the same centre, so unlike a scale it exists for every
// angle.
Point RotateTransform::InverseTransformPoint(const Point& p) const
{
    Load();
    return Rotate(p, -m_angle);
}

void RotateTransform::ApplyToContext(wxGraphicsContext* gc, bool apply) const
{
    Load();
    if (!gc)
        return;
    if (apply) {
        gc->Translate(m_centerX, m_centerY);
        gc->Rotate(ToRadians(m_angle));
    } else {
        // The undo runs in reverse order, rotation first, because each call acts in the coordinate
        // system the earlier ones left. Swapping the two would leave the context shifted for any
        // centre other than the origin.
        gc->Rotate(-ToRadians(m_angle));
        gc->Translate(-m_centerX, -m_centerY);
    }
}

void RotateTransform::ApplyToMatrix(wxGraphicsMatrix& matrix) const
{
    Load();
    matrix.Rotate(ToRadians(m_angle));
}

// ScaleTransform

ScaleTransform::ScaleTransform(const N::PropertyType* type) : Transform(type ? type : GetScaleTransformType()) { }

// Puts the factors into the fields and into the properties, so both ways of reading agree. A
// factor passed as kUnset is not stored as a property value; its field stays unset and is read
// from the property later.
ScaleTransform::ScaleTransform(double scaleX, double scaleY) : ScaleTransform(nullptr)
{
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    if (scaleX != kUnset) {
        N::Property value(scaleX);
        SetValue(UString("ScaleX"), &value);
    }
    if (scaleY != kUnset) {
        N::Property value(scaleY);
        SetValue(UString("ScaleY"), &value);
    }
}

ScaleTransform::ScaleTransform(const ScaleTransform& other) : ScaleTransform(other.GetType())
{
    m_scaleX = other.m_scaleX;
    m_scaleY = other.m_scaleY;
}

// Both factors must be loaded before IsInvertible is asked or a division is made.
void ScaleTransform::LoadValues() const
{
    if (m_scaleX == kUnset)
        m_scaleX = ReadNumber("ScaleX");
    if (m_scaleY == kUnset)
        m_scaleY = ReadNumber("ScaleY");
}

Point ScaleTransform::TransformPoint(const Point& p) const
{
    LoadValues();
    return Point(p.x * m_scaleX, p.y * m_scaleY);
}

Point ScaleTransform::InverseTransformPoint(const Point& p) const
{
    LoadValues();
    // Guards the divisions below; without an inverse the point is returned as it came.
    if (!IsInvertible())
        return Point(p.x, p.y);
    return Point(p.x / m_scaleX, p.y / m_scaleY);
}

void ScaleTransform::ApplyToContext(wxGraphicsContext* gc, bool apply) const
{
    LoadValues();
    // The test comes before apply is looked at, so a scale that cannot be undone is skipped in
    // both directions and the paired calls stay balanced.
    if (!gc || !IsInvertible())
        return;
    if (apply)
        gc->Scale(m_scaleX, m_scaleY);
    else
        gc->Scale(1 / m_scaleX, 1 / m_scaleY);
}

void ScaleTransform::ApplyToMatrix(wxGraphicsMatrix& matrix) const
{
    LoadValues();
    matrix.Scale(m_scaleX, m_scaleY);
}

// SkewTransform

SkewTransform::SkewTransform(const N::PropertyType* type) : Transform(type ? type : GetSkewTransformType()) { }

SkewTransform::SkewTransform(const SkewTransform& other) : SkewTransform(other.GetType()) { }

// MatrixTransform

MatrixTransform::MatrixTransform(const N::PropertyType* type) : Transform(type ? type : GetMatrixTransformType()) { }

MatrixTransform::MatrixTransform(double a, double b, double c, double d, double tx, double ty)
    : MatrixTransform(nullptr)
{
    m_matrix = Matrix { a, b, c, d, tx, ty };
}

MatrixTransform::MatrixTransform(const MatrixTransform& other) : MatrixTransform(other.GetType())
{
    m_matrix = other.m_matrix;
}

// UpdateMatrix has to come first: for a group, the matrix is not complete until its children have
// been folded in.
Point MatrixTransform::TransformPoint(const Point& p) const
{
    UpdateMatrix();
    return m_matrix.Map(p.x, p.y);
}

Point MatrixTransform::InverseTransformPoint(const Point& p) const
{
    UpdateMatrix();
    return m_matrix.MapBack(p.x, p.y);
}

namespace {

// Adds the matrix, or its inverse for the undo, to the context's current transform. A singular
// matrix is skipped both ways: Invert has no result for it, and applying it alone would leave a
// change that could not be undone.
void ConcatMatrix(wxGraphicsContext* gc, const Matrix& m, bool apply)
{
    if (!gc || !m.IsInvertible())
        return;
    wxGraphicsMatrix matrix = gc->CreateMatrix(m.a, m.b, m.c, m.d, m.tx, m.ty);
    if (!apply)
        matrix.Invert();
    gc->ConcatTransform(matrix);
}

} // namespace

void MatrixTransform::ApplyToContext(wxGraphicsContext* gc, bool apply) const
{
    UpdateMatrix();
    ConcatMatrix(gc, m_matrix, apply);
}

void MatrixTransform::ApplyToMatrix(wxGraphicsMatrix&) const
{
    UpdateMatrix();
}

// TransformGroup

TransformGroup::TransformGroup(const N::PropertyType* type) : MatrixTransform(type ? type : GetTransformGroupType()) { }

// Copies m_built with the matrix because the two belong together. A built matrix with the flag
// cleared would take in the children again: a child scale of 2 would end up as 4.
TransformGroup::TransformGroup(const TransformGroup& other) : TransformGroup(other.GetType())
{
    m_matrix = other.m_matrix;
    m_built = other.m_built;
}

// Folds the children into the matrix once. While m_built is set the matrix is used as it stands,
// so the children should be in place before the group first maps or draws.
void TransformGroup::UpdateMatrix() const
{
    if (m_built)
        return;
    // Set before the children are looked up, so a group without any also counts as built and keeps
    // the matrix it has.
    m_built = true;
    const N::Collection* children = GetChildren();
    if (!children)
        return;
    for (size_t i = 0; i < children->GetCount(); ++i) {
        N::Property* child = children->Item(i);
        if (auto* matrix = dynamic_cast<const MatrixTransform*>(child)) {
            // A nested group counts with the matrix it has now, built or not.
            m_matrix.tx += matrix->GetMatrix().tx;
            m_matrix.ty += matrix->GetMatrix().ty;
        } else if (auto* scale = dynamic_cast<const ScaleTransform*>(child)) {
            m_matrix.a *= scale->GetScaleX();
            m_matrix.d *= scale->GetScaleY();
        }
    }
}

// CompositeTransform

CompositeTransform::CompositeTransform(const N::PropertyType* type)
    : Transform(type ? type : GetCompositeTransformType())
{
    // There is no load step here: the callbacks write the offsets straight into the matrix, so
    // mapping can use it at once.
    static const bool declared = [] {
        N::PropertyType* own = GetCompositeTransformType();
        DeclareNumber(own, "TranslateX", N::GetNull(), &CompositeTransform::OnTranslateXChanged);
        DeclareNumber(own, "TranslateY", N::GetNull(), &CompositeTransform::OnTranslateYChanged);
        return true;
    }();
    (void)declared;
}

CompositeTransform::CompositeTransform(const CompositeTransform& other) : CompositeTransform(other.GetType())
{
    m_matrix = other.m_matrix;
}

// Changes the horizontal offset only; the rest of the matrix keeps its values.
void CompositeTransform::OnTranslateXChanged(const N::PropertyChangeRecord* change)
{
    m_matrix.tx = N::Property::ToDouble(change->newValue);
}

void CompositeTransform::OnTranslateYChanged(const N::PropertyChangeRecord* change)
{
    m_matrix.ty = N::Property::ToDouble(change->newValue);
}

Point CompositeTransform::TransformPoint(const Point& p) const
{
    return m_matrix.Map(p.x, p.y);
}

Point CompositeTransform::InverseTransformPoint(const Point& p) const
{
    return m_matrix.MapBack(p.x, p.y);
}

void CompositeTransform::ApplyToContext(wxGraphicsContext* gc, bool apply) const
{
    // An identity matrix would change nothing, so neither call of an apply and undo pair touches
    // the context.
    if (!m_matrix.IsIdentity())
        ConcatMatrix(gc, m_matrix, apply);
}

void CompositeTransform::ApplyToMatrix(wxGraphicsMatrix& matrix) const
{
    matrix.Set(m_matrix.a, m_matrix.b, m_matrix.c, m_matrix.d, m_matrix.tx, m_matrix.ty);
}

// Type objects

N::PropertyType* GetTransformType()
{
    // Has no factory, so "Transform" serves as a base and cannot be created by name. Like the
    // functions below, it makes its object at the first call and returns the same one from then
    // on.
    static N::PropertyType* type = new TransformTypeImpl("Transform", N::GetElementType(), nullptr);
    return type;
}

N::PropertyType* GetTranslateTransformType()
{
    // Asking for the base type as an argument makes sure it exists before the derived one,
    // whichever function is called first.
    static N::PropertyType* type
        = new TransformTypeImpl("TranslateTransform", GetTransformType(), &Make<TranslateTransform>);
    return type;
}

N::PropertyType* GetRotateTransformType()
{
    static N::PropertyType* type = new TransformTypeImpl("RotateTransform", GetTransformType(), &Make<RotateTransform>);
    return type;
}

N::PropertyType* GetScaleTransformType()
{
    static N::PropertyType* type = new TransformTypeImpl("ScaleTransform", GetTransformType(), &Make<ScaleTransform>);
    return type;
}

N::PropertyType* GetSkewTransformType()
{
    static N::PropertyType* type = new TransformTypeImpl("SkewTransform", GetTransformType(), &Make<SkewTransform>);
    return type;
}

N::PropertyType* GetMatrixTransformType()
{
    // No factory here either, although the group type derived from it has one: a matrix transform
    // is made in code from its six numbers.
    static N::PropertyType* type = new TransformTypeImpl("MatrixTransform", GetTransformType(), nullptr);
    return type;
}

N::PropertyType* GetTransformGroupType()
{
    // Based on the matrix type, matching the C++ inheritance that lets a group be taken as a
    // MatrixTransform when it is nested in another.
    static N::PropertyType* type = new TransformTypeImpl("TransformGroup", GetMatrixTransformType(), &Make<TransformGroup>);
    return type;
}

N::PropertyType* GetCompositeTransformType()
{
    static N::PropertyType* type
        = new TransformTypeImpl("CompositeTransform", GetTransformType(), &Make<CompositeTransform>);
    return type;
}

namespace {
// Calls each function during static initialization, so the type objects exist before the first
// transform is made; the value itself does not matter. The properties declared in constructors
// still wait for the first instance of their class.
const bool s_registered = (GetTransformType(), GetTranslateTransformType(), GetRotateTransformType(),
    GetScaleTransformType(), GetSkewTransformType(), GetMatrixTransformType(), GetTransformGroupType(),
    GetCompositeTransformType(), true);
}
