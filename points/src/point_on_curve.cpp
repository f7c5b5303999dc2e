// The point on a curve: creation, evaluation (location option, reversal, the
// fixed-point shift of closed edges), conversion of values between the location
// options, value setting, expressions, copy and parent replacement, and the
// queries of the family's callers.
#include "points/point_on_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "automation/ja_scalar_collection_interface.h"
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "core/caegeom_utility.h"
#include "core/input_checks.h"
#include "core/interpart.h"
#include "core/shared_curve_evaluation.h"
#include "core/undoable.h"
#include "curves/curve_services.h"
#include "curves/smart_composite.h"
#include "docu/docunav.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "points/POINT.h"
#include "points/fixpnt.h"
#include "points/point_extract.h"
#include "points/point.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"
#include "scriptor/expression_collection.h"
#include "timeline/cmcp.h"
#include "point_internal.h"

using namespace Orvo;

namespace {

// The direction options of the creator: the curve's tangent and its normal.
constexpr int kCurveDirectionTangent = 0;
constexpr int kCurveDirectionNormal = 1;
POINT_curve_direction_creator_t g_curveDirectionCreator = nullptr;

// What the points on one curve share within an update besides the curve's
// evaluation (its evaluator, limits and length, shared with every other reader of
// the curve): whether it may carry the fixed-point shift of a closed edge, and the
// units factor for points of other parts. Kept in the update engine's cache under
// the points' own kind, by the curve: it goes when the update ends or the curve
// changes (logged as changed, re-evaluated, rewritten or deleted), so that points
// evaluated after an edit within the update see the new curve.
struct CurveState {
    std::shared_ptr<Core::CurveEvaluation> curve;
    bool mayCarryShift = false;  // a solid edge, which a fixed-point record may be on
    // Points of the curve's own part take its positions as they are; for points of
    // another part, the units factor of the last such part met.
    OM_rog_t curveGroup = 0;
    OM_rog_t scaledGroup = 0;
    double scale = 1.0;
};

// The cache kind of the points' curve state: this object's address.
const char kPointCurveStateKind = 0;

// The curve's state for the running update (kept for the next point on it), or,
// outside an update, for this call only. Null when the curve cannot be evaluated:
// a solid edge without kernel edge, or a tag without evaluator.
std::shared_ptr<CurveState> CurveStateFor(tag_t curve) {
    if (std::shared_ptr<void> kept = UPDATE_ask_cached_data(curve, &kPointCurveStateKind))
        return std::static_pointer_cast<CurveState>(std::move(kept));
    int type = 0, subtype = 0;
    if (RM_is_entity(curve)) RM_ask_entity_type_and_subtype(curve, &type, &subtype);
    if (type == PX_SOLID_TYPE && es7010_occ(&curve) == 0) return nullptr;
    auto c = std::make_shared<CurveState>();
    c->curve = Core::SharedCurveEvaluation(curve);
    if (!c->curve) return nullptr;
    c->mayCarryShift = FIXPNT_may_carry_record(curve);
    c->curveGroup = OM_ask_root_object_group(TAG_ask_pointer_of_tag(curve));
    UPDATE_cache_data(curve, &kPointCurveStateKind, c);
    return c;
}

// The factor from the curve's part units into those of the point (an object of the
// group): 1 within the curve's own part.
double UnitsScale(CurveState& c, tag_t point, OM_rog_t group) {
    if (group == c.curveGroup) return 1.0;
    if (group != c.scaledGroup) {
        c.scale = IP_ask_mixed_units_scale(point, c.curve->Curve());
        c.scaledGroup = group;
    }
    return c.scale;
}

bool IsOption(int option) { return option >= POINT_on_curve_parameter && option <= POINT_on_curve_percent_arc_length; }

// Whether a value of the option lies outside [0, limit] by more than the option's
// tolerance, the limit being 100 for the percentages and the curve's length for
// the arc length. The percentages of the parameter range and of the arc length
// take CURVE_PERCENT_TOLERANCE, within which the curve services give the ends;
// the arc length takes the distance tolerance. A value that is no number lies
// outside every range.
bool OutsideRange(double value, int option, double limit) {
    double tolerance = option == POINT_on_curve_arc_length ? TOLER_ask_distance_tol() : CURVE_PERCENT_TOLERANCE;
    return !(value >= -tolerance && value <= limit + tolerance);
}

// The definition of a point on a curve, or null for any other object.
POINT_on_curve_parms* DefinitionOrNull(tag_t point) {
    if (point == NULL_TAG || !TAG_ask_pointer_of_tag(point)) return nullptr;
    SO_parms* parms = SO_ask_parms(point);
    if (!parms || !OM::IsSubClass(parms->GetClassId(), POINT_on_curve_parmsClassId)) return nullptr;
    return static_cast<POINT_on_curve_parms*>(parms);
}

POINT_on_curve_parms* DefinitionOrRaise(tag_t point) {
    POINT_on_curve_parms* parms = DefinitionOrNull(point);
    if (!parms)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_ON_CURVE,
                    "The object representing tag %u is not a point on curve type of object.", point);
    return parms;
}

