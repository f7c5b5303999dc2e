// Records of the constrained surface fit as its creators fill them (the
// surface rebuild, the mesh-surface code): every sub-record allocated zeroed
// in host memory, knots in evaluator memory, data points in the fit's row
// layout, and the rebuild's call-backs in the function table; and wall data
// points taken from a B-surface standing for the wall. Freed through the
// fit's own destructor.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "calculus/surface.h"
#include "numera/dgeom.h"
#include "numerics/cnstr_fit.h"
#include "numerics/ffm_records.h"
#include "numerics/rebuild.h"

namespace testsupport {

template <class T>
T* HostCopy(const std::vector<T>& values) {
    if (values.empty()) return nullptr;
    auto* out = static_cast<T*>(SM_alloc(sizeof(T) * values.size()));
    std::memcpy(out, values.data(), sizeof(T) * values.size());
    return out;
}

// The fixed poles of a fit's constraint record: pole (i[k], j[k]) held at
// (x[k], y[k], z[k]); the arrays held before are freed.
inline void SetFixedPoles(FIT_CNSTR_DATA_INFO* c, const std::vector<int>& i, const std::vector<int>& j,
                          const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z) {
    SM_free(c->fixed_i), SM_free(c->fixed_j), SM_free(c->fixed_x), SM_free(c->fixed_y), SM_free(c->fixed_z);
    c->num_fixed = static_cast<int>(i.size());
    c->fixed_i = HostCopy(i);
    c->fixed_j = HostCopy(j);
    c->fixed_x = HostCopy(x);
    c->fixed_y = HostCopy(y);
    c->fixed_z = HostCopy(z);
}

// Uniform clamped knots of `poles` poles of `degree` on [a, b].
inline std::vector<double> UniformKnots(int poles, int degree, double a = 0.0, double b = 1.0) {
    std::vector<double> k;
    const int spans = poles - degree;
    for (int i = 0; i <= degree; ++i) k.push_back(a);
    for (int i = 1; i < spans; ++i) k.push_back(a + (b - a) * i / spans);
    for (int i = 0; i <= degree; ++i) k.push_back(b);
    return k;
}

// A fit record with every sub-record, freed with CNSTR_FIT_destruct_cnstr_fit_info.
class FitRecord {
public:
    FitRecord() {
        fit = static_cast<CNSTR_FIT_INFO*>(SM_calloc(1, sizeof(CNSTR_FIT_INFO)));
        CNSTR_FIT_construct_sub_records(fit);
        fit->fit_data->num_coords = 24;
        fit->fit_data->num_params = 5;
        // The rebuild's call-backs.
        fit->fun_info->size_cb = CNSTR_FIT_ask_srf_fit_system_info;
        fit->fun_info->term_a = REBUILD_setup_banded_ls_matrix;
        fit->fun_info->term_b = REBUILD_setup_deriv_energy_matrix;
        fit->fun_info->cnstr_cb = REBUILD_setup_constraint_matrix;
    }
    ~FitRecord() {
        CNSTR_FIT_destruct_cnstr_fit_info(fit);
        SM_free(fit);
    }
    FitRecord(const FitRecord&) = delete;
    FitRecord& operator=(const FitRecord&) = delete;

    // Degrees, pole counts and knots (evaluator memory).
    void Layout(int degree_u, int degree_v, const std::vector<double>& ku, const std::vector<double>& kv) {
        SRF_LAYOUT_INFO* l = fit->layout;
        if (l->knots_u) evfree(l->knots_u, "ev");
        if (l->knots_v) evfree(l->knots_v, "ev");
        l->degree_u = degree_u;
        l->degree_v = degree_v;
        l->num_knots_u = static_cast<int>(ku.size());
        l->num_knots_v = static_cast<int>(kv.size());
        l->num_poles_u = l->num_knots_u - degree_u - 1;
        l->num_poles_v = l->num_knots_v - degree_v - 1;
        l->knots_u = EvCopy(ku);
        l->knots_v = EvCopy(kv);
    }
    // Weights: smoothness (thin plate w2 = w3 = w4), data w14, G1 w15, G2 w16.
    void Weights(double smooth, double data, double g1, double g2) {
        double* w = fit->weights->w;
        w[2] = w[3] = w[4] = smooth;
        w[14] = data;
        w[15] = g1;
        w[16] = g2;
    }
    void Fixed(const std::vector<int>& i, const std::vector<int>& j, const std::vector<double>& x,
               const std::vector<double>& y, const std::vector<double>& z) {
        SetFixedPoles(fit->cnstr_data, i, j, x, y, z);
    }

