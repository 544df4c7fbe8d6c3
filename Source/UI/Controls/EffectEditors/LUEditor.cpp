/*
 * Draws the meter's panel from layered bitmaps and polls the meter on a timer. OnTick compares the
 * meter's values with those last shown and invalidates the parts that differ; the next paint runs
 * UpdateHistory and Compose if `dirty` is set and the meter area is touched. The grid layer feeds
 * the history layer, which feeds the composed image, so they must be updated in that order.
 * drawnHistoryPos and columnTop carry the history's state between paints, and -1 in
 * drawnHistoryPos asks for a full redraw. Clicks change the mode fields, reset these markers and
 * leave the drawing to the paint.
 */
#include "UI/Controls/EffectEditors/LUEditor.h"

#include "Effects/EffectGlobals.h"
#include "Effects/Loudness/QuillstoneLU.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"
#include "UI/Controls/Widgets/SimpleButton.h"
#include "UI/Visuals/Graphics/GradientBrush.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int kWidth = 322;
constexpr int kHeight = 470;

// Panel geometry in points.
constexpr double kAreaX = 20, kAreaY = 50, kAreaSize = 282;
constexpr double kGraphX = 21, kGraphY = 55, kGraphWidth = 238, kGraphHeight = 258;
// The bar's height is the distance between the tops of the lowest and highest segments, 54 steps
// of about 5.04 points. The lowest segment therefore starts at 55 + 272 = 327 and ends at 330,
// still inside the meter area, which ends at 332.
constexpr double kBarX = 294, kBarY = 55, kBarWidth = 10, kBarHeight = 272;
constexpr double kSegmentWidth = 8.5, kSegmentHeight = 3;
constexpr double kFiguresTop = 340;
constexpr double kColumnX[3] = { 58, 161, 264 };
constexpr double kBoxX[3] = { 13, 116, 219 };

constexpr int kCurveLength = QuillstoneLU::kCurveLength;
// Negative infinity fails the "> -70" and "> -3" tests like any very low level, yet equals itself,
// so FormatFigure can detect it with ==, which NaN would not allow.
constexpr double kNoValue = -std::numeric_limits<double>::infinity();

// A one-pixel-wide strip as high as the graph, through three colours from the top down, each the
// colour of its third's middle.
wxBitmap BandStrip(int height, const wxColour (&bands)[3])
{
    wxImage image(1, std::max(height, 1));
    for (int y = 0; y < image.GetHeight(); ++y) {
        // t runs from 0 to 2 across the three colours and is clamped, so the outer half of the
        // first and last thirds is flat. At a height of 258, row 20 gives 0.24 - 0.5, clamped to 0
        // (first colour), and row 129 gives about 1.006, nearly the pure middle colour.
        const double t = std::clamp((y + 0.5) / image.GetHeight() * 3.0 - 0.5, 0.0, 2.0);
        // At t = 2 the index stays 1 and f becomes 1, which yields the last colour; an index of 2
        // would make bands[k + 1] read past the array.
        const int k = std::min(int(t), 1);
        const double f = t - k;
        auto mix
            = [&](unsigned char a, unsigned char b) { return (unsigned char)std::lround(a + (b - a) * f); };
        image.SetRGB(0, y, mix(bands[k].Red(), bands[k + 1].Red()),
            mix(bands[k].Green(), bands[k + 1].Green()), mix(bands[k].Blue(), bands[k + 1].Blue()));
    }
    return wxBitmap(image);
}

wxString FormatFigure(const char* format, double value)
{
    return value == kNoValue ? wxString("-") : wxString::Format(format, value);
}

} // namespace

LUEditor::LUEditor(QuillstoneLU* owner)
    : EffectEditor(owner, kWidth, kHeight)
{
}

// The cast relies on the constructor, which accepts nothing but a QuillstoneLU as the owner. The
// panel is a child window, so wxWidgets deletes it together with its parent.
wxWindow* LUEditor::CreatePanel(wxWindow* parent)
{
    return new LUPanel(parent, static_cast<QuillstoneLU*>(effect));
}

wxRect LUPanel::ScaledRect(double x, double y, double width, double height)
{
    return wxRect(Scaled(x), Scaled(y), Scaled(width), Scaled(height));
}

