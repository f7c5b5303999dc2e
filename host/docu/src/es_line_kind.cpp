// The kind of a line entity.
#include "docu/es_line_kind.h"

#include "docu/rm.h"

namespace {

// Entity type and subtype of lines and of infinite lines (the numbers stored in parts).
constexpr int kLineType = 3;
constexpr int kInfiniteLineSubtype = 2;

}  // namespace

int es0022(const tag_t* entity) {
    if (!entity || !RM_is_entity(*entity)) return 0;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(*entity, &type, &subtype);
    if (type != kLineType) return 0;
    return subtype == kInfiniteLineSubtype ? ES_LINE_INFINITE : ES_LINE_BOUNDED;
}
