// QuillstonePPM: the built-in peak programme meter, "BBC Meter" (id 'qspm'). It passes audio
// through unchanged and follows four peak levels with PPM ballistics: left, right, sum (M) and
// difference (S). A higher level is approached by a fixed fraction per sample (98 % in 5 ms), a
// lower one by a fall of 20 dB in 2.2 s. The ballistics are set from the current sample rate when
// the meter is made. While bypassed it passes audio and measures nothing.
#pragma once

#include "Effects/Builtin/BuiltinEffect.h"

class QuillstonePPM : public BuiltinEffect {
public:
    static constexpr int32_t kUniqueId = VstFourCC('q', 's', 'p', 'm');
    enum { Left, Right, Sum, Difference, kStateCount };

    explicit QuillstonePPM(audioMasterCallback host);

    // The plug-in manager's factory: a new meter's effect record.
    static AEffect* CreateEffect(audioMasterCallback host);

    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    // The one parameter, "Mode", has no effect: it reads 0 and ignores what it is set to.
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void getParameterName(int32_t index, char* text) override;

    double ppmState[kStateCount] = {}; // linear ballistic states
    // The states at the end of the last processing call, and the highest sum state seen there;
    // the meter's panel reads and clears them.
    double ppmDisplay[kStateCount] = {};
    double ppmMax = 0.0;
    double attack; // fraction of the distance to a higher level covered per sample
    double decay;  // factor of the fall per sample

private:
    void Publish();
};
