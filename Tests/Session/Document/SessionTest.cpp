/*
 * Checks a session's own state and what it passes on to the audio pool, the region library, the
 * plugin search and the settings. Each test works on the session its fixture provides, changes it
 * through the public calls and reads the result back from the session or from the objects that
 * hang on it. Hooks, the configured rate and the waveform cache are global, so tests that change
 * them put them back or destroy them at the end. The recorders for progress and transport resets
 * write to file-level variables, which a test clears before it installs the hook.
 */
#include "Session/Document/Session.h"

#include "AudioFiles/PeakCache/WaveCache.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "DocumentTestSupport.h"
#include "PoolTaskSupport.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Tasks/TaskManager.h"
#include "ObjectModel/Data/Config.h"
#include "Session/EngineHooks.h"

#include <gtest/gtest.h>

#include <wx/fileconf.h>

#include <utime.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using DocumentTest::WriteFile;

class SessionModel : public DocumentTest::SessionFixture { };

std::vector<std::pair<std::string, double>> s_progress;
void RecordProgress(const wxString& text, double progress)
{
    s_progress.emplace_back(text.utf8_string(), progress);
}

// Counts calls across both forms of Reset; the hook must be passed false whether Reset was given
// true or false.
int s_resets = 0;
void CountReset(bool keep)
{
    EXPECT_FALSE(keep);
    ++s_resets;
}

// Changes the settings held in memory. A rate of 0 counts as not set, which lets the preference
// decide.
void SetConfiguredRate(int rate)
{
    N::Element* defaults = N::Config::Get(true)->GetGroup(UString("Audio"), UString("Defaults"));
    N::Property value { rate };
    defaults->SetValue(UString("Samplerate"), &value);
}

// A negative rate removes the entry, so the lookup finds no preference at all rather than a
// strange number.
void SetPreferredRate(long rate)
{
    wxFileConfig preferences("Quillstone", "Quillstone Systems", wxString(), wxString(), wxCONFIG_USE_LOCAL_FILE);
    if (rate < 0)
        preferences.DeleteEntry("Default Samplerate");
    else
        preferences.Write("Default Samplerate", rate);
    // Writes the change to disk at once, so that another config object reading the same file sees
    // it.
    preferences.Flush();
}

} // namespace

TEST_F(SessionModel, DefaultSampleRateFollowsTheSettingsThenThePreference)
{
    // The settings win whenever they are not 0: 44100 there beats a preferred 48000. With 0 the
    // preference is used, so 48000 gets through. A rate of 96000 gives 44100 from either source,
    // as does having neither.
    const struct {
        int configured;
        long preferred; // -1: no entry
        int expected;
    } cases[] = {
        { 96000, -1, 44100 }, { 48000, -1, 48000 }, { 44100, 48000, 44100 }, { 0, 48000, 48000 },
        { 0, 96000, 44100 }, { 0, -1, 44100 },
    };
    for (const auto& c : cases) {
        SetConfiguredRate(c.configured);
        SetPreferredRate(c.preferred);
        EXPECT_EQ(Session::DetermineDefaultSampleRate(), c.expected) << c.configured << " " << c.preferred;
    }
    // Both sources are emptied first, so the 48000 found below can only come from
    // SetDefaultSampleRate.
    SetConfiguredRate(0);
    SetPreferredRate(-1);

    const int32_t before = Session::GetDefaultSampleRate();
    Session::SetDefaultSampleRate(48000);
    EXPECT_EQ(Session::DetermineDefaultSampleRate(), 48000) << "written to the settings";
    EXPECT_TRUE(N::Config::Get(true)->IsModified());
    N::Ref<Session> later(new Session);
    EXPECT_EQ(later->GetSampleRate(), 48000) << "a session made later gets the known default";
    // This call writes to the settings as well, so the configured rate has to be cleared after it,
    // not before.
    Session::SetDefaultSampleRate(before);
    SetConfiguredRate(0);
}

TEST_F(SessionModel, SampleRateReachesTheAudioFiles)
{
    session->SetSampleRate(48000);
    EXPECT_EQ(GetCurrentSampleRate(), 48000u);
    // Going back to 44100 shows that the rate follows in both directions, and leaves the global
    // rate at 44100.
    session->SetSampleRate(44100);
    EXPECT_EQ(GetCurrentSampleRate(), 44100u);
}

