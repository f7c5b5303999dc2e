// The scalar family's module functions: start-up, creation, the raw and the
// class-tested access to value, dimensionality and unit type, the class tests
// and the transform of plain scalars.
#include "scalars/scalar.h"

#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/build_variant.h"
#include "core/entity_types.h"
#include "core/interpart.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/units.h"
#include "numera/types.h"
#include "scalars/SCALAR.h"
#include "scalar_internal.h"

using namespace Orvo;

namespace {

// The scalar of a tag for the raw functions: the class-verifying conversion, which
// raises the bad-object error for a tag of another class at every checking level.
SCALAR* Raw(tag_t tag) { return OM::TagToPointer<SCALAR>(tag); }

}  // namespace

namespace Orvo::Scalars {

// Looks up the tag's object and tests its class, so subclasses of SCALAR pass too. Unlike
// SCALAR_is_scalar, which answers false, it raises for a tag that has no object or one of another
// class.
SCALAR* ScalarOrRaise(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    // The null test comes first because GetClassId needs an object; the message then says "(no
    // object)" instead of a class name.
    if (!object || !OM::IsSubClass(object->GetClassId(), SCALARClassId))
        ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_WRONG_CLASS, "%s %u is not of class SCALAR_c",
                    object ? OM_ask_class_name(object->GetClassId()) : "(no object)", tag);
    // This static cast has no check of its own: it relies on the class test above and on
    // ERROR_raise not returning.
    return static_cast<SCALAR*>(object);
}

void WriteValue(SCALAR* scalar, double value) {
    // The setter refuses a value that is not finite, naming the attribute; asked first,
    // it leaves the scalar unmarked and unchanged.
    if (!std::isfinite(value)) scalar->SetDbl(value);
    RM_set_modified(scalar);
    scalar->SetDbl(value);
}

double UnitFactor(tag_t target, tag_t source, int dimensionality) {
    // Parts of the same units skip the scale query, so values pass between them without rounding.
    if (PART_ask_units_of_object(target) == PART_ask_units_of_object(source)) return 1.0;
    const double f = IP_ask_mixed_units_scale(target, source);
    switch (dimensionality) {
    case SCALAR_dim_length: return f;
    // With a length factor of 25.4, an area takes 25.4 * 25.4 = 645.16 and a volume 16387.064.
    case SCALAR_dim_area: return f * f;
    case SCALAR_dim_volume: return f * f * f;
    case SCALAR_dim_mass:
    case SCALAR_dim_force: {
        const int measure = dimensionality == SCALAR_dim_mass ? UNIT_measure_mass : UNIT_measure_force;
        // Converting 1.0 between the two parts' base units yields the factor itself. The source
        // unit goes first here, while UnitFactor takes the target first.
        return UNIT_convert_value(UNITS_ask_base_unit_type(source, measure), UNITS_ask_base_unit_type(target, measure),
                                  1.0);
    }
    // Angles and plain numbers end here.
    default: return 1.0;
    }
}

void RequireFiniteValue(double value) {
    if (!std::isfinite(value))
        ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_INVALID_INPUT, "Scalar value %g is not finite", value);
}

// The test needs SCALAR_dim_none and SCALAR_dim_force to stay the lowest and highest
// dimensionalities.
void RequireDimensionality(int dimensionality) {
    if (dimensionality < SCALAR_dim_none || dimensionality > SCALAR_dim_force)
        ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_INVALID_INPUT, "Scalar dimensionality %d is not valid",
                    dimensionality);
}

// Uses the dimensionality of the scalar being read, not of the target, so copy_so can call it
// before the copy has its own. A length of 2 with a factor of 25.4 gives 50.8.
double ValueInUnitsOf(tag_t target, tag_t scalar) {
    const SCALAR* object = ScalarOrRaise(scalar);
    return object->GetDbl() * UnitFactor(target, scalar, object->GetDimensionality());
}

}  // namespace Orvo::Scalars

using Orvo::Scalars::RequireDimensionality;
using Orvo::Scalars::RequireFiniteValue;
using Orvo::Scalars::ScalarOrRaise;
using Orvo::Scalars::WriteValue;

void SCALAR_init_module() {
    for (const char* name : {"SCALAR_path_length_parms", "SCALAR_port_extension_parms"})
        FIGUR_declare_class_moved_to_routing("SCALAR", 26, name, "ROUTE_SCALAR");
    RM_set_type_class_mapping(SCALAR_ENTITY_TYPE, 0, SCALARClassId);
}

// Passing -1 makes a scalar without a definition. Value and dimensionality are left to the caller,
// and the creators call SO_update_called_from_create only once these and the inputs are in place.
tag_t SCALAR__create(tag_t partOrObject, int definitionClassId) {
    // Tested before anything is created, so a wrong class leaves no half-made scalar behind.
    if (definitionClassId != -1 && !OM::IsSubClass(definitionClassId, SCALAR_parmsClassId))
        ERROR_internal(__FILE__, __LINE__, "Class %d is not a scalar definition", definitionClassId);
    auto* scalar = static_cast<SCALAR*>(OM_create_object(SCALARClassId));
    tag_t tag = RM_init_entity(scalar, partOrObject);
    scalar->condemn();
    if (definitionClassId != -1) scalar->SetParms(static_cast<SCALAR_parms*>(OM_create_object(definitionClassId)));
    return tag;
}

double SCALAR__ask_double(tag_t scalar) { return Raw(scalar)->GetDbl(); }

void SCALAR__set_double(tag_t scalar, double value) { WriteValue(Raw(scalar), value); }

