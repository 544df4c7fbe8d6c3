// The device stream on a real ALSA device: the default PCM of a HOME of the test's own, a file
// plug-in over the null device that writes what is played to OUT.raw and plays IN.raw as input.
// The null device has no clock, so callbacks come as fast as the machine allows.
#include "Engine/Devices/AudioDevices.h"
#include "Engine/Devices/AudioStreamPA.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace {

// The counters are atomic because the stream's callback changes them while the test thread polls
// them. The sample values used here are exact in binary floating point, so they can be compared
// with ==.
class ConstantClient : public AudioStream::Client {
public:
    std::atomic<uint64_t> rendered{0};
    std::atomic<uint64_t> capturedFrames{0};
    std::atomic<int> capturedPattern{0};
    bool Render(AudioStream*, float* output, uint64_t frames) override
    {
        for (uint64_t i = 0; i < frames; ++i) {
            output[i * 2] = 0.25f;
            output[i * 2 + 1] = -0.5f;
        }
        rendered += frames;
        return true;
    }
    bool Capture(AudioStream* stream, float* input, uint64_t frames, double) override
    {
        const int channels = stream->GetChannels();
        // Looks at the first channel only, so each frame counts once at most.
        for (uint64_t i = 0; i < frames; ++i)
            if (input[i * channels] == 0.125f)
                capturedPattern++;
        capturedFrames += frames;
        return true;
    }
};

class DeviceStream : public testing::Test {
protected:
    static TempDir* home;

    // Runs once, before the first test of the suite. alsa-lib looks for .asoundrc under HOME, so
    // the files and the variable must be in place before a stream touches the device.
    static void SetUpTestSuite()
    {
        home = new TempDir;
        std::ofstream(home->File(".asoundrc")) << "pcm.!default { type file; slave.pcm null; file \""
                                              << home->File("OUT.raw") << "\"; infile \"" << home->File("IN.raw")
                                              << "\"; format raw }\n";
        // Input: float32 stereo frames of 0.125.
        std::vector<float> input(2 * 48000, 0.125f);
        // One second of stereo at 48000 Hz. The temporary stream closes at the end of the
        // statement, so the file is complete before it is used.
        std::ofstream(home->File("IN.raw"), std::ios::binary)
            .write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size() * sizeof(float)));
        setenv("HOME", home->Path().c_str(), 1);
        // Keeps the JACK client library from launching a server when PortAudio probes its host
        // APIs.
        setenv("JACK_NO_START_SERVER", "1", 1);
    }
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }
    void TearDown() override { AudioDevices::Get().Clear(); }

    // Polls every 10 ms for up to 500 rounds, about 5 seconds. The condition is asked once more at
    // the end, so one that comes true during the last sleep still counts.
    template <typename Done>
    static bool WaitFor(Done done)
    {
        for (int i = 0; i < 500 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }
};

TempDir* DeviceStream::home = nullptr;

} // namespace

TEST_F(DeviceStream, RenderedSamplesReachTheDevice)
{
    ConstantClient client;
    {
        // The inner block destroys the stream before OUT.raw is read, so the file is no longer
        // being written.
        AudioStreamPA stream(&client, 44100, 8192, true, AudioStreamPA::kOutput, true);
        stream.UpdateDevices();
        AudioDevices& devices = AudioDevices::Get();
        // The second argument selects the direction: 1 for output here, 2 for input in the other
        // test.
        const int index = devices.FindDevice("default", 1);
        ASSERT_GE(index, 0);
        EXPECT_EQ(devices.GetChannelCount(index, 1), AudioDevices::kMaxChannels);
        ASSERT_TRUE(stream.Initialize(index, -1, 0, 0));
        // The device offers kMaxChannels, but pair 0 needs only the first two.
        EXPECT_EQ(stream.GetOpenedOutputChannels(), 2);
        ASSERT_TRUE(stream.Start());
        EXPECT_TRUE(WaitFor([&] { return client.rendered.load() >= 44100; }));
        EXPECT_TRUE(stream.IsActive());
        EXPECT_GT(stream.GetPosition(), 0u);
        EXPECT_TRUE(stream.Stop());
        EXPECT_FALSE(stream.IsActive());
    }

    // After PortAudio's initial silence, every frame is what the client rendered.
    std::ifstream in(home->File("OUT.raw"), std::ios::binary);
    std::vector<float> samples;
    float pair[2];
    // Reads whole frames of two floats, so an incomplete frame at the end of the file is dropped.
    while (in.read(reinterpret_cast<char*>(pair), sizeof(pair)))
        samples.insert(samples.end(), pair, pair + 2);
    size_t first = 0;
    // Steps by frames, so first stays on a left sample. The client's left value is 0.25, so the
    // first nonzero one marks the start of its audio.
    while (first < samples.size() && samples[first] == 0.0f)
        first += 2;
    // Guards the loop below, which checks 2048 samples, that is 1024 frames.
    ASSERT_LT(first + 2048, samples.size());
    for (size_t i = first; i < first + 2048; i += 2) {
        ASSERT_EQ(samples[i], 0.25f) << i;
        ASSERT_EQ(samples[i + 1], -0.5f) << i;
    }

    // sox reads it as raw float32 stereo.
    const std::string command = "sox -t raw -r 44100 -e floating-point -b 32 -c 2 '" + home->File("OUT.raw")
        + "' -t raw -e signed-integer -b 16 '" + home->File("OUT16.raw") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream converted(home->File("OUT16.raw"), std::ios::binary);
    std::vector<int16_t> ints((std::istreambuf_iterator<char>(converted)), {});
    (void)ints;
    converted.clear();
    // first counts samples, and a converted sample takes 2 bytes, so first * 2 is the byte offset
    // of the same frame.
    converted.seekg(std::streamoff(first * 2));
    int16_t frame[2];
    ASSERT_TRUE(converted.read(reinterpret_cast<char*>(frame), sizeof(frame)));
    // Full scale is 32768 for 16 bits: 0.25 gives 8192 and -0.5 gives -16384. The tolerance of 1
    // allows for rounding in the conversion.
    EXPECT_NEAR(frame[0], 8192, 1);
    EXPECT_NEAR(frame[1], -16384, 1);
}

TEST_F(DeviceStream, InputReachesTheClient)
{
    ConstantClient client;
    AudioStreamPA stream(&client, 48000, 8192, true, AudioStreamPA::kInput, true);
    stream.UpdateDevices();
    const int index = AudioDevices::Get().FindDevice("default", 2);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(stream.Initialize(-1, index, 0, 0));
    EXPECT_EQ(stream.GetChannels(), 2);
    EXPECT_EQ(stream.GetOpenedInputChannels(), 2);
    ASSERT_TRUE(stream.Start());
    // 1000 matching frames show that the contents of IN.raw arrive, not just that the callback
    // runs.
    EXPECT_TRUE(WaitFor([&] { return client.capturedPattern.load() >= 1000; }));
    stream.Stop();
    EXPECT_DOUBLE_EQ(stream.GetInputVolume(0, 2, 0), 1.0); // the file device has no mixer
}
