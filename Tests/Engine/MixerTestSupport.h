// Helpers of the mixer and voice tests: constant and ramp WAV files written with AudioFile into
// the test's own folder, a session whose tracks the test sets up (emptied again at the end), and
// effect chains of the plug-in tests' counting effects.
#pragma once

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Dsp/MeterHistory.h"
#include "Effects/EffectGlobals.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Effects/TestEffects.h"
#include "Engine/Mixer/EngineFlags.h"
#include "Foundation/Audio/MeterMode.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Track.h"
#include "SessionTracks.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace MixerTest {

// A finished 16-bit WAV file whose frames are sample(frame, channel), opened for reading.
inline AudioFile* MakeFile(const std::string& path, uint64_t frames, const std::function<int16_t(uint64_t, int)>& sample,
    uint32_t channels = 2, uint64_t rate = 44100)
{
    auto* writer = new AudioFile(UString(path.c_str()), frames, false, channels, rate, 2);
    EXPECT_TRUE(writer->IsOK()) << path;
    std::vector<int16_t> data(size_t(frames * channels));
    for (uint64_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c)
            data[size_t(i * channels + c)] = sample(i, int(c));
    writer->Write(data.data(), frames, 0);
    writer->EndWrite(UString());
    writer->Release();
    auto* file = new AudioFile(UString(path.c_str()), 0, int(channels));
    EXPECT_EQ(file->GetSampleRate(), int(rate)) << path;
    return file;
}

inline AudioFile* MakeConstant(const std::string& path, uint64_t frames, int16_t value, uint32_t channels = 2,
    uint64_t rate = 44100)
{
    return MakeFile(path, frames, [value](uint64_t, int) { return value; }, channels, rate);
}

// The current session holds the test's tracks; the meter channel of the master is registered as
// the engine does. Everything process-wide the mixer reads is put back at the end.
class MixerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dispatcher::SetWakeUp([] { });
        Dispatcher::Get();
        Session::GetCurrent()->SetSampleRate(44100);
        ClearTracks();
        MeterHistory::Get().Reset();
        MeterHistory::Get().Register(-1, &masterMeter[0], &masterMeter[1], &masterMeter[2], &masterMeter[3]);
        ApplyMeterMode(2);
        ReversePlayback() = false;
        EngineRecording() = false;
        EnginePunchInFrame() = 0;
    }
    void TearDown() override
    {
        ClearTracks();
        for (AudioFile* file : files)
            file->Release();
        // The meter channel points into this fixture: later tests of the same process must not
        // reach it.
        MeterHistory::Get().Unregister(-1, &masterMeter[0]);
        ApplyMeterMode(0);
        GetMeterModeFlags().ballistic = true;
        Dispatcher::Get()->ProcessQueue(0);
        Dispatcher::Destroy();
    }

    static void ClearTracks() { ClearSessionTracks(); }

    Track* AddTrack(uint32_t flags = 0) { return AddSessionTrack("Track", flags); }

    AudioFile* Constant(const char* name, uint64_t frames, int16_t value, uint32_t channels = 2)
    {
        files.push_back(MakeConstant(dir.File(name), frames, value, channels));
        return files.back();
    }

    // A region over the whole file at startMs, owned by the track.
    static Region* AddRegion(Track* track, AudioFile* file, int startMs)
    {
        auto* region = new Region(track->GetNumber(), file, startMs);
        track->push_back(region);
        return region;
    }

    // A chain of one counting gain effect (gain 1) with the given latency.
    N::Ref<PluginCollection> MakeChain(int32_t latency)
    {
        TestEffects::EffectSpec spec;
        spec.initialDelay = latency;
        N::Ref<PluginCollection> chain(new PluginCollection);
        N::Ref<Plugin> plugin(new Plugin(TestEffects::TestEffect::Create(spec, log), uint32_t(spec.uniqueID), UString()));
        plugin->SetParameter(0, 0.5f);
        plugin->SetParameter(1, 0.0f);
        N::Property slot(0);
        plugin->SetValue(UString("Id"), &slot);
        chain->Add(plugin.get());
        return chain;
    }

    TempDir dir;
    std::vector<AudioFile*> files;
    std::shared_ptr<TestEffects::EffectLog> log = std::make_shared<TestEffects::EffectLog>();
    double masterMeter[4] = { 0, 0, 0, 0 };
};

} // namespace MixerTest
