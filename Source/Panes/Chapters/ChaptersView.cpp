#include "Panes/Chapters/ChaptersView.h"

ChaptersView::ChaptersView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : SidePane(parent, id, position, size, style, "ChaptersView")
{
}
