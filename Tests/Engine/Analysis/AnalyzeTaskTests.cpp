// Loudness analysis of files and regions written by the tests, the levelling of files already
// measured, the results for a target element and the profiling requests.
#include "Engine/Analysis/AnalyzeTask.h"

#include "Effects/Builtin/QuillstoneFFT.h"
#include "Effects/Loudness/QuillstoneLU.h"
#include "Engine/Transport/CommandCenter.h"
#include "Foundation/Tasks/TaskManager.h"
#include "MixerTestSupport.h"
#include "ObjectModel/Elements/Element.h"

#include <wx/utils.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Report {
    Object* object;
    int64_t context;
    float loudness;
    float dynamics;
};

class RecordingListener : public Analyzer::Listener {
public:
    ~RecordingListener() = default;
    void OnLoudness(Object* object, int64_t context, float loudness, float dynamics) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        reports.push_back({ object, context, loudness, dynamics });
    }
    void OnAnalyzeStatus(Track* track, Plugin* profiler, int mode) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        statusTrack = track;
        statusProfiler = profiler;
        statusMode = mode;
    }
    std::vector<Report> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Report> out;
        out.swap(reports);
        return out;
    }

    std::mutex mutex;
    std::vector<Report> reports;
    Track* statusTrack = nullptr;
    Plugin* statusProfiler = nullptr;
    int statusMode = 0;
};

// A 1 kHz sine at a level in dBFS, switched off in every second half-second when gated.
int16_t Tone(uint64_t frame, double dbfs, uint64_t rate, bool gated)
{
    if (gated && (frame * 2 / rate) % 2 == 1)
        return 0;
    const double amplitude = std::pow(10.0, dbfs / 20.0) * 32767.0;
    return int16_t(std::lround(amplitude * std::sin(2 * M_PI * 1000.0 * double(frame) / double(rate))));
}

// What the meter reads of a file's frames in 1024-frame blocks.
void Measure(AudioFile* file, double* loudness, float* dynamics)
{
    QuillstoneLU meter;
    meter.setParameter(QuillstoneLU::kTruePeakOff, 1.0f);
    const uint64_t frames = file->GetFrameCount();
    std::vector<double> block(2048);
    for (uint64_t at = 0; at < frames; at += 1024) {
        const uint64_t n = file->ReadDouble(block.data(), std::min<uint64_t>(1024, frames - at), int64_t(at));
        meter.ProcessInterleaved(block.data(), n, 2);
    }
    *loudness = meter.getParameter(QuillstoneLU::kIntegrated);
    *dynamics = meter.getParameter(QuillstoneLU::kDynamics);
}

// Runs a task's steps on this thread until it ends; returns its last result.
double RunSteps(AnalyzeTask& task)
{
    double progress = 0;
    for (int i = 0; i < 1000000 && progress >= 0 && progress < 1.0; ++i)
        progress = task.Do();
    return progress;
}

class AnalyzeTaskTest : public MixerTest::MixerFixture {
protected:
    void SetUp() override
    {
        MixerFixture::SetUp();
        Analyzer::Aborted() = false;
    }
    void TearDown() override
    {
        for (int i = 0; i < 4000 && !TaskManager::Get()->IsEmpty(); ++i)
            wxMilliSleep(5);
        TaskManager::Shutdown();
        Dispatcher::Get()->ProcessQueue(0);
        AnalyzeTask::ReleaseCached(true);
        Dispatcher::Get()->ProcessQueue(0);
        MixerFixture::TearDown();
    }

    AudioFile* ToneFile(const char* name, double seconds, double dbfs, bool gated, uint32_t channels = 2)
    {
        const uint64_t rate = 44100;
        files.push_back(MixerTest::MakeFile(dir.File(name), uint64_t(seconds * double(rate)),
            [=](uint64_t i, int) { return Tone(i, dbfs, rate, gated); }, channels, rate));
        return files.back();
    }

    RecordingListener listener;
};

