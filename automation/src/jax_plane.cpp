// "IPlane" and "Plane": a plane's method, constraint geometry, flip, value
// expression, percent, alternate solutions, section and side flags, update option
// and offset, read and written through its constraint-manager record; copying,
// deletion, and the conversion of a plane without definition into a smart plane.
//
// These calls take the plane as given: an occurrence is neither mapped to its
// prototype nor refused, and a direct write to an associative plane is ignored
// (origin, normal, expression of a non-associative plane) or answered with
// kAssociativeWrite (matrix). An object that is not a plane is refused with
// kNoPlane before anything is read.
#include <algorithm>
#include <array>
#include <vector>

#include "automation/ja_iplane.h"
#include "automation/ja_plane.h"
#include "automation/ja_plane_collection.h"
#include "automation/ja_protocol.h"
#include "automation/jax_common.h"
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "bedrock/om_undo.h"
#include "core/entity_types.h"
#include "core/input_checks.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/so_frecs.h"
#include "docu/so_modeling_parents.h"
#include "docu/update.h"
#include "docusolid/section.h"
#include "frames/PLANE.h"
#include "frames/plane.h"
#include "frames/plane_cae.h"
#include "instances/occ.h"
#include "solidshape/constr_plane_geometry.h"
#include "solidshape/constr_plane_solutions.h"
#include "solidshape/dplane_builder.h"

