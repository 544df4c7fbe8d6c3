#include "Transcription/Dialog/TranscriptionDialog.h"

#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Docking/PaneView.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/Question.h"
#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Undo/UndoManager.h"
#include "Platform/SystemInfo.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Region.h"
#include "Session/Transcription/Transcription.h"
#include "TrackView/State/TrackViewGlobals.h"
#include "Transcription/Service/TranscriptionService.h"
#include "UI/Text/Document/TextUndoUnit.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <sys/stat.h>

using TranscriptionWork::AnalysisRegion;
using TranscriptionWork::Job;
using TranscriptionWork::JobList;
using TranscriptionWork::Jobs;

TranscriptionDialogHooks& GetTranscriptionDialogHooks()
{
    static TranscriptionDialogHooks hooks;
    return hooks;
}

wxString TranscriptionDialog::FormatDuration(int milliseconds)
{
    if (milliseconds > 0 && milliseconds < 1000)
        milliseconds = 1000;
    const wxString unit
        = milliseconds < 60000 ? _("Seconds") : milliseconds > 3599999 ? _("Hours") : _("Minutes");
    return FormatMilliseconds(milliseconds).BeforeFirst('.') + " " + unit;
}

const std::vector<TranscriptionDialog::Language>& TranscriptionDialog::Languages()
{
    static const std::vector<Language> languages = {
        { wxTRANSLATE("English"), "en" },
        { wxTRANSLATE("Danish"), "da" },
        { wxTRANSLATE("Spanish"), "es" },
        { wxTRANSLATE("German"), "de" },
        { wxTRANSLATE("Dutch"), "nl" },
        { wxTRANSLATE("French"), "fr" },
        { wxTRANSLATE("Norwegian"), "no" },
        { wxTRANSLATE("Swedish"), "sv" },
        { wxTRANSLATE("Portuguese"), "pt" },
        { wxTRANSLATE("Italian"), "it" },
        { wxTRANSLATE("Russian"), "ru" },
        { wxTRANSLATE("Hindi"), "hi" },
        { wxTRANSLATE("Japanese"), "ja" },
        { wxTRANSLATE("Korean"), "ko" },
        { wxTRANSLATE("Cantonese Chinese"), "yue" },
        { wxTRANSLATE("Mandarin Chinese"), "cmn" },
    };
    return languages;
}

int TranscriptionDialog::FindLanguage(const wxString& text)
{
    const wxString prefix = text.Lower().Left(2);
    int found = 0;
    for (size_t i = 0; i < Languages().size(); ++i)
        if (prefix == Languages()[i].code)
            found = int(i);
    return found;
}

namespace {

constexpr int kTickMs = 200;
// The service executable and what provides it.
constexpr const char* kServiceName = "TranscriptionServer";

// The history that the "Transcribe" steps go to; its wrappers keep a pointer to it, so it lives
// as long as the program.
UndoManager* SharedUndo()
{
    static UndoManager* manager = new UndoManager();
    return manager;
}

// The machine-wide "Transcription" folder with a final slash, or empty when there is none.
UString FindServiceFolder()
{
    const UStringArray folders = GetSharedSupportFolders();
    for (size_t i = 0; i < folders.GetCount(); ++i) {
        struct stat st;
        const UString folder = folders[i] + "Transcription";
        if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return folder + "/";
    }
    return UString();
}

void SetMember(N::Element& element, const char* name, const N::Property* value) { element.SetValue(UString(name), value); }

} // namespace

// The state the workers share with the dialog: the stop flags, the progress value and the
// message slot; each worker tells by its own flag that it has ended.
struct TranscriptionDialog::Shared {
    std::atomic<bool> busy { false };
    std::atomic<bool> running { false };
    std::atomic<int> progress { 0 };
    std::atomic<bool> analysisDone { false };
    std::atomic<bool> installDone { false };
    std::mutex lock;
    wxString message; // under the lock

    void Leave(const wxString& text)
    {
        std::lock_guard<std::mutex> guard(lock);
        message = text;
    }
    wxString Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        wxString text;
        text.swap(message);
        return text;
    }
    bool HasMessage()
    {
        std::lock_guard<std::mutex> guard(lock);
        return !message.empty();
    }
};

struct TranscriptionDialog::Preparation {
    std::unique_ptr<TranscriptionWork::AudioPreparation> work;
    std::atomic<bool> run { true };
    std::thread thread;
};

