// Start-up of the definition role interfaces: their moved-class declarations.
#include "core/so_parm_utils.h"

#include "bedrock/om_class.h"

void SO_PARM_UTILS_init_module() {
    // The four interfaces once formed schema "SO_PARM_UTILS" (version 1). The locator's
    // schema keeps that schema's names; the other three moved to schemas of their own.
    static const char* const kMoved[][2] = {
        {"SO_PARM_UTILS_iDirect", "Orvo::ModlUtils::ISoParmDirector"},
        {"SO_PARM_UTILS_iOperator", "Orvo::ModlUtils::ISoParmOperator"},
        {"SO_PARM_UTILS_iOffset", "Orvo::ModlUtils::ISoParmOffset"},
    };
    for (const auto& moved : kMoved) {
        OM_declare_class_moved("SO_PARM_UTILS", 1, moved[0], moved[1], 1, moved[1], 0, nullptr);
    }
}
