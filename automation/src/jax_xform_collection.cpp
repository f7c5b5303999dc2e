// "XformCollection": the frames and motion transforms of a part.
//
// Each creation runs whole or not at all, under an undo mark of its own (so
// also when the implementation is called directly, as the older build exports
// it, rather than through its wrapper): a call that fails, by a refused input
// or scale or by no frame from its creator, leaves nothing of its own behind:
// no scale scalar, no scalars or offset of a dynamic offset, and the inputs it
// took off the update's delete log back on it. A call that would make no frame
// fails with its refusal code rather than answering success.
#include <initializer_list>
#include <vector>

#include "automation/ja_offset_collection.h"
#include "automation/ja_protocol.h"
#include "bedrock/error.h"
#include "automation/ja_scalar_collection.h"
#include "automation/ja_xform_collection.h"
#include "core/entity_types.h"
#include "core/interpart.h"
#include "core/undoable.h"
#include "docu/jautl.h"
#include "docu/part.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/xform_from_objects.h"
#include "frames/xform_motions.h"
#include "frames/xform_offset_rotate.h"
#include "frames/xform_plane_region.h"
#include "frames/xform_points_dirs.h"
#include "frames/xform_three_objects.h"
#include "instances/assembly_paths.h"
#include "instances/occ.h"
#include "instances/occ_remap.h"
#include "numera/wcs.h"
#include "scalars/scalar.h"
#include "show/view_sequence.h"
#include "toolbox/rtenv.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"
#include "xforms/xform_pilo.h"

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

// Takes the inputs that are set off the update's delete log.
void Unlog(std::initializer_list<tag_t> inputs) {
    for (tag_t input : inputs)
        if (input != NULL_TAG) UPDATE_unlog_entity_from_delete(input);
}

// A frame from values: the creator unitises the axes and refuses zero or
// parallel ones and a zero scale with its own errors, making nothing.
int FromValues(tag_t part, const Orvo::Math::Point3* origin, const Orvo::Math::Vector3& x, const Orvo::Math::Vector3& y,
               JA_SMART_OBJECT_update_option update, double scale, tag_t* xform) {
    *xform = NULL_TAG;
    *xform = XFORM_create_doubles(part, Option(update), origin, &x, &y, scale);
    return *xform != NULL_TAG ? 0 : kNoFrame;
}

// Where the frames with a scale scalar differ in the order of their steps.
struct ScaledOrder {
    // The result is null from the start; otherwise it is written only once the
    // creator has answered, so a refused scale leaves the caller's value.
    bool nullFirst;
    // The scale scalar is made before the protection test.
    bool scalarFirst;
};
constexpr ScaledOrder kNullFirst{true, false};
constexpr ScaledOrder kScalarFirst{true, true};
constexpr ScaledOrder kResultAtTheEnd{false, false};

// Frames with a scale scalar: the inputs come off the delete log (null ones
// skipped), protection is tried on them under the label (none without one), the
// scale scalar is made, then the creator runs with it; no frame answers 65. The
// call runs whole or not at all: when the scale is refused or no frame comes
// back, the scale scalar goes and the inputs are back on the delete log.
template <class Creator>
int Scaled(tag_t part, std::initializer_list<tag_t> unlogged, std::vector<tag_t> guarded, const char* label,
           JA_SMART_OBJECT_update_option updateOption, double scale, tag_t* xform, Creator creator,
           ScaledOrder order = kNullFirst) {
    if (order.nullFirst) *xform = NULL_TAG;
    return Orvo::Core::RunUndoableCode([&] {
        Unlog(unlogged);
        const auto guard = [&] {
            if (label)
                JAUTL_SMART_OBJECT_ensure_update_protected(label, static_cast<int>(guarded.size()), guarded.data());
        };
        if (!order.scalarFirst) guard();
        tag_t scaleScalar = NULL_TAG;
        const int code = JAX_SCALAR_COLLECTION_create_scalar(part, scale, JA_SCALAR_dimensionality_type_None,
                                                             updateOption, &scaleScalar);
        if (code != 0) return code;
        if (order.scalarFirst) guard();
        *xform = creator(scaleScalar);
        return *xform != NULL_TAG ? 0 : kNoFrame;
    });
}

