// The general spline's references and its conversions into splines by poles:
// the conversion keeps the current shape and the end conditions, references the
// new definition drops are deleted by the next update, and the replacement by
// another curve's poles reuses former points and inherits end conditions as its
// codes say (never reading a code before the array).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "docu/exp.h"
#include "docu/so.h"
#include "docu/update.h"
#include "core/entity_types.h"
#include "core/es_csys.h"
#include "core/es_line.h"
#include "core/es_scalar.h"
#include "frames/dirr.h"
#include "numera/numbered.h"
#include "points/point_from_points.h"
#include "points/point_on_curve.h"
#include "points/point_on_surface.h"
#include "scalars/scalar.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "splines/ModlCurve_StudioSplineExtender.h"
#include "timeline/frec.h"
#include "timeline/refs.h"
#include "splines/BCURVE.h"
#include "splines/bcurve_general.h"
#include "testsupport/general_splines.h"
#include "testsupport/records.h"

using testsupport::GeneralPoint;
using testsupport::Point3;
using testsupport::Vector3;

namespace {

class PoleConversion : public testsupport::GeneralSplineTest {
protected:
    // Six points along a wave; the start G2 (direction and curvature), the rest free.
    BCURVE_GENERAL_data_s& WaveRecord(int meth) {
        std::vector<GeneralPoint> pts;
        for (int i = 0; i < 6; ++i) pts.push_back({{10.0 * i, 4 * std::sin(0.8 * i), 0.3 * i * i}});
        pts[0].level = 2;
        pts[0].dir = {1, 0.6, 0};
        pts[0].cvtr = {-0.006, 0.01, 0.004};  // normal to the direction
        return Record(pts, meth);
    }
    static std::vector<tag_t> Points(tag_t spline) {
        BCURVE_GENERAL_data_s d;
        BCURVE_init_general(&d);
        BCURVE_ask_general(spline, &d);
        std::vector<tag_t> p(d.poss, d.poss + d.num_points);
        BCURVE_free_general(&d);
        return p;
    }
    // A plain B-curve entity over the poles, cubic unless said otherwise.
    static tag_t Entity(const std::vector<Point3>& poles, int degree = 3) {
        std::vector<PNT4_s> weighted;
        for (const Point3& p : poles) weighted.push_back({p.x, p.y, p.z, 1.0});
        BCURVE_DATA* record = nullptr;
        EXPECT_EQ(BCURVE_convert_to_bcd(degree, 0, static_cast<int>(poles.size()), weighted.data(), &record), 0);
        tag_t curve = NULL_TAG;
        EXPECT_EQ(k0990c(record, &curve), 0);
        ev0952(record);
        return curve;
    }
    // A plain curve of `n` poles along x, rising in z, starting at `start`:
    // cubic when it has poles enough, else of the highest degree they allow.
    static tag_t PoleCurve(int n, const Point3& start) {
        std::vector<Point3> poles;
        for (int i = 0; i < n; ++i) poles.push_back({start.x + 8.0 * i, start.y + 2 * std::cos(i), start.z + i});
        return Entity(poles, std::min(3, n - 1));
    }
};

// The conversion keeps the curve's shape: its poles become the interior points,
// the end points keep their tags and conditions, and the former interior points,
// no longer referred to, go with the next update.
TEST_F(PoleConversion, ChangeToPolesKeepsShapeEndsAndDropsFormerPoints) {
    BCURVE_GENERAL_data_s& d = WaveRecord(0);
    const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &d);
    const std::vector<tag_t> former = Points(spline);
    std::vector<Vector3> before;
    {
        const Curve c(spline);
        for (int i = 0; i <= 50; ++i) before.push_back(c.At(c.Start() + (c.End() - c.Start()) * i / 50).p);
    }
    ASSERT_EQ(BCURVE_change_to_by_pole_spline(spline, SO_update_within_modeling), 0);
    EXPECT_EQ(BCURVE_get_spline_method(spline), 1);
    const std::vector<tag_t> now = Points(spline);
    const Curve c(spline);
    ASSERT_EQ(static_cast<int>(now.size()), c.record->pole_count);
    EXPECT_EQ(now.front(), former.front());
    EXPECT_EQ(now.back(), former.back());
    for (std::size_t i = 1; i + 1 < now.size(); ++i) {
        double p[3];
        ES_ask_coordinates_of_point(now[i], p);
        EXPECT_LT(testsupport::Gap({p[0], p[1], p[2]}, c.Pole(static_cast<int>(i))), 1e-9) << i;
    }
    BCURVE_GENERAL_data_s after;
    BCURVE_init_general(&after);
    BCURVE_ask_general(spline, &after);
    EXPECT_EQ(after.ctypes[0], BCURVE_GENERAL_CTYPE_G2);
    EXPECT_EQ(after.degree, c.record->order - 1);
    EXPECT_EQ(after.periodic, 0);
    EXPECT_EQ(after.dirs[0], d.dirs[0]);
    EXPECT_EQ(after.cvtrs[0], d.cvtrs[0]);
    BCURVE_free_general(&after);
    for (int i = 0; i <= 50; ++i)
        EXPECT_LT(testsupport::Gap(c.At(c.Start() + (c.End() - c.Start()) * i / 50).p, before[i]), 1e-6) << i;

