// Entity services of coordinate systems (entity type 45): making them from an
// origin and a matrix, the single work coordinate system of a part (subtype 1),
// reading and writing the origin, and the coordinate system in which an object
// lies. Subtypes: 0 plain, 1 the part's work coordinate system, 2 cylindrical,
// 3 spherical; the class of each is the one mapped to (45, subtype) at start-up,
// plain for any subtype but 2 and 3.
#pragma once

#include "bedrock/om.h"
#include "core/entity_types.h"

inline constexpr int ES_CSYS_WORK = 1;

inline constexpr int ES_ERR_CURVE_NOT_PLANAR = 660016;  // answered, not raised
inline constexpr int ES_ERR_NON_PLANAR_FACE = 660008;
// An object asked for its frame that has none (no orientation matrix), and an
// entity of an annotation type that is no annotation.
inline constexpr int ES_ERR_NO_FRAME = 660008;
inline constexpr int ES_ERR_NOT_ANNOTATION = 660008;

// A coordinate system of the subtype in the work part with a new matrix of the nine
// values. The matrix is checked first (ES_ERR_NOT_ORTHONORMAL), then the origin
// (not finite: POINT_ERR_INVALID_INPUT of points/point.h, as every creator and
// writer of an origin here refuses it): a refused call
// leaves nothing behind.
void ES_create_csys(const double origin[3], const double matrix[9], tag_t* csys);
void ES__create_csys_of_subtype(const double origin[3], const double matrix[9], int subtype, tag_t* csys);
// A coordinate system in the matrix's part using that matrix. `display` asks for
// it to be shown: display word 9 becomes 1 (rmwdsp) and the new system is carried
// into the assemblies that show its part (OCC_sort_out_occurrences).
void ES_create_csys_in_part(tag_t matrix, const int* subtype, const double origin[3], bool display, tag_t* csys);
// The same placed for the work part: a matrix of the root part is carried into the
// work part as a new matrix, with the origin; for a matrix of the work part only
// the origin is carried. Answers the matrix used.
tag_t ES_create_csys_in_wkpt(tag_t matrix, const int* subtype, const double origin[3], bool display, tag_t* csys);
void ES_create_csys_0(const double origin[3], tag_t matrix, tag_t* csys);
// A work coordinate system (subtype 1) in the root part; a matrix of another part
// is copied there first. `display` as for ES_create_csys_in_part.
void ES_create_csys_1(const double origin[3], tag_t matrix, bool display, tag_t* csys);

// The part's coordinate system of subtype 1; 0 when it has none.
tag_t ES_find_wcs_in_part(tag_t part);
// Makes the coordinate system the only one of subtype 1 in its part: the former
// work coordinate systems become plain ones.
void ES_fixup_csys_in_part(tag_t csys);

// The origin in absolute coordinates (of an occurrence, in the assembly); es4510
// is its numbered form. es4520 writes it; occurrences are refused.
void ES_ask_csys_origin(tag_t csys, double origin[3]);
void es4510(const tag_t* csys, double origin[3]);
void es4520(const tag_t* csys, const double origin[3]);

// The frame of an object, by entity type: a planar B-curve (its plane through its
// start); a motion joint or marker (through the motion application's module root,
// docu/kinema.h; without one 641139 "warning : expected module not found"); an
// annotation (types 25, 26, 158, 165, 248: the rows of its matrix entity and its
// origin, the matrix tag also written into the legacy record; an entity of those
// types that is no annotation raises ES_ERR_NOT_ANNOTATION); a plane or datum
// plane (v6071: its matrix and point); a planar face of a kernel body (its point
// and normal; another face raises ES_ERR_NON_PLANAR_FACE); anything else the frame
// of its orientation matrix (v6047; without one ES_ERR_NO_FRAME). Occurrences
// answer in the assembly. 0, or ES_ERR_CURVE_NOT_PLANAR for a curve that is not
// planar, which leaves both outputs as they were.
int ES_ask_csys_of_object(tag_t object, double matrix[9], double origin[3]);