// Rows 5 and 7: protection is tried on the coordinate system, then (when it
// answered no) on the first point, then on the second; a null one ends the
// chain; the rotation scalars are not tried. Both rows use one label. The
// result is written only when the creator has answered.
int OffsetFromCsys(tag_t part, tag_t csys, tag_t point0, tag_t point1, std::initializer_list<tag_t> rotations,
                   int rotationOption, JA_SMART_OBJECT_update_option updateOption, double scale, tag_t* xform) {
    const std::vector<tag_t> turns(rotations);
    std::vector<tag_t> guarded;
    for (tag_t input : {csys, point0, point1}) {
        if (input == NULL_TAG) break;
        guarded.push_back(input);
    }
    return Scaled(
        part, {csys, point0, point1, turns[0], turns[1], turns[2]}, guarded,
        "JAX_XFORM_COLLECTION_create_xform_from_csys_to_csys", updateOption, scale, xform,
        [&](tag_t s) {
            return XFORM_create_offset_xform(part, Option(updateOption), csys, point0, point1, turns.data(), s,
                                             rotationOption, NULL_TAG);
        },
        kResultAtTheEnd);
}

// Motion transforms: the inputs that are set come off the delete log, then the
// creator runs; its tag is not tested.
template <class Creator>
int Motion(tag_t* xform, std::initializer_list<tag_t> inputs, Creator creator) {
    *xform = NULL_TAG;
    return Orvo::Core::RunUndoableCode([&] {
        Unlog(inputs);
        *xform = creator();
        return 0;
    });
}

// An explosion that belongs to another part than the collection's.
constexpr int kExplosionOfAnotherPart = 641018;

// The assembly an explosion explodes.
tag_t PartOfExplosion(tag_t explosion) { return OCC_ask_part_of_occ_part(OCC_ask_occ_part_of_shadow_part(explosion)); }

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

// The absolute frame with a new scale scalar. The result is written only once
// the creator has answered.
int JAX_XFORM_COLLECTION_create_xform_from_absolute(tag_t object, JA_SMART_OBJECT_update_option updateOption,
                                                    double scale, tag_t* xform) {
    return Scaled(
        object, {}, {}, nullptr, updateOption, scale, xform,
        [&](tag_t s) { return XFORM_create_from_absolute(object, Option(updateOption), s); }, kResultAtTheEnd);
}

int JAX_XFORM_COLLECTION_create_xform_by_three_points(tag_t object, tag_t point1, tag_t point2, tag_t point3,
                                                      JA_SMART_OBJECT_update_option updateOption, double scale,
                                                      tag_t* xform) {
    return Scaled(object, {point1, point2, point3}, {point1, point2, point3},
                  "JAX_XFORM_COLLECTION_create_xform_by_three_points", updateOption, scale, xform, [&](tag_t s) {
                      return XFORM_create_three_points(object, Option(updateOption), point1, point2, point3, s);
                  });
}

int JAX_XFORM_COLLECTION_create_xform_by_three_planes(tag_t object, tag_t plane1, tag_t plane2, tag_t plane3,
                                                      JA_SMART_OBJECT_update_option updateOption, double scale,
                                                      tag_t* xform) {
    return Scaled(object, {plane1, plane2, plane3}, {plane1, plane2, plane3},
                  "JAX_XFORM_COLLECTION_create_xform_by_three_planes", updateOption, scale, xform, [&](tag_t s) {
                      return XFORM_create_three_planes(object, Option(updateOption), plane1, plane2, plane3, s);
                  });
}

