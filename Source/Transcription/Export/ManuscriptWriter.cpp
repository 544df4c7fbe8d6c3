/*
 * Keeps the table of export formats and the base class through which a writer's text reaches disk.
 * A writer is created by table index; its constructor reads the speakers option and, given a path,
 * opens a temporary file. Derived writers append through Write, which remembers the first failure,
 * and destruction either renames the temporary file over the target or deletes it and logs the
 * error.
 */
#include "Transcription/Export/ManuscriptWriter.h"

#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Values/Property.h"
#include "Transcription/Export/HTMLWriter.h"
#include "Transcription/Export/JSONWriter.h"
#include "Transcription/Export/SRTWriter.h"
#include "Transcription/Export/TxtWriter.h"
#include "Transcription/Export/VTTWriter.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A constructor's address cannot be taken, so each instantiation supplies a plain function for the
// table's create pointer.
template <class Writer> ManuscriptWriter* Make(const UString& path) { return new Writer(path); }

// The row order is an interface: callers pass these positions as format numbers. wxTRANSLATE
// merely marks the filters for extraction; the lookup happens in GetManuscriptFormatFilter, when a
// filter is requested.
const ManuscriptFormat kFormats[kManuscriptFormatCount] = {
    { "Text", wxTRANSLATE("Text Files (*.txt)|*.txt"), "", Make<TxtWriter> },
    { "SRT", wxTRANSLATE("SRT Files (*.srt)|*.srt"), "srt", Make<SRTWriter> },
    { "VTT", wxTRANSLATE("VTT Files (*.vtt)|*.vtt"), "vtt", Make<VTTWriter> },
    { "JSON", wxTRANSLATE("JSON Files (*.json)|*.json"), "json", Make<JSONWriter> },
    { "HTML", wxTRANSLATE("HTML Files (*.html)|*.html"), "html", Make<HTMLWriter> },
};

} // namespace

const ManuscriptFormat* GetManuscriptFormat(int index)
{
    return index >= 0 && index < kManuscriptFormatCount ? &kFormats[index] : nullptr;
}

wxString GetManuscriptFormatFilter(int index)
{
    const ManuscriptFormat* format = GetManuscriptFormat(index);
    return format ? wxGetTranslation(format->filter) : wxString();
}

int FindManuscriptFormat(const UString& extension)
{
    // Starts at 1 because row 0 has an empty extension and serves as the fallback: "SRT" gives 1,
    // while "txt" or an empty string gives 0.
    for (int i = 1; i < kManuscriptFormatCount; ++i)
        if (extension.IsSameAsNoCase(kFormats[i].extension))
            return i;
    return 0;
}

ManuscriptWriter* CreateManuscriptWriter(int index, const UString& path)
{
    const ManuscriptFormat* format = GetManuscriptFormat(index);
    return format ? format->create(path) : nullptr;
}

UString ManuscriptClockText(int ms)
{
    const int seconds = (ms + 500) / 1000;
    // The limit is where rounding reaches a full hour: 3599499 gives 59:59, and 3599500 rounds to
    // 3600 seconds, shown as 1:00:00. Likewise 59500 gives 1:00, as minutes and seconds round
    // alike.
    if (ms < 3599500) {
        const int minutes = (ms + 500) / 60000;
        return UString::Format("%d:%02d", minutes, seconds - minutes * 60);
    }
    return UString::Format("%d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

// ---------------------------------------------------------------------------------------------

ManuscriptWriter::ManuscriptWriter(int format, const UString& path)
    : m_format(format)
    , m_path(path)
{
    // Relies on m_format being set already; with format -1 no option is found and the fallback of
    // true stands.
    m_speakers = GetBoolOption("Speakers", true);
    if (!m_path.IsEmpty())
        Open();
}

// A base destructor runs after the derived one, so a derived writer can still append closing text
// from its own destructor.
ManuscriptWriter::~ManuscriptWriter() { Commit(); }

bool ManuscriptWriter::IsOpen() const { return m_file != nullptr; }

void ManuscriptWriter::WriteHeader(const UString&, const UString&, const UString&) { }

void ManuscriptWriter::WriteChapter(int, const UString&, Marker*) { }

void ManuscriptWriter::BeginRegion(Region*) { }

void ManuscriptWriter::Write(const UString& text)
{
    if (!m_file || m_failed || text.IsEmpty())
        return;
    // A short write stops later writes, so m_error keeps the cause of the first failure for Commit
    // to log.
    if (fwrite(text.c_str(), 1, text.Length(), m_file) != text.Length()) {
        m_failed = true;
        m_error = errno;
    }
}

N::Property* ManuscriptWriter::GetOption(const char* name) const
{
    const ManuscriptFormat* format = GetManuscriptFormat(m_format);
    if (!format)
        return nullptr;
    N::Config* config = N::Config::Get(true);
    N::Element* group = config ? config->FindElement(UString("ManuscriptWriter"), UString(format->name)) : nullptr;
    return group ? group->GetLocalValue(UString(name)) : nullptr;
}

bool ManuscriptWriter::GetBoolOption(const char* name, bool fallback) const
{
    const N::Property* value = GetOption(name);
    return value ? N::Property::ToBool(value) : fallback;
}

int32_t ManuscriptWriter::GetIntOption(const char* name, int32_t fallback) const
{
    const N::Property* value = GetOption(name);
    return value ? N::Property::ToInt(value) : fallback;
}

// The output goes into a new file beside the target, so that the target's folder (and its file
// system) is the same for the rename and a failed export leaves the old file alone.
void ManuscriptWriter::Open()
{
    m_tempPath = std::string(m_path.c_str()) + ".XXXXXX";
    // Replaces the six X characters in place, so m_tempPath then holds the real name needed for
    // rename and unlink.
    const int fd = mkostemp(m_tempPath.data(), O_CLOEXEC);
    if (fd < 0) {
        wxLogError(_("The file \"%s\" could not be written: %s"), m_path.ToWxString(), strerror(errno));
        m_tempPath.clear();
        return;
    }
    m_file = fdopen(fd, "wb+");
    if (!m_file) {
        wxLogError(_("The file \"%s\" could not be written: %s"), m_path.ToWxString(), strerror(errno));
        // A failed fdopen does not take over the descriptor, so it has to be closed here.
        close(fd);
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

void ManuscriptWriter::Commit()
{
    if (!m_file)
        return;
    bool ok = !m_failed;
    // fwrite may merely have filled the buffer, so a full disk can first show up at this flush.
    if (ok && (fflush(m_file) != 0 || ferror(m_file))) {
        ok = false;
        m_error = errno;
    }
    // The new file gets the mode of the file it replaces, else the usual 0644.
    struct stat existing;
    const mode_t mode = stat(m_path.c_str(), &existing) == 0 ? (existing.st_mode & 0777) : 0644;
    // The temporary file starts out readable by its owner alone, hence the explicit mode. Syncing
    // before the rename keeps the target name from pointing at unwritten data after a crash.
    if (ok && (fchmod(fileno(m_file), mode) != 0 || fsync(fileno(m_file)) != 0)) {
        ok = false;
        m_error = errno;
    }
    // Closes the stream even after a failure, to release it; testing ok keeps an earlier error
    // code from being overwritten.
    if (fclose(m_file) != 0 && ok) {
        ok = false;
        m_error = errno;
    }
    m_file = nullptr;
    if (ok && rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        ok = false;
        m_error = errno;
    }
    if (!ok) {
        unlink(m_tempPath.c_str());
        wxLogError(_("The file \"%s\" could not be written: %s"), m_path.ToWxString(), strerror(m_error));
    }
}