    CNSTR_FIT_INFO* fit;

private:
    static double* EvCopy(const std::vector<double>& v) {
        auto* out = static_cast<double*>(evallo(sizeof(double) * v.size(), "ev"));
        std::memcpy(out, v.data(), sizeof(double) * v.size());
        return out;
    }
};

// Column of coordinate c of pole (i, j) of an nu x nv surface in the layout
// of a problem record: the pole's index with three right-hand sides; with one
// its coordinate block (full storage) or its three neighbouring unknowns (band).
inline int UnknownColumn(const SRF_FIT_SYSTEM_INFO* sys, int nu, int nv, int c, int i, int j) {
    const int pole = j * nu + i;
    if (sys->num_rhs != 1) return pole;
    return sys->banded ? 3 * pole + c : c * nu * nv + pole;
}

// C x - d of every row and right-hand side of a constraint system (row by
// row, the right-hand sides of a row together) over the Cartesian poles of s.
inline std::vector<double> ConstraintResiduals(const LINEAR_SYSTEM_INFO* C, const SRF_FIT_SYSTEM_INFO* sys,
                                               const BSURF_DATA* s) {
    const int nu = s->num_poles_u, nv = s->num_poles_v, k = sys->num_rhs == 1 ? 3 : 1;
    std::vector<double> x[3];
    for (auto& v : x) v.assign(static_cast<std::size_t>(k) * nu * nv, 0.0);
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
            for (int c = 0; c < 3; ++c)
                x[k == 3 ? 0 : c][UnknownColumn(sys, nu, nv, c, i, j)] = s->poles[j][4 * i + c] /
                                                                         s->poles[j][4 * i + 3];
    std::vector<double> r;
    for (int row = 0; row < C->num_rows; ++row)
        for (int q = 0; q < C->num_rhs; ++q) {
            double v = -C->rhs[q][row];
            for (int col = 0; col < C->num_columns; ++col) v += C->matrix[row][col] * x[q][col];
            r.push_back(v);
        }
    return r;
}

// One fit data point (24 value rows, 5 parameter rows): the position, and
// when a wall is given its unit normal and derivatives at (wu, wv).
struct WallPoint {
    double u, v;  // parameters on the fitted surface
    double position[3];
    SRF_VALUE wall{};      // zero: no wall data (zero normal)
    double tolerances[3];  // position, angle (degrees), curvature
};

// A data-point record of the points in the fit's row layout (host memory).
inline DATA_POINT_INFO* FitPoints(const std::vector<WallPoint>& points) {
    DATA_POINT_INFO* set = FFU_construct_data_point_info(24, 5, static_cast<int>(points.size()));
    for (std::size_t k = 0; k < points.size(); ++k) {
        const WallPoint& p = points[k];
        const double* rows[7] = {p.position, p.wall.normal, p.wall.su, p.wall.sv, p.wall.suu, p.wall.svv, p.wall.suv};
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 3; ++c) set->coords[3 * r + c][k] = rows[r][c];
        for (int c = 0; c < 3; ++c) set->coords[21 + c][k] = p.tolerances[c];
        set->params[0][k] = p.u;
        set->params[1][k] = p.v;
    }
    return set;
}

