// The update worker's jobs: the check, the download with its signature, and the hand-over of the
// package to the desktop's installer. They run on the update worker (UpdateThread), the install
// also on the main window's teardown, and report only through the module's values (UpdateState);
// the dialog's timer and the pollers show and store what they leave.
#include "App/Update/AutoUpdateDialog.h"

#include "App/Update/PackageSignature.h"
#include "App/Update/UpdateReply.h"
#include "App/Update/UpdateState.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Network/CurlExchange.h"
#include "Foundation/Network/DownloadTask.h"
#include "Foundation/Network/HttpConnection.h"
#include "Foundation/Network/HttpRequest.h"
#include "Foundation/Text/ProductInfo.h"
#include "Platform/DesktopServices.h"
#include "Platform/SystemInfo.h"

#include <wx/intl.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kReplyLimit = 32768;
constexpr size_t kPiece = 32768;
// A detached Ed25519 signature is 64 bytes; anything much longer is no signature.
constexpr size_t kSignatureLimit = 1024;

wxDateTime Now()
{
    return GetUpdateHooks().Now ? GetUpdateHooks().Now() : wxDateTime::Now();
}

// The update service's address as a connection names it: the host text (with a port of its own)
// and 443 for https, 80 for http.
struct ServerAddress {
    wxString host;
    int port = 0;
};

bool ParseServer(const wxString& url, ServerAddress& address)
{
    const wxString lower = url.Lower();
    wxString rest;
    bool secure = true;
    if (!lower.StartsWith("https://", &rest)) {
        if (!lower.StartsWith("http://", &rest))
            return false;
        secure = false;
    }
    const wxString host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty() || host.find_first_of("@ \t\r\n\\") != wxString::npos)
        return false;
    // The name without the port: "[::1]" keeps its brackets.
    wxString name = host;
    wxString port;
    if (host[0] == '[') {
        const size_t close = host.find(']');
        if (close == wxString::npos)
            return false;
        name = host.substr(0, close + 1);
        port = host.substr(close + 1);
    } else if (const size_t colon = host.find(':'); colon != wxString::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon);
    }
    if (!port.empty()) {
        unsigned long number = 0;
        if (port[0] != ':' || port.length() < 2 || !port.substr(1).ToULong(&number) || number == 0 || number > 65535)
            return false;
    }
    // Plain http carries no protection: only the loopback servers of tests get it.
    if (!secure && name != "127.0.0.1" && name != "[::1]")
        return false;
    address.host = host;
    address.port = secure ? 443 : 80;
    return true;
}

// Copies up to limit body bytes.
std::string ReadBody(HttpRequest& request, size_t limit)
{
    std::string body(limit, '\0');
    size_t total = 0;
    while (total < limit) {
        const size_t count = request.Read(&body[total], limit - total);
        if (count == 0)
            break;
        total += count;
    }
    body.resize(total);
    return body;
}

// The package file in a folder of its own (mkdtemp under the cache folder, 0700), created new
// with mode 0600 and never through a link. Unless kept, the file and its folder go with the
// object, so a failed, cancelled or unverified download leaves nothing behind.
class PackageFile {
public:
    PackageFile() = default;
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;
    ~PackageFile()
    {
        if (m_file)
            fclose(m_file);
        if (m_keep)
            return;
        if (!m_path.empty())
            unlink(m_path.c_str());
        if (!m_folder.empty())
            rmdir(m_folder.c_str());
    }

    // False with errno set when the folder or the file could not be made.
    bool Create(const UString& name)
    {
        const UString cache = GetUserCacheFolder(true);
        if (cache.IsEmpty()) {
            errno = ENOENT;
            return false;
        }
        std::string folder = std::string(cache.c_str()) + "/update-XXXXXX";
        if (!mkdtemp(folder.data()))
            return false;
        m_folder = folder;
        const std::string path = folder + "/" + name.c_str();
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        m_path = path;
        m_file = fdopen(fd, "wb");
        if (!m_file) {
            const int error = errno;
            close(fd);
            errno = error;
            return false;
        }
        return true;
    }

    FILE* GetFile() const { return m_file; }
    const std::string& GetPath() const { return m_path; }

