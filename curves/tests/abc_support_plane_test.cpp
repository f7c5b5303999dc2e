// The support planes of constraint-defined lines and arcs: kept while in use,
// written back by the solve, inferred from the constraints' geometry (lines, arcs,
// past length records), replaced without piling up, and reported when out of date;
// the state of the defining entities, the delete and transfer hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "bedrock/om_undo.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "curves/ABC.h"
#include "curves/abc_curve.h"
#include "docu/es.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "curves/line_services.h"
#include "curves/curve_extract.h"
#include "frames/daxis.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "planar/sketch.h"
#include "points/point.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "testsupport/paths.h"
#include "timeline/datum_features.h"
#include "timeline/feature_versions.h"
#include "timeline/linked_features.h"
#include "timeline/refs.h"
#include "abc_curve_fixture.h"

using Orvo::CURVE_ABC_parms;
using Orvo::Math::Point3;

namespace {

using namespace abccurvefixture;

// The support plane of a constraint-defined curve, a datum plane or a plain
// plane, cannot be deleted while the curve uses it; the curve's point constraints keep their points likewise.
TEST_F(AbcCurves, SupportPlaneInUseIsNotDeleted) {
    const double origin[3] = {0, 0, 0}, identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t plain = NULL_TAG;
    ES_create_plane(origin, identity, &plain);
    for (const tag_t plane : {XyPlane(0), plain}) {
        SCOPED_TRACE(RM_ask_entity_type(plane));
        ResetRecipe();
        const tag_t c = Point({0, 0, 0}), s = Point({2, 0, 0});
        recipe.kind = ABC_KIND_ARC;
        recipe.end_type_mode = ABC_END_TYPES_CENTRE;
        recipe.closed = 1;
        CURVE_ABC_set_plane_data_in_recipe_data(&recipe, plane);
        Add(ABC_CON_POINT, c, 0);
        Add(ABC_CON_POINT, s, 1);
        const tag_t circle = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
        EXPECT_ANY_THROW(OM_delete_object_of_tag(plane));
        EXPECT_ANY_THROW(OM_delete_object_of_tag(c));
        EXPECT_NE(TAG_ask_pointer_of_tag(plane), nullptr);
        EXPECT_EQ(Parms(circle)->GetPlaneData()->GetPlane(), plane);
    }
}

// Helpers of the support-plane tests: an arc of radius 1 touching the X and Y axes
// on the given support plane.
class AbcSupportPlanes : public AbcCurves {
protected:
    tag_t TangentArc(tag_t plane) {
        recipe.kind = ABC_KIND_ARC;
        if (plane != NULL_TAG) CURVE_ABC_set_plane_data_in_recipe_data(&recipe, plane);
        const double start[6] = {1.2, 1.3, 0, 0, 1, 1};
        std::copy(start, start + 6, recipe.data);
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, recipe.matrix);
        for (const double* ends : {xAxis, yAxis}) {
            tag_t t = NULL_TAG;
            ES_create_line_in_part(part, ends, &t);
            Add(ABC_CON_TANGENT, t, 2);
        }
        Add(ABC_CON_LENGTH, NULL_TAG, 2, 1.0);
        return CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    }
    int HiddenPlanes() const {
        int n = 0;
        for (const int type : {ES_PLANE_TYPE, DPLANE_TYPE}) {
            RM_type_cycle_s cycle{};
            RM_start_type_cycle_in_part(part, type, &cycle);
            while (const tag_t t = RM_next_entity_by_type(&cycle))
                if (RM_ask_layer(t) == RM_HIDDEN_LAYER) ++n;
        }
        return n;
    }
    static constexpr double xAxis[6] = {-10, 0, 0, 10, 0, 0};
    static constexpr double yAxis[6] = {0, -10, 0, 0, 10, 0};
};

