/*
 * Converts module records to XML text and back, and moves that text to and from disk. Reading runs
 * from Read through Parse to ReadModule, and damage yields less data instead of an error: an
 * unusable file gives an empty list, a bad element is skipped. Writing runs from Write through
 * MakeDocument and WriteModule to SaveDocument, which the scanner also calls directly for its own
 * file. No state is kept between calls.
 */
#include "Effects/Plugins/PluginModuleCache.h"

#include "Effects/Plugins/Plugin.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace PluginModuleCache {

namespace {

UString Attribute(const wxXmlNode* element, const char* name)
{
    return UString(element->GetAttribute(name));
}

bool ParseStamp(const UString& text, int32_t& stamp)
{
    // A missing attribute is valid and leaves stamp as the caller set it, 0 in a fresh record.
    if (text.IsEmpty())
        return true;
    // strtol reports overflow through errno but does not reset it, so a leftover value would make
    // a good number look bad.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // "12x" is refused because parsing stops at the x, and "3000000000" because it exceeds
    // INT32_MAX.
    if (errno || *end || value < INT32_MIN || value > INT32_MAX)
        return false;
    stamp = int32_t(value);
    return true;
}

} // namespace

bool ReadModule(const wxXmlNode* element, PluginModuleRecord& record)
{
    if (!element || element->GetType() != wxXML_ELEMENT_NODE || element->GetName() != "Module")
        return false;
    // Drops whatever the caller's record held. After a false return further down it may be partly
    // filled, for example with a path but no stamp.
    record = PluginModuleRecord();
    record.path = Attribute(element, "Path");
    if (record.path.IsEmpty() || !ParseStamp(Attribute(element, "Modified"), record.modified))
        return false;
    record.failed = Attribute(element, "Failed") == "1";
    record.vendor = Attribute(element, "Vendor");
    if (record.failed)
        return true;
    for (const wxXmlNode* child = element->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE || child->GetName() != "Info")
            continue;
        PluginModuleRecord::Entry entry;
        entry.name = Attribute(child, "Name");
        entry.description = Attribute(child, "Description");
        entry.uid = Plugin::ParseId(Attribute(child, "UID"));
        // One of the two texts is enough; an entry with neither is dropped without failing the
        // module.
        if (entry.name.IsEmpty() && entry.description.IsEmpty())
            continue;
        record.entries.push_back(entry);
    }
    return true;
}

// The caller takes over the node; MakeDocument hands it to the root, which then owns it.
wxXmlNode* WriteModule(const PluginModuleRecord& record)
{
    auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, "Module");
    element->AddAttribute("Path", record.path.ToWxString());
    if (record.modified != 0)
        element->AddAttribute("Modified", wxString::Format("%d", record.modified));
    if (record.failed) {
        element->AddAttribute("Failed", "1");
        return element;
    }
    if (!record.entries.empty())
        element->AddAttribute("Vendor", record.vendor.ToWxString());
    for (const PluginModuleRecord::Entry& entry : record.entries) {
        auto* child = new wxXmlNode(wxXML_ELEMENT_NODE, "Info");
        child->AddAttribute("Name", entry.name.ToWxString());
        // A description equal to the name does not survive a round trip: ReadModule returns it
        // empty.
        if (!entry.description.IsEmpty() && entry.description != entry.name)
            child->AddAttribute("Description", entry.description.ToWxString());
        if (entry.uid != 0)
            child->AddAttribute("UID", Plugin::FormatId(entry.uid).ToWxString());
        element->AddChild(child);
    }
    return element;
}

std::vector<PluginModuleRecord> Parse(const void* bytes, size_t length)
{
    std::vector<PluginModuleRecord> modules;
    if (!bytes || length == 0)
        return modules;
    wxXmlDocument document;
    {
        // A damaged cache is simply rebuilt: no parser message for the user.
        wxLogNull quiet;
        wxMemoryInputStream in(bytes, length);
        // A well-formed file with another root, such as the scan file's single "Module", yields no
        // modules either.
        if (!document.Load(in) || !document.GetRoot() || document.GetRoot()->GetName() != "Modules")
            return modules;
    }
    for (const wxXmlNode* child = document.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        PluginModuleRecord record;
        if (ReadModule(child, record))
            modules.push_back(std::move(record));
    }
    return modules;
}

std::vector<PluginModuleRecord> Read(const UString& path)
{
    std::string text;
    // O_NOFOLLOW refuses a path whose last part is a link. The cache then reads as empty, and
    // ScanModules examines every module again.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        // 0 is the end of the file. An error stops here too, and a document cut short then fails
        // to load in Parse.
        if (got <= 0)
            break;
        text.append(buffer, size_t(got));
    }
    close(fd);
    return Parse(text.data(), text.size());
}

namespace {

void MakeDocument(wxXmlDocument& document, const std::vector<PluginModuleRecord>& modules)
{
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Modules");
    document.SetRoot(root);
    for (const PluginModuleRecord& record : modules)
        root->AddChild(WriteModule(record));
}

bool ToText(wxXmlDocument& document, std::string& text)
{
    wxMemoryOutputStream out;
    if (!document.Save(out, 2))
        return false;
    text.assign(size_t(out.GetLength()), '\0');
    out.CopyTo(text.data(), text.size());
    return true;
}

} // namespace

std::string Format(const std::vector<PluginModuleRecord>& modules)
{
    wxXmlDocument document;
    MakeDocument(document, modules);
    std::string text;
    ToText(document, text);
    return text;
}

bool Write(const UString& path, const std::vector<PluginModuleRecord>& modules)
{
    wxXmlDocument document;
    MakeDocument(document, modules);
    return SaveDocument(document, path);
}

bool SaveDocument(wxXmlDocument& document, const UString& path)
{
    std::string text;
    if (!ToText(document, text))
        return false;

    // mkostemp replaces the X characters in place, so temp afterwards holds the real name for
    // rename and unlink. Staying in the target's folder keeps the rename within one file system.
    std::string temp = std::string(path.c_str()) + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    // write may take fewer bytes than asked: if 65536 of 100000 go out, the next round sends 34464
    // from offset 65536. A count of 0 or an error other than EINTR ends the loop as a failure.
    for (size_t done = 0; done < text.size() && ok;) {
        const ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        ok = put > 0;
        done += put > 0 ? size_t(put) : 0;
    }
    ok = ok && fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released even when writing or
    // fsync failed.
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) == 0)
        return true;
    unlink(temp.c_str());
    return false;
}

} // namespace PluginModuleCache
