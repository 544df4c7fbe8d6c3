/*
 * Checks how transforms act on a wxWidgets graphics context and on a bare matrix. ApplyToContext
 * is called with true to add a transform and with false to undo it, and the context's matrix is
 * compared before and after. ApplyToMatrix is checked separately, because several kinds of
 * transform treat a matrix differently from a context. The last test follows a visual's offset
 * through rendering and back. Canvas supplies the drawing surface, and its pixel check ends the
 * life of its context, so matrix checks come first.
 */
#include "ObjectModel/Elements/Collection.h"
#include "TestVisuals.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <array>
#include <memory>

using N::Ref;

namespace {

// A graphics context drawing into a bitmap, already moved and scaled so that undoing a
// transform cannot pass by accident of starting from the identity.
struct Canvas {
    // The order of these three members matters: the memory DC draws into the bitmap and the
    // graphics context draws through the DC. They are built in this order and destroyed in
    // reverse.
    wxBitmap bitmap { 64, 64, 24 };
    wxMemoryDC dc { bitmap };
    std::unique_ptr<wxGraphicsContext> gc { wxGraphicsContext::Create(dc) };
    explicit Canvas(bool moved = true)
    {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        if (moved) {
            // Leaves the matrix at (1.5, 0, 0, 1.5, 3, 4), because the scale acts on coordinates
            // before the earlier translation does.
            gc->Translate(3, 4);
            gc->Scale(1.5, 1.5);
        }
    }
    std::array<double, 6> Matrix() const
    {
        std::array<double, 6> m;
        gc->GetTransform().Get(&m[0], &m[1], &m[2], &m[3], &m[4], &m[5]);
        return m;
    }
    // Fills (0, 0, 10, 10) in the context's coordinates and reads a pixel of the bitmap.
    wxColour FillAndRead(int x, int y)
    {
        gc->SetBrush(*wxRED_BRUSH);
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->DrawRectangle(0, 0, 10, 10);
        // Destroying the graphics context flushes pending drawing, and deselecting the bitmap lets
        // its pixels be read. Afterwards gc is null, so neither Matrix nor a second FillAndRead
        // may be called on this Canvas.
        gc.reset();
        dc.SelectObject(wxNullBitmap);
        wxImage image = bitmap.ConvertToImage();
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
};

void ExpectMatrix(const std::array<double, 6>& m, const std::array<double, 6>& expected, const char* what)
{
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-9) << what << " [" << i << "]";
}

// Makes a transform by type name, as markup would, with at most one number property set. The
// result is empty if no Transform could be made, which callers have to check.
Ref<Transform> Make(const char* type, const char* name = nullptr, double value = 0)
{
    Ref<Transform> made(N::TakeAs<Transform>(N::PropertyType::CreateByName(UString(type))));
    if (made && name) {
        N::Property number(value);
        made->SetValue(UString(name), &number);
    }
    return made;
}

// Scale (2, 3) followed by a translation of (5, 6), so (1, 1) maps to (7, 9). Each temporary Ref
// lets go at the end of its statement, and from then on the collection keeps the child alive.
Ref<Transform> Group()
{
    Ref<Transform> group = Make("TransformGroup");
    group->GetChildren(true)->Add(Ref<Transform>(new ScaleTransform(2, 3)).get());
    group->GetChildren(true)->Add(Ref<Transform>(new MatrixTransform(1, 0, 0, 1, 5, 6)).get());
    return group;
}

} // namespace

TEST(TransformContext, ApplyingAndUndoingLeavesTheContextAsItWas)
{
    // The last entries include transforms without an inverse, such as a zero scale or the matrix
    // (1, 2, 2, 4) with determinant 1 x 4 - 2 x 2 = 0. Undoing has to restore the context for
    // these too, so it cannot depend on inverting the transform.
    const struct {
        const char* what;
        Ref<Transform> transform;
    } cases[] = {
        { "translation", Ref<Transform>(new TranslateTransform(7, -2)) },
        { "translation from markup without X or Y", Make("TranslateTransform") },
        { "rotation about a centre", Ref<Transform>(new RotateTransform(30, 10, 10)) },
        { "scale", Ref<Transform>(new ScaleTransform(2, 0.25)) },
        { "negative scale", Ref<Transform>(new ScaleTransform(-1, 1)) },
        { "skew", Make("SkewTransform") },
        { "matrix", Ref<Transform>(new MatrixTransform(0.5, 0.25, -1, 2, 9, -4)) },
        { "group", Group() },
        { "composite", Make("CompositeTransform", "TranslateX", 5) },
        { "composite identity", Make("CompositeTransform") },
        { "the shared identity", Ref<Transform>::Share(Transform::GetIdentity()) },
        { "zero scale", Ref<Transform>(new ScaleTransform(0, 1)) },
        { "scale from markup with only ScaleY", Make("ScaleTransform", "ScaleY", 2) },
        { "singular matrix", Ref<Transform>(new MatrixTransform(1, 2, 2, 4, 0, 0)) },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.transform) << c.what;
        // A new canvas for each case, since FillAndRead uses it up and one failed undo must not
        // spoil the next case.
        Canvas canvas;
        const auto before = canvas.Matrix();
        c.transform->ApplyToContext(canvas.gc.get(), true);
        c.transform->ApplyToContext(canvas.gc.get(), false);
        ExpectMatrix(canvas.Matrix(), before, c.what);
        // The context still draws: (0, 0, 10, 10) lands on (3, 4, 15, 15) in the bitmap.
        EXPECT_EQ(canvas.FillAndRead(10, 10), *wxRED) << c.what;
    }
}

