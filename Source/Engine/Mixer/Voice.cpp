/*
 * Mixes a track, a virtual region or one region's file into blocks of doubles, applying fades,
 * gain, pan and plugins and measuring peaks. Render deals with plugin latency and over-long
 * requests; RenderBlock binds overlapping regions to two readers, adds up their samples and runs
 * the chain on the sum. A reader whose region is virtual without a file, or has plugins of its
 * own, pulls from a nested voice, so rendering can recurse. Setup has to precede Read, and stretch
 * and tape positions carry over between blocks, so a jump is found by comparing the requested
 * position with the expected one.
 */
#include "Engine/Mixer/Voice.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Dsp/MeterHistory.h"
#include "Effects/Dsp/Resampler.h"
#include "Effects/Dsp/TimeStretch.h"
#include "Effects/EffectGlobals.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Engine/Mixer/EngineFlags.h"
#include "Engine/Mixer/MixKernels.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Tracks/Track.h"
#include "Session/Tracks/VRegion.h"

#include <wx/thread.h>

#include <algorithm>
#include <cmath>

namespace {

// Multiplies before dividing and truncates the rest: 5 ms at 44100 is 220500 / 1000 = 220 frames.
int64_t ToFrames(int64_t ms, int64_t rate)
{
    return ms * rate / 1000;
}

// Drops a reader's reference to a region on the UI thread, where regions are deleted.
class RegionRelease : public DispatcherOperation {
public:
    explicit RegionRelease(Region* region) : DispatcherOperation(2), m_region(region) { }
    // The reference is dropped here and not in Invoke, so it goes when the operation is destroyed,
    // whether or not it was invoked.
    ~RegionRelease() override { m_region->Release(); }
    void Invoke() override { }

private:
    Region* m_region;
};

// Releasing can delete the region, so another thread queues its reference instead of dropping it.
// The region may therefore outlive the reader that let it go.
void ReleaseRegion(Region* region)
{
    if (wxThread::IsMain())
        region->Release();
    else
        Dispatcher::Get()->Enqueue(new RegionRelease(region));
}

bool HasPlugins(const PluginCollection* chain)
{
    return chain && chain->GetCount() > 0;
}

// A constant-gain block added straight from a file's 16-bit samples.
struct FusedAdd {
    double* out;
    double gains[2];
    bool replace;
    double* peaks;

    // Takes one piece of the block: first is the piece's frame index inside the block, hence the
    // step of 2 * first doubles in the stereo output. Peaks are only raised, so they accumulate
    // over the pieces.
    static void Visit(void* context, const uint8_t* samples, uint64_t frames, int channels, uint64_t first)
    {
        auto* add = static_cast<FusedAdd*>(context);
        MixKernels::AddScaled16(
            samples, channels, add->out + 2 * first, int64_t(frames), add->gains, add->replace, add->peaks);
    }
};

} // namespace

// S-shaped rise from 0 to 1 made of two parabolas that meet at 0.5. With length 220, h is 110:
// position 55 gives 0.125, 110 gives 0.5 and 165 gives 0.875. Positions outside the fade are
// clamped, and an odd length reaches 1 one frame early.
double FadeCurve(int64_t position, int64_t length)
{
    const int64_t h = length / 2;
    // Lengths of 0 or 1 have no halves to divide by, so the fade becomes a plain switch after
    // position 0.
    if (h <= 0)
        return position > 0 ? 1.0 : 0.0;
    position = std::clamp<int64_t>(position, 0, 2 * h);
    const double x = double(position) / double(h);
    if (position < h)
        return 0.5 * x * x;
    const double y = 1.0 - (x - 1.0);
    return 1.0 - 0.5 * y * y;
}

double PlaybackGain(double dB)
{
    if (dB <= -100.0)
        return 0.0;
    // The formula below would give about 0.4998 here; the special case makes it exactly one half.
    if (dB == -6.0)
        return 0.5;
    return std::pow(10.0, dB / 19.92);
}

// Region reader.

Voice::RegionReader::~RegionReader()
{
    Reset();
}

void Voice::RegionReader::Take(Region* newRegion)
{
    newRegion->AddRef();
    region = newRegion;
}

