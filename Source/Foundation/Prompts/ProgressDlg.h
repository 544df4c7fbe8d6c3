// ProgressDlg: the progress dialog that a run gets when it begins without another display. It is
// the toolkit's generic progress dialog (Cancel, application-modal, elapsed time) plus the run's
// final message and a link line under the message: when the run completes, Cancel becomes
// "Close", the message reads "Done." and the link (taken from the final message's anchor) shows
// the result, and the dialog stays until the user closes it. Made, updated, finished and
// destroyed on the UI thread only.
#pragma once

#include "Foundation/Prompts/Progress.h"

#include <wx/progdlg.h>

class wxHyperlinkCtrl;
class wxHyperlinkEvent;

class ProgressDlg : public wxGenericProgressDialog, public ProgressHandler {
public:
    // The window id of the link line.
    static constexpr int kLinkId = 5105;

    // On the application's top window, with the run's final message (may be empty).
    explicit ProgressDlg(const wxString& finalMessage);
    // Tells the transport's listeners that no track is record-armed any more.
    ~ProgressDlg() override;

    // The toolkit's own form (with its skip flag) stays callable.
    using wxGenericProgressDialog::Update;
    // A value of 1000 with an empty message is the run's completion: the finished state, shown
    // modally until the user closes it (a second completion does nothing). Any other value is
    // shown as it is, at most 999. False once the user pressed Cancel.
    bool Update(int value, const wxString& message) override;
    // The run has ended: no handler is current any more, the dialog hides and a close request
    // queued to itself destroys it.
    void Finish() override;
    // The finished state's modal wait; none when a close request came before it began.
    int ShowModal() override;

    wxHyperlinkCtrl* GetLink() const { return m_link; }
    bool IsFinished() const { return m_finished; }

    // The link of a final message: when it holds "<a" after its first character, the label is
    // the text between the first ">" and the next "<" (entities decoded), the address the text
    // between the first two double quotes. False when there is no such anchor.
    static bool ParseLink(const wxString& finalMessage, wxString& label, wxString& url);

    wxString m_finalMessage;

private:
    void OnClose(wxCloseEvent& event);
    void OnLink(wxHyperlinkEvent& event);

    wxHyperlinkCtrl* m_link = nullptr;
    bool m_finished = false;
    // Within the toolkit's completion (its display update, then its modal wait).
    bool m_completing = false;
    // Closed within the completion before its modal wait began.
    bool m_closedBeforeWait = false;

    wxDECLARE_EVENT_TABLE();
};
