// The Gordon surface of a curve network: skins of both families, the surface
// through the crossing grid, and their Boolean sum (see surfaces/gordon.h).
#include "surfaces/gordon.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "fit_common.h"
#include "numera/tol.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "owners.h"
#include "surfaces/constr_refit.h"
#include "surfaces/mesh_rebuild.h"

namespace {

using Orvo::Math::Point3;

// Fairing weights of the refits: the skins follow their data almost freely
// (only the end and interpolation rows hold them), the grid curves likewise
// with a little first-derivative fairing for the degree-1 spans.
constexpr double kSkinFit[3] = {0.0, 1e-10, 1e-10};
constexpr double kGridFit[3] = {0.0, 0.001, 1e-12};
// Knots of two sections agree when they differ by less than this share of the range.
constexpr double kKnotMatch = 1e-9;

using CurveOwner = Orvo::Surfaces::CurvePtr;
using SurfaceOwner = Orvo::Surfaces::SurfacePtr;
using PointsOwner = Orvo::Surfaces::PointsPtr;

using Orvo::Surfaces::RangeEnd;
using Orvo::Surfaces::RangeStart;

// True when every weight of the curve is 1 within the number tolerance.
bool Polynomial(const BCURVE_DATA* c) {
    const double tol = EQ_ask_number_tolerance();
    for (int i = 0; i < c->pole_count; ++i)
        if (std::fabs(c->poles[4 * i + 3] - 1.0) > tol) return false;
    return true;
}

// Sections that share order, pole count, closure and knots can be skinned pole row by pole row.
bool SameSpace(const BCURVE_DATA* a, const BCURVE_DATA* b) {
    if (a->order != b->order || a->pole_count != b->pole_count || a->closure != b->closure) return false;
    const double tol = kKnotMatch * std::fmax(1.0, std::fabs(RangeEnd(a) - RangeStart(a)));
    for (int i = 0; i < a->order + a->pole_count; ++i)
        if (std::fabs(a->knots[i] - b->knots[i]) > tol) return false;
    return true;
}

// Refits `columns` values across `count` sections at once: values[i * columns
// + c] is column c of section i at its parameter; on an open space the first
// and last sections are held exactly, and the exact interior ones are
// interpolated. The problem's matrix is the same for every column (one space,
// one set of parameters), so one factorisation serves them all. On success
// `fitted` holds one row of `columns` values per pole of the knots' space.
int RefitColumns(const std::vector<double>& knots, int degree, int closure, int count, const double* params,
                 int columns, const std::vector<double>& values, const std::vector<int>& exact_interior,
                 const double fit[3], std::vector<double>& fitted) {
    const int pole_count = static_cast<int>(knots.size()) - degree - 1;
    CurveOwner space(FFU_create_empty_BCURVE_DATA(degree + 1, pole_count, closure));
    if (!space) return -2;
    std::memcpy(space->knots, knots.data(), sizeof(double) * knots.size());
    PointsOwner points(FFU_construct_data_point_info(columns, 1, count));
    if (!points) return -2;
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < columns; ++c) points->coords[c][i] = values[static_cast<std::size_t>(i) * columns + c];
        points->params[0][i] = params[i];
    }
    std::vector<double> interp, interp_params;
    for (int i : exact_interior) {
        interp.insert(interp.end(), values.begin() + static_cast<std::ptrdiff_t>(i) * columns,
                      values.begin() + static_cast<std::ptrdiff_t>(i + 1) * columns);
        interp_params.push_back(params[i]);
    }
    // The first and last sections' values, in the order of the fixed poles.
    std::vector<double> ends(values.begin(), values.begin() + columns);
    ends.insert(ends.end(), values.end() - columns, values.end());
    const int end_pair[2] = {0, 0};
    fitted.assign(static_cast<std::size_t>(pole_count) * columns, 0.0);
    return M_RAIL_constr_refit_poles(space.get(), points.get(), end_pair, ends.data(),
                                     static_cast<int>(interp_params.size()), interp.data(), interp_params.data(),
                                     columns, fit, fitted.data());
}

