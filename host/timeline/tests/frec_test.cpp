// Feature records: an entity's feature and an edge's label through the records'
// outputs, feature methods, suppression, the "never" answers of a host without
// timeline rollback, and the face data of a kernel face.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "copy_family.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/om_classes.h"
#include "timeline/datum_features.h"
#include "timeline/face_features.h"
#include "timeline/frec.h"

namespace {

// A feature family of the test: a record with a direction of its own.
int TestFeatureClassId = 0;

class TestFeature : public Orvo::FEATURE_RECORD {
public:
    static int& ThisClassId;
    static inline Orvo::OM::AttributeId directionAttId;
    double m_direction[3];

    int ask_direction(double direction[3]) override {
        for (int k = 0; k < 3; ++k) direction[k] = m_direction[k];
        return 0;
    }

protected:
    friend struct Orvo::Docu::ClassAccess;
    TestFeature(int c, void* d) : Orvo::FEATURE_RECORD(c, d) {}
};
int& TestFeature::ThisClassId = TestFeatureClassId;

const char* const kSchemaNames[] = {"TestFeatures"};
Orvo::OM::ClassAttributeStruct g_featureAtts[] = {
    testsupport::Att(&TestFeatureClassId, &TestFeature::directionAttId, "direction", 101,
                     OM_FIELD_OFFSET(TestFeature, m_direction), Orvo::OM::kTypeDouble, 3, 0),
};
Orvo::OM::ClassRegistrant g_feature("Test::TestFeature", 0, nullptr, &TestFeatureClassId, 100, 0, 1, g_featureAtts,
                                    "Orvo::FEATURE_RECORD", "Test::TestFeatures", 1, kSchemaNames, 1,
                                    Orvo::Docu::ClassAccess::Create<TestFeature>,
                                    Orvo::Docu::ClassAccess::Size<TestFeature>, nullptr, nullptr);

// A record in the part that made the given entities.
tag_t MakeFeature(tag_t part, std::vector<tag_t> outputs, const double direction[3]) {
    auto* f = static_cast<TestFeature*>(OM_create_object(TestFeatureClassId));
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), f);
    OM_set_array_length(f, Orvo::FEATURE_RECORD::outputsAttId, static_cast<int>(outputs.size()));
    OM_set_tags(f, Orvo::FEATURE_RECORD::outputsAttId, 0, static_cast<int>(outputs.size()), outputs.data());
    OM_set_reals(f, TestFeature::directionAttId, 0, 3, direction);
    return OM_ask_object_tag(f);
}

TEST(Features, EntitiesAndEdgesFindTheRecordsThatMadeThem) {
    tag_t part = NULL_TAG;
    PART_create_part("frec_features.prt", PART_UNITS_MM, &part);
    tag_t a = CopyFamily::CreatePlain(part, 1.0), edge = CopyFamily::CreatePlain(part, 2.0);
    // No feature made anything yet: the answers of this host's parts.
    EXPECT_EQ(frec_by_eid(a), NULL_TAG);
    tag_t label[2] = {9, 9};
    EXPECT_EQ(EREF_ask_edge_label_of_edge(edge, label), 0);
    EXPECT_EQ(label[0], NULL_TAG);
    EXPECT_EQ(label[1], NULL_TAG);

    const double up[3] = {0, 0, 1}, side[3] = {1, 0, 0};
    tag_t first = MakeFeature(part, {a, edge}, up);
    tag_t second = MakeFeature(part, {edge}, side);
    tag_t third = MakeFeature(part, {edge}, side);
    EXPECT_EQ(frec_by_eid(a), first);
    EXPECT_EQ(MODL_ask_feature_of_rm_entity(edge), first);
    ASSERT_EQ(EREF_ask_edge_label_of_edge(edge, label), 2);
    EXPECT_EQ(label[0], first);
    EXPECT_EQ(label[1], second);
    // The feature links of a curve: one per record, oldest first.
    EXPECT_EQ(es_dcurve_ask_num_links(edge), 3);
    ES_dcurve_link_rec_s link{};
    es_dcurve_ask_link_rec(edge, 2, &link);
    EXPECT_EQ(link.tags[0], third);
    EXPECT_EQ(link.tags[1], NULL_TAG);
    es_dcurve_ask_link_rec(edge, 3, &link);
    EXPECT_EQ(link.tags[0], NULL_TAG);

    double d[3];
    ASSERT_EQ(FMI_invoke_ask_direction(second, d), 0);
    testsupport::ExpectNear3(d, 1, 0, 0, 0.0);
    EXPECT_EQ(FMI_invoke_ask_point(second, d), TIMELINE_ERR_no_feature_data);  // the base has none
    EXPECT_EQ(FMI_invoke_ask_direction(a, d), TIMELINE_ERR_not_a_feature);

    EXPECT_FALSE(SUP_is_feature_suppressed(first));
    OM_set_logical(TAG_ask_pointer_of_tag(first), Orvo::FEATURE_RECORD::suppressedAttId, true);
    EXPECT_TRUE(SUP_is_feature_suppressed(first));
    EXPECT_FALSE(SUP_is_feature_suppressed(a));
    EXPECT_FALSE(FREC_is_rolling_back(part));
    EXPECT_FALSE(FREC_eligible_for_rollforward(first));
    EXPECT_EQ(Orvo::CM::GetPartBeingReplayed(), NULL_TAG);

    // A deleted record no longer made anything.
    OM_delete_object_of_tag(first);
    EXPECT_EQ(frec_by_eid(a), NULL_TAG);
    EXPECT_EQ(frec_by_eid(edge), second);
    EXPECT_EQ(es_dcurve_ask_num_links(edge), 2);
    EXPECT_EQ(es_dcurve_ask_num_links(a), 0);
    PART_close(part);
}

