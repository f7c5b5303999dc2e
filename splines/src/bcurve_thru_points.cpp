// Splines through points: the through-points definition (optional parameters
// and end slopes of a cubic), its slope-extension form (straight extensions
// along the end slopes) and its end-curvature form (end slopes and curvatures
// from points, expressions or curves); their creators and queries.
#include "splines/bcurve_thru_points.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "calculus/thru_points.h"
#include "core/es_point.h"
#include "core/undoable.h"
#include "docu/exp.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "pole_editing_refs.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"
#include "splines/BCURVE.h"
#include "splines/bcurve.h"
#include "splines/spline_errors.h"

using Orvo::Math::Vector3;

namespace {

// Stores splines through points as definitions that refer to other objects, and computes their
// curves from them. A creator makes the spline, fills its definition and starts the update last.
// Evaluation reads the coordinates of the stored points afresh, works out the end conditions the
// definition allows, and passes them with degree, periodicity and point count to one of the
// BCRVFIT fits. Stored parameters must match the stored points in number, which is tested both
// when points are replaced and at evaluation. A fit that fails or yields no curve raises an error
// naming the curve.
constexpr int kMismatchCode = 1710049;
constexpr int kCubic = 3;
// The option triple every through-points fit is given: natural ends where an
// end has no slope (calculus/thru_points.h).
constexpr int kOptions[3] = {1, 1, 1};
// A first derivative whose squared length is at or below this gives no slope.
constexpr double kShortestDerivative2 = Orvo::Numera::kMatrixTolerance;
// Where the three extension points of an extended end lie, in lengths of the
// extension from the end point along its slope.
constexpr double kExtensionSteps[3] = {0.5, 1.0, 1.25};

[[noreturn]] void CannotCompute(tag_t curve) {
    ERROR_raise(__FILE__, __LINE__, kSplineErrorCode, "Cannot compute bcurve for %u", curve);
}

[[noreturn]] void Mismatch() { ERROR_raise(__FILE__, __LINE__, kMismatchCode, "Parameters and points mismatch"); }

template <class T>
bool IsA(tag_t tag) {
    return Orvo::ModlUtils::ReferencedObject<T>(tag) != nullptr;
}

Vector3 Coordinates(tag_t point) {
    Vector3 v;
    // A null tag is not looked up and yields the default vector. Evaluation relies on this when
    // one end of a cubic has a slope and the other has none.
    if (point != NULL_TAG) ES_ask_coordinates_of_point(point, v.data());
    return v;
}

// The points used by the fit (a periodic definition leaves its last, the
// repeated first, out) and the stored parameters, checked against the point
// count at every checking level: the fit reads one parameter per point.
struct FitInput {
    std::vector<double> points;
    std::vector<double> params;
    int count = 0;
    int degree = 0;
    int periodic = 0;
    // Without stored parameters the fit receives null, not a pointer into an empty vector.
    const double* Params() const { return params.empty() ? nullptr : params.data(); }
};

FitInput ReadInput(const Orvo::BCURVE_thru_points_parms* parms) {
    FitInput in;
    in.degree = parms->GetDegree();
    in.periodic = parms->GetPeriodic();
    const int n = parms->GetPointsLength(), m = parms->GetParametersLength();
    if (m != 0 && m != n) Mismatch();
    // With 5 stored points a periodic definition fits 4. The parameters were compared with the 5
    // stored points, so all 5 of them are passed on.
    in.count = in.periodic == 1 ? n - 1 : n;
    for (int i = 0; i < in.count; ++i) {
        // The definition holds tags, not coordinates, so a point that has moved is picked up at
        // the next evaluation.
        const Vector3 p = Coordinates(parms->GetPointsElem(i));
        in.points.insert(in.points.end(), p.data(), p.data() + 3);
    }
    for (int i = 0; i < m; ++i) in.params.push_back(parms->GetParametersElem(i));
    return in;
}

void Check(int status, tag_t made, tag_t curve) {
    // The fit has two ways to fail, a nonzero status and a null tag, and either one is an error
    // here.
    if (status != 0 || made == NULL_TAG) CannotCompute(curve);
}

template <class T>
T* Copy(const std::vector<T>& values) {
    // An empty list gives null and allocates nothing. Otherwise the caller receives a block from
    // SM_alloc that is its own to free.
    if (values.empty()) return nullptr;
    auto* out = static_cast<T*>(SM_alloc(values.size() * sizeof(T)));
    std::memcpy(out, values.data(), values.size() * sizeof(T));
    return out;
}

// The slope and curvature of one end of an end-curvature definition.
struct EndConditions {
    Vector3 slope, curvature;
};

// An end of an end-curvature definition: `point` is its end point, `chord`
// runs from the first to the last point.
EndConditions ReadEnd(tag_t curve_tag, int slope_type, int curvature_type, int eval_type, tag_t slope_tag,
                      const tag_t cvtr[3], tag_t curve, double par, double mag, const Vector3& point,
                      const Vector3& chord) {
    EndConditions e;
    // An end without a slope has no curvature either: a curvature type set on its own is ignored
    // for this end.
    if (slope_type <= 0) return e;
    Vector3 d1, d2;
    if (eval_type == 0) {
        if (slope_tag == NULL_TAG) CannotCompute(curve_tag);
        // The slope object is a point, and the slope runs from the end point to it. An end at (1,
        // 0, 0) with its slope point at (3, 0, 0) has slope (2, 0, 0).
        e.slope = Coordinates(slope_tag) - point;
    } else {
        CALC_CURVE_struct_s* evaluator = evcrvu(curve);
        if (!evaluator) CannotCompute(curve_tag);
        // Holds the position, the first and the second derivative, three values each. The zeros
        // remain in the last three when no curvature is wanted and just one derivative is asked
        // for.
        double out[9] = {};
        const int status = evcrve(evaluator, curvature_type > 0 ? 2 : 1, par, out);
        // Freed before the status is tested, because CannotCompute does not return.
        evcrvf(evaluator);
        if (status != 0) CannotCompute(curve_tag);
        d1 = {out[3], out[4], out[5]};
        d2 = {out[6], out[7], out[8]};
        const double t = Orvo::Math::Dot(d1, d1);
        // Written as a negated comparison so that a squared length that is not a number is refused
        // too. The divisions by t below depend on this test.
        if (!(t > kShortestDerivative2)) CannotCompute(curve_tag);
        // The referenced curve may run against the spline, so its derivative is turned to point
        // the same way as the chord. For derivative (-2, 0, 0) and chord (5, 0, 0) the product is
        // -10 and the sign is -1. A product of zero keeps the derivative's direction.
        const double sigma = Orvo::Math::Dot(d1, chord) >= 0.0 ? 1.0 : -1.0;
        e.slope = slope_type == 2 ? (sigma * mag / t) * d1 : sigma * d1;
    }
    if (curvature_type <= 0) return e;
    if (eval_type == 0) {
        Vector3 v;
        // A component without an expression counts as 0, so a curvature can be given by fewer than
        // three expressions.
        for (int c = 0; c < 3; ++c) v.data()[c] = cvtr[c] != NULL_TAG ? EXP_ask_value_of_exp_tag(cvtr[c]) : 0.0;
        const double s2 = Orvo::Math::Dot(e.slope, e.slope);
        // The slope's squared length is the divisor below, and it is zero when the slope point
        // coincides with the end point.
        if (!(s2 > kShortestDerivative2)) CannotCompute(curve_tag);
        // Keeps the part of the given vector that is perpendicular to the slope, since a curvature
        // vector has no part along the tangent. For slope (2, 0, 0) and vector (3, 4, 0) the inner
        // product is (0, 0, -8), the outer one (0, 16, 0), and division by 4 gives (0, 4, 0).
        e.curvature = (1.0 / s2) * Orvo::Math::Cross(e.slope, Orvo::Math::Cross(v, e.slope));
    } else {
        const double t = Orvo::Math::Dot(d1, d1);
        // The curvature vector of the referenced curve from its two derivatives. With d1 = (2, 0,
        // 0) and d2 = (1, 4, 0) the products give (0, 16, 0), and division by 16 gives (0, 1, 0).
        // It uses d1 and not the slope set above, so turning or scaling the slope leaves the
        // curvature alone.
        e.curvature = (1.0 / (t * t)) * Orvo::Math::Cross(d1, Orvo::Math::Cross(d2, d1));
    }
    return e;
}

}  // namespace

