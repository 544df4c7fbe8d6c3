// Feeds arbitrary bytes to the WAV, BWF and RF64 reader as a file on disk and as a stream, reads
// samples in every form where the walks found data, and reads bext bodies the walks hand on.
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/BextChunk.h"
#include "AudioFiles/Wave/RiffBytes.h"
#include "ObjectModel/Elements/Element.h"
#include "FuzzFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <wx/mstream.h>

namespace {

// Reads every chunk's first bytes back through the file, and bext bodies into metadata.
class ChunkReader : public AudioFileChunks {
public:
    void ReadChunk(AudioFile& file, uint32_t id, uint64_t offset, uint32_t size) override
    {
        std::vector<uint8_t> body(std::min<uint32_t>(size, 4096));
        if (!file.ReadBytes(int64_t(offset + 8), body.data(), uint32_t(body.size())))
            return;
        if (id == RiffBytes::kBext) {
            N::Ref<N::Element> meta(new N::Element(UString("MetaData")));
            BextSampleRate() = uint32_t(file.GetSampleRate());
            ReadBextChunk(body.data(), body.size(), meta.get());
        }
    }
    void ReadDeferredCue(AudioFile&, uint64_t) override { }
    void WriteMetaChunks(AudioFile&) override { }
};

const std::string& ScratchFile()
{
    static std::string path = [] {
        std::string file = FuzzFiles::MakeScratchFile("wavreader-fuzz");
        static ChunkReader reader;
        GetAudioFileHooks().chunks = &reader;
        return file;
    }();
    return path;
}

void Exercise(AudioFile& file)
{
    static std::vector<double> doubles(2 * 4096);
    static std::vector<int16_t> samples(2 * 4096);
    static std::vector<uint8_t> raw(4 * 4096);
    const uint64_t frames = file.GetFrameCount();
    const int64_t positions[] = { 0, int64_t(frames / 2), int64_t(frames) - 1, int64_t(frames), -1 };
    for (int64_t position : positions) {
        file.ReadDouble(doubles.data(), 4096, position);
        file.Read(samples.data(), 1000, position);
        file.ReadRaw(raw.data(), 100, position);
        uint8_t* pointer = nullptr;
        uint64_t n = file.GetPointer(&pointer, 4096, position, true);
        if (n && pointer) {
            volatile uint8_t last
                = pointer[n * uint64_t(file.GetSampleWidth()) * uint64_t(file.GetChannels()) - 1];
            (void)last;
        }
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
        AudioFile file(UString(path.c_str()), 0, 2);
        file.Open(UString(path.c_str()), AudioFile::kOpenAnyRate);
        Exercise(file);
    }
    {
        AudioFile file(new wxMemoryInputStream(data, size));
        Exercise(file);
    }
    return 0;
}
