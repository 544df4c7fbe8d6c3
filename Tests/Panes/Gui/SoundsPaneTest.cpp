// The sound library pane in a real window against a loopback HTTPS sound service (Net/
// SoundsService.py, its certificate from a test authority that becomes the client's only trusted
// one, every request logged): the local matches come first and the online ones follow, the
// matches the library cannot use are left out, an error reply makes the next search log in again,
// no service means no request, the password stays out of the logs and the settings, and the
// library goes at once while the service holds a request.
#include "Panes/Library/Sounds.h"
#include "Panes/Library/SoundsView.h"
#include "Support/LogCapture.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"
#include "ViewTestSupport.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/Transport/CommandCenter.h"
#include "Foundation/Network/CurlExchange.h"
#include "Foundation/Network/Net/TestServerProcess.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Collection.h"
#include "Platform/SecretStore.h"
#include "Session/Tracks/Region.h"
#include "UI/Controls/TextBoxes/SearchBox.h"
#include "UI/Text/Controls/TextBox.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using N::Property;
using N::Ref;

namespace {

const char* const kPassword = "pa55 w0rd&secret";

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int Quiet(const std::string& command)
{
    return std::system(("(" + command + ") >/dev/null 2>&1").c_str());
}

// The service on TLS from a test authority of its own.
class Service {
public:
    explicit Service(const std::string& script) : m_process(std::chrono::milliseconds(20))
    {
        const auto f = [&](const char* name) { return "'" + m_folder.File(name) + "'"; };
        std::ofstream(m_folder.File("san.cnf")) << "subjectAltName=IP:127.0.0.1\n";
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
        if (Quiet("openssl req -x509" + ec + "-days 1 -subj /CN=Test-CA -keyout " + f("ca.key") + " -out " + f("ca.pem")) != 0
            || Quiet("openssl req" + ec + "-subj /CN=127.0.0.1 -keyout " + f("server.key") + " -out " + f("server.csr")) != 0
            || Quiet("openssl x509 -req -days 1 -in " + f("server.csr") + " -CA " + f("ca.pem") + " -CAkey " + f("ca.key")
                   + " -CAcreateserial -extfile " + f("san.cnf") + " -out " + f("server.pem"))
                != 0)
            return;
        for (const char* name : { "http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY" })
            unsetenv(name);
        std::ofstream(m_folder.File("script.json")) << script;
        const char* source = getenv("QS_SOURCE_DIR");
        if (!source)
            return;
        int output = -1;
        if (m_process.Start({ "python3", std::string(source) + "/Tests/Panes/Net/SoundsService.py", m_folder.File("script.json"),
                                m_folder.File("requests.log"), m_folder.File("server.pem"), m_folder.File("server.key") },
                output)
            != 0)
            return;
        std::string line;
        char c;
        while (line.find('\n') == std::string::npos) {
            pollfd entry { output, POLLIN, 0 };
            if (poll(&entry, 1, 15000) <= 0 || read(output, &c, 1) != 1)
                break;
            line += c;
        }
        close(output);
        if (line.rfind("PORT ", 0) == 0)
            m_port = atoi(line.c_str() + 5);
        CurlExchange::SetCAFile(m_folder.File("ca.pem"));
    }
    ~Service() { CurlExchange::SetCAFile(std::string()); }
    bool IsRunning() const { return m_port > 0; }
    std::string Endpoint() const { return "127.0.0.1:" + std::to_string(m_port); }
    // The logged requests, one JSON element each (body, type, headers).
    std::vector<Ref<N::Element>> Requests() const
    {
        std::vector<Ref<N::Element>> requests;
        std::istringstream log(ReadWhole(m_folder.File("requests.log")));
        for (std::string line; std::getline(log, line);) {
            Ref<Property> parsed(ParseJson(UString(line.c_str())));
            if (auto* element = dynamic_cast<N::Element*>(parsed.get()))
                requests.push_back(Ref<N::Element>::Share(element));
        }
        return requests;
    }
    std::string Types() const
    {
        std::string types;
        for (const auto& request : Requests())
            types += (types.empty() ? "" : ",") + std::string(Property::ToString(request->GetValue(UString("type"))).c_str());
        return types;
    }
    static std::string Field(N::Element* request, const char* part, const char* name)
    {
        auto* element = dynamic_cast<N::Element*>(request->GetValue(UString(part)));
        return element ? Property::ToString(element->GetValue(UString(name))).c_str() : "<none>";
    }
    std::string LogText() const { return ReadWhole(m_folder.File("requests.log")); }

private:
    TempDir m_folder;
    TestServerProcess m_process;
    int m_port = 0;
};

std::string Reply(const std::string& matches)
{
    return "[{\"Total\": 3}, {\"SearchMatches\": [" + matches + "]}]";
}

const char* const kMatches = R"({"FileID": "a1", "Description": "Door slam", "Channels": 2, "Length": 1.5,
     "Formats": [{"Format": "mp3", "Location": "https://x/a1.mp3?SessionID=old"}]},
    {"FileID": "a2", "Description": "Door in surround", "Channels": 3, "Length": 2},
    {"FileID": "a3", "Description": "Door without sound", "Channels": 1, "Length": 0},
    {"FileID": "a4", "Description": "After the end", "Channels": 0, "Length": 1},
    {"FileID": "a5", "Description": "Never read", "Channels": 1, "Length": 1})";

