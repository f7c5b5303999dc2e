// The automation classes Xform and XformCollection: frames made from values
// (the third matrix row unread, parallel axes refused leaving nothing), read,
// and written (smart frames and occurrences refused), the axis and array
// checks made before a creator is needed, frames of objects and of views, and
// a session that replays into a fresh part as recorded.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "automation/ja_axis_collection.h"
#include "automation/ja_curve_collection.h"
#include "automation/ja_direction_collection.h"
#include "automation/ja_plane_collection.h"
#include "automation/ja_point_collection.h"
#include "automation/ja_protocol.h"
#include "automation/ja_scalar_collection.h"
#include "automation/ja_xform.h"
#include "automation/ja_xform_collection.h"
#include "bedrock/debug.h"
#include "core/entity_types.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/input_checks.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "frames/axis.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "frames/xform_three_objects.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "testsupport/automation.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/occurrences.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "xform_fixture.h"
#include "core/es_csys.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "instances/assembly_paths.h"
#include "instances/occ.h"
#include "instances/positions.h"
#include "numera/wcs.h"
#include "show/model_views.h"
#include "show/views.h"
#include "testsupport/assembly.h"
#include "toolbox/rtenv.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

TEST_F(XformAutomation, FramesFromValuesReadAndWritten) {
    const tag_t xform = Frame({1, 2, 3}, {0, 2, 0}, {-1, 0, 0}, 2.0);
    ASSERT_NE(xform, NULL_TAG);
    Point3 origin{};
    MTX3_s orientation{};
    double scale = 0;
    EXPECT_EQ(XJA_XFORM_get_origin(xform, &origin), 0);
    EXPECT_EQ(XJA_XFORM_get_orientation(xform, &orientation), 0);
    EXPECT_EQ(XJA_XFORM_get_scale(xform, &scale), 0);
    testsupport::ExpectNear3(origin, 1, 2, 3, 0.0);
    testsupport::ExpectNear3(orientation.m, 0, 1, 0, 1e-15);       // X made unit
    testsupport::ExpectNear3(orientation.m + 3, -1, 0, 0, 1e-15);  // Y
    testsupport::ExpectNear3(orientation.m + 6, 0, 0, 1, 1e-15);   // Z = X x Y
    EXPECT_EQ(scale, 2.0);

    // From a matrix, X its first row and Y its second: two matrices that differ
    // only in the third row give one frame.
    const Point3 at{0, 0, 0};
    const MTX3_s a{{0.36, 0.48, 0.8, -0.8, 0.6, 0, -0.48, -0.64, 0.6}}, b{{0.36, 0.48, 0.8, -0.8, 0.6, 0, 7, 7, 7}};
    tag_t fromA = NULL_TAG, fromB = NULL_TAG;
    ASSERT_EQ(X1JA_XFORM_COLLECTION_create_xform(part, &at, &a, kWithin, 1.0, &fromA), 0);
    ASSERT_EQ(X1JA_XFORM_COLLECTION_create_xform(part, &at, &b, kWithin, 1.0, &fromB), 0);
    for (tag_t frame : {fromA, fromB}) {
        testsupport::ExpectNear3(XFORM_ask_x_direction(frame), 0.36, 0.48, 0.8, 1e-15);
        testsupport::ExpectNear3(XFORM_ask_y_direction(frame), -0.8, 0.6, 0, 1e-15);
        testsupport::ExpectNear3(XFORM_ask_z_direction(frame), -0.48, -0.64, 0.6, 1e-15);
    }

    // Each writer changes a plain frame and logs it; the orientation takes X and
    // Y from the first two rows.
    const Point3 moved{5, 5, 5};
    const MTX3_s turned{{0, 0, 1, 0.6, 0.8, 0, 9, 9, 9}};
    const std::function<int()> writers[] = {
        [&] { return XJA_XFORM_set_origin(xform, &moved); },
        [&] { return XJA_XFORM_set_orientation(xform, &turned); },
        [&] { return XJA_XFORM_set_scale(xform, 0.5); },
    };
    for (const auto& write : writers) {
        UPDATE_clear_log();
        EXPECT_EQ(write(), 0);
        EXPECT_TRUE(UPDATE_is_entity_logged(xform));
    }
    testsupport::ExpectNear3(XFORM_ask_point(xform), 5, 5, 5, 0.0);
    testsupport::ExpectNear3(XFORM_ask_y_direction(xform), 0.6, 0.8, 0, 1e-15);
    testsupport::ExpectNear3(XFORM_ask_z_direction(xform), -0.8, 0.6, 0, 1e-15);
    EXPECT_EQ(XFORM_ask_scale(xform), 0.5);
}

// Parallel axes and a zero scale are the creator's refusals: nothing is made,
// no scalar either, and the result stays null.
TEST_F(XformAutomation, RefusedValuesLeaveNothing) {
    const Point3 origin{0, 0, 0};
    const Vector3 x{1, 0, 0}, alsoX{2, 0, 0}, y{0, 1, 0};
    const int frames = testsupport::CountOfType(part, XFORM_ENTITY_TYPE);
    const int scalars = testsupport::CountOfType(part, SCALAR_ENTITY_TYPE);
    tag_t xform = 7;
    EXPECT_EQ(X0JA_XFORM_COLLECTION_create_xform(part, &origin, &x, &alsoX, kWithin, 1.0, &xform), XFORM_ERR_PARALLEL);
    EXPECT_EQ(xform, NULL_TAG);
    EXPECT_EQ(X0JA_XFORM_COLLECTION_create_xform(part, &origin, &x, &y, kWithin, 0.0, &xform), XFORM_ERR_ZERO_SCALE);
    EXPECT_EQ(testsupport::CountOfType(part, XFORM_ENTITY_TYPE), frames);
    EXPECT_EQ(testsupport::CountOfType(part, SCALAR_ENTITY_TYPE), scalars);
}