TEST_F(AnalyzeTaskTest, FilesAreMeasuredStoredToOneDecimalAndReportedCorrectedForDynamics)
{
    const struct {
        const char* name;
        double dbfs;
        bool gated;
        uint32_t channels;
    } cases[] = {
        { "steady.wav", -18.27, false, 2 },
        { "speechlike.wav", -18.27, true, 2 },
        { "mono.wav", -20.0, false, 1 },
    };
    for (const auto& c : cases) {
        AudioFile* file = ToneFile(c.name, 12, c.dbfs, c.gated, c.channels);
        file->SetLoudness(Region::kLoudnessUnmeasured);
        double expected = 0;
        float dynamics = 0;
        Measure(file, &expected, &dynamics);
        const float stored = float(double(int(expected * 10.0)) / 10.0);

        AnalyzeTask task(UString(c.name), file);
        EXPECT_EQ(task.GetText(), wxString("Analyzing: ") + c.name);
        EXPECT_EQ(RunSteps(task), 1.0) << c.name;
        EXPECT_FLOAT_EQ(file->GetLoudness(), stored) << c.name;
        EXPECT_FLOAT_EQ(file->GetDynamics(), dynamics) << c.name;
        const std::vector<Report> reports = listener.Take();
        ASSERT_EQ(reports.size(), 1u) << c.name;
        EXPECT_EQ(reports[0].object, file);
        EXPECT_EQ(reports[0].context, 0);
        // Dynamic material (the gated tone) reads the default correction of 2 dB quieter.
        EXPECT_EQ(dynamics > 0.35f, c.gated) << c.name << " " << dynamics;
        EXPECT_FLOAT_EQ(reports[0].loudness, c.gated ? stored - 2.0f : stored) << c.name;
    }
    // The steady stereo tone: -18.27 measured is stored as -18.2.
    EXPECT_FLOAT_EQ(files[0]->GetLoudness(), -18.2f);
    // A mono file is read on both channels.
    EXPECT_NEAR(files[2]->GetLoudness(), -20.0, 0.11);
}

TEST_F(AnalyzeTaskTest, ALongFileIsMeasuredOverItsMiddleFiveMinutes)
{
    // Ten minutes at 8 kHz (mono, to keep the file small): the outer parts are 6 dB quieter,
    // within the relative gate, so measuring them would lower the result.
    Session::GetCurrent()->SetSampleRate(8000);
    const uint64_t rate = 8000;
    files.push_back(MixerTest::MakeFile(dir.File("long.wav"), 600 * rate,
        [](uint64_t i, int) {
            const bool middle = i >= 150 * 8000 && i < 450 * 8000;
            return Tone(i, middle ? -20.0 : -26.0, 8000, false);
        },
        1, rate));
    AudioFile* file = files.back();
    AnalyzeTask task(UString("long"), file);
    EXPECT_EQ(RunSteps(task), 1.0);
    EXPECT_EQ(task.GetStart(), int64_t(150 * rate));
    EXPECT_EQ(task.GetLength(), int64_t(300 * rate));
    EXPECT_NEAR(file->GetLoudness(), -20.0, 0.11);
    Session::GetCurrent()->SetSampleRate(44100);
}

