// What the display asks of a plane (its box, attention point and visual tag), the
// default display size of a constraint-defined plane with the point at which it
// is shown, and the preference that planes are drawn without translucency.
#include <algorithm>
#include <cmath>

#include "core/entity_types.h"
#include "core/es_point.h"
#include "docu/es_layer.h"
#include "docu/rm.h"
#include "frames/PLANE.h"
#include "frames/plane.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "settings/settings.h"
#include "docusolid/mod_ui.h"
#include "docutools/docutools.h"
#include "instances/context.h"
#include "instances/occ.h"
#include "bedrock/om_cast.h"
#include "timeline/refs.h"
#include "numera/wcs.h"
#include "show/datum_view.h"
#include "show/display_changes.h"
#include "show/entity_display.h"
#include "show/layouts.h"
#include "show/screen_points.h"
#include "show/show.h"
#include "show/work_view.h"

using namespace Orvo;

namespace {

// Base display size without a persistent display layout: the kernel's scale
// factor times the inch (a kernel length taken as 0.0254 part units). With one
// and its work view, the model length of this screen length in the work view;
// a persistent layout without a work view keeps the unit size.
constexpr double kInch = 0.0254;
constexpr double kWorkViewLength = 1.05;
constexpr double kUnitSize = 1.0;
// Width and height grow by this fraction of the larger of the two.
constexpr double kMargin = 0.05;
// Extents compared with each other and with the base size within this.
constexpr double kSizeTolerance = 1e-10;

// Method types whose display size is the base size alone.
bool HasBaseSizeOnly(int type) {
    switch (type) {
    case 21:
    case 22:
    case 23:
    case 24:
    case 26:
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 38:
    case 39: return true;
    default: return false;
    }
}

void Expand(BOX3_s* box, const double p[3]) {
    box->min_x = std::min(box->min_x, p[0]);
    box->max_x = std::max(box->max_x, p[0]);
    box->min_y = std::min(box->min_y, p[1]);
    box->max_y = std::max(box->max_y, p[1]);
    box->min_z = std::min(box->min_z, p[2]);
    box->max_z = std::max(box->max_z, p[2]);
}

// Boxes the entity under the transform, as it boxes itself (point entities
// included).
void BoxEntity(tag_t geom, const MTX4_s& transform, BOX3_s* box) {
    if (!RM_is_entity(geom)) return;
    static_cast<RM_displayable_entity*>(TAG_ask_pointer_of_tag(geom))->ask_box_in_view(nullptr, &transform, box);
}

// The entity a reference is shown as within modelling: a face reference's face
// on the top target, else the displayed entity of the reference.
tag_t ShownEntity(tag_t geom) {
    if (OM::TagIfLoadedOfClass<FACE_REFERENCE>(geom)) {
        const int face = FREF_ask_face_on_top_target(geom);
        if (face != 0) return pxlook(face);
    }
    return MOD_UI_disp_entity_of_ref(geom);
}

// Boxes the geometry of every constraint entry under the transform. The
// geometry is the entry's own, or the face entity of its face reference; seen in
// design in context (and not down the hierarchy) an occurrence is boxed as its
// prototype, the transform adjusted for the context. Within modelling the entity
// the geometry is shown as is boxed under the transform as given; otherwise the
// geometry itself under the adjusted transform (this host keeps no lightweight
// occurrences, which would box themselves).
void BoxConstraintGeometry(const CONSTR_MNGMT_data_t* data, const MTX4_s& transform, BOX3_s* box) {
    for (int i = 0; i < data->num_constraints && i < CONSTR_MNGMT_MAX_CONSTRAINTS; ++i) {
        const CONSTR_MNGMT_constraint_t& entry = data->constraints[i];
        tag_t geom = entry.face_ref != 0 ? FREF_ask_zw_eid_of_fref(static_cast<tag_t>(entry.face_ref)) : entry.geom;
        MTX4_s adjusted = transform;
        if (CONTEXT_IsDesignInContext(geom) && !CONTEXT_IsDownHierarchy(geom)) {
            OCC_adjust_design_in_context_mtx4(geom, &adjusted);
            if (OCC_is_entity_occurrence(geom)) geom = OCC_ask_prototype_of_occ(geom);
        }
        if (data->within_modelling)
            BoxEntity(ShownEntity(geom), transform, box);
        else
            BoxEntity(geom, adjusted, box);
    }
}

// The plane symbol's size in screen units, and the pen flags of its three strokes.
constexpr double kSymbolSize = 0.3;
constexpr int kSymbolPens[9] = {0, 1, 1, 0, 1, 1, 0, 1, 1};
// The best pick distance before any edge is measured.
constexpr double kNoPick = 1e20;

// The plane triangle: the origin and the origin offset on the screen by symbol
// points 2 and 5 (the symbol at the origin for the plane's normal) in the view
// (null: the active view). False when the normal gives no symbol.
bool PlaneTriangle(const PLANE* plane, VIEW_base* view, double triangle[3][3]) {
    double symbol[8][3];
    const double zero[3] = {0, 0, 0};
    if (dd0461(zero, plane->ask_direction().data(), kSymbolSize, symbol) != 0) return false;
    const Math::Point3 origin = plane->ask_origin();
    std::copy(origin.data(), origin.data() + 3, triangle[0]);
    Display::ScreenPoint(origin.data(), symbol[2]).ComputePositionInView(view, triangle[1]);
    Display::ScreenPoint(origin.data(), symbol[5]).ComputePositionInView(view, triangle[2]);
    return true;
}

}  // namespace

