/*
 * Keeps a track's region list, mixer state and effect chain, and moves them to and from session
 * XML. Both Load overloads end in one Read, which rebuilds the flags, passes mute and solo through
 * SetMute and SetSolo so that the process-wide solo count follows, appends the regions and takes
 * the result as the saved state IsModified compares with. The list holds one reference to each
 * region, released in the destructor. The constructors do not bind the meter values to a channel;
 * SetNumber does, even when the number stays the same.
 */
#include "Session/Tracks/Track.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Dsp/MeterHistory.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Foundation/Text/TimeText.h"
#include "Session/Document/SessionXml.h"
#include "Session/Tracks/VRegion.h"

#include <wx/xml/xml.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Accessed with relaxed order: a reader gets a whole value, but must not conclude anything from it
// about other track data written around the same time.
std::atomic<int32_t> s_soloCount { 0 };

int32_t ClampToInt32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Exact and case-sensitive: "true" and empty text both count as false.
bool IsTrueText(std::string_view text)
{
    return text == "1" || text == "True";
}

// Differs also when either value is NaN.
bool Differs(double a, double b)
{
    return !(a == b);
}

} // namespace

void RegionNumberTable::Enter(int32_t number, Region* region)
{
    m_regions[number] = region;
}

Region* RegionNumberTable::Find(int32_t number) const
{
    // A lookup through operator[] would add a null entry for an unknown number and raise GetCount.
    auto found = m_regions.find(number);
    return found == m_regions.end() ? nullptr : found->second;
}

Track::Track(const UString& name, int32_t number, uint32_t flags)
    : Object(name, 0, GetObjectType())
    , m_number(number)
    , m_flags(flags)
    , m_savedFlags(flags)
{
}

// The list base starts empty instead of being copied: copied pointers would carry no references of
// their own, and both tracks' destructors would release the same regions. Each clone pushed here
// brings the reference this list owns.
Track::Track(const Track& other)
    : Object(other)
    , Region::List()
    , m_number(other.m_number)
    , m_flags(other.m_flags)
    , m_savedFlags(other.m_flags)
    , m_volume(other.m_volume)
    , m_savedVolume(other.m_savedVolume)
    , m_pan(other.m_pan)
    , m_savedPan(other.m_savedPan)
{
    reserve(other.size());
    for (const Region* region : other)
        push_back(region->Clone(false));
}

Track::~Track()
{
    if (m_effects)
        m_effects->Release();
    // The channel's record points into m_meter, so it has to let go before the track's memory
    // does.
    MeterHistory::Get().Unregister(m_number, &m_meter[0]);
    for (Region* region : *this)
        region->Release();
}

int32_t Track::GetSoloCount()
{
    return s_soloCount.load(std::memory_order_relaxed);
}

void Track::ChangeSoloCount(int32_t delta)
{
    s_soloCount.fetch_add(delta, std::memory_order_relaxed);
}

bool Track::SetNumber(int32_t number)
{
    // The old channel's record must not keep pointing at this track's values: it outlives the
    // track, and the meter thread publishes into whatever it points to.
    if (number != m_number)
        MeterHistory::Get().Unregister(m_number, &m_meter[0]);
    MeterHistory::Get().Register(number, &m_meter[0], &m_meter[1]);
    if (number == m_number)
        return false;
    m_number = number;
    // Each region stores its own copy of the track number, which would otherwise still name the
    // old channel.
    for (Region* region : *this)
        region->SetTrack(number);
    return true;
}

// Mute parks a solo and unmute brings it back, with the count following the solo bit. Flags 0x4
// (solo) become 0xA (mute and suspended) with the count down by one; unmuting gives 0x4 again and
// the count goes back up.
void Track::SetMute(bool mute)
{
    if (mute) {
        m_flags |= kMute;
        if (m_flags & kSolo) {
            m_flags &= ~kSolo;
            ChangeSoloCount(-1);
            m_flags |= kSoloSuspended;
        }
        return;
    }
    m_flags &= ~kMute;
    if (!(m_flags & kSoloSuspended))
        return;
    m_flags &= ~kSoloSuspended;
    if (m_flags & kMaster)
        return;
    if (m_flags & kSolo) {
        m_flags &= ~kSolo;
        ChangeSoloCount(-1);
    } else {
        m_flags |= kSolo;
        ChangeSoloCount(1);
    }
}

