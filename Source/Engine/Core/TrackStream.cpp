// The binding of armed tracks to input devices: track streams, their multiplexers and the
// monitor and meter lists. UI thread only; what the device and disk threads read is changed
// under the mutexes they take (record, then multiplexer, then slot; monitor, then converter).
#include "Engine/Core/AudioEngine.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Dsp/Resampler.h"
#include "Effects/Loudness/QuillstoneLU.h"
#include "Engine/Devices/AudioDevices.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Track.h"

#include <wx/intl.h>

#include <algorithm>

namespace {

// Inputs that carry other programs' sound: they are always heard while armed.
bool IsLoopbackInput(const UString& input)
{
    // The second name is compared in its translated form, so the match follows the language in
    // use.
    return input.StartsWith("Soundflower") || input.StartsWith(UString(_("Other applications")).c_str());
}

} // namespace

// Streams go before the multiplexers, because detaching a stream locks and changes the multiplexer
// it points to.
AudioEngine::RecordingCleanup::~RecordingCleanup()
{
    engine->DeleteTrackStreams();
    engine->m_muxList.clear();
    delete engine->m_inputLoudness;
    engine->m_inputLoudness = nullptr;
}

// Does nothing when the stream is not in the list. The function takes no lock: for the monitor and
// meter lists the caller must hold that list's mutex.
void AudioEngine::RemoveFromList(TrackStreamList& list, TrackStream* stream)
{
    list.erase(std::remove(list.begin(), list.end(), stream), list.end());
}

int AudioEngine::TrackIndexOf(const Track* track) const
{
    const Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i] == track)
            return int(i);
    return -1;
}

// An index of 0 or more looks a stream up by its track; -1 looks for a stream without a track by
// input name; other values give null. A new stream is only marked for rebinding and has no
// multiplexer until UpdateTrackStreams runs.
AudioEngine::TrackStream* AudioEngine::FindTrackStream(int trackIndex, bool create, const UString& name)
{
    Track* track = nullptr;
    if (trackIndex >= 0) {
        const Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
        if (size_t(trackIndex) >= tracks.size())
            return nullptr;
        track = tracks[size_t(trackIndex)];
    } else if (trackIndex != -1) {
        return nullptr;
    }
    for (TrackStream* stream : m_trackStreamList)
        if (track ? stream->track == track : (!stream->track && stream->inputName == name))
            return stream;
    if (!create)
        return nullptr;
    auto* stream = new TrackStream;
    stream->track = track;
    // This reference is released where the stream is deleted, in EnableTrackStream or
    // DeleteTrackStreams.
    if (track)
        track->AddRef();
    else
        stream->inputName = name;
    stream->rebind = 1;
    m_trackStreamList.push_back(stream);
    return stream;
}

// Takes the stream out of its slot so that the record path no longer reaches it. The stream stays
// in the monitor and meter lists, which the callers deal with, and the input device keeps running
// until UpdateTrackStreams handles the dirty mark.
void AudioEngine::DetachTrackStream(TrackStream* stream)
{
    StreamMux* mux = stream->mux;
    if (!mux)
        return;
    {
        // All three mutexes are held, in the order record, multiplexer, slot, so no thread that
        // holds one of them sees the slot and the back pointer disagree. Another order could
        // deadlock.
        wxMutexLocker record(m_recordMutex);
        wxMutexLocker locked(mux->mutex);
        std::lock_guard<std::mutex> slots(mux->slotMutex);
        for (TrackStream*& slot : mux->slots)
            if (slot == stream)
                slot = nullptr;
        stream->mux = nullptr;
    }
    mux->dirty = true;
}

void AudioEngine::DeleteTrackStreams()
{
    for (TrackStream* stream : m_trackStreamList) {
        DetachTrackStream(stream);
        if (stream->region)
            stream->region->Release();
        if (stream->file)
            stream->file->Release();
        if (stream->track)
            stream->track->Release();
        delete stream;
    }
    m_trackStreamList.clear();
    {
        wxMutexLocker monitor(m_monitorMutex);
        m_monitorList.clear();
        m_armed = false;
    }
    wxMutexLocker meter(m_meterMutex);
    m_meterList.clear();
}

