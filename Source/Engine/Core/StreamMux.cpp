// The record multiplexer's data path: the record ring's disk thread hands it the device's frames
// (OnData), a file converter hands it converted frames (WriteNative), and it writes them into
// the record files of its slots. Each file's buffered audio goes to disk at least once per second
// of recording, with its data size brought up to date, so that a crash loses at most about a
// second plus what the ring held.
#include "Engine/Core/AudioEngine.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Dsp/Resampler.h"
#include "Session/Tracks/Region.h"

AudioEngine::StreamMux::StreamMux(int device_, int pair_)
    : AudioSink(4)
    , device(device_)
    , pair(pair_)
{
    m_channels = 2;
}

AudioEngine::StreamMux::~StreamMux()
{
    // The device thread goes first, then the rings whose threads call back into this object.
    if (ownStream)
        ownStream->Stop();
    ownStream.reset();
    inputConverter.reset();
    ownRing.reset();
    fileConverter.reset();
}

void AudioEngine::StreamMux::WriteToFile(TrackStream* stream, const float* data, uint64_t frames)
{
    AudioFile* file = stream->file;
    file->AddRef();
    const uint64_t written = file->WriteFloat(data, frames, stream->writePosition, m_channels, stream->pairOffset,
        stream->recordChannel, static_cast<N::Element*>(stream->region));
    if (written < frames)
        stream->missing += int64_t(frames - written);
    stream->writePosition += int64_t(frames);
    stream->unflushed += int64_t(frames);
    if (stream->unflushed >= int64_t(file->GetSampleRate())) {
        file->FlushBuffer();
        file->UpdateDataSize();
        stream->unflushed = 0;
    }
    file->Release();
}

uint64_t AudioEngine::StreamMux::WriteNative(const void* data, uint64_t frames, int64_t)
{
    // Called from OnData through the file converter, with the slot mutex held.
    const auto* samples = static_cast<const float*>(data);
    for (TrackStream* stream : slots)
        if (stream && stream->file)
            WriteToFile(stream, samples, frames);
    return frames;
}

void AudioEngine::StreamMux::OnData(const void* data, uint64_t bytes, uint64_t)
{
    const uint64_t frameBytes = uint64_t(m_channels) * 4;
    const uint64_t frames = bytes / frameBytes;
    if (frames == 0)
        return;
    std::lock_guard<std::mutex> lock(slotMutex);
    if (Resampler* converter = fileConverter.get()) {
        for (TrackStream* stream : slots) {
            if (!stream || !stream->file)
                continue;
            const uint64_t taken = converter->WriteNative(data, frames, stream->converterPosition);
            stream->converterPosition += int64_t(frames);
            if (converter->GetTarget() == stream->file) {
                // Straight into this stream's file: the flush is counted here.
                if (taken < frames)
                    stream->missing += int64_t(frames - taken);
                stream->unflushed += int64_t(double(frames) / converter->GetRatio());
                if (stream->unflushed >= int64_t(stream->file->GetSampleRate())) {
                    stream->file->FlushBuffer();
                    stream->file->UpdateDataSize();
                    stream->unflushed = 0;
                }
            }
            break;
        }
        return;
    }
    const auto* samples = static_cast<const float*>(data);
    for (TrackStream* stream : slots)
        if (stream && stream->file)
            WriteToFile(stream, samples, frames);
}
