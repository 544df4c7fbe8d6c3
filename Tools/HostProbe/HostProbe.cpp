// qs-host-probe SCRIPT: one command a line ("#" starts a comment):
//   host <Type> <endpoint>       the host type's "Endpoint" (host[:port]); also "ca <pem file>"
//   setting <Type> <name> <value> another "Hosts" setting of the type
//   target <key> <value>         a value of the target element
//   meta <key> <value>           a value of the metadata element
//   marker <ms> <chapter|plain> <name>   a session marker
//   cover <image file>           the session's cover (loaded; hosts that take one get it)
//   file <path> <size>           writes a file of that many bytes
//   call <Type>.<Operation> [argument...]  the operations of each host client:
//                                Spreaker: Authorize [address], RefreshToken, GetMe, GetShows
//                                Acast: CheckToken <key>, GetShows
//                                Buzzsprout: GetEpisodes <token> <podcast id>
//                                Captivate: Authenticate <user> <key>, Authorize <user> <key>,
//                                  GetUser, GetShows
//                                Headliner: CheckServer
//                                Blubrry: Login <user> <password>, RefreshToken, GetMediaIndex
//                                Libsyn: Login <user> <password>, RefreshToken, GetShows
//                                WideOrbit: Connect <user> <password>,
//                                  CheckMediaAsset <category> <cut>
//                                SoundCloud: Authorize [address], RequestToken <code>,
//                                  RefreshToken, GetMe, CheckAccount
//                                Iono: Authorize [address], CheckToken, RefreshToken, GetChannels
//                                Auphonic: Authorize [address], GetProductions, ResetResult
//                                PodcastCo: Authorize [address], GetAccounts, CheckToken,
//                                  RefreshToken, GetPodcasts
//                                Podbean: Authorize [address], RefreshToken, DebugToken <retries>
//                                Podigee: Authorize [address], CheckToken, GetPodcasts
//                                every host but WideOrbit: UploadTrack <path> [title]
//   destinations                 stores the last call's result as the target's "Destinations"
// After each call it prints "status", "message", "link", "result" and "target" (XML): the result
// is the returned status of an operation that returns one, true or false for an upload, else
// the result element as JSON. The clients' fixed pauses are printed ("pause <ms>"), not waited.
#include "AudioFiles/Markers/Markers.h"
#include "Foundation/Network/CurlExchange.h"
#include "Foundation/Prompts/Progress.h"
#include "Hosts/Acast.h"
#include "Hosts/Auphonic.h"
#include "Hosts/Blubrry.h"
#include "Hosts/Buzzsprout.h"
#include "Hosts/Captivate.h"
#include "Hosts/Headliner.h"
#include "Hosts/HostClient.h"
#include "Hosts/Iono.h"
#include "Hosts/Libsyn.h"
#include "Hosts/Podbean.h"
#include "Hosts/Podigee.h"
#include "Hosts/PodcastCo.h"
#include "Hosts/SoundCloud.h"
#include "Hosts/WideOrbit.h"
#include "Hosts/Spreaker.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Property.h"

#include <wx/image.h>
#include <wx/init.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Progress printed as lines, driven on the calling thread.
class PrintedProgress : public ProgressHandler {
public:
    bool Update(int, const wxString& message) override
    {
        if (!message.empty() && message != m_last)
            std::printf("progress %s\n", message.utf8_str().data());
        m_last = message;
        return true;
    }
    void Finish() override { }
    bool IsDrivenByReports() const override { return true; }

private:
    wxString m_last;
};

void SetText(N::Element* element, const std::string& key, const std::string& value)
{
    N::Property property(UString(value.c_str()));
    element->SetValue(UString(key.c_str()), &property);
}

std::string TargetXml(const N::Element* target)
{
    wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Targets");
    N::Element::ToXmlNode(root, target);
    wxXmlDocument document;
    document.SetRoot(root);
    wxStringOutputStream out;
    document.Save(out, wxXML_NO_INDENTATION);
    std::string text = out.GetString().utf8_str().data();
    const size_t start = text.find("<Targets>");
    return start == std::string::npos ? text : text.substr(start);
}

