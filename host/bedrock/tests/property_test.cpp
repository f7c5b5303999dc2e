// Property values, enumerations, lists and the base owner; names compared ignoring case.
#include <gtest/gtest.h>

#include <memory>

#include "bedrock/om.h"
#include "bedrock/property.h"
#include "testsupport/errors.h"

using namespace Orvo::Property;
using testsupport::CodeOf;

namespace {

// Checks typed property values, enumerations built from a comma-separated list, a list that owns
// its values by name, and case-insensitive comparison. Reading a value as a type it does not hold
// must raise kBadValueError, while a lookup of an unknown name returns null.
TEST(Property, ValuesAreReadOnlyAsTheirOwnType) {
    const double p[3] = {1, 2, 3};
    Point point;
    point.SetValue(p);
    double out[3];
    point.GetPoint(out);
    EXPECT_EQ(out[2], 3.0);
    EXPECT_EQ(CodeOf([&] { point.GetVector(out); }), Orvo::OM::kBadValueError);
    Double d(2.5);
    EXPECT_EQ(d.GetDouble(), 2.5);
    EXPECT_EQ(CodeOf([&] { d.GetInteger(); }), Orvo::OM::kBadValueError);
    Tag t;
    t.SetTag(42);
    EXPECT_EQ(t.GetTag(), 42u);
    Subobject s;
    s.SetClassName("Expression");
    EXPECT_STREQ(s.GetClassName(), "Expression");
    EXPECT_EQ(s.GetSubobject(), nullptr);
    String text("abc");
    EXPECT_STREQ(text.GetString(), "abc");
}

TEST(Property, EnumerationsFromACommaSeparatedList) {
    std::unique_ptr<Enum::StringVector> names(Enum::CreateStringVector("DontUpdate,WithinModeling,AfterModeling"));
    ASSERT_EQ(names->size(), 3u);
    EXPECT_EQ((*names)[2], "AfterModeling");
    const int values[] = {0, 1, 2};
    // Names and numbers are paired by position, so index 1 makes WithinModeling 1. No length is
    // passed, so the array needs a number for each name.
    std::unique_ptr<Enum::EnumMap> map(Enum::CreateEnumMap(names.get(), values));
    Enum e(names.get(), map.get(), 1);
    EXPECT_STREQ(e.GetName(), "WithinModeling");
    e.SetValue("aftermodeling");
    EXPECT_EQ(e.GetEnum(), 2);
    EXPECT_EQ(e.GetInteger(), 2);  // an enumeration reads as an integer too
    EXPECT_EQ(CodeOf([&] { e.SetValue("Never"); }), Orvo::OM::kBadValueError);
    // The rejected name leaves the earlier value, 2, in place.
    EXPECT_EQ(e.GetEnum(), 2);
    std::unique_ptr<Enum::StringVector> none(Enum::CreateStringVector(""));
    EXPECT_TRUE(none->empty());
}

TEST(Property, ListsOwnTheirValuesByName) {
    List list;
    list.SetValue("Radius", new Double(1.0));
    list.SetValue("Flip", new Logical(true));
    // The second Radius takes over the first one's slot: the count stays 2 and index 0 is still
    // Radius.
    list.SetValue("Radius", new Double(2.0));  // replaces
    EXPECT_EQ(list.Count(), 2);
    EXPECT_STREQ(list.Name(0), "Radius");
    EXPECT_EQ(list.GetProperty("Radius")->GetDouble(), 2.0);
    EXPECT_EQ(list.GetProperty("Missing"), nullptr);
    // The base owner knows no property.
    Owner owner;
    EXPECT_EQ(owner.GetProperty(nullptr, "Radius"), nullptr);
    // An unknown name is reported through the return code here, not by an exception.
    EXPECT_EQ(owner.SetProperty(nullptr, "Radius", list.GetProperty("Radius")), PROPERTY_ERR_UNKNOWN);
    owner.GetProperties(nullptr, &list);
    EXPECT_EQ(list.Count(), 2);
}

TEST(Property, NamesCompareIgnoringCase) {
    struct Case {
        const char *a, *b;
        int sign;
    };
    // Null compares equal to an empty string and before any text. Ab sorts after a because the
    // first letters match and it is longer.
    const Case cases[] = {{"StartAngle", "startangle", 0},
                          {"start_angle", "START_ANGLE", 0},
                          {"a", "B", -1},
                          {"Ab", "a", 1},
                          {nullptr, "", 0},
                          {"x", nullptr, 1}};
    for (const Case& c : cases) {
        int r = STR_compare_i(c.a, c.b);
        // Only the sign counts, so r is reduced to -1, 0 or 1; for example, -5 gives 0 - 1 = -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << (c.a ? c.a : "null") << " " << (c.b ? c.b : "null");
    }
}

}  // namespace
