// What the main window's file commands open that lives in other libraries: the export, publish,
// music report, session properties and device-backup dialogs. The application installs them at
// start-up; tests
// fill them with their own answers. A dialog whose entry is null is not offered: its menu item
// is disabled. Each dialog runner shows its dialog modally with the frame as parent and
// registers it as the modal dialog (ModalDialogMarker) while it runs, so that Exit can close it.
#pragma once

#include <wx/string.h>

#include <functional>

class wxWindow;
struct WaveFormat;

// What the export dialog gave: the path (empty when cancelled), the chosen encoder (null: 16-bit
// WAV) and the loudness target (LUFS, 0: none).
struct ExportChoice {
    wxString path;
    WaveFormat* encoder = nullptr;
    double loudness = 0;
};

// The peer's offer of a session, stored by the synchronisation's socket handler before it queues
// the command 6718 to the frame: the address the request came from and the path it asked for.
struct RemoteSessionOffer {
    wxString address;
    wxString path;
};

struct FileCommandHooks {
    // (parent, default file name, length in ms, the folder it starts in, where the chosen folder
    // is written back, flags: 2 when the session has a video).
    std::function<ExportChoice(wxWindow* parent, const wxString& name, int length, wxString* folder, int flags)>
        RunExport;
    // The dialogs' end codes (wxID_OK ...).
    std::function<int(wxWindow* parent)> RunPublish;
    std::function<int(wxWindow* parent)> RunMusicReport;
    // changed: the dialog changed the session.
    std::function<int(wxWindow* parent, bool& changed)> RunProperties;
    // On OK the dialog has imported a session from a device backup into the current session.
    std::function<int(wxWindow* parent)> RunSyncBackup;

};
FileCommandHooks& GetFileCommandHooks();

// The session a peer offers, until the frame has taken it (cleared then).
RemoteSessionOffer& PendingRemoteSession();

// A peer's request path that may go into a URL: it begins with "/" and holds only unreserved
// characters, "/", sub-delimiters, ":", "?" and well-formed percent escapes (no blank, CR, LF,
// "@", "#" or other byte).
bool IsSafeRequestPath(const wxString& path);
// The name of the session a request path asks for: its last segment, percent-decoded, without
// its query.
wxString RemoteSessionName(const wxString& path);
