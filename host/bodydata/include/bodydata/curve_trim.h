// Trimming of kernel curves for the host's curve builders.
#pragma once

// A new kernel curve: the piece of `curve` over [ki0, ki1] in the kernel's
// interface parameters, the same class and parametrisation as the curve. On a
// periodic curve ki0 > ki1 runs through the seam (the piece is then
// parametrised over [ki0, ki1 + period]). The caller deletes the piece. 0, with
// the reason said as a refusal, for a tag that is no curve, values that are not
// finite or lie outside the curve, an empty interval, or a reversed one on a
// curve without period.
int crtrcu(int curve, double ki0, double ki1);
