/*
 * Plays the session, winds, scrubs and previews clips through one output stream, whose device
 * thread calls Render for stereo float frames. Play, Wind, Scrub and StartPreview run outside that
 * thread: they convert milliseconds to frames, prepare the sources and then set the flags by which
 * Render chooses its path. Normal playback reads the mixer through a disk-backed ring, while
 * winding and scrubbing resample the mixer directly. New mixers, rings and resamplers are built
 * first and swapped in under the render mutex, which Render holds for its whole run. The reported
 * position comes from the stream's frame count: range start plus stream position minus stream
 * offset, so whatever moves the play position by a jump must correct the offset too.
 */
#include "Engine/Core/AudioEngine.h"

#include "Effects/Dsp/MeterHistory.h"
#include "Effects/Dsp/Resampler.h"
#include "Effects/Dsp/TimeStretch.h"
#include "Effects/EffectGlobals.h"
#include "Engine/Core/AudioBuffer.h"
#include "Engine/Core/EngineGlobals.h"
#include "Engine/Core/VideoPlayer.h"
#include "Engine/Devices/AudioDevices.h"
#include "Engine/Devices/AudioStreamPA.h"
#include "Engine/Mixer/AudioMixer.h"
#include "Engine/Mixer/EngineFlags.h"
#include "Foundation/Files/FileHelpers.h"
#include "Session/Document/Session.h"
#include "Session/EngineHooks.h"
#include "Session/Tracks/Region.h"

#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

// Set at the end of the constructor and cleared early in the destructor, so Get returns null
// outside that span.
std::atomic<AudioEngine*> g_engine{nullptr};

AudioStream* MakePortAudioStream(AudioStream::Client* client, int sampleRate, int bufferFrames, bool stereo, int mode)
{
    return new AudioStreamPA(client, sampleRate, bufferFrames, stereo, mode, true);
}

// The factory returns a raw pointer that its caller takes over; Create and SetDevices put it
// straight into m_stream.
std::atomic<AudioEngine::StreamFactory> g_factory{&MakePortAudioStream};

// A plain function because the session's hook holds a function pointer; it finds the engine
// through Get and answers false when there is none.
bool LockHook(bool lock)
{
    AudioEngine* engine = AudioEngine::Get();
    return engine ? engine->Lock(lock) : false;
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// At 8 bytes a stereo float frame a chunk is 1024 frames, so 16 chunks hold 16384 frames, about
// 341 ms at 48000 Hz.
constexpr uint32_t kBufferChunkBytes = 8192;
constexpr uint32_t kBufferChunks = 16;

} // namespace

// A null factory restores the default one, so MakeStream can call the stored pointer without a
// check.
void AudioEngine::SetStreamFactory(StreamFactory factory)
{
    g_factory = factory ? factory : &MakePortAudioStream;
}

AudioEngine* AudioEngine::Get()
{
    return g_engine.load();
}

// Sets up state only and opens no device; Create must follow before anything can sound.
AudioEngine::AudioEngine()
    : m_catalogue(&AudioDevices::Get())
    , m_deviceRate(int64_t(Session::GetCurrentSampleRate()))
    , m_videoPlayer(VideoPlayer::Get(false))
{
    m_keepRunning = RunAudioAlways().load();
    m_duplex = false; // the catalogue keeps no duplex choice: output only
    EngineSessionRate() = m_deviceRate;
    MeterHistory::Get().Register(-1, &m_inputMeter[0], &m_inputMeter[1], &m_inputMeter[2], &m_inputMeter[3]);
    SetDenormalsToZero();
    m_inputFilter.Init(4);
    m_inputFilter.frequency = 2.1;
    m_inputFilter.q = 0.62;
    m_inputFilter.outputFactor = 1.95;
    m_inputFilter.Update();
    // Published before the hook is installed, so that a call through the hook finds the engine.
    g_engine = this;
    GetEngineHooks().Lock = &LockHook;
}

AudioEngine::~AudioEngine()
{
    // The hook is cleared only if it is still this engine's own; one installed by someone else
    // stays.
    if (GetEngineHooks().Lock == &LockHook)
        GetEngineHooks().Lock = nullptr;
    g_engine = nullptr;
    Close();
    SleepMs(50);
    m_catalogue->SaveIfModified();
    // Takes the same -1 and first meter address that the constructor registered, so that the
    // history drops its pointers into this object before the fields go.
    MeterHistory::Get().Unregister(-1, &m_inputMeter[0]);
}

AudioStream* AudioEngine::MakeStream()
{
    return g_factory.load()(this, int(m_deviceRate), int(2 * m_blockSize), true, m_duplex ? kDuplex : kOutput);
}

AudioStream* AudioEngine::MakeInputStream()
{
    return g_factory.load()(this, int(m_deviceRate), int(2 * m_blockSize), true, kInput);
}

