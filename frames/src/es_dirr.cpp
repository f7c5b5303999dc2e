// The direction services the families below the directions call (core/es_dirr.h,
// core/es_dirr_csys.h).
#include "core/es_dirr.h"

#include "core/es_dirr_csys.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"

bool ES_is_direction(tag_t tag) { return DIRR_is_dirr(tag); }

Orvo::Math::Vector3 ES_ask_direction_vector(tag_t direction) { return DIRR_ask_direction(direction); }
Orvo::Math::Point3 ES_ask_direction_point(tag_t direction) { return DIRR_ask_point(direction); }

tag_t ES_create_axis_of_conic(tag_t part, SO_update_option_t option, tag_t conic, bool flip) {
    return DIRR_create_axis_of_conic(part, option, conic, flip);
}

bool ES_flip_direction(tag_t direction) { return DIRR_flip_direction(direction); }

tag_t ES_create_direction_from_csys(tag_t part, SO_update_option_t option, tag_t csys, int axis) {
    return DIRR_create_from_csys(part, option, csys, axis);
}

void ES_define_direction_from_csys(tag_t direction, tag_t csys, int axis) {
    Orvo::SO_parms* parms = SO_ask_parms(direction);
    if (parms && parms->GetClassId() == Orvo::DIRR_from_csys_parmsClassId) {
        auto* fromCsys = static_cast<Orvo::DIRR_from_csys_parms*>(parms);
        if (fromCsys->GetCsys() != csys) fromCsys->SetCsys(csys);
        if (fromCsys->GetAxis() != axis) fromCsys->SetAxis(axis);
        return;
    }
    Orvo::DIRR_from_csys_parms* made = Orvo::DIRR_from_csys_parmsFactory::Create();
    made->SetCsys(csys);
    made->SetAxis(axis);
    SO_set_parms(direction, made);
}