void CheckSameOption(tag_t point, const POINT_on_curve_parms* parms, int option) {
    if (option != parms->GetLocationOption())
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_ON_CURVE,
                    "The API called for point %u is created with %d location option whereas the input location "
                    "option is %d.",
                    point, parms->GetLocationOption(), option);
}

// Lengths of a curve in another part are taken into the units of the point's part,
// where the point's arc-length values live.

// Length of the curve over its whole parameter limits; 0 when it has no evaluator.
double CurveLength(tag_t curve, tag_t point) {
    std::shared_ptr<Core::CurveEvaluation> evaluation = Core::SharedCurveEvaluation(curve);
    if (!evaluation) return 0.0;
    return evaluation->Length() * IP_ask_mixed_units_scale(point, curve);
}

// Arc length from the start of the curve to the normalised parameter u.
double ArcLengthTo(tag_t curve, tag_t point, double u) {
    std::shared_ptr<Core::CurveEvaluation> evaluation = Core::SharedCurveEvaluation(curve);
    if (!evaluation) return 0.0;
    const double* limits = evaluation->Limits();
    const double range[2] = {limits[0], limits[0] + (limits[1] - limits[0]) * u};
    return ev_crv_length(evaluation->Evaluator(), range, 0.0) * IP_ask_mixed_units_scale(point, curve);
}

// A length that percentages can be taken of: the distance tolerance or more.
double UsableLength(tag_t curve, tag_t point) {
    double length = CurveLength(curve, point);
    if (!(length > TOLER_ask_distance_tol()))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_ON_CURVE, "The curve %u of point on curve point %u has no length.",
                    curve, point);
    return length;
}

double ParameterAtPercent(tag_t curve, double percent) {
    return CURVE_ask_para_from_perc_value(curve, percent, true, false);
}

// The normalised parameter of a value of the option (no shift, no reversal).
double ParameterOfValue(tag_t curve, tag_t point, double value, int option) {
    switch (option) {
    case POINT_on_curve_parameter: return value;
    case POINT_on_curve_percent_parameter: return value * 0.01;
    case POINT_on_curve_arc_length: return ParameterAtPercent(curve, value * 100.0 / UsableLength(curve, point));
    default: return ParameterAtPercent(curve, value);
    }
}

// A normalised parameter expressed as a value of the option.
double ValueOfParameter(tag_t curve, tag_t point, double u, int option) {
    switch (option) {
    case POINT_on_curve_parameter: return u;
    case POINT_on_curve_percent_parameter: return 100.0 * u;
    case POINT_on_curve_arc_length: return ArcLengthTo(curve, point, u);
    default: return 100.0 * ArcLengthTo(curve, point, u) / UsableLength(curve, point);
    }
}

