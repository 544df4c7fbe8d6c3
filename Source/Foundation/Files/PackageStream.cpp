#include "Foundation/Files/PackageStream.h"

#include <wx/ffile.h>
#include <wx/log.h>

#include <algorithm>

PackageStream::PackageStream(wxFFile* file, wxFileOffset start, wxFileOffset length)
    : m_file(file)
    , m_owned(false)
    , m_start(start)
    , m_length(length)
{
    if (m_file && m_file->IsOpened())
        m_file->Seek(m_start);
}

// Read-only: an installed resource package is not writable by the user, and a reader has no
// business opening a file for writing.
PackageStream::PackageStream(const UString& path, wxFileOffset start, wxFileOffset length)
    : m_file(new wxFFile)
    , m_owned(true)
    , m_start(start)
    , m_length(length)
{
    wxLogNull quiet; // a missing file is reported through IsOk
    if (m_file->Open(path.ToWxString(), "rb"))
        m_file->Seek(m_start);
}

PackageStream::~PackageStream()
{
    if (m_owned)
        delete m_file;
}

bool PackageStream::IsOk() const { return wxInputStream::IsOk() && m_file && m_file->IsOpened(); }

wxFileOffset PackageStream::GetLength() const
{
    if (m_length >= 0)
        return m_length;
    return m_file && m_file->IsOpened() ? m_file->Length() : wxInvalidOffset;
}

bool PackageStream::Eof() const
{
    if (m_length >= 0)
        return m_position >= m_length;
    return !m_file || !m_file->IsOpened() || m_file->Eof();
}

size_t PackageStream::OnSysRead(void* buffer, size_t size)
{
    if (!m_file || !m_file->IsOpened()) {
        m_lasterror = wxSTREAM_READ_ERROR;
        return 0;
    }
    if (m_length >= 0) {
        if (m_position >= m_length) {
            m_lasterror = wxSTREAM_EOF;
            return 0;
        }
        size = size_t(std::min<wxFileOffset>(wxFileOffset(size), m_length - m_position));
    }
    // Several windows may share one file: put it where this window stands first.
    const wxFileOffset at = m_start + m_position;
    if (m_file->Tell() != at && !m_file->Seek(at)) {
        m_lasterror = wxSTREAM_READ_ERROR;
        return 0;
    }
    const size_t read = m_file->Read(buffer, size);
    m_position += wxFileOffset(read);
    if (read == 0)
        m_lasterror = m_file->Error() ? wxSTREAM_READ_ERROR : wxSTREAM_EOF;
    return read;
}

wxFileOffset PackageStream::OnSysSeek(wxFileOffset offset, wxSeekMode mode)
{
    wxFileOffset position;
    switch (mode) {
    case wxFromStart:
        position = offset;
        break;
    case wxFromCurrent:
        position = m_position + offset;
        break;
    case wxFromEnd:
        if (m_length < 0)
            return wxInvalidOffset;
        position = m_length + offset;
        break;
    default:
        return wxInvalidOffset;
    }
    if (position < 0 || !m_file || !m_file->IsOpened() || !m_file->Seek(m_start + position))
        return wxInvalidOffset;
    m_position = position;
    return m_position;
}