// Arms or disarms one track, or drops all streams for index -2. Arming returns true even when the
// input has no device now; the stream then exists without a multiplexer.
bool AudioEngine::EnableTrackStream(int trackIndex, bool enable, int recordMode)
{
    if (trackIndex == -2)
        return OpenTrackStreams(false, true);
    // Passing enable as the create flag means that disarming a track without a stream returns
    // false and creates nothing.
    TrackStream* stream = FindTrackStream(trackIndex, enable);
    if (!stream)
        return false;
    if (!enable) {
        // A stream that is writing its take stays until the recording stops.
        if (stream->file)
            return false;
        // The stream leaves the slot, then the monitor list, then the meter list, each under its
        // mutex, before it is deleted; threads that walk these under the same mutexes cannot meet
        // a freed stream.
        DetachTrackStream(stream);
        {
            wxMutexLocker monitor(m_monitorMutex);
            RemoveFromList(m_monitorList, stream);
            m_armed = !m_monitorList.empty();
        }
        {
            wxMutexLocker meter(m_meterMutex);
            RemoveFromList(m_meterList, stream);
        }
        RemoveFromList(m_trackStreamList, stream);
        if (stream->track)
            stream->track->Release();
        delete stream;
    } else {
        stream->rebind = 1;
    }
    // Binds the new stream, or closes the input if the one just removed was the last on its
    // multiplexer.
    UpdateTrackStreams();
    m_trackStreams = !m_trackStreamList.empty();
    if (!enable)
        return true;

    StreamMux* mux = stream->mux;
    if (mux && mux->defaultInput) {
        // On the default input a mono device forces mode 2, whatever the caller asked for.
        // Otherwise -1 selects automatic mode, which starts again from a level of -144.0 on both
        // channels.
        if (m_monoInput) {
            m_recordMode = 2;
            m_automatic = false;
        } else {
            m_recordMode = recordMode;
            m_automatic = recordMode == -1;
            if (m_automatic) {
                m_phaseInverted = false;
                m_levelMax[0] = m_levelMax[1] = -144.0;
            }
        }
    }
    // The input is already the monitored one, so the new stream joins the monitoring at once.
    if (mux && mux->device == m_monitorDevice && stream->channel == m_monitorChannel)
        RouteTrackInput(trackIndex, 1);
    if (stream->track && IsLoopbackInput(stream->track->GetInput()))
        RouteTrackInput(trackIndex, 1);
    return true;
}

// Resolves the track's input to device, channel and pair, then passes the mode on. Without a
// stream for the track, SetTrackMode still updates the monitored input but returns false.
bool AudioEngine::RouteTrackInput(int trackIndex, int mode)
{
    const Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
    if (trackIndex < 0 || size_t(trackIndex) >= tracks.size())
        return false;
    const Track* track = tracks[size_t(trackIndex)];
    int kind = 3;
    int pair = 0;
    const int device = m_catalogue->GetInputChannel(track->GetInput(), kind, pair);
    if (device < 0)
        return false;
    TrackStream* stream = FindTrackStream(trackIndex, false);
    if (mode != 0)
        m_defaultInputTrack = track->GetInput().IsEmpty();
    return SetTrackMode(device, stream, kind, mode);
}

