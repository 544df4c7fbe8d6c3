// The transcription service: attaches to the user's shared-memory block ("-R"), answers the
// program's commands there and recognises speech with PocketSphinx. It waits on the block's
// wake-up semaphore, which the program posts after each command, and reads the command word
// every 10 ms anyway: the word is the protocol, the semaphore only saves waiting.
#include "Transcription/Server/ServerRequest.h"
#include "Transcription/Service/TranscriptionBlock.h"

#include <pocketsphinx.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace TranscriptionExchange;
using TranscriptionServer::RecognisedWord;

namespace {

constexpr int kSampleRate = 16000;
constexpr size_t kBlockSamples = kSampleRate / 10; // 100 ms a block

Block* g_block = nullptr;
ps_decoder_t* g_decoder = nullptr;

bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The model as Debian installs it: the acoustic folder (the one holding "mdef", the folder
// itself or one inside it), one "*.lm.bin" other than a "-phone" one, and one "*.dict".
bool FindModel(const std::string& folder, std::string& acoustic, std::string& lm, std::string& dict)
{
    acoustic.clear();
    lm.clear();
    dict.clear();
    if (IsFile(folder + "/mdef"))
        acoustic = folder;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        if (acoustic.empty() && IsFile(path + "/mdef"))
            acoustic = path;
        else if (EndsWith(name, ".lm.bin") && !EndsWith(name, "-phone.lm.bin") && IsFile(path))
            lm = path;
        else if (EndsWith(name, ".dict") && IsFile(path))
            dict = path;
    }
    closedir(dir);
    return !acoustic.empty() && !lm.empty() && !dict.empty();
}

void Answer(uint32_t expected, uint32_t answer) { g_block->Swap(expected, answer); }

void Fail(uint32_t expected, const std::string& text)
{
    const size_t n = text.size() < kPayloadSize - 1 ? text.size() : kPayloadSize - 1;
    std::memcpy(g_block->payload, text.data(), n);
    g_block->payload[n] = 0;
    g_block->length.store(uint32_t(n), std::memory_order_release);
    Answer(expected, kError);
}

void LoadLanguage()
{
    const std::string folder = g_block->Language();
    std::string acoustic, lm, dict;
    if (!FindModel(folder, acoustic, lm, dict)) {
        Fail(kLoadLanguage, "No usable speech model in " + folder);
        return;
    }
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.c_str(), "-lm", lm.c_str(), "-dict",
        dict.c_str(), "-logfn", "/dev/null", nullptr);
    ps_decoder_t* decoder = config ? ps_init(config) : nullptr;
    if (config)
        cmd_ln_free_r(config);
    if (!decoder) {
        Fail(kLoadLanguage, "The speech model in " + folder + " could not be loaded");
        return;
    }
    if (g_decoder)
        ps_free(g_decoder);
    g_decoder = decoder;
    Answer(kLoadLanguage, kIdle);
}

// The words of the utterance just ended, at their times in the file (the recogniser counts
// frames from the start of the stream, across utterances).
void CollectUtterance(std::vector<std::vector<RecognisedWord>>& utterances)
{
    std::vector<RecognisedWord> words;
    const int frameRate = cmd_ln_int32_r(ps_get_config(g_decoder), "-frate");
    for (ps_seg_t* seg = ps_seg_iter(g_decoder); seg; seg = ps_seg_next(seg)) {
        const std::string text = TranscriptionServer::ResultWord(ps_seg_word(seg));
        if (text.empty())
            continue;
        int start = 0, end = 0;
        ps_seg_frames(seg, &start, &end);
        words.push_back({ text, double(start) / frameRate, double(end + 1) / frameRate });
    }
    utterances.push_back(std::move(words));
}

