#include "AudioFiles/PeakCache/PeakLevels.h"

#include <algorithm>
#include <new>

namespace {

void AddPoints(const float* entries, uint64_t from, uint64_t to, PeakLevels::Fold& fold)
{
    const float* in = entries + 3 * from;
    for (uint64_t k = from; k < to; ++k, in += 3) {
        fold.peak = std::max(fold.peak, in[0]);
        fold.mean = std::max(fold.mean, in[1]);
        fold.lows += in[2];
    }
}

void AddFolds(const PeakLevels::Fold* folds, uint64_t from, uint64_t to, PeakLevels::Fold& fold)
{
    for (uint64_t k = from; k < to; ++k) {
        fold.peak = std::max(fold.peak, folds[k].peak);
        fold.mean = std::max(fold.mean, folds[k].mean);
        fold.lows += folds[k].lows;
    }
}

} // namespace

void PeakLevels::Build(const float* entries, uint64_t points)
{
    m_levels.clear();
    if (!entries)
        return;
    try {
        // Each level's entries cover whole entries of the level below; a rest too short for
        // one is left to the level below.
        for (uint64_t below = points; below / kFactor >= 2;) {
            const uint64_t count = below / kFactor;
            std::vector<Fold> level(count);
            const Fold* lower = m_levels.empty() ? nullptr : m_levels.back().data();
            for (uint64_t i = 0; i < count; ++i) {
                Fold fold { -1e30f, -1e30f, 0.0 };
                if (lower)
                    AddFolds(lower, i * kFactor, (i + 1) * kFactor, fold);
                else
                    AddPoints(entries, i * kFactor, (i + 1) * kFactor, fold);
                level[i] = fold;
            }
            m_levels.push_back(std::move(level));
            below = count;
        }
    } catch (const std::bad_alloc&) {
        m_levels.clear();
    }
}

void PeakLevels::Clear()
{
    m_levels.clear();
    m_levels.shrink_to_fit();
}

void PeakLevels::Add(const float* entries, uint64_t from, uint64_t to, Fold& fold) const
{
    // Climbs while the run holds a whole entry of the next level, folding the ragged ends at
    // each level on the way: at most 2 x 7 entries a level.
    size_t level = 0; // 0: the points, k: m_levels[k - 1]
    auto add = [&](uint64_t a, uint64_t b) {
        if (level == 0)
            AddPoints(entries, a, b, fold);
        else
            AddFolds(m_levels[level - 1].data(), a, b, fold);
    };
    while (level < m_levels.size()) {
        const uint64_t up = (from + kFactor - 1) / kFactor * kFactor;
        const uint64_t down = to / kFactor * kFactor;
        if (up >= down)
            break;
        add(from, up);
        add(down, to);
        from = up / kFactor;
        to = down / kFactor;
        ++level;
    }
    if (from < to)
        add(from, to);
}