namespace Orvo {

// With a view whose fits take screen-sized geometry the plane triangle widens
// the box; otherwise the origin alone.
bool PLANE::ask_box_in_view(VIEW_base* view, const MTX4_s* view_matrix, BOX3_s* box) {
    if (view && DSS_FIT_ask_include_screen_size_geometry()) {
        double triangle[3][3];
        if (PlaneTriangle(this, view, triangle)) {
            for (double* p : triangle) {
                if (view_matrix) MTX4_transform_point(view_matrix, p, p);
                Expand(box, p);
            }
            return true;
        }
    }
    const Math::Point3 o = ask_origin();
    double p[3] = {o.x, o.y, o.z};
    if (view_matrix) MTX4_transform_point(view_matrix, p, p);
    Expand(box, p);
    return true;
}

bool PLANE::draw_primitives(DSS_regen_context_s* context) {
    DSS_PRIM_set_line_font(context, 1);
    const Math::Point3 origin = ask_origin();
    const Math::Vector3 normal = ask_direction();
    int status = 0;
    if (DSS_DVC_is_cgpv2()) {
        double symbol[8][3];
        const double zero[3] = {0, 0, 0};
        if (dd0461(zero, normal.data(), kSymbolSize, symbol) != 0) return context->drawn[0];
        std::copy(origin.data(), origin.data() + 3, context->reference_point);
        // Three strokes of three points, the first through the origin.
        const double offsets[9][3] = {
            {symbol[7][0], symbol[7][1], symbol[7][2]}, {0, 0, 0},
            {symbol[0][0], symbol[0][1], symbol[0][2]}, {symbol[1][0], symbol[1][1], symbol[1][2]},
            {symbol[2][0], symbol[2][1], symbol[2][2]}, {symbol[3][0], symbol[3][1], symbol[3][2]},
            {symbol[4][0], symbol[4][1], symbol[4][2]}, {symbol[5][0], symbol[5][1], symbol[5][2]},
            {symbol[6][0], symbol[6][1], symbol[6][2]}};
        status = DSS_PRIM_draw_fixed_size_polyline(context, origin.data(), nullptr, 0.0, 9, offsets, kSymbolPens);
    } else {
        if (ds3010(context, origin.data()) != 1) return context->drawn[0];
        // The symbol in model lengths: its screen size at the scale saved with
        // the view drawn in, or at the current view scale.
        const double scale = context->view ? DISPLAY_ask_saved_scale(context->view) : MDPCOM_ask_VWSCAL();
        const double size = kSymbolSize * ACOM_ask_MEC() / scale;
        double symbol[8][3];
        if (dd0461(origin.data(), normal.data(), size, symbol) != 0) return context->drawn[0];
        const double points[9][3] = {
            {symbol[7][0], symbol[7][1], symbol[7][2]}, {origin.x, origin.y, origin.z},
            {symbol[0][0], symbol[0][1], symbol[0][2]}, {symbol[1][0], symbol[1][1], symbol[1][2]},
            {symbol[2][0], symbol[2][1], symbol[2][2]}, {symbol[3][0], symbol[3][1], symbol[3][2]},
            {symbol[4][0], symbol[4][1], symbol[4][2]}, {symbol[5][0], symbol[5][1], symbol[5][2]},
            {symbol[6][0], symbol[6][1], symbol[6][2]}};
        status = ds2046(context, 9, points, kSymbolPens);
    }
    if (status == 1) context->drawn[0] = context->drawn[1] = context->drawn[2] = true;
    return context->drawn[0];
}

void PLANE::AddScreenPointsToFit(VIEW_base*, const MTX4_s*, Display::Fit* fit) {
    double symbol[8][3];
    const double zero[3] = {0, 0, 0};
    if (dd0461(zero, ask_direction().data(), kSymbolSize, symbol) != 0) return;
    const Math::Point3 origin = ask_origin();
    fit->AddScreenPoint(Display::ScreenPoint(origin.data(), symbol[2]));
    fit->AddScreenPoint(Display::ScreenPoint(origin.data(), symbol[5]));
}

// The best of the triangle's edges (the nearest that the context's segment
// routine measures), through the occurrence picked.
bool PLANE::sel_distance_squared(SEL_distance_context_s* context) {
    context->distance_squared = kNoPick;
    double triangle[3][3];
    if (!context->segment_distance || !PlaneTriangle(this, nullptr, triangle)) return false;
    if (context->occurrence != NULL_TAG) {
        double t[16];
        OCC_ask_transform_of_occurrence(context->occurrence, t);
        for (double* p : triangle) OCC_apply_transform_to_pt(t, p, p);
    }
    bool hit = false;
    for (int i = 0; i < 3; ++i) {
        double distanceSquared = 0.0, values[2] = {0, 0};
        if (!context->segment_distance(context, triangle[i], triangle[(i + 1) % 3], &distanceSquared, values)) continue;
        if (distanceSquared < context->distance_squared) {
            context->distance_squared = distanceSquared;
            context->values[0] = values[0];
            context->values[1] = values[1];
            hit = true;
        }
    }
    return hit;
}

bool PLANE::ask_in_selection_area(SEL_area_test_context_s* context) {
    double triangle[3][3];
    if (!PlaneTriangle(this, nullptr, triangle)) return false;
    int state = SEL_AREA_UNDECIDED;
    for (int i = 0; i < 3 && state != SEL_AREA_IN; ++i) {
        SEL_segment_scratch_s scratch{};
        state = context->segment_test(context, triangle[i], triangle[(i + 1) % 3], &scratch);
    }
    if (state != SEL_AREA_UNDECIDED) return state == SEL_AREA_IN;
    return context->closing_test(context, 0, context->mode);
}

bool PLANE::ask_attention_point(DSS_attention_point_context_s* context) {
    rm403(OM_ask_object_tag(this), RM_REAL_DATA_CODE, 1, 3, context->point);
    return true;
}

bool PLANE::AskVisualTagPositioning(IVisualTagPositioningContext* context) {
    if (!context->TakesObject(OM_ask_object_tag(this))) return false;
    const Math::Vector3 n = ask_direction();
    Math::Vector3 reference;
    VEC3_ask_perpendicular(n, &reference);
    context->SetPosition(ask_origin());
    context->SetNormal(n);
    context->SetDirection(reference);
    return true;
}

}  // namespace Orvo

