#include "Foundation/Prompts/Progress.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/ProgressDlg.h"
#include "Foundation/Events/ProgramEvents.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/log.h>
#include <wx/thread.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// The run's state and the current handler, under one lock: a handler that goes takes it too,
// so no reporting call uses a handler being destroyed.
std::recursive_mutex g_lock;
ProgressHandler* g_handler = nullptr;
double g_value = 0;
int g_passes = 1;
int g_pass = -1;
int g_remaining = 100;
double g_scale = 1.0;
std::atomic<bool> g_wakePending { false };
// One report at a time drives a handler that reports drive themselves.
std::recursive_mutex g_driveLock;

bool HasDisplay()
{
    wxAppConsole* app = wxAppConsole::GetInstance();
    return app && app->IsGUI();
}

// Asks the UI thread to run the driver once.
void WakeUiThread()
{
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app || g_wakePending.exchange(true))
        return;
    app->CallAfter([] {
        g_wakePending = false;
        ProcessProgressOnIdle();
    });
}

// What a reporting call does once it has recorded: a handler driven by reports is driven now, on
// this thread (the caller has let go of the run's lock); any other is left to the UI thread.
// Returns whether the run goes on.
bool Deliver(bool direct)
{
    if (direct) {
        std::lock_guard<std::recursive_mutex> drive(g_driveLock);
        ProcessProgressOnIdle();
    }
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return g_handler && g_handler->m_continue;
}

// Under the run's lock: a run that ended leaves a single pass for the next one, which would
// otherwise inherit a count that only its caller meant (an export of four passes).
void ResetPasses()
{
    g_passes = 1;
    g_pass = -1;
}

// Under the run's lock: whether the current handler is driven by reports; else the UI thread is
// woken for it.
bool Wake()
{
    if (g_handler && g_handler->IsDrivenByReports())
        return true;
    WakeUiThread();
    return false;
}

} // namespace

ConsoleProgress::ConsoleProgress(const wxString& finalMessage)
    : m_finalMessage(finalMessage)
{
}

bool ConsoleProgress::Update(int value, const wxString& message)
{
    if (value >= 1000 && message.empty()) {
        if (!m_completed) {
            m_completed = true;
            const wxString text = ToPlainText(m_finalMessage);
            wxLogMessage("%s", text.empty() ? _("Done.") : text);
        }
        return true;
    }
    if (!message.empty() && message != m_lastMessage) {
        m_lastMessage = message;
        wxLogMessage("%s", message);
    }
    return true;
}

void ConsoleProgress::Finish()
{
    delete this;
}

wxString ConsoleProgress::ToPlainText(const wxString& html)
{
    wxString text;
    wxString href;
    size_t i = 0;
    while (i < html.length()) {
        const wxUniChar c = html[i];
        if (c == '<') {
            const size_t end = html.find('>', i);
            if (end == wxString::npos)
                break;
            const wxString tag = html.substr(i + 1, end - i - 1);
            if (tag.Lower().StartsWith("a ")) {
                const size_t open = tag.find('"');
                const size_t close = open == wxString::npos ? wxString::npos : tag.find('"', open + 1);
                href = close == wxString::npos ? wxString() : tag.substr(open + 1, close - open - 1);
            } else if (tag.Lower() == "/a" && !href.empty()) {
                text << " <" << href << ">";
                href.clear();
            }
            i = end + 1;
            continue;
        }
        if (c == '&') {
            static const struct {
                const char* entity;
                char ch;
            } kEntities[] = { { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&#39;", '\'' },
                { "&apos;", '\'' } };
            bool matched = false;
            for (const auto& e : kEntities) {
                const size_t n = strlen(e.entity);
                if (html.compare(i, n, e.entity) == 0) {
                    text << e.ch;
                    i += n;
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
        }
        text << c;
        ++i;
    }
    return text;
}

ProgressHandler::ProgressHandler()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_handler = this;
}

ProgressHandler::~ProgressHandler()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (g_handler == this)
        g_handler = nullptr;
}

void SetProgressPasses(int passes)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_passes = std::max(passes, 1);
    g_pass = -1;
}

