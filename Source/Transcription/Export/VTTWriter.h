// VTTWriter: the WebVTT export ("VTT"): "WEBVTT", then unnumbered cues of one line each, the
// speaker as the cue's voice ("<v Anna>"), which an automatic label does not replace.
#pragma once

#include "Transcription/Export/SRTWriter.h"

class VTTWriter : public SRTWriter {
public:
    explicit VTTWriter(const UString& path);

    void BeginSpeaker(int time, const UString& name) override;
    // "01:02.500" below an hour, else "01:02:03.500".
    UString FormatTime(int ms) override;
};
