// Clipping of polylines and curves (entity/geometry_clip.h): a polyline is
// clipped segment by segment and split into its inside fragments; a curve is
// carried into clip space, tessellated into a polyline whose vertices keep their
// parameters, clipped one plane at a time with each clipped end moved onto its
// plane by Brent's root search on the true curve, and cut into trimmed copies.
#include <cmath>
#include <memory>
#include <utility>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/es_point.h"
#include "docu/es_layer.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/crvtrm.h"
#include "docutools/docutools.h"
#include "entity/geometry_clip.h"
#include "entity/geometry_context.h"
#include "geometry_clip_internal.h"
#include "numera/colinear.h"
#include "numera/mtx.h"
#include "numera/vector.h"

namespace Orvo::Geometry::Clip {

namespace {

using Math::Vector3;

// A clipped end lies on its plane when the plane function (the signed distance
// in clip space) is at most this.
constexpr double kPlaneValueTolerance = 1e-6;
// Brent's parameter tolerance is this fraction of |a| + 1 + |b|.
constexpr double kRootParameterFraction = 2e-10;
// Brent's method converges in far fewer steps on any function that is
// continuous; a search that has not converged by then (values that are not
// numbers, a curve that cannot be evaluated) finds no crossing.
constexpr int kMaxRootSteps = 100;
// When the chord's crossing and its inside neighbour do not bracket the curve's
// crossing, the outer end moves away from the inside in steps that start at this
// fraction of the chord's parameter length and double, up to this many times.
constexpr double kFirstWideningFraction = 0.125;
constexpr int kMaxWidenings = 40;

// Pieces whose end parameters differ by no more than this are points.
constexpr double kPieceParameterTolerance = 1e-10;

// The plane function f(t) = (Q - C(t)) . N; false when the curve cannot be
// evaluated at t or the value is not finite.
bool PlaneValue(CALC_CURVE_struct_s* curve, const Vector3& normal, const Point3& planePoint, double t, double* value,
                Point3* point = nullptr) {
    Point3 c;
    if (EVC_evaluate(curve, 0, t, c.data()) != 0) return false;
    *value = Math::Dot(planePoint - c, normal);
    if (point) *point = c;
    return std::isfinite(*value);
}

// Frees the handles of a vector when the scope ends.
struct CurveListOwner {
    CurveList& curves;
    ~CurveListOwner() {
        for (CALC_CURVE_struct_s* c : curves) EVC_free(c);
        curves.clear();
    }
};

// Makes a part the work part for a scope (the entity makers create in the work part).
class WorkPartScope {
public:
    explicit WorkPartScope(tag_t part) : m_previous(CONTEXT_ask_work_part()) {
        if (part != NULL_TAG && part != m_previous) {
            CONTEXT_set_work_part(part);
            m_changed = true;
        }
    }
    ~WorkPartScope() {
        if (m_changed && m_previous != NULL_TAG && PART_is_part_loaded(m_previous)) CONTEXT_set_work_part(m_previous);
    }
    WorkPartScope(const WorkPartScope&) = delete;
    WorkPartScope& operator=(const WorkPartScope&) = delete;

private:
    tag_t m_previous;
    bool m_changed = false;
};

// The transforms the curve forms accept: finite, affine (last row 0, 0, 0, 1:
// a curve is carried by the linear part and the translation alone, so a
// projective transform would carry the curve and its bounds differently) and
// invertible (the pieces go back by the inverse).
bool CurveTransformUsable(const MTX4_s& transform, MTX4_s* inverse) {
    const double* m = transform.m;
    if (!Math::AllFinite(m, 16)) return RDEBUG_REFUSE(false, "ClipCurve", "transform not finite");
    if (m[12] != 0.0 || m[13] != 0.0 || m[14] != 0.0 || m[15] != 1.0)
        return RDEBUG_REFUSE(false, "ClipCurve", "transform's last row (%g, %g, %g, %g) is not (0, 0, 0, 1)", m[12],
                             m[13], m[14], m[15]);
    if (!MTX4_invert(&transform, inverse)) return RDEBUG_REFUSE(false, "ClipCurve", "transform is singular");
    return true;
}

// A B-curve with positive weights lies in the convex hull of its poles. When
// every pole is visible the whole curve is; when every pole lies beyond one
// plane, so does the whole curve. Answers the AND and the OR of the poles'
// outcodes through `beyondAll` and `beyondAny`; false for other curves.
bool PoleOutcodes(CALC_CURVE_struct_s* curve, const ClipBounds& bounds, int* beyondAll, int* beyondAny) {
    const BCURVE_DATA* record = EVC_ask_bcurve_data(curve);
    if (!record) return false;
    int all = CLIP_ALL_PLANES, any = 0;
    for (int i = 0; i < record->pole_count; ++i) {
        const double* q = record->poles + 4 * i;
        if (!(q[3] > 0.0)) return false;
        int code = 0, status = 0;
        Clipper::ClipPoint(bounds, {q[0] / q[3], q[1] / q[3], q[2] / q[3]}, code, status);
        all &= code;
        any |= code;
    }
    *beyondAll = all;
    *beyondAny = any;
    return true;
}

// The source lines the curve clipper's errors, assertions and catch sites are
// known by in the host's reports (source "Geometry_Clip"), whatever line of this
// file raises them.
constexpr int kCurveInputLine = 451;
constexpr int kCurveCatchLine = 590;
constexpr int kEntityInputLine = 636;
constexpr int kEntityRejectAssertionLine = 659;
constexpr int kEntityOnePieceAssertionLine = 666;
constexpr int kEntityCatchLine = 696;
constexpr int kDegeneratePolylineAssertionLine = 731;
constexpr int kAllFragmentsAssertionLine = 779;
constexpr int kSameListsLine = 792;
constexpr int kGrownListAssertionLine = 835;
constexpr int kOneFragmentAssertionLine = 870;
constexpr int kFragmentStartAssertionLine = 1591;
constexpr int kFragmentEndAssertionLine = 1610;
constexpr int kBothPlanesAssertionLine = 1621;
constexpr int kRefineFragmentAssertionLine = 2855;
constexpr int kSampleCatchLine = 2948;
constexpr int kSameCurveListsAssertionLine = 3061;
constexpr int kCurveCopyAssertionLine = 3083;
constexpr int kTransformOneCurveAssertionLine = 3103;

[[noreturn]] void RaiseInvalidInput(int& status, int line) {
    status = 1;
    ERROR_raise(kClipSource, line, 1, "Invalid Input");
}

}  // namespace

// ---- Polylines ---------------------------------------------------------------------

Polyline::Polyline(const std::vector<Point3>& points) {
    m_pointList.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) m_pointList.push_back({static_cast<double>(i), points[i]});
}

