// The display rectangle of a constraint-defined plane.
#include "frames/constr_plane_size.h"

#include <algorithm>
#include <cmath>

#include "bedrock/error.h"
#include "bedrock/om_cast.h"
#include "bodydata/ki.h"
#include "bodydata/ki_box.h"
#include "core/entity_types.h"
#include "core/es_daxis.h"
#include "core/es_point.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/dplane.h"
#include "frames/plane.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "show/view_clipping.h"
#include "show/work_view.h"
#include "solidshape/plane_size.h"
#include "timeline/edge_refs.h"
#include "timeline/fref_face.h"
#include "timeline/motion.h"

namespace {

using Orvo::Math::Distance;

// Method types below this size their rectangle about the origin.
constexpr int kCentredMethodsBelow = 15;
// Margin get_plane_size adds at each side, of the rectangle's longer side.
constexpr double kPlaneSizeFactor = 0.1;
// The view cube is this fraction of the view's clipping in every coordinate.
constexpr double kViewCubeFraction = 1.0 / 3.0;
// Without bodies: half the side of the cube about the origin, of the view cube's
// diagonal over root 2.
constexpr double kNoBodyCubeFraction = 0.415;
// Sides within this of their bounds are not clamped (lengths in model units).
constexpr double kClampSlack = 1e-10;
// The bodies' box is enlarged by this for the upper bound of a clamped side, and
// counts only when its diagonal exceeds kLeastBodiesDiagonal.
constexpr double kBodiesBoundFactor = 1.1;
constexpr double kLeastBodiesDiagonal = 1e-6;
// Without bodies the upper bound is this fraction of the part's kernel scale.
constexpr double kNoBodyBoundFraction = 0.05;

void AddPoint(double box[6], const double p[3]) {
    for (int c = 0; c < 3; ++c) {
        box[c] = std::min(box[c], p[c]);
        box[3 + c] = std::max(box[3 + c], p[c]);
    }
}
void AddBox(double box[6], const double other[6]) {
    AddPoint(box, other);
    AddPoint(box, other + 3);
}
void PointBox(double box[6], const double p[3]) {
    std::copy(p, p + 3, box);
    std::copy(p, p + 3, box + 3);
}
double Diagonal(const double box[6]) { return Distance(box, box + 3); }

// The kernel box of a solid entity (an occurrence's prototype's), in model lengths.
void SolidBox(tag_t entity, double box[6]) {
    const int kernel = ES_solid_ask_tavrid_tag(entity);
    double found[6];
    txerr(KI_enbxen(kernel, found));
    for (int i = 0; i < 6; ++i) box[i] = found[i] * pxsfac.kernel_to_part;
}

// The four corners at the origin; with a plane tag the plane's unit square.
void Fallback(tag_t plane, const double origin[3], const MTX3_s& matrix, double corners[12]) {
    for (int i = 0; i < 4; ++i) std::copy(origin, origin + 3, corners + 3 * i);
    if (plane == NULL_TAG) return;
    const double* x = matrix.m;
    const double* y = matrix.m + 3;
    for (int c = 0; c < 3; ++c) {
        corners[c] = origin[c] - x[c] / 2 - y[c] / 2;
        corners[3 + c] = corners[c] + x[c];
        corners[6 + c] = corners[3 + c] + y[c];
        corners[9 + c] = corners[c] + y[c];
    }
}

// The screen length of `factor` model units in the work view, in model units.
double ScreenLength(double factor) {
    const VIEW_base* view = DSS_VIEW_ask_work_view();
    const double zero[3] = {0, 0, 0}, one[3] = {1, 0, 0};
    double a[3], b[3];
    MAP_abs_to_vdc(view, zero, a);
    MAP_abs_to_vdc(view, one, b);
    return Distance(a, b) * factor / DSS_ask_vdc_to_screen_scale(view);
}

// Upper bounds of the two sides of a clamped rectangle: the diagonal of the
// bodies' box enlarged by 1.1 (both sides: a side longer than the bodies'
// diagonal reaches beyond every body in any orientation), or without bodies 5% of
// the work part's first kernel scale factor.
double SideBound() {
    int count = 0;
    double box[6], diagonal = 0.0;
    if (CONSTR_PLANE_ask_bodies_box(&count, box, &diagonal) == 0 && count > 0 && diagonal > kLeastBodiesDiagonal)
        return diagonal * kBodiesBoundFactor;
    double factors[2] = {1.0, 1.0};
    PART_ask_tv_scale_factors(CONTEXT_ask_work_part(), factors);
    return kNoBodyBoundFraction * factors[0];
}

// Clamps the sides of the rectangle to the screen length and the side bound,
// keeping its centre and directions.
void Clamp(double corners[12]) {
    double w = Distance(corners, corners + 3), h = Distance(corners, corners + 9);
    const double s = ScreenLength(1.0), bound = SideBound();
    for (double* side : {&w, &h}) {
        if (*side < s - kClampSlack)
            *side = s;
        else if (*side > bound + kClampSlack)
            *side = bound;
    }
    double centre[3], u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
    const double du[3] = {corners[3] - corners[0], corners[4] - corners[1], corners[5] - corners[2]};
    const double dv[3] = {corners[9] - corners[0], corners[10] - corners[1], corners[11] - corners[2]};
    Orvo::Math::Unit(du, kClampSlack, u);
    Orvo::Math::Unit(dv, kClampSlack, v);
    for (int c = 0; c < 3; ++c) centre[c] = (corners[c] + corners[6 + c]) / 2;
    for (int c = 0; c < 3; ++c) {
        corners[c] = centre[c] - w / 2 * u[c] - h / 2 * v[c];
        corners[3 + c] = corners[c] + w * u[c];
        corners[6 + c] = corners[3 + c] + h * v[c];
        corners[9 + c] = corners[c] + h * v[c];
    }
}

// The rectangle of a datum plane's size rebuilt about the record's origin in the
// datum plane's directions, then clamped.
void FromDatumPlane(const double datum[4][3], const CONSTR_MNGMT_data_t* data, double corners[12]) {
    const double tolerance = EQ_ask_number_tolerance();
    const double w = Distance(datum[0], datum[1]), h = Distance(datum[0], datum[3]);
    const double du[3] = {datum[1][0] - datum[0][0], datum[1][1] - datum[0][1], datum[1][2] - datum[0][2]};
    const double dv[3] = {datum[3][0] - datum[0][0], datum[3][1] - datum[0][1], datum[3][2] - datum[0][2]};
    double u[3] = {0, 0, 0}, v[3] = {0, 0, 0}, across[3];
    const bool has_u = Orvo::Math::Unit(du, tolerance, u), has_v = Orvo::Math::Unit(dv, tolerance, v);
    if (!has_u) {
        Orvo::Math::Cross(v, data->normal, across);
        Orvo::Math::Unit(across, 0.0, u);
    } else if (!has_v) {
        Orvo::Math::Cross(u, data->normal, across);
        Orvo::Math::Unit(across, 0.0, v);
    }
    const double* o = data->origin;
    double p[12];
    for (int c = 0; c < 3; ++c) {
        p[c] = o[c];
        p[3 + c] = o[c] + w * u[c];
        p[6 + c] = o[c] + w * u[c] + h * v[c];
        p[9 + c] = o[c] + h * v[c];
    }
    // Centred on the origin; a degenerate rectangle (no move) keeps the datum's corners.
    double move[3];
    for (int c = 0; c < 3; ++c) move[c] = o[c] - (p[c] + p[6 + c]) / 2;
    if (Orvo::Math::Norm(move) > tolerance) {
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 3; ++c) corners[3 * i + c] = p[3 * i + c] + move[c];
    } else {
        for (int i = 0; i < 4; ++i) std::copy(datum[i], datum[i] + 3, corners + 3 * i);
    }
    Clamp(corners);
}

