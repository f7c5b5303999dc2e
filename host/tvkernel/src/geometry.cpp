// Kernel geometry: points, lines, circles, ellipses, B-curves and the surface
// classes; their creation, standard-form queries and evaluation.
#include "internal.h"

#include <BSplCLib.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomConvert_CompCurveToBSplineCurve.hxx>
#include <GeomLProp_SLProps.hxx>
#include <GeomLib.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <ShapeAnalysis_Curve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <Precision.hxx>
#include <gp_Ax3.hxx>

using namespace tk;

namespace {

// Peels off trimming layers before the cast, so a trimmed arc still yields its circle. The handle
// is null when the curve underneath is of another class; the callers either rely on the entity
// class checked beforehand or test for null, as TK_BCURVE_ask does.
template <class T>
Handle(T) basis_as(const Handle(Geom_Curve) & c) {
    Handle(Geom_Curve) b = c;
    while (b->IsKind(STANDARD_TYPE(Geom_TrimmedCurve))) b = Handle(Geom_TrimmedCurve)::DownCast(b)->BasisCurve();
    return Handle(T)::DownCast(b);
}

// Unlike basis_as this is a bare cast that peels nothing. The ask functions use the result without
// a null test, so an entity's cls and the dynamic type of its surface have to agree;
// TK_SURF_offset updates both together for that reason.
template <class T>
Handle(T) surf_as(const Handle(Geom_Surface) & s) {
    return Handle(T)::DownCast(s);
}

// The bound is exclusive, so a radius equal to TK_LINEAR_PRECISION is refused. Infinity and NaN
// fail as well.
bool positive_finite(double v) { return std::isfinite(v) && v > TK_LINEAR_PRECISION; }

// Opening of every standard-form query: refuses a null `sf`, clears it, and
// finds the entity of class `cls`; null with err set when any of that fails,
// said as a refusal of `call`.
template <class SF>
Entity* ask_standard_form(TK_ENTITY_t entity, TK_CLASS_t cls, SF* sf, TK_ERROR_t& err,
                          const char* call = __builtin_FUNCTION()) {
    // The default for call is evaluated where this function is called, so a refusal names the
    // public function and not this helper. Passing the name on to get_class keeps that true for
    // the refusals made there.
    if (!sf) {
        err = RDEBUG_REFUSE(TK_ERROR_null_argument, call, "sf null");
        return nullptr;
    }
    *sf = SF{};
    // By now sf is cleared, so a caller that gets a refusal from here on finds an empty form and
    // not values left from an earlier query.
    return get_class(entity, cls, err, call);
}

// Checks the knot and vertex data of a standard form; false with err set when
// wrong, said as a refusal of `call`.
bool check_knots(int degree, int n_vertices, bool periodic, int n_knots, const int* mult, const double* knot,
                 TK_ERROR_t& err, const char* call = __builtin_FUNCTION()) {
    // The error is set before the tests so that each early return below already carries it; it is
    // withdrawn at the very end, once all tests have passed.
    err = TK_ERROR_bad_knots;
    if (n_knots < 2 || !mult || !knot)
        return RDEBUG_REFUSE(false, call, "%d knots, or no knots or multiplicities", n_knots);
    // Counts the knots with their multiplicities; the balance against the vertex count below
    // depends on it.
    long sum = 0;
    for (int i = 0; i < n_knots; ++i) {
        if (!std::isfinite(knot[i]) || mult[i] < 1 || mult[i] > degree + 1)
            return RDEBUG_REFUSE(false, call, "knot %d (%g) not finite or of multiplicity %d outside [1, %d]", i,
                                 knot[i], mult[i], degree + 1);
        // Distinct knots must rise strictly. A repeated knot is given by its multiplicity, not by
        // listing its value twice.
        if (i > 0 && !(knot[i] > knot[i - 1]))
            return RDEBUG_REFUSE(false, call, "knot %d (%g) not above knot %d (%g)", i, knot[i], i - 1, knot[i - 1]);
        sum += mult[i];
    }
    // Example: five knots of multiplicity 1 describe a periodic curve of 5 - 1 = 4 vertices,
    // because the last knot is the first one seen again a period later and must not be counted
    // twice.
    if (periodic) {
        // One period: equal end multiplicities, all but the last sum to n_vertices.
        if (mult[0] != mult[n_knots - 1] || sum - mult[n_knots - 1] != n_vertices)
            return RDEBUG_REFUSE(false, call, "periodic end multiplicities %d, %d or %ld knots for %d vertices",
                                 mult[0], mult[n_knots - 1], sum - mult[n_knots - 1], n_vertices);
    } else if (sum != n_vertices + degree + 1) {
        // Example: a cubic with 4 vertices and knots 0 and 1, each of multiplicity 4, gives 8 = 4
        // + 3 + 1 and passes; with 5 vertices the same knots are refused, since 9 would be needed.
        return RDEBUG_REFUSE(false, call, "%ld knots with multiplicity for %d vertices of degree %d", sum, n_vertices,
                             degree);
    }
    err = TK_ERROR_no_errors;
    return true;
}

// The sine between the first derivatives below which a point counts as singular.
constexpr double kRegularSine = 1e-6;

// The unit normal of a regular point from its first derivatives (their cross
// product); false where a derivative or their product is shorter than the local
// tolerance, or where they are nearly parallel: the point may be singular there.
bool regular_normal(const gp_Vec& su, const gp_Vec& sv, gp_XYZ& normal) {
    // The length of the cross product is |su| |sv| times the sine of the angle between them, so a
    // single product serves both the length test and the parallelism test.
    const gp_XYZ cross = su.XYZ().Crossed(sv.XYZ());
    // All comparisons are made on squares, which saves the roots. With unit derivatives at an
    // angle of 1e-7, cross2 is about 1e-14, below the 1e-12 that kRegularSine squared allows, so
    // the point counts as possibly singular.
    const double tolerance2 = kLocalTolerance * kLocalTolerance;
    const double su2 = su.SquareMagnitude(), sv2 = sv.SquareMagnitude(), cross2 = cross.SquareModulus();
    if (su2 < tolerance2 || sv2 < tolerance2 || cross2 < tolerance2 || cross2 < kRegularSine * kRegularSine * su2 * sv2)
        return false;
    // The division is sound because cross2 has just been found not to lie below the squared
    // tolerance. On a false return normal is left unwritten, so callers must look at the result
    // first.
    normal = cross / std::sqrt(cross2);
    return true;
}

// The half-width of the parameter ring about a singular point whose regular
// normals orient its normal: this fraction of a bounded parameter range, or of
// (1 + |parameter|) along an unbounded one.
constexpr double kRingFraction = 1e-4;
// Eight points put two in each quadrant around the singular point. On an edge of the parameter
// range half of them stay inside, and at a corner two still do, so there is something left to
// vote.
constexpr int kRingPoints = 8;

// Orients the normal estimated at a singular point (a sphere's pole, the
// collapsed edge of a B-surface) as the regular normals around it run. The
// estimate has the right line but may point either way: OpenCASCADE builds it
// from higher derivatives whose sign depends on the parameterisation and on the
// surface's size (both poles of a small sphere come out pointing down). The
// points of a small ring about (u, v) that lie in the surface's parameter
// range and are regular vote by the sum of their normals; a ring whose normals
// cancel leaves the estimate as it is.
void orient_singular_normal(const Handle(Geom_Surface) & s, double u, double v, gp_Dir& normal) {
    // Works on normal in place and changes its sign at most, not its line. The raw bounds are used
    // here because their infinite values tell half_width which rule applies.
    double u0, u1, v0, v1;
    s->Bounds(u0, u1, v0, v1);
    // Example: a range of 0 to 2 pi gives a half-width of about 6.3e-4, while an unbounded
    // direction at parameter 50 gives 1e-4 * 51 = 5.1e-3. Scaling with the parameter keeps the
    // step from being lost in rounding far from the origin.
    auto half_width = [](double lo, double hi, double at) {
        return Precision::IsInfinite(lo) || Precision::IsInfinite(hi) ? kRingFraction * (1.0 + std::fabs(at))
                                                                      : kRingFraction * (hi - lo);
    };
    const double du = half_width(u0, u1, u), dv = half_width(v0, v1, v);
    // In a periodic direction a point beyond the bounds is still on the surface, so the range test
    // below is waived there.
    const bool u_periodic = s->IsUPeriodic(), v_periodic = s->IsVPeriodic();
    gp_XYZ sum(0, 0, 0);
    for (int k = 0; k < kRingPoints; ++k) {
        // Half a step off the parameter directions, so that no point of the ring
        // lies on the singular line through (u, v).
        const double angle = (k + 0.5) * 2.0 * M_PI / kRingPoints;
        // The ring is an ellipse in parameter space, since du and dv follow the ranges of their
        // own directions.
        const double uk = u + du * std::cos(angle), vk = v + dv * std::sin(angle);
        // At the upper pole of a sphere, for example, the four points with v above pi/2 are
        // dropped and the four below it vote.
        if ((!u_periodic && (uk < u0 || uk > u1)) || (!v_periodic && (vk < v0 || vk > v1))) continue;
        gp_Pnt p;
        gp_Vec su, sv;
        s->D1(uk, vk, p, su, sv);
        gp_XYZ n;
        // Each regular normal has unit length, so the points weigh the same however long the
        // derivatives are there.
        if (regular_normal(su, sv, n)) sum += n;
    }
    // If no point was usable the sum is zero, the product is zero, and the estimate also stays as
    // it is.
    if (sum.Dot(normal.XYZ()) < 0.0) normal.Reverse();
}

}  // namespace

