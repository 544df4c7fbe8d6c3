// Feeds arbitrary bytes as an MP4 file to the box reader: the items and the duration read by the
// read-only editor, with chapters and pictures while the first byte says a document is imported,
// and the PCM import's chunk table and reads.
#include "AudioFiles/Codecs/Mp4/MP4File.h"
#include "AudioFiles/Codecs/Mp4/MP4Import.h"
#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/WavMetadata.h"
#include "Foundation/Files/FileHelpers.h"
#include "FuzzFiles.h"
#include "ObjectModel/Elements/Element.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <wx/image.h>
#include <wx/init.h>

namespace {

const std::string& ScratchFile()
{
    static std::string path = FuzzFiles::MakeScratchFile("mp4boxes-fuzz");
    return path;
}

} // namespace

// A cover read while importing becomes the session's; the session reads the user preferences
// (the default sample rate), which need an application object for their folder.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer wx;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureImageHandlers(); // the program's picture kinds, as a tag's cover meets them
    if (size < 1)
        return 0;
    const std::string& path = ScratchFile();
    if (!FuzzFiles::WriteScratchFile(path, data + 1, size - 1))
        return 0;
    const UString file(path.c_str());
    SetImportToSession((data[0] & 1) != 0);
    {
        MP4File reader(file, false, false);
        N::Ref<N::Element> tags(reader.ReadTags(file));
        reader.GetDuration();
    }
    SetImportToSession(false);
    Markers::Get()->Clear();
    {
        MP4Import import(file);
        int channels = 0, tracks = 0;
        const uint64_t frames = import.GetFormat(file, &channels, &tracks);
        static std::vector<int16_t> buffer(2 * 4096);
        const uint64_t positions[] = { 0, frames / 2, frames > 0 ? frames - 1 : 0, 0 };
        for (uint64_t position : positions)
            import.Read(buffer.data(), 4096, int64_t(position));
    }
    return 0;
}
