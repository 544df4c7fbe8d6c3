// A data grid of 5 text columns over many rows. Building it and its first layout (the rows, their
// cells and bindings, one measure and arrange in a 1920 x 1080 view) is measured against
// wxDataViewListCtrl given the same rows and columns (appending them and laying out its window);
// goal: at most twice its time at 100,000 rows. One vertical scroll step (the offset, the layout
// pass, drawing the 1920 x 1080 view into a bitmap) is measured at 1,000, 10,000 and 100,000 rows;
// goal: within the 16.7 ms frame budget. Needs a display (run it under xvfb-run).
#include "GuiBench.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Xml/XmlElementParser.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include "UI/Controls/DataGrid/DataGrid.h"
#include "UI/Controls/DataGrid/DataGridRowsPresenter.h"
#include "UI/Controls/Presenters/ScrollViewer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <wx/dataview.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/wx.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kColumns = 5;
// The scroll benchmark adds this to the vertical offset once per iteration.
constexpr double kWheelStep = 40;

// The paths c0 to c4 must match the value names that MakeItems sets on each item. The four fixed
// widths add up to 1100 and the last column takes the remaining width through 1*, where the
// wxDataViewListCtrl side has a fixed 800.
const char kMarkup[] = R"(<DataGrid>
  <DataGrid.Columns>
    <DataGridTextColumn Header="Title" Width="400"><DataGridTextColumn.Binding><Binding Path="c0"/></DataGridTextColumn.Binding></DataGridTextColumn>
    <DataGridTextColumn Header="Artist" Width="300"><DataGridTextColumn.Binding><Binding Path="c1"/></DataGridTextColumn.Binding></DataGridTextColumn>
    <DataGridTextColumn Header="Album" Width="300"><DataGridTextColumn.Binding><Binding Path="c2"/></DataGridTextColumn.Binding></DataGridTextColumn>
    <DataGridTextColumn Header="Length" Width="100"><DataGridTextColumn.Binding><Binding Path="c3"/></DataGridTextColumn.Binding></DataGridTextColumn>
    <DataGridTextColumn Header="Notes" Width="1*"><DataGridTextColumn.Binding><Binding Path="c4"/></DataGridTextColumn.Binding></DataGridTextColumn>
  </DataGrid.Columns>
</DataGrid>)";

// Both sides take their cell text from here, so they show the same strings: row 7, column 2 gives
// "Row 7 field 2".
std::string CellText(int row, int column) { return "Row " + std::to_string(row) + " field " + std::to_string(column); }

// The rows as data items, made before the timed part on both sides.
N::Ref<N::Collection> MakeItems(int rows)
{
    N::Ref<N::Collection> items(new N::Collection);
    // Built once outside the loop, so the five names are not constructed again for every row.
    const UString names[kColumns] = { UString("c0"), UString("c1"), UString("c2"), UString("c3"), UString("c4") };
    for (int i = 0; i < rows; ++i) {
        N::Ref<N::Element> item(new N::Element(N::GetElementType()));
        for (int c = 0; c < kColumns; ++c)
            item->SetValue(names[c], N::Ref<N::Property>(new N::Property(CellText(i, c).c_str())).get());
        items->Add(item.get());
    }
    return items;
}

N::Ref<DataGrid> MakeGrid(N::Collection* items)
{
    XmlElementParser parser;
    // The size leaves out the literal's terminating null. A failed parse returns an empty
    // reference, which Scene and its users have to check for.
    if (!parser.ParseBuffer("grid.xml", sizeof(kMarkup) - 1, kMarkup))
        return N::Ref<DataGrid>();
    // The cast gives null when the root element is not a DataGrid, hence the test before the items
    // are set.
    N::Ref<DataGrid> grid = N::Ref<DataGrid>::Share(dynamic_cast<DataGrid*>(parser.GetRoot()));
    if (grid)
        grid->SetValue(UString("ItemsSource"), items);
    return grid;
}

// A grid laid out once in a 1920 x 1080 bitmap.
struct Scene {
    // Without a grid the layout is skipped and the scene stays constructed, so a failed parse
    // shows up later as zero rows or a null viewer.
    explicit Scene(N::Collection* items)
        : grid(MakeGrid(items)), bitmap(kWidth, kHeight, 24), dc(bitmap), gc(wxGraphicsContext::Create(dc))
    {
        if (grid)
            FrameworkElement::UpdateLayout(grid.get(), gc.get(), client, false);
    }
    // The grid is released while the binding engine still exists, and only then is the engine
    // destroyed. Destroy is a static call, not tied to this scene, so the benchmarks keep one
    // Scene alive at a time.
    ~Scene()
    {
        gc.reset();
        grid.Reset();
        DataBindEngine::Destroy();
    }
    // Climbs from the panel that holds the rows to the ScrollViewer around it. Returns null if the
    // grid, its panel or that ancestor is missing.
    ScrollViewer* Viewer() const
    {
        Panel* rows = grid ? grid->GetItemsPanel() : nullptr;
        return rows ? dynamic_cast<ScrollViewer*>(rows->FindAncestor(GetScrollViewerType())) : nullptr;
    }
    // Needs a grid, as it does not test for one. The scroll benchmark calls it only after finding
    // a viewer, which implies a grid.
    void Draw() { FrameworkElement::RenderRoot(grid.get(), gc.get(), client); }

