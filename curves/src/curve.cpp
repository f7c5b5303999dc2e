// The curve base (Orvo::WireFrame::Curve): its copy in a paste, its update, its
// attention point and visual tag, the source of its user attributes, its needle
// density and destroy hook; and the services over curves of any kind: percentage
// of arc length to a parameter, and reversal of plain curves.
#include "curves/curve_services.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "bedrock/om_unload.h"
#include "bedrock/om_user_class.h"
#include "calculus/evaluator.h"
#include "core/entity_copy.h"
#include "core/es_arc.h"
#include "core/sketch_transfer.h"
#include "curves/WireFrame_Line.h"
#include "curves/arc_services.h"
#include "curves/conic_services.h"
#include "curves/curve_utilities.h"
#include "curves/entity_evaluators.h"
#include "curves/line_services.h"
#include "core/extract_source.h"
#include "docu/es.h"
#include "docu/es_attribute_cache.h"
#include "docu/rm.h"
#include "docu/routing.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docusolid/section.h"
#include "docusolid/section_loops.h"
#include "instances/occ.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "planar/sket_ref.h"
#include "planar/sketch.h"
#include "planar/sketch_members.h"
#include "planar/sketch_patterns.h"
#include "show/show.h"
#include "timeline/edge_refs.h"
#include "timeline/frec.h"
#include "curve_internal.h"

namespace {

constexpr int kNullCurveCode = 1710059;
constexpr int kArcLengthCode = 680011;
// Arcs of a radius below this are points: CURVE_is_degenerate.
constexpr double kDegenerateRadius = 1e-10;

// A unit normal and a tangent whose dot product lies beyond this run nearly
// along each other.
constexpr double kTangentAlongNormal = 0.9;

// Owns an evaluator for the length of a query.
struct EvaluatorOwner {
    CALC_CURVE_struct_s* curve;
    ~EvaluatorOwner() { evcrvf(curve); }
};

// Owns the two arrays that ev_fill_arclrepar allocates.
struct ArclReparOwner {
    ArclRepar record{};
    ~ArclReparOwner() {
        if (record.params) SM_free(record.params);
        if (record.lengths) SM_free(record.lengths);
    }
};

[[noreturn]] void RaiseArcLength(const void* record) {
    ERROR_raise(__FILE__, __LINE__, kArcLengthCode, "Invalid initial curve parameter &%p in ZW !", record);
}

// The ends of the range for percentages at 0 or 100, exactly and without a length.
bool EndOfRange(double percentage, const double range[2], double* t) {
    if (std::fabs(percentage) <= CURVE_PERCENT_TOLERANCE) {
        *t = range[0];
        return true;
    }
    if (std::fabs(percentage - 100.0) <= CURVE_PERCENT_TOLERANCE) {
        *t = range[1];
        return true;
    }
    return false;
}

// A zero-length parameter range has no normalised parameter: its start is 0.
double Normalised(double t, const double range[2], bool normalise) {
    if (normalise) return range[1] != range[0] ? (t - range[0]) / (range[1] - range[0]) : 0.0;
    return t;
}

// A conic reversed in place. Half a turn of its matrix about X negates every
// relative y and z, and with them the rotation's sine; the point at parameter s
// then lies where the old one at -s did, so the limits become -end to -start
// (es0620 orders them) and the start and end points exchange.
void ReverseConic(tag_t conic) {
    // A smart conic's geometry is its definition's, as for arcs.
    if (SO_is_so(conic)) return;
    double v[13];
    es0610(&conic, v);
    const double r[13] = {-v[0], -v[1], -v[2], v[5], -v[6], v[3], -v[4], v[7], -v[8], v[9], v[10], -v[11], v[12]};
    curves::TurnMatrixHalfAboutX(conic);
    es0620(&conic, r);
}

// A B-curve reversed in place: its record reversed and written back.
void ReverseBCurve(tag_t curve) {
    BCURVE_DATA* record = ev091u(curve);
    if (!record) ERROR_internal(__FILE__, __LINE__, "B-curve %u has no record", curve);
    const int reversed = em0919(record);
    const int written = reversed == 0 ? j0990c(curve, record) : reversed;
    ev0952(record);
    if (written != 0) ERROR_internal(__FILE__, __LINE__, "B-curve %u not reversed (%d)", curve, written);
}

// The user-attribute source of the curve's definition; null for none.
Orvo::OM::Object* DefinitionSource(const Orvo::WireFrame::Curve* curve) {
    const Orvo::SO_parms* parms = curve->GetParms();
    return parms ? parms->GetUserAttributeSource() : nullptr;
}

// An object as the debug trace names it: its class and tag.
std::string ObjectText(const Orvo::OM::Object* object) {
    if (!object) return "(null)";
    return std::string(OM_ask_class_name(object->GetClassId())) + " " + std::to_string(OM_ask_object_tag(object));
}

// The frame of a curve's visual tag: a sketch member's is its sketch's
// coordinate system (the identity for a sketch without one), any other curve's
// its own matrix (the identity for none).
void TagFrame(tag_t curve, double m[9]) {
    if (const tag_t sketch = SKET_ask_parent_sketch(curve); sketch != NULL_TAG) {
        double origin[3];
        CS2_ask_cs_csys_data(SKET_ask_cs_of_sketch(sketch), m, origin);
        return;
    }
    ES_ask_matrix_values_of_entity(curve, m);
}

}  // namespace

