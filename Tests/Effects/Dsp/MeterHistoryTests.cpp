#include "Effects/Dsp/MeterHistory.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace {

bool g_loudness = false;

class MeterHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_loudness = false;
        GetMeterHistoryHooks().IsLoudnessMode = [] { return g_loudness; };
    }
    void TearDown() override { GetMeterHistoryHooks().IsLoudnessMode = nullptr; }

    MeterHistory history;
    double master[4] = {0, 0, 0, 0};
    double track[2] = {0, 0};
};

} // namespace

TEST_F(MeterHistoryTest, ValuesArePublishedWhenTheirChunkIsPlayed)
{
    history.Register(-1, &master[0], &master[1], &master[2], &master[3]);
    history.Register(3, &track[0], &track[1]);
    // Nothing buffered: a push is published at once.
    history.Push(3, 0.25, 0.5);
    EXPECT_EQ(track[0], 0.25);
    EXPECT_EQ(track[1], 0.5);
    track[0] = track[1] = 0;

    // Render two chunks ahead of the device.
    history.AdvanceWrite();
    history.PushQuad(-1, 0.1, 0.2, 0.3, 0.4);
    history.Push(3, 0.6, 0.7);
    history.AdvanceWrite();
    history.PushQuad(-1, 0.9, 0.8, 0.7, 0.6);
    EXPECT_EQ(master[0], 0.0);
    EXPECT_EQ(track[0], 0.0);

    history.AdvanceRead(1);
    EXPECT_EQ(history.GetReadIndex(), 1);
    EXPECT_EQ(master[0], 0.1);
    EXPECT_EQ(master[3], 0.4);
    EXPECT_EQ(track[0], 0.6);
    EXPECT_EQ(track[1], 0.7);

    history.AdvanceRead(1);
    EXPECT_EQ(master[0], 0.9);
    EXPECT_EQ(master[1], 0.8);
    EXPECT_EQ(master[2], 0.7);
    EXPECT_EQ(master[3], 0.6);
    double left = -1, right = -1;
    history.GetLevels(3, left, right);
    EXPECT_EQ(left, 0.6);
    EXPECT_EQ(right, 0.7);
}

TEST_F(MeterHistoryTest, UnknownChannelsAreIgnored)
{
    history.Register(2, &track[0], &track[1]);
    history.Push(0, 1, 1);  // skipped entry (null)
    history.Push(7, 1, 1);  // beyond the table
    history.Push(-5, 1, 1); // not a channel number
    history.PushQuad(9, 1, 1, 1, 1);
    history.AdvanceRead(0);
    double left = -1, right = -2;
    history.GetLevels(7, left, right);
    history.GetLevels(0, left, right);
    EXPECT_EQ(left, -1);
    EXPECT_EQ(right, -2);
    EXPECT_EQ(track[0], 0.0);
}

TEST_F(MeterHistoryTest, ReadIndexAdvancesAndRestartsAtZero)
{
    const struct { int start, advance, expected; } cases[] = {
        {16, 3, 0}, {16, 1, 17}, {17, 1, 0}, {5, 0, 5}, {5, -4, 6}, {0, 17, 17}, {0, 18, 0},
    };
    for (const auto& c : cases) {
        history.Reset();
        history.AdvanceRead(c.start);
        history.AdvanceRead(c.advance);
        EXPECT_EQ(history.GetReadIndex(), c.expected) << c.start << " + " << c.advance;
    }
    for (int i = 0; i < 17; ++i)
        history.AdvanceWrite();
    EXPECT_EQ(history.GetWriteIndex(), 17);
    history.AdvanceWrite();
    EXPECT_EQ(history.GetWriteIndex(), 0);
    history.SetSize(16);
    EXPECT_EQ(history.GetSize(), 18);
}

TEST_F(MeterHistoryTest, AdvancingByZeroStillPublishes)
{
    history.Register(0, &track[0], &track[1]);
    history.AdvanceWrite();
    history.Push(0, 0.5, 0.5);
    history.AdvanceRead(1);
    EXPECT_EQ(track[0], 0.5);
    // The reader lowers the output; a later value in the same slot shows on the next publish.
    track[0] = 0;
    history.AdvanceWrite();
    history.AdvanceWrite();
    history.AdvanceRead(0);
    EXPECT_EQ(track[0], 0.0); // the published value was taken out of the slot
}

