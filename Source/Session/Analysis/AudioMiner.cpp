/*
 * Finds quiet stretches in waveform peaks and derives from them the phrase around a position.
 * FindPhrase sets up a finder for a window around the position and passes it to FindPauses, which
 * calls RequestPeaks if the finder has no peaks yet. RequestPeaks issues one request per region
 * part, and each copies the points it gets into the finder's combined buffer. That buffer is then
 * scanned point by point. The finder owns the buffer and a reference to each pending request, and
 * its destructor ends both.
 */
#include "Session/Analysis/AudioMiner.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Session/Tracks/Track.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPointsPerMs = 0.1;
constexpr float kSilence = -144.0f;

const N::PropertyType* GetWaveRequestType() { return GetObjectType(); }

} // namespace

const UString& AudioMiner::TimeName()
{
    static const UString name("Time");
    return name;
}

const UString& AudioMiner::DurationName()
{
    static const UString name("Duration");
    return name;
}

// Returned by reference so that it can be set. FindPauses reads it at the start of each scan, so
// another value lasts only until the next FindPhrase.
float& AudioMiner::PauseThreshold()
{
    static float threshold = -36.0f;
    return threshold;
}

AudioMiner::WaveRequest::WaveRequest(List* finder, Region* region, int32_t start, int32_t end)
    : Object(UString(), 0, GetWaveRequestType())
    , m_finder(finder)
    , m_region(region)
    , m_start(start)
    , m_end(end)
{
}

// The pointers are cleared before the release because the cache may still hold the request
// afterwards. With either one null, Issue returns false at once.
AudioMiner::WaveRequest::List::~List()
{
    for (WaveRequest* request : *this) {
        request->m_finder = nullptr;
        request->m_region = nullptr;
        request->Release();
    }
    clear();
    if (peaks)
        peaks->Release();
    peaks = nullptr;
}

bool AudioMiner::WaveRequest::Issue(WaveRequest* request)
{
    if (!request || !request->m_region || !request->m_finder)
        return false;
    Region* region = request->m_region;
    List* finder = request->m_finder;
    AudioFile* file = region->GetFile();
    const int64_t length = int64_t(request->m_end) - request->m_start;
    if (!file || length <= 0)
        return false;

    // The part in file milliseconds: a stretched region reads its file at timeline / ratio, so
    // the same number of points covers the part on the timeline.
    const double ratio = region->GetRatio() > 0 ? region->GetRatio() : 1.0;
    const double fileStart = region->GetFileTime(request->m_start);
    const double fileLength = double(length) / ratio;
    // Written as a negated test so that a NaN start is refused too. The end must fit the 32-bit
    // times the peak buffer takes.
    if (!(fileStart >= 0) || fileStart + fileLength > double(INT32_MAX))
        return false;
    // The point rate grows with the ratio. At ratio 2, 4000 ms of timeline read 2000 ms of file at
    // 0.2 points per ms, which gives the same 400 points as 4000 ms at 0.1.
    WaveCache::PeakBuffer part(file, int32_t(fileStart), int32_t(fileLength), 0, kPointsPerMs * ratio);
    bool pending = false;
    const int points = WaveCache::Get()->GetPeaks(&part, request, &pending);
    if (pending) {
        ++request->m_pending;
        if (finder->ownerPending)
            ++*finder->ownerPending;
    }
    // A pending request can still have points ready, so the copy below depends on the points and
    // not on the pending flag.
    if (points <= 0 || !finder->peaks)
        return pending;

    // What the cache has now goes into the combined buffer; a buffer without data reads as
    // silence first, so that parts without peaks count as quiet.
    WaveCache::PeakBuffer* combined = finder->peaks;
    if (!combined->GetOwnEntries() && !combined->Allocate(kSilence))
        return pending;
    float* out = combined->GetOwnEntries();
    // For a range from 10000 and a part from 12000 this gives point 200. The part must not begin
    // before the range; RequestPeaks clamps it.
    const uint64_t at = uint64_t(double(int64_t(request->m_start) - finder->rangeStart) * kPointsPerMs);
    if (at >= combined->GetPoints())
        return pending;
    const uint64_t count = std::min<uint64_t>(
        std::min<uint64_t>(uint64_t(points), part.GetPoints()), combined->GetPoints() - at);
    // Each point takes three floats, so both the count and the offset are multiplied by 3.
    std::copy_n(part.GetEntries(), 3 * count, out + 3 * at);
    return pending;
}

