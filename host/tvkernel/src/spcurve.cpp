// SP-curves: curves given by a parameter-space B-curve on a surface,
// evaluated exactly as S(u(t), v(t)) through the chain rule.
#include "internal.h"

#include <Geom2d_BSplineCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Curve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Vec2d.hxx>

using namespace tk;

namespace tk {

// A curve lying on a surface along a parameter-space curve.
class SPCurve : public Geom_Curve {
public:
    // Both handles are kept as given, not copied, and Reverse and Transform change what they point
    // to. Pass geometry that nothing else relies on; TK_SPCURVE_create passes a copied surface and
    // a newly built curve.
    SPCurve(const Handle(Geom_Surface) & s, const Handle(Geom2d_Curve) & c) : m_surface(s), m_curve(c) {}

    const Handle(Geom_Surface) & Surface() const { return m_surface; }
    const Handle(Geom2d_Curve) & Curve2d() const { return m_curve; }

    // Only the parameter curve is turned round, in place; the surface stays, so the same points
    // are met in the opposite order. For a B-spline over [2, 5] the point at 3 is then found at 2
    // + 5 - 3 = 4, which is what ReversedParameter gives.
    void Reverse() override { m_curve->Reverse(); }
    Standard_Real ReversedParameter(const Standard_Real u) const override { return m_curve->ReversedParameter(u); }
    Standard_Real FirstParameter() const override { return m_curve->FirstParameter(); }
    Standard_Real LastParameter() const override { return m_curve->LastParameter(); }
    // Closure is judged between end points in space, not in the uv plane: a parameter curve
    // running from u = 0 to u = 2π at constant v on a cylinder is open in uv but closed here.
    Standard_Boolean IsClosed() const override {
        return Value(FirstParameter()).Distance(Value(LastParameter())) <= TK_LINEAR_PRECISION;
    }
    Standard_Boolean IsPeriodic() const override { return m_curve->IsPeriodic(); }
    Standard_Real Period() const override { return m_curve->Period(); }
    // GeomAbs_Shape runs from C0 up to CN, so the smaller value is the weaker of the two: a C2
    // parameter curve on a C1 surface is reported as C1.
    GeomAbs_Shape Continuity() const override { return std::min(m_curve->Continuity(), m_surface->Continuity()); }
    // The nth derivative by the chain rule uses derivatives up to order n of the curve and of the
    // surface in both directions, so all three must have them.
    Standard_Boolean IsCN(const Standard_Integer n) const override {
        return m_curve->IsCN(n) && m_surface->IsCNu(n) && m_surface->IsCNv(n);
    }