wxBEGIN_EVENT_TABLE(TranscriptionDialog, wxDialog)
    EVT_BUTTON(wxID_OK, TranscriptionDialog::OnOk)
    EVT_BUTTON(wxID_CANCEL, TranscriptionDialog::OnCancel)
    EVT_CHOICE(TranscriptionDialog::kTranscribeChoice, TranscriptionDialog::OnSelection)
    EVT_CHOICE(TranscriptionDialog::kLanguageChoice, TranscriptionDialog::OnLanguage)
    EVT_TIMER(TranscriptionDialog::kTimerId, TranscriptionDialog::OnTimer)
    EVT_CLOSE(TranscriptionDialog::OnClose)
wxEND_EVENT_TABLE()

TranscriptionDialog::TranscriptionDialog(wxWindow* parent, N::Collection* regions, int selectionStart, int selectionEnd)
    : wxDialog(parent, wxID_ANY, _("Transcribe"), wxDefaultPosition, wxSize(400, 270))
    , m_regions(regions)
    , m_jobs(std::make_shared<JobList>())
    , m_selectionStart(selectionStart)
    , m_selectionEnd(selectionEnd)
    , m_shared(std::make_shared<Shared>())
    , m_timer(this, kTimerId)
{
    if (m_regions)
        m_regions->AddRef();
    CollectRegions();

    const bool selection = m_selectionStart < m_selectionEnd;
    int duration = m_currentTotal;
    const size_t regionCount = m_regions ? m_regions->GetCount() : 0;
    if (selection) {
        m_regionsMode = false;
        m_selectionTotal = m_currentTotal;
        m_oneRegionSelection = regionCount == 1;
    } else {
        m_regionsMode = true;
        if (m_currentTotal == 0) {
            duration = m_filesTotal;
            m_regionsMode = false;
        }
    }

    const double s = GetInterfaceScale();
    auto* box = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, int(5 * s), int(8 * s));
    grid->AddGrowableCol(1);
    wxArrayString items;
    if (selection)
        items.Add(_("Selection"));
    items.Add(regionCount > 1 ? wxString::Format(_("%d Regions"), int(regionCount)) : _("1 Region"));
    items.Add(m_files.size() > 1 ? wxString::Format(_("%d Files"), int(m_files.size())) : _("1 File"));
    grid->Add(new wxStaticText(this, wxID_ANY, _("Transcribe") + ":"), 0, wxALIGN_CENTER_VERTICAL);
    m_transcribe = new wxChoice(this, kTranscribeChoice, wxDefaultPosition, wxDefaultSize, items);
    m_transcribe->SetSelection(0);
    grid->Add(m_transcribe, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, _("Time") + ":"), 0, wxALIGN_CENTER_VERTICAL);
    m_time = new wxTextCtrl(this, kTimeText, wxString(), wxDefaultPosition, wxSize(int(220 * s), -1), wxTE_READONLY);
    grid->Add(m_time, 1, wxEXPAND);
    wxArrayString languages;
    for (const TranscriptionDialog::Language& language : TranscriptionDialog::Languages())
        languages.Add(wxGetTranslation(language.name));
    grid->Add(new wxStaticText(this, wxID_ANY, _("Language") + ":"), 0, wxALIGN_CENTER_VERTICAL);
    m_language = new wxChoice(this, kLanguageChoice, wxDefaultPosition, wxDefaultSize, languages);
    grid->Add(m_language, 1, wxEXPAND);
    box->Add(grid, 0, wxEXPAND | wxALL, int(10 * s));
    m_speakers = new wxCheckBox(this, kSpeakersCheck, _("Multiple Speakers"));
    box->Add(m_speakers, 0, wxLEFT | wxRIGHT, int(10 * s));
    m_message = new wxTextCtrl(this, kMessageText, wxString(), wxDefaultPosition, wxSize(-1, int(40 * s)),
        wxTE_READONLY | wxTE_MULTILINE | wxTE_NO_VSCROLL | wxBORDER_NONE);
    box->Add(m_message, 0, wxEXPAND | wxALL, int(10 * s));
    m_gauge = new wxGauge(this, wxID_ANY, 1000, wxDefaultPosition, wxSize(int(340 * s), int(10 * s)), wxGA_HORIZONTAL);
    box->Add(m_gauge, 0, wxEXPAND | wxLEFT | wxRIGHT, int(10 * s));
    auto* buttons = new wxStdDialogButtonSizer();
    m_ok = new wxButton(this, wxID_OK);
    m_cancel = new wxButton(this, wxID_CANCEL);
    buttons->AddButton(m_ok);
    buttons->AddButton(m_cancel);
    buttons->Realize();
    box->Add(buttons, 0, wxEXPAND | wxALL, int(10 * s));
    SetSizer(box);
    m_time->SetValue(TranscriptionDialog::FormatDuration(duration));

    UString preferred;
    if (N::Element* meta = Session::GetCurrent()->GetExistingMetaData())
        preferred = N::Property::ToString(meta->GetValue(UString("Language")));
    if (preferred.IsEmpty())
        preferred = GetPreferredLanguage();
    m_language->SetSelection(TranscriptionDialog::FindLanguage(preferred.ToWxString()));
    wxCommandEvent language;
    OnLanguage(language);

    if (duration == 0) {
        ShowMessage(m_mergedRegion ? _("Can not transcribe merged regions.") : _("Nothing selected to transcribe."));
        m_ok->Hide();
        m_gauge->Hide();
    }
    box->SetSizeHints(this);
    Fit();
    Centre();
    Layout();
    LoadDialogIcon(this);
    // Return starts the run: OK is the default button and has the focus.
    m_ok->SetDefault();
    m_ok->SetFocus();
    if (duration > 0 && !(selection && m_oneRegionSelection))
        StartAnalysis();
    TranscriptionService::Get().OpenSharedMemory();
}

