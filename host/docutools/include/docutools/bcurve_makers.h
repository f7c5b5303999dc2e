// B-curve entities read as pole counts, knots and weighted poles, and made from
// poles and knots or from spline definition data (numera/bcdf.h), for callers
// that hold the values rather than a B-curve record.
#pragma once

#include "bedrock/om_class.h"

struct BCDF_s;

// The pole count, order and periodic flag (1 periodic, 0 open) of a B-curve
// entity: 0, or PX_ERROR_wrong_type (outputs 0) for a tag that names no B-curve.
int es0911(tag_t curve, int* poleCount, int* order, int* periodic);
// The knots (pole count + order) and the weighted poles (x, y, z, w: the
// Cartesian pole and its weight, four doubles each) of a B-curve entity into the
// caller's arrays, sized as es0911 tells: 0, or PX_ERROR_wrong_type (nothing
// written) for a tag that names no B-curve.
int es0910(tag_t curve, double* knots, double* poles);
// An open B-curve entity in the work part of the order with `count` weighted
// poles (x, y, z, w) and count + order knots: es0900 with closure 0.
int BC_create_bcurve(int order, int count, const double* knots, const double* poles, tag_t* curve);
// A B-curve entity in the work part through the definition data (the exact
// interpolant, calculus/bcdf_fits.h); with `keepData` 1 the entity keeps a copy
// of the data (BC_store_df_data), so that it reads as a spline through points.
// 0 with its tag; PX_ERROR_bad_value (tag 0) for data the interpolation refuses
// (null data among it); the status of the entity's making otherwise.
int BC_create_exact(BCDF_s* data, int keepData, tag_t* curve);