struct SoundsPane : testing::Test {
    void SetUp() override
    {
        env.emplace("XDG_DATA_HOME", home.File("data").c_str());
        main = Clipboard::Get();
        sounds = Sounds::Get();
        Ref<Region> local(new Region(0, UString("Door knock"), 800, 0));
        sounds->MoveItem(sounds->GetGroup(0), local.get(), ClipboardView::kAtEnd);
        ASSERT_NE(SecretStore::Store(UString("Sounds"), UString("Password"), UString(kPassword)), SecretStore::Nowhere);
        frame = new wxFrame(nullptr, wxID_ANY, "Sounds", wxPoint(100, 100), wxSize(320, 480));
        wxTheApp->SetTopWindow(frame);
        view = new SoundsView(frame, wxSize(300, 440));
        view->SetSize(0, 0, 300, 440);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return view->IsShownOnScreen() && !view->IsRepaintPending(); }));
    }
    void TearDown() override
    {
        wxWeakRef<wxFrame> gone(frame);
        if (frame)
            frame->Destroy();
        PumpUntil([&] { return !gone; }, 10000);
        wxTheApp->SetTopWindow(nullptr);
        Sounds::Destroy();
        SecretStore::Remove(UString("Sounds"), UString("Password"));
        // The settings live for the process: the next test starts without a service.
        if (N::Element* group = N::Config::Get(true)->FindElement(UString("Sounds"))) {
            const Property none { UString() };
            group->SetValue(UString("Host"), &none);
        }
        main->Reset();
        main->Release();
        env.reset();
    }
    void UseService(const Service& service)
    {
        N::Element* group = N::Config::Get(true)->GetGroup(UString("Sounds"), UString());
        Property host(UString(service.Endpoint().c_str()));
        group->SetValue(UString("Host"), &host);
        Property email(UString("producer@example.org"));
        group->SetValue(UString("Email"), &email);
    }
    // Types the text into the search field as its inner text box gets it.
    void Search(const char* text)
    {
        auto* search = dynamic_cast<SearchBox*>(view->FindName(UString("Search")));
        ASSERT_TRUE(search && search->GetSearchTextBox());
        const Property value { UString(text) };
        search->GetSearchTextBox()->SetValue(UString("Text"), &value);
    }
    std::string Results()
    {
        std::string names;
        N::Collection* results = view->GetResultItems();
        for (size_t i = 0; results && i < results->GetCount(); ++i)
            if (auto* region = dynamic_cast<Region*>(results->Item(i)))
                names += (names.empty() ? "" : ",") + std::string(region->GetName().c_str());
        return names;
    }

    TempDir home;
    std::optional<ScopedEnv> env;
    Clipboard* main = nullptr;
    Sounds* sounds = nullptr;
    wxFrame* frame = nullptr;
    SoundsView* view = nullptr;
};

} // namespace