namespace Orvo::WireFrame {

// The copy of a curve in a paste: a plain curve entity that runs as the curve
// does, made from its evaluator; an arc that has no evaluator because it is
// degenerate (no radius, or no sweep) is copied record for record. The copy takes
// the curve's status words and layer, and the paste learns it before the base
// copies the definition onto it.
int Curve::copy_so(CMCP_closure* closure, tag_t* copy) {
    const tag_t tag = OM_ask_object_tag(this);
    tag_t made = NULL_TAG;
    int status = 1;
    if (CALC_CURVE_struct_s* evaluator = evcrvu_go(tag)) {
        kcrvev(evaluator, &made, &status);
        evcrvf(evaluator);
    }
    if ((status != 0 || made == NULL_TAG) && curves::IsDegenerateArc(tag)) made = curves::CopyDegenerateArc(tag);
    if (made != NULL_TAG) {
        Orvo::Core::EnterEntityCopy(closure, *this, made);
        RM_set_layer(made, RM_ask_layer(tag));
    }
    if (copy) *copy = made;
    return SO::copy_so(closure, copy);
}

// Before the update the curve carries the user attributes of the source it was
// given (a definition with a source of its own carries that one's when it
// evaluates).
SO_update_status_t Curve::update(SO_update_mode_t mode) {
    const tag_t self = OM_ask_object_tag(this);
    if (MACH__checking_level > 0 && RDEBUG_ask_flag("Attr_Update"))
        RDEBUG_print_message("\nAttr_Update: Curve::update %d (&%p)\n", self, static_cast<void*>(this));
    if (!DefinitionSource(this) && HasAttributeSource() && GetAttributeSource() != NULL_TAG)
        ES_cache_entity_attributes(GetAttributeSource(), self);
    return SO::update(mode);
}

// A change that touches only user attributes is carried over from the attribute
// source; any other change logs the curve for update as its definition decides,
// unless only drawing-edge groups follow the curve.
void Curve::implement_notify_on_update(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                       OM::MethodicObject* changed, OM::ChangedFlags flags, bool* logged) {
    const tag_t self = OM_ask_object_tag(this);
    const bool major = flags.HasAnyMajorFlags();
    if (MACH__checking_level > 0 && RDEBUG_ask_flag("Attr_Update_Extensive")) {
        RDEBUG_print_message("\nAttr_Update (Curve::implement_notify_on_update): \n\treferenced_object = %s",
                             ObjectText(changed).c_str());
        RDEBUG_print_message(" ===>>> has %s change only.\n\t\t", major ? "Major" : "Minor");
        RDEBUG_print_message("referencer = %s\n\n", ObjectText(referrer).c_str());
    }
    if (!major) {
        XFORM_extract_source_notified(self, referrer == this && attribute == m_attributeSourceAttId, changed, flags);
        return;
    }
    if (logged && *logged) *logged = CURVE_ask_should_be_logged(self, changed ? OM_ask_object_tag(changed) : NULL_TAG);
}

void Curve::ImplementOnReferenceResolved(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                         const OM::ReferenceChangeData& change, OM::ReferenceResolvedResult*) {
    XFORM_extract_source_resolved(OM_ask_object_tag(this), referrer == this && attribute == m_attributeSourceAttId,
                                  change);
}

// What depends on a curve in a route is the routing application's to deal with.
bool Curve::implement_on_logged_to_delete(bool baseResult) {
    if (baseResult)
        if (Routing::ModuleRoot* routing = Part::AskRoutingModuleRoot())
            routing->CurveLoggedToDelete(OM_ask_object_tag(this));
    return baseResult;
}

bool Curve::ask_attention_point(DSS_attention_point_context_s* context) {
    CALC_CURVE_struct_s* evaluator = evcrvu(OM_ask_object_tag(this));
    const bool found = context->curve(evaluator, context);
    evcrvf(evaluator);
    return found;
}

// A tag placed at the middle of the curve's range, along the curve in its plane.
// The plane's normal N is the Z row of the frame (the sketch's coordinate system
// for a sketch member, else the curve's matrix; the identity for neither), X and
// Y its other rows. The direction follows the tangent
// T: N x T turns it a quarter in the plane; a tangent within about 25 degrees of
// N (|cos| > 0.9) gives N x (Y x T) instead, which stays well defined; a curve
// without a tangent there points along X + Y.
bool Curve::AskVisualTagPositioning(IVisualTagPositioningContext* context) {
    const tag_t tag = OM_ask_object_tag(this);
    if (!context->TakesObject(tag)) return false;
    CALC_CURVE_struct_s* evaluator = evcrvu(tag);
    if (!evaluator) return false;
    double range[2], values[6];
    evcrvp(evaluator, range);
    const int status = evcrve(evaluator, 1, (range[0] + range[1]) * 0.5, values);
    evcrvf(evaluator);
    if (status != 0) return false;
    context->SetPosition({values[0], values[1], values[2]});
    double m[9];
    TagFrame(tag, m);
    const double *x = m, *y = m + 3, *n = m + 6, *t = values + 3;
    double d[3];
    if (Math::Norm(t) <= Numera::kZeroVectorTolerance) {  // no tangent
        for (int i = 0; i < 3; ++i) d[i] = x[i] + y[i];
    } else if (const double c = Math::Dot(t, n); c < -kTangentAlongNormal || c > kTangentAlongNormal) {
        double yt[3];
        Math::Cross(y, t, yt);
        Math::Cross(n, yt, d);
    } else {
        Math::Cross(n, t, d);
    }
    context->SetDirection({d[0], d[1], d[2]});
    context->SetNormal({n[0], n[1], n[2]});
    return true;
}

// The definition's source comes first: a curve whose definition has one (an
// extracted curve's parent) shows that one's attributes.
bool Curve::HasUserAttributeSource() const { return DefinitionSource(this) || HasAttributeSource(); }

Orvo::OM::Object* Curve::GetUserAttributeSource() const {
    if (OM::Object* source = DefinitionSource(this)) return source;
    return HasAttributeSource() ? TAG_ask_pointer_of_tag(GetAttributeSource()) : nullptr;
}

// Only edges and curves lend a curve their user attributes; anything else is
// ignored, as is any source while the definition has its own. Null clears a
// source that is there.
void Curve::SetUserAttributeSource(Orvo::OM::MethodicObject* source) {
    if (DefinitionSource(this)) return;
    if (!source) {
        if (HasAttributeSource()) RemoveAttributeSourceAtt();
        return;
    }
    const int cls = source->GetClassId();
    if (!Orvo::OM::IsSubClass(cls, ES_solid_edge::ThisClassId) && !Orvo::OM::IsSubClass(cls, CurveClassId)) return;
    SetAttributeSource(OM_ask_object_tag(source));
}

char* Curve::ask_user_class_name() const {
    const tag_t self = OM_ask_object_tag(this);
    const std::string name = OM_ask_user_class_name_of_tag(self);
    if (!SKET_ask_ref_bit_state(self)) return SM_string_copy(name.c_str());
    return SM_string_copy(("Reference " + name).c_str());
}

int Curve::ask_curve_inter_needle_density() const { return GetCurveInterNeedleDensity(); }

void Curve::set_curve_inter_needle_density(int density) { SetCurveInterNeedleDensity(density); }

// A local copy of a sketch takes the curve's sketch along; an infinite line that
// a general pattern of a sketch owns goes with the pattern's sketch.
void Curve::implement_prepare_for_xfer(TRAV_data_s*, OM_xfer_data_s* transfer) {
    if (!Sketch::IsXferLocalCopy()) return;
    tag_t sketch = SKET_ask_parent_sketch(OM_ask_object_tag(this));
    tag_t pattern = NULL_TAG;
    if (auto* line = OM::ObjectIfOfClass<InfiniteLine>(static_cast<OM::Object*>(this));
        line && line->IsOwnedBySketchGeneralPattern(&pattern))
        if (const auto* owner = OM::TagIfOfClass<Sketch::CS2_constraint>(pattern))
            sketch = OM_ask_tag(owner, Sketch::CS2_constraint::sketchAttId);
    SKETCH_XFER_prepare_sketch(sketch, transfer);
}

// A copy outside every sketch keeps none of the sketcher's vertices. A transfer
// without application data (every transfer of this host: no part module and no
// drawings make transfers here) lets the copy go of the user-attribute source it
// was copied with (the original keeps its own) and of any attributes cached from
// a source; the extract-curves features that would hand a source on through a
// part-module transfer, and the drawing edges whose display data a copy takes,
// are not among this host's objects.
void Curve::implement_fixup_xfered_object(OM::MethodicObject*, OM_xfer_data_s* transfer) {
    const tag_t self = OM_ask_object_tag(this);
    SKETCH_XFER_drop_vertices_outside_sketch(self);
    if (!transfer) return;
    if (HasAttributeSource()) RemoveAttributeSourceAtt();
    if (ES_ask_cached_attribute_source(self) != NULL_TAG) ES_remove_cached_attributes(self);
}

// Destroying a sketch member logs its sketch for update; the constraints the
// curve takes part in are dealt with while it is still in its sketches (a
// segment's pass to the infinite lines paired with it; the trim and offset
// constraints that a sketch would also clean up are not kept by this host's
// sketches), and then the first sketch that holds it lets it go.
void Curve::implement_destroy() {
    const tag_t self = OM_ask_object_tag(this);
    int found = 0;
    tag_t sketch = NULL_TAG;
    ES_find_sketch_of_member(self, &found, &sketch);
    if (found > 0 && sketch != NULL_TAG && TAG_ask_pointer_of_tag(sketch)) UPDATE_log_entity_to_update(sketch);
    const std::vector<tag_t> holding = SKET_ask_sketches_of_member(self);
    if (holding.empty()) return;
    curves::HandConstraintsToPairedLines(self);
    SKET_remove_geom(holding.front(), self);
}

}  // namespace Orvo::WireFrame