    // The members are initialised in this order: the memory DC needs the bitmap, and the graphics
    // context is created from the DC.
    N::Ref<DataGrid> grid;
    wxBitmap bitmap;
    wxMemoryDC dc;
    std::unique_ptr<wxGraphicsContext> gc;
    const wxRect client { 0, 0, kWidth, kHeight };
};

void BM_BuildAndLayout_DataGrid(benchmark::State& state)
{
    const int rows = int(state.range(0));
    N::Ref<N::Collection> items = MakeItems(rows);
    size_t shown = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            // The inner block ends after the time has been recorded, so destroying the scene is
            // not counted.
            Scene scene(items.get());
            Panel* panel = scene.grid ? scene.grid->GetItemsPanel() : nullptr;
            // Stays 0 if the grid, its panel or the child collection is missing, which the check
            // after the loop reports as an error.
            shown = panel && panel->GetChildren() ? panel->GetChildren()->GetCount() : 0;
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    if (shown != size_t(rows))
        state.SkipWithError("the grid did not show every row");
}
BENCHMARK(BM_BuildAndLayout_DataGrid)->Arg(100000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The reference: the same rows and columns appended to a wxDataViewListCtrl in a 1920 x 1080
// frame, then its window laid out and updated.
void BM_BuildAndLayout_wxDataViewListCtrl(benchmark::State& state)
{
    const int rows = int(state.range(0));
    std::vector<std::vector<wxString>> texts(static_cast<size_t>(rows), std::vector<wxString>(size_t { kColumns }));
    // The strings are converted before the clock starts, so the timed part only appends them.
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < kColumns; ++c)
            texts[size_t(i)][size_t(c)] = wxString::FromUTF8(CellText(i, c).c_str());
    unsigned shown = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto* frame = new wxFrame(nullptr, wxID_ANY, "grid", wxDefaultPosition, wxSize(kWidth, kHeight));
        auto* list = new wxDataViewListCtrl(frame, wxID_ANY);
        const int widths[kColumns] = { 400, 300, 300, 100, 800 };
        const char* headers[kColumns] = { "Title", "Artist", "Album", "Length", "Notes" };
        for (int c = 0; c < kColumns; ++c)
            list->AppendTextColumn(headers[c], wxDATAVIEW_CELL_INERT, widths[c]);
        // One vector serves all rows, since its five values are overwritten before each
        // AppendItem.
        wxVector<wxVariant> values(kColumns);
        for (int i = 0; i < rows; ++i) {
            for (int c = 0; c < kColumns; ++c)
                values[size_t(c)] = texts[size_t(i)][size_t(c)];
            list->AppendItem(values);
        }
        frame->Show();
        frame->Layout();
        list->Update();
        // Handles the events that showing the frame has queued, so that work falls inside the
        // measured time.
        wxTheApp->Yield(true);
        shown = list->GetItemCount();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // The time is already set, so the teardown is not measured. A frame's deletion is
        // deferred, and the Yield after it lets pending work run before the next iteration builds
        // another frame.
        frame->Destroy();
        wxTheApp->Yield(true);
    }
    if (shown != unsigned(rows))
        state.SkipWithError("the list did not take every row");
}
BENCHMARK(BM_BuildAndLayout_wxDataViewListCtrl)->Arg(100000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ScrollStep_DataGrid(benchmark::State& state)
{
    N::Ref<N::Collection> items = MakeItems(int(state.range(0)));
    Scene scene(items.get());
    ScrollViewer* viewer = scene.Viewer();
    const double scrollable = viewer ? N::Property::ToDouble(viewer->GetValue(UString("ScrollableHeight"))) : 0;
    // Written as a negation so that NaN is refused too. A missing viewer counts as 0 and also ends
    // here, before anything dereferences it.
    if (!(scrollable > 0)) {
        state.SkipWithError("nothing to scroll");
        return;
    }
    // The first draw happens outside the loop, so its one-off costs stay out of the step time.
    scene.Draw();
    const UString offsetName("VerticalOffset");
    double offset = 0;
    for (auto _ : state) {
        offset += kWheelStep;
        // Goes back to the top once past the end: with a scrollable height of 100 the offsets run
        // 40, 80, 0, 40.
        if (offset > scrollable)
            offset = 0;
        viewer->SetValue(offsetName, N::Ref<N::Property>(new N::Property(offset)).get());
        FrameworkElement::UpdateLayout(scene.grid.get(), scene.gc.get(), scene.client, true);
        scene.Draw();
    }
    // Checks that the last offset reached the presenter through the layout pass. The offsets are
    // whole multiples of 40, exact in a double, so comparing with != is sound.
    FrameworkElement* presenter = viewer->GetPresenter();
    if (!presenter || N::Property::ToDouble(presenter->GetValue(offsetName)) != offset)
        state.SkipWithError("the presenter did not follow the offset");
}
BENCHMARK(BM_ScrollStep_DataGrid)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

// Defines the application object without a main function, because this program has its own below.
wxIMPLEMENT_APP_NO_MAIN(GuiBenchApp);

int main(int argc, char** argv)
{
    if (!StartGuiBench(argc, argv))
        return 0;
    // The goals are only printed for the reader; the exit code does not depend on the measured
    // times.
    std::printf("goals: building and the first layout at most twice wxDataViewListCtrl's time; a scroll step "
                "under 16.7 ms\n");
    benchmark::RunSpecifiedBenchmarks();
    EndGuiBench();
    return 0;
}
