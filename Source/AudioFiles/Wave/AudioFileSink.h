// AudioFileSink: an audio file as a sink for the export path. Native writes go to the file in
// its own format, double frames through its channel selection and peak-cache feed, and Finish
// ends the writing.
#pragma once

#include "AudioFiles/Streams/AudioSink.h"
#include "ObjectModel/Elements/Object.h"

class AudioFile;

// An Object (empty name, length -1, of the AudioFile type) and an AudioSink.
class AudioFileSink : public Object, public AudioSink {
public:
    // Takes over one reference to the file; the sink's channels, width and rate are the file's.
    explicit AudioFileSink(AudioFile* file);
    ~AudioFileSink() override;

    uint64_t WriteNative(const void* data, uint64_t frames, int64_t position) override;
    uint64_t Write(const double* data, uint64_t frames, int64_t position, int channels, int pair = 0,
        int selection = 0, void* cookie = nullptr) override;
    // Ends the writing of the file (EndWrite without a new name); true.
    int Finish() override;

    AudioFile* GetFile() const { return m_file; }

private:
    AudioFile* m_file;
};
