// Collects the wx log messages of the main thread while it lives.
#pragma once
#include <string>
#include <vector>
#include <wx/log.h>

// Installs itself as the active wx log target when made and records each message it is given, in
// order, instead of passing it on. Captures must end in the reverse order of their making, as each
// one puts back the target it found.
class LogCapture : public wxLog {
public:
    LogCapture() { m_previous = wxLog::SetActiveTarget(this); }
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }

    struct Entry {
        wxLogLevel level;
        std::string text;
        std::string function;
    };
    std::vector<Entry> entries;

    bool Contains(const std::string& text) const
    {
        for (const Entry& e : entries)
            if (e.text == text)
                return true;
        return false;
    }

    bool Contains(wxLogLevel level, const std::string& text) const
    {
        for (const Entry& e : entries)
            if (e.level == level && e.text == text)
                return true;
        return false;
    }

    std::vector<std::string> Texts(wxLogLevel level) const
    {
        std::vector<std::string> texts;
        for (const Entry& e : entries)
            if (e.level == level)
                texts.push_back(e.text);
        return texts;
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        // info.func may be null, for which an empty string is kept, as a std::string must not be
        // built from null.
        entries.push_back({ level, msg.utf8_string(), info.func ? info.func : "" });
    }

private:
    wxLog* m_previous = nullptr;
};