// --- points, lines, conics -------------------------------------------------------

TK_ERROR_t TK_POINT_create(const TK_POINT_sf_s* sf, TK_ENTITY_t* point) {
    // Pointers are tested first, then the output is zeroed, then the values are tested, so any
    // later refusal leaves a zero tag with the caller. The other create functions keep this order.
    if (!sf || !point) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "sf or point null");
    *point = 0;
    if (!finite(sf->position)) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "position not finite");
    Entity e;
    e.cls = TK_CLASS_point;
    e.point = pnt(sf->position);
    *point = new_tag(std::move(e));
    return TK_ERROR_no_errors;
}

// The ask functions share this shape: ask_standard_form tests sf, clears it and checks the class,
// and what remains is copying the fields. The err variable needs no initial value, as it is set
// whenever a null entity comes back.
TK_ERROR_t TK_POINT_ask(TK_ENTITY_t point, TK_POINT_sf_s* sf) {
    TK_ERROR_t err;
    Entity* e = ask_standard_form(point, TK_CLASS_point, sf, err);
    if (!e) return err;
    sf->position = tkv(e->point);
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_LINE_create(const TK_LINE_sf_s* sf, TK_ENTITY_t* line) {
    if (!sf || !line) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "sf or line null");
    *line = 0;
    // This has to come before the length test: a NaN length compares false with the precision and
    // would slip past it.
    if (!finite(sf->basis_set.location) || !finite(sf->basis_set.axis))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "location or axis not finite");
    // The axis need not be a unit vector, since gp_Dir normalises it: (0, 0, 5) and (0, 0, 1) give
    // the same line. It must have some length, because gp_Dir refuses a zero vector.
    gp_Vec d = vec(sf->basis_set.axis);
    if (d.Magnitude() <= TK_LINEAR_PRECISION)
        return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "axis of length %g", d.Magnitude());
    TK_GUARD_BEGIN
    *line = add_curve(new Geom_Line(pnt(sf->basis_set.location), gp_Dir(d)));
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

// The axis comes back with unit length, whatever length it had when the line was created. The
// parameter of the line is therefore the distance from its location.
TK_ERROR_t TK_LINE_ask(TK_ENTITY_t line, TK_LINE_sf_s* sf) {
    TK_ERROR_t err;
    Entity* e = ask_standard_form(line, TK_CLASS_line, sf, err);
    if (!e) return err;
    Handle(Geom_Line) l = basis_as<Geom_Line>(e->curve);
    sf->basis_set.location = tkv(l->Position().Location());
    sf->basis_set.axis = tkv(l->Position().Direction().XYZ());
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_CIRCLE_create(const TK_CIRCLE_sf_s* sf, TK_ENTITY_t* circle) {
    if (!sf || !circle) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "sf or circle null");
    *circle = 0;
    // make_ax2 checks the basis set and builds the placement; a nonzero return is the error to
    // hand straight back.
    gp_Ax2 ax;
    if (TK_ERROR_t err = make_ax2(sf->basis_set, ax)) return err;
    // Separate from the size test so that the caller can tell a meaningless number (bad_value)
    // from a radius that is merely too small, zero or negative (degenerate).
    if (!std::isfinite(sf->radius))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "radius %g not finite", sf->radius);
    if (!positive_finite(sf->radius))
        return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "radius %g not above %g", sf->radius, TK_LINEAR_PRECISION);
    TK_GUARD_BEGIN
    *circle = add_curve(new Geom_Circle(ax, sf->radius));
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_CIRCLE_ask(TK_ENTITY_t circle, TK_CIRCLE_sf_s* sf) {
    TK_ERROR_t err;
    Entity* e = ask_standard_form(circle, TK_CLASS_circle, sf, err);
    if (!e) return err;
    // Goes through basis_as, so an entity of class circle that holds a trimmed circle reports the
    // full circle; the bounds of the piece are not part of the standard form.
    Handle(Geom_Circle) c = basis_as<Geom_Circle>(e->curve);
    sf->basis_set = basis_of(c->Position());
    sf->radius = c->Radius();
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_ELLIPSE_create(const TK_ELLIPSE_sf_s* sf, TK_ENTITY_t* ellipse) {
    if (!sf || !ellipse) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "sf or ellipse null");
    *ellipse = 0;
    gp_Ax2 ax;
    if (TK_ERROR_t err = make_ax2(sf->basis_set, ax)) return err;
    if (!std::isfinite(sf->R1) || !std::isfinite(sf->R2))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "radii %g, %g not finite", sf->R1, sf->R2);
    // R1 is the major radius and needs no positivity test of its own, since it may not be below
    // R2. Equal radii are accepted: 5, 5 passes and 3, 5 is refused.
    if (!positive_finite(sf->R2) || sf->R1 < sf->R2)
        return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "minor radius %g not above %g or above major radius %g",
                             sf->R2, TK_LINEAR_PRECISION, sf->R1);
    TK_GUARD_BEGIN
    *ellipse = add_curve(new Geom_Ellipse(ax, sf->R1, sf->R2));
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_ELLIPSE_ask(TK_ENTITY_t ellipse, TK_ELLIPSE_sf_s* sf) {
    TK_ERROR_t err;
    Entity* e = ask_standard_form(ellipse, TK_CLASS_ellipse, sf, err);
    if (!e) return err;
    Handle(Geom_Ellipse) c = basis_as<Geom_Ellipse>(e->curve);
    sf->basis_set = basis_of(c->Position());
    sf->R1 = c->MajorRadius();
    sf->R2 = c->MinorRadius();
    return TK_ERROR_no_errors;
}

// --- B-curves -----------------------------------------------------------------------