// Frees the nested voice, tape and stretch before the region, because they read from sources that
// belong to it. start, end and offset are left as they are: Setup fills them in before it may call
// this.
void Voice::RegionReader::Reset()
{
    nested.reset();
    tape.reset();
    source = nullptr;
    stretch.reset();
    m_fileSource = nullptr;
    m_file = nullptr;
    m_ratio = 1.0;
    m_tapeFlag = false;
    reverse = false;
    expected = -1;
    tapeFactor = 1.0;
    if (region)
        ReleaseRegion(region);
    region = nullptr;
}

// Runs for each overlapping region on every block, so it resets the edges and gain each time but
// rebuilds the sources only when something they depend on has changed. A needless rebuild would
// lose the running position of a stretch or tape.
void Voice::RegionReader::Setup(int64_t s, int64_t e, Region* r, AudioSource* fileSource)
{
    if (stretch && stretch->SetRatio(1.0 / r->GetRatio()))
        expected = -1;
    start = s;
    end = e;
    offset = ToFrames(r->GetOffset(), sampleRate);
    segmentStart = segmentEnd = 0;
    gain = 1.0;
    step = 0;
    fadeCurve = FadeCurve;

    const bool isVirtual = dynamic_cast<VRegion*>(r) != nullptr;
    // A file region with plugins gets a voice that reads the file through them; a virtual region
    // gets one that mixes its inner regions. Gain and fades of the region itself are still applied
    // by the outer voice.
    const bool wantsNested = (fileSource && HasPlugins(r->GetEffects())) || (isVirtual && !fileSource);
    if (wantsNested) {
        if (region != r || !nested) {
            Reset();
            Take(r);
            if (isVirtual)
                nested = std::make_unique<Voice>(r, nullptr, 2, uint64_t(sampleRate));
            else
                nested = std::make_unique<Voice>(nullptr, r, 2, uint64_t(sampleRate));
        }
    } else {
        const double ratio = r->GetRatio();
        const bool tapeFlag = r->HasFlag(kRegionTape);
        // A leftover nested voice also forces a rebuild, which covers a region whose last plugin
        // was removed.
        const bool rebuild = region != r || nested || fileSource != m_fileSource || ratio != m_ratio
            || tapeFlag != m_tapeFlag;
        if (rebuild) {
            Reset();
            Take(r);
            m_fileSource = fileSource;
            m_file = dynamic_cast<AudioFile*>(fileSource);
            m_ratio = ratio;
            m_tapeFlag = tapeFlag;
            if (fileSource && ratio != 1.0 && tapeFlag) {
                tape = std::make_unique<Resampler>(fileSource, true, 0, 0);
                // The ratio is output length over source length, so a ratio of 1.25 runs the tape
                // at 0.8.
                m_speed = 1.0 / ratio;
                tape->SetSpeed(m_speed);
            } else if (fileSource && ratio != 1.0 && ratio < 2.0) {
                stretch = std::make_unique<TimeStretch>(fileSource);
                stretch->SetRatio(1.0 / ratio);
                source = stretch.get();
                expected = -1;
            }
            // Stretched by 2.0 or more without the tape flag: no source, the region is silent.
        }
        // Done on every call, not just after a rebuild, so that a changed reverse flag, offset or
        // length takes effect at the next block. Stretched and tape regions skip it and keep
        // reverse false.
        if (!tape && (!fileSource || ratio == 1.0)) {
            source = fileSource;
            reverse = r->HasFlag(kRegionReverse);
            reverseEnd = ToFrames(int64_t(r->GetOffset()) + r->GetLength(), sampleRate);
        }
    }

    // Regions with the default fades sound a margin longer at each edit point, so that their
    // short fades centre on the cut.
    if (r->GetFadeIn() == 0 && start >= fadeMargin && offset >= fadeMargin) {
        // Both move together, so each file frame keeps its place in time: at the old start rel is
        // now fadeMargin and rel + offset is the old offset. Moving is possible only if the file
        // has that much before the offset.
        start -= fadeMargin;
        offset -= fadeMargin;
    }
    if (r->GetFadeOut() <= 0 && end - start + fadeMargin < ToFrames(r->GetStretchedLength(), sampleRate))
        end += fadeMargin;
}

