// The clip library's operations beyond its own groups: merging the library of another session
// file, taking the items' audio files into the pool before a save, redirecting references to a
// replaced pool file, and searching by name, file metadata and transcript.
#include "Session/Library/Clipboard.h"

#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Text/TimeText.h"
#include "Session/Document/Session.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Clip.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/Track.h"
#include "Session/Tracks/VRegion.h"
#include "Session/Transcription/Transcription.h"

#include <wx/filename.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>

namespace {

// Every audio-file-bearing region an item holds: the item itself, a clip's regions, and the
// sub-regions of virtual regions without a file of their own.
void VisitRegions(N::Property* item, const std::function<void(Region*, bool sub)>& visit)
{
    auto* region = dynamic_cast<Region*>(item);
    if (!region)
        return;
    // A region with a file of its own is visited alone. Only one without a file is opened for its
    // sub-regions, which are reported with sub set so that a visitor can tell them apart.
    auto visitOne = [&](Region* r) {
        visit(r, false);
        if (!r->GetFile())
            if (auto* virtualRegion = dynamic_cast<VRegion*>(r))
                for (Region* sub : virtualRegion->GetRegions())
                    visit(sub, true);
    };
    // A clip is itself a Region, so this test has to come before the plain case. The clip is not
    // visited, only the regions in it.
    if (auto* clip = dynamic_cast<Clip*>(region)) {
        for (Region* r : clip->GetRegions())
            visitOne(r);
        return;
    }
    visitOne(region);
}

// Each item of a collection in tree order, descending into groups where they stand.
void VisitItems(N::Collection* items, const std::function<void(N::Property*)>& visit)
{
    // The count and items are read live, so a visitor must not add or remove items in the
    // collection being walked. Groups are entered but never handed to the visitor, and null items
    // are skipped.
    for (size_t i = 0; i < items->GetCount(); ++i) {
        N::Property* item = items->Item(i);
        if (auto* group = dynamic_cast<Clipboard::Group*>(item))
            VisitItems(group->GetItems(), visit);
        else if (item)
            visit(item);
    }
}

// The metadata fields a search looks at, in order.
const char* const kSearchFields[] = { "OriginalPath", "Title", "Author", "Artist", "Album", "Track",
    "Description", "Keywords", "Date", "Publisher", "Copyright", "Originator", "Identifier", "ISRC" };

// Whether the haystack, lower-cased, contains the text (given in lower case). An ASCII haystack
// is compared in place, without making its lower-case copy; any other is lower-cased whole.
bool Contains(const UString& haystack, const UString& text)
{
    const size_t n = haystack.Length(), m = text.Length();
    if (n == 0 || m > n)
        return false;
    const char* h = haystack.c_str();
    const char* t = text.c_str();
    // The cast matters where char is signed: without it a byte of 128 or more would compare as
    // negative and the test would never hold.
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(h[i]) >= 128)
            return haystack.Lower().Find(t) >= 0;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
    // Only the haystack is folded, so a capital in the text can never match here. For "Kick.WAV"
    // and "wav", n is 8 and m is 3: i runs from 0 to 5 and the match comes at i = 5.
    for (size_t i = 0; i + m <= n; ++i) {
        size_t k = 0;
        while (k < m && lower(h[i + k]) == t[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

} // namespace

const char* const* GetMetadataSearchKeys(size_t& count)
{
    count = std::size(kSearchFields);
    return kSearchFields;
}

// Reads the file into a separate library first and then moves its items over group by group. While
// the file's audio is read, a temporary pool and the file's sample rate stand in for the current
// ones, and both are put back afterwards.
bool Clipboard::LoadFile(const wxString& path)
{
    CLocaleScope scope;
    wxXmlDocument document;
    if (!document.Load(path, "UTF-8") || !document.GetRoot())
        return false;
    const wxXmlNode* root = document.GetRoot();
    // A missing attribute counts as 44100. Text that is no number gives 0, and a negative rate is
    // raised to 0 before the unsigned cast below.
    const long fileRate = std::atol(root->GetAttribute("Samplerate", "44100").utf8_str());
    const uint64_t sessionRate = uint64_t(std::max(Session::GetCurrent()->GetSampleRate(), 0));

    m_pool = AudioPool::Get();
    AudioPool* const previousPool = m_pool;
    VRegion::ResetSharedRegions();

    N::Ref<Clipboard> merged(new Clipboard(4));
    AudioPool* temporaryPool = nullptr;
    const wxXmlNode* tracks = nullptr;

    wxFileName file(path);
    // The path is made absolute before the folder is taken from it, because the pool receives that
    // folder along with its element.
    file.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
    const wxString folder = file.GetPath();

    for (const wxXmlNode* child = root->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString& tag = child->GetName();
        if (tag == "AudioPool") {
            // Further AudioPool elements would load into the same temporary pool, so there is only
            // one to delete at the end.
            if (!temporaryPool) {
                temporaryPool = new AudioPool;
                AudioPool::SetCurrent(temporaryPool);
            }
            Session::SetCurrentSampleRate(uint64_t(std::max(fileRate, 0L)));
            temporaryPool->Load(child, folder, file.GetName());
            Session::SetCurrentSampleRate(sessionRate);
        } else if (tag == "Tracks") {
            // The tracks are only remembered here and are parsed only if the library turns out to
            // need them. This works when "Tracks" stands before "Clipboard" in the file.
            tracks = child;
        } else if (tag == "Clipboard") {
            merged->Load(child);
            if (VRegion::SharedRegionsUnresolved() && tracks) {
                // The library shares sub-regions with regions on tracks, which the file writes
                // in full under "Tracks" first: read the tracks into temporary ones so that the
                // shared table is numbered as the file was written, then read the library again.
                VRegion::ResetSharedRegions();
                std::vector<N::Ref<Track>> temporary;
                RegionNumberTable numbers;
                int32_t k = 0;
                for (const wxXmlNode* t = tracks->GetChildren(); t; t = t->GetNext()) {
                    if (t->GetType() != wxXML_ELEMENT_NODE)
                        continue;
                    N::Ref<Track> track(new Track(UString("Tmp!"), k + 1, 0));
                    track->Load(t, k, numbers);
                    temporary.push_back(track);
                    ++k;
                }
                // The first reading's items go before the same element is read again, and the
                // temporary tracks are held until that second reading is over.
                merged->ClearItems();
                merged->Load(child);
                for (auto& track : temporary)
                    track.Reset();
            } else {
                VRegion::SharedRegionsUnresolved() = false;
            }
        }
    }

    for (size_t i = 0; i < merged->GetGroupCount(); ++i) {
        Group* source = merged->GetGroup(int32_t(i));
        const UString caption = source->GetCaption();
        Group* target = GetGroup(int32_t(i));
        // A group that already has items keeps them and only takes the caption. An empty one is
        // replaced by a new group at the same index, which also starts with a used count of 0.
        if (target && target->GetCount() > 0) {
            target->SetCaption(caption);
        } else if (target) {
            N::Ref<Group> fresh(new Group(caption));
            m_groups->Remove(nullptr, long(i));
            m_groups->Insert(fresh.get(), long(i));
            target = fresh.get();
        } else {
            // Indexes rise one at a time, so an appended group lands at index i: with four groups
            // here and six in the file, the last two become 4 and 5.
            N::Ref<Group> fresh(new Group(caption));
            m_groups->Add(fresh.get());
            target = fresh.get();
        }
        for (size_t j = 0; j < source->GetCount(); ++j)
            MoveItem(target, source->GetItem(j), INT32_MAX);
    }

    // The separate library lets go of its items before the temporary pool is cleared and deleted.
    // Without an AudioPool element the current pool was never switched, so nothing has to be
    // restored.
    merged.Reset();
    if (temporaryPool) {
        temporaryPool->Clear(false);
        delete temporaryPool;
        AudioPool::SetCurrent(previousPool);
    }
    VRegion::ResetSharedRegions();
    NotifyChanged(-1, INT32_MIN);
    return true;
}

// Works in two passes: it first gathers the distinct files, then adopts those the pool lacks.
// Redirecting references during the walk would change the very regions being read.
void Clipboard::CollectFiles(bool copy)
{
    AudioPool* pool = m_pool ? m_pool : AudioPool::Get();
    std::vector<AudioFile*> files;
    auto collect = [&](Region* region, bool sub) {
        // Sub-regions get id 0 whether or not they have a file.
        if (sub)
            region->SetId(0);
        if (AudioFile* file = region->GetFile())
            if (std::find(files.begin(), files.end(), file) == files.end())
                files.push_back(file);
    };
    for (size_t g = 0; g < m_groups->GetCount(); ++g)
        VisitItems(m_groups->GetItem(g)->GetItems(), [&](N::Property* item) { VisitRegions(item, collect); });

    // This is a reference to the pool's own list, so the additions below change the pool directly.
    std::vector<AudioFile*>& inUse = pool->GetInUseFiles();
    for (AudioFile* file : files) {
        AudioFile* used = file;
        if (!pool->Contains(file)) {
            // The pool may answer with a different file object, so all groups are redirected from
            // the old one to the result, and that result is what gets listed.
            used = pool->AdoptFile(file, copy);
            ReplaceFile(nullptr, file, used);
        }
        // The file may be listed already, from earlier or through another item, and must not
        // appear twice.
        if (std::find(inUse.begin(), inUse.end(), used) == inUse.end())
            inUse.push_back(used);
    }
}

bool Clipboard::ReplaceFile(N::Collection* collection, AudioFile* old, AudioFile* replacement)
{
    bool hit = false;
    auto replace = [&](N::Property* item) {
        auto* region = dynamic_cast<Region*>(item);
        if (!region)
            return;
        if (auto* clip = dynamic_cast<Clip*>(region)) {
            // The call stands before "|| hit" on purpose: the other way round, the first hit would
            // short-circuit the rest and leave later regions on the old file.
            for (Region* r : clip->GetRegions())
                hit = ReplaceInRegion(r, old, replacement) || hit;
            return;
        }
        hit = ReplaceInRegion(region, old, replacement) || hit;
    };
    if (collection) {
        VisitItems(collection, replace);
    } else {
        for (size_t g = 0; g < m_groups->GetCount(); ++g)
            VisitItems(m_groups->GetItem(g)->GetItems(), replace);
    }
    return hit;
}

// Tries the cheapest source first and stops at the first match: name, then metadata fields, then
// transcript. An item is therefore added once at most, and items in nested groups are found too.
bool Clipboard::Search(const UString& text, N::Collection* results)
{
    if (!results)
        return false;
    // Clearing comes before the test for an empty text, so a blank query also removes the results
    // of the previous one.
    results->Clear();
    if (text.IsEmpty())
        return false;
    for (size_t g = 0; g < m_groups->GetCount(); ++g) {
        VisitItems(m_groups->GetItem(g)->GetItems(), [&](N::Property* item) {
            auto* region = dynamic_cast<Region*>(item);
            if (!region)
                return;
            // For a clip this is the clip's own name; the regions inside it are not searched
            // separately.
            bool match = Contains(region->GetName(), text);
            if (!match && region->GetFile())
                if (const N::Element* metaData = region->GetFile()->GetMetaData())
                    for (const char* field : kSearchFields) {
                        const UString value = N::Property::ToString(metaData->GetValue(UString(field)));
                        if (!value.IsEmpty() && Contains(value, text)) {
                            match = true;
                            break;
                        }
                    }
            if (!match)
                if (Transcription* transcript = region->GetTranscription())
                    match = Contains(transcript->GetText(), text);
            if (match)
                results->Add(item);
        });
    }
    // True means that a search was made, even if it found nothing; callers have to look at the
    // results.
    return true;
}