    // Forces the written package to disk and closes it; false with errno set when that failed.
    bool Close()
    {
        bool written = fflush(m_file) == 0 && fsync(fileno(m_file)) == 0;
        const int error = errno;
        written = fclose(m_file) == 0 && written;
        m_file = nullptr;
        if (!written && error)
            errno = error;
        return written;
    }

    void Keep() { m_keep = true; }

private:
    std::string m_folder;
    std::string m_path;
    FILE* m_file = nullptr;
    bool m_keep = false;
};

// Keeps a request attached to the module's values while a job waits on it, so that Cancel and the
// teardown can end it at once. Made after the request and gone before it.
class AttachedRequest {
public:
    AttachedRequest(HttpRequest& request, bool user)
        : m_request(request)
    {
        UpdateState::Get().AttachRequest(&m_request, user);
    }
    ~AttachedRequest() { UpdateState::Get().DetachRequest(&m_request); }
    AttachedRequest(const AttachedRequest&) = delete;
    AttachedRequest& operator=(const AttachedRequest&) = delete;

private:
    HttpRequest& m_request;
};

// A downloaded package lies in a folder of its own (PackageFile), which goes with it.
void RemovePackage(const std::string& path)
{
    unlink(path.c_str());
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        rmdir(path.substr(0, slash).c_str());
}

} // namespace

bool AutoUpdateDialog::IsAllowedServer(const wxString& url)
{
    ServerAddress address;
    return ParseServer(url, address);
}

void AutoUpdateDialog::CheckForUpdate(int mode)
{
    UpdateState& state = UpdateState::Get();
    state.SetStatusText(wxString());
    const UpdateState::Settings settings = state.GetSettings();
    int status = CurlExchange::ErrorUnsupportedUrl;
    bool answered = false;
    // A 200 reply came whose body is no update reply.
    bool unreadable = false;
    ServerAddress server;
    if (ParseServer(settings.server, server)) {
        HttpSession session;
        HttpConnection connection(&session, server.host, server.port);
        HttpRequest request(connection, "GET", "/updatecheck", false);
        const AttachedRequest attached(request, mode >= 0);
        // Four fields, each ended by "|": the version, an empty one where other programs name the
        // computer and the user (nothing of either leaves the machine), the system, the language.
        request.SetHeader("User-Agent",
            GetProductVersion().ToWxString() + "|" + "|" + GetOSVersionString().ToWxString() + "|" + settings.language
                + "|");
        request.Send();
        status = request.GetStatus();
        std::string body;
        if (status == 200)
            body = ReadBody(request, kReplyLimit);
        // A cancelled check answered nothing, whatever had arrived.
        if (status == 200 && !request.IsCancelled()) {
            state.checkDue = false;
            const UpdateReply reply = ReadUpdateReply(body.data(), body.size());
            if (reply.parsed) {
                answered = true;
                wxString notes;
                if (reply.isUpdate) {
                    // A package elsewhere than on the update server is not offered.
                    state.SetUpdateUri(IsSafePackageUri(reply.uri) ? reply.uri : wxString());
                    notes = reply.notes;
                    if (mode == -1 && !notes.empty()) {
                        if (state.automatic)
                            state.updateFound = true;
                        else {
                            // In manual mode a background check only records its date.
                            notes.clear();
                            state.SetUpdateUri(wxString());
                        }
                    }
                }
                if (mode >= 0 && notes.empty())
                    notes = _("No update available at this time.");
                state.SetStatusText(notes);
            } else {
                unreadable = true;
            }
            // Any 200 reply counts as an answered check, whatever its body.
            const wxDateTime now = Now();
            if (mode >= 0)
                state.SetLastManualCheck(now);
            state.SetLastCheck(now);
            state.MarkDatesToStore(mode >= 0);
        }
    }
    if (!answered && mode >= 0 && state.busy) {
        if (unreadable)
            state.SetStatusText(_("Failed to check for update: the server's reply could not be read."));
        else
            state.SetStatusText(wxString::Format(_("Failed to check for update (Code: %d)"), status));
    }
    // The background check never set the busy flag; clearing it would stop the user's work.
    if (mode >= 0)
        state.busy = false;
}

