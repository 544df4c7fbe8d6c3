#include "Panes/Library/SoundsView.h"

#include "Foundation/Events/ProgramEvents.h"
#include "Panes/Library/Sounds.h"

SoundsView::SoundsView(wxWindow* parent, const wxSize& size)
    : ClipboardView(parent, size, Sounds::Get(), 0)
{
    SetLabel(_("Sounds"));
    Bind(SoundSearchEvent, &SoundsView::OnSearchReply, this);
    Sounds::SetResultsTarget(this);
}

SoundsView::~SoundsView()
{
    Sounds::SetResultsTarget(nullptr);
}

void SoundsView::OnSearchReply(wxCommandEvent&)
{
    if (auto* sounds = dynamic_cast<Sounds*>(GetLibrary()))
        sounds->ShowResults();
}
