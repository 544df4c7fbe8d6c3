// The track view's track commands: adding, deleting and linking tracks, Split Stereo (one mono
// region per channel on adjacent tracks), Split by Speaker (the parts of transcribed regions moved
// to one track per speaker) and the voice-profile requests of the track header menu with the
// message that ends an applied profile. Each edit of tracks and regions is one undo step.
#include "TrackView/State/TrackView.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Plugins/Plugin.h"
#include "Foundation/Events/ProgramEvents.h"
#include "ObjectModel/Elements/Collection.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Transcription/Transcription.h"
#include "TrackView/State/EngineLockScope.h"
#include "TrackView/Commands/TrackCommand.h"

#include <wx/msgdlg.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// The profile ids must stay contiguous: OnApplyProfile subtracts kFirstProfileId to get a profile
// index, so 6383 to 6398 give 0 to 15. kAddTrackId also travels in events built in code, by
// OnSplitStereo and AssignSpeakerTracks.
enum : int {
    kAddTrackId = 6141,
    kAddMasterTrackId = 6142,
    kDeleteTrackId = 6143,
    kSplitStereoId = 6179,
    kSplitBySpeakerId = 6180,
    kLearnProfileId = 6302,
    kLinkTracksId = 6332,
    kUnlinkTracksId = 6333,
    kFirstProfileId = 6383,
    kLastProfileId = 6398,
};

const UString& SpeakerName()
{
    static const UString name("sp");
    return name;
}

// An item's start in seconds, counted from the beginning of the audio file and not of the region;
// OnSplitBySpeaker turns it into session ms.
const UString& StartName()
{
    static const UString name("s");
    return name;
}

const UString& LengthName()
{
    static const UString name("l");
    return name;
}

// The items of a region's transcript when one of them names a speaker; null otherwise.
N::Collection* SpeakerItems(Region* region)
{
    Transcription* transcript = region && region->HasTranscription() ? region->GetTranscription() : nullptr;
    N::Collection* items = transcript ? Transcription::GetItems(transcript) : nullptr;
    if (!items)
        return nullptr;
    // One item with a speaker is enough, and the whole collection is returned, so callers still
    // have to test each item.
    for (size_t i = 0; i < items->GetCount(); ++i)
        if (auto* item = dynamic_cast<N::Element*>(items->Item(i)))
            if (item->GetValue(SpeakerName()))
                return items;
    return nullptr;
}

// The channel label of a Split Stereo piece; pieces past the labelled ones go by number.
wxString ChannelLabel(size_t piece)
{
    static const char* const labels[] = { "L", "R", "C", "LS", "RS" };
    // The index counts from 0 and the printed number from 1: piece 5, the first without a label,
    // becomes "6".
    return piece < std::size(labels) ? wxString(labels[piece]) : wxString::Format("%d", int(piece + 1));
}

} // namespace

// One speaker of Split by Speaker: its name, its track and, per source region, the segments
// (start, and length; -1 for the last, which runs to the region's end).
struct TrackView::SpeakerParts {
    struct Segment {
        int start;
        // Filled in when the next segment of the same region begins, whichever speaker that one
        // belongs to.
        int length = -1;
    };
    struct Entry {
        Region* region;
        std::vector<Segment> segments;
    };
    UString name;
    // Stays -1 until AssignSpeakerTracks has found or added a track; only then may it be used as
    // an index.
    int track = -1;
    std::vector<Entry> entries;

    // Finds the region's entry or appends an empty one. The reference points into the vector, so a
    // later call that appends can invalidate it.
    Entry& EntryFor(Region* region)
    {
        for (Entry& entry : entries)
            if (entry.region == region)
                return entry;
        entries.push_back({ region, {} });
        return entries.back();
    }
};

