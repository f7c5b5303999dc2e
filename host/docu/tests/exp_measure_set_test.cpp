// The measurement rule set: names of a part's scalars, one name per scalar and one
// scalar per name, per part, following undo marks.
#include <gtest/gtest.h>

#include "bedrock/om_undo.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "testsupport/part.h"

TEST(MeasurementSet, OneNamePerScalarAndOneScalarPerNamePerPart) {
    testsupport::ScratchPart part("measure_set.prt");
    testsupport::ScratchPart other("measure_set_other.prt");
    // Any objects of the parts stand for the scalars here.
    const tag_t a = EXP_create_exp_tag(part.Tag(), "a = 1");
    const tag_t b = EXP_create_exp_tag(part.Tag(), "b = 2");
    const tag_t c = EXP_create_exp_tag(other.Tag(), "c = 3");

    EXP__insert_into_measurement_kq_set(a, a, "distance1");
    EXP__insert_into_measurement_kq_set(c, c, "distance1");  // the other part's set
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), "distance1"), a);
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(other.Tag(), "distance1"), c);

    // A new name replaces the scalar's old one; a taken name passes to the newcomer.
    EXP__insert_into_measurement_kq_set(a, a, "distance2");
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), "distance1"), NULL_TAG);
    EXP__insert_into_measurement_kq_set(b, b, "distance2");
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), "distance2"), b);
    EXPECT_EQ(EXP__ask_measurement_kq_set_size(part.Tag()), 1);
    EXP__insert_into_measurement_kq_set(a, a, "");  // no name: not entered
    EXP__delete_from_measurement_kq_set(b, b);
    EXP__delete_from_measurement_kq_set(b, b);  // not in the set: nothing happens
    EXPECT_EQ(EXP__ask_measurement_kq_set_size(part.Tag()), 0);
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), nullptr), NULL_TAG);

    // Closing a part drops its set; the other part keeps its own.
    PART_close(part.Tag());
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(other.Tag(), "distance1"), c);
}

TEST(MeasurementSet, RollingBackAMarkRestoresTheEntriesOfThatTime) {
    testsupport::ScratchPart part("measure_set_undo.prt");
    const tag_t a = EXP_create_exp_tag(part.Tag(), "a = 1");
    const tag_t b = EXP_create_exp_tag(part.Tag(), "b = 2");
    EXP__insert_into_measurement_kq_set(a, a, "length1");

    OM_undo_mark_t outer = OM_set_undo_mark();
    EXP__insert_into_measurement_kq_set(b, b, "length1");  // takes a's name
    OM_undo_mark_t inner = OM_set_undo_mark();
    EXP__insert_into_measurement_kq_set(a, a, "angle1");
    EXP__delete_from_measurement_kq_set(b, b);
    OM_rollback_to_mark(inner);
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), "length1"), b);
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), "angle1"), NULL_TAG);

    // A discarded inner mark folds into the outer one, which still undoes it.
    inner = OM_set_undo_mark();
    EXP__insert_into_measurement_kq_set(a, a, "angle1");
    OM_discard_undo_mark(inner);
    OM_rollback_to_mark(outer);
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), "length1"), a);
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), "angle1"), NULL_TAG);
    EXPECT_EQ(EXP__ask_measurement_kq_set_size(part.Tag()), 1);
}
