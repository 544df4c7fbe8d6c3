// Gives the codecs of the audio-file library the sample-rate converter: a 16- or 24-bit
// converting Resampler whose output goes to a buffer of the same width that the codec supplies.
#include "AudioFiles/Codecs/Core/Codec.h"
#include "Effects/Dsp/Resampler.h"

namespace {

AudioSink* CreateCodecResampler(int inRate, int outRate, int inputStride, int bits)
{
    auto* resampler = new Resampler(inRate, outRate, bits == 24 ? 24 : 16, true, false);
    resampler->SetOutputBuffer(nullptr, 0, 1, bits == 24 ? 3 : 2);
    resampler->SetInputStride(inputStride);
    return resampler;
}

void SetCodecResamplerOutput(AudioSink* sink, void* buffer, int64_t capacityFrames, int outputChannels)
{
    auto* resampler = static_cast<Resampler*>(sink);
    resampler->SetOutputBuffer(buffer, capacityFrames, outputChannels, resampler->GetSampleWidth());
}

int64_t GetCodecResamplerOutputPosition(AudioSink* sink)
{
    return static_cast<Resampler*>(sink)->GetOutputPosition();
}

const bool s_installed = [] {
    CodecHooks& hooks = GetCodecHooks();
    hooks.CreateResampler = &CreateCodecResampler;
    hooks.SetResamplerOutput = &SetCodecResamplerOutput;
    hooks.GetResamplerOutputPosition = &GetCodecResamplerOutputPosition;
    return true;
}();

} // namespace
