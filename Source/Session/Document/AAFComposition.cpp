/*
 * Collects the tracks, clips and sources of a composition in memory and checks that they fit
 * together. Clips refer to their track and source by the index that AddTrack and AddSource return,
 * so a track must be added before its clips. The adding methods store values as given, and Check,
 * run once all is added, looks for contradictions. Times are counted in units of the edit rate,
 * while source lengths are in sample frames.
 */
#include "Session/Document/AAFComposition.h"

#include <wx/datetime.h>

#include <algorithm>

// A rate of zero or less becomes 1000 units per second, so later divisions by the rate are always
// defined.
AAFComposition::AAFComposition(int32_t editRate)
    : m_editRate(editRate > 0 ? editRate : 1000)
{
}

int AAFComposition::AddTrack(const UString& name, int32_t length, int32_t panNumerator, int32_t panDenominator)
{
    Track track;
    track.name = name;
    track.length = length;
    track.pan = { panNumerator, panDenominator };
    m_tracks.push_back(std::move(track));
    return int(m_tracks.size()) - 1;
}

int AAFComposition::AddSource(bool usable, int32_t poolId, const UString& path, const UString& name,
    int64_t frames, int32_t sampleRate, const Timestamp& modified)
{
    Source source;
    source.usable = usable;
    source.poolId = poolId;
    source.path = path;
    source.name = name;
    source.frames = frames;
    source.sampleRate = sampleRate;
    source.modified = modified;
    m_sources.push_back(std::move(source));
    return int(m_sources.size()) - 1;
}

// The fields are in UTC. An invalid time gives the default Timestamp.
AAFComposition::Timestamp AAFComposition::TimestampOf(const wxDateTime& time)
{
    Timestamp stamp;
    if (!time.IsValid())
        return stamp;
    const wxDateTime::Tm tm = time.GetTm(wxDateTime::UTC);
    stamp.year = int16_t(tm.year);
    // wxDateTime counts months from 0, so January becomes 1.
    stamp.month = uint8_t(int(tm.mon) + 1);
    stamp.day = uint8_t(tm.mday);
    stamp.hour = uint8_t(tm.hour);
    stamp.minute = uint8_t(tm.min);
    stamp.second = uint8_t(tm.sec);
    // Hundredths of a second, rounded down: 987 ms gives 98.
    stamp.fraction = uint8_t(tm.msec / 10);
    return stamp;
}

// A clip for an unknown track is dropped without a report. The source index is stored unchecked
// and tested in Check.
void AAFComposition::AddClip(int track, int32_t start, int32_t length, int32_t offset, int32_t fadeIn,
    int32_t fadeOut, int32_t source, int32_t gainNumerator, int32_t gainDenominator)
{
    if (track < 0 || size_t(track) >= m_tracks.size())
        return;
    Clip clip;
    clip.start = start;
    clip.length = length;
    clip.offset = offset;
    clip.fadeIn = fadeIn;
    clip.fadeOut = fadeOut;
    clip.source = source;
    clip.gain = { gainNumerator, gainDenominator };
    m_tracks[size_t(track)].clips.push_back(clip);
}

// Returns the first match if a pool id was added more than once, and -1 if there is none.
int AAFComposition::FindSource(int32_t poolId) const
{
    for (size_t i = 0; i < m_sources.size(); ++i)
        if (m_sources[i].poolId == poolId)
            return int(i);
    return -1;
}

// Sorts a copy, so the stored order stays as added. Clips with the same start keep that order too.
// An invalid track index throws from at().
std::vector<AAFComposition::Clip> AAFComposition::SortedClips(size_t track) const
{
    std::vector<Clip> clips = m_tracks.at(track).clips;
    std::stable_sort(clips.begin(), clips.end(), [](const Clip& a, const Clip& b) { return a.start < b.start; });
    return clips;
}

