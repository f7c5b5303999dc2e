// The automation class DatumPlane: origin and normal read, corner points written
// and read (an occurrence and a smart datum plane refused changing nothing), the
// feature, and the reverse-section flag of the feature's constraint record (an
// occurrence refused by the setter, read through its prototype by the getter).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "automation/ja_datum_plane.h"
#include "automation/ja_protocol.h"
#include "bedrock/property.h"
#include "core/es_dplane.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "testsupport/automation.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/occurrences.h"
#include "scriptor/property_mapper.h"
#include "solidshape/datum_constr.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

class DatumPlaneAutomation : public testsupport::AutomationTest {
protected:
    // A datum plane through (1, 2, 3) whose normal is X (axes Y, Z, X).
    tag_t DatumPlane() {
        MTX3_s m;
        const double rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
        std::copy(rows, rows + 9, m.m);
        return DPLANE_create_doubles(part, SO_update_within_modeling, {1, 2, 3}, m);
    }
    // A feature record whose outputs hold the datum plane, with the parameters.
    tag_t FeatureOf(tag_t dplane, tag_t parms) {
        const tag_t record = FREC_create(part, 1);
        Orvo::OM::Object* recordObject = TAG_ask_pointer_of_tag(record);
        OM_set_array_length(recordObject, Orvo::FEATURE_RECORD::outputsAttId, 1);
        OM_set_tags(recordObject, Orvo::FEATURE_RECORD::outputsAttId, 0, 1, &dplane);
        FREC_set_parms(record, parms);
        return record;
    }
    // A datum plane made by a datum-plane feature.
    tag_t FeatureDatumPlane() {
        const tag_t dplane = DatumPlane();
        FeatureOf(dplane, DATUM_PLANE_PARMS_create(part, dplane));
        return dplane;
    }
};

