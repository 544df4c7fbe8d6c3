/*
 * Keeps a region made of reference-counted sub-regions, stores it as XML and assembles its
 * transcript. Adding a sub-region hands over one reference and can only raise the source length;
 * ClearRegions gives the references back and zeroes that length. Save and Read share one
 * process-wide table, so a sub-region used by several regions is numbered on first sight and
 * referred to later; the table has to be reset before a separate save or load, or old numbers
 * carry over. GetTranscription caches its result, and MergeTranscription does nothing until such a
 * transcript exists.
 */
#include "Session/Tracks/VRegion.h"

#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Elements/Collection.h"
#include "Session/Document/SessionXml.h"
#include "Session/Transcription/Transcription.h"

#include <wx/xml/xml.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

class VRegionTypeImpl : public ObjectTypeImpl {
public:
    VRegionTypeImpl()
        : ObjectTypeImpl(UString("VRegion"), GetRegionType())
    {
        SetFlags(kCloneThroughType);
    }
    N::Property* CreateInstance() const override { return new VRegion(0, UString(), 0, 0); }
    N::Property* Clone(const N::Property* value, const N::PropertyType*) const override
    {
        // A clone made through the type is shallow, so a virtual region and its clone share
        // sub-regions; a value that is no Region gives null.
        auto* region = dynamic_cast<const Region*>(value);
        return region ? region->Clone(false) : nullptr;
    }
};

const UString& RevisionName()
{
    static const UString name("Revision");
    return name;
}

// An absent value does not count as false: only a value stored on the element itself switches the
// feature off.
bool IsSetFalse(const N::Element* element, const UString& name)
{
    const N::Property* local = element->GetLocalValue(name);
    return local && !N::Property::ToBool(local);
}