TEST_F(SessionModel, LengthTitleAndModifiedState)
{
    EXPECT_EQ(session->GetLength(), 0);
    // Start and length add up to 90000000, and the length reported for the session is expected to
    // be kMaxLength.
    session->GetTracks()[1]->push_back(new Region(1, UString("long"), 3600000, 90000000 - 3600000));
    EXPECT_EQ(session->GetLength(), Session::kMaxLength);

    session->SetName(UString("Show"));
    EXPECT_EQ(std::string(session->GetTitle().c_str()), "Show");
    // A title that is present but empty counts as no title, so the session's name still shows.
    N::Property empty { UString() };
    session->GetMetaData()->SetValue(MetaDataNames::Title(), &empty);
    EXPECT_EQ(std::string(session->GetTitle().c_str()), "Show");
    N::Property title { UString("Episode 1") };
    session->GetMetaData()->SetValue(MetaDataNames::Title(), &title);
    EXPECT_EQ(std::string(session->GetTitle().c_str()), "Episode 1");

    // The region, the name and the title set above have not marked the session as modified; the
    // pan below is the first change here that does.
    EXPECT_FALSE(session->IsModified());
    session->GetTracks()[0]->SetPan(0.5);
    EXPECT_TRUE(session->IsModified()) << "a track's change counts";
}

TEST_F(SessionModel, ResetLeavesFourFreshTracksAndTheRightRate)
{
    s_resets = 0;
    GetEngineHooks().ResetTransport = CountReset;
    session->GetTracks()[0]->SetSolo(true);
    session->GetTracks()[2]->SetSolo(true);
    // The count is shared by all tracks and is taken with two of them soloed. Comparing against
    // it, rather than against 0, shows that Reset gives back exactly those two.
    const int32_t solos = Track::GetSoloCount();
    // A fifth track, a video path and the modified flag give Reset something to undo.
    session->GetTracks().push_back(new Track(UString("Extra"), 4, 0));
    session->SetVideoPath(UString("/x.mp4"));
    session->SetModified();

    session->SetSampleRate(48000);
    // True keeps the session's rate, so 48000 survives; false, further down, returns to the
    // default rate.
    session->Reset(true);
    EXPECT_EQ(session->GetSampleRate(), 48000);
    EXPECT_EQ(Track::GetSoloCount(), solos - 2);
    session->SetSampleRate(48000);
    session->Reset(false);
    EXPECT_EQ(session->GetSampleRate(), Session::GetDefaultSampleRate());
    ASSERT_EQ(session->GetTracks().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::string(session->GetTracks()[size_t(i)]->GetName().c_str()), "Track " + std::to_string(i + 1));
        EXPECT_EQ(session->GetTracks()[size_t(i)]->GetNumber(), i);
    }
    EXPECT_FALSE(session->IsModified());
    EXPECT_TRUE(session->GetVideoPath().IsEmpty());
    EXPECT_EQ(session->GetPluginCursor(), 0);
    EXPECT_EQ(s_resets, 2);
    GetEngineHooks().ResetTransport = nullptr;
}

TEST_F(SessionModel, ReplacePoolFileReachesSubRegionsAndTheLibrary)
{
    TempDir dir;
    AudioFile* old = AddWav(dir.File("old.wav"), 200);
    AudioFile* fresh = AddWav(dir.File("new.wav"), 200);
    auto* plain = new Region(0, old, 0);
    session->GetTracks()[0]->push_back(plain);
    auto* virtualRegion = new VRegion(1, UString("v"), 200, 0);
    virtualRegion->AddRegion(new Region(1, old, 0));
    session->GetTracks()[1]->push_back(virtualRegion);
    // The library item is on no track and carries -1 as its track. The reference held here lets
    // the test look at it after each replacement.
    N::Ref<Region> item(new Region(-1, old, 0));
    Clipboard::Get()->MoveItem(Clipboard::Get()->GetGroup(0), item.get(), INT32_MAX);

    // The result says whether the old file was in use, not whether anything changed.
    EXPECT_TRUE(session->ReplacePoolFile(old, old, false)) << "the same file: a hit, nothing changed";
    EXPECT_EQ(plain->GetFile(), old);
    EXPECT_TRUE(session->ReplacePoolFile(old, fresh, false));
    EXPECT_EQ(plain->GetFile(), fresh);
    EXPECT_EQ(virtualRegion->GetRegions()[0]->GetFile(), fresh);
    EXPECT_EQ(item->GetFile(), old) << "the library only when asked";
    // The tracks already hold the new file, so this hit comes from the library item alone. After
    // it nothing uses the old file, and the same call returns false.
    EXPECT_TRUE(session->ReplacePoolFile(old, fresh, true));
    EXPECT_EQ(item->GetFile(), fresh);
    EXPECT_FALSE(session->ReplacePoolFile(old, fresh, true));
}