void Track::SetSolo(bool solo)
{
    if (solo && (m_flags & kMaster))
        return;
    // The count moves only when the bit really changes, so soloing a soloed track again does not
    // count it twice.
    if (!(m_flags & kSolo)) {
        if (solo) {
            m_flags |= kSolo;
            ChangeSoloCount(1);
        } else {
            // A muted track does not come back soloed.
            m_flags &= ~kSoloSuspended;
        }
        return;
    }
    m_flags &= ~kSolo;
    ChangeSoloCount(-1);
}

bool Track::SetInput(const UString& input)
{
    m_input = input;
    return true;
}

void Track::SetEffects(PluginCollection* effects)
{
    // Taking the new reference first keeps the chain alive when the same one is passed in again.
    if (effects)
        effects->AddRef();
    if (m_effects)
        m_effects->Release();
    m_effects = effects;
}

bool Track::SetTime(int32_t ms)
{
    return m_effects && m_effects->ApplyAutomation(ms);
}

// The first match wins, not the largest: files with 1, 2 and 6 channels in list order give 2.
int32_t Track::GetChannels() const
{
    for (const Region* region : *this) {
        const AudioFile* file = region->GetFile();
        if (file && file->GetChannels() > 1)
            return file->GetChannels();
    }
    return 1;
}

Region* Track::FindRegionAt(int32_t ms) const
{
    // Where two regions touch, the earlier in the list wins: with 0 to 1000 and 1000 to 2000, time
    // 1000 finds the first.
    for (Region* region : *this)
        if (region->GetStart() <= ms && region->GetEnd() >= ms)
            return region;
    return nullptr;
}

int32_t Track::GetStart() const
{
    if (empty())
        return 0;
    int32_t start = INT32_MAX;
    for (const Region* region : *this)
        start = std::min(start, region->GetStart());
    return start;
}

int32_t Track::GetEnd() const
{
    if (empty())
        return 0;
    // Ends are compared in 64 bits: a start of 2000000000 with a length of 500000000 ends at
    // 2500000000, which is returned as 2147483647.
    int64_t end = INT64_MIN;
    for (const Region* region : *this)
        end = std::max(end, region->GetEnd());
    return ClampToInt32(end);
}

bool Track::IsModified() const
{
    if (m_flags != m_savedFlags || Differs(m_volume, m_savedVolume) || Differs(m_pan, m_savedPan))
        return true;
    // An empty chain is no change, just as Save writes no element for it.
    return m_effects && m_effects->GetCount() > 0 && m_effects->IsModified();
}

void Track::MarkSaved()
{
    m_savedFlags = m_flags;
    m_savedVolume = m_volume;
    m_savedPan = m_pan;
    if (m_effects)
        m_effects->MarkSaved();
}

bool Track::Save(wxXmlNode* node, int32_t /*index*/)
{
    // Formatting with %g follows the locale's decimal separator, so the scope must span the whole
    // save. %g also keeps six significant digits: -3.1234567 is written as -3.12346.
    CLocaleScope scope;
    node->AddAttribute("Name", GetName().ToWxString());
    if (!m_input.IsEmpty())
        node->AddAttribute("Input", m_input.ToWxString());
    if (m_volume != 0)
        node->AddAttribute("Volume", wxString::Format("%g", m_volume));
    if (m_pan != 0)
        node->AddAttribute("Pan", wxString::Format("%g", m_pan));
    if (!(m_flags & kMaster)) {
        if (m_flags & kRecord)
            node->AddAttribute("Rec", "1");
        if (m_flags & kMute)
            node->AddAttribute("Mute", "1");
        // A solo suspended by mute is written like an active one, so it is not lost with the
        // session.
        if (m_flags & (kSolo | kSoloSuspended))
            node->AddAttribute("Solo", "1");
    }
    // The row height the track view was given; read back by Load.
    if (m_height != 0)
        node->AddAttribute("Height", wxString::Format("%d", int(m_height)));

    // Regions go in front of any children the node already has, in list order: A and B saved into
    // a node holding X give A, B, X.
    wxXmlNode* previous = nullptr;
    for (Region* region : *this) {
        // An empty region is dropped, unless a recording is still filling it.
        if (region->GetLength() < 1 && !region->IsRecording())
            continue;
        auto* vregion = dynamic_cast<VRegion*>(region);
        auto* child = new wxXmlNode(wxXML_ELEMENT_NODE, vregion ? "VRegion" : "Region");
        if (previous)
            node->InsertChildAfter(child, previous);
        else if (node->GetChildren())
            node->InsertChild(child, node->GetChildren());
        else
            node->AddChild(child);
        previous = child;
        // Region::Save is not virtual, so the call has to go through the derived pointer. The
        // track number is left out of a plain region; Read sets it from the track.
        if (vregion)
            vregion->Save(child, false);
        else
            region->Save(child, false, nullptr);
    }

    if (m_effects && m_effects->GetCount() > 0) {
        // The plug-ins' states must be stored in the chain before the chain is turned into XML.
        m_effects->StoreStates();
        N::Element::ToXmlNode(node, m_effects);
    }
    return true;
}

