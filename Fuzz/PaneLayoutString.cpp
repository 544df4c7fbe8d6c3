// Feeds arbitrary text to the pane manager's layout string reader (as the saved "EditLayout2"
// preference would), writes the layout string back and lays out the result in spacer-only mode
// on a window of no size: no text may crash, hang or overflow the reader or the layout.
#include "Docking/PaneDockArt.h"
#include "Docking/Manager/PaneManager.h"

#include <wx/app.h>
#include <wx/init.h>

#include <cstddef>
#include <cstdint>

namespace {

// The metrics of the program's art at scale 1; a fuzz run has no display to draw on.
class MetricsOnlyArt : public PaneDockArt {
public:
    int GetMetric(int id) const override
    {
        switch (id) {
        case PaneArtSashSize: return 3;
        case PaneArtCaptionSize: return 22;
        case PaneArtGripperSize: return 7;
        case PaneArtButtonSize: return 14;
        default: return 0;
        }
    }
    void SetFont(int, const wxFont&) override { }
    wxFont GetFont(int) const override { return wxNullFont; }
    wxColour GetColour(int) const override { return wxColour(); }
    void SetColour(int, const wxColour&) override { }
    void DrawSash(wxDC&, wxWindow*, int, const wxRect&) override { }
    void DrawBackground(wxDC&, wxWindow*, int, const wxRect&) override { }
    void DrawCaption(wxDC&, wxWindow*, const wxString&, const wxRect&, const PaneInfo&) override { }
    void DrawGripper(wxDC&, wxWindow*, const wxRect&, const PaneInfo&) override { }
    void DrawBorder(wxDC&, wxWindow*, const wxRect&, const PaneInfo&) override { }
    void DrawPaneButton(wxDC&, wxWindow*, int, int, const wxRect&, const PaneInfo&) override { }
};

// No display here: one of the test screen's size stands in, so that the cascade of off-screen
// floating frames is exercised.
bool OnScreen(const wxPoint& point)
{
    return point.x >= 0 && point.y >= 0 && point.x < 1600 && point.y < 1000;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The manager's hint fade timer needs the application's traits.
    static const bool initialised = wxInitialize();
    if (!initialised)
        return 0;
    PaneManager::SetPointOnDisplayFunction(OnScreen);
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);

    PaneManager manager(nullptr, 201);
    MetricsOnlyArt* art = new MetricsOnlyArt;
    manager.SetArtProvider(art);
    for (const char* name : { "EditView", "Manuscript", "Toolbar" }) {
        PaneInfo info;
        info.name = name;
        manager.AddPane(nullptr, info);
    }

    if (manager.LoadPerspective(text, false))
        manager.LoadPerspective(manager.SavePerspective(), false);

    LayoutPartArray parts;
    PaneDockArray docks;
    wxSizer* sizer = manager.BuildLayout(manager.GetAllPanes(), docks, parts, true);
    sizer->SetDimension(0, 0, 0, 0);
    for (LayoutPart* part : parts)
        delete part;
    for (PaneDock* dock : docks)
        delete dock;
    delete sizer;
    delete art;
    return 0;
}