namespace {

// "No plane": the object is not a plane, or a section of a plane cannot be copied.
constexpr int kNoPlane = 674481;

// The older build's copy answers 1 for an object that is no plane, makes the copy
// of a smart plane in the work part, and shares the sections of its constraints
// and leaves its offset behind.
#ifndef FIGUR_OLDER_BUILD
constexpr int kCopyOfNoPlane = kNoPlane;
constexpr bool kCopyInWorkPart = false;
constexpr bool kCopySectionsAndOffset = true;
#else
constexpr int kCopyOfNoPlane = 1;
constexpr bool kCopyInWorkPart = true;
constexpr bool kCopySectionsAndOffset = false;
#endif
// A write the plane's definition does not allow: the matrix of an associative
// plane, an offset expression that cannot be set.
constexpr int kAssociativeWrite = 674937;

// Alternate solutions listed at most.
constexpr int kMaxAlternates = 10;
// Method codes whose alternate is preset when a plane takes them.
constexpr int kTangentPerpAlternate = 2;
constexpr int kTangentParAlternate = 4;
// Constraint kinds the flags of a record live on: the section-curve constraint
// and the side (distance) constraint; a solution marks a constraint it cannot
// use with kUnusableKind.
constexpr int kSectionKind = CONSTR_KIND_SECTION;
constexpr int kSideKind = CONSTR_KIND_DISTANCE;
constexpr int kUnusableKind = -1;

bool IsPlane(tag_t tag) { return Orvo::OM::TagIsOfClass<Orvo::PLANE>(tag); }

// The object of an operation that works on a plane's own tag alone.
tag_t PlaneTagOnly(tag_t object) {
    if (!IsPlane(object)) ERROR_raise(__FILE__, __LINE__, kNoPlane, "Object %u is no plane", object);
    return object;
}

// The plane an IPlane call works on: the object when it is a plane, the plane a
// datum-plane builder holds when it is one.
tag_t PlaneOf(tag_t object) {
    const tag_t held = DPLANE_BUILDER1_ask_plane(object);
    return PlaneTagOnly(held != NULL_TAG ? held : object);
}

Orvo::PLANE& PlaneObject(tag_t plane) { return *static_cast<Orvo::PLANE*>(TAG_ask_pointer_of_tag(plane)); }

// The constraint definition of a plane, or null for a fixed or CAE plane.
Orvo::PLANE_CONSTR_parms* ConstraintParms(tag_t plane) {
    return Orvo::OM::ObjectIfOfClass<Orvo::PLANE_CONSTR_parms>(SO_ask_parms(plane));
}

// Any definition (constraint or CAE), with its offset.
Orvo::PLANE_parms* Parms(tag_t plane) { return static_cast<Orvo::PLANE_parms*>(SO_ask_parms(plane)); }

CONSTR_MNGMT_data_t Record(tag_t plane) {
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(plane, &data);
    return data;
}

// The plane is marked modified and, when its definition follows its
// constraints, handed to the next update, which solves it again.
void Modified(tag_t plane) {
    PlaneObject(plane).MarkAsModified();
    if (PLANE_is_associative(plane)) UPDATE_log_entity_to_update(plane);
}

void Write(tag_t plane, CONSTR_MNGMT_data_t* data) {
    Modified(plane);
    PLANE__set_data(plane, data);
}

bool MethodNeedsNoGeometry(int method) {
    switch (method) {
    case JA_PLANE_method_type_FixedX:
    case JA_PLANE_method_type_FixedY:
    case JA_PLANE_method_type_FixedZ:
    case JA_PLANE_method_type_Coefficients:
    case JA_PLANE_method_type_Fixed:
    case JA_PLANE_method_type_FixedView: return true;
    default: return false;
    }
}

// Whether a defining object of the record sleeps. Only entities have a sleep
// state: an object that is none (a section of curves, the object of a plane on
// a curve) never sleeps.
bool HasSleepingGeometry(const CONSTR_MNGMT_data_t& data) {
    for (int i = 0; i < data.num_constraints; ++i) {
        const tag_t geometry = data.constraints[i].geom;
        if (geometry == NULL_TAG || (TAG_ask_pointer_of_tag(geometry) && !RM_is_entity(geometry))) continue;
        if (RM_ask_sleep_state(geometry)) return true;
    }
    return false;
}

// The record the alternate, section and side operations work on: the plane's,
// with the side values cleared and the geometry set again when the method is
// undefined or a side value is set on a method other than Distance.
CONSTR_MNGMT_data_t SolverRecord(tag_t plane) {
    CONSTR_MNGMT_data_t data = Record(plane);
    if (data.method_type == JA_PLANE_method_type_Undefined ||
        (data.method_type != JA_PLANE_method_type_Distance && data.constraints[0].role > 0)) {
        std::array<tag_t, CONSTR_MNGMT_MAX_CONSTRAINTS> geometry{};
        for (int i = 0; i < data.num_constraints; ++i) geometry[i] = data.constraints[i].geom;
        for (auto& c : data.constraints) c.role = 0;
        CONSTR_MNGMT_plane_set_geometry(&data, data.num_constraints, geometry.data());
    }
    return data;
}

// The solutions of the prepared record.
std::vector<CONSTR_MNGMT_data_t> Solutions(const CONSTR_MNGMT_data_t& data) {
    std::vector<CONSTR_MNGMT_data_t> solutions(kMaxAlternates);
    int count = 0;
    const int error = CONSTR_MNGMT_plane_ask_constraints_all(&data, &count, solutions.data(), kMaxAlternates);
    if (error != 0) ERROR_raise(__FILE__, __LINE__, error, "The plane's constraints cannot be solved");
    solutions.resize(static_cast<std::size_t>(count));
    return solutions;
}

// Whether a solution has the plane's constraints with their choices: the same
// kind and side value, and (the choice between two planes of this solver) the
// same orientation.
bool SameChoices(const CONSTR_MNGMT_data_t& solution, const CONSTR_MNGMT_data_t& plane) {
    for (int i = 0; i < plane.num_constraints; ++i) {
        const CONSTR_MNGMT_constraint_t &s = solution.constraints[i], &p = plane.constraints[i];
        if (s.kind != p.kind || s.role != p.role || (s.orientation != 0) != (p.orientation != 0)) return false;
    }
    return true;
}

// Every constraint of `kind` takes the value into `field`; the plane is written
// when one is there to change or not.
template <class Field>
int SetFlagOfKind(tag_t object, int kind, int value, Field field) {
    const tag_t plane = PlaneOf(object);
    CONSTR_MNGMT_data_t data = SolverRecord(plane);
    for (int i = 0; i < data.num_constraints; ++i)
        if (data.constraints[i].kind == kind) data.constraints[i].*field = value;
    Write(plane, &data);
    return 0;
}

// The value in `field` of the last constraint of `kind`; 0 when none has it.
int FlagOfKind(const CONSTR_MNGMT_data_t& data, int kind, int CONSTR_MNGMT_constraint_t::*field) {
    int value = 0;
    for (int i = 0; i < data.num_constraints; ++i)
        if (data.constraints[i].kind == kind) value = data.constraints[i].*field;
    return value;
}

// The code with which the part's expressions refuse the text as a formula (0
// when they take it): an expression of it is made and taken back.
int RefusalOfFormula(tag_t part, const char* text) {
    const OM_undo_mark_t mark = OM_set_undo_mark();
    try {
        EXP_create_system_exp_tag(part, text);
    } catch (const Orvo::Error::Exception& e) {
        OM_rollback_to_mark(mark);
        if (e.IsOutOfMemory()) throw;
        return e.askCode();
    }
    OM_rollback_to_mark(mark);
    return 0;
}

// Measure types of a plane's value expression: angle, length, none.
constexpr int kAngleMeasure = 7;
constexpr int kLengthMeasure = 0;
constexpr int kNoMeasure = -1;

int MeasureOfMethod(int method, bool percent) {
    switch (method) {
    case JA_PLANE_method_type_Angle:
    case JA_PLANE_method_type_TangentAnglePlane:
    case JA_PLANE_method_type_PerpendicularLinear: return kAngleMeasure;
    case JA_PLANE_method_type_Distance: return kLengthMeasure;
    case JA_PLANE_method_type_Frenet: return percent ? kNoMeasure : kLengthMeasure;
    default: return kNoMeasure;
    }
}

}  // namespace

