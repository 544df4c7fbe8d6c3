// After the Save of an audio document wrote the mix into the document's file, the session is
// rebuilt on that file as opening the document would leave it: the defaults' tracks with one
// region of the whole file, no clip gain or fades, the pool's entry read anew and an empty undo
// history. What the mix does not carry stays the session's: its markers, metadata and rate.
// Without this, the old regions would lie over the new file with their old offsets, gains and
// fades, and every later save or export would apply them a second time.
#include "App/MainFrame/MainFrame.h"

#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/PeakCache/WaveCache.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/DocumentImport.h"
#include "Engine/Core/AudioEngine.h"
#include "Session/Document/Session.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/Track.h"
#include "Transcription/Manuscript/Manuscript.h"
#include "TrackView/State/TrackView.h"
#include "TrackView/State/TrackViewGlobals.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include <utility>

bool MainFrame::SessionUsesFile(const wxString& path)
{
    for (const Track* track : Session::GetCurrent()->GetTracks())
        for (const Region* region : *track)
            if (const AudioFile* file = region ? region->GetFile() : nullptr; file && file->GetPath().ToWxString() == path)
                return true;
    return false;
}

bool MainFrame::ReopenSavedDocument(const wxString& path)
{
    Session* session = Session::GetCurrent();
    const uint64_t rate = Session::GetCurrentSampleRate();
    const int32_t sessionRate = session->GetSampleRate();
    m_transport.Stop();

    // The undo history and the opened document hold the old regions and their file: they go
    // first, so that the pool lets the file go too.
    if (m_view)
        m_view->ClearCommands();
    SetDocumentAudio(nullptr);

    wxXmlNode markers(wxXML_ELEMENT_NODE, "Markers");
    Markers::Get()->Save(&markers, wxString(), false);
    N::Ref<MetaData> metaData;
    if (MetaData* existing = session->GetExistingMetaData()) {
        metaData.Reset(new MetaData);
        N::Element::CopyProperties(metaData.get(), existing, true);
    }
    const UString name = session->GetName();

    WaveCache::Get()->Clear();
    // Armed tracks are metered by the device thread through the engine's track streams: those
    // go before the tracks do, and the new tracks are armed again below.
    if (AudioEngine* engine = m_transport.GetEngine())
        engine->OpenTrackStreams(false, true);
    session->Reset(true);
    const wxString defaults = m_defaultsPath.ToWxString();
    if (!defaults.empty() && wxFileExists(defaults))
        session->Open(m_defaultsPath, UString(), true);
    session->SetSampleRate(sessionRate);
    Session::SetCurrentSampleRate(rate);
    AudioPool::Get()->Clear(true);
    Markers::Get()->Load(&markers, wxString());

    // The mix already carries the levels it was heard with: the file is not levelled again.
    const bool leveling = std::exchange(AutomaticLeveling(), false);
    ImportingDocument() = true;
    Region* region = ImportWithTrackView(path);
    ImportingDocument() = false;
    AutomaticLeveling() = leveling;
    if (AudioFile* file = region ? region->GetFile() : nullptr) {
        SetSourceDocument(path, file);
        file->SetChunkFlags(uint16_t(file->GetChunkFlags() | AudioFile::kSkipPostTimers));
    } else {
        SetSourceDocument(path, nullptr);
    }
    if (metaData)
        N::Element::CopyProperties(session->GetMetaData(), metaData.get(), true);
    session->SetName(name);
    session->SetModified(false);

    if (m_view) {
        m_view->ResetView(false);
        m_view->ClearCommands();
    }
    Manuscript::ReloadInstance();
    if (m_audioState == 0 && m_view)
        m_view->RearmRecordTracks();
    MarkSaved();
    SetTitleFromSession();
    return region != nullptr;
}
