// Points on conics across parts and pastes: scaling between parts of other
// units, save-as and reassociation through the point's transform, the
// navigator, copies whose base copy fails, the centre's direction, and the
// hand-over of analysis inputs to the analysis application.
#include <functional>
#include <optional>

#include "core/caegeom_utility.h"
#include "docu/docunav.h"
#include "docu/part_names.h"
#include "points/point_extract.h"
#include "testsupport/component_link.h"
#include "testsupport/entities.h"
#include "testsupport/interpart.h"
#include "point_on_conic_fixture.h"

using namespace conic_points;

namespace {

class PointsOnCirclesLinked : public PointsOnCircles {
protected:
    // A flat arc of radius r about (cx, cy, 0) in the given part.
    static tag_t ArcIn(tag_t where, double cx, double cy, double r) {
        const double data[6] = {0, 2 * kPi, cx, cy, 0, r};
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(where, data, testsupport::NewMatrix(where, x, y), &arc);
        return arc;
    }
};

// A point in an inch part on a curve of this millimetre part lies where the
// curve's point lies, in inches: every method scales its result from the
// curve's part into the point's.
TEST_F(PointsOnCirclesLinked, PositionsAreScaledIntoThePointsUnits) {
    const double mm = 25.4;
    const tag_t arc = ArcIn(part, 25.4, 50.8, 5);
    const double values[13] = {-kPi, kPi, 0, 0, 0, 0, 0, 1, 2, 4, 2, 0, 1};
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    tag_t ellipse = NULL_TAG;
    CONIC_create_in_part(part, 2, values, testsupport::NewMatrix(part, x, y), &ellipse);
    const int body = testsupport::TurnedCylinder(0.02, 0.05, 0.3);
    PX_create_body_entities(part, body);
    const tag_t rim = pxlook(testsupport::TopCircleOf(body));
    ASSERT_NE(ellipse, NULL_TAG);
    ASSERT_NE(rim, NULL_TAG);
    const tag_t fixturePart = part;
    testsupport::ScratchPart inch("points_on_conics_inch", PART_UNITS_INCHES);
    const tag_t in = inch.Tag();
    const tag_t quarter = SCALAR_create_double(in, kNow, kPi / 2, 0);
    const double a = 0.3 + kPi / 2;
    const struct {
        const char* what;
        std::function<tag_t()> make;
        double x, y, z;  // in millimetres
    } cases[] = {
        {"centre of an arc", [&] { return POINT_create_center_of_conic(in, kNow, arc); }, 25.4, 50.8, 0},
        {"on an arc at an angle", [&] { return POINT_create_on_arc_at_angle(in, kNow, arc, quarter, NULL_TAG); }, 25.4,
         55.8, 0},
        {"on an ellipse at an angle",
         [&] { return POINT_create_on_arc_at_angle(in, kNow, ellipse, quarter, NULL_TAG); }, 1, 4, 0},
        {"on an edge at an angle", [&] { return POINT_create_on_arc_at_angle(in, kNow, rim, quarter, NULL_TAG); },
         20 * std::cos(a), 20 * std::sin(a), 50},
        {"quadrant point", [&] { return POINT_create_quadrant_point(in, kNow, arc, 2); }, 20.4, 50.8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectNear3(PositionOf(c.make()), c.x / mm, c.y / mm, c.z / mm, kTol);
    }
    part = fixturePart;
    CONTEXT_set_work_part(part);
}

// A centre or on-arc point of an assembly's transform whose curve lies outside
// the transform's source part is seen saved-as; its own point may move to the
// context's source instance, and of its references only the curve's (the first).
TEST_F(PointsOnCirclesLinked, SaveAsAndReassociationThroughThePointsTransform) {
    testsupport::TestTransforms xforms;
    testsupport::ScratchPart other{"points_on_conics_other.prt"};
    testsupport::ScratchPart assembly{"points_on_conics_assy.prt"};
    const tag_t instance = testsupport::TypedEntity<906>::Create(assembly.Tag());
    const tag_t xform = xforms.NewXform(assembly.Tag(), part);
    xforms[xform].sourceInstance = instance;
    const tag_t arc = ArcIn(other.Tag(), 0, 0, 2);
    const tag_t angle = Scalar(0.5);
    constexpr SO_update_option_t kLater = SO_update_dont_update;  // only the definition is read
    const struct {
        const char* what;
        std::function<tag_t()> make;
    } cases[] = {
        {"centre", [&] { return POINT_create_center_of_conic(part, kLater, arc); }},
        {"on arc", [&] { return POINT_create_on_arc_at_angle(part, kLater, arc, angle, NULL_TAG); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t elsewhere = c.make(), unlinked = c.make();
        testsupport::NewLinked(assembly.Tag(), {{elsewhere, xform}});
        SO_parms* parms = SO_ask_parms(elsewhere);

        testsupport::ExpectSaveAsNamesOnlyTheMovedParent(SO_ask_parms(unlinked), parms, arc, instance);

        OM::Object* point = TAG_ask_pointer_of_tag(elsewhere);
        OM::Object* referrer = TAG_ask_pointer_of_tag(instance);
        EXPECT_TRUE(parms->can_reference_be_reassociated(point, 5, false, instance));
        EXPECT_FALSE(parms->can_reference_be_reassociated(point, 0, false, xform));
        EXPECT_TRUE(parms->can_reference_be_reassociated(referrer, 0, false, instance));
        EXPECT_FALSE(parms->can_reference_be_reassociated(referrer, 1, false, instance));
        EXPECT_FALSE(SO_ask_parms(unlinked)->can_reference_be_reassociated(point, 0, false, instance));
    }
}

// The navigator shows a point's conic or arc, nothing for an arc that is gone;
// a centre whose conic is the stub of a part not loaded shows nothing, a point at
// an angle shows its arc all the same.
TEST_F(PointsOnCirclesLinked, TheNavigatorShowsTheCurveButNotACentresStub) {
    const tag_t arc = FlatArc(2);
    const tag_t points[2] = {POINT_create_center_of_conic(part, kNow, arc),
                             POINT_create_on_arc_at_angle(part, kNow, arc, Scalar(0), NULL_TAG)};
    OM::Object* folder = testsupport::EmptyNavigatorFolder(part);
    for (const tag_t point : points) {
        DOCUNAV_clear_folder(folder);
        SO_ask_parms(point)->get_navigator_substructure(folder);
        EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folder), std::vector<tag_t>{arc});
    }
    // An arc that is gone shows nothing.
    OM_set_tag(SO_ask_parms(points[1]), POINT_on_arc_at_angle_parms::arcAttId, OM_ask_tombstone_tag());
    DOCUNAV_clear_folder(folder);
    SO_ask_parms(points[1])->get_navigator_substructure(folder);
    EXPECT_TRUE(DOCUNAV_ask_objects_of_folder(folder).empty());

    const tag_t fixturePart = part;
    {
        testsupport::LinkedAssembly linked("conic_points_stub");
        const tag_t held = ArcIn(linked.component.Tag(), 0, 0, 2);
        const tag_t in = linked.assembly.Tag();
        POINT_create_center_of_conic(in, kNow, held);
        POINT_create_on_arc_at_angle(in, kNow, held, SCALAR_create_double(in, kNow, 0, 0), NULL_TAG);
        const tag_t reopened = linked.SaveCloseAndOpenTheAssemblyAlone();
        std::vector<tag_t> loaded;
        tag_t state = NULL_TAG;
        RM_cycle_entities_by_type(reopened, 2, &state);
        while (tag_t t = RM_next_entity_of_type(reopened, 2, &state))
            if (SO_is_so(t)) loaded.push_back(t);
        ASSERT_EQ(loaded.size(), 2u);
        tag_t stub = NULL_TAG;
        POINT_ask_center_conic(loaded[0], &stub);
        ASSERT_TRUE(OM_is_stub(TAG_ask_pointer_of_tag(stub)));
        OM::Object* stubFolder = testsupport::EmptyNavigatorFolder(reopened);
        SO_ask_parms(loaded[0])->get_navigator_substructure(stubFolder);
        EXPECT_TRUE(DOCUNAV_ask_objects_of_folder(stubFolder).empty());
        SO_ask_parms(loaded[1])->get_navigator_substructure(stubFolder);
        EXPECT_EQ(DOCUNAV_ask_objects_of_folder(stubFolder), std::vector<tag_t>{stub});
    }
    part = fixturePart;
    CONTEXT_set_work_part(part);
    CONTEXT_set_root_part_quiet(part);
}

// A copy whose base copy fails answers the base's failure: the centre
// registers it for its source and the copy under 674427 first, the point at an
// angle registers nothing.
TEST_F(PointsOnCirclesLinked, CopiesWhoseBaseCopyFailsAnswerItsFailure) {
    const tag_t arc = FlatArc(2);
    const tag_t centre = POINT_create_center_of_conic(part, kNow, arc);
    const tag_t onArc = POINT_create_on_arc_at_angle(part, kNow, arc, Scalar(0), NULL_TAG);
    const tag_t target = POINT_create_center_of_conic(part, kNow, arc);
    const tag_t onArcTarget = POINT_create_on_arc_at_angle(part, kNow, arc, Scalar(1), NULL_TAG);
    CMCP_closure* closure = CMCP_create_closure(false);
    const int base = SO_ask_parms(centre)->SO_parms::copy(centre, nullptr, target);
    ASSERT_NE(base, 0);
    EXPECT_EQ(SO_ask_parms(centre)->copy(centre, nullptr, target), base);
    auto failures = CMCP_ask_paste_failures(closure);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].object, centre);
    EXPECT_EQ(failures[0].copy, target);
    EXPECT_EQ(failures[0].code, POINT_ERR_COPY_CENTRE);
    EXPECT_EQ(SO_ask_parms(onArc)->copy(onArc, nullptr, onArcTarget), base);
    EXPECT_EQ(CMCP_ask_paste_failures(closure).size(), 1u);
    CMCP_delete_closure(closure);
}

