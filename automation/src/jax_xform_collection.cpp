// "XformCollection": the frames and motion transforms of a part. The frames made
// from values are created here; the methods whose definition the transform
// family does not offer yet raise an internal error naming the creator they
// wait for, after the input checks that need no creator and before they change
// anything.
#include "automation/ja_protocol.h"
#include "automation/ja_xform_collection.h"
#include "core/entity_types.h"
#include "core/interpart.h"
#include "docu/jautl.h"
#include "docu/part.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/xform_from_objects.h"
#include "instances/occ.h"
#include "instances/occ_remap.h"
#include "numera/wcs.h"
#include "show/view_sequence.h"
#include "toolbox/rtenv.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"

namespace {

// What a frame creator answers when no frame came back. It is the number an
// exported entry answers for an exception of the operating system; the two
// cannot be told apart by the caller.
constexpr int kNoFrame = 65;
// The counts of scalars the dynamic and delta transforms read: an origin of
// three, a matrix of nine, a delta of three.
constexpr int kVectorScalars = 3;
constexpr int kMatrixScalars = 9;

SO_update_option_t Option(JA_SMART_OBJECT_update_option option) { return static_cast<SO_update_option_t>(option); }

// A frame from values: the creator unitises the axes and refuses zero or
// parallel ones and a zero scale with its own errors, making nothing.
int FromValues(tag_t part, const Orvo::Math::Point3* origin, const Orvo::Math::Vector3& x, const Orvo::Math::Vector3& y,
               JA_SMART_OBJECT_update_option update, double scale, tag_t* xform) {
    *xform = NULL_TAG;
    *xform = XFORM_create_doubles(part, Option(update), origin, &x, &y, scale);
    return *xform != NULL_TAG ? 0 : kNoFrame;
}

[[noreturn]] void Waits(tag_t* xform, const char* method, const char* creator) {
    *xform = NULL_TAG;
    JA__raise_creator_waits(method, creator);
}

}  // namespace

int JAX_XFORM_COLLECTION_create_xform(tag_t object, const Orvo::Math::Point3* origin,
                                      const Orvo::Math::Vector3* xDirection, const Orvo::Math::Vector3* yDirection,
                                      JA_SMART_OBJECT_update_option updateOption, double scale, tag_t* xform) {
    return FromValues(object, origin, *xDirection, *yDirection, updateOption, scale, xform);
}

// X and Y are the matrix's first two rows; the third is not read.
int JAX_XFORM_COLLECTION_create_xform(tag_t object, const Orvo::Math::Point3* origin, const MTX3_s* orientation,
                                      JA_SMART_OBJECT_update_option update, double scale, tag_t* xform) {
    const Orvo::Math::Vector3 x{orientation->m[0], orientation->m[1], orientation->m[2]};
    const Orvo::Math::Vector3 y{orientation->m[3], orientation->m[4], orientation->m[5]};
    return FromValues(object, origin, x, y, update, scale, xform);
}

int JAX_XFORM_COLLECTION_create_xform_from_absolute(tag_t, JA_SMART_OBJECT_update_option, double, tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_from_absolute", "XFORM_create_from_absolute");
}

int JAX_XFORM_COLLECTION_create_xform_by_three_points(tag_t, tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option, double,
                                                      tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_by_three_points", "XFORM_create_three_points");
}

int JAX_XFORM_COLLECTION_create_xform_by_three_planes(tag_t, tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option, double,
                                                      tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_by_three_planes", "XFORM_create_three_planes");
}

int JAX_XFORM_COLLECTION_create_xform_by_point_from_csys(tag_t, tag_t, tag_t, tag_t, tag_t, tag_t, tag_t, int,
                                                         JA_SMART_OBJECT_update_option, double, tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_by_point_from_csys", "XFORM_create_offset_xform");
}

int JAX_XFORM_COLLECTION_create_xform_with_view(tag_t, tag_t, JA_SMART_OBJECT_update_option, tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_with_view", "XFORM_create_view");
}

int JAX_XFORM_COLLECTION_create_xform_by_offset_from_csys(tag_t, tag_t, tag_t, tag_t, tag_t, tag_t, tag_t, int,
                                                          JA_SMART_OBJECT_update_option, double, tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_by_offset_from_csys", "XFORM_create_offset_xform");
}

int JAX_XFORM_COLLECTION_create_xform_by_dynamic_offset(tag_t, tag_t, const Orvo::Math::Vector3*, const MTX3_s*,
                                                        JA_SMART_OBJECT_update_option, double, tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_by_dynamic_offset", "XFORM_create_dynamic_offset");
}

