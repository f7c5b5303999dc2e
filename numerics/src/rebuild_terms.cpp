// The least-squares terms of the rebuild's fits: the smoothness energy from
// the modelling library, and the data-point, cross-boundary tangent and
// cross-boundary curvature terms, in full or band storage.
//
// The energy is 1/2 x'Ax + b'x: a term (g'x - target)^2 w / 2 adds w g g' to A
// and -w g target to b.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "numera/dgeom.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild.h"
#include "band_store.h"
#include "rebuild_internal.h"
#include "solidops/fit_energy.h"

namespace {

namespace M = Orvo::Math;
using namespace Orvo::Numerics::Rebuild;

// The system of a term call-back: the caller's (shape checked) or a new one.
class TermSystem {
public:
    // 0, or kFailed when the caller's system has another shape or memory runs out.
    int Take(LINEAR_SYSTEM_INFO** pointer, int rows, int columns, int num_rhs, const char* call) {
        pointer_ = pointer;
        if (*pointer) {
            const LINEAR_SYSTEM_INFO* s = *pointer;
            if (s->num_rows != rows || s->num_columns != columns || s->num_rhs != num_rhs || !s->matrix || !s->rhs)
                return RDEBUG_REFUSE(kFailed, call,
                                     "given system of %d x %d and %d right-hand sides, not %d x %d and %d", s->num_rows,
                                     s->num_columns, s->num_rhs, rows, columns, num_rhs);
            return 0;
        }
        // A band comes from the band store: a rebuild's fits keep it.
        *pointer = Orvo::Numerics::BandStore::System(rows, columns, num_rhs);
        if (!*pointer) return RDEBUG_REFUSE(kFailed, call, "no system of %d x %d", rows, columns);
        made_ = true;
        return 0;
    }
    LINEAR_SYSTEM_INFO* operator->() const { return *pointer_; }
    LINEAR_SYSTEM_INFO* get() const { return *pointer_; }
    // A failure frees a system made here; a caller's stays the caller's.
    int Fail(int status) {
        if (made_ && *pointer_) {
            FFU_destruct_linear_system(*pointer_);
            *pointer_ = nullptr;
        }
        return status;
    }

private:
    LINEAR_SYSTEM_INFO** pointer_ = nullptr;
    bool made_ = false;
};

// Band width of a surface fit's terms (upper band storage): the couplings of
// pole (i, j) reach (i + p_u, j + p_v), one more than needed, per unknown of a pole.
int SurfaceBand(const BSURF_DATA* s, int k) { return k * (s->order_u + s->num_poles_u * (s->order_v - 1) + 1); }

// Basis rows of data points on a grid, each distinct parameter evaluated once.
// The points run fast along v when the first two share their u, else along u:
// fast row f comes from point f, slow row w from point w x fast, and point p
// takes fast row p mod fast and slow row p div fast. A row whose parameter lies
// outside the surface's parameter range stays empty (order 0): the data term
// skips the points there.
struct GridBasisTables {
    bool fast_is_v = false;
    int fast = 0;
    std::vector<Basis> fast_rows, slow_rows;
};

int REBUILD_grid_basis_tables(const DATA_POINT_INFO* points, const std::int32_t grid[2], const BSURF_DATA* s,
                              GridBasisTables& tables) {
    const int n = points->num_points;
    tables.fast_is_v = n > 1 && points->params[0][0] == points->params[0][1];
    tables.fast = std::min(tables.fast_is_v ? grid[1] : grid[0], n);
    const int slow = tables.fast > 0 ? (n + tables.fast - 1) / tables.fast : 0;
    tables.fast_rows.assign(tables.fast, Basis{});
    tables.slow_rows.assign(slow, Basis{});
    auto fill = [&](Basis& row, int point, bool along_v) {
        const double t = points->params[along_v ? 1 : 0][point];
        const double* knots = along_v ? s->knots_v : s->knots_u;
        const int order = along_v ? s->order_v : s->order_u, poles = along_v ? s->num_poles_v : s->num_poles_u;
        if (t < knots[order - 1] || t > knots[poles]) return 0;
        return row.Make(t, knots, along_v ? s->num_knots_v : s->num_knots_u, order, poles, 0);
    };
    for (int f = 0; f < tables.fast; ++f)
        if (int status = fill(tables.fast_rows[f], f, tables.fast_is_v)) return status;
    for (int w = 0; w < slow; ++w)
        if (int status = fill(tables.slow_rows[w], w * tables.fast, !tables.fast_is_v)) return status;
    return 0;
}

// The data-point term of a surface.
class SurfaceData {
public:
    SurfaceData(const SRF_FIT_SYSTEM_INFO* sys, const BSURF_DATA* s, LINEAR_SYSTEM_INFO* system)
        : sys_(sys), s_(s), col_(sys, s->num_poles_u, s->num_poles_v), system_(system), sink_(system) {}

