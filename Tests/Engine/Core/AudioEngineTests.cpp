#include "Engine/Core/AudioEngine.h"

#include "EngineTestSupport.h"
#include "MixerTestSupport.h"
#include "ScriptedDialogs.h"
#include "Support/LogCapture.h"

#include "Effects/EffectGlobals.h"
#include "Engine/Core/AudioBuffer.h"
#include "Engine/Core/EngineGlobals.h"
#include "Engine/Mixer/AudioMixer.h"
#include "Session/EngineHooks.h"
#include "Session/Tracks/Region.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cmath>
#include <future>
#include <map>
#include <thread>

using namespace MixerTest;

namespace {

constexpr uint64_t kRampFrames = 132300; // 3 s at 44100

// Left counts frames modulo 30000, right the multiple: every frame's pair is unique.
int16_t RampSample(uint64_t frame, int channel)
{
    return channel == 0 ? int16_t(frame % 30000) : int16_t(1000 * (frame / 30000));
}

class AudioEngineTest : public MixerFixture {
protected:
    void SetUp() override
    {
        MixerFixture::SetUp();
        TestAudioStream::Next() = {};
        TestAudioStream::Made() = 0;
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        RunAudioAlways() = false;
        LoopPlay() = true;
    }
    void TearDown() override
    {
        engine.reset();
        AudioEngine::SetStreamFactory(nullptr);
        RunAudioAlways() = false;
        LoopPlay() = true;
        MixerFixture::TearDown();
    }

    // A session of one track holding the ramp from 0 ms, and the source frame of every output
    // value as the mixer renders it offline.
    void MakeRampSession()
    {
        Track* track = AddTrack();
        files.push_back(MakeFile(dir.File("ramp.wav"), kRampFrames, RampSample));
        AddRegion(track, files.back(), 0);
        AudioMixer offline(2);
        std::vector<double> block(2 * AudioMixer::kBlockFrames);
        for (uint64_t at = 0; at + AudioMixer::kBlockFrames <= kRampFrames; at += AudioMixer::kBlockFrames) {
            offline.ReadDouble(block.data(), AudioMixer::kBlockFrames, int64_t(at));
            for (uint64_t i = 0; i < AudioMixer::kBlockFrames; ++i)
                sourceFrame[{ float(block[2 * i]), float(block[2 * i + 1]) }] = int64_t(at + i);
        }
    }
    // The source frame of output frame i, -1 for silence or an unknown value.
    int64_t SourceOf(const std::vector<float>& out, size_t i) const
    {
        auto found = sourceFrame.find({ out[2 * i], out[2 * i + 1] });
        if (out[2 * i] == 0.0f && out[2 * i + 1] == 0.0f)
            return -1;
        return found == sourceFrame.end() ? -2 : found->second;
    }
    // The source frames of the non-silent output frames from .. to.
    std::vector<int64_t> Played(const std::vector<float>& out, size_t from, size_t to) const
    {
        std::vector<int64_t> frames;
        for (size_t i = from; i < to; ++i)
            if (int64_t source = SourceOf(out, i); source != -1)
                frames.push_back(source);
        return frames;
    }
    void MakeEngine()
    {
        engine = std::make_unique<AudioEngine>();
        ASSERT_TRUE(engine->Create());
    }
    TestAudioStream* Stream() const { return static_cast<TestAudioStream*>(engine->GetStream()); }

