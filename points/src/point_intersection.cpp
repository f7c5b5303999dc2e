// Intersection points (see the header): their creators, queries, evaluations,
// copies and parent replacement.
#include "points/point_intersection.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "calculus/evaluator.h"
#include "automation/ja_curve_collection_interface.h"
#include "automation/ja_point_collection_interface.h"
#include "calculus/intersect.h"
#include "core/ModlUtils_MultiIntPointData.h"
#include "core/caegeom_utility.h"
#include "core/entity_types.h"
#include "core/es_point.h"
#include "core/undoable.h"
#include "curves/smart_composite.h"
#include "docu/docunav.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docusolid/collector.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "point_internal.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/intersection_data.h"
#include "points/point_face_projection.h"
#include "points/point_on_curve.h"
#include "scriptor/interfaces.h"
#include "show/show.h"
#include "timeline/cmcp.h"

using namespace Orvo;
using Orvo::ModlUtils::MultiIntPointData;
using Orvo::ModlUtils::MultiIntPointDataFactory;

namespace {

// A stored tolerance at or below this is unset: the distance tolerance serves.
constexpr double kUnsetTolerance = 1e-10;
// Refusals of a face collector's entities.
constexpr int kNotAnEntity = 674553;
constexpr int kNoFaces = 671387;
constexpr int kFacesAndDatumPlanes = 674554;
constexpr int kMultipleFaces = 674914;
// Answers of the line-line service em10 that the extension point reads.
constexpr int kLineLineCrossing = 1;
constexpr int kLineLineFailed = 3;
// The empty box a position of the extension point must widen: every lower bound
// above every upper one.
constexpr double kEmptyBoxLow = 1e10;
constexpr double kEmptyBoxHigh = -1e10;
// Paste failures registered for the copies of intersection points.
constexpr int kPasteFailedTwoCurves = 674489;
constexpr int kPasteFailedSurfaceCurve = 674488;
constexpr int kPasteMissingParent = 674455;

template <class Parms>
Parms* DefinitionOf(tag_t point, int classId) {
    if (point == NULL_TAG || !TAG_ask_tag_loaded(point) || !SO_is_so(point)) return nullptr;
    SO_parms* parms = SO_ask_parms(point);
    return parms && OM::IsSubClass(parms->GetClassId(), classId) ? static_cast<Parms*>(parms) : nullptr;
}

bool IsCurve(tag_t tag) {
    if (tag == NULL_TAG || !TAG_ask_tag_loaded(tag) || !RM_is_entity(tag)) return false;
    EVC_scoped_curve evaluator(evcrvu(tag));
    return evaluator.curve != nullptr;
}

bool IsFaceCollector(tag_t tag) { return tag != NULL_TAG && TAG_ask_tag_loaded(tag) && SC_collector_of(tag); }

bool IsFaceOrPlane(tag_t tag) {
    if (tag == NULL_TAG || !TAG_ask_tag_loaded(tag) || !RM_is_entity(tag)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(tag, &type, &subtype);
    return type == DPLANE_TYPE || type == ES_PLANE_TYPE || (type == PX_SOLID_TYPE && subtype == PX_SOLID_FACE);
}

void CheckHelpPoint(tag_t help) {
    if (help != NULL_TAG &&
        (!TAG_ask_tag_loaded(help) || !RM_is_entity(help) || RM_ask_entity_type(help) != ES_POINT_TYPE))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "help point %u is no point", help);
}

// The intersection of one update, shared by the two-curve and surface-curve
// definitions: the tolerance settled, the help point made plain and read, and
// the record computed: a new one at the first evaluation, else the stored one
// again in its place (its solutions' records reused) with its choice carried
// over. Answers the record.
template <class Parms>
MultiIntPointData* Intersect(Parms* parms, SO_update_mode_t mode, tag_t inputCurve, const tag_t* objects, int count,
                             bool extend) {
    // The stored tolerance is settled to the distance tolerance in a first
    // evaluation and whenever it is unset.
    if (mode == SO_update_mode_initial || std::fabs(parms->GetTolerance()) <= kUnsetTolerance)
        parms->SetTolerance(TOLER_ask_distance_tol());
    const bool first = parms->GetHelpPoint1() != NULL_TAG;
    const tag_t help = first ? parms->GetHelpPoint1() : parms->GetHelpPoint2();
    double helpPoint[3] = {0.0, 0.0, 0.0};
    if (help != NULL_TAG) {
        {
            const points::TagClearedForScope cleared(help, [parms, first](tag_t t) {
                if (first)
                    parms->SetHelpPoint1(t);
                else
                    parms->SetHelpPoint2(t);
            });
            DeleteParmsOfInternalSOPoint(help);
        }
        ES_ask_coordinates_of_point(help, helpPoint);
    }
    if (auto* stored = static_cast<MultiIntPointData*>(parms->GetMultiIntPointData())) {
        MultiIntPointData_compute_again(stored, inputCurve, objects, count, helpPoint, parms->GetTolerance(),
                                        parms->GetVectorFlag(), extend);
        return stored;
    }
    MultiIntPointData* made = MultiIntPointDataFactory::CreateMultiIntPointData(inputCurve, objects, count, helpPoint,
                                                                                true, parms->GetTolerance(), false, 1,
                                                                                parms->GetVectorFlag(), extend, true);
    parms->SetMultiIntPointData(made);
    return made;
}

// The record's choice as the position; the help point follows it.
bool Place(MultiIntPointData* record, tag_t help, Math::Point3* position) {
    if (record->GetNumIntersections() < 1) return false;
    double p[3];
    record->GetIntPointCoordinates(p);
    *position = Math::Point3{p[0], p[1], p[2]};
    if (help != NULL_TAG) POINT_set_coordinates(help, *position);
    return true;
}

template <class Parms>
tag_t HelpPointOf(const Parms* parms) {
    return parms->GetHelpPoint1() != NULL_TAG ? parms->GetHelpPoint1() : parms->GetHelpPoint2();
}

// Whether a parent lies in another part than the point being copied (not its
// copy, which a paste may make in another part: the parents of the point's own
// part are copied there with it).
bool Foreign(tag_t object, tag_t point) {
    return object != NULL_TAG && PART_ask_part_of_object(object) != PART_ask_part_of_object(point);
}

// The point error table: 5000 codes from 1705000.
constexpr int kFirstPointError = 1705000;
constexpr int kPointErrorRange = 5000;
const ERROR_table_entry_s kPointErrors[] = {
    {1705000, "An error occured which has an error code of %d, but no associated error message."},
    {1705001, "Intersection point not found, reselect intersection entities "},
    {POINT_ERR_MULTIPLE_HITS, "Multiple intesection points found."},
    {0, nullptr},
};
bool g_pointErrorsRegistered = false;

// A smart composite curve whose update has not run yet: the points on it wait
// (for points of the version gate that asks).
bool IsOutOfDateComposite(tag_t curve) { return IsSmartCompositeCurve(curve) && RM_ask_out_of_date_state(curve); }

// Deletes at once what a failed step of a creation made (nothing for 0 or a
// deleted object).
void DeleteAtOnce(tag_t made) {
    if (OM::Object* object = made != NULL_TAG ? TAG_ask_pointer_of_tag(made) : nullptr)
        UPDATE_delete_objects_immediately(1, &object);
}

// The code of a call of an automation interface: its answer, or the code of
// what it raised.
template <class Call>
int CodeOfCall(Call&& call) {
    try {
        return call();
    } catch (const Error::Exception& e) {
        if (e.IsOutOfMemory()) throw;
        return e.askCode();
    }
}

// The objects a face collector gives the surface-curve point: its entities, each
// a record-manager entity (an occurrence judged by its prototype), all faces of
// one connected chain or a single datum plane.
std::vector<tag_t> CollectorObjects(tag_t collectorTag) {
    const SC_collector* collector = SC_collector_of(collectorTag);
    const std::vector<tag_t> entities = collector ? collector->AskZwEids() : std::vector<tag_t>{};
    int datumPlanes = 0, faces = 0, others = 0;
    for (tag_t entity : entities) {
        const tag_t prototype = entity != NULL_TAG && TAG_ask_tag_loaded(entity) && OCC_is_occurrence(entity)
                                    ? OCC_ask_prototype_of_occ(entity)
                                    : entity;
        if (prototype == NULL_TAG || !TAG_ask_tag_loaded(prototype) || !RM_is_entity(prototype))
            ERROR_raise(__FILE__, __LINE__, kNotAnEntity, "Entity %u is not a RM entity", entity);
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(prototype, &type, &subtype);
        if (type == DPLANE_TYPE)
            ++datumPlanes;
        else if (type == PX_SOLID_TYPE && subtype == PX_SOLID_FACE)
            ++faces;
        else
            ++others;
    }
    if (entities.empty()) ERROR_raise(__FILE__, __LINE__, kNoFaces, "No faces found for intersection");
    if (others > 0)
        ERROR_raise(__FILE__, __LINE__, kNotAnEntity, "%d collector entities do not belong to face or datum plane",
                    others);
    if (datumPlanes > 0 && faces > 0)
        ERROR_raise(__FILE__, __LINE__, kFacesAndDatumPlanes,
                    "Collector contains mixture of faces and datum plane which is not allowed.");
    if (datumPlanes > 1 || (faces > 1 && collector->AskConnectedFaceChains() > 1))
        ERROR_raise(__FILE__, __LINE__, kMultipleFaces, "%s contains multiple faces",
                    OM_ask_debug_object_name_of_tag(collectorTag));
    return entities;
}

}  // namespace

