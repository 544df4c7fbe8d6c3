// The main window's housekeeping timer and the events other threads queue to it: one-shot ticks
// that close a waiting frame once background work is done, hold back while the transport
// records, keep the offline files, pool copies, settings and crash backup up to date, restart
// audio after device changes, clean the default audio folder once per run, load the session's
// plug-ins after start-up and run the command-line export or publish (Housekeeping.h decides,
// OnTimer carries it out). Also the mix export of the command line and of an opened audio
// document's Save.
#include "App/MainFrame/Housekeeping.h"
#include "App/MainFrame/MainFrame.h"
#include "App/Update/AutoUpdateDialog.h"
#include "App/Startup/Startup.h"

#include "AudioFiles/Export/ExportFormats.h"
#include "AudioFiles/Markers/OfflineFiles.h"
#include "AudioFiles/PeakCache/WaveCache.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "Engine/Analysis/AnalyzeTask.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/Devices/AudioDevices.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Tasks/TaskManager.h"
#include "ObjectModel/Data/Config.h"
#include "Session/Document/Session.h"
#include "Session/Library/Clipboard.h"
#include "Session/Pool/AudioPool.h"
#include "TrackView/State/TrackView.h"

#include <wx/dir.h>
#include <wx/evtloop.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>

namespace {

bool IsExporting(const CommandCenter& transport)
{
    const AudioEngine* engine = transport.GetEngine();
    return engine && engine->IsExporting();
}

// The names of the files the default audio folder holds for something that still needs them:
// the files of every pool in use (the session's, the clip library's) and every name the backup
// file mentions.
std::set<wxString> ReferencedNames(const wxString& folder, const wxString& backupPath)
{
    std::set<wxString> names;
    auto addPool = [&](AudioPool* pool) {
        if (!pool)
            return;
        for (AudioFile* file : pool->GetFiles())
            if (file)
                names.insert(wxFileName(file->GetPath().ToWxString()).GetFullName());
    };
    addPool(AudioPool::Get());
    addPool(AudioPool::GetDefault());
    if (Clipboard* library = Clipboard::GetExisting())
        addPool(library->GetPool());
    if (wxFileExists(backupPath)) {
        wxString text;
        if (FILE* file = fopen(backupPath.utf8_str(), "rb")) {
            std::string bytes;
            char buffer[65536];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
                bytes.append(buffer, n);
            fclose(file);
            text = wxString::FromUTF8(bytes.data(), bytes.size());
        }
        wxArrayString files;
        wxDir::GetAllFiles(folder, &files, "*.wav", wxDIR_FILES);
        for (const wxString& path : files) {
            wxString name = wxFileName(path).GetFullName();
            wxString escaped = name;
            escaped.Replace("&", "&amp;");
            escaped.Replace("\"", "&quot;");
            escaped.Replace("<", "&lt;");
            escaped.Replace(">", "&gt;");
            if (text.Contains(name) || text.Contains(escaped))
                names.insert(name);
        }
    }
    return names;
}

} // namespace

