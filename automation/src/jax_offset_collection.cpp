// "OffsetCollection": the offsets of a part. Every creator follows the creating
// convention (JA__create): the inputs the table names are taken off the delete
// log, update protection is tried on the listed inputs under the method's name,
// and the offset family's creator runs with the part and the update option. The
// lists are kept as the methods have always had them, gaps included: the face
// curvatures by a direction, and the curvature by a section angle, leave the
// section input on the log; the rectangular offset and the face curvature
// derivative at a point are protected under another method's name.
#include "automation/ja_offset_collection.h"
#include "automation/ja_protocol.h"
#include "automation/jax_common.h"
#include "core/entity_types.h"
#include "core/undoable.h"
#include "docu/jautl.h"
#include "docu/so.h"
#include "frames/offset_definitions.h"
#include "scalars/OFFSET.h"
#include "scalars/offset.h"

namespace {

// The option crosses over by its number, so the two enumerations must give each choice the same
// value: a 2 on the automation side arrives as the 2 of SO_update_option_t. Nothing is
// range-checked here, so a number outside the enumeration goes on to the creator as it is.
SO_update_option_t Option(JA_SMART_OBJECT_update_option option) { return static_cast<SO_update_option_t>(option); }

// These two names are what JA__create gets as the method's name. They are shared by quantity, not
// by signature: the curve, face, at-point and section-angle forms pass one of the two, with no
// name of their own for an overload or an "at_point" form.
constexpr const char* kCurvature = "JAX_OFFSET_COLLECTION_create_curvature";
constexpr const char* kCurvatureDerivative = "JAX_OFFSET_COLLECTION_create_curvature_derivative";
// The face option that measures along a section, fixed by the methods given a
// section angle.
constexpr int kSectionOption = 2;

}  // namespace

// Shares its name and argument count with the direction and distance form further down; the
// pointer types of origin and vector, against two tags there, are what select this one.
int JAX_OFFSET_COLLECTION_create_offset(tag_t object, const Orvo::Math::Point3* origin,
                                        const Orvo::Math::Vector3* vector, JA_SMART_OBJECT_update_option updateOption,
                                        tag_t* offset) {
    // Both input lists are empty because origin and vector are plain coordinates, not entities:
    // there is no tag to take off the delete log or to protect.
    return JA__create("JAX_OFFSET_COLLECTION_create_offset", {}, {}, offset, [&] {
        // Here the creator runs inside RunUndoable, and its tag is returned through both lambdas
        // to JA__create. The other creators of the collection are handed to JA__create directly.
        return Orvo::Core::RunUndoable(
            [&] { return OFFSET_create_doubles(object, Option(updateOption), origin, vector); });
    });
}

// Protected under the name of the plain creator, as this method always has been.
int JAX_OFFSET_COLLECTION_create_offset_rectangular(tag_t object, tag_t deltaX, tag_t deltaY, tag_t deltaZ,
                                                    JA_SMART_OBJECT_update_option updateOption, tag_t* offset) {
    // The scalars are packed in x, y, z order, the order the creator reads them in. The lambda
    // captures this local array by reference, so it may run only while this call is active; it
    // must not be stored for later.
    const tag_t xyz[3] = {deltaX, deltaY, deltaZ};
    // The first list holds the inputs taken off the delete log, the second those under update
    // protection. Here they are the same three scalars; in the face methods below they differ, so
    // the two must not be swapped or merged.
    return JA__create("JAX_OFFSET_COLLECTION_create_offset", {deltaX, deltaY, deltaZ}, {deltaX, deltaY, deltaZ}, offset,
                      [&] { return OFFSET_create_three_scalars(object, Option(updateOption), xyz); });
}

int JAX_OFFSET_COLLECTION_create_offset_cylindrical(tag_t object, tag_t radius, tag_t angle, tag_t deltaZ,
                                                    JA_SMART_OBJECT_update_option updateOption, tag_t* offset) {
    // Radius, angle and deltaZ are all tags, so the compiler would accept them in any order; the
    // order of the creator's arguments alone decides which scalar plays which part.
    return JA__create("JAX_OFFSET_COLLECTION_create_offset_cylindrical", {radius, angle, deltaZ},
                      {radius, angle, deltaZ}, offset,
                      [&] { return OFFSET_create_cylindrical(object, Option(updateOption), radius, angle, deltaZ); });
}

int JAX_OFFSET_COLLECTION_create_offset_spherical(tag_t object, tag_t radius, tag_t angle1, tag_t angle2,
                                                  JA_SMART_OBJECT_update_option updateOption, tag_t* offset) {
    // As with the cylindrical form, only position tells angle1 from angle2. Exchanging them would
    // still compile and would define a different offset.
    return JA__create("JAX_OFFSET_COLLECTION_create_offset_spherical", {radius, angle1, angle2},
                      {radius, angle1, angle2}, offset,
                      [&] { return OFFSET_create_spherical(object, Option(updateOption), radius, angle1, angle2); });
}