void Polyline::GetVertices(std::vector<Point3>& points) const {
    points.clear();
    points.reserve(m_pointList.size());
    for (const CurvePoint& v : m_pointList) points.push_back(v.m_point);
}

void Polyline::Transform(const MTX4_s& transform) {
    for (CurvePoint& v : m_pointList) v.m_point = TransformPointHomogeneous(transform, v.m_point);
}

void Clipper::ClipDegeneratePolyline(const ClipBounds& bounds, const Polyline& input, int& clipStatus,
                                     std::vector<Polyline>& fragments, int& status) {
    ReportAssertion(input.Length() == 1, "inputPolyline.Length() == 1", kDegeneratePolylineAssertionLine);
    status = 0;
    clipStatus = CLIP_DEGENERATE;
    if (IsPointVisible(bounds, input.m_pointList[0].m_point)) {
        Polyline fragment;
        fragment.m_clipStatus = CLIP_DEGENERATE;
        fragment.m_pointList.push_back(input.m_pointList[0]);
        fragments.push_back(std::move(fragment));
    } else {
        clipStatus = CLIP_TRIVIAL_REJECT;
    }
}

void Clipper::ClipPolyline(const ClipBounds& bounds, const Polyline& input, int& clipStatus,
                           std::vector<Polyline>& fragments, int& status) {
    clipStatus = CLIP_INSIDE;
    status = 0;
    if (!bounds.IsValid()) {
        status = 1;
        return;
    }
    if (input.Length() == 0) {
        clipStatus = CLIP_TRIVIAL_REJECT;
        return;
    }
    if (input.Length() == 1) {
        ClipDegeneratePolyline(bounds, input, clipStatus, fragments, status);
        return;
    }

    const std::size_t k = fragments.size();
    fragments.emplace_back();  // the open fragment
    const int segments = input.Length() - 1;
    int degenerate = 0, uncut = 0;
    for (int i = 0; i < segments; ++i) {
        // The segment clipper fails only on bounds that are not valid, refused above.
        CurvePoint start = input.m_pointList[i], end = input.m_pointList[i + 1];
        int segmentStatus = 0, enter = 0, exit = 0, error = 0;
        ClipLineSegment(bounds, start, end, segmentStatus, enter, exit, error);
        CurvePointList& open = fragments.back().m_pointList;
        if (segmentStatus == CLIP_DEGENERATE) {
            ++degenerate;
            // The polyline touches the boundary here: what follows is outside, or
            // only touches. An open fragment ends at the touching point, so that it
            // never bridges a stretch outside the region.
            if (!open.empty()) {
                fragments.back().m_clipStatus |= CLIP_END_CLIPPED;
                fragments.emplace_back();
            }
            continue;
        }
        if (segmentStatus & CLIP_TRIVIAL_REJECT) continue;
        if (segmentStatus == CLIP_INSIDE) {
            ++uncut;
            if (open.empty()) open.push_back(start);
            open.push_back(end);
        } else if (exit != 0 && enter == 0) {  // leaves the region
            if (open.empty()) {
                ReportAssertion(
                    PNT3_is_equal(start.m_point.data(), input.m_pointList[i].m_point.data(), kClipTolerance),
                    "PNT3_is_equal( &startPoint.m_point, &(inputPolyline.m_pointList[i].m_point), "
                    "EQ_ask_systol )",
                    kFragmentStartAssertionLine);
                open.push_back(start);
            }
            open.push_back(end);
            fragments.back().m_clipStatus |= CLIP_END_CLIPPED;
            fragments.emplace_back();
        } else if (enter != 0 && exit == 0) {  // enters the region
            ReportAssertion(PNT3_is_equal(end.m_point.data(), input.m_pointList[i + 1].m_point.data(), kClipTolerance),
                            "PNT3_is_equal( &endPoint.m_point, &(inputPolyline.m_pointList[i+1].m_point), "
                            "EQ_ask_systol )",
                            kFragmentEndAssertionLine);
            open.push_back(start);
            open.push_back(end);
            fragments.back().m_clipStatus |= CLIP_START_CLIPPED;
        } else {  // passes through
            ReportAssertion(enter != 0 && exit != 0, "entrancePlane != 0 && exitPlane != 0", kBothPlanesAssertionLine);
            open.push_back(start);
            open.push_back(end);
            fragments.back().m_clipStatus |= CLIP_START_CLIPPED | CLIP_END_CLIPPED;
            fragments.emplace_back();
        }
    }
    if (fragments.back().Length() < 2) fragments.pop_back();
    if (fragments.size() == k)
        clipStatus = degenerate == segments ? CLIP_DEGENERATE : CLIP_TRIVIAL_REJECT;
    else
        clipStatus = uncut == segments ? CLIP_INSIDE : CLIP_START_CLIPPED;
}

