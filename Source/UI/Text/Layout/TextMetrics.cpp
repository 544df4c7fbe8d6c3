/*
 * Measures text extents and character edges, and maps between x and character index with them.
 * Measuring prefers a Pango layout kept per cairo context, used for a font only once a sample
 * measures there as in the wxGraphicsContext; otherwise the context measures itself. One
 * process-wide state holds the measuring context, font records, layouts and remembered extents.
 * Layouts and memos refer to font records by address, so both are dropped together. The state has
 * no lock, so calls must stay on one thread.
 */
#include "UI/Text/Layout/TextMetrics.h"

#include "ObjectModel/Values/Geometry.h"
#include "UI/Text/Layout/WideText.h"
#include "UI/Visuals/Graphics/FontCache.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace {

// Texts of up to this many characters have their extents remembered, this many per font.
constexpr size_t kShortText = 24;
constexpr size_t kMemoBound = 4096;
// Contexts with a kept layout at once.
constexpr size_t kLayouts = 4;

// With the transparent hash and equality a memo is searched by string view, so a hit does not
// build a wstring.
struct WideHash {
    using is_transparent = void;
    size_t operator()(std::wstring_view text) const { return std::hash<std::wstring_view>()(text); }
};

// A font met in a context: the toolkit font behind it (whose Pango description the layouts
// use), kept by reference so the data compared stays while kept.
struct FontRecord {
    const wxObjectRefData* key = nullptr;
    wxGraphicsFont font;
    wxFont native;
};

// What one context measured for one font.
struct FontMemo {
    int verified = 0; // 1: the kept layout measures as the context does; -1: it does not
    std::unordered_map<std::wstring, TextExtent, WideHash, std::equal_to<>> extents;
};

// A layout kept for one cairo context, and what it was last updated for: Pango lays the text
// out for the context's matrix and font options, so it is updated when one of them changed.
struct KeptLayout {
    // Not referenced, just compared by address in LayoutOf; IsFor then checks whether the
    // context's settings are still those the layout was updated for.
    cairo_t* cr = nullptr;
    PangoLayout* layout = nullptr;
    const FontRecord* font = nullptr;
    cairo_matrix_t matrix {};
    cairo_font_options_t* options = nullptr;
    cairo_font_options_t* surfaceOptions = nullptr;
    std::unordered_map<const FontRecord*, FontMemo> memos;
    // A shortcut past the map for repeated measuring in one font. Map elements keep their address
    // when others are added, so lastMemo holds until memos is cleared.
    const FontRecord* lastFont = nullptr;
    FontMemo* lastMemo = nullptr;

    ~KeptLayout()
    {
        if (layout)
            g_object_unref(layout);
        // Update creates both options together, so one test covers the two.
        if (options) {
            cairo_font_options_destroy(options);
            cairo_font_options_destroy(surfaceOptions);
        }
    }

    bool IsFor(cairo_t* context, cairo_font_options_t* scratch) const
    {
        cairo_matrix_t now;
        cairo_get_matrix(context, &now);
        if (now.xx != matrix.xx || now.yx != matrix.yx || now.xy != matrix.xy || now.yy != matrix.yy
            || now.x0 != matrix.x0 || now.y0 != matrix.y0)
            return false;
        cairo_get_font_options(context, scratch);
        if (!cairo_font_options_equal(scratch, options))
            return false;
        // cairo_get_font_options leaves out what comes from the surface, so the surface's options
        // are compared separately. The scratch object is overwritten both times.
        cairo_surface_get_font_options(cairo_get_target(context), scratch);
        return cairo_font_options_equal(scratch, surfaceOptions);
    }

    void Update(cairo_t* context)
    {
        if (!layout) {
            layout = pango_cairo_create_layout(context);
            options = cairo_font_options_create();
            surfaceOptions = cairo_font_options_create();
        } else {
            pango_cairo_update_layout(context, layout);
        }
        cr = context;
        cairo_get_matrix(context, &matrix);
        cairo_get_font_options(context, options);
        cairo_surface_get_font_options(cairo_get_target(context), surfaceOptions);
        // The extents and the verified marks belong to the old matrix and options, so each font is
        // checked against the context again. The layout keeps its font description, so font stays
        // as it is.
        memos.clear();
        lastFont = nullptr;
        lastMemo = nullptr;
    }
};