void CURVE_leave_sketch_on_destroy(tag_t object) {
    // A part that closes takes its sketches with it: nothing to tell them.
    if (OM_is_object_being_unloaded(TAG_ask_pointer_of_tag(object))) return;
    const tag_t sketch = SKET_ask_parent_sketch(object);
    if (!SKET_is_sketch(sketch)) return;
    UPDATE_log_entity_to_update(sketch);
    // The sketch's constraints that hold the object go with it.
    for (const tag_t constraint : SKET_ask_constraints(sketch)) {
        int count = 0;
        tag_t* geometry = nullptr;
        SKET_ask_geom_of_con(constraint, &count, &geometry);
        const bool holds = std::find(geometry, geometry + count, object) != geometry + count;
        SM_free(geometry);
        if (holds) SKET_delete_con_tag(constraint);
    }
    SKET_remove_geom(sketch, object);
}

void CURVE_init_module() {
    CURVE_register_solid_entity_services();
    curves::RegisterReferenceCache();
}

void CONIC_init_module() { CURVE_register_conic_services(); }

double CURVE_ask_para_from_perc_value(tag_t curve, double percentage, bool normalise, bool second_search) {
    if (curve == NULL_TAG) ERROR_raise(__FILE__, __LINE__, kNullCurveCode, "Curve cannot be NULL TAG.");
    EvaluatorOwner evaluator{evcrvu_p(curve)};
    if (!evaluator.curve) RaiseArcLength(nullptr);
    double range[2];
    evcrvp(evaluator.curve, range);
    if (!second_search) return CURVE_ask_para_at_percentage(evaluator.curve, range, -1.0, percentage, normalise);

    double t;
    if (!EndOfRange(percentage, range, &t)) {
        const double length = ev_crv_length(evaluator.curve, range, 0.0);
        // The sampled table serves the second search only; filling it costs a dozen
        // times the direct search.
        ArclReparOwner repar;
        repar.record.curve = evaluator.curve;
        if (!(length >= 0.0) || ev_fill_arclrepar(&repar.record) != 0) RaiseArcLength(&repar.record);
        if (ev_cv_par_by_arcl2(&repar.record, range[0], length * percentage * 0.01, &t) != 0)
            RaiseArcLength(&repar.record);
    }
    return Normalised(t, range, normalise);
}

