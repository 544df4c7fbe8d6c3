#include "Effects/Dsp/Biquad.h"
#include "AudioFiles/Wave/AudioFile.h"
#include <cmath>
#include <complex>

void Biquad::Init(uint32_t filterType)
{
    type = filterType;
    gain = 0;
    frequency = 1000.0;
    q = 1.0;
    outputFactor = 1.0;
    sampleRate = double(GetCurrentSampleRate());
    Reset();
}

void Biquad::Reset()
{
    for (double& s : state)
        s = 0;
}

void Biquad::Update()
{
    // The design is computed with the Q held to at least 0.05 and the frequency to 1 Hz .. 0.49
    // of the sample rate: a Q of 0 makes every coefficient not a number, and a frequency at or
    // above Nyquist an unstable section. The design fields themselves stay as set; a field that
    // is not a number is taken as the lower bound.
    const double maxFrequency = 0.49 * sampleRate;
    const double f = frequency >= 1.0 ? (frequency <= maxFrequency ? frequency : maxFrequency) : 1.0;
    const double q = this->q >= 0.05 ? this->q : 0.05;
    const double w = 2.0 * M_PI * f / sampleRate;
    const double sn = std::sin(w), cs = std::cos(w);
    // The shelf and peaking gain goes through single precision on purpose: the designs were
    // tuned with that value.
    const double A = double(float(std::pow(10.0, gain / 40.0)));
    const double qw = (type == Peaking || type == HighShelf) ? q / (1.0 + std::tan(w / 2.0)) : q;
    const double alpha = sn / (2.0 * qw);
    const double beta = std::sqrt(A) / qw;
    const double c = std::exp(-w);

    double B0, B1, B2, A0, A1, A2;
    switch (type) {
    case Peaking:
        B0 = 1 + alpha * A; B1 = -2 * cs; B2 = 1 - alpha * A;
        A0 = 1 + alpha / A; A1 = -2 * cs; A2 = 1 - alpha / A;
        break;
    case FirstOrderAllPass:
        B0 = c; B1 = -1; B2 = 0;
        A0 = 1; A1 = -c; A2 = 0;
        break;
    case AllPass:
        B0 = 1 - sn; B1 = -2 * cs; B2 = 1 + sn;
        A0 = 1 + sn; A1 = -2 * cs; A2 = 1 - sn;
        break;
    case BandPass:
        B0 = alpha; B1 = 0; B2 = -alpha;
        A0 = 1 + alpha; A1 = -2 * cs; A2 = 1 - alpha;
        break;
    case LowPass:
        B0 = (1 - cs) / 2; B1 = 1 - cs; B2 = (1 - cs) / 2;
        A0 = 1 + alpha; A1 = -2 * cs; A2 = 1 - alpha;
        break;
    case HighPass:
        if (gain == -6.0) {
            B0 = std::sqrt(c); B1 = -std::sqrt(c); B2 = 0;
            A0 = 1; A1 = -c; A2 = 0;
        } else {
            B0 = (1 + cs) / 2; B1 = -(1 + cs); B2 = (1 + cs) / 2;
            A0 = 1 + alpha; A1 = -2 * cs; A2 = 1 - alpha;
        }
        break;
    case LowShelf:
        B0 = A * ((A + 1) - (A - 1) * cs + beta * sn);
        B1 = 2 * A * ((A - 1) - (A + 1) * cs);
        B2 = A * ((A + 1) - (A - 1) * cs - beta * sn);
        A0 = (A + 1) + (A - 1) * cs + beta * sn;
        A1 = -2 * ((A - 1) + (A + 1) * cs);
        A2 = (A + 1) + (A - 1) * cs - beta * sn;
        break;
    case HighShelf:
        B0 = A * ((A + 1) + (A - 1) * cs + beta * sn);
        B1 = -2 * A * ((A - 1) + (A + 1) * cs);
        B2 = A * ((A + 1) + (A - 1) * cs - beta * sn);
        A0 = (A + 1) - (A - 1) * cs + beta * sn;
        A1 = 2 * ((A - 1) - (A + 1) * cs);
        A2 = (A + 1) - (A - 1) * cs - beta * sn;
        break;
    default:
        B0 = -1; B1 = 1; B2 = 0;
        A0 = 1; A1 = -1; A2 = 0;
        break;
    }
    b0 = outputFactor * B0 / A0;
    b1 = outputFactor * B1 / A0;
    b2 = outputFactor * B2 / A0;
    a1 = -A1 / A0;
    a2 = -A2 / A0;
}

double Biquad::GetResponse(double frequencyHz, double* phase) const
{
    const double w = 2.0 * M_PI * frequencyHz / sampleRate;
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
    const std::complex<double> h = (b0 + b1 * z1 + b2 * z2) / (1.0 - a1 * z1 - a2 * z2);
    if (phase)
        *phase += std::atan2(h.imag(), h.real());
    return 10.0 * std::log10(std::norm(h));
}

void Biquad::Process(int channel, const float* in, float* out, int64_t frames)
{
    double* s = state + 4 * (channel & 1);
    double x1 = s[0], x2 = s[1], y1 = s[2], y2 = s[3];
    const double c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
    for (int64_t i = 0; i < frames; ++i) {
        const double x = in[i];
        const double y = c0 * x + c1 * x1 + c2 * x2 + d1 * y1 + d2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        out[i] = float(y);
    }
    s[0] = x1;
    s[1] = x2;
    s[2] = y1;
    s[3] = y2;
}

void Biquad::InitKWeighting(Biquad& shelf, Biquad& highPass)
{
    // The design values of the two stages; the coefficients come from UpdateKWeighting.
    shelf.Init(HighShelf);
    shelf.gain = 3.99963947;
    shelf.frequency = 1500.0;
    shelf.q = 0.7071067811865475;
    shelf.UpdateKWeighting();
    highPass.Init(HighPass);
    highPass.gain = -12.0;
    highPass.frequency = 38.1354708749719;
    highPass.q = 0.50032703731;
    highPass.outputFactor = 1.00499489871469;
    highPass.UpdateKWeighting();
}

void Biquad::UpdateKWeighting()
{
    // The analogue prototypes of the standard's two stages, taken to sampleRate by the bilinear
    // transform. At 48 kHz they give the standard's published coefficients.
    if (type == HighShelf) {
        const double f0 = 1681.974450955533, g = 3.999843853973347, qs = 0.7071752369554196;
        const double k = std::tan(M_PI * f0 / sampleRate);
        const double vh = std::pow(10.0, g / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / qs + k * k;
        b0 = (vh + vb * k / qs + k * k) / a0;
        b1 = 2.0 * (k * k - vh) / a0;
        b2 = (vh - vb * k / qs + k * k) / a0;
        a1 = -2.0 * (k * k - 1.0) / a0;
        a2 = -(1.0 - k / qs + k * k) / a0;
    } else if (type == HighPass) {
        const double f0 = 38.13547087602444, qh = 0.5003270373238773;
        const double k = std::tan(M_PI * f0 / sampleRate);
        const double a0 = 1.0 + k / qh + k * k;
        b0 = 1.0;
        b1 = -2.0;
        b2 = 1.0;
        a1 = -2.0 * (k * k - 1.0) / a0;
        a2 = -(1.0 - k / qh + k * k) / a0;
    } else {
        Update();
    }
}
