// Face-axis lines read through the geometry interfaces: with the lightweight
// customer default on, the axis of a face is what the face's interface from the
// topology factory answers (taken from the face part's units into the asking
// part's), and a face without an interface, or whose interface has no axis,
// fails with the interface's message. This program registers the handler of
// solid faces for all its tests (the factory's tables cannot be emptied).
#include <gtest/gtest.h>

#include <string>

#include "core/geometry_factory.h"
#include "curves/line_face_axis.h"
#include "docu/part.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/tol.h"
#include "sitedefs/cd_light_weight.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

using namespace Orvo::Geometry;

namespace {

// The face whose interface answers no axis.
tag_t g_faceWithoutAxis = NULL_TAG;

// A face interface that knows only its axis: (1, 2, 3) to (1, 2, 9) in the face
// part's units.
class AxisOnlyFace : public IFace {
public:
    explicit AxisOnlyFace(tag_t tag) : m_tag(tag) {}
    tag_t GetTag() const override { return m_tag; }
    bool GetBox(double[6]) const override { return false; }
    ISurface::SurfaceType GetSurfaceType() const override { return static_cast<ISurface::SurfaceType>(2); }
    ISurface* GetSurface() const override { return nullptr; }
    void AskParameterRange(double[4]) const override {}
    bool Evaluate(double, double, Point3&) const override { return false; }
    bool GetNormal(double, double, Vector3&) const override { return false; }
    bool GetAxisPoints(Point3& start, Point3& end) override {
        if (m_tag == g_faceWithoutAxis) return false;
        start = {1, 2, 3};
        end = {1, 2, 9};
        return true;
    }
    int GetClosestPoint(const Point3&, Point3*, double[2]) const override { return -1; }
    bool ContainsParameters(double, double) const override { return false; }
    double GetArea() const override { return 0; }
    bool IsPlanar() const override { return false; }
    bool IsReversed() const override { return false; }
    void GetEdges(std::vector<tag_t>&) const override {}
    tag_t GetBody() const override { return NULL_TAG; }
    int GetLoopCount() const override { return 0; }
    bool SupportsPointOnSurface() override { return true; }
    bool IsPeriodicInU() const override { return true; }
    bool IsPeriodicInV() const override { return false; }
    bool HasSingularity() const override { return false; }

private:
    tag_t m_tag;
};

IFace* MakeAxisOnlyFace(tag_t tag, MTX4_s* const, Factory::QueryMode) { return new AxisOnlyFace(tag); }

// The lightweight customer default on while in scope.
struct LightWeight {
    LightWeight() { SITEDEFS_set_QV75_light_weight_enabled(true); }
    ~LightWeight() { SITEDEFS_set_QV75_light_weight_enabled(false); }
};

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

    LightWeight on;
    // No handler for solid faces yet: no interface.
    std::string text = testsupport::RaisedText(1520028, [&] { LineAskFaceAxisEndPoints(part, side, start, end); });
    EXPECT_NE(text.find("IFace::GetAxisPoints for face [" + std::to_string(side) + "] failed"), std::string::npos)
        << text;

    Factory::RegisterFaceFactoryHandler(PX_SOLID_TYPE, PX_SOLID_FACE, MakeAxisOnlyFace);
    ASSERT_TRUE(LineAskFaceAxisEndPoints(part, side, start, end));
    EXPECT_DOUBLE_EQ(start[1], 2.0);
    EXPECT_DOUBLE_EQ(start[2], 3.0);
    EXPECT_DOUBLE_EQ(end[2], 9.0);

    // Asked for an inch part: the millimetre face's points in inches.
    const tag_t inches = testsupport::NewPart("face_axis_interfaces_inch", PART_UNITS_INCHES);
    ASSERT_TRUE(LineAskFaceAxisEndPoints(inches, side, start, end));
    EXPECT_NEAR(end[2], 9.0 / 25.4, 1e-12);
    PART_close(inches);

    g_faceWithoutAxis = side;
    text = testsupport::RaisedText(1520028, [&] { LineAskFaceAxisEndPoints(part, side, start, end); });
    EXPECT_NE(text.find("IFace::GetAxisPoints"), std::string::npos) << text;
}

}  // namespace
