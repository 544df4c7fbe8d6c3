// Laying out a long manuscript: 2,000 paragraphs of 50 words (100,000 words, some accented and
// some in other scripts) as the manuscript view builds them, each shown by a text block on a
// pointer into one FlowDocument, in a vertical StackPanel, in DejaVu Sans 14 pixels. Beside it,
// the same paragraph texts in Pango layouts of the same font on the same measuring context,
// wrapped by words. Both keep their objects and lay out again at widths alternating 600 and 640,
// so every line is formed anew; both outputs are checked.
#include "GuiBench.h"
#include "RatioReporter.h"

#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "Session/Transcription/Transcription.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Document/FlowDocument.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Layout/TextMetrics.h"
#include "UI/Visuals/Graphics/FontCache.h"
#include "UI/Visuals/Layout/StackPanel.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>

#include <cmath>
#include <string>
#include <vector>

using N::Property;
using N::Ref;

namespace {

constexpr int kParagraphs = 2000;
constexpr int kWords = 50;
constexpr double kFontSize = 14;
const char* const kFamily = "DejaVu Sans";

const char* const kVocabulary[] = { "the", "radio", "programme", "begins", "with", "an", "interview", "about",
    "music", "and", "the", "city", "where", "our", "producer", "recorded", "voices", "at", "night", "café",
    "naïve", "Grüße", "señor", "déjà", "vu", "façade", "Москва", "привет", "東京", "音楽", "שלום", "עולם",
    "microphone", "listeners", "we", "talk", "to", "people", "who", "remember", "every", "story", "of",
    "summer", "in", "1997", "and", "what", "happened", "next", "podcast", "episode", "twelve", "seconds" };

struct Manuscript {
    Ref<FlowDocument> document;
    Ref<StackPanel> panel;
    std::vector<TextBlock*> blocks;
    std::vector<std::string> texts; // each paragraph's text, for the Pango side
    size_t lines = 0;
};

Manuscript& Built()
{
    static Manuscript* manuscript = [] {
        auto* m = new Manuscript;
        m->document.Reset(new FlowDocument);
        m->panel.Reset(new StackPanel);
        uint32_t seed = 12345;
        const size_t vocabulary = sizeof kVocabulary / sizeof kVocabulary[0];
        for (int p = 0; p < kParagraphs; ++p) {
            auto* paragraph = new Paragraph;
            std::string text;
            for (int w = 0; w < kWords; ++w) {
                seed = seed * 1664525u + 1013904223u;
                const char* word = kVocabulary[(seed >> 16) % vocabulary];
                if (w > 0) {
                    paragraph->AddChild(new Run(UString(" ")));
                    text += ' ';
                }
                paragraph->AddChild(new Word(UString(word)));
                text += word;
            }
            m->document->AddChild(paragraph);
            m->texts.push_back(text);
            Ref<TextPointer> pointer(
                new TextPointer(m->document->GetTextContainer(), paragraph, 0, LogicalDirection::Forward));
            Ref<TextBlock> block(new TextBlock(pointer.get(), nullptr));
            block->SetValue(UString("FontFamily"), Ref<Property>(new Property(kFamily)).get());
            block->SetValue(UString("FontSize"), Ref<Property>(new Property(kFontSize)).get());
            block->SetValue(UString("TextWrapping"), GetTextWrappingType()->Find("Wrap"));
            m->panel->GetChildren(true)->Add(block.get());
            m->blocks.push_back(block.get());
        }
        return m;
    }();
    return *manuscript;
}

void BM_TextBlock_Manuscript(benchmark::State& state)
{
    Manuscript& m = Built();
    wxGraphicsContext* gc = TextMetrics::GetMeasureContext();
    int round = 0;
    for (auto _ : state) {
        const int width = round++ % 2 ? 640 : 600;
        FrameworkElement::UpdateLayout(m.panel.get(), gc, wxRect(0, 0, width, 100000000), false);
    }
    size_t lines = 0, heights = 0;
    for (TextBlock* block : m.blocks) {
        lines += block->GetLineCount();
        heights += block->GetLastSize().height > 0;
    }
    if (heights != size_t(kParagraphs))
        state.SkipWithError("a paragraph was laid out without height");
    m.lines = lines;
    state.counters["lines"] = double(lines);
}

struct PangoSide {
    std::vector<PangoLayout*> layouts;
    size_t lines = 0;
};

PangoSide& Layouts()
{
    static PangoSide* side = [] {
        auto* s = new PangoSide;
        wxGraphicsContext* gc = TextMetrics::GetMeasureContext();
        wxGraphicsFont* font = FontCache::GetFont(gc, UString(kFamily), 0, *wxBLACK, kFontSize);
        const wxFont* native = FontCache::GetNativeFont(font);
        auto* cr = static_cast<cairo_t*>(gc->GetNativeContext());
        for (const std::string& text : Built().texts) {
            PangoLayout* layout = pango_cairo_create_layout(cr);
            pango_layout_set_font_description(layout, native->GetNativeFontInfo()->description);
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
            pango_layout_set_text(layout, text.data(), int(text.size()));
            s->layouts.push_back(layout);
        }
        return s;
    }();
    return *side;
}

void BM_Pango_Manuscript(benchmark::State& state)
{
    PangoSide& side = Layouts();
    int round = 0;
    size_t lines = 0, heights = 0;
    for (auto _ : state) {
        const int width = round++ % 2 ? 640 : 600;
        lines = 0, heights = 0;
        for (PangoLayout* layout : side.layouts) {
            pango_layout_set_width(layout, width * PANGO_SCALE);
            int w = 0, h = 0;
            pango_layout_get_pixel_size(layout, &w, &h);
            lines += size_t(pango_layout_get_line_count(layout));
            heights += h > 0;
        }
        benchmark::DoNotOptimize(lines);
    }
    if (heights != size_t(kParagraphs))
        state.SkipWithError("a Pango layout had no height");
    side.lines = lines;
    state.counters["lines"] = double(lines);
}

// Two rounds each, so the last width of both sides is 640.
BENCHMARK(BM_Pango_Manuscript)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TextBlock_Manuscript)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

wxIMPLEMENT_APP_NO_MAIN(GuiBenchApp);

int main(int argc, char** argv)
{
    if (!StartGuiBench(argc, argv))
        return 0;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const size_t ours = Built().lines, theirs = Layouts().lines;
    std::printf("lines: ours %zu, Pango %zu\n", ours, theirs);
    std::printf("goal: Pango's time / ours at least 0.5 (ours at most twice Pango's)\n");
    reporter.PrintRatio("100,000-word manuscript", "BM_Pango_Manuscript", "BM_TextBlock_Manuscript");
    int status = 0;
    if (ours == 0 || theirs == 0 || std::fabs(double(ours) - double(theirs)) > 0.03 * double(theirs)) {
        std::printf("line counts differ by more than 3%%\n");
        status = 1;
    }
    EndGuiBench();
    return status;
}
