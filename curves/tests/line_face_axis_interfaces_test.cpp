// Face-axis lines read through the geometry interfaces: with the lightweight
// customer default on, the axis of a face is what the face's interface from the
// topology factory answers (taken from the face part's units into the asking
// part's), and a face without an interface, or whose interface has no axis,
// fails with the interface's message.
#include <gtest/gtest.h>

#include <string>

#include "curves/line_face_axis.h"
#include "docu/part.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/tol.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/face_axes.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

using namespace Orvo::Geometry;

namespace {

class FaceAxisThroughInterfaces : public testsupport::CurvePartTest {
protected:
    // The host faces of a 2 mm by 5 mm cylinder along Z at the origin: its side first.
    tag_t CylinderSide() {
        const double k = pxsfac.part_to_kernel;
        const TK_AXIS2_sf_s frame{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
        int body = 0;
        EXPECT_EQ(TK_BODY_create_solid_cyl(2 * k, 5 * k, &frame, &body), TK_ERROR_no_errors);
        PX_create_body_entities(part, body);
        if (const int face = testsupport::FaceOfClass(body, TK_CLASS_cyl)) return pxlook(face);
        ADD_FAILURE() << "no cylindrical face";
        return NULL_TAG;
    }
};

TEST_F(FaceAxisThroughInterfaces, TheInterfaceAnswersWhenTheCustomerDefaultIsOnAndItsFailuresRaise) {
    const tag_t side = CylinderSide();
    double start[3], end[3];
    // Off: the kernel's axis span, 0 to 5 along Z.
    ASSERT_TRUE(LineAskFaceAxisEndPoints(part, side, start, end));
    EXPECT_NEAR(start[2], 5.0, 1e-9);
    EXPECT_NEAR(end[2], 0.0, 1e-9);

    testsupport::LightWeightDefault on;
    // No interface of the face: no axis.
    std::string text = testsupport::RaisedText(1520028, [&] { LineAskFaceAxisEndPoints(part, side, start, end); });
    EXPECT_NE(text.find("IFace::GetAxisPoints for face [" + std::to_string(side) + "] failed"), std::string::npos)
        << text;

    testsupport::GiveFaceAxis(side, std::pair{Point3{1, 2, 3}, Point3{1, 2, 9}});
    ASSERT_TRUE(LineAskFaceAxisEndPoints(part, side, start, end));
    EXPECT_DOUBLE_EQ(start[1], 2.0);
    EXPECT_DOUBLE_EQ(start[2], 3.0);
    EXPECT_DOUBLE_EQ(end[2], 9.0);

    // Asked for an inch part: both of the millimetre face's points, every
    // coordinate, in inches.
    const tag_t inches = testsupport::NewPart("face_axis_interfaces_inch", PART_UNITS_INCHES);
    ASSERT_TRUE(LineAskFaceAxisEndPoints(inches, side, start, end));
    const double wantStart[3] = {1, 2, 3}, wantEnd[3] = {1, 2, 9};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(start[i], wantStart[i] / 25.4, 1e-12) << "start " << i;
        EXPECT_NEAR(end[i], wantEnd[i] / 25.4, 1e-12) << "end " << i;
    }
    PART_close(inches);

    testsupport::GiveFaceAxis(side, std::nullopt);
    text = testsupport::RaisedText(1520028, [&] { LineAskFaceAxisEndPoints(part, side, start, end); });
    EXPECT_NE(text.find("IFace::GetAxisPoints"), std::string::npos) << text;
}

}  // namespace