TEST_F(SoundsPane, ASearchShowsTheLocalMatchesFirstThenTheUsableOnlineOnes)
{
    Service service(R"({"Login": [{"json": [{"SessionID": "S-1", "Name": "Producer"}]}],
                        "Search": [{"json": )" + Reply(kMatches) + "}]}");
    ASSERT_TRUE(service.IsRunning());
    UseService(service);
    struct stat folder;
    ASSERT_EQ(::stat(sounds->GetFolder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u) << "the sounds folder is private";
    EXPECT_EQ(std::string(sounds->GetFilePath().c_str()), home.File("data/Quillstone/Sounds.xml"));
    LogCapture log;
    Search("door");
    ASSERT_TRUE(PumpUntil([&] { return Results() == "Door knock,Door slam"; }, 30000)) << Results() << service.LogText();

    auto* online = dynamic_cast<Region*>(view->GetResultItems()->Item(1));
    ASSERT_NE(online, nullptr);
    EXPECT_EQ(online->GetLength(), 1500);
    EXPECT_EQ(online->GetFile(), nullptr);
    EXPECT_EQ(online->GetColour(), 110);
    auto* match = dynamic_cast<N::Element*>(online->GetValue(UString("Match")));
    ASSERT_NE(match, nullptr);
    EXPECT_STREQ(Property::ToString(match->GetValue(UString("FileID"))).c_str(), "a1");

    EXPECT_EQ(service.Types(), "Login,Search");
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    N::Element* login = requests[0].get();
    EXPECT_EQ(Service::Field(login, "body", "Email"), "producer@example.org");
    EXPECT_EQ(Service::Field(login, "body", "Password"), kPassword);
    EXPECT_EQ(Service::Field(login, "body", "ClientID"), "quillstone");
    EXPECT_EQ(Service::Field(login, "body", "SoundlyVersion"), "2022.1");
    EXPECT_EQ(Service::Field(login, "body", "Platform"), "Linux");
    EXPECT_NE(Service::Field(login, "body", "PlatformVersion"), "<none>");
    EXPECT_EQ(Service::Field(login, "headers", "Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(Service::Field(login, "headers", "Accept"), "application/json");
    EXPECT_EQ(Service::Field(login, "path", "x"), "<none>");
    N::Element* search = requests[1].get();
    EXPECT_EQ(Service::Field(search, "body", "SessionID"), "S-1");
    EXPECT_EQ(Service::Field(search, "body", "SearchString"), "door");
    EXPECT_EQ(Service::Field(search, "body", "LibraryIDs"), Sounds::kDefaultLibraryIds);
    EXPECT_EQ(Service::Field(search, "body", "SearchID"), Sounds::kDefaultSearchId);
    EXPECT_EQ(Service::Field(search, "body", "UseThesaurus"), "true");
    EXPECT_EQ(Service::Field(search, "body", "PageSize"), "50");

    // The password is in no log line and not in the settings file.
    ASSERT_TRUE(N::Config::Get(true)->Save());
    EXPECT_EQ(ReadWhole(N::Config::Get(true)->GetFilePath().c_str()).find(kPassword), std::string::npos);
    for (const std::string& text : log.Texts(wxLOG_Warning))
        EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
    for (const std::string& text : log.Texts(wxLOG_Message))
        EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
}

TEST_F(SoundsPane, AfterAnErrorReplyTheNextSearchLogsInAgain)
{
    Service service(R"({"Login": [{"json": [{"SessionID": "S-1"}]}, {"json": [{"SessionID": "S-2"}]}],
                        "Search": [{"json": [{"Status": {"Error": "Session expired"}}]}, {"json": )"
        + Reply(kMatches) + "}]}");
    ASSERT_TRUE(service.IsRunning());
    UseService(service);
    Search("door");
    ASSERT_TRUE(PumpUntil([&] { return service.Types() == "Login,Search" && sounds->GetSessionId().empty(); }, 30000))
        << service.LogText();
    EXPECT_EQ(Results(), "Door knock") << "the error reply shows nothing";
    Search("door ");
    Search("door");
    ASSERT_TRUE(PumpUntil([&] { return Results() == "Door knock,Door slam"; }, 30000)) << service.LogText();
    EXPECT_EQ(service.Types(), "Login,Search,Login,Search");
    EXPECT_EQ(Service::Field(service.Requests().back().get(), "body", "SessionID"), "S-2");
}

TEST_F(SoundsPane, WithoutAServiceASearchSendsNothingAndShowsTheLocalMatches)
{
    Service service(R"({"Login": [{"json": [{"SessionID": "S-1"}]}]})");
    ASSERT_TRUE(service.IsRunning());
    Search("knock");
    ASSERT_TRUE(PumpUntil([&] { return Results() == "Door knock"; }, 30000));
    PumpUntil([] { return false; }, 500);
    EXPECT_FALSE(sounds->IsWorkerRunning());
    EXPECT_EQ(service.Types(), "");
}

TEST_F(SoundsPane, TheLibraryGoesAtOnceWhileTheServiceHoldsARequest)
{
    Service service(R"({"Login": [{"hold": 30, "json": [{"SessionID": "S-1"}]}]})");
    ASSERT_TRUE(service.IsRunning());
    UseService(service);
    Search("door");
    ASSERT_TRUE(PumpUntil([&] { return service.Types() == "Login"; }, 30000));
    wxWeakRef<wxFrame> gone(frame);
    frame->Destroy();
    PumpUntil([&] { return !gone; }, 10000);
    frame = nullptr;
    const auto start = std::chrono::steady_clock::now();
    Sounds::Destroy();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "quitting never waits for the network";
}

// A row's sound is downloaded once, as MP3 from the service alone, into the library's folder and
// decoded into the row's file, which the waiting preview then plays; an id that would lead outside
// the folder, another host or plain HTTP fetch nothing.
TEST_F(SoundsPane, PlayingAResultTwiceDownloadsItsSoundOnceFromTheServiceAlone)
{
    // The preview plays through the engine on ALSA's null device.
    TempDir sources;
    std::ofstream(sources.File(".asoundrc")) << "pcm.!default { type null }\n";
    ScopedEnv alsaHome("HOME", sources.Path().c_str());
    ScopedEnv noJack("JACK_NO_START_SERVER", "1");
    CommandCenter hub;
    const std::string mp3 = sources.File("a1.mp3");
    ASSERT_EQ(Quiet("ffmpeg -nostdin -f lavfi -i sine=frequency=440:duration=1 -ac 2 -ar 44100 '" + mp3 + "'"), 0);
    const std::string matches = std::string(R"({"FileID": "a1", "Description": "Door slam", "Channels": 2, "Length": 1,
         "Formats": [{"Format": "wav", "Location": "https://@HOST@/a1.wav"},
                     {"Format": "mp3", "Location": "https://@HOST@/a1.mp3?token=t?SessionID=old&x=1"}]},
        {"FileID": "../x", "Description": "Door elsewhere", "Channels": 1, "Length": 1,
         "Formats": [{"Format": "mp3", "Location": "https://example.invalid/x.mp3?SessionID=old"}]},
        {"FileID": "a3", "Description": "Door in the clear", "Channels": 1, "Length": 1,
         "Formats": [{"Format": "mp3", "Location": "http://@HOST@/a3.mp3?SessionID=old"}]})");
    Service service(R"({"Login": [{"json": [{"SessionID": "S-1"}]}], "Search": [{"json": )" + Reply(matches)
        + R"(}], "GET /a1.mp3": [{"file": ")" + mp3 + R"("}]})");
    ASSERT_TRUE(service.IsRunning());
    UseService(service);
    Search("door");
    ASSERT_TRUE(PumpUntil([&] { return Results() == "Door knock,Door slam,Door elsewhere,Door in the clear"; }, 30000))
        << Results() << service.LogText();
    N::Collection* results = view->GetResultItems();
    auto* slam = dynamic_cast<Region*>(results->Item(1));
    ASSERT_NE(slam, nullptr);

    EXPECT_TRUE(view->PlayClip(slam)) << "shows as playing while the sound comes";
    ASSERT_NE(slam->GetFile(), nullptr) << "a new file waits for the sound";
    EXPECT_FALSE(slam->GetFile()->IsReadable());
    EXPECT_EQ(std::string(slam->GetFile()->GetName().c_str()), sounds->GetFolder().c_str() + std::string("/a1.wav"));
    ASSERT_TRUE(PumpUntil([&] { return slam->GetFile()->IsReadable() && view->GetPendingItem() == nullptr; }, 30000))
        << service.LogText();
    EXPECT_TRUE(view->IsPlaying()) << "the waiting preview plays the decoded sound";
    ASSERT_NE(AudioEngine::Get(), nullptr);
    EXPECT_GT(slam->GetFile()->GetLength(), 0);
    EXPECT_EQ(slam->GetFile()->GetChannels(), 2);
    view->StopClip();
    EXPECT_TRUE(view->PlayClip(slam)) << "played again from its file";
    view->StopClip();
    PumpUntil([] { return false; }, 300);
    std::vector<std::string> gets;
    for (const auto& request : service.Requests())
        if (Property::ToString(request->GetValue(UString("method"))) == "GET")
            gets.push_back(Property::ToString(request->GetValue(UString("path"))).c_str());
    EXPECT_EQ(gets, std::vector<std::string> { "/a1.mp3?SessionID=S-1&x=1" }) << "one download, with the session";
    EXPECT_TRUE(std::filesystem::exists(sounds->GetFolder().c_str() + std::string("/a1.mp3")));

    // Elsewhere and in the clear: nothing fetched, nothing made, nothing outside the folder.
    for (size_t i : { 2u, 3u }) {
        auto* row = dynamic_cast<Region*>(results->Item(i));
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(view->FetchSound(row, dynamic_cast<N::Element*>(row->GetValue(UString("Match")))));
        EXPECT_EQ(row->GetFile(), nullptr);
    }
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(service.Types(), "Login,Search,GET /a1.mp3");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path()))
        EXPECT_EQ(entry.path().string().find("/data/Quillstone/x."), std::string::npos) << entry.path();
    EXPECT_EQ(Sounds::SoundFileName(UString("../x")).Length(), 64u);
}