// A value of option `from` in option `to`: through the normalised parameter,
// except between the two arc-length options, which convert directly.
double Convert(tag_t curve, tag_t point, double value, int from, int to) {
    if (from == to) return value;
    if (from == POINT_on_curve_arc_length && to == POINT_on_curve_percent_arc_length)
        return 100.0 * value / UsableLength(curve, point);
    if (from == POINT_on_curve_percent_arc_length && to == POINT_on_curve_arc_length)
        return UsableLength(curve, point) * value / 100.0;
    return ValueOfParameter(curve, point, ParameterOfValue(curve, point, value, from), to);
}

tag_t CurveOrRaise(tag_t point, const POINT_on_curve_parms* parms) {
    tag_t curve = parms->GetCurve();
    if (curve == NULL_TAG)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_ON_CURVE, "No underlying curve found for Point on Curve Point %u.",
                    point);
    return curve;
}

}  // namespace

bool points::IsExpressionScalar(tag_t scalar) {
    SO_parms* parms = Core::RefIsSet(scalar) && TAG_ask_tag_loaded(scalar) ? SO_ask_parms(scalar) : nullptr;
    return parms && OM::IsSubClass(parms->GetClassId(), SCALAR_exp_parmsClassId);
}

namespace Orvo {

// ---- The definition's operations ---------------------------------------------------------------

void POINT_on_curve_parms::SetLocationOption(int option) {
    if (!IsOption(option))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_ON_CURVE,
                    "The input location option %d for creation of point on curve point is invalid.", option);
    SetLocationOptionValue(option);
}

int POINT_on_curve_parms::GetLocationOption() const { return GetLocationOptionValue(); }

void POINT_on_curve_parms::set_fixed_t(bool fixed) { fixed_t = fixed; }

tag_t POINT_on_curve_parms::ask_extract_scalar() { return GetT(); }

// The normal of the curve at the point; a line has none, so a point on a line
// makes the line's tangent.
tag_t POINT_on_curve_parms::create_direction(SO_update_option_t option) {
    const tag_t curve = GetCurve();
    if (curve == NULL_TAG || GetT() == NULL_TAG) return NULL_TAG;
    const tag_t point = AskOwnerTag();
    const tag_t part = PART_ask_part_of_object(point);
    if (!PART_is_part_fully_loaded(part))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NO_DIRECTION_PART, "Cannot create direction in %u", part);
    if (!g_curveDirectionCreator) return NULL_TAG;
    const std::shared_ptr<Core::CurveEvaluation> evaluation = Core::SharedCurveEvaluation(curve);
    const bool line = evaluation && EVC_ask_curve_type(evaluation->Evaluator()) == EVC_line;
    return g_curveDirectionCreator(part, point, option, line ? kCurveDirectionTangent : kCurveDirectionNormal, false);
}

double POINT_on_curve_parms::GetUParameterValue() {
    tag_t scalar = GetT();
    if (scalar == NULL_TAG)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_ON_CURVE_NO_SCALAR,
                    "No scalar tag found for the point on curve point.");
    return ParameterOfValue(GetCurve(), AskOwnerTag(), SCALAR_ask_double(scalar), GetLocationOption());
}

bool POINT_on_curve_parms::ValidateScalarRange(double value, int option) {
    if (option == POINT_on_curve_parameter) return false;
    double limit = option == POINT_on_curve_arc_length ? CurveLength(GetCurve(), AskOwnerTag()) : 100.0;
    return OutsideRange(value, option, limit);
}

double POINT_on_curve_parms::GetAlternateScalarValue(int option) {
    tag_t scalar = GetT();
    if (scalar == NULL_TAG)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_ON_CURVE_NO_SCALAR,
                    "No scalar tag found for the point on curve point.");
    int stored = GetLocationOption();
    double value = SCALAR_ask_double(scalar);
    if (option == stored) return value;
    tag_t point = AskOwnerTag();
    if (stored == POINT_on_curve_parameter || stored == POINT_on_curve_percent_parameter)
        return ValueOfParameter(GetCurve(), point, GetUParameterValue(), option);
    return Convert(GetCurve(), point, value, stored, option);
}

