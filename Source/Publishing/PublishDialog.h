// PublishDialog: the authorisations that wait for a host's sign-in page to call back through the
// program's URL scheme ("quillstone://oauth..."). A client starts one with a fresh random state,
// puts the state into its sign-in request, and is handed the callback URL only when the URL
// carries that same state: a URL from anyone else, or a replayed one, reaches nobody.
//
// It also keeps the host clients: at most one per host type, bound to one target's settings
// element and replaced when a target of that type with another element is used. A client runs
// one operation at a time: a second one started meanwhile is refused.
//
// The window lists the targets of "Publish.xml" and adds, edits (TargetDialog), removes and
// publishes to them. A run renders the session through RenderHook, copies the metadata, chapter
// markers and cover, checks the connection (all on the UI thread), then uploads on the publish
// thread and reports the result link or the error back to the window.
#pragma once

#include "Foundation/Text/UString.h"
#include "Hosts/HostClient.h"

#include "ObjectModel/Elements/Element.h"
#include "Publishing/PublishTargets.h"

#include <wx/dialog.h>
#include <wx/string.h>

#include <functional>
#include <memory>
#include <vector>

class wxButton;
class wxImage;
class wxListBox;
class wxStaticText;

namespace N {
class Element;
}

class PublishDialog : public wxDialog {
public:
    // The window over the targets of the file (tests pass their own path).
    explicit PublishDialog(wxWindow* parent, const UString& targetsPath = PublishTargets::GetFilePath());
    ~PublishDialog() override;

    // Renders the session to the given file in the format of its extension and returns once the
    // file is complete; false when it failed. The application installs it; without it no run
    // starts.
    static std::function<bool(const wxString& path)>& RenderHook();
    // Opens the session's properties with their Info page alone, so that the metadata can be
    // completed before a run; the result is not read. The application installs it; without it
    // the window offers no metadata button.
    static std::function<void(wxWindow* parent)>& MetadataHook();

    // Adds a target of the type through the target dialog; the index of the new row, or -1.
    int AddTarget(const UString& type);
    // Edits the target of the row; true when it was changed (and saved).
    bool EditTarget(int row);
    // Starts a publish run to the target of the row; false when none could start.
    bool StartRun(int row);
    bool IsRunning() const { return m_thread != nullptr || m_preparing; }
    const PublishTargets::TargetList& GetTargets() const { return m_targets; }
    // The last run's outcome, as shown in the window.
    const wxString& GetRunLink() const { return m_runLink; }
    const wxString& GetRunError() const { return m_runError; }

    using Receiver = std::function<void(const wxString& url)>;

    // Registers a waiting authorisation; its state (32 random hexadecimal digits) is returned.
    static wxString BeginAuthorization(Receiver receiver);
    // Forgets a waiting authorisation (the dialog closed or gave up).
    static void CancelAuthorization(const wxString& state);
    // Hands the URL to the authorisation whose state its "state" query value names, which then
    // no longer waits. False when no authorisation waits for that state.
    static bool OnAuthorizationUrl(const wxString& url);
    // The "state" query value of the URL, percent-decoded; empty when there is none.
    static wxString StateOf(const wxString& url);

    // A new target of a host type with the type table's defaults ("Type", "Name", "Format",
    // "LaunchWebsite"); null for a type without a row. One reference for the caller.
    static N::Element* NewTarget(const UString& type);
    // The authorisation button: "Status" becomes "Awaiting authorization response" and the
    // browser opens the target's "LaunchWebsite" with a fresh state in place of its own. The
    // redirect that carries the state reaches Authorize for this target. False when the
    // browser could not be started or the target has no address.
    // done, when given, runs on the UI thread after Authorize.
    static bool StartAuthorization(N::Element* target, std::function<void()> done = {});
    // Hands the redirect to the client of the target's "Type"; "Status" becomes "Authorization
    // granted" for 200 or 201, else "Authorization failed". Returns 0.
    static int Authorize(N::Element* target, const UString& redirect);
    // The connection check: the host's check and, when it succeeds, its list, stored as the
    // target's "Destinations". False (with the failure logged) when the check failed.
    // status, when given, receives the status of the failed check (0 when nothing was asked).
    static bool VerifyConnection(N::Element* target, int* status = nullptr);
    // The publish thread's upload of a rendered file. metadata and chapters were copied on the
    // UI thread; the title is the metadata's "Title", else the run's name. cover (a copy made on
    // the UI thread, or null) goes to the hosts that take one. True with the client's result link
    // in link, false with its error message in error.
    static bool UploadTrack(N::Element* target, const wxString& path, const UString& runName, const N::Element* metadata,
        const std::vector<HostChapter>& chapters, wxString& link, wxString& error, const wxImage* cover = nullptr);
    // Deletes every kept client that runs no operation (the dialog closes).
    static void ReleaseClients();

    // The target key that keeps the chosen destination ("Show", "Podcast", "Channel") and the
    // key of the destination's id in the host's list; empty for hosts without a choice.
    static const char* DestinationKey(const UString& type);
    static const char* DestinationIdKey(const UString& type);
    // The items of a target's "Destinations" (a list, or an element's children).
    static std::vector<N::Element*> GetDestinations(const N::Element* target);
    // The text a destination is shown by.
    static wxString DestinationLabel(const N::Element* item, const UString& type);
    // The secret fields of the target dialog that go through TargetSecrets.
    static bool IsSecretKey(const wxString& key);

    // WideOrbit's asset check on the UI thread through the target's client: the existing asset's
    // name when the server has an asset of that category and cut id, else empty.
    static UString FindMediaAsset(N::Element* target, const UString& category, const UString& cut);
    // Before a WideOrbit run: asks for the category (the stations' categories kept under the
    // target, or typed) and the cut id, both filled in from the session's "TrackType" and
    // "Identifier"; an asset that exists already is replaced only when the user agrees. The
    // answers go into the session's metadata, which the rendered file's cart chunk carries.
    // False when the user cancelled or declined.
    bool AskDelivery(N::Element* target);

private:
    class PublishThread;
    void FillList();
    bool Save();
    void OnRunEnded(bool ok, const wxString& link, const wxString& error);
    void UpdateButtons();

    UString m_path;
    PublishTargets::TargetList m_targets;
    wxListBox* m_list = nullptr;
    wxButton* m_add = nullptr;
    wxButton* m_edit = nullptr;
    wxButton* m_remove = nullptr;
    wxButton* m_publish = nullptr;
    wxButton* m_metadata = nullptr;
    wxStaticText* m_status = nullptr;
    PublishThread* m_thread = nullptr;
    bool m_preparing = false; // rendering and checking on the UI thread
    wxString m_rendered;
    wxString m_runLink;
    wxString m_runError;
    std::shared_ptr<bool> m_alive;
};
