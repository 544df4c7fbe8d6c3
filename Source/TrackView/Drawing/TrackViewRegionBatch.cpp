// The batch of regions that overlap no other in their rows: the walk that gathers them, the
// waveform layers handed to the helper threads and taken back, the titles and labels, and the
// batch drawn through Cairo, one fill or stroke per colour for each layer.
#include "TrackView/Drawing/TrackViewRegionParts.h"

using namespace TrackViewRegionParts;

namespace {

// Takes builds as they are handed over until the walk ended and none is left.
void TakeRebuilds()
{
    for (;;) {
        const size_t k = g_queue.taken.value.fetch_add(1, std::memory_order_relaxed);
        while (k >= g_queue.handed.value.load(std::memory_order_acquire)) {
            if (g_queue.walked.value.load(std::memory_order_acquire)
                && k >= g_queue.handed.value.load(std::memory_order_acquire))
                return;
            std::this_thread::yield();
        }
        const uint32_t index = g_buildOrder[k];
        try {
            WaveBrush::RunBuild(*g_builds[index]);
        } catch (...) {
            g_buildDone[index].store(2, std::memory_order_release);
            throw;
        }
        g_buildDone[index].store(1, std::memory_order_release);
    }
}
// The helpers' job while the walk goes on.
const std::function<void(int)> g_takeRebuilds = [](int) { TakeRebuilds(); };

} // namespace

void TrackView::BeginRegionWalk(size_t regions)
{
    g_batch.clear();
    g_batchRows.clear();
    // Every item may have a build: the storage the helpers read does not move while they run.
    while (g_builds.size() < regions)
        g_builds.push_back(WaveBrush::MakeBuild());
    if (g_buildOrder.size() < regions)
        g_buildOrder.resize(regions);
    if (g_buildDone.size() < regions)
        g_buildDone = std::vector<std::atomic<uint8_t>>(regions);
    g_queue.builds = 0;
    g_queue.active = 0;
    g_queue.handed.value.store(0, std::memory_order_relaxed);
    g_queue.taken.value.store(0, std::memory_order_relaxed);
    g_queue.walked.value.store(false, std::memory_order_relaxed);
    g_queue.started = false;
}

void TrackView::BeginBatchLayers(size_t first)
{
    // What the waveform layers are drawn from is gathered here while the region's memory is at
    // hand, in three steps: what a rebuild of the outlines reads of the brush is taken here, the
    // peaks are asked for and folded and the outlines traced on the helper threads (started at
    // the first build with work, while the walk goes on), and the brushes take their outlines
    // once the builds ran. A brush without a rebuild gives its layers at once.
    const Metrics& m = s_metrics;
    const int titleHeight = int(16 * m.scale);
    const int scroll = int(std::clamp(ScrollPixels(), double(INT_MIN / 2), double(INT_MAX / 2)));
    // The items are new: no layers, brush or build yet.
    for (size_t at = first; at < g_batch.size(); ++at) {
        BatchItem& item = g_batch[at];
        if (m_layout.waveforms && g_queue.builds < g_builds.size()) {
            const int left = std::max(item.x, item.clipLeft);
            const int right = std::min(item.clipRight - 1, item.x + item.width);
            if (right > left) {
                const WaveBrush::Rect rect { left + scroll - m.headerWidth, 0, right - left, item.height - titleHeight };
                WaveBrush* brush = RegionWaveBrush(item.region, true);
                const size_t builds = g_queue.builds;
                if (brush->BeginLayers(rect, item.transform, item.volume, *g_builds[builds])) {
                    item.brush = brush;
                    item.build = g_builds[builds].get();
                    item.buildIndex = uint32_t(builds);
                    item.buildHanded = WaveBrush::NeedsRun(*item.build);
                    if (item.buildHanded) {
                        g_buildDone[builds].store(0, std::memory_order_relaxed);
                        g_buildOrder[g_queue.active++] = uint32_t(builds);
                        if (!g_queue.started && TrackViewWorkers::Helpers() > 0)
                            g_queue.started = TrackViewWorkers::Start(TrackViewWorkers::Helpers(), g_takeRebuilds);
                        if (g_queue.active % 4 == 0)
                            g_queue.HandOver();
                    }
                    ++g_queue.builds;
                }
            }
        }
        if (!item.buildHanded)
            TakeLayers(item, titleHeight);
    }
    g_queue.HandOver();
}

