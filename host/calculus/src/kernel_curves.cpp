// Kernel curves and edges as evaluator handles: the kernel evaluates them at
// its own parameter and in its own length unit; the handle converts to part
// units with the kernel-to-part factor and may run against the kernel curve.
#include "kernel_curves.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

// Describes the ellipse under an edge in the ellipse's own axes, in part units. Both outputs are
// zeroed before the checks, so a refusal leaves zeros and no stale numbers. The edge's sense is
// not asked for: the end points follow the order of range.
int kfp_ftn_ellipse(int edge, const double range[2], double values[13], double axes[9]) {
    if (values) std::fill(values, values + 13, 0.0);
    if (axes) std::fill(axes, axes + 9, 0.0);
    // values and range are required, axes may be null. The two range values may come in either
    // order.
    if (!values || !range || !std::isfinite(range[0]) || !std::isfinite(range[1]))
        return RDEBUG_REFUSE(1, __func__, "no output or no finite range");
    TK_ENTITY_t curve = 0;
    TK_ELLIPSE_sf_s e;
    if (TK_EDGE_ask_geometry(edge, &curve, nullptr, nullptr, nullptr) != TK_ERROR_no_errors || curve == 0 ||
        TK_ELLIPSE_ask(curve, &e) != TK_ERROR_no_errors)
        return RDEBUG_REFUSE(1, __func__, "kernel edge %d has no elliptical curve", edge);
    const double scale = pxsfac.kernel_to_part;
    const double* z = e.basis_set.axis.coord;
    const double* x = e.basis_set.ref_direction.coord;
    double y[3];
    // y = z x x completes a right-handed frame: z (0,0,1) and x (1,0,0) give y (0,1,0).
    Orvo::Math::Cross(z, x, y);
    const double* rows[3] = {x, y, z};
    double c[3];
    // The centre is projected on the three axes from the model origin, so c[2] is the height of
    // the ellipse's plane along its normal. Only lengths take the scale; the axes stay as the
    // kernel gives them.
    for (int r = 0; r < 3; ++r) c[r] = Orvo::Math::Dot(e.basis_set.location.coord, rows[r]) * scale;
    const double a = e.R1 * scale, b = e.R2 * scale;
    values[0] = range[0], values[1] = range[1];
    values[2] = c[2];
    for (int i = 0; i < 2; ++i) {
        // With c = (1, 2), a = 3, b = 2 and a range of 0 to pi/2, the first point is (4, 2) and
        // the second (1, 4).
        values[3 + 2 * i] = c[0] + a * std::cos(range[i]);
        values[4 + 2 * i] = c[1] + b * std::sin(range[i]);
    }
    values[7] = c[0], values[8] = c[1];
    values[9] = a, values[10] = b;
    values[11] = 0.0, values[12] = 1.0;
    if (axes)
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) axes[r * 3 + k] = rows[r][k];
    return 0;
}

namespace calculus {

// Writes the position and the first nd derivatives, 3 * (nd + 1) doubles. nd must be 0 to 3, since
// p holds four vectors. On a kernel error out is left untouched and 2 is returned.
int EvaluateKernelCurve(const CALC_CURVE_struct_s* c, int nd, double t, double* out) {
    const auto* k = static_cast<const TV_CV_DATA*>(c->data);
    // A reversed handle meets the kernel curve at start + end - t.
    const double tk = c->reversed ? (2.0 * c->start + c->span - t) : t;
    TK_VECTOR_s p[4];
    if (TK_CURVE_eval(k->tag, tk, nd, p) != TK_ERROR_no_errors)
        return RDEBUG_REFUSE(2, "evcrve", "kernel curve %d not evaluated at %g", k->tag, tk);
    const double scale = pxsfac.kernel_to_part;
    for (int i = 0; i <= nd; ++i) {
        // Each derivative of start + end - t brings a factor -1, so odd orders change sign and
        // even ones do not. The length scale applies to all orders alike because the parameter
        // itself is not rescaled.
        const double sign = (c->reversed && (i % 2 == 1)) ? -1.0 : 1.0;
        for (int d = 0; d < 3; ++d) out[3 * i + d] = sign * scale * p[i].coord[d];
    }
    return 0;
}

}  // namespace calculus

namespace {

// Callers have already checked that last > first and that both are finite. Only the tag is kept,
// so the kernel curve must exist for as long as the handle is evaluated.
CALC_CURVE_struct_s* KernelHandle(int curve, double first, double last, int periodic, int reversed) {
    auto* rec = static_cast<TV_CV_DATA*>(evallo(sizeof(TV_CV_DATA), "ev"));
    rec->tag = curve;
    rec->first = first;
    rec->last = last;
    rec->periodic = periodic;
    auto* h = static_cast<CALC_CURVE_struct_s*>(evallo(sizeof(CALC_CURVE_struct_s), "ev"));
    h->data = rec;
    // EvaluateKernelCurve casts data to TV_CV_DATA without a check, so this type and that record
    // belong together.
    h->type = CALC_CURVE_KERNEL;
    h->start = first;
    h->span = last - first;
    h->closure = periodic;
    // Start and span stay in the kernel's direction even when reversed; the evaluator does the
    // turning. With start 2 and span 3, a reversed handle at t = 2 evaluates the kernel at 5.
    h->reversed = reversed;
    return h;
}

}  // namespace

