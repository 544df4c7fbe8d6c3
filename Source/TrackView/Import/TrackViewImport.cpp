// Outside audio into the view: one file into the current pool (AddFile, with the question about
// the session's sample rate), the system clipboard's file, music-app item or private clip
// taken into the view clip before Paste, Insert and Replace, files imported as regions on
// consecutive tracks and the tracks of another session file imported into a gap.
#include "TrackView/State/TrackView.h"

#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/DocumentImport.h"
#include "Engine/Analysis/AnalyzeTask.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/VRegion.h"
#include "TrackView/State/EngineLockScope.h"
#include "TrackView/Import/MusicItemText.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/State/TrackViewGlobals.h"
#include "UI/Visuals/Input/DataObjectImpl.h"
#include "Platform/ClipboardChangeCount.h"

#include <wx/clipbrd.h>
#include <wx/cmdproc.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string_view>

namespace {

// Saturates instead of wrapping, so a time of 3,000,000,000 becomes 2,147,483,647 and stays
// positive.
int ClampInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

bool AnyTrackHoldsRegions(const Session::TrackArray& tracks)
{
    for (const Track* track : tracks)
        if (!track->empty())
            return true;
    return false;
}

// Closes the desktop clipboard that a scope opened.
class ClipboardOpen {
public:
    // Opens the clipboard only when nobody has it open yet. If it was already open, IsOpen gives
    // false and the destructor leaves it alone, so an outer user does not lose it.
    ClipboardOpen() : m_open(wxTheClipboard && !wxTheClipboard->IsOpened() && wxTheClipboard->Open()) { }
    ~ClipboardOpen()
    {
        if (m_open)
            wxTheClipboard->Close();
    }
    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};

} // namespace

std::function<int(int rate)>& TrackView::PromptSampleRateHook()
{
    // While no function is set, AddFile takes the answer to be wxNO.
    static std::function<int(int)> hook;
    return hook;
}

// Imports in up to two passes. The first passes a rate pointer, through which the pool can report
// a rate instead of giving a file; the second passes null and imports without asking. Both title
// and files may be null. Null comes back on cancel, on failure, or when a second pass would be
// needed and retry is false.
AudioFile* TrackView::AddFile(const UString& path, UString* title, bool retry, bool silent,
    std::vector<AudioFile*>* files)
{
    AudioPool* pool = AudioPool::Get();
    Session* session = Session::GetCurrent();
    const auto import = [&](int* rate) {
        AudioFile* replaced = nullptr;
        AudioFile* file = pool->AddFile(path.ToWxString(), rate, files, nullptr, &replaced);
        // The pool may have put the new file in place of an older one. The session is switched
        // over first, and the old file is released afterwards whether or not the import gave a
        // file.
        if (replaced) {
            if (file && session->ReplacePoolFile(replaced, file, true))
                PaneView::Refresh(false, nullptr);
            replaced->Release();
        }
        return file;
    };

    const bool ask = !silent && m_clipState.askSampleRate;
    int rate = 0;
    AudioFile* file = import(ask ? &rate : nullptr);
    // Tells a rate question from a real failure. In a 44100 session a reported 48000 leads on to
    // the question, while a reported 44100, or a rate left at 0, falls through to the error
    // message.
    if (!file && ask && (rate == 44100 || rate == 48000) && uint64_t(rate) != Session::GetCurrentSampleRate()) {
        // The question is put only while all tracks are empty; otherwise the second pass follows
        // at once. Cancel leaves askSampleRate set, so the next file asks again, while any other
        // answer ends the asking.
        if (!AnyTrackHoldsRegions(*m_tracks)) {
            const int answer = PromptSampleRateHook() ? PromptSampleRateHook()(rate) : wxNO;
            if (answer == wxCANCEL)
                return nullptr;
            m_clipState.askSampleRate = false;
        }
        // Gives up without a message, unlike a file that cannot be read.
        if (!retry)
            return nullptr;
        file = import(nullptr);
    }

    if (!file) {
        if (silent || (ImportingDocument() && session->HasVideo()))
            return nullptr;
        wxLogError(_("Could not import the file \"%s\". The file is probably not of a supported type."),
            wxFileName(path.ToWxString()).GetFullName());
        return nullptr;
    }

    if (N::Element* metadata = file->GetMetaData()) {
        const UString key("Title");
        if (N::Property* value = metadata->GetLocalValue(key)) {
            if (title)
                *title = N::Property::ToString(value);
        } else {
            // A title read later (a worker fills the metadata) still names the regions.
            metadata->AddListener(key, this);
            // The metadata is held once, however often the same file is added, so that it stays
            // alive while the view waits for its title.
            if (std::none_of(m_titleWatch.begin(), m_titleWatch.end(),
                    [metadata](const N::Ref<N::Element>& held) { return held.get() == metadata; }))
                m_titleWatch.push_back(N::Ref<N::Element>::Share(metadata));
        }
    }
    return file;
}

