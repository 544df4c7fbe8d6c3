// QuillstoneNR's long-term spectrum and the placement of its hum and whistle notches.
#include "Effects/Builtin/QuillstoneNR.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Dsp/AnalysisWindows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kFloorLevel = -300.0f;

// A bin range [lo, hi) of an n-point transform, from frequencies, clamped to the bins there are.
struct Window {
    int lo, hi;
};

Window BinWindow(double fromHz, double toHz, int n, double rate, int bins)
{
    // The casts drop the fraction: at 44100 Hz, 45 to 65 Hz of 65536 points give 66.9 and 96.6, so
    // bins 66 to 95 are searched.
    Window w { int(fromHz * n / rate), int(toHz * n / rate) };
    w.lo = std::clamp(w.lo, 0, bins);
    w.hi = std::clamp(w.hi, w.lo, bins);
    return w;
}

// The first maximum above -300 dB of the window; -1 when there is none.
int PeakBin(const float* s, Window w)
{
    int best = -1;
    for (int k = w.lo; k < w.hi; ++k)
        if (s[k] > kFloorLevel && (best < 0 || s[k] > s[best]))
            best = k;
    return best;
}

double MeanLevel(const float* s, Window w)
{
    if (w.hi <= w.lo)
        return kFloorLevel;
    double sum = 0.0;
    for (int k = w.lo; k < w.hi; ++k)
        sum += s[k];
    return sum / (w.hi - w.lo);
}

// Detection candidates, kept in ascending order of one key; a new candidate goes after those
// with an equal key, as a sorted collection inserts. A fixed array, so that detection on the
// audio thread allocates nothing.
template <int Capacity>
struct Candidates {
    struct Item {
        double frequency, gain, level, key;
    };
    Item items[Capacity];
    int count = 0;

    void Add(double frequency, double gain, double level, double key)
    {
        // A full list drops the newcomer, even when its key is higher than those kept.
        if (count == Capacity)
            return;
        int at = count;
        while (at > 0 && items[at - 1].key > key) {
            items[at] = items[at - 1];
            --at;
        }
        items[at] = { frequency, gain, level, key };
        ++count;
    }
};

} // namespace

double QuillstoneNR::RefinePeak(const float* spectrum, int k, int n) const
{
    const int bins = n / 2;
    const int below = std::max(k - 1, 0);
    const int above = std::min(k + 1, bins - 1);
    const double a = std::pow(10.0, spectrum[below] / 20.0);
    const double b = std::pow(10.0, spectrum[k] / 20.0);
    const double c = std::pow(10.0, spectrum[above] / 20.0);
    // The peak moves towards the larger neighbour by half their difference relative to the peak:
    // linear values of 0.5, 1 and 0.7 give an offset of 0.1 bin.
    const double offset = b > 0.0 ? 0.5 * (c - a) / b : 0.0;
    return double(GetCurrentSampleRate()) * (k + offset) / n;
}

void QuillstoneNR::FeedLongAnalysis(const float* mono, int frames)
{
    if (longFill > kLongFrame - 1)
        longFill = 0;
    const uint64_t m = std::min<uint64_t>(uint64_t(frames), kLongFrame - longFill);
    std::memcpy(m_longRing.get() + longFill, mono, size_t(m) * sizeof(float));
    longFill += uint64_t(frames);
}

// The ring overlaps by half from one analysis to the next: its second half moves to the front
// and filling goes on behind it, so an analysis follows every 32768 non-silent samples.
void QuillstoneNR::RunLongAnalysis()
{
    if (longFill != kLongFrame)
        return;
    const double* window = GetHannWindow65536();
    float* ring = m_longRing.get();
    double* frame = m_longFrame.get();
    for (int i = 0; i < kLongFrame; ++i)
        frame[i] = double(ring[i]) * window[i];
    // The raw samples move only after the windowed copy is taken, and rdft overwrites just that
    // copy, so the next analysis gets its first half unwindowed.
    std::memmove(ring, ring + kLongBins, kLongBins * sizeof(float));
    longFill = kLongBins;
    rdft(kLongFrame, 1, frame, m_longFft->ip.get(), m_longFft->w.get());

    const double scale = 4.0 / (double(kLongFrame) * kLongFrame);
    const bool first = longCount == 0;
    for (int k = 0; k < kLongBins; ++k) {
        // rdft packs the real Nyquist term into frame[1], next to the DC term in frame[0], so bin
        // 0 carries the power of both.
        const double re = k ? frame[2 * k] : frame[0];
        const double im = k ? frame[2 * k + 1] : frame[1];
        const double power = (re * re + im * im) * scale;
        // The smallest power let through, 1e-15, lies at -270, so a measured level cannot be
        // mistaken for kFloorLevel.
        const float level = power > 1e-15 ? float(20.0 * std::log10(power) + 30.0) : kFloorLevel;
        if (first) {
            longFloor[k] = longSpectrum[k] = level;
        } else if (level > kFloorLevel) {
            // The floor drops to a lower level at once but climbs by a twentieth of the distance:
            // from -80, a level of -90 gives -90 and one of -60 gives -79.
            longFloor[k] = level < longFloor[k] ? level : float(0.95 * longFloor[k] + 0.05 * level);
            longSpectrum[k] = float(0.9 * longSpectrum[k] + 0.1 * level);
        }
    }
    ++longCount;
    longSpectrumReady = true;

    if (learning) {
        // longCount is already raised here, so hum is sought at the 4th, 19th, 39th analysis and
        // so on, whistles at the 9th, 19th, 29th. Where both fall together hum goes first, because
        // FindWhistles may place its notches by lastFilter.
        if (longCount == 4 || longCount % 20 == 19)
            DetectHum(false, true);
        if (longCount % 10 == 9 && noiseFrames >= 141)
            FindWhistles(true);
    }
}

