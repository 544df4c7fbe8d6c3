// XmlException: the parse error raised inside the XML parsers. It carries only its message; the
// parser itself keeps the line and column. It is raised inside parser callbacks and caught
// before control returns to expat (see XmlParserBase), then again by the parse entry points,
// which report it through the error text and return false. It never leaves an entry point.
#pragma once

#include <wx/string.h>

class XmlException {
public:
    // The line and column are accepted for the callers' convenience and not kept.
    XmlException(const wxString& message, int line = -1, int column = 0) : m_message(message)
    {
        (void)line;
        (void)column;
    }
    virtual ~XmlException() = default;

    const wxString& GetMessage() const { return m_message; }

private:
    wxString m_message;
};
