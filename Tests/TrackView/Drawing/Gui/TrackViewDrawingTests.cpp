// The track view's drawing, from the pixels of Draw on a memory DC: the theme colours at named
// points, the time selection, marker lines, grid, ruler labels and marker names, clipping to
// the update rectangle, the effects panel, the ring of posted repaints and the video strip.
#include "TrackViewFixture.h"
#include "TestVideoPlayer.h"

#include "Foundation/Events/ProgramEvents.h"
#include "TrackView/Drawing/TrackViewColours.h"
#include "UI/Controls/Widgets/SimpleButton.h"

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <set>

using namespace TrackViewTest;
namespace Colours = TrackViewColours;

namespace {

constexpr int kHeader = 134;
constexpr int kRuler = 29;

bool Near(const wxColour& a, const wxColour& b, int tolerance)
{
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance
        && std::abs(a.Blue() - b.Blue()) <= tolerance;
}

std::string Text(const wxColour& c)
{
    return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," + std::to_string(c.Blue());
}

class TrackViewDrawing : public TrackViewFixture {
protected:
    void TearDown() override
    {
        SetDarkTheme(true);
        Session::GetCurrent()->SetVideoPath(UString());
        TrackViewFixture::TearDown();
    }

    // Four tracks of the default height in a 1000 x 500 view, no video.
    void FourTracks()
    {
        for (const char* name : { "A", "B", "C", "D" })
            AddTrack(name);
        CreateView(wxSize(1000, 500));
    }

    void LoadSettings(const char* text)
    {
        wxStringInputStream stream(text);
        wxFileConfig config(stream);
        view->LoadViewSettings(&config);
    }

    // The columns of row y in [from, to) whose colour is not the given one.
    static std::set<int> ChangedColumns(const wxImage& image, int y, int from, int to, const wxColour& colour)
    {
        std::set<int> columns;
        for (int x = from; x < to; ++x)
            if (At(image, x, y) != colour)
                columns.insert(x);
        return columns;
    }
};

} // namespace

TEST_F(TrackViewDrawing, ThemePairsAtNamedPointsFollowTheThemeOnTheNextDraw)
{
    FourTracks();
    LoadSettings("Grid On=0\n");
    ASSERT_EQ(view->GetVideoStripHeight(), 0);
    ASSERT_EQ(view->GetTrackY(0), kRuler);
    ASSERT_EQ(view->GetCurrentTrack(), 0);
    const int bottom = view->GetTrackY(4);
    ASSERT_LT(bottom, 480);
    const int lane = view->GetTrackY(2) + 30;
    const int current = view->GetTrackY(0) + 30;

    struct Point { const char* name; int x, y; Colours::Pair pair; };
    const Point points[] = {
        { "marker strip", 600, 15 + 7, Colours::RulerMarkerBack },
        { "header column", 20, lane, Colours::HeaderBack },
        { "corner box", 20, 10, Colours::HeaderBack },
        { "lane", 600, lane, Colours::TrackAreaBack },
        { "current track without focus", 600, current, Colours::CurrentTrackBack },
        { "separator at the top of the tracks", 20, kRuler, Colours::SeparatorLine },
        { "row separator", 600, view->GetTrackY(2), Colours::SeparatorLine },
        { "empty area", 600, bottom + 20, Colours::EmptyAreaBack },
        { "separator at the top of the empty area", 600, bottom, Colours::SeparatorLine },
        { "header edge below the tracks", kHeader, bottom + 20, Colours::HeaderEdge },
    };
    for (bool dark : { true, false }) {
        SetDarkTheme(dark);
        const wxImage image = DrawView();
        for (const Point& p : points)
            EXPECT_EQ(Text(At(image, p.x, p.y)), Text(Colours::Get(p.pair, dark)))
                << p.name << (dark ? " (dark)" : " (light)");
    }

    // The current track's band takes its focused colour while the view has the focus.
    frame->Raise();
    view->SetFocus();
    if (!WaitFor([&] { return wxWindow::FindFocus() == view; }, 2000))
        GTEST_SKIP() << "the display gives no keyboard focus";
    for (bool dark : { true, false }) {
        SetDarkTheme(dark);
        EXPECT_EQ(Text(At(DrawView(), 600, current)), Text(Colours::Get(Colours::CurrentTrackBackFocused, dark)));
    }
}