// ---- Exact crossings ---------------------------------------------------------------

void Clipper::GetClipPlane(const ClipBounds& bounds, Point3& point, Vector3& normal) {
    const int mask = bounds.m_faceMask;
    const BOX3_s& b = bounds.m_box;
    normal = {};
    point = {};
    if (mask & (CLIP_PLANE_MAX_X | CLIP_PLANE_MIN_X)) {
        normal.x = 1.0;
        point.x = (mask & CLIP_PLANE_MAX_X) ? b.max_x : b.min_x;
    } else if (mask & (CLIP_PLANE_MAX_Y | CLIP_PLANE_MIN_Y)) {
        normal.y = 1.0;
        point.y = (mask & CLIP_PLANE_MAX_Y) ? b.max_y : b.min_y;
    } else if (mask & (CLIP_PLANE_MAX_Z | CLIP_PLANE_MIN_Z)) {
        normal.z = 1.0;
        point.z = (mask & CLIP_PLANE_MAX_Z) ? b.max_z : b.min_z;
    }
}

void Clipper::InitializeRootSolver(double a, double fa, double b, double fb, double valueTolerance,
                                   RootFinder_s& state) {
    state = {};
    state.a = a;
    state.fa = fa;
    state.b = b;
    state.fb = fb;
    state.c = b;
    state.fc = fb;
    state.parameterTolerance = kRootParameterFraction * (std::fabs(a) + 1.0 + std::fabs(b));
    state.valueTolerance = valueTolerance;
}