// Offset from a coordinate system by two points and three rotation scalars.
int JAX_XFORM_COLLECTION_create_xform_by_point_from_csys(tag_t object, tag_t csys, tag_t point0, tag_t point1,
                                                         tag_t rotationScalarX, tag_t rotationScalarY,
                                                         tag_t rotationScalarZ, int rotationOption,
                                                         JA_SMART_OBJECT_update_option updateOption, double scale,
                                                         tag_t* xform) {
    return OffsetFromCsys(object, csys, point0, point1, {rotationScalarX, rotationScalarY, rotationScalarZ},
                          rotationOption, updateOption, scale, xform);
}

// The frame of a view; nothing comes off the delete log, and the result is
// written only when a frame came back.
int JAX_XFORM_COLLECTION_create_xform_with_view(tag_t object, tag_t view, JA_SMART_OBJECT_update_option updateOption,
                                                tag_t* xform) {
    const tag_t made = XFORM_create_view(object, Option(updateOption), view);
    if (made == NULL_TAG) return kNoFrame;
    *xform = made;
    return 0;
}

// Offset from a coordinate system by two offsets and three rotation scalars.
int JAX_XFORM_COLLECTION_create_xform_by_offset_from_csys(tag_t object, tag_t csys, tag_t point0, tag_t point1,
                                                          tag_t rotationScalarX, tag_t rotationScalarY,
                                                          tag_t rotationScalarZ, int rotationOption,
                                                          JA_SMART_OBJECT_update_option updateOption, double scale,
                                                          tag_t* xform) {
    return OffsetFromCsys(object, csys, point0, point1, {rotationScalarX, rotationScalarY, rotationScalarZ},
                          rotationOption, updateOption, scale, xform);
}

// The coordinate system's frame moved by the offset and turned by the matrix,
// each value a new scalar. The call runs whole or not at all: when a step
// fails, the scalars and the offset made before it go and the coordinate
// system is back on the delete log. The result is written only once the
// creator has answered.
int JAX_XFORM_COLLECTION_create_xform_by_dynamic_offset(tag_t object, tag_t csys,
                                                        const Orvo::Math::Vector3* originOffset,
                                                        const MTX3_s* trasformMatrix,
                                                        JA_SMART_OBJECT_update_option updateOption, double scale,
                                                        tag_t* xform) {
    return Orvo::Core::RunUndoableCode([&] {
        UPDATE_unlog_entity_from_delete(csys);
        JAUTL_SMART_OBJECT_ensure_update_protected("JAX_XFORM_COLLECTION_create_xform_by_dynamic_offset", 1, &csys);
        const auto value = [&](double v) { return SCALAR_create_double(object, Option(updateOption), v, 0); };
        const tag_t delta[3] = {value(originOffset->x), value(originOffset->y), value(originOffset->z)};
        tag_t turn[9];
        for (int i = 0; i < 9; ++i) turn[i] = value(trasformMatrix->m[i]);
        tag_t offset = NULL_TAG;
        int code = JAX_OFFSET_COLLECTION_create_offset_rectangular(object, delta[0], delta[1], delta[2], updateOption,
                                                                   &offset);
        if (code != 0) return code;
        tag_t scaleScalar = NULL_TAG;
        code = JAX_SCALAR_COLLECTION_create_scalar(object, scale, JA_SCALAR_dimensionality_type_None, updateOption,
                                                   &scaleScalar);
        if (code != 0) return code;
        *xform = XFORM_create_dynamic_offset(object, Option(updateOption), csys, turn, offset, scaleScalar);
        return *xform != NULL_TAG ? 0 : kNoFrame;
    });
}