void MainFrame::OnTimer(wxTimerEvent&)
{
    // Before the panes exist and once the close has let the track view go, ticks do nothing.
    if (!m_view || MainFrameClosing())
        return;
    HousekeepingState state;
    state.closePending = m_closePending;
    state.tasksIdle = TaskManager::Get()->IsEmpty() && !IsExporting(m_transport);
    state.transportState = m_transport.GetState();
    state.punchIn = m_transport.GetPunchIn();
    state.audioState = m_audioState;
    state.midiChanged = m_midiChanged;
    state.active = m_active != 0;
    state.modal = ModalDialogMarker::Get() != nullptr;
    state.setupDialogModal = AudioDevices::IsSetupDialogModal();
    state.normalTicks = m_normalTicks;
    state.pluginsToLoad = m_pluginsToLoad != 0;
    state.exportRequested = !CommandLineExportPath().empty();
    state.exportedOnce = m_exportedOnce;
    state.publishRequested = CommandLinePublish();
    const std::function<bool()> isCheckDue = [] { return AutoUpdateDialog::IsCheckDue(-1); };
    const HousekeepingPlan plan = Housekeeping::PlanTick(state, isCheckDue);

    if (plan.housekeeping) {
        if (OfflineFiles::Start() && OfflineFiles::TakeChanged())
            m_view->Refresh(false);
        AudioPool::CopyPendingFiles();
        AnalyzeTask::ReleaseCached(false);
        N::Config::SaveIfModified();
        Autosave();
    }
    if (plan.restartAudio)
        RestartAudio();
    if (plan.clearMidi)
        m_midiChanged = 0;
    if (plan.offlineAgain)
        OfflineFiles::Start();
    m_normalTicks = plan.normalTicks;

    int interval = plan.interval;
    // The outcome of a backup being written is taken at the next tick, soon.
    if (interval > 0 && m_backupWriting)
        interval = std::min(interval, kBackupCheckInterval);
    // A command-line export runs as soon as the plug-ins are in, and its program ends as soon
    // as the work after it is done: no tick waits for a user.
    if (interval > 0 && IsCommandLineRunWaiting())
        interval = std::min(interval, kCommandLineTick);
    // Every start replaces the schedule; a tick that arms nothing also ends a repeating one.
    if (interval > 0)
        m_housekeepingTimer.StartOnce(interval);
    else
        m_housekeepingTimer.Stop();

    if (plan.cleanFolder)
        CleanAudioFolderIfDue();
    if (plan.queueClose) {
        if (m_commandLineExport && !wxFileExists(m_commandLineExportPath)) {
            wxLogError(_("The export to \"%s\" did not write the file."), m_commandLineExportPath);
            ProgramExitCode() = 1;
        }
        // Through the event loop, as a real close: the handler may still refuse or wait.
        CallAfter(&MainFrame::ContinueClose);
    }

    switch (plan.end) {
    case HousekeepingPlan::End::kLoadPlugins:
        // Audio Units exist on no platform this program runs on: only the session's plug-ins.
        m_pluginsToLoad = 0;
        Session::GetCurrent()->LoadPlugins(false);
        break;
    case HousekeepingPlan::End::kExport:
        m_exportedOnce = true;
        m_commandLineExportPath = CommandLineExportPath();
        if (ExportCommandLine(m_commandLineExportPath)) {
            m_commandLineExport = true;
        } else {
            ProgramExitCode() = 1;
            m_closePending = true;
            m_housekeepingTimer.StartOnce(kCommandLineTick);
        }
        break;
    case HousekeepingPlan::End::kPublish: {
        CommandLinePublish() = false;
        wxCommandEvent publish(wxEVT_MENU, kPublishCommand);
        AddPendingEvent(publish);
        break;
    }
    case HousekeepingPlan::End::kExportDone:
    case HousekeepingPlan::End::kNone:
        break;
    }
}

void MainFrame::ContinueClose()
{
    Close(m_forcedClose);
}

void MainFrame::CleanAudioFolderIfDue()
{
    N::Config* config = N::Config::Get(true);
    N::Element* temp = config ? config->GetGroup(UString("Temp"), UString()) : nullptr;
    if (!temp)
        return;
    const wxString last = N::Property::ToString(N::Element::GetValue(temp, UString("LastClean"))).ToWxString();
    const wxDateTime now = wxDateTime::Now();
    if (!Housekeeping::IsCleaningDue(last, now))
        return;
    const N::Property today(UString(now.Format("%Y-%m-%d")));
    temp->SetValue(UString("LastClean"), &today);
    config->SetModified();
    N::Config::SaveIfModified();

    // The folder for the recordings of sessions without a folder of their own.
    bool useDefault = true;
    AudioPool* pool = AudioPool::Get();
    const wxString defaultFolder = pool ? pool->GetAudioPath(false, &useDefault) : wxString();
    if (defaultFolder.empty())
        return;
    Housekeeping::CleanDefaultAudioFolder(
        defaultFolder, ReferencedNames(defaultFolder, m_backupPath.ToWxString()), time(nullptr));
}

void MainFrame::OnAudioDevicesChanged(wxCommandEvent& event)
{
    if (event.GetInt() == 0 && AudioDevices::FollowsDefaultDevice()
        && m_transport.GetState() != Housekeeping::kHoldingState) {
        m_audioState = 2;
        m_housekeepingTimer.Start(Housekeeping::kDefaultDeviceTick, wxTIMER_CONTINUOUS);
    } else if (m_audioState == 0) {
        m_audioState = 1;
        m_housekeepingTimer.Start(Housekeeping::kDeviceTick, wxTIMER_CONTINUOUS);
    }
}

