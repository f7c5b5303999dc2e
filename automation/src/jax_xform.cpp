// "Xform": a frame's origin, orientation and scale read; written on a frame no
// definition computes.
#include "automation/ja_protocol.h"
#include "automation/ja_xform.h"
#include "bedrock/error.h"
#include "docu/so.h"
#include "docu/update.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "xforms/xform.h"

namespace {

// The refusals every direct write of a frame shares: an occurrence (its values
// are its prototype's) is answered, a frame a definition computes is raised.
int RefuseWrite(tag_t xform) {
    if (OCC_is_occurrence(xform)) return JA_ERR_OCCURRENCE;
    if (SO_is_so(xform)) ERROR_raise(__FILE__, __LINE__, JA_ERR_SMART_OBJECT, "Not valid for SO");
    return 0;
}

}  // namespace

int JAX_XFORM_get_origin(tag_t object, Orvo::Math::Point3* origin) {
    *origin = XFORM_ask_point(JA__prototype_of(object));
    return 0;
}

// The rows are the frame's X and Y and their cross product. The status of the
// matrix is not looked at: a frame's effective X and Y are unit and
// perpendicular, so the matrix is always made.
int JAX_XFORM_get_orientation(tag_t object, MTX3_s* orientation) {
    const tag_t xform = JA__prototype_of(object);
    const Orvo::Math::Vector3 x = XFORM_ask_x_direction(xform), y = XFORM_ask_y_direction(xform);
    MTX3_init(x.data(), y.data(), orientation);
    return 0;
}

int JAX_XFORM_get_scale(tag_t object, double* scale) {
    *scale = XFORM_ask_scale(JA__prototype_of(object));
    return 0;
}

int JAX_XFORM_set_origin(tag_t object, const Orvo::Math::Point3* origin) {
    if (const int refused = RefuseWrite(object)) return refused;
    XFORM_set_point(object, origin);
    UPDATE_log_entity_changed(object);
    return 0;
}

// X and Y are the matrix's first two rows; the third is not read.
int JAX_XFORM_set_orientation(tag_t object, const MTX3_s* orientation) {
    if (const int refused = RefuseWrite(object)) return refused;
    const Orvo::Math::Vector3 x{orientation->m[0], orientation->m[1], orientation->m[2]};
    const Orvo::Math::Vector3 y{orientation->m[3], orientation->m[4], orientation->m[5]};
    XFORM_set_xy_directions(object, &x, &y);
    UPDATE_log_entity_changed(object);
    return 0;
}

int JAX_XFORM_set_scale(tag_t object, double scale) {
    if (const int refused = RefuseWrite(object)) return refused;
    XFORM_set_scale(object, scale);
    UPDATE_log_entity_changed(object);
    return 0;
}
