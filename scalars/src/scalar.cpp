// The scalar entity, its definition base and the expression and extracted
// scalars: creation, value access, the update rule (a change above 1e-10 is
// written) and copy.
#include "scalars/scalar.h"

#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "scalars/SCALAR.h"
#include "timeline/cmcp.h"

using namespace Orvo;

namespace {

constexpr int kScalarType = 215;
// Values that differ by no more than this are the same value.
constexpr double kValueTolerance = 1e-10;

SCALAR* ScalarOrRaise(tag_t tag)
{
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object || !OM::IsSubClass(object->GetClassId(), SCALARClassId))
        ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_WRONG_CLASS, "%s %u is not of class SCALAR_c",
                    object ? OM_ask_class_name(object->GetClassId()) : "(deleted)", tag);
    return static_cast<SCALAR*>(object);
}

void WriteValue(SCALAR* scalar, double value)
{
    RM_set_modified(scalar);
    scalar->SetDbl(value);
}

}  // namespace

namespace Orvo {

// ---- SCALAR ------------------------------------------------------------------------------

int SCALAR::copy_so(CMCP_closure* closure, tag_t* copy)
{
    if (!copy)
        return SO::copy_so(closure, copy);
    tag_t made = SCALAR__create(CONTEXT_ask_work_part(), -1);
    auto* target = OM::TagToPointer<SCALAR>(made);
    target->SetDbl(GetDbl());
    target->SetDimensionality(GetDimensionality());
    if (closure)
        if (OM_tag_map* map = CMCP_ask_copy_map(closure))
            OM_insert_into_tag_map(map, ask_tag(), made);
    OM_set_short(target, RM_entity::statusAttId, m_status);
    OM_set_int(target, RM_entity::layerAttId, m_layer);
    *copy = made;
    return SO::copy_so(closure, copy);
}

void SCALAR::ask_value(double* value)
{
    *value = GetDbl();
}

char* SCALAR::ask_string()
{
    const char* name = GetNameText();
    return SM_string_copy(name ? name : "");
}

const char* SCALAR::GetMeasureName()
{
    static const char* const kLabels[] = {"", "Length", "Area", "Volume", "Mass", "Angle", "Force"};
    int d = GetDimensionality();
    return d >= 0 && d <= 6 ? kLabels[d] : "";
}

void SCALAR::SetString(const char* name)
{
    SetNameText(name);
}

// ---- SCALAR_parms ----------------------------------------------------------------------------

SO_update_status_t SCALAR_parms::update_so(SO_update_mode_t mode)
{
    SO* owner = AskOwner();
    if (MACH__checking_level > 0)
        OM_check_ptr_class(__FILE__, __LINE__, owner, SCALARClassId);
    auto* scalar = static_cast<SCALAR*>(owner);
    double stored = scalar->GetDbl();
    double value = stored;
    SO_evaluate_status_t status = evaluate_scalar_parms(mode, stored, &value);
    if (status == SO_evaluate_failed)
        return SO_update_failed;
    if (status != SO_evaluate_ok)
        ERROR_internal(__FILE__, __LINE__, "Unexpected evaluate status %d encountered for scalar %u",
                       static_cast<int>(status), scalar->ask_tag());
    // Not-greater-than: a difference that is not a number counts as unchanged.
    if (mode != SO_update_mode_initial && !(std::fabs(stored - value) > kValueTolerance))
        return SO_update_unchanged;
    WriteValue(scalar, value);
    return SO_update_changed;
}

SO_evaluate_status_t SCALAR_parms::EvalParmsOnly(double* value)
{
    *value = 0.0;
    return SO_evaluate_failed;
}

SO_evaluate_status_t SCALAR_exp_parms::evaluate_scalar_parms(SO_update_mode_t, double, double* result)
{
    // Every expression of this host has a number as its value.
    *result = EXP_ask_value_of_exp_tag(GetExp());
    return SO_evaluate_ok;
}

SO_evaluate_status_t SCALAR_extract_parms::evaluate_scalar_parms(SO_update_mode_t, double, double* result)
{
    double value = SCALAR_ask_double(GetSourceScalar());
    tag_t scale = GetScale();
    if (scale != NULL_TAG) {
        if (!SCALAR_is_scalar(scale)) {
            // A transform's scale would serve too; this build has no transform family.
            OM::Object* object = TAG_ask_pointer_of_tag(scale);
            ERROR_exception(__FILE__, __LINE__, 1520038, "%s %u is not of class XFORM_c or SCALAR_c",
                            object ? OM_ask_class_name(object->GetClassId()) : "(deleted)", scale);
        }
        value *= SCALAR_ask_double(scale);
    }
    *result = value;
    return SO_evaluate_ok;
}

tag_t SCALAR_extract_parms::ask_scalar()
{
    return GetClassId() == SCALAR_extract_parmsClassId ? GetSourceScalar() : NULL_TAG;
}

}  // namespace Orvo

