// The progress functions every long operation reports through, from any thread. They keep one
// process-wide run (a value from 0 to 1000 split into passes) and drive the current display, a
// ProgressHandler; when a run begins without one, a progress dialog is made (or, when the
// prompts' hook table has CreateProgressHandler, the handler it gives; with no display at all, a
// console handler that logs). Windows are touched on the UI thread only: reporting calls record
// and wake it, and ProcessProgressOnIdle hands what they recorded to the display. A handler that
// is no window may instead be driven by every reporting call itself, on the reporting thread,
// so that it sees each step as it happens and its answer is the step's result.
#pragma once

#include <wx/string.h>

#include <atomic>

class ProgressHandler {
public:
    // Installs itself as the current handler, replacing any other.
    ProgressHandler();
    // Makes the current handler none when it is this one.
    virtual ~ProgressHandler();
    ProgressHandler(const ProgressHandler&) = delete;
    ProgressHandler& operator=(const ProgressHandler&) = delete;

    // Shows a value (0 to 1000) and a message (empty: keep the shown one); false stops the run.
    virtual bool Update(int value, const wxString& message) = 0;
    // The run has ended: the display goes.
    virtual void Finish() = 0;
    // True for a handler that is no window: each reporting call then drives it at once, on the
    // reporting thread (one call at a time), instead of waking the UI thread.
    virtual bool IsDrivenByReports() const { return false; }

    std::atomic<bool> m_end { false };
    std::atomic<bool> m_continue { true };
    std::atomic<bool> m_update { false };
    std::atomic<bool> m_error { false };
    wxString m_message; // under the progress lock
};

// Splits the run that follows into passes (a negative count counts as 1).
void SetProgressPasses(int passes);
// The next BeginProgress starts the last pass.
void SkipToLastPass();
// Starts the next pass of the given units. finalMessage is kept by a dialog made for the run.
bool BeginProgress(int units, const wxString& message, const wxString& finalMessage = wxString());
// Advances the current pass; a message replaces the shown one. False: stop.
bool StepProgress(int units, const wxString& message);
// Sets the position inside the current pass (never backwards unless allowed). False: stop.
bool SetProgressFraction(int position, bool backwards = false);
// Ends the current pass; ends the run (without its finished state) at the last pass or when
// forced. True when the run was ended.
bool EndProgress(bool force);
// As EndProgress, but a run that was not cancelled shows its finished state.
bool FinishProgress(bool force);
// Shows the failure on the display and in a message box captioned "Message".
bool ProgressError(const wxString& text);
bool IsProgressActive();
// The UI thread's driver: the application calls it when idle; the reporting calls also ask for
// it to run once.
void ProcessProgressOnIdle();
// The value of the run (0 to 1000).
double GetProgressValue();
// The pass count and the current pass (-1 before the run's first pass).
int GetProgressPasses();
int GetProgressPass();
// Makes the current handler none when it is this one (a display that goes before its end).
void ReleaseProgressHandler(ProgressHandler* handler);

// Hooks of an outside progress indicator (the transcription dialog calls them, the latter with
// a maximum of 1000): nothing shows such an indicator, so both do nothing and return 0.
int UpdateProgressDisplay();
int SetProgressRange(int value, int maximum);

// What the progress dialog reaches of higher libraries; each does nothing while unset.
struct ProgressHooks {
    // Tells every transport listener whether a track is record-armed; set while the transport
    // hub exists.
    void (*NotifyRecordArm)(bool armed) = nullptr;
    // Hands a path or an http, https or mailto URL to the desktop's opener; false when it could
    // not be started.
    bool (*OpenWithSystem)(const wxString& target) = nullptr;
};
ProgressHooks& GetProgressHooks();

// Opens the result link of a finished run: an http, https or mailto URL as it is, a file:// URL
// naming an existing regular file as that file's path. Anything else is refused with a
// warning. False when refused or when it could not be opened.
bool OpenProgressLink(const wxString& url);

// The display of a run without a user interface (the command line, tests, CI): it logs each
// pass message once and, when the run completes, the completion message as plain text (its
// links as "text <address>"). It cannot cancel; it deletes itself when the run ends.
class ConsoleProgress : public ProgressHandler {
public:
    explicit ConsoleProgress(const wxString& finalMessage);
    bool Update(int value, const wxString& message) override;
    void Finish() override;
    bool IsDrivenByReports() const override { return true; }

    // The plain form of a completion message: markup removed, entities decoded, each link as
    // "text <address>".
    static wxString ToPlainText(const wxString& html);

private:
    wxString m_finalMessage;
    wxString m_lastMessage;
    bool m_completed = false;
};
