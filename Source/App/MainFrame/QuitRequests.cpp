#include "App/MainFrame/QuitRequests.h"

#include "Foundation/Prompts/InfoDialog.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/toplevel.h>

#include <gtk/gtk.h>

namespace {

// Cancels the modal runs of dialogs that no marker can close: wx dialogs run modally, and the
// toolkit's own dialogs (message boxes, the system's choosers), which answer as if dismissed.
// True when any modal dialog was still running.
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
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        GtkWidget* widget = GTK_WIDGET(item->data);
        if (GTK_IS_DIALOG(widget) && gtk_window_get_modal(GTK_WINDOW(widget)) && gtk_widget_get_visible(widget)) {
            running = true;
            gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_DELETE_EVENT);
        }
    }
    g_list_free(windows);
    return running;
}

// Messages logged since the last idle pass wait there for a message box, and so does any message
// logged while the program closes: such a box would wait for a press no one gives, after every
// modal run was already ended, and the program would never end. The boxes' target leaves the
// log chain unflushed; the chained target (the standard error) has every message already and
// keeps getting them.
void DropMessageBoxes()
{
    auto* chain = dynamic_cast<wxLogChain*>(wxLog::GetActiveTarget());
    if (!chain || !dynamic_cast<wxLogGui*>(chain->GetOldLog()))
        return;
    wxLog* boxes = chain->GetOldLog();
    chain->DetachOldLog();
    delete boxes;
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
    DropMessageBoxes();
    ModalDialogMarker::CloseByForce();
    Continue();
}

void QuitRequests::Continue()
{
    m_timer.Stop();
    if (!m_pending)
        return;
    const bool modalRunning = CancelModalDialogs();
    // The top window closes only from the main loop: a modal run still on the stack (a wx one,
    // or the toolkit's own loop of a message box) would otherwise return into windows that are
    // gone.
    wxEventLoopBase* main = wxTheApp ? wxTheApp->GetMainLoop() : nullptr;
    const bool nested = (main && wxEventLoopBase::GetActive() != main) || g_main_depth() > 1;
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
