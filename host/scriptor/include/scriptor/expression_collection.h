// The host's automation class "ExpressionCollection": the expressions of a part,
// as the automation manager offers them by class name
// (ClassInitializer::GetJournalledInterface("ExpressionCollection")).
#pragma once

#include "bedrock/om_class.h"
#include "scriptor/interfaces.h"

namespace Orvo::SCRIPTOR {

class ExpressionCollection_Interface : public IJAInterface {
public:
    // The class's interface constant.
    virtual unsigned int GetInterfaceConstant() = 0;
    // Creates an expression of the part with a new system name ("p" and a number)
    // and the formula. Returns 0 and the new expression's tag, or the code of the
    // failure (a formula that does not parse or names no expression of the part,
    // an unknown part); nothing is created then and the tag is 0.
    virtual int CreateSystemExpression(tag_t part, const char* formula, tag_t* expression) = 0;

protected:
    ExpressionCollection_Interface() = default;
    ~ExpressionCollection_Interface() = default;
};

inline constexpr unsigned int kExpressionCollectionInterfaceConstant = 0x5E0C7A11u;

}  // namespace Orvo::SCRIPTOR
