// Pastes of angles of two objects: the source's transforms are set aside for the
// base copy and put back on every way out, and lines pasted as geometry of their
// own take the place of the directions the angle made on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "core/caegeom_utility.h"
#include "core/es_angle_parents.h"
#include "core/es_arc.h"
#include "core/es_dirr.h"
#include "core/es_line.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "core/interpart.h"
#include "curves/line_services.h"
#include "docu/rm.h"
#include "bedrock/om_undo.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "scalars/SCALAR.h"
#include "scalars/angle.h"
#include "scalars/distance.h"
#include "scalars/measure_names.h"
#include "scalars/measure_services.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "docu/work_part_scope.h"
#include "instances/occ.h"
#include "numera/types.h"
#include "startup/startup.h"
#include "testsupport/assembly.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"
#include "angle_fixture.h"
#include "base_copy_without_map.h"
#include "measure_frames.h"

using namespace Orvo;

namespace {
using namespace angle_fixture;
}  // namespace
using angle_fixture::TwoObjectAngles;

TEST_F(TwoObjectAngles, APasteKeepsTheSourcesTransformsOnEveryWayOut) {
    const tag_t planes[2] = {PlaneFromZ(0), PlaneFromZ(30)};
    const tag_t transforms[2] = {Frame(0, 0, 0), Frame(5, 0, 0)};
    const int qualifiers[2] = {0, 0};
    const tag_t source = SCALAR_create_angle_2_objects_new(part, kOption, planes, qualifiers, transforms, 2);
    auto* parms = static_cast<SCALAR_angle_2_obj_parms*>(SO_ask_parms(source));
    auto expectTransformsKept = [&](const char* what) {
        tag_t x0, x1;
        SCALAR_angle_ask_xforms(source, &x0, &x1);
        EXPECT_EQ(x0, transforms[0]) << what;
        EXPECT_EQ(x1, transforms[1]) << what;
    };
    CMCP_closure* closure = CMCP_create_closure(true);
    // Two plain objects that the paste did not copy: refused, the source intact,
    // the angle's failure registered for it.
    EXPECT_EQ(parms->copy(source, closure, source), SCALAR_PASTE_FAILED);
    expectTransformsKept("refused paste");
    {
        CMCP_closure* refused = CMCP_create_closure(true);
        tag_t begun = NULL_TAG;
        EXPECT_EQ(CMCP_copy_object(refused, source, &begun), SCALAR_PASTE_FAILED);
        const std::vector<CMCP_paste_failure_s> failures = CMCP_ask_paste_failures(refused);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures.front().code, SCALAR_PASTE_ANGLE_FAILED);
        EXPECT_EQ(failures.front().object, source);
        CMCP_delete_closure(refused);
    }
    // Only one of them copied, either: refused all the same.
    for (tag_t only : planes) {
        CMCP_closure* one = CMCP_create_closure(true);
        OM_insert_into_tag_map(CMCP_ask_copy_map(one), only, only);
        EXPECT_EQ(parms->copy(source, one, source), SCALAR_PASTE_FAILED);
        expectTransformsKept("paste with one copy");
        CMCP_delete_closure(one);
    }
    // A base copy that fails: the angle's failure is registered for the source and
    // the base's code answered, the source intact.
    {
        CMCP_closure* failing = CMCP_create_closure(true);
        for (tag_t p : planes) OM_insert_into_tag_map(CMCP_ask_copy_map(failing), p, p);
        tag_t begun = NULL_TAG;
        {
            scalars_test::BaseCopyWithoutMap withheld;
            EXPECT_EQ(CMCP_copy_object(failing, source, &begun), scalars_test::kBaseCopyWithoutMap);
        }
        const std::vector<CMCP_paste_failure_s> failures = CMCP_ask_paste_failures(failing);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures.front().code, SCALAR_PASTE_ANGLE_FAILED);
        EXPECT_EQ(failures.front().object, source);
        expectTransformsKept("failed base copy");
        CMCP_delete_closure(failing);
    }
    // With both objects in the copy set the paste succeeds and reads them.
    for (tag_t p : planes) OM_insert_into_tag_map(CMCP_ask_copy_map(closure), p, p);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    ASSERT_NE(copy, NULL_TAG);
    expectTransformsKept("paste");
    tag_t c0, c1;
    SCALAR_angle_ask_objects(copy, &c0, &c1);
    EXPECT_EQ(c0, planes[0]);
    EXPECT_EQ(c1, planes[1]);
    // The paste's map still gives each plane its copy.
    for (tag_t p : planes) EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), p), p);
    CMCP_delete_closure(closure);

    // Only when neither object is smart does a missing copy refuse the paste: with
    // a line first (stored as a smart direction on it), a plain plane that the
    // paste did not copy stays.
    const tag_t mixed[2] = {LineFromZ(0), planes[1]};
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t smartFirst = SCALAR_create_angle_2_objects_new(part, kOption, mixed, qualifiers, none, 0);
    CMCP_closure* another = CMCP_create_closure(true);
    tag_t mixedCopy = NULL_TAG;
    EXPECT_EQ(CMCP_copy_object(another, smartFirst, &mixedCopy), 0);
    ASSERT_NE(mixedCopy, NULL_TAG);
    SCALAR_angle_ask_objects(mixedCopy, &c0, &c1);
    EXPECT_EQ(c1, planes[1]);
    CMCP_delete_closure(another);
    // The same with the plain plane first (copied) and the line second.
    const tag_t reversed[2] = {planes[0], LineFromZ(0)};
    const tag_t smartSecond = SCALAR_create_angle_2_objects_new(part, kOption, reversed, qualifiers, none, 0);
    CMCP_closure* third = CMCP_create_closure(true);
    OM_insert_into_tag_map(CMCP_ask_copy_map(third), planes[0], planes[0]);
    mixedCopy = NULL_TAG;
    EXPECT_EQ(CMCP_copy_object(third, smartSecond, &mixedCopy), 0);
    ASSERT_NE(mixedCopy, NULL_TAG);
    SCALAR_angle_ask_objects(mixedCopy, &c0, &c1);
    EXPECT_EQ(c0, planes[0]);
    CMCP_delete_closure(third);
}

