// A two-minute spoken programme (espeak-ng, 16 kHz through sox, made once here) transcribed
// through the program's exchange with the service (launch, language, request, result), against
// pocketsphinx_continuous with the same model on the same file. Both are timed whole, from the
// start of the process to the last word, and scored against the text. Printed: each real-time
// factor (time / audio length), each word error rate, and the ratio of the reference's time to
// ours. Goal: a ratio of at least 0.9.
#include "RatioReporter.h"

#include "ObjectModel/Elements/Collection.h"
#include "Session/Transcription/Transcription.h"
#include "Transcription/Service/TranscriptionService.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/init.h>
#include <wx/log.h>

namespace {

// The three passages have 27, 27 and 22 words, 76 in all. Spoken three times over they make 228
// words, which at the 130 words a minute asked of espeak-ng is about 105 seconds, plus the gaps
// between words.
const char* const kPassages[] = {
    "Good morning and welcome to the morning show. Today we talk about the weather and the traffic on the roads "
    "and the football results from last night.",
    "After the news we have a guest in the studio who will tell us about the new library in the centre of the "
    "town. Stay with us.",
    "The weather will be dry and sunny tomorrow, with some rain in the north later in the week. Thank you for "
    "listening.",
};

// The fields are filled in order as the making goes on, so they tell how far it got: an empty
// folder means that no folder was made, and seconds stays 0 when the speech or its conversion
// failed. The benchmarks test seconds, the clean-up in main tests folder.
struct Programme {
    std::string folder;
    std::string wav;
    std::string text;
    double seconds = 0;
};

std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

const Programme& TheProgramme()
{
    // Made on the first call and kept for the whole run. The first call is the printf in main,
    // before the benchmarks start, so the speech synthesis is not part of a measured time.
    static const Programme programme = [] {
        Programme p;
        char folder[] = "/tmp/qs-bench-speech-XXXXXX";
        if (!mkdtemp(folder))
            return p; // no programme: the benchmarks report it
        p.folder = folder;
        // About two minutes: the passages again and again.
        for (int i = 0; i < 3; ++i)
            for (const char* passage : kPassages)
                p.text += std::string(passage) + " ";
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // espeak-ng opens the file.
        std::ofstream(p.folder + "/programme.txt") << p.text;
        p.wav = p.folder + "/programme.wav";
        const std::string make = "espeak-ng -v en-us+m1 -s 130 -g 6 -w '" + p.folder + "/spoken.wav' -f '" + p.folder
            + "/programme.txt' && sox '" + p.folder + "/spoken.wav' -r 16000 -c 1 -b 16 '" + p.wav + "'";
        // The && in the command gives success only if both tools succeed. atof turns an empty
        // answer from soxi into 0, which counts as no programme.
        if (std::system(make.c_str()) == 0)
            p.seconds = std::atof(Output("soxi -D '" + p.wav + "'").c_str());
        return p;
    }();
    return programme;
}

// Splits a text into lower-case words of letters and apostrophes; everything else separates, so
// case and punctuation do not count as errors. "Stay with us." gives stay, with, us.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    // The added space closes a last word that ends with the text. The casts to unsigned char are
    // needed because isalpha and tolower are undefined for negative values.
    for (char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') {
            word += char(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// Word error rate: the least number of inserted, dropped and replaced words that turns one text
// into the other, divided by the words of the reference. "stay us" heard for "stay with us" is one
// dropped word of three, 0.333. Nothing heard gives 1.0, and many extra words can take the rate
// above 1.
double ErrorRate(const std::string& heard)
{
    const std::vector<std::string> reference = Words(TheProgramme().text);
    const std::vector<std::string> words = Words(heard);
    // One row of the edit-distance table is kept at a time. Before round i, row[j] holds the
    // distance between the first i - 1 reference words and the first j heard words; the start row
    // is j, since all j heard words are then extra.
    std::vector<size_t> row(words.size() + 1);
    for (size_t j = 0; j <= words.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= reference.size(); ++i) {
        std::vector<size_t> next(words.size() + 1);
        next[0] = i;
        // The three candidates are a reference word that was dropped, a heard word that was added,
        // and a match (cost 0) or replacement (cost 1).
        for (size_t j = 1; j <= words.size(); ++j)
            next[j] = std::min({ row[j] + 1, next[j - 1] + 1, row[j - 1] + (reference[i - 1] != words[j - 1]) });
        row = next;
    }
    return reference.empty() ? 1.0 : double(row[words.size()]) / double(reference.size());
}

// The dialog's timer: the language wait counts its ticks.
void Tick() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

// One whole run through the exchange: a new block and service, the language, the file, the
// result; the service quits at the end.
std::string TranscribeThroughService(std::string& failure)
{
    TranscriptionService& service = TranscriptionService::Get();
    // The process id in the name keeps two benchmark processes running at the same time from using
    // the same block.
    service.SetBlockName("/QuillyTranscriptionBench-" + std::to_string(getpid()));
    UString message;
    if (!service.OpenSharedMemory() || service.GetServiceFolder().IsEmpty() || !service.EnsureService(message)) {
        failure = "the service could not be started";
        return std::string();
    }
    std::string result;
    if (service.StartLanguage(service.GetServiceFolder() + "en", message)) {
        // Declared outside the loop because the count has to carry over from one wait to the next.
        int ticks = 0;
        TranscriptionService::LanguageWait wait;
        while ((wait = service.WaitForLanguage(ticks, message)) == TranscriptionService::LanguageWait::Waiting)
            Tick();
        // The end of the wait is not enough to go on: a failure is also asked for before any audio
        // is sent.
        if (wait == TranscriptionService::LanguageWait::GaveUp
            || service.TakeFailure(true, message) != TranscriptionService::Failure::None) {
            failure = "the service did not take the language";
            service.CloseSharedMemory();
            return std::string();
        }
    }
    if (service.SendAudio(UString(TheProgramme().wav.c_str()), UString("{}"))) {
        // The result is asked for before the failure, so a result that is there ends the loop at
        // once. With a look every 200 ms, a result can be noticed up to 0.2 s late, which on a 120
        // s programme adds at most about 0.002 to the real-time factor.
        while (!service.TakeResult(result)) {
            if (service.TakeFailure(true, message) != TranscriptionService::Failure::None) {
                failure = "the service failed";
                break;
            }
            Tick();
        }
    }
    // The result is already in a local string here, so the parsing below does not need the shared
    // block.
    service.CloseSharedMemory();
    N::Ref<Transcription> transcript(new Transcription(nullptr));
    transcript->ParseResult(UString(result.c_str(), result.size()), false);
    return TextElement::GetText(transcript.get()).c_str();
}

// -1 means not scored yet; a real rate is 0 or more. A service run that fails returns before its
// rate is set.
double g_ourRate = -1;
double g_referenceRate = -1;

void BM_Service(benchmark::State& state)
{
    if (TheProgramme().seconds <= 0) {
        state.SkipWithError("no programme (espeak-ng and sox are needed)");
        return;
    }
    for (auto _ : state) {
        std::string failure;
        const std::string text = TranscribeThroughService(failure);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
        g_ourRate = ErrorRate(text);
    }
    state.counters["wer"] = g_ourRate;
}

void BM_PocketsphinxContinuous(benchmark::State& state)
{
    if (TheProgramme().seconds <= 0) {
        state.SkipWithError("no programme (espeak-ng and sox are needed)");
        return;
    }
    for (auto _ : state) {
        // Output returns only when the process has closed its output and ended, so the whole run
        // is timed, model loading included. The log is discarded to leave the recognised words
        // alone in the text to be scored.
        const std::string text = Output("pocketsphinx_continuous -infile '" + TheProgramme().wav + "' -logfn /dev/null 2>/dev/null");
        g_referenceRate = ErrorRate(text);
    }
    state.counters["wer"] = g_referenceRate;
}

} // namespace

// One iteration is one whole run. Real time is needed because this thread mostly sleeps or waits
// on a pipe while the recognition runs, and its processor time would show almost nothing.
BENCHMARK(BM_Service)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PocketsphinxContinuous)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime(); // the reference

int main(int argc, char** argv)
{
    wxInitializer wx;
    wxLogNull quiet;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("programme: %.1f s, %zu words\n", TheProgramme().seconds, Words(TheProgramme().text).size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Time("BM_Service");
    const double theirs = reporter.Time("BM_PocketsphinxContinuous");
    // Guards the divisions below and leaves the comparison out unless both sides have a time. A
    // 120 s programme done in 30 s has a real-time factor of 0.25.
    if (TheProgramme().seconds > 0 && ours > 0 && theirs > 0) {
        std::printf("real-time factor: service %.3f (word error rate %.3f), pocketsphinx_continuous %.3f "
                    "(word error rate %.3f)\n",
            ours / TheProgramme().seconds, g_ourRate, theirs / TheProgramme().seconds, g_referenceRate);
        std::printf("goal: a ratio of at least 0.9\n");
        reporter.PrintRatio("two-minute programme, whole runs", "BM_PocketsphinxContinuous", "BM_Service");
    }
    // Both benchmarks and the lines above read the programme, so its folder goes last. It is
    // removed even if the speech could not be made, as long as the folder itself was.
    if (!TheProgramme().folder.empty())
        std::filesystem::remove_all(TheProgramme().folder);
    benchmark::Shutdown();
    return 0;
}