TranscriptionDialog::~TranscriptionDialog()
{
    m_timer.Stop();
    m_shared->running = false;
    m_shared->busy = false;
    TranscriptionService::Get().SetBusy(false);
    if (m_analysisThread.joinable())
        m_analysisThread.join();
    JoinPreparation();
    if (m_installThread.joinable())
        m_installThread.join();
    // The peak cache may still call while the derived part goes: stop hearing it first.
    StopListening();
    m_analysis.reset();
    if (m_undo)
        m_undo->Release();
    for (AudioFile* file : m_files)
        file->Release();
    if (m_regions)
        m_regions->Release();
}

void TranscriptionDialog::Run(wxWindow* parent, N::Collection* regions, int selectionStart, int selectionEnd)
{
    TranscriptionDialog dialog(parent, regions, selectionStart, selectionEnd);
    ModalDialogMarker::Scope marker(static_cast<wxWindow*>(&dialog));
    dialog.ShowModal();
}

// ---------------------------------------------------------------------------------------------
// Regions and choices

void TranscriptionDialog::CollectRegions()
{
    m_mergedRegion = false;
    m_filesTotal = m_selectionTotal = m_regionsTotal = m_currentTotal = 0;
    for (AudioFile* file : m_files)
        file->Release();
    m_files.clear();
    m_jobs = std::make_shared<JobList>();
    m_analysisRegions.clear();
    const bool selection = m_selectionStart < m_selectionEnd;
    for (size_t i = 0; m_regions && i < m_regions->GetCount(); ++i) {
        auto* region = dynamic_cast<Region*>(m_regions->Item(i));
        if (!region)
            continue;
        AudioFile* file = region->GetFile();
        if (!file) {
            if (region->GetType() != GetRegionType())
                m_mergedRegion = true;
            continue;
        }
        if (std::find(m_files.begin(), m_files.end(), file) == m_files.end()) {
            file->AddRef();
            m_files.push_back(file);
            m_filesTotal += file->GetLength(true);
        }
        const int cutStart = m_selectionStart > region->GetStart() ? m_selectionStart - region->GetStart() : 0;
        const int end = selection && m_selectionEnd < region->GetEnd() ? m_selectionEnd - region->GetStart()
                                                                         : region->GetLength();
        const int length = end - cutStart;
        m_jobs->push_back(Job { file, cutStart + region->GetOffset(), length, 0 });
        m_currentTotal += length;
        m_analysisRegions.push_back(AnalysisRegion { region->GetTrack(), file, region->GetStart(),
            region->GetLength(), region->GetOffset(), region->GetGain() });
    }
}

void TranscriptionDialog::ShowMessage(const wxString& text)
{
    m_message->SetValue(text);
    Layout();
}

void TranscriptionDialog::SetMessage(const wxString& text) { m_shared->Leave(text); }

void TranscriptionDialog::CheckSelection(int duration)
{
    m_time->SetValue(TranscriptionDialog::FormatDuration(duration));
    if (duration != 0) {
        m_shared->Take();
        ShowMessage(wxString());
        m_ok->Show();
        m_gauge->Show();
    } else {
        const wxString text
            = m_mergedRegion ? _("Can not transcribe merged regions.") : _("Nothing selected to transcribe.");
        ShowMessage(text);
        m_ok->Hide();
        m_gauge->Hide();
    }
    Layout();
}