TK_ERROR_t TK_BCURVE_create(const TK_BCURVE_sf_s* sf, TK_ENTITY_t* bcurve) {
    if (!sf || !bcurve) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "sf or bcurve null");
    *bcurve = 0;
    if (!sf->vertex) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "sf->vertex null");
    const int p = sf->degree, n = sf->n_vertices;
    // 25 is the highest degree OpenCASCADE accepts for its B-spline classes.
    if (p < 1 || p > 25) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "degree %d outside [1, 25]", p);
    if (sf->vertex_dim != 3 && sf->vertex_dim != 4)
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "vertex dimension %d neither 3 nor 4", sf->vertex_dim);
    // The two fields say the same thing and must agree: four values per vertex for a rational
    // curve, three otherwise. The stride through sf->vertex rests on it.
    if ((sf->vertex_dim == 4) != (sf->is_rational != 0))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "vertex dimension %d does not match rational %d",
                             sf->vertex_dim, sf->is_rational);
    // A cubic needs at least four vertices, whether it is periodic or not.
    if (n < p + 1 || (sf->is_periodic && n < 2))
        return RDEBUG_REFUSE(TK_ERROR_too_few_vertices, __func__, "%d vertices for degree %d", n, p);
    TK_ERROR_t err;
    // Has to run before the knot arrays are sized and read below, since it is what refuses null
    // arrays and a knot count under two.
    if (!check_knots(p, n, sf->is_periodic != 0, sf->n_knots, sf->knot_mult, sf->knot, err)) return err;
    const int d = sf->vertex_dim;
    // OpenCASCADE arrays are declared here with a lower bound of 1, while the caller's arrays
    // start at 0; hence the i + 1 in the copies.
    TColgp_Array1OfPnt poles(1, n);
    TColStd_Array1OfReal weights(1, n);
    for (int i = 0; i < n; ++i) {
        // The index is widened before the multiplication so that a large vertex count cannot
        // overflow an int. With d = 4, vertex 2 starts at value 8.
        const double* v = sf->vertex + static_cast<std::size_t>(i) * d;
        double w = d == 4 ? v[3] : 1.0;
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]) || !std::isfinite(w))
            return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "vertex %d not finite", i);
        // Must precede the division by w. A negative weight is refused along with zero, so the
        // denominator of the rational curve cannot vanish inside the range.
        if (w <= 0.0) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "weight %g of vertex %d not positive", w, i);
        // Homogeneous vertices: the position is the first three values over the weight.
        poles(i + 1) = gp_Pnt(v[0] / w, v[1] / w, v[2] / w);
        // Example: the vertex (2, 4, 6, 2) is stored as the pole (1, 2, 3) with weight 2.
        weights(i + 1) = w;
    }
    TColStd_Array1OfReal knots(1, sf->n_knots);
    TColStd_Array1OfInteger mults(1, sf->n_knots);
    for (int i = 0; i < sf->n_knots; ++i) {
        knots(i + 1) = sf->knot[i];
        mults(i + 1) = sf->knot_mult[i];
    }
    TK_GUARD_BEGIN
    Handle(Geom_BSplineCurve) c = sf->is_rational
                                      ? new Geom_BSplineCurve(poles, weights, knots, mults, p, sf->is_periodic != 0)
                                      : new Geom_BSplineCurve(poles, knots, mults, p, sf->is_periodic != 0);
    *bcurve = add_curve(c);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_BCURVE_ask(TK_ENTITY_t bcurve, TK_BCURVE_sf_s* sf) {
    TK_ERROR_t err;
    Entity* e = ask_standard_form(bcurve, TK_CLASS_bcurve, sf, err);
    if (!e) return err;
    TK_GUARD_BEGIN
    Handle(Geom_BSplineCurve) c = basis_as<Geom_BSplineCurve>(e->curve);
    // An entity of this class may hold a Bezier curve. It is reported as the equal B-curve built
    // here for the answer; the entity keeps its Bezier curve.
    if (c.IsNull()) {
        Handle(Geom_BezierCurve) bz = basis_as<Geom_BezierCurve>(e->curve);
        if (bz.IsNull()) return RDEBUG_REFUSE(TK_ERROR_unsupported, __func__, "curve %d is no B-curve", bcurve);
        TColStd_Array1OfReal k(1, 2);
        TColStd_Array1OfInteger m(1, 2);
        k(1) = 0;
        k(2) = 1;
        // A Bezier curve is a B-curve of one span, with each end knot repeated degree + 1 times. A
        // cubic with 4 poles gives 4 + 4 = 8 = 4 + 3 + 1, the balance check_knots asks for.
        m(1) = m(2) = bz->Degree() + 1;
        TColStd_Array1OfReal w(1, bz->NbPoles());
        // For a Bezier curve that is not rational this fills in ones, so the one constructor below
        // serves both kinds.
        bz->Weights(w);
        c = new Geom_BSplineCurve(bz->Poles(), w, k, m, bz->Degree());
    }
    const int n = c->NbPoles();
    // Taken from the stored curve, not from how it was created, so the vertex dimension below
    // always fits the data written.
    const bool rational = c->IsRational();
    sf->degree = c->Degree();
    sf->n_vertices = n;
    sf->vertex_dim = rational ? 4 : 3;
    sf->is_rational = rational;
    sf->is_periodic = c->IsPeriodic();
    sf->is_closed = c->IsClosed();
    // The query allocates three arrays for the caller: the vertices here, the knots and their
    // multiplicities further down.
    sf->vertex = alloc_array<double>(static_cast<std::size_t>(n) * sf->vertex_dim);
    for (int i = 1; i <= n; ++i) {
        gp_Pnt q = c->Pole(i);
        double w = c->Weight(i);
        double* v = sf->vertex + static_cast<std::size_t>(i - 1) * sf->vertex_dim;
        // Reverses the division made in TK_BCURVE_create: the pole (1, 2, 3) of weight 2 comes
        // back as (2, 4, 6, 2), so an answer can be fed into a new create call.
        v[0] = q.X() * (rational ? w : 1.0);
        v[1] = q.Y() * (rational ? w : 1.0);
        v[2] = q.Z() * (rational ? w : 1.0);
        if (rational) v[3] = w;
    }
    // For a periodic curve these are the knots of one period with both its ends, the same
    // convention that check_knots expects.
    sf->n_knots = c->NbKnots();
    sf->knot = alloc_array<double>(sf->n_knots);
    sf->knot_mult = alloc_array<int>(sf->n_knots);
    for (int i = 1; i <= sf->n_knots; ++i) {
        sf->knot[i - 1] = c->Knot(i);
        sf->knot_mult[i - 1] = c->Multiplicity(i);
    }
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

// Changes the curve in place: the tag stays the same and the shape does not move, but parameters
// the caller kept from before no longer name the same points.
TK_ERROR_t TK_BCURVE_reparameterise(TK_ENTITY_t bcurve, double t0, double t1) {
    TK_ERROR_t err;
    Entity* e = get_class(bcurve, TK_CLASS_bcurve, err);
    if (!e) return err;
    // Written as a negated comparison, this refuses a reversed interval as well as one too short
    // to tell from rounding.
    if (!std::isfinite(t0) || !std::isfinite(t1) || !(t1 - t0 > kRoundoff))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "interval [%g, %g] empty or not finite", t0, t1);
    // The knots are changed on the stored curve itself, so geometry that belongs to a body is left
    // alone.
    if (e->owner_body)
        return RDEBUG_REFUSE(TK_ERROR_attached_geometry, __func__, "entity is geometry of body %d", e->owner_body);
    // A plain cast and not basis_as: a trimmed or Bezier curve is refused here, because the knots
    // must be those of the very curve the entity holds.
    Handle(Geom_BSplineCurve) c = Handle(Geom_BSplineCurve)::DownCast(e->curve);
    if (c.IsNull()) return RDEBUG_REFUSE(TK_ERROR_unsupported, __func__, "curve %d is no B-curve", bcurve);
    TK_GUARD_BEGIN
    TColStd_Array1OfReal k(1, c->NbKnots());
    c->Knots(k);
    // Maps the knots linearly onto the new interval and keeps their proportions: 0, 1, 4 onto [10,
    // 18] become 10, 12, 18. Poles and multiplicities are untouched, which is why the shape stays.
    BSplCLib::Reparametrize(t0, t1, k);
    c->SetKnots(k);
    // Bounds stored with the entity were in the old parameters and would now cut at the wrong
    // places, so the entity goes back to being the whole curve.
    e->bounded = false;
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

// Leaves the given curve as it is and hands back a new one. Having nothing to extend is a success
// with status not_made and no new curve, so callers must look at the status and not just at the
// error code.
TK_ERROR_t TK_BCURVE_extend(TK_ENTITY_t bcurve, const TK_BCURVE_extend_o_s* options, TK_BCURVE_extend_r_s* result) {
    if (!options || !result) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "options or result null");
    *result = TK_BCURVE_extend_r_s{TK_extension_not_made, 0, {{0, 0}}};
    if (options->o_t_version != 2)
        return RDEBUG_REFUSE(TK_ERROR_bad_version, __func__, "options version %d, not 2", options->o_t_version);
    TK_ERROR_t err;
    Entity* e = get_class(bcurve, TK_CLASS_bcurve, err);
    if (!e) return err;
    Handle(Geom_BSplineCurve) c = Handle(Geom_BSplineCurve)::DownCast(e->curve);
    if (c.IsNull()) return RDEBUG_REFUSE(TK_ERROR_unsupported, __func__, "curve %d is no B-curve", bcurve);
    // An end is extended when a length was asked for and it exceeds the linear precision; any
    // other extent, or a tiny length, leaves that end alone without an error.
    auto wanted = [](int extent, double length) {
        return extent == TK_extension_length && length > TK_LINEAR_PRECISION;
    };
    // Both lengths are tested even for an end that is not to be extended, so an unused field must
    // still hold a finite value of zero or more.
    for (double len : {options->start_length, options->end_length})
        if (!std::isfinite(len) || len < 0)
            return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "extension length %g negative or not finite", len);
    const bool at_start = wanted(options->start_extent, options->start_length);
    const bool at_end = wanted(options->end_extent, options->end_length);
    // Filled in before the early return so that even an extension not made reports the interval of
    // the curve as it stands.
    result->interval = TK_INTERVAL_s{{c->FirstParameter(), c->LastParameter()}};
    // A periodic curve has no ends to extend from.
    if (c->IsPeriodic() || (!at_start && !at_end)) return TK_ERROR_no_errors;
    TK_GUARD_BEGIN
    Handle(Geom_BSplineCurve) x = Handle(Geom_BSplineCurve)::DownCast(c->Copy());
    // Replaces x by the extended curve, so a second call works on the outcome of the first. The
    // end parameter is read afresh on each call because an extension moves it.
    auto extend = [&](bool after, int shape, double length) {
        const double t = after ? x->LastParameter() : x->FirstParameter();
        gp_Pnt p;
        gp_Vec d;
        x->D1(t, p, d);
        // Both shapes need a direction at the end, and the natural one also divides by its length.
        // The lambda cannot return from the enclosing function, so it raises instead, inside the
        // guard.
        if (d.Magnitude() <= TK_LINEAR_PRECISION) Standard_Failure::Raise("zero end tangent");
        // Points out of the curve at either end: along the tangent at the last parameter, against
        // it at the first.
        gp_Vec u = d.Normalized() * (after ? 1.0 : -1.0);
        if (shape == TK_extension_natural) {
            // Continue the end polynomial by the parameter step that its end speed
            // turns into the wanted length, then join smoothly to that point.
            const double dt = length / d.Magnitude();
            // Example: an end speed of 3 and a wanted length of 6 give dt = 2. The length is
            // reached exactly if the speed stays constant beyond the end, and to first order
            // otherwise.
            gp_Pnt target = x->Value(after ? t + dt : t - dt);
            Handle(Geom_BoundedCurve) bc = x;
            GeomLib::ExtendCurveToPoint(bc, target, 2, after);
            // ExtendCurveToPoint replaces the handle it is given, which has the type of a bounded
            // curve, so the outcome is cast back before the next step uses it.
            x = Handle(Geom_BSplineCurve)::DownCast(bc);
        } else {
            // A straight piece along the end tangent, joined with tangent continuity.
            gp_Pnt q = p.Translated(u * length);
            // The segment runs in the direction of the curve at both ends: from p outwards at the
            // end, from q up to p at the start. For a curve starting at x = 0 towards +x and a
            // length of 2, it covers x = -2 to 0.
            Handle(Geom_TrimmedCurve)
                seg = new Geom_TrimmedCurve(new Geom_Line(after ? p : q, gp_Dir(after ? u : -u)), 0.0, length);
            GeomConvert_CompCurveToBSplineCurve join(x);
            // The flag tells the join on which end of the curve the segment belongs; without it a
            // curve whose ends lie close together could take the segment at the wrong one.
            if (!join.Add(seg, kBuildTolerance, after)) Standard_Failure::Raise("join failed");
            x = join.BSplineCurve();
        }
    };
    if (at_start) extend(false, options->start_shape, options->start_length);
    if (at_end) extend(true, options->end_shape, options->end_length);
    if (x.IsNull()) return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "no extended curve");
    // The result is filled in after both extensions have succeeded, so a failure on the way leaves
    // it at not_made with no curve.
    result->new_curve = add_curve(x);
    result->status = TK_extension_done;
    // Read from the new curve, because its parameter range differs from the one reported above.
    result->interval = TK_INTERVAL_s{{x->FirstParameter(), x->LastParameter()}};
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_BCURVE_extend_r_f(TK_BCURVE_extend_r_s* result) {
    // The result holds no kernel arrays; the new curve stays the caller's.
    if (!result) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "result null");
    *result = TK_BCURVE_extend_r_s{TK_extension_not_made, 0, {{0, 0}}};
    return TK_ERROR_no_errors;
}

