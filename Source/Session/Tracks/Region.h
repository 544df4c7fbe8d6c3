// Region: a span of one pool file placed on a track: where it starts on the timeline, how long it
// is, where in the file it begins, its fades, gains, time-stretch ratio, gain envelope, flags and
// colour, the file's cue points that fall inside it, loudness values, an effect chain of its own
// and the part of the file's transcript it covers. Clips and virtual regions derive from it and
// reuse its fields and its XML form. Everything here runs on the UI thread and takes no lock.
//
// Times are signed 32-bit milliseconds. Length, offset, fades and envelope times are timeline
// milliseconds, already stretched by the ratio: a timeline time T inside the region reads its
// file at (offset + (T - start)) / ratio. Arithmetic on times is done in 64 bits and stored
// clamped to the 32-bit range.
#pragma once

#include "AudioFiles/PeakCache/WaveRegion.h"
#include "ObjectModel/Values/Enum.h"
#include "ObjectModel/Elements/Object.h"

#include <cstdint>
#include <vector>

class AudioFile;
class CuePoints;
class PluginCollection;
class Transcription;
class wxXmlNode;
namespace SessionXml {
class Element;
}

// One point of a region's gain envelope: it ramps from the level before it to its gain over
// [start, start + length], relative to the region's start; the level then holds until the next
// point. A counted value without an element part.
class Fade : public N::Property {
public:
    Fade(int start, int length, double gain);

    int GetStart() const { return m_start; }
    void SetStart(int start) { m_start = start; }
    int GetLength() const { return m_length; }
    void SetLength(int length) { m_length = length; }
    // The level in dB reached at the end of the ramp.
    double GetGain() const { return m_gain; }
    void SetGain(double gain) { m_gain = gain; }
    int64_t GetEnd() const { return int64_t(m_start) + m_length; }

    // "Start" and "Length" (time text) and "Gain" (one decimal), each only when not 0.
    bool Save(wxXmlNode* element) const;
    bool Load(const wxXmlNode* element);
    // The same from the compact tree of a session file being opened.
    bool Load(const SessionXml::Element* element);

private:
    template <class Source>
    void Read(const Source& element);

    int32_t m_start;
    int32_t m_length;
    double m_gain;
};

// The bits of the "Flags" property of a region (type "RegionFlags").
enum RegionFlag : uint32_t {
    kRegionEffects = 1,
    kRegionReverse = 2, // played backwards from its end; has no transcript
    kRegionTape = 4, // a ratio other than 1 resamples (speed and pitch together)
    kRegionGrouped = 8, // a clip's grouped state
    kRegionRecord = 16, // the region a recording goes into
};

// What regions need of the drawing code, which lives above the session; filled at start-up, by
// tests with fakes. A null hook does nothing.
struct RegionHooks {
    // Drops the cached drawing of a region's waveform brush so that it is rebuilt on its next
    // paint.
    void (*ResetWaveBrush)(N::Element* brush) = nullptr;
};
RegionHooks& GetRegionHooks();

// The process-wide flag that regions and transcripts raise when a transcript the manuscript
// shows may have changed; the manuscript view rebuilds its text and clears it.
bool& TranscriptsChanged();

// Gain levels within 0.1 dB of 0 are stored as exactly 0; levels that are no finite number as 0.
double SnapGain(double dB);

// A region is also what the peak cache draws: WaveRegion reads its shape, envelope and, for a
// virtual region, its sub-regions.
class Region : public Object, public WaveRegion {
public:
    // Region pointers of tracks and clips; whoever removes a region releases its reference.
    using List = std::vector<Region*>;
    // The gain envelope, in time order; it owns its points.
    using FadeList = std::vector<N::Ref<Fade>>;

    // The loudness value of a region that was not yet measured.
    static constexpr float kLoudnessUnmeasured = 1e-20f;

    // A region over the whole file (null for none), taking a reference to it; the name is the
    // file's base name.
    Region(int track, AudioFile* file, int start, const N::PropertyType* type = nullptr);
    // A region without a file, as the importers of foreign sessions make them.
    Region(int track, const UString& name, int length, int start, const N::PropertyType* type = nullptr);
    // An empty region on the track, then Load of the element.
    Region(int track, const wxXmlNode* element);
    Region(int track, const SessionXml::Element* element);
    // The copy an undo step or a clipboard keeps: no recording state, transcript, effect chain
    // or "Flags"; cue points derived anew from the same file.
    Region(const Region& other);
    ~Region() override;
    // Restores a copy: the id, source length, recording state, "Flags" and effect chain stay.
    Region& operator=(const Region& other);

