// Gives the codecs of the audio-file library the sample-rate converter: a 16-bit converting
// Resampler whose output goes to a buffer the codec supplies.
#include "AudioFiles/Codecs/Core/Codec.h"
#include "Effects/Dsp/Resampler.h"

namespace {

AudioSink* CreateCodecResampler(int inRate, int outRate, int inputStride)
{
    auto* resampler = new Resampler(inRate, outRate, 16, true, false);
    resampler->SetInputStride(inputStride);
    return resampler;
}

void SetCodecResamplerOutput(AudioSink* sink, int16_t* buffer, int64_t capacityFrames, int outputChannels)
{
    static_cast<Resampler*>(sink)->SetOutputBuffer(buffer, capacityFrames, outputChannels);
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