// A wall point of surface `wall` at its parameters (wu, wv), placed at (u, v)
// of the fitted surface.
inline WallPoint PointOfWall(const BSURF_DATA* wall, double wu, double wv, double u, double v,
                             const double tolerances[3]) {
    WallPoint p{u, v, {0, 0, 0}, {}, {tolerances[0], tolerances[1], tolerances[2]}};
    const double uv[2] = {wu, wv};
    ev4300(wall, SRF_REQ_ALL, uv, &p.wall);
    std::memcpy(p.position, p.wall.position, sizeof p.position);
    return p;
}

// A rebuild of a source B-surface over [0, 1]^2 from its own boundary: the
// boundary curves are the source's iso-curves at the four sides, the walls
// the source itself (every boundary point carries its normal and
// derivatives), the data-point sets of the two curve directions the same
// points with the curve parameter in parameter row 0. The layout starts at
// degrees 3, 4 x 4 poles and no knots (the rebuild makes them).
class RebuildProblem {
public:
    RebuildProblem(const BSURF_DATA* source, int continuity, int per_side, const double tolerances[3]) {
        CNSTR_FIT_INFO* f = record.fit;
        SRF_LAYOUT_INFO* l = f->layout;
        l->degree_u = l->degree_v = 3;
        l->num_poles_u = l->num_poles_v = 4;
        record.Weights(1e-6, 1.0, 1.0, 1.0);
        std::vector<WallPoint> all;
        for (int d = 0; d < 2; ++d) {
            for (int side = 0; side < 2; ++side) {
                std::vector<WallPoint> pts;
                for (int k = 0; k < per_side; ++k) {
                    const double t = double(k) / (per_side - 1), c = side;
                    // Direction 0: the curves of constant u (running along v).
                    const double u = d == 0 ? c : t, v = d == 0 ? t : c;
                    pts.push_back(PointOfWall(source, u, v, u, v, tolerances));
                }
                all.insert(all.end(), pts.begin(), pts.end());
                DATA_POINT_INFO* set = FitPoints(pts);
                for (int k = 0; k < per_side; ++k) set->params[0][k] = double(k) / (per_side - 1);
                sets_[d].push_back(set);
            }
            BNDRY_CURVE_INFO* bc = f->bndry_crvs;
            bc->num_crvs[d] = 2;
            bc->crvs[d] = static_cast<BCURVE_DATA**>(SM_calloc(2, sizeof(BCURVE_DATA*)));
            bc->crv_codes[d] = static_cast<std::int32_t*>(SM_calloc(2, sizeof(std::int32_t)));
            bc->end_flags[d] = static_cast<std::int32_t**>(SM_calloc(2, sizeof(std::int32_t*)));
            auto* params = static_cast<double*>(SM_calloc(2, sizeof(double)));
            for (int k = 0; k < 2; ++k) {
                bc->crvs[d][k] = em0918(source, d == 0 ? 1 : 2, k);
                bc->end_flags[d][k] = static_cast<std::int32_t*>(SM_calloc(2, sizeof(std::int32_t)));
                params[k] = k;
            }
            bc->crv_params[d] = params;
        }
        f->fit_data->points = FitPoints(all);
        for (int b = 0; b < 4; ++b) f->bndry_data->continuity[b] = continuity;
    }
    ~RebuildProblem() {
        for (auto& sets : sets_)
            for (DATA_POINT_INFO*& s : sets) FFU_destruct_data_point_info(1, &s);
    }
    RebuildProblem(const RebuildProblem&) = delete;
    RebuildProblem& operator=(const RebuildProblem&) = delete;

    int Rebuild(BSURF_DATA** out, int continuity_option = 0, int raise_degree = 0, int max_degree = 5,
                int max_spans = 60) {
        const int n_sets[2] = {static_cast<int>(sets_[0].size()), static_cast<int>(sets_[1].size())};
        DATA_POINT_INFO** sets[2] = {sets_[0].data(), sets_[1].data()};
        const int raise[2] = {raise_degree, raise_degree}, deg[2] = {max_degree, max_degree};
        const int spans[2] = {max_spans, max_spans};
        return REBUILD_rebuild_by_cnstr_srf_fit(record.fit, n_sets, sets, raise, deg, spans, continuity_option, out);
    }