std::unique_ptr<HostClient> MakeClient(const std::string& type, N::Element* target)
{
    if (type == "Spreaker")
        return std::make_unique<Spreaker>(target);
    if (type == "Acast")
        return std::make_unique<Acast>(target);
    if (type == "Buzzsprout")
        return std::make_unique<Buzzsprout>(target);
    if (type == "Captivate")
        return std::make_unique<Captivate>(target);
    if (type == "Headliner")
        return std::make_unique<Headliner>(target);
    if (type == "Blubrry")
        return std::make_unique<Blubrry>(target);
    if (type == "Libsyn")
        return std::make_unique<Libsyn>(target);
    if (type == "WideOrbit")
        return std::make_unique<WideOrbit>(target);
    if (type == "SoundCloud")
        return std::make_unique<SoundCloud>(target);
    if (type == "Iono")
        return std::make_unique<Iono>(target);
    if (type == "Auphonic")
        return std::make_unique<Auphonic>(target);
    if (type == "PodcastCo")
        return std::make_unique<PodcastCo>(target);
    if (type == "Podbean")
        return std::make_unique<Podbean>(target);
    if (type == "Podigee")
        return std::make_unique<Podigee>(target);
    return nullptr;
}

// Calls one operation; false when the client has none of that name.
bool Call(HostClient* client, const std::string& operation, std::istringstream& words, const wxString& path,
    const UString& title, const N::Element* metadata, const Markers& markers, const wxImage* cover, N::Element* target,
    std::string& result)
{
    const auto number = [&](int status) { result = std::to_string(status); };
    std::string first, second;
    if (auto* spreaker = dynamic_cast<Spreaker*>(client)) {
        if (operation == "Authorize")
            number(spreaker->Authorize(title));
        else if (operation == "RefreshToken")
            number(spreaker->RefreshToken());
        else if (operation == "GetMe")
            number(spreaker->GetMe());
        else if (operation == "GetShows")
            spreaker->GetShows();
        else if (operation == "UploadTrack")
            result = spreaker->UploadTrack(path, title, target, metadata, HostClient::CopyChapters(&markers)) ? "true" : "false";
        else
            return false;
    } else if (auto* acast = dynamic_cast<Acast*>(client)) {
        if (operation == "CheckToken")
            number(acast->CheckToken(title));
        else if (operation == "GetShows")
            acast->GetShows();
        else if (operation == "UploadTrack")
            result = acast->UploadTrack(path, title, target, metadata) ? "true" : "false";
        else
            return false;
    } else if (auto* buzzsprout = dynamic_cast<Buzzsprout*>(client)) {
        words >> first >> second;
        if (operation == "GetEpisodes")
            number(buzzsprout->GetEpisodes(UString(first.c_str()), UString(second.c_str())));
        else if (operation == "UploadTrack")
            result = buzzsprout->UploadTrack(path, title, target, metadata, cover) ? "true" : "false";
        else
            return false;
    } else if (auto* captivate = dynamic_cast<Captivate*>(client)) {
        words >> first >> second;
        if (operation == "Authenticate")
            number(captivate->Authenticate(UString(first.c_str()), UString(second.c_str())));
        else if (operation == "Authorize")
            number(captivate->Authorize(UString(first.c_str()), UString(second.c_str())));
        else if (operation == "GetUser")
            number(captivate->GetUser());
        else if (operation == "GetShows")
            captivate->GetShows();
        else if (operation == "UploadTrack")
            result = captivate->UploadTrack(path, title, target, metadata, cover) ? "true" : "false";
        else
            return false;
    } else if (auto* blubrry = dynamic_cast<Blubrry*>(client)) {
        words >> first >> second;
        if (operation == "Login")
            number(blubrry->Login(UString(first.c_str()), UString(second.c_str())));
        else if (operation == "RefreshToken")
            number(blubrry->RefreshToken());
        else if (operation == "GetMediaIndex")
            blubrry->GetMediaIndex();
        else if (operation == "UploadTrack")
            result = blubrry->UploadTrack(path, title, target, metadata, cover) ? "true" : "false";
        else
            return false;
    } else if (auto* libsyn = dynamic_cast<Libsyn*>(client)) {
        words >> first >> second;
        if (operation == "Login")
            number(libsyn->Login(UString(first.c_str()), UString(second.c_str())));
        else if (operation == "RefreshToken")
            number(libsyn->RefreshToken());
        else if (operation == "GetShows")
            libsyn->GetShows();
        else if (operation == "UploadTrack")
            result = libsyn->UploadTrack(path, title, target, metadata, cover) ? "true" : "false";
        else
            return false;
    } else if (auto* wideOrbit = dynamic_cast<WideOrbit*>(client)) {
        words >> first >> second;
        if (operation == "Connect") {
            number(wideOrbit->Connect(UString(first.c_str()), UString(second.c_str())));
        } else if (operation == "CheckMediaAsset") {
            N::Ref<N::Element> asset(wideOrbit->CheckMediaAsset(UString(first.c_str()), UString(second.c_str())));
            result = asset ? "found" : "none";
        } else {
            return false;
        }
    } else if (auto* soundCloud = dynamic_cast<SoundCloud*>(client)) {
        if (operation == "Authorize")
            number(soundCloud->Authorize(title));
        else if (operation == "RequestToken")
            number(soundCloud->RequestToken(title));
        else if (operation == "RefreshToken")
            number(soundCloud->RefreshToken());
        else if (operation == "GetMe")
            number(soundCloud->GetMe());
        else if (operation == "CheckAccount")
            soundCloud->CheckAccount();
        else if (operation == "UploadTrack")
            result = soundCloud->UploadTrack(path, title, target, metadata, cover) ? "true" : "false";
        else
            return false;
    } else if (auto* iono = dynamic_cast<Iono*>(client)) {
        if (operation == "Authorize")
            number(iono->Authorize(title));
        else if (operation == "CheckToken")
            number(iono->CheckToken());
        else if (operation == "RefreshToken")
            number(iono->RefreshToken());
        else if (operation == "GetChannels")
            iono->GetChannels();
        else if (operation == "UploadTrack")
            result = iono->UploadTrack(path, title, target, metadata) ? "true" : "false";
        else
            return false;
    } else if (auto* auphonic = dynamic_cast<Auphonic*>(client)) {
        if (operation == "Authorize")
            number(auphonic->Authorize(title));
        else if (operation == "GetProductions")
            number(auphonic->GetProductions());
        else if (operation == "ResetResult")
            auphonic->ResetResult();
        else if (operation == "UploadTrack")
            result = auphonic->UploadTrack(path, title, target, metadata, cover, HostClient::CopyChapters(&markers)) ? "true"
                                                                                                              : "false";
        else
            return false;
    } else if (auto* podcastCo = dynamic_cast<PodcastCo*>(client)) {
        if (operation == "Authorize")
            number(podcastCo->Authorize(title));
        else if (operation == "GetAccounts")
            number(podcastCo->GetAccounts());
        else if (operation == "CheckToken")
            result = podcastCo->CheckToken() ? "true" : "false";
        else if (operation == "RefreshToken")
            number(podcastCo->RefreshToken());
        else if (operation == "GetPodcasts")
            podcastCo->GetPodcasts();
        else if (operation == "UploadTrack")
            result = podcastCo->UploadTrack(path, title, target, metadata, cover) ? "true" : "false";
        else
            return false;
    } else if (auto* podbean = dynamic_cast<Podbean*>(client)) {
        if (operation == "Authorize")
            number(podbean->Authorize(title));
        else if (operation == "RefreshToken")
            number(podbean->RefreshToken());
        else if (operation == "DebugToken")
            result = podbean->DebugToken(atoi(title.c_str())) ? "true" : "false";
        else if (operation == "UploadTrack")
            result = podbean->UploadTrack(path, title, target, metadata, cover) ? "true" : "false";
        else
            return false;
    } else if (auto* podigee = dynamic_cast<Podigee*>(client)) {
        if (operation == "Authorize")
            number(podigee->Authorize(title));
        else if (operation == "CheckToken")
            number(podigee->CheckToken());
        else if (operation == "GetPodcasts")
            podigee->GetPodcasts();
        else if (operation == "UploadTrack")
            result = podigee->UploadTrack(path, title, target, metadata, HostClient::CopyChapters(&markers), cover) ? "true" : "false";
        else
            return false;
    } else if (auto* headliner = dynamic_cast<Headliner*>(client)) {
        if (operation == "CheckServer")
            number(headliner->CheckServer());
        else if (operation == "UploadTrack")
            result = headliner->UploadTrack(path, title, target, metadata, cover) ? "true" : "false";
        else
            return false;
    } else {
        return false;
    }
    return true;
}

