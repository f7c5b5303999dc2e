// Points on drafting and annotation objects (see the header).
#include "points/point_annotation.h"

#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "core/es_scalar.h"
#include "core/interpart.h"
#include "core/undoable.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/tol_feat_module.h"
#include "docu/update.h"
#include "notes/annotations.h"
#include "notes/splarc_center.h"
#include "numera/vector.h"
#include "point_internal.h"
#include "points/POINT.h"
#include "points/point.h"
#include "scalars/scalar.h"
#include "sheet/dmv_facets.h"
#include "sheet/section_lines.h"
#include "show/model_views.h"

using namespace Orvo;
using Math::Point3;

namespace {

// Below this squared length a leader line has no direction to place a point on.
constexpr double kLeaderLineLength2 = 1e-20;
// Entity type of splines (B-curves).
constexpr int kSplineType = 9;
// Entry of RM__record_type_codes of the record that marks a facet as valid.
constexpr int kFacetValidityEntry = 22;
// Association validity with which a retained drafting point may go.
constexpr int kRetainedValidity = 2;
// Parent mode of the ancestors of a point (all of them, of every kind).
constexpr int kAllAncestors = 22;

// The parameter of a point: the scalar's value, or the default without scalar.
double ParameterOf(tag_t scalar) {
    // A null scalar is a valid state, not an error: the creators accept it, and the evaluation
    // then uses the default.
    return scalar == NULL_TAG ? POINT_ANNOTATION_DEFAULT_PARAMETER : SCALAR_ask_double(scalar);
}

template <class T>
bool IsLiveOfClass(tag_t tag) {
    // The reference test comes first, so an unset tag is answered with false and is not looked up.
    // An object that is not loaded, or is of another class, also gives false.
    return Core::RefIsSet(tag) && OM::TagIfLoadedOfClass<T>(tag) != nullptr;
}

// The format must hold exactly one conversion, for the tag. Callers rely on the raise to leave
// them, as nothing after a Refuse call handles the bad tag.
void Refuse(const char* format, tag_t tag) { ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT, format, tag); }

// Lets a null tag through, since the parameter then takes its default, and refuses only a set tag
// that is no scalar.
void CheckScalar(tag_t t) {
    if (t != NULL_TAG && !SCALAR_is_scalar(t)) Refuse("Tag %u is not a scalar", t);
}

// A new point of the definition class, its attributes written by `store`, handed
// to the update with the option; nothing is left when any step raises.
template <class Parms, class Store>
tag_t CreatePoint(tag_t part, int classId, SO_update_option_t option, Store store) {
    // The order matters: the definition must exist before the attributes can be stored, and they
    // must be stored before the update, whose evaluation reads them. The caller must pass a class
    // id that matches Parms, because the cast is unchecked.
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, classId);
        store(static_cast<Parms*>(SO_ask_parms(point)));
        SO_update_called_from_create(point, option);
        return point;
    });
}

// Common last step of the evaluations: a NaN or infinite coordinate turns into a failed status,
// and the output position is then left untouched.
SO_evaluate_status_t Write(const double at[3], Point3* position) {
    if (!Math::AllFinite(at, 3)) return SO_evaluate_failed;
    *position = Point3{at[0], at[1], at[2]};
    return SO_evaluate_ok;
}

}  // namespace

namespace Orvo {

// ---- Annotation --------------------------------------------------------------------------

int POINT_on_annotation_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    // The scalar is no transform: the annotation goes alone.
    return points::OneDefiningEntity(GetAnnotation(), parents, xforms);
}

// With a live annotation whose association validity is not 0, the update is not pruned, whatever
// the reason. In the other cases the base class decides.
bool POINT_on_annotation_parms::ask_prune_update(int reason) const {
    const tag_t annotation = GetAnnotation();
    if (IsLiveOfClass<ANN_BASE>(annotation) && ANN_RETAIN_ask_assoc_validity(annotation) != 0) return false;
    return POINT_parms::ask_prune_update(reason);
}

// The annotation itself finds the place from parameter, block and side. A tag that is not loaded
// or is no annotation fails in the same way as a side that does not exist.
SO_evaluate_status_t POINT_on_annotation_parms::evaluate_point_parms(SO_update_mode_t, const Point3&,
                                                                     Point3* position) {
    const tag_t annotation = GetAnnotation();
    const ANNOT_annotation* a = OM::TagIfLoadedOfClass<ANNOT_annotation>(annotation);
    double at[3];
    if (!a || !a->AskPoint(ParameterOf(GetT()), GetBlock(), GetSide(), at))
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: annotation %u has no side %d of block %d",
                             AskOwnerTag(), annotation, GetSide(), GetBlock());
    return Write(at, position);
}