bool AudioMiner::RequestPeaks(WaveRequest::List* finder)
{
    if (!finder || int64_t(finder->rangeEnd) - finder->rangeStart < 2000)
        return false;
    // A repeated call starts with a fresh buffer; requests already in the list stay there.
    if (finder->peaks)
        finder->peaks->Release();
    finder->peaks = new WaveCache::PeakBuffer(
        nullptr, finder->rangeStart, finder->rangeEnd - finder->rangeStart, 0, kPointsPerMs);

    auto issue = [finder](Region* region, int32_t start, int32_t end) {
        auto* request = new WaveRequest(finder, region, start, end);
        if (WaveRequest::Issue(request))
            finder->push_back(request); // the list keeps the reference
        else
            request->Release();
    };
    // A region takes precedence over a track. With neither, no request is issued and the result is
    // still true.
    if (finder->region) {
        issue(finder->region, finder->rangeStart, finder->rangeEnd);
    } else if (finder->track) {
        for (Region* region : *finder->track) {
            // Regions that only touch an end of the range are skipped, since their part would be
            // empty.
            if (!region || region->GetStart() >= finder->rangeEnd || region->GetEnd() <= finder->rangeStart)
                continue;
            issue(region, std::max(region->GetStart(), finder->rangeStart),
                int32_t(std::min<int64_t>(region->GetEnd(), finder->rangeEnd)));
        }
    }
    return true;
}

// Walks from loud point to loud point and reports the distance between them when it exceeds the
// minimum pause. Without entries there is nothing to walk, and the result is true with no pauses
// added.
bool AudioMiner::FindPauses(WaveRequest::List* finder, N::Collection* pauses)
{
    if (!finder || !pauses)
        return false;
    if (!finder->peaks && !RequestPeaks(finder))
        return false;
    const WaveCache::PeakBuffer* peaks = finder->peaks;
    const float* entries = peaks->GetEntries();
    const uint64_t points = entries ? peaks->GetPoints() : 0;
    // A minimum pause of 50 ms gives a gap of 5 points. Loud points 100 and 106 are 6 apart, so a
    // pause is added at 1000 ms into the range with a duration of (6 - 1) * 10 = 50 ms. Loud
    // points 100 and 105 add none.
    const int64_t gap = int64_t(finder->minimumPause * 0.1);
    const float threshold = PauseThreshold();
    int64_t previous = 0; // the last loud point
    for (uint64_t i = 0; i < points; ++i) {
        // Only the first float of each point is compared. The last point is handled like a loud
        // one even when quiet, so that a pause running to the end of the range is still reported.
        if (!(entries[3 * i] > threshold) && i + 1 < points)
            continue;
        const int64_t at = int64_t(i);
        if (at - previous > gap) {
            N::Ref<N::Element> pause(new N::Element(UString("Pause")));
            N::Property time(int(double(finder->rangeStart) + 10.0 * double(previous) + 0.5));
            N::Property duration(int((at - previous - 1) * 10));
            pause->SetValue(TimeName(), &time);
            pause->SetValue(DurationName(), &duration);
            pauses->Add(pause.get());
        }
        previous = at;
    }
    return true;
}

// Pauses before the position move the start forward, and the first one after it sets the end. With
// the position at 20000 and pauses at 15000 for 500 ms and at 23000 for 1000 ms, the phrase runs
// from 15500 to 23950.
bool AudioMiner::FindPhrase(Region* region, int32_t position, int32_t& phraseStart, int32_t& phraseEnd)
{
    PauseThreshold() = -36.0f;
    if (!region)
        return false;
    {
        WaveRequest::List finder;
        finder.region = region;
        // The sums are made in 64 bits, so a position near the 32-bit limits cannot overflow
        // before it is clamped to the region.
        finder.rangeStart = int32_t(std::max<int64_t>(int64_t(position) - 15000, region->GetStart()));
        finder.rangeEnd = int32_t(std::min<int64_t>(int64_t(position) + 15000, region->GetEnd()));
        finder.minimumPause = 50;
        N::Ref<N::Collection> pauses(new N::Collection());
        // The result can be ignored: when the peaks cannot be requested, no pause is added, both
        // outputs keep the caller's -1 and the method returns false.
        AudioMiner::FindPauses(&finder, pauses.get());
        for (size_t k = 0; k < pauses->GetCount(); ++k) {
            const auto* pause = dynamic_cast<const N::Element*>(pauses->Item(k));
            if (!pause)
                continue;
            const int64_t s = N::Property::ToInt(pause->GetValue(TimeName()));
            const int64_t l = N::Property::ToInt(pause->GetValue(DurationName()));
            if (s < position) {
                if (s + l > position) {
                    // The position lies in the pause: the pause is the phrase.
                    phraseStart = int32_t(s);
                    phraseEnd = int32_t(s + l);
                    break;
                }
                phraseStart = int32_t(s + l);
            } else if (s > position) {
                if (phraseEnd >= 0)
                    break;
                // The phrase keeps 95 percent of the pause that follows it.
                phraseEnd = int32_t(double(s) + 0.95 * double(l));
                if (phraseStart < 0)
                    phraseStart = region->GetStart();
            }
        }
    } // the finder goes: pending requests are detached and released
    return phraseStart > 0 && phraseEnd >= 1;
}
