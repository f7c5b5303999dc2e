// "DirectionCollection": the directions of a part. The creators keep to the
// creating convention with two departures they have always had: no input is
// taken off the delete log, and update protection is tried only on the inputs
// each method names (a "guard"), in order, until one asks for it.
#include <initializer_list>
#include <vector>

#include "automation/ja_direction_collection.h"
#include "automation/ja_protocol.h"
#include "automation/jautl_direction.h"
#include "bedrock/error.h"
#include "bedrock/om_cast.h"
#include "calculus/evaluator.h"
#include "core/caegeom_utility.h"
#include "core/entity_types.h"
#include "core/es_geom_class.h"
#include "core/geometry_factory.h"
#include "core/undoable.h"
#include "docu/jautl.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "frames/dirr_exp_vector.h"
#include "docu/exp_vector.h"
#include "planar/sketch.h"
#include "scriptor/interfaces.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "tvkernel/tvkernel.h"

namespace {

// What a point not of the collection's part answers to the direction based on it.
constexpr int kPointOfAnotherPart = 641018;
// The overloads of create_direction ask for protection under this one name. The normal-to-surface
// and reverse creators below pass it too, not a name of their own.
constexpr const char* kCreateDirection = "JAX_DIRECTION_COLLECTION_create_direction";

// There is no range test: the number goes on to the DIRR creators as it was given, so the two
// enumerations have to agree value for value.
SO_update_option_t Option(JA_SMART_OBJECT_update_option option) { return static_cast<SO_update_option_t>(option); }
// Any sense but Forward (0) reverses the computed direction.
bool Reversed(int sense) { return sense != 0; }

// Tries update protection on the inputs in order until one asks for it.
void Guard(const char* name, std::initializer_list<tag_t> inputs) {
    // The service takes a count and a pointer, so the braced list is copied into a vector that
    // lives through the call. Nothing is filtered out: a null optional input is counted and handed
    // over like the others.
    const std::vector<tag_t> list(inputs);
    JAUTL_SMART_OBJECT_ensure_update_protected(name, static_cast<int>(list.size()), list.data());
}

// A feature record stands for its body object (a datum-axis or datum-plane
// feature for its datum).
tag_t BodyOfFeature(tag_t object) {
    // The class is tested on the object behind the tag. A tag of another class comes back
    // unchanged, so the callers can pass lines, edges, planes and faces through here without
    // sorting them first.
    if (Orvo::OM::TagIsOfClass<Orvo::FEATURE_RECORD>(object)) return FREC_ask_body_eid_p(object);
    return object;
}

// What the edge and face methods make of their geometry: a line or plane, an axis.
enum class Kind { Linear, Axial, Other };

// The kinds of CAE edges and faces (CAEGEOM_UTILITY_edge_ask_type, _face_ask_type).
constexpr int kCaeEntityType = 31;
// Edges and faces are numbered apart: 2 is an arc edge but a planar face, 3 a conic edge but a
// cylindrical face. A type may be compared only with the constants of its own group.
constexpr int kCaeLinearEdge = 1;
constexpr int kCaeArcEdge = 2;
constexpr int kCaeConicEdge = 3;
constexpr int kCaePlanarFace = 2;
constexpr int kCaeCylindricalFace = 3;
// The refusals of edges and faces of another kind.
constexpr int kEdgeNeitherLinearNorConical = 1520004;
constexpr int kFaceNeitherPlanarNorAxial = 1520005;

// Up to three sources are asked in turn: the CAE utility for a CAE edge, the curve evaluator for
// any other, and the kernel when the evaluator says that it merely runs on a kernel curve. Each
// source has its own numbering, so each answer is translated into a Kind on the spot.
Kind EdgeKind(tag_t edge) {
    if (RM_ask_entity_type(edge) == kCaeEntityType) {
        int type = 0;
        double point[3], direction[3], a = 0, b = 0;
        // The call fills in the geometry along with the type; the point, the direction and the two
        // values are received here only to be dropped.
        CAEGEOM_UTILITY_edge_ask_type(edge, &type, point, direction, &a, &b);
        return type == kCaeLinearEdge                         ? Kind::Linear
               : type == kCaeArcEdge || type == kCaeConicEdge ? Kind::Axial
                                                              : Kind::Other;
    }
    // The evaluator structure belongs to this function. The type is copied out before the
    // structure is freed, so nothing below may go back to it.
    CALC_CURVE_struct_s* curve = EVC_initialize(edge);
    const int type = EVC_ask_curve_type(curve);
    EVC_free(curve);
    if (type == EVC_kernel) {
        // The evaluator runs on the edge's kernel curve: its kind is the curve's class.
        switch (PX_curve_ask_type(edge)) {
        case TK_CLASS_line: return Kind::Linear;
        case TK_CLASS_circle:
        case TK_CLASS_ellipse: return Kind::Axial;
        default: return Kind::Other;
        }
    }
    // The conics are taken as a range, from EVC_arc to EVC_hyperbola inclusive, which relies on
    // the order of the evaluator's constants: a type numbered between the two would count as Axial
    // as well.
    return type == EVC_line ? Kind::Linear : type >= EVC_arc && type <= EVC_hyperbola ? Kind::Axial : Kind::Other;
}

// Unlike an edge, a face outside CAE is asked of the kernel at once, with no evaluator in between.
// A CAE face is Axial only when it is cylindrical, whereas a kernel face may also be a cone.
Kind FaceKind(tag_t face) {
    if (RM_ask_entity_type(face) == kCaeEntityType) {
        int type = 0;
        double point[3], direction[3], values[2];
        CAEGEOM_UTILITY_face_ask_type(face, &type, point, direction, values);
        return type == kCaePlanarFace ? Kind::Linear : type == kCaeCylindricalFace ? Kind::Axial : Kind::Other;
    }
    switch (PX_face_ask_type(face)) {
    case TK_CLASS_plane: return Kind::Linear;
    case TK_CLASS_cyl:
    case TK_CLASS_cone: return Kind::Axial;
    default: return Kind::Other;
    }
}

}  // namespace