// Runs the plain annotation evaluation first and then lets the tolerancing root of the
// annotation's part adjust the result.
SO_evaluate_status_t POINT_attach_fcf_parms::evaluate_point_parms(SO_update_mode_t mode, const Point3& current,
                                                                  Point3* position) {
    const SO_evaluate_status_t status = POINT_on_annotation_parms::evaluate_point_parms(mode, current, position);
    const tag_t annotation = GetAnnotation();
    // This test follows the base evaluation, so a wrong class raises even when the base has
    // already reported a failure.
    if (!IsLiveOfClass<Annot::BaseDimension>(annotation))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT,
                    "Invalid object associativity in class POINT_attach_fcf_parms");
    // Without a tolerancing application the point stays where the annotation puts
    // it; a point the annotation could not place is not moved either.
    TolFeat::ModuleRoot* root = PART_ask_tol_feat_module_root(PART_ask_part_of_object(annotation));
    // The adjustment works on a local copy. If it produces a coordinate that is not finite, the
    // status becomes failed, while the position keeps the value from the base evaluation.
    if (root && status == SO_evaluate_ok) {
        double at[3] = {position->x, position->y, position->z};
        root->AdjustFcfAttachment(annotation, at);
        if (Write(at, position) != SO_evaluate_ok) return SO_evaluate_failed;
    }
    return status;
}

// ---- Facet of a drawing member view ------------------------------------------------------

SO_evaluate_status_t POINT_on_dmv_facet_parms::evaluate_point_parms(SO_update_mode_t, const Point3&, Point3* position) {
    // The facet is kept in the attribute that other definitions use for their annotation. The
    // validity record is looked up only after the tag has proved to be an entity.
    const tag_t facet = GetAnnotation();
    if (!Core::RefIsSet(facet) || !RM_is_entity(facet) || rm503(facet, RM__record_type_codes[kFacetValidityEntry]) <= 0)
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: facet %u is no longer valid", AskOwnerTag(),
                             facet);
    // The nine values are three rows of three: X at 0, Y at 3 and Z at 6. The two conversions
    // below are inverse to each other only while these rows are perpendicular unit vectors.
    double m[9];
    ES_ask_matrix_values_of_entity(facet, m);
    double c[3];
    GetCoords(c);
    // Rows X, Y, Z of the facet's frame: into the frame by dot products, back by
    // the sum of the rows weighted by the coordinates.
    const double local[3] = {Math::Dot(m, c), Math::Dot(m + 3, c), Math::Dot(m + 6, c)};
    double closest[3];
    // The stored coordinates are the starting position for the search. They are only read here, so
    // each evaluation starts from the same place and not from the last result.
    if (!DMV_ask_closest_point_on_dmv_facet(facet, local, closest))
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: facet %u has no closest point", AskOwnerTag(),
                             facet);
    double at[3];
    // With rows (0,1,0), (-1,0,0) and (0,0,1), the coordinates (2,3,4) become the local (3,-2,4).
    // If that is also the closest point, the sum gives 3*(0,1,0) - 2*(-1,0,0) + 4*(0,0,1) =
    // (2,3,4) again.
    for (int i = 0; i < 3; ++i) at[i] = closest[0] * m[i] + closest[1] * m[3 + i] + closest[2] * m[6 + i];
    return Write(at, position);
}

// ---- Leader ------------------------------------------------------------------------------

bool POINT_on_leader_parms::ask_prune_update(int) const { return false; }

