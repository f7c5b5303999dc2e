// The older spline on a face: it passes through the projections of its points
// and lies on the face within its tolerance (an open curve on a B-surface face,
// a closed one around a cylinder across its seam), neighbours joined at their
// ends are G2, the fit's statuses, the exchange record, the refit settings, the
// edit and the deletion of the face. Faces are measured through OpenCASCADE
// twins (the B-surface) or their formula (the cylinder).
#include <Geom_BezierSurface.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "calculus/curve_on_surface.h"
#include "calculus/evaluator.h"
#include "docu/errors.h"
#include "docu/so.h"
#include "docu/so_modeling_parents.h"
#include "docu/update.h"
#include "docutools/solid.h"
#include "numera/vector.h"
#include "solidshape/refit_data.h"
#include "splines/BCURVE.h"
#include "splines/bcurve_cos.h"
#include "splines/spline_errors.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/general_splines.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"
#include "tvkernel/torus.h"
#include "timeline/refs.h"

using Orvo::Math::Point3;

namespace {

constexpr double kTol = 0.01;        // mm: the definitions' tolerance
constexpr double kSheetSize = 0.1;   // kernel lengths: 100 mm
constexpr double kCylRadius = 20.0;  // mm
constexpr double kTubeRadius = 6.0;  // mm
constexpr int kSplineType = 9;

class CurveOnFace : public testsupport::GeneralSplineTest {
protected:
    // The B-surface face of BSplineSheet(kSheetSize) and its twin in part units.
    tag_t SheetFace() {
        const int sheet = testsupport::BSplineSheet(kSheetSize);
        PX_create_body_entities(part, sheet);
        TColgp_Array2OfPnt poles(1, 4, 1, 4);
        const double s = 1000 * kSheetSize;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                poles(i + 1, j + 1) = gp_Pnt(s * i / 3.0, s * j / 3.0, s * 0.2 * ((i + 2 * j) % 3 - 1));
        twin = new Geom_BezierSurface(poles);
        return pxlook(testsupport::FacesOf(sheet).front());
    }
    // The side face of a solid cylinder about Z, radius 20 mm, 30 mm high.
    tag_t CylinderFace() {
        const TK_AXIS2_sf_s frame = testsupport::Frame();
        int body = 0;
        EXPECT_EQ(TK_BODY_create_solid_cyl(kCylRadius / 1000, 0.03, &frame, &body), TK_ERROR_no_errors);
        PX_create_body_entities(part, body);
        for (int f : testsupport::FacesOf(body)) {
            TK_ENTITY_t surface = 0;
            TK_CYL_sf_s cyl;
            if (TK_FACE_ask_surf(f, &surface) == TK_ERROR_no_errors && TK_CYL_ask(surface, &cyl) == TK_ERROR_no_errors)
                return pxlook(f);
        }
        return NULL_TAG;
    }
    // The one face of a ring torus about Z, radii 20 mm and 6 mm.
    tag_t TorusFace() {
        const TK_AXIS2_sf_s frame = testsupport::Frame();
        int body = 0;
        EXPECT_EQ(TK_BODY_create_solid_torus(kCylRadius / 1000, kTubeRadius / 1000, &frame, &body), TK_ERROR_no_errors);
        PX_create_body_entities(part, body);
        const std::vector<int> faces = testsupport::FacesOf(body);
        return faces.size() == 1 ? pxlook(faces.front()) : NULL_TAG;
    }
    // A point 1 mm outside the torus tube at the angles about the axis and about
    // the tube (0 outermost), and its foot.
    tag_t OffTorus(double around, double tube, std::vector<Point3>& feet) {
        auto at = [&](double r) {
            const double rho = kCylRadius + r * std::cos(tube);
            return Point3{rho * std::cos(around), rho * std::sin(around), r * std::sin(tube)};
        };
        feet.push_back(at(kTubeRadius));
        return PointAt(at(kTubeRadius + 1));
    }
    static double TorusGap(const double* p) {
        return std::fabs(std::hypot(std::hypot(p[0], p[1]) - kCylRadius, p[2]) - kTubeRadius);
    }
    // A point 0.5 mm off the twin sheet above (u, v), and its foot.
    tag_t OffSheet(double u, double v, std::vector<Point3>& feet) {
        gp_Pnt p;
        gp_Vec su, sv;
        twin->D1(u, v, p, su, sv);
        const gp_Vec n = su.Crossed(sv).Normalized();
        feet.push_back({p.X(), p.Y(), p.Z()});
        return PointAt({p.X() + 0.5 * n.X(), p.Y() + 0.5 * n.Y(), p.Z() + 0.5 * n.Z()});
    }
    // A point 1 mm outside the cylinder at the angle and height, and its foot.
    tag_t OffCylinder(double angle, double z, std::vector<Point3>& feet) {
        feet.push_back({kCylRadius * std::cos(angle), kCylRadius * std::sin(angle), z});
        return PointAt({(kCylRadius + 1) * std::cos(angle), (kCylRadius + 1) * std::sin(angle), z});
    }
    static BCURVE_COS_data_t Record(tag_t face, std::vector<tag_t>& points, int periodic = 0) {
        BCURVE_COS_data_t d{};
        d.face = face;
        d.nump = static_cast<int>(points.size());
        d.points = points.data();
        d.tol = kTol;
        d.degree = 3;
        d.periodic = periodic;
        return d;
    }
    // Largest distance of `n` + 1 samples of the curve from the face, by `gap`.
    static double LargestGap(tag_t curve, const std::function<double(const double*)>& gap, int n = 400) {
        CALC_CURVE_struct_s* c = evcrvu(curve);
        double range[2], worst = 0;
        evcrvp(c, range);
        for (int i = 0; i <= n; ++i) {
            double p[3];
            evcrve(c, 0, range[0] + (range[1] - range[0]) * i / n, p);
            worst = std::max(worst, gap(p));
        }
        evcrvf(c);
        return worst;
    }
    static double DistanceToCurve(tag_t curve, const Point3& p) {
        BCURVE_DATA* record = ev091u(curve);
        const double d = testsupport::DistanceToCurve(record, p.data());
        ev0952(record);
        return d;
    }
    // The net and the travelled turn of an angle of the curve's points, by `angle`.
    static std::pair<double, double> Turn(tag_t curve, const std::function<double(const double*)>& angle) {
        double previous = std::nan(""), net = 0, travelled = 0;
        LargestGap(curve, [&](const double* p) {
            const double a = angle(p);
            if (!std::isnan(previous)) {
                const double step = std::remainder(a - previous, 2 * M_PI);
                net += step;
                travelled += std::fabs(step);
            }
            previous = a;
            return 0.0;
        });
        return {net, travelled};
    }
    double SheetGap(const double* p) const { return testsupport::DistanceToSurface(gp_Pnt(p[0], p[1], p[2]), twin); }
    static double CylinderGap(const double* p) { return std::fabs(std::hypot(p[0], p[1]) - kCylRadius); }

