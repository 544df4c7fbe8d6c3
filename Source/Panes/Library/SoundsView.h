// SoundsView: the sound library pane ("Sounds"), the clip library pane over the sound library
// (Sounds::Get), floating when first shown. Its search shows the local sounds at once and the
// online matches when the service answers: it is the one window that receives the library's
// SoundSearchEvent and SoundDownloadEvent while it exists. A result row has no sound until it is
// played or dragged: then the sound is taken from the library's folder when it was fetched
// before, else downloaded there as MP3 and decoded into the row's new file on the task worker;
// a preview that waits for it plays once the file is there (timer 764).
#pragma once

#include "Panes/ClipboardView.h"

#include <wx/timer.h>

class TaskManager;

class SoundsView : public ClipboardView {
public:
    static constexpr int kFetchTimerId = 764;

    SoundsView(wxWindow* parent, const wxSize& size);
    ~SoundsView() override;

    // A result row without a sound fetches it first, then plays as the clip library pane does.
    bool PlayClip(N::Property* item) override;
    void StopClip() override;
    void OnDragBegin(N::Property* item) override;

    // Gives the row its sound: the file of its "FileID" in the folder when the pool takes it
    // (true), else (unless this row is pending already) a new offline file for the row and the
    // download of the match's MP3 (false).
    bool FetchSound(Region* row, N::Element* match);

    // The row waiting for its download, and the local path being downloaded.
    Region* GetPendingItem() const { return m_pendingItem.get(); }
    const UString& GetLocalPath() const { return m_localPath; }

private:
    void OnSearchReply(wxCommandEvent& event);
    void OnDownloaded(wxCommandEvent& event);
    void OnFetchTimer(wxTimerEvent& event);

    UString m_localPath;
    N::Ref<Region> m_pendingItem;
    N::Ref<N::Element> m_pendingMatch;
    bool m_retried = false;
    wxTimer m_fetchTimer;
};