// Inserts a track at the index clamped to 0..count, while the track itself is built with the index
// as passed. Tracks behind it move down by one, which is why OnAddTrack calls SyncTrackNumbers
// afterwards.
Track* TrackView::AddTrack(const UString& name, int index, bool master, bool undoable)
{
    auto* track = master ? new Track(UString(_("Master")), index, Track::kMaster) : new Track(name, index, 0);
    const int at = std::clamp(index, 0, int(m_tracks->size()));
    if (undoable) {
        // A command that adds tracks while it runs makes its track step the pending one; a
        // mouse edit's pending step stays as it is and the track gets a step of its own.
        auto* step = dynamic_cast<TrackModifyCommand*>(m_dragStep);
        // The cast gives null both without a pending step and with one of another type. Only a
        // step made here is stored here; a pending one was already stored by the command that set
        // it.
        const bool own = !step;
        if (own)
            step = new TrackModifyCommand(this, _("&Add Track"));
        // The step's index is the place of its first track; tracks added later to the same step
        // leave it alone.
        if (step->GetTracks().empty())
            step->SetIndex(at);
        step->SetAddsTracks(true);
        step->AddTrack(track, at);
        if (own)
            GetCommandProcessor(true)->Store(step);
    }
    {
        EngineLockScope lock;
        m_tracks->insert(m_tracks->begin() + at, track);
    }
    CreateMeters();
    // The flags run parallel to the track list, and an empty vector means that no flags are kept.
    // A 0 goes in at the new track's place so that later flags stay with their tracks.
    if (!m_time.trackFlags.empty())
        m_time.trackFlags.insert(m_time.trackFlags.begin() + std::min<long>(at, long(m_time.trackFlags.size())), 0);
    return track;
}

// The event's number picks the place: 1 to the track count inserts at that index, anything else
// falls back to the mouse press. Commands that need a track at a known place send their own event
// with that number.
void TrackView::OnAddTrack(wxCommandEvent& event)
{
    const int count = int(m_tracks->size());
    const int k = event.GetInt();
    UString name;
    int index;
    if (k >= 1 && k <= count) {
        // Right after track k - 1, named after it: "Voice-2", "Voice-3", ...
        wxString base = (*m_tracks)[size_t(k - 1)]->GetName().ToWxString().BeforeFirst('-');
        // The base is the name up to its first dash, or all of it without one. After "Voice-2",
        // with "Voice" and "Voice-2" present, the base is "Voice" and the first free name
        // "Voice-3".
        for (int n = 2;; ++n) {
            const wxString candidate = wxString::Format("%s-%d", base, n);
            const bool taken = std::any_of(m_tracks->begin(), m_tracks->end(),
                [&](const Track* track) { return track->GetName().ToWxString() == candidate; });
            if (!taken) {
                name = UString(candidate);
                break;
            }
        }
        index = k;
    } else {
        name = UString(wxString::Format(_("Track %d"), count + 1));
        // A press above the first track adds at the end, as a press below the last does.
        index = YToTrack(m_gesture.pressPoint.y);
        if (index < 0 || index > count)
            index = count;
    }
    Track* track = AddTrack(name, index, event.GetId() == kAddMasterTrackId, true);
    SyncTrackNumbers();
    const auto at = std::find(m_tracks->begin(), m_tracks->end(), track);
    SelectTrack(int(at - m_tracks->begin()), 0, false, false, false, true);
    AutoTrackHeight(true, false);
    PaneView::Refresh(false, nullptr);
}

