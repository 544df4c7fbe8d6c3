// Reading a layout document of about 20,000 elements (nested grids, styles with setters,
// bindings, static and theme resources, simple values as elements) with the markup reader,
// against expat parsing the same bytes with empty handlers, the floor no reader of the document
// can go below. Both read from memory in the 2048-byte blocks of the program's parser classes.
// Goal: the reader within 4 times the floor (a ratio of at least 0.25).
#include "LayoutDocument.h"
#include "RatioReporter.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include "UI/Controls/Markup/XamlParser.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <expat.h>
#include <string>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

namespace {

using BenchLayout::Document;
using BenchLayout::kGroups;
using BenchLayout::LayoutDocument;

bool g_failed = false; // a check of either side failed: the program ends non-zero

void Fail(benchmark::State& state, const char* why)
{
    state.SkipWithError(why);
    g_failed = true;
}

void BM_XamlParser(benchmark::State& state)
{
    const Document& d = LayoutDocument();
    size_t groups = 0;
    for (auto _ : state) {
        {
            wxMemoryInputStream in(d.bytes.data(), d.bytes.size());
            XamlParser parser;
            if (!parser.ParseStream(in) || !parser.GetRoot()) {
                Fail(state, "parse failed");
                break;
            }
            // The root's children: the groups, all read.
            N::Collection* children = parser.GetRoot()->GetChildren();
            groups = children ? children->GetCount() : 0;
        }
        // The bindings that waited for a data context in the tree just released leave the bind
        // engine's list, as the next data context change would drop them, so that every
        // iteration starts from the same state.
        state.PauseTiming();
        DataBindEngine::CommitAll(nullptr);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.bytes.size()));
    state.counters["elements"] = double(d.elements);
    if (groups != size_t(kGroups))
        Fail(state, "the tree lacks groups");
}

// The first data context after loading: the document read outside the timing, then the one
// commit that offers the root's data context to every binding that waited for one.
void BM_XamlParserFirstCommit(benchmark::State& state)
{
    const Document& d = LayoutDocument();
    size_t waiting = 0;
    size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        wxMemoryInputStream in(d.bytes.data(), d.bytes.size());
        auto* parser = new XamlParser;
        if (!parser->ParseStream(in) || !parser->GetRoot()) {
            delete parser;
            state.ResumeTiming();
            Fail(state, "parse failed");
            break;
        }
        N::Ref<N::Element> root = N::Ref<N::Element>::Share(parser->GetRoot());
        N::Ref<N::Element> context(new N::Element(UString("Context")));
        root->SetValue(UString("DataContext"), context.get());
        waiting = DataBindEngine::Get()->GetWaitingCount();
        state.ResumeTiming();

        DataBindEngine::CommitAll(root.get());

        state.PauseTiming();
        left = DataBindEngine::Get()->GetWaitingCount();
        delete parser;
        root.Reset();
        DataBindEngine::CommitAll(nullptr);
        state.ResumeTiming();
    }
    state.counters["waiting"] = double(waiting);
    if (waiting < size_t(kGroups) * 20 || left != 0)
        Fail(state, "the bindings did not wait or did not all commit");
}

// The floor: expat with handlers that do nothing but count the starts, so the document is known
// whole, over the same bytes in the same blocks.
void BM_ExpatEmptyHandlers(benchmark::State& state)
{
    const Document& d = LayoutDocument();
    struct Handlers {
        static void Start(void* data, const XML_Char*, const XML_Char**) { ++*static_cast<size_t*>(data); }
        static void End(void*, const XML_Char*) { }
        static void Text(void*, const XML_Char*, int) { }
    };
    size_t elements = 0;
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        elements = 0;
        XML_SetUserData(parser, &elements);
        XML_SetElementHandler(parser, &Handlers::Start, &Handlers::End);
        XML_SetCharacterDataHandler(parser, &Handlers::Text);
        bool ok = true;
        for (size_t at = 0; ok && at < d.bytes.size(); at += 2048) {
            const size_t n = std::min<size_t>(2048, d.bytes.size() - at);
            ok = XML_Parse(parser, d.bytes.data() + at, int(n), at + n >= d.bytes.size()) == XML_STATUS_OK;
        }
        XML_ParserFree(parser);
        if (!ok) {
            Fail(state, "parse failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.bytes.size()));
    state.counters["elements"] = double(elements);
    // The property elements ("Grid.Resources") are XML elements too.
    if (elements < d.elements)
        Fail(state, "the document lacks elements");
}

} // namespace

BENCHMARK(BM_XamlParser)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_XamlParserFirstCommit)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ExpatEmptyHandlers)->Unit(benchmark::kMillisecond)->Repetitions(5); // the floor

int main(int argc, char** argv)
{
    wxInitializer wx;
    wxLogNull quiet;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("document: %zu bytes, %zu elements\n", LayoutDocument().bytes.size(), LayoutDocument().elements);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("goal: the markup reader within 4 times expat's floor (ratio at least 0.25)\n");
    reporter.PrintRatio("20,000-element layout (medians)", "BM_ExpatEmptyHandlers/repeats:5_median",
        "BM_XamlParser/repeats:5_median");
    std::printf("first commit after the read (median): %.2f ms, beside the read's %.2f ms\n",
        reporter.Time("BM_XamlParserFirstCommit/repeats:5_median"),
        reporter.Time("BM_XamlParser/repeats:5_median"));
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
