// The orientation-matrix entity: raw data and occurrences, comparison on the 1e-9
// grid against the 1e-10 match, duplicates, ortho-normalisation of old data,
// journal names and deletion (its occurrences and the other ends of its links go with it).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_class.h"
#include "bedrock/om_undo.h"
#include "core/MATRIX.h"
#include "core/matrix.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/rm.h"
#include "docu/xfer.h"
#include "numera/wcs.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/entities.h"

using Orvo::MATRIX;
using testsupport::CodeOf;
using testsupport::RaisedText;

namespace {

class Matrix : public ::testing::Test {
protected:
    void SetUp() override { MATRIX_init_module(); }
    tag_t Make(const double m[9]) { return RM_part_create_matrix(part, m); }
    tag_t MakeRaw(const double data[6]) {
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        const tag_t matrix = Make(identity);
        MATRIX_set_raw_data(matrix, data);
        return matrix;
    }
    testsupport::ScratchPart scratch{"core_matrix.prt"};
    const tag_t part = scratch.Tag();
};

// A quarter turn about Z and a move by (10, 0, 0).
const double kQuarterTurn[16] = {0, -1, 0, 10, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const double kTurned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};  // X along y, Y along -x

TEST_F(Matrix, RawDataRoundTripAndTheWholeMatrix) {
    const tag_t matrix = Make(kTurned);
    double data[6];
    EXPECT_FALSE(MATRIX_ask_raw_data(matrix, data));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(data[i], kTurned[i]);
    MTX3_s m;
    MATRIX_ask_matrix(matrix, &m);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m[i], kTurned[i]) << i;
    // The entity's own operation builds the same rows, Z = X x Y.
    MTX3_s own{};
    Orvo::OM::TagToPointer<MATRIX>(matrix)->ask_matrix(&own);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(own.m[i], kTurned[i]) << i;

    // The raw writer stores anything; the matrix writer refuses what is not orthonormal.
    const double skew[6] = {1, 0, 0, 0.5, 1, 0};
    MATRIX_set_raw_data(matrix, skew);
    MATRIX_ask_raw_data(matrix, data);
    EXPECT_EQ(data[3], 0.5);
    // ... but values that are not finite, which make no matrix: nothing is written.
    for (double spoilt : {std::nan(""), -HUGE_VAL}) {
        const double notFinite[6] = {1, 0, 0, 0, 1, spoilt};
        EXPECT_EQ(CodeOf([&] { MATRIX_set_raw_data(matrix, notFinite); }), MATRIX_ERR_NOT_ORTHONORMAL);
        MATRIX_ask_raw_data(matrix, data);
        EXPECT_EQ(data[3], 0.5);
        EXPECT_EQ(data[5], 0.0);
    }
    MTX3_s bad{{1, 0, 0, 0.5, 1, 0, 0, 0, 1}};
    EXPECT_EQ(CodeOf([&] { MATRIX_set_matrix(matrix, &bad); }), Orvo::Error::kInternalErrorCode);
    MTX3_s good{{0, 0, 1, 1, 0, 0, 0, 1, 0}};
    MATRIX_set_matrix(matrix, &good);
    MATRIX_ask_raw_data(matrix, data);
    EXPECT_EQ(data[2], 1.0);
    EXPECT_EQ(data[3], 1.0);

