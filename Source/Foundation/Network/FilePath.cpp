/*
 * Gives local folders and FTP folders one set of methods that branch on m_kind, which the
 * constructor settles from the location's scheme and, for a local path, from what exists on disk.
 * An FTP location needs Connect first: it creates the client and its log, and until then ChDir,
 * ListFiles and the stream getters fail there. A local folder can be listed and opened without it.
 * Names that go into FTP commands pass IsSafeFtpArgument beforehand. The log is cleared before
 * each connection attempt and each listing, so a flushed warning reaches back no further than the
 * latest of these.
 */
#include "FilePath.h"
#include "FTPLog.h"
#include "Foundation/Text/TextUtils.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/protocol/ftp.h>
#include <wx/uri.h>
#include <wx/strconv.h>
#include <wx/wfstream.h>

#include <string>

// The FTP client, with a file listing of its own: wxWidgets 3.2.2's listing waits for one more
// line after the server has closed the data connection and never returns.
class FtpClient : public wxFTP {
public:
    // Runs NLST over a data connection of its own and splits the reply into names. The data socket
    // is owned here and deleted on the paths that leave after it was obtained; the names are
    // replaced only once the transfer has ended.
    bool ListNames(wxArrayString& names, const wxString& wildcard)
    {
        wxSocketBase* data = GetPort();
        if (!data) {
            m_bEncounteredError = true;
            return false;
        }
        wxString command("NLST");
        if (!wildcard.empty())
            command << ' ' << wildcard;
        // A reply starting with 1 announces that the server is about to send on the data
        // connection; other replies mean there is nothing to read.
        if (!CheckCommand(command, '1')) {
            m_bEncounteredError = true;
            delete data;
            return false;
        }
        // In active mode the server connects back to us, so the listening socket is exchanged for
        // the accepted one; in passive mode the same socket comes back.
        data = AcceptIfActive(data);
        if (!data) {
            m_bEncounteredError = true;
            return false;
        }
        // The names arrive one a line until the server closes the data connection.
        std::string bytes;
        char buffer[4096];
        for (;;) {
            data->Read(buffer, sizeof buffer);
            const size_t count = data->LastCount();
            if (count == 0)
                break;
            bytes.append(buffer, count);
        }
        delete data;
        names.Empty();
        size_t start = 0;
        // "a.txt\r\nb.txt" gives "a.txt" and "b.txt": the carriage return is dropped, blank lines
        // are skipped, and a last line without a line feed still counts.
        while (start < bytes.size()) {
            size_t end = bytes.find('\n', start);
            if (end == std::string::npos)
                end = bytes.size();
            std::string name = bytes.substr(start, end - start);
            if (!name.empty() && name.back() == '\r')
                name.pop_back();
            if (!name.empty())
                names.Add(wxString(name.c_str(), wxConvWhateverWorks));
            start = end + 1;
        }
        m_lastError = wxPROTO_NOERR;
        // The server closes a transfer with a second reply, starting with 2 on success. It has to
        // be read here, or the next command would take it for its own answer.
        return CheckResult('2');
    }
};

namespace {

bool AskYesNo(const wxString& message, const wxString& title)
{
    if (GetFilePathHooks().AskYesNo)
        return GetFilePathHooks().AskYesNo(message, title);
    return wxMessageBox(message, title, wxYES_NO | wxICON_QUESTION) == wxYES;
}

// FTP commands are lines: a name holding a line break or another control character would end
// the command early and send the rest as a command of its own.
bool IsSafeFtpArgument(const wxString& text)
{
    for (wxUniChar c : text)
        if (c < 0x20 || c == 0x7f) {
            wxLogError("Invalid name: \"%s\"", text);
            return false;
        }
    return true;
}

// The local folder without trailing separators ("/" stays "/").
wxString StripTrailingSlashes(wxString path)
{
    // wxFileName treats what follows the last "/" as the file name, so "/srv/site/" must become
    // "/srv/site" for GetParentFolder to answer "/srv".
    while (path.length() > 1 && path.Last() == '/')
        path.RemoveLast();
    return path;
}

wxString GetFullForm(const wxString& folder)
{
    wxFileName name(StripTrailingSlashes(folder));
    name.MakeAbsolute();
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
    return name.GetFullPath();
}

wxString GetParentFolder(const wxString& folder)
{
    return wxFileName(GetFullForm(folder)).GetPath();
}

} // namespace

FilePathHooks& GetFilePathHooks()
{
    static FilePathHooks hooks;
    return hooks;
}

