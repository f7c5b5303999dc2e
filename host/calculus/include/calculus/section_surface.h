// The section-surface builder (BSRF_cre_sec_bsurf): a surface through sections
// that a call-back places at stations along a path. The builder itself belongs
// to the surface constructions above the evaluators, which install it here
// when the library loads; the conic sweep reaches it through this entry.
#pragma once

#include "calculus/evaluator.h"
#include "calculus/records.h"

// Call-back of the builder: place the section for path fraction s (0 to 1).
// path holds the path's point and unit tangent at s (six doubles); points
// holds point_count points (three doubles each): the guides' points at that
// station. The section goes to *result (a new record); a non-zero *status
// stops the builder. An error the call-back raises passes through the
// builder, which frees what it holds.
using BSRF_section_callback_t = void (*)(void* context, double s, const double* path, const double* reserved,
                                         int point_count, const double* points, BCURVE_DATA** result, int* status);

// The builder's form: context and call-back, the path, curve_count guides,
// tolerances (distance, angle, angle), options (8 ints), option2 (the degree
// across the sections the caller asks for), values (2 doubles), the status.
// Returns the surface (freed with ev4350) or null.
using BSRF_section_surface_builder_t = BSURF_DATA* (*)(void* context, BSRF_section_callback_t callback,
                                                       CALC_CURVE_struct_s* path, int curve_count,
                                                       CALC_CURVE_struct_s** curves, const double* tolerances,
                                                       const int* options, int option2, const double* values,
                                                       int* status);

// Installs the builder (null removes it); the surface constructions do when the
// library loads.
void BSRF_set_section_surface_builder(BSRF_section_surface_builder_t builder);
// The installed builder, or null when none is.
BSRF_section_surface_builder_t BSRF_ask_section_surface_builder();
