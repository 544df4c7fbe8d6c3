// The batch of regions drawn on an image surface straight into its pixels, region by region,
// on the helper threads a band of rows each: bodies, kept waveform fills, outlines, gain lines.
#include "TrackView/Drawing/TrackViewRegionParts.h"

using namespace TrackViewRegionParts;

namespace {

// PenColour and BrushColour as the pixel target's colours, made with the pen or brush.
uint32_t PenPixel(int hue, int style)
{
    TrackView::RegionPen(1.0, hue, style);
    return BucketOf(hue).penPixels[std::clamp(style, 0, kStyles - 1)];
}

// A one-pixel stroke with square ends and corners along a line of rows and columns whose columns
// lie on whole pixels, offset by half a pixel as the context's one-pixel pen is: per column the
// union of the segments' boxes, each pixel covered by the part of it that union covers. False,
// drawing nothing, for a line of another kind.
bool StrokeRowsAndColumns(PixelTarget& pixels, const std::pair<double, double>* points, size_t count, uint32_t colour)
{
    struct Box {
        int x1, x2;
        double y1, y2;
    };
    thread_local std::vector<Box> boxes;
    thread_local std::vector<std::pair<double, double>> spans;
    boxes.clear();
    for (size_t i = 0; i < count; ++i)
        if (points[i].first != std::floor(points[i].first) || std::fabs(points[i].first) > 1e8
            || !std::isfinite(points[i].second))
            return false;
    for (size_t i = 0; i + 1 < count || (i == 0 && count == 1); ++i) {
        const auto& a = points[i];
        const auto& b = i + 1 < count ? points[i + 1] : a;
        if (a.first != b.first && a.second != b.second)
            return false;
        boxes.push_back({ int(std::min(a.first, b.first)), int(std::max(a.first, b.first)) + 1,
            std::min(a.second, b.second), std::max(a.second, b.second) + 1 });
    }
    if (boxes.empty())
        return true;
    // On whole rows every pixel is covered whole or not at all: the boxes are filled.
    if ((colour & 0xFF) == 255
        && std::all_of(boxes.begin(), boxes.end(), [](const Box& box) {
               return box.y1 == std::floor(box.y1) && box.y2 == std::floor(box.y2) && std::fabs(box.y1) < 1e8
                   && std::fabs(box.y2) < 1e8;
           })) {
        for (const Box& box : boxes)
            pixels.FillBox(box.x1, int(box.y1), box.x2 - box.x1, int(box.y2 - box.y1), colour);
        return true;
    }
    int left = INT_MAX, right = INT_MIN;
    for (const Box& box : boxes) {
        left = std::min(left, box.x1);
        right = std::max(right, box.x2);
    }
    for (int column = left; column < right; ++column) {
        spans.clear();
        for (const Box& box : boxes)
            if (box.x1 <= column && column < box.x2)
                spans.emplace_back(box.y1, box.y2);
        std::sort(spans.begin(), spans.end());
        for (size_t i = 0; i < spans.size();) {
            double a = spans[i].first, b = spans[i].second;
            size_t j = i + 1;
            for (; j < spans.size() && spans[j].first <= b; ++j)
                b = std::max(b, spans[j].second);
            for (double row = std::floor(a); row < b; ++row) {
                const double covered = std::min(b, row + 1) - std::max(a, row);
                pixels.Cover(column, int(row), int(covered * 255 + 0.5), colour);
            }
            i = j;
        }
    }
    return true;
}

// Whether n pixels are those of the row.
inline bool SameRow(const uint32_t* p, const uint32_t* row, size_t n)
{
    size_t i = 0;
    __m128i diff = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4)
        diff = _mm_or_si128(diff,
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i))));
    uint32_t rest = 0;
    for (; i < n; ++i)
        rest |= p[i] ^ row[i];
    return rest == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(diff, _mm_setzero_si128())) == 0xFFFF;
}

