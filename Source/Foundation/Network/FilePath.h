// FilePath: a place to publish files to or read them from, either a local folder or a folder on
// an FTP server given as an ftp URL. It checks the place (offering to create a missing folder),
// changes into folders, lists files and opens streams to named files. The FTP dialogue is kept
// by an FTPLog, shown as a warning when something fails and appended to the log file in the
// Documents folder when the connection ends.
#pragma once

#include "Foundation/Text/UString.h"

#include <wx/string.h>

class FTPLog;
class FtpClient;
class wxInputStream;
class wxOutputStream;
class wxURI;

// Questions FilePath asks the user; tests answer them.
struct FilePathHooks {
    // A Yes/No question; true for Yes. Null asks with a message box.
    bool (*AskYesNo)(const wxString& message, const wxString& title) = nullptr;
};
FilePathHooks& GetFilePathHooks();

class FilePath {
public:
    enum Kind {
        MissingFolder = 0, // a local folder that does not exist
        LocalFolder = 1, // an existing local folder (or one whose parent exists)
        FtpLocation = 2,
    };

    // A location of scheme "ftp" (exactly) is an FTP folder; anything else a local folder. A
    // user and password inside the URL are taken out of it and kept apart from the location.
    explicit FilePath(const UString& location);
    // Ends the FTP session, which writes the dialogue to the log file. Streams handed out must
    // be deleted before.
    ~FilePath();
    FilePath(const FilePath&) = delete;
    FilePath& operator=(const FilePath&) = delete;

    int GetKind() const { return m_kind; }
    // The location as given, without any user and password.
    const UString& GetLocation() const { return m_location; }
    // The login used when the URL holds none; the password in its stored form.
    void SetUser(const UString& user) { m_user = user; }
    void SetPassword(const UString& storedPassword) { m_password = storedPassword; }

    // The volume of a local folder (none on this system), else the URL's server.
    UString GetHost() const;
    // The local folder, else the URL's path (still percent-encoded).
    UString GetPath() const;

    // Checks a local folder (offering to create it when only it is missing) or connects to the
    // FTP server and changes into the URL's folder. True when the location can be used.
    bool Connect();
    // Locally the folder becomes the location's path; on FTP the (percent-encoded) folder is
    // entered, offering to create it when missing. False when the folder cannot be used.
    bool ChDir(const UString& folder);
    // Replaces the list with the names of the files matching the wildcard (empty for all).
    bool ListFiles(UStringArray& list, const UString& wildcard, bool showWarning);
    // Streams to write or read a file in the location; null when it cannot be opened. The
    // caller deletes them (before this object); an FTP upload completes when its stream goes.
    wxOutputStream* GetOutputStream(const UString& name);
    wxInputStream* GetInputStream(const UString& name);

    // Adds a non-empty line to the FTP log, when there is one.
    void Log(const wxString& line);
    // Shows the FTP dialogue added since the last flush as one warning.
    void FlushWarning();
    // The FTP dialogue, null before the first FTP connection.
    FTPLog* GetLog() const { return m_log; }

private:
    bool ConnectLocal();
    bool ConnectFtp();
    bool IsFtpConnected() const;

    int m_kind = MissingFolder;
    UString m_location;
    UString m_path; // the local folder
    UString m_user;
    UString m_password;
    bool m_urlHasLogin = false;
    UString m_urlUser;
    UString m_urlPassword;
    FTPLog* m_log = nullptr; // owned by m_ftp
    FtpClient* m_ftp = nullptr;
    wxURI* m_uri = nullptr;
};
