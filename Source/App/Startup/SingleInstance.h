// One running program per home folder: the first launch holds a wxSingleInstanceChecker and
// listens on a Unix socket, both in "$XDG_RUNTIME_DIR/quillstone" (the folder 0700, the socket
// 0600) and both named after the home folder (ScopeName), so a launch only ever talks to the
// program that holds its own lock, and two homes of one user each keep their own program. A
// later launch with a document or URL sends it there (paths made absolute against its own
// working folder) and ends; it talks only to a socket of this user's in a folder of this user's.
// Only connections from the same user (SO_PEERCRED) are read, and only documents and URLs are
// taken from them (ForwardedMessage). The first instance queues each item to its top window as
// the start-up events do and raises the window.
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

    // Takes the lock of this home; true when no other instance holds it. Then Listen serves it.
    bool Claim();
    // Starts the listening thread; false when the socket cannot be made safely (then later
    // launches run on their own).
    bool Listen();
    // Sends the items to the running instance and waits for its answer; false when none took
    // them.
    static bool Send(const std::vector<std::string>& items);
    // "instance-" and the home folder's device and inode in hex ("instance-<dev>-<inode>").
    static std::string ScopeName();
    // "$XDG_RUNTIME_DIR/quillstone/" + ScopeName(); empty without XDG_RUNTIME_DIR. The lock is
    // that path + ".lock".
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