    int Run(const DATA_POINT_INFO* points, const std::int32_t* grid) {
        if (!points) return RDEBUG_REFUSE(kFailed, kCall, "no data points");
        const double au = s_->knots_u[s_->order_u - 1], bu = s_->knots_u[s_->num_poles_u];
        const double av = s_->knots_v[s_->order_v - 1], bv = s_->knots_v[s_->num_poles_v];
        const bool weighted = points->num_params == 3;
        // Gridded points share their basis rows.
        const bool gridded = grid && grid[0] > 0 && grid[1] > 0;
        GridBasisTables tables;
        if (gridded && REBUILD_grid_basis_tables(points, grid, s_, tables) != 0) return kFailed;
        Basis bu_, bv_;
        for (int p = 0; p < points->num_points; ++p) {
            const double u = points->params[0][p], v = points->params[1][p];
            if (u < au || u > bu || v < av || v > bv) continue;
            const Basis* nu = &bu_;
            const Basis* nv = &bv_;
            if (gridded) {
                const Basis& fr = tables.fast_rows[p % tables.fast];
                const Basis& sr = tables.slow_rows[p / tables.fast];
                // Inside the range but on a row of a parameter outside it: the
                // points do not lie on the grid their counts describe.
                if (fr.order == 0 || sr.order == 0)
                    return RDEBUG_REFUSE(kFailed, kCall, "point %d off the rows of its %d x %d grid", p, grid[0],
                                         grid[1]);
                nu = tables.fast_is_v ? &sr : &fr;
                nv = tables.fast_is_v ? &fr : &sr;
            } else if (MakeBasis(bu_, u, false) != 0 || MakeBasis(bv_, v, true) != 0) {
                return kFailed;
            }
            const double weight = sys_->data_weight * (weighted ? points->params[2][p] : 1.0);
            const double xyz[3] = {points->coords[0][p], points->coords[1][p], points->coords[2][p]};
            AddPoint(*nu, *nv, weight, xyz);
        }
        if (sink_.Outside()) return RDEBUG_REFUSE(kFailed, kCall, "a data coupling outside the band");
        return 0;
    }

private:
    static constexpr const char* kCall = "REBUILD_surface_data_term";

    int MakeBasis(Basis& b, double t, bool along_v) {
        return along_v ? b.Make(t, s_->knots_v, s_->num_knots_v, s_->order_v, s_->num_poles_v, 0)
                       : b.Make(t, s_->knots_u, s_->num_knots_u, s_->order_u, s_->num_poles_u, 0);
    }

    // w N N' for every coordinate, and -w N x into the right-hand sides.
    void AddPoint(const Basis& nu, const Basis& nv, double w, const double xyz[3]) {
        const int ku = nu.order, kv = nv.order;
        for (int c = 0; c < col_.k; ++c) {
            index_.clear();
            g_.clear();
            for (int b = 0; b < kv; ++b)
                for (int a = 0; a < ku; ++a) {
                    index_.push_back(col_(c, nu.first + a, nv.first + b));
                    g_.push_back(nu.values[0][a] * nv.values[0][b]);
                }
            sink_.AddOuter(index_.data(), g_.data(), static_cast<int>(g_.size()), w);
            for (std::size_t l = 0; l < g_.size(); ++l) {
                if (g_[l] == 0.0) continue;
                if (col_.k == 3) {
                    system_->rhs[0][index_[l]] -= w * g_[l] * xyz[c];
                } else {
                    for (int q = 0; q < 3; ++q) system_->rhs[q][index_[l]] -= w * g_[l] * xyz[q];
                }
            }
        }
    }

