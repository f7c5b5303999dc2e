// Conic services of the entity layer: a conic's class reconciled with its subtype
// and stored kind, the condemned ellipse, and the conic test of objects.
#include "core/es_conic.h"

#include "bedrock/error.h"
#include "curves/ELLIPSE.h"
#include "curves/HYPERBOLA.h"
#include "curves/PARABOLA.h"
#include "curves/conic_services.h"
#include "docu/rm.h"
#include "instances/occ.h"
#include "planar/sket.h"

namespace {

constexpr int kEllipse = 2;
constexpr int kParabola = 3;
constexpr int kHyperbola = 4;
// RM_change_entity_class keeps the entity's subtype with this.
constexpr int kKeepSubtype = -1;

// Relies on the three kinds being consecutive, 2 to 4. A stored kind of 0, the value when there is
// no record, falls outside.
bool IsConicKind(int kind) { return kind >= kEllipse && kind <= kHyperbola; }

}  // namespace

// A valid subtype wins and the stored kind is brought into line with it: subtype 3 with stored 2
// ends with 3 stored. Only when the subtype is no conic kind does the stored kind decide, and then
// the class changes instead.
void ES_fix_conic_subtype(tag_t conic) {
    const int subtype = RM_ask_entity_subtype(conic);
    int stored = 0;
    const bool hasKind = rm503(conic, CONIC_INT_RECORD) > 0;
    if (hasKind) rm422(conic, CONIC_INT_RECORD, 1, &stored);
    if (IsConicKind(subtype)) {
        if (subtype == stored) return;
        // An existing record has its first entry overwritten; without one, a record of one integer
        // is added.
        if (hasKind)
            rm432(conic, CONIC_INT_RECORD, 1, subtype);
        else
            rm202(conic, CONIC_INT_RECORD, 1, &subtype);
        return;
    }
    int classId = 0;
    switch (stored) {
    case kEllipse: classId = Orvo::ELLIPSEClassId; break;
    case kParabola: classId = Orvo::PARABOLAClassId; break;
    case kHyperbola: classId = Orvo::HYPERBOLAClassId; break;
    default: ERROR_internal(__FILE__, __LINE__, "Invalid conic subtype");
    }
    RM_change_entity_class(conic, classId, kKeepSubtype);
}

void ES_create_ellipse_condemned(const double data[13], tag_t matrix, tag_t* ellipse) {
    const int subtype = kEllipse;
    es060c(&subtype, data, &matrix, ellipse);
}

// A null tag raises an internal error rather than answering false. An occurrence is judged by its
// prototype.
bool ES_is_object_conic(tag_t object) {
    if (object == NULL_TAG) ERROR_internal(__FILE__, __LINE__, "Object not supplied");
    return SKET_is_object_conic(OCC_is_entity_occurrence(object) ? OCC_ask_prototype_of_occ(object) : object);
}