void MainFrame::OnMidiDevicesChanged(wxCommandEvent&)
{
    m_midiChanged = 1;
    m_housekeepingTimer.Start(Housekeeping::kDeviceTick, wxTIMER_CONTINUOUS);
}

void MainFrame::OnResetViewEvent(wxCommandEvent&)
{
    if (m_view)
        m_view->ResetView(false);
}

void MainFrame::OnProgressFinished(wxCommandEvent&)
{
    if (m_view)
        m_view->Refresh(false);
    CheckDocumentSave();
    // Only the command-line export's own run ends the program; the tick closes once it is over.
    if (m_commandLineExport || m_closePending) {
        m_closePending = true;
        m_housekeepingTimer.StartOnce(m_commandLineExport ? kCommandLineTick : Housekeeping::kCloseRetry);
    }
}

bool MainFrame::IsCommandLineRunWaiting() const
{
    return !CommandLineExportPath().empty() && (!m_exportedOnce || m_closePending);
}

void MainFrame::RestartAudio()
{
    m_audioState = 0;
    m_transport.OpenAudio(wxString(), false);
    if (m_view) {
        m_view->Refresh();
        m_view->RearmRecordTracks();
    }
    SynchronizationHooks& hooks = GetSynchronizationHooks();
    if (SynchronizationEnabled() && !m_synchronizationStarted && hooks.Start) {
        m_synchronizationStarted = true;
        hooks.Start(this);
    }
}

namespace {

// A render's leftover; nothing (and no message) when there is none.
void RemoveIfFile(const wxString& path)
{
    if (wxFileExists(path))
        wxRemoveFile(path);
}

// The format of the mix exports, made once as PCM and changed by every export.
WaveFormat& WavExportRecord()
{
    static WaveFormat format = [] {
        WaveFormat made;
        made.SetFormatTag(1);
        return made;
    }();
    return format;
}

} // namespace

// The format a mix export writes into the path, chosen by the path's extension: a WAV gets the
// program's broadcast-wave record at the session rate (with the opened document's channels),
// any other extension the export format that writes it, with that format's stored preset. Null,
// after its message, when no format writes such files.
static WaveFormat* MixExportFormat(AudioFile* document, const wxString& path)
{
    wxString extension;
    wxFileName::SplitPath(path, nullptr, nullptr, &extension);
    ExportFormats* formats = ExportFormats::Get();
    const int32_t index = formats->FindFormatForExtension(UString(extension), Session::GetCurrent()->HasVideo());
    ExportFormat* chosen = formats->GetExportFormat(index);
    if (!chosen) {
        if (extension.empty())
            wxLogError(_("The session cannot be exported to \"%s\": the name needs the extension of an export format, such as \".wav\" or \".flac\"."), path);
        else
            wxLogError(_("The session cannot be exported to \"%s\": no export format writes \".%s\" files."), path, extension);
        return nullptr;
    }
    if (chosen->m_id != ExportFormats::kWav) {
        UStringArray labels;
        int32_t preset = 0;
        WaveFormat* format = nullptr;
        if (!formats->GetPresets(index, labels, preset) || !formats->GetWaveFormat(index, preset, &format)) {
            wxLogError(_("The session cannot be exported to \"%s\": the %s encoder settings are not usable."), path,
                chosen->GetLabel().ToWxString());
            return nullptr;
        }
        return format;
    }
    WaveFormat& format = WavExportRecord();
    format.SetSampleRate(uint32_t(Session::GetCurrentSampleRate()));
    // The option bits the export worker reads, after the PCM fields.
    format.extraSize = 0x1400;
    // The opened document keeps its channels; a session's mix is stereo (the record's mono
    // default would fold every session down).
    format.SetChannels(uint16_t(document ? std::max(document->GetChannels(), 1) : 2));
    format.SetBitsPerSample(format.bitsPerSample ? format.bitsPerSample : 16);
    return &format;
}