// Writes the tile's fill over its box when the box holds the pixels it was made over, in one
// pass; false, leaving the pixels as they were, otherwise.
bool PutTile(PixelTarget& target, const WaveTile& tile)
{
    const WaveTile::Key& box = tile.key;
    const size_t width = size_t(box.width);
    auto before = [&](int row) { return tile.before.data() + (tile.rowsAlike ? 0 : size_t(row) * width); };
    for (int row = 0; row < box.height; ++row) {
        uint32_t* p = target.PixelAt(box.x, box.y + row);
        if (!SameRow(p, before(row), width)) {
            for (int done = 0; done < row; ++done)
                std::copy_n(before(done), width, target.PixelAt(box.x, box.y + done));
            return false;
        }
        std::copy_n(tile.after.data() + size_t(row) * width, width, p);
    }
    return true;
}

// FillGraphs through the tile kept with the first layer's outline: a fill with the inputs of
// the last one over the pixels the last one found copies its result.
bool FillGraphsKept(PixelTarget& target, const PixelTarget::Graph* graphs, LayerOutline* const* kept, int count)
{
    int clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
    bool usable = count > 0 && count <= 3 && target.ClipBox(clipX1, clipY1, clipX2, clipY2);
    WaveTile::Key key;
    double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
    for (int i = 0; usable && i < count; ++i) {
        const LayerOutline* layer = kept[i];
        // The graph's outline first: a graph filled from its path reads nothing of the layer.
        if (!layer || graphs[i].outline != &layer->outline || !layer->outline.ok) {
            usable = false;
            break;
        }
        const auto& points = layer->outline.points;
        left = std::min(left, points.front().first + graphs[i].dx);
        right = std::max(right, points.back().first + graphs[i].dx);
        top = std::min(top, layer->top + graphs[i].dy);
        bottom = std::max(bottom, points.front().second + graphs[i].dy);
        key.serials[i] = layer->serial;
        key.dx[i] = graphs[i].dx;
        key.dy[i] = graphs[i].dy;
        key.colours[i] = graphs[i].rgba;
    }
    // The box the fill can change: the outlines' columns and rows, within the clip.
    usable = usable && std::isfinite(left) && std::isfinite(right) && std::isfinite(top) && std::isfinite(bottom)
        && std::fabs(left) < 1e8 && std::fabs(right) < 1e8 && std::fabs(top) < 1e8 && std::fabs(bottom) < 1e8;
    if (!usable)
        return target.FillGraphs(graphs, count, INT_MIN / 2, INT_MAX / 2);
    key.count = count;
    key.x = std::max(clipX1, int(std::floor(left)));
    key.y = std::max(clipY1, int(std::floor(top)));
    const int x2 = std::min(clipX2, int(std::ceil(right)));
    const int y2 = std::min(clipY2, int(std::ceil(bottom)));
    if (x2 <= key.x || y2 <= key.y)
        return target.FillGraphs(graphs, count, INT_MIN / 2, INT_MAX / 2);
    key.width = x2 - key.x;
    key.height = y2 - key.y;

    WaveTile& tile = kept[0]->tile;
    const size_t width = size_t(key.width);
    if (tile.made && tile.key == key && PutTile(target, tile))
        return true;
    // The first fill with new inputs only remembers them (the pixels' storage stays for reuse);
    // the next takes the pixels.
    if (tile.key != key) {
        tile.key = key;
        tile.made = false;
        return target.FillGraphs(graphs, count, INT_MIN / 2, INT_MAX / 2);
    }
    const uint32_t* firstRow = target.PixelAt(key.x, key.y);
    tile.rowsAlike = true;
    for (int row = 1; row < key.height && tile.rowsAlike; ++row)
        tile.rowsAlike = SameRow(target.PixelAt(key.x, key.y + row), firstRow, width);
    tile.before.resize(width * size_t(tile.rowsAlike ? 1 : key.height));
    for (int row = 0; row < (tile.rowsAlike ? 1 : key.height); ++row)
        std::copy_n(target.PixelAt(key.x, key.y + row), width, tile.before.data() + size_t(row) * width);
    if (!target.FillGraphs(graphs, count, INT_MIN / 2, INT_MAX / 2)) {
        tile = WaveTile();
        return false;
    }
    tile.after.resize(width * size_t(key.height));
    for (int row = 0; row < key.height; ++row)
        std::copy_n(target.PixelAt(key.x, key.y + row), width, tile.after.data() + size_t(row) * width);
    tile.made = true;
    return true;
}

