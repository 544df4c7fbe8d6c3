// ID3Tag: reads and writes ID3v2 tags held in a byte buffer. The MP3 writer builds a new tag
// (version 3) for the start of its file and a 128-byte ID3v1 record for its end; importing an
// MP3 file, or a WAV "ID32" or AIFF "ID3 " chunk, reads a tag of version 2 to 4 for metadata,
// cover image, chapters, links, cue points and RAD tracking data, and scans the MPEG audio after
// it for the sample rate and the duration.
//
// Every length read from a tag is checked against its frame and the buffer before use; a frame
// that does not fit ends the walk and what was read so far is kept. Link URLs read from tags are
// stored as data only.
//
// The writer works on an ID3ExportData: a plain copy of the metadata, the markers and the cover
// image that the export makes on the UI thread, so that the export's worker thread never touches
// the session's objects. One thread uses an ID3Tag at a time.
#pragma once

#include "Foundation/Text/UString.h"

#include <wx/image.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class CuePoints;
class Markers;
namespace N {
class Element;
}

// A marker as an export's tag writer sees it.
struct ID3ExportMarker {
    int time = 0;
    int id = 0;
    uint32_t flags = 0; // Marker::kChapter, Marker::kRAD
    UString name;
    UString url;
    UString linkTitle;
    // The chapter image as rendered for the tag (300 or 900 pixels by "HiResChapters").
    wxImage image;
};

// What an export writes into its tags, copied on the UI thread.
struct ID3ExportData {
    // The metadata's text values.
    std::vector<std::pair<UString, UString>> metaData;
    // One part of a multi-file export: its "Track" (hasPart set).
    bool hasPart = false;
    UString partTrack;
    // The session's markers in list order.
    std::vector<ID3ExportMarker> markers;
    wxImage cover;
    int sessionLength = 0;
    UString sessionName;
    // The title and the second text of the tag, and whether the tags are written at all (an
    // item whose "ID3V2" is false clears it).
    UString title;
    UString album;
    bool writeTags = true;

    UString Get(const char* key) const;

    // Copies what an export needs (UI thread). item is the exported element (a part or a
    // chapter with "Name", "Marker" and "ID3V2") or null for the whole session. With an item
    // the title is its "Name", the album text the session's name and the cover the item's
    // marker image when it has one; without one the title is the metadata's "Title".
    static ID3ExportData Capture(const N::Element* metaData, const N::Element* item, const Markers* markers,
        const wxImage& cover, int sessionLength, const UString& sessionName);
};

// What the tag reader needs of the session; filled at start-up, by tests with fakes. Without a
// hook a picture read from a tag is dropped.
struct ID3TagHooks {
    // Makes the image the current session's cover (UI thread, document import only).
    void (*SetSessionImage)(const wxImage& image) = nullptr;
};
ID3TagHooks& GetID3TagHooks();

class ID3Tag {
public:
    static constexpr size_t kGrowStep = 65536;

    // Reads the header of the bytes (a whole tag, or the first bytes of a file). Bytes that do
    // not begin with "ID3" read as no tag (version 0, tag size 0).
    ID3Tag(const uint8_t* buffer, size_t size);
    // A new, empty tag of version 3 in a zeroed buffer of bufferSize bytes (at least 10).
    explicit ID3Tag(size_t bufferSize);
    ~ID3Tag();
    ID3Tag(const ID3Tag&) = delete;
    ID3Tag& operator=(const ID3Tag&) = delete;

    // The buffer of a written tag and its size (the whole buffer goes into the file).
    const uint8_t* GetBuffer(size_t* size) const;
    uint32_t GetVersion() const { return m_version; }
    uint32_t GetTagSize() const { return m_tagSize; }
    size_t GetCursorOffset() const { return m_cursor; }