// Opens the output at the session rate if it can and then adopts whatever rate the stream reports.
// On a missing device or a failed open it drops the stream and returns false, and later calls test
// m_stream for null.
bool AudioEngine::Create()
{
    m_deviceRate = EngineSessionRate().load();
    m_stream.reset(MakeStream());
    m_stream->UpdateDevices();
    if (!m_catalogue->CheckDevices())
        return false;
    int output = m_catalogue->GetOutputIndex();
    if (output == -1) {
        wxLogError("Audio: No output device.");
        m_stream.reset();
        return false;
    }
    // Output-only use passes -1 for the input device and for both channel choices.
    bool opened = m_duplex
        ? m_stream->Initialize(output, m_catalogue->GetInputIndex(), m_catalogue->GetSelectedChannel(output, 1),
              m_catalogue->GetSelectedChannel(m_catalogue->GetInputIndex(), 2))
        : m_stream->Initialize(output, -1, -1, -1);
    if (!opened) {
        m_stream.reset();
        return false;
    }
    m_deviceRate = m_stream->GetSampleRate();
    EngineDeviceRate() = m_deviceRate;
    // Session frames consumed for each device frame, which is the resampler speed that sounds
    // natural. A 48000 Hz session on a 44100 Hz device gives about 1.088.
    m_rateRatio = double(EngineSessionRate().load()) / double(m_deviceRate);
    // Otherwise the stream stays stopped until Play, Wind or StartPreview needs it.
    if (m_keepRunning || m_duplex)
        m_stream->Start();
    return true;
}

// Drops everything built on the current mixer but keeps the ring itself; MakeMixer and
// MakeScrubResampler build new objects when next asked.
void AudioEngine::DeleteReaders()
{
    // What the device and disk threads read goes only under the render mutex, after the
    // playback buffer has let go of the mixer (a fill in progress ends under its state mutex).
    if (m_playBuffer) {
        m_playBuffer->Stop();
        m_playBuffer->LockState(true);
    }
    {
        wxMutexLocker render(m_renderMutex);
        m_scrubResampler.reset();
        m_scrubSource = nullptr;
        m_stretcher.reset();
        m_mixer.reset();
    }
    if (m_playBuffer)
        m_playBuffer->LockState(false);
}

// Goes from the outside in: the flags fall first, then the streams and rings stop, and the sources
// they read are destroyed after that. Destroying a mixer earlier would pull it from under a
// reader.
bool AudioEngine::Close()
{
    m_trackStreams = false;
    m_playing = false;
    m_keepRunning = false;
    StopRecording();
    if (m_stream)
        m_stream->Stop();
    if (m_playBuffer)
        m_playBuffer->Stop();
    if (m_previewBuffer)
        m_previewBuffer->Stop();
    OpenTrackStreams(false);
    SleepMs(25);
    {
        // Render may still be running here, so the pointers it tests are cleared under its mutex,
        // each resampler or stretcher before the source it reads.
        wxMutexLocker render(m_renderMutex);
        m_scrubResampler.reset();
        m_scrubSource = nullptr;
        m_stretcher.reset();
        m_mixer.reset();
        m_previewSource = nullptr;
        m_previewMixer.reset();
    }
    // Stopped above; deleted outside the render mutex, as closing a device waits for its
    // callback to return.
    m_stream.reset();
    // The rings go after the stream, because by now no callback of it can read them.
    m_playBuffer.reset();
    m_previewBuffer.reset();
    return true;
}

void AudioEngine::Restart()
{
    // Read before Close, which clears the flag.
    bool hadTrackStreams = m_trackStreams;
    UString monitored;
    // Remembered by name because the device index may mean another device, or none, after the
    // catalogue is checked again. The 2 selects the input side.
    if (m_monitorDevice != -1)
        monitored = m_catalogue->GetDeviceName(m_monitorDevice, 2);
    Close();
    Create();
    if (!monitored.IsEmpty())
        m_monitorDevice = m_catalogue->FindDevice(monitored, 2);
    if (hadTrackStreams) {
        m_trackStreams = true;
        OpenTrackStreams(true);
    }
}

// Reopens the device when the session's rate differs or force is set. In either case the readers
// are dropped, so that the next playback builds a mixer for the present session.
void AudioEngine::OnSessionChanged(bool force)
{
    if (!IsRecordingToFile() || force)
        OpenTrackStreams(false, true);
    int64_t rate = int64_t(Session::GetCurrentSampleRate());
    if (EngineSessionRate().load() != rate || force) {
        m_deviceRate = rate;
        EngineSessionRate() = rate;
        Close();
        Create();
    }
    DeleteReaders();
}

