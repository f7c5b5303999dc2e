// "DirectionCollection": the directions of a part. The creators keep to the
// creating convention with two departures they have always had: no input is
// taken off the delete log, and update protection is tried only on the inputs
// each method names (a "guard"), in order, until one asks for it. Methods whose
// definition the direction family does not offer yet raise an internal error
// naming the creator they wait for, before they change anything.
#include <initializer_list>
#include <vector>

#include "automation/ja_direction_collection.h"
#include "automation/ja_protocol.h"
#include "core/entity_types.h"
#include "core/undoable.h"
#include "docu/jautl.h"
#include "docu/part.h"
#include "docu/so.h"
#include "frames/dirr.h"

namespace {

// What a point not of the collection's part answers to the direction based on it.
constexpr int kPointOfAnotherPart = 641018;
constexpr const char* kCreateDirection = "JAX_DIRECTION_COLLECTION_create_direction";

SO_update_option_t Option(JA_SMART_OBJECT_update_option option) { return static_cast<SO_update_option_t>(option); }
// Any sense but Forward (0) reverses the computed direction.
bool Reversed(int sense) { return sense != 0; }

// Tries update protection on the inputs in order until one asks for it.
void Guard(const char* name, std::initializer_list<tag_t> inputs) {
    const std::vector<tag_t> list(inputs);
    JAUTL_SMART_OBJECT_ensure_update_protected(name, static_cast<int>(list.size()), list.data());
}

[[noreturn]] void Waits(tag_t* direction, const char* method, const char* creator) {
    *direction = NULL_TAG;
    JA__raise_creator_waits(method, creator);
}

}  // namespace

// A direction no definition computes; also made directly, outside the journal,
// by the general spline from a plain B-spline.
int JAX_DIRECTION_COLLECTION_create_direction(tag_t object, const Orvo::Math::Point3* origin,
                                              const Orvo::Math::Vector3* vector, JA_SMART_OBJECT_update_option update,
                                              tag_t* direction) {
    *direction = NULL_TAG;
    *direction = Orvo::Core::RunUndoable([&] { return DIRR_create_doubles(object, Option(update), *origin, *vector); });
    return 0;
}

int JAX_DIRECTION_COLLECTION_create_direction_line(tag_t, tag_t, int, JA_SMART_OBJECT_update_option, tag_t* direction) {
    Waits(direction, "JAX_DIRECTION_COLLECTION__create_direction_linear_object", "DIRR_create_line");
}

int JAX_DIRECTION_COLLECTION_create_direction_edge(tag_t, tag_t, int, JA_SMART_OBJECT_update_option, tag_t* direction) {
    Waits(direction, "JAX_DIRECTION_COLLECTION_create_direction_edge",
          "DIRR_create_line and DIRR_create_axis_of_conic");
}

int JAX_DIRECTION_COLLECTION_create_direction_datum_axis(tag_t, tag_t, int, JA_SMART_OBJECT_update_option,
                                                         tag_t* direction) {
    Waits(direction, "JAX_DIRECTION_COLLECTION__create_direction_linear_object", "DIRR_create_line");
}

int JAX_DIRECTION_COLLECTION_create_direction_two_routing_control_points(tag_t object, tag_t start, tag_t end,
                                                                         JA_SMART_OBJECT_update_option updateOption,
                                                                         tag_t* direction) {
    return JAX_DIRECTION_COLLECTION_create_direction_two_points(object, start, end, updateOption, direction);
}

// From the start point to the end point.
int JAX_DIRECTION_COLLECTION_create_direction_two_points(tag_t object, tag_t start, tag_t end,
                                                         JA_SMART_OBJECT_update_option updateOption, tag_t* direction) {
    *direction = NULL_TAG;
    Guard("JAX_DIRECTION_COLLECTION_create_direction_two_points", {start, end});
    const tag_t points[2] = {start, end};
    *direction = DIRR_create_two_points(object, Option(updateOption), points);
    return 0;
}

int JAX_DIRECTION_COLLECTION_create_direction_face(tag_t, tag_t, int, JA_SMART_OBJECT_update_option, tag_t* direction) {
    Waits(direction, "JAX_DIRECTION_COLLECTION_create_direction_face",
          "DIRR_create_plane and DIRR_create_axis_of_surface");
}