// Handles two kinds of object: a leader, where the point is interpolated on one of its lines, and
// an annotation with leaders, which finds the point itself. Leader is tried first; an object of
// neither kind raises instead of failing quietly.
SO_evaluate_status_t POINT_on_leader_parms::evaluate_point_parms(SO_update_mode_t, const Point3&, Point3* position) {
    const tag_t object = GetObject();
    const double t = ParameterOf(GetT());
    double at[3];
    if (const LEADER* leader = OM::TagIfLoadedOfClass<LEADER>(object)) {
        double s[3], e[3];
        if (!leader->AskLine(GetLeaderLineIndex(), s, e))
            return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: leader %u has no line %d", AskOwnerTag(),
                                 object, GetLeaderLineIndex());
        const double d[3] = {e[0] - s[0], e[1] - s[1], e[2] - s[2]};
        // The limit is on the squared length, so 1e-20 stands for a length of 1e-10. The negated
        // test also refuses a line with NaN ends.
        if (!(Math::Dot(d, d) > kLeaderLineLength2))
            return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: line %d of leader %u has no length",
                                 AskOwnerTag(), GetLeaderLineIndex(), object);
        // Linear from start to end: with s = (0,0,0), e = (8,4,0) and t = 0.25 the point is
        // (2,1,0). The parameter is not clamped, so a value outside 0 to 1 lands on the extension
        // of the line.
        for (int i = 0; i < 3; ++i) at[i] = s[i] + t * d[i];
        return Write(at, position);
    }
    if (const ANNOT_annotation* annotation = OM::TagIfLoadedOfClass<ANNOT_annotation>(object)) {
        // Asked separately so that the trace can tell an annotation without leaders from one where
        // only the line or leader index is wrong.
        if (!annotation->HasLeaders())
            return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: annotation %u has no leaders", AskOwnerTag(),
                                 object);
        if (!annotation->AskLeaderPoint(t, GetLeaderLineIndex(), GetNthLeader(), at))
            return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: annotation %u has no line %d of leader %d",
                                 AskOwnerTag(), object, GetLeaderLineIndex(), GetNthLeader());
        return Write(at, position);
    }
    ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT,
                "Annotation Reference for this SO is of an incorrect type");
}

// ---- Dimension ---------------------------------------------------------------------------

int POINT_on_dimextline_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    return points::OneDefiningEntity(GetDimension(), parents, xforms);
}

// Interpolates between the two ends of the extension line with the parameter unclamped. Ends that
// coincide are no error: the difference is 0 and the point falls on the first end.
SO_evaluate_status_t POINT_on_dimextline_parms::evaluate_point_parms(SO_update_mode_t, const Point3&,
                                                                     Point3* position) {
    double a[3], b[3];
    if (!Annot::Dimension::DimAskExtensionLineEndPoints(GetDimension(), GetDimensionLineIndex(), a, b))
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: dimension %u has no extension line %d",
                             AskOwnerTag(), GetDimension(), GetDimensionLineIndex());
    const double t = ParameterOf(GetT());
    double at[3];
    for (int i = 0; i < 3; ++i) at[i] = a[i] + t * (b[i] - a[i]);
    return Write(at, position);
}

int PointOnDimArrowParms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    return points::OneDefiningEntity(GetDimension(), parents, xforms);
}

// The stored attribute is a char, which may be signed. An index of 200 may then read back as -56,
// and the cast to unsigned char restores 200 before the lookup.
SO_evaluate_status_t PointOnDimArrowParms::evaluate_point_parms(SO_update_mode_t, const Point3&, Point3* position) {
    // The sequence number is an unsigned byte.
    const int sequence = static_cast<unsigned char>(GetDimLineIndex());
    double at[3];
    if (!ANN_ARROW_ask_arrow_location_from_sequence(GetDimension(), sequence, at))
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: dimension %u has no arrow %d", AskOwnerTag(),
                             GetDimension(), sequence);
    return Write(at, position);
}

// ---- Datum target ------------------------------------------------------------------------

SO_evaluate_status_t POINT_on_datum_target_parms::evaluate_point_parms(SO_update_mode_t, const Point3&,
                                                                       Point3* position) {
    // The tolerancing root comes from the part of the point, not from that of the feature. It may
    // be null, and the test below covers that together with an unset feature.
    const tag_t feature = GetFeature();
    TolFeat::ModuleRoot* root = PART_ask_tol_feat_module_root(PART_ask_part_of_object(AskOwnerTag()));
    double at[3];
    // A datum target without position leaves the point where it was, and says so.
    if (!root || !Core::RefIsSet(feature) || !root->AskDatumTargetPosition(feature, at))
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: datum target %u has no position", AskOwnerTag(),
                             feature);
    return Write(at, position);
}

// ---- Drafting spline-arc -----------------------------------------------------------------

int PointOnDraftingSplarcCurveParms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    return points::OneDefiningEntity(GetSplarcCurve(), parents, xforms);
}

// The centre depends on the view as well as on the curve, so both stored tags go into the query.
// Here 0 means success.
SO_evaluate_status_t PointOnDraftingSplarcCurveParms::evaluate_point_parms(SO_update_mode_t, const Point3&,
                                                                           Point3* position) {
    double at[3];
    if (ANN_SPLARC_ask_center_of_splarc(GetSplarcCurve(), GetView(), at) != 0)
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: spline-arc %u has no centre", AskOwnerTag(),
                             GetSplarcCurve());
    return Write(at, position);
}