void TranscriptionDialog::OnSelection(wxCommandEvent&)
{
    // A choice made while an analysis runs waits for it; one that has ended is taken first.
    if (m_analysisThread.joinable()) {
        if (!m_shared->analysisDone)
            return;
        FinishAnalysis();
    }
    const int n = int(m_transcribe->GetCount());
    const int index = m_transcribe->GetSelection();
    if (index == n - 1) {
        CheckSelection(m_filesTotal);
    } else if (index == n - 2) {
        if (m_regionsTotal == 0) {
            if (m_selectionTotal != 0) {
                if (!m_savedSelectionJobs)
                    m_savedSelectionJobs = m_jobs;
                m_jobs = std::make_shared<JobList>();
            }
            m_regionsMode = true;
            StartAnalysis();
        } else {
            if (m_savedRegionsJobs) {
                m_jobs = m_savedRegionsJobs;
                m_currentTotal = m_regionsTotal;
            }
            CheckSelection(m_regionsTotal);
        }
    } else if (index == 0 && n == 3) {
        if (m_selectionTotal == 0) {
            if (m_regionsTotal != 0) {
                if (!m_savedRegionsJobs)
                    m_savedRegionsJobs = m_jobs;
                m_jobs = std::make_shared<JobList>();
            }
            m_selectionTotal = m_selectionEnd - m_selectionStart;
            m_regionsMode = false;
            StartAnalysis();
        } else {
            if (!m_savedRegionsJobs)
                m_savedRegionsJobs = m_jobs;
            if (m_savedSelectionJobs) {
                m_jobs = m_savedSelectionJobs;
                m_currentTotal = m_selectionTotal;
            }
            CheckSelection(m_selectionTotal);
        }
    }
}

void TranscriptionDialog::OnLanguage(wxCommandEvent&)
{
    const int index = std::max(0, m_language->GetSelection());
    const TranscriptionDialog::Language& language = TranscriptionDialog::Languages()[size_t(index)];
    m_languageName = language.name;
    m_languageCode = language.code;
    m_serviceFolder = FindServiceFolder();
    m_languageFolder = m_serviceFolder + language.code;
}

// ---------------------------------------------------------------------------------------------
// Progress display

bool TranscriptionDialog::Update(int value, const wxString& text) { return UpdateProgress(value, text); }

bool TranscriptionDialog::UpdateProgress(int value, const wxString& text)
{
    if (!text.empty())
        ShowMessage(text);
    m_gauge->SetValue(std::clamp(value, 0, 1000));
    return m_shared->running;
}

void TranscriptionDialog::Finish()
{
    m_message->SetLabel(m_shared->running ? _("Done.") : _("Cancelled"));
    m_cancel->SetLabel(_("Close"));
    m_shared->progress = 1000;
    m_shared->running = false;
}

void TranscriptionDialog::OnPeaksReady(int32_t, int32_t, N::Element* cookie)
{
    TranscriptionWork::AnalyzeTrack::WakeIfTrack(cookie);
}

// ---------------------------------------------------------------------------------------------
// Analysis

void TranscriptionDialog::StartAnalysis()
{
    if (m_analysisThread.joinable())
        return;
    m_analysisStarted = true;
    SetMessage(_("Analyzing..."));
    m_ok->Disable();
    m_analysis = std::make_unique<TranscriptionWork::SpeechAnalysis>(
        m_analysisRegions, m_selectionStart, m_selectionEnd, !m_regionsMode);
    m_trackCount = m_analysis->GetTrackCount();
    m_shared->analysisDone = false;
    m_shared->busy = true;
    TranscriptionService::Get().SetBusy(true);
    std::shared_ptr<Shared> shared = m_shared;
    TranscriptionWork::SpeechAnalysis* analysis = m_analysis.get();
    m_analysisThread = std::thread([shared, analysis] {
        analysis->Run(shared->busy, shared->progress);
        shared->analysisDone = true;
    });
    m_timer.Start(kTickMs);
}

