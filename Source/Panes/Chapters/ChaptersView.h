// ChaptersView: the chapters pane ("Chapters"), docked in the centre row below the track view
// when first shown. So far the pane's window itself; the chapter rows, the picture area and
// the chapter exports come with the chapters views.
#pragma once

#include "Panes/SidePane.h"

class ChaptersView : public SidePane {
public:
    ChaptersView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
};
