// The normal projection of curve entities onto kernel bodies.
#pragma once

#include "bedrock/om_class.h"

// Statuses of the projection.
inline constexpr int CPROJ_ERR_BAD_INPUT = 1;  // a null output, a tolerance that is not a positive number
inline constexpr int CPROJ_ERR_NO_CURVE = 2;   // the tag names no curve with a B-curve form
inline constexpr int CPROJ_ERR_FAILED = 3;     // the kernel could not project it (or the body is no body)

// Projects the curve entity along the normals of the body's faces onto them
// (the kernel's TK_CURVE_project_normal_to_body, `tolerance` in kernel
// lengths). 0 with the projected edges in *edges (TK_MEMORY_free), their count
// and the new wire body holding them in *wire, which the caller deletes (0 and
// no edges when the projection misses the faces); a status above otherwise,
// with nothing made. No kernel entity of the call's own is left behind.
int CPROJ_normal_body(tag_t curve, int body, double tolerance, int* wire, int* n_edges, int** edges);