TEST(Features, SmartObjectsFindTheFeaturesOfTheirParents) {
    tag_t part = NULL_TAG;
    PART_create_part("frec_parents.prt", PART_UNITS_MM, &part);
    tag_t a = CopyFamily::CreatePlain(part, 1.0);
    tag_t near = CopyFamily::CreateOffset(part, a, 1.0, "near");
    tag_t far = CopyFamily::CreateOffset(part, near, 1.0, "far");
    Orvo::OM::Set* set = OM_create_tag_set();
    EXPECT_EQ(SO_ask_parent_frecs(near, false, set), 0);
    const double up[3] = {0, 0, 1};
    tag_t made = MakeFeature(part, {a}, up);
    MakeFeature(part, {a}, up);  // a later record that also holds a: not the one that made it
    EXPECT_EQ(SO_ask_parent_frecs(near, false, set), 1);
    EXPECT_TRUE(set->Contains(made));
    EXPECT_EQ(set->Size(), 1);
    OM_delete_object(set);
    set = OM_create_tag_set();
    EXPECT_EQ(SO_ask_parent_frecs(far, false, set), 0);  // near was made by no feature
    EXPECT_EQ(SO_ask_parent_frecs(far, true, set), 1);   // a, further up, was
    EXPECT_TRUE(set->Contains(made));
    OM_delete_object(set);
    PART_close(part);
}

TEST(FaceData, PlanarFacesGiveTheirNormalTurnedWithTheFace) {
    PXSFAC_set_part_to_kernel(0.001);
    TK_AXIS2_sf_s frame = testsupport::Frame(0, 0, 0);
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(0.02, 0.05, &frame, &body), TK_ERROR_no_errors);
    tag_t host = 7000;
    int planes = 0;
    for (int face : testsupport::FacesOf(body)) {
        PX_set_ptag_of_zw_eid(++host, face);
        int type = 0;
        double point[3], normal[3];
        ASSERT_EQ(CM_get_face_data(host, &type, point, normal), 0);
        if (type == 4001) {
            // Each cap's normal points out of the solid; points in millimetres.
            const double out = point[2] > 25 ? 1.0 : -1.0;
            testsupport::ExpectNear3(normal, 0, 0, out, 1e-12);
            EXPECT_NEAR(point[2], out > 0 ? 50.0 : 0.0, 1e-9);
            ++planes;
        } else {
            EXPECT_EQ(type, 4002);
            EXPECT_NEAR(std::fabs(normal[2]), 1.0, 1e-12);  // the axis
        }
    }
    EXPECT_EQ(planes, 2);
    int type = 0;
    double point[3], normal[3];
    EXPECT_NE(CM_get_face_data(6999, &type, point, normal), 0);  // no kernel face
    TK_ENTITY_delete(1, &body);
}

}  // namespace

