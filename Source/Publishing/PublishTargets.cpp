/*
 * Reads and writes the list of publish targets as XML. Load turns each matching node into an
 * element, and Save turns the elements back into nodes. The two share no state, so the path is
 * passed in each time. Save fills a temporary file first and puts it in place as its last step.
 */
#include "Publishing/PublishTargets.h"

#include "Foundation/Files/FileHelpers.h"
#include "ObjectModel/Values/Property.h"

#include <wx/file.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace PublishTargets {

UString GetFilePath()
{
    return GetUserDataFolder(true) + "/Publish.xml";
}

TargetList Load(const UString& path)
{
    TargetList targets;
    if (!wxFileExists(path.ToWxString()))
        return targets;
    wxXmlDocument document;
    {
        // Silences the wxWidgets log during parsing; a file that does not parse just gives an
        // empty list.
        wxLogNull quiet;
        if (!document.Load(path.ToWxString(), "UTF-8") || !document.GetRoot())
            return targets;
    }
    for (const wxXmlNode* node = document.GetRoot()->GetChildren(); node; node = node->GetNext()) {
        if (node->GetType() != wxXML_ELEMENT_NODE || node->GetName() != "Target")
            continue;
        auto* target = new N::Element(UString("Target"));
        N::Element::FromXmlNode(node, target, true);
        targets.emplace_back(target);
    }
    return targets;
}

bool Save(const UString& path, const TargetList& targets)
{
    wxXmlDocument document;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Publish");
    document.SetRoot(root);
    for (const N::Ref<N::Element>& target : targets) {
        // The values are cleared on a copy, so the caller's elements keep theirs in memory.
        N::Ref<N::Element> copy(target->CloneShallow());
        N::Property none(static_cast<const char*>(nullptr));
        for (const char* transient : { "Destinations", "Status" })
            copy->SetValue(UString(transient), &none);
        N::Element::ToXmlNode(root, copy.get());
    }
    const UString temporary = path + "~";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    wxFile file(fd);
    bool ok;
    {
        // The stream only borrows the file, so closing it leaves the descriptor open for the fsync
        // below.
        wxFileOutputStream stream(file);
        ok = document.Save(stream, 1) && stream.IsOk() && stream.Close();
    }
    // The contents must be on disk before the rename makes them the current file.
    ok = ok && fsync(file.fd()) == 0;
    // Close comes first in the expression so that it runs even after a failed step.
    ok = file.Close() && ok;
    if (ok && rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}

} // namespace PublishTargets