SO_evaluate_status_t POINT_on_curve_parms::evaluate_point_parms(SO_update_mode_t mode, const Math::Point3&,
                                                                Math::Point3* position) {
    // The stored values are read straight from the definition, and the curve's state
    // is shared by the points on it: evaluation runs for every point of every update.
    tag_t onCurve = curve;
    if (!Core::RefIsSet(onCurve)) return SO_evaluate_failed;
    OM::Object* owner = OM_ask_top_object(this);
    tag_t point = OM_ask_object_tag(owner);
    // A smart composite curve not yet brought up to date has no place to give
    // points of newer parts: they wait for it.
    if (SO_is_qv8_version_set(point) && IsSmartCompositeCurve(onCurve) && RM_ask_out_of_date_state(onCurve))
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: composite curve %u out of date", point, onCurve);
    std::shared_ptr<CurveState> c = CurveStateFor(onCurve);
    if (!c) return SO_evaluate_failed;
    Core::CurveEvaluation& evaluation = *c->curve;
    double scale = UnitsScale(*c, point, OM_ask_root_object_group(owner));
    double value = SCALAR_ask_double(t);

    const bool reversed = !fixed_t && vector_flag;
    double u = 0.0;
    if (m_option == POINT_on_curve_arc_length || m_option == POINT_on_curve_percent_arc_length) {
        const double curveLength = evaluation.Length();
        if (!(curveLength >= 0.0))
            return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: the length of curve %u failed", point,
                                 onCurve);
        double percent = value;
        if (m_option == POINT_on_curve_arc_length) {
            // A curve without length has no place at an arc length.
            double length = curveLength * scale;
            if (!(length > TOLER_ask_distance_tol()))
                return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: curve %u has no length", point, onCurve);
            if (OutsideRange(value, m_option, length))
                return RDEBUG_REFUSE(SO_evaluate_failed, __func__,
                                     "point %u: arc length %g outside curve %u of length %g", point, value, onCurve,
                                     length);
            percent = value * 100.0 / length;
        } else if (OutsideRange(value, m_option, 100.0)) {
            return RDEBUG_REFUSE(SO_evaluate_failed, __func__,
                                 "point %u: %g %% of the arc length of curve %u is outside 0 to 100", point, value,
                                 onCurve);
        }
        // Within the tolerance of an end is that end. A reversed point is measured
        // from the curve's end: the same length, taken from the other side.
        percent = std::clamp(percent, 0.0, 100.0);
        if (reversed) percent = 100.0 - percent;
        try {
            u = CURVE_ask_para_at_percentage(evaluation.Evaluator(), evaluation.Limits(), curveLength, percent, true);
        } catch (const Error::Severe& error) {
            // The arc length of this curve cannot be inverted: this point fails,
            // the rest of the update goes on.
            if (ERROR_should_be_reraised(error.Code())) throw;
            return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: %s", point, error.what());
        }
    } else {
        if (!std::isfinite(value))
            return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: value %g is not finite", point, value);
        // A reversed parameter is mirrored.
        u = ParameterOfValue(onCurve, point, value, m_option);
        if (reversed) u = 1.0 - u;
    }
    if (mode == SO_update_mode_late && SO_is_v1701_version_set(point)) {
        SO_update_option_t updateOption = SO_ask_update_option(point);
        if (updateOption == SO_update_within_modeling || updateOption == SO_update_after_parent_body)
            FIXPNT_update_no_create(onCurve);
    }
    // Reversed first (above), in the parametrisation of the curve at creation, then
    // carried to the edge's current start: a reversed point on a closed edge stays
    // put when the kernel moves the edge's start. (The record is read for every
    // point: an update may change it between two points of one edge.)
    u -= shift;
    double edgeShift = 0.0;
    if (c->mayCarryShift && FIXPNT_ask_shift(onCurve, &edgeShift)) u = FIXPNT__wrap_parameter(u + edgeShift, 1.0);

    double* at = position->data();
    const double* limits = evaluation.Limits();
    if (EVC_evaluate(evaluation.Evaluator(), 0, limits[0] + (limits[1] - limits[0]) * u, at) != 0)
        return SO_evaluate_failed;
    // The curve evaluates in its own part's units (IP_scale_point_if_mixed_units).
    if (scale != 1.0)
        for (int i = 0; i < 3; ++i) at[i] *= scale;
    return SO_evaluate_ok;
}

