// The reference line where two planes meet: datum planes through the installed
// query, a planar face of a kernel block, parallel planes and non-planes; and
// the sketch test of feature records.
#include "planar/sket.h"

#include <gtest/gtest.h>

#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/tol.h"
#include "testsupport/entities.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"

namespace {

// Two test "datum planes" with the tags 1001 and 1002: z = 0 (a 4 x 2 rectangle
// from the origin) and x = 1 (a 1 x 6 rectangle at heights -1 to 5).
bool TestPlanes(tag_t tag, SKET_plane_s* plane) {
    if (tag == 1001) {
        *plane = SKET_plane_s{{0, 0, 0}, {0, 0, 1}, 4, {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}}};
        return true;
    }
    if (tag == 1002) {
        *plane = SKET_plane_s{{1, 0, 0}, {1, 0, 0}, 4, {{1, -3, -1}, {1, -3, 5}, {1, -2, 5}, {1, -2, -1}}};
        return true;
    }
    if (tag == 1003) {  // parallel to 1001
        *plane = SKET_plane_s{{0, 0, 7}, {0, 0, -1}, 1, {{0, 0, 7}}};
        return true;
    }
    return false;
}

TEST(ReferenceLines, TheLineWhereTwoPlanesMeetSpansBothExtents) {
    SKET_set_datum_plane_query(&TestPlanes);
    double ends[6];
    // Along n0 x n1 = z x x = y, from the lowest y of both extents (-3) to the highest (2).
    ASSERT_EQ(SKET_cal_endpts_of_ref_line(1001, 1002, true, ends), 0);
    const double want[6] = {1, -3, 0, 1, 2, 0};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(ends[i], want[i], 1e-15) << i;
    // The other order runs the other way.
    ASSERT_EQ(SKET_cal_endpts_of_ref_line(1002, 1001, true, ends), 0);
    EXPECT_NEAR(ends[1], 2.0, 1e-15);
    EXPECT_EQ(SKET_cal_endpts_of_ref_line(1001, 1003, true, ends), SKET_ERR_parallel);
    EXPECT_EQ(ends[0], 0.0);
    EXPECT_EQ(SKET_cal_endpts_of_ref_line(1001, 4242, true, ends), SKET_ERR_not_a_plane);
    SKET_set_datum_plane_query(nullptr);
}

TEST(ReferenceLines, APlanarFaceOfABlockCutsADatumPlane) {
    SKET_set_datum_plane_query(&TestPlanes);
    testsupport::ScratchPart scratch("planar_block.prt");
    // A 10 mm cube from the origin, in metres for the kernel.
    const double k = pxsfac.part_to_kernel;
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int block = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(10 * k, 10 * k, 10 * k, &frame, &block), TK_ERROR_no_errors);
    PX_create_body_entities(scratch.Tag(), block);
    // Its face on x = 10 (outward normal +x).
    tag_t face = NULL_TAG;
    for (int f : testsupport::FacesOf(block)) {
        double point[3], normal[3];
        int reversed = 0;
        PX_ask_face_normal_at_midpoint(pxlook(f), point, normal, &reversed);
        if (normal[0] * (reversed ? -1 : 1) > 0.5) face = pxlook(f);
    }
    ASSERT_NE(face, NULL_TAG);
    double ends[6];
    // The face x = 10 meets z = 0 along y, over the face's box (0 to 10) and the
    // datum plane's rectangle (0 to 2).
    ASSERT_EQ(SKET_cal_endpts_of_ref_line(1001, face, true, ends), 0);
    const double want[6] = {10, 0, 0, 10, 10, 0};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(ends[i], want[i], 1e-9) << i;
    SKET_set_datum_plane_query(nullptr);
    TK_ENTITY_delete(1, &block);
}

TEST(SketchRecords, OnlyRecordsOfRegisteredClassesAreSketches) {
    EXPECT_FALSE(SKET_is_a_sketch_frec(NULL_TAG));
    EXPECT_FALSE(SKET_is_a_sketch_frec(123456));
    SKET_register_sketch_record_class(0);  // no class: nothing registered
    EXPECT_FALSE(SKET_is_a_sketch_frec(123456));
}

TEST(SketchConics, OnlyLiveConicEntitiesOfAConicSubtypeAreConics) {
    testsupport::ScratchPart scratch("sket_conics.prt");
    using Conic = testsupport::TypedEntity<6>;
    using Arc = testsupport::TypedEntity<5>;
    const struct {
        tag_t tag;
        bool conic;
    } cases[] = {
        {Conic::Create(scratch.Tag(), 2), true},
        {Conic::Create(scratch.Tag(), 3), true},
        {Conic::Create(scratch.Tag(), 4), true},
        {Conic::Create(scratch.Tag(), 0), false},
        {Conic::Create(scratch.Tag(), 5), false},
        {Arc::Create(scratch.Tag(), 2), false},
        {NULL_TAG, false},
        {987654, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SKET_is_object_conic(c.tag), c.conic) << c.tag;
}

}  // namespace