void SkipToLastPass()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_pass = g_passes - 1;
}

bool BeginProgress(int units, const wxString& /*message*/, const wxString& finalMessage)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (!g_handler) {
        if (GetPromptHooks().CreateProgressHandler)
            GetPromptHooks().CreateProgressHandler(finalMessage);
        else if (!HasDisplay())
            new ConsoleProgress(finalMessage);
        else if (wxThread::IsMain())
            new ProgressDlg(finalMessage);
    }
    if (g_passes < 2)
        g_pass = -1;
    if (g_pass < g_passes - 1)
        ++g_pass;
    g_value = double((1000 / g_passes) * g_pass);
    g_remaining = units;
    // A pass of no units moves nothing.
    g_scale = units > 0 ? 1000.0 / units : 0;
    if (g_handler) {
        g_handler->m_end = false;
        g_handler->m_continue = true;
    }
    return true;
}

bool StepProgress(int units, const wxString& message)
{
    bool direct = false;
    {
        std::lock_guard<std::recursive_mutex> lock(g_lock);
        if (!g_handler)
            return false;
        const int step = std::max(0, std::min(units, g_remaining));
        g_remaining -= step;
        g_value += step * g_scale / g_passes;
        if (g_value >= 1000)
            g_value = 999;
        if (!message.empty())
            g_handler->m_message = message;
        g_handler->m_update = true;
        direct = Wake();
    }
    return Deliver(direct);
}

bool SetProgressFraction(int position, bool backwards)
{
    bool direct = false;
    {
        std::lock_guard<std::recursive_mutex> lock(g_lock);
        if (position < 0 || !g_handler)
            return false;
        if (g_pass < 0)
            return true;
        const double base = double((g_pass * 1000) / g_passes);
        double value = position * g_scale / g_passes + base;
        if (!backwards)
            value = std::max(g_value, value);
        g_value = value >= 1000 ? 999 : value;
        g_remaining = (g_scale > 0 ? int(1000 / g_scale) : 0) - position;
        g_handler->m_update = true;
        direct = Wake();
    }
    return Deliver(direct);
}

bool EndProgress(bool force)
{
    bool direct = false;
    {
        std::lock_guard<std::recursive_mutex> lock(g_lock);
        if (!g_handler) {
            g_remaining = 0;
            const bool ended = force || g_pass >= g_passes - 1;
            if (ended)
                ResetPasses();
            return ended;
        }
        if (!g_handler->m_error)
            g_value = 1000;
        g_remaining = 0;
        if (!force && g_pass < g_passes - 1)
            return false;
        ResetPasses();
        g_handler->m_end = true;
        g_handler->m_continue = false;
        direct = Wake();
    }
    Deliver(direct);
    return true;
}

bool FinishProgress(bool force)
{
    bool direct = false;
    {
        std::lock_guard<std::recursive_mutex> lock(g_lock);
        g_value = 1000;
        g_remaining = 0;
        if (!force && g_pass < g_passes - 1)
            return false;
        ResetPasses();
        if (!g_handler)
            return false;
        g_handler->m_end = true;
        direct = Wake();
    }
    Deliver(direct);
    return true;
}

bool ProgressError(const wxString& text)
{
    bool direct = false;
    {
        std::lock_guard<std::recursive_mutex> lock(g_lock);
        if (g_handler) {
            g_handler->m_message = text;
            g_handler->m_continue = false;
            g_handler->m_update = true;
            g_handler->m_error = true;
            direct = Wake();
        }
    }
    Deliver(direct);
    if (GetPromptHooks().ShowMessage) {
        GetPromptHooks().ShowMessage(text, "Message");
    } else if (HasDisplay()) {
        // The box belongs to the UI thread; a reporting thread goes on without waiting for it,
        // so a UI thread waiting for that worker is never blocked by it.
        if (wxThread::IsMain())
            wxMessageBox(text, "Message", wxOK | wxCENTRE);
        else
            wxTheApp->CallAfter([text] { wxMessageBox(text, "Message", wxOK | wxCENTRE); });
    } else {
        fprintf(stderr, "Message: %s\n", text.utf8_str().data());
    }
    return true;
}

