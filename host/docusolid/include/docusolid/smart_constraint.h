// Questions about the objects that condition a point of a spline, asked by the
// modelling application's smart constraints: which expressions a point's
// parameters, a direction's parameters and section angle, a magnitude and a
// curvature follow. The families that define those objects answer them; they
// install their answers when they start (SmartConstraint_set_queries). A
// question nobody answers has no expression.
#pragma once

#include <memory>

#include "bedrock/om.h"
#include "docu/exp.h"

namespace Orvo::ModlUtils {

// The installed answers, each with the expression tags (0 for none).
struct SmartConstraintQueries {
    // A point's parameter expressions: u and v on a face, u and 0 on a curve.
    void (*pointParameterExpressions)(tag_t point, tag_t expressions[2]) = nullptr;
    // A direction's parameter expressions (u and v on a face, u and 0 on a curve).
    void (*directionParameterExpressions)(tag_t direction, tag_t expressions[2]) = nullptr;
    // The expression of a direction's section angle.
    tag_t (*directionSectionAngleExpression)(tag_t direction) = nullptr;
    // The expression a scalar follows.
    tag_t (*scalarExpression)(tag_t scalar) = nullptr;
    // The expression of a curvature's radius.
    tag_t (*offsetCurvatureRadiusExpression)(tag_t offset) = nullptr;
};
void SmartConstraint_set_queries(const SmartConstraintQueries& queries);

// The query object of one question session. The session's associativity and kind
// change none of the answers here: only the update option is kept.
class SmartConstraint {
public:
    SmartConstraint(bool /*associative*/, int /*kind*/, int updateOption) : m_updateOption(updateOption) {}
    // The point's two parameter expressions (null where none).
    void GetPointParameterExpressions(tag_t point, EXP_expression* expressions[2]) const;
    // The expression of the direction's section angle (null when none).
    EXP_expression* GetSectionAngleExpression(tag_t direction) const;
    // The expression a magnitude scalar follows (null when none).
    EXP_expression* GetMagnitudeExpression(tag_t magnitude) const;
    int GetUpdateOption() const { return m_updateOption; }

private:
    int m_updateOption;
};

struct SmartConstraintFactory {
    static std::unique_ptr<SmartConstraint> Create(bool associative, int kind, int updateOption) {
        return std::make_unique<SmartConstraint>(associative, kind, updateOption);
    }
};

// A direction's two parameter expressions (null where none).
void DirectionGetParameterExpressions(tag_t direction, EXP_expression* expressions[2]);
// The expression of a curvature offset's radius: null when none answers (the
// curvature offsets of this system are not defined by a radius).
EXP_expression* OffsetGetCurvatureRadiusExpression(tag_t offset);

}  // namespace Orvo::ModlUtils
