// The inner loop of the resampler: a run of output frames, each the dot product of one polyphase
// row of the windowed-sinc filter with the input frames around its instant. Compiled for several
// instruction sets; GetResamplerKernel picks the best one the processor has.
#pragma once

#include <cstdint>

struct ResamplerKernelJob {
    // Row p (0 ..= phases) of rowLength doubles at rows + p * rowLength; element j weighs the
    // input frame k - zeroCrossings + j. rowLength is 2 * zeroCrossings, a multiple of 8.
    const double* rows = nullptr;
    int rowLength = 0;
    int zeroCrossings = 0;
    int phases = 0;

    // One plane per channel: input frame i of channel c sits at
    // history[c * planeStride + i - origin]; validFrames frames are there.
    const double* history = nullptr;
    int64_t planeStride = 0;
    int channels = 0;
    int64_t origin = 0;
    int64_t validFrames = 0;

    // Output frame n stands at input instant t = n * ratio, k = floor(t). With exact set, the
    // ratio is step / phases and every instant falls on a row, computed in integers.
    bool exact = false;
    int64_t step = 0;
    double ratio = 1.0;
    bool interpolate = false; // blend the two nearest rows; else the nearest (biased by 0.3)

    // Frames whose k lies before zeroCrossings frames into the history: 0 = computed (a sink
    // always has the context), 1 = computed at zeroCrossings, 2 = silence.
    int belowContext = 0;
    int64_t lastK = INT64_MAX; // the run stops before a frame with a larger k

    int64_t first = 0; // output frame number of the first frame
    int64_t count = 0; // frames wanted at most
    double* out = nullptr; // count * channels doubles, interleaved
};

// Computes up to job.count frames; returns how many (fewer when lastK was reached).
using ResamplerKernel = int64_t (*)(const ResamplerKernelJob& job);
ResamplerKernel GetResamplerKernel();
// The kernel for a named instruction set ("avx512", "avx2", "sse2"), null when the processor
// lacks it; for benchmarks and tests.
ResamplerKernel GetResamplerKernel(const char* instructionSet);
