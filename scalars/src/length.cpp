// Length and radius scalars: creators, queries, evaluations, update permission,
// defining data, save-as, reassociation and the copy.
#include "docu/so_parent_load.h"
#include "scalars/length.h"

#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "calculus/evaluator.h"
#include "calculus/fitting.h"
#include "core/caegeom_utility.h"
#include "core/entity_types.h"
#include "core/interpart.h"
#include "core/shared_curve_evaluation.h"
#include "core/undoable.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "instances/occ.h"
#include "numera/vector.h"
#include "scalars/SCALAR.h"
#include "scalars/distance.h"
#include "scalars/scalar.h"
#include "timeline/cmcp.h"
#include "tvkernel/tvkernel.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"
#include "measure_internal.h"
#include "scalar_internal.h"

using namespace Orvo;
using Scalars::EntityTypeOf;
using Scalars::HasTypeAndSubtype;
using Scalars::PasteFailed;

namespace {

// Analysis-application edges and solid faces, by entity type and subtype.
constexpr int kApplicationEdgeType = 31, kApplicationEdgeSubtype = 10;
constexpr int kSolidType = 70, kFaceSubtype = 2;
// The fitting version the lengths of a set are computed under.
constexpr int kSetLengthFitVersion = 90;

// Callers must expect null here: the setter raises on it, and the ask functions answer the null
// tag.
SCALAR_length_curve_parms* CurveParmsOf(tag_t scalar) {
    return OM::ObjectIfOfClass<SCALAR_length_curve_parms>(SO_ask_parms(scalar));
}

// Does not return, so the code after a failed check can rely on its values without an else branch.
[[noreturn]] void CannotMeasure(const char* what, tag_t curve) {
    ERROR_exception(__FILE__, __LINE__, SCALAR_ERR_NO_LENGTH, "Cannot compute %s of curve %u", what, curve);
}

// The length of a curve in its own part's units.
double CurveLength(tag_t curve) {
    // An application edge is measured by the CAE geometry utility and never reaches the shared
    // curve evaluation, so it has to be picked out first.
    if (HasTypeAndSubtype(curve, kApplicationEdgeType, kApplicationEdgeSubtype)) {
        double length = 0.0;
        // A non-zero code and a NaN or infinite length are refused alike, which keeps such a value
        // out of a scalar or a total.
        if (CAEGEOM_UTILITY_edge_ask_length(curve, &length) != 0 || !std::isfinite(length))
            CannotMeasure("length", curve);
        return length;
    }
    const std::shared_ptr<Core::CurveEvaluation> evaluation = Core::SharedCurveEvaluation(curve);
    // The -1.0 stands for a curve without an evaluation, so that the one check below refuses it
    // together with a bad length.
    const double length = evaluation ? evaluation->Length() : -1.0;
    // Written as a negated comparison because every comparison with NaN is false: NaN fails here
    // just as -1.0 does. A length of exactly 0.0 passes.
    if (!(length >= 0.0) || !std::isfinite(length)) CannotMeasure("length", curve);
    return length;
}

// The radius of an arc (the distance of its middle point from its centre), of a
// face (the first radius its face data report: a cylinder's, a cone's, a
// sphere's, a torus's major one), or of an analysis-application edge; raises for
// anything else, for a face whose surface has no radius (its data report none),
// and for an application edge or face whose data cannot be had.
double Radius(tag_t curve) {
    if (HasTypeAndSubtype(curve, kApplicationEdgeType, kApplicationEdgeSubtype)) {
        int type = 0;
        double point[3], direction[3], radius = 0.0, other = 0.0;
        // The call fills in the type, point, direction and second radius as well; only the first
        // radius is used, and the type is not looked at.
        if (CAEGEOM_UTILITY_edge_ask_type(curve, &type, point, direction, &radius, &other) != 0 ||
            !std::isfinite(radius))
            CannotMeasure("radius", curve);
        return radius;
    }
    if (HasTypeAndSubtype(curve, kSolidType, kFaceSubtype)) {
        int type = 0, sense = 0;
        double point[3], direction[3], box[6], radius = 0.0, second = 0.0;
        // A radius of 0.0 counts as none, so the test is strictly greater than zero, and its
        // negated form refuses NaN too.
        if (TX_face_ask_data(curve, &type, point, direction, box, &radius, &second, &sense) != 0 ||
            !(radius > 0.0) || !std::isfinite(radius))
            CannotMeasure("radius", curve);
        return radius;
    }
    const std::shared_ptr<Core::CurveEvaluation> evaluation = Core::SharedCurveEvaluation(curve);
    EVC_arc_s arc;
    // The order matters: the null test guards the two calls that use the evaluator, and the arc
    // data are asked for only once the curve is known to be an arc.
    if (!evaluation || EVC_ask_curve_type(evaluation->Evaluator()) != EVC_arc ||
        EVC_ask_arc_data(evaluation->Evaluator(), &arc) != 0)
        CannotMeasure("radius", curve);
    const double* limits = evaluation->Limits();
    double middle[3];
    // The middle point lies at the mean of the two parameter limits: limits of 0 and 3 give 1.5.
    // The buffer has room for one point of three coordinates and nothing more, so the second
    // argument has to stay 0.
    if (EVC_evaluate(evaluation->Evaluator(), 0, (limits[0] + limits[1]) * 0.5, middle) != 0)
        CannotMeasure("radius", curve);
    // Of the arc data only the centre is used; the radius comes from the evaluated point. A centre
    // at the origin and a middle point at (3, 4, 0) give 5.
    return Math::Distance(middle, arc.centre);
}

// Called before an undoable step begins, so that refused input has changed nothing.
void RefuseUnless(bool ok) {
    if (!ok) ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_INVALID_INPUT, "Invalid input for a curve measurement");
}

