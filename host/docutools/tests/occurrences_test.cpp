// Kernel tags of entity occurrences: an occurrence in an assembly answers
// the kernel entity of its prototype.
#include "docutools/docutools.h"

#include "docu/exp.h"
#include "docu/part.h"
#include "instances/occ.h"
#include "testsupport/occurrences.h"
#include "testsupport/paths.h"
#include "tvkernel/tvkernel.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::TempPath;

namespace {

TEST(PxOccurrences, AnEntityOccurrenceAnswersItsPrototypesKernelEntity) {
    const tag_t assy = PART_create_part(TempPath("pxassy.prt").c_str(), PART_UNITS_MM, nullptr);
    const tag_t leaf = PART_create_part(TempPath("pxleaf.prt").c_str(), PART_UNITS_MM, nullptr);
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t leaf_occ = testsupport::PlaceInAssembly(assy, leaf, identity, "LEAF");

    // Any entity of the leaf part stands for a solid body here.
    const tag_t entity = EXP_create_exp_tag(leaf, "w = 1");
    TK_AXIS2_sf_s b{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    int block = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(1, 1, 1, &b, &block), TK_ERROR_no_errors);
    PX_set_ptag_of_zw_eid(entity, block);
    const tag_t occ = OCC_establish_occurrence(leaf_occ, entity);
    ASSERT_TRUE(OCC_is_entity_occurrence(occ));

    EXPECT_EQ(es7010_occ(&occ), block);
    EXPECT_EQ(es7010_occ(&entity), block);
    EXPECT_EQ(es7010(&occ), 0);  // the plain query knows no occurrences
    EXPECT_EQ(es7010_occ(nullptr), 0);
    // A part occurrence is no entity occurrence: no kernel entity.
    EXPECT_EQ(es7010_occ(&leaf_occ), 0);

    PX_forget_zw_eid(entity);
    EXPECT_EQ(es7010_occ(&occ), 0);
    TK_ENTITY_delete(1, &block);
    PART_close(assy);
    PART_close(leaf);
}

}  // namespace