bool POINT_on_curve_parms::can_so_update(OM::Set* const blocking, OM::Set* const pending) {
    if (!POINT_parms::can_so_update(blocking, pending))
        return points::AskAgainAfterTellingReferrers(AskOwnerTag(), curve,
                                                     [&] { return POINT_parms::can_so_update(blocking, pending); });
    return (curve != NULL_TAG && t != NULL_TAG) || DUC_is_object_deferred(AskOwnerTag());
}

void POINT_on_curve_parms::implement_get_navigator_substructure(OM::Object* navigator) {
    if (OM::Object* shown = points::NavigatorObjectOfCurve(GetCurve()))
        DOCUNAV_add_objects_to_folder(navigator, nullptr, 1, &shown);
}

bool POINT_on_curve_parms::CanMakeDumbDuringUpdate() const { return points::IsDumbCondemnedWithoutRecord(GetCurve()); }

void POINT_on_curve_parms::ParmsPostLoad() {
    if (HasSection()) RemoveSectionAtt();
}

void POINT_on_curve_parms::cascade_post_load() {
    POINT_parms::cascade_post_load();
    ParmsPostLoad();
}

int POINT_on_curve_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    return points::OneDefiningEntity(GetCurve(), parents, xforms);
}

bool POINT_on_curve_parms::detect_save_as(tag_t** parents, tag_t** xforms, int* count) {
    bool saved = POINT_parms::detect_save_as(parents, xforms, count);
    // The curve goes to the list of objects, the instance of the transform's
    // context to the other list.
    tag_t xform = IP_ask_xform_of_point_parms(AskOwnerTag());
    bool moved = IP_detect_save_as(GetCurve(), xform, count, xforms, parents);
    return saved || moved;
}

bool POINT_on_curve_parms::can_reference_be_reassociated(OM::Object* referrer, int index, bool, tag_t candidate) {
    // The curve is the definition's first parent (reference 0).
    constexpr int kCurveReference = 0;
    tag_t xform = IP_ask_xform_of_point_parms(AskOwnerTag());
    if (referrer == AskOwner()) return IP_can_be_reassociated(xform, candidate);
    return IP_can_be_reassociated(kCurveReference, xform, candidate, index);
}

int POINT_on_curve_parms::replace_parents(const OM_tag_map* map) {
    tag_t before = GetCurve();
    int code = POINT_parms::replace_parents(map);
    if (code != 0) return code;
    tag_t after = GetCurve();
    if (after != before && points::RunsAgainst(before, after)) SetVectorFlag(!GetVectorFlag());
    return 0;
}

