// Curve evaluators: construction, evaluation, queries, transformed copies,
// reversal and portions of the handle kinds.
#include "calculus/evaluator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "bcurve_eval.h"
#include "bezier.h"
#include "kernel_curves.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace {

using Orvo::Math::AllFinite;
using Orvo::Math::kTwoPi;
using Orvo::Math::Norm;
using Orvo::Numera::kParameterRoundoff;
using Orvo::Numera::kTinyLength;

// An arc or ellipse may sweep a full turn plus this fraction of it (the rounding
// of a turn computed from its ends); more is refused. A sweep within
// kParameterRoundoff of a full turn is a full one.
constexpr double kTurnExcess = 1e-15;
// Unit tangents on both sides of a knot that differ by at most this are one
// tangent: the curve is smooth there.
constexpr double kSameTangent = 1e-9;
// |C' x C''| at most this fraction of |C'| |C''| (an angle under 1e-12 rad): the
// curve is straight there and has no binormal.
constexpr double kStraight = 1e-12;
// Arc and conic axes are a unit pair at right angles when their lengths differ
// from 1, and their dot product from 0, by at most this: room for axes read back
// from stored matrices, far below any skew that would bend the curve visibly.
constexpr double kOrthonormalAxes = 1e-9;

// No constructor runs on the block, so T has to be a plain record. The "ev" label is the one the
// evfree calls below use.
template <class T>
T* NewRecord() {
    return static_cast<T*>(evallo(sizeof(T), "ev"));
}

// Keeps the data pointer itself, not a copy, so the record must live as long as the handle. The
// parameter range is stored as start and length: limits 2 and 5 become start 2, span 3.
CALC_CURVE_struct_s* NewHandle(void* data, int32_t type, double start, double span, int32_t closure) {
    auto* h = NewRecord<CALC_CURVE_struct_s>();
    h->data = data;
    h->type = type;
    h->start = start;
    h->span = span;
    h->closure = closure;
    return h;
}

// Evaluates the ellipse-like form c + a cos t X + b sin t Y and its derivatives.
void EvalTrig(const double* c, double a, double b, const double* X, const double* Y, double t, int nd, double* out) {
    // out needs room for 3 * (nd + 1) values, the point first and then one vector per derivative.
    // nd may be at most 3, as the table below has four rows.
    const double ct = std::cos(t), st = std::sin(t);
    // Derivative k of (cos, sin): rotate by k quarter turns.
    const double cs[4][2] = {{ct, st}, {-st, ct}, {-ct, -st}, {st, -ct}};
    // The centre is a constant and enters only the point. With a = b = 2 and t = 0, row 0 gives c
    // + 2X and row 1 gives the first derivative 2Y.
    for (int k = 0; k <= nd; ++k)
        for (int d = 0; d < 3; ++d) out[3 * k + d] = (k == 0 ? c[d] : 0.0) + a * cs[k][0] * X[d] + b * cs[k][1] * Y[d];
}

// The form is c + k1 cosh t X + k2 sinh t Y. Each differentiation swaps cosh and sinh without a
// sign change, so even orders repeat the pattern of the point, less the centre.
void EvalHyperbola(const EVC_conic_s* h, double t, int nd, double* out) {
    const double ch = std::cosh(t), sh = std::sinh(t);
    for (int k = 0; k <= nd; ++k) {
        const bool even = (k % 2) == 0;
        const double a = even ? ch : sh, b = even ? sh : ch;
        for (int d = 0; d < 3; ++d)
            out[3 * k + d] = (k == 0 ? h->centre[d] : 0.0) + h->k1 * a * h->x_axis[d] + h->k2 * b * h->y_axis[d];
    }
}

// The form is c + t^2 / (4 k1) X + t Y, so k1 is the focal length and t the height along Y. With
// k1 = 1 and t = 2 the point is c + X + 2Y, the first derivative X + Y and the second X / 2. The
// third is zero.
void EvalParabola(const EVC_conic_s* h, double t, int nd, double* out) {
    const double f4 = 4.0 * h->k1;
    const double xs[4] = {t * t / f4, 2.0 * t / f4, 2.0 / f4, 0.0};
    const double ys[4] = {t, 1.0, 0.0, 0.0};
    for (int k = 0; k <= nd; ++k)
        for (int d = 0; d < 3; ++d)
            out[3 * k + d] = (k == 0 ? h->centre[d] : 0.0) + xs[k] * h->x_axis[d] + ys[k] * h->y_axis[d];
}

// m holds the matrix by rows in entries 0 to 8 and the translation in 9 to 11. The translation
// moves the point only, since a constant shift drops out of derivatives.
void ApplyXform(const double* m, double* out, int nd) {
    for (int k = 0; k <= nd; ++k) {
        double* v = out + 3 * k;
        // The three inputs are read before the loop writes to v, because the result replaces them
        // in place.
        const double x = v[0], y = v[1], z = v[2];
        for (int r = 0; r < 3; ++r)
            v[r] = m[3 * r] * x + m[3 * r + 1] * y + m[3 * r + 2] * z + (k == 0 ? m[9 + r] : 0.0);
    }
}

void XformPoint(const double* m, const double* t, double* v) {
    const double x = v[0], y = v[1], z = v[2];
    for (int r = 0; r < 3; ++r) v[r] = m[3 * r] * x + m[3 * r + 1] * y + m[3 * r + 2] * z + t[r];
}

// For directions and for weighted pole coordinates, whose translation is either absent or added by
// the caller.
void XformVector(const double* m, double* v) {
    const double x = v[0], y = v[1], z = v[2];
    for (int r = 0; r < 3; ++r) v[r] = m[3 * r] * x + m[3 * r + 1] * y + m[3 * r + 2] * z;
}

// Arc and conic axes must be a unit pair at right angles (within
// kOrthonormalAxes): the records take them as given, so a skewed or short pair
// would silently bend the curve into another shape (or flatten it onto a segment).
bool OrthonormalAxes(const double* x, const double* y) {
    const double dot = Orvo::Math::Dot(x, y);
    return std::fabs(Norm(x) - 1.0) <= kOrthonormalAxes && std::fabs(Norm(y) - 1.0) <= kOrthonormalAxes &&
           std::fabs(dot) <= kOrthonormalAxes;
}

}  // namespace

