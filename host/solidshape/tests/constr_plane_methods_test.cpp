// The plane methods the constraint manager finds for constraint sets (entries in
// any order, the solver's sets followed by Inferred, unknown sets none, a record
// of too many constraints refused), faces with an axis, and the entity of a
// constraint's geometry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "solidshape/constr_plane_methods.h"
#include "testsupport/errors.h"
#include "solidshape/constr_plane_geometry.h"
#include "testsupport/constraint_geometry.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"

namespace {

using Set = std::vector<std::pair<int, int>>;  // (geometry code, kind) per constraint

CONSTR_MNGMT_data_t Record(const Set& set) {
    CONSTR_MNGMT_data_t data;
    CONSTR_MNGMT_init_data(&data);
    data.num_constraints = data.num_geoms = static_cast<int>(set.size());
    for (std::size_t i = 0; i < set.size(); ++i) {
        data.constraints[i].geom_code = set[i].first;
        data.constraints[i].kind = set[i].second;
    }
    return data;
}

std::vector<int> Methods(const CONSTR_MNGMT_data_t& data, int* status = nullptr) {
    int count = -1;
    int* methods = reinterpret_cast<int*>(1);
    const int s = CONSTR_MNGMT_ask_methods(&data, &count, &methods);
    if (status) *status = s;
    std::vector<int> out(methods, methods + count);
    SM_free(methods);
    return out;
}

constexpr int P = CONSTR_GEOM_POINT, L = CONSTR_GEOM_LINE, E = CONSTR_GEOM_SOLID_EDGE, D = CONSTR_GEOM_DIRECTION,
              F = CONSTR_GEOM_PLANE, O = CONSTR_GEOM_OTHER;
constexpr int kThrough = CONSTR_KIND_THROUGH;

TEST(ConstrPlaneMethods, SetsGiveTheirMethodThenInferredWhenTheSolverKnowsThem) {
    const std::vector<std::pair<Set, std::vector<int>>> cases = {
        {{{F, CONSTR_KIND_DISTANCE}}, {19, 1}},
        {{{O, CONSTR_KIND_SECTION}}, {21, 1}},
        {{{F, kThrough}}, {2}},
        {{{P, kThrough}}, {23, 1}},
        {{{CONSTR_GEOM_POINT_ON_CURVE, kThrough}}, {23, 1}},
        {{{E, kThrough}}, {26}},
        {{{P, kThrough}, {P, kThrough}, {P, kThrough}}, {25, 1}},
        {{{D, CONSTR_KIND_PERPENDICULAR}, {P, kThrough}}, {22, 1}},
        {{{F, CONSTR_KIND_PARALLEL}, {P, kThrough}}, {6, 1}},
        {{{P, kThrough}, {L, kThrough}}, {1}},
        {{{E, kThrough}, {L, kThrough}}, {27, 1}},
        {{{L, kThrough}, {F, CONSTR_KIND_PERPENDICULAR}}, {7, 1}},
        {{{F, CONSTR_KIND_PARALLEL}, {L, kThrough}}, {5, 1}},
        {{{F, CONSTR_KIND_ANGLE}, {L, kThrough}}, {20, 1}},
        {{{E, CONSTR_KIND_ANGLE}, {L, kThrough}}, {20, 1}},
        {{{L, CONSTR_KIND_DISTANCE}, {P, kThrough}}, {1}},
        {{{E, kThrough}, {D, CONSTR_KIND_DISTANCE}}, {1}},
        {{{L, CONSTR_KIND_DISTANCE}, {F, CONSTR_KIND_PARALLEL}}, {1}},
        {{{F, CONSTR_KIND_PERPENDICULAR}, {E, CONSTR_KIND_DISTANCE}}, {1}},
        {{{L, CONSTR_KIND_DISTANCE}}, {}},
        {{{F, CONSTR_KIND_BISECTOR}, {F, CONSTR_KIND_BISECTOR}}, {10, 1}},
        {{{P, kThrough}, {F, CONSTR_KIND_TANGENT}}, {13, 1}},
        {{{F, CONSTR_KIND_TANGENT}, {F, CONSTR_KIND_PARALLEL}}, {15, 1}},
        // No method: two planes through faces, a point twice, nothing at all.
        {{{F, kThrough}, {L, kThrough}}, {}},
        {{{F, kThrough}, {F, kThrough}}, {}},
        {{{P, kThrough}, {P, kThrough}}, {}},
        {{}, {}},
    };
    for (const auto& [set, expected] : cases) {
        int status = -1;
        EXPECT_EQ(Methods(Record(set), &status), expected) << "set of " << set.size();
        EXPECT_EQ(status, 0);
    }
}

TEST(ConstrPlaneMethods, ARecordOfTooManyConstraintsIsRefusedListingNothing) {
    CONSTR_MNGMT_data_t data = Record({{P, kThrough}});
    for (int n : {-1, CONSTR_MNGMT_MAX_CONSTRAINTS + 1}) {
        data.num_constraints = n;
        int status = 0;
        EXPECT_TRUE(Methods(data, &status).empty());
        EXPECT_EQ(status, CONSTR_ERR_BAD_RECORD);
    }
}

// Face entities: the side of a cylinder has an axis; its flat ends, a block's and
// a sphere's faces have none, nor has what is no face entity: the body, or the
// kernel's own tag of the cylinder's side (unless the part's tag of that number
// is a face entity itself).
TEST(ConstrPlaneMethods, FacesWithAnAxis) {
    testsupport::ScratchPart part{"constr_plane_methods_faces.prt"};
    const auto entities = [&](int body) {
        PX_create_body_entities(part.Tag(), body);
        std::vector<tag_t> faces;
        for (int face : testsupport::FacesOf(body)) faces.push_back(pxlook(face));
        return faces;
    };
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int cylinder = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(0.002, 0.01, &frame, &cylinder), TK_ERROR_no_errors);
    int round = 0, flat = 0;
    for (tag_t face : entities(cylinder)) (CONSTR_MNGMT_is_cyl_con_tor_rev_face(face) ? round : flat)++;
    EXPECT_EQ(round, 1);
    EXPECT_EQ(flat, 2);
    for (tag_t face : entities(testsupport::SolidBlockMm(5))) EXPECT_FALSE(CONSTR_MNGMT_is_cyl_con_tor_rev_face(face));
    for (tag_t face : entities(testsupport::SolidSphereMm(5))) EXPECT_FALSE(CONSTR_MNGMT_is_cyl_con_tor_rev_face(face));
    EXPECT_FALSE(CONSTR_MNGMT_is_cyl_con_tor_rev_face(NULL_TAG));
    EXPECT_FALSE(CONSTR_MNGMT_is_cyl_con_tor_rev_face(pxlook(cylinder)));
    for (int face : testsupport::FacesOf(cylinder))
        if (!ES_solid_is_a_face(static_cast<tag_t>(face))) {
            EXPECT_FALSE(CONSTR_MNGMT_is_cyl_con_tor_rev_face(static_cast<tag_t>(face))) << "kernel face " << face;
        }
}

