// The support-plane and extension records of constraint-defined curves
// (curves/ABC.h): their readers and writers, and what goes with them.
//
// A support plane or a value scalar made for a constraint-defined curve is put
// on the system's hidden layer when it is made, as the geometry constraints make
// for themselves is (constraint_record.cpp); only such objects go with a record,
// and only when nothing else uses them. The user's own datum planes and scalars
// stay.
#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "bedrock/om_class.h"
#include "core/es_scalar.h"
#include "curves/ABC.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"

using namespace Orvo;

namespace {

constexpr int kPlaneValues = 12;

}  // namespace

namespace curves {

// Logs the object for deletion when it was made for the curve (on the hidden
// layer) and no object refers to it any more.
void DeleteWhenMadeAndUnused(tag_t tag) {
    if (!RM_is_entity(tag) || RM_ask_layer(tag) != RM_HIDDEN_LAYER) return;
    OM::Object** referrers = nullptr;
    const int count = OM_ask_referencing_objects(OM::TagToPointerOrNull<OM::Object>(tag), nullptr, &referrers);
    SM_free(referrers);
    if (count == 0) UPDATE_log_entity_to_delete(tag);
}

}  // namespace curves

namespace Orvo {

void PLANE_DATA::init_plane_data(tag_t, tag_t plane, bool locked, bool has_old_matrix, const double* old_matrix) {
    SetPlane(plane);
    SetIsLocked(locked);
    if (has_old_matrix) set_old_plane_matrix(old_matrix);
}

void PLANE_DATA::get_plane(tag_t* plane) const { *plane = GetPlane(); }
void PLANE_DATA::set_plane(tag_t plane) { SetPlane(plane); }
void PLANE_DATA::get_locked_state(bool* locked) const { *locked = GetIsLocked(); }
// The locked state is the one the record was made with: this setter writes nothing.
void PLANE_DATA::set_locked_state(bool) {}

void PLANE_DATA::get_old_plane_matrix(double* values) const {
    for (int k = 0; k < kPlaneValues; ++k) values[k] = GetOldPlaneMatrixElem(k);
}

void PLANE_DATA::set_old_plane_matrix(const double* values) {
    SetOldPlaneMatrixLength(kPlaneValues);
    for (int k = 0; k < kPlaneValues; ++k) SetOldPlaneMatrixElem(k, values[k]);
}

void PLANE_DATA::implement_destroy() {
    if (const tag_t plane = GetPlane(); plane != NULL_TAG) {
        SetPlane(NULL_TAG);
        curves::DeleteWhenMadeAndUnused(plane);
    }
}

void EXTN_DATA::init_extn_data(tag_t, double, tag_t limiting_entity, const double* intersection_parm,
                               tag_t value_scalar) {
    SetValue(value_scalar);
    SetLimitingEntity(limiting_entity);
    set_intersection_parm(intersection_parm);
}

void EXTN_DATA::ask_value(double* value) const {
    *value = GetValue() != NULL_TAG ? SCALAR_ask_double(GetValue()) : 0.0;
}
// The value scalar and the limiting entity are fixed when the record is made:
// these setters change nothing.
void EXTN_DATA::set_value(tag_t) {}

void EXTN_DATA::ask_expression(tag_t* expression) const {
    *expression = NULL_TAG;
    const tag_t scalar = GetValue();
    SO_parms* parms = scalar != NULL_TAG ? SO_ask_parms(scalar) : nullptr;
    if (!parms) return;
    // A value scalar is defined by an expression (the class lives with the scalars).
    if (MACH__checking_level > 0)
        OM_check_ptr_class(__FILE__, __LINE__, parms, OM_lookup_class("Orvo::SCALAR_exp_parms"));
    *expression = SCALAR_ask_exp(scalar);
}

void EXTN_DATA::get_limiting_entity(tag_t* entity) const { *entity = GetLimitingEntity(); }
void EXTN_DATA::set_limiting_entity(tag_t) {}
void EXTN_DATA::get_intersection_parm(double* parms) const { GetIntersectionParm(parms); }
void EXTN_DATA::set_intersection_parm(const double* parms) { SetIntersectionParm(parms); }

void EXTN_DATA::implement_destroy() {
    if (const tag_t scalar = GetValue(); scalar != NULL_TAG) {
        SetValue(NULL_TAG);
        curves::DeleteWhenMadeAndUnused(scalar);
    }
}

}  // namespace Orvo