// Makes both the single-curve length and the radius scalar; they differ only in the class id. That
// class must be SCALAR_length_curve_parms or derive from it, since the new definition is cast to
// it without a check.
tag_t CreateCurveMeasure(tag_t part, SO_update_option_t option, int classId, tag_t curve, tag_t transform,
                         bool loadParents = true) {
    // The curve is required, while the transform may be the null tag, which means the curve is
    // measured without one. Any other tag has to be a transform.
    RefuseUnless(Core::RefIsSet(curve) && (transform == NULL_TAG || XFORM_is_xform(transform)));
    return Core::RunUndoable([&] {
        const tag_t made = SCALAR__create(part, classId);
        auto* parms = static_cast<SCALAR_length_curve_parms*>(SO_ask_parms(made));
        // The flag is touched only when the caller passes false; otherwise the definition keeps
        // the setting it was made with.
        if (!loadParents) SetIpParentCMLoadRequired(parms, false);
        parms->SetCurve(curve);
        parms->SetXform(transform);
        // A radius is a length too, so both kinds get the same dimensionality.
        SCALAR__set_dimensionality(made, SCALAR_dim_length);
        // Comes last, so that whatever the update evaluates finds the curve, the transform and the
        // dimensionality in place.
        SO_update_called_from_create(made, option);
        return made;
    });
}

}  // namespace

namespace Orvo {

// The length is taken in the units of the curve's own part and then converted to those of the
// scalar's part: 50.8 from a millimetre part becomes 2.0 in a part of inches. The transform plays
// no part in the value. A curve that cannot be measured raises instead of answering a failed
// status, and an unset curve is kept away by can_so_update.
SO_evaluate_status_t SCALAR_length_curve_parms::evaluate_scalar_parms(SO_update_mode_t, double, double* result) {
    const tag_t curve = GetCurve();
    *result = Scalars::LengthInUnitsOf(AskOwnerTag(), curve, CurveLength(curve));
    return SO_evaluate_ok;
}

// The definition has a single slot, the curve paired with its transform. The final true lets the
// deletion of the transform itself be handled as well as that of the curve.
bool SCALAR_length_curve_parms::delete_so_link(tag_t parent) {
    return Scalars::DeleteMeasuredLink(this, parent, {{&curveAttId, &xformAttId}}, true);
}

// Holds the update back while the curve is unset, the owning feature is suppressed, or the
// transform or its assembly context is not fully loaded. The base class is asked only when none of
// these applies.
bool SCALAR_length_curve_parms::can_so_update(OM::Set* const blocking, OM::Set* const pending) {
    if (!Core::RefIsSet(GetCurve()) || Scalars::OwningFeatureSuppressed(AskOwnerTag())) return false;
    const tag_t xform = GetXform();
    // The loaded test has to come first, so that the assembly context is asked only of a loaded
    // transform. No transform at all is no obstacle.
    if (xform != NULL_TAG && (!TAG_ask_tag_loaded(xform) || !XFORM_assy_context_is_fully_loaded(xform))) return false;
    return SCALAR_parms::can_so_update(blocking, pending);
}

// Answers one curve and one transform in parallel arrays, the transform being the null tag when
// there is none. The arrays are allocated here and pass to the caller, who frees them with
// SM_free.
int SCALAR_length_curve_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    *parents = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    *xforms = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    (*parents)[0] = GetCurve();
    (*xforms)[0] = GetXform();
    return 1;
}