// ---- Module functions --------------------------------------------------------------------------

void SCALAR_init_module()
{
    for (const char* name : {"SCALAR_path_length_parms", "SCALAR_port_extension_parms"})
        OM_declare_class_moved("SCALAR", 26, name, "ROUTE_SCALAR", 1, name, 0, nullptr);
    RM_set_type_class_mapping(kScalarType, 0, SCALARClassId);
}

tag_t SCALAR__create(tag_t partOrObject, int definitionClassId)
{
    if (definitionClassId != -1 && !OM::IsSubClass(definitionClassId, SCALAR_parmsClassId))
        ERROR_internal(__FILE__, __LINE__, "Class %d is not a scalar definition", definitionClassId);
    auto* scalar = static_cast<SCALAR*>(OM_create_object(SCALARClassId));
    tag_t tag = RM_init_entity(scalar, partOrObject);
    scalar->condemn();
    if (definitionClassId != -1)
        scalar->SetParms(static_cast<SCALAR_parms*>(OM_create_object(definitionClassId)));
    return tag;
}

void SCALAR_check_scalar(tag_t scalar)
{
    ScalarOrRaise(scalar);
}

tag_t SCALAR_create_double(tag_t partOrObject, SO_update_option_t option, double value, int dimensionality)
{
    tag_t tag = SCALAR__create(partOrObject, -1);
    auto* scalar = OM::TagToPointer<SCALAR>(tag);
    WriteValue(scalar, value);
    scalar->SetDimensionality(dimensionality);
    SO_update_called_from_create(tag, option);
    return tag;
}

tag_t SCALAR_create_exp(tag_t partOrObject, SO_update_option_t option, tag_t expression, int dimensionality)
{
    tag_t part = PART_ask_part_of_object(partOrObject);
    if (EXP_ask_part_of_exp_tag(expression) != part) {
        // The expression must belong to the scalar's part. With interpart
        // expressions enabled a system expression naming the foreign one would be
        // made here; this host's formulas cannot name other parts, so the
        // expression is refused in either case.
        ERROR_exception(__FILE__, __LINE__, SCALAR_ERR_INTERPART_EXP, "No interpart expressions allowed");
    }
    tag_t tag = SCALAR__create(part, SCALAR_exp_parmsClassId);
    auto* scalar = OM::TagToPointer<SCALAR>(tag);
    static_cast<SCALAR_exp_parms*>(scalar->GetParms())->SetExp(expression);
    scalar->SetDimensionality(dimensionality);
    SO_update_called_from_create(tag, option);
    return tag;
}

double SCALAR_ask_double(tag_t scalar)
{
    return ScalarOrRaise(scalar)->GetDbl();
}

void SCALAR_set_double(tag_t scalar, double value)
{
    SCALAR* object = ScalarOrRaise(scalar);
    if (MACH__checking_level > 0 && SO_is_so(scalar))
        ERROR_assertion_failed(__FILE__, __LINE__, "!SO_is_so( scalar )");
    WriteValue(object, value);
}

void SCALAR_set_double_blindly(tag_t scalar, double value)
{
    WriteValue(ScalarOrRaise(scalar), value);
}

int SCALAR_ask_dimensionality(tag_t scalar)
{
    return ScalarOrRaise(scalar)->GetDimensionality();
}

void SCALAR_set_dimensionality(tag_t scalar, int dimensionality)
{
    SCALAR* object = ScalarOrRaise(scalar);
    RM_set_modified(object);
    object->SetDimensionality(dimensionality);
}

bool SCALAR_is_scalar(tag_t tag)
{
    if (MACH__checking_level > 0 && tag == NULL_TAG)
        ERROR_assertion_failed(__FILE__, __LINE__, "scalar_so != NULL_TAG");
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object && OM::IsSubClass(object->GetClassId(), SCALARClassId);
}

tag_t SCALAR_ask_exp(tag_t scalar)
{
    SCALAR* object = ScalarOrRaise(scalar);
    SO_parms* parms = object->GetParms();
    if (!parms || !OM::IsSubClass(parms->GetClassId(), SCALAR_exp_parmsClassId))
        ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_WRONG_CLASS, "%s %u is not of class SCALAR_exp_parms_c",
                    OM_ask_class_name(object->GetClassId()), scalar);
    return static_cast<SCALAR_exp_parms*>(parms)->GetExp();
}
