// The point entity and its definition base: the creation hub, the coordinate
// setters, texts of a position, the forced transform, copy, the update contract
// (tolerance, first evaluation, parents moved by a delta, failures), the locator
// role, the analysis application's point and the display markers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "core/es_point.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "numera/tol.h"
#include "points/POINT.h"
#include "points/point.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::PositionOf;
using testsupport::RaisedText;

namespace {

tag_t Plain(tag_t part, double x, double y, double z) {
    const double c[3] = {x, y, z};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, c, &point);
    return point;
}

std::string Text(const Math::Point3& p, bool usePrecision = false, int precision = 0) {
    char* text = POINT_point_to_string(p, usePrecision, precision);
    std::string s(text);
    SM_free(text);
    return s;
}

class Points : public ::testing::Test {
protected:
    void SetUp() override {
        SO_init_modules();
        POINT_init_module();
    }
    // A point that follows `source` through a locator, as the analysis application
    // makes one.
    tag_t Follower(tag_t source, SO_update_option_t option) {
        tag_t point = POINT__create(part.Tag(), CAE_POINT_parmsClassId);
        auto* parms = static_cast<CAE_POINT_parms*>(SO_ask_parms(point));
        POINT_locator* locator = POINT_locatorFactory::point_locator(source, parms);
        parms->SetLocator(locator->ask_tag());
        parms->SetMethod(9);
        SO_update_called_from_create(point, option);
        return point;
    }
    tag_t LocatorOf(tag_t point) { return static_cast<CAE_POINT_parms*>(SO_ask_parms(point))->GetLocator(); }

    testsupport::ScratchPart part{"points.prt"};
};

}  // namespace

TEST_F(Points, HubMakesCondemnedPointsPlainOrWithAnEmptyDefinition) {
    tag_t plain = POINT__create(part.Tag(), -1);
    EXPECT_EQ(RM_ask_entity_type(plain), 2);
    EXPECT_EQ(RM_ask_entity_subtype(plain), 0);
    EXPECT_TRUE(RM_ask_condemned_state(plain));
    EXPECT_FALSE(SO_is_so(plain));
    ExpectNear3(PositionOf(plain).data(), 0, 0, 0, 0);

    tag_t smart = POINT__create(part.Tag(), CAE_POINT_parmsClassId);
    ASSERT_TRUE(SO_is_so(smart));
    EXPECT_EQ(SO_ask_parms(smart)->GetClassId(), CAE_POINT_parmsClassId);
    EXPECT_EQ(static_cast<POINT_parms*>(SO_ask_parms(smart))->ask_point(), smart);
    EXPECT_EQ(static_cast<POINT_parms*>(SO_ask_parms(smart))->ask_part(), part.Tag());
    // Entity types 2 of any subtype are points.
    EXPECT_EQ(RM_ask_class_of_type(2, 7), POINTClassId);
}

TEST_F(Points, SettersMovePlainPointsOnlyUnlessForced) {
    tag_t source = Plain(part.Tag(), 1, 2, 3);
    tag_t smart = Follower(source, SO_update_within_modeling);
    ExpectNear3(PositionOf(smart).data(), 1, 2, 3, 0);

    POINT_set_coordinates(source, {4, 5, 6});
    ExpectNear3(PositionOf(source).data(), 4, 5, 6, 0);
    // A smart point keeps what its definition computed: the write is dropped silently.
    POINT_set_coordinates(smart, {7, 8, 9});
    ExpectNear3(PositionOf(smart).data(), 1, 2, 3, 0);
    POINT__set_coordinates(smart, {7, 8, 9});
    ExpectNear3(PositionOf(smart).data(), 7, 8, 9, 0);

    std::string text = RaisedText(POINT_ERR_NOT_A_POINT, [&] { POINT_set_coordinates(LocatorOf(smart), {0, 0, 0}); });
    EXPECT_NE(text.find("is not of class POINT_c"), std::string::npos) << text;
}

TEST_F(Points, ForcedTransformIsHomogeneousAndClampsAZeroWeight) {
    tag_t p = Plain(part.Tag(), 1, 2, 3);
    MTX4_s m{{0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 2}};  // quarter turn about Z, moved, scale 2
    POINT_transform_forced(p, m);
    ExpectNear3(PositionOf(p).data(), (-2 + 10) / 2.0, (1 + 20) / 2.0, (3 + 30) / 2.0, 1e-12);
    // A weight of exactly zero divides by 1e-19 instead of failing (kept as the
    // host's homogeneous rule has it).
    tag_t q = Plain(part.Tag(), 1, 0, 0);
    MTX4_s flat{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}};
    POINT_transform_forced(q, flat);
    EXPECT_DOUBLE_EQ(PositionOf(q).x, 1e19);
    MTX4_s negative{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1e-20, 0, 0, 0}};
    tag_t r = Plain(part.Tag(), 1, 0, 0);
    POINT_transform_forced(r, negative);
    EXPECT_DOUBLE_EQ(PositionOf(r).x, -1e19);
    // A matrix that is not finite is refused and the point stays where it was.
    MTX4_s broken = m;
    broken.m[3] = std::nan("");
    EXPECT_NE(CodeOf([&] { POINT_transform_forced(p, broken); }), 0);
    ExpectNear3(PositionOf(p).data(), 4, 10.5, 16.5, 1e-12);
}