// Fills buffer with up to n stereo frames, where rel counts from start, and returns how many came.
// Gain is not applied here. n must be at least 1, as the reverse loop computes n - 1 unsigned;
// RenderBlock skips empty spans beforehand.
uint64_t Voice::RegionReader::Read(double* buffer, uint64_t n, int64_t rel)
{
    if (nested)
        return nested->ReadDouble(buffer, n, rel + offset);
    if (stretch) {
        // In sequence, reading goes on from the input position the stretcher reports; only a jump
        // recomputes it from rel, rounding down. The -1 set by a rebuild never matches, since rel
        // is 0 or more in RenderBlock.
        if (expected != rel) {
            expected = rel;
            sourcePosition = int64_t(std::floor(double(rel + offset) * stretch->GetRatio()));
        }
        const uint64_t got = stretch->ReadDouble(buffer, n, sourcePosition);
        sourcePosition = stretch->GetInputPosition();
        // When the engine plays backwards the next block lies n frames earlier, and expecting it
        // there keeps it from counting as a jump.
        expected += ReversePlayback().load(std::memory_order_relaxed) ? -int64_t(n) : int64_t(n);
        return got;
    }
    if (tape) {
        if (expected != rel) {
            // A jump starts the tape at its own speed again.
            expected = rel;
            m_speed = 1.0 / m_ratio;
            tape->SetSpeed(m_speed);
            sourcePosition = int64_t(std::floor(double(rel + offset) * m_speed));
        }
        const int64_t got = tape->ReadBlockDouble(buffer, int64_t(n), sourcePosition);
        sourcePosition = tape->GetInputPosition();
        expected += ReversePlayback().load(std::memory_order_relaxed) ? -int64_t(n) : int64_t(n);
        // The factor comes from the previous UpdateGain and is applied after this block was read,
        // so it slows the next one. It compounds from block to block: 1, 0.96, 0.9216 and on down
        // to the floor of 0.01.
        if (tapeFactor != 1.0) {
            m_speed = std::max(0.01, tapeFactor * m_speed);
            tape->SetSpeed(m_speed);
        }
        return got > 0 ? uint64_t(got) : 0;
    }
    if (!source)
        return 0;
    // Reads the span that ends rel frames before reverseEnd, then turns it round. With reverseEnd
    // 1000, rel 900 and n 200, position is -100: 100 silent frames are followed by file frames 0
    // to 99, and after the swap the file's first frame sounds before the silence.
    if (reverse) {
        // The span before the file's start is silence.
        const int64_t position = reverseEnd - (rel + int64_t(n));
        const int64_t skip = position < 0 ? std::min<int64_t>(-position, int64_t(n)) : 0;
        std::fill(buffer, buffer + 2 * skip, 0.0);
        uint64_t got = 0;
        if (skip < int64_t(n))
            got = source->ReadDouble(buffer + 2 * skip, n - uint64_t(skip), position + skip);
        const uint64_t total = uint64_t(skip) + got;
        std::fill(buffer + 2 * total, buffer + 2 * n, 0.0);
        for (uint64_t a = 0, b = n - 1; a < b; ++a, --b) {
            std::swap(buffer[2 * a], buffer[2 * b]);
            std::swap(buffer[2 * a + 1], buffer[2 * b + 1]);
        }
        // Missing frames were filled with zeros, so the block counts as whole once the file has
        // given anything.
        return got > 0 ? n : 0;
    }
    return source->ReadDouble(buffer, n, rel + offset);
}

