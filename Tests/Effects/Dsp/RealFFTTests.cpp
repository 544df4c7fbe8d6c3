/*
 * Checks the real-input transform against directly computed sums, a round trip and signals whose
 * spectra are known. RealFFT holds the work tables for one length n; rdft uses them to transform
 * the caller's array in place, forward with 1 and back with -1, so the tests keep an untouched
 * copy of the input to compare with. PowerSpectrum runs on the same object and answers with a
 * buffer that the object owns.
 */
#include "Effects/Dsp/RealFFT.h"
#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<double> RandomBlock(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> a(static_cast<size_t>(n));
    for (double& v : a)
        v = dist(gen);
    return a;
}

} // namespace

TEST(RealFFT, ForwardGivesThePackedCosineAndSineSums)
{
    for (int n : {2, 4, 8, 16, 64, 512, 2048}) {
        const std::vector<double> x = RandomBlock(n, unsigned(n));
        std::vector<double> a = x;
        RealFFT fft(n);
        rdft(n, 1, a.data(), fft.ip.get(), fft.w.get());
        for (int k = 0; k <= n / 2; ++k) {
            long double r = 0, s = 0;
            for (int j = 0; j < n; ++j) {
                const long double angle = 2.0L * M_PIl * (long double)j * k / n;
                r += x[size_t(j)] * std::cos(angle);
                s += x[size_t(j)] * std::sin(angle);
            }
            const double tolerance = 1e-12 * n;
            // Bins 0 and n/2 have no sine part, so the cosine sum of bin n/2 takes slot a[1],
            // where the sine of bin 0 would be. For n = 2 these two values are the whole result.
            if (k == 0)
                EXPECT_NEAR(a[0], double(r), tolerance) << n;
            else if (k == n / 2)
                EXPECT_NEAR(a[1], double(r), tolerance) << n;
            else {
                EXPECT_NEAR(a[size_t(2 * k)], double(r), tolerance) << n << " bin " << k;
                EXPECT_NEAR(a[size_t(2 * k + 1)], double(s), tolerance) << n << " bin " << k;
            }
        }
    }
}

TEST(RealFFT, ForwardThenInverseRestoresTheInput)
{
    for (int n : {2, 4, 8, 32, 2048, 65536}) {
        const std::vector<double> x = RandomBlock(n, unsigned(n) + 7);
        std::vector<double> a = x;
        RealFFT fft(n);
        // Twice, so the second pass runs on the tables the first one built.
        for (int pass = 0; pass < 2; ++pass) {
            a = x;
            rdft(n, 1, a.data(), fft.ip.get(), fft.w.get());
            rdft(n, -1, a.data(), fft.ip.get(), fft.w.get());
            double worst = 0;
            // Forward and inverse together multiply by n/2: for n = 8 each value comes back 4
            // times as large, hence the factor 2/n.
            for (int j = 0; j < n; ++j)
                worst = std::max(worst, std::fabs(a[size_t(j)] * 2.0 / n - x[size_t(j)]));
            EXPECT_LT(worst, 1e-13) << n;
        }
        if (n >= 4) {
            EXPECT_EQ(fft.ip[0], n);
        }
    }
}

TEST(RealFFT, PowerSpectrumCases)
{
    const int n = 4096;
    RealFFT fft(n);
    std::vector<double> a(n);
    // The peaks follow (2 * |X| / n) squared: the constant sums to 4096, giving 2 * 2 = 4, and a
    // unit sine sums to 2048, giving 1. The alternating signal belongs to bin n/2, but that bin's
    // packed slot is counted in bin 0, so its 4 shows there.
    const struct {
        const char* name;
        double (*sample)(int j);
        int peakBin;
        double peak;
    } cases[] = {
        {"constant 1", [](int) { return 1.0; }, 0, 4.0},
        {"alternating", [](int j) { return j % 2 ? -1.0 : 1.0; }, 0, 4.0},
        {"sine on bin 100", [](int j) { return std::sin(2 * M_PI * 100 * j / 4096.0); }, 100, 1.0},
        {"cosine on bin 7", [](int j) { return std::cos(2 * M_PI * 7 * j / 4096.0); }, 7, 1.0},
    };
    for (const auto& c : cases) {
        for (int j = 0; j < n; ++j)
            a[size_t(j)] = c.sample(j);
        const double* s = fft.PowerSpectrum(a.data(), n);
        ASSERT_EQ(s, fft.spectrum.get());
        for (int k = 0; k < n / 2; ++k)
            EXPECT_NEAR(s[k], k == c.peakBin ? c.peak : 0.0, 1e-12) << c.name << " bin " << k;
    }
    EXPECT_EQ(fft.PowerSpectrum(a.data(), 2048), nullptr);
}
