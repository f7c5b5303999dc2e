// Spline definition data kept with B-curve entities.
#include "bedrock/debug.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"

BCDF_s* BC_read_df_data(tag_t) { return RDEBUG_REFUSE(nullptr, "BC_read_df_data", "not built yet"); }

int BC_store_df_data(tag_t, const BCDF_s*) {
    return RDEBUG_REFUSE(PX_ERROR_bad_value, "BC_store_df_data", "not built yet");
}
