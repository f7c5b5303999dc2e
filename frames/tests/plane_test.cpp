// The plane entity and its constraint definitions: creation, the record
// accessors and writers with their refusals, the reversed-normal rule, planes
// solved from associative parents through update, undo and save and load, the
// update's own tolerances, the offset and its expression, the evaluation origin,
// the modification watch, fixing, the legacy entries and the legacy method types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "core/es_matrix.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/es.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/PLANE.h"
#include "frames/dplane.h"
#include "frames/dplane_constraint.h"
#include "frames/plane.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "points/point.h"
#include "settings/settings.h"
#include "numera/wcs.h"
#include "show/datum_view.h"
#include "show/display_changes.h"
#include "show/entity_display.h"
#include "show/screen_points.h"
#include "show/views.h"
#include "show/show.h"
#include "solidshape/abc_plane_data.h"
#include "solidshape/constr_parms.h"
#include "testsupport/block_entities.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/paths.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

using namespace Orvo;
using Math::Point3;
using Math::Vector3;
using testsupport::CodeOf;

namespace {

constexpr double kTol = 1e-12;

// A planar kernel face whose kernel tag is `number`: a face of a block made
// once kernel points have used up the numbers before it. 0 when the kernel's
// numbers have passed it already.
int PlanarKernelFaceNumbered(tag_t number) {
    const TK_POINT_sf_s origin{{{0, 0, 0}}};
    const TK_AXIS2_sf_s frame = testsupport::Frame(1, 1, 1);
    int point = 0, block = 0;
    // How far past the point before it a block's first face is numbered.
    TK_POINT_create(&origin, &point);
    TK_BODY_create_solid_block(0.001, 0.001, 0.001, &frame, &block);
    const std::vector<int> probe = testsupport::FacesOf(block);
    const int offset = *std::min_element(probe.begin(), probe.end()) - point;
    while (point < static_cast<int>(number) - offset) TK_POINT_create(&origin, &point);
    if (point != static_cast<int>(number) - offset) return 0;
    TK_BODY_create_solid_block(0.001, 0.001, 0.001, &frame, &block);
    const std::vector<int> faces = testsupport::FacesOf(block);
    return std::find(faces.begin(), faces.end(), static_cast<int>(number)) != faces.end() ? static_cast<int>(number)
                                                                                          : 0;
}

class Planes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { CONTEXT_set_root_part_quiet(part.Tag()); }

    tag_t Point(double x, double y, double z) {
        const double c[3] = {x, y, z};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part.Tag(), c, &point);
        return point;
    }
    static void Move(tag_t point, Point3 to) {
        POINT_set_coordinates(point, to);
        UPDATE_log_entity_changed(point);
        UPDATE_do_update();
    }
    tag_t Fixed(Point3 origin, Vector3 normal) {
        return OM_ask_object_tag(
            PLANEFactory::from_point_and_direction(part.Tag(), origin, normal, SO_update_within_modeling));
    }
    // A constraint-defined plane of the method type; the constraints are
    // (geometry, kind) pairs, with a value or an expression.
    struct Con {
        tag_t geom;
        int kind;
        double value = 0;
        tag_t exp = NULL_TAG;
        int role = 0;
    };
    tag_t Defined(int method, const std::vector<Con>& cons, SO_update_option_t option = SO_update_within_modeling,
                  int version = 0, tag_t inPart = NULL_TAG) {
        CONSTR_MNGMT_data_t data;
        CONSTR_MNGMT_init_data(&data);
        data.method_type = method;
        data.version = version;
        data.num_constraints = data.num_geoms = static_cast<int>(cons.size());
        for (std::size_t i = 0; i < cons.size(); ++i) {
            data.constraints[i].geom = cons[i].geom;
            data.constraints[i].kind = cons[i].kind;
            data.constraints[i].value = cons[i].value;
            data.constraints[i].exp = cons[i].exp;
            data.constraints[i].role = cons[i].role;
        }
        return OM_ask_object_tag(PLANEFactory::from_constraints(inPart ? inPart : part.Tag(), &data, option));
    }
    static PLANE_CONSTR_parms* Parms(tag_t plane) { return static_cast<PLANE_CONSTR_parms*>(SO_ask_parms(plane)); }
    static PLANE* Object(tag_t plane) { return OM::TagToPointer<PLANE>(plane); }
    // Origin, normal and matrix of a plane, for tables of what must not change.
    static std::vector<double> State(tag_t plane) {
        const Point3 o = PLANE_ask_point(plane);
        const Vector3 n = PLANE_ask_direction(plane);
        const MTX3_s m = PLANE_ask_matrix(plane);
        std::vector<double> s = {o.x, o.y, o.z, n.x, n.y, n.z};
        s.insert(s.end(), m.m, m.m + 9);
        return s;
    }
    // The record's normal is the matrix's Z row and is unit.
    static void ExpectConsistent(tag_t plane) {
        const Vector3 n = PLANE_ask_direction(plane);
        const MTX3_s m = PLANE_ask_matrix(plane);
        EXPECT_NEAR(Math::Norm(n), 1.0, kTol);
        EXPECT_NEAR(m.m[6], n.x, kTol);
        EXPECT_NEAR(m.m[7], n.y, kTol);
        EXPECT_NEAR(m.m[8], n.z, kTol);
    }
    static double Distance(tag_t plane, const double* q) {
        const Point3 o = PLANE_ask_point(plane);
        const Vector3 n = PLANE_ask_direction(plane);
        return std::abs((q[0] - o.x) * n.x + (q[1] - o.y) * n.y + (q[2] - o.z) * n.z);
    }

    // A solid cylinder of the part standing on the origin about Z (millimetres;
    // the kernel in metres) and the entity of its side face.
    tag_t CylinderSide(double radius, double height) {
        const int body = testsupport::TurnedCylinder(radius * 0.001, height * 0.001, 0.0);
        PX_create_body_entities(part.Tag(), body);
        for (int face : testsupport::FacesOf(body))
            if (PX_face_ask_type(pxlook(face)) == TK_CLASS_cyl) return pxlook(face);
        return NULL_TAG;
    }

    // The side face of such a cylinder whose tag is also the number of a planar
    // kernel face (null when that cannot be arranged): the part's tags are first
    // brought well past the kernel's numbers, which then catch up.
    tag_t CylinderSideNumberingAPlanarKernelFace(double radius, double height) {
        const TK_POINT_sf_s origin{{{0, 0, 0}}};
        int kernelNext = 0;
        TK_POINT_create(&origin, &kernelNext);
        while (Point(0, 0, 0) < static_cast<tag_t>(kernelNext) + 1000) continue;
        const tag_t side = CylinderSide(radius, height);
        return PlanarKernelFaceNumbered(side) != 0 ? side : NULL_TAG;
    }

    testsupport::ScratchPart part{"plane.prt"};
};

}  // namespace