namespace Orvo {

// ---- Queries ------------------------------------------------------------------

void BCURVE_thru_points_parms::ask_points(int* count, tag_t** points) const {
    std::vector<tag_t> tags(GetPointsLength());
    for (int i = 0; i < static_cast<int>(tags.size()); ++i) tags[i] = GetPointsElem(i);
    *count = static_cast<int>(tags.size());
    *points = Copy(tags);
}

void BCURVE_thru_points_parms::ask_degree_periodic(int* degree, int* periodic) const {
    *degree = GetDegree();
    *periodic = GetPeriodic();
}

void BCURVE_thru_points_parms::ask_slope_data(tag_t slopes[2], int types[2]) const {
    slopes[0] = GetStartSlope();
    slopes[1] = GetEndSlope();
    types[0] = GetStartSlopeType();
    types[1] = GetEndSlopeType();
}

// The count is 0 and the array null for a definition without stored parameters.
void BCURVE_thru_points_parms::ask_parameters(int* count, double** parameters) const {
    std::vector<double> values(GetParametersLength());
    for (int i = 0; i < static_cast<int>(values.size()); ++i) values[i] = GetParametersElem(i);
    *count = static_cast<int>(values.size());
    *parameters = Copy(values);
}

void BCURVE_thru_points_parms::replace_points(int count, const tag_t* points) {
    const int m = GetParametersLength();
    // Tested before anything is changed, so a mismatch leaves the old points in place. A
    // definition without parameters accepts any number of points.
    if (m > 0 && count != m) Mismatch();
    // The old points have to be logged first, while the list still holds them; the lines below
    // resize and overwrite it.
    for (int i = 0; i < GetPointsLength(); ++i) UPDATE_log_entity_to_delete(GetPointsElem(i));
    SetPointsLength(count);
    for (int i = 0; i < count; ++i) SetPointsElem(i, points[i]);
}

void BCURVE_slope_extens_parms::ask_extension_data(tag_t* start_extension, tag_t* end_extension) const {
    *start_extension = GetStartExtension();
    *end_extension = GetEndExtension();
}

// ---- Evaluation ---------------------------------------------------------------

SO_evaluate_status_t BCURVE_thru_points_parms::evaluate_curve_parms(SO_update_mode_t, tag_t curve, tag_t* new_curve) {
    const FitInput in = ReadInput(this);
    // The fits expect degree, periodicity and point count in this order.
    const int request[3] = {in.degree, in.periodic, in.count};
    const int startType = GetStartSlopeType(), endType = GetEndSlopeType();
    unsigned int made = NULL_TAG;
    int status = 0;
    // End slopes apply to an open cubic, and one end with a slope is enough. For another degree or
    // a periodic spline the stored slopes are left unused and the plain fit runs.
    if (in.degree == kCubic && in.periodic == 0 && (startType > 0 || endType > 0)) {
        // The slope objects' coordinates as they are: no end point is subtracted.
        const Vector3 start = Coordinates(GetStartSlope()), end = Coordinates(GetEndSlope());
        const double slopes[6] = {start.x, start.y, start.z, end.x, end.y, end.z};
        // The types tell the fit which end has a slope, since a vector is passed for both ends.
        const int types[2] = {startType, endType};
        BCRVFIT_thru_pts_endslopes(request, kOptions, in.points.data(), in.Params(), slopes, types, &made, &status);
    } else {
        BCRVFIT_thru_pts(request, kOptions, in.points.data(), in.Params(), &made, &status);
    }
    Check(status, made, curve);
    *new_curve = made;
    return SO_evaluate_ok;
}

SO_evaluate_status_t BCURVE_endcvtr_parms::evaluate_curve_parms(SO_update_mode_t, tag_t curve, tag_t* new_curve) {
    const FitInput in = ReadInput(this);
    const int request[3] = {in.degree, in.periodic, in.count};
    unsigned int made = NULL_TAG;
    int status = 0;
    // A closed spline has no ends to constrain. An empty one must leave here as well, because the
    // lines below read the first and last points.
    if (in.periodic == 1 || in.count < 1) {
        BCRVFIT_thru_pts(request, kOptions, in.points.data(), in.Params(), &made, &status);
        Check(status, made, curve);
        *new_curve = made;
        return SO_evaluate_ok;
    }
    const Vector3 p0{in.points[0], in.points[1], in.points[2]};
    const Vector3 pe{in.points[3 * (in.count - 1)], in.points[3 * (in.count - 1) + 1],
                     in.points[3 * (in.count - 1) + 2]};
    // Serves both ends as the reference for the direction of a slope taken from a curve. With a
    // single point it is zero, and the derivative then keeps its own direction.
    const Vector3 chord = pe - p0;
    const int slopeTypes[2] = {GetStartSlopeType(), GetEndSlopeType()};
    const int cvtrTypes[2] = {GetStartCvtrType(), GetEndCvtrType()};
    // The strongest condition at either end decides the fit for both: a curvature anywhere gives
    // 2, otherwise a slope anywhere gives 1, otherwise 0. It goes by the types alone. Unlike the
    // plain definition, the degree is not considered here.
    const int mode = (cvtrTypes[0] > 0 || cvtrTypes[1] > 0) ? 2 : (slopeTypes[0] > 0 || slopeTypes[1] > 0) ? 1 : 0;
    tag_t startCvtr[3], endCvtr[3];
    GetStartCvtr(startCvtr);
    GetEndCvtr(endCvtr);
    // Both ends are read before the fit is chosen, so an end whose slope or curvature cannot be
    // found stops the evaluation even if the other end is complete.
    const EndConditions s = ReadEnd(curve, slopeTypes[0], cvtrTypes[0], GetStartEvalType(), GetStartSlope(), startCvtr,
                                    GetStartCurve(), GetStartPar(), GetStartMag(), p0, chord);
    const EndConditions e = ReadEnd(curve, slopeTypes[1], cvtrTypes[1], GetEndEvalType(), GetEndSlope(), endCvtr,
                                    GetEndCurve(), GetEndPar(), GetEndMag(), pe, chord);
    const double slopes[6] = {s.slope.x, s.slope.y, s.slope.z, e.slope.x, e.slope.y, e.slope.z};
    const double cvtrs[6] = {s.curvature.x, s.curvature.y, s.curvature.z, e.curvature.x, e.curvature.y, e.curvature.z};
    if (mode == 2)
        BCRVFIT_thru_pts_endcnstrns(request, kOptions, in.points.data(), in.Params(), slopes, slopeTypes, cvtrs,
                                    cvtrTypes, &made, &status);
    else if (mode == 1)
        BCRVFIT_thru_pts_endslopes(request, kOptions, in.points.data(), in.Params(), slopes, slopeTypes, &made,
                                   &status);
    else
        BCRVFIT_thru_pts(request, kOptions, in.points.data(), in.Params(), &made, &status);
    Check(status, made, curve);
    *new_curve = made;
    return SO_evaluate_ok;
}

SO_evaluate_status_t BCURVE_slope_extens_parms::evaluate_curve_parms(SO_update_mode_t, tag_t curve, tag_t* new_curve) {
    const FitInput in = ReadInput(this);
    const int startType = GetStartSlopeType(), endType = GetEndSlopeType();
    std::vector<double> built;
    // Appends to the list in the order in which the spline is to pass the points, which is why the
    // extension points of the end go in before the last point and those of the start after the
    // first.
    auto add = [&](const Vector3& p) { built.insert(built.end(), p.data(), p.data() + 3); };
    for (int i = 0; i < in.count; ++i) {
        const Vector3 p{in.points[3 * i], in.points[3 * i + 1], in.points[3 * i + 2]};
        // An extension takes effect only at an end that also has a slope type, as its direction
        // comes from the slope object.
        if (i == in.count - 1 && endType != 0 && GetEndExtension() != NULL_TAG) {
            const Vector3 d = DIRR_ask_direction(GetEndSlope());
            const double length = SCALAR_ask_double(GetEndExtension());
            // Runs from the farthest step to the nearest so that the points advance towards the
            // end. With the end at x = 10, direction (1, 0, 0) and length 4 it adds x = 5, 6 and 8
            // before 10 itself.
            for (int k = 2; k >= 0; --k) add(p - (kExtensionSteps[k] * length) * d);
        }
        add(p);
        if (i == 0 && startType != 0 && GetStartExtension() != NULL_TAG) {
            const Vector3 d = DIRR_ask_direction(GetStartSlope());
            const double length = SCALAR_ask_double(GetStartExtension());
            // Here the steps run outwards from the start: with the start at x = 0, direction (1,
            // 0, 0) and length 4 the added points are x = 2, 4 and 5.
            for (double step : kExtensionSteps) add(p + (step * length) * d);
        }
    }
    // The count is that of the extended list: 3 given points with both ends extended make 9.
    const int request[3] = {in.degree, in.periodic, static_cast<int>(built.size() / 3)};
    // Stored parameters number the given points: once an extension adds points
    // they fit no longer, and the fit takes chord lengths.
    const double* params = request[2] == in.count ? in.Params() : nullptr;
    unsigned int made = NULL_TAG;
    int status = 0;
    // Both ends need a slope type here, whereas the plain definition is content with one.
    if (in.degree == kCubic && in.periodic == 0 && startType != 0 && endType != 0) {
        auto slopeOf = [](tag_t tag) {
            // A point gives its coordinates as they are and a direction object its direction. Any
            // other object gives the default vector rather than an error.
            if (IsA<POINT>(tag)) return Coordinates(tag);
            if (IsA<DIRR>(tag)) return DIRR_ask_direction(tag);
            return Vector3{};
        };
        const Vector3 start = slopeOf(GetStartSlope()), end = slopeOf(GetEndSlope());
        const double slopes[6] = {start.x, start.y, start.z, end.x, end.y, end.z};
        const int types[2] = {startType, endType};
        BCRVFIT_thru_pts_endslopes(request, kOptions, built.data(), params, slopes, types, &made, &status);
    } else {
        // No slope is imposed, even when one slope type is set.
        BCRVFIT_thru_pts(request, kOptions, built.data(), params, &made, &status);
    }
    Check(status, made, curve);
    *new_curve = made;
    return SO_evaluate_ok;
}

}  // namespace Orvo