double CURVE_ask_para_from_perc_value_arclrepar(const ArclRepar* repar, double length, double percentage,
                                                bool normalise) {
    double range[2];
    evcrvp(repar->curve, range);
    double t;
    if (!EndOfRange(percentage, range, &t) &&
        (!(length >= 0.0) || ev_cv_par_by_arcl2(repar, range[0], length * percentage * 0.01, &t) != 0))
        RaiseArcLength(repar);
    return Normalised(t, range, normalise);
}

bool CURVE_is_degenerate(tag_t curve) {
    const tag_t tested = OCC_is_entity_occurrence(curve) ? OCC_ask_prototype_of_occ(curve) : curve;
    // An arc without extent has no evaluator: its record tells its radius.
    if (RM_ask_entity_type(tested) == 5 && curves::IsDegenerateArc(tested)) {
        double data[6];
        ES_ask_data_of_arc(tested, data);
        if (std::fabs(data[5]) < kDegenerateRadius) return true;
    }
    CALC_CURVE_struct_s* evaluator = EVC_initialize(tested);
    if (!evaluator) return false;
    const bool degenerate = evaluator->type == CALC_CURVE_ARC &&
                            std::fabs(static_cast<const EVC_arc_s*>(evaluator->data)->radius) < kDegenerateRadius;
    EVC_free(evaluator);
    return degenerate;
}