void TranscriptionDialog::FinishAnalysis()
{
    m_analysisThread.join();
    m_analysisStarted = false;
    const int64_t total = m_analysis->GetTotal();
    if (total > 0) {
        m_jobs = std::make_shared<JobList>(m_analysis->GetJobs());
        m_currentTotal = int(std::min<int64_t>(total, INT32_MAX));
        if (m_selectionStart >= m_selectionEnd)
            m_regionsTotal = m_currentTotal;
    }
    m_analysis.reset();
    m_shared->busy = false;
    TranscriptionService::Get().SetBusy(false);
    m_shared->progress = 0;
    if (m_trackCount >= 2)
        m_speakers->Disable();
    if (m_regionsMode)
        m_regionsTotal = m_currentTotal;
    else
        m_selectionTotal = m_currentTotal;
    m_shared->Take();
    CheckSelection(m_currentTotal);
    const wxString message = m_message->GetValue();
    UpdateProgress(0, message.length() < 20 ? _("Ready") : message);
    m_ok->Enable();
    if (m_ok->IsShown())
        m_ok->SetFocus();
    m_timer.Stop();
}

// ---------------------------------------------------------------------------------------------
// Run

void TranscriptionDialog::OnOk(wxCommandEvent&)
{
    if (!Validate() || !TransferDataFromWindow())
        return;
    m_waitCounter = 0;
    m_serviceFolder = FindServiceFolder();
    if (m_serviceFolder.IsEmpty()) {
        wxLogError(_("Failed to locate transcription folder. Please contact support."));
        return;
    }
    m_languageFolder = m_serviceFolder + UString(m_languageCode);

    // The packages come from this machine's package manager: what is missing is looked for,
    // never downloaded.
    m_installList.clear();
    const std::string service = std::string(m_serviceFolder.c_str()) + kServiceName;
    if (!TranscriptionWork::IsServiceInstalled(service))
        m_installList.push_back({ _("Transcription Service"), service, true, wxString() });
    if (!TranscriptionWork::IsLanguageInstalled(m_languageFolder.c_str()))
        m_installList.push_back({ wxGetTranslation(m_languageName), std::string(m_languageFolder.c_str()), false,
            TranscriptionWork::LanguagePackage(m_languageCode) });
    if (!m_installList.empty()) {
        if (AskQuestion(_("Do you want to download and install transcription packages?"), "Quillstone",
                wxYES_NO | wxICON_QUESTION, this)
            != wxYES)
            return;
        m_installing = true;
        m_ok->Hide();
        m_cancel->SetLabel(_("Cancel"));
        m_cancel->SetFocus();
        m_shared->running = true;
        m_shared->busy = true;
        TranscriptionService::Get().SetBusy(true);
        m_shared->installDone = false;
        std::shared_ptr<Shared> shared = m_shared;
        std::vector<TranscriptionWork::InstallItem> items = m_installList;
        m_installThread = std::thread([shared, items] {
            for (const TranscriptionWork::InstallItem& item : items) {
                if (!shared->running)
                    break;
                shared->Leave(wxString::Format(_("Installing: %s"), item.description));
                shared->progress = 950;
                const bool found = item.executable ? TranscriptionWork::IsServiceInstalled(item.path)
                                                   : TranscriptionWork::IsLanguageInstalled(item.path);
                if (found)
                    continue;
                wxString missing;
                if (item.executable)
                    missing = wxString::Format(
                        _("%s is missing: %s is installed with Quillstone."), item.description, wxString(item.path));
                else if (!item.package.empty())
                    missing = wxString::Format(_("The %s speech model is missing: install the package %s."),
                        item.description, item.package);
                else
                    missing = wxString::Format(_("The %s speech model is missing: no package of this system provides it."),
                        item.description);
                shared->Leave(wxString::Format(_("Error: %s"), missing));
                break;
            }
            shared->progress = 990;
            shared->installDone = true;
        });
        m_timer.Start(kTickMs);
        return;
    }

    TranscriptionService& exchange = TranscriptionService::Get();
    exchange.SetServiceFolder(m_serviceFolder);
    if (!exchange.OpenSharedMemory())
        return;
    UString message;
    if (!exchange.EnsureService(message)) {
        ShowMessage(message.ToWxString());
        return;
    }
    m_waitingForLanguage = exchange.StartLanguage(m_languageFolder, message);
    if (!message.IsEmpty())
        ShowMessage(message.ToWxString());

    m_multipleSpeakers = m_speakers->GetValue();
    N::Element config(N::GetElementType());
    N::Ref<N::Element> transcription(new N::Element(N::GetElementType()));
    N::Property enhanced(UString("enhanced"));
    SetMember(*transcription, "operating_point", &enhanced);
    N::Ref<N::Element> diarization(new N::Element(N::GetElementType()));
    N::Property speaker(UString("speaker"));
    N::Property sensitivity(0.7);
    if (m_multipleSpeakers) {
        SetMember(*transcription, "diarization", &speaker);
        SetMember(*diarization, "speaker_change_sensitivity", &sensitivity);
        SetMember(*transcription, "speaker_diarization_config", diarization.get());
    }
    N::Ref<N::Collection> vocabulary(new N::Collection());
    N::Ref<N::Element> word(new N::Element(N::GetElementType()));
    N::Property quillstone(UString("Quillstone"));
    SetMember(*word, "content", &quillstone);
    vocabulary->Add(word.get());
    SetMember(*transcription, "additional_vocab", vocabulary.get());
    SetMember(config, "transcription_config", transcription.get());
    m_configuration = WriteJson(&config);

    m_ok->Hide();
    m_cancel->SetLabel(_("Cancel"));
    // With OK gone, Cancel holds the focus, so that Escape still reaches the dialog.
    m_cancel->SetFocus();
    m_shared->running = true;
    m_shared->busy = true;
    exchange.SetBusy(true);
    m_wholeFiles = m_transcribe->GetSelection() == int(m_transcribe->GetCount()) - 1;
    if (m_wholeFiles) {
        m_jobs = std::make_shared<JobList>();
        m_currentTotal = m_filesTotal;
    }
    m_doneDuration = 0;
    m_refreshCountdown = 0;
    m_firstJob = 0;
    m_endJob = 0;
    PrepareAudio(0, false);
    m_timer.Start(kTickMs);
}

