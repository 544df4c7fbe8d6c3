#include "Panes/Library/FavoritesView.h"

FavoritesView::FavoritesView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : ClipboardView(parent, size)
{
}