// Only classifies the location: no connection is made and no folder created. A local path stays
// MissingFolder when it is empty or when neither it nor its parent exists.
FilePath::FilePath(const UString& location)
    : m_location(location)
    , m_uri(new wxURI(location.ToWxString()))
{
    if (m_uri->GetScheme() == "ftp") {
        m_kind = FtpLocation;
        if (m_uri->HasUserInfo()) {
            m_urlHasLogin = true;
            // The parts are decoded after wxURI has split them, so an encoded "@" or ":" inside a
            // password does not disturb the split.
            m_urlUser = wxURI::Unescape(m_uri->GetUser());
            m_urlPassword = wxURI::Unescape(m_uri->GetPassword());
            // Keep the login out of the location, which is shown and stored.
            wxString bare = "ftp://" + m_uri->GetServer();
            if (m_uri->HasPort())
                bare << ':' << m_uri->GetPort();
            bare << m_uri->GetPath();
            if (m_uri->HasQuery())
                bare << '?' << m_uri->GetQuery();
            if (m_uri->HasFragment())
                bare << '#' << m_uri->GetFragment();
            m_uri->Create(bare);
            m_location = bare;
        }
        return;
    }
    m_path = location;
    const wxString folder = location.ToWxString();
    if (!folder.empty()
        && (wxDirExists(GetFullForm(folder)) || wxDirExists(GetParentFolder(folder)) || wxDirExists(folder)))
        m_kind = LocalFolder;
}

FilePath::~FilePath()
{
    delete m_ftp; // sends QUIT and deletes the log, which writes the log file
    delete m_uri;
}

UString FilePath::GetHost() const
{
    if (m_kind == LocalFolder)
        return UString(); // no volumes here
    return m_uri->GetServer();
}

UString FilePath::GetPath() const
{
    // A local path is never taken from the URI, which percent-encodes it.
    if (m_kind != FtpLocation)
        return m_path;
    return m_uri->GetPath();
}

bool FilePath::IsFtpConnected() const
{
    return m_ftp && m_ftp->IsConnected();
}

bool FilePath::Connect()
{
    return m_kind == FtpLocation ? ConnectFtp() : ConnectLocal();
}

// Creates at most the last part of the path, and only after a Yes; when the parent is missing too,
// it fails without asking.
bool FilePath::ConnectLocal()
{
    const wxString folder = m_path.ToWxString();
    if (!folder.empty() && wxDirExists(folder))
        return true;
    const wxString full = GetFullForm(folder);
    if (folder.empty() || !wxDirExists(GetParentFolder(folder))) {
        wxLogError("Can not connect to \"%s\". Please check that the path is valid.", folder);
        return false;
    }
    const wxString name = wxFileName(full).GetFullName();
    if (!AskYesNo(wxString::Format("Directory not found. Create \"%s\"?", name), full))
        return false;
    if (!wxFileName::Mkdir(full, 0777)) {
        wxLogWarning("Failed to create: \"%s\"", full);
        return false;
    }
    // The folder exists now, so a location that was classed as missing becomes usable for ChDir.
    m_kind = LocalFolder;
    return true;
}

bool FilePath::ConnectFtp()
{
    // Client and log are made once and reused by later calls. SetLog hands the log over to the
    // client, so m_log stays valid just as long as m_ftp does.
    if (!m_ftp) {
        {
            // wxFTP makes an anonymous password from the machine's full host name and logs an
            // error where that name does not resolve; the login set below replaces it anyway.
            wxLogNull quiet;
            m_ftp = new FtpClient;
        }
        m_log = new FTPLog;
        m_ftp->SetLog(m_log);
    }
    // The login is handed to the client only, never written into a URL.
    const wxString user = (m_urlHasLogin ? m_urlUser : m_user).ToWxString();
    const wxString password = (m_urlHasLogin ? m_urlPassword : DecodeStoredValue(m_password)).ToWxString();
    m_ftp->SetUser(user);
    m_ftp->SetPassword(password);
    m_ftp->SetTimeout(15);
    m_log->Clear();
    // A repeated Connect starts a fresh session, so the login set above takes effect.
    if (m_ftp->IsConnected())
        m_ftp->Close();

    const wxString server = m_uri->GetServer();
    unsigned long port = 0;
    // Port "70000" or one that is not a number becomes 65536, which skips the connection attempt
    // and ends in the same error as a failed one. Without this, the cast to 16 bits would turn
    // 70000 into 4464. Zero stands for a URL without a port.
    if (m_uri->HasPort() && (!m_uri->GetPort().ToULong(&port) || port > 65535))
        port = 65536; // refused below
    bool connected = false;
    if (!server.empty() && port <= 65535)
        connected = m_ftp->Connect(server, static_cast<unsigned short>(port));
    if (!connected) {
        m_log->FlushWarning();
        wxLogError("Can not connect to \"%s\". Check server, user name and password.", server);
        return false;
    }
    // Without a path in the URL the session stays in the folder the server chose at login.
    if (m_uri->HasPath())
        return ChDir(m_uri->GetPath());
    return true;
}

