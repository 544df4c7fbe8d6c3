// The transcription service program from outside: espeak-ng speaks a passage of radio speech,
// sox makes it 16 kHz, and qs-transcribe-probe transcribes it through the program's exchange
// with the service. Its words are scored against the passage and against
// pocketsphinx_continuous with the same model on the same file. sox runs without dither, so every
// run scores the same samples.
#include "Transcription/Service/TranscriptionBlock.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(QS_TRANSCRIBE_PROBE) && defined(QS_TRANSCRIPTION_SERVER_DIR)

namespace {

// More than 10 seconds of speech and 54 words. The word "library" is looked for in a later test,
// so it has to stay in the text.
const char* const kPassage
    = "Good morning and welcome to the morning show. Today we talk about the weather and the traffic on the "
      "roads and the football results from last night. After the news we have a guest in the studio who will "
      "tell us about the new library in the centre of the town. Stay with us.";

bool Have(const char* program) { return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0; }

// Returns the command's standard output once it has ended. status gets the exit code, or -1 if a
// signal ended the command; it is left as it was if the pipe could not be opened.
std::string Output(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int code = pclose(pipe);
    if (status)
        *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    return out;
}

// Lower-case words of letters and apostrophes, so that case and punctuation do not count as
// errors: "Stay with us." gives stay, with, us.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, which would otherwise not be pushed.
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

// Word error rate: the fewest insertions, deletions and substitutions that turn one list into the
// other, divided by the reference's length. For "a b c" heard as "a c" it is 1 / 3. It can exceed
// 1 when many extra words are heard, and the reference must not be empty.
double ErrorRate(const std::vector<std::string>& reference, const std::vector<std::string>& heard)
{
    // row[j] is the distance between the reference words taken so far and the first j heard words.
    // With no reference words yet, that is j insertions.
    std::vector<size_t> row(heard.size() + 1);
    for (size_t j = 0; j <= heard.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= reference.size(); ++i) {
        std::vector<size_t> next(heard.size() + 1);
        next[0] = i;
        // The three choices are a reference word that was missed, an extra heard word, and a pair
        // that costs 0 if equal and 1 if not.
        for (size_t j = 1; j <= heard.size(); ++j)
            next[j] = std::min({ row[j] + 1, next[j - 1] + 1, row[j - 1] + (reference[i - 1] != heard[j - 1]) });
        row = next;
    }
    return double(row[heard.size()]) / double(reference.size());
}

// Whether a process still runs whose environment names the block (the service of this test).
bool ServiceRuns(const std::string& block)
{
    bool found = false;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])) || atoi(entry->d_name) == getpid())
            continue;
        std::ifstream status(std::string("/proc/") + entry->d_name + "/stat");
        std::string stat;
        std::getline(status, stat);
        // The kernel cuts a process name to 15 characters, hence the short form. A zombie (state
        // Z) has ended and is just not reaped yet, so it does not count as running.
        if (stat.find("(TranscriptionSe") == std::string::npos || stat.find(") Z") != std::string::npos)
            continue;
        // This file shows the environment a process was started with. The service inherits the
        // variable that SetUp sets.
        std::ifstream environ(std::string("/proc/") + entry->d_name + "/environ");
        std::stringstream text;
        text << environ.rdbuf();
        if (text.str().find("QS_TRANSCRIPTION_BLOCK=" + block) != std::string::npos)
            found = true;
    }
    if (proc)
        closedir(proc);
    return found;
}

// Polls up to 1000 times, 10 ms apart, so a condition that fails costs about ten seconds and one
// that holds returns at once.
bool WaitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class SpeechService : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Have("espeak-ng") || !Have("sox") || !Have("pocketsphinx_continuous"))
            GTEST_SKIP() << "espeak-ng, sox and pocketsphinx_continuous are needed";
        // The process id keeps test runs side by side apart and lets ServiceRuns tell this run's
        // service from others.
        block = "/QuillyTranscriptionSpeech-" + std::to_string(getpid());
        setenv("QS_TRANSCRIPTION_BLOCK", block.c_str(), 1);
        wav = dir.File("passage.wav");
        std::ofstream(dir.File("passage.txt")) << kPassage;
        // Speaks slowly with gaps between the words, then resamples to the format the service
        // takes. A failure of either tool fails the assertion, and the test body does not run.
        ASSERT_EQ(std::system(("espeak-ng -v en-us+m1 -s 130 -g 6 -w '" + dir.File("spoken.wav") + "' -f '"
                                  + dir.File("passage.txt") + "' && sox -D '" + dir.File("spoken.wav")
                                  + "' -r 16000 -c 1 -b 16 '" + wav + "'")
                                  .c_str()),
            0);
    }
    void TearDown() override
    {
        // Clears what a failed test may have left. If the names are already gone the calls just
        // fail, and their results are not looked at.
        shm_unlink(block.c_str());
        sem_unlink(TranscriptionExchange::SemaphoreName(block).c_str());
        unsetenv("QS_TRANSCRIPTION_BLOCK");
    }
    // Runs the probe to its end, on the passage if no file is given. Standard error is merged in,
    // so the tests can search the result for error messages.
    std::string Probe(int* status, const std::string& file = std::string(), const char* code = "en")
    {
        return Output(std::string("'") + QS_TRANSCRIBE_PROBE + "' '" + (file.empty() ? wav : file) + "' " + code
                + " 2>&1",
            status);
    }

    TempDir dir;
    std::string block;
    std::string wav;
};

} // namespace

