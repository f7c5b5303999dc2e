// Planes from objects of the analysis application: each method type's evaluation
// from role objects and application callbacks the test registers, and a plane
// switched to this definition following its operator and expression through
// update and undo.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <new>
#include <vector>

#include "bedrock/om_cast.h"
#include "bedrock/om_class.h"
#include "bedrock/om_undo.h"
#include "core/ModlUtils_ISoParmOperator.h"
#include "core/caegeom_utility.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/errors.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/DIRR.h"
#include "frames/PLANE.h"
#include "frames/dirr.h"
#include "frames/plane.h"
#include "frames/plane_cae.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/point.h"
#include "timeline/cmcp.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "testsupport/part.h"
#include "test_operator.h"

using namespace Orvo;
using frametest::OperatorData;
using frametest::Operators;
using frametest::TestOperator;
using Math::Point3;
using Math::Vector3;
using testsupport::ExpectNear3;

namespace {

constexpr double kTol = 1e-12;
constexpr SO_update_option_t kOption = SO_update_within_modeling;


// The application's faces and edges, by tag: kind, point, direction, two values.
struct AnalysisGeometry {
    int kind;
    double point[3];
    double direction[3];
    double values[2];
};
std::map<tag_t, AnalysisGeometry>& Geometry() {
    static std::map<tag_t, AnalysisGeometry> data;
    return data;
}
// What the set-data callback keeps of an input (the role object standing for
// it); an input without an entry is kept as it is.
std::map<tag_t, tag_t>& Kept() {
    static std::map<tag_t, tag_t> kept;
    return kept;
}

CAEGEOM_UTILITY_funcs_s Application() {
    CAEGEOM_UTILITY_funcs_s table{};
    table.edge_ask_type = [](tag_t edge, double* point, double* direction, double*, double*) {
        const AnalysisGeometry& g = Geometry().at(edge);
        std::copy(g.point, g.point + 3, point);
        std::copy(g.direction, g.direction + 3, direction);
        return g.kind;
    };
    table.face_ask_type = [](tag_t face, double* point, double* direction, double*, double* values) {
        const AnalysisGeometry& g = Geometry().at(face);
        std::copy(g.point, g.point + 3, point);
        std::copy(g.direction, g.direction + 3, direction);
        std::copy(g.values, g.values + 2, values);
        return g.kind;
    };
    // A planar face's box lies off its point along the normal; the normal query
    // moves a point onto the face's plane.
    table.face_ask_bounding_box = [](tag_t face, double* box) {
        const AnalysisGeometry& g = Geometry().at(face);
        for (int i = 0; i < 3; ++i) {
            box[i] = g.point[i] - 1.0;
            box[i + 3] = g.point[i] + 1.0 + 2.0 * g.direction[i];
        }
    };
    table.face_ask_normal = [](tag_t face, Point3* point, Vector3* normal) {
        const AnalysisGeometry& g = Geometry().at(face);
        const Vector3 d{g.direction[0], g.direction[1], g.direction[2]};
        const Vector3 n = Math::Norm(d) > 0 ? (1.0 / Math::Norm(d)) * d : d;
        const double off = Math::Dot(*point - Point3{g.point[0], g.point[1], g.point[2]}, n);
        *point = *point + (-off) * n;
        *normal = n;
    };
    table.face_ask_xyz = [](tag_t face, double*, double* point) {
        const AnalysisGeometry& g = Geometry().at(face);
        // The face's first point: a point of its surface off the reference.
        for (int i = 0; i < 3; ++i) point[i] = g.point[i];
        point[0] += g.values[0];
        point[2] += 1.0;
    };
    table.process_geometry_for_plane = [](tag_t* objects, int* count, int, tag_t* stored) {
        for (int i = 0; i < *count; ++i) stored[i] = Kept().count(objects[i]) ? Kept()[objects[i]] : objects[i];
    };
    table.ask_geometry_for_plane_lods = [](tag_t* lods, int count, int, tag_t* geometry) {
        for (int i = 0; i < count; ++i) {
            geometry[i] = lods[i];
            for (const auto& [input, role] : Kept())
                if (role == lods[i]) geometry[i] = input;
        }
    };
    return table;
}

class CaePlanes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override {
        CONTEXT_set_root_part_quiet(part.Tag());
        CAEGEOM_UTILITY_register_funcs(Application());
    }
    void TearDown() override {
        CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
        Geometry().clear();
        Kept().clear();
        Operators().clear();
    }

    // Saves the part and opens it again, then moves what the application's
    // stand-in keeps by tag onto the loaded objects, found by their places in
    // the part's object list. The loaded part becomes the work and root part.
    tag_t SaveAndReopenKeepingTheApplication() {
        std::map<tag_t, testsupport::PlaceInPart> places;
        auto keep = [&](tag_t t) {
            if (t != NULL_TAG) places.emplace(t, testsupport::PlaceOf(t));
        };
        for (const auto& [op, d] : Operators()) {
            keep(op);
            keep(d.geometry);
        }
        for (const auto& entry : Geometry()) keep(entry.first);
        for (const auto& [input, role] : Kept()) {
            keep(input);
            keep(role);
        }
        const tag_t loaded = part.SaveAndReopen();
        CONTEXT_set_work_part(loaded);
        CONTEXT_set_root_part_quiet(loaded);
        auto moved = [&](tag_t t) { return t != NULL_TAG ? testsupport::ObjectAt(loaded, places.at(t)) : NULL_TAG; };
        std::map<tag_t, OperatorData> operators;
        for (auto [op, d] : Operators()) {
            d.geometry = moved(d.geometry);
            operators[moved(op)] = d;
        }
        std::map<tag_t, AnalysisGeometry> geometry;
        for (const auto& [object, g] : Geometry()) geometry[moved(object)] = g;
        std::map<tag_t, tag_t> kept;
        for (const auto& [input, role] : Kept()) kept[moved(input)] = moved(role);
        Operators() = std::move(operators);
        Geometry() = std::move(geometry);
        Kept() = std::move(kept);
        return loaded;
    }

