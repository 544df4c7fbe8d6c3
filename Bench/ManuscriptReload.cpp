// Rebuilding the manuscript pane of a one-hour session: one transcript of 9,000 words (one every
// 400 ms) whose speaker changes between Anna and Bob every minute, so 60 speaker blocks. Each
// round is Manuscript::Reload (rows, paragraphs and text blocks made anew over the transcript's
// own words), the layout of the whole pane at 900 x 700 and one draw of it.
//
// The floor: the same 60 paragraph texts as text blocks on pointers into one FlowDocument, in
// one StackPanel as wide as the pane's paragraph column, with the same font, size, padding and
// line height. Each of its rounds marks every block for measure, lays the panel out and draws
// the same area once: the text layout that no rebuild can avoid. Both sides check their output.
#include "GuiBench.h"
#include "RatioReporter.h"

#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Engine/Transport/CommandCenter.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "Session/Document/Session.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Region.h"
#include "Session/Transcription/Transcription.h"
#include "Transcription/Manuscript/Manuscript.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Document/FlowDocument.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Layout/TextMetrics.h"
#include "UI/Visuals/Layout/StackPanel.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using N::Property;
using N::Ref;

namespace {

constexpr int kWords = 9000;
constexpr int kWordMs = 400;
constexpr int kTurnMs = 60000;
constexpr int kWidth = 900;
constexpr int kHeight = 700;
constexpr double kFontSize = Manuscript::kDefaultFontSize;

const char* const kVocabulary[] = { "the", "radio", "programme", "begins", "with", "an", "interview", "about",
    "music", "and", "the", "city", "where", "our", "producer", "recorded", "voices", "at", "night", "we",
    "talk", "to", "people", "who", "remember", "every", "story", "of", "summer", "in", "what", "happened",
    "next", "podcast", "episode", "twelve", "seconds", "listeners", "microphone", "morning" };

// The session: one track, one file with the hour's transcript, one region over it.
void BuildSession(std::vector<std::string>& turns)
{
    Session* session = Session::GetCurrent();
    session->Reset(false);
    if (!Markers::Get())
        new Markers;
    auto* file = new AudioFile(UString("/bench/hour.wav"), kWords * kWordMs + 1000, 2);
    file->SetId(1);
    AudioPool::Get()->AppendFile(file);
    auto* transcript = new Transcription(nullptr);
    auto* paragraph = new Paragraph;
    const size_t vocabulary = sizeof kVocabulary / sizeof kVocabulary[0];
    uint32_t seed = 4711;
    int turn = -1;
    for (int i = 0; i < kWords; ++i) {
        const int ms = i * kWordMs;
        seed = seed * 1664525u + 1013904223u;
        const char* text = kVocabulary[(seed >> 16) % vocabulary];
        if (ms / kTurnMs != turn) {
            turn = ms / kTurnMs;
            turns.emplace_back();
        } else {
            paragraph->AddChild(new ::Run(UString(" ")));
            turns.back() += ' ';
        }
        turns.back() += text;
        auto* word = new Word(UString(text));
        word->SetValue(UString("s"), Ref<Property>(new Property(ms / 1000.0)).get());
        word->SetValue(UString("l"), Ref<Property>(new Property(0.3)).get());
        if (ms % kTurnMs == 0)
            word->SetValue(UString("sp"), Ref<Property>(new Property(turn % 2 ? "Bob" : "Anna")).get());
        paragraph->AddChild(word);
    }
    transcript->AddChild(paragraph);
    file->SetValue(GetTranscriptionPropertyName(), transcript);
    transcript->Release();
    session->GetTracks()[0]->push_back(new Region(0, file, 0));
}

struct Pane {
    std::unique_ptr<CommandCenter> hub;
    wxFrame* frame = nullptr;
    Manuscript* pane = nullptr;
    std::vector<std::string> turns;
    size_t words = 0;
};

Pane& Built()
{
    static Pane* built = [] {
        auto* p = new Pane;
        BuildSession(p->turns);
        p->hub = std::make_unique<CommandCenter>();
        p->frame = new wxFrame(nullptr, wxID_ANY, "Manuscript", wxDefaultPosition, wxSize(kWidth, kHeight));
        p->pane = new Manuscript(p->frame, wxSize(kWidth, kHeight));
        return p;
    }();
    return *built;
}

// A drawing surface of the pane's size and its context, kept across rounds.
struct Surface {
    wxBitmap bitmap { kWidth, kHeight, 24 };
    wxMemoryDC dc { bitmap };
    std::unique_ptr<wxGraphicsContext> gc { wxGraphicsContext::Create(dc) };
};

size_t CountWords(N::Element* document)
{
    size_t words = 0;
    N::Collection* paragraphs = document ? document->GetChildren() : nullptr;
    for (size_t i = 0; paragraphs && i < paragraphs->GetCount(); ++i) {
        N::Collection* items = static_cast<N::Element*>(paragraphs->Item(i))->GetChildren();
        for (size_t j = 0; items && j < items->GetCount(); ++j)
            words += dynamic_cast<Word*>(items->Item(j)) != nullptr;
    }
    return words;
}

void BM_Manuscript_Reload(benchmark::State& state)
{
    Pane& p = Built();
    if (!p.pane->GetScript()) {
        state.SkipWithError("the pane's markup has no script (QUILLSTONE_RESOURCES)");
        return;
    }
    Surface surface;
    wxGraphicsContext* measure = TextMetrics::GetMeasureContext();
    for (auto _ : state) {
        p.pane->Reload();
        FrameworkElement* root = p.pane->GetContent();
        FrameworkElement::UpdateLayout(root, measure, wxRect(0, 0, kWidth, kHeight), false);
        FrameworkElement::RenderRoot(root, surface.gc.get(), wxRect(0, 0, kWidth, kHeight));
    }
    p.words = CountWords(p.pane->GetDocument());
    // Every paragraph was laid out, not only those in view.
    size_t lines = 0, formats = 0;
    N::Collection* paragraphs = p.pane->GetDocument()->GetChildren();
    for (size_t i = 0; paragraphs && i < paragraphs->GetCount(); ++i)
        if (TextBlock* block = p.pane->GetParagraphBlock(static_cast<N::Element*>(paragraphs->Item(i))))
            lines += block->GetLineCount(), formats += block->GetFormatCount();
    state.counters["lines"] = double(lines);
    state.counters["formats"] = double(formats);
    if (lines < p.turns.size())
        state.SkipWithError("a paragraph was not laid out");
    if (p.words != size_t(kWords) || p.pane->GetParagraphMapSize() != p.turns.size())
        state.SkipWithError("the document does not hold every word in its paragraphs");
    state.counters["rows"] = double(p.pane->GetScript()->GetChildren()->GetCount());
}

struct Floor {
    Ref<FlowDocument> document { new FlowDocument };
    Ref<StackPanel> panel { new StackPanel };
    std::vector<TextBlock*> blocks;
    size_t lines = 0;
};

Floor& Plain()
{
    static Floor* floor = [] {
        auto* f = new Floor;
        Ref<Style> style(new Style);
        style->AddSetter(UString("FontFamily"), Ref<Property>(new Property("Helvetica Neue")).get());
        style->AddSetter(UString("FontSize"), Ref<Property>(new Property(kFontSize)).get());
        f->document->SetStyle(style.get());
        for (const std::string& text : Built().turns) {
            auto* paragraph = new Paragraph;
            size_t from = 0;
            while (from <= text.size()) {
                size_t blank = text.find(' ', from);
                if (blank == std::string::npos)
                    blank = text.size();
                if (from > 0)
                    paragraph->AddChild(new ::Run(UString(" ")));
                paragraph->AddChild(new Word(UString(text.substr(from, blank - from).c_str())));
                from = blank + 1;
            }
            f->document->AddChild(paragraph);
            Ref<TextPointer> pointer = f->document->GetTextContainer()->CreatePointer(paragraph, 0);
            Ref<TextBlock> block(new TextBlock(pointer.get(), nullptr));
            block->SetValue(UString("TextWrapping"), GetTextWrappingType()->Find("Wrap"));
            block->SetValue(UString("Padding"), Ref<Thickness>(new Thickness(kFontSize * 0.5)).get());
            block->SetValue(UString("LineHeight"), Ref<Property>(new Property(kFontSize + 8)).get());
            f->panel->GetChildren(true)->Add(block.get());
            f->blocks.push_back(block.get());
        }
        FrameworkContentElement::UpdateChildParents(f->document.get());
        return f;
    }();
    return *floor;
}

// The paragraph column of the pane: the 900-wide inner grid less its margins and label column.
constexpr int kColumnWidth = kWidth - 2 * 12 - (2 * int(kFontSize) + 120);

void BM_Floor_PlainBlocks(benchmark::State& state)
{
    Floor& f = Plain();
    Surface surface;
    wxGraphicsContext* measure = TextMetrics::GetMeasureContext();
    for (auto _ : state) {
        for (TextBlock* block : f.blocks)
            UIElement::SetFlag(block, UIElement::kFlagMeasureInvalid, true);
        FrameworkElement::UpdateLayout(f.panel.get(), measure, wxRect(0, 0, kColumnWidth, 100000000), false);
        FrameworkElement::RenderRoot(f.panel.get(), surface.gc.get(), wxRect(0, 0, kColumnWidth, kHeight));
    }
    f.lines = 0;
    size_t formats = 0;
    for (TextBlock* block : f.blocks)
        f.lines += block->GetLineCount(), formats += block->GetFormatCount();
    state.counters["formats/round"] = double(formats) / double(state.iterations());
    if (CountWords(f.document.get()) != size_t(kWords) || f.lines == 0)
        state.SkipWithError("the floor's paragraphs were not laid out");
    state.counters["lines"] = double(f.lines);
}

// Five runs each on a machine that may be busy: the medians are compared.
BENCHMARK(BM_Floor_PlainBlocks)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Manuscript_Reload)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

wxIMPLEMENT_APP_NO_MAIN(GuiBenchApp);

int main(int argc, char** argv)
{
    // The pane's markup comes from the build's resources unless the caller names others.
    setenv("QUILLSTONE_RESOURCES", QS_BUILD_RESOURCES, 0);
    if (!StartGuiBench(argc, argv))
        return 0;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("goal: the rebuild at most 1.5 times the floor (floor time / ours at least 0.67)\n");
    const double ratio = reporter.PrintRatio("one-hour manuscript, 9,000 words (medians)",
        "BM_Floor_PlainBlocks/min_time:1.000/repeats:5_median", "BM_Manuscript_Reload/min_time:1.000/repeats:5_median");
    if (ratio > 0)
        std::printf("ours / floor = %.2f\n", 1.0 / ratio);
    if (Built().frame)
        Built().frame->Destroy();
    SettleEvents();
    EndGuiBench();
    return 0;
}
