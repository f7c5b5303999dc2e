// A B-curve extended to an entity, straight or along its end circle: which end,
// where the curve ends, the shape kept on the old range, the statuses of the
// failures with the curve unchanged, no entity left behind on any path, and the
// meeting chosen in the interactive drafting environment.
#include <gtest/gtest.h>

#include <utility>

#include <cmath>
#include <string>
#include <vector>

#include "calculus/evaluator.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "curves/curve_extension.h"
#include "docu/es.h"
#include "docutools/bcurve_entities.h"
#include "bedrock/memory.h"
#include "numera/numbered.h"
#include "numera/vector.h"
#include "numera/wcs.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/memory.h"
#include "testsupport/records.h"
#include "toolbox/rtenv.h"

namespace {

using Orvo::Math::Point3;

constexpr double kOnPlane = 1e-9;

struct Outcome {
    int status = -1;
    double point[3] = {0, 0, 0};
    double end = -1.0;
    double on_entity = 0.0;
};

class CurveExtension : public testsupport::LibraryPartTest {
protected:
    // A cubic B-curve of the poles over knots 0 0 0 0 1 1 1 1.
    tag_t Cubic(const std::vector<Point3>& poles) {
        testsupport::Curve record(testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, poles));
        tag_t curve = NULL_TAG;
        EXPECT_EQ(k0990c(record.get(), &curve), 0);
        return curve;
    }
    // A bent cubic from (0, 0) to (10, 0) bulging towards +y.
    tag_t Bent() { return Cubic({{0, 0, 0}, {3, 3, 0}, {7, 3, 0}, {10, 0, 0}}); }
    tag_t Plane(double x, double y, double z, const double normal[3]) {
        double matrix[9];
        h099(normal, matrix);
        const double origin[3] = {x, y, z};
        tag_t plane = NULL_TAG;
        ES_create_plane(origin, matrix, &plane);
        return plane;
    }
    Outcome Extend(tag_t curve, tag_t entity, const double reference[3], double parameter, int pick, int method) {
        Outcome o;
        curve_int_ext(&curve, &entity, reference, parameter, pick, method, &o.status, o.point, &o.end, &o.on_entity);
        return o;
    }
    // The curve's sample points over its range.
    static std::vector<Point3> Samples(tag_t curve, int n = 33) {
        testsupport::Evaluator e(evcrvu(curve));
        double range[2];
        evcrvp(e.get(), range);
        std::vector<Point3> out;
        for (int i = 0; i <= n; ++i) {
            double p[3];
            evcrve(e.get(), 0, range[0] + (range[1] - range[0]) * i / n, p);
            out.push_back({p[0], p[1], p[2]});
        }
        return out;
    }
    static std::vector<double> Ends(tag_t curve) {
        testsupport::Evaluator e(evcrvu(curve));
        double range[2], a[3], b[3];
        evcrvp(e.get(), range);
        evcrve(e.get(), 0, range[0], a);
        evcrve(e.get(), 0, range[1], b);
        return {a[0], a[1], a[2], b[0], b[1], b[2]};
    }
    // Largest distance of the old samples from the curve now.
    static double Deviation(tag_t curve, const std::vector<Point3>& old) {
        testsupport::Evaluator e(evcrvu(curve));
        double worst = 0.0;
        for (const Point3& p : old) {
            double t, q[3];
            EVC_ask_closest_point(e.get(), &p.x, &t, q);
            worst = std::max(worst, Orvo::Math::Distance(&p.x, q));
        }
        return worst;
    }
    int Temporaries() {
        return testsupport::CountOfType(part, 3) + testsupport::CountOfType(part, 5) +
               testsupport::CountOfType(part, ES_MATRIX_TYPE);
    }
    static constexpr double kAlongX[3] = {1, 0, 0};

    void TearDown() override {
        RestoreBatchEnvironment();
        LibraryPartTest::TearDown();
    }
    // A quarter of the unit circle, rational quadratic, from (1, 0) to (0, 1).
    tag_t QuarterCircle() {
        const double w = std::sqrt(0.5);
        testsupport::Curve record(
            testsupport::MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{1, 0, 0, 1}, {1, 1, 0, w}, {0, 1, 0, 1}}));
        tag_t curve = NULL_TAG;
        EXPECT_EQ(k0990c(record.get(), &curve), 0);
        return curve;
    }
};

