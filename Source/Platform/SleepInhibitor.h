// SleepInhibitor: keeps the computer awake through systemd-logind on the system bus. While
// inhibited, the descriptor of an Inhibit("sleep:idle", "Quillstone", "Playing or recording",
// "block") lock is held; lifting closes it, which ends the lock. Without a system bus or logind
// nothing happens and nothing is reported.
//
// UI thread only. The call is made without waiting; its answer arrives in the main context, and
// a lock granted after the inhibition was lifted again is closed at once.
#pragma once

#include <gio/gio.h>

class SleepInhibitor {
public:
    SleepInhibitor() = default;
    ~SleepInhibitor();
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    // Asks for the lock (once) or lets it go.
    void SetInhibited(bool on);
    bool IsInhibited() const { return m_wanted; }
    // Whether a lock descriptor is held now.
    bool HoldsLock() const { return m_fd >= 0; }

private:
    static void OnReply(GObject* source, GAsyncResult* result, gpointer data);
    void CloseLock();

    GDBusConnection* m_connection = nullptr;
    bool m_connectionTried = false;
    bool m_wanted = false;
    bool m_pending = false;
    int m_fd = -1;
    // Cancels the call in flight when the inhibitor goes away before its answer.
    GCancellable* m_cancel = nullptr;
};