// Dragging a row that has no sound yet fetches it, as playing it does.
TEST_F(SoundsPane, DraggingARowWithoutItsSoundFetchesIt)
{
    TempDir sources;
    const std::string mp3 = sources.File("a1.mp3");
    ASSERT_EQ(Quiet("ffmpeg -nostdin -f lavfi -i sine=frequency=440:duration=1 -ac 2 -ar 44100 '" + mp3 + "'"), 0);
    const std::string matches = R"({"FileID": "a1", "Description": "Door slam", "Channels": 2, "Length": 1,
         "Formats": [{"Format": "mp3", "Location": "https://@HOST@/a1.mp3"}]})";
    Service service(R"({"Login": [{"json": [{"SessionID": "S-1"}]}], "Search": [{"json": )" + Reply(matches)
        + R"(}], "GET /a1.mp3": [{"file": ")" + mp3 + R"("}]})");
    ASSERT_TRUE(service.IsRunning());
    UseService(service);
    Search("door");
    ASSERT_TRUE(PumpUntil([&] { return Results() == "Door knock,Door slam"; }, 30000)) << service.LogText();
    auto* slam = dynamic_cast<Region*>(view->GetResultItems()->Item(1));
    ASSERT_NE(slam, nullptr);
    view->OnDragBegin(slam);
    ASSERT_TRUE(PumpUntil([&] { return slam->GetFile() && slam->GetFile()->IsReadable(); }, 30000)) << service.LogText();
    EXPECT_EQ(view->GetPendingItem(), nullptr) << "no preview waits";
    EXPECT_EQ(service.Types(), "Login,Search,GET /a1.mp3");
    EXPECT_EQ(Property::ToString(service.Requests().back()->GetValue(UString("path"))), "/a1.mp3?SessionID=S-1");
    // Dragged again: the sound is there, nothing is fetched.
    view->OnDragBegin(slam);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(service.Types(), "Login,Search,GET /a1.mp3");
}

