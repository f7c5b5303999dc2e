// Conic entities (entity type 6: subtype 2 ellipses, 3 parabolas, 4 hyperbolas):
// their start-up mappings, the numbered services that create conics and read and
// write their records, the typed conic record, the transform of a conic and the
// two legacy conversions between arcs and conics.
//
// A conic keeps its geometry in two records of its entity: an int record
// (CONIC_INT_RECORD: the subtype, then 20) and a real record of 13 items
// (RM_REAL_DATA_CODE):
//   1-2   limits, low first: an ellipse's angles; a parabola's own y (lengths);
//         a hyperbola's stored form atan(y / k2) + 2 pi of its own y
//   3     centre z, the z of every point of the record
//   4-5   start point x, y;  6-7 end point x, y
//   8-9   centre x, y
//   10-11 sizes k1, k2: an ellipse's semi-major and semi-minor axis, a
//         hyperbola's semi-transverse and semi-conjugate length (y = k2 tan s),
//         a parabola's focal length (k2 0)
//   12-13 sine and cosine of the rotation of the conic in its plane
// Coordinates are relative to the conic's matrix (rows X, Y, Z): an absolute
// point is M^T times the relative one.
//
// The services that hand limits to callers or take them (es0600, es060c, es0610,
// es0611, es0620, es0621, CONIC_set_data, CONIC_ask_endpoints) use a hyperbola's
// own y ("external form"); CONIC_ask_data and CONIC_edit_data use the angle
// atan(y / k2). The numbered services take every argument by pointer. Readers of
// an occurrence read its prototype and map points, lengths (and the limits of
// parabolas and hyperbolas, which are lengths) into the occurrence; writers refuse
// occurrences.
//
// The writers (numbered and typed, the transform) store and do not tell the
// update: a caller that edits a conic for a user logs it as changed
// (UPDATE_log_entity_changed) once the write has succeeded, so that what depends
// on it follows at the next update. CONIC_edit_data is such an edit and logs
// the conic itself.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

namespace Orvo {
class CONIC;
}

inline constexpr int CONIC_INT_RECORD = 0x10040;
inline constexpr int CONIC_RECORD_ITEMS = 13;
// Error of a tag that names no conic.
inline constexpr int CONIC_ERR_NOT_A_CONIC = 660008;
// Error of conic data that make no conic. The creators and writers below (record
// items, typed record) refuse values that are not finite with it before anything
// is made or written.
inline constexpr int CONIC_ERR_INVALID = 1710037;  // "Invalid conic."

void ELLIPSE_init_module();
void PARABOLA_init_module();
void HYPERBOLA_init_module();

// The typed conic record of the evaluator library's conic: the conic's matrix,
// its kind (2, 3, 4), rotation angle (radians), limits, centre (relative) and
// sizes.
struct CALC_CURVE_conic_s {
    unsigned int matrix;
    int type;
    double rotation;
    double start;
    double end;
    double centre[3];
    double k1;
    double k2;
};

// ---- Creation -------------------------------------------------------------------------
// From the 13 values in external form (a hyperbola's limits its own y): es0601 in
// the work part.
void es0600(const int* subtype, const double values[13], const tag_t* matrix, tag_t* conic);
// The same in the given part (0: as es0600), with the matrix as it is given.
void CONIC_create_in_part(tag_t part, int subtype, const double values[13], tag_t matrix, tag_t* conic);
// From the 13 values as stored. `part` 0 is the work part; then, when the root
// part is not the work part, the matrix is copied into a new matrix of the work
// part, whose tag replaces *matrix. Subtypes other than 2, 3, 4 are an internal
// error "Invalid conic subtype: %u".
void es0601(const int* subtype, const double values[13], const tag_t* part, tag_t* matrix, tag_t* conic);
// A condemned conic in the work part: es060c from the external form, es061c from
// the stored form; its matrix is set as ARC__set_csys_matrix sets one. Other
// subtypes than 2, 3, 4 are refused as es0601 refuses them.
void es060c(const int* subtype, const double values[13], const tag_t* matrix, tag_t* conic);
void es061c(const int* subtype, const double values[13], const tag_t* matrix, tag_t* conic);
// Appends the two int items; appends the 13 real items (limits low first).
void es0602(const tag_t* conic, const int values[2]);
void es0603(const tag_t* conic, const double values[13]);