    // A new copy made by the copy constructor; deep matters only to virtual regions.
    virtual Region* Clone(bool deep) const;
    // Equal name, track, file, times, fades, gain, muted state and envelope. Clip gain, ratio,
    // flags, colour and effects are not compared.
    bool IsEqual(const Region& other) const;

    AudioFile* GetFile() const { return m_file; }
    // Takes a reference to the new file and releases the old one.
    void SetFile(AudioFile* file);
    int GetTrack() const { return m_track; }
    void SetTrack(int track) { m_track = track; }
    int GetStart() const { return m_start; }
    // Sets the start and places the cue points again.
    void SetStart(int start);
    int GetLength() const { return m_length; }
    // Sets the length and "Length"; a shorter or equal length drops the envelope points that
    // end after the start of the fade-out; fades are clamped to the length.
    void SetLength(int length);
    int64_t GetEnd() const { return int64_t(m_start) + m_length; }
    int GetOffset() const { return m_offset; }
    // Never below 0. With moveEnvelope, the envelope moves with the audio; points that would
    // come to lie before the end of the fade-in are cut there or folded into the region gain.
    void SetOffset(int offset, bool moveEnvelope);
    int GetFadeIn() const { return m_fadeIn; }
    void SetFadeIn(int ms) { m_fadeIn = ms; }
    int GetFadeOut() const { return m_fadeOut; }
    void SetFadeOut(int ms) { m_fadeOut = ms; }
    double GetGain() const { return m_gain; }
    // The gain, snapped; with shiftEnvelope every point moves by the same change.
    void SetGain(bool shiftEnvelope, double dB);
    double GetClipGain() const { return m_clipGain; }
    void SetClipGain(double dB) { m_clipGain = dB; }
    bool IsRecording() const { return m_recording; }
    // On: "Flags" becomes exactly Record. Off: "Flags" goes and the source length becomes the
    // file's current length.
    void SetRecording(bool on);
    bool IsMuted() const { return m_muted; }
    void SetMuted(bool muted) { m_muted = muted; }
    float GetLoudness() const { return m_loudness; }
    void SetLoudness(float value) { m_loudness = value; }
    float GetDynamics() const { return m_dynamics; }
    void SetDynamics(float value) { m_dynamics = value; }
    // Timeline milliseconds per file millisecond.
    double GetRatio() const { return m_ratio; }
    // Ratios of 0.1 or less (and non-finite ones) are ignored. With rescale, the times are
    // scaled back to ratio 1 and then to the new ratio.
    virtual void SetRatio(bool rescale, double ratio);
    // Length, offset and fades rounded, envelope times truncated; the start stays.
    void ScaleTimes(double factor);
    double GetSubRegionRatio() const { return m_subRegionRatio; }

    // The length of the whole file in milliseconds, unstretched.
    int GetSourceLength() const { return Object::GetLength(); }
    void SetSourceLength(int length) { Object::SetLength(length); }
    // The source length (first taken from the file when that differs) times the ratio.
    int GetStretchedLength();

    // Where a timeline time reads the region's file, in file milliseconds.
    double GetFileTime(int64_t time) const;

    int GetColour() const;
    void SetColour(int colour);
    // The bits of "Flags" (0 when absent); 0 removes "Flags".
    uint32_t GetFlags() const;
    void SetFlags(uint32_t bits);
    void ChangeFlags(uint32_t bits, bool on);
    bool HasFlag(uint32_t bits) const;

    // The region's own cue points (a list derived from its file's), or null.
    CuePoints* GetCuePoints() const { return m_cuePoints; }
    // With take, the region keeps the list (taking over the caller's reference); without, a
    // list derived from it is made and placed; null removes them.
    void SetCuePoints(CuePoints* cues, bool take);

    // The region's own effect chain, or null.
    PluginCollection* GetEffects() const { return m_effects; }
    // Takes a reference to the chain (null removes it).
    void SetEffects(PluginCollection* effects);

    // The region's "WaveBrush" after dropping its cached drawing, or null.
    N::Element* InvalidateWaveBrush();

    bool HasTranscription() const;
    // The region's transcript, derived from its file's and cropped to its span; null when the
    // file has none, transcripts are off for the region or it is reversed. The region keeps it.
    virtual Transcription* GetTranscription();
    // Makes the next GetTranscription crop again and raises the transcripts-changed flag.
    void InvalidateTranscription();

