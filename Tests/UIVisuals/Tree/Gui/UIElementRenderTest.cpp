/*
 * Checks how UIElement::Render places an element, turns its render transform about an origin and
 * decides whether to draw at all. Probe stands in for a real element and stores what it sees in
 * OnRender, while Context supplies the bitmap-backed graphics context. The test then compares the
 * stored position, scale and clip with expected numbers, and the context's matrix with its state
 * before rendering.
 */
#include "LayoutTestElements.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <array>
#include <memory>

using N::Ref;

namespace {

// Records where its own origin lands in the context at OnRender.
struct Probe : UIElement {
    Probe() : UIElement(nullptr) { }
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override
    {
        double x = 0, y = 0, scaled = 1, unused = 0;
        gc->GetTransform().TransformPoint(&x, &y);
        // A distance ignores translation, so mapping (1, 0) yields the horizontal scale alone.
        gc->GetTransform().TransformDistance(&scaled, &unused);
        originX = x, originY = y, scale = scaled, clipX = clip.x;
        ++calls;
    }
    double originX = 0, originY = 0, scale = 0, clipX = 0;
    int calls = 0;
};

struct Context {
    // Declared in order of dependence, so that the graphics context is destroyed before the DC and
    // the bitmap under it.
    wxBitmap bitmap { 32, 32, 24 };
    wxMemoryDC dc { bitmap };
    std::unique_ptr<wxGraphicsContext> gc { wxGraphicsContext::Create(dc) };
    std::array<double, 6> Matrix() const
    {
        std::array<double, 6> m;
        gc->GetTransform().Get(&m[0], &m[1], &m[2], &m[3], &m[4], &m[5]);
        return m;
    }
};

} // namespace

TEST(UIElementRender, TurnsTheRenderTransformAboutItsOrigin)
{
    // For the second case, x is 10 + 5.5 - 2 x 5.5 = 4.5 and y is 20 + 5.5 - 2 x 5.5 = 14.5.
    const struct {
        double originX, originY;
        double x, y; // where the element's (0, 0) lands
    } cases[] = {
        { 0, 0, 10, 20 },
        // Scaled by 2 about (5.5, 5.5) of a 10 x 10 element at (10, 20).
        { 0.5, 0.5, 10 - 5.5, 20 - 5.5 },
    };
    for (const auto& c : cases) {
        Context context;
        const auto before = context.Matrix();
        Ref<Probe> probe(new Probe);
        probe->SetOffset(10, 20);
        probe->SetRenderSize(10, 10);
        probe->SetValue(UString("RenderTransform"), Ref<ScaleTransform>(new ScaleTransform(2, 2)).get());
        probe->SetValue(UString("RenderTransformOrigin"), Ref<Point>(new Point(c.originX, c.originY)).get());
        probe->Render(context.gc.get(), HRect(0, 0, 100, 100));
        ASSERT_EQ(probe->calls, 1);
        EXPECT_NEAR(probe->originX, c.x, 1e-9) << c.originX;
        EXPECT_NEAR(probe->originY, c.y, 1e-9) << c.originX;
        EXPECT_NEAR(probe->scale, 2, 1e-9);
        // The clip reaches OnRender relative to the element's offset: 0 - 10 = -10. Both cases
        // expect the same value, so neither the scale nor its origin enters into it.
        EXPECT_EQ(probe->clipX, -10);
        const auto after = context.Matrix();
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(after[i], before[i], 1e-9) << i;
    }

    // Hidden, sizeless or outside the clip: nothing is drawn, and the render bit is cleared.
    Context context;
    Ref<Probe> probe(new Probe);
    probe->SetOffset(10, 20);
    probe->SetRenderSize(10, 10);
    // A new Probe draws in the loop above without any flag being set, but after this call it lacks
    // kFlagVisible and counts as hidden.
    UIElement::SetFlags(probe.get(), UIElement::kFlagRenderInvalid);
    probe->Render(context.gc.get(), HRect(0, 0, 100, 100));
    EXPECT_EQ(probe->calls, 0);
    EXPECT_EQ(probe->GetStateFlags(), 0u);
    UIElement::SetFlags(probe.get(), UIElement::kFlagVisible);
    // The element covers (10, 20) to (20, 30), well away from this clip. The next clip starts
    // exactly at (20, 30) and shares just that corner.
    probe->Render(context.gc.get(), HRect(50, 50, 10, 10));
    EXPECT_EQ(probe->calls, 0);
    probe->Render(context.gc.get(), HRect(20, 30, 10, 10)); // touching counts
    EXPECT_EQ(probe->calls, 1);
}