    // Writing.
    // Grows the buffer when it is not larger than n, to n rounded down to 65,536 plus 65,536.
    void Reserve(size_t n);
    // A text frame (nothing for an empty text). maxLength in characters (UTF-16) or bytes.
    void WriteTextFrame(const char* id, const UString& text, size_t maxLength = 255,
        const UString* description = nullptr);
    // An APIC frame of a valid image of at least 16 x 16 pixels, scaled to fit maxSize.
    void WritePicture(const char* id, const wxImage& image, int maxSize);
    // The file's frames and the 128-byte ID3v1 record (v1 may be null). The chapters of the
    // range are written when chapters is set and the export is not one part of several.
    void WriteMetaData(ID3ExportData& data, const UString& title, const UString& album, const wxImage& cover,
        uint8_t* v1, bool chapters, int rangeStart, int rangeLength);
    void WriteChapters(const ID3ExportData& data, int rangeStart, int rangeLength);
    // The RAD JSON; false without "RAD-URL". Adds the three RAD markers to the data when it has
    // none and hands them to the session's marker list through the Dispatcher.
    static bool BuildRadJson(ID3ExportData& data, UString& out);

    // Reading.
    // A new MetaData element, or null when nothing was found.
    N::Element* ReadMetaData();
    // A new cue-point list (DDJ/ TXXX frames, else the chapters), or null.
    CuePoints* ReadCuePoints(uint32_t sampleRate);
    // The sample rate of the first MPEG or ADTS header after the tag (0 when none); the
    // samples per frame go to samplesPerFrame when given.
    uint32_t ScanAudioHeader(uint32_t* samplesPerFrame = nullptr);
    // The duration from a Xing, Info or VBRI header in ms; 0 when unknown.
    int GetVbrDuration();
    // The duration of that many bytes of constant-bit-rate audio in ms; 0 without a header.
    int EstimateDuration(uint64_t bytes);
    // Off: pictures, chapters and RAD events are not taken into the session even under the
    // import-to-session flag (a first look at the leading bytes of a file, read again whole).
    void SetTakeToSession(bool take) { m_takeToSession = take; }
    uint32_t GetSampleRate() const { return m_sampleRate; }
    uint32_t GetLayer() const { return m_layer; }
    uint32_t GetBitRate() const { return m_bitRate; }

    // The text of a text frame's bytes after its encoding byte.
    static UString DecodeText(int encoding, const uint8_t* bytes, size_t length, bool skipDescription);
    // The metadata's values from RAD JSON; false without "remoteAudioData". The events become
    // RAD markers of the global marker list (UI thread).
    static bool ReadRadJson(N::Element* metaData, const UString& text);

private:
    struct Frame {
        char id[5];
        const uint8_t* body;
        size_t size;
    };
    // The next frame at offset within [start, end); false at the end or at a bad frame.
    bool NextFrame(size_t& offset, size_t end, Frame& frame, int version) const;
    size_t DataEnd() const;
    size_t AudioStart() const;
    UString ReadTextFrame(const Frame& frame) const;
    void ReadTableOfContents(const Frame& frame);
    void ReadChapter(const uint8_t* body, size_t size, CuePoints* cues);
    static bool ReadPicture(const uint8_t* body, size_t size, wxImage& image);
    void AppendFrame(const char* id, const std::vector<uint8_t>& body);
    void PutHeaderSize();

    const uint8_t* m_read = nullptr;
    std::vector<uint8_t> m_write;
    size_t m_size = 0;
    size_t m_cursor = 0;
    uint32_t m_tagSize = 0;
    uint32_t m_version = 0;
    uint32_t m_sampleRate = 0;
    uint32_t m_layer = 0;
    uint32_t m_nominalBitRate = 0;
    uint32_t m_bitRate = 0;
    uint32_t m_padding = 0;
    uint32_t m_samplesPerFrame = 0;
    // Child element ids of the CTOC frames read so far.
    std::vector<UString> m_toc;
    bool m_hasToc = false;
    bool m_takeToSession = true;
};

// The registry's ID3v2 and MPEG header readers and the audio files' ID3 hooks.
void InstallID3Readers();