// Finds the one level change that matters at rel and describes it for the next n frames: gain is
// the level at rel, step the change per frame, and the segment bounds are counted from rel. A
// segmentEnd of 0 or less means the gain stays constant. The order is fade-in, then envelope
// points, then fade-out.
void Voice::RegionReader::UpdateGain(int64_t rel, uint64_t n, double offsetDb)
{
    gain = 1.0;
    step = 0;
    segmentStart = segmentEnd = 0;
    tapeFactor = 1.0;
    if (!region)
        return;
    const int64_t rate = sampleRate;
    const int fadeInMs = region->GetFadeIn() > 0 ? region->GetFadeIn() : 5;
    const int fadeOutMs = region->GetFadeOut() > 0 ? region->GetFadeOut() : 5;
    const int64_t fadeIn = ToFrames(fadeInMs, rate);
    const int64_t fadeOut = ToFrames(fadeOutMs, rate);
    const double base = region->GetGain() + offsetDb;
    const int64_t frames = end - start;
    const int64_t blockEnd = rel + int64_t(n);

    double startLevel = base;
    double target = base;
    int64_t segStart = 0;
    int64_t segEnd = 0;
    int64_t curve = 0;
    if (rel < fadeIn) {
        startLevel = -100.0;
        segEnd = fadeIn;
        curve = fadeIn;
    } else {
        double running = base;
        bool found = false;
        if (const Region::FadeList* envelope = region->GetEnvelope()) {
            for (const N::Ref<Fade>& point : *envelope) {
                const int64_t pointStart = ToFrames(point->GetStart(), rate);
                const int64_t pointLength
                    = int64_t(point->GetLength()) * rate < 1000 ? 220 : ToFrames(point->GetLength(), rate);
                // Ends at least 220 frames before the region does, after which the fade-out takes
                // over. In a region of 1000 frames, a point at 700 with length 220 ends at 780
                // instead of 920, and its whole curve is run in those 80 frames.
                const int64_t pointEnd = std::min(pointStart + pointLength, frames - 220);
                const double pointLevel = point->GetGain() + offsetDb;
                if (pointEnd > rel) {
                    startLevel = running;
                    target = pointLevel;
                    segStart = int64_t(point->GetStart()) * rate < 5000 ? 110 : pointStart;
                    segEnd = pointEnd;
                    // A transition cut short (by the early start or the end of the region) still
                    // completes its curve inside the segment, so the level never jumps.
                    curve = std::min(pointLength, segEnd - segStart);
                    found = true;
                    break;
                }
                // This point is over, so its level is where the next transition or the fade-out
                // starts. The scan stops at the first point still unfinished, which relies on the
                // list being in time order.
                running = pointLevel;
            }
        }
        if (!found) {
            startLevel = running;
            target = -100.0;
            segStart = frames - fadeOut;
            segEnd = frames;
            curve = fadeOut;
            if (tape) {
                // A tape runs down over its whole fade-out and is faded over the last 40 ms.
                if (fadeOutMs > 50) {
                    curve = ToFrames(40, rate);
                    segStart = frames - curve;
                }
                // Uses the full fade-out length, not the shortened curve above, so the slowdown
                // begins well before the level drops.
                tapeFactor = blockEnd > frames - fadeOut ? 0.96 : 1.0;
            }
        }
    }

    const double from = PlaybackGain(startLevel);
    const double to = PlaybackGain(target);
    gain = from;
    if (curve <= 0 || segStart >= blockEnd)
        return;
    const int64_t first = std::max(segStart, rel);
    const int64_t count = std::min(blockEnd, segEnd) - first;
    if (count <= 0) {
        if (segEnd <= rel)
            gain = to;
        return;
    }
    const int64_t into = first - segStart;
    const double delta = to - from;
    // The curve is followed exactly at block edges and by a straight line between them. For a
    // 220-frame fade-in from 0 to 1 and a block of 100, endGain is 0.413 and step 0.00413; the
    // next block starts at into = 100 with the same 0.413, so there is no jump.
    const double endGain = from + fadeCurve(into + count, curve) * delta;
    if (into > 0)
        gain = from + fadeCurve(into, curve) * delta;
    step = (endGain - gain) / double(count);
    segmentStart = segStart > rel ? segStart - rel : 0;
    segmentEnd = segEnd - rel;
}

// Voice.

Voice::Voice(Track* track, int32_t number, int channels, uint64_t sampleRate, bool ignoreMuteAndSolo)
    : m_track(track)
    , m_number(number)
    , m_ignoreMuteAndSolo(ignoreMuteAndSolo)
{
    SetChannels(std::clamp(channels, 1, 2));
    SetSampleRate(int(sampleRate));
    SetSampleWidth(8);
    // Half of the default 5 ms fade: 110 frames at 44100, against a fade of 220.
    m_fadeMargin = int64_t(sampleRate) * 5 / 2000;
    for (RegionReader& reader : m_readers) {
        reader.sampleRate = int64_t(sampleRate);
        reader.fadeMargin = m_fadeMargin;
    }
}

// A voice nested in a reader. The number -1 keeps it out of the meter history, and it ignores mute
// and solo because the outer track decides those. It takes no reference to its region: the reader
// that owns it holds one.
Voice::Voice(Region* virtualRegion, Region* effectsRegion, int channels, uint64_t sampleRate)
    : Voice(static_cast<Track*>(nullptr), -1, channels, sampleRate, true)
{
    m_virtualRegion = virtualRegion;
    m_effectsRegion = effectsRegion;
    if (effectsRegion)
        m_effectsSource = effectsRegion->GetFile();
}

