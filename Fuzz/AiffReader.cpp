// Feeds arbitrary bytes to the AIFF and AIFC reader as a file on disk and as a stream, reads
// samples in both forms, and reopens the file as the idle rule would.
#include "AudioFiles/AiffFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/mstream.h>

namespace {

const std::string& ScratchFile()
{
    static std::string path = [] {
        const char* base = getenv("TMPDIR");
        std::string file = std::string(base && *base ? base : "/tmp") + "/aiffreader-fuzz.XXXXXX";
        int fd = mkstemp(file.data());
        if (fd < 0)
            abort();
        close(fd);
        return file;
    }();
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
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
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
