// SessionImporter: a reader of another editor's session format. Each format registers a maker
// under its kind ("PT", "FCP", "FCPXML", "SESX", "StarTrack"); the main window makes the reader
// for a file by kind and has it load into a fresh session, which it adopts only when the load
// succeeded. A kind without a registered reader answers false with "Failed to load the %s file."
#pragma once

#include "Foundation/Text/UString.h"

#include <wx/string.h>

#include <functional>
#include <memory>

class Session;

class SessionImporter {
public:
    virtual ~SessionImporter() = default;
    // Fills the session from the file; false with the reason in message when it cannot be read
    // (the session is then thrown away by the caller).
    virtual bool Load(Session* session, wxString& message) = 0;
};

using SessionImporterMaker = std::function<std::unique_ptr<SessionImporter>(const UString& path)>;

// Registers (or, with an empty maker, removes) the reader of a kind.
void RegisterSessionImporter(const wxString& kind, SessionImporterMaker maker);
// The reader of the kind for the file; null when no reader is registered.
std::unique_ptr<SessionImporter> MakeSessionImporter(const wxString& kind, const UString& path);
// Makes the reader and loads the file into the session. False with the message when no reader
// exists or the load failed; the message is then "Failed to load the %s file." with the kind
// when the reader gave none.
bool ImportForeignSession(const wxString& kind, const UString& path, Session* session, wxString& message);
