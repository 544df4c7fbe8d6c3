// Loads arbitrary bytes as the noise reduction's stored state, then processes a few blocks of
// noise through it, which must give finite samples, and asks for the state back.
#include "Effects/Builtin/QuillstoneNR.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<QuillstoneNR> nr(new QuillstoneNR(nullptr));
    std::vector<uint8_t> chunk(data, data + size);
    nr->setChunk(chunk.empty() ? nullptr : chunk.data(), int32_t(size), false);
    nr->learning = true;
    std::vector<float> in(1024), left(1024), right(1024);
    uint32_t state = 1;
    for (float& x : in) {
        state = state * 1664525u + 1013904223u;
        x = float(0.1 * (double(state >> 8) / double(1u << 23) - 1.0));
    }
    float* inputs[2] = { in.data(), in.data() };
    float* outputs[2] = { left.data(), right.data() };
    for (int block = 0; block < 4; ++block) {
        nr->processReplacing(inputs, outputs, 1024);
        for (size_t i = 0; i < 1024; ++i)
            if (!std::isfinite(left[i]) || !std::isfinite(right[i]))
                abort();
    }
    void* state_data = nullptr;
    const int32_t length = nr->getChunk(&state_data, false);
    if (length != 0 && (length != QuillstoneNR::kChunkSize || !state_data))
        abort();
    return 0;
}
