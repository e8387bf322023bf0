// What the processors the core is built for can do, said once for every
// kernel of the core (the exports' byte scans, the plot's reductions): the
// SSE2 roads, and the AVX2 road chosen when the program runs. Private to
// the core.
#pragma once

// SSE2 is always there on x86-64 and where the compiler was told so on x86.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define QUILLON_HAVE_SSE2 1
#endif

// GCC and Clang compile the AVX2 forms from the same source under a target
// attribute; between QUILLON_BEGIN_AVX2_ROAD and QUILLON_END_AVX2_ROAD every
// function is compiled for those processors, and must only be called after
// ProcessorHasAvx2() said yes.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUILLON_HAVE_AVX2_ROAD 1
#if defined(__clang__)
#define QUILLON_BEGIN_AVX2_ROAD                                                                              \
    _Pragma("clang attribute push(__attribute__((target(\"avx2,bmi,bmi2,popcnt\"))), apply_to = function)")
#define QUILLON_END_AVX2_ROAD _Pragma("clang attribute pop")
#else
#define QUILLON_BEGIN_AVX2_ROAD _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,bmi,bmi2,popcnt\")")
#define QUILLON_END_AVX2_ROAD _Pragma("GCC pop_options")
#endif
#endif