// A direction no definition computes; also made directly, outside the journal,
// by the general spline from a plain B-spline.
int JAX_DIRECTION_COLLECTION_create_direction(tag_t object, const Orvo::Math::Point3* origin,
                                              const Orvo::Math::Vector3* vector, JA_SMART_OBJECT_update_option update,
                                              tag_t* direction) {
    *direction = NULL_TAG;
    *direction = Orvo::Core::RunUndoable([&] { return DIRR_create_doubles(object, Option(update), *origin, *vector); });
    // The tag is cleared at the start and assigned only once the undoable run has returned, so
    // when something is raised on the way the caller is left with NULL_TAG and not with an old
    // value.
    return 0;
}

// Along a line or a datum axis (a feature record names its datum axis).
int JAX_DIRECTION_COLLECTION_create_direction_line(tag_t object, tag_t line, int sense,
                                                   JA_SMART_OBJECT_update_option updateOption, tag_t* direction) {
    *direction = NULL_TAG;
    // Protection is tried on the tag as it was given, so for a feature record on the record
    // itself. Only the creator below gets the datum that the record stands for.
    Guard("JAX_DIRECTION_COLLECTION__create_direction_linear_object", {line});
    *direction = DIRR_create_line(object, Option(updateOption), BodyOfFeature(line), Reversed(sense));
    return 0;
}

// A linear edge as a line, a conical one by the axis of its conic.
int JAX_DIRECTION_COLLECTION_create_direction_edge(tag_t object, tag_t edge, int sense,
                                                   JA_SMART_OBJECT_update_option updateOption, tag_t* direction) {
    *direction = NULL_TAG;
    // No guard is made here: the two methods this hands over to each make their own, under their
    // own name, and a guard here would ask for the same edge twice.
    switch (EdgeKind(edge)) {
    case Kind::Linear:
        return JAX_DIRECTION_COLLECTION_create_direction_line(object, edge, sense, updateOption, direction);
    case Kind::Axial:
        return JAX_DIRECTION_COLLECTION_create_direction_axis_of_conic(object, edge, sense, updateOption, direction);
    default:
        // No return follows the switch, so this branch relies on ERROR_raise not coming back. The
        // direction is still the NULL_TAG set on entry.
        ERROR_raise(__FILE__, __LINE__, kEdgeNeitherLinearNorConical, "Edge %u is neither linear or conical", edge);
    }
}

int JAX_DIRECTION_COLLECTION_create_direction_datum_axis(tag_t object, tag_t datumAxis, int sense,
                                                         JA_SMART_OBJECT_update_option updateOption, tag_t* direction) {
    // The line creator does the rest, guard included, so a datum-axis feature given in place of
    // its axis is resolved there by BodyOfFeature.
    return JAX_DIRECTION_COLLECTION_create_direction_line(object, datumAxis, sense, updateOption, direction);
}

