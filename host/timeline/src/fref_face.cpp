// The face entity of a face reference.
#include "timeline/fref_face.h"

#include "bedrock/om.h"
#include "bedrock/om_cast.h"
#include "timeline/refs.h"

tag_t FREF_ask_zw_eid(tag_t face_reference) {
    const auto* reference = Orvo::OM::TagIfLoadedOfClass<Orvo::FACE_REFERENCE>(face_reference);
    return reference ? OM_ask_tag(reference, Orvo::FACE_REFERENCE::faceAttId) : NULL_TAG;
}