// Replaces the output stream while keeping the playback state. An empty output name leaves the
// chosen devices alone and just turns exclusive mode off.
void AudioEngine::SetDevices(const wxString& outputName, const wxString& inputName)
{
    if (!outputName.empty())
        m_catalogue->SetDevices(UString(outputName), UString(inputName));
    else
        m_catalogue->SetExclusiveMode(false);
    if (m_stream) {
        wxMutexLocker state(m_stateMutex);
        // The frames played so far move into the range start, since the new stream is counted from
        // offset zero. Start 1000, stream position 5000 and offset 200 give a new start of 5800.
        if (m_playing)
            m_rangeStart += int64_t(m_stream->GetPosition()) - m_streamOffset;
        m_stream->Stop();
    }
    // Detaching clears the track-streams flag; they are reattached below if they were present.
    const bool hadTrackStreams = m_trackStreams;
    if (hadTrackStreams)
        OpenTrackStreams(false);
    m_stream.reset(); // stopped above
    // The cast picks the AudioSource side of the buffer, which is an AudioSink as well.
    if (m_playBuffer && static_cast<AudioSource*>(m_playBuffer.get())->GetSampleRate() != m_deviceRate)
        DeletePlaybackBuffer();
    if (m_duplex)
        m_catalogue->SetExclusiveMode(false);
    m_stream.reset(MakeStream());
    int output = m_catalogue->GetOutputIndex();
    const bool opened = m_duplex
        ? m_stream->Initialize(output, m_catalogue->GetInputIndex(), m_catalogue->GetSelectedChannel(output, 1),
              m_catalogue->GetSelectedChannel(m_catalogue->GetInputIndex(), 2))
        : m_stream->Initialize(output, -1, -1, -1);
    if (!opened) {
        // The stream has logged why; without one a later Play reports the missing device
        // instead of playing into a stream that never opened.
        m_stream.reset();
        m_playing = false;
        return;
    }

    int64_t oldRate = EngineDeviceRate().load();
    m_deviceRate = m_stream->GetSampleRate();
    EngineDeviceRate() = m_deviceRate;
    m_rateRatio = double(EngineSessionRate().load()) / double(m_deviceRate);
    if (m_deviceRate != oldRate && oldRate > 0) {
        // Keeps the same moment in time at the new rate: 441000 frames at 44100 Hz become 480000
        // at 48000 Hz, both 10 seconds.
        m_playPosition = m_playPosition.load() * m_deviceRate / oldRate;
        // The ring holds audio converted to the old rate, so it is discarded and, if playing, made
        // again below from the rescaled position.
        DeletePlaybackBuffer();
    }
    // The natural speed has changed with the ratio, so the resampler is set back to it.
    if (m_scrubResampler)
        SetScrubSpeed(m_rateRatio);
    if (hadTrackStreams) {
        m_trackStreams = true;
        OpenTrackStreams(true);
    }
    m_keepRunning = RunAudioAlways().load();
    m_streamOffset = 0;
    if (m_playing && !m_armed) {
        // A ring that survived the change goes on with the audio it already holds; a new one has
        // to be opened at the play position first.
        if (!m_playBuffer) {
            MakeMixer();
            MakePlaybackBuffer();
            m_playBuffer->Open(m_mixer.get(), m_playPosition, m_rangeEnd, int(m_deviceRate), 0);
        }
        m_stream->Start();
    } else if ((m_keepRunning || m_duplex) && !m_stream->IsActive()) {
        m_stream->Start();
    }
}

void AudioEngine::GetDeviceNames(wxString& output, wxString& input, wxArrayString& outputs, wxArrayString& inputs)
{
    UString out, in;
    UStringArray outNames, inNames;
    m_catalogue->GetDeviceNames(out, in, outNames, inNames);
    output = out.ToWxString();
    input = in.ToWxString();
    outputs.clear();
    inputs.clear();
    for (size_t i = 0; i < outNames.GetCount(); ++i)
        outputs.push_back(outNames[i].ToWxString());
    for (size_t i = 0; i < inNames.GetCount(); ++i)
        inputs.push_back(inNames[i].ToWxString());
}

bool AudioEngine::IsRecordingToFile() const
{
    // Track streams write record files only while recording; the record half keeps the list.
    return m_trackStreams && m_recording;
}

// Meant to be called repeatedly. Calls with nothing running are counted, and once kIdleTicks have
// been counted the next one stops the stream; Stop and StopPreview start the count again.
void AudioEngine::CheckIdle()
{
    UpdateRecordRegions();
    if (m_playing || m_armed || m_keepRunning || m_duplex || m_previewSource || !m_stream || !m_stream->IsActive())
        return;
    if (m_idleCounter >= kIdleTicks) {
        m_stream->Stop();
        m_idleCounter = 0;
        return;
    }
    ++m_idleCounter;
}

// A lock that its owning thread may take again; the depth count makes only the outermost unlock
// release it. Holding it keeps the disk threads of both rings from filling and holds the engine's
// state mutex.
bool AudioEngine::Lock(bool lock)
{
    const std::thread::id self = std::this_thread::get_id();
    if (lock) {
        if (m_lockOwner.load() == self) {
            ++m_lockDepth; // a nested lock by the owner has no effect
            return true;
        }
        AudioBuffer* play = m_playBuffer.get();
        AudioBuffer* preview = m_previewBuffer.get();
        if (play)
            play->LockState(true);
        if (preview)
            preview->LockState(true);
        m_stateMutex.Lock();
        // Remembered so that the unlock releases exactly the rings locked here; one created in
        // between was not locked and must not be unlocked.
        m_lockedPlay = play;
        m_lockedPreview = preview;
        m_lockOwner = self;
        m_lockDepth = 1;
        return true;
    }
    if (m_lockOwner.load() != self)
        return true; // not locked by this thread: nothing to undo
    if (--m_lockDepth > 0)
        return true;
    AudioBuffer* play = m_lockedPlay;
    AudioBuffer* preview = m_lockedPreview;
    // The owner is cleared while the state mutex is still held. Done after the unlock, it could
    // wipe out the ownership of a thread that had just taken the lock.
    m_lockedPlay = m_lockedPreview = nullptr;
    m_lockOwner = std::thread::id();
    if (play)
        play->LockState(false);
    if (preview)
        preview->LockState(false);
    m_stateMutex.Unlock();
    return true;
}

// Playback ----------------------------------------------------------------------------------

void AudioEngine::MakeMixer()
{
    if (m_mixer)
        return;
    // Built before the render mutex is taken, so the device thread waits for a pointer move and
    // not for the construction.
    auto mixer = std::make_unique<AudioMixer>(2);
    wxMutexLocker render(m_renderMutex);
    m_mixer = std::move(mixer);
}

void AudioEngine::DeletePlaybackBuffer()
{
    if (!m_playBuffer)
        return;
    m_playBuffer->Stop();
    // Declared outside the locked block so that the ring is destroyed after the render mutex is
    // released.
    std::unique_ptr<AudioBuffer> buffer;
    {
        wxMutexLocker render(m_renderMutex);
        m_stretcher.reset(); // it reads the buffer
        // Zero sends RenderNormal back to reading the ring directly.
        m_varispeed = 0.0;
        buffer = std::move(m_playBuffer);
    }
}

