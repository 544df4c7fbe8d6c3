// The video player over a testsrc video: its drift correction over a fake clock, the picture it
// paints at a time (against ffmpeg's own frame), playing on its clock, the thumbnail cache and
// its worker, the video pane opening, replacing and closing the player, and clean ends of the
// threads.
#include "Engine/Core/AudioEngine.h"
#include "Panes/Video/VideoFilePlayer.h"
#include "Panes/Video/VideoView.h"
#include "Session/Document/Session.h"
#include "Support/TempDir.h"
#include "Support/TestVideo.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <atomic>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>

namespace {

std::atomic<int64_t> g_fakeNow { 100000 };
int64_t FakeNow() { return g_fakeNow.load(); }

std::atomic<int> g_readyCount { 0 };
std::atomic<int> g_readyTime { -1 };
void OnReady(int timeMs)
{
    g_readyTime = timeMs;
    ++g_readyCount;
}

// The names of the process's threads, sorted; GLib's pool workers ("pool-...") are left out, as
// they come and go by themselves.
std::multiset<std::string> Threads()
{
    std::multiset<std::string> names;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') {
                std::string name;
                std::getline(std::ifstream(std::string("/proc/self/task/") + entry->d_name + "/comm"), name);
                if (name.rfind("pool-", 0) != 0)
                    names.insert(name);
            }
        closedir(dir);
    }
    return names;
}

std::string Text(const std::multiset<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

// The player installed as the process's one, a 10 s testsrc video at 320 x 240 and 25 fps as
// the session's video, a fake clock.
class VideoPlayerTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        s_path = s_dir->File("clip.mp4");
        s_other = s_dir->File("other.mp4");
        s_made = TestVideo::Make(s_path, 10, 320, 240, 25, true)
            && TestVideo::Make(s_other, 3, 160, 120, 30, false);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_made) << "ffmpeg could not make the test videos";
        VideoFilePlayer::Install();
        VideoFilePlayer::ClockHook() = &FakeNow;
        Session::GetCurrent()->SetVideoPath(UString(s_path.c_str()));
        g_readyCount = 0;
        g_readyTime = -1;
    }
    void TearDown() override
    {
        if (m_frame) {
            m_frame->Destroy();
            wxYield();
        }
        VideoPlayer::Delete();
        GetVideoPlayerHooks() = VideoPlayerHooks();
        VideoFilePlayer::ClockHook() = [] { return int64_t(wxGetLocalTimeMillis().GetValue()); };
        Session::GetCurrent()->SetVideoPath(UString());
    }

    VideoFilePlayer* Player() { return static_cast<VideoFilePlayer*>(VideoPlayer::Get(true)); }

    VideoView* ShowPane()
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Video", wxPoint(100, 100), wxSize(420, 300));
        auto* view = new VideoView(m_frame, wxID_ANY, wxDefaultPosition, wxSize(400, 300), 0);
        m_frame->Show();
        EXPECT_TRUE(PumpUntil([&] { return view->IsShownOnScreen() && view->GetClientSize().x > 0; }));
        return view;
    }

    // The part of the pane the picture fills, as the display shows it.
    static wxImage ShownPicture(VideoView* view)
    {
        view->Refresh();
        view->Update();
        PumpUntil([] { return false; }, 50);
        const wxImage all = Capture(view);
        const wxSize client = view->GetClientSize();
        const double scale = std::min(client.x / 320.0, client.y / 240.0);
        const int w = int(std::lround(320 * scale));
        const int h = int(std::lround(240 * scale));
        return all.GetSubImage(wxRect((client.x - w) / 2, (client.y - h) / 2, w, h));
    }
    static std::vector<uint8_t> Pixels(const wxImage& image)
    {
        return std::vector<uint8_t>(
            image.GetData(), image.GetData() + size_t(image.GetWidth()) * image.GetHeight() * 3);
    }

    wxFrame* m_frame = nullptr;
    static inline TempDir* s_dir = nullptr;
    static inline std::string s_path;
    static inline std::string s_other;
    static inline bool s_made = false;
};

