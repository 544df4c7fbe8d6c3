// The device stream over a fake PortAudio: device layouts the test machine does not have.
#include "Engine/Core/EngineMonitor.h"
#include "Engine/Devices/AudioDevices.h"
#include "Engine/Devices/AudioStreamPA.h"
#include "Engine/Devices/PortAudioCalls.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Before the fake is installed only name, outs, ins and rate matter; FakeCalls then fills info
// from them.
struct FakeDevice {
    std::string name;
    int outs, ins;
    double rate;
    PaDeviceInfo info{};
};

struct FakePortAudio {
    std::vector<FakeDevice> devices;
    PaDeviceIndex defaultOutput = 0;
    PaDeviceIndex defaultInput = paNoDevice;
    std::vector<double> acceptedRates = { 44100, 48000 };
    std::vector<double> openedRates;
    PaStreamParameters input{}, output{};
    bool hasInput = false, hasOutput = false;
    bool running = false;
    PaStreamCallback* callback = nullptr;
    void* user = nullptr;

    // The replacement functions capture nothing, so they reach the current test's fake through
    // this one pointer. It is null outside the lifetime of a FakeCalls.
    static FakePortAudio*& Current()
    {
        static FakePortAudio* current = nullptr;
        return current;
    }
};

// Only its address matters: OpenStream hands it out as a non-null stream handle, and no fake call
// looks behind it.
int g_handle;

// Swaps the global table of PortAudio calls for functions that answer from the given fake, for as
// long as the object lives. The fake is held by pointer and must outlive it.
class FakeCalls {
public:
    explicit FakeCalls(FakePortAudio& fake)
        : m_saved(GetPortAudioCalls())
    {
        FakePortAudio::Current() = &fake;
        for (FakeDevice& d : fake.devices) {
            // info.name borrows the string's buffer, so a change to the device list needs a new
            // FakeCalls to set these pointers again.
            d.info.name = d.name.c_str();
            d.info.maxOutputChannels = d.outs;
            d.info.maxInputChannels = d.ins;
            d.info.defaultSampleRate = d.rate;
            d.info.defaultLowOutputLatency = 0.01;
            d.info.defaultLowInputLatency = 0.01;
        }
        PortAudioCalls& pa = GetPortAudioCalls();
        pa.Initialize = [] { return PaError(paNoError); };
        pa.Terminate = [] { return PaError(paNoError); };
        pa.GetDeviceCount = [] { return PaDeviceIndex(FakePortAudio::Current()->devices.size()); };
        pa.GetDefaultOutputDevice = [] { return FakePortAudio::Current()->defaultOutput; };
        pa.GetDefaultInputDevice = [] { return FakePortAudio::Current()->defaultInput; };
        pa.GetDeviceInfo = [](PaDeviceIndex i) -> const PaDeviceInfo* {
            auto& devices = FakePortAudio::Current()->devices;
            // An index outside the list, paNoDevice included, yields null as in PortAudio. The
            // sign is tested before the cast to size_t, which would turn -1 into a huge number.
            return i >= 0 && size_t(i) < devices.size() ? &devices[i].info : nullptr;
        };
        pa.HostApiTypeIdToHostApiIndex = [](PaHostApiTypeId) { return PaHostApiIndex(paHostApiNotFound); };
        pa.OpenStream = [](PaStream** stream, const PaStreamParameters* in, const PaStreamParameters* out, double rate,
                            unsigned long, PaStreamFlags, PaStreamCallback* callback, void* user) {
            FakePortAudio& fake = *FakePortAudio::Current();
            // Recorded before the rate is judged, so a test can see refused attempts as well as
            // the one that succeeded.
            fake.openedRates.push_back(rate);
            if (std::find(fake.acceptedRates.begin(), fake.acceptedRates.end(), rate) == fake.acceptedRates.end())
                return PaError(paInvalidSampleRate);
            // From here on the open succeeds. A refused open leaves the parameters and callback of
            // the last successful one in place.
            fake.hasInput = in != nullptr;
            fake.hasOutput = out != nullptr;
            if (in)
                fake.input = *in;
            if (out)
                fake.output = *out;
            // Tests call this pointer themselves in place of an audio thread, so each block is
            // processed synchronously and with a chosen size.
            fake.callback = callback;
            fake.user = user;
            *stream = &g_handle;
            return PaError(paNoError);
        };
        pa.StartStream = [](PaStream*) {
            FakePortAudio& fake = *FakePortAudio::Current();
            // Refuses a second start without a stop in between, which SecondStartFailsSilently
            // relies on.
            if (fake.running)
                return PaError(paStreamIsNotStopped);
            fake.running = true;
            return PaError(paNoError);
        };
        pa.StopStream = [](PaStream*) {
            FakePortAudio::Current()->running = false;
            return PaError(paNoError);
        };
        pa.CloseStream = [](PaStream*) { return PaError(paNoError); };
        pa.IsStreamActive = [](PaStream*) { return PaError(FakePortAudio::Current()->running ? 1 : 0); };
        pa.GetLastHostErrorInfo = []() -> const PaHostErrorInfo* { return nullptr; };
        pa.GetErrorText = [](PaError) { return "Invalid sample rate"; };
    }
    ~FakeCalls()
    {
        // Streams are locals of the test bodies and die before the fixture's members, so their
        // destructors still run against the fake calls.
        GetPortAudioCalls() = m_saved;
        FakePortAudio::Current() = nullptr;
    }

private:
    PortAudioCalls m_saved;
};