int JAX_XFORM_COLLECTION_create_xform_by_point_and_two_vectors(tag_t object, tag_t origin, tag_t xDirection,
                                                               tag_t yDirection,
                                                               JA_SMART_OBJECT_update_option updateOption, double scale,
                                                               tag_t* xform) {
    return Scaled(
        object, {origin, xDirection, yDirection}, {origin, xDirection, yDirection},
        "JAX_XFORM_COLLECTION_create_xform_by_point_and_two_vectors", updateOption, scale, xform, [&](tag_t s) {
            return XFORM_create_point_xy_dirs(object, Option(updateOption), origin, xDirection, yDirection, s);
        });
}

int JAX_XFORM_COLLECTION_create_xform_by_point_x_dir_z_dir(tag_t object, tag_t origin, tag_t xDirection,
                                                           tag_t zDirection, JA_SMART_OBJECT_update_option updateOption,
                                                           double scale, tag_t* xform) {
    return Scaled(object, {origin, xDirection, zDirection}, {origin, xDirection, zDirection},
                  "JAX_XFORM_COLLECTION_create_xform_by_point_x_dir_z_dir", updateOption, scale, xform, [&](tag_t s) {
                      return XFORM_create_point_zx_dirs(object, Option(updateOption), origin, zDirection, xDirection,
                                                        s);
                  });
}

int JAX_XFORM_COLLECTION_create_xform_by_point_y_dir_z_dir(tag_t object, tag_t origin, tag_t yDirection,
                                                           tag_t zDirection, JA_SMART_OBJECT_update_option updateOption,
                                                           double scale, tag_t* xform) {
    return Scaled(object, {origin, yDirection, zDirection}, {origin, yDirection, zDirection},
                  "JAX_XFORM_COLLECTION_create_xform_by_point_y_dir_z_dir", updateOption, scale, xform, [&](tag_t s) {
                      return XFORM_create_point_zy_dirs(object, Option(updateOption), origin, zDirection, yDirection,
                                                        s);
                  });
}

// The scale scalar is made before the protection test.
int JAX_XFORM_COLLECTION_create_xform_by_two_vectors(tag_t object, tag_t xDirection, tag_t yDirection,
                                                     JA_SMART_OBJECT_update_option updateOption, double scale,
                                                     tag_t* xform) {
    return Scaled(
        object, {xDirection, yDirection}, {xDirection, yDirection}, "JAX_XFORM_COLLECTION_create_xform_by_two_vectors",
        updateOption, scale, xform,
        [&](tag_t s) { return XFORM_create_two_dirs(object, Option(updateOption), xDirection, yDirection, s); },
        kScalarFirst);
}

// The scale scalar is made before the protection test.
int JAX_XFORM_COLLECTION_create_xform_from_plane_and_axis(tag_t object, tag_t plane, tag_t axis,
                                                          JA_SMART_OBJECT_update_option updateOption, double scale,
                                                          tag_t* xform) {
    return Scaled(
        object, {plane, axis}, {plane, axis}, "JAX_XFORM_COLLECTION_create_xform_from_plane_and_axis", updateOption,
        scale, xform, [&](tag_t s) { return XFORM_create_plane_axis(object, Option(updateOption), plane, axis, s); },
        kScalarFirst);
}

// No frame raises the internal error "Create xform failed"; the inputs go back on
// the delete log.
int JAX_XFORM_COLLECTION_create_xform_by_x_point_z_axis(tag_t object, tag_t xPoint, tag_t zAxis,
                                                        JA_SMART_OBJECT_update_option updateOption, tag_t* xform) {
    return Orvo::Core::RunUndoableCode([&] {
        Unlog({xPoint, zAxis});
        *xform = XFORM_create_zaxis_xpoint(object, Option(updateOption), xPoint, zAxis);
        if (*xform == NULL_TAG) ERROR_internal(__FILE__, __LINE__, "Create xform failed");
        return 0;
    });
}