// The grid curves, one per column i: degree 1 through the column's crossing
// points at the row parameters, refitted so that each interpolates every one
// of them. All columns share their knots and parameters: one fit makes them.
int GridCurves(const CRV_NETWORK_INFO* network, std::vector<CurveOwner>& out) {
    const int nk = network->first_count, nl = network->second_count;
    const BCURVE_DATA* first = network->first_curves[0];
    const int pole_count = nl < 3 ? 2 : nl;
    std::vector<double> knots(pole_count + 2);
    knots[0] = knots[1] = RangeStart(first);
    for (int l = 1; l + 1 < nl; ++l) knots[l + 1] = network->second_params[l];
    knots[pole_count] = knots[pole_count + 1] = RangeEnd(first);
    // Column 3 i + c holds coordinate c of column curve i.
    const int columns = 3 * nk;
    std::vector<double> values(static_cast<std::size_t>(nl) * columns);
    for (int l = 0; l < nl; ++l)
        for (int i = 0; i < nk; ++i) {
            const Point3& g = network->grid[i][l];
            double* v = values.data() + static_cast<std::size_t>(l) * columns + 3 * i;
            v[0] = g.x, v[1] = g.y, v[2] = g.z;
        }
    std::vector<int> interior;
    for (int l = 1; l + 1 < nl; ++l) interior.push_back(l);
    const double fit[3] = {kGridFit[0], kGridFit[1], kGridFit[2]};
    std::vector<double> poles;
    const int status = RefitColumns(knots, 1, first->closure, nl, network->second_params, columns, values, interior,
                                    fit, poles);
    if (status != 0) return status;
    out.clear();
    for (int i = 0; i < nk; ++i) {
        CurveOwner curve(FFU_create_empty_BCURVE_DATA(2, pole_count, first->closure));
        if (!curve) return -2;
        std::memcpy(curve->knots, knots.data(), sizeof(double) * knots.size());
        for (int k = 0; k < pole_count; ++k) {
            double* pole = curve->poles + 4 * k;
            const double* q = poles.data() + static_cast<std::size_t>(k) * columns + 3 * i;
            pole[0] = q[0], pole[1] = q[1], pole[2] = q[2], pole[3] = 1.0;
        }
        out.push_back(std::move(curve));
    }
    return 0;
}

bool NetworkUsable(const CRV_NETWORK_INFO* n) {
    if (!n || n->first_count < 2 || n->second_count < 2 || !n->first_curves || !n->second_curves || !n->first_params ||
        !n->second_params || !n->grid)
        return false;
    for (int k = 0; k < n->first_count; ++k)
        if (!n->first_curves[k] || !n->grid[k]) return false;
    for (int l = 0; l < n->second_count; ++l)
        if (!n->second_curves[l]) return false;
    return true;
}

// One order, pole count and knot vector in each direction (knots within the
// knot tolerance, as the compatibility step counts them equal).
bool SameLayout(const BSURF_DATA* a, const BSURF_DATA* b) {
    if (a->order_u != b->order_u || a->order_v != b->order_v || a->num_poles_u != b->num_poles_u ||
        a->num_poles_v != b->num_poles_v)
        return false;
    for (int i = 0; i < a->num_knots_u; ++i)
        if (std::fabs(a->knots_u[i] - b->knots_u[i]) > Orvo::Numera::kKnotTolerance) return false;
    for (int i = 0; i < a->num_knots_v; ++i)
        if (std::fabs(a->knots_v[i] - b->knots_v[i]) > Orvo::Numera::kKnotTolerance) return false;
    return true;
}

}  // namespace