bool TranscriptionDialog::PrepareAudio(int index, bool next)
{
    m_shared->running = true;
    m_shared->busy = true;
    if (!next) {
        m_shared->progress = 0;
        wxString text = _("Preparing...");
        if (m_wholeFiles && m_files.size() >= 2)
            text += wxString::Format(" %d/%d", index + 1, int(m_files.size()));
        UpdateProgress(0, text);
    }
    m_audioPath = TranscriptionWork::PreparedAudioPath(index);
    auto preparation = std::make_unique<Preparation>();
    if (!m_wholeFiles && !m_jobs->empty()) {
        const JobList& jobs = *m_jobs;
        size_t count = 1;
        int64_t total = jobs[size_t(index)].length;
        while (size_t(index) + count < jobs.size() && jobs[size_t(index) + count].file == jobs[size_t(index)].file) {
            const int64_t with = total + jobs[size_t(index) + count].length;
            if (!m_multipleSpeakers && with > TranscriptionWork::kMaxPreparedJobs)
                break;
            total = with;
            ++count;
        }
        preparation->work = std::make_unique<TranscriptionWork::AudioPreparation>(m_jobs, size_t(index), count, m_audioPath);
    } else {
        preparation->work = std::make_unique<TranscriptionWork::AudioPreparation>(m_files[size_t(index)], m_audioPath);
    }
    if (!next)
        m_audioDuration = preparation->work->GetTotal();
    TranscriptionWork::AudioPreparation* work = preparation->work.get();
    std::atomic<bool>* run = &preparation->run;
    preparation->thread = std::thread([work, run] { work->Run(*run); });
    m_preparation = std::move(preparation);
    return true;
}

bool TranscriptionDialog::IsPreparing() const
{
    if (!m_preparation)
        return false;
    const float progress = m_preparation->work->GetProgress();
    return progress > 0 && progress < 1;
}

void TranscriptionDialog::JoinPreparation()
{
    if (!m_preparation)
        return;
    m_preparation->run = false;
    if (m_preparation->thread.joinable())
        m_preparation->thread.join();
    m_preparation.reset();
}

void TranscriptionDialog::StopRun(bool close)
{
    m_shared->running = false;
    m_shared->busy = false;
    TranscriptionService::Get().SetBusy(false);
    if (close)
        m_cancel->SetLabel(_("Close"));
}

void TranscriptionDialog::CommitUndo()
{
    if (!m_undo)
        return;
    UndoManager* manager = SharedUndo();
    manager->SetCommandProcessor(PaneView::GetSharedCommandProcessor());
    manager->Add(m_undo);
    manager->SetCommandProcessor(nullptr);
    m_undo->Release();
    m_undo = nullptr;
}

void TranscriptionDialog::OnCancel(wxCommandEvent& event)
{
    if (!m_shared->running) {
        if (TranscriptionExchange::Block* block = TranscriptionService::Get().GetBlock())
            block->Swap(TranscriptionExchange::kError, TranscriptionExchange::kIdle);
        CommitUndo();
        event.Skip();
    }
    StopRun(true);
}

