// The through-points models of the general spline: a B-spline through the
// defining points at stored or chord-length parameters, meeting at any point a
// tangent direction (with its magnitude when given), a curvature vector and a
// curvature-derivative vector; and the symmetric model, which mirrors the points
// and conditions across the plane through the symmetric end, normal to its
// tangent, fits the doubled data and keeps the real half.
#include <algorithm>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/error_pass_on.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/fitting.h"
#include "calculus/interpolation.h"
#include "docutools/bcurve_entities.h"
#include "frames/dirr.h"
#include "general_constraints.h"
#include "general_models.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "splines/BCURVE.h"

namespace Orvo {

using Math::Vector3;

namespace {

// Consecutive points closer than this have no chord to parametrise by.
constexpr double kMinimumChord = Numera::kZeroVectorTolerance;
// From this algorithm version the definition's version is handed to the fitter,
// and the symmetric model may fit at given knots.
constexpr int kFitterVersion = 90;
// The magnitude of a symmetric model's tangent is taken per half of the doubled
// parameter range, as stored symmetric splines were made.
constexpr double kSymmetricMagnitudeScale = 0.5;

// The conditions handed to the fitter, one array per field.
struct ConditionList {
    std::vector<int> points, kinds;
    std::vector<double> vectors;

    void Add(int point, int kind, const Vector3& v) {
        points.push_back(point);
        kinds.push_back(kind);
        vectors.insert(vectors.end(), {v.x, v.y, v.z});
    }
    int Count() const { return static_cast<int>(points.size()); }
    // Into increasing point order, as the fitter reads them.
    void Sort() {
        std::vector<int> order(points.size());
        for (int i = 0; i < Count(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return points[a] < points[b]; });
        ConditionList sorted;
        for (int i : order) sorted.Add(points[i], kinds[i], {vectors[3 * i], vectors[3 * i + 1], vectors[3 * i + 2]});
        *this = std::move(sorted);
    }
};

// Raises the fitting version for one fit and puts the former one back however
// the fit ends: the version is process-wide.
class FitterVersionScope {
public:
    explicit FitterVersionScope(int version) {
        BSRF_crvfit_qur_vers(&m_previous);
        m_changed = version >= kFitterVersion;
        if (m_changed) BCRVFIT_set_algorithm_version(version);
    }
    ~FitterVersionScope() {
        if (m_changed) BCRVFIT_set_algorithm_version(m_previous);
    }
    FitterVersionScope(const FitterVersionScope&) = delete;
    FitterVersionScope& operator=(const FitterVersionScope&) = delete;

private:
    int m_previous = 0;
    bool m_changed = false;
};

tag_t Required(tag_t object) {
    if (object == NULL_TAG) SPLINE_MODEL_FAIL("Input data is corrupt");
    return object;
}

// Stored parameters when there are as many as the points need, otherwise
// chord-length ones on [0, 1] (a periodic curve closes with its last leg).
std::vector<double> Parameters(const BCURVE_general_parms* parms, const std::vector<Vector3>& points, int periodic,
                               const char* noChord) {
    const int n = static_cast<int>(points.size());
    const int wanted = periodic ? n + 1 : n;
    std::vector<double> t(wanted);
    if (parms->GetNumberOfPars() == wanted) {
        for (int i = 0; i < wanted; ++i) t[i] = parms->GetNthPar(i);
        return t;
    }
    auto chord = [&](int a, int b) {
        const double length = Math::Norm(points[b] - points[a]);
        if (length < kMinimumChord) {
            RDEBUG_REFUSAL("Parameters", "points %d and %d only %g apart", a, b, length);
            SPLINE_MODEL_FAIL(noChord);
        }
        return length;
    };
    t[0] = 0.0;
    for (int i = 1; i < n; ++i) t[i] = t[i - 1] + chord(i - 1, i);
    const double total = periodic ? t[n - 1] + chord(n - 1, 0) : t[n - 1];
    for (int i = 1; i < n; ++i) t[i] /= total;
    if (periodic) t[n] = 1.0;
    return t;
}

// The packed lists of the definition, read in point order.
struct ListCursor {
    const BCURVE_general_parms* parms;
    int dir = 0, mag = 0, cvtr = 0, dcvtr = 0;

