// PeakLevels: coarser levels over a block's fixed peak points, so that folding a long run of
// points into one (as a wide zoom does for every pixel) reads a few dozen entries instead of
// thousands. Level k holds one entry per 8^k aligned points: the highest peak and mean and the
// sum of the lows. A fold over levels gives the same peak and mean as folding the points one by
// one (maximum is associative) and the sum of the lows up to the rounding of double additions.
#pragma once

#include <cstdint>
#include <vector>

class PeakLevels {
public:
    static constexpr uint64_t kFactor = 8;

    // The fold of a run of points: the highest peak and mean, and the sum of the lows.
    struct Fold {
        float peak;
        float mean;
        double lows;
    };

    // Builds the levels over points x 3 floats (peak, mean, low); without enough points, or
    // without the memory, there are none and folds read the points themselves.
    void Build(const float* entries, uint64_t points);
    void Clear();
    bool Empty() const { return m_levels.empty(); }

    // Folds the points from..to (to exclusive, within the points built over) of the same entries
    // into fold.
    void Add(const float* entries, uint64_t from, uint64_t to, Fold& fold) const;

private:
    std::vector<std::vector<Fold>> m_levels; // level 1 first: one entry per 8 points
};
