// Clip: a region made of regions. The track view uses one as its internal clipboard and as the
// payload of region drags (the selected regions of several tracks, or a block: a span of time
// across tracks); the clip library keeps clips as items. The clip's own region part describes
// the whole: its start is the earliest start of its regions, its length reaches to the latest
// end, its track is the track it is anchored to, and its name is the first region's unless it
// has its own. A clip never refers to a file of its own. UI thread only.
#pragma once

#include "Session/Tracks/Region.h"

class Clip : public Region {
public:
    // Empty: no regions, track 2147483647, start -1, length 0.
    Clip();
    // An empty clip, then Load of the element.
    explicit Clip(const wxXmlNode* element);
    Clip(const Clip&) = delete;
    ~Clip() override;
    // Clear, then what Clone copies; the clip's own region groups stay.
    Clip& operator=(const Clip& other);

    // A new clip with clones of the regions (virtual regions inside share their sub-regions);
    // region groups, envelope, colour and flags other than Grouped are not copied.
    Clip* Clone(bool deep) const override;

    const Region::List& GetRegions() const { return m_regions; }
    // Appends the region (taking over the caller's reference) and widens the clip to it.
    bool AddRegion(Region* region);
    // Releases every region and empties the clip; true when it held anything. Mode and region
    // groups stay.
    bool Clear();
    bool IsEmpty() const;

    uint8_t GetMode() const { return m_mode; }
    bool IsBlock() const { return m_block; }
    bool IsGrouped() const { return m_grouped; }
    // Sets grouped and the Grouped flag to match.
    void SetGrouped(bool grouped);
    // Makes the clip a block over [start, end) anchored at the track.
    void SetSpan(int start, int end, int track, uint8_t mode);

    // One flag byte per track for the tracks a cut or copy took the clip from (empty: none);
    // placing the clip maps them from its home track.
    const std::vector<uint8_t>& GetTrackFlags() const { return m_trackFlags; }
    std::vector<uint8_t>& GetTrackFlags() { return m_trackFlags; }

    Region* GetFirstRegion() const { return m_regions.empty() ? nullptr : m_regions.front(); }
    Region* GetLastRegion() const { return m_regions.empty() ? nullptr : m_regions.back(); }
    // The number of tracks the regions span (0 without regions); low and high receive the
    // lowest and highest track (2147483647 and -2 without regions).
    int GetTrackSpan(int* low, int* high) const;
    RegionGroup::List& GetGroups() { return m_groups; }
    // The first group of the clip that holds the region, or null.
    RegionGroup* FindGroupOf(const Region* region) const;

    // The same number of regions, mode and grouped state, and pairwise equal regions.
    bool IsEqual(const Clip& other) const;
    // The regions' transcript texts joined, stopping once more than 100 bytes were gathered.
    UString GetText();

    // The clip XML form; the caller creates the element ("Clip" in the clip library).
    bool Save(wxXmlNode* element);
    bool Load(const wxXmlNode* element) override;

private:
    // Copies what Clone and assignment take over from another clip.
    void CopyFrom(const Clip& other);

    uint8_t m_mode = 0;
    bool m_block = false;
    bool m_grouped = false;
    Region::List m_regions;
    RegionGroup::List m_groups;
    std::vector<uint8_t> m_trackFlags;
};

N::PropertyType* GetClipType(); // "Clip", base "Region"
