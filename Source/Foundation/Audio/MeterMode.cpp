/*
 * Keeps the meter scale of the process in relaxed atomics and draws the meter bitmaps from it.
 * ApplyMeterMode copies a row of the mode table into that state and then drops the cached bitmaps,
 * so the next request renders them with the new zones. DbToMeterPosition places levels on the
 * scale, and RenderMeterScale uses it for the zones and marks of horizontal meters. The values are
 * stored and loaded one by one, so a reader on another thread can briefly combine two modes.
 */
#include "Foundation/Audio/MeterMode.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"

#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace {

// Each value is one word, so the meters and the engine read it without a lock.
struct MeterState {
    std::atomic<int> mode { 0 };
    std::atomic<int> range { 54 };
    std::atomic<int> yellowStart { -15 };
    std::atomic<int> redStart { -9 };
    std::atomic<int> levelOffset { 0 };
    std::atomic<int> labelOffset { 0 };
    std::atomic<double> fallStep { 0.75 };
};

MeterState& State()
{
    static MeterState state;
    return state;
}

struct ModeRow {
    int range, yellowStart, redStart, levelOffset, labelOffset;
    double fallStep;
};
// Indexed by mode. Mode 5 has no row, which is why ApplyMeterMode tests for it before reading
// here.
constexpr ModeRow kModes[5] = {
    { 54, -15, -9, 0, 0, 0.75 }, // "Digital QPPM"
    { 31, -14, -10, -3, 0, 0.55 }, // "BBC PPM"
    { 54, -15, -9, 0, 0, 0.75 }, // "Peak"
    { 40, -15, -10, -6, -10, 0.75 }, // "VU"
    { 54, -6, -3, 0, 0, 0.75 }, // "EBU R128"
};

// The scale marks of a mode in dB, ending with a sentinel far below any range.
const int* ScaleMarks(int mode)
{
    // The marks must descend: the drawing loop stops at the first one below the range, and INT_MIN
    // guarantees that stop.
    static const int digital[] = { 0, -3, -6, -9, -12, -15, -20, -25, -30, -40, -50, -60, INT_MIN };
    static const int bbc[] = { -6, -10, -14, -18, -22, -26, -30, -34, INT_MIN };
    static const int vu[] = { 3, 2, 1, 0, -1, -2, -3, -5, -7, -10, -20, -60, INT_MIN };
    static const int loudness[] = { 0, -3, -6, -9, -12, -16, -20, -23, -26, -30, -40, -50, -60, INT_MIN };
    static const int none[] = { INT_MIN };
    switch (mode) {
    case 0:
    case 2:
        return digital;
    case 1:
        return bbc;
    case 3:
        return vu;
    case 4:
        return loudness;
    default:
        return none;
    }
}

