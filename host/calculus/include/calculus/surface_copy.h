// Deep copy of a B-surface record.
#pragma once

#include "calculus/records.h"

// New record (freed with ev4350) holding copies of the surface's knots and
// poles; null for a record without knots or poles, or when evaluator memory
// runs out.
BSURF_DATA* BSEV_copy_bsurf_data(const BSURF_DATA* surface);
