// FavoritesView: the favourites pane ("Favorites"), the clip library pane over the favourites
// library, which the main window docks on its right when first shown. So far the pane's window
// itself; the favourites list and its commands come with the favourites.
#pragma once

#include "Panes/ClipboardView.h"

class FavoritesView : public ClipboardView {
public:
    FavoritesView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
};