    Handle(Geom_Surface) twin;
};

// An open curve on a B-surface face passes through the feet of its points and
// lies on the face within its tolerance.
TEST_F(CurveOnFace, OpenCurvePassesThroughFeetAndLiesOnTheFace) {
    const tag_t face = SheetFace();
    std::vector<Point3> feet;
    std::vector<tag_t> points;
    for (const auto& uv : {std::pair{0.1, 0.2}, {0.35, 0.5}, {0.5, 0.3}, {0.7, 0.6}, {0.9, 0.85}})
        points.push_back(OffSheet(uv.first, uv.second, feet));
    BCURVE_COS_data_t d = Record(face, points);
    const tag_t curve = BCURVE_create_cos_v18(SO_update_within_modeling, &d);
    ASSERT_NE(curve, NULL_TAG);
    for (const Point3& f : feet) EXPECT_LE(DistanceToCurve(curve, f), kTol);
    EXPECT_LE(LargestGap(curve, [&](const double* p) { return SheetGap(p); }), kTol);
}

// A closed curve on a face without a seam is fitted periodic: it closes with
// equal derivatives at its ends, passes through the feet, lies on the face, and
// the fit gives back every work record it took; so too when its closing leg
// spans more than half of the face in both parameters.
TEST_F(CurveOnFace, ClosedCurveOnASheetIsPeriodic) {
    const tag_t face = SheetFace();
    std::vector<std::pair<double, double>> round;
    for (int i = 0; i < 5; ++i) {
        const double a = 2 * M_PI * i / 5;
        round.emplace_back(0.5 + 0.3 * std::cos(a), 0.5 + 0.25 * std::sin(a));
    }
    const std::vector<std::pair<double, double>> longClosingLeg = {{0.9, 0.1}, {0.85, 0.6}, {0.4, 0.9}, {0.1, 0.85}};
    for (const auto& uvs : {round, longClosingLeg}) {
        std::vector<Point3> feet;
        std::vector<tag_t> points;
        for (const auto& uv : uvs) points.push_back(OffSheet(uv.first, uv.second, feet));
        BCURVE_COS_data_t d = Record(face, points, 1);
        tag_t curve = NULL_TAG;
        {
            testsupport::EvaluatorMemoryBalance balance;
            curve = BCURVE_create_cos_v18(SO_update_within_modeling, &d);
        }
        ASSERT_NE(curve, NULL_TAG) << uvs.size();
        for (const Point3& f : feet) EXPECT_LE(DistanceToCurve(curve, f), kTol) << uvs.size();
        EXPECT_LE(LargestGap(curve, [&](const double* p) { return SheetGap(p); }), kTol) << uvs.size();
        BCURVE_DATA* record = ev091u(curve);
        EXPECT_EQ(record->closure, 1) << uvs.size();
        ev0952(record);
        auto* parms = static_cast<Orvo::BCURVE_cos_parms*>(SO_ask_parms(curve));
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(parms->GetEndsElem(k), parms->GetEndsElem(4 + k), 1e-9) << uvs.size() << " " << k;
    }
}

// A closed curve whose points cross the cylinder's seam once, upwards or
// downwards, is fitted open with its closing point one period on: it closes, is
// periodic, passes through the feet and lies on the cylinder.
TEST_F(CurveOnFace, ClosedCurveAcrossTheSeamClosesOnTheFace) {
    const tag_t face = CylinderFace();
    ASSERT_NE(face, NULL_TAG);
    struct Way {
        const char* name;
        double angles[6];
        double turn;  // the net turn about the axis
    };
    const Way ways[] = {
        {"crossing upwards", {4.0, 5.0, 6.0, 0.8, 1.8, 2.9}, 2 * M_PI},
        {"crossing downwards", {2.9, 1.8, 0.8, 6.0, 5.0, 4.0}, -2 * M_PI},
    };
    for (const Way& way : ways) {
        std::vector<Point3> feet;
        std::vector<tag_t> points;
        for (int i = 0; i < 6; ++i) points.push_back(OffCylinder(way.angles[i], 8 + 3 * std::sin(1.7 * i), feet));
        BCURVE_COS_data_t d = Record(face, points, 1);
        const tag_t curve = BCURVE_create_cos_v18(SO_update_within_modeling, &d);
        ASSERT_NE(curve, NULL_TAG) << way.name;
        for (const Point3& f : feet) EXPECT_LE(DistanceToCurve(curve, f), kTol) << way.name;
        EXPECT_LE(LargestGap(curve, CylinderGap), kTol) << way.name;
        BCURVE_DATA* record = ev091u(curve);
        EXPECT_EQ(record->closure, 1) << way.name;
        ev0952(record);
        // It goes once round the axis, the short way between its points: its
        // angle turns by one period, and never back.
        const auto [net, travelled] = Turn(curve, [](const double* p) { return std::atan2(p[1], p[0]); });
        EXPECT_NEAR(net, way.turn, 1e-6) << way.name;
        EXPECT_NEAR(travelled, 2 * M_PI, 1e-6) << way.name;
        // The parameter curve ends with equal derivatives (per unit chord length).
        auto* parms = static_cast<Orvo::BCURVE_cos_parms*>(SO_ask_parms(curve));
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(parms->GetEndsElem(k), parms->GetEndsElem(4 + k), 1e-9) << way.name << k;
    }
}

// Round the tube of a torus the seam crossed is that of the second parameter:
// the closed curve closes across it, the short way between its points; an open
// curve round the axis crosses the first parameter's seam and stays open.
TEST_F(CurveOnFace, CurvesAcrossTheSeamsOfATorus) {
    const tag_t face = TorusFace();
    ASSERT_NE(face, NULL_TAG);
    const double tubeAngles[] = {4.0, 5.0, 6.0, 0.8, 1.8, 2.9};
    std::vector<Point3> feet;
    std::vector<tag_t> points;
    for (int i = 0; i < 6; ++i) points.push_back(OffTorus(0.3 + 0.05 * std::sin(1.7 * i), tubeAngles[i], feet));
    BCURVE_COS_data_t d = Record(face, points, 1);
    const tag_t closed = BCURVE_create_cos_v18(SO_update_within_modeling, &d);
    ASSERT_NE(closed, NULL_TAG);
    for (const Point3& f : feet) EXPECT_LE(DistanceToCurve(closed, f), kTol);
    EXPECT_LE(LargestGap(closed, TorusGap), kTol);
    BCURVE_DATA* record = ev091u(closed);
    EXPECT_EQ(record->closure, 1);
    ev0952(record);
    auto tube = [](const double* p) { return std::atan2(p[2], std::hypot(p[0], p[1]) - kCylRadius); };
    const auto [net, travelled] = Turn(closed, tube);
    EXPECT_NEAR(std::fabs(net), 2 * M_PI, 1e-6);
    EXPECT_NEAR(travelled, 2 * M_PI, 1e-6);
    auto* parms = static_cast<Orvo::BCURVE_cos_parms*>(SO_ask_parms(closed));
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(parms->GetEndsElem(k), parms->GetEndsElem(4 + k), 1e-9) << k;

    // Open, round the axis from 4 to 2.9 across the seam at 0: 5.18 of a turn,
    // ending where it ends.
    std::vector<Point3> openFeet;
    std::vector<tag_t> openPoints;
    for (int i = 0; i < 6; ++i) openPoints.push_back(OffTorus(tubeAngles[i], 1.0 + 0.2 * i, openFeet));
    BCURVE_COS_data_t o = Record(face, openPoints);
    const tag_t open = BCURVE_create_cos_v18(SO_update_within_modeling, &o);
    ASSERT_NE(open, NULL_TAG);
    for (const Point3& f : openFeet) EXPECT_LE(DistanceToCurve(open, f), kTol);
    EXPECT_LE(LargestGap(open, TorusGap), kTol);
    record = ev091u(open);
    EXPECT_EQ(record->closure, 0);
    ev0952(record);
    const auto [around, aroundTravelled] = Turn(open, [](const double* p) { return std::atan2(p[1], p[0]); });
    EXPECT_NEAR(around, 2 * M_PI - 4.0 + 2.9, 1e-6);
    EXPECT_NEAR(aroundTravelled, 2 * M_PI - 4.0 + 2.9, 1e-6);
}

// A curve whose start joins the end of another is G2 with it at the joint; a
// start join of kind 1 takes the neighbour's start derivative reversed.
TEST_F(CurveOnFace, JoinedCurvesAreG2AtTheirJoint) {
    const tag_t face = SheetFace();
    std::vector<Point3> feet;
    std::vector<tag_t> first, second;
    // The first is a cubic (four points): its ends differ in every derivative.
    for (const auto& uv : {std::pair{0.1, 0.2}, {0.2, 0.35}, {0.3, 0.45}, {0.5, 0.4}})
        first.push_back(OffSheet(uv.first, uv.second, feet));
    second.push_back(first.back());
    for (const auto& uv : {std::pair{0.7, 0.6}, {0.85, 0.9}}) second.push_back(OffSheet(uv.first, uv.second, feet));
    BCURVE_COS_data_t a = Record(face, first);
    const tag_t curveA = BCURVE_create_cos_v18(SO_update_within_modeling, &a);
    BCURVE_COS_data_t b = Record(face, second);
    b.cflags[0] = 2;
    b.ccurves[0] = curveA;
    const tag_t curveB = BCURVE_create_cos_v18(SO_update_within_modeling, &b);
    ASSERT_NE(curveA, NULL_TAG);
    ASSERT_NE(curveB, NULL_TAG);
    CALC_CURVE_struct_s *ea = evcrvu(curveA), *eb = evcrvu(curveB);
    double ra[2], rb[2], pa[9], pb[9];
    evcrvp(ea, ra);
    evcrvp(eb, rb);
    evcrve(ea, 2, ra[1], pa);
    evcrve(eb, 2, rb[0], pb);
    evcrvf(ea);
    evcrvf(eb);
    // Unit tangents and curvature vectors (C' x C'') x C' / |C'|^4.
    auto kappa = [](const double* d) {
        double x[3], k[3];
        Orvo::Math::Cross(d + 3, d + 6, x);
        Orvo::Math::Cross(x, d + 3, k);
        const double s2 = Orvo::Math::Dot(d + 3, d + 3);
        return Point3{k[0] / (s2 * s2), k[1] / (s2 * s2), k[2] / (s2 * s2)};
    };
    const Point3 ka = kappa(pa), kb = kappa(pb);
    const double la = Orvo::Math::Norm(pa + 3), lb = Orvo::Math::Norm(pb + 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(pa[k], pb[k], 1e-9);
        EXPECT_NEAR(pa[3 + k] / la, pb[3 + k] / lb, 1e-9);
        EXPECT_NEAR(ka.data()[k], kb.data()[k], 1e-7 * (1 + Orvo::Math::Norm(ka.data())));
    }
    EXPECT_GT(Orvo::Math::Norm(ka.data()), 1e-4);  // a joint that bends

    // The end conditions taken from the neighbour's ends e0 ... e7 (per unit
    // chord length): a start joining its start (kind 1) takes (-e0, -e1, e2, e3),
    // a start joining its end (kind 2) (e4, e5, e6, e7); an end joining its start
    // (e0, e1, e2, e3), an end joining its end (-e4, -e5, e6, e7); both ends at once.
    auto* parmsA = static_cast<Orvo::BCURVE_cos_parms*>(SO_ask_parms(curveA));
    double e[8];
    parmsA->GetEnds(e);
    const double startOfA[4] = {e[0], e[1], e[2], e[3]}, endOfA[4] = {e[4], e[5], e[6], e[7]};
    const double reversedStart[4] = {-e[0], -e[1], e[2], e[3]}, reversedEnd[4] = {-e[4], -e[5], e[6], e[7]};
    struct Join {
        int startKind, endKind;
        const double* start;  // expected start values, or null: free
        const double* end;
    };
    const Join joinCases[] = {
        {1, 0, reversedStart, nullptr}, {2, 0, endOfA, nullptr},  {0, 1, nullptr, startOfA},
        {0, 2, nullptr, reversedEnd},   {2, 1, endOfA, startOfA}, {1, 2, reversedStart, reversedEnd},
    };
    for (const Join& j : joinCases) {
        const int conditions[5] = {j.startKind, j.endKind, 0, 0, 0};
        const tag_t joins[2] = {curveA, curveA};
        tag_t made = NULL_TAG;
        double ends[8];
        int status = -1;
        COS_fit_spline(face, 3, second.data(), kTol, 0, 3, 0, conditions, joins, &made, ends, &status);
        ASSERT_EQ(status, 0) << j.startKind << j.endKind;
        for (int k = 0; k < 4; ++k) {
            if (j.start) {
                EXPECT_NEAR(ends[k], j.start[k], 1e-9) << j.startKind << j.endKind << " start " << k;
            }
            if (j.end) {
                EXPECT_NEAR(ends[4 + k], j.end[k], 1e-9) << j.startKind << j.endKind << " end " << k;
            }
        }
    }

    // A join at one end leaves the other end free: the start joined to the
    // neighbour's end is the end of the reversed points joined to it the other
    // way round, and the two fits are one curve run both ways.
    const std::vector<tag_t> reversed(second.rbegin(), second.rend());
    const tag_t joins[2] = {curveA, curveA};
    double forward[8], backward[8];
    for (int way = 0; way < 2; ++way) {
        const int conditions[5] = {way == 0 ? 2 : 0, way == 0 ? 0 : 2, 0, 0, 0};
        tag_t made = NULL_TAG;
        int status = -1;
        COS_fit_spline(face, 3, way == 0 ? second.data() : reversed.data(), kTol, 0, 3, 0, conditions, joins, &made,
                       way == 0 ? forward : backward, &status);
        ASSERT_EQ(status, 0) << way;
    }
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(forward[4 + k], -backward[k], 1e-9 * (1 + std::fabs(forward[4 + k]))) << k;
        EXPECT_NEAR(forward[6 + k], backward[2 + k], 1e-9 * (1 + std::fabs(forward[6 + k]))) << k;
    }
}

