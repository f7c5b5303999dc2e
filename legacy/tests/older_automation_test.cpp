// The older build's automation classes where they work otherwise than the
// current build's: directions written whether smart or not and never logged;
// axes written directly when smart, their parents replaced without their rule
// links and left on the delete log by the creators; the feature of a datum
// axis or plane refused for an occurrence; an absolute datum plane converted to
// a FixedZ plane; a plane's copy answering 1 for an object that is no plane,
// made in the work part, sharing its sections and leaving its offset behind;
// objects found by 8-bit journal identifiers; frames whose implementations,
// exported here, run whole without the wrapper.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "automation/ja_axis.h"
#include "automation/ja_axis_collection.h"
#include "automation/ja_datum_axis.h"
#include "automation/ja_datum_plane.h"
#include "automation/ja_direction.h"
#include "automation/ja_direction_collection.h"
#include "automation/ja_iplane.h"
#include "automation/ja_plane.h"
#include "automation/ja_plane_collection.h"
#include "automation/ja_protocol.h"
#include "automation/ja_xform_collection.h"
#include "core/entity_types.h"
#include "core/es_csys.h"
#include "core/matrix.h"
#include "frames/xform_three_objects.h"
#include "scalars/scalar.h"
#include "xforms/xform.h"
#include "bedrock/debug.h"
#include "core/KLINK_geom.h"
#include "core/es_daxis.h"
#include "core/es_point.h"
#include "docu/part.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/axis.h"
#include "frames/daxis.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "frames/plane.h"
#include "rulelink/klink.h"
#include "solidshape/datum_constr.h"
#include "testsupport/automation.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/occurrences.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

constexpr auto kWithin = JA_SMART_OBJECT_update_option_WithinModeling;

class OlderAutomation : public testsupport::AutomationTest {
protected:
    tag_t Point(tag_t in, double x, double y, double z) {
        const double at[3] = {x, y, z};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(in, at, &point);
        return point;
    }
    tag_t Direction(const Point3& at, const Vector3& along) {
        tag_t direction = NULL_TAG;
        EXPECT_EQ(X0JA_DIRECTION_COLLECTION_create_direction(part, &at, &along, kWithin, &direction), 0);
        return direction;
    }
    // A datum plane through (1, 2, 3) normal to X, made by a feature whose parameters
    // are those of an absolute datum plane.
    tag_t AbsoluteDatumPlaneFeature(tag_t* dplane) {
        MTX3_s m;
        const double rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
        std::copy(rows, rows + 9, m.m);
        *dplane = DPLANE_create_doubles(part, SO_update_within_modeling, {1, 2, 3}, m);
        const tag_t record = FREC_create(part, 1);
        Orvo::OM::Object* recordObject = TAG_ask_pointer_of_tag(record);
        OM_set_array_length(recordObject, Orvo::FEATURE_RECORD::outputsAttId, 1);
        OM_set_tags(recordObject, Orvo::FEATURE_RECORD::outputsAttId, 0, 1, dplane);
        FREC_set_parms(record, ABS_DPLANE_PARMS_create(part, *dplane));
        return record;
    }
};

TEST_F(OlderAutomation, DirectionsAreWrittenSmartOrNotAndNeverLogged) {
    const tag_t plain = Direction({1, 2, 3}, {0, 0, 1});
    // (The export's number is the older build's; the wrapper is the same in both.)
    tag_t smart = NULL_TAG;
    ASSERT_EQ(JA_DIRECTION_COLLECTION_create_direction_reverse(part, plain, kWithin, &smart), 0);
    ASSERT_TRUE(SO_is_so(smart));

    UPDATE_clear_log();
    const Point3 moved{4, 5, 6};
    const Vector3 along{2, 0, 0};
    for (tag_t direction : {plain, smart}) {
        SCOPED_TRACE(direction == plain ? "plain" : "smart");
        EXPECT_EQ(XJA_DIRECTION_set_origin(direction, &moved), 0);
        testsupport::ExpectNear3(DIRR_ask_point(direction), 4, 5, 6, 0.0);
        // With checks on, the direction services' own check stops the vector of a
        // smart direction (an assertion, which reaches the entry).
        const bool checked = direction == smart && MACH__checking_level > 0;
        EXPECT_EQ(XJA_DIRECTION_set_vector(direction, &along), checked ? JA_ENTRY_EXCEPTION : 0);
        if (!checked) testsupport::ExpectNear3(DIRR_ask_direction(direction), 1, 0, 0, 0.0);
        EXPECT_FALSE(UPDATE_is_entity_logged(direction));
    }
    bool success = false;
    EXPECT_EQ(XJA_DIRECTION_reverse_direction(plain, &success), 0);
    EXPECT_TRUE(success);
    testsupport::ExpectNear3(DIRR_ask_direction(plain), -1, 0, 0, 0.0);
    EXPECT_FALSE(UPDATE_is_entity_logged(plain));
}