// ---- IPlane ------------------------------------------------------------------------------------

int JAX_PLANE_get_method(tag_t object, JA_PLANE_method_type* type) {
    *type = static_cast<JA_PLANE_method_type>(Record(PlaneOf(object)).method_type);
    return 0;
}

// The alternate is preset before the method changes, and the record read after
// it, so that the alternate's solution is not overwritten by the older record;
// the defining objects stay (none for a method that needs none).
int JAX_PLANE_set_method(tag_t object, JA_PLANE_method_type method) {
    const tag_t plane = PlaneOf(object);
    if (method < JA_PLANE_method_type_Undefined || method > JA_PLANE_method_type_Constructed)
        ERROR_raise(__FILE__, __LINE__, JA_ERR_GENERAL, "Plane method %d is not a plane method", method);
    if (Record(plane).method_type == method) return 0;
    const int alternate = method == JA_PLANE_method_type_TangentPerpPlane  ? kTangentPerpAlternate
                          : method == JA_PLANE_method_type_TangentParPlane ? kTangentParAlternate
                                                                           : 0;
    JAX_PLANE_set_alternate(plane, static_cast<JA_PLANE_alternate_type>(alternate));
    CONSTR_MNGMT_data_t data = Record(plane);
    std::array<tag_t, CONSTR_MNGMT_MAX_CONSTRAINTS> geometry{};
    const int count = data.num_constraints;
    for (int i = 0; i < count; ++i) geometry[i] = data.constraints[i].geom;
    data.method_type = method;
    if (count > 0) CONSTR_MNGMT_plane_set_geometry(&data, MethodNeedsNoGeometry(method) ? 0 : count, geometry.data());
    Write(plane, &data);
    return 0;
}

int JAX_PLANE_get_origin(tag_t object, Orvo::Math::Point3* origin) {
    *origin = PlaneObject(PlaneOf(object)).ask_origin();
    return 0;
}

int JAX_PLANE_set_origin(tag_t object, const Orvo::Math::Point3* origin) {
    const tag_t plane = PlaneOf(object);
    if (PLANE_is_associative(plane)) return 0;
    PlaneObject(plane).set_origin(*origin);
    PlaneObject(plane).MarkAsModified();
    return 0;
}

int JAX_PLANE_get_normal(tag_t object, Orvo::Math::Vector3* normal) {
    const MTX3_s m = PlaneObject(PlaneOf(object)).ask_matrix();
    *normal = {m.m[6], m.m[7], m.m[8]};
    return 0;
}

int JAX_PLANE_set_normal(tag_t object, const Orvo::Math::Vector3* normal) {
    const tag_t plane = PlaneOf(object);
    if (PLANE_is_associative(plane)) return 0;
    PlaneObject(plane).set_direction(*normal);
    PlaneObject(plane).MarkAsModified();
    return 0;
}

