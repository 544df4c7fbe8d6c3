// The AAF writer against the floor of its work: eight sources of 10 minutes, 48 kHz stereo
// 24-bit, embedded in one AAF file, against copying the same WAV files into one file. Both sides
// write through a temporary name, force the file to disk and rename it; both outputs are
// checked for their size.
#include "Foundation/Prompts/Progress.h"
#include "Interchange/Aaf/AAFWriter.h"
#include "Interchange/Aaf/AafModel.h"
#include "Session/Document/AAFComposition.h"

#include "RatioReporter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times two ways of putting the same generated audio on disk and turns the size checks into the
// exit code. The folder, the source files and their paths are function-local statics, made on
// first use and shared by both benchmarks. main asks for the sources before it runs the
// benchmarks, so their generation stays out of the timings. It prints the ratio afterwards and
// deletes the folder last, once nothing reads from it.
constexpr int kSources = 8;
constexpr int kRate = 48000;
constexpr int64_t kFrames = int64_t(kRate) * 600;

// A display that never cancels and shows nothing.
class QuietProgress : public ProgressHandler {
public:
    bool Update(int, const wxString&) override { return true; }
    void Finish() override { }
    bool IsDrivenByReports() const override { return true; }
};

const std::string& Folder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qs-bench-aaf-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so after the call the pattern is the
        // folder's real path.
        if (!mkdtemp(pattern.data()))
            abort();
        return pattern;
    }();
    return folder;
}

// Appends the value in the machine's own byte order; WAV fields are little-endian, so the headers
// come out right on a little-endian machine.
void Put32(std::string& bytes, uint32_t value) { bytes.append(reinterpret_cast<const char*>(&value), 4); }
void Put16(std::string& bytes, uint16_t value) { bytes.append(reinterpret_cast<const char*>(&value), 2); }

// The eight sources, made once: a 24-bit stereo WAV each of a pattern that differs by source.
const std::vector<std::string>& Sources()
{
    static const std::vector<std::string> sources = [] {
        std::vector<std::string> paths;
        // 28,800,000 frames of 6 bytes make 172,800,000, which fits the header's 32-bit size
        // fields.
        const uint64_t dataSize = uint64_t(kFrames) * 6;
        std::vector<char> block(6 * 48000);
        for (int s = 0; s < kSources; ++s) {
            // The factor s + 3 sets how fast the bytes climb: at i = 8, source 0 gives 6 and
            // source 1 gives 8. The cast keeps the low byte.
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = char((i * (s + 3)) >> 2);
            std::string header = "RIFF";
            // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36.
            Put32(header, uint32_t(36 + dataSize));
            header += "WAVEfmt ";
            Put32(header, 16);
            Put16(header, 1);
            Put16(header, 2);
            Put32(header, kRate);
            Put32(header, kRate * 6);
            Put16(header, 6);
            Put16(header, 24);
            header += "data";
            Put32(header, uint32_t(dataSize));
            const std::string path = Folder() + "/source" + std::to_string(s) + ".wav";
            FILE* file = fopen(path.c_str(), "wb");
            fwrite(header.data(), 1, header.size(), file);
            for (uint64_t left = dataSize; left > 0;) {
                // The data is exactly 600 blocks of 288,000 bytes, so the minimum matters only if
                // the sizes above change.
                const size_t n = size_t(std::min<uint64_t>(left, block.size()));
                fwrite(block.data(), 1, n, file);
                left -= n;
            }
            fclose(file);
            paths.push_back(path);
        }
        return paths;
    }();
    return sources;
}

// Counts whole files, 44-byte headers included: 8 * 172,800,044 = 1,382,400,352.
uint64_t SourceBytes()
{
    uint64_t total = 0;
    for (const std::string& path : Sources())
        total += std::filesystem::file_size(path);
    return total;
}

AAFComposition Composition()
{
    AAFComposition composition(1000);
    const int track = composition.AddTrack("Bench", 600000 * kSources, 1, 2);
    for (int s = 0; s < kSources; ++s) {
        const int source = composition.AddSource(true, s + 1, UString(Sources()[size_t(s)].c_str()),
            UString(("source" + std::to_string(s) + ".wav").c_str()), kFrames, kRate, {});
        composition.AddClip(track, 600000 * s, 599000, 0, 0, 0, source, 1, 1);
    }
    return composition;
}

bool g_ok = true;

void BM_AafEmbedEightSources_Ours(benchmark::State& state)
{
    // Composition and template are built ahead of the loop, so the timing covers the write alone.
    const AAFComposition composition = Composition();
    const std::string templ = Aaf::BuildTemplate();
    const std::string target = Folder() + "/Bench.aaf";
    QuietProgress progress;
    for (auto _ : state) {
        if (!AAFWriter::Write(wxString::FromUTF8(target), templ, composition, "Saving"))
            g_ok = false;
    }
    EndProgress(true);
    // Only a lower bound, as the AAF file holds its own structure besides the audio; the copy can
    // be held to the exact total.
    if (std::filesystem::file_size(target) < SourceBytes())
        g_ok = false;
    std::filesystem::remove(target);
}

// The floor: the same files copied one after the other into one file.
void BM_AafEmbedEightSources_Copy(benchmark::State& state)
{
    const std::string target = Folder() + "/Bench.copy";
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    for (auto _ : state) {
        const std::string temporary = target + ".part";
        FILE* out = fopen(temporary.c_str(), "wb");
        for (const std::string& path : Sources()) {
            FILE* in = fopen(path.c_str(), "rb");
            size_t got;
            while ((got = fread(buffer.get(), 1, 1 << 20, in)) > 0)
                fwrite(buffer.get(), 1, got, out);
            fclose(in);
        }
        // fsync sees only what has reached the kernel, so stdio's buffer must be flushed first.
        fflush(out);
        fsync(fileno(out));
        fclose(out);
        rename(temporary.c_str(), target.c_str());
    }
    if (std::filesystem::file_size(target) != SourceBytes())
        g_ok = false;
    std::filesystem::remove(target);
}

} // namespace

// Wall-clock time is used because waiting for the disk in fsync costs hardly any CPU time.
BENCHMARK(BM_AafEmbedEightSources_Copy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AafEmbedEightSources_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Sources();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ratio = reporter.PrintRatio("AAF with eight embedded sources against copying them",
        "BM_AafEmbedEightSources_Copy", "BM_AafEmbedEightSources_Ours");
    // Guards the division; a ratio of 0.8 prints as 1.25. Missing the goal does not change the
    // exit code.
    if (ratio > 0)
        std::printf("ours / floor = %.2f (goal: at most 1.5)\n", 1.0 / ratio);
    benchmark::Shutdown();
    std::error_code ec;
    // With the error code overload, a failed deletion neither throws nor alters the result.
    std::filesystem::remove_all(Folder(), ec);
    if (!g_ok)
        std::printf("an output was wrong\n");
    return g_ok ? 0 : 1;
}