bool FilePath::ChDir(const UString& folder)
{
    // A local folder is taken over unchecked; Connect or ListFiles finds out later whether it
    // exists.
    if (m_kind == LocalFolder) {
        m_path = folder;
        return true;
    }
    if (m_kind == MissingFolder || !IsFtpConnected())
        return false;

    wxString name = wxURI::Unescape(folder.ToWxString());
    if (name.empty())
        name = "/";
    // The check has to follow the decoding: "%0D%0A" is harmless text before Unescape and a line
    // break after it.
    if (!IsSafeFtpArgument(name))
        return false;
    if (m_ftp->ChDir(name))
        return true;
    if (!AskYesNo(wxString::Format("Directory not found. Create \"%s\"?", name), m_uri->GetServer()))
        return false; // staying in the current folder would send the files to the wrong place
    if (!m_ftp->MkDir(name)) {
        wxLogWarning("Failed to create: \"%s\"", name);
        return false;
    }
    // Creating a folder does not enter it, so a second change is needed, and its result decides.
    return m_ftp->ChDir(name);
}

bool FilePath::ListFiles(UStringArray& list, const UString& wildcard, bool showWarning)
{
    // Cleared before the checks, so a failed listing leaves an empty list and not the previous
    // names.
    list.Clear();
    if (m_kind != FtpLocation) {
        const wxString folder = m_path.ToWxString();
        if (folder.empty() || !wxDirExists(folder))
            return false;
        wxDir dir(folder);
        if (!dir.IsOpened())
            return false;
        wxString name;
        // wxDIR_FILES alone leaves out subfolders and hidden files. On FTP the server decides what
        // NLST names.
        for (bool more = dir.GetFirst(&name, wildcard.ToWxString(), wxDIR_FILES); more; more = dir.GetNext(&name))
            list.Add(name);
        return true;
    }
    if (!IsFtpConnected())
        return false;
    const wxString pattern = wildcard.ToWxString();
    if (!IsSafeFtpArgument(pattern))
        return false;
    m_log->Clear();
    wxArrayString files;
    if (!m_ftp->ListNames(files, pattern)) {
        if (showWarning)
            m_log->FlushWarning();
        return false;
    }
    for (const wxString& file : files)
        list.Add(file);
    return true;
}

wxOutputStream* FilePath::GetOutputStream(const UString& name)
{
    if (m_kind == FtpLocation) {
        const wxString file = name.ToWxString();
        if (!IsFtpConnected() || file.empty() || !IsSafeFtpArgument(file))
            return nullptr;
        return m_ftp->GetOutputStream(file);
    }
    if (m_path.IsEmpty())
        return nullptr;
    auto* stream = new wxFFileOutputStream(m_path.ToWxString() + "/" + name.ToWxString(), "wb");
    if (!stream->IsOk()) {
        delete stream;
        return nullptr;
    }
    return stream;
}

wxInputStream* FilePath::GetInputStream(const UString& name)
{
    if (m_kind == FtpLocation) {
        const wxString file = name.ToWxString();
        if (!IsFtpConnected() || file.empty() || !IsSafeFtpArgument(file))
            return nullptr;
        return m_ftp->GetInputStream(file);
    }
    const wxString path = m_path.ToWxString() + "/" + name.ToWxString();
    // The existence test also turns away folders, which fopen can open for reading on Linux.
    if (m_path.IsEmpty() || name.IsEmpty() || !wxFileExists(path))
        return nullptr;
    auto* stream = new wxFFileInputStream(path, "rb");
    if (!stream->IsOk()) {
        delete stream;
        return nullptr;
    }
    return stream;
}

void FilePath::Log(const wxString& line)
{
    if (m_log && !line.empty())
        m_log->AddLine(line);
}

void FilePath::FlushWarning()
{
    if (m_log)
        m_log->FlushWarning();
}