// The direction is the whole difference of the ends, not a unit vector, so parameter 0 is the
// start and 1 the end, as the range set in ev03p1 expects. From (1, 0, 0) to (4, 0, 0) it is (3,
// 0, 0), and t = 0.5 gives (2.5, 0, 0). Coincident ends are accepted and give a zero direction.
EVC_line_s* ev03p0(const double start[3], const double end[3]) {
    if (!AllFinite(start, 3) || !AllFinite(end, 3)) return RDEBUG_REFUSE(nullptr, __func__, "end points not finite");
    auto* l = NewRecord<EVC_line_s>();
    for (int d = 0; d < 3; ++d) {
        l->start[d] = start[d];
        l->direction[d] = end[d] - start[d];
    }
    return l;
}

EVC_arc_s* ev05p0(double a0, double a1, const double centre[3], double radius, const double x_axis[3],
                  const double y_axis[3]) {
    // The angles must increase; a clockwise arc needs a mirrored axis instead, as ev_rev_dir makes
    // it. From 0, an end of 6.2 passes and 7 is refused, being more than 2 pi.
    if (!std::isfinite(a0) || !std::isfinite(a1) || !(a1 > a0) || a1 - a0 > kTwoPi * (1 + kTurnExcess))
        return RDEBUG_REFUSE(nullptr, __func__, "angles [%g, %g] empty, not finite or beyond a turn", a0, a1);
    if (!(radius > 0.0) || !std::isfinite(radius))
        return RDEBUG_REFUSE(nullptr, __func__, "radius %g not positive and finite", radius);
    if (!AllFinite(centre, 3) || !AllFinite(x_axis, 3) || !AllFinite(y_axis, 3))
        return RDEBUG_REFUSE(nullptr, __func__, "centre or axes not finite");
    if (!OrthonormalAxes(x_axis, y_axis))
        return RDEBUG_REFUSE(nullptr, __func__, "axes (%g, %g, %g) and (%g, %g, %g) not a unit pair at right angles",
                             x_axis[0], x_axis[1], x_axis[2], y_axis[0], y_axis[1], y_axis[2]);
    auto* a = NewRecord<EVC_arc_s>();
    a->limits[0] = a0;
    a->limits[1] = a1;
    // ev05p1 turns this flag into the handle's closure, which makes evcrve wrap parameters around.
    // Only the lower side needs a tolerance, since the check above bounds the sweep from above.
    a->full = (a1 - a0 >= kTwoPi * (1 - kParameterRoundoff)) ? 1 : 0;
    a->radius = radius;
    std::memcpy(a->centre, centre, sizeof a->centre);
    std::memcpy(a->x_axis, x_axis, sizeof a->x_axis);
    std::memcpy(a->y_axis, y_axis, sizeof a->y_axis);
    return a;
}

// The sizes depend on the kind: the radii along X and Y for an ellipse, the factors of cosh and
// sinh for a hyperbola, and for a parabola only k1, the focal length. The frame holds the X axis
// in entries 0 to 2 and the Y axis in 3 to 5; the last three are not read.
EVC_conic_s* ev06p0(int kind, const double limits[2], const double centre[3], double k1, double k2,
                    const double frame[9]) {
    if (!limits || !frame || !AllFinite(centre, 3) || !AllFinite(frame, 3) || !AllFinite(frame + 3, 3))
        return RDEBUG_REFUSE(nullptr, __func__, "no limits or frame, or centre or axes not finite");
    if (!std::isfinite(limits[0]) || !std::isfinite(limits[1]) || !(limits[1] > limits[0]))
        return RDEBUG_REFUSE(nullptr, __func__, "limits [%g, %g] empty or not finite", limits[0], limits[1]);
    if (!std::isfinite(k1) || !(k1 > 0.0) || !OrthonormalAxes(frame, frame + 3))
        return RDEBUG_REFUSE(nullptr, __func__, "first size %g not positive, or axes not a unit pair at right angles",
                             k1);
    switch (kind) {
    case EVC_CONIC_ELLIPSE:
        // k2 needs no finiteness test of its own: NaN fails the first comparison, and an infinite
        // value exceeds k1, which is already known to be finite.
        if (!(k2 > 0.0) || k2 > k1 || limits[1] - limits[0] > kTwoPi * (1 + kTurnExcess))
            return RDEBUG_REFUSE(
                nullptr, __func__,
                "ellipse radii %g, %g (minor above major or not positive) or limits [%g, %g] beyond a turn", k1, k2,
                limits[0], limits[1]);
        break;
    case EVC_CONIC_HYPERBOLA:
        // cosh(700) is about 5e303, still within a double, while at 711 it overflows. evcrve
        // applies the same bound to the parameter it is given.
        if (!(k2 > 0.0) || !std::isfinite(k2) || std::fabs(limits[0]) > 700 || std::fabs(limits[1]) > 700)
            return RDEBUG_REFUSE(nullptr, __func__, "hyperbola size %g not positive or limits [%g, %g] beyond 700", k2,
                                 limits[0], limits[1]);
        break;
    case EVC_CONIC_PARABOLA: break;
    default: return RDEBUG_REFUSE(nullptr, __func__, "conic kind %d unknown", kind);
    }
    auto* c = NewRecord<EVC_conic_s>();
    c->kind = kind;
    c->limits[0] = limits[0];
    c->limits[1] = limits[1];
    // Only an ellipse can close on itself, so the other kinds stay open whatever their limits.
    c->full = (kind == EVC_CONIC_ELLIPSE && limits[1] - limits[0] >= kTwoPi * (1 - kParameterRoundoff)) ? 1 : 0;
    c->k1 = k1;
    // A parabola has no second size. Storing 0 whatever the caller passed keeps two equal
    // parabolas equal in EVC_is_equivalent.
    c->k2 = kind == EVC_CONIC_PARABOLA ? 0.0 : k2;
    std::memcpy(c->centre, centre, sizeof c->centre);
    std::memcpy(c->x_axis, frame, sizeof c->x_axis);
    std::memcpy(c->y_axis, frame + 3, sizeof c->y_axis);
    return c;
}