// A call that fails leaves nothing of its own, through its entry or called
// directly: a creator's refusal after the scale scalar (or, for the dynamic
// offset, its thirteen scalars and its offset) was made takes them back and puts
// the inputs back on the delete log. A refused scale answers the scalars' code;
// the frames from the absolute one and offset from a coordinate system (and the
// dynamic offset) write their result only once the creator has answered, so the
// caller's value stays, where the others have nulled it first.
TEST_F(XformAutomation, AFailedCallLeavesNothing) {
    const tag_t p0 = Point({0, 0, 0}), p1 = Point({1, 0, 0}), p2 = Point({0, 1, 0});
    const tag_t dx = Direction({1, 0, 0}), dy = Direction({0, 1, 0});
    const double origin[3] = {0, 0, 0}, rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t csys = NULL_TAG;
    ES_create_csys(origin, rows, &csys);
    const int scalars = testsupport::CountOfType(part, SCALAR_ENTITY_TYPE);
    const int offsets = testsupport::CountOfType(part, OFFSET_ENTITY_TYPE);
    const auto leftNothing = [&] {
        EXPECT_EQ(testsupport::CountOfType(part, SCALAR_ENTITY_TYPE), scalars);
        EXPECT_EQ(testsupport::CountOfType(part, OFFSET_ENTITY_TYPE), offsets);
        for (tag_t input : {p0, p1, csys}) EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(input)) << input;
    };
    for (tag_t input : {p0, p1, csys}) UPDATE_log_entity_to_delete(input);

    // Coincident points, through the entry and directly.
    tag_t xform = 7;
    EXPECT_EQ(X3JA_XFORM_COLLECTION_create_xform_by_three_points(part, p0, p0, p1, kWithin, 1.0, &xform),
              XFORM_ERR_COINCIDENT_POINTS);
    leftNothing();
    EXPECT_EQ(testsupport::CodeOf(
                  [&] { JAX_XFORM_COLLECTION_create_xform_by_three_points(part, p0, p0, p1, kWithin, 1.0, &xform); }),
              XFORM_ERR_COINCIDENT_POINTS);
    leftNothing();
    // A point where the coordinate system belongs: refused after the scalars and
    // the offset were made; the result is written only at the end.
    const MTX3_s identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Vector3 move{1, 0, 0};
    xform = 7;
    EXPECT_EQ(XJA_XFORM_COLLECTION_create_xform_by_dynamic_offset(part, p0, &move, &identity, kWithin, 1.0, &xform),
              XFORM_ERR_INVALID_PARENT);
    EXPECT_EQ(xform, 7u);
    leftNothing();

    // A scale that is no number.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        std::function<int(tag_t*)> call;
        tag_t result;  // what the caller's 7 becomes
    };
    const Row refused[] = {
        {"absolute (X2)",
         [&](tag_t* out) { return X2JA_XFORM_COLLECTION_create_xform_from_absolute(part, kWithin, nan, out); }, 7},
        {"offset by points (X5)",
         [&](tag_t* out) {
             return X5JA_XFORM_COLLECTION_create_xform_by_point_from_csys(part, csys, p0, p1, NULL_TAG, NULL_TAG,
                                                                          NULL_TAG, 0, kWithin, nan, out);
         },
         7},
        {"offset by offsets (X7)",
         [&](tag_t* out) {
             return X7JA_XFORM_COLLECTION_create_xform_by_offset_from_csys(part, csys, NULL_TAG, NULL_TAG, NULL_TAG,
                                                                           NULL_TAG, NULL_TAG, 0, kWithin, nan, out);
         },
         7},
        {"dynamic offset",
         [&](tag_t* out) {
             return XJA_XFORM_COLLECTION_create_xform_by_dynamic_offset(part, csys, &move, &identity, kWithin, nan,
                                                                        out);
         },
         7},
        {"three points (X3)",
         [&](tag_t* out) {
             return X3JA_XFORM_COLLECTION_create_xform_by_three_points(part, p0, p1, p2, kWithin, nan, out);
         },
         NULL_TAG},
        {"two directions (X12), its scale scalar made first",
         [&](tag_t* out) {
             return X12JA_XFORM_COLLECTION_create_xform_by_two_vectors(part, dx, dy, kWithin, nan, out);
         },
         NULL_TAG},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.name);
        xform = 7;
        EXPECT_EQ(row.call(&xform), SCALAR_ERR_INVALID_INPUT);
        EXPECT_EQ(xform, row.result);
        leftNothing();
    }
}