// Renders left = 0.5 + frame / 1000 and right = -left; keeps what it captured.
class TestClient : public AudioStream::Client {
public:
    std::vector<float> captured;
    // Carries the ramp on from one Render call to the next, so a block rendered in several pieces
    // shows a jump if a piece is lost or repeated.
    uint64_t rendered = 0;
    bool Render(AudioStream*, float* output, uint64_t frames) override
    {
        for (uint64_t i = 0; i < frames; ++i) {
            output[i * 2] = 0.5f + float(rendered + i) / 1000.0f;
            output[i * 2 + 1] = -output[i * 2];
        }
        rendered += frames;
        return true;
    }
    bool Capture(AudioStream* stream, float* input, uint64_t frames, double) override
    {
        // The length follows the stream's channel count, not the number of channels opened on the
        // device, which can be larger.
        captured.insert(captured.end(), input, input + frames * stream->GetChannels());
        return true;
    }
};

// Plays the part of PortAudio's audio thread for one block without status flags. A stream must
// have been opened first, or callback is null. The ASSERT leaves only this helper, not the calling
// test.
void RunCallback(FakePortAudio& fake, const float* input, float* output, unsigned long frames)
{
    PaStreamCallbackTimeInfo time{};
    ASSERT_EQ(fake.callback(input, output, frames, &time, 0, fake.user), int(paContinue));
}

// Members are destroyed in reverse order, so calls puts the real table back while fake still
// exists.
class StreamFixture : public testing::Test {
protected:
    FakePortAudio fake;
    std::unique_ptr<FakeCalls> calls;
    TestClient client;

    void Use(std::vector<FakeDevice> devices, PaDeviceIndex defaultOutput, PaDeviceIndex defaultInput = paNoDevice)
    {
        fake.devices = std::move(devices);
        fake.defaultOutput = defaultOutput;
        fake.defaultInput = defaultInput;
        // The old object has to go before the new one is built. Otherwise the new one would save
        // the fake table as the original, and the old one's destructor would then undo the new
        // installation and null the current pointer.
        calls.reset();
        calls = std::make_unique<FakeCalls>(fake);
        // This stream serves only to scan. The records it finds go into the shared AudioDevices
        // object and remain there after the scanner is gone, which is why TearDown clears them.
        AudioStreamPA scanner(&client, 44100, 8192, true, AudioStreamPA::kOutput, false);
        scanner.UpdateDevices();
    }
    void TearDown() override { AudioDevices::Get().Clear(); }
};

} // namespace