void TranscriptionDialog::OnClose(wxCloseEvent& event)
{
    // The window's close box acts as Cancel; a close that cannot be refused (the program
    // quits) stops the run and closes at once, keeping what was stored.
    if (event.CanVeto() && m_shared->running) {
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        OnCancel(cancel);
        event.Veto();
        return;
    }
    StopRun(true);
    CommitUndo();
    if (IsModal())
        EndModal(wxID_CANCEL);
}

void TranscriptionDialog::OnTimer(wxTimerEvent&)
{
    // 1. The package check.
    if (m_installThread.joinable() && !m_shared->installDone) {
        const wxString text = m_shared->Take();
        UpdateProgress(m_shared->progress, text);
        return;
    }
    // 2. Its end.
    if (m_installing) {
        m_installThread.join();
        m_installing = false;
        m_timer.Stop();
        const wxString text = m_shared->Take();
        if (!text.empty()) {
            ShowMessage(text);
            StopRun(true);
            return;
        }
        if (m_shared->running) {
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            ok.SetEventObject(m_ok);
            GetEventHandler()->AddPendingEvent(ok);
            m_shared->running = false;
        }
        return;
    }
    // 3. The analysis.
    if (m_analysisThread.joinable() && !m_shared->analysisDone) {
        const wxString text = m_shared->Take();
        UpdateProgress(m_shared->progress, text);
        return;
    }
    // 4. Its end.
    if (m_analysisStarted && m_analysisThread.joinable()) {
        FinishAnalysis();
        return;
    }
    ServiceTick();
}

void TranscriptionDialog::ServiceTick()
{
    TranscriptionService& exchange = TranscriptionService::Get();
    TranscriptionExchange::Block* block = exchange.GetBlock();
    const bool running = m_shared->running;
    UString text;
    // Error or cancel.
    if (block) {
        const TranscriptionService::Failure failure = exchange.TakeFailure(running, text);
        if (failure != TranscriptionService::Failure::None) {
            ShowMessage(text.ToWxString());
            m_waitingForLanguage = false;
            StopRun(true);
            return;
        }
    }
    // The language load.
    if (m_waitingForLanguage && block) {
        switch (exchange.WaitForLanguage(m_waitCounter, text)) {
        case TranscriptionService::LanguageWait::Waiting:
            if (!text.IsEmpty())
                ShowMessage(text.ToWxString());
            return;
        case TranscriptionService::LanguageWait::GaveUp:
            ShowMessage(text.ToWxString());
            StopRun(true);
            m_waitingForLanguage = false;
            JoinPreparation();
            m_timer.Stop();
            return;
        case TranscriptionService::LanguageWait::Loaded:
            if (IsPreparing())
                ShowMessage(_("Preparing..."));
            m_waitingForLanguage = false;
            break;
        }
    }
    // Progress of the service.
    if (block && running && m_endJob > m_firstJob) {
        const uint32_t command = block->Command();
        uint32_t progress = 0;
        if (!IsPreparing())
            progress = exchange.ReadProgress();
        else if (command != TranscriptionExchange::kIdle && command != TranscriptionExchange::kPong)
            progress = block->progress.load(std::memory_order_acquire);
        if (m_currentTotal > 0) {
            const double value = (double(progress) * m_audioDuration / 1000.0 + m_doneDuration) / m_currentTotal * 1000.0;
            m_shared->progress = int(std::clamp(value, 0.0, 1000.0));
        }
    }
    m_gauge->SetValue(std::clamp(m_shared->progress + 1, 0, 1000));
    // The prepared audio goes to the service once it is ready and the service idle.
    if (m_preparation && !IsPreparing() && exchange.IsIdle()) {
        m_preparation->thread.join();
        TranscriptionWork::AudioPreparation* work = m_preparation->work.get();
        m_audioDuration = work->GetTotal();
        m_endJob = m_firstJob + (m_wholeFiles ? 1 : work->GetCount());
        const UString path = work->GetOutput();
        m_preparation.reset();
        if (m_shared->running) {
            if (exchange.SendAudio(path, m_configuration)) {
                m_shared->progress = std::max(m_shared->progress.load(), 1);
                m_shared->busy = true;
                wxString shown = _("Transcribing...");
                if (m_wholeFiles && m_files.size() >= 2)
                    shown += wxString::Format(" %d/%d", int(m_firstJob) + 1, int(m_files.size()));
                ShowMessage(shown);
                const size_t count = m_wholeFiles ? m_files.size() : m_jobs->size();
                if (m_endJob < count)
                    PrepareAudio(int(m_endJob), true);
            } else {
                wxLogError(_("Transcription Error: %s"), _("The service did not take the audio."));
                ShowMessage(_("Error... "));
                StopRun(true);
            }
        }
    } else if (m_preparation && !m_shared->running) {
        JoinPreparation();
        ShowMessage(_("Cancelled"));
    }
    // A result.
    std::string result;
    bool complete = true;
    if (block && exchange.TakeResult(result, &complete)) {
        if (!complete) {
            wxLogError(_("Transcription Error: %s"), _("The rest of the result did not arrive in time."));
        } else {
            StoreResult(result);
        }
        const size_t count = m_wholeFiles ? m_files.size() : m_jobs->size();
        if (m_endJob < count) {
            m_firstJob = m_endJob;
            if (!m_preparation && m_shared->running)
                PrepareAudio(int(m_firstJob), false);
            else if (m_shared->running)
                CallAfter([this] { ServiceTick(); });
            // Until the next audio is sent, nothing is at the service.
            m_endJob = m_firstJob;
        } else {
            StopRun(false);
            UpdateProgress(1000, _("Done."));
        }
    }
    // The end of a run.
    if (!m_shared->running) {
        if (block && block->Command() == TranscriptionExchange::kTranscribe) {
            exchange.Cancel();
        } else if (!m_preparation) {
            m_timer.Stop();
        }
        TranscriptsChanged() = true;
        RedrawOnNextTick() = true;
        m_cancel->SetLabel(_("Close"));
    }
}