    // A tag of another entity is refused by the reader and the writer: with the
    // matrix's own error when checking, the object manager's otherwise (the entity
    // is never read or written as a matrix).
    const tag_t other = testsupport::TypedEntity<902>::Create(part);
    const int expected = MACH__checking_level > 0 ? MATRIX_ERR_NOT_MATRIX : Orvo::OM::kBadObjectError;
    EXPECT_EQ(CodeOf([&] { MATRIX_ask_raw_data(other, data); }), expected);
    EXPECT_EQ(CodeOf([&] { MATRIX_set_raw_data(other, data); }), expected);
    // When checking, the refusal names the tag; an occurrence of something that is
    // not a matrix is refused with its own text.
    const testsupport::CheckingLevel checking(1);
    const std::string tag = std::to_string(other);
    EXPECT_EQ(RaisedText(MATRIX_ERR_NOT_MATRIX, [&] { MATRIX_ask_raw_data(other, data); }),
              "Tag " + tag + " is not a matrix entity");
    EXPECT_EQ(RaisedText(MATRIX_ERR_NOT_MATRIX, [&] { MATRIX_set_raw_data(other, data); }),
              "Tag " + tag + " is not a matrix entity");
    testsupport::ScratchPart assembly("core_matrix_not_matrix.prt");
    const tag_t occ = OCC_establish_occurrence(
        testsupport::PlaceInAssembly(assembly.Tag(), part, kQuarterTurn, "CHILD"), other);
    EXPECT_NE(RaisedText(MATRIX_ERR_NOT_MATRIX, [&] { MATRIX_ask_raw_data(occ, data); })
                  .find("is not an occurrence of a matrix entity"),
              std::string::npos);
}

TEST_F(Matrix, OccurrenceRowsAreCarriedIntoTheAssemblyAndCannotBeEdited) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const tag_t matrix = Make(identity);
    testsupport::ScratchPart assembly("core_matrix_assembly.prt");
    const tag_t occ = OCC_establish_occurrence(
        testsupport::PlaceInAssembly(assembly.Tag(), part, kQuarterTurn, "CHILD"), matrix);
    double data[6];
    EXPECT_TRUE(MATRIX_ask_raw_data(occ, data));
    const double turned[6] = {0, 1, 0, -1, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(data[i], turned[i], 1e-15) << i;
    EXPECT_EQ(RaisedText(MATRIX_ERR_EDIT_OCCURRENCE, [&] { MATRIX_set_raw_data(occ, identity); }),
              "Cannot edit occurrence matrix " + std::to_string(occ));
    // Reading, through the occurrence or not, logs nothing for undo.
    const OM_undo_mark_t mark = OM_set_undo_mark();
    MATRIX_ask_raw_data(occ, data);
    MATRIX_ask_raw_data(matrix, data);
    EXPECT_EQ(TAG_ask_pointer_of_tag(matrix)->GetOmFlags() & Orvo::OM::kOmFlagLogged, 0u);
    OM_discard_undo_mark(mark);

    // Deleting the matrix takes its occurrences with it.
    OM_delete_object_of_tag(matrix);
    EXPECT_EQ(TAG_ask_pointer_of_tag(occ), nullptr);
}

// Deleting a matrix takes the other ends of its links with it: an entity it was
// linked with no longer names it.
TEST_F(Matrix, DeletingAMatrixRemovesTheOtherEndsOfItsLinks) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const tag_t matrix = Make(identity);
    const tag_t other = testsupport::TypedEntity<902>::Create(part);
    constexpr int kCode = 0x50091fe3, kPartner = 0x300117c1;
    RM_add_link(matrix, kCode, other, kPartner);
    ASSERT_EQ(RM_ask_link(other, kPartner, 1), matrix);
    OM_delete_object_of_tag(matrix);
    EXPECT_EQ(RM_ask_link(other, kPartner, 1), NULL_TAG);
    int held = -1, towards = -1, records = -1;
    rm517(other, &held, &towards, &records);
    EXPECT_EQ(held, 0);
    EXPECT_EQ(towards, 0);
}

