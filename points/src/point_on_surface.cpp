// Queries of points defined on a face.
#include "docu/so.h"
#include "points/POINT.h"
#include "points/point_on_surface.h"

using namespace Orvo;

namespace {

SO_parms* Definition(tag_t point) { return point != NULL_TAG && SO_is_so(point) ? SO_ask_parms(point) : nullptr; }

bool Is(const SO_parms* parms, int classId) { return parms && OM::IsSubClass(parms->GetClassId(), classId); }

}  // namespace

bool POINT_is_on_surface(tag_t point) {
    const SO_parms* parms = Definition(point);
    return Is(parms, POINT_on_surface_parmsClassId) || Is(parms, POINT_on_surf_parmsClassId);
}

void POINT_ask_surface_parms(tag_t point, tag_t* face, tag_t* u, tag_t* v) {
    *face = *u = *v = NULL_TAG;
    SO_parms* parms = Definition(point);
    if (Is(parms, POINT_on_surface_parmsClassId)) {
        const auto* d = static_cast<const POINT_on_surface_parms*>(parms);
        *face = d->GetFace();
        *u = d->GetU();
        *v = d->GetV();
    } else if (Is(parms, POINT_on_surf_parmsClassId)) {
        const auto* d = static_cast<const POINT_on_surf_parms*>(parms);
        *face = d->GetFace();
        *u = d->GetUvElem(0);
        *v = d->GetUvElem(1);
    }
}
