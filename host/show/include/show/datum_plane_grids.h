// Datum plane grids: a grid of lines laid over the display rectangle of a datum
// plane (entity type 197), made from the plane and saved with its part. A grid
// keeps the plane it was made from, its spacing and the rectangle it spans (four
// corners in order around it, as the plane's display corners are); its lines run
// along the rectangle's sides c1→c2 and c1→c4, one every `spacing` from the first
// corner, the far sides included. Those lines are what the user picks on a grid
// (its selection lines). A plane may carry several grids; each goes with the
// plane when the plane is deleted (its reference to the plane is its reason to be).
// This host draws nothing: a grid's change is kept in the display log
// (show/display_changes.h), and its highlight is handed to the highlight context.
#pragma once

#include <array>
#include <vector>

#include "bedrock/om.h"

struct DSS_highlight_context_s;

// Error of a grid that cannot be made or of a tag that names no grid.
inline constexpr int SKELETON_ERR_BAD_GRID = 3910002;

// A new grid in the plane's part over the rectangle, with lines every `spacing`.
// Raises SKELETON_ERR_BAD_GRID, making nothing, for a tag that names no live datum
// plane, corners that are not finite or span no rectangle (a side shorter than the
// length tolerance), or a spacing that is not positive and finite or that would
// give more lines than can be meant.
tag_t SKELETON_CreateDatumPlaneGrid(tag_t dplane, const double corners[4][3], double spacing);
bool SKELETON_IsDatumPlaneGrid(tag_t grid);

// The first grid made from the plane (the oldest), 0 when it has none.
tag_t SKELETON_FindDatumPlaneGridFromDatumPlane(tag_t dplane);
// Every grid made from the plane, oldest first.
std::vector<tag_t> SKELETON_AskDatumPlaneGrids(tag_t dplane);

// The plane's corners are about to become `corners`: every grid of the plane
// takes them as its rectangle (logged for undo), and the change is recorded in
// the display log with the grids' tags. A plane without grids changes nothing;
// corners that span no rectangle leave the grids as they are.
void SKELETON_UpdateDatumPlaneGrid(tag_t dplane, const double corners[4][3]);

// The grid's plane, spacing and rectangle; each raises SKELETON_ERR_BAD_GRID for a
// tag that names no grid.
tag_t SKELETON_AskDatumPlaneOfGrid(tag_t grid);
double SKELETON_AskDatumPlaneGridSpacing(tag_t grid);
void SKELETON_AskDatumPlaneGridCorners(tag_t grid, double corners[4][3]);
// The grid's selection lines, each from its start to its end: first those along
// c1→c4 (at growing distance from c1 along c1→c2), then those along c1→c2.
using SKELETON_grid_line_t = std::array<std::array<double, 3>, 2>;
std::vector<SKELETON_grid_line_t> SKELETON_AskDatumPlaneGridLines(tag_t grid);

// The highlight of an entity reaches the selection lines of the grids made from
// it: each such grid is handed to the context (after the entity), so that its
// lines show or lose the highlight with it. An entity without grids adds nothing.
void SKELETON_HighlightSelectionLinesFromEntity(tag_t entity, DSS_highlight_context_s* context);