    tag_t Operator(Point3 origin, Vector3 x, Vector3 z, tag_t geometry = NULL_TAG) {
        OperatorData d{{origin.x, origin.y, origin.z}, {}, geometry};
        const Vector3 y = Math::Cross(z, x);
        const Vector3 rows[3] = {x, y, z};
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < 3; ++i) d.axes[3 * r + i] = rows[r].data()[i];
        return TestOperator::Make(part.Tag(), d);
    }
    tag_t Director(Point3 p, Vector3 v, tag_t* direction = nullptr) {
        const tag_t dirr = DIRR_create_doubles(part.Tag(), kOption, p, v);
        if (direction) *direction = dirr;
        return OM_ask_object_tag(DIRR_directorFactory::dirr_director(dirr, TAG_ask_pointer_of_tag(dirr)));
    }
    tag_t Locator(Point3 p) {
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part.Tag(), p.data(), &point);
        return OM_ask_object_tag(POINT_locatorFactory::point_locator(point, TAG_ask_pointer_of_tag(point)));
    }
    tag_t Analysis(int subtype, const AnalysisGeometry& g) {
        const tag_t object = testsupport::TypedEntity<31>::Create(part.Tag(), subtype);
        Geometry()[object] = g;
        return object;
    }
    // A constraint record of the method type on the inputs, in order.
    static CONSTR_MNGMT_data_t Record(int type, const std::vector<tag_t>& inputs, bool flip = false) {
        CONSTR_MNGMT_data_t data;
        CONSTR_MNGMT_init_data(&data);
        data.method_type = type;
        data.flip = flip ? 1 : 0;
        data.num_constraints = data.num_geoms = static_cast<int>(inputs.size());
        for (std::size_t i = 0; i < inputs.size(); ++i) data.constraints[i].geom = inputs[i];
        return data;
    }

    // Evaluates from a start frame that every evaluator overwrites or keeps.
    struct Result {
        int status;
        Point3 origin;
        MTX3_s matrix;
    };
    static Result Evaluate(int type, const std::vector<tag_t>& tags, bool flip = false, tag_t exp = NULL_TAG) {
        Result r{0, {7, 8, 9}, {{0, 1, 0, 0, 0, 1, 1, 0, 0}}};
        r.status = CAE_PLANE_UTILS_evaluate_plane(static_cast<int>(tags.size()), tags.data(), type, exp, flip,
                                                  &r.origin, &r.matrix);
        return r;
    }
    static void ExpectPlane(const Result& r, Point3 origin, Vector3 normal) {
        EXPECT_EQ(r.status, 1);
        ExpectNear3(r.origin.data(), origin.x, origin.y, origin.z, kTol);
        ExpectNear3(r.matrix.m + 6, normal.x, normal.y, normal.z, kTol);
    }
    // A failed evaluation: a result other than 1 and the start frame untouched.
    static void ExpectFailedKeepingThePlane(const Result& r) {
        EXPECT_NE(r.status, 1);
        ExpectNear3(r.origin.data(), 7, 8, 9, 0);
        const MTX3_s start{{0, 1, 0, 0, 0, 1, 1, 0, 0}};
        for (int i = 0; i < 9; ++i) EXPECT_EQ(r.matrix.m[i], start.m[i]) << i;
    }

    // A plane of the application from a record: made as a fixed plane, switched
    // by an analysis input, then given the record's inputs.
    tag_t CaePlane(CONSTR_MNGMT_data_t* data, tag_t analysisInput, Point3 at = {0, 0, 0}) {
        const tag_t plane = OM_ask_object_tag(PLANEFactory::from_point_and_direction(part.Tag(), at, {0, 0, 1}, kOption));
        PLANE__replace_parms(plane, 1, &analysisInput);
        static_cast<PLANE_CAE_parms*>(SO_ask_parms(plane))->set_data(data);
        return plane;
    }

    testsupport::ScratchPart part{"cae_plane.prt"};
};