// A solve writes its touching points into the tangencies' help data and the plane
// it solved on into the definition.
TEST_F(AbcSupportPlanes, SolveWritesTouchingPointsAndItsPlaneBack) {
    const tag_t arc = TangentArc(XyPlane(0));
    CURVE_ABC_parms* parms = Parms(arc);
    for (int i = 0; i < 2; ++i) {
        double help[6] = {0, 0, 0, 0, 0, 0};
        parms->GetConstraintsElem(i)->ask_help_data(help);
        testsupport::ExpectNear3(help, i == 0 ? 1 : 0, i == 0 ? 0 : 1, 0, 1e-9);
    }
    double old[12];
    parms->GetPlaneData()->get_old_plane_matrix(old);
    testsupport::ExpectNear3(old + 6, 0, 0, 1, 1e-15);  // the normal
    testsupport::ExpectNear3(old + 9, 0, 0, 0, 1e-15);  // the origin

    // On a plane whose point lies off the origin that point is stored.
    MTX3_s m;
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    MTX3_init(x, y, &m);
    ResetRecipe();
    const tag_t plane = DPLANE_create_doubles(part, SO_update_within_modeling, Point3{2, 3, 0}, m);
    const tag_t moved = TangentArc(plane);
    Parms(moved)->GetPlaneData()->get_old_plane_matrix(old);
    testsupport::ExpectNear3(old + 6, 0, 0, 1, 1e-15);
    testsupport::ExpectNear3(old + 9, 2, 3, 0, 1e-15);
    // Its point moved within the plane: the next solve stores the new point.
    DPLANE_set_point(plane, Point3{7, -1, 0});
    UPDATE_log_entity_changed(plane);
    ASSERT_EQ(UPDATE_do_update(), 0);
    Parms(moved)->GetPlaneData()->get_old_plane_matrix(old);
    testsupport::ExpectNear3(old + 9, 7, -1, 0, 1e-15);
}

// A line through two points keeps no plain copies (no tangency, length or
// diameter among its constraints), so its creation records no previous plane; nor
// is it a solve of the constraint solver, so its evaluation records none either,
// though it has a support plane.
TEST_F(AbcSupportPlanes, ALineThroughTwoPointsRecordsNoPlaneOfASolve) {
    MTX3_s m;
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    MTX3_init(x, y, &m);
    const tag_t plane = DPLANE_create_doubles(part, SO_update_within_modeling, Point3{2, 3, 0}, m);
    recipe.kind = ABC_KIND_LINE;
    CURVE_ABC_set_plane_data_in_recipe_data(&recipe, plane);
    Add(ABC_CON_POINT, Point({0, 0, 0}), 0);
    Add(ABC_CON_POINT, Point({4, 1, 0}), 1);
    const tag_t line = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    double ends[6];
    ES_ask_coordinates_of_line(line, ends);
    EXPECT_NEAR(ends[3], 4, 1e-12);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Parms(line)->GetConstraintsElem(i)->GetDumbCopy(), NULL_TAG) << i;
    EXPECT_EQ(Parms(line)->GetPlaneData()->GetOldPlaneMatrixCount(), 0);
}