TEST(TransformContext, WhatApplyingAddsToTheContext)
{
    // A rotation translates by its centre and then rotates: the element's origin is drawn at
    // the centre.
    Canvas canvas(false);
    // This differs from TransformPoint, which keeps the centre fixed. Here (10, 10) itself would
    // rotate to (-10, 10) and then move to (0, 20).
    RotateTransform rotate(90, 10, 10);
    rotate.ApplyToContext(canvas.gc.get(), true);
    double x = 0, y = 0;
    canvas.gc->GetTransform().TransformPoint(&x, &y);
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 10, 1e-9);
    // TransformPoint overwrites its arguments, so both are set again.
    x = 1, y = 0;
    canvas.gc->GetTransform().TransformPoint(&x, &y);
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 11, 1e-9);

    // Starting from an unmoved canvas, the matrix read back is the group's alone.
    Canvas group(false);
    Group()->ApplyToContext(group.gc.get(), true);
    ExpectMatrix(group.Matrix(), { 2, 0, 0, 3, 5, 6 }, "group");
}

TEST(TransformContext, AppendingToAMatrix)
{
    Canvas canvas(false);
    const struct {
        const char* what;
        Ref<Transform> transform;
        std::array<double, 6> expected; // starting from a translation by (1, 2)
    } cases[] = {
        { "translation", Ref<Transform>(new TranslateTransform(3, 4)), { 1, 0, 0, 1, 4, 6 } },
        { "rotation ignores its centre", Ref<Transform>(new RotateTransform(90, 10, 10)), { 0, 1, -1, 0, 1, 2 } },
        { "scale", Ref<Transform>(new ScaleTransform(2, 3)), { 2, 0, 0, 3, 1, 2 } },
        { "skew", Make("SkewTransform"), { 1, 0, 0, 1, 1, 2 } },
        { "matrix leaves the target", Ref<Transform>(new MatrixTransform(2, 0, 0, 2, 9, 9)), { 1, 0, 0, 1, 1, 2 } },
        { "group leaves the target", Group(), { 1, 0, 0, 1, 1, 2 } },
        { "composite replaces the target", Make("CompositeTransform", "TranslateY", 7), { 1, 0, 0, 1, 0, 7 } },
    };
    for (const auto& c : cases) {
        // ApplyToMatrix changes its argument in place, so each case starts from a fresh matrix. A
        // scale of (2, 3) leaves the translation at (1, 2), which shows that it acts before the
        // translation; applied after it, the result would be (2, 6).
        wxGraphicsMatrix matrix = canvas.gc->CreateMatrix(1, 0, 0, 1, 1, 2);
        c.transform->ApplyToMatrix(matrix);
        std::array<double, 6> m;
        matrix.Get(&m[0], &m[1], &m[2], &m[3], &m[4], &m[5]);
        ExpectMatrix(m, c.expected, c.what);
    }
}

TEST(TransformContext, RenderTranslatesToTheOffsetAndBack)
{
    Canvas canvas;
    const auto before = canvas.Matrix();
    Ref<TestVisual> visual(new TestVisual);
    visual->SetOffset(10, 20);
    visual->SetRenderSize(5, 5);
    visual->RenderWithDefaultClip(canvas.gc.get());
    // Stops the test here if nothing was recorded, because the checks below index the first call.
    ASSERT_EQ(visual->calls.size(), 1u);
    // The context's origin during OnRender: (3, 4) + 1.5 x (10, 20).
    EXPECT_NEAR(visual->calls[0].dx, 18, 1e-9);
    EXPECT_NEAR(visual->calls[0].dy, 34, 1e-9);
    ExpectMatrix(canvas.Matrix(), before, "after rendering");
}
