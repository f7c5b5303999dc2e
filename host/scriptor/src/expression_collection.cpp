// The host's "ExpressionCollection" interface objects over the part library's
// expressions, registered when the library loads. Failures become result codes
// at this boundary, except those that must travel on (ERROR_should_be_reraised).
#include "scriptor/expression_collection.h"

#include "bedrock/error.h"
#include "docu/errors.h"
#include "docu/exp.h"

namespace Orvo::SCRIPTOR {

namespace {

int CreateSystemExpressionImpl(tag_t part, const char* formula, tag_t* expression) {
    if (!expression) return DOCU_ERR_BAD_ARGUMENT;
    *expression = NULL_TAG;
    try {
        *expression = EXP_create_system_exp_tag(part, formula ? formula : "");
    } catch (const Error::Severe& e) {
        if (ERROR_should_be_reraised(e.Code())) throw;
        return e.Code();
    }
    return 0;
}

// Journalling is not recorded yet: both objects run the same implementation.
class ExpressionCollectionImpl final : public ExpressionCollection_Interface {
public:
    unsigned int GetInterfaceConstant() override { return kExpressionCollectionInterfaceConstant; }
    int CreateSystemExpression(tag_t part, const char* formula, tag_t* expression) override {
        return CreateSystemExpressionImpl(part, formula, expression);
    }
};

ExpressionCollectionImpl g_journalled;
ExpressionCollectionImpl g_unjournalled;
ClassInitializer g_expressionCollection("ExpressionCollection", &g_journalled, &g_unjournalled);

}  // namespace

}  // namespace Orvo::SCRIPTOR