// A download that brings nothing (the service's answer to a session it no longer knows) makes the
// library log in again and fetch once more, with the new session.
TEST_F(SoundsPane, AFailedDownloadLogsInAgainAndFetchesOnceMore)
{
    TempDir sources;
    const std::string mp3 = sources.File("a1.mp3");
    ASSERT_EQ(Quiet("ffmpeg -nostdin -f lavfi -i sine=frequency=440:duration=1 -ac 2 -ar 44100 '" + mp3 + "'"), 0);
    const std::string matches = R"({"FileID": "a1", "Description": "Door slam", "Channels": 2, "Length": 1,
         "Formats": [{"Format": "mp3", "Location": "https://@HOST@/a1.mp3?SessionID=x"}]})";
    Service service(R"({"Login": [{"json": [{"SessionID": "S-1"}]}, {"json": [{"SessionID": "S-2"}]}],
                        "Search": [{"json": )" + Reply(matches) + R"(}],
                        "GET /a1.mp3": [{"status": 200, "text": ""}, {"file": ")" + mp3 + R"("}]})");
    ASSERT_TRUE(service.IsRunning());
    UseService(service);
    Search("door");
    ASSERT_TRUE(PumpUntil([&] { return Results() == "Door knock,Door slam"; }, 30000)) << service.LogText();
    auto* slam = dynamic_cast<Region*>(view->GetResultItems()->Item(1));
    ASSERT_NE(slam, nullptr);
    view->PlayClip(slam);
    ASSERT_TRUE(PumpUntil([&] { return slam->GetFile() && slam->GetFile()->IsReadable(); }, 30000)) << service.LogText();
    view->StopClip();
    EXPECT_EQ(service.Types(), "Login,Search,GET /a1.mp3,Login,GET /a1.mp3");
    EXPECT_EQ(Property::ToString(service.Requests().back()->GetValue(UString("path"))), "/a1.mp3?SessionID=S-2");
    EXPECT_GT(slam->GetFile()->GetLength(), 0);
}