TEST_F(OlderAutomation, AxesAreWrittenDirectlyAndTheirParentsKeepTheirLogsAndLinks) {
    const tag_t first = Point(part, 1, 0, 0), second = Point(part, 0, 5, 0);
    const tag_t direction = Direction({9, 9, 9}, {0, 0, 1});
    // The creators take nothing off the delete log (made without an update, which
    // would delete them).
    UPDATE_log_entity_to_delete(first);
    UPDATE_log_entity_to_delete(direction);
    tag_t axis = NULL_TAG;
    ASSERT_EQ(X0JA_AXIS_COLLECTION_create_axis(part, first, direction, JA_SMART_OBJECT_update_option_DontUpdate, &axis),
              0);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(first));
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(direction));
    UPDATE_unlog_entity_from_delete(first);
    UPDATE_unlog_entity_from_delete(direction);
    ASSERT_EQ(X0JA_AXIS_COLLECTION_create_axis(part, first, direction, kWithin, &axis), 0);
    ASSERT_TRUE(SO_is_so(axis));

    // A smart axis takes its origin and vector, and is logged (with checks on,
    // the axis services' own check stops them).
    UPDATE_clear_log();
    const Point3 moved{7, 7, 7};
    const Vector3 turned{0, 3, 4};
    if (MACH__checking_level == 0) {
        EXPECT_EQ(XJA_AXIS_set_origin(axis, &moved), 0);
        EXPECT_EQ(XJA_AXIS_set_direction_vector(axis, &turned), 0);
        testsupport::ExpectNear3(AXIS_ask_point(axis), 7, 7, 7, 0.0);
        testsupport::ExpectNear3(AXIS_ask_direction(axis), 0, 0.6, 0.8, 1e-15);
        EXPECT_TRUE(UPDATE_is_entity_logged(axis));
    } else {
        EXPECT_EQ(XJA_AXIS_set_origin(axis, &moved), JA_ENTRY_EXCEPTION);
    }

    // A new point parent moves the axis; the rule link stays with the old point.
    auto* link = static_cast<Orvo::KLINK*>(OM_create_object(Orvo::KLINK_lineClassId));
    Orvo::OM::SetReferencedObject(link, Orvo::KLINK::zw_objectAttId, first);
    UPDATE_clear_log();
    EXPECT_EQ(XJA_AXIS_set_point(axis, second), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged(axis));
    testsupport::ExpectNear3(AXIS_ask_point(axis), 0, 5, 0, 0.0);
    EXPECT_EQ(KLINK_ask_klink_of_object(first), link);
    EXPECT_EQ(KLINK_ask_klink_of_object(second), nullptr);
}

TEST_F(OlderAutomation, TheFeatureOfAnOccurrenceIsRefused) {
    const tag_t daxis = DAXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 0, 10});
    tag_t dplane = NULL_TAG;
    const tag_t feature = AbsoluteDatumPlaneFeature(&dplane);
    tag_t found = 7;
    EXPECT_EQ(XJA_DATUM_AXIS_get_feature(daxis, &found), 0);
    EXPECT_EQ(found, NULL_TAG);
    EXPECT_EQ(XJA_DATUM_PLANE_get_feature(dplane, &found), 0);
    EXPECT_EQ(found, feature);

    const tag_t assembly = testsupport::NewPart("older_feature_assembly");
    for (tag_t object : {daxis, dplane}) {
        const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, object, 100.0);
        ASSERT_NE(occurrence, NULL_TAG);
        found = 7;
        const int code = object == daxis ? XJA_DATUM_AXIS_get_feature(occurrence, &found)
                                         : XJA_DATUM_PLANE_get_feature(occurrence, &found);
        EXPECT_EQ(code, JA_ERR_OCCURRENCE);
        EXPECT_EQ(found, NULL_TAG);
    }
    PART_close(assembly);
}

