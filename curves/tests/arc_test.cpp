// Arc entities: the factory and its flags, the queries in relative and absolute
// coordinates, the record writers under the smart-object rule with undo, the
// angle-order note, the placement of a matrix from outside the work part, and
// the arc's data and matrix through save and load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/om_undo.h"
#include "core/es_matrix.h"
#include "curves/ARC.h"
#include "curves/WireFrame_Line.h"
#include "instances/occ.h"
#include "testsupport/entities.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"

using Orvo::ARC;
using Orvo::ARCFactory;
using Orvo::Math::Point3;

namespace {

// Rows X = (0, 1, 0), Y = (0, 0, 1): Z = X x Y = (1, 0, 0).
const double kX[3] = {0, 1, 0};
const double kY[3] = {0, 0, 1};

class Arcs : public testsupport::CurvePartTest {
protected:
    void SetUp() override {
        CurvePartTest::SetUp();
        matrix = testsupport::NewMatrix(part, kX, kY);
    }

    tag_t NewArc(bool condemned = false, bool occurrenceable = true) {
        return OM_ask_object_tag(
            ARCFactory::object(part, 0.25, 2.0, 3.0, {1, 2, 4}, matrix, condemned, occurrenceable));
    }
    static ARC* Arc(tag_t tag) { return Orvo::OM::TagToPointer<ARC>(tag); }
    // A new root part in which the work part is placed by `placement`, that
    // placement's occurrence being the work occurrence.
    tag_t PlacingAssembly(const char* name, const double placement[16]) {
        const tag_t assembly = testsupport::NewPart(name);
        OCC_create_instance(assembly, part, placement, "WORK");
        const tag_t root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(assembly));
        CONTEXT_set_root_part_quiet(assembly);
        CONTEXT_set_work_occ(OCC_ask_children_of_part_occ(root).at(0));
        return assembly;
    }
    static std::vector<double> Record(tag_t tag) {
        double a[2];
        Arc(tag)->ask_start_and_end_angle(&a[0], &a[1]);
        const Point3 c = Arc(tag)->ask_center_in_relative_coords();
        return {a[0], a[1], c.x, c.y, c.z, Arc(tag)->ask_radius()};
    }

    tag_t matrix = NULL_TAG;
};

}  // namespace