// --- surfaces -----------------------------------------------------------------------

#define TK_MAKE_SURF(expr)     \
    TK_GUARD_BEGIN             \
    *out = add_surface(expr);  \
    return TK_ERROR_no_errors; \
    TK_GUARD_END

// The surface creators end in TK_MAKE_SURF, which contains the return statement and writes through
// a parameter that must be called out. Nothing placed after it would run.
TK_ERROR_t TK_PLANE_create(const TK_PLANE_sf_s* sf, TK_ENTITY_t* out) {
    if (!sf || !out) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "sf or out null");
    *out = 0;
    gp_Ax2 ax;
    if (TK_ERROR_t err = make_ax2(sf->basis_set, ax)) return err;
    // An axis system made from a gp_Ax2 is right-handed, which fixes the side the plane's normal
    // points to.
    TK_MAKE_SURF(new Geom_Plane(gp_Ax3(ax)))
}

TK_ERROR_t TK_CYL_create(const TK_CYL_sf_s* sf, TK_ENTITY_t* out) {
    if (!sf || !out) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "sf or out null");
    *out = 0;
    gp_Ax2 ax;
    if (TK_ERROR_t err = make_ax2(sf->basis_set, ax)) return err;
    if (!std::isfinite(sf->radius))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "radius %g not finite", sf->radius);
    if (!positive_finite(sf->radius))
        return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "radius %g not above %g", sf->radius, TK_LINEAR_PRECISION);
    TK_MAKE_SURF(new Geom_CylindricalSurface(gp_Ax3(ax), sf->radius))
}

