// The automation class XformCollection, further rules: each rotation scalar of
// an offset frame turns it about its own axis; frames of a point and an axis or
// curve that make none are internal errors; the current view is the work view in
// interactive environments only; the dynamic and delta motions read their
// scalars in order; the flips of a frame on a plane are told apart; a dynamic
// offset moves by its offset.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "automation/ja_xform_collection.h"
#include "core/es_csys.h"
#include "frames/dplane.h"
#include "numera/wcs.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "toolbox/rtenv.h"
#include "xform_fixture.h"
#include "xforms/xform.h"
#include "show/views.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

// A quarter turn by the X, Y or Z scalar turns the frame about that axis only,
// from the points or from the offset object: X takes Y to Z, Y takes Z to X and
// Z takes X to Y. The frame sits at the offset.
TEST_F(XformAutomation, OffsetFramesTurnAboutTheAxisOfEachScalar) {
    const double origin[3] = {0, 0, 0}, unit[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t csys = NULL_TAG;
    ES_create_csys(origin, unit, &csys);
    const tag_t from = Point({0, 0, 0}), to = Point({1, 2, 3});
    const Point3 zero{0, 0, 0};
    const Vector3 move{1, 2, 3};
    const tag_t offset = OFFSET_create_doubles(part, SO_update_within_modeling, &zero, &move);
    const tag_t quarter = SCALAR_create_double(part, SO_update_within_modeling, 90.0, 0);
    struct Row {
        const char* axis;
        tag_t turns[3];
        Vector3 x, y;  // the turned axes
    };
    const Row rows[] = {
        {"X", {quarter, NULL_TAG, NULL_TAG}, {1, 0, 0}, {0, 0, 1}},
        {"Y", {NULL_TAG, quarter, NULL_TAG}, {0, 0, -1}, {0, 1, 0}},
        {"Z", {NULL_TAG, NULL_TAG, quarter}, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.axis);
        tag_t byPoints = NULL_TAG, byOffset = NULL_TAG;
        ASSERT_EQ(X5JA_XFORM_COLLECTION_create_xform_by_point_from_csys(
                      part, csys, from, to, row.turns[0], row.turns[1], row.turns[2], 0, kWithin, 2.0, &byPoints),
                  0);
        ASSERT_EQ(
            X7JA_XFORM_COLLECTION_create_xform_by_offset_from_csys(
                part, csys, NULL_TAG, offset, row.turns[0], row.turns[1], row.turns[2], 0, kWithin, 2.0, &byOffset),
            0);
        for (tag_t frame : {byPoints, byOffset}) {
            testsupport::ExpectNear3(XFORM_ask_point(frame), 1, 2, 3, 1e-12);
            testsupport::ExpectNear3(XFORM_ask_x_direction(frame), row.x.x, row.x.y, row.x.z, 1e-12);
            testsupport::ExpectNear3(XFORM_ask_y_direction(frame), row.y.x, row.y.y, row.y.z, 1e-12);
            EXPECT_EQ(XFORM_ask_scale(frame), 2.0);
        }
    }
}

// A frame of a point and an axis, or of a point and a curve, that its creator
// does not make (an analysis object, with no analysis application to make it)
// raises the internal error "Create xform failed" rather than answering 65.
TEST_F(XformAutomation, NoFrameOfAPointAndAnAxisOrACurveIsAnInternalError) {
    const tag_t analysis = testsupport::TypedEntity<31>::Create(part, 1);
    const tag_t point = Point({1, 0, 0});
    tag_t xform = 7;
    const std::function<void()> calls[] = {
        [&] { JAX_XFORM_COLLECTION_create_xform_by_x_point_z_axis(part, analysis, point, kWithin, &xform); },
        [&] {
            JAX_XFORM_COLLECTION_create_xform_by_point_and_perpendicular_curve(part, analysis, NULL_TAG, point, kWithin,
                                                                               &xform);
        },
    };
    for (const auto& call : calls) {
        const std::string text = testsupport::RaisedText(Orvo::Error::kInternalErrorCode, call);
        EXPECT_NE(text.find("Create xform failed"), std::string::npos) << text;
    }
}

// The frame of the current view follows the work view in the interactive
// environments 2, 3 and 5 only; in any other the work coordinate system.
TEST_F(XformAutomation, TheCurrentViewIsTheWorkViewInInteractiveEnvironmentsOnly) {
    const double wcsOrigin[3] = {1, 2, 3};
    const MTX3_s wcs{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
    WCS_set(wcsOrigin, &wcs, 0);
    DSS_VIEW_close_all();
    VIEW_base* view = DSS_VIEW_open("Front");
    const double front[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0}, centre[3] = {7, 8, 9};
    view->SetMatrix(front);
    view->SetOrigin(centre);
    for (int env : {RTENV_BATCH, 1, RTENV_INTERACTIVE, RTENV_INTERACTIVE_EMBEDDED, 4, RTENV_INTERACTIVE_DRAFTING}) {
        SCOPED_TRACE(env);
        const bool interactive = env == RTENV_INTERACTIVE || env == RTENV_INTERACTIVE_EMBEDDED ||
                                 env == RTENV_INTERACTIVE_DRAFTING;
        RTENV_set_env(env);
        tag_t xform = NULL_TAG;
        ASSERT_EQ(XJA_XFORM_COLLECTION_create_xform_from_current_view(part, kWithin, 1.0, &xform), 0);
        RTENV_set_env(RTENV_BATCH);
        if (interactive) {
            testsupport::ExpectNear3(XFORM_ask_point(xform), 7, 8, 9, 0.0);
            testsupport::ExpectNear3(XFORM_ask_y_direction(xform), 0, 0, 1, 1e-15);
        } else {
            testsupport::ExpectNear3(XFORM_ask_point(xform), 1, 2, 3, 0.0);
            testsupport::ExpectNear3(XFORM_ask_x_direction(xform), 0, 1, 0, 1e-15);
        }
    }
    DSS_VIEW_close_all();
    const MTX3_s identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const double zero[3] = {0, 0, 0};
    WCS_set(zero, &identity, 0);
}

// The dynamic motion takes its origin from the first array and its axes from
// the matrix array (nine values by rows, X and Y its first two columns); the
// delta motion moves by its three scalars.
TEST_F(XformAutomation, DynamicAndDeltaMotionsReadTheirScalarsInOrder) {
    const auto scalars = [&](std::initializer_list<double> values) {
        std::vector<tag_t> out;
        for (double v : values) out.push_back(SCALAR_create_double(part, SO_update_within_modeling, v, 0));
        return out;
    };
    const std::vector<tag_t> origin = scalars({1, 2, 3}), turned = scalars({0, 1, 0, -1, 0, 0, 0, 0, 1});
    tag_t dynamic = NULL_TAG, delta = NULL_TAG;
    ASSERT_EQ(XJA_XFORM_COLLECTION_create_xform_dynamic(part, 3, origin.data(), 9, turned.data(), kWithin, &dynamic),
              0);
    testsupport::ExpectNear3(XFORM_ask_point(dynamic), 1, 2, 3, 1e-12);
    testsupport::ExpectNear3(XFORM_ask_x_direction(dynamic), 0, -1, 0, 1e-12);
    testsupport::ExpectNear3(XFORM_ask_y_direction(dynamic), 1, 0, 0, 1e-12);
    ASSERT_EQ(XJA_XFORM_COLLECTION_create_xform_delta_xyz(part, 3, origin.data(), kWithin, &delta), 0);
    testsupport::ExpectNear3(XFORM_ask_point(delta), 1, 2, 3, 1e-12);
    testsupport::ExpectNear3(XFORM_ask_x_direction(delta), 1, 0, 0, 1e-12);
}

// The two flips of a frame on a plane are its own: the X flip reverses X alone,
// the Z flip Z alone.
TEST_F(XformAutomation, TheFlipsOfAFrameOnAPlaneAreToldApart) {
    const MTX3_s unit{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const tag_t plane = DPLANE_create_doubles(part, SO_update_within_modeling, {0, 0, 4}, unit);
    const tag_t along = Direction({1, 0, 0}), at = Point({1, 3, 7});
    const struct {
        bool flipX, flipZ;
        double x, z;  // the signs of X along (1, 0, 0) and of Z along (0, 0, 1)
    } rows[] = {{false, false, 1, 1}, {true, false, -1, 1}, {false, true, 1, -1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.flipX << row.flipZ);
        tag_t xform = NULL_TAG;
        ASSERT_EQ(XJA_XFORM_COLLECTION_create_xform_by_plane_x_dir_point(part, plane, along, at, kWithin, 1.0,
                                                                         row.flipX, row.flipZ, &xform),
                  0);
        testsupport::ExpectNear3(XFORM_ask_point(xform), 1, 3, 4, 1e-12);
        testsupport::ExpectNear3(XFORM_ask_x_direction(xform), row.x, 0, 0, 1e-15);
        testsupport::ExpectNear3(XFORM_ask_z_direction(xform), 0, 0, row.z, 1e-15);
    }
}

// A dynamic offset moves the coordinate system's frame by its offset, each
// component in its place, and turns it by the matrix.
TEST_F(XformAutomation, ADynamicOffsetMovesByItsOffset) {
    const double origin[3] = {0, 0, 0}, unit[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t csys = NULL_TAG;
    ES_create_csys(origin, unit, &csys);
    const Vector3 move{1, 2, 3};
    const MTX3_s identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    tag_t xform = NULL_TAG;
    ASSERT_EQ(XJA_XFORM_COLLECTION_create_xform_by_dynamic_offset(part, csys, &move, &identity, kWithin, 2.0, &xform),
              0);
    testsupport::ExpectNear3(XFORM_ask_point(xform), 1, 2, 3, 1e-12);
    testsupport::ExpectNear3(XFORM_ask_x_direction(xform), 1, 0, 0, 1e-12);
    EXPECT_EQ(XFORM_ask_scale(xform), 2.0);
}

}  // namespace
