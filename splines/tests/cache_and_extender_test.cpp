// The reference cache of a general spline (points cached, set, transformed) and
// the studio spline extender on a straight spline of length 10 along x: lengths
// added or cut at either end, symmetric extensions, extension up to points (and
// to the corner of a polyline), and the refusals of a vanishing result.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "calculus/evaluator.h"
#include "core/es_point.h"
#include "core/entity_types.h"
#include "docu/errors.h"
#include "docu/exp.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "numera/tol.h"
#include "numera/wcs.h"
#include "solidshape/trcrv.h"
#include "splines/BCURVE.h"
#include "splines/ModlCurve_SplineCache.h"
#include "splines/ModlCurve_StudioSplineExtender.h"
#include "splines/bcurve.h"
#include "splines/spline_errors.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/records.h"
#include "testsupport/splines.h"

using Orvo::Math::Point3;
using Orvo::ModlCurve::SplineCache;
using Orvo::ModlCurve::StudioSplineExtender;

namespace {

class Extension : public testsupport::CurvePartTest {
protected:
    static void SetUpTestSuite() { testsupport::StartSplines(); }

    tag_t Point(double x, double y = 0) {
        tag_t t = NULL_TAG;
        const double p[3] = {x, y, 0};
        ES_create_point_in_part(part, p, &t);
        return t;
    }
    // A cubic along x from 0 to 10 with evenly spaced poles: straight, and its
    // parameter runs with its length.
    tag_t Straight() {
        const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
        const double poles[16] = {0, 0, 0, 1, 10.0 / 3, 0, 0, 1, 20.0 / 3, 0, 0, 1, 10, 0, 0, 1};
        tag_t curve = NULL_TAG;
        EXPECT_EQ(es0900(4, 4, 0, knots, poles, &curve), 0);
        return curve;
    }
    tag_t Value(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", v);
        return EXP_create_system_exp_tag(part, text);
    }
    StudioSplineExtender* Extender(tag_t spline, tag_t startValue, tag_t endValue, bool symmetric = false) {
        auto* e = Orvo::ModlCurve::StudioSplineExtenderFactory::Create();
        e->SetSpline(spline);
        e->SetStartValue(startValue);
        e->SetEndValue(endValue);
        e->SetIsSymmetric(symmetric);
        return e;
    }
    // The point entities of the part, in the order they were made.
    std::vector<tag_t> Points() {
        std::vector<tag_t> all;
        tag_t state = NULL_TAG;
        RM_cycle_entities_by_type(part, ES_POINT_TYPE, &state);
        while (tag_t t = RM_next_entity_of_type(part, ES_POINT_TYPE, &state)) all.push_back(t);
        return all;
    }
    // x of the curve's start and end.
    static std::pair<double, double> Ends(tag_t curve) {
        testsupport::Evaluator e(evcrvu(curve));
        double range[2], a[3], b[3];
        evcrvp(e.get(), range);
        evcrve(e.get(), 0, range[0], a);
        evcrve(e.get(), 0, range[1], b);
        EXPECT_NEAR(a[1], 0.0, 1e-9);
        EXPECT_NEAR(b[1], 0.0, 1e-9);
        return {a[0], b[0]};
    }
};

TEST_F(Extension, ReferenceCacheOfPoints) {
    const tag_t spline = BCURVE__create(Orvo::BCURVE_general_parmsClassId);
    auto* parms = static_cast<Orvo::BCURVE_general_parms*>(SO_ask_parms(spline));
    for (double x : {1.0, 2.0, 3.0}) parms->SetNthPoss(parms->GetNumberOfPoss(), Point(x, 1));
    SplineCache* cache = Orvo::ModlCurve::SplineCacheFactory::Create();
    cache->CachePoints(parms);
    EXPECT_EQ(cache->GetNumberOfPointElements(), 9);
    EXPECT_EQ(cache->GetNumberOfPoints(), 3);
    std::vector<Point3> points{{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    cache->GetPoints(points);  // emptied first, then every cached point in order
    ASSERT_EQ(points.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(points[k].x, k + 1.0);
        EXPECT_EQ(points[k].y, 1.0);
        EXPECT_EQ(points[k].z, 0.0);
    }
    // Fewer points overwrite the first ones and leave the rest.
    cache->SetPoints({{7, 7, 7}});
    cache->GetPoints(points);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].x, 7.0);
    EXPECT_EQ(points[2].x, 3.0);
    const double shift[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    cache->Transform(shift);
    cache->GetPoints(points);
    EXPECT_EQ(points[1].x, 12.0);
    EXPECT_EQ(points[1].y, 1.0);
    cache->CachePoints(parms);  // exactly 3 per point again
    EXPECT_EQ(cache->GetNumberOfPointElements(), 9);
    OM_delete_object(cache);
}

TEST_F(Extension, CanExtend) {
    const tag_t curve = Straight();
    EXPECT_FALSE(Extender(NULL_TAG, Value(1), NULL_TAG)->CanExtend());
    EXPECT_FALSE(Extender(curve, NULL_TAG, NULL_TAG)->CanExtend());
    EXPECT_FALSE(Extender(curve, Value(0), Value(0))->CanExtend());
    // Values of magnitude at most 1e-10 count as none.
    EXPECT_FALSE(Extender(curve, Value(1e-10), Value(-1e-10))->CanExtend());
    EXPECT_TRUE(Extender(curve, Value(1e-10), Value(1e-9))->CanExtend());
    EXPECT_TRUE(Extender(curve, Value(0), NULL_TAG)->CanExtend());
    // Only both values set and both of magnitude at most 1e-10 count as nothing.
    EXPECT_TRUE(Extender(curve, NULL_TAG, Value(0))->CanExtend());
    EXPECT_TRUE(Extender(curve, Value(-1), Value(0))->CanExtend());
    EXPECT_TRUE(Extender(curve, Value(0), Value(-1))->CanExtend());
    StudioSplineExtender* e = Extender(curve, Value(0), NULL_TAG);
    e->Extend();  // a start value of 0 keeps the length
    EXPECT_NEAR(TRCRV_length(curve), 10.0, 1e-9);
    e->SetEndPoint(Point(3));
    e->SetEndValue(Value(2));
    e->ResetEndReferencesIfSymmetric();  // not symmetric: both stay
    EXPECT_NE(e->GetEndPoint(), NULL_TAG);
    EXPECT_NE(e->GetEndValue(), NULL_TAG);
    e->SetIsSymmetric(true);
    e->ResetEndReferencesIfSymmetric();
    EXPECT_EQ(e->GetEndPoint(), NULL_TAG);
    EXPECT_EQ(e->GetEndValue(), NULL_TAG);
}

TEST_F(Extension, ByValues) {
    struct Case {
        const char* what;
        double start, end;
        bool hasEnd, symmetric;
        double x0, x1;
    } const cases[] = {
        {"start cut by 2 (no rough extension)", -2, 0, false, false, 2, 10},
        {"start lengthened by 3", 3, 0, false, false, -3, 10},
        {"end lengthened by 4 and start cut by 1", -1, 4, true, false, 1, 14},
        {"symmetric: both ends by 2.5", 2.5, 0, false, true, -2.5, 12.5},
        {"symmetric by 0: nothing", 0, 0, false, true, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t curve = Straight();
        StudioSplineExtender* e = Extender(curve, Value(c.start), c.hasEnd ? Value(c.end) : NULL_TAG, c.symmetric);
        const std::size_t points = Points().size();
        try {
            e->Extend();
        } catch (const Orvo::Error::Severe& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        // A lengthening extends roughly through a temporary point; a cut does not.
        const bool lengthens = c.start > 0 || c.end > 0;
        EXPECT_EQ(Points().size(), points + (lengthens ? (c.symmetric ? 2 : 1) : 0));
        const auto [x0, x1] = Ends(curve);
        EXPECT_NEAR(x0, c.x0, 1e-7);
        EXPECT_NEAR(x1, c.x1, 1e-7);
        EXPECT_NEAR(TRCRV_length(curve), c.x1 - c.x0, 1e-7);
    }
    // A lengthening goes roughly through a temporary point beyond the target, by
    // the library's extension margin, which is put to sleep and deleted with
    // the update.
    {
        const size_t before = Points().size();
        Extender(Straight(), NULL_TAG, Value(3))->Extend();
        const std::vector<tag_t> after = Points();
        ASSERT_EQ(after.size(), before + 1);
        EXPECT_TRUE(RM_ask_sleep_state(after.back()));
        EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(after.back()));
        double p[3];
        ES_ask_coordinates_of_point(after.back(), p);
        EXPECT_NEAR(p[0], 13 + ACOM_ask_real(Orvo::Numera::Acom::kExtensionMarginReal), 1e-9);
        EXPECT_NEAR(p[1], 0.0, 1e-12);
    }
    // What would vanish, or end shorter than the tolerances, is refused before
    // anything is cut.
    const tag_t vanishing = Straight();
    EXPECT_EQ(testsupport::CodeOf([&] { Extender(vanishing, Value(-6), Value(-5))->Extend(); }), kExtensionErrorCode);
    EXPECT_NEAR(TRCRV_length(vanishing), 10.0, 1e-9);
    StudioSplineExtender* tolerant = Extender(Straight(), Value(-4), Value(-5));
    tolerant->SetDistanceTolerance(2);
    EXPECT_EQ(testsupport::CodeOf([&] { tolerant->Extend(); }), kExtensionErrorCode);
}

TEST_F(Extension, UpToPoints) {
    const tag_t curve = Straight();
    StudioSplineExtender* e = Extender(curve, NULL_TAG, NULL_TAG);
    e->SetStartPoint(Point(-4));
    e->SetEndPoint(Point(7));  // on the curve: cut back to it
    const std::size_t points = Points().size();
    e->Extend();
    auto [x0, x1] = Ends(curve);
    EXPECT_NEAR(x0, -4.0, 1e-7);
    EXPECT_NEAR(x1, 7.0, 1e-7);
    EXPECT_EQ(Points().size(), points);  // the target itself gives the box: no temporary point

    // Symmetric, with a start point beyond the end, which the start cannot reach
    // (its error is absorbed): the end goes to the point, and the start then gains
    // what the end gained.
    const tag_t other = Straight();
    StudioSplineExtender* s = Extender(other, NULL_TAG, NULL_TAG, true);
    s->SetStartPoint(Point(15));
    s->Extend();
    std::tie(x0, x1) = Ends(other);
    EXPECT_NEAR(x1, 15.0, 1e-7);
    EXPECT_NEAR(x0, -5.0, 1e-7);

    // Symmetric, with a start point the start reaches: the end gains (or, for a
    // point inside the curve, loses) what the start gained.
    for (const auto& [at, want0, want1] : {std::tuple{-4.0, -4.0, 14.0}, std::tuple{3.0, 3.0, 7.0}}) {
        SCOPED_TRACE(at);
        const tag_t reached = Straight();
        StudioSplineExtender* r = Extender(reached, NULL_TAG, NULL_TAG, true);
        r->SetStartPoint(Point(at));
        r->Extend();
        std::tie(x0, x1) = Ends(reached);
        EXPECT_NEAR(x0, want0, 1e-7);
        EXPECT_NEAR(x1, want1, 1e-7);
    }

    // Only the start's own extension error is absorbed: a start "point" that is
    // an expression, no entity, is refused as such.
    StudioSplineExtender* wrong = Extender(Straight(), NULL_TAG, NULL_TAG);
    wrong->SetStartPoint(Value(1));
    EXPECT_EQ(testsupport::CodeOf([&] { wrong->Extend(); }), DOCU_ERR_NOT_ENTITY);

    // Ends sent to 4 and 5 leave a length of 1: refused under a distance
    // tolerance of 2, or a length tolerance of 2.
    struct Tolerances {
        double distance, length;
        bool refused;
    } const tolerances[] = {{0, 0, false}, {2, 0, true}, {0, 2, true}};
    for (const Tolerances& t : tolerances) {
        SCOPED_TRACE(t.distance + 10 * t.length);
        const tag_t shortened = Straight();
        StudioSplineExtender* x = Extender(shortened, NULL_TAG, NULL_TAG);
        x->SetStartPoint(Point(4));
        x->SetEndPoint(Point(5));
        x->SetDistanceTolerance(t.distance);
        if (t.length > 0) EQ_set_length_tolerance(t.length);
        const int code = testsupport::CodeOf([&] { x->Extend(); });
        EQ_reset_tolerances();
        EXPECT_EQ(code, t.refused ? kExtensionErrorCode : 0);
    }

    // A polyline (0,0)-(10,0)-(10,10) with its end sent to a point outside its
    // corner: the corner is the nearest point, and the end is cut back to it.
    const double knots[5] = {0, 0, 0.5, 1, 1};
    const double poles[12] = {0, 0, 0, 1, 10, 0, 0, 1, 10, 10, 0, 1};
    tag_t polyline = NULL_TAG;
    ASSERT_EQ(es0900(2, 3, 0, knots, poles, &polyline), 0);
    StudioSplineExtender* c = Extender(polyline, NULL_TAG, NULL_TAG);
    c->SetEndPoint(Point(11, -1));
    c->Extend();
    std::tie(x0, x1) = Ends(polyline);
    EXPECT_NEAR(x0, 0.0, 1e-7);
    EXPECT_NEAR(x1, 10.0, 1e-7);
    EXPECT_NEAR(TRCRV_length(polyline), 10.0, 1e-7);
}

}  // namespace