TEST_F(Matrix, GridComparisonAndToleranceMatchDisagreeNearGridLines) {
    struct Case {
        double given, stored;
        int order;   // CompareMatrixAndData
        bool match;  // MatricesMatch
    };
    const Case cases[] = {
        {1.5000001e-9, 1.4999999e-9, 1, true},  // either side of a rounding line: unequal, yet within 1e-10
        {1.4e-9, 0.6e-9, 0, false},             // one grid cell, 0.8e-9 apart: equal, yet no match
        {-1.5000001e-9, -1.4999999e-9, -1, true},
        {0.3, 0.3, 0, true},
        {1e-10, 0.0, 0, true},  // exactly 1e-10 apart still match
        {2.5, 3.0, -1, false},  // beyond the 32-bit range of counts the order holds
        {3.0, 2.5, 1, false},
        {-1e12, 1e12, -1, false},
        {INFINITY, 1e9, 1, false},  // a saturated count still orders
        {1e300, 2e300, 0, false},   // both beyond the 64-bit range: one saturated count
        {NAN, 0.0, 1, false},       // a value that is no number counts as the largest
    };
    for (const Case& c : cases) {
        const double stored[6] = {c.stored, 0, 0, 0, 1, 0};
        const double given[6] = {c.given, 0, 0, 0, 1, 0};
        const tag_t matrix = MakeRaw(stored);
        EXPECT_EQ(MATRIX::CompareMatrixAndData(given, matrix), c.order) << c.given << " vs " << c.stored;
        EXPECT_EQ(MATRIX::MatricesMatch(given, matrix), c.match) << c.given << " vs " << c.stored;
    }
    // Later values decide when earlier ones are equal; CompareMatrices reads both.
    const double a[6] = {1, 0, 0, 0, 1, 0}, b[6] = {1, 0, 0, 0, 1, 1e-8};
    EXPECT_EQ(MATRIX::CompareMatrices(MakeRaw(a), MakeRaw(b)), -1);
    EXPECT_NEAR(MATRIX::DiffMatrices(0.25, MakeRaw(a)), 0.75, 1e-15);
    EXPECT_NEAR(MATRIX::DiffMatrices(1.5, MakeRaw(a)), 0.5, 1e-15);  // absolute either way
}

TEST_F(Matrix, DuplicatesAreOnlyEarlierMatricesOfThePart) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const tag_t before = Make(identity);  // earlier, but with other values
    const tag_t first = Make(kTurned);
    const tag_t unrelated = Make(kTurned + 0);  // same values
    const double near[6] = {kTurned[0] + 5e-11, 1, 0, -1, 0, 0};
    const tag_t close = MakeRaw(near);
    EXPECT_EQ(MATRIX::FindDuplicateMatrix(first), NULL_TAG);
    EXPECT_EQ(MATRIX::FindDuplicateMatrix(before), NULL_TAG);  // the first of the cycle
    EXPECT_EQ(MATRIX::FindDuplicateMatrix(unrelated), first);
    EXPECT_EQ(MATRIX::FindDuplicateMatrix(close), first);
    // A matrix of another part is never a candidate.
    testsupport::ScratchPart other("core_matrix_other.prt");
    const tag_t elsewhere = RM_part_create_matrix(other.Tag(), kTurned);
    EXPECT_EQ(MATRIX::FindDuplicateMatrix(elsewhere), NULL_TAG);
}

std::vector<std::string> g_log;
void Capture(const char* line, void*) { g_log.push_back(line); }

TEST_F(Matrix, OldDataIsOrthoNormalisedOnceAndNoted) {
    const double skew[6] = {2, 0, 0, 1, 1, 0};
    const tag_t skewed = MakeRaw(skew);
    const tag_t clean = Make(kTurned);
    g_log.clear();
    ERROR_set_log_sink(Capture, nullptr);
    EXPECT_TRUE(MATRIX_ortho_normalize_all(part, 32));  // current data: nothing touched
    double data[6];
    MATRIX_ask_raw_data(skewed, data);
    EXPECT_EQ(data[0], 2.0);
    EXPECT_TRUE(MATRIX_ortho_normalize_all(part, 31));
    ERROR_set_log_sink(nullptr, nullptr);
    MATRIX_ask_raw_data(skewed, data);
    const double expected[6] = {1, 0, 0, 0, 1, 0};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(data[i], expected[i], 1e-15) << i;
    ASSERT_EQ(g_log.size(), 1u);  // the clean matrix is left alone
    EXPECT_NE(g_log[0].find("Ortho-normalizing matrix " + std::to_string(skewed)), std::string::npos) << g_log[0];

    // One matrix alone, by the same version rule.
    const tag_t single = MakeRaw(skew);
    MATRIX_ortho_normalize_single(single, 32);
    MATRIX_ask_raw_data(single, data);
    EXPECT_EQ(data[0], 2.0);
    MATRIX_ortho_normalize_single(single, 31);
    MATRIX_ask_raw_data(single, data);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(data[i], expected[i], 1e-15) << i;
    (void)clean;
}

