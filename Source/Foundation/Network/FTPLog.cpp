/*
 * Gathers the dialogue of one FTP connection in a single string, stamping each line with the local
 * time and masking the password before anything is stored or passed on. FlushWarning and Clear
 * share that string with a flushed length, which marks how much the user has already been shown.
 * The destructor appends what has been collected since the last Clear to a log file, whose folder
 * is looked up in the desktop's user-dirs.dirs at that moment.
 */
#include "FTPLog.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The value of one assignment in user-dirs.dirs: a double-quoted shell word ("$HOME/yyy" or an
// absolute path, backslash escapes allowed), or a bare word. Empty when it is neither form.
std::string ReadUserDirValue(const std::string& text, const std::string& home)
{
    // With home "/home/ann", the text "$HOME/Docs" in double quotes gives "/home/ann/Docs". A
    // value such as "$HOMES/x" is refused, because the character after "$HOME" must be "/" or the
    // end, and so is a relative path.
    std::string value;
    if (!text.empty() && text[0] == '"') {
        size_t i = 1;
        for (; i < text.size() && text[i] != '"'; ++i) {
            // Stepping over the backslash takes the next character literally, so an escaped quote
            // does not end the value.
            if (text[i] == '\\' && i + 1 < text.size())
                ++i;
            value += text[i];
        }
        if (i >= text.size())
            return std::string(); // no closing quote
    } else {
        value = text.substr(0, text.find_first_of(" \t\r"));
    }
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
        return home + value.substr(5);
    if (!value.empty() && value[0] == '/')
        return value;
    return std::string();
}

// Five characters are compared so that a longer command is not taken for PASS: "==> pass abc"
// yields "PASS " and matches, while "==> PASSIVE" yields "PASSI" and does not.
bool IsPasswordCommand(const wxString& line)
{
    // Lines sent are "==> COMMAND argument".
    if (!line.StartsWith("==> "))
        return false;
    wxString command = line.Mid(4, 5).Upper();
    return command == "PASS" || command == "PASS ";
}

} // namespace

FTPLog::FTPLog()
    : wxProtocolLog("FTP")
{
}

FTPLog::~FTPLog()
{
    if (!m_text.empty())
        AppendToFile();
}

void FTPLog::Clear()
{
    m_text.clear();
    // The offset must fall back together with the text; a stale one would hide new lines until the
    // text outgrew it.
    m_flushedLength = 0;
}

void FTPLog::FlushWarning()
{
    if (m_text.length() <= m_flushedLength)
        return;
    // With 25 characters flushed and 40 collected, the last 15 are shown. The text goes in as an
    // argument, so a percent sign in a server's reply is not read as a format.
    wxLogWarning("%s", m_text.Mid(m_flushedLength));
    m_flushedLength = m_text.length();
}

void FTPLog::DoLogString(const wxString& line)
{
    // The password is never recorded, not even its length.
    const wxString shown = IsPasswordCommand(line) ? wxString("==> PASS ****") : line;
    if (!m_text.empty())
        m_text += "\r\n";
    m_text += wxDateTime::Now().Format("%Y-%m-%dT%H:%M:%S");
    m_text += ' ';
    m_text += shown;
    wxProtocolLog::DoLogString(shown);
}

wxString FTPLog::GetDocumentsFolder()
{
    const char* homeVariable = getenv("HOME");
    std::string home = homeVariable && *homeVariable ? homeVariable : std::string(wxGetHomeDir().utf8_str());
    const char* configVariable = getenv("XDG_CONFIG_HOME");
    std::string config = configVariable && *configVariable ? configVariable : home + "/.config";

    std::string folder;
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        static const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = ReadUserDirValue(line.substr(start + key.size()), home);
        if (!value.empty())
            folder = value; // the last assignment wins, as when the file is sourced
    }
    // Also reached when user-dirs.dirs cannot be opened, since the loop then ends at once.
    if (folder.empty())
        folder = home + "/Documents";
    return wxString::FromUTF8(folder.c_str());
}

wxString FTPLog::GetFilePath()
{
    return GetDocumentsFolder() + "/QuillstoneFTP.log";
}

void FTPLog::AppendToFile() const
{
    const wxString folder = GetDocumentsFolder();
    if (!wxDirExists(folder))
        wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL);
    const wxString path = GetFilePath();
    // The dialogue names servers and users: the file is for its owner only.
    int fd = open(path.utf8_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        wxLogWarning("Failed to open file: \"%s\". Code: %08X", path, unsigned(errno));
        return;
    }
    const wxString block = "\r\n" + m_text + "\r\n";
    const wxScopedCharBuffer bytes = block.utf8_str();
    const char* data = bytes.data();
    size_t left = bytes.length();
    // write may take fewer bytes than asked, so the loop advances by what was taken and repeats a
    // call that a signal interrupted.
    while (left > 0) {
        ssize_t written = write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            wxLogWarning("Could not write file: \"%s\", Code: %X", path, unsigned(errno));
            break;
        }
        data += written;
        left -= size_t(written);
    }
    close(fd);
}