int POINT_on_curve_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    tag_t curve = GetCurve();
    tag_t scalar = GetT();
    OM::Object* curveObject = curve ? TAG_ask_pointer_of_tag(curve) : nullptr;
    bool foreign = curveObject && PART_ask_part_of_object(curve) != PART_ask_part_of_object(source) &&
                   !(closure && CMCP_ask_allow_interpart(closure));
    if (foreign && OM_is_stub(curveObject)) {
        SO_set_parms(target, nullptr);
        return 0;
    }
    OM_tag_map* map = closure ? CMCP_ask_copy_map(closure) : nullptr;
    tag_t curveCopy = map && curve ? OM_lookup_in_tag_map(map, curve) : NULL_TAG;
    // A copy that is an occurrence is referred to through its prototype; a curve of
    // another part without a copy is kept out of the base copy.
    if (curveCopy && OCC_is_occurrence(curveCopy))
        OM_insert_into_tag_map(map, curve, OCC_ask_prototype_of_occ(curveCopy));
    int code = 0;
    {
        const points::TagClearedForScope cleared(
            curve, [this](tag_t t) { SetCurve(t); }, !curveCopy && foreign);
        try {
            code = POINT_parms::copy(source, closure, target);
        } catch (...) {
            if (curveCopy) OM_insert_into_tag_map(map, curve, curveCopy);
            throw;
        }
    }
    if (curveCopy) OM_insert_into_tag_map(map, curve, curveCopy);
    if (code != 0) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, POINT_ERR_COPY_FAILED);
        return code;
    }
    auto* copied = static_cast<POINT_on_curve_parms*>(SO_ask_parms(target));
    // The copy keeps reading a curve of the other part; a curve of the point's
    // own part must have been copied with it.
    if (foreign) {
        copied->SetCurve(curve);
    } else if (!curveCopy) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, POINT_ERR_COPY_NO_CURVE);
        return POINT_ERR_COPY_NO_CURVE;
    }
    // The scalar is the point's own, wherever the curve lies: a copy without
    // one would go on reading the source point's value.
    if (scalar && !(map && OM_lookup_in_tag_map(map, scalar))) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, POINT_ERR_COPY_NO_SCALAR);
        return POINT_ERR_COPY;
    }
    if (!foreign && points::RunsAgainst(curve, curveCopy)) copied->SetVectorFlag(!GetVectorFlag());
    copied->SetLocationOption(GetLocationOption());
    return 0;
}

}  // namespace Orvo

// ---- Creation --------------------------------------------------------------------------------------

tag_t POINT_create_on_curve(tag_t part, SO_update_option_t option, tag_t curve, tag_t scalar,
                            POINT_on_curve_location_option_t location, bool reverse) {
    // A curve of the analysis application gets the application's point.
    if (CAEGEOM_UTILITY_has_cae_input(&curve, 1)) {
        if (location != POINT_on_curve_parameter)
            ERROR_raise(__FILE__, __LINE__, POINT_ERR_ON_CURVE,
                        "This API is called for creating a CAE point with %d as location option which is currently "
                        "not supported.",
                        static_cast<int>(location));
        return CAEGEOM_UTILITY_point_create_on_curve(part, option, curve, scalar);
    }
    // The option is checked before anything is made, so that a refused creation
    // leaves no half-made point behind.
    if (!IsOption(location))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_ON_CURVE,
                    "The input location option %d for creation of point on curve point is invalid.",
                    static_cast<int>(location));
    Core::RequireInput(curve, Core::InputKind::Curve, POINT_ERR_ON_CURVE);
    Core::RequireInput(scalar, Core::InputKind::Scalar, POINT_ERR_ON_CURVE_NO_SCALAR);
    return Core::RunUndoable([&] {
        tag_t point = POINT__create(part, POINT_on_curve_parmsClassId);
        auto* parms = static_cast<POINT_on_curve_parms*>(SO_ask_parms(point));
        parms->SetCurve(curve);
        parms->SetT(scalar);
        parms->SetLocationOption(location);
        FIXPNT_update_no_create(curve);
        parms->SetShift(FIXPNT_shift_to_start_point(curve, 1.0, 0.0));
        parms->SetFixedTValue(false);
        parms->SetVectorFlag(reverse);
        SO_update_called_from_create(point, option);
        // A new point at an arc length beyond its curve is refused, as the
        // arc-length search refuses the value (an update later fails the point
        // instead, which keeps its last position): nothing is made.
        bool arcLength = location == POINT_on_curve_arc_length || location == POINT_on_curve_percent_arc_length;
        if (arcLength && SO_ask_last_update_status(point) == SO_update_failed &&
            parms->ValidateScalarRange(SCALAR_ask_double(scalar), location))
            (void)parms->GetUParameterValue();
        return point;
    });
}

tag_t POINT_create_on_curve(tag_t part, SO_update_option_t option, tag_t curve, tag_t scalar, bool reverse) {
    return POINT_create_on_curve(part, option, curve, scalar, POINT_on_curve_parameter, reverse);
}