TEST(ConstrPlaneMethods, GeometryThatStandsForNoEntity) {
    const CONSTR_MNGMT_data_t data = Record({});
    for (tag_t dead : {NULL_TAG, static_cast<tag_t>(987654)}) {
        int error = 0;
        EXPECT_EQ(CONSTR_MNGMT_get_zw_eid(&data, dead, &error), NULL_TAG);
        EXPECT_EQ(error, CONSTR_ERR_NO_ENTITY);
    }
}

// Two linear objects meet, are parallel, skew or on one line; what is no linear
// object answers unknown.
TEST(ConstrPlaneMethods, SpatialRelationshipOfTwoLinearObjects) {
    const testsupport::ConstraintGeometryInstalled installed;
    using testsupport::AddConstraintGeometry;
    const tag_t x = AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {0, 0, 0}, {1, 0, 0});
    const std::vector<std::pair<tag_t, int>> cases = {
        {AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {5, -1, 0}, {0, 2, 0}), CONSTR_LINEAR_MEETING},
        {AddConstraintGeometry(CONSTR_GEOMETRY_DIRECTION, {0, 0, 0}, {1, 1, 1}), CONSTR_LINEAR_MEETING},
        {AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {0, 3, 0}, {-2, 0, 0}), CONSTR_LINEAR_PARALLEL},
        {AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {0, 0, 3}, {0, 1, 0}), CONSTR_LINEAR_SKEW},
        {AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {7, 0, 0}, {3, 0, 0}), CONSTR_LINEAR_ON_ONE_LINE},
        {AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {1, 0, 0}), CONSTR_LINEAR_UNKNOWN},
        {AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {0, 0, 0}, {0, 0, 0}), CONSTR_LINEAR_UNKNOWN},
    };
    for (const auto& [other, expected] : cases) {
        EXPECT_EQ(CONSTR_MNGMT__check_spatial_relationship_of_two_linear(x, other, 0), expected) << other;
        EXPECT_EQ(CONSTR_MNGMT__check_spatial_relationship_of_two_linear(other, x, 1), expected) << other;
    }
}

}  // namespace

