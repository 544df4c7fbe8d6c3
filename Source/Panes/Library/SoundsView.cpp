/*
 * Gives an online search result its sound when the row is played or dragged. A fetch first looks
 * in the library's folder; failing that, it gives the row an unreadable placeholder file and
 * starts a download, whose event then decodes the MP3 into that file. The pending row and match
 * carry the state between these steps, with a flag that limits the retries after a new login.
 * While a preview waits, a timer watches the file until it is readable and then starts the preview
 * again.
 */
#include "Panes/Library/SoundsView.h"

#include "AudioFiles/Codecs/CoreAudio/CoreAudioDecoder.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Events/ProgramEvents.h"
#include "Foundation/Network/DownloadTask.h"
#include "Foundation/Tasks/TaskManager.h"
#include "ObjectModel/Elements/Collection.h"
#include "Panes/Library/Sounds.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Region.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <cmath>

namespace {

Sounds* LibraryOf(ClipboardView* view)
{
    return dynamic_cast<Sounds*>(view->GetLibrary());
}

// Null for a row that is no Region or has no element under "Match"; callers then fetch nothing for
// it.
N::Element* MatchOf(N::Property* item)
{
    auto* region = dynamic_cast<Region*>(item);
    return region ? dynamic_cast<N::Element*>(region->GetValue(UString("Match"))) : nullptr;
}

// The "Location" of the match's format whose "Format" is "mp3"; empty when it has none.
UString Mp3Location(N::Element* match)
{
    auto* formats = dynamic_cast<N::Collection*>(match->GetValue(UString("Formats")));
    // A match without formats ends the loop at once through the null test in its condition.
    for (size_t i = 0; formats && i < formats->GetCount(); ++i)
        if (auto* format = dynamic_cast<N::Element*>(formats->Item(i)))
            if (N::Property::ToString(format->GetValue(UString("Format"))) == "mp3")
                return N::Property::ToString(format->GetValue(UString("Location")));
    return UString();
}

} // namespace

SoundsView::SoundsView(wxWindow* parent, const wxSize& size)
    : ClipboardView(parent, size, Sounds::Get(), 0)
    , m_fetchTimer(this, kFetchTimerId)
{
    SetLabel(_("Sounds"));
    Bind(SoundSearchEvent, &SoundsView::OnSearchReply, this);
    Bind(SoundDownloadEvent, &SoundsView::OnDownloaded, this);
    Bind(wxEVT_TIMER, &SoundsView::OnFetchTimer, this, kFetchTimerId);
    Sounds::SetResultsTarget(this);
}

// Unregisters the pane as the results target, so that the library holds no pointer to a window
// that is gone.
SoundsView::~SoundsView()
{
    m_fetchTimer.Stop();
    Sounds::SetResultsTarget(nullptr);
}

void SoundsView::OnSearchReply(wxCommandEvent&)
{
    if (Sounds* sounds = LibraryOf(this))
        sounds->ShowResults();
}

// The base class is called even while the sound is still on its way; OnDownloaded and OnFetchTimer
// then ask IsPlaying whether a preview is waiting for it.
bool SoundsView::PlayClip(N::Property* item)
{
    auto* row = dynamic_cast<Region*>(item);
    if (row && !row->GetFile())
        if (N::Element* match = MatchOf(row))
            FetchSound(row, match);
    return ClipboardView::PlayClip(item);
}

void SoundsView::StopClip()
{
    ClipboardView::StopClip();
}

void SoundsView::OnDragBegin(N::Property* item)
{
    auto* row = dynamic_cast<Region*>(item);
    if (row && !row->GetFile())
        if (N::Element* match = MatchOf(row))
            FetchSound(row, match);
}