// The fit's statuses and the errors the definition raises from them; a failed
// creation leaves no spline behind.
TEST_F(CurveOnFace, FailuresGiveTheirStatusAndLeaveNothing) {
    const tag_t face = SheetFace();
    std::vector<Point3> feet;
    std::vector<tag_t> three;
    for (const auto& uv : {std::pair{0.1, 0.2}, {0.5, 0.5}, {0.9, 0.7}})
        three.push_back(OffSheet(uv.first, uv.second, feet));
    const tag_t twice[3] = {three[0], three[0], three[1]};
    const tag_t notCos = testsupport::TypedEntity<kSplineType>::Create(part);
    const int free[5] = {0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        int count;
        const tag_t* points;
        int segment;
        int periodic;
        int startKind;
        tag_t join;
        int status;
    };
    const Case cases[] = {
        {"one point", 1, three.data(), 0, 0, 0, NULL_TAG, COS_FIT_BAD_COUNT},
        {"segment of three", 3, three.data(), 1, 0, 0, NULL_TAG, COS_FIT_BAD_COUNT},
        {"no points array", 3, nullptr, 0, 0, 0, NULL_TAG, COS_FIT_BAD_COUNT},
        {"coincident points", 3, twice, 0, 0, 0, NULL_TAG, COS_FIT_COINCIDENT},
        {"join without curve", 3, three.data(), 0, 0, 1, NULL_TAG, COS_FIT_BAD_JOIN},
        {"join of another kind", 3, three.data(), 0, 0, 2, notCos, COS_FIT_BAD_JOIN},
        {"closed with a join kind", 3, three.data(), 0, 1, 1, NULL_TAG, COS_FIT_BAD_JOIN},
    };
    for (const Case& c : cases) {
        int conditions[5] = {c.startKind, 0, 0, 0, 0};
        const tag_t joins[2] = {c.join, NULL_TAG};
        tag_t made = 7;
        double ends[8];
        int status = -1;
        COS_fit_spline(face, c.count, c.points, kTol, c.segment, 3, c.periodic, conditions, joins, &made, ends,
                       &status);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(made, NULL_TAG) << c.name;
    }
    // A face entity that has no kernel face.
    tag_t made = 7;
    double ends[8];
    int status = -1;
    COS_fit_spline(NULL_TAG, 3, three.data(), kTol, 0, 3, 0, free, nullptr, &made, ends, &status);
    EXPECT_EQ(status, COS_FIT_NO_SURFACE);

    BCURVE_COS_data_t open = Record(face, three);
    const tag_t neighbour = BCURVE_create_cos_v18(SO_update_within_modeling, &open);
    ASSERT_NE(neighbour, NULL_TAG);
    const int before = testsupport::CountOfType(part, kSplineType);
    std::vector<tag_t> coincident{three[0], three[0], three[1]};
    BCURVE_COS_data_t d = Record(face, coincident);
    EXPECT_EQ(testsupport::TextOf([&] { BCURVE_create_cos_v18(SO_update_within_modeling, &d); }),
              "Cannot compute bcurve");
    // A closed definition takes its join curves as null, even one that could
    // be joined: a join kind fails it.
    BCURVE_COS_data_t closed = Record(face, three, 1);
    closed.cflags[1] = 1;
    closed.ccurves[1] = neighbour;
    EXPECT_EQ(testsupport::CodeOf([&] { BCURVE_create_cos_v18(SO_update_within_modeling, &closed); }),
              kSplineErrorCode);
    EXPECT_EQ(testsupport::CountOfType(part, kSplineType), before);
}

