// What the main window's file commands open that lives in other libraries or other parts of the
// application: the export, publish, music report, session properties and device-backup dialogs,
// and the opening of documents by extension. The application installs them at start-up; tests
// fill them with their own answers. A dialog whose entry is null is not offered: its menu item
// is disabled. Each dialog runner shows its dialog modally with the frame as parent and
// registers it as the modal dialog (ModalDialogMarker) while it runs, so that Exit can close it.
#pragma once

#include <wx/string.h>

#include <functional>

class MainFrame;
class Session;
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
    // (parent, default file name, length in ms, folder, flags: 2 when the session has a video).
    std::function<ExportChoice(wxWindow* parent, const wxString& name, int length, const wxString& folder, int flags)>
        RunExport;
    // The dialogs' end codes (wxID_OK ...).
    std::function<int(wxWindow* parent)> RunPublish;
    std::function<int(wxWindow* parent)> RunMusicReport;
    // changed: the dialog changed the session.
    std::function<int(wxWindow* parent, bool& changed)> RunProperties;
    // On OK the dialog has imported a session from a device backup into the current session.
    std::function<int(wxWindow* parent)> RunSyncBackup;

    // The opening of a document by its extension (a foreign session, a video or audio file):
    // false when it was not opened.
    std::function<bool(MainFrame* frame, const wxString& path)> OpenDocument;
    // Attaches a session adopted from outside (a peer's, a device backup's) to the frame.
    std::function<void(MainFrame* frame, Session* session)> SetSession;
    // The New command with the id (0: from the defaults, the clip library emptied when the rates
    // differ).
    std::function<void(MainFrame* frame, int id)> NewSession;

    // The synchronisation service's part of a peer's session: the name of the peer the service
    // resolved at that address (false for an address it does not know), the session document
    // of a checked URL (null on failure), and the queued download of its recordings.
    std::function<bool(const wxString& address, wxString& peerName)> FindResolvedPeer;
    std::function<Session*(const wxString& url)> OpenRemoteSession;
    std::function<void(Session* session)> DownloadRemoteSession;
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
