// The real discrete Fourier transform of the spectral effects, and RealFFT, the work area that
// keeps its tables and the result of a power spectrum for one transform length.
#pragma once

#include <cstdint>
#include <memory>

// In-place real DFT of n doubles (n a power of two, at least 2).
// Forward (direction >= 0): a[2k] = R[k], a[2k+1] = I[k] for 0 < k < n/2, a[0] = R[0],
// a[1] = R[n/2], with R[k] = sum a[j] cos(2 pi j k / n) and I[k] = sum a[j] sin(2 pi j k / n);
// no scaling. Inverse (direction < 0): takes that packing and returns n/2 times the signal.
// ip holds 2 + sqrt(n) ints and w n - 1 doubles; the tables are built when ip[0] is not n (so
// ip[0] = 0 makes the first call build them) and reused afterwards.
void rdft(int n, int direction, double* a, int* ip, double* w);

struct RealFFT {
    explicit RealFFT(int n);
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;

    // Transforms a (n doubles) forward in place and returns spectrum, where bin k holds
    // (a[2k]^2 + a[2k+1]^2) * 4 / n^2: a full-scale sine on a bin reads 1.0. Bin 0 holds DC and
    // Nyquist together. Null when n is not the length this object was made for.
    double* PowerSpectrum(double* a, int n);

    int GetLength() const { return length; }

    int length;
    std::unique_ptr<int[]> ip;          // 2 + sqrt(n) ints; ip[0] = 0 until the tables exist
    std::unique_ptr<double[]> w;        // n - 1 doubles of cosine and sine tables
    std::unique_ptr<double[]> spectrum; // n / 2 doubles
};
