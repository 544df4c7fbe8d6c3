#include "Transcription/Manuscript/Manuscript.h"

#include "Session/Tracks/Region.h"

Manuscript* Manuscript::s_instance = nullptr;

Manuscript::Manuscript(wxWindow* parent, const wxSize& size)
    : SidePane(parent, wxID_ANY, wxDefaultPosition, size, 0, "Manuscript")
{
    s_instance = this;
}

Manuscript::~Manuscript()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void Manuscript::ReloadInstance()
{
    if (s_instance)
        s_instance->Reload();
}

void Manuscript::Reload()
{
    ++m_reloads;
    TranscriptsChanged() = false;
    Refresh(false);
}