// Renders the whole session into the path; false, after its message, when no render started.
static bool StartMixExport(CommandCenter& transport, AudioFile* document, const wxString& path)
{
    const int32_t length = Session::GetCurrent()->GetLength();
    WaveFormat* format = MixExportFormat(document, path);
    if (!format)
        return false;

    for (int round = 0; round < 1000 && !TaskManager::Get()->IsEmpty(); ++round) {
        wxMilliSleep(100);
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_UI);
    }
    // The render is offline: it needs the engine, not an open device.
    AudioEngine* engine = transport.EnsureEngine();
    if (length <= 0 || !engine->Export(path, 0, length, format, 0.0)) {
        wxLogError(_("The session could not be exported to \"%s\"."), path);
        return false;
    }
    return true;
}

bool MainFrame::ExportCommandLine(const wxString& path)
{
    // Nobody is there to close a finished progress window: the run reports to the log and
    // ends by itself (the handler goes with the run).
    auto* console = new ConsoleProgress(wxString());
    if (!StartMixExport(m_transport, m_documentAudio, path)) {
        delete console;
        return false;
    }
    MarkSaved();
    return true;
}

void MainFrame::SetDocumentAudio(AudioFile* file)
{
    if (file)
        file->AddRef();
    if (m_documentAudio)
        m_documentAudio->Release();
    m_documentAudio = file;
}

bool MainFrame::SaveDocumentAudio()
{
    if (m_sourceDocumentPath.empty() || IsDocumentSaveRunning())
        return false;
    const wxString target = m_sourceDocumentPath;
    const wxFileName name(target);
    // Beside the document, so that the replacement is a rename on the same volume.
    const wxString temp = name.GetPath() + "/." + name.GetName() + ".saving.wav";
    if (!StartMixExport(m_transport, m_documentAudio, temp)) {
        RemoveIfFile(temp);
        return false;
    }
    m_documentSaveTemp = temp;
    m_documentSaveTarget = target;
    return true;
}

void MainFrame::WaitForDocumentSave()
{
    if (!IsDocumentSaveRunning())
        return;
    if (AudioEngine* engine = m_transport.GetEngine())
        engine->WaitForExport();
    // The render's progress ends here; its notice then finds the document saved.
    ProcessProgressOnIdle();
    FinishDocumentSave();
}

void MainFrame::CheckDocumentSave()
{
    if (!IsDocumentSaveRunning())
        return;
    // The render's progress ends just before its thread does: until the thread is done the
    // file may still be written, so look again shortly.
    if (IsExporting(m_transport))
        m_documentSaveTimer.StartOnce(kDocumentSaveRetry);
    else
        FinishDocumentSave();
}

void MainFrame::FinishDocumentSave()
{
    const wxString temp = std::exchange(m_documentSaveTemp, wxString());
    const wxString target = std::exchange(m_documentSaveTarget, wxString());
    wxFileName rendered(temp);
    if (!rendered.FileExists() || rendered.GetSize() <= 44) {
        RemoveIfFile(temp);
        wxLogError(_("Failed to write \"%s\"."), target);
        return;
    }
    // The pool's file of the document lets go of the old data before the new file takes its
    // place.
    AudioFile* pooled = m_documentAudio && m_documentAudio->GetPath().ToWxString() == target ? m_documentAudio : nullptr;
    if (WaveCache* cache = WaveCache::Get(); cache && pooled) {
        cache->RemoveFile(pooled, false);
        cache->CloseReader(pooled->GetPath());
    }
    if (pooled)
        pooled->Close(false);
    if (!wxRenameFile(temp, target, true)) {
        RemoveIfFile(temp);
        if (pooled)
            pooled->Open(UString(target), 0);
        wxLogError(_("Failed to write \"%s\"."), target);
        return;
    }
    if (pooled)
        pooled->Open(UString(target), 0);
    // Regions over the document's own file would now play the mix through their old offsets,
    // gains and fades: the session then stands for the file as written. A session whose
    // regions lie over other files (a session saved beside its WAV) stays as it is.
    if (SessionUsesFile(target)) {
        ReopenSavedDocument(target);
        return;
    }
    if (WaveCache* cache = WaveCache::Get())
        cache->Clear();
    if (m_view)
        m_view->Refresh();
    MarkSaved();
    SetTitleFromSession();
}
