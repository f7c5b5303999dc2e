// Naming contexts: one per part and name, found again, made anew when their part
// is gone, refused for a tag of no part.
#include <gtest/gtest.h>

#include <string>

#include "docu/exp.h"
#include "docu/part.h"
#include "scriptor/naming.h"
#include "testsupport/errors.h"

namespace {

TEST(NamingContexts, OnePerPartAndNameFoundThroughAnyObjectOfThePart) {
    tag_t a = NULL_TAG, b = NULL_TAG;
    PART_create_part("naming_a.prt", PART_UNITS_MM, &a);
    PART_create_part("naming_b.prt", PART_UNITS_MM, &b);
    auto* points = SCRIPTOR_create_naming_context(a, ".Points");
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(PART_ask_part_of_object(OM_ask_object_tag(points)), a);
    EXPECT_STREQ(OM_ask_string(points, Orvo::SCRIPTOR::NamingContext::nameAttId), ".Points");
    // Any object of the part names the part.
    tag_t exp = EXP_create_system_exp_tag(a, "1");
    EXPECT_EQ(SCRIPTOR_create_naming_context(exp, ".Points"), points);
    EXPECT_NE(SCRIPTOR_create_naming_context(a, ".QVMatrices"), points);
    EXPECT_NE(SCRIPTOR_create_naming_context(b, ".Points"), points);

    // Closing the part takes its contexts; a new part gets its own.
    PART_close(a);
    PART_create_part("naming_a.prt", PART_UNITS_MM, &a);
    auto* again = SCRIPTOR_create_naming_context(a, ".Points");
    EXPECT_EQ(PART_ask_part_of_object(OM_ask_object_tag(again)), a);

    EXPECT_NE(testsupport::CodeOf([] { SCRIPTOR_create_naming_context(NULL_TAG, ".Points"); }), 0);
    EXPECT_NE(testsupport::CodeOf([&] { SCRIPTOR_create_naming_context(a, ""); }), 0);
    PART_close(a);
    PART_close(b);
}

}  // namespace
