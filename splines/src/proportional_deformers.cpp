// Proportional deformers: the vector system that picks one by the number of
// associative points, the translation, the two-point deformer and the free-form
// deformer.
#include "splines/proportional_deformers.h"

#include <cmath>

#include "bedrock/om.h"
#include "calculus/volume_deformation.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"

using Orvo::Math::Dot;
using Orvo::Math::Norm;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using Orvo::ModlUtils::VectorSystemElement;
using Orvo::ModlUtils::VectorSystemElements;

namespace {

// Displacements, frame axes and parameter steps at or below this are nothing.
constexpr double kSmall = Orvo::Numera::kZeroVectorTolerance;

// The free-form deformer's box: ten times the points' extreme coordinates,
// which move the box's bounds only by more than the slack.
constexpr double kBoxScale = 10.0;
// Also the limit below which an axis counts as lying at zero in GetBoundingBox.
constexpr double kBoxSlack = 1e-10;
// Its volume deformation (calculus/volume_deformation.h): a quadratic lattice
// of three-dimensional points, its associative points carried within 1e-9
// with up to six refinement steps; the pair and the direction are not read.
constexpr int kLatticeDegree = 2;
constexpr int kDimension = 3;
constexpr double kUnusedPair[2] = {0.0254, 0.5};
constexpr double kUnusedDirection[3] = {0.0, 0.0, -1.0};
constexpr double kFullScale = 1.0;
constexpr double kCarryTolerance = 1e-9;
constexpr int kKindAndSteps[2] = {0, 6};

}  // namespace