// The gain lines of a part of the batch, worked out side by side with the other parts.
struct GainStore {
    std::vector<std::pair<double, double>> points;
    std::vector<GainCurve> curves;
};
std::vector<GainStore> g_gainStores;

// Works out the gain lines of the items [first, last) into the store, with the view's zoom and
// a scale of its own: reads the regions and nothing of the view, so on any thread.
void GatherGainLines(GainStore& store, double zoom, size_t first, size_t last)
{
    store.points.clear();
    store.curves.clear();
    TrackView::GainScaleKey scale;
    const auto gainToY = [&](int height, double gain) { return TrackView::GainToY(scale, height, gain); };
    // A region, its envelope, the envelope's list and its points lie apart in memory and are
    // read one after the other: each link is asked for a few items before it is read, the
    // next link one item later, once the one before has arrived.
    const auto envelopeAhead = [&](size_t k) -> const Region::FadeList* {
        return k < last ? g_batch[k].region->GetEnvelope() : nullptr;
    };
    for (size_t i = first; i < last; ++i) {
        if (i + 4 < last)
            PrefetchRegion(g_batch[i + 4].region);
        if (const Region::FadeList* envelope = envelopeAhead(i + 3))
            __builtin_prefetch(envelope);
        if (const Region::FadeList* envelope = envelopeAhead(i + 2); envelope && !envelope->empty())
            __builtin_prefetch(envelope->data());
        if (const Region::FadeList* envelope = envelopeAhead(i + 1))
            for (size_t k = 0; k < std::min<size_t>(envelope->size(), 4); ++k)
                __builtin_prefetch((*envelope)[k].get());
        BatchItem& item = g_batch[i];
        item.gainFirst = uint32_t(store.points.size());
        item.curveFirst = uint32_t(store.curves.size());
        CairoPath path { nullptr, &store.points, &store.curves };
        GainLinePath(path, zoom, gainToY, wxRect(item.x, item.top, item.width, item.height), item.region,
            [](double, double, double, bool) {});
        item.gainCount = uint32_t(store.points.size()) - item.gainFirst;
        item.curveCount = uint32_t(store.curves.size()) - item.curveFirst;
        item.curvedGain = path.curved;
        item.gainTop = path.minY;
        item.gainBottom = path.maxY;
        // Its points and control points, with the pen's half pixel, the round cap and a pixel
        // of antialiasing either side.
        item.gainReach = { 0, 0 };
        if (item.gainCount > 0) {
            double from = HUGE_VAL, to = -HUGE_VAL;
            for (size_t k = item.gainFirst; k < store.points.size(); ++k) {
                from = std::min(from, store.points[k].first);
                to = std::max(to, store.points[k].first);
            }
            for (size_t k = item.curveFirst; k < store.curves.size(); ++k) {
                from = std::min({ from, store.curves[k].x1, store.curves[k].x2 });
                to = std::max({ to, store.curves[k].x1, store.curves[k].x2 });
            }
            item.gainReach = { int(std::clamp(std::floor(from) - 2, double(INT_MIN / 2), double(INT_MAX / 2))),
                int(std::clamp(std::ceil(to) + 3, double(INT_MIN / 2), double(INT_MAX / 2))) };
        }
    }
    // The store grows no more.
    for (size_t i = first; i < last; ++i) {
        BatchItem& item = g_batch[i];
        item.gainPoints = store.points.data() + item.gainFirst;
        item.gainCurves = store.curves.data() + item.curveFirst;
    }
}

// Adds the item's kept gain line to the context's path, as GainLinePath through a CairoPath.
void AddGainLine(cairo_t* cr, const BatchItem& item)
{
    const auto* points = item.gainPoints;
    const GainCurve* curve = item.gainCurves;
    const GainCurve* const end = curve + item.curveCount;
    for (uint32_t i = 0; i < item.gainCount; ++i) {
        const auto& [x, y] = points[i];
        if (i == 0) {
            cairo_move_to(cr, x, y);
        } else if (curve != end && curve->point == item.gainFirst + i) {
            cairo_curve_to(cr, curve->x1, curve->y1, curve->x2, curve->y2, x, y);
            ++curve;
        } else {
            cairo_line_to(cr, x, y);
        }
    }
}
// A run of batch items whose pixels (the body rows and the outline's row below them) no item
// outside the run touches: the items of one track, or of neighbouring tracks whose rows meet.
struct ItemBand {
    size_t first, last; // last exclusive
};

