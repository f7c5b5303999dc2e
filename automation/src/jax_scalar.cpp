// "Scalar" and "ScalarCollection": the scalars of a part made from a number,
// another scalar, an expression or the reciprocal of another scalar; their values
// read and, for a scalar no definition computes, written; their names read.
#include "automation/ja_protocol.h"
#include "automation/ja_scalar.h"
#include "automation/ja_scalar_collection.h"
#include "bedrock/error.h"
#include "core/entity_types.h"
#include "core/undoable.h"
#include "docu/so.h"
#include "docu/update.h"
#include "instances/occ.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"

namespace {


SO_update_option_t Option(JA_SMART_OBJECT_update_option option) { return static_cast<SO_update_option_t>(option); }

// A creator that fails leaves nothing of the scalar it began in the part.
template <class Creator>
int Create(tag_t* scalar, Creator creator) {
    *scalar = NULL_TAG;
    *scalar = Orvo::Core::RunUndoable(creator);
    return 0;
}

}  // namespace

int JAX_SCALAR_get_value(tag_t object, double* scalarvalue) {
    *scalarvalue = SCALAR_ask_double(object);
    return 0;
}

// A direct write: a scalar a definition computes is refused, and so is an
// occurrence (its value is its prototype's), as every direct write of the
// automation refuses them. The scalar is logged as changed, so that what depends
// on it follows at the next update.
int JAX_SCALAR_set_value(tag_t object, double scalarvalue) {
    if (OCC_is_occurrence(object)) return JA_ERR_OCCURRENCE;
    if (SO_is_so(object)) return JA_ERR_SMART_OBJECT;
    SCALAR_set_double(object, scalarvalue);
    UPDATE_log_entity_changed(object);
    return 0;
}

int JAX_SCALAR_get_dimensionality(tag_t object, JA_SCALAR_dimensionality_type* dimensionality) {
    *dimensionality = static_cast<JA_SCALAR_dimensionality_type>(SCALAR_ask_dimensionality(object));
    return 0;
}

// The scalar's stored name, a new copy the caller frees (SM_free). The class is
// checked at every checking level: an object of another class is the object
// manager's error, never read as a scalar.
int JAX_SCALAR_get_measurement_name(tag_t object, char** measurementName) {
    if (object != NULL_TAG) OM_check_tag_class(__FILE__, __LINE__, object, Orvo::SCALAR::ThisClassId);
    Orvo::SCALAR* scalar = Orvo::OM::TagToPointer<Orvo::SCALAR>(object);
    if (!scalar) ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_WRONG_CLASS, "%d is not a SCALAR", object);
    *measurementName = scalar->ask_string();
    return 0;
}

int JAX_SCALAR_COLLECTION_create_scalar(tag_t object, double value, JA_SCALAR_dimensionality_type dimensionality,
                                        JA_SMART_OBJECT_update_option update, tag_t* scalar) {
    return Create(scalar, [&] { return SCALAR_create_double(object, Option(update), value, dimensionality); });
}

int JAX_SCALAR_COLLECTION_create_scalar_extract(tag_t object, tag_t scalarExtract, tag_t scalarOptional,
                                                JA_SCALAR_dimensionality_type dimensionality,
                                                JA_SMART_OBJECT_update_option update, tag_t* scalar) {
    UPDATE_unlog_entity_from_delete(scalarExtract);
    UPDATE_unlog_entity_from_delete(scalarOptional);
    const char* name = "JAX_SCALAR_COLLECTION_create_scalar_extract";
    if (!JAUTL_SMART_OBJECT_ensure_update_protected(scalarExtract, name))
        JAUTL_SMART_OBJECT_ensure_update_protected(scalarOptional, name);
    return Create(scalar, [&] {
        return SCALAR_create_extract(object, Option(update), scalarExtract, scalarOptional, dimensionality);
    });
}

int JAX_SCALAR_COLLECTION_create_scalar_expression(tag_t object, tag_t expression,
                                                   JA_SCALAR_dimensionality_type dimensionality,
                                                   JA_SMART_OBJECT_update_option update, tag_t* scalar) {
    return Create(scalar, [&] { return SCALAR_create_exp(object, Option(update), expression, dimensionality); });
}

int JAX_SCALAR_COLLECTION_create_scalar_reciprocal_value(tag_t object, tag_t scalar,
                                                         JA_SCALAR_dimensionality_type dimensionality,
                                                         JA_SMART_OBJECT_update_option update, tag_t* outscalar) {
    return Create(outscalar, [&] {
        return Orvo::ReciprocalValueScalarParms::CreateScalar(object, Option(update), scalar, dimensionality);
    });
}

int JAX_SCALAR_COLLECTION_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__type_enumerate(part, SCALAR_ENTITY_TYPE, tag, state);
}