void PLANE__ask_default_size(tag_t plane, double* width, double* height, double point[3]) {
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(plane, &data);
    const MTX3_s m = PLANE_ask_matrix(plane);
    const Math::Point3 o = PLANE_ask_point(plane);
    std::copy(m.m, m.m + 9, data.matrix);
    std::copy(o.data(), o.data() + 3, data.origin);
    PLANE__ask_default_size_2(&data, width, height, point);
}

namespace {

// The size a plane is shown at whatever its geometry: set by the work view of a
// persistent layout, else by the kernel's scale.
double BaseSize() {
    const LAYOUT_s* layout = DISPLAY_ask_current_layout();
    if (!layout || LAYOUT_ask_persistent(layout) != 1) return txsfac_read_tvzw() * kInch;
    VIEW_base* work = DSS_VIEW_ask_work_view();
    return work ? DSS_ask_length_in_view(work, kWorkViewLength) : kUnitSize;
}

}  // namespace

void PLANE__ask_default_size_2(const CONSTR_MNGMT_data_t* data, double* width, double* height, double point[3]) {
    const double s = BaseSize();
    *width = *height = s;
    if (data->num_constraints == 0) {
        std::copy(data->origin, data->origin + 3, point);
        return;
    }
    MTX4_s identity{};
    for (int i = 0; i < 4; ++i) identity.m[5 * i] = 1.0;
    BOX3_s box;
    BOX3_init_empty(&box);
    BoxConstraintGeometry(data, identity, &box);
    // Geometry that cannot be boxed leaves no centre: the plane is shown at its
    // origin at the base size.
    if (BOX3_is_empty(&box)) {
        std::copy(data->origin, data->origin + 3, point);
        return;
    }
    double c3[3], c4[3];
    const double corners[6] = {box.min_x, box.max_x, box.min_y, box.max_y, box.min_z, box.max_z};
    BOX3_get_corner_pt3(corners, 3, c3);
    BOX3_get_corner_pt3(corners, 4, c4);
    const double centre[3] = {(c3[0] + c4[0]) / 2, (c3[1] + c4[1]) / 2, (c3[2] + c4[2]) / 2};
    // Into the frame of the record's matrix placed at the centre.
    MTX4_s local{};
    for (int r = 0; r < 3; ++r) {
        const double* row = data->matrix + 3 * r;
        for (int c = 0; c < 3; ++c) local.m[4 * r + c] = row[c];
        local.m[4 * r + 3] = -Math::Dot(row, centre);
    }
    local.m[15] = 1.0;
    BOX3_s framed;
    BOX3_init_empty(&framed);
    BoxConstraintGeometry(data, local, &framed);
    const int type = data->method_type;
    if (!HasBaseSizeOnly(type)) {
        double w = framed.max_x - framed.min_x;
        double h = framed.max_y - framed.min_y;
        const double margin = kMargin * (w >= h - kSizeTolerance ? w : h);
        w += margin;
        h += margin;
        *width = w < s - kSizeTolerance ? s : w;
        *height = h < s - kSizeTolerance ? s : h;
    }
    double shown[3] = {centre[0], centre[1], centre[2]};
    if (type != 21 && type != 24) {
        const double distance = PLANE_ask_offset_distance(data->offset.offset);
        CONSTR_MNGMT_adjust_plane_origin_for_offset(centre, data->normal, distance, data->offset.flip != 0,
                                                    data->flip != 0, true, shown);
    } else {
        std::copy(point, point + 3, shown);
    }
    if (type == 24) {
        std::copy(data->origin, data->origin + 3, point);
        return;
    }
    if (type != 22 && type != 23) {
        // Onto the plane through the record's origin normal to its matrix's Z row.
        const double* z = data->matrix + 6;
        const double w[3] = {shown[0] - data->origin[0], shown[1] - data->origin[1], shown[2] - data->origin[2]};
        const double d = Math::Dot(w, z);
        for (int i = 0; i < 3; ++i) shown[i] -= d * z[i];
    }
    std::copy(shown, shown + 3, point);
}

namespace {

// The translucency preference as planes last read or were given it; the user's
// preference is read at the first ask only.
struct TranslucencyPreference {
    bool disabled = false;
    bool readPending = true;
};

TranslucencyPreference& Translucency() {
    static TranslucencyPreference preference;
    return preference;
}

}  // namespace

bool PLANE__ask_disable_translucency_preference() {
    TranslucencyPreference& preference = Translucency();
    if (preference.readPending) {
        bool disabled = false;
        SETTINGS_ask_logical("Disable_Plane_Translucency", &disabled);
        preference.disabled = disabled;
        preference.readPending = false;
    }
    return preference.disabled;
}

void PLANE__set_disable_translucency_preference(bool disable) {
    TranslucencyPreference& preference = Translucency();
    if (disable == preference.disabled) return;
    // The first ask still reads the user's preference over this value.
    preference.disabled = disable;
    DATUM_plane_regenerate_display_all();
    SKELETON_BoundedGrid_RegenerateDisplayAll();
    SKELETON_EntitySelectionPlane_RegenerateDisplayAll();
}