// Straight and circular, at either end (chosen by the parameter against the middle
// of the range, or by the reference point with the pick flag): the curve ends on
// the plane, keeps its shape elsewhere, and nothing made on the way is left.
TEST_F(CurveExtension, ExtendsToAPlaneAtTheChosenEnd) {
    struct Case {
        const char* name;
        int method;
        double parameter;
        int pick;
        double plane_x;      // the plane x = plane_x lies beyond the end extended
        double end;          // expected end parameter output
        double reference_x;  // the point given with the call, (reference_x, 0, 0)
    };
    // Without the pick flag the parameter chooses the end wherever the point lies.
    const Case cases[] = {
        {"straight end", CURVE_EXT_STRAIGHT, 0.9, 0, 11.0, 1.0, 11.0},
        {"straight start", CURVE_EXT_STRAIGHT, 0.2, 0, -1.0, 0.0, -1.0},
        {"straight by pick", CURVE_EXT_STRAIGHT, 0.9, 1, -1.0, 0.0, -0.5},
        {"circular end", CURVE_EXT_CIRCULAR, 0.9, 0, 10.5, 1.0, 10.5},
        {"circular start", CURVE_EXT_CIRCULAR, 0.1, 0, -0.5, 0.0, -0.5},
        {"straight end, point at the start", CURVE_EXT_STRAIGHT, 0.9, 0, 11.0, 1.0, -0.5},
        {"circular start, point at the end", CURVE_EXT_CIRCULAR, 0.1, 0, -0.5, 0.0, 10.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tag_t curve = Bent();
        const tag_t plane = Plane(c.plane_x, 0, 0, kAlongX);
        const std::vector<Point3> old = Samples(curve);
        const int before = Temporaries();
        const double reference[3] = {c.reference_x, 0, 0};
        const Outcome o = Extend(curve, plane, reference, c.parameter, c.pick, c.method);
        ASSERT_EQ(o.status, CURVE_EXT_DONE);
        EXPECT_EQ(o.end, c.end);
        EXPECT_NEAR(o.point[0], c.plane_x, kOnPlane);
        const std::vector<double> ends = Ends(curve);
        EXPECT_NEAR(ends[c.end == 0.0 ? 0 : 3], c.plane_x, kOnPlane) << "the curve ends on the plane";
        EXPECT_LT(Deviation(curve, old), 1e-9) << "the old shape is kept";
        EXPECT_EQ(Temporaries(), before) << "the line, arc and matrix are gone";
    }
}

// A point entity ahead of the end: with the pick flag the end nearer the point
// itself is extended (the point given with the call lies near the start), and
// the curve ends on the point.
TEST_F(CurveExtension, ExtendsToAPointEntityChosenByItsOwnPosition) {
    const tag_t curve = Bent();
    const double at[3] = {12, -2, 0};  // on the end tangent (1, -1) from (10, 0)
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, at, &point);
    const double far_from_it[3] = {-5, 0, 0};
    const Outcome o = Extend(curve, point, far_from_it, 0.1, 1, CURVE_EXT_STRAIGHT);
    ASSERT_EQ(o.status, CURVE_EXT_DONE);
    EXPECT_EQ(o.end, 1.0);
    const std::vector<double> ends = Ends(curve);
    EXPECT_NEAR(ends[3], 12, 1e-9);
    EXPECT_NEAR(ends[4], -2, 1e-9);
    EXPECT_NEAR(ends[0], 0, 1e-12);
}

// Without an entity the end nearer the caller's point is extended (whatever the
// parameter says) until it meets the point itself.
TEST_F(CurveExtension, WithoutAnEntityTheNearerEndRunsToTheCallersPoint) {
    const tag_t curve = Bent();
    const double at[3] = {12, -2, 0};  // on the end tangent (1, -1) from (10, 0)
    const Outcome o = Extend(curve, NULL_TAG, at, 0.1, 0, CURVE_EXT_STRAIGHT);
    ASSERT_EQ(o.status, CURVE_EXT_DONE);
    EXPECT_EQ(o.end, 1.0);
    const std::vector<double> ends = Ends(curve);
    EXPECT_NEAR(ends[3], 12, 1e-9);
    EXPECT_NEAR(ends[4], -2, 1e-9);
    EXPECT_NEAR(ends[0], 0, 1e-12) << "the start stays";
}

