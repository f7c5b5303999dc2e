// What the implementations of the automation classes share: the creating
// convention of the collections, the finding of an entity of a type by its
// journal identifier, the tests of arc radii and angles, and points expressed in
// a matrix's axes.
#pragma once

#include <initializer_list>
#include <vector>

#include "automation/ja_protocol.h"
#include "bedrock/om.h"
#include "bedrock/text.h"
#include "core/undoable.h"
#include "docu/update.h"
#include "numera/types.h"

// Result codes of the curve automation.
inline constexpr int JA_ERR_SAME_END_POINTS = 1710006;
inline constexpr int JA_ERR_NO_ARC = 1710011;
inline constexpr int JA_ERR_EQUAL_ANGLES = 1710014;
inline constexpr int JA_ERR_ARC_POINTS_COINCIDE = 1710020;
inline constexpr int JA_ERR_RADIUS = 1710021;
inline constexpr int JA_ERR_INFINITE_LINE_POINTS = 1710022;
inline constexpr int JA_ERR_NO_INFINITE_LINE = 1710058;
inline constexpr int JA_ERR_NULL_MATRIX = 660001;
inline constexpr int JA_ERR_NULL_START = 3520002;      // a line or infinite line without its first input
inline constexpr int JA_ERR_CENTRE_TOO_FAR = 1710012;  // a conic's new centre beyond kMaxConicCoordinate
inline constexpr int JA_ERR_ELLIPSE_MAJOR = 1710050;
inline constexpr int JA_ERR_ELLIPSE_MINOR = 1710051;
inline constexpr int JA_ERR_FOCAL_LENGTH = 1710052;
inline constexpr int JA_ERR_PARABOLA_DY = 1710053;
inline constexpr int JA_ERR_HYPERBOLA_TRANSVERSE = 1710054;
inline constexpr int JA_ERR_HYPERBOLA_CONJUGATE = 1710055;
inline constexpr int JA_ERR_HYPERBOLA_DY = 1710056;
inline constexpr int JA_ERR_NOT_ORTHONORMAL_CONIC = 660015;
// The largest centre coordinate a conic's new orientation may put it at: the
// extent of the model space.
inline constexpr double kMaxConicCoordinate = 1e12;

// The object of the part (of `object`) that the journal identifier names, when
// its entity type is `type` and, unless -1, its subtype `subtype`: 0 and its tag.
// An object of another kind: the null tag and 3520016. No object of that
// identifier: 3520016, the result left as the caller set it.
int JA__find_entity(tag_t object, const TEXT_s* identifier, int type, int subtype, tag_t* found);
// 1710021 for a radius below the length tolerance (a negative one among them) or
// not finite, else 0.
int JA__check_arc_radius(double radius);
// 1710014 for angles within Numera::kAngleTolerance of each other or not finite, else 0.
int JA__check_arc_angles(double start, double end);
// The refusals every direct write of a conic shares: an occurrence raises 3520025
// "Not valid for occurrence", a conic whose definition computes it 3520021
// "Not valid for SO".
void JA__refuse_conic_write(tag_t conic);
// What the size and limit setters of conics do before and after their write:
// the refusals above, then the conic logged as changed. The older build's
// setters do neither.
void JA__begin_conic_size_write(tag_t conic);
void JA__end_conic_size_write(tag_t conic);
// An ellipse's limits (parameters t of the points (a cos t, b sin t)) and the
// angles of those points seen from the centre, both ways; an end below the start
// (within the number tolerance) goes one turn further. Angles that are no finite
// numbers have no points: they are refused with JA__check_ellipse_angles first.
void JA__ellipse_parameters_to_angles(double a, double b, const double parameters[2], double angles[2]);
void JA__ellipse_angles_to_parameters(double a, double b, const double angles[2], double parameters[2]);
// The two sizes of an ellipse or a hyperbola (their signs dropped): `first` for a
// first size below the length tolerance or not finite, then `second` for the
// second, else 0.
int JA__check_conic_sizes(double a, double b, int first, int second);
// 1710014 for an ellipse's angles when either is not finite, else 0 (equal
// angles are a full ellipse).
int JA__check_ellipse_angles(double start, double end);
// A new plain conic of the subtype in the part (the collection's) in the plane of
// the matrix: the centre given in absolute coordinates, the sizes, the limits (in
// the external form of the conic services) and the rotation in the plane. Its
// display is regenerated unless an update runs.
int JA__create_conic(tag_t part, int subtype, const Orvo::Math::Point3& centre, const double sizes[2],
                     const double limits[2], double rotation, tag_t matrix, tag_t* conic);
// A new matrix entity in the part whose X is x and whose XY plane holds y (its Y
// the part of y perpendicular to x): 0, or 3520003 when the two make no frame (a
// zero x, a y along x), nothing made then.
int JA__matrix_of_directions(tag_t part, const Orvo::Math::Vector3& x, const Orvo::Math::Vector3& y, tag_t* matrix);
// The y extent of a hyperbola: both values finite, away from zero (beyond the
// length tolerance) and apart (beyond the number tolerance), else 1710056.
int JA__check_hyperbola_d_y(double minimumDY, double maximumDY);
// The point's coordinates in the axes of the matrix (its dot products with the rows).
void JA__in_matrix_axes(const MTX3_s& m, const double point[3], double out[3]);

// The object a creator made. A creator that answers none (one that hands the
// creation to an application, such as the analysis application, that made
// nothing) has failed: JA_ERR_GENERAL "<label> made no object", as the routing
// application's creators answer, so that a call that makes nothing never answers
// success.
tag_t JA__made(tag_t made, const char* label);

// The creating convention of the collections: the inputs the new object will use
// are taken off the update's delete log, the update is protected (under `label`)
// for the first input whose part needs it, and the creator runs; its tag is the
// result. The result is null until the creator answers; a creator that answers
// no object fails (JA__made). A creator that fails puts the inputs it took off
// the log back on it and leaves nothing of what it made (it runs under an undo
// mark of its own, also when an implementation is called directly rather than
// through its wrapper), so that a failed creation leaves the part and the log as
// it found them.
template <class Creator>
int JA__create(const char* label, std::initializer_list<tag_t> unlogged, std::initializer_list<tag_t> protectedInputs,
               tag_t* made, Creator creator) {
    *made = NULL_TAG;
    std::vector<tag_t> relog;
    for (tag_t input : unlogged) {
        if (input != NULL_TAG && UPDATE_is_entity_logged_to_delete(input)) relog.push_back(input);
        UPDATE_unlog_entity_from_delete(input);
    }
    const std::vector<tag_t> inputs(protectedInputs);
    JAUTL_SMART_OBJECT_ensure_update_protected(label, static_cast<int>(inputs.size()), inputs.data());
    try {
        *made = Orvo::Core::RunUndoable([&] { return JA__made(creator(), label); });
    } catch (...) {
        for (tag_t input : relog) UPDATE_log_entity_to_delete(input);
        throw;
    }
    return 0;
}
