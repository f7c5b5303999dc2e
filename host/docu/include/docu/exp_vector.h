// Vector expressions of the rule language: a named-less expression of a part whose
// value is a vector of three finite numbers. Smart objects that read one (a
// direction along an expression's vector) take it as a parent: editing the vector
// logs the expression as changed, so that they follow it at the next update. The
// value is saved with the part and undone with it.
#pragma once

#include "bedrock/om.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}
namespace ExpKq {

class ExpVector : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId vectorAttId;

    // The current value (three numbers).
    const double* Vector() const { return m_vector; }

    double m_vector[3];

protected:
    friend struct Docu::ClassAccess;
    ExpVector(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~ExpVector() override = default;
};

}  // namespace ExpKq
}  // namespace Orvo

extern int ExpVectorClassId;

// Creates a vector expression with the value `vector` in the part of `partOrObject`.
// Raises DOCU_ERR_BAD_ARGUMENT for a null or non-finite vector; nothing is made then.
Orvo::ExpKq::ExpVector* EXP_kq_create_vector_exp(tag_t partOrObject, const double vector[3]);
// Gives the expression a new value and logs it as changed when the value differs.
// Returns 0, or DOCU_ERR_BAD_ARGUMENT for a null or non-finite vector (nothing
// changes then); raises for a tag that is no live vector expression.
int EXP_kq_edit_vector_exp(tag_t exp, const double vector[3]);
// The vector expression of the tag, null when the tag names no live one.
Orvo::ExpKq::ExpVector* EXP_kq_ask_vector_exp(tag_t exp);
// Evaluates the expression: 0 when its value can be used, otherwise the error
// code (DOCU_ERR_BAD_ARGUMENT for a null expression, DOCU_ERR_EXP_ARITHMETIC for a
// value that is not finite, as a damaged part file could carry).
int EXP_kq_ask_value_of_generic_exp(const Orvo::ExpKq::ExpVector* exp);