// Builds a conic from a flat list: limits in 0 and 1, centre in 7, 8 and 2, sizes in 9 and 10, and
// the sine and cosine of the axis rotation in 11 and 12. Entries 3 to 6 only have to be finite.
// The rows of the matrix are the axes of its coordinate system; null means the absolute system.
EVC_conic_s* ev06p0_load(int kind, const double values[13], const double matrix[9]) {
    if (!values || !AllFinite(values, 13)) return RDEBUG_REFUSE(nullptr, __func__, "no values, or values not finite");
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double* m = matrix ? matrix : identity;
    // The conic's own axes in the matrix's coordinates, then in absolute ones.
    const double s = values[11], c = values[12];
    // The X axis is turned by the stored angle and Y stands a quarter turn ahead of it. With s = 1
    // and c = 0, X becomes (0, 1, 0) and Y becomes (-1, 0, 0).
    const double local[2][3] = {{c, s, 0.0}, {-s, c, 0.0}};
    double frame[9] = {};
    for (int axis = 0; axis < 2; ++axis)
        for (int d = 0; d < 3; ++d)
            frame[3 * axis + d] = local[axis][0] * m[d] + local[axis][1] * m[3 + d] + local[axis][2] * m[6 + d];
    // The centre is given in the matrix's coordinates, with its third coordinate stored apart from
    // the first two. The loop below rotates it into absolute ones; no translation is added.
    const double relative[3] = {values[7], values[8], values[2]};
    double centre[3];
    for (int d = 0; d < 3; ++d) centre[d] = relative[0] * m[d] + relative[1] * m[3 + d] + relative[2] * m[6 + d];
    // Stored limits may come in either order, while ev06p0 accepts only increasing ones.
    double limits[2] = {std::min(values[0], values[1]), std::max(values[0], values[1])};
    const double k1 = values[9], k2 = values[10];
    // Hyperbola limits are heights along Y, and the evaluator's parameter t satisfies height = k2
    // sinh t. With k2 = 2, a height of 2 becomes asinh(1), about 0.881. asinh is increasing, so
    // the sorted order survives. k2 is tested here already because the division comes before the
    // checks of ev06p0.
    if (kind == EVC_CONIC_HYPERBOLA) {
        if (!(k2 > 0.0)) return RDEBUG_REFUSE(nullptr, __func__, "hyperbola size %g not positive", k2);
        for (double& l : limits) l = std::asinh(l / k2);
    }
    // A skewed or scaled matrix, or a sine and cosine that are not a unit pair, shows up as bad
    // axes and is refused there.
    return ev06p0(kind, limits, centre, k1, k2, frame);
}

// Evaluates the bare record, without a handle, and does not compare the parameter with the limits.
// The finiteness test comes after the evaluation, so a refused call may have written to point.
int ev0600(const EVC_conic_s* conic, double parameter, double point[3]) {
    if (!conic || !point || !std::isfinite(parameter))
        return RDEBUG_REFUSE(1, __func__, "no conic or point, or parameter %g not finite", parameter);
    switch (conic->kind) {
    case EVC_CONIC_ELLIPSE:
        EvalTrig(conic->centre, conic->k1, conic->k2, conic->x_axis, conic->y_axis, parameter, 0, point);
        break;
    case EVC_CONIC_PARABOLA: EvalParabola(conic, parameter, 0, point); break;
    // The parameter is a height along Y here, as in the list ev06p0_load reads, and not the t that
    // evcrve takes. With k2 = 2 and parameter 2, t is asinh(1), and k2 sinh t gives the height 2
    // again.
    case EVC_CONIC_HYPERBOLA: EvalHyperbola(conic, std::asinh(parameter / conic->k2), 0, point); break;
    default: return RDEBUG_REFUSE(1, __func__, "conic kind %d unknown", conic->kind);
    }
    if (AllFinite(point, 3)) return 0;
    return RDEBUG_REFUSE(1, __func__, "point at %g not finite", parameter);
}

// The handle takes the record over: evcrvf on the handle releases both, so the caller must not
// release the line separately.
CALC_CURVE_struct_s* ev03p1(EVC_line_s* line) { return line ? NewHandle(line, CALC_CURVE_LINE, 0.0, 1.0, 0) : nullptr; }

// The parameter is the angle itself, in radians, so the range is taken straight from the limits.
CALC_CURVE_struct_s* ev05p1(EVC_arc_s* arc) {
    return arc ? NewHandle(arc, CALC_CURVE_ARC, arc->limits[0], arc->limits[1] - arc->limits[0], arc->full) : nullptr;
}

CALC_CURVE_struct_s* ev06p1(EVC_conic_s* conic) {
    return conic
               ? NewHandle(conic, CALC_CURVE_CONIC, conic->limits[0], conic->limits[1] - conic->limits[0], conic->full)
               : nullptr;
}

// On success the handle owns the record. On null the caller still does and has to release it, as
// kpart_cv and BCEV_add_knot do.
CALC_CURVE_struct_s* ev09p1(BCURVE_DATA* curve) {
    // BCEV_check_bcurve_data says which condition failed.
    if (BCEV_check_bcurve_data(curve)) return nullptr;
    double r[2];
    BCEV_ask_range(curve, r);
    // Only a closure of exactly 1 makes the handle periodic for evcrve; other values are treated
    // as open.
    return NewHandle(curve, CALC_CURVE_BCURVE, r[0], r[1] - r[0], curve->closure == 1 ? 1 : 0);
}

// Releases the handle alone, for callers that keep the record; evcrvf releases both.
void ev0951(CALC_CURVE_struct_s* curve) {
    if (curve) evfree(curve, "ev");
}

void evcrvf(CALC_CURVE_struct_s* curve) {
    if (!curve) return;
    // A B-curve record has its own release call, while the other kinds are single blocks. For a
    // callback curve that block is the record only; the user data it points to is not released
    // here.
    if (curve->type == CALC_CURVE_BCURVE)
        ev0952(static_cast<BCURVE_DATA*>(curve->data));
    else
        evfree(curve->data, "ev");
    evfree(curve, "ev");
}

