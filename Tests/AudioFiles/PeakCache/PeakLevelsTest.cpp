// The coarser peak levels: folds of every run over them against folding the points one by one,
// for point counts around the levels' edges, and runs at the ends and across level borders.
#include "AudioFiles/PeakCache/PeakLevels.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

std::vector<float> Points(uint64_t count)
{
    std::vector<float> entries(3 * count);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (uint64_t i = 0; i < count; ++i) {
        entries[3 * i] = -144.0f + 144.0f * next();
        entries[3 * i + 1] = -144.0f + 144.0f * next();
        entries[3 * i + 2] = -144.0f + 144.0f * next();
    }
    return entries;
}

PeakLevels::Fold Plain(const std::vector<float>& entries, uint64_t from, uint64_t to)
{
    PeakLevels::Fold fold { -144.0f, -144.0f, 0.0 };
    for (uint64_t k = from; k < to; ++k) {
        fold.peak = std::max(fold.peak, entries[3 * k]);
        fold.mean = std::max(fold.mean, entries[3 * k + 1]);
        fold.lows += entries[3 * k + 2];
    }
    return fold;
}

void ExpectSame(const PeakLevels& levels, const std::vector<float>& entries, uint64_t from, uint64_t to)
{
    PeakLevels::Fold fold { -144.0f, -144.0f, 0.0 };
    levels.Add(entries.data(), from, to, fold);
    const PeakLevels::Fold want = Plain(entries, from, to);
    EXPECT_EQ(fold.peak, want.peak) << from << ".." << to;
    EXPECT_EQ(fold.mean, want.mean) << from << ".." << to;
    // The lows' sums differ only by the order of double additions; their mean, as the cache
    // keeps it, is the same float.
    const double n = double(to - from);
    EXPECT_NEAR(fold.lows, want.lows, 1e-9 * std::fabs(want.lows) + 1e-9) << from << ".." << to;
    if (to > from)
        EXPECT_NEAR(float(fold.lows / n), float(want.lows / n), 1e-4f) << from << ".." << to;
}

TEST(PeakLevels, FoldsOverTheLevelsEqualFoldingThePoints)
{
    struct Case {
        uint64_t points;
        bool levels; // whether any level is built
    };
    const Case cases[] = {
        { 0, false }, { 1, false }, { 15, false }, { 16, true }, { 17, true }, { 63, true }, { 64, true },
        { 127, true }, { 128, true }, { 129, true }, { 1023, true }, { 1024, true }, { 4097, true }, { 33333, true },
    };
    for (const Case& c : cases) {
        const std::vector<float> entries = Points(c.points);
        PeakLevels levels;
        levels.Build(entries.data(), c.points);
        EXPECT_EQ(!levels.Empty(), c.levels) << c.points;
        const uint64_t n = c.points;
        // Every run of the small counts; for the large ones runs at the ends, across the
        // borders of the levels, and odd lengths in between.
        if (n <= 130) {
            for (uint64_t from = 0; from <= n; ++from)
                for (uint64_t to = from; to <= n; ++to)
                    ExpectSame(levels, entries, from, to);
            continue;
        }
        const uint64_t edges[] = { 0, 1, 7, 8, 9, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, n / 3, n / 2 + 1 };
        for (uint64_t from : edges)
            for (uint64_t to : edges)
                for (uint64_t back : { uint64_t(0), uint64_t(1), uint64_t(7) })
                    if (from <= n && to >= back && to - back >= from && to - back <= n)
                        ExpectSame(levels, entries, from, to - back);
        for (uint64_t from : edges)
            if (from <= n)
                ExpectSame(levels, entries, from, n);
        for (uint64_t length = 1; length < n; length = length * 3 + 1)
            for (uint64_t from = 0; from + length <= n; from += 997)
                ExpectSame(levels, entries, from, from + length);
    }
}

TEST(PeakLevels, ClearedLevelsFoldThePointsAndARebuildFollowsNewEntries)
{
    std::vector<float> entries = Points(1000);
    PeakLevels levels;
    levels.Build(entries.data(), 1000);
    ASSERT_FALSE(levels.Empty());
    levels.Clear();
    EXPECT_TRUE(levels.Empty());
    ExpectSame(levels, entries, 3, 998);
    entries[3 * 500] = 10.0f;
    levels.Build(entries.data(), 1000);
    PeakLevels::Fold fold { -144.0f, -144.0f, 0.0 };
    levels.Add(entries.data(), 0, 1000, fold);
    EXPECT_EQ(fold.peak, 10.0f);
    levels.Build(nullptr, 1000);
    EXPECT_TRUE(levels.Empty());
}

} // namespace