// ---- Reading ----------------------------------------------------------------------------
void es0610(const tag_t* conic, double values[13]);   // the record, external form
void es0611(const tag_t* conic, double limits[2]);    // limits, external form
void es0612(const tag_t* conic, double point[3]);     // start point (4, 5, 3)
void es0613(const tag_t* conic, double point[3]);     // end point (6, 7, 3)
void es0614(const tag_t* conic, double point[3]);     // centre (8, 9, 3)
void es0615(const tag_t* conic, double sizes[2]);     // k1, k2
void es0616(const tag_t* conic, double rotation[2]);  // sine, cosine (never mapped)
void es0617(const tag_t* conic, double* z);           // centre z
void es0618(const tag_t* conic, int values[2]);       // int items 1, 2
void es0619(const tag_t* conic, double values[13]);   // the record as stored

// ---- Writing (occurrences refused) -------------------------------------------------------
void es0620(const tag_t* conic, const double values[13]);   // the record, external form
void es0621(const tag_t* conic, const double limits[2]);    // limits, external form
void es0622(const tag_t* conic, const double xy[2]);        // start point x, y
void es0623(const tag_t* conic, const double xy[2]);        // end point x, y
void es0624(const tag_t* conic, const double xy[2]);        // centre x, y
void es0625(const tag_t* conic, const double sizes[2]);     // k1, k2
void es0626(const tag_t* conic, const double rotation[2]);  // sine, cosine
void es0627(const tag_t* conic, const double* z);           // centre z

// ---- Typed record -------------------------------------------------------------------------
// The record as a typed conic; a hyperbola's limits as angles atan(y / k2).
void CONIC_ask_data(tag_t conic, CALC_CURVE_conic_s* data);
// Writes every item of the record from the typed conic (limits in external
// form), the end points computed from it. A tag that is no conic raises 660008
// "%s %u is not of class CONIC_c"; a smart conic is left unchanged without an
// error (its definition owns its geometry).
void CONIC_set_data(tag_t conic, const CALC_CURVE_conic_s* data);
// Sets the record (a hyperbola's limits as angles, as CONIC_ask_data gives them)
// and the matrix, both or neither, and logs the conic as changed. A smart conic
// is left as it is and not logged; a tag that is no conic raises 660008.
void CONIC_edit_data(tag_t conic, const CALC_CURVE_conic_s* data);
// The points at the start and at the end limit (external form) as given,
// relative to the conic's matrix. 1710037 "Invalid conic." for data that make no
// conic.
void CONIC_ask_endpoints(const CALC_CURVE_conic_s* data, double start[3], double end[3]);
// The 13 values of a new conic's record (external form) of the typed conic: its
// limits as given, the end points at them taken low first as the record keeps
// its limits (CONIC_ask_endpoints, which raises for data that make no conic), the
// sine and cosine of its rotation.
void CONIC_record_of(const CALC_CURVE_conic_s* data, double values[13]);
// Moves the conic's centre to `centre` and turns its axes onto the rows of
// `axes`, in place. Answers 0. A smart conic is left as it is; a centre that is
// not finite is refused with CONIC_ERR_INVALID before anything is written.
int CONIC_transform_conic(Orvo::CONIC* conic, const Orvo::Math::Point3& centre, const MTX3_s& axes);

// ---- Legacy conversions -------------------------------------------------------------------
// A conic becomes an arc: its conic records go and the arc record is written.
void conarc(const tag_t* conic, const double arc[6]);
// An arc's old real record (6 items) becomes a conic's records.
void arcnic(const tag_t* arc, const int ints[2], const double reals[13]);