TEST_F(VideoPlayerTest, OpensTheSessionsVideoAndAnswersFalseWithoutOne)
{
    VideoFilePlayer* player = Player();
    EXPECT_EQ(player->GetTime(), -1);
    EXPECT_FALSE(player->Play(0));
    EXPECT_FALSE(player->Seek(0));
    EXPECT_FALSE(player->Pause());
    EXPECT_EQ(player->GetThumbnail(0, 40, nullptr), nullptr);
    EXPECT_DOUBLE_EQ(player->GetFrameRate(), 30.0);
    ASSERT_TRUE(player->Open(nullptr));
    EXPECT_EQ(player->GetDurationMs(), 10000);
    EXPECT_DOUBLE_EQ(player->GetFrameRate(), 25.0);
    EXPECT_EQ(player->GetTime(), 0);

    Session::GetCurrent()->SetVideoPath(UString(s_dir->File("missing.mp4").c_str()));
    VideoPlayer::Delete();
    EXPECT_FALSE(Player()->Open(nullptr));
    EXPECT_EQ(Player()->GetTime(), -1);
}

TEST_F(VideoPlayerTest, ItsClockRunsAtTheRateWhilePlayingAndStandsWhilePaused)
{
    VideoFilePlayer* player = Player();
    ASSERT_TRUE(player->Open(nullptr));
    ASSERT_TRUE(player->Play(2000));
    EXPECT_EQ(player->GetState(), VideoFilePlayer::kPlaying);
    g_fakeNow += 500;
    EXPECT_EQ(player->GetTime(), 2500);
    player->SetRate(2.0);
    g_fakeNow += 100;
    EXPECT_EQ(player->GetTime(), 2700);
    // Play while playing changes nothing.
    EXPECT_TRUE(player->Play(0));
    EXPECT_EQ(player->GetTime(), 2700);
    ASSERT_TRUE(player->Pause());
    EXPECT_DOUBLE_EQ(player->GetRate(), 1.0);
    g_fakeNow += 1000;
    EXPECT_EQ(player->GetTime(), 2700);
    ASSERT_TRUE(player->Seek(1234));
    EXPECT_EQ(player->GetTime(), 1234);
}

TEST_F(VideoPlayerTest, SyncFollowsTheDriftRules)
{
    VideoFilePlayer* player = Player();
    ASSERT_TRUE(player->Open(nullptr));
    // Stopped: nothing.
    player->Sync(5000);
    EXPECT_EQ(player->GetTime(), 0);
    ASSERT_TRUE(player->Play(1000));

    // Each row: the transport's lead over the video, the calls, the rate expected after each.
    struct Case {
        const char* what;
        int lead;
        std::vector<double> rates;
    } cases[] = {
        { "40 ms keeps the rate", 40, { 1.0, 1.0, 1.0 } },
        { "150 ms behind: 1.15 on the first of 20", 150, { 1.15, 1.15 } },
        { "within 20 ms returns to 1.0", 15, { 1.0 } },
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.rates.size(); ++i) {
            player->Sync(player->GetTime() + c.lead);
            EXPECT_DOUBLE_EQ(player->GetRate(), c.rates[i]) << c.what << " call " << i;
        }
    }
    // The second of those two 150 ms calls counted too: 18 more pass before the next change.
    for (int i = 0; i < 18; ++i) {
        player->Sync(player->GetTime() - 150);
        EXPECT_DOUBLE_EQ(player->GetRate(), 1.0) << i;
    }
    player->Sync(player->GetTime() - 150);
    EXPECT_DOUBLE_EQ(player->GetRate(), 0.85);
    // 400 ms behind seeks to the position, rate unchanged.
    const int target = player->GetTime() + 400;
    player->Sync(target);
    EXPECT_EQ(player->GetTime(), target);
    EXPECT_DOUBLE_EQ(player->GetRate(), 0.85);
    player->Sync(target - 301);
    EXPECT_EQ(player->GetTime(), target - 301);
}