TEST_F(TrackViewDrawing, ATracklessViewShowsTheEmptyAreaFromTheTop)
{
    CreateView(wxSize(600, 300));
    // The view keeps at least one track; with it gone the track area is empty.
    ClearSessionTracks();
    view->SetScrollY(0, true);
    const wxImage image = DrawView();
    EXPECT_EQ(Text(At(image, 300, 100)), Text(Colours::Get(Colours::EmptyAreaBack, true)));
    EXPECT_EQ(Text(At(image, 300, 0)), Text(Colours::Get(Colours::SeparatorLine, true)));
    EXPECT_EQ(Text(At(image, 20, 100)), Text(Colours::Get(Colours::HeaderBack, true)));
}

TEST_F(TrackViewDrawing, TheSelectionOverlaysOnlySelectedRowsAndTheMarkLinesArePure)
{
    FourTracks();
    LoadSettings("Grid On=0\n");
    view->SetMarkIn(20000);
    view->SetMarkOut(60000);
    const int in = view->TimeToX(20000), out = view->TimeToX(60000);
    ASSERT_EQ(in, kHeader + 100);
    const int row0 = view->GetTrackY(0) + 30, row2 = view->GetTrackY(2) + 30;
    for (bool dark : { true, false }) {
        SetDarkTheme(dark);
        SCOPED_TRACE(dark ? "dark" : "light");
        const wxImage image = DrawView();
        const wxColour currentBack = Colours::Get(Colours::CurrentTrackBack, dark);
        EXPECT_NE(Text(At(image, in + 50, row0)), Text(currentBack));
        EXPECT_EQ(Text(At(image, out + 50, row0)), Text(currentBack));
        EXPECT_EQ(Text(At(image, in + 50, row2)), Text(Colours::Get(Colours::TrackAreaBack, dark)));
        EXPECT_EQ(Text(At(image, in, row2)), "0,255,0");
        EXPECT_EQ(Text(At(image, out, row2)), "255,0,0");
    }

    // Mark in after mark out: the lines stay, the overlay goes.
    SetDarkTheme(true);
    view->SetMarkIn(80000);
    const wxImage image = DrawView();
    EXPECT_EQ(Text(At(image, view->TimeToX(70000), row0)), Text(Colours::Get(Colours::CurrentTrackBack, true)));
    EXPECT_EQ(Text(At(image, view->TimeToX(80000), row2)), "0,255,0");
}

TEST_F(TrackViewDrawing, MarkerLinesTakeTheirKindsColour)
{
    FourTracks();
    LoadSettings("Grid On=0\n");
    Markers* markers = Markers::Get();
    markers->Add(10000, -1, "plain", false);
    markers->Add(20000, -1, "chapter", true);
    markers->Add(30000, -1, "rad", false)->SetFlags(Marker::kRAD);
    const int y = view->GetTrackY(2) + 30;
    const struct { int time; Colours::Pair pair; } lines[] = {
        { 10000, Colours::MarkerLine }, { 20000, Colours::ChapterLine }, { 30000, Colours::RadMarkerLine },
    };

    // Light theme: the colour at half alpha over the lane.
    SetDarkTheme(false);
    wxImage image = DrawView();
    const wxColour lane = Colours::Get(Colours::TrackAreaBack, false);
    for (const auto& line : lines) {
        const wxColour c = Colours::Get(line.pair, false);
        const wxColour expected((c.Red() + lane.Red()) / 2, (c.Green() + lane.Green()) / 2, (c.Blue() + lane.Blue()) / 2);
        EXPECT_TRUE(Near(At(image, view->TimeToX(line.time), y), expected, 2))
            << line.time << ": " << Text(At(image, view->TimeToX(line.time), y)) << " for " << Text(expected);
        EXPECT_EQ(Text(At(image, view->TimeToX(line.time) + 1, y)), Text(lane));
    }

    // Dark theme: soft light over the lane keeps the colour's order of channels.
    SetDarkTheme(true);
    image = DrawView();
    for (const auto& line : lines) {
        const wxColour c = Colours::Get(line.pair, true);
        const wxColour got = At(image, view->TimeToX(line.time), y);
        EXPECT_NE(Text(got), Text(Colours::Get(Colours::TrackAreaBack, true))) << line.time;
        EXPECT_EQ(got.Red() > got.Blue(), c.Red() > c.Blue()) << line.time << ": " << Text(got);
        EXPECT_EQ(got.Green() > got.Blue(), c.Green() > c.Blue()) << line.time << ": " << Text(got);
    }
}

