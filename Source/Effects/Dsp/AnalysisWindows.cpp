#include "Effects/Dsp/AnalysisWindows.h"

#include <cmath>

namespace {

// Deliberately never freed: an audio thread still running at exit may read it.
const double* MakeCosineWindow(int n, double a, double b)
{
    double* w = new double[size_t(n)];
    for (int i = 0; i < n; ++i)
        w[i] = a - b * std::cos(2.0 * M_PI * i / double(n - 1));
    return w;
}

} // namespace

const double* GetHannWindow2048()
{
    static const double* const window = MakeCosineWindow(2048, 0.5, 0.5);
    return window;
}

const double* GetHannWindow65536()
{
    static const double* const window = MakeCosineWindow(65536, 0.5, 0.5);
    return window;
}

const double* GetHammingWindow4096()
{
    static const double* const window = MakeCosineWindow(4096, 0.54, 0.46);
    return window;
}
