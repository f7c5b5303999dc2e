// Drawing views that show entities (see the header).
#include "sheet/drawing_views.h"

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "numera/line_clip.h"
#include "numera/tol.h"
#include "numera/vector.h"

#include "sheet/drawings.h"
#include "show/model_views.h"

namespace {

// Answers questions about views from three session tables: the descriptions, the first view of an
// entity, and the boundary rectangles. Find turns a handle into a description, and the coordinate
// maps work from its anchor, origin, scale and matrix. Tags of a part's own views are recognised
// only by VIEW_is_drafting_member, which looks for their placement on a drawing before trying the
// table here.
struct Registry {
    std::vector<SHEET_view_s> views;  // handle = index + 1
    std::map<tag_t, tag_t> firstView;
    std::map<tag_t, std::array<double, 4>> boundaries;
};

Registry& Views() {
    static Registry registry;
    return registry;
}

// Handles count from 1, so 0 and anything past the last view give null. The pointer goes into the
// vector and may dangle once SHEET_create_view adds a view, so it must not be kept.
const SHEET_view_s* Find(tag_t view) {
    const auto& views = Views().views;
    return view >= 1 && view <= views.size() ? &views[view - 1] : nullptr;
}

}  // namespace

tag_t SHEET_create_view(const SHEET_view_s& view) {
    Views().views.push_back(view);
    return static_cast<tag_t>(Views().views.size());
}

void SHEET_show_entity_in_view(tag_t entity, tag_t view) {
    if (view == 0)
        Views().firstView.erase(entity);
    else
        Views().firstView.emplace(entity, view);
}

bool SHEET_set_view_boundary(tag_t view, const double boundary[4]) {
    if (!Find(view) || !boundary || !Orvo::Math::AllFinite(boundary, 4) || !(boundary[0] < boundary[1]) ||
        !(boundary[2] < boundary[3]))
        return false;
    Views().boundaries[view] = {boundary[0], boundary[1], boundary[2], boundary[3]};
    return true;
}

// Handles start again at 1 after this, so the other two tables must go too, or a new view would
// inherit an old boundary.
void SHEET_clear_views() {
    Views().views.clear();
    Views().firstView.clear();
    Views().boundaries.clear();
}

tag_t ES_VDG_ask_first_view(tag_t entity) {
    const auto it = Views().firstView.find(entity);
    return it == Views().firstView.end() ? 0 : it->second;
}

bool VIEW_is_drafting_member(tag_t view) {
    // A view of the part is a member view once it is placed on a drawing.
    if (VIEW_is_model_view(view)) return DMV_ask_drawing_of_view(view) != NULL_TAG;
    const SHEET_view_s* v = Find(view);
    return v && v->draftingMember;
}

double VIEW_ask_scale(tag_t view) {
    const SHEET_view_s* v = Find(view);
    return v ? v->scale : 1.0;
}

int MAP_model_to_drawing(tag_t view, const double model[3], double drawing[2]) {
    const SHEET_view_s* v = Find(view);
    // Written as a negated comparison so that a NaN scale is refused as well.
    if (!v || !(v->scale > 0.0)) return 1;
    const double d[3] = {model[0] - v->anchor[0], model[1] - v->anchor[1], model[2] - v->anchor[2]};
    for (int r = 0; r < 2; ++r) {
        const double* row = v->matrix + 3 * r;
        // With origin x 10 and scale 2, a point 6 along the view's X from the anchor lands at 10 +
        // 6 / 2 = 13.
        drawing[r] = v->origin[r] + (row[0] * d[0] + row[1] * d[1] + row[2] * d[2]) / v->scale;
    }
    return 0;
}

int MAP_drawing_to_model(tag_t view, const double drawing[2], double model[3]) {
    const SHEET_view_s* v = Find(view);
    if (!v || !(v->scale > 0.0)) return 1;
    // Undoes the division: drawing x 13 with origin x 10 and scale 2 gives a = 6. Depth off the
    // view plane is not recovered.
    const double a = (drawing[0] - v->origin[0]) * v->scale, b = (drawing[1] - v->origin[1]) * v->scale;
    for (int c = 0; c < 3; ++c) model[c] = v->anchor[c] + a * v->matrix[c] + b * v->matrix[3 + c];
    return 0;
}

int MAP_view_to_drawing(tag_t view, const double point[3], double drawing[3]) {
    double xy[2];
    if (MAP_model_to_drawing(view, point, xy) != 0) return 1;
    drawing[0] = xy[0];
    drawing[1] = xy[1];
    drawing[2] = 0.0;
    return 0;
}

int DMV_ask_boundary_intersections(tag_t view, const double first[3], const double second[3],
                                   double intersections[6]) {
    const auto found = Views().boundaries.find(view);
    if (found == Views().boundaries.end() || !Find(view) || !Orvo::Math::AllFinite(first, 2) ||
        !Orvo::Math::AllFinite(second, 2))
        return 0;
    const double d[2] = {second[0] - first[0], second[1] - first[1]};
    if (!(std::hypot(d[0], d[1]) > EQ_ask_length_tolerance())) return 0;
    double t0 = 0.0, t1 = 0.0;
    if (!Orvo::Math::ClipLineToRectangle(first, d, found->second.data(), &t0, &t1)) return 0;
    for (int k = 0; k < 2; ++k) {
        const double t = k == 0 ? t0 : t1;
        intersections[3 * k] = first[0] + t * d[0];
        intersections[3 * k + 1] = first[1] + t * d[1];
        intersections[3 * k + 2] = 0.0;
    }
    return 2;
}
