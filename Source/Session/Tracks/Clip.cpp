#include "Session/Tracks/Clip.h"

#include "ObjectModel/Text/TextElement.h"
#include "Session/Transcription/Transcription.h"
#include "Session/Tracks/VRegion.h"

#include <wx/xml/xml.h>

#include <algorithm>
#include <climits>

namespace {

class ClipTypeImpl : public ObjectTypeImpl {
public:
    ClipTypeImpl()
        : ObjectTypeImpl(UString("Clip"), GetRegionType())
    {
        SetFlags(kCloneThroughType);
    }
    N::Property* CreateInstance() const override { return new Clip; }
    N::Property* Clone(const N::Property* value, const N::PropertyType*) const override
    {
        auto* region = dynamic_cast<const Region*>(value);
        return region ? region->Clone(false) : nullptr;
    }
};

int32_t ClampTime(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool HasElementChildren(const wxXmlNode* element)
{
    for (const wxXmlNode* child = element->GetChildren(); child; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE)
            return true;
    return false;
}

// Inserts a node after previous, or as the first child when previous is null.
void InsertAfter(wxXmlNode* parent, wxXmlNode* child, wxXmlNode* previous)
{
    if (previous)
        parent->InsertChildAfter(child, previous);
    else if (parent->GetChildren())
        parent->InsertChild(child, parent->GetChildren());
    else
        parent->AddChild(child);
}

} // namespace

N::PropertyType* GetClipType()
{
    static N::PropertyType* type = new ClipTypeImpl;
    return type;
}

namespace {
const bool s_clipTypeRegistered = (GetClipType(), true);
}

Clip::Clip()
    : Region(0, static_cast<AudioFile*>(nullptr), -1, GetClipType())
{
    SetTrack(INT32_MAX);
}

Clip::Clip(const wxXmlNode* element)
    : Clip()
{
    if (element)
        Clip::Load(element);
}

Clip::~Clip()
{
    Clear();
}

void Clip::CopyFrom(const Clip& other)
{
    SetName(other.GetName().Trimmed(2));
    m_mode = other.m_mode;
    m_block = other.m_block;
    m_grouped = other.m_grouped;
    m_trackFlags = other.m_trackFlags;
    SetStart(other.GetStart());
    StoreLength(other.GetLength());
    SetSourceLength(other.StretchSourceLength());
    ChangeFlags(kRegionGrouped, m_grouped);
    for (const Region* region : other.m_regions)
        AddRegion(region->Clone(false));
    SetTrack(other.GetTrack());
}

Clip* Clip::Clone(bool) const
{
    auto* copy = new Clip;
    copy->CopyFrom(*this);
    return copy;
}

Clip& Clip::operator=(const Clip& other)
{
    if (&other == this)
        return *this;
    Clear();
    CopyFrom(other);
    return *this;
}

bool Clip::AddRegion(Region* region)
{
    if (!region)
        return false;
    m_regions.push_back(region);
    if (region->GetTrack() < GetTrack() || GetTrack() < 0)
        SetTrack(region->GetTrack());
    const int64_t regionStart = region->GetStart();
    const int64_t regionEnd = region->GetEnd();
    if (GetStart() < 0) {
        SetStart(region->GetStart());
        StoreLength(ClampTime(regionEnd - regionStart));
    } else if (regionStart < GetStart()) {
        const int64_t end = GetEnd();
        SetStart(region->GetStart());
        StoreLength(ClampTime(end - regionStart));
    }
    if (regionEnd > GetEnd())
        StoreLength(ClampTime(regionEnd - GetStart()));
    SetSourceLength(GetLength());
    if (GetName().IsEmpty())
        SetName(region->GetName().Trimmed(2));
    return true;
}

bool Clip::Clear()
{
    const bool held = GetStart() >= 0 || GetLength() > 0 || !m_regions.empty();
    SetTrack(INT32_MAX);
    SetName(UString());
    SetStart(-1);
    StoreLength(0);
    Region::List regions;
    regions.swap(m_regions);
    for (Region* region : regions)
        region->Release();
    if (m_grouped) {
        m_grouped = false;
        ChangeFlags(kRegionGrouped, false);
    }
    m_block = false;
    m_trackFlags.clear();
    return held;
}

bool Clip::IsEmpty() const
{
    return GetStart() < 0 && GetLength() < 1 && m_regions.empty();
}

void Clip::SetGrouped(bool grouped)
{
    m_grouped = grouped;
    ChangeFlags(kRegionGrouped, grouped);
}

void Clip::SetSpan(int start, int end, int track, uint8_t mode)
{
    m_block = true;
    m_mode = mode;
    SetStart(start);
    if (start >= 0)
        SetLength(ClampTime(int64_t(end) - start));
    SetTrack(track);
    SetSourceLength(GetLength());
}

int Clip::GetTrackSpan(int* low, int* high) const
{
    int lowest = INT32_MAX;
    int highest = -2;
    for (const Region* region : m_regions) {
        lowest = std::min(lowest, region->GetTrack());
        highest = std::max(highest, region->GetTrack());
    }
    if (low)
        *low = lowest;
    if (high)
        *high = highest;
    if (m_regions.empty())
        return 0;
    return ClampTime(int64_t(highest) - lowest + 1);
}

RegionGroup* Clip::FindGroupOf(const Region* region) const
{
    for (const auto& group : m_groups)
        if (group->Contains(region))
            return group.get();
    return nullptr;
}

bool Clip::IsEqual(const Clip& other) const
{
    if (m_regions.size() != other.m_regions.size() || m_mode != other.m_mode || m_grouped != other.m_grouped)
        return false;
    for (size_t i = 0; i < m_regions.size(); ++i)
        if (!m_regions[i]->IsEqual(*other.m_regions[i]))
            return false;
    return true;
}

UString Clip::GetText()
{
    UString text;
    for (Region* region : m_regions) {
        Transcription* transcript = region->GetTranscription();
        if (!transcript)
            continue;
        text += TextElement::GetText(transcript);
        if (text.Length() > 100)
            break;
    }
    return text;
}

bool Clip::Save(wxXmlNode* element)
{
    if (!element)
        return false;
    const bool writeTrack = GetTrackSpan(nullptr, nullptr) >= 2;
    if (!Region::Save(element, writeTrack, nullptr))
        return false;
    if (m_block)
        element->AddAttribute("Mode", "Block");
    wxXmlNode* previous = nullptr;
    for (Region* region : m_regions) {
        auto* virtualRegion = dynamic_cast<VRegion*>(region);
        auto* child = new wxXmlNode(wxXML_ELEMENT_NODE, virtualRegion ? "VRegion" : "Region");
        InsertAfter(element, child, previous);
        previous = child;
        if (virtualRegion)
            virtualRegion->Save(child, writeTrack);
        else
            region->Region::Save(child, writeTrack, nullptr);
    }
    return true;
}

bool Clip::Load(const wxXmlNode* element)
{
    if (!Region::Load(element))
        return false;
    const wxString flags = element->GetAttribute("Flags", wxString());
    m_block = element->GetAttribute("Mode", wxString()) == "Block" || flags.Contains("Block");
    m_grouped = flags.Contains("Grouped");
    if (!HasElementChildren(element)) {
        // An item written as a lone region reads back as a clip of that one region.
        AddRegion(new Region(*this, GetRegionType()));
    } else {
        for (const wxXmlNode* child = element->GetChildren(); child; child = child->GetNext()) {
            if (child->GetType() != wxXML_ELEMENT_NODE)
                continue;
            Region* region = nullptr;
            if (child->GetName() == "Region")
                region = new Region(-1, child);
            else if (child->GetName() == "VRegion")
                region = new VRegion(-1, child);
            else
                continue;
            AddRegion(region);
            SetTrack(region->GetTrack());
        }
    }
    SetFile(nullptr);
    return true;
}
