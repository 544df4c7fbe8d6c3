// Feeds arbitrary bytes to the Ogg Opus reader: OggFile::ReadTags on them as a file's first
// bytes, OggFile::GetInfo on them as a file on disk, and, when that finds a length, the whole
// page walk and decode into a scratch WAV file (at most a few seconds, so runs stay short).
#include "AudioFiles/Codecs/Ogg/OggFile.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "ObjectModel/Elements/Element.h"
#include "FuzzFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFiles::MakeScratchFile("oggopus-fuzz");
    static const std::string target = FuzzFiles::MakeScratchFile("oggopus-fuzz-out");
    GetAudioFileHooks().GetCurrentSampleRate = [] { return uint64_t(48000); };
    N::Ref<N::Element> tags(OggFile::ReadTags(data, size));
    if (!FuzzFiles::WriteScratchFile(path, data, size))
        return 0;
    OggFile file(UString(path.c_str()), nullptr, nullptr);
    int channels = 0;
    const uint64_t frames = file.GetInfo(&channels);
    if (frames == 0 || frames > 48000 * 4)
        return 0;
    auto* output = new AudioFile(UString(target.c_str()), frames, false, uint32_t(channels), 48000, 2);
    file.Decode(output);
    output->Release();
    return 0;
}