TEST_F(TrackViewDrawing, TheGridMarksMajorColumnsAndWithTheFineGridEveryMinorOne)
{
    FourTracks();
    const int y = view->GetTrackY(2) + 30;
    const int minor = view->GetMinorStep(), major = view->GetMajorStep();
    ASSERT_GT(minor, 0);
    std::set<int> majors, minors;
    for (int t = minor; view->TimeToX(t) < 990; t += minor) {
        const int x = view->TimeToX(t);
        if (t % major == 0)
            majors.insert(x - 1);
        minors.insert(x);
    }
    ASSERT_GE(majors.size(), 2u);
    for (bool dark : { true, false }) {
        SetDarkTheme(dark);
        SCOPED_TRACE(dark ? "dark" : "light");
        const wxColour lane = Colours::Get(Colours::TrackAreaBack, dark);
        LoadSettings("Grid On=1\nGrid Fine=0\n");
        EXPECT_EQ(ChangedColumns(DrawView(), y, kHeader + 1, 990, lane), majors);
        LoadSettings("Grid On=1\nGrid Fine=1\n");
        std::set<int> both = minors;
        both.insert(majors.begin(), majors.end());
        EXPECT_EQ(ChangedColumns(DrawView(), y, kHeader + 1, 990, lane), both);
        LoadSettings("Grid On=0\n");
        EXPECT_TRUE(ChangedColumns(DrawView(), y, kHeader + 1, 990, lane).empty());
    }
}

