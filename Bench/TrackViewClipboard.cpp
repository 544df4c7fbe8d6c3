// The track view's clipboard commands on the benchmark session of TrackViewScene.h (24 tracks,
// 2,000 regions): Cut of a time selection across all tracks covering the middle third of the
// session, the undo of that cut, and Copy of the whole session across all tracks. Goal: under
// 50 ms each, so that a key press never stalls. No other program does this job, so there is no
// reference to run beside it. Needs a display (run it under xvfb-run).
#include "TrackViewScene.h"

#include "TrackView/Commands/TrackCommand.h"

#include <benchmark/benchmark.h>
#include <wx/cmdproc.h>

using namespace TrackViewBench;

namespace {

Scene* s_scene = nullptr;

void Command(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(s_scene->view);
    s_scene->view->ProcessWindowEvent(event);
}

// A time selection over [from, to) on every track.
void SelectAllTracks(int from, int to)
{
    TrackView* view = s_scene->view;
    view->SelectTrack(0, 0, false, false, false, false);
    view->SetMarkIn(-1);
    view->SetMarkOut(-1);
    view->SetMarkIn(from);
    view->SetMarkOut(to);
    view->SelectTrack(int(Session::GetCurrent()->GetTracks().size()) - 1, wxMOD_SHIFT, false, false, true, false);
}

void SelectMiddleThird()
{
    const int length = Session::GetCurrent()->GetLength();
    SelectAllTracks(length / 3, 2 * length / 3);
}

size_t SessionRegions()
{
    size_t n = 0;
    for (const Track* track : Session::GetCurrent()->GetTracks())
        n += track->size();
    return n;
}

void BM_CutThirdAllTracks(benchmark::State& state)
{
    const size_t before = SessionRegions();
    SelectMiddleThird();
    for (auto _ : state) {
        Command(5031);
        state.PauseTiming();
        state.counters["clip_regions"] = double(s_scene->view->GetViewClip()->GetRegions().size());
        Command(wxID_UNDO);
        // The undo gives the selection back for the next cut.
        wxYield();
        state.ResumeTiming();
    }
    if (SessionRegions() != before || !s_scene->view->AreAllTracksSelected())
        state.SkipWithError("the undo did not give the session back");
}

void BM_UndoCutThirdAllTracks(benchmark::State& state)
{
    const size_t before = SessionRegions();
    SelectMiddleThird();
    for (auto _ : state) {
        state.PauseTiming();
        Command(5031);
        wxYield();
        state.ResumeTiming();
        Command(wxID_UNDO);
    }
    if (SessionRegions() != before)
        state.SkipWithError("the undo did not give the session back");
}

void BM_CopyWholeSession(benchmark::State& state)
{
    SelectAllTracks(0, Session::GetCurrent()->GetLength());
    for (auto _ : state)
        Command(wxID_COPY);
    state.counters["clip_regions"] = double(s_scene->view->GetViewClip()->GetRegions().size());
    if (s_scene->view->GetViewClip()->GetRegions().size() != SessionRegions())
        state.SkipWithError("the copy missed regions");
}

} // namespace

BENCHMARK(BM_CutThirdAllTracks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoCutThirdAllTracks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyWholeSession)->Unit(benchmark::kMillisecond);

wxIMPLEMENT_APP_NO_MAIN(GuiBenchApp);

int main(int argc, char** argv)
{
    return RunWithScene(argc, argv, "50 ms per command", s_scene);
}