    void D0(const Standard_Real t, gp_Pnt& p) const override {
        gp_Pnt2d uv = m_curve->Value(t);
        m_surface->D0(uv.X(), uv.Y(), p);
    }
    // The tangent is Su u' + Sv v'. It vanishes where the parameter curve stops (u' = v' = 0),
    // even if the surface is regular there.
    void D1(const Standard_Real t, gp_Pnt& p, gp_Vec& v1) const override {
        gp_Pnt2d uv;
        gp_Vec2d d1;
        m_curve->D1(t, uv, d1);
        gp_Vec su, sv;
        m_surface->D1(uv.X(), uv.Y(), p, su, sv);
        v1 = su * d1.X() + sv * d1.Y();
    }
    // The mixed term counts twice, since Suv and Svu are equal. For S = (u, v, uv) with u = v = t,
    // a = b = 1 and Suv = (0, 0, 1) give v2 = (0, 0, 2), the second derivative of z = t².
    void D2(const Standard_Real t, gp_Pnt& p, gp_Vec& v1, gp_Vec& v2) const override {
        gp_Pnt2d uv;
        gp_Vec2d d1, d2;
        m_curve->D2(t, uv, d1, d2);
        gp_Vec su, sv, suu, svv, suv;
        m_surface->D2(uv.X(), uv.Y(), p, su, sv, suu, svv, suv);
        const double a = d1.X(), b = d1.Y();
        v1 = su * a + sv * b;
        v2 = suu * (a * a) + suv * (2 * a * b) + svv * (b * b) + su * d2.X() + sv * d2.Y();
    }
    // As a check of the mixed term, S = (u, v, uv) with u = t, v = t² has z = t³: a = 1, a2 = 0,
    // b2 = 2 give suv * 3 * (1 * 2 + 0), so z''' = 6.
    void D3(const Standard_Real t, gp_Pnt& p, gp_Vec& v1, gp_Vec& v2, gp_Vec& v3) const override {
        gp_Pnt2d uv;
        gp_Vec2d d1, d2, d3;
        m_curve->D3(t, uv, d1, d2, d3);
        gp_Vec su, sv, suu, svv, suv, suuu, svvv, suuv, suvv;
        m_surface->D3(uv.X(), uv.Y(), p, su, sv, suu, svv, suv, suuu, svvv, suuv, suvv);
        const double a = d1.X(), b = d1.Y(), a2 = d2.X(), b2 = d2.Y();
        v1 = su * a + sv * b;
        v2 = suu * (a * a) + suv * (2 * a * b) + svv * (b * b) + su * a2 + sv * b2;
        // Third derivative of S(u(t), v(t)).
        v3 = suuu * (a * a * a) + suuv * (3 * a * a * b) + suvv * (3 * a * b * b) + svvv * (b * b * b) +
             suu * (3 * a * a2) + suv * (3 * (a * b2 + a2 * b)) + svv * (3 * b * b2) + su * d3.X() + sv * d3.Y();
    }
    // D3 yields all three orders at once and the one asked for is picked. Order 0 is refused too,
    // as it would be a point and not a derivative.
    gp_Vec DN(const Standard_Real t, const Standard_Integer n) const override {
        gp_Pnt p;
        gp_Vec v1, v2, v3;
        if (n < 1 || n > 3) throw Standard_RangeError("SPCurve::DN: order 1 to 3");
        D3(t, p, v1, v2, v3);
        return n == 1 ? v1 : (n == 2 ? v2 : v3);
    }
    void Transform(const gp_Trsf& t) override { m_surface->Transform(t); }
    // Both parts are copied deeply; with shared handles, reversing or transforming the copy would
    // alter this curve as well.
    Handle(Geom_Geometry) Copy() const override {
        return new SPCurve(Handle(Geom_Surface)::DownCast(m_surface->Copy()),
                           Handle(Geom2d_Curve)::DownCast(m_curve->Copy()));
    }

    // The type information lets is_spcurve and the DownCast in TK_SPCURVE_ask recognise this class
    // among other Geom_Curve objects.
    DEFINE_STANDARD_RTTI_INLINE(SPCurve, Geom_Curve)

private:
    Handle(Geom_Surface) m_surface;
    Handle(Geom2d_Curve) m_curve;
};

// The handle is dereferenced at once, so it must not be null.
bool is_spcurve(const Handle(Geom_Curve) & c) { return c->IsKind(STANDARD_TYPE(SPCurve)); }

}  // namespace tk