Voice::~Voice()
{
    m_readers[0].Reset();
    m_readers[1].Reset();
}

double* Voice::GetBuffer()
{
    if (!m_buffer)
        m_buffer.reset(new double[2 * kBlockFrames]());
    return m_buffer.get();
}

PluginCollection* Voice::GetLatencyChain() const
{
    if (m_track)
        return m_track->GetEffects();
    if (m_effectsRegion)
        return m_effectsRegion->GetEffects();
    return nullptr;
}

uint64_t Voice::ReadDouble(double* buffer, uint64_t frames, int64_t position)
{
    const int64_t produced = Render(buffer, frames, position, true);
    return produced > 0 ? uint64_t(produced) : 0;
}

// Renders at a position on the timeline and returns the frames produced. Latency is looked up for
// full blocks only, since RenderBlock runs plugins on no other size. A null buffer leaves the
// result in the voice's own buffer and pushes no meter values.
int64_t Voice::Render(double* buffer, uint64_t frames, int64_t position, bool replace)
{
    m_framesRendered = 0;
    double peaks[2] = { 0, 0 };
    int64_t produced = 0;
    PluginCollection* chain = frames == kBlockFrames ? GetLatencyChain() : nullptr;
    const int64_t latency = chain ? chain->GetLatency() : 0;
    if (frames == kBlockFrames)
        m_latency = latency;
    if (latency != 0) {
        // The position is not the one that follows the last block, so what the plugins hold
        // belongs elsewhere: clear it and feed them the input leading up to the new place.
        if (m_nextExpected != position + latency) {
            chain->Reset();
            m_tail = 0;
            const int64_t r = latency % int64_t(kBlockFrames);
            double discarded[2];
            // Starts early enough for whole blocks to end exactly at the latency. With a latency
            // of 1.5 blocks, s is -0.5 and then 0.5 blocks, and the real block follows at 1.5.
            for (int64_t s = r > 0 ? r - int64_t(kBlockFrames) : 0; s < latency; s += int64_t(kBlockFrames)) {
                // Stays above one block so that RenderBlock runs the chain even on silent input;
                // otherwise the plugins' delay would not be filled.
                m_tail = 3 * int64_t(kBlockFrames);
                RenderBlock(nullptr, kBlockFrames, position + s, replace, discarded);
            }
        }
        produced = RenderBlock(buffer, kBlockFrames, position + latency, replace, peaks);
        m_nextExpected = position + latency + int64_t(kBlockFrames);
    } else if (!buffer && frames > kBlockFrames) {
        // The own buffer holds one block: longer renders into it go in pieces, the last kept.
        for (uint64_t done = 0; done < frames; done += kBlockFrames)
            produced = RenderBlock(nullptr, std::min(kBlockFrames, frames - done), position + int64_t(done), true, peaks);
    } else {
        produced = RenderBlock(buffer, frames, position, replace, peaks);
    }
    m_framesRendered = produced > 0 ? uint64_t(produced) : 0;
    if (buffer && m_number >= 0)
        MeterHistory::Get().Push(m_number, peaks[0], peaks[1]);
    return produced;
}

// True when a block depends on its position alone, with nothing carried over from the block
// before. The readers are checked for state they already hold, the track's list for regions that
// would create it later.
bool Voice::RendersByPosition() const
{
    if (!m_track || m_virtualRegion || m_effectsRegion || HasPlugins(m_track->GetEffects()))
        return false;
    if (m_track->GetEffects() && m_track->GetEffects()->GetLatency() != 0)
        return false;
    for (const RegionReader& reader : m_readers)
        if (reader.nested || reader.tape || reader.stretch)
            return false;
    for (Region* region : *m_track) {
        if (!region)
            continue;
        if (dynamic_cast<VRegion*>(region) || HasPlugins(region->GetEffects()) || region->GetRatio() != 1.0)
            return false;
    }
    return true;
}