void AudioEngine::MakePlaybackBuffer()
{
    if (m_playBuffer)
        return;
    auto buffer = std::make_unique<AudioBuffer>(kBufferChunkBytes, kBufferChunks, "Play");
    wxMutexLocker render(m_renderMutex);
    m_playBuffer = std::move(buffer);
}

void AudioEngine::MakeScrubResampler()
{
    MakeMixer();
    // A resampler tied to an earlier mixer is replaced; one that matches the present mixer is kept
    // along with its speed.
    if (m_scrubResampler && m_scrubSource == m_mixer.get())
        return;
    auto resampler = std::make_unique<Resampler>(m_mixer.get());
    {
        wxMutexLocker render(m_renderMutex);
        m_scrubResampler = std::move(resampler);
        m_scrubSource = m_mixer.get();
    }
    SetScrubSpeed(m_rateRatio);
}

// The speed is signed, negative for backward, and already includes the rate ratio. It is stored
// even without a resampler, since Wind and Stop work from the stored value.
void AudioEngine::SetScrubSpeed(double speed)
{
    m_scrubSpeed = speed;
    if (m_scrubResampler)
        m_scrubResampler->SetSpeed(speed);
}

// Starts at startMs. Without skip, the two range values bound the playback and a rangeEndMs below
// 1 means no end; with skip, they mark a stretch to leave out.
bool AudioEngine::Play(int startMs, int rangeStartMs, int rangeEndMs, bool skip)
{
    const bool scrubbing = m_scrubTarget.load() != kNoTarget;
    // While scrubbing, positions count frames at the session rate, as the resampler reads the
    // mixer directly; otherwise they count at the device rate.
    const int64_t rate = scrubbing ? EngineSessionRate().load() : m_deviceRate;
    const int64_t start = FramesOf(startMs, rate);
    m_playPosition = start;
    m_rangeStart = start;
    m_rangeEnd = kNoEnd;
    m_streamOffset = 0;
    m_previewCallback = nullptr;
    m_skipStart = 0;
    m_skipLength = 0;
    ReversePlayback() = false;
    if (rangeEndMs >= 1 && !skip) {
        m_rangeStart = FramesOf(rangeStartMs, rate);
        m_rangeEnd = FramesOf(rangeEndMs, rate);
        // Makes the position formula give the start and not the range start. At 48000 Hz, start 3
        // s in a range from 1 s gives 48000 - 144000 = -96000, so stream frame 0 reads as 48000 +
        // 96000 = 144000.
        m_streamOffset = m_rangeStart - start;
    } else if (skip) {
        m_skipStart = FramesOf(rangeStartMs, rate);
        m_skipLength = FramesOf(rangeEndMs, rate) - m_skipStart;
    }

    // Record-enabled tracks fall silent from the transport's punch-in on.
    if (const int punchInMs = TransportPunchInMs().load(); punchInMs > 0)
        EnginePunchInFrame() = FramesOf(punchInMs, m_deviceRate);

    MakeMixer();
    MakePlaybackBuffer();
    // With a skip, the ring is told to end at the skip's start and is given the skip's end as
    // well; without one it reads up to the range end.
    if (!scrubbing)
        m_playBuffer->Open(m_mixer.get(), m_playPosition, m_skipStart ? m_skipStart.load() : m_rangeEnd.load(),
            int(m_deviceRate), m_skipStart + m_skipLength);
    else
        MakeScrubResampler();

    // Set after the ring is open, because a stream that is already running begins to render as
    // soon as it sees this flag.
    m_playing = true;
    if (m_videoPlayer)
        m_videoPlayer->Play(startMs);

    if (!m_stream) {
        m_playing = false;
        wxLogError("Audio: No output device.");
        return false;
    }
    // Kept apart because a running stream needs its present frame added. At stream frame 10000
    // with a start offset of -96000 the offset becomes -86000, and the formula still gives 144000.
    const int64_t startOffset = m_streamOffset;
    if ((!m_trackStreams || !m_armed) && !m_keepRunning && !m_duplex && !m_stream->IsActive()) {
        if (!m_stream->Start()) {
            // The stream has logged why; nothing plays.
            m_playing = false;
            m_playBuffer->Stop();
            return false;
        }
        return true;
    }
    // A running stream: count from its present frame, keeping the start's place in the range.
    m_streamOffset = int64_t(m_stream->GetPosition()) + startOffset;
    return true;
}

void AudioEngine::SetPlayRange(int startMs, int endMs)
{
    if (!m_playing || !m_playBuffer)
        return;
    // While a skip still lies ahead, the new values move the skip and leave the play range as it
    // is.
    if (m_skipLength > 0 && m_skipStart > m_playPosition) {
        m_skipStart = FramesOf(startMs, m_deviceRate);
        m_skipLength = FramesOf(endMs, m_deviceRate) - m_skipStart;
        m_playBuffer->SetRange(m_skipStart, m_skipStart + m_skipLength);
        return;
    }
    const int64_t start = FramesOf(startMs, m_deviceRate);
    if (start != m_rangeStart) {
        // Start and offset shift by the same amount, so the reported position does not jump.
        m_streamOffset += start - m_rangeStart;
        m_rangeStart = start;
    }
    const int64_t end = FramesOf(endMs, m_deviceRate);
    if (end != m_rangeEnd) {
        m_rangeEnd = end;
        m_playBuffer->SetRange(end, 0);
        // The new end is already behind the playback, so it returns to the range start. The offset
        // grows by the distance: from 200000 back to 48000 adds 152000.
        if (m_playPosition >= end) {
            m_streamOffset += m_playPosition - m_rangeStart;
            m_playPosition = m_rangeStart.load();
        }
    }
}

