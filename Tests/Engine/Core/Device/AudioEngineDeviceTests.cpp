// The engine on a real ALSA device: the default PCM of a HOME of the test's own, a file plug-in
// over the null device that writes what is played to OUT.raw. The null device has no clock, so
// this proves the path from the session to the device, not its timing.
#include "Engine/Core/AudioEngine.h"

#include "MixerTestSupport.h"
#include "ScriptedDialogs.h"

#include "Engine/Core/EngineGlobals.h"
#include "Engine/Devices/AudioDevices.h"
#include "Engine/Mixer/AudioMixer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

using namespace MixerTest;

namespace {

class AudioEngineDevice : public MixerFixture {
protected:
    void SetUp() override
    {
        MixerFixture::SetUp();
        std::ofstream(home.File(".asoundrc")) << "pcm.!default { type file; slave.pcm null; file \""
                                             << home.File("OUT.raw") << "\"; format raw }\n";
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

TEST_F(AudioEngineDevice, SessionPlaysThroughThePortAudioStream)
{
    ScriptedDialogs dialogs;
    AddRegion(AddTrack(), Constant("c.wav", 88200, 8192), 0);
    float expected[2];
    {
        AudioMixer offline(2);
        double frame[2 * AudioMixer::kBlockFrames];
        // Past the first blocks, where the mix has settled on the constant.
        for (uint64_t at = 0; at < 10 * AudioMixer::kBlockFrames; at += AudioMixer::kBlockFrames)
            offline.ReadDouble(frame, AudioMixer::kBlockFrames, int64_t(at));
        expected[0] = float(frame[0]);
        expected[1] = float(frame[1]);
        ASSERT_NE(expected[0], 0.0f);
    }
    {
        AudioEngine engine;
        ASSERT_TRUE(engine.Create());
        ASSERT_NE(engine.GetStream(), nullptr);
        ASSERT_TRUE(engine.Play(0, 0, 0, false));
        EXPECT_TRUE(engine.IsPlaying());
        for (int i = 0; i < 300 && engine.GetPlayPosition() < 22050; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(engine.GetPlayPosition(), 22050);
        engine.Stop();
        engine.Close();
    }
    std::ifstream in(home.File("OUT.raw"), std::ios::binary);
    float pair[2];
    uint64_t matching = 0;
    while (in.read(reinterpret_cast<char*>(pair), sizeof(pair)))
        if (pair[0] == expected[0] && pair[1] == expected[1])
            ++matching;
    EXPECT_GE(matching, 4096u);
}

} // namespace