// The rest of a line after its first words.
std::string Rest(std::istringstream& words)
{
    std::string rest;
    std::getline(words, rest);
    const size_t start = rest.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : rest.substr(start);
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    if (argc != 2) {
        std::fprintf(stderr, "usage: qs-host-probe SCRIPT\n");
        return 2;
    }
    std::ifstream script(argv[1]);
    if (!script) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    wxInitAllImageHandlers();
    PrintedProgress progress;
    N::Ref<N::Element> target(new N::Element(UString("Target")));
    N::Ref<N::Element> metadata(new N::Element(UString("MetaData")));
    Markers markers;
    wxImage cover;
    std::map<std::string, std::unique_ptr<HostClient>> clients;
    N::Property* lastResult = nullptr; // the result element of the last call, owned by its client
    GetHostHooks().Pause = [](int milliseconds) { std::printf("pause %d\n", milliseconds); };
    int failures = 0;
    for (std::string line; std::getline(script, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "host" || command == "setting") {
            std::string type, name = "Endpoint", value;
            words >> type;
            if (command == "setting")
                words >> name;
            value = Rest(words);
            SetText(N::Config::Get(true)->GetGroup(UString("Hosts"), UString(type.c_str())), name, value);
        } else if (command == "destinations") {
            if (lastResult)
                N::Element::SetValue(target.get(), UString("Destinations"), lastResult);
        } else if (command == "ca") {
            CurlExchange::SetCAFile(Rest(words));
        } else if (command == "target" || command == "meta") {
            std::string key;
            words >> key;
            SetText(command == "target" ? target.get() : metadata.get(), key, Rest(words));
        } else if (command == "marker") {
            int time = 0;
            std::string kind;
            words >> time >> kind;
            markers.Add(time, -1, wxString::FromUTF8(Rest(words).c_str()), kind == "chapter");
        } else if (command == "cover") {
            if (!cover.LoadFile(wxString::FromUTF8(Rest(words).c_str())))
                std::printf("cover not loaded\n"), ++failures;
        } else if (command == "file") {
            std::string path;
            unsigned long long size = 0;
            words >> path >> size;
            std::ofstream out(path, std::ios::binary);
            for (unsigned long long i = 0; i < size; ++i)
                out.put(char('a' + i % 26));
        } else if (command == "call") {
            std::string call;
            words >> call;
            const std::string type = call.substr(0, call.find('.'));
            const std::string operation = call.substr(call.find('.') + 1);
            // One client per host type, as the publishing dialog keeps it.
            std::unique_ptr<HostClient>& client = clients[type];
            if (!client)
                client = MakeClient(type, target.get());
            if (!client) {
                std::printf("unknown host type %s\n", type.c_str());
                ++failures;
                continue;
            }
            // UploadTrack takes a path first; the other operations take their words as they are.
            std::string path;
            if (operation == "UploadTrack")
                words >> path;
            std::streampos at = words.tellg();
            const std::string rest = Rest(words);
            words.clear();
            words.seekg(at);
            const N::Ref<N::Element> copy(HostClient::CopyMetadata(metadata.get()));
            std::string result;
            if (!Call(client.get(), operation, words, wxString::FromUTF8(path.c_str()), UString(rest.c_str()), copy.get(),
                    markers, cover.IsOk() ? &cover : nullptr, target.get(), result)) {
                std::printf("unknown operation %s\n", operation.c_str());
                ++failures;
                continue;
            }
            lastResult = client->GetResult();
            std::printf("call %s\n", call.c_str());
            std::printf("status %d\n", client->GetLastStatus());
            std::printf("message %s\n", client->GetErrorMessage().utf8_str().data());
            std::printf("link %s\n", client->GetResultLink().utf8_str().data());
            std::printf("result %s\n", result.empty() ? WriteJson(client->GetResult()).c_str() : result.c_str());
            std::printf("target %s\n", TargetXml(target.get()).c_str());
        } else {
            std::printf("unknown command %s\n", command.c_str());
            ++failures;
        }
    }
    clients.clear();
    N::Config::ReleaseAll();
    return failures ? 1 : 0;
}