void EVC_free(CALC_CURVE_struct_s* curve) { evcrvf(curve); }

// The copy owns a record of its own, so either curve can be changed or released without touching
// the other. A callback record is copied byte by byte, so both copies share the caller's user
// data.
CALC_CURVE_struct_s* ev_copy_curve(const CALC_CURVE_struct_s* c) {
    if (!c) return RDEBUG_REFUSE(nullptr, __func__, "no curve");
    void* data = nullptr;
    auto copy = [&](std::size_t bytes) {
        // A missing record is copied as a missing record rather than refused. evcrve refuses such
        // a handle later.
        if (!c->data) return static_cast<void*>(nullptr);
        void* d = evallo(bytes, "ev");
        std::memcpy(d, c->data, bytes);
        return d;
    };
    switch (c->type) {
    case CALC_CURVE_LINE: data = copy(sizeof(EVC_line_s)); break;
    case CALC_CURVE_ARC: data = copy(sizeof(EVC_arc_s)); break;
    case CALC_CURVE_CONIC: data = copy(sizeof(EVC_conic_s)); break;
    case CALC_CURVE_KERNEL: data = copy(sizeof(TV_CV_DATA)); break;
    case CALC_CURVE_CALLBACK: data = copy(sizeof(PROC_CV_DATA)); break;
    case CALC_CURVE_BCURVE:
        data = BCEV_copy_bcurve_data(static_cast<const BCURVE_DATA*>(c->data));
        if (!data) return RDEBUG_REFUSE(nullptr, __func__, "B-curve record not copied");
        break;
    default: return RDEBUG_REFUSE(nullptr, __func__, "curve type %d unknown", c->type);
    }
    auto* h = NewRecord<CALC_CURVE_struct_s>();
    *h = *c;
    // The assignment above also copied the pointer to the source's record. Without this line both
    // handles would own the same record, and it would be released twice.
    h->data = data;
    return h;
}

// Answers a new curve with each point p moved to M p + t, m being read by rows; the source stays
// as it was. Lines, arcs, conics and B-curves take the map into their records, while the remaining
// kinds keep it in the handle for evcrve to apply.
CALC_CURVE_struct_s* evcrvx(const CALC_CURVE_struct_s* c, const double m[9], const double t[3]) {
    if (!c || !m || !t || !AllFinite(t, 3))
        return RDEBUG_REFUSE(nullptr, __func__, "no curve, matrix or translation, or translation not finite");
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(m[i])) return RDEBUG_REFUSE(nullptr, __func__, "matrix entry %d not finite", i);
    // ev_copy_curve says which condition failed.
    CALC_CURVE_struct_s* h = ev_copy_curve(c);
    if (!h) return nullptr;
    switch (h->type) {
    case CALC_CURVE_LINE: {
        auto* l = static_cast<EVC_line_s*>(h->data);
        XformPoint(m, t, l->start);
        XformVector(m, l->direction);
        break;
    }
    // The radius stays as it is and any scale goes into the axis lengths, which are not made unit
    // again. Scaling an arc of radius 3 by 2 gives axes of length 2, and evaluation multiplies the
    // two to reach points 6 from the centre. This way even a skewing map is evaluated correctly.
    case CALC_CURVE_ARC: {
        auto* a = static_cast<EVC_arc_s*>(h->data);
        XformPoint(m, t, a->centre);
        XformVector(m, a->x_axis);
        XformVector(m, a->y_axis);
        break;
    }
    // As for arcs, k1 and k2 stay and the mapped axes carry scale and skew.
    case CALC_CURVE_CONIC: {
        auto* a = static_cast<EVC_conic_s*>(h->data);
        XformPoint(m, t, a->centre);
        XformVector(m, a->x_axis);
        XformVector(m, a->y_axis);
        break;
    }
    case CALC_CURVE_BCURVE: {
        auto* b = static_cast<BCURVE_DATA*>(h->data);
        // Affine maps act on homogeneous poles as (M xw + t w, w).
        for (int i = 0; i < b->pole_count; ++i) {
            double* q = b->poles + 4 * i;
            const double w = q[3];
            double v[3] = {q[0], q[1], q[2]};
            XformVector(m, v);
            // The translation is multiplied by the weight because the stored coordinates are. A
            // pole at x = 1 with weight 2 is stored as 2; a shift by 5 gives 2 + 5 * 2 = 12, and
            // 12 / 2 is the expected 6.
            for (int d = 0; d < 3; ++d) q[d] = v[d] + t[d] * w;
        }
        break;
    }
    default: {
        // Kernel and callback curves: compose with the transform held so far.
        double cur[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        if (h->has_xform) std::memcpy(cur, h->xform, sizeof cur);
        double out[12];
        // The new map acts after the old one: the matrix is M times the held matrix, and the
        // translation is M times the held translation plus t. Scaling by 2 after a held shift of
        // (1, 0, 0) leaves a shift of (2, 0, 0).
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < 3; ++col)
                out[3 * r + col] = m[3 * r] * cur[col] + m[3 * r + 1] * cur[3 + col] + m[3 * r + 2] * cur[6 + col];
            out[9 + r] = m[3 * r] * cur[9] + m[3 * r + 1] * cur[10] + m[3 * r + 2] * cur[11] + t[r];
        }
        std::memcpy(h->xform, out, sizeof out);
        h->has_xform = 1;
    }
    }
    return h;
}

static int EvaluateKind(CALC_CURVE_struct_s* c, int nd, double t, double* out);

