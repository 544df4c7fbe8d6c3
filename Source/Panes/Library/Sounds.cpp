#include "Panes/Library/Sounds.h"

#include "Foundation/Events/ProgramEvents.h"
#include "Foundation/Network/HttpConnection.h"
#include "Foundation/Network/HttpRequest.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Collection.h"
#include "Platform/SecretStore.h"
#include "Platform/SystemInfo.h"
#include "Session/Tracks/Region.h"

#include <openssl/evp.h>
#include <wx/event.h>
#include <wx/log.h>
#include <wx/thread.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

Sounds* s_sounds = nullptr;

std::mutex& TargetLock()
{
    static std::mutex lock;
    return lock;
}
wxEvtHandler* s_target = nullptr;

UString Setting(N::Element* group, const char* name, const char* fallback = "")
{
    const UString value = N::Property::ToString(N::Element::GetValue(group, UString(name)));
    return value.IsEmpty() ? UString(fallback) : value;
}

// Reads one JSON string at the cursor (on its opening quote); the cursor ends after it.
std::string ReadString(const std::string& text, size_t& at)
{
    std::string out;
    ++at;
    while (at < text.size() && text[at] != '"') {
        char c = text[at++];
        if (c != '\\' || at >= text.size()) {
            out += c;
            continue;
        }
        c = text[at++];
        switch (c) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            uint32_t code = 0;
            int digits = 0;
            while (digits < 4 && at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at]))) {
                const char h = text[at++];
                code = code * 16 + uint32_t(std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (h | 0x20) - 'a' + 10);
                ++digits;
            }
            AppendUtf8(out, code);
            break;
        }
        default: out += c; break;
        }
    }
    if (at < text.size())
        ++at;
    return out;
}

void SkipSpace(const std::string& text, size_t& at)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
}

} // namespace

// What the UI thread and the worker share. The worker holds it too, so it outlives a library
// destroyed while a request is still on its way.
struct Sounds::State {
    std::mutex lock;
    // Guarded by the lock.
    std::string pendingSearch;
    std::string lastSearch;
    std::string host, email, password, libraryIds, searchId, platform, platformVersion;
    std::string sessionId;
    std::string loginReply;
    std::string searchReply;
    HttpRequest* request = nullptr; // the request on its way, to cancel it
    bool running = false;
    bool loginRequested = false;

    std::atomic<bool> stop { false };
    wxSemaphore wakeUp { 0 };
    // The worker's own: the HTTP client state.
    std::unique_ptr<HttpSession> http;
    std::unique_ptr<HttpConnection> connection;
    int status = 0;
    std::string reply;
};

class Sounds::WorkerThread {
public:
    explicit WorkerThread(std::shared_ptr<State> state) : m_state(std::move(state)) { }

    void Run()
    {
        for (;;) {
            m_state->wakeUp.Wait();
            if (m_state->stop)
                break;
            std::string text;
            bool login = false;
            {
                std::lock_guard<std::mutex> lock(m_state->lock);
                text = m_state->pendingSearch;
                login = m_state->loginRequested;
                m_state->loginRequested = false;
                if (login)
                    m_state->sessionId.clear();
            }
            if (login && Login()) {
                std::lock_guard<std::mutex> lock(TargetLock());
                if (s_target) {
                    auto* event = new wxCommandEvent(SoundDownloadEvent, 0);
                    event->SetInt(1);
                    s_target->QueueEvent(event);
                }
            }
            if (!text.empty())
                SearchOnline(text);
        }
        m_state->connection.reset();
        m_state->http.reset();
        std::lock_guard<std::mutex> lock(m_state->lock);
        m_state->running = false;
    }

private:
    // One POST of the members to "/" on the service; success is status 200.
    bool PostJson(const std::vector<std::pair<std::string, std::string>>& members)
    {
        std::string host;
        {
            std::lock_guard<std::mutex> lock(m_state->lock);
            host = m_state->host;
        }
        if (host.empty())
            return false;
        if (!m_state->http)
            m_state->http = std::make_unique<HttpSession>();
        if (!m_state->connection)
            m_state->connection = std::make_unique<HttpConnection>(m_state->http.get(), wxString::FromUTF8(host), 443);
        const std::string body = Sounds::MakeJson(members);
        HttpRequest request(*m_state->connection, "POST", "/", false);
        request.SetHeader("Content-Type", "application/json; charset=utf-8");
        request.SetHeader("Accept", "application/json");
        {
            std::lock_guard<std::mutex> lock(m_state->lock);
            if (m_state->stop)
                return false;
            m_state->request = &request;
        }
        request.Send(wxString(), body.data(), body.size());
        m_state->status = request.GetStatus();
        m_state->reply = m_state->status == 200 ? std::string(request.ReadAll().c_str()) : std::string();
        std::lock_guard<std::mutex> lock(m_state->lock);
        m_state->request = nullptr;
        return m_state->status == 200 && !m_state->stop;
    }

