// The point of a "zw_point" rule-language instance and the point's rule table.
#include "points/point_klink.h"

#include <cmath>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/KLINK_geom.h"
#include "core/es_point.h"
#include "core/klink_services.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/point.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"

using namespace Orvo;

namespace {

// A position that is not finite is refused as every point creator refuses it.
constexpr int kInvalidInput = 1520038;

// The token for "Position". Nothing here assigns it directly: the rule services reach it through
// its address in g_pointRows, so read it only after KLINK_ask_tokens has been given the table.
int g_position = 0;

// The cast is unchecked in both directions; it relies on the row declaring kKindPoint, so that
// kind and these two functions must change together.
int ReadPosition(OM::Object* host, IM::InstanceValue* value) {
    double p[3];
    ES_ask_coordinates_of_point(OM_ask_object_tag(host), p);
    static_cast<IM::PointInstanceValue*>(value)->SetPoint({p[0], p[1], p[2]});
    return 0;
}
// Moves plain points only, as the coordinate setter does.
int WritePosition(OM::Object* host, IM::InstanceValue* value) {
    POINT_set_coordinates(OM_ask_object_tag(host), static_cast<IM::PointInstanceValue*>(value)->GetPoint());
    return 0;
}

KLINK_attribute_s g_pointRows[] = {
    {"Position", &g_position, IM::kKindPoint, &ReadPosition, &WritePosition},
};
KLINK_class_t g_pointTable = {0, 1, g_pointRows};

OM::Object* CreateForLink(KLINK* link) { return POINT_create_point_for_klink(static_cast<KLINK_point*>(link)); }

// Registered by address, so it needs static lifetime.
const KLINK_family_services_s kPointLinkServices{&CreateForLink, &POINT_ask_kbe_attributes};

}  // namespace

// Builds the point in two passes: "Position" is resolved first because the point cannot be created
// without it, then the inherited attributes are applied to the finished point.
POINT* POINT_create_point_for_klink(KLINK_point* link) {
    OM::Object* object = link ? link->ask_im_object() : nullptr;
    if (!object || !OM::IsSubClass(object->GetClassId(), IM::Instance::ThisClassId))
        ERROR_raise(__FILE__, __LINE__, KLINK_ERR_bad_argument, "Link %u has no rule instance",
                    link ? OM_ask_object_tag(link) : NULL_TAG);
    auto* instance = static_cast<IM::Instance*>(object);
    // Must come before g_position is used as a token below.
    KLINK_ask_tokens(&g_pointTable);

    bool temporary = false;
    IM::InstanceValue* value = KLINK_ask_value_of_rule(instance, g_position, &temporary);
    if (!value)
        ERROR_raise(__FILE__, __LINE__, KLINK_ERR_no_value, "Rule instance %u has no usable value of \"Position\"",
                    OM_ask_object_tag(instance));
    // Kind and coordinates are copied out before a temporary value is deleted, and the wrong-kind
    // error is raised only afterwards, so that path does not leak the value.
    const bool isPoint = value->Kind() == IM::kKindPoint;
    Math::Point3 position;
    if (isPoint) position = static_cast<IM::PointInstanceValue*>(value)->GetPoint();
    if (temporary) OM_delete_object(value);
    if (!isPoint)
        ERROR_raise(__FILE__, __LINE__, KLINK_ERR_wrong_kind, "Rule instance %u has no usable value of \"Position\"",
                    OM_ask_object_tag(instance));
    // Checked before creation, so a NaN or infinite coordinate leaves no point behind.
    if (!Math::AllFinite(position.data(), 3))
        ERROR_raise(__FILE__, __LINE__, kInvalidInput, "Rule instance %u: position is not finite",
                    OM_ask_object_tag(instance));

    tag_t made = NULL_TAG;
    // The point goes into the rule instance's part, which is not taken from the link.
    ES_create_point_in_part(PART_ask_part_of_object(OM_ask_object_tag(instance)), position.data(), &made);
    auto* point = OM::TagToPointer<POINT>(made);

    // The instance's values of the displayable entity's attributes.
    int count = 0;
    int *tokens = nullptr, *kinds = nullptr;
    // The qualified call asks for the base class's list, whatever POINT itself defines.
    point->RM_displayable_entity::ask_kbe_attributes(&count, &tokens, &kinds);
    for (int i = 0; i < count; ++i) {
        bool owned = false;
        IM::InstanceValue* rule = KLINK_ask_value_of_rule(instance, tokens[i], &owned);
        // An attribute without a rule value keeps what the new point already has.
        if (!rule) continue;
        point->set_kbe_attribute_value(tokens[i], rule);
        // Only values reported as temporary are deleted here.
        if (owned) OM_delete_object(rule);
    }
    SM_free(tokens);
    SM_free(kinds);
    return point;
}

void POINT_ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    KLINK_ask_attributes(&g_pointTable, count, tokens, kinds);
}

// On a write `value` is the source; on a read it is filled in.
int POINT_kbe_attribute_value(OM::Object* point, int token, IM::InstanceValue* value, bool write, bool* handled) {
    return write ? KLINK_set_attribute_value(&g_pointTable, point, token, value, handled)
                 : KLINK_ask_attribute_value(&g_pointTable, point, token, value, handled);
}

void POINT_install_klink_services() { KLINK_set_family_services(KLINK_pointClassId, &kPointLinkServices); }