TEST_F(Planes, APlaneFromPointAndDirectionIsAnUnassociatedMethodZeroPlane) {
    const tag_t plane = Fixed({1, 2, 3}, {0, 0, 2});
    testsupport::ExpectNear3(PLANE_ask_point(plane), 1, 2, 3, 0.0);
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 0, 1, 0.0);
    ExpectConsistent(plane);
    PLANE_CONSTR_parms* parms = Parms(plane);
    ASSERT_NE(parms, nullptr);
    EXPECT_EQ(parms->ask_type(), 0);
    EXPECT_EQ(parms->GetZwVersion(), kPlaneDataVersion);
    EXPECT_FALSE(parms->ask_flip());
    EXPECT_EQ(parms->GetConstraintsLength(), 0);
    EXPECT_FALSE(PLANE_is_associative(plane));
    EXPECT_TRUE(PLANE__is_constraint_based(plane));
    EXPECT_FALSE(PLANE__is_cae(plane));
    // Its setters may be used, and an update keeps what they wrote.
    PLANE_set_point(plane, {4, 5, 6});
    UPDATE_log_entity_changed(plane);
    UPDATE_do_update();
    testsupport::ExpectNear3(PLANE_ask_point(plane), 4, 5, 6, 0.0);
    char* icon = Object(plane)->ask_icon_name();
    char* journal = Object(plane)->ask_journal_class_name();
    EXPECT_STREQ(icon, "plane");
    EXPECT_STREQ(journal, "Plane");
    SM_free(icon);
    SM_free(journal);
}

TEST_F(Planes, WritersRefuseWhatIsNoPlaneChangingNothing) {
    const tag_t plane = Fixed({1, 2, 3}, {0, 1, 0});
    const tag_t point = Point(0, 0, 0);
    auto state = [&] { return State(plane); };
    const MTX3_s broken{{1, 0, 0, 0, 1, 0, 0, 0, testsupport::kNaN}};
    const std::vector<testsupport::CodedRefusalCase> cases = {
        {"origin not finite", PLANE_ERR_INVALID_INPUT,
         [&] {
             PLANE_set_point(plane, {testsupport::kNaN, 0, 0});
         },
         state},
        {"normal not finite", PLANE_ERR_INVALID_INPUT,
         [&] {
             PLANE_set_direction(plane, {0, testsupport::kInf, 0});
         },
         state},
        {"zero normal", PLANE_ERR_ZERO_NORMAL,
         [&] {
             PLANE_set_direction(plane, {0, 0, 0});
         },
         state},
        {"matrix not finite", ES_ERR_NOT_ORTHONORMAL, [&] { PLANE__set_matrix_s(plane, broken); }, state},
        {"creation at no point", PLANE_ERR_INVALID_INPUT,
         [&] {
             Fixed({testsupport::kNaN, 0, 0}, {0, 0, 1});
         },
         state},
        {"creation with a zero normal", PLANE_ERR_ZERO_NORMAL,
         [&] {
             Fixed({0, 0, 0}, {0, 0, 0});
         },
         state},
        // The tag-level accessors verify the class: a point is no plane.
        {"a point read as a plane", OM::kBadObjectError, [&] { PLANE_ask_point(point); }, state},
        {"a point written as a plane", OM::kBadObjectError,
         [&] {
             PLANE_set_point(point, {1, 1, 1});
         },
         state},
        {"the null tag", OM::kBadObjectError, [&] { PLANE_ask_matrix(NULL_TAG); }, state},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

TEST_F(Planes, ANewNormalIsStoredUnitAndAReversalKeepsTheXAxis) {
    const tag_t plane = Fixed({0, 0, 0}, {0, 0, 1});
    MTX3_s turned{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
    PLANE__set_matrix_s(plane, turned);
    // Exactly reversed: X kept, Y negated.
    PLANE_set_direction(plane, {0, 0, -1});
    MTX3_s m = PLANE_ask_matrix(plane);
    const std::vector<double> reversed = {0, 1, 0, 1, 0, 0, 0, 0, -1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], reversed[i], kTol) << i;
    // Any other normal, also a non-unit one, gives a matrix from the normal alone,
    // and the record holds it unit.
    PLANE_set_direction(plane, {0, 3, 4});
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 0.6, 0.8, kTol);
    ExpectConsistent(plane);
    m = PLANE_ask_matrix(plane);
    EXPECT_NEAR(Math::Dot(m.m, m.m + 3), 0.0, kTol);
}

TEST_F(Planes, AThreePointPlaneFollowsItsPointsThroughUpdateUndoAndReload) {
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    EXPECT_TRUE(PLANE_is_associative(plane));
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 0, 1, kTol);
    EXPECT_EQ(Parms(plane)->GetConstraintsLength(), 3);
    const int matrices = testsupport::CountOfType(part.Tag(), ES_MATRIX_TYPE);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    Move(c, {0, 10, 10});
    const double cNow[3] = {0, 10, 10};
    EXPECT_LT(Distance(plane, cNow), kTol);
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, -std::sqrt(0.5), std::sqrt(0.5), kTol);
    ExpectConsistent(plane);
    OM_rollback_to_mark(mark);
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 0, 1, kTol);

    // Updates replace the matrix entity each time without leaving the old ones.
    for (int i = 1; i <= 100; ++i) Move(a, {0, 0, 0.01 * i});
    EXPECT_EQ(testsupport::CountOfType(part.Tag(), ES_MATRIX_TYPE), matrices);

    const tag_t reopened = part.SaveAndReopen();
    CONTEXT_set_root_part_quiet(reopened);
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(reopened, ES_PLANE_TYPE, &cycle);
    const tag_t loaded = RM_next_entity_by_type(&cycle);
    ASSERT_NE(loaded, NULL_TAG);
    OM::Object** constraints = nullptr;
    ASSERT_EQ(Parms(loaded)->GetConstraintsParms(&constraints), 3);
    const tag_t loadedB = OM_ask_tag(constraints[1], CONSTR_PARMS::geomAttId);
    SM_free(constraints);
    Move(loadedB, {10, 0, -5});
    const double bNow[3] = {10, 0, -5};
    EXPECT_LT(Distance(loaded, bNow), kTol);
}

