// Position queries of direct modelling: the face a dimension of a curve is
// taken on, points of faces and curves at normalised parameters, the closest
// point of a curve, and whether a face is spherical. Faces and edges are the
// host's solid entities (type 70, subtypes 2 and 3); curves are entities with
// an evaluator. Normalised parameters run from 0 at the start to 1 at the end
// of the face's surface box or of the curve's range.
#pragma once

#include "bedrock/om_class.h"

namespace Orvo::ModlDirect {

// The face (or circular edge) a dimension of the smart curve is taken on: the
// first of its definition's direct parents that is a solid face or edge; null
// for a curve without such a parent or no smart object.
tag_t GetDimensionFace(tag_t curve);
// Whether the solid face lies on a sphere.
bool IsSphereFace(tag_t face);
// The face's point at the fractions (u, v) of its surface's parameter box;
// false (point cleared) when the face has no surface or a value is not finite.
bool AskPositionOnFace(tag_t face, double u, double v, double point[3]);
// The curve's point at the fraction u of its parameter range; false (point
// cleared) when the curve has no evaluator or u is not finite.
bool AskPositionOnCurve(tag_t curve, double u, double point[3]);
// The point of the curve (within its range) closest to `point`, with its
// parameter (t may be null); false (outputs cleared) when there is none.
bool AskEdgeParmsAtPoint(tag_t curve, const double point[3], double closest[3], double* t);

}  // namespace Orvo::ModlDirect
