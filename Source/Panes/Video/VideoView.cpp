#include "Panes/Video/VideoView.h"

VideoView::VideoView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : SidePane(parent, id, position, size, style, "VideoView")
{
}