// With the flags "DATUM_UPDATE" and "DATUM_DEBUG" set, checking updates log the
// plane before and after and each evaluation's origin and normal; without
// checking, or without the flags, nothing is logged.
TEST_F(Planes, DebugFlagsLogTheUpdate) {
    const tag_t a = Point(0, 0, 0), b = Point(1, 0, 0), c = Point(0, 1, 0);
    Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    const auto update = [&](double z) { return [&, z] { Move(a, {0, 0, z}); }; };
    EXPECT_EQ(testsupport::LogAt(1, update(1)), "");
    RDEBUG_set_flag("DATUM_UPDATE", 1);
    RDEBUG_set_flag("DATUM_DEBUG", 1);
    EXPECT_EQ(testsupport::LogAt(0, update(2)), "");
    const std::string text = testsupport::LogAt(1, update(3));
    RDEBUG_set_flag("DATUM_UPDATE", 0);
    RDEBUG_set_flag("DATUM_DEBUG", 0);
    for (const char* line : {"++++++++++++++++++++DATUM_UPDATE (PLANE_parms::update_so):",
                             "[Master_Feature_Time_Stamp = Error()", "new_origin", "so_plane_normal", "old_matrix",
                             "-------------------------------end_so_plane", "Thru_Object[Linear Edge]"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_LT(text.find("Thru_Object"), text.find("DATUM_UPDATE"));
}

// The update keeps its own fixed tolerances and does not consult its mode: a
// move below them is no change, even for the initial update.
TEST_F(Planes, TheUpdateWritesOnlyAChangeAboveItsOwnTolerances) {
    const tag_t a = Point(1, 1, 1), b = Point(11, 1, 1), c = Point(1, 11, 1);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    POINT_set_coordinates(a, {1 + 5e-11, 1, 1});
    EXPECT_EQ(Parms(plane)->update_so(SO_update_mode_initial), SO_update_unchanged);
    testsupport::ExpectNear3(PLANE_ask_point(plane), 1, 1, 1, 0.0);
    POINT_set_coordinates(a, {1.001, 1, 1});
    EXPECT_EQ(Parms(plane)->update_so(SO_update_mode_normal), SO_update_changed);
    testsupport::ExpectNear3(PLANE_ask_point(plane), 1.001, 1, 1, 0.0);
}

// A solve that fails leaves the plane as it was: its update fails, while the
// plane's own evaluate still answers 1.
TEST_F(Planes, AFailedSolveLeavesThePlaneAndEvaluateStillAnswersOne) {
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    const std::vector<double> before = State(plane);
    Move(c, {20, 0, 0});  // collinear
    EXPECT_EQ(State(plane), before);
    EXPECT_EQ(Parms(plane)->update_so(SO_update_mode_normal), SO_update_failed);
    EXPECT_EQ(Object(plane)->evaluate(), 1);
    EXPECT_EQ(State(plane), before);
    EXPECT_EQ(Object(Fixed({0, 0, 0}, {0, 0, 1}))->evaluate(), 1);
    tag_t bare = NULL_TAG;
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double origin[3] = {0, 0, 0};
    es4601(origin, identity, &bare);
    EXPECT_EQ(Object(bare)->evaluate(), -1);
}

// Planes on faces of bodies, read through their face entities in millimetres:
// tangent to a cylinder (radius 5, height 20, about Z) through a point, parallel
// to a block's face through a point, a datum plane parallel to that face, and a
// plane tangent to a second cylinder whose side face's tag is also the number of
// a planar kernel face (the cylinder is read, not that face). Each plane is
// checked by the points it must contain and its normal.
TEST_F(Planes, PlanesOnFacesOfBodiesAreSolvedInPartUnits) {
    const tag_t side = CylinderSide(5, 20);
    const testsupport::BlockEntities block = testsupport::BlockEntitiesMm(part.Tag(), 10);
    const tag_t colliding = CylinderSideNumberingAPlanarKernelFace(5, 20);
    ASSERT_NE(side, NULL_TAG);
    ASSERT_NE(colliding, NULL_TAG);
    const tag_t through = Point(13, 0, 7), beside = Point(3, 4, 5);
    // The tangent from (13, 0, 7) touches the cylinder at (25, 60, z) / 13.
    const Vector3 tangentNormal{5.0 / 13, 12.0 / 13, 0};
    const std::vector<Point3> onTangent = {{13, 0, 7}, {25.0 / 13, 60.0 / 13, 0}, {25.0 / 13, 60.0 / 13, 20}};
    const auto datum = [&](tag_t face) {
        CURVE_ABC_plane_data_s data;
        ABC_plane_data_push(&data, DPLANE_CON_PARALLEL, face, 0.0);
        ABC_plane_data_push(&data, DPLANE_CON_THROUGH, beside, 0.0);
        tag_t plane = NULL_TAG;
        EXPECT_EQ(
            CodeOf([&] { plane = DPLANE_create_constraint(part.Tag(), SO_update_within_modeling, &data, nullptr); }),
            0);
        ABC_clean_plane_data(&data);
        return plane;
    };
    struct Row {
        const char* name;
        tag_t plane;
        bool isDatum;
        Vector3 normal;
        std::vector<Point3> on;
    };
    const tag_t tangent = Defined(13, {{side, CONSTR_KIND_TANGENT}, {through, CONSTR_KIND_THROUGH}});
    const tag_t parallel = Defined(6, {{block.xSize, CONSTR_KIND_PARALLEL}, {beside, CONSTR_KIND_THROUGH}});
    const tag_t tangentColliding = Defined(13, {{colliding, CONSTR_KIND_TANGENT}, {through, CONSTR_KIND_THROUGH}});
    const std::vector<Point3> onParallel = {{3, 4, 5}, {3, -10, 50}};
    const Row rows[] = {
        {"tangent to a cylinder", tangent, false, tangentNormal, onTangent},
        {"parallel to a block's face", parallel, false, {1, 0, 0}, onParallel},
        {"datum plane parallel to a block's face", datum(block.xSize), true, {1, 0, 0}, onParallel},
        {"tangent to a cylinder whose tag numbers a planar kernel face", tangentColliding, false, tangentNormal,
         onTangent},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.plane == NULL_TAG) continue;
        const Point3 origin = row.isDatum ? DPLANE_ask_point(row.plane) : PLANE_ask_point(row.plane);
        const Vector3 normal = row.isDatum ? DPLANE_ask_direction(row.plane) : PLANE_ask_direction(row.plane);
        testsupport::ExpectNear3(normal, row.normal.x, row.normal.y, row.normal.z, 1e-9);
        for (const Point3& q : row.on) EXPECT_NEAR(Math::Dot(q - origin, normal), 0.0, 1e-9) << q.x << ", " << q.z;
    }
}

TEST_F(Planes, AnOffsetPlaneFollowsItsExpressionAndKeepsItsEvaluationOrigin) {
    const tag_t base = Fixed({0, 0, 2}, {0, 0, 1});
    const tag_t distance = EXP_create_exp_tag(part.Tag(), "gap=10");
    const tag_t plane = Defined(19, {{base, CONSTR_KIND_DISTANCE, 0, distance}});
    testsupport::ExpectNear3(PLANE_ask_point(plane), 0, 0, 12, kTol);
    PLANE_CONSTR_parms* parms = Parms(plane);
    EXPECT_EQ(parms->ask_exp(), distance);
    EXPECT_EQ(parms->GetValue(), "10");
    char* value = parms->ask_value();
    EXPECT_STREQ(value, "10");
    SM_free(value);
    parms->SetValue("25");
    UPDATE_do_update();
    testsupport::ExpectNear3(PLANE_ask_point(plane), 0, 0, 27, kTol);
    // The base plane moves: the offset plane follows.
    PLANE_set_point(base, {0, 0, -3});
    UPDATE_log_entity_changed(base);
    UPDATE_do_update();
    testsupport::ExpectNear3(PLANE_ask_point(plane), 0, 0, 22, kTol);

    // An offset of the definition itself moves the plane on; the evaluation
    // origin is where it stood before.
    const tag_t shift = EXP_create_exp_tag(part.Tag(), "shift=4");
    parms->SetOffset(shift);
    UPDATE_log_entity_to_update(plane);
    UPDATE_do_update();
    testsupport::ExpectNear3(PLANE_ask_point(plane), 0, 0, 26, kTol);
    double origin[3];
    Object(plane)->GetEvaluationOrigin(origin);
    testsupport::ExpectNear3(origin, 0, 0, 22, kTol);

    // Fixing drops the offset (logged for deletion) and the associative definition.
    Object(plane)->set_fixed();
    EXPECT_EQ(SO_ask_parms(plane), nullptr);
    UPDATE_do_update();
    EXPECT_EQ(TAG_ask_pointer_of_tag(shift), nullptr);
    // A definition that is not associative stays.
    const tag_t fixed = Fixed({0, 0, 0}, {1, 0, 0});
    Object(fixed)->set_fixed();
    EXPECT_NE(SO_ask_parms(fixed), nullptr);
}

TEST_F(Planes, EvaluationOriginOfAPlaneWithoutDefinitionIsItsOrigin) {
    tag_t plane = NULL_TAG;
    const double origin[3] = {1, 2, 3};
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    es4601(origin, identity, &plane);
    double got[3] = {0, 0, 0};
    Object(plane)->GetEvaluationOrigin(got);
    testsupport::ExpectNear3(got, 1, 2, 3, 0.0);
    // A stored one is kept until cleared.
    const double stored[3] = {7, 8, 9};
    Object(plane)->SetEvaluationOrigin(stored, false);
    Object(plane)->GetEvaluationOrigin(got);
    testsupport::ExpectNear3(got, 7, 8, 9, 0.0);
    Object(plane)->SetEvaluationOrigin(nullptr, true);
    EXPECT_FALSE(Object(plane)->HasStoredEvaluationOrigin());
    // The offset handle: untouched output while none is stored.
    double handle[3] = {-1, -1, -1};
    Object(plane)->GetOffsetHandleOrigin(handle);
    EXPECT_EQ(handle[0], -1);
    Object(plane)->SetOffsetHandleOrigin(stored);
    Object(plane)->GetOffsetHandleOrigin(handle);
    testsupport::ExpectNear3(handle, 7, 8, 9, 0.0);
}

TEST_F(Planes, TheModificationWatch) {
    const tag_t plane = Fixed({0, 0, 0}, {0, 0, 1});
    PLANE* object = Object(plane);
    // Unwatched, a plane answers modified (after a failing assertion when checking).
    if (MACH__checking_level == 0) {
        EXPECT_TRUE(object->WasModified());
    }
    object->MarkAsModified();
    EXPECT_FALSE(object->HasModifiedFlag());
    object->WatchModifications(true);
    EXPECT_FALSE(object->WasModified());
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(plane, &data);
    PLANE__set_data(plane, &data);
    EXPECT_TRUE(object->WasModified());
    object->WatchModifications(true);  // an existing mark is kept
    EXPECT_TRUE(object->WasModified());
    object->WatchModifications(false);
    EXPECT_FALSE(object->HasModifiedFlag());
}

// An existing matrix whose Z row is opposite to the normal is never shared:
// the plane gets a matrix of its own whose Z row is its normal.
TEST_F(Planes, LegacyCreationNeverTakesAnOppositeMatrix) {
    const double opposite[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    tag_t existing = NULL_TAG;
    ES_create_matrix_in_part(part.Tag(), opposite, ES_MATRIX_NEW, &existing);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double origin[3] = {1, 2, 3};
    tag_t plane = NULL_TAG;
    es4601(origin, identity, &plane);
    EXPECT_NE(ES_ask_matrix_tag_of_entity(plane), existing);
    ExpectConsistent(plane);
    EXPECT_EQ(PLANE_ask_matrix(plane).m[8], 1.0);
    EXPECT_EQ(SO_ask_parms(plane), nullptr);
    double read[3];
    es4611(&plane, read);
    testsupport::ExpectNear3(read, 1, 2, 3, 0.0);
    const double record[6] = {4, 5, 6, 0, 0, 1};
    es4620(&plane, record);
    testsupport::ExpectNear3(PLANE_ask_point(plane), 4, 5, 6, 0.0);
}

TEST_F(Planes, OlderMethodTypesAreReportedAsTheDialogsKnowThem) {
    const tag_t hinge = Point(0, 0, 0);
    const tag_t ground = Fixed({0, 0, 0}, {0, 0, 1});
    struct Case {
        int version, kind, role, reported;
    };
    // Angle planes (20): newer data by the angle constraint's side, older data by
    // its kind.
    for (const Case& c :
         {Case{kPlaneDataVersion, CONSTR_KIND_ANGLE, 1, 9}, Case{kPlaneDataVersion, CONSTR_KIND_ANGLE, 2, 5},
          Case{kPlaneDataVersion, CONSTR_KIND_ANGLE, 0, 20}, Case{1000, CONSTR_KIND_PERPENDICULAR, 0, 9},
          Case{1000, CONSTR_KIND_PARALLEL, 0, 5}, Case{1000, CONSTR_KIND_ANGLE, 0, 20}}) {
        const tag_t plane = Defined(20, {{hinge, CONSTR_KIND_THROUGH}, {ground, c.kind, 30, NULL_TAG, c.role}},
                                    SO_update_dont_update, c.version);
        CONSTR_MNGMT_data_t data;
        PLANE__ask_data(plane, &data);
        EXPECT_EQ(data.method_type, c.reported) << c.version << " " << c.kind << " " << c.role;
        EXPECT_EQ(data.mode, c.version < kPlaneModeTwoVersion ? 2 : 1);
        EXPECT_EQ(Parms(plane)->ask_type(), 20);
    }
}

// The base size is the kernel's scale factor times 0.0254, as written, whatever
// the units of that product.
TEST_F(Planes, DefaultDisplaySizeFromTheConstraintGeometry) {
    const double s = txsfac_read_tvzw() * 0.0254;
    double width = 0, height = 0;
    double point[3] = {0, 0, 0};
    // Two points 100 by 40 apart: the extents grow by 5 % of the larger.
    const tag_t spread = Defined(1, {{Point(0, 0, 7), 0}, {Point(100, 40, 7), 0}}, SO_update_dont_update);
    PLANE__ask_default_size(spread, &width, &height, point);
    ASSERT_LT(s, 45.0);
    EXPECT_NEAR(width, 105.0, kTol);
    EXPECT_NEAR(height, 45.0, kTol);
    testsupport::ExpectNear3(point, 50, 20, 0, kTol);  // the centre, projected onto the plane
    // A single point: zero extents grow to s.
    const tag_t single = Defined(1, {{Point(3, 4, 5), 0}}, SO_update_dont_update);
    PLANE__ask_default_size(single, &width, &height, point);
    EXPECT_EQ(width, s);
    EXPECT_EQ(height, s);
    testsupport::ExpectNear3(point, 3, 4, 0, kTol);
    // Geometry that cannot be boxed: the origin at size s, not the middle of an
    // empty box.
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(single, &data);
    data.constraints[0].geom = NULL_TAG;
    data.origin[0] = 9;
    PLANE__ask_default_size_2(&data, &width, &height, point);
    EXPECT_EQ(width, s);
    testsupport::ExpectNear3(point, 9, 0, 0, 0.0);
    // Methods sized by s alone; type 24 is shown at the origin.
    PLANE__ask_data(spread, &data);
    data.method_type = 24;
    PLANE__ask_default_size_2(&data, &width, &height, point);
    EXPECT_EQ(width, s);
    testsupport::ExpectNear3(point, data.origin[0], data.origin[1], data.origin[2], 0.0);
}

TEST_F(Planes, WhatTheDisplayAsks) {
    const tag_t plane = Fixed({1, 2, 3}, {0, 0, 1});
    DSS_attention_point_context_s attention{};
    EXPECT_TRUE(Object(plane)->ask_attention_point(&attention));
    testsupport::ExpectNear3(attention.point, 1, 2, 3, 0.0);
    VisualTagPlacement tag;
    EXPECT_TRUE(Object(plane)->AskVisualTagPositioning(&tag));
    testsupport::ExpectNear3(tag.GetPosition(), 1, 2, 3, 0.0);
    testsupport::ExpectNear3(tag.Normal(), 0, 0, 1, 0.0);
    EXPECT_NEAR(Math::Dot(tag.Direction(), tag.Normal()), 0.0, kTol);
    EXPECT_NEAR(Math::Norm(tag.Direction()), 1.0, kTol);
    VisualTagPlacement other(Point(0, 0, 0));
    EXPECT_FALSE(Object(plane)->AskVisualTagPositioning(&other));
    BOX3_s box;
    BOX3_init_empty(&box);
    MTX4_s shift{};
    for (int i = 0; i < 4; ++i) shift.m[5 * i] = 1.0;
    shift.m[3] = 10;
    EXPECT_TRUE(Object(plane)->ask_box_in_view(nullptr, &shift, &box));
    EXPECT_EQ(box.min_x, 11);
    EXPECT_EQ(box.max_y, 2);
}

// The symbol drawn at a screen size: the newer pipeline draws the 0.3 symbol's
// points as screen offsets from the origin in three strokes (the same at any
// zoom), the older path in model lengths at the view's scale. Fits, boxes,
// picking and area selection all use the triangle of the origin and the origin
// offset by symbol points 2 and 5.
TEST_F(Planes, SymbolDrawingFitsAndPicking) {
    const tag_t plane = Fixed({1, 2, 3}, {0, 0, 1});
    PLANE* object = Object(plane);
    const double zero[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    double symbol[8][3];
    ASSERT_EQ(dd0461(zero, up, 0.3, symbol), 0);
    const std::vector<int> pens = {0, 1, 1, 0, 1, 1, 0, 1, 1};
    const int order[9] = {7, -1, 0, 1, 2, 3, 4, 5, 6};  // -1: the origin itself
    for (const double scale : {2.0, 5.0}) {
        ASSERT_TRUE(DISP_set_active_view_scale(scale));
        DSS_regen_context_s context;
        EXPECT_TRUE(object->draw_primitives(&context));
        EXPECT_TRUE(context.drawn[0] && context.drawn[1] && context.drawn[2]);
        testsupport::ExpectNear3(context.reference_point, 1, 2, 3, 0.0);
        ASSERT_EQ(context.primitives.size(), 1u);
        const DSS_primitive_s& drawn = context.primitives[0];
        EXPECT_EQ(drawn.kind, DSS_PRIM_FIXED_SIZE_POLYLINE);
        EXPECT_EQ(drawn.line_font, 1);
        EXPECT_EQ(drawn.pens, pens);
        ASSERT_EQ(drawn.vertices.size(), 27u);
        for (int i = 0; i < 9; ++i)
            for (int d = 0; d < 3; ++d)
                EXPECT_EQ(drawn.vertices[3 * i + d], order[i] < 0 ? 0.0 : symbol[order[i]][d]) << i;
    }
    // The older path: the symbol at the origin, 0.3 times the model-extent
    // constant over the view scale (screen units per model length) in size.
    DSS_DVC_set_cgpv2(false);
    DSS_regen_context_s older;
    EXPECT_TRUE(object->draw_primitives(&older));
    DSS_DVC_set_cgpv2(true);
    ASSERT_EQ(older.primitives.size(), 1u);
    EXPECT_EQ(older.primitives[0].kind, DSS_PRIM_POLYLINE);
    const std::vector<double>& v = older.primitives[0].vertices;
    testsupport::ExpectNear3(v.data() + 3, 1, 2, 3, 0.0);
    const double size = 0.3 * ACOM_ask_MEC() * 5.0;
    EXPECT_NEAR(std::hypot(v[6] - 1, v[7] - 2, v[8] - 3), size, 1e-12 * size);

    // Fit: the origin offset by symbol points 2 and 5, in that order.
    Display::Fit fit;
    EXPECT_TRUE(object->HasScreenSizeGeometry());
    object->AddScreenPointsToFit(nullptr, nullptr, &fit);
    ASSERT_EQ(fit.ScreenPoints().size(), 2u);
    testsupport::ExpectNear3(fit.ScreenPoints()[0].Anchor(), 1, 2, 3, 0.0);
    testsupport::ExpectNear3(fit.ScreenPoints()[0].Offset(), symbol[2][0], symbol[2][1], symbol[2][2], 0.0);
    testsupport::ExpectNear3(fit.ScreenPoints()[1].Offset(), symbol[5][0], symbol[5][1], symbol[5][2], 0.0);

    // Box: the triangle with a view (it reaches the normal flag's tip, 0.3 screen
    // units of 5 above the origin); the origin alone without one.
    VIEW_base* view = DSS_VIEW_open("plane symbol");
    BOX3_s box;
    BOX3_init_empty(&box);
    EXPECT_TRUE(object->ask_box_in_view(view, nullptr, &box));
    EXPECT_NEAR(box.max_z, 3 + 1.5, 1e-12);
    EXPECT_NEAR(box.min_z, 3, 1e-12);
    BOX3_init_empty(&box);
    object->ask_box_in_view(nullptr, nullptr, &box);
    EXPECT_EQ(box.max_z, 3.0);
    DSS_FIT_set_include_screen_size_geometry(false);
    BOX3_init_empty(&box);
    object->ask_box_in_view(view, nullptr, &box);
    EXPECT_EQ(box.max_z, 3.0);
    DSS_FIT_set_include_screen_size_geometry(true);
    DSS_VIEW_close_all();

    // Picking in a top view: the cursor on the origin is on two edges (distance
    // 0); through an occurrence moved 10 along X the same cursor is 10 away from
    // the nearest edge at least, and the cursor moved with it is on it again.
    const double top[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double atOrigin[2] = {1, 2}, moved[2] = {11, 2};
    SEL_distance_context_s pick;
    SEL_init_distance_context(&pick, top, atOrigin, NULL_TAG);
    EXPECT_TRUE(object->sel_distance_squared(&pick));
    EXPECT_NEAR(pick.distance_squared, 0.0, 1e-24);
    tag_t assembly = NULL_TAG;
    PART_create_part(testsupport::TempPath("plane_symbol_assembly.prt").c_str(), PART_UNITS_MM, &assembly);
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part.Tag(), plane, 10.0);
    SEL_init_distance_context(&pick, top, moved, occurrence);
    EXPECT_TRUE(object->sel_distance_squared(&pick));
    EXPECT_NEAR(pick.distance_squared, 0.0, 1e-24);
    SEL_init_distance_context(&pick, top, atOrigin, occurrence);
    EXPECT_TRUE(object->sel_distance_squared(&pick));
    EXPECT_GT(pick.distance_squared, 1.5 * 1.5);
    PART_close(assembly);
    // A routine that measures nothing: no hit, the best distance left at 1e20.
    SEL_init_distance_context(&pick, top, atOrigin, NULL_TAG);
    pick.segment_distance = [](const SEL_distance_context_s*, const double*, const double*, double*, double*) {
        return false;
    };
    EXPECT_FALSE(object->sel_distance_squared(&pick));
    EXPECT_EQ(pick.distance_squared, 1e20);

    // Area selection: crossing a rectangle about the origin selects; a rectangle
    // away from the symbol does not; inside a rectangle that holds only the origin
    // does not either (the triangle's edges leave it).
    MTX4_s identity;
    MTX4_identity(&identity);
    const struct {
        double low[2], high[2];
        int mode;
        bool selected;
    } areas[] = {{{0.5, 1.5}, {1.5, 2.5}, SEL_AREA_MODE_CROSSING, true},
                 {{20, 20}, {30, 30}, SEL_AREA_MODE_CROSSING, false},
                 {{0.9, 1.9}, {1.1, 2.1}, SEL_AREA_MODE_INSIDE, false},
                 {{-10, -10}, {10, 10}, SEL_AREA_MODE_INSIDE, true}};
    for (const auto& a : areas) {
        SEL_rectangle_area_s rectangle{identity, {a.low[0], a.low[1]}, {a.high[0], a.high[1]}};
        SEL_area_test_context_s area;
        SEL_init_rectangle_context(&area, &rectangle, a.mode);
        EXPECT_EQ(object->ask_in_selection_area(&area), a.selected) << a.low[0];
    }
    DISP_set_active_view_scale(1.0);
}

// The translucency preference: the first ask reads the user's preference over a
// value set before it (that value is lost); a change redraws datum planes, grids
// and selection planes once each; setting the kept value redraws nothing.
TEST_F(Planes, TranslucencyPreference) {
    const auto redraws = [] {
        std::vector<std::string> calls;
        for (const auto& change : Show::DisplayChanges()) calls.push_back(change.call);
        Show::ClearDisplayChanges();
        return calls;
    };
    const std::vector<std::string> all = {"DATUM_plane_regenerate_display_all",
                                          "SKELETON_BoundedGrid_RegenerateDisplayAll",
                                          "SKELETON_EntitySelectionPlane_RegenerateDisplayAll"};
    MTX3_s identity;
    MTX3_identity(&identity);
    const tag_t datum = DPLANE_create_doubles(part.Tag(), SO_update_within_modeling, {0, 0, 0}, identity);
    SETTINGS_set_logical("Disable_Plane_Translucency", false);
    Show::ClearDisplayChanges();
    PLANE__set_disable_translucency_preference(true);
    EXPECT_EQ(redraws(), all);
    EXPECT_FALSE(PLANE__ask_disable_translucency_preference());
    SETTINGS_set_logical("Disable_Plane_Translucency", true);
    EXPECT_FALSE(PLANE__ask_disable_translucency_preference());
    PLANE__set_disable_translucency_preference(false);
    EXPECT_TRUE(redraws().empty());
    PLANE__set_disable_translucency_preference(true);
    const std::vector<Show::DisplayChange> changes = Show::DisplayChanges();
    EXPECT_EQ(redraws(), all);
    ASSERT_FALSE(changes.empty());
    EXPECT_NE(std::find(changes[0].tags.begin(), changes[0].tags.end(), datum), changes[0].tags.end());
    EXPECT_TRUE(PLANE__ask_disable_translucency_preference());
}

// An exception inside the evaluation is raised again as "Evaluation of plane %u
// failed"; a successful evaluation stores the solved record back, so the
// constraint objects are new after every update.
TEST_F(Planes, EvaluationRebuildsItsConstraintsAndFailuresRaiseTheirOwnError) {
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    PLANE_CONSTR_parms* parms = Parms(plane);
    const OM::Object* before = parms->GetConstraintsElem(0);
    Move(a, {0, 0, 1});
    EXPECT_NE(parms->GetConstraintsElem(0), before);
    // A fourth constraint does not fit the solver's record.
    CONSTR_MNGMT_constraint_t entry{};
    entry.geom = a;
    parms->SetConstraintsLength(4);
    parms->SetConstraintsElem(3, CONSTR_create_from_entry(&entry));
    const std::string text = testsupport::RaisedText(PLANE_ERR_EVALUATION_FAILED,
                                                     [&] { parms->update_so(SO_update_mode_normal); });
    EXPECT_NE(text.find("Evaluation of plane"), std::string::npos) << text;
}

// A constraint-defined plane may read a parent of the timeline when it is tangent
// to a face, or when a direct edit of a cross section refers to it; asked through
// the definition base, as the update engine and the feature framework ask.
TEST_F(Planes, TangencyOrACrossSectionEditLetsAPlaneReferenceTimelineParents) {
    const tag_t base = Fixed({0, 0, 0}, {0, 0, 1});
    const tag_t plane = Defined(19, {{base, CONSTR_KIND_DISTANCE, 3}});
    const SO_parms* parms = SO_ask_parms(plane);
    EXPECT_FALSE(parms->CanReferenceTimelineParent());
    EXPECT_FALSE(SO_ask_parms(base) && SO_ask_parms(base)->CanReferenceTimelineParent());

    // A tangency constraint among the constraints.
    CONSTR_MNGMT_constraint_t entry{};
    entry.geom = base;
    entry.kind = CONSTR_KIND_TANGENT;
    Parms(plane)->SetConstraintsLength(2);
    Parms(plane)->SetConstraintsElem(1, CONSTR_create_from_entry(&entry));
    EXPECT_TRUE(parms->CanReferenceTimelineParent());
    Parms(plane)->SetConstraintsLength(1);
    EXPECT_FALSE(parms->CanReferenceTimelineParent());

    // Features referring to the plane: only a cross-section edit counts.
    auto featureOn = [&](int parmsClass) {
        const tag_t record = FREC_create(part.Tag(), 10);
        FREC_set_parms(record, FEATURE_PARMS_create(part.Tag(), parmsClass));
        OM::Object* object = TAG_ask_pointer_of_tag(record);
        OM_set_array_length(object, FEATURE_RECORD::outputsAttId, 1);
        OM_set_tags(object, FEATURE_RECORD::outputsAttId, 0, 1, &plane);
    };
    featureOn(BREP_PARMSClassId);
    EXPECT_FALSE(parms->CanReferenceTimelineParent());
    featureOn(EditCrossSectionParmsClassId);
    EXPECT_TRUE(parms->CanReferenceTimelineParent());
}

// Replacing the parent of an offset plane by a copy recorded as running against
// it reverses both flips, so that the plane stays on the side it was; a copy
// running along it changes neither.
TEST_F(Planes, AMirroredNewParentKeepsTheOffsetPlaneOnItsSide) {
    const tag_t base = Fixed({0, 0, 0}, {0, 0, 1});
    const tag_t plane = Defined(19, {{base, CONSTR_KIND_DISTANCE, 5}});
    testsupport::ExpectNear3(PLANE_ask_point(plane), 0, 0, 5, kTol);
    PLANE_CONSTR_parms* parms = Parms(plane);
    const double pick[3] = {0, 0, 0};
    for (int reversed : {0, 1}) {
        const tag_t replacement = Fixed({0, 0, 1}, {0, 0, reversed ? -1.0 : 1.0});
        const tag_t old = OM_ask_tag(parms->GetConstraintsElem(0), CONSTR_PARMS::geomAttId);
        CMCP_set_object_pick_point(old, replacement, pick, reversed);
        OM_tag_map* map = OM_create_tag_map();
        OM_insert_into_tag_map(map, old, replacement);
        const bool flip = parms->ask_flip();
        parms->replace_parents(map);
        OM_delete_tag_map(map);
        CMCP_clear_object_pick_points();
        EXPECT_EQ(OM_ask_tag(parms->GetConstraintsElem(0), CONSTR_PARMS::geomAttId), replacement);
        EXPECT_EQ(parms->ask_flip(), reversed ? !flip : flip);
        EXPECT_EQ(OM_ask_logical(parms->GetConstraintsElem(0), CONSTR_PARMS::flipAttId), reversed == 1);
        UPDATE_log_entity_to_update(plane);
        UPDATE_do_update();
        // Five above the new parent's plane at z = 1, on the side it was.
        testsupport::ExpectNear3(PLANE_ask_point(plane), 0, 0, 6, kTol);
    }
}

// A replacement on a definition with fewer constraints than its method names
// (type 10 asks two, type 19 one) changes nothing: only the checking build
// stops it, with the assertion.
TEST_F(Planes, AReplacementWithTooFewConstraintsChangesNothing) {
    const tag_t base = Fixed({0, 0, 0}, {0, 0, 1}), other = Fixed({0, 0, 1}, {0, 0, -1});
    const struct {
        int method;
        std::vector<Con> cons;
        const char* assertion;
    } cases[] = {{10, {{base, CONSTR_KIND_THROUGH}}, "numGeoms > 1"}, {19, {}, "numGeoms > 0"}};
    for (const auto& c : cases) {
        const tag_t plane = Defined(c.method, c.cons, SO_update_dont_update);
        PLANE_CONSTR_parms* parms = Parms(plane);
        OM_tag_map* map = OM_create_tag_map();
        OM_insert_into_tag_map(map, base, other);
        const bool flip = parms->ask_flip();
        const int constraints = parms->GetConstraintsLength();
        {
            const testsupport::CheckingLevel unchecked(0);
            parms->replace_parents(map);
        }
        EXPECT_EQ(parms->ask_flip(), flip) << c.method;
        EXPECT_EQ(parms->GetConstraintsLength(), constraints);
        {
            const testsupport::CheckingLevel checked(1);
            EXPECT_NE(testsupport::RaisedText(Orvo::Error::kAssertionFailedCode, [&] { parms->replace_parents(map); })
                          .find(c.assertion),
                      std::string::npos)
                << c.method;
        }
        OM_delete_tag_map(map);
    }
}

TEST_F(Planes, ExpressionsOfferedToTheUserInterface) {
    const tag_t base = Fixed({0, 0, 0}, {0, 0, 1});
    const tag_t gap = EXP_create_exp_tag(part.Tag(), "gap=3");
    const tag_t plane = Defined(19, {{base, CONSTR_KIND_DISTANCE, 0, gap}});
    const tag_t shift = EXP_create_exp_tag(part.Tag(), "shift=1");
    Parms(plane)->SetOffset(shift);
    EXP_expression** exps = nullptr;
    char** texts = nullptr;
    int count = 0;
    EXPECT_EQ(PLANE_ask_ui_exp(plane, &exps, &texts, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(OM_ask_object_tag(exps[0]), gap);
    EXPECT_STREQ(texts[0], "Plane Offset");
    EXPECT_EQ(OM_ask_object_tag(exps[1]), shift);
    // A plane without expressions appends nothing.
    EXPECT_EQ(PLANE_ask_ui_exp(Fixed({0, 0, 0}, {1, 0, 0}), &exps, &texts, &count), 0);
    EXPECT_EQ(count, 2);
    for (int i = 0; i < count; ++i) SM_free(texts[i]);
    SM_free(texts);
    SM_free(exps);
}

// A pasted plane refers to the copies of its parents and solves on them; an
// offset plane pasted onto a copy of its parent running against it keeps its
// side (both flips reversed).
TEST_F(Planes, PastedPlanesSolveOnTheCopiesOfTheirParents) {
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    CMCP_closure* closure = CMCP_create_closure(false);
    const tag_t a2 = Point(0, 0, 5), b2 = Point(10, 0, 5), c2 = Point(0, 10, 15);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), a, a2);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), b, b2);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), c, c2);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, plane, &copy), 0);
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_NE(ES_ask_matrix_tag_of_entity(copy), ES_ask_matrix_tag_of_entity(plane));
    EXPECT_EQ(OM_ask_tag(Parms(copy)->GetConstraintsElem(2), CONSTR_PARMS::geomAttId), c2);

    const tag_t base = Fixed({0, 0, 0}, {0, 0, 1});
    const tag_t offset = Defined(19, {{base, CONSTR_KIND_DISTANCE, 5}});
    const tag_t baseCopy = Fixed({0, 0, 1}, {0, 0, -1});
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), base, baseCopy);
    const double pick[3] = {0, 0, 0};
    CMCP_set_object_pick_point(base, baseCopy, pick, 1);
    tag_t offsetCopy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, offset, &offsetCopy), 0);
    CMCP_clear_object_pick_points();
    CMCP_delete_closure(closure);
    EXPECT_TRUE(Parms(offsetCopy)->ask_flip());
    EXPECT_FALSE(Parms(offset)->ask_flip());
    UPDATE_log_entity_to_update(copy);
    UPDATE_log_entity_to_update(offsetCopy);
    UPDATE_do_update();
    const double c2At[3] = {0, 10, 15};
    EXPECT_LT(Distance(copy, c2At), kTol);
    testsupport::ExpectNear3(PLANE_ask_point(offsetCopy), 0, 0, 6, kTol);
    testsupport::ExpectNear3(PLANE_ask_direction(offsetCopy), 0, 0, 1, kTol);
}

