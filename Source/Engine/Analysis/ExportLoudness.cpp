/*
 * Turns a measured loudness into the gain and ceiling of the final render. PrepareExportLoudness
 * clears the meters before the pre-pass, and ApplyExportNormalization then reads the result and
 * sets the meter up for the next render. In a publish run the first ApplyExportNormalization
 * leaves its figure and channel mode in the atomics below, and later renders work from those
 * instead of the meter.
 */
#include "Engine/Analysis/ExportLoudness.h"

#include "Effects/Loudness/QuillstoneLU.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "ObjectModel/Elements/Element.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Track.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <atomic>
#include <cmath>

namespace {

constexpr uint32_t kCompressorId = uint32_t(VstFourCC('q', 's', 'c', 'l'));
constexpr uint32_t kLoudnessId = uint32_t(VstFourCC('q', 's', 'l', 'u'));

std::atomic<bool> g_share { false };
std::atomic<double> g_stored { 0.0 }; // 0: nothing stored
std::atomic<int> g_storedMode { 2 };

Track* FindMaster(Session* session)
{
    if (!session)
        return nullptr;
    for (Track* track : session->GetTracks()) {
        if (track && track->IsMaster())
            return track;
    }
    return nullptr;
}

Plugin* LastOf(PluginCollection* chain, uint32_t uid)
{
    if (!chain)
        return nullptr;
    // Counting down this way meets the last match first and ends before the unsigned index can
    // wrap, so an empty chain gives null.
    for (size_t i = chain->GetCount(); i-- > 0;) {
        Plugin* plugin = dynamic_cast<Plugin*>(chain->Item(i));
        if (plugin && plugin->GetUid() == uid)
            return plugin;
    }
    return nullptr;
}

// Resets the master track's loudness meter plug-in, when there is one. The bounce thread only
// looks the chain up; it never creates it.
void ResetMasterMeter()
{
    Track* master = FindMaster(Session::GetCurrent());
    Plugin* plugin = master ? LastOf(master->GetEffects(), kLoudnessId) : nullptr;
    AEffect* effect = plugin ? plugin->GetEffect() : nullptr;
    if (effect && effect->setParameter)
        effect->setParameter(effect, QuillstoneLU::kReset, 1.0f);
}

} // namespace

bool SetExportNormalization(bool on)
{
    g_share = on;
    g_stored = 0.0;
    return true;
}

bool PrepareExportLoudness(QuillstoneLU* meter)
{
    if (g_share && g_stored.load() != 0.0)
        return false;
    if (meter)
        meter->setParameter(QuillstoneLU::kReset, 1.0f);
    ResetMasterMeter();
    return true;
}

bool ApplyExportNormalization(QuillstoneLU* meter, int channelMode, double target)
{
    if (!meter)
        return false;
    double measured = meter->getParameter(QuillstoneLU::kIntegrated);
    if (g_share) {
        const double stored = g_stored.load();
        if (stored != 0.0) {
            measured = stored;
            // Mono and stereo figures are taken to lie 3 dB apart: a stored mono -22 counts as -19
            // for a stereo render.
            if (g_storedMode == 1 && channelMode == 2)
                measured += 3.0;
            else if (g_storedMode == 2 && channelMode == 1)
                measured -= 3.0;
        } else {
            // Kept before the gain limit is checked, so later renders reuse the figure even when
            // this one is refused.
            g_stored = measured;
            g_storedMode = channelMode;
        }
    }
    // The cast cuts toward zero: a target of -16 becomes -16.2, then band -16 with a ceiling of
    // -1, while -23 gets -2.
    const int band = int(target - 0.2);
    const double ceiling = band == -16 || band == -20 ? -1.0 : -2.0;
    // With a target of -16 and a stored stereo figure of -20, stereo needs 4 dB; mono compares -19
    // with -23 and needs the same 4 dB.
    const double aim = channelMode == 1 ? target - 3.0 : target;
    const float gain = float(aim - measured);
    // The negated comparison also refuses a NaN gain, which a plain "greater than 30" would let
    // through.
    if (!(gain <= 30.0f)) {
        wxLogWarning(_("The export was not normalised: its loudness of %.1f LUFS would need more than 30 dB of gain to reach %.1f LUFS."),
            measured, aim);
        return false;
    }
    meter->setParameter(QuillstoneLU::kReset, 1.0f);
    ResetMasterMeter();
    meter->setParameter(QuillstoneLU::kGain, gain);
    meter->setParameter(QuillstoneLU::kCeiling, float(ceiling));
    return true;
}

bool StoreExportLoudness(QuillstoneLU* meter, N::Element* element)
{
    if (!meter || !element)
        return true;
    static const char* const kNames[] = { "Loudness", "LoudnessRange", "TruePeak", "MaxMomentary", "MaxShortTerm" };
    for (int i = 0; i < 5; ++i) {
        // The names must stay in the order of the meter's consecutive parameters from kIntegrated
        // on.
        const N::Property value(double(meter->getParameter(QuillstoneLU::kIntegrated + i)));
        element->SetValue(UString(kNames[i]), &value);
    }
    return true;
}

bool FindMasterEffects(Session* session, Track** masterTrack, Plugin** compressor, Plugin** loudness)
{
    if (masterTrack)
        *masterTrack = nullptr;
    if (compressor)
        *compressor = nullptr;
    if (loudness)
        *loudness = nullptr;
    Track* master = FindMaster(session);
    if (!master)
        return false;
    if (masterTrack)
        *masterTrack = master;
    PluginCollection* chain = master->GetEffects();
    if (!chain) {
        N::Ref<PluginCollection> created(new PluginCollection());
        master->SetEffects(created.get());
        chain = master->GetEffects();
    }
    if (compressor)
        *compressor = LastOf(chain, kCompressorId);
    if (loudness)
        *loudness = LastOf(chain, kLoudnessId);
    return true;
}
