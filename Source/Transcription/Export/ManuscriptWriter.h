// ManuscriptWriter: what the walk over the session's transcripts (Manuscript::WriteTo) talks to,
// and the table of the five export formats. A writer with a format reads its options from the
// settings group "ManuscriptWriter"/<format name> and writes one UTF-8 file; the manuscript pane
// is a writer without format or file that builds its document from the same calls.
//
// A file writer never touches the file it replaces until it is done: it writes into a new file
// beside the target and renames that over the target when it is deleted after the walk. A file
// that cannot be made or written is logged with its path and the old file stays as it was.
// UI thread only.
#pragma once

#include "Foundation/Text/UString.h"

#include <cstdint>
#include <cstdio>
#include <string>

class Marker;
class Region;
namespace N {
class Element;
class Property;
}

class ManuscriptWriter {
public:
    // No time (start and end of everything that is not a word).
    static constexpr int kNoTime = -1;

    // format: the index in the format table, -1 for a writer without format (it reads no
    // options). A non-empty path opens the output file.
    explicit ManuscriptWriter(int format, const UString& path = UString());
    // Closes the output file and, when everything was written, puts it in place of the target.
    virtual ~ManuscriptWriter();
    ManuscriptWriter(const ManuscriptWriter&) = delete;
    ManuscriptWriter& operator=(const ManuscriptWriter&) = delete;

    // The calls of the walk, in the order of the virtual table. Times are milliseconds of
    // session time, kNoTime for none.
    virtual bool IsOpen() const;
    virtual void WriteHeader(const UString& title, const UString& album, const UString& author);
    virtual void WriteChapter(int time, const UString& name, Marker* chapter);
    virtual void BeginSpeaker(int time, const UString& name) = 0;
    virtual void EndSpeaker(int time) = 0;
    virtual void BeginParagraph(int time) = 0;
    virtual void EndParagraph(int time) = 0;
    // A word (with its times) or any other element of a transcript, or a blank Run of the walk
    // between two words (without times).
    virtual void WriteWord(int start, int end, N::Element* element) = 0;
    virtual void BeginRegion(Region* region);

    int GetFormat() const { return m_format; }
    bool HasSpeakers() const { return m_speakers; }
    // The target file (empty for a writer without file).
    const UString& GetPath() const { return m_path; }

protected:
    // Appends the text's UTF-8 bytes to the output file (nothing without a file or after a
    // failed write).
    void Write(const UString& text);
    // The option of this writer's format group, or null when it is not stored (always null
    // without a format).
    N::Property* GetOption(const char* name) const;
    bool GetBoolOption(const char* name, bool fallback) const;
    int32_t GetIntOption(const char* name, int32_t fallback) const;

private:
    void Open();
    void Commit();

    int32_t m_format;
    bool m_speakers = true;
    UString m_path;
    std::string m_tempPath;
    FILE* m_file = nullptr;
    bool m_failed = false;
    int m_error = 0;
};

// One row of the format table; the index is the row's position.
struct ManuscriptFormat {
    const char* name; // settings group and stored "Default"
    const char* filter; // file dialog filter, shown translated
    const char* extension; // the extension that selects the format (none for the first)
    ManuscriptWriter* (*create)(const UString& path);
};

constexpr int kManuscriptFormatCount = 5;
// The row of the index, or null outside the table.
const ManuscriptFormat* GetManuscriptFormat(int index);
// The translated file filter of the format (empty outside the table).
wxString GetManuscriptFormatFilter(int index);
// The format an extension (without dot, any case) selects: the row naming it, else 0 (text).
int FindManuscriptFormat(const UString& extension);
// A new writer of the format for the path, or null outside the table. The caller deletes it.
ManuscriptWriter* CreateManuscriptWriter(int index, const UString& path);

// The clock text of the text and HTML writers: "m:ss" below 3599500 ms, else "h:mm:ss", the
// time rounded to whole seconds.
UString ManuscriptClockText(int ms);
