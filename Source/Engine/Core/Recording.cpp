// Starting and stopping a recording into the record files that the transport listeners
// prepared (a region with the record flag on each record-enabled track), and the checks before
// it. UI thread.
#include "Engine/Core/AudioEngine.h"

#include "AudioFiles/PeakCache/WaveCache.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Dsp/Resampler.h"
#include "Engine/Core/EngineGlobals.h"
#include "Engine/Mixer/AudioMixer.h"
#include "Engine/Mixer/EngineFlags.h"
#include "Session/Tracks/Track.h"

#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Milliseconds of the steady clock cut to 32 bits, so the value wraps after about 49.7 days.
// Compare two of them by unsigned difference, not by size.
uint32_t NowMs()
{
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

} // namespace

// Polls each multiplexer that has an input stream and blocks the calling thread meanwhile. The
// deadline is set once before the loop, so several silent inputs share one waiting time instead of
// adding theirs up.
bool AudioEngine::CanRecord()
{
    if (!m_trackStreams) {
        wxLogError("Failed to start record. No tracks are record enabled.");
        return false;
    }
    // An input started just now (a track armed a moment ago) delivers its first block only
    // after a period or two of the device, often more than a tenth of a second, and a sound
    // server's capture stream can take over a second to start on a busy machine: it is given
    // up to three seconds before the record is refused.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstSamplesWaitMs);
    for (const auto& mux : m_muxList) {
        if (!mux->inputStream)
            continue;
        while (!mux->samplesDelivered && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!mux->samplesDelivered) {
            wxLogError("Failed to start record. No samples delivered.");
            return false;
        }
    }
    return true;
}

// Works in two passes: first each stream gets its region and file with the counters cleared, then
// each multiplexer gets channel choice, converter and ring. The order matters, because frames flow
// as soon as a multiplexer's recording flag is set and must find the files in place. A negative
// startMs stands for the current position.
bool AudioEngine::StartRecord(int startMs)
{
    const uint32_t now = NowMs();
    if (startMs < 0)
        startMs = int(GetPosition());

    for (TrackStream* stream : m_trackStreamList) {
        Track* track = stream->track;
        if (!track || !track->IsRecording())
            continue;
        Region* target = nullptr;
        // Without a break the last region with the record flag wins when a track has several.
        for (Region* region : *track)
            if (region->IsRecording())
                target = region;
        if (!target)
            continue;
        wxMutexLocker record(m_recordMutex);
        if (stream->region)
            stream->region->Release();
        if (stream->file)
            stream->file->Release();
        // The stream holds its own references to region and file, so both outlive an edit of the
        // track during the take. StopRecording gives them back.
        target->AddRef();
        stream->region = target;
        stream->file = target->GetFile();
        if (stream->file)
            stream->file->AddRef();
        stream->framesRecorded = 0;
        stream->writePosition = 0;
        stream->converterPosition = 0;
        // -1 means that no offset is known yet; ApplyRegionGrowth waits for a value of 0 or more.
        stream->pendingOffset = -1;
        stream->offsetApplied = false;
        stream->unflushed = 0;
        stream->missing = 0;
        stream->startTime = now;
        if (m_playing)
            target->SetStart(startMs);
    }

    for (const auto& owned : m_muxList) {
        StreamMux* mux = owned.get();
        // A multiplexer that is already recording is left alone, so its running take keeps its
        // ring and converter.
        if (mux->recording || !mux->HasAttachedStream())
            continue;
        const int channels = mux->GetChannels();
        for (TrackStream* stream : mux->slots) {
            if (!stream || !stream->file)
                continue;
            AudioFile* file = stream->file;
            // For the default input the record mode picks the channel: 2 takes the first, 3 the
            // second. In other modes a mono file takes the first and switches the mode to 2, while
            // a file with more channels takes both (3).
            if (mux->defaultInput) {
                const int mode = m_recordMode;
                if (mode == 2) {
                    stream->recordChannel = 1;
                } else if (mode == 3) {
                    stream->recordChannel = 2;
                } else if (file->GetChannels() == 1) {
                    stream->recordChannel = 1;
                    m_recordMode = 2;
                } else {
                    stream->recordChannel = 3;
                }
            }
            // One converter serves the whole multiplexer, made for the first file whose rate
            // differs, for example a 48000 Hz input into a 44100 Hz file.
            if (file->GetSampleRate() != mux->GetSampleRate() && !mux->fileConverter) {
                auto converter = std::make_unique<Resampler>(mux->GetSampleRate(), file->GetSampleRate(), 32, true, true, 1.0);
                if (file->GetChannels() != channels) {
                    // Into the multiplexer, which writes every slot's file in its own channels.
                    converter->SetSink(mux);
                } else {
                    // With equal channel counts the converter works on the file directly, and
                    // OnData does the counting of missing and unflushed frames that WriteToFile
                    // would otherwise do.
                    converter->SetSource(file, uint64_t(reinterpret_cast<uintptr_t>(static_cast<N::Element*>(stream->region))));
                }
                // OnData reads the converter under the slot mutex. It is built before the lock is
                // taken, so the disk thread waits only for the move.
                std::lock_guard<std::mutex> slots(mux->slotMutex);
                mux->fileConverter = std::move(converter);
            }
        }
        if (!mux->ownRing) {
            auto ring = std::make_unique<AudioBuffer>(mux, kRecordRingBytes * uint32_t(channels), true, 4, channels);
            wxMutexLocker locked(mux->mutex);
            mux->ownRing = std::move(ring);
            mux->recording = true;
        } else {
            // Under the multiplexer's mutex no input is being written: the take starts at a
            // block boundary, and what came before it is dropped.
            wxMutexLocker locked(mux->mutex);
            // A ring made for monitoring was set to stopping and hands nothing on; this lets its
            // frames reach the files.
            mux->ownRing->SetStopping(false);
            mux->recording = true;
        }
    }

    EngineRecording() = true;
    m_recording = true;
    LastInputTime() = now;

    if (m_playing && m_playBuffer && m_mixer)
        m_playBuffer->Open(m_mixer.get(), m_playPosition, kNoEnd, int(m_deviceRate), 0);
    return true;
}