// Through an occurrence a plane's origin and normal are the prototype's carried
// into the assembly; writing the record of an occurrence is refused.
TEST_F(Planes, OccurrencesReadThePrototypeAndCannotBeWritten) {
    testsupport::ScratchPart assembly{"plane_assembly.prt"};
    CONTEXT_set_work_part(part.Tag());
    const tag_t plane = Fixed({1, 2, 3}, {0, 0, 1});
    const tag_t occurrence = testsupport::OccurrenceIn(assembly.Tag(), part.Tag(), plane, 100);
    ASSERT_NE(occurrence, NULL_TAG);
    double origin[3];
    es4611(&occurrence, origin);
    testsupport::ExpectNear3(origin, 101, 2, 3, kTol);
    testsupport::ExpectNear3(PLANE_ask_direction(occurrence), 0, 0, 1, kTol);
    const double record[6] = {0, 0, 0, 0, 0, 1};
    EXPECT_EQ(CodeOf([&] { es4620(&occurrence, record); }), PLANE_ERR_WRITE_OCCURRENCE);
    testsupport::ExpectNear3(PLANE_ask_point(plane), 1, 2, 3, 0.0);
}

// A plane of an assembly constrained directly by occurrences reads their
// prototypes carried into the assembly: a point (through it), a plane (offset
// from it) and a cylindrical face (tangent to it), under an instance that turns
// and moves its part.
TEST_F(Planes, ConstraintsOnOccurrencesReadTheGeometryInTheAssembly) {
    testsupport::ScratchPart assembly{"plane_constraint_assembly.prt"};
    CONTEXT_set_work_part(part.Tag());
    const tag_t point = Point(1, 2, 5);
    const tag_t base = Fixed({1, 2, 3}, {1, 0, 0});
    const tag_t side = CylinderSide(5, 20);
    // A quarter turn about Z, then 100 along X: (x, y, z) goes to (100 - y, x, z).
    const double place[16] = {0, -1, 0, 100, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t partOcc = testsupport::PlaceInAssembly(assembly.Tag(), part.Tag(), place, "child");
    ASSERT_NE(partOcc, NULL_TAG);
    const tag_t pointThere = OCC_establish_occurrence(partOcc, point);
    const tag_t baseThere = OCC_establish_occurrence(partOcc, base);
    CONTEXT_set_work_part(assembly.Tag());
    auto defined = [&](int method, const std::vector<Con>& cons) {
        return Defined(method, cons, SO_update_within_modeling, 0, assembly.Tag());
    };
    tag_t a = NULL_TAG, b = NULL_TAG;
    const double origin[3] = {0, 0, 0}, alongY[3] = {0, 10, 0};
    ES_create_point_in_part(assembly.Tag(), origin, &a);
    ES_create_point_in_part(assembly.Tag(), alongY, &b);

    const tag_t throughOcc = defined(
        1, {{pointThere, CONSTR_KIND_THROUGH}, {a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}});
    const double pointAt[3] = {98, 1, 5};
    EXPECT_LT(Distance(throughOcc, pointAt), kTol);
    EXPECT_LT(Distance(throughOcc, origin), kTol);
    EXPECT_LT(Distance(throughOcc, alongY), kTol);

    const tag_t gap = EXP_create_exp_tag(assembly.Tag(), "gap=10");
    const tag_t offsetOcc = defined(19, {{baseThere, CONSTR_KIND_DISTANCE, 0, gap}});
    testsupport::ExpectNear3(PLANE_ask_point(offsetOcc), 98, 11, 3, kTol);
    testsupport::ExpectNear3(PLANE_ask_direction(offsetOcc), 0, 1, 0, kTol);

    // The cylinder's axis runs along Z through (100, 0); the tangent from
    // (100, 13, 7) touches it at (100 - 60 / 13, 25 / 13, z).
    tag_t from = NULL_TAG;
    const double fromAt[3] = {100, 13, 7};
    ES_create_point_in_part(assembly.Tag(), fromAt, &from);
    const tag_t tangentOcc = defined(
        13, {{OCC_establish_occurrence(partOcc, side), CONSTR_KIND_TANGENT}, {from, CONSTR_KIND_THROUGH}});
    testsupport::ExpectNear3(PLANE_ask_direction(tangentOcc), -12.0 / 13, 5.0 / 13, 0, 1e-9);
    const double touching[3] = {100 - 60.0 / 13, 25.0 / 13, 20};
    EXPECT_LT(Distance(tangentOcc, fromAt), 1e-9);
    EXPECT_LT(Distance(tangentOcc, touching), 1e-9);
}

TEST_F(Planes, CreationRollsBackWithItsUndoMark) {
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const std::size_t objects = OM_ask_object_count();
    const int matrices = testsupport::CountOfType(part.Tag(), ES_MATRIX_TYPE);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    const tag_t defined = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    const tag_t fixed = Fixed({1, 2, 3}, {0, 1, 0});
    OM_rollback_to_mark(mark);
    EXPECT_EQ(TAG_ask_pointer_of_tag(defined), nullptr);
    EXPECT_EQ(TAG_ask_pointer_of_tag(fixed), nullptr);
    EXPECT_EQ(OM_ask_object_count(), objects);
    EXPECT_EQ(testsupport::CountOfType(part.Tag(), ES_MATRIX_TYPE), matrices);
}
