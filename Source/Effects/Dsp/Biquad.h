// Biquad: one second-order IIR filter section (audio-EQ cookbook designs), a plain value type
// that its users keep in arrays. Design fields -> Update() -> coefficients; the state holds the
// last two inputs and outputs of two channels in double precision.
//
// No lock: owners may change the design and call Update on the UI thread while the audio thread
// processes; a block may then run partly on the old and partly on the new coefficients.
#pragma once

#include <cstdint>

struct Biquad {
    enum Type : uint32_t {
        Peaking = 0,
        FirstOrderAllPass = 1,
        AllPass = 2,          // second order; the Q does not enter
        BandPass = 3,         // constant 0 dB peak gain
        LowPass = 4,
        HighPass = 5,         // first order when gain is exactly -6.0
        LowShelf = 6,
        HighShelf = 7,
        // Any other value inverts the sign (times outputFactor).
    };

    uint32_t type = 0;
    double gain = 0;       // dB (peaking, shelves); the order switch of the high-pass
    double frequency = 0;  // Hz
    double q = 0;
    double sampleRate = 0; // Hz
    double outputFactor = 0; // linear factor on the numerator
    double b0 = 0, b1 = 0, b2 = 0;
    double a1 = 0, a2 = 0; // signed as added in the difference equation
    double state[8] = {};  // channel c: state[4c] = x1, [4c+1] = x2, [4c+2] = y1, [4c+3] = y2

    // Sets the type, gain 0, 1000 Hz, Q 1, output factor 1, the current sample rate, and clears
    // the state. The coefficients stay as they were until Update.
    void Init(uint32_t filterType);
    // Recomputes the coefficients from the design fields; the state stays. The design is
    // computed with the Q at least 0.05 and the frequency within 1 Hz .. 0.49 x sampleRate.
    void Update();
    // Clears the state of both channels.
    void Reset();
    // Magnitude in dB at a frequency; adds the phase in radians to *phase when given.
    double GetResponse(double frequencyHz, double* phase = nullptr) const;
    // Filters a block of one channel (0 or 1); in and out may be the same buffer.
    void Process(int channel, const float* in, float* out, int64_t frames);

    // The two sections of the K-weighting of loudness measurement (a high shelf of about +4 dB
    // and a high-pass near 38 Hz). The shelf's coefficients follow the measurement standard's
    // filter at sampleRate exactly, which the cookbook shelf only approximates.
    // InitKWeighting inits both at the current sample rate; UpdateKWeighting recomputes a
    // section of type HighShelf or HighPass after its sampleRate changed.
    static void InitKWeighting(Biquad& shelf, Biquad& highPass);
    void UpdateKWeighting();
};