    const SRF_FIT_SYSTEM_INFO* sys_;
    const BSURF_DATA* s_;
    Columns col_;
    LINEAR_SYSTEM_INFO* system_;
    SymmetricSink sink_;
    std::vector<int> index_;
    std::vector<double> g_;
};

// The data-point term of a curve (separate layout; rational basis).
int CurveData(const SRF_FIT_SYSTEM_INFO* sys, const BCURVE_DATA* c, const DATA_POINT_INFO* points,
              LINEAR_SYSTEM_INFO* system) {
    static constexpr const char* kCall = "REBUILD_curve_data_term";
    if (!points) return RDEBUG_REFUSE(kFailed, kCall, "no data points");
    if (sys->num_rhs != 3) return 0;  // a curve has no coupled layout here
    SymmetricSink sink(system);
    Basis b;
    std::vector<double> R(c->order);
    std::vector<int> index(c->order);
    for (int p = 0; p < points->num_points; ++p) {
        if (int status = b.Make(points->params[0][p], c->knots, c->pole_count + c->order, c->order, c->pole_count, 0))
            return status == kFailed ? kFailed : status;
        double W = 0.0;
        for (int j = 0; j < c->order; ++j)
            if (b.values[0][j] > 0.0) W += b.values[0][j] * c->poles[4 * (b.first + j) + 3];
        if (W == 0.0) return RDEBUG_REFUSE(kFailed, kCall, "weighted basis sum 0 at point %d", p);
        for (int j = 0; j < c->order; ++j) {
            R[j] = b.values[0][j] * c->poles[4 * (b.first + j) + 3] / W;
            index[j] = b.first + j;
        }
        sink.AddOuter(index.data(), R.data(), c->order, sys->data_weight);
        for (int j = 0; j < c->order; ++j)
            for (int q = 0; q < 3; ++q) system->rhs[q][index[j]] -= sys->data_weight * R[j] * points->coords[q][p];
    }
    if (sink.Outside()) return RDEBUG_REFUSE(kFailed, kCall, "a data coupling outside the band");
    return 0;
}

// One boundary of the surface: its family, the pole rows at it and inward,
// and the direction it runs in.
struct Boundary {
    int index;  // 0 u first, 1 u last, 2 v first, 3 v last
    bool along_v() const { return index < 2; }
    // Pole (i, j) at along index `a` and cross offset `step` inward.
    void Pole(const BSURF_DATA* s, int a, int step, int* i, int* j) const {
        const int nu = s->num_poles_u, nv = s->num_poles_v;
        switch (index) {
        case 0: *i = step, *j = a; break;
        case 1: *i = nu - 1 - step, *j = a; break;
        case 2: *i = a, *j = step; break;
        default: *i = a, *j = nv - 1 - step; break;
        }
    }
    int CrossPoles(const BSURF_DATA* s) const { return along_v() ? s->num_poles_u : s->num_poles_v; }
    int MakeAlong(Basis& b, const BSURF_DATA* s, double t, int nd) const {
        return along_v() ? b.Make(t, s->knots_v, s->num_knots_v, s->order_v, s->num_poles_v, nd)
                         : b.Make(t, s->knots_u, s->num_knots_u, s->order_u, s->num_poles_u, nd);
    }
};

// The tangent term: at each point with a target normal n, the first pole
// difference across the boundary, blended along it, should be perpendicular
// to n: e = n . sum N_j (inner_j - boundary_j) = 0.
int G1Term(const SRF_FIT_SYSTEM_INFO* sys, const BSURF_DATA* s, LINEAR_SYSTEM_INFO* system) {
    static constexpr const char* kCall = "REBUILD_g1_boundary_term";
    const BNDRY_DATA_INFO* bd = sys->fit_info->bndry_data;
    if (sys->num_rhs != 1) return RDEBUG_REFUSE(kFailed, kCall, "the tangent term needs the coupled layout");
    const Columns col(sys, s->num_poles_u, s->num_poles_v);
    SymmetricSink sink(system);
    std::vector<int> index;
    std::vector<double> g;
    for (int k = 0; k < 4; ++k) {
        if (bd->continuity[k] < 1) continue;
        const Boundary bnd{k};
        const DATA_POINT_INFO* set = bd->bndry_points[k];
        if (!FitSet(set)) return RDEBUG_REFUSE(kFailed, kCall, "boundary %d has no data points", k);
        if (bnd.CrossPoles(s) < 2) return RDEBUG_REFUSE(kFailed, kCall, "boundary %d has no inner pole row", k);
        for (int p = 0; p < set->num_points; ++p) {
            if (ZeroNormal(set, p)) continue;
            double n[3];
            Vector(set, kNormal, p, n);
            const double t = set->params[bnd.along_v() ? 1 : 0][p];
            Basis b;
            if (int status = bnd.MakeAlong(b, s, t, 0)) return status;
            index.clear();
            g.clear();
            for (int l = 0; l < b.order; ++l) {
                for (int step = 0; step < 2; ++step) {
                    int i, j;
                    bnd.Pole(s, b.first + l, step, &i, &j);
                    for (int c = 0; c < 3; ++c) {
                        index.push_back(col(c, i, j));
                        g.push_back((step == 0 ? -1.0 : 1.0) * b.values[0][l] * n[c]);
                    }
                }
            }
            sink.AddOuter(index.data(), g.data(), static_cast<int>(g.size()), sys->g1_weight);
        }
    }
    if (sink.Outside()) return RDEBUG_REFUSE(kFailed, kCall, "a tangent coupling outside the band");
    return 0;
}

// The curvature term: at each point with a target normal n, for the surface
// directions t = Su + M Sv (M = 1, -1 and 0.1 or 10), the normal component of
// the second derivative along t, linear in the poles with its mixed part from
// the current surface, should give the wall's normal curvature:
// n . (Suu + M^2 Svv) + 2 M n . Suv = I(t) kappa_wall(t).
int G2Term(const SRF_FIT_SYSTEM_INFO* sys, BSURF_DATA* s, LINEAR_SYSTEM_INFO* system, double w2) {
    static constexpr const char* kCall = "REBUILD_g2_boundary_term";
    const BNDRY_DATA_INFO* bd = sys->fit_info->bndry_data;
    if (sys->num_rhs != 1) return RDEBUG_REFUSE(kFailed, kCall, "the curvature term needs the coupled layout");
    const Columns col(sys, s->num_poles_u, s->num_poles_v);
    SymmetricSink sink(system);
    SURF surf;
    FFU_BSURF_DATA_to_SURF(s, &surf);
    std::vector<int> index;
    std::vector<double> g;
    for (int k = 0; k < 4; ++k) {
        if (bd->continuity[k] < 2) continue;
        const Boundary bnd{k};
        const DATA_POINT_INFO* set = bd->bndry_points[k];
        if (!FitSet(set)) return RDEBUG_REFUSE(kFailed, kCall, "boundary %d has no data points", k);
        if (bnd.CrossPoles(s) < 3) return RDEBUG_REFUSE(kFailed, kCall, "boundary %d has fewer than 3 pole rows", k);
        const double multipliers[3] = {1.0, -1.0, k < 2 ? 0.1 : 10.0};
        for (int p = 0; p < set->num_points; ++p) {
            if (ZeroNormal(set, p)) continue;
            double n[3], pos[3];
            Vector(set, kNormal, p, n);
            Vector(set, kPosition, p, pos);
            const double uv[2] = {set->params[0][p], set->params[1][p]};
            SRF_VALUE val;
            if (evsrfe(&surf, SRF_REQ_SU | SRF_REQ_SV | SRF_REQ_SUU | SRF_REQ_SUV | SRF_REQ_SVV, uv, &val) != 0)
                return RDEBUG_REFUSE(kFailed, kCall, "surface not evaluated at (%g, %g)", uv[0], uv[1]);
            // The pole leg across the boundary at this point.
            BCURVE_DATA* iso = em0918(s, k < 2 ? 2 : 1, k < 2 ? uv[1] : uv[0]);
            if (!iso) return RDEBUG_REFUSE(kFailed, kCall, "no iso-curve across boundary %d", k);
            const int m = iso->pole_count;
            const int a0 = k % 2 == 0 ? 1 : m - 3, a1 = k % 2 == 0 ? 2 : m - 2;
            double pa[3], pb[3];
            for (int c = 0; c < 3; ++c) {
                pa[c] = iso->poles[4 * a0 + c] / iso->poles[4 * a0 + 3];
                pb[c] = iso->poles[4 * a1 + c] / iso->poles[4 * a1 + 3];
            }
            ev0952(iso);
            const double leg = M::Distance(pa, pb);
            Basis bu, bv;
            if (int status = bu.Make(uv[0], s->knots_u, s->num_knots_u, s->order_u, s->num_poles_u, 2)) return status;
            if (int status = bv.Make(uv[1], s->knots_v, s->num_knots_v, s->order_v, s->num_poles_v, 2)) return status;
            double W = 0, Wu = 0, Wuu = 0, Wv = 0, Wvv = 0;
            for (int b = 0; b < bv.order; ++b)
                for (int a = 0; a < bu.order; ++a) {
                    const double w = s->poles[bv.first + b][4 * (bu.first + a) + 3];
                    W += bu.values[0][a] * bv.values[0][b] * w;
                    Wu += bu.values[1][a] * bv.values[0][b] * w;
                    Wuu += bu.values[2][a] * bv.values[0][b] * w;
                    Wv += bu.values[0][a] * bv.values[1][b] * w;
                    Wvv += bu.values[0][a] * bv.values[2][b] * w;
                }
            if (W == 0.0) return RDEBUG_REFUSE(kFailed, kCall, "weighted basis sum 0 at (%g, %g)", uv[0], uv[1]);
            for (double M2 : multipliers) {
                const double Mm = M2;
                double t[3];
                for (int c = 0; c < 3; ++c) t[c] = val.su[c] + Mm * val.sv[c];
                double kappa = 0.0;
                const WallPoint wall(set, p);
                // A direction in which the wall has no normal curvature (a
                // degenerate wall point) adds nothing.
                if (wall.NormalCurvature(n, t, &kappa) != 0) continue;
                const double I = M::Dot(val.su, val.su) + 2 * Mm * M::Dot(val.su, val.sv) +
                                 Mm * Mm * M::Dot(val.sv, val.sv);
                const double cm = 2 * Mm * M::Dot(n, val.suv);
                const double corr = (2 * Wu * M::Dot(n, val.su) + 2 * Mm * Mm * Wv * M::Dot(n, val.sv) +
                                     (Wuu + Mm * Mm * Wvv) * M::Dot(n, pos)) /
                                    W;
                double d2[3];
                for (int c = 0; c < 3; ++c) d2[c] = val.suu[c] + Mm * Mm * val.svv[c];
                const double len = M::Norm(d2);
                if (len == 0.0) continue;
                const double r = cm - corr - I * kappa;
                const double V = leg / len;
                index.clear();
                g.clear();
                for (int b = 0; b < bv.order; ++b)
                    for (int a = 0; a < bu.order; ++a) {
                        const int i = bu.first + a, j = bv.first + b;
                        const double w = s->poles[j][4 * i + 3];
                        const double basis =
                            w * (bu.values[2][a] * bv.values[0][b] + Mm * Mm * bu.values[0][a] * bv.values[2][b]) / W;
                        for (int q = 0; q < 3; ++q) {
                            index.push_back(col(q, i, j));
                            g.push_back(n[q] * basis);
                        }
                    }
                sink.AddOuter(index.data(), g.data(), static_cast<int>(g.size()), V * w2);
                for (std::size_t l = 0; l < g.size(); ++l) system->rhs[0][index[l]] += V * w2 * g[l] * r;
            }
        }
    }
    if (sink.Outside()) return RDEBUG_REFUSE(kFailed, kCall, "a curvature coupling outside the band");
    return 0;
}

}  // namespace

