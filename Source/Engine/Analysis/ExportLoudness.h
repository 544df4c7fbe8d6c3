// Loudness normalisation of exports: the bounce measures the mix with the mixer's loudness meter
// in a pre-pass, then renders it again with the meter's gain and ceiling set to reach the target.
// A publish run shares one measurement among its renders (the first measures, the others reuse
// it, corrected by 3 dB between mono and stereo renders).
//
// SetExportNormalization comes from the UI thread, the other functions from the bounce thread;
// the shared measurement is kept in atomics.
#pragma once

class Plugin;
class QuillstoneLU;
class Session;
class Track;

namespace N {
class Element;
}

// Starts (true) or ends (false) a publish run's shared measurement; either forgets the stored
// value. Returns true.
bool SetExportNormalization(bool on);

// True when the bounce must run a loudness pre-pass; it then resets the meter and the master
// track's loudness meter plug-in. False (nothing reset) when a shared measurement is stored.
bool PrepareExportLoudness(QuillstoneLU* meter);

// Sets the meter's gain and true-peak ceiling for the final render to reach the target (LUFS)
// from the measured loudness. channelMode: 1 mono, 2 stereo. False, with a warning logged and
// nothing set, when that needs more than 30 dB of gain.
bool ApplyExportNormalization(QuillstoneLU* meter, int channelMode, double target);

// Writes the meter's integrated loudness, range, true peak and maximum momentary and short-term
// loudness into the element ("Loudness", "LoudnessRange", "TruePeak", "MaxMomentary",
// "MaxShortTerm"); nothing without an element. Returns true.
bool StoreExportLoudness(QuillstoneLU* meter, N::Element* element);

// The master track (the session's first track with the master flag) and its compressor ('qscl')
// and loudness meter ('qslu'): the last of each in its chain, which is created empty when
// missing (UI thread). Any out pointer may be null. False when no track is the master.
bool FindMasterEffects(Session* session, Track** master, Plugin** compressor, Plugin** loudness);
