// The MP4 import at another session rate: a 48 kHz 16-bit QuickTime file made by ffmpeg goes
// through the resampler that this library installs for the import, into a 44.1 kHz WAV file.
#include "AudioFiles/Codecs/Mp4/MP4Import.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Tasks/TaskManager.h"
#include "SampleRateScope.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Collects the standard output until the command closes it. The exit status is not looked at, so a
// failed command shows only as short or empty output.
std::string Run(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char block[4096];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, p)) > 0)
            out.append(block, n);
        ::pclose(p);
    }
    return out;
}

// Decodes the first audio stream to interleaved 16-bit samples at the given rate. The bytes are
// little-endian and copied as they are, which suits a little-endian host; an odd last byte would
// be dropped.
std::vector<int16_t> Samples(const std::string& path, const char* rate)
{
    const std::string raw = Run("ffmpeg -nostdin -loglevel error -i '" + path + "' -map 0:a:0 -ar " + rate
        + " -f s16le -acodec pcm_s16le - 2>/dev/null");
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

} // namespace

TEST(MP4ImportResampler, ImportsIntoASessionAtAnotherRate)
{
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is needed";
    TempDir dir;
    SampleRateScope rate(44100);
    ASSERT_TRUE(GetMP4ImportHooks().CreateConverter);
    for (const char* codec : { "pcm_s16be", "pcm_s16le" }) {
        const std::string path = dir.File(std::string(codec) + ".mov");
        // Two seconds at 48 kHz with another tone and level on each side, so swapped or mixed
        // channels would show.
        ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                  "aevalsrc='0.5*sin(2*PI*440*t)|0.25*sin(2*PI*1000*t)':s=48000:d=2 -ac 2 -c:a "
                                  + std::string(codec) + " '" + path + "'")
                                  .c_str()),
            0);
        auto* import = new MP4Import(UString(path.c_str()));
        int channels = 0, tracks = 0;
        const uint64_t frames = import->GetFormat(UString(), &channels, &tracks);
        // The count is in frames of the session, not of the file: 2 s are 96000 frames at 48 kHz
        // but 88200 at 44.1 kHz.
        ASSERT_EQ(frames, 88200u);
        const std::string target = dir.File(std::string(codec) + ".wav");
        N::Ref<AudioFile> output(new AudioFile(UString(target.c_str()), frames, false, 2, 44100, 2));
        ASSERT_TRUE(output->IsOK());
        import->Decode(UString(path.c_str()), output.get(), nullptr, frames);
        // The import finishes through the task manager, so the target is read only once its queue
        // is empty. The wait is about 5 s at most.
        for (int i = 0; i < 500 && !TaskManager::Get()->IsEmpty(); ++i)
            wxMilliSleep(10);
        ASSERT_TRUE(TaskManager::Get()->IsEmpty());

        // Against ffmpeg's own conversion of the same file: the same tones at the same times.
        const std::vector<int16_t> ours = Samples(target, "44100");
        const std::vector<int16_t> reference = Samples(path, "44100");
        ASSERT_EQ(ours.size(), 2u * 88200) << codec;
        // The loop below indexes both arrays by the size of ours, so they have to be equally long.
        ASSERT_EQ(reference.size(), ours.size());
        int worst = 0;
        // Leaves out 1000 frames at each end, about 23 ms, where two resamplers may treat the
        // edges differently. The limit of 200 also checks timing: the 440 Hz tone changes by up to
        // about 1027 from one frame to the next, so a shift of one frame would fail.
        for (size_t i = 2 * 1000; i < ours.size() - 2 * 1000; ++i)
            worst = std::max(worst, std::abs(int(ours[i]) - int(reference[i])));
        EXPECT_LT(worst, 200) << codec;
    }
}
