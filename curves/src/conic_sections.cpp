// The conic sections of a conic sweep as single cubic B-curves: control
// triangle, weights and poles per section method (curves/conic_sections.h).
#include "curves/conic_sections.h"

#include <cmath>
#include <cstring>

#include "bedrock/error.h"
#include "calculus/conic_builders.h"
#include "docu/bendform.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "solidshape/laws.h"

namespace {

using Orvo::Math::Cross;
using Orvo::Math::Dot;
using Orvo::Math::Norm;

// Weights at or below this are zero; below its negative they are refused.
constexpr double kWeightTolerance = 1e-10;
// Rho must lie in [kRhoMin, max]: beyond 0.9999 the rational conic is all but
// the control polygon, and beyond 0.75 the polynomial cubic no longer follows
// the conic. A rho above the maximum by no more than kRhoSlack is rounding.
constexpr double kRhoMin = 1e-4;
constexpr double kRhoMaxRational = 0.9999;
constexpr double kRhoMaxPolynomial = 0.75;
constexpr double kRhoSlack = 1e-10;
// A control triangle with twice its area below this has no barycentric weights.
constexpr double kShoulderArea = 1e-10;
// Inner poles of a straight section lie this far (kernel lengths, scaled to
// the model) from the ends, so that the segment keeps its four poles distinct.
constexpr double kStraightPoleOffset = 1e-8;
// The circular construction from a start slope needs a slope that is neither
// perpendicular to the chord (a half circle) nor along it (no circle).
constexpr double kSlopePerpendicular = 1e-10;
constexpr double kSlopeAlong = 0.9999999999;
// Lengths below this are none (distances of methods 13 and 14, the direction
// common to two planes, vectors of the bridge, radii of arcs).
constexpr double kShortLength = 1e-10;
// An arc turning by less than this (radians) is a point.
constexpr double kSmallestArcAngle = 5e-4;
// A spine tangent or plane normal is unit; the law's degrees become radians.
constexpr double kDegreesToRadians = 0.01745329251994328;
// The bend-allowance module's error when it is absent.
constexpr int kModuleNotFound = 641139;

ConicSectionState g_state;

using V = Orvo::Math::Vector3;
using Orvo::Math::operator+;
using Orvo::Math::operator-;
using Orvo::Math::operator*;

V At(const double* data, int index) { return {data[3 * index], data[3 * index + 1], data[3 * index + 2]}; }
V CrossV(const V& a, const V& b) { return Orvo::Math::Cross(a, b); }
V Mid(const V& a, const V& b) { return 0.5 * (a + b); }
bool UnitV(const V& v, V* out) { return Orvo::Math::Unit(v.data(), Orvo::Numera::kZeroVectorTolerance, out->data()); }

// line(a, u) meets line(p, v): success is a meeting point or the middle of the
// closest approach of skew lines.
bool LinesMeet(const V& a, const V& u, const V& p, const V& v, V* out) {
    int status = 0;
    h632(a.data(), u.data(), p.data(), v.data(), &status, out->data());
    return status == 3 || status == 4;
}

// A plane as unit normal and offset (normal . point).
struct Plane {
    V normal;
    double offset = 0.0;
    V Point() const { return offset * normal; }
};

bool ThreePlanePoint(const Plane& a, const Plane& b, const Plane& c, V* out) {
    int status = 0;
    const V qa = a.Point(), qb = b.Point(), qc = c.Point();
    h701(qa.data(), a.normal.data(), qb.data(), b.normal.data(), qc.data(), c.normal.data(), &status, out->data());
    return status == 1;
}

// The apex of the circle that leaves a0 along the slope towards `slope_point`
// and ends at a2: where the slope line meets the chord's perpendicular bisector.
bool CircularFromSlope(const V& a0, const V& slope_point, const V& a2, V* apex) {
    V d1, d0;
    if (!UnitV(a2 - a0, &d1) || !UnitV(slope_point - a0, &d0)) return false;
    double c = Dot(d0, d1);
    if (std::fabs(c) <= kSlopePerpendicular || std::fabs(c) > kSlopeAlong) return false;
    if (c < 0.0) d0 = -1.0 * d0;
    V bisector;
    if (!UnitV(CrossV(CrossV(d0, d1), d1), &bisector)) return false;
    return LinesMeet(a0, d0, Mid(a0, a2), bisector, apex);
}

double AngleBetween(const V& a, const V& b) { return std::atan2(Norm(CrossV(a, b)), Dot(a, b)); }

// The value of law `law` at this section: laws defined over their own range
// take the normalised parameter u, the others t.
bool LawValue(int law, double* value) {
    const double parameter = MODL_law_id_type(law) > 3 ? g_state.u : g_state.t;
    return MODL_law_ev_e(law, 0, parameter, value) == 0 && std::isfinite(*value);
}

enum class Rule { kRho, kCircular, kShoulder, kTwoPoints, kUnknown };

// What the construction found: the control triangle, the weight rule with its
// points, and how the call ends when the construction itself decided it.
struct Section {
    V p0, p1, p2;
    Rule rule = Rule::kUnknown;
    V s, t;              // shoulder, or the two points of the two-point rule
    bool built = false;  // the apex was found
    bool degenerate = false;
    int final_status = 0;  // non-zero: the call ends with it, no record
};

// The arc of family 2 method 5: radius law 1, angle law 2 in degrees, law 3 an
// optional bend correction through the bend-allowance module.
void ArcByRadiusAndAngle(const double* data, const Plane& first, const Plane& section, const int laws[5],
                         Section* sec) {
    const V a0 = At(data, 0);
    sec->p0 = sec->p1 = sec->p2 = sec->s = a0;
    sec->rule = Rule::kShoulder;
    double r = 0.0, degrees = 0.0;
    if (!LawValue(laws[1], &r) || !LawValue(laws[2], &degrees)) {
        sec->final_status = CONIC_SECTION_NO_APEX;
        return;
    }
    double angle = degrees * kDegreesToRadians;
    double sign_value = angle;
    if (r < kShortLength || std::fabs(angle) < kSmallestArcAngle) {
        sec->degenerate = true;
        sec->built = true;
        return;
    }
    if (laws[3] != 0) {
        Orvo::Bendform::ModuleRoot* module = PART_ask_bendform_module_root();
        if (module == nullptr) ERROR_raise(__FILE__, __LINE__, kModuleNotFound, "warning : expected module not found");
        double correction = 0.0;
        if (!LawValue(laws[3], &correction)) {
            sec->final_status = CONIC_SECTION_NO_APEX;
            return;
        }
        const std::vector<double> values = module->AskValues();
        const double thickness = values.empty() ? 0.0 : values[0];
        const double a = std::fabs(angle);
        module->SetValues(thickness, r, a);
        const double length = module->Evaluate();
        module->SetValues(1.0, 0.0, 1.0);
        const double k = module->Evaluate();
        angle = correction * a;  // finite, as the law values are
        if (angle == 0.0) return;
        r = length / angle - k * thickness + (angle < 0.0 ? thickness : 0.0);
        sign_value = correction;
    }
    const double s = sign_value >= 0.0 ? -1.0 : 1.0;
    V q = s * first.normal;
    if (g_state.version >= 2) q = q - Dot(q, section.normal) * section.normal;
    if (!UnitV(q, &q)) return;
    // The arc starts at a0 about the centre a0 - r q and turns about the
    // section normal by the (signed) angle: the sign puts the centre on one
    // side of the first face or the other, and the arc leaves a0 along the same
    // direction either way.
    const V centre = a0 + (-r) * q;
    const V radial = a0 - centre;
    const V& n = section.normal;
    const auto turned = [&](double phi) {
        const V along = CrossV(n, radial);
        return centre + std::cos(phi) * radial + std::sin(phi) * along + (Dot(n, radial) * (1.0 - std::cos(phi))) * n;
    };
    const V middle = turned(0.5 * angle), end = turned(angle);
    sec->p2 = end;
    sec->s = middle;
    sec->built = bc_circle_apex(a0.data(), middle.data(), end.data(), sec->p1.data()) == 0;
}

// Steps 2 of the construction: control triangle and weight rule by method.
void Construct(int family, int method, const double* data, const Plane planes[2], const Plane& section,
               const int laws[5], Section* sec) {
    if (family == 1) {
        const V a0 = At(data, 0);
        sec->p0 = a0;
        switch (method) {
        case 1: {  // five points: A0 start, A1 to A3 on the conic, A4 end
            const V a1 = At(data, 1), a2 = At(data, 2), a3 = At(data, 3), a4 = At(data, 4);
            sec->p2 = a4;
            sec->rule = Rule::kShoulder;
            sec->s = a2;
            V x1, x2, x3, x4;
            sec->built = LinesMeet(a0, a2 - a0, a4, a1 - a4, &x1) && LinesMeet(a0, a1 - a0, a4, a2 - a4, &x2) &&
                         LinesMeet(a0, a3 - a0, a4, a2 - a4, &x3) && LinesMeet(a0, a2 - a0, a4, a3 - a4, &x4) &&
                         LinesMeet(x1, x2 - x1, x3, x4 - x3, &sec->p1);
            return;
        }
        case 2: {  // A0 start, A1 on the start tangent, A2 and A3 on the conic, A4 end
            const V a1 = At(data, 1), a2 = At(data, 2), a3 = At(data, 3), a4 = At(data, 4);
            sec->p2 = a4;
            sec->rule = Rule::kShoulder;
            sec->s = a2;
            V x1, x2;
            sec->built = LinesMeet(a0, a3 - a0, a4, a2 - a4, &x1) && LinesMeet(a2, a0 - a2, a4, a3 - a4, &x2) &&
                         LinesMeet(x2, x1 - x2, a0, a1 - a0, &sec->p1);
            return;
        }
        case 3:
        case 6:
        case 9: {  // tangent lines
            const V a1 = At(data, 1), a2 = At(data, 2), a3 = At(data, 3);
            sec->p2 = a2;
            sec->built = LinesMeet(a0, a1 - a0, a2, a3 - a2, &sec->p1);
            if (method == 3) {
                sec->rule = Rule::kShoulder;
                sec->s = At(data, 4);
            } else if (method == 9) {
                sec->rule = Rule::kTwoPoints;
                sec->s = At(data, 4);
                sec->t = At(data, 5);
            } else {
                sec->rule = Rule::kRho;
            }
            return;
        }
        case 4:
        case 5:
        case 10:  // the apex is given
            sec->p1 = At(data, 1);
            sec->p2 = At(data, 2);
            sec->built = true;
            if (method == 4) {
                sec->rule = Rule::kShoulder;
                sec->s = At(data, 3);
            } else if (method == 10) {
                sec->rule = Rule::kTwoPoints;
                sec->s = At(data, 3);
                sec->t = At(data, 4);
            } else {
                sec->rule = Rule::kRho;
            }
            return;
        case 7:
            sec->p2 = At(data, 2);
            sec->rule = Rule::kCircular;
            sec->built = CircularFromSlope(a0, At(data, 1), sec->p2, &sec->p1);
            return;
        case 8:
            sec->p2 = At(data, 2);
            sec->rule = Rule::kShoulder;
            sec->s = At(data, 1);
            sec->built = bc_circle_apex(a0.data(), sec->s.data(), sec->p2.data(), sec->p1.data()) == 0;
            return;
        case 11: {  // arc of radius law 1 from A0 to A1
            const V a1 = At(data, 1);
            sec->p2 = a1;
            sec->p1 = sec->s = a0;
            sec->rule = Rule::kShoulder;
            double r = 0.0;
            if (!LawValue(laws[1], &r)) {
                sec->final_status = CONIC_SECTION_NO_APEX;  // no radius: no arc to recover
                return;
            }
            V middle;
            const int code = bc_arc_middle_point(a0.data(), a1.data(), section.normal.data(), r, middle.data());
            if (code == 2) {  // the ends coincide: a point
                sec->degenerate = sec->built = true;
                return;
            }
            if (code == 1) {
                sec->final_status = CONIC_SECTION_BAD_RADIUS;
                return;
            }
            sec->s = middle;
            sec->built = bc_circle_apex(a0.data(), middle.data(), a1.data(), sec->p1.data()) == 0;
            return;
        }
        case 13:
        case 14: {  // shoulder at a distance from the far corner F towards the apex
            const V a1 = At(data, 1), a2 = At(data, 2);
            const V f = method == 13 ? a0 + (a2 - a1) : At(data, 3);
            sec->p1 = a1;
            sec->p2 = a2;
            sec->rule = Rule::kShoulder;
            sec->built = true;
            double d = 0.0;
            if (!LawValue(laws[1], &d)) {
                sec->final_status = CONIC_SECTION_NO_APEX;
                return;
            }
            if (d < kShortLength) {
                sec->final_status = CONIC_SECTION_BAD_RADIUS;
                return;
            }
            V towards;
            if (!UnitV(a1 - f, &towards) || d > Norm(a1 - f)) {
                sec->final_status = CONIC_SECTION_BAD_RHO;
                return;
            }
            sec->s = f + d * towards;
            if (AngleBetween(sec->s - a0, f - a0) < AngleBetween(a2 - a0, f - a0))
                sec->final_status = CONIC_SECTION_BAD_RADIUS;
            return;
        }
        default:
            sec->built = true;  // no construction: the weight rule refuses it
            return;
        }
    }
    // Family 2: the ends lie on faces whose tangent planes are given.
    const V a0 = At(data, 0);
    sec->p0 = a0;
    switch (method) {
    case 1:
    case 2:
    case 3:
        sec->p2 = At(data, 1);
        sec->built = ThreePlanePoint(planes[0], planes[1], section, &sec->p1);
        if (method == 1) {
            sec->rule = Rule::kShoulder;
            sec->s = At(data, 2);
        } else if (method == 3) {
            sec->rule = Rule::kTwoPoints;
            sec->s = At(data, 2);
            sec->t = At(data, 3);
        } else {
            sec->rule = Rule::kRho;
        }
        return;
    case 5: ArcByRadiusAndAngle(data, planes[0], section, laws, sec); return;
    case 7: {
        const V a1 = At(data, 1);
        sec->p2 = a1;
        sec->rule = Rule::kCircular;
        const V n = CrossV(planes[0].normal, section.normal);
        const double length = Norm(n);
        if (length < kShortLength) return;
        double l = Norm(a1 - a0) / (2.0 * length);
        if (Dot(n, a1 - a0) < 0.0) l = -l;
        sec->built = CircularFromSlope(a0, a0 + l * n, a1, &sec->p1);
        return;
    }
    default: sec->built = true; return;
    }
}

// The recovery frame: a frame built from m that keeps p0 fixed.
struct RecoveryFrame {
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    V origin;
    V Map(const V& p) const {
        V out;
        h956(p.data(), origin.data(), matrix, out.data());
        return origin + out;
    }
};

// Recovery of the apex (family 1 methods 3, 6, 9, 11; every family 2 method
// but the arc by radius and angle, which has no end point to recover from).
bool Recover(int family, int method, const double* data, const Plane planes[2], const Plane& section, Section* sec,
             RecoveryFrame* frame) {
    const V a0 = At(data, 0);
    // Method 11's end is A1: its start slope is its chord.
    const V end = family == 1 ? (method == 11 ? At(data, 1) : At(data, 2)) : At(data, 1);
    const V d = family == 1 ? (method == 11 ? end - a0 : At(data, 1) - a0) : planes[0].normal;
    const V c = end - a0;
    if (Norm(CrossV(d, c)) > EQ_ask_length_tolerance()) {
        V m;
        if (!UnitV(CrossV(c, section.normal), &m) || h924(m.data(), frame->matrix) == 0) return false;
        frame->origin = sec->p0;
        if (family == 1) {
            const V a3 = frame->Map(At(data, 3));
            return LinesMeet(a0, At(data, 1) - a0, end, a3 - end, &sec->p1);
        }
        Plane mapped[2];
        for (int i = 0; i < 2; ++i) {
            h962(planes[i].normal.data(), frame->matrix, mapped[i].normal.data());
            mapped[i].offset = Dot(mapped[i].normal, frame->Map(planes[i].Point()));
        }
        return ThreePlanePoint(mapped[0], mapped[1], section, &sec->p1);
    }
    if (family == 1)
        sec->p1 = method == 3 ? At(data, 4) : method == 11 ? a0 : Mid(a0, end);
    else
        sec->p1 = method == 1 ? At(data, 2) : Mid(a0, end);
    return true;
}

// Barycentric weights of the shoulder point S in the control triangle,
// (b0, b1 / 2, b2): the rational quadratic then passes S at its middle.
void ShoulderWeights(const Section& sec, const Plane& section, V shoulder, double w[3]) {
    const V e0 = sec.p0 - sec.p1, e2 = sec.p2 - sec.p1;
    const V area = CrossV(e0, e2);
    Plane plane{V{}, 0.0};
    if (UnitV(area, &plane.normal))
        plane.offset = Dot(plane.normal, sec.p1);
    else
        plane = section;
    const V& n = plane.normal;
    shoulder = shoulder + (plane.offset - Dot(n, shoulder)) * n;
    const double k = Dot(area, n);
    if (!(k >= kShoulderArea)) {
        w[0] = w[1] = w[2] = 0.0;
        return;
    }
    const V s = shoulder;
    w[0] = Dot(CrossV(sec.p2 - s, sec.p1 - s), n) / k;
    w[1] = 0.5 * Dot(CrossV(sec.p0 - s, sec.p2 - s), n) / k;
    w[2] = Dot(CrossV(sec.p1 - s, sec.p0 - s), n) / k;
}

// Step 4: the weights by rule; a non-zero code ends the call with code + 1.
int Weights(const Section& sec, const Plane& section, int polynomial, int rho_option, const double* rho,
            const int laws[5], double w[3]) {
    w[0] = w[1] = w[2] = 0.0;
    Rule rule = sec.rule;
    if (rule == Rule::kRho && rho_option == 4) rule = Rule::kCircular;
    switch (rule) {
    case Rule::kRho: {
        double value = 0.0;
        if (rho_option == 1) {
            value = rho != nullptr ? *rho : std::nan("");
        } else if (!LawValue(laws[0], &value)) {
            return 4;
        }
        const double most = polynomial == 0 ? kRhoMaxRational : kRhoMaxPolynomial;
        if (value > most && value <= most + kRhoSlack) value = most;
        if (!(value >= kRhoMin && value <= most)) return 4;
        w[0] = w[2] = 1.0 - value;
        w[1] = value;
        break;
    }
    case Rule::kCircular: {
        V u, v;
        if (!UnitV(sec.p1 - sec.p0, &u)) u = V{};
        if (!UnitV(sec.p2 - sec.p1, &v)) v = V{};
        w[0] = w[2] = 1.0;
        w[1] = std::sqrt(std::fmax(0.0, (Dot(u, v) + 1.0) / 2.0));
        break;
    }
    case Rule::kShoulder: ShoulderWeights(sec, section, sec.s, w); break;
    case Rule::kTwoPoints: {
        // Each point on the conic fixes the middle weight of the conic with end
        // weights 1 (w = b1 / (2 sqrt(b0 b2)) from its barycentric coordinates);
        // the two are combined by their geometric mean, so that the section
        // passes through both when they lie on one conic of the triangle. (The
        // projective construction X, Y, Z, W of a shoulder from the line ST
        // gives a point of that line, not of the conic.) A point outside the
        // triangle is refused as a shoulder would be; points at the ends fix
        // nothing, and two such points leave no conic.
        double product = 1.0;
        int fixed = 0;
        for (const V& point : {sec.s, sec.t}) {
            double b[3];
            ShoulderWeights(sec, section, point, b);
            for (int i = 0; i < 3; ++i)
                if (!(b[i] >= -kWeightTolerance)) return 2;
            if (b[0] > kWeightTolerance && b[2] > kWeightTolerance) {
                product *= b[1] / std::sqrt(b[0] * b[2]);
                ++fixed;
            }
        }
        if (fixed == 0) return 3;
        w[0] = w[2] = 1.0;
        w[1] = fixed == 2 ? std::sqrt(product) : product;
        break;
    }
    case Rule::kUnknown: return 3;
    }
    for (int i = 0; i < 3; ++i)
        if (!(w[i] >= -kWeightTolerance)) return 2;
    return 0;
}

// Step 5: the sixteen pole values from the triangle and the weights.
void Poles(const Section& sec, int polynomial, const double w[3], double poles[16]) {
    const bool positive[3] = {w[0] > kWeightTolerance, w[1] > kWeightTolerance, w[2] > kWeightTolerance};
    if (positive[0] && !positive[1] && positive[2]) {  // a straight segment
        const double a = kStraightPoleOffset * txsfac_read_tvzw();
        const V chord = sec.p2 - sec.p0;
        const V inner[2] = {sec.p0 + a * chord, sec.p2 + (-a) * chord};
        bc_conic_cubic_poles(sec.p0.data(), sec.p0.data(), sec.p2.data(), 1.0, 1, poles);
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 3; ++k) poles[4 * (i + 1) + k] = inner[i].data()[k];
        return;
    }
    if (positive[0] && positive[1] && positive[2]) {
        bc_conic_cubic_poles(sec.p0.data(), sec.p1.data(), sec.p2.data(), w[1] / std::sqrt(w[0] * w[2]), polynomial,
                             poles);
        return;
    }
    if (polynomial == 0) {
        bc_conic_cubic_poles(sec.p0.data(), sec.p1.data(), sec.p2.data(), 1.0, 0, poles);
        return;
    }
    // Evenly spaced straight poles: the apex is the chord's third points.
    const V third = sec.p0 + (1.0 / 3.0) * (sec.p2 - sec.p0);
    bc_conic_cubic_poles(sec.p0.data(), sec.p0.data(), sec.p2.data(), 1.0, 1, poles);
    const V inner[2] = {third, sec.p0 + (2.0 / 3.0) * (sec.p2 - sec.p0)};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k) poles[4 * (i + 1) + k] = inner[i].data()[k];
}

