#pragma once

// The sum of every whole number from first to second by the closed formula
// [(Second/2)*(Second+1)]-[(N/2)*(N+1)] with N = First-1 stored in single precision.
// Evaluated in extended precision and rounded once to single precision; a result
// beyond the single-precision range becomes an infinity of its sign.
float RangeSum(float first, float second);