TEST_F(Arcs, FactoryMakesAnArcOnItsMatrixWithTheGivenStates) {
    const tag_t arc = NewArc();
    EXPECT_EQ(RM_ask_entity_type(arc), 5);
    EXPECT_EQ(RM_ask_entity_subtype(arc), 0);
    EXPECT_TRUE(RM_ask_alive_state(arc));
    EXPECT_FALSE(RM_ask_not_occurrenceable_state(arc));
    EXPECT_EQ((Record(arc)), (std::vector<double>{0.25, 2.0, 1, 2, 4, 3.0}));
    EXPECT_EQ(Arc(arc)->ask_matrix_tag(), matrix);
    EXPECT_EQ(OM_ask_object_tag(Arc(arc)->ask_csys_matrix()), matrix);
    // Absolute centre M^T c = 1 X + 2 Y + 4 Z = (4, 1, 2).
    const Point3 c = Arc(arc)->ask_center();
    testsupport::ExpectNear3(c.data(), 4, 1, 2, 0);
    double start = 0;
    Arc(arc)->ask_start_and_end_angle(&start, nullptr);  // either output may be omitted
    EXPECT_EQ(start, 0.25);

    const tag_t temporary = NewArc(true, false);
    EXPECT_TRUE(RM_ask_condemned_state(temporary));
    EXPECT_TRUE(RM_ask_not_occurrenceable_state(temporary));

    // Without a matrix the arc gets a new identity matrix of its part.
    const tag_t plain = OM_ask_object_tag(ARCFactory::object(part, 0, 1, 1, {0, 0, 0}, NULL_TAG, false, true));
    const tag_t identity = Arc(plain)->ask_matrix_tag();
    ASSERT_NE(identity, NULL_TAG);
    EXPECT_NE(identity, matrix);
    EXPECT_EQ(RM_ask_entity_type(identity), 55);
    EXPECT_EQ(PART_ask_part_of_object(identity), part);
    double values[9];
    ES_ask_elements_of_matrix(identity, values);
    EXPECT_EQ((std::vector<double>(values, values + 9)), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST_F(Arcs, SettersWritePlainArcsUndoablyAndLeaveSmartArcsAlone) {
    const tag_t arc = NewArc();
    const std::vector<double> before = Record(arc);
    struct {
        const char* name;
        void (*set)(tag_t);
        std::vector<double> after;
    } const cases[] = {
        {"parameters",
         [](tag_t a) {
             const double v[2] = {-1, 1};
             ARC_set_parameters(a, v);
         },
         {-1, 1, 1, 2, 4, 3}},
        {"center",
         [](tag_t a) {
             ARC_set_center(a, {7, 8, 9});
         },
         {0.25, 2, 7, 8, 9, 3}},
        {"radius", [](tag_t a) { ARC_set_radius(a, 0.5); }, {0.25, 2, 1, 2, 4, 0.5}},
        {"data",
         [](tag_t a) {
             const double d[6] = {0, 3, 0, 0, 1, 2};
             ARC_set_data(a, d);
         },
         {0, 3, 0, 0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OM_undo_mark_t mark = OM_set_undo_mark();
        // Start from an arc not marked modified, so that each setter must mark it.
        testsupport::ClearModified(Arc(arc));
        ASSERT_FALSE(RM_ask_modified_state(arc));
        c.set(arc);
        EXPECT_EQ(Record(arc), c.after);
        EXPECT_TRUE(RM_ask_modified_state(arc));
        OM_rollback_to_mark(mark);
        EXPECT_EQ(Record(arc), before);
    }
    testsupport::MakeSmart(arc);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(arc);
        EXPECT_EQ(Record(arc), before);
    }
    const double data[6] = {0, 1, 0, 0, 0, 1};
    const tag_t other = testsupport::NewMatrix(part, kY, kX);
    ARC_set_data_and_csys_matrix(arc, data, other);
    EXPECT_EQ(Arc(arc)->ask_matrix_tag(), matrix);
}

TEST_F(Arcs, SettersRefuseObjectsThatAreNoArcs) {
    const tag_t line = OM_ask_object_tag(Orvo::WireFrame::LineFactory::create_from_points(part, {0, 0, 0}, {1, 0, 0}));
    const std::string text = testsupport::RaisedText(660008, [&] { ARC_set_radius(line, 2.0); });
    char expected[64];
    std::snprintf(expected, sizeof expected, "Orvo::WireFrame::Line %u is not of class ARC_c", line);
    EXPECT_EQ(text, expected);
}

TEST_F(Arcs, AnEndAngleBelowTheStartIsNotedAtCheckingLevelsAboveZeroAndWrittenAnyway) {
    const double reversed[2] = {2.0, 1.0};
    for (const int level : {0, 1}) {
        const tag_t arc = NewArc();
        const std::string log = testsupport::LogAt(level, [&] { ARC_set_parameters(arc, reversed); });
        EXPECT_EQ(Record(arc)[0], 2.0);
        EXPECT_EQ(Record(arc)[1], 1.0);
        if (level > 0) {
            char expected[96];
            std::snprintf(expected, sizeof expected, "ARC [%u]: start_angle [2.000000] > end_angle [1.000000]\n", arc);
            EXPECT_EQ(log, expected);
        } else {
            EXPECT_EQ(log, "");
        }
    }
    // An end at or beyond the start is no violation, at any level.
    for (const double end : {1.0, 3.0}) {
        const double angles[2] = {1.0, end};
        const tag_t arc = NewArc();
        EXPECT_EQ(testsupport::LogAt(1, [&] { ARC_set_parameters(arc, angles); }), "") << end;
        EXPECT_EQ(Record(arc)[1], end);
    }
}

// A matrix tag is checked for its class above checking level 0; a null one is
// no matrix to check and simply clears the arc's.
TEST_F(Arcs, ANullMatrixClearsTheArcsAtEveryCheckingLevel) {
    for (const int level : {0, 1}) {
        const tag_t arc = NewArc();
        testsupport::CheckingLevel checking(level);
        ARC__set_csys_matrix(arc, NULL_TAG);
        EXPECT_EQ(Arc(arc)->ask_matrix_tag(), NULL_TAG) << level;
    }
}

// Above checking level 0 the arc takes no tag of another class for its matrix.
TEST_F(Arcs, AMatrixTagOfAnotherClassIsRefusedAboveCheckingLevelZero) {
    const tag_t arc = NewArc();
    const tag_t line = OM_ask_object_tag(Orvo::WireFrame::LineFactory::create_from_points(part, {0, 0, 0}, {1, 0, 0}));
    testsupport::CheckingLevel checking(1);
    EXPECT_EQ(testsupport::CodeOf([&] { Arc(arc)->set_matrix_tag(line); }), Orvo::OM::kBadObjectError);
    EXPECT_EQ(Arc(arc)->ask_matrix_tag(), matrix);
}

TEST_F(Arcs, AMatrixFromOutsideTheRootPartTreeIsRefused) {
    const tag_t elsewhere = testsupport::NewPart("arc_foreign_matrix");
    const tag_t foreign = testsupport::NewMatrix(elsewhere, kX, kY);
    const tag_t arc = NewArc();
    testsupport::RaisedText(660007, [&] { ARC__set_csys_matrix(arc, foreign); });
    EXPECT_EQ(Arc(arc)->ask_matrix_tag(), matrix);
    PART_close(elsewhere);
}

TEST_F(Arcs, AnOccurrenceOfAWorkPartMatrixGivesTheArcItsPrototype) {
    // The assembly is the root part; the work part is placed in it.
    const double shift[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t assembly = PlacingAssembly("arc_assembly", shift);
    const tag_t workOcc = CONTEXT_ask_work_occ();
    const tag_t occurrence = OCC_establish_occurrence(workOcc, matrix);
    const tag_t arc = NewArc();
    const tag_t other = testsupport::NewMatrix(part, kY, kX);
    ARC__set_csys_matrix(arc, other);
    EXPECT_EQ(Arc(arc)->ask_matrix_tag(), other);
    ARC__set_csys_matrix(arc, occurrence);
    EXPECT_EQ(Arc(arc)->ask_matrix_tag(), matrix);
    CONTEXT_set_root_part_quiet(part);
    PART_close(assembly);
}

TEST_F(Arcs, AMatrixOfTheAssemblyBecomesAWorkPartMatrixSeenThroughTheWorkOccurrence) {
    // The work part sits in the assembly turned a quarter about Z: its X axis is the
    // assembly's Y axis, its Y axis the assembly's -X.
    const double turn[16] = {0, -1, 0, 5, 1, 0, 0, 7, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t assembly = PlacingAssembly("arc_turned_assembly", turn);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    CONTEXT_set_work_part(assembly);
    const tag_t inAssembly = testsupport::NewMatrix(assembly, x, y);
    CONTEXT_set_work_part(part);

    const tag_t arc = NewArc();
    ARC__set_csys_matrix(arc, inAssembly);
    const tag_t made = Arc(arc)->ask_matrix_tag();
    ASSERT_NE(made, inAssembly);
    EXPECT_EQ(PART_ask_part_of_object(made), part);
    double values[9];
    ES_ask_elements_of_matrix(made, values);
    const double want[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(values[i], want[i], 1e-15) << i;
    CONTEXT_set_root_part_quiet(part);
    PART_close(assembly);
}

// An occurrence of a matrix whose prototype lies in no part of the arc is no
// matrix of the arc's part, not even when the occurrence lies in that part: its
// rows, seen in the assembly, make a new matrix of the arc's part.
TEST_F(Arcs, AnOccurrenceOfAnotherPartsMatrixBecomesAMatrixOfTheArcsPart) {
    const tag_t assembly = testsupport::NewPart("arc_sibling_assembly");
    const tag_t sibling = testsupport::NewPart("arc_sibling");
    const double shift[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    OCC_create_instance(assembly, part, shift, "WORK");
    OCC_create_instance(assembly, sibling, shift, "SIBLING");
    const tag_t root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(assembly));
    const std::vector<tag_t> children = OCC_ask_children_of_part_occ(root);
    ASSERT_EQ(children.size(), 2u);
    CONTEXT_set_root_part_quiet(assembly);
    CONTEXT_set_work_occ(children.at(0));
    const tag_t theirs = testsupport::NewMatrix(sibling, kX, kY);
    const tag_t occurrence = OCC_establish_occurrence(children.at(1), theirs);
    ASSERT_EQ(PART_ask_part_of_object(occurrence), assembly);

    const tag_t arc = NewArc();
    ARC__set_csys_matrix(arc, occurrence);
    const tag_t made = Arc(arc)->ask_matrix_tag();
    EXPECT_NE(made, theirs);
    EXPECT_EQ(PART_ask_part_of_object(made), part);

    CONTEXT_set_work_part(assembly);
    const tag_t top = OM_ask_object_tag(ARCFactory::object(assembly, 0, 1, 1, {0, 0, 0}, NULL_TAG, false, true));
    ARC__set_csys_matrix(top, occurrence);
    const tag_t placed = Arc(top)->ask_matrix_tag();
    EXPECT_NE(placed, occurrence);
    EXPECT_NE(placed, theirs);
    EXPECT_EQ(PART_ask_part_of_object(placed), assembly);
    double values[9];
    ES_ask_elements_of_matrix(placed, values);
    const double want[9] = {kX[0], kX[1], kX[2], kY[0], kY[1], kY[2], 1, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(values[i], want[i], 1e-15) << i;
    CONTEXT_set_work_part(part);
    CONTEXT_set_root_part_quiet(part);
    PART_close(assembly);
    PART_close(sibling);
}

// The work occurrence places only the work part: an arc of another loaded part
// keeps a matrix of its own part as it stands, and an assembly matrix, which no
// occurrence can carry into that part, is refused with the arc's matrix kept.
TEST_F(Arcs, AnArcOutsideTheWorkPartTakesItsOwnPartsMatrixAndRefusesAnAssemblyOne) {
    const double shift[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t assembly = PlacingAssembly("arc_home_assembly", shift);
    const tag_t other = testsupport::NewPart("arc_home_other");
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    CONTEXT_set_work_part(assembly);
    const tag_t inAssembly = testsupport::NewMatrix(assembly, x, y);
    CONTEXT_set_work_part(part);

    const tag_t own = testsupport::NewMatrix(other, kX, kY);
    const tag_t arc = OM_ask_object_tag(ARCFactory::object(other, 0, 1, 1, {0, 0, 0}, own, false, true));
    EXPECT_EQ(Arc(arc)->ask_matrix_tag(), own);
    const tag_t another = testsupport::NewMatrix(other, kY, kX);
    ARC__set_csys_matrix(arc, another);
    EXPECT_EQ(Arc(arc)->ask_matrix_tag(), another);
    testsupport::RaisedText(660007, [&] { ARC__set_csys_matrix(arc, inAssembly); });
    EXPECT_EQ(Arc(arc)->ask_matrix_tag(), another);
    CONTEXT_set_root_part_quiet(part);
    PART_close(other);
    PART_close(assembly);
}

TEST_F(Arcs, ArcDataAndMatrixSurviveSaveAndLoad) {
    NewArc();
    const std::string path = testsupport::TempPath("arcs_saved.prt");
    PART_save(part, path.c_str());
    PART_close(part);
    part = PART_open(path.c_str());
    tag_t cycle = NULL_TAG;
    RM_cycle_entities_by_type(part, 5, &cycle);
    const tag_t arc = RM_next_entity_of_type(part, 5, &cycle);
    ASSERT_NE(arc, NULL_TAG);
    EXPECT_EQ((Record(arc)), (std::vector<double>{0.25, 2.0, 1, 2, 4, 3.0}));
    const Orvo::MATRIX* loaded = Arc(arc)->ask_csys_matrix();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(PART_ask_part_of_object_p(loaded), part);
    testsupport::ExpectNear3(Arc(arc)->ask_center().data(), 4, 1, 2, 0);
    std::remove(path.c_str());
}