int JAX_PLANE_get_matrix(tag_t object, MTX3_s* matrix) {
    *matrix = PlaneObject(PlaneOf(object)).ask_matrix();
    return 0;
}

int JAX_PLANE_set_matrix(tag_t object, const MTX3_s* matrix) {
    const tag_t plane = PlaneOf(object);
    if (PLANE_is_associative(plane))
        return RDEBUG_REFUSE(kAssociativeWrite, "JAX_PLANE_set_matrix", "plane %u follows its constraints", plane);
    PlaneObject(plane).set_matrix(*matrix);
    PlaneObject(plane).MarkAsModified();
    return 0;
}

// The value expression of an associative plane, whose unit then follows the method.
// A text the expressions refuse (one that does not parse, names nothing of the
// part or has no finite value, such as "1/0") answers their code, changing
// nothing: the definition itself would only note the refusal.
int JAX_PLANE_set_expression(tag_t object, const char* text) {
    const tag_t plane = PlaneOf(object);
    if (!PLANE_is_associative(plane)) return 0;
    Orvo::PLANE_CONSTR_parms* parms = ConstraintParms(plane);
    if (!parms) return 0;
    // No text (a journal holds it as the empty one) is no formula to judge.
    const tag_t current = parms->ask_exp();
    const bool formula = text && *text;
    const int refused = !formula              ? 0
                        : current != NULL_TAG ? EXP_edit_exp_tag(EXP_ask_part_of_exp_tag(current), current, text)
                                              : RefusalOfFormula(RM_ask_rm_part_of_entity(plane), text);
    if (refused != 0) return RDEBUG_REFUSE(refused, "JAX_PLANE_set_expression", "formula \"%s\" refused", text);
    parms->set_value(text);
    Modified(plane);
    const tag_t exp = parms->ask_exp();
    if (exp == NULL_TAG) return 0;
    const CONSTR_MNGMT_data_t data = Record(plane);
    const int measure = MeasureOfMethod(data.method_type, data.constraints[0].percent == 1);
    if (EXP_ask_unit_type(exp) != measure) EXP__set_unit_type(exp, measure);
    return 0;
}

int JAX_PLANE_get_expression(tag_t object, tag_t* expression) {
    const tag_t plane = PlaneOf(object);
    *expression = NULL_TAG;
    if (!PLANE_is_associative(plane)) return 0;
    if (const Orvo::PLANE_CONSTR_parms* parms = ConstraintParms(plane)) *expression = parms->ask_exp();
    return 0;
}

// The record's flip; a plane no constraint computes turns its normal itself.
int JAX_PLANE_set_flip(tag_t object, bool flip) {
    const tag_t plane = PlaneOf(object);
    CONSTR_MNGMT_data_t data = Record(plane);
    const bool changed = (data.flip != 0) != flip;
    data.flip = flip ? 1 : 0;
    Write(plane, &data);
    if (PLANE_is_associative(plane)) return 0;
    Orvo::Math::Vector3 normal = PLANE_ask_direction(plane);
    if (changed) normal = {-normal.x, -normal.y, -normal.z};
    PLANE_set_direction(plane, normal);
    return 0;
}

int JAX_PLANE_get_flip(tag_t object, bool* flip) {
    *flip = Record(PlaneOf(object)).flip != 0;
    return 0;
}

int JAX_PLANE_set_percent(tag_t object, bool percent) {
    const tag_t plane = PlaneOf(object);
    CONSTR_MNGMT_data_t data = Record(plane);
    data.constraints[0].percent = percent ? 1 : 0;
    Write(plane, &data);
    return 0;
}

int JAX_PLANE_get_percent(tag_t object, bool* percent) {
    *percent = Record(PlaneOf(object)).constraints[0].percent == 1;
    return 0;
}