int64_t AAFComposition::SourceLength(const Source& source) const
{
    if (source.sampleRate <= 0)
        return 0;
    // Multiplying before dividing keeps the precision: 66150 frames at 44100 Hz and an edit rate
    // of 1000 give 1500. Fractions are cut off.
    return source.frames * m_editRate / source.sampleRate;
}

namespace {

// Always returns false, so a check can set the reason and leave in one statement. The reason
// pointer may be null.
bool Fail(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
    return false;
}

} // namespace

// Stops at the first contradiction and describes it in "why"; on success "why" is left untouched.
// Sources come first because the clip tests rely on their sample rates and lengths.
bool AAFComposition::Check(std::string* why) const
{
    for (const Source& source : m_sources) {
        if (source.sampleRate <= 0)
            return Fail(why, "source \"" + std::string(source.name.c_str()) + "\" has no sample rate");
        // A source that is not usable may have zero frames, but not a negative count.
        if (source.frames < 0 || (source.usable && source.frames == 0))
            return Fail(why, "source \"" + std::string(source.name.c_str()) + "\" has no length");
    }
    for (size_t t = 0; t < m_tracks.size(); ++t) {
        const Track& track = m_tracks[t];
        const std::string where = "track \"" + std::string(track.name.c_str()) + "\"";
        if (track.length < 0)
            return Fail(why, where + " has a negative length");
        if (track.pan.denominator <= 0 || track.pan.numerator < 0 || track.pan.numerator > track.pan.denominator)
            return Fail(why, where + " has a pan outside 0 to 1");
        const std::vector<Clip> clips = SortedClips(t);
        for (size_t i = 0; i < clips.size(); ++i) {
            const Clip& clip = clips[i];
            const std::string at = where + ", clip at " + std::to_string(clip.start);
            // Must come before the index is used to fetch the source further down.
            if (clip.source < 0 || size_t(clip.source) >= m_sources.size())
                return Fail(why, at + " names no known source");
            if (clip.length <= 0)
                return Fail(why, at + " has no length");
            if (clip.start < 0 || clip.offset < 0 || clip.fadeIn < 0 || clip.fadeOut < 0)
                return Fail(why, at + " has a negative time");
            // Gain has no upper limit, unlike pan: 2/1 passes.
            if (clip.gain.denominator <= 0 || clip.gain.numerator < 0)
                return Fail(why, at + " has an invalid gain");
            // For 44100 frames at 44100 Hz and an edit rate of 1000, a clip at offset 500 passes
            // with length 501, as 1000 units are exactly 44100 frames. With length 502 it fails at
            // 44144.
            const Source& source = m_sources[size_t(clip.source)];
            // The clip's last unit must lie within the source; the exported length in frames is
            // itself counted up to the last millisecond.
            if (source.usable
                && (int64_t(clip.offset) + clip.length - 1) * source.sampleRate / m_editRate > source.frames)
                return Fail(why, at + " reaches past the end of its source");
            if (i == 0)
                continue;
            const Clip& previous = clips[i - 1];
            // A clip from 0 to 1000 followed by one at 800 overlaps by 200. That is accepted if
            // the second is longer than 200; at 200 or less it would end within the first. Two
            // clips with the same start always fail.
            const int64_t overlap = int64_t(previous.start) + previous.length - clip.start;
            if (overlap <= 0)
                continue;
            if (overlap >= clip.length || overlap >= previous.length)
                return Fail(why, at + " lies within the clip before it");
            // Comparing with the clip two back is enough. The tests above make each clip end later
            // than the one before it, so all earlier clips end sooner still.
            if (i >= 2) {
                const Clip& before = clips[i - 2];
                if (int64_t(before.start) + before.length > clip.start)
                    return Fail(why, at + " overlaps more than the clip before it");
            }
        }
    }
    return true;
}

// Every index handed out before becomes invalid. The edit rate stays, so the object can be filled
// again.
void AAFComposition::Release()
{
    m_tracks.clear();
    m_sources.clear();
}