int SCALAR__ask_dimensionality(tag_t scalar) { return Raw(scalar)->GetDimensionality(); }

// The range is not checked here; callers with outside input run RequireDimensionality first.
void SCALAR__set_dimensionality(tag_t scalar, int dimensionality) {
    SCALAR* object = Raw(scalar);
    RM_set_modified(object);
    object->SetDimensionality(dimensionality);
}

UNIT_type* SCALAR__ask_unit_type(tag_t scalar) { return Raw(scalar)->GetUnitType(); }

void SCALAR__set_unit_type(tag_t scalar, UNIT_type* unit) {
    SCALAR* object = Raw(scalar);
    RM_set_modified(object);
    object->SetUnitType(unit);
}

void SCALAR_check_scalar(tag_t scalar) { ScalarOrRaise(scalar); }

// Both inputs are checked before the scalar exists, so a refused value or dimensionality creates
// nothing.
tag_t SCALAR_create_double(tag_t partOrObject, SO_update_option_t option, double value, int dimensionality) {
    RequireFiniteValue(value);
    RequireDimensionality(dimensionality);
    tag_t tag = SCALAR__create(partOrObject, -1);
    SCALAR__set_double(tag, value);
    SCALAR__set_dimensionality(tag, dimensionality);
    SO_update_called_from_create(tag, option);
    return tag;
}

double SCALAR_ask_double(tag_t scalar) { return ScalarOrRaise(scalar)->GetDbl(); }

void SCALAR_set_double(tag_t scalar, double value) {
    SCALAR* object = ScalarOrRaise(scalar);
    // Asserted only at checking levels above 0; at level 0 the write goes ahead.
    if (MACH__checking_level > 0 && SO_is_so(scalar)) ERROR_assertion_failed(__FILE__, __LINE__, "!SO_is_so( scalar )");
    RequireFiniteValue(value);
    WriteValue(object, value);
}

// Same as SCALAR_set_double but without the SO_is_so assertion, for callers that must write to
// such scalars too.
void SCALAR_set_double_blindly(tag_t scalar, double value) {
    SCALAR* object = ScalarOrRaise(scalar);
    RequireFiniteValue(value);
    WriteValue(object, value);
}

int SCALAR_ask_dimensionality(tag_t scalar) { return ScalarOrRaise(scalar)->GetDimensionality(); }

void SCALAR_set_dimensionality(tag_t scalar, int dimensionality) {
    SCALAR_check_scalar(scalar);
    RequireDimensionality(dimensionality);
    SCALAR__set_dimensionality(scalar, dimensionality);
}

UNIT_type* SCALAR_ask_unit_type(tag_t scalar) { return ScalarOrRaise(scalar)->GetUnitType(); }

void SCALAR_set_unit_type(tag_t scalar, UNIT_type* unit) {
    SCALAR_check_scalar(scalar);
    SCALAR__set_unit_type(scalar, unit);
}

bool SCALAR_is_scalar(tag_t tag) {
    if (MACH__checking_level > 0 && tag == NULL_TAG)
        ERROR_assertion_failed(__FILE__, __LINE__, "scalar_so != NULL_TAG");
    // Reached with a null tag only at checking level 0, since the assertion above covers the
    // higher levels.
    if (tag == NULL_TAG) return false;
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object && OM::IsSubClass(object->GetClassId(), SCALARClassId);
}

tag_t SCALAR_ask_exp(tag_t scalar) {
    SCALAR* object = ScalarOrRaise(scalar);
    SO_parms* parms = object->GetParms();
    if (parms && MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, parms, SCALAR_parmsClassId);
    // A scalar with no definition, or with one of another kind, raises the same wrong-class error
    // as a tag that is no scalar.
    if (!parms || !OM::IsSubClass(parms->GetClassId(), SCALAR_exp_parmsClassId))
        ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_WRONG_CLASS, "%s %u is not of class SCALAR_exp_parms_c",
                    OM_ask_class_name(object->GetClassId()), scalar);
    // For a scalar made from another part's expression, this is the system expression
    // SCALAR_create_exp made in the scalar's own part, not the one its caller passed.
    return static_cast<SCALAR_exp_parms*>(parms)->GetExp();
}

void SCALAR_transform(tag_t scalar, const MTX4_s* matrix) {
    SCALAR_check_scalar(scalar);
    // Only plain scalars are scaled; the others return untouched and unmarked.
    if (SO_is_so(scalar)) return;
    double value = SCALAR__ask_double(scalar);
    const double s = matrix->m[15];
    const int dimensionality = SCALAR__ask_dimensionality(scalar);
    double factor = 1.0;
    switch (dimensionality) {
    // The factor stays 1, yet the scalar is still written and marked modified below.
    case SCALAR_dim_none:
    case SCALAR_dim_angle: break;
    case SCALAR_dim_length: factor = s; break;
    case SCALAR_dim_area: factor = s * s; break;
    case SCALAR_dim_volume:
    case SCALAR_dim_mass:
    // With s = 2, a stored 3 becomes 6 as a length, 12 as an area and 24 as a volume, mass or
    // force.
    case SCALAR_dim_force: factor = s * s * s; break;
    // Can be reached because SCALAR__set_dimensionality stores a number without checking its
    // range.
    default:
        ERROR_internal(__FILE__, __LINE__, "Scalar %u has an unexpected dimensionality %u", scalar,
                       static_cast<unsigned>(dimensionality));
    }
    // Tests the product, since a finite value can overflow when scaled: a length of 1e300 with s =
    // 1e10 raises here and keeps its old value.
    RequireFiniteValue(value * factor);
    SCALAR__set_double(scalar, value * factor);
}