    Vector3 Direction() { return DIRR_ask_direction(Required(parms->GetNthDir(dir++))); }
    double Magnitude() { return SCALAR_ask_double(Required(parms->GetNthMag(mag++))); }
    Vector3 Curvature() { return OFFSET_ask_offset(Required(parms->GetNthCvtr(cvtr++))); }
    Vector3 CurvatureDerivative() { return OFFSET_ask_offset(Required(parms->GetNthDCvtr(dcvtr++))); }
};

int CountWords(const std::vector<int>& words, bool (*test)(int)) {
    return static_cast<int>(std::count_if(words.begin(), words.end(), test));
}

// The curve of a fit at given knots as an entity; the evaluator is freed.
tag_t EntityOfEvaluator(CALC_CURVE_struct_s* fitted) {
    const EVC_scoped_curve owner(fitted);
    const BCURVE_DATA* record = EVC_ask_bcurve_data(fitted);
    if (!record) SPLINE_BCURVE_FAIL("the fitted curve has no B-curve record");
    return splines::CreateCurveEntity(record);
}

// Raises the fitted entity back to the stored degree after a fit at a lower one.
void RaiseDegree(tag_t* curve, int degree) {
    int outcome = 0;
    j0923(curve, degree, &outcome);
    if (outcome == -1 || outcome == 1 || outcome == 2)
        SPLINE_BCURVE_FAIL("raising curve %u to degree %d answered %d", *curve, degree, outcome);
}

// The general fit through the data, at the stored degree or at the highest the
// unknowns allow (raised back afterwards).
tag_t FitGeneral(int sizes[6], int degree, int version, int naturalOption, const std::vector<double>& points,
                 const std::vector<double>& params, const ConditionList& tangents, const ConditionList& curvatures,
                 const ConditionList& derivatives) {
    const int total = sizes[2] + sizes[3] + sizes[4] + sizes[5];
    const bool lowered = degree >= total;
    if (lowered) sizes[0] = total - 1;
    const int options[3] = {1, 1, naturalOption};
    tag_t curve = NULL_TAG;
    int status = 0;
    {
        const FitterVersionScope scope(version);
        BCRVFIT_interpolate_general(sizes, options, points.data(), params.data(), tangents.points.data(),
                                    tangents.kinds.data(), tangents.vectors.data(), curvatures.points.data(),
                                    curvatures.kinds.data(), curvatures.vectors.data(), derivatives.points.data(),
                                    derivatives.kinds.data(), derivatives.vectors.data(), &curve, &status);
    }
    if (status != 0 || curve == NULL_TAG)
        SPLINE_BCURVE_FAIL("general fit answered status %d with curve %u", status, curve);
    if (lowered) RaiseDegree(&curve, degree);
    return curve;
}

CALC_CURVE_struct_s* FitAtGivenKnots(const int sizes[6], const std::vector<double>& points,
                                     const std::vector<double>& params, const ConditionList& tangents,
                                     const ConditionList& curvatures, const ConditionList& derivatives) {
    int status = 0;
    CALC_CURVE_struct_s* fitted = BCRVFIT_interpolate_at_given_knots(
        sizes, points.data(), params.data(), tangents.points.data(), tangents.kinds.data(), tangents.vectors.data(),
        curvatures.points.data(), curvatures.kinds.data(), curvatures.vectors.data(), derivatives.points.data(),
        derivatives.kinds.data(), derivatives.vectors.data(), &status);
    if (status != 0 || !fitted) {
        if (fitted) evcrvf(fitted);
        SPLINE_BCURVE_FAIL("fit at given knots answered status %d", status);
    }
    return fitted;
}

std::vector<double> Flatten(const std::vector<Vector3>& points) {
    std::vector<double> flat;
    flat.reserve(3 * points.size());
    for (const Vector3& p : points) flat.insert(flat.end(), {p.x, p.y, p.z});
    return flat;
}

// The half-turn of v about the unit axis d; its negation is the reflection of v
// across the plane normal to d.
Vector3 MirrorVectorAboutAxis(const Vector3& v, const Vector3& d) { return (2.0 * Math::Dot(v, d)) * d - v; }

}  // namespace

// Any error of the model, its own or a service's, leaves as the host's, with
// this place noted, after the working arrays are freed.
SO_evaluate_status_t BCURVE_general_parms::EvaluateThroughPoints(tag_t* result) try {
    if (GetSymmetricFlagElem(0) != 0 || GetSymmetricFlagElem(1) != 0)
        return EvaluateSymmetricThroughPointsModel(result);
    const int degree = GetDegree();
    const int periodic = GetPeriodic() != 0 ? 1 : 0;
    const std::vector<int> words = splines::AskConstraintWords(this);
    const int n = static_cast<int>(words.size());
    // Fewer than two points make no chord to parametrise by and no curve.
    if (n != GetNumberOfPoss() || n < 2) SPLINE_MODEL_FAIL("Invalid number of points");
    const std::vector<Vector3> points = splines::AskPointCoordinates(this);
    const std::vector<double> params = Parameters(this, points, periodic, "Cannot compute bcurve");

    // Every word with the magnitude bit owns an entry of the magnitude list (that
    // is how the lists are packed), but only a point with a level uses it.
    const int k = CountWords(words, splines::TakesDirection);
    if (GetNumberOfDirs() != k || GetNumberOfMags() != CountWords(words, splines::TakesMagnitude))
        SPLINE_MODEL_FAIL("Invalid number of tangencies");
    if (GetNumberOfCvtrs() != CountWords(words, splines::TakesCurvature))
        SPLINE_MODEL_FAIL("Invalid number of curvatures");
    if (GetNumberOfDCvtrs() != CountWords(words, splines::TakesCurvatureDerivative))
        SPLINE_MODEL_FAIL("Invalid number of curvature derivatives");

    ListCursor lists{this};
    ConditionList tangents, curvatures, derivatives;
    for (int i = 0; i < n; ++i) {
        const double magnitude = splines::TakesMagnitude(words[i]) ? lists.Magnitude() : 0.0;
        if (!splines::TakesDirection(words[i])) continue;
        const Vector3 direction = lists.Direction();
        if (splines::TakesMagnitude(words[i]))
            tangents.Add(i, BCRVFIT_TANGENT_VECTOR, magnitude * direction);
        else
            tangents.Add(i, BCRVFIT_TANGENT_DIRECTION, direction);
    }
    for (int i = 0; i < n; ++i)
        if (splines::TakesCurvature(words[i])) curvatures.Add(i, BCRVFIT_CURVATURE_VECTOR, lists.Curvature());
    for (int i = 0; i < n; ++i)
        if (splines::TakesCurvatureDerivative(words[i]))
            derivatives.Add(i, BCRVFIT_CURVATURE_DERIVATIVE, lists.CurvatureDerivative());

    int sizes[6] = {degree, periodic, n, tangents.Count(), curvatures.Count(), derivatives.Count()};
    const std::vector<double> flat = Flatten(points);
    if (GetModeFlags() & 2) {
        *result = EntityOfEvaluator(FitAtGivenKnots(sizes, flat, params, tangents, curvatures, derivatives));
    } else {
        *result = FitGeneral(sizes, degree, GetVersion(), (GetModeFlags() & 1) ? 1 : 0, flat, params, tangents,
                             curvatures, derivatives);
    }
    return SO_evaluate_ok;
} catch (...) {
    ERROR_pass_on_caught(__FILE__, __LINE__);
}

SO_evaluate_status_t BCURVE_general_parms::EvaluateSymmetricThroughPointsModel(tag_t* result) try {
    const int flags[2] = {GetSymmetricFlagElem(0), GetSymmetricFlagElem(1)};
    const int n = GetNumberOfCTypes();
    if (n < 2 || GetPeriodic() != 0 || flags[0] + flags[1] != 1) SPLINE_MODEL_FAIL("Cannot create symmetric model");
    const bool atStart = flags[0] >= 1;
    const std::vector<int> words = splines::AskConstraintWords(this);
    // The symmetric point needs a tangent: the mirror plane is normal to it.
    const int s = atStart ? 0 : n - 1;
    if (!splines::TakesDirection(words[s])) SPLINE_MODEL_FAIL("Cannot create symmetric model");
    if (GetNumberOfPoss() != n) SPLINE_MODEL_FAIL("Invalid number of points");
    const int j = CountWords(words, splines::TakesDirection);
    if (GetNumberOfDirs() != j || GetNumberOfMags() != CountWords(words, splines::TakesMagnitude))
        SPLINE_MODEL_FAIL("Invalid number of tangencies");
    if (GetNumberOfCvtrs() != CountWords(words, splines::TakesCurvature))
        SPLINE_MODEL_FAIL("Invalid number of curvatures");

    double axis[3];
    const Vector3 stored = DIRR_ask_direction(Required(GetNthDir(atStart ? 0 : j - 1)));
    if (!Math::Unit(stored.data(), Numera::kZeroVectorTolerance, axis)) SPLINE_MODEL_FAIL("Input data is corrupt");
    const Vector3 d{axis[0], axis[1], axis[2]};

    // Doubled points: the real ones and their reflections across the plane
    // through S normal to d, with S in the middle of the sequence.
    const std::vector<Vector3> P = splines::AskPointCoordinates(this);
    const int m = 2 * n - 1;
    const int offset = atStart ? n - 1 : 0;  // doubled index of real point 0
    std::vector<Vector3> Q(m);
    for (int i = 0; i < n; ++i) Q[offset + i] = P[i];
    const Vector3& S = P[s];
    for (int i = 0; i < n; ++i)
        if (i != s) Q[m - 1 - (offset + i)] = S + (-1.0) * MirrorVectorAboutAxis(P[i] - S, d);

    // Parameters: the real half on [0, 0.5] (end symmetry) or [0.5, 1].
    const std::vector<double> E = Parameters(this, P, 0, "Cannot create symmetric model");
    const double D = E[n - 1] - E[0];
    if (!(D > Numera::kZeroVectorTolerance)) SPLINE_MODEL_FAIL("Cannot create symmetric model");
    std::vector<double> G(m);
    for (int i = 0; i < n; ++i) {
        const double g = 0.5 * (E[i] - E[0]) / D;
        G[offset + i] = atStart ? g + 0.5 : g;
    }
    for (int q = 0; q < m; ++q)
        if (atStart ? q < n - 1 : q > n - 1) G[q] = 1.0 - G[m - 1 - q];

    // Conditions of the real points and their mirror images; S's tangent once,
    // and no curvature at S (the mirrored curve meets it there in G2 by symmetry).
    ListCursor lists{this};
    ConditionList tangents, curvatures;
    for (int i = 0; i < n; ++i) {
        const double magnitude = splines::TakesMagnitude(words[i]) ? lists.Magnitude() : 0.0;
        if (!splines::TakesDirection(words[i])) continue;
        Vector3 tangent = lists.Direction();
        int kind = BCRVFIT_TANGENT_DIRECTION;
        if (splines::TakesMagnitude(words[i])) {
            tangent = (magnitude * kSymmetricMagnitudeScale / D) * tangent;
            kind = BCRVFIT_TANGENT_VECTOR;
        }
        tangents.Add(offset + i, kind, tangent);
        if (i != s) tangents.Add(m - 1 - (offset + i), kind, MirrorVectorAboutAxis(tangent, d));
    }
    for (int i = 0; i < n; ++i) {
        if (!splines::TakesCurvature(words[i])) continue;
        const Vector3 curvature = lists.Curvature();
        if (i == s) continue;
        curvatures.Add(offset + i, BCRVFIT_CURVATURE_VECTOR, curvature);
        curvatures.Add(m - 1 - (offset + i), BCRVFIT_CURVATURE_VECTOR, (-1.0) * MirrorVectorAboutAxis(curvature, d));
    }
    tangents.Sort();
    curvatures.Sort();
    const ConditionList none;

    const int version = GetVersion();
    int sizes[6] = {static_cast<int>(GetDegree()), 0, m, tangents.Count(), curvatures.Count(), 0};
    const std::vector<double> flat = Flatten(Q);
    CALC_CURVE_struct_s* fitted = nullptr;
    tag_t curve = NULL_TAG;
    if ((GetModeFlags() & 2) && version >= kFitterVersion) {
        fitted = FitAtGivenKnots(sizes, flat, G, tangents, curvatures, none);
    } else {
        const int natural = (version >= kFitterVersion && (GetModeFlags() & 1)) ? 1 : 0;
        curve = FitGeneral(sizes, GetDegree(), version, natural, flat, G, tangents, curvatures, none);
        fitted = evcrvu(curve);
        if (!fitted) SPLINE_BCURVE_FAIL("no evaluator of fitted curve %u", curve);
    }

    // Keep the real half.
    splines::RecordPtr half;
    {
        const EVC_scoped_curve owner(fitted);
        const BCURVE_DATA* record = EVC_ask_bcurve_data(fitted);
        const double range[2] = {atStart ? 0.5 : 0.0, atStart ? 1.0 : 0.5};
        if (record) half.reset(em0941(record, range));
    }
    if (!half) SPLINE_BCURVE_FAIL("no half of the fitted symmetric curve");
    if (curve == NULL_TAG)
        curve = splines::CreateCurveEntity(half.get());
    else if (j0990c(curve, half.get()) != 0)
        SPLINE_BCURVE_FAIL("half of the fitted curve not written into curve %u", curve);
    *result = curve;
    return SO_evaluate_ok;
} catch (...) {
    ERROR_pass_on_caught(__FILE__, __LINE__);
}

}  // namespace Orvo
