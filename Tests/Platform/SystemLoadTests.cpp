// The processor time of the process and the fill of a volume, as the system monitor reads them.
#include "Platform/SystemLoad.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cmath>
#include <string>
#include <thread>

TEST(SystemLoad, ProcessStatLines)
{
    const struct {
        const char* line;
        bool ok;
        uint64_t ticks;
    } cases[] = {
        { "1234 (quillstone) S 1 1234 1234 0 -1 4194304 100 0 0 0 250 40 0 0 20 0 9 0 100 0 0", true, 290 },
        // A command name with spaces and a closing parenthesis of its own.
        { "77 (a) b (c)) R 1 77 77 0 -1 0 0 0 0 0 7 5 0 0 20 0 1 0 1 0 0", true, 12 },
        { "1 (x) S 1 1 1 0 -1 0 0 0 0 0 3", false, 0 }, // stime missing
        { "1 (x) S 1 1 1 0 -1 0 0 0 0 0 3x 4", false, 0 }, // utime not a number
        { "1 x S 1 1 1 0 -1 0 0 0 0 0 3 4", false, 0 }, // no command name
        { "", false, 0 },
    };
    for (const auto& c : cases) {
        uint64_t ticks = 99;
        EXPECT_EQ(ParseProcessStatTicks(c.line, ticks), c.ok) << c.line;
        if (c.ok)
            EXPECT_EQ(ticks, c.ticks) << c.line;
    }
}

TEST(SystemLoad, VolumeFillAsDfShowsIt)
{
    const struct {
        uint64_t blocks, freeBlocks, available;
        bool ok;
        double fill;
    } cases[] = {
        { 1000, 400, 350, true, 600.0 / 950.0 }, // reserved blocks count neither as used nor free
        { 1000, 1000, 1000, true, 0.0 },
        { 1000, 0, 0, true, 1.0 },
        { 0, 0, 0, false, 0 },
        { 10, 20, 0, false, 0 }, // more free than blocks: nothing used, nothing available
    };
    for (const auto& c : cases) {
        double fill = -1;
        EXPECT_EQ(VolumeFillFromCounts(c.blocks, c.freeBlocks, c.available, fill), c.ok) << c.blocks << " " << c.freeBlocks;
        if (c.ok)
            EXPECT_DOUBLE_EQ(fill, c.fill);
    }
    double fill = -1;
    EXPECT_FALSE(ReadVolumeFill("/nonexistent/quillstone-folder", fill));
    EXPECT_FALSE(ReadVolumeFill("", fill));
    EXPECT_EQ(fill, -1);
}

// The fill of a real folder's volume agrees with df's percentage, which rounds up.
TEST(SystemLoad, VolumeFillMatchesDf)
{
    TempDir folder;
    double fill = -1;
    ASSERT_TRUE(ReadVolumeFill(folder.Path(), fill));
    FILE* df = popen(("df --output=pcent '" + folder.Path() + "' | tail -1").c_str(), "r");
    ASSERT_NE(df, nullptr);
    int percent = -1;
    ASSERT_EQ(fscanf(df, " %d%%", &percent), 1);
    pclose(df);
    EXPECT_NEAR(fill * 100, percent, 1.0);
}

// A thread that keeps a processor busy shows as processor load of the process.
TEST(SystemLoad, BusyThreadRaisesTheProcessorLoad)
{
    ProcessorLoadMeter meter;
    double load = -1;
    ASSERT_TRUE(meter.Sample(load));
    EXPECT_EQ(load, 0); // the first reading has nothing to compare with
    double start = 0, now = 0;
    ASSERT_TRUE(ReadProcessCpuSeconds(start));
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        volatile uint64_t spin = 0;
        while (!stop.load(std::memory_order_relaxed))
            ++spin;
    });
    // Until the process has used a quarter of a second more (bounded only against a hang).
    for (int i = 0; i < 6000 && ReadProcessCpuSeconds(now) && now - start < 0.25; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    busy.join();
    ASSERT_GE(now - start, 0.25);
    ASSERT_TRUE(meter.Sample(load));
    EXPECT_GT(load, 0);
    EXPECT_LE(load, 1.05);
}
