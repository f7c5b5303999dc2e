// The plane entity (type 46, subtype 1): start-up, the tag-level accessors, the
// record writers, the legacy numbered entries and the constraint-manager record
// of a plane. The classes themselves are generated (frames/PLANE.h); their
// operations are in frames/src/plane.cpp and plane_parms.cpp.
//
// A plane keeps its origin and unit normal in the six reals of its record and its
// axes in its matrix entity, whose Z row is the normal. It is fixed or owns a
// definition: PLANE_CONSTR_parms (constraints the plane solver turns into an
// origin and a matrix) or PLANE_CAE_parms.
#pragma once

#include <cstddef>

#include "bedrock/om.h"
#include "numera/types.h"
#include "solidshape/constr_plane.h"

// Error of a plane's origin or normal that is not finite.
inline constexpr int PLANE_ERR_INVALID_INPUT = 1520038;
// A zero normal.
inline constexpr int PLANE_ERR_ZERO_NORMAL = 1520039;
// "Attempt to write illegally to occurrence tag %u".
inline constexpr int PLANE_ERR_WRITE_OCCURRENCE = 660002;
// "Evaluation of plane %u failed": an exception during a plane's update.
inline constexpr int PLANE_ERR_EVALUATION_FAILED = 1520030;

// Version words of plane definitions: data written here, and the limits below
// which data are older (solver mode 2 below kPlaneModeTwoVersion; legacy method
// types below kPlaneOldDataVersion).
inline constexpr int kPlaneDataVersion = 0x10000;
inline constexpr int kPlaneModeTwoVersion = 8192;
inline constexpr int kPlaneOldDataVersion = 2048;

// Maps entity type 46, subtype 1, to Orvo::PLANE, starts the plane solver of the
// constraint manager and gives it the geometry of the library's objects.
void PLANE_init_module();

// Origin, unit normal and axes of a plane; a tag that is not a plane raises the
// object manager's bad-object error. Of an occurrence, origin and normal are the
// prototype's carried into the assembly, the axes the prototype's.
Orvo::Math::Point3 PLANE_ask_point(tag_t plane);
Orvo::Math::Vector3 PLANE_ask_direction(tag_t plane);
MTX3_s PLANE_ask_matrix(tag_t plane);
// The virtual setters (for planes whose definition is not associative).
void PLANE_set_point(tag_t plane, const Orvo::Math::Point3& point);
void PLANE_set_direction(tag_t plane, const Orvo::Math::Vector3& direction);

bool PLANE_is_associative(tag_t plane);
bool PLANE__is_constraint_based(tag_t plane);
bool PLANE__is_cae(tag_t plane);

// Record writers. The origin keeps the normal; a new matrix is always a new
// matrix entity, whose Z row becomes the record's normal; a new normal is stored
// unit and rebuilds the matrix from it (a plane without constraint geometry whose
// normal is exactly reversed keeps X and negates Y). Values that are not finite,
// and a zero normal, are refused changing nothing.
void PLANE__set_origin_s(tag_t plane, const Orvo::Math::Point3& origin);
void PLANE__set_direction_s(tag_t plane, const Orvo::Math::Vector3& direction);
void PLANE__set_matrix_s(tag_t plane, const MTX3_s& matrix);

// Legacy entries. es4601: a plane without definition in the current part from an
// origin and a matrix (normal its Z row). es4611: the origin, of an occurrence
// carried into the assembly. es4620: writes the six reals (an occurrence raises
// PLANE_ERR_WRITE_OCCURRENCE).
void es4601(const double origin[3], const double matrix[9], tag_t* plane);
void es4611(const tag_t* plane, double origin[3]);
void es4620(const tag_t* plane, const double data[6]);

// The constraint-manager record of a plane: its origin, normal and matrix, and
// for a constraint-defined plane the definition's constraints, method type,
// version, flip and offset (not solved); older data's method types 20 and 17 are
// reported as the plane dialogs know them today.
void PLANE__ask_data(tag_t plane, CONSTR_MNGMT_data_t* data);
// Hands the record to a constraint-defined plane's definition and marks the plane
// modified; a fixed plane is left alone.
void PLANE__set_data(tag_t plane, CONSTR_MNGMT_data_t* data);

// The distance of a plane definition's offset object (an expression).
double PLANE_ask_offset_distance(tag_t offset);

// Default display size of a plane (width and height) and the point at which it is
// shown: from the plane's record, its matrix and origin. The base size s is the
// kernel's scale factor times 0.0254 (this host keeps no display layout). Without
// constraints, or with constraint geometry that cannot be boxed, the size is s and
// the point the record's origin. Otherwise the geometry is boxed in the frame of
// the record's matrix at the box centre: width and height are its X and Y extents
// grown by 5 % of the larger, at least s (method types 21 to 24, 26, 29 to 33, 38
// and 39 take s); the point is the centre moved by the offset and projected onto
// the plane (type 21 projects the point passed in, type 24 takes the origin,
// types 22 and 23 keep the moved centre).
void PLANE__ask_default_size(tag_t plane, double* width, double* height, double point[3]);
void PLANE__ask_default_size_2(const CONSTR_MNGMT_data_t* data, double* width, double* height, double point[3]);

// Whether planes are drawn without translucency. The first ask reads the user's
// preference "Disable_Plane_Translucency" (settings/settings.h; false when not
// set) and keeps it; later asks answer the kept value, so a value set before the
// first ask is replaced by the preference then. Setting another value than the
// kept one keeps it and redraws every datum plane, bounded grid and entity
// selection plane; setting the kept value redraws nothing.
bool PLANE__ask_disable_translucency_preference();
void PLANE__set_disable_translucency_preference(bool disable);

// Size of each label buffer of PLANE_ask_ui_exp.
inline constexpr std::size_t kPlaneUiTextSize = 1024;
namespace Orvo {
class EXP_expression;
}
// Appends the expressions a constraint-defined plane offers the user interface to
// the arrays (each grown by one per entry, SM_realloc; the labels are new 1024-byte
// buffers, SM_free): the dimension expression labelled by the method type ("Plane
// Offset" 19, "Plane Angle" 20, "Plane Curve parameter" 21, else "Plane
// Expression"), then, for methods that allow one, the offset expression ("Plane
// Offset"). Returns 0.
int PLANE_ask_ui_exp(tag_t plane, Orvo::EXP_expression*** exps, char*** texts, int* count);