bool SoundsView::FetchSound(Region* row, N::Element* match)
{
    Sounds* sounds = LibraryOf(this);
    AudioPool* pool = sounds ? sounds->GetPool() : nullptr;
    if (!row || !match || !pool)
        return false;
    const wxString folder = sounds->GetFolder().ToWxString();
    const UString name = Sounds::SoundFileName(N::Property::ToString(match->GetValue(UString("FileID"))));
    const wxFileName mp3(folder, name.ToWxString(), "mp3");
    // A WAV wins over an MP3 of the same name, and a file the pool refuses lets the next extension
    // have its turn.
    for (const char* extension : { "wav", "mp3" }) {
        const wxFileName file(folder, name.ToWxString(), extension);
        if (file.GetPath() != folder || !file.FileExists())
            continue;
        if (AudioFile* found = pool->AddFile(file.GetFullPath())) {
            row->SetFile(found);
            return true;
        }
    }
    // A row already waiting starts no second download. The folder was searched first, so a sound
    // that has arrived meanwhile is still taken.
    if (m_pendingItem.get() == row || mp3.GetPath() != folder)
        return false;

    UString address;
    const UString location = Mp3Location(match);
    // The address carries the session id held at this moment, so a retry after a new login has to
    // come through here again to get a new one.
    if (!Sounds::MakeDownloadAddress(location, Sounds::GetConfiguredHost(), UString(sounds->GetSessionId().c_str()),
            address)) {
        wxLogVerbose("Not fetched from outside the sound service: %s", Sounds::WithoutSessionId(location).ToWxString());
        return false;
    }
    m_pendingItem = N::Ref<Region>::Share(row);
    m_pendingMatch = N::Ref<N::Element>::Share(match);
    m_localPath = UString(mp3.GetFullPath());
    // On a retry the row still has the placeholder of the first attempt, and that one is filled.
    if (!row->GetFile()) {
        // Channels are held to 1 or 2, so 6 becomes 2. The length is scaled by 1000 and rounded:
        // 2.5 becomes 2500.
        const int channels = std::clamp(N::Property::ToInt(match->GetValue(UString("Channels"))), 1, 2);
        const int length = int(std::lround(N::Property::ToDouble(match->GetValue(UString("Length"))) * 1000));
        if (AudioFile* file = pool->CreateFile(name.ToWxString(), channels, 2, true, false, 44100, length)) {
            N::Ref<MetaData> metaData(new MetaData);
            // OnDownloaded reads the path to decode back from this entry.
            const N::Property original { m_localPath };
            metaData->SetValue(MetaDataNames::OriginalPath(), &original);
            file->SetMetaData(metaData.get());
            // Unreadable until the decoder has finished; OnFetchTimer waits for this flag to
            // change.
            file->SetReadable(false);
            row->SetFile(file);
        }
    }
    wxLogVerbose("Fetching %s", Sounds::WithoutSessionId(address).ToWxString());
    TaskManager::Get()->AddTask(
        new DownloadTask(address, UString(folder), UString(mp3.GetFullName()), this, SoundDownloadEvent));
    return false;
}

// The event's number tells the cases apart: 1 is a new login, 0 a finished download, and other
// values a failed one.
void SoundsView::OnDownloaded(wxCommandEvent& event)
{
    Sounds* sounds = LibraryOf(this);
    if (event.GetInt() == 1) {
        // Logged in again after a failed download: the pending match is fetched once more.
        if (m_pendingItem && m_pendingMatch && !m_retried) {
            m_retried = true;
            N::Ref<Region> row = m_pendingItem;
            N::Ref<N::Element> match = m_pendingMatch;
            // FetchSound refuses a row that is still pending, so the member is cleared first; the
            // local references keep the row and match alive meanwhile.
            m_pendingItem.Reset();
            FetchSound(row.get(), match.get());
            m_pendingMatch.Reset();
        }
        return;
    }
    if (event.GetInt() != 0) {
        // The first failure keeps the match for the retry and asks for a new login. A failure
        // after the retry drops it, which ends the attempts.
        if (m_pendingMatch && sounds && !m_retried)
            sounds->RequestLogin();
        else
            m_pendingMatch.Reset();
        return;
    }
    AudioFile* file = m_pendingItem ? m_pendingItem->GetFile() : nullptr;
    N::Element* metaData = file ? file->GetMetaData() : nullptr;
    const UString source = N::Property::ToString(metaData ? metaData->GetValue(MetaDataNames::OriginalPath()) : nullptr);
    if (!file || source.IsEmpty())
        return;
    auto* decoder = new CoreAudioDecoder;
    decoder->ForceFormat("mp3");
    int channels = 2;
    const uint64_t frames = decoder->Open(source, &channels);
    N::Ref<AudioFile> target = N::Ref<AudioFile>::Share(file);
    // The callback holds its own reference, so the file outlives the decoding even if the row
    // goes.
    decoder->SetFinished([target](bool) { target->SetReadable(true); });
    if (frames == 0 || !decoder->Decode(source, file, frames)) {
        delete decoder;
        file->SetReadable(true);
        return;
    }
    // Only a decode that has started allows a later failure its retry again.
    m_retried = false;
    // A preview waiting for the sound plays it once it is there; otherwise nothing waits.
    if (IsPlaying())
        m_fetchTimer.Start(100);
    else
        m_pendingItem.Reset();
}

// Returning early leaves the repeating timer running for another look; the other ways through stop
// it.
void SoundsView::OnFetchTimer(wxTimerEvent&)
{
    if (m_pendingItem && IsPlaying()) {
        AudioFile* file = m_pendingItem->GetFile();
        if (file && !file->IsReadable())
            return;
        N::Ref<Region> row = m_pendingItem;
        // Cleared before playback restarts, and the base methods are called directly, so the
        // restart does not enter FetchSound again.
        m_pendingItem.Reset();
        ClipboardView::StopClip();
        ClipboardView::PlayClip(row.get());
    }
    m_pendingItem.Reset();
    m_fetchTimer.Stop();
}
