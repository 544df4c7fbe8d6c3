/*
 * Renders small sessions through AudioMixer and compares the samples, meter values and processed
 * blocks with numbers worked out by hand. Each test adds tracks and regions over generated WAV
 * files, then builds a mixer and reads blocks at explicit frame positions. Reads that follow on
 * from each other continue the mixer's state, while a jump restarts parts of it, so the order of
 * the reads matters. Meter mode and master meter values lie outside the mixer, and tests that
 * depend on a mode set it before building one.
 */
#include "Engine/Mixer/AudioMixer.h"
#include "Engine/Mixer/Voice.h"
#include "AudioFiles/Streams/AudioSink.h"
#include "Effects/Loudness/QuillstoneLU.h"
#include "MixerTestSupport.h"
#include "Session/Tracks/Clip.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace MixerTest;

namespace {

class AudioMixerTest : public MixerFixture { };

// Samples are scaled by 32767, so this is slightly above 0.5, about 0.500015.
constexpr double k16384 = 16384.0 / 32767.0;

// Keeps what a per-track export writes.
class RecordingSink : public AudioSink {
public:
    RecordingSink(int channels) : AudioSink(8) { SetChannels(channels); }
    uint64_t WriteNative(const void*, uint64_t frames, int64_t) override { return frames; }
    uint64_t Write(const double* data, uint64_t frames, int64_t position, int channels, int, int, void*) override
    {
        // Needs at least one frame, as data[0] is read below. Returning the full count tells the
        // mixer that the write succeeded.
        positions.push_back(position);
        counts.push_back(frames);
        first.push_back(data[0]);
        EXPECT_EQ(channels, GetChannels());
        return frames;
    }
    std::vector<int64_t> positions;
    std::vector<uint64_t> counts;
    std::vector<double> first;
};

std::string RunCommand(const std::string& command)
{
    std::string text;
    // Only standard output comes through the pipe, so callers add 2>&1 to see error text too. If
    // the pipe cannot be opened the result is empty, and the exit status is not reported.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
    }
    return text;
}

} // namespace

TEST_F(AudioMixerTest, DigitalSilenceGivesZeroSamples)
{
    AddTrack();
    Track* track = AddTrack();
    AddRegion(track, Constant("z.wav", 44100, 0), 0);
    AudioMixer mixer(2);
    // The buffer starts at 7, so a sample the mixer failed to write would show up as well as
    // dither noise added to silence.
    std::vector<int16_t> out16(2 * 4096, 7);
    EXPECT_EQ(mixer.Read(out16.data(), 4096, 1000), 4096u);
    for (int16_t v : out16)
        ASSERT_EQ(v, 0);
    std::vector<uint8_t> out24(3 * 2 * 4096, 7);
    EXPECT_EQ(mixer.Read24(out24.data(), 4096, 5096), 4096u);
    for (uint8_t v : out24)
        ASSERT_EQ(v, 0);
}

TEST_F(AudioMixerTest, DitheredOutputRoundsAndLimits)
{
    Track* track = AddTrack();
    AddRegion(track, Constant("full.wav", 44100, 32767), 0);
    Track* low = AddTrack();
    AddRegion(low, Constant("neg.wav", 44100, -16384), 0);
    // Muted for now, so the full-scale track is heard alone; the two tracks swap places further
    // down.
    low->SetMute(true);
    AudioMixer mixer(2);
    std::vector<int16_t> out(2 * 1024);
    mixer.Read(out.data(), 1024, 10000);
    // Full scale with noise rounds to 32767 or just below, never wraps.
    for (int16_t v : out)
        ASSERT_GE(v, 32760);
    std::vector<uint8_t> out24(3 * 2 * 1024);
    mixer.Read24(out24.data(), 1024, 11024);
    for (size_t i = 0; i < out24.size(); i += 3) {
        // The three bytes are joined low byte first without extending the sign. A sample that
        // wrapped to a negative value would therefore read as 8388608 or more and break the upper
        // limit.
        const int32_t v = int32_t(uint32_t(out24[i]) | uint32_t(out24[i + 1]) << 8 | uint32_t(out24[i + 2]) << 16);
        ASSERT_LE(v, 8388607);
        ASSERT_GT(v, 8388000);
    }
    low->SetMute(false);
    track->SetMute(true);
    mixer.Read(out.data(), 1024, 12048);
    for (int16_t v : out)
        ASSERT_NEAR(v, -16384, 2);
}

