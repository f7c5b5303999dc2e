// The face entity of a face reference.
#include "timeline/fref_face.h"

#include "bedrock/om.h"
#include "timeline/refs.h"

tag_t FREF_ask_zw_eid(tag_t face_reference) {
    Orvo::OM::Object* object = face_reference != NULL_TAG ? TAG_ask_pointer_of_tag(face_reference) : nullptr;
    if (object == nullptr || OM_is_stub(object) || !Orvo::OM::IsSubClass(object->GetClassId(), FACE_REFERENCEClassId))
        return NULL_TAG;
    return OM_ask_tag(object, Orvo::FACE_REFERENCE::faceAttId);
}