// The panel keeps pointers into the effect's fields, so the effect must outlive it. The graph's
// origin is the difference of two scaled coordinates rather than a scaled difference, so adding
// composedRect's position back lands on the same pixel as scaling the panel coordinate directly.
// shownValue starts as NaN, which differs from every value, so the first tick always places the
// bar.
LUPanel::LUPanel(wxWindow* parent, QuillstoneLU* effect)
    : EffectPanel(parent, effect, kWidth, kHeight, -1, -1, 11)
    , meter(effect)
    , momentary(&effect->momentary)
    , maxMomentary(&effect->maxMomentary)
    , smoothed(&effect->smoothed)
    , maxSmoothed(&effect->maxSmoothed)
    , shortTerm(&effect->shortTerm)
    , maxShortTerm(&effect->maxShortTerm)
    , integrated(&effect->integrated)
    , loudnessRange(&effect->loudnessRange)
    , maxTruePeak(effect->maxTruePeak)
    , ituMode(USLoudnessScale().load())
    , shownValue(std::numeric_limits<double>::quiet_NaN())
    , background(Resources::GetBitmap(58, 0, Scaled(kWidth), Scaled(kHeight)))
    , composedRect(ScaledRect(kAreaX, kAreaY, kBarX + kBarWidth - kAreaX, kAreaSize))
    , graph(Scaled(kGraphX) - Scaled(kAreaX), Scaled(kGraphY) - Scaled(kAreaY), Scaled(kGraphWidth),
          Scaled(kGraphHeight))
    , labelFont(Scaled(11), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial")
    , figureFont(Scaled(26), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial")
    , smallFigureFont(
          Scaled(16), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial")
    , scaleFont(Scaled(22), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL)
    , smallLabelFont(Scaled(10), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
          Resources::GetFont(1).GetFaceName())
    , barBrush(new LinearGradientBrush)
    , unlitBrush(wxColour(64, 64, 64))
    , cursorBrush(wxColour(221, 238, 255))
    , boxEdgeBrush(wxColour(122, 121, 121))
    , boxBrush(wxColour(18, 18, 18))
    , blueOutline(wxColour(29, 172, 229))
    , greyOutline(wxColour(255, 255, 255, 119))
    , columnTop(new int[size_t(std::max(graph.width, 1))]())
{
    // The buttons size themselves to the image's height; the unit labels have no image.
    const int top = Scaled(10);
    pauseButton = std::make_unique<SimpleButton>(
        this, Scaled(14), top, 48, 0, 2, Scaled(64), -1, UString(_("Pause")));
    resetButton = std::make_unique<SimpleButton>(
        this, Scaled(84), top, 48, 0, 2, Scaled(64), -1, UString(_("Reset")));
    historyButton = std::make_unique<SimpleButton>(this, Scaled(154), top, 48, 0, 2, Scaled(94), -1);
    scaleButton = std::make_unique<SimpleButton>(this, Scaled(254), top, 48, 0, 2, Scaled(56), -1);
    SetHistoryLabel();
    SetScaleLabel();
    static const char* const units[6] = { "LUFS", "LUFS", "LU", "LUFS", "LUFS", "dB" };
    const wxFont unitFont = Resources::GetFont(4);
    for (int k = 0; k < 6; ++k) {
        // Two rows of three labels, 103 points apart: k = 4 is the second of the lower row, at x =
        // 80 + 103 = 183 and y = 462.
        unitLabels[k] = std::make_unique<SimpleButton>(this, Scaled(80 + 103 * (k % 3)),
            Scaled(k < 3 ? 401 : 462), 0, 0, 0, Scaled(28), -1, UString(units[k]));
        unitLabels[k]->SetFont(unitFont);
    }

    barBrush->AddStop(16, 96, 160, 255, 0.28);
    barBrush->AddStop(32, 144, 176, 255, 0.39);
    barBrush->AddStop(32, 144, 208, 255, 0.66);
    barBrush->AddStop(80, 187, 255, 255, 0.67);
    barBrush->AddStop(170, 221, 255, 255, 0.98);
    for (int i = 0; i < kSegments; ++i) {
        segmentColours[i] = barBrush->GetRampColor(i, 54);
        segmentBrushes[i] = wxBrush(segmentColours[i]);
    }
    static const wxColour blue[3]
        = { wxColour(136, 204, 255), wxColour(34, 172, 229), wxColour(32, 112, 175) };
    static const wxColour grey[3]
        = { wxColour(153, 153, 153), wxColour(119, 119, 119), wxColour(85, 85, 85) };
    // The strips are exactly as high as the graph because DrawHistoryColumns copies from them at
    // the row it draws to. A pixel's colour thus depends on its height in the graph, not on the
    // height of its column.
    blueStrip = BandStrip(graph.height, blue);
    greyStrip = BandStrip(graph.height, grey);
    std::fill(std::begin(figureValues), std::end(figureValues), std::numeric_limits<double>::quiet_NaN());

    // Takes the pause state as it is now; later changes arrive through OnPropertyChanged.
    pauseButton->SetFrame(meter->IsBypassed() ? 1 : 0);
    shownShortTerm = *shortTerm;
    shownIntegrated = *integrated;
    StartTimer(kTimerMs);
}

LUPanel::~LUPanel()
{
    timer.Stop();
    barBrush = N::Ref<LinearGradientBrush>();
}

void LUPanel::OnPropertyChanged(N::Element*, const UString& name, N::Property* value)
{
    if (name != UString("Bypass"))
        return;
    // The buttons are painted straight onto the panel and are not part of the composed image, so
    // refreshing the button's rectangle is enough and `dirty` stays as it is.
    pauseButton->SetFrame(N::Property::ToBool(value) ? 1 : 0);
    RefreshRect(pauseButton->GetRect(), false);
}

void LUPanel::SetHistoryLabel()
{
    wxString label;
    switch (historyIndex) {
    case 0:
        label = _("1 Minute");
        break;
    case 1:
        label = wxString::Format(_("%d Minutes"), 5);
        break;
    case 2:
        label = wxString::Format(_("%d Minutes"), 15);
        break;
    default:
        label = _("1 Hour");
        break;
    }
    historyButton->SetLabel(UString(label));
}

void LUPanel::SetScaleLabel()
{
    scaleButton->SetLabel(
        UString(ituMode ? (wideScale ? "ITU +18" : "ITU +9") : (wideScale ? "EBU +18" : "EBU +9")));
}

// The floor is the loudness at the graph's bottom edge, and floor plus range that at its top. EBU
// +9 spans -41 to -14, which is -18 to +9 LU around -23; EBU +18 spans -59 to -5. The ITU floors
// lie one lower, which puts 0 LU at -24. BuildGrid's first label and step must agree with these
// numbers.
double LUPanel::HistoryFloor() const { return wideScale ? (ituMode ? -60 : -59) : (ituMode ? -42 : -41); }

double LUPanel::HistoryRange() const { return wideScale ? 54 : 27; }

wxRect LUPanel::GetSegmentRect(int index) const
{
    // Segments count upwards while y grows downwards, hence 54 - index: segment 54 starts at y =
    // 55 and segment 0 at 327.
    const double step = kBarHeight / 54;
    return ScaledRect(
        kBarX + (kBarWidth - kSegmentWidth) / 2, kBarY + (54 - index) * step, kSegmentWidth, kSegmentHeight);
}

wxColour LUPanel::TruePeakWarning(double dB)
{
    // Written as a negated comparison so that NaN also gives the invalid colour, as does the
    // negative infinity of a missing figure.
    if (!(dB > -3))
        return wxColour();
    // The green part falls as the level rises: -2 dB gives 38, and towards -1 dB it approaches 18,
    // the value of the next range, so the colour does not jump there.
    if (dB < -1)
        return wxColour(118, (unsigned char)int((1 + dB) * -20 + 18), 18);
    if (dB <= 0)
        return wxColour(118, 18, 18);
    return wxColour(170, 18, 18);
}

void LUPanel::OnTick()
{
    // The bar.
    const double value = ituMode ? *smoothed : *momentary;
    if (value != shownValue) {
        shownValue = value;
        // Maps the scale to 0 to 1. On EBU +9, -23 gives 18 / 27 = 0.667, and int(0.667 * 54 +
        // 0.5) = 36 is the highest lit segment. Below the scale the position becomes -1, which
        // lights nothing, whereas exactly 0 still lights segment 0; above the scale it stops at 1,
        // segment 54.
        double position = wideScale ? (value + 23 + 36) / 54 : (value + 23 + 18) / 27;
        if (position < 0)
            position = -1;
        else if (position > 1)
            position = 1;
        if (position != meterPos) {
            meterPos = position;
            const int lit = meterPos < 0 ? -1 : int(meterPos * 54 + 0.5);
            if (lit != litSegments) {
                // The segments between the two counts, with 2 points of margin.
                const double step = kBarHeight / 54;
                // Only segments above the lower count change: going from 30 to 36 repaints 31 to
                // 36. From -1 the range starts at segment 0.
                const int high = std::max(lit, litSegments), low = std::min(lit, litSegments) + 1;
                const double top = kBarY + (54 - high) * step - 2;
                const double bottom = kBarY + (54 - low) * step + kSegmentHeight + 2;
                RefreshRect(ScaledRect(kBarX - 2, top, kBarWidth + 4, bottom - top), false);
                litSegments = lit;
                dirty = true;
            }
        }
    }

    // The history: the new strip, or the whole graph after a wrap-around.
    const int32_t position = meter->curves[historyIndex].position;
    // drawnHistoryPos is not advanced here but in UpdateHistory when the paint happens, so if
    // several ticks pass without a paint the strip keeps growing and no points are missed.
    if (position != drawnHistoryPos) {
        dirty = true;
        if (drawnHistoryPos >= 0 && position > drawnHistoryPos) {
            const double x = kGraphX + drawnHistoryPos * kGraphWidth / kCurveLength - 2;
            const double width = (position - drawnHistoryPos) * kGraphWidth / kCurveLength + 4;
            RefreshRect(ScaledRect(x, kGraphY, width, kGraphHeight), false);
        } else {
            RefreshRect(ScaledRect(kGraphX, kGraphY, kGraphWidth, kGraphHeight), false);
        }
    }

    // The figures, every second tick.
    if (tickCount++ % 2 == 1) {
        meter->UpdateIntegrated();
        // A change of these two values triggers the repaint; the remaining figures are read afresh
        // by FormatFigures whenever that paint happens.
        if (*shortTerm != shownShortTerm || *integrated != shownIntegrated) {
            shownShortTerm = *shortTerm;
            shownIntegrated = *integrated;
            RefreshRect(ScaledRect(0, kFiguresTop, 340, 200), false);
        }
    }
}

void LUPanel::BuildGrid()
{
    const double s = GetInterfaceScale();
    const int w = composedRect.width, h = composedRect.height;
    wxImage base = background.GetSubBitmap(composedRect).ConvertToImage();
    // Nearest-neighbour doubling repeats each background pixel exactly, so the smoothing when the
    // layer is halved again affects the lines and labels rather than the picture beneath them.
    base.Rescale(2 * w, 2 * h, wxIMAGE_QUALITY_NEAREST);
    wxBitmap big(base, 24);
    {
        // The inner block ends the graphics context and then the memory DC before the bitmap is
        // converted; wxWidgets needs the bitmap deselected from its DC for its contents to be
        // complete.
        wxMemoryDC dc(big);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) {
            // Panel points to the doubled layer's pixels.
            const double k = 2 * s;
            auto X = [&](double x) { return (x - kAreaX) * k; };
            auto Y = [&](double y) { return (y - kAreaY) * k; };
            const double bottom = kGraphY + kGraphHeight;
            // Ten lines cover the scale: -18 + 9 * 3 = +9, or -36 + 9 * 6 = +18 on the wide one.
            const int first = wideScale ? -36 : -18, step = wideScale ? 6 : 3;
            for (int j = 1; j < 10; ++j) {
                const double x = kGraphX + j * kGraphWidth / 10;
                gc->SetPen(wxPen(wxColour(255, 255, 255, 32), int(k)));
                gc->StrokeLine(X(x), Y(kGraphY), X(x), Y(bottom));
            }
            // The font is set at twice its visible size, since the layer is halved afterwards.
            gc->SetFont(scaleFont, wxColour(240, 240, 240));
            for (int j = 0; j < 10; ++j) {
                const int lu = first + j * step;
                const double y = bottom - j * kGraphHeight / 9;
                gc->SetPen(wxPen(wxColour(255, 255, 255, lu == 0 ? 64 : 32), int(k)));
                gc->StrokeLine(X(kGraphX), Y(y), X(kGraphX + kGraphWidth), Y(y));
                const wxString label = lu == 0 ? wxString("0") : wxString::Format("%+d", lu);
                // The label's centre is kept 7 points inside the area. The top line lies at y =
                // 55, so its label is centred at 57 and is not cut off by the layer's edge.
                DrawAlignedText(*gc, label, int(X(276)),
                    int(Y(std::clamp(y, kAreaY + 7, kAreaY + kAreaSize - 7))),
                    wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
            }
            DrawAlignedText(*gc, "LU", int(X(276)), int(Y(bottom + 12)),
                wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
        }
    }
    wxImage small = big.ConvertToImage();
    small.Rescale(w, h, wxIMAGE_QUALITY_HIGH);
    gridLayer = wxBitmap(small, 24);
    // The history layer still holds the previous grid under its columns, so it has to be drawn
    // again from the start.
    drawnHistoryPos = -1;
}

// Draws the columns from firstColumn to lastColumn, both included, from the curve's points. Points
// before `position` belong to the current sweep and are drawn blue, the others are left from the
// previous sweep and drawn grey. The tops are kept in columnTop because a later partial call needs
// its left neighbour's.
void LUPanel::DrawHistoryColumns(wxDC& dc, int firstColumn, int lastColumn, int position)
{
    const double* values = meter->curves[historyIndex].values;
    const int columns = graph.width, height = graph.height;
    const double floor = HistoryFloor(), range = HistoryRange();
    // The highest point of each column; a column holding a point of the new sweep (before the
    // write position) shows only those.
    const int lastNewColumn = position > 0 ? int(int64_t(position - 1) * columns / kCurveLength) : -1;
    for (int c = firstColumn; c <= lastColumn; ++c)
        columnTop[c] = height;
    for (int i = 0; i < kCurveLength; ++i) {
        const int c = int(int64_t(i) * columns / kCurveLength);
        if (c < firstColumn || c > lastColumn || (i >= position && c <= lastNewColumn))
            continue;
        const double v = values[i];
        // A value of exactly 0 counts as no point, and one at or below the floor leaves the column
        // empty. On EBU +9 with a height of 258, -23 gives 258 - 18 * 258 / 27 = row 86; values
        // above the scale stop at row 0.
        if (v != 0 && v > floor)
            columnTop[c] = std::min(columnTop[c], std::max(0, int(height - (v - floor) * height / range)));
    }

    // Each column is drawn inside itself only (the grid under it, its area filled from its strip,
    // and its piece of the outline, a step from the previous column's top), so that redrawing
    // some columns gives what drawing them all does.
    {
        wxMemoryDC grid(gridLayer);
        dc.Blit(graph.x + firstColumn, graph.y, lastColumn - firstColumn + 1, height, &grid,
            graph.x + firstColumn, graph.y);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int pass = 0; pass < 2; ++pass) {
        const bool fresh = pass == 1;
        // The first pass starts after the last new column and the second ends at it, so no column
        // is drawn in both colours.
        const int from = fresh ? firstColumn : std::max(firstColumn, lastNewColumn + 1);
        const int to = fresh ? std::min(lastColumn, lastNewColumn) : lastColumn;
        if (from > to)
            continue;
        {
            wxMemoryDC strip(fresh ? blueStrip : greyStrip);
            for (int c = from; c <= to; ++c) {
                if (columnTop[c] < height)
                    dc.Blit(graph.x + c, graph.y + columnTop[c], 1, height - columnTop[c], &strip, 0,
                        columnTop[c]);
            }
        }
        dc.SetBrush(fresh ? blueOutline : greyOutline);
        for (int c = from; c <= to; ++c) {
            // An empty column's top equals the height, one row below the graph; limiting it to
            // height - 1 gives it a baseline pixel instead.
            const int top = std::min(columnTop[c], height - 1);
            // For the first redrawn column this reads the top stored by an earlier call. A step
            // from row 100 to row 86 is drawn as a 15-pixel piece covering rows 86 to 100.
            const int previous = c > 0 ? std::min(columnTop[c - 1], height - 1) : top;
            const int y0 = std::min(top, previous), y1 = std::max(top, previous);
            dc.DrawRectangle(graph.x + c, graph.y + y0, 1, y1 - y0 + 1);
        }
    }
}

void LUPanel::UpdateHistory()
{
    // Must come before drawnHistoryPos is tested, because BuildGrid sets it to -1 to force the
    // full redraw.
    if (!gridLayer.IsOk())
        BuildGrid();
    if (!historyLayer.IsOk())
        historyLayer = wxBitmap(composedRect.width, composedRect.height, 24);
    // Read once into a local, so the position remembered at the end is the one drawn even if the
    // meter has moved on meanwhile. The clamp keeps the column arithmetic within the curve.
    const int32_t position = std::clamp(meter->curves[historyIndex].position, 0, kCurveLength);
    const int columns = graph.width;
    wxMemoryDC dc(historyLayer);
    // A position lower than the last one means the sweep has started again at the left, so all
    // colours change. An equal position draws nothing.
    if (drawnHistoryPos < 0 || position < drawnHistoryPos) {
        dc.DrawBitmap(gridLayer, 0, 0, false);
        DrawHistoryColumns(dc, 0, columns - 1, position);
    } else if (position > drawnHistoryPos) {
        // The columns of the new points, and the one after them, whose outline starts at the
        // last new column's top.
        const int first = int(int64_t(drawnHistoryPos) * columns / kCurveLength);
        const int last = std::min(columns - 1, int(int64_t(position) * columns / kCurveLength) + 1);
        DrawHistoryColumns(dc, first, last, position);
    }
    drawnHistoryPos = position;
}

// Needs a valid history layer, so UpdateHistory runs first. The cursor and the bar are drawn on
// this copy and never on the history layer, so a partial history update has no old cursor to
// erase.
void LUPanel::Compose()
{
    if (!composed.IsOk())
        composed = wxBitmap(composedRect.width, composedRect.height, 24);
    wxMemoryDC dc(composed);
    dc.DrawBitmap(historyLayer, 0, 0, false);
    dc.SetPen(*wxTRANSPARENT_PEN);
    const int32_t position = std::clamp(meter->curves[historyIndex].position, 0, kCurveLength);
    dc.SetBrush(cursorBrush);
    dc.DrawRectangle(graph.x + int(int64_t(position) * graph.width / kCurveLength), graph.y,
        std::max(1, Scaled(1.5)), graph.height);
    for (int i = 0; i < kSegments; ++i) {
        // With litSegments at -1 the test fails for every segment and the whole bar is unlit.
        dc.SetBrush(i <= litSegments ? segmentBrushes[i] : unlitBrush);
        const wxRect segment = GetSegmentRect(i);
        dc.DrawRectangle(
            segment.x - composedRect.x, segment.y - composedRect.y, segment.width, segment.height);
    }
}

void LUPanel::DrawImages(wxDC& dc)
{
    wxRect update = GetUpdateRegion().GetBox();
    // Outside a paint event (a drawing into a bitmap) everything is drawn.
    if (update.IsEmpty())
        update = GetClientRect();
    const wxRect bar = ScaledRect(kBarX, kBarY, kBarWidth, kBarHeight);
    // `dirty` is cleared only when the meter area is really painted; a paint of just the buttons
    // or figures leaves it set for a later one.
    if (dirty && (update.Intersects(composedRect) || update.Intersects(bar))) {
        UpdateHistory();
        Compose();
        dirty = false;
    }
    dc.DrawBitmap(background, 0, 0, false);
    // A first paint that misses the meter area has composed nothing yet, so the bitmap can still
    // be invalid here.
    if (composed.IsOk())
        dc.DrawBitmap(composed, composedRect.x, composedRect.y, false);
    if (update.y < Scaled(kAreaY)) {
        pauseButton->Draw(dc, 0, 0);
        resetButton->Draw(dc, 0, 0);
        historyButton->Draw(dc, 0, 0);
        scaleButton->Draw(dc, 0, 0);
    }
    // DrawVector reads this flag and skips all its work when the repainted area ends above the
    // figures, as it does for a bar or history update.
    drawFigures = update.GetBottom() >= Scaled(kFiguresTop);
}

void LUPanel::FormatFigures()
{
    double shown[kFigureCount];
    // Short-term and integrated loudness come from the copies taken in OnTick, the others directly
    // from the meter. A loudness of -70 or less becomes kNoValue and shows as "-".
    shown[kShortTerm] = shownShortTerm > -70 ? shownShortTerm : kNoValue;
    shown[kIntegrated] = shownIntegrated > -70 ? shownIntegrated : kNoValue;
    shown[kRange] = *loudnessRange > 0 ? *loudnessRange : kNoValue;
    shown[kMaxShortTerm] = *maxShortTerm > -70 ? *maxShortTerm : kNoValue;
    shown[kMaxMomentary] = *maxMomentary > -70 ? (ituMode ? *maxSmoothed : *maxMomentary) : kNoValue;
    const double peak = std::max(maxTruePeak[0], maxTruePeak[1]);
    // The peak is a linear amplitude, the louder of both channels: 0.5 shows as -6.0 and 1 as
    // +0.0. Zero is caught before the logarithm.
    const double peakDb = peak > 0 ? 20 * std::log10(peak) : kNoValue;
    shown[kMaxTruePeak] = peakDb > -70 ? peakDb : kNoValue;
    static const char* const formats[kFigureCount]
        = { "%-2.1f", "%-2.1f", "%2.1f", "%-2.1f", "%-2.1f", "%+2.1f" };
    for (int k = 0; k < kFigureCount; ++k) {
        // Compared bit for bit, so that the first call (NaN) formats every figure.
        if (std::memcmp(&shown[k], &figureValues[k], sizeof(double)) == 0)
            continue;
        figureValues[k] = shown[k];
        figureTexts[k] = FormatFigure(formats[k], shown[k]);
    }
}

// Formats first, so the text is current even if nothing has been painted. The reference points at
// the panel's stored text, which a later formatting can change; the index must be below
// kFigureCount.
const wxString& LUPanel::GetFigureText(int figure)
{
    FormatFigures();
    return figureTexts[figure];
}

void LUPanel::DrawVector(wxGraphicsContext& gc)
{
    if (!drawFigures)
        return;
    // Comes before the warning box, which takes its level from figureValues, and before the texts
    // are drawn.
    FormatFigures();
    const double s = GetInterfaceScale();
    gc.SetPen(*wxTRANSPARENT_PEN);
    // The boxes: a light copy one point lower, then the box.
    for (int pass = 0; pass < 2; ++pass) {
        gc.SetBrush(pass == 0 ? boxEdgeBrush : boxBrush);
        const int lower = pass == 0 ? 1 : 0;
        for (double x : kBoxX) {
            gc.DrawRoundedRectangle(Scaled(x), Scaled(364 + lower), Scaled(92), Scaled(36), 4 * s);
            gc.DrawRoundedRectangle(Scaled(x), Scaled(439 + lower), Scaled(92), Scaled(22), 4 * s);
        }
    }
    // The true-peak warning behind its figure.
    const wxColour warning = TruePeakWarning(figureValues[kMaxTruePeak]);
    if (warning.IsOk()) {
        gc.SetBrush(wxBrush(warning));
        // One point inside the lower right box (219, 439, 92 by 22) on every side, so a rim of the
        // box stays visible around the warning.
        gc.DrawRoundedRectangle(Scaled(219 + 1), Scaled(438 + 2), Scaled(90), Scaled(20), 3 * s);
    }
    // The engraved labels.
    static const char* const labels[kFigureCount] = { wxTRANSLATE("Short Term:"), wxTRANSLATE("Integrated:"),
        wxTRANSLATE("Loudness Range:"), wxTRANSLATE("Max. Short Term:"), wxTRANSLATE("Max. Momentary:"),
        wxTRANSLATE("Max. True Peak:") };
    for (int pass = 0; pass < 2; ++pass) {
        const wxColour colour = pass == 0 ? wxColour(32, 32, 32) : wxColour(68, 199, 253);
        for (int k = 0; k < kFigureCount; ++k) {
            gc.SetFont(k < 3 ? labelFont : smallLabelFont, colour);
            // wxTRANSLATE only marks the strings for the catalogue; the lookup happens here on
            // each drawing.
            DrawAlignedText(gc, wxGetTranslation(labels[k]), Scaled(kColumnX[k % 3]),
                Scaled((k < 3 ? 346 : 423) + pass), wxALIGN_CENTER_HORIZONTAL);
        }
    }
    // The figures, dark and then light one point lower.
    for (int pass = 0; pass < 2; ++pass) {
        const wxColour colour = pass == 0 ? wxColour(16, 16, 16) : wxColour(240, 240, 240);
        for (int k = 0; k < kFigureCount; ++k) {
            gc.SetFont(k < 3 ? figureFont : smallFigureFont, colour);
            DrawAlignedText(gc, figureTexts[k], Scaled(kColumnX[k % 3]), Scaled((k < 3 ? 382 : 450) + pass),
                wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
        }
    }
    // Drawn last, since the boxes would otherwise cover them.
    for (const auto& label : unitLabels)
        label->Draw(&gc, 0, 0);
}

// Does not touch the pause button's frame; OnPropertyChanged sets it when the element's "Bypass"
// changes. Without a plug-in element the effect is switched directly.
void LUPanel::SetBypass(bool bypassed)
{
    if (Plugin* host = plugin.get()) {
        // Clearing the element's own value lets "Bypass" read false.
        if (bypassed)
            host->SetValue(UString("Bypass"), N::GetTrue());
        else
            host->SetValue(UString("Bypass"), N::GetNull());
    } else {
        meter->setBypass(bypassed);
    }
}

// The buttons act on the press, not on the release. Pause leaves pressedButton alone, so it takes
// no mouse capture and OnLeftReleased does not reset its frame, which shows a lasting state.
void LUPanel::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    const wxPoint point = event.GetPosition();
    if (pauseButton->HitTest(point, 1)) {
        SetBypass(pauseButton->GetFrame() == 1);
    } else if (resetButton->HitTest(point, 1)) {
        meter->Reset();
        // Not above -70, so the figure reads "-" once OnTick has copied it; with tickCount back at
        // 0 that happens on the second tick from now.
        meter->integrated = -70;
        tickCount = 0;
        drawnHistoryPos = -1;
        pressedButton = kResetButton;
    } else if (historyButton->HitTest(point, 1)) {
        // The effect's fifth curve is not shown.
        historyIndex = (historyIndex + 1) % 4;
        SetHistoryLabel();
        drawnHistoryPos = -1;
        pressedButton = kHistoryButton;
    } else if (scaleButton->HitTest(point, 1)) {
        // Tests wideScale before flipping it, which gives the cycle EBU +9, EBU +18, ITU +9, ITU
        // +18 and back to EBU +9. The choice stays in this panel; the global setting is only read
        // in the constructor.
        if (wideScale)
            ituMode = !ituMode;
        wideScale = !wideScale;
        SetScaleLabel();
        // An invalid bitmap makes UpdateHistory build the grid again with the new labels. Changing
        // the history length needs no such step, since the grid does not depend on it.
        gridLayer = wxBitmap();
        drawnHistoryPos = -1;
        // The bar takes its place on the new scale at the next tick even when the value holds.
        shownValue = std::numeric_limits<double>::quiet_NaN();
        pressedButton = kScaleButton;
    } else {
        return;
    }
    dirty = true;
    Refresh(false);
    if (pressedButton != kNoButton) {
        pressedMousePos = point;
        // The capture brings the release to this window even when the mouse has left it, so the
        // button cannot stay pressed. wxWidgets stacks captures, hence the check before taking
        // one.
        if (!HasCapture())
            CaptureMouse();
    }
}

void LUPanel::OnMotion(wxMouseEvent& event)
{
    if (pressedButton != kNoButton)
        pressedMousePos = event.GetPosition();
}

void LUPanel::OnLeftReleased()
{
    SimpleButton* button = pressedButton == kResetButton ? resetButton.get()
        : pressedButton == kHistoryButton                ? historyButton.get()
        : pressedButton == kScaleButton                  ? scaleButton.get()
                                                         : nullptr;
    pressedButton = kNoButton;
    // SetFrame's result decides whether the button is repainted. With Pause, or no button pressed,
    // the pointer is null and nothing happens.
    if (button && button->SetFrame(0))
        RefreshRect(button->GetRect(), false);
}