CALC_CURVE_struct_s* EVC_create_kernel_curve(int curve) {
    TK_CURVE_param_s param;
    if (TK_CURVE_ask_param(curve, &param) != TK_ERROR_no_errors)
        return RDEBUG_REFUSE(nullptr, __func__, "no parameters of kernel curve %d", curve);
    const double a = param.interval.value[0], b = param.interval.value[1];
    // A zero-length interval is refused too, so a handle made here has a positive, finite span.
    if (!std::isfinite(a) || !std::isfinite(b) || !(b > a))
        return RDEBUG_REFUSE(nullptr, __func__, "interval [%g, %g] of kernel curve %d empty or not finite", a, b,
                             curve);
    const int periodic = param.periodic == TK_PARAM_periodic_yes || param.periodic == TK_PARAM_periodic_closed;
    return KernelHandle(curve, a, b, periodic ? 1 : 0, 0);
}

CALC_CURVE_struct_s* EVC_create_edge_curve(int edge) {
    TK_ENTITY_t curve = 0;
    TK_VECTOR_s ends[2];
    TK_INTERVAL_s interval;
    TK_LOGICAL_t sense = 1;
    if (TK_EDGE_ask_geometry(edge, &curve, ends, &interval, &sense) != TK_ERROR_no_errors || curve == 0)
        return RDEBUG_REFUSE(nullptr, __func__, "no curve of kernel edge %d", edge);
    const double a = interval.value[0], b = interval.value[1];
    if (!std::isfinite(a) || !std::isfinite(b) || !(b > a))
        return RDEBUG_REFUSE(nullptr, __func__, "interval [%g, %g] of kernel edge %d empty or not finite", a, b, edge);
    // A closed edge (a whole circle) keeps the curve's periodicity.
    TK_CURVE_param_s param;
    // Stays 0 if the parameter query fails: the handle is still made, only without periodicity.
    int periodic = 0;
    // Lengths are compared, not end values, so a full turn may start anywhere: an edge on [1,
    // 7.28] matches a curve on [0, 6.28], a half circle does not. The tolerance grows with the
    // span.
    if (TK_CURVE_ask_param(curve, &param) == TK_ERROR_no_errors &&
        (param.periodic == TK_PARAM_periodic_yes || param.periodic == TK_PARAM_periodic_closed) &&
        std::fabs((b - a) - (param.interval.value[1] - param.interval.value[0])) <=
            Orvo::Numera::kParameterRoundoff * (1 + std::fabs(b - a)))
        periodic = 1;
    return KernelHandle(curve, a, b, periodic, sense ? 0 : 1);
}

// The line runs from start to start + scale * vector, and the vector is not normalised: start
// (1,0,0), vector (0,2,0) and scale 3 end at (1,6,0).
CALC_CURVE_struct_s* kfp_c03(const double start[3], const double vector[3], double scale) {
    if (!start || !vector || !std::isfinite(scale) || !(scale > 0.0))
        return RDEBUG_REFUSE(nullptr, __func__, "no start or vector, or scale %g not positive", scale);
    double end[3];
    for (int d = 0; d < 3; ++d) end[d] = start[d] + scale * vector[d];
    // Only an exactly zero vector is caught here; a very short one goes on to ev03p0.
    if (!(vector[0] != 0.0 || vector[1] != 0.0 || vector[2] != 0.0))
        return RDEBUG_REFUSE(nullptr, __func__, "zero vector: no direction");
    // ev03p0 says which condition failed.
    EVC_line_s* line = ev03p0(start, end);
    if (!line) return nullptr;
    return ev03p1(line);
}

CALC_CURVE_struct_s* kfp_crv(int curve, int option1, int option2, double tolerance) {
    // The kernel evaluates the curve exactly: no fit is needed, whatever the
    // options and the fit tolerance ask for.
    (void)option1;
    (void)option2;
    (void)tolerance;
    return EVC_create_kernel_curve(curve);
}

// The handle follows the edge's direction, not the fin's. A negative fin is reported through sense
// as -1 and the curve is not turned, so the caller has to combine the two. sense is written only
// on success.
int kfp_tv_edge_ev(int fin, double tolerance, int* sense, CALC_CURVE_struct_s** curve) {
    (void)tolerance;  // the edge's own curve is evaluated exactly
    if (curve) *curve = nullptr;
    if (!curve) return RDEBUG_REFUSE(1, __func__, "no curve output");
    TK_ENTITY_t edge = 0;
    TK_LOGICAL_t positive = 1;
    if (TK_FIN_ask_edge(fin, &edge) != TK_ERROR_no_errors || edge == 0)
        return RDEBUG_REFUSE(1, __func__, "no edge of kernel fin %d", fin);
    if (TK_FIN_is_positive(fin, &positive) != TK_ERROR_no_errors)
        return RDEBUG_REFUSE(1, __func__, "no sense of kernel fin %d", fin);
    // Made after the fin queries, so their refusals leave no handle to free.
    CALC_CURVE_struct_s* h = EVC_create_edge_curve(edge);
    if (!h) return RDEBUG_REFUSE(1, __func__, "no evaluator of kernel edge %d", edge);
    *curve = h;
    if (sense) *sense = positive ? 1 : -1;
    return 0;
}