// Deletes the track under the mouse press, which need not be the current one. Regions and track
// are recorded in the step first; the track leaves the list only after everything that addresses
// it by index is done.
void TrackView::OnDeleteTrack(wxCommandEvent&)
{
    const int index = YToTrack(m_gesture.pressPoint.y);
    if (index < 0 || index >= int(m_tracks->size()))
        return;
    Track* track = (*m_tracks)[size_t(index)];
    if (!track->empty()) {
        const wxString question
            = wxString::Format(_("You are about to delete a %s that contains regions. "), _("track"))
            + _("Do you want to continue?");
        if (wxMessageBox(question, wxMessageBoxCaptionStr, wxYES_NO | wxICON_QUESTION, this) == wxNO)
            return;
    }

    auto* step = new TrackModifyCommand(this, _("&Delete Track"));
    step->SetAddsTracks(false);
    step->SetIndex(index);
    step->AddTrack(track, index);
    {
        EngineLockScope lock;
        // A copy, because TakeRegionOff erases from the track and would invalidate the iterators
        // of a loop over it.
        const Region::List regions(track->begin(), track->end());
        for (Region* region : regions)
            TakeRegionOff(step, track, region);
    }
    GetCommandProcessor(true)->Store(step);

    track->SetSolo(false);
    // Disarming goes by index, so it has to happen before the erase, when the index would mean the
    // following track.
    if (track->IsRecording()) {
        if (m_commandCenter)
            m_commandCenter->ArmTrack(index, false);
        track->SetArmed(false);
    }
    // The panel closes with its track; below a later track it moves up with it.
    const int panel = m_panel.effectsTrack;
    if (panel >= index)
        ShowEffects(-1);
    {
        EngineLockScope lock;
        m_tracks->erase(m_tracks->begin() + index);
    }
    track->Release();
    // No link keeps pointing at the deleted track; undo links it again.
    step->DetachLinks();
    if (!m_time.trackFlags.empty() && size_t(index) < m_time.trackFlags.size())
        m_time.trackFlags.erase(m_time.trackFlags.begin() + index);
    if (panel > index)
        ShowEffects(panel - 1);
    SyncTrackNumbers();
    // Selects the track above the deleted one, or the first when the top track went.
    SelectTrack(std::max(index - 1, 0), 0, false, false, false, true);
    SetTrackHeight(m_layout.defaultTrackHeight, true);
    UpdateSessionLength();
    PaneView::Refresh(false, nullptr);
}

// Acts as a toggle. If the current track is in a link, that link is removed and nothing new is
// made. Otherwise the flagged tracks form a new link, after each link holding one of them is
// dissolved, so a track does not end up in two. With links {0,1} and {2,3}, flags on 1 and 2 and
// current track 4, only {1,2} remains.
void TrackView::OnLinkTracks(wxCommandEvent&)
{
    Track::ListList& links = *m_trackLinks;
    Track* current = m_time.currentTrack >= 0 && m_time.currentTrack < int(m_tracks->size())
        ? (*m_tracks)[size_t(m_time.currentTrack)]
        : nullptr;
    const bool flags = !m_time.trackFlags.empty();
    // A track missing from the list or beyond the end of the flags counts as not flagged.
    auto flagged = [&](const Track* track) {
        const auto at = std::find(m_tracks->begin(), m_tracks->end(), track);
        const size_t index = size_t(at - m_tracks->begin());
        return at != m_tracks->end() && index < m_time.trackFlags.size() && m_time.trackFlags[index];
    };
    for (auto link = links.begin(); link != links.end();) {
        // Refers into the link itself, so neither it nor the iterator may be used once the link is
        // erased.
        const Track::List& tracks = **link;
        if (current && std::find(tracks.begin(), tracks.end(), current) != tracks.end()) {
            // Unlinking the current track's link: the selection no longer follows it.
            links.erase(link);
            SelectTrack(m_time.currentTrack, 0, false, false, false, false);
            PaneView::Refresh(false, nullptr);
            return;
        }
        if (flags && std::any_of(tracks.begin(), tracks.end(), flagged))
            link = links.erase(link);
        else
            ++link;
    }
    if (flags) {
        auto link = std::make_unique<Track::List>();
        for (size_t i = 0; i < m_tracks->size() && i < m_time.trackFlags.size(); ++i)
            if (m_time.trackFlags[i])
                link->push_back((*m_tracks)[i]);
        links.push_back(std::move(link));
    }
    PaneView::Refresh(false, nullptr);
}

void TrackView::OnUpdateSplitStereo(wxUpdateUIEvent& event)
{
    bool stereo = false;
    // One region with two or more channels enables the command; OnSplitStereo skips mono regions
    // and those without a file.
    for (auto at = m_selection.rbegin(); at != m_selection.rend() && !stereo; ++at)
        stereo = (*at)->GetFile() && (*at)->GetFile()->GetChannels() >= 2;
    event.Enable(stereo);
}

