// Points taken directly from datums: the evaluation of the datum-axis point and
// its creator.
#include "points/point_on_datum.h"

#include "bedrock/error.h"
#include "core/entity_types.h"
#include "core/es_daxis.h"
#include "core/undoable.h"
#include "docu/rm.h"
#include "points/POINT.h"
#include "points/point.h"

using namespace Orvo;

namespace Orvo {

SO_evaluate_status_t PointOnDatumAxisParms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                 Math::Point3* position) {
    *position = DAXIS_ask_point(GetAxis());
    return SO_evaluate_ok;
}

}  // namespace Orvo

tag_t PointCreateOnDatumAxis(tag_t part, SO_update_option_t option, tag_t axis) {
    if (axis == NULL_TAG || !TAG_ask_tag_loaded(axis) || !RM_is_entity(axis) || RM_ask_entity_type(axis) != DAXIS_TYPE)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%u is not a datum axis", axis);
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, PointOnDatumAxisParmsClassId);
        static_cast<PointOnDatumAxisParms*>(SO_ask_parms(point))->SetAxis(axis);
        SO_update_called_from_create(point, option);
        return point;
    });
}
