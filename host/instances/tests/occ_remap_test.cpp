// An entity occurrence of a subassembly's own tree remapped under the
// subassembly's occurrence in a higher assembly.
#include <gtest/gtest.h>

#include "docu/exp.h"
#include "docu/part.h"
#include "instances/occ.h"
#include "instances/occ_remap.h"
#include "testsupport/assembly.h"

namespace {

class OccRemap : public ::testing::Test {
protected:
    void SetUp() override { assy.Build("occ_remap"); }
    void TearDown() override { assy.Close(); }
    testsupport::ThreeLevelAssembly assy;
};

// An object of L1 seen in S1's own tree maps to its occurrence under A's S1,
// the same under the other placement; objects of another tree, prototypes and
// paths that leave the tree map to nothing.
TEST_F(OccRemap, IntoTheWorkOccurrence) {
    const tag_t object = EXP_create_exp_tag(assy.l1, "depth = 3");
    const tag_t ownRoot = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(assy.s1));
    const tag_t l1InOwnTree = OCC_find_child_part_occ_of_instance(ownRoot, assy.l1InS1);
    ASSERT_NE(l1InOwnTree, NULL_TAG);
    const tag_t seen = OCC_establish_occurrence(l1InOwnTree, object);

    const tag_t remapped = OCC_remap_occurrence(assy.s1Occ, ownRoot, seen);
    ASSERT_NE(remapped, NULL_TAG);
    EXPECT_EQ(OCC_ask_part_occurrence(remapped), assy.l1Occ);
    EXPECT_EQ(OCC_ask_prototype_of_occ(remapped), object);
    EXPECT_EQ(OCC_remap_occurrence(assy.s1Occ, ownRoot, seen), remapped);

    EXPECT_EQ(OCC_remap_occurrence(assy.s1Occ, assy.root, seen), NULL_TAG);  // not of A's tree
    EXPECT_EQ(OCC_remap_occurrence(assy.s1Occ, ownRoot, object), NULL_TAG);  // no occurrence
    EXPECT_EQ(OCC_remap_occurrence(NULL_TAG, ownRoot, seen), NULL_TAG);
    EXPECT_EQ(OCC_remap_occurrence(assy.s2Occ, ownRoot, seen), NULL_TAG);  // S2 holds no L1
}

}  // namespace
