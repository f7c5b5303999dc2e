// What the display asks of a plane (its box, attention point and visual tag) and
// the default display size of a constraint-defined plane with the point at which
// it is shown.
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
#include "show/show.h"

using namespace Orvo;

namespace {

// Base display size without a persistent display layout: the kernel's scale
// factor times the inch (a kernel length taken as 0.0254 part units).
constexpr double kInch = 0.0254;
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

// Boxes the geometry of every constraint entry under the transform: an entity
// that boxes itself does so; a point entity boxes its position.
void BoxConstraintGeometry(const CONSTR_MNGMT_data_t* data, const MTX4_s& transform, BOX3_s* box) {
    for (int i = 0; i < data->num_constraints && i < CONSTR_MNGMT_MAX_CONSTRAINTS; ++i) {
        const tag_t geom = data->constraints[i].geom;
        if (!RM_is_entity(geom)) continue;
        auto* entity = static_cast<RM_displayable_entity*>(TAG_ask_pointer_of_tag(geom));
        if (entity->ask_box_in_view(nullptr, &transform, box)) continue;
        if (RM_ask_entity_type(geom) == ES_POINT_TYPE) {
            double p[3];
            ES_ask_coordinates_of_point(geom, p);
            MTX4_transform_point(&transform, p, p);
            Expand(box, p);
        }
    }
}

}  // namespace

namespace Orvo {

bool PLANE::ask_box_in_view(VIEW_base*, const MTX4_s* view_matrix, BOX3_s* box) {
    const Math::Point3 o = ask_origin();
    double p[3] = {o.x, o.y, o.z};
    if (view_matrix) MTX4_transform_point(view_matrix, p, p);
    Expand(box, p);
    return true;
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

void PLANE__ask_default_size_2(const CONSTR_MNGMT_data_t* data, double* width, double* height, double point[3]) {
    // No display layout is kept by this host: the base size comes from the
    // kernel's scale.
    const double s = txsfac_read_tvzw() * kInch;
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
