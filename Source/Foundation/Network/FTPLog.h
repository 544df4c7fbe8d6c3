// FTPLog: records the command dialogue of one FTP connection. Every line sent or received is
// kept with its local time; the text added since the last flush can be shown as one warning,
// and the whole text is appended to "QuillstoneFTP.log" in the Documents folder when the log
// goes away (the FTP client deletes its log when the connection object is deleted).
#pragma once

#include <wx/protocol/log.h>
#include <wx/string.h>

class FTPLog : public wxProtocolLog {
public:
    FTPLog();
    ~FTPLog() override;
    FTPLog(const FTPLog&) = delete;
    FTPLog& operator=(const FTPLog&) = delete;

    // The collected dialogue, lines separated by "\r\n".
    const wxString& GetText() const { return m_text; }
    // Forgets the collected text (and so what was flushed of it).
    void Clear();
    // Adds one line of our own, time-stamped like the dialogue.
    void AddLine(const wxString& line) { DoLogString(line); }
    // Shows the text added since the last flush as one warning; nothing when nothing was added.
    void FlushWarning();

    // "QuillstoneFTP.log" in the user's documents folder.
    static wxString GetFilePath();
    // The documents folder: XDG_DOCUMENTS_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (default
    // ~/.config), else $HOME/Documents.
    static wxString GetDocumentsFolder();

protected:
    void DoLogString(const wxString& line) override;

private:
    void AppendToFile() const;

    wxString m_text;
    size_t m_flushedLength = 0;
};