struct State {
    wxWindow* window = nullptr;
    wxGraphicsContext* gc = nullptr;
    // True when GetMeasureContext created gc, which then has to be deleted here; a context passed
    // in stays the caller's.
    bool owned = false;
    bool useKept = true;
    uint64_t generation = 0;
    // Held by pointer so that a record's address, used as a key by the layouts, survives growth of
    // the vector.
    std::vector<std::unique_ptr<FontRecord>> fonts;
    FontRecord* lastFont = nullptr;
    std::vector<std::unique_ptr<KeptLayout>> layouts;
    // The text last given to a layout, reused to save allocations. GetCharacterEdges walks these
    // bytes after SetText, so nothing may refill it in between.
    std::string utf8;
    cairo_font_options_t* scratch = cairo_font_options_create();
};

State& GetState()
{
    // Not destroyed, so it remains usable while other statics are torn down at exit.
    static State* state = new State;
    return *state;
}

void Forget(State& state)
{
    // Layouts must go along with the records: a new record could get a freed one's address and
    // would then find the wrong font's memo.
    state.layouts.clear();
    state.fonts.clear();
    state.lastFont = nullptr;
}

// The record of the context's current font; null when it has none or no toolkit font behind it.
FontRecord* RecordOf(State& state, wxGraphicsContext* gc)
{
    const wxGraphicsFont& font = TextMetrics::GetContextFont(gc);
    const wxObjectRefData* key = font.GetRefData();
    if (!key)
        return nullptr;
    // Checked before any lookup, so that no record from an earlier generation of the font cache is
    // returned.
    if (state.generation != FontCache::GetGeneration()) {
        Forget(state);
        state.generation = FontCache::GetGeneration();
    }
    if (state.lastFont && state.lastFont->key == key)
        return state.lastFont;
    for (auto& record : state.fonts)
        if (record->key == key)
            return state.lastFont = record.get();
    const wxFont* native = FontCache::GetNativeFont(&font);
    // SetText uses the description without a test, so a font lacking one gets no record and is
    // measured by the context.
    if (!native || !native->GetNativeFontInfo() || !native->GetNativeFontInfo()->description)
        return nullptr;
    // Everything is dropped rather than one record, since the layouts may still point to any of
    // them.
    if (state.fonts.size() >= 64)
        Forget(state);
    auto record = std::make_unique<FontRecord>();
    record->key = key;
    record->font = font;
    record->native = *native;
    state.fonts.push_back(std::move(record));
    return state.lastFont = state.fonts.back().get();
}

KeptLayout* LayoutOf(State& state, cairo_t* cr)
{
    for (size_t i = 0; i < state.layouts.size(); ++i) {
        KeptLayout* kept = state.layouts[i].get();
        if (kept->cr != cr)
            continue;
        if (!kept->IsFor(cr, state.scratch))
            kept->Update(cr);
        // The layout found trades places with the front one, and the back one is dropped when room
        // is needed. With A B C D, asking for C gives C B A D, and a new E then gives E C B A.
        if (i > 0)
            std::swap(state.layouts[i], state.layouts[0]);
        return state.layouts[0].get();
    }
    if (state.layouts.size() >= kLayouts)
        state.layouts.pop_back();
    auto kept = std::make_unique<KeptLayout>();
    kept->Update(cr);
    state.layouts.insert(state.layouts.begin(), std::move(kept));
    return state.layouts[0].get();
}

TextExtent ContextExtent(wxGraphicsContext* gc, std::wstring_view text)
{
    TextExtent extent;
    double leading = 0;
    gc->GetTextExtent(wxString(text.data(), text.size()), &extent.width, &extent.height, &extent.descent, &leading);
    return extent;
}

void SetText(State& state, KeptLayout& kept, const FontRecord& font, std::wstring_view text)
{
    // Setting a description makes Pango lay out anew, so it is skipped while the font record is
    // the same.
    if (kept.font != &font) {
        pango_layout_set_font_description(kept.layout, font.native.GetNativeFontInfo()->description);
        kept.font = &font;
    }
    state.utf8.clear();
    WideText::AppendUtf8(text, state.utf8);
    pango_layout_set_text(kept.layout, state.utf8.data(), int(state.utf8.size()));
}

