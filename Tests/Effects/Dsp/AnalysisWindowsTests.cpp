/*
 * Compares the Hann and Hamming tables with their closed formula at a few indices, then checks
 * that getters called from many threads at once return the same pointers as later calls.
 */
#include "Effects/Dsp/AnalysisWindows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

TEST(AnalysisWindows, HannAndHammingTables)
{
    const struct {
        const double* (*get)();
        int n;
        double a, b;
    } windows[] = { { &GetHannWindow2048, 2048, 0.5, 0.5 }, { &GetHannWindow65536, 65536, 0.5, 0.5 },
        { &GetHammingWindow4096, 4096, 0.54, 0.46 } };
    for (const auto& w : windows) {
        const double* table = w.get();
        // Dividing by n - 1 brings the cosine back to 1 at the last index, so both ends are 0 for
        // Hann and 0.54 - 0.46 = 0.08 for Hamming.
        for (int i : { 0, 1, w.n / 4, w.n / 2, w.n - 1 })
            EXPECT_DOUBLE_EQ(table[i], w.a - w.b * std::cos(2 * M_PI * i / double(w.n - 1))) << w.n << " at " << i;
        EXPECT_DOUBLE_EQ(table[0], table[w.n - 1]) << w.n; // symmetric
    }
}

TEST(AnalysisWindows, EveryThreadGetsTheOneTable)
{
    // Full size from the start, so each thread writes only its own element.
    std::vector<const double*> seen(16);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] { seen[t] = t % 2 ? GetHannWindow65536() : GetHammingWindow4096(); });
    for (auto& thread : threads)
        thread.join();
    for (size_t t = 0; t < seen.size(); ++t)
        EXPECT_EQ(seen[t], t % 2 ? GetHannWindow65536() : GetHammingWindow4096()) << t;
}
