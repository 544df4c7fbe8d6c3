// The pixels written straight into an image surface against Cairo's own drawing of the same
// shapes: boxes and stamped coverage exactly, the area under a graph within the antialiasing
// of an edge, blended boxes exactly; and the contexts that cannot be written so.
#include "TrackView/Drawing/TrackViewBlend.h"
#include "TrackView/Drawing/TrackViewPixels.h"
#include "TrackView/State/TrackViewWorkers.h"

#include <gtest/gtest.h>
#include <wx/colour.h>
#include <wx/graphics.h>

#include <cairo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 64, kHeight = 40;

// An image surface of a colour ramp (or of one colour) with a context translated by (3, 2) and
// clipped to a box.
struct Canvas {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);

    explicit Canvas(bool flat = false)
    {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t v = flat ? 90 : uint32_t((x * 4 + y * 3) % 256);
                Row(y)[x] = 0xFF000000u | v << 16 | (255 - v) << 8 | (v / 2);
            }
        cairo_surface_mark_dirty(surface);
        cairo_translate(cr, 3, 2);
        cairo_rectangle(cr, 1, 1, 50, 30);
        cairo_clip(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
    }
    ~Canvas()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    uint32_t* Row(int y)
    {
        return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface));
    }
};

// The largest difference of a channel between the two canvases, and how many pixels differ by
// more than the slack.
std::pair<int, int> Compare(Canvas& a, Canvas& b, int slack = 0)
{
    cairo_surface_flush(a.surface);
    cairo_surface_flush(b.surface);
    int worst = 0, differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t p = a.Row(y)[x], q = b.Row(y)[x];
            int d = 0;
            for (int shift = 0; shift < 32; shift += 8)
                d = std::max(d, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
            worst = std::max(worst, d);
            differing += d > slack;
        }
    return { worst, differing };
}

void SetSource(cairo_t* cr, uint32_t rgba)
{
    cairo_set_source_rgba(cr, (rgba >> 24) / 255.0, ((rgba >> 16) & 0xFF) / 255.0, ((rgba >> 8) & 0xFF) / 255.0,
        (rgba & 0xFF) / 255.0);
}

// A rounded top 20 wide and 6 deep: two quarter circles of radius 5 and the row between.
void RoundedCap(cairo_t* cr)
{
    cairo_move_to(cr, 0, 6);
    cairo_line_to(cr, 0, 5);
    cairo_curve_to(cr, 0, 5 - 5 * 0.5523, 5 - 5 * 0.5523, 0, 5, 0);
    cairo_line_to(cr, 15, 0);
    cairo_curve_to(cr, 15 + 5 * 0.5523, 0, 20, 5 - 5 * 0.5523, 20, 5);
    cairo_line_to(cr, 20, 6);
    cairo_close_path(cr);
}

} // namespace

TEST(TrackViewPixels, BoxesAndStampedCoverageGiveCairosPixels)
{
    const struct {
        const char* name;
        uint32_t rgba;
    } colours[] = { { "opaque", PixelTarget::Rgba(200, 40, 90) }, { "translucent", PixelTarget::Rgba(20, 140, 250, 144) } };
    CoverageMask cap;
    RenderCoverage(cap, 20, 6, CAIRO_ANTIALIAS_FAST, CAIRO_FILL_RULE_EVEN_ODD, RoundedCap);
    for (const auto& c : colours) {
        Canvas direct, drawn;
        PixelTarget pixels;
        ASSERT_TRUE(pixels.Open(direct.cr)) << c.name;
        // Boxes inside, across the clip's edges and outside it; the cap across the left edge.
        pixels.FillBox(10, 10, 12, 7, c.rgba);
        pixels.FillBox(-4, 20, 12, 30, c.rgba);
        pixels.FillBox(60, 0, 5, 5, c.rgba);
        pixels.Stamp(-6, 3, cap.width, cap.height, cap.bytes.data(), cap.stride, c.rgba);
        pixels.Stamp(25, 12, cap.width, cap.height, cap.bytes.data(), cap.stride, c.rgba);
        pixels.Close();

        SetSource(drawn.cr, c.rgba);
        for (const auto& box : { std::array<int, 4> { 10, 10, 12, 7 }, { -4, 20, 12, 30 }, { 60, 0, 5, 5 } })
            cairo_rectangle(drawn.cr, box[0], box[1], box[2], box[3]);
        cairo_fill(drawn.cr);
        for (const auto& at : { std::pair { -6, 3 }, std::pair { 25, 12 } }) {
            cairo_save(drawn.cr);
            cairo_translate(drawn.cr, at.first, at.second);
            RoundedCap(drawn.cr);
            cairo_restore(drawn.cr);
            cairo_fill(drawn.cr);
        }
        const auto [worst, differing] = Compare(direct, drawn);
        EXPECT_LE(worst, 1) << c.name << ": " << differing << " pixels differ";
    }
}

