// What the constraint utilities of the modelling application answer about the
// geometry a constraint or a dimension refers to: solid faces (planar, axial,
// cylindrical), solid edges and curve entities (linear, circular), their
// defining planes, axes, lines and circles, and points on faces.
//
// Faces and edges are solid entities (entity type 70); an entity occurrence of
// one is read through its prototype, untransformed, as CONSTRAINT_ask_defining_axis
// reads it. Curve entities are read through their evaluators (EVC_initialize).
// Positions and radii are in part units, directions unit.
#pragma once

#include "bedrock/om.h"

// Errors of the queries below (besides those of figurutil/constraint.h).
inline constexpr int CONSTRAINT_ERR_NOT_PLANAR = 2650003;        // no planar solid face
inline constexpr int CONSTRAINT_ERR_NOT_CYLINDRICAL = 2650004;   // no cylindrical solid face
inline constexpr int CONSTRAINT_ERR_NOT_LINEAR = 2650005;        // no straight edge or line
inline constexpr int CONSTRAINT_ERR_NOT_CIRCULAR = 2650006;      // no circular edge or arc
inline constexpr int CONSTRAINT_ERR_NO_CLOSEST_POINT = 2650007;  // the face gave no closest point

// Whether the tag is a solid face, a solid edge, or either an edge or a curve
// entity (something EVC_initialize makes an evaluator of).
bool CONSTRAINT_is_face(tag_t object);
bool CONSTRAINT_is_solid_edge(tag_t object);
bool CONSTRAINT_is_curve_or_edge(tag_t object);

// The kind of a solid face: a plane; a surface with an axis of revolution
// (cylinder, cone, torus, spun surface); a cylinder. False for anything else.
bool CONSTRAINT_is_face_planar(tag_t face);
bool CONSTRAINT_is_face_axial(tag_t face);
bool CONSTRAINT_is_face_cylindrical(tag_t face);

// The plane of a planar face: a point of it and its unit normal, turned with the
// face's sense (out of the body). 0, or CONSTRAINT_ERR_NOT_PLANAR (outputs kept).
int CONSTRAINT_ask_defining_plane(tag_t face, double point[3], double normal[3]);
// The unit normal alone, with the same answer.
int CONSTRAINT_ask_planar_face_normal(tag_t face, double normal[3]);
// Whether a planar face lies in the plane through `point` with unit `normal`
// (either sense): its normal parallel to it within the angle tolerance and its
// point within the host's length tolerance of the plane.
bool CONSTRAINT_is_face_coplanar(tag_t face, const double point[3], const double normal[3]);

// The radius of a cylindrical face. 0, or CONSTRAINT_ERR_NOT_CYLINDRICAL.
int CONSTRAINT_ask_cylinder_radius(tag_t face, double* radius);
// The axis of an axial face bounded by the face: the two points of the axis
// where the corners of the face's box project lowest and highest along it, in
// the axis's sense. 0, or CONSTRAINT_ERR_NO_DEFINING_AXIS (outputs kept).
int CONSTRAINT_ask_face_bounded_axis(tag_t face, double start[3], double end[3]);

// How many of the faces are axial; flags[i] (optional) is 1 for an axial face,
// else 0.
int CONSTRAINT_ask_faces_axial(const tag_t faces[], int count, int flags[]);
// Whether all the faces are axial and share one axis line: directions parallel
// within the angle tolerance, every axis point within the length tolerance of
// the first axis. False for fewer than two faces.
bool CONSTRAINT_ask_faces_coaxial(const tag_t faces[], int count);

// The point of the face (bounded by its edges) closest to a position. 0, or
// CONSTRAINT_ERR_NO_CLOSEST_POINT for what is no face or when the kernel finds none.
int CONSTRAINT_find_closest_point_on_face(tag_t face, const double point[3], double closest[3]);
// Whether the position lies on the face: its closest point of the face within
// the host's length tolerance.
bool CONSTRAINT_is_point_on_face(const double point[3], tag_t face);

// Whether the geometry is straight: a straight solid edge or a line entity.
bool CONSTRAINT_is_linear(tag_t object);
// The two end points of a straight edge or line. 0, or CONSTRAINT_ERR_NOT_LINEAR.
int CONSTRAINT_ask_line_data(tag_t object, double start[3], double end[3]);

// Whether the geometry is circular: a circular solid edge or an arc entity.
bool CONSTRAINT_is_circular(tag_t object);
// Centre, unit normal (right-handed with the curve's sense) and radius of a
// circular edge or arc. 0, or CONSTRAINT_ERR_NOT_CIRCULAR (outputs kept).
int CONSTRAINT_ask_circle_data(tag_t object, double centre[3], double normal[3], double* radius);