    bool Login()
    {
        std::vector<std::pair<std::string, std::string>> members;
        {
            std::lock_guard<std::mutex> lock(m_state->lock);
            members = { { "Type", "Login" }, { "Email", m_state->email }, { "Password", m_state->password },
                { "ClientID", "quillstone" }, { "Platform", m_state->platform },
                { "PlatformVersion", m_state->platformVersion }, { "SoundlyVersion", "2022.1" } };
        }
        if (!PostJson(members))
            return false;
        const ReplyScan scan = Sounds::ScanReply(m_state->reply);
        std::lock_guard<std::mutex> lock(m_state->lock);
        if (scan.array) {
            m_state->loginReply = m_state->reply;
            m_state->sessionId = scan.sessionId;
        }
        return !m_state->sessionId.empty();
    }

    void SearchOnline(const std::string& text)
    {
        std::string session;
        {
            std::lock_guard<std::mutex> lock(m_state->lock);
            session = m_state->sessionId;
        }
        if (session.empty()) {
            if (!Login())
                return; // the text stays pending
            std::lock_guard<std::mutex> lock(m_state->lock);
            session = m_state->sessionId;
        }
        std::vector<std::pair<std::string, std::string>> members;
        {
            std::lock_guard<std::mutex> lock(m_state->lock);
            members = { { "Type", "Search" }, { "SessionID", session },
                { "SearchString", UrlEncode(UString(text.c_str())).c_str() }, { "LibraryIDs", m_state->libraryIds },
                { "SearchID", m_state->searchId }, { "UseThesaurus", "true" }, { "PageSize", "50" } };
        }
        if (!PostJson(members))
            return;
        const ReplyScan scan = Sounds::ScanReply(m_state->reply);
        if (!scan.array)
            return;
        {
            std::lock_guard<std::mutex> lock(m_state->lock);
            if (scan.error) {
                // The session ended on the service's side: the next attempt logs in again.
                m_state->sessionId.clear();
                return;
            }
            m_state->searchReply = m_state->reply;
            // A text typed meanwhile stays pending for the next round.
            if (m_state->pendingSearch == text)
                m_state->pendingSearch.clear();
        }
        std::lock_guard<std::mutex> lock(TargetLock());
        if (s_target)
            s_target->QueueEvent(new wxCommandEvent(SoundSearchEvent, 0));
    }

    std::shared_ptr<State> m_state;
};

Sounds::Sounds()
    : Favorites(UString("Sounds"))
    , m_state(std::make_shared<State>())
{
}

Sounds::~Sounds()
{
    bool running = false;
    {
        std::lock_guard<std::mutex> lock(m_state->lock);
        running = m_state->running;
        m_state->stop = true;
        if (m_state->request)
            m_state->request->Cancel();
    }
    if (running) {
        m_state->wakeUp.Post();
        // A worker still inside a request ends by itself on the state it shares: quitting never
        // waits long for the network.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard<std::mutex> lock(m_state->lock);
                if (!m_state->running)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(15));
        }
    }
}

Sounds* Sounds::Get()
{
    if (!s_sounds)
        s_sounds = new Sounds;
    return s_sounds;
}

Sounds* Sounds::GetExisting()
{
    return s_sounds;
}

void Sounds::Destroy()
{
    Sounds* sounds = s_sounds;
    s_sounds = nullptr;
    if (sounds)
        sounds->Release();
}

void Sounds::SetResultsTarget(wxEvtHandler* target)
{
    std::lock_guard<std::mutex> lock(TargetLock());
    s_target = target;
}

UString Sounds::GetConfiguredHost()
{
    N::Config* config = N::Config::Get(true);
    return Setting(config ? config->FindElement(UString("Sounds")) : nullptr, "Host");
}

void Sounds::RequestLogin()
{
    {
        std::lock_guard<std::mutex> lock(m_state->lock);
        if (!m_state->running || m_state->host.empty())
            return;
        m_state->loginRequested = true;
    }
    m_state->wakeUp.Post();
}

