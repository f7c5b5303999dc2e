// The fixture of the points on conics tests: arcs in a frame of rows X and Y,
// transforms, angle scalars, a spherical face and an update of one object.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "core/es_arc.h"
#include "core/es_dirr.h"
#include "core/es_line.h"
#include "curves/arc_services.h"
#include "curves/conic_services.h"
#include "core/es_point.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so_listener.h"
#include "docu/update.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_on_conic.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "sheet/drawing_views.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "testsupport/referring_entity.h"
#include "timeline/cmcp.h"
#include "timeline/refs.h"
#include "xforms/xform.h"

#include "testsupport/kernel.h"

namespace conic_points {

using namespace Orvo;
using testsupport::ExpectNear3;
using testsupport::PositionOf;

constexpr double kTol = 1e-9;
constexpr double kPi = std::numbers::pi;
constexpr SO_update_option_t kNow = SO_update_within_modeling;

class PointsOnCircles : public testsupport::LibraryPartTest {
protected:
    // An arc of radius r with the relative centre c in the frame of rows X and Y.
    tag_t Arc(std::array<double, 3> x, std::array<double, 3> y, std::array<double, 3> c, double r) {
        const double data[6] = {0, 2 * kPi, c[0], c[1], c[2], r};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, data, testsupport::NewMatrix(part, x.data(), y.data()), &arc);
        return arc;
    }
    tag_t FlatArc(double r) { return Arc({1, 0, 0}, {0, 1, 0}, {0, 0, 0}, r); }
    tag_t Xform(Math::Vector3 x, Math::Vector3 y) {
        const Math::Point3 origin{7, -3, 5};  // the origin plays no part
        return XFORM_create_doubles(part, kNow, &origin, &x, &y, 1.0);
    }
    tag_t Scalar(double value) { return SCALAR_create_double(part, kNow, value, 0); }
    // The face of a sphere of radius 20 mm about (10, -5, 30) mm, in the part.
    tag_t SphereFace() {
        int surface = 0, sheet = 0;
        const TK_SPHERE_sf_s sphere{testsupport::Frame(0.01, -0.005, 0.03), 0.02};
        if (TK_SPHERE_create(&sphere, &surface) != TK_ERROR_no_errors ||
            TK_SURF_make_sheet_body(surface, TK_UVBOX_s{{0, 0, 1, 1}}, &sheet) != TK_ERROR_no_errors)
            return NULL_TAG;
        PX_create_body_entities(part, sheet);
        return pxlook(testsupport::FacesOf(sheet).front());
    }
    void Update(tag_t object) {
        UPDATE_log_entity_to_update(object);
        ASSERT_EQ(UPDATE_do_update(), 0);
    }
};

}  // namespace conic_points
