// The numbered entity-kind query.
#include "docu/es_type.h"

#include "docu/rm.h"

namespace {

// Entity type and subtype of infinite lines (the numbers stored in parts).
constexpr int kLineType = 3;
constexpr int kInfiniteLineSubtype = 2;

}  // namespace

int es0022(const tag_t* entity) {
    if (!entity || *entity == NULL_TAG) return 0;
    const Orvo::OM::Object* o = TAG_ask_pointer_of_tag(*entity);
    if (!o || OM_is_stub(o) || !RM_is_entity(*entity)) return 0;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(*entity, &type, &subtype);
    return type == kLineType && subtype == kInfiniteLineSubtype ? ES_LINE_INFINITE : type;
}
