// Preparing audio for the transcription service: a ten-minute 48 kHz stereo 16-bit file as one
// job, mixed to mono and converted to 16 kHz 16-bit, written to disk, against
// `sox in.wav -r 16000 -c 1 -b 16 out.wav`. Each side writes its own output inside the timed loop;
// both outputs are checked with soxi afterwards, and everything written is removed.
#include "RatioReporter.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Session/Document/Session.h"
#include "Transcription/Dialog/TranscriptionWork.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string g_folder;
std::string g_input;
AudioFile* g_file = nullptr;

// Runs the command through the shell and gathers its standard output whole. A command that prints
// nothing, or a pipe that cannot be opened, gives an empty string, which the format check in main
// then counts as a mismatch.
std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

void BM_Prepare10MinStereo48k_Ours(benchmark::State& state)
{
    const std::string output = g_folder + "/ours.wav";
    // The job list, the preparation and the run flag are made anew in each pass, so a pass starts
    // from the audio file and overwrites the same ours.wav. The job's 600000 matches the 600
    // seconds that main synthesises, counted in milliseconds.
    for (auto _ : state) {
        auto jobs = std::make_shared<TranscriptionWork::JobList>(
            TranscriptionWork::JobList { { g_file, 0, 600000, 0 } });
        TranscriptionWork::AudioPreparation preparation(jobs, 0, 1, UString(output.c_str()));
        std::atomic<bool> run { true };
        if (!preparation.Run(run))
            state.SkipWithError("the preparation failed");
    }
}

void BM_Prepare10MinStereo48k_sox(benchmark::State& state)
{
    // The command is built once, outside the loop; the start of the shell and of sox is part of
    // the measured time.
    const std::string command = "sox '" + g_input + "' -r 16000 -c 1 -b 16 '" + g_folder + "/sox.wav'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("sox failed");
}

// Real time is needed for a fair ratio: sox works in a child process, whose processor time is not
// counted as this thread's.
BENCHMARK(BM_Prepare10MinStereo48k_Ours)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_Prepare10MinStereo48k_sox)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (std::system("command -v sox >/dev/null 2>&1 && command -v soxi >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "sox and soxi are needed\n");
        return 1;
    }
    // mkdtemp writes the unique name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/qs-bench-transcription-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    g_folder = folder;
    g_input = g_folder + "/in.wav";
    // Speech-like noise without dither, the same samples every run.
    if (std::system(("sox -R -D -n -r 48000 -c 2 -b 16 '" + g_input + "' synth 600 pinknoise tremolo 3.5 90 gain -n -3")
                        .c_str())
        != 0)
        return 1;
    Session::SetCurrentSampleRate(48000);
    g_file = new AudioFile(UString(g_input.c_str()), 0, 2);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int result = 0;
    // The files checked are those left by the last pass of each benchmark, so this has to come
    // after the run and before the folder is removed.
    for (const char* name : { "ours.wav", "sox.wav" }) {
        const std::string path = g_folder + "/" + name;
        const std::string format = Output("soxi -r '" + path + "'") + Output("soxi -c '" + path + "'")
            + Output("soxi -b '" + path + "'") + Output("soxi -s '" + path + "'");
        std::printf("%s: rate, channels, bits, samples: %s", name, format.c_str());
        // soxi prints one value a line, in the order asked for above. 600 s at 16000 Hz is 9600000
        // samples; one sample more or less fails the check and makes the exit code 1.
        if (format != "16000\n1\n16\n9600000\n") {
            std::printf("  not 16000 Hz mono 16-bit of 9600000 samples\n");
            result = 1;
        }
    }
    reporter.PrintRatio("preparing ten minutes of 48 kHz stereo", "BM_Prepare10MinStereo48k_sox",
        "BM_Prepare10MinStereo48k_Ours");
    g_file->Release();
    std::filesystem::remove_all(g_folder);
    benchmark::Shutdown();
    return result;
}
