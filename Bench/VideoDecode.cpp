// Frames per second of the video player's decode-and-scale path (VideoDecoder reading frame after
// frame as RGB at the pane's size) against a bare libavformat, libavcodec and libswscale loop over
// the same file to the same size, with the same decoder threads and scaler. The input is a 10 s
// 1280 x 720, 25 fps H.264 testsrc video that ffmpeg makes in a private folder, removed after the
// run. Both sides open the file inside the timed loop, and both outputs are checked to agree.
#include "Platform/VideoDecoder.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Times two ways of turning one clip into RGB frames and prints how they compare. main has the
// clip made, runs each path once and compares frame count, last timestamp and a byte sum, and goes
// on to the timed runs only if all three match. The paths share nothing but the clip's path and
// the output size, and each run builds its decoder afresh, so opening costs count on both sides.
// The clip and its folder are removed whether or not the paths agreed.
constexpr int kWidth = 640;
constexpr int kHeight = 360;

std::string g_folder;
std::string g_path;

// Runs ffmpeg in a child process and waits for it; true only if it exited normally with status 0.
// Sets g_folder and g_path, which both paths and main's cleanup read.
bool MakeVideo()
{
    // mkdtemp replaces the X's in place, so this has to be a writable array.
    char folder[] = "/tmp/qs-bench-video-XXXXXX";
    if (!mkdtemp(folder))
        return false;
    g_folder = folder;
    g_path = g_folder + "/clip.mp4";
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "wb", stderr))
            _exit(127);
        // 10 s at 25 fps gives the 250 frames main expects. execlp returns only when it fails;
        // _exit then ends the child without flushing stdio buffers copied from the parent.
        execlp("ffmpeg", "ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
            "testsrc=duration=10:size=1280x720:rate=25", "-c:v", "libx264", "-preset", "veryfast", "-g", "50",
            "-pix_fmt", "yuv420p", g_path.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    // A failed fork gives -1, and the pid test stops that from reaching waitpid, where -1 means
    // any child.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Result {
    int frames = 0;
    int lastTime = -1;
    uint64_t sum = 0; // of the last frame's bytes
};

// Samples every 61st byte: 11,332 of the 691,200 in a 640 x 360 RGB frame. As 61 is not a multiple
// of 3, the samples take in all three colour channels.
uint64_t Sum(const uint8_t* data, size_t size)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < size; i += 61)
        sum += data[i];
    return sum;
}

// A failed open returns the default Result, whose 0 frames fail main's check.
Result RunPlayerPath()
{
    Result result;
    VideoDecoder decoder;
    if (!decoder.Open(UString(g_path.c_str())))
        return result;
    VideoFrame frame;
    while (decoder.ReadFrame(frame, kWidth, kHeight)) {
        ++result.frames;
        result.lastTime = frame.timeMs;
    }
    result.sum = Sum(frame.rgb.data(), frame.rgb.size());
    return result;
}

Result RunBareLoop()
{
    Result result;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, g_path.c_str(), nullptr, nullptr) < 0)
        return result;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        avformat_close_input(&format);
        return result;
    }
    AVStream* stream = format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    decoder->pkt_timebase = stream->time_base;
    // Zero lets libavcodec choose the number of threads.
    decoder->thread_count = 0;
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    uint8_t* planes[4] = { rgb.data(), nullptr, nullptr, nullptr };
    const int strides[4] = { kWidth * 3, 0, 0, 0 };
    // One packet may yield no frame or several, so this takes frames until the decoder wants more
    // input or has ended. Each frame overwrites rgb, which leaves the last one for the sum.
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            // Returns the same context while sizes and format stay the same, so the scaler is set
            // up once for a uniform clip.
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                kWidth, kHeight, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            ++result.frames;
            // Converts stream time units to milliseconds: in a clip starting at 0, the 250th frame
            // falls at 249 x 40 = 9960 ms.
            result.lastTime
                = int(av_rescale_q(frame->best_effort_timestamp, stream->time_base, AVRational { 1, 1000 }));
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0)
            drain();
        av_packet_unref(packet);
    }
    // A null packet marks the end of input and makes the decoder hand over frames it still holds
    // for reordering or threading. Without it the count could fall short of 250.
    avcodec_send_packet(decoder, nullptr);
    drain();
    result.sum = Sum(rgb.data(), rgb.size());
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return result;
}

// kIsRate divides the total by the elapsed time: 2500 frames in 2 s show as 1250 fps.
void Report(benchmark::State& state, int64_t frames)
{
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void BM_VideoFrames_Player(benchmark::State& state)
{
    int64_t frames = 0;
    for (auto _ : state) {
        const Result r = RunPlayerPath();
        benchmark::DoNotOptimize(r.sum);
        frames += r.frames;
    }
    Report(state, frames);
}

void BM_VideoFrames_BareFFmpeg(benchmark::State& state)
{
    int64_t frames = 0;
    for (auto _ : state) {
        const Result r = RunBareLoop();
        benchmark::DoNotOptimize(r.sum);
        frames += r.frames;
    }
    Report(state, frames);
}

// Wall time is measured because decoder threads work outside the calling thread. These settings
// also become part of the benchmark's name, so main's "/min_time:3.000/real_time" must change with
// them.
BENCHMARK(BM_VideoFrames_Player)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_VideoFrames_BareFFmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!MakeVideo()) {
        std::fprintf(stderr, "ffmpeg could not make the test video\n");
        return 1;
    }
    const Result ours = RunPlayerPath();
    const Result bare = RunBareLoop();
    int status = 0;
    if (ours.frames != 250 || ours.frames != bare.frames || ours.lastTime != bare.lastTime
        || ours.sum != bare.sum) {
        std::fprintf(stderr,
            "The two paths disagree: %d frames to %d ms (sum %llu) against %d to %d ms (sum %llu)\n",
            ours.frames, ours.lastTime, (unsigned long long)ours.sum, bare.frames, bare.lastTime,
            (unsigned long long)bare.sum);
        status = 1;
    } else {
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        // The bare loop's time over ours: the share of its frame rate that the player's path keeps.
        // With repetitions the medians are compared.
        const std::string run = "/min_time:3.000/real_time";
        // A positive median time tells that the run had repetitions; otherwise the plain names are
        // looked up.
        const std::string median
            = reporter.Time("BM_VideoFrames_Player" + run + "_median") > 0 ? "_median" : "";
        reporter.PrintRatio("Player's decode and scale against the bare loop (goal 0.9 or more)",
            "BM_VideoFrames_BareFFmpeg" + run + median, "BM_VideoFrames_Player" + run + median);
    }
    // rmdir removes only an empty folder, so the clip goes first.
    std::remove(g_path.c_str());
    rmdir(g_folder.c_str());
    benchmark::Shutdown();
    return status;
}