// Mode 0 switches the stream off; otherwise bit 1 puts it on the monitor list and bit 2 on the
// meter list. The multiplexer's channelInUse tracks who needs the active ring: -1 after the last
// user has left, 0 for two different channels, else the one channel in use.
bool AudioEngine::SetTrackMode(int device, TrackStream* stream, int channel, int mode)
{
    if (mode == 1) {
        m_monitorDevice = device;
        // Mode 1 makes this input the monitored one. Another mode other than 0 gives that up if it
        // was this input.
        m_monitorChannel = channel;
    } else if (mode != 0 && m_monitorDevice == device && m_monitorChannel == channel) {
        m_monitorDevice = -1;
    }
    if (!stream)
        return false;
    StreamMux* mux = stream->mux;

    if (mode == 0) {
        stream->mode = 0;
        if (m_monitorDevice == device && m_monitorChannel == channel)
            m_monitorDevice = -1;
        if (mux) {
            if (mux->channelInUse == channel) {
                // Declared outside the locked block, so the converter is destroyed after both
                // mutexes are released and the threads waiting for them are not held up.
                std::unique_ptr<Resampler> converter;
                {
                    wxMutexLocker monitor(m_monitorMutex);
                    mux->activeRing = nullptr;
                    wxMutexLocker convert(m_converterMutex);
                    converter = std::move(mux->inputConverter);
                }
                mux->channelInUse = -1;
            } else if (mux->channelInUse == 0) {
                // Both channels were in use, so the other one remains: switching off channel 1
                // leaves 2, and otherwise 1 is left.
                mux->channelInUse = channel == 1 ? 2 : 1;
            }
        }
        {
            wxMutexLocker monitor(m_monitorMutex);
            RemoveFromList(m_monitorList, stream);
            m_armed = !m_monitorList.empty();
        }
        wxMutexLocker meter(m_meterMutex);
        RemoveFromList(m_meterList, stream);
        return true;
    }

    stream->mode = mode;
    if (mux) {
        const int channels = mux->GetChannels();
        if (!mux->activeRing) {
            if (mux->GetSampleRate() != 0 && mux->GetSampleRate() != m_deviceRate) {
                // The input runs at another rate than the output: monitoring reads a ring at the
                // device rate behind a converter. Only the own ring feeds the record files.
                auto ring = std::make_unique<AudioBuffer>(mux, kRecordRingBytes * uint32_t(channels), true, 4, channels);
                // A stopping ring passes nothing to OnData. Without this the monitored frames
                // would go into the record files a second time, beside those of the own ring.
                ring->SetStopping(true);
                AudioBuffer* active = ring.get();
                auto converter = std::make_unique<Resampler>(mux->GetSampleRate(), int(m_deviceRate), 32, true, true, 1.0);
                // The ring goes with the converter from here on, and activeRing merely borrows it.
                // Whoever takes the converter away must clear activeRing under the same locks, as
                // mode 0 and TearDownMux do.
                converter->SetSink(ring.release());
                wxMutexLocker monitor(m_monitorMutex);
                wxMutexLocker convert(m_converterMutex);
                mux->inputConverter = std::move(converter);
                mux->inputConverterPosition = 0;
                mux->activeRing = active;
            } else {
                // An own ring that exists already, perhaps one that is recording, is shared with
                // monitoring. A new one starts out stopping, and StartRecord lifts that.
                if (!mux->ownRing) {
                    auto ring = std::make_unique<AudioBuffer>(mux, kRecordRingBytes * uint32_t(channels), true, 4, channels);
                    ring->SetStopping(true);
                    wxMutexLocker locked(mux->mutex);
                    mux->ownRing = std::move(ring);
                }
                wxMutexLocker monitor(m_monitorMutex);
                mux->activeRing = mux->ownRing.get();
            }
            mux->channelInUse = channel;
            // A read offset from an earlier ring means nothing in this one, so it returns to the
            // marker for none.
            mux->monitorReadOffset = uint64_t(kNoMonitorOffset);
        } else if (mux->channelInUse != channel) {
            // A second channel joins: with channel 1 in use, enabling 2 gives 0. The ring holds
            // the frames of both, so nothing is rebuilt.
            mux->channelInUse = 0;
        }
        if (!m_playing && !m_keepRunning) {
            // Monitoring only: the ring is read by the monitor mix but nothing is flushed.
            if (m_stream && !m_stream->IsActive())
                m_stream->Start();
            // A multiplexer that is recording is left out, since setting its ring to stopping
            // would cut the take off from the files.
            if (mux->activeRing && !mux->recording) {
                wxMutexLocker locked(mux->mutex);
                mux->activeRing->SetStopping(true);
            }
        }
    }
    if (mode & 1) {
        {
            wxMutexLocker monitor(m_monitorMutex);
            if (std::find(m_monitorList.begin(), m_monitorList.end(), stream) == m_monitorList.end())
                m_monitorList.push_back(stream);
        }
        wxMutexLocker meter(m_meterMutex);
        // Monitoring takes the stream off the meter list; the block below puts it back for mode 3,
        // so mode 3 ends on both lists and mode 1 on the monitor list alone.
        RemoveFromList(m_meterList, stream);
    }
    if (mode & 2) {
        wxMutexLocker meter(m_meterMutex);
        if (std::find(m_meterList.begin(), m_meterList.end(), stream) == m_meterList.end())
            m_meterList.push_back(stream);
    }
    m_armed = true;
    return true;
}