// One step of Brent's method: b is the best estimate, a the previous one, and
// the root lies between b and c. Inverse quadratic interpolation (or the secant
// when a = c) is taken when it stays well inside the bracket and shrinks fast
// enough, bisection otherwise.
int Clipper::ExecuteRootSolverStep(RootFinder_s& s) {
    if (s.fb * s.fc >= 0.0) {
        s.c = s.a;
        s.fc = s.fa;
        s.d = s.e = s.b - s.a;
    }
    if (std::fabs(s.fc) < std::fabs(s.fb)) {
        s.a = s.b;
        s.b = s.c;
        s.c = s.a;
        s.fa = s.fb;
        s.fb = s.fc;
        s.fc = s.fa;
    }
    const double tol = s.parameterTolerance;
    const double m = 0.5 * (s.c - s.b);
    if (std::fabs(m) <= tol || std::fabs(s.fb) <= s.valueTolerance) return 1;

    if (std::fabs(s.e) >= tol && std::fabs(s.fb) < std::fabs(s.fa)) {
        const double sr = s.fb / s.fa;
        double p, q;
        if (s.a != s.c) {
            const double qa = s.fa / s.fc, r = s.fb / s.fc;
            p = sr * (2.0 * m * qa * (qa - r) - (s.b - s.a) * (r - 1.0));
            q = (qa - 1.0) * (r - 1.0) * (sr - 1.0);
        } else {
            p = 2.0 * m * sr;
            q = 1.0 - sr;
        }
        if (p > 0.0) q = -q;
        p = std::fabs(p);
        if (2.0 * p < std::fmin(3.0 * m * q - std::fabs(tol * q), std::fabs(s.e * q))) {
            s.e = s.d;
            s.d = p / q;
        } else {
            s.d = s.e = m;
        }
    } else {
        s.d = s.e = m;
    }
    s.a = s.b;
    s.fa = s.fb;
    s.b += std::fabs(s.d) > tol ? s.d : (m > 0.0 ? tol : -tol);
    return 0;
}

void Clipper::RefineClipPoint(const Vector3& normal, const Point3& planePoint, double t0, double t1,
                              CALC_CURVE_struct_s* curve, CurvePoint& out, int& status) {
    status = 5;
    double f0 = 0.0, f1 = 0.0;
    if (!PlaneValue(curve, normal, planePoint, t0, &f0) || !PlaneValue(curve, normal, planePoint, t1, &f1)) return;
    if (f0 * f1 > 0.0) return;
    RootFinder_s state;
    InitializeRootSolver(t0, f0, t1, f1, kPlaneValueTolerance, state);
    for (int step = 0; step < kMaxRootSteps; ++step) {
        if (ExecuteRootSolverStep(state) == 1) {
            Point3 point;
            double value = 0.0;
            if (!PlaneValue(curve, normal, planePoint, state.b, &value, &point)) return;
            out.m_param = state.b;
            out.m_point = point;
            status = 0;
            return;
        }
        if (!PlaneValue(curve, normal, planePoint, state.b, &state.fb)) return;
    }
    RDEBUG_REFUSAL("ClipCurve", "no crossing of the clip plane found in %d steps between %g and %g", kMaxRootSteps, t0,
                   t1);
}

// Moves the clipped ends of a fragment onto the clip plane. The clipped end is
// the crossing of a chord with the plane, with an interpolated parameter; when
// the curve at that parameter lies on the inside, it does not bracket the
// crossing together with its inside neighbour, and the outer parameter moves
// away from the inside (doubling steps, within the curve's range) until it does.
void Clipper::RefinePolyline(const Vector3& normal, const Point3& planePoint, CALC_CURVE_struct_s* curve,
                             Polyline& fragment, int& status) {
    if (fragment.Length() < 2) {
        ReportAssertion(false, "FALSE", kRefineFragmentAssertionLine);
        status = 1;
        return;
    }
    double range[2];
    EVC_ask_curve_limits(curve, range);
    auto refine = [&](CurvePoint& end, double inner) {
        CurvePoint found;
        int refined = 0;
        RefineClipPoint(normal, planePoint, end.m_param, inner, curve, found, refined);
        const double step = end.m_param - inner;
        double widening = kFirstWideningFraction * step;
        for (int i = 0; refined != 0 && step != 0.0 && i < kMaxWidenings; ++i, widening *= 2.0) {
            const double outer = std::fmin(range[1], std::fmax(range[0], end.m_param + widening));
            RefineClipPoint(normal, planePoint, outer, inner, curve, found, refined);
            if (outer == range[0] || outer == range[1]) break;
        }
        if (refined == 0) end = found;
    };
    CurvePointList& v = fragment.m_pointList;
    if (fragment.m_clipStatus & CLIP_START_CLIPPED) refine(v.front(), v[1].m_param);
    if (fragment.m_clipStatus & CLIP_END_CLIPPED) refine(v.back(), v[v.size() - 2].m_param);
    status = 0;
}