// A line pasted as geometry of its own (an infinite line, subtype 2) takes the
// place of the direction the angle made on it: the pasted angle stores the
// pasted lines and measures them; afterwards the paste's map again gives each
// line its copy, and the directions none.
TEST_F(TwoObjectAngles, APasteOfLinesPastedAsGeometryStoresThatGeometry) {
    const double upright[6] = {0, 0, 0, 0, 0, 1};
    const double slanted[6] = {0, 0, 0, std::sin(40 * kDegree), 0, std::cos(40 * kDegree)};
    const tag_t lines[2] = {Line(0, 0, 0, 0, 0, 1), Line(0, 0, 0, slanted[3], 0, slanted[5])};
    const tag_t source = Angle(lines[0], lines[1], 0);
    ASSERT_NEAR(SCALAR_ask_double(source), 40.0, 1e-9);
    tag_t directions[2];
    SCALAR_angle_ask_saved_objects(source, &directions[0], &directions[1]);
    tag_t pasted[2];
    ES_create_infinite_line_in_part(part, upright, &pasted[0]);
    ES_create_infinite_line_in_part(part, slanted, &pasted[1]);
    ASSERT_EQ(RM_ask_entity_subtype(pasted[0]), 2);
    CMCP_closure* closure = CMCP_create_closure(true);
    OM_tag_map* map = CMCP_ask_copy_map(closure);
    for (int i = 0; i < 2; ++i) OM_insert_into_tag_map(map, lines[i], pasted[i]);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    ASSERT_NE(copy, NULL_TAG);
    tag_t stored[2];
    SCALAR_angle_ask_saved_objects(copy, &stored[0], &stored[1]);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i], pasted[i]);
        EXPECT_EQ(OM_lookup_in_tag_map(map, lines[i]), pasted[i]);
        EXPECT_EQ(OM_lookup_in_tag_map(map, directions[i]), NULL_TAG);
    }
    CMCP_delete_closure(closure);
    UPDATE_log_entity_to_update(copy);
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(copy), 40.0, 1e-9);
    // Lines pasted as ordinary lines leave the directions to the paste: with no
    // copy of them in it, the pasted angle keeps the source's directions.
    CMCP_closure* plain = CMCP_create_closure(true);
    const tag_t ordinary[2] = {Line(0, 0, 0, 0, 0, 1), Line(0, 0, 0, slanted[3], 0, slanted[5])};
    ASSERT_NE(RM_ask_entity_subtype(ordinary[0]), 2);
    for (int i = 0; i < 2; ++i) OM_insert_into_tag_map(CMCP_ask_copy_map(plain), lines[i], ordinary[i]);
    tag_t plainCopy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(plain, source, &plainCopy), 0);
    SCALAR_angle_ask_saved_objects(plainCopy, &stored[0], &stored[1]);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(stored[i], directions[i]) << i;
    CMCP_delete_closure(plain);
}
