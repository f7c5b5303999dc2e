// The smart-point tests of the measurement services below the points.
#include "bedrock/om_class.h"
#include "core/es_measured_kinds.h"
#include "core/input_checks.h"
#include "docu/so.h"
#include "points/POINT.h"

using namespace Orvo;

bool ES_is_smart_point(tag_t tag) {
    if (!Core::RefIsSet(tag)) return false;
    const OM::Object* object = TAG_ask_pointer_of_tag(tag);
    // A subclass of the point class passes too.
    if (!object || !OM::IsSubClass(object->GetClassId(), POINTClassId)) return false;
    // Being a point is not enough: without a definition derived from the point definitions the
    // answer is false.
    const SO_parms* parms = SO_ask_parms(tag);
    return parms && OM::IsSubClass(parms->GetClassId(), POINT_parmsClassId);
}

bool ES_is_extracted_point(tag_t tag) {
    if (!ES_is_smart_point(tag)) return false;
    // The class must match exactly, so a subclass of the extracted-point definition answers false.
    return SO_ask_parms(tag)->GetClassId() == POINT_extract_parmsClassId;
}
