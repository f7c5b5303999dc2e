// The fixture of the plane tests: a scratch part of the started library, plain
// points, fixed and constraint-defined planes made from a table of constraints,
// the state and consistency checks of a plane, and the cylinder faces the solver reads.
#pragma once

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "core/es_matrix.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/es.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/PLANE.h"
#include "frames/dplane.h"
#include "frames/dplane_constraint.h"
#include "frames/plane.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "points/point.h"
#include "settings/settings.h"
#include "numera/wcs.h"
#include "show/datum_view.h"
#include "show/display_changes.h"
#include "show/entity_display.h"
#include "show/layouts.h"
#include "show/screen_points.h"
#include "show/views.h"
#include "show/show.h"
#include "solidshape/abc_plane_data.h"
#include "solidshape/constr_parms.h"
#include "testsupport/block_entities.h"
#include "testsupport/curves.h"
#include "instances/context.h"
#include "timeline/edge_refs.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/paths.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

using namespace Orvo;
using Math::Point3;
using Math::Vector3;
using testsupport::CodeOf;


// A planar kernel face whose kernel tag is `number`: a face of a block made
// once kernel points have used up the numbers before it. 0 when the kernel's
// numbers have passed it already.
inline int PlanarKernelFaceNumbered(tag_t number) {
    const TK_POINT_sf_s origin{{{0, 0, 0}}};
    const TK_AXIS2_sf_s frame = testsupport::Frame(1, 1, 1);
    int point = 0, block = 0;
    // How far past the point before it a block's first face is numbered.
    TK_POINT_create(&origin, &point);
    TK_BODY_create_solid_block(0.001, 0.001, 0.001, &frame, &block);
    const std::vector<int> probe = testsupport::FacesOf(block);
    const int offset = *std::min_element(probe.begin(), probe.end()) - point;
    while (point < static_cast<int>(number) - offset) TK_POINT_create(&origin, &point);
    if (point != static_cast<int>(number) - offset) return 0;
    TK_BODY_create_solid_block(0.001, 0.001, 0.001, &frame, &block);
    const std::vector<int> faces = testsupport::FacesOf(block);
    return std::find(faces.begin(), faces.end(), static_cast<int>(number)) != faces.end() ? static_cast<int>(number)
                                                                                          : 0;
}

class Planes : public ::testing::Test {
protected:
    static constexpr double kTol = 1e-12;

    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { CONTEXT_set_root_part_quiet(part.Tag()); }

    tag_t Point(double x, double y, double z) {
        const double c[3] = {x, y, z};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part.Tag(), c, &point);
        return point;
    }
    static void Move(tag_t point, Point3 to) {
        POINT_set_coordinates(point, to);
        UPDATE_log_entity_changed(point);
        UPDATE_do_update();
    }
    tag_t Fixed(Point3 origin, Vector3 normal) {
        return OM_ask_object_tag(
            PLANEFactory::from_point_and_direction(part.Tag(), origin, normal, SO_update_within_modeling));
    }
    // A constraint-defined plane of the method type; the constraints are
    // (geometry, kind) pairs, with a value or an expression.
    struct Con {
        tag_t geom;
        int kind;
        double value = 0;
        tag_t exp = NULL_TAG;
        int role = 0;
    };
    tag_t Defined(int method, const std::vector<Con>& cons, SO_update_option_t option = SO_update_within_modeling,
                  int version = 0, tag_t inPart = NULL_TAG) {
        CONSTR_MNGMT_data_t data;
        CONSTR_MNGMT_init_data(&data);
        data.method_type = method;
        data.version = version;
        data.num_constraints = data.num_geoms = static_cast<int>(cons.size());
        for (std::size_t i = 0; i < cons.size(); ++i) {
            data.constraints[i].geom = cons[i].geom;
            data.constraints[i].kind = cons[i].kind;
            data.constraints[i].value = cons[i].value;
            data.constraints[i].exp = cons[i].exp;
            data.constraints[i].role = cons[i].role;
        }
        return OM_ask_object_tag(PLANEFactory::from_constraints(inPart ? inPart : part.Tag(), &data, option));
    }
    static PLANE_CONSTR_parms* Parms(tag_t plane) { return static_cast<PLANE_CONSTR_parms*>(SO_ask_parms(plane)); }
    static PLANE* Object(tag_t plane) { return OM::TagToPointer<PLANE>(plane); }
    // Origin, normal and matrix of a plane, for tables of what must not change.
    static std::vector<double> State(tag_t plane) {
        const Point3 o = PLANE_ask_point(plane);
        const Vector3 n = PLANE_ask_direction(plane);
        const MTX3_s m = PLANE_ask_matrix(plane);
        std::vector<double> s = {o.x, o.y, o.z, n.x, n.y, n.z};
        s.insert(s.end(), m.m, m.m + 9);
        return s;
    }
    // The record's normal is the matrix's Z row and is unit.
    static void ExpectConsistent(tag_t plane) {
        const Vector3 n = PLANE_ask_direction(plane);
        const MTX3_s m = PLANE_ask_matrix(plane);
        EXPECT_NEAR(Math::Norm(n), 1.0, kTol);
        EXPECT_NEAR(m.m[6], n.x, kTol);
        EXPECT_NEAR(m.m[7], n.y, kTol);
        EXPECT_NEAR(m.m[8], n.z, kTol);
    }
    static double Distance(tag_t plane, const double* q) {
        const Point3 o = PLANE_ask_point(plane);
        const Vector3 n = PLANE_ask_direction(plane);
        return std::abs((q[0] - o.x) * n.x + (q[1] - o.y) * n.y + (q[2] - o.z) * n.z);
    }

    // A solid cylinder of the part standing on the origin about Z (millimetres;
    // the kernel in metres) and the entity of its side face.
    tag_t CylinderSide(double radius, double height) {
        const int body = testsupport::TurnedCylinder(radius * 0.001, height * 0.001, 0.0);
        PX_create_body_entities(part.Tag(), body);
        for (int face : testsupport::FacesOf(body))
            if (PX_face_ask_type(pxlook(face)) == TK_CLASS_cyl) return pxlook(face);
        return NULL_TAG;
    }

    // The side face of such a cylinder whose tag is also the number of a planar
    // kernel face (null when that cannot be arranged): the part's tags are first
    // brought well past the kernel's numbers, which then catch up.
    tag_t CylinderSideNumberingAPlanarKernelFace(double radius, double height) {
        const TK_POINT_sf_s origin{{{0, 0, 0}}};
        int kernelNext = 0;
        TK_POINT_create(&origin, &kernelNext);
        while (Point(0, 0, 0) < static_cast<tag_t>(kernelNext) + 1000) continue;
        const tag_t side = CylinderSide(radius, height);
        return PlanarKernelFaceNumbered(side) != 0 ? side : NULL_TAG;
    }

    testsupport::ScratchPart part{"plane.prt"};
};