int64_t AudioEngine::WindPosition()
{
    // Where the wind or shuttle has got to, in frames at the device rate.
    const int32_t index = m_windIndex;
    // In a scrub or shuttle the play position is the resampler's own, in session frames; dividing
    // by the rate ratio turns it into device frames.
    if (m_scrubTarget != kNoTarget || (m_scrubResampler && m_scrubSpeed > 0) || index < -4 || index > 4)
        return int64_t(double(m_playPosition) / m_rateRatio);
    const int64_t elapsed = m_stream ? int64_t(m_stream->GetPosition()) - m_streamOffset : 0;
    // For a fixed wind the way covered is stream time multiplied by the table speed: 48000 frames
    // at index 3 move 57600. A backward wind is held at zero.
    const double moved = double(elapsed) * WindTableSpeed(index);
    if (index > 0)
        return m_rangeStart + int64_t(moved);
    return std::max<int64_t>(0, m_rangeStart - int64_t(moved));
}

void AudioEngine::Stop()
{
    // The place reached is saved as the range start, which GetPosition reports while stopped. Each
    // mode has its own source for it, and this must happen before the scrub target, wind index and
    // stream offset are reset below.
    if (m_scrubTarget == kNoTarget && m_varispeed > 0 && m_windIndex == 0)
        m_rangeStart = m_playPosition.load();
    else if (m_scrubTarget != kNoTarget)
        m_rangeStart = int64_t(double(m_playPosition) / m_rateRatio);
    else if (m_windIndex != 0)
        m_rangeStart = WindPosition(); // the speed and direction of the wind count
    else
        m_rangeStart += m_stream ? int64_t(m_stream->GetPosition()) - m_streamOffset : 0;

    AudioSource* preview = m_previewSource;
    {
        // The device thread stops reading the preview before its source goes.
        wxMutexLocker render(m_renderMutex);
        m_previewSource = nullptr;
        m_previewCallback = nullptr;
        // A zero end makes RenderNormal fall silent at once, even before m_playing is cleared.
        m_rangeEnd = 0;
        m_previewPosition = 0;
    }
    m_streamOffset = 0;
    m_scrubTarget = kNoTarget;
    EnginePunchInFrame() = 0;
    m_windIndex = 0;
    m_playing = false;
    ReversePlayback() = false;
    m_keepRunning = RunAudioAlways().load();
    if (m_videoPlayer)
        m_videoPlayer->Pause();
    if (m_playBuffer)
        m_playBuffer->Stop();
    if (m_previewBuffer)
        m_previewBuffer->Stop();
    StopRecording();
    // The preview's mixer goes only after its ring has been stopped above, as the ring's thread
    // pulls audio from it.
    if (preview) {
        wxMutexLocker render(m_renderMutex);
        m_previewMixer.reset();
    }
    MeterHistory::Get().Reset();
    SetScrubSpeed(m_rateRatio);
    // A stretch within one percent of normal speed is switched off; other ratios stay for the next
    // playback.
    if (m_stretcher && m_varispeed > 0.99 && m_varispeed < 1.01) {
        m_stretcher->SetRatio(0.0);
        m_varispeed = 0.0;
    }
    m_idleCounter = 0;
}

bool AudioEngine::IsPlaying()
{
    return m_playing && m_stream && m_stream->IsActive();
}

// Gives milliseconds. The stream clock is used for normal play, since it moves more smoothly than
// the render position, which advances in blocks; the other modes use the position their reader has
// reached.
uint64_t AudioEngine::GetPosition()
{
    if (!m_playing || !m_stream)
        return uint64_t(std::max<int64_t>(0, m_rangeStart) * 1000 / m_deviceRate);
    const int32_t index = m_windIndex;
    if (m_varispeed > 0 && index == 0)
        return uint64_t(m_playPosition * 1000 / m_deviceRate);
    if (index == 0) {
        const int64_t played = m_playPosition;
        const int64_t estimate = int64_t(m_stream->GetPosition()) + m_rangeStart - m_streamOffset;
        if (estimate > played + kPositionSlack) {
            // The device clock runs ahead of what was rendered: follow the render.
            m_streamOffset += estimate - played;
            return uint64_t(std::max<int64_t>(0, played) * 1000 / m_deviceRate);
        }
        return uint64_t(std::max<int64_t>(estimate, m_rangeStart) * 1000 / m_deviceRate);
    }
    // These positions are session frames, hence the other divisor.
    if (m_scrubTarget != kNoTarget || (m_scrubResampler && m_scrubSpeed > 0))
        return uint64_t(std::max<int64_t>(0, m_playPosition) * 1000 / EngineSessionRate().load());
    if (index >= -4 && index <= 4)
        return uint64_t(WindPosition() * 1000 / m_deviceRate);
    return uint64_t(std::max<int64_t>(0, m_playPosition) * 1000 / m_deviceRate);
}

// Takes the size of the index without its sign; beyond 4 the answer is 0.
double AudioEngine::WindTableSpeed(int index)
{
    static constexpr double kSpeeds[5] = { 0.0, 0.5, 1.0, 1.2, 2.5 };
    const int n = index < 0 ? -index : index;
    return n <= 4 ? kSpeeds[n] : 0.0;
}