// Keeps one multiplexer for each device and pair. The list holds them by unique_ptr, so the plain
// pointers in streams stay valid when it grows.
AudioEngine::StreamMux* AudioEngine::GetMux(int device, int pair)
{
    for (const auto& mux : m_muxList)
        if (mux->device == device && mux->pair == pair)
            return mux.get();
    m_muxList.push_back(std::make_unique<StreamMux>(device, pair));
    return m_muxList.back().get();
}

// Closes the input but leaves the multiplexer in the list, so a stream bound later can open it
// again. The input stops first, before the ring or converter it feeds is taken away.
void AudioEngine::TearDownMux(StreamMux* mux)
{
    if (mux->ownStream) {
        mux->ownStream->Stop();
        mux->ownStream.reset();
    }
    // In duplex mode this pointer refers to the engine's shared stream, which is forgotten here
    // and not stopped.
    mux->inputStream = nullptr;
    mux->samplesDelivered = false;
    // Both are destroyed when the function returns, after the locks are released. The ring's disk
    // thread calls back into the multiplexer, so waiting for it with these mutexes held could
    // block.
    std::unique_ptr<AudioBuffer> ring;
    std::unique_ptr<Resampler> converter;
    if (mux->ownRing && mux->activeRing == mux->ownRing.get()) {
        wxMutexLocker monitor(m_monitorMutex);
        wxMutexLocker locked(mux->mutex);
        m_armed = !m_monitorList.empty();
        mux->activeRing = nullptr;
        ring = std::move(mux->ownRing);
    } else if (mux->inputConverter) {
        wxMutexLocker monitor(m_monitorMutex);
        wxMutexLocker convert(m_converterMutex);
        m_armed = !m_monitorList.empty();
        mux->activeRing = nullptr;
        converter = std::move(mux->inputConverter);
    }
}

// Runs in two passes: streams marked for rebinding are put into slots, then each dirty multiplexer
// is opened, restarted or torn down. Rebinding marks multiplexers dirty, so the passes cannot be
// swapped. Returns whether a dirty multiplexer was handled, not whether its device opened.
bool AudioEngine::UpdateTrackStreams()
{
    for (TrackStream* stream : m_trackStreamList) {
        if (!stream->rebind)
            continue;
        // The mark is cleared even when no device is found, so another attempt needs a new mark,
        // as OpenTrackStreams sets.
        stream->rebind = 0;
        if (stream->mux)
            continue;
        const UString input = stream->track ? stream->track->GetInput() : stream->inputName;
        int kind = 3;
        int pair = 0;
        const int device = m_catalogue->GetInputChannel(input, kind, pair);
        if (device < 0)
            continue; // no such device now: the stream stays detached
        stream->channel = stream->recordChannel = kind;
        StreamMux* mux = GetMux(device, pair);
        mux->dirty = true;
        mux->defaultInput = input.IsEmpty();
        mux->samplesDelivered = false;
        stream->pairOffset = 0;
        // Channel 2 has the second slot; channel 1 and the stereo pair (3) use the first.
        const int slot = kind == 2 ? 1 : 0;
        {
            wxMutexLocker record(m_recordMutex);
            wxMutexLocker locked(mux->mutex);
            std::lock_guard<std::mutex> slots(mux->slotMutex);
            mux->slots[slot] = stream;
            stream->mux = mux;
        }
        mux->slotCount = std::max(mux->slotCount, slot + 1);
    }

    bool rebuilt = false;
    bool mayStart = true;
    for (const auto& owned : m_muxList) {
        StreamMux* mux = owned.get();
        if (!mux->dirty)
            continue;
        mux->dirty = false;
        rebuilt = true;
        if (!mux->HasAttachedStream()) {
            TearDownMux(mux);
            continue;
        }
        if (!mux->inputStream) {
            const int channels = std::min(m_catalogue->GetChannelCount(mux->device, 2), 2);
            if (mux->defaultInput)
                m_monoInput = channels == 1;
            if (m_duplex && m_stream) {
                mux->inputStream = m_stream.get();
            } else {
                mux->ownStream.reset(MakeInputStream());
                mux->inputStream = mux->ownStream.get();
            }
            mux->inputStream->SetBoundObject(mux);
            // A device that does not open keeps its multiplexer without a running stream, and
            // no later multiplexer of this pass starts either.
            if (!m_duplex && !mux->inputStream->Initialize(-1, mux->device, -1, mux->pair))
                mayStart = false;
            // Rate and channel count come from the stream after it was initialised, since the
            // device may differ from what was asked. SetTrackMode and StartRecord size rings and
            // choose converters by these values.
            mux->SetSampleRate(mux->inputStream->GetSampleRate());
            mux->SetChannels(std::clamp(mux->inputStream->GetChannels(), 1, 2));
        }
        if (mayStart && !mux->inputStream->IsActive())
            mux->inputStream->Start();
    }
    return rebuilt;
}