// A segment joins nothing and is open: its join kinds are cleared (a kind
// without a join curve fails no fit), and its ends are those of one straight
// parameter line.
// The fit raises the face-surface version for its surface and puts it back.
TEST_F(CurveOnFace, SegmentTakesNoJoinsAndTheFitKeepsTheSurfaceVersion) {
    const tag_t face = SheetFace();
    std::vector<Point3> feet;
    std::vector<tag_t> points;
    for (const auto& uv : {std::pair{0.1, 0.2}, {0.9, 0.7}}) points.push_back(OffSheet(uv.first, uv.second, feet));
    const int former = kfp_alg_version(0);
    const int conditions[5] = {1, 2, 0, 0, 0};
    const tag_t joins[2] = {NULL_TAG, NULL_TAG};
    tag_t made = NULL_TAG;
    double ends[8];
    int status = -1;
    // Asked closed too: a segment is open.
    COS_fit_spline(face, 2, points.data(), kTol, 1, 3, 1, conditions, joins, &made, ends, &status);
    EXPECT_EQ(kfp_alg_version(), 0);
    kfp_alg_version(former);
    ASSERT_EQ(status, 0);
    ASSERT_NE(made, NULL_TAG);
    BCURVE_DATA* record = ev091u(made);
    EXPECT_EQ(record->closure, 0);
    ev0952(record);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(ends[k], ends[4 + k], 1e-12) << k;
        EXPECT_NEAR(ends[2 + k], 0.0, 1e-12) << k;
        EXPECT_NEAR(ends[6 + k], 0.0, 1e-12) << k;
    }
    for (const Point3& f : feet) EXPECT_LE(DistanceToCurve(made, f), kTol);
}

