// The smart constraints' questions, answered through the installed queries.
#include "docusolid/smart_constraint.h"

namespace Orvo::ModlUtils {

namespace {

// Finds the expressions behind a point, direction, magnitude or offset by calling a table of
// function pointers that SmartConstraint_set_queries fills. Each question passes its tag to one
// table entry, and Expression turns the tag that comes back into a pointer. A null tag, an entry
// not installed or an answer of another class therefore ends as nullptr. The table is a single
// static, built at the first call and shared by all constraints.
SmartConstraintQueries& Queries() {
    static SmartConstraintQueries queries;
    return queries;
}

// The expression object of a tag, null for 0 and for anything but a live expression.
EXP_expression* Expression(tag_t tag) {
    // The order matters: GetClassId is reached only for an object that is neither null nor a stub,
    // and the class test is what makes the static_cast below valid.
    OM::Object* object = tag != NULL_TAG ? TAG_ask_pointer_of_tag(tag) : nullptr;
    if (!object || OM_is_stub(object) || !OM::IsSubClass(object->GetClassId(), EXP_expression::ThisClassId))
        return nullptr;
    return static_cast<EXP_expression*>(object);
}

}  // namespace

// Replaces the whole table, so an entry left null here also drops the one installed before.
void SmartConstraint_set_queries(const SmartConstraintQueries& queries) { Queries() = queries; }

void SmartConstraint::GetPointParameterExpressions(tag_t point, EXP_expression* expressions[2]) const {
    tag_t tags[2] = {NULL_TAG, NULL_TAG};
    // Both tags start as NULL_TAG, so both output slots are written even when the query is not
    // called.
    if (point != NULL_TAG && Queries().pointParameterExpressions) Queries().pointParameterExpressions(point, tags);
    for (int i = 0; i < 2; ++i) expressions[i] = Expression(tags[i]);
}

EXP_expression* SmartConstraint::GetSectionAngleExpression(tag_t direction) const {
    if (direction == NULL_TAG || !Queries().directionSectionAngleExpression) return nullptr;
    return Expression(Queries().directionSectionAngleExpression(direction));
}

EXP_expression* SmartConstraint::GetMagnitudeExpression(tag_t magnitude) const {
    if (magnitude == NULL_TAG || !Queries().scalarExpression) return nullptr;
    return Expression(Queries().scalarExpression(magnitude));
}

void DirectionGetParameterExpressions(tag_t direction, EXP_expression* expressions[2]) {
    tag_t tags[2] = {NULL_TAG, NULL_TAG};
    if (direction != NULL_TAG && Queries().directionParameterExpressions)
        Queries().directionParameterExpressions(direction, tags);
    for (int i = 0; i < 2; ++i) expressions[i] = Expression(tags[i]);
}

EXP_expression* OffsetGetCurvatureRadiusExpression(tag_t offset) {
    if (offset == NULL_TAG || !Queries().offsetCurvatureRadiusExpression) return nullptr;
    return Expression(Queries().offsetCurvatureRadiusExpression(offset));
}

}  // namespace Orvo::ModlUtils