// Writes the point and nd derivatives, three values each, so out needs 3 * (nd + 1) places.
// Unusable arguments are refused with 1, and a curve or result that cannot be used with 2.
int evcrve(CALC_CURVE_struct_s* c, int nd, double t, double* out) {
    if (!c || !out || nd < 0 || nd > 3 || !std::isfinite(t))
        return RDEBUG_REFUSE(1, __func__, "no curve or output, %d derivatives, or parameter %g not finite", nd, t);
    if (!c->data) return RDEBUG_REFUSE(2, __func__, "curve without data");
    // Only parameters outside the range are wrapped, so the end of the range stays the end and
    // does not jump to the start. On a full circle from 0, t = 7 becomes about 0.717. Open curves
    // get t unchanged, which lets a line or arc be evaluated beyond its ends.
    if (c->closure == 1 && c->span > 0 && (t < c->start || t > c->start + c->span)) {
        t = Orvo::Math::WrapIntoPeriod(t, c->start, c->span);
    }
    const int st = EvaluateKind(c, nd, t, out);
    if (st != 0) return st;
    // The B-curve evaluation answers only finite values; the other kinds are checked here.
    if (c->type != CALC_CURVE_BCURVE) {
        for (int i = 0; i < 3 * (nd + 1); ++i)
            if (!std::isfinite(out[i])) return RDEBUG_REFUSE(2, __func__, "value %d at %g not finite", i, t);
    }
    // evcrvx sets this map only for kernel and callback curves. It has to come after the
    // evaluation, since those kinds know nothing of it here.
    if (c->has_xform) ApplyXform(c->xform, out, nd);
    return 0;
}

// Expects the checks and the wrapping of evcrve to be done already, and leaves the handle's
// transform to it. Refusals name evcrve because that is the call the user made.
static int EvaluateKind(CALC_CURVE_struct_s* c, int nd, double t, double* out) {
    switch (c->type) {
    case CALC_CURVE_LINE: {
        const auto* l = static_cast<const EVC_line_s*>(c->data);
        for (int d = 0; d < 3; ++d) {
            out[d] = l->start[d] + t * l->direction[d];
            if (nd >= 1) out[3 + d] = l->direction[d];
        }
        // Derivatives above the first are written as zeros, since the caller reads all 3 * (nd +
        // 1) values.
        for (int k = 2; k <= nd; ++k)
            for (int d = 0; d < 3; ++d) out[3 * k + d] = 0.0;
        return 0;
    }
    case CALC_CURVE_ARC: {
        const auto* a = static_cast<const EVC_arc_s*>(c->data);
        EvalTrig(a->centre, a->radius, a->radius, a->x_axis, a->y_axis, t, nd, out);
        return 0;
    }
    case CALC_CURVE_CONIC: {
        const auto* k = static_cast<const EVC_conic_s*>(c->data);
        if (k->kind == EVC_CONIC_ELLIPSE)
            EvalTrig(k->centre, k->k1, k->k2, k->x_axis, k->y_axis, t, nd, out);
        else if (k->kind == EVC_CONIC_PARABOLA)
            EvalParabola(k, t, nd, out);
        else if (k->kind == EVC_CONIC_HYPERBOLA) {
            // cosh would overflow
            if (std::fabs(t) > 700) return RDEBUG_REFUSE(1, "evcrve", "hyperbola parameter %g beyond 700", t);
            EvalHyperbola(k, t, nd, out);
        } else
            return RDEBUG_REFUSE(2, "evcrve", "conic kind %d unknown", k->kind);
        return 0;
    }
    case CALC_CURVE_BCURVE: {
        const int st = calculus::detail::EvaluateBCurve(static_cast<BCURVE_DATA*>(c->data), t, nd, out, &c->cubic);
        // Statuses other than 0 and 1 are folded into 2, in line with the meaning of evcrve's own
        // results.
        return st == 0 ? 0 : (st == 1 ? 1 : 2);
    }
    case CALC_CURVE_KERNEL: return calculus::EvaluateKernelCurve(c, nd, t, out);
    case CALC_CURVE_CALLBACK: {
        const auto* p = static_cast<const PROC_CV_DATA*>(c->data);
        if (!p->callback) return RDEBUG_REFUSE(2, "evcrve", "callback curve without callback");
        // The callback takes an interval, so equal ends ask for a single parameter. Its
        // derivatives go to out + 3, right behind the point, which gives the same layout as the
        // other kinds.
        double interval[2] = {t, t};
        int status = 0;
        p->callback(p->data, interval, 1, nd, out, out + 3, &status);
        if (status != 0) return RDEBUG_REFUSE(2, "evcrve", "callback refused %g (%d)", t, status);
        return 0;
    }
    default: return RDEBUG_REFUSE(2, "evcrve", "curve type %d unknown", c->type);
    }
}

int EVC_evaluate(CALC_CURVE_struct_s* curve, int nderiv, double t, double* out) {
    return evcrve(curve, nderiv, t, out);
}

// Leaves range untouched when the curve is null, so callers that may pass null need to set it
// beforehand.
void evcrvp(const CALC_CURVE_struct_s* c, double range[2]) {
    if (!c || !range) return;
    range[0] = c->start;
    range[1] = c->start + c->span;
}

void EVC_ask_curve_limits(const CALC_CURVE_struct_s* curve, double range[2]) { evcrvp(curve, range); }

// Maps the range to [0, 1] without clamping: with start 2 and span 4, t = 5 gives 0.75 and t = 8
// gives 1.5. An empty range would mean dividing by zero, so t comes back unchanged.
double EVC_normalize_parameter(const CALC_CURVE_struct_s* c, double t) {
    if (!c || !(c->span > 0)) return t;
    return (t - c->start) / c->span;
}

// Refines the handle's type, splitting conics by the kind in their record. 0 stands for no curve,
// no record or an unknown type. The queries below rely on it to guard their casts, as a match also
// proves that the record is there.
int EVC_ask_curve_type(const CALC_CURVE_struct_s* c) {
    if (!c || !c->data) return 0;
    switch (c->type) {
    case CALC_CURVE_LINE: return EVC_line;
    case CALC_CURVE_ARC: return EVC_arc;
    case CALC_CURVE_CONIC: {
        const int k = static_cast<const EVC_conic_s*>(c->data)->kind;
        return k == EVC_CONIC_ELLIPSE ? EVC_ellipse : k == EVC_CONIC_PARABOLA ? EVC_parabola : EVC_hyperbola;
    }
    case CALC_CURVE_BCURVE: return EVC_bcurve;
    case CALC_CURVE_KERNEL: return EVC_kernel;
    case CALC_CURVE_CALLBACK: return EVC_callback;
    default: return 0;
    }
}