TK_ERROR_t TK_CONE_create(const TK_CONE_sf_s* sf, TK_ENTITY_t* out) {
    if (!sf || !out) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "sf or out null");
    *out = 0;
    gp_Ax2 ax;
    if (TK_ERROR_t err = make_ax2(sf->basis_set, ax)) return err;
    // The radius is the one at the location of the basis set, and zero is allowed there: the
    // location is then the apex itself. This sets the cone apart from the cylinder and the sphere,
    // which need a radius above the precision.
    if (!std::isfinite(sf->radius) || !std::isfinite(sf->semi_angle) || sf->radius < 0)
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "radius %g or semi-angle %g negative or not finite",
                             sf->radius, sf->semi_angle);
    // Both ends are shut out with a margin, since at 0 the cone would turn into a cylinder and at
    // pi/2 into a plane.
    if (!(sf->semi_angle > TK_ANGULAR_PRECISION && sf->semi_angle < M_PI / 2 - TK_ANGULAR_PRECISION))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "semi-angle %g outside (0, pi/2)", sf->semi_angle);
    TK_MAKE_SURF(new Geom_ConicalSurface(gp_Ax3(ax), sf->semi_angle, sf->radius))
}

TK_ERROR_t TK_SPHERE_create(const TK_SPHERE_sf_s* sf, TK_ENTITY_t* out) {
    if (!sf || !out) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "sf or out null");
    *out = 0;
    gp_Ax2 ax;
    if (TK_ERROR_t err = make_ax2(sf->basis_set, ax)) return err;
    if (!std::isfinite(sf->radius))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "radius %g not finite", sf->radius);
    if (!positive_finite(sf->radius))
        return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "radius %g not above %g", sf->radius, TK_LINEAR_PRECISION);
    TK_MAKE_SURF(new Geom_SphericalSurface(gp_Ax3(ax), sf->radius))
}

TK_ERROR_t TK_TORUS_create(const TK_TORUS_sf_s* sf, TK_ENTITY_t* out) {
    if (!sf || !out) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "sf or out null");
    *out = 0;
    gp_Ax2 ax;
    if (TK_ERROR_t err = make_ax2(sf->basis_set, ax)) return err;
    if (!std::isfinite(sf->major_radius) || !std::isfinite(sf->minor_radius))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "radii %g, %g not finite", sf->major_radius,
                             sf->minor_radius);
    // Each radius is tested on its own; no order between them is demanded here, so a major radius
    // below the minor one passes this test.
    if (!positive_finite(sf->minor_radius) || !positive_finite(sf->major_radius))
        return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "radii %g, %g not above %g", sf->major_radius,
                             sf->minor_radius, TK_LINEAR_PRECISION);
    TK_MAKE_SURF(new Geom_ToroidalSurface(gp_Ax3(ax), sf->major_radius, sf->minor_radius))
}

TK_ERROR_t TK_SPUN_create(const TK_SPUN_sf_s* sf, TK_ENTITY_t* out) {
    if (!sf || !out) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "sf or out null");
    *out = 0;
    TK_ERROR_t err;
    Entity* prof = get_curve(sf->profile, err);
    if (!prof) return err;
    if (!finite(sf->axis.location) || !finite(sf->axis.axis))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "axis not finite");
    if (vec(sf->axis.axis).Magnitude() <= TK_LINEAR_PRECISION)
        return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "axis of length %g", vec(sf->axis.axis).Magnitude());
    // The surface gets its own copy of the profile, so a later in-place change such as
    // TK_BCURVE_reparameterise on the profile entity does not reach it.
    Handle(Geom_Curve) c = Handle(Geom_Curve)::DownCast(prof->curve->Copy());
    // Bounds kept beside the curve in the entity would be lost otherwise, and the whole underlying
    // curve would be spun. The trimmed profile also bounds the surface's v range.
    if (prof->bounded) c = new Geom_TrimmedCurve(c, prof->t0, prof->t1);
    TK_MAKE_SURF(new Geom_SurfaceOfRevolution(c, gp_Ax1(pnt(sf->axis.location), gp_Dir(vec(sf->axis.axis)))))
}

TK_ERROR_t TK_BSURF_create(const TK_BSURF_sf_s* sf, TK_ENTITY_t* out) {
    if (!sf || !out) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "sf or out null");
    *out = 0;
    if (!sf->vertex) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "sf->vertex null");
    const int pu = sf->u_degree, pv = sf->v_degree, nu = sf->n_u_vertices, nv = sf->n_v_vertices, d = sf->vertex_dim;
    if (pu < 1 || pv < 1 || pu > 25 || pv > 25)
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "degrees %d, %d outside [1, 25]", pu, pv);
    // Tests the dimension and its agreement with the rational flag in one condition; the curve
    // version does it in two steps.
    if ((d != 3 && d != 4) || ((d == 4) != (sf->is_rational != 0)))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "vertex dimension %d does not match rational %d", d,
                             sf->is_rational);
    if (nu < pu + 1 || nv < pv + 1)
        return RDEBUG_REFUSE(TK_ERROR_too_few_vertices, __func__, "%d x %d vertices for degrees %d, %d", nu, nv, pu,
                             pv);
    TK_ERROR_t err;
    // Each direction is checked as if it were a curve of its own, with its own degree, vertex
    // count and periodic flag.
    if (!check_knots(pu, nu, sf->is_u_periodic != 0, sf->n_u_knots, sf->u_knot_mult, sf->u_knot, err)) return err;
    if (!check_knots(pv, nv, sf->is_v_periodic != 0, sf->n_v_knots, sf->v_knot_mult, sf->v_knot, err)) return err;
    TColgp_Array2OfPnt poles(1, nu, 1, nv);
    TColStd_Array2OfReal weights(1, nu, 1, nv);
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            // The u index runs fastest in the caller's array. With nu = 4 and d = 3, vertex (1, 2)
            // starts at value (2 * 4 + 1) * 3 = 27.
            const double* v = sf->vertex + (static_cast<std::size_t>(j) * nu + i) * d;
            double w = d == 4 ? v[3] : 1.0;
            // The weight is tested along with the coordinates, ahead of the division that turns
            // homogeneous values into a position.
            if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]) || !std::isfinite(w) || w <= 0)
                return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "vertex (%d, %d) not finite or of weight %g", i, j,
                                     w);
            poles(i + 1, j + 1) = gp_Pnt(v[0] / w, v[1] / w, v[2] / w);
            weights(i + 1, j + 1) = w;
        }
    TColStd_Array1OfReal uk(1, sf->n_u_knots), vk(1, sf->n_v_knots);
    TColStd_Array1OfInteger um(1, sf->n_u_knots), vm(1, sf->n_v_knots);
    for (int i = 0; i < sf->n_u_knots; ++i) {
        uk(i + 1) = sf->u_knot[i];
        um(i + 1) = sf->u_knot_mult[i];
    }
    for (int i = 0; i < sf->n_v_knots; ++i) {
        vk(i + 1) = sf->v_knot[i];
        vm(i + 1) = sf->v_knot_mult[i];
    }
    // The weights are passed in any case; for a surface that is not rational they are all 1.
    TK_MAKE_SURF(
        new Geom_BSplineSurface(poles, weights, uk, vk, um, vm, pu, pv, sf->is_u_periodic != 0, sf->is_v_periodic != 0))
}