int M_RAIL_skin_crvs(int count, BCURVE_DATA** sections, const int* exact_flags, const double* section_params,
                     int degree, bool use_exact, BSURF_DATA** out) {
    constexpr const char* kCall = "M_RAIL_skin_crvs";
    if (!sections || !section_params || !out) return RDEBUG_REFUSE(-2, kCall, "null sections, parameters or out");
    *out = nullptr;
    if (count < 2 || degree < 1 || degree >= BCEV_MAX_ORDER)
        return RDEBUG_REFUSE(-2, kCall, "%d sections, degree %d across", count, degree);
    for (int i = 0; i < count; ++i) {
        if (!sections[i] || BCEV_check_bcurve_data(sections[i]) != 0)
            return RDEBUG_REFUSE(-2, kCall, "section %d missing or invalid", i);
        if (i > 0 && !SameSpace(sections[0], sections[i]))
            return RDEBUG_REFUSE(-2, kCall, "section %d not compatible with section 0", i);
        if (!std::isfinite(section_params[i]) || (i > 0 && !(section_params[i] > section_params[i - 1])))
            return RDEBUG_REFUSE(-2, kCall, "section parameter %d (%g) not above the one before", i, section_params[i]);
    }
    const BCURVE_DATA* first = sections[0];
    const int P = first->pole_count;
    const int p = degree;

    // Exact interior sections become interior knots and interpolation rows.
    std::vector<int> exact;
    if (use_exact && count > 2 && exact_flags)
        for (int i = 1; i + 1 < count; ++i)
            if (exact_flags[i]) exact.push_back(i);
    const int m = static_cast<int>(exact.size());
    std::vector<double> knots(p + 1, section_params[0]);
    for (int i : exact) knots.push_back(section_params[i]);
    knots.insert(knots.end(), p + 1, section_params[count - 1]);
    const int across = p + 1 + m;

    SurfaceOwner surface(FFU_create_empty_BSURF_DATA(first->order, p + 1, P, across, first->closure, 0));
    if (!surface) return -2;
    std::memcpy(surface->knots_u, first->knots, sizeof(double) * (first->order + P));
    std::memcpy(surface->knots_v, knots.data(), sizeof(double) * knots.size());

    bool rational = false;
    for (int i = 0; i < count && !rational; ++i) rational = !Polynomial(sections[i]);

    // Every pole row of the sections is refitted across them on one space;
    // column d j + c holds coordinate c of pole row j (the stored, weighted
    // coordinates; a rational family adds its weight as c = 3, fitted like a
    // coordinate, so the homogeneous rows stay consistent). A polynomial
    // family keeps weight 1 everywhere.
    const int d = rational ? 4 : 3;
    const int columns = d * P;
    std::vector<double> values(static_cast<std::size_t>(count) * columns);
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < P; ++j)
            for (int c = 0; c < d; ++c)
                values[static_cast<std::size_t>(i) * columns + d * j + c] = sections[i]->poles[4 * j + c];
    std::vector<double> fitted;
    const int status = RefitColumns(knots, p, 0, count, section_params, columns, values, exact, kSkinFit, fitted);
    if (status != 0) return status;
    for (int j = 0; j < P; ++j)
        for (int k = 0; k < across; ++k) {
            const double* q = fitted.data() + static_cast<std::size_t>(k) * columns + d * j;
            const double weight = rational ? q[3] : 1.0;
            if (!(weight > 0.0)) return RDEBUG_REFUSE(1, kCall, "fitted weight %g at pole (%d, %d)", weight, j, k);
            double* pole = surface->poles[k] + 4 * j;
            pole[0] = q[0];
            pole[1] = q[1];
            pole[2] = q[2];
            pole[3] = weight;
        }
    FFU_init_bsrf_for_evaluation(surface.get());
    *out = surface.release();
    return 0;
}

int M_RAIL_skin_crv_family_cb(const CRV_NETWORK_INFO* network, unsigned char selector, bool use_exact,
                              BSURF_DATA** out) {
    if (!NetworkUsable(network) || !out) return RDEBUG_REFUSE(-2, "M_RAIL_skin_crv_family_cb", "unusable network");
    const bool first = selector == 0;
    const int count = first ? network->first_count : network->second_count;
    BCURVE_DATA** curves = first ? network->first_curves : network->second_curves;
    const int* flags = first ? network->first_exact : network->second_exact;
    const double* params = first ? network->first_params : network->second_params;
    const BCURVE_DATA* other = first ? network->second_curves[0] : network->first_curves[0];
    const int status = M_RAIL_skin_crvs(count, curves, flags, params, other->order - 1, use_exact, out);
    if (status != 0) return status;
    if (first) {
        BSURF_DATA* before = *out;
        FFU_FLIP_BSURF_DATA(out);
        if (*out == before) {  // the transpose could not be made
            ev4350(*out);
            *out = nullptr;
            return -2;
        }
    }
    return 0;
}