int EVC_ask_line_data(const CALC_CURVE_struct_s* c, EVC_line_data_s* data) {
    if (!data || EVC_ask_curve_type(c) != EVC_line)
        return RDEBUG_REFUSE(1, __func__, "no output, or curve of type %d is no line", EVC_ask_curve_type(c));
    const auto* l = static_cast<const EVC_line_s*>(c->data);
    // The handle's range may cut the record's [0, 1].
    const double t0 = c->start, t1 = c->start + c->span;
    for (int d = 0; d < 3; ++d) {
        data->start[d] = l->start[d] + t0 * l->direction[d];
        data->end[d] = l->start[d] + t1 * l->direction[d];
    }
    double dir[3] = {data->end[0] - data->start[0], data->end[1] - data->start[1], data->end[2] - data->start[2]};
    data->length = Norm(dir);
    // A line of zero length gets a zero direction instead of a division by zero.
    for (int d = 0; d < 3; ++d) data->direction[d] = data->length > 0 ? dir[d] / data->length : 0.0;
    return 0;
}

int EVC_ask_arc_data(const CALC_CURVE_struct_s* c, EVC_arc_s* data) {
    if (!data || EVC_ask_curve_type(c) != EVC_arc)
        return RDEBUG_REFUSE(1, __func__, "no output, or curve of type %d is no arc", EVC_ask_curve_type(c));
    *data = *static_cast<const EVC_arc_s*>(c->data);
    // The handle's range is the one evaluated, so it replaces the limits copied from the record.
    // The other fields, full included, come from the record as they are.
    data->limits[0] = c->start;
    data->limits[1] = c->start + c->span;
    return 0;
}

// Shared by the three conic queries. The type is both the filter and part of the refusal, and call
// makes that refusal name the public function.
static int AskConic(const CALC_CURVE_struct_s* c, int type, EVC_conic_s* data, const char* call) {
    if (!data || EVC_ask_curve_type(c) != type)
        return RDEBUG_REFUSE(1, call, "no output, or curve of type %d, not %d", EVC_ask_curve_type(c), type);
    *data = *static_cast<const EVC_conic_s*>(c->data);
    data->limits[0] = c->start;
    data->limits[1] = c->start + c->span;
    return 0;
}

int EVC_ask_ellipse_data(const CALC_CURVE_struct_s* c, EVC_conic_s* d) { return AskConic(c, EVC_ellipse, d, __func__); }
int EVC_ask_parabola_data(const CALC_CURVE_struct_s* c, EVC_conic_s* d) {
    return AskConic(c, EVC_parabola, d, __func__);
}
int EVC_ask_hyperbola_data(const CALC_CURVE_struct_s* c, EVC_conic_s* d) {
    return AskConic(c, EVC_hyperbola, d, __func__);
}

// The record is lent, not copied: it still belongs to the handle and ends with evcrvf. ev091u
// copies it for that reason.
BCURVE_DATA* EVC_ask_bcurve_data(const CALC_CURVE_struct_s* c) {
    return (c && c->type == CALC_CURVE_BCURVE) ? static_cast<BCURVE_DATA*>(c->data) : nullptr;
}

// Compares definitions rather than shapes: the same circle with another start angle or other axes
// is not equivalent. The one absolute tolerance serves lengths, parameters and weight ratios
// alike.
bool EVC_is_equivalent(const CALC_CURVE_struct_s* a, const CALC_CURVE_struct_s* b, double tol) {
    if (!a || !b || !a->data || !b->data || a->type != b->type) return false;
    auto near = [tol](const double* x, const double* y, int n) {
        for (int i = 0; i < n; ++i)
            if (!(std::fabs(x[i] - y[i]) <= tol)) return false;
        return true;
    };
    if (!(std::fabs(a->start - b->start) <= tol && std::fabs(a->span - b->span) <= tol)) return false;
    if (a->has_xform != b->has_xform || (a->has_xform && !near(a->xform, b->xform, 12))) return false;
    switch (a->type) {
    case CALC_CURVE_LINE:
        // Reads six values from start, so direction must directly follow start in EVC_line_s.
        return near(&static_cast<const EVC_line_s*>(a->data)->start[0],
                    &static_cast<const EVC_line_s*>(b->data)->start[0], 6);
    case CALC_CURVE_ARC: {
        const auto *x = static_cast<const EVC_arc_s*>(a->data), *y = static_cast<const EVC_arc_s*>(b->data);
        return std::fabs(x->radius - y->radius) <= tol && near(x->centre, y->centre, 3) &&
               near(x->x_axis, y->x_axis, 3) && near(x->y_axis, y->y_axis, 3);
    }
    case CALC_CURVE_CONIC: {
        const auto *x = static_cast<const EVC_conic_s*>(a->data), *y = static_cast<const EVC_conic_s*>(b->data);
        return x->kind == y->kind && std::fabs(x->k1 - y->k1) <= tol && std::fabs(x->k2 - y->k2) <= tol &&
               near(x->centre, y->centre, 3) && near(x->x_axis, y->x_axis, 3) && near(x->y_axis, y->y_axis, 3);
    }
    case CALC_CURVE_BCURVE: {
        const auto *x = static_cast<const BCURVE_DATA*>(a->data), *y = static_cast<const BCURVE_DATA*>(b->data);
        if (x->order != y->order || x->pole_count != y->pole_count || x->closure != y->closure) return false;
        if (!near(x->knots, y->knots, x->pole_count + x->order)) return false;
        // Compare positions and weights relative to the first weight (a common
        // factor of all weights leaves a rational curve unchanged).
        const double sx = x->poles[3], sy = y->poles[3];
        for (int i = 0; i < x->pole_count; ++i) {
            const double *p = x->poles + 4 * i, *q = y->poles + 4 * i;
            const double px[3] = {p[0] / p[3], p[1] / p[3], p[2] / p[3]},
                         qy[3] = {q[0] / q[3], q[1] / q[3], q[2] / q[3]};
            if (!near(px, qy, 3) || !(std::fabs(p[3] / sx - q[3] / sy) <= tol)) return false;
        }
        return true;
    }
    case CALC_CURVE_KERNEL: {
        const auto *x = static_cast<const TV_CV_DATA*>(a->data), *y = static_cast<const TV_CV_DATA*>(b->data);
        // The tag identifies the underlying curve, so no geometry is compared. The direction
        // matters because the same range is run the other way on a reversed handle.
        return x->tag == y->tag && a->reversed == b->reversed;
    }
    case CALC_CURVE_CALLBACK: {
        const auto *x = static_cast<const PROC_CV_DATA*>(a->data), *y = static_cast<const PROC_CV_DATA*>(b->data);
        // Two callback curves match only by identity, with the same function and the same user
        // data pointer, since the content behind them is unknown here.
        return x->data == y->data && x->callback == y->callback;
    }
    default: return false;
    }
}