// In a partly loaded part each frame with a scale scalar asks for update
// protection under its label on its inputs: the offsets from a coordinate
// system under one label, along the chain coordinate system, first point,
// second point that a null one ends (a null coordinate system: none asked); the
// frame from the absolute one has no inputs to ask on. The frames of two
// directions and of a plane and an axis make their scale scalar first, so a
// refused scale asks for nothing there, where the others have asked already.
TEST_F(XformAutomation, FramesAskProtectionOnTheirListedInputs) {
    const tag_t p0 = Point({0, 0, 0}), p1 = Point({1, 0, 0}), p2 = Point({0, 1, 0});
    const tag_t x = Direction({1, 0, 0}), y = Direction({0, 1, 0}), z = Direction({0, 0, 1});
    const MTX3_s unit{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const double alongX[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0}, alongY[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
    const auto datum = [&](const double rows[9], const Point3& at) {
        MTX3_s m;
        std::copy(rows, rows + 9, m.m);
        return DPLANE_create_doubles(part, SO_update_within_modeling, at, m);
    };
    const tag_t px = datum(alongX, {2, 0, 0}), py = datum(alongY, {0, 3, 0}), pz = datum(unit.m, {0, 0, 4});
    const double origin[3] = {0, 0, 0};
    tag_t csys = NULL_TAG;
    ES_create_csys(origin, unit.m, &csys);
    const Point3 zero{0, 0, 0};
    const Vector3 move{1, 0, 0};
    const tag_t offset = OFFSET_create_doubles(part, SO_update_within_modeling, &zero, &move);
    tag_t xform = NULL_TAG;
    const std::string fromCsys = "JAX_XFORM_COLLECTION_create_xform_from_csys_to_csys";
    testsupport::ExpectUpdateProtection(
        part, p0,
        {
            {[&] { return X2JA_XFORM_COLLECTION_create_xform_from_absolute(part, kWithin, 1.0, &xform); }, "none"},
            {[&] { return X3JA_XFORM_COLLECTION_create_xform_by_three_points(part, p0, p1, p2, kWithin, 1.0, &xform); },
             "JAX_XFORM_COLLECTION_create_xform_by_three_points"},
            {[&] { return X4JA_XFORM_COLLECTION_create_xform_by_three_planes(part, px, py, pz, kWithin, 1.0, &xform); },
             "JAX_XFORM_COLLECTION_create_xform_by_three_planes"},
            {[&] {
                 return X5JA_XFORM_COLLECTION_create_xform_by_point_from_csys(part, csys, p0, p1, NULL_TAG, NULL_TAG,
                                                                              NULL_TAG, 0, kWithin, 1.0, &xform);
             },
             fromCsys},
            {[&] {
                 return X7JA_XFORM_COLLECTION_create_xform_by_offset_from_csys(
                     part, csys, NULL_TAG, offset, NULL_TAG, NULL_TAG, NULL_TAG, 0, kWithin, 1.0, &xform);
             },
             fromCsys},
            {[&] {
                 return XJA_XFORM_COLLECTION_create_xform_by_dynamic_offset(part, csys, &move, &unit, kWithin, 1.0,
                                                                            &xform);
             },
             "JAX_XFORM_COLLECTION_create_xform_by_dynamic_offset"},
            {[&] {
                 return X9JA_XFORM_COLLECTION_create_xform_by_point_and_two_vectors(part, p0, x, y, kWithin, 1.0,
                                                                                    &xform);
             },
             "JAX_XFORM_COLLECTION_create_xform_by_point_and_two_vectors"},
            {[&] {
                 return XJA_XFORM_COLLECTION_create_xform_by_point_x_dir_z_dir(part, p0, x, z, kWithin, 1.0, &xform);
             },
             "JAX_XFORM_COLLECTION_create_xform_by_point_x_dir_z_dir"},
            {[&] {
                 return XJA_XFORM_COLLECTION_create_xform_by_point_y_dir_z_dir(part, p0, y, z, kWithin, 1.0, &xform);
             },
             "JAX_XFORM_COLLECTION_create_xform_by_point_y_dir_z_dir"},
            {[&] { return X12JA_XFORM_COLLECTION_create_xform_by_two_vectors(part, x, y, kWithin, 1.0, &xform); },
             "JAX_XFORM_COLLECTION_create_xform_by_two_vectors"},
            {[&] { return X13JA_XFORM_COLLECTION_create_xform_from_plane_and_axis(part, pz, z, kWithin, 1.0, &xform); },
             "JAX_XFORM_COLLECTION_create_xform_from_plane_and_axis"},
            {[&] {
                 return XJA_XFORM_COLLECTION_create_xform_by_plane_x_dir_point(part, pz, x, p1, kWithin, 1.0, false,
                                                                               false, &xform);
             },
             "JAX_XFORM_COLLECTION_create_xform_by_point_plane_x_dir"},
        });

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<std::function<int()>, std::string>> refused = {
        {[&] {
             return X5JA_XFORM_COLLECTION_create_xform_by_point_from_csys(part, NULL_TAG, p0, p1, NULL_TAG, NULL_TAG,
                                                                          NULL_TAG, 0, kWithin, nan, &xform);
         },
         "none"},
        {[&] {
             return X5JA_XFORM_COLLECTION_create_xform_by_point_from_csys(part, csys, p0, p1, NULL_TAG, NULL_TAG,
                                                                          NULL_TAG, 0, kWithin, nan, &xform);
         },
         fromCsys},
        {[&] { return X12JA_XFORM_COLLECTION_create_xform_by_two_vectors(part, x, y, kWithin, nan, &xform); }, "none"},
        {[&] { return X13JA_XFORM_COLLECTION_create_xform_from_plane_and_axis(part, pz, z, kWithin, nan, &xform); },
         "none"},
        {[&] {
             return X9JA_XFORM_COLLECTION_create_xform_by_point_and_two_vectors(part, p0, x, y, kWithin, nan, &xform);
         },
         "JAX_XFORM_COLLECTION_create_xform_by_point_and_two_vectors"},
    };
    for (const auto& [call, label] : refused) {
        SCOPED_TRACE(label);
        PART_set_partially_loaded(part, true);
        EXPECT_EQ(call(), SCALAR_ERR_INVALID_INPUT);
        EXPECT_EQ(testsupport::UpdateProtectionName(), label);
        PART_set_partially_loaded(part, false);
        UPDATE_log_entity_changed(p0);
        ASSERT_EQ(UPDATE_do_update(), 0);
    }
}

// A frame a definition computes refuses every write with 3520021; an
// occurrence is read through its prototype and refuses writes with 3520025.
TEST_F(XformAutomation, SmartFramesAndOccurrencesRefuseWrites) {
    const tag_t smart = XFORM__create(part, Orvo::XFORM_three_points_parmsClassId);
    const tag_t plain = Frame({1, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2.0);
    const tag_t assembly = testsupport::NewPart("xform_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, plain, 100.0);
    ASSERT_NE(occurrence, NULL_TAG);
    const Point3 at{9, 9, 9};
    const MTX3_s identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    struct Row {
        const char* what;
        std::function<int(tag_t)> write;
    };
    const Row rows[] = {
        {"origin", [&](tag_t t) { return XJA_XFORM_set_origin(t, &at); }},
        {"orientation", [&](tag_t t) { return XJA_XFORM_set_orientation(t, &identity); }},
        {"scale", [&](tag_t t) { return XJA_XFORM_set_scale(t, 3.0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.write(smart), JA_ERR_SMART_OBJECT);
        EXPECT_EQ(row.write(occurrence), JA_ERR_OCCURRENCE);
    }
    testsupport::ExpectNear3(XFORM_ask_point(plain), 1, 0, 0, 0.0);
    EXPECT_EQ(XFORM_ask_scale(plain), 2.0);
    Point3 read{};
    EXPECT_EQ(XJA_XFORM_get_origin(occurrence, &read), 0);
    testsupport::ExpectNear3(read, 1, 0, 0, 0.0);
    MTX3_s orientation{};
    EXPECT_EQ(XJA_XFORM_get_orientation(occurrence, &orientation), 0);
    testsupport::ExpectNear3(orientation.m, 1, 0, 0, 0.0);
    testsupport::ExpectNear3(orientation.m + 3, 0, 1, 0, 0.0);
    double scale = 0.0;
    EXPECT_EQ(XJA_XFORM_get_scale(occurrence, &scale), 0);
    EXPECT_EQ(scale, 2.0);
    PART_close(assembly);
}

// What is checked before a creator is needed: an axis other than X, Y or Z
// would make nothing, and is refused (3885002) with a null result, nothing taken
// off the delete log (X, Y and Z put that axis along the direction); scalar
// arrays of other lengths than three (and nine for the matrix) are refused.
TEST_F(XformAutomation, AxisAndArrayLengthsAreCheckedFirst) {
    const Point3 at{1, 2, 3};
    const Vector3 along{0, 0, 1};
    tag_t origin = NULL_TAG, direction = NULL_TAG, xform = 7;
    ASSERT_EQ(X0JA_POINT_COLLECTION_create_point(part, &at, &origin), 0);
    ASSERT_EQ(X0JA_DIRECTION_COLLECTION_create_direction(part, &at, &along, kWithin, &direction), 0);
    UPDATE_log_entity_to_delete(origin);
    const int frames = testsupport::CountOfType(part, XFORM_ENTITY_TYPE);
    for (int axis : {3, -1}) {
        SCOPED_TRACE(axis);
        xform = 7;
        EXPECT_EQ(X22JA_XFORM_COLLECTION_create_xform(part, origin, axis, direction, NULL_TAG, kWithin, &xform),
                  XFORM_ERR_INVALID_INPUT);
        EXPECT_EQ(xform, NULL_TAG);
        EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(origin));
    }
    EXPECT_EQ(testsupport::CountOfType(part, XFORM_ENTITY_TYPE), frames);
    // X, Y and Z (0, 1, 2) put that axis along the direction.
    for (int axis : {0, 1, 2}) {
        SCOPED_TRACE(axis);
        ASSERT_EQ(X22JA_XFORM_COLLECTION_create_xform(part, origin, axis, direction, NULL_TAG, kWithin, &xform), 0);
        const Vector3 along[3] = {XFORM_ask_x_direction(xform), XFORM_ask_y_direction(xform),
                                  XFORM_ask_z_direction(xform)};
        testsupport::ExpectNear3(along[axis], 0, 0, 1, 1e-15);
    }

    tag_t s[9];
    for (tag_t& t : s) t = SCALAR_create_double(part, SO_update_within_modeling, 1.0, 0);
    EXPECT_EQ(XJA_XFORM_COLLECTION_create_xform_delta_xyz(part, 2, s, kWithin, &xform), JA_ERR_GENERAL);
    EXPECT_EQ(XJA_XFORM_COLLECTION_create_xform_delta_xyz(part, 3, nullptr, kWithin, &xform), JA_ERR_GENERAL);
    EXPECT_EQ(XJA_XFORM_COLLECTION_create_xform_dynamic(part, 3, s, 8, s, kWithin, &xform), JA_ERR_GENERAL);
    EXPECT_EQ(XJA_XFORM_COLLECTION_create_xform_dynamic(part, 4, s, 9, s, kWithin, &xform), JA_ERR_GENERAL);
    EXPECT_EQ(XJA_XFORM_COLLECTION_create_xform_dynamic(part, 3, nullptr, 9, s, kWithin, &xform), JA_ERR_GENERAL);
    EXPECT_EQ(XJA_XFORM_COLLECTION_create_xform_dynamic(part, 3, s, 9, nullptr, kWithin, &xform), JA_ERR_GENERAL);
    EXPECT_EQ(xform, NULL_TAG);
    // Right lengths make the motion.
    EXPECT_EQ(XJA_XFORM_COLLECTION_create_xform_delta_xyz(part, 3, s, kWithin, &xform), 0);
    EXPECT_NE(xform, NULL_TAG);
    tag_t identity[9];
    for (int i = 0; i < 9; ++i) identity[i] = SCALAR_create_double(part, SO_update_within_modeling, i % 4 == 0, 0);
    EXPECT_EQ(XJA_XFORM_COLLECTION_create_xform_dynamic(part, 3, s, 9, identity, kWithin, &xform), 0);
    EXPECT_NE(xform, NULL_TAG);
}

// Frames of points, directions, scale scalars and coordinate systems, and motion
// transforms: placed as their objects say; the inputs come off the delete log.
TEST_F(XformAutomation, FramesOfPointsDirectionsAndCoordinateSystems) {
    const tag_t at = Point({1, 2, 3}), x = Direction({0, 1, 0}), y = Direction({-1, 0, 0}), z = Direction({0, 0, 1});
    tag_t xform = NULL_TAG;
    ASSERT_EQ(X2JA_XFORM_COLLECTION_create_xform_from_absolute(part, kWithin, 2.0, &xform), 0);
    testsupport::ExpectNear3(XFORM_ask_x_direction(xform), 1, 0, 0, 0.0);
    EXPECT_EQ(XFORM_ask_scale(xform), 2.0);
    UPDATE_log_entity_to_delete(x);
    ASSERT_EQ(X9JA_XFORM_COLLECTION_create_xform_by_point_and_two_vectors(part, at, x, y, kWithin, 1.0, &xform), 0);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(x));
    testsupport::ExpectNear3(XFORM_ask_point(xform), 1, 2, 3, 0.0);
    testsupport::ExpectNear3(XFORM_ask_x_direction(xform), 0, 1, 0, 1e-15);
    testsupport::ExpectNear3(XFORM_ask_z_direction(xform), 0, 0, 1, 1e-15);
    ASSERT_EQ(XJA_XFORM_COLLECTION_create_xform_by_point_x_dir_z_dir(part, at, x, z, kWithin, 1.0, &xform), 0);
    testsupport::ExpectNear3(XFORM_ask_y_direction(xform), -1, 0, 0, 1e-15);
    ASSERT_EQ(XJA_XFORM_COLLECTION_create_xform_by_point_y_dir_z_dir(part, at, y, z, kWithin, 1.0, &xform), 0);
    testsupport::ExpectNear3(XFORM_ask_x_direction(xform), 0, 1, 0, 1e-15);
    ASSERT_EQ(X12JA_XFORM_COLLECTION_create_xform_by_two_vectors(part, x, y, kWithin, 1.0, &xform), 0);
    testsupport::ExpectNear3(XFORM_ask_z_direction(xform), 0, 0, 1, 1e-15);
    UPDATE_log_entity_to_delete(x);
    ASSERT_EQ(X22JA_XFORM_COLLECTION_create_xform(part, at, 2, x, NULL_TAG, kWithin, &xform), 0);
    EXPECT_TRUE(TakenOffTheDeleteLog(x));
    testsupport::ExpectNear3(XFORM_ask_z_direction(xform), 0, 1, 0, 1e-15);
    tag_t reversed = NULL_TAG;
    UPDATE_log_entity_to_delete(xform);
    ASSERT_EQ(XJA_XFORM_COLLECTION_create_xform_with_reverse_normal(part, xform, kWithin, &reversed), 0);
    EXPECT_TRUE(TakenOffTheDeleteLog(xform));
    testsupport::ExpectNear3(XFORM_ask_z_direction(reversed), 0, -1, 0, 1e-15);

    // A coordinate system's frame moved by (1, 0, 0) in its axes, turned by the
    // identity, through thirteen new scalars of no dimension.
    const double origin[3] = {4, 5, 6}, rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    tag_t csys = NULL_TAG;
    ES_create_csys(origin, rows, &csys);
    const Vector3 move{1, 0, 0};
    const MTX3_s identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const auto scalars = [&] {
        std::set<tag_t> all;
        tag_t state = NULL_TAG;
        RM_cycle_entities_by_type(part, SCALAR_ENTITY_TYPE, &state);
        while (const tag_t s = RM_next_entity_of_type(part, SCALAR_ENTITY_TYPE, &state)) all.insert(s);
        return all;
    };
    const std::set<tag_t> before = scalars();
    UPDATE_log_entity_to_delete(csys);
    ASSERT_EQ(XJA_XFORM_COLLECTION_create_xform_by_dynamic_offset(part, csys, &move, &identity, kWithin, 1.0, &xform),
              0);
    EXPECT_TRUE(TakenOffTheDeleteLog(csys));
    testsupport::ExpectNear3(XFORM_ask_point(xform), 4, 6, 6, 1e-12);
    testsupport::ExpectNear3(XFORM_ask_x_direction(xform), 0, 1, 0, 1e-15);
    int made = 0;
    for (tag_t s : scalars())
        if (!before.count(s)) {
            ++made;
            EXPECT_EQ(SCALAR_ask_dimensionality(s), 0) << s;
        }
    EXPECT_EQ(made, 13);

    tag_t motion = NULL_TAG;
    ASSERT_EQ(XJA_XFORM_COLLECTION_create_xform_two_points(part, at, Point({1, 2, 5}), kWithin, &motion), 0);
    EXPECT_NE(motion, NULL_TAG);
}

// The frame of the current view: in batch the work coordinate system's, in an
// interactive session the work view's axes and origin.
TEST_F(XformAutomation, FrameOfTheCurrentView) {
    const double wcsOrigin[3] = {1, 2, 3};
    const MTX3_s wcs{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
    WCS_set(wcsOrigin, &wcs, 0);
    tag_t xform = NULL_TAG;
    ASSERT_EQ(XJA_XFORM_COLLECTION_create_xform_from_current_view(part, kWithin, 2.0, &xform), 0);
    testsupport::ExpectNear3(XFORM_ask_point(xform), 1, 2, 3, 0.0);
    testsupport::ExpectNear3(XFORM_ask_x_direction(xform), 0, 1, 0, 1e-15);

    DSS_VIEW_close_all();
    VIEW_base* view = DSS_VIEW_open("Front");
    const double front[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0}, centre[3] = {7, 8, 9};
    view->SetMatrix(front);
    view->SetOrigin(centre);
    RTENV_set_env(RTENV_INTERACTIVE);
    ASSERT_EQ(XJA_XFORM_COLLECTION_create_xform_from_current_view(part, kWithin, 1.0, &xform), 0);
    RTENV_set_env(RTENV_BATCH);
    DSS_VIEW_close_all();
    const MTX3_s identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const double zero[3] = {0, 0, 0};
    WCS_set(zero, &identity, 0);
    testsupport::ExpectNear3(XFORM_ask_point(xform), 7, 8, 9, 0.0);
    testsupport::ExpectNear3(XFORM_ask_x_direction(xform), 1, 0, 0, 1e-15);
    testsupport::ExpectNear3(XFORM_ask_y_direction(xform), 0, 0, 1, 1e-15);
}

// The frame of a coordinate system (taken off the delete log), and frames of the
// assembly context: the context object's, and that of an object outside the work
// context (an occurrence of the work part's own tree seen first under the work
// occurrence); none for an object inside.
TEST_F(XformAutomation, FramesOfObjectsAndOfTheAssemblyContext) {
    const double origin[3] = {4, 5, 6}, rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    tag_t csys = NULL_TAG;
    ES_create_csys(origin, rows, &csys);
    UPDATE_log_entity_to_delete(csys);
    tag_t xform = NULL_TAG;
    ASSERT_EQ(X18JA_XFORM_COLLECTION_create_xform(part, csys, kWithin, &xform), 0);
    EXPECT_TRUE(TakenOffTheDeleteLog(csys));
    testsupport::ExpectNear3(XFORM_ask_point(xform), 4, 5, 6, 0.0);
    testsupport::ExpectNear3(XFORM_ask_x_direction(xform), 0, 1, 0, 0.0);

    testsupport::ThreeLevelAssembly assy;
    assy.Build("xform_context");
    CONTEXT_set_work_part(assy.s1);
    CONTEXT_set_work_occ(assy.s1Occ);
    const tag_t ofL1 = EXP_create_exp_tag(assy.l1, "depth = 3"), ofL2 = EXP_create_exp_tag(assy.l2, "width = 2");
    const tag_t ownRoot = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(assy.s1));
    const tag_t seenInS1 = OCC_establish_occurrence(OCC_find_child_part_occ_of_instance(ownRoot, assy.l1InS1), ofL1);
    const tag_t l2Occ = OCC_establish_occurrence(assy.l2Occ, ofL2);

    ASSERT_EQ(X16JA_XFORM_COLLECTION_create_xform_assy_context(assy.s1, assy.s1Occ, assy.l2Occ, kWithin, &xform), 0);
    EXPECT_NE(xform, NULL_TAG);
    tag_t proto = NULL_TAG;
    UPDATE_log_entity_to_delete(l2Occ);
    ASSERT_EQ(XJA_XFORM_COLLECTION_create_extract_xform(assy.s1, l2Occ, kWithin, false, &proto, &xform), 0);
    EXPECT_TRUE(TakenOffTheDeleteLog(l2Occ));
    EXPECT_EQ(proto, ofL2);
    EXPECT_NE(xform, NULL_TAG);
    // A component's object seen in the work part's own tree is outside the work
    // context; an object of the work part is inside: no frame unless forced.
    ASSERT_EQ(JAX_XFORM_COLLECTION_create_extract_xform(assy.s1, seenInS1, kWithin, false, &proto, &xform), 0);
    EXPECT_EQ(proto, ofL1);
    EXPECT_NE(xform, NULL_TAG);
    // It is remapped only in the work part's collection and while its part is not
    // the root part: otherwise it is taken as it stands, and no context joins it
    // to the work occurrence.
    CONTEXT_set_work_part(assy.a);
    EXPECT_EQ(XJA_XFORM_COLLECTION_create_extract_xform(assy.s1, seenInS1, kWithin, false, &proto, &xform),
              XFORM_ERR_NO_COMMON_PARENT);
    CONTEXT_set_work_part(assy.s1);
    CONTEXT_set_root_part_quiet(assy.s1);
    EXPECT_EQ(XJA_XFORM_COLLECTION_create_extract_xform(assy.s1, seenInS1, kWithin, false, &proto, &xform),
              XFORM_ERR_NO_COMMON_PARENT);
    CONTEXT_set_root_part_quiet(assy.a);
    const tag_t ofS1 = EXP_create_exp_tag(assy.s1, "gap = 1");
    ASSERT_EQ(XJA_XFORM_COLLECTION_create_extract_xform(assy.s1, ofS1, kWithin, false, &proto, &xform), 0);
    EXPECT_EQ(proto, ofS1);
    EXPECT_EQ(xform, NULL_TAG);

    // In an explosion of A: an object's frame and a shadow frame between two
    // components; an explosion of another part than the collection's is refused.
    const tag_t explosion = OCC_create_explosion(assy.a, "Apart");
    UPDATE_log_entity_to_delete(l2Occ);
    UPDATE_log_entity_to_delete(explosion);
    ASSERT_EQ(X19JA_XFORM_COLLECTION_create_xform(assy.a, l2Occ, explosion, kWithin, &xform), 0);
    EXPECT_TRUE(TakenOffTheDeleteLog(l2Occ));
    EXPECT_TRUE(TakenOffTheDeleteLog(explosion));
    EXPECT_NE(xform, NULL_TAG);
    for (tag_t input : {explosion, assy.l1Occ, assy.l2Occ}) UPDATE_log_entity_to_delete(input);
    ASSERT_EQ(X21JA_XFORM_COLLECTION_create_xform(assy.a, explosion, assy.l1Occ, assy.l2Occ, kWithin, &xform), 0);
    for (tag_t input : {explosion, assy.l1Occ, assy.l2Occ}) EXPECT_TRUE(TakenOffTheDeleteLog(input)) << input;
    ASSERT_NE(xform, NULL_TAG);
    // The shadow frame runs from the source component to the destination component.
    auto* shadow = static_cast<Orvo::XFORM_shadow_delta_parms*>(SO_ask_parms(xform));
    EXPECT_EQ(OCC_ask_real_occurrence(shadow->ask_source_part_occ()), assy.l1Occ);
    EXPECT_EQ(OCC_ask_real_occurrence(shadow->ask_dest_part_occ()), assy.l2Occ);
    EXPECT_EQ(X19JA_XFORM_COLLECTION_create_xform(assy.s1, l2Occ, explosion, kWithin, &xform), 641018);
    EXPECT_EQ(X21JA_XFORM_COLLECTION_create_xform(assy.s1, explosion, assy.l1Occ, assy.l2Occ, kWithin, &xform), 641018);
    EXPECT_EQ(xform, NULL_TAG);
    CONTEXT_set_work_occ(NULL_TAG);
    CONTEXT_set_work_part(part);
    CONTEXT_set_root_part_quiet(part);
    assy.Close();
}

// A call that would make no frame is refused as a missing parent (1520038),
// leaving nothing: the assembly context of no work occurrence and a context
// object that is no component below a root (or of nothing at all), an object
// of the exploded assembly itself (which the explosion moves nothing of), and
// the work context's frame forced where there is no work occurrence. Unforced,
// an object inside the work context still needs no frame: 0 and none.
TEST_F(XformAutomation, ACallThatMakesNoFrameIsRefused) {
    testsupport::ThreeLevelAssembly assy;
    assy.Build("xform_none");
    const auto frames = [&] {
        int n = 0;
        for (tag_t p : {assy.a, assy.s1, assy.s2, assy.l1, assy.l2})
            n += testsupport::CountOfType(p, XFORM_ENTITY_TYPE);
        return n;
    };
    const int before = frames();
    // At checking levels above 0 the context's creator asserts first that an
    // object seen without a work occurrence is an occurrence: 65 at the entry.
    const int notAnOccurrence = MACH__checking_level > 0 ? JA_ENTRY_EXCEPTION : XFORM_ERR_INVALID_PARENT;
    tag_t xform = 7;
    EXPECT_EQ(X16JA_XFORM_COLLECTION_create_xform_assy_context(assy.a, NULL_TAG, NULL_TAG, kWithin, &xform),
              notAnOccurrence);
    EXPECT_EQ(xform, NULL_TAG);
    EXPECT_EQ(X16JA_XFORM_COLLECTION_create_xform_assy_context(assy.a, NULL_TAG, assy.root, kWithin, &xform),
              XFORM_ERR_INVALID_PARENT);
    // A component below the root makes its frame without a work occurrence.
    ASSERT_EQ(X16JA_XFORM_COLLECTION_create_xform_assy_context(assy.a, NULL_TAG, assy.s1Occ, kWithin, &xform), 0);
    EXPECT_NE(xform, NULL_TAG);
    EXPECT_EQ(frames(), before + 1);

    const double at[3] = {1, 2, 3};
    tag_t ofA = NULL_TAG;
    ES_create_point_in_part(assy.a, at, &ofA);
    // A context object that is no component is refused as one, before any creator.
    EXPECT_EQ(X16JA_XFORM_COLLECTION_create_xform_assy_context(assy.a, NULL_TAG, ofA, kWithin, &xform), JA_ERR_GENERAL);
    EXPECT_EQ(frames(), before + 1);
    const tag_t explosion = OCC_create_explosion(assy.a, "Apart");
    UPDATE_log_entity_to_delete(ofA);
    xform = 7;
    EXPECT_EQ(X19JA_XFORM_COLLECTION_create_xform(assy.a, ofA, explosion, kWithin, &xform), XFORM_ERR_INVALID_PARENT);
    EXPECT_EQ(xform, NULL_TAG);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(ofA));
    EXPECT_EQ(frames(), before + 1);

    tag_t proto = NULL_TAG;
    xform = 7;
    EXPECT_EQ(XJA_XFORM_COLLECTION_create_extract_xform(assy.a, ofA, kWithin, true, &proto, &xform), notAnOccurrence);
    EXPECT_EQ(xform, NULL_TAG);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(ofA));
    EXPECT_EQ(XJA_XFORM_COLLECTION_create_extract_xform(assy.a, ofA, kWithin, false, &proto, &xform), 0);
    EXPECT_EQ(xform, NULL_TAG);
    EXPECT_EQ(proto, ofA);
    EXPECT_EQ(frames(), before + 1);
    UPDATE_clear_log();
    CONTEXT_set_work_part(part);
    CONTEXT_set_root_part_quiet(part);
    assy.Close();
}

// Frames of three points, of three datum planes, of a plane with an X direction
// and a point (flips applied), and of a saved view. The inputs come off the
// delete log; a creator's refusal makes no frame, the result is null and the
// call leaves nothing: the scale scalar made before goes, and the inputs are
// back on the delete log.
TEST_F(XformAutomation, FramesOfThreeObjectsPlaneDirectionPointAndView) {
    const auto datum = [&](const double rows[9], const Point3& at) {
        MTX3_s m;
        std::copy(rows, rows + 9, m.m);
        return DPLANE_create_doubles(part, SO_update_within_modeling, at, m);
    };
    const tag_t p0 = Point({1, 1, 1}), p1 = Point({1, 3, 1}), p2 = Point({0, 1, 1});
    tag_t xform = 7;
    UPDATE_log_entity_to_delete(p1);
    ASSERT_EQ(X3JA_XFORM_COLLECTION_create_xform_by_three_points(part, p0, p1, p2, kWithin, 2.0, &xform), 0);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(p1));
    testsupport::ExpectNear3(XFORM_ask_point(xform), 1, 1, 1, 0.0);
    testsupport::ExpectNear3(XFORM_ask_x_direction(xform), 0, 1, 0, 1e-15);
    testsupport::ExpectNear3(XFORM_ask_y_direction(xform), -1, 0, 0, 1e-15);
    EXPECT_EQ(XFORM_ask_scale(xform), 2.0);
    xform = 7;
    const int scalars = testsupport::CountOfType(part, SCALAR_ENTITY_TYPE);
    UPDATE_log_entity_to_delete(p0);
    EXPECT_EQ(X3JA_XFORM_COLLECTION_create_xform_by_three_points(part, p0, p0, p2, kWithin, 1.0, &xform),
              XFORM_ERR_COINCIDENT_POINTS);
    EXPECT_EQ(xform, NULL_TAG);
    EXPECT_EQ(testsupport::CountOfType(part, SCALAR_ENTITY_TYPE), scalars);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(p0));
    UPDATE_unlog_entity_from_delete(p0);

    // Planes x = 2, y = 3, z = 4: X along the first normal, Y along the second.
    const double alongX[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0}, alongY[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0},
                 alongZ[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const tag_t px = datum(alongX, {2, 0, 0}), py = datum(alongY, {0, 3, 0}), pz = datum(alongZ, {0, 0, 4});
    ASSERT_EQ(X4JA_XFORM_COLLECTION_create_xform_by_three_planes(part, px, py, pz, kWithin, 1.0, &xform), 0);
    testsupport::ExpectNear3(XFORM_ask_point(xform), 2, 3, 4, 1e-12);
    testsupport::ExpectNear3(XFORM_ask_x_direction(xform), 1, 0, 0, 1e-15);
    testsupport::ExpectNear3(XFORM_ask_y_direction(xform), 0, 1, 0, 1e-15);
    // Two parallel planes are refused with an error of code 0, which the entry
    // answers as its failure, not as success.
    const tag_t px2 = datum(alongX, {5, 0, 0});
    xform = 7;
    EXPECT_EQ(X4JA_XFORM_COLLECTION_create_xform_by_three_planes(part, px, px2, pz, kWithin, 1.0, &xform),
              JA_ENTRY_EXCEPTION);
    EXPECT_EQ(xform, NULL_TAG);

    // Z along the plane's normal (reversed), X the direction projected (reversed),
    // the origin the point projected onto the plane.
    const Point3 zero{0, 0, 0};
    const Vector3 slanted{1, 0, 1};
    tag_t direction = NULL_TAG;
    ASSERT_EQ(X0JA_DIRECTION_COLLECTION_create_direction(part, &zero, &slanted, kWithin, &direction), 0);
    UPDATE_log_entity_to_delete(pz);
    ASSERT_EQ(XJA_XFORM_COLLECTION_create_xform_by_plane_x_dir_point(part, pz, direction, p1, kWithin, 1.0, true, true,
                                                                     &xform),
              0);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(pz));
    testsupport::ExpectNear3(XFORM_ask_point(xform), 1, 3, 4, 1e-12);
    testsupport::ExpectNear3(XFORM_ask_z_direction(xform), 0, 0, -1, 1e-15);
    testsupport::ExpectNear3(XFORM_ask_x_direction(xform), -1, 0, 0, 1e-15);

    // A saved view: its rows and origin, scale 1.
    const double front[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0}, centre[3] = {7, 8, 9};
    const tag_t view = VIEW_create_model_view(part, front, centre, 1.0, centre);
    ASSERT_EQ(XJA_XFORM_COLLECTION_create_xform_with_view(part, view, kWithin, &xform), 0);
    testsupport::ExpectNear3(XFORM_ask_point(xform), 7, 8, 9, 0.0);
    testsupport::ExpectNear3(XFORM_ask_y_direction(xform), 0, 0, 1, 1e-15);
    EXPECT_EQ(XFORM_ask_scale(xform), 1.0);
}

