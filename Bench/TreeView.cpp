// The tree view at sizes: expanding one row of 10,000 children (generation and layout) against a
// wxTreeCtrl appending and expanding the same 10,000 labels in the same run (goal: at most twice
// its time; only the rows in view are measured); and, in a tree of 100,000 mapped rows,
// ContainerFromItem plus one Down step (focus, selection, layout and a 1920 x 1080 render into a
// wxBitmap), within the 16.7 ms frame budget.
// Needs a display (run it under xvfb-run).
#include "GuiBench.h"
#include "RatioReporter.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Lists/TreeView.h"
#include "UI/Controls/Lists/TreeViewItem.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Layout/Panel.h"
#include "UI/Visuals/Layout/VirtualizingStackPanel.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/treectrl.h>
#include <wx/wx.h>

using N::Property;
using N::Ref;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The order of the members matters: the bitmap is made first, the memory DC draws into it and the
// graphics context draws on the DC. They are destroyed in the opposite order, so neither drawing
// object outlives what it draws on.
struct Canvas {
    Canvas() : bitmap(kWidth, kHeight, 24), dc(bitmap), gc(wxGraphicsContext::Create(dc)) { }
    wxBitmap bitmap;
    wxMemoryDC dc;
    std::unique_ptr<wxGraphicsContext> gc;
    const wxRect frame { 0, 0, kWidth, kHeight };
};

// One top row whose own items are the labels.
Ref<TreeView> TreeWithOneRow(const Ref<N::Collection>& labels, TreeViewItem*& row)
{
    Ref<TreeView> tree(new TreeView);
    Ref<TreeViewItem> parent(new TreeViewItem);
    parent->SetValue(UString("Header"), Ref<Property>(new Property("Takes")).get());
    parent->SetValue(UString("ItemsSource"), labels.get());
    Ref<N::Collection> top(new N::Collection);
    top->Add(parent.get());
    tree->SetValue(UString("ItemsSource"), top.get());
    // A borrowed pointer: the caller may use the row only while it holds the tree, since the local
    // reference to it ends with this function.
    row = parent.get();
    return tree;
}

void BM_TreeView_ExpandRow(benchmark::State& state)
{
    const Ref<N::Collection> labels = TakeStrings(size_t(state.range(0)));
    Canvas canvas;
    for (auto _ : state) {
        // Building the tree and laying it out with the row still closed is left out of the time.
        // What is measured is the expansion and the one layout that follows it.
        state.PauseTiming();
        TreeViewItem* row = nullptr;
        Ref<TreeView> tree = TreeWithOneRow(labels, row);
        FrameworkElement::UpdateLayout(tree.get(), canvas.gc.get(), canvas.frame, false);
        state.ResumeTiming();
        row->SetValue(UString("IsExpanded"), N::GetTrue());
        FrameworkElement::UpdateLayout(tree.get(), canvas.gc.get(), canvas.frame, true);
        benchmark::DoNotOptimize(row->GetItemsPanel());
        state.PauseTiming();
        // All 10,000 children have to exist in the panel, yet no more than 200 may be realised.
        // The first test catches rows that were not generated, the second a panel that has lost
        // its virtualisation and would be measuring rows out of view.
        if (!row->GetItemsPanel() || row->GetItemsPanel()->GetChildren()->GetCount() != labels->GetCount())
            state.SkipWithError("the row's children were not made");
        // Only the rows in view (and a few around them) are measured.
        else if (auto* panel = dynamic_cast<VirtualizingStackPanel*>(row->GetItemsPanel());
                 !panel || panel->GetRealisedCount() > 200)
            state.SkipWithError("rows out of view were measured");
        // Released while the timer is paused, so taking down 10,000 rows is not measured. The
        // timer has to run again before the next pass, which begins by pausing it.
        tree.Reset();
        state.ResumeTiming();
    }
}
// The argument becomes part of the reported name, BM_TreeView_ExpandRow/10000, which main uses to
// find the time. A new size here or on the native benchmark needs the same change there.
BENCHMARK(BM_TreeView_ExpandRow)->Arg(10000)->Unit(benchmark::kMillisecond);

