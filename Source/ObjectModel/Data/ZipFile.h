// ZipFile and ZipInput: unpacking a zip archive (such as a downloaded service package) into a
// folder. The zip format itself (directory, deflate) is read by the wxWidgets zip stream.
//
// Entries are checked before anything is written: names that are absolute or hold a ".."
// component, links and other special files are refused, and no entry is written through a link
// or outside the destination folder. Each file is written under a temporary name, forced to
// disk and then renamed over its target, so a failed entry leaves an existing file as it was.
#pragma once

#include "ObjectModel/Values/PropertyType.h"

#include <cstdint>

class wxFFileInputStream;
class wxInputStream;

// Names a zip archive; a value of the type "ZipFile".
class ZipFile : public N::Property {
public:
    enum State : uint32_t { StateOpen = 0, StateNotOpened = 2, StateFailed = 4 };

    ZipFile();
    ~ZipFile() override = default;

    const UString& GetPath() const { return m_path; }
    uint32_t GetState() const { return m_state; }

protected:
    uint32_t m_state = StateNotOpened;
    UString m_path;
    UString m_unused; // a second name that archives opened for reading never set
};

// An archive opened for reading.
class ZipInput : public ZipFile {
public:
    ZipInput() = default;
    ~ZipInput() override;
    ZipInput(const ZipInput&) = delete;
    ZipInput& operator=(const ZipInput&) = delete;

    // Opens the archive; false (state StateFailed) when the file cannot be read.
    bool Open(const UString& path);
    // Writes every entry below the destination folder (which must exist), creating the folders
    // entries need and replacing files of the same name. Stops at the first entry that is
    // refused or cannot be written, logging "Failed to extract file %s", and returns false; also
    // false when nothing is open or the archive is damaged. An empty archive gives true.
    bool ExtractAll(const UString& destination);

private:
    wxFFileInputStream* m_stream = nullptr;
};

N::PropertyType* GetZipFileType(); // "ZipFile"
