// Datum plane grids (see show/datum_plane_grids.h).
#include "show/datum_plane_grids.h"

#include <cmath>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "docu/om_table.h"
#include "docu/rm.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "show/display_changes.h"

namespace OM = Orvo::OM;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;

namespace Orvo {

// Keeps rectangular line grids laid over datum planes as model objects and computes their lines on
// request. A grid holds a reference to its plane, a spacing and four corners; its lines are
// derived from these and not stored. Creating and updating pass the corners through the same
// check, so that reading the lines can divide by the side lengths. The way from a plane to its
// grids is the plane reference followed backwards, so the plane itself carries no list to keep in
// step.
class SKELETON_datum_plane_grid : public OM::TaggedObject {
public:
    // Bound to the global class id below, whose address the attribute table and the registrant
    // also take, so all of them see one value.
    static int& ThisClassId;
    static OM::AttributeId dplaneAttId;
    static OM::AttributeId spacingAttId;
    static OM::AttributeId cornersAttId;
    tag_t m_dplane;
    double m_spacing;
    double m_corners[12];

    // A grid stands for lines over its plane: it goes with the plane.
    void on_reference_deleted(MethodicObject*, const OM::AttributeId& attribute, MethodicObject*,
                              OM_deleted_ref_action_t* action) override {
        // For another attribute the action stays as the caller set it.
        if (attribute == dplaneAttId) *action = OM_deleted_ref_delete_referrer;
    }

protected:
    friend struct Docu::ClassAccess;
    SKELETON_datum_plane_grid(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~SKELETON_datum_plane_grid() override = default;
};

}  // namespace Orvo

int SKELETON_datum_plane_gridClassId = 0;

namespace Orvo {
int& SKELETON_datum_plane_grid::ThisClassId = SKELETON_datum_plane_gridClassId;
OM::AttributeId SKELETON_datum_plane_grid::dplaneAttId;
OM::AttributeId SKELETON_datum_plane_grid::spacingAttId;
OM::AttributeId SKELETON_datum_plane_grid::cornersAttId;
}  // namespace Orvo

namespace {

using Grid = Orvo::SKELETON_datum_plane_grid;
namespace Math = Orvo::Math;

// Must stay equal to the type number that DATUM_plane_regenerate_display_all cycles through, or
// the two would disagree on what a datum plane is.
constexpr int kDatumPlaneType = 197;

const char* const kSchemaNames[] = {"SHOW", "Orvo::SHOW"};

OM::ClassAttributeStruct g_gridAtts[] = {
    AttributeEntry(&SKELETON_datum_plane_gridClassId, &Grid::dplaneAttId, "dplane", 101,
                   OM_FIELD_OFFSET(Grid, m_dplane), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&SKELETON_datum_plane_gridClassId, &Grid::spacingAttId, "spacing", 102,
                   OM_FIELD_OFFSET(Grid, m_spacing), OM::kTypeDouble),
    AttributeEntry(&SKELETON_datum_plane_gridClassId, &Grid::cornersAttId, "corners", 103,
                   OM_FIELD_OFFSET(Grid, m_corners), OM::kTypeDouble, 0, 12),
};

OM::ClassRegistrant g_grid("Orvo::SKELETON_datum_plane_grid", 0, nullptr, &SKELETON_datum_plane_gridClassId, 110, 0, 3,
                           g_gridAtts, "Orvo::OM::TaggedObject", "Orvo::SHOW", 2, kSchemaNames, 1,
                           ClassAccess::Create<Grid>, ClassAccess::Size<Grid>, nullptr, nullptr);

Grid* GridOrNull(tag_t tag) { return OM::TagIfLoadedOfClass<Grid>(tag); }

// Callers use the returned pointer without a test of their own; a tag that is not a loaded grid
// ends in the raise here.
Grid* GridOf(tag_t tag) {
    Grid* grid = GridOrNull(tag);
    if (!grid) ERROR_raise(__FILE__, __LINE__, SKELETON_ERR_BAD_GRID, "Object %u is not a datum plane grid", tag);
    return grid;
}

// The edge from corner 0 to corner `to`. Corners 1 and 3 are the neighbours of corner 0 whose
// edges span the grid.
Math::Vector3 Side(const double corners[4][3], int to) {
    return {corners[to][0] - corners[0][0], corners[to][1] - corners[0][1], corners[to][2] - corners[0][2]};
}

// How many lines run along one side over a side of `length`: one at the start,
// one every spacing, and the far side when the last step falls short of it
// (within the length tolerance the last step is the far side).
std::size_t LineCount(double length, double spacing) {
    // With spacing 3 and a tiny tolerance, length 10 gives floor(3.33) + 2 = 5 lines, at 0, 3, 6,
    // 9 and 10. Length 9 falls just under 3 steps and gives 4, at 0, 3, 6 and 9, so the far side
    // is not drawn twice.
    const double steps = (length - EQ_ask_length_tolerance()) / spacing;
    return static_cast<std::size_t>(std::floor(steps)) + 2;
}

// Finite corners spanning a rectangle, and a spacing that gives lines that can be
// meant over it.
bool IsGrid(const double corners[4][3], double spacing) {
    if (!corners || !Math::AllFinite(corners[0], 12) || !std::isfinite(spacing) || !(spacing > 0.0)) return false;
    const double tol = EQ_ask_length_tolerance();
    const double u = Math::Norm(Side(corners, 1)), v = Math::Norm(Side(corners, 3));
    if (u <= tol || v <= tol) return false;
    // An upper bound on both LineCount results together, as each is at most its side over the
    // spacing plus 2. The limit of 1e9 is tested first, so that an infinite or huge value never
    // reaches the cast to an integer.
    const double lines = (u + v) / spacing + 4.0;
    return lines < 1e9 && Orvo::Memory::SizeCanBeMeant(static_cast<std::size_t>(lines), sizeof(SKELETON_grid_line_t));
}

void WriteCorners(Grid* grid, const double corners[4][3]) {
    // The attribute is a flat run of 12 numbers, corner after corner: element 7 is corner 7 / 3 =
    // 2, coordinate 7 % 3 = 1, its y. ReadCorners must use the same layout.
    for (int i = 0; i < 12; ++i) OM_set_real_elem(grid, Grid::cornersAttId, i, corners[i / 3][i % 3]);
}

void ReadCorners(const Grid* grid, double corners[4][3]) {
    for (int i = 0; i < 12; ++i) corners[i / 3][i % 3] = OM_ask_real_elem(grid, Grid::cornersAttId, i);
}

}  // namespace

// Plane, corners and spacing are all checked before the object is created, so refused input leaves
// no half-filled grid behind. The new grid joins the root object group of its plane. A plane that
// already has a grid is not refused, so one plane can carry several.
tag_t SKELETON_CreateDatumPlaneGrid(tag_t dplane, const double corners[4][3], double spacing) {
    OM::Object* plane = dplane ? TAG_ask_pointer_of_tag(dplane) : nullptr;
    if (!plane || RM_ask_entity_type(dplane) != kDatumPlaneType)
        ERROR_raise(__FILE__, __LINE__, SKELETON_ERR_BAD_GRID, "Object %u is not a datum plane", dplane);
    if (!IsGrid(corners, spacing))
        ERROR_raise(__FILE__, __LINE__, SKELETON_ERR_BAD_GRID,
                    "A datum plane grid needs finite corners spanning a rectangle and a positive spacing");
    OM::Object* object = OM_create_object(SKELETON_datum_plane_gridClassId);
    OM_add_to_root_object_group(OM_ask_root_object_group(plane), object);
    auto* grid = static_cast<Grid*>(object);
    OM_set_tag(grid, Grid::dplaneAttId, dplane);
    OM_set_real(grid, Grid::spacingAttId, spacing);
    WriteCorners(grid, corners);
    return OM_ask_object_tag(grid);
}

bool SKELETON_IsDatumPlaneGrid(tag_t grid) { return GridOrNull(grid) != nullptr; }

std::vector<tag_t> SKELETON_AskDatumPlaneGrids(tag_t dplane) {
    std::vector<tag_t> grids;
    const OM::Object* plane = dplane ? TAG_ask_pointer_of_tag(dplane) : nullptr;
    if (!plane) return grids;
    OM::Object** referrers = nullptr;
    // Finds the objects whose dplane attribute refers to this plane. The array is released below,
    // while the objects in it stay untouched.
    const int count = OM_ask_referencing_objects(plane, &Grid::dplaneAttId, &referrers);
    for (int i = 0; i < count; ++i) grids.push_back(OM_ask_object_tag(referrers[i]));
    SM_free(referrers);
    return grids;
}

// With several grids on the plane this is the first in the order the reference query gives;
// NULL_TAG when there is none.
tag_t SKELETON_FindDatumPlaneGridFromDatumPlane(tag_t dplane) {
    const std::vector<tag_t> grids = SKELETON_AskDatumPlaneGrids(dplane);
    return grids.empty() ? NULL_TAG : grids.front();
}

void SKELETON_UpdateDatumPlaneGrid(tag_t dplane, const double corners[4][3]) {
    std::vector<tag_t> grids = SKELETON_AskDatumPlaneGrids(dplane);
    if (grids.empty()) return;
    // Every grid is tested against its own spacing before any is written, so the corners change in
    // all grids of the plane or in none. A refusal also leaves the display-change log as it was.
    for (const tag_t tag : grids) {
        Grid* grid = GridOf(tag);
        if (!IsGrid(corners, OM_ask_real(grid, Grid::spacingAttId))) return;
    }
    for (const tag_t tag : grids) WriteCorners(GridOf(tag), corners);
    // Taken before the call, because the list is moved into an argument there and its size could
    // be read too late.
    const int count = static_cast<int>(grids.size());
    Orvo::Show::RecordDisplayChange("SKELETON_UpdateDatumPlaneGrid", std::move(grids), count);
}

tag_t SKELETON_AskDatumPlaneOfGrid(tag_t grid) { return OM_ask_tag(GridOf(grid), Grid::dplaneAttId); }
double SKELETON_AskDatumPlaneGridSpacing(tag_t grid) { return OM_ask_real(GridOf(grid), Grid::spacingAttId); }
void SKELETON_AskDatumPlaneGridCorners(tag_t grid, double corners[4][3]) { ReadCorners(GridOf(grid), corners); }

// Gives the lines stepped across side u first, then those stepped across side v. With sides of 10
// and 4 and spacing 3 that is 5 lines (0, 3, 6, 9, 10) and then 3 lines (0, 3, 4), 8 in all.
std::vector<SKELETON_grid_line_t> SKELETON_AskDatumPlaneGridLines(tag_t grid) {
    const Grid* g = GridOf(grid);
    double c[4][3];
    ReadCorners(g, c);
    const double spacing = OM_ask_real(g, Grid::spacingAttId);
    std::vector<SKELETON_grid_line_t> lines;
    // Lines along `along`, stepped across `across` from the first corner.
    const auto addLines = [&](const Math::Vector3& across, const Math::Vector3& along) {
        const double length = Math::Norm(across);
        const std::size_t count = LineCount(length, spacing);
        for (std::size_t i = 0; i < count; ++i) {
            // `t` is the fraction of the side. The last line is set to exactly 1.0, so it lies on
            // the far side even when the final step is shorter than the spacing.
            const double t = i + 1 == count ? 1.0 : i * spacing / length;
            SKELETON_grid_line_t line;
            for (int k = 0; k < 3; ++k) {
                line[0][k] = c[0][k] + t * across.data()[k];
                line[1][k] = line[0][k] + along.data()[k];
            }
            lines.push_back(line);
        }
    };
    const Math::Vector3 u = Side(c, 1), v = Side(c, 3);
    addLines(u, v);
    addLines(v, u);
    return lines;
}

// Appends to what the context already holds; an entity without grids adds nothing.
void SKELETON_HighlightSelectionLinesFromEntity(tag_t entity, DSS_highlight_context_s* context) {
    if (!context) return;
    for (const tag_t grid : SKELETON_AskDatumPlaneGrids(entity)) context->entities.push_back(grid);
}
