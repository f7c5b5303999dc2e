// Small geometric questions about faces, datum planes, lines and curves, answered
// so that a datum plane (entity type 197) stands wherever a planar face is
// accepted: the surface parameters of a point on a face and the point at given
// parameters, a line's ends and direction, the normal of a planar face or datum
// plane, the projection of a point onto such a plane or onto a curve, and the line
// in which two such planes meet.
//
// Every function answers through its result (0 success) and raises nothing of its
// own; kernel and evaluator failures come back as their codes. Outputs are cleared
// first where a failure would otherwise leave them unset.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

namespace Orvo::Geometry {

using Math::Point3;
using Math::Vector3;

// The surface parameters of `point` on the face's surface into uv[0..1]. A datum
// plane answers 0 with (0, 0) (it has no parameters of its own); a tag without a
// kernel face answers the kernel's error for a null face.
int ComputeUVofPointOnFace(tag_t face, const Point3* point, double* uv);
// The point of the face's surface at (uv[0], uv[1]). A datum plane answers its
// origin whatever the parameters; a tag without a kernel face answers 61 with the
// zero point.
int EvaluatePointOnFace(tag_t face, double* const uv, Point3* point);
// The end points of a line (ends[0] start, ends[1] end) and, when `direction` is
// not null, the unit direction from start to end.
void LineGetData(tag_t line, Point3* ends, Vector3* direction);
// The unit normal of a planar solid face (along the face's outside) or of a datum
// plane; false with a zero normal for anything else.
bool FaceGetNormal(tag_t face, Vector3* normal);
// The foot of `point` on the plane of a planar face or datum plane and its
// distance: 0, or 1 (zero outputs) when the tag has no planar normal.
int ProjectPointToPlanarFace(const Point3* point, tag_t face, Point3* projected, double* distance);
// The closest point of a curve entity and its parameter; the closest-point
// status of the evaluator library (1 to 4 found, -1 failure), or -1 when the tag
// is no curve.
int ProjectPointOnCurve(const Point3* point, tag_t curve, double* t, Point3* closest);
// A point of the line in which the planes of two planar faces or datum planes
// meet and its unit direction: 0; 1 when a tag has no planar normal; 2 when the
// planes are parallel.
int FaceIntersectFace(tag_t face1, tag_t face2, Point3* point, Vector3* direction);

}  // namespace Orvo::Geometry