// Sends the result: whole, or in full chunks each taken (0) before the next.
void SendResult(const std::string& text)
{
    uint32_t expected = kTranscribe;
    size_t at = 0;
    do {
        const size_t n = text.size() - at < kChunkSize ? text.size() - at : kChunkSize;
        std::memcpy(g_block->payload, text.data() + at, n);
        g_block->length.store(uint32_t(n), std::memory_order_release);
        if (!g_block->Swap(expected, kResult))
            return; // cancelled or quit meanwhile
        at += n;
        if (n < kChunkSize)
            return;
        // A full chunk: the next one (perhaps empty) once the program has taken this one.
        for (int i = 0; i < 500 && g_block->Command() == kResult; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (g_block->Command() != kIdle)
            return;
        expected = kIdle;
    } while (true);
}

void Transcribe()
{
    TranscriptionServer::Request request;
    std::string error;
    if (!TranscriptionServer::ReadRequest(g_block->payload, kPayloadSize, request, error)) {
        Fail(kTranscribe, error);
        return;
    }
    if (!g_decoder) {
        Fail(kTranscribe, "No language is loaded.");
        return;
    }
    FILE* file = std::fopen(request.path.c_str(), "rb");
    if (!file) {
        Fail(kTranscribe, request.path + ": " + std::strerror(errno));
        return;
    }
    struct stat st;
    fstat(fileno(file), &st);
    uint8_t header[4096];
    const size_t headerSize = std::fread(header, 1, sizeof header, file);
    TranscriptionServer::WavFormat format;
    if (!TranscriptionServer::ReadWavHeader(header, headerSize, uint64_t(st.st_size), format, error)) {
        std::fclose(file);
        Fail(kTranscribe, error);
        return;
    }
    std::fseek(file, long(format.dataOffset), SEEK_SET);
    const uint64_t total = format.dataBytes / 2;
    std::vector<int16_t> samples(kBlockSamples);
    std::vector<std::vector<RecognisedWord>> utterances;
    uint64_t done = 0;
    bool inSpeech = false;
    ps_start_utt(g_decoder);
    while (done < total) {
        // A cancel (3) or quit from the program ends the request between blocks.
        if (g_block->Command() != kTranscribe) {
            ps_end_utt(g_decoder);
            std::fclose(file);
            return;
        }
        const size_t want = size_t(total - done < kBlockSamples ? total - done : kBlockSamples);
        const size_t got = std::fread(samples.data(), 2, want, file);
        if (got == 0)
            break;
        ps_process_raw(g_decoder, samples.data(), got, FALSE, FALSE);
        done += got;
        const bool speech = ps_get_in_speech(g_decoder);
        if (speech && !inSpeech) {
            inSpeech = true;
        } else if (!speech && inSpeech) {
            // The segmentation ended an utterance: its words, then a new one from here.
            ps_end_utt(g_decoder);
            CollectUtterance(utterances);
            ps_start_utt(g_decoder);
            inSpeech = false;
        }
        g_block->progress.store(uint32_t(done * 1000 / (total ? total : 1)), std::memory_order_release);
    }
    ps_end_utt(g_decoder);
    CollectUtterance(utterances);
    std::fclose(file);
    g_block->progress.store(1000, std::memory_order_release);
    SendResult(TranscriptionServer::ResultJson(utterances));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "-R") != 0) {
        std::fprintf(stderr, "usage: %s -R\n", argv[0]);
        return 2;
    }
    // The block of the user, or the one the program named when it started us.
    const char* named = std::getenv("QS_TRANSCRIPTION_BLOCK");
    const std::string name = named && *named ? named : DefaultBlockName();
    std::string error;
    g_block = OpenBlock(name, &error);
    if (!g_block) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    sem_t* wake = sem_open(SemaphoreName(name).c_str(), O_CREAT, 0600, 0);
    // From 257 on: every run of the program pings us first, and replaces us when we are gone.
    g_block->state.store(kFirstPingState, std::memory_order_release);
    for (;;) {
        if (wake != SEM_FAILED) {
            timespec until;
            clock_gettime(CLOCK_REALTIME, &until);
            until.tv_nsec += 10 * 1000 * 1000;
            if (until.tv_nsec >= 1000000000) {
                until.tv_sec += 1;
                until.tv_nsec -= 1000000000;
            }
            while (sem_timedwait(wake, &until) != 0 && errno == EINTR) {
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        switch (g_block->Command()) {
        case kPing:
            Answer(kPing, kPong);
            break;
        case kLoadLanguage:
            LoadLanguage();
            break;
        case kTranscribe:
            Transcribe();
            break;
        case kQuit:
            g_block->state.store(0, std::memory_order_release);
            if (g_decoder)
                ps_free(g_decoder);
            UnmapBlock(g_block);
            if (wake != SEM_FAILED)
                sem_close(wake);
            return 0;
        default:
            break;
        }
    }
}
