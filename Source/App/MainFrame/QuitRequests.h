// QuitRequests: what the program does when the system asks it to end (SIGTERM, SIGHUP, or
// logind's shutdown notice, see QuitRequestWatch). Such a request cannot be refused: the
// registered modal dialog (ModalDialogMarker) is closed by force, any other modal run (the
// system's file choosers, message boxes) is cancelled, and once the main loop runs again the top window is
// closed by force, which keeps the session (the close writes the crash backup); then the
// shutdown lock goes. Messages waiting for a message box, and those logged while the program
// ends, go to the standard error alone. A request never stops halfway: while a modal run is still ending it is
// carried on by a short timer.
#pragma once

#include "Platform/QuitRequestWatch.h"

#include <wx/timer.h>

class QuitRequests : public wxEvtHandler {
public:
    QuitRequests();
    ~QuitRequests() override;

    // Starts watching; false when the watch could not start (another one runs).
    bool Start();
    // Handles a request as if the system had made it.
    void Request(QuitRequestWatch::Reason reason);
    bool IsPending() const { return m_pending; }
    bool HoldsShutdownLock() const { return m_watch.HoldsShutdownLock(); }

private:
    // Ends what modal runs it can; closes the top window once none is left.
    void Continue();
    void OnTimer(wxTimerEvent& event);

    QuitRequestWatch m_watch;
    wxTimer m_timer;
    bool m_pending = false;
};