void AutoUpdateDialog::DownloadUpdate()
{
    UpdateState& state = UpdateState::Get();
    state.SetStatusText(wxString());
    const UpdateState::Settings settings = state.GetSettings();
    const wxString uri = state.GetUpdateUri();
    const wxString agent = GetProductVersion().ToWxString() + "|" + GetOSVersionString().ToWxString() + "|";
    long code = CurlExchange::ErrorUnsupportedUrl;
    // Why the download failed, when a code would not say it.
    wxString failure;
    bool complete = false;
    bool verified = false;
    PackageFile package;
    ServerAddress server;
    if (!ParseServer(settings.server, server) || !IsSafePackageUri(uri)) {
        code = CurlExchange::ErrorBadUrl;
    } else if (!package.Create(DownloadTask::FileNameFromUrl(UString(uri)))) {
        code = errno;
    } else {
        HttpSession session;
        HttpConnection connection(&session, server.host, server.port);
        {
            HttpRequest request(connection, "GET", uri, false);
            const AttachedRequest attached(request, true);
            request.SetHeader("User-Agent", agent);
            // The body goes straight to the file; Read then only counts it.
            request.SetOutputFile(package.GetFile());
            request.Send();
            const int status = request.GetStatus();
            code = status;
            if (status == 200) {
                const uint64_t length = request.GetContentLength();
                const bool announced = request.HasContentLength();
                std::vector<char> piece(kPiece);
                uint64_t received = 0;
                size_t count = kPiece;
                while (state.busy && count == kPiece && received <= length) {
                    count = request.Read(piece.data(), kPiece);
                    received += count;
                    state.progress = int(double(received) / double(length + 1) * 1000.0);
                }
                complete = announced && received == length && !request.IsCancelled();
                if (!complete)
                    failure = _("Failed to download update: the package arrived incomplete.");
            }
            // The request goes first: nothing is written to the file after this.
        }
        if (complete && !package.Close()) {
            complete = false;
            code = errno;
        }
        if (complete && state.busy) {
            HttpRequest request(connection, "GET", uri + ".sig", false);
            const AttachedRequest attached(request, true);
            request.SetHeader("User-Agent", agent);
            request.Send();
            const int status = request.GetStatus();
            if (status != 200) {
                complete = false;
                code = status;
                // Without its signature a package is never offered.
                failure = status == 404 || status == 410
                    ? _("Failed to download update: the package has no signature.")
                    : wxString::Format(
                        _("Failed to download update: its signature could not be fetched (Code: %d)"), status);
            } else {
                const std::string signature = ReadBody(request, kSignatureLimit);
                verified = VerifyPackageFile(package.GetPath(), signature, settings.publicKey);
                if (verified)
                    state.SetSignature(signature);
            }
        }
    }
    if (complete && verified && state.busy) {
        package.Keep();
        state.SetPackagePath(wxString::FromUTF8(package.GetPath()));
        state.progress = 1000;
        state.SetUpdateUri(wxString());
        state.SetStatusText(_("Downloaded. Select 'Close' to continue working and update on quit."));
    } else {
        state.SetPackagePath(wxString());
        if (state.busy) {
            if (complete) {
                // The announced package is not the maker's: it is never offered again.
                state.SetUpdateUri(wxString());
                state.SetStatusText(_("The update package failed its signature check."));
            } else if (!failure.empty()) {
                state.SetStatusText(failure);
            } else {
                state.SetStatusText(wxString::Format(_("Failed to download update (Code: %ld)"), code));
            }
        }
    }
    state.busy = false;
}

void AutoUpdateDialog::InstallUpdate()
{
    UpdateState& state = UpdateState::Get();
    const wxString path = state.GetPackagePath();
    if (!path.empty()) {
        const std::string file = path.utf8_string();
        if (!VerifyPackageFile(file, state.GetSignature(), state.GetSettings().publicKey)) {
            // Changed (or gone) since it was downloaded: it is not handed on.
            RemovePackage(file);
            state.SetPackagePath(wxString());
            state.SetSignature(std::string());
            if (state.busy)
                state.SetStatusText(_("The update package failed its signature check."));
        } else if (!OpenWithSystem(UString(path))) {
            const int error = errno;
            if (state.busy)
                state.SetStatusText(wxString::Format(_("Failed to install update (Code: %d)"), error));
        }
    }
    state.busy = false;
}