// ---- Conversion of a drafting point -----------------------------------------------------

SO_evaluate_status_t POINT_drf_conversion_parms::evaluate_point_parms(SO_update_mode_t mode, const Point3&,
                                                                      Point3* position) {
    const tag_t drafting = GetDraftingPoint();
    // The first evaluation skips the association test, so a point can be created on a drafting
    // point that is not associated. Later updates fail for such a point.
    if (mode != SO_update_mode_initial && ANN_RETAIN_ask_assoc_validity(drafting) != 0)
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: drafting point %u is not associated",
                             AskOwnerTag(), drafting);
    double values[6];
    if (ANN_DRFPT_ask_data(drafting, values, false) != 0)
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: %u is no drafting point", AskOwnerTag(),
                             drafting);
    // The values are added in pairs three apart: (10,20,0) followed by (1,-2,0) gives (11,18,0).
    const double at[3] = {values[0] + values[3], values[1] + values[4], values[2] + values[5]};
    return Write(at, position);
}

// An unset drafting point makes this false, and one in another part makes it true whatever the
// flag. Only within the same part does the flag matter: it extends the question to the drafting
// point's own definition.
bool POINT_drf_conversion_parms::is_ip_so(bool flag) {
    const tag_t drafting = GetDraftingPoint();
    if (!Core::InputIsSet(drafting)) return false;
    if (!IP_are_objects_in_same_part(drafting, AskOwnerTag())) return true;
    return flag && SO_is_so(drafting) && SO_is_an_ip_so(drafting, false);
}

void POINT_drf_conversion_parms::ask_drafting_point(tag_t* drafting_point) const {
    *drafting_point = GetDraftingPoint();
}

// Both conditions must hold: the drafting point is retained, and its validity is exactly the one
// value that lets it go. Deletion of the reference and destruction of this definition share this
// rule, so a change here affects both.
bool POINT_drf_conversion_parms::AllowsDraftingPointDeletion() const {
    const tag_t drafting = GetDraftingPoint();
    return ANN_RETAIN_is_object_retained(drafting) && ANN_RETAIN_ask_assoc_validity(drafting) == kRetainedValidity;
}

void POINT_drf_conversion_parms::implement_allow_delete(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                                        OM::MethodicObject*, bool* allow) {
    // Only this definition's own reference to its drafting point is judged. The flag is only ever
    // lowered, so a refusal made elsewhere is not overturned.
    if (referrer == this && attribute == drafting_pointAttId && !AllowsDraftingPointDeletion()) *allow = false;
}

void POINT_drf_conversion_parms::implement_destroy() {
    // The drafting point goes with the model point by the same rule as its own
    // deletion: an associated drafting point stays in its drawing.
    const tag_t drafting = GetDraftingPoint();
    // The tag is tested first because the reference may be unset by now. The drafting point is
    // only logged for deletion here, not deleted on the spot.
    if (Core::InputIsSet(drafting) && AllowsDraftingPointDeletion()) UPDATE_log_entity_to_delete(drafting);
}

}  // namespace Orvo

// ---- Creators and queries ----------------------------------------------------------------

tag_t POINT_create_on_annotation(tag_t part, SO_update_option_t option, tag_t annotation, tag_t t, int side, int block,
                                 bool frame) {
    // The class is checked before anything is created. Side and block are not checked here; if the
    // annotation has no such side, the evaluation reports it.
    if (!IsLiveOfClass<ANNOT_annotation>(annotation)) Refuse("Tag %u is not an annotation", annotation);
    CheckScalar(t);
    // The frame variant differs in its evaluation, which adds the tolerancing adjustment. It is
    // filled through the plain annotation type, so its class must stay derived from that one.
    const int classId = frame ? POINT_attach_fcf_parmsClassId : POINT_on_annotation_parmsClassId;
    return CreatePoint<POINT_on_annotation_parms>(part, classId, option, [&](POINT_on_annotation_parms* parms) {
        parms->SetAnnotation(annotation);
        parms->SetT(t);
        parms->SetSide(side);
        parms->SetBlock(block);
    });
}

void POINT_on_annotation_parms_ask_attributes(const POINT_on_annotation_parms* definition, tag_t* annotation, tag_t* t,
                                              int* side, int* block) {
    *annotation = definition->GetAnnotation();
    *t = definition->GetT();
    *side = definition->GetSide();
    *block = definition->GetBlock();
}

