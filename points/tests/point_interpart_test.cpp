// Points on curves of other parts: positions and arc lengths in the units of the
// point's part when the curve's part has other units, the update permission and
// pruning of interpart points, and save-as detection and reassociation of the
// curve seen through the point's assembly-context transform.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/interpart.h"
#include "curves/ARC.h"
#include "curves/line_services.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/expect.h"
#include "testsupport/interpart.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "tvkernel/tvkernel.h"

using namespace Orvo;
using testsupport::ExpectNear3;
using testsupport::PositionOf;
using testsupport::ScratchPart;

namespace {

constexpr double kInch = 25.4;

class InterpartPoints : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::StartCurves(); }
    void SetUp() override {
        POINT_init_module();
        SCALAR_init_module();
        UPDATE_clear_log();
    }
    void TearDown() override {
        UPDATE_clear_log();
        for (int b : bodies) TK_ENTITY_delete(1, &b);
    }
    static tag_t Line(tag_t part, double x0, double y0, double x1, double y1) {
        const double c[6] = {x0, y0, 0, x1, y1, 0};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, c, &line);
        return line;
    }
    // A B-spline edge of a kernel sheet, linked into the part.
    tag_t Edge(tag_t part) {
        int sheet = testsupport::BSplineSheet(0.05);
        bodies.push_back(sheet);
        PX_create_body_entities(part, sheet);
        return pxlook(testsupport::EdgesOf(sheet).front());
    }
    static tag_t OnCurvePoint(tag_t part, tag_t curve, double value, int option) {
        tag_t scalar = SCALAR_create_double(part, SO_update_within_modeling, value, 0);
        return POINT_create_on_curve(part, SO_update_within_modeling, curve, scalar,
                                     static_cast<POINT_on_curve_location_option_t>(option), false);
    }
    static POINT_on_curve_parms* Parms(tag_t point) { return static_cast<POINT_on_curve_parms*>(SO_ask_parms(point)); }

    ScratchPart mm{"ip_points_mm.prt", PART_UNITS_MM};
    ScratchPart inch{"ip_points_inch.prt", PART_UNITS_INCHES};
    std::vector<int> bodies;
};

}  // namespace

// A point takes its curve's position into the units of its own part, whichever way
// round the units are, at creation and after the curve moves; an arc length is a
// length of the point's part.
TEST_F(InterpartPoints, CurveOfAPartOfOtherUnits) {
    struct Case {
        const char* name;
        tag_t pointPart, curvePart;
        double factor;  // from the curve's units into the point's
    };
    const Case cases[] = {{"inch curve, millimetre point", mm.Tag(), inch.Tag(), kInch},
                          {"millimetre curve, inch point", inch.Tag(), mm.Tag(), 1 / kInch}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tag_t line = Line(c.curvePart, 0, 0, 2, 0);  // 2 units of the curve's part long
        tag_t half = OnCurvePoint(c.pointPart, line, 50, 1);
        ExpectNear3(PositionOf(half).data(), 1 * c.factor, 0, 0, 1e-12);
        // Half of the line's length, said in the point's units.
        tag_t byLength = OnCurvePoint(c.pointPart, line, 1 * c.factor, 2);
        ExpectNear3(PositionOf(byLength).data(), 1 * c.factor, 0, 0, 1e-9);
        double value = 0.0;
        POINT_on_curve_ask_alternate_scalar_value(half, POINT_on_curve_arc_length, &value);
        EXPECT_NEAR(value, 1 * c.factor, 1e-9);
        EXPECT_FALSE(Parms(byLength)->ValidateScalarRange(2 * c.factor, POINT_on_curve_arc_length));
        EXPECT_TRUE(Parms(byLength)->ValidateScalarRange(2.5 * c.factor, POINT_on_curve_arc_length));

        // A point of the curve's own part, updated in the same update, is not scaled.
        tag_t own = OnCurvePoint(c.curvePart, line, 50, 1);

        LINE_set_end_points(line, {0, 4, 0}, {4, 4, 0});
        UPDATE_log_entity_changed(line);
        EXPECT_EQ(UPDATE_do_update(), 0);
        ExpectNear3(PositionOf(own).data(), 2, 4, 0, 1e-12);
        ExpectNear3(PositionOf(half).data(), 2 * c.factor, 4 * c.factor, 0, 1e-12);
        ExpectNear3(PositionOf(byLength).data(), 1 * c.factor, 4 * c.factor, 0, 1e-9);
    }
}

// A kernel edge of an inch part evaluates through the kernel (in the session's
// millimetres), is taken into inches for its part, and back into millimetres for a
// point of a millimetre part: the point lies on the kernel's edge.
TEST_F(InterpartPoints, KernelEdgeOfAnInchPart) {
    tag_t edge = Edge(inch.Tag());
    tag_t p = OnCurvePoint(mm.Tag(), edge, 0.3, 0);
    tag_t same = OnCurvePoint(inch.Tag(), edge, 0.3, 0);
    // The kernel's edge itself, evaluated in the session's millimetres.
    CALC_CURVE_struct_s* kernel = EVC_create_edge_curve(PX_ask_ptag_of_zw_eid(edge));
    ASSERT_NE(kernel, nullptr);
    double limits[2], expected[3];
    EVC_ask_curve_limits(kernel, limits);
    EVC_evaluate(kernel, 0, limits[0] + 0.3 * (limits[1] - limits[0]), expected);
    evcrvf(kernel);
    ExpectNear3(PositionOf(p).data(), expected[0], expected[1], expected[2], 1e-9);
    ExpectNear3(PositionOf(same).data(), expected[0] / kInch, expected[1] / kInch, expected[2] / kInch, 1e-9);
}

