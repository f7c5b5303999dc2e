// Registration tables of generated classes seen from a test (uses GoogleTest):
// a row per class (name, number, flags, superclass, schema, former names) and an
// attribute table per class in field order, checked against what the object
// manager registered. These values are the stored part format.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "bedrock/om.h"
#include "bedrock/om_describe.h"

namespace testsupport {

struct ClassRow {
    const int* classId;
    const char* name;
    unsigned number;
    unsigned flags;
    const char* superclass;
    const char* schema;
    unsigned version;
    int schemaNames;
    std::vector<const char*> formerNames;
    int attributes;
};

// A class of a schema of the library: its one former name is its name without
// "Orvo::", and the schema has two names.
inline ClassRow LibraryClassRow(const char* schema, unsigned version, const int* classId, const char* name,
                                unsigned number, unsigned flags, const char* superclass, int attributes) {
    return {classId, name, number, flags, superclass, schema, version, 2, {name + 6}, attributes};
}

// The rows of one library schema, written Row(classId, name, number, superclass,
// flags, attributes) with `constexpr LibrarySchema Row{schema, version};`.
struct LibrarySchema {
    const char* schema;
    unsigned version;
    ClassRow operator()(const int* classId, const char* name, unsigned number, const char* superclass, unsigned flags,
                        int attributes) const {
        return LibraryClassRow(schema, version, classId, name, number, flags, superclass, attributes);
    }
};

// Codes of attribute rows, for `using namespace testsupport::attribute_codes;`:
// the types, the flag words that recur in the schemas, and the element count of
// a variable array.
namespace attribute_codes {
inline constexpr unsigned kLogical = 0, kInt = 3, kSub = 4, kDouble = 6, kTag = 9, kString = 13;
inline constexpr unsigned kRef = 0x2204000, kRole = 0x3204000, kPoint = 0x204000, kGeom = 0x40604000;
inline constexpr unsigned kVariable = 0xFFFF;
}  // namespace attribute_codes

struct AttributeRow {
    const char* name;
    unsigned number;
    unsigned type;
    unsigned flags;
    unsigned elementCount;
    bool optional;
};

using AttributeTable = std::pair<const int*, std::vector<AttributeRow>>;

inline void ExpectClassRow(const ClassRow& row) {
    SCOPED_TRACE(row.name);
    const int id = *row.classId;
    ASSERT_GT(id, 0);
    EXPECT_STREQ(OM_ask_class_name(id), row.name);
    EXPECT_EQ(OM_lookup_class(row.name), id);
    EXPECT_EQ(OM_ask_class_number(id), row.number);
    EXPECT_EQ(OM_ask_class_flags(id), row.flags);
    EXPECT_STREQ(OM_ask_superclass_name(id), row.superclass);
    unsigned version = 99;
    int names = -1;
    EXPECT_STREQ(OM_ask_class_schema(id, &version, &names), row.schema);
    EXPECT_EQ(version, row.version);
    EXPECT_EQ(names, row.schemaNames);
    ASSERT_EQ(OM_ask_class_former_name_count(id), static_cast<int>(row.formerNames.size()));
    for (std::size_t i = 0; i < row.formerNames.size(); ++i)
        EXPECT_STREQ(OM_ask_class_former_name(id, static_cast<int>(i)), row.formerNames[i]);
    EXPECT_EQ(OM_ask_class_attribute_count(id), row.attributes);
    // Abstract classes register no size callback; concrete ones always do.
    EXPECT_EQ(OM_ask_class_has_size_callback(id), (row.flags & 0x1) == 0);
}

inline void ExpectAttributeTable(const AttributeTable& table) {
    const auto& [classId, rows] = table;
    SCOPED_TRACE(OM_ask_class_name(*classId));
    ASSERT_EQ(OM_ask_class_attribute_count(*classId), static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const AttributeRow& want = rows[i];
        OM_attribute_info_s info{};
        ASSERT_TRUE(OM_ask_attribute_info(OM_ask_class_attribute(*classId, static_cast<int>(i)), &info)) << want.name;
        EXPECT_STREQ(info.name, want.name);
        EXPECT_EQ(info.number, want.number) << want.name;
        EXPECT_EQ(info.type, want.type) << want.name;
        EXPECT_EQ(info.flags, want.flags) << want.name;
        EXPECT_EQ(info.elementCount, want.elementCount) << want.name;
        EXPECT_EQ(info.optional, want.optional) << want.name;
        EXPECT_EQ(info.fieldOffset == 0xFFFFFFFFu, want.optional) << want.name;
    }
}

}  // namespace testsupport
