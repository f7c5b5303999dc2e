// The by-pole models of the general spline: the defining points are the poles of
// a B-spline of the stored degree (and stored knots, when there are any), and the
// two to four poles next to a constrained end are moved so that the curve's end
// derivatives meet its direction, speed, curvature and curvature derivative.
//
// The knot model reads the end derivatives off the basis functions of a clamped
// end; the sampled model (older definitions, symmetric ends) decomposes the
// derivatives of the current pole curve along the end pole legs. Also here: the
// reader of the flag words that every model uses.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/error.h"
#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "core/es_point.h"
#include "docutools/bcurve_entities.h"
#include "frames/dirr.h"
#include "numera/bspline_basis.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "splines/BCURVE.h"
#include "splines/spline_errors.h"
#include "general_constraints.h"
#include "general_models.h"

namespace splines {

using Orvo::Math::Vector3;

void RaiseModelError(const char* file, int line, const char* message) {
    ERROR_raise(file, line, kSplineErrorCode, "%s", message);
}

namespace {
int CheckedWord(short stored) {
    const int word = static_cast<unsigned short>(stored);
    if (LevelOf(word) & 4) SPLINE_MODEL_FAIL("Invalid constraint type");
    return word;
}
}  // namespace

std::vector<int> AskConstraintWords(const Orvo::BCURVE_general_parms* parms) {
    std::vector<int> words(parms->GetNumberOfCTypes());
    for (int i = 0; i < static_cast<int>(words.size()); ++i) words[i] = CheckedWord(parms->GetNthCType(i));
    return words;
}

void AskEndConstraintWords(const Orvo::BCURVE_general_parms* parms, int ends[2]) {
    ends[0] = ends[1] = 0;
    const int n = parms->GetNumberOfCTypes();
    if (n == 0) return;
    ends[0] = CheckedWord(parms->GetNthCType(0));
    ends[1] = CheckedWord(parms->GetNthCType(n - 1));
}

std::vector<Vector3> AskPointCoordinates(const Orvo::BCURVE_general_parms* parms) {
    std::vector<Vector3> points(parms->GetNumberOfPoss());
    for (int i = 0; i < static_cast<int>(points.size()); ++i)
        ES_ask_coordinates_of_point(parms->GetNthPoss(i), points[i].data());
    return points;
}

void RecordDeleter::operator()(BCURVE_DATA* record) const { ev0952(record); }

tag_t CreateCurveEntity(const BCURVE_DATA* record) {
    tag_t curve = NULL_TAG;
    const int made = k0990c(record, &curve);
    if (made != 0 || curve == NULL_TAG) SPLINE_BCURVE_FAIL("entity maker answered %d with curve %u", made, curve);
    return curve;
}

}  // namespace splines

