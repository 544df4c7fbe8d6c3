// A spoken passage for the program's transcription runs: espeak-ng speaks a passage of radio
// speech into the only file of a session (one region on the track "Host", from 2 s), and the
// built speech service with its English model goes into the run's machine-wide folder, on a
// shared block of the run's own. sox runs without dither, so every run hears the same samples.
// Also the word helpers that compare what was heard with the passage.
#pragma once

#include "ProgramRun.h"

#include "Transcription/Service/TranscriptionBlock.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <semaphore.h>
#include <unistd.h>

namespace SpokenPassage {

inline const char* const kPassage
    = "Good morning and welcome to the morning show. Today we talk about the weather and the traffic on the "
      "roads and the football results from last night. After the news we have a guest in the studio who will "
      "tell us about the new library in the centre of the town. Stay with us.";

inline bool Have(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string Output(const std::string& command)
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

// The words of a text, lower case, letters and apostrophes only.
inline std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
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

// The word error rate of what was heard against the reference.
inline double ErrorRate(const std::vector<std::string>& reference, const std::vector<std::string>& heard)
{
    std::vector<size_t> row(heard.size() + 1);
    for (size_t j = 0; j <= heard.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= reference.size(); ++i) {
        std::vector<size_t> next(heard.size() + 1);
        next[0] = i;
        for (size_t j = 1; j <= heard.size(); ++j)
            next[j] = std::min({ row[j] + 1, next[j - 1] + 1, row[j - 1] + (reference[i - 1] != heard[j - 1]) });
        row = next;
    }
    return double(row[heard.size()]) / double(reference.size());
}

#ifdef QS_TRANSCRIPTION_SERVER_DIR

// The passage's session and service for one run; Make says why it cannot be made, empty when
// it was.
struct Passage {
    std::string block; // the shared block's name
    std::string session; // passage.qstx in the run's folder
    int length = 0; // of the spoken file, ms
    static constexpr int kRegionStart = 2000;

    std::string Make(ProgramRun& run)
    {
        if (!Have("espeak-ng") || !Have("sox") || !Have("xmllint"))
            return "espeak-ng, sox and xmllint are needed";
        const std::string model = std::string(QS_TRANSCRIPTION_SERVER_DIR) + "en";
        if (!std::filesystem::is_directory(model))
            return "the recogniser's English model is not installed";
        const std::string service = run.Folder().File("share/quillstone/Transcription");
        std::filesystem::create_directories(service);
        std::filesystem::copy_file(std::string(QS_TRANSCRIPTION_SERVER_DIR) + "TranscriptionServer",
            service + "/TranscriptionServer");
        std::filesystem::permissions(service + "/TranscriptionServer", std::filesystem::perms(0755));
        std::filesystem::create_directory_symlink(std::filesystem::canonical(model), service + "/en");
        block = "/QuillyTranscriptionProgram-" + std::to_string(getpid());
        run.SetEnv("QS_TRANSCRIPTION_BLOCK", block.c_str());

        const std::string folder = run.Folder().File("passage Files");
        std::filesystem::create_directories(folder);
        std::ofstream(run.Folder().File("passage.txt")) << kPassage;
        if (std::system(("espeak-ng -v en-us+m1 -s 130 -g 6 -w '" + run.Folder().File("spoken.wav") + "' -f '"
                            + run.Folder().File("passage.txt") + "' && sox -D '" + run.Folder().File("spoken.wav")
                            + "' -r 48000 -c 2 -b 16 '" + folder + "/passage.wav'")
                            .c_str())
            != 0)
            return "espeak-ng or sox failed";
        length = int(std::atof(Output("soxi -D '" + folder + "/passage.wav'").c_str()) * 1000);
        if (length <= 10000)
            return "the spoken passage is too short";
        char duration[32];
        std::snprintf(duration, sizeof duration, "%02d.%03d", length / 1000, length % 1000);
        session = run.Folder().File("passage.qstx");
        std::ofstream(session) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<Session Version=\"Quillstone PRO 0.01.2600\" Samplerate=\"48000\">\n"
                                  " <AudioPool Path=\"passage Files\" Location=\""
                               << run.Folder().Path() << "\">\n  <File Id=\"1\" Name=\"passage.wav\" Duration=\""
                               << duration
                               << "\"/>\n"
                                  " </AudioPool>\n"
                                  " <Tracks>\n"
                                  "  <Track Name=\"Host\"><Region Ref=\"1\" Name=\"passage\" Start=\"02.000\" Length=\""
                               << duration
                               << "\"/></Track>\n"
                                  " </Tracks>\n"
                                  " <Markers/>\n"
                                  "</Session>\n";
        return std::string();
    }

    // A run that failed half-way leaves the service behind the program that is killed: it is
    // told to quit as the program would.
    void Clean()
    {
        if (block.empty())
            return;
        if (std::filesystem::exists("/dev/shm" + block))
            if (TranscriptionExchange::Block* shared = TranscriptionExchange::OpenBlock(block, nullptr)) {
                shared->SetCommand(TranscriptionExchange::kQuit);
                TranscriptionExchange::Wake(block);
                TranscriptionExchange::UnmapBlock(shared);
            }
        shm_unlink(block.c_str());
        sem_unlink(TranscriptionExchange::SemaphoreName(block).c_str());
    }

    // Waits until the service answered a transcription request (it was sent, then the block is
    // idle again).
    bool WaitForAnswer(int timeoutMs)
    {
        TranscriptionExchange::Block* shared = nullptr;
        bool sent = false;
        const bool answered = ProgramRun::WaitUntil(
            [&] {
                if (!shared && std::filesystem::exists("/dev/shm" + block))
                    shared = TranscriptionExchange::OpenBlock(block, nullptr);
                if (!shared)
                    return false;
                const uint32_t command = shared->Command();
                sent = sent || command == TranscriptionExchange::kTranscribe || command == TranscriptionExchange::kResult;
                return sent && (command == TranscriptionExchange::kIdle || command == TranscriptionExchange::kPong);
            },
            timeoutMs);
        TranscriptionExchange::UnmapBlock(shared);
        return answered;
    }
};

#endif

} // namespace SpokenPassage