namespace Orvo::ModlCurve {

// ---- Translation ------------------------------------------------------------------

bool BCurveProportionalDeformerTranslate::DeformPoints(VectorSystemElements& elements) {
    int associative = -1, count = 0;
    for (int i = 0; i < static_cast<int>(elements.size()); ++i)
        if (elements[i].isAssociative) {
            associative = i;
            ++count;
        }
    // Exactly one associative point is required: with none there is no displacement to apply, and
    // with several it would be unclear whose to take.
    if (count != 1) return false;
    // The displacement of the one associative point moves every element, itself included. If it
    // goes from (1, 0, 0) to (1, 2, 0), each point is shifted by (0, 2, 0).
    const Vector3 d = elements[associative].newPosition - elements[associative].oldPosition;
    for (VectorSystemElement& e : elements) e.deformedPosition = e.oldPosition + d;
    return true;
}

// A translation changes no direction or length, so the vectors stay as they are and this counts as
// success.
bool BCurveProportionalDeformerTranslate::DeformVectors(VectorSystemElements&) { return true; }

// ---- Free-form --------------------------------------------------------------------

bool BCurveProportionalDeformerFFD::GetBoundingBox(const std::vector<Point3>& points, double box[6]) const {
    // An empty set has no extremes; DeformPoints passes the failure on.
    if (points.empty()) return false;
    double lo[3], hi[3];
    for (int c = 0; c < 3; ++c) lo[c] = hi[c] = points[0].data()[c];
    for (std::size_t i = 1; i < points.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            const double v = points[i].data()[c];
            if (v < lo[c] - kBoxSlack) lo[c] = v;
            if (v > hi[c] + kBoxSlack) hi[c] = v;
        }
    for (int c = 0; c < 3; ++c) {
        // The absolute values make the box reach across zero whatever the signs, so it encloses
        // the points: coordinates from 2 to 5 give -20 to 50, and from -3 to -1 give -30 to 10.
        box[c] = -kBoxScale * std::fabs(lo[c]);
        box[3 + c] = kBoxScale * std::fabs(hi[c]);
        // Points lying at zero on an axis, such as a polygon in the plane z = 0, would give a box
        // without thickness there. That axis gets -10 to 10 instead.
        if (std::fabs(lo[c]) <= kBoxSlack && std::fabs(hi[c]) <= kBoxSlack) {
            box[c] = -kBoxScale;
            box[3 + c] = kBoxScale;
        }
    }
    return true;
}

// Builds a volume deformation that carries the associative points from old to new positions, then
// sends every point through it.
bool BCurveProportionalDeformerFFD::DeformPoints(VectorSystemElements& elements) {
    std::vector<Point3> old;
    std::vector<double> from, to;
    for (const VectorSystemElement& e : elements) {
        old.push_back(e.oldPosition);
        if (!e.isAssociative) continue;
        // Old and new positions are flattened to x, y, z triples in the same order, so the triples
        // at one offset in the two arrays belong together.
        from.insert(from.end(), e.oldPosition.data(), e.oldPosition.data() + 3);
        to.insert(to.end(), e.newPosition.data(), e.newPosition.data() + 3);
    }
    double box[6];
    // The box encloses the old positions of all elements, not just the associative ones, since
    // each of them is later mapped through the lattice.
    if (!GetBoundingBox(old, box)) return false;
    EVM_trivariate_def_s* definition = nullptr;
    double miss = 0.0;
    int lattice = 0;
    FFD_create_volume_deformation_2(box, kLatticeDegree, kDimension, kUnusedPair, kUnusedDirection, kFullScale,
                                    kCarryTolerance, kKindAndSteps, static_cast<int>(from.size() / 3), from.data(),
                                    to.data(), &definition, &miss, &lattice);
    // Success is judged by the definition alone; the reported miss and lattice values are not
    // consulted.
    if (!definition) return false;
    // Results are collected apart and copied once every point has been mapped, so a failure
    // halfway leaves the elements untouched. The definition has to be freed on both ways out.
    std::vector<Point3> deformed(old.size());
    for (std::size_t k = 0; k < old.size(); ++k) {
        double size = 0.0;
        if (FFD_apply_volume_deformation_to_point(old[k].data(), nullptr, definition, deformed[k].data(), &size) != 0) {
            EVM_free_trivariate_def(&definition);
            return false;
        }
    }
    for (std::size_t k = 0; k < old.size(); ++k) elements[k].deformedPosition = deformed[k];
    EVM_free_trivariate_def(&definition);
    return true;
}

// The free-form deformer moves points only: tangents, curvatures and flows keep their values, and
// this still reports success.
bool BCurveProportionalDeformerFFD::DeformVectors(VectorSystemElements&) { return true; }

// ---- Two points -------------------------------------------------------------------

bool BCurveProportionalDeformerScodef::ComputeDeformationFrame(const std::vector<Point3>& P, int b, int a, Vector3& x,
                                                               Vector3& y, Vector3& z) {
    // The axes are cleared first, so that a chord too short to give a direction returns false with
    // zero vectors. X runs from the first associative point b to the second, a.
    x = y = z = Vector3{};
    const Vector3 chord = P[a] - P[b];
    if (!Math::Unit(chord.data(), kSmall, x.data())) return false;
    // The mean of the polygon's corner normals (not made unit, so that long legs
    // weigh more).
    Vector3 sum;
    int retained = 0;
    for (int i = 0; i + 2 < static_cast<int>(P.size()); ++i) {
        // The corner (0,0,0), (1,0,0), (1,1,0) gives (0, 0, 1). Legs on one straight line give a
        // zero product, which is left out of both the sum and the count.
        const Vector3 n = Math::Cross(P[i] - P[i + 1], P[i + 1] - P[i + 2]);
        if (Norm(n) > kSmall) {
            sum = sum + n;
            ++retained;
        }
    }
    if (retained > 0) {
        const Vector3 mean = (1.0 / retained) * sum;
        if (Math::Unit(mean.data(), kSmall, z.data())) {
            // Y and Z are unit only when the mean normal is perpendicular to X;
            // they are used as they come.
            y = Math::Cross(z, x);
            // Z is computed again because the mean normal need not be perpendicular to the chord;
            // the new Z is perpendicular to both X and Y.
            z = Math::Cross(x, y);
            return true;
        }
    }
    // A straight polygon, or corner normals that cancel out, fix no plane, so some perpendicular
    // to the chord serves as Y.
    const int found = VEC3_ask_perpendicular(x.data(), y.data());
    z = Math::Cross(x, y);
    return found != 0;
}

// Fills t with the path length travelled along e, scaled to run from 0 to 1. Absolute steps keep
// it rising where the polygon turns back: projections 0, 2, 1 give steps 2 and 1, so t is 0, 2/3,
// 1. The caller must size t to the points.
void BCurveProportionalDeformerScodef::ComputeAxisParameters(const std::vector<Point3>& P, const Vector3& e,
                                                             std::vector<double>& t) {
    const int n = static_cast<int>(P.size());
    if (static_cast<int>(t.size()) != n || n == 0) return;
    t[0] = 0.0;
    for (int i = 1; i < n; ++i) {
        double step = std::fabs(Dot(P[i] - P[i - 1], e));
        // The smallest step keeps neighbouring parameters apart even if the polygon has no extent
        // along e. Five points in a plane across e get 0, 0.25, 0.5, 0.75, 1, so the weights there
        // follow the point order.
        if (step <= kSmall) step = kSmall;
        t[i] = t[i - 1] + step;
    }
    const double total = t[n - 1];
    if (n > 1 && total > kSmall)
        for (int i = 1; i < n; ++i) t[i] /= total;
}

// Re-maps t so that the associative point with the lower parameter gets 0 and the other gets 1,
// with both arcs of the loop running from 0 to 1.
bool BCurveProportionalDeformerScodef::MakeClosedLoopParameters(int b, int a, std::vector<double>& t) {
    // Copied before the loop, which overwrites t[b] and t[a] themselves.
    const double lo = std::min(t[b], t[a]), hi = std::max(t[b], t[a]);
    for (double& c : t) {
        c -= lo;
        if (c < -kSmall) c += 1.0;  // wraps round the loop
    }
    const double span = hi - lo;
    // Example: t = 0, 0.25, 0.5, 0.75, 1 with the associative points at 0.25 and 0.75. Shifting
    // and wrapping give 0.75, 0, 0.25, 0.5, 0.75; with span 0.5 the result is 0.5, 0, 0.5, 1, 0.5.
    // The span must not be zero, which DeformPoints checks before calling.
    for (double& c : t) c = (c > -kSmall && c < span + kSmall) ? c / span : (1.0 - c) / (1.0 - span);
    return true;
}

bool BCurveProportionalDeformerScodef::DeformPoints(VectorSystemElements& elements) {
    const int n = static_cast<int>(elements.size());
    std::vector<Point3> old(n);
    std::vector<int> associative;
    for (int i = 0; i < n; ++i) {
        old[i] = elements[i].oldPosition;
        if (elements[i].isAssociative) associative.push_back(i);
    }
    if (associative.size() != 2) return false;
    const int b = associative[0], a = associative[1];
    Vector3 X, Y, Z;
    if (!ComputeDeformationFrame(old, b, a, X, Y, Z)) return false;
    // The first point is repeated so that the parameters include the closing leg. It is added
    // after the frame, which is built from the open polygon, and the loop over n below does not
    // write it back.
    if (IsClosedLoop()) old.push_back(elements[0].oldPosition);

    std::vector<double> tX(old.size()), tY(old.size()), tZ(old.size());
    ComputeAxisParameters(old, X, tX);
    ComputeAxisParameters(old, Y, tY);
    ComputeAxisParameters(old, Z, tZ);

    const Vector3 Db = elements[b].newPosition - elements[b].oldPosition;
    const Vector3 Da = elements[a].newPosition - elements[a].oldPosition;
    const bool bMoved = Norm(Db) > kSmall, aMoved = Norm(Da) > kSmall;
    if (!bMoved && !aMoved) return false;
    const double dX = tX[a] - tX[b], dY = tY[a] - tY[b], dZ = tZ[a] - tZ[b];
    // These differences divide the open weights and are the spans of the closed mapping, so this
    // test has to come before both.
    if (std::fabs(dX) <= kSmall || std::fabs(dY) <= kSmall || std::fabs(dZ) <= kSmall) return false;
    if (IsClosedLoop()) {
        MakeClosedLoopParameters(b, a, tX);
        MakeClosedLoopParameters(b, a, tY);
        MakeClosedLoopParameters(b, a, tZ);
    }

    // Holds references, so the parameters read below are the re-mapped ones for a closed loop,
    // while d keeps the difference from before.
    struct Axis {
        const Vector3& e;
        const std::vector<double>& t;
        double d, bProjection, aProjection;
    };
    const Axis axes[3] = {
        {X, tX, dX, Dot(X, Db), Dot(X, Da)}, {Y, tY, dY, Dot(Y, Db), Dot(Y, Da)}, {Z, tZ, dZ, Dot(Z, Db), Dot(Z, Da)}};
    for (int l = 0; l < n; ++l) {
        VectorSystemElement& e = elements[l];
        // An associative point that was not moved is pinned to its old position exactly, free of
        // rounding in the weights.
        if (e.isAssociative && !(l == b ? bMoved : aMoved)) {
            e.deformedPosition = e.oldPosition;
            continue;
        }
        Point3 p = e.oldPosition;
        for (const Axis& axis : axes) {
            double wb, wa;
            if (IsClosedLoop()) {
                // After the re-mapping the associative points sit at 0 and 1 and the others
                // between them, so the two distances are weights that add up to 1, up to rounding.
                wb = std::fabs(axis.t[l] - axis.t[a]);
                wa = std::fabs(axis.t[l] - axis.t[b]);
            } else {
                // With b at 0.2 and a at 0.6, a point at 0.4 gets weights 0.5 and 0.5. One at 0.8
                // gets -0.5 and 1.5: points outside the pair are extrapolated.
                wb = (axis.t[a] - axis.t[l]) / axis.d;
                wa = (axis.t[l] - axis.t[b]) / axis.d;
            }
            // Each axis adds its own share, as a point may have different weights along X, Y and
            // Z.
            p = p + (wb * axis.bProjection + wa * axis.aProjection) * axis.e;
        }
        e.deformedPosition = p;
    }
    return true;
}

// Every flagged vector is scaled by the change of the distance between the two
// associative points, curvature and flow vectors like tangents. Two associative
// points that stood at one place give no ratio: nothing is scaled (false).
bool BCurveProportionalDeformerScodef::DeformVectors(VectorSystemElements& elements) {
    int i0 = -1, i1 = -1, count = 0;
    for (int i = 0; i < static_cast<int>(elements.size()); ++i)
        if (elements[i].isAssociative) {
            (count == 0 ? i0 : i1) = i;
            ++count;
        }
    if (count != 2) return false;
    const double before = Math::Distance(elements[i0].oldPosition.data(), elements[i1].oldPosition.data());
    if (!(before > kSmall)) return false;
    // A distance growing from 2 to 3 gives 1.5, so a tangent (1, 0, 0) becomes (1.5, 0, 0).
    // Directions are kept; new positions that coincide give zero vectors.
    const double ratio = Math::Distance(elements[i0].newPosition.data(), elements[i1].newPosition.data()) / before;
    for (VectorSystemElement& e : elements) {
        if (e.hasTangent) e.tangent = ratio * e.tangent;
        if (e.hasCurvature) e.curvature = ratio * e.curvature;
        if (e.hasFlow) e.flow = ratio * e.flow;
    }
    return true;
}

}  // namespace Orvo::ModlCurve

