// Path helpers shared by the pool's source files.
#pragma once

#include <wx/filename.h>
#include <wx/string.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace PoolPaths {

inline std::string Utf8(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

// Anything at the path, a dangling symbolic link included: a new file never goes there.
inline bool PathExists(const wxString& path)
{
    struct stat st;
    return ::lstat(Utf8(path).c_str(), &st) == 0;
}

inline bool FolderExists(const wxString& folder)
{
    struct stat st;
    return ::stat(Utf8(folder).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

inline bool FileExists(const wxString& path)
{
    struct stat st;
    return ::stat(Utf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Makes a folder and its missing parents; false (errno set) when one cannot be made.
inline bool MakeFolders(const std::string& folder, mode_t mode)
{
    std::string partial;
    size_t at = 0;
    while (at != std::string::npos) {
        at = folder.find('/', at + 1);
        partial = folder.substr(0, at);
        if (partial.empty())
            continue;
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Split and joined again: repeated separators vanish.
inline wxString NormalisePath(const wxString& path) { return wxFileName(path).GetFullPath(); }

// A folder in full form without a trailing separator: dots resolved, a leading "~" expanded,
// made absolute.
inline wxString FullFolder(const wxString& folder)
{
    wxFileName name = wxFileName::DirName(folder);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
    return name.GetPath();
}

} // namespace PoolPaths
