// Element-wise comparison of two 3x3 orientation matrices (rows X, Y, Z) under a
// matching mode, with the absolute tolerance 1e-10 per element.
#pragma once

// Mode 3: a match when the X and Y rows are equal. Mode 1: a match when the Z rows
// are equal. Any other mode: a match when the Z rows are opposite (|a + b| within
// the tolerance for each element), the mode unchanged; else a match when the Z rows
// are equal, and the mode becomes 1. `flag` is 1 on a match, 0 otherwise.
void v1103(int* mode, const double a[9], const double b[9], int* flag);