// The plane's defining objects. Unchanged objects of older data write nothing;
// a method that needs objects and loses them all becomes Fixed.
int JAX_PLANE_set_geometry(tag_t object, int count, const tag_t* geometry) {
    const tag_t plane = PlaneOf(object);
    if (count < 0 || count > CONSTR_MNGMT_MAX_CONSTRAINTS || (count > 0 && !geometry))
        ERROR_raise(__FILE__, __LINE__, CONSTR_ERR_BAD_RECORD, "A plane takes at most %d defining objects, not %d",
                    CONSTR_MNGMT_MAX_CONSTRAINTS, count);
    // A defining object that names nothing would leave a constraint without geometry.
    for (int i = 0; i < count; ++i)
        Orvo::Core::RequireInput(Orvo::Core::InputIsSet(geometry[i]), geometry[i], PLANE_ERR_INVALID_INPUT,
                                 "a defining object");
    // Objects of the analysis application make it a plane of that application,
    // other objects a constraint-defined plane.
    PLANE__replace_parms(plane, count, geometry);
    const CONSTR_MNGMT_data_t old = Record(plane);
    CONSTR_MNGMT_data_t data = old;
    CONSTR_MNGMT_plane_set_geometry(&data, count, geometry);
    bool unchanged = old.version < kPlaneOldDataVersion && data.num_constraints == old.num_constraints;
    for (int i = 0; unchanged && i < data.num_constraints; ++i)
        unchanged = data.constraints[i].geom == old.constraints[i].geom;
    if (!unchanged) {
        if (count == 0 && !MethodNeedsNoGeometry(data.method_type)) data.method_type = JA_PLANE_method_type_Fixed;
        Write(plane, &data);
    }
    // A plane updated within modeling has its objects' features brought up to
    // date with it, when all of them are at hand: none an occurrence, each in a
    // fully loaded part.
    if (count > 0 && SO_ask_update_option(plane) == SO_update_within_modeling) {
        bool atHand = true;
        for (int i = 0; atHand && i < count; ++i)
            atHand = !OCC_is_occurrence(geometry[i]) && PART_is_part_fully_loaded(PART_ask_part_of_object(geometry[i]));
        if (atHand) SO_update_parent_frecs(plane);
        return 0;
    }
    // Otherwise a smart plane no longer waits for the modelling update of features.
    if (SO_is_so(plane)) SO_delete_modeling_refs(plane);
    return 0;
}

int JAX_PLANE_get_geometry(tag_t object, int* count, tag_t** geometry) {
    const CONSTR_MNGMT_data_t data = Record(PlaneOf(object));
    *count = data.num_constraints;
    *geometry = nullptr;
    if (*count <= 0) return 0;
    *geometry = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * static_cast<std::size_t>(*count)));
    for (int i = 0; i < *count; ++i) (*geometry)[i] = data.constraints[i].geom;
    return 0;
}

// As the plane's own evaluation: a plane without definition, or whose
// constraints do not solve, stays where it is with result 0.
int JAX_PLANE_evaluate(tag_t object) {
    PlaneObject(PlaneOf(object)).evaluate();
    return 0;
}

int JAX_PLANE_get_number_of_alternate(tag_t object, int* count) {
    const tag_t plane = PlaneOf(object);
    *count = 0;
    const CONSTR_MNGMT_data_t data = SolverRecord(plane);
    if (HasSleepingGeometry(data)) return 0;
    *count = static_cast<int>(Solutions(data).size());
    return 0;
}

int JAX_PLANE_get_alternate(tag_t object, JA_PLANE_alternate_type* type) {
    const tag_t plane = PlaneOf(object);
    *type = JA_PLANE_alternate_type_One;
    const CONSTR_MNGMT_data_t prepared = SolverRecord(plane);
    if (HasSleepingGeometry(prepared)) return 0;
    const std::vector<CONSTR_MNGMT_data_t> solutions = Solutions(prepared);
    const CONSTR_MNGMT_data_t data = Record(plane);
    for (std::size_t i = 0; i < solutions.size(); ++i)
        if (SameChoices(solutions[i], data)) {
            *type = static_cast<JA_PLANE_alternate_type>(i);
            break;
        }
    return 0;
}

// The chosen solution becomes the plane's record; an index beyond the
// solutions, a single solution or a solution of another method change nothing.
int JAX_PLANE_set_alternate(tag_t object, JA_PLANE_alternate_type index) {
    const tag_t plane = PlaneOf(object);
    const int method = Record(plane).method_type;
    const CONSTR_MNGMT_data_t prepared = SolverRecord(plane);
    std::vector<CONSTR_MNGMT_data_t> solutions = Solutions(prepared);
    const int count = static_cast<int>(solutions.size());
    if (index < 0 || index >= count || count < 2) return 0;
    CONSTR_MNGMT_data_t& chosen = solutions[static_cast<std::size_t>(index)];
    if (chosen.method_type != method) return 0;
    chosen.version = prepared.version;
    chosen.flip = prepared.flip;
    for (int i = 0; i < chosen.num_constraints; ++i)
        if (chosen.constraints[i].kind == kUnusableKind) return 0;
    Write(plane, &chosen);
    return 0;
}

