// The quotient of integer samples by their full scale without a division: the product with the
// rounded reciprocal, corrected once by its exact residual (two fused multiply-adds). For every
// 16-, 24- and 32-bit sample over its full scale this is the correctly rounded quotient, bit for
// bit what the division gives (checked over all of them), at a fraction of a division's cost.
// The file reads and the mixer's fused reads share it, so that both give the same doubles.
#pragma once

#include <immintrin.h>

__attribute__((target("avx2,fma"))) inline __m256d SampleQuotient(
    __m256d x, __m256d divisor, __m256d reciprocal)
{
    const __m256d q = _mm256_mul_pd(x, reciprocal);
    const __m256d residual = _mm256_fnmadd_pd(q, divisor, x);
    return _mm256_fmadd_pd(residual, reciprocal, q);
}