TEST_F(StreamFixture, ScanNamesRepeatsAndMarksDefaults)
{
    // The last two arguments make device 1 the default output and device 2 the default input; the
    // expected flags are 0x10 for the former and 0x20 for the latter.
    Use({ { "Card", 2, 2, 48000 }, { "Card", 8, 0, 44100 }, { "Mic", 0, 1, 48000 } }, 1, 2);
    AudioDevices& devices = AudioDevices::Get();
    ASSERT_EQ(devices.GetCount(), 3u);
    EXPECT_EQ(devices.GetRecord(0)->name, "Card");
    EXPECT_EQ(devices.GetRecord(0)->outputIndex, 0);
    EXPECT_EQ(devices.GetRecord(0)->inputIndex, 0);
    // Two devices share the name "Card", so the second is told apart by a number.
    EXPECT_EQ(devices.GetRecord(1)->name, "Card:2");
    EXPECT_EQ(devices.GetRecord(1)->flags, 0x10u);
    EXPECT_EQ(devices.GetRecord(1)->outs, 8);
    EXPECT_EQ(devices.GetRecord(1)->sampleRate, 44100);
    EXPECT_EQ(devices.GetRecord(2)->flags, 0x20u);
}

TEST_F(StreamFixture, EightChannelDeviceWithPairTwo)
{
    Use({ { "Eight", 8, 0, 48000 } }, 0);
    AudioStreamPA stream(&client, 44100, 8192, true, AudioStreamPA::kOutput, false);
    // The arguments are output device, input device, output pair and input pair. Pair 2 covers
    // channels 4 and 5, so 2 * (2 + 1) = 6 channels are opened, not all 8.
    ASSERT_TRUE(stream.Initialize(0, -1, 2, -1));
    EXPECT_EQ(stream.GetSampleRate(), 44100); // a device given by index keeps the stream's rate
    EXPECT_EQ(stream.GetChannels(), 2);
    EXPECT_EQ(stream.GetOutputPair(), 2);
    EXPECT_EQ(fake.output.channelCount, 6);
    // The 9.0 filling proves that the channels outside the pair are overwritten with silence and
    // not just left alone.
    std::vector<float> out(6 * 5000, 9.0f); // more frames than one staging piece
    RunCallback(fake, nullptr, out.data(), 5000);
    // Frames 4095 and 4096 lie on both sides of a piece boundary. The ramp must run on across it:
    // frame 4096 expects 0.5 + 4.096 = 4.596 on the left.
    for (int frame : { 0, 4095, 4096, 4999 }) {
        const float* f = &out[frame * 6];
        EXPECT_EQ(f[0], 0.0f);
        EXPECT_EQ(f[3], 0.0f);
        EXPECT_FLOAT_EQ(f[4], 0.5f + frame / 1000.0f) << frame;
        EXPECT_FLOAT_EQ(f[5], -(0.5f + frame / 1000.0f)) << frame;
    }
    EXPECT_EQ(stream.GetPosition(), 5000u);
}

TEST_F(StreamFixture, PairsBeyondTheDeviceUseItsFirstChannels)
{
    Use({ { "Two", 2, 0, 48000 } }, 0);
    AudioStreamPA stream(&client, 44100, 8192, true, AudioStreamPA::kOutput, false);
    // Pair 1 would need channels 2 and 3, which a two-channel device lacks, so pair 0 is expected.
    ASSERT_TRUE(stream.Initialize(0, -1, 1, -1));
    EXPECT_EQ(stream.GetOutputPair(), 0);
    EXPECT_EQ(fake.output.channelCount, 2);

    // The stored pair when none is given.
    Use({ { "Eight", 8, 0, 48000 } }, 0);
    AudioDevices::Get().CheckDevices();
    AudioDevices::Get().SetSelectedChannel(0, 1, 3);
    // With -1 as the pair, the stored pair 3 applies: channels 6 and 7, hence 8 opened channels.
    ASSERT_TRUE(stream.Initialize(0, -1, -1, -1));
    EXPECT_EQ(stream.GetOutputPair(), 3);
    EXPECT_EQ(fake.output.channelCount, 8);
}