TEST_F(Points, CoincidenceIsStrictlyWithinTheLengthTolerance) {
    double tol = EQ_ask_length_tolerance();
    tag_t a = Plain(part.Tag(), 0, 0, 0);
    EXPECT_FALSE(POINT_is_coincide(a, Plain(part.Tag(), tol, 0, 0)));
    EXPECT_TRUE(POINT_is_coincide(a, Plain(part.Tag(), 0, 0.5 * tol, 0)));
}

TEST_F(Points, TextsOfAPosition) {
    EXPECT_EQ(Text({1, 2.5, -0.0}), "(1,2.5,-0)");
    EXPECT_EQ(Text({0.1234, 0, 10}, true, 3), "(0.123,0,10)");
    EXPECT_EQ(Text({100, 1.5, 2}), "(100,1.5,2)");
    EXPECT_EQ(Text({0.1234, 0, 10}, false, 3), "(0.1234,0,10)");
    EXPECT_EQ(Text({0.5, 1.25, 3.125}, true, 3), "(0.5,1.25,3.125)");

    Math::Point3 p{9, 9, 9};
    EXPECT_FALSE(POINT_string_to_point("(1,2)", &p));
    ExpectNear3(p.data(), 0, 0, 0, 0);
    EXPECT_TRUE(POINT_string_to_point("(1.5,-2,3e2)", &p));
    ExpectNear3(p.data(), 1.5, -2, 300, 0);
}

TEST_F(Points, UpdateWritesOnlyBeyondTheLengthTolerance) {
    double tol = EQ_ask_length_tolerance();
    tag_t source = Plain(part.Tag(), 1, 1, 1);
    tag_t point = Follower(source, SO_update_within_modeling);
    EXPECT_EQ(SO_ask_last_update_status(point), SO_update_changed);
    EXPECT_FALSE(RM_ask_condemned_state(point));  // the first update made it alive

    POINT_set_coordinates(source, {0, 1, 1});
    EXPECT_EQ(SO_evaluate(point), SO_update_changed);
    // Moved by exactly the tolerance: unchanged, nothing written.
    POINT_set_coordinates(source, {tol, 1, 1});
    EXPECT_EQ(SO_evaluate(point), SO_update_unchanged);
    EXPECT_DOUBLE_EQ(PositionOf(point).x, 0.0);
    POINT_set_coordinates(source, {1.5 * tol, 1, 1});
    EXPECT_EQ(SO_evaluate(point), SO_update_changed);
    EXPECT_DOUBLE_EQ(PositionOf(point).x, 1.5 * tol);

    // The first evaluation always writes, even an equal position.
    auto* parms = static_cast<POINT_parms*>(SO_ask_parms(point));
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_changed);
}

TEST_F(Points, ParentMovedByADeltaFailsADefinitionWithoutDeltaEvaluation) {
    tag_t source = Plain(part.Tag(), 1, 1, 1);
    tag_t point = Follower(source, SO_update_within_modeling);
    POINT_set_coordinates(source, {5, 5, 5});
    // Its parent logged with a delta: the definition has no delta evaluation and fails,
    // leaving the point where it was.
    UPDATE_log_entity_int_app_data(LocatorOf(point), 2, 1);
    UPDATE_log_entity_to_update(point);
    EXPECT_EQ(UPDATE_do_update(), 1);
    EXPECT_EQ(SO_ask_last_update_status(point), SO_update_failed);
    ExpectNear3(PositionOf(point).data(), 1, 1, 1, 0);
    // Without the delta it follows.
    UPDATE_log_entity_to_update(point);
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(point).data(), 5, 5, 5, 0);
}

TEST_F(Points, CreatedPointStaysCondemnedUntilItsFirstUpdateSucceeds) {
    tag_t source = Plain(part.Tag(), 1, 1, 1);
    tag_t point = Follower(source, SO_update_dont_update);
    EXPECT_TRUE(RM_ask_condemned_state(point));
    UPDATE_log_entity_to_update(point);
    UPDATE_do_update();
    EXPECT_FALSE(RM_ask_condemned_state(point));
    EXPECT_TRUE(RM_ask_alive_state(point));
}

