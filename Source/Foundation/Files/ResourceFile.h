// ResourceFile: a named file of the application's resources folder (markup, templates), or the
// name taken as a plain path when the resources folder has no such file.
#pragma once

#include <wx/string.h>

class wxInputStream;

// The application's resources folder, without a trailing "/": $QUILLSTONE_RESOURCES when it is
// set, else <program folder>/share/quillstone when that exists (the build tree), else
// <install prefix>/share/quillstone, the prefix being the folder above the "bin" folder of the
// running program (/usr/local when the program lies in no "bin" folder).
wxString GetResourcesFolder();

// The resources folder the program settled on at start-up (GetResourcesFolder() then); the
// message catalogues and the list of interface languages are looked up in it. Until start-up
// sets it, GetResourcesFolder().
wxString& ResourcesFolder();

class ResourceFile {
public:
    explicit ResourceFile(const wxString& name)
        : m_name(name)
    {
    }
    // A new file stream (the caller deletes it) on <resources folder>/<name> when that file
    // exists, else on the name itself when a file exists there, else null.
    wxInputStream* Open() const;

    // A new file stream (the caller deletes it) on a source text that a document names (an
    // image's or a dictionary's "Source"), or null. The text may not hold ".." parts; a relative
    // text names a file of the resources folder (never of the working folder), an absolute one
    // must lie inside the resources folder or the base folder (the loading document's folder,
    // empty for none). Only regular files open.
    static wxInputStream* OpenSource(const wxString& text, const wxString& baseFolder);

private:
    wxString m_name;
};
