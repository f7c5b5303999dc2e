// OpenCASCADE counterparts of our records, for the services where its extrema
// and intersection algorithms are the robust choice.
#pragma once

#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>

#include "calculus/evaluator.h"
#include "calculus/surface.h"

namespace calculus::occ {

// The same curve (null for an invalid record); unclamped records are clamped first.
Handle(Geom_BSplineCurve) ToGeom(const BCURVE_DATA* curve);
// A B-curve of an evaluator over its range (see em0960); null on failure.
Handle(Geom_BSplineCurve) ToGeom(CALC_CURVE_struct_s* curve);
// The same surface; null for an invalid record.
Handle(Geom_BSplineSurface) ToGeom(const BSURF_DATA* surface);

}  // namespace calculus::occ
