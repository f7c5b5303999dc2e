// The registry of interface objects by class name, and the host's
// "ExpressionCollection" found through it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "docu/exp.h"
#include "docu/part.h"
#include "scriptor/expression_collection.h"
#include "scriptor/interfaces.h"

namespace {

using Orvo::SCRIPTOR::ClassInitializer;
using Orvo::SCRIPTOR::IJAInterface;

struct Probe : IJAInterface {
    int id;
    explicit Probe(int i) : id(i) {}
};

int IdOf(IJAInterface* i) { return i ? static_cast<Probe*>(i)->id : 0; }

TEST(ScriptorRegistry, ObjectsAreFoundByClassNameWhileRegistered) {
    Probe j1(1), u1(2), j2(3), u2(4);
    EXPECT_EQ(ClassInitializer::GetJournalledInterface("TestCollection"), nullptr);
    {
        ClassInitializer first("TestCollection", &j1, &u1);
        EXPECT_EQ(IdOf(ClassInitializer::GetJournalledInterface("TestCollection")), 1);
        EXPECT_EQ(IdOf(ClassInitializer::GetUnjournalledInterface("TestCollection")), 2);
        {
            // A later registration of the name answers while it lives.
            auto second = std::make_unique<ClassInitializer>("TestCollection", &j2, &u2);
            EXPECT_EQ(IdOf(ClassInitializer::GetJournalledInterface("TestCollection")), 3);
            EXPECT_EQ(IdOf(ClassInitializer::GetUnjournalledInterface("TestCollection")), 4);
        }
        EXPECT_EQ(IdOf(ClassInitializer::GetJournalledInterface("TestCollection")), 1);
        EXPECT_EQ(ClassInitializer::GetJournalledInterface("Other"), nullptr);
        EXPECT_EQ(ClassInitializer::GetJournalledInterface(nullptr), nullptr);
    }
    EXPECT_EQ(ClassInitializer::GetJournalledInterface("TestCollection"), nullptr);
}

TEST(ScriptorExpressions, TheHostsExpressionCollectionCreatesSystemExpressions) {
    using Orvo::SCRIPTOR::ExpressionCollection_Interface;
    auto* journalled = static_cast<ExpressionCollection_Interface*>(
        ClassInitializer::GetJournalledInterface("ExpressionCollection"));
    auto* plain = static_cast<ExpressionCollection_Interface*>(
        ClassInitializer::GetUnjournalledInterface("ExpressionCollection"));
    ASSERT_NE(journalled, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(journalled->GetInterfaceConstant(), Orvo::SCRIPTOR::kExpressionCollectionInterfaceConstant);

    tag_t part = NULL_TAG;
    PART_create_part("scriptor_expressions.prt", PART_UNITS_MM, &part);
    tag_t exp = NULL_TAG;
    ASSERT_EQ(journalled->CreateSystemExpression(part, "0.250000", &exp), 0);
    ASSERT_NE(exp, NULL_TAG);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(exp), 0.25);
    EXPECT_FALSE(std::string(EXP_ask_name_of_exp_tag(exp)).empty());
    EXPECT_EQ(EXP_ask_part_of_exp_tag(exp), part);

    // A formula that names nothing of the part fails with its code and makes nothing.
    tag_t bad = 99;
    EXPECT_NE(plain->CreateSystemExpression(part, "nosuchname * 2", &bad), 0);
    EXPECT_EQ(bad, NULL_TAG);
    EXPECT_NE(plain->CreateSystemExpression(part, "1", nullptr), 0);
    PART_close(part);
}

}  // namespace