// An interpart point that is itself logged for update updates only for the
// definition-set reason; a point of the curve's own part is not held back.
TEST_F(InterpartPoints, UpdatePermissionOfAnInterpartPoint) {
    tag_t line = Line(inch.Tag(), 0, 0, 2, 0);
    tag_t linked = OnCurvePoint(mm.Tag(), line, 50, 1);
    tag_t local = OnCurvePoint(inch.Tag(), line, 50, 1);
    SO_set_interpart(linked, true);
    EXPECT_TRUE(Parms(linked)->can_so_update(nullptr, nullptr));  // not logged: the default
    // One that updates after modelling takes the base's answer as it stands.
    SO_set_update_option(linked, SO_update_after_modeling);
    EXPECT_TRUE(Parms(linked)->can_so_update(nullptr, nullptr));
    SO_set_update_option(linked, SO_update_within_modeling);

    LINE_set_end_points(line, {0, 1, 0}, {2, 1, 0});
    UPDATE_log_entity_to_update(linked);
    UPDATE_log_entity_to_update(local);
    EXPECT_FALSE(Parms(linked)->can_so_update(nullptr, nullptr));
    EXPECT_TRUE(Parms(local)->can_so_update(nullptr, nullptr));
    UPDATE_do_update();
    ExpectNear3(PositionOf(linked).data(), 1 * kInch, 0, 0, 1e-12);  // held back
    ExpectNear3(PositionOf(local).data(), 1, 1, 0, 1e-12);

    // Its definition was set (a change of what it reads): now it may update.
    UPDATE_log_entity_to_update(linked);
    IP_log_definition_set(linked);
    EXPECT_TRUE(Parms(linked)->can_so_update(nullptr, nullptr));
    UPDATE_do_update();
    ExpectNear3(PositionOf(linked).data(), 1 * kInch, 1 * kInch, 0, 1e-12);
}

// An update of a point may be skipped when asked with any reason but 1, unless the
// point is logged for an interpart change.
TEST_F(InterpartPoints, PruningStopsForAnInterpartChange) {
    tag_t point = OnCurvePoint(mm.Tag(), Line(inch.Tag(), 0, 0, 2, 0), 50, 1);
    const SO_parms* parms = SO_ask_parms(point);
    EXPECT_TRUE(parms->ask_prune_update(0));
    EXPECT_FALSE(parms->ask_prune_update(1));
    EXPECT_TRUE(parms->ask_prune_update(2));
    IP_log_for_change(point);
    EXPECT_FALSE(parms->ask_prune_update(0));
    EXPECT_FALSE(parms->ask_prune_update(2));
}

// A point that an object of an assembly reads through a transform: its curve is seen
// saved-as when it lies outside the source part of the transform's context, and its
// references may move to that context's source instance only.
TEST_F(InterpartPoints, SaveAsAndReassociationThroughThePointsTransform) {
    testsupport::TestTransforms xforms;
    ScratchPart assembly{"ip_points_assy.prt"};
    tag_t instance = testsupport::TypedEntity<906>::Create(assembly.Tag());
    tag_t xform = xforms.NewXform(assembly.Tag(), mm.Tag());
    xforms[xform].sourceInstance = instance;

    tag_t inSource = OnCurvePoint(mm.Tag(), Line(mm.Tag(), 0, 0, 1, 0), 0.5, 0);
    tag_t elsewhere = OnCurvePoint(mm.Tag(), Line(inch.Tag(), 0, 0, 1, 0), 0.5, 0);
    testsupport::NewLinked(assembly.Tag(), {{inSource, xform}, {elsewhere, xform}});
    tag_t unlinked = OnCurvePoint(mm.Tag(), Line(inch.Tag(), 0, 0, 1, 0), 0.5, 0);

    int count = 0;
    tag_t* objects = nullptr;
    tag_t* instances = nullptr;
    EXPECT_FALSE(Parms(inSource)->detect_save_as(&objects, &instances, &count));
    EXPECT_FALSE(Parms(unlinked)->detect_save_as(&objects, &instances, &count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(objects, nullptr);
    EXPECT_TRUE(Parms(elsewhere)->detect_save_as(&objects, &instances, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(objects[0], POINT_on_curve_ask_curve(elsewhere));
    EXPECT_EQ(instances[0], instance);
    SM_free(objects);
    SM_free(instances);

    POINT_on_curve_parms* parms = Parms(elsewhere);
    OM::Object* point = TAG_ask_pointer_of_tag(elsewhere);
    OM::Object* other = TAG_ask_pointer_of_tag(instance);
    EXPECT_TRUE(parms->can_reference_be_reassociated(point, 5, false, instance));  // its own point
    EXPECT_FALSE(parms->can_reference_be_reassociated(point, 0, false, xform));
    EXPECT_TRUE(parms->can_reference_be_reassociated(other, 0, false, instance));   // the curve reference
    EXPECT_FALSE(parms->can_reference_be_reassociated(other, 1, false, instance));  // the scalar
    EXPECT_FALSE(Parms(unlinked)->can_reference_be_reassociated(point, 0, false, instance));
}