int REBUILD_setup_deriv_energy_matrix(void* problem, LINEAR_SYSTEM_INFO** system) {
    auto* sys = static_cast<SRF_FIT_SYSTEM_INFO*>(problem);
    if (!sys || !system || !sys->energy_weights)
        return RDEBUG_REFUSE(kFailed, __func__, "no record, system pointer or energy weights");
    if (sys->fit_kind == 0) {
        // A curve fit: the energy along the curve, in full storage whatever
        // `banded` says (the driver widens a band sum to take it).
        const BCURVE_DATA* c = sys->current_curve ? *sys->current_curve : nullptr;
        if (!c) return RDEBUG_REFUSE(kFailed, __func__, "no curve to fit");
        const int k = sys->num_rhs == 1 ? 3 : 1, n = k * c->pole_count;
        TermSystem t;
        if (int status = t.Take(system, n, n, sys->num_rhs, __func__)) return status;
        if (int status = setup_crv_full_smoothness_mat(c, sys->energy_weights, n, k, t->matrix))
            return t.Fail(RDEBUG_REFUSE(kFailed, __func__, "smoothness matrix of the curve refused (%d)", status));
        return 0;
    }
    if (!sys->current_surface || !*sys->current_surface) return RDEBUG_REFUSE(kFailed, __func__, "no surface to fit");
    const BSURF_DATA* s = *sys->current_surface;
    const Columns col(sys, s->num_poles_u, s->num_poles_v);
    const int n = col.Count();
    const int width = sys->banded ? std::min(n, SurfaceBand(s, col.k)) : n;
    TermSystem t;
    if (int status = t.Take(system, n, width, sys->num_rhs, __func__)) return status;
    int status = 0;
    if (width < n) {
        status = setup_srf_band_smoothness_mat(s, sys->energy_weights, n, col.k, width, t->matrix);
    } else if (col.k == 3 && col.band) {
        // A coupled layout too small for a band narrower than the matrix: the
        // full matrix still interleaves the coordinates (the full smoothness
        // matrix puts them in blocks), so the band form of full width is
        // assembled and spread over both triangles.
        std::vector<double> block(static_cast<std::size_t>(n) * n, 0.0);
        std::vector<double*> rows(n);
        for (int r = 0; r < n; ++r) rows[r] = block.data() + static_cast<std::size_t>(r) * n;
        status = setup_srf_band_smoothness_mat(s, sys->energy_weights, n, col.k, n, rows.data());
        for (int r = 0; status == 0 && r < n; ++r)
            for (int l = 0; r + l < n; ++l) {
                t->matrix[r][r + l] += rows[r][l];
                if (l > 0) t->matrix[r + l][r] += rows[r][l];
            }
    } else {
        status = setup_srf_full_smoothness_mat(s, sys->energy_weights, n, col.k, t->matrix);
    }
    if (status != 0) return t.Fail(RDEBUG_REFUSE(kFailed, __func__, "smoothness matrix refused (%d)", status));
    return 0;
}

