// SoundsView: the sound library pane ("Sounds"), a clip library pane over the sounds found in
// the online library and the local one, floating when first shown. So far the pane's window
// itself; the search and its results come with the sound library.
#pragma once

#include "Panes/ClipboardView.h"

class SoundsView : public ClipboardView {
public:
    SoundsView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);
};
