// The peak cache over a one-hour 48 kHz stereo 16-bit WAV (691 MB): all of its peaks computed by
// the cache's worker (a request for the whole hour, cut into pieces and merged into one block),
// against one plain pass that only sums the same mapped samples, the memory-bandwidth floor, in
// the same run. Then views of the hour at every zoom that blocks serve, which must not touch the
// file again.
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/PeakCache/PeakScanner.h"
#include "AudioFiles/PeakCache/WaveCache.h"
#include "ObjectModel/Elements/Element.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <string>
#include <ctime>
#include <unistd.h>
#include <vector>
#include <wx/init.h>

namespace {

constexpr int kRate = 48000;
constexpr int32_t kHourMs = 3600000;
constexpr uint64_t kFrames = uint64_t(kRate) * 3600;

uint64_t CurrentRate()
{
    return kRate;
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The file, written once per run: a tone whose level and pitch wander, so no point is silent.
const std::string& HourFile()
{
    static std::string path = [] {
        const char* base = getenv("TMPDIR");
        std::string folder = std::string(base && *base ? base : "/tmp") + "/qs-bench.XXXXXX";
        if (!mkdtemp(folder.data()))
            std::abort();
        std::string file = folder + "/one-hour.wav";
        FILE* out = std::fopen(file.c_str(), "wb");
        if (!out)
            std::abort();
        const uint32_t dataBytes = uint32_t(kFrames * 4);
        uint8_t header[44] = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0 };
        Put32(header + 4, 36 + dataBytes);
        Put32(header + 24, kRate);
        Put32(header + 28, kRate * 4);
        header[32] = 4;
        header[34] = 16;
        std::memcpy(header + 36, "data", 4);
        Put32(header + 40, dataBytes);
        std::fwrite(header, 1, sizeof header, out);
        std::vector<int16_t> block(2 * 65536);
        double phase = 0;
        for (uint64_t position = 0; position < kFrames; position += 65536) {
            const uint64_t n = std::min<uint64_t>(65536, kFrames - position);
            for (uint64_t i = 0; i < n; ++i) {
                const double t = double(position + i) / kRate;
                phase += 0.02 + 0.01 * std::sin(t * 0.01);
                const double level = 0.1 + 0.8 * std::fabs(std::sin(t * 0.37));
                block[2 * i] = int16_t(32767 * level * std::sin(phase));
                block[2 * i + 1] = int16_t(16000 * level * std::cos(phase * 1.5));
            }
            std::fwrite(block.data(), 4, n, out);
        }
        std::fclose(out);
        return file;
    }();
    return path;
}

__attribute__((target_clones("avx512f", "avx2", "default"))) int64_t SumSamples(const int16_t* samples, size_t n)
{
    int64_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += samples[i];
    return sum;
}

// The floor: every mapped sample of the file touched once, through the same reader and windows.
bool SumPass(int64_t& sum)
{
    AudioFile file(UString(HourFile().c_str()), 0, 2);
    uint64_t frames = 0;
    for (int64_t position = 0;;) {
        std::lock_guard<std::recursive_mutex> lock(file.GetMutex());
        uint8_t* data = nullptr;
        const uint64_t n = file.GetPointer(&data, uint64_t(1) << 20, position, true);
        if (n == 0)
            break;
        sum += SumSamples(reinterpret_cast<const int16_t*>(data), size_t(n * 2));
        frames += n;
        position += int64_t(n);
    }
    return frames == kFrames;
}

void BM_SumMappedSamples(benchmark::State& state)
{
    for (auto _ : state) {
        int64_t sum = 0;
        if (!SumPass(sum))
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFrames * 4));
}

// The scanner alone: every point of the hour at one point per millisecond in one run from a fresh
// reader, without the cache's pieces and blocks.
void BM_ScanAllPeaks(benchmark::State& state)
{
    std::vector<float> entries(3 * size_t(kHourMs));
    for (auto _ : state) {
        AudioFile reader(UString(HourFile().c_str()), 0, 2);
        PeakScanner::Job job;
        job.entries = entries.data();
        job.points = uint64_t(kHourMs);
        job.frames = kFrames;
        job.framesPerPoint = kRate / 1000.0;
        if (PeakScanner::Run(reader, job) != job.points)
            state.SkipWithError("short scan");
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFrames * 4));
}

