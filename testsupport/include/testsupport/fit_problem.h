// Records of the constrained surface fit as its creators fill them (the
// surface rebuild, the mesh-surface code): every sub-record allocated zeroed
// in host memory, knots in evaluator memory, data points in the fit's row
// layout, and the rebuild's call-backs in the function table; and wall data
// points taken from a B-surface standing for the wall. Freed through the
// fit's own destructor.
#pragma once

#include <cstring>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/records.h"
#include "calculus/surface.h"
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
        fit->layout = Zeroed<SRF_LAYOUT_INFO>();
        fit->fit_data = Zeroed<FIT_DATA_INFO>();
        fit->weights = Zeroed<FIT_WEIGHT_INFO>();
        fit->fun_info = Zeroed<CNSTR_FIT_FUN_INFO>();
        fit->discont_info = Zeroed<CNSTR_FIT_DISCONT_INFO>();
        fit->bndry_data = Zeroed<BNDRY_DATA_INFO>();
        fit->cnstr_data = Zeroed<FIT_CNSTR_DATA_INFO>();
        fit->bndry_crvs = Zeroed<BNDRY_CURVE_INFO>();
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
        FIT_CNSTR_DATA_INFO* c = fit->cnstr_data;
        c->num_fixed = static_cast<int>(i.size());
        c->fixed_i = HostCopy(i);
        c->fixed_j = HostCopy(j);
        c->fixed_x = HostCopy(x);
        c->fixed_y = HostCopy(y);
        c->fixed_z = HostCopy(z);
    }

    CNSTR_FIT_INFO* fit;

private:
    template <class T>
    static T* Zeroed() {
        return static_cast<T*>(SM_calloc(1, sizeof(T)));
    }
    static double* EvCopy(const std::vector<double>& v) {
        auto* out = static_cast<double*>(evallo(sizeof(double) * v.size(), "ev"));
        std::memcpy(out, v.data(), sizeof(double) * v.size());
        return out;
    }
};

// One fit data point (24 value rows, 5 parameter rows): the position, and
// when a wall is given its unit normal and derivatives at (wu, wv).
struct WallPoint {
    double u, v;           // parameters on the fitted surface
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

}  // namespace testsupport
