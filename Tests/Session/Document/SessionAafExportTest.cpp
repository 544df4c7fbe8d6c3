// The session's AAF export, through a writer that records the composition it is given.
#include "Session/Document/AAFComposition.h"
#include "Session/Document/Session.h"

#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/Progress.h"
#include "Session/Library/Clipboard.h"
#include "PoolTaskSupport.h"
#include "PoolTestSupport.h"
#include "Support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The progress display of the tests: never cancels unless told, keeps the shown errors.
class QuietProgress : public ProgressHandler {
public:
    QuietProgress()
    {
        Current() = this;
        GetPromptHooks().ShowMessage = [](const wxString& text, const wxString&) {
            if (Current())
                Current()->errors.push_back(text.utf8_string());
        };
    }
    ~QuietProgress() override
    {
        GetPromptHooks().ShowMessage = nullptr;
        Current() = nullptr;
        EndProgress(true);
    }
    bool Update(int, const wxString&) override { return !cancel; }
    void Finish() override { }
    bool IsDrivenByReports() const override { return true; }

    bool cancel = false;
    std::vector<std::string> errors;

private:
    static QuietProgress*& Current()
    {
        static QuietProgress* current = nullptr;
        return current;
    }
};

std::optional<AAFComposition>& Recorded()
{
    static std::optional<AAFComposition> recorded;
    return recorded;
}

bool Record(const wxString&, const std::string& templ, const AAFComposition& composition, const UString&)
{
    EXPECT_FALSE(templ.empty());
    Recorded() = composition;
    return true;
}

class SessionAafExport : public PoolTaskTest::PoolFixture {
protected:
    void SetUp() override
    {
        PoolFixture::SetUp();
        GetAafExportHooks().Write = &Record;
        Recorded().reset();
        session = new Session;
        session->SetSampleRate(44100);
        session->SetExportPath(UString(dir.File("Show.aaf").c_str()));
    }
    void TearDown() override
    {
        session->Release();
        GetAafExportHooks().Write = nullptr;
        // The clip library, made by the first export when no test made it before, would keep
        // this test's pool.
        if (Clipboard::Get()->GetPool() == &pool)
            Clipboard::Get()->SetPool(nullptr);
        PoolFixture::TearDown();
    }

    AudioFile* AddFile(const std::string& name, int ms, int channels)
    {
        PoolTest::MakeWav(dir.File(name), ms, uint32_t(channels), 44100);
        auto* file = new AudioFile(UString(dir.File(name).c_str()), 0, channels);
        pool.AppendFile(file);
        return file;
    }
    Track* AddTrack(const char* name, double pan = 0)
    {
        auto* track = new Track(name, int32_t(session->GetTracks().size()) + 1, 0);
        track->SetPan(pan);
        session->GetTracks().push_back(track);
        return track;
    }
    static Region* AddRegion(Track* track, AudioFile* file, int start, int offset, int length, double gain = 0)
    {
        auto* region = new Region(track->GetNumber(), file, start);
        region->SetOffset(offset, false);
        region->SetLength(length);
        region->SetGain(false, gain);
        track->push_back(region);
        return region;
    }
    // The audio folder holds no file the export made: at most the session's own files, which
    // the pool's save gathers there (hard links) when they lie outside it.
    bool NoExportFiles() const
    {
        for (const std::string& name : AudioFolder())
            if (name != "Long.wav" && name != "Duo.wav" && name != "Bed.wav")
                return false;
        return true;
    }

    Session* session = nullptr;
};

