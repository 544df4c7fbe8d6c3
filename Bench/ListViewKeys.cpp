// One Down-arrow step in a ListView of strings: the key moves focus and the selection and brings
// the item into view, then the view is laid out and drawn at 1920 x 1080 into a wxBitmap, as a
// frame would. Reported at 1,000, 10,000 and 100,000 items, so that a cost growing with the item
// count shows; the goal is under half of the 16.7 ms frame budget at every size. Needs a display
// (run it under xvfb-run).
#include "GuiBench.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Lists/ListView.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Layout/Panel.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/wx.h>

using N::Property;
using N::Ref;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr uint32_t kDown = WXK_DOWN;

UIElement* Container(ListView* list, size_t i)
{
    N::Collection* children = list->GetItemsPanel()->GetChildren();
    return i < children->GetCount() ? dynamic_cast<UIElement*>(children->Item(i)) : nullptr;
}

void BM_ListView_DownStep(benchmark::State& state)
{
    const size_t count = size_t(state.range(0));
    const Ref<N::Collection> items = TakeStrings(count);
    Ref<ListView> list(new ListView);
    list->SetValue(UString("ItemsSource"), items.get());
    list->SetValue(UString("Width"), Ref<Property>(new Property(double(kWidth))).get());
    list->SetValue(UString("Height"), Ref<Property>(new Property(double(kHeight))).get());
    wxBitmap bitmap(kWidth, kHeight, 24);
    wxMemoryDC dc(bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    const wxRect frame(0, 0, kWidth, kHeight);
    FrameworkElement::UpdateLayout(list.get(), gc.get(), frame, false);
    FrameworkElement::RenderRoot(list.get(), gc.get(), frame);
    Keyboard::Focus(Container(list.get(), 0));
    size_t at = 0;
    // Where a step's time goes, reported as counters (milliseconds per step).
    double keyMs = 0, layoutMs = 0, renderMs = 0;
    using Clock = std::chrono::steady_clock;
    auto since = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        if (at + 1 >= count) {
            state.PauseTiming();
            Keyboard::Focus(Container(list.get(), 0));
            at = 0;
            state.ResumeTiming();
        }
        Clock::time_point start = Clock::now();
        Keyboard::ProcessKeyEvent(new KeyEventArgs(&Keyboard::KeyDownEvent, kDown));
        keyMs += since(start);
        start = Clock::now();
        FrameworkElement::UpdateLayout(list.get(), gc.get(), frame, true);
        layoutMs += since(start);
        start = Clock::now();
        FrameworkElement::RenderRoot(list.get(), gc.get(), frame);
        renderMs += since(start);
        ++at;
    }
    const double steps = double(std::max<size_t>(state.iterations(), 1));
    state.counters["key_ms"] = keyMs / steps;
    state.counters["layout_ms"] = layoutMs / steps;
    state.counters["render_ms"] = renderMs / steps;
    if (Property::ToInt(list->GetValue(UString("SelectedIndex"))) != int(at))
        state.SkipWithError("the Down key did not select the next item");
    Keyboard::Focus(nullptr);
}
BENCHMARK(BM_ListView_DownStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

wxIMPLEMENT_APP_NO_MAIN(GuiBenchApp);

int main(int argc, char** argv)
{
    if (!StartGuiBench(argc, argv))
        return 0;
    benchmark::RunSpecifiedBenchmarks();
    std::printf("goal: each step under 8.35 ms (half the 16.7 ms frame) at every size\n");
    EndGuiBench();
    return 0;
}
