// Reads the fuzzer's bytes as a session file through the session reader and draws the result
// in a track view, at the whole session's zoom and at a close zoom, into a memory bitmap: stored
// colours, fades, envelopes and lengths of any value must draw without a sanitizer report, and
// hit tests and edit-point searches over the same view must answer without one.
// Needs a display (scripts/test runs the targets under xvfb-run).
#include "AudioFiles/Markers/Markers.h"
#include "Engine/Transport/CommandCenter.h"
#include "Session/Document/Session.h"
#include "TrackView/State/TrackView.h"

#include <wx/app.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/log.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

class FuzzApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

struct Scene {
    std::unique_ptr<CommandCenter> hub = std::make_unique<CommandCenter>();
    wxFrame* frame = nullptr;
    TrackView* view = nullptr;
};

Scene* g_scene = nullptr;

void DrawOnce(TrackView* view)
{
    wxBitmap bitmap(640, 360, 24);
    wxMemoryDC memory(bitmap);
    wxGCDC dc(memory);
    view->Draw(dc, wxRect(0, 0, 640, 360));
}

// Asks the view what lies under a grid of its points, with and without Shift, and for the edit
// points both ways from a few times: every stored value must give a zone without a report.
void ProbeOnce(TrackView* view)
{
    for (int y = 0; y < 360; y += 3)
        for (int x = 0; x < 640; x += 3) {
            N::Element* object = nullptr;
            view->HitTest(x, y, (x / 3 + y / 3) % 2 == 0, &object);
        }
    const int length = Session::GetCurrent()->GetLength();
    for (int time : { INT_MIN, -1, 0, length / 3, length / 2, length, INT_MAX }) {
        view->FindNextEdge(-1, time, false);
        view->FindNextEdge(-1, time, true);
        view->FindNextEdge(0, time, false);
    }
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(FuzzApp);

// Fontconfig keeps the fonts the toolkit looked up for the life of the process; those caches
// are not this target's leaks. The files the last input read stay in the process's pool, which
// is never destroyed, so they are still held at exit and need no suppression.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("GDK_BACKEND", "x11", 0);
    if (!wxEntryStart(*argc, *argv) || !wxTheApp || !wxTheApp->CallOnInit())
        return 0;
    g_scene = new Scene;
    g_scene->frame = new wxFrame(nullptr, wxID_ANY, "Fuzz");
    g_scene->view = new TrackView(g_scene->frame, wxID_ANY, wxDefaultPosition, wxSize(640, 360), 0, nullptr);
    g_scene->frame->SetClientSize(640, 360);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!g_scene)
        return 0;
    wxLogNull quiet;
    Session* session = Session::GetCurrent();
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);
    if (!session->LoadFromStream(text))
        return 0;
    TrackView* view = g_scene->view;
    view->ResetView(false);
    view->Zoom(false, true, false, 0);
    DrawOnce(view);
    ProbeOnce(view);
    for (int i = 0; i < 12; ++i)
        view->Zoom(true, false, false, 200);
    DrawOnce(view);
    ProbeOnce(view);
    return 0;
}