    UPDATE_do_update();
    for (std::size_t i = 1; i + 1 < former.size(); ++i)
        EXPECT_EQ(TAG_ask_pointer_of_tag(former[i]), nullptr) << "former point " << i;
    EXPECT_NE(TAG_ask_pointer_of_tag(former.front()), nullptr);
    EXPECT_NE(TAG_ask_pointer_of_tag(d.dirs[0]), nullptr);

    // Already by poles: nothing changes.
    EXPECT_EQ(BCURVE_change_to_by_pole_spline(spline, SO_update_within_modeling), 0);
    EXPECT_EQ(Points(spline), now);
}

// The conversion of a through-points spline (more poles than points) keeps
// the last point's conditions at the last point and both symmetry flags.
TEST_F(PoleConversion, ChangeToPolesKeepsTheLastPointsConditionsAndTheSymmetry) {
    for (int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        std::vector<GeneralPoint> pts;
        for (int i = 0; i < 5; ++i) pts.push_back({{10.0 * i, 3 * std::sin(0.9 * i), 0.2 * i}});
        pts[4].level = 3;
        pts[4].dir = {1, 0.2, 0};
        pts[4].mag = 12;
        pts[4].cvtr = {-0.002, 0.01, 0};
        pts[4].dcvtr = {0, 0, 0.0005};
        BCURVE_GENERAL_data_s& d = Record(pts, 0);
        const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &d);
        // the flags set on the definition alone (a symmetric model of these
        // points cannot be made): the conversion reads them from there
        d.sflags[0] = flag;
        d.sflags[1] = 1 - flag;
        Parms(spline)->set_parms(&d);
        const int points = testsupport::CountOfType(part, 2);
        ASSERT_EQ(BCURVE_change_to_by_pole_spline(spline, SO_update_within_modeling), 0);
        BCURVE_GENERAL_data_s r;
        BCURVE_init_general(&r);
        BCURVE_ask_general(spline, &r);
        ASSERT_GT(r.num_points, 5);
        // a new point for each interior pole only (the former points go with the next update)
        EXPECT_EQ(testsupport::CountOfType(part, 2), points + r.num_points - 2);
        const int e = r.num_points - 1;
        EXPECT_EQ(r.poss[e], d.poss[4]);
        EXPECT_EQ(r.dirs[e], d.dirs[4]);
        EXPECT_EQ(r.mags[e], d.mags[4]);
        EXPECT_EQ(r.cvtrs[e], d.cvtrs[4]);
        EXPECT_EQ(r.dcvtrs[e], d.dcvtrs[4]);
        EXPECT_EQ(r.ctypes[e], d.ctypes[4]);
        EXPECT_EQ(r.sflags[0], flag);
        EXPECT_EQ(r.sflags[1], 1 - flag);
        BCURVE_free_general(&r);
    }
}

