// Decoding imported audio: DecodeAudioFile picks a decoder of the registry for a source that the
// pool cannot use as it is, creates the destination WAV file (or the two files of a two-track
// media file) at once, starts the decoder's background fill and returns the first new file.
// ConvertAudioStream converts WAV and AIFF data that arrives as a stream. The platform slot of
// the registry holds our own WAV and AIFF decoder until a platform codec takes it.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

class AudioFile;
class CuePoints;
class wxInputStream;

// Makes a media file the current session's video; nothing without a current session.
void SetCurrentSessionVideoPath(const wxString& path);
// Marks the current session, and the main window, as having unsaved changes.
void MarkCurrentSessionModified();

// What the import needs of the session and the main window; the main window fills its flag when
// it is made, tests fill both with fakes. Without a hook its step is left out.
struct PoolSessionHooks {
    // Makes a media file the current session's video.
    void (*SetVideoPath)(const wxString& path) = &SetCurrentSessionVideoPath;
    // Whether the import was started by opening the file as a document (the main window's flag).
    bool (*IsOpeningDocument)() = nullptr;
    // Marks the session as modified (a background copy of a saved file failed).
    void (*SetSessionModified)() = &MarkCurrentSessionModified;
};
PoolSessionHooks& GetPoolSessionHooks();

// The flags DecodeAudioFile reads.
namespace DecodeFlags {
constexpr int kTemporary = 1; // new files are deleted with their last reference
constexpr int kMpegLayer2 = 2;
constexpr int kStream = 8; // with a stream: WAV or AIFF data
constexpr int k24Bit = 32; // the platform decoder's output has 3 bytes per sample
constexpr int kMP4 = 128;
constexpr int kOgg = 256;
constexpr int kFlac = 512;
} // namespace DecodeFlags

// The first new file (a new reference for the caller), or null. The cue points, when given, go
// to the first output of the platform and media decoders (the caller keeps its own reference).
// The out list, when given, receives both outputs of a two-track media file; the second goes to
// the current pool, which holds its reference. The stream, when given,
// replaces the source file for the platform decoder and for kStream.
AudioFile* DecodeAudioFile(const wxString& sourcePath, const wxString& destinationPath, int sampleRate, int flags,
    CuePoints* cuePoints, int lengthMs, std::vector<AudioFile*>* list, uint64_t dataOffset, uint64_t dataSize,
    std::unique_ptr<wxInputStream> stream);

// A WAV (first byte "R") or AIFF stream converted into a new file of the current pool, named
// after the destination, at the current sample rate; a task fills it. The pool file (the pool
// holds its reference), or null when the data cannot be read or the file cannot be made.
AudioFile* ConvertAudioStream(const wxString& destinationPath, std::unique_ptr<wxInputStream> stream);

// Puts our WAV and AIFF decoder into the registry's platform slot when that is empty.
void InstallWaveDecoder();