TEST_F(AudioMixerTest, DitheredReadsAtNegativePositionsStayInsideTheNoiseTable)
{
    // A file mixer started before 0 sounds at negative positions, where a truncating remainder
    // would put the noise index before the table.
    AudioFile* file = Constant("c.wav", 44100, 12000);
    AudioMixer mixer(file, -100, 2, nullptr);
    // The start of -100 is in milliseconds: -100 * 44100 / 1000 = -4410 frames.
    const int64_t start = -4410;
    // The first block, -5000 to -2953, contains the start; the second lies wholly after it. The
    // third lies 262144 frames before the first and is silent throughout.
    for (int64_t position : { int64_t(-5000), int64_t(-3000), int64_t(-262144 - 5000) }) {
        std::vector<int16_t> out(2 * 2048, 7);
        EXPECT_EQ(mixer.Read(out.data(), 2048, position), 2048u);
        std::vector<uint8_t> out24(3 * 2 * 2048, 7);
        EXPECT_EQ(mixer.Read24(out24.data(), 2048, position), 2048u);
        for (int64_t i = 0; i < 2048; ++i) {
            const int64_t frame = position + i;
            // Frames before the start must be exactly 0, without dither. The first 300 frames of
            // sound are left unchecked, and from there on the constant must hold within the
            // dither's reach.
            if (frame < start) {
                ASSERT_EQ(out[size_t(2 * i)], 0) << frame;
            } else if (frame >= start + 300) {
                ASSERT_NEAR(out[size_t(2 * i)], 12000, 2) << frame;
            }
        }
    }
}

TEST_F(AudioMixerTest, MasterGainAndPan)
{
    Track* track = AddTrack();
    AddRegion(track, Constant("c.wav", 44100, 8192), 0);
    Track* master = AddTrack(Track::kMaster);
    master->SetVolume(-6.0);
    master->SetPan(1.0);
    // -6 dB is a factor of about 0.501.
    const double g = std::pow(10.0, -6.0 / 20.0);
    {
        AudioMixer mixer(2);
        EXPECT_EQ(mixer.GetMasterTrack(), master);
        EXPECT_EQ(mixer.GetVoices().size(), 1u);
        std::vector<double> out(2 * 512);
        mixer.ReadDouble(out.data(), 512, 10000);
        // Pan 1.0 moves everything to the left: that side is doubled and the right becomes 0. With
        // the gain this gives 0.25 * 2 * 0.501, about 0.2506. The master meter shows the value
        // after gain and pan.
        EXPECT_DOUBLE_EQ(out[0], 8192.0 / 32767.0 * 2 * g);
        EXPECT_EQ(out[1], 0.0);
        EXPECT_DOUBLE_EQ(masterMeter[0], out[0]);
    }
    AudioMixer mono(1);
    std::vector<double> out(512);
    mono.ReadDouble(out.data(), 512, 10000);
    // With one channel the pan has no effect and only the gain remains, about 0.1253.
    EXPECT_DOUBLE_EQ(out[0], 8192.0 / 32767.0 * g);
}

TEST_F(AudioMixerTest, LastMasterFlaggedTrackWinsAndNeitherPlays)
{
    Track* track = AddTrack();
    AddRegion(track, Constant("c.wav", 44100, 8192), 0);
    Track* first = AddTrack(Track::kMaster);
    AddRegion(first, Constant("d.wav", 44100, 8192), 0);
    Track* second = AddTrack(Track::kMaster);
    AudioMixer mixer(2);
    EXPECT_EQ(mixer.GetMasterTrack(), second);
    // The first master track has a region of its own, yet it gets no voice even though another
    // track took over as master.
    ASSERT_EQ(mixer.GetVoices().size(), 1u);
    EXPECT_EQ(mixer.GetVoices()[0]->GetTrack(), track);
    EXPECT_EQ(mixer.GetVoices()[0]->GetNumber(), 0);
}