int JAX_DIRECTION_COLLECTION_create_direction_two_routing_control_points(tag_t object, tag_t start, tag_t end,
                                                                         JA_SMART_OBJECT_update_option updateOption,
                                                                         tag_t* direction) {
    // Control points are handled as ordinary points: the protection is asked for under the name of
    // the two-point creator, first on the start, then on the end.
    return JAX_DIRECTION_COLLECTION_create_direction_two_points(object, start, end, updateOption, direction);
}

// From the start point to the end point.
int JAX_DIRECTION_COLLECTION_create_direction_two_points(tag_t object, tag_t start, tag_t end,
                                                         JA_SMART_OBJECT_update_option updateOption, tag_t* direction) {
    *direction = NULL_TAG;
    Guard("JAX_DIRECTION_COLLECTION_create_direction_two_points", {start, end});
    // There is no sense argument. The order in this array alone says which way the direction runs,
    // so it has to stay start, then end.
    const tag_t points[2] = {start, end};
    *direction = DIRR_create_two_points(object, Option(updateOption), points);
    return 0;
}

// The normal of a planar face, the axis of a cylindrical or conical one.
int JAX_DIRECTION_COLLECTION_create_direction_face(tag_t object, tag_t face, int sense,
                                                   JA_SMART_OBJECT_update_option updateOption, tag_t* direction) {
    *direction = NULL_TAG;
    // The two accepted kinds differ in who makes the guard. A planar face goes to the datum-plane
    // creator, which guards it itself; an axial one goes straight to the DIRR service, so the
    // guard has to be made in its own case.
    switch (FaceKind(face)) {
    case Kind::Linear:
        return JAX_DIRECTION_COLLECTION_create_direction_datum_plane(object, face, sense, updateOption, direction);
    case Kind::Axial:
        Guard("JAX_DIRECTION_COLLECTION_create_direction_face", {face});
        *direction = DIRR_create_axis_of_surface(object, Option(updateOption), face, Reversed(sense));
        return 0;
    default:
        // Reached for a face that FaceKind calls Other. It is raised before any guard, so a
        // refused face asks for no update protection.
        ERROR_raise(__FILE__, __LINE__, kFaceNeitherPlanarNorAxial, "Face %u is neither planar or cylindrical", face);
    }
}

// Normal to a plane, a datum plane, a planar face or a sketch (a feature record
// names its datum plane).
int JAX_DIRECTION_COLLECTION_create_direction_datum_plane(tag_t object, tag_t plane, int sense,
                                                          JA_SMART_OBJECT_update_option updateOption,
                                                          tag_t* direction) {
    *direction = NULL_TAG;
    // As with a line, the guard sees the tag as given and the creator sees the body. A planar face
    // sent here by the face creator passes through BodyOfFeature unchanged, being no feature
    // record.
    Guard("JAX_DIRECTION_COLLECTION__create_direction_planar_object", {plane});
    *direction = DIRR_create_plane(object, Option(updateOption), BodyOfFeature(plane), Reversed(sense));
    return 0;
}

int JAX_DIRECTION_COLLECTION_create_direction_sketch(tag_t object, tag_t plane, int sense,
                                                     JA_SMART_OBJECT_update_option updateOption, tag_t* direction) {
    return JAX_DIRECTION_COLLECTION_create_direction_datum_plane(object, plane, sense, updateOption, direction);
}

int JAX_DIRECTION_COLLECTION_create_direction_axis_of_conic(tag_t object, tag_t conic, int sense,
                                                            JA_SMART_OBJECT_update_option updateOption,
                                                            tag_t* direction) {
    *direction = NULL_TAG;
    // The conic is passed on as it is, without BodyOfFeature, so a feature record is not resolved
    // here as it is for a line or a plane. The tag may also be an edge, sent by the edge creator.
    Guard("JAX_DIRECTION_COLLECTION_create_direction_axis_of_conic", {conic});
    *direction = DIRR_create_axis_of_conic(object, Option(updateOption), conic, Reversed(sense));
    return 0;
}