// Two parallel operator planes 10 apart give the plane midway with the first
// one's normal; crossing ones the plane bisecting them through their common line.
TEST_F(CaePlanes, TwoOperatorsMidwayOrBisecting) {
    const tag_t a = Operator({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    const tag_t b = Operator({3, 4, 10}, {1, 0, 0}, {0, 0, -1});
    ExpectPlane(Evaluate(10, {a, b}), {0, 0, 5}, {0, 0, 1});
    ExpectPlane(Evaluate(10, {a, b}, true), {0, 0, 5}, {0, 0, -1});
    // Without two operators there is no plane.
    const tag_t point = Locator({0, 0, 0});
    for (const std::vector<tag_t>& inputs : {std::vector<tag_t>{a}, {a, point}, {point, a}})
        ExpectFailedKeepingThePlane(Evaluate(10, inputs));

    // The planes z = 0 and x = 2 (both planar analysis faces) meet along the line
    // x = 2, z = 0; the bisector runs through it at 45 degrees.
    const AnalysisGeometry planar{2, {0, 0, 0}, {0, 0, 1}, {0, 0}};
    const tag_t floor = Operator({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, Analysis(9, planar));
    const tag_t wall = Operator({2, 0, 0}, {0, 1, 0}, {1, 0, 0}, Analysis(9, planar));
    const Result r = Evaluate(10, {floor, wall});
    EXPECT_EQ(r.status, 1);
    const double s = std::sqrt(0.5);
    ExpectNear3(r.matrix.m + 6, s, 0, s, kTol);
    EXPECT_NEAR((r.origin.x - 2) * s + r.origin.z * s, 0.0, kTol);  // on the bisecting plane through the line
    // The origin: the line's point nearest the first origin, (2, 0, 0), moved half
    // along the line's direction Z0 x Z1 = (0, 1, 0).
    ExpectNear3(r.origin.data(), 2, 0.5, 0, kTol);
    ExpectNear3(Evaluate(10, {floor, wall}, true).matrix.m + 6, -s, 0, -s, kTol);  // flipped
    // Without planar geometries the general construction gives the same plane.
    const tag_t floor2 = Operator({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    const tag_t wall2 = Operator({2, 0, 0}, {0, 1, 0}, {1, 0, 0});
    const Result general = Evaluate(10, {floor2, wall2});
    ExpectNear3(general.matrix.m + 6, s, 0, s, kTol);
    EXPECT_NEAR((general.origin.x - 2) * s + general.origin.z * s, 0.0, kTol);
    // There its origin is the first origin moved along Z1 by the gap's share
    // along Z1, (2, 0, 0); so it is when only one of the geometries is planar.
    ExpectNear3(general.origin.data(), 2, 0, 0, kTol);
    ExpectNear3(general.matrix.m, 0, 1, 0, kTol);  // X along Z0 x Z1
    ExpectNear3(Evaluate(10, {floor, wall2}).origin.data(), 2, 0, 0, kTol);
    ExpectNear3(Evaluate(10, {floor2, wall}).origin.data(), 2, 0, 0, kTol);

    // Planes at 60 degrees meeting along x = 2, z = 0, their origins off that
    // line: the origin is the line's point that the candidate on the first plane
    // gives, the normal bisects the two.
    const double c = 0.5, h = std::sqrt(3.0) / 2;
    const tag_t ground = Operator({-3, 1, 0}, {1, 0, 0}, {0, 0, 1});
    const tag_t inclined = Operator({0, 0, 4 * h}, {0, 1, 0}, {h, 0, c});
    const Result tilted = Evaluate(10, {ground, inclined});
    EXPECT_EQ(tilted.status, 1);
    EXPECT_NEAR(tilted.origin.x, 2.0, kTol);
    EXPECT_NEAR(tilted.origin.z, 0.0, kTol);
    const double len = std::sqrt(h * h + (1 + c) * (1 + c));
    ExpectNear3(tilted.matrix.m + 6, h / len, 0, (1 + c) / len, kTol);
    // With the first origin across the line from the second plane, the candidates
    // lie on both sides of the first plane: the nearer one is taken, (2, 1, 0)
    // at distance 0, not the one 4 sqrt(3) below it.
    const Result beyond = Evaluate(10, {Operator({10, 1, 0}, {1, 0, 0}, {0, 0, 1}), inclined});
    EXPECT_EQ(beyond.status, 1);
    ExpectNear3(beyond.origin.data(), 2, 1, 0, kTol);
    // Crossing operators with one origin: the bisector passes through it.
    const tag_t up = Operator({1, 2, 3}, {1, 0, 0}, {0, 0, 1});
    const tag_t across = Operator({1, 2, 3}, {0, 1, 0}, {1, 0, 0});
    const Result shared = Evaluate(10, {up, across});
    EXPECT_EQ(shared.status, 1);
    ExpectNear3(shared.origin.data(), 1, 2, 3, kTol);
}

// An offset plane with value 0 lies on its operator's plane; flipped, its normal
// is reversed and a positive value moves it the other way.
TEST_F(CaePlanes, OffsetFromAnOperator) {
    const tag_t op = Operator({1, 2, 3}, {1, 0, 0}, {0, 0, 1});
    const tag_t zero = EXP_create_system_exp_tag(part.Tag(), "0");
    ExpectPlane(Evaluate(19, {op}, false, zero), {1, 2, 3}, {0, 0, 1});
    const tag_t four = EXP_create_system_exp_tag(part.Tag(), "4");
    ExpectPlane(Evaluate(19, {op}, false, four), {1, 2, 7}, {0, 0, 1});
    ExpectPlane(Evaluate(19, {op}, true, four), {1, 2, -1}, {0, 0, -1});
    const tag_t sideways = Operator({1, 2, 3}, {1, 0, 0}, {0, 1, 0});
    ExpectPlane(Evaluate(19, {sideways}, false, four), {1, 6, 3}, {0, 1, 0});
    // Without an operator nothing changes.
    ExpectPlane(Evaluate(19, {}, false, four), {7, 8, 9}, {1, 0, 0});
}

// A locator and a director give the same plane in either order; without a locator
// there is no point to pass through and the evaluation fails.
TEST_F(CaePlanes, LocatorAndDirectorInEitherOrder) {
    const tag_t locator = Locator({1, 2, 3});
    const tag_t director = Director({5, 5, 5}, {0, 2, 0});
    ExpectPlane(Evaluate(22, {locator, director}), {1, 2, 3}, {0, 1, 0});
    ExpectPlane(Evaluate(22, {director, locator}), {1, 2, 3}, {0, 1, 0});
    ExpectFailedKeepingThePlane(Evaluate(22, {director, director}));
    ExpectPlane(Evaluate(22, {locator}), {7, 8, 9}, {1, 0, 0});  // one input: nothing changes
}

// A director at an angle to an operator's plane: the plane through the director
// turned about it by the expression's degrees; along the normal, no plane.
TEST_F(CaePlanes, AtAnAngleToAnOperator) {
    const tag_t op = Operator({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    const tag_t director = Director({0, 0, 2}, {1, 0, 0});
    const tag_t thirty = EXP_create_system_exp_tag(part.Tag(), "30");
    const double c = std::sqrt(3.0) / 2, s = 0.5;
    // X along the director; Z starts as the operator's normal and turns right-handed about X.
    ExpectPlane(Evaluate(20, {director, op}, false, thirty), {0, 0, 2}, {0, -s, c});
    const Result r = Evaluate(20, {op, director}, false, thirty);
    ExpectNear3(r.matrix.m, 1, 0, 0, kTol);
    ExpectNear3(r.matrix.m + 3, 0, c, s, kTol);

    const tag_t upright = Director({0, 0, 2}, {0, 0, 1});
    const Result along = Evaluate(20, {upright, op}, false, thirty);
    EXPECT_EQ(along.status, PLANE_CAE_DIRECTION_ALONG_NORMAL);
    ExpectFailedKeepingThePlane(along);
    // Without a director there is no line to turn about, without an operator no
    // frame to turn from.
    ExpectFailedKeepingThePlane(Evaluate(20, {op}, false, thirty));
    ExpectFailedKeepingThePlane(Evaluate(20, {op, op}, false, thirty));
    ExpectFailedKeepingThePlane(Evaluate(20, {director}, false, thirty));
    ExpectFailedKeepingThePlane(Evaluate(20, {}, false, thirty));
}

// The point an angle plane turns about is the middle of its director's geometry
// as the application names it: a line entity, or an analysis edge.
TEST_F(CaePlanes, AnAnglePlaneTurnsAboutTheMiddleOfTheDirectorsGeometry) {
    static std::map<tag_t, tag_t> named;
    CAEGEOM_UTILITY_funcs_s table = Application();
    table.ask_geometry = [](tag_t object) -> unsigned { return named.count(object) ? named[object] : NULL_TAG; };
    table.edge_ask_midpoint = [](tag_t edge, double* point) {
        const AnalysisGeometry& g = Geometry().at(edge);
        std::copy(g.point, g.point + 3, point);
    };
    CAEGEOM_UTILITY_register_funcs(table);
    const tag_t op = Operator({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    const tag_t thirty = EXP_create_system_exp_tag(part.Tag(), "30");
    const double c = std::sqrt(3.0) / 2, s = 0.5;
    tag_t alongLine = NULL_TAG, alongEdge = NULL_TAG;
    const tag_t onLine = Director({0, 0, 2}, {1, 0, 0}, &alongLine);
    const tag_t onEdge = Director({0, 0, 2}, {1, 0, 0}, &alongEdge);
    const double ends[6] = {0, 1, 2, 4, 1, 2};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part.Tag(), ends, &line);
    named[alongLine] = line;
    named[alongEdge] = Analysis(10, {2, {3, 5, 2}, {1, 0, 0}, {0, 0}});
    ExpectPlane(Evaluate(20, {onLine, op}, false, thirty), {2, 1, 2}, {0, -s, c});
    ExpectPlane(Evaluate(20, {onEdge, op}, false, thirty), {3, 5, 2}, {0, -s, c});
    // Geometry of another kind leaves the director's own point.
    tag_t alongPoint = NULL_TAG, point = NULL_TAG;
    const tag_t onPoint = Director({0, 0, 2}, {1, 0, 0}, &alongPoint);
    const double pointAt[3] = {7, 7, 7};
    ES_create_point_in_part(part.Tag(), pointAt, &point);
    named[alongPoint] = point;
    ExpectPlane(Evaluate(20, {onPoint, op}, false, thirty), {0, 0, 2}, {0, -s, c});
    named.clear();
}

// Two directors: the plane through their crossing, normal d0 x d1 and Y along d1;
// parallel directors make no plane and say so.
TEST_F(CaePlanes, TwoDirectors) {
    const tag_t first = Director({0, 0, 1}, {1, 0, 0});
    const tag_t second = Director({3, -2, 1}, {0, 1, 0});
    Result r{};
    const std::string crossing = testsupport::LogAt(0, [&] { r = Evaluate(27, {first, second}); });
    EXPECT_EQ(crossing.find("Lines are parallel"), std::string::npos);
    ExpectPlane(r, {3, 0, 1}, {0, 0, 1});
    ExpectPlane(Evaluate(27, {first, second}, true), {3, 0, 1}, {0, 0, -1});
    ExpectPlane(Evaluate(27, {first}), {7, 8, 9}, {1, 0, 0});  // one input: nothing changes
    ExpectNear3(r.matrix.m + 3, 0, 1, 0, kTol);
    const tag_t parallel = Director({0, 5, 1}, {-2, 0, 0});
    Result none{};
    const std::string log = testsupport::LogAt(0, [&] { none = Evaluate(27, {first, parallel}); });
    EXPECT_EQ(none.status, -1);
    EXPECT_NE(log.find("Lines are parallel"), std::string::npos);
    ExpectFailedKeepingThePlane(none);
    // Skew directors have a normal but no common point.
    const tag_t skew = Director({3, -2, 4}, {0, 1, 0});
    ExpectFailedKeepingThePlane(Evaluate(27, {first, skew}));
}

// Through an edge (its point and direction), along a planar face (its normal), or
// containing the axis of an axial face; faces of other kinds leave the plane.
TEST_F(CaePlanes, ThroughAnEdgeOrAFace) {
    const tag_t edge = Analysis(10, {2, {1, 1, 1}, {0, 3, 0}, {0, 0}});
    ExpectPlane(Evaluate(2, {edge}), {1, 1, 1}, {0, 1, 0});
    const tag_t axialEdge = Analysis(10, {3, {1, 2, 3}, {0, 0, -2}, {0, 0}});
    ExpectPlane(Evaluate(2, {axialEdge}), {1, 2, 3}, {0, 0, -1});
    const tag_t arcEdge = Analysis(10, {7, {1, 1, 1}, {0, 3, 0}, {0, 0}});
    ExpectPlane(Evaluate(2, {arcEdge}), {7, 8, 9}, {1, 0, 0});
    // A cylinder about Z through (4, 0, 0): the application's direction is taken
    // reversed, and the plane contains the axis.
    const tag_t cylinder = Analysis(9, {3, {4, 0, 0}, {0, 0, 1}, {2, 0}});
    const Result r = Evaluate(2, {cylinder});
    EXPECT_EQ(r.status, 1);
    ExpectNear3(r.origin.data(), 4, 0, 0, kTol);
    EXPECT_NEAR(r.matrix.m[8], 0.0, kTol);
    ExpectPlane(Evaluate(2, {}), {7, 8, 9}, {1, 0, 0});
    // A cone's face too; the normal is the direction crossed with its perpendicular.
    const Result cone = Evaluate(2, {Analysis(9, {5, {4, 0, 0}, {0, 0, 1}, {2, 0}})});
    EXPECT_EQ(cone.status, 1);
    ExpectNear3(cone.origin.data(), 4, 0, 0, kTol);
    const double axis[3] = {0, 0, 1};
    double perpendicular[3];
    VEC3_ask_perpendicular(axis, perpendicular);
    const Vector3 across = Math::Cross(Vector3{0, 0, 1}, Vector3{perpendicular[0], perpendicular[1], perpendicular[2]});
    const Vector3 expected = (1.0 / Math::Norm(across)) * across;
    ExpectNear3(cone.matrix.m + 6, expected.x, expected.y, expected.z, kTol);
    // A face of another kind changes nothing and succeeds, with a zero direction too.
    ExpectPlane(Evaluate(2, {Analysis(9, {7, {1, 1, 1}, {0, 0, 1}, {1, 0}})}), {7, 8, 9}, {1, 0, 0});
    ExpectPlane(Evaluate(2, {Analysis(9, {7, {1, 1, 1}, {0, 0, 0}, {1, 0}})}), {7, 8, 9}, {1, 0, 0});
    // An axial face whose direction is zero gives no plane.
    for (int kind : {3, 5}) {
        SCOPED_TRACE(kind);
        ExpectFailedKeepingThePlane(Evaluate(2, {Analysis(9, {kind, {1, 1, 1}, {0, 0, 0}, {1, 0}})}));
    }
}

// Tangent to a cylinder: through a given point, or at the face's first point.
TEST_F(CaePlanes, TangentToACylindricalFace) {
    const tag_t face = Analysis(9, {3, {0, 0, 0}, {0, 0, 1}, {2, 0}});
    tag_t point = NULL_TAG;
    const double at[3] = {5, 0, 3};
    ES_create_point_in_part(part.Tag(), at, &point);
    ExpectPlane(Evaluate(11, {point, face}), {2, 0, 3}, {1, 0, 0});
    ExpectPlane(Evaluate(13, {face}), {2, 0, 1}, {1, 0, 0});
    ExpectPlane(Evaluate(13, {face}, true), {2, 0, 1}, {-1, 0, 0});
    ExpectPlane(Evaluate(13, {}), {7, 8, 9}, {1, 0, 0});  // no face: nothing changes
    // A point on the axis, where the reference lies too: no tangent plane.
    tag_t onAxis = NULL_TAG;
    const double axisAt[3] = {0, 0, 3};
    ES_create_point_in_part(part.Tag(), axisAt, &onAxis);
    ExpectPlane(Evaluate(11, {onAxis, face}), {7, 8, 9}, {1, 0, 0});
    // A planar face is tangent to its own plane; without the application's box
    // query it has no reference data, and nothing changes.
    const tag_t flat = Analysis(9, {2, {0, 0, 4}, {0, 0, 1}, {0, 0}});
    ExpectPlane(Evaluate(13, {flat}), {0, 0, 4}, {0, 0, 1});
    CAEGEOM_UTILITY_funcs_s withoutBox = Application();
    withoutBox.face_ask_bounding_box = nullptr;
    CAEGEOM_UTILITY_register_funcs(withoutBox);
    ExpectPlane(Evaluate(13, {flat}), {7, 8, 9}, {1, 0, 0});
}

TEST_F(CaePlanes, MethodsWithoutEvaluatorKeepThePlane) {
    const tag_t op = Operator({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    for (int type : {0, 5, 17, 31}) ExpectPlane(Evaluate(type, {op}), {7, 8, 9}, {1, 0, 0});
}

// A constraint-defined plane given an analysis input becomes a plane of the
// application, which follows its operator and its expression through update and
// undo and describes itself in the record; without such inputs it goes back.
TEST_F(CaePlanes, APlaneOfTheApplicationFollowsItsInputs) {
    const tag_t input = Analysis(9, {2, {0, 0, 0}, {0, 0, 1}, {0, 0}});
    const tag_t op = Operator({0, 0, 1}, {1, 0, 0}, {0, 0, 1}, input);
    Kept()[input] = op;
    CONSTR_MNGMT_data_t data = Record(19, {input});
    const tag_t plane = OM_ask_object_tag(
        PLANEFactory::from_point_and_direction(part.Tag(), {0, 0, 0}, {0, 0, 1}, kOption));
    EXPECT_FALSE(PLANE__replace_parms(plane, 0, &input));
    ASSERT_TRUE(PLANE__is_constraint_based(plane) || !PLANE__is_cae(plane));
    PLANE__replace_parms(plane, 1, &input);
    ASSERT_TRUE(PLANE__is_cae(plane));
    EXPECT_FALSE(PLANE__is_constraint_based(plane));
    EXPECT_FALSE(PLANE__replace_parms(plane, 1, &input));  // already of that kind
    // An empty list changes nothing, on a plane of the application too, nor does no list.
    EXPECT_FALSE(PLANE__replace_parms(plane, 0, &input));
    EXPECT_FALSE(PLANE__replace_parms(plane, 1, nullptr));
    ASSERT_TRUE(PLANE__is_cae(plane));
    auto* parms = static_cast<PLANE_CAE_parms*>(SO_ask_parms(plane));
    parms->set_data(&data);
    parms->SetValue("2.5");
    EXPECT_EQ(parms->GetValue(), "2.5");
    EXPECT_TRUE(parms->is_associative());
    UPDATE_log_entity_changed(plane);
    UPDATE_do_update();
    ExpectNear3(PLANE_ask_point(plane).data(), 0, 0, 3.5, kTol);

    // The operator moves; the expression changes, then is undone.
    Operators()[op].origin[2] = 4;
    UPDATE_log_entity_changed(op);
    UPDATE_do_update();
    ExpectNear3(PLANE_ask_point(plane).data(), 0, 0, 6.5, kTol);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    // The expression is edited, not replaced by a new one.
    const tag_t exp = parms->ask_exp();
    parms->SetValue("-1");
    EXPECT_EQ(parms->ask_exp(), exp);
    UPDATE_log_entity_changed(exp);
    UPDATE_do_update();
    ExpectNear3(PLANE_ask_point(plane).data(), 0, 0, 3, kTol);
    OM_rollback_to_mark(mark);
    ExpectNear3(PLANE_ask_point(plane).data(), 0, 0, 6.5, kTol);

    CONSTR_MNGMT_data_t described;
    PLANE__ask_data(plane, &described);
    EXPECT_EQ(described.method_type, 19);
    EXPECT_EQ(described.num_constraints, 1);
    EXPECT_EQ(described.constraints[0].geom, input);  // the application maps its object back
    EXPECT_DOUBLE_EQ(described.constraints[0].value, 2.5);
    EXPECT_EQ(described.solve_status, CONSTR_SOLVE_SOLVED);
    // Written back at the entity level, the record goes to the definition.
    described.flip = 1;
    PLANE__set_data(plane, &described);
    EXPECT_TRUE(parms->ask_flip());
    PLANE__ask_data(plane, &described);
    EXPECT_EQ(described.flip, 1);
    // Without an expression the entries carry no value and the text is empty.
    parms->SetExp(NULL_TAG);
    described.constraints[0].value = 0;
    PLANE__ask_data(plane, &described);
    EXPECT_EQ(described.constraints[0].value, 0);
    EXPECT_EQ(parms->GetValue(), "");
    EXPECT_EQ(parms->ask_value(), nullptr);

    const tag_t plain = Locator({0, 0, 0});
    EXPECT_TRUE(PLANE__replace_parms(plane, 1, &plain));
    EXPECT_TRUE(PLANE__is_constraint_based(plane));
}

// Type 19 moves the plane by the expression's value along the operator's normal
// and then by the definition's offset too: the two add up.
TEST_F(CaePlanes, AnOffsetPlaneAddsTheValueAndTheOffset) {
    const tag_t input = Analysis(9, {2, {0, 0, 0}, {0, 0, 1}, {0, 0}});
    const tag_t op = Operator({0, 0, 1}, {1, 0, 0}, {0, 0, 1}, input);
    Kept()[input] = op;
    CONSTR_MNGMT_data_t data = Record(19, {input});
    const CONSTR_MNGMT_offset_data_t offset{EXP_create_system_exp_tag(part.Tag(), "1"), 0};
    CONSTR_MNGMT_set_offset_and_flip(&data, &offset);
    const tag_t plane = CaePlane(&data, input);
    static_cast<PLANE_CAE_parms*>(SO_ask_parms(plane))->SetValue("2.5");
    UPDATE_log_entity_changed(plane);
    UPDATE_do_update();
    ExpectNear3(PLANE_ask_point(plane).data(), 0, 0, 4.5, kTol);
    // The evaluation origin is the computed one, before the offset.
    ASSERT_TRUE(OM::TagToPointer<PLANE>(plane)->HasStoredEvaluationOrigin());
    double before[3];
    OM::TagToPointer<PLANE>(plane)->GetEvaluationOrigin(before);
    ExpectNear3(before, 0, 0, 3.5, kTol);
}

// The definition made from a record stores the record's inputs and type and a
// value of "0"; an empty record stores no input; the methods without geometry
// and the point-and-direction plane are not associative, every other one is;
// without the application's callbacks the record names the stored objects and
// the stored flip.
TEST_F(CaePlanes, TheDefinitionFromARecord) {
    const tag_t input = Analysis(9, {2, {0, 0, 0}, {0, 0, 1}, {0, 0}});
    const tag_t op = Operator({0, 0, 1}, {1, 0, 0}, {0, 0, 1}, input);
    Kept()[input] = op;
    CONSTR_MNGMT_data_t data = Record(19, {input});
    PLANE_CAE_parms* made = PLANE_CAE_parmsFactory::from_constraints(&data);
    EXPECT_EQ(made->ask_type(), 19);
    ASSERT_EQ(made->GetLodsLength(), 1);
    EXPECT_EQ(made->GetLodsElem(0), op);
    EXPECT_EQ(made->GetValue(), "0");
    CONSTR_MNGMT_data_t empty;
    CONSTR_MNGMT_init_data(&empty);
    made->set_data(&empty);
    EXPECT_EQ(made->GetLodsLength(), 0);
    OM_delete_object(made);
    // Without a record nothing is stored, not even a value.
    PLANE_CAE_parms* bare = PLANE_CAE_parmsFactory::from_constraints(nullptr);
    EXPECT_EQ(bare->GetLodsLength(), 0);
    EXPECT_EQ(bare->ask_exp(), NULL_TAG);
    OM_delete_object(bare);

    for (const int type : {0, 29, 30, 31, 33, 2, 19, 38}) {
        data.method_type = type;
        PLANE_CAE_parms* typed = PLANE_CAE_parmsFactory::from_constraints(&data);
        EXPECT_EQ(typed->is_associative(), type != 0 && type != 29 && type != 30 && type != 31 && type != 33) << type;
        OM_delete_object(typed);
    }

    data.method_type = 19;
    const tag_t plane = CaePlane(&data, input);
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
    CONSTR_MNGMT_data_t described;
    PLANE__ask_data(plane, &described);
    EXPECT_EQ(described.constraints[0].geom, op);
    EXPECT_EQ(described.flip, 0);
}

// A plane at an angle follows its operator; when the operator's normal turns
// along the director the update fails and the plane stays where it was, and it
// follows again once the input is sound.
TEST_F(CaePlanes, ADegenerateInputFailsTheUpdateAndKeepsThePlane) {
    const tag_t input = Analysis(9, {2, {0, 0, 0}, {0, 0, 1}, {0, 0}});
    const tag_t op = Operator({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, input);
    const tag_t director = Director({0, 0, 2}, {1, 0, 0});
    CONSTR_MNGMT_data_t data = Record(20, {director, op});
    const tag_t plane = CaePlane(&data, input);
    UPDATE_log_entity_changed(op);
    UPDATE_do_update();
    ExpectNear3(PLANE_ask_point(plane).data(), 0, 0, 2, kTol);
    ExpectNear3(PLANE_ask_direction(plane).data(), 0, 0, 1, kTol);

    // The operator turns so that its normal is Y: the plane turns with it.
    const OperatorData upright = Operators()[op];
    Operators()[op] = OperatorData{{0, 0, 0}, {1, 0, 0, 0, 0, -1, 0, 1, 0}, input};
    UPDATE_log_entity_changed(op);
    UPDATE_do_update();
    ExpectNear3(PLANE_ask_direction(plane).data(), 0, 1, 0, kTol);

    // Now its normal runs along the director: no plane, and the old one stays.
    Operators()[op] = OperatorData{{0, 0, 0}, {0, 1, 0, 0, 0, 1, 1, 0, 0}, input};
    UPDATE_log_entity_changed(op);
    UPDATE_do_update();
    ExpectNear3(PLANE_ask_point(plane).data(), 0, 0, 2, kTol);
    ExpectNear3(PLANE_ask_direction(plane).data(), 0, 1, 0, kTol);

    Operators()[op] = upright;
    UPDATE_log_entity_changed(op);
    UPDATE_do_update();
    ExpectNear3(PLANE_ask_direction(plane).data(), 0, 0, 1, kTol);
}

// A plane of every method type follows a change of one of its inputs through
// update and undo, keeps its definition through save and load, the loaded plane
// comes back to the same place when it updates from its loaded inputs, and it
// follows a change of one of them; where a change can make the inputs
// degenerate, the update fails and keeps the plane. The application's stand-in
// keeps its objects by tag, which loading changes: they are found again by their
// places in the part's object list.
TEST_F(CaePlanes, APlaneOfEveryTypeSurvivesSaveAndLoad) {
    struct Case {
        int type;
        tag_t plane;
        Point3 origin;
        Vector3 normal;
        tag_t changed;  // the input changed after loading
        // Changes the loaded input and logs what changed.
        std::function<void(tag_t input, PLANE_CAE_parms* parms)> change;
        Point3 changedOrigin;
        Vector3 changedNormal;
        // Makes the loaded input degenerate, where a change of input can.
        std::function<void(tag_t input, PLANE_CAE_parms* parms)> spoil = {};
    };
    std::vector<Case> cases;
    auto moveOperator = [](double z) {
        return [z](tag_t op, PLANE_CAE_parms*) {
            Operators().at(op).origin[2] = z;
            UPDATE_log_entity_changed(op);
        };
    };
    auto moveFace = [](Point3 to) {
        return [to](tag_t face, PLANE_CAE_parms*) {
            std::copy(to.data(), to.data() + 3, Geometry().at(face).point);
            UPDATE_log_entity_changed(face);
        };
    };
    const AnalysisGeometry planar{2, {0, 0, 0}, {0, 0, 1}, {0, 0}};
    const double c = std::sqrt(3.0) / 2, s = 0.5;
    {
        // A planar face: the plane through its box centre moved onto it, along its
        // normal, which the face data give reversed.
        const tag_t face = Analysis(9, {2, {1, 1, 1}, {0, 0, 2}, {0, 0}});
        CONSTR_MNGMT_data_t data = Record(2, {face});
        auto flatten = [](tag_t f, PLANE_CAE_parms*) {
            std::fill(Geometry().at(f).direction, Geometry().at(f).direction + 3, 0.0);
            UPDATE_log_entity_changed(f);
        };
        cases.push_back({2,
                         CaePlane(&data, face),
                         {1, 1, 1},
                         {0, 0, -1},
                         face,
                         moveFace({1, 1, 4}),
                         {1, 1, 4},
                         {0, 0, -1},
                         flatten});
    }
    {
        const tag_t a = Operator({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
        const tag_t b = Operator({3, 4, 10}, {1, 0, 0}, {0, 0, -1});
        CONSTR_MNGMT_data_t data = Record(10, {a, b});
        cases.push_back({10,
                         CaePlane(&data, Analysis(9, planar)),
                         {0, 0, 5},
                         {0, 0, 1},
                         b,
                         moveOperator(20),
                         {0, 0, 10},
                         {0, 0, 1}});
    }
    {
        const tag_t face = Analysis(9, {3, {0, 0, 0}, {0, 0, 1}, {2, 0}});
        tag_t point = NULL_TAG;
        const double at[3] = {5, 0, 3};
        ES_create_point_in_part(part.Tag(), at, &point);
        CONSTR_MNGMT_data_t data = Record(11, {point, face});
        auto movePoint = [](tag_t p, PLANE_CAE_parms*) {
            POINT_set_coordinates(p, {0, 5, 3});
            UPDATE_log_entity_changed(p);
        };
        cases.push_back({11, CaePlane(&data, face), {2, 0, 3}, {1, 0, 0}, point, movePoint, {0, 2, 3}, {0, 1, 0}});
    }
    {
        const tag_t face = Analysis(9, {3, {0, 0, 0}, {0, 0, 1}, {2, 0}});
        CONSTR_MNGMT_data_t data = Record(13, {face}, true);
        cases.push_back(
            {13, CaePlane(&data, face), {2, 0, 1}, {-1, 0, 0}, face, moveFace({0, 0, 5}), {2, 0, 6}, {-1, 0, 0}});
    }
    {
        const tag_t input = Analysis(9, planar);
        const tag_t op = Operator({0, 0, 1}, {1, 0, 0}, {0, 0, 1}, input);
        Kept()[input] = op;
        CONSTR_MNGMT_data_t data = Record(19, {input});
        const CONSTR_MNGMT_offset_data_t offset{EXP_create_system_exp_tag(part.Tag(), "1"), 0};
        CONSTR_MNGMT_set_offset_and_flip(&data, &offset);
        const tag_t plane = CaePlane(&data, input);
        static_cast<PLANE_CAE_parms*>(SO_ask_parms(plane))->SetValue("2.5");
        cases.push_back({19, plane, {0, 0, 4.5}, {0, 0, 1}, op, moveOperator(4), {0, 0, 7.5}, {0, 0, 1}});
    }
    {
        const tag_t input = Analysis(9, planar);
        const tag_t op = Operator({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, input);
        const tag_t director = Director({0, 0, 2}, {1, 0, 0});
        CONSTR_MNGMT_data_t data = Record(20, {director, op});
        const tag_t plane = CaePlane(&data, input);
        auto* parms = static_cast<PLANE_CAE_parms*>(SO_ask_parms(plane));
        parms->SetValue("30");
        // The angle's expression is the input that changes: the plane turns back.
        auto turn = [](tag_t, PLANE_CAE_parms* loaded) {
            loaded->SetValue("-30");
            UPDATE_log_entity_changed(loaded->ask_exp());
        };
        cases.push_back({20, plane, {0, 0, 2}, {0, -s, c}, parms->ask_exp(), turn, {0, 0, 2}, {0, s, c}});
    }
    {
        tag_t point = NULL_TAG;
        const double at[3] = {1, 2, 3};
        ES_create_point_in_part(part.Tag(), at, &point);
        const tag_t locator = OM_ask_object_tag(
            POINT_locatorFactory::point_locator(point, TAG_ask_pointer_of_tag(point)));
        CONSTR_MNGMT_data_t data = Record(22, {locator, Director({5, 5, 5}, {0, 2, 0})}, true);
        auto movePoint = [](tag_t p, PLANE_CAE_parms* loaded) {
            POINT_set_coordinates(p, {4, 5, 6});
            UPDATE_log_entity_changed(loaded->GetLodsElem(0));
        };
        cases.push_back(
            {22, CaePlane(&data, Analysis(9, planar)), {1, 2, 3}, {0, -1, 0}, point, movePoint, {4, 5, 6}, {0, -1, 0}});
    }
    {
        tag_t dirr = NULL_TAG;
        const tag_t first = Director({0, 0, 1}, {1, 0, 0});
        const tag_t second = Director({3, -2, 1}, {0, 1, 0}, &dirr);
        CONSTR_MNGMT_data_t data = Record(27, {first, second});
        auto moveDirection = [](tag_t d, PLANE_CAE_parms* loaded) {
            DIRR_set_point(d, {5, -2, 1});
            UPDATE_log_entity_changed(loaded->GetLodsElem(1));
        };
        cases.push_back({27,
                         CaePlane(&data, Analysis(9, planar)),
                         {3, 0, 1},
                         {0, 0, 1},
                         dirr,
                         moveDirection,
                         {5, 0, 1},
                         {0, 0, 1},
                         [](tag_t d, PLANE_CAE_parms* loaded) {
                             DIRR_set_direction(d, {1, 0, 0});  // parallel to the first
                             UPDATE_log_entity_changed(loaded->GetLodsElem(1));
                         }});
    }

    struct Saved {
        testsupport::PlaceInPart plane, changed;
        bool flip;
        std::vector<int> inputClasses;
    };
    std::vector<Saved> saved;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        UPDATE_log_entity_to_update(k.plane);
        UPDATE_do_update();
        ExpectNear3(PLANE_ask_point(k.plane).data(), k.origin.x, k.origin.y, k.origin.z, kTol);
        ExpectNear3(PLANE_ask_direction(k.plane).data(), k.normal.x, k.normal.y, k.normal.z, kTol);
        auto* parms = static_cast<PLANE_CAE_parms*>(SO_ask_parms(k.plane));
        // The change is followed and undone (the stand-in's own records are put
        // back by hand: they are no objects).
        const auto operators = Operators();
        const auto geometry = Geometry();
        const OM_undo_mark_t mark = OM_set_undo_mark();
        k.change(k.changed, parms);
        UPDATE_do_update();
        ExpectNear3(PLANE_ask_point(k.plane).data(), k.changedOrigin.x, k.changedOrigin.y, k.changedOrigin.z, kTol);
        ExpectNear3(PLANE_ask_direction(k.plane).data(), k.changedNormal.x, k.changedNormal.y, k.changedNormal.z, kTol);
        OM_rollback_to_mark(mark);
        Operators() = operators;
        Geometry() = geometry;
        ExpectNear3(PLANE_ask_point(k.plane).data(), k.origin.x, k.origin.y, k.origin.z, kTol);
        ExpectNear3(PLANE_ask_direction(k.plane).data(), k.normal.x, k.normal.y, k.normal.z, kTol);
        Saved entry{testsupport::PlaceOf(k.plane), testsupport::PlaceOf(k.changed), parms->ask_flip(), {}};
        for (int i = 0; i < parms->GetLodsLength(); ++i)
            entry.inputClasses.push_back(TAG_ask_pointer_of_tag(parms->GetLodsElem(i))->GetClassId());
        saved.push_back(entry);
    }

    const tag_t loaded = SaveAndReopenKeepingTheApplication();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.type);
        const tag_t plane = testsupport::ObjectAt(loaded, saved[i].plane);
        ASSERT_NE(plane, NULL_TAG);
        ASSERT_TRUE(PLANE__is_cae(plane));
        auto* parms = static_cast<PLANE_CAE_parms*>(SO_ask_parms(plane));
        EXPECT_EQ(parms->ask_type(), k.type);
        EXPECT_EQ(parms->ask_flip(), saved[i].flip);
        ASSERT_EQ(parms->GetLodsLength(), static_cast<int>(saved[i].inputClasses.size()));
        for (int j = 0; j < parms->GetLodsLength(); ++j)
            EXPECT_EQ(TAG_ask_pointer_of_tag(parms->GetLodsElem(j))->GetClassId(), saved[i].inputClasses[j]) << j;

        // Moved off its place, the plane comes back to it from its loaded inputs.
        PLANE__set_origin_s(plane, {-50, -50, -50});
        PLANE__set_direction_s(plane, {1, 1, 1});
        UPDATE_log_entity_to_update(plane);
        UPDATE_do_update();
        ExpectNear3(PLANE_ask_point(plane).data(), k.origin.x, k.origin.y, k.origin.z, kTol);
        ExpectNear3(PLANE_ask_direction(plane).data(), k.normal.x, k.normal.y, k.normal.z, kTol);

        k.change(testsupport::ObjectAt(loaded, saved[i].changed), parms);
        UPDATE_do_update();
        ExpectNear3(PLANE_ask_point(plane).data(), k.changedOrigin.x, k.changedOrigin.y, k.changedOrigin.z, kTol);
        ExpectNear3(PLANE_ask_direction(plane).data(), k.changedNormal.x, k.changedNormal.y, k.changedNormal.z, kTol);
        if (k.spoil) {
            // Degenerate inputs fail the update and the plane stays where it was.
            k.spoil(testsupport::ObjectAt(loaded, saved[i].changed), parms);
            EXPECT_NE(UPDATE_do_update(), 0);
            ExpectNear3(PLANE_ask_point(plane).data(), k.changedOrigin.x, k.changedOrigin.y, k.changedOrigin.z, kTol);
            ExpectNear3(PLANE_ask_direction(plane).data(), k.changedNormal.x, k.changedNormal.y, k.changedNormal.z,
                        kTol);
        }
    }
}

// The expression a new definition makes lives in the plane's own part, whichever
// part is the work part.
TEST_F(CaePlanes, TheExpressionIsMadeInThePlanesPart) {
    testsupport::ScratchPart other{"cae_plane_other.prt"};
    const tag_t input = Analysis(9, {2, {0, 0, 0}, {0, 0, 1}, {0, 0}});
    const tag_t plane = OM_ask_object_tag(
        PLANEFactory::from_point_and_direction(part.Tag(), {0, 0, 0}, {0, 0, 1}, kOption));
    CONTEXT_set_work_part(other.Tag());
    ASSERT_TRUE(PLANE__replace_parms(plane, 1, &input));
    EXPECT_EQ(CONTEXT_ask_work_part(), other.Tag());  // put back
    CONTEXT_set_work_part(part.Tag());
    const tag_t exp = static_cast<PLANE_CAE_parms*>(SO_ask_parms(plane))->ask_exp();
    ASSERT_NE(exp, NULL_TAG);
    EXPECT_EQ(EXP_ask_part_of_exp_tag(exp), part.Tag());
    // The user interface is offered the expressions of constraint definitions only.
    EXP_expression** exps = nullptr;
    char** texts = nullptr;
    int count = 0;
    EXPECT_EQ(PLANE_ask_ui_exp(plane, &exps, &texts, &count), 0);
    EXPECT_EQ(count, 0);
}

// The value text of a plane of the application is read from its expression,
// which checking verifies is an expression before it is read.
TEST_F(CaePlanes, TheValueTextIsReadFromAVerifiedExpression) {
    const tag_t input = Analysis(9, {2, {0, 0, 0}, {0, 0, 1}, {0, 0}});
    CONSTR_MNGMT_data_t data = Record(19, {input});
    const tag_t plane = CaePlane(&data, input);
    auto* parms = static_cast<PLANE_CAE_parms*>(SO_ask_parms(plane));
    parms->SetExp(input);
    for (const int level : {0, 1}) {
        const testsupport::CheckingLevel checking(level);
        EXPECT_EQ(testsupport::CodeOf([&] { parms->GetValue(); }),
                  level > 0 ? OM::kBadObjectError : DOCU_ERR_WRONG_CLASS)
            << level;
    }
}

// A pasted plane of the application is its base copy: a plane of the same kind
// and method on the same inputs.
TEST_F(CaePlanes, APastedPlaneIsItsBaseCopy) {
    const tag_t input = Analysis(9, {2, {0, 0, 0}, {0, 0, 1}, {0, 0}});
    const tag_t op = Operator({0, 0, 1}, {1, 0, 0}, {0, 0, 1}, input);
    Kept()[input] = op;
    CONSTR_MNGMT_data_t data = Record(19, {input});
    const tag_t plane = CaePlane(&data, input);
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, plane, &copy), 0);
    CMCP_delete_closure(closure);
    ASSERT_TRUE(PLANE__is_cae(copy));
    auto* copied = static_cast<PLANE_CAE_parms*>(SO_ask_parms(copy));
    EXPECT_EQ(copied->ask_type(), 19);
    ASSERT_EQ(copied->GetLodsLength(), 1);
    EXPECT_EQ(copied->GetLodsElem(0), op);
}

// A failed evaluation keeps the plane's evaluation origin, the one before the
// offset that the last successful evaluation computed.
TEST_F(CaePlanes, AFailedEvaluationKeepsTheEvaluationOrigin) {
    const tag_t input = Analysis(9, {2, {0, 0, 0}, {0, 0, 1}, {0, 0}});
    const tag_t op = Operator({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, input);
    const tag_t director = Director({0, 0, 2}, {1, 0, 0});
    CONSTR_MNGMT_data_t data = Record(20, {director, op});
    const CONSTR_MNGMT_offset_data_t offset{EXP_create_system_exp_tag(part.Tag(), "1"), 0};
    CONSTR_MNGMT_set_offset_and_flip(&data, &offset);
    const tag_t plane = CaePlane(&data, input);
    UPDATE_log_entity_changed(op);
    UPDATE_do_update();
    ExpectNear3(PLANE_ask_point(plane).data(), 0, 0, 3, kTol);
    double evaluated[3];
    OM::TagToPointer<PLANE>(plane)->GetEvaluationOrigin(evaluated);
    ExpectNear3(evaluated, 0, 0, 2, kTol);
    // The operator's normal along the director: no plane.
    Operators()[op] = OperatorData{{0, 0, 0}, {0, 1, 0, 0, 0, 1, 1, 0, 0}, input};
    UPDATE_log_entity_changed(op);
    UPDATE_do_update();
    ExpectNear3(PLANE_ask_point(plane).data(), 0, 0, 3, kTol);
    OM::TagToPointer<PLANE>(plane)->GetEvaluationOrigin(evaluated);
    ExpectNear3(evaluated, 0, 0, 2, kTol);
}

// A plane of a method type without evaluator keeps its place at every update,
// with an offset too: whether the method allows an offset (5) or not (29), the
// offset does not move it again and again.
TEST_F(CaePlanes, AMethodWithoutEvaluatorKeepsItsPlaceWithAnOffset) {
    for (const int type : {5, 29}) {
        const tag_t input = Analysis(9, {2, {0, 0, 0}, {0, 0, 1}, {0, 0}});
        CONSTR_MNGMT_data_t data = Record(type, {input});
        const CONSTR_MNGMT_offset_data_t offset{EXP_create_system_exp_tag(part.Tag(), "1"), 0};
        CONSTR_MNGMT_set_offset_and_flip(&data, &offset);
        const tag_t plane = CaePlane(&data, input, {1, 2, 5});
        for (int i = 0; i < 2; ++i) {
            UPDATE_log_entity_to_update(plane);
            UPDATE_do_update();
            ExpectNear3(PLANE_ask_point(plane).data(), 1, 2, 5, kTol);
        }
    }
}

}  // namespace