// The older build's list of plane methods ends with Fixed; an absolute datum
// plane without constraints becomes a FixedZ plane, placed as the datum plane.
TEST_F(OlderAutomation, AnAbsoluteDatumPlaneConvertsToAFixedZPlane) {
    DATUM_CONSTR_record_reader_fn_t reader = nullptr;
    DATUM_CONSTR_record_writer_fn_t writer = nullptr;
    DATUM_CONSTR_ask_record_services(&reader, &writer);
    static CONSTR_MNGMT_data_t s_empty;
    CONSTR_MNGMT_init_data(&s_empty);
    DATUM_CONSTR_set_record_services(
        [](tag_t, CONSTR_MNGMT_data_t* record) {
            *record = s_empty;
            return 0;
        },
        writer);
    tag_t dplane = NULL_TAG;
    const tag_t feature = AbsoluteDatumPlaneFeature(&dplane);
    tag_t plane = NULL_TAG;
    const int code = X1JA_PLANE_COLLECTION_create_plane(part, feature, &plane);
    DATUM_CONSTR_set_record_services(reader, writer);
    ASSERT_EQ(code, 0);
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(plane, &data);
    EXPECT_EQ(data.method_type, JA_PLANE_method_type_FixedZ);
    testsupport::ExpectNear3(PLANE_ask_point(plane), 1, 2, 3, 0.0);
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 1, 0, 0, 0.0);
}

TEST_F(OlderAutomation, APlaneIsCopiedIntoTheWorkPartWithoutItsOffset) {
    const tag_t p[3] = {Point(part, 0, 0, 2), Point(part, 1, 0, 2), Point(part, 0, 1, 2)};
    const Point3 o{0, 0, 0};
    const Vector3 n{0, 0, 1};
    tag_t plane = NULL_TAG;
    ASSERT_EQ(X2JA_PLANE_COLLECTION_create_plane(part, JA_PLANE_method_type_ThreePoints, JA_PLANE_alternate_type_One,
                                                 &o, &n, nullptr, false, false, 3, p, &plane),
              0);
    ASSERT_EQ(JAX_PLANE_set_offset_expression(plane, "1"), 0);

    tag_t copy = 9;
    EXPECT_EQ(XJA_PLANE_copy_so_plane(p[0], &copy), 1);
    EXPECT_EQ(copy, NULL_TAG);

    const tag_t work = testsupport::NewPart("older_copy_work");
    CONTEXT_set_work_part(work);
    const int code = XJA_PLANE_copy_so_plane(plane, &copy);
    CONTEXT_set_work_part(part);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(PART_ask_part_of_object(copy), work);
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(copy, &data);
    EXPECT_EQ(data.method_type, JA_PLANE_method_type_ThreePoints);
    tag_t offset = 7;
    EXPECT_EQ(JAX_PLANE_get_offset_expression(copy, &offset), 0);
    EXPECT_EQ(offset, NULL_TAG);
    PART_close(work);
}