int JAX_XFORM_COLLECTION_create_xform_by_point_and_two_vectors(tag_t, tag_t, tag_t, tag_t,
                                                               JA_SMART_OBJECT_update_option, double, tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_by_point_and_two_vectors", "XFORM_create_point_xy_dirs");
}

int JAX_XFORM_COLLECTION_create_xform_by_point_x_dir_z_dir(tag_t, tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option,
                                                           double, tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_by_point_x_dir_z_dir", "XFORM_create_point_zx_dirs");
}

int JAX_XFORM_COLLECTION_create_xform_by_point_y_dir_z_dir(tag_t, tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option,
                                                           double, tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_by_point_y_dir_z_dir", "XFORM_create_point_zy_dirs");
}

int JAX_XFORM_COLLECTION_create_xform_by_two_vectors(tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option, double,
                                                     tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_by_two_vectors", "XFORM_create_two_dirs");
}

int JAX_XFORM_COLLECTION_create_xform_from_plane_and_axis(tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option, double,
                                                          tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_from_plane_and_axis", "XFORM_create_plane_axis");
}

int JAX_XFORM_COLLECTION_create_xform_by_x_point_z_axis(tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option,
                                                        tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_by_x_point_z_axis", "XFORM_create_zaxis_xpoint");
}

int JAX_XFORM_COLLECTION_create_xform_by_point_and_perpendicular_curve(tag_t, tag_t, tag_t, tag_t,
                                                                       JA_SMART_OBJECT_update_option, tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_by_point_and_perpendicular_curve", "XFORM_create_point_perp_curve");
}

// The frame carrying the context object into the work occurrence's part; the
// collection's part is not used.
int JAX_XFORM_COLLECTION_create_xform_assy_context(tag_t, tag_t workOcc, tag_t contextObject,
                                                   JA_SMART_OBJECT_update_option updateOption, tag_t* xform) {
    *xform = NULL_TAG;
    *xform = XFORM_assy_context_parms_create(workOcc, contextObject, Option(updateOption));
    return 0;
}

// The frame of what the user looks at: in an interactive session the work view's
// axes and origin, otherwise the work coordinate system's.
int JAX_XFORM_COLLECTION_create_xform_from_current_view(tag_t object, JA_SMART_OBJECT_update_option updateOption,
                                                        double scale, tag_t* xform) {
    *xform = NULL_TAG;
    MTX3_s matrix{};
    double origin[3] = {0, 0, 0};
    if (RTENV_is_interactive(RTENV_ask_env()))
        v6055(DSS_VIEW_ask_work_vseq(), matrix.m, origin);
    else
        v6066(matrix.m, origin);
    const Orvo::Math::Point3 at{origin[0], origin[1], origin[2]};
    return FromValues(object, &at, {matrix.m[0], matrix.m[1], matrix.m[2]}, {matrix.m[3], matrix.m[4], matrix.m[5]},
                      updateOption, scale, xform);
}

// The coordinate system of an object.
int JAX_XFORM_COLLECTION_create_xform(tag_t thisObject, tag_t object, JA_SMART_OBJECT_update_option updateOption,
                                      tag_t* xform) {
    *xform = NULL_TAG;
    if (object != NULL_TAG) UPDATE_unlog_entity_from_delete(object);
    *xform = XFORM_create_from_object(thisObject, Option(updateOption), object);
    return *xform != NULL_TAG ? 0 : kNoFrame;
}

int JAX_XFORM_COLLECTION_create_xform(tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option, tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform", "XFORM_create_extract_xform_with_explosion");
}

// The frame that carries an object outside the work context into it (or, when
// forced, the frame of the work context in any case). An occurrence in the
// work part's own tree is first remapped under the work occurrence, where the
// user sees it.
int JAX_XFORM_COLLECTION_create_extract_xform(tag_t thisObject, tag_t object,
                                              JA_SMART_OBJECT_update_option updateOption, bool forceXformCreation,
                                              tag_t* proto, tag_t* xform) {
    *xform = NULL_TAG;
    const tag_t workOcc = CONTEXT_ask_work_occ();
    UPDATE_unlog_entity_from_delete(object);
    if (workOcc != NULL_TAG && thisObject == CONTEXT_ask_work_part() && OCC_is_entity_occurrence(object)) {
        const tag_t objectPart = PART_ask_part_of_object(object);
        if (objectPart != CONTEXT_ask_root_part() && objectPart == thisObject) {
            const tag_t root = OCC_ask_root_of_occ_part(PART_ask_occ_part_of_part(thisObject));
            if (const tag_t remapped = OCC_remap_occurrence(workOcc, root, object)) object = remapped;
        }
    }
    tag_t context = NULL_TAG;
    const bool outside = IP_is_object_not_in_work_context(object, proto, &context);
    if (outside || forceXformCreation) *xform = XFORM_assy_context_parms_create(workOcc, context, Option(updateOption));
    return 0;
}

