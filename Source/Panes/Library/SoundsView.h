// SoundsView: the sound library pane ("Sounds"), the clip library pane over the sound library
// (Sounds::Get), floating when first shown. Its search shows the local sounds at once and the
// online matches when the service answers: it is the one window that receives the library's
// SoundSearchEvent while it exists.
#pragma once

#include "Panes/ClipboardView.h"

class SoundsView : public ClipboardView {
public:
    SoundsView(wxWindow* parent, const wxSize& size);
    ~SoundsView() override;

private:
    void OnSearchReply(wxCommandEvent& event);
};
