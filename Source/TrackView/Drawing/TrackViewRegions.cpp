// The regions inside the track rows: the style table and its process-wide caches of pens,
// brushes and fonts, one row's regions (unselected first, selected on top), one region's body,
// title bar, waveform, gain line, clip-gain label, outline and crossfade zone, the title text
// and the gain line. The waveform itself is the region's WaveBrush, for which the view is the
// WaveBrushView. Peaks that arrive on the cache's worker reach the UI thread before any brush
// is touched.
#include "TrackView/Drawing/TrackViewRegionParts.h"

using namespace TrackViewRegionParts;

namespace {

// Doubles as the mark for "no letter fitted": EllipsizeText then returns just this, and the title
// code compares with it and draws nothing.
const wchar_t kEllipsis[] = L"\u2026";

// Saturation and value in percent, dark theme then light theme, per style.
struct StyleRow { int darkSat, darkVal, lightSat, lightVal; };
// The row index is the style number. This file fills bodies with 6 and 7, title bars with 4 and 5
// (virtual regions 2 and 3 in the dark theme, 10 and 11 in the light one), writes titles with 8
// and 9 and draws pens with 0 to 3; in each of the fill and title pairs the second is the selected
// look.
const StyleRow kStyleTable[kStyles] = {
    { 40, 35, 23, 50 }, { 20, 98, 45, 50 }, { 40, 18, 45, 40 }, { 20, 70, 60, 50 },
    { 40, 35, 20, 85 }, { 20, 98, 45, 50 }, { 40, 55, 13, 90 }, { 40, 30, 29, 90 },
    { 10, 98, 23, 30 }, { 40, 10, 10, 96 }, { 40, 75, 23, 75 }, { 40, 63, 39, 75 },
    { 40, 85, 23, 65 }, { 40, 73, 39, 65 }, { 40, 95, 23, 55 }, { 40, 83, 39, 55 },
};

// Region names as shortened for a title width, so that a name is laid out and measured only
// when its text, its width or the title font changes. Emptied when it grows past its bound.
struct ShortNames {
    // Compared in DrawRegionTitle whenever the ellipsis is measured anew; a different description
    // empties names, because the names are kept by text and width without the font.
    wxString font; // the title font's description
    TrackViewText::CutTexts names { 8192 };