bool ComputeIntersectionPoint(tag_t, tag_t inputCurve, const tag_t* objects, int count, const double helpPoint[3],
                              bool evaluate, double tolerance, bool useTolerance, int method, bool reverse,
                              double point[3]) {
    MultiIntPointData* record = MultiIntPointDataFactory::CreateMultiIntPointData(
        inputCurve, objects, count, helpPoint, evaluate, tolerance, useTolerance, method, reverse, false, false);
    bool found = false;
    try {
        found = record->GetNumIntersections() > 0;
        if (found) record->GetIntPointCoordinates(point);
    } catch (...) {
        OM_delete_object(record);
        throw;
    }
    OM_delete_object(record);
    return found;
}

void POINT_SEL__init_error_table() {
    if (g_pointErrorsRegistered) return;
    ERROR_register_decoder_fn(kFirstPointError, kPointErrorRange, ERROR_decode_in_table, kPointErrors);
    g_pointErrorsRegistered = true;
}

namespace Orvo {

SO_evaluate_status_t POINT_two_curves_parms::evaluate_point_parms(SO_update_mode_t mode, const Math::Point3&,
                                                                  Math::Point3* position) {
    const tag_t curve1 = GetCurve1(), curve2 = GetCurve2();
    if (SO_is_qv8_version_set(AskOwnerTag()) && (IsOutOfDateComposite(curve1) || IsOutOfDateComposite(curve2)))
        return SO_evaluate_failed;
    MultiIntPointData* record = Intersect(this, mode, curve2, &curve1, 1, false);
    if (!Place(record, HelpPointOf(this), position))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_CANNOT_INTERSECT, "Cannot intersect curves %u and %u", curve1,
                    curve2);
    return SO_evaluate_ok;
}