// Binds at most two regions that touch the block, widened by the fade margin, to the readers and
// empties any reader left over. With more overlaps the first two in list order play.
void Voice::UpdateReaders(int64_t position, uint64_t frames)
{
    const Region::List* list = nullptr;
    if (m_track)
        list = m_track;
    else if (auto* virtualRegion = dynamic_cast<VRegion*>(m_virtualRegion))
        list = &virtualRegion->GetRegions();
    bool taken[2] = { false, false };
    int assigned = 0;
    const int64_t rate = GetSampleRate();
    if (list) {
        for (Region* region : *list) {
            if (!region || region->IsMuted() || region->IsRecording())
                continue;
            const int64_t s = ToFrames(region->GetStart(), rate);
            const int64_t e = s + ToFrames(region->GetLength(), rate);
            if (s > position + int64_t(frames) + m_fadeMargin || position > e + m_fadeMargin)
                continue;
            // Prefers the reader that already holds the region, so that its stretch, tape or
            // nested voice runs on. If reader 1 has the region while reader 0 is empty, it stays
            // in 1.
            int index = 1;
            if (!taken[0] && (!m_readers[0].region || m_readers[0].region == region) && m_readers[1].region != region)
                index = 0;
            else if (taken[1])
                index = 0;
            AudioSource* fileSource = nullptr;
            if (AudioFile* file = region->GetFile()) {
                if (file->IsOK() && file->GetSampleRate() == 0)
                    file->Open(file->GetName(), 0);
                fileSource = file;
            }
            RegionReader& reader = m_readers[index];
            reader.Setup(s, e, region, fileSource);
            // The overlap test above allowed for the margin at the end, but Setup may not have
            // granted it. Such a region is over and must not use up one of the two places.
            if (reader.end < position) {
                reader.Reset();
                continue;
            }
            taken[index] = true;
            if (++assigned == 2)
                break;
        }
    }
    for (int i = 0; i < 2; ++i)
        if (!taken[i])
            m_readers[i].Reset();
}

