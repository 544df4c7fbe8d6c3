// Feeds arbitrary bytes to the ID3v2 reader as the first bytes of a file: the metadata, the cue
// points (at an unknown and a given rate), the MPEG header scan and the two durations, with the
// document-import flag off and on (chapters, links, pictures and RAD events into the markers).
#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/ID3Tag.h"
#include "AudioFiles/Metadata/WavMetadata.h"
#include "ObjectModel/Elements/Element.h"

#include <cstddef>
#include <cstdint>
#include <wx/init.h>

// A cover read while importing becomes the session's; the session reads the user preferences
// (the default sample rate), which need an application object for their folder.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer wx;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Markers* markers = Markers::Get() ? Markers::Get() : new Markers();
    for (bool importing : { false, true }) {
        SetImportToSession(importing);
        ID3Tag tag(data, size);
        N::Ref<N::Element> meta(tag.ReadMetaData());
        N::Ref<CuePoints> cues(tag.ReadCuePoints(0));
        ID3Tag again(data, size);
        N::Ref<CuePoints> cues44(again.ReadCuePoints(44100));
        tag.GetVbrDuration();
        tag.EstimateDuration(size);
        uint32_t samples = 0;
        again.ScanAudioHeader(&samples);
    }
    SetImportToSession(false);
    markers->Clear();
    return 0;
}
