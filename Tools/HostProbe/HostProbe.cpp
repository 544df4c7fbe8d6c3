// qs-host-probe SCRIPT: one command a line ("#" starts a comment):
//   host <Type> <endpoint>       the host type's "Endpoint" (host[:port]); also "ca <pem file>"
//   setting <Type> <name> <value> another "Hosts" setting of the type
//   target <key> <value>         a value of the target element
//   meta <key> <value>           a value of the metadata element
//   marker <ms> <chapter|plain> <name>   a session marker
//   cover <image file>           the session's cover (loaded; hosts that take one get it)
//   file <path> <size>           writes a file of that many bytes
//   call <Type>.<Operation> [argument...]  Authorize [address], RefreshToken, GetMe, GetShows,
//                                UploadTrack <path> [title]
// After each call it prints "status", "message", "link", "result" (JSON) and "target" (XML).
#include "AudioFiles/Markers/Markers.h"
#include "Foundation/Network/CurlExchange.h"
#include "Foundation/Prompts/Progress.h"
#include "Hosts/HostClient.h"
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
#include <fstream>
#include <iostream>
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
    std::unique_ptr<Spreaker> spreaker;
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
            if (type != "Spreaker") {
                std::printf("unknown host type %s\n", type.c_str());
                ++failures;
                continue;
            }
            // One client per target, as the publishing dialog keeps it.
            if (!spreaker)
                spreaker = std::make_unique<Spreaker>(target.get());
            std::string result;
            if (operation == "Authorize") {
                spreaker->Authorize(UString(Rest(words).c_str()));
            } else if (operation == "RefreshToken") {
                spreaker->RefreshToken();
            } else if (operation == "GetMe") {
                spreaker->GetMe();
            } else if (operation == "GetShows") {
                spreaker->GetShows();
            } else if (operation == "UploadTrack") {
                std::string path;
                words >> path;
                const N::Ref<N::Element> copy(HostClient::CopyMetadata(metadata.get()));
                const bool uploaded = spreaker->UploadTrack(wxString::FromUTF8(path.c_str()), UString(Rest(words).c_str()),
                    target.get(), copy.get(), HostClient::CopyChapters(&markers));
                result = uploaded ? "true" : "false";
            } else {
                std::printf("unknown operation %s\n", operation.c_str());
                ++failures;
                continue;
            }
            std::printf("call %s\n", call.c_str());
            std::printf("status %d\n", spreaker->GetLastStatus());
            std::printf("message %s\n", spreaker->GetErrorMessage().utf8_str().data());
            std::printf("link %s\n", spreaker->GetResultLink().utf8_str().data());
            std::printf("result %s\n", result.empty() ? WriteJson(spreaker->GetResult()).c_str() : result.c_str());
            std::printf("target %s\n", TargetXml(target.get()).c_str());
        } else {
            std::printf("unknown command %s\n", command.c_str());
            ++failures;
        }
    }
    spreaker.reset();
    N::Config::ReleaseAll();
    return failures ? 1 : 0;
}
