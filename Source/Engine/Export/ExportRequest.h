// The export request that the engine keeps between a request operation (UI thread) and the end
// of the "Bounce" worker, with the copies of the session's metadata, markers and tag data that
// the UI thread makes before the worker starts: the worker and the writers read those copies,
// never the live session model.
#pragma once

#include "AudioFiles/Codecs/Mp4/MP4Tags.h"
#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Metadata/ID3Tag.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/Property.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class AudioMixer;
class AudioSink;

// What a writer reads of the UI thread's copies (AudioEngine::CreateSink): null or empty for
// none.
struct ExportSinkCopies {
    const ID3ExportData* id3 = nullptr; // MP3
    std::shared_ptr<const MP4TagSource> mp4; // AAC and ALAC: texts, chapters and cover
    UString videoPath; // the session's video, for a video export
};

struct ExportRequest {
    wxArrayString names;
    std::vector<AudioMixer*> clipMixers; // owned, one per file when clips are exported
    std::vector<int32_t> tracks; // the one-file-per-track export
    std::vector<int32_t> starts; // ms
    std::vector<int32_t> lengths; // ms
    std::vector<N::Element*> markers; // as given; the file items hold the references
    std::vector<AudioSink*> trackSinks; // owned; finished and deleted at the end of the run
    N::Ref<N::Collection> items; // "Track", "Name", "Marker" per file with a marker
    WaveFormat* options = nullptr; // not owned; null: 16-bit stereo WAV
    double loudness = 0; // LUFS, 0: none

    // The UI thread's copies.
    N::Ref<N::Element> metaData; // a deep copy of the session's metadata
    N::Ref<CuePoints> cuePoints; // the session's markers, for a single file starting at 0
    // MP3 only: one per file, or one the files of the one-file-per-track export share.
    std::vector<std::unique_ptr<ID3ExportData>> tags;
    // AAC and ALAC: the session's texts, chapters and cover, which every file shares.
    std::shared_ptr<const MP4TagSource> mp4Tags;
    UString videoPath; // the session's video
    wxString audioFolder; // where the loudness pre-pass file goes

    // Forgets the lists of a previous request (their objects went with its run).
    void ClearLists();
    // What a file's writer reads of the request: the file's ID3 data and the shared copies.
    ExportSinkCopies CopiesFor(size_t file) const
    {
        return { file < tags.size() ? tags[file].get() : nullptr, mp4Tags, videoPath };
    }
};

// The engine's export state: the request and whether its worker runs.
struct ExportRun {
    ExportRequest request;
    std::mutex mutex;
    std::condition_variable ended;
    bool running = false;
};
