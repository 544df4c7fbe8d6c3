// PeakScanner: turns runs of sample frames of an audio file into peak points (peak, mean and
// low level in dB, three floats a point). Plain WAV data is scanned straight out of the file's
// mapped windows, so a pass costs little more than touching the samples; other files are read
// as doubles through AudioFile::ReadDouble.
#pragma once

#include <cstddef>
#include <cstdint>

class AudioFile;

class PeakScanner {
public:
    // Level of a point that has no signal or is not known yet.
    static constexpr float kSilence = -144.0f;

    // Frames per point (or source points per point) as a whole part and a fraction. Every point
    // takes the whole part; a carry gains the fraction after each point, and when it passes 1.0
    // the next point takes one more. A step within 0.001 below a whole number counts as that
    // number, so 47.9999999 frames never become 47 a point.
    class Stepper {
    public:
        explicit Stepper(double step);
        uint64_t Next()
        {
            const uint64_t n = m_whole + (m_extra ? 1 : 0);
            m_carry += m_fraction;
            m_extra = m_carry > 1.0;
            if (m_extra)
                m_carry -= 1.0;
            return n;
        }
        uint64_t GetWhole() const { return m_whole; }
        double GetStep() const { return double(m_whole) + m_fraction; }

    private:
        uint64_t m_whole = 0;
        double m_fraction = 0;
        double m_carry = 0;
        bool m_extra = false;
    };

    struct Job {
        float* entries = nullptr; // the first point to fill
        uint64_t points = 0; // points that may be filled
        int64_t position = 0; // frame of the first point
        uint64_t frames = 0; // frames to scan in all
        double framesPerPoint = 1;
        // Zoomed-in points (finer than a millisecond) keep the signed extremes so that
        // neighbouring points join; zoomed-out points show the envelope.
        bool zoomedIn = false;
    };

    // Fills the job's points from the reader (a reader of its own, not shared with other
    // threads). A read that delivers nothing ends the run; the current point is finished with
    // what it has and the points after it keep their values. Returns the points written.
    static uint64_t Run(AudioFile& reader, const Job& job);

    // 20 x log10 of each value (magnitudes, full scale 1.0), never below kSilence; 0 gives
    // kSilence. The result differs from the library logarithm by less than a float step.
    static void ToDecibels(const double* linear, float* out, size_t count);
};
