// PackageStream: an input stream over a window of a file (a start offset and a length), so that
// one entry of a packed file (the resource package, an audio container) reads like a file of its
// own. Positions, lengths and seeks are relative to the window start.
#pragma once

#include "Foundation/Text/UString.h"

#include <wx/stream.h>

class wxFFile;

class PackageStream : public wxInputStream {
public:
    // A window on an open file that the stream does not own; the file is positioned at the
    // window start. A length of -1 reaches to the end of the file.
    PackageStream(wxFFile* file, wxFileOffset start, wxFileOffset length);
    // Opens the file for reading and owns it (closed with the stream).
    PackageStream(const UString& path, wxFileOffset start, wxFileOffset length);
    ~PackageStream() override;
    PackageStream(const PackageStream&) = delete;
    PackageStream& operator=(const PackageStream&) = delete;

    bool IsOk() const override;
    bool IsSeekable() const override { return true; }
    // The window length, or the file's length for a window reaching to the end.
    wxFileOffset GetLength() const override;
    bool Eof() const override;

protected:
    size_t OnSysRead(void* buffer, size_t size) override;
    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override;
    wxFileOffset OnSysTell() const override { return m_position; }

private:
    wxFFile* m_file;
    bool m_owned;
    wxFileOffset m_start;
    wxFileOffset m_position = 0;
    wxFileOffset m_length;
};