// The knot and pole arrays of one section, released unless handed over.
struct SectionArrays {
    double* knots = nullptr;
    double* poles = nullptr;
    SectionArrays() {
        knots = static_cast<double*>(evallo(8 * sizeof(double), "conic_bcurv knot"));
        poles = static_cast<double*>(evallo(16 * sizeof(double), "conic_bcurv cwp"));
    }
    ~SectionArrays() {
        if (knots != nullptr) evfree(knots, "conic_bcurv knot");
        if (poles != nullptr) evfree(poles, "conic_bcurv cwp");
    }
    SectionArrays(const SectionArrays&) = delete;
    SectionArrays& operator=(const SectionArrays&) = delete;
};

BCURVE_DATA* Bridge(int family, const double* data, const Plane planes[2], const Plane& section, int* status) {
    const V a0 = At(data, 0);
    V start_vector, end_point, end_vector;
    int continuity[2] = {1, 1};
    if (family == 1) {
        end_point = At(data, 2);
        start_vector = At(data, 1) - a0;
        end_vector = At(data, 3) - end_point;
    } else {
        end_point = At(data, 1);
        continuity[0] = continuity[1] = 0;
        V apex;
        if (ThreePlanePoint(planes[0], planes[1], section, &apex) && Norm(apex - a0) >= kShortLength &&
            Norm(apex - end_point) >= kShortLength) {
            start_vector = apex - a0;
            end_vector = apex - end_point;
        } else {
            const V chord = end_point - a0;
            if (Norm(chord) < kShortLength) {
                start_vector = end_vector = V{};
            } else {
                start_vector = chord + (-Dot(chord, planes[0].normal)) * planes[0].normal;
                end_vector = chord + (-Dot(chord, planes[1].normal)) * planes[1].normal;
            }
        }
    }
    constexpr int kCubicBridge = 11;
    double inner[6];
    int error = 0;
    BCURVE_DATA* curve = bc_bridge_pts(a0.data(), start_vector.data(), end_point.data(), end_vector.data(), continuity,
                                       kCubicBridge, inner, &error);
    *status = curve == nullptr ? CONIC_SECTION_BRIDGE_FAILED : error == -1 ? CONIC_SECTION_DEGENERATE : 0;
    return curve;
}

}  // namespace

