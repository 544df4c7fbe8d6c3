// The same 20,000-element layout as the markup reader's benchmark, read as binary markup by
// BamlReader and as text by XamlParser in one run. The binary form is written once from the text
// reader's tree; both trees are checked to hold the same elements in the same places (their
// element outlines equal: the binary grammar keeps a nested RelativeSource as text, so the
// property dumps differ there by design). Goal: the binary read at least as fast as the text
// read (a ratio of at least 1).
#include "LayoutDocument.h"
#include "RatioReporter.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include "UI/Controls/Markup/BamlReader.h"
#include "UI/Controls/Markup/BamlWriter.h"
#include "UI/Controls/Markup/XamlParser.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

namespace {

using BenchLayout::LayoutDocument;

bool g_failed = false;

void Fail(benchmark::State& state, const char* why)
{
    state.SkipWithError(why);
    g_failed = true;
}

// Type names in tree order, through "Children" and "Child".
void Outline(const N::Element* element, std::string& out)
{
    out += element->GetTypeName().c_str();
    if (const N::Collection* children = element->GetChildren()) {
        out += '[';
        for (size_t i = 0; i < children->GetCount(); ++i)
            if (auto* child = dynamic_cast<const N::Element*>(children->Item(i)))
                Outline(child, out);
        out += ']';
    } else if (auto* child = dynamic_cast<const N::Element*>(element->GetValue(N::Names::Child()))) {
        out += '(';
        Outline(child, out);
        out += ')';
    }
    out += ' ';
}

struct Binary {
    std::string bytes;
    std::string outline; // of the text reader's tree
};

const Binary& BinaryDocument()
{
    static const Binary binary = [] {
        Binary b;
        const std::string& text = LayoutDocument().bytes;
        wxMemoryInputStream in(text.data(), text.size());
        XamlParser parser;
        if (!parser.ParseStream(in) || !parser.GetRoot())
            return b;
        wxMemoryOutputStream out;
        BamlWriter writer(&out);
        if (!writer.WriteElement(parser.GetRoot()))
            return b;
        b.bytes.resize(size_t(out.GetLength()));
        out.CopyTo(b.bytes.data(), b.bytes.size());
        Outline(parser.GetRoot(), b.outline);
        DataBindEngine::CommitAll(nullptr);
        return b;
    }();
    return binary;
}

void BM_BamlReader(benchmark::State& state)
{
    const Binary& b = BinaryDocument();
    if (b.bytes.empty()) {
        Fail(state, "the binary document could not be written");
        return;
    }
    std::string outline;
    for (auto _ : state) {
        {
            wxMemoryInputStream in(b.bytes.data(), b.bytes.size());
            BamlReader reader(&in);
            if (!reader.GetRoot()) {
                Fail(state, "read failed");
                break;
            }
            if (outline.empty()) {
                state.PauseTiming();
                Outline(reader.GetRoot(), outline);
                state.ResumeTiming();
            }
        }
        state.PauseTiming();
        DataBindEngine::CommitAll(nullptr);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.bytes.size()));
    if (outline != b.outline)
        Fail(state, "the binary tree differs from the text reader's");
}

void BM_XamlParserText(benchmark::State& state)
{
    const std::string& text = LayoutDocument().bytes;
    for (auto _ : state) {
        {
            wxMemoryInputStream in(text.data(), text.size());
            XamlParser parser;
            if (!parser.ParseStream(in) || !parser.GetRoot()) {
                Fail(state, "parse failed");
                break;
            }
        }
        state.PauseTiming();
        DataBindEngine::CommitAll(nullptr);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

} // namespace

BENCHMARK(BM_BamlReader)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_XamlParserText)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv)
{
    wxInitializer wx;
    wxLogNull quiet;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("layout: %zu bytes of text, %zu bytes binary, %zu elements\n", LayoutDocument().bytes.size(),
        BinaryDocument().bytes.size(), LayoutDocument().elements);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("goal: the binary read at least as fast as the text read (ratio at least 1)\n");
    reporter.PrintRatio("20,000-element layout (medians)", "BM_XamlParserText/repeats:5_median",
        "BM_BamlReader/repeats:5_median");
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