// Drops the fraction and saturates, so -2.7 gives -2 and 3e9 gives 2147483647. NaN is caught first
// because clamp would let it through to an undefined conversion.
int32_t TruncTime(double value)
{
    if (std::isnan(value))
        return 0;
    return int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

N::PropertyType* GetVRegionType()
{
    static N::PropertyType* type = new VRegionTypeImpl;
    return type;
}

namespace {
const bool s_vregionTypeRegistered = (GetVRegionType(), true);
}

N::Collection& VRegion::GetSharedRegions()
{
    static N::Collection* table = new N::Collection();
    return *table;
}

bool& VRegion::SharedRegionsUnresolved()
{
    static bool unresolved = false;
    return unresolved;
}

void VRegion::ResetSharedRegions()
{
    GetSharedRegions().Clear();
    SharedRegionsUnresolved() = false;
}

VRegion::VRegion(int track, const UString& name, int length, int start)
    : Region(track, name, length, start, GetVRegionType())
{
}

VRegion::VRegion(int track, const wxXmlNode* element)
    : Region(track, UString(), 0, -1, GetVRegionType())
{
    if (element)
        VRegion::Load(element);
}

VRegion::VRegion(int track, const SessionXml::Element* element)
    : Region(track, UString(), 0, -1, GetVRegionType())
{
    if (element)
        VRegion::Load(element);
}

VRegion::VRegion(const Region& part, const N::PropertyType* type)
    : Region(part, type)
{
}

VRegion::VRegion(const VRegion& other)
    : Region(other)
{
    // The base copy knows nothing of the sub-regions, so a reference is taken for each here;
    // ClearRegions releases it.
    for (Region* region : other.m_regions) {
        region->AddRef();
        m_regions.push_back(region);
        RaiseSourceLength(region);
    }
}

VRegion::~VRegion()
{
    ClearRegions();
}

VRegion& VRegion::operator=(const VRegion& other)
{
    if (&other == this)
        return *this;
    // The other's sub-regions may be ours too: take them before letting ours go.
    Region::List shared = other.m_regions;
    for (Region* region : shared)
        region->AddRef();
    // Clearing zeroes the source length, so it runs before the base assignment; afterwards it
    // would wipe whatever length that assignment had set.
    ClearRegions();
    Region::operator=(other);
    for (Region* region : shared) {
        m_regions.push_back(region);
        RaiseSourceLength(region);
    }
    return *this;
}

VRegion* VRegion::Clone(bool deep) const
{
    if (!deep)
        return new VRegion(*this);
    // The cast selects the constructor that copies the region part only. The copy constructor
    // would already have shared the sub-regions, and the clones would then come on top of them.
    auto* copy = new VRegion(static_cast<const Region&>(*this), GetType());
    for (const Region* region : m_regions)
        copy->AddRegion(region->Clone(true));
    return copy;
}

void VRegion::RaiseSourceLength(const Region* region)
{
    const int64_t end = region->GetEnd();
    if (end > GetSourceLength())
        SetSourceLength(int32_t(std::min<int64_t>(end, INT32_MAX)));
}

void VRegion::AddRegion(Region* region)
{
    if (!region)
        return;
    m_regions.push_back(region);
    RaiseSourceLength(region);
}

// The list is emptied before the first Release, so code reached from a release finds no
// half-released sub-regions in m_regions.
void VRegion::ClearRegions()
{
    SetSourceLength(0);
    Region::List regions;
    regions.swap(m_regions);
    for (Region* region : regions)
        region->Release();
}

void VRegion::SetName(const UString& name)
{
    const UString current = GetName();
    for (Region* region : m_regions)
        if (region->GetName() == current)
            region->Object::SetName(UString());
    Object::SetName(name.Trimmed(2));
}

// A ratio that is not finite or not above 0.1 still reaches the base class but leaves the
// sub-regions alone. The sub-region ratio records the scale the sub-regions are laid out at, and
// GetTranscription compares it with the region's own.
void VRegion::SetRatio(bool rescale, double ratio)
{
    Region::SetRatio(rescale, ratio);
    if (!std::isfinite(ratio) || ratio <= 0.1)
        return;
    if (m_regions.empty()) {
        SetSubRegionRatio(ratio);
        return;
    }
    const double factor = ratio / GetSubRegionRatio();
    for (Region* region : m_regions) {
        const double own = region->GetRatio();
        if (region->GetStart() > 0) {
            // The start is taken back to unstretched whole milliseconds, then rescaled with
            // rounding. Going from sub-region ratio 1 to 2, a start of 1000 with own ratio 0.5
            // becomes 500, then 500 * (2 / 0.5) + 0.5, cut to 2000; the own ratio becomes 1.
            const double unstretched = std::trunc(region->GetStart() * own);
            region->SetStart(TruncTime(unstretched * (factor / own) + 0.5));
        }
        region->SetRatio(true, own * factor);
    }
    SetSubRegionRatio(ratio);
}

// ---------------------------------------------------------------------------------------------
// XML form

bool VRegion::Save(wxXmlNode* element, bool writeTrack)
{
    if (!element)
        return false;
    N::Collection& table = GetSharedRegions();
    wxXmlNode* previous = element->GetChildren();
    // Every sub-region is written, also those outside the window: widening the region after a
    // reload finds its material again.
    for (Region* region : m_regions) {
        if (region->GetName() == GetName())
            region->Object::SetName(UString());
        auto* child = new wxXmlNode(wxXML_ELEMENT_NODE, "Region");
        if (previous)
            element->InsertChildAfter(child, previous);
        else
            element->AddChild(child);
        previous = child;

        // Numbers start at 1, so index 0 is written as "1"; Read takes a number that is not above
        // 0 to mean a region written in full.
        const long index = table.IndexOf(region);
        if (index >= 0) {
            child->AddAttribute("VRef", wxString::Format("%ld", index + 1));
            continue;
        }
        // The id is set before the region is added, so it equals the number later references use:
        // with four regions in the table, the fifth gets id 5 and sits at index 4.
        region->SetId(int(table.GetCount() + 1));
        table.Add(region);
        // Loudness values belong to the file the sub-region plays, not to the sub-region.
        const float loudness = region->GetLoudness();
        const float dynamics = region->GetDynamics();
        region->SetLoudness(0);
        region->SetDynamics(0);
        region->Region::Save(child, false, nullptr);
        region->SetLoudness(loudness);
        region->SetDynamics(dynamics);
    }
    // The last "Region" child is passed on as the position after which the base class may place
    // its own children.
    return Region::Save(element, writeTrack, previous);
}

bool VRegion::Load(const wxXmlNode* element)
{
    // The base class loads first, and the children are read only if it succeeds.
    return Region::Load(element) && Read(SessionXml::WxSource(element));
}

bool VRegion::Load(const SessionXml::Element* element)
{
    return Region::Load(element) && Read(SessionXml::CompactSource(element));
}

template <class Source>
bool VRegion::Read(const Source& element)
{
    // Regions join the table in document order, the order in which Save numbered them; reading the
    // children in another order would make references point at the wrong region.
    N::Collection& table = GetSharedRegions();
    element.ForEachChild([&](const auto& child) {
        if (!child.NameIs("Region"))
            return;
        const int ref = ParseIntegerUtf8(child.Get("VRef"));
        if (ref > 0) {
            // Only numbers of regions already read resolve: a crafted number makes nothing.
            Region* shared = size_t(ref) <= table.GetCount() ? dynamic_cast<Region*>(table.Item(size_t(ref) - 1)) : nullptr;
            if (!shared) {
                SharedRegionsUnresolved() = true;
                return;
            }
            // The table's region now belongs to one more list, which needs a reference of its own
            // because AddRegion takes one over.
            shared->AddRef();
            AddRegion(shared);
            return;
        }
        auto* region = new Region(-1, child.Raw());
        table.Add(region);
        AddRegion(region);
    });
    // The sound comes from the sub-regions, so the region itself refers to no file after loading.
    SetFile(nullptr);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Transcripts

Transcription* VRegion::GetTranscription()
{
    if (IsSetFalse(this, RegionNames::UseTranscription()) || HasFlag(kRegionReverse))
        return nullptr;
    // The sum of the sub-region revisions acts as a stamp: revisions 2 and 3 give 6, and an edit
    // raising one of them gives 7. The cached transcript is reused only if both this stamp and the
    // length still match.
    int64_t revision = 1;
    for (Region* region : m_regions) {
        if (IsSetFalse(region, RegionNames::UseTranscription()))
            continue;
        if (Transcription* transcript = region->GetTranscription())
            revision += N::Property::ToInt(transcript->GetLocalValue(RevisionName()));
    }
    const int revisionValue = int(std::clamp<int64_t>(revision, INT32_MIN, INT32_MAX));
    if (Transcription* own = GetOwnTranscript()) {
        if (N::Property::ToInt(own->GetLocalValue(RevisionName())) == revisionValue
            && N::Property::ToInt(own->GetLocalValue(Transcription::LengthName())) == GetLength())
            return own;
        SetOwnTranscript(nullptr);
    }
    Transcription* assembled = nullptr;

    const double factor = GetRatio() / GetSubRegionRatio();
    const int64_t windowStart = GetOffset();
    const int64_t windowEnd = windowStart + GetLength();
    for (Region* region : m_regions) {
        if (IsSetFalse(region, RegionNames::UseTranscription()))
            continue;
        Transcription* transcript = region->GetTranscription();
        // Created before the window is tested, so a region with transcripts but no words in the
        // window returns an empty transcript, not null.
        if (transcript && !assembled) {
            assembled = new Transcription(nullptr);
            SetOwnTranscript(assembled);
            N::Property revisionProperty(revisionValue);
            assembled->SetValue(RevisionName(), &revisionProperty);
            N::Property length(GetLength());
            assembled->SetValue(Transcription::LengthName(), &length);
        }
        // Stopping here relies on the sub-regions being in order of their start.
        if (region->GetStart() >= windowEnd)
            break;
        const int64_t end = std::min<int64_t>(int64_t(TruncTime(region->GetLength() / factor)) + region->GetStart(), windowEnd);
        // Added to a time in the sub-region's transcript, this gives virtual time. With start 2000
        // and offset 500 the shift is 1500, so a word at 700 ms lands at 2200.
        const int64_t shift = int64_t(region->GetStart()) - region->GetOffset();
        const int64_t from = std::max<int64_t>(region->GetStart(), windowStart);
        if (transcript && end > from)
            assembled->Splice(transcript, int(from), int(std::clamp<int64_t>(shift, INT32_MIN, INT32_MAX)), int(end));
    }
    return assembled;
}

bool VRegion::MergeTranscription(N::TextUndoUnit* argument, double from, double to)
{
    Transcription* own = GetOwnTranscript();
    if (!own)
        return false;
    for (Region* region : m_regions) {
        if (IsSetFalse(region, RegionNames::UseTranscription()))
            continue;
        Transcription* transcript = region->GetTranscription();
        if (!transcript)
            continue;
        const double start = region->GetStart() / 1000.0;
        if (start > to || from > double(region->GetEnd()) / 1000.0)
            continue;
        // The reverse of the shift used for assembling, in seconds: start 2000 and offset 500 give
        // -1.5, so an edit of 2.2 to 2.4 becomes 0.7 to 0.9 in the source.
        const double shift = (double(region->GetOffset()) - region->GetStart()) / 1000.0;
        // The assembled transcript stands in for the sub-region's own while the edit is carried
        // back into the file's transcript.
        Transcription* bound = own->GetSource();
        own->SetSource(transcript->GetSource());
        const bool done = own->MergeEdits(argument, shift, shift + from, shift + to);
        own->SetSource(bound);
        if (done)
            return true;
    }
    return false;
}

bool ReplaceInRegion(Region* region, AudioFile* old, AudioFile* replacement)
{
    bool hit = false;
    // A match counts even if old and replacement are the same file, so passing one file twice asks
    // whether it is used without changing anything.
    if (region->GetFile() == old) {
        hit = true;
        if (old != replacement)
            region->SetFile(replacement);
    }
    // The recursive call stands left of the ||, so an earlier hit does not keep the remaining
    // sub-regions from being replaced.
    if (auto* virtualRegion = dynamic_cast<VRegion*>(region))
        for (Region* sub : virtualRegion->GetRegions())
            hit = ReplaceInRegion(sub, old, replacement) || hit;
    return hit;
}
