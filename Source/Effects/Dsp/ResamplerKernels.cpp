/*
 * Builds the same resampler kernel three times, for AVX-512, AVX2 with FMA, and SSE2, and picks
 * one at run time. Each namespace defines the QS_ macros for its vector width and then includes
 * the shared kernel body, which yields that namespace's Run. The lookup by name checks the CPU
 * before handing out a Run; the one without arguments tries the names from widest to narrowest and
 * keeps the result.
 */
#include "Effects/Dsp/ResamplerKernels.h"
#include <cstring>
#include <immintrin.h>
#include <initializer_list>

// Each instruction set's copy is compiled with that set enabled for its functions only; which one
// runs is decided at run time.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
// GCC 12's own AVX-512 headers start their 256-bit halves from a deliberately undefined value,
// which its flow analysis reports as uninitialised once inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
namespace avx512 {
#define QS_VEC __m512d
#define QS_VW 8
#define QS_LOAD(p) _mm512_loadu_pd(p)
#define QS_MUL(a, b) _mm512_mul_pd(a, b)
#define QS_FMA(a, b, c) _mm512_fmadd_pd(a, b, c)
#define QS_ADD(a, b) _mm512_add_pd(a, b)
#define QS_UNPACKLO(a, b) _mm512_unpacklo_pd(a, b)
#define QS_UNPACKHI(a, b) _mm512_unpackhi_pd(a, b)
static inline __m128d Pairs(__m512d v)
{
    const __m256d h = _mm256_add_pd(_mm512_castpd512_pd256(v), _mm512_extractf64x4_pd(v, 1));
    return _mm_add_pd(_mm256_castpd256_pd128(h), _mm256_extractf128_pd(h, 1));
}
#define QS_PAIRS(v) Pairs(v)
#include "Effects/Dsp/ResamplerKernel.inc"
} // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
namespace avx2 {
#define QS_VEC __m256d
#define QS_VW 4
#define QS_LOAD(p) _mm256_loadu_pd(p)
#define QS_MUL(a, b) _mm256_mul_pd(a, b)
#define QS_FMA(a, b, c) _mm256_fmadd_pd(a, b, c)
#define QS_ADD(a, b) _mm256_add_pd(a, b)
#define QS_UNPACKLO(a, b) _mm256_unpacklo_pd(a, b)
#define QS_UNPACKHI(a, b) _mm256_unpackhi_pd(a, b)
static inline __m128d Pairs(__m256d v)
{
    return _mm_add_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
}
#define QS_PAIRS(v) Pairs(v)
#include "Effects/Dsp/ResamplerKernel.inc"
} // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace sse2 {
#define QS_VEC __m128d
#define QS_VW 2
#define QS_LOAD(p) _mm_loadu_pd(p)
#define QS_MUL(a, b) _mm_mul_pd(a, b)
// Rounds after the multiply and again after the add, where the fused versions round once, so
// results can differ in the last bits between instruction sets.
#define QS_FMA(a, b, c) _mm_add_pd(_mm_mul_pd(a, b), c)
#define QS_ADD(a, b) _mm_add_pd(a, b)
#define QS_UNPACKLO(a, b) _mm_unpacklo_pd(a, b)
#define QS_UNPACKHI(a, b) _mm_unpackhi_pd(a, b)
#define QS_PAIRS(v) (v)
#include "Effects/Dsp/ResamplerKernel.inc"
} // namespace sse2

// Returns null for an unknown name or a set this CPU lacks, so check before calling. The name must
// not be null, since strcmp reads it.
ResamplerKernel GetResamplerKernel(const char* instructionSet)
{
    __builtin_cpu_init();
    if (std::strcmp(instructionSet, "avx512") == 0)
        return __builtin_cpu_supports("avx512f") ? avx512::Run : nullptr;
    // AVX2 and FMA are separate CPU features and this copy is compiled with both, so either one
    // missing rules it out.
    if (std::strcmp(instructionSet, "avx2") == 0)
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? avx2::Run : nullptr;
    if (std::strcmp(instructionSet, "sse2") == 0)
        return sse2::Run;
    return nullptr;
}

ResamplerKernel GetResamplerKernel()
{
    // Initialised once, even with concurrent first callers.
    static const ResamplerKernel best = [] {
        for (const char* set : {"avx512", "avx2"})
            if (ResamplerKernel k = GetResamplerKernel(set))
                return k;
        // The sse2 lookup has no CPU condition, so the result is never null.
        return GetResamplerKernel("sse2");
    }();
    return best;
}
