// Feeds arbitrary bytes to the AIFF and AIFC reader as a file on disk and as a stream, reads
// samples in both forms, and reopens the file as the idle rule would.
#include "AudioFiles/Aiff/AiffFile.h"
#include "FuzzFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <wx/mstream.h>

namespace {

const std::string& ScratchFile()
{
    static std::string path = FuzzFiles::MakeScratchFile("aiffreader-fuzz");
    return path;
}

void Exercise(AudioFileAIFF& file)
{
    static std::vector<double> doubles(2 * 2048);
    static std::vector<int16_t> samples(2 * 2048);
    const uint64_t frames = file.GetFrameCount();
    const int64_t positions[] = { 0, int64_t(frames / 2), int64_t(frames) - 1, int64_t(frames), -1 };
    for (int64_t position : positions) {
        file.ReadDouble(doubles.data(), 2048, position);
        file.Read(samples.data(), 2048, position);
    }
    file.GetLength(false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = ScratchFile();
    if (!FuzzFiles::WriteScratchFile(path, data, size))
        return 0;
    {
        N::Ref<AudioFileAIFF> file(new AudioFileAIFF(UString(path.c_str()), 0, 2));
        Exercise(*file);
        file->Close(true);
        Exercise(*file);
    }
    {
        N::Ref<AudioFileAIFF> file(new AudioFileAIFF(new wxMemoryInputStream(data, size)));
        Exercise(*file);
    }
    return 0;
}