// The rows an item's band owns for it, first and last inclusive: its body and two rows of
// margin on either side for fills that reach past the body's edge.
std::pair<int64_t, int64_t> BandRows(const BatchItem& item)
{
    return { int64_t(item.top) - 2, int64_t(item.top) + std::max(item.height, 0) + 2 };
}

// The batch cut into bands for the helper threads, in the batch's order; one band when the
// items do not come track by track from the top down.
std::vector<ItemBand> BatchBands()
{
    std::vector<ItemBand> bands;
    int64_t lastRow = 0; // the lowest row of the band being gathered, inclusive
    for (size_t i = 0; i < g_batch.size(); ++i) {
        const BatchItem& item = g_batch[i];
        const auto [top, bottom] = BandRows(item);
        if (bands.empty() || top > lastRow) {
            bands.push_back({ i, i + 1 });
        } else if (item.top < g_batch[bands.back().first].top) {
            return { { 0, g_batch.size() } };
        } else {
            bands.back().last = i + 1;
        }
        lastRow = bands.back().first == i ? bottom : std::max(lastRow, bottom);
    }
    return bands;
}

// The coverage of the rounded rows of the title bars and of the outlines, per width and radius:
// regions of one width share them. Trim, before a draw takes any, empties it once it has grown
// past its bound, so that the masks a draw holds stay valid until it ends.
enum class CapKind { Title, Outline };
struct CapMasks {
    static constexpr size_t kBound = 4096;
    std::unordered_map<uint64_t, CoverageMask> masks;

    void Trim()
    {
        if (masks.size() >= kBound)
            masks.clear();
    }

    const CoverageMask& Get(CapKind kind, int width, double r)
    {
        const uint64_t key = uint64_t(uint32_t(width)) << 32 | uint64_t(uint32_t(std::lround(r * 8))) << 1
            | (kind == CapKind::Outline ? 1 : 0);
        auto found = masks.find(key);
        if (found != masks.end())
            return found->second;
        CoverageMask& mask = masks[key];
        if (kind == CapKind::Title) {
            const double depth = std::ceil(r);
            RenderCoverage(mask, width, int(depth), CAIRO_ANTIALIAS_FAST, CAIRO_FILL_RULE_EVEN_ODD,
                [&](cairo_t* cr) { AddRoundedCap(cr, 0, width, 0, depth, r); });
        } else {
            const OutlineRing ring { 0, double(width), 0, 0, r };
            RenderCoverage(mask, width + 1, int(ring.depth()), CAIRO_ANTIALIAS_FAST, CAIRO_FILL_RULE_WINDING,
                [&](cairo_t* cr) { ring.AddCap(cr); });
        }
        return mask;
    }
};
CapMasks g_capMasks;

} // namespace

