#include "App/QuitRequests.h"

#include "Foundation/Prompts/InfoDialog.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>

namespace {

// Cancels the modal runs of dialogs that no marker can close (the system's choosers); true when
// any modal dialog was still running.
bool CancelModalDialogs()
{
    bool running = false;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsModal()) {
            running = true;
            dialog->EndModal(wxID_CANCEL);
        }
    }
    return running;
}

} // namespace

QuitRequests::QuitRequests()
    : m_watch([this](QuitRequestWatch::Reason reason) { Request(reason); })
    , m_timer(this)
{
    Bind(wxEVT_TIMER, &QuitRequests::OnTimer, this);
}

QuitRequests::~QuitRequests()
{
    m_timer.Stop();
}

bool QuitRequests::Start()
{
    return m_watch.Start();
}

void QuitRequests::Request(QuitRequestWatch::Reason)
{
    if (m_pending)
        return;
    m_pending = true;
    ModalDialogMarker::CloseByForce();
    Continue();
}

void QuitRequests::Continue()
{
    m_timer.Stop();
    if (!m_pending)
        return;
    const bool modalRunning = CancelModalDialogs();
    wxEventLoopBase* main = wxTheApp ? wxTheApp->GetMainLoop() : nullptr;
    const bool nested = main && wxEventLoopBase::GetActive() != main;
    // The top window closes only from the main loop: a modal run still on the stack would
    // otherwise return into windows that are gone.
    if (modalRunning || nested || ModalDialogMarker::Get()) {
        m_timer.StartOnce(50);
        return;
    }
    m_pending = false;
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr)
        top->Close(true);
    // The request came from outside the toolkit's events: the idle pass that deletes the closed
    // window (and so ends the main loop) has to be asked for.
    wxWakeUpIdle();
    m_watch.ReleaseShutdownLock();
}

void QuitRequests::OnTimer(wxTimerEvent&)
{
    Continue();
}
