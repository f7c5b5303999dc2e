// Extensions of constraint-defined lines and arcs up to a limiting entity
// (curves/abc_curve.h): the crossings of the unbounded curve with the entity, the
// one nearest each end, and what a limited end writes back.
#include <algorithm>
#include <cmath>
#include <vector>

#include "abc_curve_internal.h"
#include "bedrock/error.h"
#include "core/entity_types.h"
#include "core/es_arc.h"
#include "core/es_daxis.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "core/es_plane.h"
#include "core/es_scalar.h"
#include "curves/ABC.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "solidshape/abc_geometry.h"

using namespace Orvo;
using namespace curves::abc;
using Orvo::Numera::kParallelSine2;
using Orvo::Numera::kZeroVectorTolerance;

namespace {

// The crossings of the unbounded line p + t u (u unit) with a limiting entity, each
// as (t, the entity's own parameter): a line or datum axis (its parameter from 0 at
// its start to 1 at its end; taken into the support plane when there is one, and
// met within the distance tolerance), an arc's circle (the angle in its own frame),
// a plane or datum plane (parameter 0). Other entities give none.
struct Crossing {
    double t = 0;
    double parm = 0;
};

std::vector<Crossing> LineCrossings(const double p[3], const double u[3], tag_t limit, const Plane& plane, double tol) {
    std::vector<Crossing> out;
    const int type = TypeOf(limit);
    if (type == ES_LINE_TYPE || type == DAXIS_TYPE) {
        double a[3], b[3];
        if (type == ES_LINE_TYPE) {
            double e[6];
            ES_ask_coordinates_of_line(limit, e);
            std::copy(e, e + 3, a);
            std::copy(e + 3, e + 6, b);
        } else {
            DAXIS_ask_end_points(limit, a, b);
        }
        if (plane.known)
            for (double* q : {a, b}) {
                const double w[3] = {q[0] - plane.origin[0], q[1] - plane.origin[1], q[2] - plane.origin[2]};
                const double h = Math::Dot(w, plane.normal);
                for (int k = 0; k < 3; ++k) q[k] -= h * plane.normal[k];
            }
        // Closest points of p + t u and a + s v.
        const double v[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double w[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
        const double uv = Math::Dot(u, v), vv = Math::Dot(v, v), uw = Math::Dot(u, w), vw = Math::Dot(v, w);
        // |u| = 1, so det = |v|^2 sin^2 of the angle between the lines: zero for a
        // limit of no length as for a parallel one.
        const double det = vv - uv * uv;
        if (!(det > kParallelSine2 * vv)) return out;
        const double t = (uv * vw - vv * uw) / det, s = (vw - uv * uw) / det;
        double gap[3];
        for (int k = 0; k < 3; ++k) gap[k] = p[k] + t * u[k] - a[k] - s * v[k];
        if (Math::Norm(gap) <= tol) out.push_back({t, s});
    } else if (type == ES_ARC_TYPE) {
        double r[6], m[9], c[3];
        ES_ask_data_of_arc(limit, r);
        ES_ask_matrix_values_of_entity(limit, m);
        ABC_xform_point(m, r + 2, c);
        const double* z = m + 6;
        const double w[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        auto angleAt = [&](double t) {
            const double q[3] = {w[0] + t * u[0], w[1] + t * u[1], w[2] + t * u[2]};
            return std::atan2(Math::Dot(m + 3, q), Math::Dot(m, q));
        };
        const double uz = Math::Dot(u, z), wz = Math::Dot(w, z);
        if (std::abs(uz) <= kZeroVectorTolerance) {
            // In the circle's plane (or parallel to it): |w + t u| = r.
            if (std::abs(wz) > tol) return out;
            const double b = Math::Dot(u, w), cc = Math::Dot(w, w) - wz * wz - r[5] * r[5];
            const double disc = b * b - cc;
            if (disc < -2 * r[5] * tol) return out;
            const double root = std::sqrt(std::max(disc, 0.0));
            for (const double t : {-b - root, -b + root}) out.push_back({t, angleAt(t)});
        } else {
            const double t = -wz / uz;
            const double q[3] = {w[0] + t * u[0], w[1] + t * u[1], w[2] + t * u[2]};
            if (std::abs(Math::Norm(q) - r[5]) <= tol) out.push_back({t, angleAt(t)});
        }
    } else if (type == ES_PLANE_TYPE || type == DPLANE_TYPE) {
        double d[6];
        ES_ask_plane_data(limit, d);
        const double un = Math::Dot(u, d + 3);
        if (std::abs(un) <= kZeroVectorTolerance) return out;
        const double w[3] = {d[0] - p[0], d[1] - p[1], d[2] - p[2]};
        out.push_back({Math::Dot(w, d + 3) / un, 0});
    }
    return out;
}

// The crossing nearest the parameter `at`; false without any.
bool NearestCrossing(const std::vector<Crossing>& crossings, double at, Crossing* out) {
    bool found = false;
    for (const Crossing& c : crossings)
        if (!found || std::abs(c.t - at) < std::abs(out->t - at)) {
            *out = c;
            found = true;
        }
    return found;
}

[[noreturn]] void RaiseLimitFailure(int code, const char* curve) {
    switch (code) {
    case ABC_ERR_LIMIT_AT_START:
        ERROR_exception(__FILE__, __LINE__, code, "%s could not intersect with the selected entity at start extension",
                        curve);
    case ABC_ERR_LIMIT_AT_END:
        ERROR_exception(__FILE__, __LINE__, code, "%s could not intersect with the selected entity at end extension",
                        curve);
    case ABC_ERR_LIMIT_AT_BOTH:
        ERROR_exception(__FILE__, __LINE__, code,
                        "%s could not intersect with the selected entities at both extensions", curve);
    default:
        ERROR_exception(__FILE__, __LINE__, code,
                        "%s could not intersect with the selected entities as they overlap each other", curve);
    }
}

// The angles (in the arc's frame: rows X, Y, Z of `matrix`, the circle about
// (cx, cy) of radius r in its plane) where the circle meets a limiting entity, each
// with the entity's own parameter (the arc's plane at height cz): a line or datum axis (its parameter from 0 at
// its start to 1 at its end), an arc's circle (its angle), a plane or datum plane
// (its line of intersection with the arc's plane, parameter 0); each taken into the
// arc's plane. Other entities, and entities parallel to the plane, give none.
std::vector<Crossing> ArcCrossings(const double matrix[9], double cx, double cy, double cz, double r, tag_t limit,
                                   double tol) {
    std::vector<Crossing> out;
    auto to2 = [&](const double p[3], double q[2]) {
        q[0] = Math::Dot(matrix, p) - cx;
        q[1] = Math::Dot(matrix + 3, p) - cy;
    };
    // The crossings of a + s v (relative to the centre) with the circle.
    auto withLine = [&](const double a[2], const double v[2], bool ownParameter) {
        const double vv = v[0] * v[0] + v[1] * v[1];
        if (!(vv > 0)) return;
        const double b = (a[0] * v[0] + a[1] * v[1]) / vv, c = (a[0] * a[0] + a[1] * a[1] - r * r) / vv;
        const double disc = b * b - c;
        if (disc < -2 * r * tol / vv) return;
        const double root = std::sqrt(std::max(disc, 0.0));
        for (const double sp : {-b - root, -b + root})
            out.push_back({std::atan2(a[1] + sp * v[1], a[0] + sp * v[0]), ownParameter ? sp : 0.0});
    };
    const int type = TypeOf(limit);
    if (type == ES_LINE_TYPE || type == DAXIS_TYPE) {
        double e[6];
        if (type == ES_LINE_TYPE)
            ES_ask_coordinates_of_line(limit, e);
        else
            DAXIS_ask_end_points(limit, e, e + 3);
        double a[2], b[2];
        to2(e, a);
        to2(e + 3, b);
        const double v[2] = {b[0] - a[0], b[1] - a[1]};
        withLine(a, v, true);
    } else if (type == ES_ARC_TYPE) {
        double o[6], m[9], centre[3], c2[2];
        ES_ask_data_of_arc(limit, o);
        ES_ask_matrix_values_of_entity(limit, m);
        ABC_xform_point(m, o + 2, centre);
        to2(centre, c2);
        const double d = std::hypot(c2[0], c2[1]), r2 = o[5];
        if (!(d > tol) || d > r + r2 + tol || d < std::abs(r - r2) - tol) return out;
        // Along the line of the centres at x, off it by +-h.
        const double x = (d * d + r * r - r2 * r2) / (2 * d), h = std::sqrt(std::max(r * r - x * x, 0.0));
        const double ux = c2[0] / d, uy = c2[1] / d;
        for (const double sh : {-h, h}) {
            const double p[2] = {x * ux - sh * uy, x * uy + sh * ux};
            // The other arc's own angle at the crossing.
            const double w[2] = {p[0] - c2[0], p[1] - c2[1]};
            double abs3[3];
            for (int k = 0; k < 3; ++k) abs3[k] = matrix[k] * w[0] + matrix[3 + k] * w[1];
            out.push_back({std::atan2(p[1], p[0]), std::atan2(Math::Dot(m + 3, abs3), Math::Dot(m, abs3))});
        }
    } else if (type == ES_PLANE_TYPE || type == DPLANE_TYPE) {
        double d[6], along[3];
        ES_ask_plane_data(limit, d);
        Math::Cross(matrix + 6, d + 3, along);
        // The line's direction need not be unit: its crossings with the circle do
        // not depend on its length.
        const double v[2] = {Math::Dot(matrix, along), Math::Dot(matrix + 3, along)};
        if (!(std::hypot(v[0], v[1]) > kZeroVectorTolerance)) return out;
        // The plane's normal in the arc's plane: the line of intersection is
        // n2 . q = h, q relative to the centre.
        const double n2[2] = {Math::Dot(matrix, d + 3), Math::Dot(matrix + 3, d + 3)};
        const double nn = n2[0] * n2[0] + n2[1] * n2[1];
        double o2[2];
        to2(d, o2);
        // The plane's origin off the arc's plane counts along the normal's Z part.
        const double h = n2[0] * o2[0] + n2[1] * o2[1] + Math::Dot(matrix + 6, d + 3) * (Math::Dot(matrix + 6, d) - cz);
        const double a[2] = {h * n2[0] / nn, h * n2[1] / nn};
        withLine(a, v, false);
    }
    return out;
}

}  // namespace

namespace curves::abc {

void StoreLimits(CURVE_ABC_parms* parms, const LimitResult results[2]) {
    for (int i = 0; i < 2; ++i) {
        if (!results[i].limited) continue;
        EXTN_DATA* x = parms->GetExtnDataElem(i);
        x->set_intersection_parm(results[i].parms);
        const tag_t scalar = x->GetValue();
        if (scalar == NULL_TAG) {
            // An end without a value scalar gets a plain one, made for the curve in
            // its own part and with its update option.
            const tag_t curve = OM_ask_object_tag(parms->AskOwner());
            const tag_t made = SCALAR_create_double(PART_ask_part_of_object(curve), SO_ask_update_option(curve),
                                                    results[i].value, 0);
            RM_set_layer(made, RM_HIDDEN_LAYER);
            x->SetValue(made);
        } else if (!SO_is_so(scalar)) {
            SCALAR_set_double(scalar, results[i].value);
        }
    }
}

void ABC_extend_line_by_limiting_entity(CURVE_ABC_parms* parms, const Plane& plane, double tol, const double u[3],
                                        double start[3], double end[3], LimitResult results[2]) {
    const End ends[2] = {EndOf(parms, 0), EndOf(parms, 1)};
    if (!ends[0].limited && !ends[1].limited) return;
    const double d[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const double length = Math::Dot(d, u);
    double at[2] = {0, length};
    bool failed[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        if (!ends[i].limited) continue;
        Crossing c;
        const tag_t limit = parms->GetExtnDataElem(i)->GetLimitingEntity();
        if (!NearestCrossing(LineCrossings(start, u, limit, plane, tol), at[i], &c)) {
            failed[i] = true;
            continue;
        }
        results[i].limited = true;
        results[i].parms[0] = c.t;
        results[i].parms[1] = c.parm;
        results[i].value = i == 0 ? -c.t : c.t - length;
        at[i] = c.t;
    }
    if (failed[0] || failed[1])
        RaiseLimitFailure(failed[0] && failed[1] ? ABC_ERR_LIMIT_AT_BOTH
                          : failed[0]            ? ABC_ERR_LIMIT_AT_START
                                                 : ABC_ERR_LIMIT_AT_END,
                          "Line");
    if (!(at[1] - at[0] > EQ_ask_length_tolerance())) RaiseLimitFailure(ABC_ERR_LIMIT_OVERLAP, "Line");
    double s[3];
    for (int k = 0; k < 3; ++k) {
        s[k] = start[k] + at[0] * u[k];
        end[k] = start[k] + at[1] * u[k];
    }
    std::copy(s, s + 3, start);
}

void ABC_extend_arc_by_limiting_entity(CURVE_ABC_parms* parms, const double matrix[9], double record[6], bool flipped,
                                       LimitResult results[2]) {
    const End ends[2] = {EndOf(parms, 0), EndOf(parms, 1)};
    if (!ends[0].limited && !ends[1].limited) return;
    const double tol = parms->GetDistanceTolerance() > 0 ? parms->GetDistanceTolerance() : TOLER_ask_distance_tol();
    bool failed[2] = {false, false};
    double angles[2] = {record[0], record[1]};
    for (int i = 0; i < 2; ++i) {
        if (!ends[i].limited) continue;
        const int at = (i == 0) != flipped ? 0 : 1;  // the record's angle of this end
        const tag_t limit = parms->GetExtnDataElem(i)->GetLimitingEntity();
        bool found = false;
        double best = 0, parm = 0;
        for (const Crossing& c : ArcCrossings(matrix, record[2], record[3], record[4], record[5], limit, tol)) {
            const double turn = Math::WrapIntoPeriod(c.t - record[at], -M_PI, Math::kTwoPi);
            if (!found || std::abs(turn) < std::abs(best)) {
                best = turn;
                parm = c.parm;
                found = true;
            }
        }
        if (!found) {
            failed[i] = true;
            continue;
        }
        angles[at] = record[at] + best;
        results[i].limited = true;
        results[i].parms[0] = angles[at];
        results[i].parms[1] = parm;
        results[i].value = (at == 0 ? -best : best) * Math::kDegreesPerRadian;
    }
    if (failed[0] || failed[1])
        RaiseLimitFailure(failed[0] && failed[1] ? ABC_ERR_LIMIT_AT_BOTH
                          : failed[0]            ? ABC_ERR_LIMIT_AT_START
                                                 : ABC_ERR_LIMIT_AT_END,
                          "Arc");
    if (!(angles[1] - angles[0] > Numera::kAngleTolerance) || angles[1] - angles[0] > Math::kTwoPi)
        RaiseLimitFailure(ABC_ERR_LIMIT_OVERLAP, "Arc");
    record[0] = angles[0];
    record[1] = angles[1];
}

}  // namespace curves::abc