TEST(TrackViewPixels, TheAreaUnderAGraphMatchesCairosFillWithinAnEdgesAntialiasing)
{
    // A level outline as the waveform brush makes it: up from the bottom row, steep and shallow
    // slopes, a flat run, a step, down to the bottom row; then a second, lower layer over it.
    const double outline[][2] = { { 0, 30 }, { 0, 20 }, { 4.5, 3 }, { 9, 12.25 }, { 20, 12.25 }, { 20, 6 },
        { 31, 27.5 }, { 38, 9 }, { 44, 30 } };
    const double lower[][2] = { { 2, 30 }, { 8, 22 }, { 16, 25.5 }, { 30, 29 }, { 40, 30 } };
    auto path = [](cairo_t* cr, const auto& points, size_t n) {
        cairo_new_path(cr);
        cairo_move_to(cr, points[0][0], points[0][1]);
        for (size_t i = 1; i < n; ++i)
            cairo_line_to(cr, points[i][0], points[i][1]);
        cairo_close_path(cr);
        cairo_path_t* copy = cairo_copy_path(cr);
        cairo_new_path(cr);
        return copy;
    };
    Canvas scratch(true);
    cairo_path_t* first = path(scratch.cr, outline, std::size(outline));
    cairo_path_t* second = path(scratch.cr, lower, std::size(lower));
    // Opaque layers, and translucent ones, whose covered pixels blend with what lies under.
    for (const int alpha : { 255, 144 }) {
        Canvas direct(true), drawn(true);
        const uint32_t colours[2] = { PixelTarget::Rgba(250, 220, 30, alpha), PixelTarget::Rgba(30, 60, 200, alpha) };
        PixelTarget pixels;
        ASSERT_TRUE(pixels.Open(direct.cr));
        const PixelTarget::Graph graphs[2] = { { first, 1.5, -1, colours[0] }, { second, 1.5, -1, colours[1] } };
        ASSERT_TRUE(pixels.FillGraphs(graphs, 2, -1000, 1000));
        pixels.Close();
        cairo_set_fill_rule(drawn.cr, CAIRO_FILL_RULE_EVEN_ODD);
        for (int i = 0; i < 2; ++i) {
            cairo_save(drawn.cr);
            cairo_translate(drawn.cr, 1.5, -1);
            cairo_append_path(drawn.cr, i == 0 ? first : second);
            cairo_restore(drawn.cr);
            SetSource(drawn.cr, colours[i]);
            cairo_fill(drawn.cr);
        }
        // Inside and outside the same pixels (but for rounding): only where Cairo's own pixel is
        // an edge (it differs from a neighbour) may the coverage differ, by what the antialiasing of
        // an edge allows.
        cairo_surface_flush(direct.surface);
        cairo_surface_flush(drawn.surface);
        auto channelGap = [](uint32_t p, uint32_t q) {
            int d = 0;
            for (int shift = 0; shift < 32; shift += 8)
                d = std::max(d, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
            return d;
        };
        int edges = 0;
        for (int y = 1; y + 1 < kHeight; ++y)
            for (int x = 1; x + 1 < kWidth; ++x) {
                const uint32_t mine = direct.Row(y)[x], cairos = drawn.Row(y)[x];
                const int gap = channelGap(mine, cairos);
                if (gap <= 2)
                    continue;
                bool edge = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        edge = edge || channelGap(drawn.Row(y + dy)[x + dx], cairos) > 2;
                EXPECT_TRUE(edge) << "alpha " << alpha << " at " << x << "," << y;
                EXPECT_LE(gap, 64) << "alpha " << alpha << " at " << x << "," << y;
                ++edges;
            }
        EXPECT_GT(edges, 0); // the two differ at the edges, so the comparison sees the fill
    }

    // A path of another kind is left to Cairo.
    cairo_move_to(scratch.cr, 0, 30);
    cairo_curve_to(scratch.cr, 5, 0, 10, 0, 15, 30);
    cairo_close_path(scratch.cr);
    cairo_path_t* curved = cairo_copy_path(scratch.cr);
    cairo_new_path(scratch.cr);
    PixelTarget pixels;
    ASSERT_TRUE(pixels.Open(scratch.cr));
    const PixelTarget::Graph bent { curved, 0, 0, PixelTarget::Rgba(250, 220, 30) };
    EXPECT_FALSE(pixels.FillGraphs(&bent, 1, -1000, 1000));
    pixels.Close();
    for (cairo_path_t* p : { first, second, curved })
        cairo_path_destroy(p);
}

TEST(TrackViewPixels, BlendedBoxesMatchCairosOperators)
{
    const struct {
        BlendMode mode;
        wxColour colour;
    } cases[] = {
        { BlendMode::SoftLight, wxColour(145, 145, 145) },
        { BlendMode::Overlay, wxColour(255, 255, 255, 128) },
        { BlendMode::SoftLight, wxColour(26, 26, 26) },
        { BlendMode::Overlay, wxColour(200, 40, 90, 200) },
    };
    for (const auto& c : cases) {
        Canvas direct, drawn;
        std::unique_ptr<wxGraphicsContext> gc(
            wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(direct.cr));
        ASSERT_TRUE(gc);
        FillBlended(gc.get(), 5, 4, 30, 20, c.colour, c.mode);
        FillBlended(gc.get(), 40, -3, 1, 40, c.colour, c.mode);
        gc.reset();
        cairo_save(drawn.cr);
        cairo_set_operator(drawn.cr, c.mode == BlendMode::Overlay ? CAIRO_OPERATOR_OVERLAY : CAIRO_OPERATOR_SOFT_LIGHT);
        cairo_set_source_rgba(drawn.cr, c.colour.Red() / 255.0, c.colour.Green() / 255.0, c.colour.Blue() / 255.0,
            c.colour.Alpha() / 255.0);
        cairo_rectangle(drawn.cr, 5, 4, 30, 20);
        cairo_rectangle(drawn.cr, 40, -3, 1, 40);
        cairo_fill(drawn.cr);
        cairo_restore(drawn.cr);
        const auto [worst, differing] = Compare(direct, drawn);
        EXPECT_EQ(worst, 0) << c.colour.GetAsString().ToStdString() << ": " << differing << " pixels differ";
    }
}

TEST(TrackViewPixels, BlendedColumnsMatchCairosFillOfEachColumn)
{
    // Tall enough for bands on the helpers; a two-box clip, a column given twice, columns
    // outside the clip; an image with alpha goes column by column.
    constexpr int width = 48, height = 300;
    const std::vector<int> columns { 2, 7, 7, 8, 20, 33, -5, 60 };
    for (const cairo_format_t format : { CAIRO_FORMAT_RGB24, CAIRO_FORMAT_ARGB32 })
        for (const BlendMode mode : { BlendMode::SoftLight, BlendMode::Overlay }) {
            const wxColour colour = mode == BlendMode::Overlay ? wxColour(255, 255, 255, 128) : wxColour(87, 87, 87);
            cairo_surface_t* surfaces[2];
            for (cairo_surface_t*& surface : surfaces) {
                surface = cairo_image_surface_create(format, width, height);
                for (int y = 0; y < height; ++y) {
                    auto* row = reinterpret_cast<uint32_t*>(
                        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface));
                    for (int x = 0; x < width; ++x) {
                        const uint32_t v = uint32_t((x * 5 + y * 7) % 256);
                        row[x] = 0xFF000000u | v << 16 | (255 - v) << 8 | (v / 3);
                    }
                }
                cairo_surface_mark_dirty(surface);
            }
            cairo_t* direct = cairo_create(surfaces[0]);
            cairo_t* drawn = cairo_create(surfaces[1]);
            for (cairo_t* cr : { direct, drawn }) {
                cairo_translate(cr, 1, 3);
                cairo_rectangle(cr, 0, 0, 15, 290);
                cairo_rectangle(cr, 25, 10, 20, 200);
                cairo_clip(cr);
            }
            std::unique_ptr<wxGraphicsContext> gc(
                wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(direct));
            ASSERT_TRUE(gc);
            FillBlendedColumns(gc.get(), columns, -2, 280, colour, mode);
            gc.reset();
            cairo_set_operator(drawn, mode == BlendMode::Overlay ? CAIRO_OPERATOR_OVERLAY : CAIRO_OPERATOR_SOFT_LIGHT);
            cairo_set_source_rgba(drawn, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                colour.Alpha() / 255.0);
            for (const int x : columns) {
                cairo_rectangle(drawn, x, -2, 1, 280);
                cairo_fill(drawn);
            }
            cairo_destroy(direct);
            cairo_destroy(drawn);
            int differing = 0, changed = 0;
            for (int y = 0; y < height; ++y) {
                const auto* a = reinterpret_cast<const uint32_t*>(
                    cairo_image_surface_get_data(surfaces[0]) + y * cairo_image_surface_get_stride(surfaces[0]));
                const auto* b = reinterpret_cast<const uint32_t*>(
                    cairo_image_surface_get_data(surfaces[1]) + y * cairo_image_surface_get_stride(surfaces[1]));
                for (int x = 0; x < width; ++x) {
                    const uint32_t v = uint32_t((x * 5 + y * 7) % 256);
                    differing += (a[x] & 0xFFFFFF) != (b[x] & 0xFFFFFF);
                    changed += (a[x] & 0xFFFFFF) != ((v << 16 | (255 - v) << 8 | (v / 3)) & 0xFFFFFF);
                }
            }
            EXPECT_EQ(differing, 0) << int(format) << " " << int(mode);
            EXPECT_GT(changed, 1000) << int(format) << " " << int(mode); // the lines were drawn
            for (cairo_surface_t* surface : surfaces)
                cairo_surface_destroy(surface);
        }
}