namespace Orvo {

using Math::Vector3;
using splines::RecordPtr;

namespace {

// Below this a leg, a speed, a cross product or a derivative coefficient counts
// as zero: the end condition cannot be imposed through it.
constexpr double kDegenerate = Numera::kZeroVectorTolerance;
// Without a magnitude the knot model keeps the end's current speed along the
// direction, but never less than this (a length per unit parameter, in part units).
constexpr double kMinimumEndSpeed = 0.1;
// Degenerate pole legs of the sampled model's copy are opened by this fraction.
constexpr double kLegOpening = 0.1;

// One constrained end as the definition gives it.
struct EndCondition {
    int word = 0;
    int level = 0;
    bool symmetric = false;
    Vector3 direction;
    bool hasMagnitude = false;
    double magnitude = 0.0;
    Vector3 curvature;
    Vector3 curvatureDerivative;
};

Vector3 PoleOf(const BCURVE_DATA* record, int index) {
    const double* p = record->poles + 4 * index;
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
}

void SetPole(BCURVE_DATA* record, int index, const Vector3& value) {
    double* p = record->poles + 4 * index;
    p[0] = value.x * p[3];
    p[1] = value.y * p[3];
    p[2] = value.z * p[3];
}

// Index of the m-th pole from an end (0 start, 1 end).
int FromEnd(const BCURVE_DATA* record, int end, int m) { return end == 0 ? m : record->pole_count - 1 - m; }

double EndParameter(const BCURVE_DATA* record, int end) {
    double range[2];
    BCEV_ask_range(record, range);
    return range[end];
}

// Position and `count` derivatives at an end of the record.
void EvaluateEnd(BCURVE_DATA* record, int end, int count, Vector3 out[4]) {
    double values[12] = {};
    if (BCEV_evaluate(record, EndParameter(record, end), count, values) != 0)
        SPLINE_MODEL_FAIL("Cannot compute bcurve with constraint");
    for (int k = 0; k <= count; ++k) out[k] = {values[3 * k], values[3 * k + 1], values[3 * k + 2]};
}

// The definition's record of the poles: over the stored knots when there are
// any, otherwise with the record's default knots.
//
// A closed record wraps its poles around the seam: it holds `degree` poles more
// than the points, half of the wrapped ones before the points and the rest
// after them, so that point 0 is pole degree / 2. That is the pole from which a
// closed curve's distinct poles are read when it becomes a spline by poles, so
// the same knots and points give back the same curve, seam and parameters
// included. (Stored knots of a closed curve may also hold just the points.)
RecordPtr BuildPoleRecord(const BCURVE_general_parms* parms, const std::vector<Vector3>& points, int degree,
                          int periodic) {
    const int n = static_cast<int>(points.size());
    const int order = degree + 1;
    const int knotCount = parms->GetNumberOfKnots();
    // Homogeneous poles of weight 1, `count` of them, point 0 at pole `first`.
    auto wrapped = [&](int count, int first) {
        std::vector<double> poles(4 * static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const Vector3& p = points[(i - first % n + n) % n];
            poles[4 * i] = p.x, poles[4 * i + 1] = p.y, poles[4 * i + 2] = p.z, poles[4 * i + 3] = 1.0;
        }
        return poles;
    };
    if (knotCount > 0) {
        const int count = knotCount - order;
        if (count != n && !(periodic && count == n + degree))
            SPLINE_BCURVE_FAIL("%d knots of order %d hold %d poles, not %d", knotCount, order, count, n);
        std::vector<double> knots(knotCount);
        for (int i = 0; i < knotCount; ++i) knots[i] = parms->GetNthKnot(i);
        std::vector<double> poles = wrapped(count, (count - n) / 2);
        RecordPtr record(BCEV_alloc_bcurve_data_for_adoption(order, periodic, knotCount, knots.data(), poles.data()));
        if (!record) SPLINE_BCURVE_FAIL("%d stored knots of order %d refused", knotCount, order);
        return record;
    }
    RecordPtr record(BCEV_alloc_bcurve_data(n, order, periodic));
    if (!record) SPLINE_BCURVE_FAIL("no record of %d poles of order %d", n, order);
    // em0952 repeats the first `degree` poles it is given after them.
    std::vector<double> poles = wrapped(n, periodic ? degree / 2 : 0);
    if (em0952(poles.data(), record.get()) != 0) SPLINE_BCURVE_FAIL("%d poles not stored in the record", n);
    // The allocator reserved the wrapped poles and em0952 filled them.
    if (periodic) record->pole_count = n + degree;
    return record;
}

// The checks both models share, the record of the poles, and the end conditions
// read from the packed lists (start, then end). `sampled` counts a symmetric end
// as level 3. Returns false when the record needs no end edits.
bool PrepareByPoles(const BCURVE_general_parms* parms, bool sampled, RecordPtr& record, EndCondition ends[2]) {
    const int n = parms->GetNumberOfCTypes();
    if (n < 2 || parms->GetNumberOfPoss() != n) SPLINE_MODEL_FAIL("Invalid number of poles");
    int words[2];
    splines::AskEndConstraintWords(parms, words);
    const int degree = parms->GetDegree();
    if (n < degree + 1) SPLINE_MODEL_FAIL("Not enough poles for desired degree");
    if (degree < 1) SPLINE_BCURVE_FAIL("degree %d below 1", degree);
    const int periodic = parms->GetPeriodic() != 0 ? 1 : 0;
    for (int e = 0; e < 2; ++e) {
        ends[e].word = words[e];
        ends[e].level = splines::LevelOf(words[e]);
        ends[e].symmetric = sampled && parms->GetSymmetricFlagElem(e) > 0;
        if (periodic && ends[e].level >= 1) SPLINE_MODEL_FAIL("Cannot have end constraint on periodic curve");
    }
    for (int e = 0; e < 2; ++e)
        if (ends[e].symmetric && ends[e].level == 0) SPLINE_MODEL_FAIL("No direction for symmetric model");

    record = BuildPoleRecord(parms, splines::AskPointCoordinates(parms), degree, periodic);
    if (periodic || (ends[0].level == 0 && ends[1].level == 0)) return false;

    // Every symmetric end moves four poles, whatever its level.
    int needed = 2;
    for (int e = 0; e < 2; ++e) needed += ends[e].symmetric ? 3 : ends[e].level;
    if (n < needed) SPLINE_MODEL_FAIL("Not enough poles for desired constraint");

    int dirs = 0, mags = 0, cvtrs = 0, dcvtrs = 0;
    for (int e = 0; e < 2; ++e) {
        const EndCondition& end = ends[e];
        dirs += splines::TakesDirection(end.word);
        mags += splines::TakesMagnitude(end.word);
        cvtrs += splines::TakesCurvature(end.word);
        dcvtrs += splines::TakesCurvatureDerivative(end.word);
    }
    if (parms->GetNumberOfDirs() != dirs || parms->GetNumberOfMags() != mags || parms->GetNumberOfCvtrs() != cvtrs ||
        parms->GetNumberOfDCvtrs() != dcvtrs)
        SPLINE_MODEL_FAIL("Invalid number of constraints");

    int dir = 0, mag = 0, cvtr = 0, dcvtr = 0;
    auto next = [](int& index, tag_t (BCURVE_general_parms::*get)(int) const, const BCURVE_general_parms* p) {
        const tag_t object = (p->*get)(index++);
        if (object == NULL_TAG) SPLINE_MODEL_FAIL("Input data is corrupt");
        return object;
    };
    for (int e = 0; e < 2; ++e) {
        EndCondition& end = ends[e];
        // A magnitude entry belongs to its point by the flag bit alone, used or not.
        if (splines::TakesMagnitude(end.word)) {
            const tag_t scalar = next(mag, &BCURVE_general_parms::GetNthMag, parms);
            end.hasMagnitude = end.level >= 1;
            end.magnitude = SCALAR_ask_double(scalar);
        }
        if (end.level >= 1) end.direction = DIRR_ask_direction(next(dir, &BCURVE_general_parms::GetNthDir, parms));
        if (end.level >= 2) end.curvature = OFFSET_ask_offset(next(cvtr, &BCURVE_general_parms::GetNthCvtr, parms));
        if (end.level >= 3)
            end.curvatureDerivative = OFFSET_ask_offset(next(dcvtr, &BCURVE_general_parms::GetNthDCvtr, parms));
        double unit[3];
        if (end.level >= 1 && !Math::Unit(end.direction.data(), kDegenerate, unit))
            SPLINE_MODEL_FAIL("Cannot compute bcurve with constraint");
        if (end.level >= 1) end.direction = {unit[0], unit[1], unit[2]};
    }
    return true;
}

tag_t FinishByPoles(const RecordPtr& record) { return splines::CreateCurveEntity(record.get()); }

// ---- Knot model ----

// Factors of the poles in the first three derivatives at a clamped end:
// factor[k][m] multiplies the m-th pole from the end in derivative k (only the
// first k + 1 poles reach derivative k there). False when the end is not clamped.
bool ClampedEndFactors(const BCURVE_DATA* record, int end, double factor[4][4]) {
    const int p = record->order - 1;
    const double* knots = record->knots;
    const int first = end == 0 ? 0 : record->pole_count;
    for (int i = 1; i <= p; ++i)
        if (knots[first + i] != knots[first]) return false;
    const int span = end == 0 ? p : record->pole_count - 1;
    const int count = std::min(3, p);
    std::vector<double> ders(static_cast<size_t>(count + 1) * (p + 1));
    Math::DersBasisFuns(span, knots[end == 0 ? p : record->pole_count], p, count, knots, ders.data());
    for (int k = 0; k < 4; ++k)
        for (int m = 0; m < 4; ++m) factor[k][m] = 0.0;
    for (int k = 1; k <= count; ++k)
        for (int m = 0; m <= k; ++m) factor[k][m] = ders[k * (p + 1) + (end == 0 ? m : p - m)];
    return true;
}

// Moves the k-th pole from the end so that derivative k becomes `target`.
void ImposeDerivative(BCURVE_DATA* record, int end, const double factor[4][4], int k, const Vector3& target) {
    if (std::fabs(factor[k][k]) < kDegenerate) SPLINE_MODEL_FAIL("Cannot compute bcurve with constraint");
    Vector3 rest;
    for (int m = 0; m < k; ++m) rest = rest + factor[k][m] * PoleOf(record, FromEnd(record, end, m));
    SetPole(record, FromEnd(record, end, k), (1.0 / factor[k][k]) * (target - rest));
}

Vector3 Derivative(const BCURVE_DATA* record, int end, const double factor[4][4], int k) {
    Vector3 sum;
    for (int m = 0; m <= k; ++m) sum = sum + factor[k][m] * PoleOf(record, FromEnd(record, end, m));
    return sum;
}

void ApplyKnotModelEnd(BCURVE_DATA* record, int end, const EndCondition& c) {
    double factor[4][4];
    if (!ClampedEndFactors(record, end, factor)) SPLINE_MODEL_FAIL("Cannot compute bcurve with constraint");
    const Vector3& D = c.direction;
    const double A = c.hasMagnitude ? c.magnitude
                                    : std::max(Math::Dot(Derivative(record, end, factor, 1), D), kMinimumEndSpeed);
    ImposeDerivative(record, end, factor, 1, A * D);
    if (c.level < 2) return;
    // C'' = s2 D + A^2 K keeps the tangential acceleration of the current poles.
    const double s2 = Math::Dot(Derivative(record, end, factor, 2), D);
    const Vector3& K = c.curvature;
    ImposeDerivative(record, end, factor, 2, s2 * D + (A * A) * K);
    if (c.level < 3) return;
    // C''' = A'' D + 3 A A' K + A^3 K' (K' the derivative of K along the arc);
    // A'' is kept from the current poles.
    const Vector3 C3 = Derivative(record, end, factor, 3);
    const Vector3& K1 = c.curvatureDerivative;
    const double A3 = A * A * A;
    ImposeDerivative(record, end, factor, 3,
                     (Math::Dot(C3, D) - A3 * Math::Dot(K1, D)) * D + (3.0 * A * s2) * K + A3 * K1);
}

// ---- Sampled model ----

// The factors tying the end derivatives to the end pole legs L1, L2, L3 (from the
// end inward): C' = a1 L1, C'' = b2 L2 + b1 L1, C''' = c3 L3 + c2 L2 + c1 L1,
// with the current speed, the unit tangent and the tangential parts of C'', C'''.
struct EndCoefficients {
    double a1 = 0.0, b1 = 0.0, b2 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0;
    double speed = 0.0, tangential2 = 0.0, tangential3 = 0.0;
    Vector3 tangent;
};

void Legs(const BCURVE_DATA* record, int end, Vector3 legs[3]) {
    const int count = record->pole_count;
    for (int k = 0; k < 3 && k + 1 < count; ++k) {
        const Vector3 outer = PoleOf(record, FromEnd(record, end, k));
        const Vector3 inner = PoleOf(record, FromEnd(record, end, k + 1));
        legs[k] = end == 0 ? inner - outer : outer - inner;
    }
}

void MovePole(BCURVE_DATA* record, int index, const Vector3& by) { SetPole(record, index, PoleOf(record, index) + by); }

void ComputeEndDerivativeCoefficients(const BCURVE_DATA* record, const EndCondition ends[2], int version,
                                      EndCoefficients out[2]) {
    const RecordPtr copy(BCEV_copy_bcurve_data(record));
    if (!copy) SPLINE_MODEL_FAIL("Cannot compute bcurve with constraint");
    for (int e = 0; e < 2; ++e) {
        const EndCondition& c = ends[e];
        if (c.level == 0 && !c.symmetric) continue;
        const bool second = c.level >= 2 || c.symmetric;
        Vector3 L[3];
        Legs(copy.get(), e, L);
        const double l1 = Math::Dot(L[0], L[0]);
        if (std::sqrt(l1) < kDegenerate) SPLINE_MODEL_FAIL("Cannot compute bcurve with constraint");
        if (second && Math::Norm(Math::Cross(L[0], L[1])) < kDegenerate) {
            const bool alongZ = std::fabs(L[0].x) < kDegenerate && std::fabs(L[0].y) < kDegenerate;
            const double shift = kLegOpening * std::sqrt(l1);
            MovePole(copy.get(), FromEnd(copy.get(), e, 2), alongZ ? Vector3{shift, 0, 0} : Vector3{0, 0, shift});
            Legs(copy.get(), e, L);
        }
        if (c.symmetric) {
            // Plain before version 90, on unit vectors from 90 on.
            const Vector3 Q = Math::Cross(L[0], L[1]);
            const double measure = VEC3_dot_in_mode(L[2].data(), Q.data(), version);
            if (std::fabs(measure) < kDegenerate) {
                MovePole(copy.get(), FromEnd(copy.get(), e, 3), kLegOpening * Q);
                Legs(copy.get(), e, L);
            }
        }
        Vector3 C[4];
        EvaluateEnd(copy.get(), e, c.symmetric ? 3 : second ? 2 : 1, C);
        EndCoefficients& k = out[e];
        k.speed = Math::Norm(C[1]);
        if (k.speed < kDegenerate) SPLINE_MODEL_FAIL("Cannot compute bcurve with constraint");
        k.tangent = (1.0 / k.speed) * C[1];
        k.a1 = Math::Dot(C[1], L[0]) / l1;
        if (std::fabs(k.a1) < kDegenerate) SPLINE_MODEL_FAIL("Cannot compute bcurve with constraint");
        if (second) {
            const Vector3 Np = C[2] - (Math::Dot(C[2], L[0]) / l1) * L[0];
            const double across = Math::Dot(L[1], Np);
            if (std::fabs(across) < kDegenerate) SPLINE_MODEL_FAIL("Cannot compute bcurve with constraint");
            k.b2 = Math::Dot(C[2], Np) / across;
            k.b1 = Math::Dot(C[2] - k.b2 * L[1], L[0]) / l1;
            k.tangential2 = Math::Dot(C[2], k.tangent);
        }
        if (c.symmetric) {
            const Vector3 Q = Math::Cross(L[0], L[1]);
            const double out3 = Math::Dot(L[2], Q);
            if (std::fabs(out3) < kDegenerate) SPLINE_MODEL_FAIL("Cannot compute bcurve with constraint");
            k.c3 = Math::Dot(C[3], Q) / out3;
            // A degree below 3 has no third derivative to give the end.
            if (std::fabs(k.c3) < kDegenerate) SPLINE_MODEL_FAIL("Cannot compute bcurve with constraint");
            const Vector3 R = Math::Cross(Q, L[0]);
            const double along = Math::Dot(L[1], R);
            if (std::fabs(along) < kDegenerate) SPLINE_MODEL_FAIL("Cannot compute bcurve with constraint");
            k.c2 = Math::Dot(C[3] - k.c3 * L[2], R) / along;
            k.c1 = Math::Dot(C[3] - k.c3 * L[2] - k.c2 * L[1], L[0]) / l1;
            k.tangential3 = Math::Dot(C[3], k.tangent);
        }
    }
}

// Curvature k = (C''.N) / |C'|^2 and unit binormal B = unit(C' x C'') at an end
// of the record's range; k = 0 and B = z where the curve has no osculating plane.
void AskEndCurvatureAndNormal(BCURVE_DATA* record, int end, double* curvature, Vector3* binormal) {
    Vector3 C[4];
    EvaluateEnd(record, end, 2, C);
    *curvature = 0.0;
    *binormal = {0.0, 0.0, 1.0};
    const double speed = Math::Norm(C[1]);
    const Vector3 b = Math::Cross(C[1], C[2]);
    const double bn = Math::Norm(b);
    if (speed < kDegenerate || bn < kDegenerate) return;
    *binormal = (1.0 / bn) * b;
    const Vector3 normal = Math::Cross(*binormal, (1.0 / speed) * C[1]);
    *curvature = Math::Dot(C[2], normal) / (speed * speed);
}

void ApplySampledModelEnd(BCURVE_DATA* record, int end, const EndCondition& c, const EndCoefficients& k,
                          double curvature, const Vector3& binormal) {
    const Vector3& D = c.direction;
    double A = k.speed, v = k.tangential2, w = k.tangential3;
    if (c.hasMagnitude) {
        const double r = c.magnitude / k.speed;
        A = c.magnitude;
        v = k.tangential2 * r * r;
        w = k.tangential3 * r * r * r;
    }
    const Vector3 L1 = (A / k.a1) * D;
    const int p0 = FromEnd(record, end, 0), p1 = FromEnd(record, end, 1);
    const int p2 = FromEnd(record, end, 2), p3 = FromEnd(record, end, 3);
    // Legs run inward from the start and outward towards the end.
    const double sense = end == 0 ? 1.0 : -1.0;
    SetPole(record, p1, PoleOf(record, p0) + sense * L1);
    if (c.symmetric) {
        // Keep the current curvature, in the plane of D and the binormal's normal,
        // with zero curvature derivative: the mirrored curve joins in G3.
        Vector3 M = Math::Cross(binormal, D);
        double kappa = curvature;
        const double m = Math::Norm(M);
        if (m < kDegenerate)
            kappa = 0.0, M = {};
        else
            M = (1.0 / m) * M;
        const Vector3 C2 = v * D + (A * A * kappa) * M;
        const Vector3 C3 = w * D + (3.0 * A * v * kappa) * M;
        const Vector3 L2 = (1.0 / k.b2) * (C2 - k.b1 * L1);
        const Vector3 L3 = (1.0 / k.c3) * (C3 - k.c2 * L2 - k.c1 * L1);
        SetPole(record, p2, PoleOf(record, p1) + sense * L2);
        SetPole(record, p3, PoleOf(record, p2) + sense * L3);
        return;
    }
    if (c.level >= 2) {
        const Vector3 C2 = v * D + (A * A) * c.curvature;
        const Vector3 L2 = (1.0 / k.b2) * (C2 - k.b1 * L1);
        SetPole(record, p2, PoleOf(record, p1) + sense * L2);
    }
}

}  // namespace

SO_evaluate_status_t BCURVE_general_parms::EvaluateByPoles(tag_t* result) {
    const bool sampled = GetSymmetricFlagElem(0) > 0 || GetSymmetricFlagElem(1) > 0 || GetVersion() < 50;
    return sampled ? EvaluateByPolesSampledModel(result) : EvaluateByPolesKnotModel(result);
}

SO_evaluate_status_t BCURVE_general_parms::EvaluateByPolesKnotModel(tag_t* result) {
    RecordPtr record;
    EndCondition ends[2];
    if (PrepareByPoles(this, false, record, ends))
        for (int e = 0; e < 2; ++e)
            if (ends[e].level >= 1) ApplyKnotModelEnd(record.get(), e, ends[e]);
    *result = FinishByPoles(record);
    return SO_evaluate_ok;
}

SO_evaluate_status_t BCURVE_general_parms::EvaluateByPolesSampledModel(tag_t* result) {
    RecordPtr record;
    EndCondition ends[2];
    if (PrepareByPoles(this, true, record, ends)) {
        EndCoefficients coefficients[2];
        ComputeEndDerivativeCoefficients(record.get(), ends, GetVersion(), coefficients);
        // The symmetric ends keep the curvature of the pole curve as given.
        double curvature[2] = {};
        Vector3 binormal[2];
        for (int e = 0; e < 2; ++e)
            if (ends[e].symmetric) AskEndCurvatureAndNormal(record.get(), e, &curvature[e], &binormal[e]);
        for (int e = 0; e < 2; ++e)
            if (ends[e].level >= 1)
                ApplySampledModelEnd(record.get(), e, ends[e], coefficients[e], curvature[e], binormal[e]);
    }
    *result = FinishByPoles(record);
    return SO_evaluate_ok;
}

}  // namespace Orvo
