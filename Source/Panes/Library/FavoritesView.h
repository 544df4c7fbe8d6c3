// FavoritesView: the favourites pane ("Favorites"), the clip library pane over the favourites
// library (Favorites::Get) in its library mode: no session files are imported and clips go to the
// track view without a group index. A clip's menu offers "Send to <peer>" when a companion
// recorder is known to the peer synchronisation; the pane remembers that peer while the menu is
// built and sends the current clip to it.
#pragma once

#include "Panes/ClipboardView.h"

class FavoritesView : public ClipboardView {
public:
    static constexpr int kSendToId = 6149;

    FavoritesView(wxWindow* parent, const wxSize& size);

    // Asks the synchronisation for the first companion recorder and remembers its name; with an
    // index of 0 or more and a name, appends "Send to <name>" (6149) and a separator.
    void AppendSendTo(int32_t index, wxMenu* menu) override;
    // The peer remembered by the last menu built (empty before the first).
    const UString& GetPeerName() const { return m_peerName; }

    // Sends the clip at the current position (its group, else the first group) to the remembered
    // peer; nothing without such a clip.
    void OnSendTo(wxCommandEvent& event);

private:
    UString m_peerName;

    wxDECLARE_EVENT_TABLE();
};
