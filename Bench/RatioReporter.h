// Reports as the console does and keeps each benchmark's adjusted real time by name (of every
// run, and of the aggregates of repeated runs under their names: "..._median"), so that a
// program can print the ratio of the reference's time to ours after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate || run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of the first run whose name starts with prefix, or 0.
    double Time(const std::string& prefix) const
    {
        const auto it = times.lower_bound(prefix);
        return it != times.end() && it->first.compare(0, prefix.size(), prefix) == 0 ? it->second : 0.0;
    }

    // Prints "what: reference time / our time = R" for two names (full or leading parts), the
    // reference's first; above 1 ours is faster.
    double PrintRatio(const char* what, const std::string& reference, const std::string& ours) const
    {
        const double theirs = Time(reference);
        const double mine = Time(ours);
        if (theirs <= 0 || mine <= 0)
            return 0;
        std::printf("%s: reference time / our time = %.2f\n", what, theirs / mine);
        return theirs / mine;
    }

    std::map<std::string, double> times;
};
