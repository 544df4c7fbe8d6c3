// Items controls at list sizes: the container generation and first layout of an ItemsControl
// over 10,000 and 100,000 strings, against a wxDataViewListCtrl appending the same strings and
// laying itself out in the same run (goal: at most twice the native control's time); and
// SelectAll and a Shift+click range over 1,000 to 100,000 SelectorItem elements (goal: linear
// growth). Needs a display (run it under xvfb-run).
#include "GuiBench.h"
#include "RatioReporter.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Items/ItemsControl.h"
#include "UI/Controls/Items/Selector.h"
#include "UI/Controls/Items/SelectorItem.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <wx/dataview.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/sizer.h>
#include <wx/wx.h>

using N::Property;
using N::Ref;

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 600;

// The strings, the bitmap and its graphics context are made once before the loop, so a timed round
// covers making the control, binding the strings and laying it out.
void BM_ItemsControl_GenerateAndLayout(benchmark::State& state)
{
    const Ref<N::Collection> items = TakeStrings(size_t(state.range(0)));
    wxBitmap bitmap(kWidth, kHeight, 24);
    wxMemoryDC dc(bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    for (auto _ : state) {
        Ref<ItemsControl> control(new ItemsControl);
        control->SetValue(UString("ItemsSource"), items.get());
        FrameworkElement::UpdateLayout(control.get(), gc.get(), wxRect(0, 0, kWidth, kHeight), false);
        benchmark::DoNotOptimize(control->GetItemsPanel());
        // The only reference made here is dropped while the clock is stopped; left to the end of
        // the loop body, the control's teardown would count as layout time.
        state.PauseTiming();
        control.Reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ItemsControl_GenerateAndLayout)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The reference: a native list control made, filled with the same strings and laid out.
void BM_DataViewListCtrl_AppendAndLayout(benchmark::State& state)
{
    // Formatting 100,000 strings costs time of its own, so the texts are ready before the loop and
    // a round pays for appending them only.
    const size_t count = size_t(state.range(0));
    std::vector<wxString> texts(count);
    for (size_t i = 0; i < count; ++i)
        texts[i] = wxString::Format("Take %zu", i);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(kWidth, kHeight));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    frame->SetSizer(sizer);
    frame->Show();
    SettleEvents();
    for (auto _ : state) {
        auto* list = new wxDataViewListCtrl(frame, wxID_ANY);
        list->AppendTextColumn("Take");
        // One cell for the one column; the same row is refilled for each string.
        wxVector<wxVariant> row(1);
        for (const wxString& text : texts) {
            row[0] = text;
            list->AppendItem(row);
        }
        sizer->Add(list, 1, wxEXPAND);
        frame->Layout();
        list->Update();
        state.PauseTiming();
        // Detach takes the list out of the sizer without deleting it, and Destroy then deletes it.
        // The next round's list is again the sizer's sole entry and gets the whole frame.
        sizer->Detach(list);
        list->Destroy();
        SettleEvents();
        state.ResumeTiming();
    }
    // Destroying a top-level window only schedules its deletion, so events are handled once more
    // afterwards.
    frame->Destroy();
    SettleEvents();
}
BENCHMARK(BM_DataViewListCtrl_AppendAndLayout)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A selector over SelectorItem elements (their own containers), laid out once.
Ref<Selector> MakeSelector(size_t count, Ref<N::Collection>& items)
{
    items.Reset(new N::Collection);
    for (size_t i = 0; i < count; ++i)
        items->Add(Ref<SelectorItem>(new SelectorItem).get());
    Ref<Selector> selector(new Selector);
    selector->SetValue(UString("SelectionMode"), SelectionMode::Get(SelectionMode::kExtended));
    selector->SetValue(UString("ItemsSource"), items.get());
    FrameworkElement::UpdateLayout(selector.get(), nullptr, wxRect(0, 0, kWidth, kHeight), false);
    return selector;
}

// The selection is cleared off the clock, so each timed SelectAll starts with nothing selected.
void BM_Selector_SelectAll(benchmark::State& state)
{
    Ref<N::Collection> items;
    Ref<Selector> selector = MakeSelector(size_t(state.range(0)), items);
    for (auto _ : state) {
        selector->SelectAll();
        state.PauseTiming();
        selector->ClearSelection();
        state.ResumeTiming();
    }
    // The size given here is what Complexity() fits the times against, over 1,000, 10,000 and
    // 100,000 elements.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Selector_SelectAll)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_Selector_ShiftClickRange(benchmark::State& state)
{
    Ref<N::Collection> items;
    Ref<Selector> selector = MakeSelector(size_t(state.range(0)), items);
    // The unchecked casts hold because MakeSelector adds nothing but SelectorItem elements. The
    // collection must not be empty, or GetCount() - 1 would wrap; the smallest size is 1,000,
    // where last is element 999.
    auto* first = static_cast<UIElement*>(items->Item(0));
    auto* last = static_cast<UIElement*>(items->Item(items->GetCount() - 1));
    for (auto _ : state) {
        state.PauseTiming();
        // Selecting the first element again, untimed, makes each timed call cover the same range
        // from first to last.
        selector->SelectItem(first, 0);
        state.ResumeTiming();
        selector->SelectItem(last, 4);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Selector_ShiftClickRange)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

wxIMPLEMENT_APP_NO_MAIN(GuiBenchApp);

int main(int argc, char** argv)
{
    if (!StartGuiBench(argc, argv))
        return 0;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("goal: the items control at most twice the native list's time (ratio at least 0.5)\n");
    // The names must match the registered function and its argument. The native list comes first
    // as the reference: 100 ms against our 200 ms is a ratio of 0.5, just on the goal. The ratio
    // is printed only and does not change the exit code.
    reporter.PrintRatio("10,000 strings", "BM_DataViewListCtrl_AppendAndLayout/10000",
        "BM_ItemsControl_GenerateAndLayout/10000");
    reporter.PrintRatio("100,000 strings", "BM_DataViewListCtrl_AppendAndLayout/100000",
        "BM_ItemsControl_GenerateAndLayout/100000");
    EndGuiBench();
    return 0;
}