// Without a support plane one is inferred from the constraints (made for the
// curve, on the hidden layer) and kept. When the plain copies of the geometry
// change type under a datum plane made for the curve, a new plane is inferred
// and the old one goes: repeated updates leave one hidden plane.
TEST_F(AbcSupportPlanes, InferredPlanesReplaceTheirPredecessorsWithoutPilingUp) {
    const tag_t s = Point({1, 0, 1}), m = Point({0, 1, 0}), e = Point({-1, 0, -1});
    recipe.kind = ABC_KIND_ARC;
    Add(ABC_CON_POINT, s, ABC_END_START);
    Add(ABC_CON_POINT, e, ABC_END_END);
    Add(ABC_CON_POINT, m, 2);
    const tag_t arc = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    const tag_t inferred = Parms(arc)->GetPlaneData()->GetPlane();
    ASSERT_NE(inferred, NULL_TAG);
    EXPECT_EQ(RM_ask_layer(inferred), RM_HIDDEN_LAYER);
    double d[6];
    ES_ask_plane_data(inferred, d);
    EXPECT_NEAR(std::abs(d[3] - d[5]), std::sqrt(2.0), 1e-12);  // the plane z = x
    Move(m, {0, 2, 0});
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(Parms(arc)->GetPlaneData()->GetPlane(), inferred);

    ResetRecipe();
    const tag_t made = XyPlane(0);
    RM_set_layer(made, RM_HIDDEN_LAYER);
    const tag_t tangent = TangentArc(made);
    const int before = HiddenPlanes();
    // The first tangency's plain copy is now a point: its type differs.
    Parms(tangent)->GetConstraintsElem(0)->set_dumb_copy(Point({0, 0, 0}));
    for (int i = 0; i < 3; ++i) {
        UPDATE_log_entity_to_update(tangent);
        EXPECT_EQ(UPDATE_do_update(), 0);
    }
    const tag_t now = Parms(tangent)->GetPlaneData()->GetPlane();
    EXPECT_NE(now, made);
    EXPECT_EQ(TAG_ask_pointer_of_tag(made), nullptr);  // deleted
    EXPECT_EQ(HiddenPlanes(), before);
    double r[6];
    ES_ask_data_of_arc(tangent, r);
    EXPECT_NEAR(r[5], 1, 1e-12);

    // The user's datum plane is kept even so.
    ResetRecipe();
    const tag_t users = XyPlane(0);
    const tag_t kept = TangentArc(users);
    Parms(kept)->GetConstraintsElem(0)->set_dumb_copy(Point({0, 0, 0}));
    UPDATE_log_entity_to_update(kept);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_NE(TAG_ask_pointer_of_tag(users), nullptr);
}

// Without a support plane, a line at an angle to a reference line lies in the
// plane inferred through its point and the reference's ends.
TEST_F(AbcSupportPlanes, ALineAtAnAngleLiesInThePlaneOfItsPointAndReference) {
    const double refEnds[6] = {1, 2, 1, 3, 2, 3};  // in the plane z = x
    tag_t ref = NULL_TAG;
    ES_create_line_in_part(part, refEnds, &ref);
    recipe.kind = ABC_KIND_LINE;
    recipe.end_type_mode = ABC_END_TYPES_LINE;
    Add(ABC_CON_POINT, Point({0, 0, 0}), ABC_END_START);
    Add(ABC_CON_ANGLE, ref, 0, 30);
    recipe.end.kind = ABC_EXTEND_BY_VALUE;
    recipe.end.value = 2;
    ABC_set_text(recipe.end.exp_text, "2");
    const tag_t line = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    const tag_t plane = Parms(line)->GetPlaneData()->GetPlane();
    ASSERT_NE(plane, NULL_TAG);
    double d[6];
    ES_ask_plane_data(plane, d);
    testsupport::ExpectNear3(d, 0, 0, 0, 1e-12);  // through the point
    EXPECT_NEAR(std::fabs(d[3]), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(d[3] + d[5], 0, 1e-12);
    double e[6];
    ES_ask_coordinates_of_line(line, e);
    testsupport::ExpectNear3(e, 0, 0, 0, 1e-12);
    EXPECT_NEAR(e[5], e[3], 1e-12);  // its end on z = x as well
    double along[3] = {e[3] - e[0], e[4] - e[1], e[5] - e[2]};
    const double n = Orvo::Math::Norm(along);
    EXPECT_NEAR((along[0] + along[2]) / (n * std::sqrt(2.0)), std::cos(M_PI / 6), 1e-12);
}

// Without a support plane, an arc touching a circle lies in the circle's plane.
TEST_F(AbcSupportPlanes, AnArcTouchingACircleLiesInItsPlane) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double circleRecord[6] = {0, 2 * M_PI, 0, 0, 3, 2};  // about (0, 0, 3), radius 2
    tag_t matrix = NULL_TAG, circle = NULL_TAG, line = NULL_TAG;
    ES_create_matrix_in_part(part, identity, ES_MATRIX_NEW, &matrix);
    ES_create_arc_in_part(part, circleRecord, matrix, &circle);
    const double lineEnds[6] = {-10, -3, 3, 10, -3, 3};
    ES_create_line_in_part(part, lineEnds, &line);
    recipe.kind = ABC_KIND_ARC;
    const double start[6] = {2.3, -2.1, 3, 0, 1, 1};
    std::copy(start, start + 6, recipe.data);
    std::copy(identity, identity + 9, recipe.matrix);
    Add(ABC_CON_TANGENT, circle, 2);
    Add(ABC_CON_TANGENT, line, 2);
    Add(ABC_CON_LENGTH, NULL_TAG, 2, 1.0);
    const tag_t arc = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    const tag_t plane = Parms(arc)->GetPlaneData()->GetPlane();
    ASSERT_NE(plane, NULL_TAG);
    double d[6];
    ES_ask_plane_data(plane, d);
    EXPECT_NEAR(d[2], 3, 1e-12);
    EXPECT_NEAR(std::fabs(d[5]), 1, 1e-12);
    double r[6], m[9];
    ES_ask_data_of_arc(arc, r);
    ES_ask_matrix_values_of_entity(arc, m);
    EXPECT_NEAR(r[5], 1, 1e-9);
    // Its centre 1 above the line and 3 from the circle's centre: (sqrt(5), -2, 3).
    double centre[3];
    for (int k = 0; k < 3; ++k) centre[k] = m[k] * r[2] + m[3 + k] * r[3] + m[6 + k] * r[4];
    testsupport::ExpectNear3(centre, std::sqrt(5.0), -2, 3, 1e-9);
}

