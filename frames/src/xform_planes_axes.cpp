// Frames on the planes and axes of faces, curves and datums: along the axis of
// an axial face across a planar face, and on the plane in which a dimension
// between one or two pieces of geometry is measured. The geometry is classified
// by the constraint utilities (figurutil/classify.h).
#include "frames/xform_planes_axes.h"

#include <memory>
#include <optional>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "calculus/evaluator.h"
#include "core/entity_types.h"
#include "core/es_csys.h"
#include "core/es_daxis.h"
#include "core/es_dplane.h"
#include "core/es_point.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/kernel_edge_curve.h"
#include "docutools/solid.h"
#include "figurutil/classify.h"
#include "figurutil/constraint.h"
#include "instances/occ.h"
#include "notes/centerlines.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "frame_definitions.h"

using namespace Orvo;
using namespace Orvo::FrameDefinitions;
using Kind = Orvo::Core::InputKind;
using Math::Cross;
using Math::Point3;
using Math::Vector3;

namespace {

Point3 PointOf(tag_t point) {
    Point3 p;
    ES_ask_coordinates_of_point(point, p.data());
    return p;
}

Point3 ToPoint(const double c[3]) { return {c[0], c[1], c[2]}; }
Vector3 ToVector(const double c[3]) { return {c[0], c[1], c[2]}; }
Vector3 Between(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

}  // namespace

namespace Orvo {

// ---- Axis across a plane ----------------------------------------------------------------

SO_evaluate_status_t XFORM_axis_perp_plane_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                       const Vector3*, double, Point3* newOrigin,
                                                                       Vector3* newX, Vector3* newY, double* newScale) {
    if (!Live(GetOrigin())) return SO_evaluate_failed;
    if (!CONSTRAINT_is_face_axial(GetAxialFace()))
        ERROR_exception(__FILE__, __LINE__, 0, "Face %u is not axial", GetAxialFace());
    if (!CONSTRAINT_is_face_planar(GetPlanarFace())) ERROR_exception(__FILE__, __LINE__, 0, "Face must be planar");
    double a[3], axisPoint[3], n[3], planePoint[3];
    if (CONSTRAINT_ask_defining_axis(GetAxialFace(), a, axisPoint) != 0 ||
        CONSTRAINT_ask_defining_plane(GetPlanarFace(), planePoint, n) != 0)
        return SO_evaluate_failed;
    const Vector3 axis = ToVector(a), normal = ToVector(n);
    const Point3 origin = PointOf(GetOrigin());
    if (Parallel(axis, normal)) ERROR_exception(__FILE__, __LINE__, 0, "Axis perpendicular to face not supported");
    *newX = Unit(axis);
    // The reverse of the part of N across the axis.
    *newY = Unit(Cross(axis, Cross(axis, normal)));
    *newOrigin = origin;
    *newScale = ScaleOf(GetScale());
    return SO_evaluate_ok;
}

}  // namespace Orvo

// ---- The plane of a dimension -----------------------------------------------------------