    // Measures with whatever font gc has set, so the title font must be set before the call.
    const wxString& Get(wxGraphicsContext* gc, const wxString& name, int width)
    {
        return names.Get(name, width, [&] { return TrackView::EllipsizeText(gc, name, width); });
    }
};
ShortNames g_shortNames;

// A linear search, run for each region in each pass, so its cost grows with the size of the
// selection.
bool IsInSelection(const Region::List& selection, const Region* region)
{
    return std::find(selection.begin(), selection.end(), region) != selection.end();
}

// No group list, and null entries in the list, count as not grouped.
bool IsGrouped(const RegionGroup::List* groups, Region* region)
{
    if (groups)
        for (const auto& group : *groups)
            if (group && group->Contains(region))
                return true;
    return false;
}

// Clips to the columns left..right and the rows of both spans top..bottom; an empty box clips
// everything away. Set on the Cairo context itself, as the graphics context's Clip does but
// without making a path object for it.
void ClipToBox(wxGraphicsContext* gc, double left, double top1, double right, double bottom1, double top2, double bottom2)
{
    // The rows are the overlap of both spans: 10..50 with 60..90 gives top 60 and bottom 50, whose
    // height of -10 becomes 0 below, so nothing passes the clip.
    const double top = std::max(top1, top2), bottom = std::min(bottom1, bottom2);
    auto* cr = static_cast<cairo_t*>(gc->GetNativeContext());
    if (!cr) {
        gc->Clip(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
        return;
    }
    // Without this, a path left on the context would become part of the clip. cairo_clip can only
    // narrow the present clip, so callers wrap this function in PushState and PopState.
    cairo_new_path(cr);
    cairo_rectangle(cr, left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
    cairo_clip(cr);
}

uint32_t PixelColour(const wxColour& c) { return PixelTarget::Rgba(c.Red(), c.Green(), c.Blue(), c.Alpha()); }

} // namespace

// Looks the style up for the present theme and turns it into an opaque colour. Style 4 with hue
// 220 in the dark theme has saturation 0.40 and value 0.35. The result depends on the theme, so
// whatever is cached from it is stale once the theme changes, until ResetRegionStyles runs.
wxColour TrackView::RegionColour(int hue, int style)
{
    style = std::clamp(style, 0, kStyles - 1);
    const StyleRow& row = kStyleTable[style];
    const bool dark = IsDarkTheme();
    const double sat = (dark ? row.darkSat : row.lightSat) / 100.0;
    const double val = (dark ? row.darkVal : row.lightVal) / 100.0;
    uint32_t argb;
    hue = DrawnHue(hue);
    // 380 is the grey of muted regions: without saturation, the styles differ by value alone. The
    // floor at 0 matters for style 9 in the dark theme, where 0.10 less 0.1 leaves black. 400 is
    // the pure red that recordings get by default.
    if (hue == 380)
        argb = Color::HsvToArgb(0, 0, std::max(0.0, val - 0.1), 1.0);
    else if (hue == 400)
        argb = Color::HsvToArgb(0, style == 8 ? 0.8 : 1.0, std::max(0.0, val - 0.1), 1.0);
    else
        argb = Color::HsvToArgb(hue, sat, val, 1.0);
    return wxColour((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Returns a reference into the bucket's slot, so it must not be held across ResetRegionStyles, and
// a wide pen's slot changes when another width is asked for. Buckets span 20 degrees: hues 220 to
// 239 share one, and the pen made for the first of them serves the rest.
const wxGraphicsPen& TrackView::RegionPen(double width, int hue, int style)
{
    style = std::clamp(style, 0, kStyles - 1);
    Bucket& bucket = BucketOf(hue);
    const bool one = width == 1.0;
    wxGraphicsPen& pen = one ? bucket.pens[style] : bucket.widePens[style];
    // The slot of other widths holds one pen; a different width replaces it.
    if (pen.IsNull() || (!one && bucket.wideWidths[style] != width)) {
        const wxColour colour = RegionColour(hue, style);
        pen = Renderer()->CreatePen(wxGraphicsPenInfo(colour, width).Cap(wxCAP_ROUND).Join(wxJOIN_ROUND));
        // PenColour calls this method with width 1.0 and then reads penColours, so the stored
        // colour must be set together with the one-pixel pen; wide pens leave it alone.
        if (one) {
            bucket.penColours[style] = colour;
            bucket.penPixels[style] = PixelColour(colour);
        } else {
            bucket.wideWidths[style] = width;
        }
    }
    return pen;
}

// A null brush marks the slot as not made yet. The colour and the pixel value are stored along
// with the brush, because BrushColour and BrushPixel call this method just to have them filled in
// before reading them.
const wxGraphicsBrush& TrackView::RegionBrush(int hue, int style)
{
    style = std::clamp(style, 0, kStyles - 1);
    Bucket& bucket = BucketOf(hue);
    wxGraphicsBrush& brush = bucket.brushes[style];
    if (brush.IsNull()) {
        bucket.brushColours[style] = RegionColour(hue, style);
        bucket.brushPixels[style] = PixelColour(bucket.brushColours[style]);
        brush = Renderer()->CreateBrush(wxBrush(bucket.brushColours[style]));
    }
    return brush;
}

const wxGraphicsFont& TrackView::RegionFont(int hue, int style)
{
    // Two fonts per bucket: style 9 has its own, and every other style gets the one in the colour
    // of style 8.
    const int slot = style == 9 ? 1 : 0;
    wxGraphicsFont& font = BucketOf(hue).fonts[slot];
    if (font.IsNull())
        font = Renderer()->CreateFont(m_fonts[1], RegionColour(hue, slot ? 9 : 8));
    return font;
}

// Every pen, brush and font reference handed out before is dangling after this; BucketOf allocates
// the buckets again on the next use. The static pens inside DrawRegion have fixed colours and
// stay.
void TrackView::ResetRegionStyles()
{
    delete[] g_buckets;
    g_buckets = nullptr;
    g_labelFont = wxGraphicsFont();
    g_shortNames.names.Clear();
}

// The context is not needed, since the brushes come from the default renderer and are shared by
// all drawing.
const wxGraphicsBrush& TrackView::GetRegionBrush(wxGraphicsContext*, int32_t colourCode, int32_t shade)
{
    return RegionBrush(colourCode, shade);
}

// Finds how much of the text fits with an ellipsis by guessing from the average letter width,
// stepping down until it fits and then growing letter by letter. A 20-letter text 200 pixels wide
// in a width of 100 starts at 10 letters; if those and the ellipsis are too wide it tries 8, and
// if 8 fit it tries 9. This keeps the number of measurements small for long names. The font must
// be set on gc.
wxString TrackView::EllipsizeText(wxGraphicsContext* gc, const wxString& text, double width)
{
    const wxString ellipsis(kEllipsis);
    if (width < 1)
        return ellipsis;
    double tw = 0, th = 0;
    gc->GetTextExtent(text, &tw, &th);
    if (tw <= width)
        return text;
    auto fits = [&](size_t n) {
        double w = 0, h = 0;
        gc->GetTextExtent(text.Left(n) + ellipsis, &w, &h);
        return w <= width;
    };
    const size_t length = text.length();
    // The text is wider than the width here, so the guess is below the full length; the ellipsis
    // is not counted in it, which is why the first try often has to shrink.
    size_t n = tw > 0 ? size_t(std::trunc(width / tw * double(length))) : 0;
    n = std::min(n, length);
    bool fitted = false;
    for (;;) {
        if (fits(n)) {
            fitted = true;
            break;
        }
        if (n == 0)
            break;
        // Steps of two with a stop at 2: 7, 5, 3, 2, 0. One letter is skipped on the way down, but
        // the growing loop below tries it when the ellipsis alone fits.
        n = n > 2 ? std::max<size_t>(n - 2, 2) : 0;
    }
    // Skipped when not even the ellipsis fitted; the result is then the bare ellipsis, although it
    // is wider than asked.
    if (fitted)
        while (n < length && fits(n + 1))
            ++n;
    return text.Left(n) + ellipsis;
}

// Walks one track's regions and sorts them into two kinds: plain ones are only gathered in
// g_batch, while those that are selected, overlap, record or need special treatment are drawn at
// once by DrawRegion.
void TrackView::DrawTrackRegions(wxGCDC& dc, const wxPoint& origin, const wxSize& size, const wxRect& clipIn, int track)
{
    if (track < 0 || track >= int(m_tracks->size()))
        return;
    const Metrics& m = s_metrics;
    wxRect clip = clipIn;
    // Cuts off what lies under the header: with a header of 100, a clip from 80 that is 50 wide
    // becomes one from 100 that is 30 wide. The width may turn negative, which the test below
    // catches.
    if (clip.x < m.headerWidth) {
        clip.width -= m.headerWidth - clip.x;
        clip.x = m.headerWidth;
    }
    const int top = GetRulerBottom() + 1;
    if (clip.y < top) {
        clip.height -= top - clip.y;
        clip.y = top;
    }
    if (clip.width <= 0 || clip.height <= 0)
        return;
    Track* row = (*m_tracks)[size_t(track)];
    auto* transform = dynamic_cast<WaveTransform*>(row->GetValue(UString("WaveTransform")));
    const int flags = int(row->GetFlags() & Track::kMaster) | 2;
    const double volume = row->GetVolume();
    // With no end set, the largest value makes the start test below pass for every region.
    const int64_t limit = m_time.originEnd != kNoOriginEnd ? int64_t(m_time.originEnd) : INT64_MAX;
    const int clipRight = clip.x + clip.width - 1;
    // The batch already holds the items of tracks walked earlier; this row's items begin here, and
    // a restart cuts the batch back to this size.
    const size_t batched = g_batch.size();

    // Sorting moves regions under the loop's indexes, so the walk starts over and drops this row's
    // items, which would otherwise be gathered twice. After the sort no region starts before its
    // neighbour, so the next walk gets through.
    for (bool restart = true; restart;) {
        restart = false;
        g_batch.resize(batched);
        // The selected regions in a pass of their own, over the others; without a selection
        // the second pass would find none.
        const int passes = m_selection.empty() ? 1 : 2;
        for (int pass = 0; pass < passes && !restart; ++pass) {
            const size_t count = row->size();
            int64_t reach = INT64_MIN; // the latest end of the regions before
            for (size_t i = 0; i < count; ++i) {
                // The regions lie apart in memory and each is read first here: the one a few
                // steps on is asked for meanwhile.
                if (i + 4 < count)
                    PrefetchRegion((*row)[i + 4]);
                Region* region = (*row)[i];
                // Taken before this region's own end is added. The neighbour's end alone would not
                // do: after regions ending at 500 and 200, one starting at 300 still overlaps the
                // first, and only the running maximum shows it.
                const int64_t earlier = reach;
                // Updated ahead of every skip below, so that selected and off-screen regions count
                // towards overlaps too.
                reach = std::max<int64_t>(reach, region->GetEnd());
                if (i > 0 && region->GetStart() < (*row)[i - 1]->GetStart()) {
                    // The mixer reads the list: it is sorted under the engine's lock.
                    AudioEngine* engine = AudioEngine::Get();
                    if (engine)
                        engine->Lock(true);
                    // Stable, so regions with equal starts keep their order and do not swap places
                    // in the drawing.
                    std::stable_sort(row->begin(), row->end(),
                        [](const Region* a, const Region* b) { return a->GetStart() < b->GetStart(); });
                    if (engine)
                        engine->Lock(false);
                    restart = true;
                    break;
                }
                // Pass 0 takes the unselected regions and pass 1 the selected ones, which thus
                // land on top.
                if (IsInSelection(m_selection, region) != (pass == 1))
                    continue;
                // A recording region is let through past the end limit, but like the others it
                // must end after the time origin.
                if (!(region->GetStart() < limit || region->IsRecording()) || region->GetEnd() <= m_time.timeOrigin)
                    continue;
                const int x1 = TimeToX(region->GetStart());
                const int x2 = ClampInt64ToX(region->GetEnd());
                if (x1 > clipRight || x2 < clip.x)
                    continue;
                Region* previous = i > 0 ? (*row)[i - 1] : nullptr;
                Region* next = i + 1 < count ? (*row)[i + 1] : nullptr;
                // What may be batched: unselected, at least 3 pixels wide (DrawRegion shows no
                // waveform below that), not starting under the header, overlapping nothing, and
                // with a usable file, so that no red outline is needed. Looking at the next region
                // alone is enough for the right side, since in a sorted list all later ones start
                // no earlier.
                if (pass == 0 && x2 - x1 >= 3 && x1 >= s_metrics.headerWidth && region->GetStart() >= earlier && (!next || region->GetEnd() <= next->GetStart())
                    && !region->IsRecording() && !region->IsVirtualWave() && region->GetFile()
                    && region->GetFile()->IsOK()) {
                    const int clipLeft = std::max(std::max(clip.x, x1), s_metrics.headerWidth);
                    const int clipEnd = std::min(clip.x + clip.width, x2 + 1);
                    if (clipEnd - clipLeft < 0)
                        continue;
                    const bool grouped = IsGrouped(m_regionGroups, region);
                    const bool greyed = (flags & Track::kMaster) || region->IsMuted();
                    const int colour = region->GetColour();
                    // Colour 0 means none was chosen and gives hue 220. It is kept beside the grey
                    // of muted regions because the waveform layers are painted in the region's own
                    // hue even then.
                    const int ownHue = colour ? colour : 220;
                    g_batch.push_back({ region, x1, x2 - x1, origin.y + 2, size.y - 5, clipLeft, clipEnd, clip, ownHue,
                        greyed ? 380 : ownHue, grouped, transform, volume, {} });
                    continue;
                }
                DrawRegion(volume, dc, wxPoint(x1, origin.y + 2), wxSize(x2 - x1, size.y - 5), region, previous, next,
                    clip, flags, transform);
            }
        }
    }
    if (g_batch.size() > batched) {
        // All items of a row share top and height, so the first one gives the strip for all of
        // them.
        const BatchItem& item = g_batch[batched];
        const int rowTop = std::max(clip.y, item.top);
        const int rowBottom = std::min(clip.y + clip.height, item.top + item.height);
        if (rowBottom > rowTop)
            g_batchRows.emplace_back(clip.x, rowTop, clip.width, rowBottom - rowTop);
        BeginBatchLayers(batched);
    }
}

// Worked out in doubles and clamped before the cast, because converting an out-of-range double to
// int is undefined. With a header of 100, no scroll, origin 1000 and zoom 0.1, the time 3000 lands
// on column 300.
int TrackView::ClampInt64ToX(int64_t ms) const
{
    const double x = double(s_metrics.headerWidth) - ScrollPixels()
        + std::trunc((double(ms) - m_time.timeOrigin) * m_layout.zoom + 0.5);
    return int(std::clamp(x, double(INT_MIN), double(INT_MAX)));
}

// Returns null when there is no brush and create is false. A value of another type counts as no
// brush and is replaced when create is true.
WaveBrush* TrackView::RegionWaveBrush(Region* region, bool create)
{
    // The value is the view's own brush: its exact type is told apart without the cast's walk
    // of the class tree, which every region of every redraw paid.
    N::Property* value = region->GetLocalValue(RegionNames::WaveBrush());
    auto* brush = value && typeid(*value) == typeid(WaveBrush) ? static_cast<WaveBrush*>(value)
                                                               : dynamic_cast<WaveBrush*>(value);
    if (!brush && create) {
        N::Ref<WaveBrush> made(new WaveBrush(region, this));
        // The local reference ends with this block; the region's value is what keeps the brush
        // alive for the caller's plain pointer.
        region->SetValue(RegionNames::WaveBrush(), made.get());
        brush = made.get();
    }
    return brush;
}

void TrackView::DrawWaveform(wxGraphicsContext* gc, Region* region, int regionX, int areaTop, int left, int right,
    int height, int hue, bool selected, WaveTransform* transform, double volume)
{
    WaveBrush* brush = RegionWaveBrush(region, true);
    // Held to half the int range so that adding the column below cannot overflow.
    const int scroll = int(std::clamp(ScrollPixels(), double(INT_MIN / 2), double(INT_MAX / 2)));
    // The brush gets its columns counted from the scrolled content's start, not the window's: left
    // 150 with a scroll of 400 and a header of 100 becomes 450.
    WaveBrush::Rect rect { left + scroll - s_metrics.headerWidth, 0, right - left, height };
    // The same shift by one column that TakeLayers gives batched items, so both ways of drawing
    // place the waveform alike. It is undone by hand after the draw.
    gc->Translate(regionX + 1, areaTop);
    brush->Draw(gc, rect, hue, selected ? 1 : 0, transform, volume);
    gc->Translate(-(regionX + 1), -areaTop);
}

// Draws one region completely. The body stops where a shown crossfade begins; the zone shared with
// the next region is drawn here in step 14, and the one shared with the previous region is left
// out. The regions of a pass must therefore come in order of start.
void TrackView::DrawRegion(double volume, wxGCDC& dc, const wxPoint& position, const wxSize& size, Region* region,
    Region* previous, Region* next, const wxRect& clipIn, int flags, WaveTransform* transform)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    const Metrics& m = s_metrics;
    const double s = m.scale;
    const int titleHeight = int(16 * s);
    const int x = position.x;
    const int top = position.y;
    const int height = size.y;
    const int bottom = top + height;

    // 1. The clip within the region and right of the header.
    int clipLeft = std::max(std::max(clipIn.x, x), m.headerWidth);
    // One column more than the width, for the outline's right edge.
    int clipRight = std::min(clipIn.x + clipIn.width, x + size.x + 1); // exclusive
    if (clipRight - clipLeft < 0)
        return;

    // 2.
    const bool selected = IsInSelection(m_selection, region);
    const bool grouped = IsGrouped(m_regionGroups, region);
    const bool isVirtual = dynamic_cast<VRegion*>(region) != nullptr;

    // The body without its crossfade zones. The waveform and the gain line below still use x and
    // size.x, the whole region, so that they do not shift or shrink when a zone is cut off.
    double x1 = x, x2 = double(x) + size.x;
    // 0 plain, 1 selected, 2 grouped, 4 recording, 8 greyed, 9 greyed and selected. Later code
    // relies on the values: an odd state gets gain handles and 8 or more turns the hue grey.
    int state;
    int leftZone = 0, rightZone = 0;
    const bool recording = region->IsRecording();
    if (recording) {
        // 3. A recording ends at the play position.
        x2 = TimeToX(m_time.playPosition);
        clipRight = std::min(clipRight, int(x2) + 1);
        if (clipRight - clipLeft <= 0)
            return;
        state = 4;
    } else {
        // 4.
        const bool greyed = (flags & Track::kMaster) || region->IsMuted();
        state = greyed ? (selected ? 9 : 8) : selected ? 1 : grouped ? 2 : 0;
        const bool moving = m_gesture.dragMode == 11;
        if (previous && previous->GetEnd() > region->GetStart()) {
            // While regions are dragged in mode 11, an overlap between a selected and an
            // unselected one is shown as a crossfade only if it is no longer than the previous
            // region's fade-out. Two regions that are both selected or both not keep theirs.
            const bool shown = !moving || IsInSelection(m_selection, previous) == selected
                || region->GetStart() >= previous->GetEnd() - previous->GetFadeOut();
            if (shown) {
                // An overlap of 500 ms at zoom 0.1 takes 50 pixels off the left of the body.
                leftZone = Round(double(previous->GetEnd() - region->GetStart()) * m_layout.zoom);
                x1 += leftZone;
            }
        }
        if (next && region->GetEnd() > next->GetStart()) {
            const bool shown = !moving || IsInSelection(m_selection, next) == selected
                || region->GetEnd() <= int64_t(next->GetStart()) + next->GetFadeIn();
            if (shown) {
                // Kept for step 14 as well, which draws the zone from the shortened x2 to the
                // region's real end.
                rightZone = Round(double(region->GetEnd() - next->GetStart()) * m_layout.zoom);
                x2 -= rightZone;
            }
        }
    }

    // 5.
    const int ownHue = region->GetColour() ? region->GetColour() : recording ? 400 : 220;
    const int hue = state >= 8 ? 380 : ownHue;

    // 6. The body: rounded top corners.
    if (x1 == x2) {
        // A body without width gets 0.4 pixels so that there is something to fill and stroke.
        x1 -= 0.2;
        x2 += 0.2;
    }
    // At most half the width, so that the two corners never cross. The floor at 0 covers zones
    // from both sides that reach past each other and leave x2 below x1; the fill and the title are
    // then skipped.
    const double r = std::max(0.0, std::min((x2 - x1) * 0.5, 5 * s));
    const wxGraphicsPath body = RoundedTopPath(gc, x1, x2, top, bottom, r);

    // 7. Fill and clip to the body.
    gc->SetPen(wxNullGraphicsPen);
    if (x2 > x1) {
        // Regions being dragged are see-through (alpha 144 of 255). The cached brushes are opaque,
        // so this one is made on the spot.
        if (m_gesture.dragMode == 11 && selected) {
            const wxColour c = RegionColour(hue, 7);
            gc->SetBrush(wxBrush(wxColour(c.Red(), c.Green(), c.Blue(), 144)));
        } else {
            gc->SetBrush(RegionBrush(hue, selected ? 7 : 6));
        }
        gc->FillPath(body);
    }
    // Below its rounded corners the body is the rectangle x1..x2, and all that is drawn inside
    // it except the title bar lies there: a rectangular clip gives the pixels of a clip to the
    // body at a fraction of the cost, and the title bar is filled as the body's upper part.
    gc->PushState();
    ClipToBox(gc, std::max(double(clipLeft), x1), clipIn.y, std::min(double(clipRight), x2), clipIn.y + clipIn.height,
        top, bottom);

    // 8. Title bar and title.
    if (x1 + 2 < x2) {
        int style = selected ? 5 : 4;
        if (isVirtual)
            style = (IsDarkTheme() ? 2 : 10) + (selected ? 1 : 0);
        gc->SetBrush(RegionBrush(hue, style));
        // Rounded like the body so that the strip matches its corners; the minimum keeps it inside
        // rows lower than a title bar.
        gc->FillPath(RoundedTopPath(gc, x1, x2, top, std::min(bottom, top + titleHeight), r));
        gc->SetFont(RegionFont(hue, selected ? 9 : 8));
        DrawRegionTitle(gc, region, wxRect(clipLeft, clipIn.y, clipRight - clipLeft, clipIn.height), int(x1) + 2,
            int(x2) - 4, top + 2);
    }

    // 9. Waveform.
    if (m_layout.waveforms) {
        // Too narrow to show a waveform: the brush is removed with what it keeps. It is looked up
        // without creating one, so that none is made just to be dropped.
        if (x2 - x1 < 3) {
            if (RegionWaveBrush(region, false))
                region->SetValue(RegionNames::WaveBrush(), N::GetNull());
        } else {
            const int left = std::max(int(x1), clipLeft);
            const int right = std::min(clipRight - 1, int(x2));
            // The waveform is placed from x, not x1, so its peaks stay at their time when a
            // crossfade hides the region's beginning.
            if (right > left)
                DrawWaveform(gc, region, x, top + titleHeight, left, right, bottom - (top + titleHeight), ownHue,
                    selected, transform, volume);
        }
    }

    // 10. Pen.
    const double penWidth = size.x < 2 ? 0.25 : 1.0;
    // Widths other than 1.0 go to the bucket's wide slot, so the one-pixel pens asked for further
    // down do not replace this one while the reference is held.
    const wxGraphicsPen& pen = RegionPen(penWidth, hue, (selected ? 1 : 0) + (isVirtual ? 2 : 0));

    // 11. Gain line.
    if (x1 + 2 < x2) {
        gc->SetPen(pen);
        // Given the whole region so that the fades keep their length; the clip hides what reaches
        // into the zones.
        DrawGainLine(gc, wxRect(x, top, size.x, height), region, ownHue, state);
    }

    // 12. Clip-gain label.
    const double clipGain = region->GetClipGain();
    if (ShowClipGain() && height >= 41 && x2 - x1 - rightZone > 25 * s && clipGain != 0) {
        // The font carries its colour, so it is made again when the theme has changed since the
        // last label.
        if (g_labelFont.IsNull() || m_labelFontDark != IsDarkTheme()) {
            g_labelFont = Renderer()->CreateFont(m_fonts[3], Colours::Get(Colours::LabelText));
            m_labelFontDark = IsDarkTheme();
        }
        gc->SetFont(g_labelFont);
        // The sign is always printed: a gain of 3 reads +3.0.
        gc->DrawText(wxString::Format("%+2.1f", clipGain), x1 + int(6 * s), bottom - int(13 * s));
    }

    // 13. Outline.
    gc->PopState();
    AudioFile* file = region->GetFile();
    if (!isVirtual && (!file || !file->IsOK())) {
        static wxGraphicsPen red;
        static double redWidth = 0;
        // One red pen serves all regions without a usable file and is made again only when the
        // width differs from the last one drawn.
        if (red.IsNull() || redWidth != penWidth) {
            red = Renderer()->CreatePen(
                wxGraphicsPenInfo(wxColour(255, 0, 0), penWidth).Cap(wxCAP_ROUND).Join(wxJOIN_ROUND));
            redWidth = penWidth;
        }
        gc->SetPen(red);
    } else if (grouped) {
        // The reverse of the styles in step 10, which sets the outline of a grouped region apart
        // from its gain line.
        gc->SetPen(RegionPen(penWidth, hue, selected ? 0 : 1));
    } else {
        gc->SetPen(pen);
    }
    gc->SetBrush(wxNullGraphicsBrush);
    gc->StrokePath(body);

    // 14. The right crossfade zone.
    if (rightZone != 0 && next) {
        // x2 was moved left by rightZone, so it is now the column where the next region starts.
        const double zx = x2, zw = rightZone;
        const double zr = std::max(0.0, std::min(zw / 2, 5 * s));
        const wxGraphicsPath zone = RoundedTopPath(gc, zx, zx + zw, top, bottom, zr);
        gc->SetPen(wxNullGraphicsPen);
        gc->SetBrush(Colours::Brush(Colours::RegionShadow));
        gc->FillPath(zone);
        // Clipped as the body is: a rectangle, with the title strip as the zone's upper part.
        gc->PushState();
        // Limited by the caller's clip rather than clipRight, since the zone has its own right
        // edge.
        ClipToBox(gc, std::max(double(clipLeft), std::min(zx, zx + zw)), clipIn.y,
            std::min(double(clipIn.x + clipIn.width), std::max(zx, zx + zw)), clipIn.y + clipIn.height, top, bottom);
        const int grey = IsDarkTheme() ? 64 : 191;
        gc->SetBrush(wxBrush(wxColour(grey, grey, grey)));
        gc->FillPath(RoundedTopPath(gc, zx, zx + zw, top, std::min(bottom, top + titleHeight), zr));
        const int left = std::max(int(zx), clipLeft);
        const int right = std::min(int(clipIn.x + clipIn.width) - 1, int(zx + zw));
        if (m_layout.waveforms && right > left) {
            const int areaHeight = bottom - (top + titleHeight);
            // Both regions' waveforms are laid over each other in grey, each placed from its own
            // start and cut to the same columns.
            DrawWaveform(gc, region, x, top + titleHeight, left, right, areaHeight, 380, false, transform, volume);
            DrawWaveform(gc, next, TimeToX(next->GetStart()), top + titleHeight, left, right, areaHeight, 380, false,
                transform, volume);
        }
        gc->SetPen(pen);
        DrawGainLine(gc, wxRect(x, top, size.x, height), region, ownHue, state);
        const bool nextSelected = IsInSelection(m_selection, next);
        const int nextHue = next->GetColour() ? next->GetColour() : 220;
        gc->SetPen(RegionPen(1.0, nextHue, nextSelected ? 1 : 0));
        // The next region's line begins at the zone's left edge, where that region starts, and has
        // its full length; the clip leaves only the part inside the zone.
        DrawGainLine(gc, wxRect(int(zx), top, LengthToPixels(next->GetLength()), height), next, nextHue,
            nextSelected ? 1 : 0);
        gc->PopState();
        static wxGraphicsPen outline;
        if (outline.IsNull())
            outline = Renderer()->CreatePen(wxGraphicsPenInfo(wxColour(64, 64, 64), 1));
        gc->SetPen(outline);
        gc->SetBrush(wxNullGraphicsBrush);
        gc->StrokePath(zone);
    }
}

// Draws either the region's name or, when transcriptions are displayed and there are items, the
// spoken words near their times. The caller must have set the title font, with which everything
// here is measured.
void TrackView::DrawRegionTitle(wxGraphicsContext* gc, Region* region, const wxRect& clip, int left, int right, int top)
{
    const int margin = s_metrics.margin;
    // Titles with less room than the ellipsis draw nothing: decided without laying out the
    // name (the width is measured once per paint; both title fonts are font 2).
    if (m_ellipsisWidth < 0) {
        double h = 0;
        gc->GetTextExtent(wxString(kEllipsis), &m_ellipsisWidth, &h);
        // The font is compared only when the ellipsis is measured, so a change of font must also
        // set m_ellipsisWidth below zero for the kept names to be dropped.
        const wxString font = m_fonts[1].GetNativeFontInfoDesc();
        if (font != g_shortNames.font) {
            g_shortNames.names.Clear();
            g_shortNames.font = font;
        }
    }
    if (right - (left + margin) < m_ellipsisWidth)
        return;
    Transcription* transcript = DisplayTranscription() && region->HasTranscription() ? region->GetTranscription() : nullptr;
    N::Collection* items = transcript ? Transcription::GetItems(transcript) : nullptr;
    if (!items || items->IsEmpty()) {
        const wxString& shown = g_shortNames.Get(gc, region->GetName().ToWxString(), right - (left + margin));
        if (shown != kEllipsis)
            gc->DrawText(shown, left + margin / 2, top);
        return;
    }
    N::Collection* runs = TitleRuns(gc, region, items, left, right);
    if (!runs)
        return;
    const int clipRight = clip.x + clip.width;
    for (size_t i = 0; i < runs->GetCount(); ++i) {
        auto* run = dynamic_cast<Run*>(runs->Item(i));
        if (!run)
            continue;
        // X is kept relative to the title's left edge, so the runs can be used again after the
        // region has moved on screen.
        const int x = left + N::Property::ToInt(run->GetValue(UString("X")));
        // Relies on the runs lying from left to right: the first one past the clip ends the walk.
        if (x >= clipRight)
            break;
        const wxString text = run->GetText().ToWxString();
        double w = 0, h = 0;
        gc->GetTextExtent(text, &w, &h);
        if (x + w < clip.x)
            continue;
        gc->DrawText(text, x, top);
    }
}

// Joins the words of a transcription into runs of text that are drawn in one piece, and keeps them
// on the region together with the values they depend on. The region's value owns the collection;
// the returned pointer holds until the runs are made again or the value is removed.
N::Collection* TrackView::TitleRuns(wxGraphicsContext* gc, Region* region, N::Collection* items, int left, int right)
{
    const UString cacheName("TitleRuns");
    const double ratio = region->GetRatio() > 0 ? region->GetRatio() : 1.0;
    const double t0 = double(m_time.timeOrigin) + m_time.scrollOrigin;
    const double visible = m_time.visibleLength;
    const double stretched = double(region->GetLength()) * ratio;
    const double a = t0 > region->GetStart() ? (t0 - region->GetStart()) / ratio : 0.0;
    const double b = std::min(stretched, t0 + visible - region->GetStart());
    const int words = int(items->GetCount());
    auto* cache = dynamic_cast<N::Collection*>(region->GetLocalValue(cacheName));
    // Reads from cache without checking it, so it may be called only behind the null test that
    // opens the condition below.
    auto number = [&](const char* name) { return N::Property::ToDouble(cache->GetValue(UString(name))); };
    // The kept runs serve as long as zoom, offset, length, ratio and word count are equal and the
    // visible span lies within the span they were made for.
    if (cache && number("Zoom") == m_layout.zoom && number("Offset") == region->GetOffset()
        && number("Length") == region->GetLength() && number("Ratio") == ratio && number("Words") == words
        && number("Min") <= a && number("Max") >= b)
        return cache;

    N::Ref<N::Collection> made(new N::Collection());
    // One screen more on both sides, so that short scrolls find the runs ready: for a span of 5000
    // to 15000 with 10000 visible, words from -5000 to 25000 are laid out, and scrolling on by
    // 3000 needs no new layout.
    const double low = a - visible, high = b + visible;
    auto set = [&](const char* name, double value) {
        N::Property property(value);
        made->SetValue(UString(name), &property);
    };
    set("Zoom", m_layout.zoom);
    set("Offset", region->GetOffset());
    set("Length", region->GetLength());
    set("Ratio", ratio);
    set("Words", words);
    set("Min", low);
    set("Max", high);

    wxString text;
    int runX = 0;
    bool open = false;
    double lastEnd = 0;
    auto textWidth = [&](const wxString& s) {
        double w = 0, h = 0;
        gc->GetTextExtent(s, &w, &h);
        return w;
    };
    // Ends the open run, cutting its text to the room before limit; a run of which only the
    // ellipsis would remain is dropped. Does nothing when no run is open, so it may be called
    // freely.
    auto close = [&](int limit) {
        if (!open)
            return;
        open = false;
        text.Trim(true);
        const wxString shown = EllipsizeText(gc, text, limit - runX);
        if (shown == wxString(kEllipsis) || shown.empty())
            return;
        N::Ref<Run> run(new Run(UString(shown)));
        N::Property x(runX - left);
        run->SetValue(UString("X"), &x);
        made->Add(run.get());
    };
    const UString startName("s"), lengthName("l");
    for (size_t i = 0; i < items->GetCount(); ++i) {
        auto* item = dynamic_cast<N::Element*>(items->Item(i));
        if (!item)
            continue;
        N::Property* start = item->GetLocalValue(startName);
        // An item without a start time is text between words. It extends the open run, as a space
        // when empty, and is dropped when no run is open.
        if (!start || start == N::GetNull()) {
            if (open) {
                const wxString piece = TextElement::GetText(item).ToWxString();
                text += piece.empty() ? wxString(" ") : piece;
            }
            continue;
        }
        // Seconds to milliseconds, counted from the region's start: a word at 2.5 s with offset
        // 500 and ratio 1 lies at 2000.
        const double rel = N::Property::ToDouble(start) * 1000.0 - region->GetOffset() / ratio;
        if (rel < low)
            continue;
        if (rel > high)
            break;
        const int x = left + std::max(2, Round(rel * ratio * m_layout.zoom));
        const wxString word = TextElement::GetText(item).ToWxString();
        // A word joins when it follows within a second and would start no more than 2 pixels past
        // the run's text: with a run at 100 whose text is 40 wide, up to column 142. Words crowded
        // closer than their text also join; a wider gap starts a new run at the word's own place.
        const bool joins = open && rel - lastEnd <= 1000.0 && x <= runX + textWidth(text) + 2;
        if (!joins) {
            // The earlier run must end 4 pixels before the new word. It is closed before the test
            // against the right edge, so it is kept even if this word is not.
            close(x - 4);
            if (x > right)
                break;
            open = true;
            runX = x;
            text.clear();
        }
        text += word;
        lastEnd = rel + N::Property::ToDouble(item->GetLocalValue(lengthName)) * 1000.0;
        // The title is full; the close after the loop cuts this run to the right edge.
        if (runX + textWidth(text) > right)
            break;
    }
    close(right);
    region->SetValue(cacheName, made.get());
    return made.get();
}

// Strokes with the pen the caller has set; hue colours only the handles. For selected regions it
// leaves the context with no pen and the handles' brush.
void TrackView::DrawGainLine(wxGraphicsContext* gc, const wxRect& rect, Region* region, int hue, int state)
{
    if (rect.width <= 2)
        return;
    const Metrics& m = s_metrics;
    const int margin = m.margin;
    const double x = rect.x;
    // Odd states are the selected ones (1 and 9). Regions of 10 pixels or less get no handles, as
    // these would cover the line.
    const bool handles = rect.width > 10 && (state & 1) != 0;
    std::vector<wxRect> marks;
    // Called by GainLinePath for each flat run. The marks are collected and drawn after the
    // stroke, so that they lie on top of the line. With a margin of 8, a run longer than 14 pixels
    // gets marks at both ends and one longer than 36 also a wider one in the middle; the first run
    // has its start mark at any length.
    auto flatHandles = [&](double a, double b, double y, bool first) {
        if (!handles)
            return;
        const double length = b - a;
        if (first || length > 2 * margin - 2)
            marks.emplace_back(int(a), int(y - margin / 2.0), margin, margin);
        if (length > 2 * margin - 2)
            marks.emplace_back(int(b - margin), int(y - margin / 2.0), margin, margin);
        if (length > 3 * margin + 12)
            marks.emplace_back(int((a + b) / 2 - (margin + 4) / 2.0), int(y - (margin - 2) / 2.0), margin + 4, margin - 2);
    };

    wxGraphicsPath path = gc->CreatePath();
    GainLinePath(path, GetZoom(), [this](int height, double gain) { return GainToY(height, gain); }, rect, region,
        flatHandles);
    gc->SetBrush(wxNullGraphicsBrush);
    gc->StrokePath(path);
    if (!handles)
        return;
    // Two more marks at the bottom corners, where the fades begin and end.
    marks.emplace_back(int(x), rect.y + rect.height - margin, margin, margin);
    marks.emplace_back(int(x) + rect.width - margin, rect.y + rect.height - margin, margin, margin);
    gc->SetPen(wxNullGraphicsPen);
    gc->SetBrush(RegionBrush(hue, 1));
    for (const wxRect& mark : marks)
        gc->DrawRectangle(mark.x, mark.y, mark.width, mark.height);
}

namespace {

// Runs on the UI thread with the notice of the cache's worker.
class PeaksNotice : public DispatcherOperation {
public:
    // Takes a share in the cookie, so that it lives until the notice has run on the UI thread.
    PeaksNotice(int32_t start, int32_t length, N::Element* cookie)
        : DispatcherOperation(2), m_start(start), m_length(length), m_cookie(N::Ref<N::Element>::Share(cookie))
    {
    }
    void Invoke() override
    {
        // The view is looked up when the notice runs, not when it is made: it may be gone by then,
        // and the notice then does nothing.
        if (TrackView* view = TrackView::Get())
            view->ApplyPeaksReady(m_start, m_length, m_cookie.get());
    }

private:
    int32_t m_start, m_length;
    N::Ref<N::Element> m_cookie;
};

class FileNotice : public DispatcherOperation {
public:
    // Holds the file until the notice has run, as PeaksNotice does its cookie.
    explicit FileNotice(AudioFile* file) : DispatcherOperation(2), m_file(N::Ref<AudioFile>::Share(file)) { }
    void Invoke() override
    {
        if (TrackView* view = TrackView::Get())
            view->ApplyFileChanged(m_file.get());
    }

private:
    N::Ref<AudioFile> m_file;
};

} // namespace

void TrackView::OnPeaksReady(int32_t start, int32_t length, N::Element* cookie)
{
    // The cache's worker: the notice goes to the UI thread, which alone touches brushes.
    if (cookie)
        Dispatcher::Get()->Enqueue(new PeaksNotice(start, length, cookie));
}

// Takes the same way through the dispatcher as OnPeaksReady, so the tracks are walked and the
// brushes touched on the UI thread.
void TrackView::OnFileChanged(AudioFile* file)
{
    if (file)
        Dispatcher::Get()->Enqueue(new FileNotice(file));
}

// Marks the brush that shows the peaks as out of date and asks for a redraw of just the columns
// they cover. The brush is invalidated even when the span is off screen, so that it is right once
// scrolled into view.
void TrackView::ApplyPeaksReady(int32_t start, int32_t length, N::Element* cookie)
{
    auto* region = dynamic_cast<Region*>(cookie);
    if (!region || dynamic_cast<Clip*>(region) || dynamic_cast<VRegion*>(region) || region->GetGain() > 20.0)
        return;
    // A region that has nothing of its own to invalidate may be shown through its parent's brush,
    // which is then tried instead.
    if (!region->InvalidateWaveBrush())
        if (Region* parent = region->GetParent())
            parent->InvalidateWaveBrush();
    const double q = region->GetRatio();
    // The peaks' start counts in the file's time: it is stretched by the ratio and set off from
    // where the file's beginning would lie. A region at 10000 with offset 2000 and ratio 1.5 puts
    // peaks from 5000 at 15500.
    int64_t spanStart = int64_t(region->GetStart()) - region->GetOffset() + int64_t(std::trunc(start * q));
    Region* placed = region;
    // A child's start counts within its parent, so the parent's place is added, and the parent is
    // also the one that knows the track.
    if (Region* parent = region->GetParent()) {
        spanStart += int64_t(parent->GetStart()) - parent->GetOffset();
        placed = parent;
    }
    const int64_t spanLength = int64_t(std::trunc(length * q));
    const int64_t visible = int64_t(m_time.timeOrigin) + m_time.scrollOrigin;
    if (spanStart + spanLength < visible || spanStart > visible + m_time.visibleLength)
        return;
    const int track = placed->GetTrack();
    if (track < 0 || track >= int(m_tracks->size()))
        return;
    const int top = GetTrackY(track);
    // Starts one column early, since rounding may put the first peak there; the height stops short
    // of the next track's top.
    PostRefreshRect(this, wxRect(ClampInt64ToX(spanStart) - 1, top, Round(double(spanLength) * m_layout.zoom) + 1,
                              GetTrackY(track + 1) - top - 1));
}

// Treats the whole length of every region using the file as newly arrived peaks, so each is
// invalidated and, if visible, redrawn.
void TrackView::ApplyFileChanged(AudioFile* file)
{
    for (Track* track : *m_tracks)
        for (Region* region : *track)
            if (region->GetFile() == file)
                ApplyPeaksReady(0, region->GetStretchedLength(), region);
}
