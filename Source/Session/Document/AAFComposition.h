// AAFComposition: what an AAF export describes, filled by the session's export and written by the
// AAF writer of the interchange library: tracks with their clips in the timeline's edit rate
// (the session passes 1000, so every time is in milliseconds) and the audio files the clips
// play. It lives here because the session fills it and the session sits below the interchange
// library.
#pragma once

#include "Foundation/Text/UString.h"

#include <cstdint>
#include <string>
#include <vector>

class wxDateTime;

class AAFComposition {
public:
    struct Rational {
        int32_t numerator = 0;
        int32_t denominator = 1;
    };
    // The AAF time stamp: UTC date and time, the fraction in hundredths of a second.
    struct Timestamp {
        int16_t year = 0;
        uint8_t month = 0;
        uint8_t day = 0;
        uint8_t hour = 0;
        uint8_t minute = 0;
        uint8_t second = 0;
        uint8_t fraction = 0;
    };
    struct Source {
        bool usable = false;
        int32_t poolId = 0;
        UString path;
        UString name;
        int64_t frames = 0;
        int32_t sampleRate = 0;
        Timestamp modified;
    };
    struct Clip {
        int32_t start = 0;
        int32_t length = 0;
        int32_t offset = 0;
        int32_t fadeIn = 0;
        int32_t fadeOut = 0;
        int32_t source = -1;
        Rational gain { 1, 1 };
    };
    struct Track {
        UString name;
        int32_t length = 0;
        Rational pan { 1, 2 };
        std::vector<Clip> clips;
    };

    // The edit rate of the timeline, in units per second.
    explicit AAFComposition(int32_t editRate);

    // Appends a track; its index.
    int AddTrack(const UString& name, int32_t length, int32_t panNumerator, int32_t panDenominator);
    // Appends a source; its index.
    int AddSource(bool usable, int32_t poolId, const UString& path, const UString& name, int64_t frames,
        int32_t sampleRate, const Timestamp& modified);
    // A file modification time in the time-stamp form (UTC).
    static Timestamp TimestampOf(const wxDateTime& time);
    // Appends a clip to track i (ignored for a track that does not exist).
    void AddClip(int track, int32_t start, int32_t length, int32_t offset, int32_t fadeIn, int32_t fadeOut,
        int32_t source, int32_t gainNumerator, int32_t gainDenominator);
    // The index of the source of the pool id, negative when there is none.
    int FindSource(int32_t poolId) const;
    // Whether the composition can be written: every clip names a known source, lengths are
    // positive, a clip of a usable source lies within the source, and a track's clips in start
    // order overlap at most their neighbour (so each overlap becomes one transition). The first
    // broken rule goes to why when given.
    bool Check(std::string* why = nullptr) const;
    // Drops tracks and sources.
    void Release();

    int32_t GetEditRate() const { return m_editRate; }
    const std::vector<Track>& GetTracks() const { return m_tracks; }
    const std::vector<Source>& GetSources() const { return m_sources; }
    // A track's clips in start order (equal starts keep their order).
    std::vector<Clip> SortedClips(size_t track) const;
    // A source's length in timeline units, rounded down.
    int64_t SourceLength(const Source& source) const;

private:
    int32_t m_editRate;
    std::vector<Track> m_tracks;
    std::vector<Source> m_sources;
};
