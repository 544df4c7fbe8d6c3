// Sounds: the sound library, a favourites library named "Sounds" (its folder and file beside the
// favourites) that keeps the sounds fetched from the online sound library, and the client of that
// service. A search runs through the local library at once and hands the text to the worker
// thread, which logs in when it has no session and asks the service; the reply goes to the one
// registered pane (event SoundSearchEvent), which builds the result rows on the UI thread.
//
// The service is the user's own: its host ("host[:port]", HTTPS, 443 by default), the account's
// address and the two ids of a search are settings of the group "Sounds"; the password is kept by
// SecretStore (target "Sounds", key "Password"). Without a host only the local library is
// searched.
//
// Threads: the worker never touches the library, the settings or any N:: object. What both sides
// share (the pending text, the service settings, the session and the replies, kept as texts)
// lives in one state under one lock that the worker keeps alive as long as it runs, so that the
// library can go while a request is still on its way.
#pragma once

#include "Session/Library/Favorites.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class wxEvtHandler;

class Sounds : public Favorites {
public:
    class WorkerThread;
    struct State;

    // A search's defaults of the "Sounds" settings group.
    static constexpr const char* kDefaultLibraryIds = "8093517264Qa2ntRwe_ZkPbL";
    static constexpr const char* kDefaultSearchId = "5971-6694-55740223";

    Sounds();
    // Stops the worker: sets stop, wakes it, cancels its request and waits at most 2 s.
    ~Sounds() override;

    // The singleton, made on first use; Destroy lets it go (the main window's destructor).
    static Sounds* Get();
    static Sounds* GetExisting();
    static void Destroy();
    // The one window that receives SoundSearchEvent (null: none).
    static void SetResultsTarget(wxEvtHandler* target);

    // The local search into the collection; with a service set up, the text also goes online
    // (the worker started when none runs). The text comes in lower case.
    bool Search(const UString& text, N::Collection* results) override;
    // UI thread, on SoundSearchEvent: the collection filled again with the local matches of the
    // last text, then one row per usable online match.
    void ShowResults();

    // What the worker reads of a service reply without building a tree: whether it is a JSON
    // array, whether any object in it has an "Error" member, and the "SessionID" of its first
    // element.
    struct ReplyScan {
        bool array = false;
        bool error = false;
        std::string sessionId;
    };
    static ReplyScan ScanReply(const std::string& text);
    // The body of a request: a JSON object of the keys and values, all as strings.
    static std::string MakeJson(const std::vector<std::pair<std::string, std::string>>& members);
    // Appends to the collection one row per usable match of a search reply (already parsed):
    // "Channels" 0 ends the list, 3 or more channels and a "Length" of 0 or less are passed over.
    // False when the reply holds no matches.
    static bool AppendMatches(const N::Property* reply, N::Collection* results);

    // The name a sound's file takes in the folder: its "FileID" when that is 1 to 64 letters,
    // digits, "_" or "-", else the id's SHA-256 in hex, so no id leads outside the folder.
    static UString SoundFileName(const UString& fileId);
    // The address a match's "Location" is fetched from: the part before its first "?", a "?",
    // and the part after its last "?", its "SessionID" parameter set to the session (added when
    // missing). False, with nothing to fetch, unless it is https on the service's host.
    static bool MakeDownloadAddress(const UString& location, const UString& host, const UString& sessionId,
        UString& address);
    // The address with the value of its "SessionID" parameter left out, for the log.
    static UString WithoutSessionId(const UString& address);
    // The service's host of the settings ("host[:port]"); empty when none is set.
    static UString GetConfiguredHost();
    // A download failed: the worker drops the session and logs in again, and tells the pane with
    // SoundDownloadEvent (int 1) once it has a new one.
    void RequestLogin();

    // For tests and the pane: the session id the worker holds, and whether a worker runs.
    std::string GetSessionId() const;
    bool IsWorkerRunning() const;

private:
    std::shared_ptr<State> m_state;
    N::Ref<N::Collection> m_results;
};