// The older build exports the frames' implementations (JAX_) beside its
// entries, so a caller may reach them without the wrapper's undo mark: they run
// whole by themselves, and a failed one leaves no scale scalar and its inputs
// back on the delete log. Its numbered entries (row 7 is X6 here) keep the
// caller's result when the scale is refused, and refuse an assembly context of
// nothing as a missing parent.
TEST_F(OlderAutomation, FramesRunWholeAlsoThroughTheirExportedImplementations) {
    const tag_t p0 = Point(part, 0, 0, 0), p1 = Point(part, 1, 0, 0);
    const int scalars = testsupport::CountOfType(part, SCALAR_ENTITY_TYPE);
    UPDATE_log_entity_to_delete(p0);
    tag_t xform = 7;
    EXPECT_EQ(testsupport::CodeOf(
                  [&] { JAX_XFORM_COLLECTION_create_xform_by_three_points(part, p0, p0, p1, kWithin, 1.0, &xform); }),
              XFORM_ERR_COINCIDENT_POINTS);
    EXPECT_EQ(testsupport::CountOfType(part, SCALAR_ENTITY_TYPE), scalars);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(p0));

    void* library = dlopen("libfigur_legacy.so", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    using OffsetFn = int (*)(tag_t, tag_t, tag_t, tag_t, tag_t, tag_t, tag_t, int, JA_SMART_OBJECT_update_option,
                             double, tag_t*);
    using ContextFn = int (*)(tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option, tag_t*);
    const auto offsetFromCsys = reinterpret_cast<OffsetFn>(
        dlsym(library, "X6JA_XFORM_COLLECTION_create_xform_by_offset_from_csys"));
    const auto assyContext = reinterpret_cast<ContextFn>(
        dlsym(library, "X12JA_XFORM_COLLECTION_create_xform_assy_context"));
    dlclose(library);
    ASSERT_NE(offsetFromCsys, nullptr);
    ASSERT_NE(assyContext, nullptr);
    const double origin[3] = {0, 0, 0}, rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t csys = NULL_TAG;
    ES_create_csys(origin, rows, &csys);
    xform = 7;
    EXPECT_EQ(offsetFromCsys(part, csys, NULL_TAG, NULL_TAG, NULL_TAG, NULL_TAG, NULL_TAG, 0, kWithin,
                             std::numeric_limits<double>::quiet_NaN(), &xform),
              SCALAR_ERR_INVALID_INPUT);
    EXPECT_EQ(xform, 7u);
    // (At checking levels above 0 the context's creator asserts first: 65.)
    EXPECT_EQ(assyContext(part, NULL_TAG, NULL_TAG, kWithin, &xform),
              MACH__checking_level > 0 ? JA_ENTRY_EXCEPTION : XFORM_ERR_INVALID_PARENT);
    EXPECT_EQ(xform, NULL_TAG);
    EXPECT_EQ(testsupport::CountOfType(part, SCALAR_ENTITY_TYPE), scalars);
}

// The find-object exports take their identifier as 8-bit text (their C names are
// the current build's, with another argument: asked of the library by name).
TEST_F(OlderAutomation, ObjectsAreFoundByEightBitIdentifiers) {
    void* library = dlopen("libfigur_legacy.so", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    using FindFn = int (*)(tag_t, const char*, tag_t*);
    const auto findPoint = reinterpret_cast<FindFn>(dlsym(library, "XJA_POINT_COLLECTION_find_object"));
    const auto findMatrix = reinterpret_cast<FindFn>(dlsym(library, "XJA_MATRIX_find_object"));
    dlclose(library);
    ASSERT_NE(findPoint, nullptr);
    ASSERT_NE(findMatrix, nullptr);
    Point(part, 0, 0, 0);
    const tag_t second = Point(part, 1, 0, 0);
    tag_t found = 77;
    EXPECT_EQ(findPoint(part, "POINT(2)", &found), 0);
    EXPECT_EQ(found, second);
    found = 77;
    EXPECT_EQ(findPoint(part, "POINT(9)", &found), JA_ERR_NOT_FOUND);
    EXPECT_EQ(found, 77u);  // left as it was
    EXPECT_EQ(findMatrix(part, "WCS", &found), 0);
    EXPECT_EQ(found, PART_ask_wcs_matrix(part));
    EXPECT_EQ(findMatrix(part, "wcs", &found), JA_ERR_NOT_FOUND);
    // Six numbers, X then Y, make a new matrix with Z = X x Y; axes that are not
    // unit or not perpendicular, or fewer numbers, make none.
    EXPECT_EQ(findMatrix(part, "0 1 0 -1 0 0", &found), 0);
    ASSERT_NE(found, NULL_TAG);
    MTX3_s m;
    MATRIX_ask_matrix(found, &m);
    const double expected[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m[i], expected[i]) << i;
    for (const char* refused : {"1 0 0 1 1 0", "1 0 0 0 1 0.01", "1.00001 0 0 0 1 0", "1 0 0 0 1"}) {
        found = 77;
        EXPECT_EQ(findMatrix(part, refused, &found), JA_ERR_NOT_FOUND) << refused;
        EXPECT_EQ(found, NULL_TAG) << refused;
    }
}

}  // namespace