// On a cylinder only the angle is periodic: points that climb from its lower
// half to its upper half keep their heights. Closed across the seam, the fit
// starts and ends with the mean of the two end differences (per unit chord
// length): the first derivative ((z1 - z0)/(s1 - s0) + (zN - zN-1)/(sN - sN-1))/2
// along the axis, and the second derivative the mean of the end second
// differences. The quintic mapping keeps these derivatives at the ends.
TEST_F(CurveOnFace, ClosedCurveAcrossTheSeamClimbingTakesTheMeanEndDifferences) {
    const tag_t face = CylinderFace();
    ASSERT_NE(face, NULL_TAG);
    std::vector<Point3> feet;
    std::vector<tag_t> points;
    const double angles[] = {4.0, 5.0, 6.0, 0.8, 1.8, 2.9};
    const double heights[] = {4, 21, 27, 26, 24, 22};
    for (int i = 0; i < 6; ++i) points.push_back(OffCylinder(angles[i], heights[i], feet));
    BCURVE_COS_data_t d = Record(face, points, 1);
    d.degree = 5;
    const tag_t curve = BCURVE_create_cos_v18(SO_update_within_modeling, &d);
    ASSERT_NE(curve, NULL_TAG);
    for (const Point3& f : feet) EXPECT_LE(DistanceToCurve(curve, f), kTol);
    EXPECT_LE(LargestGap(curve, CylinderGap), kTol);

    // Chord parameters of the points (the closing point N = 6 is point 0 again).
    constexpr int N = 6;
    double s[N + 1] = {0}, z[N + 1];
    for (int i = 0; i <= N; ++i) {
        const double a = angles[i % N], r = kCylRadius + 1;
        z[i] = heights[i % N];
        if (i > 0) {
            const double b = angles[i - 1];
            const Point3 p{r * std::cos(a), r * std::sin(a), z[i]}, q{r * std::cos(b), r * std::sin(b), z[i - 1]};
            s[i] = s[i - 1] + Orvo::Math::Distance(p.data(), q.data());
        }
    }
    const double L = s[N];
    double t[N + 1];
    for (int i = 0; i <= N; ++i) t[i] = s[i] / L;
    auto second = [&](int i0) {
        const double s1 = (z[i0 + 1] - z[i0]) / (t[i0 + 1] - t[i0]);
        const double s2 = (z[i0 + 2] - z[i0 + 1]) / (t[i0 + 2] - t[i0 + 1]);
        return (s2 - s1) / ((t[i0 + 2] - t[i0]) / 2);
    };
    const double d1 = ((z[1] - z[0]) / (t[1] - t[0]) + (z[N] - z[N - 1]) / (t[N] - t[N - 1])) / 2;
    const double d2 = (second(N - 2) + second(0)) / 2;

    CALC_CURVE_struct_s* c = evcrvu(curve);
    double range[2], p0[9], p1[9];
    evcrvp(c, range);
    evcrve(c, 2, range[0], p0);
    evcrve(c, 2, range[1], p1);
    evcrvf(c);
    const double span = range[1] - range[0];
    EXPECT_NEAR(p0[5] * span, d1, 1e-6 * std::fabs(d1));
    EXPECT_NEAR(p1[5] * span, d1, 1e-6 * std::fabs(d1));
    // The height is linear in the surface's second parameter: the ratio of its
    // second to its first derivative is that of the height's.
    auto* parms = static_cast<Orvo::BCURVE_cos_parms*>(SO_ask_parms(curve));
    EXPECT_NEAR(parms->GetEndsElem(3) / parms->GetEndsElem(1), d2 / (L * d1), 1e-6 * std::fabs(d2 / (L * d1)));
    EXPECT_NEAR(parms->GetEndsElem(7) / parms->GetEndsElem(5), d2 / (L * d1), 1e-6 * std::fabs(d2 / (L * d1)));
}