TEST_F(Matrix, JournalNamesAndOwningParts) {
    const tag_t matrix = Make(kTurned);
    auto* object = Orvo::OM::TagToPointer<MATRIX>(matrix);
    char* sid = object->GetSid();
    EXPECT_STREQ(sid, "0 1 0 -1 0 0");
    SM_free(sid);
    // Six values in storage order, X then Y, each to 15 significant digits.
    const double distinct[6] = {1, 2, 3, 4, 5, 1.0 / 3};
    sid = Orvo::OM::TagToPointer<MATRIX>(MakeRaw(distinct))->GetSid();
    EXPECT_STREQ(sid, "1 2 3 4 5 0.333333333333333");
    SM_free(sid);
    const double origin[3] = {0, 0, 0};
    MTX3_s m{};
    MATRIX_ask_matrix(matrix, &m);
    WCS_set(origin, &m, matrix);
    sid = object->GetSid();
    EXPECT_STREQ(sid, "WCS");
    SM_free(sid);
    WCS_set(origin, &m, 0);
    char* name = object->ask_journal_class_name();
    EXPECT_STREQ(name, "QVMatrix");
    SM_free(name);
    EXPECT_EQ(object->ask_sid_context(), SCRIPTOR_create_naming_context(part, ".QVMatrices"));
    EXPECT_TRUE(object->on_logged_to_delete());
    // A partially loaded part cannot tell whether something unloaded uses the matrix.
    PART_set_partially_loaded(part, true);
    EXPECT_FALSE(object->on_logged_to_delete());
    PART_set_partially_loaded(part, false);

    // Parts of promoted occurrences are kept in a set the matrix creates on first use;
    // deleting the matrix clears their occurrences too.
    testsupport::ScratchPart assembly("core_matrix_owning.prt");
    const tag_t occ = OCC_establish_occurrence(
        testsupport::PlaceInAssembly(assembly.Tag(), part, kQuarterTurn, "CHILD"), matrix);
    EXPECT_EQ(object->GetPromOccPartsOwningMatrixOccs(), nullptr);
    object->add_owning_prom_occ_part(assembly.Tag());
    object->add_owning_prom_occ_part(NULL_TAG);
    ASSERT_NE(object->GetPromOccPartsOwningMatrixOccs(), nullptr);
    EXPECT_EQ(OM_ask_set_size(static_cast<Orvo::OM::Set*>(object->GetPromOccPartsOwningMatrixOccs())), 2);
    OM_delete_object_of_tag(matrix);
    EXPECT_EQ(TAG_ask_pointer_of_tag(occ), nullptr);
}

