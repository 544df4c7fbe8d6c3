// One live step of a sash drag in the main window's layout: the pointer moves a few pixels over
// the sash between two side panes, the manager applies the resize, lays every pane out again
// and the frame is drawn into a memory DC, as each motion event of a drag does. The frame is
// 1920 x 1000 with the main window's six panes (two toolbars, the track view, levels, pool and
// markers) and four side panes, all plain windows. Goal: under 2 ms a step, so that the sash
// follows the mouse. Needs a display (run under xvfb-run with a screen of at least 1920 x 1000).
#include "GuiBench.h"

#include "Docking/DockArt.h"
#include "Docking/Manager/PaneManager.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/wx.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1000;

class MainLayout : public wxFrame {
public:
    MainLayout()
        : wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(kWidth, kHeight))
        , manager(this, 0xCF)
    {
        manager.SetArtProvider(new DockArt);
        AddToolbar("MainToolbar", PaneDirectionTop, 0, wxSize(900, 34));
        AddToolbar("Transport", PaneDirectionBottom, 0, wxSize(700, 34));
        Add("TrackView", PaneDirectionCentre, 0, 0, wxSize(800, 600));
        Add("Levels", PaneDirectionRight, 0, 0, wxSize(120, 500));
        Add("Pool", PaneDirectionLeft, 0, 0, wxSize(260, 400));
        Add("Markers", PaneDirectionBottom, 0, 0, wxSize(600, 160));
        Add("Favorites", PaneDirectionRight, 1, 0, wxSize(240, 300));
        Add("Clock", PaneDirectionRight, 1, 1, wxSize(240, 200));
        Add("Chapters", PaneDirectionLeft, 1, 0, wxSize(220, 300));
        Add("Colours", PaneDirectionLeft, 1, 1, wxSize(220, 200));
        SetClientSize(kWidth, kHeight);
    }

    ~MainLayout() override
    {
        manager.UnInit();
        delete manager.GetArtProvider();
    }

    void Add(const wxString& name, int direction, int layer, int position, const wxSize& best)
    {
        PaneInfo info;
        info.name = name;
        info.caption = name;
        info.direction = direction;
        info.layer = layer;
        info.position = position;
        info.best_size = best;
        manager.AddPane(new wxWindow(this, wxID_ANY, wxDefaultPosition, best), info);
    }

    void AddToolbar(const wxString& name, int direction, int position, const wxSize& best)
    {
        PaneInfo info;
        info.name = name;
        info.direction = direction;
        info.position = position;
        info.best_size = best;
        info.state = (info.state | PaneInfo::Toolbar | PaneInfo::Gripper)
            & ~(PaneInfo::Caption | PaneInfo::CloseButton | PaneInfo::PaneBorder);
        manager.AddPane(new wxWindow(this, wxID_ANY, wxDefaultPosition, best), info);
    }

    void Mouse(wxEventType type, const wxPoint& at)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.m_leftDown = type != wxEVT_LEFT_UP;
        event.SetEventObject(this);
        GetEventHandler()->ProcessEvent(event);
    }

    PaneManager manager;
};

void Settle() { SettleEvents(20, 5); }