// Two lines whose record finds no crossing ask the line-line service. A
// definition of the current form (the creator marks it) takes its answer only
// when it is a crossing, and when asked, one that the displayed part's box can
// hold. One of the older form takes any answer but a failure: the closest
// approach of lines that miss becomes the point.
SO_evaluate_status_t PointTwoCurvesExtensionParms::evaluate_point_parms(SO_update_mode_t mode, const Math::Point3&,
                                                                        Math::Point3* position) {
    const tag_t curve1 = GetCurve1(), curve2 = GetCurve2();
    MultiIntPointData* record = Intersect(this, mode, curve2, &curve1, 1, SO_is_qv8_version_set(AskOwnerTag()));
    if (Place(record, HelpPointOf(this), position)) return SO_evaluate_ok;
    if (MultiIntPointData_are_lines(curve1, curve2)) {
        EVC_scoped_curve a(evcrvu(curve1)), b(evcrvu(curve2));
        double help[3], p[3], t[2];
        record->GetIntPointCoordinates(help);
        const int status = a.curve && b.curve ? em10(a.curve, b.curve, help, p, t) : kLineLineFailed;
        bool accepted = status != kLineLineFailed;
        if (IsStatusSet(SO_PARMS_STATUS_CURRENT_FORM)) {
            accepted = status == kLineLineCrossing;
            if (accepted && IsStatusSet(SO_PARMS_STATUS_CHECK_DISPLAY_BOX)) {
                BOX3_s box{kEmptyBoxLow, kEmptyBoxHigh, kEmptyBoxLow, kEmptyBoxHigh, kEmptyBoxLow, kEmptyBoxHigh};
                accepted = BOX3_expand_in_displayed_part(&box, p);
            }
        }
        if (accepted) {
            *position = Math::Point3{p[0], p[1], p[2]};
            return SO_evaluate_ok;
        }
    }
    ERROR_raise(__FILE__, __LINE__, POINT_ERR_CANNOT_INTERSECT, "Cannot intersect curves %u and %u", curve1, curve2);
}

