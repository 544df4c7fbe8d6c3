#include "UI/Visuals/Graphics/KeptText.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <wx/dcgraph.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Pango layouts of the lines drawn, per font and text, so that a text is shaped once and only
// drawn afterwards. A layout that does not measure what the graphics context measures (a font
// the context scales) is kept as null: that text is drawn by the context. The fonts are told
// apart as FontKey does; all is emptied when there are more fonts or texts than the bounds.
class Layouts {
public:
    static constexpr size_t kFonts = 8;
    static constexpr size_t kBound = 1024;

    ~Layouts()
    {
        Clear();
        cairo_font_options_destroy(m_scratch);
    }

    // The layout of text in font, updated for the context; null where the context draws it.
    PangoLayout* Get(cairo_t* cr, wxGraphicsContext* gc, const wxFont& font, const wxString& text)
    {
        Font& kept = FontOf(font);
        std::wstring key = text.ToStdWstring();
        auto found = kept.layouts.find(key);
        if (found == kept.layouts.end()) {
            if (kept.layouts.size() >= kBound)
                Clear(kept);
            found = kept.layouts.emplace(std::move(key), Kept { Make(cr, gc, font, text) }).first;
        }
        Kept& layout = found->second;
        if (layout.layout && !layout.For(cr, m_scratch)) {
            pango_cairo_update_layout(cr, layout.layout);
            layout.Take(cr);
        }
        return layout.layout;
    }

private:
    // What a layout was last updated for: the context's font options, its target's and its
    // matrix. Pango lays the text out again at every update, changed or not, so a layout is
    // updated only when one of them changed.
    struct Kept {
        PangoLayout* layout = nullptr;
        cairo_font_options_t* options = nullptr;
        cairo_font_options_t* surfaceOptions = nullptr;
        cairo_matrix_t matrix {};

        bool For(cairo_t* cr, cairo_font_options_t* scratch) const
        {
            if (!options)
                return false;
            cairo_matrix_t now;
            cairo_get_matrix(cr, &now);
            if (now.xx != matrix.xx || now.yx != matrix.yx || now.xy != matrix.xy || now.yy != matrix.yy
                || now.x0 != matrix.x0 || now.y0 != matrix.y0)
                return false;
            cairo_get_font_options(cr, scratch);
            if (!cairo_font_options_equal(scratch, options))
                return false;
            cairo_surface_get_font_options(cairo_get_target(cr), scratch);
            return cairo_font_options_equal(scratch, surfaceOptions);
        }
        void Take(cairo_t* cr)
        {
            if (!options) {
                options = cairo_font_options_create();
                surfaceOptions = cairo_font_options_create();
            }
            cairo_get_font_options(cr, options);
            cairo_surface_get_font_options(cairo_get_target(cr), surfaceOptions);
            cairo_get_matrix(cr, &matrix);
        }
        void Release()
        {
            if (layout)
                g_object_unref(layout);
            if (options) {
                cairo_font_options_destroy(options);
                cairo_font_options_destroy(surfaceOptions);
            }
        }
    };
    struct Font {
        wxFont font; // a reference, so the data compared stays while kept
        wxString description;
        std::unordered_map<std::wstring, Kept> layouts;
    };

    Font& FontOf(const wxFont& font)
    {
        for (Font& kept : m_fonts)
            if (kept.font.GetRefData() == font.GetRefData())
                return kept;
        const wxString description = font.GetNativeFontInfoDesc();
        for (Font& kept : m_fonts)
            if (kept.description == description) {
                kept.font = font;
                return kept;
            }
        if (m_fonts.size() >= kFonts)
            Clear();
        m_fonts.push_back(Font { font, description, {} });
        return m_fonts.back();
    }

    static PangoLayout* Make(cairo_t* cr, wxGraphicsContext* gc, const wxFont& font, const wxString& text)
    {
        const wxNativeFontInfo* info = font.GetNativeFontInfo();
        const wxCharBuffer utf8 = text.utf8_str();
        if (!info || !info->description || !utf8 || font.GetUnderlined() || font.GetStrikethrough())
            return nullptr;
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_font_description(layout, info->description);
        pango_layout_set_text(layout, utf8, int(utf8.length()));
        int width = 0, height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        double w = 0, h = 0;
        gc->GetTextExtent(text, &w, &h);
        if (double(width) != w || double(height) != h) {
            g_object_unref(layout);
            return nullptr;
        }
        return layout;
    }

    static void Clear(Font& kept)
    {
        for (auto& entry : kept.layouts)
            entry.second.Release();
        kept.layouts.clear();
    }

    void Clear()
    {
        for (Font& kept : m_fonts)
            Clear(kept);
        m_fonts.clear();
    }

    std::vector<Font> m_fonts;
    cairo_font_options_t* m_scratch = cairo_font_options_create();
};

Layouts g_layouts;

} // namespace

void DrawKeptLine(wxDC& dc, const wxString& text, int x, int y)
{
    auto* gcdc = dynamic_cast<wxGCDC*>(&dc);
    wxGraphicsContext* gc = gcdc ? gcdc->GetGraphicsContext() : nullptr;
    // What DrawText does besides drawing the line: multiple lines, an opaque text background
    // or another composition mode take its way.
    if (!gc || text.empty() || text.find('\n') != wxString::npos || dc.GetBackgroundMode() != wxBRUSHSTYLE_TRANSPARENT
        || gc->GetCompositionMode() != wxCOMPOSITION_OVER || !dc.GetFont().IsOk()) {
        dc.DrawText(text, x, y);
        return;
    }
    auto* cr = static_cast<cairo_t*>(gc->GetNativeContext());
    PangoLayout* layout = cr ? g_layouts.Get(cr, gc, dc.GetFont(), text) : nullptr;
    if (!layout) {
        gc->DrawText(text, x, y);
        return;
    }
    // As the context draws a line: the text colour as the source, the layout's top left at (x, y).
    const wxColour& colour = dc.GetTextForeground();
    cairo_set_source_rgba(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0, colour.Alpha() / 255.0);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
}