int JAX_DIRECTION_COLLECTION_create_direction_datum_plane(tag_t, tag_t, int, JA_SMART_OBJECT_update_option,
                                                          tag_t* direction) {
    Waits(direction, "JAX_DIRECTION_COLLECTION__create_direction_planar_object", "DIRR_create_plane");
}

int JAX_DIRECTION_COLLECTION_create_direction_sketch(tag_t, tag_t, int, JA_SMART_OBJECT_update_option,
                                                     tag_t* direction) {
    Waits(direction, "JAX_DIRECTION_COLLECTION__create_direction_planar_object", "DIRR_create_plane");
}

int JAX_DIRECTION_COLLECTION_create_direction_axis_of_conic(tag_t object, tag_t conic, int sense,
                                                            JA_SMART_OBJECT_update_option updateOption,
                                                            tag_t* direction) {
    *direction = NULL_TAG;
    Guard("JAX_DIRECTION_COLLECTION_create_direction_axis_of_conic", {conic});
    *direction = DIRR_create_axis_of_conic(object, Option(updateOption), conic, Reversed(sense));
    return 0;
}

int JAX_DIRECTION_COLLECTION_create_direction_on_curve(tag_t object, tag_t icurve, tag_t t,
                                                       JA_DIRECTION_on_curve_option option, int sense,
                                                       JA_SMART_OBJECT_update_option updateOption, tag_t* direction) {
    *direction = NULL_TAG;
    Guard("JAX_DIRECTION_COLLECTION_create_direction_on_curve", {icurve, t});
    *direction = DIRR_create_on_curve(object, Option(updateOption), icurve, t, option, Reversed(sense));
    return 0;
}

int JAX_DIRECTION_COLLECTION_create_direction_on_curve_at_point(tag_t object, tag_t icurve, tag_t point,
                                                                JA_DIRECTION_on_curve_option option, int sense,
                                                                JA_SMART_OBJECT_update_option updateOption,
                                                                tag_t* direction) {
    *direction = NULL_TAG;
    Guard("JAX_DIRECTION_COLLECTION_create_direction_on_curve_at_point", {icurve, point});
    *direction = DIRR_create_on_curve_at_point_checked(object, Option(updateOption), icurve, point, option,
                                                       Reversed(sense));
    return 0;
}

int JAX_DIRECTION_COLLECTION_create_direction_on_point_parent_curve(tag_t, tag_t, tag_t, JA_DIRECTION_on_curve_option,
                                                                    int, JA_SMART_OBJECT_update_option,
                                                                    tag_t* direction) {
    Waits(direction, "JAX_DIRECTION_COLLECTION_create_direction_on_point_parent_curve",
          "DirectionOnParentCurveAtPointParms::CreateDirection");
}

// The normal of the face at fractions u, v of its parameter box.
int JAX_DIRECTION_COLLECTION_create_direction(tag_t object, tag_t face, tag_t u, tag_t v, int sense,
                                              JA_SMART_OBJECT_update_option updateOption, tag_t* direction) {
    *direction = NULL_TAG;
    Guard(kCreateDirection, {face, u, v});
    const tag_t uv[2] = {u, v};
    *direction = DIRR_create_on_surf(object, Option(updateOption), face, uv, false, DIRR_ON_SURF_NORMAL, NULL_TAG,
                                     Reversed(sense));
    return 0;
}

int JAX_DIRECTION_COLLECTION_create_direction(tag_t object, tag_t face, tag_t u, tag_t v, bool absoluteUv,
                                              JA_DIRECTION_on_face_option option, tag_t sectionDirection, int sense,
                                              JA_SMART_OBJECT_update_option updateOption, tag_t* direction) {
    *direction = NULL_TAG;
    Guard(kCreateDirection, {face, u, v});
    const tag_t uv[2] = {u, v};
    *direction = DIRR_create_on_surf(object, Option(updateOption), face, uv, absoluteUv, option, sectionDirection,
                                     Reversed(sense));
    return 0;
}

