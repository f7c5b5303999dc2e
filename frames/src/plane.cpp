// The plane family's module start-up.
#include "frames/plane.h"

#include "core/entity_types.h"
#include "docu/rm.h"
#include "frames/PLANE.h"
#include "solidshape/constr_mngmt.h"

void PLANE_init_module() {
    RM_set_type_class_mapping(ES_PLANE_TYPE, ES_PLANE_SUBTYPE, Orvo::PLANEClassId);
    CONSTR_MNGMT_init_zw_solver();
}
