// ColourView: the colour pane ("Colours"), docked on the main window's right when first shown,
// whose swatches colour the track view's selected regions. So far the pane's window itself; the
// swatches come with the colour pane.
#pragma once

#include "Panes/SidePane.h"

class ColourView : public SidePane {
public:
    ColourView(wxWindow* parent, const wxSize& size);
};