bool CURVE_ask_should_be_logged(tag_t curve, tag_t /*referenced*/) {
    const Orvo::OM::Object* object = TAG_ask_pointer_of_tag(curve);
    if (!object) return true;
    // The drawing groups are the host's classes; a host without drawings has none.
    auto referredBy = [object](const char* className) {
        const int classId = OM_lookup_class(className);
        return classId != 0 && OM_count_referencing_top_objects(object, classId) > 0;
    };
    return !(referredBy("DEDGE_group") && !referredBy("DROP_curve_group"));
}

double CURVE_ask_para_at_percentage(CALC_CURVE_struct_s* evaluator, const double range[2], double length,
                                    double percentage, bool normalise) {
    double t;
    if (!EndOfRange(percentage, range, &t)) {
        if (length < 0.0) length = ev_crv_length(evaluator, range, 0.0);
        if (!(length >= 0.0) || ev_cv_par_by_arcl(evaluator, range[0], length * percentage * 0.01, &t) != 0)
            RaiseArcLength(evaluator);
    }
    return Normalised(t, range, normalise);
}

void CURVE_reverse(tag_t curve) {
    if (MACH__checking_level > 0 && SO_is_so(curve)) ERROR_assertion_failed(__FILE__, __LINE__, "!SO_is_so( curve )");
    const int type = RM_ask_entity_type(curve);
    switch (type) {
    case 3: {
        Orvo::Math::Point3 start, end;
        curves::LineOf(curve)->ask_end_points(start, end);
        LINE_set_end_points(curve, end, start);
        return;
    }
    case 5: curves::ReverseArc(curve); return;
    case 6: ReverseConic(curve); return;
    case 9: ReverseBCurve(curve); return;
    default: ERROR_internal(__FILE__, __LINE__, "Type %d not handled here", type);
    }
}

void IsParentCurveOfSectionAssociatedWithNonPMFrecORPMFrec(tag_t section, bool* byFeature,
                                                           bool* byPartModuleFeatureSet) {
    *byFeature = false;
    *byPartModuleFeatureSet = false;
    const Orvo::SC_section* object = Orvo::OM::TagIfOfClass<Orvo::SC_section>(section);
    if (!object) return;
    int count = 0, deleted = 0;
    tag_t* curves = nullptr;
    SC_section_ask_input(object, &count, &curves, &deleted);
    for (int i = 0; i < count; ++i) {
        // The seed is the curve and its own parent here.
        tag_t parent = curves[i];
        if (OCC_is_entity_occurrence(parent)) parent = OCC_ask_prototype_of_occ(parent);
        if (Orvo::OM::TagIsOfClass<Orvo::EDGE_REFERENCE>(parent)) continue;
        if (frec_by_eid(parent) != NULL_TAG) *byFeature = true;
        // A record's part-module container with a feature set of kind 1 or 3 would
        // set the second answer and end the walk; this host has none.
    }
    SM_free(curves);
}

namespace Orvo {
UString ToTemporaryNameUString(const char* text) { return UString(text); }
}  // namespace Orvo
