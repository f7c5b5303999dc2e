// Sewing faces into sheet bodies: a solid's faces, faces that lie apart, and
// the tolerance taken from part lengths to kernel lengths.
#include <gtest/gtest.h>

#include "numera/tol.h"
#include "solidshape/secsrf.h"
#include "testsupport/kernel.h"

using testsupport::FacesOf;

namespace {

// A planar sheet over the uv box of the plane z = 0 (kernel lengths).
int PlanarSheet(double u0, double v0, double u1, double v1) {
    int sheet = 0;
    EXPECT_EQ(TK_SURF_make_sheet_body(testsupport::Plane(testsupport::Frame()), TK_UVBOX_s{{u0, v0, u1, v1}}, &sheet),
              TK_ERROR_no_errors);
    return sheet;
}

}  // namespace

TEST(Secsrf, FacesOfASolidBecomeOneClosedSheet) {
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int block = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(0.01, 0.02, 0.03, &frame, &block), TK_ERROR_no_errors);
    const auto faces = FacesOf(block);
    int sheet = 0, sheets = 0;
    ASSERT_EQ(SECSRF__mk_sewed_sheet(int(faces.size()), faces.data(), 0.01, &sheet, &sheets), 0);
    EXPECT_EQ(sheets, 1);
    int type = 0;
    ASSERT_EQ(TK_BODY_ask_type(sheet, &type), TK_ERROR_no_errors);
    EXPECT_EQ(type, TK_BODY_type_sheet);
    EXPECT_EQ(FacesOf(sheet).size(), 6u);
    EXPECT_EQ(testsupport::EdgesOf(sheet).size(), 12u);  // every edge shared by two faces
    EXPECT_EQ(FacesOf(block).size(), 6u);                // the solid stays as it was
}

// Two sheets 0.5 mm apart (kernel metres, part millimetres): a tolerance of
// 1 mm joins them along the gap, 0.1 mm leaves two sheets in the body.
TEST(Secsrf, ToleranceIsInPartLengths) {
    const int a = PlanarSheet(0, 0, 0.01, 0.01), b = PlanarSheet(0.0105, 0, 0.02, 0.01);
    const int faces[2] = {FacesOf(a)[0], FacesOf(b)[0]};
    struct Case {
        double tolerance;
        int sheets;
        std::size_t edges;
    };
    for (Case c : {Case{1.0, 1, 7u}, Case{0.1, 2, 8u}}) {
        SCOPED_TRACE(c.tolerance);
        int sheet = 0, sheets = 0;
        ASSERT_EQ(SECSRF__mk_sewed_sheet(2, faces, c.tolerance, &sheet, &sheets), 0);
        EXPECT_EQ(sheets, c.sheets);
        EXPECT_EQ(testsupport::EdgesOf(sheet).size(), c.edges);
    }
}

TEST(Secsrf, RefusesBadInput) {
    const int face = FacesOf(PlanarSheet(0, 0, 1, 1))[0];
    int sheet = 7, sheets = 7;
    EXPECT_EQ(SECSRF__mk_sewed_sheet(0, &face, 0.01, &sheet, &sheets), 1);
    EXPECT_EQ(sheet, 0);
    EXPECT_EQ(SECSRF__mk_sewed_sheet(1, &face, 0.0, &sheet, &sheets), 1);
    EXPECT_EQ(SECSRF__mk_sewed_sheet(1, &face, -1.0, &sheet, &sheets), 1);
    const int not_a_face = 999999;
    EXPECT_EQ(SECSRF__mk_sewed_sheet(1, &not_a_face, 0.01, &sheet, &sheets), 2);
    EXPECT_EQ(sheet, 0);
}
