// QuillstoneFFT's voice profiles: the ".qsvp" files, the profile folder and the profile menu.
//
// A profile is XML: the root "Profile", its first child "Reference", and as that element's first
// child a CDATA section with the 760 points of the curve in dB, ten to a line ("\n    " before
// every tenth value, each value "%7.3f "), ending in "\n". Numbers are written and read in the
// "C" locale.
#include "Effects/Builtin/QuillstoneFFT.h"

#include "Effects/Builtin/ProfileList.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Text/TimeText.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The profile text of a curve.
std::string FormatCurve(const float* curve)
{
    CLocaleScope numbers;
    std::string text;
    text.reserve(QuillstoneFFT::kPoints * 8 + 400);
    char value[64];
    for (int i = 0; i < QuillstoneFFT::kPoints; ++i) {
        if (i % 10 == 0)
            text += "\n    ";
        std::snprintf(value, sizeof value, "%7.3f ", double(curve[i]));
        text += value;
    }
    text += "\n";
    return text;
}

// Writes the document beside the path under a name of its own, forced to disk, and renames it
// into place, so that a failed save leaves an existing profile as it was.
bool WriteDocumentSafely(wxXmlDocument& document, const UString& path)
{
    static std::atomic<unsigned> counter { 0 };
    const UString temporary
        = UString::Format("%s.tmp-%d-%u", path.c_str(), int(getpid()), counter.fetch_add(1));
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok;
    {
        wxFile file(fd);
        {
            wxFileOutputStream stream(file);
            ok = document.Save(stream, 2) && stream.IsOk() && stream.Close();
        }
        ok = ok && fsync(file.fd()) == 0;
        ok = file.Close() && ok;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

UString NameWithoutExtension(const UString& path)
{
    return UString(wxFileName(path.ToWxString()).GetName());
}

} // namespace

UString QuillstoneFFT::GetProfileFolder()
{
    return GetUserDataFolder(false) + "/Profiles";
}

UString QuillstoneFFT::GetDefaultProfilePath()
{
    return GetProfileFolder() + "/Default.qsvp";
}

bool QuillstoneFFT::LoadProfile(const UString& path)
{
    if (path.IsEmpty()) {
        generic = true;
        return true;
    }
    // A file that cannot be read changes nothing, the choice of the generic target included.
    const wxString file = path.ToWxString();
    if (!wxFileName::FileExists(file))
        return false;
    wxXmlDocument document;
    {
        wxLogNull quiet; // a damaged profile is not reported
        if (!document.Load(file, "UTF-8"))
            return false;
    }
    const wxXmlNode* root = document.GetRoot();
    if (!root || root->GetName() != "Profile")
        return false;
    const wxXmlNode* reference = root->GetChildren();
    if (!reference || reference->GetType() != wxXML_ELEMENT_NODE || reference->GetName() != "Reference")
        return false;
    const wxXmlNode* data = reference->GetChildren();
    if (!data || data->GetType() != wxXML_CDATA_SECTION_NODE)
        return false;

    if (!profileCurve)
        profileCurve = std::make_unique<float[]>(kPoints);
    float* curve = profileCurve.get();
    std::fill_n(curve, kPoints, 0.0f);
    const wxScopedCharBuffer text = data->GetContent().utf8_str();
    CLocaleScope numbers;
    const char* at = text.data();
    for (int i = 0; i < kPoints && at; ++i) {
        char* end = nullptr;
        const double value = std::strtod(at, &end);
        // Reading stops at the first piece of text that is not a finite number.
        if (end == at || !std::isfinite(float(value)))
            break;
        curve[i] = float(value);
        at = end;
    }
    generic = false;
    profileName = NameWithoutExtension(path);
    return true;
}

bool QuillstoneFFT::LoadDefaultProfile()
{
    if (profileCurve)
        return true;
    const UString path = GetDefaultProfilePath();
    if (!wxFileName::FileExists(path.ToWxString()))
        return false;
    return LoadProfile(path);
}

bool QuillstoneFFT::SaveProfile(const UString& path)
{
    if (spectrumSum[25] != 0.0f && frameCount > 0) {
        if (!profileCurve) {
            profileCurve = std::make_unique<float[]>(kPoints);
            std::fill_n(profileCurve.get(), kPoints, -40.0f);
        }
        BuildCurve(profileCurve.get());
        Smooth(profileCurve.get(), 0.2, pointCount);
        measuring = true;
    }
    if (!profileCurve || profileCurve[25] == 0.0f)
        return false;

    wxXmlDocument document;
    wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Profile");
    document.SetRoot(root);
    wxXmlNode* reference = new wxXmlNode(root, wxXML_ELEMENT_NODE, "Reference");
    new wxXmlNode(reference, wxXML_CDATA_SECTION_NODE, "cdata", wxString::FromUTF8(FormatCurve(profileCurve.get())));
    if (!WriteDocumentSafely(document, path))
        return false;
    profileName = NameWithoutExtension(path);
    return true;
}

int QuillstoneFFT::FillProfileMenu(wxMenu* menu, int firstId)
{
    ProfileList::Clear();
    ProfileList::Add(UString());
    if (menu)
        menu->Append(firstId, _("Generic"));

    const wxString folder = GetProfileFolder().ToWxString();
    wxLogNull quiet; // a folder that cannot be read gives the generic entry only
    wxDir dir;
    if (!wxDir::Exists(folder) || !dir.Open(folder))
        return int(ProfileList::GetCount());
    wxString name;
    for (bool more = dir.GetFirst(&name, "*.qsvp", wxDIR_FILES); more; more = dir.GetNext(&name)) {
        const size_t position = ProfileList::Add(UString(folder + "/" + name)) - 1;
        wxString label = wxFileName(name).GetName();
        label.Replace("_", "");
        if (menu)
            menu->Append(firstId + int(position), label);
    }
    return int(ProfileList::GetCount());
}
