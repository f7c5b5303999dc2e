// Curve against face: where a curve entity meets a face (or a body's faces, or a
// plane given by its data), and the intersection of the curve's natural
// extension with them. The kernel intersects a kernel B-curve made of the
// curve's evaluator with the faces' surfaces and keeps the points inside the
// faces; the curve parameters answered are the evaluator's (points located on
// it again). Lengths in part units.
#pragma once

#include "bedrock/om_class.h"

// Statuses of TX_intersect_edge_and_face and TX_intersect_curve_and_plane.
inline constexpr int TX_CURVE_FACE_FOUND = 0;  // point, t and uv set
// The curve does not meet the face: point and t give the curve's point nearest
// the face, uv the face's parameters nearest it.
inline constexpr int TX_CURVE_FACE_NONE = 1;
// The kernel failed or refused the entities: *error holds its code, nothing else written.
inline constexpr int TX_CURVE_FACE_ERROR = 2;

// Where the curve entity meets the face, or a face of the body (solid entities of
// type 70), the meeting nearest the help point (null: the first along the curve).
void TX_intersect_edge_and_face(tag_t curve, tag_t face, const double help[3], int* status, double point[3], double* t,
                                double uv[2], int* error);
// The same against the unbounded plane of six values (origin, unit normal); uv
// are the plane's own parameters.
void TX_intersect_curve_and_plane(tag_t curve, const double plane[6], const double help[3], int* status,
                                  double point[3], double* t, double uv[2], int* error);

// Statuses written by CRV_int_ext_curve_and_face when it finds nothing.
inline constexpr int CRV_INT_EXT_NOTHING = 0;     // the face (plane) is not beyond either end
inline constexpr int CRV_INT_EXT_BEYOND_END = 1;  // the curve comes nearest the face at an end: extend it there

// The intersection of a curve's natural extension with a face (plane null) or
// with a plane (face 0, plane its six values): a line runs on unbounded in both
// directions; other curves have no natural extension here. Answers 1 when the
// extension meets the face (nearest the help point): point, t (the line's own
// parameter, beyond its range where the meeting is) and uv written, *status 1.
// Otherwise answers 0 with *status CRV_INT_EXT_BEYOND_END when the curve's point
// nearest the face is one of its ends (another kind of extension could reach
// the face there), CRV_INT_EXT_NOTHING otherwise or on failure.
int CRV_int_ext_curve_and_face(tag_t curve, tag_t face, const double plane[6], const double help[3], double point[3],
                               double* t, double uv[2], int* status);
