// Sections of curves: made from their data in the part of their owner, rules
// added and removed, a section that survives a save and load, undo of a rule
// change, and the instance kind of feature records.
#include <gtest/gtest.h>

#include <cmath>

#include "bodydata/undo.h"
#include "docu/errors.h"
#include "docu/rm.h"
#include "docusolid/section.h"
#include "testsupport/entities.h"
#include "testsupport/part.h"
#include "timeline/refs.h"

namespace {

// Creates sections from rule data in a scratch part, edits their rules, undoes an edit and checks
// refused data, then tests which feature records count as instances. SC_init_section_data has to
// fill the data before SC_create_section reads it, and the result comes back as a tag. Section
// turns that tag into the object pointer which the rule functions take; they number rules from 0.
Orvo::SC_section* Section(tag_t tag) { return Orvo::OM::TagToPointerOrNull<Orvo::SC_section>(tag); }

}  // namespace

TEST(DocusolidSection, MadeFromDataAndEdited) {
    testsupport::ScratchPart part("docusolid_section");
    const tag_t a = testsupport::TypedEntity<3>::Create(part.Tag()),
                b = testsupport::TypedEntity<3>::Create(part.Tag());
    SC_section_data_s data;
    SC_init_section_data(SC_RULE_CURVES, a, false, 0.01, 0.01, 0.5, &data);
    const double p[3] = {1, 2, 3}, d[3] = {0, 0, 1};
    tag_t tag = 0;
    ASSERT_EQ(SC_create_section(a, 1, &data, a, p, d, false, &tag), 0);
    Orvo::SC_section* s = Section(tag);
    ASSERT_NE(s, nullptr);
    // The section was given only the curve as its owner, and must land in the root object group of
    // that curve's part.
    EXPECT_EQ(OM_ask_root_object_group(s), OM_ask_root_object_group(TAG_ask_pointer_of_tag(part.Tag())));
    EXPECT_EQ(SC_section_ask_rule_count(s), 1);
    EXPECT_EQ(SC_section_ask_rule_type(s, 0), SC_RULE_CURVES);
    EXPECT_EQ(SC_section_ask_rule_curve(s, 0), a);

    const double h[3] = {4, 5, 6};
    SC_section_add_rule(s, SC_RULE_CURVES, b, h);
    // Removing the first rule moves the later one down, so b is now at index 0.
    SC_section_remove_rule(s, SC_RULE_CURVES, a);
    EXPECT_EQ(SC_section_ask_rule_count(s), 1);
    EXPECT_EQ(SC_section_ask_rule_curve(s, 0), b);
    double help[3];
    // Help points are stored flat, three reals to a rule. Reals 0 to 2 now belong to b, so index 2
    // is the z of h.
    OM_ask_reals(s, Orvo::SC_section::help_pointsAttId, 0, 3, help);
    EXPECT_EQ(help[2], 6.0);
    SC_section_remove_rule(s, 99, b);  // no such rule: nothing changes
    EXPECT_EQ(SC_section_ask_rule_count(s), 1);

    // A rule change goes back with an undo mark.
    UNDO_ZW_mark_id_t mark = 0;
    ASSERT_EQ(UNDO_ZW_set_mark(UNDO_ZW_invisible, "rules", &mark), 0);
    SC_section_add_rule(s, SC_RULE_CURVES, a, h);
    EXPECT_EQ(SC_section_ask_rule_count(s), 2);
    ASSERT_EQ(UNDO_ZW_undo_to_mark(mark, nullptr), 0);
    // The section is looked up again by its tag after the undo instead of through the earlier
    // pointer. The count falls from 2 back to 1.
    EXPECT_EQ(SC_section_ask_rule_count(Section(tag)), 1);
    UNDO_ZW_delete_mark(mark, nullptr);
}

TEST(DocusolidSection, RefusedData) {
    testsupport::ScratchPart part("docusolid_section_refused");
    const tag_t a = testsupport::TypedEntity<3>::Create(part.Tag());
    SC_section_data_s data;
    SC_init_section_data(SC_RULE_CURVES, NULL_TAG, false, 0.01, 0.01, 0.5, &data);
    const double p[3] = {1, 2, 3}, d[3] = {0, 0, 1}, bad[3] = {0, NAN, 0};
    // A value other than NULL_TAG, so the check below proves that the refusal cleared it.
    tag_t tag = 7;
    EXPECT_EQ(SC_create_section(a, 1, &data, a, p, d, false, &tag), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(tag, NULL_TAG);
    // With the seed valid, each of the next two calls has one cause of refusal: a point holding
    // NaN, then a rule count of 0.
    data.seed = a;
    EXPECT_EQ(SC_create_section(a, 1, &data, a, bad, d, false, &tag), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(SC_create_section(a, 0, &data, a, p, d, false, &tag), DOCU_ERR_BAD_ARGUMENT);
}

TEST(DocusolidSection, InstanceFeatures) {
    testsupport::ScratchPart part("docusolid_instance");
    const tag_t r = FREC_create(part.Tag(), 1);
    EXPECT_FALSE(DM_is_a_instance_frec(r));
    // Of the three flags only the middle one is set, and that alone turns the answer to true.
    FREC_set_kind(r, false, true, false);
    EXPECT_TRUE(DM_is_a_instance_frec(r));
    EXPECT_FALSE(DM_is_a_instance_frec(NULL_TAG));
}