// Truncates toward zero into int; levels of -inf (silence) and the like stay in range.
int TruncateToInt(double value)
{
    // NaN is the one value unequal to itself. It has to be caught here, and the rest clamped,
    // because converting a double outside int's range is undefined.
    if (!(value == value))
        return 0;
    return int(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

} // namespace

MeterModeFlags& GetMeterModeFlags()
{
    static MeterModeFlags flags;
    return flags;
}

MeterScale GetMeterScale()
{
    const MeterState& state = State();
    MeterScale scale;
    scale.mode = state.mode.load(std::memory_order_relaxed);
    scale.range = state.range.load(std::memory_order_relaxed);
    scale.yellowStart = state.yellowStart.load(std::memory_order_relaxed);
    scale.redStart = state.redStart.load(std::memory_order_relaxed);
    scale.levelOffset = state.levelOffset.load(std::memory_order_relaxed);
    scale.labelOffset = state.labelOffset.load(std::memory_order_relaxed);
    scale.fallStep = state.fallStep.load(std::memory_order_relaxed);
    return scale;
}

void ApplyMeterMode(int mode)
{
    // Mode 5 passes this test. It clears the label offset and all three switches but keeps the
    // range, zones, level offset and fall step: after mode 3 the range stays 40 and the level
    // offset -6.
    if (mode > 5 || mode < 0)
        mode = 0;
    MeterState& state = State();
    state.mode.store(mode, std::memory_order_relaxed);
    state.labelOffset.store(0, std::memory_order_relaxed);
    MeterModeFlags& flags = GetMeterModeFlags();
    flags.ballistic.store(mode == 0 || mode == 1, std::memory_order_relaxed);
    flags.vu.store(mode == 3, std::memory_order_relaxed);
    flags.loudness.store(mode == 4, std::memory_order_relaxed);
    if (mode < 5) {
        const ModeRow& row = kModes[mode];
        state.range.store(row.range, std::memory_order_relaxed);
        state.yellowStart.store(row.yellowStart, std::memory_order_relaxed);
        state.redStart.store(row.redStart, std::memory_order_relaxed);
        state.levelOffset.store(row.levelOffset, std::memory_order_relaxed);
        state.labelOffset.store(row.labelOffset, std::memory_order_relaxed);
        state.fallStep.store(row.fallStep, std::memory_order_relaxed);
    }
    // Every generated meter shows the old zones now, the vertical ones (30, 68) as well.
    for (int type : { 18, 30, 68 })
        Resources::ReleaseCached(type, true);
    Resources::ReleaseCached(6, false);
}

int GetMeterMode() { return State().mode.load(std::memory_order_relaxed); }

// Subtracts the level offset first, then maps by mode. Results can be negative or exceed the
// length, which the mark loop in RenderMeterScale relies on to tell marks that fall outside.
int DbToMeterPosition(int length, double level)
{
    const MeterState& state = State();
    const int range = state.range.load(std::memory_order_relaxed);
    const double d = level - state.levelOffset.load(std::memory_order_relaxed);
    const double l = length;
    switch (state.mode.load(std::memory_order_relaxed)) {
    case 0:
    case 2:
    case 4:
        // The top 30 dB take 80% of the length and the rest of the range the lower 20%. With
        // length 100 and range 54, -15 dB gives 40 + 20 + 0.5, so 60, and -42 dB gives 20 * 12 /
        // 24 = 10.
        if (d >= -30)
            return TruncateToInt(0.8 * l * (d + 30) / 30 + 0.2 * l + 0.5);
        // A range of 30 would divide by zero.
        return range == 30 ? 0 : TruncateToInt(0.2 * l * (d + range) / (range - 30));
    case 3:
        // Proportional to amplitude, not to dB. With the offset of -6, a level of -6 dB fills the
        // length, -26 dB reaches a tenth of it, and silence (-inf) gives 0.
        return TruncateToInt(l * std::pow(10.0, d / 20) + 0.5);
    default:
        // Linear in dB, for modes 1 and 5. In mode 1 with length 310, -3 dB lands at 310, -13 dB
        // at 210 and -34 dB at 0.
        return range == 0 ? 0 : TruncateToInt(d * l / range + l + 0.5);
    }
}

// Draws two bitmaps of the same layout, the unlit track under id and the lit bar under id + 1, and
// returns the entry of the first. The result is null for an empty size or when no graphics context
// can be made for the first pass.
Resources::Entry* Resources::RenderMeterScale(int type, int id, int width, int height)
{
    if (width < 1 || height < 1)
        return nullptr;
    const MeterScale scale = GetMeterScale();
    const bool anySwitch = GetMeterModeFlags().ballistic.load() || GetMeterModeFlags().vu.load()
        || GetMeterModeFlags().loudness.load();
    const double s = GetInterfaceScale();
    const double ds = GetDisplayScale() > 0 ? GetDisplayScale() : 1.0;
    const bool dark = IsDarkTheme();
    const int W = width;
    int H = height;
    const bool horizontal = W > H;
    const wxColour background = horizontal ? wxColour(26, 26, 26)
        : dark                             ? wxColour(56, 56, 56)
                                           : wxColour(230, 230, 230);
    wxBitmap panel;
    if (horizontal && H >= 39) {
        // The panel's own height replaces H for the layout and the bitmap size below, while the
        // entry is still recorded under the requested height.
        if (Entry* entry = Find(6, dark ? 0 : 1, W, -1); entry && entry->object && entry->object->IsOk()) {
            panel = *entry->object;
            H = panel.GetHeight();
        }
    }

    // The bar and its zones: Y and R where yellow and red start, T the length from the yellow
    // start to the top end.
    int x0 = 1, y0 = 1, Lb = W - 2, Hb = H - 2, Y = 0, R = 0, T = 0;
    // A tall horizontal meter keeps its upper half for ticks and labels. At interface scale 1, W
    // 220 and H 40, the bar starts at (5, 20) and is 200 by 17; in mode 0 that gives Y 125, R 157
    // and T 80.
    if (horizontal && H > 30 * s) {
        x0 = int(5 * s);
        y0 = H / 2;
        Lb = int(W - 20 * s);
        Hb = int(H / 2 - 3 * s);
        Y = x0 + DbToMeterPosition(Lb, scale.yellowStart);
        R = x0 + DbToMeterPosition(Lb, scale.redStart);
        T = Lb - DbToMeterPosition(Lb, scale.yellowStart);
    } else if (horizontal) {
        Y = DbToMeterPosition(W, scale.yellowStart);
        R = DbToMeterPosition(W, scale.redStart);
        T = W - Y;
    } else {
        // Vertical meters measure T down from the top as a plain share of the range: mode 0 with H
        // 110 gives -15 * 108 / -54 - 1 = 29. Y and R stay 0 and are not used for them.
        T = scale.range == 0 ? 0 : scale.yellowStart * (H - 2) / (-scale.range) - 1;
    }
    const wxColour redFirst = dark ? wxColour(224, 9, 5) : wxColour(232, 111, 109);
    const wxColour redSecond = dark ? wxColour(215, 11, 16) : wxColour(215, 111, 109);
    const wxColour normal = dark ? wxColour(83, 160, 228) : wxColour(153, 153, 153);
    const wxColour orange(215, 11, 16), yellow(217, 179, 9), yellowEnd(217, 181, 9);
    // The spacing of the segment lines. It must be at least 1, or the loops that draw them would
    // never advance.
    const int q = std::max(1, int(3 * s));
    // The image is sized in device pixels, and the Scale call below lets all drawing stay in
    // logical units.
    const int pixelWidth = std::max(1, int(W * ds)), pixelHeight = std::max(1, int(H * ds));

    Entry* first = nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        wxImage image(pixelWidth, pixelHeight);
        {
            // The context lives in its own block because one made on a wxImage writes its drawing
            // back when it is destroyed or flushed, and the bitmap is made from the image right
            // after.
            std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
            if (!gc)
                break;
            gc->Scale(ds, ds);
            gc->SetPen(*wxTRANSPARENT_PEN);
            if (horizontal && H > 35 * s) {
                if (panel.IsOk())
                    gc->DrawBitmap(panel, 0, 0, panel.GetWidth(), panel.GetHeight());
                else {
                    gc->SetBrush(wxBrush(background));
                    gc->DrawRectangle(0, 0, W, H);
                }
                // The red end of the scale, rounded at the right.
                wxGraphicsPath path = gc->CreatePath();
                path.MoveToPoint(R, 3);
                path.AddArcToPoint(W - 3, 3, W - 3, H / 2, 5 * s);
                path.AddArcToPoint(W - 3, H - 3, W - 15 * s, H - 3, 5 * s);
                path.AddLineToPoint(W - 15 * s, H - 3);
                path.AddLineToPoint(W - 15 * s, H / 2 - 1);
                path.AddLineToPoint(R, H / 2 - 1);
                path.CloseSubpath();
                gc->SetBrush(wxBrush(wxColour(255, 0, 0, scale.mode == 1 ? 17 : dark ? 51 : 68)));
                gc->FillPath(path);
                // Ticks and labels.
                const wxColour grey = dark ? wxColour(224, 224, 224) : wxColour(83, 83, 83);
                gc->SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL), grey);
                gc->SetPen(wxPen(grey, 1));
                const int tickBottom = int(15 * s) + 4, tickTop = tickBottom - 4 * int(s);
                for (const int* mark = ScaleMarks(scale.mode); *mark >= -scale.range; ++mark) {
                    // In mode 3 the label offset of -10 puts mark 0 at -10 dB, which is 4 dB below
                    // full length: position 126 of 200.
                    const int p = DbToMeterPosition(Lb, *mark + scale.labelOffset);
                    // Later marks lie further left still, so the loop can end.
                    if (p < 0)
                        break;
                    // A mark on or past the top end is skipped, but lower ones may still fit. Mark
                    // 0 in mode 0 lands exactly on Lb and is not drawn.
                    if (p >= Lb)
                        continue;
                    const int x = p + x0 - 1;
                    gc->StrokeLine(x, tickTop, x, tickBottom);
                    // Mode 1 shows numbers 4 dB apart instead of dB: -6 becomes 7 and -30 becomes
                    // 1. Mark -34 is below its range of 31.
                    const int label = scale.mode == 1 ? (*mark + 34) / 4 : *mark;
                    DrawAlignedText(*gc, wxString::Format("%d", label), x, 2, wxALIGN_CENTER_HORIZONTAL);
                }
                gc->SetPen(*wxTRANSPARENT_PEN);
            } else {
                gc->SetBrush(wxBrush(background));
                gc->DrawRectangle(0, 0, W, H);
            }

            if (pass == 0) {
                gc->SetBrush(wxBrush(!dark ? wxColour(230, 230, 230)
                        : horizontal       ? wxColour(64, 64, 64)
                                           : wxColour(80, 80, 80)));
                gc->DrawRectangle(x0, y0, Lb, Hb);
            } else if (horizontal) {
                // The order matters where zones overlap. In the example above red covers 185 to
                // 205, and orange, drawn later, covers 157 to 190 and so hides the first 5 pixels
                // of red.
                FillGradientRect(*gc, x0 + Lb - T / 4, y0, T / 4, Hb, redFirst, redSecond, wxLEFT);
                FillGradientRect(*gc, R, y0, int(T / 2.4 + 0.5), Hb, orange,
                    anySwitch ? wxColour(217, 61, 16) : yellow, wxLEFT);
                FillGradientRect(*gc, Y, y0, R - Y, Hb, yellow, yellowEnd, wxLEFT);
                gc->SetBrush(wxBrush(normal));
                gc->DrawRectangle(x0, y0, Y - x0, Hb);
            } else {
                FillGradientRect(*gc, x0, y0, Lb, T / 4, redFirst, redSecond, wxDOWN);
                FillGradientRect(*gc, x0, y0 + T / 4, Lb, T / 2, orange, yellow, wxDOWN);
                // The last piece takes whatever the integer divisions leave, so the zones meet
                // without a gap. For T 29 they end at 8, 22 and 29, and the normal colour starts
                // at 29.
                const int top = y0 + T / 4 + T / 2;
                FillGradientRect(*gc, x0, top, Lb, T - top, yellow, yellowEnd, wxDOWN);
                gc->SetBrush(wxBrush(normal));
                gc->DrawRectangle(x0, T, Lb, y0 + Hb - T);
            }

            // Segment lines, and the line between the two channels.
            if (horizontal) {
                gc->SetPen(wxPen(dark ? wxColour(0, 0, 0, 136) : wxColour(255, 255, 255, 136), 1));
                for (int k = q - 1; k <= Lb; k += q)
                    gc->StrokeLine(x0 + k, y0 - 1, x0 + k, y0 + Hb);
                gc->StrokeLine(x0, y0 + Hb / 2, Lb + 4, y0 + Hb / 2);
            } else {
                gc->SetPen(wxPen(dark ? wxColour(48, 48, 48) : wxColour(255, 255, 255, 136), 1));
                for (int k = q; k <= H - 2; k += q)
                    gc->StrokeLine(1, k + 0.25, W - 1, k + 0.25);
                gc->StrokeLine(W / 2 - 0.25, 1, W / 2 - 0.25, H);
                gc->SetPen(wxPen(dark ? wxColour(128, 128, 112) : wxColour(202, 202, 202), 1));
                gc->StrokeLine(1, T, W - 1, T);
            }
        }
        // Passing ds makes the bitmap's logical size W by H again.
        auto* bitmap = new wxBitmap(image, 24, ds);
        if (!bitmap->IsOk()) {
            delete bitmap;
            bitmap = nullptr;
        }
        // Recorded under the size asked for, so the next request finds it.
        Entry* entry = AddGenerated(type, id + pass, width, height, bitmap);
        if (pass == 0)
            first = entry;
    }
    return first;
}