tag_t POINT_create_on_leader(tag_t part, SO_update_option_t option, tag_t object, tag_t t, int leader_line_index,
                             int nth_leader) {
    // The same two classes that the evaluation can handle, so a wrong object is refused at
    // creation and not at the first update.
    if (!IsLiveOfClass<LEADER>(object) && !IsLiveOfClass<ANNOT_annotation>(object))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT,
                    "Annotation Reference for this SO is of an incorrect type");
    CheckScalar(t);
    // The line and leader indices are stored as given. For a leader object the evaluation uses
    // only the line index; for an annotation it uses both.
    return CreatePoint<POINT_on_leader_parms>(part, POINT_on_leader_parmsClassId, option,
                                              [&](POINT_on_leader_parms* parms) {
                                                  parms->SetObject(object);
                                                  parms->SetT(t);
                                                  parms->SetLeaderLineIndex(leader_line_index);
                                                  parms->SetNthLeader(nth_leader);
                                              });
}

tag_t POINT_create_on_dimextline(tag_t part, SO_update_option_t option, tag_t dimension, tag_t t, int line_index) {
    // The stored line index is not checked against the dimension here; the evaluation fails when
    // no such extension line exists.
    if (!IsLiveOfClass<Annot::BaseDimension>(dimension)) Refuse("Tag %u is not a dimension", dimension);
    CheckScalar(t);
    return CreatePoint<POINT_on_dimextline_parms>(part, POINT_on_dimextline_parmsClassId, option,
                                                  [&](POINT_on_dimextline_parms* parms) {
                                                      parms->SetDimension(dimension);
                                                      parms->SetT(t);
                                                      parms->SetDimensionLineIndex(line_index);
                                                  });
}

tag_t PointCreateOnDimArrowParms(tag_t part, SO_update_option_t option, tag_t dimension, int index) {
    if (!IsLiveOfClass<Annot::BaseDimension>(dimension)) Refuse("Tag %u is not a dimension", dimension);
    // The range is tested before the narrowing below. Without it, 256 would be stored as 0 and the
    // point would silently sit on another arrow.
    if (index < 0 || index > 255)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT, "Arrow sequence number %d is not a byte", index);
    return CreatePoint<PointOnDimArrowParms>(part, PointOnDimArrowParmsClassId, option,
                                             [&](PointOnDimArrowParms* parms) {
                                                 parms->SetDimension(dimension);
                                                 // Values from 128 to 255 may become negative in the
                                                 // char; the evaluation undoes this by reading it as
                                                 // unsigned.
                                                 parms->SetDimLineIndex(static_cast<char>(index));
                                             });
}

tag_t POINT_create_on_dmv_facet(tag_t part, tag_t facet, const double coords[3]) {
    int type = 0, subtype = 0;
    // Type and subtype are asked only for a set tag that is an entity, and stay 0 otherwise.
    if (Core::RefIsSet(facet) && RM_is_entity(facet)) RM_ask_entity_type_and_subtype(facet, &type, &subtype);
    if (type != DMV_FACET_TYPE || subtype != DMV_FACET_SUBTYPE)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT, "Invalid DMV facet annotation.");
    // Bad coordinates raise before the point exists. They are stored for good and are the input of
    // each later closest-point search.
    POINT_check_coordinates(coords);
    return CreatePoint<POINT_on_dmv_facet_parms>(part, POINT_on_dmv_facet_parmsClassId, SO_update_after_modeling,
                                                 [&](POINT_on_dmv_facet_parms* parms) {
                                                     parms->SetAnnotation(facet);
                                                     parms->SetCoords(coords);
                                                 });
}

tag_t POINT_create_on_datum_target(tag_t part, SO_update_option_t option, tag_t feature) {
    // Only the presence of the feature is tested here. Whether it has a position is found out by
    // the evaluation.
    if (!Core::InputIsSet(feature)) Refuse("Tag %u is not a datum target", feature);
    return CreatePoint<POINT_on_datum_target_parms>(
        part, POINT_on_datum_target_parmsClassId, option,
        [&](POINT_on_datum_target_parms* parms) { parms->SetFeature(feature); });
}

// The tests run from cheap to specific, and the definition is fetched only when the point is known
// to be an SO. An unset tag gives false, not an error.
bool POINT_is_on_datum_target(tag_t point) {
    return Core::RefIsSet(point) && SO_is_so(point) &&
           OM::ObjectIfOfClass<POINT_on_datum_target_parms>(SO_ask_parms(point)) != nullptr;
}