    // Renders buffers as the device would, each once the disk thread has filled it (the test
    // stream has no clock of its own to wait for).
    std::vector<float> Pump(uint64_t frames, int buffers)
    {
        std::vector<float> out;
        for (int i = 0; i < buffers; ++i) {
            AudioBuffer* buffer = engine->GetPlaybackBuffer();
            for (int wait = 0; buffer && wait < 1000; ++wait) {
                // A read takes frames only while the ring holds more, or the rest before the end.
                const int64_t fill = buffer->GetFillPosition();
                if (fill > buffer->GetReadPosition() + int64_t(frames) || fill >= buffer->GetEndPosition())
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::vector<float> block = Stream()->Pump(frames);
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }

    // Gives the disk thread its first chunks before the device asks.
    static void PumpUntilFilled() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

    ScriptedDialogs dialogs;
    std::unique_ptr<AudioEngine> engine;
    std::map<std::pair<float, float>, int64_t> sourceFrame;
};

TEST_F(AudioEngineTest, ConstructionPublishesTheEngineAndInstallsTheLock)
{
    Session::GetCurrent()->SetSampleRate(48000);
    EXPECT_FALSE(LockAudioEngine(true));
    engine = std::make_unique<AudioEngine>();
    EXPECT_EQ(AudioEngine::Get(), engine.get());
    EXPECT_EQ(EngineSessionRate().load(), 48000);
    EXPECT_EQ(engine->GetDeviceRate(), 48000);
    EXPECT_EQ(engine->GetStream(), nullptr);
    const Biquad& filter = engine->GetInputFilter();
    EXPECT_EQ(filter.type, 4u);
    EXPECT_DOUBLE_EQ(filter.frequency, 2.1);
    EXPECT_DOUBLE_EQ(filter.q, 0.62);
    EXPECT_DOUBLE_EQ(filter.outputFactor, 1.95);
    EXPECT_NE(filter.b0, 0.0);
    EXPECT_TRUE(LockAudioEngine(true));
    EXPECT_TRUE(LockAudioEngine(false));
    engine.reset();
    EXPECT_EQ(AudioEngine::Get(), nullptr);
    EXPECT_FALSE(LockAudioEngine(true));
}

TEST_F(AudioEngineTest, NestedLockOnOneThreadDoesNotDeadlockAndReleasesOnce)
{
    MakeRampSession();
    MakeEngine();
    ASSERT_TRUE(engine->Play(0, 0, 0, false)); // both the playback buffer and the stream exist
    EXPECT_TRUE(engine->Lock(true));
    EXPECT_TRUE(engine->Lock(true)); // no effect
    EXPECT_TRUE(engine->Lock(false)); // no effect either: still held
    auto other = std::async(std::launch::async, [this] {
        engine->Lock(true);
        engine->Lock(false);
        return true;
    });
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_TRUE(engine->Lock(false));
    ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(other.get());
    engine->Stop();
}

TEST_F(AudioEngineTest, CreateFailuresLeaveNoStream)
{
    struct Case {
        const char* name;
        bool noDevice, failInitialize;
        bool logsNoDevice;
    };
    for (const Case& c : { Case{ "no output device", true, false, true }, Case{ "open fails", false, true, false } }) {
        TestAudioStream::Next().noDevice = c.noDevice;
        TestAudioStream::Next().failInitialize = c.failInitialize;
        engine = std::make_unique<AudioEngine>();
        LogCapture log;
        EXPECT_FALSE(engine->Create()) << c.name;
        EXPECT_EQ(engine->GetStream(), nullptr) << c.name;
        auto errors = log.Texts(wxLOG_Error);
        EXPECT_EQ(std::count(errors.begin(), errors.end(), "Audio: No output device."), c.logsNoDevice ? 1 : 0) << c.name;
        // Play then reports the missing device instead of playing into nothing.
        EXPECT_FALSE(engine->Play(0, 0, 0, false)) << c.name;
        EXPECT_FALSE(engine->IsPlaying()) << c.name;
        EXPECT_TRUE(log.Contains(wxLOG_Error, "Audio: No output device.")) << c.name;
        engine.reset();
    }
}

TEST_F(AudioEngineTest, CreateTakesTheDeviceRateAndTheRateRatio)
{
    TestAudioStream::Next().rate = 48000;
    MakeEngine();
    EXPECT_EQ(engine->GetDeviceRate(), 48000);
    EXPECT_EQ(EngineDeviceRate().load(), 48000);
    EXPECT_DOUBLE_EQ(engine->GetRateRatio(), 0.91875);
    EXPECT_FALSE(Stream()->IsActive()); // keep-running off: opened, not started
    engine.reset();

    RunAudioAlways() = true;
    MakeEngine();
    EXPECT_TRUE(Stream()->IsActive());
}

TEST_F(AudioEngineTest, PlayReportsAStreamThatFailsToStart)
{
    MakeRampSession();
    MakeEngine();
    TestAudioStream::Next().failStart = true;
    EXPECT_FALSE(engine->Play(0, 0, 0, false));
    EXPECT_FALSE(engine->IsPlaying());
    TestAudioStream::Next().failStart = false;
    TransportPunchInMs() = 500;
    EXPECT_TRUE(engine->Play(0, 0, 0, false));
    TransportPunchInMs() = 0;
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_EQ(EnginePunchInFrame().load(), 22050); // published for the voices
    engine->Stop();
    EXPECT_EQ(EnginePunchInFrame().load(), 0);
}

TEST_F(AudioEngineTest, IdleStreamStopsAfter2000TicksUnlessKeptRunning)
{
    MakeRampSession();
    for (bool keepRunning : { false, true }) {
        RunAudioAlways() = keepRunning;
        MakeEngine();
        ASSERT_TRUE(engine->Play(0, 0, 0, false));
        engine->Stop(); // the stream keeps running
        ASSERT_TRUE(Stream()->IsActive());
        for (int i = 0; i < AudioEngine::kIdleTicks; ++i)
            engine->CheckIdle();
        EXPECT_TRUE(Stream()->IsActive()) << keepRunning;
        engine->CheckIdle();
        EXPECT_EQ(Stream()->IsActive(), keepRunning) << keepRunning;
        if (!keepRunning) {
            EXPECT_EQ(engine->GetIdleCounter(), 0);
        }
        engine.reset();
    }
}

TEST_F(AudioEngineTest, SkipRangeJumpsFromItsStartToItsEnd)
{
    MakeRampSession();
    MakeEngine();
    // 10000..20000 frames at 44100 Hz are not whole milliseconds: pick ms that are.
    ASSERT_TRUE(engine->Play(0, 200, 400, true)); // frames 8820 .. 17640
    PumpUntilFilled();
    std::vector<float> out = Pump(512, 40);
    engine->Stop();
    // Up to the skip start every frame is the source frame of its place; after it the source
    // goes on from the skip end. (Under load the refill after the jump may underrun: silent
    // frames, after which the source continues where it was.)
    for (size_t i = 1; i < 8820; ++i)
        ASSERT_EQ(SourceOf(out, i), int64_t(i)) << i;
    std::vector<int64_t> after = Played(out, 8820, 512 * 40);
    ASSERT_GT(after.size(), 512u * 20);
    EXPECT_EQ(after.front(), 17640);
    for (size_t i = 1; i < after.size(); ++i)
        ASSERT_EQ(after[i], after[i - 1] + 1) << i;
}

TEST_F(AudioEngineTest, LoopPlayWrapsInsideTheBufferThatCrossesTheEnd)
{
    MakeRampSession();
    for (bool loop : { true, false }) {
        LoopPlay() = loop;
        MakeEngine();
        // 1000 .. 2000 ms: frames 44100 .. 88200, 44100 frames long.
        ASSERT_TRUE(engine->Play(1000, 1000, 2000, false));
        PumpUntilFilled();
        std::vector<float> out = Pump(512, 100); // 51200 frames: one crossing
        const size_t crossing = 44100; // output frame where the range ends
        for (size_t i = 0; i < crossing; ++i)
            ASSERT_EQ(SourceOf(out, i), int64_t(44100 + i)) << loop << " " << i;
        std::vector<int64_t> after = Played(out, crossing, 51200);
        if (loop) {
            // From the range start on, frame by frame (after silence only when the refill
            // after the jump underran under load).
            ASSERT_GT(after.size(), 4096u);
            EXPECT_EQ(after.front(), 44100);
            for (size_t i = 1; i < after.size(); ++i)
                ASSERT_EQ(after[i], after[i - 1] + 1) << i;
        } else {
            EXPECT_TRUE(after.empty()); // nothing after the range end
        }
        if (loop) {
            // The reported position stays inside the range.
            const uint64_t ms = engine->GetPosition();
            EXPECT_GE(ms, 1000u);
            EXPECT_LT(ms, 2000u);
        }
        engine->Stop();
        engine.reset();
    }
}

TEST_F(AudioEngineTest, PreviewEndingInsideABufferSilencesTheRest)
{
    MakeRampSession();
    MakeEngine();
    AudioMixer source(2); // the session itself as the previewed source
    engine->StartPreview(&source, 1000, 1300); // ends at 2300, inside the third buffer
    EXPECT_TRUE(Stream()->IsActive());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::vector<float> out = Stream()->Pump(512, 3);
    for (size_t i = 0; i < 1024; ++i)
        ASSERT_EQ(SourceOf(out, i), int64_t(1000 + i)) << i;
    // The third buffer crosses the end (2300): its first 276 frames are played, the rest silent.
    for (size_t i = 1024; i < 1300; ++i)
        ASSERT_EQ(SourceOf(out, i), int64_t(1000 + i)) << i;
    for (size_t i = 1300; i < 1536; ++i)
        ASSERT_EQ(SourceOf(out, i), -1) << i;
    EXPECT_EQ(engine->GetPreviewPositionMs(), uint64_t(2300 * 1000 / 44100));
    engine->StopPreview();
}

TEST_F(AudioEngineTest, RegionPreviewCallsItsCallbackAfterTheEnd)
{
    MakeRampSession();
    MakeEngine();
    struct Calls {
        int count = 0;
        int64_t end = 0;
    } calls;
    files.push_back(MakeFile(dir.File("short.wav"), 1323, RampSample)); // 30 ms
    N::Ref<Region> region(new Region(0, files.back(), 0));
    ASSERT_TRUE(engine->PreviewRegion(region.get(), [](void* user, int64_t end) {
        auto* c = static_cast<Calls*>(user);
        ++c->count;
        c->end = end;
    }, &calls));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::vector<float> out = Stream()->Pump(512, 3); // ends inside the third buffer
    EXPECT_EQ(calls.count, 0);
    for (size_t i = 1323; i < 1536; ++i)
        ASSERT_EQ(out[2 * i], 0.0f) << i;
    EXPECT_NE(out[2 * 1322], 0.0f); // played up to the end
    Stream()->Pump(512, 1);
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(calls.end, 1323);
    engine->StopPreview();
}

TEST_F(AudioEngineTest, DeviceChangeToAnotherRateScalesThePosition)
{
    MakeRampSession();
    TestAudioStream::Next().rate = 48000;
    MakeEngine();
    ASSERT_TRUE(engine->Play(1000, 0, 0, false)); // frame 48000 at the device rate
    PumpUntilFilled();
    Stream()->Pump(480, 10);
    const int64_t before = engine->GetPlayPosition();
    EXPECT_EQ(before, 48000 + 4800);
    AudioBuffer* oldBuffer = engine->GetPlaybackBuffer();
    TestAudioStream::Next().rate = 44100;
    engine->SetDevices(wxString(), wxString());
    EXPECT_EQ(engine->GetDeviceRate(), 44100);
    EXPECT_DOUBLE_EQ(engine->GetRateRatio(), 1.0);
    EXPECT_EQ(engine->GetPlayPosition(), before * 44100 / 48000);
    ASSERT_NE(engine->GetPlaybackBuffer(), nullptr);
    EXPECT_NE(engine->GetPlaybackBuffer(), oldBuffer);
    EXPECT_TRUE(engine->IsPlaying());
    engine->Stop();
}

TEST_F(AudioEngineTest, DeviceChangeToAStreamThatFailsToOpenLeavesNoStream)
{
    MakeRampSession();
    MakeEngine();
    ASSERT_TRUE(engine->Play(0, 0, 0, false));
    TestAudioStream::Next().failInitialize = true;
    engine->SetDevices(wxString(), wxString());
    EXPECT_EQ(engine->GetStream(), nullptr);
    EXPECT_FALSE(engine->IsPlaying());
    // A later Play reports the missing device instead of playing into a dead stream.
    LogCapture log;
    EXPECT_FALSE(engine->Play(0, 0, 0, false));
    EXPECT_FALSE(engine->IsPlaying());
    EXPECT_TRUE(log.Contains(wxLOG_Error, "Audio: No output device."));
    TestAudioStream::Next().failInitialize = false;
}

TEST_F(AudioEngineTest, PositionFollowsTheRenderWithin220Frames)
{
    MakeRampSession();
    MakeEngine();
    ASSERT_TRUE(engine->Play(0, 0, 0, false));
    PumpUntilFilled();
    Stream()->Pump(441, 10); // 4410 rendered, 4410 counted
    EXPECT_EQ(engine->GetPosition(), 100u);
    // The device counts frames it has not asked for yet (its clock runs ahead).
    engine->Render(Stream(), std::vector<float>(2 * 441).data(), 441); // rendered, not counted
    EXPECT_EQ(engine->GetPosition(), 100u); // behind the render: the estimate
    Stream()->Advance(441 + 220); // 220 ahead of the render: still the estimate
    EXPECT_EQ(engine->GetPosition(), uint64_t((4410 + 661) * 1000 / 44100));
    Stream()->Advance(441); // more than 220 ahead: the render's position, and it sticks
    EXPECT_EQ(engine->GetPosition(), uint64_t(4410 + 441) * 1000 / 44100);
    Stream()->Pump(441, 1);
    EXPECT_EQ(engine->GetPosition(), uint64_t(4410 + 882) * 1000 / 44100);
    engine->Stop();
}

TEST_F(AudioEngineTest, WindAndShuttleThroughTheScrubResampler)
{
    MakeRampSession();
    MakeEngine();
    engine->Wind(0, 1, 0); // index 1, step 0: 0.1x
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_DOUBLE_EQ(engine->GetWindSpeed(), 0.1);
    EXPECT_DOUBLE_EQ(engine->GetScrubSpeed(), 0.1);
    Stream()->Pump(512, 10);
    EXPECT_NEAR(double(engine->GetPlayPosition()), 512.0, 16.0);
    // While playing, each step of the same direction is 1.05 times faster, up to 8.0.
    engine->Wind(0, 1, 0);
    EXPECT_EQ(engine->GetWindIndex(), 20);
    EXPECT_NEAR(engine->GetScrubSpeed(), 0.105, 1e-12);
    for (int i = 0; i < 100; ++i)
        engine->Wind(0, 1, 0);
    EXPECT_DOUBLE_EQ(engine->GetScrubSpeed(), 8.0);
    const int64_t before = engine->GetPlayPosition();
    Stream()->Pump(512, 1);
    EXPECT_NEAR(double(engine->GetPlayPosition() - before), 8.0 * 512, 16.0);
    EXPECT_FALSE(ReversePlayback().load());
    engine->Stop();
    EXPECT_EQ(engine->GetWindIndex(), 0);
    EXPECT_DOUBLE_EQ(engine->GetScrubSpeed(), 1.0);
}

TEST_F(AudioEngineTest, ScrubJumpsNearAFarTargetAndSnapsOntoIt)
{
    MakeRampSession();
    MakeEngine();
    engine->Scrub(0);
    ASSERT_TRUE(engine->Play(0, 0, 0, false));
    engine->Scrub(300000 * 1000 / 44100 + 1); // just over 300000 frames ahead
    const int64_t target = engine->GetScrubTarget();
    ASSERT_GT(target, 300000);
    Stream()->Pump(512, 1);
    EXPECT_NEAR(double(engine->GetPlayPosition()), double(target - 262144 + 8 * 512), 16.0);
    EXPECT_DOUBLE_EQ(engine->GetScrubSpeed(), 8.0);
    // It then closes in, slows down and lands on the target, where it falls silent.
    std::vector<float> last;
    for (int i = 0; i < 2000 && engine->GetPlayPosition() != target; ++i)
        last = Stream()->Pump(512, 1);
    EXPECT_EQ(engine->GetPlayPosition(), target);
    last = Stream()->Pump(512, 1);
    for (float sample : last)
        ASSERT_EQ(sample, 0.0f);
    engine->Scrub(-1);
    EXPECT_EQ(engine->GetWindIndex(), 0);
    engine->Stop();
}

TEST_F(AudioEngineTest, SessionChangeDuringScrubbingKeepsTheCallbackSafe)
{
    MakeRampSession();
    MakeEngine();
    engine->Wind(0, 2, 0);
    Stream()->StartThread(256);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 5; ++i) {
        engine->OnSessionChanged(false); // the mixer and resampler go under the render mutex
        EXPECT_EQ(engine->GetMixer(), nullptr);
        engine->Wind(0, 2, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stream()->StopThread();
    engine->Stop();
}

TEST_F(AudioEngineTest, RealTimeStreamWritesWhatTheOfflineMixerRenders)
{
    MakeRampSession();
    MakeEngine();
    ASSERT_TRUE(engine->Play(0, 0, 0, false));
    Stream()->StartThread(512); // one buffer per 11.6 ms
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Stream()->StopThread();
    const uint64_t positionMs = engine->GetPosition();
    engine->Stop();
    const std::vector<float>& recorded = Stream()->recorded;
    const uint64_t frames = recorded.size() / 2;
    ASSERT_GT(frames, 512u * 20);
    EXPECT_EQ(positionMs, frames * 1000 / 44100); // the frames the stream asked for

    // The stream's output as a 16-bit WAV file, read back and compared with the offline render.
    const std::string path = dir.File("stream.wav");
    {
        auto* writer = new AudioFile(UString(path.c_str()), frames, false, 2, 44100, 2);
        ASSERT_TRUE(writer->IsOK());
        std::vector<int16_t> samples(recorded.size());
        for (size_t i = 0; i < recorded.size(); ++i)
            samples[i] = int16_t(std::lrint(std::clamp(recorded[i] * 32768.0f, -32768.0f, 32767.0f)));
        writer->Write(samples.data(), frames, 0);
        writer->EndWrite(UString());
        writer->Release();
    }
    // ffprobe reads it as the stream delivered it: 44100 Hz stereo, every frame asked for.
    {
        const std::string command = "ffprobe -v error -select_streams a:0 -show_entries "
                                    "stream=sample_rate,channels,duration_ts -of csv=p=0 '" + path + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[128] = {};
        const bool got = fgets(line, sizeof(line), pipe) != nullptr;
        pclose(pipe);
        ASSERT_TRUE(got);
        EXPECT_EQ(std::string(line), "44100,2," + std::to_string(frames) + "\n");
    }
    auto* file = new AudioFile(UString(path.c_str()), 0, 2);
    std::vector<int16_t> written(size_t(frames) * 2);
    ASSERT_EQ(file->Read(written.data(), frames, 0), frames);
    file->Release();

    AudioMixer offline(2);
    std::vector<double> block(2 * AudioMixer::kBlockFrames);
    uint64_t mismatches = 0;
    for (uint64_t at = 0; at < frames; at += AudioMixer::kBlockFrames) {
        offline.ReadDouble(block.data(), AudioMixer::kBlockFrames, int64_t(at));
        for (uint64_t i = 0; i < AudioMixer::kBlockFrames && at + i < frames; ++i)
            for (int c = 0; c < 2; ++c) {
                const auto expected = int16_t(std::lrint(std::clamp(float(block[2 * i + c]) * 32768.0f, -32768.0f, 32767.0f)));
                if (written[size_t(2 * (at + i) + c)] != expected)
                    ++mismatches;
            }
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(AudioEngineTest, BackwardWindReportsTheTableSpeedPositionAndStopsThere)
{
    MakeRampSession();
    MakeEngine();
    engine->Wind(2000, -2, 0); // backward at 1.0x
    EXPECT_TRUE(ReversePlayback().load());
    EXPECT_DOUBLE_EQ(engine->GetScrubSpeed(), -1.0);
    Stream()->Pump(441, 10);
    EXPECT_EQ(engine->GetPosition(), 1900u);
    engine->Stop();
    EXPECT_FALSE(ReversePlayback().load());
    EXPECT_EQ(engine->GetPosition(), 1900u); // stopped where the wind had got to
}

TEST_F(AudioEngineTest, SetPlayRangeMovesTheRangeOfARunningPlayback)
{
    MakeRampSession();
    MakeEngine();
    ASSERT_TRUE(engine->Play(500, 500, 2000, false));
    PumpUntilFilled();
    Pump(441, 10); // 4410 frames in: at 600 ms
    engine->SetPlayRange(500, 550); // the end moves behind the play position: back to the start
    EXPECT_EQ(engine->GetRangeEnd(), 24255);
    EXPECT_EQ(engine->GetPlayPosition(), 22050);
    EXPECT_EQ(engine->GetRangeStart(), 22050);
    engine->SetPlayRange(400, 550);
    EXPECT_EQ(engine->GetRangeStart(), 17640);
    engine->Stop();
}

TEST_F(AudioEngineTest, VarispeedPlaysTheBufferFaster)
{
    MakeRampSession();
    MakeEngine();
    EXPECT_FALSE(engine->SetVarispeed(1.5)); // no playback buffer yet
    ASSERT_TRUE(engine->Play(0, 0, 0, false));
    ASSERT_TRUE(engine->SetVarispeed(1.5));
    PumpUntilFilled();
    Pump(512, 20);
    const double position = double(engine->GetPlayPosition());
    EXPECT_GT(position, 1.3 * 512 * 20);
    EXPECT_LT(position, 1.7 * 512 * 20);
    EXPECT_EQ(engine->GetPosition(), uint64_t(engine->GetPlayPosition() * 1000 / 44100));
    engine->Stop();
}

TEST_F(AudioEngineTest, SessionAtAnotherRateReopensTheStream)
{
    MakeRampSession();
    MakeEngine();
    ASSERT_TRUE(engine->Play(0, 0, 0, false));
    engine->Stop();
    ASSERT_NE(engine->GetMixer(), nullptr);
    const int made = TestAudioStream::Made();
    engine->OnSessionChanged(false); // same rate: the stream stays, the mixer goes
    EXPECT_EQ(TestAudioStream::Made(), made);
    EXPECT_EQ(engine->GetMixer(), nullptr);

    Session::GetCurrent()->SetSampleRate(48000);
    TestAudioStream::Next().rate = 48000;
    engine->OnSessionChanged(false);
    EXPECT_EQ(TestAudioStream::Made(), made + 1);
    EXPECT_EQ(EngineSessionRate().load(), 48000);
    EXPECT_EQ(engine->GetDeviceRate(), 48000);
    EXPECT_EQ(engine->GetPlaybackBuffer(), nullptr);
    engine->Restart();
    EXPECT_EQ(TestAudioStream::Made(), made + 2);
    EXPECT_NE(engine->GetStream(), nullptr);
}

TEST(AudioEngineArithmetic, WindSpeeds)
{
    struct Case {
        int index, step;
        double speed;
    };
    for (const Case& c : { Case{ 1, 0, 0.1 }, Case{ 1, 4, 0.5 }, Case{ 1, 5, 0.5 }, Case{ 1, 9, 0.5 },
             Case{ 2, 0, 1.0 }, Case{ 3, 0, 1.2 }, Case{ 4, 2, 2.5 }, Case{ -1, 0, -0.1 }, Case{ -1, 4, -0.5 }, Case{ -4, 0, -2.5 },
             Case{ 0, 0, -0.0 } })
        EXPECT_DOUBLE_EQ(AudioEngine::WindSpeed(c.index, c.step), c.speed) << c.index << " " << c.step;
}

TEST(AudioEngineArithmetic, ShuttleSteps)
{
    struct Case {
        double s;
        int index;
        bool backward;
        double result;
        bool backwardAfter;
    };
    for (const Case& c : {
             Case{ 1.0, 1, false, 1.05, false }, // forward speeds up
             Case{ 7.9, 1, false, 8.0, false }, // at most 8.0
             Case{ 8.0, 2, false, 8.0, false },
             Case{ 1.05, -1, false, 1.0, false }, // the other way slows down
             Case{ 1.05, 0, false, 1.0, false }, // index 0 slows down too
             Case{ 0.2, -1, false, 0.2, true }, // below 0.2 the direction flips
             Case{ 1.0, -1, true, 1.05, true }, // backward speeds up going backward
             Case{ 0.2, 1, true, 0.2, false },
         }) {
        bool backward = c.backward;
        EXPECT_NEAR(AudioEngine::ShuttleStep(c.s, c.index, backward), c.result, 1e-12) << c.s << " " << c.index;
        EXPECT_EQ(backward, c.backwardAfter) << c.s << " " << c.index;
    }
}

TEST(AudioEngineArithmetic, ScrubSteps)
{
    struct Case {
        const char* name;
        int64_t target, position;
        bool forward;
        double current;
        int64_t jumpTo;
        double speed;
        uint64_t renderFrames;
    };
    for (const Case& c : {
             Case{ "far ahead jumps short of the target at 8x", 300000, 0, true, 1.0, 300000 - 262144, 8.0, 512 },
             Case{ "far behind jumps past it", 0, 300000, false, 1.0, 262144, 8.0, 512 },
             Case{ "exactly 262144 does not jump", 262144, 0, true, 1.0, -1, 1.0 + (8.0 - 1.0) / 3, 512 },
             Case{ "smoothing towards the raw speed", 65536, 0, true, 0.5, -1, 0.5 + (2.0 - 0.5) / 3, 512 },
             Case{ "near normal snaps to 1", 32768, 0, true, 1.05, -1, 1.0, 512 },
             Case{ "on target: snapped, silent", 1000, 1000, true, 0.1, 1000, 0.0, 0 },
             Case{ "10 frames away, nearly stopped: snaps", 1010, 1000, true, 0.01, 1010, 0.0, 0 },
             Case{ "close: twice the distance at 0.2", 1050, 1000, true, 0.01, -1, 0.2, 100 },
             Case{ "slow but far: the whole buffer at 0.2", 5000, 1000, true, 0.01, -1, 0.2, 512 },
         }) {
        AudioEngine::ScrubStep step = AudioEngine::ComputeScrub(c.target, c.position, c.forward, c.current, 512);
        EXPECT_EQ(step.jumpTo, c.jumpTo) << c.name;
        EXPECT_NEAR(step.speed, c.speed, 1e-12) << c.name;
        EXPECT_EQ(step.renderFrames, c.renderFrames) << c.name;
    }
}

} // namespace