// The entity a constraint's geometry names: the face of a face reference, the
// edge entity (or curve) of an edge reference, else the tag itself (points, datum
// axes, lines, datum planes and solid entities may be given directly).
bool IsEdgeReference(tag_t geometry) { return Orvo::OM::TagIsOfClass<Orvo::EDGE_REFERENCE>(geometry); }
tag_t EntityOf(tag_t geometry) {
    if (IsEdgeReference(geometry)) return EREF_ask_zw_eid_of_eref(geometry);
    const tag_t face = FREF_ask_zw_eid(geometry);
    return face != NULL_TAG ? face : geometry;
}

bool IsSolid(tag_t entity) { return RM_is_entity(entity) && RM_ask_entity_type(entity) == PX_SOLID_TYPE; }

// The walk over the constraints. False when a constraint entity is dead.
// `done` is set when a datum plane gave the corners.
bool SizeFromConstraints(const CONSTR_MNGMT_data_t* data, double default_box[6], double g[6], double corners[12],
                         bool* done) {
    double* b = default_box;
    const int n = std::min(data->num_constraints, CONSTR_MNGMT_MAX_CONSTRAINTS);
    for (int i = 0; i < n; ++i) {
        const CONSTR_MNGMT_constraint_t& constraint = data->constraints[i];
        const tag_t entity = EntityOf(constraint.geom);
        switch (constraint.geom_code) {
        case CONSTR_GEOM_POINT: {
            // An edge (its reference, or the solid edge itself) given as a point
            // constraint adds nothing.
            if (IsEdgeReference(constraint.geom) || IsSolid(entity)) break;
            double p[3];
            ES_ask_coordinates_of_point(entity, p);
            if (i == 0)
                PointBox(b, p);
            else
                AddPoint(b, p);
            AddBox(g, b);
            break;
        }
        case CONSTR_GEOM_SOLID_EDGE:
        case CONSTR_GEOM_LINE: {
            if (IsSolid(entity)) {
                if (!CONSTR_PLANE_check_geom(entity)) return false;
                SolidBox(entity, b);
                AddBox(g, b);
                break;
            }
            double start[3], end[3], direction[3];
            int unused[2];
            if (RM_is_entity(entity) && RM_ask_entity_type(entity) == DAXIS_TYPE)
                DAXIS_ask_end_points(entity, start, end);
            else if (CONSTR_MNGMT__get_linear_geometry(entity, data->within_modelling != 0, start, end, direction,
                                                       unused, unused + 1) != 0)
                return false;
            if (i == 0) {
                PointBox(b, start);
                AddPoint(b, end);
            } else {
                // A later linear constraint widens the box by both its points,
                // as the first does.
                AddPoint(b, start);
                AddPoint(b, end);
            }
            AddBox(g, b);
            break;
        }
        case CONSTR_GEOM_PLANE: {
            if (!CONSTR_PLANE_check_geom(entity)) return false;
            if (IsSolid(entity)) {
                if (i == 0) {
                    SolidBox(entity, g);  // the origin is dropped
                } else {
                    SolidBox(entity, b);
                    AddBox(g, b);
                }
            } else if (RM_ask_entity_type(entity) == DPLANE_TYPE) {
                double datum[4][3];
                DPLANE_ask_end_points(entity, datum);
                for (int k = 0; k < 4; ++k) std::copy(datum[k], datum[k] + 3, corners + 3 * k);
                // With exactly two constraints the other one is read (never past the
                // record's constraints); a solid face there rebuilds the rectangle.
                const CONSTR_MNGMT_constraint_t* other = data->num_constraints == 2 ? &data->constraints[1 - i]
                                                                                    : nullptr;
                if (other && other->geom_code == CONSTR_GEOM_PLANE && IsSolid(EntityOf(other->geom)) &&
                    ES_solid_is_a_face(EntityOf(other->geom)))
                    FromDatumPlane(datum, data, corners);
                *done = true;
                return true;
            }
            break;
        }
        case CONSTR_GEOM_OTHER:
            // A solid edge, through its reference (the entity of a reference to a
            // solid edge) or given itself.
            if (n >= 2 && IsSolid(entity) && ES_solid_is_a_edge(entity)) {
                double edge[6];
                SolidBox(entity, edge);
                AddBox(g, edge);
            }
            break;
        default: break;
        }
    }
    return true;
}

}  // namespace

