// TranscriptionDialog: the modal "Transcribe" dialog. The user chooses what to transcribe (the
// time selection, the regions or their whole files), the language and whether speakers are
// told apart; OK checks the service's packages, makes sure the service runs with the language,
// prepares the audio job by job on a worker while the service transcribes the previous one,
// and stores every result as the transcript of its file, the whole run one undo step
// "Transcribe". While it exists the dialog is the program's progress display and hears the
// peak cache for its speech analysis.
//
// Its workers (analysis, preparation, package check) share a counted state with it and are
// joined when it goes, so none outlives it.
#pragma once

#include "AudioFiles/PeakCache/WaveCache.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Text/UString.h"
#include "Transcription/Dialog/TranscriptionWork.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxGauge;
class wxTextCtrl;
class AudioFile;

namespace N {
class Collection;
class TextUndoUnit;
}

// What the dialog needs of the main window, filled by the application; null entries do nothing.
struct TranscriptionDialogHooks {
    // Marks the session as changed since the last backup.
    void (*SetBackupNeeded)() = nullptr;
};
TranscriptionDialogHooks& GetTranscriptionDialogHooks();

class TranscriptionDialog : public wxDialog, public ProgressHandler, public WaveCache::Listener {
public:
    enum {
        kTranscribeChoice = 6401,
        kTimeText = 6402,
        kLanguageChoice = 6399,
        kSpeakersCheck = 6400,
        kMessageText = 5105,
        kTimerId = 6404,
    };

    // The regions (a reference is taken) and the time selection (-1, -1: none).
    TranscriptionDialog(wxWindow* parent, N::Collection* regions, int selectionStart, int selectionEnd);
    ~TranscriptionDialog() override;

    // ProgressHandler.
    bool Update(int value, const wxString& text) override;
    void Finish() override;
    // WaveCache::Listener: wakes the analysis track that asked (cache thread).
    void OnPeaksReady(int32_t start, int32_t length, N::Element* cookie) override;

    // "%s Seconds" below a minute, "Minutes" below an hour, else "Hours", the number being the
    // time text up to its "."; 1 to 999 ms count as a second.
    static wxString FormatDuration(int milliseconds);

    struct Language {
        const char* name;
        const char* code;
    };
    // The 16 languages of the service, in the order of the dialog's choice.
    static const std::vector<Language>& Languages();
    // The row a language text preselects: its first two letters, lower-cased, against the codes
    // (the last row that matches), else 0 (English).
    static int FindLanguage(const wxString& text);

    // Runs the dialog modally as the program's modal dialog and destroys it.
    static void Run(wxWindow* parent, N::Collection* regions, int selectionStart, int selectionEnd);

    // State for tests and the program's own checks.
    const TranscriptionWork::JobList& GetJobs() const { return *m_jobs; }
    size_t GetFileCount() const { return m_files.size(); }
    int GetCurrentTotal() const { return m_currentTotal; }

private:
    struct Shared; // the state shared with the workers
    struct Preparation;

    void CollectRegions();
    void CheckSelection(int duration);
    void ShowMessage(const wxString& text);
    void SetMessage(const wxString& text);
    bool UpdateProgress(int value, const wxString& text);
    void StartAnalysis();
    bool PrepareAudio(int index, bool next);
    void StopRun(bool close);
    void JoinPreparation();
    bool IsPreparing() const;
    void StoreResult(const std::string& result);
    void ServiceTick();
    void FinishAnalysis();
    void CommitUndo();

    void OnSelection(wxCommandEvent& event);
    void OnLanguage(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);

    N::Collection* m_regions = nullptr; // counted
    std::vector<AudioFile*> m_files; // counted, in region order
    std::vector<TranscriptionWork::AnalysisRegion> m_analysisRegions;
    TranscriptionWork::Jobs m_jobs;
    TranscriptionWork::Jobs m_savedSelectionJobs;
    TranscriptionWork::Jobs m_savedRegionsJobs;
    int m_selectionStart;
    int m_selectionEnd;
    int m_filesTotal = 0;
    int m_selectionTotal = 0;
    int m_regionsTotal = 0;
    int m_currentTotal = 0;
    int m_audioDuration = 0;
    int m_doneDuration = 0;
    size_t m_firstJob = 0;
    size_t m_endJob = 0;
    int m_refreshCountdown = 0;
    int m_trackCount = 0;
    int m_waitCounter = 0;
    bool m_waitingForLanguage = false;
    bool m_installing = false;
    bool m_mergedRegion = false;
    bool m_analysisStarted = false;
    bool m_regionsMode = false;
    bool m_multipleSpeakers = false;
    bool m_oneRegionSelection = false;
    bool m_wholeFiles = false;
    UString m_audioPath;
    UString m_configuration;
    UString m_serviceFolder;
    UString m_languageFolder;
    wxString m_languageName;
    wxString m_languageCode;
    N::TextUndoUnit* m_undo = nullptr; // counted

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<TranscriptionWork::SpeechAnalysis> m_analysis;
    std::thread m_analysisThread;
    std::unique_ptr<Preparation> m_preparation;
    std::thread m_installThread;
    std::vector<TranscriptionWork::InstallItem> m_installList;

    wxChoice* m_transcribe = nullptr;
    wxTextCtrl* m_time = nullptr;
    wxChoice* m_language = nullptr;
    wxCheckBox* m_speakers = nullptr;
    wxTextCtrl* m_message = nullptr;
    wxGauge* m_gauge = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
    wxTimer m_timer;

    wxDECLARE_EVENT_TABLE();
};
