// The constraint record of constraint-defined geometry (curves/ABC.h): its
// initialisation (the geometry it refers to, extracted when asked, and a plain
// copy of it shared through the owner's tag map), its readers and writers, and
// what goes with it when it is destroyed.
//
// Geometry made for a constraint (the extracted curve, the line along a datum
// axis) is put on the system's hidden layer when it is made, where the library
// keeps the entities it never shows; a constraint owns such geometry, and the
// user's own geometry never goes with a constraint. The update makes every new
// smart object alive, so the condemned state alone cannot tell the two apart
// once the made geometry has been evaluated.
#include <algorithm>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_class.h"
#include "calculus/evaluator.h"
#include "core/entity_types.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "curves/ABC.h"
#include "curves/curve_extract.h"
#include "curves/line_definitions.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"

using namespace Orvo;

namespace {

// Constraint types that carry a value scalar: an angle, lengths and the diameter.
bool TypeHasValue(int type) { return type == 7 || type == 8 || type == 9 || type == 13; }

// The tolerance of the curves extracted for constraints (part units).
constexpr double kExtractTolerance = 0.001;
// Help data: two 3-vectors in a six-double buffer; which ones a type names.
constexpr int kHelpFirst = 1, kHelpSecond = 2, kHelpBoth = 3;

int TypeOf(tag_t tag) { return RM_is_entity(tag) ? RM_ask_entity_type(tag) : 0; }

// Solids, datum planes and datum axes are never deleted with a constraint.
bool KeptFromDeletion(OM::MethodicObject* referent) {
    const tag_t tag = referent ? OM_ask_object_tag(referent) : NULL_TAG;
    if (tag == NULL_TAG) return true;
    const int type = TypeOf(tag);
    return type == PX_SOLID_TYPE || type == DPLANE_TYPE || type == DAXIS_TYPE;
}

// How many objects refer to the object through the attribute (any attribute for
// null).
int ReferenceCount(const OM::Object* object, const OM::AttributeId* attribute) {
    OM::Object** referrers = nullptr;
    const int count = OM_ask_referencing_objects(object, attribute, &referrers);
    SM_free(referrers);
    return count;
}
// Whether the object is still there to be deleted and nothing refers to it; an
// object already gone is passed by (a closing part deletes its objects in no
// particular order).
bool Unreferenced(tag_t tag, const OM::AttributeId* attribute) {
    const OM::Object* object = tag != NULL_TAG ? TAG_ask_pointer_of_tag(tag) : nullptr;
    return object && ReferenceCount(object, attribute) == 0;
}

// Constraint types run from 0 to 13: the diameter (13) lies beyond the 12 of the
// older schema's range and is stored like the others.
constexpr int kLastConType = 13;
void CheckConType(int type) {
    if (type < 0 || type > kLastConType)
        ERROR_raise(__FILE__, __LINE__, OM::kBadValueError, "Constraint type %d is outside 0 to %d", type,
                    kLastConType);
}

// Geometry a constraint made for itself: condemned, or on the hidden layer.
bool MadeForConstraint(tag_t tag) {
    return RM_is_entity(tag) && (RM_ask_condemned_state(tag) || RM_ask_layer(tag) == RM_HIDDEN_LAYER);
}

// The plain copy of the geometry: a condemned point where a point is, else a
// curve entity of the geometry's evaluator; a direction has none.
tag_t MakeDumbCopy(tag_t part, tag_t given, tag_t referring) {
    const int pointClass = OM_lookup_class("Orvo::POINT");
    const OM::Object* object = TAG_ask_pointer_of_tag(given);
    if (object && pointClass > 0 && object->GetClassId() == pointClass) {
        double at[3];
        ES_ask_coordinates_of_point(given, at);
        tag_t point = NULL_TAG;
        ES_create_point_in_part_condemn(part, at, &point);
        return point;
    }
    if (TypeOf(given) == DIRR_ENTITY_TYPE) return NULL_TAG;
    CALC_CURVE_struct_s* curve = evcrvu(referring);
    tag_t copy = NULL_TAG;
    int status = 1;
    if (curve) kcrvev(curve, &copy, &status);
    evcrvf(curve);
    return status == 0 ? copy : NULL_TAG;
}

}  // namespace