// ---- Queries ------------------------------------------------------------------------------------------

bool POINT_is_on_curve(tag_t point) { return DefinitionOrNull(point) != nullptr; }

tag_t POINT_on_curve_ask_curve(tag_t point) {
    POINT_on_curve_parms* parms = DefinitionOrNull(point);
    return parms ? parms->GetCurve() : NULL_TAG;
}

void POINT_on_curve_ask_scalar(tag_t point, tag_t* scalar, int* option) {
    if (POINT_on_curve_parms* parms = DefinitionOrNull(point)) {
        *scalar = parms->GetT();
        *option = parms->GetLocationOption();
    }
}

void POINT_ask_on_curve(tag_t point, tag_t* curve, tag_t* scalar, int* option) {
    if (POINT_on_curve_parms* parms = DefinitionOrNull(point)) {
        *curve = parms->GetCurve();
        *scalar = parms->GetT();
        *option = parms->GetLocationOption();
    }
}

int POINT_ask_location_option(tag_t point) { return DefinitionOrRaise(point)->GetLocationOption(); }

bool PointOnCurveAskReverseParameter(tag_t point) {
    POINT_on_curve_parms* parms = DefinitionOrNull(point);
    return parms && parms->GetVectorFlag();
}

void POINT_on_curve_ask_scalar_exp(tag_t point, tag_t* expression, int* option) {
    *expression = NULL_TAG;
    POINT_on_curve_parms* parms = DefinitionOrNull(point);
    if (!parms) return;
    tag_t scalar = parms->GetT();
    if (points::IsExpressionScalar(scalar)) *expression = SCALAR_ask_exp(scalar);
    if (scalar != NULL_TAG && TAG_ask_tag_loaded(scalar)) *option = parms->GetLocationOption();
}

void POINT_ask_u_param_exp(tag_t point, tag_t* expression) {
    POINT_on_curve_parms* parms = DefinitionOrRaise(point);
    if (parms->GetLocationOption() != POINT_on_curve_parameter)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_ON_CURVE,
                    "The API called for point %u only supports point on curve points created with parameter as "
                    "location option.",
                    point);
    tag_t scalar = parms->GetT();
    *expression = points::IsExpressionScalar(scalar) ? SCALAR_ask_exp(scalar) : NULL_TAG;
}

double POINT_ask_curve_u_value(tag_t point) {
    POINT_on_curve_parms* parms = DefinitionOrRaise(point);
    return parms->GetT() == NULL_TAG ? 0.0 : parms->GetUParameterValue();
}

// ---- Values -------------------------------------------------------------------------------------------

namespace {

// A value that is no number is refused before the scalar or its expression is
// touched (an expression would refuse the text of one with its own code).
void RequireFiniteValue(tag_t point, double value) {
    if (!std::isfinite(value))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT, "Value %g of point %u is not finite", value, point);
}

}  // namespace

void POINT_set_curve_scalar_value(tag_t point, double value, int option) {
    POINT_on_curve_parms* parms = DefinitionOrRaise(point);
    CheckSameOption(point, parms, option);
    RequireFiniteValue(point, value);
    tag_t scalar = parms->GetT();
    if (points::IsExpressionScalar(scalar)) {
        // Edited in the point's part: an expression of another part is refused.
        int code = EXP_edit_exp_tag(PART_ask_part_of_object(point), SCALAR_ask_exp(scalar),
                                    EXP_format_value(value).c_str());
        if (code != 0)
            ERROR_raise(__FILE__, __LINE__, code, "The expression of point %u cannot take the value %g", point, value);
        // Evaluated now, and logged so that the point and the scalar's other
        // dependants follow at the next update.
        SO_evaluate(scalar);
        UPDATE_log_entity_changed(scalar);
    } else if (scalar != NULL_TAG && TAG_ask_tag_loaded(scalar)) {
        SCALAR_set_double(scalar, value);
        UPDATE_log_entity_changed(scalar);
    }
}

