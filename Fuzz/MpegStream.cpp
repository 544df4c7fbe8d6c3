// Feeds arbitrary bytes to the MPEG Layer II stream decoder as a file: Decoder::Open reads the
// first header and the frame walk decodes every frame it finds, skipping bytes one at a time
// where there is none. The stream is opened as a whole file and, with the first two bytes
// choosing it, through an offset and length window as inside a WAV's data chunk; the current
// rate is set to each of the three Layer II rates in turn, so every stream reaches the walk.
#include "AudioFiles/Codecs/Mpeg/Decoder.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "FuzzFiles.h"

#include <cstddef>
#include <cstdint>

namespace {

uint64_t s_rate = 44100;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFiles::MakeScratchFile("MpegStream");
    static const bool hooked = [] {
        GetAudioFileHooks().GetCurrentSampleRate = [] { return s_rate; };
        return true;
    }();
    (void)hooked;
    if (!FuzzFiles::WriteScratchFile(path, data, size))
        return 0;
    const uint64_t offset = size >= 2 ? data[0] % 16 : 0;
    const uint64_t length = size >= 2 ? data[1] * uint64_t(8) : 0;
    const struct {
        uint64_t offset, length;
    } windows[] = { { 0, 0 }, { offset, length } };
    for (const auto& w : windows)
        for (uint64_t rate : { 44100, 48000, 32000 }) {
            s_rate = rate;
            Decoder decoder(UString(path.c_str()), w.offset, w.length);
            int channels = 0;
            if (decoder.Open(&channels) == 0)
                continue;
            if (channels != 1 && channels != 2)
                __builtin_trap();
            decoder.DecodeFrames();
            break;
        }
    return 0;
}