tag_t PointCreateOnDraftingSplarcCurveParms(tag_t part, tag_t curve, tag_t view) {
    // The entity type alone is tested here, so a spline that is no drafting spline-arc passes and
    // shows up only when its centre is asked for.
    if (!Core::RefIsSet(curve) || !RM_is_entity(curve) || RM_ask_entity_type(curve) != kSplineType)
        Refuse("Tag %u is not a drafting spline-arc", curve);
    // The evaluation needs the view to find the centre, so a tag that is no model view is refused
    // with the view module's own error code.
    if (!VIEW_is_model_view(view)) ERROR_raise(__FILE__, __LINE__, VIEW_ERR_NOT_A_VIEW, "Tag %u is not a view", view);
    return CreatePoint<PointOnDraftingSplarcCurveParms>(part, PointOnDraftingSplarcCurveParmsClassId,
                                                        SO_update_after_modeling,
                                                        [&](PointOnDraftingSplarcCurveParms* parms) {
                                                            parms->SetSplarcCurve(curve);
                                                            parms->SetView(view);
                                                        });
}

tag_t POINT_create_conversion_point(tag_t drafting_point) {
    if (!IsLiveOfClass<ANN_DRFPT>(drafting_point)) Refuse("Tag %u is not a drafting point", drafting_point);
    // An out-of-date drafting point is logged for update before the new point that depends on it
    // is created.
    if (SO_is_so(drafting_point) && DUC_is_object_out_of_date(drafting_point))
        UPDATE_log_entity_to_update(drafting_point);
    // The point lives in the drafting point's part.
    const tag_t part = PART_ask_part_of_object(drafting_point);
    const tag_t point = CreatePoint<POINT_drf_conversion_parms>(
        part, POINT_drf_conversion_parmsClassId, SO_update_after_modeling,
        [&](POINT_drf_conversion_parms* parms) { parms->SetDraftingPoint(drafting_point); });
    // The status is dropped on purpose: the conversion point exists by now and is returned
    // whatever this evaluation reports.
    if (SO_is_so(drafting_point)) (void)SO_evaluate(drafting_point);
    return point;
}

// Goes from the annotation to its origin point, then through that point's ancestors to a point
// defined on a section segment, and from that segment's curves to the section line. A step that
// finds nothing ends in a null tag, not in an error.
tag_t POINT_on_sxseg_parms_ask_sxline(tag_t annotation) {
    const ANNOT_annotation* a = OM::TagIfLoadedOfClass<ANNOT_annotation>(annotation);
    ANN_origin_record_s record{};
    // The record is used only if it could be read and its flag is 0; otherwise there is no origin
    // point to follow.
    if (!a || !a->AskOriginRecord(&record) || record.flag != 0) return NULL_TAG;
    const tag_t origin = record.point;
    // Placed relative to geometry: the drafting application's point definition,
    // not registered unless that application is present.
    const int relativeToGeom = OM_lookup_class("Orvo::ANN_ORIGIN_relative_to_geom");
    // The class lookup must be positive before its result is compared below. The SO and class
    // tests protect the call for the definition that follows.
    if (relativeToGeom <= 0 || !Core::RefIsSet(origin) || !SO_is_so(origin) || !OM::TagIsOfClass<POINT>(origin))
        return NULL_TAG;
    // The class id must match exactly, so a class derived from it is not accepted.
    if (SO_ask_parms(origin)->GetClassId() != relativeToGeom) return NULL_TAG;
    for (const tag_t parent : SO_ask_parents(origin, kAllAncestors)) {
        if (!SO_is_so(parent) || !OM::TagIsOfClass<POINT>(parent)) continue;
        const SO_parms* parms = SO_ask_parms(parent);
        // The exact class match is what makes the unchecked cast on the next line valid. Ancestors
        // that are points of another definition are passed over.
        if (parms->GetClassId() != POINT_on_sxseg_parmsClassId) continue;
        const auto* sxseg = static_cast<const POINT_on_sxseg_parms*>(parms);
        // The first curve is tried before the second, and the search ends at the first section
        // line found. With several matching ancestors, their order in the list decides.
        for (const tag_t curve : {sxseg->GetSxsegCurve1(), sxseg->GetSxsegCurve2()})
            if (const tag_t line = SX_ask_sxline_of_sxseg(SX_ask_sxseg_of_curve(curve)); line != NULL_TAG) return line;
    }
    return NULL_TAG;
}