// ---- Curve fragments against one plane ---------------------------------------------

void Clipper::ClipOneCurveFragmentByOnePlane(const ClipBounds& bounds, const Polyline& input,
                                             CALC_CURVE_struct_s* curve, std::vector<Polyline>& output, int& clipStatus,
                                             int& status) {
    ReportAssertion(!bounds.IsClippingWithMultipleBounds(), "! clipBounds.IsClippingWithMultipleBounds()",
                    kOneFragmentAssertionLine);
    status = 0;
    clipStatus = 0;
    const std::size_t k = output.size();
    ClipPolyline(bounds, input, clipStatus, output, status);
    if (status != 0 || clipStatus != CLIP_START_CLIPPED) return;
    Point3 planePoint;
    Vector3 normal;
    GetClipPlane(bounds, planePoint, normal);
    for (std::size_t j = k; j < output.size() && status == 0; ++j)
        if (!output[j].IsDegenerate()) RefinePolyline(normal, planePoint, curve, output[j], status);
}

void Clipper::ClipMultipleCurveFragmentsByOnePlane(const ClipBounds& bounds, const std::vector<Polyline>& input,
                                                   CALC_CURVE_struct_s* curve, std::vector<Polyline>& output,
                                                   int& clipStatus, int& status) {
    ReportAssertion(!bounds.IsClippingWithMultipleBounds(), "! clipBounds.IsClippingWithMultipleBounds()",
                    kAllFragmentsAssertionLine);
    clipStatus = 0;
    status = 0;
    if (&input == &output) {
        status = 1;
        ERROR_raise(kClipSource, kSameListsLine, 1, "Input and output polyline list are same");
    }
    const std::size_t initial = output.size();
    int combined = 0;
    for (const Polyline& fragment : input) {
        int fragmentStatus = 0;
        ClipOneCurveFragmentByOnePlane(bounds, fragment, curve, output, fragmentStatus, status);
        combined |= fragmentStatus;
        if (status != 0) break;
    }
    clipStatus = combined;
    if (combined & CLIP_START_CLIPPED) {
        ReportAssertion(output.size() > initial, "clippedPolylines.size() > numInitialPolylines",
                        kGrownListAssertionLine);
        clipStatus = CLIP_START_CLIPPED;
    } else if (!output.empty()) {
        clipStatus &= ~CLIP_TRIVIAL_REJECT;
    }
}

// ---- Curves ------------------------------------------------------------------------

int Clipper::SampleCurve(CALC_CURVE_struct_s* curve, Polyline& polyline) {
    int count = 0;
    std::unique_ptr<CURVE_PTS, void (*)(void*)> table(em0152(curve, &count), SM_free);
    if (!table) return 1;
    try {
        polyline.m_pointList.reserve(polyline.m_pointList.size() + count);
        for (int i = 0; i < count; ++i) {
            const CURVE_PTS& sample = table.get()[i];
            polyline.m_pointList.push_back({sample.parameter, {sample.point[0], sample.point[1], sample.point[2]}});
        }
    } catch (const Error::Exception& e) {
        e.RecordCatchSite(kClipSource, kSampleCatchLine, 0);
        throw;
    }
    return 0;
}