bool CONSTR_PLANE_check_geom(tag_t entity) {
    if (RM_is_entity(entity) && RM_ask_alive_state(entity)) return true;
    return PROM_is_object_a_promotion(entity) && !RM_ask_sleep_state(entity);
}

int CONSTR_PLANE_ask_bodies_box(int* count, double box[6], double* diagonal) {
    *count = 0;
    *diagonal = 0.0;
    std::fill(box, box + 6, 0.0);
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(CONTEXT_ask_work_part(), PX_SOLID_TYPE, &cycle);
    for (tag_t body = RM_next_entity_by_type(&cycle); body != NULL_TAG; body = RM_next_entity_by_type(&cycle)) {
        // Solid bodies only: no sheets, nothing asleep.
        if (RM_ask_sleep_state(body) || !ES_solid_is_a_body(body) || ES_solid_is_a_sheet_body(body)) continue;
        const int kernel = ES_solid_ask_tavrid_tag(body);
        if (kernel == 0) continue;  // no kernel body: no box
        const int error_codes[] = {KI_ERROR_wrong_entity};
        KI_error_vset_hit_list(1, error_codes);
        double found[6];
        if (const int error = KI_enbxen(kernel, found)) return error;
        for (double& value : found) value *= pxsfac.kernel_to_part;
        if (*count == 0)
            std::copy(found, found + 6, box);
        else
            AddBox(box, found);
        ++*count;
    }
    *diagonal = Diagonal(box);
    return 0;
}