// The helper point may be null. No frame raises the internal error "Create xform
// failed"; the inputs go back on the delete log.
int JAX_XFORM_COLLECTION_create_xform_by_point_and_perpendicular_curve(tag_t object, tag_t point, tag_t helperPoint,
                                                                       tag_t curve,
                                                                       JA_SMART_OBJECT_update_option updateOption,
                                                                       tag_t* xform) {
    return Orvo::Core::RunUndoableCode([&] {
        Unlog({point, helperPoint, curve});
        *xform = XFORM_create_point_perp_curve(object, Option(updateOption), point, helperPoint, curve);
        if (*xform == NULL_TAG) ERROR_internal(__FILE__, __LINE__, "Create xform failed");
        return 0;
    });
}

// The frame carrying the context object into the work occurrence's part; the
// collection's part is not used. A pair that gives no context (no work
// occurrence and a context object that is no component below a root, or no
// objects at all) is refused as a missing parent: a call that makes nothing
// does not answer success.
int JAX_XFORM_COLLECTION_create_xform_assy_context(tag_t, tag_t workOcc, tag_t contextObject,
                                                   JA_SMART_OBJECT_update_option updateOption, tag_t* xform) {
    *xform = NULL_TAG;
    *xform = XFORM_assy_context_parms_create(workOcc, contextObject, Option(updateOption));
    if (*xform == NULL_TAG)
        ERROR_raise(__FILE__, __LINE__, XFORM_ERR_INVALID_PARENT, "No assembly context from %u to %u", workOcc,
                    contextObject);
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
    return Orvo::Core::RunUndoableCode([&] {
        Unlog({object});
        *xform = XFORM_create_from_object(thisObject, Option(updateOption), object);
        return *xform != NULL_TAG ? 0 : kNoFrame;
    });
}

// The frame of an object seen in an explosion of the collection's part; an
// explosion of another part answers 641018 with no frame. An object the
// explosion moves nothing of (one of the assembly itself) gives no frame and is
// refused as a parent of another kind.
int JAX_XFORM_COLLECTION_create_xform(tag_t thisObject, tag_t object, tag_t explosion,
                                      JA_SMART_OBJECT_update_option updateOption, tag_t* xform) {
    *xform = NULL_TAG;
    return Orvo::Core::RunUndoableCode([&] {
        Unlog({object, explosion});
        if (PartOfExplosion(explosion) != thisObject) return kExplosionOfAnotherPart;
        *xform = XFORM_create_extract_xform_with_explosion(object, explosion, Option(updateOption));
        if (*xform == NULL_TAG)
            ERROR_raise(__FILE__, __LINE__, XFORM_ERR_INVALID_PARENT, "No frame of %u in the explosion %u", object,
                        explosion);
        return 0;
    });
}

// The frame that carries an object outside the work context into it (or, when
// forced, the frame of the work context in any case). An occurrence in the
// work part's own tree is first remapped under the work occurrence, where the
// user sees it. An object inside the work context needs no frame: 0 with a
// null result unless forced, "proto" the answer. A frame asked for (outside or
// forced) that does not come is refused as a missing parent.
int JAX_XFORM_COLLECTION_create_extract_xform(tag_t thisObject, tag_t object,
                                              JA_SMART_OBJECT_update_option updateOption, bool forceXformCreation,
                                              tag_t* proto, tag_t* xform) {
    *xform = NULL_TAG;
    return Orvo::Core::RunUndoableCode([&] {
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
        if (!outside && !forceXformCreation) return 0;
        *xform = XFORM_assy_context_parms_create(workOcc, context, Option(updateOption));
        if (*xform == NULL_TAG)
            ERROR_raise(__FILE__, __LINE__, XFORM_ERR_INVALID_PARENT, "No frame of the work context for %u", object);
        return 0;
    });
}