bool Track::Load(const wxXmlNode* node, int32_t /*index*/, RegionNumberTable& regionsByNumber)
{
    return Read(SessionXml::WxSource(node), regionsByNumber);
}

bool Track::Load(const SessionXml::Element* node, int32_t /*index*/, RegionNumberTable& regionsByNumber)
{
    return Read(SessionXml::CompactSource(node), regionsByNumber);
}

template <class Source>
bool Track::Read(const Source& node, RegionNumberTable& regionsByNumber)
{
    CLocaleScope scope;
    // A reused track that was soloed gives its solo back, so the count stays right.
    if (m_flags & kSolo)
        ChangeSoloCount(-1);
    // Drops every earlier flag, a suspended solo included, which is why the count was corrected
    // first.
    m_flags = node.NameIs("Master") ? uint32_t(kMaster) : 0u;

    const auto name = node.Get("Name");
    if (!name.empty())
        SetName(UString(name.data(), name.size()).Trimmed(2));
    const auto input = node.Get("Input");
    if (!input.empty())
        m_input = UString(input.data(), input.size());
    // Save omits zero, so a missing attribute has to read as 0 and not keep a reused track's
    // value.
    m_volume = ParseDoubleUtf8(node.Find("Volume").value_or("0"));
    m_pan = ParseDoubleUtf8(node.Find("Pan").value_or("0"));
    if (IsTrueText(node.Get("Rec")))
        m_flags |= kRecord;
    else
        m_flags &= ~kRecord;
    SetMute(IsTrueText(node.Get("Mute")));
    SetSolo(IsTrueText(node.Get("Solo")));
    const auto heightText = node.Get("Height");
    const UString height(heightText.data(), heightText.size());
    // Parsed in 64 bits and clamped: "3000000000" gives 2147483647, and text without leading
    // digits gives 0.
    m_height = height.IsEmpty() ? 0 : ClampToInt32(std::strtoll(height.c_str(), nullptr, 10));

    node.ForEachChild([&](const auto& child) {
        if (child.NameIs("Region")) {
            N::Ref<Region> region(new Region(m_number, child.Raw()));
            // A region written while it was being recorded takes what the recording left.
            if (region->HasFlag(kRegionRecord) && region->GetFile()) {
                // Has to precede the length test below: Save keeps a recording region even at
                // length 0, and it would be dropped here before getting its file's length.
                region->SetLength(region->GetFile()->GetLength());
                region->SetFlags(0);
            }
            // Returning skips just this child, and the Ref frees the region. Since that happens
            // before Enter, the table never holds a region that was dropped.
            if (region->GetLength() < 1)
                return;
            // A region of a track is on that track, whatever its element says.
            region->SetTrack(m_number);
            if (region->GetId() > 0)
                regionsByNumber.Enter(region->GetId(), region.get());
            // Detach hands the reference to the list without counting it again.
            push_back(region.Detach());
        } else if (child.NameIs("VRegion")) {
            N::Ref<VRegion> region(new VRegion(m_number, child.Raw()));
            if (region->GetLength() <= 0)
                return;
            region->SetTrack(m_number);
            push_back(region.Detach());
        } else if (child.NameIs("Plugins")) {
            const wxXmlNode* plugins = child.GetWxNode();
            N::Ref<N::Property> read(plugins ? N::Element::FromXmlNode(plugins, nullptr, true) : nullptr);
            // SetEffects takes its own reference, so the chain outlives the Ref. Anything that is
            // not a chain is ignored.
            if (auto* chain = dynamic_cast<PluginCollection*>(read.get()))
                SetEffects(chain);
        }
    });
    MarkSaved();
    return true;
}

// Keeps the link's own order: track numbers 2 and 0 give "3, 1", and an empty link gives empty
// text.
wxString Track::LinkText(const List& link)
{
    wxString list;
    for (const Track* track : link) {
        if (!list.empty())
            list += ", ";
        list += wxString::Format("%d", track->GetNumber() + 1);
    }
    return list;
}