// A closed spline becomes one by poles of its distinct poles (the wrapped copies
// left out, from pole w / 2 on), every one a new point: no end survives, and the
// curve stays where it was, parameter for parameter (the same knots, the same
// poles). Two loops: uneven points in space, and eight points on a circle of
// radius 10 whose chord-length knots are even.
TEST_F(PoleConversion, ChangeToPolesOfAClosedSplineMakesEveryPointAndKeepsTheCurve) {
    std::vector<std::vector<GeneralPoint>> loops(2);
    for (int i = 0; i < 6; ++i) loops[0].push_back({{10 * std::cos(i * 1.0), 7 * std::sin(i * 1.0), 0.5 * i}});
    for (int i = 0; i < 8; ++i) loops[1].push_back({{10 * std::cos(i * M_PI / 4), 10 * std::sin(i * M_PI / 4), 0}});
    for (const std::vector<GeneralPoint>& pts : loops) {
        SCOPED_TRACE(pts.size());
        BCURVE_GENERAL_data_s& d = Record(pts);
        d.periodic = 1;
        const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &d);
        const std::vector<tag_t> former = Points(spline);
        const Curve old(spline);
        ASSERT_EQ(old.record->closure, 1);
        const int w = em0928(old.record->pole_count, old.record->order, old.record->knots);
        ASSERT_GT(w, 0);
        ASSERT_EQ(BCURVE_change_to_by_pole_spline(spline, SO_update_within_modeling), 0);
        EXPECT_EQ(BCURVE_get_spline_method(spline), 1);
        const std::vector<tag_t> now = Points(spline);
        ASSERT_EQ(static_cast<int>(now.size()), old.record->pole_count - w);
        for (std::size_t i = 0; i < now.size(); ++i) {
            EXPECT_EQ(std::find(former.begin(), former.end(), now[i]), former.end()) << i;
            double p[3];
            ES_ask_coordinates_of_point(now[i], p);
            EXPECT_LT(testsupport::Gap({p[0], p[1], p[2]}, old.Pole(static_cast<int>(i) + w / 2)), 1e-9) << i;
        }
        const Curve c(spline);
        EXPECT_EQ(c.record->closure, 1);
        EXPECT_DOUBLE_EQ(c.Start(), old.Start());
        EXPECT_DOUBLE_EQ(c.End(), old.End());
        // The same curve at the same parameters, and still through the defining
        // points of the loop it was fitted to.
        for (int i = 0; i <= 200; ++i) {
            const double t = old.Start() + (old.End() - old.Start()) * i / 200;
            EXPECT_LT(testsupport::Gap(c.At(t).p, old.At(t).p), 1e-9) << t;
        }
        for (const GeneralPoint& g : pts) {
            const double at[3] = {g.at.x, g.at.y, g.at.z};
            EXPECT_LT(testsupport::DistanceToCurve(c.record, at), 1e-7);
        }
    }
    // Replacing the poles by those of another closed curve takes that curve as
    // it is, seam and parameters included.
    const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &Record(loops[1]));
    ASSERT_EQ(BCURVE_change_to_by_pole_spline(spline, SO_update_within_modeling), 0);
    std::vector<testsupport::P4> distinct;
    for (int i = 0; i < 7; ++i) distinct.push_back({6 * std::cos(i * 0.9), 4 * std::sin(i * 0.9), 0.2 * i * i, 1});
    testsupport::Curve shape(testsupport::PeriodicCurve(4, distinct, 2));
    tag_t other = NULL_TAG;
    ASSERT_EQ(k0990c(shape.get(), &other), 0);
    ASSERT_EQ(BCURVE_replace_by_pole_spline(spline, other, nullptr, SO_update_within_modeling), 0);
    const Curve c(spline);
    ASSERT_EQ(c.record->pole_count, shape->pole_count);
    for (int i = 0; i <= 100; ++i) {
        const double t = c.Start() + (c.End() - c.Start()) * i / 100;
        double want[3];
        ASSERT_EQ(ev0900(shape.get(), 0, t, want), 0);
        EXPECT_LT(testsupport::Gap(c.At(t).p, {want[0], want[1], want[2]}), 1e-9) << t;
    }
}

