// The plane-constraint solver callbacks of the older build.
#include "legacy/constr_plane_callbacks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "docutools/docutools.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numera/wcs.h"
#include "points/point_on_surface.h"
#include "solidshape/constr_plane_solvers.h"
#include "tvkernel/tvkernel.h"

namespace {

using Solver = CONSTR_PLANE_solver_fn_t;

constexpr int kRefused = -1;

// A solver standing in for the constraint manager's (see the header).
Solver g_solverStandIn = nullptr;

// Whether the record holds exactly `count` geometries, each with its tag.
bool HasGeometries(const CONSTR_OLDER_data_t* data, int count, const char* callback) {
    if (!data) return false;
    if (data->num_geom != count)
        return RDEBUG_REFUSE(false, callback, "data->num_geom == %d fails (%d)", count, data->num_geom);
    for (int i = 0; i < count; ++i)
        if (data->cst_data[i].geom_tag == NULL_TAG)
            return RDEBUG_REFUSE(false, callback, "data->cst_data[%d].geom_tag != NULL_TAG fails", i);
    return true;
}

// The constraint kind the current solvers know for an older one.
int CurrentKind(int older) {
    switch (older) {
    case CONSTR_OLDER_KIND_PARALLEL_PLANE: return CONSTR_KIND_PARALLEL;
    case CONSTR_OLDER_KIND_PERPENDICULAR_AXIS: return CONSTR_KIND_PERPENDICULAR;
    case CONSTR_OLDER_KIND_TANGENT_FACE: return CONSTR_KIND_TANGENT;
    case CONSTR_OLDER_KIND_OFFSET: return CONSTR_KIND_DISTANCE;
    case CONSTR_OLDER_KIND_ANGLE: return CONSTR_KIND_ANGLE;
    default: return CONSTR_KIND_THROUGH;  // plain, and the point of an on-curve constraint
    }
}

// The record as the constraint manager's solvers read it: the same words, the
// kinds translated, the plane type as the method, and no reverse flag.
void ToCurrent(const CONSTR_OLDER_data_t& older, CONSTR_MNGMT_data_t& current) {
    CONSTR_MNGMT_init_data(&current);
    std::memcpy(static_cast<void*>(&current), &older, sizeof older);
    current.num_constraints = older.num_geom;
    current.num_geoms = older.num_geom;
    current.flip = 0;
    current.solve_status = 0;
    current.method_type = older.plane_type;
    for (int i = 0; i < CONSTR_MNGMT_MAX_CONSTRAINTS; ++i)
        current.constraints[i].kind = CurrentKind(older.cst_data[i].constr_kind);
}

void KeepPreviousPlane(CONSTR_OLDER_data_t* data) {
    double* p = data->previous_plane;
    p = std::copy(data->point, data->point + 3, p);
    p = std::copy(data->normal, data->normal + 3, p);
    p = std::copy(data->matrix, data->matrix + 9, p);
    std::copy(data->plane_extra, data->plane_extra + 6, p);
}

// Writes the plane as it is.
void StorePlane(CONSTR_OLDER_data_t* data, const double point[3], const double normal[3], const MTX3_s& matrix) {
    std::copy(point, point + 3, data->point);
    std::copy(normal, normal + 3, data->normal);
    std::copy(matrix.m, matrix.m + 9, data->matrix);
}

// Writes the plane, reversed when the record's reverse flag is set: the normal
// negated, the matrix rebuilt from its X row with the new normal as Z.
void WritePlane(CONSTR_OLDER_data_t* data, const double point[3], const double normal[3], const MTX3_s& matrix) {
    StorePlane(data, point, normal, matrix);
    if (!data->reverse) return;
    for (double& c : data->normal) c = -c;
    const double* x = data->matrix;
    double y[3];
    Orvo::Math::Cross(data->normal, x, y);
    MTX3_s reversed{};
    if (MTX3_init_x_y_z(x, y, data->normal, &reversed)) std::copy(reversed.m, reversed.m + 9, data->matrix);
}

int MappedStatus(int status) { return status == 0 || status == 1 || status == 2 ? status : kRefused; }

// Keeps the plane as the previous one, solves the record and stores the plane.
int Solve(CONSTR_OLDER_data_t* data, Solver solver, const CONSTR_OLDER_data_t* solved = nullptr) {
    double point[3], normal[3];
    MTX3_s matrix;
    std::copy(data->point, data->point + 3, point);
    std::copy(data->normal, data->normal + 3, normal);
    std::copy(data->matrix, data->matrix + 9, matrix.m);
    CONSTR_MNGMT_data_t current;
    ToCurrent(solved ? *solved : *data, current);
    int error = 0;
    const int status = (g_solverStandIn ? g_solverStandIn : solver)(&current, point, normal, &matrix, &error);
    // A solver's error word is raised as its own code (the older build's way),
    // before anything of the record changes.
    if (error != 0) ERROR_raise("constr_plane_callbacks", __LINE__, error, "Error during evaluate");
    KeepPreviousPlane(data);
    if (status == CONSTR_SOLVE_SOLVED) WritePlane(data, point, normal, matrix);
    return MappedStatus(status);
}

bool IsCurve(int kind) { return kind == CONSTR_OLDER_GEOM_CURVE || kind == CONSTR_OLDER_GEOM_CURVE_OTHER; }

// Gives the constraint of the geometry of kind `selector` one kind and the other
// constraint another; false, nothing set, when neither geometry is of that kind.
template <class Selects>
bool SetKindsBy(CONSTR_OLDER_data_t* data, Selects selects, int chosenKind, int otherKind) {
    for (int k = 0; k < 2; ++k) {
        if (selects(data->cst_data[k].geom_kind)) {
            data->cst_data[k].constr_kind = chosenKind;
            data->cst_data[1 - k].constr_kind = otherKind;
            return true;
        }
    }
    return false;
}

// A point and another geometry: the other gets the type's kind.
int PointWith(CONSTR_OLDER_data_t* data, int kind, const char* callback) {
    if (!HasGeometries(data, 2, callback)) return kRefused;
    for (int k = 0; k < 2; ++k) {
        if (data->cst_data[k].geom_kind == CONSTR_OLDER_GEOM_POINT) {
            data->cst_data[1 - k].constr_kind = kind;
            return Solve(data, CONSTR_MNGMT_plane_evaluate);
        }
    }
    return RDEBUG_REFUSE(kRefused, callback, "no geometry is a point");
}

int OnCurveWith(CONSTR_OLDER_data_t* data, int kind, const char* callback) {
    if (!HasGeometries(data, 2, callback)) return kRefused;
    if (!SetKindsBy(data, IsCurve, CONSTR_OLDER_KIND_ON_CURVE, kind))
        return RDEBUG_REFUSE(kRefused, callback, "no geometry is a curve");
    return Solve(data, CONSTR_MNGMT_plane_evaluate);
}

int FirstOfOne(CONSTR_OLDER_data_t* data, int kind, const char* callback, Solver solver = CONSTR_MNGMT_plane_evaluate) {
    if (!HasGeometries(data, 1, callback)) return kRefused;
    data->cst_data[0].constr_kind = kind;
    return Solve(data, solver);
}

int Both(CONSTR_OLDER_data_t* data, int kind, const char* callback) {
    if (!HasGeometries(data, 2, callback)) return kRefused;
    data->cst_data[0].constr_kind = data->cst_data[1].constr_kind = kind;
    return Solve(data, CONSTR_MNGMT_plane_evaluate);
}

int LineTanFace(CONSTR_OLDER_data_t* data, const char* callback) {
    if (!HasGeometries(data, 2, callback)) return kRefused;
    // Without a face the kinds stay as the caller set them and the solver decides.
    SetKindsBy(
        data, [](int kind) { return kind == CONSTR_OLDER_GEOM_FACE; }, CONSTR_OLDER_KIND_TANGENT_FACE,
        CONSTR_OLDER_KIND_PLAIN);
    return Solve(data, CONSTR_MNGMT_plane_evaluate);
}

// The principal plane of the record's plane type through the origin, in absolute
// or work coordinates. A reversed one is built around the negated normal (its
// frame is that of the negated normal, not the unreversed frame turned over).
int PrincipalPlane(CONSTR_OLDER_data_t* data, bool work, const char* callback) {
    double normal[3] = {0, 0, 0};
    switch (data->plane_type) {
    case 6: normal[2] = 1; break;
    case 7: normal[0] = 1; break;
    case 8: normal[1] = 1; break;
    default: return RDEBUG_REFUSE(kRefused, callback, "plane type %d is no principal plane", data->plane_type);
    }
    double origin[3] = {0, 0, 0};
    if (work) {
        const double zero[3] = {0, 0, 0};
        const double axis[3] = {normal[0], normal[1], normal[2]};
        mapvwa(axis, normal);
        mappwa(zero, origin);
    }
    if (data->reverse)
        for (double& c : normal) c = -c;
    MTX3_s matrix{};
    if (!MTX3_init_z(normal, &matrix)) return RDEBUG_REFUSE(kRefused, callback, "no frame for the normal");
    KeepPreviousPlane(data);
    StorePlane(data, origin, normal, matrix);
    return 1;
}

}  // namespace

