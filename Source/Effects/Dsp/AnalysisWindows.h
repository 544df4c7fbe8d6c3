// The analysis windows that the spectral effects share: symmetric Hann windows of 2048 and 65536
// points (the noise reduction) and the 4096-point Hamming window (the voice profiler). Each table
// is built on its first request, safely from any thread, and kept for the life of the process, so
// effects made and destroyed on mixer threads never race over them.
#pragma once

// w(i) = 0.5 - 0.5 cos(2 pi i / (n - 1)), n = 2048.
const double* GetHannWindow2048();
// The same for n = 65536.
const double* GetHannWindow65536();
// w(i) = 0.54 - 0.46 cos(2 pi i / 4095), 4096 points.
const double* GetHammingWindow4096();
