// The fixture of the constraint-defined datum plane tests: a part of its own,
// points, lines and datum planes made in it, planes made from constraint
// records, and what a plane must satisfy.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "calculus/evaluator.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "core/interpart.h"
#include "startup/startup.h"
#include "curves/ABC.h"
#include "curves/line_definitions.h"
#include "curves/line_services.h"
#include "docu/es.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "frames/DPLANE.h"
#include "frames/axis.h"
#include "frames/daxis.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "frames/dplane_constraint.h"
#include "frames/offset_definitions.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/point.h"
#include "points/point_from_points.h"
#include "show/view_clipping.h"
#include "show/views.h"
#include "solidshape/abc_plane_data.h"
#include "solidshape/datum_constr.h"
#include "timeline/feature_versions.h"
#include "timeline/frec.h"
#include "timeline/edge_refs.h"
#include "timeline/refs.h"
#include "testsupport/block_entities.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"

using namespace Orvo;
using Math::Point3;
using Math::Vector3;
using testsupport::ExpectNear3;

// Builds datum planes from short lists of constraints and checks where they end up. A test makes
// its parents with the point, line and datum helpers, passes their tags as Con entries to Make,
// and gets a plane tag back. Make turns the entries into plane data that lives only for the call.
// Move then changes a parent and runs the update, after which the Expect helpers read the plane
// afresh. Everything is made in the fixture's own part.
inline constexpr double kClose = 1e-12;

struct Con {
    int type;
    tag_t geometry;
    // Stays 0.0 for kinds without a distance, so {type, geometry} is a complete entry.
    double value = 0.0;
};

// Constraint records freed however the test leaves their scope (a refusal raises).
struct OwnedPlaneData : CURVE_ABC_plane_data_s {
    OwnedPlaneData() = default;
    // A copy would share the pushed records, and both destructors would clean them.
    OwnedPlaneData(const OwnedPlaneData&) = delete;
    OwnedPlaneData& operator=(const OwnedPlaneData&) = delete;
    // Also runs after an explicit clean, as in Make, so it meets data that is already emptied.
    ~OwnedPlaneData() { ABC_clean_plane_data(this); }
};

class ConstraintPlanes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { CONTEXT_set_root_part_quiet(part.Tag()); }
    // Closes views a test opened, because display squares are sized from the view's clipping
    // values.
    void TearDown() override { DSS_VIEW_close_all(); }

    tag_t Point(Point3 at) {
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part.Tag(), at.data(), &point);
        return point;
    }
    tag_t Line(Point3 a, Point3 b) {
        return LINE_create_two_points(part.Tag(), SO_update_within_modeling, Point(a), Point(b));
    }
    tag_t Datum(Point3 p, Vector3 n) {
        MTX3_s m;
        // The normal need not be unit length, but it must not be zero.
        MTX3_init_z(n.data(), &m);
        return DPLANE_create_doubles(part.Tag(), SO_update_within_modeling, p, m);
    }
    tag_t Make(const std::vector<Con>& cons, OM_tag_map* map = nullptr,
               SO_update_option_t option = SO_update_within_modeling) {
        OwnedPlaneData data;
        // Push order is kept: entry i is read back as GetConstraintsElem(i).
        for (const Con& c : cons) ABC_plane_data_push(&data, c.type, c.geometry, c.value);
        const tag_t plane = DPLANE_create_constraint(part.Tag(), option, &data, map);
        ABC_clean_plane_data(&data);
        return plane;
    }
    static DPLANE_CONSTRAINT_parms* Parms(tag_t plane) {
        // The cast is unchecked, so pass only planes made from constraints, not those from Datum.
        return static_cast<DPLANE_CONSTRAINT_parms*>(SO_ask_parms(plane));
    }
    static void Move(tag_t point, Point3 to) {
        POINT_set_coordinates(point, to);
        // Log the change after setting the coordinates and before the update, which re-evaluates
        // the planes depending on the point.
        UPDATE_log_entity_changed(point);
        UPDATE_do_update();
    }
    // The plane contains the point.
    static void ExpectOnPlane(tag_t plane, Point3 q) {
        const Point3 p = DPLANE_ask_point(plane);
        const Vector3 n = DPLANE_ask_direction(plane);
        // With a unit normal this is the signed distance: p (0,0,2), n (0,0,1), q (5,1,2) gives 0.
        EXPECT_NEAR(Math::Dot(q - p, n), 0.0, 1e-9);
    }
    // Normal parallel to the expected one (either sense), unit, and the matrix's Z.
    static void ExpectNormalAlong(tag_t plane, Vector3 expected) {
        const Vector3 n = DPLANE_ask_direction(plane);
        Vector3 e;
        Math::Unit(expected.data(), 1e-12, e.data());
        // Opposite senses give -1, hence the absolute value.
        EXPECT_NEAR(std::abs(Math::Dot(n, e)), 1.0, 1e-12);
        EXPECT_NEAR(Math::Norm(n.data()), 1.0, 1e-12);
        const MTX3_s m = DPLANE_ask_matrix(plane);
        // Elements 6 to 8 are the third row, Z.
        ExpectNear3(m.m + 6, n.x, n.y, n.z, 1e-12);
    }

    testsupport::ScratchPart part{"dplane_constraint.prt"};
};
