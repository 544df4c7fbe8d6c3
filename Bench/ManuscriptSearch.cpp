// Searching the manuscript pane of a one-hour session: one transcript of 9,000 words (one every
// 400 ms), 60 speaker blocks of a minute each. Each round is Manuscript::Search for "the" (one
// word, matched inside any word) and for "good morning" (two words across the blank between
// them) over the pane's index of the document's leaves, and the matches' pointers. The index is
// measured as a search finds it:
// - standing: nothing changed since the last search;
// - after a rebuild (which every commit, undo, break and speaker change ends in), the document
//   and its index made again before each round, outside the timed part;
// - after a keystroke of an open text edit, typed or deleted before each round;
// - after a keystroke typed into (or deleted from) the pane's search box before each round, as
//   a user types a query: an edit of another text, which keeps the index;
// - after a text edit of unknown text, when the search walks every leaf of the document again.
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
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/TextCompositionManager.h"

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
    "music", "and", "the", "city", "where", "our", "producer", "recorded", "voices", "at", "night", "we",
    "talk", "to", "people", "who", "remember", "every", "story", "of", "summer", "Good", "morning", "good",
    "Morning", "goodness", "podcast", "episode", "Theatre", "seconds", "listeners", "microphone" };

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
                word->SetValue(
                    UString("sp"), Ref<Property>(new Property(ms / kTurnMs % 2 ? "Bob" : "Anna")).get());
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

// The built pane, or none with the benchmark marked skipped when its markup has no script.
Pane* ScriptedPane(benchmark::State& state)
{
    Pane& p = Built();
    if (p.pane->GetScript())
        return &p;
    state.SkipWithError("the pane's markup has no script (QUILLSTONE_RESOURCES)");
    return nullptr;
}

// One round of both queries.
void SearchBoth(Pane& p, int& the, int& good)
{
    the = p.pane->Search(UString("the"));
    good = p.pane->Search(UString("good morning"));
}

// Marks the benchmark skipped unless both counts are those of the plain scan.
void CheckCounts(benchmark::State& state, const Pane& p, int the, int good)
{
    if (the != int(FloorCount(p.words, "the", "")) || good != int(FloorCount(p.words, "good", "morning")))
        state.SkipWithError("the search's match counts differ from the plain scan's");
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
    Pane* scripted = ScriptedPane(state);
    if (!scripted)
        return;
    Pane& p = *scripted;
    for (auto _ : state)
        SearchBoth(p, s_oursThe, s_oursGood);
    state.counters["the"] = double(s_oursThe);
    state.counters["good morning"] = double(s_oursGood);
    CheckCounts(state, p, s_oursThe, s_oursGood);
}

void BM_Manuscript_SearchAfterRebuild(benchmark::State& state)
{
    Pane* scripted = ScriptedPane(state);
    if (!scripted)
        return;
    Pane& p = *scripted;
    int the = -1, good = -1;
    for (auto _ : state) {
        state.PauseTiming();
        p.pane->Reload();
        state.ResumeTiming();
        SearchBoth(p, the, good);
    }
    CheckCounts(state, p, the, good);
}

void BM_Manuscript_SearchAfterEdit(benchmark::State& state)
{
    Pane* scripted = ScriptedPane(state);
    if (!scripted)
        return;
    Pane& p = *scripted;
    // An edit of the current word with the caret at its end: an "x" typed there and deleted
    // again by turns, which keeps every match of both queries.
    if (!p.pane->BeginTextEdit()) {
        state.SkipWithError("no edit began on the current word");
        return;
    }
    p.pane->GetScript()->GetSelection()->Select(p.pane->GetEditEnd());
    int the = -1, good = -1;
    bool typed = false;
    for (auto _ : state) {
        state.PauseTiming();
        const bool edited = typed ? p.pane->EditText(UString(), -1) : p.pane->EditText(UString("x"), 0);
        typed = !typed;
        state.ResumeTiming();
        if (!edited) {
            state.SkipWithError("the keystroke changed nothing");
            break;
        }
        SearchBoth(p, the, good);
    }
    p.pane->EndTextEdit(true);
    p.pane->Reload();
    CheckCounts(state, p, the, good);
}

