/*
 * Decides by a lock which process is the first for a home folder, and carries documents from later
 * launches to it over a Unix socket. In the first process Listen starts a thread that runs Serve;
 * each connection goes through Handle, which checks the sender, reads the message, answers and
 * passes the items to the UI thread by Deliver. Send is the other end and uses no object state.
 * Claim must succeed before Listen, since Listen removes whatever socket lies at the path.
 */
#include "App/Startup/SingleInstance.h"

#include "App/Startup/ForwardedMessage.h"
#include "App/MainFrame/MainFrame.h"
#include "Foundation/Events/ProgramEvents.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Limits each wait for more bytes, not the whole message; a sender that keeps sending may take
// longer.
constexpr int kReadTimeoutMs = 2000;
constexpr int kAnswerTimeoutMs = 5000;

bool FillAddress(sockaddr_un& address, const std::string& path)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path must leave room for its closing zero, which the copy below includes; a longer one
    // is refused, not cut short.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The folder of the socket, made when missing; it must be a real folder of this user that no
// one else may enter.
bool PrepareFolder(const std::string& folder)
{
    if (MakeDirectory(wxString::FromUTF8(folder), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    // lstat does not follow a symbolic link, so a link to a folder fails the S_ISDIR test even
    // when its target would pass.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return false;
    if ((info.st_mode & 0077) != 0 && chmod(folder.c_str(), 0700) != 0)
        return false;
    return true;
}

// The folder of the socket and the lock; empty without XDG_RUNTIME_DIR.
std::string InstanceFolder()
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return std::string();
    return std::string(runtime) + "/quillstone";
}

// Whether the folder is one PrepareFolder made or accepted: this user's, no one else may enter.
bool IsPrivateFolder(const std::string& folder)
{
    struct stat info;
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid()
        && (info.st_mode & 0077) == 0;
}

// Waits until one of the asked events comes. A signal restarts the wait with the full timeout. The
// end of the other side's data also counts as POLLIN; read then returns 0.
bool WaitFor(int fd, short events, int timeoutMs)
{
    pollfd entry { fd, events, 0 };
    int result;
    do
        result = poll(&entry, 1, timeoutMs);
    while (result < 0 && errno == EINTR);
    return result > 0 && (entry.revents & events);
}

// Called on the listening thread, while windows belong to the UI thread: CallAfter moves the work
// there. The items are captured by copy because the caller's vector is gone by the time the call
// runs, and the top window is looked up only then.
void Deliver(const std::vector<std::string>& items)
{
    wxTheApp->CallAfter([items] {
        wxWindow* top = wxTheApp->GetTopWindow();
        if (!top)
            return;
        for (const std::string& item : items) {
            const wxString text = wxString::FromUTF8(item);
            wxCommandEvent event(text.Contains("://") ? wxEventType(OpenURLEvent) : wxEventType(OpenFileEvent), 0);
            event.SetString(text);
            wxPostEvent(top, event);
        }
        if (auto* frame = wxDynamicCast(top, wxTopLevelWindow)) {
            frame->Show();
            frame->Iconize(false);
            frame->Raise();
        }
    });
}

} // namespace

bool& IsFirstInstance()
{
    static bool first = true;
    return first;
}

SingleInstance::SingleInstance() = default;

// Stops the thread before closing the descriptors it polls. The poll in Serve has no timeout, so a
// byte in the pipe wakes it; a connection being handled is finished first. The socket file is
// removed while m_checker still holds the lock, as members are destroyed after this body, so it
// cannot be the socket of a next instance.
SingleInstance::~SingleInstance()
{
    if (m_thread.joinable()) {
        const char byte = 0;
        if (write(m_wake[1], &byte, 1) < 0) {
        }
        m_thread.join();
    }
    if (m_listener >= 0) {
        close(m_listener);
        unlink(SocketPath().c_str());
    }
    for (int fd : m_wake)
        if (fd >= 0)
            close(fd);
}

std::string SingleInstance::ScopeName()
{
    // The home folder itself, however its path is spelled: the device and inode of what HOME
    // names. A home that cannot be looked at is named by its path.
    const std::string home = wxGetHomeDir().utf8_string();
    struct stat info;
    // The longest name takes 9 + 16 + 1 + 16 characters and a zero, 43 bytes.
    char name[64];
    if (stat(home.c_str(), &info) == 0) {
        // Device 0x801 and inode 0x20002 give "instance-801-20002". The "p" in the other form
        // keeps hashed names apart from these, as "p" is no hex digit.
        snprintf(name, sizeof name, "instance-%llx-%llx", (unsigned long long)info.st_dev,
            (unsigned long long)info.st_ino);
    } else {
        // FNV-1a of the path.
        uint64_t hash = 14695981039346656037ull;
        for (const unsigned char c : home)
            hash = (hash ^ c) * 1099511628211ull;
        snprintf(name, sizeof name, "instance-p%016llx", (unsigned long long)hash);
    }
    return name;
}

std::string SingleInstance::SocketPath()
{
    const std::string folder = InstanceFolder();
    return folder.empty() ? std::string() : folder + "/" + ScopeName();
}

