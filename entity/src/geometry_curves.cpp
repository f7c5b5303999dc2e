// The curve interfaces over evaluator curves (entity/geometry_curves.h): the
// wrapper of one evaluator handle, the questions every kind shares, and the
// construction and type-specific queries of each kind.
#include "entity/geometry_curves.h"

#include <algorithm>
#include <cmath>

#include "bodydata/ki.h"
#include "calculus/records.h"
#include "entity/geometry_context.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

namespace Orvo::Geometry {

namespace {

// Passed to evallo and evfree alike, so each block built here is released under the name it was
// allocated with.
constexpr const char* kOwner = "ev";
constexpr double kUnitTolerance = 1e-10;
// Two pi, the largest sweep a circle or an ellipse accepts in either direction.
constexpr double kFullTurn = 6.283185307179586;

using Math::Cross;
using Math::Norm;

Vector3 Linear(const MTX4_s& m, const Vector3& v) {
    Vector3 out;
    MTX4_transform_vector(&m, v.data(), out.data());
    return out;
}

// A handle over a kernel curve of the given class (3004 or 3006), built as the
// host builds it: the interval and periodicity from the kernel's
// parameterisation codes; a failed read of the codes deletes the kernel curve.
CALC_CURVE_struct_s* KernelCurveHandle(int kernelCurve, int kernelClass, const MTX4_s* transform) {
    if (kernelCurve == 0) return nullptr;
    TK_CLASS_t cls = static_cast<TK_CLASS_t>(500);
    // A kernel curve of another class is refused before anything is allocated, so the callers'
    // data getters answer only for the class they asked for.
    if (TK_ENTITY_ask_class(kernelCurve, &cls) != TK_ERROR_no_errors || cls != kernelClass) return nullptr;
    double interval[2] = {0.0, 0.0};
    int list = 0, count = 0;
    if (encupa(kernelCurve, interval, &list, &count) != 0) return nullptr;
    int periodic = 0;
    // The items of the kernel list are counted from 1, hence the inclusive upper bound.
    for (int i = 1; i <= count; ++i) {
        int code = 0;
        if (gtinli(list, i, &code) != 0) {
            TK_ENTITY_delete(1, &kernelCurve);
            delist(list);
            return nullptr;
        }
        if (code == KI_PARAM_periodic) periodic = 1;
    }
    // The list is released on this path and on the failed read above; a new early return inside
    // the loop has to do the same.
    delist(list);
    auto* record = static_cast<TV_CV_DATA*>(evallo(sizeof(TV_CV_DATA), kOwner));
    record->tag = kernelCurve;
    record->first = interval[0];
    record->last = interval[1];
    record->periodic = periodic;
    auto* handle = static_cast<CALC_CURVE_struct_s*>(evallo(sizeof(CALC_CURVE_struct_s), kOwner));
    handle->data = record;
    handle->type = CALC_CURVE_KERNEL;
    // The record keeps the interval as its two ends, the handle as a start and a length: [2, 5] is
    // first 2 and last 5 there, start 2 and span 3 here.
    handle->start = interval[0];
    handle->span = interval[1] - interval[0];
    handle->closure = periodic;
    if (!transform) return handle;
    const MTX4_s& m = *transform;
    // The matrix is stored by rows with the translation in the fourth column, so the linear part
    // skips entries 3, 7 and 11, which go into the translation.
    const double linear[9] = {m.m[0], m.m[1], m.m[2], m.m[4], m.m[5], m.m[6], m.m[8], m.m[9], m.m[10]};
    const double translation[3] = {m.m[3], m.m[7], m.m[11]};
    CALC_CURVE_struct_s* carried = evcrvx(handle, linear, translation);
    // The handle in the curve's own space is only a source for the carried one. It is released
    // once evcrvx has run, and the caller gets the carried handle alone.
    evcrvf(handle);
    return carried;
}

// The data pointer of a handle is untyped, so the type must be tested before the cast. The other
// data getters below follow the same pattern.
TV_CV_DATA* KernelRecord(CALC_CURVE_struct_s* curve) {
    return curve && curve->type == CALC_CURVE_KERNEL ? static_cast<TV_CV_DATA*>(curve->data) : nullptr;
}

}  // namespace

// ---- CurveWrapper ---------------------------------------------------------------------------

CurveWrapper::CurveWrapper(CALC_CURVE_struct_s* curve) : m_curve(curve) {}

// A wrapper owns its handle and frees it in its destructor, so a copy needs a handle of its own;
// sharing one would free it twice.
CurveWrapper::CurveWrapper(const CurveWrapper& other)
    : m_curve(other.m_curve ? ev_copy_curve(other.m_curve) : nullptr) {}

CurveWrapper& CurveWrapper::operator=(const CurveWrapper& other) {
    if (this == &other) return *this;
    // The copy is made before the old handle is released, so the wrapper never holds a freed
    // handle while copying.
    CALC_CURVE_struct_s* copy = other.m_curve ? ev_copy_curve(other.m_curve) : nullptr;
    evcrvf(m_curve);
    m_curve = copy;
    return *this;
}

CurveWrapper::~CurveWrapper() { evcrvf(m_curve); }

// Hands the handle and the duty to free it to the caller. The wrapper is empty afterwards, so its
// destructor no longer reaches the curve.
CALC_CURVE_struct_s* CurveWrapper::Release() {
    CALC_CURVE_struct_s* curve = m_curve;
    m_curve = nullptr;
    return curve;
}

// An empty wrapper leaves both outputs as they were, so callers should set them beforehand, as
// NormalizeParameter does.
void CurveWrapper::AskParameterRange(double& start, double& end) const {
    if (!m_curve) return;
    double range[2] = {0.0, 1.0};
    evcrvp(m_curve, range);
    start = range[0];
    end = range[1];
}

int CurveWrapper::FindClosestPoint(const Point3& point, Point3& closest,
                                   const CurveClosestPointAndParameterOptions& options, double& t) const {
    if (!m_curve) return -1;
    // The foot is collected in a local array, so closest changes only on a found status, while t
    // is handed to the library directly.
    double found[3] = {0.0, 0.0, 0.0};
    const int status = em015c(point.data(), m_curve, options.GetGuessMethod(), 0.0, options.GetExtensionFlag(), &t,
                              found);
    // The evaluator library's found statuses: a foot, the nearest end, a foot on
    // the extension, a corner.
    if (status < 0 || status > EVC_CLOSEST_CORNER) return -1;
    closest = Point3{found[0], found[1], found[2]};
    return 0;
}

void CurveWrapper::ExtractPortion(double t0, double t1, CurveWrapper** out) const {
    *out = nullptr;
    // The negated comparison refuses an empty or reversed interval and also a NaN bound; the
    // output then stays null.
    if (!m_curve || !(t0 < t1)) return;
    // The new wrapper owns the portion and belongs to the caller, who has to delete it.
    if (CALC_CURVE_struct_s* portion = kpart_cv(m_curve, t0, t1)) *out = new CurveWrapper(portion);
}

bool CurveWrapper::IsG1Continuous(double t) const { return m_curve && ev_crv_is_g1_continous(m_curve, t) == 1; }

// Returns -1 without a curve, the evaluator's own status when it refuses, and 0 with a new wrapper
// owned by the caller. The output is null unless 0 is returned.
int CurveWrapper::Reverse(CurveWrapper** out) const {
    *out = nullptr;
    if (!m_curve) return -1;
    CALC_CURVE_struct_s* reversed = nullptr;
    const int status = ev_rev_dir(m_curve, &reversed);
    if (status != 0) return status;
    *out = new CurveWrapper(reversed);
    return 0;
}

void CurveWrapper::GetEndPoints(Point3& start, Point3& end) const {
    if (!m_curve) return;
    double range[2] = {0.0, 1.0};
    evcrvp(m_curve, range);
    // With no derivatives requested, the evaluator writes just the position, so each end fits a
    // single point.
    evcrve(m_curve, 0, range[0], start.data());
    evcrve(m_curve, 0, range[1], end.data());
}

double CurveWrapper::GetLength() const {
    if (!m_curve) return 0.0;
    double range[2] = {0.0, 1.0};
    evcrvp(m_curve, range);
    return ev_crv_length(m_curve, range, 0.0);
}

bool CurveWrapper::IsClosed() const { return m_curve && m_curve->closure == 1; }

void CurveWrapper::Evaluate(int derivatives, double t, const CurveEvaluationOptions&, std::vector<Point3>& out) const {
    if (derivatives < 0) {
        out.clear();
        return;
    }
    // Without a curve the range stays [0, 0]: a t of 0 passes the test below and leaves out
    // untouched, and another t empties it.
    double range[2] = {0.0, 0.0};
    if (m_curve) evcrvp(m_curve, range);
    // Both ends of the range count as inside. Written as a negation, the test also turns a NaN
    // parameter away.
    if (!(t >= range[0] && t <= range[1])) {
        out.clear();
        return;
    }
    if (!m_curve) return;
    // At most the third derivative is evaluated, so values needs four triples: the position and
    // three derivatives.
    const int n = std::min(derivatives, 3);
    double values[12] = {};
    evcrve(m_curve, n, t, values);
    // The size follows the request and not the cap. Asking for 5 derivatives gives 6 entries: 0 to
    // 3 come from the evaluator, and 4 and 5 keep the default value.
    out.assign(static_cast<std::size_t>(derivatives) + 1, Point3{});
    for (int i = 0; i <= n; ++i) out[i] = Point3{values[3 * i], values[3 * i + 1], values[3 * i + 2]};
}

// ---- What every kind shares --------------------------------------------------------------

template <class Interface>
void EvcCurve<Interface>::Wrap(CALC_CURVE_struct_s* curve) {
    // A null handle creates no wrapper. That is how a failed construction shows: the object
    // exists, and its queries fall back to their empty answers.
    if (curve) m_wrapper = new CurveWrapper(curve);
}

template <class Interface>
void EvcCurve<Interface>::GetEndPoints(Point3* start, Point3* end) const {
    // The pointers are dereferenced without a test, so they must be valid whenever a curve was
    // built. Without one they are not touched.
    if (m_wrapper) m_wrapper->GetEndPoints(*start, *end);
}

template <class Interface>
double EvcCurve<Interface>::GetLength() const {
    return m_wrapper ? m_wrapper->GetLength() : 0.0;
}

template <class Interface>
bool EvcCurve<Interface>::IsClosed() const {
    return m_wrapper && m_wrapper->IsClosed();
}

template <class Interface>
void EvcCurve<Interface>::AskParameterRange(double* start, double* end) const {
    if (m_wrapper) m_wrapper->AskParameterRange(*start, *end);
}

template <class Interface>
void EvcCurve<Interface>::Eval(int derivatives, double t, const CurveEvaluationOptions& options,
                               std::vector<Point3>& out) const {
    if (m_wrapper) m_wrapper->Evaluate(derivatives, t, options, out);
}

template <class Interface>
int EvcCurve<Interface>::GetClosestPointAndParameter(const Point3& point,
                                                     const CurveClosestPointAndParameterOptions& options,
                                                     Point3* closest, double* t) const {
    return m_wrapper ? m_wrapper->FindClosestPoint(point, *closest, options, *t) : -1;
}

// The handle stays the property of the wrapper. Callers read through it and must not free it.
template <class Interface>
CALC_CURVE_struct_s* EvcCurve<Interface>::GetCurveData() const {
    return m_wrapper ? m_wrapper->GetCurve() : nullptr;
}

// The member bodies of the template live in this source file, so other translation units can link
// only the instantiations listed here. A new curve kind needs its own line.
template class EvcCurve<IBCurve>;
template class EvcCurve<ICircle>;
template class EvcCurve<IEllipse>;
template class EvcCurve<ILine>;
template class EvcCurve<IProceduralCurve>;
template class EvcCurve<ISPCurve>;

// ---- B-curves -------------------------------------------------------------------------------

EvcBCurve::EvcBCurve(int degree, bool periodic, const std::vector<double>& knots, const std::vector<Point3>& poles,
                     const std::vector<double>& weights, const MTX4_s* transform) {
    const int count = static_cast<int>(poles.size());
    // A knot vector holds degree + poles + 1 values, so a cubic with 4 poles needs 8. Weights are
    // either absent or one for each pole. Anything else returns before an allocation and leaves
    // the object without a curve.
    if (degree <= 0 || static_cast<int>(knots.size()) != degree + count + 1 ||
        !(weights.empty() || weights.size() == poles.size()))
        return;
    // Poles are stored homogeneous, (w x, w y, w z, w). Under a transform each
    // pole is carried as a point first and weighted after, w (T(P), 1): carrying
    // the weighted pole T(w P) with w kept would move every rational pole by
    // (1 - w) / w times the translation, off the carried curve.
    auto* homogeneous = static_cast<double*>(evallo(sizeof(double) * 4 * count, kOwner));
    for (int i = 0; i < count; ++i) {
        const Point3 p = transform ? TransformPointHomogeneous(*transform, poles[i]) : poles[i];
        const double w = weights.empty() ? 1.0 : weights[i];
        // A pole (1, 2, 3) of weight 2 is stored as (2, 4, 6, 2).
        homogeneous[4 * i] = w * p.x;
        homogeneous[4 * i + 1] = w * p.y;
        homogeneous[4 * i + 2] = w * p.z;
        homogeneous[4 * i + 3] = w;
    }
    // The record gets its own copy, as the caller's vector may be gone while the curve lives.
    auto* knotCopy = static_cast<double*>(evallo(sizeof(double) * knots.size(), kOwner));
    std::copy(knots.begin(), knots.end(), knotCopy);
    const int header[3] = {count, degree + 1, periodic ? 1 : 0};
    BCURVE_DATA* record = ev091p(header, knotCopy, homogeneous);
    // Without a record both arrays still belong to this constructor and are freed one by one. Once
    // the record exists, the failure path below releases through the record and does not free them
    // separately.
    if (!record) {
        evfree(knotCopy, kOwner);
        evfree(homogeneous, kOwner);
        return;
    }
    CALC_CURVE_struct_s* curve = ev09p1(record);
    if (!curve) {
        ev0952(record);
        return;
    }
    // The curve is defined from knots[degree] to knots[count], not over the whole vector. Degree 2
    // with 4 poles and knots 0, 1, 2, 3, 4, 5, 6 starts at 2 and has a span of 4 - 2 = 2.
    curve->start = knots[degree];
    curve->span = knots[count] - knots[degree];
    Wrap(curve);
}

BCURVE_DATA* EvcBCurve::GetBCurveData() const {
    CALC_CURVE_struct_s* curve = GetCurveData();
    return curve && curve->type == CALC_CURVE_BCURVE ? static_cast<BCURVE_DATA*>(curve->data) : nullptr;
}

// Maps the range linearly onto 0 to 1 without clamping: over [2, 6] a t of 3 gives 0.25 and a t of
// 7 gives 1.25.
double EvcBCurve::NormalizeParameter(double t) const {
    if (!Wrapper()) return t;
    double t0 = 0.0, t1 = 1.0;
    AskParameterRange(&t0, &t1);
    // A curve of no parameter length has no normalised parameter: t stays.
    return t1 == t0 ? t : (t - t0) / (t1 - t0);
}

// The record's flag is inverted, zero meaning rational. An object without a B-curve record answers
// false.
bool EvcBCurve::IsRational() const {
    const BCURVE_DATA* record = GetBCurveData();
    return record && record->non_rational == 0;
}

// The order is the degree plus one; -1 reports that there is no record.
int EvcBCurve::GetOrder() const {
    const BCURVE_DATA* record = GetBCurveData();
    return record ? record->order : -1;
}

int EvcBCurve::GetNumCP() const {
    const BCURVE_DATA* record = GetBCurveData();
    return record ? record->pole_count : -1;
}

void EvcBCurve::GetKnots(std::vector<double>& knots) const {
    knots.clear();
    if (const BCURVE_DATA* record = GetBCurveData())
        knots.assign(record->knots, record->knots + record->order + record->pole_count);
}

void EvcBCurve::GetCntrlPnts(std::vector<Point3>& poles, std::vector<double>& weights) const {
    poles.clear();
    weights.clear();
    const BCURVE_DATA* record = GetBCurveData();
    if (!record) return;
    // The stored poles as they stand, homogeneous (w x, w y, w z) for a rational
    // curve, with their weights; a polynomial curve's weights are all 1 and are
    // not handed out.
    const bool rational = record->non_rational == 0;
    for (int i = 0; i < record->pole_count; ++i) {
        // Poles lie four doubles apart. A rational pole comes out still multiplied by its weight,
        // so a caller who wants the point divides by the matching weight.
        const double* p = record->poles + 4 * i;
        poles.push_back(Point3{p[0], p[1], p[2]});
        if (rational) weights.push_back(p[3]);
    }
}

// ---- Circles ---------------------------------------------------------------------------------

EvcCircle::EvcCircle(const Point3& centre, const Vector3& normal, const Vector3& reference, double radius,
                     double startAngle, double endAngle, const MTX4_s* transform) {
    // The tests are negated so that NaN input fails them as well. The last one refuses a reference
    // parallel to the normal, which would leave no plane direction to build the axes from.
    if (!(radius >= EQ_ask_length_tolerance()) || !(std::fabs(endAngle - startAngle) <= kFullTurn) ||
        !(Norm(normal) >= 1e-10) || !(Norm(reference) >= 1e-10) || !(Norm(Cross(normal, reference)) >= 1e-10))
        return;
    Vector3 y = Cross(normal, reference);
    // Crossing back removes the part of the reference along the normal, so the reference need not
    // be perpendicular. Normal (0, 0, 2) and reference (1, 0, 1) give y = (0, 2, 0) and x = (4, 0,
    // 0).
    Vector3 x = Cross(y, normal);
    Point3 c = centre;
    double r = radius;
    if (transform) {
        c = TransformPointHomogeneous(*transform, centre);
        x = Linear(*transform, x);
        y = Linear(*transform, y);
        // Entry 15 divides lengths: a radius of 3 under an m[15] of 0.5 becomes 6.
        r = radius / transform->m[15];
    }
    Vector3 ux, uy;
    double length = 0.0;
    // The axes are made unit vectors after they are carried, so neither the input lengths nor a
    // scale in the linear part remains in them. The returned length is not used.
    VEC3_unitize(x, kUnitTolerance, &length, &ux);
    VEC3_unitize(y, kUnitTolerance, &length, &uy);
    Wrap(ev05p1(ev05p0(startAngle, endAngle, c.data(), r, ux.data(), uy.data())));
}

EVC_arc_s* EvcCircle::GetArcData() const {
    CALC_CURVE_struct_s* curve = GetCurveData();
    return curve && curve->type == CALC_CURVE_ARC ? static_cast<EVC_arc_s*>(curve->data) : nullptr;
}

double EvcCircle::GetRadius() const {
    const EVC_arc_s* arc = GetArcData();
    return arc ? arc->radius : -1.0;
}

Point3 EvcCircle::GetCenter() const {
    const EVC_arc_s* arc = GetArcData();
    return arc ? Point3{arc->centre[0], arc->centre[1], arc->centre[2]} : Point3{};
}

// The normal is not stored but rebuilt from the two axes; x cross y points along the normal given
// at construction when no transform was applied.
Vector3 EvcCircle::GetNormal() const {
    const EVC_arc_s* arc = GetArcData();
    if (!arc) return Vector3{};
    return Cross(Vector3{arc->x_axis[0], arc->x_axis[1], arc->x_axis[2]},
                 Vector3{arc->y_axis[0], arc->y_axis[1], arc->y_axis[2]});
}

Vector3 EvcCircle::GetReferenceDirection() const {
    const EVC_arc_s* arc = GetArcData();
    return arc ? Vector3{arc->x_axis[0], arc->x_axis[1], arc->x_axis[2]} : Vector3{};
}

// ---- Ellipses --------------------------------------------------------------------------------

EvcEllipse::EvcEllipse(const Point3& centre, const Vector3& normal, const Vector3& reference, double major,
                       double minor, double startAngle, double endAngle, const MTX4_s* transform) {
    const double tolerance = EQ_ask_length_tolerance();
    // The same conditions as for a circle, with the radii also in order: equal radii are accepted,
    // a minor radius above the major one is not.
    if (!(major >= tolerance) || !(minor >= tolerance) || !(major >= minor) ||
        !(std::fabs(endAngle - startAngle) <= kFullTurn) || !(Norm(normal) >= 1e-10) || !(Norm(reference) >= 1e-10) ||
        !(Norm(Cross(normal, reference)) >= 1e-10))
        return;
    MTX3_s frame;
    const Vector3 y = Cross(normal, reference);
    // The frame is built from y and the normal instead of the reference, so a slanted reference
    // still yields perpendicular axes. A zero result means no frame could be made.
    if (MTX3_init_y_z(y.data(), normal.data(), &frame) == 0) return;
    Point3 c = centre;
    double a = major, b = minor;
    if (transform) {
        c = TransformPointHomogeneous(*transform, centre);
        // The rows are carried by the linear part and not normalised again.
        for (int row = 0; row < 3; ++row) MTX4_transform_vector(transform, frame.m + 3 * row, frame.m + 3 * row);
        a = major / transform->m[15];
        b = minor / transform->m[15];
    }
    const double limits[2] = {startAngle, endAngle};
    Wrap(ev06p1(ev06p0(EVC_CONIC_ELLIPSE, limits, c.data(), a, b, frame.m)));
}

// Conic handles are told apart by the kind in their record, so the handle type alone does not
// prove an ellipse.
EVC_conic_s* EvcEllipse::GetConicData() const {
    CALC_CURVE_struct_s* curve = GetCurveData();
    if (!curve || curve->type != CALC_CURVE_CONIC) return nullptr;
    auto* conic = static_cast<EVC_conic_s*>(curve->data);
    return conic->kind == EVC_CONIC_ELLIPSE ? conic : nullptr;
}

Point3 EvcEllipse::GetCenter() const {
    const EVC_conic_s* conic = GetConicData();
    return conic ? Point3{conic->centre[0], conic->centre[1], conic->centre[2]} : Point3{};
}

double EvcEllipse::GetMajorRadius() const {
    const EVC_conic_s* conic = GetConicData();
    // k1 holds the major radius and k2 the minor one, in the order the constructor hands them
    // over.
    return conic ? conic->k1 : -1.0;
}

double EvcEllipse::GetMinorRadius() const {
    const EVC_conic_s* conic = GetConicData();
    return conic ? conic->k2 : -1.0;
}

Vector3 EvcEllipse::GetNormal() const {
    const EVC_conic_s* conic = GetConicData();
    if (!conic) return Vector3{};
    // The product is returned as it comes, without being normalised.
    return Cross(Vector3{conic->x_axis[0], conic->x_axis[1], conic->x_axis[2]},
                 Vector3{conic->y_axis[0], conic->y_axis[1], conic->y_axis[2]});
}

Vector3 EvcEllipse::GetReferenceDirection() const {
    const EVC_conic_s* conic = GetConicData();
    return conic ? Vector3{conic->x_axis[0], conic->x_axis[1], conic->x_axis[2]} : Vector3{};
}

// ---- Lines -----------------------------------------------------------------------------------

EvcLine::EvcLine(const Point3& start, const Point3& end, const MTX4_s* transform) {
    // The length is measured before the transform and must exceed the tolerance; a distance equal
    // to it is refused.
    if (!(VEC3_distance(start.data(), end.data()) > EQ_ask_length_tolerance())) return;
    const Point3 a = transform ? TransformPointHomogeneous(*transform, start) : start;
    const Point3 b = transform ? TransformPointHomogeneous(*transform, end) : end;
    // The ends are carried first and the record is built from the carried points, so the direction
    // needs no transform of its own.
    Wrap(ev03p1(ev03p0(a.data(), b.data())));
}

EVC_line_s* EvcLine::GetLineData() const {
    CALC_CURVE_struct_s* curve = GetCurveData();
    return curve && curve->type == CALC_CURVE_LINE ? static_cast<EVC_line_s*>(curve->data) : nullptr;
}

Point3 EvcLine::GetLocation() const {
    const EVC_line_s* line = GetLineData();
    return line ? Point3{line->start[0], line->start[1], line->start[2]} : Point3{};
}

Vector3 EvcLine::GetDirection() const {
    const EVC_line_s* line = GetLineData();
    return line ? Vector3{line->direction[0], line->direction[1], line->direction[2]} : Vector3{};
}

// ---- Kernel curves ---------------------------------------------------------------------------

EvcIntersectCurve::EvcIntersectCurve(int kernelCurve, const MTX4_s* transform) {
    // A refused kernel curve arrives here as null, and the object is then left without a curve.
    Wrap(KernelCurveHandle(kernelCurve, TK_CLASS_icurve, transform));
}

TV_CV_DATA* EvcIntersectCurve::GetIntersectCurveData() const { return KernelRecord(GetCurveData()); }

EvcSPCurve::EvcSPCurve(int kernelCurve, const MTX4_s* transform) {
    Wrap(KernelCurveHandle(kernelCurve, TK_CLASS_spcurve, transform));
}

TV_CV_DATA* EvcSPCurve::GetSPCurveData() const { return KernelRecord(GetCurveData()); }

// Measures with the kernel instead of the wrapper's evaluator. Without a record, with a zero tag
// or after a kernel error the length is 0.
double EvcSPCurve::GetLength() const {
    const TV_CV_DATA* record = GetSPCurveData();
    if (!record || record->tag == 0) return 0.0;
    TK_INTERVAL_s interval{};
    double length = 0.0;
    if (TK_CURVE_ask_interval(record->tag, &interval) != TK_ERROR_no_errors ||
        TK_CURVE_find_length(record->tag, &interval, &length, nullptr) != TK_ERROR_no_errors)
        return 0.0;
    // The kernel answers in its own units: with a factor of 1000, a length of 0.05 becomes 50.
    return length * pxsfac.kernel_to_part;
}

// Both tags are zero unless the kernel query succeeds, so a caller can test them instead of a
// status.
void EvcSPCurve::GetOriginalSurfaceAndCurve(int* surface, int* curve) const {
    *surface = *curve = 0;
    const TV_CV_DATA* record = GetSPCurveData();
    if (!record || record->tag == 0) return;
    TK_SPCURVE_sf_s sf{};
    if (TK_SPCURVE_ask(record->tag, &sf) != TK_ERROR_no_errors) return;
    *surface = sf.surface;
    *curve = sf.b_curve;
}

// ---- Callback curves -------------------------------------------------------------------------

EvcProcCurve::EvcProcCurve(void* data, Callback callback, const double range[2], bool closed) {
    // The null test on range comes before its entries are read. Equal bounds are accepted, while
    // reversed or NaN bounds are refused.
    if (!data || !callback || !range || !(range[1] >= range[0])) return;
    auto* record = static_cast<PROC_CV_DATA*>(evallo(sizeof(PROC_CV_DATA), kOwner));
    // Only the pointers are stored, so the caller's data and callback must stay valid as long as
    // the curve is evaluated.
    record->data = data;
    record->callback = callback;
    record->first = range[0];
    record->last = range[1];
    record->closed = closed ? 1 : 0;
    auto* handle = static_cast<CALC_CURVE_struct_s*>(evallo(sizeof(CALC_CURVE_struct_s), kOwner));
    handle->data = record;
    handle->type = CALC_CURVE_CALLBACK;
    handle->start = range[0];
    handle->span = range[1] - range[0];
    handle->closure = closed ? 1 : 0;
    Wrap(handle);
}

EvcProcCurve::~EvcProcCurve() {
    // The record and the handle were built here: free them, never the caller's
    // data or callback, and leave the wrapper empty for the base to drop.
    PROC_CV_DATA* record = GetProcCurveData();
    // A refused construction has no record, so there is nothing to free.
    if (!record) return;
    record->data = nullptr;
    evfree(record, kOwner);
    // The handle goes last because the record was reached through it. Release empties the wrapper
    // first; otherwise the wrapper's destructor would pass the freed handle to evcrvf.
    evfree(Wrapper()->Release(), kOwner);
}

PROC_CV_DATA* EvcProcCurve::GetProcCurveData() const {
    CALC_CURVE_struct_s* curve = GetCurveData();
    return curve && curve->type == CALC_CURVE_CALLBACK ? static_cast<PROC_CV_DATA*>(curve->data) : nullptr;
}

}  // namespace Orvo::Geometry