void BM_Manuscript_SearchAfterSearchBoxKeystroke(benchmark::State& state)
{
    Pane* scripted = ScriptedPane(state);
    if (!scripted)
        return;
    Pane& p = *scripted;
    const Property name("Search");
    auto* box = dynamic_cast<UIElement*>(p.pane->GetContent()->FindElement(UString("x:Name"), &name, true));
    if (!box) {
        state.SkipWithError("the pane has no search box");
        return;
    }
    // The box takes the focus and its inner text box once the pane is shown and laid out.
    p.frame->Show();
    SettleEvents(20, 10);
    Keyboard::Focus(box);
    SettleEvents();
    // An "x" typed and taken back by Backspace by turns.
    int the = -1, good = -1;
    bool typed = false;
    for (auto _ : state) {
        state.PauseTiming();
        const uint64_t edits = TextPointer::GetTextEditCount();
        if (typed)
            Keyboard::ProcessKeyEvent(new KeyEventArgs(&Keyboard::KeyDownEvent, 8));
        else
            Keyboard::ProcessKeyEvent(new TextCompositionEventArgs(UString("x")));
        typed = !typed;
        const bool edited = TextPointer::GetTextEditCount() != edits;
        state.ResumeTiming();
        if (!edited) {
            state.SkipWithError("the keystroke edited no text");
            break;
        }
        SearchBoth(p, the, good);
    }
    Keyboard::Focus(nullptr);
    p.frame->Hide();
    SettleEvents();
    CheckCounts(state, p, the, good);
}

void BM_Manuscript_SearchAfterOtherEdit(benchmark::State& state)
{
    Pane* scripted = ScriptedPane(state);
    if (!scripted)
        return;
    Pane& p = *scripted;
    int the = -1, good = -1;
    for (auto _ : state) {
        TextPointer::NoteTextEdited();
        SearchBoth(p, the, good);
    }
    CheckCounts(state, p, the, good);
}

// Five runs each on a machine that may be busy: the medians are compared.
BENCHMARK(BM_Floor_LowerCaseScan)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Manuscript_Search)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// A rebuild of the hour takes far longer than a search: a fixed number of rounds. The edit's
// rounds are fixed too, since each keystroke stays in the edit's history until it ends.
BENCHMARK(BM_Manuscript_SearchAfterRebuild)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(40)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Manuscript_SearchAfterEdit)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(400)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Manuscript_SearchAfterSearchBoxKeystroke)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Manuscript_SearchAfterOtherEdit)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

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
    const double ratio
        = reporter.PrintRatio("one-hour manuscript, 9,000 words, \"the\" and \"good morning\" (medians)",
            "BM_Floor_LowerCaseScan/min_time:1.000/repeats:5_median",
            "BM_Manuscript_Search/min_time:1.000/repeats:5_median");
    if (ratio > 0)
        std::printf("ours / floor = %.2f\n", 1.0 / ratio);
    const struct {
        const char* what;
        const char* name;
        const char* line;
    } measures[] = {
        { "the same on the index made by a rebuild before each round (medians)",
            "BM_Manuscript_SearchAfterRebuild/iterations:40/repeats:5_median",
            "ours after a rebuild / floor" },
        { "the same after a keystroke of an open edit before each round (medians)",
            "BM_Manuscript_SearchAfterEdit/iterations:400/repeats:5_median",
            "ours after a keystroke / floor" },
        { "the same after a keystroke in the search box before each round (medians)",
            "BM_Manuscript_SearchAfterSearchBoxKeystroke/min_time:1.000/repeats:5_median",
            "ours after a search box keystroke / floor" },
        { "the same after an edit of unknown text, the whole document walked again (medians)",
            "BM_Manuscript_SearchAfterOtherEdit/min_time:1.000/repeats:5_median",
            "ours after an edit of unknown text / floor" },
    };
    for (const auto& measure : measures) {
        const double other = reporter.PrintRatio(
            measure.what, "BM_Floor_LowerCaseScan/min_time:1.000/repeats:5_median", measure.name);
        if (other > 0)
            std::printf("%s = %.2f\n", measure.line, 1.0 / other);
    }
    if (Built().frame)
        Built().frame->Destroy();
    SettleEvents();
    EndGuiBench();
    return 0;
}
