// QuillstoneCL: the built-in "Compressor" (id 'qscl'). One knob, "Comp", drives the signal by 0 to
// 20 dB into a soft compression curve followed by a hard limiter at full scale, and lowers it
// again by a make-up gain derived from the drive, so that turning it up makes the programme
// denser without making its peaks louder. Attack is instantaneous, release is 1.0001 per sample,
// and the gain carries over transport jumps (there is no resume).
#pragma once

#include "Effects/Builtin/BuiltinEffect.h"

class QuillstoneCL : public BuiltinEffect {
public:
    static constexpr int32_t kUniqueId = VstFourCC('q', 's', 'c', 'l');

    explicit QuillstoneCL(audioMasterCallback host);

    // The plug-in manager's factory: a new compressor's effect record.
    static AEffect* CreateEffect(audioMasterCallback host);

    // Sets the drive (held to 1 .. 10) and the make-up gain that goes with it.
    void SetDrive(double value);

    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void getParameterName(int32_t index, char* text) override;

    double drive = 1.0;    // input gain, 1 .. 10
    double makeup = 1.0;   // output gain derived from the drive
    double envelope = 1.0; // the current gain, 0 < envelope <= 1
    // The gain reduction the editor's meter shows next; it reads it and sets it back to 1.0.
    double minGain = 1.0;
};