TEST_F(AudioMixerTest, MasterChainLatencyPreRollsEndingAtTheTarget)
{
    // To deliver frames 0 to 1023 the chain must be fed up to latency + 1024, in blocks of 1024
    // that end exactly there. The counts fit latency / 1024 rounded down, plus 2. For 300 that is
    // 2 blocks, starting at 300 - 1024 = -724; for 1500 it is 3, starting at 1500 - 2048 = -548.
    // An exact 1024 also takes 3, starting at -1024.
    const struct {
        int32_t latency;
        size_t blocks; // processed by the first read
        int64_t first; // first block position
    } cases[] = { { 300, 2, -724 }, { 1500, 3, -548 }, { 1024, 3, -1024 } };
    for (const auto& c : cases) {
        ClearTracks();
        // The log is shared by the cases, so it must be empty for the block count to belong to
        // this one.
        log->processOrder.clear();
        Track* track = AddTrack();
        AddRegion(track, Constant("c.wav", 44100, 8192), 0);
        Track* master = AddTrack(Track::kMaster);
        N::Ref<PluginCollection> chain = MakeChain(c.latency);
        master->SetEffects(chain.get());
        AudioMixer mixer(2);
        std::vector<double> out(2 * 1024);
        mixer.ReadDouble(out.data(), 1024, 0);
        EXPECT_EQ(log->processOrder.size(), c.blocks) << c.latency;
        EXPECT_EQ(mixer.GetFirstPosition(), c.first) << c.latency;
        EXPECT_EQ(mixer.GetNextExpected(), c.latency + 1024) << c.latency;
        // The block delivered is the one at the target.
        EXPECT_FLOAT_EQ(float(out[2 * 1000]), float(8192.0 / 32767.0)) << c.latency;
        // This read continues the last one, so there is no second pre-roll and one block is
        // enough.
        mixer.ReadDouble(out.data(), 1024, 1024);
        EXPECT_EQ(log->processOrder.size(), c.blocks + 1) << c.latency;
        // Other block sizes run no chain.
        mixer.ReadDouble(out.data(), 512, 2048);
        EXPECT_EQ(log->processOrder.size(), c.blocks + 1) << c.latency;
        // Takes the chain off the track while the local reference still keeps it alive.
        master->SetEffects(nullptr);
    }
}

TEST_F(AudioMixerTest, ClipRegionsGoOntoTracksByNumber)
{
    Clip clip;
    auto* a = new Region(1, Constant("a.wav", 44100, 1000), 0);
    auto* b = new Region(3, Constant("b.wav", 44100, 2000), 0);
    clip.AddRegion(a);
    clip.AddRegion(b);
    AudioMixer mixer(&clip, 2);
    // The region's number is the index of its track, so a highest number of 3 makes four tracks,
    // and 0 and 2 stay empty. Empty tracks still get a voice.
    ASSERT_EQ(mixer.GetOwnTracks().size(), 4u);
    EXPECT_EQ(mixer.GetVoices().size(), 4u);
    EXPECT_EQ(mixer.GetSampleRate(), 44100);
    EXPECT_EQ(mixer.GetOwnTracks()[0]->size(), 0u);
    EXPECT_EQ(mixer.GetOwnTracks()[2]->size(), 0u);
    for (Track* track : mixer.GetOwnTracks())
        EXPECT_EQ(track->GetFlags(), Track::kSoloSuspended);
    std::vector<double> out(2 * 1024);
    mixer.ReadDouble(out.data(), 1024, 10000);
    // Both regions sound at frame 10000, so their values add up: 1000 + 2000.
    EXPECT_DOUBLE_EQ(out[0], 3000.0 / 32767.0);
}

TEST_F(AudioMixerTest, PerTrackSinksGetTheirFramesFromTheFirstRead)
{
    Track* a = AddTrack();
    AddRegion(a, Constant("a.wav", 44100, 1000), 0);
    Track* b = AddTrack();
    AddRegion(b, Constant("b.wav", 44100, 2000, 1), 0);
    RecordingSink sinkA(2), sinkB(1);
    AudioMixer mixer(2);
    // Track 0 goes to the stereo sink and track 1 to the mono one; the sink itself checks that it
    // is handed its own channel count.
    mixer.SetTrackSinks({ 0, 1 }, { &sinkA, &sinkB });
    std::vector<double> out(2 * 2048, 0.5);
    mixer.ReadDouble(out.data(), 1024, 5000);
    mixer.ReadDouble(out.data(), 2048, 6024);
    // With sinks set, the sound goes to them and the caller's buffer is left alone, so the 0.5 it
    // was filled with must survive.
    for (double v : out)
        ASSERT_EQ(v, 0.5);
    // Positions count from the first read, so 5000 becomes 0 and 6024 becomes 1024. The read of
    // 2048 frames reaches the sinks as two blocks of 1024.
    EXPECT_EQ(sinkA.positions, (std::vector<int64_t> { 0, 1024, 2048 }));
    EXPECT_EQ(sinkA.counts, (std::vector<uint64_t> { 1024, 1024, 1024 }));
    EXPECT_EQ(sinkB.positions, (std::vector<int64_t> { 0, 1024, 2048 }));
    EXPECT_EQ(sinkA.first[0], 1000.0 / 32767.0);
    EXPECT_EQ(sinkB.first[0], 2000.0 / 32767.0);
}