TEST(TrackViewPixels, ContextsThatCannotBeWrittenDirectlyAreRefused)
{
    const struct {
        const char* name;
        std::function<void(cairo_t*)> set;
    } cases[] = {
        { "scaled", [](cairo_t* cr) { cairo_scale(cr, 2, 2); } },
        { "half-pixel translation", [](cairo_t* cr) { cairo_translate(cr, 0.5, 0); } },
        { "round clip", [](cairo_t* cr) {
             cairo_arc(cr, 20, 20, 10, 0, 6.3);
             cairo_clip(cr);
         } },
        { "clip between pixels", [](cairo_t* cr) {
             cairo_rectangle(cr, 2.5, 2, 10, 10);
             cairo_clip(cr);
         } },
    };
    for (const auto& c : cases) {
        Canvas canvas;
        c.set(canvas.cr);
        PixelTarget pixels;
        EXPECT_FALSE(pixels.Open(canvas.cr)) << c.name;
    }
    // A recording surface has no pixels.
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(recording);
    PixelTarget pixels;
    EXPECT_FALSE(pixels.Open(cr));
    cairo_destroy(cr);
    cairo_surface_destroy(recording);
}

// The helper threads of the pixel passes: every job runs once per Run, a job's exception reaches
// the caller after the others have run, and the pool serves one Run after another.
TEST(TrackViewPixels, HelperThreadsRunEveryJobOnceAndHandOnAnException)
{
    for (int count : { 0, 1, 2, 7, 64, 1000 }) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        for (int round = 0; round < 3; ++round)
            TrackViewWorkers::Run(count, [&](int i) { runs[size_t(i)].fetch_add(1); });
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(runs[size_t(i)].load(), 3) << "job " << i << " of " << count;
    }
    std::atomic<int> ran { 0 };
    EXPECT_THROW(TrackViewWorkers::Run(40,
                     [&](int i) {
                         ran.fetch_add(1);
                         if (i == 5)
                             throw std::runtime_error("job 5");
                     }),
        std::runtime_error);
    EXPECT_EQ(ran.load(), 40);
    std::atomic<int> after { 0 };
    TrackViewWorkers::Run(10, [&](int) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 10);

    // With work of the caller's own beside the jobs: it runs once, on the calling thread, and
    // its exception comes after every job ran.
    const std::thread::id caller = std::this_thread::get_id();
    for (int count : { 0, 1, 64 }) {
        std::atomic<int> jobs { 0 };
        int sides = 0;
        bool onCaller = false;
        TrackViewWorkers::Run(count, [&](int) { jobs.fetch_add(1); }, [&] {
            ++sides;
            onCaller = std::this_thread::get_id() == caller;
        });
        EXPECT_EQ(jobs.load(), count);
        EXPECT_EQ(sides, 1) << count;
        EXPECT_TRUE(onCaller) << count;
    }
    std::atomic<int> beside { 0 };
    EXPECT_THROW(TrackViewWorkers::Run(
                     30, [&](int) { beside.fetch_add(1); }, [] { throw std::runtime_error("side"); }),
        std::runtime_error);
    EXPECT_EQ(beside.load(), 30);
}