void TrackView::OnSplitStereo(wxCommandEvent&)
{
    // A copy, since taking regions off and selecting the pieces both change the selection during
    // the loop.
    Region::List regions(m_selection);
    std::stable_sort(regions.begin(), regions.end(),
        [](const Region* a, const Region* b) { return a->GetTrack() < b->GetTrack(); });
    TrackModifyCommand* step = nullptr;
    TrackCommand* pending = m_dragStep;
    for (Region* region : regions) {
        AudioFile* file = region->GetFile();
        if (!file || file->GetChannels() == 1)
            continue;
        const std::vector<AudioFile*> pieces = AudioPool::Get()->SplitStereo(file);
        if (pieces.empty())
            continue;
        // Made for the first file that really splits, so a selection with nothing to split leaves
        // no undo step. While it is the pending step, AddTrack puts its new tracks into it.
        if (!step) {
            step = new TrackModifyCommand(this, _("&Split Stereo"));
            m_dragStep = step;
            GetCommandProcessor(true)->Store(step);
        }
        // The source stays alive until its pieces are made.
        region->AddRef();
        // Read on each turn and not up front, because tracks added for an earlier region shift
        // those below.
        const int sourceTrack = region->GetTrack();
        {
            EngineLockScope lock;
            TakeRegionOff(step, (*m_tracks)[size_t(sourceTrack)], region);
        }
        for (size_t k = 0; k < pieces.size(); ++k) {
            Region* piece = region->Clone(false);
            piece->SetFile(pieces[k]);
            piece->SetGain(false, region->GetGain() - 6.0);
            const int target = sourceTrack + int(k);
            if (k >= 1) {
                // The piece's span between its fades, narrowed by 1 ms at each end, so that a
                // neighbour overlapping only in a fade does not block the track. Start 1000,
                // length 5000, fades 100 and 200: from is 1101 and to is 5799.
                const int64_t from = int64_t(piece->GetStart()) + piece->GetFadeIn() + 1;
                const int64_t to = from + piece->GetLength() - piece->GetFadeIn() - piece->GetFadeOut() - 2;
                bool free = target < int(m_tracks->size()) && !(*m_tracks)[size_t(target)]->IsMaster();
                if (free)
                    for (const Region* other : *(*m_tracks)[size_t(target)])
                        if (other->GetStart() < to && other->GetEnd() > from)
                            free = false;
                // The new track goes in exactly at the target index, directly below the previous
                // piece's track, and the track that was there moves down.
                if (!free) {
                    wxCommandEvent add(wxEVT_MENU, kAddTrackId);
                    add.SetInt(target);
                    OnAddTrack(add);
                }
            }
            piece->SetTrack(target);
            SetObjectName(
                piece, UString(wxString::Format("%s - %s", region->GetName().ToWxString(), ChannelLabel(k))));
            {
                EngineLockScope lock;
                // Looked up only now, because OnAddTrack may just have put a different track at
                // this index.
                Track* track = (*m_tracks)[size_t(target)];
                track->insert(track->begin(), piece);
            }
            step->AddNew(piece);
            RegionChanged(piece);
            SelectRegion(piece, true, false, false);
        }
        // Balances the AddRef above; the region must not be read after this.
        region->Release();
    }
    // Put back even when nothing was split, so a pending mouse edit gets its own step again.
    m_dragStep = pending;
    if (!step)
        return;
    UpdateSessionLength();
    PaneView::Refresh(false, nullptr);
}

void TrackView::OnUpdateSplitBySpeaker(wxUpdateUIEvent& event)
{
    event.Enable(
        std::any_of(m_selection.begin(), m_selection.end(), [](Region* r) { return SpeakerItems(r); }));
}