TEST_F(DatumPlaneAutomation, PlacementAndCornerPoints) {
    const tag_t dplane = DatumPlane();
    Point3 origin{};
    Vector3 normal{};
    EXPECT_EQ(XJA_DATUM_PLANE_get_origin(dplane, &origin), 0);
    EXPECT_EQ(XJA_DATUM_PLANE_get_normal(dplane, &normal), 0);
    testsupport::ExpectNear3(origin, 1, 2, 3, 0.0);
    testsupport::ExpectNear3(normal, 1, 0, 0, 1e-15);

    const Point3 c1{1, 0, 0}, c2{1, 4, 0}, c3{1, 4, 5}, c4{1, 0, 5};
    EXPECT_EQ(XJA_DATUM_PLANE_set_corner_points(dplane, &c1, &c2, &c3, &c4), 0);
    Point3 r[4];
    EXPECT_EQ(XJA_DATUM_PLANE_get_corner_points(dplane, &r[0], &r[1], &r[2], &r[3]), 0);
    testsupport::ExpectNear3(r[0], 1, 0, 0, 0.0);
    testsupport::ExpectNear3(r[2], 1, 4, 5, 0.0);
    testsupport::ExpectNear3(r[3], 1, 0, 5, 0.0);

    // Through an occurrence: read as given, a write refused.
    const tag_t assembly = testsupport::NewPart("dplane_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, dplane, 100.0);
    ASSERT_NE(occurrence, NULL_TAG);
    EXPECT_EQ(XJA_DATUM_PLANE_get_origin(occurrence, &origin), 0);
    testsupport::ExpectNear3(origin, 101, 2, 3, 1e-9);
    const Point3 far{9, 9, 9};
    EXPECT_EQ(XJA_DATUM_PLANE_set_corner_points(occurrence, &far, &far, &far, &far), JA_ERR_OCCURRENCE);
    bool reversed = true;
    EXPECT_EQ(XJA_DATUM_PLANE_set_reverse_section(occurrence, true), JA_ERR_OCCURRENCE);
    PART_close(assembly);

    // A datum plane its definition computes keeps its corners.
    testsupport::MakeSmart(dplane);
    EXPECT_EQ(XJA_DATUM_PLANE_set_corner_points(dplane, &far, &far, &far, &far), JA_ERR_SMART_OBJECT);
    EXPECT_EQ(XJA_DATUM_PLANE_get_corner_points(dplane, &r[0], &r[1], &r[2], &r[3]), 0);
    testsupport::ExpectNear3(r[1], 1, 4, 0, 0.0);

    tag_t feature = 7;
    EXPECT_EQ(XJA_DATUM_PLANE_get_feature(dplane, &feature), 0);
    EXPECT_EQ(feature, NULL_TAG);
    EXPECT_EQ(JAX_DATUM_PLANE_get_reverse_section(NULL_TAG, &reversed), 0);
    EXPECT_FALSE(reversed);
}

// The reverse-section flag lives in the section constraint of the feature's
// record. Datum planes keep no section constraint, so the flag reads false and a
// write leaves the record as it was (answering 0). A datum plane no feature made
// reads false and refuses a write; a feature whose record cannot be read makes
// both fail with the record's code; an occurrence reads its prototype's.
TEST_F(DatumPlaneAutomation, ReverseSectionOfTheFeatureRecord) {
    const tag_t dplane = FeatureDatumPlane();
    const tag_t feature = MODL_ask_feature_of_rm_entity(dplane);
    ASSERT_NE(feature, NULL_TAG);
    tag_t read = NULL_TAG;
    EXPECT_EQ(XJA_DATUM_PLANE_get_feature(dplane, &read), 0);
    EXPECT_EQ(read, feature);

    CONSTR_MNGMT_data_t before, after;
    ASSERT_EQ(DATUM_CONSTR_get_constraint_data(FREC_ask_parms(feature), false, &before), 0);
    bool reversed = true;
    EXPECT_EQ(XJA_DATUM_PLANE_get_reverse_section(dplane, &reversed), 0);
    EXPECT_FALSE(reversed);
    EXPECT_EQ(XJA_DATUM_PLANE_set_reverse_section(dplane, true), 0);
    ASSERT_EQ(DATUM_CONSTR_get_constraint_data(FREC_ask_parms(feature), false, &after), 0);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

    const tag_t assembly = testsupport::NewPart("dplane_section_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, dplane, 10.0);
    reversed = true;
    EXPECT_EQ(XJA_DATUM_PLANE_get_reverse_section(occurrence, &reversed), 0);
    EXPECT_FALSE(reversed);
    PART_close(assembly);

    const tag_t plain = DatumPlane();
    reversed = true;
    EXPECT_EQ(XJA_DATUM_PLANE_get_reverse_section(plain, &reversed), 0);
    EXPECT_FALSE(reversed);
    EXPECT_EQ(XJA_DATUM_PLANE_set_reverse_section(plain, true), DATUM_CONSTR_ERR_NOT_A_DATUM_PLANE);

    // A feature whose parameters are of another kind.
    const tag_t other = DatumPlane();
    FeatureOf(other, NULL_TAG);
    EXPECT_EQ(XJA_DATUM_PLANE_get_reverse_section(other, &reversed), DATUM_CONSTR_ERR_NOT_A_DATUM_PLANE);
    EXPECT_EQ(XJA_DATUM_PLANE_set_reverse_section(other, true), DATUM_CONSTR_ERR_NOT_A_DATUM_PLANE);
}

// The datum-plane calls of a session replay into the part as recorded.
TEST_F(DatumPlaneAutomation, ASessionReplaysAsRecorded) {
    const tag_t dplane = FeatureDatumPlane();
    const std::string original = testsupport::Journaled([&] {
        bool reversed = false;
        XJA_DATUM_PLANE_set_reverse_section(dplane, true);
        XJA_DATUM_PLANE_get_reverse_section(dplane, &reversed);
        tag_t feature = NULL_TAG;
        XJA_DATUM_PLANE_get_feature(dplane, &feature);
        Point3 origin{};
        XJA_DATUM_PLANE_get_origin(dplane, &origin);
    });
    EXPECT_NE(original.find("SetReverseSection"), std::string::npos) << original;
    const auto [result, replayed] = testsupport::ReplayRecorded(original, part);
    EXPECT_TRUE(result.ok) << result.failure << " at line " << result.failedLine << "\n" << original;
    EXPECT_EQ(replayed, original);
}

// By name: the placement and the feature are read, a write of a read-only
// property answers 0 and changes nothing; the reverse-section flag is read.
TEST_F(DatumPlaneAutomation, PropertiesByName) {
    const tag_t dplane = FeatureDatumPlane();
    Orvo::Property::Owner& owner = *Orvo::SCRIPTOR::PropertyMapper::GetPropertyOwner("DatumPlane");
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(dplane);
    double read[3];
    std::unique_ptr<Orvo::Property::Value> normal(owner.GetProperty(object, "normal"));
    normal->GetVector(read);
    testsupport::ExpectNear3(read, 1, 0, 0, 1e-15);
    const double moved[3] = {9, 9, 9};
    Orvo::Property::Point value;
    value.SetValue(moved);
    EXPECT_EQ(owner.SetProperty(object, "Origin", &value), 0);
    std::unique_ptr<Orvo::Property::Value> origin(owner.GetProperty(object, "Origin"));
    origin->GetPoint(read);
    testsupport::ExpectNear3(read, 1, 2, 3, 0.0);
    std::unique_ptr<Orvo::Property::Value> feature(owner.GetProperty(object, "Feature"));
    EXPECT_NE(feature->GetTag(), NULL_TAG);
    std::unique_ptr<Orvo::Property::Value> section(owner.GetProperty(object, "reverse_section"));
    EXPECT_FALSE(section->GetLogical());
}

}  // namespace
