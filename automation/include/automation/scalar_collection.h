// The automation class "ScalarCollection": the scalars of a part as the
// automation manager offers them by class name
// (ClassInitializer::GetJournalledInterface("ScalarCollection")). Its operations
// return an error code, 0 on success.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"
#include "scriptor/interfaces.h"

namespace Orvo::SCRIPTOR {

class ScalarCollection_Interface : public IJAInterface {
public:
    virtual unsigned int GetInterfaceConstant() = 0;
    // "CreateScalarExpression": arguments "expression", "dimensionality" (0 none,
    // 1 length), "update"; result "scalar": a scalar of the part driven by the
    // expression. Nothing is made on failure and the result is 0.
    virtual int CreateScalarExpression(tag_t part, tag_t expression, int dimensionality, SO_update_option_t update,
                                       tag_t* scalar) = 0;

protected:
    ScalarCollection_Interface() = default;
    ~ScalarCollection_Interface() = default;
};

inline constexpr unsigned int kScalarCollectionInterfaceConstant = 0x5CA1A201u;

}  // namespace Orvo::SCRIPTOR