// Looks in longFloor for a fundamental, then for its harmonics, which share the slots below
// firstWhistleSlot. Without force it searches only when whenInactive is set and no hum is active;
// otherwise it just clears humActive and leaves the notches alone.
void QuillstoneNR::DetectHum(bool whenInactive, bool force)
{
    if (!force && !(whenInactive && !humActive)) {
        humActive = false;
        return;
    }
    const float* s = longFloor.get();
    const double rate = double(GetCurrentSampleRate());
    const int n = kLongFrame;

    // Depth is the peak's height over the window's mean times the factor: with 0.8, a peak 10
    // above the mean counts as 8 and passes, one 7 above counts as 5.6 and fails.
    auto attempt = [&](double fromHz, double toHz, double factor, double& f0, double& depth) {
        const Window w = BinWindow(fromHz, toHz, n, rate, kLongBins);
        const int k = PeakBin(s, w);
        if (k < 0)
            return false;
        f0 = RefinePeak(s, k, n);
        depth = factor * (s[k] - MeanLevel(s, w));
        return s[k] >= -110.0f && depth >= 6.0;
    };
    double f0 = 0.0, depth = 0.0;
    bool found = attempt(45.0, 65.0, 0.8, f0, depth) && ((f0 > 48.0 && f0 < 52.0) || (f0 > 58.0 && f0 < 62.0));
    // When no fundamental is found, its double is tried. A hit leaves f0 near 100 or 120 Hz, and
    // the harmonics below are multiples of that.
    if (!found)
        found = attempt(90.0, 130.0, 1.0, f0, depth) && ((f0 > 96.0 && f0 < 104.0) || (f0 > 116.0 && f0 < 128.0));
    if (!found) {
        humActive = false;
        return;
    }

    // Old hum notches are cleared by a gain of 0, which ToggleNotchAt reads as a free slot; slots
    // from firstWhistleSlot on keep theirs.
    const int endSlot = std::clamp(firstWhistleSlot, 1, kFilterCount);
    for (int slot = 1; slot < endSlot; ++slot)
        filters[slot].gain = 0.0;
    const double scale = filterGain / 30.0;
    filters[1].frequency = f0;
    filters[1].gain = std::max(-scale * depth, -30.0);
    filters[1].q = filterQ;
    filters[1].Update();
    lastFilter = std::max(1, lastFilter);

    // Harmonics below 1 kHz that stand out of their surroundings.
    Candidates<32> harmonics;
    for (int h = 2; h * f0 < 1000.0; ++h) {
        const double centre = h * f0;
        const Window w = BinWindow(0.98 * centre, 1.02 * centre, n, rate, kLongBins);
        const int k = PeakBin(s, w);
        if (k < 0)
            continue;
        Window wide { int(w.lo * 0.9), int(w.hi * 1.1) };
        wide.hi = std::clamp(wide.hi, wide.lo, kLongBins);
        // The demand grows with frequency: 3.5 ln(centre) is 16.1 at 100 Hz and 21.8 at 500 Hz, so
        // with filterGain 30 a harmonic at 100 Hz must rise more than 21.1 above its surroundings.
        const double g = scale * ((s[k] - MeanLevel(s, wide)) - 3.5 * std::log(centre));
        if (g > 5.0)
            harmonics.Add(RefinePeak(s, k, n), g, 0.0, g);
    }
    int slot = 2;
    int lastWritten = 1;
    // The list ascends, so reading it backwards gives the strongest harmonics their slots first
    // and drops the weakest when slots run out.
    for (int i = harmonics.count - 1; i >= 0 && slot < firstWhistleSlot && slot < kFilterCount; --i, ++slot) {
        Biquad& filter = filters[slot];
        filter.frequency = harmonics.items[i].frequency;
        filter.gain = std::max(-harmonics.items[i].gain, -30.0);
        filter.q = filterQ;
        filter.Update();
        lastWritten = slot;
    }
    lastFilter = std::max(lastWritten, lastFilter);
    humActive = true;
}

