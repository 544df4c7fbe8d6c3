// Consolidation lives in the session library but renders through the engine's item mixer, which
// only a program linking the engine has: so its tests are here.
#include "Session/Library/ConsolidateTask.h"

#include "Foundation/Tasks/TaskManager.h"
#include "MixerTestSupport.h"
#include "Session/EngineHooks.h"
#include "Session/Tracks/Clip.h"
#include "Session/Tracks/VRegion.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace MixerTest;

namespace {

// Gathers the command's whole standard output through a pipe. A command that cannot start and one
// that prints nothing both give an empty string, so callers judge success by the content they get
// back.
std::string RunShell(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, pipe)) > 0)
            out.append(block, n);
        pclose(pipe);
    }
    return out;
}

// Both programs are needed: sox makes and decodes the audio, soxi reads the headers. The shell's
// exit status is 0 only when both are found.
bool HaveSox()
{
    return std::system("command -v sox >/dev/null 2>&1 && command -v soxi >/dev/null 2>&1") == 0;
}

// Single quotes keep spaces and dollar signs in the path from the shell. The path itself must hold
// no single quote, which would end the quoting early.
std::string Quote(const std::string& path)
{
    return "'" + path + "'";
}

// The 16-bit samples of a file as sox decodes them.
std::vector<int16_t> Samples(const std::string& path)
{
    // Raw output without a header, low byte first, so every two bytes are one sample and the byte
    // count halves to the sample count.
    const std::string bytes = RunShell("sox " + Quote(path) + " -t s16 -L -");
    std::vector<int16_t> samples(bytes.size() / 2);
    // Each byte passes through uint8_t first because char may be signed: a low byte of 0x80 would
    // otherwise widen to 0xFF80 and overwrite the high byte. The bytes 0x34, 0x12 give 0x1234.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(uint8_t(bytes[2 * i])) | uint16_t(uint8_t(bytes[2 * i + 1])) << 8);
    return samples;
}

