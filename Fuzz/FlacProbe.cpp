// Feeds arbitrary bytes to the FLAC probe: FLACFile::Open reads them as a file on disk (the
// STREAMINFO fields) and ReadFlacComments walks their metadata blocks and Vorbis comments.
#include "AudioFiles/Codecs/Flac/FLACFile.h"
#include "ObjectModel/Elements/Element.h"
#include "FuzzFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFiles::MakeScratchFile("flacprobe-fuzz");
    N::Ref<N::Element> comments(ReadFlacComments(data, size));
    if (!FuzzFiles::WriteScratchFile(path, data, size))
        return 0;
    FLACFile file(UString(path.c_str()), nullptr, nullptr, 0);
    int channels = 0;
    bool is24Bit = false;
    file.Open(&channels, &is24Bit);
    return 0;
}
