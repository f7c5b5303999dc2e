// The orientation-matrix link of entities and the matrix's rows, read through the
// real-data record that the matrix class holds in an attribute; records that an
// attribute mirrors keep their fixed length.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "bedrock/om_persist.h"
#include "bedrock/om_undo.h"
#include "docu/errors.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/update.h"
#include "test_family.h"
#include "testsupport/errors.h"
#include "testsupport/paths.h"

using namespace TestFamily;
using testsupport::CodeOf;
using testsupport::TempPath;
namespace OM = Orvo::OM;

namespace {

// Exercises matrix entities through a stand-alone class that keeps six reals, the X and Y rows, in
// one attribute that also answers as the entity's real-data record. Static registration ties the
// class to its id, and the fixture then maps the matrix entity type to it and makes a fresh part
// with one plain entity. From there the tests write values through the attribute, read them back
// through the record calls, and follow the entity's link to its matrix through setting, refusal,
// undo, reload and replacement.
int TestMatrixClassId = 0;

// A matrix entity as the library's own holds its values: X then Y in an attribute
// that mirrors the real-data record.
class TestMatrix : public Orvo::RM_entity {
public:
    static int& ThisClassId;
    static inline OM::AttributeId elemsAttId;
    double m_elems[6];

protected:
    friend struct Orvo::Docu::ClassAccess;
    TestMatrix(int classId, void* omData) : Orvo::RM_entity(classId, omData) {}
};
// A reference to the same int that the registrant and the attribute entry are given, so the class
// and its registration cannot hold different ids.
int& TestMatrix::ThisClassId = TestMatrixClassId;

OM::ClassAttributeStruct MatrixAttributes() {
    OM::ClassAttributeStruct a = Orvo::Docu::AttributeEntry(&TestMatrixClassId, &TestMatrix::elemsAttId, "elems", 102,
                                                            OM_FIELD_OFFSET(TestMatrix, m_elems), OM::kTypeDouble, 0,
                                                            6);
    // Ties the attribute to the real-data record code: the rm calls with this code then reach
    // m_elems, and the record has the attribute's fixed length of six.
    a.legacyFieldCode = RM_REAL_DATA_CODE;
    return a;
}
// Keep this array above the registrant: objects in one source file are initialized in the order
// they are declared, so the entry is filled in before g_matrix is constructed with it.
OM::ClassAttributeStruct g_matrixAtts[] = {MatrixAttributes()};
const char* const kSchemaNames[] = {"TestMatrix", "Test::Matrix"};
OM::ClassRegistrant g_matrix("Test::TestMatrix", 0, nullptr, &TestMatrixClassId, 101, 0, 1, g_matrixAtts,
                             "Orvo::RM_entity", "Test::Matrix", 2, kSchemaNames, 1,
                             Orvo::Docu::ClassAccess::Create<TestMatrix>, Orvo::Docu::ClassAccess::Size<TestMatrix>,
                             nullptr, nullptr);

class EsMatrix : public ::testing::Test {
protected:
    void SetUp() override {
        SO_init_modules();
        Init();
        RM_set_type_class_mapping(ES_MATRIX_TYPE, 0, TestMatrixClassId);
        UPDATE_clear_log();
        path = TempPath("es_matrix.prt");
        part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
        CONTEXT_set_work_part(part);
        entity = CreatePlain(part, 1.0);
    }
    void TearDown() override {
        UPDATE_clear_log();
        // Closes whatever is loaded, not just `part`: one test also leaves a second part open and
        // holds its reopened part in a local tag.
        for (tag_t p : PART_ask_loaded_parts()) PART_close(p);
        std::remove(path.c_str());
    }
    // Takes X then Y, six reals, and writes them from attribute element 0, without going through
    // the record calls under test.
    tag_t NewMatrix(tag_t inPart, const double xy[6]) {
        tag_t m = RM_init_entity(OM_create_object(TestMatrixClassId), inPart);
        OM_set_reals(TAG_ask_pointer_of_tag(m), TestMatrix::elemsAttId, 0, 6, xy);
        return m;
    }
    std::string path;
    tag_t part = 0, entity = 0;
};

TEST_F(EsMatrix, RecordsHeldByAnAttributeAreReadAndWrittenInPlace) {
    const double xy[6] = {1, 0, 0, 0, 1, 0};
    tag_t m = NewMatrix(part, xy);
    EXPECT_EQ(rm503(m, RM_REAL_DATA_CODE), 6);
    double y[3];
    // Record items count from 1: start 4 with count 3 reads items 4 to 6, the Y row (0, 1, 0), so
    // y[1] is 1.
    rm403(m, RM_REAL_DATA_CODE, 4, 3, y);
    EXPECT_EQ(y[1], 1.0);
    const double z[3] = {0, 0, 1};
    rm413(m, RM_REAL_DATA_CODE, 4, 3, z);
    // The write covered items 4 to 6, and attribute elements count from 0, so z[2] lands in
    // element 5.
    EXPECT_EQ(OM_ask_real_elem(TAG_ask_pointer_of_tag(m), TestMatrix::elemsAttId, 5), 1.0);
    struct Refusal {
        const char* what;
        int code;
        std::function<void()> call;
    };
    int ints[1];
    // Starting at 5, three items would end at 7, one past the six held. The other calls ask for
    // the wrong type or would change the fixed length.
    const Refusal refusals[] = {
        {"read beyond", DOCU_ERR_RECORD_RANGE, [&] { rm403(m, RM_REAL_DATA_CODE, 5, 3, y); }},
        {"read as ints", DOCU_ERR_RECORD_KIND, [&] { rm402(m, RM_REAL_DATA_CODE, 1, 1, ints); }},
        {"append", DOCU_ERR_RECORD_KIND, [&] { rm203(m, RM_REAL_DATA_CODE, 3, z); }},
        {"delete", DOCU_ERR_RECORD_KIND, [&] { rm221(m, RM_REAL_DATA_CODE); }},
        {"delete items", DOCU_ERR_RECORD_KIND, [&] { rm222(m, RM_REAL_DATA_CODE, 1, 1); }},
    };
    for (const Refusal& r : refusals) EXPECT_EQ(CodeOf(r.call), r.code) << r.what;
    EXPECT_EQ(rm503(m, RM_REAL_DATA_CODE), 6);
    // Other codes are ordinary records of the matrix entity.
    rm203(m, RM_REAL_DATA_CODE + 1, 1, z);
    EXPECT_EQ(rm503(m, RM_REAL_DATA_CODE + 1), 1);
}

TEST_F(EsMatrix, AnEntitysMatrixGivesItsThreeRows) {
    double v[9];
    ES_ask_matrix_values_of_entity(entity, v);  // none yet: the identity
    EXPECT_EQ(std::vector<double>(v, v + 9), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    const double xy[6] = {0, 1, 0, 0, 0, 1};
    tag_t m = NewMatrix(part, xy);
    ES_set_matrix_of_entity(entity, m);
    EXPECT_EQ(ES_ask_matrix_tag_of_entity(entity), m);
    EXPECT_TRUE(RM_ask_modified_state(entity));
    ES_ask_matrix_values_of_entity(entity, v);
    // The third row is not stored but is the cross product of the first two: (0, 1, 0) x (0, 0, 1)
    // = (1, 0, 0).
    EXPECT_EQ(std::vector<double>(v, v + 9), (std::vector<double>{0, 1, 0, 0, 0, 1, 1, 0, 0}));
    tag_t asked = NULL_TAG;
    double both[9];
    ES__ask_elems_of_matrix(entity, &asked, both);
    EXPECT_EQ(asked, m);
    EXPECT_EQ(std::vector<double>(both, both + 9), std::vector<double>(v, v + 9));
    // The link is no link of the matrix's own: a matrix checker counts none.
    int held = -1, towards = -1;
    rm517(m, &held, &towards, nullptr);
    EXPECT_EQ(held + towards, 0);

    // Refusals change nothing.
    const double other[6] = {1, 0, 0, 0, 1, 0};
    tag_t part2 = PART_create_part(TempPath("es_matrix_2.prt").c_str(), PART_UNITS_MM, nullptr);
    // The right class but in another part, so it is refused as a bad argument, whereas the plain
    // entity fails on its class.
    tag_t foreign = NewMatrix(part2, other);
    tag_t plain = CreatePlain(part, 2.0);
    EXPECT_EQ(CodeOf([&] { ES_set_matrix_of_entity(entity, plain); }), DOCU_ERR_WRONG_CLASS);
    EXPECT_EQ(CodeOf([&] { ES_set_matrix_of_entity(entity, foreign); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(CodeOf([&] { ES_set_matrix_of_entity(m, m); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(ES_ask_matrix_tag_of_entity(entity), m);

    // Undone with its mark; saved and loaded with the part.
    OM_undo_mark_t mark = OM_set_undo_mark();
    ES_set_matrix_of_entity(entity, NULL_TAG);
    EXPECT_EQ(ES_ask_matrix_tag_of_entity(entity), NULL_TAG);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(ES_ask_matrix_tag_of_entity(entity), m);
    PART_save(part, nullptr);
    PART_close(part);
    tag_t loaded = PART_open(path.c_str());
    tag_t again = NULL_TAG;
    // Closing the part ended the use of the old tags, so the entity is searched for among the
    // loaded part's objects. Only one value entity was given a matrix, which makes the match
    // unique.
    for (tag_t t = OM_cycle_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(loaded)), 0); t;
         t = OM_cycle_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(loaded)), t))
        if (RM_is_entity(t) && RM_ask_entity_type(t) == kValueType && ES_ask_matrix_tag_of_entity(t) != NULL_TAG)
            again = t;
    ASSERT_NE(again, NULL_TAG);
    ES_ask_matrix_values_of_entity(again, v);
    // Tells the loaded matrix from the identity given for a missing link, where v[6] would be 0.
    EXPECT_EQ(v[6], 1.0);
}

TEST_F(EsMatrix, ReplacingLogsTheFormerMatrixOnlyWhenNothingUsesIt) {
    const double xy[6] = {1, 0, 0, 0, 1, 0};
    tag_t shared = NewMatrix(part, xy), own = NewMatrix(part, xy), next = NewMatrix(part, xy);
    tag_t other = CreatePlain(part, 2.0);
    // With false as the last argument the link is set without marking the entity modified, unlike
    // ES_set_matrix_of_entity.
    ES__set_matrix_of_entity(entity, shared, false);
    EXPECT_FALSE(RM_ask_modified_state(entity));
    ES__set_matrix_of_entity(other, shared, false);
    ES_replace_matrix_of_entity(entity, own);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(shared));  // other still uses it
    ES_replace_matrix_of_entity(entity, next);
    // Only `entity` used this matrix, so replacing it leaves no user and the matrix is logged for
    // deletion.
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(own));
    EXPECT_EQ(ES_ask_matrix_tag_of_entity(entity), next);
}

}  // namespace