// A join curve that is a child of the curve itself is refused before the fit; a
// longer cycle through the join curves is the update engine's cycle error.
TEST_F(CurveOnFace, JoinCurveThatIsAChildIsRefused) {
    const tag_t face = SheetFace();
    std::vector<Point3> feet;
    std::vector<tag_t> first, second;
    for (const auto& uv : {std::pair{0.1, 0.2}, {0.3, 0.45}, {0.5, 0.4}})
        first.push_back(OffSheet(uv.first, uv.second, feet));
    second = {first.back(), OffSheet(0.8, 0.7, feet)};
    BCURVE_COS_data_t a = Record(face, first);
    const tag_t curveA = BCURVE_create_cos_v18(SO_update_within_modeling, &a);
    BCURVE_COS_data_t b = Record(face, second);
    b.cflags[0] = 2;
    b.ccurves[0] = curveA;
    const tag_t curveB = BCURVE_create_cos_v18(SO_update_within_modeling, &b);
    ASSERT_NE(curveB, NULL_TAG);
    auto* parmsA = static_cast<Orvo::BCURVE_cos_parms*>(SO_ask_parms(curveA));
    tag_t made = NULL_TAG;
    // The child named where no join is taken is not referenced: beside a join
    // kind of 0, or by a segment, which joins nothing.
    parmsA->SetCcurvesElem(1, curveB);
    EXPECT_EQ(parmsA->evaluate_curve_parms(SO_update_mode_normal, curveA, &made), SO_evaluate_ok);
    EXPECT_NE(made, NULL_TAG);
    parmsA->SetCflagsElem(1, 1);
    parmsA->SetSegment(1);
    parmsA->SetPointsLength(2);
    made = NULL_TAG;
    EXPECT_EQ(parmsA->evaluate_curve_parms(SO_update_mode_normal, curveA, &made), SO_evaluate_ok);
    EXPECT_NE(made, NULL_TAG);
    parmsA->SetSegment(0);
    parmsA->SetPointsLength(3);
    parmsA->SetPointsElem(2, first[2]);
    made = NULL_TAG;
    EXPECT_EQ(testsupport::TextOf([&] { parmsA->evaluate_curve_parms(SO_update_mode_normal, curveA, &made); }),
              "Cannot reference a child");
    EXPECT_EQ(made, NULL_TAG);

    // A third spline joins the second; the first joining the third closes a
    // cycle of three, which the update refuses as a whole.
    std::vector<tag_t> third{second.back(), OffSheet(0.9, 0.95, feet)};
    BCURVE_COS_data_t c = Record(face, third);
    c.cflags[0] = 2;
    c.ccurves[0] = curveB;
    const tag_t curveC = BCURVE_create_cos_v18(SO_update_within_modeling, &c);
    ASSERT_NE(curveC, NULL_TAG);
    parmsA->SetCcurvesElem(1, curveC);
    UPDATE_log_entity_to_update(curveA);
    EXPECT_EQ(testsupport::CodeOf([] { UPDATE_do_update(); }), DOCU_ERR_UPDATE_CYCLE);
}