// Length and diameter records take no part in inferring a support plane, even
// when they name geometry: the plane of an arc through three points of z = 0 is
// z = 0 whatever point its radius or diameter record names.
TEST_F(AbcSupportPlanes, LengthAndDiameterRecordsInferNoPlane) {
    for (const auto& [type, value] : {std::pair{ABC_CON_LENGTH, 1.0}, std::pair{ABC_CON_DIAMETER, 2.0}}) {
        SCOPED_TRACE(type);
        ResetRecipe();
        recipe.kind = ABC_KIND_ARC;
        const double start[6] = {0.1, 0.1, 0, 0, 3, 1.1};  // centre, start and end angle, radius
        std::copy(start, start + 6, recipe.data);
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, recipe.matrix);
        Add(type, Point({0, 0, 5}), 2, value);
        Add(ABC_CON_POINT, Point({1, 0, 0}), ABC_END_START);
        Add(ABC_CON_POINT, Point({-1, 0, 0}), ABC_END_END);
        Add(ABC_CON_POINT, Point({0, 1, 0}), 2);
        const tag_t arc = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
        const tag_t plane = Parms(arc)->GetPlaneData()->GetPlane();
        ASSERT_NE(plane, NULL_TAG);
        double d[6];
        ES_ask_plane_data(plane, d);
        EXPECT_NEAR(d[2], 0, 1e-12);
        EXPECT_NEAR(std::fabs(d[5]), 1, 1e-12);
        double r[6];
        ES_ask_data_of_arc(arc, r);
        EXPECT_NEAR(r[5], 1, 1e-9);
        // Filled into a recipe, only the point records carry their points' coordinates.
        CURVE_ABC_create_data_s filled;
        ABC_init_recipe_data(&filled);
        ABC_get_recipe_from_parms(Parms(arc), arc, &filled);
        ASSERT_EQ(filled.constraints->items.size(), 4u);
        testsupport::ExpectNear3(filled.constraints->items[0]->point, 0, 0, 0, 0);
        testsupport::ExpectNear3(filled.constraints->items[1]->point, 1, 0, 0, 0);
        ABC_clean_recipe_data(&filled);
    }
}

// A support plane left out of date fails the curve's update before anything is
// written; constraint geometry out of date or dumb is reported.
TEST_F(AbcSupportPlanes, OutOfDatePlaneAndGeometryAreReported) {
    const tag_t plane = XyPlane(0);
    const tag_t arc = TangentArc(plane);
    CURVE_ABC_parms* parms = Parms(arc);
    EXPECT_FALSE(parms->ask_state_of_defining_entities());
    RM_set_got_dumb_state(parms->GetConstraintsElem(1)->GetReferringGeometry(), true);
    EXPECT_TRUE(parms->ask_state_of_defining_entities());
    RM_set_got_dumb_state(parms->GetConstraintsElem(1)->GetReferringGeometry(), false);

    double before[6], after[6];
    ES_ask_data_of_arc(arc, before);
    RM_set_out_of_date_state(plane, true);
    UPDATE_log_entity_to_update(arc);
    ExpectUpdateFailsRaising(ABC_ERR_PLANE_FAILED);
    ES_ask_data_of_arc(arc, after);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(after[k], before[k]) << k;
}


