// AVFoundationFile: imports the sound of any media file the media layer opens, the audio of
// video files among them, into one session WAV file, or two for a file with two or more audio
// tracks (the first two, decoded in step), as 16-bit samples at the current rate, on the
// background task worker. It also tells whether the file carries video. After Decode the object
// belongs to its task, which deletes it.
#pragma once

#include "Foundation/Text/UString.h"

#include <cstdint>
#include <memory>

class AudioFile;
class MediaReader;

class AVFoundationFile {
public:
    explicit AVFoundationFile(const UString& path);
    virtual ~AVFoundationFile();
    AVFoundationFile(const AVFoundationFile&) = delete;
    AVFoundationFile& operator=(const AVFoundationFile&) = delete;

    // Frames at the current sample rate, 0 when the media has no audio track. *channels: the
    // first track's channel count (2 when unknown); *tracks: the number of audio tracks.
    uint64_t Open(const UString& path, int* channels, int* tracks);
    // The opened media has a video track (false before Open).
    bool HasVideo() const;
    // Takes references to the targets (second may be null) and queues the "Decoding: %s" task,
    // which deletes this object. False (nothing queued) without a first target.
    bool Decode(const UString& path, AudioFile* first, AudioFile* second, uint64_t length);
    // The task's one run: true when the media was read to its end.
    bool Convert();

private:
    static double Task(void* file);

    UString m_path;
    AudioFile* m_targets[2] = {};
    uint64_t m_length = 0;
    std::unique_ptr<MediaReader> m_reader;
    int m_tracks[2] = { -1, -1 };
};