// The exchange record: everything stored reads back; without refit data a
// degree 5 definition reports refit kind 1 and the settings (7, 1); stored
// settings are reported with kind 2 and choose the mapping's degree.
TEST_F(CurveOnFace, RecordAndRefitSettingsReadBack) {
    const tag_t face = SheetFace();
    std::vector<Point3> feet;
    std::vector<tag_t> points;
    for (const auto& uv : {std::pair{0.1, 0.2}, {0.5, 0.5}, {0.9, 0.7}})
        points.push_back(OffSheet(uv.first, uv.second, feet));
    BCURVE_COS_data_t d = Record(face, points);
    d.degree = 5;
    const tag_t curve = BCURVE_create_cos_v18(SO_update_within_modeling, &d);
    ASSERT_NE(curve, NULL_TAG);
    BCURVE_COS_data_t back;
    BCURVE_ask_cos_data_v18(curve, &back);
    EXPECT_EQ(back.face, face);
    ASSERT_EQ(back.nump, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back.points[i], points[i]);
    EXPECT_EQ(back.tol, kTol);
    EXPECT_EQ(back.degree, 5);
    EXPECT_EQ(back.refit_kind, 1);
    EXPECT_EQ(back.refit_settings.degree, 7);
    EXPECT_EQ(back.refit_settings.uniform, 1);
    BCURVE_free_cos_data_v18(&back);
    EXPECT_EQ(back.points, nullptr);
    BCURVE_DATA* record = ev091u(curve);
    EXPECT_EQ(record->order, 6);
    ev0952(record);

    // A cubic definition without refit data reports refit kind 0 and (7, 1);
    // the join kinds and curves of both ends read back.
    BCURVE_COS_data_t cubicRecord = Record(face, points);
    const tag_t cubic = BCURVE_create_cos_v18(SO_update_within_modeling, &cubicRecord);
    auto* cubicParms = static_cast<Orvo::BCURVE_cos_parms*>(SO_ask_parms(cubic));
    cubicParms->SetCflagsElem(0, 1);
    cubicParms->SetCflagsElem(1, 2);
    cubicParms->SetCcurvesElem(0, curve);
    cubicParms->SetCcurvesElem(1, curve);
    cubicParms->SetSegment(1);
    cubicParms->SetPeriodic(1);
    BCURVE_ask_cos_data_v18(cubic, &back);
    EXPECT_EQ(back.refit_kind, 0);
    EXPECT_EQ(back.refit_settings.degree, 7);
    EXPECT_EQ(back.refit_settings.uniform, 1);
    EXPECT_EQ(back.cflags[0], 1);
    EXPECT_EQ(back.cflags[1], 2);
    EXPECT_EQ(back.ccurves[0], curve);
    EXPECT_EQ(back.ccurves[1], curve);
    EXPECT_EQ(back.segment, 1);
    EXPECT_EQ(back.periodic, 1);
    BCURVE_free_cos_data_v18(&back);
    // A definition left with one point reads it back.
    cubicParms->SetPointsLength(1);
    BCURVE_ask_cos_data_v18(cubic, &back);
    ASSERT_EQ(back.nump, 1);
    ASSERT_NE(back.points, nullptr);
    EXPECT_EQ(back.points[0], points[0]);
    BCURVE_free_cos_data_v18(&back);

    BCURVE_set_cos_parms_v18(curve, {4, 0});
    EXPECT_EQ(SO_evaluate(curve), SO_update_changed);
    BCURVE_ask_cos_data_v18(curve, &back);
    EXPECT_EQ(back.refit_kind, BCURVE_COS_REFIT_GIVEN);
    EXPECT_EQ(back.refit_settings.degree, 4);
    EXPECT_EQ(back.refit_settings.uniform, 0);
    BCURVE_free_cos_data_v18(&back);
    record = ev091u(curve);
    EXPECT_EQ(record->order, 5);
    ev0952(record);
    EXPECT_LE(LargestGap(curve, [&](const double* p) { return SheetGap(p); }), kTol);

    // Refit data whose direction or method differ, or with too few integers, hold no settings.
    auto* parms = static_cast<Orvo::BCURVE_cos_parms*>(SO_ask_parms(curve));
    Orvo::OM::Object* refit = parms->GetDoRefit();
    bc_rebuild_option_data_s settings{};
    EXPECT_EQ(bc_rebuild_ask_cos_parm(&settings, nullptr), 2);
    OM_set_array_length(refit, Orvo::MODL_refit_data::valuesAttId, 2);
    EXPECT_EQ(bc_rebuild_ask_cos_parm(&settings, refit), 2);
    bc_rebuild_set_cos_parm({3, 1}, &refit);
    OM_set_int(refit, Orvo::MODL_refit_data::methodAttId, 1);
    EXPECT_EQ(bc_rebuild_ask_cos_parm(&settings, refit), 2);
}

// Stored refit settings reach the fit as the condition integers (3, degree,
// uniform): the spline evaluated with them is the fit given them directly, for
// either refinement, and both settings read back.
TEST_F(CurveOnFace, StoredRefitSettingsReachTheFit) {
    const tag_t face = SheetFace();
    std::vector<Point3> feet;
    std::vector<tag_t> points;
    for (const auto& uv : {std::pair{0.1, 0.2}, {0.5, 0.5}, {0.9, 0.7}})
        points.push_back(OffSheet(uv.first, uv.second, feet));
    BCURVE_COS_data_t d = Record(face, points);
    const tag_t curve = BCURVE_create_cos_v18(SO_update_within_modeling, &d);
    ASSERT_NE(curve, NULL_TAG);
    auto polesOf = [](tag_t c) {
        BCURVE_DATA* record = ev091u(c);
        std::vector<double> poles(record->poles, record->poles + 4 * record->pole_count);
        ev0952(record);
        return poles;
    };
    std::vector<double> direct[2];
    for (int uniform : {0, 1}) {
        const int conditions[5] = {0, 0, 3, 1, uniform};
        const tag_t joins[2] = {NULL_TAG, NULL_TAG};
        tag_t made = NULL_TAG;
        double ends[8];
        int status = -1;
        COS_fit_spline(face, 3, points.data(), kTol, 0, 3, 0, conditions, joins, &made, ends, &status);
        ASSERT_EQ(status, 0) << uniform;
        direct[uniform] = polesOf(made);
    }
    ASSERT_NE(direct[0], direct[1]);  // the refinement shows in the result
    for (int uniform : {0, 1}) {
        BCURVE_set_cos_parms_v18(curve, {1, uniform});
        EXPECT_EQ(SO_evaluate(curve), SO_update_changed) << uniform;
        EXPECT_EQ(polesOf(curve), direct[uniform]) << uniform;
        BCURVE_COS_data_t back;
        BCURVE_ask_cos_data_v18(curve, &back);
        EXPECT_EQ(back.refit_kind, BCURVE_COS_REFIT_GIVEN);
        EXPECT_EQ(back.refit_settings.degree, 1);
        EXPECT_EQ(back.refit_settings.uniform, uniform);
        BCURVE_free_cos_data_v18(&back);
    }
}

