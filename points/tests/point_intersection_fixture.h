// The fixture of the intersection point tests: a library part with points,
// lines and B-curve entities (a wave crossing the X axis, a curve winding in
// and out of a cylinder), updates of a changed input, the tolerances, and the
// intersection record of a point with its solutions.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>


#include "bedrock/error.h"
#include "bedrock/om_undo.h"
#include "calculus/bspline.h"
#include "core/ModlUtils_MultiIntPointData.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/line_services.h"
#include "curves/WireFrame_SmartCompositeCurveParms.h"
#include "curves/smart_composite.h"
#include "docu/docunav.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docusolid/collector.h"
#include "docusolid/face_props.h"
#include "docusolid/section.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "docutools/bcurve_entities.h"
#include "core/es_plane.h"
#include "frames/dplane.h"
#include "frames/plane.h"
#include "numera/tol.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_intersection.h"
#include "points/point_on_curve.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/block_entities.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "testsupport/records.h"
#include "timeline/cmcp.h"
#include "timeline/diagnostic.h"

namespace intersectionfixture {

using namespace Orvo;
using Orvo::ModlUtils::MultiIntPointData;
using testsupport::P4;

inline constexpr double kTol = 1e-9;
// Our crossings and OpenCASCADE's are the same within this (mm).
inline constexpr double kSamePlace = 1e-6;
inline constexpr SO_update_option_t kNow = SO_update_within_modeling;

// The record of an intersection point.
inline MultiIntPointData* RecordOf(tag_t point) {
    OM::Object* parms = SO_ask_parms(point);
    if (auto* p = dynamic_cast<POINT_two_curves_parms*>(parms))
        return static_cast<MultiIntPointData*>(p->GetMultiIntPointData());
    return static_cast<MultiIntPointData*>(static_cast<POINT_surface_curve_parms*>(parms)->GetMultiIntPointData());
}


inline std::vector<Math::Point3> Solutions(const MultiIntPointData* r) {
    std::vector<Math::Point3> out;
    for (int i = 0; i < r->GetNumIntersections(); ++i) {
        Math::Point3 p;
        r->GetIntPointData(i)->GetCoords(p.data());
        out.push_back(p);
    }
    return out;
}

class IntersectionPoints : public testsupport::LibraryPartTest {
protected:
    tag_t Point(double x, double y, double z) {
        const double at[3] = {x, y, z};
        tag_t p = NULL_TAG;
        ES_create_point_in_part(part, at, &p);
        return p;
    }
    tag_t Line(double x0, double y0, double z0, double x1, double y1, double z1) {
        const double c[6] = {x0, y0, z0, x1, y1, z1};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, c, &line);
        return line;
    }
    // A B-curve entity of the record, which is kept for the reference.
    tag_t BCurve(BCURVE_DATA* record) {
        records.push_back(record);
        tag_t curve = NULL_TAG;
        EXPECT_EQ(k0990c(record, &curve), 0);
        return curve;
    }
    // A cubic wave along X crossing y = 0 at about x = 0, 1, ..., 6 (amplitude a).
    BCURVE_DATA* Wave(double a, double z = 0) {
        std::vector<P4> poles;
        for (int i = 0; i <= 12; ++i) poles.push_back({0.5 * i, (i % 4 == 1 ? a : i % 4 == 3 ? -a : 0.0), z, 1});
        std::vector<double> knots = {0, 0, 0, 0};
        for (int i = 1; i < 10; ++i) knots.push_back(i);
        knots.insert(knots.end(), {10, 10, 10, 10});
        return testsupport::MakeCurve(4, knots, poles);
    }
    // A cubic curve winding in and out of the cylinder of radius 20 about Z at
    // height z: 11 poles from `first` radians round by `step` each, alternately
    // at radius 14 and 26 (pole `bent` pushed out by `bend`).
    static BCURVE_DATA* Winding(double first, double step, double z, int bent = -1, double bend = 0.0) {
        std::vector<P4> poles;
        for (int i = 0; i <= 10; ++i) {
            const double angle = first + step * i, r = (i % 2 ? 26.0 : 14.0) + (i == bent ? bend : 0.0);
            poles.push_back({r * std::cos(angle), r * std::sin(angle), z, 1});
        }
        std::vector<double> knots = {0, 0, 0, 0};
        for (int i = 1; i < 8; ++i) knots.push_back(i);
        knots.insert(knots.end(), {8, 8, 8, 8});
        return testsupport::MakeCurve(4, knots, poles);
    }
    void Update(tag_t changed) {
        UPDATE_log_entity_to_update(changed);
        ASSERT_EQ(UPDATE_do_update(), 0);
    }
    void TearDown() override {
        for (BCURVE_DATA* r : records) ev0952(r);
        LibraryPartTest::TearDown();
    }
    std::vector<BCURVE_DATA*> records;
};

}  // namespace intersectionfixture
