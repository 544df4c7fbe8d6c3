// One scroll step of a scroll viewer over a long list: a wheel step moves "VerticalOffset", the
// layout pass runs, and the 1920 x 1080 viewport is drawn into a bitmap, as each wheel event of
// a markup pane does. The content is a stack panel of rows 20 units high, at 1,000, 10,000 and
// 100,000 rows. Goal: under half of the 16.7 ms frame budget a step. Needs a display (run it
// under xvfb-run).
#include "GuiBench.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include "UI/Controls/Presenters/ScrollViewer.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/StackPanel.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/wx.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kRowHeight = 20;
constexpr double kWheelStep = 40;

N::Ref<ScrollViewer> MakeList(int rows)
{
    N::Ref<ScrollViewer> viewer(new ScrollViewer);
    N::Ref<StackPanel> panel(new StackPanel(nullptr));
    const N::Ref<N::Property> height(new N::Property(kRowHeight));
    const N::Ref<N::Property> light(new N::Property("#F0F0F0")), dark(new N::Property("#D0D0E0"));
    N::Collection* children = panel->GetChildren(true);
    for (int i = 0; i < rows; ++i) {
        N::Ref<Border> row(new Border);
        row->SetValue(UString("Height"), height.get());
        row->SetValue(UString("Background"), (i % 2 ? dark : light).get());
        children->Add(row.get());
    }
    viewer->SetValue(UString("Content"), panel.get());
    return viewer;
}

// A list laid out once in a 1920 x 1080 bitmap, as a pane's first paint leaves it.
struct Scene {
    explicit Scene(int rows)
        : viewer(MakeList(rows)), bitmap(kWidth, kHeight, 24), dc(bitmap), gc(wxGraphicsContext::Create(dc))
    {
        FrameworkElement::UpdateLayout(viewer.get(), gc.get(), client, false);
        FrameworkElement::RenderRoot(viewer.get(), gc.get(), client);
    }
    ~Scene()
    {
        gc.reset();
        viewer.Reset();
        DataBindEngine::Destroy();
    }
    void Scroll(double offset)
    {
        viewer->SetValue(offsetName, N::Ref<N::Property>(new N::Property(offset)).get());
        FrameworkElement::UpdateLayout(viewer.get(), gc.get(), client, true);
    }
    void Draw() { FrameworkElement::RenderRoot(viewer.get(), gc.get(), client); }

    N::Ref<ScrollViewer> viewer;
    wxBitmap bitmap;
    wxMemoryDC dc;
    std::unique_ptr<wxGraphicsContext> gc;
    const wxRect client { 0, 0, kWidth, kHeight };
    const UString offsetName { "VerticalOffset" };
};

void BM_ScrollStep(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    const double scrollable = N::Property::ToDouble(scene.viewer->GetValue(UString("ScrollableHeight")));
    if (!(scrollable > 0)) {
        state.SkipWithError("nothing to scroll");
        return;
    }
    double offset = 0;
    for (auto _ : state) {
        offset += kWheelStep;
        if (offset > scrollable)
            offset = 0;
        scene.Scroll(offset);
        scene.Draw();
    }
    FrameworkElement* presenter = scene.viewer->GetPresenter();
    if (!presenter || N::Property::ToDouble(presenter->GetValue(scene.offsetName)) != offset)
        state.SkipWithError("the presenter did not follow the offset");
}
BENCHMARK(BM_ScrollStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The pieces of a step, to see where its time goes: the layout pass after an offset change, and
// the drawing of the viewport alone.
void BM_LayoutAfterOffset(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    double offset = 0;
    for (auto _ : state) {
        offset = offset > 0 ? 0 : kWheelStep;
        scene.Scroll(offset);
    }
}
BENCHMARK(BM_LayoutAfterOffset)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RenderViewport(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    for (auto _ : state)
        scene.Draw();
}
BENCHMARK(BM_RenderViewport)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

wxIMPLEMENT_APP_NO_MAIN(GuiBenchApp);

int main(int argc, char** argv)
{
    if (!StartGuiBench(argc, argv))
        return 0;
    std::printf("goal: under 8.3 ms a step (half of a 16.7 ms frame)\n");
    benchmark::RunSpecifiedBenchmarks();
    EndGuiBench();
    return 0;
}