TEST_F(SpeechService, TheProbeHearsThePassageAsWellAsTheReference)
{
    const double seconds = std::atof(Output("soxi -D '" + wav + "'").c_str());
    // Also catches a failed soxi, whose empty output atof turns into 0.
    ASSERT_GT(seconds, 10.0);

    // While the request runs, the block is the user's, 0600 and of the full size.
    std::atomic<bool> seen { false };
    std::atomic<bool> stop { false };
    struct stat blockStat = {};
    // Probe blocks until the request is over, and the block is gone by then, so it has to be
    // watched from a second thread.
    std::thread watch([&] {
        while (!stop && !seen) {
            struct stat st;
            // The full size is part of the condition because a new shared memory object has size 0
            // until it is grown.
            if (stat(("/dev/shm" + block).c_str(), &st) == 0 && st.st_size == off_t(TranscriptionExchange::kBlockSize)) {
                blockStat = st;
                seen = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    int status = -1;
    const std::string out = Probe(&status);
    // Ends the watcher even if the block never showed up. The join comes before the assertions,
    // since leaving the test with a joinable thread would terminate the program, and blockStat may
    // be read only after it.
    stop = true;
    watch.join();
    ASSERT_EQ(status, 0) << out;
    ASSERT_TRUE(seen);
    EXPECT_EQ(blockStat.st_mode & 0777, 0600u);
    EXPECT_EQ(blockStat.st_uid, geteuid());

    // Words with rising times inside the file.
    std::istringstream lines(out);
    std::string text;
    double start, end, last = -1;
    size_t count = 0;
    // Takes lines of the form start, end, word. The loop ends at the first line that does not
    // begin with two numbers.
    while (lines >> start >> end) {
        std::string word;
        std::getline(lines, word);
        text += word + " ";
        EXPECT_GE(start, last) << word;
        EXPECT_LE(start, end) << word;
        // The slack of 0.05 s allows for a last word that is timed slightly past the end of the
        // file.
        EXPECT_LE(end, seconds + 0.05) << word;
        last = start;
        ++count;
    }
    ASSERT_GT(count, 20u) << out;
    const double ours = ErrorRate(Words(kPassage), Words(text));
    const double reference = ErrorRate(Words(kPassage),
        Words(Output("pocketsphinx_continuous -infile '" + wav + "' -logfn /dev/null 2>/dev/null")));
    std::printf("word error rate: ours %.3f, pocketsphinx_continuous %.3f\n", ours, reference);
    // The fixed bound catches a run in which both recognizers do badly; with 54 words it allows 32
    // errors. The second bound allows at most 2 errors more than the reference.
    EXPECT_LE(ours, 0.6);
    EXPECT_LE(ours, reference + 0.05);

    // After the probe's exit the block is gone and the service has ended.
    struct stat st;
    EXPECT_NE(stat(("/dev/shm" + block).c_str(), &st), 0);
    EXPECT_TRUE(WaitUntil([&] { return !ServiceRuns(block); }));
}

TEST_F(SpeechService, AKilledServiceIsReplacedOnTheNextRun)
{
    // A service left from an earlier run dies without a word: its state stays behind.
    const pid_t old = fork();
    if (old == 0) {
        const std::string server = std::string(QS_TRANSCRIPTION_SERVER_DIR) + "TranscriptionServer";
        // The service finds its block through the inherited environment variable.
        execl(server.c_str(), server.c_str(), "-R", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit keeps the child from running the test program's exit
        // handlers.
        _exit(127);
    }
    ASSERT_GT(old, 0);
    std::string error;
    TranscriptionExchange::Block* shared = nullptr;
    // Tries to open the block until the service has made it, then waits for a state that calls for
    // a ping. With a lower state the next run would take the dead service for a running one.
    ASSERT_TRUE(WaitUntil([&] {
        if (!shared)
            shared = TranscriptionExchange::OpenBlock(block, &error);
        return shared && shared->state.load() >= TranscriptionExchange::kFirstPingState;
    }));
    // SIGKILL cannot be caught, so the service has no chance to reset its state. waitpid then
    // reaps it, so no zombie remains.
    kill(old, SIGKILL);
    waitpid(old, nullptr, 0);
    EXPECT_GE(shared->state.load(), TranscriptionExchange::kFirstPingState);
    // Removes just this mapping. The named block stays with its stale state for the probe to find.
    TranscriptionExchange::UnmapBlock(shared);

    int status = -1;
    const std::string out = Probe(&status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("library"), std::string::npos) << out;
    EXPECT_TRUE(WaitUntil([&] { return !ServiceRuns(block); }));
}

TEST_F(SpeechService, AnUnusableModelOrAudioComesBackAsTheServicesError)
{
    // A language folder without a model: the error names the folder.
    int status = -1;
    // The code names a folder beside the service program, as the path in the expected error shows.
    std::string out = Probe(&status, wav, "xx");
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("Transcription Error: No usable speech model in " + std::string(QS_TRANSCRIPTION_SERVER_DIR) + "xx"),
        std::string::npos)
        << out;
    // Waits for this service to end, so that the next probe, which uses the same block name, does
    // not meet it.
    EXPECT_TRUE(WaitUntil([&] { return !ServiceRuns(block); }));

    // Audio of another rate is refused with the reason.
    const std::string other = dir.File("other.wav");
    // Changes the rate alone, so the refusal cannot come from the channels or the sample size.
    ASSERT_EQ(std::system(("sox '" + wav + "' -r 44100 '" + other + "'").c_str()), 0);
    out = Probe(&status, other);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("Transcription Error: The audio must be 16000 Hz mono 16-bit PCM."), std::string::npos) << out;
    EXPECT_TRUE(WaitUntil([&] { return !ServiceRuns(block); }));
}

#endif
