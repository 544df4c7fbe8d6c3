#include "Panes/Library/FavoritesView.h"

#include "Interchange/Synchronization.h"
#include "Session/Library/Favorites.h"
#include "Session/Tracks/Region.h"

#include <wx/intl.h>
#include <wx/menu.h>

wxBEGIN_EVENT_TABLE(FavoritesView, ClipboardView)
    EVT_MENU(FavoritesView::kSendToId, FavoritesView::OnSendTo)
wxEND_EVENT_TABLE()

FavoritesView::FavoritesView(wxWindow* parent, const wxSize& size)
    : ClipboardView(parent, size, Favorites::Get(), 1)
{
    SetLabel(_("Favorites"));
}

void FavoritesView::AppendSendTo(int32_t index, wxMenu* menu)
{
    m_peerName = Synchronization::Get()->FindRecorderPeer();
    if (index < 0 || m_peerName.IsEmpty() || !menu)
        return;
    menu->Append(kSendToId, wxString::Format(_("Send to %s"), m_peerName.ToWxString()));
    menu->AppendSeparator();
}

void FavoritesView::OnSendTo(wxCommandEvent&)
{
    Clipboard* library = GetLibrary();
    if (!library)
        return;
    const Clipboard::Group* group = GetCurrentGroup() ? GetCurrentGroup() : library->GetGroup(0);
    const int32_t index = GetItemIndex();
    if (!group || index < 0 || size_t(index) >= group->GetCount())
        return;
    if (auto* clip = dynamic_cast<Region*>(group->GetItem(size_t(index))))
        Synchronization::Get()->SendToPeer(m_peerName, clip);
}