TEST_F(AudioMixerTest, BallisticLevelsDecayForMissingFramesAndJumpsResetThem)
{
    ApplyMeterMode(0);
    Track* track = AddTrack();
    // The file has 4410 frames, so the four blocks up to 4096 are full and the next one has 314
    // frames of sound.
    Region* region = AddRegion(track, Constant("c.wav", 4410, 16384), 0);
    region->SetFadeOut(1);
    AudioMixer mixer(2);
    std::vector<double> out(2 * 1024);
    int64_t at = 0;
    for (; at < 4096; at += 1024)
        mixer.ReadDouble(out.data(), 1024, at);
    EXPECT_GT(mixer.GetMeterLevels()[0], 0.4);
    EXPECT_EQ(masterMeter[2], mixer.GetMeterLevels()[0]);
    // The region ends inside the next block; the block after it produces nothing and still
    // decays the levels by all its frames.
    mixer.ReadDouble(out.data(), 1024, at);
    const double level = mixer.GetMeterLevels()[0];
    mixer.ReadDouble(out.data(), 1024, at + 1024);
    // The silent block multiplies the level by the release factor once for each of its 1024
    // frames.
    EXPECT_NEAR(mixer.GetMeterLevels()[0], level * std::pow(GetMeterBallistics().release, 1024.0), 1e-12);
    EXPECT_LT(mixer.GetMeterLevels()[0], level);
    // A jump starts the levels from 0.
    mixer.ReadDouble(out.data(), 1024, 100000);
    EXPECT_EQ(mixer.GetMeterLevels()[0], 0.0);
    // 0.005 * 44100 is 220.5 frames, and (1 - attack) raised to that power gives 0.02.
    EXPECT_DOUBLE_EQ(GetMeterBallistics().attack, 1.0 - std::pow(0.02, 1.0 / (0.005 * 44100)));
}

TEST_F(AudioMixerTest, LoudnessModeFeedsAMeterAndPublishesItsValues)
{
    ApplyMeterMode(4);
    Track* track = AddTrack();
    files.push_back(MakeFile(dir.File("tone.wav"), 2 * 44100, [](uint64_t i, int) {
        return int16_t(std::lround(8000 * std::sin(2 * M_PI * 1000.0 * double(i) / 44100.0)));
    }));
    AddRegion(track, files.back(), 0);
    AudioMixer mixer(2);
    std::vector<double> out(2 * 1024);
    for (int64_t at = 0; at < 44100; at += 1024)
        mixer.ReadDouble(out.data(), 1024, at);
    QuillstoneLU* meter = mixer.GetLoudnessMeter();
    ASSERT_NE(meter, nullptr);
    // A 1 kHz sine of amplitude 8000/32767 on both channels: -12.25 dBFS, so about -9.2 LUFS.
    const double expected = 20 * std::log10(8000.0 / 32767.0) - 3.01 + 3.01 + 0.0;
    EXPECT_NEAR(meter->momentary, expected, 0.3);
    // The mixer read the true peaks and let them fall back by 0.8.
    EXPECT_NEAR(meter->runningPeak[0], 0.8 * meter->maxTruePeak[0], 0.01);
}

