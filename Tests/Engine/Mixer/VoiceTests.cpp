/*
 * Checks the samples a track's voice puts into interleaved stereo blocks of doubles: gains, fades,
 * envelopes, solo and mute, stretching, plug-in latency and the lifetime of regions. Tests place
 * regions of generated 16-bit files on session tracks, then render one Voice directly or read
 * through an AudioMixer, which makes its voices from those tracks. Region times are in
 * milliseconds, while render positions are frames at 44100, so 1000 ms is frame 44100. With
 * constant files an output value is just the level times the gains, which allows exact comparison
 * wherever no ramp is running.
 */
#include "Engine/Mixer/AudioMixer.h"
#include "Engine/Mixer/Voice.h"
#include "MixerTestSupport.h"
#include "Session/Tracks/VRegion.h"

#include <cmath>
#include <thread>

using namespace MixerTest;

namespace {

class VoiceTest : public MixerFixture { };

// Samples are divided by 32767, so this is slightly more than a half (about 0.500015). Expected
// values must use the same divisor to match exactly.
constexpr double k16384 = 16384.0 / 32767.0;

} // namespace

TEST(VoiceGains, PlaybackGainsAndTheFadeCurve)
{
    // The divisor is 19.92 rather than the usual 20. By that formula -6 dB would be about 0.4998,
    // yet exactly 0.5 is required, so -6 is a case of its own. From -100 dB down the gain is a
    // true zero, not merely a small number.
    const struct {
        double dB;
        double linear;
    } cases[] = {
        { -6.0, 0.5 }, { -100.0, 0.0 }, { -120.0, 0.0 }, { 0.0, 1.0 }, { 6.0, std::pow(10.0, 6.0 / 19.92) },
        { -12.0, std::pow(10.0, -12.0 / 19.92) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaybackGain(c.dB), c.linear) << c.dB;
    // The values fit two joined parabolas: 2x² up to the middle and 1 - 2(1 - x)² after it. For 55
    // of 220, x = 0.25 gives 0.125; for 165, x = 0.75 gives 0.875. Past the end the curve stays at
    // 1.
    EXPECT_EQ(FadeCurve(0, 220), 0.0);
    EXPECT_EQ(FadeCurve(55, 220), 0.125);
    EXPECT_EQ(FadeCurve(110, 220), 0.5);
    EXPECT_EQ(FadeCurve(165, 220), 0.875);
    EXPECT_EQ(FadeCurve(220, 220), 1.0);
    EXPECT_EQ(FadeCurve(400, 220), 1.0);
}

// Frame 20000 lies far from both edges of the one-second region, so no fade acts and 16384 must
// come out as exactly 8192 / 32767 on both channels.
TEST_F(VoiceTest, RegionGainMinus6IsExactlyHalfMidRegion)
{
    Track* track = AddTrack();
    Region* region = AddRegion(track, Constant("c.wav", 44100, 16384), 0);
    region->SetGain(false, -6.0);
    AudioMixer mixer(2);
    std::vector<double> out(2048);
    EXPECT_EQ(mixer.ReadDouble(out.data(), 1024, 20000), 1024u);
    for (double v : out)
        ASSERT_EQ(v, 8192.0 / 32767.0);
}

// A default fade lasts 5 ms, 220 frames, and is centred on the region's edge, 110 frames to either
// side. That needs audio outside the region: the file lasts 2 s and the region uses 0.5 s to 1.5 s
// of it, so there is some before and after.
TEST_F(VoiceTest, DefaultFadesSoundAMarginBeyondTheEdgesWhenTheOffsetAllows)
{
    Track* track = AddTrack();
    Region* region = AddRegion(track, Constant("c.wav", 2 * 44100, 16384), 1000);
    region->SetOffset(500, false);
    region->SetLength(1000);
    ASSERT_EQ(region->GetFadeIn(), 0);
    AudioMixer mixer(2);
    EXPECT_EQ(mixer.GetVoices().front()->GetFadeMargin(), 110);

    std::vector<double> out(2 * 1024);
    // Starting 200 frames early puts the whole fade, frames 43990 to 44210, inside one block.
    const int64_t at = 44100 - 200;
    mixer.ReadDouble(out.data(), 1024, at);
    auto left = [&](int64_t frame) { return out[size_t(2 * (frame - at))]; };
    // Frame 43990 is the first to sound and is already one step up, so the region's start, 110
    // frames later, stands at 111 of 220 steps.
    EXPECT_EQ(left(44100 - 111), 0.0);
    EXPECT_GT(left(44100 - 110), 0.0);
    // Inside one block the gain moves in a straight line between the curve's values at the
    // block's edges: half way at the region's start, done 110 frames after it.
    EXPECT_NEAR(left(44100), 111.0 / 220.0 * k16384, 1e-12);
    EXPECT_LT(left(44100 + 100), k16384);
    for (int64_t f = 44100 + 110; f < at + 1024; ++f)
        ASSERT_EQ(left(f), k16384) << f;

    // The fade-out ends 110 frames after the region's end.
    const int64_t end = 2 * 44100;
    const int64_t tail = end - 500;
    mixer.ReadDouble(out.data(), 1024, tail);
    auto leftTail = [&](int64_t frame) { return out[size_t(2 * (frame - tail))]; };
    EXPECT_EQ(leftTail(end - 111), k16384);
    // The fade-out mirrors this: 111 of its 220 steps are done at the region's end, leaving about
    // 0.495 of the level.
    EXPECT_NEAR(leftTail(end), (1.0 - 111.0 / 220.0) * k16384, 1e-12);
    EXPECT_GT(leftTail(end + 109), 0.0);
    EXPECT_EQ(leftTail(end + 110), 0.0);
}

// With no offset there is no audio before the region's start to fade in from, so the whole
// 220-frame fade lies after it. Index 200 in the block is frame 44100, the region's first.
TEST_F(VoiceTest, WithoutOffsetTheRegionStartsAtItsStart)
{
    Track* track = AddTrack();
    AddRegion(track, Constant("c.wav", 44100, 16384), 1000);
    AudioMixer mixer(2);
    std::vector<double> out(2 * 1024);
    mixer.ReadDouble(out.data(), 1024, 44100 - 200);
    EXPECT_EQ(out[2 * 199], 0.0);
    EXPECT_GT(out[2 * 200], 0.0);
    // 5 ms fade-in from the start.
    EXPECT_NEAR(out[2 * (200 + 110)], 111.0 / 220.0 * k16384, 1e-12);
    EXPECT_EQ(out[2 * (200 + 220)], k16384);
}

TEST_F(VoiceTest, EnvelopePointsRampBetweenLevels)
{
    Track* track = AddTrack();
    Region* region = AddRegion(track, Constant("c.wav", 44100, 16384), 0);
    region->SetFadeIn(10);
    // At 500 ms the level falls to -6 dB over 100 ms.
    ASSERT_TRUE(region->AddEnvelopePointWithGain(500, 100, -6.0));
    AudioMixer mixer(2);
    std::vector<double> out(2 * 1024);
    // This block ends just before the envelope point at 500 ms (frame 22050), so its last frame
    // must still have the full level.
    mixer.ReadDouble(out.data(), 1024, 22050 - 1024);
    EXPECT_EQ(out[2 * 1023], k16384);
    double last = k16384;
    // The 100 ms ramp is 4410 frames, which takes five reads; the inner condition drops what the
    // fifth reads past its end. The last value is carried from block to block, so a jump up at a
    // block's edge would fail too.
    for (int64_t at = 22050; at < 22050 + 4410; at += 1024) {
        mixer.ReadDouble(out.data(), 1024, at);
        for (int i = 0; i < 1024 && at + i < 22050 + 4410; ++i) {
            ASSERT_LE(out[size_t(2 * i)], last + 1e-12) << at + i;
            last = out[size_t(2 * i)];
        }
    }
    // Beyond the ramp's end at frame 26460 the new level holds exactly.
    mixer.ReadDouble(out.data(), 1024, 30000);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(out[size_t(2 * i)], 0.5 * k16384);
}

TEST_F(VoiceTest, TrackVolumeAndPanScaleTheChannels)
{
    Track* track = AddTrack();
    AddRegion(track, Constant("c.wav", 44100, 16384), 0);
    track->SetVolume(-6.0);
    track->SetPan(0.5);
    AudioMixer mixer(2);
    std::vector<double> out(2 * 1024);
    mixer.ReadDouble(out.data(), 1024, 10000);
    // A pan of p scales the left channel by 1 + p and the right by 1 - p, here 1.5 and 0.5, on top
    // of the track volume of 0.5.
    EXPECT_EQ(out[0], k16384 * 0.5 * 1.5);
    EXPECT_EQ(out[1], k16384 * 0.5 * 0.5);
}

// The four levels double from track to track, so a sum tells which tracks played: 6000 is the
// soloed and the exempt one, and 14000 is all but the muted one.
TEST_F(VoiceTest, MutedTrackLeavesTheBufferAndSoloExemptTracksPlayBesideASolo)
{
    Track* muted = AddTrack();
    Track* soloed = AddTrack();
    Track* exempt = AddTrack(Track::kSoloSuspended);
    Track* plain = AddTrack();
    AddRegion(muted, Constant("a.wav", 44100, 1000), 0);
    AddRegion(soloed, Constant("b.wav", 44100, 2000), 0);
    AddRegion(exempt, Constant("c.wav", 44100, 4000), 0);
    AddRegion(plain, Constant("d.wav", 44100, 8000), 0);
    muted->SetMute(true);

    {
        Voice voice(muted, 0, 2, 44100);
        std::vector<double> out(2 * 1024, 0.25);
        // Even with replace set, a silent voice returns 0 and does not write, so a caller that
        // needs silence has to clear the block itself.
        EXPECT_EQ(voice.Render(out.data(), 1024, 10000, true), 0);
        for (double v : out)
            ASSERT_EQ(v, 0.25);
        // An analysis voice plays regardless of mute and solo.
        Voice analysis(muted, 0, 2, 44100, true);
        EXPECT_EQ(analysis.Render(out.data(), 1024, 10000, true), 1024);
        EXPECT_EQ(out[0], 1000.0 / 32767.0);
    }

    soloed->SetSolo(true);
    AudioMixer mixer(2);
    std::vector<double> out(2 * 1024);
    mixer.ReadDouble(out.data(), 1024, 10000);
    EXPECT_DOUBLE_EQ(out[0], 6000.0 / 32767.0);

    // The same mixer follows the change at its next block; no new voices are needed.
    soloed->SetSolo(false);
    mixer.ReadDouble(out.data(), 1024, 11024);
    EXPECT_DOUBLE_EQ(out[0], 14000.0 / 32767.0);
}

TEST_F(VoiceTest, ArmedTracksAreSilentWhileRecordingUntilThePunchIn)
{
    Track* track = AddTrack(Track::kRecord);
    AddRegion(track, Constant("c.wav", 44100, 16384), 0);
    Voice voice(track, 0, 2, 44100);
    std::vector<double> out(2 * 1024);
    EXPECT_EQ(voice.Render(out.data(), 1024, 10000, true), 1024);
    EngineRecording() = true;
    EXPECT_EQ(voice.Render(out.data(), 1024, 10000, true), 0);
    EnginePunchInFrame() = 20000;
    // The block's end decides: frames 10000 to 11024 lie before the punch-in at 20000 and play,
    // while the block from 19000 would run to 20024 and is silent as a whole.
    EXPECT_EQ(voice.Render(out.data(), 1024, 10000, true), 1024);
    EXPECT_EQ(voice.Render(out.data(), 1024, 19000, true), 0);
}

TEST_F(VoiceTest, TwoOverlappingRegionsSoundAndAThirdIsIgnored)
{
    Track* track = AddTrack();
    AddRegion(track, Constant("a.wav", 44100, 1000), 0);
    AddRegion(track, Constant("b.wav", 44100, 2000), 0);
    AddRegion(track, Constant("c.wav", 44100, 4000), 0);
    Voice voice(track, 0, 2, 44100);
    std::vector<double> out(2 * 1024);
    voice.Render(out.data(), 1024, 10000, true);
    // 1000 + 2000. The third region, which would have made it 7000, is the one added last.
    EXPECT_DOUBLE_EQ(out[0], 3000.0 / 32767.0);
}

TEST_F(VoiceTest, ReversedRegionPlaysItsSpanBackwards)
{
    Track* track = AddTrack();
    // A ramp, because a constant file would sound the same in both directions. The modulo keeps
    // the values within 16 bits.
    files.push_back(MakeFile(dir.File("ramp.wav"), 44100, [](uint64_t i, int) { return int16_t(i % 30000); }));
    Region* region = AddRegion(track, files.back(), 0);
    region->SetFlags(kRegionReverse);
    region->SetFadeIn(1);
    region->SetFadeOut(1);
    Voice voice(track, 0, 2, 44100);
    std::vector<double> out(2 * 1024);
    voice.Render(out.data(), 1024, 5000, true);
    // Timeline frame t reads file frame 44100 - 1 - t.
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(out[size_t(2 * i)], double((44100 - 1 - (5000 + i)) % 30000) / 32767.0) << i;
}

// The virtual region lasts 1000 ms from 500 ms on, so the first block read lies 10000 frames
// inside it. The sub-region's start of 0 counts from there: at timeline frame 0 there is silence.
TEST_F(VoiceTest, VirtualRegionPlaysItsSubRegions)
{
    Track* track = AddTrack();
    auto* virtualRegion = new VRegion(0, UString("V"), 1000, 500);
    auto* sub = new Region(0, Constant("a.wav", 44100, 16384), 0);
    virtualRegion->AddRegion(sub);
    track->push_back(virtualRegion);
    AudioMixer mixer(2);
    std::vector<double> out(2 * 1024);
    mixer.ReadDouble(out.data(), 1024, 22050 + 10000);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(out[size_t(2 * i)], k16384) << i;
    mixer.ReadDouble(out.data(), 1024, 0);
    EXPECT_EQ(out[0], 0.0);
}

TEST_F(VoiceTest, TrackChainLatencyPreRollsAndTheTailEnds)
{
    Track* track = AddTrack();
    AddRegion(track, Constant("c.wav", 4410, 16384), 0);
    N::Ref<PluginCollection> chain = MakeChain(300);
    track->SetEffects(chain.get());
    Voice voice(track, 0, 2, 44100);
    std::vector<double> out(2 * 1024);
    EXPECT_EQ(voice.Render(out.data(), 1024, 0, true), 1024);
    // One pre-roll block at -724, then the block at 300.
    EXPECT_EQ(log->processOrder.size(), 2u);
    EXPECT_FLOAT_EQ(float(out[2 * 500]), float(k16384));
    // This block follows on from the last one, so the chain runs once, with no pre-roll.
    voice.Render(out.data(), 1024, 1024, true);
    EXPECT_EQ(log->processOrder.size(), 3u);

    // Three more blocks reach the region (it ends at 4410, read 300 frames ahead); then the
    // chain keeps running for its tail of 220500 frames and stops.
    int64_t at = 2048;
    size_t blocks = 0;
    // Reads at 2348, 3372 and 4396 still touch the region. The tail then fills 215 whole blocks,
    // as 220500 / 1024 is about 215.3, and the first render that returns less than 1024 ends the
    // loop. The limit of 1000 stops a tail that never runs out.
    while (voice.Render(out.data(), 1024, at, true) == 1024 && blocks < 1000) {
        at += 1024;
        ++blocks;
    }
    EXPECT_EQ(blocks, 3u + 215u);
    EXPECT_EQ(voice.GetTailCountdown(), 0);
}

TEST_F(VoiceTest, AReaderKeepsItsRegionAndLetsItGoOnTheUiThread)
{
    Track* track = AddTrack();
    Region* region = AddRegion(track, Constant("c.wav", 44100, 16384), 0);
    Voice voice(track, 0, 2, 44100);
    std::vector<double> out(2 * 1024);
    auto render = [&](int64_t position) {
        // A separate thread stands in for the render thread, because the voice lets a region go
        // differently there. Joining it before returning lets the test read the voice's state
        // without a race.
        std::thread worker([&] { voice.Render(out.data(), 1024, position, true); });
        worker.join();
    };
    render(10000);
    EXPECT_EQ(voice.GetReader(0).region, region);
    // One reference belongs to the track, the other to the voice's reader.
    EXPECT_EQ(region->GetCount(), 2u);

    // The edit takes the region off the track (under the engine's lock in the program): the
    // reader's reference keeps it alive until the reader lets it go.
    track->clear();
    // Clearing the track only empties its list; this drops the reference the list stood for.
    region->Release();
    EXPECT_EQ(region->GetCount(), 1u);
    const size_t queued = Dispatcher::Get()->GetQueuedCount();
    render(11024);
    EXPECT_EQ(voice.GetReader(0).region, nullptr);
    // Let go on the render thread: the release waits for the UI thread.
    EXPECT_EQ(Dispatcher::Get()->GetQueuedCount(), queued + 1);
    EXPECT_EQ(region->GetCount(), 1u);
    // Running the queued release drops the last reference, so region must not be used after this
    // line.
    Dispatcher::Get()->ProcessQueue(0);
    EXPECT_EQ(Dispatcher::Get()->GetQueuedCount(), 0u);
}

TEST_F(VoiceTest, StretchedRegionsPlayThroughTheStretchOrTheTape)
{
    // Up to a ratio of 2 the stretch can be used, and 2.5 gives silence. The tape flag takes
    // another path, which sounds even at 4.0.
    const struct {
        double ratio;
        bool tape;
        bool sounds;
    } cases[] = { { 1.5, false, true }, { 0.75, false, true }, { 2.5, false, false }, { 4.0, true, true } };
    for (const auto& c : cases) {
        ClearTracks();
        Track* track = AddTrack();
        files.push_back(MakeFile(dir.File("tone.wav"), 44100, [](uint64_t i, int) {
            return int16_t(std::lround(10000 * std::sin(2 * M_PI * 300.0 * double(i) / 44100.0)));
        }));
        Region* region = AddRegion(track, files.back(), 0);
        region->SetRatio(true, c.ratio);
        if (c.tape)
            region->SetFlags(kRegionTape);
        Voice voice(track, 0, 2, 44100);
        std::vector<double> out(2 * 1024);
        double peak = 0;
        for (int64_t at = 10240; at < 10240 + 8 * 1024; at += 1024) {
            voice.Render(out.data(), 1024, at, true);
            for (double v : out)
                peak = std::max(peak, std::fabs(v));
        }
        // The tone peaks at 10000 / 32767, about 0.31, so 0.2 tells sound from silence while
        // leaving room for level changes in the stretch.
        EXPECT_EQ(peak > 0.2, c.sounds) << c.ratio << " peak " << peak;
        EXPECT_EQ(voice.GetReader(0).tape != nullptr, c.tape) << c.ratio;
        // A reader never has both: the tape flag rules out the stretch, and a ratio that is too
        // large leaves it with neither.
        EXPECT_EQ(voice.GetReader(0).stretch != nullptr, !c.tape && c.ratio < 2.0) << c.ratio;
    }
}