// With a face collector its entities are the objects, checked each update (the
// collector may have changed since); otherwise the face alone.
SO_evaluate_status_t POINT_surface_curve_parms::evaluate_point_parms(SO_update_mode_t mode, const Math::Point3&,
                                                                     Math::Point3* position) {
    const tag_t face = GetFace(), curve = GetCurve(), collector = GetFaceCollector();
    if (SO_is_qv8_version_set(AskOwnerTag())) {
        if (IsOutOfDateComposite(curve)) return SO_evaluate_failed;
        if (collector != NULL_TAG && !(SC_collector_of(collector) && SC_collector_of(collector)->HasMembers()))
            return SO_evaluate_failed;
    }
    std::vector<tag_t> objects;
    if (collector != NULL_TAG)
        objects = CollectorObjects(collector);
    else if (face != NULL_TAG)
        objects.push_back(face);
    MultiIntPointData* record = Intersect(this, mode, curve, objects.data(), static_cast<int>(objects.size()), false);
    if (!Place(record, HelpPointOf(this), position))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_CANNOT_INTERSECT, "Cannot intersect face %u and curve %u", face,
                    curve);
    return SO_evaluate_ok;
}

// Two objects at most: the curves (or a smart composite curve's section) and,
// for the surface-curve point, the face or its collector first.
void AddToNavigator(OM::Object* navigator, std::initializer_list<OM::Object*> objects) {
    for (OM::Object* object : objects)
        if (object) DOCUNAV_add_objects_to_folder(navigator, nullptr, 1, &object);
}

void POINT_two_curves_parms::implement_get_navigator_substructure(OM::Object* navigator) {
    AddToNavigator(navigator,
                   {points::NavigatorObjectOfCurve(GetCurve1()), points::NavigatorObjectOfCurve(GetCurve2())});
}

void POINT_surface_curve_parms::implement_get_navigator_substructure(OM::Object* navigator) {
    const tag_t face = GetFace() != NULL_TAG ? GetFace() : GetFaceCollector();
    AddToNavigator(navigator, {face != NULL_TAG ? TAG_ask_pointer_of_tag(face) : nullptr,
                               points::NavigatorObjectOfCurve(GetCurve())});
}

// The user picked the curves (and the face or its collector); the help points
// and the objects of the intersection record are the definition's own business.
std::vector<tag_t> POINT_two_curves_parms::AskSoUiParents() const {
    std::vector<tag_t> parents;
    for (tag_t curve : {GetCurve1(), GetCurve2()})
        if (curve != NULL_TAG && std::find(parents.begin(), parents.end(), curve) == parents.end())
            parents.push_back(curve);
    return parents;
}

std::vector<tag_t> POINT_surface_curve_parms::AskSoUiParents() const {
    std::vector<tag_t> parents;
    for (tag_t parent : {GetFace(), GetFaceCollector(), GetCurve()})
        if (parent != NULL_TAG) parents.push_back(parent);
    return parents;
}

bool POINT_two_curves_parms::CanMakeDumbDuringUpdate() const {
    return points::IsDumbCondemnedWithoutRecord(GetCurve1()) || points::IsDumbCondemnedWithoutRecord(GetCurve2());
}

bool POINT_surface_curve_parms::CanMakeDumbDuringUpdate() const {
    const SC_collector* collector = GetFaceCollector() != NULL_TAG ? SC_collector_of(GetFaceCollector()) : nullptr;
    if (collector && collector->AreAllParentsDeleted()) return true;
    return points::IsDumbCondemnedWithoutRecord(GetCurve());
}

void POINT_two_curves_parms::ParmsPostLoad() {
    if (HasSection1()) RemoveSection1Att();
    if (HasSection2()) RemoveSection2Att();
    if (auto* record = static_cast<MultiIntPointData*>(GetMultiIntPointData())) record->RemoveIntersectingObjectAtt();
}