std::string Soxi(const char* option, const std::string& path)
{
    std::string text = RunShell(std::string("soxi ") + option + " " + Quote(path));
    // soxi ends its answer with a newline; without the trim no comparison with a plain number such
    // as "48000" would hold.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

class ConsolidateTaskTest : public MixerFixture {
protected:
    // The base fixture is set up before the skip, since TearDown runs for a skipped test too.
    void SetUp() override
    {
        MixerFixture::SetUp();
        if (!HaveSox())
            GTEST_SKIP() << "sox is missing";
        ASSERT_TRUE(GetEngineHooks().MakeItemMixer) << "the engine library fills the item mixer entry";
    }
    void TearDown() override
    {
        TaskManager::Shutdown();
        MixerFixture::TearDown();
    }

    // A mono 16-bit file made by sox, opened as a file of ours. Pool files have the session's
    // rate (the pool converts others when it takes them in), so the tests set it to match.
    AudioFile* SoxFile(const char* name, const std::string& effects, int rate = 48000)
    {
        const std::string path = dir.File(name);
        // With -n sox has no input file, so the effects must start with a synth that makes the
        // signal. The options before the path describe the output.
        RunShell("sox -n -r " + std::to_string(rate) + " -b 16 -c 1 " + Quote(path) + " " + effects);
        files.push_back(new AudioFile(UString(path.c_str()), 0, 1));
        // Also the place where a failed sox run shows, as its output is not looked at.
        EXPECT_EQ(files.back()->GetSampleRate(), rate) << name;
        return files.back();
    }

    // Runs the task on the task worker until it is gone.
    static void RunTask(ConsolidateTask* task)
    {
        // The manager has the task from here on; the test does not touch the pointer again.
        TaskManager::Get()->AddTask(task);
        // Polls for at most 2000 * 5 ms = 10 s, so a task that hangs fails the check below instead
        // of blocking the test run.
        for (int i = 0; i < 2000 && !TaskManager::Get()->IsEmpty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(TaskManager::Get()->IsEmpty());
        // The mixer and the item are let go on the UI thread.
        Dispatcher::Get()->ProcessQueue(0);
    }

    // The result's samples match expected(i) within the mixer's dither, away from the edges
    // (frames in the list, with 10 ms either side) where the regions' default 5 ms fades act.
    static void ExpectSamples(const std::string& path, size_t frames, const std::function<double(size_t)>& expected,
        std::vector<size_t> edges, size_t rate)
    {
        const std::vector<int16_t> got = Samples(path);
        // Must stop here on a wrong length, because the loop indexes got up to frames.
        ASSERT_EQ(got.size(), frames);
        edges.push_back(0);
        edges.push_back(frames);
        // 10 ms in frames: 480 at 48000, 441 at 44100.
        const size_t margin = rate / 100;
        size_t compared = 0;
        for (size_t i = 0; i < frames; ++i) {
            bool nearEdge = false;
            // The margin is added to i rather than taken from edge: these are unsigned, and 0 -
            // 480 would wrap to a huge number.
            for (size_t edge : edges)
                nearEdge = nearEdge || (i + margin >= edge && i < edge + margin);
            if (nearEdge)
                continue;
            ++compared;
            ASSERT_NEAR(double(got[i]), expected(i), 2.0) << path << " frame " << i;
        }
        // Guards against edges that leave nothing to compare. With 72000 frames and edges at 0,
        // 24000, 48000 and 72000, 480 + 960 + 960 + 480 = 2880 frames are left out and 69120
        // compared.
        EXPECT_GT(compared, frames / 2);
        // The fade starts the item from silence.
        EXPECT_LT(std::abs(double(got[0])), 3.0);
    }
};

} // namespace

TEST_F(ConsolidateTaskTest, ARegionLateInTheTimelineBecomesAFileOfItsAudio)
{
    Session::GetCurrent()->SetSampleRate(48000);
    AudioFile* file = SoxFile("tone.wav", "synth 3 sine 440 gain -6");
    const std::vector<int16_t> source = Samples(dir.File("tone.wav"));
    ASSERT_EQ(source.size(), 144000u);
    // Starting at 50 s, 50000 * 48000 does not fit into 32 bits.
    N::Ref<Region> region(new Region(0, file, 50000));
    // 250 ms are 12000 frames at 48000, which is why the expected samples below start at
    // source[12000]. The length of 1000 ms gives the 48000 frames of the result.
    region->SetOffset(250, false);
    region->SetLength(1000);

    const std::string out = dir.File("Region_.wav");
    ConsolidateTask* task = ConsolidateTask::Create(region.get(), UString(out.c_str()));
    EXPECT_EQ(task->GetText(), _("Consolidating ..."));
    EXPECT_EQ(task->GetStart(), int64_t(2400000));
    EXPECT_EQ(task->GetEnd(), int64_t(2448000));
    EXPECT_EQ(region->GetCount(), 3u) << "the task and its mixer hold the item";
    RunTask(task);
    // Back to the test's own reference: the other two are gone once RunTask has emptied the
    // dispatcher's queue.
    EXPECT_EQ(region->GetCount(), 1u);

    EXPECT_EQ(Soxi("-s", out), "48000");
    EXPECT_EQ(Soxi("-r", out), "48000");
    EXPECT_EQ(Soxi("-c", out), "1");
    EXPECT_EQ(Soxi("-b", out), "16");
    ExpectSamples(out, 48000, [&](size_t i) { return double(source[12000 + i]); }, {}, 48000);
}

// The regions cover 1000 to 2000 ms and 1500 to 2500 ms, so the clip spans 1500 ms, or 72000
// frames, with both sounding in the middle third. At -12 dB each peaks near a quarter of full
// scale, so their sum does not clip.
TEST_F(ConsolidateTaskTest, AClipSumsItsRegionsOverItsWholeSpan)
{
    Session::GetCurrent()->SetSampleRate(48000);
    AudioFile* low = SoxFile("low.wav", "synth 1 sine 300 gain -12");
    AudioFile* high = SoxFile("high.wav", "synth 1 sine 1000 gain -12");
    const std::vector<int16_t> a = Samples(dir.File("low.wav"));
    const std::vector<int16_t> b = Samples(dir.File("high.wav"));
    N::Ref<Clip> clip(new Clip());
    clip->AddRegion(new Region(0, low, 1000));
    clip->AddRegion(new Region(1, high, 1500));
    ASSERT_EQ(clip->GetStart(), 1000);
    ASSERT_EQ(clip->GetLength(), 1500);

    const std::string out = dir.File("Clip_.wav");
    RunTask(ConsolidateTask::Create(clip.get(), UString(out.c_str())));
    EXPECT_EQ(Soxi("-s", out), "72000");
    EXPECT_EQ(Soxi("-r", out), "48000");
    EXPECT_EQ(Soxi("-c", out), "1");
    // Frame 0 is the clip's start, not the timeline's. The low tone ends at frame 48000 and the
    // high one starts at 24000; both places are passed as edges because a region fades there.
    ExpectSamples(out, 72000, [&](size_t i) {
        double sum = i < 48000 ? a[i] : 0.0;
        if (i >= 24000)
            sum += b[i - 24000];
        return sum;
    }, { 24000, 48000 }, 48000);
}

// The virtual region is 500 ms long and starts at 2000 ms, while its sub-region holds a full
// second. The result is cut to 22050 frames and begins with the file's first sample, so the
// sub-region's position counts from the virtual region's start.
TEST_F(ConsolidateTaskTest, AVirtualRegionPlaysItsSubRegions)
{
    AudioFile* file = SoxFile("part.wav", "synth 1 sine 700 gain -6", 44100);
    const std::vector<int16_t> source = Samples(dir.File("part.wav"));
    N::Ref<VRegion> virtualRegion(new VRegion(0, UString("V"), 500, 2000));
    virtualRegion->AddRegion(new Region(0, file, 0));

    const std::string out = dir.File("V_.wav");
    RunTask(ConsolidateTask::Create(virtualRegion.get(), UString(out.c_str())));
    EXPECT_EQ(Soxi("-s", out), "22050");
    EXPECT_EQ(Soxi("-r", out), "44100");
    ExpectSamples(out, 22050, [&](size_t i) { return double(source[i]); }, {}, 44100);
}

TEST_F(ConsolidateTaskTest, StepsReportProgressAndAnEmptyItemEndsAtOnce)
{
    Session::GetCurrent()->SetSampleRate(48000);
    AudioFile* file = SoxFile("short.wav", "synth 0.1 sine 440 gain -6");
    N::Ref<Region> region(new Region(0, file, 0));
    {
        ConsolidateTask task(region.get(), UString(dir.File("Steps_.wav").c_str()));
        ASSERT_EQ(task.GetEnd(), 4800);
        // One step renders 1024 frames. The 4800 frames take five steps: the next three reach
        // 2048, 3072 and 4096 (about 0.85), and the last renders the remaining 704 and returns
        // exactly 1.0.
        EXPECT_NEAR(task.Do(), 1024.0 / 4800.0, 1e-12);
        for (int i = 0; i < 3; ++i)
            EXPECT_LT(task.Do(), 0.99);
        EXPECT_EQ(task.Do(), 1.0);
        EXPECT_EQ(task.GetPosition(), 4800);
    }
    Dispatcher::Get()->ProcessQueue(0);
    EXPECT_EQ(Soxi("-s", dir.File("Steps_.wav")), "4800");

    // With no frames to render the first step already reports completion, and still leaves a
    // readable file with zero samples.
    region->SetLength(0);
    const std::string out = dir.File("Empty_.wav");
    {
        ConsolidateTask task(region.get(), UString(out.c_str()));
        EXPECT_EQ(task.Do(), 1.0);
    }
    Dispatcher::Get()->ProcessQueue(0);
    EXPECT_EQ(Soxi("-s", out), "0");
}

TEST_F(ConsolidateTaskTest, AnOutputThatCannotBeMadeOrRenderedFailsItsFirstStep)
{
    AudioFile* file = SoxFile("t.wav", "synth 0.1 sine 440");
    N::Ref<Region> region(new Region(0, file, 0));
    {
        // The parent folders do not exist, so the output cannot be created. A step reports failure
        // as -1.0, outside the 0 to 1 range of progress.
        ConsolidateTask task(region.get(), UString(dir.File("missing/folder/x.wav").c_str()));
        EXPECT_EQ(task.Do(), -1.0);
    }
    Dispatcher::Get()->ProcessQueue(0);

    // Without the engine's item mixer the task fails at once and writes nothing.
    auto makeMixer = GetEngineHooks().MakeItemMixer;
    // The hooks are shared by the whole program, so the entry must be put back for later tests.
    // The check in between is an EXPECT because a failing ASSERT would return before the restore.
    GetEngineHooks().MakeItemMixer = nullptr;
    {
        ConsolidateTask task(region.get(), UString(dir.File("NoEngine_.wav").c_str()));
        EXPECT_EQ(task.Do(), -1.0);
    }
    GetEngineHooks().MakeItemMixer = makeMixer;
    Dispatcher::Get()->ProcessQueue(0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("NoEngine_.wav")));
    // Failed tasks drop their hold on the item as well.
    EXPECT_EQ(region->GetCount(), 1u);
}