// The shadow frame between two components in an explosion of the collection's
// part; an explosion of another part answers 641018 with no frame.
int JAX_XFORM_COLLECTION_create_xform(tag_t object, tag_t explosion, tag_t sourceComponent, tag_t destComponent,
                                      JA_SMART_OBJECT_update_option updateOption, tag_t* xform) {
    *xform = NULL_TAG;
    return Orvo::Core::RunUndoableCode([&] {
        Unlog({explosion, sourceComponent, destComponent});
        if (PartOfExplosion(explosion) != object) return kExplosionOfAnotherPart;
        *xform = XFORM_create_shadow_delta(explosion, Option(updateOption), sourceComponent, destComponent);
        return 0;
    });
}

// A frame at a point with one axis along a direction. An axis value other than
// X, Y or Z (0, 1, 2) is refused (3885002) before anything is done: a call that
// makes nothing does not answer success.
int JAX_XFORM_COLLECTION_create_xform(tag_t object, tag_t origin, int axis, tag_t direction, tag_t scale,
                                      JA_SMART_OBJECT_update_option updateOption, tag_t* xform) {
    *xform = NULL_TAG;
    using Creator = tag_t (*)(tag_t, SO_update_option_t, tag_t, tag_t, tag_t);
    static constexpr Creator kCreators[] = {XFORM_create_point_x_dir, XFORM_create_point_y_dir,
                                            XFORM_create_point_z_dir};
    if (axis < 0 || axis > 2)
        ERROR_raise(__FILE__, __LINE__, XFORM_ERR_INVALID_INPUT, "Axis %d is not X, Y or Z (0, 1, 2)", axis);
    return Orvo::Core::RunUndoableCode([&] {
        Unlog({origin, direction, scale});
        *xform = kCreators[axis](object, Option(updateOption), origin, direction, scale);
        return 0;
    });
}

int JAX_XFORM_COLLECTION_create_xform_with_reverse_normal(tag_t object, tag_t xform,
                                                          JA_SMART_OBJECT_update_option updateOption,
                                                          tag_t* xformReverseNormal) {
    return Orvo::Core::RunUndoableCode([&] {
        UPDATE_unlog_entity_from_delete(xform);
        *xformReverseNormal = XFORM_reverse_normal(object, Option(updateOption), xform);
        return 0;
    });
}

int JAX_XFORM_COLLECTION_create_xform_distance_direction(tag_t object, tag_t direction, tag_t distance,
                                                         JA_SMART_OBJECT_update_option updateOption, tag_t* xform) {
    return Motion(xform, {direction, distance},
                  [&] { return XformDistanceDirectionParmsCreate(object, Option(updateOption), direction, distance); });
}

int JAX_XFORM_COLLECTION_create_xform_distance_between_points(tag_t object, tag_t origin, tag_t measure, tag_t vector,
                                                              tag_t distance, tag_t origindistance,
                                                              JA_SMART_OBJECT_update_option updateOption,
                                                              tag_t* xform) {
    return Motion(xform, {origin, measure, vector, distance, origindistance}, [&] {
        return XformDistanceBetweenPtsParmsCreate(object, Option(updateOption), origin, measure, vector, distance,
                                                  origindistance);
    });
}

int JAX_XFORM_COLLECTION_create_xform_distance_radial(tag_t object, tag_t axis, tag_t point, tag_t distance,
                                                      tag_t origindistance, JA_SMART_OBJECT_update_option updateOption,
                                                      tag_t* xform) {
    return Motion(xform, {axis, point, distance, origindistance}, [&] {
        return XformDistanceRadialParmsCreate(object, Option(updateOption), axis, point, distance, origindistance);
    });
}

int JAX_XFORM_COLLECTION_create_xform_angle_axis(tag_t object, tag_t axis, tag_t angle,
                                                 JA_SMART_OBJECT_update_option updateOption, tag_t* xform) {
    return Motion(xform, {axis, angle},
                  [&] { return XformAngleAxisParmsCreate(object, Option(updateOption), axis, angle); });
}