// ---- Creators -------------------------------------------------------------------

namespace {

// Stores what the through-points definitions share: the points, their
// parameters when given, the degree, periodicity and the end slopes.
template <class Parms>
void StorePointsAndSlopes(Parms* parms, int count, const tag_t* points, const double* parameters, int degree,
                          int periodic, tag_t start_slope, tag_t end_slope, int start_slope_type, int end_slope_type) {
    parms->SetPointsLength(count);
    for (int i = 0; i < count; ++i) parms->SetPointsElem(i, points[i]);
    // Without parameters their length is not set, and evaluation passes null to the fit when it
    // finds none stored.
    if (parameters) {
        parms->SetParametersLength(count);
        for (int i = 0; i < count; ++i) parms->SetParametersElem(i, parameters[i]);
    }
    parms->SetDegree(static_cast<short>(degree));
    parms->SetPeriodic(static_cast<short>(periodic));
    parms->SetStartSlope(start_slope);
    parms->SetEndSlope(end_slope);
    parms->SetStartSlopeType(static_cast<short>(start_slope_type));
    parms->SetEndSlopeType(static_cast<short>(end_slope_type));
}

}  // namespace

// The caller supplies count point tags and, if parameters is not null, as many parameters. The
// tags and types are stored as given; whether the slopes are used is decided at evaluation, from
// the degree and periodicity.
tag_t BCURVE_create_thru_points(SO_update_option_t option, int count, const tag_t* points, const double* parameters,
                                int degree, int periodic, tag_t start_slope, tag_t end_slope, int start_slope_type,
                                int end_slope_type) {
    return Orvo::Core::RunUndoable([&] {
        const tag_t spline = BCURVE__create(Orvo::BCURVE_thru_points_parms::ThisClassId);
        auto* parms = static_cast<Orvo::BCURVE_thru_points_parms*>(SO_ask_parms(spline));
        StorePointsAndSlopes(parms, count, points, parameters, degree, periodic, start_slope, end_slope,
                             start_slope_type, end_slope_type);
        // Comes last, because the definition must be complete before the update works with it.
        SO_update_called_from_create(spline, option);
        return spline;
    });
}