TEST_F(SessionAafExport, UsedStretchesAreCutWithHandlesAndMergedWhenClose)
{
    const struct {
        const char* what;
        int offsets[2];
        std::vector<int64_t> sourceMs;    // the cut files' lengths
        std::vector<int32_t> clipOffsets; // the clips' offsets into them
    } cases[] = {
        { "close: one span from 0 to 90 s", { 10000, 65000 }, { 90000 }, { 10000, 65000 } },
        { "far apart: two spans", { 10000, 180000 }, { 35000, 40000 }, { 10000, 20000 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Recorded().reset();
        for (Track* track : session->GetTracks())
            track->Release();
        session->GetTracks().clear();
        AudioFile* file = AddFile("Long.wav", 200000, 1);
        Track* track = AddTrack("Interview");
        AddRegion(track, file, 0, c.offsets[0], 5000);
        AddRegion(track, file, 8000, c.offsets[1], 5000);
        QuietProgress progress;
        ASSERT_TRUE(session->ExportAAF());
        ASSERT_TRUE(Recorded());
        const AAFComposition& model = *Recorded();
        ASSERT_EQ(model.GetSources().size(), c.sourceMs.size());
        for (size_t i = 0; i < c.sourceMs.size(); ++i)
            EXPECT_EQ(model.GetSources()[i].frames, (c.sourceMs[i] - 1) * 44100 / 1000);
        ASSERT_EQ(model.GetTracks().size(), 1u);
        const auto& clips = model.GetTracks()[0].clips;
        ASSERT_EQ(clips.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(clips[i].offset, c.clipOffsets[i]);
            EXPECT_EQ(clips[i].length, 5000);
        }
        EXPECT_TRUE(progress.errors.empty());
        // The session is as it was: its regions on the long file, at their own offsets.
        EXPECT_EQ((*track)[0]->GetFile(), file);
        EXPECT_EQ((*track)[1]->GetOffset(), c.offsets[1]);
        PoolTaskTest::WaitForTasks();
        EXPECT_EQ(pool.GetFiles().size(), 1u);
        EXPECT_TRUE(NoExportFiles()) << testing::PrintToString(AudioFolder());
    }
}

TEST_F(SessionAafExport, ARegionNearItsFileStartGetsAShortHandle)
{
    AudioFile* file = AddFile("Long.wav", 60000, 1);
    AddRegion(AddTrack("Voice"), file, 0, 5000, 5000);
    QuietProgress progress;
    ASSERT_TRUE(session->ExportAAF());
    ASSERT_TRUE(Recorded());
    ASSERT_EQ(Recorded()->GetSources().size(), 1u);
    EXPECT_EQ(Recorded()->GetSources()[0].frames, (30000 - 1) * 44100 / 1000);
    EXPECT_EQ(Recorded()->GetTracks()[0].clips[0].offset, 5000);
}

TEST_F(SessionAafExport, AStereoTrackBecomesALeftAndARightTrack)
{
    AudioFile* stereo = AddFile("Duo.wav", 10000, 2);
    AddRegion(AddTrack("Voice"), stereo, 1000, 0, 4000);
    QuietProgress progress;
    ASSERT_TRUE(session->ExportAAF());
    ASSERT_TRUE(Recorded());
    const AAFComposition& model = *Recorded();
    ASSERT_EQ(model.GetTracks().size(), 2u);
    EXPECT_STREQ(model.GetTracks()[0].name.c_str(), "Voice L");
    EXPECT_EQ(model.GetTracks()[0].pan.numerator, 0);
    EXPECT_STREQ(model.GetTracks()[1].name.c_str(), "Voice R");
    EXPECT_EQ(model.GetTracks()[1].pan.numerator, 10000);
    EXPECT_EQ(model.GetTracks()[1].pan.denominator, 10000);
    ASSERT_EQ(model.GetSources().size(), 2u);
    EXPECT_NE(model.GetSources()[0].path, model.GetSources()[1].path);
    EXPECT_EQ(model.GetTracks()[0].clips[0].source, 0);
    EXPECT_EQ(model.GetTracks()[1].clips[0].source, 1);
    EXPECT_EQ(session->GetTracks().size(), 1u);
    EXPECT_STREQ(session->GetTracks()[0]->GetName().c_str(), "Voice");
    PoolTaskTest::WaitForTasks();
    EXPECT_EQ(pool.GetFiles().size(), 1u);
    EXPECT_TRUE(NoExportFiles()) << testing::PrintToString(AudioFolder());
}

TEST_F(SessionAafExport, PansAndGainsBecomeFractions)
{
    const struct {
        double pan;
        int32_t panNumerator, panDenominator;
        double gain;
        int32_t gainNumerator, gainDenominator;
    } cases[] = {
        { 0, 1, 2, 0, 1, 1 },
        { 0.000005, 1, 2, 0.00005, 1, 1 },
        { 1, 0, 10000, -6, 5011, 10000 },
        { -1, 10000, 10000, 6, 19952, 10000 },
        { 0.5, 2500, 10000, -20, 1000, 10000 },
    };
    AudioFile* file = AddFile("Bed.wav", 10000, 1);
    for (const auto& c : cases)
        AddRegion(AddTrack("Bed", c.pan), file, 0, 0, 1000, c.gain);
    QuietProgress progress;
    ASSERT_TRUE(session->ExportAAF());
    ASSERT_TRUE(Recorded());
    const AAFComposition& model = *Recorded();
    ASSERT_EQ(model.GetTracks().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& track = model.GetTracks()[i];
        EXPECT_EQ(track.pan.numerator, cases[i].panNumerator);
        EXPECT_EQ(track.pan.denominator, cases[i].panDenominator);
        ASSERT_EQ(track.clips.size(), 1u);
        EXPECT_EQ(track.clips[0].gain.numerator, cases[i].gainNumerator);
        EXPECT_EQ(track.clips[0].gain.denominator, cases[i].gainDenominator);
    }
}

TEST_F(SessionAafExport, WithoutTheTemplateItsNameIsReportedAndNothingWritten)
{
    AudioFile* file = AddFile("Bed.wav", 10000, 1);
    AddRegion(AddTrack("Bed"), file, 0, 0, 1000);
    const std::string empty = dir.File("no-resources");
    std::filesystem::create_directories(empty);
    ScopedEnv resources("QUILLSTONE_RESOURCES", empty.c_str());
    QuietProgress progress;
    EXPECT_TRUE(session->ExportAAF());
    EXPECT_FALSE(Recorded());
    EXPECT_EQ(progress.errors, std::vector<std::string> { "AAFTemplate.z" });
    PoolTaskTest::WaitForTasks();
    EXPECT_EQ(pool.GetFiles().size(), 1u);
    EXPECT_TRUE(NoExportFiles()) << testing::PrintToString(AudioFolder());
}

TEST_F(SessionAafExport, ACancelWhilePreparingWritesNothingAndLeavesNoCutFiles)
{
    AudioFile* stereo = AddFile("Duo.wav", 30000, 2);
    AddRegion(AddTrack("Voice"), stereo, 0, 2000, 4000);
    QuietProgress progress;
    progress.cancel = true;
    EXPECT_FALSE(session->ExportAAF());
    EXPECT_FALSE(Recorded());
    PoolTaskTest::WaitForTasks();
    EXPECT_EQ(pool.GetFiles().size(), 1u);
    EXPECT_TRUE(NoExportFiles()) << testing::PrintToString(AudioFolder());
    EXPECT_EQ(session->GetTracks().size(), 1u);
}

} // namespace

namespace {

TEST_F(SessionAafExport, ACompositionThatFailsTheSanityCheckIsReportedAndNotWritten)
{
    AudioFile* file = AddFile("Bed.wav", 10000, 1);
    Track* track = AddTrack("Bed");
    AddRegion(track, file, 0, 0, 1000);
    AddRegion(track, file, 200, 0, 500); // lies within the clip before it
    QuietProgress progress;
    EXPECT_TRUE(session->ExportAAF());
    EXPECT_FALSE(Recorded());
    EXPECT_EQ(progress.errors, std::vector<std::string> { "Sanity check failed" });
    PoolTaskTest::WaitForTasks();
    EXPECT_EQ(pool.GetFiles().size(), 1u);
    EXPECT_TRUE(NoExportFiles()) << testing::PrintToString(AudioFolder());
    EXPECT_EQ(track->size(), 2u);
    EXPECT_EQ((*track)[1]->GetFile(), file);
}

wxString& FinalMessage()
{
    static wxString message;
    return message;
}

TEST_F(SessionAafExport, StartingTheExportWritesOnAWorkerAndEndsWithTheLinkToTheFile)
{
    AudioFile* file = AddFile("Bed.wav", 10000, 1);
    AddRegion(AddTrack("Bed"), file, 0, 0, 1000);
    static QuietProgress* display = nullptr;
    GetPromptHooks().CreateProgressHandler = [](const wxString& message) {
        FinalMessage() = message;
        display = new QuietProgress;
    };
    const std::string path = dir.File("Show & Tell.aaf");
    ASSERT_TRUE(session->StartAAFExport(UString(path.c_str())));
    // The copy's cut file is made before the worker starts; the worker writes, and the
    // clean-up that drops the cut file comes back through the Dispatcher.
    EXPECT_EQ(pool.GetFiles().size(), 2u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pool.GetFiles().size() != 1 && std::chrono::steady_clock::now() < deadline) {
        Dispatcher::Get()->ProcessQueue(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    GetPromptHooks().CreateProgressHandler = nullptr;
    ASSERT_TRUE(Recorded());
    EXPECT_EQ(Recorded()->GetTracks().size(), 1u);
    EXPECT_EQ(pool.GetFiles().size(), 1u);
    const std::string folder = dir.Path();
    EXPECT_EQ(FinalMessage().utf8_string(),
        "Done.  <a href=\"file://" + folder + "/Show%20%26%20Tell.aaf\">Show &amp; Tell.aaf</a>");
    EXPECT_TRUE(display && display->errors.empty());
    delete display;
    display = nullptr;
}

} // namespace