int JAX_XFORM_COLLECTION_create_xform_two_points(tag_t object, tag_t from, tag_t to,
                                                 JA_SMART_OBJECT_update_option updateOption, tag_t* xform) {
    return Motion(xform, {from, to}, [&] { return XformTwoPointsParmsCreate(object, Option(updateOption), from, to); });
}

int JAX_XFORM_COLLECTION_create_xform_rotate_three_points(tag_t object, tag_t vector, tag_t start, tag_t end,
                                                          JA_SMART_OBJECT_update_option updateOption, tag_t* xform) {
    return Motion(xform, {vector, start, end},
                  [&] { return XformRotateThreePtsParmsCreate(object, Option(updateOption), vector, start, end); });
}

int JAX_XFORM_COLLECTION_create_xform_axis_vector(tag_t object, tag_t axis, tag_t vector,
                                                  JA_SMART_OBJECT_update_option updateOption, tag_t* xform) {
    return Motion(xform, {axis, vector},
                  [&] { return XformAxisToVectorParmsCreate(object, Option(updateOption), axis, vector); });
}

int JAX_XFORM_COLLECTION_create_xform_csys_to_csys(tag_t object, tag_t from, tag_t to,
                                                   JA_SMART_OBJECT_update_option updateOption, tag_t* xform) {
    return Motion(xform, {from, to},
                  [&] { return XformCsysToCsysParmsCreate(object, Option(updateOption), from, to); });
}

int JAX_XFORM_COLLECTION_create_xform_distance_angle(tag_t object, tag_t distance, tag_t angle, tag_t dirr,
                                                     tag_t angulardirr, JA_SMART_OBJECT_update_option updateOption,
                                                     tag_t* xform) {
    return Motion(xform, {distance, angle, dirr, angulardirr}, [&] {
        return XformDistanceAngleParmsCreate(object, Option(updateOption), distance, angle, dirr, angulardirr);
    });
}

// The creator reads three origin scalars and nine matrix scalars: arrays of
// other lengths are refused before anything is read from them.
int JAX_XFORM_COLLECTION_create_xform_dynamic(tag_t object, int orgCount, const tag_t* org, int mtxCount,
                                              const tag_t* mtx, JA_SMART_OBJECT_update_option updateOption,
                                              tag_t* xform) {
    *xform = NULL_TAG;
    if (orgCount != kVectorScalars || !org || mtxCount != kMatrixScalars || !mtx) return JA_ERR_GENERAL;
    *xform = XformDynamicParmsCreate(object, Option(updateOption), org, mtx);
    return 0;
}

// The creator reads three delta scalars: an array of another length is refused.
int JAX_XFORM_COLLECTION_create_xform_delta_xyz(tag_t object, int deltaCount, const tag_t* delta,
                                                JA_SMART_OBJECT_update_option updateOption, tag_t* xform) {
    *xform = NULL_TAG;
    if (deltaCount != kVectorScalars || !delta) return JA_ERR_GENERAL;
    *xform = XformDeltaXYZParmsCreate(object, Option(updateOption), delta);
    return 0;
}

// The inputs come off the delete log and are protected in the order point,
// plane, X direction, under the label this method has always used.
int JAX_XFORM_COLLECTION_create_xform_by_plane_x_dir_point(tag_t object, tag_t plane, tag_t xDirection, tag_t point,
                                                           JA_SMART_OBJECT_update_option updateOption, double scale,
                                                           bool flipXDirection, bool flipZDirection, tag_t* xform) {
    return Scaled(object, {point, plane, xDirection}, {point, plane, xDirection},
                  "JAX_XFORM_COLLECTION_create_xform_by_point_plane_x_dir", updateOption, scale, xform, [&](tag_t s) {
                      return XformPlaneXaxisPointParmsCreate(object, Option(updateOption), plane, xDirection, point, s,
                                                             flipXDirection, flipZDirection);
                  });
}

int JAX_XFORM_COLLECTION_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__type_enumerate(part, XFORM_ENTITY_TYPE, tag, state);
}