void QuillstoneNR::FindWhistles(bool onlyIfNone)
{
    if (onlyIfNone && whistlesActive)
        return;
    MapToBands(profile, noiseFloor, kFrame, 1.0);

    const int b1 = BandIndex(1000.0);
    const int b2 = std::min(BandIndex(21000.0), GetBandCount(kFrame) - 2);
    if (b1 < 0 || b1 >= b2)
        return;
    Candidates<kBands> whistles;
    double a = profile[b1];
    for (int j = b1; j < b2; ++j) {
        const double v = profile[j];
        // A whistle must exceed the running mean by over 15 and the next band by over 3: with a
        // mean of -100, -80 followed by -84 qualifies. Other bands feed the mean.
        if (v <= a + 15.0 || v - 3.0 <= profile[j + 1]) {
            a = 0.95 * a + 0.05 * v;
            continue;
        }
        const double vol = v - 10.0 * (j - b1) / double(b2 - b1);
        if (vol >= -200.0) {
            whistles.Add(BandCentre(j), v - a, vol, vol);
            a = 0.95 * a + 0.05 * vol;
        }
    }
    if (whistles.count == 0)
        return;

    // Only 0 and 12 cause a new choice; another start is kept. Whistles that do not fit behind
    // lastFilter are counted back from 12, though not below 4: with lastFilter 10, five of them
    // start at slot 7.
    if (firstWhistleSlot == 12 || firstWhistleSlot == 0)
        firstWhistleSlot = lastFilter + whistles.count < 12 ? std::max(3, lastFilter) : std::max(4, 12 - whistles.count);
    const double rate = double(GetCurrentSampleRate());
    int slot = std::clamp(firstWhistleSlot, 1, kFilterCount);
    int lastWritten = -1;
    for (int i = 0; i < whistles.count && slot < kFilterCount; ++i, ++slot) {
        const double f = whistles.items[i].frequency;
        const Window w = BinWindow(0.98 * f, 1.02 * f, kFrame, rate, kBins);
        int k = PeakBin(noiseFloor, w);
        if (k < 0)
            k = std::min(w.lo, kBins - 1);
        Biquad& filter = filters[slot];
        filter.frequency = k * rate / kFrame;
        filter.gain = std::max(-whistles.items[i].gain, -20.0);
        filter.Update();
        lastWritten = slot;
    }
    if (lastWritten >= 0)
        lastFilter = lastWritten;
    whistlesActive = true;
}

// Sets a notch on the strongest tone within 6 % of the frequency, or clears a notch already within
// 5 % of that tone.
void QuillstoneNR::ToggleNotchAt(double frequency)
{
    const float* s = longFloor.get();
    const double rate = double(GetCurrentSampleRate());
    const Window w = BinWindow(0.94 * frequency, 1.06 * frequency, kLongFrame, rate, kLongBins);
    const int k = PeakBin(s, w);
    if (k < 0)
        return;
    const double p = s[k];
    const double m = MeanLevel(s, w);
    if (!(p > -160.0 && p - m > 6.0))
        return;
    const double refined = RefinePeak(s, k, kLongFrame);

    int freeSlot = -1;
    int shallowest = -1;
    // The scan runs on after a free slot turns up, because a matching notch in a later slot must
    // be cleared rather than doubled.
    for (int slot = 1; slot < kFilterCount; ++slot) {
        Biquad& filter = filters[slot];
        if (filter.gain != 0.0) {
            if (0.95 * filter.frequency < refined && refined < 1.05 * filter.frequency) {
                filter.gain = 0.0;
                return;
            }
            if (filter.gain > -50.0 && (shallowest < 0 || filter.gain > filters[shallowest].gain))
                shallowest = slot;
        } else if (freeSlot < 0) {
            freeSlot = slot;
        }
    }
    const int chosen = freeSlot >= 0 ? freeSlot : shallowest;
    if (chosen < 0)
        return;
    Biquad& filter = filters[chosen];
    filter.frequency = refined;
    filter.gain = std::max(-(p - m), -25.0);
    filter.Update();
    lastFilter = std::max(lastFilter, chosen);
    humActive = true;
}