TEST_F(MeterHistoryTest, ValuesNotAboveTheOutputStayInTheirSlot)
{
    history.Register(0, &track[0], &track[1]);
    track[0] = 0.8;
    history.Push(0, 0.5, 0.1); // published at once: 0.5 stays, 0.1 is taken
    EXPECT_EQ(track[0], 0.8);
    EXPECT_EQ(track[1], 0.1);
    track[0] = 0;
    history.AdvanceRead(0);
    EXPECT_EQ(track[0], 0.5); // still in the slot
    track[0] = 0.9;
    history.Push(0, 0.3, 0.0); // the next push into the slot overwrites it
    track[0] = 0;
    history.AdvanceRead(0);
    EXPECT_EQ(track[0], 0.3);
}

TEST_F(MeterHistoryTest, LoudnessValuesInTheEbuMode)
{
    history.Register(-1, &master[0], &master[1], &master[2], &master[3]);
    g_loudness = true;
    master[2] = -30;
    master[3] = -30;
    history.PushQuad(-1, 0.5, 0.5, -23, 0);
    EXPECT_EQ(master[2], -23.0);
    EXPECT_EQ(master[3], -30.0); // a slot holding 0 never changes the output
    EXPECT_EQ(master[0], 0.5);
    // The loudness value stays in the slot and shows again after the reader lowered the output.
    master[2] = -40;
    master[0] = 0;
    history.AdvanceRead(0);
    EXPECT_EQ(master[2], -23.0);
    EXPECT_EQ(master[0], 0.0); // the peak was taken out

    // In other modes the value is taken out of the slot.
    g_loudness = false;
    master[2] = -40;
    history.AdvanceRead(0);
    EXPECT_EQ(master[2], -23.0);
    master[2] = -40;
    history.AdvanceRead(0);
    EXPECT_EQ(master[2], 0.0); // the emptied slot
}

TEST_F(MeterHistoryTest, RegisterUnregisterAndReset)
{
    history.Register(1, &track[0], &track[1]);
    double other[2] = {0, 0};
    history.Unregister(1, &other[0]); // not its first output: nothing changes
    history.Push(1, 0.4, 0.4);
    EXPECT_EQ(track[0], 0.4);
    history.Unregister(1, &track[0]);
    track[0] = 0;
    history.Push(1, 0.6, 0.6);
    EXPECT_EQ(track[0], 0.0);
    // Registering again rebinds the same record.
    history.Register(1, &other[0], &other[1]);
    history.AdvanceRead(0);
    EXPECT_EQ(other[0], 0.6);

    // Reset empties the rings and brings both indices to 0.
    history.AdvanceWrite();
    history.Push(1, 0.9, 0.9);
    history.AdvanceRead(3);
    history.Reset();
    EXPECT_EQ(history.GetReadIndex(), 0);
    EXPECT_EQ(history.GetWriteIndex(), 0);
    other[0] = other[1] = 0;
    for (int i = 0; i < 18; ++i)
        history.AdvanceRead(1);
    EXPECT_EQ(other[0], 0.0);
}

TEST_F(MeterHistoryTest, GrowingTheTableWhilePublishing)
{
    // Register many channels (growing the table) while another thread publishes.
    std::atomic<bool> stop{false};
    std::thread device([&] {
        while (!stop.load())
            history.AdvanceRead(1);
    });
    std::vector<double> outputs(2 * 400, 0.0);
    for (int c = 0; c < 400; ++c) {
        history.Register(c, &outputs[size_t(2 * c)], &outputs[size_t(2 * c + 1)]);
        history.Push(c, 1.0, 1.0);
    }
    stop = true;
    device.join();
    history.AdvanceRead(0);
    history.Reset();
    for (int c = 0; c < 400; ++c) {
        outputs[size_t(2 * c)] = 0;
        history.Push(c, 0.5, 0.5); // read and write index are equal after Reset
        EXPECT_EQ(outputs[size_t(2 * c)], 0.5) << c;
    }
}
