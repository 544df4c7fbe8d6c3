// The transcription dialog's work without its window: the duration text and the language
// preselection, the speech analysis over two speakers' tracks spoken by espeak-ng, and the
// preparation of jobs as 16 kHz audio checked with soxi. sox runs without dither (-D), so every
// run reads the same samples.
#include "Transcription/Dialog/TranscriptionDialog.h"
#include "Transcription/Dialog/TranscriptionWork.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Session/Document/Session.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace TranscriptionWork;

namespace {

// The shell finds the program by its exit status, with both output streams discarded. Tests call
// this first and skip themselves, so a machine without sox or espeak-ng doesn't report failures.
bool Have(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Collects standard output in chunks of up to 512 bytes and keeps the trailing newline, which is
// why the soxi expectations below end in "\n". If the pipe can't be opened the result is empty.
std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// The 16-bit mono samples of a canonical WAV file.
std::vector<int16_t> ReadMono16(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    // Chunks start at byte 12, after the RIFF id, the size and the WAVE id. The condition keeps
    // the 8-byte chunk header inside the buffer, so an empty or truncated file gives no samples.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = *reinterpret_cast<const uint32_t*>(&bytes[at + 4]);
        if (std::string(&bytes[at], 4) == "data") {
            // A data size larger than what is left in the file is cut to the bytes present, then
            // halved from bytes to 16-bit samples.
            const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
            samples.resize(n);
            std::memcpy(samples.data(), &bytes[at + 8], n * 2);
            break;
        }
        // Chunk bodies are padded to an even length: a body of 5 bytes advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return samples;
}

// Root mean square over the half-open range [from, to). The end is clamped to the samples present
// and an empty range gives 0, so a "quiet" check would also pass on a file that is too short; the
// tests therefore check the sample count with soxi as well.
double Rms(const std::vector<int16_t>& samples, size_t from, size_t to)
{
    double sum = 0;
    to = std::min(to, samples.size());
    for (size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// Wakes the analysis tracks whose peaks arrived, as the dialog does.
class PeakWaker : public WaveCache::Listener {
public:
    // The waker is a local of the test body, so it stops listening before TearDown destroys the
    // cache.
    ~PeakWaker() override { StopListening(); }
    void OnPeaksReady(int32_t, int32_t, N::Element* cookie) override { AnalyzeTrack::WakeIfTrack(cookie); }
};

// Pins the session to 48 kHz, on which the frame and millisecond figures in the tests depend, and
// puts the previous rate back afterwards.
class TranscriptionWorkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_rate = Session::GetCurrentSampleRate();
        Session::SetCurrentSampleRate(48000);
    }
    void TearDown() override
    {
        // The files are released before the cache is destroyed. Analyses and preparations are
        // locals of the test body and have ended by now, so none of them still uses these
        // pointers.
        for (AudioFile* file : m_files)
            file->Release();
        WaveCache::Destroy();
        Session::SetCurrentSampleRate(m_rate);
    }
    AudioFile* Open(const std::string& path)
    {
        auto* file = new AudioFile(UString(path.c_str()), 0, 2);
        // The fixture keeps the reference that TearDown releases; tests use the returned pointer
        // without releasing it.
        m_files.push_back(file);
        return file;
    }

    TempDir m_dir;
    std::vector<AudioFile*> m_files;
    uint64_t m_rate = 0;
};

} // namespace

// Neither plain rounding nor plain truncation meets this table: 500 ms shows as one second, yet
// 59999 ms stays at 59. The unit and layout change exactly at 60000 and 3600000.
TEST(TranscriptionDuration, TextsOfTheDurations)
{
    const struct {
        int ms;
        const char* text;
    } cases[] = {
        { 0, "00 Seconds" },
        { 500, "01 Seconds" },
        { 999, "01 Seconds" },
        { 59999, "59 Seconds" },
        { 60000, "01:00 Minutes" },
        { 3599999, "59:59 Minutes" },
        { 3600000, "1:00:00 Hours" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranscriptionDialog::FormatDuration(c.ms), c.text) << c.ms;
}

// Case and a region suffix don't matter: "JA" finds row 12 and "da_DK.UTF-8" row 1. Row 0 is both
// the match for "EN-us" and the fallback for unknown or empty text. The text "cmn" also falls back
// to 0, although row 15 carries that code.
TEST(TranscriptionDuration, TheLanguageTextPreselectsARow)
{
    ASSERT_EQ(TranscriptionDialog::Languages().size(), 16u);
    EXPECT_STREQ(TranscriptionDialog::Languages()[15].code, "cmn");
    const struct {
        const char* text;
        int row;
    } cases[] = { { "EN-us", 0 }, { "sv", 7 }, { "da_DK.UTF-8", 1 }, { "xx", 0 }, { "yue", 0 }, { "cmn", 0 },
        { "", 0 }, { "JA", 12 } };
    for (const auto& c : cases)
        EXPECT_EQ(TranscriptionDialog::FindLanguage(c.text), c.row) << c.text;
}

TEST_F(TranscriptionWorkTest, TwoSpeakersGiveJobsOnlyWhereEachSpeaks)
{
    if (!Have("espeak-ng") || !Have("sox"))
        GTEST_SKIP() << "espeak-ng and sox are needed";
    // Anna speaks first, then Bert: each track is silent while the other speaks.
    const std::string a = m_dir.File("a.wav"), b = m_dir.File("b.wav");
    ASSERT_TRUE(Shell("espeak-ng -v en-us+m1 -s 150 -w '" + m_dir.File("sa.wav")
        + "' 'Good morning and welcome to the show.' && espeak-ng -v en-us+f2 -s 150 -w '" + m_dir.File("sb.wav")
        + "' 'Thank you, it is good to be here today.'"));
    ASSERT_TRUE(Shell("sox -D '" + m_dir.File("sa.wav") + "' -r 48000 -c 1 -b 16 '" + m_dir.File("ma.wav")
        + "' && sox -D '" + m_dir.File("sb.wav") + "' -r 48000 -c 1 -b 16 '" + m_dir.File("mb.wav") + "'"));
    // If soxi fails, atof turns the empty text into 0 and the assertions below stop the test
    // before any padding is computed from it.
    const double lengthA = std::atof(Output("soxi -D '" + m_dir.File("ma.wav") + "'").c_str());
    const double lengthB = std::atof(Output("soxi -D '" + m_dir.File("mb.wav") + "'").c_str());
    ASSERT_GT(lengthA, 1.0);
    ASSERT_GT(lengthB, 1.0);
    // Anna's file: her speech at 0.5 s, then silence; Bert's: silence, his speech after hers
    // with a second between.
    const double bertStart = 0.5 + lengthA + 1.0;
    // With both speeches 2 s long, this file lasts 0.5 + 2 + 4 = 6.5 s and Bert's lasts 3.5 + 2 +
    // 0.5 = 6 s, his speech starting at 3.5 s.
    ASSERT_TRUE(Shell("sox -D '" + m_dir.File("ma.wav") + "' '" + a + "' pad 0.5 " + std::to_string(lengthB + 2.0)));
    ASSERT_TRUE(Shell("sox -D '" + m_dir.File("mb.wav") + "' '" + b + "' pad " + std::to_string(bertStart) + " 0.5"));

    AudioFile* fileA = Open(a);
    AudioFile* fileB = Open(b);
    ASSERT_EQ(fileA->GetSampleRate(), 48000);
    // Has to be alive throughout Run, since it passes the arrival of peaks on to the analysis
    // tracks.
    PeakWaker waker;
    std::vector<AnalysisRegion> regions = {
        { 0, fileA, 0, fileA->GetLength(true), 0, 0 },
        { 1, fileB, 0, fileB->GetLength(true), 0, 0 },
    };
    // The pair -1, -1 with false means no time selection, so both files are analysed in full.
    SpeechAnalysis analysis(regions, -1, -1, false);
    EXPECT_EQ(analysis.GetTrackCount(), 2);
    std::atomic<bool> busy { true };
    std::atomic<int> progress { 0 };
    analysis.Run(busy, progress);
    // Progress counts to 1000, and Run returns only when that is reached.
    EXPECT_EQ(progress.load(), 1000);

    const int annaFrom = 500, annaTo = int((0.5 + lengthA) * 1000);
    const int bertFrom = int(bertStart * 1000), bertTo = int((bertStart + lengthB) * 1000);
    int annaJobs = 0, bertJobs = 0, annaLength = 0, bertLength = 0;
    for (const Job& job : analysis.GetJobs()) {
        EXPECT_GT(job.length, 300);
        if (job.file == fileA) {
            ++annaJobs;
            annaLength += job.length;
            // The slack of 160 ms before and 600 ms after still separates the speakers. With 2 s
            // speeches Anna's jobs must lie within 340 to 3100 ms, while Bert's may not start
            // before 3340.
            EXPECT_GE(job.start, annaFrom - 160) << job.start;
            EXPECT_LE(job.start + job.length, annaTo + 600) << job.start << "+" << job.length;
        } else {
            ASSERT_EQ(job.file, fileB);
            ++bertJobs;
            bertLength += job.length;
            EXPECT_GE(job.start, bertFrom - 160) << job.start;
            EXPECT_LE(job.start + job.length, bertTo + 600) << job.start << "+" << job.length;
        }
    }
    // Without these counts an empty job list would pass the loop unchecked. More than one job per
    // speaker is allowed.
    EXPECT_GE(annaJobs, 1);
    EXPECT_GE(bertJobs, 1);
    // Most of each speech is found.
    EXPECT_GT(annaLength, (annaTo - annaFrom) * 7 / 10);
    EXPECT_GT(bertLength, (bertTo - bertFrom) * 7 / 10);
    EXPECT_EQ(analysis.GetTotal(), annaLength + bertLength);
}

TEST_F(TranscriptionWorkTest, ATimeSelectionIsTheSpanOfTheAnalysis)
{
    if (!Have("sox"))
        GTEST_SKIP() << "sox is needed";
    // A steady tone: one long segment, cut to the selection (with the 150 ms lead).
    const std::string path = m_dir.File("tone.wav");
    ASSERT_TRUE(Shell("sox -D -n -r 48000 -c 1 -b 16 '" + path + "' synth 10 sine 300 gain -6"));
    AudioFile* file = Open(path);
    PeakWaker waker;
    // The region starts at 1000 ms in the session and the selection is in session time, while jobs
    // are in file time. The selection 4000 to 6000 therefore becomes 3000 to 5000 in the file.
    SpeechAnalysis analysis({ { 0, file, 1000, file->GetLength(true), 0, 0 } }, 4000, 6000, true);
    std::atomic<bool> busy { true };
    std::atomic<int> progress { 0 };
    analysis.Run(busy, progress);
    ASSERT_EQ(analysis.GetJobs().size(), 1u);
    const Job& job = analysis.GetJobs()[0];
    EXPECT_EQ(job.file, file);
    EXPECT_GE(job.start, 4000 - 1000 - 150);
    EXPECT_LE(job.start, 4000 - 1000 + 50);
    // The end is exact, at 4999 ms: the last millisecond of the selection is left out.
    EXPECT_EQ(job.start + job.length, 6000 - 1 - 1000);
}

TEST_F(TranscriptionWorkTest, TwoJobsOfOneFileLie12288FramesApart)
{
    if (!Have("sox"))
        GTEST_SKIP() << "sox is needed";
    const std::string path = m_dir.File("stereo.wav");
    ASSERT_TRUE(Shell("sox -D -n -r 48000 -c 2 -b 16 '" + path + "' synth 5 sine 440 gain -6"));
    AudioFile* file = Open(path);
    // The last field of each job is its position in the output, filled in by the preparation and
    // checked below.
    Jobs jobs = std::make_shared<JobList>(JobList { { file, 500, 1000, 0 }, { file, 3000, 1000, 0 } });
    const std::string output = m_dir.File("AudioFile0.wav");
    {
        AudioPreparation preparation(jobs, 0, 2, UString(output.c_str()));
        // The total counts only the audio of the jobs, not the gap between them.
        EXPECT_EQ(preparation.GetTotal(), 2000);
        std::atomic<bool> run { true };
        ASSERT_TRUE(preparation.Run(run));
        EXPECT_EQ(preparation.GetProgress(), 1.0f);
    }
    EXPECT_EQ((*jobs)[0].position, 0);
    // The position is in milliseconds of output: 60288 frames at 48 kHz are 1256 ms.
    EXPECT_EQ((*jobs)[1].position, (48000 + 12288) * 1000 / 48000);
    EXPECT_EQ(Output("soxi -r '" + output + "'"), "16000\n");
    EXPECT_EQ(Output("soxi -c '" + output + "'"), "1\n");
    EXPECT_EQ(Output("soxi -b '" + output + "'"), "16\n");
    // 1000 ms, 12288 frames at 48 kHz (4096 at 16 kHz), 1000 ms.
    EXPECT_EQ(Output("soxi -s '" + output + "'"), std::to_string(16000 + 4096 + 16000) + "\n");
    const std::vector<int16_t> samples = ReadMono16(output);
    // The 100 samples left out at each edge keep the transitions between tone and silence from
    // affecting the level. A sine at -6 dB has an RMS near 11600, well above the limit of 5000.
    EXPECT_GT(Rms(samples, 100, 15900), 5000);
    EXPECT_LT(Rms(samples, 16100, 16000 + 4096 - 100), 50);
    EXPECT_GT(Rms(samples, 16000 + 4096 + 100, samples.size() - 100), 5000);
}

TEST_F(TranscriptionWorkTest, AJobPastFiftySecondsLandsRight)
{
    if (!Have("sox"))
        GTEST_SKIP() << "sox is needed";
    // Silence with a tone at 55..56 s: at 48 kHz, 55000 ms × rate overflows 32 bits.
    const std::string path = m_dir.File("long.wav");
    ASSERT_TRUE(Shell("sox -D -n -r 48000 -c 2 -b 16 '" + m_dir.File("burst.wav")
        + "' synth 1 sine 500 gain -6 && sox -D '" + m_dir.File("burst.wav") + "' '" + path + "' pad 55 4"));
    AudioFile* file = Open(path);
    // The job covers 54500 to 56500 ms, so the tone falls at 500 to 1500 ms of the output, samples
    // 8000 to 24000. The product 54500 × 48000 = 2616000000 exceeds the signed 32-bit maximum of
    // 2147483647; a wrapped offset would put the tone elsewhere or lose it.
    Jobs jobs = std::make_shared<JobList>(JobList { { file, 54500, 2000, 0 } });
    const std::string output = m_dir.File("AudioFile3.wav");
    {
        AudioPreparation preparation(jobs, 0, 1, UString(output.c_str()));
        std::atomic<bool> run { true };
        ASSERT_TRUE(preparation.Run(run));
    }
    EXPECT_EQ(Output("soxi -s '" + output + "'"), "32000\n");
    const std::vector<int16_t> samples = ReadMono16(output);
    EXPECT_LT(Rms(samples, 0, 7800), 50);
    EXPECT_GT(Rms(samples, 8200, 23800), 5000);
    EXPECT_LT(Rms(samples, 24200, 32000), 50);
}

TEST_F(TranscriptionWorkTest, AWholeFileAndAStoppedPreparation)
{
    if (!Have("sox"))
        GTEST_SKIP() << "sox is needed";
    const std::string path = m_dir.File("whole.wav");
    ASSERT_TRUE(Shell("sox -D -n -r 48000 -c 2 -b 16 '" + path + "' synth 3 sine 440 gain -6"));
    AudioFile* file = Open(path);
    const std::string output = m_dir.File("AudioFile1.wav");
    {
        // Without a job list the whole file is prepared: 3000 ms, giving 3 × 16000 = 48000
        // samples.
        AudioPreparation preparation(file, UString(output.c_str()));
        EXPECT_EQ(preparation.GetTotal(), 3000);
        std::atomic<bool> run { true };
        ASSERT_TRUE(preparation.Run(run));
    }
    EXPECT_EQ(Output("soxi -s '" + output + "'"), "48000\n");

    // Stopped from another thread at once: it ends, with what it wrote.
    const std::string stopped = m_dir.File("AudioFile2.wav");
    AudioPreparation preparation(file, UString(stopped.c_str()));
    // The flag is already false when the thread starts, so the preparation meets the stop at its
    // first check, whatever the timing.
    std::atomic<bool> run { false };
    std::thread worker([&] { preparation.Run(run); });
    worker.join();
    // Progress reaches 1 after a stop too, so a caller watching it can't tell a stopped run from a
    // finished one.
    EXPECT_EQ(preparation.GetProgress(), 1.0f);
}

TEST(TranscriptionPackages, WhatCountsAsInstalled)
{
    TempDir dir;
    const std::string server = dir.File("TranscriptionServer");
    // The temporary stream closes at the end of the statement, so the script is on disk before its
    // mode is changed.
    std::ofstream(server) << "#!/bin/sh\n";
    chmod(server.c_str(), 0755);
    EXPECT_TRUE(IsServiceInstalled(server));
    // The owner can still execute the file, but write permission for the group is enough to make
    // it not count as installed.
    chmod(server.c_str(), 0775);
    EXPECT_FALSE(IsServiceInstalled(server));
    chmod(server.c_str(), 0644);
    EXPECT_FALSE(IsServiceInstalled(server));
    EXPECT_FALSE(IsServiceInstalled(dir.File("none")));
    ASSERT_EQ(mkdir(dir.File("model").c_str(), 0755), 0);
    // A language counts through a link to an existing directory. The link "da" points to nothing,
    // which symlink accepts, and a plain file such as the server script doesn't count either.
    ASSERT_EQ(symlink(dir.File("model").c_str(), dir.File("en").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("gone").c_str(), dir.File("da").c_str()), 0);
    EXPECT_TRUE(IsLanguageInstalled(dir.File("en")));
    EXPECT_FALSE(IsLanguageInstalled(dir.File("da")));
    EXPECT_FALSE(IsLanguageInstalled(server));
    EXPECT_EQ(LanguagePackage("en"), "pocketsphinx-en-us");
    // A language without a known package gives an empty name rather than an error.
    EXPECT_TRUE(LanguagePackage("da").empty());
}