// Presses the sash between the two right-hand side panes and moves it up and down by 3 pixels a
// step, so the panes stay in range however long it runs. Each step is a motion event (the live
// resize and the layout pass) and the draw into the memory DC; with paint, the window's pending
// paint is also flushed at once, as if the event loop painted after every motion event.
void RunSashSteps(benchmark::State& state, bool paint)
{
    auto* frame = new MainLayout;
    frame->Show();
    Settle();
    frame->manager.Update();
    Settle();

    const LayoutPart* sash = nullptr;
    for (const LayoutPart* part : frame->manager.GetParts())
        if (part->kind == LayoutPart::PaneSash && part->pane && part->pane->name == "Favorites")
            sash = part;
    if (!sash) {
        state.SkipWithError("no sash between the side panes");
        frame->Destroy();
        return;
    }
    const wxPoint press(sash->rect.x + sash->rect.width / 2, sash->rect.y + sash->rect.height / 2);
    frame->Mouse(wxEVT_LEFT_DOWN, press);
    if (frame->manager.GetAction() != PaneManager::ActionResize) {
        state.SkipWithError("the press did not start a resize");
        frame->Destroy();
        return;
    }

    wxBitmap bitmap(kWidth, kHeight, 24);
    wxMemoryDC dc(bitmap);
    int step = 0;
    for (auto _ : state) {
        const int offset = (step++ % 40 < 20 ? step % 20 : 20 - step % 20) * 3;
        frame->Mouse(wxEVT_MOTION, press + wxPoint(0, offset));
        frame->manager.Render(&dc);
        if (paint)
            frame->Update();
    }
    const int upper = frame->manager.GetPane("Favorites").rect.height;
    frame->Mouse(wxEVT_LEFT_UP, press);
    if (upper <= 0)
        state.SkipWithError("the sash step laid nothing out");
    frame->Destroy();
    Settle();
}

void BM_LiveSashStep(benchmark::State& state)
{
    RunSashSteps(state, false);
}
BENCHMARK(BM_LiveSashStep)->Unit(benchmark::kMillisecond);

// The step with the window painted on the display after it: the layout pass leaves the painting
// to the event loop, which paints at most once a display frame however many steps came.
void BM_LiveSashStepPainted(benchmark::State& state)
{
    RunSashSteps(state, true);
}
BENCHMARK(BM_LiveSashStepPainted)->Unit(benchmark::kMillisecond);

// The pieces of a step, to see where its time goes: drawing the parts into a memory DC, the
// layout pass alone (which only invalidates the changed pane windows and the managed window),
// and the sizer arithmetic of a layout on copies, without any window.
void BM_Render(benchmark::State& state)
{
    auto* frame = new MainLayout;
    frame->Show();
    Settle();
    frame->manager.Update();
    Settle();
    wxBitmap bitmap(kWidth, kHeight, 24);
    wxMemoryDC dc(bitmap);
    for (auto _ : state)
        frame->manager.Render(&dc);
    frame->Destroy();
    Settle();
}
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond);

void BM_LayoutPass(benchmark::State& state)
{
    auto* frame = new MainLayout;
    frame->Show();
    Settle();
    frame->manager.Update();
    Settle();
    int step = 0;
    for (auto _ : state) {
        frame->manager.GetPane("Favorites").proportion = 100000 + (step++ % 2) * 3000;
        frame->manager.Update();
    }
    frame->Destroy();
    Settle();
}
BENCHMARK(BM_LayoutPass)->Unit(benchmark::kMillisecond);

void BM_LayoutOnCopies(benchmark::State& state)
{
    auto* frame = new MainLayout;
    frame->Show();
    Settle();
    frame->manager.Update();
    Settle();
    int step = 0;
    for (auto _ : state) {
        frame->manager.GetPane("Favorites").proportion = 100000 + (step++ % 2) * 3000;
        PaneInfoArray panes;
        PaneDockArray docks;
        LayoutPartArray parts;
        PaneManager::CloneLayoutState(frame->manager.GetAllPanes(), frame->manager.GetDocks(), panes, docks);
        wxSizer* sizer = frame->manager.BuildLayout(panes, docks, parts, true);
        sizer->SetDimension(0, 0, kWidth, kHeight);
        delete sizer;
        for (LayoutPart* part : parts)
            delete part;
        for (PaneDock* dock : docks)
            delete dock;
        for (PaneInfo* pane : panes)
            delete pane;
    }
    frame->Destroy();
    Settle();
}
BENCHMARK(BM_LayoutOnCopies)->Unit(benchmark::kMillisecond);

} // namespace

wxIMPLEMENT_APP_NO_MAIN(GuiBenchApp);

int main(int argc, char** argv)
{
    if (!StartGuiBench(argc, argv))
        return 0;
    std::printf("goal: under 2 ms a step\n");
    benchmark::RunSpecifiedBenchmarks();
    EndGuiBench();
    return 0;
}