// The frames of planes, axes, curves and coordinate systems, and the motions:
// each row hands its inputs to its creator in their places (non-symmetric cases
// where a swap would show), takes them off the delete log first, and answers 0
// with the frame.
TEST_F(XformAutomation, FramesOfAxesCurvesAndMotions) {
    constexpr auto opt = SO_update_within_modeling;
    const auto P = [&](double x, double y, double z) {
        const double c[3] = {x, y, z};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, c, &point);
        return point;
    };
    const auto D = [&](Vector3 v, Point3 at = {0, 0, 0}) { return DIRR_create_doubles(part, opt, at, v); };
    const auto A = [&](Point3 at, Vector3 v) { return AXIS_create_doubles(part, opt, at, v); };
    const auto E = [&](double v) { return EXP_create_system_exp_tag(part, std::to_string(v).c_str()); };
    const auto Csys = [&](const double(&origin)[3], const double(&rows)[9]) {
        tag_t csys = NULL_TAG;
        ES_create_csys(origin, rows, &csys);
        return csys;
    };
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, turned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    const MTX3_s unit{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const Point3 zero{0, 0, 0};
    const Vector3 alongX{1, 0, 0};

    struct Row {
        const char* name;
        std::vector<tag_t> inputs;
        std::function<int(const std::vector<tag_t>&, tag_t*)> call;
        Point3 origin;
        Vector3 x, y;
    };
    const Row rows[] = {
        {"plane and axis",
         {DPLANE_create_doubles(part, opt, {0, 0, 5}, unit), D({0, 1, 1}, {1, 2, 0})},
         [&](const std::vector<tag_t>& in, tag_t* out) {
             return X13JA_XFORM_COLLECTION_create_xform_from_plane_and_axis(part, in[0], in[1], kWithin, 2.0, out);
         },
         {1, 7, 5},
         {0, 0, 1},
         {0, 1, 0}},
        {"x point, z axis",
         {P(1, 4, 9), A({1, 1, 1}, {0, 0, 2})},
         [&](const std::vector<tag_t>& in, tag_t* out) {
             return X14JA_XFORM_COLLECTION_create_xform_by_x_point_z_axis(part, in[0], in[1], kWithin, out);
         },
         {1, 1, 1},
         {0, 1, 0},
         {-1, 0, 0}},
        {"point perpendicular to a curve",
         {P(3, 4, 0), P(9, 1, 0), line},
         [&](const std::vector<tag_t>& in, tag_t* out) {
             return X15JA_XFORM_COLLECTION_create_xform_by_point_and_perpendicular_curve(part, in[0], in[1], in[2],
                                                                                         kWithin, out);
         },
         {3, 0, 0},
         {0, 1, 0},
         {0, 0, -1}},
        {"offset from a coordinate system by points",
         {Csys({1, 2, 3}, identity), P(0, 0, 0), P(1, 1, 1)},
         [&](const std::vector<tag_t>& in, tag_t* out) {
             return X5JA_XFORM_COLLECTION_create_xform_by_point_from_csys(part, in[0], in[1], in[2], NULL_TAG, NULL_TAG,
                                                                          NULL_TAG, 0, kWithin, 1.0, out);
         },
         {2, 3, 4},
         {1, 0, 0},
         {0, 1, 0}},
        {"offset from a coordinate system, turned axes",
         {Csys({1, 2, 3}, identity), OFFSET_create_doubles(part, opt, &zero, &alongX),
          SCALAR_create_double(part, opt, 90, 0)},
         [&](const std::vector<tag_t>& in, tag_t* out) {
             return X7JA_XFORM_COLLECTION_create_xform_by_offset_from_csys(part, in[0], NULL_TAG, in[1], NULL_TAG,
                                                                           NULL_TAG, in[2], 1, kWithin, 1.0, out);
         },
         {1, 3, 3},
         {0, 1, 0},
         {-1, 0, 0}},
        {"distance along a direction",
         {D({0, 2, 0}), E(4)},
         [&](const std::vector<tag_t>& in, tag_t* out) {
             return XJA_XFORM_COLLECTION_create_xform_distance_direction(part, in[0], in[1], kWithin, out);
         },
         {0, 4, 0},
         {1, 0, 0},
         {0, 1, 0}},
        {"distance between points",
         {P(0, 0, 0), P(3, 0, 0), D({1, 0, 0}), E(5), E(0)},
         [&](const std::vector<tag_t>& in, tag_t* out) {
             return XJA_XFORM_COLLECTION_create_xform_distance_between_points(part, in[0], in[1], in[2], in[3], in[4],
                                                                              kWithin, out);
         },
         {2, 0, 0},
         {1, 0, 0},
         {0, 1, 0}},
        {"radial distance",
         {A({0, 0, 0}, {0, 0, 1}), P(3, 0, 4), E(5), E(0)},
         [&](const std::vector<tag_t>& in, tag_t* out) {
             return XJA_XFORM_COLLECTION_create_xform_distance_radial(part, in[0], in[1], in[2], in[3], kWithin, out);
         },
         {2, 0, 0},
         {1, 0, 0},
         {0, 1, 0}},
        {"angle about an axis",
         {A({1, 0, 0}, {0, 0, 1}), E(90)},
         [&](const std::vector<tag_t>& in, tag_t* out) {
             return XJA_XFORM_COLLECTION_create_xform_angle_axis(part, in[0], in[1], kWithin, out);
         },
         {1, -1, 0},
         {0, -1, 0},
         {1, 0, 0}},
        {"from one point to another",
         {P(1, 2, 3), P(1, 2, 5)},
         [&](const std::vector<tag_t>& in, tag_t* out) {
             return XJA_XFORM_COLLECTION_create_xform_two_points(part, in[0], in[1], kWithin, out);
         },
         {0, 0, 2},
         {1, 0, 0},
         {0, 1, 0}},
        {"rotation through three points",
         {A({0, 0, 0}, {0, 0, 1}), P(1, 0, 0), P(0, 2, 5)},
         [&](const std::vector<tag_t>& in, tag_t* out) {
             return XJA_XFORM_COLLECTION_create_xform_rotate_three_points(part, in[0], in[1], in[2], kWithin, out);
         },
         {0, 0, 0},
         {0, -1, 0},
         {1, 0, 0}},
        {"axis onto a vector",
         {A({0, 0, 0}, {1, 0, 0}), D({0, 1, 0}, {2, 0, 0})},
         [&](const std::vector<tag_t>& in, tag_t* out) {
             return XJA_XFORM_COLLECTION_create_xform_axis_vector(part, in[0], in[1], kWithin, out);
         },
         {2, -2, 0},
         {0, -1, 0},
         {1, 0, 0}},
        {"coordinate system to coordinate system",
         {Csys({1, 2, 3}, identity), Csys({0, 0, 0}, turned)},
         [&](const std::vector<tag_t>& in, tag_t* out) {
             return XJA_XFORM_COLLECTION_create_xform_csys_to_csys(part, in[0], in[1], kWithin, out);
         },
         {2, -1, -3},
         {0, -1, 0},
         {1, 0, 0}},
        {"distance and angle",
         {E(5), E(90), A({0, 0, 0}, {1, 0, 0}), D({0, 0, 1})},
         [&](const std::vector<tag_t>& in, tag_t* out) {
             return XJA_XFORM_COLLECTION_create_xform_distance_angle(part, in[0], in[1], in[2], in[3], kWithin, out);
         },
         {0, 5, 0},
         {0, -1, 0},
         {1, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (tag_t input : row.inputs) UPDATE_log_entity_to_delete(input);
        tag_t xform = NULL_TAG;
        ASSERT_EQ(row.call(row.inputs, &xform), 0);
        ASSERT_NE(xform, NULL_TAG);
        for (tag_t input : row.inputs) EXPECT_TRUE(TakenOffTheDeleteLog(input)) << input;
        EXPECT_FALSE(RM_ask_condemned_state(xform));
        testsupport::ExpectNear3(XFORM_ask_point(xform), row.origin.x, row.origin.y, row.origin.z, 1e-12);
        testsupport::ExpectNear3(XFORM_ask_x_direction(xform), row.x.x, row.x.y, row.x.z, 1e-12);
        testsupport::ExpectNear3(XFORM_ask_y_direction(xform), row.y.x, row.y.y, row.y.z, 1e-12);
    }
    tag_t scaled = NULL_TAG;
    ASSERT_EQ(X13JA_XFORM_COLLECTION_create_xform_from_plane_and_axis(
                  part, DPLANE_create_doubles(part, opt, {0, 0, 5}, unit), D({0, 0, 1}), kWithin, 2.0, &scaled),
              0);
    EXPECT_EQ(XFORM_ask_scale(scaled), 2.0);

    // A motion's returned tag is not tested: a measure point on the axis gives a
    // frame that never evaluated, answered as success.
    tag_t failed = NULL_TAG;
    EXPECT_EQ(XJA_XFORM_COLLECTION_create_xform_distance_radial(part, A({0, 0, 0}, {0, 0, 1}), P(0, 0, 7), E(5), E(0),
                                                                kWithin, &failed),
              0);
    ASSERT_NE(failed, NULL_TAG);
    EXPECT_TRUE(RM_ask_condemned_state(failed));
}

TEST_F(XformAutomation, ASessionReplaysIntoAFreshPartAsRecorded) {
    const std::string original = testsupport::Journaled([&] {
        const Point3 origin{1, 2, 3};
        const Vector3 x{1, 0, 0}, y{0, 1, 0};
        const MTX3_s m{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
        tag_t a = NULL_TAG, b = NULL_TAG;
        X0JA_XFORM_COLLECTION_create_xform(part, &origin, &x, &y, kWithin, 1.5, &a);
        X1JA_XFORM_COLLECTION_create_xform(part, &origin, &m, kWithin, 1.0, &b);
        const Point3 moved{4, 5, 6};
        XJA_XFORM_set_origin(a, &moved);
        XJA_XFORM_set_orientation(a, &m);
        XJA_XFORM_set_scale(b, 2.5);
        Point3 read{};
        MTX3_s orientation{};
        double scale = 0;
        XJA_XFORM_get_origin(a, &read);
        XJA_XFORM_get_orientation(a, &orientation);
        XJA_XFORM_get_scale(b, &scale);
        // A tag array recorded and replayed: two scalars are one too few.
        tag_t s[2] = {};
        for (tag_t& t : s)
            X0JA_SCALAR_COLLECTION_create_scalar(part, 1.0, JA_SCALAR_dimensionality_type_None, kWithin, &t);
        tag_t none = NULL_TAG;
        XJA_XFORM_COLLECTION_create_xform_delta_xyz(part, 2, s, kWithin, &none);
        // Frames of points and of a direction with a point on a plane of the session.
        const Point3 at[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        tag_t p[3] = {}, direction = NULL_TAG, plane = NULL_TAG, c = NULL_TAG;
        for (int i = 0; i < 3; ++i) X0JA_POINT_COLLECTION_create_point(part, &at[i], &p[i]);
        X3JA_XFORM_COLLECTION_create_xform_by_three_points(part, p[0], p[1], p[2], kWithin, 1.0, &c);
        X0JA_DIRECTION_COLLECTION_create_direction(part, &origin, &x, kWithin, &direction);
        X0JA_PLANE_COLLECTION_create_plane(part, &origin, &y, kWithin, &plane);
        XJA_XFORM_COLLECTION_create_xform_by_plane_x_dir_point(part, plane, direction, p[1], kWithin, 1.0, false, true,
                                                               &c);
        // Frames of axes, a curve and a plane, and two motions.
        const Point3 axisAt{1, 0, -1}, lineEnd{10, 0, 0}, above{3, 4, 5};
        const Vector3 z{0, 0, 1};
        tag_t axis = NULL_TAG, line = NULL_TAG, off = NULL_TAG, up = NULL_TAG;
        X1JA_AXIS_COLLECTION_create_axis(part, &axisAt, &z, kWithin, &axis);
        X0JA_CURVES_create_line(part, &at[0], &lineEnd, &line);
        X0JA_POINT_COLLECTION_create_point(part, &above, &off);
        X0JA_DIRECTION_COLLECTION_create_direction(part, &at[1], &y, kWithin, &up);
        X13JA_XFORM_COLLECTION_create_xform_from_plane_and_axis(part, plane, up, kWithin, 1.0, &c);
        X14JA_XFORM_COLLECTION_create_xform_by_x_point_z_axis(part, p[2], axis, kWithin, &c);
        X15JA_XFORM_COLLECTION_create_xform_by_point_and_perpendicular_curve(part, off, p[1], line, kWithin, &c);
        XJA_XFORM_COLLECTION_create_xform_rotate_three_points(part, axis, p[2], p[0], kWithin, &c);
        XJA_XFORM_COLLECTION_create_xform_axis_vector(part, axis, up, kWithin, &c);
    });
    EXPECT_NE(original.find("CreateXformAxisVector"), std::string::npos) << original;
    EXPECT_NE(original.find("CreateXformByPlaneXDirPoint"), std::string::npos) << original;
    EXPECT_NE(original.find("CreateXformDeltaXyz"), std::string::npos) << original;
    const tag_t fresh = testsupport::NewPart("xform_fresh");
    const auto [result, replayed] = testsupport::ReplayRecorded(original, fresh);
    EXPECT_TRUE(result.ok) << result.failure << " at line " << result.failedLine << "\n" << original;
    EXPECT_EQ(replayed, original);
    JAUTL_enum_state_s state{};
    tag_t first = NULL_TAG;
    ASSERT_EQ(XJA_XformCollection_enumerate(fresh, &first, &state), 0);
    testsupport::ExpectNear3(XFORM_ask_point(first), 4, 5, 6, 0.0);
    testsupport::ExpectNear3(XFORM_ask_x_direction(first), 0, 1, 0, 0.0);
    PART_close(fresh);
}

}  // namespace