double AudioEngine::WindSpeed(int index, int step)
{
    const int n = index < 0 ? -index : index;
    // The slowest wind has finer steps. At index 1, step 0 gives 0.5 / 5 = 0.1, step 3 gives 0.25,
    // and step 4 or more gives the full 0.5.
    const double divisor = (n == 1 && step < 5) ? double(5 - std::max(step, 0)) : 1.0;
    const double speed = WindTableSpeed(n) / divisor;
    return index < 1 ? -speed : speed;
}

// One press of the shuttle. Pressing in the direction of travel adds 5 percent up to 8.0; pressing
// against it slows down, and below 0.2 the direction turns round. Going backward at 0.205, a
// forward press gives about 0.195, so travel becomes forward at 0.2.
double AudioEngine::ShuttleStep(double s, int index, bool& backward)
{
    const bool agrees = (index >= 1 && !backward) || (index < 0 && backward);
    if (agrees)
        return std::min(s * 1.05, 8.0);
    s /= 1.05;
    if (s < 0.2) {
        s = 0.2;
        backward = !backward;
    }
    return s;
}

// Works out one block of the chase after the scrub target from its arguments alone; RenderWind
// applies the result.
AudioEngine::ScrubStep AudioEngine::ComputeScrub(int64_t target, int64_t position, bool forward, double current,
    uint64_t frames)
{
    ScrubStep step;
    const int64_t distance = target - position;
    const int64_t magnitude = distance < 0 ? -distance : distance;
    step.renderFrames = frames;
    // Too far to catch up by playing: jump to kScrubJump frames short of the target and run from
    // there at top speed.
    if (magnitude > kScrubJump) {
        step.jumpTo = forward ? target - kScrubJump : target + kScrubJump;
        step.speed = 8.0;
        return step;
    }
    const double raw = double(magnitude) / 32768.0;
    // Speed follows distance, 1.0 for 32768 frames, but moves a third of the way per block to
    // avoid abrupt changes. At 0.5 with 65536 frames to go, it becomes 0.5 + (2.0 - 0.5) / 3 =
    // 1.0.
    double speed = raw > 0 ? current + (raw - current) / 3.0 : 0.0;
    if (speed > 0.9 && speed < 1.1) {
        speed = 1.0;
    } else if (speed < 0.2) {
        // Within 20 frames at a crawl counts as arrived: the position lands on the target and the
        // block is silent.
        if (magnitude < 21) {
            step.jumpTo = target;
            step.speed = 0;
            step.renderFrames = 0;
            return step;
        }
        // Shortens the block so that it does not run past a near target. With 512 frames and 50 to
        // go, 102.4 exceeds 50, so 100 frames are rendered, covering about 20 at speed 0.2. The
        // count stays under 0.4 of the block, so it fits the output.
        if (double(frames) * 0.2 > double(magnitude))
            step.renderFrames = uint64_t(2 * magnitude);
        speed = 0.2;
    }
    step.speed = speed;
    return step;
}

// Starts a wind at a table speed when stopped; when something is already playing, it takes one
// shuttle step from the current speed instead.
void AudioEngine::Wind(int positionMs, int index, int step)
{
    const bool wasPlaying = m_playing;
    if (!wasPlaying) {
        m_playPosition = FramesOf(positionMs, EngineSessionRate().load());
        m_rangeStart = m_playPosition.load();
        m_windIndex = index;
        m_streamOffset = 0;
    }
    MakeScrubResampler();
    double windSpeed;
    if (wasPlaying) {
        bool backward = m_scrubSpeed < 0;
        // The rate ratio is divided out so that the limits 0.2 and 8.0 apply to the speed as
        // heard, and multiplied in again for the resampler. From normal play a forward press goes
        // from 1.0 to 1.05.
        const double s = ShuttleStep(std::fabs(m_scrubSpeed) / m_rateRatio, index, backward);
        SetScrubSpeed(backward ? -s * m_rateRatio : s * m_rateRatio);
        // Beyond the range of 16 either way, so RenderWind takes the speed from m_scrubSpeed and
        // not from the wind table's value.
        m_windIndex = backward ? -20 : 20;
        windSpeed = backward ? -s : s;
        m_windSpeed = windSpeed;
    } else {
        windSpeed = WindSpeed(m_windIndex, step);
        m_windSpeed = windSpeed;
        SetScrubSpeed(windSpeed * m_rateRatio);
        if (m_stream) {
            if (!m_stream->IsActive())
                m_stream->Start();
            // The stream may have been running already, so the wind's elapsed time is counted from
            // its present frame.
            m_streamOffset = int64_t(m_stream->GetPosition());
        }
        m_playing = true;
    }
    if (m_videoPlayer) {
        m_videoPlayer->Seek(positionMs);
        m_videoPlayer->SetRate(windSpeed);
    }
    ReversePlayback() = m_windIndex < 0;
}

void AudioEngine::Scrub(int targetMs)
{
    if (targetMs < 0) {
        m_scrubTarget = kNoTarget;
        m_windIndex = 0;
        return;
    }
    const int64_t target = FramesOf(targetMs, EngineSessionRate().load());
    // The first target also sets the position, so a scrub begins in place instead of chasing from
    // an old position.
    if (m_scrubTarget == kNoTarget)
        m_playPosition = target;
    m_scrubTarget = target;
    m_windIndex = kScrubIndex;
    ReversePlayback() = target < m_playPosition;
}

