// Gives the MP4 import of the audio-file library the sample-rate converter: a 16-bit converting
// Resampler that writes into the import's target file.
#include "AudioFiles/Codecs/Mp4/MP4Import.h"
#include "Effects/Dsp/Resampler.h"

namespace {

AudioSink* CreateImportConverter(int inRate, int outRate, AudioFile* target)
{
    auto* resampler = new Resampler(inRate, outRate, 16, true, false);
    resampler->SetSource(target);
    return resampler;
}

const bool s_installed = [] {
    GetMP4ImportHooks().CreateConverter = &CreateImportConverter;
    return true;
}();

} // namespace