// Renders one block without latency handling and returns the frames produced from its start, or
// the full block when plugins ran. On a return of 0 the buffer may still hold its old contents
// even with replace, so callers must go by the count.
int64_t Voice::RenderBlock(double* buffer, uint64_t frames, int64_t position, bool replace, double* peaks)
{
    peaks[0] = peaks[1] = 0;
    const int64_t F = int64_t(frames);
    if (m_track) {
        const uint32_t flags = m_track->GetFlags();
        // Applies only when there is a buffer, so the blocks that prime plugins are rendered even
        // on a muted track.
        if (buffer && !m_ignoreMuteAndSolo
            && ((flags & Track::kMute)
                || (Track::GetSoloCount() > 0 && !(flags & (Track::kSolo | Track::kSoloSuspended)))))
            return 0;
        if ((flags & Track::kRecord) && EngineRecording().load(std::memory_order_relaxed)) {
            // A punch-in recording lets the armed track play up to its punch-in frame.
            const int64_t punch = EnginePunchInFrame().load(std::memory_order_relaxed);
            // position runs ahead by the latency, which is taken off again to compare timeline
            // frames. A block that reaches the punch-in frame is silent as a whole.
            if (punch == 0 || position + F - m_latency >= punch)
                return 0;
        }
    }

    PluginCollection* chain = nullptr;
    if (frames == kBlockFrames) {
        if (m_track)
            chain = m_track->GetEffects();
        if (!HasPlugins(chain) && m_virtualRegion)
            chain = m_virtualRegion->GetEffects();
        if (!HasPlugins(chain) && m_effectsRegion)
            chain = m_effectsRegion->GetEffects();
        if (!HasPlugins(chain))
            chain = nullptr;
    }

    const int channels = GetChannels();
    double* own = GetBuffer();
    double* target;
    int targetChannels;
    bool rep = replace;
    if (chain) {
        // Keeps the chain alive while the block is rendered; the Release at the end pairs with it,
        // so no return may be added in between.
        chain->AddRef();
        std::fill(own, own + 2 * kBlockFrames, 0.0);
        // The regions are mixed into own, so the caller's buffer would otherwise keep earlier
        // contents when the chain is skipped as silent.
        if (buffer && replace && buffer != own)
            std::fill(buffer, buffer + size_t(F) * size_t(channels), 0.0);
        target = own;
        targetChannels = 2;
        rep = false;
    } else if (buffer) {
        target = buffer;
        targetChannels = channels;
    } else {
        target = own;
        targetChannels = channels;
        rep = true;
    }

    const size_t scratchFrames = std::max<size_t>(frames, kBlockFrames);
    if (m_scratch.size() < 2 * scratchFrames)
        m_scratch.resize(2 * scratchFrames);
    double* scratch = m_scratch.data();

    int64_t produced = 0;
    // A voice for one region's plugins passes the file through at unit gain, as the outer reader
    // applies gain and fades. It writes interleaved stereo, which fits because Setup creates these
    // voices with two channels.
    if (!m_track && !m_virtualRegion) {
        uint64_t got = m_effectsSource ? m_effectsSource->ReadDouble(scratch, frames, position) : 0;
        got = std::min(got, frames);
        if (rep)
            std::fill(target, target + size_t(F) * size_t(targetChannels), 0.0);
        for (uint64_t i = 0; i < got; ++i) {
            for (int c = 0; c < 2; ++c) {
                const double v = scratch[2 * i + size_t(c)];
                if (v != 0.0) {
                    target[2 * i + size_t(c)] += v;
                    peaks[c] = std::max(peaks[c], std::fabs(v));
                }
            }
        }
        produced = int64_t(got);
    } else {
        UpdateReaders(position, frames);
        const double pan = m_track ? m_track->GetPan() : 0.0;
        const double volume = m_track ? m_track->GetVolume() : 0.0;
        // rep is true until the first reader has written the block and false after that, so the
        // second one adds to it. Whoever clears it must have set all F frames: with F 512, lead
        // 100 and got 300, zeros go to 0-99 and 400-511 and the mix to 100-399.
        for (RegionReader& reader : m_readers) {
            if (!reader.region || !reader.HasAudio())
                continue;
            int64_t lead = 0;
            if (reader.start > position) {
                lead = reader.start - position;
                if (lead > F)
                    continue;
                if (rep)
                    std::fill(target, target + size_t(lead) * size_t(targetChannels), 0.0);
            }
            int64_t n = std::min(F - lead, reader.end - (position + lead));
            if (n <= 0)
                continue;
            const int64_t rel = position + lead - reader.start;
            const double offsetDb = volume + reader.region->GetClipGain();
            double* out = target + size_t(lead) * size_t(targetChannels);
            int64_t got = -1;
            AudioFile* file = targetChannels == 2 ? reader.PlainFile() : nullptr;
            if (file && MixKernels::GetOptions().fused) {
                // A 16-bit file at one gain through the block is added as it is read, with the
                // sums the block of doubles would give.
                reader.UpdateGain(rel, uint64_t(n), offsetDb);
                if (reader.segmentEnd <= 0 || reader.segmentStart >= n) {
                    const double g = reader.gain;
                    // Pan raises one side as it lowers the other: 0.25 gives 1.25 on the left and
                    // 0.75 on the right, and 0 leaves both at the region's gain.
                    FusedAdd add { out, { g * (1.0 + pan), g * (1.0 - pan) }, rep, peaks };
                    uint64_t done = 0;
                    // On false, got stays -1 and the block is read the ordinary way, which counts
                    // on nothing having been added yet.
                    if (file->VisitSamples16(uint64_t(n), rel + reader.offset, &FusedAdd::Visit, &add, &done))
                        got = int64_t(done);
                }
            }
            const bool fused = got >= 0;
            if (!fused) {
                // Read comes first because it uses the tape factor of the previous block, and
                // UpdateGain then plans the ramp over the frames that really came.
                got = int64_t(std::min<uint64_t>(reader.Read(scratch, uint64_t(n), rel), uint64_t(n)));
                reader.UpdateGain(rel, uint64_t(got), offsetDb);
            }
            if (got < n) {
                // The source ran short, so the region ends here for any later UpdateGain in this
                // block. Setup sets the end afresh for the next one.
                reader.end = reader.start + rel + got;
                n = got;
            }
            if (rep)
                std::fill(target + size_t(lead + got) * size_t(targetChannels),
                    target + size_t(F) * size_t(targetChannels), 0.0);
            if (got == 0) {
                rep = false;
                continue;
            }
            produced = std::max(produced, lead + got);
            if (fused) {
                rep = false;
                continue;
            }

            // A source that is not stereo goes to a mono target without pan, since pan cancels out
            // when both sides are equal: with 0.2 on each and pan 0.5, (0.3 + 0.1) * 0.5 is 0.2
            // again.
            const bool monoDirect = targetChannels == 1 && !reader.nested && reader.source
                && reader.source->GetChannels() != 2;
            double g = reader.gain;
            double step = reader.step;
            int64_t segStart = reader.segmentStart;
            int64_t segEnd = reader.segmentEnd;
            double peak0 = peaks[0], peak1 = peaks[1];
            const bool constantGain = targetChannels == 2 && (segEnd <= 0 || segStart >= got);
            if (constantGain) {
                // No gain change inside the block: constant channel gains.
                const double gains[2] = { g * (1.0 + pan), g * (1.0 - pan) };
                double blockPeaks[2] = { peak0, peak1 };
                MixKernels::AddScaledStereo(scratch, out, got, gains, rep, blockPeaks);
                peak0 = blockPeaks[0];
                peak1 = blockPeaks[1];
            }
            for (int64_t i = 0; i < (constantGain ? 0 : got); ++i) {
                if (i >= segStart && i < segEnd) {
                    // Stepping before use makes the segment's last frame land on the level the
                    // ramp aims for.
                    g += step;
                    if (i == segEnd - 1) {
                        step = 0;
                        segEnd = 0;
                        if (i + 1 < got) {
                            // The segment ends inside the block, so the next one is looked up from
                            // the following frame. Its bounds count from there and are shifted by
                            // i + 1: after a fade-in ending at 220, i is 219 and 220 is added.
                            reader.UpdateGain(rel + i + 1, uint64_t(got - i - 1), offsetDb);
                            g = reader.gain;
                            step = reader.step;
                            segStart = reader.segmentStart + i + 1;
                            segEnd = reader.segmentEnd > 0 ? reader.segmentEnd + i + 1 : 0;
                        }
                    }
                }
                const double l = scratch[2 * i];
                const double r = scratch[2 * i + 1];
                const double leftGain = g * (1.0 + pan);
                const double rightGain = g * (1.0 - pan);
                if (targetChannels == 2) {
                    double* o = out + 2 * i;
                    if (rep)
                        o[0] = o[1] = 0.0;
                    if (l != 0.0) {
                        const double v = leftGain == 1.0 ? l : l * leftGain;
                        o[0] += v;
                        peak0 = std::max(peak0, std::fabs(v));
                    }
                    if (r != 0.0) {
                        const double v = rightGain == 1.0 ? r : r * rightGain;
                        o[1] += v;
                        peak1 = std::max(peak1, std::fabs(v));
                    }
                } else {
                    double* o = out + i;
                    if (rep)
                        o[0] = 0.0;
                    if (monoDirect) {
                        if (l != 0.0) {
                            const double v = g == 1.0 ? l : l * g;
                            o[0] += v;
                            peak0 = std::max(peak0, std::fabs(v));
                        }
                    } else if (l != 0.0 || r != 0.0) {
                        const double v = (l * leftGain + r * rightGain) * 0.5;
                        o[0] += v;
                        peak0 = std::max(peak0, std::fabs(v));
                    }
                }
            }
            peaks[0] = peak0;
            peaks[1] = peak1;
            rep = false;
        }
    }

    if (chain) {
        int64_t result = F;
        // Skips the plugins once the input is silent and the tail has run out. A tail of three
        // blocks lets two silent blocks through: it falls to two, then to one, and one block is no
        // longer more than F.
        if (produced == 0 && m_tail <= F) {
            m_tail = 0;
            result = 0;
        } else {
            // Any input restarts the tail and silence uses it up. A left output peak above 0.001
            // restarts it too, so a long decay is not cut off.
            m_tail = produced > 0 ? kEffectTail : m_tail - F;
            double left = 0, right = 0;
            const bool processed = chain->Process(uint64_t(position), own, buffer, frames, uint32_t(channels), &left, &right);
            if (processed) {
                peaks[0] = left;
                peaks[1] = right;
                if (left > 0.001)
                    m_tail = kEffectTail;
            }
            // A mono voice reports the same peak on both channels.
            if (channels == 1)
                peaks[0] = peaks[1] = std::max(peaks[0], peaks[1]);
        }
        chain->Release();
        return result;
    }
    if (channels == 1)
        peaks[1] = peaks[0];
    return produced;
}