namespace calculus {

// tag must not be null: it is zeroed before the record is checked.
int BCurveToKernel(const BCURVE_DATA* c, double scale, int* tag) {
    *tag = 0;
    if (!c || c->order < 2 || c->pole_count < c->order) return RDEBUG_REFUSE(1, "BCurveToKernel", "no usable record");
    const int n = c->pole_count, p = c->order - 1;
    // all weights 1: the kernel gets a polynomial curve of positions, else
    // homogeneous vertices with their weights
    bool polynomial = true;
    // The test is exact, and one weight other than 1 makes every vertex four-dimensional.
    for (int i = 0; i < n; ++i) polynomial = polynomial && c->poles[4 * i + 3] == 1.0;
    const int dim = polynomial ? 3 : 4;
    std::vector<double> vertex(static_cast<std::size_t>(dim) * n);
    for (int i = 0; i < n; ++i) {
        const double* q = c->poles + 4 * i;
        // Poles are homogeneous, so scaling the first three numbers and leaving the weight scales
        // the point: (2, 4, 6, 2) is the point (1, 2, 3), and a scale of 10 gives (20, 40, 60, 2),
        // the point (10, 20, 30).
        for (int d = 0; d < 3; ++d) vertex[dim * i + d] = q[d] * scale;
        if (!polynomial) vertex[dim * i + 3] = q[3];
    }
    // the knot vector as distinct values with their multiplicities
    std::vector<double> knot;
    std::vector<int> mult;
    // Order 3 with 4 poles and knots 0 0 0 1 2 2 2 gives values 0 1 2 with multiplicities 3 1 3.
    // Only neighbours are compared, exactly, so equal knots must be adjacent.
    for (int i = 0; i < n + c->order; ++i) {
        if (!knot.empty() && c->knots[i] == knot.back())
            ++mult.back();
        else
            knot.push_back(c->knots[i]), mult.push_back(1);
    }
    TK_BCURVE_sf_s sf{};
    sf.degree = p;
    sf.n_vertices = n;
    sf.vertex_dim = dim;
    sf.is_rational = polynomial ? 0 : 1;
    sf.vertex = vertex.data();
    sf.n_knots = static_cast<int>(knot.size());
    sf.knot_mult = mult.data();
    sf.knot = knot.data();
    sf.is_periodic = 0;
    if (TK_BCURVE_create(&sf, tag) != TK_ERROR_no_errors) return RDEBUG_REFUSE(1, "BCurveToKernel", "kernel refused");
    return 0;
}

// The reverse of BCurveToKernel, given the reciprocal scale. Null means no B-curve data, a
// periodic curve, a knot count that does not fit, or a refusal by ev091p.
BCURVE_DATA* KernelToBCurve(int tag, double scale) {
    TK_BCURVE_sf_s sf{};
    if (TK_BCURVE_ask(tag, &sf) != TK_ERROR_no_errors) return nullptr;
    BCURVE_DATA* out = nullptr;
    int total = 0;
    // Multiplicities 3 1 3 add up to 7, which fits 4 vertices of order 3. The check below ensures
    // that the expansion fills knots exactly.
    for (int i = 0; i < sf.n_knots; ++i) total += sf.knot_mult[i];
    const int n = sf.n_vertices, order = sf.degree + 1;
    // periodic kernel curves list their vertices once: not converted here
    if (!sf.is_periodic && total == n + order) {
        auto* knots = static_cast<double*>(evallo(sizeof(double) * total, "ev"));
        auto* poles = static_cast<double*>(evallo(sizeof(double) * 4 * n, "ev"));
        for (int i = 0, k = 0; i < sf.n_knots; ++i)
            for (int m = 0; m < sf.knot_mult[i]; ++m) knots[k++] = sf.knot[i];
        for (int i = 0; i < n; ++i) {
            const double* v = sf.vertex + static_cast<std::size_t>(i) * sf.vertex_dim;
            // rational vertices come homogeneous, polynomial ones as positions (weight 1)
            for (int d = 0; d < 3; ++d) poles[4 * i + d] = v[d] * scale;
            poles[4 * i + 3] = sf.vertex_dim == 4 ? v[3] : 1.0;
        }
        const int header[3] = {n, order, 0};
        out = ev091p(header, knots, poles);
        // The arrays are freed here only when no record was made from them; otherwise they are
        // left to the record.
        if (!out) evfree(knots, "ev"), evfree(poles, "ev");
    }
    // Reached on every path after a successful query, periodic curves included, so the arrays the
    // kernel returned are released once.
    TK_MEMORY_free(sf.vertex);
    TK_MEMORY_free(sf.knot);
    TK_MEMORY_free(sf.knot_mult);
    return out;
}

}  // namespace calculus