// As the context measures: whole-pixel logical size, descent = height - baseline.
TextExtent LayoutExtent(State& state, KeptLayout& kept, const FontRecord& font, std::wstring_view text)
{
    SetText(state, kept, font, text);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(kept.layout, &width, &height);
    // The baseline is in Pango units, 1024 to a pixel: height 17 and baseline 13312 give 13 pixels
    // and a descent of 4.
    const int baseline = pango_layout_get_baseline(kept.layout);
    return TextExtent { double(width), double(height), double(height - PANGO_PIXELS(baseline)) };
}

// The kept layout and memo for gc's font, or null where the context measures itself.
KeptLayout* KeptFor(State& state, wxGraphicsContext* gc, FontRecord*& font, FontMemo*& memo)
{
    if (!state.useKept)
        return nullptr;
    auto* cr = static_cast<cairo_t*>(gc->GetNativeContext());
    // Must come before LayoutOf, because RecordOf may call Forget, which would destroy a layout
    // already fetched.
    font = cr ? RecordOf(state, gc) : nullptr;
    if (!font)
        return nullptr;
    KeptLayout* kept = LayoutOf(state, cr);
    if (kept->lastFont == font) {
        memo = kept->lastMemo;
    } else {
        memo = &kept->memos[font];
        kept->lastFont = font;
        kept->lastMemo = memo;
    }
    // Done once per font and layout update. All three numbers must match exactly, as a line may
    // mix text measured either way; a failed font stays with the context until its memo is
    // dropped.
    if (memo->verified == 0) {
        static const std::wstring sample = L"Xg\u00e9 f\u0301";
        const TextExtent mine = LayoutExtent(state, *kept, *font, sample);
        const TextExtent theirs = ContextExtent(gc, sample);
        memo->verified = mine.width == theirs.width && mine.height == theirs.height && mine.descent == theirs.descent
            ? 1
            : -1;
    }
    return memo->verified > 0 ? kept : nullptr;
}

} // namespace

namespace {

// wxGraphicsContext keeps the font set into it but has no getter; a member pointer formed in a
// derived class reads it from any context.
struct ContextFont : wxGraphicsContext {
    static constexpr wxGraphicsFont wxGraphicsContext::*kFont = &ContextFont::m_font;
};

} // namespace

const wxGraphicsFont& TextMetrics::GetContextFont(const wxGraphicsContext* gc) { return gc->*ContextFont::kFont; }

TextMetrics::TextMetrics()
    : N::Property(GetTextMetricsType(), 0)
{
}

// A context passed in must outlive its use here, until another call replaces it. Passing null lets
// GetMeasureContext create its own when next asked.
void TextMetrics::SetMeasureContext(wxWindow* window, wxGraphicsContext* gc)
{
    State& state = GetState();
    if (state.gc == gc && state.window == window)
        return;
    if (state.owned)
        delete state.gc;
    state.owned = false;
    state.gc = gc;
    state.window = window;
}

wxWindow* TextMetrics::GetMeasureWindow() { return GetState().window; }

wxGraphicsContext* TextMetrics::GetMeasureContext()
{
    State& state = GetState();
    // Created on first need and kept. It stays null when there is no renderer or it makes no
    // context, so callers test the result.
    if (!state.gc) {
        if (wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetDefaultRenderer()) {
            state.gc = renderer->CreateMeasuringContext();
            state.owned = state.gc != nullptr;
        }
    }
    return state.gc;
}

TextExtent TextMetrics::Measure(wxGraphicsContext* gc, std::wstring_view text)
{
    // Empty text gives a zero height too, not the font's line height; callers that need that
    // measure a sample such as "X".
    if (!gc || text.empty() || TextMetrics::GetContextFont(gc).IsNull())
        return TextExtent();
    State& state = GetState();
    FontRecord* font = nullptr;
    FontMemo* memo = nullptr;
    KeptLayout* kept = KeptFor(state, gc, font, memo);
    if (!kept)
        return ContextExtent(gc, text);
    // Long texts seldom repeat whole, so they are measured each time and do not fill the memo.
    if (text.size() > kShortText)
        return LayoutExtent(state, *kept, *font, text);
    auto found = memo->extents.find(text);
    if (found != memo->extents.end())
        return found->second;
    // A full memo is emptied at once, which needs no record of use; the verified mark stays.
    if (memo->extents.size() >= kMemoBound)
        memo->extents.clear();
    const TextExtent extent = LayoutExtent(state, *kept, *font, text);
    memo->extents.emplace(std::wstring(text), extent);
    return extent;
}