namespace {

// The bounds of the normal's reversal: beyond a quarter turn from the default Z,
// short of three quarters, each with a margin of the angle tolerance.
constexpr double kQuarterTurn = 1.5707963267948966;
constexpr double kThreeQuarterTurns = 4.71238898038469;
constexpr double kReversalMargin = Numera::kAngleTolerance;

// The default frame's axes and origin.
struct DefaultFrame {
    Vector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    Point3 origin{0, 0, 0};
};

// A normal and a point of the dimension's plane, and whether a rule gave them.
struct Inferred {
    Vector3 n;
    Point3 p;
    bool found;
};

int TypeOf(tag_t object) {
    int type = 0, subtype = 0;
    if (object != NULL_TAG) RM_ask_entity_type_and_subtype(OCC_ask_prototype_of_occ(object), &type, &subtype);
    return type;
}

bool IsDatumPlane(tag_t g) { return g != NULL_TAG && TypeOf(g) == DPLANE_TYPE; }
bool IsDatumAxis(tag_t g) { return g != NULL_TAG && TypeOf(g) == DAXIS_TYPE; }

bool IsPointKind(int k) {
    return k == XFORM_geom_start || k == XFORM_geom_end || k == XFORM_geom_mid || k == XFORM_geom_centre ||
           k == XFORM_geom_other;
}

using Evaluator = std::unique_ptr<CALC_CURVE_struct_s, void (*)(CALC_CURVE_struct_s*)>;

// The ellipse record of an elliptical curve entity.
std::optional<EVC_conic_s> EllipseOf(tag_t g) {
    if (g == NULL_TAG || CONSTRAINT_is_face(g) || CONSTRAINT_is_solid_edge(g)) return std::nullopt;
    const Evaluator curve(EVC_initialize(g), EVC_free);
    EVC_conic_s conic{};
    if (!curve || EVC_ask_curve_type(curve.get()) != EVC_ellipse || EVC_ask_ellipse_data(curve.get(), &conic) != 0)
        return std::nullopt;
    return conic;
}

// Two points read from the prototype of `g`, carried into the assembly when `g`
// is an occurrence of it.
void PlaceEnds(tag_t g, tag_t prototype, double start[3], double end[3]) {
    if (g == prototype) return;
    OCC_transform_point(start, g, start);
    OCC_transform_point(end, g, end);
}

// The end points of a curve or an edge. An edge's vertices are its part's
// coordinates: an occurrence of an edge carries them into the assembly.
bool EndsOf(tag_t g, double start[3], double end[3]) {
    if (!CONSTRAINT_is_solid_edge(g)) return em20(g, start, end) == 0;
    const tag_t edge = OCC_ask_prototype_of_occ(g);
    if (PX_edge_ask_vertices(edge, start, end) != 0) return false;
    PlaceEnds(g, edge, start, end);
    return true;
}

// The point of kind k of the geometry.
std::optional<Point3> PointOfKind(tag_t g, int k) {
    if (g == NULL_TAG) return std::nullopt;
    double a[3], b[3], r = 0.0;
    switch (k) {
    case XFORM_geom_start:
    case XFORM_geom_end:
    case XFORM_geom_mid:
        if (!EndsOf(g, a, b)) return std::nullopt;
        if (k == XFORM_geom_start) return ToPoint(a);
        if (k == XFORM_geom_end) return ToPoint(b);
        return Point3{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
    case XFORM_geom_centre:
        if (CONSTRAINT_is_face(g)) {
            if (CONSTRAINT_ask_defining_axis(g, a, b) != 0) return std::nullopt;
            return ToPoint(b);
        }
        if (CONSTRAINT_is_circular(g)) {
            if (CONSTRAINT_ask_circle_data(g, a, b, &r) != 0) return std::nullopt;
            return ToPoint(a);
        }
        if (const auto ellipse = EllipseOf(g)) return ToPoint(ellipse->centre);
        return std::nullopt;
    default: return std::nullopt;
    }
}

// Planes: a datum plane, or a planar face.
bool IsPlaneLikeForPlanes(tag_t g) { return IsDatumPlane(g) || CONSTRAINT_is_face_planar(g); }
bool IsPlaneLike(tag_t g) { return IsDatumPlane(g) || CONSTRAINT_is_face(g); }

// The unit normal and a point of a datum plane or a planar face.
bool PlaneOf(tag_t g, Vector3* n, Point3* q) {
    if (IsDatumPlane(g)) {
        *n = Unit(DPLANE_ask_direction(g));
        *q = DPLANE_ask_point(g);
        return true;
    }
    double point[3], normal[3];
    if (CONSTRAINT_ask_defining_plane(g, point, normal) != 0) return false;
    *n = ToVector(normal);
    *q = ToPoint(point);
    return true;
}

// The kind of annotation centreline a B-curve is (Annot::kNotACenterline for
// any other geometry), with the two ends of a linear one. The drafting library
// marks the curve of its own part: an occurrence carries the ends into the
// assembly.
int CenterlineTypeOf(tag_t g, double start[3], double end[3]) {
    if (g == NULL_TAG || TypeOf(g) != ES_BCURVE_TYPE) return Annot::kNotACenterline;
    const tag_t curve = OCC_ask_prototype_of_occ(g);
    const int type = Annot::AskTypeOfCurve(curve, start, end);
    if (type == Annot::kCenterlineLinear) PlaceEnds(g, curve, start, end);
    return type;
}

bool IsLinearCenterline(tag_t g) {
    double s[3], e[3];
    return CenterlineTypeOf(g, s, e) == Annot::kCenterlineLinear;
}

// An annotation circle: a B-curve drawn as a circular centreline or a centre mark.
bool IsAnnotationCircle(tag_t g) {
    double s[3], e[3];
    const int type = CenterlineTypeOf(g, s, e);
    return type == Annot::kCenterlineCircular || type == Annot::kCenterlineCentreMark;
}

// Lines: a straight edge or line, the bounded axis of a cylindrical face, a
// datum axis, a linear annotation centreline.
bool IsLineLike(tag_t g) {
    return g != NULL_TAG &&
           (CONSTRAINT_is_linear(g) || CONSTRAINT_is_face_cylindrical(g) || IsDatumAxis(g) || IsLinearCenterline(g));
}

bool LineOf(tag_t g, Point3* a, Point3* b) {
    if (g == NULL_TAG) return false;
    double s[3], e[3];
    if (CONSTRAINT_is_linear(g)) {
        if (CONSTRAINT_ask_line_data(g, s, e) != 0) return false;
    } else if (CONSTRAINT_is_face_cylindrical(g)) {
        if (CONSTRAINT_ask_face_bounded_axis(g, s, e) != 0) return false;
    } else if (IsDatumAxis(g)) {
        DAXIS_ask_end_points(g, s, e);
    } else if (CenterlineTypeOf(g, s, e) != Annot::kCenterlineLinear) {
        return false;
    }
    *a = ToPoint(s);
    *b = ToPoint(e);
    return true;
}

// The Z axis and origin of the plane of a planar curve that is neither straight
// nor circular (circles are measured by their own rules before this is asked):
// an ellipse's axes and centre, another curve's coordinate system (a B-curve's
// plane through its start, a conic's matrix). A solid edge is asked through a
// temporary curve along it, which is deleted with the update; an occurrence of
// an edge answers in the assembly.
bool CsysOfCurve(tag_t g, Vector3* z, Point3* origin) {
    if (CONSTRAINT_is_linear(g)) return false;
    if (const auto ellipse = EllipseOf(g)) {
        *z = Unit(Cross(ToVector(ellipse->x_axis), ToVector(ellipse->y_axis)));
        *origin = ToPoint(ellipse->centre);
        return true;
    }
    double matrix[9], o[3];
    if (!CONSTRAINT_is_solid_edge(g)) {
        if (ES_ask_csys_of_object(g, matrix, o) != 0) return false;
    } else {
        const tag_t edge = OCC_ask_prototype_of_occ(g);
        tag_t temporary = NULL_TAG;
        if (kfp_ps_edge(ES_solid_ask_tavrid_tag(edge), EQ_ask_length_tolerance(), &temporary) != 0) return false;
        const int status = ES_ask_csys_of_object(temporary, matrix, o);
        UPDATE_log_entity_to_delete(temporary);
        if (status != 0) return false;
        if (g != edge) {
            OCC_transform_point(o, g, o);
            OCC_transform_direction(matrix + 6, g, matrix + 6);
        }
    }
    *z = {matrix[6], matrix[7], matrix[8]};
    *origin = ToPoint(o);
    return true;
}

// The radius of a circular curve or edge.
bool RadiusOfCircle(tag_t g, double* radius) {
    double c[3], n[3];
    return CONSTRAINT_is_circular(g) && CONSTRAINT_ask_circle_data(g, c, n, radius) == 0;
}

// The point of a face closest to a position.
bool ClosestOnFace(tag_t face, const Point3& p, Point3* closest) {
    double c[3];
    if (CONSTRAINT_find_closest_point_on_face(face, p.data(), c) != 0) return false;
    *closest = ToPoint(c);
    return true;
}

// The evaluation of one dimension frame: the rules that infer the plane.
class DimensionPlane {
public:
    DimensionPlane(const DefaultFrame& d) : m_d(d) {}

    Inferred Fallback() const { return {m_d.z, m_d.origin, false}; }
    Inferred Found(const Vector3& n, const Point3& p) const { return {n, p, true}; }

    // Zd made perpendicular to a vector; Yd when the vector runs along Zd.
    Vector3 DefaultZAcross(const Vector3& u) const { return Parallel(u, m_d.z) ? m_d.y : Cross(Cross(u, m_d.z), u); }

    Inferred NormalFromPoints(const Point3& a, const Point3& b) const {
        const Vector3 d = Between(a, b);
        if (Math::Dot(d, d) <= Numera::kZeroVectorTolerance * Numera::kZeroVectorTolerance) return Found(m_d.z, a);
        const Vector3 u = Unit(d);
        const Vector3 n = DefaultZAcross(u);
        const double da = Math::Norm(Between(a, m_d.origin)), db = Math::Norm(Between(b, m_d.origin));
        return Found(n, db < da ? b : a);
    }

    Inferred TwoPoints(tag_t g1, int k1, tag_t g2, int k2) const {
        const auto p1 = PointOfKind(g1, k1), p2 = PointOfKind(g2, k2);
        if (!p1 || !p2) return Fallback();
        return NormalFromPoints(*p1, *p2);
    }

    Inferred OnePoint(tag_t g, int k) const {
        const auto p = PointOfKind(g, k);
        return p ? Found(m_d.z, *p) : Fallback();
    }

    Inferred PointAndLine(tag_t g, int k, tag_t l) const {
        const auto q = PointOfKind(g, k);
        Point3 a, b;
        if (!q || !LineOf(l, &a, &b)) return Fallback();
        if (h311(q->data(), a.data(), b.data()) < Numera::kZeroVectorTolerance) return NormalFromPoints(a, b);
        return Found(Cross(Unit(Between(a, b)), Unit(Between(a, *q))), *q);
    }

    Inferred TwoLines(tag_t l1, tag_t l2) const {
        Point3 a1, b1, a2, b2;
        if (!LineOf(l1, &a1, &b1) || !LineOf(l2, &a2, &b2)) return Fallback();
        double out[3];
        const int s = h630(a1.data(), b1.data(), a2.data(), b2.data(), out);
        if (s == 2) return NormalFromPoints(a1, b1);
        const Vector3 u = Unit(Between(a1, b1));
        Vector3 v;
        if (s == 1)
            v = Unit(Between(a2, b1));
        else if (s == 3 || s == 4)
            v = Unit(Between(a2, b2));
        else
            return Fallback();  // a degenerate line
        return Found(Cross(u, v), a1);
    }

    Inferred Line(tag_t l) const {
        Point3 a, b;
        if (!LineOf(l, &a, &b)) return Fallback();
        return NormalFromPoints(a, b);
    }

    Inferred LineAndPlane(tag_t l, tag_t p) const {
        Point3 a, b, q;
        Vector3 n;
        if (!IsPlaneLikeForPlanes(p) || !LineOf(l, &a, &b) || !PlaneOf(p, &n, &q)) return Fallback();
        const Vector3 u = Unit(Between(a, b));
        if (Parallel(u, n)) return Line(l);
        return Found(Cross(u, n), a);
    }

    Inferred PointAndPlane(tag_t g, int k, tag_t p) const {
        Point3 q;
        Vector3 n;
        if (!IsPlaneLikeForPlanes(p) || !PlaneOf(p, &n, &q)) return Fallback();
        const Vector3 normal = DefaultZAcross(n);
        if (const auto point = PointOfKind(g, k)) return Found(normal, *point);
        if (IsDatumPlane(p)) return Found(normal, q);
        Point3 closest;
        if (!ClosestOnFace(p, m_d.origin, &closest)) return Fallback();
        return Found(normal, closest);
    }

    Inferred TwoPlanes(int t, tag_t p1, tag_t p2) const {
        Point3 q1, q2;
        Vector3 n1, n2;
        if (!IsPlaneLikeForPlanes(p1) || !IsPlaneLikeForPlanes(p2) || !PlaneOf(p1, &n1, &q1) || !PlaneOf(p2, &n2, &q2))
            return Fallback();
        const bool parallel = Parallel(n1, n2);
        if (t == 5 && !parallel) return Fallback();
        const Vector3 n = parallel ? DefaultZAcross(n1) : Cross(n1, n2);
        if (IsDatumPlane(p1)) return Found(n, q1);
        Point3 closest;
        if (!ClosestOnFace(p1, m_d.origin, &closest)) return Fallback();
        return Found(n, closest);
    }

    Inferred Cylinder(tag_t f) const {
        double u[3], a[3];
        Point3 closest;
        if (!CONSTRAINT_is_face_cylindrical(f) || CONSTRAINT_ask_defining_axis(f, u, a) != 0 ||
            !ClosestOnFace(f, m_d.origin, &closest))
            return Fallback();
        return Found(ToVector(u), closest);
    }

    Inferred Axis(tag_t g, tag_t h) const {
        double u[3], a[3], r = 0.0;
        Inferred axis = Fallback();
        if (CONSTRAINT_is_face(g)) {
            if (CONSTRAINT_ask_defining_axis(g, u, a) == 0) axis = Found(ToVector(u), ToPoint(a));
        } else if (CONSTRAINT_is_circular(g)) {
            if (CONSTRAINT_ask_circle_data(g, a, u, &r) == 0) axis = Found(ToVector(u), ToPoint(a));
        } else if (const auto ellipse = EllipseOf(g)) {
            axis = Found(Cross(ToVector(ellipse->x_axis), ToVector(ellipse->y_axis)), ToPoint(ellipse->centre));
        }
        // A face beside the geometry decides the plane instead when the axis
        // (the default Z when the geometry has none) crosses it or runs along it.
        if (h == NULL_TAG || h == g || !CONSTRAINT_is_face(h)) return axis;
        if (CONSTRAINT_is_face_planar(h)) {
            double normal[3];
            if (CONSTRAINT_ask_planar_face_normal(h, normal) == 0 &&
                !VEC3_is_perpendicular(ToVector(normal).data(), axis.n.data(), Numera::kAngleTolerance))
                return PointAndPlane(g, XFORM_geom_centre, h);
        } else if (CONSTRAINT_is_face_cylindrical(h)) {
            if (CONSTRAINT_ask_defining_axis(h, u, a) == 0 && Parallel(ToVector(u), axis.n))
                return PointAndLine(g, XFORM_geom_centre, h);
        }
        return axis;
    }

    Inferred Circle(int t, tag_t g) const {
        Inferred circle = CircleOrAnnotation(g);
        if (circle.found && (t == 9 || t == 11) &&
            VEC3_is_perpendicular(circle.n.data(), m_d.z.data(), Numera::kAngleTolerance))
            circle.n = m_d.z;
        return circle;
    }

    // A circle's normal and centre; an annotation circle's Z axis and origin of
    // its coordinate system. An annotation circle whose coordinate system cannot
    // be found still gives a plane: the Z axis of the identity and the default
    // frame's origin.
    Inferred CircleOrAnnotation(tag_t g) const {
        double c[3], n[3], r = 0.0;
        if (CONSTRAINT_is_circular(g)) {
            if (CONSTRAINT_ask_circle_data(g, c, n, &r) != 0) return Fallback();
            return Found(ToVector(n), ToPoint(c));
        }
        if (!IsAnnotationCircle(g)) return Fallback();
        double matrix[9], origin[3];
        if (ES_ask_csys_of_object(g, matrix, origin) != 0) return Found({0, 0, 1}, m_d.origin);
        return Found({matrix[6], matrix[7], matrix[8]}, ToPoint(origin));
    }

    Inferred CurvePlane(tag_t g) const {
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(OCC_ask_prototype_of_occ(g), &type, &subtype);
        const bool edge = type == PX_SOLID_TYPE && subtype == PX_SOLID_EDGE;
        if (!(type == ES_CONIC_TYPE || type == ES_BCURVE_TYPE || edge)) return Fallback();
        if (edge) {
            const int kernelType = PX_curve_ask_type(OCC_ask_prototype_of_occ(g));
            if (kernelType == TK_CLASS_line || kernelType == TK_CLASS_circle) return Fallback();
        }
        Vector3 z;
        Point3 origin;
        if (!CsysOfCurve(g, &z, &origin)) return Fallback();
        return Found(z, origin);
    }

    Inferred LargerOfTwo(tag_t g1, tag_t g2) const {
        double r1 = 0.0, r2 = 0.0;
        const bool circle1 = RadiusOfCircle(g1, &r1), circle2 = RadiusOfCircle(g2, &r2);
        const bool round1 = circle1 || CONSTRAINT_ask_cylinder_radius(g1, &r1) == 0;
        const bool round2 = circle2 || CONSTRAINT_ask_cylinder_radius(g2, &r2) == 0;
        // The second wins a tie.
        if (round1 && round2) {
            const tag_t larger = r1 > r2 ? g1 : g2;
            return CONSTRAINT_is_face(larger) ? Cylinder(larger) : CircleOrAnnotation(larger);
        }
        if (CONSTRAINT_is_curve_or_edge(g1) && CONSTRAINT_is_curve_or_edge(g2) && !circle1 && !circle2) {
            Vector3 z1, z2;
            Point3 o1, o2;
            if (!CsysOfCurve(g1, &z1, &o1) || !CsysOfCurve(g2, &z2, &o2)) return Fallback();
            const Vector3 d = z1 - z2;
            if (Math::Dot(d, d) > EQ_ask_length_squared_tolerance()) return Fallback();
            return Found(z1, o1);
        }
        return Fallback();
    }

    Inferred Dispatch(int t, tag_t g1, int k1, tag_t g2, int k2) const {
        if (g1 == NULL_TAG) return Fallback();
        switch (t) {
        case 1:
        case 2:
            if (k1 == XFORM_geom_axis) return Found(m_d.z, m_d.origin);
            return OnePoint(g1, k1);
        case 4:
            if (CONSTRAINT_is_face_cylindrical(g1) && (g2 == NULL_TAG || g2 == g1)) return Cylinder(g1);
            if (k1 == XFORM_geom_axis) return Axis(g1, g2);
            if (k2 == XFORM_geom_axis && g2 != NULL_TAG) return Axis(g2, g1);
            if (IsPointKind(k1)) {
                if (g2 == NULL_TAG) return Fallback();
                if (IsPointKind(k2)) return TwoPoints(g1, k1, g2, k2);
                if (CONSTRAINT_is_linear(g2)) return PointAndLine(g1, k1, g2);
                return Fallback();
            }
            if (CONSTRAINT_is_linear(g1)) {
                if (g2 == NULL_TAG) return Fallback();
                if (IsPointKind(k2)) return PointAndLine(g2, k2, g1);
                if (CONSTRAINT_is_linear(g2)) return TwoLines(g1, g2);
                return Fallback();
            }
            if (CONSTRAINT_is_face(g1)) return Cylinder(g1);
            return Fallback();
        case 8: return CircleOrAnnotation(g1);
        case 9:
        case 10:
        case 11:
        case 16:
            if (CONSTRAINT_is_face(g1)) return Cylinder(g1);
            if (CONSTRAINT_is_circular(g1) || IsAnnotationCircle(g1)) return Circle(t, g1);
            if (t == 9) return CurvePlane(g1);
            return Fallback();
        case 12:
            if (g2 != NULL_TAG) return LargerOfTwo(g1, g2);
            if (CONSTRAINT_is_face(g1)) return Cylinder(g1);
            return Circle(t, g1);
        case 13:
        case 14:
        case 18:
            if (k1 == XFORM_geom_axis) return Axis(g1, g2);
            return OnePoint(g1, k1);
        case 3:
        case 5:
        case 6:
        case 7:
        case 17:
        case 20: return General(t, g1, k1, g2, k2);
        default: return Fallback();  // 15, 19 and what lies outside 1 to 20
        }
    }

    Inferred General(int t, tag_t g1, int k1, tag_t g2, int k2) const {
        if (k1 == XFORM_geom_axis) return Axis(g1, g2);
        if (k2 == XFORM_geom_axis && g2 != NULL_TAG) return Axis(g2, g1);
        if (IsPointKind(k1)) {
            if (g2 == NULL_TAG) return Fallback();
            if (IsPointKind(k2)) return TwoPoints(g1, k1, g2, k2);
            if (IsLineLike(g2)) return PointAndLine(g1, k1, g2);
            if (IsPlaneLike(g2)) return PointAndPlane(g1, k1, g2);
            return Fallback();
        }
        if (IsLineLike(g1)) {
            if (g2 == NULL_TAG) return Line(g1);
            if (IsPointKind(k2)) return PointAndLine(g2, k2, g1);
            if (IsLineLike(g2)) return TwoLines(g1, g2);
            if (IsPlaneLike(g2)) return LineAndPlane(g1, g2);
            return Fallback();
        }
        if (IsPlaneLike(g1) && g2 != NULL_TAG) {
            if (IsPointKind(k2)) return PointAndPlane(g2, k2, g1);
            if (IsLineLike(g2)) return LineAndPlane(g2, g1);
            if (IsPlaneLike(g2)) return TwoPlanes(t, g1, g2);
            return Fallback();
        }
        return Fallback();
    }

    // Axes on the plane of normal n: X the default X (Y when n runs along it)
    // projected into the plane and kept within a quarter turn of it, Y = n x X.
    void BuildAxes(const Vector3& n, Vector3* x, Vector3* y) const {
        const Vector3 r = Parallel(n, m_d.x) ? m_d.y : m_d.x;
        Vector3 across = Unit(Cross(Cross(n, r), n));
        const double b = VEC3_angle_between(r.data(), across.data(), m_d.z.data());
        if (b > kQuarterTurn && !(b >= kThreeQuarterTurns)) across = -1.0 * across;
        *x = across;
        *y = Cross(n, across);
    }

    // The normal made unit and turned towards the default Z.
    Vector3 Oriented(const Vector3& normal) const {
        Vector3 n = Unit(normal);
        const double a = VEC3_angle_between(m_d.z.data(), n.data(), m_d.x.data());
        if (a > kQuarterTurn + kReversalMargin && !(a >= kThreeQuarterTurns - kReversalMargin)) n = -1.0 * n;
        return n;
    }

private:
    DefaultFrame m_d;
};

// An occurrence that is hidden. Only an occurrence that is an entity of its own
// carries the hidden state; asking any other would raise.
bool HiddenOccurrence(tag_t g) { return g != NULL_TAG && OCC_is_occurrence(g) && RM_is_entity(g) && RM_is_hidden(g); }

}  // namespace

namespace Orvo {

SO_evaluate_status_t XFORM_dim_inf_plane_parms::evaluate_xform_parms(SO_update_mode_t, const Point3* oldOrigin,
                                                                     const Vector3* oldX, const Vector3* oldY,
                                                                     double oldScale, Point3* newOrigin, Vector3* newX,
                                                                     Vector3* newY, double* newScale) {
    if (HiddenOccurrence(GetGeom1()) || HiddenOccurrence(GetGeom2())) {
        *newOrigin = *oldOrigin;
        *newX = *oldX;
        *newY = *oldY;
        *newScale = oldScale;
        return SO_evaluate_failed;
    }
    DefaultFrame d;
    if (const tag_t plane = GetDefaultPlane(); plane != NULL_TAG) {
        if (!Live(plane)) return SO_evaluate_failed;
        // The unit axis rows of the frame's matrix.
        const MTX4_s m = XFORM_ask_xform(plane);
        d.x = {m.m[0], m.m[1], m.m[2]};
        d.y = {m.m[4], m.m[5], m.m[6]};
        d.z = {m.m[8], m.m[9], m.m[10]};
        d.origin = XFORM_ask_point(plane);
    }
    const DimensionPlane rules(d);
    Inferred inferred = rules.Dispatch(GetDimType(), GetGeom1(), GetGeom1Type(), GetGeom2(), GetGeom2Type());
    // A normal too short to make unit gives no plane: the fallback, never axes
    // of no length.
    if (Math::Norm(inferred.n) < Numera::kZeroVectorTolerance) inferred = rules.Fallback();
    const Vector3 n = rules.Oriented(inferred.n);
    rules.BuildAxes(n, newX, newY);
    *newOrigin = inferred.p;
    *newScale = 1.0;
    if (!inferred.found)
        RDEBUG_REFUSAL("XFORM_dim_inf_plane_parms", "dimension type %d gives no plane for %u and %u", GetDimType(),
                       GetGeom1(), GetGeom2());
    return inferred.found ? SO_evaluate_ok : SO_evaluate_failed;
}

}  // namespace Orvo

// ---- Creators -------------------------------------------------------------------------------

tag_t XFORM_create_axis_perp_plane(tag_t part, SO_update_option_t option, tag_t origin, tag_t axialFace,
                                   tag_t planarFace, tag_t scale) {
    RequireParent(origin, Kind::Point);
    RequireParent(axialFace, Kind::Face);
    RequireParent(planarFace, Kind::Face);
    RequireOptionalParent(scale, Kind::Scalar);
    return CreateFrame<XFORM_axis_perp_plane_parms>(part, option, [&](XFORM_axis_perp_plane_parms* parms) {
        parms->SetOrigin(origin);
        parms->SetAxialFace(axialFace);
        parms->SetPlanarFace(planarFace);
        parms->SetScale(scale);
    });
}

tag_t XFORM_create_dim_inf_plane(tag_t part, SO_update_option_t option, tag_t defaultPlane, int dimType, tag_t geom1,
                                 XFORM_geom_type_t geom1Type, tag_t geom2, XFORM_geom_type_t geom2Type) {
    RequireOptionalParent(defaultPlane, Kind::Xform);
    Core::RequireInput(Core::InputIsSet(geom1), geom1, XFORM_ERR_INVALID_PARENT, "a dimensioned object");
    return CreateFrame<XFORM_dim_inf_plane_parms>(part, option, [&](XFORM_dim_inf_plane_parms* parms) {
        parms->SetDefaultPlane(defaultPlane);
        parms->SetDimType(dimType);
        parms->SetGeom1(geom1);
        parms->SetGeom1Type(geom1Type);
        parms->SetGeom2(geom2);
        parms->SetGeom2Type(geom2Type);
    });
}

tag_t XFORM_dim_inf_plane_ask_default_plane(tag_t frame) {
    if (frame == NULL_TAG || !SO_is_so(frame)) return NULL_TAG;
    const auto* parms = dynamic_cast<XFORM_dim_inf_plane_parms*>(SO_ask_parms(frame));
    return parms ? parms->GetDefaultPlane() : NULL_TAG;
}