// An edit moves the new definition into the edited spline and deletes the spline
// that carried it; the edited spline follows its new points.
TEST_F(CurveOnFace, EditReplacesTheDefinitionWithoutAStraySpline) {
    const tag_t face = SheetFace();
    std::vector<Point3> feet, newFeet;
    std::vector<tag_t> points, moved;
    for (const auto& uv : {std::pair{0.1, 0.2}, {0.5, 0.5}, {0.9, 0.7}})
        points.push_back(OffSheet(uv.first, uv.second, feet));
    for (const auto& uv : {std::pair{0.2, 0.8}, {0.5, 0.3}, {0.8, 0.1}})
        moved.push_back(OffSheet(uv.first, uv.second, newFeet));
    BCURVE_COS_data_t d = Record(face, points);
    const tag_t curve = BCURVE_create_cos_v18(SO_update_within_modeling, &d);
    const int before = testsupport::CountOfType(part, kSplineType);
    BCURVE_COS_data_t e = Record(face, moved);
    EXPECT_EQ(BCURVE_edit_cos_v18(SO_update_within_modeling, &e, curve), SO_update_changed);
    EXPECT_EQ(testsupport::CountOfType(part, kSplineType), before);
    for (const Point3& f : newFeet) EXPECT_LE(DistanceToCurve(curve, f), kTol);
    EXPECT_EQ(SO_ask_visibility_option(curve), 1);
}

// The face being deleted: the definition lets go of it and of the features that
// ordered its update; other tags are not its.
TEST_F(CurveOnFace, DeletingTheFaceClearsIt) {
    const tag_t face = SheetFace();
    std::vector<Point3> feet;
    std::vector<tag_t> points;
    for (const auto& uv : {std::pair{0.1, 0.2}, {0.9, 0.7}}) points.push_back(OffSheet(uv.first, uv.second, feet));
    BCURVE_COS_data_t d = Record(face, points);
    d.segment = 1;
    const tag_t curve = BCURVE_create_cos_v18(SO_update_within_modeling, &d);
    ASSERT_NE(curve, NULL_TAG);
    auto* parms = static_cast<Orvo::BCURVE_cos_parms*>(SO_ask_parms(curve));
    // A segment: a straight parameter line, whose second derivatives vanish.
    for (int k : {2, 3, 6, 7}) EXPECT_NEAR(parms->GetEndsElem(k), 0.0, 1e-12);
    EXPECT_FALSE(parms->delete_so_link(NULL_TAG));
    EXPECT_FALSE(parms->delete_so_link(OM_ask_tombstone_tag()));
    EXPECT_FALSE(parms->delete_so_link(points[0]));
    EXPECT_EQ(parms->GetFace(), face);
    SO_set_modeling_update_parents(parms, {FREC_create(part, 3)});
    EXPECT_TRUE(parms->delete_so_link(face));
    EXPECT_EQ(parms->GetFace(), NULL_TAG);
    EXPECT_TRUE(SO_ask_modeling_update_parents(parms).empty());
}

// The creator and the settings setter refuse what cannot be stored, before
// anything is made or written.
TEST_F(CurveOnFace, RefusesBadRecordsAndSettingsChangingNothing) {
    const tag_t face = SheetFace();
    std::vector<Point3> feet;
    std::vector<tag_t> points;
    for (const auto& uv : {std::pair{0.1, 0.2}, {0.5, 0.5}, {0.9, 0.7}})
        points.push_back(OffSheet(uv.first, uv.second, feet));
    BCURVE_COS_data_t good = Record(face, points);
    const tag_t curve = BCURVE_create_cos_v18(SO_update_within_modeling, &good);
    BCURVE_set_cos_parms_v18(curve, {3, 1});
    auto settings = [&] {
        BCURVE_COS_data_t back;
        BCURVE_ask_cos_data_v18(curve, &back);
        BCURVE_free_cos_data_v18(&back);
        return std::vector<double>{double(back.refit_settings.degree), double(back.refit_settings.uniform)};
    };
    auto create = [&](auto change) {
        return [&, change] {
            BCURVE_COS_data_t d = good;
            change(d);
            BCURVE_create_cos_v18(SO_update_within_modeling, &d);
        };
    };
    auto splines = [&] { return std::vector<double>{double(testsupport::CountOfType(part, kSplineType))}; };
    const testsupport::RefusalCase cases[] = {
        {"tolerance NaN", create([](BCURVE_COS_data_t& d) { d.tol = testsupport::kNaN; }), splines},
        {"tolerance infinite", create([](BCURVE_COS_data_t& d) { d.tol = testsupport::kInf; }), splines},
        {"tolerance 0", create([](BCURVE_COS_data_t& d) { d.tol = 0; }), splines},
        {"negative count", create([](BCURVE_COS_data_t& d) { d.nump = -1; }), splines},
        {"points missing", create([](BCURVE_COS_data_t& d) { d.points = nullptr; }), splines},
        {"refit degree 8", create([](BCURVE_COS_data_t& d) {
             d.refit_kind = 2, d.refit_settings = {8, 1};
         }),
         splines},
        {"setter degree 0",
         [&] {
             BCURVE_set_cos_parms_v18(curve, {0, 1});
         },
         settings},
        {"setter uniform 2",
         [&] {
             BCURVE_set_cos_parms_v18(curve, {3, 2});
         },
         settings},
    };
    testsupport::ExpectRefusedChangingNothing(cases, kSplineErrorCode);
}

}  // namespace
