// The "ScalarCollection" interface objects, registered when the library loads.
// Failures become result codes at this boundary, except those that must travel
// on (ERROR_should_be_reraised); a failed creation leaves nothing in the part.
#include "automation/scalar_collection.h"

#include "bedrock/error.h"
#include "bedrock/om_undo.h"
#include "docu/errors.h"
#include "scalars/scalar.h"

namespace Orvo::SCRIPTOR {

namespace {

int CreateScalarExpressionImpl(tag_t part, tag_t expression, int dimensionality, SO_update_option_t update,
                               tag_t* scalar)
{
    if (!scalar)
        return DOCU_ERR_BAD_ARGUMENT;
    *scalar = NULL_TAG;
    OM_undo_mark_t mark = OM_set_undo_mark();
    try {
        *scalar = SCALAR_create_exp(part, update, expression, dimensionality);
    } catch (const Error::Severe& e) {
        OM_rollback_to_mark(mark);
        *scalar = NULL_TAG;
        if (ERROR_should_be_reraised(e.Code()))
            throw;
        return e.Code();
    }
    OM_discard_undo_mark(mark);
    return 0;
}

// Journalling is not recorded yet: both objects run the same implementation.
class ScalarCollectionImpl final : public ScalarCollection_Interface {
public:
    unsigned int GetInterfaceConstant() override { return kScalarCollectionInterfaceConstant; }
    int CreateScalarExpression(tag_t part, tag_t expression, int dimensionality, SO_update_option_t update,
                               tag_t* scalar) override
    {
        return CreateScalarExpressionImpl(part, expression, dimensionality, update, scalar);
    }
};

ScalarCollectionImpl g_journalled;
ScalarCollectionImpl g_unjournalled;
ClassInitializer g_scalarCollection("ScalarCollection", &g_journalled, &g_unjournalled);

}  // namespace

}  // namespace Orvo::SCRIPTOR
