// Entities of the record manager: type mapping, states, display data and layers,
// cycling, checkers, and records of reals, ints and links.
#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include <filesystem>
#include <functional>
#include <string>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_class.h"
#include "bedrock/om_undo.h"
#include "bedrock/ustring.h"
#include "docu/display_table.h"
#include "docu/errors.h"
#include "docu/es.h"
#include "docu/jautl.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "docu/es_type.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "testsupport/errors.h"
#include "testsupport/paths.h"

using testsupport::CodeOf;
using testsupport::TempPath;

namespace {

int LineClassId = 0;
int ArcClassId = 0;

class Line : public Orvo::RM_displayable_entity {
public:
    static int& ThisClassId;

protected:
    friend struct Orvo::Docu::ClassAccess;
    Line(int classId, void* omData) : Orvo::RM_displayable_entity(classId, omData) {}
};
int& Line::ThisClassId = LineClassId;

class Arc : public Orvo::RM_displayable_entity {
public:
    static int& ThisClassId;

protected:
    friend struct Orvo::Docu::ClassAccess;
    Arc(int classId, void* omData) : Orvo::RM_displayable_entity(classId, omData) {}
};
int& Arc::ThisClassId = ArcClassId;

const char* const kSchemaNames[] = {"RmTest", "Test::Rm"};
Orvo::OM::ClassRegistrant g_line("RmTest::Line", 0, nullptr, &LineClassId, 100, 0, 0, nullptr,
                                 "Orvo::RM_displayable_entity", "Test::Rm", 2, kSchemaNames, 1,
                                 Orvo::Docu::ClassAccess::Create<Line>, Orvo::Docu::ClassAccess::Size<Line>, nullptr,
                                 nullptr);
Orvo::OM::ClassRegistrant g_arc("RmTest::Arc", 0, nullptr, &ArcClassId, 200, 0, 0, nullptr,
                                "Orvo::RM_displayable_entity", "Test::Rm", 2, kSchemaNames, 1,
                                Orvo::Docu::ClassAccess::Create<Arc>, Orvo::Docu::ClassAccess::Size<Arc>, nullptr,
                                nullptr);

// A line class without a mapping of its own.
int BoltClassId = 0;
class Bolt : public Line {
public:
    static int& ThisClassId;

protected:
    friend struct Orvo::Docu::ClassAccess;
    Bolt(int classId, void* omData) : Line(classId, omData) {}
};
int& Bolt::ThisClassId = BoltClassId;
Orvo::OM::ClassRegistrant g_bolt("RmTest::Bolt", 0, nullptr, &BoltClassId, 400, 0, 0, nullptr, "RmTest::Line",
                                 "Test::Rm", 2, kSchemaNames, 1, Orvo::Docu::ClassAccess::Create<Bolt>,
                                 Orvo::Docu::ClassAccess::Size<Bolt>, nullptr, nullptr);

// A matrix entity keeping its X and Y rows in an attribute that mirrors the
// real-data record.
int MatrixClassId = 0;
class Matrix : public Orvo::RM_entity {
public:
    static int& ThisClassId;
    static inline Orvo::OM::AttributeId rowsAttId;
    double rows[6];

protected:
    friend struct Orvo::Docu::ClassAccess;
    Matrix(int classId, void* omData) : Orvo::RM_entity(classId, omData) {}
};
int& Matrix::ThisClassId = MatrixClassId;
Orvo::OM::ClassAttributeStruct* MatrixAttributes() {
    static Orvo::OM::ClassAttributeStruct table[1] = {Orvo::Docu::AttributeEntry(
        &MatrixClassId, &Matrix::rowsAttId, "rows", 301, OM_FIELD_OFFSET(Matrix, rows), Orvo::OM::kTypeDouble, 0, 6)};
    table[0].legacyFieldCode = RM_REAL_DATA_CODE;
    return table;
}
Orvo::OM::ClassRegistrant g_matrix("RmTest::Matrix", 0, nullptr, &MatrixClassId, 300, 0, 1, MatrixAttributes(),
                                   "Orvo::RM_entity", "Test::Rm", 2, kSchemaNames, 1,
                                   Orvo::Docu::ClassAccess::Create<Matrix>, Orvo::Docu::ClassAccess::Size<Matrix>,
                                   nullptr, nullptr);

constexpr int kReal = RM_REAL_DATA_CODE;
constexpr int kInts = 0x10040;
constexpr int kNext = 0x50091fe3;
constexpr int kPrev = 0x300117c1;

class Rm : public ::testing::Test {
protected:
    void SetUp() override {
        static bool mapped = false;
        if (!mapped) {
            mapped = true;
            RM_set_type_class_mapping(3, 0, LineClassId);
            RM_set_type_class_mapping(3, 1, LineClassId);
            RM_set_ambiguous_subtype_mapping(5, ArcClassId);
        }
        name = TempPath("rm.prt");
        part = PART_create_part(name.c_str(), PART_UNITS_INCHES, nullptr);
        line = RM_init_entity(OM_create_object(LineClassId), part);
        arc = RM_init_entity_with_subtype(OM_create_object(ArcClassId), part, 7);
    }
    void TearDown() override {
        UPDATE_clear_log();
        PART_close(part);
        std::filesystem::remove(name);
    }
    std::string name;
    tag_t part = 0, line = 0, arc = 0;
};

TEST_F(Rm, PartMakesMatrixEntitiesThroughTheMappedClass) {
    const double m[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    // The type map lives as long as the process: another test of the same process may have mapped matrices.
    if (RM_ask_class_of_type(ES_MATRIX_TYPE, 0) == 0) {
        EXPECT_EQ(CodeOf([&] { RM_part_create_matrix(part, m); }), DOCU_ERR_BAD_ARGUMENT);  // nothing mapped yet
    }
    RM_set_type_class_mapping(ES_MATRIX_TYPE, 0, LineClassId);  // a class that keeps no matrix rows
    EXPECT_EQ(CodeOf([&] { RM_part_create_matrix(part, m); }), DOCU_ERR_BAD_ARGUMENT);
    RM_set_type_class_mapping(ES_MATRIX_TYPE, 0, MatrixClassId);
    const tag_t matrix = RM_part_create_matrix(part, m);
    EXPECT_EQ(RM_ask_entity_type(matrix), ES_MATRIX_TYPE);
    EXPECT_EQ(RM_ask_rm_part_of_entity(matrix), part);
    EXPECT_FALSE(RM_ask_alive_state(matrix));
    double rows[6] = {};
    OM_ask_reals(TAG_ask_pointer_of_tag(matrix), Matrix::rowsAttId, 0, 6, rows);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rows[i], m[i]);
    RM_part_forget_matrix(part, matrix);
    const tag_t other = PART_create_part(TempPath("rm_other.prt").c_str(), PART_UNITS_INCHES, nullptr);
    EXPECT_EQ(CodeOf([&] { RM_part_forget_matrix(other, matrix); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_FALSE(RM_entity_chain_is_unloaded(part, ES_MATRIX_TYPE));
    EXPECT_TRUE(PART_is_all_conversion_done(part));
    EXPECT_FALSE(PART_is_all_conversion_done(matrix));
    PART_close(other);
}

TEST_F(Rm, TypeMappingGivesTypeSubtypeAndClass) {
    int type = -1, subtype = -1;
    RM_ask_entity_type_and_subtype(line, &type, &subtype);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(subtype, 0);
    EXPECT_EQ(RM_ask_entity_type(arc), 5);
    EXPECT_EQ(RM_ask_entity_subtype(arc), 7);
    rm515(arc, &type, &subtype);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(subtype, 7);
    EXPECT_EQ(RM_ask_class_of_type(3, 1), LineClassId);
    EXPECT_EQ(RM_ask_class_of_type(5, 42), ArcClassId);  // any subtype through the ambiguous mapping
    EXPECT_EQ(RM_ask_class_of_type(3, 9), 0);
    // A mapping to no class is refused and the type keeps its class.
    EXPECT_EQ(CodeOf([] { RM_set_type_class_mapping(3, 1, 0); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(CodeOf([] { RM_set_ambiguous_subtype_mapping(5, -1); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(RM_ask_class_of_type(3, 1), LineClassId);
    EXPECT_EQ(RM_ask_class_of_type(5, 42), ArcClassId);
    EXPECT_TRUE(RM_is_entity(line));
    EXPECT_TRUE(RM_is_entity_displayable(line));
    EXPECT_FALSE(RM_is_entity(part));
    EXPECT_TRUE(RM_is_object(part));
    EXPECT_EQ(PART_ask_part_of_object(line), part);
    EXPECT_EQ(RM_ask_rm_part_of_entity(line), part);
    EXPECT_EQ(CodeOf([&] { RM_ask_entity_type(part); }), DOCU_ERR_NOT_ENTITY);
    EXPECT_EQ(CodeOf([&] { RM_ask_entity_type(999999); }), DOCU_ERR_BAD_TAG);
    EXPECT_EQ(CodeOf([&] { RM_init_entity(OM_create_object(LineClassId), 0); }), DOCU_ERR_BAD_TAG);
    // A class id that names no registered class is refused too (the object
    // manager knows no such class).
    EXPECT_EQ(CodeOf([] { RM_set_type_class_mapping(3, 1, 999999); }), Orvo::OM::kUnknownClassError);
    EXPECT_EQ(RM_ask_class_of_type(3, 1), LineClassId);
    // Either output may be left out.
    type = subtype = -1;
    RM_ask_entity_type_and_subtype(arc, &type, nullptr);
    RM_ask_entity_type_and_subtype(arc, nullptr, &subtype);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(subtype, 7);
    EXPECT_EQ(RM_ask_type_of_class(ArcClassId, nullptr), 5);
    EXPECT_EQ(CodeOf([] { RM_add_load_check(3, nullptr); }), DOCU_ERR_BAD_ARGUMENT);
    // Every access form gives the entity itself.
    EXPECT_EQ(RM_ask_non_null_entity(arc, 1), RM_ask_entity_of_tag(arc, 1));
    EXPECT_EQ(RM_ask_modif_entity(arc, 1), RM_ask_entity_of_tag(arc, 1));
    // Only an entity object can be an entity of a part, and only of a part.
    EXPECT_EQ(CodeOf([&] { RM_init_entity(nullptr, part); }), DOCU_ERR_WRONG_CLASS);
    EXPECT_EQ(CodeOf([&] { RM_init_entity(TAG_ask_pointer_of_tag(part), part); }), DOCU_ERR_WRONG_CLASS);
    Orvo::OM::Object* loose = OM_create_object(LineClassId);
    Orvo::OM::Object* placed = OM_create_object(LineClassId);
    EXPECT_EQ(CodeOf([&] { RM_init_entity(placed, OM_ask_object_tag(loose)); }), DOCU_ERR_NO_PART);
    OM_delete_object(placed);
    OM_delete_object(loose);
}

// A class without a mapping is an entity of its nearest mapped superclass's
// type, of the least subtype mapped to it; mapped itself, of its own from then
// on, and its superclass keeps its type.
TEST_F(Rm, TypeOfClassFollowsTheMapping) {
    int subtype = -1;
    EXPECT_EQ(RM_ask_type_of_class(BoltClassId, &subtype), 3);
    EXPECT_EQ(subtype, 0);
    EXPECT_EQ(RM_ask_entity_type(RM_init_entity(OM_create_object(BoltClassId), part)), 3);
    RM_set_type_class_mapping(9, 4, BoltClassId);
    EXPECT_EQ(RM_ask_type_of_class(BoltClassId, &subtype), 9);
    EXPECT_EQ(subtype, 4);
    const tag_t bolt = RM_init_entity(OM_create_object(BoltClassId), part);
    EXPECT_EQ(RM_ask_entity_type(bolt), 9);
    EXPECT_EQ(RM_ask_entity_subtype(bolt), 4);
    EXPECT_EQ(RM_ask_type_of_class(LineClassId, &subtype), 3);
    EXPECT_EQ(subtype, 0);
    EXPECT_EQ(RM_ask_type_of_class(0, &subtype), -1);
}

// The numbered kind query: the entity type, with infinite lines (lines of
// subtype 2) told apart; 0 for what is no live entity.
TEST_F(Rm, EntityKindTellsInfiniteLinesApart) {
    const tag_t infinite = RM_init_entity_with_subtype(OM_create_object(LineClassId), part, 2);
    EXPECT_EQ(es0022(&line), 3);
    EXPECT_EQ(es0022(&arc), 5);
    EXPECT_EQ(es0022(&infinite), ES_LINE_INFINITE);
    const tag_t none = NULL_TAG, dead = 999999;
    EXPECT_EQ(es0022(&none), 0);
    EXPECT_EQ(es0022(&dead), 0);
    EXPECT_EQ(es0022(&part), 0);
    EXPECT_EQ(es0022(nullptr), 0);
}

TEST_F(Rm, StatusWordStates) {
    EXPECT_TRUE(RM_ask_alive_state(line));
    EXPECT_EQ(RM_ask_entity_state(line), RM_STATUS_ALIVE);
    RM_condemn_entity_quick(line);
    EXPECT_FALSE(RM_ask_alive_state(line));
    EXPECT_TRUE(RM_ask_condemned_state(line));
    EXPECT_EQ(RM_ask_entity_state(line) & 3, 2);  // bit 0 cleared, bit 1 set
    EXPECT_TRUE(RM_is_entity_deleteable(line));
    RM_uncondemn_entity(line);
    EXPECT_TRUE(RM_ask_alive_state(line));
    EXPECT_FALSE(RM_is_entity_deleteable(line));

    RM_set_sleep_state(line, true);
    RM_set_out_of_date_state(line, true);
    RM_set_deleted_parent_state(line, true);
    RM_set_got_dumb_state(line, true);
    RM_set_modified(RM_ask_entity_of_tag(line, 0));
    EXPECT_TRUE(RM_ask_sleep_state(line) && RM_ask_out_of_date_state(line) && RM_ask_deleted_parent_state(line) &&
                RM_ask_got_dumb_state(line) && RM_ask_modified_state(line));
    EXPECT_FALSE(RM_is_hidden(line));
    RM_set_sleep_state(line, false);
    EXPECT_FALSE(RM_ask_sleep_state(line));
    EXPECT_TRUE(RM_ask_out_of_date_state(line));

    // Asked for modification (access 0) the entity is logged for undo; asked for reading it is not.
    OM_undo_mark_t reading = OM_set_undo_mark();
    EXPECT_EQ(RM_ask_entity_of_tag(line, 1)->GetOmFlags() & Orvo::OM::kOmFlagLogged, 0u);
    OM_discard_undo_mark(reading);
    OM_undo_mark_t writing = OM_set_undo_mark();
    EXPECT_NE(RM_ask_entity_of_tag(line, 0)->GetOmFlags() & Orvo::OM::kOmFlagLogged, 0u);
    OM_discard_undo_mark(writing);

    // States are undoable like any attribute.
    OM_undo_mark_t mark = OM_set_undo_mark();
    RM_condemn_entity_quick(arc);
    OM_rollback_to_mark(mark);
    EXPECT_TRUE(RM_ask_alive_state(arc));
}

TEST_F(Rm, DisplayDataLayersAndCycling) {
    RM_display_data_s data{3, 1, 2, 0};
    RM_set_display_data(line, &data);
    RM_display_data_s back{};
    RM_ask_display_data(line, &back);
    EXPECT_EQ(back.color, 3);
    EXPECT_EQ(back.width, 2);
    EXPECT_EQ(RM_ask_layer(line), 1);  // the part's work layer
    RM_set_layer(line, 42);
    EXPECT_EQ(RM_ask_layer(line), 42);
    EXPECT_EQ(CodeOf([&] { RM_set_layer(line, 258); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(CodeOf([&] { RM_set_layer(line, 0); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(RM_ask_layer(line), 42);
    RM_set_layer(line, RM_HIDDEN_LAYER);
    EXPECT_EQ(RM_ask_layer(line), 257);
    RM_set_layer(line, 42);

    tag_t line2 = RM_init_entity(OM_create_object(LineClassId), line);  // any object of the part will do
    std::vector<tag_t> lines;
    tag_t state = 0;
    RM_cycle_entities_by_type(part, 3, &state);
    while (tag_t t = RM_next_entity_of_type(part, 3, &state)) lines.push_back(t);
    EXPECT_EQ(lines, (std::vector<tag_t>{line, line2}));
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(part, 5, &cycle);
    EXPECT_EQ(RM_next_entity_by_type(&cycle), arc);
    EXPECT_EQ(RM_next_entity_by_type(&cycle), NULL_TAG);
    // Missing out-arguments are refused, not written through.
    EXPECT_EQ(CodeOf([&] { RM_ask_display_data(line, nullptr); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(CodeOf([&] { RM_start_type_cycle_in_part(part, 5, nullptr); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(CodeOf([&] { RM_next_entity_by_type(nullptr); }), DOCU_ERR_BAD_ARGUMENT);
}

OM_check_status_t CheckLine(tag_t entity, OM_check_control_s*, void* clientData) {
    OM_check_status_t status = 0;
    if (clientData) {
        OM_check_message("Bad parameter passed to %s", "CheckLine");
        status = 5;
    }
    if (rm503(entity, kReal) != 6)
        OM_escalate_status(&status, 4, "Line %u has %d end-point reals", entity, rm503(entity, kReal));
    return status;
}

TEST_F(Rm, CheckersEscalateAndReport) {
    static bool added = false;
    static int token = 1;
    if (!added) {
        added = true;
        RM_add_entity_checker(3, CheckLine, nullptr);
        RM_add_entity_checker(3, CheckLine, &token);
    }
    RM_check_result_s result = RM_check_entity(line);
    EXPECT_EQ(result.status, 5);  // the worst of both checkers
    ASSERT_EQ(result.messages.size(), 3u);
    EXPECT_EQ(result.messages[0], "Line " + std::to_string(line) + " has 0 end-point reals");
    EXPECT_EQ(result.messages[1], "Bad parameter passed to CheckLine");
    EXPECT_EQ(RM_check_entity(arc).status, 0);  // no checker for type 5
    EXPECT_EQ(RM_check_part(part).status, 5);
    EXPECT_EQ(CodeOf([] { RM_add_entity_checker(3, nullptr, nullptr); }), DOCU_ERR_BAD_ARGUMENT);
}

TEST_F(Rm, RealAndIntRecords) {
    EXPECT_EQ(rm503(line, kReal), 0);
    const double ends[6] = {0, 0, 0, 1, 2, 3};
    rm203(line, kReal, 6, ends);
    EXPECT_EQ(rm503(line, kReal), 6);
    double out[3] = {};
    rm403(line, kReal, 4, 3, out);
    EXPECT_DOUBLE_EQ(out[2], 3.0);
    const double moved[2] = {7, 8};
    rm413(line, kReal, 5, 2, moved);
    rm403(line, kReal, 4, 3, out);
    EXPECT_DOUBLE_EQ(out[1], 7.0);
    // Outside the record: refused, nothing written.
    EXPECT_EQ(CodeOf([&] { rm413(line, kReal, 6, 2, moved); }), DOCU_ERR_RECORD_RANGE);
    EXPECT_EQ(CodeOf([&] { rm403(line, kReal, 0, 1, out); }), DOCU_ERR_RECORD_RANGE);
    rm403(line, kReal, 6, 1, out);
    EXPECT_DOUBLE_EQ(out[0], 8.0);
    EXPECT_EQ(CodeOf([&] { rm403(arc, kReal, 1, 1, out); }), DOCU_ERR_NO_RECORD);
    // Values that are missing or a negative count: refused, no record made.
    EXPECT_EQ(CodeOf([&] { rm203(arc, kReal, 2, nullptr); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(CodeOf([&] { rm203(arc, kReal, -1, ends); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(rm503(arc, kReal), 0);

    const int kinds[2] = {2, 20};
    rm202(line, kInts, 2, kinds);
    EXPECT_EQ(CodeOf([&] { rm403(line, kInts, 1, 1, out); }), DOCU_ERR_RECORD_KIND);
    EXPECT_EQ(CodeOf([&] { rm203(line, kInts, 1, out); }), DOCU_ERR_RECORD_KIND);
    int value = 0;
    rm422(line, kInts, 2, &value);
    EXPECT_EQ(value, 20);
    rm432(line, kInts, 1, 4);
    rm402(line, kInts, 1, 1, &value);
    EXPECT_EQ(value, 4);

    rm222(line, kReal, 2, 3);  // reals 2 to 4 go
    EXPECT_EQ(rm503(line, kReal), 3);
    rm403(line, kReal, 1, 3, out);
    EXPECT_DOUBLE_EQ(out[1], 7.0);
    rm310(line, kReal, 1);
    EXPECT_EQ(rm503(line, kReal), 2);
    rm221(line, kReal);
    EXPECT_EQ(rm503(line, kReal), 0);
    rm221(arc, kReal);  // a record that is not there: nothing to delete
    EXPECT_EQ(rm503(arc, kReal), 0);
    rm207(arc, 0x23c80, 1);
    EXPECT_EQ(rm503(arc, 0x23c80), 1);
    EXPECT_EQ(RM_ask_record_codes(line), (std::vector<int>{kInts}));
}

// Callers address records through the table by entry: entry 1 is the real data,
// and the high entries they use (974 and the like) are distinct records.
TEST_F(Rm, RecordTypeTable) {
    EXPECT_EQ(RM__record_type_codes[1], RM_REAL_DATA_CODE);
    std::set<int> codes(std::begin(RM__record_type_codes), std::end(RM__record_type_codes));
    EXPECT_EQ(codes.size(), static_cast<std::size_t>(RM_RECORD_TYPE_COUNT));
    EXPECT_EQ(codes.count(0), 0u);
    const int flags = 0x5;
    rm207(line, RM__record_type_codes[974], 1);
    rm432(line, RM__record_type_codes[974], 1, flags);
    int read = 0;
    rm422(line, RM__record_type_codes[974], 1, &read);
    EXPECT_EQ(read, flags);
    EXPECT_EQ(rm503(line, RM__record_type_codes[829]), 0);
}

TEST_F(Rm, LinksKeepBothEnds) {
    tag_t third = RM_init_entity(OM_create_object(LineClassId), part);
    RM_add_link(line, kNext, arc, kPrev);
    EXPECT_EQ(RM_ask_link(line, kNext, 1), arc);
    EXPECT_EQ(RM_ask_link(arc, kPrev, 1), line);
    int held = 0, towards = 0, records = 0;
    rm517(arc, &held, &towards, &records);
    EXPECT_EQ(held, 0);
    EXPECT_EQ(towards, 1);
    rm517(line, &held, &towards, &records);
    EXPECT_EQ(held, 1);

    rm417(line, kNext, 1, third);  // the link now points at `third`
    EXPECT_EQ(RM_ask_link(line, kNext, 1), third);
    EXPECT_EQ(RM_ask_link(third, kPrev, 1), line);
    EXPECT_EQ(rm503(arc, kPrev), 0);

    // Deleting one end takes the partner end with it; undo brings both back.
    OM_undo_mark_t mark = OM_set_undo_mark();
    OM_delete_object(TAG_ask_pointer_of_tag(third));
    EXPECT_EQ(rm503(line, kNext), 0);  // no link to a deleted entity is left
    OM_rollback_to_mark(mark);
    EXPECT_EQ(RM_ask_link(third, kPrev, 1), line);

    mark = OM_set_undo_mark();
    OM_delete_object(TAG_ask_pointer_of_tag(line));
    EXPECT_EQ(rm503(third, kPrev), 0);  // the partner end went with the holder
    OM_rollback_to_mark(mark);
    EXPECT_EQ(RM_ask_link(third, kPrev, 1), line);

    RM_remove_link(line, kNext, 1);
    EXPECT_EQ(rm503(line, kNext), 0);
    EXPECT_EQ(rm503(third, kPrev), 0);

    // Deleting a link record, at either end, takes the other ends of its links.
    for (const bool atPartner : {false, true}) {
        SCOPED_TRACE(atPartner ? "partner record" : "holder record");
        RM_add_link(line, kNext, arc, kPrev);
        rm221(atPartner ? arc : line, atPartner ? kPrev : kNext);
        EXPECT_EQ(rm503(line, kNext), 0);
        EXPECT_EQ(rm503(arc, kPrev), 0);
    }
    EXPECT_EQ(CodeOf([&] { RM_add_link(line, kNext, arc, 0); }), DOCU_ERR_BAD_ARGUMENT);
}

}  // namespace

namespace {

TEST_F(Rm, ReplaceObjectDataKeepsTheTag) {
    tag_t other = RM_init_entity_with_subtype(OM_create_object(LineClassId), part, 1);
    const double ends[6] = {1, 1, 1, 2, 2, 2};
    rm203(other, kReal, 6, ends);
    RM_add_link(other, kNext, arc, kPrev);
    const double old[3] = {9, 9, 9};
    rm203(line, kReal, 3, old);
    RM_set_layer(line, 12);

    RM_replace_object_data(line, other);
    EXPECT_EQ(TAG_ask_pointer_of_tag(other), nullptr);
    EXPECT_EQ(RM_ask_entity_subtype(line), 1);
    EXPECT_EQ(RM_ask_layer(line), 12);  // kept
    EXPECT_TRUE(RM_ask_alive_state(line));
    ASSERT_EQ(rm503(line, kReal), 6);
    double read[6];
    rm403(line, kReal, 1, 6, read);
    EXPECT_DOUBLE_EQ(read[5], 2.0);
    // The link moved with the data, and its other end names the receiver.
    EXPECT_EQ(RM_ask_link(line, kNext, 1), arc);
    EXPECT_EQ(RM_ask_link(arc, kPrev, 1), line);

    // Across classes the arc itself becomes the entity under the line's tag.
    tag_t circle = RM_init_entity(OM_create_object(ArcClassId), part);
    RM_replace_object_data(line, circle);
    EXPECT_EQ(TAG_ask_pointer_of_tag(circle), nullptr);
    EXPECT_EQ(TAG_ask_pointer_of_tag(line)->GetClassId(), ArcClassId);
    EXPECT_EQ(RM_ask_entity_type(line), 5);
    EXPECT_EQ(RM_ask_layer(line), 12);
    EXPECT_EQ(rm503(arc, kPrev), 0);  // the line's data went, its link with them
}

}  // namespace

// A class change keeps the entity's tag, state, display data and records, links with
// their other ends included; within its class only the subtype changes.
TEST_F(Rm, ChangeEntityClassKeepsTagAndRecords) {
    RM_change_entity_class(line, LineClassId, 1);
    EXPECT_EQ(RM_ask_entity_subtype(line), 1);
    EXPECT_EQ(TAG_ask_pointer_of_tag(line)->GetClassId(), LineClassId);

    const double origin[3] = {1, 2, 3};
    rm203(line, kReal, 3, origin);
    const tag_t other = RM_init_entity(OM_create_object(LineClassId), part);
    RM_add_link(other, kNext, line, kPrev);
    RM_set_layer(line, 7);
    RM_change_entity_class(line, ArcClassId, -1);
    EXPECT_EQ(TAG_ask_pointer_of_tag(line)->GetClassId(), ArcClassId);
    EXPECT_EQ(RM_ask_entity_subtype(line), 1);
    EXPECT_EQ(RM_ask_layer(line), 7);
    double read[3] = {};
    rm403(line, kReal, 1, 3, read);
    EXPECT_EQ(read[2], 3.0);
    EXPECT_EQ(RM_ask_link(other, kNext, 1), line);
    EXPECT_EQ(RM_ask_link(line, kPrev, 1), other);
    EXPECT_EQ(CodeOf([&] { RM_change_entity_class(line, PART_partClassId, -1); }), DOCU_ERR_WRONG_CLASS);
}

TEST_F(Rm, TransientModificationMarkAndWidth) {
    EXPECT_FALSE(PART_ask_transient_mod(part));
    PART_set_transient_mod(part);
    PART_set_transient_mod(part);
    EXPECT_TRUE(PART_ask_transient_mod(part));
    PART_clear_transient_mod(part);
    EXPECT_FALSE(PART_ask_transient_mod(part));

    const RM_display_data_s shown{5, 2, 1, 4};
    RM_set_display_data(line, &shown);
    ES_write_width(line, 2);
    RM_display_data_s data{};
    RM_ask_display_data(line, &data);
    EXPECT_EQ(data.color, 5);
    EXPECT_EQ(data.width, 2);
    EXPECT_EQ(data.density, 4);
}

// The display table keeps entries by type and subtype; a part takes an entry as
// its creation display data of the type, -1 throughout for an entry never set.
// A tag of no part is refused.
TEST_F(Rm, CreationDisplayDataFromTheDisplayTable) {
    int values[RM_CREATION_DISPLAY_VALUES] = {};
    RM_ask_display_table_entry(31, 7, values);
    for (int v : values) EXPECT_EQ(v, -1);
    const int entry[RM_CREATION_DISPLAY_VALUES] = {3, 1, 2, -1, 9};
    RM_set_display_table_entry(31, 7, entry);
    EXPECT_FALSE(RM_ask_creation_display_data(part, 31, values));
    RM_set_creation_display_data_from_table_entry(line, 31, 7, 0);
    ASSERT_TRUE(RM_ask_creation_display_data(part, 31, values));
    for (int i = 0; i < RM_CREATION_DISPLAY_VALUES; ++i) EXPECT_EQ(values[i], entry[i]) << i;
    RM_set_creation_display_data_from_table_entry(part, 31, 8, 0);
    ASSERT_TRUE(RM_ask_creation_display_data(part, 31, values));
    for (int v : values) EXPECT_EQ(v, -1);
    EXPECT_EQ(testsupport::CodeOf([&] { RM_set_creation_display_data_from_table_entry(NULL_TAG, 31, 7, 0); }),
              DOCU_ERR_BAD_ARGUMENT);
}

// Journal identifiers name an entity by its type and place among the part's
// entities of that type; the part finds it again by them, and the automation
// enumerations walk the entities of a type (and subtype) in part order.
TEST_F(Rm, JournalIdentifiersFindEntitiesAndEnumerationsWalkThem) {
    const tag_t line2 = RM_init_entity_with_subtype(OM_create_object(LineClassId), part, 1);
    const tag_t line3 = RM_init_entity(OM_create_object(LineClassId), part);
    auto sid = [](tag_t t) {
        char* text = RM_ask_entity_of_tag(t, 1)->GetSid();
        std::string out = text ? text : "";
        SM_free(text);
        return out;
    };
    EXPECT_EQ(sid(line), "LINE(1)");
    EXPECT_EQ(sid(line3), "LINE(3)");
    EXPECT_EQ(sid(arc), "ARC(1)");
    auto* partObject = static_cast<Orvo::OM::MethodicObject*>(TAG_ask_pointer_of_tag(part));
    auto find = [&](const char* text) {
        Orvo::OM::MethodicObject* found = partObject->GetObjectOfSid(Orvo::UString(text));
        return found ? OM_ask_object_tag(found) : NULL_TAG;
    };
    EXPECT_EQ(find("LINE(2)"), line2);
    EXPECT_EQ(find("ARC(1)"), arc);
    // The base names an entity relative to its part, shows it in no navigator
    // view and names nothing else.
    const Orvo::RM_entity* entity = RM_ask_entity_of_tag(line2, 1);
    EXPECT_EQ(entity->ask_sid_context(), partObject);
    EXPECT_EQ(entity->ask_sid_context_of_object(line), nullptr);
    EXPECT_FALSE(entity->is_displayable_in_part_nav(0));
    for (const char* missing : {"LINE(4)", "LINE(0)", "LINE(02)", "LINE", "POINT(1)", "", "line(1)"})
        EXPECT_EQ(find(missing), NULL_TAG) << missing;

    JAUTL_enum_state_s state{};
    std::vector<tag_t> walked;
    for (tag_t t = NULL_TAG; JAUTL_PART__type_enumerate(part, 3, &t, &state) == 0 && t != NULL_TAG;)
        walked.push_back(t);
    EXPECT_EQ(walked, (std::vector<tag_t>{line, line2, line3}));
    tag_t t = NULL_TAG;
    EXPECT_EQ(JAUTL_PART__subtype_enumerate(part, 3, 1, &t, &state), 0);
    EXPECT_EQ(t, line2);
    EXPECT_EQ(JAUTL_PART__subtype_enumerate(part, 3, 1, &t, &state), 0);
    EXPECT_EQ(t, NULL_TAG);
    t = line;
    EXPECT_EQ(JAUTL_PART__type_enumerate(line, 3, &t, &state), JAUTL_ERR_NOT_A_PART);
    EXPECT_EQ(t, NULL_TAG);

    // Deleting the first line renumbers the others.
    OM_delete_object_of_tag(line);
    EXPECT_EQ(sid(line3), "LINE(2)");
    EXPECT_EQ(find("LINE(2)"), line3);

    // Protection asked for by automation calls lasts until an update ends.
    JAUTL_UPDATE__ensure_update_protected("first");
    JAUTL_UPDATE__ensure_update_protected("second");
    ASSERT_NE(JAUTL_UPDATE__ask_update_protection(), nullptr);
    EXPECT_STREQ(JAUTL_UPDATE__ask_update_protection(), "first");
    UPDATE_log_entity_to_delete(line3);
    UPDATE_do_update();
    EXPECT_EQ(JAUTL_UPDATE__ask_update_protection(), nullptr);
}
