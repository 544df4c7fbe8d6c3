// CoreAudioDecoder: files that ffmpeg wrote import at the session rate as ffmpeg decodes them, by
// path and from a stream; the first two channels of a 5.1 source; the running gain over a float
// source above full scale; and sources it must leave to other decoders.
#include "AudioFiles/Codecs/CoreAudio/CoreAudioDecoder.h"
#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Tasks/TaskManager.h"
#include "Support/TempDir.h"
#include "NearestResampler.h"
#include "WavTestSupport.h"

#include <gtest/gtest.h>
#include <wx/wfstream.h>

#include <cmath>
#include <cstring>

using namespace WavTest;

namespace {

// The walk starts at byte 12, after the RIFF size and the WAVE mark, and steps from chunk to chunk
// until it meets "data". A size that runs past the end of the file is cut to the bytes that are
// there, and a file with no data chunk gives an empty result, so callers must compare sizes before
// they compare samples.
Bytes WavData(const std::string& path)
{
    const Bytes wav = ReadFile(path);
    for (size_t at = 12; at + 8 <= wav.size();) {
        const uint32_t size = Get32(wav, at + 4);
        if (Id(wav, at) == "data")
            return Bytes(wav.begin() + long(at + 8), wav.begin() + long(std::min<size_t>(wav.size(), at + 8 + size)));
        // Chunks start at even offsets, so an odd size is followed by one pad byte: a chunk of 5
        // bytes takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return {};
}

// The index counts single samples, not frames, so channel c of frame i in a stereo file is i * 2 +
// c. No bounds are checked; the callers size their loops from the data first.
int32_t Sample(const Bytes& data, size_t index, int width)
{
    const uint8_t* p = data.data() + index * size_t(width);
    if (width == 2)
        return int16_t(uint16_t(p[0] | p[1] << 8));
    // The three bytes go into the top of a 32-bit word, and the signed shift back by 8 carries the
    // sign down: FF FF FF becomes 0xFFFFFF00 and then -1.
    return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
}

// Renders one second of generated sound through ffmpeg; in the source expression each part between
// bars is one channel. Error output is folded into the captured text, so an empty text means that
// the command had nothing to complain about, and a failure prints ffmpeg's own message.
std::string Make(TempDir& dir, const std::string& name, const std::string& options, const char* source
    = "aevalsrc=0.5*sin(2*PI*440*t)|0.25*sin(2*PI*660*t):s=44100")
{
    const std::string path = dir.File(name);
    const std::string made = RunCommand(
        "ffmpeg -nostdin -v error -y -f lavfi -i \"" + std::string(source) + "\" -t 1 " + options + " '" + path + "' 2>&1");
    EXPECT_EQ(made, "") << name;
    return path;
}

// What one import gave: info is as Open left it, and data is filled only when opened is true.
struct Imported {
    DecoderInfo info;
    Bytes data;
    bool opened = false;
};

// Opens a source through the platform slot, by path or (stream) from a file stream, and
// decodes it into a new file of width bytes a sample at rate.
Imported Import(TempDir& dir, const std::string& path, uint64_t rate, int width = 2, bool stream = false)
{
    Imported result;
    std::unique_ptr<wxInputStream> input;
    if (stream)
        input = std::make_unique<wxFileInputStream>(wxString::FromUTF8(path));
    // The source gets the address of the unique_ptr and not the bare stream, so a decoder is able
    // to take the stream over. By path the pointer is null.
    std::unique_ptr<AudioDecoder> decoder(
        GetDecoderRegistry().platform(DecoderSource { UString(path.c_str()), stream ? &input : nullptr }));
    result.opened = decoder->Open(result.info);
    if (!result.opened)
        return result;
    const std::string target = dir.File("out.wav");
    auto* output = new AudioFile(
        UString(target.c_str()), result.info.frames, false, uint32_t(result.info.channels), rate, uint32_t(width));
    // Decoding goes on in tasks after Start returns. The reference held here, the decoder and the
    // stream are all given up before the wait, so the import must not depend on the caller keeping
    // them, and the target is read only once WaitForTasks has returned.
    EXPECT_TRUE(decoder->Start(output, nullptr, result.info.frames));
    output->Release();
    decoder.reset();
    input.reset();
    WaitForTasks();
    result.data = WavData(target);
    return result;
}

// ffmpeg's own decoding of the file at the rate, as 16-bit samples of the channels.
std::vector<int16_t> Reference(const std::string& path, uint64_t rate, int channels)
{
    const Bytes bytes = ReadFileOf("ffmpeg -nostdin -v error -i '" + path + "' -ar " + std::to_string(rate) + " -ac "
        + std::to_string(channels) + " -f s16le -");
    // ffmpeg writes raw little-endian 16-bit samples with no header, so the byte count halves to
    // the sample count and the bytes are copied over unchanged.
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// Energy of the reference over energy of the difference, in decibels, across the length both have.
// Samples are paired by index, so a shift in time counts as noise: one frame of delay in the
// default tones at 44100 Hz already brings the result down to about 23 dB.
double SnrDb(const Bytes& ours, const std::vector<int16_t>& theirs)
{
    double signal = 0, noise = 0;
    const size_t n = std::min(ours.size() / 2, theirs.size());
    for (size_t i = 0; i < n; ++i) {
        const double r = theirs[i], d = Sample(ours, i, 2);
        signal += r * r;
        noise += (r - d) * (r - d);
    }
    // The floor keeps the division defined when both decodings are identical; the result is then
    // very large and passes a lower bound.
    return 10 * std::log10(signal / std::max(noise, 1e-9));
}

} // namespace

// Decodes each source at its own rate of 44100 and at 48000, so both the plain path and the rate
// conversion are held against ffmpeg's output.
TEST(CoreAudioDecoder, ImportsFilesOfFfmpegAtTheSessionRate)
{
    if (!HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    const struct {
        const char* name;
        const char* options;
        bool stream;
    } cases[] = {
        { "tone.mp3", "-c:a libmp3lame -b:a 192k", false },
        { "stream.mp3", "-c:a libmp3lame -b:a 192k", true },
        { "tone.m4a", "-c:a aac -b:a 192k", false },
        { "tone.ogg", "-c:a libvorbis -q:a 6", false },
        { "tone.caf", "-c:a pcm_s16le", false },
        { "tone.flac", "-c:a flac", false },
        { "stream.flac", "-c:a flac", true },
    };
    const std::string encoders = RunCommand("ffmpeg -hide_banner -encoders 2>/dev/null");
    for (const auto& c : cases) {
        // Cuts the encoder's name out of the options: it starts after the five characters of "-c:a
        // " and ends at the next space. For "-c:a flac" there is no next space, and the huge count
        // that results makes substr take the rest.
        const std::string codec = std::string(c.options).substr(5, std::string(c.options).find(' ', 5) - 5);
        // The spaces around the name keep it from matching inside a longer one. An encoder that
        // this ffmpeg lacks skips its case and does not fail the test.
        if (encoders.find(" " + codec + " ") == std::string::npos)
            continue;
        const std::string path = Make(dir, c.name, c.options);
        for (uint64_t rate : { uint64_t(44100), uint64_t(48000) }) {
            RateScope scope(rate);
            const Imported got = Import(dir, path, rate, 2, c.stream);
            ASSERT_TRUE(got.opened) << c.name;
            EXPECT_EQ(got.info.channels, 2) << c.name;
            // One second at the session rate, give or take the coder's padding.
            EXPECT_NEAR(double(got.info.frames), double(rate), double(rate) * 0.06) << c.name << " " << rate;
            const std::vector<int16_t> theirs = Reference(path, rate, 2);
            // Four bytes make a 16-bit stereo frame, and two reference samples make one, so both
            // sides are frame counts; they may differ by 64 frames at most.
            EXPECT_NEAR(double(got.data.size() / 4), double(theirs.size() / 2), 64) << c.name << " " << rate;
            // 60 dB means that the difference holds less than a millionth of the signal's energy.
            EXPECT_GT(SnrDb(got.data, theirs), 60) << c.name << " " << rate;
        }
    }
}

// The source already has the session rate, so nothing is resampled and the samples can be compared
// for equality. Each of the six channels has its own frequency and level, so a downmix or a wrong
// channel order would show at once.
TEST(CoreAudioDecoder, IntegerSourcesAreCopiedExactlyAndFiveOneGivesItsFirstTwoChannels)
{
    if (!HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    RateScope scope(48000);
    const std::string path = Make(dir, "surround.flac", "-c:a flac -sample_fmt s16 -ar 48000",
        "aevalsrc=0.5*sin(2*PI*300*t)|0.4*sin(2*PI*500*t)|0.3*sin(2*PI*700*t)|0.2*sin(2*PI*900*t)|"
        "0.1*sin(2*PI*1100*t)|0.05*sin(2*PI*1300*t):s=48000:c=5.1");
    // No channel count is given here, so ffmpeg keeps all six channels: 12 bytes a frame, of which
    // the import must keep the first two samples.
    const Bytes all = ReadFileOf("ffmpeg -nostdin -v error -i '" + path + "' -f s16le -");
    for (int width : { 2, 3 }) {
        const Imported got = Import(dir, path, 48000, width);
        ASSERT_TRUE(got.opened);
        EXPECT_EQ(got.info.channels, 2);
        const size_t frames = all.size() / 12;
        ASSERT_EQ(got.data.size(), frames * 2 * size_t(width));
        for (size_t i = 0; i < frames; ++i)
            for (size_t c = 0; c < 2; ++c) {
                // In a 24-bit target a 16-bit sample moves up by eight bits, so 1000 must come out
                // as 256000.
                const int32_t want = Sample(all, i * 6 + c, 2) * (width == 3 ? 256 : 1);
                ASSERT_EQ(Sample(got.data, i * 2 + c, width), want) << i << " " << c << " width " << width;
            }
    }
}

// A sample beyond full scale is itself clipped, and the samples after it are scaled down. The
// loudest sample here is 2.0, so the gain falls once, to 0.5, and the later peaks of 1.6 come out
// at 0.8 and not clipped.
TEST(CoreAudioDecoder, AFloatSourceAboveFullScaleIsNotClippedPastItsFirstLoudSample)
{
    if (!HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    RateScope scope(44100);
    // Mono float samples: a ramp to 0.5, then 2.0 at sample 1000, then values up to 1.6.
    std::vector<float> samples(4000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = i < 1000 ? float(i) / 2000.0f : i == 1000 ? 2.0f : 1.6f * std::sin(float(i) * 0.01f);
    const std::string raw = dir.File("loud.f32");
    // The floats go to disk as they lie in memory, and the f32le option of the command below reads
    // them back as such.
    WriteFile(raw, Bytes(reinterpret_cast<const uint8_t*>(samples.data()),
        reinterpret_cast<const uint8_t*>(samples.data() + samples.size())));
    const std::string path = dir.File("loud.caf");
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f f32le -ar 44100 -ac 1 -i '" + raw + "' -c:a pcm_f32le '"
        + path + "' 2>&1"), "");
    for (int width : { 2, 3 }) {
        const Imported got = Import(dir, path, 44100, width);
        ASSERT_TRUE(got.opened);
        EXPECT_EQ(got.info.channels, 1);
        ASSERT_EQ(got.data.size(), samples.size() * size_t(width));
        const double full = width == 2 ? 32767.0 : 8388607.0;
        for (size_t i = 0; i < samples.size(); ++i) {
            // Sample 1000 still counts with the gain of 1 but is clipped to full scale; 0.5 holds
            // from sample 1001 on. The cast cuts toward zero: sample 999 is 0.4995, which at 16
            // bits is 16367.1 and so 16367.
            const double gain = i <= 1000 ? 1.0 : 0.5;
            const int32_t want = i == 1000 ? int32_t(full) : int32_t(double(samples[i]) * full * gain);
            ASSERT_EQ(Sample(got.data, i, width), want) << i << " width " << width;
        }
    }
}

TEST(CoreAudioDecoder, RunningGainFallsAtTheFirstSampleBeyondFullScaleOnly)
{
    // The lowered gain applies from the sample after the loud one: 1.0 after 1.25 gives 0.8 ×
    // 32767 = 26213.6, cut to 26213. A clipped negative sample takes the lowest value, -32768,
    // while -1.25 × 0.8 = -1 is merely scaled and gives -32767.
    const float in[] = { 0.5f, 1.0f, -1.0f, 1.25f, 1.0f, -1.25f, -2.5f, 1.25f, 0.25f };
    // 16 bits: 1.25 lowers the gain to 0.8; -2.5 × 0.8 = -2 lowers it to 0.4; -1.25 × 0.8 is
    // still within full scale.
    const int32_t want16[] = { 16383, 32767, -32767, 32767, 26213, -32767, -32768, 16383, 3276 };
    RunningGain gain;
    // Three bytes for each input sample, enough for the wider of the two conversions that share
    // the buffer.
    uint8_t out[sizeof in / sizeof in[0] * 3];
    gain.Convert(in, 9, out, 2);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(int16_t(uint16_t(out[2 * i] | out[2 * i + 1] << 8)), want16[i]) << i;
    EXPECT_NEAR(gain.GetGain(), 0.4, 1e-9);
    // A gain object keeps its lowered value after Convert, so the 24-bit pass needs a new one to
    // start from 1 again.
    RunningGain wide;
    wide.Convert(in, 9, out, 3);
    // Bytes 9 to 11 are sample 3, the 1.25, and bytes 18 to 20 are sample 6, the -2.5: both are
    // clipped, one to each end of the 24-bit range.
    EXPECT_EQ(int32_t(uint32_t(out[9]) << 8 | uint32_t(out[10]) << 16 | uint32_t(out[11]) << 24) >> 8, 8388607);
    EXPECT_EQ(int32_t(uint32_t(out[18]) << 8 | uint32_t(out[19]) << 16 | uint32_t(out[20]) << 24) >> 8, -8388608);
    EXPECT_NEAR(wide.GetGain(), 0.4, 1e-9);
}

TEST(CoreAudioDecoder, LeavesSourcesItCannotTakeAsTheyWere)
{
    TempDir dir;
    RateScope scope(44100);
    const std::string garbage = dir.File("noise.bin");
    Bytes bytes(20000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t((i * 7919) >> 3);
    WriteFile(garbage, bytes);
    // By path and from a stream, which is left at its start.
    EXPECT_FALSE(Import(dir, garbage, 44100).opened);
    // The slot is called directly here because the stream has to be examined after Open has
    // failed, and Import keeps its stream to itself.
    std::unique_ptr<wxInputStream> input = std::make_unique<wxFileInputStream>(wxString::FromUTF8(garbage));
    std::unique_ptr<AudioDecoder> decoder(GetDecoderRegistry().platform(DecoderSource { UString(garbage.c_str()), &input }));
    DecoderInfo info;
    EXPECT_FALSE(decoder->Open(info));
    // A refused stream must still belong to the caller and stand at position 0, or the next
    // decoder to try it would miss its beginning.
    ASSERT_TRUE(input);
    EXPECT_EQ(input->TellI(), 0);
    EXPECT_FALSE(Import(dir, dir.File("missing.mp3"), 44100).opened);
    // Only this last part needs ffmpeg, so the refusals above are tested without it too.
    if (HaveTool("ffmpeg")) {
        // A video with sound is the media decoder's.
        const std::string video = dir.File("clip.mkv");
        ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -f lavfi -i "
            "sine=440 -t 1 -c:v mpeg4 -c:a flac '" + video + "' 2>&1"), "");
        EXPECT_FALSE(Import(dir, video, 44100).opened);
    }
}

TEST(CoreAudioDecoder, ATargetWhoseSourceCannotBeReadIsStillEnded)
{
    TempDir dir;
    RateScope scope(44100);
    // Static, so that the hook below can reach it without a capture. It outlives the test body,
    // which is why it is cleared before use.
    static std::vector<std::string> shown;
    shown.clear();
    // The hooks are copied whole and put back only after WaitForTasks, so the texts of the
    // decoding task are still recorded.
    const TaskManagerHooks saved = GetTaskManagerHooks();
    GetTaskManagerHooks().SetProgress = [](const wxString& text, double) {
        if (!text.empty())
            shown.push_back(text.utf8_string());
    };
    const std::string target = dir.File("out.wav");
    auto* output = new AudioFile(UString(target.c_str()), 1000, false, 2, 44100, 2);
    auto* decoder = new CoreAudioDecoder;
    // Decode reports success even for a missing file: the source is found unreadable later, in the
    // task, and the failure shows only as the progress text "Failed".
    ASSERT_TRUE(decoder->Decode(UString(dir.File("missing.mp3").c_str()), output, 1000));
    WaitForTasks();
    GetTaskManagerHooks() = saved;
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Failed"), shown.end());
    // Its writing was ended: the file is a complete WAV that reads.
    EXPECT_TRUE(output->IsReadable());
    output->Release();
    EXPECT_EQ(Id(ReadFile(target), 0), "RIFF");
}