int JAX_PLANE_set_reverse_section(tag_t object, bool reverse) {
    return SetFlagOfKind(object, kSectionKind, reverse ? 1 : 0, &CONSTR_MNGMT_constraint_t::reverse_section);
}

int JAX_PLANE_get_reverse_section(tag_t object, bool* reverse) {
    *reverse = FlagOfKind(SolverRecord(PlaneOf(object)), kSectionKind, &CONSTR_MNGMT_constraint_t::reverse_section) !=
               0;
    return 0;
}

int JAX_PLANE_set_reverse_side(tag_t object, bool reverse) {
    return SetFlagOfKind(object, kSideKind, reverse ? 1 : 0, &CONSTR_MNGMT_constraint_t::role);
}

int JAX_PLANE_get_reverse_side(tag_t object, bool* reverse) {
    *reverse = FlagOfKind(SolverRecord(PlaneOf(object)), kSideKind, &CONSTR_MNGMT_constraint_t::role) != 0;
    return 0;
}

// Only section constraints whose subtype differs change; the plane is written
// when one did.
int JAX_PLANE_set_frenet_subtype(tag_t object, JA_PLANE_frenet_subtype subtype) {
    const tag_t plane = PlaneOf(object);
    CONSTR_MNGMT_data_t data = Record(plane);
    if (data.method_type == JA_PLANE_method_type_Undefined || data.num_constraints == 0) return 0;
    bool changed = false;
    for (int i = 0; i < data.num_constraints; ++i) {
        CONSTR_MNGMT_constraint_t& c = data.constraints[i];
        if (c.kind != kSectionKind || c.frenet_subtype == subtype) continue;
        c.frenet_subtype = subtype;
        changed = true;
    }
    if (changed) Write(plane, &data);
    return 0;
}

int JAX_PLANE_get_frenet_subtype(tag_t object, JA_PLANE_frenet_subtype* subtype) {
    const CONSTR_MNGMT_data_t data = Record(PlaneOf(object));
    *subtype = static_cast<JA_PLANE_frenet_subtype>(
        data.method_type == JA_PLANE_method_type_Undefined
            ? 0
            : FlagOfKind(data, kSectionKind, &CONSTR_MNGMT_constraint_t::frenet_subtype));
    return 0;
}

int JAX_PLANE_set_update_option(tag_t plane, JA_SMART_OBJECT_update_option option) {
    PlaneTagOnly(plane);
    if (option < JA_SMART_OBJECT_update_option_DontUpdate || option > JA_SMART_OBJECT_update_option_AfterParentBody)
        ERROR_raise(__FILE__, __LINE__, JA_ERR_GENERAL, "Update option %d is no update option", option);
    const auto wanted = static_cast<SO_update_option_t>(option);
    if (SO_ask_update_option(plane) == wanted) return 0;
    SO_set_update_option(plane, wanted);
    PlaneObject(plane).MarkAsModified();
    return 0;
}

// The offset along the normal is an expression of the plane's part: a plane
// that has one edits its formula, another gets a new one (a length). A formula
// the expressions refuse answers kAssociativeWrite, changing nothing.
int JAX_PLANE_set_offset_expression(tag_t plane, const char* text) {
    PlaneTagOnly(plane);
    Orvo::PLANE_parms* parms = Parms(plane);
    if (!parms) return 0;
    if (!text || !*text)
        return RDEBUG_REFUSE(kAssociativeWrite, "JAX_PLANE_set_offset_expression", "no offset formula");
    const tag_t offset = parms->GetOffset();
    if (offset != NULL_TAG) {
        const char* formula = EXP_ask_formula_of_exp_tag(offset);
        if (formula && std::string(formula) == text) return 0;
        if (EXP_edit_exp_tag(offset, text) != 0)
            return RDEBUG_REFUSE(kAssociativeWrite, "JAX_PLANE_set_offset_expression", "formula \"%s\" refused", text);
    } else {
        const tag_t made = EXP_create_sys_exp_with_units(RM_ask_rm_part_of_entity(plane), text, kLengthMeasure);
        parms->SetOffset(made);
    }
    Modified(plane);
    return 0;
}

