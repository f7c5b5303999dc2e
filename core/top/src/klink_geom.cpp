// The rule-language links of the library's geometry and their registration by
// rule-language class name at start-up.
#include "core/klink_geom.h"

#include "core/KLINK_geom.h"
#include "curves/ARC.h"
#include "curves/WireFrame_Line.h"
#include "curves/arc_services.h"
#include "curves/line_services.h"
#include "frames/csystem.h"

namespace Orvo {

void KLINK_line::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    LINE_ask_kbe_attributes(count, tokens, kinds);
}

OM::Object* KLINK_line::create_zw_object() { return LINE_create_line_for_klink(this); }

void KLINK_arc::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    ARC_ask_kbe_attributes(count, tokens, kinds);
}

OM::Object* KLINK_arc::create_zw_object() { return ARC_create_arc_for_klink(this); }

void KLINK_csystem::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    CSYSTEM_ask_kbe_attributes(count, tokens, kinds);
}

OM::Object* KLINK_csystem::create_zw_object() { return TAG_ask_pointer_of_tag(CSYSTEM_create_csys_for_klink(this)); }

}  // namespace Orvo

void KLINK_geom_init() {
    // The rule-language classes of the families built so far; the others (points,
    // conics, B-curves, components) join when theirs are.
    const char* const modelling[] = {"solid_modeling|drafting"};
    KLINK_register_class("zw_line", Orvo::KLINK_lineClassId, 1, modelling);
    KLINK_register_class("zw_arc", Orvo::KLINK_arcClassId, 1, modelling);
    KLINK_register_class("zw_csystem", Orvo::KLINK_csystemClassId, 1, modelling);
}