void POINT_two_curves_parms::cascade_post_load() {
    POINT_parms::cascade_post_load();
    ParmsPostLoad();
}

void POINT_surface_curve_parms::ParmsPostLoad() {
    if (HasSection()) RemoveSectionAtt();
    if (auto* record = static_cast<MultiIntPointData*>(GetMultiIntPointData())) record->RemoveIntersectingObjectAtt();
}

void POINT_surface_curve_parms::cascade_post_load() {
    POINT_parms::cascade_post_load();
    ParmsPostLoad();
}

// The modelling reference to the parent goes. The definition lets go of its face
// collector itself, and of a face of a collector whose objects are not all gone.
bool POINT_surface_curve_parms::delete_so_link(tag_t parent) {
    const tag_t collector = GetFaceCollector();
    SO_delete_modeling_ref(AskOwnerTag(), parent);
    if (collector == NULL_TAG) return POINT_parms::delete_so_link(parent);
    if (parent == collector) return true;
    const SC_collector* c = SC_collector_of(collector);
    return c && !c->AreAllParentsDeleted();
}

int POINT_two_curves_parms::replace_parents(const OM_tag_map* map) {
    const tag_t oldCurve = GetCurve2();
    const tag_t newCurve = map ? OM_lookup_in_tag_map(map, oldCurve) : NULL_TAG;
    const int code = POINT_parms::replace_parents(map);
    if (code != 0) return code;
    if (newCurve != NULL_TAG && points::RunsAgainst(oldCurve, newCurve)) SetVectorFlag(!GetVectorFlag());
    return 0;
}

int POINT_surface_curve_parms::replace_parents(const OM_tag_map* map) {
    const tag_t oldCurve = GetCurve();
    const tag_t newCurve = map ? OM_lookup_in_tag_map(map, oldCurve) : NULL_TAG;
    const int code = POINT_parms::replace_parents(map);
    if (code != 0) return code;
    if (newCurve != NULL_TAG && points::RunsAgainst(oldCurve, newCurve)) SetVectorFlag(!GetVectorFlag());
    return 0;
}

// Curves of another part (unless the paste allows references into other parts)
// and help points of another part keep the source's tags; every other parent
// must have been copied.
int POINT_two_curves_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    const bool interpart = closure && CMCP_ask_allow_interpart(closure);
    tag_t tags[4] = {GetCurve1(), GetCurve2(), GetHelpPoint1(), GetHelpPoint2()};
    bool cleared[4];
    for (int i = 0; i < 4; ++i) cleared[i] = Foreign(tags[i], source) && (i >= 2 || !interpart);
    auto set = [](POINT_two_curves_parms* p, const tag_t t[4]) {
        p->SetCurve1(t[0]);
        p->SetCurve2(t[1]);
        p->SetHelpPoint1(t[2]);
        p->SetHelpPoint2(t[3]);
    };
    tag_t during[4];
    for (int i = 0; i < 4; ++i) during[i] = cleared[i] ? NULL_TAG : tags[i];
    set(this, during);
    int code = 0;
    try {
        code = POINT_parms::copy(source, closure, target);
    } catch (...) {
        set(this, tags);
        throw;
    }
    set(this, tags);
    if (code != 0) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, kPasteFailedTwoCurves);
        return code;
    }
    const OM_tag_map* map = closure ? CMCP_ask_copy_map(closure) : nullptr;
    tag_t copies[4];
    for (int i = 0; i < 4; ++i) {
        copies[i] = cleared[i] || tags[i] == NULL_TAG ? tags[i] : (map ? OM_lookup_in_tag_map(map, tags[i]) : NULL_TAG);
        if (copies[i] == NULL_TAG && (i < 2 || tags[i] != NULL_TAG)) {
            CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, kPasteMissingParent);
            return POINT_ERR_COPY;
        }
    }
    auto* made = static_cast<POINT_two_curves_parms*>(SO_ask_parms(target));
    set(made, copies);
    if (!cleared[1] && points::RunsAgainst(tags[1], copies[1])) made->SetVectorFlag(!GetVectorFlag());
    return 0;
}

