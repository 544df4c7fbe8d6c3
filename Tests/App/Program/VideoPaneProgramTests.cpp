// The video pane in the real program, against a private PulseAudio server so that the transport
// runs in real time: a testsrc video with a sine sound, opened as a document, is the session's
// video (its sound a track) and shows in the "Video" pane (Ctrl+Alt+V); stopped at 4.0 s typed into the
// transport's time counter, the pane's picture is ffmpeg's own frame at 4.0 s scaled to the same size and not
// the one at 2.0 s; while playing, two screenshots taken about 1 s apart show frames about as
// far apart; the track view's video strip shows thumbnails of the video.
#include "PrivatePulse.h"
#include "ProgramRun.h"
#include "Support/TestVideo.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The picture size of the 16:9 test video; in the pane of 400 x 300 it fills the width, with
// bands of the pane's background above and below.
constexpr int kVideoWidth = 320;
constexpr int kVideoHeight = 180;

bool Have(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

wxColour At(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

bool Close(const wxColour& a, const wxColour& b, int tolerance = 6)
{
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance
        && std::abs(a.Blue() - b.Blue()) <= tolerance;
}

class VideoPaneProgram : public testing::Test {
protected:
    void SetUp() override
    {
        if (!Have("pulseaudio") || !Have("pactl") || !Have("ffmpeg"))
            GTEST_SKIP() << "pulseaudio, pactl and ffmpeg are needed";
        pulse = std::make_unique<PrivatePulse>(run.Folder().File("pulse"));
        ASSERT_TRUE(pulse->Ready()) << pulse->Log();
        std::ofstream(run.Folder().File(".asoundrc"))
            << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
        run.SetEnv("PULSE_SERVER", pulse->Server().c_str());
        run.SetEnv("JACK_NO_START_SERVER", "1");
        video = run.Folder().File("clip.mp4");
        ASSERT_TRUE(TestVideo::Make(video, 10, kVideoWidth, kVideoHeight, 25, true));
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
    }

    // The clip opened as a document: its sound becomes a track and the clip the session's video.
    bool OpenVideo()
    {
        if (!run.Start({ video }))
            return false;
        int w = 0, h = 0;
        return ProgramRun::WaitUntil(
            [&] { return run.WindowGeometry("Quillstone PRO", x, y, w, h) && w > 0; }, 30000);
    }
    void Keys(const std::string& keys) { run.Tool("xdotool key --delay 60 " + keys); }
    void PointAtTracks()
    {
        run.Tool("xdotool mousemove " + std::to_string(x + 700) + " " + std::to_string(y + 450));
    }

    wxImage Grab()
    {
        const std::string file = run.Folder().File("screen.png");
        std::remove(file.c_str());
        grabbedAt = std::chrono::steady_clock::now();
        run.Tool("import -window root '" + file + "' 2>/dev/null");
        grabbedUntil = std::chrono::steady_clock::now();
        wxImage image;
        if (std::ifstream(file).good())
            image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
        if (const char* keep = getenv("QS_KEEP_SCREENSHOTS"))
            image.SaveFile(
                wxString::FromUTF8(std::string(keep) + "/video-" + std::to_string(++shots) + ".png"));
        return image;
    }

    // The picture in the "Video" window of a screenshot: the window's frame colour is skipped
    // from its left and right edges, the pane's background found above and below the centre.
    wxRect FindPicture(const wxImage& screen)
    {
        int wx = 0, wy = 0, ww = 0, wh = 0;
        if (!screen.IsOk() || !run.WindowGeometry("^Video$", wx, wy, ww, wh) || ww < 50 || wh < 50)
            return wxRect();
        const int cy = wy + wh / 2 + 8;
        const wxColour frame = At(screen, wx + 1, cy);
        int left = wx, right = wx + ww - 1;
        while (left < right && Close(At(screen, left, cy), frame, 2))
            ++left;
        while (right > left && Close(At(screen, right, cy), frame, 2))
            --right;
        const int width = right - left + 1;
        const int height = int(std::lround(double(width) * kVideoHeight / kVideoWidth));
        // The band below the picture has the pane's background, the colour just above the
        // window's bottom border.
        int bottom = wy + wh - 1;
        while (bottom > wy && Close(At(screen, left + width / 2, bottom), frame, 2))
            --bottom;
        const wxColour background = At(screen, left + width / 2, bottom);
        int edge = bottom;
        while (edge > wy && Close(At(screen, left + width / 2, edge), background, 2)
            && Close(At(screen, left + 3, edge), background, 2))
            --edge;
        return wxRect(left, edge - height + 1, width, height);
    }
    // How many pixels of the track view's top part, right of the headers, are strongly
    // coloured, as testsrc's pictures are and the view itself is not.
    int ColouredInStrip(const wxImage& screen) const
    {
        int count = 0;
        for (int py = y + 40; py < y + 250 && py < screen.GetHeight(); ++py)
            for (int px = x + 150; px < x + 1100 && px < screen.GetWidth(); ++px) {
                const wxColour c = At(screen, px, py);
                const int high = std::max({ c.Red(), c.Green(), c.Blue() });
                const int low = std::min({ c.Red(), c.Green(), c.Blue() });
                count += high - low > 100 ? 1 : 0;
            }
        return count;
    }
    static std::vector<uint8_t> Pixels(const wxImage& screen, const wxRect& rect)
    {
        const wxImage part = screen.GetSubImage(rect);
        return std::vector<uint8_t>(part.GetData(), part.GetData() + size_t(rect.width) * rect.height * 3);
    }

    // Every frame of the clip at size, from ffmpeg, in order (25 a second).
    std::vector<std::vector<uint8_t>> AllFrames(const wxSize& size)
    {
        const std::string file = run.Folder().File("frames.rgb");
        TestVideo::Run({ "ffmpeg", "-nostdin", "-y", "-i", video, "-vf",
            "scale=" + std::to_string(size.x) + ":" + std::to_string(size.y) + ":flags=bilinear", "-f",
            "rawvideo", "-pix_fmt", "rgb24", file });
        const std::string bytes = ProgramRun::ReadFile(file);
        std::remove(file.c_str());
        const size_t one = size_t(size.x) * size.y * 3;
        std::vector<std::vector<uint8_t>> frames;
        for (size_t at = 0; one > 0 && at + one <= bytes.size(); at += one)
            frames.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + one));
        return frames;
    }
    // The time (ms) of the frame that matches the picture best, and its difference.
    static int BestFrame(
        const std::vector<std::vector<uint8_t>>& frames, const std::vector<uint8_t>& picture, double* rmse)
    {
        int best = -1;
        double lowest = 1e9;
        for (size_t i = 0; i < frames.size(); ++i) {
            const double d = TestVideo::Rmse(frames[i], picture);
            if (d < lowest) {
                lowest = d;
                best = int(i);
            }
        }
        *rmse = lowest;
        return best * 40;
    }

    ProgramRun run;
    std::unique_ptr<PrivatePulse> pulse;
    std::string video;
    int x = 0, y = 0;
    int shots = 0;
    // When the last screenshot was asked for and when it was written: the picture was taken
    // somewhere between.
    std::chrono::steady_clock::time_point grabbedAt, grabbedUntil;
};