// The same creation as "CreateOffset" by a direction and a distance; only the
// journal record differs (its method attribute).
int JAX_OFFSET_COLLECTION_create_offset_vector(tag_t object, tag_t direction, tag_t distance,
                                               JA_SMART_OBJECT_update_option updateOption, tag_t* offset) {
    // Two tags cannot convert to the point and vector pointers, so this resolves to the overload
    // just below. JA__create therefore runs once, in that overload, and under its name.
    return JAX_OFFSET_COLLECTION_create_offset(object, direction, distance, updateOption, offset);
}

int JAX_OFFSET_COLLECTION_create_offset(tag_t object, tag_t direction, tag_t distance,
                                        JA_SMART_OBJECT_update_option updateOption, tag_t* offset) {
    // Direction and distance are existing objects that the new offset is defined by, so both stand
    // in both lists, unlike the coordinates of the first creator.
    return JA__create("JAX_OFFSET_COLLECTION_create_offset", {direction, distance}, {direction, distance}, offset,
                      [&] { return OFFSET_create_dir_dist(object, Option(updateOption), direction, distance); });
}

// The three overloads of this name are told apart by their arguments: five for a curve with a
// parameter, nine for a face with a section direction, eight for a face with a section angle.
int JAX_OFFSET_COLLECTION_create_curvature(tag_t object, tag_t icurve, tag_t t,
                                           JA_SMART_OBJECT_update_option updateOption, tag_t* curvature) {
    return JA__create(kCurvature, {icurve, t}, {icurve, t}, curvature,
                      [&] { return OFFSET_create_curve_cvtr(object, Option(updateOption), icurve, t); });
}

int JAX_OFFSET_COLLECTION_create_curvature_at_point(tag_t object, tag_t atpoint, tag_t icurve,
                                                    JA_SMART_OBJECT_update_option updateOption, tag_t* curvature) {
    // The lists name the curve first, while CreateOffset takes the point first. Both are tags, so
    // a mix-up in the creator's arguments would pass the compiler unnoticed.
    return JA__create(kCurvature, {icurve, atpoint}, {icurve, atpoint}, curvature, [&] {
        return Orvo::OffsetCurveCurvatureAtPointParms::CreateOffset(object, Option(updateOption), atpoint, icurve);
    });
}

int JAX_OFFSET_COLLECTION_create_curvature_derivative(tag_t object, tag_t icurve, tag_t t,
                                                      JA_SMART_OBJECT_update_option updateOption,
                                                      tag_t* curvatureDerivative) {
    // Same inputs and lists as the curvature at a curve parameter; the name and the creator called
    // are what make the result the derivative.
    return JA__create(kCurvatureDerivative, {icurve, t}, {icurve, t}, curvatureDerivative,
                      [&] { return OFFSET_create_curve_cvtr_derivative(object, Option(updateOption), icurve, t); });
}

int JAX_OFFSET_COLLECTION_create_curvature_derivative_at_point(tag_t object, tag_t atpoint, tag_t icurve,
                                                               JA_SMART_OBJECT_update_option updateOption,
                                                               tag_t* curvatureDerivative) {
    // The point replaces the parameter t as the second input, and a Parms class makes the offset
    // in place of an OFFSET_ function; the name given to JA__create is still that of the parameter
    // form.
    return JA__create(kCurvatureDerivative, {icurve, atpoint}, {icurve, atpoint}, curvatureDerivative, [&] {
        return Orvo::OffsetCurveDCurvatureAtPointParms::CreateOffset(object, Option(updateOption), atpoint, icurve);
    });
}

int JAX_OFFSET_COLLECTION_create_curvature(tag_t object, tag_t face, tag_t u, tag_t v, bool absoluteUv,
                                           JA_OFFSET_on_face_option option, tag_t sectionDirection,
                                           JA_SMART_OBJECT_update_option updateOption, tag_t* curvature) {
    // u must come before v, since the creator gets the pair as one array and has only the position
    // to tell them apart. The flag absoluteUv is passed on unread, so how the two values are taken
    // is settled by the creator.
    const tag_t uv[2] = {u, v};
    // u and v are in both lists, the face only in the protected one. The section direction is in
    // neither and reaches only the creator.
    return JA__create(kCurvature, {u, v}, {face, u, v}, curvature, [&] {
        return OFFSET_create_surf_cvtr(object, Option(updateOption), face, uv, absoluteUv, option, sectionDirection);
    });
}

