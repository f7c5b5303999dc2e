// The point definition base: the update contract that every point definition
// shares (evaluate, compare with the stored position within the length tolerance,
// write only a real change), the family's default operations and the display
// marker; the point's locator role; the analysis application's point; and the
// initialisers of the generated factories of the point schema.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/es_apattr.h"
#include "core/es_point.h"
#include "core/interpart.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/so_listener.h"
#include "curves/WireFrame_SmartCompositeCurveParms.h"
#include "curves/smart_composite.h"
#include "docutools/solid.h"
#include "instances/light_weight_occ.h"
#include "instances/occ.h"
#include "timeline/frec.h"
#include "numera/tol.h"
#include "points/POINT.h"
#include "points/point.h"
#include "point_internal.h"

using namespace Orvo;

namespace {

bool IsMarker(int marker) { return marker >= POINT_MARKER_FIRST && marker <= POINT_MARKER_LAST; }

// Whether the object is a lightweight occurrence of either kind.
bool IsLightweight(tag_t tag) {
    const OM::Object* object = tag != NULL_TAG ? TAG_ask_pointer_of_tag(tag) : nullptr;
    if (!object) return false;
    const int classId = object->GetClassId();
    return OM::IsSubClass(classId, OCC_light_weight_occ::ThisClassId) ||
           OM::IsSubClass(classId, OCC_shadow_light_weight_occ::ThisClassId);
}

}  // namespace

namespace Orvo {

// ---- POINT_parms -------------------------------------------------------------------------

SO_update_status_t POINT_parms::update_so(SO_update_mode_t mode) {
    // The definition's top object is its point (checked when checking).
    auto* owner = static_cast<POINT*>(OM_ask_top_object(this));
    if (MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, owner, POINTClassId);
    tag_t point = OM_ask_object_tag(owner);
    int parentStatus = SO_ask_parent_status(point);
    // The owner is a point entity itself, never an occurrence: its coordinates as stored.
    const double* stored = owner->CoordsInPlace();
    const Math::Point3 current{stored[0], stored[1], stored[2]};
    Math::Point3 position = current;
    // Only a definition that can follow a delta of its parents has an evaluation
    // for it; the others fail in that case.
    SO_evaluate_status_t status = (parentStatus & (SO_PARENT_DELTA_MOVE | SO_PARENT_DELTA_EDIT))
                                      ? evaluate_point_delta(mode, current, &position)
                                      : evaluate_point_parms(mode, current, &position);
    if (status == SO_evaluate_failed) return SO_update_failed;
    if (status != SO_evaluate_ok)
        ERROR_internal(__FILE__, __LINE__, "Unexpected evaluate status %d encountered for point %u",
                       static_cast<int>(status), point);
    if (mode != SO_update_mode_initial) {
        double d2 = 0.0;
        for (int i = 0; i < 3; ++i) {
            double d = position.data()[i] - current.data()[i];
            d2 += d * d;
        }
        double tol = EQ_ask_length_tolerance();
        if (d2 <= tol * tol) return SO_update_unchanged;
    }
    points::SetCoordinates(owner, position);
    return SO_update_changed;
}

bool POINT_parms::can_so_update(OM::Set* const blocking, OM::Set* const pending) {
    bool answer = SO_parms::can_so_update(blocking, pending);
    // The stored interpart flag (SO_is_an_ip_so without the check of the parents),
    // read from the point in hand: the permission is asked for every point updated.
    auto* owner = static_cast<SO*>(OM_ask_top_object(this));
    if (owner->m_interpart) answer = IP_can_ip_so_update(OM_ask_object_tag(owner), NULL_TAG, answer);
    return answer;
}

bool POINT_parms::ask_prune_update(int reason) const {
    // An update after a change asks this of every point it runs: its answer, no
    // pruning, needs none of the searches below.
    if (reason == 1) return false;
    // Annotations that follow the point belong to libraries of the host that may
    // not be loaded: a class that is not registered has no objects.
    SO* owner = AskOwner();
    for (const char* annotation : {"Orvo::ASSOC_annotation_point", "Orvo::Annot::BaseAssociativity"}) {
        int classId = OM_lookup_class(annotation);
        if (classId > 0 && OM_count_referencing_top_objects(owner, classId) > 0) return false;
    }
    return !IP_logged_for_change(OM_ask_object_tag(owner));
}

int POINT_parms::ask_display_marker() const { return GetPointDisplayMarker(); }

void POINT_parms::set_display_marker(int marker) { SetPointDisplayMarker(marker); }

tag_t POINT_parms::ask_extract_scalar() { return NULL_TAG; }

tag_t POINT_parms::create_direction(SO_update_option_t) { return NULL_TAG; }

SO_evaluate_status_t POINT_parms::evaluate_point_delta(SO_update_mode_t, const Math::Point3&, Math::Point3*) {
    return SO_evaluate_failed;
}

tag_t POINT_parms::ask_part() { return PART_ask_part_of_object(ask_point()); }

tag_t POINT_parms::ask_point() { return AskOwnerTag(); }

// ---- The display-marker point keeps its own marker ----------------------------------------

int POINT_disp_marker_parms::ask_display_marker() const { return GetDisplayMarker(); }

void POINT_disp_marker_parms::set_display_marker(int marker) { SetDisplayMarker(marker); }

// ---- POINT_locator ------------------------------------------------------------------------

void POINT_locator::init_point_locator(tag_t point, OM::Object* owner) {
    // A lightweight occurrence is taken for modification before it is referred to.
    if (IsLightweight(point)) RM_ask_modif_entity(point, 0);
    InitObject(owner);
    SetPoint(point);
}

void POINT_locator::ask_location(double location[3]) { ES_ask_coordinates_of_point(GetPoint(), location); }

bool POINT_locator::are_parents_loaded() {
    tag_t point = GetPoint();
    if (!OCC_is_occurrence(point)) return true;
    OM::Object* prototype = TAG_ask_pointer_of_tag(OCC_ask_prototype_of_occ(point));
    return !(prototype && OM_is_stub(prototype));
}

void POINT_locator::ask_parents(int* count, tag_t** parents) {
    *count = 1;
    *parents = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    (*parents)[0] = GetPoint();
}

void POINT_locator::set_parents(int index, const tag_t* parents) {
    if (index != 0 || !parents || parents[0] == NULL_TAG) return;
    const tag_t replacement = parents[0];
    // Going over to a lightweight occurrence, the point let go of is taken for
    // modification first.
    if (IsLightweight(replacement)) RM_ask_modif_entity(GetPoint(), 0);
    SetPoint(replacement);
}

bool POINT_locator::ask_pending_status() const { return false; }

void POINT_locator::set_pending_status(bool) {}

// ---- CAE_POINT_parms ------------------------------------------------------------------------

SO_evaluate_status_t CAE_POINT_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3& current,
                                                           Math::Point3* position) {
    auto* locator = OM::TagToPointer<ModlUtils::ISoParmLocator>(GetLocator());
    if (locator && locator->are_parents_loaded())
        locator->ask_location(position->data());
    else
        *position = current;
    return SO_evaluate_ok;
}

