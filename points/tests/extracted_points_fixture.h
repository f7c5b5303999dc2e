// The fixture of the extracted-point tests: an assembly with a linked
// component placed by a quarter turn about Z and a move by (10, 20, 30).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_undo.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/interpart.h"
#include "startup/startup.h"
#include "docu/docunav.h"
#include "docu/es_attribute_cache.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/routing.h"
#include "docu/so.h"
#include "docu/so_parent_load.h"
#include "docu/update.h"
#include "docu/xfer.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "planar/sketch.h"
#include "planar/sketch_members.h"
#include "planar/sketch_patterns.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_extract.h"
#include "scalars/measure_services.h"
#include "testsupport/component_link.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/memory.h"
#include "testsupport/interpart.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/frec_copy_mode.h"
#include "timeline/linked_features.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "xforms/xform_extract.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::PositionOf;
using testsupport::ScratchPart;

namespace {

constexpr double kClose = 1e-12;

void ExpectAt(const Math::Point3& actual, const Math::Point3& expected, double tol) {
    ExpectNear3(actual, expected.x, expected.y, expected.z, tol);
}

// The component is placed by a quarter turn about Z and a move by (10, 20, 30).
class ExtractedPoints : public ::testing::Test, protected testsupport::LinkedAssembly {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    ExtractedPoints() : LinkedAssembly("xpt") {}
    void SetUp() override { UPDATE_clear_log(); }
    void TearDown() override { UPDATE_clear_log(); }

    // The assembly saved, closed with the component and opened alone: its last point.
    tag_t ReopenedPoint() { return LastOfType(SaveCloseAndOpenTheAssemblyAlone(), 2); }
    // A frame of the assembly through a context whose down path is the component's instance.
    tag_t LinkFrame() { return link->NewFrame(); }
    static tag_t Plain(tag_t part, const Math::Point3& p) {
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, p.data(), &point);
        return point;
    }
    static tag_t Frame(tag_t part, const Math::Point3& origin, double scale) {
        const Math::Vector3 x{0, -1, 0}, y{1, 0, 0};  // a quarter turn about Z: R p = (-y, x, z)
        return XFORM_create_doubles(part, SO_update_within_modeling, &origin, &x, &y, scale);
    }
    static POINT_extract_parms* Parms(tag_t point) { return static_cast<POINT_extract_parms*>(SO_ask_parms(point)); }
    // Updates a point whose definition was set (an update after a change passes
    // an extracted point by otherwise).
    static void DefinitionSet(tag_t point) {
        IP_log_definition_set(point);
        SO_update_called_from_replace(point, SO_update_within_modeling);
    }
    static void Move(tag_t source, const Math::Point3& p) {
        POINT_set_coordinates(source, p);
        UPDATE_log_entity_changed(source);
    }
};

}  // namespace