TEST_F(StreamFixture, MonoOutputGetsTheMeanOfLeftAndRight)
{
    Use({ { "Mono", 1, 0, 22050 } }, 0);
    // The fake takes only 44100 and 48000 by default, so the device's own rate must be added
    // before the stream opens.
    fake.acceptedRates.push_back(22050);
    AudioStreamPA stream(&client, 44100, 8192, true, AudioStreamPA::kOutput, false);
    // Here the device is the default one (-1), and its 22050 replaces the 44100 asked for, unlike
    // with a device given by index.
    ASSERT_TRUE(stream.Initialize(-1, -1, 0, 0));
    EXPECT_EQ(stream.GetSampleRate(), 22050);
    EXPECT_EQ(stream.GetChannels(), 1);
    EXPECT_EQ(fake.openedRates.back(), 22050);
    class Sides : public AudioStream::Client {
    public:
        bool Render(AudioStream*, float* out, uint64_t frames) override
        {
            for (uint64_t i = 0; i < frames; ++i) {
                // The client writes stereo even for a mono device. The mean (0.75 + 0.25) / 2 =
                // 0.5 differs from either side and from the sum, so picking one channel or merely
                // adding would be noticed.
                out[i * 2] = 0.75f;
                out[i * 2 + 1] = 0.25f;
            }
            return true;
        }
        bool Capture(AudioStream*, float*, uint64_t, double) override { return true; }
    } sides;
    AudioStreamPA mono(&sides, 44100, 8192, true, AudioStreamPA::kOutput, false);
    // Opening this second stream replaces the callback held by the fake, so the block below goes
    // to mono and not to the first stream.
    ASSERT_TRUE(mono.Initialize(-1, -1, 0, 0));
    std::vector<float> out(64, 9.0f);
    RunCallback(fake, nullptr, out.data(), 64);
    for (float sample : out)
        ASSERT_FLOAT_EQ(sample, 0.5f);
}

TEST_F(StreamFixture, DuplexRetriesAtTheOutputDevicesRate)
{
    Use({ { "Out", 2, 0, 48000 }, { "In", 0, 2, 96000 } }, 0, 1);
    fake.acceptedRates = { 48000 };
    AudioStreamPA stream(&client, 44100, 8192, true, AudioStreamPA::kDuplex, false);
    LogCapture log;
    ASSERT_TRUE(stream.Initialize(0, -1, 0, 0));
    // The stream's own rate is tried first, then the output device's 48000; the input device's
    // 96000 is not tried.
    EXPECT_EQ(fake.openedRates, (std::vector<double>{ 44100, 48000 }));
    EXPECT_EQ(stream.GetSampleRate(), 48000);
    EXPECT_TRUE(fake.hasInput);
    // A first refusal that the retry makes good must leave nothing in the log.
    EXPECT_TRUE(log.entries.empty());

    fake.acceptedRates = { 192000 };
    EXPECT_FALSE(stream.Initialize(0, -1, 0, 0));
    // The hexadecimal number is paInvalidSampleRate, -9997, printed as 32 unsigned bits.
    EXPECT_TRUE(log.Contains("Audio: Failed to initialize (0xffffd8f3: Invalid sample rate)."));
}

TEST_F(StreamFixture, NoOutputDevice)
{
    Use({ { "In", 0, 2, 48000 } }, paNoDevice, 0);
    AudioStreamPA stream(&client, 44100, 8192, true, AudioStreamPA::kOutput, false);
    LogCapture log;
    EXPECT_FALSE(stream.Initialize(-1, -1, 0, 0));
    EXPECT_TRUE(log.Contains("Audio: No output device."));
    EXPECT_FALSE(stream.Start());
    EXPECT_EQ(stream.GetPosition(), 0u);
}

TEST_F(StreamFixture, SecondStartFailsSilently)
{
    Use({ { "Out", 2, 0, 48000 } }, 0);
    AudioStreamPA stream(&client, 44100, 8192, true, AudioStreamPA::kOutput, false);
    ASSERT_TRUE(stream.Initialize(-1, -1, 0, 0));
    LogCapture log;
    EXPECT_TRUE(stream.Start());
    EXPECT_TRUE(stream.IsActive());
    EXPECT_FALSE(stream.Start());
    EXPECT_TRUE(log.entries.empty());
    EXPECT_TRUE(stream.Stop());
    EXPECT_FALSE(stream.IsActive());
}