int JAX_PLANE_get_offset_expression(tag_t plane, tag_t* expression) {
    PlaneTagOnly(plane);
    const Orvo::PLANE_parms* parms = Parms(plane);
    *expression = parms ? parms->GetOffset() : NULL_TAG;
    return 0;
}

int JAX_PLANE_set_offset_flip(tag_t plane, bool flip) {
    PlaneTagOnly(plane);
    Orvo::PLANE_parms* parms = Parms(plane);
    if (!parms || parms->GetOffsetFlip() == flip) return 0;
    parms->SetOffsetFlip(flip);
    Modified(plane);
    return 0;
}

int JAX_PLANE_get_offset_flip(tag_t plane, bool* flip) {
    PlaneTagOnly(plane);
    const Orvo::PLANE_parms* parms = Parms(plane);
    *flip = parms && parms->GetOffsetFlip();
    return 0;
}

int JAX_PLANE_remove_offset_data(tag_t plane) {
    PlaneTagOnly(plane);
    Orvo::PLANE_parms* parms = Parms(plane);
    if (!parms) return 0;
    parms->SetOffsetFlip(false);
    const tag_t offset = parms->GetOffset();
    if (offset == NULL_TAG) return 0;
    parms->SetOffset(NULL_TAG);
    UPDATE_log_entity_to_delete(offset);
    Modified(plane);
    return 0;
}

int JAX_PLANE_replace_expression(tag_t plane, tag_t expression) {
    PlaneTagOnly(plane);
    if (!PLANE_is_associative(plane) || expression == NULL_TAG) return 0;
    Orvo::PLANE_CONSTR_parms* parms = ConstraintParms(plane);
    if (!parms) return 0;
    const tag_t old = parms->ask_exp();
    if (expression == old) return 0;
    if (!parms->set_exp(expression)) return 0;
    if (old != NULL_TAG) UPDATE_log_entity_to_delete(old);
    Modified(plane);
    return 0;
}

int JAX_PLANE_reset_expression_value(tag_t plane) {
    PlaneTagOnly(plane);
    if (!PLANE_is_associative(plane)) return 0;
    const Orvo::PLANE_CONSTR_parms* parms = ConstraintParms(plane);
    const tag_t exp = parms ? parms->ask_exp() : NULL_TAG;
    if (exp == NULL_TAG) return 0;
    const int code = EXP_edit_exp_tag(EXP_ask_part_of_exp_tag(exp), exp, "0");
    if (code != 0) return code;
    Modified(plane);
    return 0;
}

// ---- Plane ---------------------------------------------------------------------------------------

