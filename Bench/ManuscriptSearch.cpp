// Searching the manuscript pane of a one-hour session: one transcript of 9,000 words (one every
// 400 ms), 60 speaker blocks of a minute each. Each round is Manuscript::Search for "the" (one
// word, matched inside any word) and for "good morning" (two words across the blank between
// them) over the pane's index of the document's leaves, and the matches' pointers. A second
// measure makes the index stale before each round (as a rebuild or a text edit does), so that
// the round reads every leaf of the document again.
//
// The floor: the same 9,000 words in a plain vector of strings, each lower-cased and scanned
// for the same query (a word containing "the"; a word containing "good" followed by one that
// begins with "morning"). Both sides check their match counts against each other.
#include "GuiBench.h"
#include "RatioReporter.h"

#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Engine/Transport/CommandCenter.h"
#include "ObjectModel/Text/TextElement.h"
#include "Session/Document/Session.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Region.h"
#include "Session/Transcription/Transcription.h"
#include "Transcription/Manuscript/Manuscript.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Document/TextPointer.h"

#include <cctype>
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

const char* const kVocabulary[] = { "The", "radio", "programme", "begins", "with", "an", "interview", "about",
    "music", "and", "the", "city", "where", "our", "producer", "recorded", "voices", "at", "night", "we", "talk",
    "to", "people", "who", "remember", "every", "story", "of", "summer", "Good", "morning", "good", "Morning",
    "goodness", "podcast", "episode", "Theatre", "seconds", "listeners", "microphone" };

struct Pane {
    std::unique_ptr<CommandCenter> hub;
    wxFrame* frame = nullptr;
    Manuscript* pane = nullptr;
    std::vector<std::string> words;
};

// The session: one track, one file with the hour's transcript, one region over it.
Pane& Built()
{
    static Pane* built = [] {
        auto* p = new Pane;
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
        for (int i = 0; i < kWords; ++i) {
            const int ms = i * kWordMs;
            seed = seed * 1664525u + 1013904223u;
            const char* text = kVocabulary[(seed >> 16) % vocabulary];
            if (i > 0)
                paragraph->AddChild(new ::Run(UString(" ")));
            p->words.emplace_back(text);
            auto* word = new Word(UString(text));
            word->SetValue(UString("s"), Ref<Property>(new Property(ms / 1000.0)).get());
            word->SetValue(UString("l"), Ref<Property>(new Property(0.3)).get());
            if (ms % kTurnMs == 0)
                word->SetValue(UString("sp"), Ref<Property>(new Property(ms / kTurnMs % 2 ? "Bob" : "Anna")).get());
            paragraph->AddChild(word);
        }
        transcript->AddChild(paragraph);
        file->SetValue(GetTranscriptionPropertyName(), transcript);
        transcript->Release();
        session->GetTracks()[0]->push_back(new Region(0, file, 0));
        p->hub = std::make_unique<CommandCenter>();
        p->frame = new wxFrame(nullptr, wxID_ANY, "Manuscript", wxDefaultPosition, wxSize(900, 700));
        p->pane = new Manuscript(p->frame, wxSize(900, 700));
        p->pane->Reload();
        return p;
    }();
    return *built;
}

// The floor's count of a query of one word or of two.
size_t FloorCount(const std::vector<std::string>& words, const std::string& first, const std::string& second)
{
    size_t matches = 0;
    std::string lower, previous;
    bool pending = false;
    for (const std::string& word : words) {
        lower.assign(word);
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (second.empty()) {
            matches += lower.find(first) != std::string::npos;
            continue;
        }
        if (pending && lower.compare(0, second.size(), second) == 0) {
            ++matches;
            pending = false;
            continue;
        }
        pending = lower.find(first) != std::string::npos;
    }
    return matches;
}

size_t s_floorThe = 0, s_floorGood = 0;
int s_oursThe = -1, s_oursGood = -1;

void BM_Floor_LowerCaseScan(benchmark::State& state)
{
    const std::vector<std::string>& words = Built().words;
    for (auto _ : state) {
        s_floorThe = FloorCount(words, "the", "");
        s_floorGood = FloorCount(words, "good", "morning");
        benchmark::DoNotOptimize(s_floorThe + s_floorGood);
    }
    state.counters["the"] = double(s_floorThe);
    state.counters["good morning"] = double(s_floorGood);
    if (s_floorThe == 0 || s_floorGood == 0)
        state.SkipWithError("the floor found nothing");
}

void BM_Manuscript_Search(benchmark::State& state)
{
    Pane& p = Built();
    if (!p.pane->GetScript()) {
        state.SkipWithError("the pane's markup has no script (QUILLSTONE_RESOURCES)");
        return;
    }
    for (auto _ : state) {
        s_oursThe = p.pane->Search(UString("the"));
        s_oursGood = p.pane->Search(UString("good morning"));
    }
    state.counters["the"] = double(s_oursThe);
    state.counters["good morning"] = double(s_oursGood);
    if (s_oursThe != int(FloorCount(p.words, "the", "")) || s_oursGood != int(FloorCount(p.words, "good", "morning")))
        state.SkipWithError("the search's match counts differ from the plain scan's");
}

void BM_Manuscript_SearchAfterEdit(benchmark::State& state)
{
    Pane& p = Built();
    if (!p.pane->GetScript()) {
        state.SkipWithError("the pane's markup has no script (QUILLSTONE_RESOURCES)");
        return;
    }
    int the = -1, good = -1;
    for (auto _ : state) {
        TextPointer::NoteTextEdited();
        the = p.pane->Search(UString("the"));
        good = p.pane->Search(UString("good morning"));
    }
    if (the != int(FloorCount(p.words, "the", "")) || good != int(FloorCount(p.words, "good", "morning")))
        state.SkipWithError("the search's match counts differ from the plain scan's");
}

// Five runs each on a machine that may be busy: the medians are compared.
BENCHMARK(BM_Floor_LowerCaseScan)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Manuscript_Search)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Manuscript_SearchAfterEdit)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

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
    std::printf("goal: the search at most 4 times the floor (floor time / ours at least 0.25)\n");
    const double ratio = reporter.PrintRatio("one-hour manuscript, 9,000 words, \"the\" and \"good morning\" (medians)",
        "BM_Floor_LowerCaseScan/min_time:1.000/repeats:5_median", "BM_Manuscript_Search/min_time:1.000/repeats:5_median");
    if (ratio > 0)
        std::printf("ours / floor = %.2f\n", 1.0 / ratio);
    const double afterEdit = reporter.PrintRatio("the same with the index made again each round (medians)",
        "BM_Floor_LowerCaseScan/min_time:1.000/repeats:5_median",
        "BM_Manuscript_SearchAfterEdit/min_time:1.000/repeats:5_median");
    if (afterEdit > 0)
        std::printf("ours after an edit / floor = %.2f\n", 1.0 / afterEdit);
    if (Built().frame)
        Built().frame->Destroy();
    SettleEvents();
    EndGuiBench();
    return 0;
}