// Under the qv75 version, constraint geometry out of date or dumb counts only
// when it is of no feature or of a feature without parameters (the feature
// query of this host answers true for any parameters); without the version
// it always counts.
TEST_F(AbcCurves, DefiningEntitiesOfFeaturesUnderTheQv75Version) {
    enum Feature { kNoFeature, kBareFeature, kFeatureWithParms };
    struct Case {
        bool qv75;
        Feature feature;
        bool outOfDate;  // else dumb
        bool counts;
    };
    const Case cases[] = {
        {false, kFeatureWithParms, false, true}, {true, kNoFeature, false, true},
        {true, kBareFeature, false, true},       {true, kFeatureWithParms, false, false},
        {true, kNoFeature, true, true},          {true, kFeatureWithParms, true, false},
    };
    int stamp = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.qv75 << " " << c.feature << " " << c.outOfDate);
        ResetRecipe();
        const tag_t end = Point({1, 0, 0});
        const tag_t line = TwoPointLine(Point({0, 0, 0}), end, 0);
        CURVE_ABC_parms* parms = Parms(line);
        // New smart objects have every version gate: the older curve lacks qv75.
        SO_set_version_gates(line, c.qv75 ? SO_VERSION_CURRENT : SO_VERSION_CURRENT & ~SO_VERSION_QV75);
        if (c.feature == kBareFeature) FREC_add_output(FREC_create(part, stamp++), end);
        if (c.feature == kFeatureWithParms)
            FREC_add_output(LINKED_FEATURE_create(part, stamp++, LINKED_FEATURE_other, "linked"), end);
        EXPECT_FALSE(parms->ask_state_of_defining_entities());
        if (c.outOfDate)
            RM_set_out_of_date_state(end, true);
        else
            RM_set_got_dumb_state(end, true);
        EXPECT_EQ(parms->ask_state_of_defining_entities(), c.counts);
        RM_set_out_of_date_state(end, false);
        RM_set_got_dumb_state(end, false);
    }
}


// A support plane's matrix is the plane's own when its Z row is the plane's
// normal; otherwise a frame made about the normal.
TEST_F(AbcSupportPlanes, SupportPlaneMatrixFollowsItsNormal) {
    const tag_t plane = XyPlane(1);
    double m[9];
    ABC_SUPPORT_PLANE_ask_matrix(plane, m);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(m[k], identity[k]) << k;
    DPLANE_set_direction(plane, {0, 0, -1});
    ABC_SUPPORT_PLANE_ask_matrix(plane, m);
    testsupport::ExpectNear3(m + 6, 0, 0, -1, 1e-15);
    double z[3];
    Orvo::Math::Cross(m, m + 3, z);
    testsupport::ExpectNear3(z, m[6], m[7], m[8], 1e-15);
    EXPECT_NEAR(Orvo::Math::Norm(m), 1, 1e-15);
    EXPECT_NEAR(Orvo::Math::Dot(m, m + 6), 0, 1e-15);
}


// After a transfer the constraint geometry that became dumb is dumb no more; a
// record without geometry (the radius) is passed over.
TEST_F(AbcCurves, TransferClearsTheDumbStateOfConstraintGeometry) {
    const tag_t arc = UnitArcFrom(M_PI);
    CURVE_ABC_parms* parms = Parms(arc);
    const tag_t through = parms->GetConstraintsElem(0)->GetReferringGeometry();
    RM_set_got_dumb_state(through, true);
    ASSERT_TRUE(parms->ask_state_of_defining_entities());
    parms->fixup_xfered_object(nullptr, nullptr);
    EXPECT_FALSE(RM_ask_got_dumb_state(through));
    EXPECT_FALSE(parms->ask_state_of_defining_entities());
}

}  // namespace
