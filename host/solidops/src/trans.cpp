// The modelling transforms of the move operations, on numera's matrices.
#include "solidops/trans.h"

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "docu/exp.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"

// Builds the matrices for four kinds of move: a turn about an axis, a shift along a direction, a
// shift from point to point, and a turn of an axis onto a vector. Create functions read the
// geometry behind the tags through one shared reader, which must be set first, and store a
// finished matrix in a record of their own type. The ask functions lend that matrix out until
// TRANS_delete ends the record.
struct TRANS_ANGLE_parm {
    MTX4_s matrix;
};
struct TRANS_DIST_parm {
    MTX4_s matrix;
};
struct TRANS_P_TO_P_parm {
    MTX4_s matrix;
};
struct TRANS_A_TO_A_parm {
    MTX4_s matrix;
};

namespace {

// Starts with null callbacks, so every read fails, and the create functions refuse, until
// TRANS_set_geometry_reader has supplied them.
TRANS_geometry_reader_s g_reader{};

// False covers a missing callback, NULL_TAG and the callback's own refusal alike; the output
// arrays must not be used then.
bool ReadAxis(tag_t axis, double point[3], double direction[3]) {
    return g_reader.axis && axis != NULL_TAG && g_reader.axis(axis, point, direction);
}
bool ReadDirection(tag_t direction, double point[3], double vector[3]) {
    return g_reader.direction && direction != NULL_TAG && g_reader.direction(direction, point, vector);
}
bool ReadPoint(tag_t point, double coords[3]) {
    return g_reader.point && point != NULL_TAG && g_reader.point(point, coords);
}

// The shift sits in elements 3, 7 and 11, the last column of a matrix stored row by row.
MTX4_s Translation(const double by[3]) {
    MTX4_s m;
    MTX4_identity(&m);
    m.m[3] = by[0];
    m.m[7] = by[1];
    m.m[11] = by[2];
    return m;
}

}  // namespace

// The struct is copied, so the caller's may go away afterwards, but the functions it points to
// must remain callable. Null puts back the empty reader.
void TRANS_set_geometry_reader(const TRANS_geometry_reader_s* reader) {
    g_reader = reader ? *reader : TRANS_geometry_reader_s{};
}

TRANS_ANGLE_parm* TRANS_angle_create(tag_t axis, const Orvo::EXP_expression* angle) {
    double point[3], direction[3];
    if (!angle || !ReadAxis(axis, point, direction))
        return RDEBUG_REFUSE(nullptr, __func__, "axis %u or its angle cannot be read", axis);
    auto* parm = new TRANS_ANGLE_parm;
    // The expression is evaluated once, here; a later change of its value does not reach the
    // matrix. The angle is passed on in degrees, the unit TRANS_aa_create converts to for the same
    // call.
    if (MTX4_rotation(point, direction, EXP_ask_value_of_exp(angle), &parm->matrix) == 0) {
        delete parm;
        return RDEBUG_REFUSE(nullptr, __func__, "axis %u has no direction", axis);
    }
    return parm;
}

TRANS_DIST_parm* TRANS_dist_create(tag_t direction, const Orvo::EXP_expression* distance) {
    double point[3], vector[3], unit[3], length = 0.0;
    if (!distance || !ReadDirection(direction, point, vector))
        return RDEBUG_REFUSE(nullptr, __func__, "direction %u or its distance cannot be read", direction);
    // The vector's length must not scale the move: (0, 0, 5) with distance 2 shifts by (0, 0, 2).
    // A vector too short to be made unit is refused, and a negative distance moves backwards.
    if (VEC3_unitize(vector, Orvo::Numera::kZeroVectorTolerance, &length, unit) == 0)
        return RDEBUG_REFUSE(nullptr, __func__, "direction %u has length %g", direction, length);
    const double d = EXP_ask_value_of_exp(distance);
    const double by[3] = {d * unit[0], d * unit[1], d * unit[2]};
    return new TRANS_DIST_parm{Translation(by)};
}

TRANS_P_TO_P_parm* TRANS_pp_create(tag_t from, tag_t to) {
    double a[3], b[3];
    if (!ReadPoint(from, a) || !ReadPoint(to, b))
        return RDEBUG_REFUSE(nullptr, __func__, "point %u or %u cannot be read", from, to);
    // Moves `from` onto `to`: (1, 2, 3) to (4, 2, 3) shifts by (3, 0, 0), and equal points give
    // the identity.
    const double by[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return new TRANS_P_TO_P_parm{Translation(by)};
}

TRANS_A_TO_A_parm* TRANS_aa_create(tag_t axis, tag_t vector) {
    double a[3], u[3], p[3], v[3], crossing[3];
    if (!ReadAxis(axis, a, u) || !ReadDirection(vector, p, v))
        return RDEBUG_REFUSE(nullptr, __func__, "axis %u or vector %u cannot be read", axis, vector);
    int status = 0;
    h632(a, u, p, v, &status, crossing);
    // Only status 4, the two lines meeting in one point, gives a usable centre. The test stands
    // before the allocation, so an error that leaves here abandons no record.
    if (status != 4) ERROR_raise(__FILE__, __LINE__, DFO_ERR_AXIS_VECTOR, "%s", DFO_error_get_msg(DFO_ERR_AXIS_VECTOR));
    double n[3];
    // The normal u x v makes the turn run from the axis towards the vector: u along x and v along
    // y give n along z and 90 degrees.
    Orvo::Math::Cross(u, v, n);
    auto* parm = new TRANS_A_TO_A_parm;
    MTX4_rotation(crossing, n, VEC3_angle_between(u, v, n) * Orvo::Math::kDegreesPerRadian, &parm->matrix);
    return parm;
}

// The pointer leads into the record and is valid only until that record is deleted; a null record
// answers null.
const MTX4_s* TRANS_angle_ask_matrix(const TRANS_ANGLE_parm* parm) { return parm ? &parm->matrix : nullptr; }
const MTX4_s* TRANS_dist_ask_matrix(const TRANS_DIST_parm* parm) { return parm ? &parm->matrix : nullptr; }
const MTX4_s* TRANS_pp_ask_matrix(const TRANS_P_TO_P_parm* parm) { return parm ? &parm->matrix : nullptr; }
const MTX4_s* TRANS_aa_ask_matrix(const TRANS_A_TO_A_parm* parm) { return parm ? &parm->matrix : nullptr; }

void TRANS_delete(TRANS_ANGLE_parm* parm) { delete parm; }
void TRANS_delete(TRANS_DIST_parm* parm) { delete parm; }
void TRANS_delete(TRANS_P_TO_P_parm* parm) { delete parm; }
void TRANS_delete(TRANS_A_TO_A_parm* parm) { delete parm; }

// False also means that one of the directions could not be read, not only that they differ. The
// points read along with them play no part.
bool DFO_util_is_parallel_2(tag_t direction0, tag_t direction1) {
    double p[3], a[3], b[3];
    if (!ReadDirection(direction0, p, a) || !ReadDirection(direction1, p, b)) return false;
    return VEC3_is_parallel(a, b, Orvo::Numera::kAngleTolerance);
}

// Unlisted codes give an empty string, never null, so the result can go straight to a "%s". It is
// a literal and must not be freed.
const char* DFO_error_get_msg(int code) {
    return code == DFO_ERR_AXIS_VECTOR ? "The axis and the vector must meet in one point" : "";
}