// Replacing with a curve of as many poles and all codes 0 keeps every former
// point where it is (its own position, not the new pole's) and the start's
// conditions; a code of 2 next to the start blocks them; a spline that is not by
// poles is left alone; a curve without evaluator and a spline that is no general
// one fail.
TEST_F(PoleConversion, ReplaceReusesPointsAndInheritsAsTheCodesSay) {
    BCURVE_GENERAL_data_s& d = WaveRecord(1);
    const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &d);
    const std::vector<tag_t> former = Points(spline);
    const tag_t same = PoleCurve(6, {0, 0, 0});
    const std::vector<int> zeros(6, 0);
    ASSERT_EQ(BCURVE_replace_by_pole_spline(spline, same, zeros.data(), SO_update_within_modeling), 0);
    EXPECT_EQ(Points(spline), former);
    BCURVE_GENERAL_data_s r;
    BCURVE_init_general(&r);
    BCURVE_ask_general(spline, &r);
    EXPECT_EQ(r.dirs[0], d.dirs[0]);
    EXPECT_EQ(r.cvtrs[0], d.cvtrs[0]);
    EXPECT_EQ(r.ctypes[0], BCURVE_GENERAL_CTYPE_G2);
    BCURVE_free_general(&r);

    const std::vector<int> blocked{0, 2, 0, 0, 0, 0};
    ASSERT_EQ(BCURVE_replace_by_pole_spline(spline, same, blocked.data(), SO_update_within_modeling), 0);
    BCURVE_init_general(&r);
    BCURVE_ask_general(spline, &r);
    EXPECT_EQ(r.dirs[0], NULL_TAG);
    EXPECT_EQ(r.ctypes[0], 0);
    EXPECT_NE(r.poss[1], former[1]);  // code 2 is not 0: a new point
    BCURVE_free_general(&r);

    BCURVE_GENERAL_data_s& thru = WaveRecord(0);
    const tag_t throughPoints = BCURVE_create_general(SO_update_within_modeling, &thru);
    const std::vector<tag_t> kept = Points(throughPoints);
    EXPECT_EQ(BCURVE_replace_by_pole_spline(throughPoints, same, zeros.data(), SO_update_within_modeling), 0);
    EXPECT_EQ(Points(throughPoints), kept);
    EXPECT_EQ(BCURVE_get_spline_method(throughPoints), 0);

    const std::vector<tag_t> held = Points(spline);
    EXPECT_EQ(BCURVE_replace_by_pole_spline(spline, PointAt({1, 2, 3}), zeros.data(), SO_update_within_modeling), 1);
    // A line has an evaluator but no poles to take.
    const double ends[6] = {0, 0, 0, 40, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    EXPECT_EQ(BCURVE_replace_by_pole_spline(spline, line, zeros.data(), SO_update_within_modeling), 1);
    EXPECT_EQ(Points(spline), held);
    EXPECT_EQ(BCURVE_replace_by_pole_spline(same, same, zeros.data(), SO_update_within_modeling), 1);
    EXPECT_EQ(BCURVE_change_to_by_pole_spline(same, SO_update_within_modeling), 1);
    // A spline of another definition.
    const tag_t other = BCURVE__create(Orvo::BCURVE_thru_points_parmsClassId);
    EXPECT_EQ(BCURVE_replace_by_pole_spline(other, same, zeros.data(), SO_update_within_modeling), 1);
    EXPECT_EQ(BCURVE_change_to_by_pole_spline(other, SO_update_within_modeling), 1);
}

// Each end condition is inherited as far as the codes of the poles next to it
// allow: code 2 at the k-th pole from an end blocks the conditions from the
// direction (k 0, 1), curvature (k 2) or curvature derivative (k 3) on; the
// magnitude needs code 0 at the pole beside the end. Eight points (start codes
// 0..3, end codes 7..4), both ends G3 with a magnitude, one end symmetric,
// replaced by eight poles; and by fewer poles, all codes 0: a direction (with
// its magnitude) needs more than 2 poles, a curvature more than 3, a curvature
// derivative more than 4. The new definition takes the new curve's degree.
TEST_F(PoleConversion, EndConditionsAreInheritedAsFarAsTheCodesNextToThemAllow) {
    struct Case {
        int poles, pole, code;
        // kept: direction, magnitude, curvature, curvature derivative of the start, then of the end
        std::vector<bool> kept;
    } cases[] = {
        {8, 0, 0, {1, 1, 1, 1, 1, 1, 1, 1}}, {8, 0, 2, {0, 0, 0, 0, 1, 1, 1, 1}}, {8, 1, 1, {1, 0, 1, 1, 1, 1, 1, 1}},
        {8, 2, 2, {1, 1, 0, 0, 1, 1, 1, 1}}, {8, 3, 2, {1, 1, 1, 0, 1, 1, 1, 1}}, {8, 7, 2, {1, 1, 1, 1, 0, 0, 0, 0}},
        {8, 6, 2, {1, 1, 1, 1, 0, 0, 0, 0}}, {8, 6, 1, {1, 1, 1, 1, 1, 0, 1, 1}}, {8, 5, 2, {1, 1, 1, 1, 1, 1, 0, 0}},
        {8, 4, 2, {1, 1, 1, 1, 1, 1, 1, 0}}, {2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}, {3, 0, 0, {1, 1, 0, 0, 1, 1, 0, 0}},
        {4, 0, 0, {1, 1, 1, 0, 1, 1, 1, 0}}, {5, 0, 0, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.poles << " poles, code " << c.code << " at pole " << c.pole);
        std::vector<GeneralPoint> pts;
        for (int i = 0; i < 8; ++i) pts.push_back({{8.0 * i, 2 * std::cos(i), double(i)}});
        for (int i : {0, 7}) {
            pts[i].level = 3;
            pts[i].dir = {1, 0, 0};
            pts[i].mag = 2;
            pts[i].cvtr = {0, 0.01, 0};
            pts[i].dcvtr = {0, 0, 0.001};
        }
        BCURVE_GENERAL_data_s& d = Record(pts, 1);
        const int flag = c.pole % 2;  // one end symmetric, the other not
        d.sflags[0] = flag;
        d.sflags[1] = 1 - flag;
        const tag_t spline = Unevaluated(d);
        std::vector<int> codes(8, 0);
        codes[c.pole] = c.code;
        ASSERT_EQ(BCURVE_replace_by_pole_spline(spline, PoleCurve(c.poles, {0, 0, 0}), codes.data(),
                                                SO_update_within_modeling),
                  0);
        BCURVE_GENERAL_data_s r;
        BCURVE_init_general(&r);
        BCURVE_ask_general(spline, &r);
        ASSERT_EQ(r.num_points, c.poles);
        EXPECT_EQ(r.degree, std::min(3, c.poles - 1));
        EXPECT_EQ(r.periodic, 0);
        std::vector<bool> kept;
        for (const auto& [e, f] : {std::pair{0, 0}, std::pair{c.poles - 1, 7}})
            for (tag_t* list : {r.dirs, r.mags, r.cvtrs, r.dcvtrs}) {
                const tag_t former = list == r.dirs ? d.dirs[f] : list == r.mags ? d.mags[f]
                                                                : list == r.cvtrs ? d.cvtrs[f] : d.dcvtrs[f];
                EXPECT_TRUE(list[e] == former || list[e] == NULL_TAG) << e;
                kept.push_back(list[e] == former);
            }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(r.sflags[0], flag);
        EXPECT_EQ(r.sflags[1], 1 - flag);
        BCURVE_free_general(&r);
    }
}