TEST_F(AnalyzeTaskTest, FilesAlreadyMeasuredAreReportedWithoutATask)
{
    const struct {
        float loudness;
        float dynamics;
        const char* metadata; // "Loudness" of the file's metadata, or null
        bool result;
        float reported;
    } cases[] = {
        { -20.0f, 0.1f, nullptr, true, -20.0f },
        { -20.0f, 0.5f, nullptr, true, -22.0f },
        { 0.0f, 0.0f, "-18.5", true, -18.5f },
        { -16.0f, 0.0f, "-18.5", true, -16.0f }, // the file's own value comes first
        { 0.0f, 0.0f, nullptr, false, 0 },
        { 0.0f, 0.0f, "0", false, 0 },
    };
    AudioFile* file = Constant("level.wav", 4410, 1000);
    for (const auto& c : cases) {
        file->SetLoudness(c.loudness);
        file->SetDynamics(c.dynamics);
        N::Ref<N::Element> metadata(new N::Element(UString("MetaData")));
        if (c.metadata) {
            const N::Property value(c.metadata);
            metadata->SetValue(UString("Loudness"), &value);
        }
        file->SetMetaData(c.metadata ? metadata.get() : nullptr);
        EXPECT_EQ(LevelRegion(UString("level"), file, 77), c.result) << c.loudness;
        EXPECT_TRUE(TaskManager::Get()->IsEmpty());
        const std::vector<Report> reports = listener.Take();
        ASSERT_EQ(reports.size(), c.result ? 1u : 0u) << c.loudness;
        if (c.result) {
            EXPECT_EQ(reports[0].object, file);
            EXPECT_EQ(reports[0].context, 77);
            EXPECT_FLOAT_EQ(reports[0].loudness, c.reported) << c.loudness;
        }
    }
    file->SetMetaData(nullptr);
    EXPECT_FALSE(LevelRegion(UString("none"), nullptr, 0));
}

TEST_F(AnalyzeTaskTest, AnUnmeasuredFileIsAnalysedInTheBackground)
{
    AudioFile* file = ToneFile("queued.wav", 3, -23.0, false);
    file->SetLoudness(Region::kLoudnessUnmeasured);
    Analyzer::Aborted() = true;
    EXPECT_TRUE(LevelRegion(UString("queued"), file, 5));
    EXPECT_FALSE(Analyzer::Aborted().load()); // a new request clears the abort flag
    for (int i = 0; i < 4000 && !TaskManager::Get()->IsEmpty(); ++i)
        wxMilliSleep(5);
    ASSERT_TRUE(TaskManager::Get()->IsEmpty());
    const std::vector<Report> reports = listener.Take();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].object, file);
    EXPECT_NEAR(file->GetLoudness(), -23.0, 0.11);
    Dispatcher::Get()->ProcessQueue(0); // the task's references come back to this thread
}

TEST_F(AnalyzeTaskTest, AbortedShortAndMissingFilesFail)
{
    AudioFile* shortFile = Constant("short.wav", 441, 1000); // 10 ms
    AnalyzeTask tooShort(UString("short"), shortFile);
    EXPECT_EQ(RunSteps(tooShort), -1);

    AudioFile* file = ToneFile("abort.wav", 2, -23.0, false);
    AnalyzeTask aborted(UString("abort"), file);
    Analyzer::Aborted() = true;
    EXPECT_TRUE(aborted.IsCancelled());
    EXPECT_EQ(aborted.Do(), -1);
    Analyzer::Aborted() = false;
    EXPECT_TRUE(listener.Take().empty());
    EXPECT_FLOAT_EQ(file->GetLoudness(), 0.0f);
}

TEST_F(AnalyzeTaskTest, RegionsStoreTheirLoudnessWithoutClipGainAndTargetsGetItThroughTheDispatcher)
{
    Track* track = AddTrack();
    AudioFile* file = ToneFile("region.wav", 10, -20.0, false);
    Region* region = AddRegion(track, file, 1000);
    region->SetGain(false, -6.0);
    region->SetClipGain(3.0);

    AnalyzeTask task(region, 0, 0, nullptr);
    EXPECT_EQ(task.GetStart(), 44100);
    EXPECT_EQ(task.GetLength(), 441000);
    EXPECT_EQ(RunSteps(task), 1.0);
    // Measured with the region and clip gains (-23), stored without the clip gain.
    EXPECT_NEAR(region->GetLoudness(), -26.0, 0.11);
    ASSERT_EQ(listener.Take().size(), 1u);

    // A target element: measured without the region gain and envelope; the values reach it on
    // the UI thread's queue.
    region->AddEnvelopePointWithGain(2000, 100, -20.0);
    N::Ref<N::Element> target(new N::Element(UString("Segment")));
    std::unique_ptr<AnalyzeTask> part(AnalyzeTask::CreateForRegion(region, 2000, 5000, target.get()));
    EXPECT_EQ(part->GetStart(), 3 * 44100);
    EXPECT_EQ(part->GetLength(), 5 * 44100);
    EXPECT_EQ(RunSteps(*part), 1.0);
    EXPECT_TRUE(listener.Take().empty());
    EXPECT_NEAR(region->GetLoudness(), -26.0, 0.11);
    Dispatcher::Get()->ProcessQueue(0);
    EXPECT_NEAR(N::Property::ToDouble(target->GetValue(UString("LUFS"))), -17.0, 0.11);
    EXPECT_GE(N::Property::ToDouble(target->GetValue(UString("Dyn"))), 0.0);
    // The region itself is untouched by the copy's changes.
    EXPECT_EQ(region->GetGain(), -6.0);
    EXPECT_NE(region->GetEnvelope(), nullptr);
}