// A point is on the plane within the tolerance, measured along the normal
// whatever its length; a zero normal names no plane.
TEST(ConstrPlaneMethods, PointOnPlaneWithinTolerance) {
    const double origin[3] = {1, 2, 3};
    const double normal[3] = {0, 0, 4};
    const struct {
        double point[3];
        const double* normal;
        bool on;
    } cases[] = {
        {{7, -5, 3}, normal, true},
        {{1, 2, 3 + 0.9e-8}, normal, true},
        {{1, 2, 3 - 1.1e-8}, normal, false},
        {{1, 2, 4}, normal, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CONSTR_MNGMT_point_on_plane(c.point, origin, c.normal, 1e-8), c.on) << c.point[2];
    const double zero[3] = {0, 0, 0};
    EXPECT_FALSE(CONSTR_MNGMT_point_on_plane(origin, origin, zero, 1e-8));
}

// A new constraint takes the kind its method gives geometry of its shape; a set
// the method does not know gives none.
TEST(ConstrPlaneMethods, ClassifiesAConstraintByItsMethod) {
    const int plane[1] = {CONSTR_GEOM_PLANE}, curve[1] = {CONSTR_GEOM_OTHER};
    const int pointLine[2] = {CONSTR_GEOM_POINT, CONSTR_GEOM_LINE}, lineLine[2] = {CONSTR_GEOM_LINE, CONSTR_GEOM_LINE};
    const struct {
        const char* what;
        int method, index, count;
        const int* codes;
        int kind;
    } cases[] = {
        {"distance from a plane", CONSTR_METHOD_DISTANCE, 0, 1, plane, CONSTR_KIND_DISTANCE},
        {"Frenet on any curve", CONSTR_METHOD_FRENET, 0, 1, curve, CONSTR_KIND_SECTION},
        {"point and direction: the point", CONSTR_METHOD_POINT_DIR, 0, 2, pointLine, CONSTR_KIND_THROUGH},
        {"point and direction: the direction", CONSTR_METHOD_POINT_DIR, 1, 2, pointLine, CONSTR_KIND_PERPENDICULAR},
        {"distance from a curve", CONSTR_METHOD_DISTANCE, 0, 1, curve, -1},
        {"point and direction of two lines", CONSTR_METHOD_POINT_DIR, 0, 2, lineLine, -1},
        {"beyond the count", CONSTR_METHOD_DISTANCE, 1, 1, plane, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CONSTR_MNGMT_classify_constraint(c.method, c.index, c.count, c.codes), c.kind) << c.what;
}

// Objects set into a record: an entry that held a constraint keeps its kind, side
// and value; a new one takes its method's kind, or "through" when the method has
// no set that fits; entries beyond the count are cleared. A count out of range,
// or objects missing, change nothing.
TEST(ConstrPlaneMethods, ObjectsSetIntoARecord) {
    testsupport::ConstraintGeometryInstalled installed;
    const tag_t point = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {0, 0, 0});
    const tag_t line = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {0, 0, 0}, {0, 0, 1});
    CONSTR_MNGMT_data_t data = Record({{CONSTR_GEOM_PLANE, CONSTR_KIND_DISTANCE}, {CONSTR_GEOM_POINT, 0}});
    data.num_constraints = data.num_geoms = 1;
    data.constraints[0].value = 5;
    data.constraints[0].role = 1;
    data.constraints[1].value = 9;
    data.method_type = CONSTR_METHOD_POINT_DIR;
    const tag_t objects[2] = {point, line};
    CONSTR_MNGMT_plane_set_geometry(&data, 2, objects);
    EXPECT_EQ(data.num_constraints, 2);
    EXPECT_EQ(data.num_geoms, 2);
    EXPECT_EQ(data.constraints[0].kind, CONSTR_KIND_DISTANCE);
    EXPECT_EQ(data.constraints[0].value, 5);
    EXPECT_EQ(data.constraints[0].role, 1);
    EXPECT_EQ(data.constraints[0].geom_code, CONSTR_GEOM_POINT);
    EXPECT_EQ(data.constraints[1].kind, CONSTR_KIND_PERPENDICULAR);
    EXPECT_EQ(data.constraints[1].value, 0);  // a new entry starts clear
    EXPECT_EQ(data.constraints[1].geom, line);

    data.method_type = 0;  // no method: a new entry is a "through" one
    data.constraints[2].kind = CONSTR_KIND_ANGLE;
    const tag_t three[3] = {point, line, point};
    CONSTR_MNGMT_plane_set_geometry(&data, 3, three);
    EXPECT_EQ(data.constraints[2].kind, CONSTR_KIND_THROUGH);
    CONSTR_MNGMT_plane_set_geometry(&data, 1, objects);
    EXPECT_EQ(data.num_geoms, 1);
    EXPECT_EQ(data.constraints[1].geom, NULL_TAG);
    EXPECT_STREQ(data.constraints[1].exp_name, "0.0");

    for (const int count : {-1, CONSTR_MNGMT_MAX_CONSTRAINTS + 1}) {
        const CONSTR_MNGMT_data_t before = data;
        EXPECT_EQ(testsupport::CodeOf([&] { CONSTR_MNGMT_plane_set_geometry(&data, count, three); }),
                  CONSTR_ERR_BAD_RECORD)
            << count;
        EXPECT_EQ(std::memcmp(&before, &data, sizeof data), 0) << count;
    }
    EXPECT_EQ(testsupport::CodeOf([&] { CONSTR_MNGMT_plane_set_geometry(&data, 2, nullptr); }), CONSTR_ERR_BAD_RECORD);
    const std::string text = testsupport::RaisedText(CONSTR_ERR_BAD_RECORD,
                                                     [&] { CONSTR_MNGMT_plane_set_geometry(&data, 4, three); });
    EXPECT_NE(text.find("at most 3 defining objects, not 4"), std::string::npos) << text;
}
