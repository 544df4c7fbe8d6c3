/*
 * Speech is found first and rendered second, each stage set up by a constructor before its Run
 * goes to a worker. SpeechAnalysis::Run walks the span one millisecond at a time: the tracks
 * advance their envelopes, Step decides which track is speaking, and Close turns finished segments
 * into jobs in file time. While a track waits in LoadPeaks, the cache's notification reaches it
 * through WakeIfTrack and the track's semaphore. AudioPreparation reads a slice of a shared job
 * list in blocks, mixes it to mono, feeds a resampler and writes each job's position back into
 * that list.
 */
#include "Transcription/Dialog/TranscriptionWork.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Dsp/Resampler.h"
#include "Platform/SystemFiles.h"

#include <algorithm>
#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

namespace TranscriptionWork {

namespace {

constexpr float kSilentDb = -90.0f;
constexpr int32_t kMaxPeaks = 240000;
constexpr int kPeakWaits = 10;
constexpr int kPeakWaitMs = 2000;

class AnalyzeTrackType : public ObjectTypeImpl {
public:
    AnalyzeTrackType()
        : ObjectTypeImpl("AnalyzeTrack", GetObjectType())
    {
    }
};

const bool s_registered = (GetAnalyzeTrackType(), true);

} // namespace

N::PropertyType* GetAnalyzeTrackType()
{
    // Created once and never deleted, so the pointer can be compared for identity, as WakeIfTrack
    // does.
    static N::PropertyType* type = new AnalyzeTrackType();
    return type;
}

// ---------------------------------------------------------------------------------------------
// AnalyzeTrack

AnalyzeTrack::AnalyzeTrack(int track)
    : Object(UString(), 0, GetAnalyzeTrackType())
    , trackId(track)
{
}

AnalyzeTrack::~AnalyzeTrack() { DropPeaks(); }

void AnalyzeTrack::WakeIfTrack(N::Element* cookie)
{
    // The exact type match is what makes the static_cast valid; null and other askers' cookies are
    // ignored.
    if (cookie && cookie->GetType() == GetAnalyzeTrackType())
        static_cast<AnalyzeTrack*>(cookie)->Wake();
}

// With m_points at 0, the next Advance inside a region has to load again.
void AnalyzeTrack::DropPeaks()
{
    if (m_peaks) {
        m_peaks->Release();
        m_peaks = nullptr;
    }
    m_points = 0;
}

bool AnalyzeTrack::LoadPeaks(int time, bool regionOnly)
{
    // The first region ending after the time is the right one only because the SpeechAnalysis
    // constructor sorted them by start. The current pointer refers into the regions vector, which
    // must not change from here on.
    if (!current || regionEnd <= time) {
        DropPeaks();
        current = nullptr;
        for (const AnalysisRegion& region : regions)
            if (region.End() > time) {
                current = &region;
                break;
            }
        if (!current)
            return false;
        regionStart = current->start;
        regionEnd = int32_t(std::min<int64_t>(current->End(), INT32_MAX));
    }
    if (regionOnly)
        return true;
    if (time < givenUpUntil)
        return false;
    // For a region still ahead, the peaks begin at its start, and Advance idles until then.
    m_peaksStart = std::max(regionStart, int32_t(time));
    // Permits left over from an earlier request would end the wait below at once, so they are
    // drained first.
    while (m_wake.try_acquire()) {
    }
    DropPeaks();
    // Long regions come in pieces: 600000 ms are fetched as 240000, 240000 and 120000, each when
    // Advance runs past the one before.
    const int32_t length = std::min(regionEnd - m_peaksStart, kMaxPeaks);
    if (length <= 0)
        return false;
    // Converts session time to file time: with the region at 5000, offset 2000 and peaks from
    // 6000, reading starts at 3000 in the file.
    m_peaks = new WaveCache::PeakBuffer(current->file, m_peaksStart - regionStart + current->offset, length, 0, 1.0);
    WaveCache* cache = WaveCache::Get();
    // Points that come with a request are in part stand-ins for levels still being computed:
    // the peaks count only once the cache has them all.
    for (int attempt = 0; attempt < kPeakWaits; ++attempt) {
        bool requested = false;
        const int points = cache->GetPeaks(m_peaks, this, &requested);
        if (!requested) {
            if (points <= 0)
                break;
            m_points = std::min<uint64_t>(uint64_t(points), uint64_t(length));
            return true;
        }
        // A wake-up or a timeout both lead to asking again; only the cache's answer decides
        // whether the peaks are complete.
        m_wake.try_acquire_for(std::chrono::milliseconds(kPeakWaitMs));
    }
    // A broken cache or file: the rest of the region is left out rather than asked again every
    // millisecond.
    DropPeaks();
    givenUpUntil = regionEnd;
    return false;
}

bool AnalyzeTrack::Advance(int t)
{
    if (!current)
        return false;
    // Ahead of the region the envelope is left as it is.
    if (t < m_peaksStart || t < regionStart)
        return true;
    // Covers three cases: nothing loaded yet, the end of a loaded piece, and the end of the
    // region, where LoadPeaks moves on to the next one. The envelope restarts from silence in
    // each.
    if (!m_peaks || uint64_t(t - m_peaksStart) >= m_points || t >= regionEnd) {
        envelope = kSilentDb;
        if (!LoadPeaks(t, false))
            return false;
        if (m_peaksStart > t)
            return true;
    }
    // Each millisecond has three floats, of which the second and third are used here.
    const float* entry = m_peaks->GetEntries() + 3 * uint64_t(t - m_peaksStart);
    const float gain = float(current->gain);
    float candidate = entry[1] + gain;
    if (candidate > envelope) {
        // When the two values lie less than 4 dB apart, the candidate is lowered by 8 dB. With the
        // envelope at -40 and values of -35 and -37, it becomes -43 and the envelope neither rises
        // nor decays.
        if (candidate - (entry[2] + gain) < 4.0f)
            candidate -= 8.0f;
        if (candidate > envelope) {
            envelope = candidate;
            // The track's usual level moves by one percent per rise, and only while it speaks:
            // from -40, a candidate of -20 gives -39.8. Candidates 10 dB or more below it are
            // ignored, so pauses do not pull it down.
            if (active && candidate > speechLevel - 10.0f)
                speechLevel = 0.99f * speechLevel + 0.01f * candidate;
        }
    } else if (envelope > kSilentDb) {
        // Rises are immediate, but the fall is 30 dB per second, which bridges short gaps between
        // syllables.
        envelope -= 0.03f;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// SpeechAnalysis

SpeechAnalysis::SpeechAnalysis(
    const std::vector<AnalysisRegion>& regions, int selectionStart, int selectionEnd, bool selectionMode)
{
    // Without a usable region the start stays above the end, so the span remains 0 to 0 and Run
    // does no steps.
    int64_t spanStart = INT64_MAX, spanEnd = INT64_MIN;
    for (const AnalysisRegion& region : regions) {
        if (!region.file)
            continue;
        AnalyzeTrack* track = nullptr;
        for (const auto& existing : m_tracks)
            if (existing->trackId == region.track)
                track = existing.get();
        if (!track) {
            m_tracks.emplace_back(new AnalyzeTrack(region.track));
            track = m_tracks.back().get();
        }
        track->regions.push_back(region);
        spanStart = std::min<int64_t>(spanStart, region.start);
        spanEnd = std::max<int64_t>(spanEnd, region.End());
    }
    for (const auto& track : m_tracks)
        std::stable_sort(track->regions.begin(), track->regions.end(),
            [](const AnalysisRegion& a, const AnalysisRegion& b) { return a.start < b.start; });
    if (selectionStart < selectionEnd && selectionMode) {
        spanStart = selectionStart;
        spanEnd = selectionEnd;
    }
    if (spanStart < spanEnd) {
        m_spanStart = int32_t(std::clamp<int64_t>(spanStart, INT32_MIN, INT32_MAX));
        m_spanEnd = int32_t(std::clamp<int64_t>(spanEnd, INT32_MIN, INT32_MAX));
    }
}

SpeechAnalysis::~SpeechAnalysis() = default;

int64_t SpeechAnalysis::GetTotal() const
{
    int64_t total = 0;
    for (const Job& job : m_jobs)
        total += job.length;
    return total;
}

void SpeechAnalysis::Run(const std::atomic<bool>& busy, std::atomic<int>& progress)
{
    progress = 0;
    // Advance does nothing for a track without a current region, so each must be given its first
    // one before the loop.
    for (const auto& track : m_tracks)
        track->LoadPeaks(m_spanStart, true);
    const int64_t span = int64_t(m_spanEnd) - m_spanStart;
    for (int t = m_spanStart; t < m_spanEnd && busy.load(std::memory_order_relaxed); ++t) {
        Step(t);
        progress.store(int((int64_t(t) + 1 - m_spanStart) * 1000 / span), std::memory_order_relaxed);
    }
}

void SpeechAnalysis::Close(AnalyzeTrack* track, int t)
{
    // A segment whose end was not marked yet runs up to the present millisecond.
    const int32_t end = track->segmentEnd >= 1 ? track->segmentEnd : t;
    const int32_t length = end - track->segmentStart;
    // Segments of 300 ms or less are dropped. The file position relies on regionStart and current
    // still belonging to the segment's region, so Close must run before the track moves on.
    if (length > 300 && track->current)
        m_jobs.push_back(
            Job { track->current->file, track->segmentStart - track->regionStart + track->current->offset, length, 0 });
    track->active = false;
    track->segmentStart = -1;
    track->segmentEnd = -1;
    if (m_speaker == track)
        m_speaker = nullptr;
}

void SpeechAnalysis::Step(int t)
{
    for (const auto& track : m_tracks)
        track->Advance(t);

    AnalyzeTrack* best = nullptr;
    float bestLevel = kSilentDb;
    for (const auto& track : m_tracks) {
        // The present speaker gets a 3 dB bonus so that similar levels do not flip between tracks:
        // at -30 it counts as -27 and holds against another at -28.
        const float level = track->envelope + (track.get() == m_speaker ? 3.0f : 0.0f);
        if (level > bestLevel && (level > -30.0f || level > track->speechLevel - 12.0f)) {
            best = track.get();
            bestLevel = level;
        }
    }
    if (best && best != m_speaker) {
        m_speaker = best;
        if (!best->active) {
            // A new segment starts up to 150 ms early to catch the onset, but not before its
            // region. A segment still open after a short pause keeps its start and simply
            // continues.
            if (best->segmentStart < 0)
                best->segmentStart = std::max(best->regionStart, t - 150);
            best->segmentEnd = -1;
            best->active = true;
        }
        for (const auto& track : m_tracks)
            if (track.get() != best && track->active) {
                // The track that lost its turn keeps its segment open; the loop at the end closes
                // it if the pause lasts.
                track->segmentEnd = t;
                track->active = false;
            }
    } else if (best) {
        best->segmentEnd = -1;
    } else if (m_speaker && m_speaker->envelope < 50.0f) {
        if (m_speaker->segmentStart >= 0 && m_speaker->segmentEnd < 0)
            m_speaker->segmentEnd = t;
        // Silence from 10000 marks the end there, frees the turn at 10201 and closes the segment
        // at 10501. Speech returning at 10400 clears the mark and extends the same segment.
        if (m_speaker->segmentEnd >= 0 && t - m_speaker->segmentEnd > 200) {
            m_speaker->active = false;
            m_speaker = nullptr;
        }
    }

    for (const auto& track : m_tracks) {
        if (track->segmentStart < 0)
            continue;
        // The region's last millisecond must close the segment, because the next Advance may
        // switch regions.
        const bool last = t == m_spanEnd - 1 || t == track->regionEnd - 1;
        const bool paused = !track->active && track->segmentEnd > track->segmentStart && t - track->segmentEnd >= 501;
        if (last || paused)
            Close(track.get(), t);
    }
}

// ---------------------------------------------------------------------------------------------
// AudioPreparation

UString PreparedAudioPath(int index) { return GetTempDirectory() + UString::Format("AudioFile%d.wav", index); }

AudioPreparation::AudioPreparation(const Jobs& jobs, size_t first, size_t count, const UString& output)
    : m_jobs(jobs)
    , m_first(first)
    , m_count(count)
{
    int64_t total = 0;
    for (size_t i = first; i < first + count && i < jobs->size(); ++i)
        total += (*jobs)[i].length;
    m_total = int32_t(std::min<int64_t>(total, INT32_MAX));
    Open(first < jobs->size() ? (*jobs)[first].file : nullptr, output);
}

AudioPreparation::AudioPreparation(AudioFile* file, const UString& output)
{
    Open(file, output);
}

void AudioPreparation::Open(AudioFile* file, const UString& output)
{
    m_output = output;
    if (!file)
        return;
    file->AddRef();
    m_source = file;
    // A rate of 0 is taken as not opened yet; the rate is needed for all frame counts below.
    if (file->GetSampleRate() == 0)
        file->Open(file->GetPath(), AudioFile::kOpenAnyRate);
    m_rate = file->GetSampleRate();
    if (!m_jobs) {
        m_total = file->GetLength(true);
        m_count = 1;
    }
    if (m_rate <= 0)
        return;
    // The output holds exactly the converted input (the resampler's flush beyond it is cut
    // when the file is completed); it is created here, on the UI thread.
    int64_t inFrames = 0;
    if (m_jobs) {
        // Each job is truncated to frames separately, as in Run, so both arrive at the same sum.
        // Two jobs of 1000 ms at 48000 Hz with one gap make 108288 frames, or 36096 in the output.
        for (size_t i = m_first; i < m_first + m_count && i < m_jobs->size(); ++i)
            inFrames += int64_t((*m_jobs)[i].length) * m_rate / 1000;
        inFrames += int64_t(m_count > 1 ? m_count - 1 : 0) * kJobGapFrames;
    } else {
        inFrames = int64_t(m_total) * m_rate / 1000;
    }
    const uint64_t frames = uint64_t((inFrames * 16000 + m_rate - 1) / m_rate);
    unlink(output.c_str());
    auto* target = new AudioFile(output, frames, false, 1, 16000, 2);
    target->SetDataLength(frames);
    if (target->IsWritable())
        m_target = target;
    else
        target->Release();
}

AudioPreparation::~AudioPreparation()
{
    if (m_target)
        m_target->Release();
    if (m_source)
        m_source->Release();
}

bool AudioPreparation::Run(const std::atomic<bool>& run)
{
    if (!m_source || !m_target || m_rate <= 0) {
        m_progress.store(1.0f, std::memory_order_release);
        return false;
    }
    const int64_t rate = m_rate;
    const int64_t totalFrames = std::max<int64_t>(int64_t(m_total) * rate / 1000, 1);
    Resampler resampler(m_rate, 16000, 64, true, true, 1.0);
    resampler.SetSource(m_target);
    std::vector<double> stereo(size_t(kPrepareBlockFrames) * 2);
    std::vector<double> mono(static_cast<size_t>(kPrepareBlockFrames));
    int64_t out = 0;
    for (size_t k = 0; k < m_count; ++k) {
        int64_t readStart = 0, frames = 0;
        if (m_jobs) {
            Job& job = (*m_jobs)[m_first + k];
            // Taken before out advances, so it includes earlier jobs and gaps: after 1000 ms at
            // 48000 Hz, the second job begins at 1256.
            job.position = int32_t(out * 1000 / rate);
            readStart = int64_t(job.start) * rate / 1000;
            frames = int64_t(job.length) * rate / 1000;
        } else {
            frames = totalFrames;
        }
        for (int64_t position = readStart; position < readStart + frames && run.load(std::memory_order_relaxed);) {
            const uint64_t want = uint64_t(std::min(kPrepareBlockFrames, readStart + frames - position));
            const uint64_t got = m_source->ReadDouble(stereo.data(), want, position);
            if (got == 0)
                break;
            for (uint64_t i = 0; i < got; ++i)
                mono[i] = (stereo[2 * i] + stereo[2 * i + 1]) * 0.5;
            resampler.Write(mono.data(), got, out + (position - readStart), 1);
            position += int64_t(got);
            // Gaps count in out but not in totalFrames, so the ratio can pass 1; the clamp
            // reserves 1.0 for the finished state.
            m_progress.store(std::clamp(float(double(out + position - readStart) / double(totalFrames)), 0.01f, 0.999f),
                std::memory_order_release);
        }
        // Advances by the full length even after a short read, which keeps later positions
        // correct.
        out += frames;
        if (k + 1 < m_count) {
            std::fill(mono.begin(), mono.end(), 0.0);
            // Writes whole blocks, so kJobGapFrames has to stay a multiple of kPrepareBlockFrames.
            for (int64_t i = 0; i < kJobGapFrames; i += kPrepareBlockFrames)
                resampler.Write(mono.data(), uint64_t(kPrepareBlockFrames), out + i, 1);
            out += kJobGapFrames;
        }
    }
    resampler.Finish();
    m_progress.store(1.0f, std::memory_order_release);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Packages

bool IsServiceInstalled(const std::string& path)
{
    struct stat st;
    // stat follows links, so the permissions tested are those of the target.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0
        && access(path.c_str(), X_OK) == 0;
}

bool IsLanguageInstalled(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

wxString LanguagePackage(const wxString& code) { return code == "en" ? wxString("pocketsphinx-en-us") : wxString(); }

} // namespace TranscriptionWork
