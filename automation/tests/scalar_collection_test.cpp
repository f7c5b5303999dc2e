// "ScalarCollection" found by class name: it makes expression scalars, and a
// refused expression gives its code and leaves nothing behind.
#include <gtest/gtest.h>

#include "automation/scalar_collection.h"
#include "docu/exp.h"
#include "scalars/scalar.h"
#include "testsupport/part.h"

using namespace Orvo::SCRIPTOR;

// Gets the collection through the class registry and creates scalars through its interface. An
// expression of the same part gives a scalar that keeps the expression, its value 0.25 and
// dimensionality 1. One from a second part is refused.
TEST(ScalarCollection, CreatesExpressionScalarsFoundByClassName)
{
    SO_init_modules();
    SCALAR_init_module();
    testsupport::ScratchPart part("scalar_collection.prt");
    auto* collection = static_cast<ScalarCollection_Interface*>(ClassInitializer::GetJournalledInterface("ScalarCollection"));
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->GetInterfaceConstant(), kScalarCollectionInterfaceConstant);

    tag_t exp = EXP_create_exp_tag(part.Tag(), "u = 0.25");
    tag_t scalar = NULL_TAG;
    EXPECT_EQ(collection->CreateScalarExpression(part.Tag(), exp, 1, SO_update_within_modeling, &scalar), 0);
    EXPECT_EQ(SCALAR_ask_exp(scalar), exp);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(scalar), 0.25);
    EXPECT_EQ(SCALAR_ask_dimensionality(scalar), 1);

    testsupport::ScratchPart other("scalar_collection_other.prt");
    tag_t foreign = EXP_create_exp_tag(other.Tag(), "f = 1");
    // Counted after the foreign expression exists, so the comparison below covers the refused
    // creation alone.
    std::size_t before = OM_ask_object_count();
    EXPECT_EQ(collection->CreateScalarExpression(part.Tag(), foreign, 0, SO_update_within_modeling, &scalar),
              SCALAR_ERR_INTERPART_EXP);
    // The variable still held the first scalar's tag, so null shows that the refusal cleared it.
    EXPECT_EQ(scalar, NULL_TAG);
    EXPECT_EQ(OM_ask_object_count(), before);
}