// The reference: the native tree control appending the labels under one row and expanding it.
void BM_wxTreeCtrl_AppendAndExpand(benchmark::State& state)
{
    const size_t count = size_t(state.range(0));
    // The labels are formatted before the loop, so the native side is timed on the control's work
    // and not on the formatting of text.
    std::vector<wxString> texts(count);
    for (size_t i = 0; i < count; ++i)
        texts[i] = wxString::Format("Take %zu", i);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(800, 600));
    frame->Show();
    SettleEvents();
    for (auto _ : state) {
        // The control is made inside the timed part, and its destruction is paused out below. The
        // frame is shared by all passes and is already on screen.
        auto* tree = new wxTreeCtrl(frame, wxID_ANY, wxDefaultPosition, frame->GetClientSize());
        const wxTreeItemId root = tree->AddRoot("Takes");
        for (const wxString& text : texts)
            tree->AppendItem(root, text);
        tree->Expand(root);
        tree->Update();
        state.PauseTiming();
        // false counts the direct children only, which here are all the labels.
        if (tree->GetChildrenCount(root, false) != count)
            state.SkipWithError("the native tree lost labels");
        tree->Destroy();
        SettleEvents();
        state.ResumeTiming();
    }
    // wxWidgets deletes a top-level window later, from its event handling, so the events are
    // settled once more after this call.
    frame->Destroy();
    SettleEvents();
}
BENCHMARK(BM_wxTreeCtrl_AppendAndExpand)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TreeView_FindAndDownStep(benchmark::State& state)
{
    const size_t count = size_t(state.range(0));
    const Ref<N::Collection> labels = TakeStrings(count);
    Canvas canvas;
    Ref<TreeView> tree(new TreeView);
    tree->SetValue(UString("ItemsSource"), labels.get());
    tree->SetValue(UString("Width"), Ref<Property>(new Property(double(kWidth))).get());
    tree->SetValue(UString("Height"), Ref<Property>(new Property(double(kHeight))).get());
    // The first layout and render are done before the loop, so the steps are measured on a tree
    // that has already been shown.
    FrameworkElement::UpdateLayout(tree.get(), canvas.gc.get(), canvas.frame, false);
    FrameworkElement::RenderRoot(tree.get(), canvas.gc.get(), canvas.frame);
    if (tree->GetMappedCount() != count) {
        state.SkipWithError("not every row is mapped");
        return;
    }
    Keyboard::Focus(tree->ContainerFromItem(labels->Item(0)));
    // The index of the row that has the focus. It goes up by one with each Down key, and the check
    // after the loop relies on that.
    size_t at = 0;
    for (auto _ : state) {
        // On the last row a Down key has nowhere to go. With 100,000 rows the focus returns to row
        // 0 once it has reached row 99,999, outside the measured time.
        if (at + 1 >= count) {
            state.PauseTiming();
            Keyboard::Focus(tree->ContainerFromItem(labels->Item(0)));
            at = 0;
            state.ResumeTiming();
        }
        // Looks up the middle row, 50,000 of 100,000, which is out of view while the focus is near
        // the top. The step itself does not use the result, hence DoNotOptimize.
        benchmark::DoNotOptimize(tree->ContainerFromItem(labels->Item(count / 2)));
        Keyboard::ProcessKeyEvent(new KeyEventArgs(&Keyboard::KeyDownEvent, WXK_DOWN));
        FrameworkElement::UpdateLayout(tree.get(), canvas.gc.get(), canvas.frame, true);
        FrameworkElement::RenderRoot(tree.get(), canvas.gc.get(), canvas.frame);
        ++at;
    }
    // One check covers all the steps since the focus was last on row 0: after 250 of them it has
    // to be on row 250, and a single missed step would leave it short.
    if (Keyboard::GetFocusedElement() != tree->ContainerFromItem(labels->Item(at)))
        state.SkipWithError("the Down key did not move to the next row");
    // Takes the focus off the row before the tree goes out of scope at the end of the function.
    Keyboard::Focus(nullptr);
}
BENCHMARK(BM_TreeView_FindAndDownStep)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

// Defines the application class for wxWidgets without its usual main, so that the main below can
// run the benchmarks itself.
wxIMPLEMENT_APP_NO_MAIN(GuiBenchApp);

int main(int argc, char** argv)
{
    if (!StartGuiBench(argc, argv))
        return 0;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("goal: expanding at most twice the native tree's time (ratio at least 0.5); a step under 16.7 ms\n");
    // The reference comes first: the ratio is its time over ours, so 20 ms for the native tree and
    // 40 ms here give 0.5, just within the goal.
    reporter.PrintRatio("10,000 children", "BM_wxTreeCtrl_AppendAndExpand/10000", "BM_TreeView_ExpandRow/10000");
    EndGuiBench();
    return 0;
}