// Gives each speaker a different non-master track: first one that already bears the name, then the
// first one from `lowest` down that no speaker has, then a new one. A track may be chosen although
// it holds other regions.
void TrackView::AssignSpeakerTracks(std::vector<SpeakerParts>& speakers, int lowest)
{
    std::vector<uint8_t> taken(m_tracks->size(), 0);
    for (SpeakerParts& speaker : speakers)
        for (size_t t = 0; t < m_tracks->size(); ++t)
            if ((*m_tracks)[t]->GetName() == speaker.name && !taken[t] && !(*m_tracks)[t]->IsMaster()) {
                speaker.track = int(t);
                taken[t] = 1;
                break;
            }
    TrackCommand* pending = m_dragStep;
    TrackModifyCommand* step = nullptr;
    // A second pass, so that names are matched for all speakers first. With tracks "B" and "Music"
    // and speakers A and B, B keeps track 0 and A gets track 1; in a single pass A would take B's
    // track.
    for (SpeakerParts& speaker : speakers) {
        if (speaker.track >= 0)
            continue;
        for (size_t t = size_t(std::max(lowest, 0)); t < m_tracks->size(); ++t)
            if (!taken[t] && !(*m_tracks)[t]->IsMaster()) {
                speaker.track = int(t);
                break;
            }
        if (speaker.track < 0) {
            if (!step) {
                // All tracks added here share this step, which is stored ahead of the Split by
                // Speaker step, so undo takes back the split before the tracks.
                step = new TrackModifyCommand(this, _("&Add Track"));
                m_dragStep = step;
                GetCommandProcessor(true)->Store(step);
            }
            wxCommandEvent add(wxEVT_MENU, kAddTrackId);
            // The track count as number means appending, so the indices already given to speakers
            // and the source regions' track numbers stay valid.
            add.SetInt(int(m_tracks->size()));
            OnAddTrack(add);
            speaker.track = int(m_tracks->size()) - 1;
        }
        taken.resize(m_tracks->size(), 0);
        taken[size_t(speaker.track)] = 1;
    }
    m_dragStep = pending;
}