// Needs the playback ring, which the stretcher reads, and returns false without it. The speed is
// published last, because RenderNormal uses the stretcher once it is above zero; a ratio of 0 goes
// back to plain playback.
bool AudioEngine::SetVarispeed(double ratio)
{
    if (!m_playBuffer)
        return false;
    if (!m_stretcher) {
        auto stretcher = std::make_unique<TimeStretch>(m_playBuffer.get());
        wxMutexLocker render(m_renderMutex);
        m_stretcher = std::move(stretcher);
    }
    m_stretcher->SetRatio(ratio);
    m_varispeed = ratio;
    return true;
}

bool AudioEngine::PreviewRegion(Object* region, PreviewCallback callback, void* userData)
{
    m_previewUserData = userData;
    auto mixer = std::make_unique<AudioMixer>(region, 2);
    AudioSource* source = mixer.get();
    {
        wxMutexLocker render(m_renderMutex);
        m_previewSource = nullptr;
        m_previewMixer = std::move(mixer);
    }
    auto* clip = dynamic_cast<Region*>(region);
    // A region is previewed from its own start; another kind of object from zero for its whole
    // length.
    const int startMs = clip ? clip->GetStart() : 0;
    const int lengthMs = clip ? clip->GetLength() : region->GetLength();
    StartPreview(source, FramesOf(startMs, m_deviceRate), FramesOf(lengthMs, m_deviceRate));
    m_previewCallback = callback;
    return true;
}

// The source is not owned here and has to outlive the preview.
void AudioEngine::StartPreview(AudioSource* source, int64_t start, int64_t length)
{
    m_previewPosition = start;
    m_previewEnd = start + length;
    if (!m_previewBuffer) {
        auto buffer = std::make_unique<AudioBuffer>(kBufferChunkBytes, kBufferChunks, "Listen");
        wxMutexLocker render(m_renderMutex);
        m_previewBuffer = std::move(buffer);
    }
    m_previewBuffer->Open(source, start, start + length, int(m_deviceRate), 0);
    // Set last: Render takes the preview path as soon as it sees a source, and by now the range
    // and the ring are ready.
    m_previewSource = source;
    if (m_stream && !m_playing && !m_keepRunning && !m_armed && !m_stream->IsActive()) {
        m_stream->Start();
        // Keeps CheckIdle from stopping the stream under the preview; Stop restores the flag from
        // the setting.
        m_keepRunning = true;
    }
}

void AudioEngine::StopPreview()
{
    // With no playback underneath, the whole engine stops; otherwise just the preview is taken
    // down and the session goes on.
    if (!m_playing) {
        Stop();
        return;
    }
    if (m_previewBuffer)
        m_previewBuffer->Stop();
    {
        wxMutexLocker render(m_renderMutex);
        m_previewSource = nullptr;
        m_previewMixer.reset();
    }
    m_previewEnd = 0;
    m_previewCallback = nullptr;
    m_previewPosition = 0;
    m_idleCounter = 0;
}

uint64_t AudioEngine::GetPreviewPositionMs() const
{
    return uint64_t(m_previewPosition * 1000 / m_deviceRate);
}

// The device thread ----------------------------------------------------------------------------

bool AudioEngine::Render(AudioStream*, float* output, uint64_t frames)
{
    // Held for the whole callback, so nothing read below can be replaced or destroyed midway. The
    // return value tells whether audio was rendered; monitored input does not count.
    wxMutexLocker render(m_renderMutex);
    bool rendered = false;
    if (m_previewSource) {
        // Playback goes on unheard beneath the preview, so its position still advances.
        if (m_playing)
            m_playPosition += int64_t(frames);
        const int64_t position = m_previewPosition;
        const int64_t end = m_previewEnd;
        if (position >= end) {
            // The position stays at the end, so this is called again on each later block until the
            // preview is stopped. It runs on the device thread with the render mutex held.
            if (PreviewCallback callback = m_previewCallback.load())
                callback(m_previewUserData, end);
            std::memset(output, 0, size_t(frames) * 2 * sizeof(float));
        } else {
            uint64_t n = frames;
            // The last block is partial: it is cleared first so that the part after the preview's
            // end is silent.
            if (end - position < int64_t(frames)) {
                std::memset(output, 0, size_t(frames) * 2 * sizeof(float));
                n = uint64_t(end - position);
            }
            const uint64_t read = m_previewBuffer ? m_previewBuffer->ReadFloat(output, n, position) : 0;
            // Nothing read means the ring is not filled yet, and the preview waits in place; a
            // partial read still advances by the full count.
            if (read > 0)
                m_previewPosition += int64_t(n);
        }
        rendered = true;
    } else if (!m_playing || !m_mixer) {
        std::memset(output, 0, size_t(frames) * 2 * sizeof(float));
    } else if (m_windIndex == 0) {
        RenderNormal(output, frames);
        rendered = true;
    } else {
        rendered = RenderWind(output, frames);
    }
    if (m_armed) {
        wxMutexLocker monitor(m_monitorMutex);
        MixMonitorInput(output, frames);
    }
    return rendered;
}