// The centre's direction: none without a conic, and 641097 in a part that is
// not fully loaded.
TEST_F(PointsOnCirclesLinked, TheCentresDirectionNeedsAConicAndAFullyLoadedPart) {
    const tag_t centre = POINT_create_center_of_conic(part, kNow, FlatArc(2));
    auto* parms = static_cast<POINT_center_of_conic_parms*>(SO_ask_parms(centre));
    PART_set_partially_loaded(part, true);
    EXPECT_EQ(testsupport::CodeOf([&] { parms->create_direction(kNow); }), POINT_ERR_NO_DIRECTION_PART);
    PART_set_partially_loaded(part, false);
    OM_set_tag(parms, POINT_center_of_conic_parms::conicAttId, NULL_TAG);
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(parms->create_direction(kNow), NULL_TAG);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// A curve of the analysis application is the application's: each creator hands
// the call over with its inputs, and nothing is made here.
TEST_F(PointsOnCirclesLinked, AnalysisInputsAreHandedToTheApplication) {
    static std::vector<tag_t> received;
    static std::vector<double> angles;
    CAEGEOM_UTILITY_funcs_s table{};
    table.point_create_center_of_sphere_or_conic = [](tag_t p, SO_update_option_t option, tag_t conic) -> tag_t {
        received = {p, static_cast<tag_t>(option), conic};
        return 5101;
    };
    table.point_create_on_arc_at_angle = [](tag_t p, SO_update_option_t option, tag_t arc, tag_t angle,
                                            tag_t xform) -> tag_t {
        received = {p, static_cast<tag_t>(option), arc, angle, xform};
        return 5102;
    };
    table.point_create_on_quadrant_with_angle = [](tag_t p, tag_t arc, double angle, int) -> tag_t {
        received = {p, arc};
        angles = {angle};
        return 5103;
    };
    const tag_t cae = POINT__create(part, CAE_POINT_parmsClassId);
    SO_update_called_from_create(cae, SO_update_dont_update);
    const tag_t angle = Scalar(0.5), xform = Xform({0, 1, 0}, {-1, 0, 0});
    const auto option = static_cast<tag_t>(SO_update_after_modeling);
    const struct {
        const char* what;
        std::function<tag_t()> call;
        tag_t made;
        std::vector<tag_t> inputs;
    } cases[] = {
        {"centre",
         [&] { return POINT_create_center_of_conic(part, SO_update_after_modeling, cae); },
         5101,
         {part, option, cae}},
        {"sphere centre",
         [&] { return POINT_create_sphere_center(part, SO_update_after_modeling, cae); },
         5101,
         {part, option, cae}},
        {"on arc",
         [&] { return POINT_create_on_arc_at_angle(part, SO_update_after_modeling, cae, angle, xform); },
         5102,
         {part, option, cae, angle, xform}},
        {"drafting circle",
         [&] { return POINT_create_on_quadrant_with_angle(part, SO_update_after_modeling, cae, 2.5); },
         5103,
         {part, cae}},
    };
    CAEGEOM_UTILITY_register_funcs(table);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        received.clear();
        const std::size_t objects = OM_ask_object_count();
        EXPECT_EQ(c.call(), c.made);
        EXPECT_EQ(received, c.inputs);
        EXPECT_EQ(OM_ask_object_count(), objects);
    }
    EXPECT_EQ(angles, std::vector<double>{2.5});
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
}

// The angle's expression of a point that is no point at an angle is none.
TEST_F(PointsOnCirclesLinked, OnlyAPointAtAnAngleHasAnAngleExpression) {
    const tag_t centre = POINT_create_center_of_conic(part, kNow, FlatArc(2));
    tag_t arc = 77, expression = 77;
    POINT_ask_arc_angle_exp(centre, &arc, &expression);
    EXPECT_EQ(arc, NULL_TAG);
    EXPECT_EQ(expression, NULL_TAG);
}

}  // namespace