// Started jobs run while the caller goes on; a Run meanwhile takes its own jobs on the caller,
// and Finish returns once every started job ran, rethrowing what one threw.
TEST(TrackViewPixels, StartedJobsRunBesideTheCallerUntilFinish)
{
    if (TrackViewWorkers::Helpers() == 0)
        GTEST_SKIP() << "no helper threads on one core";
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> release { false };
    std::atomic<int> started { 0 };
    const std::function<void(int)> job = [&](int) {
        started.fetch_add(1);
        while (!release.load())
            std::this_thread::yield();
    };
    ASSERT_TRUE(TrackViewWorkers::Start(TrackViewWorkers::Helpers(), job));
    EXPECT_FALSE(TrackViewWorkers::Start(1, job)) << "one start at a time";
    // The helpers are held by the started jobs: the Run's jobs can only run here.
    int inner = 0;
    bool allOnCaller = true;
    TrackViewWorkers::Run(20, [&](int) {
        ++inner;
        allOnCaller = allOnCaller && std::this_thread::get_id() == caller;
    });
    EXPECT_EQ(inner, 20);
    EXPECT_TRUE(allOnCaller);
    release.store(true);
    TrackViewWorkers::Finish();
    EXPECT_EQ(started.load(), TrackViewWorkers::Helpers());

    std::atomic<int> ran { 0 };
    const std::function<void(int)> failing = [&](int i) {
        ran.fetch_add(1);
        if (i == 1)
            throw std::runtime_error("job 1");
    };
    ASSERT_TRUE(TrackViewWorkers::Start(6, failing));
    EXPECT_THROW(TrackViewWorkers::Finish(), std::runtime_error);
    EXPECT_EQ(ran.load(), 6);
    // The helpers serve the next Run as before.
    std::atomic<int> after { 0 };
    TrackViewWorkers::Run(12, [&](int) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 12);
}