int JAX_XFORM_COLLECTION_create_xform(tag_t, tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option, tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform", "XFORM_create_shadow_delta");
}

// A frame at a point with one axis along a direction. An axis value other than
// X, Y or Z (0, 1, 2) creates nothing and answers 0 with a null result.
int JAX_XFORM_COLLECTION_create_xform(tag_t, tag_t, int axis, tag_t, tag_t, JA_SMART_OBJECT_update_option,
                                      tag_t* xform) {
    *xform = NULL_TAG;
    static const char* const kCreators[] = {"XFORM_create_point_x_dir", "XFORM_create_point_y_dir",
                                            "XFORM_create_point_z_dir"};
    if (axis < 0 || axis > 2) return 0;
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform", kCreators[axis]);
}

int JAX_XFORM_COLLECTION_create_xform_with_reverse_normal(tag_t, tag_t, JA_SMART_OBJECT_update_option,
                                                          tag_t* xformReverseNormal) {
    Waits(xformReverseNormal, "JAX_XFORM_COLLECTION_create_xform_with_reverse_normal", "XFORM_reverse_normal");
}

int JAX_XFORM_COLLECTION_create_xform_distance_direction(tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option,
                                                         tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_distance_direction", "XformDistanceDirectionParmsCreate");
}

int JAX_XFORM_COLLECTION_create_xform_distance_between_points(tag_t, tag_t, tag_t, tag_t, tag_t, tag_t,
                                                              JA_SMART_OBJECT_update_option, tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_distance_between_points", "XformDistanceBetweenPtsParmsCreate");
}

int JAX_XFORM_COLLECTION_create_xform_distance_radial(tag_t, tag_t, tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option,
                                                      tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_distance_radial", "XformDistanceRadialParmsCreate");
}

int JAX_XFORM_COLLECTION_create_xform_angle_axis(tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option, tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_angle_axis", "XformAngleAxisParmsCreate");
}

int JAX_XFORM_COLLECTION_create_xform_two_points(tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option, tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_two_points", "XformTwoPointsParmsCreate");
}

int JAX_XFORM_COLLECTION_create_xform_rotate_three_points(tag_t, tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option,
                                                          tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_rotate_three_points", "XformRotateThreePtsParmsCreate");
}

int JAX_XFORM_COLLECTION_create_xform_axis_vector(tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option, tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_axis_vector", "XformAxisToVectorParmsCreate");
}

int JAX_XFORM_COLLECTION_create_xform_csys_to_csys(tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option, tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_csys_to_csys", "XformCsysToCsysParmsCreate");
}

int JAX_XFORM_COLLECTION_create_xform_distance_angle(tag_t, tag_t, tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option,
                                                     tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_distance_angle", "XformDistanceAngleParmsCreate");
}

// The creator reads three origin scalars and nine matrix scalars: arrays of
// other lengths are refused before anything is read from them.
int JAX_XFORM_COLLECTION_create_xform_dynamic(tag_t, int orgCount, const tag_t* org, int mtxCount, const tag_t* mtx,
                                              JA_SMART_OBJECT_update_option, tag_t* xform) {
    *xform = NULL_TAG;
    if (orgCount != kVectorScalars || !org || mtxCount != kMatrixScalars || !mtx) return JA_ERR_GENERAL;
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_dynamic", "XformDynamicParmsCreate");
}

// The creator reads three delta scalars: an array of another length is refused.
int JAX_XFORM_COLLECTION_create_xform_delta_xyz(tag_t, int deltaCount, const tag_t* delta,
                                                JA_SMART_OBJECT_update_option, tag_t* xform) {
    *xform = NULL_TAG;
    if (deltaCount != kVectorScalars || !delta) return JA_ERR_GENERAL;
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_delta_xyz", "XformDeltaXYZParmsCreate");
}

int JAX_XFORM_COLLECTION_create_xform_by_plane_x_dir_point(tag_t, tag_t, tag_t, tag_t, JA_SMART_OBJECT_update_option,
                                                           double, bool, bool, tag_t* xform) {
    Waits(xform, "JAX_XFORM_COLLECTION_create_xform_by_plane_x_dir_point", "XformPlaneXaxisPointParmsCreate");
}

int JAX_XFORM_COLLECTION_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__type_enumerate(part, XFORM_ENTITY_TYPE, tag, state);
}