const ConicSectionState& conic_bcurv_ask_state() { return g_state; }

void conic_bcurv_reset_state() { g_state = ConicSectionState{}; }

BCURVE_DATA* conic_bcurv(int family, int method, int polynomial, const double* section_data,
                         const double tangent_planes[8], const double section_plane[4], int rho_option,
                         const double* rho, const int laws[5], const double spine_range[4], const double tolerances[2],
                         double t, int* status, double* construction) {
    (void)construction;  // kept for the sweep's calling convention; nothing completes through it
    *status = CONIC_SECTION_NO_RECORD;
    g_state.t = t;
    // A spine range that cannot be normalised leaves the law parameter at t.
    const double u = ((1.0 - t) * spine_range[0] + t * spine_range[1] - spine_range[2]) / spine_range[3];
    g_state.u = std::isfinite(u) ? u : t;
    g_state.version = laws[4];

    const Plane section{At(section_plane, 0), section_plane[3]};
    const Plane planes[2] = {{At(tangent_planes, 0), tangent_planes[3]},
                             {At(tangent_planes + 4, 0), tangent_planes[7]}};

    if ((family == 1 && method == 12) || (family == 2 && method == 4))
        return Bridge(family, section_data, planes, section, status);
    if (family == 1 && method == 15) {
        double rho_value = section_data[6];
        if (laws[1] != 0 && !LawValue(laws[1], &rho_value)) {
            *status = CONIC_SECTION_RHO_POINTS_FAILED;
            return nullptr;
        }
        int error = 0;
        BCURVE_DATA* curve = BSRF_crv_by_rho_pts(3, 1, polynomial, section_plane, section_data, rho_value, tolerances,
                                                 &error);
        *status = curve == nullptr ? CONIC_SECTION_RHO_POINTS_FAILED : error == -2 ? CONIC_SECTION_DEGENERATE : 0;
        return curve;
    }

    SectionArrays arrays;
    Section sec;
    Construct(family, method, section_data, planes, section, laws, &sec);
    if (sec.final_status != 0) {
        *status = sec.final_status;
        return nullptr;
    }
    RecoveryFrame frame;
    bool framed = false;
    if (!sec.built) {
        const bool recoverable = family == 1 ? (method == 3 || method == 6 || method == 9 || method == 11)
                                             : method != 5;
        if (!recoverable || !Recover(family, method, section_data, planes, section, &sec, &frame)) {
            *status = CONIC_SECTION_NO_APEX;
            return nullptr;
        }
        framed = true;
    }
    double w[3];
    const int code = Weights(sec, section, polynomial, rho_option, rho, laws, w);
    if (code != 0) {
        *status = code + 1;
        return nullptr;
    }
    Poles(sec, polynomial, w, arrays.poles);
    if (framed) {
        // The recovered apex lives in the frame: bring the third pole back.
        double* pole = arrays.poles + 8;
        const double weight = pole[3];
        const V mapped = frame.Map(V{pole[0] / weight, pole[1] / weight, pole[2] / weight});
        for (int k = 0; k < 3; ++k) pole[k] = mapped.data()[k] * weight;
        // A recovered apex that leaves the section plane gives no section: a
        // conic cannot turn through half a turn (parallel end tangents across
        // the chord), and mapping such data through the frame lifts the apex
        // out of the plane. That is refused rather than handed out as a section.
        for (int i = 0; i < 4; ++i) {
            const double* q = arrays.poles + 4 * i;
            const V p{q[0] / q[3], q[1] / q[3], q[2] / q[3]};
            if (std::fabs(Dot(section.normal, p) - section.offset) > EQ_ask_length_tolerance()) {
                *status = CONIC_SECTION_NO_APEX;
                return nullptr;
            }
        }
    }
    static constexpr double kKnots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    std::memcpy(arrays.knots, kKnots, sizeof kKnots);
    const int header[3] = {4, 4, 0};
    BCURVE_DATA* curve = ev091p(header, arrays.knots, arrays.poles);
    if (curve == nullptr) return nullptr;  // status -1; the arrays are released
    arrays.knots = arrays.poles = nullptr;
    *status = sec.degenerate ? CONIC_SECTION_DEGENERATE : CONIC_SECTION_OK;
    return curve;
}
