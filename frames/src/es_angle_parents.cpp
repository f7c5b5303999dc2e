// The directions that angles of two objects store for their linear parents, and
// the way back from such a direction to what the user chose.
#include "core/es_angle_parents.h"

#include "bedrock/om_cast.h"
#include "calculus/curve_handle.h"
#include "calculus/evaluator.h"
#include "core/entity_types.h"
#include "curves/WireFrame_Curve.h"
#include "curves/curve_extract.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/solid.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "numera/tol.h"

using namespace Orvo;

namespace {

// The qualifier of a linear parent picked at its start.
constexpr int kPickedAtStart = 2;
// Subtype of a straight kernel edge.
constexpr int kStraightEdgeSubtype = 3;
// Squared distance under which the object's start and the extract's end are the
// same point: the extract was made running the other way.
constexpr double kSameEndSquared = 1e-20;

bool IsLinear(tag_t object) {
    if (!OM::TagIfLoaded(object) || !RM_is_entity(object)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    return type == ES_LINE_TYPE || (type == PX_SOLID_TYPE && subtype == kStraightEdgeSubtype);
}

// The line data of a curve the evaluator takes for a line; false otherwise.
bool LineDataOf(tag_t curve, EVC_line_data_s* data) {
    const Calc::CurveHandle evaluator(EVC_initialize(curve));
    return evaluator && EVC_ask_curve_type(evaluator.get()) == EVC_line &&
           EVC_ask_line_data(evaluator.get(), data) == 0;
}

DIRR_line_parms* LineDefinitionOf(tag_t stored) {
    if (stored == NULL_TAG || !SO_is_so(stored)) return nullptr;
    return OM::ObjectIfOfClass<DIRR_line_parms>(SO_ask_parms(stored));
}

}  // namespace

tag_t ES_angle_stored_object(tag_t scalar, SO_update_option_t option, tag_t object, int qualifier, tag_t transform) {
    // An edge is extracted as a B-curve, along which no direction is made: a
    // straight edge is kept as it is and measured by its picked end.
    EVC_line_data_s source{};
    if (!IsLinear(object) || !LineDataOf(object, &source)) return object;
    const tag_t part = PART_ask_part_of_object(scalar);
    const tag_t extract = CURVE_create_extract(part, option, object, 0, -1, transform, TOLER_ask_distance_tol());
    // The copy is the angle's own: it follows its line at every update.
    CURVE_extract_mark_owned(extract);
    bool reverse = qualifier == kPickedAtStart;
    EVC_line_data_s made{};
    if (LineDataOf(extract, &made)) {
        double squared = 0.0;
        for (int c = 0; c < 3; ++c) squared += (source.start[c] - made.end[c]) * (source.start[c] - made.end[c]);
        if (squared <= kSameEndSquared) reverse = !reverse;
    }
    return DIRR_create_line(part, option, extract, reverse);
}

tag_t ES_angle_line_of_direction(tag_t stored) {
    if (!LineDefinitionOf(stored)) return NULL_TAG;
    DIRR_check_direction(stored);
    return LineDefinitionOf(stored)->GetLine();
}

tag_t ES_angle_effective_object(tag_t stored) {
    if (stored == NULL_TAG || !LineDefinitionOf(stored)) return stored;
    const tag_t line = ES_angle_line_of_direction(stored);
    if (line == NULL_TAG || !SO_is_so(line)) return line;
    SO_parms* parms = SO_ask_parms(line);
    if (!parms) return NULL_TAG;
    const auto* extract = OM::ObjectIfOfClass<WireFrame::CurveExtractParms>(parms);
    return extract ? extract->GetCurve() : line;
}

bool ES_angle_is_plane_direction(tag_t stored) {
    return stored != NULL_TAG && SO_is_so(stored) && OM::ObjectIfOfClass<DIRR_plane_parms>(SO_ask_parms(stored));
}