TEST_F(StreamFixture, InputOnlyPairComesFromItsChannels)
{
    Use({ { "Out", 2, 0, 48000 }, { "Vocaster Two USB (hw:3,0)", 0, 8, 48000 } }, 0, 1);
    AudioStreamPA stream(&client, 44100, 8192, true, AudioStreamPA::kInput, false);
    // Input pair 1 covers channels 2 and 3, so 4 channels are opened.
    ASSERT_TRUE(stream.Initialize(-1, 1, 0, 1));
    EXPECT_FALSE(stream.IsInputVolumeAllowed());
    EXPECT_EQ(stream.GetSampleRate(), 48000);
    EXPECT_EQ(fake.input.channelCount, 4);
    EXPECT_FALSE(fake.hasOutput);
    EXPECT_EQ(stream.GetChannels(), 2);
    std::vector<float> in(4 * 3);
    // Each sample holds its own index. With 4 channels the frames are 0-3, 4-7 and 8-11, and
    // channels 2 and 3 of them are 2, 3, 6, 7, 10, 11.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = float(i);
    RunCallback(fake, in.data(), nullptr, 3);
    EXPECT_EQ(client.captured, (std::vector<float>{ 2, 3, 6, 7, 10, 11 }));
    EXPECT_DOUBLE_EQ(stream.GetInputVolume(0, 2, 0), 1.0); // no such card here
}

// Only an output underflow or an input overflow reported by the device counts as a dropout.
TEST_F(StreamFixture, DropoutsCountUnderflowsAndOverflowsOnly)
{
    Use({ { "Card", 2, 2, 48000 } }, 0);
    AudioStreamPA stream(&client, 48000, 8192, true, AudioStreamPA::kOutput, false);
    ASSERT_TRUE(stream.Initialize(0, -1, 0, -1));
    const struct {
        PaStreamCallbackFlags flags;
        uint32_t counted;
    } cases[] = {
        { 0, 0 },
        { paOutputUnderflow, 1 },
        { paInputOverflow, 1 },
        { paOutputUnderflow | paInputOverflow, 1 },
        { paInputUnderflow, 0 },
        { paOutputOverflow, 0 },
        { paPrimingOutput, 0 },
    };
    std::vector<float> out(2 * 64);
    PaStreamCallbackTimeInfo time{};
    for (const auto& c : cases) {
        // The counter is shared by the whole process, so it is zeroed before each case and again
        // at the end for later tests.
        DropoutCount() = 0;
        ASSERT_EQ(fake.callback(nullptr, out.data(), 64, &time, c.flags, fake.user), int(paContinue));
        EXPECT_EQ(DropoutCount().load(), c.counted) << c.flags;
        EXPECT_EQ(ReadEngineMonitor("").dropouts, c.counted) << c.flags;
    }
    DropoutCount() = 0;
}

// The callback's own time over the block's duration: a client that takes 20 ms for a 10 ms
// block raises the load at once above 1; fast blocks afterwards lower it by 10 % steps only.
TEST_F(StreamFixture, CallbackLoadRisesAtOnceAndFallsSlowly)
{
    Use({ { "Card", 2, 2, 48000 } }, 0);
    // The local object named client hides the fixture's member of that name in the rest of this
    // test.
    class Slow : public AudioStream::Client {
    public:
        bool Render(AudioStream*, float* out, uint64_t frames) override
        {
            std::fill(out, out + frames * 2, 0.0f);
            if (slow)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return true;
        }
        bool Capture(AudioStream*, float*, uint64_t, double) override { return true; }
        bool slow = true;
    } client;
    AudioStreamPA stream(&client, 48000, 8192, true, AudioStreamPA::kOutput, false);
    ASSERT_TRUE(stream.Initialize(0, -1, 0, -1));
    AudioCallbackLoad() = 0;
    // 480 stereo frames at 48000 Hz last 10 ms.
    std::vector<float> out(2 * 480);
    PaStreamCallbackTimeInfo time{};
    fake.callback(nullptr, out.data(), 480, &time, 0, fake.user);
    const double high = AudioCallbackLoad().load();
    // sleep_for waits at least the 20 ms asked for, so the load is 20 / 10 = 2.0 or more, and only
    // a lower bound can be tested.
    EXPECT_GE(high, 2.0);
    EXPECT_DOUBLE_EQ(ReadEngineMonitor("").loads[4], high);
    client.slow = false;
    fake.callback(nullptr, out.data(), 480, &time, 0, fake.user);
    const double after = AudioCallbackLoad().load();
    EXPECT_LT(after, high);
    // One fast block may take off a tenth at most: from 2.0 the load falls no lower than 1.8.
    EXPECT_GE(after, 0.9 * high);
    AudioCallbackLoad() = 0;
}