// Flattens the 3D B-curve into a 2D one pole by pole and pairs it with a copy of the surface. The
// tag is written last, so a refusal after the null check leaves *spcurve at 0.
TK_ERROR_t TK_SPCURVE_create(const TK_SPCURVE_sf_s* sf, TK_ENTITY_t* spcurve) {
    if (!sf || !spcurve) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "sf or spcurve null");
    *spcurve = 0;
    TK_ERROR_t err;
    Entity* s = get_surface(sf->surface, err);
    if (!s) return err;
    Entity* c = get_class(sf->b_curve, TK_CLASS_bcurve, err);
    if (!c) return err;
    Handle(Geom_BSplineCurve) b = Handle(Geom_BSplineCurve)::DownCast(c->curve);
    if (b.IsNull()) return RDEBUG_REFUSE(TK_ERROR_unsupported, __func__, "curve %d is no B-curve", sf->b_curve);
    TK_GUARD_BEGIN
    // The B-curve's x and y are the surface parameters; it must lie in z = 0.
    const int n = b->NbPoles();
    TColgp_Array1OfPnt2d poles(1, n);
    TColStd_Array1OfReal weights(1, n);
    for (int i = 1; i <= n; ++i) {
        gp_Pnt q = b->Pole(i);
        // Testing the poles is enough: with positive weights the curve stays within their convex
        // hull. A z within the precision is dropped.
        if (std::fabs(q.Z()) > TK_LINEAR_PRECISION)
            return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "B-curve vertex off the uv plane (z %g)", q.Z());
        poles(i) = gp_Pnt2d(q.X(), q.Y());
        weights(i) = b->Weight(i);
    }
    TColStd_Array1OfReal knots(1, b->NbKnots());
    TColStd_Array1OfInteger mults(1, b->NbKnots());
    b->Knots(knots);
    b->Multiplicities(mults);
    // Knots, multiplicities, degree and periodicity carry over unchanged, so a parameter t means
    // the same place on the SP-curve as on the B-curve given.
    Handle(Geom2d_BSplineCurve)
        pc = new Geom2d_BSplineCurve(poles, weights, knots, mults, b->Degree(), b->IsPeriodic());
    Entity e;
    e.cls = TK_CLASS_spcurve;
    // The copy keeps the caller's surface entity still when the SP-curve is transformed, because
    // Transform moves the surface it holds.
    e.curve = new SPCurve(Handle(Geom_Surface)::DownCast(s->surface->Copy()), pc);
    *spcurve = new_tag(std::move(e));
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

// Reverses the conversion done by TK_SPCURVE_create, handing out new geometry and not the tags
// that were passed there.
TK_ERROR_t TK_SPCURVE_ask(TK_ENTITY_t spcurve, TK_SPCURVE_sf_s* sf) {
    if (!sf) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "sf null");
    // Cleared first, so that a refused call leaves no stale tags in sf.
    sf->surface = sf->b_curve = 0;
    TK_ERROR_t err;
    Entity* e = get_class(spcurve, TK_CLASS_spcurve, err);
    if (!e) return err;
    TK_GUARD_BEGIN
    Handle(SPCurve) c = Handle(SPCurve)::DownCast(e->curve);
    // SPCurve accepts any Geom2d_Curve, while only a B-spline can be given back as a B-curve; for
    // another kind the cast is null.
    Handle(Geom2d_BSplineCurve) pc = Handle(Geom2d_BSplineCurve)::DownCast(c->Curve2d());
    if (pc.IsNull()) return RDEBUG_REFUSE(TK_ERROR_unsupported, __func__, "no parameter curve of %d", spcurve);
    const int n = pc->NbPoles();
    TColgp_Array1OfPnt poles(1, n);
    TColStd_Array1OfReal weights(1, n);
    for (int i = 1; i <= n; ++i) {
        // The poles are lifted to z = 0 exactly, so the resulting B-curve meets the plane test of
        // TK_SPCURVE_create and can be used there again.
        poles(i) = gp_Pnt(pc->Pole(i).X(), pc->Pole(i).Y(), 0.0);
        weights(i) = pc->Weight(i);
    }
    TColStd_Array1OfReal knots(1, pc->NbKnots());
    TColStd_Array1OfInteger mults(1, pc->NbKnots());
    pc->Knots(knots);
    pc->Multiplicities(mults);
    Handle(Geom_BSplineCurve) b = new Geom_BSplineCurve(poles, weights, knots, mults, pc->Degree(), pc->IsPeriodic());
    // Without the copy, a later change to the returned surface would also move the SP-curve that
    // lies on it.
    sf->surface = add_surface(Handle(Geom_Surface)::DownCast(c->Surface()->Copy()));
    sf->b_curve = add_curve(b);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}