namespace Orvo {

void CONSTRAINT::init_constraint(tag_t part, int type, double, tag_t geometry, bool extract, bool dumb_copy,
                                 unsigned char help_data_type, const double* help_data, const int* end_types,
                                 bool project, OM_tag_map* map, tag_t value_scalar, SO_update_option_t option) {
    CheckConType(type);
    SetConType(type);
    if (TypeHasValue(type)) SetValue(value_scalar);

    tag_t referring = geometry;
    if (extract && geometry != NULL_TAG) {
        referring = TypeOf(geometry) == DAXIS_TYPE
                        ? LINE_create_daxis(part, option, geometry)
                        : CURVE_create_extract(part, option, geometry, 0, -1, NULL_TAG, kExtractTolerance);
        CURVE_extract_mark_owned(referring);
        RM_set_layer(referring, RM_HIDDEN_LAYER);
    }
    SetReferringGeometry(referring);
    set_help_data(help_data_type, help_data);

    if (dumb_copy && geometry != NULL_TAG) {
        tag_t copy = map ? OM_lookup_in_tag_map(map, referring) : NULL_TAG;
        if (copy == NULL_TAG) {
            copy = MakeDumbCopy(part, geometry, referring);
            if (map) OM_insert_into_tag_map(map, referring, copy);
        }
        SetDumbCopy(copy);
    }
    SetEndType(end_types);
    SetProject(project);
}

void CONSTRAINT::ask_con_type(int* type) const { *type = GetConType(); }
void CONSTRAINT::set_con_type(int type) {
    CheckConType(type);
    SetConType(type);
}

void CONSTRAINT::ask_value(double* value) const {
    if (GetValue() != NULL_TAG) *value = SCALAR_ask_double(GetValue());
}
void CONSTRAINT::set_value(double) {}

void CONSTRAINT::ask_expression(tag_t* expression) const {
    *expression = NULL_TAG;
    if (GetValue() != NULL_TAG) *expression = SCALAR_ask_exp(GetValue());
}

void CONSTRAINT::ask_refering_geom(tag_t* geometry) const { *geometry = GetReferringGeometry(); }
void CONSTRAINT::set_refering_geom(tag_t geometry) { SetReferringGeometry(geometry); }

void CONSTRAINT::ask_help_data_type(int* type) const { *type = static_cast<unsigned char>(GetHelpDataType()); }

void CONSTRAINT::ask_help_data(double* help) const {
    const int type = static_cast<unsigned char>(GetHelpDataType());
    // The stored values are packed: the second vector alone is stored first.
    int from = 0, count = 0;
    if (type == kHelpFirst) from = 0, count = 3;
    if (type == kHelpSecond) from = 3, count = 3;
    if (type == kHelpBoth) from = 0, count = 6;
    for (int k = 0; k < count; ++k) help[from + k] = GetHelpDataElem(k);
}

void CONSTRAINT::set_help_data(int type, const double* help) {
    SetHelpDataLength(0);
    int from = 0, count = 0;
    if (type == kHelpFirst) from = 0, count = 3;
    if (type == kHelpSecond) from = 3, count = 3;
    if (type == kHelpBoth) from = 0, count = 6;
    if (count > 0) {
        SetHelpDataLength(count);
        for (int k = 0; k < count; ++k) SetHelpDataElem(k, help[from + k]);
    }
    SetHelpDataType(static_cast<char>(type));
}

void CONSTRAINT::get_dumb_copy(tag_t* copy) const { *copy = GetDumbCopy(); }
void CONSTRAINT::set_dumb_copy(tag_t copy) { SetDumbCopy(copy); }
void CONSTRAINT::ask_end_type(int* types) const { GetEndType(types); }
void CONSTRAINT::set_end_type(const int*) {}
void CONSTRAINT::get_project_flag(bool* project) const { *project = GetProject(); }
void CONSTRAINT::set_project_flag(bool) {}

// The object manager deletes what a deletion carries on to at once: only geometry
// the constraint made for itself goes with it, never the user's own curves and
// points (nor solids and datums), and only when no other constraint shares it.
void CONSTRAINT::implement_traverse_on_delete(OM::MethodicObject*, const OM::AttributeId& attribute,
                                              OM::MethodicObject* referent, bool* traverse) {
    if (attribute != referring_geometryAttId || KeptFromDeletion(referent)) return;
    if (MadeForConstraint(OM_ask_object_tag(referent)) && ReferenceCount(referent, &referring_geometryAttId) == 1)
        *traverse = true;
}

void CONSTRAINT::implement_allow_delete(OM::MethodicObject*, const OM::AttributeId& attribute,
                                        OM::MethodicObject* referent, bool* allow) {
    if (attribute == referring_geometryAttId && !KeptFromDeletion(referent)) *allow = false;
}

void CONSTRAINT::implement_destroy() {
    // The value scalar goes only when nothing at all uses it any more: another
    // constraint, a definition or anything else that refers to it keeps it.
    if (const tag_t scalar = GetValue(); scalar != NULL_TAG) {
        SetValue(NULL_TAG);
        if (Unreferenced(scalar, nullptr)) UPDATE_log_entity_to_delete(scalar);
    }
    if (const tag_t geometry = GetReferringGeometry(); geometry != NULL_TAG && MadeForConstraint(geometry)) {
        SetReferringGeometry(NULL_TAG);
        if (Unreferenced(geometry, &referring_geometryAttId)) UPDATE_log_entity_to_delete(geometry);
    }
    if (const tag_t copy = GetDumbCopy(); copy != NULL_TAG) {
        SetDumbCopy(NULL_TAG);
        if (Unreferenced(copy, &dumb_copyAttId)) UPDATE_log_entity_to_delete(copy);
    }
}

}  // namespace Orvo