// The circular extension runs on along the end circle: the new end lies on the
// circle of curvature at the old end, which OpenCASCADE-free closed forms give for
// a circular arc exactly represented as a rational quadratic.
TEST_F(CurveExtension, CircularExtensionFollowsTheEndCircle) {
    const tag_t curve = QuarterCircle();
    const double down[3] = {0, 1, 0};
    const tag_t plane = Plane(0, -0.5, 0, down);  // y = -0.5, beyond the start at (1, 0)
    const double reference[3] = {1, -0.5, 0};
    const Outcome o = Extend(curve, plane, reference, 0.1, 0, CURVE_EXT_CIRCULAR);
    ASSERT_EQ(o.status, CURVE_EXT_DONE);
    EXPECT_NEAR(o.point[1], -0.5, kOnPlane);
    EXPECT_NEAR(std::hypot(o.point[0], o.point[1]), 1.0, 1e-9) << "on the unit circle";
    EXPECT_NEAR(o.point[0], std::sqrt(0.75), 1e-9);
}

// In the interactive drafting environment the end point is taken from work into
// absolute coordinates before it chooses among the meetings (the nearest wins),
// and the intersection is asked with its first flag 0, which there searches a
// curve entity for the first meeting along the extension. The start (1, 0) of a
// quarter of the unit circle is extended along the circle (its arc runs from
// 150 to 270 degrees, ending at the start), which meets y = -0.9 at
// x = sqrt(0.19), nearer the start, and x = -sqrt(0.19), first along the arc.
// In batch the nearer is taken; with the work origin at (-2, 0, 0) the start
// stands for (-1, 0) in the drafting environment, and the far one is; a line
// entity there gives the first along the arc whatever the work origin. Likewise
// straight: the start's tangent segment, from (1, -sqrt 2) up to the start, crosses
// the circle about (1, -0.7) of radius 0.5 at y = -0.2, nearer the start, and at
// y = -1.2, first along the segment.
TEST_F(CurveExtension, TheDraftingEnvironmentTakesTheEndIntoAbsoluteCoordinates) {
    const MTX3_s identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const double down[3] = {0, 1, 0};
    const double x = std::sqrt(1 - 0.81);
    enum Entity { kPlane, kLine, kCircle };  // y = -0.9 (plane or line), or the circle
    const struct {
        Entity entity;
        int method;
        int env;
        double workX;  // the work origin's x
        double meeting[2];
        int pick = 0;  // with the pick flag the meeting nearer the point given wins
    } rows[] = {
        {kPlane, CURVE_EXT_CIRCULAR, RTENV_BATCH, -2, {x, -0.9}},
        {kPlane, CURVE_EXT_CIRCULAR, RTENV_INTERACTIVE_DRAFTING, -2, {-x, -0.9}},
        {kPlane, CURVE_EXT_CIRCULAR, RTENV_INTERACTIVE_DRAFTING, 0, {x, -0.9}},
        {kLine, CURVE_EXT_CIRCULAR, RTENV_BATCH, 0, {x, -0.9}},
        {kLine, CURVE_EXT_CIRCULAR, RTENV_INTERACTIVE_DRAFTING, 0, {-x, -0.9}},
        {kCircle, CURVE_EXT_STRAIGHT, RTENV_BATCH, 0, {1, -0.2}},
        {kCircle, CURVE_EXT_STRAIGHT, RTENV_INTERACTIVE_DRAFTING, 0, {1, -1.2}},
        {kCircle, CURVE_EXT_STRAIGHT, RTENV_BATCH, 0, {1, -1.2}, 1},
    };
    for (const auto& [kind, method, env, workX, meeting, pick] : rows) {
        SCOPED_TRACE("entity " + std::to_string(kind) + ", method " + std::to_string(method) + ", environment " +
                     std::to_string(env) + ", work origin x " + std::to_string(workX));
        const double workOrigin[3] = {workX, 0, 0};
        WCS_set(workOrigin, &identity, 0);
        RTENV_set_env(env);
        const tag_t curve = QuarterCircle();
        tag_t entity = NULL_TAG;
        if (kind == kPlane) {
            entity = Plane(0, -0.9, 0, down);
        } else if (kind == kLine) {
            const double ends[6] = {-2, -0.9, 0, 2, -0.9, 0};
            ES_create_line_in_part(part, ends, &entity);
        } else {
            const double circle[6] = {0, 2 * M_PI, 1, -0.7, 0, 0.5};
            ES_create_arc_in_part(part, circle, NULL_TAG, &entity);
        }
        // Picked, the point given lies at the far meeting, nearer the start than the end.
        const double reference[3] = {pick ? meeting[0] : 0, pick ? meeting[1] : 0, 0};
        const Outcome o = Extend(curve, entity, reference, 0.1, pick, method);
        ASSERT_EQ(o.status, CURVE_EXT_DONE);
        EXPECT_EQ(o.end, 0.0);
        EXPECT_NEAR(o.point[0], meeting[0], 1e-9);
        EXPECT_NEAR(o.point[1], meeting[1], 1e-9);
        if (kind != kPlane) {  // the entity's own parameter of the meeting
            testsupport::Evaluator e(evcrvu(entity));
            double at[3];
            ASSERT_EQ(evcrve(e.get(), 0, o.on_entity, at), 0);
            EXPECT_NEAR(at[0], meeting[0], 1e-9);
            EXPECT_NEAR(at[1], meeting[1], 1e-9);
        }
        const std::vector<double> ends = Ends(curve);
        EXPECT_NEAR(ends[0], meeting[0], 1e-9) << "the curve starts at the meeting";
        EXPECT_NEAR(ends[1], meeting[1], 1e-9);
    }
}