TEST_F(Points, LocatorAnswersItsPointAndTakesOnlyIndexZero) {
    tag_t a = Plain(part.Tag(), 1, 2, 3);
    tag_t b = Plain(part.Tag(), 4, 5, 6);
    tag_t point = Follower(a, SO_update_within_modeling);
    auto* locator = OM::TagToPointer<POINT_locator>(LocatorOf(point));
    int count = 0;
    tag_t* parents = nullptr;
    locator->ask_parents(&count, &parents);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(parents[0], a);
    SM_free(parents);
    EXPECT_TRUE(locator->are_parents_loaded());
    EXPECT_FALSE(locator->ask_pending_status());

    locator->set_parents(1, &b);
    EXPECT_EQ(locator->GetPoint(), a);
    tag_t none = NULL_TAG;
    locator->set_parents(0, &none);
    EXPECT_EQ(locator->GetPoint(), a);
    locator->set_parents(0, &b);
    EXPECT_EQ(locator->GetPoint(), b);
    EXPECT_EQ(SO_evaluate(point), SO_update_changed);
    ExpectNear3(PositionOf(point).data(), 4, 5, 6, 0);
    EXPECT_EQ(static_cast<CAE_POINT_parms*>(SO_ask_parms(point))->ask_constr_method(), 9);
}

TEST_F(Points, DisplayMarkersGoThroughTheDefinition) {
    tag_t plain = Plain(part.Tag(), 0, 0, 0);
    tag_t point = Follower(plain, SO_update_within_modeling);
    EXPECT_EQ(POINT_ask_display_marker(plain), 1);
    EXPECT_EQ(POINT_ask_display_marker(point), 1);  // the attribute's default
    POINT_set_display_marker(point, 7);
    EXPECT_EQ(POINT_ask_display_marker(point), 7);
    POINT_set_display_marker(point, 115);  // out of range: ignored
    EXPECT_EQ(POINT_ask_display_marker(point), 7);
    RaisedText(POINT_ERR_NO_MARKER, [&] { POINT_set_display_marker(plain, 3); });
    RaisedText(POINT_ERR_NO_MARKER, [&] { POINT_ask_display_marker(LocatorOf(point)); });

    // A definition with its own marker answers through the virtual operation.
    tag_t marked = POINT__create(part.Tag(), POINT_disp_marker_parmsClassId);
    POINT_set_display_marker(marked, 12);
    auto* parms = static_cast<POINT_disp_marker_parms*>(SO_ask_parms(marked));
    EXPECT_EQ(parms->GetDisplayMarker(), 12);
    EXPECT_EQ(parms->GetPointDisplayMarker(), 1);
    EXPECT_EQ(POINT_ask_display_marker(marked), 12);
}

TEST_F(Points, CopyMakesAPlainPointWithTheSourceStateAndMapsIt) {
    tag_t source = Plain(part.Tag(), 1, 2, 3);
    OM::TagToPointer<POINT>(source)->set_hidden(true);
    EXPECT_TRUE(RM_is_hidden(source));
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copy = NULL_TAG;
    EXPECT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), source), copy);
    ExpectNear3(PositionOf(copy).data(), 1, 2, 3, 0);
    EXPECT_TRUE(RM_is_hidden(copy));
    EXPECT_EQ(RM_ask_entity_state(copy), RM_ask_entity_state(source));
    CMCP_delete_closure(closure);

    OM::TagToPointer<POINT>(source)->set_hidden(false);
    EXPECT_FALSE(RM_is_hidden(source));
}

TEST_F(Points, CachedIdentifierIndexIsPresentOnlyWhileCached) {
    auto* point = OM::TagToPointer<POINT>(Plain(part.Tag(), 0, 0, 0));
    EXPECT_FALSE(point->IsCachedSidIndexPresent());
    point->SetCachedSidIndex(4);
    EXPECT_TRUE(point->IsCachedSidIndexPresent());
    EXPECT_EQ(point->GetCachedSidIndex(), 4);
    point->RemoveCachedSidIndex();
    EXPECT_FALSE(point->IsCachedSidIndexPresent());
}

TEST_F(Points, InternalSmartPointBecomesPlain) {
    tag_t source = Plain(part.Tag(), 1, 2, 3);
    tag_t point = POINT__create(part.Tag(), POINT_midpoint_parmsClassId);
    POINT__set_coordinates(point, {1, 2, 3});
    DeleteParmsOfInternalSOPoint(point);  // condemned, awake, unreferenced
    EXPECT_FALSE(SO_is_so(point));
    ExpectNear3(PositionOf(point).data(), 1, 2, 3, 0);
    // A live smart point keeps its definition.
    tag_t live = Follower(source, SO_update_within_modeling);
    DeleteParmsOfInternalSOPoint(live);
    EXPECT_TRUE(SO_is_so(live));
}