    // The gain envelope, or null (never empty).
    const FadeList* GetEnvelope() const { return m_envelope; }
    // Inserts a point at t ramping for len ms at the level before it; returns the point that
    // governs the level at ref (see Region.cpp), or null where the region gain does.
    Fade* AddEnvelopePoint(int t, int len, int ref);
    Fade* AddEnvelopePointWithGain(int t, int len, double dB);
    bool RemoveEnvelopePoint(Fade* point);
    bool RemoveEnvelopeRange(int start, int length);
    // A new list with a copy of every point, or null without an envelope.
    FadeList* CopyEnvelope() const;

    // The region XML form. Save appends the attributes to the element and inserts the "Fade"
    // children after preceding (first when null); the effect chain goes last.
    bool Save(wxXmlNode* element, bool writeTrack, wxXmlNode* preceding);
    virtual bool Load(const wxXmlNode* element);
    virtual bool Load(const SessionXml::Element* element);

    // A copy of the other's region part under another type (a clip's own fields as a plain
    // region, say).
    Region(const Region& other, const N::PropertyType* type);

    // The virtual region a sub-region is drawn for (not counted), or null.
    Region* GetParent() const { return m_parent; }

    // What the peak cache reads.
    Shape GetWaveShape() const override;
    bool IsVirtualWave() const override { return false; }
    size_t GetWaveEnvelopeCount() const override { return m_envelope ? m_envelope->size() : 0; }
    GainPoint GetWaveEnvelopePoint(size_t index) const override;
    size_t GetWaveSubRegionCount() const override { return 0; }
    WaveRegion* GetWaveSubRegion(size_t) const override { return nullptr; }
    void SetWaveParent(WaveRegion* parent) override { m_parent = dynamic_cast<Region*>(parent); }

protected:
    void SetSubRegionRatio(double ratio) { m_subRegionRatio = ratio; }
    // The region's own transcript (not counted), and its replacement (taking over the new one's
    // reference, releasing the old one).
    Transcription* GetOwnTranscript() const { return m_transcript; }
    void SetOwnTranscript(Transcription* transcript);
    // The length field and "Length", without the other effects of SetLength.
    void StoreLength(int length);
    // The source length times the ratio, without asking the file.
    int StretchSourceLength() const;

private:
    // Load from either form of the element.
    template <class Source>
    bool Read(const Source& element);
    void Init();
    void PlaceCuePoints();
    void DeriveCuePoints(CuePoints* source);
    void DeleteEnvelope();

    AudioFile* m_file = nullptr;
    Transcription* m_transcript = nullptr;
    int32_t m_track = 0;
    int32_t m_start = 0;
    int32_t m_length = 0;
    int32_t m_offset = 0;
    int32_t m_fadeIn = 0;
    int32_t m_fadeOut = 0;
    double m_gain = 0;
    double m_clipGain = 0;
    bool m_recording = false;
    bool m_muted = false;
    FadeList* m_envelope = nullptr;
    CuePoints* m_cuePoints = nullptr;
    float m_loudness = 0;
    float m_dynamics = 0;
    double m_ratio = 1.0;
    double m_subRegionRatio = 1.0;
    PluginCollection* m_effects = nullptr;
    Region* m_parent = nullptr;
};

// Regions that move together. The group takes no references: the tracks own the regions.
class RegionGroup : public Object {
public:
    // The session's list of groups; it owns a reference to each.
    using List = std::vector<N::Ref<RegionGroup>>;

    RegionGroup();
    bool Contains(const Region* region) const;
    std::vector<Region*>& GetRegions() { return m_regions; }
    const std::vector<Region*>& GetRegions() const { return m_regions; }

private:
    std::vector<Region*> m_regions;
};

// -1, 0 or 1.
int CompareRegionsByStart(const Region* a, const Region* b);
int CompareRegionsByTrack(const Region* a, const Region* b);
// Sorts by start; regions with equal starts keep their order.
void SortRegionsByStart(Region::List& regions);

N::PropertyType* GetRegionType(); // "Region", base "Object"
N::FlagsTypeImpl* GetRegionFlagsType(); // "RegionFlags"

// The property names regions use.
namespace RegionNames {
const UString& Length();
const UString& Colour();
const UString& Flags();
const UString& IsMusic();
const UString& UseTranscription();
const UString& WaveBrush();
} // namespace RegionNames