int M_RAIL_crossing_grid_surface_cb(const CRV_NETWORK_INFO* network, bool use_exact, const BSURF_DATA* s1,
                                    const BSURF_DATA* s2, BSURF_DATA** t_out) {
    constexpr const char* kCall = "M_RAIL_crossing_grid_surface_cb";
    if (!s1 || !s2 || !t_out || !NetworkUsable(network)) return RDEBUG_REFUSE(-2, kCall, "null argument");
    *t_out = nullptr;
    const int nk = network->first_count, nl = network->second_count;

    // Degree-1 curves along each column through its crossing points.
    std::vector<CurveOwner> grid_curves;
    const int grid_status = GridCurves(network, grid_curves);
    if (grid_status != 0) return grid_status;
    // Skinned across the columns as S1 is ...
    std::vector<BCURVE_DATA*> raw(nk);
    for (int i = 0; i < nk; ++i) raw[i] = grid_curves[i].get();
    BSURF_DATA* across_columns = nullptr;
    int status = M_RAIL_skin_crvs(nk, raw.data(), network->first_exact, network->first_params,
                                  network->second_curves[0]->order - 1, use_exact, &across_columns);
    if (status != 0) return status;
    SurfaceOwner grid_skin(across_columns);
    // ... cut at each row parameter into curves across the columns ...
    std::vector<CurveOwner> rows(nl);
    std::vector<BCURVE_DATA*> raw_rows(nl);
    for (int l = 0; l < nl; ++l) {
        rows[l].reset(em0918(grid_skin.get(), 1, network->second_params[l]));
        if (!rows[l]) return RDEBUG_REFUSE(-2, kCall, "no iso-curve at row parameter %g", network->second_params[l]);
        raw_rows[l] = rows[l].get();
    }
    grid_skin.reset();
    // ... and those skinned across the rows as S2 is.
    return M_RAIL_skin_crvs(nl, raw_rows.data(), network->second_exact, network->second_params,
                            network->first_curves[0]->order - 1, use_exact, t_out);
}

int M_RAIL_gordon_boolean_sum(const CRV_NETWORK_INFO* network, const unsigned char options[2], bool use_exact,
                              M_RAIL_skin_cb_t first_skin, M_RAIL_skin_cb_t second_skin, M_RAIL_grid_cb_t grid,
                              BSURF_DATA** out) {
    constexpr const char* kCall = "M_RAIL_gordon_boolean_sum";
    if (!out) return RDEBUG_REFUSE(-2, kCall, "null out");
    *out = nullptr;
    if (!NetworkUsable(network) || !options || !first_skin || !second_skin || !grid)
        return RDEBUG_REFUSE(-2, kCall, "null or unusable network or call-back");
    if ((options[0] != 0) == (options[1] != 0))
        return RDEBUG_REFUSE(-2, kCall, "option bytes %d, %d: not exactly one set", options[0], options[1]);
    for (int k = 0; k < network->first_count; ++k)
        if (!Polynomial(network->first_curves[k])) return RDEBUG_REFUSE(-2, kCall, "column %d is rational", k);
    for (int l = 0; l < network->second_count; ++l)
        if (!Polynomial(network->second_curves[l])) return RDEBUG_REFUSE(-2, kCall, "row %d is rational", l);

    BSURF_DATA* made = nullptr;
    int status = first_skin(network, options[0], use_exact, &made);
    if (status != 0) return status;
    SurfaceOwner s1(made);
    made = nullptr;
    status = second_skin(network, options[1], use_exact, &made);
    if (status != 0) return status;
    SurfaceOwner s2(made);
    made = nullptr;
    status = grid(network, use_exact, s1.get(), s2.get(), &made);
    if (status != 0) return status;
    SurfaceOwner t(made);
    if (!s1 || !s2 || !t) return RDEBUG_REFUSE(-2, kCall, "a call-back made no surface");

    // Common knots in u, then in v. The sum below needs one layout: a
    // compatibility step that cannot unify the three (different orders) fails
    // the construction instead of summing mismatched pole arrays.
    BSURF_DATA* three[3] = {s1.get(), s2.get(), t.get()};
    if (FFU_make_BSURFs_compatible(3, three, true) != 0 || FFU_make_BSURFs_compatible(3, three, false) != 0 ||
        !SameLayout(s1.get(), s2.get()) || !SameLayout(s1.get(), t.get()))
        return RDEBUG_REFUSE(-2, kCall,
                             "skins and grid surface not brought to one layout (orders %d x %d, %d x %d, %d x %d)",
                             s1->order_u, s1->order_v, s2->order_u, s2->order_v, t->order_u, t->order_v);

    SurfaceOwner sum(FFU_copy_a_BSURF_DATA(s1.get()));
    if (!sum) return -2;
    const double tol = EQ_ask_number_tolerance();
    for (int j = 0; j < sum->num_poles_v; ++j)
        for (int i = 0; i < sum->num_poles_u; ++i) {
            double* q = sum->poles[j] + 4 * i;
            const double* a = s2->poles[j] + 4 * i;
            const double* b = t->poles[j] + 4 * i;
            for (int c = 0; c < 4; ++c) q[c] += a[c] - b[c];
            if (std::fabs(q[3]) <= tol)
                return RDEBUG_REFUSE(254, kCall, "summed weight %g at pole (%d, %d)", q[3], i, j);
        }
    FFU_init_bsrf_for_evaluation(sum.get());
    *out = sum.release();
    return 0;
}

