// The fixture of the points on curves tests: a scratch part with its matrix,
// lines, quarter arcs, scalars and expression scalars, points on a curve by
// location option, and kernel edges (a cylinder's top circle, a B-spline
// sheet's edge) linked into the part or relinked to an entity.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_memory.h"
#include "bedrock/om_undo.h"
#include "calculus/evaluator.h"
#include "core/es_csys.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/ARC.h"
#include "curves/WireFrame_SmartCompositeCurveParms.h"
#include "curves/arc_services.h"
#include "curves/line_services.h"
#include "curves/smart_composite.h"
#include "docu/docunav.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/csystem.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/fixpnt.h"
#include "points/point.h"
#include "points/point_on_curve.h"
#include "scalars/OFFSET.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "splines/bcurve.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/part.h"
#include "testsupport/splines.h"
#include "timeline/cmcp.h"
#include "tvkernel/tvkernel.h"
#include "xforms/xform.h"

namespace pointsoncurvesfixture {

using namespace Orvo;
using testsupport::CodeOf;

inline constexpr double kPi = std::numbers::pi;

class PointsOnCurves : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::StartSplines(); }
    void SetUp() override {
        POINT_init_module();
        SCALAR_init_module();
        CONTEXT_set_root_part_quiet(part.Tag());
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        matrix = testsupport::NewMatrix(part.Tag(), x, y);
    }
    void TearDown() override {
        for (int b : bodies) TK_ENTITY_delete(1, &b);
    }
    tag_t Line(double x0, double y0, double z0, double x1, double y1, double z1) {
        const double c[6] = {x0, y0, z0, x1, y1, z1};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part.Tag(), c, &line);
        return line;
    }
    // A quarter circle of radius 2 about (1, 1, 0).
    // A quarter circle of radius 2 (length pi) from the start angle.
    tag_t Arc(double start = 0.0) {
        return OM_ask_object_tag(
            ARCFactory::object(part.Tag(), start, start + kPi / 2, 2.0, {1, 1, 0}, matrix, false, true));
    }
    tag_t Scalar(double value) { return SCALAR_create_double(part.Tag(), SO_update_within_modeling, value, 0); }
    // A scalar that follows a new expression of the part ("name = value").
    tag_t ExpScalar(const char* text) {
        return SCALAR_create_exp(part.Tag(), SO_update_within_modeling, EXP_create_exp_tag(part.Tag(), text), 0);
    }
    tag_t OnCurvePoint(tag_t curve, double value, int option, bool reverse = false,
                       SO_update_option_t update = SO_update_within_modeling) {
        return POINT_create_on_curve(part.Tag(), update, curve, Scalar(value),
                                     static_cast<POINT_on_curve_location_option_t>(option), reverse);
    }
    // A kernel cylinder turned by `angle` about Z, linked into the part; its top circle.
    tag_t CircleEdge(double angle, tag_t relink = NULL_TAG) {
        int body = testsupport::TurnedCylinder(0.02, 0.05, angle);
        bodies.push_back(body);
        int top = testsupport::TopCircleOf(body);
        if (relink) {
            PX_set_ptag_of_zw_eid(relink, top);
            return relink;
        }
        PX_create_body_entities(part.Tag(), body);
        return pxlook(top);
    }
    tag_t BSplineEdge(double size, tag_t relink = NULL_TAG) {
        int sheet = testsupport::BSplineSheet(size);
        bodies.push_back(sheet);
        int edge = testsupport::EdgesOf(sheet).front();
        if (relink) {
            PX_set_ptag_of_zw_eid(relink, edge);
            return relink;
        }
        PX_create_body_entities(part.Tag(), sheet);
        return pxlook(edge);
    }

    testsupport::ScratchPart part{"points_on_curves.prt"};
    tag_t matrix = NULL_TAG;
    std::vector<int> bodies;
};

}  // namespace pointsoncurvesfixture
