// A recording from a real ALSA device: the default PCM of a HOME of the test's own is a file
// plug-in over the null device whose capture side reads IN.raw. That PCM has no clock and repeats
// stale data once the file is read, so only the first part of the take is compared.
#include "Engine/Core/AudioEngine.h"

#include "MixerTestSupport.h"
#include "RecordTestSupport.h"
#include "ScriptedDialogs.h"

#include "Engine/Core/EngineGlobals.h"
#include "Engine/Devices/AudioDevices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

using namespace MixerTest;
using namespace RecordTest;

namespace {

// A minute: the clockless device reads far faster than real time.
constexpr uint64_t kInputFrames = 60 * 44100;

class RecordDevice : public MixerFixture {
protected:
    void SetUp() override
    {
        MixerFixture::SetUp();
        std::ofstream(home.File(".asoundrc")) << "pcm.!default { type file; slave.pcm null; file \""
                                             << home.File("OUT.raw") << "\"; infile \"" << home.File("IN.raw")
                                             << "\"; format raw }\n";
        // Float32 stereo frames of the place signal.
        std::vector<float> input(2 * kInputFrames);
        for (uint64_t i = 0; i < kInputFrames; ++i)
            PlaceSignal(i, &input[2 * i], 2);
        std::ofstream(home.File("IN.raw"), std::ios::binary)
            .write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size() * sizeof(float)));
        setenv("HOME", home.Path().c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        AudioEngine::SetStreamFactory(nullptr);
        RunAudioAlways() = false;
    }
    void TearDown() override
    {
        AudioDevices::Get().Clear();
        MixerFixture::TearDown();
    }
    TempDir home;
};

TEST_F(RecordDevice, ATakeFromTheCaptureDeviceIsItsInput)
{
    ScriptedDialogs dialogs;
    Track* track = AddTrack(Track::kRecord);
    const std::string path = dir.File("device.wav");
    AudioFile* file = nullptr;
    {
        AudioEngine engine;
        ASSERT_TRUE(engine.Create());
        const UString input = AudioDevices::GetDisplayName(UString("default"));
        ASSERT_GE(AudioDevices::Get().FindDevice(UString("default"), 2), 0);
        track->SetInput(input);
        file = PrepareTake(track, path, 2, 44100, 2, 0);
        files.push_back(file);
        ASSERT_TRUE(engine.EnableTrackStream(0, true, -1));
        AudioEngine::TrackStream* stream = engine.FindTrackStream(0, false);
        ASSERT_NE(stream, nullptr);
        ASSERT_NE(stream->mux, nullptr);
        ASSERT_TRUE(engine.RouteTrackInput(0, 2));
        ASSERT_TRUE(engine.CanRecord());
        ASSERT_TRUE(engine.StartRecord(0));
        EXPECT_EQ(stream->mux->GetChannels(), 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        engine.Stop();
        engine.Close();
    }
    uint64_t frames = file->GetFrameCount();
    ASSERT_GT(frames, 4096u);
    auto* reader = new AudioFile(UString(path.c_str()), 0, 2);
    std::vector<int16_t> samples(2 * 4096);
    ASSERT_EQ(reader->Read(samples.data(), 4096, 0), 4096u);
    reader->Release();
    // The device's blocks do not keep the signal's zero sums: the DC removal moves it by a step
    // or two of 16 bits.
    const int64_t place = FindPlace(samples.data(), 4096, kInputFrames, 3);
    ASSERT_GE(place, 0);
    EXPECT_EQ(CountMismatches(samples.data(), 4096, uint64_t(place), 3), 0u);
    EXPECT_EQ(std::system(("soxi '" + path + "' > /dev/null").c_str()), 0);
}

} // namespace