// Works in phases: collect the segments without changing anything, assign tracks, clone the parts,
// then remove the sources. The sources must last until the end because every part is cloned from
// one.
void TrackView::OnSplitBySpeaker(wxCommandEvent&)
{
    std::vector<SpeakerParts> speakers;
    Region::List sources;
    int lowest = INT_MAX;
    const N::PropertyType* wordType = GetWordType();
    for (Region* region : m_selection) {
        lowest = std::min(lowest, region->GetTrack());
        N::Collection* items = SpeakerItems(region);
        if (!items || items->IsEmpty())
            continue;
        sources.push_back(region);
        // The session time of the audio file's beginning. A region at 10000 with offset 2000 gives
        // 8000, so an item at 3.5 s lies at 11500.
        const int64_t base = int64_t(region->GetStart()) - region->GetOffset();
        int previous = region->GetStart();
        // The walk's previous segment, by speaker and position: the lists grow meanwhile.
        size_t lastSpeaker = SIZE_MAX;
        size_t lastSegment = 0;
        // The latest word before the current item. While it is null the segment begins at the
        // region's start, so audio ahead of the first word is kept.
        N::Element* word = nullptr;
        for (size_t i = 0; i < items->GetCount(); ++i) {
            auto* item = dynamic_cast<N::Element*>(items->Item(i));
            if (!item)
                continue;
            N::Property* speakerName = item->GetValue(SpeakerName());
            N::Property* start = item->GetValue(StartName());
            if (speakerName && start) {
                const UString name = N::Property::ToString(speakerName);
                auto found = std::find_if(
                    speakers.begin(), speakers.end(), [&](const SpeakerParts& s) { return s.name == name; });
                if (found == speakers.end()) {
                    speakers.push_back({ name, -1, {} });
                    found = speakers.end() - 1;
                }
                int t = region->GetStart();
                if (word) {
                    t = int(std::clamp<int64_t>(
                        base + int64_t(std::trunc(N::Property::ToDouble(start) * 1000)), INT_MIN, INT_MAX));
                    N::Property* wordStart = word->GetValue(StartName());
                    N::Property* wordLength = word->GetValue(LengthName());
                    if (wordStart && wordLength) {
                        // The middle of the pause before the paragraph.
                        const int64_t end = int64_t(std::trunc(double(base)
                            + (N::Property::ToDouble(wordStart) + N::Property::ToDouble(wordLength)) * 1000));
                        t = int(std::clamp<int64_t>((end + t) / 2, INT_MIN, INT_MAX));
                    }
                }
                // Closes the previous segment, often another speaker's, where this one begins. A
                // speaker's consecutive paragraphs stay separate segments.
                if (lastSpeaker != SIZE_MAX)
                    speakers[lastSpeaker].EntryFor(region).segments[lastSegment].length = t - previous;
                SpeakerParts::Entry& entry = found->EntryFor(region);
                entry.segments.push_back({ t });
                lastSpeaker = size_t(found - speakers.begin());
                lastSegment = entry.segments.size() - 1;
                previous = t;
            }
            // Tested after the speaker part, so an item that is itself a word is cut against the
            // word before it.
            if (N::PropertyType::IsKindOf(item->GetType(), wordType))
                word = item;
        }
    }
    if (speakers.empty())
        return;

    AssignSpeakerTracks(speakers, lowest);

    auto* step = new TrackCommand(this, _("Split by Speaker"));
    for (const SpeakerParts& speaker : speakers) {
        Track* track = (*m_tracks)[size_t(speaker.track)];
        const UString oldName = track->GetName();
        // A rename is recorded only if the name was really set, with the name the track bears
        // afterwards.
        if (SetObjectName(track, speaker.name))
            step->AddTrackRename(track, oldName, track->GetName());
        RefreshTrackHeader(speaker.track);
        for (const SpeakerParts::Entry& entry : speaker.entries) {
            Region* source = entry.region;
            for (const SpeakerParts::Segment& segment : entry.segments) {
                Region* part = source->Clone(false);
                // The offset moves by as much as the start, so the audio keeps its place in the
                // session: source start 10000, offset 2000 and a segment at 11700 give 3700.
                part->SetOffset(source->GetOffset() + segment.start - source->GetStart(), true);
                part->SetStart(segment.start);
                const int64_t length
                    = segment.length >= 1 ? segment.length : source->GetEnd() - segment.start;
                part->SetLength(int(std::clamp<int64_t>(length, 0, INT_MAX)));
                part->SetTrack(speaker.track);
                {
                    EngineLockScope lock;
                    track->push_back(part);
                }
                step->AddNew(part);
                RegionChanged(part);
            }
        }
    }
    {
        EngineLockScope lock;
        // A separate loop, because one source can supply parts to several speakers.
        for (Region* source : sources)
            TakeRegionOff(step, (*m_tracks)[size_t(source->GetTrack())], source);
    }
    GetCommandProcessor(true)->Store(step);
    UpdateSessionLength();
    PaneView::Refresh(false, nullptr);
}

// Voice profiles, on the current track.

void TrackView::OnLearnProfile(wxCommandEvent&)
{
    if (m_time.currentTrack >= 0 && m_time.currentTrack < int(m_tracks->size()))
        AnalyzeTask::LearnProfile((*m_tracks)[size_t(m_time.currentTrack)]);
    ShowEffects(m_panel.effectsTrack);
}

void TrackView::OnApplyProfile(wxCommandEvent& event)
{
    if (m_time.currentTrack >= 0 && m_time.currentTrack < int(m_tracks->size()))
        AnalyzeTask::ApplyProfile((*m_tracks)[size_t(m_time.currentTrack)], event.GetId() - kFirstProfileId);
    ShowEffects(m_panel.effectsTrack);
}

// The track may be out of range by the time the message arrives, so the header is refreshed only
// for a valid index. The box takes the name from the event and needs no track.
void TrackView::OnProfileApplied(wxCommandEvent& event)
{
    const int track = event.GetInt();
    if (track >= 0 && track < int(m_tracks->size()))
        RefreshTrackHeader(track);
    ShowEffects(m_panel.effectsTrack);
    // Modal, so it comes last, when header and panel already show the result.
    wxMessageBox(wxString::Format(_("Profile applied to track: \"%s\"."), event.GetString()),
        _("Voice Profiler"), wxOK | wxCENTRE, nullptr);
}