// Opening rebinds streams that have no multiplexer. Closing detaches the others but keeps the
// streams for a later opening, unless deleteAll drops them too.
bool AudioEngine::OpenTrackStreams(bool open, bool deleteAll)
{
    bool changed = false;
    for (TrackStream* stream : m_trackStreamList) {
        if (open && !stream->mux) {
            stream->rebind = 1;
            changed = true;
        } else if (!open && stream->mux) {
            DetachTrackStream(stream);
            changed = true;
            if (stream->mode & 1) {
                wxMutexLocker monitor(m_monitorMutex);
                RemoveFromList(m_monitorList, stream);
            }
            if (stream->mode & 2) {
                wxMutexLocker meter(m_meterMutex);
                RemoveFromList(m_meterList, stream);
            }
        }
    }
    if (!open && deleteAll) {
        changed = changed || !m_trackStreamList.empty();
        DeleteTrackStreams();
    }
    // Also needed when closing: this is where multiplexers that have just lost their last stream
    // stop their devices.
    if (UpdateTrackStreams())
        changed = true;
    if (open) {
        m_trackStreams = !m_trackStreamList.empty();
        for (TrackStream* stream : m_trackStreamList) {
            StreamMux* mux = stream->mux;
            if (!mux || !stream->track)
                continue;
            const int index = TrackIndexOf(stream->track);
            if (index < 0)
                continue;
            // Monitoring is resumed for streams whose channel is in use on the multiplexer or
            // matches the monitored input; other armed streams are bound without being heard.
            // RouteTrackInput creates no streams, so the list being walked does not change.
            if (mux->channelInUse == 0 || mux->channelInUse == stream->channel
                || (mux->device == m_monitorDevice && stream->channel == m_monitorChannel))
                RouteTrackInput(index, 1);
        }
    } else {
        m_trackStreams = false;
    }
    wxMutexLocker monitor(m_monitorMutex);
    m_armed = !m_monitorList.empty();
    return changed;
}

// True for a stream in a monitoring mode whose input resolves to a device at this moment. The
// catalogue is asked again on each call, so an input that has gone gives false although the stream
// still exists.
bool AudioEngine::TrackHasInput(int trackIndex)
{
    TrackStream* stream = FindTrackStream(trackIndex, false);
    if (!stream || !(stream->mode & 1) || !stream->track)
        return false;
    int kind = 3;
    int pair = 0;
    return m_catalogue->GetInputChannel(stream->track->GetInput(), kind, pair) >= 0;
}

// Returns -1.0 when the track has no stream bound to an open input, which sets that case apart
// from a volume of 0.
double AudioEngine::GetTrackInputVolume(int trackIndex)
{
    TrackStream* stream = FindTrackStream(trackIndex, false);
    if (!stream || !stream->mux || !stream->mux->inputStream)
        return -1.0;
    // The index counts single channels, two to a pair: with pair offset 0, channel 2 gives first 1
    // and count 1, while stereo (3) gives first 0 and count 2.
    const int first = 2 * stream->pairOffset + (stream->channel == 2 ? 1 : 0);
    return stream->mux->inputStream->GetInputVolume(first, stream->channel == 3 ? 2 : 1, stream->channel);
}

double AudioEngine::SetTrackInputVolume(int trackIndex, double volume)
{
    TrackStream* stream = FindTrackStream(trackIndex, false);
    if (!stream || !stream->mux || !stream->mux->inputStream)
        return -1.0;
    const int first = 2 * stream->pairOffset + (stream->channel == 2 ? 1 : 0);
    stream->mux->inputStream->SetInputVolume(first, stream->channel == 3 ? 2 : 1, stream->channel, volume);
    // This is the requested value, not one read back from the device, which may have rounded or
    // refused it.
    return volume;
}
