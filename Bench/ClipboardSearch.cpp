// One keystroke's search of the clip library pane: the library's search of the lower-cased text
// over 20,000 clips in 200 groups into the result collection, against a plain loop that finds
// the lower-cased text in the same names, in the same run (goal: at most twice the loop's time).
#include "RatioReporter.h"

#include "ObjectModel/Elements/Collection.h"
#include "Session/Library/Clipboard.h"
#include "Session/Tracks/Region.h"

#include <benchmark/benchmark.h>

#include <wx/init.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kGroups = 200;
constexpr int kPerGroup = 100;
const char* const kWords[] = { "Morning", "Jingle", "Traffic", "News", "Weather", "Sting", "Bed", "Promo" };

std::string NameOf(int group, int item)
{
    return std::string(kWords[(group + item) % 8]) + " " + kWords[(group * 3 + item) % 8] + " take "
        + std::to_string(group * kPerGroup + item);
}

// The library, filled once.
Clipboard* Library()
{
    static Clipboard* library = [] {
        auto* made = new Clipboard(0);
        for (int g = 0; g < kGroups; ++g) {
            N::Ref<Clipboard::Group> group(new Clipboard::Group(UString(("Group " + std::to_string(g)).c_str())));
            for (int i = 0; i < kPerGroup; ++i) {
                N::Ref<Region> region(new Region(0, UString(NameOf(g, i).c_str()), 1000, 0));
                group->GetItems()->Add(region.get());
            }
            made->GetGroups()->Add(group.get());
        }
        return made;
    }();
    return library;
}

// What a keystroke types: the pane lower-cases the field's text before it searches.
const UString kTyped("Traffic Bed");

void BM_ClipboardSearch_Keystroke(benchmark::State& state)
{
    Clipboard* library = Library();
    N::Ref<N::Collection> results(new N::Collection);
    for (auto _ : state) {
        library->Search(kTyped.Lower(), results.get());
        benchmark::DoNotOptimize(results->GetCount());
    }
    state.counters["found"] = double(results->GetCount());
}
BENCHMARK(BM_ClipboardSearch_Keystroke)->Unit(benchmark::kMicrosecond);

void BM_PlainLoop_FindInNames(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int g = 0; g < kGroups; ++g)
        for (int i = 0; i < kPerGroup; ++i)
            names.push_back(NameOf(g, i));
    std::vector<const std::string*> found;
    for (auto _ : state) {
        std::string text(kTyped.c_str());
        for (char& c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        found.clear();
        for (const std::string& name : names) {
            std::string lower(name);
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            if (lower.find(text) != std::string::npos)
                found.push_back(&name);
        }
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["found"] = double(found.size());
}
BENCHMARK(BM_PlainLoop_FindInNames)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("goal: the library's search at most twice the plain loop's time (ratio at least 0.5)\n");
    reporter.PrintRatio("20,000 clips", "BM_PlainLoop_FindInNames", "BM_ClipboardSearch_Keystroke");
    return 0;
}
