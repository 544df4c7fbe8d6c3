#include "Foundation/Files/ResourceFile.h"

#include <wx/filename.h>
#include <wx/wfstream.h>

#include <cstdlib>
#include <unistd.h>

wxString GetResourcesFolder()
{
    const char* overridden = getenv("QUILLSTONE_RESOURCES");
    if (overridden && *overridden) {
        wxString folder = wxString::FromUTF8(overridden);
        while (folder.length() > 1 && folder.EndsWith("/"))
            folder.RemoveLast();
        return folder;
    }
    wxString prefix = "/usr/local";
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n > 0) {
        const wxString folder = wxFileName(wxString::FromUTF8(exe, size_t(n))).GetPath();
        if (wxFileName::DirExists(folder + "/share/quillstone"))
            return folder + "/share/quillstone"; // the program run from its build tree
        if (folder.EndsWith("/bin"))
            prefix = folder.Left(folder.length() - 4);
    }
    return prefix + "/share/quillstone";
}

wxInputStream* ResourceFile::Open() const
{
    if (m_name.empty())
        return nullptr;
    wxString path = GetResourcesFolder() + "/" + m_name;
    if (!wxFileName::FileExists(path)) {
        if (!wxFileName::FileExists(m_name))
            return nullptr;
        path = m_name;
    }
    auto* stream = new wxFileInputStream(path);
    if (!stream->IsOk()) {
        delete stream;
        return nullptr;
    }
    return stream;
}