// More new poles than former points (m = 3 < 4 < n = 6): the end tests ask for
// codes m - 1 to m - 4, and the one before the array counts as a code other than
// 2 without being read. The guard before the array holds 2, which would block
// the end's curvature derivative were it read.
TEST_F(PoleConversion, EndCodesBeforeTheArrayAreNotRead) {
    std::vector<GeneralPoint> pts{{{0, 0, 0}}, {{20, 3, 1}}, {{40, 0.6, 5}}};
    pts[2].level = 3;
    pts[2].dir = {1, -0.2, 0.3};
    pts[2].cvtr = {0, 0.01, 0};
    pts[2].dcvtr = {0.001, 0, 0};
    BCURVE_GENERAL_data_s& d = Record(pts, 1);
    // Three poles are too few for a cubic: the definition is stored, not evaluated.
    const tag_t spline = Unevaluated(d);
    const tag_t curve = PoleCurve(6, {0, 0, 0});
    const int guarded[7] = {2, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(BCURVE_replace_by_pole_spline(spline, curve, guarded + 1, SO_update_within_modeling), 0);
    BCURVE_GENERAL_data_s r;
    BCURVE_init_general(&r);
    BCURVE_ask_general(spline, &r);
    ASSERT_EQ(r.num_points, 6);
    EXPECT_EQ(r.poss[0], d.poss[0]);
    EXPECT_EQ(r.poss[5], d.poss[2]);
    EXPECT_EQ(r.dirs[5], d.dirs[2]);
    EXPECT_EQ(r.cvtrs[5], d.cvtrs[2]);
    EXPECT_EQ(r.dcvtrs[5], d.dcvtrs[2]);
    BCURVE_free_general(&r);

    // One former point (m = 1), G1 with a magnitude, far along x: the end's
    // magnitude asks for code m - 2, before the array, which is no code 0 (the
    // guard before the array holds 0, which would let the magnitude through
    // were it read). The start, whose first leg runs back, loses its direction.
    std::vector<GeneralPoint> one{{{100, 0, 0}, 1, {1, 0, 0}, 5}};
    BCURVE_GENERAL_data_s& lone = Record(one, 1);
    const tag_t single = Unevaluated(lone);
    const int zeroBefore[7] = {0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(BCURVE_replace_by_pole_spline(single, PoleCurve(6, {0, 0, 0}), zeroBefore + 1,
                                            SO_update_within_modeling),
              0);
    BCURVE_init_general(&r);
    BCURVE_ask_general(single, &r);
    ASSERT_EQ(r.num_points, 6);
    EXPECT_EQ(r.poss[5], lone.poss[0]);
    EXPECT_EQ(r.dirs[5], lone.dirs[0]);
    EXPECT_EQ(r.mags[5], NULL_TAG);
    EXPECT_EQ(r.dirs[0], NULL_TAG);
    BCURVE_free_general(&r);
}

// A by-pole definition stored without points has none to give: replaced with
// codes all 0, every point is a new one at its pole.
TEST_F(PoleConversion, ReplacingADefinitionWithoutPointsMakesEveryPoint) {
    BCURVE_GENERAL_data_s& d = Record({}, 1);
    const tag_t spline = Unevaluated(d);
    const std::vector<int> zeros(6, 0);
    const tag_t curve = PoleCurve(6, {0, 0, 0});
    ASSERT_EQ(BCURVE_replace_by_pole_spline(spline, curve, zeros.data(), SO_update_within_modeling), 0);
    const std::vector<tag_t> now = Points(spline);
    ASSERT_EQ(now.size(), 6u);
    const Curve poles(curve);
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(now[i], NULL_TAG) << i;
        double p[3];
        ES_ask_coordinates_of_point(now[i], p);
        EXPECT_LT(testsupport::Gap({p[0], p[1], p[2]}, poles.Pole(i)), 1e-12) << i;
    }
}

// An end direction against the new end leg is dropped with that end's
// magnitude, curvature and curvature derivative, and the end's type becomes 0;
// one along its leg stays. The start's direction (+x) points back along the
// first leg of poles running the other way; the end's (G1 with a magnitude)
// points back (+x) or along (-x) the last leg, from the former point 4 (kept,
// at x = 40) to the new last pole (x = -40).
TEST_F(PoleConversion, BackwardEndDirectionsAreDropped) {
    for (double endX : {1.0, -1.0}) {
        SCOPED_TRACE(endX);
        std::vector<GeneralPoint> pts;
        for (int i = 0; i < 6; ++i) pts.push_back({{10.0 * i, 4 * std::sin(0.8 * i), 0.3 * i * i}});
        pts[0].level = 2;
        pts[0].dir = {1, 0.6, 0};
        pts[0].cvtr = {-0.006, 0.01, 0.004};
        pts[5].level = 1;
        pts[5].dir = {endX, 0, 0};
        pts[5].mag = 3;
        BCURVE_GENERAL_data_s& d = Record(pts, 1);
        const tag_t spline = Unevaluated(d);
        std::vector<Point3> poles;
        for (int i = 0; i < 6; ++i) poles.push_back({-8.0 * i, 2 * std::cos(i), 1.0 * i});
        // every point new but point 4, whose code 0 lets the end's magnitude through
        const std::vector<int> codes{1, 1, 1, 1, 0, 1};
        ASSERT_EQ(BCURVE_replace_by_pole_spline(spline, Entity(poles), codes.data(), SO_update_within_modeling), 0);
        BCURVE_GENERAL_data_s r;
        BCURVE_init_general(&r);
        BCURVE_ask_general(spline, &r);
        EXPECT_EQ(r.dirs[0], NULL_TAG);
        EXPECT_EQ(r.cvtrs[0], NULL_TAG);
        EXPECT_EQ(r.ctypes[0], 0);
        const bool back = endX > 0;
        EXPECT_EQ(r.dirs[5], back ? NULL_TAG : d.dirs[5]);
        EXPECT_EQ(r.mags[5], back ? NULL_TAG : d.mags[5]);
        EXPECT_EQ(r.ctypes[5], back ? 0 : BCURVE_GENERAL_CTYPE_G1_MAG);
        BCURVE_free_general(&r);
    }
}

// The references: points and the stored condition entries, an automatic
// direction not inferred yet included as 0, the extension's values and points,
// and the constraint plane.
TEST_F(PoleConversion, AllReferencesIncludeAnEmptyAutomaticEntry) {
    testsupport::TypedEntity<ES_CSYS_TYPE>::Register();
    const double origin[3] = {0, 0, 0}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t plane = NULL_TAG;
    ES_create_csys(origin, axes, &plane);
    BCURVE_GENERAL_data_s& d = WaveRecord(0);
    d.ctypes[3] = BCURVE_GENERAL_CTYPE_AUTO_G1;
    d.constraint_plane = plane;
    d.start_value = EXP_create_system_exp(part, "2");
    d.end_point = PointAt({70, 0, 0});
    const tag_t spline = Unevaluated(d);
    Orvo::BCURVE_tag_set refs;
    Parms(spline)->GetAllReferences(refs);
    EXPECT_EQ(refs.count(NULL_TAG), 1u);
    for (int i = 0; i < d.num_points; ++i) EXPECT_EQ(refs.count(d.poss[i]), 1u);
    for (tag_t t : {d.dirs[0], d.cvtrs[0], plane, OM_ask_object_tag(d.start_value), d.end_point})
        EXPECT_EQ(refs.count(t), 1u) << t;
}

// A former empty entry (an automatic direction not inferred) is no object: the
// conversion that leaves it behind logs nothing for it and goes through.
TEST_F(PoleConversion, ChangeToPolesLeavingAnEmptyEntryBehind) {
    BCURVE_GENERAL_data_s& d = WaveRecord(0);
    const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &d);
    // set on the definition alone, the curve kept
    d.ctypes[3] = BCURVE_GENERAL_CTYPE_AUTO_G1;
    Parms(spline)->set_parms(&d);
    Orvo::BCURVE_tag_set before;
    Parms(spline)->GetAllReferences(before);
    ASSERT_EQ(before.count(NULL_TAG), 1u);
    ASSERT_EQ(BCURVE_change_to_by_pole_spline(spline, SO_update_within_modeling), 0);
    EXPECT_EQ(BCURVE_get_spline_method(spline), 1);
}