// Brings a growing region up to date from the counters that the audio threads advance. It runs
// during the take through UpdateRecordRegions and once more from StopRecording, which then
// replaces the estimated length.
void AudioEngine::ApplyRegionGrowth(TrackStream* stream, StreamMux* mux)
{
    // Record mutex held.
    Region* region = stream->region;
    if (!region)
        return;
    const int32_t offset = stream->pendingOffset.load();
    // The offset is applied once per take, so later calls leave it alone.
    if (offset >= 0 && !stream->offsetApplied) {
        region->SetOffset(offset, true);
        stream->offsetApplied = true;
    }
    const int64_t frames = stream->framesRecorded.load();
    const int64_t rate = mux && mux->GetSampleRate() > 0 ? mux->GetSampleRate() : m_deviceRate;
    // The length is in milliseconds with 100 added as a margin: 96000 frames at 48000 Hz give 2000
    // + 100 = 2100. The product is formed in 64 bits and capped before the cast to int.
    if (frames > 0 && rate > 0)
        region->SetLength(int(std::min<int64_t>(frames * 1000 / rate + 100, INT32_MAX)));
}

void AudioEngine::UpdateRecordRegions()
{
    if (!m_recording)
        return;
    wxMutexLocker record(m_recordMutex);
    for (TrackStream* stream : m_trackStreamList)
        if (stream->region)
            ApplyRegionGrowth(stream, stream->mux);
}

// Ends the take in a fixed order: rings are emptied, converters finished, files closed, regions
// trimmed. Each step feeds the next, so closing a file or dropping a converter earlier would lose
// the tail of the recording.
void AudioEngine::StopRecording()
{
    if (!m_recording) {
        EngineRecording() = false;
        return;
    }
    // Read before the wait and the flushing below, so the time they take does not lengthen the
    // regions.
    const int64_t pos = int64_t(GetPosition());

    bool first = true;
    for (const auto& owned : m_muxList) {
        StreamMux* mux = owned.get();
        wxMutexLocker record(m_recordMutex);
        if (first) {
            // The last callbacks land.
            m_recordMutex.Unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            m_recordMutex.Lock();
            first = false;
        }
        mux->recording = false;
        if (!mux->ownRing)
            continue;
        // A ring that monitoring does not use is destroyed, and its remaining frames go to OnData.
        // It is moved out under the mutex but destroyed after that is released.
        if (mux->ownRing.get() != mux->activeRing) {
            std::unique_ptr<AudioBuffer> ring;
            {
                wxMutexLocker locked(mux->mutex);
                ring = std::move(mux->ownRing);
            }
            ring.reset(); // hands on what it holds
        } else {
            {
                wxMutexLocker locked(mux->mutex);
                // Monitoring still reads this ring, so it stays alive: it stops handing on new
                // input, and what it holds is flushed by hand.
                mux->ownRing->SetStopping(true);
            }
            mux->ownRing->LockState(true);
            mux->ownRing->Flush();
            mux->ownRing->LockState(false);
        }
    }

    for (const auto& owned : m_muxList) {
        StreamMux* mux = owned.get();
        if (!mux->fileConverter)
            continue;
        std::unique_ptr<Resampler> converter;
        {
            std::lock_guard<std::mutex> slots(mux->slotMutex);
            converter = std::move(mux->fileConverter);
            // Finish pushes out the converter's last frames, which may arrive in WriteNative; that
            // method expects the slot mutex to be held and does not take it.
            converter->Finish();
            converter->SetSink(nullptr);
        }
    }

    for (TrackStream* stream : m_trackStreamList) {
        AudioFile* file = stream->file;
        if (!file)
            continue;
        file->EndWrite(UString());
        const int64_t fileLength = file->GetLength();
        WaveCache::Get()->RemoveFile(file, false);
        if (stream->missing > 0)
            wxLogWarning("%d samples not written to file. Out of disk space?", int(std::min<int64_t>(stream->missing, INT32_MAX)));
        if (StreamMux* mux = stream->mux) {
            // OnData and WriteNative test the file pointer under the slot mutex, so it is cleared
            // there before the reference is released.
            std::lock_guard<std::mutex> slots(mux->slotMutex);
            stream->file = nullptr;
        } else {
            stream->file = nullptr;
        }
        file->Release();
        wxMutexLocker record(m_recordMutex);
        if (Region* region = stream->region) {
            ApplyRegionGrowth(stream, stream->mux);
            // The region ends at whichever comes first, the end of the file or the stop position.
            // With a file of 5000, an offset of 120, a start of 10000 and a stop at 14500 it is
            // min(4880, 4500) = 4500. A negative result becomes 0.
            const int64_t length = std::min<int64_t>(fileLength - region->GetOffset(), pos - region->GetStart());
            region->SetLength(int(std::clamp<int64_t>(length, 0, INT32_MAX)));
            region->SetRecording(false);
            region->Release();
            stream->region = nullptr;
        }
    }

    EngineRecording() = false;
    m_recording = false;
}