// Datum features are typed records: each kind test accepts its own type name only,
// and the datum-csys feature of a component is the first such record among those
// that name it as an output (added once).
// The icon belongs to the record: a record that takes over the tag of another
// (whose icon was set) shows none, the deleted one takes its icon along, and
// undoing the deletion brings it back.
TEST(Features, IconsGoWithTheirRecords) {
    tag_t part = NULL_TAG;
    PART_create_part("frec_icons.prt", PART_UNITS_MM, &part);
    const tag_t old = FREC_create_typed(part, 1, FEATURE_TYPE_DATUM_PLANE);
    const tag_t made = FREC_create_typed(part, 2, FEATURE_TYPE_DATUM_PLANE);
    FREC_set_icon_name(old, "old_icon");
    const auto icon = [](tag_t record) {
        char* name = FREC_ask_icon_name(record);
        const std::string text = name ? name : "(none)";
        SM_free(name);
        return text;
    };
    EXPECT_EQ(icon(old), "old_icon");
    EXPECT_EQ(icon(made), "(none)");

    Orvo::OM::Object* oldRecord = TAG_ask_pointer_of_tag(old);
    OM_exchange_tags(oldRecord, TAG_ask_pointer_of_tag(made));
    const OM_undo_mark_t mark = OM_set_undo_mark();
    OM_delete_object(oldRecord);     // now under the tag `made`
    EXPECT_EQ(icon(old), "(none)");  // the new record under the old tag
    EXPECT_EQ(icon(made), "(none)");
    OM_rollback_to_mark(mark);
    EXPECT_EQ(icon(made), "old_icon");

    FREC_set_icon_name(made, nullptr);
    EXPECT_EQ(icon(made), "(none)");
    FREC_set_icon_name(part, "not_a_feature");  // no record: nothing happens
    EXPECT_EQ(icon(part), "(none)");
    PART_close(part);
}

TEST(Features, DatumFeatureKindsAndTheDatumCsysOfAComponent) {
    tag_t part = NULL_TAG;
    PART_create_part("frec_datum_features.prt", PART_UNITS_MM, &part);
    const tag_t component = CopyFamily::CreatePlain(part, 1.0);
    const struct {
        const char* type;
        bool (*test)(tag_t);
    } kinds[] = {{FEATURE_TYPE_DATUM_CSYS, DATUM_CSYS_is_csys_frec},
                 {FEATURE_TYPE_DATUM_AXIS, DATUM_is_frec_a_daxis},
                 {FEATURE_TYPE_ABSOLUTE_DATUM_AXIS, DATUM_is_an_absolute_daxis},
                 {FEATURE_TYPE_DATUM_PLANE, DATUM_is_frec_a_dplane},
                 {FEATURE_TYPE_ABSOLUTE_DATUM_PLANE, DATUM_is_an_absolute_dplane},
                 {FEATURE_TYPE_DATUM_ON_PATH, DOP_is_dop_frec},
                 {FEATURE_TYPE_INTERSECTION_POINT, IsFrecIntersectionPoint}};
    std::vector<tag_t> records;
    for (const auto& k : kinds) records.push_back(FREC_create_typed(part, 1, k.type));
    for (std::size_t i = 0; i < records.size(); ++i)
        for (std::size_t j = 0; j < records.size(); ++j) EXPECT_EQ(kinds[j].test(records[i]), i == j) << i << j;
    for (const auto& k : kinds) {
        EXPECT_FALSE(k.test(NULL_TAG));
        EXPECT_FALSE(k.test(component));
    }

    EXPECT_EQ(DATUM_CSYS_ask_feature_of_component(component), NULL_TAG);
    FREC_add_output(records[3], component);  // a datum plane feature names it first
    EXPECT_EQ(DATUM_CSYS_ask_feature_of_component(component), NULL_TAG);
    FREC_add_output(records[0], component);
    FREC_add_output(records[0], component);
    EXPECT_EQ(DATUM_CSYS_ask_feature_of_component(component), records[0]);
    EXPECT_EQ(OM_ask_array_length(TAG_ask_pointer_of_tag(records[0]), Orvo::FEATURE_RECORD::outputsAttId), 1);
    FREC_add_output(component, records[0]);  // no record: nothing happens
    EXPECT_EQ(DATUM_CSYS_ask_feature_of_component(NULL_TAG), NULL_TAG);
    PART_close(part);
}