// Only the curve is looked after: a face or help point left without a copy
// keeps whatever the base copy gave it.
int POINT_surface_curve_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    const tag_t curve = GetCurve();
    const bool cleared = Foreign(curve, source) && !(closure && CMCP_ask_allow_interpart(closure));
    if (cleared) SetCurve(NULL_TAG);
    int code = 0;
    try {
        code = POINT_parms::copy(source, closure, target);
    } catch (...) {
        if (cleared) SetCurve(curve);
        throw;
    }
    if (cleared) SetCurve(curve);
    if (code != 0) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, kPasteFailedSurfaceCurve);
        return code;
    }
    auto* made = static_cast<POINT_surface_curve_parms*>(SO_ask_parms(target));
    if (cleared) {
        made->SetCurve(curve);
        return 0;
    }
    const OM_tag_map* map = closure ? CMCP_ask_copy_map(closure) : nullptr;
    const tag_t copied = map ? OM_lookup_in_tag_map(map, curve) : NULL_TAG;
    if (copied != NULL_TAG && points::RunsAgainst(curve, copied)) made->SetVectorFlag(!GetVectorFlag());
    return 0;
}

}  // namespace Orvo

namespace {

tag_t CreateTwoCurves(tag_t part, SO_update_option_t option, int classId, tag_t curve1, tag_t curve2, tag_t help1,
                      tag_t help2, int statusBits = 0) {
    if (!IsCurve(curve1) || !IsCurve(curve2))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%u or %u is no curve", curve1, curve2);
    CheckHelpPoint(help1);
    CheckHelpPoint(help2);
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, classId);
        auto* parms = static_cast<POINT_two_curves_parms*>(SO_ask_parms(point));
        parms->SetCurve1(curve1);
        parms->SetCurve2(curve2);
        parms->SetHelpPoint1(help1);
        parms->SetHelpPoint2(help2);
        if (statusBits != 0) parms->SetStatusBits(statusBits, true);
        SO_update_called_from_create(point, option);
        return point;
    });
}

}  // namespace

tag_t POINT_create_two_curves(tag_t part, SO_update_option_t option, tag_t curve1, tag_t curve2, tag_t help1,
                              tag_t help2) {
    if (curve1 == curve2) ERROR_internal(__FILE__, __LINE__, "Curve %u used for both curves", curve1);
    const tag_t curves[2] = {curve1, curve2};
    if (CAEGEOM_UTILITY_has_cae_input(curves, 2))
        return CAEGEOM_UTILITY_point_create_two_curves(part, option, curve1, curve2, help1, help2);
    return CreateTwoCurves(part, option, POINT_two_curves_parmsClassId, curve1, curve2, help1, help2);
}

bool POINT_is_two_curves(tag_t point) {
    return DefinitionOf<POINT_two_curves_parms>(point, POINT_two_curves_parmsClassId) != nullptr;
}

void POINT_ask_two_curves(tag_t point, tag_t* curve1, tag_t* curve2) {
    tag_t help1, help2;
    POINT_ask_two_curves_geometry(point, curve1, curve2, &help1, &help2);
}

void POINT_ask_two_curves_geometry(tag_t point, tag_t* curve1, tag_t* curve2, tag_t* help1, tag_t* help2) {
    *curve1 = *curve2 = *help1 = *help2 = NULL_TAG;
    if (auto* p = DefinitionOf<POINT_two_curves_parms>(point, POINT_two_curves_parmsClassId)) {
        *curve1 = p->GetCurve1();
        *curve2 = p->GetCurve2();
        *help1 = p->GetHelpPoint1();
        *help2 = p->GetHelpPoint2();
    }
}

// Every failure, whatever its kind, gives 0 and leaves nothing behind.
tag_t PointCreateTwoCurvesExtension(tag_t part, SO_update_option_t option, tag_t curve1, tag_t curve2, tag_t help1,
                                    tag_t help2) {
    if (curve1 == curve2) ERROR_internal(__FILE__, __LINE__, "Curve %u used for both curves", curve1);
    try {
        return CreateTwoCurves(part, option, PointTwoCurvesExtensionParmsClassId, curve1, curve2, help1, help2,
                               SO_PARMS_STATUS_CURRENT_FORM);
    } catch (const Error::Exception& e) {
        RDEBUG_REFUSAL(__func__, "no point (%d)", e.askCode());
        return NULL_TAG;
    }
}