// Hears the report of the hour's last piece.
class LastPiece : public WaveCache::Listener {
public:
    void OnPeaksReady(int32_t start, int32_t length, N::Element*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (start + length >= kHourMs) {
            m_done = true;
            m_ready.notify_all();
        }
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = false;
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_ready.wait_for(lock, std::chrono::seconds(120), [this] { return m_done; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    bool m_done = false;
};

AudioFile& PoolFile()
{
    static AudioFile* file = new AudioFile(UString(HourFile().c_str()), 0, 2);
    return *file;
}

N::Element* Cookie()
{
    static N::Element* cookie = new N::Element(UString("Region"));
    return cookie;
}

// All peaks of the hour, as a view of the whole file asks for them: 12 pieces of 5 minutes,
// each merged with the block before it, computed by the worker from a fresh reader.
void PrepareCompute(WaveCache* cache, LastPiece& listener)
{
    cache->Clear();
    cache->CloseAnyReader();
    listener.Reset();
}

bool ComputePass(WaveCache* cache, LastPiece& listener)
{
    WaveCache::PeakBuffer whole(&PoolFile(), 0, kHourMs, 0, 0.0005);
    cache->GetPeaks(&whole, Cookie());
    return listener.Wait();
}

void BM_ComputeAllPeaks(benchmark::State& state)
{
    WaveCache* cache = WaveCache::Get();
    LastPiece listener;
    for (auto _ : state) {
        state.PauseTiming();
        PrepareCompute(cache, listener);
        state.ResumeTiming();
        if (!ComputePass(cache, listener)) {
            state.SkipWithError("no report");
            break;
        }
    }
    const auto blocks = cache->GetBlocks();
    state.counters["blocks"] = double(blocks.size());
    state.counters["points"] = blocks.empty() ? 0.0 : double(blocks[0].points);
    state.SetBytesProcessed(int64_t(state.iterations() * kFrames * 4));
}

// The worker's time on a processor and waiting for one (ns), from the scheduler's statistics.
struct WorkerTimes {
    double running = 0;
    double waiting = 0;
};

WorkerTimes ReadWorkerTimes()
{
    WorkerTimes times;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return times;
    while (dirent* entry = readdir(tasks)) {
        const std::string folder = std::string("/proc/self/task/") + entry->d_name;
        char name[64] = {};
        if (FILE* comm = std::fopen((folder + "/comm").c_str(), "r")) {
            if (!std::fgets(name, sizeof name, comm))
                name[0] = 0;
            std::fclose(comm);
        }
        if (std::strncmp(name, "WaveCache", 9) != 0)
            continue;
        if (FILE* stat = std::fopen((folder + "/schedstat").c_str(), "r")) {
            if (std::fscanf(stat, "%lf %lf", &times.running, &times.waiting) != 2)
                times = WorkerTimes();
            std::fclose(stat);
        }
    }
    closedir(tasks);
    return times;
}

double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The two passes back to back in every iteration, so that both meet the same load on a shared
// machine; the counters give the median of the iterations' ratios.
void BM_PeaksOverFloor(benchmark::State& state)
{
    WaveCache* cache = WaveCache::Get();
    LastPiece listener;
    std::vector<double> ratios, floors, peaks, running, waiting, floorCpu, cpuRatios;
    for (auto _ : state) {
        int64_t sum = 0;
        const double c0 = ThreadCpuMs();
        auto t0 = std::chrono::steady_clock::now();
        const bool summed = SumPass(sum);
        auto t1 = std::chrono::steady_clock::now();
        const double c1 = ThreadCpuMs();
        PrepareCompute(cache, listener);
        const WorkerTimes before = ReadWorkerTimes();
        auto t2 = std::chrono::steady_clock::now();
        const bool computed = ComputePass(cache, listener);
        auto t3 = std::chrono::steady_clock::now();
        const WorkerTimes after = ReadWorkerTimes();
        running.push_back((after.running - before.running) / 1e6);
        waiting.push_back((after.waiting - before.waiting) / 1e6);
        if (!summed || !computed) {
            state.SkipWithError("short pass");
            break;
        }
        benchmark::DoNotOptimize(sum);
        const double floor = std::chrono::duration<double, std::milli>(t1 - t0).count();
        const double peak = std::chrono::duration<double, std::milli>(t3 - t2).count();
        floors.push_back(floor);
        peaks.push_back(peak);
        ratios.push_back(peak / floor);
        floorCpu.push_back(c1 - c0);
        cpuRatios.push_back(running.back() / (c1 - c0));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["floor_ms"] = median(floors);
    state.counters["peaks_ms"] = median(peaks);
    state.counters["ratio"] = median(ratios);
    // The worker runs at a background priority: time it waited for a processor is load from
    // elsewhere, not work of its own.
    state.counters["worker_run_ms"] = median(running);
    state.counters["worker_wait_ms"] = median(waiting);
    // The same ratio in processor time, which a loaded machine leaves as it is: the worker's
    // time on a processor against the floor's thread's.
    state.counters["floor_cpu_ms"] = median(floorCpu);
    state.counters["cpu_ratio"] = median(cpuRatios);
}

// Views of the hour at the zoom levels blocks serve: from one point per millisecond (a view
// without copying) to a whole hour across a screen. None may read the file or queue a request.
void BM_ViewOfTheHour(benchmark::State& state)
{
    const double ratio = double(state.range(0)) / 1e6;
    const int32_t length = state.range(1) ? int32_t(state.range(1)) : kHourMs;
    WaveCache* cache = WaveCache::Get();
    if (cache->GetBlocks().empty()) {
        state.SkipWithError("no peaks computed");
        return;
    }
    cache->CloseAnyReader();
    int points = 0;
    for (auto _ : state) {
        WaveCache::PeakBuffer view(&PoolFile(), kHourMs - length, length, 0, ratio);
        points = cache->GetPeaks(&view, Cookie());
        benchmark::DoNotOptimize(view.GetEntries());
    }
    if (points <= 0 || !cache->GetPendingRequests().empty() || cache->CloseAnyReader())
        state.SkipWithError("the view touched the file");
    state.counters["points"] = points;
}

} // namespace

BENCHMARK(BM_SumMappedSamples)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }); // the floor
BENCHMARK(BM_ScanAllPeaks)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
BENCHMARK(BM_ComputeAllPeaks)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
BENCHMARK(BM_PeaksOverFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);
// Ratio in points per second of audio (millionths of points per ms), span in ms (0 = the hour).
BENCHMARK(BM_ViewOfTheHour)
    ->Unit(benchmark::kMicrosecond)
    ->Args({ 1000000, 60000 }) // one point per ms, a minute: a view into the block
    ->Args({ 100000, 0 }) // 10 ms a point over the hour
    ->Args({ 10000, 0 })
    ->Args({ 1000, 0 })
    ->Args({ 555, 0 }) // the hour on a 2000-pixel screen
    ->Args({ 50, 0 });

int main(int argc, char** argv)
{
    wxInitializer wx;
    GetAudioFileHooks().GetCurrentSampleRate = CurrentRate;
    benchmark::Initialize(&argc, argv);
    HourFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WaveCache::Destroy();
    const std::string& path = HourFile();
    std::remove(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
    return 0;
}