// The conversion starts from the record's defaults: an extension and the
// proportional update are not carried over. What the spline referred to and no
// longer needs (the extension's value, the former interior points) is deleted
// by the next update; everything it still refers to lives.
TEST_F(PoleConversion, ChangeToPolesDropsExtensionAndProportionalUpdate) {
    BCURVE_GENERAL_data_s& d = WaveRecord(0);
    d.end_value = EXP_create_system_exp(part, "5");
    d.can_update_proportionally = true;
    const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &d);
    int ends = -1;
    ASSERT_TRUE(Parms(spline)->HasExtension(ends));
    Orvo::BCURVE_tag_set before;
    Parms(spline)->GetAllReferences(before);
    ASSERT_EQ(BCURVE_change_to_by_pole_spline(spline, SO_update_within_modeling), 0);
    EXPECT_FALSE(Parms(spline)->HasExtension(ends));
    EXPECT_FALSE(Parms(spline)->CanUpdateProportionally());

    UPDATE_do_update();
    Orvo::BCURVE_tag_set after;
    Parms(spline)->GetAllReferences(after);
    int dropped = 0;
    for (tag_t t : before) {
        if (t == NULL_TAG || after.count(t)) continue;
        ++dropped;
        EXPECT_EQ(TAG_ask_pointer_of_tag(t), nullptr) << "former reference " << t;
    }
    EXPECT_GT(dropped, 0);
    for (tag_t t : after) {
        if (t != NULL_TAG) {
            EXPECT_NE(TAG_ask_pointer_of_tag(t), nullptr) << "reference " << t;
        }
    }
}

}  // namespace