int ev_crv_is_g1_continous(CALC_CURVE_struct_s* c, double t) {
    if (!c || !std::isfinite(t)) return 0;
    // The other kinds answer 1 without being evaluated.
    if (c->type != CALC_CURVE_BCURVE) return 1;
    // Only a knot of full multiplicity (degree) can break the tangent; compare the
    // one-sided tangents of the pieces on both sides.
    double dl[3], dr[3];
    // A false result means t is not a knot where the tangent could break, so the curve counts as
    // smooth there.
    if (!calculus::detail::KnotTangents(static_cast<const BCURVE_DATA*>(c->data), t, dl, dr)) return 1;
    const double nl = Norm(dl), nr = Norm(dr);
    // A vanishing tangent has no direction to compare, so the curve is reported as not smooth.
    if (!(nl > 0) || !(nr > 0)) return 0;
    double diff = 0;
    // Only directions are compared: tangents (1, 0, 0) and (3, 0, 0) count as one, although the
    // speed jumps.
    for (int d = 0; d < 3; ++d) diff += std::pow(dl[d] / nl - dr[d] / nr, 2);
    return std::sqrt(diff) <= kSameTangent ? 1 : 0;
}

// Hands the caller a new curve running the other way and leaves the source alone. out is set to
// null before the other checks, so it never holds a stale pointer after a refusal. Arcs and conics
// change their range, so callers should ask for it again.
int ev_rev_dir(const CALC_CURVE_struct_s* c, CALC_CURVE_struct_s** out) {
    if (!out) return RDEBUG_REFUSE(1, __func__, "no output");
    *out = nullptr;
    if (!c || !c->data) return RDEBUG_REFUSE(1, __func__, "no curve or curve data");
    const double a = c->start, b = c->start + c->span;
    switch (c->type) {
    case CALC_CURVE_LINE: {
        // P(t) = s + t d reversed over [a, b]: s' = s + (a + b) d, d' = -d.
        CALC_CURVE_struct_s* h = ev_copy_curve(c);
        auto* l = static_cast<EVC_line_s*>(h->data);
        for (int d = 0; d < 3; ++d) {
            // The start must move before the direction is negated on the next line. Over [0, 1]
            // with start 0 and direction 3, the copy has start 3 and direction -3, so t = 0 gives
            // the old end.
            l->start[d] += (a + b) * l->direction[d];
            l->direction[d] = -l->direction[d];
        }
        *out = h;
        return 0;
    }
    case CALC_CURVE_ARC:
    case CALC_CURVE_CONIC: {
        // Mirroring Y gives the point of parameter -t: the copy runs over [-b, -a].
        CALC_CURVE_struct_s* h = ev_copy_curve(c);
        double* y = h->type == CALC_CURVE_ARC ? static_cast<EVC_arc_s*>(h->data)->y_axis
                                              : static_cast<EVC_conic_s*>(h->data)->y_axis;
        double* limits = h->type == CALC_CURVE_ARC ? static_cast<EVC_arc_s*>(h->data)->limits
                                                   : static_cast<EVC_conic_s*>(h->data)->limits;
        // For an arc over [0, pi/2] the copy runs over [-pi/2, 0]. At -pi/2 the sine is -1 and Y
        // is negated, so the copy starts at centre + radius * Y, the old end.
        for (int d = 0; d < 3; ++d) y[d] = -y[d];
        const double l0 = limits[0], l1 = limits[1];
        limits[0] = -l1;
        limits[1] = -l0;
        // The span needs no change, since -a - (-b) equals b - a.
        h->start = -b;
        *out = h;
        return 0;
    }
    case CALC_CURVE_BCURVE: {
        CALC_CURVE_struct_s* h = ev_copy_curve(c);
        if (!h) return RDEBUG_REFUSE(1, __func__, "B-curve not copied");
        auto* bc = static_cast<BCURVE_DATA*>(h->data);
        double r[2];
        // The record may be longer than the handle's range, and reversal mirrors it as a whole.
        // With a record over [0, 1] and a handle over [0, 0.25], the new start is 0 + 1 - 0.25 =
        // 0.75, so the handle covers the same piece.
        BCEV_ask_range(bc, r);
        bc_rev_dir(bc);
        // Keep the handle's own range: t' = a + b - t on the record's range.
        h->start = r[0] + r[1] - b;
        *out = h;
        return 0;
    }
    case CALC_CURVE_KERNEL: {
        // The same range run the other way: the kernel parameter is start + end - t.
        CALC_CURVE_struct_s* h = ev_copy_curve(c);
        // Toggled rather than set, so that reversing twice restores the original direction.
        h->reversed = h->reversed ? 0 : 1;
        *out = h;
        return 0;
    }
    // Callback curves end up here as well, since their record has no way to state a direction.
    default: return RDEBUG_REFUSE(1, __func__, "curve type %d cannot be reversed", c->type);
    }
}