// The base result is kept in a variable and tested last, so that both detections run whatever
// either one answers. Both work on the same arrays and count.
bool SCALAR_length_curve_parms::detect_save_as(tag_t** parents, tag_t** xforms, int* count) {
    const bool base = SCALAR_parms::detect_save_as(parents, xforms, count);
    return IP_detect_save_as(GetCurve(), GetXform(), count, xforms, parents) || base;
}

// When the scalar itself is the referrer, the transform alone decides. For any other referrer the
// curve's position among the parents is needed, so the list is searched and the first match
// answers. An unset curve matches nothing and gives false.
bool SCALAR_length_curve_parms::can_reference_be_reassociated(OM::Object* referrer, int index, bool, tag_t candidate) {
    if (referrer == AskOwner()) return IP_can_be_reassociated(GetXform(), candidate);
    std::vector<tag_t> parents;
    ask_parents(parents);
    for (std::size_t i = 0; i < parents.size(); ++i)
        if (parents[i] == GetCurve() && Core::RefIsSet(GetCurve()))
            return IP_can_be_reassociated(static_cast<int>(i), GetXform(), candidate, index);
    return false;
}

// Copies the definition without its transform, then gives the copy a new one if its curve is not
// directly readable in the target's part. Answers 0 on success, otherwise the result of
// PasteFailed.
int SCALAR_length_curve_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    // The source keeps its transform on every way out.
    struct SetAside {
        SCALAR_length_curve_parms* parms;
        tag_t xform;
        ~SetAside() { parms->SetXform(xform); }
    } aside{this, GetXform()};
    // The base copy must see a definition without a transform, as the old one belongs to the
    // source's placement. The destructor above puts it back into the source.
    SetXform(NULL_TAG);
    OM_tag_map* map = CMCP_ask_copy_map(closure);
    const tag_t curve = GetCurve();
    // A missing map, an unset curve and a curve absent from the map all end as the null tag and
    // are reported as one failure, a missing curve.
    const tag_t mapped = map && Core::RefIsSet(curve) ? OM_lookup_in_tag_map(map, curve) : NULL_TAG;
    if (mapped == NULL_TAG) return PasteFailed(source, target, SCALAR_PASTE_CURVE_MISSING, SCALAR_PASTE_FAILED);
    const bool occurrence = OCC_is_occurrence(mapped);
    // While the base copy runs, the map leads from the curve to the prototype instead of the
    // occurrence. The entry is put back before the code is tested, so that a failing code also
    // leaves the map as it was.
    if (occurrence) OM_insert_into_tag_map(map, curve, OCC_ask_prototype_of_occ(mapped));
    const int code = SCALAR_parms::copy(source, closure, target);
    if (occurrence) OM_insert_into_tag_map(map, curve, mapped);
    if (code != 0) return PasteFailed(source, target, SCALAR_PASTE_CURVE_BASE_COPY_FAILED, code);
    auto* made = static_cast<SCALAR_length_curve_parms*>(SO_ask_parms(target));
    made->SetXform(NULL_TAG);
    // A curve of another part (or not loaded) is measured through a transform
    // from the work occurrence to it: an occurrence of the pasted curve in the
    // target's part stands in for a curve pasted as itself.
    const tag_t targetPart = PART_ask_part_of_object(target);
    tag_t c = mapped;
    const tag_t m = occurrence ? OCC_ask_prototype_of_occ(c) : c;
    // A loaded curve in the target's own part can be read directly, so the copy needs no transform
    // and the curve set by the base copy stays.
    if (TAG_ask_tag_loaded(m) && PART_ask_part_of_object(m) == targetPart) return 0;
    if (!occurrence) {
        // The first occurrence found is taken when there are several. When there is none, c stays
        // the plain curve.
        const std::vector<tag_t> inTarget = OCC_ask_occs_of_entity_in_part(c, targetPart);
        if (!inTarget.empty()) c = inTarget.front();
    }
    // The definition refers to the prototype, while the transform is built from the occurrence,
    // which is what carries the placement. The two must not be exchanged.
    made->SetCurve(m);
    made->SetXform(Scalars::TransformFromWorkOccurrence(c));
    return 0;
}