namespace {

// The extender's parents as a feature sees them: the plain ancestors of its
// smart points, less what the feature itself made.
TEST_F(PoleConversion, ExtenderParentsLeaveOutWhatTheFeatureMade) {
    BCURVE_GENERAL_data_s& d = Record({{{0, 0, 0}}, {{5, 2, 0}}, {{10, 0, 0}}});
    const tag_t spline = Unevaluated(d);
    Orvo::BCURVE_general_parms* parms = Parms(spline);
    const tag_t a = PointAt({-3, 0, 0}), b = PointAt({-1, 0, 0});
    const tag_t ab[2] = {a, b};
    const tag_t between = POINT_create_between_points(part, SO_update_within_modeling, Scalar(0.5), ab);
    ASSERT_TRUE(SO_is_so(between));
    Orvo::OM::Set* found = OM_create_tag_set();
    parms->GetExtenderParents(found, NULL_TAG);
    EXPECT_EQ(found->Size(), 0);  // no extender

    auto* extender = Orvo::ModlCurve::StudioSplineExtenderFactory::Create();
    parms->SetExtender(extender);
    extender->SetStartPoint(between);
    const std::size_t objects = OM_ask_object_count();
    parms->GetExtenderParents(found, NULL_TAG);
    EXPECT_EQ(OM_ask_object_count(), objects);  // the working set is deleted
    EXPECT_TRUE(found->Contains(a));
    EXPECT_TRUE(found->Contains(b));
    EXPECT_FALSE(found->Contains(between));

    const tag_t record = FREC_create(part, 1);
    Orvo::OM::Object* r = TAG_ask_pointer_of_tag(record);
    OM_set_array_length(r, Orvo::FEATURE_RECORD::outputsAttId, 1);
    OM_set_tag_elem(r, Orvo::FEATURE_RECORD::outputsAttId, 0, a);
    Orvo::OM::Set* seen = OM_create_tag_set();
    parms->GetExtenderParents(seen, record);
    EXPECT_FALSE(seen->Contains(a));
    EXPECT_TRUE(seen->Contains(b));
    parms->GetExtenderParents(nullptr, NULL_TAG);  // no set: nothing to fill

    // The end point's parents too; a plain point has none.
    const tag_t c = PointAt({-5, 0, 0}), e = PointAt({-7, 0, 0});
    const tag_t ce[2] = {c, e};
    extender->SetStartPoint(PointAt({-2, 0, 0}));
    extender->SetEndPoint(POINT_create_between_points(part, SO_update_within_modeling, Scalar(0.5), ce));
    Orvo::OM::Set* ends = OM_create_tag_set();
    parms->GetExtenderParents(ends, NULL_TAG);
    EXPECT_TRUE(ends->Contains(c));
    EXPECT_TRUE(ends->Contains(e));
    EXPECT_FALSE(ends->Contains(a));
    EXPECT_FALSE(ends->Contains(extender->GetStartPoint()));
    OM_delete_object(found);
    OM_delete_object(seen);
    OM_delete_object(ends);
}

}  // namespace