UString Sounds::SoundFileName(const UString& fileId)
{
    const std::string id = fileId.c_str();
    bool plain = !id.empty() && id.size() <= 64;
    for (const char c : id)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
    if (plain)
        return fileId;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    std::string hex;
    if (EVP_Digest(id.data(), id.size(), digest, &size, EVP_sha256(), nullptr)) {
        static const char digits[] = "0123456789abcdef";
        for (unsigned int i = 0; i < size; ++i) {
            hex += digits[digest[i] >> 4];
            hex += digits[digest[i] & 15];
        }
    }
    return UString(hex.c_str());
}

bool Sounds::MakeDownloadAddress(const UString& location, const UString& host, const UString& sessionId,
    UString& address)
{
    address = UString();
    std::string text = location.c_str();
    const size_t first = text.find('?');
    if (first != std::string::npos)
        text = text.substr(0, first) + "?" + text.substr(text.rfind('?') + 1);
    // Only the service itself is asked for a sound, and only over TLS: the session goes nowhere
    // else.
    const std::string scheme = "https://";
    if (host.IsEmpty() || text.compare(0, scheme.size(), scheme) != 0)
        return false;
    const size_t end = text.find_first_of("/?#", scheme.size());
    std::string authority = text.substr(scheme.size(), end == std::string::npos ? std::string::npos : end - scheme.size());
    std::string expected = host.c_str();
    for (std::string* part : { &authority, &expected })
        for (char& c : *part)
            c = char(std::tolower(static_cast<unsigned char>(c)));
    if (authority != expected && authority != expected + ":443")
        return false;
    const std::string session = sessionId.c_str();
    if (text.size() >= 6 && !session.empty() && text.find(session) == std::string::npos) {
        const std::string escaped = UrlEncode(sessionId).c_str();
        size_t at = text.find("SessionID=");
        while (at != std::string::npos && at > 0 && text[at - 1] != '?' && text[at - 1] != '&')
            at = text.find("SessionID=", at + 1);
        if (at != std::string::npos) {
            const size_t from = at + 10;
            const size_t to = text.find('&', from);
            text.replace(from, to == std::string::npos ? std::string::npos : to - from, escaped);
        } else {
            if (text.find('?') == std::string::npos)
                text += "?";
            else if (text.back() != '?' && text.back() != '&')
                text += "&";
            text += "SessionID=" + escaped;
        }
    }
    address = UString(text.c_str());
    return true;
}

UString Sounds::WithoutSessionId(const UString& address)
{
    std::string text = address.c_str();
    for (size_t at = text.find("SessionID="); at != std::string::npos; at = text.find("SessionID=", at + 1)) {
        const size_t from = at + 10;
        const size_t to = text.find('&', from);
        text.erase(from, to == std::string::npos ? std::string::npos : to - from);
    }
    return UString(text.c_str());
}

bool Sounds::Search(const UString& text, N::Collection* results)
{
    const bool found = Clipboard::Search(text, results);
    m_results = N::Ref<N::Collection>::Share(results);
    if (text.IsEmpty())
        return found;

    N::Config* config = N::Config::Get(true);
    N::Element* group = config ? config->FindElement(UString("Sounds")) : nullptr;
    const UString host = Setting(group, "Host");
    if (host.IsEmpty())
        return found; // no service: the local library alone
    bool found_password = false;
    const UString password = SecretStore::Lookup(UString("Sounds"), UString("Password"), &found_password);
    const std::string os = GetOSVersionString().c_str();
    const size_t blank = os.find(' ');

    bool start = false;
    {
        std::lock_guard<std::mutex> lock(m_state->lock);
        m_state->pendingSearch = text.c_str();
        m_state->lastSearch = text.c_str();
        if (m_state->host != host.c_str()) {
            // Another service: its session and connection do not carry over.
            m_state->sessionId.clear();
        }
        m_state->host = host.c_str();
        m_state->email = Setting(group, "Email").c_str();
        m_state->password = password.c_str();
        m_state->libraryIds = Setting(group, "LibraryIDs", kDefaultLibraryIds).c_str();
        m_state->searchId = Setting(group, "SearchID", kDefaultSearchId).c_str();
        m_state->platform = os.substr(0, blank);
        m_state->platformVersion = blank == std::string::npos ? std::string() : os.substr(blank + 1);
        start = !m_state->running && !m_state->stop;
        if (start)
            m_state->running = true;
    }
    if (start) {
        std::thread([state = m_state] { WorkerThread(state).Run(); }).detach();
    }
    m_state->wakeUp.Post();
    return found;
}