// A session with fades, an envelope, gains, pan, mute, solo, a master track and dither rendered
// offline into a WAV file that other tools read.
TEST_F(AudioMixerTest, RendersASessionIntoAWavFileThatOtherToolsRead)
{
    Track* voice = AddTrack();
    files.push_back(MakeFile(dir.File("tone.wav"), 3 * 44100, [](uint64_t i, int c) {
        // The channel number is added to the phase, so left and right differ by one radian.
        return int16_t(std::lround(12000 * std::sin(2 * M_PI * 440.0 * double(i) / 44100.0 + c)));
    }));
    Region* region = AddRegion(voice, files.back(), 200);
    region->SetFadeIn(300);
    region->SetFadeOut(500);
    region->SetGain(false, -3.0);
    region->AddEnvelopePointWithGain(1000, 200, -10.0);
    voice->SetPan(-0.3);
    voice->SetVolume(-1.0);
    voice->SetSolo(true);
    // This flag keeps the track audible although another one is soloed; the unsoloed track below
    // lacks it and must stay silent.
    Track* bed = AddTrack(Track::kSoloSuspended);
    AddRegion(bed, Constant("bed.wav", 2 * 44100, 2000), 0);
    Track* muted = AddTrack();
    AddRegion(muted, Constant("loud.wav", 2 * 44100, 30000), 0);
    muted->SetMute(true);
    Track* unsoloed = AddTrack();
    AddRegion(unsoloed, Constant("other.wav", 2 * 44100, 30000), 0);
    Track* master = AddTrack(Track::kMaster);
    master->SetVolume(-2.0);

    const std::string path = dir.File("mix.wav");
    // Four seconds are 176400 frames, the count soxi must report. That is 172 full blocks and a
    // last one of 272.
    const uint64_t frames = 4 * 44100;
    AudioMixer mixer(2);
    {
        auto* out = new AudioFile(UString(path.c_str()), 0, false, 2, 44100, 2);
        ASSERT_TRUE(out->IsOK());
        std::vector<int16_t> block(2 * 1024);
        for (uint64_t at = 0; at < frames; at += 1024) {
            const uint64_t n = std::min<uint64_t>(1024, frames - at);
            ASSERT_EQ(mixer.Read(block.data(), n, int64_t(at)), n);
            ASSERT_EQ(out->Write(block.data(), n, int64_t(at)), n);
        }
        // The file has to be finished and released before the tools open it.
        out->EndWrite(UString());
        out->Release();
    }
    const std::string soxi = RunCommand("soxi '" + path + "' 2>&1");
    EXPECT_NE(soxi.find("Channels       : 2"), std::string::npos) << soxi;
    EXPECT_NE(soxi.find("Sample Rate    : 44100"), std::string::npos) << soxi;
    EXPECT_NE(soxi.find("176400 samples"), std::string::npos) << soxi;
    const std::string stat = RunCommand("sox '" + path + "' -n stat 2>&1");
    double maximum = 0;
    const size_t at = stat.find("Maximum amplitude:");
    ASSERT_NE(at, std::string::npos) << stat;
    // 18 is the length of "Maximum amplitude:", and the stream skips the spaces before the number.
    std::istringstream(stat.substr(at + 18)) >> maximum;
    // Neither the muted nor the unsoloed track reached the mix.
    EXPECT_GT(maximum, 0.2);
    // A constant of 30000 would reach about 0.73 after the master's -2 dB, so either silenced
    // track leaking through would exceed this limit.
    EXPECT_LT(maximum, 0.5);
    const std::string probe = RunCommand("ffprobe -v error -show_entries stream=codec_name,channels,sample_rate -of "
                                  "default=noprint_wrappers=1 '"
        + path + "' 2>&1");
    EXPECT_NE(probe.find("codec_name=pcm_s16le"), std::string::npos) << probe;
    EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;
}

TEST_F(AudioMixerTest, PeakAndVuModesPublishTheirMasterValues)
{
    Track* track = AddTrack();
    AddRegion(track, Constant("c.wav", 2 * 44100, 16384), 0);
    {
        ApplyMeterMode(2);
        AudioMixer mixer(2);
        std::vector<double> out(2 * 1024);
        mixer.ReadDouble(out.data(), 1024, 20000);
        // This mode publishes the block's peak unsmoothed, so exact equality holds, and the
        // ballistic levels stay at 0.
        EXPECT_EQ(masterMeter[0], k16384);
        EXPECT_EQ(masterMeter[2], k16384);
        EXPECT_EQ(mixer.GetMeterLevels()[0], 0.0);
    }
    ApplyMeterMode(3);
    AudioMixer mixer(1);
    std::vector<double> out(1024);
    double previous = 0;
    for (int64_t at = 0; at < 44100; at += 1024) {
        mixer.ReadDouble(out.data(), 1024, at);
        const double level = mixer.GetMeterLevels()[0];
        EXPECT_GT(level, 0.0) << at;
        // The mono mixer's right level follows the left.
        EXPECT_EQ(mixer.GetMeterLevels()[1], level);
        previous = level;
    }
    // The filtered level of a steady signal settles near the VU reading (output factor 1.95
    // after the 0.3 hold of every block).
    EXPECT_GT(previous, 0.1);
    EXPECT_LT(previous, 2.0);
}