// Answers a new open curve over [t0, t1]. B-curves are really cut by em0941; the other kinds are
// copied and only get a new range, which is not compared with the old one here.
CALC_CURVE_struct_s* kpart_cv(const CALC_CURVE_struct_s* c, double t0, double t1) {
    if (!c || !std::isfinite(t0) || !std::isfinite(t1) || !(t1 > t0))
        return RDEBUG_REFUSE(nullptr, __func__, "no curve, or part [%g, %g] empty or not finite", t0, t1);
    if (c->type == CALC_CURVE_BCURVE) {
        const double r[2] = {t0, t1};
        BCURVE_DATA* piece = em0941(static_cast<const BCURVE_DATA*>(c->data), r);
        if (!piece) return RDEBUG_REFUSE(nullptr, __func__, "no B-curve piece [%g, %g]", t0, t1);
        CALC_CURVE_struct_s* h = ev09p1(piece);
        // A null from ev09p1 means that the piece was not taken over, so it is released here.
        if (!h) ev0952(piece);
        return h;
    }
    CALC_CURVE_struct_s* h = ev_copy_curve(c);
    if (!h) return nullptr;
    h->start = t0;
    h->span = t1 - t0;
    // A part is open even when it spans a full turn, so evcrve stops wrapping parameters that lie
    // outside it.
    h->closure = 0;
    if (h->type == CALC_CURVE_ARC) {
        auto* a = static_cast<EVC_arc_s*>(h->data);
        if (t1 - t0 > kTwoPi * (1 + kTurnExcess)) {
            // The copy already exists at this point and would leak if the refusal returned without
            // releasing it.
            evcrvf(h);
            return RDEBUG_REFUSE(nullptr, __func__, "arc part [%g, %g] beyond a turn", t0, t1);
        }
        // The record repeats the range, so its limits and full flag are kept in step with the
        // handle.
        a->limits[0] = t0;
        a->limits[1] = t1;
        a->full = 0;
    } else if (h->type == CALC_CURVE_CONIC) {
        auto* k = static_cast<EVC_conic_s*>(h->data);
        k->limits[0] = t0;
        k->limits[1] = t1;
        k->full = 0;
    }
    return h;
}

// Inserts u once into a copy, so the curve passed in keeps its knots. The new handle gets its
// range from the record, not from the range of c.
CALC_CURVE_struct_s* BCEV_add_knot(const CALC_CURVE_struct_s* c, double u) {
    if (!c || c->type != CALC_CURVE_BCURVE) return RDEBUG_REFUSE(nullptr, __func__, "no curve, or curve is no B-curve");
    BCURVE_DATA* copy = BCEV_copy_bcurve_data(static_cast<const BCURVE_DATA*>(c->data));
    if (!copy) return RDEBUG_REFUSE(nullptr, __func__, "B-curve not copied");
    if (bc_add_m_knot(copy, u, 1) != 0) {
        ev0952(copy);
        return RDEBUG_REFUSE(nullptr, __func__, "knot %g not inserted", u);
    }
    CALC_CURVE_struct_s* h = ev09p1(copy);
    if (!h) ev0952(copy);
    return h;
}

// Results build on each other: 1 means no point and no outputs written, 2 a point without tangent,
// and 3 a point and tangent without normal or binormal.
int EVC_evaluate_unit_vectors(CALC_CURVE_struct_s* c, double t, double point[3], double tangent[3], double normal[3],
                              double binormal[3]) {
    if (!point || !tangent || !normal || !binormal) return RDEBUG_REFUSE(1, __func__, "no outputs");
    double e[9];
    if (evcrve(c, 2, t, e) != 0) return RDEBUG_REFUSE(1, __func__, "curve not evaluated at %g", t);
    std::memcpy(point, e, 3 * sizeof(double));
    // Cleared up front so that after refusals 2 and 3 the vectors that could not be found are zero
    // rather than undefined.
    for (int d = 0; d < 3; ++d) tangent[d] = normal[d] = binormal[d] = 0.0;
    const double s = Norm(e + 3);
    if (!(s > kTinyLength)) return RDEBUG_REFUSE(2, __func__, "speed %g at %g: no tangent", s, t);
    for (int d = 0; d < 3; ++d) tangent[d] = e[3 + d] / s;
    // Binormal along C' x C''; straight where that vanishes against |C'|^2 |C''|.
    const double* a = e + 3;
    const double* b = e + 6;
    double cr[3];
    Orvo::Math::Cross(a, b, cr);
    // |C' x C''| is |C'| |C''| times the sine of the angle between them, so scaling the limit by
    // both lengths makes this a test of the angle alone. With lengths 2 and 3 the limit is 6e-12.
    if (!Orvo::Math::Unit(cr, kStraight * s * Norm(b), binormal))
        return RDEBUG_REFUSE(3, __func__, "curve straight at %g: no normal", t);
    // Both factors are unit vectors at right angles, so the product needs no normalising. Tangent
    // (1, 0, 0) and binormal (0, 0, 1) give the normal (0, 1, 0), which points to the side the
    // curve bends to.
    Orvo::Math::Cross(binormal, tangent, normal);
    return 0;
}

// out needs 3 * pole_count places. Poles are stored multiplied by their weight, so (2, 4, 6, 2)
// comes out as (1, 2, 3), and the weight is lost.
int EVC_ask_bcurve_control_3(const CALC_CURVE_struct_s* c, double* out) {
    const BCURVE_DATA* b = EVC_ask_bcurve_data(c);
    if (!b || !out) return RDEBUG_REFUSE(1, __func__, "curve is no B-curve, or no output");
    for (int i = 0; i < b->pole_count; ++i)
        for (int d = 0; d < 3; ++d) out[3 * i + d] = b->poles[4 * i + d] / b->poles[4 * i + 3];
    return 0;
}

// out needs 4 * pole_count places. Positions are divided by the weight but the weight is kept, so
// a stored (2, 4, 6, 2) comes out as (1, 2, 3, 2). This is not the form the record uses, so the
// values cannot be copied back as poles unchanged.
int EVC_ask_bcurve_control_4(const CALC_CURVE_struct_s* c, double* out) {
    const BCURVE_DATA* b = EVC_ask_bcurve_data(c);
    if (!b || !out) return RDEBUG_REFUSE(1, __func__, "curve is no B-curve, or no output");
    for (int i = 0; i < b->pole_count; ++i) {
        for (int d = 0; d < 3; ++d) out[4 * i + d] = b->poles[4 * i + d] / b->poles[4 * i + 3];
        out[4 * i + 3] = b->poles[4 * i + 3];
    }
    return 0;
}