int JAX_DIRECTION_COLLECTION_create_direction(tag_t object, tag_t face, tag_t u, tag_t v, bool absoluteUv,
                                              tag_t sectionAngle, int sense, JA_SMART_OBJECT_update_option updateOption,
                                              tag_t* direction) {
    *direction = NULL_TAG;
    Guard(kCreateDirection, {face, u, v});
    const tag_t uv[2] = {u, v};
    *direction = DIRR_create_on_surf(object, Option(updateOption), face, uv, absoluteUv, DIRR_ON_SURF_SECTION,
                                     sectionAngle, Reversed(sense));
    return 0;
}

int JAX_DIRECTION_COLLECTION_create_direction(tag_t, tag_t, tag_t, JA_DIRECTION_on_face_option, tag_t, int,
                                              JA_SMART_OBJECT_update_option, tag_t* direction) {
    Waits(direction, kCreateDirection, "DirectionOnSurfaceAtPointParms::CreateDirection");
}

int JAX_DIRECTION_COLLECTION_create_direction(tag_t object, tag_t directionExtract, tag_t xform,
                                              JA_SMART_OBJECT_update_option updateOption, tag_t* direction) {
    *direction = NULL_TAG;
    Guard(kCreateDirection, {directionExtract, xform});
    *direction = DIRR_create_extract(object, Option(updateOption), directionExtract, xform);
    return 0;
}

// The point's own direction, or a plain one at it along the vector. Protection
// is asked for unconditionally; a point of another part makes nothing.
int JAX_DIRECTION_COLLECTION_create_direction(tag_t object, tag_t point, const Orvo::Math::Vector3* vector,
                                              tag_t* direction) {
    *direction = NULL_TAG;
    JAUTL_UPDATE__ensure_update_protected(kCreateDirection);
    if (PART_ask_part_of_object(point) != object) return kPointOfAnotherPart;
    *direction = DIRR_create_direction_based_on_point(point, vector);
    return 0;
}

// The face's normal at the face point nearest the point.
int JAX_DIRECTION_COLLECTION_create_direction_normal_to_surface(tag_t object, tag_t face, tag_t point, int sense,
                                                                JA_SMART_OBJECT_update_option updateOption,
                                                                tag_t* direction) {
    *direction = NULL_TAG;
    JAUTL_UPDATE__ensure_update_protected(kCreateDirection);
    Guard(kCreateDirection, {face});
    *direction = DIRR_create_nor_to_surf_pt(object, Option(updateOption), face, point, Reversed(sense));
    return 0;
}

int JAX_DIRECTION_COLLECTION_create_direction_reverse(tag_t object, tag_t direction,
                                                      JA_SMART_OBJECT_update_option updateOption,
                                                      tag_t* reverseDirection) {
    *reverseDirection = NULL_TAG;
    JAUTL_UPDATE__ensure_update_protected(kCreateDirection);
    *reverseDirection = DIRR_reverse_dirr(object, Option(updateOption), direction);
    return 0;
}

int JAX_DIRECTION_COLLECTION_create_direction_two_directions(tag_t object, tag_t first, tag_t second,
                                                             JA_SMART_OBJECT_update_option updateOption,
                                                             tag_t* direction) {
    *direction = NULL_TAG;
    Guard("JAX_DIRECTION_COLLECTION_create_direction_two_directions", {first, second});
    const tag_t directions[2] = {first, second};
    *direction = DIRR_create_two_dirs(object, Option(updateOption), directions);
    return 0;
}

int JAX_DIRECTION_COLLECTION_create_direction_exp_vector(tag_t, tag_t, tag_t, int, JA_SMART_OBJECT_update_option,
                                                         tag_t* direction) {
    Waits(direction, "JAX_DIRECTION_COLLECTION_create_direction_exp_vector", "DirrCreateExpVector");
}

// As the normal to a surface, without protection or guard.
int JAX_DIRECTION_COLLECTION_create_direction_face_at_point(tag_t object, tag_t face, tag_t point, int sense,
                                                            JA_SMART_OBJECT_update_option updateOption,
                                                            tag_t* direction) {
    *direction = NULL_TAG;
    *direction = DIRR_create_nor_to_surf_pt(object, Option(updateOption), face, point, Reversed(sense));
    return 0;
}

int JAX_DIRECTION_COLLECTION_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__type_enumerate(part, DIRR_ENTITY_TYPE, tag, state);
}
