// ScrollBarEx: the scroll bar of the track and chapters views. It never keeps the keyboard focus:
// whenever the toolkit asks whether it takes the focus, the focus goes to its parent view, which
// keeps receiving the keys.
#pragma once

#include <wx/scrolbar.h>

class ScrollBarEx : public wxScrollBar {
public:
    ScrollBarEx(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
        const wxSize& size = wxDefaultSize, long style = wxSB_HORIZONTAL);

    bool AcceptsFocus() const override;
};
