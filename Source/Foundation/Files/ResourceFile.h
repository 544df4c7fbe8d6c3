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

class ResourceFile {
public:
    explicit ResourceFile(const wxString& name)
        : m_name(name)
    {
    }
    // A new file stream (the caller deletes it) on <resources folder>/<name> when that file
    // exists, else on the name itself when a file exists there, else null.
    wxInputStream* Open() const;

private:
    wxString m_name;
};

// The stream (the caller deletes it) of a file named by outside text, a markup "Source": a
// relative text under the resources folder, an absolute one only inside the resources folder or
// baseFolder (the folder of the document that names it); never with ".." parts, never against
// the working directory, and only a regular file, so a FIFO or a device cannot hang the reader.
// Null otherwise.
wxInputStream* OpenSourceFile(const wxString& text, const wxString& baseFolder);
