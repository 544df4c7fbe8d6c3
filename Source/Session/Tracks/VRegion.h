// VRegion: a virtual region, one region on a track made of other regions. The sub-regions lie
// on a timeline of their own; the virtual region shows the window of it that starts at its
// offset and lasts its length, with its own fades, gain, envelope and ratio. Sub-regions are
// shared: copies of a virtual region (undo, clipboard) refer to the same sub-region objects, and
// a file writes each sub-region once in full and refers to it by number elsewhere. UI thread only.
#pragma once

#include "Session/Tracks/Region.h"

namespace N {
class Collection;
class TextUndoUnit;
}

class VRegion : public Region {
public:
    VRegion(int track, const UString& name, int length, int start);
    // An empty virtual region (start -1) on the track, then Load of the element.
    VRegion(int track, const wxXmlNode* element);
    VRegion(int track, const SessionXml::Element* element);
    // The region part copied; the sub-regions shared.
    VRegion(const VRegion& other);
    ~VRegion() override;
    // Shares the other's sub-regions.
    VRegion& operator=(const VRegion& other);

    // With deep, every sub-region is cloned too; without, they are shared.
    VRegion* Clone(bool deep) const override;

    // The sub-regions in virtual-timeline order, one reference each.
    const Region::List& GetRegions() const { return m_regions; }
    // The peak cache draws a virtual region from its sub-regions.
    bool IsVirtualWave() const override { return true; }
    size_t GetWaveSubRegionCount() const override { return m_regions.size(); }
    WaveRegion* GetWaveSubRegion(size_t index) const override
    {
        return index < m_regions.size() ? m_regions[index] : nullptr;
    }

    // Appends a sub-region, taking over the caller's reference.
    void AddRegion(Region* region);
    // Releases every sub-region; the source length becomes 0.
    void ClearRegions();

    // Sub-regions named like the virtual region lose their name; then the virtual region takes
    // the new one.
    void SetName(const UString& name);
    // Stretches the virtual region and scales its sub-regions' starts and ratios with it.
    void SetRatio(bool rescale, double ratio) override;

    // The "VRegion" element: every sub-region as a "Region" child (in full the first time it is
    // written since ResetSharedRegions, else as a "VRef"), then the region's own attributes and
    // envelope.
    bool Save(wxXmlNode* element, bool writeTrack);
    bool Load(const wxXmlNode* element) override;
    bool Load(const SessionXml::Element* element) override;

    // The process-wide table of shared sub-regions: item i is the sub-region numbered i + 1.
    static N::Collection& GetSharedRegions();
    // Set when a reference named no sub-region of the table.
    static bool& SharedRegionsUnresolved();
    // Empties the table (numbering starts at 1 again) and clears the unresolved flag.
    static void ResetSharedRegions();

    // The transcript assembled from the sub-regions' transcripts over the window.
    Transcription* GetTranscription() override;
    // Carries a manuscript edit of [from, to] (seconds of the virtual timeline) back into the
    // transcript of the first sub-region that takes it.
    bool MergeTranscription(N::TextUndoUnit* argument, double from, double to);

private:
    template <class Source>
    bool Read(const Source& element);
    // The region part of another region, no sub-regions.
    VRegion(const Region& part, const N::PropertyType* type);
    void RaiseSourceLength(const Region* region);

    Region::List m_regions;
};

N::PropertyType* GetVRegionType(); // "VRegion", base "Region"

// Makes one region (and each sub-region of a virtual one) refer to replacement; true when
// anything referred to old.
bool ReplaceInRegion(Region* region, AudioFile* old, AudioFile* replacement);
