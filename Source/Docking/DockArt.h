// The program's dock art: the light or dark theme's colours (chosen when it is made; the main
// window makes a new one when the appearance changes), gradient captions with a line above and
// below, grippers over the background tile, and toolbar docks tiled with it.
#pragma once

#include "Docking/DefaultDockArt.h"

class DockArt : public DefaultDockArt {
public:
    DockArt();
    ~DockArt() override;

    void DrawBackground(wxDC& dc, wxWindow* window, int orientation, const wxRect& rect) override;
    void DrawCaption(wxDC& dc, wxWindow* window, const wxString& text, const wxRect& rect,
        const PaneInfo& pane) override;
    void DrawGripper(wxDC& dc, wxWindow* window, const wxRect& rect, const PaneInfo& pane) override;
};
