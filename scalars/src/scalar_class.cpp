// The scalar entity's operations (copy and paste, transfer, destruction, names,
// rule-language text) and the definition base's update rule: a new value is
// written only when it differs from the stored one by more than Scalars::kValueTolerance,
// and then the rule language learns that the expressions reading the scalar changed.
#include <cmath>
#include <cstring>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/entity_copy.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"
#include "scalar_internal.h"
#include "scalars/SCALAR.h"
#include "scalars/measure_names.h"
#include "scalars/scalar.h"

using namespace Orvo;

namespace Orvo::Scalars {

void NotifyExpressions(SCALAR* scalar) {
    const tag_t tag = scalar->ask_tag();
    int count = 0;
    EXP_expression** expressions = nullptr;
    MEASURE_get_expressions_of_so(tag, &count, &expressions);
    if (count > 0) {
        IM::Instance* root = IM_ask_instance_manager()->AskInstance(tag, DFK_get_token("root"));
        // A part whose rules were never used has no root instance to tell.
        for (int i = 0; root && i < count; ++i)
            root->attribute_changed(DFK_get_token(EXP_ask_name_of_exp_tag(expressions[i]->ask_tag())), true, true);
    }
    SM_free(expressions);
}

}  // namespace Orvo::Scalars

namespace Orvo {

// ---- SCALAR ------------------------------------------------------------------------------

int SCALAR::copy_so(CMCP_closure* closure, tag_t* copy) {
    if (!copy) return SO::copy_so(closure, copy);
    // Copies are pasted into the work part, the paste's target.
    const tag_t made = SCALAR__create(CONTEXT_ask_work_part(), -1);
    SCALAR__set_double(made, Scalars::ValueInUnitsOf(made, ask_tag()));
    SCALAR__set_dimensionality(made, GetDimensionality());
    Core::EnterEntityCopy(closure, *this, made);
    OM_set_int(OM::TagToPointer<SCALAR>(made), RM_entity::layerAttId, m_layer);
    *copy = made;
    const int result = SO::copy_so(closure, copy);
    if (result == 0) MEASURE_create_scalar_name(OM::TagToPointer<SCALAR>(made));
    return result;
}

char* SCALAR::ask_journal_class_name() const { return SM_string_copy("Scalar"); }

bool SCALAR::is_displayable() const { return false; }

void SCALAR::ask_rule_text(const char* /*data*/, char** text) {
    char* pointer = KQ_get_hostpointer_rule_text(ask_tag(), false);
    *text = pointer ? SM_sprintf("zw_so_askScalarNumber(%s)", pointer) : nullptr;
    SM_free(pointer);
}

// The dimensionality, declared first, sits in the definition base's tail padding
// (RM_entity's pointer leads its fields for this): a scalar is 120 bytes.
static_assert(sizeof(SCALAR) == 120, "the scalar's layout fills its base's tail");

void SCALAR::ask_value(double* value) { *value = GetDbl(); }

char* SCALAR::ask_string() {
    const char* name = GetNameText();
    return SM_string_copy(name ? name : "");
}

UString SCALAR::GetMeasureName() {
    static const char* const kLabels[] = {"", "Length", "Area", "Volume", "Mass", "Angle", "Force"};
    const int d = GetDimensionality();
    return UString(d >= 0 && d <= 6 ? kLabels[d] : "");
}

void SCALAR::SetString(const char* name) {
    const tag_t tag = ask_tag();
    EXP__delete_from_measurement_kq_set(tag, tag);
    SetNameText(name);
    EXP__insert_into_measurement_kq_set(tag, tag, name);
}

void SCALAR::implement_init_xfered_object(OM::MethodicObject* source, OM_xfer_data_s* /*transfer*/) {
    if (!source || !OM::IsSubClass(source->GetClassId(), SCALARClassId)) return;
    auto* other = static_cast<SCALAR*>(source);
    if (PART_ask_part_of_object_p(other) != PART_ask_part_of_object(ask_tag())) return;
    char* mine = ask_string();
    char* theirs = other->ask_string();
    const bool same = std::strcmp(mine, theirs) == 0;
    SM_free(mine);
    SM_free(theirs);
    if (same) MEASURE_create_scalar_name(this);
}

void SCALAR::cascade_post_load() {
    SO::cascade_post_load();
    const tag_t tag = ask_tag();
    if (SCALAR__is_measure_so(tag)) EXP__insert_into_measurement_kq_set(tag, tag, GetNameText());
}

void SCALAR::implement_destroy() {
    const tag_t tag = ask_tag();
    EXP__delete_from_measurement_kq_set(tag, tag);
}

// ---- SCALAR_parms ----------------------------------------------------------------------------

SO_update_status_t SCALAR_parms::update_so(SO_update_mode_t mode) {
    SO* owner = AskOwner();
    if (MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, owner, SCALARClassId);
    auto* scalar = static_cast<SCALAR*>(owner);
    const double stored = scalar->GetDbl();
    double value = stored;
    const SO_evaluate_status_t status = evaluate_scalar_parms(mode, stored, &value);
    if (status == SO_evaluate_failed) return SO_update_failed;
    if (status != SO_evaluate_ok)
        ERROR_internal(__FILE__, __LINE__, "Unexpected evaluate status %d encountered for scalar %u",
                       static_cast<int>(status), scalar->ask_tag());
    // A value that is no finite number is a failed evaluation: it is neither
    // written nor taken for the stored value.
    if (!std::isfinite(value)) return SO_update_failed;
    if (mode != SO_update_mode_initial && std::fabs(stored - value) <= Scalars::kValueTolerance)
        return SO_update_unchanged;
    Scalars::WriteValue(scalar, value);
    Scalars::NotifyExpressions(scalar);
    return SO_update_changed;
}

SO_evaluate_status_t SCALAR_parms::EvalParmsOnly(double* value) {
    *value = 0.0;
    return SO_evaluate_failed;
}

}  // namespace Orvo