int Clipper::TessellateCurve(CALC_CURVE_struct_s* curve, Polyline& polyline) {
    const int kind = EVC_ask_curve_type(curve);
    double range[2];
    if (kind == EVC_point) {
        EVC_ask_curve_limits(curve, range);
        CurvePoint vertex;
        if (EVC_evaluate(curve, 0, range[0], vertex.m_point.data()) != 0) return 1;
        polyline.m_pointList.push_back(vertex);
        return 0;
    }
    if (kind == EVC_line) {
        // The vertices carry the handle's own parameters, so that a line whose
        // range is not [0, 1] is trimmed where it was clipped.
        EVC_line_data_s line;
        if (EVC_ask_line_data(curve, &line) != 0) return 1;
        EVC_ask_curve_limits(curve, range);
        polyline.m_pointList.push_back({range[0], {line.start[0], line.start[1], line.start[2]}});
        polyline.m_pointList.push_back({range[1], {line.end[0], line.end[1], line.end[2]}});
        return 0;
    }
    if (kind >= EVC_arc && kind <= EVC_callback) return SampleCurve(curve, polyline);
    return RDEBUG_REFUSE(1, "ClipCurve", "curve of kind %d cannot be tessellated", kind);
}

// The curve carried by the transform's linear part and translation (rows of the
// row-major matrix, as evcrvx takes them). Only affine transforms come here.
CALC_CURVE_struct_s* Clipper::TransformOneCurve(const CALC_CURVE_struct_s* curve, const MTX4_s& transform) {
    ReportAssertion(curve != nullptr, "inputCurve != NULL", kTransformOneCurveAssertionLine);
    const double* m = transform.m;
    const double linear[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    const double translation[3] = {m[3], m[7], m[11]};
    return evcrvx(curve, linear, translation);
}

void Clipper::TransformCurves(const MTX4_s& transform, const CurveList& input, CurveList& output) {
    if (&input == &output) {
        ReportAssertion(false, "FALSE", kSameCurveListsAssertionLine);
        return;
    }
    for (CALC_CURVE_struct_s* curve : input) {
        CALC_CURVE_struct_s* copy = TransformOneCurve(curve, transform);
        if (!copy) {
            ReportAssertion(false, "FALSE", kCurveCopyAssertionLine);
            continue;
        }
        output.push_back(copy);
    }
}

void Clipper::GenerateClippedCurves(CALC_CURVE_struct_s* curve, const std::vector<Polyline>& fragments,
                                    CurveList& output) {
    for (const Polyline& fragment : fragments) {
        if (fragment.Length() < 2) continue;
        const double first = fragment.m_pointList.front().m_param, last = fragment.m_pointList.back().m_param;
        if (!(std::fabs(last - first) > kPieceParameterTolerance)) continue;
        CALC_CURVE_struct_s* piece = crvtrm_edit_curve(curve, first, last);
        if (!piece) {
            if (MACH__checking_level > 0) ERROR_note("Unable to trim curve\n");
            continue;
        }
        output.push_back(piece);
    }
}

void Clipper::FreeCurves(CurveList& curves) {
    for (CALC_CURVE_struct_s* c : curves) EVC_free(c);
    curves.clear();
}

void Clipper::ClipCurve(const ClipBounds& bounds, CALC_CURVE_struct_s* const curve, const MTX4_s& transform,
                        CurveList& pieces, int& clipStatus, int& status) {
    clipStatus = CLIP_INSIDE;
    status = 0;
    MTX4_s inverse;
    if (!curve || !bounds.IsValid() || !CurveTransformUsable(transform, &inverse))
        RaiseInvalidInput(status, kCurveInputLine);

    // A curve of a kind the evaluators cannot carry is one that cannot be tessellated.
    EVC_scoped_curve inClipSpace(TransformOneCurve(curve, transform));
    if (!inClipSpace.curve) {
        status = 4;
        return;
    }
    CurveList trimmed;
    CurveListOwner trimmedOwner{trimmed};
    try {
        std::vector<Polyline> fragments(1);
        int beyondAll = 0, beyondAny = 0;
        const bool hull = PoleOutcodes(inClipSpace.curve, bounds, &beyondAll, &beyondAny);
        if (hull && beyondAll != 0) {
            // Wholly beyond one plane: nothing to tessellate.
            clipStatus = CLIP_TRIVIAL_REJECT;
            return;
        }
        if (hull && beyondAny == 0) {
            // Wholly inside: the one piece is the whole curve.
            double range[2];
            EVC_ask_curve_limits(inClipSpace.curve, range);
            fragments[0].m_pointList = {{range[0], {}}, {range[1], {}}};
        } else if (TessellateCurve(inClipSpace.curve, fragments[0]) != 0) {
            status = 4;
            return;
        }
        for (int bit = CLIP_PLANE_MAX_X; bit <= CLIP_PLANE_MIN_Z && status == 0 && (!hull || beyondAny != 0);
             bit <<= 1) {
            if (fragments.empty()) break;
            if (!(bounds.m_faceMask & bit)) continue;
            std::vector<Polyline> clipped;
            int planeStatus = 0;
            ClipMultipleCurveFragmentsByOnePlane(ClipBounds(bounds.m_box, bit), fragments, inClipSpace.curve, clipped,
                                                 planeStatus, status);
            clipStatus |= planeStatus;
            if (status != 0) break;
            if (clipped.size() == 1 && clipped[0].IsDegenerate())
                fragments.clear();
            else
                fragments = std::move(clipped);
        }
        if (fragments.empty())
            clipStatus = CLIP_TRIVIAL_REJECT;
        else if (clipStatus & CLIP_START_CLIPPED)
            clipStatus = CLIP_START_CLIPPED;
        else
            clipStatus &= ~CLIP_TRIVIAL_REJECT;

        if (status == 0) {
            GenerateClippedCurves(inClipSpace.curve, fragments, trimmed);
            if (!trimmed.empty()) TransformCurves(inverse, trimmed, pieces);
        }
    } catch (const Error::Exception& e) {
        e.RecordCatchSite(kClipSource, kCurveCatchLine, 0);
        throw;
    }
}

// ---- Curve entities ----------------------------------------------------------------

tag_t Clipper::CreateQVCurve(CALC_CURVE_struct_s* curve, tag_t part) {
    tag_t made = NULL_TAG;
    if (EVC_ask_curve_type(curve) == EVC_point) {
        double range[2], point[3];
        EVC_ask_curve_limits(curve, range);
        if (EVC_evaluate(curve, 0, range[0], point) != 0) return NULL_TAG;
        ES_create_point_in_part(part, point, &made);
    } else {
        // The pieces belong with the curve they were cut from, in its part.
        WorkPartScope inPart(part);
        int error = 0;
        kcrvev(curve, &made, &error);
        if ((error != 0 || made == NULL_TAG) && MACH__checking_level > 0) ERROR_note("Unknown curve type.\n");
        if (made == NULL_TAG) return NULL_TAG;
    }
    if (RM_ask_condemned_state(made)) RM_uncondemn_entity(made);
    return made;
}

void Clipper::ClipCurve(const ClipBounds& bounds, const MTX4_s& transform, tag_t curve, TagSet& results,
                        int& clipStatus, int& status) {
    clipStatus = CLIP_INSIDE;
    status = 0;
    if (curve == NULL_TAG || !bounds.IsValid()) RaiseInvalidInput(status, kEntityInputLine);
    EVC_scoped_curve evaluator(EVC_initialize(curve));
    if (!evaluator.curve) RaiseInvalidInput(status, kEntityInputLine);
    CurveList pieces;
    CurveListOwner piecesOwner{pieces};
    try {
        ClipCurve(bounds, evaluator.curve, transform, pieces, clipStatus, status);
        if (status != 0 || pieces.empty()) return;
        ReportAssertion(!(clipStatus & CLIP_TRIVIAL_REJECT), "! ( clipStatus & CLIP_TRIVIAL_REJECT )",
                        kEntityRejectAssertionLine);
        if (clipStatus == CLIP_INSIDE) {
            ReportAssertion(pieces.size() == 1, "clippedCurves.size() == 1", kEntityOnePieceAssertionLine);
            results.insert(curve);
            return;
        }
        int layer = 0;
        ES_ask_entity_layer(curve, &layer);
        const tag_t part = PART_ask_part_of_object(curve);
        for (CALC_CURVE_struct_s* piece : pieces) {
            const tag_t made = CreateQVCurve(piece, part);
            if (made == NULL_TAG) continue;
            ES_set_layer(made, layer);
            results.insert(made);
        }
    } catch (const Error::Exception& e) {
        e.RecordCatchSite(kClipSource, kEntityCatchLine, 0);
        throw;
    }
}

}  // namespace Orvo::Geometry::Clip
