// HostClient: the frame every podcast host client shares. A client is made for one publish
// target's settings element and runs one operation at a time (on the thread that called it: the
// UI thread for authorisations and checks, the publish thread for uploads); while it runs, the
// target element belongs to that thread. It keeps the last status, the error message and result
// link of the last operation, the result element of the last list request, the HTTP session and
// the connection of the running operation, and up to three tokens (access token or API key,
// refresh token, user id) read from the target's secret keys.
//
// The host's endpoint, web site, redirect page, client id and secret are settings: group "Hosts",
// one child per host type (the secret read through DecodeStoredValue). A value left empty in a
// host's child is taken from the "Hosts" group itself. Nothing of a request's URL, body or
// tokens reaches the log.
#pragma once

#include "Foundation/Text/UString.h"

#include <wx/string.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class HttpConnection;
class HttpRequest;
class HttpSession;
class Markers;
class wxFFile;
class wxImage;

namespace N {
class Element;
class Property;
}

// A chapter of the session, copied from the marker list on the UI thread before an upload.
struct HostChapter {
    uint32_t timeMs = 0;
    UString name;
};

struct HostHooks {
    // Replaces the clients' fixed pauses (tests shorten them); null: sleep.
    void (*Pause)(int milliseconds) = nullptr;
};
HostHooks& GetHostHooks();

class HostClient {
public:
    // Multipart boundary of every upload form.
    static constexpr const char* kBoundary = "--------xXx--------";

    // type: the host's child of the "Hosts" settings group; tokenKeys: the target keys of the
    // access token, refresh token and user id, in that order (fewer for hosts with fewer).
    HostClient(N::Element* target, const char* type, const char* errorPrefix, std::initializer_list<const char*> tokenKeys);
    virtual ~HostClient();
    HostClient(const HostClient&) = delete;
    HostClient& operator=(const HostClient&) = delete;

    N::Element* GetSettings() const { return m_settings; }
    int GetLastStatus() const { return m_lastStatus; }
    const wxString& GetErrorMessage() const { return m_errorMessage; }
    const wxString& GetResultLink() const { return m_resultLink; }
    N::Property* GetResult() const { return m_result; }

    // Ends the operation's connection.
    void CloseRequest();
    // The client's session, made on first use.
    HttpSession* GetConnection();
    // The operation's connection, made to the host (which may carry ":port") on first use.
    HttpConnection* NewRequest(const UString& host);

    // One host setting, read when the client was made: "Endpoint", "Website", "RedirectPage",
    // "AppId", "ClientId", "ClientSecret" or "WidgetKey"; empty when unset.
    UString GetHostSetting(const char* name) const;
    // Whether a status counts as success: 200 or 201.
    static bool IsSuccess(int status) { return (status & ~1) == 200; }

    // Copies for an upload on another thread, made on the UI thread: the metadata element and the
    // chapter markers of the list.
    static N::Element* CopyMetadata(const N::Element* metadata);
    // The elements among an element's "Children" (a reply's or a target's), in order.
    static std::vector<const N::Element*> ChildElements(const N::Element* element);
    static std::vector<HostChapter> CopyChapters(const Markers* markers);

    // The percent-decoded value of a query parameter of an address ("+" read as a blank),
    // wherever it stands in the query; empty when absent.
    static UString GetQueryValue(const UString& address, const char* name);

    // The clients' fixed pauses, through the hook.
    static void Pause(int milliseconds);

    // An upload's title: the metadata's "Title", else the given title, else "Untitled".
    static UString ChooseTitle(const N::Element* metadata, const UString& title);
    // The cover as JPEG bytes: the centred square scaled to box pixels (a negative box enlarges
    // smaller images, a positive one never does). Empty for no image or a failed encoding.
    static std::string MakeJpeg(const wxImage* image, int box);
    // The text between the first double quote after the first open byte and the next double
    // quote; empty when either is missing.
    static UString QuotedAfter(const UString& text, char open);

protected:
    // A request on the operation's connection to the host's endpoint, with "User-Agent" set
    // (none for a null agent).
    std::unique_ptr<HttpRequest> MakeRequest(
        const char* method, const UString& path, const char* userAgent = "Quillstone", bool reportRedirects = false);
    // Opens an upload's file for reading; false (the file closed) when it cannot be opened or
    // holds fewer than 100 bytes.
    static bool OpenUpload(const wxString& path, wxFFile& file, uint64_t& size);
    // Sends a form-encoded POST and keeps its status; the reply text goes to reply when given.
    int PostForm(const UString& path, const UString& form, UString* reply);

    // Token keys: read (through TargetSecrets) into the token fields, and written back.
    void ReadTokens();
    void WriteToken(size_t index, const UString& value);
    UString& Token(size_t index) { return m_tokens[index]; }
    // Clears the token fields of the given indexes and writes their keys back empty.
    void ClearTokens(std::initializer_list<size_t> indexes);

    // The text value of an element's member path ("response", "user", "user_id").
    static UString GetMember(const N::Property* root, std::initializer_list<const char*> path);
    // The tree of a JSON reply (null when it holds none), with one reference for the caller.
    static N::Property* ParseReply(const UString& reply);
    void SetResult(N::Property* result);

    // A form-encoded pair "name=value" (both percent-encoded), after "&" unless first.
    static void AppendFormValue(UString& form, const char* name, const UString& value);

    // The multipart text of an upload: text fields, the file part's header, the closing text.
    struct Multipart {
        UString fields;
        UString fileHeader;
        UString closing;
        uint64_t GetLength(uint64_t fileSize) const { return uint64_t(fields.Length()) + fileHeader.Length() + fileSize + closing.Length(); }
    };
    static Multipart MakeMultipart(const char* fileField, const wxString& fileName, const char* contentType);

    // Streams the file (already open) through the request in 32768-byte reads, one progress unit
    // each, showing the rate every fifth chunk from chunk 30. False when a write failed or the
    // user cancelled.
    static bool StreamFile(HttpRequest& request, wxFFile& file, uint64_t fileSize, const wxString& baseMessage);
    // The same, telling how it ended and the size of the last piece read (0 for an empty file).
    enum class StreamEnd { Sent, Failed, Cancelled };
    static StreamEnd StreamFile(
        HttpRequest& request, wxFFile& file, uint64_t fileSize, const wxString& baseMessage, size_t& lastPiece);
    // Writes all bytes of a text; false when the request took less.
    static bool WriteAll(HttpRequest& request, const UString& text);

    // Ends a failed operation: destroys the request, closes the connection, ends the progress
    // pass and sets the error message (with the host's prefix when asked), which is logged as an
    // error unless log is false. An empty message leaves the error message empty. Returns 0.
    int ReturnError(std::unique_ptr<HttpRequest> request, const UString& message, bool addPrefix, bool log = true);

    int m_lastStatus = 0;
    wxString m_errorMessage;
    wxString m_resultLink;
    N::Element* m_settings = nullptr;
    N::Property* m_result = nullptr;
    HttpSession* m_session = nullptr;
    HttpConnection* m_connection = nullptr;

    std::string m_type;
    std::string m_errorPrefix;
    std::vector<std::string> m_tokenKeys;
    std::vector<UString> m_tokens;
    std::vector<std::pair<std::string, UString>> m_hostSettings;
};
