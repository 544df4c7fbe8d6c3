/*
 * Drives recording from the input device to the finished WAV file, using scripted streams in place
 * of real hardware. A test fills the input table, adds tracks, creates the engine and arms the
 * tracks. Input then arrives either block by block through Deliver, or from a paced device running
 * by itself, which is why those tests poll. A take needs a file and a region on the track before
 * StartRecord, and its length is settled by Stop. Saved takes are checked against a signal whose
 * samples reveal their own position, so a lost or repeated block shows up. The last tests run this
 * program again as a child process that is killed or runs into a file size limit.
 */
#include "Engine/Core/AudioEngine.h"

#include "MixerTestSupport.h"
#include "RecordTestSupport.h"
#include "ScriptedDialogs.h"
#include "Support/LogCapture.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Engine/Core/EngineGlobals.h"
#include "Engine/Mixer/EngineFlags.h"
#include "Foundation/Audio/MeterMode.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace MixerTest;
using namespace RecordTest;

namespace {

// Returns what the command prints on standard output, without trailing newlines and spaces, so
// that it compares with a plain string. A pipe that can't be opened gives an empty string, and the
// command's exit status is dropped: a failing tool shows only through its output.
std::string RunTool(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        // A line longer than 255 characters arrives in several pieces, which simply join up again.
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Polls a condition that another thread brings about. The budget counts sleeps, not elapsed time:
// 5000 ms is 1000 rounds of 5 ms, so a slow predicate stretches it, and anything under 5 ms does
// not sleep at all.
template <typename Done>
bool WaitFor(Done done, int ms = 5000)
{
    for (int i = 0; i < ms / 5 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Asked once more after the loop, so a condition met during the last sleep still counts. The
    // predicate therefore runs again even after it has succeeded and must bear that.
    return done();
}

// The 16-bit stereo frames of a WAV file as AudioFile reads it.
std::vector<int16_t> ReadFrames(const std::string& path, uint64_t& frames)
{
    auto* file = new AudioFile(UString(path.c_str()), 0, 2);
    frames = file->GetFrameCount();
    // One spare frame keeps the buffer non-empty for a file without audio.
    std::vector<int16_t> samples(size_t(frames) * 2 + 2);
    uint64_t done = 0;
    while (done < frames) {
        // A read may return fewer frames than asked, so the loop continues from what has arrived;
        // zero ends it, or a header that promises too much would spin forever.
        const uint64_t n = file->Read(samples.data() + done * 2, frames - done, int64_t(done));
        if (n == 0)
            break;
        done += n;
    }
    file->Release();
    // The caller gets the number of frames really read, which may be lower than the count the file
    // reported.
    frames = done;
    samples.resize(size_t(done) * 2);
    return samples;
}

// Fixture for an engine on scripted streams. The stream factory and the input table are global, so
// SetUp fills them before any engine exists and TearDown empties them again. Tests change entries
// of the table before MakeEngine.
class RecordingTest : public MixerFixture {
protected:
    void SetUp() override
    {
        MixerFixture::SetUp();
        // Drops what an earlier test scripted for the next output stream.
        TestAudioStream::Next() = {};
        AudioEngine::SetStreamFactory(&MakeStream);
        RunAudioAlways() = false;
        InputDevices().clear();
        InputDevices()[1] = { .name = "Test Input", .channels = 2, .rate = 44100 };
        InputDevices()[2] = { .name = "Mono Mic", .channels = 1, .rate = 44100 };
        InputDevices()[3] = { .name = "Soundflower (2ch)", .channels = 2, .rate = 44100 };
        InputDevices()[4] = { .name = "Fast Input", .channels = 2, .rate = 48000 };
    }
    void TearDown() override
    {
        // The engine goes first, while the factory, the input table and the device catalogue it
        // was built on still stand.
        engine.reset();
        AudioEngine::SetStreamFactory(nullptr);
        InputDevices().clear();
        AudioDevices::Get().Clear();
        MixerFixture::TearDown();
    }
    // The assertion leaves only this helper, not the calling test. Loops reset the engine at the
    // end of each case, because assigning over a live one would construct the new engine before
    // destroying the old.
    void MakeEngine()
    {
        engine = std::make_unique<AudioEngine>();
        ASSERT_TRUE(engine->Create());
    }
    // The input is a device name, optionally followed by channels: "Test Input 2" is the second
    // channel and "Test Input 1-2" the pair.
    Track* AddInputTrack(const char* input, uint32_t flags = Track::kRecord)
    {
        Track* track = AddTrack(flags);
        track->SetInput(UString(input));
        return track;
    }
    // Enables the track's stream, then routes its input with the given mode. The routing result is
    // not checked, and the lookup does not create a stream, so the result can be null and callers
    // assert on it before use.
    AudioEngine::TrackStream* Arm(int index, int mode = 1)
    {
        EXPECT_TRUE(engine->EnableTrackStream(index, true, -1));
        engine->RouteTrackInput(index, mode);
        return engine->FindTrackStream(index, false);
    }
    // Puts a file and its region on the track, ready for StartRecord. The file is also entered in
    // the fixture's list; the region is the track's last one.
    AudioFile* Take(Track* track, const char* name, uint32_t channels = 2, uint64_t rate = 44100, uint32_t width = 2,
        int startMs = 0)
    {
        files.push_back(PrepareTake(track, dir.File(name), channels, rate, width, startMs));
        return files.back();
    }
    // The cast holds because SetUp installed MakeStream before the engine was created.
    TestAudioStream* Output() const { return static_cast<TestAudioStream*>(engine->GetStream()); }

    ScriptedDialogs dialogs;
    std::unique_ptr<AudioEngine> engine;
};

TEST_F(RecordingTest, TwoMonoTracksShareOneMultiplexerAndDisarmingTheFirstLeavesTheSecondChannel)
{
    AddInputTrack("Test Input 1");
    AddInputTrack("Test Input 2");
    AddInputTrack("Test Input 1-2");
    MakeEngine();
    AudioEngine::TrackStream* left = Arm(0);
    AudioEngine::TrackStream* right = Arm(1);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(left->mux, nullptr);
    // Both tracks name the same device, so they must share one multiplexer and one input stream
    // rather than open the device twice.
    EXPECT_EQ(left->mux, right->mux);
    EXPECT_EQ(engine->GetMuxes().size(), 1u);
    AudioEngine::StreamMux* mux = left->mux;
    EXPECT_EQ(mux->slots[0], left);
    EXPECT_EQ(mux->slots[1], right);
    // Channels work as a bit mask: 1 is left, 2 is right, and the stereo pair further down gets 3.
    // With both slots taken channelInUse is 0; with only the right one left it becomes 2.
    EXPECT_EQ(left->channel, 1);
    EXPECT_EQ(right->channel, 2);
    EXPECT_EQ(mux->channelInUse, 0);
    EXPECT_EQ(mux->GetChannels(), 2);
    ASSERT_NE(mux->inputStream, nullptr);
    EXPECT_TRUE(mux->inputStream->IsActive());
    EXPECT_EQ(mux->inputStream->GetBoundObject(), mux);
    EXPECT_TRUE(engine->IsArmed());
    // The third track exists but is not armed yet, so only two streams are monitored.
    EXPECT_EQ(engine->GetMonitorList().size(), 2u);
    EXPECT_TRUE(engine->TrackHasInput(0));

    // Disarming the first: its channel goes, the right one stays in use.
    engine->RouteTrackInput(0, 0);
    EXPECT_TRUE(engine->EnableTrackStream(0, false, -1));
    EXPECT_EQ(engine->FindTrackStream(0, false), nullptr);
    EXPECT_EQ(mux->channelInUse, 2);
    EXPECT_EQ(mux->slots[0], nullptr);
    EXPECT_EQ(mux->slots[1], right);
    // The right track is still heard, so the ring it is monitored from has to survive the left
    // track's leaving.
    EXPECT_NE(mux->activeRing, nullptr);
    EXPECT_EQ(engine->GetMonitorList().size(), 1u);

    // The input volume addresses the track's channel on its device.
    TestInputStream* input = InputOf(right);
    ASSERT_NE(input, nullptr);
    EXPECT_DOUBLE_EQ(engine->SetTrackInputVolume(1, 0.25), 0.25);
    EXPECT_DOUBLE_EQ(engine->GetTrackInputVolume(1), 0.25);
    // The track's channel 2 reaches the device as a zero-based first channel of 1 and a count of
    // 1, leaving the other channel's volume alone.
    EXPECT_EQ(input->lastVolumeCall.first, 1);
    EXPECT_EQ(input->lastVolumeCall.count, 1);
    EXPECT_EQ(input->lastVolumeCall.mode, 2);
    // Track 0 has lost its stream, and -1 reports that there is no volume to read.
    EXPECT_DOUBLE_EQ(engine->GetTrackInputVolume(0), -1.0);

    // A stereo track on inputs 1+2 takes the left slot with the pair's mode (after the right
    // track leaves the device).
    engine->RouteTrackInput(1, 0);
    engine->EnableTrackStream(1, false, -1);
    AudioEngine::TrackStream* pair = Arm(2);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->channel, 3);
    EXPECT_EQ(pair->mux->slots[0], pair);

    // Deleting all tears the multiplexer down but keeps it.
    EXPECT_TRUE(engine->EnableTrackStream(-2, false, -1));
    EXPECT_TRUE(engine->GetTrackStreams().empty());
    EXPECT_FALSE(engine->HasTrackStreams());
    EXPECT_FALSE(engine->IsArmed());
    ASSERT_EQ(engine->GetMuxes().size(), 1u);
    EXPECT_EQ(engine->GetMuxes()[0]->inputStream, nullptr);
}

// A track whose device is unknown still gets a stream, but without a multiplexer, so routing it
// fails and it has no input. The loopback device is the opposite case: it is monitored without
// being asked.
TEST_F(RecordingTest, InputsThatNameNoDeviceStayDetachedAndLoopbackInputsAreAlwaysHeard)
{
    AddInputTrack("Missing Device L");
    AddInputTrack("Soundflower (2ch)");
    MakeEngine();
    EXPECT_TRUE(engine->EnableTrackStream(0, true, -1));
    AudioEngine::TrackStream* missing = engine->FindTrackStream(0, false);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->mux, nullptr);
    EXPECT_FALSE(engine->RouteTrackInput(0, 1));
    EXPECT_FALSE(engine->TrackHasInput(0));

    EXPECT_TRUE(engine->EnableTrackStream(1, true, -1));
    AudioEngine::TrackStream* loopback = engine->FindTrackStream(1, false);
    ASSERT_NE(loopback, nullptr);
    // No RouteTrackInput call came before this: enabling the stream alone set the mode.
    EXPECT_EQ(loopback->mode, 1);
    // Only the loopback track is counted; the detached one has nothing to be heard from.
    EXPECT_EQ(engine->GetMonitorList().size(), 1u);
    EXPECT_TRUE(engine->IsArmed());
    // Monitoring alone starts the output stream.
    EXPECT_TRUE(Output()->IsActive());
}

// The two steps run on the same engine, so the restart starts from the state the device change
// left behind.
TEST_F(RecordingTest, DeviceChangesAndRestartsReattachTheArmedTracks)
{
    AddInputTrack("Test Input 1");
    MakeEngine();
    Arm(0);
    for (const char* step : { "device change", "restart" }) {
        SCOPED_TRACE(step);
        if (std::string(step) == "restart")
            engine->Restart();
        else
            engine->SetDevices(wxString(), wxString());
        // Looked up afresh after each step, because a pointer taken before it may belong to a
        // stream that has been replaced.
        AudioEngine::TrackStream* stream = engine->FindTrackStream(0, false);
        ASSERT_NE(stream, nullptr);
        ASSERT_NE(stream->mux, nullptr);
        EXPECT_TRUE(engine->HasTrackStreams());
        EXPECT_TRUE(engine->IsArmed());
        EXPECT_EQ(engine->GetMonitorList().size(), 1u);
        ASSERT_NE(stream->mux->inputStream, nullptr);
        EXPECT_TRUE(stream->mux->inputStream->IsActive());
    }
    // A new session drops them.
    engine->OnSessionChanged(false);
    EXPECT_TRUE(engine->GetTrackStreams().empty());
    EXPECT_FALSE(engine->IsArmed());
}

TEST_F(RecordingTest, CanRecordNamesWhatIsMissing)
{
    struct Case {
        const char* name;
        bool arm;
        bool silent;
        const char* error;
        int firstBlockDelayMs = 0; // asked at once after arming, before the first block
    } cases[] = {
        { "no armed track", false, false, "Failed to start record. No tracks are record enabled." },
        { "a device that never calls back", true, true, "Failed to start record. No samples delivered." },
        { "a delivering device", true, false, nullptr },
        { "a device armed a moment ago, slow to deliver", true, false, nullptr, 300 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearTracks();
        // The device is described anew for each case, and before MakeEngine. Being paced, it
        // delivers by itself, so CanRecord can meet a block that arrives while it is asking.
        InputDevices()[1].paced = true;
        InputDevices()[1].silent = c.silent;
        InputDevices()[1].firstBlockDelayMs = c.firstBlockDelayMs;
        AddInputTrack("Test Input");
        MakeEngine();
        if (c.arm)
            Arm(0);
        // Only the plain delivering case waits for its first block. The slow one must be asked
        // before that block exists, and the silent one would run into the timeout.
        if (c.arm && !c.silent && c.firstBlockDelayMs == 0) {
            ASSERT_TRUE(WaitFor([&] { return engine->GetMuxes()[0]->samplesDelivered.load(); }));
        }
        // Opened after arming, so that only messages from CanRecord are judged.
        LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(engine->CanRecord(), c.error == nullptr);
        if (c.error) {
            EXPECT_TRUE(log.Contains(wxLOG_Error, c.error));
        } else {
            EXPECT_TRUE(log.Texts(wxLOG_Error).empty());
        }
        // A silent device must be given some time before it is refused: a refusal in under 50 ms
        // would also turn away devices that are merely starting.
        if (c.silent) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
        }
        engine.reset();
    }
}

TEST_F(RecordingTest, AFailedInputDeviceStopsTheStartsAfterIt)
{
    InputDevices()[1].failInitialize = true;
    AddInputTrack("Test Input");
    AddInputTrack("Mono Mic");
    MakeEngine();
    // Both in one pass: the failing device is handled first.
    ASSERT_TRUE(engine->FindTrackStream(0, true));
    // Passing true creates the streams without starting them, so UpdateTrackStreams finds both
    // devices waiting. Arming them one after the other would take two passes and miss the case.
    ASSERT_TRUE(engine->FindTrackStream(1, true));
    EXPECT_TRUE(engine->UpdateTrackStreams());
    ASSERT_EQ(engine->GetMuxes().size(), 2u);
    // Mono Mic has no fault of its own, yet it must stay stopped as well. Both stream objects
    // exist all the same, so the check is on activity rather than on null.
    for (const auto& mux : engine->GetMuxes()) {
        ASSERT_NE(mux->inputStream, nullptr);
        EXPECT_FALSE(mux->inputStream->IsActive()) << mux->device;
    }
}

TEST_F(RecordingTest, StopGivesTheRegionTheShorterOfFileAndTransportLength)
{
    // A take of 5100 ms whose region starts at 1000 ms, stopped at 6000 ms: 5000 ms.
    Track* track = AddInputTrack("Test Input");
    InputDevices()[1].paced = false;
    InputDevices()[1].signal = PlaceSignal;
    MakeEngine();
    AudioEngine::TrackStream* stream = Arm(0);
    ASSERT_NE(stream, nullptr);
    AudioFile* file = Take(track, "take.wav", 2, 44100, 2, 1000);
    TestInputStream* input = InputOf(stream);
    ASSERT_NE(input, nullptr);
    // These 512 frames come before StartRecord and are not part of the take, which is why the file
    // is expected to begin at signal frame 512.
    input->Deliver(512); // the first block marks the device as delivering
    ASSERT_TRUE(engine->StartRecord(1000));
    EXPECT_TRUE(EngineRecording().load());
    EXPECT_TRUE(engine->IsRecordingToFile());
    // 5100 ms at 44100 Hz is 224910 frames: 439 blocks of 512 and a last one of 142, which the
    // minimum in the loop cuts to size.
    const uint64_t take = 5100 * 44100 / 1000;
    for (uint64_t done = 0; done < take;) {
        const uint64_t n = std::min<uint64_t>(512, take - done);
        input->Deliver(n);
        done += n;
        // Input is delivered far faster than real time. A pause after each 64 blocks, or 32768
        // frames, lets the ring drain before it overflows and drops samples.
        if (done % (512 * 64) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the ring's disk thread keeps up
    }
    // Nothing pumps the output here, so the transport stays at 6000 ms. Stop then has 6000 - 1000
    // = 5000 ms of transport against 5100 ms of file and takes the shorter for the region, while
    // the file keeps all its audio.
    ASSERT_TRUE(engine->Play(6000, 0, 0, false));
    engine->Stop();
    EXPECT_FALSE(EngineRecording().load());
    EXPECT_FALSE(engine->IsRecording());
    Region* region = track->back();
    EXPECT_FALSE(region->IsRecording());
    EXPECT_EQ(region->GetStart(), 1000);
    EXPECT_EQ(region->GetOffset(), 0);
    EXPECT_EQ(file->GetLength(), 5100);
    EXPECT_EQ(region->GetLength(), 5000);
    // The stream lets go of file and region at the stop, so that later input can't reach a
    // finished take.
    EXPECT_EQ(stream->file, nullptr);
    EXPECT_EQ(stream->region, nullptr);

    uint64_t frames = 0;
    const std::vector<int16_t> samples = ReadFrames(file->GetPath().c_str(), frames);
    ASSERT_EQ(frames, take);
    EXPECT_EQ(FindPlace(samples.data(), frames, 4096), 512);
    EXPECT_EQ(CountMismatches(samples.data(), frames, 512), 0u);
}

TEST_F(RecordingTest, APacedTakeWhilePlayingIsTheSignalAndToolsReadIt)
{
    Track* track = AddInputTrack("Test Input");
    InputDevices()[1].signal = PlaceSignal;
    MakeEngine();
    AudioEngine::TrackStream* stream = Arm(0);
    ASSERT_NE(stream, nullptr);
    // The device runs on its own, so CanRecord is asked only once a first block has come in.
    ASSERT_TRUE(WaitFor([&] { return stream->mux->samplesDelivered.load(); }));
    ASSERT_TRUE(engine->CanRecord());
    AudioFile* file = Take(track, "paced.wav");
    ASSERT_TRUE(engine->Play(2000, 0, 0, false));
    // From here the output thread moves the transport on from 2000 ms, while input arrives
    // independently.
    Output()->StartThread(512);
    // With -1 the take starts wherever the running transport is, so the test can only say that the
    // region begins at 2000 ms or later.
    ASSERT_TRUE(engine->StartRecord(-1));
    Region* region = track->back();
    EXPECT_GE(region->GetStart(), 2000);
    const int start = region->GetStart();
    // The region grows as the input arrives (the transport's timer applies it).
    ASSERT_TRUE(WaitFor([&] {
        // No timer runs in the test, so the poll itself has to call CheckIdle; without it the
        // region's length would not move.
        engine->CheckIdle();
        return region->GetLength() > 1000;
    }));
    EXPECT_EQ(region->GetOffset(), 0); // no latency, at once
    // Input must go on being noticed after the region has begun to grow, so the stamp is compared
    // across a pause of 300 ms.
    const uint32_t lastInput = LastInputTime().load();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GT(LastInputTime().load(), lastInput);
    engine->Stop();
    EXPECT_FALSE(region->IsRecording());
    EXPECT_GT(region->GetLength(), 1000);
    // Stop takes the shorter of file and transport, so the region can't reach past the audio on
    // disk.
    EXPECT_LE(region->GetLength(), file->GetLength());
    EXPECT_EQ(region->GetStart(), start);

    uint64_t frames = 0;
    const std::vector<int16_t> samples = ReadFrames(file->GetPath().c_str(), frames);
    ASSERT_GT(frames, 44100u);
    // The starting frame depends on timing, so it is searched for among the frames delivered so
    // far.
    const int64_t place = FindPlace(samples.data(), frames, InputOf(stream)->delivered.load());
    ASSERT_GE(place, 0);
    // Recording begins with a whole input block, so the first frame lies at a multiple of 512. Any
    // other remainder would mean that part of a block was lost.
    EXPECT_EQ(place % 512, 0);
    EXPECT_EQ(CountMismatches(samples.data(), frames, uint64_t(place)), 0u);

    const std::string path = file->GetPath().c_str();
    EXPECT_EQ(RunTool("soxi -c '" + path + "'"), "2");
    EXPECT_EQ(RunTool("soxi -r '" + path + "'"), "44100");
    // soxi counts samples per channel, which is the same as frames.
    EXPECT_EQ(RunTool("soxi -s '" + path + "'"), std::to_string(frames));
    // ffprobe prints the fields in its own order, not in the order they are asked for.
    EXPECT_EQ(RunTool("ffprobe -v error -show_entries stream=channels,sample_rate,codec_name -of csv=p=0 '" + path + "'"),
        "pcm_s16le,44100,2");
}

TEST_F(RecordingTest, RatesThatDifferGoThroughConverters)
{
    // A 48000 Hz input beside the 44100 Hz output: monitoring through an input converter; a
    // 44100 Hz file on it records through a file converter.
    Track* track = AddInputTrack("Fast Input");
    InputDevices()[4].paced = false;
    InputDevices()[4].signal = [](uint64_t frame, float* out, int) {
        out[0] = out[1] = float(0.5 * std::sin(double(frame) * 0.05));
    };
    MakeEngine();
    AudioEngine::TrackStream* stream = Arm(0);
    ASSERT_NE(stream, nullptr);
    AudioEngine::StreamMux* mux = stream->mux;
    ASSERT_NE(mux, nullptr);
    EXPECT_EQ(mux->GetSampleRate(), 48000);
    // The rates already differ when the track is armed, so the monitoring converter exists before
    // there is any file.
    EXPECT_NE(mux->inputConverter, nullptr);
    EXPECT_EQ(mux->ownRing, nullptr);
    ASSERT_NE(mux->activeRing, nullptr);
    AudioFile* file = Take(track, "converted.wav", 2, 44100, 2);
    TestInputStream* input = InputOf(stream);
    input->Deliver(512);
    ASSERT_TRUE(engine->StartRecord(0));
    EXPECT_NE(mux->fileConverter, nullptr);
    // The file needs 44100 Hz data, which the device's 48000 Hz blocks are not, so the take gets a
    // ring of its own beside the monitored one.
    ASSERT_NE(mux->ownRing, nullptr);
    for (int i = 0; i < 188; ++i) // 96256 frames: about 2 s at 48000
        input->Deliver(512);
    engine->Stop();
    EXPECT_EQ(mux->fileConverter, nullptr);
    EXPECT_EQ(mux->ownRing, nullptr); // not the monitored ring: it goes with the take
    EXPECT_NE(mux->inputConverter, nullptr);
    // 96256 frames at 48000 Hz come to 88435 at 44100 Hz. The tolerance of 256 allows for frames
    // the converter holds back at either end.
    const int64_t expected = int64_t(188 * 512) * 44100 / 48000;
    EXPECT_NEAR(double(file->GetFrameCount()), double(expected), 256.0);
}

TEST_F(RecordingTest, MonitoringAddsTheHeardChannelToBothOutputs)
{
    Track* track = AddInputTrack("Test Input 2");
    (void)track;
    InputDevices()[1].paced = false;
    MakeEngine();
    AudioEngine::TrackStream* stream = Arm(0);
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(stream->mux->activeRing, nullptr);
    TestInputStream* input = InputOf(stream);
    // The channels carry different values, so the output tells which was heard: 0.25 is the
    // track's channel 2, and 0.125 would be the wrong one. Both are exact in binary, so plain
    // equality works.
    std::vector<float> block(2 * 256);
    for (size_t i = 0; i < 256; ++i) {
        block[2 * i] = 0.125f;
        block[2 * i + 1] = 0.25f;
    }
    input->Deliver(256, block.data());
    // The first mix finds its place behind the input; the next one hears it.
    const std::vector<float> first = Output()->Pump(256);
    // Silence here shows that joining the ring adds nothing to the mix.
    for (float x : first)
        EXPECT_EQ(x, 0.0f);
    const std::vector<float> out = Output()->Pump(256);
    size_t heard = 0;
    for (size_t i = 0; i < 256; ++i)
        if (out[2 * i] == 0.25f && out[2 * i + 1] == 0.25f)
            ++heard;
    EXPECT_GT(heard, 0u);
    // The monitor may begin within the block, so a frame is either silent or exactly the input;
    // anything else would be a wrong channel or a double mix. The two sides must match in both
    // cases.
    for (size_t i = 0; i < 256; ++i) {
        EXPECT_TRUE(out[2 * i] == 0.0f || out[2 * i] == 0.25f) << i;
        EXPECT_EQ(out[2 * i], out[2 * i + 1]) << i;
    }
}

TEST_F(RecordingTest, MixMonitorInputFollowsTheSelectAndClamps)
{
    AudioBuffer ring(nullptr, 4096, false, 4, 2);
    const float frames[4] = { 0.5f, -0.25f, 0.75f, 0.5f };
    struct Case {
        int select;
        int channels;
        float base;
        std::array<float, 4> expected; // two output frames
    } cases[] = {
        { 3, 2, 0.0f, { 0.5f, -0.25f, 0.75f, 0.5f } },
        { 2, 2, 0.0f, { -0.25f, -0.25f, 0.5f, 0.5f } },
        { 1, 2, 0.0f, { 0.5f, 0.5f, 0.75f, 0.75f } },
        { 0, 2, 0.0f, { 0.125f, 0.125f, 0.625f, 0.625f } },
        { 3, 2, 0.75f, { 1.0f, 0.5f, 1.0f, 1.0f } },
        { 2, 1, 0.0f, { 0.5f, 0.5f, -0.25f, -0.25f } }, // a mono input feeds both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "select " << c.select << " channels " << c.channels << " base " << c.base);
        // The mono ring takes the same four samples as four frames, so the two output frames read
        // 0.5 and -0.25, whatever the select says.
        AudioBuffer mono(nullptr, 4096, false, 4, c.channels);
        AudioBuffer& source = c.channels == 2 ? ring : mono;
        source.Write(frames, sizeof frames);
        // This marker means no reading place has been chosen yet. The call that finds it only sets
        // the offset and leaves the output as it was.
        uint64_t offset = AudioEngine::kNoMonitorOffset;
        std::vector<float> out(4, c.base);
        // The first call finds its place behind the writer.
        AudioEngine::MixMonitorInput(out.data(), 2, &source, offset, c.channels, 0, 0, c.select);
        for (float x : out)
            EXPECT_EQ(x, c.base);
        // Steps back over the 16 bytes just written. The ring size is added first because the
        // offsets are unsigned, and the remainder folds the result back into the ring. The stereo
        // ring is shared by the cases, so its write offset moves on each time.
        offset = (source.GetWriteOffset() + source.GetRingSize() - sizeof frames) % source.GetRingSize();
        AudioEngine::MixMonitorInput(out.data(), 2, &source, offset, c.channels, 0, 0, c.select);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(out[size_t(i)], c.expected[size_t(i)]) << i;
    }
}

// The correction follows the number of blocks delivered: none for the first four, an averaging
// phase up to block 31, then fixed small steps.
TEST_F(RecordingTest, AConstantInputLosesItsOffsetOnTheSchedule)
{
    AddInputTrack("Test Input");
    InputDevices()[1].paced = false;
    MakeEngine();
    AudioEngine::TrackStream* stream = Arm(0);
    ASSERT_NE(stream, nullptr);
    TestInputStream* input = InputOf(stream);
    AudioEngine::StreamMux* mux = stream->mux;
    std::vector<float> block(2 * 512, 0.01f);
    for (int n = 1; n <= 4; ++n) {
        const std::vector<float>& out = input->Deliver(512, block.data());
        EXPECT_EQ(out[0], 0.01f) << n;
        EXPECT_EQ(mux->dcOffset[0], 0.0f) << n;
    }
    // Blocks 5 to 31 learn: block n moves by the mean / 32767 / (n - 4).
    float expected = 0.0f;
    for (int n = 5; n <= 31; ++n) {
        // Read before the delivery, because a block is corrected with the offset known so far and
        // only then adds to it.
        const float before = mux->dcOffset[0];
        const std::vector<float>& out = input->Deliver(512, block.data());
        EXPECT_FLOAT_EQ(out[0], 0.01f - before) << n;
        double sum = 0;
        for (int i = 0; i < 512; ++i)
            sum += double(0.01f - before);
        // The mean is taken over the corrected samples. For block 5 the divisor is 1 and the
        // offset grows by 0.01 / 32767, about 3.05e-7; for block 31 the divisor is 27, so later
        // blocks count for less.
        expected = before + float(sum / 32767.0 / 512.0 / double(n - 4));
        EXPECT_FLOAT_EQ(mux->dcOffset[0], expected) << n;
        EXPECT_FLOAT_EQ(mux->dcOffset[1], expected) << n;
    }
    // Then each block nudges by a step towards the input's offset, until it is gone.
    const float learnt = mux->dcOffset[0];
    input->Deliver(512, block.data());
    EXPECT_FLOAT_EQ(mux->dcOffset[0], learnt + 7.6296274e-6f);
    // The averaging phase leaves only about 1.2e-6 of the 0.01. At 7.63e-6 a block the rest takes
    // some 1311 blocks, so 1400 are enough, after which the offset hovers within a few steps of
    // the input's.
    for (int n = 0; n < 1400; ++n)
        input->Deliver(512, block.data());
    const std::vector<float>& out = input->Deliver(512, block.data());
    EXPECT_LT(std::fabs(out[0]), 2e-5f);
    EXPECT_LT(std::fabs(out[1]), 2e-5f);
}

// The tracks sit on the device's channels in reverse order, so a meter that went by track index
// instead of input channel would show the wrong peak.
TEST_F(RecordingTest, MetersRiseWithTheInput)
{
    AddInputTrack("Test Input 2");
    AddInputTrack("Test Input 1");
    InputDevices()[1].paced = false;
    MakeEngine();
    AudioEngine::TrackStream* right = Arm(0);
    Arm(1);
    ASSERT_NE(right, nullptr);
    double own = 0;
    right->meterValue = &own;
    Track* rightTrack = Session::GetCurrent()->GetTracks()[0];
    Track* leftTrack = Session::GetCurrent()->GetTracks()[1];
    rightTrack->GetMeterValues()[0] = rightTrack->GetMeterValues()[1] = 0;
    leftTrack->GetMeterValues()[0] = leftTrack->GetMeterValues()[1] = 0;
    std::vector<float> block(2 * 64);
    for (size_t i = 0; i < 64; ++i) {
        // One peak per channel, at different frames: -0.5 on the left, which must be metered by
        // its magnitude, and 0.75 on the right. A mono track shows its peak on both of its meters.
        block[2 * i] = i == 3 ? -0.5f : 0.1f;
        block[2 * i + 1] = i == 7 ? 0.75f : -0.2f;
    }
    InputOf(right)->Deliver(64, block.data());
    EXPECT_DOUBLE_EQ(rightTrack->GetMeterValues()[0], 0.75);
    EXPECT_DOUBLE_EQ(rightTrack->GetMeterValues()[1], 0.75);
    EXPECT_DOUBLE_EQ(leftTrack->GetMeterValues()[0], 0.5);
    EXPECT_DOUBLE_EQ(leftTrack->GetMeterValues()[1], 0.5);
    EXPECT_DOUBLE_EQ(own, 0.5); // a stream's own value follows the block's first channel
}

// A new or opened session lets its tracks go while an armed track's stream still meters it: the
// stream keeps the track until the streams are deleted, so the input's next block meters a live
// track (under ASan a freed one would be reported), and nothing of the new session is metered.
TEST_F(RecordingTest, AnArmedTrackOutlivesTheSessionThatLetItGoUntilItsStreamIsDeleted)
{
    AddInputTrack("Test Input 1-2");
    InputDevices()[1].paced = false;
    MakeEngine();
    AudioEngine::TrackStream* stream = Arm(0);
    ASSERT_NE(stream, nullptr);
    TestInputStream* input = InputOf(stream);
    ASSERT_NE(input, nullptr);
    // Held as a bare pointer: after the reset the session no longer lists this track, and only the
    // stream keeps it alive.
    Track* armed = Session::GetCurrent()->GetTracks()[0];
    armed->GetMeterValues()[0] = armed->GetMeterValues()[1] = 0;

    Session::GetCurrent()->Reset(true);
    ASSERT_EQ(stream->track, armed);
    std::vector<double> before;
    // The new session's meters are noted before the block and compared after it, so a block
    // metered by track index into the new session would be caught.
    for (Track* track : Session::GetCurrent()->GetTracks())
        before.push_back(track->GetMeterValues()[0]);
    std::vector<float> block(2 * 64, 0.75f);
    input->Deliver(64, block.data());
    EXPECT_DOUBLE_EQ(armed->GetMeterValues()[0], 0.75);
    std::vector<double> after;
    for (Track* track : Session::GetCurrent()->GetTracks())
        after.push_back(track->GetMeterValues()[0]);
    EXPECT_EQ(after, before);

    // This deletes the streams and with them the last hold the test relies on, so the old track is
    // not touched after this call.
    engine->OnSessionChanged(false);
    EXPECT_EQ(engine->FindTrackStream(0, false), nullptr);
}

// The default input: the catalogue's chosen input device, whose multiplexer follows the engine's
// record mode.
class DefaultInputTest : public RecordingTest {
protected:
    // The track is given no input name and so falls to the default input. The record mode is
    // handed over when the stream is enabled; -1 leaves the choice to the levels. The checks here
    // don't stop the test, so callers assert on the stream and its multiplexer again.
    AudioEngine::TrackStream* ArmDefault(int recordMode)
    {
        AddTrack(Track::kRecord);
        InputDevices()[1].paced = false;
        MakeEngine();
        EXPECT_TRUE(engine->EnableTrackStream(0, true, recordMode));
        engine->RouteTrackInput(0, 1);
        AudioEngine::TrackStream* stream = engine->FindTrackStream(0, false);
        EXPECT_NE(stream, nullptr);
        EXPECT_NE(stream ? stream->mux : nullptr, nullptr);
        return stream;
    }
    // A 512-frame sine whose peaks lie at the given levels: -20 dB is an amplitude of 0.1 and -200
    // dB is practically silence. A sign of -1 turns the right channel upside down.
    static std::vector<float> Stereo(double leftDb, double rightDb, double sign = 1.0)
    {
        std::vector<float> block(2 * 512);
        for (size_t i = 0; i < 512; ++i) {
            const double s = std::sin(double(i) * 0.1);
            block[2 * i] = float(std::pow(10.0, leftDb / 20.0) * s);
            block[2 * i + 1] = float(sign * std::pow(10.0, rightDb / 20.0) * s);
        }
        return block;
    }
};

// The modes are 0 for stereo, 1 for mono, 2 for left only and 3 for right only. Half a decibel
// between the sides still counts as mono, while 6 dB makes it stereo.
TEST_F(DefaultInputTest, AutomaticRecordModeFollowsTheLevels)
{
    struct Case {
        const char* name;
        double left, right;
        int mode;
    } cases[] = {
        { "left only", -20, -200, 2 },
        { "right only", -200, -20, 3 },
        { "both alike", -20, -20.5, 1 },
        { "both, apart", -20, -26, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearTracks();
        AudioEngine::TrackStream* stream = ArmDefault(-1);
        ASSERT_TRUE(stream && stream->mux);
        EXPECT_TRUE(stream->mux->defaultInput);
        EXPECT_TRUE(engine->IsAutomaticRecordMode());
        // Before any input the maximum rests at the floor of -144 dB. The silent side's -200 dB
        // lies below that, so the expectation further down is raised to the floor too.
        EXPECT_EQ(engine->GetLevelMaximum(0), -144.0);
        const std::vector<float> block = Stereo(c.left, c.right);
        for (int i = 0; i < 8; ++i)
            InputOf(stream)->Deliver(512, block.data());
        EXPECT_EQ(engine->GetRecordMode(), c.mode);
        EXPECT_NEAR(engine->GetLevelMaximum(0), std::max(c.left, -144.0), 0.1);
        engine.reset();
    }
}

// The answer depends on the level as well as on the gap: -20 against -20.5 is mono, while -55
// against -58 stays stereo. From 22 dB apart, as with -52 and -74, the louder side is taken, and
// between two quiet sides 15 dB is enough.
TEST_F(DefaultInputTest, DetectRecordModeFollowsItsRuleTable)
{
    struct Case {
        double left, right;
        int mode;
    } cases[] = {
        { -20, -70, 2 }, { -20, -20.5, 1 }, { -65, -40, 3 }, { -70, -85, 2 }, { -85, -70, 3 },
        { -52, -74, 2 }, { -74, -52, 3 }, { -55, -58, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.right);
        ClearTracks();
        AudioEngine::TrackStream* stream = ArmDefault(-1);
        ASSERT_TRUE(stream && stream->mux);
        // Levels collected while automatic, then the decision.
        const std::vector<float> block = Stereo(c.left, c.right);
        engine->SetRecordMode(-1);
        // Keep the running mode from deciding: only the maxima matter here.
        InputOf(stream)->Deliver(512, block.data());
        // Goes back to automatic in case the block has already settled on a mode. The collected
        // maxima have to survive this, since DetectRecordMode decides from them.
        engine->SetRecordMode(-1);
        EXPECT_EQ(engine->DetectRecordMode(), c.mode);
        engine.reset();
    }
}

TEST_F(DefaultInputTest, AnInvertedRightChannelInMonoModeSetsThePhaseFlag)
{
    AudioEngine::TrackStream* stream = ArmDefault(1);
    ASSERT_TRUE(stream && stream->mux);
    EXPECT_FALSE(engine->IsAutomaticRecordMode());
    EXPECT_EQ(engine->GetRecordMode(), 1);
    // Equal levels with opposite signs cancel when summed to mono, which is what the flag reports.
    // A following block in phase clears it again.
    InputOf(stream)->Deliver(512, Stereo(-6, -6, -1.0).data());
    EXPECT_TRUE(engine->IsPhaseInverted());
    InputOf(stream)->Deliver(512, Stereo(-3, -3, 1.0).data());
    EXPECT_FALSE(engine->IsPhaseInverted());
}

TEST_F(DefaultInputTest, InputMetersFollowTheMeterModeAndTheRecordMode)
{
    struct Case {
        int meterMode; // 0 QPPM, 2 Peak, 3 VU, 4 EBU R128
        int recordMode;
        bool meters, peaks;
    } cases[] = {
        { 0, 0, true, true },
        { 2, 0, false, true },
        { 2, 2, false, true },
        { 3, 0, false, true },
        { 4, 0, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "meter mode " << c.meterMode << " record mode " << c.recordMode);
        ClearTracks();
        // The meter mode is global, so it is set before the stream is armed, and the end of the
        // test puts mode 2 back for the tests after it.
        ApplyMeterMode(c.meterMode);
        AudioEngine::TrackStream* stream = ArmDefault(c.recordMode);
        ASSERT_TRUE(stream && stream->mux);
        const std::vector<float> block = Stereo(-6, -20);
        // 40 blocks are 20480 frames, nearly half a second at 44100 Hz, which gives slowly rising
        // meters time to pass the thresholds.
        for (int i = 0; i < 40; ++i)
            InputOf(stream)->Deliver(512, block.data());
        // The first two values are the meters and the next two the peaks, left before right. The
        // input is louder on the left, about 0.5 against 0.1, so equal peaks can only come from
        // the left-only mode.
        const double* values = engine->GetInputMeterValues();
        if (c.meters) {
            EXPECT_GT(values[0], 0.1);
            EXPECT_GT(values[1], 0.01);
        } else {
            EXPECT_EQ(values[0], 0.0);
            EXPECT_EQ(values[1], 0.0);
        }
        if (c.peaks) {
            EXPECT_GT(values[2], c.meterMode == 3 ? 0.01 : 0.1);
            if (c.recordMode == 2)
                EXPECT_DOUBLE_EQ(values[3], values[2]); // left only: both show the left
            else
                EXPECT_LT(values[3], values[2]);
        }
        engine.reset();
    }
    ApplyMeterMode(2);
}

TEST_F(DefaultInputTest, TheRecordModeChoosesTheChannelsOfTheTake)
{
    struct Case {
        int mode;
        uint32_t fileChannels;
        int16_t left, right; // the file's first frame (mono: left only)
        int modeAfter;
    } cases[] = {
        { 3, 1, 16383, 0, 3 }, // right only
        { 2, 1, 8191, 0, 2 }, // left only
        { -1, 1, 8191, 0, 2 }, // undecided into a mono file: left
        { 0, 2, 8191, 16383, 0 }, // stereo
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " channels " << c.fileChannels);
        ClearTracks();
        AudioEngine::TrackStream* stream = ArmDefault(c.mode);
        ASSERT_TRUE(stream && stream->mux);
        Track* track = Session::GetCurrent()->GetTracks()[0];
        AudioFile* file = Take(track, "mode.wav", c.fileChannels);
        // Silence keeps the automatic mode undecided.
        std::vector<float> block(2 * 512, 0.0f);
        // Delivered before StartRecord, so the file begins with the next block. Two blocks also
        // stay within the four that the offset removal leaves unchanged, so the samples can be
        // compared exactly.
        InputOf(stream)->Deliver(512, block.data());
        ASSERT_TRUE(engine->StartRecord(0));
        for (size_t i = 0; i < 512; ++i) {
            block[2 * i] = 0.25f;
            block[2 * i + 1] = 0.5f;
        }
        InputOf(stream)->Deliver(512, block.data());
        engine->Stop();
        EXPECT_EQ(engine->GetRecordMode(), c.modeAfter);
        auto* reader = new AudioFile(file->GetPath(), 0, int(c.fileChannels));
        // Reading one mono frame fills only the first element.
        int16_t frame[2] = { 0, 0 };
        ASSERT_EQ(reader->Read(frame, 1, 0), 1u);
        reader->Release();
        EXPECT_EQ(frame[0], c.left);
        if (c.fileChannels == 2) {
            EXPECT_EQ(frame[1], c.right);
        }
        engine.reset();
    }
}

// A recording process killed with SIGKILL keeps its audio up to the last flush; one that runs
// out of file size keeps what was written and says so. Both run this test program again as a
// child, which records into the file its environment names.
const char* kChildEnv = "QS_RECORD_CHILD";

// A suite of its own, so that the parent's filter selects exactly this one test. In a normal run
// of the program it is skipped for want of the environment variable.
class RecordChild : public RecordingTest { };

TEST_F(RecordChild, Records)
{
    const char* target = getenv(kChildEnv);
    if (!target)
        GTEST_SKIP() << "run by the crash and full-disk tests";
    const bool full = getenv("QS_RECORD_FULL") != nullptr;
    if (full) {
        // Writing past the limit would otherwise end the process by signal. Ignored, the write
        // fails with an error instead, which the recording can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit { };
        limit.rlim_cur = limit.rlim_max = rlim_t(AudioFile::kWindowSize) + 4096 + 65536;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        // The test waits for 3145728 frames, about 71 seconds of audio at 44100 Hz, but allows 20
        // seconds, so the device must run faster than real time.
        InputDevices()[1].speed = 12.0;
    }
    Track* track = AddInputTrack("Test Input");
    InputDevices()[1].signal = PlaceSignal;
    MakeEngine();
    AudioEngine::TrackStream* stream = Arm(0);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(WaitFor([&] { return stream->mux->samplesDelivered.load(); }));
    // The path is the parent's, outside the fixture's directory, so file and region are put
    // together by hand instead of through Take.
    auto* file = new AudioFile(UString(target), 0, false, 2, 44100, 2);
    files.push_back(file);
    auto* region = new Region(track->GetNumber(), file, 0);
    region->SetRecording(true);
    track->push_back(region);
    ASSERT_TRUE(engine->Play(0, 0, 0, false));
    Output()->StartThread(512);
    ASSERT_TRUE(engine->StartRecord(-1));
    const std::string progress = std::string(target) + ".delivered";
    if (!full) {
        // Until killed: the frames delivered so far, for the parent to compare.
        // Written beside and renamed, so that a kill never leaves it half written.
        for (;;) {
            std::ofstream(progress + ".new") << InputOf(stream)->delivered.load() << "\n";
            std::rename((progress + ".new").c_str(), progress.c_str());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Past what the file can grow to.
    ASSERT_TRUE(WaitFor([&] { return InputOf(stream)->delivered.load() > 3 * 1024 * 1024; }, 20000));
    // Opened only now, so the warning that counts is the one Stop gives about samples that never
    // reached the file. The killed child does not get this far.
    LogCapture log;
    engine->Stop();
    const std::vector<std::string> warnings = log.Texts(wxLOG_Warning);
    bool said = false;
    for (const std::string& text : warnings)
        said = said || (text.find(" samples not written to file. Out of disk space?") != std::string::npos);
    EXPECT_TRUE(said);
    // For the full file the note holds the frames the file kept, not those delivered; the parent
    // compares it with what it reads back.
    std::ofstream(progress) << file->GetFrameCount() << "\n";
}

// Runs in the parent, which needs no engine of its own: it starts the child, waits for it and
// judges the files left behind.
class RecordProcessTest : public testing::Test {
protected:
    // Starts this program as the recording child; returns its pid.
    pid_t StartChild(const std::string& path, bool full)
    {
        // Everything the child needs is made before the fork: it only execs.
        std::vector<std::string> variables;
        for (char** e = environ; *e; ++e)
            variables.emplace_back(*e);
        variables.push_back(std::string(kChildEnv) + "=" + path);
        if (full)
            variables.push_back("QS_RECORD_FULL=1");
        std::vector<char*> envp;
        // The pointers lead into the strings, so the list must be complete by now: another
        // push_back could move them.
        for (std::string& v : variables)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        char program[] = "/proc/self/exe";
        char name[] = "recording-child";
        char filter[] = "--gtest_filter=RecordChild.Records";
        char* argv[] = { name, filter, nullptr };
        // The descriptor itself closes on exec, but its dup2 copy on standard output does not
        // inherit that flag, so the child's test output is silenced while its error output is
        // kept.
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(null, 1);
            execve(program, argv, envp.data());
            // Reached only if the exec failed. Leaving through _exit skips exit handlers and the
            // buffers copied from the parent, which would otherwise be written twice.
            _exit(127);
        }
        close(null);
        return pid;
    }
    // Reads the audio size the header currently names. With 12 + 36 + 24 bytes before it, the data
    // chunk starts at 72, its size at 76 and the audio at 80. The size is little-endian: 10 B1 02
    // 00 is 176400, one second of 16-bit stereo. Zero means the header is not there yet, which
    // lets callers poll.
    static uint64_t DataSizeField(const std::string& path)
    {
        // The recording header: RIFF, WAVE, a 36-byte JUNK reserve, fmt (24), then data.
        std::ifstream in(path, std::ios::binary);
        uint8_t header[96] = {};
        in.read(reinterpret_cast<char*>(header), sizeof header);
        if (in.gcount() < 96 || std::memcmp(header + 72, "data", 4) != 0)
            return 0;
        return uint64_t(header[76]) | uint64_t(header[77]) << 8 | uint64_t(header[78]) << 16
            | uint64_t(header[79]) << 24;
    }
    TempDir dir;
};

TEST_F(RecordProcessTest, AKilledRecordingKeepsItsAudioUpToTheLastFlush)
{
    const std::string path = dir.File("crash.wav");
    const pid_t child = StartChild(path, false);
    ASSERT_GT(child, 0);
    // Two flushes at least: more than a second of audio named in the header.
    const bool flushed = WaitFor([&] { return DataSizeField(path) > 2 * 44100 * 4; }, 20000);
    // Lets the recording run on, so that the kill is likely to catch audio not yet named in the
    // header.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child, SIGKILL);
    int status = 0;
    // The child is killed and reaped before anything is asserted, so a failure here leaves no
    // process recording in the background.
    waitpid(child, &status, 0);
    ASSERT_TRUE(flushed);
    // Makes sure the child was still recording when the signal came; one that had failed earlier
    // would have exited by itself.
    ASSERT_TRUE(WIFSIGNALED(status));
    uint64_t delivered = 0;
    std::ifstream(path + ".delivered") >> delivered;
    ASSERT_GT(delivered, 0u);

    // The header made at creation, the data flushed so far, zeroed growth after it.
    struct stat st { };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    const uint64_t dataSize = DataSizeField(path);
    // The audio begins 80 bytes into the file, so a larger file shows the space set aside beyond
    // what the header names.
    EXPECT_GT(uint64_t(st.st_size), dataSize + 80);

    uint64_t frames = 0;
    const std::vector<int16_t> samples = ReadFrames(path, frames);
    // A stereo frame of 16-bit samples takes 4 bytes. The reader must go by the header's size and
    // not by the length of the file, or it would return the zeroed growth as audio.
    EXPECT_EQ(frames, dataSize / 4);
    ASSERT_GT(frames, 44100u);
    const int64_t place = FindPlace(samples.data(), frames, delivered);
    ASSERT_GE(place, 0);
    EXPECT_EQ(CountMismatches(samples.data(), frames, uint64_t(place)), 0u);
    // Lost at most: a second of flushing, what the record ring held and the progress note's age.
    EXPECT_GE(uint64_t(place) + frames + 44100 + AudioEngine::kRecordRingBytes * 2 / 8 + 44100 / 2, delivered);

    EXPECT_EQ(RunTool("soxi -s '" + path + "' 2>/dev/null"), std::to_string(frames));
    EXPECT_EQ(RunTool("ffprobe -v error -show_entries stream=channels,sample_rate -of csv=p=0 '" + path + "'"),
        "44100,2");
}

TEST_F(RecordProcessTest, AFullFileKeepsWhatWasWritten)
{
    const std::string path = dir.File("full.wav");
    const pid_t child = StartChild(path, true);
    ASSERT_GT(child, 0);
    int status = 0;
    // The child ends by itself here, its own wait being limited to 20 seconds.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // The exit status carries the child's own checks, among them that Stop warned about the
    // samples it could not write.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    uint64_t kept = 0;
    std::ifstream(path + ".delivered") >> kept;
    uint64_t frames = 0;
    const std::vector<int16_t> samples = ReadFrames(path, frames);
    // A missing note would leave zero here, which can't agree with the minimum length asked for
    // next.
    EXPECT_EQ(frames, kept);
    EXPECT_GT(frames, 1000000u);
    const int64_t place = FindPlace(samples.data(), frames, 200000);
    ASSERT_GE(place, 0);
    // The limit must cut the take off at its end only: what was kept has to be one unbroken
    // stretch of the signal.
    EXPECT_EQ(CountMismatches(samples.data(), frames, uint64_t(place)), 0u);
    EXPECT_EQ(RunTool("soxi -s '" + path + "' 2>/dev/null"), std::to_string(frames));
}

} // namespace
