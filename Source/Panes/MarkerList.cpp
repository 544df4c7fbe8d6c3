#include "Panes/MarkerList.h"

MarkerList::MarkerList(wxWindow* parent, wxWindowID id, const wxSize& size)
    : SidePane(parent, id, wxDefaultPosition, size, 0, "MarkerList")
{
}
