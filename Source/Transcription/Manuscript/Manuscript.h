// Manuscript: the manuscript pane, where the transcripts of the session's regions are read and
// edited as one text. There is at most one; the main window docks it below the track view and
// destroys it when the user closes it. So far the pane's window and its reload.
#pragma once

#include "Panes/SidePane.h"

class ManuscriptWriter;

class Manuscript : public SidePane {
public:
    Manuscript(wxWindow* parent, const wxSize& size);
    ~Manuscript() override;

    // The pane while it exists, else null.
    static Manuscript* GetInstance() { return s_instance; }
    // Reloads the pane's content when the pane exists; otherwise nothing happens.
    static void ReloadInstance();
    // Takes up the session's transcripts again and clears the process-wide reload flag.
    void Reload();
    // Walks the transcripts of the current session's tracks in time order and hands their
    // chapters, speaker turns, paragraphs and words to the writer (Export/ManuscriptWalk.cpp).
    // Needs no pane. True when the walk ended with a time above 0 still open.
    static bool WriteTo(ManuscriptWriter* writer);

    // How often the pane reloaded (tests).
    int GetReloadCount() const { return m_reloads; }

private:
    static Manuscript* s_instance;
    int m_reloads = 0;
};
