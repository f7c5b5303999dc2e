// "Conic": what arcs and conics share: the centre, the rotation angle in the
// plane, the orientation matrix, read and set as a frame. Arcs keep their centre
// in their own record; conics keep theirs in the matrix's coordinates.
#include <cmath>

#include "automation/ja_conic.h"
#include "automation/ja_protocol.h"
#include "automation/jax_common.h"
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/es_matrix.h"
#include "core/matrix.h"
#include "curves/ARC.h"
#include "curves/CONIC.h"
#include "curves/arc_services.h"
#include "curves/conic_services.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/update.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/vector.h"
#include "show/show.h"

namespace {

bool IsArc(tag_t prototype) {
    const Orvo::OM::Object* object = TAG_ask_pointer_of_tag(prototype);
    return object && Orvo::OM::IsSubClass(object->GetClassId(), Orvo::ARC::ThisClassId);
}

// The relative point mapped to absolute coordinates by the matrix's rows.
Orvo::Math::Point3 Absolute(const MTX3_s& m, const double p[3]) {
    Orvo::Math::Point3 out{};
    for (int c = 0; c < 3; ++c) out.data()[c] = p[0] * m.m[c] + p[1] * m.m[3 + c] + p[2] * m.m[6 + c];
    return out;
}

}  // namespace

// An arc answers its centre (an occurrence's mapped into the occurrence); any
// other conic its record's centre taken to absolute coordinates by its matrix.
int JAX_CONIC_get_center_point(tag_t object, Orvo::Math::Point3* center) {
    const tag_t prototype = JA__prototype_of(object);
    if (IsArc(prototype)) {
        if (MACH__checking_level > 0) OM_check_tag_class(__FILE__, __LINE__, prototype, Orvo::ARC::ThisClassId);
        const Orvo::Math::Point3 c = static_cast<const Orvo::ARC*>(TAG_ask_pointer_of_tag(prototype))->ask_center();
        if (prototype == object) {
            *center = c;
        } else {
            OCC_transform_point(c.data(), object, center->data());
        }
        return 0;
    }
    double relative[3];
    es0614(&object, relative);
    const tag_t matrix = ES_ask_matrix_tag_of_entity(object);
    if (matrix == NULL_TAG) {
        *center = {relative[0], relative[1], relative[2]};
        return 0;
    }
    MTX3_s m;
    MATRIX_ask_matrix(matrix, &m);
    *center = Absolute(m, relative);
    return 0;
}

// An arc is not turned in its plane; a conic by the angle of its record's sine
// and cosine.
int JAX_CONIC_get_rotation_angle(tag_t object, double* rotationAngle) {
    if (IsArc(JA__prototype_of(object))) {
        *rotationAngle = 0;
        return 0;
    }
    double values[CONIC_RECORD_ITEMS];
    es0610(&object, values);
    *rotationAngle = h053(values[11], values[12]);
    return 0;
}

int JAX_CONIC_get_matrix(tag_t object, tag_t* matrix) {
    *matrix = ES_ask_matrix_tag_of_entity(object);
    return 0;
}

int JAX_CONIC_get_orientation(tag_t object, Orvo::Math::Point3* center, Orvo::Math::Vector3* xDirection,
                              Orvo::Math::Vector3* yDirection) {
    if (const int code = JAX_CONIC_get_center_point(object, center)) return code;
    double rows[9];
    ES_ask_matrix_values_of_entity(object, rows);
    *xDirection = {rows[0], rows[1], rows[2]};
    *yDirection = {rows[3], rows[4], rows[5]};
    return 0;
}

// The conic moves into the frame of the centre and the axes: X along x, Y along
// the part of y perpendicular to x. Axes that give no frame (a zero x, a y along
// x) are refused before anything is written, as is a centre beyond the model
// space. An arc turns about its centre onto the axes and is then moved to the
// centre; a conic is moved and turned in one.
//
// The older build returns the code of an occurrence instead of raising it, takes
// a smart conic, moves only an exact arc as an arc, and logs nothing.
int JAX_CONIC_set_orientation(tag_t object, const Orvo::Math::Point3* center, const Orvo::Math::Vector3* xDirection,
                              const Orvo::Math::Vector3* yDirection) {
#ifdef FIGUR_OLDER_BUILD
    if (OCC_is_occurrence(object)) return JA_ERR_OCCURRENCE;
#else
    JA__refuse_conic_write(object);
#endif
    if (MACH__checking_level > 0) OM_check_tag_class(__FILE__, __LINE__, object, Orvo::CONIC::ThisClassId);
    const Orvo::Math::Vector3 perpendicular = Orvo::Math::Cross(Orvo::Math::Cross(*xDirection, *yDirection),
                                                                *xDirection);
    MTX3_s axes;
    if (!MTX3_init(xDirection->data(), perpendicular.data(), &axes) || !MTX3_is_ortho_normal(&axes))
        ERROR_raise(__FILE__, __LINE__, JA_ERR_NOT_ORTHONORMAL_CONIC, "Conic orientation is non orthonormal");
    for (double c : {center->x, center->y, center->z})
        if (!(std::fabs(c) <= kMaxConicCoordinate)) return JA_ERR_CENTRE_TOO_FAR;
    auto* conic = static_cast<Orvo::CONIC*>(TAG_ask_pointer_of_tag(object));
#ifdef FIGUR_OLDER_BUILD
    const bool asArc = conic && conic->GetClassId() == Orvo::ARC::ThisClassId;
#else
    const bool asArc = IsArc(object);
#endif
    if (asArc) {
        double relative[3];
        JA__in_matrix_axes(axes, center->data(), relative);
        ARC_transform_arc(static_cast<Orvo::ARC*>(conic), axes);
        ARC_set_center(object, {relative[0], relative[1], relative[2]});
    } else {
        CONIC_transform_conic(conic, *center, axes);
    }
#ifndef FIGUR_OLDER_BUILD
    UPDATE_log_entity_changed(object);
#endif
    DSS_REGEN_regen_object(object);
    return 0;
}

int JA__create_conic(tag_t part, int subtype, const Orvo::Math::Point3& centre, const double sizes[2],
                     const double limits[2], double rotation, tag_t matrix, tag_t* conic) {
    *conic = NULL_TAG;
    MTX3_s m;
    MATRIX_ask_matrix(matrix, &m);
    double relative[3];
    JA__in_matrix_axes(m, centre.data(), relative);
    CALC_CURVE_conic_s data{matrix,   subtype, rotation, limits[0], limits[1], {relative[0], relative[1], relative[2]},
                            sizes[0], sizes[1]};
    double values[CONIC_RECORD_ITEMS];
    CONIC_record_of(&data, values);
    CONIC_create_in_part(part, subtype, values, matrix, conic);
    if (!UPDATE_is_update_in_progress()) DSS_REGEN_regen_object(*conic);
    return 0;
}

int JA__matrix_of_directions(tag_t part, const Orvo::Math::Vector3& x, const Orvo::Math::Vector3& y, tag_t* matrix) {
    *matrix = NULL_TAG;
    MTX3_s m;
    if (!MTX3_init(x.data(), y.data(), &m)) return JA_ERR_NULL_END;
    ES_create_matrix_in_part(part, m.m, ES_MATRIX_NEW, matrix);
    return 0;
}
