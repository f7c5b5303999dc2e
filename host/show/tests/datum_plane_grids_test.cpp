/*
 * Tests the grids laid on datum planes: the spacing of their lines, the input refused with an
 * error code, and how a plane's grids follow an update, a highlight, a deletion, and a save and
 * reload. Each test makes its own scratch part, creates entities of type 197 as planes, and passes
 * the corners in through Rectangle, because a grid takes them from the caller. The log of display
 * changes outlives a single call, so the test that counts its entries clears it first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "bedrock/om.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "show/datum_plane_grids.h"
#include "show/display_changes.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"
#include "testsupport/paths.h"

namespace {

using Plane = testsupport::TypedEntity<197>;

// A rectangle at height z: `u` along X, `v` along Y, corners in order around it.
struct Rectangle {
    // Corner 1 ends the u side and corner 3 the v side, so corner 2 alone holds both lengths:
    // Rectangle(6, 2, 1) has it at (6, 2, 1). The tests below read c[2][0] and c[2][1] for that
    // reason.
    double c[4][3];
    Rectangle(double u, double v, double z = 0.0) : c{{0, 0, z}, {u, 0, z}, {u, v, z}, {0, v, z}} {}
};

// Lines run along both sides, one every spacing from the first corner, with the far
// side closing the grid; a last step within the length tolerance of the far side is
// the far side.
TEST(DatumPlaneGrids, LinesStepFromTheFirstCornerAndCloseOnTheFarSide) {
    testsupport::ScratchPart scratch("grid_lines.prt");
    // In the first row, steps of 3 along 10 give 0, 3, 6 and 9, and the far side adds 10. In the
    // third, a fourth step would land at 10 + 4e-7, past the far side, so the list ends with the
    // side itself.
    const struct {
        double u, v, spacing;
        std::vector<double> xs, ys;  // the offsets of the lines across each side
    } cases[] = {
        {10, 4, 3, {0, 3, 6, 9, 10}, {0, 3, 4}},
        {10, 5, 2.5, {0, 2.5, 5, 7.5, 10}, {0, 2.5, 5}},
        {10, 5, 2.5 + 1e-7, {0, 2.5 + 1e-7, 5 + 2e-7, 7.5 + 3e-7, 10}, {0, 2.5 + 1e-7, 5}},  // no sliver line
        {2, 1, 5, {0, 2}, {0, 1}},                                                           // spacing beyond the sides
    };
    for (const auto& c : cases) {
        const Rectangle r(c.u, c.v, 7.0);
        const tag_t grid = SKELETON_CreateDatumPlaneGrid(Plane::Create(scratch.Tag()), r.c, c.spacing);
        const std::vector<SKELETON_grid_line_t> lines = SKELETON_AskDatumPlaneGridLines(grid);
        // This must stop the test on a mismatch, since the loops below index the lines by the
        // expected counts and would run past the end of a shorter list.
        ASSERT_EQ(lines.size(), c.xs.size() + c.ys.size()) << c.spacing;
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            const SKELETON_grid_line_t& line = lines[i];  // along Y at x
            EXPECT_NEAR(line[0][0], c.xs[i], 1e-12);
            EXPECT_NEAR(line[1][0], c.xs[i], 1e-12);
            EXPECT_EQ(line[0][1], 0.0);
            EXPECT_NEAR(line[1][1], c.v, 1e-12);
            EXPECT_EQ(line[0][2], 7.0);
        }
        for (std::size_t i = 0; i < c.ys.size(); ++i) {
            // The lines across v follow those across u in one list: in the first case entries 0 to
            // 4 are at the x offsets and 5 to 7 at the y offsets.
            const SKELETON_grid_line_t& line = lines[c.xs.size() + i];  // along X at y
            EXPECT_NEAR(line[0][1], c.ys[i], 1e-12);
            EXPECT_NEAR(line[1][1], c.ys[i], 1e-12);
            EXPECT_NEAR(line[1][0] - line[0][0], c.u, 1e-12);
        }
    }
}

TEST(DatumPlaneGrids, RefusesWhatSpansNoGridAndMakesNothing) {
    testsupport::ScratchPart scratch("grid_refusals.prt");
    const tag_t plane = Plane::Create(scratch.Tag());
    const tag_t notPlane = testsupport::TypedEntity<196>::Create(scratch.Tag());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The flat rectangle has a v side of only 1e-7, too short to span a grid. The huge one, at a
    // spacing of 1e-12, would need about 1e18 lines along each side.
    const Rectangle square(4, 4), flat(4, 1e-7), huge(1e6, 1e6);
    Rectangle bad(4, 4);
    // One NaN coordinate in one corner has to be enough for refusal.
    bad.c[2][1] = nan;
    const struct {
        tag_t plane;
        const double (*corners)[3];
        double spacing;
    } cases[] = {
        {NULL_TAG, square.c, 1},
        {notPlane, square.c, 1},
        {plane, bad.c, 1},
        {plane, flat.c, 1},
        {plane, square.c, 0},
        {plane, square.c, -1},
        {plane, square.c, std::numeric_limits<double>::infinity()},
        {plane, square.c, nan},
        {plane, huge.c, 1e-12},  // more lines than can be meant
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testsupport::CodeOf([&] { SKELETON_CreateDatumPlaneGrid(c.plane, c.corners, c.spacing); }),
                  SKELETON_ERR_BAD_GRID);
        // Looked up after every refusal, so that a grid created before its input was found bad
        // would show up here.
        EXPECT_EQ(SKELETON_FindDatumPlaneGridFromDatumPlane(plane), NULL_TAG);
    }
    // A plane is no grid, and asking it for lines raises the same code as a bad creation.
    EXPECT_EQ(testsupport::CodeOf([&] { SKELETON_AskDatumPlaneGridLines(plane); }), SKELETON_ERR_BAD_GRID);
}

// The grids of a plane follow its corners together, are handed to a highlight of
// the plane, and go when the plane goes.
TEST(DatumPlaneGrids, GridsOfAPlaneFollowItsCornersItsHighlightAndItsDeletion) {
    testsupport::ScratchPart scratch("grid_follow.prt");
    const tag_t plane = Plane::Create(scratch.Tag()), other = Plane::Create(scratch.Tag());
    EXPECT_EQ(SKELETON_FindDatumPlaneGridFromDatumPlane(plane), NULL_TAG);
    // The temporary Rectangle dies at the end of the statement, yet corners are read back later,
    // so a grid has to hold its own copy.
    const tag_t first = SKELETON_CreateDatumPlaneGrid(plane, Rectangle(4, 4).c, 1);
    const tag_t second = SKELETON_CreateDatumPlaneGrid(plane, Rectangle(4, 4).c, 2);
    const tag_t elsewhere = SKELETON_CreateDatumPlaneGrid(other, Rectangle(4, 4).c, 1);
    // With several grids on a plane, the find call answers the one made first, and the full list
    // keeps the order of creation.
    EXPECT_EQ(SKELETON_FindDatumPlaneGridFromDatumPlane(plane), first);
    EXPECT_EQ(SKELETON_AskDatumPlaneGrids(plane), (std::vector<tag_t>{first, second}));
    EXPECT_EQ(SKELETON_AskDatumPlaneOfGrid(second), plane);
    EXPECT_EQ(SKELETON_AskDatumPlaneGridSpacing(second), 2.0);

    Orvo::Show::ClearDisplayChanges();
    const Rectangle moved(6, 2, 1);
    SKELETON_UpdateDatumPlaneGrid(plane, moved.c);
    for (const tag_t grid : {first, second}) {
        double c[4][3];
        SKELETON_AskDatumPlaneGridCorners(grid, c);
        // One index runs over all 12 coordinates: i = 7 is corner 2, y.
        for (int i = 0; i < 12; ++i) EXPECT_EQ(c[i / 3][i % 3], moved.c[i / 3][i % 3]);
    }
    // Sides of 6 and 2 at spacing 1 give lines at 0 to 6 and 0 to 2, hence 7 and 3.
    EXPECT_EQ(SKELETON_AskDatumPlaneGridLines(first).size(), 7u + 3u);
    double kept[4][3];
    SKELETON_AskDatumPlaneGridCorners(elsewhere, kept);
    EXPECT_EQ(kept[2][0], 4.0);
    // One update leaves one entry naming both grids, not an entry for each.
    ASSERT_EQ(Orvo::Show::DisplayChanges().size(), 1u);
    EXPECT_EQ(Orvo::Show::DisplayChanges()[0].call, "SKELETON_UpdateDatumPlaneGrid");
    EXPECT_EQ(Orvo::Show::DisplayChanges()[0].tags, (std::vector<tag_t>{first, second}));
    // A v side of 0 is passed over without an error: corner 2 keeps its y of 2 and the log gains
    // no entry.
    SKELETON_UpdateDatumPlaneGrid(plane, Rectangle(6, 0).c);  // no rectangle: the grids stay
    SKELETON_AskDatumPlaneGridCorners(second, kept);
    EXPECT_EQ(kept[2][1], 2.0);
    EXPECT_EQ(Orvo::Show::DisplayChanges().size(), 1u);

    DSS_highlight_context_s context;
    context.entities = {plane};
    SKELETON_HighlightSelectionLinesFromEntity(plane, &context);
    EXPECT_EQ(context.entities, (std::vector<tag_t>{plane, first, second}));
    // The part's tag has no grids, so this call adds nothing to the three entities.
    SKELETON_HighlightSelectionLinesFromEntity(scratch.Tag(), &context);
    EXPECT_EQ(context.entities.size(), 3u);

    OM_delete_object_of_tag(plane);
    EXPECT_FALSE(SKELETON_IsDatumPlaneGrid(first));
    EXPECT_FALSE(SKELETON_IsDatumPlaneGrid(second));
    EXPECT_TRUE(SKELETON_IsDatumPlaneGrid(elsewhere));
}

// A grid is saved with its part and found from its plane again after loading.
TEST(DatumPlaneGrids, GridsAreSavedWithTheirPart) {
    testsupport::ScratchPart scratch("grid_saved.prt");
    const tag_t plane = Plane::Create(scratch.Tag());
    SKELETON_CreateDatumPlaneGrid(plane, Rectangle(3, 2).c, 0.5);
    const std::string path = testsupport::TempPath("grid_saved_again.prt");
    PART_save(scratch.Tag(), path.c_str());
    PART_close(scratch.Tag());
    const tag_t loaded = PART_open(path.c_str());
    tag_t state = NULL_TAG;
    RM_cycle_entities_by_type(loaded, 197, &state);
    // The plane is looked up by type because the tags held before the part was closed belong to
    // the closed part.
    const tag_t again = RM_next_entity_of_type(loaded, 197, &state);
    const tag_t grid = SKELETON_FindDatumPlaneGridFromDatumPlane(again);
    ASSERT_NE(grid, NULL_TAG);
    EXPECT_EQ(SKELETON_AskDatumPlaneGridSpacing(grid), 0.5);
    // At spacing 0.5 a side of 3 takes 6 steps and 7 lines, a side of 2 takes 4 steps and 5 lines.
    EXPECT_EQ(SKELETON_AskDatumPlaneGridLines(grid).size(), 7u + 5u);
    PART_close(loaded);
    std::remove(path.c_str());
}

}  // namespace
