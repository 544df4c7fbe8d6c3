// The program's side of the exchange with the transcription service: the process-wide block
// and busy flag, the launch of the service, and one function per step of a run. It needs no
// window: the transcription dialog drives it from its 200 ms timer, tests drive it directly.
// Steps hand the texts to show to the caller and log errors through wxLog. UI thread only.
#pragma once

#include "Foundation/Text/UString.h"
#include "Transcription/Service/TranscriptionBlock.h"

#include <string>

class TranscriptionService {
public:
    static TranscriptionService& Get();

    // Maps the user's block (once; later calls keep it). False, with "shm_open" and the
    // system's text on stderr, when it cannot be opened; the steps then do nothing.
    bool OpenSharedMemory();
    // Starts the service program of the service folder ("TranscriptionServer" with "-R") as
    // a process of its own that we never wait for. False when it could not be started.
    bool LaunchService();
    // At exit: tells the service to quit, clears the state, unmaps and removes the block.
    void CloseSharedMemory();

    TranscriptionExchange::Block* GetBlock() const { return m_block; }
    // The user's own block, or the one QS_TRANSCRIPTION_BLOCK names (a test beside others).
    const std::string& GetBlockName() const { return m_blockName; }
    // Another block name and service folder (tests); the block must not be open yet.
    void SetBlockName(const std::string& name) { m_blockName = name; }
    void SetServiceFolder(const UString& folder) { m_folder = folder; }
    // "Transcription" in the machine-wide folders, or the build tree's share folder when run
    // from it, with a trailing "/"; empty when there is none.
    UString GetServiceFolder() const;

    // Makes sure a service answers: a state from 257 on must answer a ping within five 50 ms
    // checks, else it counts as gone; without a running service one is launched ("Starting
    // ..."). False when the launch failed ("Failed", the error logged).
    bool EnsureService(UString& message);

    // Asks for the language folder unless it is loaded already; true when command 4 was sent
    // ("Intializing language ...").
    bool StartLanguage(const UString& folder, UString& message);
    enum class LanguageWait { Waiting, Loaded, GaveUp };
    // One timer tick of waiting for the language, counting in `ticks`: "Waiting for
    // service..." at the sixth, and at the hundredth the service is told to quit ("Service
    // failed to respond...").
    LanguageWait WaitForLanguage(int& ticks, UString& message);

    // True when the service is idle (0 or 7) and can take audio.
    bool IsIdle() const;
    // Sends one prepared audio file with its job configuration (command 1); progress 0.
    bool SendAudio(const UString& path, const UString& configuration);
    // The service's progress in thousandths; a 0 is written back as 1 (the run has begun).
    uint32_t ReadProgress();

    // Takes a result when the service announced one: whole, or chunk by chunk (each
    // acknowledged with 0, up to 20 × 50 ms for the next). False when there is none. complete
    // (when given) is false when a chunk that should have followed did not come in time.
    bool TakeResult(std::string& result, bool* complete = nullptr);
    enum class Failure { None, Error, Cancelled };
    // Takes a 3: the service's error ("Error... ", the text logged as "Transcription Error:
    // %s") while the run goes on, else the end of a cancel ("Cancelled").
    Failure TakeFailure(bool running, UString& message);
    // Turns a still pending request into a cancel (3 over 1); false when it was answered.
    bool Cancel();

    // The busy flag: sleep is refused while it is set.
    void SetBusy(bool busy);
    bool IsBusy() const { return m_busy; }

private:
    TranscriptionService();
    void Post(uint32_t command);

    TranscriptionExchange::Block* m_block = nullptr;
    std::string m_blockName;
    UString m_folder;
    bool m_busy = false;
};