    DATA_POINT_INFO** Sets(int direction) { return sets_[direction].data(); }

    FitRecord record;

private:
    std::vector<DATA_POINT_INFO*> sets_[2];
};

// Largest distance and normal angle (degrees) of a rebuilt surface from its
// source along the four sides of [0, 1]^2, `samples` + 1 points per side:
// each source point against the closest point of the rebuilt side (its
// boundary iso-curve), the normals at the two points.
struct SideDeviation {
    double position = 0, angle = 0, curvature = 0;  // curvature: normal curvature across the side (N x tangent)
};
inline SideDeviation SampleSides(const BSURF_DATA* rebuilt, const BSURF_DATA* source, int samples) {
    SideDeviation d;
    for (int s = 0; s < 4; ++s) {
        // Sides 0, 1 at u = 0, 1 (iso-curves of constant u), 2, 3 at v = 0, 1.
        BCURVE_DATA* side = em0918(rebuilt, s < 2 ? 1 : 2, s % 2);
        CALC_CURVE_struct_s* curve = ev09p1(side);
        for (int k = 0; k <= samples; ++k) {
            const double t = double(k) / samples;
            const double uv[2] = {s == 0 ? 0.0 : s == 1 ? 1.0 : t, s == 2 ? 0.0 : s == 3 ? 1.0 : t};
            SRF_VALUE va, vb;
            ev4300(source, SRF_REQ_ALL, uv, &vb);
            double foot = t, closest[3];
            em015a(vb.position, curve, 1, t, 0, &foot, closest);
            const double uv_a[2] = {s < 2 ? uv[0] : foot, s < 2 ? foot : uv[1]};
            ev4300(rebuilt, SRF_REQ_ALL, uv_a, &va);
            double dp = 0, c[3];
            for (int x = 0; x < 3; ++x) dp += (closest[x] - vb.position[x]) * (closest[x] - vb.position[x]);
            c[0] = va.normal[1] * vb.normal[2] - va.normal[2] * vb.normal[1];
            c[1] = va.normal[2] * vb.normal[0] - va.normal[0] * vb.normal[2];
            c[2] = va.normal[0] * vb.normal[1] - va.normal[1] * vb.normal[0];
            const double sine = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            d.position = std::max(d.position, std::sqrt(dp));
            d.angle = std::max(d.angle, std::asin(std::min(1.0, sine)) * 180.0 / M_PI);
            // Across the side: the source normal times the source tangent along
            // the side, the direction in which the fit's assessment measures.
            const double* t_along = s < 2 ? vb.sv : vb.su;
            const double across[3] = {vb.normal[1] * t_along[2] - vb.normal[2] * t_along[1],
                                      vb.normal[2] * t_along[0] - vb.normal[0] * t_along[2],
                                      vb.normal[0] * t_along[1] - vb.normal[1] * t_along[0]};
            double ka = 0, kb = 0;
            DGEOM_srf_normal_curvature(va.su, va.sv, va.suu, va.suv, va.svv, va.normal, across, &ka);
            DGEOM_srf_normal_curvature(vb.su, vb.sv, vb.suu, vb.suv, vb.svv, vb.normal, across, &kb);
            // Unsigned normals: compare with the normals turned the same way.
            const double same = va.normal[0] * vb.normal[0] + va.normal[1] * vb.normal[1] + va.normal[2] * vb.normal[2];
            d.curvature = std::max(d.curvature, std::fabs((same < 0 ? -ka : ka) - kb));
        }
        ev0951(curve);
        ev0952(side);
    }
    return d;
}

}  // namespace testsupport