int BCURVE_create_slope_extens(SO_update_option_t option, int count, const tag_t* points, const double* parameters,
                               int degree, int periodic, tag_t start_slope, tag_t end_slope, int start_slope_type,
                               int end_slope_type, tag_t start_extension, tag_t end_extension, tag_t* curve) {
    *curve = NULL_TAG;
    // The tests come before the spline is created, so a refused call returns its error with a null
    // curve and leaves no object behind. A null list is refused here as soon as count is above 0.
    for (int i = 0; i < count; ++i)
        if (!points || !IsA<Orvo::POINT>(points[i])) return BCURVE_ERR_NOT_A_POINT;
    if (degree != kCubic || periodic != 0) {
        // Other degrees and periodic splines are still accepted, provided that no slope type and
        // no extension comes with them.
        if (start_slope_type != 0 || end_slope_type != 0 || start_extension != NULL_TAG || end_extension != NULL_TAG)
            return BCURVE_ERR_SLOPES_NEED_OPEN_CUBIC;
    } else {
        // A slope object is tested only if its type is set; with type 0 the tag is stored without
        // being looked at.
        if ((start_slope_type != 0 && !IsA<Orvo::DIRR>(start_slope)) ||
            (end_slope_type != 0 && !IsA<Orvo::DIRR>(end_slope)))
            return BCURVE_ERR_SLOPE_NOT_A_DIRECTION;
        // An extension is tested whether or not its end has a slope type. One without a slope type
        // is accepted and stored, but evaluation adds no points for it.
        if ((start_extension != NULL_TAG && !IsA<Orvo::SCALAR>(start_extension)) ||
            (end_extension != NULL_TAG && !IsA<Orvo::SCALAR>(end_extension)))
            return BCURVE_ERR_EXTENSION_NOT_A_SCALAR;
    }
    *curve = Orvo::Core::RunUndoable([&] {
        const tag_t spline = BCURVE__create(Orvo::BCURVE_slope_extens_parms::ThisClassId);
        auto* parms = static_cast<Orvo::BCURVE_slope_extens_parms*>(SO_ask_parms(spline));
        // Parameters of the given points do not fit the points the extensions add.
        const bool extended = start_extension != NULL_TAG || end_extension != NULL_TAG;
        StorePointsAndSlopes(parms, count, points, extended ? nullptr : parameters, degree, periodic, start_slope,
                             end_slope, start_slope_type, end_slope_type);
        parms->SetStartExtension(start_extension);
        parms->SetEndExtension(end_extension);
        // Must follow the two extension setters as well, or the first update would work with a
        // definition that lacks them.
        SO_update_called_from_create(spline, option);
        return spline;
    });
    return 0;
}
