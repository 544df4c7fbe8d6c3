// Test videos made by the ffmpeg program (testsrc pictures, optionally a sine sound track) and
// ffmpeg's own frame at a time, scaled, to compare decoded pictures against.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace TestVideo {

// Runs a program by argument vector; its exit status, -1 when it could not run.
inline int Run(const std::vector<std::string>& args, const std::string& output = std::string())
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (!output.empty()) {
            if (FILE* f = std::freopen(output.c_str(), "wb", stdout))
                (void)f;
        }
        if (FILE* f = std::freopen("/dev/null", "wb", stderr))
            (void)f;
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An H.264 video of testsrc pictures, seconds long; with a sine sound track when sound.
inline bool Make(
    const std::string& path, int seconds, int width = 320, int height = 240, int rate = 25, bool sound = true)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::vector<std::string> args { "ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
        "testsrc=duration=" + std::to_string(seconds) + ":size=" + size + ":rate=" + std::to_string(rate) };
    if (sound) {
        args.insert(args.end(),
            { "-f", "lavfi", "-i", "sine=frequency=440:duration=" + std::to_string(seconds), "-c:a", "aac",
                "-b:a", "64k" });
    }
    args.insert(
        args.end(), { "-c:v", "libx264", "-preset", "veryfast", "-g", "50", "-pix_fmt", "yuv420p", path });
    return Run(args) == 0;
}

// ffmpeg's own picture of the frame shown at seconds, scaled to width x height, as packed RGB.
inline std::vector<uint8_t> Frame(
    const std::string& path, double seconds, int width, int height, const std::string& scratch)
{
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", seconds);
    const std::string size = std::to_string(width) + ":" + std::to_string(height);
    if (Run({ "ffmpeg", "-nostdin", "-y", "-ss", at, "-i", path, "-frames:v", "1", "-vf",
            "scale=" + size + ":flags=bilinear", "-f", "rawvideo", "-pix_fmt", "rgb24", scratch })
        != 0)
        return {};
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(scratch.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(uint8_t(c));
        std::fclose(f);
    }
    std::remove(scratch.c_str());
    return bytes.size() == size_t(width) * size_t(height) * 3 ? bytes : std::vector<uint8_t>();
}

// Root mean square difference of two pictures of the same size, in 0..255; 255 when they differ
// in size.
inline double Rmse(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 255;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    return std::sqrt(sum / double(a.size()));
}

} // namespace TestVideo