void PointAskTwoCurvesExtension(tag_t point, tag_t* curve1, tag_t* curve2, tag_t* help1, tag_t* help2) {
    *curve1 = *curve2 = *help1 = *help2 = NULL_TAG;
    if (PointIsTwoCurvesExtension(point)) POINT_ask_two_curves_geometry(point, curve1, curve2, help1, help2);
}

bool PointIsTwoCurvesExtension(tag_t point) {
    return DefinitionOf<PointTwoCurvesExtensionParms>(point, PointTwoCurvesExtensionParmsClassId) != nullptr;
}

tag_t POINT_create_surface_curve(tag_t part, SO_update_option_t option, tag_t face, tag_t curve, tag_t help1,
                                 tag_t help2) {
    const tag_t inputs[2] = {face, curve};
    if (CAEGEOM_UTILITY_has_cae_input(inputs, 2))
        return CAEGEOM_UTILITY_point_create_surface_curve(part, option, face, curve, help1, help2);
    const bool collector = IsFaceCollector(face);
    if (!(collector || IsFaceOrPlane(face)) || !IsCurve(curve))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT,
                    "%u is no face, plane, datum plane or face collector, or %u no curve", face, curve);
    CheckHelpPoint(help1);
    CheckHelpPoint(help2);
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, POINT_surface_curve_parmsClassId);
        auto* parms = static_cast<POINT_surface_curve_parms*>(SO_ask_parms(point));
        if (collector) {
            parms->SetFaceCollector(face);
            if (option != SO_update_within_modeling) {
                SC_collector* c = SC_collector_of(face);
                c->SetNonModelingOwner(true);
                c->RediscoverModelingParents();
            }
        } else {
            parms->SetFace(face);
        }
        parms->SetCurve(curve);
        parms->SetHelpPoint1(help1);
        parms->SetHelpPoint2(help2);
        SO_update_called_from_create(point, option);
        return point;
    });
}

bool POINT_is_surface_curve(tag_t point) {
    return DefinitionOf<POINT_surface_curve_parms>(point, POINT_surface_curve_parmsClassId) != nullptr;
}

void POINT_ask_surface_curve(tag_t point, tag_t* face, tag_t* curve) {
    *face = *curve = NULL_TAG;
    if (auto* p = DefinitionOf<POINT_surface_curve_parms>(point, POINT_surface_curve_parmsClassId)) {
        *face = p->GetFace();
        *curve = p->GetCurve();
    }
}

void POINT_ask_surface_curve_geometry(tag_t point, tag_t* face, tag_t* curve, tag_t* help1, tag_t* help2) {
    *face = *curve = *help1 = *help2 = NULL_TAG;
    if (auto* p = DefinitionOf<POINT_surface_curve_parms>(point, POINT_surface_curve_parmsClassId)) {
        *face = p->GetFace() != NULL_TAG ? p->GetFace() : p->GetFaceCollector();
        *curve = p->GetCurve();
        *help1 = p->GetHelpPoint1();
        *help2 = p->GetHelpPoint2();
    }
}

int POINT_create_at_intersection_between_faces_and_curves(tag_t part, SO_update_option_t option, tag_t faces,
                                                          tag_t section, tag_t help1, tag_t help2, double tolerance,
                                                          tag_t* point) {
    *point = NULL_TAG;
    const auto update = static_cast<JA_SMART_OBJECT_update_option>(option);
    auto* curves = static_cast<SCRIPTOR::CurveCollection_Interface*>(
        SCRIPTOR::ClassInitializer::GetUnjournalledInterface("CurveCollection"));
    auto* points = static_cast<SCRIPTOR::PointCollection_Interface*>(
        SCRIPTOR::ClassInitializer::GetUnjournalledInterface("PointCollection"));
    if (!curves || !points) ERROR_internal(__FILE__, __LINE__, "The curve and point collections are not registered");
    tag_t curve = NULL_TAG;
    if (const int code = CodeOfCall(
            [&] { return curves->CreateSmartCompositeCurve(part, section, update, tolerance, &curve); })) {
        DeleteAtOnce(curve);
        return code;
    }
    tag_t made = NULL_TAG;
    if (const int code = CodeOfCall([&] {
            return points->CreatePointIntersectSurfaceCurve(part, faces, curve, help1, help2, update, &made);
        })) {
        // Nothing refers to the curve made for the point: it goes with it.
        DeleteAtOnce(made);
        DeleteAtOnce(curve);
        return code;
    }
    *point = made;
    return 0;
}
