// QuillstoneEQ: the built-in "Equalizer" (id 'qseq'): a high-pass band and three tone bands (low
// shelf, peaking mid, high shelf), each one Biquad section, run in series on both channels. A band
// whose gain is exactly 0 is off; for the high-pass the gain is its switch (0 off, exactly -6.0
// first order, anything else second order). A new instance has the high-pass on, second order,
// at 100 Hz, and the tone bands off.
//
// Thirteen parameters: HPGain, HPFreq, LFGain, LFFreq, LFQ, LFType, MFGain, MFFreq, MFQ, HFGain,
// HFFreq, HFQ, HFType. The host's 0..1 covers -20..+20 dB, 0..22000 Hz, Q 0..10 and types 0..10.
#pragma once

#include "Effects/Builtin/BuiltinEffect.h"
#include "Effects/Dsp/Biquad.h"

class QuillstoneEQ : public BuiltinEffect {
public:
    static constexpr int32_t kUniqueId = VstFourCC('q', 's', 'e', 'q');
    static constexpr int32_t kParameterCount = 13;
    static constexpr int kBandCount = 4;

    explicit QuillstoneEQ(audioMasterCallback host);

    // The plug-in manager's factory: a new equaliser's effect record.
    static AEffect* CreateEffect(audioMasterCallback host);

    void resume() override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void getParameterName(int32_t index, char* text) override;

    // The parameter table, shared with the voice profiler, whose bands have the same parameters.
    // LocateParameter gives the band and field (0 gain, 1 frequency, 2 Q, 3 type) of an index,
    // false for an index the table does not have. WriteBandField converts the host's value into
    // the field without updating the section; ReadBandField converts back.
    static bool LocateParameter(int32_t index, int& band, int& field);
    // The index of a band's first parameter (its gain); the fields follow it.
    static int32_t FirstParameter(int band);
    static void WriteBandField(Biquad& band, int field, float value);
    static float ReadBandField(const Biquad& band, int field);
    // "HPGain", "LFFreq", ...; empty for an index the table does not have.
    static void GetBandParameterName(int32_t index, char* text);

    // In processing order: HP, LF, MF, HF. The UI thread changes design fields and calls Update
    // while the audio thread processes.
    Biquad bands[kBandCount];
};