namespace {

// Records which files the waveform cache reports as changed.
class ChangeListener : public WaveCache::Listener {
public:
    void OnPeaksReady(int32_t, int32_t, N::Element*) override { }
    void OnFileChanged(AudioFile* replacement) override { changed.push_back(replacement); }
    // Holds bare pointers in the order reported, which the tests only compare by address.
    std::vector<AudioFile*> changed;
};

} // namespace

TEST_F(SessionModel, RefreshPoolFileReimportsARewrittenSourceThatIsInUse)
{
    TempDir dir;
    const std::string source = dir.File("outside/Talk.wav");
    PoolTest::MakeWav(source, 300);
    const wxString path = wxString::FromUTF8(source.c_str());
    AudioFile* file = AudioPool::Get()->AddFile(path);
    ASSERT_NE(file, nullptr);
    // The cases below are set an hour before, exactly at or an hour after this time, so they do
    // not depend on the clock.
    const wxDateTime written = file->GetModificationTime();
    ASSERT_TRUE(written.IsValid());
    {
        // No call registers the listener, so its base class has to do that on construction. The
        // inner block ends its life before the cache is destroyed.
        ChangeListener listener;
        session->RefreshPoolFile(path, written + wxTimeSpan::Hour());
        EXPECT_TRUE(listener.changed.empty()) << "nothing uses the file";

        auto* region = new Region(0, file, 0);
        session->GetTracks()[0]->push_back(region);
        const struct {
            wxString path;
            wxDateTime time;
            bool heard;
        } cases[] = {
            { path, written - wxTimeSpan::Hour(), false }, // the pool file is newer than the write
            { wxString::FromUTF8(dir.File("outside/Other.wav").c_str()), written + wxTimeSpan::Hour(), false },
            { path, written, true }, // not later: imported again
            { path, written + wxTimeSpan::Hour(), true },
        };
        for (const auto& c : cases) {
            // Emptied for each case, so a report from one round cannot pass for a report in the
            // next.
            listener.changed.clear();
            session->RefreshPoolFile(c.path, c.time);
            EXPECT_EQ(listener.changed, c.heard ? std::vector<AudioFile*> { file } : std::vector<AudioFile*> {})
                << c.path << " " << c.time.FormatISOCombined();
            EXPECT_EQ(region->GetFile(), file) << "a WAV used where it lies stays the same pool file";
        }
    }
    WaveCache::Destroy();
}

TEST_F(SessionModel, RefreshPoolFileReplacesAConversionEverywhere)
{
    TempDir dir;
    Dispatcher::SetWakeUp([] { });
    std::filesystem::create_directories(dir.File("audio"));
    AudioPool* pool = AudioPool::Get();
    // Conversions need a folder of their own, apart from the source, which stays in the directory
    // above.
    pool->SetAudioPath(wxString::FromUTF8(dir.File("audio").c_str()), false, false);
    const std::string source = dir.File("Take.wav");
    // The source is at 22050 Hz, a rate the pool does not use as it is, so adding it makes a
    // converted file.
    WavTest::WriteFile(source, PoolTaskTest::MakeWavBytes(1, 1, 22050, 16, 22050, [](int, size_t i) { return double(i % 100); }));
    struct utimbuf times;
    // Dates the source 100 seconds back, which makes it clearly older than the conversion about to
    // be made. Later it is dated 100 seconds ahead, so the order is plain even with times in whole
    // seconds.
    times.actime = times.modtime = time(nullptr) - 100;
    ::utime(source.c_str(), &times);
    const wxString path = wxString::FromUTF8(source.c_str());
    AudioFile* first = pool->AddFile(path);
    ASSERT_NE(first, nullptr);
    PoolTaskTest::WaitForTasks();
    ASSERT_NE(first->GetName().ToWxString(), path) << "a file at another rate is converted";
    auto* region = new Region(0, first, 0);
    session->GetTracks()[0]->push_back(region);
    N::Ref<Region> item(new Region(-1, first, 0));
    Clipboard::Get()->MoveItem(Clipboard::Get()->GetGroup(0), item.get(), INT32_MAX);

    // The source is written again, after the conversion was made.
    times.actime = times.modtime = time(nullptr) + 100;
    ::utime(source.c_str(), &times);
    {
        ChangeListener listener;
        // Five minutes ahead is later than both the first conversion and the source's new time, so
        // the write counts as news.
        session->RefreshPoolFile(path, wxDateTime::Now() + wxTimeSpan::Minutes(5));
        // The conversion runs as a task, so the region is read only after the tasks are done.
        PoolTaskTest::WaitForTasks();
        AudioFile* second = region->GetFile();
        EXPECT_NE(second, first);
        EXPECT_TRUE(pool->Contains(second));
        EXPECT_EQ(item->GetFile(), second) << "the library's item too";
        // Exactly one report is expected, and it carries the new file, not the one it replaced.
        EXPECT_EQ(listener.changed, std::vector<AudioFile*> { second });
    }
    WaveCache::Destroy();
}

