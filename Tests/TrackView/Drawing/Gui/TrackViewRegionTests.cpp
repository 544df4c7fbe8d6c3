// Region drawing, from the pixels of Draw on a memory DC: the style colours of muted, master
// and recorded regions in both themes, narrow regions, the clip-gain label, the outline of a
// region without its file, crossfade zones, the ellipsis and waveforms once peaks arrive.
#include "TrackViewFixture.h"

#include "Foundation/Events/ProgramEvents.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Transcription/Transcription.h"
#include "TrackView/Drawing/TrackViewColours.h"
#include "UI/Visuals/Graphics/Color.h"

#include <wx/fileconf.h>
#include <wx/graphics.h>
#include <wx/sstream.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using namespace TrackViewTest;
namespace Colours = TrackViewColours;

namespace {

std::string Text(const wxColour& c)
{
    return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," + std::to_string(c.Blue());
}

wxColour Hsv(double hue, double sat, double val)
{
    const uint32_t argb = Color::HsvToArgb(hue, sat, val, 1.0);
    return wxColour((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

class TrackViewRegions : public TrackViewFixture {
protected:
    void SetUp() override
    {
        TrackViewFixture::SetUp();
        TrackView::ResetRegionStyles();
        m_rate = GetAudioFileHooks().GetCurrentSampleRate;
    }
    void TearDown() override
    {
        SetDarkTheme(true);
        ShowClipGain() = false;
        TrackView::ResetRegionStyles();
        TrackViewFixture::TearDown();
        GetAudioFileHooks().GetCurrentSampleRate = m_rate;
    }
    uint64_t (*m_rate)() = nullptr;
    void NoGrid()
    {
        wxStringInputStream stream("Grid On=0\n");
        wxFileConfig config(stream);
        view->LoadViewSettings(&config);
    }
    // A point of the region's body below its title bar, at the time.
    wxPoint BodyPoint(const Region* region, int time) const
    {
        const int top = view->GetTrackY(region->GetTrack()) + 4;
        return wxPoint(view->TimeToX(time), top + 16 + 10);
    }
};

} // namespace

TEST(TrackViewRegionStyles, ColoursFollowTheTableAndTheReservedHues)
{
    const struct { bool dark; int hue, style; wxColour expected; } cases[] = {
        { true, 220, 6, Hsv(220, 0.40, 0.55) },
        { false, 220, 6, Hsv(220, 0.13, 0.90) },
        { true, 10, 15, Hsv(10, 0.40, 0.83) },
        { false, 300, 0, Hsv(300, 0.23, 0.50) },
        { true, 380, 6, Hsv(0, 0, 0.45) },
        { false, 380, 4, Hsv(0, 0, 0.75) },
        { true, 400, 8, Hsv(0, 0.8, 0.88) },
        { true, 400, 6, Hsv(0, 1.0, 0.45) },
        { false, 400, 9, Hsv(0, 1.0, 0.86) },
        // Stored colours outside 0..359 are drawn mod 360.
        { true, 725, 6, Hsv(5, 0.40, 0.55) },
        { true, -20, 6, Hsv(340, 0.40, 0.55) },
        { true, 360, 7, Hsv(0, 0.40, 0.30) },
    };
    for (const auto& c : cases) {
        SetDarkTheme(c.dark);
        EXPECT_EQ(Text(TrackView::RegionColour(c.hue, c.style)), Text(c.expected))
            << c.hue << "/" << c.style << (c.dark ? " dark" : " light");
    }
    SetDarkTheme(true);
    // Hues of one bucket share the object made first; other buckets have their own.
    TrackView::ResetRegionStyles();
    const wxGraphicsBrush& first = TrackView::RegionBrush(21, 6);
    EXPECT_EQ(&TrackView::RegionBrush(39, 6), &first);
    EXPECT_EQ(&TrackView::RegionBrush(21 + 720, 6), &first);
    EXPECT_NE(&TrackView::RegionBrush(40, 6), &first);
    EXPECT_NE(&TrackView::RegionBrush(380, 6), &TrackView::RegionBrush(400, 6));
    EXPECT_FALSE(TrackView::RegionPen(1.0, 100000, 3).IsNull());
    EXPECT_FALSE(TrackView::RegionPen(0.25, -100000, 3).IsNull());
    TrackView::ResetRegionStyles();
}

TEST(TrackViewRegionStyles, EllipsizeTextFitsTheWidth)
{
    wxBitmap bitmap(200, 50, 24);
    wxMemoryDC memory(bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(memory));
    gc->SetFont(*wxNORMAL_FONT, *wxBLACK);
    auto width = [&](const wxString& text) {
        double w = 0, h = 0;
        gc->GetTextExtent(text, &w, &h);
        return w;
    };
    const wxString text("An interview in the morning");
    const wxString ellipsis(L"\u2026");
    const double full = width(text);
    EXPECT_EQ(TrackView::EllipsizeText(gc.get(), text, full + 1), text);
    EXPECT_EQ(TrackView::EllipsizeText(gc.get(), text, full), text);
    EXPECT_EQ(TrackView::EllipsizeText(gc.get(), text, 0.5), ellipsis);
    EXPECT_EQ(TrackView::EllipsizeText(gc.get(), text, -4), ellipsis);
    for (double w : { full * 0.8, full * 0.5, full * 0.2, width(ellipsis) + 1 }) {
        const wxString cut = TrackView::EllipsizeText(gc.get(), text, w);
        ASSERT_TRUE(cut.EndsWith(ellipsis)) << w;
        EXPECT_LE(width(cut), w) << cut;
        const size_t n = cut.length() - 1;
        EXPECT_EQ(cut.Left(n), text.Left(n));
        // The longest start that fits: one more character does not.
        EXPECT_GT(width(text.Left(n + 1) + ellipsis), w) << cut;
    }
}

TEST_F(TrackViewRegions, MutedMasterAndRecordedRegionsHaveTheirStyleColours)
{
    AddTrack("A");
    auto* master = new Track(UString("Master"), 1, Track::kMaster);
    Session::GetCurrent()->GetTracks().push_back(master);
    AddTrack("C");
    Region* muted = AddSpan(0, 10000, 40000);
    muted->SetMuted(true);
    Region* onMaster = AddSpan(1, 10000, 40000);
    Region* recorded = AddSpan(2, 10000, 100000);
    recorded->SetRecording(true);
    CreateView(wxSize(1000, 400));
    NoGrid();
    view->LocateTo(30000, false);
    for (bool dark : { true, false }) {
        SetDarkTheme(dark);
        TrackView::ResetRegionStyles();
        SCOPED_TRACE(dark ? "dark" : "light");
        const wxImage image = DrawView();
        const wxPoint a = BodyPoint(muted, 20000), b = BodyPoint(onMaster, 20000), c = BodyPoint(recorded, 20000);
        EXPECT_EQ(Text(At(image, a.x, a.y)), Text(TrackView::RegionColour(380, 6)));
        EXPECT_EQ(Text(At(image, b.x, b.y)), Text(TrackView::RegionColour(380, 6)));
        EXPECT_EQ(Text(At(image, c.x, c.y)), Text(TrackView::RegionColour(400, 6)));
        // The title bar above the body.
        EXPECT_EQ(Text(At(image, a.x, a.y - 20)), Text(TrackView::RegionColour(380, 4)));
        // The recording ends at the play position.
        const wxColour lane = Colours::Get(recorded->GetTrack() == view->GetCurrentTrack()
                ? Colours::CurrentTrackBack : Colours::TrackAreaBack, dark);
        EXPECT_EQ(Text(At(image, view->TimeToX(40000), c.y)), Text(lane));
    }
}

TEST_F(TrackViewRegions, NarrowRegionsHaveNoWaveformAndStillABody)
{
    AddTrack("A");
    AddTrack("B");
    Region* narrow = AddRegion(1, 20000, 200); // one pixel at the default zoom
    Region* wide = AddRegion(1, 30000, 20000);
    Region* point = AddSpan(1, 60000, 50); // both edges on one pixel
    CreateView(wxSize(1000, 400));
    NoGrid();
    const wxImage image = DrawView();
    EXPECT_EQ(narrow->GetLocalValue(UString("WaveBrush")), nullptr);
    EXPECT_NE(wide->GetLocalValue(UString("WaveBrush")), nullptr);
    const wxColour lane = Colours::Get(Colours::TrackAreaBack, true);
    const wxPoint p = BodyPoint(point, 60000);
    EXPECT_NE(Text(At(image, p.x, p.y)), Text(lane));
    EXPECT_EQ(Text(At(image, p.x + 2, p.y)), Text(lane));
}

TEST_F(TrackViewRegions, AOnePixelRegionHasAQuarterPixelOutline)
{
    AddTrack("A");
    AddTrack("B");
    Region* narrow = AddRegion(1, 20000, 200);
    CreateView(wxSize(1000, 400));
    NoGrid();
    const wxImage image = DrawView();
    const int x1 = view->TimeToX(narrow->GetStart());
    ASSERT_EQ(view->TimeToX(int(narrow->GetEnd())) - x1, 1);
    const int y = view->GetTrackY(1) + 4 + 20;
    const wxColour lane = Colours::Get(Colours::TrackAreaBack, true);
    const wxColour body = TrackView::RegionColour(220, 6);
    const wxColour pen = TrackView::RegionColour(220, 0);
    // The outline's edges at x1 and x1 + 1 are 0.25 wide, centred on the pixel boundaries: an
    // eighth of the pen on each pixel beside them and a quarter on the body's own pixel, which
    // both edges reach (a 1-pixel pen would cover half or all).
    auto part = [&](const wxColour& under, int eighths) {
        auto mix = [&](int a, int b) { return ((8 - eighths) * a + eighths * b + 4) / 8; };
        return wxColour(mix(under.Red(), pen.Red()), mix(under.Green(), pen.Green()), mix(under.Blue(), pen.Blue()));
    };
    auto eighth = [&](const wxColour& under) { return part(under, 1); };
    auto near = [](const wxColour& a, const wxColour& b) {
        return std::abs(a.Red() - b.Red()) <= 3 && std::abs(a.Green() - b.Green()) <= 3
            && std::abs(a.Blue() - b.Blue()) <= 3;
    };
    ASSERT_NE(Text(eighth(lane)), Text(lane));
    const struct { int dx; wxColour expected; } cases[] = {
        { -2, lane }, { -1, eighth(lane) }, { 0, part(body, 2) }, { 1, eighth(lane) }, { 2, lane },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(near(At(image, x1 + c.dx, y), c.expected))
            << "x1 " << c.dx << ": " << Text(At(image, x1 + c.dx, y)) << " not " << Text(c.expected);
}

TEST_F(TrackViewRegions, TheClipGainLabelNeedsTheFlagRoomAndAGain)
{
    AddTrack("A");
    AddTrack("B", 30); // 30 points: regions under 41 pixels
    Region* tall = AddSpan(0, 10000, 40000);
    Region* zero = AddSpan(0, 60000, 40000);
    Region* narrow = AddSpan(0, 110000, 4000);
    Region* low = AddSpan(1, 10000, 40000);
    tall->SetClipGain(-3.0);
    narrow->SetClipGain(-3.0);
    low->SetClipGain(-3.0);
    CreateView(wxSize(1000, 400));
    NoGrid();
    // The pixels of a region's rectangle that the flag changes: its label.
    auto labelInk = [&](const wxImage& off, const wxImage& on, const Region* region) {
        const int top = view->GetTrackY(region->GetTrack());
        const int bottom = view->GetTrackY(region->GetTrack() + 1);
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = view->TimeToX(region->GetStart()); x <= view->TimeToX(int(region->GetEnd())); ++x)
                ink += At(off, x, y) != At(on, x, y);
        return ink;
    };
    const wxImage off = DrawView();
    ShowClipGain() = true;
    const wxImage on = DrawView();
    EXPECT_GT(labelInk(off, on, tall), 5);
    EXPECT_EQ(labelInk(off, on, zero), 0);
    EXPECT_EQ(labelInk(off, on, narrow), 0);
    EXPECT_EQ(labelInk(off, on, low), 0);
}

TEST_F(TrackViewRegions, AMissingFileGivesARedOutlineAndAnOverlapAShadedZone)
{
    AddTrack("A");
    AddTrack("B");
    Region* missing = AddSpan(0, 10000, 40000);
    Region* present = AddRegion(1, 10000, 20000);
    Region* next = AddRegion(1, 26000, 20000);
    CreateView(wxSize(1000, 400));
    NoGrid();
    const wxImage image = DrawView();
    auto reddest = [&](const Region* region) {
        const int x = view->TimeToX(region->GetStart());
        const int y = view->GetTrackY(region->GetTrack()) + 40;
        int best = 0;
        for (int dx = -1; dx <= 1; ++dx) {
            const wxColour c = At(image, x + dx, y);
            best = std::max(best, c.Red() - std::max(c.Green(), c.Blue()));
        }
        return best;
    };
    EXPECT_GT(reddest(missing), 100);
    EXPECT_LT(reddest(present), 60);
    // The overlap 26 s to 30 s: the shadow below the zone's grey title strip.
    const int zoneX = view->TimeToX(28000);
    const int top = view->GetTrackY(1) + 4;
    EXPECT_EQ(Text(At(image, zoneX, top + 8)), "64,64,64");
    const int bottom = view->GetTrackY(2) - 2;
    int shadow = 0;
    for (int y = top + 17; y < bottom; ++y)
        shadow += At(image, zoneX, y) == Colours::Get(Colours::RegionShadow, true);
    EXPECT_GT(shadow, 5);
    (void)next;
}

TEST_F(TrackViewRegions, WaveformsAppearWhenThePeaksArriveAndATheSwitchRecolours)
{
    AddTrack("A");
    CreateView(wxSize(1000, 300));
    NoGrid();
    // The engine's rate, which the cache's worker computes its peaks for.
    GetAudioFileHooks().GetCurrentSampleRate = [] { return uint64_t(8000); };
    // Added after the view's own first paints: only the draws below ask for its peaks.
    Region* region = AddRegion(0, 5000, 60000);
    const wxColour body = TrackView::RegionColour(220, 6);
    const int top = view->GetTrackY(0) + 4 + 16;
    const int bottom = view->GetTrackY(1) - 2;
    // Pixels in the waveform brush's fills (styles 10 to 15 of the region's hue).
    std::set<std::string> fills;
    for (int style = 10; style <= 15; ++style)
        fills.insert(Text(TrackView::RegionColour(220, style)));
    auto waveInk = [&](const wxImage& image) {
        int ink = 0;
        for (int x = view->TimeToX(10000); x < view->TimeToX(60000); x += 3)
            for (int y = top + 2; y < bottom - 2; y += 2)
                ink += fills.count(Text(At(image, x, y))) != 0;
        return ink;
    };
    // The first draw asks for the peaks; once the cache's worker has them, its notice (run by
    // the dispatcher at idle time, as in the program) posts a repaint of the region, which
    // draws the waveform.
    int repaints = 0;
    view->Bind(TrackViewRefreshEvent, [&](wxCommandEvent& event) {
        ++repaints;
        event.Skip();
    });
    EXPECT_EQ(waveInk(DrawView()), 0);
    ASSERT_TRUE(WaitFor([&] {
        Dispatcher::Get()->ProcessPending();
        return repaints > 0;
    }, 10000));
    EXPECT_GT(waveInk(DrawView()), 50);
    (void)region;

    SetDarkTheme(false);
    TrackView::ResetRegionStyles();
    const wxImage light = DrawView();
    const wxPoint title(view->TimeToX(30000), view->GetTrackY(0) + 8);
    EXPECT_EQ(Text(At(light, title.x, title.y)), Text(TrackView::RegionColour(220, 4)));
    EXPECT_NE(Text(TrackView::RegionColour(220, 4)), Text([] {
        SetDarkTheme(true);
        const wxColour dark = TrackView::RegionColour(220, 4);
        SetDarkTheme(false);
        return dark;
    }()));
}

TEST_F(TrackViewRegions, APauseOfMoreThanASecondStartsANewRunAndRunsAreReused)
{
    AddTrack("A");
    Region* region = AddRegion(0, 0, 60000);
    Transcribe(region, { { "a", 1.0, 0.1 }, { "b", 1.15, 0.1 }, { "c", 4.0, 0.2 } });
    CreateView(wxSize(1000, 300));
    for (int i = 0; i < 4; ++i)
        view->Zoom(true, false, false, 134);
    ASSERT_NEAR(view->GetZoom(), 0.02, 1e-9);
    DrawView();
    auto* runs = dynamic_cast<N::Collection*>(region->GetLocalValue(UString("TitleRuns")));
    ASSERT_NE(runs, nullptr);
    ASSERT_EQ(runs->GetCount(), 2u);
    EXPECT_EQ(static_cast<::Run*>(runs->Item(0))->GetText(), UString("a b"));
    EXPECT_EQ(static_cast<::Run*>(runs->Item(1))->GetText(), UString("c"));
    EXPECT_EQ(N::Property::ToInt(static_cast<::Run*>(runs->Item(1))->GetValue(UString("X"))), 80);
    DrawView();
    EXPECT_EQ(region->GetLocalValue(UString("TitleRuns")), runs);
    // Another zoom lays them out again.
    view->Zoom(true, false, false, 134);
    DrawView();
    runs = dynamic_cast<N::Collection*>(region->GetLocalValue(UString("TitleRuns")));
    ASSERT_NE(runs, nullptr);
    EXPECT_DOUBLE_EQ(N::Property::ToDouble(runs->GetValue(UString("Zoom"))), view->GetZoom());
}

TEST_F(TrackViewRegions, SelectedRegionsAreDrawnAfterTheOthers)
{
    AddTrack("A");
    AddTrack("B");
    // In list order: the selected region first; its crossfade zone with the short region after
    // it reaches over the unselected one, which is drawn first and so lies under the zone.
    Region* selected = AddSpan(1, 0, 60000);
    AddSpan(1, 5000, 1000);
    Region* under = AddSpan(1, 30000, 10000);
    CreateView(wxSize(1000, 400));
    NoGrid();
    view->AddToSelection(selected);
    const wxPoint p = BodyPoint(under, 35000);
    const wxImage image = DrawView();
    EXPECT_EQ(Text(At(image, p.x, p.y + 20)), Text(Colours::Get(Colours::RegionShadow, true)));
    // Unselected, the short region's neighbour is drawn last: its own body shows.
    view->ClearRegionSelection(false);
    const wxImage plain = DrawView();
    EXPECT_EQ(Text(At(plain, p.x, p.y + 20)), Text(TrackView::RegionColour(220, 6)));
}

TEST_F(TrackViewRegions, AnOverlapShowsBothFadeCurvesInItsZone)
{
    AddTrack("A");
    Region* first = AddSpan(0, 10000, 20000);
    Region* second = AddSpan(0, 26000, 20000);
    first->SetFadeOut(4000);
    second->SetFadeIn(4000);
    CreateView(wxSize(1000, 300));
    NoGrid();
    for (int i = 0; i < 4; ++i)
        view->Zoom(true, false, false, 134);
    const wxImage image = DrawView();
    const int x1 = view->TimeToX(26000), x2 = view->TimeToX(30000);
    ASSERT_GT(x2 - x1, 40);
    const int bottom = view->GetTrackY(1) - 2 - 1;
    const wxColour shadow = Colours::Get(Colours::RegionShadow, true);
    // Ink of a gain line near the zone's bottom at its left end (the fade-in starts there) and
    // at its right end (the fade-out ends there).
    auto inkNearBottom = [&](int from, int to) {
        int ink = 0;
        for (int x = from; x < to; ++x)
            for (int y = bottom - 6; y < bottom; ++y)
                ink += At(image, x, y) != shadow;
        return ink;
    };
    EXPECT_GT(inkNearBottom(x1 + 2, x1 + 8), 0);
    EXPECT_GT(inkNearBottom(x2 - 8, x2 - 2), 0);
    // Between them the zone's lower middle is shadow only.
    EXPECT_EQ(inkNearBottom((x1 + x2) / 2 - 2, (x1 + x2) / 2 + 2), 0);
}

TEST_F(TrackViewRegions, GainLineCurvesOnePixelAcrossAreStepsOnRowsAndColumns)
{
    AddTrack("A");
    AddTrack("B");
    Region* region = AddRegion(1, 10000, 30000);
    CreateView(wxSize(1000, 400));
    NoGrid();
    const double zoom = view->GetZoom();
    const int onePixel = int(std::lround(1 / zoom));
    ASSERT_EQ(std::lround(onePixel * zoom), 1);
    region->SetFadeIn(onePixel);
    region->SetFadeOut(onePixel);
    ASSERT_NE(region->AddEnvelopePointWithGain(10000, onePixel, -6.0), nullptr); // falling
    ASSERT_NE(region->AddEnvelopePointWithGain(20000, onePixel, 0.0), nullptr); // rising
    const wxImage image = DrawView();

    const int x = view->TimeToX(region->GetStart());
    const int xe = view->TimeToX(int(region->GetEnd())) - 1;
    const int top = view->GetTrackY(1) + 4;
    const int bottom = top + view->GetTrackHeight(Session::GetCurrent()->GetTracks()[1]) - 5 - 1;
    const int area = bottom - (top + int(16 * TrackView::GetMetrics().scale));
    const int level0 = bottom - view->GainToY(area, region->GetGain());
    const int level1 = bottom - view->GainToY(area, region->GetEnvelope()->front()->GetGain());
    ASSERT_GT(level1, level0 + 2);
    const int e1 = x + int(std::lround(10000 * zoom)), e2 = x + int(std::lround(20000 * zoom));
    const std::string pen = Text(TrackView::RegionColour(220, 0));
    auto ink = [&](int px, int py) { return Text(At(image, px, py)) == pen; };
    // Each step runs whole along one column and turns into whole rows; around it no ink.
    const struct { const char* name; int column, from, to; int before, after; } steps[] = {
        { "fade-in", x + 1, level0, level0, -1, -1 },
        { "falling", e1 + 1, level0, level1, e1, e1 + 2 },
        { "rising", e2, level0, level1, e2 - 1, e2 + 1 },
        { "fade-out", xe, level0, bottom - 1, xe - 1, -1 },
    };
    for (const auto& step : steps) {
        for (int y = step.from; y <= step.to; ++y)
            EXPECT_TRUE(ink(step.column, y)) << step.name << " at row " << y;
        for (int y = step.from + 1; y < step.to; ++y) {
            if (step.before >= 0)
                EXPECT_FALSE(ink(step.before, y)) << step.name << " left of row " << y;
            if (step.after >= 0)
                EXPECT_FALSE(ink(step.after, y)) << step.name << " right of row " << y;
        }
    }
    // The fade-in rises along the outline's column: right of it, below the level, no ink.
    for (int y = level0 + 1; y < bottom; ++y)
        EXPECT_FALSE(ink(x + 1, y)) << "fade-in at row " << y;
    // The flat runs between them lie on the rows of their levels.
    for (const auto& [px, py] : { std::pair { x + 3, level0 }, std::pair { e1 + 3, level1 }, std::pair { e2 + 3, level0 } }) {
        EXPECT_TRUE(ink(px, py)) << px;
        EXPECT_FALSE(ink(px, py - 1)) << px;
        EXPECT_FALSE(ink(px, py + 1)) << px;
    }
}

TEST_F(TrackViewRegions, RedrawsKeepTheWaveformPixelsOfAFreshDrawWhenTheBodyBeneathChanges)
{
    AddTrack("A");
    CreateView(wxSize(1000, 300));
    NoGrid();
    GetAudioFileHooks().GetCurrentSampleRate = [] { return uint64_t(8000); };
    // Swells that rise from silence every 2.5 s: the waveform leaves body showing above it.
    std::vector<Region*> regions;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "swell" + std::to_string(i) + ".wav";
        AudioFile* file = WriteWav(name.c_str(), 20000,
            [](size_t frame) { return int16_t(double(frame % 20000) * 1.5 * (frame % 2 ? 1 : -1)); });
        regions.push_back(new Region(0, file, 1000 + 25000 * i));
        Session::GetCurrent()->GetTracks()[0]->push_back(regions.back());
    }
    auto brushOf = [](Region* region) { return dynamic_cast<WaveBrush*>(region->GetLocalValue(UString("WaveBrush"))); };
    // Draws until every region's waveform is built from its peaks.
    auto drawBuilt = [&] {
        wxImage image;
        EXPECT_TRUE(WaitFor([&] {
            image = DrawView();
            Dispatcher::Get()->ProcessPending();
            return std::all_of(regions.begin(), regions.end(), [&](Region* region) {
                WaveBrush* brush = brushOf(region);
                return brush && brush->HasOutlines() && !brush->IsPending();
            });
        }, 10000));
        return DrawView();
    };
    auto same = [](const wxImage& a, const wxImage& b) {
        return a.GetSize() == b.GetSize()
            && std::equal(a.GetData(), a.GetData() + size_t(a.GetWidth()) * size_t(a.GetHeight()) * 3, b.GetData());
    };
    const wxImage first = drawBuilt();
    // Unchanged, the later draws (which keep the fill, then copy it) give the same pixels.
    EXPECT_TRUE(same(first, DrawView()));
    EXPECT_TRUE(same(first, DrawView()));
    EXPECT_TRUE(same(first, DrawView()));

    // A zoom rebuilds the outlines, and its draw fills them without the kept ones, which the
    // later draws read again, then keep the fill of, then copy it: all give the same pixels,
    // at the new zoom and back at the former one.
    for (const bool in : { true, false }) {
        view->Zoom(in, false, false, 500);
        const wxImage rebuilt = DrawView();
        for (Region* region : regions)
            ASSERT_TRUE(brushOf(region)->HasOutlines() && !brushOf(region)->IsPending());
        EXPECT_FALSE(same(first, rebuilt) && in);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(same(rebuilt, DrawView())) << (in ? "in, draw " : "out, draw ") << k;
        if (!in) {
            EXPECT_TRUE(same(first, rebuilt));
        }
    }

    // Muted, the body turns grey while the waveform keeps its colours: each draw fills the
    // waveform over the new body, as a draw of freshly built waveforms does.
    regions[1]->SetMuted(true);
    const wxImage muted = DrawView();
    EXPECT_FALSE(same(first, muted));
    EXPECT_TRUE(same(muted, DrawView()));
    EXPECT_TRUE(same(muted, DrawView()));
    for (Region* region : regions)
        brushOf(region)->Reset();
    EXPECT_TRUE(same(muted, drawBuilt()));

    regions[1]->SetMuted(false);
    EXPECT_TRUE(same(first, DrawView()));
    EXPECT_TRUE(same(first, DrawView()));
}

TEST_F(TrackViewRegions, TitlesShowOverTheTitleBarsOfEveryTrack)
{
    // Batched regions on several tracks, whose titles are drawn band by band as the bands'
    // bodies are filled: every track's titles show over their bars.
    std::vector<Region*> regions;
    for (int t = 0; t < 4; ++t) {
        AddTrack(("T" + std::to_string(t)).c_str());
        for (int k = 0; k < 3; ++k) {
            Region* region = AddRegion(t, 2000 + k * 14000, 12000);
            region->SetName(UString(wxString::Format("Interview part %d", k)));
            regions.push_back(region);
        }
    }
    CreateView(wxSize(1000, 500));
    NoGrid();
    const wxImage image = DrawView();
    const wxColour bar = TrackView::RegionColour(220, 4);
    for (const Region* region : regions) {
        SCOPED_TRACE(region->GetName().c_str());
        const int top = view->GetTrackY(region->GetTrack()) + 4;
        const int left = view->TimeToX(region->GetStart()) + 8, right = view->TimeToX(int(region->GetEnd())) - 8;
        ASSERT_GT(right, left + 40);
        // The bar's own colour below the corners, and the title's pixels within it.
        EXPECT_EQ(Text(At(image, right, top + 14)), Text(bar));
        int text = 0;
        for (int y = top + 2; y < top + 16; ++y)
            for (int x = left; x < right; ++x)
                text += Text(At(image, x, y)) != Text(bar);
        EXPECT_GT(text, 20);
    }
}
