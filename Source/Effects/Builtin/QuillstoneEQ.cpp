#include "Effects/Builtin/QuillstoneEQ.h"

#include "Effects/Builtin/BuiltinEditorHooks.h"

#include <cstring>

namespace {

enum Field { Gain, Frequency, Q, Type };

// The first parameter index of each band; a band's fields follow in the order of Field.
constexpr int32_t kFirstIndex[QuillstoneEQ::kBandCount + 1] = { 0, 2, 6, 9, 13 };
const char* const kBandNames[QuillstoneEQ::kBandCount] = { "HP", "LF", "MF", "HF" };
const char* const kFieldNames[] = { "Gain", "Freq", "Q", "Type" };

struct BandDesign {
    uint32_t type;
    double gain, frequency, q;
};
constexpr BandDesign kInitial[QuillstoneEQ::kBandCount] = {
    { Biquad::HighPass, -12.0, 100.0, 0.75 },
    { Biquad::LowShelf, 0.0, 200.0, 1.0 },
    { Biquad::Peaking, 0.0, 1000.0, 1.0 },
    { Biquad::HighShelf, 0.0, 8000.0, 1.0 },
};

} // namespace

QuillstoneEQ::QuillstoneEQ(audioMasterCallback host)
    : BuiltinEffect(host, kParameterCount, kUniqueId, "Equalizer")
{
    for (int b = 0; b < kBandCount; ++b) {
        Biquad& band = bands[b];
        band.Init(kInitial[b].type);
        band.gain = kInitial[b].gain;
        band.frequency = kInitial[b].frequency;
        band.q = kInitial[b].q;
        band.Update();
    }
    setEditor(CreateBuiltinEditor(this, kUniqueId));
}

AEffect* QuillstoneEQ::CreateEffect(audioMasterCallback host)
{
    return (new QuillstoneEQ(host))->getAeffect();
}

void QuillstoneEQ::resume()
{
    for (Biquad& band : bands)
        band.Reset();
}

void QuillstoneEQ::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    if (!inputs || !outputs || frames < 0)
        return;
    for (int c = 0; c < 2; ++c) {
        const float* in = inputs[c];
        float* out = outputs[c];
        if (!out)
            continue;
        if (IsBypassed()) {
            CopyChannel(in, out, frames);
            continue;
        }
        bool ran = false;
        if (in) {
            for (Biquad& band : bands) {
                if (band.gain == 0.0)
                    continue;
                // A bypass set while this channel runs leaves its remaining bands out.
                if (ran && IsBypassed())
                    break;
                band.Process(c, ran ? out : in, out, frames);
                ran = true;
            }
        }
        if (!ran)
            CopyChannel(in, out, frames);
    }
}

bool QuillstoneEQ::LocateParameter(int32_t index, int& band, int& field)
{
    if (index < 0 || index >= kParameterCount)
        return false;
    band = 0;
    while (index >= kFirstIndex[band + 1])
        ++band;
    field = index - kFirstIndex[band];
    return true;
}

int32_t QuillstoneEQ::FirstParameter(int band)
{
    return band >= 0 && band < kBandCount ? kFirstIndex[band] : -1;
}

void QuillstoneEQ::setParameter(int32_t index, float value)
{
    int b, field;
    if (!LocateParameter(index, b, field))
        return;
    WriteBandField(bands[b], field, value);
    bands[b].Update();
}

void QuillstoneEQ::WriteBandField(Biquad& band, int field, float value)
{
    switch (field) {
    case Gain:
        // v - 0.5 in single precision: 0.35 gives -6.0000002, which keeps the high-pass second
        // order; only exactly -6.0 makes it first order.
        band.gain = double(value - 0.5f) * 40.0;
        break;
    case Frequency:
        band.frequency = double(value) * 22000.0;
        break;
    case Q:
        band.q = double(value * 10.0f);
        break;
    case Type: {
        // Rounded to the nearest type; 8 to 10 make the band a sign inverter.
        const float type = value * 10.0f + 0.5f;
        band.type = type >= 0.0f && type < 4294967296.0f ? uint32_t(type) : 0;
        break;
    }
    }
}

float QuillstoneEQ::getParameter(int32_t index)
{
    int b, field;
    if (!LocateParameter(index, b, field))
        return 0.0f;
    return ReadBandField(bands[b], field);
}

float QuillstoneEQ::ReadBandField(const Biquad& band, int field)
{
    switch (field) {
    case Gain:
        return float(band.gain / 40.0 + 0.5);
    case Frequency:
        return float(band.frequency / 22000.0);
    case Q:
        return float(band.q / 10.0);
    default:
        return float(double(band.type) / 10.0);
    }
}

void QuillstoneEQ::getParameterName(int32_t index, char* text)
{
    GetBandParameterName(index, text);
}

void QuillstoneEQ::GetBandParameterName(int32_t index, char* text)
{
    int b, field;
    if (!LocateParameter(index, b, field)) {
        *text = 0;
        return;
    }
    std::strcpy(text, kBandNames[b]);
    std::strcat(text, kFieldNames[field]);
}