// The voices rendered ahead on worker threads give the mix bit for bit: in order, after a jump
// back, around a short read, and when a voice cannot be rendered ahead (a stretched region, a
// track chain) and the mixer renders them itself.
TEST_F(AudioMixerTest, RenderingAheadGivesTheSameMix)
{
    const uint64_t frames = 5 * 44100;
    auto noise = [](uint64_t i, int c) {
        // The value depends on frame and channel alone, so each run gets the same files.
        // Neighbouring frames differ, which makes even a shift by one frame visible. The results
        // lie between -10000 and 9999.
        const uint32_t x = uint32_t(i * 2654435761u + uint32_t(c) * 40503u);
        return int16_t((x >> 16) % 20000) - 10000;
    };
    files.push_back(MakeFile(dir.File("a.wav"), frames, noise));
    files.push_back(MakeFile(dir.File("m.wav"), frames, noise, 1));
    AudioFile* stereo = files[0];
    AudioFile* mono = files[1];
    Track* panned = AddTrack();
    panned->SetPan(0.4);
    AddRegion(panned, stereo, 0)->SetGain(false, -4.5);
    AddRegion(AddTrack(), mono, 700);
    Track* crossfade = AddTrack();
    Region* first = AddRegion(crossfade, stereo, 0);
    // The first region runs to 2000 and the second starts at 1800, so they overlap by 200 with
    // both fades at work.
    first->SetLength(2000);
    first->SetFadeOut(300);
    Region* second = AddRegion(crossfade, mono, 1800);
    second->SetFadeIn(400);
    second->SetOffset(500, false);
    AddRegion(AddTrack(Track::kMute), stereo, 0);

    // The mixers are new for each comparison and pick up the session as it stands then. An ASSERT
    // in here leaves just the lambda, so the later comparisons still run.
    auto compare = [&](const char* what) {
        AudioMixer plain(2);
        AudioMixer ahead(2);
        ahead.SetRenderAhead(true);
        std::vector<double> a(2 * 1024), b(2 * 1024);
        std::vector<std::pair<int64_t, uint64_t>> reads;
        for (int64_t at = 0; at < 100 * 1024; at += 1024)
            reads.push_back({ at, 1024 });
        // Goes back from the end of the run at 102400, so blocks rendered ahead no longer fit. The
        // next read follows on at 4024 but takes just 500 frames, and the loop resumes at 4524,
        // off the earlier block grid. It runs on past the end of the files.
        reads.push_back({ 3000, 1024 });
        reads.push_back({ 4024, 500 });
        for (int64_t at = 4524; at < int64_t(frames) + 30000; at += 1024)
            reads.push_back({ at, 1024 });
        for (const auto& [at, n] : reads) {
            ASSERT_EQ(plain.ReadDouble(a.data(), n, at), ahead.ReadDouble(b.data(), n, at)) << what;
            // Comparing bytes is stricter than comparing values: even 0.0 against -0.0 would fail.
            ASSERT_EQ(std::memcmp(a.data(), b.data(), sizeof(double) * 2 * n), 0) << what << " at " << at;
        }
    };
    compare("plain regions");
    Track* stretched = AddTrack();
    AddRegion(stretched, mono, 0)->SetRatio(false, 1.25);
    compare("a stretched region");
    // The regions are released by hand before the list is emptied, and an unstretched one takes
    // their place so that the chain is the sole obstacle left on this track.
    for (Region* region : *stretched)
        region->Release();
    stretched->clear();
    AddRegion(stretched, mono, 0);
    N::Ref<PluginCollection> chain = MakeChain(0);
    stretched->SetEffects(chain.get());
    compare("a track chain");
}