void TextMetrics::GetCharacterEdges(wxGraphicsContext* gc, std::wstring_view text, std::vector<double>& edges)
{
    edges.clear();
    if (!gc || text.empty() || TextMetrics::GetContextFont(gc).IsNull())
        return;
    State& state = GetState();
    FontRecord* font = nullptr;
    FontMemo* memo = nullptr;
    if (KeptLayout* kept = KeptFor(state, gc, font, memo)) {
        SetText(state, *kept, *font, text);
        // Each code point's right edge is the x of the boundary after it, in logical order.
        const std::string& bytes = state.utf8;
        edges.reserve(text.size());
        for (size_t i = 0; i < bytes.size();) {
            // Skips UTF-8 continuation bytes, so there is one edge per code point: the bytes 61 C3
            // A9 have boundaries at 1 and 3 and give two edges.
            size_t end = i + 1;
            while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
                ++end;
            int line = 0, x = 0;
            pango_layout_index_to_line_x(kept->layout, int(end), FALSE, &line, &x);
            edges.push_back(double(x) / PANGO_SCALE);
            i = end;
        }
        return;
    }
    wxArrayDouble widths;
    gc->GetPartialTextExtents(wxString(text.data(), text.size()), widths);
    // If the context returns fewer widths than characters, the last one is repeated, so that there
    // is still one edge per character.
    for (size_t i = 0; i < text.size(); ++i)
        edges.push_back(i < widths.size() ? widths[i] : widths.empty() ? 0.0 : widths.back());
}

int TextMetrics::GetPartialTextExtents(wxGraphicsFont* font, std::wstring_view text, double* x)
{
    wxGraphicsContext* gc = GetMeasureContext();
    if (!gc) {
        if (x)
            *x = 0;
        return 0;
    }
    // The font stays set in the shared measuring context, and a null font measures with whatever
    // was set there before.
    if (font)
        gc->SetFont(*font);
    std::vector<double> edges;
    GetCharacterEdges(gc, text, edges);
    const double target = x ? *x : 0;
    double previous = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
        // With edges 8, 16 and 24 and x = 13, the middles 4 and 12 are passed and 20 is not, so
        // the result is 2 and x becomes 16. An x exactly on a middle counts as after the
        // character.
        if ((previous + edges[i]) / 2 > target) {
            if (x)
                *x = previous;
            return int(i);
        }
        previous = edges[i];
    }
    if (x)
        *x = edges.empty() ? 0 : edges.back();
    return int(text.size());
}

bool TextMetrics::GetTextExtent(wxGraphicsFont* font, std::wstring_view text, int index, HRect& out)
{
    wxGraphicsContext* gc = GetMeasureContext();
    out.x = out.y = out.width = out.height = 0;
    if (!gc)
        return true;
    if (font)
        gc->SetFont(*font);
    // The index is clamped to the text: for "abc" and 5, x is the width of all three characters,
    // and width and height are 0.
    const size_t at = index < 0 ? 0 : std::min(size_t(index), text.size());
    out.x = Measure(gc, text.substr(0, at)).width;
    const TextExtent character = Measure(gc, at < text.size() ? text.substr(at, 1) : std::wstring_view());
    out.width = character.width;
    out.height = character.height;
    return true;
}

void TextMetrics::GetAscent(wxGraphicsContext* gc, double* ascent, double* descent, double* externalLeading)
{
    // One capital stands for the font, since the extent's height and descent are those of the
    // line: height 17 and descent 4 give an ascent of 13. Without a font the results are 0.
    const TextExtent extent = Measure(gc, L"X");
    if (ascent)
        *ascent = extent.height - extent.descent;
    if (descent)
        *descent = extent.descent;
    if (externalLeading)
        *externalLeading = 0;
}

void TextMetrics::Reset() { Forget(GetState()); }

void TextMetrics::SetUseKeptLayout(bool use)
{
    GetState().useKept = use;
    // Drops layouts and memos, so after switching back each font is verified afresh.
    Forget(GetState());
}

N::PropertyType* GetTextMetricsType()
{
    static N::PropertyType* type = new N::PropertyType(UString("TextMetrics"), nullptr);
    return type;
}