// Works in place: the tag keeps naming the entity while its surface, and possibly its class, are
// replaced. The replacement comes last, so a refusal leaves the entity as it was.
TK_ERROR_t TK_SURF_offset(TK_ENTITY_t surface, double distance) {
    TK_ERROR_t err;
    Entity* e = get_surface(surface, err);
    if (!e) return err;
    if (!std::isfinite(distance))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "distance %g not finite", distance);
    if (e->owner_body)
        return RDEBUG_REFUSE(TK_ERROR_attached_geometry, __func__, "entity is geometry of body %d", e->owner_body);
    // A negligible distance is a success that changes nothing. It comes after the ownership test,
    // so geometry of a body is refused even for a distance of zero.
    if (std::fabs(distance) <= TK_LINEAR_PRECISION) return TK_ERROR_no_errors;
    TK_GUARD_BEGIN
    // An offset collapses where it reaches a centre of curvature: 1 - d k <= 0
    // for a principal curvature k (signed towards the normal). Analytic
    // surfaces are checked where their curvature is largest.
    if (e->cls == TK_CLASS_cyl || e->cls == TK_CLASS_sphere || e->cls == TK_CLASS_torus || e->cls == TK_CLASS_cone) {
        double u0, u1, v0, v1;
        surface_uvbox(e->surface, u0, u1, v0, v1);
        // These four are surfaces of revolution, so their curvature does not vary with u and one u
        // value is enough.
        std::vector<gp_Pnt2d> probes = {gp_Pnt2d(u0, 0.0)};
        // On a torus, v = 0 is the outer equator and v = pi the inner one. With radii 10 and 3 the
        // curvature around the axis is 1/13 outside but 1/7 inside, so both have to be probed.
        if (e->cls == TK_CLASS_torus) probes.push_back(gp_Pnt2d(u0, M_PI));
        for (const gp_Pnt2d& q : probes) {
            GeomLProp_SLProps props(e->surface, q.X(), q.Y(), 2, kLocalTolerance);
            // At a point such as the apex of a cone there is no curvature to test, so the probe is
            // passed over.
            if (!props.IsCurvatureDefined()) continue;
            // Example: a sphere of radius 5 with its normal outwards has curvature -0.2. An offset
            // of -5 gives 1 - 1 = 0 and is refused; -4 leaves 0.2 and passes.
            for (double k : {props.MaxCurvature(), props.MinCurvature()})
                if (1.0 - distance * k <= kRoundoff)
                    return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__,
                                         "offset %g reaches a centre of curvature (curvature %g)", distance, k);
        }
    }
    Handle(Geom_OffsetSurface) off = new Geom_OffsetSurface(e->surface, distance);
    // Analytic surfaces offset into the same class (a cylinder of the offset radius).
    Handle(Geom_Surface) simple = off->Surface();
    // Null means that OpenCASCADE has no simpler surface equal to this offset.
    if (simple.IsNull()) {
        // Offsetting a cylinder, sphere, torus or cone through its axis gives nothing.
        if (e->cls == TK_CLASS_cyl || e->cls == TK_CLASS_sphere || e->cls == TK_CLASS_torus || e->cls == TK_CLASS_cone)
            return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "offset %g collapses surface %d onto its axis",
                                 distance, surface);
        // For the remaining classes, a B-surface for instance, the offset surface itself becomes
        // the entity's geometry.
        simple = off;
    }
    e->surface = simple;
    // Must follow the change of surface: a B-surface kept as an offset is no longer of its old
    // class, and the ask functions choose their cast by cls.
    e->cls = surface_class(simple);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_PLANE_ask(TK_ENTITY_t plane, TK_PLANE_sf_s* sf) {
    TK_ERROR_t err;
    Entity* e = ask_standard_form(plane, TK_CLASS_plane, sf, err);
    if (!e) return err;
    sf->basis_set = basis_of(surf_as<Geom_Plane>(e->surface)->Position().Ax2());
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_CYL_ask(TK_ENTITY_t cyl, TK_CYL_sf_s* sf) {
    TK_ERROR_t err;
    Entity* e = ask_standard_form(cyl, TK_CLASS_cyl, sf, err);
    if (!e) return err;
    Handle(Geom_CylindricalSurface) s = surf_as<Geom_CylindricalSurface>(e->surface);
    sf->basis_set = basis_of(s->Position().Ax2());
    sf->radius = s->Radius();
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_CONE_ask(TK_ENTITY_t cone, TK_CONE_sf_s* sf) {
    TK_ERROR_t err;
    Entity* e = ask_standard_form(cone, TK_CLASS_cone, sf, err);
    if (!e) return err;
    Handle(Geom_ConicalSurface) s = surf_as<Geom_ConicalSurface>(e->surface);
    sf->basis_set = basis_of(s->Position().Ax2());
    // The radius at the location, matching what TK_CONE_create takes, not one at some other height
    // of the cone.
    sf->radius = s->RefRadius();
    sf->semi_angle = s->SemiAngle();
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_SPHERE_ask(TK_ENTITY_t sphere, TK_SPHERE_sf_s* sf) {
    TK_ERROR_t err;
    Entity* e = ask_standard_form(sphere, TK_CLASS_sphere, sf, err);
    if (!e) return err;
    Handle(Geom_SphericalSurface) s = surf_as<Geom_SphericalSurface>(e->surface);
    sf->basis_set = basis_of(s->Position().Ax2());
    sf->radius = s->Radius();
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_TORUS_ask(TK_ENTITY_t torus, TK_TORUS_sf_s* sf) {
    TK_ERROR_t err;
    Entity* e = ask_standard_form(torus, TK_CLASS_torus, sf, err);
    if (!e) return err;
    Handle(Geom_ToroidalSurface) s = surf_as<Geom_ToroidalSurface>(e->surface);
    sf->basis_set = basis_of(s->Position().Ax2());
    sf->major_radius = s->MajorRadius();
    sf->minor_radius = s->MinorRadius();
    return TK_ERROR_no_errors;
}

// Not a pure query: each successful call adds a new curve entity for the profile, so repeated
// calls yield a different tag each time.
TK_ERROR_t TK_SPUN_ask(TK_ENTITY_t spun, TK_SPUN_sf_s* sf) {
    TK_ERROR_t err;
    Entity* e = ask_standard_form(spun, TK_CLASS_spun, sf, err);
    if (!e) return err;
    TK_GUARD_BEGIN
    Handle(Geom_SurfaceOfRevolution) s = surf_as<Geom_SurfaceOfRevolution>(e->surface);
    gp_Ax1 a = s->Axis();
    sf->axis.location = tkv(a.Location());
    sf->axis.axis = tkv(a.Direction().XYZ());
    // A copy, so that changing the returned profile cannot alter the surface behind its back.
    sf->profile = add_curve(Handle(Geom_Curve)::DownCast(s->BasisCurve()->Copy()));
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

// Like TK_SPUN_ask this adds an entity on each successful call, here a copy of the underlying
// surface.
TK_ERROR_t TK_OFFSET_ask(TK_ENTITY_t offset, TK_OFFSET_sf_s* sf) {
    TK_ERROR_t err;
    Entity* e = ask_standard_form(offset, TK_CLASS_offset, sf, err);
    if (!e) return err;
    TK_GUARD_BEGIN
    Handle(Geom_OffsetSurface) s = surf_as<Geom_OffsetSurface>(e->surface);
    sf->offset_distance = s->Offset();
    sf->underlying_surface = add_surface(Handle(Geom_Surface)::DownCast(s->BasisSurface()->Copy()));
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

// --- curve evaluation ------------------------------------------------------------

static bool curve_periodic(const Entity& e) { return !e.bounded && e.curve->IsPeriodic(); }

// Parameters may run past a bounded end only by a rounding margin.
static bool in_curve_range(const Entity& e, double t) {
    // A whole periodic curve takes any parameter, as it repeats itself.
    if (curve_periodic(e)) return true;
    // A bounded piece of a periodic curve may run on through the seam
    // (TK_CURVE_make_trimmed): its own interval counts as well.
    if (e.bounded && e.curve->IsPeriodic()) {
        // Example: an arc of a circle from 3 pi/2 to 5 pi/2 may be asked at t = 7, which lies in
        // [4.71, 7.85] although the circle's own range ends at 6.28.
        const double m = kRelativeMargin * std::max(1.0, e.t1 - e.t0);
        if (t >= e.t0 - m && t <= e.t1 + m) return true;
    }
    // The range tested here is that of the stored curve and not t0 to t1, so a bounded entity also
    // accepts parameters outside its piece if the curve reaches there.
    double f = e.curve->FirstParameter(), l = e.curve->LastParameter();
    // Capping the length at TK_SIZE_BOX keeps the margin sensible for a line, whose range is
    // practically infinite, and the floor of 1 keeps it from vanishing on very short ranges.
    double margin = kRelativeMargin * std::max(1.0, std::min(TK_SIZE_BOX, l - f));
    return t >= f - margin && t <= l + margin;
}

// The caller's array must hold n_derivs + 1 entries: the position, then the derivatives in rising
// order. With an unusable n_derivs nothing is written to it.
TK_ERROR_t TK_CURVE_eval(TK_ENTITY_t curve, double t, int n_derivs, TK_VECTOR_s p[]) {
    if (!p) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "p null");
    // Only a valid request says how many entries the caller's array holds.
    if (n_derivs >= 0 && n_derivs <= 3)
        for (int k = 0; k <= n_derivs; ++k) p[k] = TK_VECTOR_s{};
    TK_ERROR_t err;
    Entity* e = get_curve(curve, err);
    if (!e) return err;
    if (!std::isfinite(t) || n_derivs < 0 || n_derivs > 3)
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "parameter %g or %d derivatives outside [0, 3]", t,
                             n_derivs);
    if (!in_curve_range(*e, t))
        return RDEBUG_REFUSE(TK_ERROR_outside_range, __func__, "parameter %g outside [%g, %g]", t,
                             e->curve->FirstParameter(), e->curve->LastParameter());
    TK_GUARD_BEGIN
    gp_Pnt q;
    gp_Vec d1, d2, d3;
    // Evaluates just as many derivatives as were asked for. The default branch stands for 3, since
    // the count has been tested above.
    switch (n_derivs) {
    case 0: e->curve->D0(t, q); break;
    case 1: e->curve->D1(t, q, d1); break;
    case 2: e->curve->D2(t, q, d1, d2); break;
    default: e->curve->D3(t, q, d1, d2, d3); break;
    }
    p[0] = tkv(q);
    if (n_derivs >= 1) p[1] = tkv(d1);
    if (n_derivs >= 2) p[2] = tkv(d2);
    if (n_derivs >= 3) p[3] = tkv(d3);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_CURVE_ask_interval(TK_ENTITY_t curve, TK_INTERVAL_s* interval) {
    if (!interval) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "interval null");
    *interval = TK_INTERVAL_s{};
    TK_ERROR_t err;
    Entity* e = get_curve(curve, err);
    if (!e) return err;
    curve_interval(*e, interval->value[0], interval->value[1]);
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_CURVE_ask_param(TK_ENTITY_t curve, TK_CURVE_param_s* param) {
    if (!param) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "param null");
    *param = TK_CURVE_param_s{};
    TK_ERROR_t err;
    Entity* e = get_curve(curve, err);
    if (!e) return err;
    curve_interval(*e, param->interval.value[0], param->interval.value[1]);
    // Whether an end is infinite is asked of the stored curve, because a bounded entity has finite
    // ends even on an infinite line.
    param->bound[0] = (!e->bounded && Precision::IsInfinite(e->curve->FirstParameter())) ? TK_PARAM_bound_infinite
                                                                                         : TK_PARAM_bound_finite;
    param->bound[1] = (!e->bounded && Precision::IsInfinite(e->curve->LastParameter())) ? TK_PARAM_bound_infinite
                                                                                        : TK_PARAM_bound_finite;
    // Periodic is asked first because such a curve is closed too. Closed alone means that the ends
    // meet without the parameter running on, as in a clamped B-curve that returns to its start. A
    // bounded piece is reported as neither.
    if (curve_periodic(*e))
        param->periodic = TK_PARAM_periodic_yes;
    else if (!e->bounded && e->curve->IsClosed())
        param->periodic = TK_PARAM_periodic_closed;
    else
        param->periodic = TK_PARAM_periodic_no;
    return TK_ERROR_no_errors;
}

// A null interval means the whole interval of the entity. bounds_used is optional and tells the
// caller which limits were applied.
TK_ERROR_t TK_CURVE_find_length(TK_ENTITY_t curve, const TK_INTERVAL_s* interval, double* length,
                                TK_INTERVAL_s* bounds_used) {
    if (!length) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "length null");
    *length = 0;
    if (bounds_used) *bounds_used = TK_INTERVAL_s{};
    TK_ERROR_t err;
    Entity* e = get_curve(curve, err);
    if (!e) return err;
    double t0, t1;
    if (interval) {
        t0 = interval->value[0];
        t1 = interval->value[1];
        // Equal ends are allowed and describe a stretch of no length; a reversed interval is
        // refused, not swapped.
        if (!std::isfinite(t0) || !std::isfinite(t1) || t1 < t0)
            return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "interval [%g, %g] reversed or not finite", t0, t1);
        if (!in_curve_range(*e, t0) || !in_curve_range(*e, t1))
            return RDEBUG_REFUSE(TK_ERROR_outside_range, __func__, "interval [%g, %g] outside [%g, %g]", t0, t1,
                                 e->curve->FirstParameter(), e->curve->LastParameter());
    } else {
        curve_interval(*e, t0, t1);
    }
    TK_GUARD_BEGIN
    GeomAdaptor_Curve a(e->curve);
    *length = GCPnts_AbscissaPoint::Length(a, t0, t1, kLocalTolerance);
    // Written after the length has been computed, so a failed call leaves it cleared.
    if (bounds_used) *bounds_used = TK_INTERVAL_s{{t0, t1}};
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_CURVE_parameterise_vector(TK_ENTITY_t curve, const TK_VECTOR_s* position, double* t) {
    if (!position || !t) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "position or t null");
    *t = 0;
    TK_ERROR_t err;
    Entity* e = get_curve(curve, err);
    if (!e) return err;
    if (!finite(*position)) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "position not finite");
    TK_GUARD_BEGIN
    double t0, t1;
    // Limits the search to the entity's own piece, so the parameter is not sought on parts of the
    // curve outside it.
    curve_interval(*e, t0, t1);
    gp_Pnt proj;
    // The distance that Project returns is not used: a position away from the curve is no error
    // and gets the parameter of the point found for it. The final argument turns off the
    // adjustment to the curve's ends.
    ShapeAnalysis_Curve().Project(e->curve, pnt(*position), kLocalTolerance, proj, *t, t0, t1, Standard_False);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

// Both parameterisations are the same here, so the value passes through unchanged once it is known
// to be finite and in range.
TK_ERROR_t TK_CURVE_convert_parm_to_ki(TK_ENTITY_t curve, double t, double* ki) {
    if (!ki) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "ki null");
    *ki = 0;
    TK_ERROR_t err;
    Entity* e = get_curve(curve, err);
    if (!e) return err;
    if (!std::isfinite(t)) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "parameter %g not finite", t);
    if (!in_curve_range(*e, t))
        return RDEBUG_REFUSE(TK_ERROR_outside_range, __func__, "parameter %g outside [%g, %g]", t,
                             e->curve->FirstParameter(), e->curve->LastParameter());
    *ki = t;
    return TK_ERROR_no_errors;
}