TEST(SoundsReplies, ADownloadAddressIsTheServicesOwnOverTlsWithTheSession)
{
    const struct {
        const char* location;
        const char* address; // null: not fetched
    } cases[] = {
        { "https://sounds.example/a.mp3?a=1?SessionID=old&b=2", "https://sounds.example/a.mp3?SessionID=new&b=2" },
        { "https://sounds.example/a.mp3?x=1", "https://sounds.example/a.mp3?x=1&SessionID=new" },
        { "https://SOUNDS.example:443/a.mp3", "https://SOUNDS.example:443/a.mp3?SessionID=new" },
        { "https://sounds.example/a.mp3?SessionID=new", "https://sounds.example/a.mp3?SessionID=new" },
        { "https://sounds.example/a.mp3?MySessionID=x", "https://sounds.example/a.mp3?MySessionID=x&SessionID=new" },
        { "http://sounds.example/a.mp3?SessionID=old", nullptr },
        { "https://sounds.example.evil/a.mp3", nullptr },
        { "https://evil.example/?u=https://sounds.example/", nullptr },
        { "https://sounds.example@evil.example/a.mp3", nullptr },
        { "file:///etc/passwd", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        UString address;
        EXPECT_EQ(Sounds::MakeDownloadAddress(UString(c.location), UString("sounds.example"), UString("new"), address),
            c.address != nullptr);
        EXPECT_STREQ(address.c_str(), c.address ? c.address : "");
    }
    EXPECT_STREQ(Sounds::WithoutSessionId(UString("https://h/a?SessionID=secret&b=2")).c_str(), "https://h/a?SessionID=&b=2");
    for (const char* id : { "a1", "Door_Slam-2", "0123456789012345678901234567890123456789012345678901234567890123" })
        EXPECT_STREQ(Sounds::SoundFileName(UString(id)).c_str(), id);
    for (const char* id : { "", "../x", "a/b", "a b", "01234567890123456789012345678901234567890123456789012345678901234" }) {
        const std::string name = Sounds::SoundFileName(UString(id)).c_str();
        EXPECT_EQ(name.size(), 64u) << id;
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    }
}

// What the worker reads of a reply without building a tree.
TEST(SoundsReplies, TheScanFindsArraysErrorsAndTheFirstSessionId)
{
    const struct {
        const char* text;
        bool array, error;
        const char* session;
    } cases[] = {
        { R"([{"SessionID": "abc"}])", true, false, "abc" },
        { R"(  [ {"Name": "x", "SessionID": "a\"b\u00e9"}, {"SessionID": "second"}])", true, false, "a\"b\xc3\xa9" },
        { R"([{"Inner": {"SessionID": "deep"}}, {"SessionID": "second"}])", true, false, "" },
        { R"([{"Status": {"Error": "expired"}}])", true, true, "" },
        { R"([{"Text": "Error", "Other": "\"Error\":"}])", true, false, "" },
        { R"({"SessionID": "not in an array"})", false, false, "" },
        { R"([{"SessionID": 42}])", true, false, "42" },
        { "", false, false, "" },
        { "[", true, false, "" },
        { R"([{"SessionID": "unterminated)", true, false, "unterminated" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Sounds::ReplyScan scan = Sounds::ScanReply(c.text);
        EXPECT_EQ(scan.array, c.array);
        EXPECT_EQ(scan.error, c.error);
        EXPECT_EQ(scan.sessionId, c.session);
    }
    EXPECT_EQ(Sounds::MakeJson({ { "Type", "Login" }, { "Email", "a\"b\\c\n" } }),
        R"({"Type":"Login","Email":"a\"b\\c\n"})");
}