int REBUILD_setup_banded_ls_matrix(void* problem, LINEAR_SYSTEM_INFO** system) {
    auto* sys = static_cast<SRF_FIT_SYSTEM_INFO*>(problem);
    if (!sys || !system || !sys->fit_info) return RDEBUG_REFUSE(kFailed, __func__, "no record, system pointer or fit");
    const bool surface_fit = sys->fit_kind != 0;
    BSURF_DATA* s = surface_fit && sys->current_surface ? *sys->current_surface : nullptr;
    const BCURVE_DATA* c = !surface_fit && sys->current_curve ? *sys->current_curve : nullptr;
    if (surface_fit ? !s : !c) return RDEBUG_REFUSE(kFailed, __func__, "no surface or curve to fit");
    int n = 0, width = 0;
    if (surface_fit) {
        const Columns col(sys, s->num_poles_u, s->num_poles_v);
        n = col.Count();
        width = sys->banded ? std::min(n, SurfaceBand(s, col.k)) : n;
    } else {
        n = sys->num_rhs == 1 ? 3 * c->pole_count : c->pole_count;
        width = sys->banded ? std::min(n, c->order + 1) : n;
    }
    TermSystem t;
    if (int status = t.Take(system, n, width, sys->num_rhs, __func__)) return status;
    const CNSTR_FIT_INFO* fit = sys->fit_info;
    if (sys->data_weight > 0.0 && fit->fit_data) {
        const int status = surface_fit
                               ? SurfaceData(sys, s, t.get()).Run(fit->fit_data->points, fit->fit_data->grid_counts)
                               : CurveData(sys, c, fit->fit_data->points, t.get());
        if (status != 0) return t.Fail(kFailed);
    }
    if (!surface_fit) return 0;
    // The boundary terms couple the coordinates: in the separate layout they
    // are refused, and the system built so far stays in the caller's pointer
    // (the caller frees what a failed term leaves there).
    const bool g1 = sys->g1_weight > 0.0 && fit->bndry_data, g2 = sys->g2_weight > 0.0 && fit->bndry_data;
    if ((g1 || g2) && sys->num_rhs != 1)
        return RDEBUG_REFUSE(kFailed, __func__, "boundary terms need the coupled layout, not %d right-hand sides",
                             sys->num_rhs);
    if (g1 && G1Term(sys, s, t.get()) != 0) return t.Fail(kFailed);
    // The curvature term weighs a third of g2_weight (three directions per
    // point); the record's weight stays as it is, so that every call adds the same.
    if (g2 && G2Term(sys, s, t.get(), sys->g2_weight / 3.0) != 0) return t.Fail(kFailed);
    return 0;
}