int JAX_OFFSET_COLLECTION_create_curvature_derivative(tag_t object, tag_t face, tag_t u, tag_t v, bool absoluteUv,
                                                      JA_OFFSET_on_face_option option, tag_t sectionDirection,
                                                      JA_SMART_OBJECT_update_option updateOption,
                                                      tag_t* curvatureDerivative) {
    const tag_t uv[2] = {u, v};
    // The lists match those of the face curvature above, so a change to how one treats its inputs
    // should be weighed for the other as well.
    return JA__create(kCurvatureDerivative, {u, v}, {face, u, v}, curvatureDerivative, [&] {
        return OFFSET_create_surf_cvtr_derivative(object, Option(updateOption), face, uv, absoluteUv, option,
                                                  sectionDirection);
    });
}

int JAX_OFFSET_COLLECTION_create_curvature_at_point(tag_t object, tag_t atpoint, tag_t face,
                                                    JA_OFFSET_on_face_option option, tag_t sectionDirection,
                                                    JA_SMART_OBJECT_update_option updateOption, tag_t* curvature) {
    // The point takes the place of the u and v pair, so no array and no absoluteUv are needed; the
    // face is again in the protected list alone.
    return JA__create(kCurvature, {atpoint}, {face, atpoint}, curvature, [&] {
        return Orvo::OffsetSurfaceCurvatureAtPointParms::CreateOffset(object, Option(updateOption), atpoint, face,
                                                                      option, sectionDirection);
    });
}

// Protected under the curvature's name, as this method always has been.
int JAX_OFFSET_COLLECTION_create_curvature_derivative_at_point(tag_t object, tag_t atpoint, tag_t face,
                                                               JA_OFFSET_on_face_option option, tag_t sectionDirection,
                                                               JA_SMART_OBJECT_update_option updateOption,
                                                               tag_t* curvatureDerivative) {
    return JA__create(kCurvature, {atpoint}, {face, atpoint}, curvatureDerivative, [&] {
        return Orvo::OffsetSurfaceDCurvatureAtPointParms::CreateOffset(object, Option(updateOption), atpoint, face,
                                                                       option, sectionDirection);
    });
}

int JAX_OFFSET_COLLECTION_create_curvature(tag_t object, tag_t face, tag_t u, tag_t v, bool absoluteUv,
                                           tag_t sectionAngle, JA_SMART_OBJECT_update_option updateOption,
                                           tag_t* curvature) {
    const tag_t uv[2] = {u, v};
    return JA__create(kCurvature, {u, v}, {face, u, v}, curvature, [&] {
        // The angle travels in the same last argument that carries the section direction in the
        // other overload. Both are tags, so the fixed option before it is what differs between the
        // two calls; the caller has no option to choose here.
        return OFFSET_create_surf_cvtr(object, Option(updateOption), face, uv, absoluteUv, kSectionOption,
                                       sectionAngle);
    });
}

int JAX_OFFSET_COLLECTION_create_curvature_derivative(tag_t object, tag_t face, tag_t u, tag_t v, bool absoluteUv,
                                                      tag_t sectionAngle, JA_SMART_OBJECT_update_option updateOption,
                                                      tag_t* curvatureDerivative) {
    const tag_t uv[2] = {u, v};
    // The section angle is in the first list here, so it is taken off the delete log together with
    // u and v, but it is not among the protected inputs.
    return JA__create(kCurvatureDerivative, {u, v, sectionAngle}, {face, u, v}, curvatureDerivative, [&] {
        return OFFSET_create_surf_cvtr_derivative(object, Option(updateOption), face, uv, absoluteUv, kSectionOption,
                                                  sectionAngle);
    });
}

int JAX_OFFSET_COLLECTION_create_offset_extract(tag_t object, tag_t offsetIn, tag_t xform,
                                                JA_SMART_OBJECT_update_option updateOption, tag_t* offset) {
    // Both tags are listed without a test, so a caller that passes NULL_TAG for xform hands that
    // value to JA__create and to the creator alike.
    return JA__create("JAX_OFFSET_COLLECTION_create_offset_extract", {offsetIn, xform}, {offsetIn, xform}, offset,
                      [&] { return OFFSET_create_extract(object, Option(updateOption), offsetIn, xform); });
}

int JAX_OFFSET_COLLECTION_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    // The walk selects by entity type alone, with no subtype as the infinite lines and parabolas
    // have, so plain offsets and curvature offsets come in the same walk. Nothing is kept here
    // between calls; progress rests with the caller's tag and state.
    return JAUTL_PART__type_enumerate(part, OFFSET_ENTITY_TYPE, tag, state);
}