bool IsProgressActive()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return g_handler != nullptr;
}

double GetProgressValue()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return g_value;
}

int GetProgressPasses()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return g_passes;
}

int GetProgressPass()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return g_pass;
}

void ReleaseProgressHandler(ProgressHandler* handler)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (g_handler == handler)
        g_handler = nullptr;
}

int UpdateProgressDisplay()
{
    return 0;
}

int SetProgressRange(int, int)
{
    return 0;
}

ProgressHooks& GetProgressHooks()
{
    static ProgressHooks hooks;
    return hooks;
}

bool OpenProgressLink(const wxString& url)
{
    wxString target;
    const wxString lower = url.Lower();
    if (lower.StartsWith("http://") || lower.StartsWith("https://") || lower.StartsWith("mailto:")) {
        target = url;
    } else if (lower.StartsWith("file:///") || lower.StartsWith("file://localhost/")) {
        // A local file only, and only one that is there: the path goes to the opener, so a
        // link cannot name a program, a folder or a device.
        wxString local = url;
        if (lower.StartsWith("file://localhost/"))
            local = "file://" + url.Mid(16);
        const wxString path = wxFileSystem::URLToFileName(local).GetFullPath();
        struct stat info {};
        if (!path.empty() && stat(path.utf8_str().data(), &info) == 0 && S_ISREG(info.st_mode))
            target = path;
    }
    if (target.empty()) {
        wxLogWarning(_("Refused to open \"%s\": only web and mail links and existing files are opened."), url);
        return false;
    }
    ProgressHooks& hooks = GetProgressHooks();
    return hooks.OpenWithSystem && hooks.OpenWithSystem(target);
}

void ProcessProgressOnIdle()
{
    // A display that waits for its user runs a loop of its own, in which a queued wake-up may
    // call this again: the outer call is still acting on the run.
    thread_local bool inside = false;
    if (inside)
        return;
    inside = true;
    struct Leave {
        ~Leave() { inside = false; }
    } leave;
    // A handler driven by reports is driven one call at a time, whoever calls.
    std::unique_lock<std::recursive_mutex> drive(g_driveLock, std::defer_lock);
    if ([] {
            std::lock_guard<std::recursive_mutex> lock(g_lock);
            return g_handler && g_handler->IsDrivenByReports();
        }())
        drive.lock();
    // Displays are made and destroyed on this thread only, so the handler stays while the lock
    // is let go: a display that waits for its user (the finished state) holds up no reporting
    // thread.
    std::unique_lock<std::recursive_mutex> lock(g_lock);
    ProgressHandler* handler = g_handler;
    if (!handler)
        return;
    if (handler->m_update.exchange(false)) {
        const int value = std::min(int(g_value), 999);
        wxString message;
        message.swap(handler->m_message);
        lock.unlock();
        if (!handler->Update(value, message))
            handler->m_continue = false;
        lock.lock();
        if (g_handler != handler)
            return;
    }
    if (!handler->m_end.exchange(false))
        return;
    lock.unlock();
    if (wxAppConsole* app = wxAppConsole::GetInstance(); app && app->IsGUI())
        if (wxWindow* top = wxTheApp->GetTopWindow()) {
            wxCommandEvent ended(ProgressFinishedEvent, 0);
            top->GetEventHandler()->AddPendingEvent(ended);
        }
    if (handler->m_continue)
        handler->Update(1000, wxString());
    handler->Finish();
}