// --- surface evaluation ------------------------------------------------------------

TK_ERROR_t TK_SURF_eval(TK_ENTITY_t surface, TK_UV_s uv, int n_u_derivs, int n_v_derivs, TK_VECTOR_s p[]) {
    if (!p) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "p null");
    // The array is cleared when both counts are valid, since their product is what tells its size.
    if (n_u_derivs >= 0 && n_v_derivs >= 0 && n_u_derivs <= 3 && n_v_derivs <= 3)
        for (int k = 0; k < (n_u_derivs + 1) * (n_v_derivs + 1); ++k) p[k] = TK_VECTOR_s{};
    TK_ERROR_t err;
    Entity* e = get_surface(surface, err);
    if (!e) return err;
    if (!std::isfinite(uv.param[0]) || !std::isfinite(uv.param[1]))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "uv (%g, %g) not finite", uv.param[0], uv.param[1]);
    if (n_u_derivs < 0 || n_v_derivs < 0 || n_u_derivs > 3 || n_v_derivs > 3)
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "derivatives %d, %d outside [0, 3]", n_u_derivs, n_v_derivs);
    TK_GUARD_BEGIN
    const double u = uv.param[0], v = uv.param[1];
    // Room for the largest request, 4 x 4 entries with derivatives 0 to 3 in each direction.
    gp_Vec all[16];
    // B-spline surfaces can be answered in one evaluation; where this returns false, each entry is
    // evaluated on its own below.
    if (BSplineSurfaceDerivatives(e->surface, u, v, n_u_derivs, n_v_derivs, all)) {
        for (int k = 0; k < (n_u_derivs + 1) * (n_v_derivs + 1); ++k) p[k] = tkv(all[k]);
        return TK_ERROR_no_errors;
    }
    for (int j = 0; j <= n_v_derivs; ++j)
        for (int i = 0; i <= n_u_derivs; ++i) {
            // The u order runs fastest. With one derivative each way, p holds the position, the u
            // derivative, the v derivative and the mixed one, in that order.
            TK_VECTOR_s& out = p[j * (n_u_derivs + 1) + i];
            // DN needs a total order of at least 1, so the position has to come from Value.
            if (i == 0 && j == 0)
                out = tkv(e->surface->Value(u, v));
            else
                out = tkv(e->surface->DN(u, v, i, j));
        }
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_SURF_eval_with_normal(TK_ENTITY_t surface, TK_UV_s uv, int n_u_derivs, int n_v_derivs, TK_VECTOR_s p[],
                                    TK_VECTOR_s* normal) {
    if (!normal) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "normal null");
    *normal = TK_VECTOR_s{};
    // Checks all the arguments too, so the entity found next is known to be a surface. If the
    // normal then fails, p already holds valid derivatives.
    if (TK_ERROR_t err = TK_SURF_eval(surface, uv, n_u_derivs, n_v_derivs, p)) return err;
    Entity* e = find(surface);
    TK_GUARD_BEGIN
    if (n_u_derivs >= 1 && n_v_derivs >= 1) {
        // The first derivatives are at hand: at a regular point the normal is
        // their cross product, which the estimate below would find by
        // evaluating the point and both derivatives again. Where the point may
        // be singular the estimate decides.
        const TK_VECTOR_s& du = p[1];
        // The first v derivative opens the second row of p, so its place depends on the u count:
        // p[2] for one u derivative, p[3] for two.
        const TK_VECTOR_s& dv = p[n_u_derivs + 1];
        gp_XYZ regular;
        if (regular_normal(gp_Vec(du.coord[0], du.coord[1], du.coord[2]), gp_Vec(dv.coord[0], dv.coord[1], dv.coord[2]),
                           regular)) {
            *normal = tkv(regular);
            return TK_ERROR_no_errors;
        }
    }
    gp_Dir n;
    // Status 0: normal from the derivatives; 1: estimated at a singular point; more: none.
    int status = GeomLib::NormEstim(e->surface, gp_Pnt2d(uv.param[0], uv.param[1]), kLocalTolerance, n);
    if (status > 1)
        return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "no normal at (%g, %g) (estimate status %d)", uv.param[0],
                             uv.param[1], status);
    // The sign of a normal estimated at a singular point is not to be relied on, while one from
    // the derivatives already points the right way.
    if (status == 1) orient_singular_normal(e->surface, uv.param[0], uv.param[1], n);
    *normal = tkv(n.XYZ());
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_SURF_parameterise_vector(TK_ENTITY_t surface, const TK_VECTOR_s* position, TK_UV_s* uv) {
    if (!position || !uv) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "position or uv null");
    *uv = TK_UV_s{};
    TK_ERROR_t err;
    Entity* e = get_surface(surface, err);
    if (!e) return err;
    if (!finite(*position)) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "position not finite");
    TK_GUARD_BEGIN
    const gp_Pnt2d q = surface_uv(*e, pnt(*position));
    uv->param[0] = q.X();
    uv->param[1] = q.Y();
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_SURF_ask_uvbox(TK_ENTITY_t surface, TK_UVBOX_s* uvbox) {
    if (!uvbox) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "uvbox null");
    *uvbox = TK_UVBOX_s{};
    TK_ERROR_t err;
    Entity* e = get_surface(surface, err);
    if (!e) return err;
    double u0, u1, v0, v1;
    // surface_uvbox gives both u limits and then both v limits, but the box is stored as its low
    // corner followed by its high corner; hence the change of order in the next statement.
    surface_uvbox(e->surface, u0, u1, v0, v1);
    *uvbox = TK_UVBOX_s{{u0, v0, u1, v1}};
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_SURF_ask_params(TK_ENTITY_t surface, TK_SURF_params_s* params) {
    if (!params) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "params null");
    *params = TK_SURF_params_s{};
    TK_ERROR_t err;
    Entity* e = get_surface(surface, err);
    if (!e) return err;
    TK_GUARD_BEGIN
    const Handle(Geom_Surface)& s = e->surface;
    // Two sets of limits are kept: raw, straight from the surface, decides which bounds are
    // infinite, and b from surface_uvbox is the range reported and sampled.
    double raw[4];
    s->Bounds(raw[0], raw[1], raw[2], raw[3]);
    double b[4];
    surface_uvbox(s, b[0], b[1], b[2], b[3]);
    params->range[0] = TK_INTERVAL_s{{b[0], b[1]}};
    params->range[1] = TK_INTERVAL_s{{b[2], b[3]}};
    // Periodic outranks closed, since a periodic direction is closed as well.
    params->periodic[0] = s->IsUPeriodic() ? TK_PARAM_periodic_yes
                                           : (s->IsUClosed() ? TK_PARAM_periodic_closed : TK_PARAM_periodic_no);
    params->periodic[1] = s->IsVPeriodic() ? TK_PARAM_periodic_yes
                                           : (s->IsVClosed() ? TK_PARAM_periodic_closed : TK_PARAM_periodic_no);
    for (int dir = 0; dir < 2; ++dir)
        for (int end = 0; end < 2; ++end) {
            // raw holds the u limits and then the v limits: dir = 1 and end = 0 pick raw[2], the
            // lower v bound.
            const double value = raw[dir * 2 + end];
            if (Precision::IsInfinite(value)) {
                params->bound[dir][end] = TK_PARAM_bound_infinite;
                continue;
            }
            // A bound whose iso-parameter line has no length is degenerate (a pole).
            const double lo = b[(1 - dir) * 2], hi = b[(1 - dir) * 2 + 1];
            gp_Pnt first;
            double spread = 0;
            for (int k = 0; k <= 8; ++k) {
                double w = lo + (hi - lo) * k / 8.0;
                gp_Pnt q = dir == 0 ? s->Value(value, w) : s->Value(w, value);
                if (k == 0)
                    first = q;
                else
                    spread = std::max(spread, q.Distance(first));
            }
            params->bound[dir][end] = spread <= TK_LINEAR_PRECISION ? TK_PARAM_bound_degenerate : TK_PARAM_bound_finite;
        }
    return TK_ERROR_no_errors;
    TK_GUARD_END
}