void Sounds::ShowResults()
{
    std::string reply, last;
    {
        std::lock_guard<std::mutex> lock(m_state->lock);
        reply = m_state->searchReply;
        last = m_state->lastSearch;
    }
    if (!m_results)
        return;
    N::Ref<N::Property> parsed(ParseJson(UString(reply.c_str())));
    auto* list = dynamic_cast<N::Collection*>(parsed.get());
    if (!list || list->GetCount() < 2)
        return;
    auto* second = dynamic_cast<N::Element*>(list->Item(1));
    auto* matches = second ? dynamic_cast<N::Collection*>(second->GetValue(UString("SearchMatches"))) : nullptr;
    if (!matches || matches->GetCount() == 0)
        return;
    Clipboard::Search(UString(last.c_str()), m_results.get());
    AppendMatches(parsed.get(), m_results.get());
}

bool Sounds::AppendMatches(const N::Property* reply, N::Collection* results)
{
    auto* list = dynamic_cast<const N::Collection*>(reply);
    if (!list || list->GetCount() < 2 || !results)
        return false;
    auto* second = dynamic_cast<N::Element*>(list->Item(1));
    auto* matches = second ? dynamic_cast<N::Collection*>(second->GetValue(UString("SearchMatches"))) : nullptr;
    if (!matches || matches->GetCount() == 0)
        return false;
    for (size_t i = 0; i < matches->GetCount(); ++i) {
        auto* match = dynamic_cast<N::Element*>(matches->Item(i));
        if (!match)
            continue;
        const int channels = N::Property::ToInt(match->GetValue(UString("Channels")));
        if (channels == 0)
            break;
        if (channels >= 3)
            continue;
        const double seconds = N::Property::ToDouble(match->GetValue(UString("Length")));
        if (!(seconds > 0) || seconds > 86400.0 * 365)
            continue;
        N::Ref<Region> row(new Region(0, N::Property::ToString(match->GetValue(UString("Description"))),
            int(std::lround(seconds * 1000)), 0));
        row->SetColour(110);
        row->SetValue(UString("Match"), match);
        results->Add(row.get());
    }
    return true;
}

Sounds::ReplyScan Sounds::ScanReply(const std::string& text)
{
    ReplyScan scan;
    size_t at = 0;
    SkipSpace(text, at);
    if (at >= text.size() || text[at] != '[')
        return scan;
    scan.array = true;
    // Containers open from the outside in: '[' or '{'; the top array's element index.
    std::string open;
    size_t element = 0;
    bool expectKey = false;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            const bool isKey = !open.empty() && open.back() == '{' && expectKey;
            const std::string value = ReadString(text, at);
            if (!isKey)
                continue;
            expectKey = false;
            size_t after = at;
            SkipSpace(text, after);
            if (after >= text.size() || text[after] != ':')
                continue;
            at = after + 1;
            if (value == "Error")
                scan.error = true;
            if (value == "SessionID" && open.size() == 2 && element == 0 && scan.sessionId.empty()) {
                SkipSpace(text, at);
                if (at < text.size() && text[at] == '"') {
                    scan.sessionId = ReadString(text, at);
                } else {
                    const size_t start = at;
                    while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']'
                        && !std::isspace(static_cast<unsigned char>(text[at])))
                        ++at;
                    scan.sessionId = text.substr(start, at - start);
                    if (scan.sessionId == "null")
                        scan.sessionId.clear();
                }
            }
            continue;
        }
        if (c == '[' || c == '{') {
            if (open.size() >= size_t(kMaxJsonDepth))
                break;
            open += c;
            expectKey = c == '{';
        } else if (c == ']' || c == '}') {
            if (!open.empty())
                open.pop_back();
            expectKey = false;
            if (open.empty())
                break;
        } else if (c == ',') {
            if (open.size() == 1)
                ++element;
            expectKey = !open.empty() && open.back() == '{';
        }
        ++at;
    }
    return scan;
}

std::string Sounds::MakeJson(const std::vector<std::pair<std::string, std::string>>& members)
{
    std::string json = "{";
    for (const auto& [key, value] : members) {
        if (json.size() > 1)
            json += ",";
        json += "\"" + std::string(EscapeJsonString(UString(key.c_str())).c_str()) + "\":\""
            + EscapeJsonString(UString(value.c_str())).c_str() + "\"";
    }
    return json + "}";
}

std::string Sounds::GetSessionId() const
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    return m_state->sessionId;
}

bool Sounds::IsWorkerRunning() const
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    return m_state->running;
}