int M_RAIL_construct_gordon_surface(const CRV_NETWORK_INFO* network, bool use_exact, BSURF_DATA** out) {
    if (!out) return -2;
    *out = nullptr;
    if (!NetworkUsable(network)) return RDEBUG_REFUSE(-2, "M_RAIL_construct_gordon_surface", "unusable network");
    // A closed (periodic) curve is skinned as a clamped copy, the same curve
    // over the same range: the three surfaces then share clamped knots in
    // both directions, and a closed family gives a surface that closes along
    // the seam where the other family's first and last curves coincide.
    std::vector<CurveOwner> clamped;
    auto open_family = [&](int count, BCURVE_DATA* const* curves, std::vector<BCURVE_DATA*>& open) {
        open.assign(curves, curves + count);
        for (BCURVE_DATA*& c : open) {
            const bool clamped_ends = c->knots[0] == c->knots[c->order - 1] &&
                                      c->knots[c->pole_count] == c->knots[c->pole_count + c->order - 1];
            if (c->closure == 0 && clamped_ends) continue;
            CurveOwner copy(FFU_copy_a_BCURVE_DATA(c));
            if (!copy || BCEV_clamp(copy.get()) != 0) return false;
            copy->closure = 0;
            c = copy.get();
            clamped.push_back(std::move(copy));
        }
        return true;
    };
    std::vector<BCURVE_DATA*> first, second;
    if (!open_family(network->first_count, network->first_curves, first) ||
        !open_family(network->second_count, network->second_curves, second))
        return RDEBUG_REFUSE(-2, "M_RAIL_construct_gordon_surface", "a closed curve not clamped");
    CRV_NETWORK_INFO open = *network;
    open.first_curves = first.data();
    open.second_curves = second.data();
    const unsigned char options[2] = {0, 1};
    const int status = M_RAIL_gordon_boolean_sum(&open, options, use_exact, M_RAIL_skin_crv_family_cb,
                                                 M_RAIL_skin_crv_family_cb, M_RAIL_crossing_grid_surface_cb, out);
    if (status == 0) return 0;
    ev4350(*out);
    *out = nullptr;
    return -2;
}