void CONSTR_PLANE_default_box(double box[6]) {
    double clipping[4];
    DSS_VIEW_ask_xy_clipping(DISPLAY_ask_tag_of_active_vseq(dsp599()), clipping);
    const double m = *std::min_element(clipping, clipping + 4) * kViewCubeFraction;
    const double big = *std::max_element(clipping, clipping + 4) * kViewCubeFraction;
    const double cube[6] = {m, m, m, big, big, big};
    int count = 0;
    double bodies[6], d = 0.0;
    if (CONSTR_PLANE_ask_bodies_box(&count, bodies, &d) == 0 && count > 0) {
        if (Diagonal(cube) > d) {
            // The bodies' box doubled about its centre.
            const double stretch = 0.5;
            for (int c = 0; c < 3; ++c) {
                const double half = (bodies[3 + c] - bodies[c]) * stretch;
                box[c] = bodies[c] - half;
                box[3 + c] = bodies[3 + c] + half;
            }
        } else {
            std::copy(cube, cube + 6, box);
        }
        return;
    }
    const double t = Diagonal(cube) / std::sqrt(2.0) * kNoBodyCubeFraction;
    const double around[6] = {-t, -t, -t, t, t, t};
    std::copy(around, around + 6, box);
}

void CONSTR_PLANE_get_plane_size(tag_t plane, const CONSTR_MNGMT_data_t* data, double corners[12]) {
    double b[6];
    CONSTR_PLANE_default_box(b);
    double origin[3];
    MTX3_s matrix{};
    if (plane != NULL_TAG) {
        const Orvo::Math::Point3 o = PLANE_ask_point(plane);
        origin[0] = o.x, origin[1] = o.y, origin[2] = o.z;
        matrix = PLANE_ask_matrix(plane);
    } else {
        std::copy(data->origin, data->origin + 3, origin);
        std::copy(data->matrix, data->matrix + 9, matrix.m);
    }
    for (int i = 0; i < 4; ++i) std::copy(origin, origin + 3, corners + 3 * i);
    double g[6];
    PointBox(g, origin);
    bool done = false;
    if (!SizeFromConstraints(data, b, g, corners, &done)) {
        Fallback(plane, origin, matrix, corners);
        return;
    }
    if (done) return;
    const int mode = data->method_type < kCentredMethodsBelow ? PLANE_SIZE_CENTRED : PLANE_SIZE_EXTENT;
    get_plane_size(0, g, mode, &matrix, origin, kPlaneSizeFactor, false, corners);
}

void CONSTR_PLANE_transform_point(const double origin[3], const MTX3_s* matrix, double corners[12]) {
    const double* c0 = corners;
    const double du[3] = {corners[3] - c0[0], corners[4] - c0[1], corners[5] - c0[2]};
    const double dv[3] = {corners[9] - c0[0], corners[10] - c0[1], corners[11] - c0[2]};
    double n[3], centre[3];
    Orvo::Math::Cross(du, dv, n);
    MTX3_s own{};
    MTX3_init_z(n, &own);
    for (int c = 0; c < 3; ++c) centre[c] = (corners[c] + corners[6 + c]) / 2;
    double motion[16];
    int status = 0;
    get_rsys_dsys_motion(own.m, centre, matrix->m, centre, motion, &status);
    for (int i = 0; i < 4; ++i) {
        double* p = corners + 3 * i;
        double h[4];
        for (int r = 0; r < 4; ++r)
            h[r] = motion[4 * r] * p[0] + motion[4 * r + 1] * p[1] + motion[4 * r + 2] * p[2] + motion[4 * r + 3];
        double w = h[3];
        if (std::fabs(w) < Orvo::Numera::kMinHomogeneousW)
            w = w < 0 ? -Orvo::Numera::kMinHomogeneousW : Orvo::Numera::kMinHomogeneousW;
        for (int c = 0; c < 3; ++c) p[c] = h[c] / w + origin[c] - centre[c];
    }
}