namespace {

// The expressions a spline is edited by, each once under its first name: the
// point's parameters (which its direction shares), the direction's section
// angle, the magnitude, a point on a curve's parameter and its direction's own,
// then the extension (none without an extender); plain points and a curvature
// give none.
TEST_F(PoleConversion, ExpressionsAreListedOnceUnderTheirFirstNames) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    const tag_t onFace = POINT_create_on_surface(part, SO_update_within_modeling, face, Scalar(0.5), Scalar(0.5));
    POINT_on_surface_create_expressions(onFace, SO_update_within_modeling);
    tag_t uv[2], surface = NULL_TAG;
    POINT_ask_surface_parms(onFace, &surface, &uv[0], &uv[1]);
    auto expressionScalar = [&](const char* formula, int dimensionality) {
        return SCALAR_create_exp(part, SO_update_within_modeling, EXP_create_system_exp_tag(part, formula),
                                 dimensionality);
    };
    const tag_t angle = expressionScalar("30", 5);
    const tag_t direction = DIRR_create_on_surf(part, SO_update_within_modeling, face, uv, false, DIRR_ON_SURF_SECTION,
                                                angle, false);
    const tag_t magnitude = expressionScalar("4", 0);

    const double ends[6] = {10, 0, 0, 20, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const tag_t along = expressionScalar("0.25", 0), turn = expressionScalar("0.75", 0);
    const tag_t onCurve = POINT_create_on_curve(part, SO_update_within_modeling, line, along, false);
    const tag_t tangent = DIRR_create_on_curve(part, SO_update_within_modeling, line, turn, DIRR_ON_CURVE_TANGENT,
                                               false);

    BCURVE_GENERAL_data_s& d = Record({{{0, 0, 0}}, {{5, 2, 0}}, {{10, 0, 0}}});
    d.poss[1] = onFace;
    d.dirs[1] = direction;
    d.mags[1] = magnitude;
    d.cvtrs[1] = Offset({0, 0.1, 0});
    d.ctypes[1] = 4;  // G2 with a magnitude
    d.poss[2] = onCurve;
    d.dirs[2] = tangent;
    d.ctypes[2] = 1;  // G1
    // The first point's direction is the face's normal at parameters of its own.
    const tag_t own[2] = {expressionScalar("0.3", 0), expressionScalar("0.6", 0)};
    d.dirs[0] = DIRR_create_on_surf(part, SO_update_within_modeling, face, own, false, DIRR_ON_SURF_NORMAL,
                                    NULL_TAG, false);
    d.ctypes[0] = 1;
    const tag_t spline = Unevaluated(d);
    Orvo::BCURVE_general_parms* parms = Parms(spline);
    auto* extender = Orvo::ModlCurve::StudioSplineExtenderFactory::Create();
    parms->SetExtender(extender);
    const tag_t start = EXP_create_system_exp_tag(part, "2");
    extender->SetStartValue(start);

    std::vector<Orvo::EXP_expression*> expressions = {nullptr};
    std::vector<std::string> names = {"stale"};
    parms->GetExpressions(expressions, names);
    tag_t pointExps[2];
    POINT_ask_uv_param_exp(onFace, pointExps);
    auto tagOf = [](const Orvo::EXP_expression* e) { return OM_ask_object_tag(e); };
    std::vector<std::string> expected = {"Point 1: Tangent U Parameter",  "Point 1: Tangent V Parameter",
                                         "Point 2: U Parameter",          "Point 2: V Parameter",
                                         "Point 2: Tangent Section Angle", "Point 2: Tangent Magnitude",
                                         "Point 3: U Parameter",          "Point 3: Tangent U Parameter",
                                         "Start Extension"};
    ASSERT_EQ(names, expected);
    const std::vector<tag_t> want = {SCALAR_ask_exp(own[0]),   SCALAR_ask_exp(own[1]),    pointExps[0],
                                     pointExps[1],             SCALAR_ask_exp(angle),     SCALAR_ask_exp(magnitude),
                                     SCALAR_ask_exp(along),    SCALAR_ask_exp(turn),      start};
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(tagOf(expressions[k]), want[k]) << names[k];

    OM_delete_object(extender);
    ASSERT_EQ(parms->GetExtender(), nullptr);
    parms->GetExpressions(expressions, names);
    expected.pop_back();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(expressions.size(), expected.size());
}

}  // namespace
