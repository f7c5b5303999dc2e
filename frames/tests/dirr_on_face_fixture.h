// The fixture of the tests of directions on faces: a part of its own, scalars
// and points made in it, and the plane, cylinder and block faces they stand on.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/om_undo.h"
#include "core/entity_types.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/errors.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "numera/vector.h"
#include "planar/sketch.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_on_curve.h"
#include "points/point_on_surface.h"
#include "scalars/scalar.h"
#include "testsupport/component_link.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"
#include "tvkernel/tvkernel.h"

using namespace Orvo;
using Math::Point3;
using Math::Vector3;
using testsupport::CodeOf;
using testsupport::ExpectNear3;

class DirectionsOnFaces : public ::testing::Test {
protected:
    static constexpr double kClose = 1e-9;

    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { CONTEXT_set_root_part_quiet(part.Tag()); }

    tag_t Part() const { return part.Tag(); }
    tag_t Scalar(double v) { return SCALAR_create_double(Part(), SO_update_within_modeling, v, 0); }
    tag_t PlainPoint(double x, double y, double z) { return testsupport::PlainPoint(Part(), x, y, z); }
    static void Move(tag_t point, const Point3& to) {
        POINT_set_coordinates(point, to);
        UPDATE_log_entity_changed(point);
    }
    // The square plane sheet of 50 mm in the XY plane from the origin (u along X,
    // v along Y, in kernel metres), its normal +Z.
    tag_t SquareSheet() {
        int sheet = 0;
        EXPECT_EQ(
            TK_SURF_make_sheet_body(testsupport::Plane(testsupport::Frame()), TK_UVBOX_s{{0, 0, 0.05, 0.05}}, &sheet),
            TK_ERROR_no_errors);
        PX_create_body_entities(Part(), sheet);
        return pxlook(testsupport::FacesOf(sheet).front());
    }
    // The kernel face of a cylinder sheet of radius 20 mm, 30 mm long, about the axis.
    static int CylinderKernelFace(TK_VECTOR_s axis, TK_VECTOR_s ref = {{1, 0, 0}}) {
        int surface = 0, sheet = 0;
        const TK_CYL_sf_s cylinder{testsupport::Frame(0, 0, 0, axis, ref), 0.02};
        EXPECT_EQ(TK_CYL_create(&cylinder, &surface), TK_ERROR_no_errors);
        EXPECT_EQ(TK_SURF_make_sheet_body(surface, TK_UVBOX_s{{0, 0, M_PI / 2, 0.03}}, &sheet), TK_ERROR_no_errors);
        return testsupport::FacesOf(sheet).front();
    }
    // The kernel face of a square plane sheet of 50 mm from `origin` (kernel
    // metres), u along `ref`, its normal `axis`.
    static int PlaneKernelFace(TK_AXIS2_sf_s frame) {
        int sheet = 0;
        EXPECT_EQ(TK_SURF_make_sheet_body(testsupport::Plane(frame), TK_UVBOX_s{{0, 0, 0.05, 0.05}}, &sheet),
                  TK_ERROR_no_errors);
        return testsupport::FacesOf(sheet).front();
    }
    std::vector<tag_t> FacesOfBody(int body) {
        PX_create_body_entities(Part(), body);
        std::vector<tag_t> faces;
        for (int f : testsupport::FacesOf(body)) faces.push_back(pxlook(f));
        return faces;
    }

    testsupport::ScratchPart part{"dirr_on_face.prt"};
};
