// The attribute record of classic curves and points: an entity without it reads
// as all flags clear; one bit set makes the record; bit positions outside 0 to
// 11 and entities that are no curve or point are refused before anything
// changes; occurrences read their prototype's record and cannot write it.
#include <gtest/gtest.h>

#include <functional>

#include "core/es_apattr.h"
#include "core/es_geom_class.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "docu/errors.h"
#include "docu/rm.h"
#include "points/point.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"

using testsupport::OccurrenceIn;
using testsupport::RaisedText;

namespace {

// Gives each test its own scratch part holding one line and one point, neither with an attribute
// record yet. The tests change records through the ES_ calls and then look at them two ways: Count
// tells whether a record exists, Value what it holds. Both are needed because an absent record and
// a record of zero read the same value. googletest builds a fresh fixture for each test, so no
// record carries over from one test to the next.
class EsApattr : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::StartCurves(); }
    void SetUp() override {
        POINT_init_module();
        const double ends[6] = {0, 0, 0, 1, 0, 0}, at[3] = {1, 2, 3};
        ES_create_line_in_part(part.Tag(), ends, &line);
        ES_create_point_in_part(part.Tag(), at, &point);
    }
    int Count(tag_t entity) { return ES_count_APATTRecord(entity); }
    int Value(tag_t entity) {
        // Starts at -1, which no test expects, so a read that leaves its output unwritten cannot
        // pass for a clear record.
        int value = -1;
        ES_read_APATTRecord(entity, &value);
        return value;
    }
    // Built with the fixture object, before SetUp runs, so its tag is ready when the line and
    // point are created in it.
    testsupport::ScratchPart part{"es_apattr.prt"};
    tag_t line = NULL_TAG, point = NULL_TAG;
};

TEST_F(EsApattr, AbsentRecordReadsClearAndSettingABitMakesIt) {
    EXPECT_EQ(Count(line), 0);
    EXPECT_EQ(Value(line), 0);
    EXPECT_FALSE(ES_read_bit_state_of_APATTRecord(line, 3));

    ES_set_bit_APATTRecord(line, 3, true);
    EXPECT_EQ(Count(line), 1);
    // Bit n has the weight 1 << n, so bit 3 alone reads as 8.
    EXPECT_EQ(Value(line), 8);
    EXPECT_TRUE(ES_read_bit_state_of_APATTRecord(line, 3));
    // Bit 11 is the highest position accepted. The value goes from 8 to 2056, and clearing bit 3
    // must leave 2048, with the other bit untouched.
    ES_set_bit_APATTRecord(line, 11, true);
    ES_set_bit_APATTRecord(line, 3, false);
    EXPECT_EQ(Value(line), 1 << 11);

    // A write sets the whole value at once: 6 is binary 110, so bits 1 and 2 are set and bit 0 is
    // clear.
    ES_write_APATTRecord(point, 6);
    EXPECT_TRUE(ES_read_bit_state_of_APATTRecord(point, 1));
    EXPECT_TRUE(ES_read_bit_state_of_APATTRecord(point, 2));
    EXPECT_FALSE(ES_read_bit_state_of_APATTRecord(point, 0));

    ES_delete_APATTRecord(point);
    // The count separates a deleted record from one merely reset to 0, since the value reads 0
    // either way.
    EXPECT_EQ(Count(point), 0);
    EXPECT_EQ(Value(point), 0);
    ES_delete_APATTRecord(point);  // nothing left to delete
}

// Each row pairs a call with a part of the message it must raise. The row with both a null tag and
// bit 12 fixes the order of the checks: the entity is tested before the bit position.
TEST_F(EsApattr, BadBitsAndEntitiesAreRefusedBeforeAnythingChanges) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const tag_t matrix = testsupport::NewMatrix(part.Tag(), x, y);
    const struct {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"bit 12", [&] { ES_set_bit_APATTRecord(line, 12, true); }, "Invalid bit position for APATTRecord"},
        {"bit -1", [&] { ES_set_bit_APATTRecord(line, -1, true); }, "Invalid bit position for APATTRecord"},
        {"read bit 12", [&] { ES_read_bit_state_of_APATTRecord(line, 12); }, "Invalid bit position for APATTRecord"},
        {"read bit -1", [&] { ES_read_bit_state_of_APATTRecord(line, -1); }, "Invalid bit position for APATTRecord"},
        {"bit 12 of tag 0", [&] { ES_set_bit_APATTRecord(NULL_TAG, 12, true); }, "Object not supplied"},
        {"write tag 0", [&] { ES_write_APATTRecord(NULL_TAG, 1); }, "Object not supplied"},
        {"write a matrix", [&] { ES_write_APATTRecord(matrix, 1); }, "The object is not a curve or a point"},
        {"bit of a matrix", [&] { ES_set_bit_APATTRecord(matrix, 2, true); }, "The object is not a curve or a point"},
    };
    for (const auto& c : cases) {
        const std::string text = RaisedText(Orvo::Error::kInternalErrorCode, c.call);
        EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
        // The line never gets a record in this test, so a refused call that made even an empty one
        // would show here.
        EXPECT_EQ(Count(line), 0) << c.what;
        EXPECT_EQ(Count(matrix), 0) << c.what;
    }
}

TEST_F(EsApattr, OccurrencesReadThePrototypeAndCannotWrite) {
    testsupport::ScratchPart assembly("es_apattr_assembly.prt");
    // Set on the prototype before the occurrence exists. The value 2 read below means this
    // constant is bit 1.
    ES_set_bit_APATTRecord(line, ES_APATTR_REFERENCE_BIT, true);
    const tag_t occurrence = OccurrenceIn(assembly.Tag(), part.Tag(), line, 5.0);
    ASSERT_NE(occurrence, NULL_TAG);
    EXPECT_EQ(es0017(&occurrence, nullptr), ES_GEOM_CLASS_CURVE);
    EXPECT_EQ(Count(occurrence), 1);
    EXPECT_EQ(Value(occurrence), 2);
    EXPECT_TRUE(ES_read_bit_state_of_APATTRecord(occurrence, ES_APATTR_REFERENCE_BIT));
    RaisedText(DOCU_ERR_OCC, [&] { ES_set_bit_APATTRecord(occurrence, 4, true); });
    RaisedText(DOCU_ERR_OCC, [&] { ES_write_APATTRecord(occurrence, 0); });
    // Had either refused call reached the prototype, this would read 18 (2 plus bit 4) or 0.
    EXPECT_EQ(Value(line), 2);
    // Deleting goes through the occurrence to its prototype, as reading does.
    ES_delete_APATTRecord(occurrence);
    EXPECT_EQ(Count(line), 0);
    EXPECT_EQ(Count(occurrence), 0);
}

TEST_F(EsApattr, GeometryClassOfEntities) {
    const tag_t none = NULL_TAG;
    EXPECT_EQ(es0017(&point, nullptr), ES_GEOM_CLASS_POINT);
    EXPECT_EQ(es0017(&line, nullptr), ES_GEOM_CLASS_CURVE);
    // A pointer to a null tag and a null pointer are both answered with the class "other" instead
    // of an error, as is the tag of a part.
    EXPECT_EQ(es0017(&none, nullptr), ES_GEOM_CLASS_OTHER);
    EXPECT_EQ(es0017(nullptr, nullptr), ES_GEOM_CLASS_OTHER);
    const tag_t partTag = part.Tag();
    EXPECT_EQ(es0017(&partTag, nullptr), ES_GEOM_CLASS_OTHER);
}

}  // namespace
