// SourceKind: what the pool's importer learns of an outside source from its leading bytes before
// it picks a decoder: the kind flags DecodeAudioFile chooses by, the duration, the tag metadata
// and cue points, and where the audio lies inside its container. Also the ".tmk" cue text that
// a recorder leaves beside its WAV files. Both read outside data and check every length first.
#pragma once

#include "AudioFiles/Markers/CuePoints.h"
#include "ObjectModel/Elements/Element.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace SourceKinds {
constexpr int kBase = 1; // plain data, or a WAV in a PCM or float format
constexpr int kMpegLayer2 = 2;
constexpr int kStreamRiff = 8; // with 1: a stream that begins with "RIFF" or "FORM"
constexpr int kOtherFormat = 16; // with 1: a WAV in another format tag
constexpr int k24Bit = 32;
constexpr int kId3 = 64; // also a WAV holding MPEG Layer 3
constexpr int kMP4 = 128;
constexpr int kOgg = 256;
constexpr int kFlac = 512;
constexpr int kAiffMarks = 2048;
} // namespace SourceKinds

// The most leading bytes the importer reads.
constexpr size_t kLeadingBytes = 69632;

struct SourceKind {
    int kind = SourceKinds::kBase;
    int durationMs = 0;
    // For a WAV holding MPEG audio, its data chunk; for an MP3 with an ID3v2 tag, the tag's size
    // and 0.
    uint64_t dataOffset = 0;
    uint64_t dataSize = 0;
    N::Ref<N::Element> metaData;
    N::Ref<CuePoints> cuePoints;
    // Not audio (an image, a web or XML document, too short): the importer gives null.
    bool refused = false;
    // An MPEG source's rate refused for the rate question (see ClassifySource).
    bool rateRefused = false;
};

// Reads bytes of the source at an offset again (an ID3v2 tag longer than the leading bytes);
// empty when it cannot.
using ReadSourceBytes = std::function<std::vector<uint8_t>(uint64_t offset, size_t length)>;

// Classifies leading bytes that are not a RIFF or AIFF file opened from disk: ID3v2 and MPEG
// frames, MP4, FLAC, Ogg, the ".snd" sound, and what is no audio at all. kind holds what the
// caller found so far (9 for a stream of RIFF or FORM data) and is added to. sourceSize is the
// size of the whole source. With rate given, an MPEG frame at 44100 or 48000 Hz reports its rate
// there, and one other than the current rate is refused (rateRefused). The header readers are
// the decoder registry's; without them the kind comes from the leading bytes alone.
void ClassifySource(const uint8_t* bytes, size_t size, uint64_t sourceSize, const wxString& path,
    bool fromStream, const ReadSourceBytes& readAgain, int* rate, SourceKind& out);

// The cue points of a ".tmk" text: per line, the text between its first "[" and its last "]"
// with "0" appended, read as a time; each time above 0 becomes a cue point named "1", "2", ...
// in order, up to the first line that gives none. Null when no line gave one.
CuePoints* ReadTmkCuePoints(const wxString& text);