int JAX_DIRECTION_COLLECTION_create_direction_on_curve(tag_t object, tag_t icurve, tag_t t,
                                                       JA_DIRECTION_on_curve_option option, int sense,
                                                       JA_SMART_OBJECT_update_option updateOption, tag_t* direction) {
    *direction = NULL_TAG;
    // t is a tag like the curve and not a number, so it is an input that can ask for protection in
    // its own right, tried after the curve.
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

// On the curve (or, when it is null, the curve the point lies on) at the point.
int JAX_DIRECTION_COLLECTION_create_direction_on_point_parent_curve(tag_t object, tag_t atpoint, tag_t curve,
                                                                    JA_DIRECTION_on_curve_option option, int sense,
                                                                    JA_SMART_OBJECT_update_option updateoption,
                                                                    tag_t* direction) {
    *direction = NULL_TAG;
    // The point comes first and the curve second, so the curve is tried only if the point has not
    // asked for protection. The curve may be null and then stays in the list.
    Guard("JAX_DIRECTION_COLLECTION_create_direction_on_point_parent_curve", {atpoint, curve});
    *direction = Orvo::DirectionOnParentCurveAtPointParms::CreateDirection(object, Option(updateoption), atpoint, curve,
                                                                           option, Reversed(sense));
    return 0;
}

// The normal of the face at fractions u, v of its parameter box.
int JAX_DIRECTION_COLLECTION_create_direction(tag_t object, tag_t face, tag_t u, tag_t v, int sense,
                                              JA_SMART_OBJECT_update_option updateOption, tag_t* direction) {
    *direction = NULL_TAG;
    Guard(kCreateDirection, {face, u, v});
    // This overload is a fixed case of the next one: the values are taken as fractions (absoluteUv
    // false), the option is the normal, and no section direction is given. The array has to keep u
    // before v.
    const tag_t uv[2] = {u, v};
    *direction = DIRR_create_on_surf(object, Option(updateOption), face, uv, false, DIRR_ON_SURF_NORMAL, NULL_TAG,
                                     Reversed(sense));
    return 0;
}

int JAX_DIRECTION_COLLECTION_create_direction(tag_t object, tag_t face, tag_t u, tag_t v, bool absoluteUv,
                                              JA_DIRECTION_on_face_option option, tag_t sectionDirection, int sense,
                                              JA_SMART_OBJECT_update_option updateOption, tag_t* direction) {
    *direction = NULL_TAG;
    // Only the face and its two parameters are tried. The section direction goes to the creator
    // but is never asked about protection; the same holds for the section angle and the section
    // direction in the two overloads that follow.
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
    // No option is taken from the caller here: DIRR_ON_SURF_SECTION is fixed, and the section
    // angle travels in the argument that carries the section direction in the overload above.
    const tag_t uv[2] = {u, v};
    *direction = DIRR_create_on_surf(object, Option(updateOption), face, uv, absoluteUv, DIRR_ON_SURF_SECTION,
                                     sectionAngle, Reversed(sense));
    return 0;
}

// On the face (or the face the point lies on) at the point.
int JAX_DIRECTION_COLLECTION_create_direction(tag_t object, tag_t atpoint, tag_t face,
                                              JA_DIRECTION_on_face_option option, tag_t sectiondirection, int sense,
                                              JA_SMART_OBJECT_update_option updateoption, tag_t* direction) {
    *direction = NULL_TAG;
    // The face is tried before the point, although the creator takes the point first. As the
    // trying stops at the first input that asks, this order decides which of the two is taken.
    Guard(kCreateDirection, {face, atpoint});
    *direction = Orvo::DirectionOnSurfaceAtPointParms::CreateDirection(object, Option(updateoption), atpoint, face,
                                                                       option, sectiondirection, Reversed(sense));
    return 0;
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
    // This comes before the part test, so protection is asked for even when the point is then
    // refused.
    JAUTL_UPDATE__ensure_update_protected(kCreateDirection);
    // The point's part is compared with the object itself, so the object has to be the part's own
    // tag; some other object of the same part would be refused as well. The refusal is an answered
    // code, not a raise, and the direction stays null.
    if (PART_ask_part_of_object(point) != object) return kPointOfAnotherPart;
    *direction = DIRR_create_direction_based_on_point(point, vector);
    return 0;
}

// The face's normal at the face point nearest the point.
int JAX_DIRECTION_COLLECTION_create_direction_normal_to_surface(tag_t object, tag_t face, tag_t point, int sense,
                                                                JA_SMART_OBJECT_update_option updateOption,
                                                                tag_t* direction) {
    *direction = NULL_TAG;
    // Protection is asked for twice over: first without regard to any input, then by a guard on
    // the face. The point is in neither request, though the creator depends on it.
    JAUTL_UPDATE__ensure_update_protected(kCreateDirection);
    Guard(kCreateDirection, {face});
    *direction = DIRR_create_nor_to_surf_pt(object, Option(updateOption), face, point, Reversed(sense));
    return 0;
}

int JAX_DIRECTION_COLLECTION_create_direction_reverse(tag_t object, tag_t direction,
                                                      JA_SMART_OBJECT_update_option updateOption,
                                                      tag_t* reverseDirection) {
    *reverseDirection = NULL_TAG;
    // The unconditional request stands in for a guard here, so the direction being reversed is not
    // itself tried.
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

// The vector of a vector expression at the point. An expression of another kind
// is refused: there is no vector to follow. The part is not used.
int JAX_DIRECTION_COLLECTION_create_direction_exp_vector(tag_t, tag_t point, tag_t exp, int sense,
                                                         JA_SMART_OBJECT_update_option updateOption, tag_t* direction) {
    *direction = NULL_TAG;
    // The cast gives a null pointer for an expression of another class, and that is tested before
    // the guard, so a refused expression asks for no protection. The creator needs the typed
    // pointer, while the guard keeps to the tag.
    auto* vector = Orvo::OM::TagIfOfClass<Orvo::ExpKq::ExpVector>(exp);
    if (!vector) ERROR_raise(__FILE__, __LINE__, JA_ERR_GENERAL, "Expression %u is no vector expression", exp);
    Guard("JAX_DIRECTION_COLLECTION_create_direction_exp_vector", {point, exp});
    *direction = DirrCreateExpVector(Option(updateOption), point, vector, Reversed(sense));
    return 0;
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
    // A walk begins with *tag null and is over when *tag comes back null; in between, the caller
    // hands the same tag and state back on each call. Directions have a single entity type, so no
    // place among types has to be kept.
    return JAUTL_PART__type_enumerate(part, DIRR_ENTITY_TYPE, tag, state);
}

// ---- Selection functions ---------------------------------------------------------------------

namespace {

constexpr const char* kSource = "jax_direction_collection";
// Entity types and subtypes the selection functions tell apart.
constexpr int kSolidType = 70;
// A subtype means something only together with its type: a face is 70 with 2 among solids but 31
// with 9 among CAE entities. That is why IsOfType compares the pair.
constexpr int kEdgeSubtype = 3;
constexpr int kFaceSubtype = 2;
constexpr int kCaeFaceSubtype = 9;
constexpr int kSketchType = 134;

// The selection functions call through this interface, not the JAX creators, so that what they
// make is journalled. The interface is looked up by name and cast without a check, so the string
// and the cast type have to be changed together.
Orvo::SCRIPTOR::DirectionCollection_Interface& Journalled() {
    return *static_cast<Orvo::SCRIPTOR::DirectionCollection_Interface*>(
        Orvo::SCRIPTOR::ClassInitializer::GetJournalledInterface("DirectionCollection"));
}

bool IsOfType(tag_t object, int type, int subtype) {
    // The type is asked only of a tag known to be an entity; anything else, whatever it is,
    // answers false here and is left to the caller's other tests.
    if (!RM_is_entity(object)) return false;
    int t = 0, s = 0;
    RM_ask_entity_type_and_subtype(object, &t, &s);
    return t == type && s == subtype;
}

bool IsEdge(tag_t object) {
    // The entity numbers recognise a solid's edge; the geometry factory is asked only when they do
    // not match, and covers edges kept under other numbers.
    return IsOfType(object, kSolidType, kEdgeSubtype) || Orvo::Geometry::Factory::IsEdge(object);
}

int GeometryClass(tag_t object) {
    // es0017 takes both its arguments by address, so the zero needs a variable of its own.
    const int option = 0;
    return es0017(&object, &option);
}

// An object no overload takes: noted, and made by the implementation directly,
// unjournalled, its errors answered as a wrapper answers them.
template <class Implementation>
int Unjournalled(tag_t object, Implementation implementation) {
    // A null tag is not looked up and is noted as "null", as is a tag with no object behind it.
    // The note is only a record: the implementation runs in either case and gives its own answer.
    const Orvo::OM::Object* o = object != NULL_TAG ? TAG_ask_pointer_of_tag(object) : nullptr;
    ERROR_note("Creation of direction type %s is not being journaled", o ? OM_ask_class_name(o->GetClassId()) : "null");
    try {
        return Orvo::Core::RunUndoableCode(implementation);
    } catch (const std::exception& e) {
        // The JAX creators refuse some input by raising. A standard exception ends here as a
        // returned code, so the caller reads one kind of answer whether the journalled path or
        // this one was taken. The line passed on is this one, not the place of the raise.
        return JA__convert_exception(e, kSource, __LINE__);
    }
}

}  // namespace

// The geometry class is asked first and settles ordinary edges and curves; IsEdge then catches
// edges that were not classed as such, and the entity type finds datum axes. What is left, a
// feature record for instance, goes unjournalled to the line creator, which puts the record's body
// in its place.
int JAUTL_DIRECTION_COLLECTION_create_direction_linear_object(tag_t part, tag_t object, int sense,
                                                              JA_SMART_OBJECT_update_option update, tag_t* direction) {
    *direction = NULL_TAG;
    const int geometryClass = GeometryClass(object);
    if (geometryClass == ES_GEOM_CLASS_EDGE)
        return Journalled().CreateDirectionEdge(part, object, sense, update, direction);
    if (geometryClass == ES_GEOM_CLASS_CURVE)
        return Journalled().CreateDirectionLine(part, object, sense, update, direction);
    if (IsEdge(object)) return Journalled().CreateDirectionEdge(part, object, sense, update, direction);
    if (RM_is_entity(object) && RM_ask_entity_type(object) == DAXIS_TYPE)
        return Journalled().CreateDirectionDatumAxis(part, object, sense, update, direction);
    return Unjournalled(
        object, [&] { return JAX_DIRECTION_COLLECTION_create_direction_line(part, object, sense, update, direction); });
}

int JAUTL_DIRECTION_COLLECTION_create_direction_planar_object(tag_t part, tag_t object, int sense,
                                                              JA_SMART_OBJECT_update_option update, tag_t* direction) {
    *direction = NULL_TAG;
    // Faces are recognised in three ways, as a solid's, as a CAE face, or by the geometry factory,
    // and are sent on without asking whether they are planar.
    if (IsOfType(object, kSolidType, kFaceSubtype) || IsOfType(object, kCaeEntityType, kCaeFaceSubtype) ||
        Orvo::Geometry::Factory::IsFace(object))
        return Journalled().CreateDirectionFace(part, object, sense, update, direction);
    // A tag that is no entity gets type 0 and is not yet given up: the sketch test below also asks
    // SKET_is_sketch, which does not depend on the type.
    const int type = RM_is_entity(object) ? RM_ask_entity_type(object) : 0;
    if (type == ES_PLANE_TYPE || type == DPLANE_TYPE)
        return Journalled().CreateDirectionBasePlane(part, object, sense, update, direction);
    if (type == kSketchType || SKET_is_sketch(object))
        return Journalled().CreateDirectionSketch(part, object, sense, update, direction);
    return Unjournalled(object, [&] {
        return JAX_DIRECTION_COLLECTION_create_direction_datum_plane(part, object, sense, update, direction);
    });
}

int JAUTL_DIRECTION_COLLECTION_create_direction_axis_of_conical_obj(tag_t part, tag_t object, int sense,
                                                                    JA_SMART_OBJECT_update_option update,
                                                                    tag_t* direction) {
    *direction = NULL_TAG;
    // The order is that of the linear function, but a curve is taken for its axis and there is no
    // datum-axis case. A datum axis that es0017 does not class as an edge or a curve thus reaches
    // the unjournalled conic creator.
    const int geometryClass = GeometryClass(object);
    // An edge goes through the same call with the same arguments as in the linear function, so
    // nothing in the call says that an axis was wanted; the edge's own kind has to decide.
    if (geometryClass == ES_GEOM_CLASS_EDGE)
        return Journalled().CreateDirectionEdge(part, object, sense, update, direction);
    if (geometryClass == ES_GEOM_CLASS_CURVE)
        return Journalled().CreateDirectionAxisOfConic(part, object, sense, update, direction);
    if (IsEdge(object)) return Journalled().CreateDirectionEdge(part, object, sense, update, direction);
    return Unjournalled(object, [&] {
        return JAX_DIRECTION_COLLECTION_create_direction_axis_of_conic(part, object, sense, update, direction);
    });
}