double POINT_set_curve_u_value(tag_t point, double u) {
    POINT_on_curve_parms* parms = DefinitionOrRaise(point);
    RequireFiniteValue(point, u);
    int option = parms->GetLocationOption();
    double value = option == POINT_on_curve_parameter ? u : Convert(CurveOrRaise(point, parms), point, u, 0, option);
    POINT_set_curve_scalar_value(point, value, option);
    return value;
}

void POINT_on_curve_replace_scalar(tag_t point, tag_t scalar, int option) {
    POINT_on_curve_parms* parms = DefinitionOrRaise(point);
    CheckSameOption(point, parms, option);
    if (scalar == NULL_TAG || scalar == parms->GetT()) return;
    SCALAR_check_scalar(scalar);
    parms->SetT(scalar);
    UPDATE_log_entity_to_update(point);
}

void POINT_on_curve_create_expression(tag_t point, SO_update_option_t option) {
    POINT_on_curve_parms* parms = DefinitionOrRaise(point);
    tag_t scalar = parms->GetT();
    if (points::IsExpressionScalar(scalar)) return;
    tag_t part = PART_ask_part_of_object(point);
    char text[64];
    std::snprintf(text, sizeof text, "%f", scalar != NULL_TAG ? SCALAR_ask_double(scalar) : 0.0);
    auto* expressions = static_cast<SCRIPTOR::ExpressionCollection_Interface*>(
        SCRIPTOR::ClassInitializer::GetJournalledInterface("ExpressionCollection"));
    auto* scalars = static_cast<SCRIPTOR::ScalarCollection_Interface*>(
        SCRIPTOR::ClassInitializer::GetJournalledInterface("ScalarCollection"));
    if (!expressions || !scalars)
        ERROR_internal(__FILE__, __LINE__, "The expression and scalar collections are not registered");
    Core::RunUndoable([&] {
        tag_t expression = NULL_TAG;
        if (int code = expressions->CreateSystemExpression(part, text, &expression))
            ERROR_raise(__FILE__, __LINE__, code, "No expression for point %u", point);
        std::string name = EXP_ask_name_of_exp_tag(expression);
        if (name.empty()) ERROR_assertion_failed(__FILE__, __LINE__, "!var.empty()");
        EXP_sys_rename_exp(expression, (name + "_u").c_str());
        int dimensionality = parms->GetLocationOption() == POINT_on_curve_arc_length ? 1 : 0;
        tag_t made = NULL_TAG;
        if (int code = scalars->CreateScalarExpression(part, expression,
                                                       static_cast<JA_SCALAR_dimensionality_type>(dimensionality),
                                                       static_cast<JA_SMART_OBJECT_update_option>(option), &made))
            ERROR_raise(__FILE__, __LINE__, code, "No expression scalar for point %u", point);
        if (made == NULL_TAG) ERROR_assertion_failed(__FILE__, __LINE__, "scalar != NULL_TAG");
        parms->SetT(made);
    });
}

void POINT_on_curve_ask_alternate_scalar_value(tag_t point, int option, double* value) {
    *value = DefinitionOrRaise(point)->GetAlternateScalarValue(option);
}

void POINT_on_curve_ask_alternate_scalar_value(tag_t point, int fromOption, double value, int toOption,
                                               double* result) {
    POINT_on_curve_parms* parms = DefinitionOrRaise(point);
    *result = Convert(CurveOrRaise(point, parms), point, value, fromOption, toOption);
}

double POINT_on_curve_ask_reversed_scalar_value(tag_t point, double value, int option) {
    POINT_on_curve_parms* parms = DefinitionOrRaise(point);
    tag_t curve = CurveOrRaise(point, parms);
    double u = Convert(curve, point, value, option, POINT_on_curve_parameter);
    return Convert(curve, point, 1.0 - u, POINT_on_curve_parameter, option);
}

void POINT_set_curve_direction_creator(POINT_curve_direction_creator_t creator) { g_curveDirectionCreator = creator; }
