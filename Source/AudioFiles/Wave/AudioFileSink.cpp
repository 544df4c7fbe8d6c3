/*
 * Passes native and double writes straight to one audio file, whose reference it holds from
 * construction until its own destruction; without a file both kinds of write report 0 frames.
 */
#include "AudioFiles/Wave/AudioFileSink.h"
#include "AudioFiles/Wave/AudioFile.h"

AudioFileSink::AudioFileSink(AudioFile* file)
    : Object(UString(), -1, GetAudioFileType())
    , AudioSink(file ? file->GetSampleWidth() : 2)
    , m_file(file)
{
    if (file) {
        m_channels = file->GetChannels();
        m_sampleRate = file->GetSampleRate();
    }
}

AudioFileSink::~AudioFileSink()
{
    if (m_file)
        m_file->Release();
}

uint64_t AudioFileSink::WriteNative(const void* data, uint64_t frames, int64_t position)
{
    return m_file ? m_file->Write(data, frames, position) : 0;
}

uint64_t AudioFileSink::Write(const double* data, uint64_t frames, int64_t position, int channels, int pair,
    int selection, void* cookie)
{
    return m_file ? m_file->WriteDouble(data, frames, position, channels, pair, selection, cookie) : 0;
}

int AudioFileSink::Finish()
{
    if (m_file)
        m_file->EndWrite(UString());
    // True even without a file; EndWrite returns nothing, so a failed write shows in the file's
    // status.
    return 1;
}