// The incoming value is stored first, so an unset curve answers a failed status with that value
// kept. A curve that has no radius raises from Radius instead.
SO_evaluate_status_t SCALAR_arc_radius_parms::evaluate_scalar_parms(SO_update_mode_t, double value, double* result) {
    *result = value;
    const tag_t curve = GetCurve();
    if (!Core::RefIsSet(curve)) return SO_evaluate_failed;
    *result = Scalars::LengthInUnitsOf(AskOwnerTag(), curve, Radius(curve));
    return SO_evaluate_ok;
}

// Evaluates with a starting value of 0.0, so an unset curve gives 0.0 together with the failed
// status.
SO_evaluate_status_t SCALAR_arc_radius_parms::EvalParmsOnly(double* value) {
    return evaluate_scalar_parms(SO_update_mode_normal, 0.0, value);
}

}  // namespace Orvo

tag_t SCALAR_create_length_curve(tag_t part, SO_update_option_t option, tag_t curve, tag_t transform) {
    return CreateCurveMeasure(part, option, SCALAR_length_curve_parmsClassId, curve, transform);
}

tag_t SCALAR_create_arc_radius(tag_t part, SO_update_option_t option, tag_t curve, tag_t transform, bool loadParents) {
    return CreateCurveMeasure(part, option, SCALAR_arc_radius_parmsClassId, curve, transform, loadParents);
}

// Changes the existing definition in place, where the radius setter builds a new scalar and moves
// its definition over.
void SCALAR_length_set_definition(tag_t scalar, SO_update_option_t option, tag_t curve, tag_t transform) {
    Scalars::ScalarOrRaise(scalar);
    SCALAR_length_curve_parms* parms = CurveParmsOf(scalar);
    if (!parms)
        ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_WRONG_CLASS, "Scalar %u has no curve length definition", scalar);
    RefuseUnless(Core::RefIsSet(curve) && (transform == NULL_TAG || XFORM_is_xform(transform)));
    Core::RunUndoable([&] {
        const tag_t former = parms->GetXform();
        // Must be worked out before the new transform is set. Passing the former transform again
        // keeps it, even if it is condemned.
        const bool doomed = Scalars::Condemned(former) && former != transform;
        parms->SetCurve(curve);
        parms->SetXform(transform);
        // Logged only after the definition has let go of the transform, so that the scalar no
        // longer refers to what is to be deleted.
        if (doomed) UPDATE_log_entity_to_delete(former);
        SO_update_called_from_replace(scalar, option);
        IP_log_for_change(scalar);
        IP_log_definition_set(scalar);
        return 0;
    });
}

// The former transform is read before the replacement, while the old definition is still in place.
// The new curve and transform are checked by the creator that runs inside ReplaceDefinition.
void SCALAR_arc_radius_set_definition(tag_t scalar, SO_update_option_t option, tag_t curve, tag_t transform) {
    const auto* old = static_cast<SCALAR_length_curve_parms*>(
        Scalars::DefinitionOrRaise(scalar, SCALAR_arc_radius_parmsClassId));
    const tag_t former = old->GetXform();
    std::vector<tag_t> doomed;
    if (Scalars::Condemned(former) && former != transform) doomed.push_back(former);
    Scalars::ReplaceDefinition(scalar, option, doomed, [&](tag_t part) {
        return SCALAR_create_arc_radius(part, option, curve, transform, true);
    });
}

// A null output pointer is caught only when the checking level is above 0, so callers must always
// pass a valid one.
void SCALAR_length_ask_object(tag_t scalar, tag_t* curve) {
    if (MACH__checking_level > 0 && !curve) ERROR_assertion_failed(__FILE__, __LINE__, "object != NULL");
    const SCALAR_length_curve_parms* parms = CurveParmsOf(scalar);
    *curve = parms ? parms->GetCurve() : NULL_TAG;
}

void SCALAR_length_ask_xform(tag_t scalar, tag_t* transform) {
    if (MACH__checking_level > 0 && !transform) ERROR_assertion_failed(__FILE__, __LINE__, "xform != NULL");
    const SCALAR_length_curve_parms* parms = CurveParmsOf(scalar);
    *transform = parms ? parms->GetXform() : NULL_TAG;
}

