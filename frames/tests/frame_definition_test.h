// The fixture of the tests of frame and offset definitions (GoogleTest): a work
// part of the started library with the plain objects the definitions read, and
// the check of a frame's value.
#pragma once

#include <gtest/gtest.h>

#include "core/entity_types.h"
#include "core/es_point.h"
#include "docu/rm.h"
#include "frames/dirr.h"
#include "numera/types.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/expect.h"
#include "xforms/xform.h"

class FrameDefinitionTest : public testsupport::LibraryPartTest {
protected:
    using Point3 = Orvo::Math::Point3;
    using Vector3 = Orvo::Math::Vector3;
    static constexpr SO_update_option_t kUpdate = SO_update_within_modeling;
    static constexpr double kAxisTolerance = 1e-12;
    static constexpr double kOriginTolerance = 1e-9;

    // The library started, with a class for coordinate systems, which this host
    // has none of its own.
    static void SetUpTestSuite() {
        LIBFIGUR_init_zwufun();
        testsupport::TypedEntity<ES_CSYS_TYPE>::Register();
    }

    tag_t Point(double x, double y, double z) {
        const double c[3] = {x, y, z};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, c, &point);
        return point;
    }
    tag_t Dir(Vector3 v, Point3 p = {0, 0, 0}) { return DIRR_create_doubles(part, kUpdate, p, v); }
    tag_t Scalar(double v) { return SCALAR_create_double(part, kUpdate, v, 0); }
    int Frames() { return testsupport::CountOfType(part, XFORM_ENTITY_TYPE); }

    // The frame has been evaluated, with origin o and axes x and y.
    static void ExpectFrame(tag_t xform, Point3 o, Vector3 x, Vector3 y) {
        ASSERT_FALSE(RM_ask_condemned_state(xform)) << "the frame was never evaluated";
        testsupport::ExpectNear3(XFORM_ask_point(xform), o.x, o.y, o.z, kOriginTolerance);
        testsupport::ExpectNear3(XFORM_ask_x_direction(xform), x.x, x.y, x.z, kAxisTolerance);
        testsupport::ExpectNear3(XFORM_ask_y_direction(xform), y.x, y.y, y.z, kAxisTolerance);
    }
    // ... and scale `scale`.
    static void ExpectFrame(tag_t xform, Point3 o, Vector3 x, Vector3 y, double scale) {
        ExpectFrame(xform, o, x, y);
        EXPECT_DOUBLE_EQ(XFORM_ask_scale(xform), scale);
    }
    // ... and z axis z.
    static void ExpectFrame(tag_t xform, Point3 o, Vector3 x, Vector3 y, Vector3 z) {
        ExpectFrame(xform, o, x, y);
        testsupport::ExpectNear3(XFORM_ask_z_direction(xform), z.x, z.y, z.z, kAxisTolerance);
    }
    static void ExpectFrame(tag_t xform, Point3 o, Vector3 x, Vector3 y, Vector3 z, double scale) {
        ExpectFrame(xform, o, x, y, z);
        EXPECT_DOUBLE_EQ(XFORM_ask_scale(xform), scale);
    }
};
