// WavMetadata: the reader and writer of the metadata chunks of WAV files, installed as the
// audio files' AudioFileChunks. Reading turns cue points, labels, INFO items, the broadcast
// cart and scot chunks, an embedded ID3v2 tag, an XMP packet, recorder index marks and the
// fact chunk into a file's MetaData element and its CuePoints list. At the end of writing it
// appends the cue and label lists and the XMP packet after the samples (sized first, so any
// number of cue points and any packet fit) and fills the cart, scot and bext chunks that
// AudioFile::Create reserved. Every length inside a chunk is checked against the chunk, and
// the chunk against the file, before anything is read.
#pragma once

#include "AudioFiles/Wave/AudioFile.h"

#include <cstddef>
#include <cstdint>

class CuePoints;
namespace N {
class Element;
}

// What the chunk reader and writer need of other subsystems; filled at start-up, by tests with
// fakes. Without a hook the step it serves is left out.
struct WavMetadataHooks {
    // The product's version text (the product's own unless a test replaces it); its last
    // blank-separated word goes into the cart chunk.
    UString (*GetProductVersion)() = ::GetProductVersion;
    // The cue points of an ID3v2 tag (its chapters) at the sample rate; a new list or null.
    CuePoints* (*ReadID3CuePoints)(const uint8_t* tag, size_t size, uint64_t sampleRate) = nullptr;
    // The metadata of an ID3v2 tag; a new reference or null.
    N::Element* (*ReadID3MetaData)(const uint8_t* tag, size_t size) = nullptr;
};
WavMetadataHooks& GetWavMetadataHooks();

// Set by the document opener while an audio file that the user opened as a document is
// imported into the session: then the XMP chunk is read, the cart chunk gives all its fields,
// and the cart and scot timers become markers of the global marker list instead of cue points.
void SetImportToSession(bool importing);
bool IsImportToSession();

// The timer names of cart and scot chunks, in table order.
extern const char* const kTimerNames[5]; // "AUDs", "INTs", "AUDe", "SEGs", "SEGe"

// The text of a fixed-width field: its bytes up to the first NUL (at most width), as UTF-8
// when they are valid UTF-8, else as Latin-1.
UString ChunkFieldText(const uint8_t* field, size_t width);

class WavMetadata : public AudioFileChunks {
public:
    // The reader and writer the audio files use.
    static WavMetadata& Get();
    // Makes it the audio files' chunk reader and writer (done at start-up; tests that put
    // another in place call it to restore this one).
    static void Install();

    void ReadChunk(AudioFile& file, uint32_t id, uint64_t offset, uint32_t size) override;
    void ReadDeferredCue(AudioFile& file, uint64_t offset) override;
    void WriteMetaChunks(AudioFile& file) override;

    // Stores a fixed-width text, joined after one blank with a second one when that is not
    // empty, unless the key already has a value (the first chunk that supplies a key wins).
    // Both parts end at their first NUL and are trimmed of blanks and control bytes.
    static void SetTextField(N::Element* metaData, const char* key, const uint8_t* text, size_t width,
        const uint8_t* text2 = nullptr, size_t width2 = 0);
    // Copies a value into fixed-width fields (no NUL when full); with a second field the value
    // is split at its first blank. With cut, a value longer than the field ends in "...".
    // False, fields untouched, when the key has no value.
    static bool GetTextField(const N::Element* metaData, const char* key, uint8_t* field, size_t width,
        uint8_t* field2 = nullptr, size_t width2 = 0, bool cut = false);
    // A scot date (six digits month, day, year) with its hour byte into "%04d-%02d-%02d" and,
    // for an hour below 24, " %02d:00:00", stored under the key; nothing for an invalid month
    // or a day of 0.
    static void ParseScotDate(N::Element* metaData, const char* key, const uint8_t* date, uint8_t hour);
    // The value of the key as a scot date and hour byte (128 for none); "000000" and 128 when
    // the key is missing; both untouched when the value is no date.
    static void FormatScotDate(const N::Element* metaData, const char* key, uint8_t* field, uint8_t* hour);
};
