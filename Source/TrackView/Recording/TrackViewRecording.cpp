// The track view's side of a recording: the record files and regions of the armed tracks when
// the transport enters record, stored at once as the pending "Record" step, and the end of the
// take, which clears the tracks under the new regions into that same step.
#include "TrackView/State/TrackView.h"

#include "AudioFiles/Export/ExportFormats.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Engine/Analysis/AnalyzeTask.h"
#include "Engine/Devices/AudioDevices.h"
#include "Session/Pool/AudioPool.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/State/TrackViewGlobals.h"

#include <wx/cmdproc.h>

std::function<void()>& TrackView::AutosaveHook()
{
    static std::function<void()> hook;
    return hook;
}

bool TrackView::OnRecordPrepare(int ms, int channels, int armTrack, UString* takeName)
{
    AudioPool* pool = AudioPool::Get();
    if (pool)
        pool->CheckFreeSpace();
    const bool named = takeName && !takeName->IsEmpty();
    if (named && armTrack >= 0 && size_t(armTrack) < m_tracks->size() && !(*m_tracks)[size_t(armTrack)]->IsRecording()) {
        (*m_tracks)[size_t(armTrack)]->SetArmed(true);
        RefreshHeaderStrip();
    }
    if (channels == 0 || m_tracks->empty() || !pool)
        return false;

    const int bytesPerSample = Default32Bit() ? 4 : IsDefault24Bit() ? 3 : 2;
    const AudioDevices& devices = AudioDevices::Get();
    bool made = false;
    for (size_t i = 0; i < m_tracks->size(); ++i) {
        Track* track = (*m_tracks)[i];
        if (!track->IsRecording())
            continue;
        int count = channels;
        const UString input = track->GetInput();
        if (!input.IsEmpty()) {
            int kind = 0;
            int pair = 0;
            if (devices.GetInputChannel(input, kind, pair) < 0)
                continue;
            count = kind == 3 ? 2 : 1;
        }
        const wxString name = (named ? *takeName : track->GetName()).ToWxString();
        // The pool turns separators and control characters of the name into safe text: the
        // file stays in the audio folder whatever the track is called.
        AudioFile* file = pool->CreateFile(name, count, bytesPerSample, true, false,
            int(Session::GetCurrentSampleRate()), 0);
        if (!file)
            continue;
        if (!file->IsOK()) {
            pool->DiscardFile(file);
            continue;
        }
        auto* region = new Region(int(i), file, ms);
        if (named)
            SetObjectName(region, *takeName);
        region->SetRecording(true);
        track->push_back(region);
        if (!m_recordStep) {
            m_recordStep = new TrackCommand(this, _("Record"));
            GetCommandProcessor(true)->Store(m_recordStep);
        }
        m_recordStep->AddNew(region);
        ClearRegionSelection(true);
        made = true;
    }
    if (!made || !m_recordStep)
        return false;
    if (AutosaveHook())
        AutosaveHook()();
    return true;
}

void TrackView::OnRecordDone(int)
{
    AudioPool::CopyPendingFiles();
    if (TrackCommand* step = std::exchange(m_recordStep, nullptr)) {
        ClearRegionSelection(true);
        // The span edits add to the step's lists: walk a copy of the new regions.
        const Region::List added = step->GetAddedRegions();
        for (Region* region : added) {
            SelectRegion(region, true, false, true);
            EditSpan(step, region->GetTrack(), region->GetStart(), region->GetLength(), region->GetLength(), false,
                true);
            if (region->GetLength() > 0 && AutomaticLeveling())
                LevelRegion(region->GetName(), region->GetFile(), int64_t(intptr_t(region)));
        }
        SyncTrackNumbers();
        UpdateSessionLength();
    }
    for (const N::Ref<Region>& region : std::exchange(m_recordedToLevel, {}))
        if (AutomaticLeveling())
            AnalyzeTask::StartProfile(region.get());
    if (wxCommandProcessor* history = GetCommandProcessor(false); history && !history->IsDirty())
        Session::GetCurrent()->SetModified(true);
}