// A matrix goes along into another part as a new matrix there with its rows,
// without the source's owning parts; an answer already decided stands.
TEST_F(Matrix, TransferMakesANewMatrixInTheDestination) {
    const tag_t matrix = Make(kTurned);
    auto* object = Orvo::OM::TagToPointer<MATRIX>(matrix);
    int answer = 0;
    object->is_xferable(&answer);
    EXPECT_EQ(answer, 2);
    answer = 1;
    object->is_xferable(&answer);
    EXPECT_EQ(answer, 1);

    testsupport::ScratchPart other("core_matrix_xfer.prt");
    object->add_owning_prom_occ_part(other.Tag());
    tag_t copy = NULL_TAG;
    XFER_transfer_entities(1, &matrix, other.Tag(), &copy);
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_NE(copy, matrix);
    EXPECT_EQ(RM_ask_rm_part_of_entity(copy), other.Tag());
    EXPECT_EQ(RM_ask_entity_type(copy), ES_MATRIX_TYPE);
    double rows[6];
    EXPECT_FALSE(MATRIX_ask_raw_data(copy, rows));
    EXPECT_TRUE(MATRIX::MatricesMatch(rows, matrix));
    EXPECT_EQ(Orvo::OM::TagToPointer<MATRIX>(copy)->GetPromOccPartsOwningMatrixOccs(), nullptr);
    EXPECT_NE(object->GetPromOccPartsOwningMatrixOccs(), nullptr);
}

// Every part has its own work coordinate system: the identity at the origin until
// set, kept by one of its matrix entities, saved with it and following undo; the
// mappings of the mathematics library read the work part's.
TEST_F(Matrix, EveryPartKeepsItsOwnWorkCoordinateSystem) {
    const auto expectWcs = [](const double origin[3], const double m[9], const char* what) {
        SCOPED_TRACE(what);
        MTX3_s asked;
        double at[3];
        WCS_ask_matrix(&asked);
        WCS_ask_origin(at);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(asked.m[i], m[i], 1e-15) << i;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(at[i], origin[i]) << i;
        const tag_t tag = WCS_ask_matrix_tag();
        ASSERT_NE(tag, NULL_TAG);
        EXPECT_EQ(PART_ask_part_of_object(tag), CONTEXT_ask_work_part());
        char* sid = Orvo::OM::TagToPointer<MATRIX>(tag)->GetSid();
        EXPECT_STREQ(sid, "WCS");
        SM_free(sid);
    };
    const double zero[3] = {0, 0, 0};
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    expectWcs(zero, identity, "a new part");
    const tag_t first = WCS_ask_matrix_tag();
    EXPECT_EQ(WCS_ask_matrix_tag(), first);  // made once

    const double origin[3] = {1, 2, 3};
    const MTX3_s turned = {
        {kTurned[0], kTurned[1], kTurned[2], kTurned[3], kTurned[4], kTurned[5], kTurned[6], kTurned[7], kTurned[8]}};
    const OM_undo_mark_t mark = OM_set_undo_mark();
    WCS_set(origin, &turned, 0);
    expectWcs(origin, kTurned, "set");
    const double absolute[3] = {1, 3, 3}, expected[3] = {1, 0, 0};
    double work[3];
    map13(absolute, work);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(work[i], expected[i], 1e-15) << i;
    // Refused input changes nothing.
    const double nan[3] = {std::nan(""), 0, 0};
    EXPECT_THROW(WCS_set(nan, &turned, 0), Orvo::Error::Severe);
    expectWcs(origin, kTurned, "after a refusal");
    OM_rollback_to_mark(mark);
    expectWcs(zero, identity, "after undo");
    EXPECT_EQ(WCS_ask_matrix_tag(), first);

    WCS_set(origin, &turned, 0);
    {
        testsupport::ScratchPart other("core_matrix_wcs_other.prt");
        expectWcs(zero, identity, "another part");
        EXPECT_NE(WCS_ask_matrix_tag(), first);
        CONTEXT_set_work_part(part);
        expectWcs(origin, kTurned, "the first part again");
    }

    // Saved and loaded with the part, matrix included.
    PART_save(part, nullptr);
    PART_close(part);
    const tag_t loaded = PART_open(scratch.Path().c_str());
    scratch.Reopened(loaded);
    CONTEXT_set_work_part(loaded);
    const tag_t kept = PART_ask_wcs_matrix_if_any(loaded);
    EXPECT_NE(kept, NULL_TAG);
    expectWcs(origin, kTurned, "loaded");
    EXPECT_EQ(WCS_ask_matrix_tag(), kept);
}

}  // namespace
