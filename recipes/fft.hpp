// Radix-2 fast Fourier transforms in place, and the quicksort of the numerical library.
//
// Arrays hold 32-bit reals; the twiddle factors are advanced by the trigonometric
// recurrence w <- w + w (wpr + i wpi), wpr = -2 sin^2(theta/2), wpi = sin(theta), in
// double precision and rounded to 32 bits where they multiply the data. No storage
// beyond the caller's array. Lengths must be powers of 2 (not checked).
#pragma once

#include <cstdint>

namespace korva {

// Complex transform of nn values held as 2*nn reals (re, im of value k at 2k, 2k+1):
// F(k) = sum_j x(j) exp(isign 2 pi i j k / nn), isign = +1 or -1, no normalisation.
void four1(float* data, int32_t nn, int32_t isign);

// Real transform of n samples (n >= 2). isign = +1: the half spectrum
// F(k) = sum_j x(j) exp(+2 pi i j k / n) in packed form: data[0] = F(0), data[1] = F(n/2),
// data[2k], data[2k+1] = re, im of F(k), k = 1..n/2-1. isign = -1: from a packed half
// spectrum back to n/2 times the samples (multiply by 2/n to invert).
void realft(float* data, int32_t n, int32_t isign);

// Sorts arr[0..n-1] into ascending order: quicksort with median-of-three partitioning,
// straight insertion for runs of fewer than 7, pending ranges on a stack of 50 entries.
// A stack overflow writes "NSTACK too small in sort" and ends the run.
void sort(int32_t n, float* arr);

namespace detail {
// sort with a pending-range stack of `nstack` entries (at most 50); lets the overflow be
// exercised on a small array.
void sort_with_stack(int32_t n, float* arr, int32_t nstack);
}  // namespace detail

}  // namespace korva