bool TrackView::DrawRegionBatchPixels(wxGraphicsContext* gc)
{
    auto* cr = static_cast<cairo_t*>(gc->GetNativeContext());
    // The outlines reach one row below the rows; all else is clipped to the rows.
    PixelTarget outer, inner;
    if (!outer.Open(cr))
        return false;
    outer.Close();
    cairo_save(cr);
    ClipToBatchRows(cr);
    if (!inner.Open(cr)) {
        cairo_restore(cr);
        return false;
    }
    const Metrics& m = s_metrics;
    const double s = m.scale;
    const int titleHeight = int(16 * s);
    auto radius = [&](const BatchItem& item) { return std::max(0.0, std::min(item.width * 0.5, 5 * s)); };

    // The pixel passes run on the helper threads, a band of rows each: they read what is taken
    // here, on this thread, from the style caches and the cap masks.
    g_capMasks.Trim();
    g_viewLayers.count = m_layout.waveforms ? WaveBrush::LayerOffsets(GetZoom(), g_viewLayers.offsets) : 0;
    g_layersLeft.store(false, std::memory_order_relaxed);
    uint32_t bucketsMade = 0; // the buckets with the layers' colours made
    static_assert(kBuckets <= 32);
    for (int i = 0; i < g_viewLayers.count; ++i)
        if (g_viewLayers.offsets[i] < 0 || g_viewLayers.offsets[i] >= kStyles)
            g_viewLayers.count = 0; // none the helpers can read: the UI thread takes them all
    // A hue's colours are those of its bucket, and a cap depends on the width alone: each is
    // looked up once per bucket (each style when an item first asks for it, as the bucket's
    // styles are made by the first hue that asks) and once per width (the narrower ones).
    struct BucketColours {
        uint32_t body = 0, title = 0, gain = 0, groupedOutline = 0; // an outline is the gain's pen
        const wxColour* gainColour = nullptr;
        bool made = false, grouped = false;
    };
    BucketColours colours[kBuckets];
    constexpr int kCapWidths = 512;
    std::array<std::pair<const CoverageMask*, const CoverageMask*>, kCapWidths> caps {};
    for (BatchItem& item : g_batch) {
        if (const uint32_t bucket = 1u << BucketIndex(item.ownHue); !(bucketsMade & bucket)) {
            bucketsMade |= bucket;
            for (int i = 0; i < g_viewLayers.count; ++i)
                BrushPixel(item.ownHue, g_viewLayers.offsets[i]);
        }
        BucketColours& colour = colours[BucketIndex(item.hue)];
        if (!colour.made) {
            colour.made = true;
            colour.body = BrushPixel(item.hue, 6);
            colour.title = BrushPixel(item.hue, 4);
            colour.gain = PenPixel(item.hue, 0);
            colour.gainColour = &PenColour(item.hue, 0);
        }
        if (item.grouped && !colour.grouped) {
            colour.grouped = true;
            colour.groupedOutline = PenPixel(item.hue, 1);
        }
        item.bodyPixel = colour.body;
        item.titlePixel = colour.title;
        item.gainPixel = colour.gain;
        item.gainColour = colour.gainColour;
        item.outlinePixel = item.grouped ? colour.groupedOutline : colour.gain;
        const double r = radius(item);
        if (item.width >= 0 && item.width < kCapWidths) {
            auto& cap = caps[size_t(item.width)];
            if (!cap.first)
                cap = { &g_capMasks.Get(CapKind::Title, item.width, r), &g_capMasks.Get(CapKind::Outline, item.width, r) };
            item.titleCap = cap.first;
            item.outlineCap = cap.second;
        } else {
            item.titleCap = &g_capMasks.Get(CapKind::Title, item.width, r);
            item.outlineCap = &g_capMasks.Get(CapKind::Outline, item.width, r);
        }
    }
    const std::vector<ItemBand> bands = BatchBands();
    // The gain lines in parts of the batch, each a job of its own: they read the regions only.
    const int threads = TrackViewWorkers::Helpers() + 1;
    const size_t gainParts = std::clamp<size_t>(g_batch.size() / 32, 1, size_t(4 * threads));
    if (g_gainStores.size() < gainParts)
        g_gainStores.resize(gainParts);
    const double zoom = GetZoom();
    auto gainPart = [&](size_t part) {
        GatherGainLines(g_gainStores[part], zoom, g_batch.size() * part / gainParts,
            g_batch.size() * (part + 1) / gainParts);
    };
    const int bandCount = int(bands.size());
    // Per band: set once its bodies are drawn, however the band ends; its titles wait for it.
    std::vector<std::atomic<uint8_t>> bandDrawn(bands.size());
    const auto drawBodies = [&](int band) {
        struct Drawn {
            std::atomic<uint8_t>& drawn;
            ~Drawn() { drawn.store(1, std::memory_order_release); }
        } drawn { bandDrawn[size_t(band)] };
        // Bodies below the title bars, title bars.
        PixelTarget pixels = inner;
        for (size_t i = bands[size_t(band)].first; i < bands[size_t(band)].last; ++i) {
            const BatchItem& item = g_batch[i];
            pixels.FillBox(item.x, item.top + titleHeight, item.width, item.height - titleHeight, item.bodyPixel);
            const int depth = int(std::ceil(radius(item)));
            pixels.FillBox(item.x, item.top + depth, item.width, titleHeight - depth, item.titlePixel);
            const CoverageMask& cap = *item.titleCap;
            pixels.Stamp(item.x, item.top, cap.width, cap.height, cap.bytes.data(), cap.stride, item.titlePixel);
        }
    };
    if (TrackViewWorkers::Helpers() == 0) {
        // The same steps one after another.
        for (int band = 0; band < bandCount; ++band)
            drawBodies(band);
        for (size_t part = 0; part < gainParts; ++part)
            gainPart(part);
        inner.Close();
        DrawBatchTitles(gc);
        TakeAllLayers(titleHeight);
    } else {
        // What Draw gave to draw beside the batch (the header column, clipped to its own pixels),
        // when the walk of the tracks did not draw it beside the rebuilds, this thread draws
        // first, while the helpers draw bodies.
        const std::function<void()> beside = std::move(m_besideBatch);
        m_besideBatch = nullptr;
        // The brushes take their layers in runs of items, on the helpers once the bodies are
        // handed out and on this thread while it waits for bodies; false when none is left.
        constexpr size_t kTakeRun = 32;
        SharedCount takeNext;
        const auto takeRun = [&] {
            const size_t first = takeNext.value.fetch_add(kTakeRun, std::memory_order_relaxed);
            if (first >= g_batch.size())
                return false;
            TakeAllLayers(titleHeight, true, first, first + kTakeRun);
            return true;
        };
        // The jobs: the bodies, a taking of layers per thread, then the parts of the gain lines.
        const int takeJobs = threads;
        TrackViewWorkers::Run(
            bandCount + takeJobs + int(gainParts),
            [&](int job) {
                if (job < bandCount)
                    drawBodies(job);
                else if (job < bandCount + takeJobs)
                    while (takeRun()) { }
                else
                    gainPart(size_t(job - bandCount - takeJobs));
            },
            [&] {
                if (beside)
                    beside();
                // The titles over the title bars, band by band as the bands' bodies are drawn
                // (a title stays within its body's rows, which only its band's job writes).
                bool taking = true;
                for (size_t band = 0; band < bands.size(); ++band) {
                    while (!bandDrawn[band].load(std::memory_order_acquire))
                        if (!(taking = taking && takeRun()))
                            std::this_thread::yield();
                    // What the helpers wrote is marked for Cairo through a copy: the jobs
                    // still starting take their target from inner.
                    PixelTarget drawn = inner;
                    drawn.Close();
                    DrawBatchTitles(gc, bands[band].first, bands[band].last);
                }
            });
        // Every band is drawn: Cairo draws next, then the pixels are taken again.
        inner.Close();
        // The items whose layers are of shades the colours were not taken for.
        if (g_layersLeft.load(std::memory_order_relaxed))
            TakeAllLayers(titleHeight);
    }

    // The waveform layers and gain lines of every region, and the outline of each region whose
    // waveform and gain line went into the pixels; what did not, through Cairo after.
    auto strokeGain = [&](PixelTarget& pixels, BatchItem& item) {
        item.gainDone = !item.curvedGain
            && StrokeRowsAndColumns(pixels, item.gainPoints, item.gainCount, item.gainPixel);
    };
    auto outline = [&](PixelTarget& pixels, BatchItem& item) {
        const OutlineRing ring { double(item.x), double(item.x + item.width), double(item.top),
            double(item.top + item.height), radius(item) };
        const int depth = int(ring.depth());
        const uint32_t colour = item.outlinePixel;
        const int bottom = item.top + item.height;
        pixels.FillBox(item.x, item.top + depth, 1, bottom + 1 - (item.top + depth), colour);
        pixels.FillBox(item.x + item.width, item.top + depth, 1, bottom + 1 - (item.top + depth), colour);
        pixels.FillBox(item.x + 1, bottom, item.width - 1, 1, colour);
        const CoverageMask& cap = *item.outlineCap;
        pixels.Stamp(item.x, item.top, cap.width, cap.height, cap.bytes.data(), cap.stride, colour);
        item.outlineDone = true;
    };
    // The gain lines not written as rows and columns of a band whose items all went into the
    // pixels, stroked through Cairo on a context of the band's own, when each stays within the
    // rows the band owns: one stroke per colour, as the stroke after all bands gives them.
    // A band's curved gain lines (those not drawn into the pixels) are stroked on the helpers
    // when every item's waveform went into the pixels and no curve reaches past the band's rows
    // (rows, bottom exclusive); otherwise they wait for the stroke after all bands.
    auto bandStrokesHere = [&](const ItemBand& band, int64_t& top, int64_t& bottom) {
        top = INT64_MAX;
        bottom = INT64_MIN;
        bool any = false;
        for (size_t i = band.first; i < band.last; ++i) {
            const BatchItem& item = g_batch[i];
            if (!item.waveDone)
                return false;
            const auto [rowsTop, lastRow] = BandRows(item);
            const int64_t rowsBottom = lastRow + 1;
            top = std::min(top, rowsTop);
            bottom = std::max(bottom, rowsBottom);
            if (item.gainDone || item.gainCount == 0)
                continue;
            // The one-pixel pen, offset by half a pixel, reaches from minY to maxY + 1.
            if (!(std::floor(item.gainTop) >= rowsTop && std::ceil(item.gainBottom + 1) <= rowsBottom))
                return false;
            any = true;
        }
        return any;
    };
    // The gain drags read the scale of the last row's gain line, as a redraw left it.
    if (!g_batch.empty()) {
        const BatchItem& last = g_batch.back();
        GainToY(GainLineArea(wxRect(last.x, last.top, last.width, last.height)), 0.0);
    }
    // One part of a band's stroke: the lines of the items given to it, one path per colour in
    // the batch's colour order. The parts' lines touch no pixel in common, so that the parts
    // together give the pixels of the band's single stroke.
    std::vector<int> lineColumn(g_batch.size(), -1);
    auto strokeColumn = [&](const PixelTarget& pixels, const ItemBand& band, int64_t top, int64_t bottom, int column) {
        cairo_t* cr = pixels.CreateContext(int(std::max<int64_t>(top, INT_MIN)), int(std::min<int64_t>(bottom, INT_MAX)));
        if (!cr)
            return;
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
        StrokeByColour(
            cr, true,
            [&](const BatchItem& item) {
                return item.gainDone || lineColumn[size_t(&item - g_batch.data())] != column ? nullptr : item.gainColour;
            },
            [&](const BatchItem& item) { AddGainLine(cr, item); }, false, band.first, band.last);
        cairo_destroy(cr);
    };
    inner.Reopen();
    outer.Reopen();
    // Beside the fills, this thread draws the ruler when Draw left it (its rows are above the
    // track area's), and, without helpers, the header column first.
    const std::function<void()> header = std::move(m_besideBatch);
    m_besideBatch = nullptr;
    const std::function<void()> ruler = std::move(m_rulerBeside);
    m_rulerBeside = nullptr;
    std::function<void()> beside;
    if (header || ruler)
        beside = [&] {
            if (header)
                header();
            if (ruler)
                ruler();
        };
    // The stroke of a band's curved gain lines costs more than its fills: it is cut into parts
    // of whole lines, each a job of its own that waits for its band's fills, where the lines
    // leave a gap of columns between them. The jobs: the bands' fills first, then the parts.
    struct Column {
        int band;
    };
    std::vector<Column> columns;
    const int perBand = std::clamp((2 * threads + int(bands.size()) - 1) / std::max(1, int(bands.size())), 1, 8);
    std::vector<uint32_t> lines;
    for (size_t b = 0; b < bands.size(); ++b) {
        // Any line may be left to the stroke: the fills draw only those on rows and columns.
        lines.clear();
        for (size_t i = bands[b].first; i < bands[b].last; ++i)
            if (g_batch[i].gainCount > 0)
                lines.push_back(uint32_t(i));
        if (lines.empty())
            continue;
        std::sort(lines.begin(), lines.end(), [&](uint32_t a, uint32_t c) { return g_batch[a].gainReach.first < g_batch[c].gainReach.first; });
        // A part ends where the next line starts right of every line before it, once it holds
        // its share of the lines.
        const size_t share = (lines.size() + size_t(perBand) - 1) / size_t(perBand);
        int column = int(columns.size());
        columns.push_back({ int(b) });
        size_t held = 0;
        int end = INT_MIN;
        for (const uint32_t i : lines) {
            if (held >= share && g_batch[i].gainReach.first >= end) {
                column = int(columns.size());
                columns.push_back({ int(b) });
                held = 0;
            }
            lineColumn[i] = column;
            ++held;
            end = std::max(end, g_batch[i].gainReach.second);
        }
    }
    // Per band: 0 while its fills run, then 1 when its lines are stroked here, 2 when not; the
    // rows its stroke covers; and its parts not yet stroked.
    std::vector<std::atomic<int>> strokeState(bands.size());
    std::vector<std::pair<int64_t, int64_t>> strokeRows(bands.size());
    std::vector<std::atomic<int>> partsLeft(bands.size());
    for (const Column& column : columns)
        partsLeft[size_t(column.band)].fetch_add(1, std::memory_order_relaxed);
    TrackViewWorkers::Run(int(bands.size() + columns.size()), [&](int job) {
        if (size_t(job) >= bands.size()) {
            const int column = job - int(bands.size());
            const size_t band = size_t(columns[size_t(column)].band);
            int state;
            while ((state = strokeState[band].load(std::memory_order_acquire)) == 0)
                std::this_thread::yield();
            if (state != 1)
                return;
            const auto [top, bottom] = strokeRows[band];
            strokeColumn(inner, bands[band], top, bottom, column);
            // The outlines go over the gain lines: the band's last part draws those of its
            // items, once every part is stroked. Every item of such a band has its waveform
            // in the pixels, and its gain line is now drawn.
            if (partsLeft[band].fetch_sub(1, std::memory_order_acq_rel) == 1) {
                PixelTarget out = outer;
                for (size_t at = bands[band].first; at < bands[band].last; ++at)
                    if (!g_batch[at].outlineDone)
                        outline(out, g_batch[at]);
            }
            return;
        }
        const int band = job;
        // However the fills end, the band's columns stop waiting.
        struct Settled {
            std::atomic<int>& state;
            int value = 2;
            ~Settled() { state.store(value, std::memory_order_release); }
        } settled { strokeState[size_t(band)] };
        PixelTarget in = inner, out = outer;
        for (size_t at = bands[size_t(band)].first; at < bands[size_t(band)].last; ++at) {
            BatchItem& item = g_batch[at];
            // A path this draw rebuilt is filled straight from the path, which the fill reads
            // into storage of this thread's own that stays in the cache: the next draw may well
            // rebuild it again, and writing the kept storage, which lies apart in memory, costs
            // about as much as the fill. A path an earlier draw rebuilt is read into the kept
            // storage of the last one, which the tile of the fill needs.
            PixelTarget::Graph graphs[3];
            std::copy_n(item.graphs, 3, graphs);
            for (int i = 0; i < item.layers.count; ++i)
                if (item.buildHanded) {
                    graphs[i].outline = nullptr; // the kept storage stays stale, unread
                } else if (LayerOutline* kept = item.kept[i]; kept && kept->stale) {
                    kept->Read(static_cast<const cairo_path_t*>(graphs[i].path));
                    kept->stale = false;
                }
            item.waveDone = item.layers.count == 0 || FillGraphsKept(in, graphs, item.kept, item.layers.count);
            if (!item.waveDone)
                continue;
            strokeGain(in, item);
            if (item.gainDone)
                outline(out, item);
        }
        auto& [top, bottom] = strokeRows[size_t(band)];
        if (bandStrokesHere(bands[size_t(band)], top, bottom))
            settled.value = 1;
    }, beside);
    for (size_t b = 0; b < bands.size(); ++b)
        if (strokeState[b].load(std::memory_order_relaxed) == 1)
            for (size_t i = bands[b].first; i < bands[b].last; ++i)
                g_batch[i].gainDone = true;
    inner.Close();
    outer.Close();
    const bool offset = true; // the batch's pixels are drawn only with the one-pixel pen's offset
    CoarseAntialias coarse(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    PaintWaveLayers(cr, titleHeight, 3, [](const BatchItem& item) { return !item.waveDone; });
    inner.Reopen();
    for (BatchItem& item : g_batch)
        if (!item.waveDone)
            strokeGain(inner, item);
    inner.Close();
    StrokeByColour(
        cr, offset, [](const BatchItem& item) { return item.gainDone ? nullptr : item.gainColour; },
        [&](const BatchItem& item) { AddGainLine(cr, item); }, false);
    DrawBatchLabels(gc);
    cairo_restore(cr);

    outer.Reopen();
    for (BatchItem& item : g_batch)
        if (!item.outlineDone)
            outline(outer, item);
    outer.Close();
    return true;
}
