// Track: one lane of the multitrack session and one channel of the mixer. The track is itself
// the list of its regions in time order (it owns one reference of each) and carries its volume
// and pan, its record, mute and solo state, the name of its audio input and its effect chain.
// Its channel number is its index in the session's track array; one track may be the master
// track, which has no record, mute or solo of its own.
//
// The process-wide solo count (GetSoloCount) is the number of tracks whose solo bit is set; the
// mixer and the track view read it to decide whether unsoloed tracks are silent. Only SetSolo
// and SetMute change it, on the UI thread; audio threads read it.
#pragma once

#include "Session/Tracks/Region.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class PluginCollection;
class wxXmlNode;

// The regions of a session file by their number ("Id"), filled while the tracks are read so that
// region groups can name them. Sparse: a region numbered 2000000000 costs one entry, not a
// table of two thousand million. Not counted: the tracks own the regions.
class RegionNumberTable {
public:
    // A later region with the same number replaces the earlier one.
    void Enter(int32_t number, Region* region);
    // The region of that number, or null.
    Region* Find(int32_t number) const;
    size_t GetCount() const { return m_regions.size(); }
    void Clear() { m_regions.clear(); }

private:
    std::unordered_map<int32_t, Region*> m_regions;
};

class Track : public Object, public Region::List {
public:
    // Flag bits.
    enum : uint32_t {
        kRecord = 0x1, // armed for recording
        kMute = 0x2,
        kSolo = 0x4,
        kSoloSuspended = 0x8, // soloed when it was muted; the solo returns when it is unmuted
        kMaster = 0x100, // written as "Master"; never soloed, never written with rec, mute or solo
    };

    // A non-owning list of tracks (a track link).
    using List = std::vector<Track*>;
    // The session's track links; it deletes its lists.
    using ListList = std::vector<std::unique_ptr<List>>;
    // A link as the session file writes it: its tracks' numbers counted from 1 ("1, 3").
    static wxString LinkText(const List& link);

    // No regions, volume and pan 0, empty input, no chain; the saved flags are the flags.
    Track(const UString& name, int32_t number, uint32_t flags);
    // A copy with the same name, number, flags, volume and pan (current and saved) and a copy
    // of each region (virtual regions share their sub-regions); no input, chain or height.
    Track(const Track& other);
    ~Track() override;
    Track& operator=(const Track&) = delete;

    // The number of soloed tracks in the process.
    static int32_t GetSoloCount();

    int32_t GetNumber() const { return m_number; }
    // Binds the meter values to the channel; when the channel is a new one, stores it, moves
    // every region to it and returns true.
    bool SetNumber(int32_t number);
    uint32_t GetFlags() const { return m_flags; }
    bool HasFlag(uint32_t bits) const { return (m_flags & bits) != 0; }
    bool IsMaster() const { return HasFlag(kMaster); }
    bool IsMuted() const { return HasFlag(kMute); }
    bool IsSoloed() const { return HasFlag(kSolo); }
    bool IsRecording() const { return HasFlag(kRecord); }
    // Sets or clears the record-armed flag; arming through the transport is the caller's.
    void SetArmed(bool armed) { m_flags = armed ? (m_flags | kRecord) : (m_flags & ~uint32_t(kRecord)); }
    void SetMute(bool mute);
    void SetSolo(bool solo);
    // Gain in dB.
    double GetVolume() const { return m_volume; }
    void SetVolume(double dB) { m_volume = dB; }
    // 1 full left, 0 centre, -1 full right.
    double GetPan() const { return m_pan; }
    void SetPan(double pan) { m_pan = pan; }
    int32_t GetHeight() const { return m_height; }
    void SetHeight(int32_t height) { m_height = height; }
    // The audio input the track records from; empty for the default input.
    bool SetInput(const UString& input);
    UString GetInput() const { return m_input; }
    // The effect chain, or null; SetEffects takes a reference to the new chain.
    PluginCollection* GetEffects() const { return m_effects; }
    void SetEffects(PluginCollection* effects);
    // Hands the play position (ms) to the effect chain, which applies its plug-ins' automation
    // there; false without a chain. The track view calls it for every track when the position
    // jumps by more than 100 ms.
    bool SetTime(int32_t ms);
    // The left and right meter values the meter history publishes into.
    double* GetMeterValues() { return m_meter; }

    // The channel count of the first region file with more than one channel; 1 when none has.
    int32_t GetChannels() const;
    // The first region in list order that covers the time, both ends included.
    Region* FindRegionAt(int32_t ms) const;
    // The smallest region start and the largest region end; 0 without regions.
    int32_t GetStart() const;
    int32_t GetEnd() const;

    // Changes since the last save or load: flags, volume, pan or the effect chain.
    bool IsModified() const;
    void MarkSaved();

    // The track element of the session file ("Track", or "Master" for the master track), which
    // the session created; index is the track's position in the session.
    bool Save(wxXmlNode* node, int32_t index);
    // Reads the element into the track, appending its regions; regions with a number are
    // entered in the table.
    bool Load(const wxXmlNode* node, int32_t index, RegionNumberTable& regionsByNumber);
    // The same from the compact tree of a session file being opened.
    bool Load(const SessionXml::Element* node, int32_t index, RegionNumberTable& regionsByNumber);

private:
    template <class Source>
    bool Read(const Source& node, RegionNumberTable& regionsByNumber);
    void ChangeSoloCount(int32_t delta);

    double m_meter[2] = { 0.25, 0.25 };
    int32_t m_number;
    int32_t m_height = 0;
    uint32_t m_flags;
    uint32_t m_savedFlags;
    double m_volume = 0;
    double m_savedVolume = 0;
    double m_pan = 0;
    double m_savedPan = 0;
    UString m_input;
    PluginCollection* m_effects = nullptr;
};