// Failures leave the curve, the outputs and the part as they were: an end without curvature for
// the circular method; a plane behind the end (the meeting would fold back over
// the curve); a plane along the end tangent or out of the end circle's reach (no
// meeting); a meeting at the end itself; a curve that is no B-curve.
TEST_F(CurveExtension, FailuresChangeNothing) {
    const tag_t straight = Cubic({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    const tag_t bent = Bent();
    const double alongY[3] = {0, 1, 0};
    tag_t line = NULL_TAG;
    const double ends[6] = {0, 0, 0, 1, 1, 0};
    ES_create_line_in_part(part, ends, &line);
    struct Case {
        const char* name;
        tag_t curve;
        tag_t plane;
        int method;
        double parameter = 0.9;  // the end, or (0.1) the start
    };
    const Case cases[] = {
        {"no curvature", straight, Plane(5, 0, 0, kAlongX), CURVE_EXT_CIRCULAR},
        {"plane behind the end", bent, Plane(9, 0, 0, kAlongX), CURVE_EXT_STRAIGHT},
        {"plane along the tangent", straight, Plane(0, 0, 0, alongY), CURVE_EXT_STRAIGHT},
        {"start circle short of the plane", bent, Plane(-100, 0, 0, kAlongX), CURVE_EXT_CIRCULAR, 0.1},
        {"straight, meeting at the end", bent, Plane(10, 0, 0, kAlongX), CURVE_EXT_STRAIGHT},
        {"circular, meeting at the end", bent, Plane(10, 0, 0, kAlongX), CURVE_EXT_CIRCULAR},
        {"circular, meeting at the start", bent, Plane(0, 0, 0, kAlongX), CURVE_EXT_CIRCULAR, 0.1},
        {"not a B-curve", line, Plane(5, 0, 0, kAlongX), CURVE_EXT_STRAIGHT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Point3> old = Samples(c.curve);
        const int before = Temporaries();
        const double reference[3] = {0, 0, 0};
        const Outcome o = Extend(c.curve, c.plane, reference, c.parameter, 0, c.method);
        EXPECT_EQ(o.status, CURVE_EXT_NOT_POSSIBLE);
        // The outputs stay as given (the plane behind the end is met, yet not taken).
        const Outcome given;
        EXPECT_EQ(std::vector<double>(o.point, o.point + 3), std::vector<double>(given.point, given.point + 3));
        EXPECT_EQ(o.end, given.end);
        EXPECT_EQ(o.on_entity, given.on_entity);
        const std::vector<Point3> now = Samples(c.curve);
        for (std::size_t i = 0; i < old.size(); ++i) EXPECT_EQ(Orvo::Math::Distance(&old[i].x, &now[i].x), 0.0);
        EXPECT_EQ(Temporaries(), before);
    }
}

// A line that only touches the entity meets it all the same: the straight end
// of a cubic along the x axis runs on to the circle touching the axis at (5, 0).
TEST_F(CurveExtension, ATouchingMeetingExtends) {
    const tag_t curve = Cubic({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    const double circle[6] = {0, 2 * M_PI, 5, 1, 0, 1};
    tag_t entity = NULL_TAG;
    ES_create_arc_in_part(part, circle, NULL_TAG, &entity);
    const double reference[3] = {0, 0, 0};
    const Outcome o = Extend(curve, entity, reference, 0.9, 0, CURVE_EXT_STRAIGHT);
    ASSERT_EQ(o.status, CURVE_EXT_DONE);
    EXPECT_NEAR(o.point[0], 5, 1e-6);
    EXPECT_NEAR(Ends(curve)[3], 5, 1e-6);
}

// The join header: the straight method extending the start puts the line first.
TEST_F(CurveExtension, JoinHeaderOrder) {
    testsupport::Curve a(
        testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}}));
    testsupport::Curve b(testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{-1, 0, 0}, {0, 0, 0}}));
    testsupport::Evaluator ea(ev09p1(a.release())), eb(ev09p1(b.release()));
    CALC_CURVE_struct_s* const curves[2] = {ea.get(), eb.get()};
    struct Case {
        int method, end;
        CALC_CURVE_struct_s* first;
        int degree;
    };
    const Case cases[] = {{CURVE_EXT_STRAIGHT, CURVE_EXT_START, eb.get(), 3},
                          {CURVE_EXT_STRAIGHT, CURVE_EXT_END, ea.get(), 3},
                          {CURVE_EXT_CIRCULAR, CURVE_EXT_START, ea.get(), 3}};
    for (const Case& c : cases) {
        testsupport::HostMemoryBalance balance;  // the free gives back every entry and the array
        JOIN_CURVES_HEADER header{};
        curve_int_ext_fill_join_header(c.method, 2, curves, c.end, &header);
        ASSERT_EQ(header.count, 2);
        EXPECT_EQ(header.degree, c.degree);
        EXPECT_EQ(header.entries[0]->curve, c.first);
        EXPECT_EQ(header.entries[1]->curve, c.first == ea.get() ? eb.get() : ea.get());
        EXPECT_EQ(header.entries[0]->keep_range, 1);
        EXPECT_EQ(header.entries[0]->continuity, 2);
        curve_int_ext_free_join_header(&header);
        EXPECT_EQ(header.entries, nullptr);
    }
    // The straight join takes the degree of the curve itself, the circular one the
    // largest of all its curves and at least 2.
    CALC_CURVE_struct_s* const linear[2] = {eb.get(), eb.get()};
    for (const auto& [method, degree] : {std::pair{CURVE_EXT_STRAIGHT, 1}, std::pair{CURVE_EXT_CIRCULAR, 2}}) {
        JOIN_CURVES_HEADER header{};
        curve_int_ext_fill_join_header(method, 2, linear, CURVE_EXT_END, &header);
        EXPECT_EQ(header.degree, degree) << method;
        curve_int_ext_free_join_header(&header);
    }
    // Out of host memory the fill raises, keeping no block and an empty header.
    testsupport::HostMemoryBalance balance;
    JOIN_CURVES_HEADER header{};
    SM_set_limit(1);
    EXPECT_ANY_THROW(curve_int_ext_fill_join_header(CURVE_EXT_STRAIGHT, 2, curves, CURVE_EXT_END, &header));
    SM_set_limit(0);
    EXPECT_EQ(header.entries, nullptr);
    EXPECT_EQ(header.count, 0);
}

}  // namespace