TEST_F(VideoPlayerTest, ThePanePaintsTheFrameOfTheTimeAndFollowsTheClock)
{
    VideoView* view = ShowPane();
    VideoFilePlayer* player = static_cast<VideoFilePlayer*>(VideoPlayer::Get(false));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetWindow(), view);
    ASSERT_TRUE(PumpUntil([&] { return player->GetShownTime() == 0; }));

    const wxSize fit = ShownPicture(view).GetSize();
    const auto at4 = TestVideo::Frame(s_path, 4.0, fit.x, fit.y, s_dir->File("r4.rgb"));
    const auto at2 = TestVideo::Frame(s_path, 2.0, fit.x, fit.y, s_dir->File("r2.rgb"));
    ASSERT_FALSE(at4.empty());
    player->Seek(4000);
    ASSERT_TRUE(PumpUntil([&] { return player->GetShownTime() == 4000; }));
    const auto shown = Pixels(ShownPicture(view));
    EXPECT_LT(TestVideo::Rmse(shown, at4), 8.0);
    EXPECT_GT(TestVideo::Rmse(shown, at2), 20.0);
    // The background beside the picture is the pane's.
    const wxImage all = Capture(view);
    EXPECT_TRUE(Near(PixelAt(all, 1, 1), view->GetBackgroundColour()));

    // Playing: the clock moves 1 s, the picture follows.
    player->Play(2000);
    ASSERT_TRUE(PumpUntil([&] { return player->GetShownTime() == 2000; }));
    g_fakeNow += 1000;
    ASSERT_TRUE(PumpUntil([&] { return player->GetShownTime() == 3000; }));
    const auto at3 = TestVideo::Frame(s_path, 3.0, fit.x, fit.y, s_dir->File("r3.rgb"));
    EXPECT_LT(TestVideo::Rmse(Pixels(ShownPicture(view)), at3), 8.0);

    // Winding back at twice the speed: the picture follows the clock backwards.
    player->SetRate(-2.0);
    g_fakeNow += 1000;
    ASSERT_TRUE(PumpUntil([&] { return player->GetShownTime() == 1000; })) << player->GetShownTime();
    player->Pause();

    // A larger pane gets a larger picture.
    m_frame->SetSize(wxSize(660, 500));
    ASSERT_TRUE(PumpUntil([&] { return ShownPicture(view).GetWidth() > fit.x + 100; }));
}

TEST_F(VideoPlayerTest, ThumbnailsComeFromTheWorkerAndHitWithinTheirSpan)
{
    VideoFilePlayer* player = Player();
    ASSERT_TRUE(player->Open(nullptr));
    // Beyond the duration: null, nothing queued.
    EXPECT_EQ(player->GetThumbnail(10001, 10040, nullptr), nullptr);
    EXPECT_FALSE(player->HasThumbnailWorker());

    player->SetThumbnailTarget(&OnReady);
    int found = -1;
    EXPECT_EQ(player->GetThumbnail(2000, 2040, &found), nullptr);
    EXPECT_TRUE(player->HasThumbnailWorker());
    ASSERT_TRUE(PumpUntil([] { return g_readyCount.load() > 0; }, 30000));
    EXPECT_EQ(g_readyTime.load(), 2000);
    const wxBitmap* bitmap = player->GetThumbnail(2003, 2043, &found);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(found, 2000);
    // 150 x 75 at most at the display scale (2 until the screen says otherwise), the video's
    // 4:3 kept.
    EXPECT_EQ(bitmap->GetLogicalHeight(), 75);
    EXPECT_EQ(bitmap->GetLogicalWidth(), 100);
    EXPECT_EQ(bitmap->GetHeight(), 150);
    // Outside t - 5 .. limit - 1: a new request, made from 25 ms before it: the frame at 2000
    // again, stored as 2001 (5 ms before the request).
    EXPECT_EQ(player->GetThumbnail(2006, 2046, &found), nullptr);
    ASSERT_TRUE(PumpUntil([] { return g_readyCount.load() >= 2; }, 30000));
    EXPECT_EQ(g_readyTime.load(), 2006);
    ASSERT_NE(player->GetThumbnail(2006, 2046, &found), nullptr);
    EXPECT_EQ(found, 2001);

    // Pending requests outside a trimmed range are cancelled; made ones stay.
    player->SetThumbnailTarget(nullptr);
    EXPECT_FALSE(player->HasThumbnailWorker());
    EXPECT_EQ(player->GetThumbnail(5000, 5040, &found), nullptr);
    player->TrimThumbnails(0, 3000);
    EXPECT_NE(player->GetThumbnail(2003, 2043, &found), nullptr);
}

TEST_F(VideoPlayerTest, DestroyingWhileRenderingAndClearingTheTargetLeaveNoThread)
{
    const std::multiset<std::string> before = Threads();
    for (int round = 0; round < 2; ++round) {
        VideoFilePlayer* player = Player();
        ASSERT_TRUE(player->Open(nullptr));
        player->SetThumbnailTarget(&OnReady);
        for (int t = 0; t < 10000; t += 40)
            player->GetThumbnail(t, t + 40, nullptr);
        ASSERT_TRUE(PumpUntil([] { return g_readyCount.load() > 0; }, 30000));
        if (round == 0) {
            // A cleared target ends the worker; a later request starts a new one.
            player->SetThumbnailTarget(nullptr);
            EXPECT_FALSE(player->HasThumbnailWorker());
            player->SetThumbnailTarget(&OnReady);
            const int made = g_readyCount.load();
            player->GetThumbnail(9000, 9040, nullptr);
            EXPECT_TRUE(player->HasThumbnailWorker());
            // A request still pending from before is made by the new worker.
            ASSERT_TRUE(PumpUntil([&] { return g_readyCount.load() > made; }, 30000));
        }
        VideoPlayer::Delete();
        EXPECT_EQ(VideoPlayer::Get(false), nullptr);
        g_readyCount = 0;
    }
    EXPECT_EQ(Text(Threads()), Text(before));
}

