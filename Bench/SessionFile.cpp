// Opening a session file of 8 tracks with 1,000 regions (fades, gain envelopes, cue points)
// with Session::Open, against a bare expat parse (no handlers) of the same file. Both read the
// file from disk inside the timed loop; the release of the session opened before is done
// outside the timing. The file is written once per run by the program itself; its audio files
// exist so the pool finds them. Five repetitions each; the ratio is of the medians (the first
// repetition warms the caches up).
#include "BenchSessionFile.h"
#include "RatioReporter.h"

#include "Session/Document/Session.h"
#include "Session/Library/Clipboard.h"
#include "Session/Pool/AudioPool.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <wx/init.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kTracks = 8;
constexpr int kRegions = BenchSessionFile::kRegions;

struct Fixture {
    std::string folder;
    std::string path;
    std::string bytes;
};

const Fixture& SessionFixture()
{
    static Fixture fixture = [] {
        Fixture f;
        const char* base = getenv("TMPDIR");
        f.folder = std::string(base && *base ? base : "/tmp") + "/qs-bench.XXXXXX";
        if (!mkdtemp(f.folder.data()))
            std::abort();
        f.path = f.folder + "/Bench.qstx";

        BenchSessionFile::Write(f.folder, f.path, kTracks);
        std::ifstream in(f.path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        f.bytes = text.str();
        return f;
    }();
    return fixture;
}

// The session and pool emptied, as before opening another session.
void CloseSession()
{
    Session::GetCurrent()->Reset(false);
    AudioPool::Get()->Clear(false);
}

void BM_OpenSession(benchmark::State& state)
{
    const Fixture& f = SessionFixture();
    Session* session = Session::GetCurrent();
    const UString path(f.path.c_str());
    const UString folder(f.folder.c_str());
    for (auto _ : state) {
        state.PauseTiming();
        CloseSession();
        state.ResumeTiming();
        if (!session->Open(path, folder, false))
            state.SkipWithError("open failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
    const size_t regions = BenchSessionFile::RegionCount();
    state.counters["regions"] = double(regions);
    if (regions != size_t(kRegions))
        state.SkipWithError("the opened session lacks regions");
    CloseSession();
}

// The reference: expat over the same file with no handlers, read from disk in the 2048-byte
// blocks our parser classes use. It counts the elements' starts, so the document is known
// whole.
void BM_ExpatParse(benchmark::State& state)
{
    const Fixture& f = SessionFixture();
    struct Count {
        static void Start(void* data, const XML_Char*, const XML_Char**) { ++*static_cast<size_t*>(data); }
    };
    size_t elements = 0;
    for (auto _ : state) {
        FILE* in = std::fopen(f.path.c_str(), "rb");
        if (!in) {
            state.SkipWithError("open failed");
            break;
        }
        XML_Parser parser = XML_ParserCreate(nullptr);
        elements = 0;
        XML_SetUserData(parser, &elements);
        XML_SetStartElementHandler(parser, &Count::Start);
        char block[2048];
        bool ok = true;
        for (;;) {
            const size_t n = std::fread(block, 1, sizeof block, in);
            ok = XML_Parse(parser, block, int(n), n < sizeof block) == XML_STATUS_OK;
            if (!ok || n < sizeof block)
                break;
        }
        XML_ParserFree(parser);
        std::fclose(in);
        if (!ok)
            state.SkipWithError("parse failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
    state.counters["elements"] = double(elements);
    if (elements < size_t(kRegions))
        state.SkipWithError("the document lacks elements");
}

// The share of the open that is the XML document alone (wxWidgets' classes over expat), read
// from the same file.
void BM_ParseDocument(benchmark::State& state)
{
    const Fixture& f = SessionFixture();
    const wxString path = wxString::FromUTF8(f.path);
    for (auto _ : state) {
        wxFFileInputStream in(path);
        wxXmlDocument document;
        if (!in.IsOk() || !document.Load(in, "UTF-8"))
            state.SkipWithError("parse failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

} // namespace

BENCHMARK(BM_OpenSession)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ParseDocument)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ExpatParse)->Unit(benchmark::kMillisecond)->Repetitions(5); // the reference

int main(int argc, char** argv)
{
    wxInitializer wx;
    wxLogNull quiet;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SessionFixture();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("opening the session (medians)", "BM_ExpatParse/repeats:5_median",
        "BM_OpenSession/repeats:5_median");
    reporter.PrintRatio("not a pair: the XML document alone (medians)", "BM_ExpatParse/repeats:5_median",
        "BM_ParseDocument/repeats:5_median");
    benchmark::Shutdown();
    CloseSession();
    std::error_code ec;
    std::filesystem::remove_all(SessionFixture().folder, ec);
    return 0;
}
