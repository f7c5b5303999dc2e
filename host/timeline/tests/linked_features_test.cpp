// Linked features: kinds answer their predicates, state answers the role queries,
// and parameters, sources and state come back with the part.
#include "timeline/linked_features.h"

#include <gtest/gtest.h>

#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "docu/part.h"
#include "testsupport/entities.h"
#include "testsupport/part.h"
#include "timeline/datum_features.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

namespace {

using Thing = testsupport::TypedEntity<907>;

TEST(LinkedFeatures, KindsAnswerTheirPredicates) {
    testsupport::ScratchPart part("linked_kinds.prt");
    using Predicate = bool (*)(tag_t);
    struct Row {
        LINKED_FEATURE_kind_t kind;
        Predicate yes;
    };
    const Row rows[] = {
        {LINKED_FEATURE_copy_body, COPY_BODY_is_copy_frec},
        {LINKED_FEATURE_mirror_body, MIRROR_is_mirror_frec},
        {LINKED_FEATURE_extract_face, EXTRACT_is_face_frec},
        {LINKED_FEATURE_extract_region, EXTRACT_is_region_frec},
        {LINKED_FEATURE_extract_curve, EXTRACT_is_extract_frec},
        {LINKED_FEATURE_wrap_geometry, GWRAP_is_wrap_geometry_feature},
        {LINKED_FEATURE_extract_exterior, XX_is_extract_exterior_feature},
        {LINKED_FEATURE_curves, ModlCurve_is_curves_frec},
        {LINKED_FEATURE_promotion, PROM_FEAT_is_prom_frec},
        {LINKED_FEATURE_geometric_expression, GEXP_is_gexp_frec},
    };
    const tag_t other = LINKED_FEATURE_create(part.Tag(), 1, LINKED_FEATURE_other, "OTHER");
    for (const Row& row : rows) {
        const tag_t feature = LINKED_FEATURE_create(part.Tag(), 2, row.kind, "F");
        EXPECT_TRUE(row.yes(feature)) << row.kind;
        EXPECT_FALSE(row.yes(other)) << row.kind;
        EXPECT_FALSE(row.yes(NULL_TAG)) << row.kind;
    }
    // Mirrors, faces and regions are copy bodies too; a string extract is linkable only when flagged.
    EXPECT_TRUE(COPY_BODY_is_copy_frec(LINKED_FEATURE_create(part.Tag(), 3, LINKED_FEATURE_extract_region, "R")));
    const tag_t string = LINKED_FEATURE_create(part.Tag(), 4, LINKED_FEATURE_extract_string, "S");
    EXPECT_FALSE(EXTRACT_string_is_linkable_string(string));
    LINKED_FEATURE_set_state(string, LINKED_FEATURE_linked | LINKED_FEATURE_linkable_string);
    EXPECT_TRUE(EXTRACT_string_is_linkable_string(string));
    // Its curves are what its record made, not its body; other features have none.
    const auto curvesOf = [](tag_t record) {
        tag_t* curves = nullptr;
        const int n = EXTRACT_string_ask_curves(record, &curves);
        std::vector<tag_t> list(curves, curves + n);
        SM_free(curves);
        return list;
    };
    EXPECT_TRUE(curvesOf(string).empty());
    const tag_t curve = Thing::Create(part.Tag()), gone = Thing::Create(part.Tag()), next = Thing::Create(part.Tag());
    for (const tag_t made : {curve, gone, next}) FREC_add_output(string, made);
    OM_delete_object_of_tag(gone);
    LINKED_FEATURE_set_tag(string, Orvo::LINKED_FEATURE_PARMS::bodyAttId, Thing::Create(part.Tag()));
    EXPECT_EQ(curvesOf(string), (std::vector<tag_t>{curve, next}));
    const tag_t region = LINKED_FEATURE_create(part.Tag(), 6, LINKED_FEATURE_extract_region, "R");
    FREC_add_output(region, Thing::Create(part.Tag()));
    EXPECT_TRUE(curvesOf(region).empty());
    // Position independence: of a datum coordinate system and of extracts, when set.
    const tag_t csys = LINKED_FEATURE_create(part.Tag(), 5, LINKED_FEATURE_datum_csys, "CSYS");
    EXPECT_FALSE(DATUM_CSYS_is_pilo(csys));
    LINKED_FEATURE_set_state(csys, LINKED_FEATURE_linked | LINKED_FEATURE_position_independent);
    EXPECT_TRUE(DATUM_CSYS_is_pilo(csys));
    EXPECT_FALSE(EXTRACT_is_extracted_pilo(csys));
}

TEST(LinkedFeatures, StateSourcesAndNamesComeBackWithThePart) {
    testsupport::ScratchPart source("linked_source.prt");
    testsupport::ScratchPart part("linked_part.prt");
    const tag_t first = FREC_create(part.Tag(), 1);
    const tag_t feature = LINKED_FEATURE_create(part.Tag(), 2, LINKED_FEATURE_copy_body, "EXTRACT_BODY(2)");
    LINKED_FEATURE_add_source(feature, Thing::Create(source.Tag()), NULL_TAG);
    LINKED_FEATURE_add_source(feature, Thing::Create(part.Tag()), NULL_TAG);
    LINKED_FEATURE_set_state(feature, LINKED_FEATURE_linked | LINKED_FEATURE_broken | LINKED_FEATURE_inactive, 9);
    EXPECT_EQ(FREC_ask_previous_frec(feature), first);
    EXPECT_EQ(FREC_ask_previous_frec(first), NULL_TAG);
    EXPECT_EQ(MODL_ask_parent_frec(feature), feature);

    const tag_t reopened = part.SaveAndReopen();
    tag_t* records = nullptr;
    ASSERT_EQ(FREC_ask_frecs_of_part(reopened, &records), 2);
    const tag_t loaded = records[1];
    SM_free(records);
    const Orvo::LINKED_FEATURE_PARMS* parms = LINKED_FEATURE_ask_parms(loaded);
    ASSERT_NE(parms, nullptr);
    int reason = 0;
    EXPECT_TRUE(parms->IsBroken());
    EXPECT_TRUE(parms->IsInactive(&reason));
    EXPECT_EQ(reason, 9);
    EXPECT_TRUE(RIPL_is_link_broken(loaded));
    EXPECT_TRUE(COPY_BODY_is_copy_frec(loaded));
    char name[8];
    get_proper_feature_name(loaded, name, sizeof(name));
    EXPECT_STREQ(name, "EXTRACT");  // cut to the buffer
    Orvo::OM::Set* sources = parms->AskSourceObjects();
    ASSERT_EQ(OM_ask_set_size(sources), 2);
    // The source in the other part, which stays loaded, is found again there.
    EXPECT_FALSE(OM_is_stub(TAG_ask_pointer_of_tag(sources->Member(0))));
    EXPECT_EQ(PART_ask_part_of_object(sources->Member(0)), source.Tag());
    EXPECT_FALSE(OM_is_stub(TAG_ask_pointer_of_tag(sources->Member(1))));
    OM_delete_object(sources);
}

// A feature's body: a linked feature's linked body; a feature of any other kind
// (a datum plane's) the first entity it made, none when it made none.
TEST(LinkedFeatures, TheBodyOfAFeature) {
    testsupport::ScratchPart part("linked_body.prt");
    const tag_t linked = LINKED_FEATURE_create(part.Tag(), 1, LINKED_FEATURE_copy_body, "EXTRACT_BODY(1)");
    const tag_t datum = FREC_create(part.Tag(), 2);
    EXPECT_EQ(FREC_ask_body_eid_p(datum), NULL_TAG);
    const tag_t made = Thing::Create(part.Tag()), alsoMade = Thing::Create(part.Tag());
    FREC_add_output(datum, made);
    FREC_add_output(datum, alsoMade);
    FREC_add_output(linked, alsoMade);
    EXPECT_EQ(FREC_ask_body_eid_p(datum), made);
    EXPECT_EQ(FREC_ask_body_eid_p(linked), NULL_TAG);  // it links no body yet
    EXPECT_EQ(FREC_ask_body_eid_p(made), NULL_TAG);    // no feature
    EXPECT_EQ(FREC_ask_body_eid_p(NULL_TAG), NULL_TAG);
    // Outputs are live entities added to records: anything else adds nothing.
    const tag_t gone = Thing::Create(part.Tag());
    OM_delete_object_of_tag(gone);
    const tag_t empty = FREC_create(part.Tag(), 3);
    FREC_add_output(empty, gone);
    EXPECT_EQ(FREC_ask_body_eid_p(empty), NULL_TAG);
    FREC_add_output(empty, made);
    EXPECT_EQ(FREC_ask_body_eid_p(empty), made);  // the deleted entity was not listed before it
    FREC_add_output(NULL_TAG, made);              // no record: nothing, no failure
    const tag_t notRecord = Thing::Create(part.Tag());
    FREC_add_output(notRecord, made);
    EXPECT_EQ(FREC_ask_body_eid_p(notRecord), NULL_TAG);
}

}  // namespace