TEST_F(VideoPlayerTest, ThePaneOpensReplacesAndClosesThePlayerAsTheVideoChanges)
{
    Session::GetCurrent()->SetVideoPath(UString());
    VideoView* view = ShowPane();
    EXPECT_FALSE(view->IsOpen());
    EXPECT_EQ(VideoPlayer::Get(false), nullptr);

    // The poll timer (every 500 ms) notices each change by itself.
    Session::GetCurrent()->SetVideoPath(UString(s_path.c_str()));
    ASSERT_TRUE(PumpUntil([] { return VideoPlayer::Get(false) != nullptr; }, 30000));
    EXPECT_TRUE(view->IsOpen());
    EXPECT_EQ(static_cast<VideoFilePlayer*>(VideoPlayer::Get(false))->GetPath(), UString(s_path.c_str()));

    // Another video replaces the player.
    Session::GetCurrent()->SetVideoPath(UString(s_other.c_str()));
    ASSERT_TRUE(PumpUntil([&] { return view->GetShownPath() == UString(s_other.c_str()); }, 30000));
    auto* replaced = static_cast<VideoFilePlayer*>(VideoPlayer::Get(false));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->GetPath(), UString(s_other.c_str()));
    EXPECT_EQ(replaced->GetDurationMs(), 3000);
    EXPECT_DOUBLE_EQ(replaced->GetFrameRate(), 30.0);

    // A file that went missing keeps the player.
    Session::GetCurrent()->SetVideoPath(UString(s_dir->File("gone.mp4").c_str()));
    view->Poll();
    EXPECT_EQ(VideoPlayer::Get(false), replaced);

    // No video closes it.
    Session::GetCurrent()->SetVideoPath(UString());
    ASSERT_TRUE(PumpUntil([] { return VideoPlayer::Get(false) == nullptr; }, 30000));
    EXPECT_FALSE(view->IsOpen());
}

TEST_F(VideoPlayerTest, TheEngineKnowsThePlayerForItsLife)
{
    {
        // An engine made first is told of the player; one made later takes the player there is.
        auto engine = std::make_unique<AudioEngine>();
        VideoFilePlayer* player = Player();
        EXPECT_EQ(engine->GetVideoPlayer(), player);
        VideoPlayer::Delete();
        EXPECT_EQ(engine->GetVideoPlayer(), nullptr);
    }
    VideoFilePlayer* player = Player();
    auto engine = std::make_unique<AudioEngine>();
    EXPECT_EQ(engine->GetVideoPlayer(), player);
    engine.reset();
    VideoPlayer::Delete();
}

TEST_F(VideoPlayerTest, ThePanesKeysGoToTheTopWindowAndClosingItPausesThePlayer)
{
    VideoView* view = ShowPane();
    int downs = 0, ups = 0;
    wxWindow* previousTop = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(m_frame);
    m_frame->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent&) { ++downs; });
    m_frame->Bind(wxEVT_KEY_UP, [&](wxKeyEvent&) { ++ups; });
    for (wxEventType type : { wxEVT_KEY_DOWN, wxEVT_KEY_UP }) {
        wxKeyEvent key(type);
        key.m_keyCode = WXK_SPACE;
        key.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(key);
    }
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    wxTheApp->SetTopWindow(previousTop);

    VideoFilePlayer* player = static_cast<VideoFilePlayer*>(VideoPlayer::Get(false));
    ASSERT_NE(player, nullptr);
    player->Play(1000);
    view->Destroy();
    wxYield();
    EXPECT_EQ(player->GetState(), VideoFilePlayer::kPaused);
    // The player outlives its window and stops drawing into it.
    EXPECT_EQ(player->GetWindow(), nullptr);
    EXPECT_TRUE(player->Seek(2000));
}

} // namespace
