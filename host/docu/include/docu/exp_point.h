// Point expressions of the rule language: an expression of a part whose value is
// a position, three finite numbers in the part's units. Smart objects that read
// one (a point at an expression's value) take it as a parent: editing the point
// logs the expression as changed, so that they follow it at the next update. The
// value is saved with the part and undone with it.
#pragma once

#include "bedrock/om.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}
namespace ExpKq {

class ExpPoint : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId pointAttId;

    // The current value (x, y, z).
    const double* Point() const { return m_point; }

    double m_point[3];

protected:
    friend struct Docu::ClassAccess;
    ExpPoint(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~ExpPoint() override = default;
};

}  // namespace ExpKq
}  // namespace Orvo

extern int ExpPointClassId;

// Creates a point expression with the value `point` in the part of `partOrObject`.
// Raises DOCU_ERR_BAD_ARGUMENT for a null or non-finite point; nothing is made then.
Orvo::ExpKq::ExpPoint* EXP_kq_create_point_exp(tag_t partOrObject, const double point[3]);
// Gives the expression a new value and logs it as changed when the value differs.
// Returns 0, or DOCU_ERR_BAD_ARGUMENT for a null or non-finite point (nothing
// changes then); raises for a tag that is no live point expression.
int EXP_kq_edit_point_exp(tag_t exp, const double point[3]);
// The point expression of the tag, null when the tag names no live one.
Orvo::ExpKq::ExpPoint* EXP_kq_ask_point_exp(tag_t exp);
// Evaluates the expression: 0 when its value can be used, otherwise the error
// code (DOCU_ERR_BAD_ARGUMENT for a null expression, DOCU_ERR_EXP_ARITHMETIC for a
// value that is not finite, as a damaged part file could carry).
int EXP_kq_ask_value_of_generic_exp(const Orvo::ExpKq::ExpPoint* exp);