bool TrackView::ReadPasteboardFile(UString& path, UString& name)
{
    // The caller holds the clipboard open.
    if (wxTheClipboard->IsSupported(wxDataFormat(wxDF_FILENAME))) {
        wxFileDataObject list;
        if (wxTheClipboard->GetData(list) && list.GetFilenames().size() == 1) {
            path = UString(list.GetFilenames()[0]);
            return true;
        }
    }
    for (int n = 0; n < 2; ++n) {
        if (!wxTheClipboard->IsSupported(MusicItemText::Format(n)))
            continue;
        wxCustomDataObject item(MusicItemText::Format(n));
        if (!wxTheClipboard->GetData(item))
            continue;
        // The buffer need not end in a zero, so the size is passed along. The view points into
        // item and is valid only while item lives.
        const std::string_view text(static_cast<const char*>(item.GetData()), item.GetSize());
        return MusicItemText::Find(text, path, name);
    }
    return false;
}

// True means that an outside file has just been put into the view clip. False covers everything
// else, including a private clip or region that was taken over successfully.
bool TrackView::RefreshClipboard()
{
    ClipboardOpen scope;
    if (!scope.IsOpen())
        return false;
    UString path, name;
    if (!ReadPasteboardFile(path, name)) {
        if (!wxTheClipboard->IsSupported(TransferTokens::ClipFormat()))
            return false;
        RegionDataObject regions;
        // A token that this process did not hand out reads as nothing.
        if (!wxTheClipboard->GetData(regions) || !regions.GetObject())
            return false;
        N::Property* object = regions.GetObject();
        if (auto* clip = dynamic_cast<Clip*>(object)) {
            // The clipboard may hold the view clip itself. Emptying it first would then destroy
            // the content about to be copied.
            if (clip != m_clipState.viewClip.get()) {
                EmptyViewClip();
                *m_clipState.viewClip = *clip;
            }
        } else if (auto* region = dynamic_cast<Region*>(object)) {
            // The copy is made before the view clip is emptied, so the source is still intact even
            // if it belongs to that clip.
            Region* copy = region->Clone(dynamic_cast<VRegion*>(region) != nullptr);
            AdoptPoolFiles(copy);
            EmptyViewClip();
            m_clipState.viewClip->AddRegion(copy);
            m_clipState.levelOnPaste = true;
        } else {
            wxTheClipboard->Clear();
            ClipboardChangeCount::NoteOwnChange();
        }
        return false;
    }

    // A path that failed before is not tried again, which keeps one unreadable file from raising
    // the same error at each refresh.
    if (path == m_clipState.failedClipboardPath) {
        m_clipState.pasteboardHasContent = false;
        return false;
    }

    UString title;
    std::vector<AudioFile*> made;
    AudioFile* file = AddFile(path, &title, true, false, &made);
    if (!file || file->GetLength() == 0) {
        EmptyViewClip();
        m_clipState.failedClipboardPath = path;
        m_clipState.pasteboardHasContent = false;
        return false;
    }
    // AddFile may give a file without filling the list, so the list is completed to hold at least
    // that one.
    if (made.empty())
        made.push_back(file);

    EmptyViewClip();
    m_time.timeSelectionChanged = false;
    m_clipState.levelOnPaste = true;
    // Each file gets its own track, all starting at 0: three files become regions on tracks 0, 1
    // and 2.
    for (size_t i = 0; i < made.size(); ++i) {
        auto* region = new Region(int(i), made[i], 0);
        region->SetStart(0);
        if (made.size() == 1) {
            // A name from the clipboard counts from five characters on. "Song" is too short and
            // gives way to the file's title, if it has one.
            if (name.Length() >= 5)
                SetObjectName(region, name);
            else if (!title.IsEmpty())
                SetObjectName(region, title);
        }
        m_clipState.viewClip->AddRegion(region);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Files and sessions as regions

Region* TrackView::ImportFiles(const UString& path, std::vector<AudioFile*>& files, int trackIndex)
{
    // Puts each file the import yields on its own track, one below the other, and returns the
    // first region, or null when nothing usable came in. The caller's list is filled with the
    // files as well.
    UString title;
    AudioFile* file = AddFile(path, &title, true, false, &files);
    if (!file || file->GetLength() == 0)
        return nullptr;
    if (files.empty())
        files.push_back(file);

    // A negative track index means the current position: play position and current track, or track
    // 0 when none is current. With a given track the regions start at 0.
    const int start = trackIndex < 0 ? m_time.playPosition : 0;
    const int first = trackIndex < 0 ? std::max(m_time.currentTrack, 0) : trackIndex;
    TrackCommand* step = m_dragStep ? m_dragStep : new TrackCommand(this, _("&Import...\tCtrl+T"));
    bool added = false;
    Region* result = nullptr;
    for (size_t i = 0; i < files.size(); ++i) {
        const int t = first + int(i);
        // Adds tracks until the target exists. With three tracks and three files starting at track
        // 2, the regions go to 2, 3 and 4, and two tracks are added.
        while (t >= int(m_tracks->size())) {
            AddTrack(UString(wxString::Format(_("Track %d"), int(m_tracks->size()) + 1)), int(m_tracks->size()), false,
                false);
            added = true;
        }
        auto* region = new Region(t, files[i], start);
        if (i == 0 && !title.IsEmpty())
            SetObjectName(region, title);
        step->AddNew(region);
        // The span is edited before the region joins the track, so the edit meets only what was
        // there already.
        EditSpan(step, t, start, region->GetLength(), 0, false, false);
        {
            // The lock covers just the change to the track's list, which keeps the engine waiting
            // as briefly as possible.
            EngineLockScope lock;
            (*m_tracks)[size_t(t)]->push_back(region);
        }
        SelectRegion(region, true, false, false);
        RegionChanged(region);
        if (AutomaticLeveling())
            LevelRegion(region->GetName(), region->GetFile(), int64_t(reinterpret_cast<intptr_t>(region)));
        if (!result)
            result = region;
    }
    UpdateSessionLength();
    if (added)
        AutoTrackHeight(true, false);
    // A step that belongs to a running drag is left for its owner to store; storing it here would
    // enter it too early.
    if (step != m_dragStep)
        GetCommandProcessor(true)->Store(step);
    PaneView::Refresh(false, nullptr);
    return result;
}

// Loads the file into a temporary session, then moves its markers, groups and regions into this
// view, shifted by the play position. Every check that can return false comes before the first
// change, so a refused file leaves the view as it was.
bool TrackView::ImportSession(const UString& path)
{
    wxXmlDocument document;
    {
        wxLogNull quiet;
        if (!wxFileName::FileExists(path.ToWxString()) || !document.Load(path.ToWxString(), "UTF-8"))
            return false;
    }
    const wxFileName name(path.ToWxString());
    std::unique_ptr<Session> imported(new Session);
    if (!imported->Load(document, name.GetPath(), name.GetName(), false, true) || imported->GetLength() == 0)
        return false;

    // The markers that fall within the imported length (or 5 s beyond the last one taken) come
    // along, moved by the play position; the others stay behind.
    const int cursor = m_time.playPosition;
    int64_t length = imported->GetLength();
    Markers* theirs = imported->GetMarkers();
    // Loops over a copy, because Move and Remove change the list being read.
    for (const Marker* marker : std::vector<Marker*>(theirs->GetList().begin(), theirs->GetList().end())) {
        Marker* m = const_cast<Marker*>(marker);
        // The limit grows with each marker taken. With a length of 60000, a marker at 63000 lies
        // below 65000 and raises the length to 63000; one at 67000 then lies below 68000 and is
        // taken too.
        if (m->GetTime() < length + 5000) {
            length = std::max<int64_t>(length, m->GetTime());
            theirs->Move(m, ClampInt(int64_t(m->GetTime()) + cursor));
        } else {
            theirs->Remove(m);
        }
    }
    const int L = ClampInt(length);
    const int end = ClampInt(int64_t(cursor) + L);

    auto* step = new TrackCommand(this, _("Import Session"));
    // Runs before any track is added, so only the tracks that already have content are edited. L
    // includes the stretch added by late markers.
    for (int t = int(m_tracks->size()) - 1; t >= 0; --t)
        EditSpan(step, t, cursor, L, L, true, false);
    // The taken markers move into the step's list, which the ripple merges into the view's and
    // which undo takes out again.
    theirs->Ripple(0, INT_MAX, true, false, step->GetRemovedMarkers());
    step->SetHeldMarkersAdded();
    if (m_markers)
        m_markers->Ripple(cursor, end, false, false, step->GetRemovedMarkers());
    step->SetRipple(cursor, end, false);

    {
        EngineLockScope lock;
        for (const N::Ref<RegionGroup>& group : imported->GetRegionGroups()) {
            m_regionGroups->push_back(group);
            step->AddGroup(group.get());
        }
    }

    bool added = false;
    Session::TrackArray& source = imported->GetTracks();
    for (size_t i = 0; i < source.size(); ++i) {
        Track* from = source[i];
        // The master is skipped but its index still counts, so each region list goes to the track
        // with the same index as in the imported session.
        if (from->IsMaster())
            continue;
        while (i >= m_tracks->size()) {
            AddTrack(from->GetName(), int(m_tracks->size()), false, false);
            added = true;
        }
        Track* to = (*m_tracks)[i];
        Region::List moved(from->begin(), from->end());
        {
            EngineLockScope lock;
            // The source track is emptied before its regions enter the new one, so that destroying
            // the temporary session below does not take them along.
            from->clear();
            for (Region* region : moved) {
                region->SetTrack(int(i));
                // A region at 10000 with the play position at 30000 lands at 40000.
                region->SetStart(ClampInt(int64_t(region->GetStart()) + cursor));
                to->push_back(region);
            }
        }
        for (Region* region : moved) {
            step->AddNew(region);
            AdoptPoolFiles(region);
        }
    }
    if (added) {
        SyncTrackNumbers();
        AutoTrackHeight(true, false);
    }
    m_time.cuePointsDirty = true;
    // Everything wanted has been moved out by now, so the temporary session can go.
    imported.reset();
    GetCommandProcessor(true)->Store(step);
    UpdateSessionLength();
    PaneView::Refresh(false, nullptr);
    return true;
}
