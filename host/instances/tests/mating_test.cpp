// Mating conditions and reference sets: what interpart updates read of them, and
// that they come back with their part.
#include "instances/mating.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bedrock/memory.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "testsupport/entities.h"
#include "testsupport/paths.h"

namespace {

using Thing = testsupport::TypedEntity<908>;

// One constraint in three is left active, so the same query, run before saving and after
// reopening, shows whether both kinds of suppression are honoured and stored.
TEST(Mating, ConstraintDataAndReferenceSetsComeBackWithThePart) {
    const std::string sourcePath = testsupport::TempPath("mating_source.prt");
    const std::string partPath = testsupport::TempPath("mating_part.prt");
    const tag_t source = PART_create_part(sourcePath.c_str(), PART_UNITS_MM, nullptr);
    tag_t part = PART_create_part(partPath.c_str(), PART_UNITS_MM, nullptr);
    const tag_t local = Thing::Create(part), foreign = Thing::Create(source);

    const tag_t condition = OCC_create_mating_condition(part, NULL_TAG);
    const tag_t live = OCC_add_mating_constraint(condition, {local}, {}, local, foreign);
    // Suppressed on its own, inside a condition that stays active.
    const tag_t off = OCC_add_mating_constraint(condition, {}, {}, foreign, NULL_TAG);
    OCC_set_mating_suppressed(off, true);
    // Here the condition is suppressed and its constraint is not, so leaving this constraint out
    // of the query depends on checking its owner too.
    const tag_t suppressed = OCC_create_mating_condition(part, NULL_TAG);
    OCC_add_mating_constraint(suppressed, {}, {}, foreign, foreign);
    OCC_set_mating_suppressed(suppressed, true);
    const tag_t bodies = OCC_create_ref_set(part, "BODIES");
    OCC_add_to_ref_set(bodies, local);
    // The defining entity is what makes this set smart; BODIES has none and is expected not to be.
    const tag_t linked = OCC_create_ref_set(part, "LINKED", foreign);
    OCC_add_to_ref_set(linked, local);

    std::vector<tag_t> constraints, objects;
    OCC_ask_mating_constraint_data_for_interpart_update(part, &constraints, &objects);
    EXPECT_EQ(constraints, std::vector<tag_t>{live});
    EXPECT_TRUE(objects.empty());  // everything is loaded
    int count = 0;
    tag_t* sets = nullptr;
    // The array is handed to the caller, who releases it with SM_free.
    ES_ask_ref_sets(local, &count, &sets);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(sets[0], bodies);
    SM_free(sets);
    EXPECT_EQ(OCC_find_ref_set_by_name(part, "LINKED"), linked);
    EXPECT_FALSE(OCC_ref_set_is_smart(bodies));
    EXPECT_EQ(OCC_ref_set_ask_defining_entity(linked), foreign);

    // Saved and opened again without the source: its objects are stubs to load.
    PART_save(part, nullptr);
    // Tags taken before this close are not used again: conditions, constraints and sets are looked
    // up afresh from the reopened part.
    PART_close(part);
    PART_close(source);
    part = PART_open(partPath.c_str());
    const std::vector<tag_t> conditions = OCC_ask_mcs_of_part(part);
    ASSERT_EQ(conditions.size(), 2u);
    // Only this vector held a result; objects was expected to be empty above.
    constraints.clear();
    OCC_ask_mating_constraint_data_for_interpart_update(part, &constraints, &objects);
    // A count of one means both suppressions came back, and it guards the index below.
    ASSERT_EQ(constraints.size(), 1u);
    tag_t referred[2];
    OCC_ask_constraint_referenced_objects(constraints[0], referred);
    // Slot 1 is the object from the source part, now the only one still to be loaded; the local
    // object in slot 0 came in with its part.
    EXPECT_EQ(objects, std::vector<tag_t>{referred[1]});
    EXPECT_TRUE(OM_is_stub(TAG_ask_pointer_of_tag(referred[1])));
    EXPECT_EQ(OCC_ask_from_instance_path(constraints[0]).size(), 1u);
    EXPECT_TRUE(OCC_ref_set_is_smart(OCC_find_ref_set_by_name(part, "LINKED")));
    EXPECT_TRUE(OCC_REG_ask_referenced_rogs_of_constraints(part).empty());
    PART_close(part);
    std::remove(partPath.c_str());
}

}  // namespace