int M_RAIL_build_crv_network_info(BCURVE_DATA* const boundaries[4], int ni, BCURVE_DATA** interior_columns,
                                  const int* column_flags, const double* column_params, int nj,
                                  BCURVE_DATA** interior_rows, const int* row_flags, const double* row_params,
                                  CRV_NETWORK_INFO* network) {
    constexpr const char* kCall = "M_RAIL_build_crv_network_info";
    if (!boundaries || !network || ni < 0 || nj < 0 || (ni > 0 && (!interior_columns || !column_params)) ||
        (nj > 0 && (!interior_rows || !row_params)))
        return RDEBUG_REFUSE(-2, kCall, "null argument or negative count");
    for (int s = 0; s < 4; ++s)
        if (!boundaries[s]) return RDEBUG_REFUSE(-2, kCall, "boundary %d missing", s);
    const int nk = ni + 2, nl = nj + 2;
    network->first_count = nk;
    network->second_count = nl;
    network->first_curves = static_cast<BCURVE_DATA**>(SM_calloc(nk, sizeof(BCURVE_DATA*)));
    network->second_curves = static_cast<BCURVE_DATA**>(SM_calloc(nl, sizeof(BCURVE_DATA*)));
    network->first_exact = static_cast<std::int32_t*>(SM_calloc(nk, sizeof(std::int32_t)));
    network->second_exact = static_cast<std::int32_t*>(SM_calloc(nl, sizeof(std::int32_t)));
    network->first_params = static_cast<double*>(SM_calloc(nk, sizeof(double)));
    network->second_params = static_cast<double*>(SM_calloc(nl, sizeof(double)));
    network->grid = static_cast<Point3**>(SM_calloc(nk, sizeof(Point3*)));
    for (int k = 0; k < nk; ++k) network->grid[k] = static_cast<Point3*>(SM_calloc(nl, sizeof(Point3)));

    // One family: boundary, interior curves, boundary; parameters along the
    // crossing boundary; an interior curve on a knot of that boundary is exact.
    auto fill = [](int n_interior, BCURVE_DATA* lo, BCURVE_DATA* const* interior, BCURVE_DATA* hi, const int* flags,
                   const double* params, const BCURVE_DATA* crossing, BCURVE_DATA** curves, std::int32_t* exact,
                   double* out_params) {
        curves[0] = lo;
        curves[n_interior + 1] = hi;
        exact[0] = exact[n_interior + 1] = 1;
        out_params[0] = RangeStart(crossing);
        out_params[n_interior + 1] = RangeEnd(crossing);
        for (int i = 0; i < n_interior; ++i) {
            curves[i + 1] = interior[i];
            out_params[i + 1] = params[i];
            int on_knot = flags && flags[i] ? 1 : 0;
            for (int k = crossing->order - 1; !on_knot && k <= crossing->pole_count; ++k)
                if (std::fabs(params[i] - crossing->knots[k]) <= Orvo::Numera::kKnotTolerance) on_knot = 1;
            exact[i + 1] = on_knot;
        }
    };
    fill(ni, boundaries[0], interior_columns, boundaries[2], column_flags, column_params, boundaries[1],
         network->first_curves, network->first_exact, network->first_params);
    fill(nj, boundaries[1], interior_rows, boundaries[3], row_flags, row_params, boundaries[0], network->second_curves,
         network->second_exact, network->second_params);

    for (int k = 0; k < nk; ++k) {
        BCURVE_DATA* column = network->first_curves[k];
        if (!column) return RDEBUG_REFUSE(-2, kCall, "column %d missing", k);
        for (int l = 0; l < nl; ++l) {
            const double t = l == 0 ? RangeStart(column) : l == nl - 1 ? RangeEnd(column) : row_params[l - 1];
            double position[3];
            if (BCEV_evaluate(column, t, 0, position) != 0)
                return RDEBUG_REFUSE(-2, kCall, "column %d not evaluated at %g", k, t);
            network->grid[k][l] = {position[0], position[1], position[2]};
        }
    }
    return 0;
}

void M_RAIL_free_crv_network_info(CRV_NETWORK_INFO* network, bool release_curves) {
    if (!network) return;
    if (release_curves) {
        for (int k = 0; network->first_curves && k < network->first_count; ++k) ev0952(network->first_curves[k]);
        for (int l = 0; network->second_curves && l < network->second_count; ++l) ev0952(network->second_curves[l]);
    }
    for (int k = 0; network->grid && k < network->first_count; ++k) SM_free(network->grid[k]);
    SM_free(network->grid);
    SM_free(network->first_curves);
    SM_free(network->second_curves);
    SM_free(network->first_exact);
    SM_free(network->second_exact);
    SM_free(network->first_params);
    SM_free(network->second_params);
    std::memset(network, 0, sizeof *network);
}

int M_RAIL_build_base_surface(const M_RAIL_INFO* info, BSURF_DATA** out) {
    constexpr const char* kCall = "M_RAIL_build_base_surface";
    if (!info || !out) return RDEBUG_REFUSE(-2, kCall, "null work record or out");
    *out = nullptr;
    const int ni = info->interior_column_count, nj = info->interior_row_count;
    if (ni < 0 || nj < 0 || (ni > 0 && !info->column_codes) || (nj > 0 && !info->row_codes))
        return RDEBUG_REFUSE(-2, kCall, "%d interior columns, %d interior rows without codes", ni, nj);
    std::vector<int> column_flags(ni), row_flags(nj);
    for (int i = 0; i < ni; ++i) column_flags[i] = info->column_codes[i + 1] != M_RAIL_CODE_NOT_EXACT;
    for (int i = 0; i < nj; ++i) row_flags[i] = info->row_codes[i + 1] != M_RAIL_CODE_NOT_EXACT;
    CRV_NETWORK_INFO network{};
    int status = M_RAIL_build_crv_network_info(info->final_boundaries, ni, info->interior_columns, column_flags.data(),
                                               info->interior_column_params, nj, info->interior_rows, row_flags.data(),
                                               info->interior_row_params, &network);
    if (status == 0) status = M_RAIL_construct_gordon_surface(&network, false, out);
    M_RAIL_free_crv_network_info(&network, false);
    return status == 0 ? 0 : -2;
}
