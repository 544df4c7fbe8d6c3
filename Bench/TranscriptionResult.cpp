// Reading a three-hour transcription result of the segments form (about 30,000 words, made
// here) into a transcript, against parsing the same text with the JSON reader alone, the floor
// the result reader cannot go under. Both outputs are checked: the word count and the first
// and last words. Goal: the result reader at most twice the bare parse (a ratio of at least
// 0.5); the transcription dialog runs it on the UI thread.
#include "RatioReporter.h"

#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Collection.h"
#include "Session/Transcription/Transcription.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <wx/init.h>
#include <wx/log.h>

namespace {

constexpr int kWords = 30000;
constexpr int kWordsPerSegment = 20;

const char* const kVocabulary[] = { "good", "morning", "and", "welcome", "to", "the", "programme", "today",
    "we", "talk", "about", "radio", "with", "our", "guests", "from", "London", "weather", "news", "later" };

std::string WordText(int i) { return kVocabulary[i % std::size(kVocabulary)] + std::to_string(i % 7); }

const std::string& ResultText()
{
    static const std::string text = [] {
        std::string s = "{\"segments\":[";
        const double step = 3 * 3600.0 / kWords; // 0.36 s a word
        char number[64];
        for (int i = 0; i < kWords; ++i) {
            if (i % kWordsPerSegment == 0)
                s += i == 0 ? "{\"id\":0,\"words\":[" : "]},{\"id\":" + std::to_string(i / kWordsPerSegment) + ",\"words\":[";
            else
                s += ",";
            std::snprintf(number, sizeof number, "\"start\":%.3f,\"end\":%.3f", i * step, i * step + 0.3);
            s += "{\"text\":\"" + WordText(i) + "\"," + number + ",\"probability\":0.93}";
        }
        s += "]}],\"language\":\"en\"}";
        return s;
    }();
    return text;
}

// The count, first and last text of the words of a transcript.
bool CheckWords(Transcription* transcript, benchmark::State& state)
{
    N::Collection* items = Transcription::GetItems(transcript);
    size_t count = 0;
    UString first, last;
    for (size_t i = 0; items && i < items->GetCount(); ++i)
        if (items->Item(i)->GetType() == GetWordType()) {
            last = TextElement::GetText(static_cast<N::Element*>(items->Item(i)));
            if (count++ == 0)
                first = last;
        }
    if (count != size_t(kWords) || first != WordText(0).c_str() || last != WordText(kWords - 1).c_str()) {
        state.SkipWithError("the result reader lost words");
        return false;
    }
    return true;
}

void BM_ParseResult(benchmark::State& state)
{
    const UString text(ResultText().c_str(), ResultText().size());
    for (auto _ : state) {
        N::Ref<Transcription> transcript(new Transcription(nullptr));
        if (!transcript->ParseResult(text, false) || !CheckWords(transcript.get(), state))
            break;
    }
}

void BM_ParseJson(benchmark::State& state)
{
    const UString text(ResultText().c_str(), ResultText().size());
    for (auto _ : state) {
        N::Ref<N::Property> root(ParseJson(text));
        auto* object = dynamic_cast<N::Element*>(root.get());
        auto* segments = object ? dynamic_cast<N::Collection*>(object->GetLocalValue(UString("segments"))) : nullptr;
        if (!segments || segments->GetCount() != size_t(kWords / kWordsPerSegment)) {
            state.SkipWithError("the JSON reader lost segments");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_ParseResult)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ParseJson)->Unit(benchmark::kMillisecond)->Repetitions(5); // the floor

int main(int argc, char** argv)
{
    wxInitializer wx;
    wxLogNull quiet;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("result: %zu bytes, %d words\n", ResultText().size(), kWords);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("goal: the result reader within 2 times the bare JSON parse (ratio at least 0.5)\n");
    reporter.PrintRatio("three-hour segments result (medians)", "BM_ParseJson/repeats:5_median",
        "BM_ParseResult/repeats:5_median");
    benchmark::Shutdown();
    return 0;
}