namespace Orvo::ModlUtils {

VectorSystemDeformer::VectorSystemDeformer()
    : m_ffdDeformer(new ModlCurve::BCurveProportionalDeformerFFD),
      m_translateDeformer(new ModlCurve::BCurveProportionalDeformerTranslate),
      m_scodefDeformer(new ModlCurve::BCurveProportionalDeformerScodef) {}

VectorSystemDeformer::~VectorSystemDeformer() = default;

void VectorSystemDeformer::InitializeElement(VectorSystemElement& element) { element = VectorSystemElement{}; }

void VectorSystemDeformer::PushElement(const VectorSystemElement& element) { m_elements.push_back(element); }

VectorSystemElement& VectorSystemDeformer::GetElement(int index) {
    // Valid indices run from 0 to the count less one; an empty system therefore refuses every
    // index.
    if (index < 0 || index >= GetNumberOfElements()) OM::ThrowIndexOutOfRange(index, 0, GetNumberOfElements());
    return m_elements[static_cast<std::size_t>(index)];
}

int VectorSystemDeformer::GetNumberOfSmartPoints() const {
    int n = 0;
    for (const VectorSystemElement& e : m_elements) n += e.isAssociative ? 1 : 0;
    return n;
}

// One associative point selects the translation, two the two-point deformer, three or more the
// free-form one. These match the counts the first two insist on in their DeformPoints.
ModlCurve::IBCurveProportionalDeformer* VectorSystemDeformer::Chosen() {
    const int n = GetNumberOfSmartPoints();
    if (n <= 0) return nullptr;
    if (n == 1) return m_translateDeformer.get();
    if (n == 2) return m_scodefDeformer.get();
    return m_ffdDeformer.get();
}

void VectorSystemDeformer::DeformPoints() {
    ModlCurve::IBCurveProportionalDeformer* deformer = Chosen();
    // Without an associative point nothing is written, and the deformed positions keep whatever
    // they held.
    if (!deformer) return;
    if (m_isClosedLoop) deformer->SetIsClosedLoop(true);
    // A refusal by the deformer, such as two associative points that did not move, falls back to
    // the old positions, so callers read the undeformed polygon.
    if (!deformer->DeformPoints(m_elements))
        for (VectorSystemElement& e : m_elements) e.deformedPosition = e.oldPosition;
}

void VectorSystemDeformer::DeformVectors() {
    // The result is dropped: where the deformer refuses, the vectors simply keep their values.
    if (ModlCurve::IBCurveProportionalDeformer* deformer = Chosen()) deformer->DeformVectors(m_elements);
}

}  // namespace Orvo::ModlUtils