void CONSTR_PLANE_set_solver_stand_in(CONSTR_PLANE_solver_fn_t solver) { g_solverStandIn = solver; }

extern "C" {

int CONSTR_PLANE_inferred(CONSTR_OLDER_data_t* data) {
    // The solver never sees the reverse flag (it reads a copy without it); the
    // flag stays the caller's whatever the solve does.
    if (!data) return kRefused;
    return Solve(data, CONSTR_MNGMT_plane_evaluate);
}

int CONSTR_PLANE_pt_dir(CONSTR_OLDER_data_t* data) {
    if (!HasGeometries(data, 2, __func__)) return kRefused;
    return Solve(data, CONSTR_MNGMT_solver_plane_pt_dir);
}

int CONSTR_PLANE_thru_plane(CONSTR_OLDER_data_t* data) { return FirstOfOne(data, CONSTR_OLDER_KIND_PLAIN, __func__); }

int CONSTR_PLANE_offset(CONSTR_OLDER_data_t* data) { return FirstOfOne(data, CONSTR_OLDER_KIND_OFFSET, __func__); }

int CONSTR_PLANE_plane_obj(CONSTR_OLDER_data_t* data) {
    if (!HasGeometries(data, 1, __func__)) return kRefused;
    data->cst_data[0].geom_kind = CONSTR_OLDER_GEOM_PLANE_OBJECT;
    data->cst_data[0].constr_kind = CONSTR_OLDER_KIND_PLAIN;
    return Solve(data, CONSTR_MNGMT_plane_evaluate);
}

int CONSTR_PLANE_natural_plane(CONSTR_OLDER_data_t* data) {
    return FirstOfOne(data, CONSTR_OLDER_KIND_PLAIN, __func__);
}

int CONSTR_PLANE_pt_on_curve(CONSTR_OLDER_data_t* data) {
    return FirstOfOne(data, CONSTR_OLDER_KIND_ON_CURVE, __func__, CONSTR_MNGMT_solver_plane_frenet);
}

int CONSTR_PLANE_pt_on_surf(CONSTR_OLDER_data_t* data) {
    if (!HasGeometries(data, 1, __func__)) return kRefused;
    const tag_t point = data->cst_data[0].geom_tag;
    if (!POINT_is_on_surface(point))
        return RDEBUG_REFUSE(kRefused, __func__, "POINT_is_on_surface(data->cst_data[0].geom_tag) fails");
    tag_t face = NULL_TAG, u = NULL_TAG, v = NULL_TAG;
    POINT_ask_surface_parms(point, &face, &u, &v);
    double uv[2];
    POINT_ask_surface_uv_values(point, uv);
    // The point's u and v run from 0 to 1 over the face's parameter box; a face
    // whose box is not found is evaluated at them as they are (the evaluation
    // then decides).
    double pu = uv[0], pv = uv[1];
    TK_UVBOX_s box{};
    const int kernelFace = PX_ask_ptag_of_zw_eid(face);
    if (kernelFace != 0 && TK_FACE_find_uvbox(kernelFace, &box) == TK_ERROR_no_errors) {
        pu = box.param[0] + (box.param[2] - box.param[0]) * uv[0];
        pv = box.param[1] + (box.param[3] - box.param[1]) * uv[1];
    }
    double values[9], normal[3];
    int error = 0;
    pxeval2(&face, &pu, &pv, 1, 0, 1, nullptr, values, normal, &error);
    if (error != 0 || !(Orvo::Math::Norm(normal) > EQ_ask_length_tolerance()))
        ERROR_raise("constr_plane_callbacks", __LINE__, CONSTR_OLDER_ERR_FACE_DIRECTION,
                    "Cannot compute direction on face %u", face);
    MTX3_s matrix{};
    MTX3_init_z(normal, &matrix);
    data->cst_data[0].constr_kind = CONSTR_OLDER_KIND_PLAIN;
    KeepPreviousPlane(data);
    WritePlane(data, values, normal, matrix);
    return 1;
}

int CONSTR_PLANE_center_plane(CONSTR_OLDER_data_t* data) {
    if (!HasGeometries(data, 2, __func__)) return kRefused;
    return Solve(data, CONSTR_MNGMT_solver_plane_pln_center_general);
}

int CONSTR_PLANE_pt_line(CONSTR_OLDER_data_t* data) {
    if (!HasGeometries(data, 2, __func__)) return kRefused;
    return Solve(data, CONSTR_MNGMT_plane_evaluate);
}

int CONSTR_PLANE_thru_pt_curve(CONSTR_OLDER_data_t* data) {
    if (!HasGeometries(data, 2, __func__)) return kRefused;
    return Solve(data, CONSTR_MNGMT_plane_evaluate);
}

int CONSTR_PLANE_pt_axis(CONSTR_OLDER_data_t* data) { return PointWith(data, CONSTR_OLDER_KIND_PLAIN, __func__); }

int CONSTR_PLANE_pt_per_axis(CONSTR_OLDER_data_t* data) {
    return PointWith(data, CONSTR_OLDER_KIND_PERPENDICULAR_AXIS, __func__);
}

int CONSTR_PLANE_pt_par_plane(CONSTR_OLDER_data_t* data) {
    return PointWith(data, CONSTR_OLDER_KIND_PARALLEL_PLANE, __func__);
}

int CONSTR_PLANE_pt_tan_face(CONSTR_OLDER_data_t* data) {
    return PointWith(data, CONSTR_OLDER_KIND_TANGENT_FACE, __func__);
}

int CONSTR_PLANE_pt_plane_curve(CONSTR_OLDER_data_t* data) {
    if (!HasGeometries(data, 2, __func__)) return kRefused;
    // Everything is worked out on copies; the caller's kinds change only when
    // the curve's geometry is there.
    const bool pointFirst = data->cst_data[0].geom_kind == CONSTR_OLDER_GEOM_POINT;
    const CONSTR_OLDER_constraint_t& curve = data->cst_data[pointFirst ? 1 : 0];
    CONSTR_OLDER_data_t single = *data;
    single.num_geom = single.num_geom_2 = 1;
    single.cst_data[0] = curve;
    single.cst_data[0].geom_kind = CONSTR_OLDER_GEOM_PLANE_OBJECT;
    single.cst_data[0].constr_kind = CONSTR_OLDER_KIND_PLAIN;
    CONSTR_MNGMT_constraint_t asked;
    std::memcpy(static_cast<void*>(&asked), &curve, sizeof asked);
    double where[3];
    if (CONSTR_MNGMT__get_point_geometry(&asked, where) != 0)
        return RDEBUG_REFUSE(kRefused, __func__, "no point of geometry %u", curve.geom_tag);
    if (pointFirst) {
        data->cst_data[0].geom_kind = CONSTR_OLDER_GEOM_PLANE_OBJECT;
        data->cst_data[1].constr_kind = CONSTR_OLDER_KIND_PARALLEL_PLANE;
    } else {
        data->cst_data[0].constr_kind = CONSTR_OLDER_KIND_PARALLEL_PLANE;
    }
    return Solve(data, CONSTR_MNGMT_plane_evaluate, &single);
}

int CONSTR_PLANE_pt_on_curve_par_plane(CONSTR_OLDER_data_t* data) {
    return OnCurveWith(data, CONSTR_OLDER_KIND_PARALLEL_PLANE, __func__);
}

int CONSTR_PLANE_pt_on_curve_tan_face(CONSTR_OLDER_data_t* data) {
    return OnCurveWith(data, CONSTR_OLDER_KIND_TANGENT_FACE, __func__);
}

int CONSTR_PLANE_plane_at_angle(CONSTR_OLDER_data_t* data) {
    if (!HasGeometries(data, 2, __func__)) return kRefused;
    if (!SetKindsBy(
            data, [](int kind) { return kind == CONSTR_OLDER_GEOM_FACE || kind == CONSTR_OLDER_GEOM_PLANAR; },
            CONSTR_OLDER_KIND_ANGLE, CONSTR_OLDER_KIND_PLAIN))
        return RDEBUG_REFUSE(kRefused, __func__, "no geometry is planar");
    return Solve(data, CONSTR_MNGMT_plane_evaluate);
}

int CONSTR_PLANE_line_line(CONSTR_OLDER_data_t* data) { return Both(data, CONSTR_OLDER_KIND_PLAIN, __func__); }
int CONSTR_PLANE_line_axis(CONSTR_OLDER_data_t* data) { return Both(data, CONSTR_OLDER_KIND_PLAIN, __func__); }
int CONSTR_PLANE_axis_axis(CONSTR_OLDER_data_t* data) { return Both(data, CONSTR_OLDER_KIND_PLAIN, __func__); }
int CONSTR_PLANE_line_tan_face(CONSTR_OLDER_data_t* data) { return LineTanFace(data, __func__); }
int CONSTR_PLANE_axis_tan_face(CONSTR_OLDER_data_t* data) { return LineTanFace(data, __func__); }

int CONSTR_PLANE_tan_face_tan_face(CONSTR_OLDER_data_t* data) {
    return Both(data, CONSTR_OLDER_KIND_TANGENT_FACE, __func__);
}

int CONSTR_PLANE_three_pts(CONSTR_OLDER_data_t* data) {
    if (!HasGeometries(data, 3, __func__)) return kRefused;
    for (CONSTR_OLDER_constraint_t& c : data->cst_data) c.constr_kind = CONSTR_OLDER_KIND_PLAIN;
    return Solve(data, CONSTR_MNGMT_plane_evaluate);
}

int CONSTR_PLANE_plane_csys_plane(CONSTR_OLDER_data_t*) { return kRefused; }

int CONSTR_PLANE_abs_plane(CONSTR_OLDER_data_t* data) {
    if (!data) return kRefused;
    return PrincipalPlane(data, false, __func__);
}

int CONSTR_PLANE_wcs_plane(CONSTR_OLDER_data_t* data) {
    if (!data) return kRefused;
    return PrincipalPlane(data, true, __func__);
}

}  // extern "C"