TEST_F(SessionModel, LoadPluginsSearchesByTheCursorRules)
{
    s_progress.clear();
    GetTaskManagerHooks().SetProgress = RecordProgress;
    // Cursor 0 after the fixture's reset: a search runs without force; nothing is found.
    EXPECT_FALSE(session->LoadPlugins(false));
    // A search that finds nothing leaves the cursor at -1, and from then on an unforced call
    // returns false without searching.
    EXPECT_EQ(session->GetPluginCursor(), -1);
    EXPECT_FALSE(session->LoadPlugins(false)) << "after a fruitless search only force searches";

    N::Ref<PluginCollection> chain(new PluginCollection);
    N::Ref<Plugin> missing(new Plugin);
    // The plugin has nothing but a name that no search will match, which gives the forced search
    // something to look for.
    N::Property name { UString("Nowhere Plug") };
    missing->SetValue(UString("Name"), &name);
    chain->Add(missing.get());
    session->GetTracks()[0]->SetEffects(chain.get());
    EXPECT_FALSE(session->LoadPlugins(false));
    // A forced search returns true even though the plugin is not found, and the cursor ends at -1
    // again.
    EXPECT_TRUE(session->LoadPlugins(true));
    EXPECT_EQ(session->GetPluginCursor(), -1);
    ASSERT_FALSE(s_progress.empty());
    EXPECT_EQ(s_progress.front().first, "Loading...");
    EXPECT_EQ(s_progress.back(), std::make_pair(std::string("Ready"), 1.0));
    // The plugin's name may turn up anywhere between the first and last report, so the whole
    // record is looked through.
    bool named = false;
    for (const auto& p : s_progress)
        named = named || p.first == "Loading: Nowhere Plug";
    EXPECT_TRUE(named);
    GetTaskManagerHooks().SetProgress = nullptr;
    // Takes the chain off the track before the references held by this test go.
    session->GetTracks()[0]->SetEffects(nullptr);
}

TEST_F(SessionModel, DefaultsPathPrefersTheUsersFile)
{
    // XDG_DATA_DIRS must be set and name a single directory, because its whole value is used as
    // one path.
    std::filesystem::create_directories(std::string(getenv("XDG_DATA_DIRS")) + "/quillstone");
    const std::string user = std::string(GetUserDataFolder(true).c_str()) + "/Default.xml";
    const std::string shared = std::string(GetSharedSupportFolder(true).c_str()) + "Default.xml";
    // Both files are removed first, so that one left from an earlier run cannot decide the result.
    std::filesystem::remove(user);
    std::filesystem::remove(shared);
    // With no file in either place the user's path is still returned, so a path from here does not
    // mean that a file exists.
    EXPECT_EQ(Session::GetDefaultsPath(true).utf8_string(), user) << "neither exists";
    WriteFile(shared, "<Session/>");
    EXPECT_EQ(Session::GetDefaultsPath(true).utf8_string(), shared);
    // With false the shared file is passed over: the user's path comes back although only the
    // shared file exists at this point.
    EXPECT_EQ(Session::GetDefaultsPath(false).utf8_string(), user);
    WriteFile(user, "<Session/>");
    EXPECT_EQ(Session::GetDefaultsPath(true).utf8_string(), user);
    std::filesystem::remove(user);
    std::filesystem::remove(shared);
}