void TranscriptionDialog::StoreResult(const std::string& text)
{
    N::Ref<Transcription> fresh(new Transcription(nullptr));
    if (!fresh->ParseResult(UString(text.c_str(), text.size()), m_multipleSpeakers)) {
        // A result that cannot be read changes no transcript; the run goes on.
        wxLogError(_("Transcription Error: %s"), _("The service's result could not be read."));
        if (TranscriptionExchange::Block* block = TranscriptionService::Get().GetBlock())
            block->Swap(TranscriptionExchange::kResult, TranscriptionExchange::kIdle);
        return;
    }
    const UString& name = GetTranscriptionPropertyName();
    int sum = 0;
    for (size_t i = m_firstJob; i < m_endJob; ++i) {
        AudioFile* file = nullptr;
        int duration = 0;
        const Job* job = nullptr;
        if (m_wholeFiles) {
            if (i >= m_files.size())
                break;
            file = m_files[i];
            duration = file->GetLength(true);
        } else {
            if (i >= m_jobs->size())
                break;
            job = &(*m_jobs)[i];
            file = job->file;
            duration = job->length;
        }
        auto* old = dynamic_cast<Transcription*>(file->GetLocalValue(name));
        const int revision = old ? N::Property::ToInt(old->GetValue(Transcription::RevisionName())) : 0;
        if (!m_undo)
            m_undo = new N::TextUndoUnit(UString(_("Transcribe")), nullptr);
        N::Property next(revision + 1);
        if (!job) {
            fresh->SetValue(Transcription::RevisionName(), &next);
            m_undo->RecordChange(file, name, fresh.get());
        } else {
            N::Ref<Transcription> merged(
                old ? dynamic_cast<Transcription*>(N::Element::Clone(old)) : new Transcription(nullptr));
            if (!merged)
                merged.Reset(new Transcription(nullptr));
            merged->Splice(fresh.get(), job->start, job->start - job->position, job->start + job->length);
            merged->SetValue(Transcription::RevisionName(), &next);
            m_undo->RecordChange(file, name, merged.get());
        }
        sum += duration;
    }
    m_doneDuration += sum;
    if (m_currentTotal > 0)
        m_shared->progress = int(std::min(1000.0, double(m_doneDuration) / m_currentTotal * 1000.0));
    if (TranscriptionExchange::Block* block = TranscriptionService::Get().GetBlock())
        block->Swap(TranscriptionExchange::kResult, TranscriptionExchange::kIdle);
    if (GetTranscriptionDialogHooks().SetBackupNeeded)
        GetTranscriptionDialogHooks().SetBackupNeeded();
    if (m_refreshCountdown == 0) {
        TranscriptsChanged() = true;
        RedrawOnNextTick() = true;
        const size_t count = m_wholeFiles ? m_files.size() : m_jobs->size();
        m_refreshCountdown = int(count / 100);
    } else {
        --m_refreshCountdown;
    }
}