// Rows of the target drawn through Cairo on contexts of their own, one band of rows each on the
// helper threads, give the pixels of the target's own context drawing it all: the round strokes
// of curves (one path per colour) that stay within their bands, some cut by the clip.
TEST(TrackViewPixels, ContextsOfBandsOfRowsDrawAsTheTargetsContext)
{
    const uint32_t colours[] = { PixelTarget::Rgba(240, 200, 40), PixelTarget::Rgba(20, 90, 250, 160) };
    // Band b spans rows 1 + 8b .. 8 + 8b (user space); its curves stay two rows inside it.
    auto addCurves = [](cairo_t* cr, int band, int colour) {
        const double top = 3 + 8 * band, bottom = top + 4;
        for (int i = colour; i < 4; i += 2) {
            const double x = -2 + 14 * i + band;
            cairo_move_to(cr, x, bottom);
            cairo_curve_to(cr, x + 1.5, bottom + 0.4, x + 0.3, top, x + 7.5, top + 0.25 * band);
            cairo_line_to(cr, x + 9, top + 0.25 * band);
            cairo_curve_to(cr, x + 10, top, x + 11.6, bottom - 1.3, x + 13.2, bottom);
        }
    };
    auto stroke = [&](cairo_t* cr, int first, int last) {
        cairo_set_line_width(cr, 1.0);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_translate(cr, 0.5, 0.5);
        for (int colour = 0; colour < 2; ++colour) {
            cairo_new_path(cr);
            for (int band = first; band < last; ++band)
                addCurves(cr, band, colour);
            SetSource(cr, colours[colour]);
            cairo_stroke(cr);
        }
        cairo_translate(cr, -0.5, -0.5);
    };
    Canvas whole, bands;
    stroke(whole.cr, 0, 4);
    PixelTarget pixels;
    ASSERT_TRUE(pixels.Open(bands.cr));
    TrackViewWorkers::Run(4, [&](int band) {
        cairo_t* cr = pixels.CreateContext(1 + 8 * band, 9 + 8 * band);
        ASSERT_NE(cr, nullptr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
        stroke(cr, band, band + 1);
        cairo_destroy(cr);
    });
    pixels.Close();
    EXPECT_EQ(Compare(whole, bands), std::make_pair(0, 0));
    // One colour's curves stroked apart, a job per curve: curves whose pixels do not meet give
    // the pixels of their single stroke. (Cutting a stroke by clips instead does not: Cairo
    // leaves out the parts of a path outside the clip, and the joins near the cut differ.)
    Canvas oneColour, apart;
    auto strokeCurves = [&](cairo_t* cr, int band, int first, int last) {
        cairo_set_line_width(cr, 1.0);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_translate(cr, 0.5, 0.5);
        cairo_new_path(cr);
        const double top = 3 + 8 * band, bottom = top + 4;
        for (int i = first; i < last; i += 2) {
            const double x = -2 + 14 * i + band;
            cairo_move_to(cr, x, bottom);
            cairo_curve_to(cr, x + 1.5, bottom + 0.4, x + 0.3, top, x + 7.5, top + 0.25 * band);
            cairo_line_to(cr, x + 9, top + 0.25 * band);
            cairo_curve_to(cr, x + 10, top, x + 11.6, bottom - 1.3, x + 13.2, bottom);
        }
        SetSource(cr, colours[1]);
        cairo_stroke(cr);
        cairo_translate(cr, -0.5, -0.5);
    };
    for (int band = 0; band < 4; ++band)
        strokeCurves(oneColour.cr, band, 0, 4);
    PixelTarget target;
    ASSERT_TRUE(target.Open(apart.cr));
    TrackViewWorkers::Run(8, [&](int job) {
        const int band = job / 2, i = 2 * (job % 2);
        cairo_t* cr = target.CreateContext(1 + 8 * band, 9 + 8 * band);
        ASSERT_NE(cr, nullptr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
        strokeCurves(cr, band, i, i + 1);
        cairo_destroy(cr);
    });
    target.Close();
    EXPECT_EQ(Compare(oneColour, apart), std::make_pair(0, 0));
    // Something was drawn, and the clip held: the column right of it is untouched.
    Canvas plain;
    EXPECT_GT(Compare(whole, plain).second, 100);
    for (int y = 0; y < kHeight; ++y)
        EXPECT_EQ(bands.Row(y)[3 + 51], plain.Row(y)[3 + 51]) << "row " << y;
    // A target that is not open gives no context.
    EXPECT_EQ(pixels.CreateContext(0, 10), nullptr);
}