void AudioEngine::RenderNormal(float* output, uint64_t frames)
{
    AudioBuffer* buffer = m_playBuffer.get();
    if (!buffer || m_playPosition >= m_rangeEnd) {
        std::memset(output, 0, size_t(frames) * 2 * sizeof(float));
        return;
    }
    float* out = output;
    uint64_t left = frames;
    // A block may cross the range end or a skip, so it is rendered in pieces, each ending at such
    // a point. At position 95900 with the end at 96000, a block of 256 gives 100 frames and, when
    // looping, 156 more from the range start.
    while (left > 0) {
        const int64_t position = m_playPosition;
        const int64_t rangeEnd = m_rangeEnd;
        const int64_t skipStart = m_skipStart;
        const int64_t skipLength = m_skipLength;
        uint64_t chunk = left;
        bool atEnd = false;
        bool wrap = false;
        bool skip = false;
        if (rangeEnd - position <= int64_t(chunk)) {
            chunk = uint64_t(std::max<int64_t>(0, rangeEnd - position));
            atEnd = true;
            wrap = LoopPlay().load();
        } else if (skipLength > 0 && skipStart >= position && skipStart < position + int64_t(chunk)) {
            chunk = uint64_t(skipStart - position);
            skip = true;
        }

        if (TimeStretch* stretcher = m_stretcher.get(); stretcher && m_varispeed > 0) {
            stretcher->ReadFloat(out, chunk, position);
            // The stretcher consumes more or fewer frames than it delivers, so the new position
            // comes from it, and a skip is recognised by having crossed its start during this
            // piece.
            const int64_t reached = stretcher->GetInputPosition();
            m_playPosition = reached;
            skip = skipLength > 0 && position < skipStart && reached >= skipStart;
        } else {
            const uint64_t read = chunk ? buffer->ReadFloat(out, chunk, position) : 0;
            if (read < chunk) // an underrun: silence, the position advances regardless
                std::memset(out + read * 2, 0, size_t(chunk - read) * 2 * sizeof(float));
            m_playPosition = position + int64_t(chunk);
            if (read > 0) {
                // 8 bytes a stereo float frame. With 4096 frames in a ring of 131072 bytes the
                // load is 1 - 32768 / 131072 = 0.75; a full ring gives 0.
                const double buffered = double(buffer->GetFillPosition() - buffer->GetReadPosition()) * 8.0;
                const double load = 1.0 - buffered / double(buffer->GetRingSize());
                const double published = PlaybackBufferLoad().load();
                // Rises at once and falls slowly, so that a short dip in the ring stays visible:
                // from 0.75 with a new load of 0.25 it falls to 0.70.
                PlaybackBufferLoad() = load > published ? load : 0.9 * published + 0.1 * load;
            }
        }
        out += chunk * 2;
        left -= chunk;

        if (skip) {
            // Lowering the offset moves the reported position forward by the length left out. The
            // skip does not repeat, as the position now lies beyond its start.
            m_streamOffset -= skipLength;
            m_playPosition += skipLength;
            buffer->Seek(m_playPosition, 0xFFFF0000LL);
        } else if (wrap) {
            // The offset grows by the distance jumped back, so that the reported position returns
            // to the range start together with the audio.
            m_streamOffset += m_playPosition - m_rangeStart;
            m_playPosition = m_rangeStart.load();
            MeterHistory::Get().Reset();
            buffer->Seek(m_rangeStart, rangeEnd);
        } else {
            if (atEnd && left > 0) // looping off: nothing after the range end
                std::memset(out, 0, size_t(left) * 2 * sizeof(float));
            return;
        }
        SleepMs(2); // the disk thread refills from the new place
    }
}

// Renders through the resampler, straight from the mixer. The speed has one of three origins: the
// chase after a scrub target, the fixed speed of a wind, or the shuttle speed that Wind left in
// m_scrubSpeed.
bool AudioEngine::RenderWind(float* output, uint64_t frames)
{
    Resampler* resampler = m_scrubResampler.get();
    if (!resampler) {
        std::memset(output, 0, size_t(frames) * 2 * sizeof(float));
        return false;
    }
    const int32_t index = m_windIndex;
    const int64_t target = m_scrubTarget;
    double speed;
    bool forward;
    uint64_t renderFrames = frames;
    bool setSpeed = true;
    if (target != kNoTarget) {
        forward = target >= m_playPosition && index > 0;
        // ComputeScrub works with the size of the speed as heard, so sign and rate ratio are
        // removed here and put back when the speed is set.
        const double current = std::fabs(m_scrubSpeed.load()) / m_rateRatio;
        const ScrubStep step = ComputeScrub(target, m_playPosition, forward, current, frames);
        // A negative value means no jump.
        if (step.jumpTo >= 0)
            m_playPosition = step.jumpTo;
        speed = step.speed;
        renderFrames = step.renderFrames;
    } else if (index >= -16 && index <= 16) {
        speed = m_windSpeed;
        forward = speed > 0;
        if (speed < 0) {
            setSpeed = false; // Wind set the reverse speed itself
            speed = -speed;
        }
    } else {
        speed = std::fabs(m_scrubSpeed.load()) / m_rateRatio;
        forward = m_scrubSpeed > 0;
        setSpeed = false;
    }
    // Reached when a scrub rests on its target; the position is left where it is and the caller is
    // told that nothing was rendered.
    if (speed <= 0 || renderFrames == 0) {
        std::memset(output, 0, size_t(frames) * 2 * sizeof(float));
        return false;
    }
    if (setSpeed)
        SetScrubSpeed(forward ? speed * m_rateRatio : -speed * m_rateRatio);
    // The resampler may consume a different number of frames than it delivers, so the position is
    // read back from it afterwards and not computed from the block size.
    resampler->ReadBlock(output, int64_t(renderFrames), m_playPosition);
    if (renderFrames < frames)
        std::memset(output + renderFrames * 2, 0, size_t(frames - renderFrames) * 2 * sizeof(float));
    m_playPosition = resampler->GetInputPosition();
    return true;
}