bool SingleInstance::Claim()
{
    m_checker = std::make_unique<wxSingleInstanceChecker>();
    // The lock lies beside the socket and names the same home, so that the program holding the
    // lock is the one listening there. Without a runtime folder there is no socket: the lock
    // then lies in the home folder.
    const std::string folder = InstanceFolder();
    bool created;
    if (!folder.empty() && PrepareFolder(folder))
        created = m_checker->Create(wxString::FromUTF8(ScopeName() + ".lock"), wxString::FromUTF8(folder));
    else
        created = m_checker->Create("quillstone-" + wxGetUserId() + ".lock");
    // When the lock cannot be made at all, the run counts as the first, so the program still
    // starts.
    if (!created)
        return true;
    return !m_checker->IsAnotherRunning();
}

bool SingleInstance::Listen()
{
    const std::string path = SocketPath();
    sockaddr_un address;
    if (!FillAddress(address, path) || !PrepareFolder(path.substr(0, path.rfind('/'))))
        return false;
    // We hold the lock: a socket left there is a crashed run's.
    unlink(path.c_str());
    m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return false;
    // bind creates the socket file, and the mask makes it 0600 from the start rather than only
    // after the chmod. The mask belongs to the whole process, so it is put back at once.
    const mode_t old = umask(0177);
    const bool bound = bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    umask(old);
    if (!bound || chmod(path.c_str(), 0600) != 0 || listen(m_listener, 8) != 0 || pipe2(m_wake, O_CLOEXEC) != 0) {
        close(m_listener);
        m_listener = -1;
        return false;
    }
    // Started last: the thread uses m_listener and m_wake without a lock, which holds because both
    // are set by now and stay unchanged until the destructor has joined it.
    m_thread = std::thread([this] { Serve(); });
    return true;
}

void SingleInstance::Serve()
{
    for (;;) {
        pollfd entries[2] = { { m_listener, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
        if (poll(entries, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Looked at before the listener, so a request to stop wins over waiting connections.
        if (entries[1].revents)
            return;
        if (!(entries[0].revents & POLLIN))
            continue;
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Handle(connection);
        close(connection);
    }
}

// Serves one connection; the caller closes it. Any failure before the answer returns silently, and
// the sender, getting no 'K', reports that nothing was taken.
void SingleInstance::Handle(int connection)
{
    ucred peer {};
    socklen_t length = sizeof peer;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer
        || peer.uid != getuid())
        return;
    std::string message;
    char buffer[4096];
    // The message has no total length in front: it ends when the sender shuts down its writing
    // side and read returns 0. Once the size passes kMaxBytes the loop stops too, and
    // ForwardedMessage::Read refuses the message for its size.
    while (message.size() <= ForwardedMessage::kMaxBytes) {
        if (!WaitFor(connection, POLLIN, kReadTimeoutMs))
            return;
        const ssize_t got = read(connection, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return;
        if (got == 0)
            break;
        message.append(buffer, size_t(got));
    }
    std::vector<std::string> items;
    if (!ForwardedMessage::Read(message.data(), message.size(), items))
        return;
    // Answered before delivery: 'K' means the message was accepted, not that a document has
    // opened. If the answer cannot be written nothing is delivered, so a sender that then carries
    // on by itself does not get its document opened twice.
    const char answer = 'K';
    if (write(connection, &answer, 1) != 1)
        return;
    Deliver(items);
}

bool SingleInstance::Send(const std::vector<std::string>& items)
{
    const std::string message = ForwardedMessage::Write(items);
    sockaddr_un address;
    const std::string path = SocketPath();
    // The sender only inspects the folder; unlike PrepareFolder it neither creates it nor changes
    // its mode.
    if (message.empty() || !FillAddress(address, path) || !IsPrivateFolder(InstanceFolder()))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool sent = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // Only this user's program is told anything.
    ucred peer {};
    socklen_t length = sizeof peer;
    sent = sent && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer
        && peer.uid == getuid();
    // send may take only part of the message, so the loop goes on from what was taken.
    // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end the
    // process.
    for (size_t at = 0; sent && at < message.size();) {
        const ssize_t put = send(fd, message.data() + at, message.size() - at, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        sent = put > 0;
        at += sent ? size_t(put) : 0;
    }
    char answer = 0;
    // Shutting down the writing side tells the reader the message is complete; without it the
    // reader would wait until its timeout.
    sent = sent && shutdown(fd, SHUT_WR) == 0 && WaitFor(fd, POLLIN, kAnswerTimeoutMs) && read(fd, &answer, 1) == 1
        && answer == 'K';
    close(fd);
    return sent;
}

bool SingleInstance::ItemsToForward(int argc, const char* const* argv, std::vector<std::string>& items)
{
    items.clear();
    // The whole line is searched, since a document may stand before the switch, as in "song
    // -Export out".
    for (int i = 1; i < argc; ++i) {
        if (!argv[i])
            continue;
        if (std::strcmp(argv[i], "-VST") == 0 || std::strcmp(argv[i], "-Export") == 0
            || std::strcmp(argv[i], "-Publish") == 0)
            return false;
    }
    // True with no items still sends a message, which only brings the running window to the front.
    if (argc < 2 || !argv[1] || argv[1][0] == '-' || argv[1][0] == '\0')
        return true;
    const std::string item = argv[1];
    if (ForwardedMessage::IsUrl(item)) {
        items.push_back(item);
        return true;
    }
    wxString path = wxString::FromUTF8(item);
    if (path.StartsWith("~"))
        path = wxGetHomeDir() + path.Mid(1);
    // Made absolute here because the receiver has its own working folder: "a/../song" started in
    // /home/u becomes "/home/u/song".
    wxFileName file(path);
    file.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE, wxGetCwd());
    items.push_back(file.GetFullPath().utf8_string());
    return true;
}
