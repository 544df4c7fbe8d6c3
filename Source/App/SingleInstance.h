// One running program per user: the first launch holds a wxSingleInstanceChecker and listens on
// a Unix socket in "$XDG_RUNTIME_DIR/quillstone" (the folder 0700, the socket 0600); a later
// launch with a document or URL sends it there (paths made absolute against its own working
// folder) and ends. Only connections from the same user (SO_PEERCRED) are read, and only
// documents and URLs are taken from them (ForwardedMessage). The first instance queues each item
// to its top window as the start-up events do and raises the window.
#pragma once

#include <wx/string.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class wxSingleInstanceChecker;

// False in a run that found another instance of the program running; such a run (a
// command-line export) leaves the crash backup to the first.
bool& IsFirstInstance();

class SingleInstance {
public:
    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the per-user lock; true when no other instance holds it. Then Listen serves it.
    bool Claim();
    // Starts the listening thread; false when the socket cannot be made safely (then later
    // launches run on their own).
    bool Listen();
    // Sends the items to the running instance and waits for its answer; false when none took
    // them.
    static bool Send(const std::vector<std::string>& items);
    // "$XDG_RUNTIME_DIR/quillstone/instance"; empty without XDG_RUNTIME_DIR.
    static std::string SocketPath();
    // The items of a command line to hand over (argument 1 when it is a document or URL, made
    // absolute against the working folder); false when this run must be a process of its own
    // ("-VST", "-Export", "-Publish").
    static bool ItemsToForward(int argc, const char* const* argv, std::vector<std::string>& items);

private:
    void Serve();
    void Handle(int connection);

    std::unique_ptr<wxSingleInstanceChecker> m_checker;
    int m_listener = -1;
    int m_wake[2] = { -1, -1 };
    std::thread m_thread;
};