TEST_F(AnalyzeTaskTest, TheChainCopyIsCachedAndReleased)
{
    Track* track = AddTrack();
    track->SetEffects(MakeChain(0).get());
    AudioFile* file = ToneFile("chain.wav", 2, -20.0, false);
    Region* region = AddRegion(track, file, 0);

    Track* first = nullptr;
    {
        AnalyzeTask task(region, 0, 0, nullptr);
        first = task.GetTrack();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->GetEffects(), nullptr);
        EXPECT_EQ(first->GetEffects()->GetCount(), 1u);
        EXPECT_NE(first->GetEffects(), track->GetEffects());
        EXPECT_EQ(first->size(), 1u);
        EXPECT_EQ(RunSteps(task), 1.0);
        EXPECT_NEAR(region->GetLoudness(), -20.0, 0.11);
    }
    // A second task while the first is still held gets a track of its own; once it is gone the
    // cached track is reused.
    {
        AnalyzeTask again(region, 0, 0, nullptr);
        EXPECT_EQ(again.GetTrack(), first);
        EXPECT_EQ(first->size(), 1u);
        AnalyzeTask busy(region, 0, 0, nullptr);
        EXPECT_NE(busy.GetTrack(), first);
    }
    EXPECT_FALSE(AnalyzeTask::ReleaseCached(false));
    EXPECT_TRUE(AnalyzeTask::ReleaseCached(true));
    EXPECT_FALSE(AnalyzeTask::ReleaseCached(true));

    // A task with a target element measures without effects.
    N::Ref<N::Element> target(new N::Element(UString("Segment")));
    AnalyzeTask plain(region, 0, 0, target.get());
    EXPECT_EQ(plain.GetTrack()->GetEffects(), nullptr);
    listener.Take();
}

TEST_F(AnalyzeTaskTest, ProfilingFindsOrAddsTheVoiceProfilerAndHoldsTheTransport)
{
    CommandCenter hub;
    Track* empty = AddTrack();
    EXPECT_FALSE(AnalyzeTask::LearnProfile(empty));

    Track* track = AddTrack();
    AudioFile* file = ToneFile("voice.wav", 2, -20.0, false);
    AddRegion(track, file, 0);
    AddRegion(track, file, 5000);
    Plugin* profiler = AnalyzeTask::FindVoiceProfiler(track);
    ASSERT_NE(profiler, nullptr);
    EXPECT_EQ(profiler->GetUid(), uint32_t(QuillstoneFFT::kUniqueId));
    EXPECT_EQ(N::Property::ToInt(profiler->GetValue(N::Names::Id())), 0);
    EXPECT_EQ(AnalyzeTask::FindVoiceProfiler(track), profiler); // found again, not added
    EXPECT_EQ(track->GetEffects()->GetCount(), 1u);

    {
        AnalyzeTask task(track, profiler, AnalyzeTask::kApply);
        EXPECT_EQ(task.GetText(), wxString("Profiling: Track"));
        EXPECT_TRUE(hub.GetStopAfterRecord());
        EXPECT_EQ(task.GetStart(), 0);
        EXPECT_EQ(task.GetLength(), 7 * 44100);
        EXPECT_EQ(RunSteps(task), 1.0);
        EXPECT_EQ(listener.statusTrack, track);
        EXPECT_EQ(listener.statusProfiler, profiler);
        EXPECT_EQ(listener.statusMode, AnalyzeTask::kApply);
    }
    EXPECT_FALSE(hub.GetStopAfterRecord());
    EXPECT_EQ(profiler->GetParameter(QuillstoneFFT::kLearnModeParameter), 0.0f);

    // No free slot below the slot count: no profiler.
    Track* full = AddTrack();
    AddRegion(full, file, 0);
    N::Ref<PluginCollection> chain(new PluginCollection);
    for (int slot = 0; slot < EffectSlotCount().load(); ++slot) {
        N::Ref<Plugin> plugin(new Plugin);
        const N::Property id(slot);
        plugin->SetValue(N::Names::Id(), &id);
        chain->Add(plugin.get());
    }
    full->SetEffects(chain.get());
    EXPECT_EQ(AnalyzeTask::FindVoiceProfiler(full), nullptr);
    EXPECT_FALSE(AnalyzeTask::ApplyProfile(full, 1));
    EXPECT_TRUE(TaskManager::Get()->IsEmpty());
}