int CAE_POINT_parms::ask_constr_method() { return GetConstrMethodValue(); }

void CAE_POINT_parms::SetMethod(int method) { SetConstrMethodValue(method); }

// ---- Initialisers of the generated factories ------------------------------------------------

void PointOnEntireSurfaceParms::InitCreate(tag_t point, tag_t face, tag_t u, tag_t v) {
    OM::TagToPointer<POINT>(point)->SetParms(this);
    SetFace(face);
    SetU(u);
    SetV(v);
}

void POINT_quadrant_point_parms::InitNew(tag_t curve, short quadrant) {
    if (curve == NULL_TAG) ERROR_internal(__FILE__, __LINE__, "curve is NULL");
    SetCurve(curve);
    SetQuadrant(quadrant);
}

}  // namespace Orvo

// ---- Display markers --------------------------------------------------------------------------

void POINT_set_display_marker(tag_t point, POINT_marker_t marker) {
    if (!RM_is_entity(point) || RM_ask_entity_type(point) != 2 || !SO_is_so(point))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NO_MARKER, "A display marker cannot be defined for object %u", point);
    if (!IsMarker(marker)) return;
    SO_parms* parms = SO_ask_parms(point);
    if (OM::IsSubClass(parms->GetClassId(), POINT_parmsClassId)) parms->set_display_marker(marker);
}

POINT_marker_t POINT_ask_display_marker(tag_t point) {
    if (OCC_is_occurrence(point)) point = OCC_ask_prototype_of_occ(point);
    if (!RM_is_entity(point) || RM_ask_entity_type(point) != 2)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NO_MARKER, "A display marker cannot be defined for object %u", point);
    POINT_marker_t marker = 1;
    if (SO_is_so(point) && !(SO_ask_parent_status_recursively(point) & (SO_PARENT_DELTA_MOVE | SO_PARENT_DELTA_EDIT))) {
        SO_parms* parms = SO_ask_parms(point);
        if (OM::IsSubClass(parms->GetClassId(), POINT_parmsClassId)) {
            marker = parms->ask_display_marker();
            if (!IsMarker(marker)) marker = 1;
        }
    }
    // A reference point shows with its own marker, whatever its definition holds.
    if (ES_read_bit_state_of_APATTRecord(point, ES_APATTR_REFERENCE_BIT)) marker = POINT_MARKER_REFERENCE;
    return marker;
}

bool points::AskAgainAfterTellingReferrers(tag_t point, tag_t edge, const std::function<bool()>& askAgain) {
    if (!Core::RefIsSet(edge) || !TAG_ask_tag_loaded(edge) || OCC_is_occurrence(edge) || !ES_solid_is_a_edge(edge))
        return false;
    Orvo::ModlUtils::SmartObject::IListener::ForAllReferencingObjects(point);
    return askAgain();
}

bool points::IsDumbCondemnedWithoutRecord(tag_t parent) {
    if (!Core::RefIsSet(parent) || !TAG_ask_tag_loaded(parent) || !RM_is_entity(parent)) return false;
    return RM_ask_got_dumb_state(parent) && RM_ask_condemned_state(parent) && frec_by_eid(parent) == NULL_TAG;
}

Orvo::OM::Object* points::NavigatorObjectOfCurve(tag_t curve) {
    OM::Object* object = Core::RefIsSet(curve) ? TAG_ask_pointer_of_tag(curve) : nullptr;
    if (!object || OM_is_stub(object)) return nullptr;
    if (IsSmartCompositeCurve(curve))
        if (auto* composite = dynamic_cast<WireFrame::SmartCompositeCurveParms*>(SO_ask_parms(curve)))
            if (OM::Object* section = composite->GetSection() != NULL_TAG
                                          ? TAG_ask_pointer_of_tag(composite->GetSection())
                                          : nullptr)
                return section;
    return object;
}
