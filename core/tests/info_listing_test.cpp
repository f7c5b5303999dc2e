// The information listing: blocks of labelled values (titles, labels, the kinds
// of entries, string entries kept within their 30 characters, the label count)
// and planes with their coefficients in work and absolute coordinates.
#include "core/info_listing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/es_line.h"
#include "core/es_plane.h"
#include "docu/es.h"
#include "docu/rm.h"
#include "docu/part.h"
#include "docushow/plane_display.h"
#include "docutools/plane_frame.h"
#include "numera/wcs.h"
#include "testsupport/curve_part.h"
#include "testsupport/occurrences.h"
#include "testsupport/paths.h"
#include "toolbox/listwin.h"

namespace {

using Lines = std::vector<std::string>;

// A labels block: the count, then the characters as given.
std::vector<std::int32_t> LabelsBlock(int count, const std::string& characters) {
    // One integer for the count, then the characters and their NUL rounded up to whole integers.
    // For "one*two" that is 7 characters: (7 + 1 + 3) / 4 = 2, so the block has 3 integers.
    std::vector<std::int32_t> block(1 + (characters.size() + 1 + 3) / 4, 0);
    block[0] = count;
    // The size comes from the string and not from a search for its end, so a NUL inside the
    // characters is copied with all that follows it.
    std::memcpy(block.data() + 1, characters.c_str(), characters.size() + 1);
    return block;
}

// Returns the window's lines after one call. The window is emptied here and the clear flag is
// passed as 0, so the lines are those of this call alone. Arrays left out are passed as null.
Lines Listed(const std::string& title, const std::int32_t* labels, const std::int32_t* kinds = nullptr,
             const double* reals = nullptr, const std::int32_t* integers = nullptr, const char* strings = nullptr,
             const std::int32_t* lengths = nullptr) {
    base_ListWin_Clear();
    const std::vector<char> record = INFO_make_title_record(title);
    INFO_display_complex(record.data(), labels, kinds, reals, integers, strings, lengths, 0);
    return base_ListWin_AskLines();
}

// The first two stars are each listed as a space and the text after the second is dropped:
// "Ab*cd*ef*gh" gives "Ab", space, "cd", space. A title is cut at 99 characters. With no labels
// the title is the only line, even when it is empty.
TEST(InfoDisplayComplex, TitleStopsAtItsSecondStar) {
    const struct {
        std::string title, listed;
    } cases[] = {
        {"Ab*cd*ef*gh", "Ab cd "},
        {"no stars", "no stars"},
        {"one*star", "one star"},
        {"", ""},
        {std::string(150, 't'), std::string(99, 't')},
    };
    for (const auto& c : cases) EXPECT_EQ(Listed(c.title, nullptr), Lines{c.listed}) << c.title;
}

TEST(InfoDisplayComplex, EntriesByKind) {
    const std::string longLabel(120, 'L');
    const auto labels = LabelsBlock(7, "real*twice*int*text*empty*other*" + longLabel + "*");
    // Each value array is indexed by the entry's own position, not by a count per kind: the third
    // label reads integers[2] = 42 and the seventh reads reals[6] = 2.25. Kinds 2 and 5 read a
    // real, 3 an integer and 8 a string; 7 lists its label alone.
    const std::int32_t kinds[] = {2, 5, 3, 8, 8, 7, 2};
    // The negative zero is listed as "0", without its sign.
    const double reals[] = {1.5, -0.0, 0, 0, 0, 0, 2.25};
    const std::int32_t integers[] = {0, 0, 42, 0, 0, 0, 0};
    char strings[7][INFO_STRING_ENTRY_SIZE] = {};
    std::memcpy(strings[3], "abcdef", 6);
    // The length decides how much is shown: 3 of "abcdef" gives "abc". A length of 0 still leaves
    // the space after the label, unlike an entry of kind 7.
    const std::int32_t lengths[] = {0, 0, 0, 3, 0, 0, 0};
    EXPECT_EQ(
        Listed("T", labels.data(), kinds, reals, integers, &strings[0][0], lengths),
        (Lines{"T", "real 1.5", "twice 0", "int 42", "text abc", "empty ", "other", std::string(99, 'L') + " 2.25"}));
    // Without kinds every label is listed alone.
    EXPECT_EQ(Listed("T", labels.data()),
              (Lines{"T", "real", "twice", "int", "text", "empty", "other", std::string(99, 'L')}));
    // With kinds but without the value arrays they read, every label is listed alone;
    // a string entry needs both its characters and its lengths.
    const Lines alone{"T", "real", "twice", "int", "text", "empty", "other", std::string(99, 'L')};
    EXPECT_EQ(Listed("T", labels.data(), kinds), alone);
    EXPECT_EQ(Listed("T", labels.data(), kinds, nullptr, nullptr, &strings[0][0], nullptr), alone);
    EXPECT_EQ(Listed("T", labels.data(), kinds, nullptr, nullptr, nullptr, lengths), alone);
}

TEST(InfoDisplayComplex, StringLengthsStayWithinTheirEntry) {
    // Two entries side by side: a length above 30 lists the first entry only, a
    // negative one lists nothing.
    char strings[2][INFO_STRING_ENTRY_SIZE];
    // Neither entry holds a NUL, so only the length can end the text. Taking the 45 as given would
    // run on into the b's of the second entry.
    std::memset(strings[0], 'a', INFO_STRING_ENTRY_SIZE);
    std::memset(strings[1], 'b', INFO_STRING_ENTRY_SIZE);
    const auto labels = LabelsBlock(2, "long*negative*");
    const std::int32_t kinds[] = {8, 8};
    const std::int32_t lengths[] = {45, -3};
    EXPECT_EQ(Listed("", labels.data(), kinds, nullptr, nullptr, &strings[0][0], lengths),
              (Lines{"", "long " + std::string(30, 'a'), "negative "}));
}

TEST(InfoDisplayComplex, LabelsStopAtTheirCountAndAtTheBlockEnd) {
    // More labels than the count: the rest are not read.
    const auto counted = LabelsBlock(2, "one*two*three*");
    // The third label is in the block, but the count of 2 ends the listing before it.
    EXPECT_EQ(Listed("", counted.data()), (Lines{"", "one", "two"}));
    // A count beyond the labels, the last one unterminated: the block ends with
    // its characters.
    const auto unterminated = LabelsBlock(5, "one*two");
    EXPECT_EQ(Listed("", unterminated.data()), (Lines{"", "one", "two"}));
    const auto none = LabelsBlock(0, "one*");
    EXPECT_EQ(Listed("", none.data()), Lines{""});
    // A NUL character ends the block: what follows it is not read.
    const auto cut = LabelsBlock(5, std::string("one*two\0three*", 14));
    EXPECT_EQ(Listed("", cut.data()), (Lines{"", "one", "two"}));
}

TEST(InfoDisplayComplex, ClearFlagEmptiesTheWindowFirst) {
    base_ListWin_Clear();
    base_ListWin_OutputLine("before");
    const std::vector<char> record = INFO_make_title_record("kept");
    INFO_display_complex(record.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(base_ListWin_AskLines(), (Lines{"before", "kept"}));
    // The same call with the flag at 1 drops both earlier lines before it writes its own.
    INFO_display_complex(record.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(base_ListWin_AskLines(), Lines{"kept"});
    // Without a title record the title line is empty.
    INFO_display_complex(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(base_ListWin_AskLines(), Lines{""});
}

class InfoPlane : public testsupport::LibraryPartTest {
protected:
    // The plane is made in the current work part. `rows` holds the X, Y and Z directions one after
    // the other, with Z along the plane's normal.
    tag_t Plane(const double origin[3], const double rows[9]) {
        tag_t plane = NULL_TAG;
        ES_create_plane(origin, rows, &plane);
        return plane;
    }
    Lines List(tag_t plane) {
        base_ListWin_Clear();
        // What b601 received earlier is forgotten too, so a test that asks for it afterwards
        // learns only about this listing.
        b601_clear_received();
        INFO_plane(plane);
        return base_ListWin_AskLines();
    }
    // Builds the full listing of a plane: point, normal, then the coefficients A to D in work and
    // in absolute coordinates. The note about a zero normal stands just before the work
    // coefficients.
    static Lines Expected(const std::string& point, const std::string& normal, const Lines& work, const Lines& absolute,
                          bool zeroNote = false) {
        Lines lines{"Point    " + point, BASE_LISTWIN_SEPARATOR, "Normal   " + normal, BASE_LISTWIN_SEPARATOR};
        if (zeroNote) lines.push_back(INFO_ZERO_NORMAL_NOTE);
        lines.push_back("Coefficients (WCS)  ");
        lines.insert(lines.end(), work.begin(), work.end());
        lines.push_back(BASE_LISTWIN_SEPARATOR);
        lines.push_back("Coefficients (Absolute) ");
        lines.insert(lines.end(), absolute.begin(), absolute.end());
        return lines;
    }
};

TEST_F(InfoPlane, HorizontalPlaneThroughZFive) {
    const double origin[3] = {0, 0, 5}, rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const Lines coefficients{"   A 0", "   B 0", "   C 1", "   D 5"};
    EXPECT_EQ(List(Plane(origin, rows)), Expected("WCS (0, 0, 5) Absolute (0, 0, 5)",
                                                  "WCS (0, 0, 1) Absolute (0, 0, 1)", coefficients, coefficients));
    double point[3], normal[3];
    // The listing also hands the plane's point and normal to b601; a plane that was listed must
    // have arrived there.
    ASSERT_TRUE(b601_ask_received(point, normal));
    EXPECT_EQ(point[2], 5.0);
    EXPECT_EQ(normal[2], 1.0);
}

TEST_F(InfoPlane, VerticalPlaneAtDistanceFive) {
    const double origin[3] = {3, 4, 0}, rows[9] = {-0.8, 0.6, 0, 0, 0, 1, 0.6, 0.8, 0};
    // D is the normal times the point: 0.6 * 3 + 0.8 * 4 = 1.8 + 3.2 = 5.
    const Lines coefficients{"   A 0.6", "   B 0.8", "   C 0", "   D 5"};
    EXPECT_EQ(List(Plane(origin, rows)),
              Expected("WCS (3, 4, 0) Absolute (3, 4, 0)", "WCS (0.6, 0.8, 0) Absolute (0.6, 0.8, 0)", coefficients,
                       coefficients));
}

TEST_F(InfoPlane, WorkCoordinatesFollowTheWorkSystem) {
    // Work system at (0, 0, 2), turned a quarter about z: work x is absolute y.
    const double wcsOrigin[3] = {0, 0, 2};
    const MTX3_s turned{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
    WCS_set(wcsOrigin, &turned, 0);
    const double origin[3] = {3, 4, 0}, rows[9] = {-0.8, 0.6, 0, 0, 0, 1, 0.6, 0.8, 0};
    // The point less the work origin is (3, 4, -2); along the work axes (0, 1, 0) and (-1, 0, 0)
    // it becomes (4, -3, -2). The normal is only turned, not moved: (0.8, -0.6, 0). D stays 0.8 *
    // 4 + 0.6 * 3 = 5, because the shift along z is at right angles to the normal.
    EXPECT_EQ(List(Plane(origin, rows)),
              Expected("WCS (4, -3, -2) Absolute (3, 4, 0)", "WCS (0.8, -0.6, 0) Absolute (0.6, 0.8, 0)",
                       {"   A 0.8", "   B -0.6", "   C 0", "   D 5"}, {"   A 0.6", "   B 0.8", "   C 0", "   D 5"}));
}

TEST_F(InfoPlane, ZeroNormalListsZeroCoefficientsWithANote) {
    const double origin[3] = {1, 2, 3}, rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const tag_t plane = Plane(origin, rows);
    // A matrix entity whose stored rows are zero: its normal X × Y is zero.
    const double zeros[6] = {};
    rm413(ES_ask_matrix_tag_of_entity(plane), RM_REAL_DATA_CODE, 1, 6, zeros);
    // A zero normal cannot be made unit, so D is 0 as well, although the point is not at the
    // origin.
    const Lines zero{"   A 0", "   B 0", "   C 0", "   D 0"};
    EXPECT_EQ(List(plane),
              Expected("WCS (1, 2, 3) Absolute (1, 2, 3)", "WCS (0, 0, 0) Absolute (0, 0, 0)", zero, zero, true));
}

TEST_F(InfoPlane, NormalIsListedAsAskedAndMadeUnitForTheCoefficients) {
    const double origin[3] = {0, 0, 3}, rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const tag_t plane = Plane(origin, rows);
    // Stored rows X = (2, 0, 0), Y = (0, 1, 0): the normal X × Y is (0, 0, 2).
    const double doubled[6] = {2, 0, 0, 0, 1, 0};
    rm413(ES_ask_matrix_tag_of_entity(plane), RM_REAL_DATA_CODE, 1, 6, doubled);
    // The normal (0, 0, 2) divided by its length gives C = 1 and D = 3; without that step they
    // would be 2 and 6.
    const Lines coefficients{"   A 0", "   B 0", "   C 1", "   D 3"};
    EXPECT_EQ(List(plane), Expected("WCS (0, 0, 3) Absolute (0, 0, 3)", "WCS (0, 0, 2) Absolute (0, 0, 2)",
                                    coefficients, coefficients));
}

TEST_F(InfoPlane, OccurrenceListsItsPrototypeInTheAssembly) {
    // A plane of an inch part placed in this (millimetre) part, moved by 10 along x.
    const tag_t child = PART_create_part(testsupport::TempPath("info_plane_child.prt").c_str(), PART_UNITS_INCHES,
                                         nullptr);
    // The plane goes into the work part, so the child has to be the work part while it is made,
    // and the assembly again before the occurrence is placed and listed.
    CONTEXT_set_work_part(child);
    const double origin[3] = {0, 0, 5}, rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const tag_t plane = Plane(origin, rows);
    CONTEXT_set_work_part(part);
    const tag_t occurrence = testsupport::OccurrenceIn(part, child, plane, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    double matrix[9], at[3];
    ASSERT_EQ(v6071(occurrence, matrix, at), 0);
    EXPECT_NEAR(at[0], 10.0, 1e-12);
    // 5 inches are 127 millimetres. The move of 10 is already in the assembly's units, and the
    // direction in `matrix` keeps its length of 1.
    EXPECT_NEAR(at[2], 127.0, 1e-12);
    EXPECT_NEAR(matrix[8], 1.0, 1e-12);
    const Lines listed = List(occurrence);
    // Stops here on an empty listing, since back() on an empty vector is undefined.
    ASSERT_FALSE(listed.empty());
    // The last line is D in absolute coordinates, so the listing uses the occurrence's place in
    // the assembly and not the prototype's 5.
    EXPECT_EQ(listed.back(), "   D 127");
}

TEST_F(InfoPlane, AnythingButAPlaneListsNothing) {
    const double ends[6] = {0, 0, 0, 1, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    // An object of another class, the null tag and a number that no create call here returned.
    for (const tag_t tag : {line, NULL_TAG, tag_t{123456}}) {
        EXPECT_TRUE(List(tag).empty()) << tag;
        double point[3], normal[3];
        // List has just cleared b601, so a false answer means that nothing was handed over for
        // this tag either.
        EXPECT_FALSE(b601_ask_received(point, normal));
    }
}

}  // namespace
