// What the sketch library answers the curve families:
//  - the end points of the reference line where two planes meet
//    (SKET_cal_endpts_of_ref_line): a datum plane or a planar face each;
//  - whether a feature record is a sketch (SKET_is_a_sketch_frec);
//  - whether an object is a conic the sketcher treats as one (SKET_is_object_conic).
// Datum planes belong to the library above this host library: their planes come
// through the query that the library's class table installs. Planar faces
// are read from the kernel.
#pragma once

#include "bedrock/om.h"

// A plane as the intersection needs it: a point, the unit normal and points that
// mark its extent (a datum plane's display corners, the corners of a face's box).
struct SKET_plane_s {
    double point[3];
    double normal[3];
    int extent_count;
    double extent[8][3];
};

// Answers the plane of a datum plane (true), or false for any other tag.
using SKET_datum_plane_query_t = bool (*)(tag_t tag, SKET_plane_s* plane);
void SKET_set_datum_plane_query(SKET_datum_plane_query_t query);

// The plane of a datum plane (through the installed query) or of a planar kernel
// face (its surface's point and normal turned with the face's sense, its box's
// corners); false for anything else.
bool SKET_ask_plane(tag_t tag, SKET_plane_s* plane);

// Codes of SKET_cal_endpts_of_ref_line.
inline constexpr int SKET_ERR_not_a_plane = 1;  // an input is neither a datum plane nor a planar face
inline constexpr int SKET_ERR_parallel = 2;     // the planes do not meet in a line

// The end points (six doubles, start then end) of the reference line where the
// two planes meet: the part of the intersection line that spans the extents of
// both planes (their extent points projected onto it), running along n0 x n1.
// 0, or a code above with the ends cleared. Planes meet in a line when the sine
// of the angle between their normals exceeds 1e-10. `newVersion` selects between
// the sketch library's releases, which agree here.
int SKET_cal_endpts_of_ref_line(tag_t plane0, tag_t plane1, bool newVersion, double ends[6]);

// Sketch features: the feature-record classes that the sketch family registers
// (none until it does); a record is a sketch when its class is one of them or
// derives from one.
void SKET_register_sketch_record_class(int classId);
bool SKET_is_a_sketch_frec(tag_t record);

// Whether the tag names a live conic entity (entity type 6) of a conic subtype: 2
// ellipse, 3 parabola, 4 hyperbola. Arcs, other entities, unknown or dead tags: false.
bool SKET_is_object_conic(tag_t object);
