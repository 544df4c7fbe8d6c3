// QuitRequestWatch: the system's requests to end the program. GTK delivers no end-of-session
// query to the application, so the requests are the signals SIGTERM and SIGHUP (read from a
// self-pipe in the main context, so the handler runs on the UI thread) and systemd-logind's
// PrepareForShutdown on the system bus, watched while the program holds a "shutdown" delay lock:
// the system then waits with the shutdown until the program has closed and let the lock go.
// None of them can be refused. Without a system bus or logind only the signals are watched.
//
// One watch at a time (signal dispositions are process-wide). UI thread only.
#pragma once

#include <gio/gio.h>

#include <functional>

class QuitRequestWatch {
public:
    enum Reason { kSignal, kShutdown };
    using Handler = std::function<void(Reason reason)>;

    explicit QuitRequestWatch(Handler handler);
    // Puts the signal dispositions back and lets the lock go.
    ~QuitRequestWatch();
    QuitRequestWatch(const QuitRequestWatch&) = delete;
    QuitRequestWatch& operator=(const QuitRequestWatch&) = delete;

    // Installs the signal handlers and asks logind for the delay lock (the answer arrives in the
    // main context). False when another watch is running or the pipe cannot be made.
    bool Start();
    // Lets the delay lock go, once the program has closed what a shutdown would lose.
    void ReleaseShutdownLock();
    bool HoldsShutdownLock() const { return m_lockFd >= 0; }

private:
    static gboolean OnPipe(gint fd, GIOCondition condition, gpointer data);
    static void OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
        GVariant* parameters, gpointer data);
    static void OnInhibitReply(GObject* source, GAsyncResult* result, gpointer data);
    void RequestLock();

    Handler m_handler;
    bool m_started = false;
    guint m_pipeSource = 0;
    GDBusConnection* m_connection = nullptr;
    guint m_subscription = 0;
    GCancellable* m_cancel = nullptr;
    int m_lockFd = -1;
};
