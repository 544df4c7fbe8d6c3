#include "SystemFiles.h"

#include "Foundation/Files/FileHelpers.h"

#include <wx/string.h>

#include <sys/stat.h>
#include <unistd.h>

UString GetTempDirectory()
{
    return UString(GetTempFolder()) + "/";
}

UString GetUserApplicationSupportDirectory()
{
    UString folder = GetUserDataFolder(false);
    return folder.IsEmpty() ? folder : folder.BeforeLast('/');
}

bool IsLockedOrStationery(const wxString& path)
{
    wxCharBuffer name = path.fn_str();
    struct stat info;
    if (!name.data() || stat(name.data(), &info) != 0)
        return false;
    if (access(name.data(), W_OK) != 0)
        return true;
    // A file the user made read-only counts as locked even for a process that may write
    // anything (root).
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool IsICloudItem(const UString&)
{
    return false;
}

bool StartICloudDownload(const UString&)
{
    return false;
}
