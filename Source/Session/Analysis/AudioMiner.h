// AudioMiner: the pause finder. It locates the spoken phrase around a point of a region from the
// waveform peaks the cache already holds: the pauses (stretches below the pause threshold of at
// least the minimum pause) within 15 s on either side of the point bound the phrase. Parts whose
// peaks are still being computed read as silence in this call; the cache goes on computing them,
// so that a later call sees them. UI thread only.
#pragma once

#include "AudioFiles/PeakCache/WaveCache.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Object.h"

#include <cstdint>
#include <vector>

class Region;
class Track;

class AudioMiner {
public:
    // One peak request for one region's part of the searched range, handed to the peak cache
    // as its cookie. A request still pending when its finder goes is detached from it; the
    // cache releases it when it has served it.
    class WaveRequest : public Object {
    public:
        class List;

        // The part [start, end) in session milliseconds. The region is not counted: the finder
        // lives for one call on the UI thread, and a detached request no longer names it.
        WaveRequest(List* finder, Region* region, int32_t start, int32_t end);

        // Asks the cache for the part's peaks. True when the request stays pending (the cache
        // keeps it: peaks still to compute); otherwise the points are copied into the finder's
        // combined buffer at once.
        static bool Issue(WaveRequest* request);

        List* GetFinder() const { return m_finder; }
        Region* GetRegion() const { return m_region; }
        int32_t GetStart() const { return m_start; }
        int32_t GetEnd() const { return m_end; }
        int32_t GetPendingCount() const { return m_pending; }

    private:
        friend class List;
        List* m_finder; // cleared when the finder is destroyed first
        Region* m_region;
        int32_t m_start;
        int32_t m_end;
        int32_t m_pending = 0; // times the cache kept the request
    };

    // The phrase around the position (session ms) in the region; the caller passes -1 in both.
    // True when the start ended above 0 and the end at 1 or more.
    static bool FindPhrase(Region* region, int32_t position, int32_t& phraseStart, int32_t& phraseEnd);
    // Appends the pause elements ("Time", "Duration" in ms) of the finder's range in time order;
    // false when the peaks could not be requested.
    static bool FindPauses(WaveRequest::List* finder, N::Collection* pauses);
    // Builds the combined peak buffer and issues the region requests; false when the range is
    // shorter than 2000 ms.
    static bool RequestPeaks(WaveRequest::List* finder);

    // The process-wide pause threshold in dB; every phrase search sets it to -36.
    static float& PauseThreshold();

    // The property names of pause elements.
    static const UString& TimeName(); // "Time"
    static const UString& DurationName(); // "Duration"
};

// The finder: the pending requests (one reference each, released when it goes), the
// combined peaks of the searched range and what is searched.
class AudioMiner::WaveRequest::List : public std::vector<WaveRequest*> {
public:
    List() = default;
    // Detaches and releases the pending requests and frees the peaks.
    ~List();
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    WaveCache::PeakBuffer* peaks = nullptr; // owned; one point per 10 ms
    int32_t rangeStart = 0; // session milliseconds
    int32_t rangeEnd = 0;
    int32_t minimumPause = 50; // ms
    int32_t* ownerPending = nullptr; // a record's count of pending requests, or null
    Track* track = nullptr; // searched when there is no region
    Region* region = nullptr;
};

