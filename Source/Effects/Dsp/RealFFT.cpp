#include "Effects/Dsp/RealFFT.h"
#include <cmath>
#include <utility>

// The n-point real transform runs as an m = n/2 point complex transform of the even and odd
// samples taken as real and imaginary parts, followed by a split step that separates the two.
// Table layout in w: m doubles of e^(-2 pi i k / m) for k < m/2 (cosine, sine pairs) for the
// complex transform, then n/2 - 2 doubles of cos and sin(2 pi k / n) for 0 < k < n/4 for the
// split step: n - 2 doubles in all.

namespace {

void MakeTables(int n, int* ip, double* w)
{
    const int m = n / 2;
    for (int k = 0; k < m / 2; ++k) {
        const double x = 2.0 * M_PI * k / m;
        w[2 * k] = std::cos(x);
        w[2 * k + 1] = -std::sin(x);
    }
    double* split = w + m;
    for (int k = 1; k < n / 4; ++k) {
        const double x = 2.0 * M_PI * k / n;
        split[2 * (k - 1)] = std::cos(x);
        split[2 * (k - 1) + 1] = std::sin(x);
    }
    ip[0] = n;
    ip[1] = m;
}

// In-place complex FFT of m points (interleaved re, im) with the kernel e^(-i...) (forward) or
// e^(+i...) (inverse), unscaled.
void ComplexFFT(int m, double* z, const double* tw, bool inverse)
{
    // Bit-reversed order.
    for (int i = 0, j = 0; i < m; ++i) {
        if (i < j) {
            std::swap(z[2 * i], z[2 * j]);
            std::swap(z[2 * i + 1], z[2 * j + 1]);
        }
        int bit = m >> 1;
        while (bit && (j & bit)) {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
    // Length-2 butterflies.
    for (int i = 0; i + 1 < m; i += 2) {
        double* a = z + 2 * i;
        const double r = a[2], s = a[3];
        a[2] = a[0] - r;
        a[3] = a[1] - s;
        a[0] += r;
        a[1] += s;
    }
    // Length-4 butterflies: twiddles 1 and -i (forward) or +i (inverse).
    if (m >= 4) {
        const double sign = inverse ? -1.0 : 1.0;
        for (int i = 0; i < m; i += 4) {
            double* a = z + 2 * i;
            double r = a[4], s = a[5];
            a[4] = a[0] - r;
            a[5] = a[1] - s;
            a[0] += r;
            a[1] += s;
            // (a[6], a[7]) * (-i) = (a[7], -a[6]); inverse: (-a[7], a[6]).
            r = sign * a[7];
            s = -sign * a[6];
            a[6] = a[2] - r;
            a[7] = a[3] - s;
            a[2] += r;
            a[3] += s;
        }
    }
    const double conj = inverse ? -1.0 : 1.0;
    for (int half = 4; half < m; half *= 2) {
        const int stride = m / (2 * half);
        for (int start = 0; start < m; start += 2 * half) {
            double* a = z + 2 * start;
            double* b = a + 2 * half;
            for (int j = 0; j < half; ++j) {
                const double wr = tw[2 * j * stride];
                const double wi = conj * tw[2 * j * stride + 1];
                const double br = b[2 * j], bi = b[2 * j + 1];
                const double r = br * wr - bi * wi;
                const double s = br * wi + bi * wr;
                b[2 * j] = a[2 * j] - r;
                b[2 * j + 1] = a[2 * j + 1] - s;
                a[2 * j] += r;
                a[2 * j + 1] += s;
            }
        }
    }
}

} // namespace

void rdft(int n, int direction, double* a, int* ip, double* w)
{
    if (n < 2)
        return;
    if (n == 2) {
        const double x0 = a[0], x1 = a[1];
        if (direction >= 0) {
            a[0] = x0 + x1;
            a[1] = x0 - x1;
        } else {
            a[0] = 0.5 * (x0 + x1);
            a[1] = 0.5 * (x0 - x1);
        }
        return;
    }
    if (ip[0] != n)
        MakeTables(n, ip, w);
    const int m = n / 2;
    const double* split = w + m;

    if (direction >= 0) {
        ComplexFFT(m, a, w, false);
        const double r0 = a[0], i0 = a[1];
        a[0] = r0 + i0;
        a[1] = r0 - i0;
        // Bin m/2 needs no change: X = conj(Z) there, and the sine sum is -Im X.
        for (int k = 1; k < m / 2; ++k) {
            const int j = m - k;
            const double xr = a[2 * k], xi = a[2 * k + 1];
            const double yr = a[2 * j], yi = a[2 * j + 1];
            const double er = 0.5 * (xr + yr), ei = 0.5 * (xi - yi);
            const double orr = 0.5 * (xi + yi), oi = -0.5 * (xr - yr);
            const double c = split[2 * (k - 1)], s = split[2 * (k - 1) + 1];
            // W O with W = c - i s.
            const double wr = c * orr + s * oi;
            const double wi = c * oi - s * orr;
            a[2 * k] = er + wr;
            a[2 * k + 1] = -(ei + wi);
            a[2 * j] = er - wr;
            a[2 * j + 1] = ei - wi;
        }
    } else {
        const double r0 = a[0], rm = a[1];
        a[0] = 0.5 * (r0 + rm);
        a[1] = 0.5 * (r0 - rm);
        for (int k = 1; k < m / 2; ++k) {
            const int j = m - k;
            const double rk = a[2 * k], ik = a[2 * k + 1];
            const double rj = a[2 * j], ij = a[2 * j + 1];
            const double er = 0.5 * (rk + rj), ei = 0.5 * (ij - ik);
            const double dr = rk - rj, di = -ik - ij;
            const double c = split[2 * (k - 1)], s = split[2 * (k - 1) + 1];
            // O = D conj(W) / 2 with conj(W) = c + i s.
            const double orr = 0.5 * (dr * c - di * s);
            const double oi = 0.5 * (dr * s + di * c);
            // Z_k = E + i O, Z_j = conj(E) + i conj(O).
            a[2 * k] = er - oi;
            a[2 * k + 1] = ei + orr;
            a[2 * j] = er + oi;
            a[2 * j + 1] = orr - ei;
        }
        ComplexFFT(m, a, w, true);
    }
}

RealFFT::RealFFT(int n)
    : length(n), ip(new int[2 + int(std::sqrt(double(n > 0 ? n : 0)))]()),
      w(new double[n > 1 ? n - 1 : 1]()), spectrum(new double[n > 1 ? n / 2 : 1]())
{
    ip[0] = 0;
}

double* RealFFT::PowerSpectrum(double* a, int n)
{
    if (n != length || n < 2)
        return nullptr;
    rdft(n, 1, a, ip.get(), w.get());
    const double scale = 4.0 / (double(n) * double(n));
    for (int k = 0; k < n / 2; ++k)
        spectrum[k] = (a[2 * k] * a[2 * k] + a[2 * k + 1] * a[2 * k + 1]) * scale;
    return spectrum.get();
}
