// The vector expressions of a part (see docu/exp_vector.h).
#include "docu/exp_vector.h"

#include "bedrock/error.h"
#include "docu/errors.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docu_internal.h"
#include "exp_triple.h"

using namespace Orvo;

// Makes, finds, edits and checks vector expressions, which store three doubles as an attribute of
// an object in the part's root object group. The class is described to the object manager by the
// tables and the registrant below, and the class id they share is what creation and lookup use. A
// new value passes the finiteness check first, then goes through the logged element writes, and
// for an edit the update log hears of it last. The value is kept as given, without scaling to unit
// length.
int ExpVectorClassId = 0;

namespace Orvo::ExpKq {
int& ExpVector::ThisClassId = ExpVectorClassId;
OM::AttributeId ExpVector::vectorAttId;
}  // namespace Orvo::ExpKq

namespace {

const char* const kSchemaNames[] = {"DOCU", "Orvo::DOCU"};

OM::ClassAttributeStruct g_vectorAtts[] = {
    Docu::AttributeEntry(&ExpVectorClassId, &ExpKq::ExpVector::vectorAttId, "vector", 1101,
                         OM_FIELD_OFFSET(ExpKq::ExpVector, m_vector), OM::kTypeDouble, 0, 3),
};

OM::ClassRegistrant g_vectorRegistrant("Orvo::ExpKq::ExpVector", 0, nullptr, &ExpVectorClassId, 1100, 0, 1,
                                       g_vectorAtts, "Orvo::OM::TaggedObject", "Orvo::DOCU", 2, kSchemaNames, 1,
                                       Docu::ClassAccess::Create<ExpKq::ExpVector>,
                                       Docu::ClassAccess::Size<ExpKq::ExpVector>, nullptr, nullptr);

// A null pointer counts as not finite, so callers need no check of their own for a missing array.
bool IsFinite(const double* vector) { return Docu::IsFiniteTriple(vector); }

void Write(ExpKq::ExpVector* exp, const double vector[3]) {
    Docu::WriteTriple(exp, ExpKq::ExpVector::vectorAttId, vector);
}

}  // namespace

ExpKq::ExpVector* EXP_kq_create_vector_exp(tag_t partOrObject, const double vector[3]) {
    Docu::EnsureErrorTexts();
    const tag_t part = Docu::PartOfObject(Docu::LiveObject(partOrObject));
    if (part == NULL_TAG) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_NO_PART, "Object %u is in no part", partOrObject);
    // Only finiteness is asked for: the zero vector (0, 0, 0) is accepted, while one infinite or
    // NaN component refuses the whole value.
    if (!IsFinite(vector))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "A vector expression needs three finite numbers");
    auto* exp = static_cast<ExpKq::ExpVector*>(OM_create_object(ExpVectorClassId));
    OM_add_to_root_object_group(OM_ask_root_object_group(Docu::Part(part)), exp);
    Write(exp, vector);
    return exp;
}

ExpKq::ExpVector* EXP_kq_ask_vector_exp(tag_t exp) {
    OM::Object* object = TAG_ask_pointer_of_tag(exp);
    if (!object || !OM::IsSubClass(object->GetClassId(), ExpVectorClassId)) return nullptr;
    return static_cast<ExpKq::ExpVector*>(object);
}

int EXP_kq_edit_vector_exp(tag_t tag, const double vector[3]) {
    Docu::EnsureErrorTexts();
    ExpKq::ExpVector* exp = EXP_kq_ask_vector_exp(tag);
    // Raised before the value is looked at, so a wrong tag together with a bad vector is reported
    // as the wrong class.
    if (!exp) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_WRONG_CLASS, "Object %u is not a vector expression", tag);
    if (!IsFinite(vector)) {
        ERROR_note("A vector expression needs three finite numbers");
        return DOCU_ERR_BAD_ARGUMENT;
    }
    const double* old = exp->Vector();
    // Returning here keeps an edit without effect out of both undo and update. One differing
    // component is enough to go on: (1, 0, 0) to (1, 0, 2) writes all three.
    if (old[0] == vector[0] && old[1] == vector[1] && old[2] == vector[2]) return 0;
    Write(exp, vector);
    UPDATE_log_entity_changed(tag);
    return 0;
}

int EXP_kq_ask_value_of_generic_exp(const ExpKq::ExpVector* exp) {
    Docu::EnsureErrorTexts();
    if (!exp) return DOCU_ERR_BAD_ARGUMENT;
    // Looks at the stored components, not at a new value; the result is just a status, and the
    // caller reads the vector from the object itself.
    if (!IsFinite(exp->Vector())) return DOCU_ERR_EXP_ARITHMETIC;
    return 0;
}