void TrackView::EndRegionWalk(bool walked)
{
    g_queue.HandOver();
    g_queue.walked.value.store(true, std::memory_order_release);
    if (!g_queue.started)
        return;
    if (!walked) {
        // The walk failed: the helpers end with the builds handed, whatever they throw.
        try {
            TrackViewWorkers::Finish();
        } catch (...) {
        }
        return;
    }
    // While the helpers rebuild the outlines, this thread draws what Draw gave to draw beside
    // the batch (the header column, clipped to its own pixels), then rebuilds with them.
    const std::function<void()> beside = std::move(m_besideBatch);
    m_besideBatch = nullptr;
    std::exception_ptr error;
    try {
        if (beside)
            beside();
        TakeRebuilds();
    } catch (...) {
        error = std::current_exception();
    }
    // What this thread threw comes first; the helpers' failure otherwise.
    if (error) {
        try {
            TrackViewWorkers::Finish();
        } catch (...) {
        }
        std::rethrow_exception(error);
    }
    TrackViewWorkers::Finish();
}

void TrackView::DrawBatchTitles(wxGraphicsContext* gc, size_t first, size_t last)
{
    const wxGraphicsFont* font = nullptr;
    for (size_t at = first; at < std::min(last, g_batch.size()); ++at) {
        const BatchItem& item = g_batch[at];
        // A title with less room than the ellipsis draws nothing and needs no font (the width is
        // measured with the first title's).
        if (m_ellipsisWidth >= 0 && item.width - 6 - s_metrics.margin < m_ellipsisWidth)
            continue;
        const wxGraphicsFont& itemFont = RegionFont(item.hue, 8);
        if (&itemFont != font) {
            gc->SetFont(itemFont);
            font = &itemFont;
        }
        DrawRegionTitle(gc, item.region, wxRect(item.clipLeft, item.clip.y, item.clipRight - item.clipLeft, item.clip.height),
            item.x + 2, item.x + item.width - 4, item.top + 2);
    }
}

void TrackView::DrawBatchLabels(wxGraphicsContext* gc)
{
    if (!ShowClipGain())
        return;
    const double s = s_metrics.scale;
    for (const BatchItem& item : g_batch) {
        const double clipGain = item.region->GetClipGain();
        if (item.height < 41 || item.width <= 25 * s || clipGain == 0)
            continue;
        if (g_labelFont.IsNull() || m_labelFontDark != IsDarkTheme()) {
            g_labelFont = Renderer()->CreateFont(m_fonts[3], Colours::Get(Colours::LabelText));
            m_labelFontDark = IsDarkTheme();
        }
        gc->SetFont(g_labelFont);
        gc->DrawText(wxString::Format("%+2.1f", clipGain), item.x + int(6 * s), item.top + item.height - int(13 * s));
    }
}

