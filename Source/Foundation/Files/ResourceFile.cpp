#include "Foundation/Files/ResourceFile.h"

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/wfstream.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool HasParentReference(const wxString& path)
{
    for (const wxString& part : wxSplit(path, '/'))
        if (part == "..")
            return true;
    return false;
}

bool IsInside(const wxString& path, const wxString& folder)
{
    if (folder.empty())
        return false;
    wxString base = folder;
    if (!base.EndsWith("/"))
        base += "/";
    return path.StartsWith(base);
}

bool IsRegularFile(const wxString& path)
{
    struct stat info;
    return stat(path.utf8_str().data(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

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

wxString& ResourcesFolder()
{
    static wxString folder = GetResourcesFolder();
    return folder;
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

wxInputStream* ResourceFile::OpenSource(const wxString& text, const wxString& baseFolder)
{
    if (text.empty() || HasParentReference(text))
        return nullptr;
    const wxString resources = GetResourcesFolder();
    wxString path = text;
    if (!wxFileName(text).IsAbsolute())
        path = resources + "/" + text;
    else if (!IsInside(text, resources) && !IsInside(text, baseFolder))
        return nullptr;
    if (!IsRegularFile(path))
        return nullptr;
    auto* stream = new wxFileInputStream(path);
    if (!stream->IsOk()) {
        delete stream;
        return nullptr;
    }
    return stream;
}