TEST_F(AnalyzeTaskTest, ProfilingSpansAboutFiveMinutesOfMaterial)
{
    // Two regions of four minutes each, a minute apart: eight minutes of material are cut to
    // five by moving the end back by the excess.
    Track* track = AddTrack();
    auto* first = new Region(track->GetNumber(), UString("a"), 240000, 0);
    auto* second = new Region(track->GetNumber(), UString("b"), 240000, 300000);
    track->push_back(first);
    track->push_back(second);
    AnalyzeTask task(track, nullptr, AnalyzeTask::kLearn);
    EXPECT_EQ(task.GetStart(), 0);
    EXPECT_EQ(task.GetLength(), int64_t(540000 - 180000) * 44100 / 1000);
}

// A listener that goes away while a worker's call is in it (a track view closed during an
// analysis) waits for that call to return, and no call reaches it afterwards.
TEST_F(AnalyzeTaskTest, AListenerThatStopsWaitsForTheCallInItAndGetsNoMore)
{
    class Blocking : public Analyzer::Listener {
    public:
        void OnLoudness(Object*, int64_t, float, float) override
        {
            std::unique_lock<std::mutex> lock(mutex);
            ++calls;
            entered = true;
            changed.notify_all();
            changed.wait(lock, [this] { return released; });
            left = true;
        }
        void OnAnalyzeStatus(Track*, Plugin*, int) override { ++calls; }
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false, released = false;
        std::atomic<bool> left { false };
        std::atomic<int> calls { 0 };
    };
    Blocking blocking;
    ASSERT_EQ(Analyzer::GetListener(), &blocking);
    AudioFile* file = ToneFile("stop.wav", 0.1, -23.0, false);

    std::thread worker([&] { Analyzer::ReportLoudness(file, 0, -23.0f, 0.0f); });
    {
        std::unique_lock<std::mutex> lock(blocking.mutex);
        blocking.changed.wait(lock, [&] { return blocking.entered; });
    }
    std::atomic<bool> stopped { false };
    bool leftBeforeStop = false;
    std::thread stopper([&] {
        blocking.StopAnalysisCalls();
        leftBeforeStop = blocking.left.load();
        stopped = true;
    });
    wxMilliSleep(100); // the stopper's time to reach the call in the listener
    EXPECT_FALSE(stopped.load());
    {
        std::lock_guard<std::mutex> lock(blocking.mutex);
        blocking.released = true;
    }
    blocking.changed.notify_all();
    worker.join();
    stopper.join();
    EXPECT_TRUE(leftBeforeStop);

    EXPECT_EQ(Analyzer::GetListener(), nullptr);
    Analyzer::ReportLoudness(file, 0, -23.0f, 0.0f);
    Analyzer::ReportStatus(nullptr, nullptr, AnalyzeTask::kLearn);
    EXPECT_EQ(blocking.calls.load(), 1);
}

} // namespace