// The curve output is required, but the transform output may be null when the caller does not want
// it.
void SCALAR_arc_radius_ask_objects(tag_t scalar, tag_t* curve, tag_t* transform) {
    SCALAR_length_ask_object(scalar, curve);
    if (transform) SCALAR_length_ask_xform(scalar, transform);
}

// ---- Total length -------------------------------------------------------------------------

namespace Orvo {

// Adds up the lengths of the set's curves, passing over unset and sleeping ones; with nothing left
// to measure the total is 0.0. The result is 0.0 until the whole sum is done, so a curve that
// raises leaves no partial total behind.
SO_evaluate_status_t SCALAR_length_parms::evaluate_scalar_parms(SO_update_mode_t, double, double* result) {
    *result = 0.0;
    tag_t* curves = nullptr;
    tag_t* transforms = nullptr;
    const int n = ask_extract_defining_data(&curves, &transforms);
    const tag_t owner = AskOwnerTag();
    double total = 0.0;
    // The arrays are freed on every way out, a curve that cannot be measured included.
    struct Free {
        tag_t*& a;
        tag_t*& b;
        ~Free() {
            SM_free(a);
            SM_free(b);
        }
    } release{curves, transforms};
    for (int i = 0; i < n; ++i) {
        const tag_t c = curves[i];
        // Only entities have a sleep state to ask for, hence the entity test before it.
        if (!Core::RefIsSet(c) || (RM_is_entity(c) && RM_ask_sleep_state(c))) continue;
        // Each length of a set is computed under fitting version 90.
        BSRF_crvfit_version_scope version;
        version.set(kSetLengthFitVersion);
        // Each length is converted before it is added, because the curves may lie in parts of
        // different units: 1 from a part of inches and 10 from a millimetre part make 35.4 in a
        // millimetre scalar.
        total += Scalars::LengthInUnitsOf(owner, c, CurveLength(c));
    }
    *result = total;
    return SO_evaluate_ok;
}

SO_evaluate_status_t SCALAR_length_parms::EvalParmsOnly(double* value) {
    return evaluate_scalar_parms(SO_update_mode_normal, 0.0, value);
}

// Neither the sets nor the base class are consulted: the evaluation itself passes over curves that
// are unset or asleep.
bool SCALAR_length_parms::can_so_update(OM::Set* const, OM::Set* const) { return true; }

}  // namespace Orvo

// A count of 0 is accepted, and the curve array may then be null. A negative count, or a positive
// one without curves, is refused before anything is made.
tag_t SCALAR_create_length(tag_t part, SO_update_option_t option, int count, const tag_t curves[],
                           const tag_t transforms[]) {
    RefuseUnless(count >= 0 && (count == 0 || curves));
    return Core::RunUndoable([&] {
        const tag_t made = SCALAR__create(part, SCALAR_length_parmsClassId);
        static_cast<SCALAR_length_parms*>(SO_ask_parms(made))->set_measure_objs(count, curves, transforms);
        SCALAR__set_dimensionality(made, SCALAR_dim_length);
        SO_update_called_from_create(made, option);
        return made;
    });
}

// The transforms to delete are worked out from the old definition before ReplaceDefinition starts,
// since its definition is exchanged there. The count and the curves are checked by the creator it
// calls.
void SCALAR_length_set_definitions(tag_t scalar, SO_update_option_t option, int count, const tag_t curves[],
                                   const tag_t transforms[]) {
    const auto* old = static_cast<MEASURE_obj_parms*>(Scalars::DefinitionOrRaise(scalar, SCALAR_length_parmsClassId));
    Scalars::ReplaceDefinition(
        scalar, option, Scalars::DoomedMeasuredTransforms(old, count, transforms),
        [&](tag_t part) { return SCALAR_create_length(part, option, count, curves, transforms); });
}

// The outputs are emptied first, so a scalar with another definition, or none, gives a count of 0
// and null arrays. Otherwise the caller owns both arrays. The return value is always 0.
int SCALAR_length_ask_objects(tag_t scalar, int* count, tag_t** curves, tag_t** transforms) {
    *count = 0;
    *curves = *transforms = nullptr;
    SO_parms* parms = SO_ask_parms(scalar);
    if (parms && parms->GetClassId() == SCALAR_length_parmsClassId)
        *count = static_cast<SCALAR_length_parms*>(parms)->ask_extract_defining_data(curves, transforms);
    return 0;
}