TEST_F(VideoPaneProgram, ThePaneShowsTheFrameOfTheTransportStoppedAndPlaying)
{
    ASSERT_TRUE(OpenVideo()) << run.Output();
    PointAtTracks();
    // No thumbnails before the pane opens the player.
    EXPECT_LT(ColouredInStrip(Grab()), 100);
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            Keys("ctrl+alt+v");
            return run.WaitForWindow("Video", 3000);
        },
        20000))
        << run.Output();
    // The pane floats over the strip's first cell: it moves down, away from the tracks.
    const std::string pane = run.Tool("xdotool search --onlyvisible --name '^Video$' | head -1");
    run.Tool("xdotool windowmove " + pane.substr(0, pane.find('\n')) + " " + std::to_string(x + 850) + " "
        + std::to_string(y + 560));
    PointAtTracks();

    // The strip shows the first thumbnail (the video's 10 s fill its first cell at this zoom).
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return ColouredInStrip(Grab()) > 3000; }, 30000)) << run.Output();

    // Stopped at 4.0 s, typed into the counter.
    Keys("alt+g");
    Keys("0 0 0 4 0 0 0 Return");
    wxRect picture;
    std::vector<std::vector<uint8_t>> frames;
    double rmse = 255;
    int shown = -1;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            const wxImage screen = Grab();
            picture = FindPicture(screen);
            if (picture.width < 100 || picture.height < 50)
                return false;
            if (frames.empty() || frames.front().size() != size_t(picture.width) * picture.height * 3)
                frames = AllFrames(picture.GetSize());
            shown = BestFrame(frames, Pixels(screen, picture), &rmse);
            return shown == 4000 && rmse < 10;
        },
        30000))
        << "picture " << picture.x << "," << picture.y << " " << picture.width << "x" << picture.height
        << ": frame " << shown << " at RMSE " << rmse << "\n"
        << run.Output();
    EXPECT_EQ(frames.size(), 250u);
    EXPECT_EQ(picture.width, 400);
    const std::vector<uint8_t> stopped = Pixels(Grab(), picture);
    EXPECT_LT(TestVideo::Rmse(stopped, frames[100]), 10.0);
    EXPECT_GT(TestVideo::Rmse(stopped, frames[50]), 20.0) << "the frame at 2.0 s looks the same";

    // Playing from there: screenshots taken over two seconds show frames as far apart as they are.
    Keys("space");
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] { return BestFrame(frames, Pixels(Grab(), picture), &rmse) > 4200; }, 20000))
        << run.Output();
    struct Sample {
        std::chrono::steady_clock::time_point at, until;
        int frame;
    };
    std::vector<Sample> samples;
    const auto start = std::chrono::steady_clock::now();
    // Two seconds, and on until four screenshots while the clip lasts: one grab can take seconds
    // on a loaded machine (longer than all of that at times), so two are taken in any case.
    auto sampling = [&] {
        const auto spent = std::chrono::steady_clock::now() - start;
        return spent < std::chrono::milliseconds(2000) || (samples.size() < 4 && spent < std::chrono::seconds(6))
            || (samples.size() < 2 && spent < std::chrono::seconds(30));
    };
    while (sampling()) {
        const wxImage screen = Grab();
        const int frame = BestFrame(frames, Pixels(screen, picture), &rmse);
        EXPECT_LT(rmse, 12.0) << "frame at " << frame << " ms";
        samples.push_back({ grabbedAt, grabbedUntil, frame });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // It moves on: a later screenshot shows a frame at least two on from the first sample's, or the
    // clip's last frame (a loaded machine's slow grabs can reach the end first). The sound can
    // stall for all of the samples' seconds, so the wait goes on while the picture moves, up to
    // 20 s without a new frame.
    const int lastFrame = (int(frames.size()) - 1) * 40;
    int later = -1;
    const bool movedOn = !samples.empty()
        && ProgramRun::WaitWhileMoving(
            [&, seen = -1](bool& moved) mutable {
                later = BestFrame(frames, Pixels(Grab(), picture), &rmse);
                moved = later > seen;
                seen = std::max(seen, later);
                return later >= std::min(samples.front().frame + 80, lastFrame);
            },
            20000);
    Keys("space");
    const auto ms = [](std::chrono::steady_clock::duration d) {
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    // Each screenshot was taken somewhere inside its own grab. The picture is never further on
    // than the time between two screenshots, give or take the frames shown (40 ms each) and a
    // repaint on either side. It follows the transport's clock, not the wall's: on a loaded machine the sound itself can stall for
    // seconds, and the picture waits for it, stepping back to the clock's frame once it drifts
    // too far, so neither a lower bound in wall time nor an order between two screenshots holds.
    ASSERT_GE(samples.size(), 2u);
    for (size_t i = 0; i < samples.size(); ++i)
        for (size_t j = i + 1; j < samples.size(); ++j) {
            const int most = ms(samples[j].until - samples[i].at);
            EXPECT_LE(samples[j].frame - samples[i].frame, most + 200)
                << "frames at " << samples[i].frame << " and " << samples[j].frame << " ms, screenshots at most "
                << most << " ms apart";
        }
    EXPECT_TRUE(movedOn) << "frames at " << samples.front().frame << " and " << later << " ms";

    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

} // namespace