// A plane without definition is copied as a plane at its place in the work part
// (without definition too); a smart plane in its own part with its update option,
// method, objects, flip, expression, offset, alternate, percent and flags.
int JAX_PLANE_copy_so_plane(tag_t source, tag_t* copy) {
    *copy = NULL_TAG;
    if (!IsPlane(source))
        return RDEBUG_REFUSE(kCopyOfNoPlane, "JAX_PLANE_copy_so_plane", "object %u is no plane", source);
    const Orvo::Math::Point3 origin = PLANE_ask_point(source);
    const Orvo::Math::Vector3 normal = PLANE_ask_direction(source);
    if (!SO_is_so(source)) {
        const tag_t work = PART_ask_rm_part_of_part(CONTEXT_ask_work_part());
        JAX_PLANE_COLLECTION_create_plane(work, &origin, &normal, JA_SMART_OBJECT_update_option_WithinModeling, copy);
        SO_delete_parms(*copy);
        return 0;
    }
    tag_t made = NULL_TAG;
    JAX_PLANE_COLLECTION_create_plane(
        kCopyInWorkPart ? PART_ask_rm_part_of_part(CONTEXT_ask_work_part()) : RM_ask_rm_part_of_entity(source), &origin,
        &normal, static_cast<JA_SMART_OBJECT_update_option>(SO_ask_update_option(source)), &made);
    const CONSTR_MNGMT_data_t data = Record(source);
    JAX_PLANE_set_method(made, static_cast<JA_PLANE_method_type>(data.method_type));

    std::array<tag_t, CONSTR_MNGMT_MAX_CONSTRAINTS> geometry{};
    for (int i = 0; i < data.num_constraints; ++i) geometry[i] = data.constraints[i].geom;
    if (data.method_type == JA_PLANE_method_type_Frenet && kCopySectionsAndOffset)
        for (int i = 0; i < data.num_constraints; ++i) {
            if (!Orvo::OM::TagIsOfClass<Orvo::SC_section>(geometry[i])) continue;
            // Sections have no copy operation in this host: the copy would share
            // the source's section, so it is refused.
            ERROR_raise(__FILE__, __LINE__, kNoPlane, "The section %u of plane %u cannot be copied", geometry[i],
                        source);
        }
    if (data.num_constraints > 0) JAX_PLANE_set_geometry(made, data.num_constraints, geometry.data());

    JAX_PLANE_set_flip(made, data.flip != 0);
    if (!PLANE_is_associative(source)) JAX_PLANE_set_normal(made, &normal);

    tag_t expression = NULL_TAG;
    JAX_PLANE_get_expression(source, &expression);
    if (expression != NULL_TAG) JAX_PLANE_set_expression(made, EXP_ask_formula_of_exp_tag(expression));

    tag_t offset = NULL_TAG;
    JAX_PLANE_get_offset_expression(source, &offset);
    if (kCopySectionsAndOffset && CONSTR_MNGMT_isOffsetAllowed(data.method_type) && offset != NULL_TAG) {
        const int code = JAX_PLANE_set_offset_expression(made, EXP_ask_formula_of_exp_tag(offset));
        if (code != 0) return code;
        bool offsetFlip = false;
        JAX_PLANE_get_offset_flip(source, &offsetFlip);
        JAX_PLANE_set_offset_flip(made, offsetFlip);
    }

    JA_PLANE_alternate_type alternate = JA_PLANE_alternate_type_One;
    JAX_PLANE_get_alternate(source, &alternate);
    if (alternate != JA_PLANE_alternate_type_One) JAX_PLANE_set_alternate(made, alternate);
    if (data.method_type == JA_PLANE_method_type_Frenet) JAX_PLANE_set_percent(made, data.constraints[0].percent == 1);
    bool side = false, section = false;
    JAX_PLANE_get_reverse_side(source, &side);
    JAX_PLANE_set_reverse_side(made, side);
    JAX_PLANE_get_reverse_section(source, &section);
    JAX_PLANE_set_reverse_section(made, section);
    *copy = made;
    return 0;
}

int JAX_PLANE_destroy_plane(tag_t plane) {
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(plane);
    UPDATE_delete_objects_immediately(1, &object);
    return 0;
}

// A plane without definition takes an empty constraint definition holding its
// place and axes with method Fixed; any other object is left alone.
int JAX_PLANE_convert_to_smart_plane(tag_t plane) {
    if (!IsPlane(plane) || RM_ask_entity_type(plane) != ES_PLANE_TYPE || SO_ask_parms(plane) != nullptr) return 0;
    CONSTR_MNGMT_data_t data;
    CONSTR_MNGMT_init_data(&data);
    data.num_constraints = 0;
    const Orvo::Math::Point3 origin = PLANE_ask_point(plane);
    const Orvo::Math::Vector3 normal = PLANE_ask_direction(plane);
    const MTX3_s matrix = PLANE_ask_matrix(plane);
    std::copy(origin.data(), origin.data() + 3, data.origin);
    std::copy(normal.data(), normal.data() + 3, data.normal);
    std::copy(matrix.m, matrix.m + 9, data.matrix);
    data.method_type = JA_PLANE_method_type_Fixed;
    Orvo::PLANE_CONSTR_parms* parms = Orvo::PLANE_CONSTR_parmsFactory::from_constraints(nullptr);
    PlaneObject(plane).SetParms(parms);
    parms->set_data(&data);
    PlaneObject(plane).MarkAsModified();
    return 0;
}