TEST(TrackViewRuler, LabelsFollowTheMinorStepAndPutTheHoursInFront)
{
    const struct { int64_t time; int step; const char* label; } cases[] = {
        { 1250, 1, "00:01.250" },
        { 1250, 10, "00:01.250" },
        { 1250, 50, "00:01.250" },
        { 1250, 51, "00:01.2" },
        { 1250, 100, "00:01.2" },
        { 1250, 200, "00:01.2" },
        { 1250, 500, "00:01.2" },
        { 1250, 501, "00:01" },
        { 1250, 1000, "00:01" },
        { 59999, 100, "00:59.9" },
        { 0, 5000, "00:00" },
        { 3599999, 10, "59:59.999" },
        { 3605000, 1000, "1:00:05" },
        { 3660000, 60000, "1:01:00" },
        { 3605250, 20, "1:00:05.250" },
        { 2147483647, 1, "596:31:23.647" },
        { 2147483647LL + 5000, 1000, "596:31:28" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrackView::RulerLabel(c.time, c.step), c.label) << c.time << " at " << c.step;
}

TEST_F(TrackViewDrawing, MarkerNamesStopAtTheLimitOrTheNextIconAndTheMarksShowOnlyFlags)
{
    FourTracks();
    const wxColour back = Colours::Get(Colours::RulerMarkerBack, true);
    const int strip = 15, stripHeight = 14;
    // The rightmost column of the marker strip between from and to that is not background.
    auto lastInk = [&](const wxImage& image, int from, int to) {
        int last = -1;
        for (int x = from; x < to; ++x)
            for (int y = strip; y < strip + stripHeight; ++y)
                if (At(image, x, y) != back)
                    last = x;
        return last;
    };
    const wxString name(wxString('W', 80));
    Markers::Get()->Add(10000, -1, name, false);
    wxImage image = DrawView();
    const int x = view->TimeToX(10000) - 15 / 2 - 1;
    const int end = lastInk(image, x + 15, 1000);
    EXPECT_GT(end, x + 15 + 100);
    EXPECT_LT(end, x + 15 + 180);

    // A marker 60 pixels on cuts the name before its icon.
    Markers::Get()->Add(10000 + 60 * 200, -1, "next", false);
    image = DrawView();
    const int nextIcon = view->TimeToX(22000) - 15 / 2 - 1;
    EXPECT_LT(lastInk(image, x + 15, nextIcon), nextIcon);

    // A name with no room at all draws nothing rather than "...".
    Markers::Get()->Add(10000 + 8 * 200, -1, "crowded", false);
    Markers::Get()->Add(10000 + 16 * 200, -1, "more", false);
    image = DrawView();
    const int crowded = view->TimeToX(11600) - 15 / 2 - 1;
    EXPECT_EQ(lastInk(image, crowded + 15, view->TimeToX(13200) - 15 / 2 - 1), -1);

    // In and Out: their flags (the transport marks) but no name.
    Markers::Get()->Clear();
    view->SetMarkIn(100000);
    view->SetMarkOut(150000);
    ASSERT_NE(Markers::Get()->FindById(1), nullptr);
    image = DrawView();
    for (int mark : { 100000, 150000 }) {
        const int icon = view->TimeToX(mark) - 15 / 2 - 1;
        EXPECT_EQ(lastInk(image, icon + 15, icon + 60), -1) << mark;
        if (view->GetMarkerIcons()->GetFrameBitmap(0).IsOk() && view->GetMarkerIcons()->GetFrameBitmap(0).GetWidth() > 1)
            EXPECT_GE(lastInk(image, icon, icon + 15), icon) << mark;
    }
}

TEST_F(TrackViewDrawing, ASmallUpdateChangesOnlyItsOwnPixelsAndMatchesTheFullDraw)
{
    FourTracks();
    view->SetMarkIn(20000);
    view->SetMarkOut(60000);
    Markers::Get()->Add(40000, -1, "M", false);
    const wxImage full = DrawView();
    const wxRect updates[] = {
        wxRect(200, 60, 80, 50),  // inside a row
        wxRect(100, 0, 90, 40),   // corner, ruler and a header
        wxRect(300, 380, 100, 60), // the last row's bottom and the empty area
        wxRect(0, 0, 1000, 10),   // the label strip
        // The header column alone (the full draw draws it beside the regions).
        wxRect(0, 0, TrackView::GetMetrics().headerWidth - 1, 500),
    };
    for (const wxRect& update : updates) {
        SCOPED_TRACE(std::to_string(update.x) + "," + std::to_string(update.y));
        const wxImage part = DrawView(update);
        int outside = 0, differing = 0;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 1000; ++x) {
                const wxColour c = At(part, x, y);
                if (!update.Contains(x, y))
                    outside += c != wxColour(255, 0, 255);
                else if (c != At(full, x, y)) {
                    ++differing;
                    ADD_FAILURE() << x << "," << y << ": " << Text(c) << " for " << Text(At(full, x, y));
                }
            }
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(TrackViewDrawing, AnUpdateInsideTheEffectsPanelDrawsThePanelOnly)
{
    FourTracks();
    view->ShowEffects(1);
    const wxRect panel = view->GetEffectsRect();
    ASSERT_GT(panel.width, 10);
    // The rounded corner lets what lies under it show: nothing (magenta) when only the panel is
    // drawn, the track area when the update reaches outside the panel.
    const wxImage alone = DrawView(panel);
    const wxColour corner = At(alone, panel.x, panel.y);
    EXPECT_GT(corner.Red() - corner.Green(), 20) << Text(corner);
    // Right of the slots' name boxes the panel shows its own background.
    const wxPoint inside(panel.x + panel.width - 3, panel.y + 40);
    EXPECT_EQ(Text(At(alone, inside.x, inside.y)), Text(Colours::Get(Colours::HeaderBack, true)));
    const wxImage all = DrawView();
    const wxColour under = At(all, panel.x, panel.y);
    EXPECT_LT(std::abs(under.Red() - under.Green()), 3) << Text(under);
    EXPECT_EQ(Text(At(all, inside.x, inside.y)), Text(Colours::Get(Colours::HeaderBack, true)));
}

TEST_F(TrackViewDrawing, TheHoverAndTheRubberBandAreDotted)
{
    FourTracks();
    LoadSettings("Grid On=0\n");
    Region* region = AddSpan(1, 10000, 40000);
    view->SetHover(0, region, nullptr);
    view->SetHoverActive(true);
    const wxRect hover = view->GetHoverRect();
    ASSERT_GT(hover.width, 0);
    wxImage image = DrawView();
    int yellow = 0;
    for (int x = hover.x; x < hover.x + hover.width; ++x)
        yellow += Near(At(image, x, hover.y), wxColour(255, 240, 64), 40);
    EXPECT_GT(yellow, hover.width / 4);
    EXPECT_LT(yellow, hover.width);
    view->SetHover(-1, nullptr, nullptr);

    view->SetDragMode(29, wxPoint(300, 200), wxPoint(500, 260));
    image = DrawView();
    int white = 0;
    for (int x = 300; x <= 500; ++x)
        white += Near(At(image, x, 200), wxColour(255, 255, 255), 60);
    EXPECT_GT(white, 40);
    view->SetDragMode(0, wxPoint(), wxPoint());
}

TEST_F(TrackViewDrawing, MoreThanTheRingsRectanglesPostedFromAWorkerAreHandled)
{
    AddTrack("A");
    CreateView(wxSize(600, 400));
    WaitFor([] { return false; }, 100);
    // The slots the events point at, in the order the view receives them.
    std::vector<const void*> seen;
    view->Bind(TrackViewRefreshEvent, [&](wxCommandEvent& event) {
        seen.push_back(event.GetClientData());
        event.Skip();
    });
    std::vector<wxRect> posted;
    for (int i = 0; i < 130; ++i)
        posted.emplace_back(10 + i, 40 + i % 50, 5 + i % 7, 6);
    std::thread worker([&] {
        for (const wxRect& rect : posted)
            TrackView::PostRefreshRect(rect);
        // Empty rectangles queue nothing.
        TrackView::PostRefreshRect(wxRect(5, 5, 0, 10));
        TrackView::PostRefreshRect(wxRect(5, 5, 10, -1));
    });
    worker.join();
    EXPECT_TRUE(WaitFor([&] { return seen.size() >= posted.size(); }));
    WaitFor([] { return false; }, 100);
    ASSERT_EQ(seen.size(), posted.size());
    // 120 slots in turn: the 121st rectangle went into the first one's slot.
    EXPECT_EQ(std::set<const void*>(seen.begin(), seen.end()).size(), 120u);
    for (size_t i = 120; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], seen[i - 120]) << i;
    EXPECT_NE(seen[0], nullptr);
    EXPECT_TRUE(WaitFor([&] { return view->GetDirtyRect().IsEmpty(); }));
}

namespace {

class TrackViewVideo : public TrackViewDrawing {
protected:
    // A session with a video file (any file will do: the test player makes the pictures).
    void WithVideo()
    {
        const std::string path = dir.File("clip.mov");
        std::ofstream(path) << "video";
        ASSERT_TRUE(Session::GetCurrent()->SetVideoPath(UString(path.c_str())));
    }
};

} // namespace

TEST_F(TrackViewVideo, ThumbnailsAppearAfterTheCallbackOneCellPerFrame)
{
    InstalledVideoPlayer player;
    WithVideo();
    FourTracks();
    const int strip = view->GetVideoStripHeight();
    ASSERT_EQ(strip, 75);
    EXPECT_EQ(view->GetTrackY(0), kRuler + strip);

    // The first draw registers the target and finds nothing yet: background only.
    wxImage image = DrawView();
    EXPECT_TRUE(player->HasTarget());
    EXPECT_EQ(view->GetThumbnailWidth(), 99);
    const int y = kRuler + strip / 2;
    EXPECT_EQ(Text(At(image, kHeader + 10, y)), Text(Colours::Get(Colours::TrackAreaBack, true)));
    EXPECT_EQ(Text(At(image, 500, kRuler)), Text(Colours::Get(Colours::SeparatorLine, true)));

    // The thread's callback reaches the UI thread as a posted repaint; the next draw learns the
    // thumbnail width and the frame duration.
    ASSERT_TRUE(WaitFor([&] { return player->Made() >= 1; }));
    int repaints = 0;
    view->Bind(TrackViewRefreshEvent, [&](wxCommandEvent& event) {
        ++repaints;
        event.Skip();
    });
    ASSERT_TRUE(WaitFor([&] { return repaints > 0; }));
    image = DrawView();
    EXPECT_EQ(view->GetThumbnailWidth(), TestVideoPlayer::kThumbnailWidth);
    EXPECT_FLOAT_EQ(view->GetVideoFrameDuration(), 40.0f);
    EXPECT_FLOAT_EQ(hub->GetGrid(), 40.0f);

    // Let every cell's thumbnail be made, then each cell shows its own frame.
    for (int round = 0; round < 20; ++round) {
        const int made = player->Made();
        WaitFor([] { return false; }, 50);
        image = DrawView();
        if (player->Made() == made && round > 2)
            break;
    }
    const double zoom = view->GetZoom();
    const int cell = TestVideoPlayer::kThumbnailWidth;
    int cells = 0;
    std::set<int> frames;
    for (int x = kHeader; x + cell < 1000; x += cell) {
        const int time = int(std::trunc((x - kHeader) / zoom + 0.5));
        const int number = player->FrameOf(time);
        frames.insert(number);
        EXPECT_EQ(Text(At(image, x + cell / 2, y)), Text(TestVideoPlayer::FrameColour(number))) << x;
        ++cells;
    }
    EXPECT_EQ(int(frames.size()), cells);

    // A large repaint trims the cache to the window around the view.
    ASSERT_FALSE(player->Trims().empty());
    const auto [from, to] = player->Trims().back();
    const int n = int(view->GetUsableWidth() * 1.9);
    const int t0 = int(std::trunc((0.0 - kHeader) / zoom + 0.5));
    EXPECT_EQ(from, t0 - int(std::round(cell / zoom)));
    EXPECT_EQ(to, t0 + int(std::round(n / zoom)));
    // A small one does not.
    const size_t trims = player->Trims().size();
    DrawView(wxRect(300, kRuler, 100, strip));
    EXPECT_EQ(player->Trims().size(), trims);
}

TEST_F(TrackViewVideo, ARateThatIsNoPositiveNumberKeepsTheDefaultFrameDuration)
{
    for (double rate : { 0.0, -25.0, std::nan(""), 1e-320 }) {
        SCOPED_TRACE(rate);
        InstalledVideoPlayer player(rate);
        WithVideo();
        AddTrack("A");
        CreateView(wxSize(600, 300));
        DrawView();
        ASSERT_TRUE(WaitFor([&] { return player->Made() >= 1; }));
        WaitFor([] { return false; }, 50);
        DrawView();
        EXPECT_EQ(view->GetThumbnailWidth(), TestVideoPlayer::kThumbnailWidth);
        EXPECT_FLOAT_EQ(view->GetVideoFrameDuration(), 25.0f);
        DestroyView();
        ClearSessionTracks();
    }
}

TEST_F(TrackViewVideo, WithoutVideoTheResetDeletesThePlayerAndNoBoxIsDrawn)
{
    InstalledVideoPlayer player;
    FourTracks();
    EXPECT_EQ(view->GetVideoStripHeight(), 0);
    EXPECT_EQ(player.Get(), nullptr);
    EXPECT_EQ(VideoPlayer::Get(false), nullptr);
    // Where the "Video" box would be lies the first row's name box, in the current track's colours.
    const wxRect box = view->GetTemplateButton(1)->GetRect();
    EXPECT_EQ(Text(At(DrawView(), box.x + box.width - 2, kRuler + 4 + 5)),
        Text(Colours::Get(Colours::SelectedNameBoxBack, true)));
}