void TrackView::DrawRegionBatch(wxGCDC& dc)
{
    if (g_batch.empty())
        return;
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    auto* cr = static_cast<cairo_t*>(gc->GetNativeContext());
    if (!cr) {
        // The brushes take the outlines rebuilt for them all the same.
        TakeAllLayers(int(16 * s_metrics.scale));
        g_batch.clear();
        g_batchRows.clear();
        return;
    }
    const Metrics& m = s_metrics;
    const double s = m.scale;
    const int titleHeight = int(16 * s);
    auto radius = [&](const BatchItem& item) { return std::max(0.0, std::min(item.width * 0.5, 5 * s)); };
    auto bodyShape = [&](const BatchItem& item) {
        AddRoundedTop(cr, item.x, item.x + item.width, item.top, item.top + item.height, radius(item));
    };
    // Fills take no offset (the pen is null); strokes of the one-pixel pen take the context's.
    gc->SetPen(RegionPen(1.0, 220, 0));
    const bool offset = gc->ShouldOffset();
    gc->SetPen(wxNullGraphicsPen);
    gc->SetBrush(wxNullGraphicsBrush);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    CoarseAntialias coarse(cr);
    auto stroke = [&](auto&& colourOf, auto&& shape, bool square) { StrokeByColour(cr, offset, colourOf, shape, square); };
    // Whole pixels and no fractional radius keep the boxes below the rounded tops on pixel
    // boundaries, which Cairo fills without scan conversion.
    const double cap = std::ceil(5 * s);
    const bool boxes = offset && cap == 5 * s
        && std::all_of(g_batch.begin(), g_batch.end(),
            [&](const BatchItem& item) { return item.height > std::max(cap + 1, double(titleHeight)); });
    if (boxes && DrawRegionBatchPixels(gc)) {
        g_batch.clear();
        g_batchRows.clear();
        return;
    }
    // The layers below are asked for again, from brushes that took their rebuilt outlines.
    TakeAllLayers(titleHeight);

    // Bodies: below the title bars, which cover their tops.
    if (boxes)
        PaintByColour(
            cr, [&](const BatchItem& item) { return &BrushColour(item.hue, 6); },
            [&](const BatchItem& item) {
                cairo_rectangle(cr, item.x, item.top + titleHeight, item.width, item.height - titleHeight);
            },
            false);
    else
        PaintByColour(cr, [&](const BatchItem& item) { return &BrushColour(item.hue, 6); }, bodyShape, false);

    // Inside the bodies: title bars, titles, waveforms, gain lines and clip-gain labels, clipped
    // to the rows of the bodies. Across, what is drawn there stays inside its body.
    cairo_save(cr);
    ClipToBatchRows(cr);
    if (boxes) {
        // Title bars: the box below the corners, then the rounded rows.
        const auto titleColour = [&](const BatchItem& item) { return &BrushColour(item.hue, 4); };
        PaintByColour(
            cr, titleColour,
            [&](const BatchItem& item) {
                const double depth = std::ceil(radius(item));
                cairo_rectangle(cr, item.x, item.top + depth, item.width, titleHeight - depth);
            },
            false);
        PaintByColour(
            cr, titleColour,
            [&](const BatchItem& item) {
                AddRoundedCap(cr, item.x, item.x + item.width, item.top, std::ceil(radius(item)), radius(item));
            },
            false);
    } else {
        PaintByColour(
            cr, [&](const BatchItem& item) { return &BrushColour(item.hue, 4); },
            [&](const BatchItem& item) {
                AddRoundedTop(cr, item.x, item.x + item.width, item.top,
                    std::min(item.top + item.height, item.top + titleHeight), radius(item));
            },
            false);
    }
    DrawBatchTitles(gc);
    if (m_layout.waveforms) {
        const int scroll = int(std::clamp(ScrollPixels(), double(INT_MIN / 2), double(INT_MAX / 2)));
        int layers = 0;
        for (BatchItem& item : g_batch) {
            const int left = std::max(item.x, item.clipLeft);
            const int right = std::min(item.clipRight - 1, item.x + item.width);
            if (right <= left)
                continue;
            const WaveBrush::Rect rect { left + scroll - m.headerWidth, 0, right - left, item.height - titleHeight };
            RegionWaveBrush(item.region, true)->GetLayers(gc, rect, item.transform, item.volume, item.layers);
            layers = std::max(layers, item.layers.count);
        }
        PaintWaveLayers(cr, titleHeight, layers, [](const BatchItem&) { return true; });
    }
    // Gain lines: those of rows and columns only with square ends and corners, which Cairo
    // strokes as boxes, the curved ones round.
    auto gainLine = [&](const BatchItem& item, cairo_t* target) {
        CairoPath path { target };
        GainLinePath(path, GetZoom(), [this](int height, double gain) { return GainToY(height, gain); },
            wxRect(item.x, item.top, item.width, item.height), item.region, [](double, double, double, bool) {});
        return path.curved;
    };
    for (BatchItem& item : g_batch)
        item.curvedGain = gainLine(item, nullptr);
    for (const bool square : { true, false })
        stroke([&](const BatchItem& item) { return item.curvedGain == square ? nullptr : &PenColour(item.hue, 0); },
            [&](const BatchItem& item) { gainLine(item, cr); }, square);
    DrawBatchLabels(gc);
    cairo_restore(cr);

    // Outlines.
    const auto outlineColour = [&](const BatchItem& item) { return &PenColour(item.hue, item.grouped ? 1 : 0); };
    if (boxes) {
        auto ring = [&](const BatchItem& item) {
            return OutlineRing { double(item.x), double(item.x + item.width), double(item.top),
                double(item.top + item.height), radius(item) };
        };
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        PaintByColour(cr, outlineColour, [&](const BatchItem& item) { ring(item).AddBoxes(cr); }, false);
        PaintByColour(cr, outlineColour, [&](const BatchItem& item) { ring(item).AddCap(cr); }, false);
    } else {
        stroke(outlineColour, bodyShape, false);
    }
    g_batch.clear();
    g_batchRows.clear();
}
