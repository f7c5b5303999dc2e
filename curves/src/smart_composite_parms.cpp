// The definition of smart composite curves: the section's single loop joined
// into one curve at every update, the curve's survival of deleted parents, and
// the update option that loading drops.
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "bedrock/om_range.h"
#include "calculus/evaluator.h"
#include "curves/WireFrame_SmartCompositeCurveParms.h"
#include "curves/smart_composite.h"
#include "docu/rm.h"
#include "docusolid/section_loops.h"
#include "docutools/docutools.h"
#include "curve_internal.h"

using namespace Orvo;

namespace {

WireFrame::Curve* CurveOf(tag_t tag) { return static_cast<WireFrame::Curve*>(TAG_ask_pointer_of_tag(tag)); }

// What the section and loop queries hand out, freed however the evaluation ends.
struct SectionQueries {
    tag_t* inputs = nullptr;
    SC_loop_s* loops = nullptr;
    CALC_CURVE_struct_s* joined = nullptr;
    ~SectionQueries() {
        EVC_free(joined);
        SM_free(loops);
        SM_free(inputs);
    }
};

}  // namespace

namespace Orvo::WireFrame {

// The section's live inputs become the curve's seed parents (written only when
// they differ, so that an update that reads the same seeds changes nothing of the
// definition): the update engine then brings the curve up to date when a seed
// changes, which it could not learn through the section, a plain object.
void SmartCompositeCurveParms::StoreSeeds(const tag_t* inputs, int count) {
    bool same = GetSeedsLength() == count;
    for (int i = 0; same && i < count; ++i) same = GetSeedsElem(i) == inputs[i];
    if (same) return;
    SetSeedsLength(count);
    for (int i = 0; i < count; ++i) SetSeedsElem(i, inputs[i]);
}

SO_evaluate_status_t SmartCompositeCurveParms::evaluate_curve_parms(SO_update_mode_t, tag_t curve, tag_t* new_curve) {
    *new_curve = NULL_TAG;
    const SC_section* section = OM::TagToPointerOrNull<SC_section>(GetSection());
    SectionQueries asked;
    int inputCount = 0, deleted = 0;
    if (SC_section_ask_input(section, &inputCount, &asked.inputs, &deleted) != SC_LOOP_OK) return SO_evaluate_failed;
    StoreSeeds(asked.inputs, inputCount);
    int loopCount = 0;
    SC_section_ask_loops(section, &loopCount, &asked.loops);
    if (loopCount != 1) ERROR_raise(__FILE__, __LINE__, SMART_COMPOSITE_ERR, "%s", ERROR_decode(SMART_COMPOSITE_ERR));
    if (SC_loop_ask_joined_curve(&asked.loops[0], 0, GetTolerance(), &asked.joined) != SC_LOOP_OK)
        return SO_evaluate_failed;
    // The joined curve becomes an entity of the curve's own part, whose data the
    // curve takes over; when no entity can be made, nothing is replaced.
    tag_t donor = NULL_TAG;
    int status = 0;
    {
        curves::WorkPartScope inOwnersPart(PART_ask_part_of_object(curve));
        kcrvev(asked.joined, &donor, &status);
    }
    if (status != 0 || donor == NULL_TAG) return SO_evaluate_failed;
    // The curve may change class under its tag (a placeholder line becoming a
    // B-curve): each step looks it up again. The donor goes with the replacement.
    const int density = CurveOf(curve)->ask_curve_inter_needle_density();
    CurveOf(curve)->SetParms(nullptr);
    RM_replace_object_data(curve, donor);
    CurveOf(curve)->SetParms(this);
    CurveOf(curve)->set_curve_inter_needle_density(density);
    // The curve itself is the result, so that every update reports it changed.
    *new_curve = curve;
    return SO_evaluate_ok;
}

bool SmartCompositeCurveParms::CanMakeDumbDuringUpdate() const {
    const SC_section* section = OM::TagIfLoadedOfClass<SC_section>(GetSection());
    return section && SC_section_are_all_parents_deleted(section);
}

bool SmartCompositeCurveParms::delete_so_link(tag_t parent) {
    // The answer reads the section as it was before the reference is dropped.
    const tag_t sectionTag = GetSection();
    const SC_section* section = OM::TagIfLoadedOfClass<SC_section>(sectionTag);
    const bool allParentsGone = section && SC_section_are_all_parents_deleted(section);
    SO_delete_modeling_ref(AskOwnerTag(), parent);
    if (parent == sectionTag && parent != NULL_TAG) return false;
    if (section) return !allParentsGone;
    return CurveParms::delete_so_link(parent);
}

void SmartCompositeCurveParms::ParmsPostLoad() {
    if (OM_is_opt_att_present(this, m_updateOptionAttId)) OM_remove_opt_att(this, m_updateOptionAttId);
}

void SmartCompositeCurveParms::cascade_post_load() {
    CurveParms::cascade_post_load();
    ParmsPostLoad();
}

void SmartCompositeCurveParms::SetUpdateOption(int option) {
    if (!OM::CheckAttributeValue(this, m_updateOptionAttId, option))
        OM::ThrowAttributeOutOfRange(this, m_updateOptionAttId, option);
    StoreUpdateOption(option);
}

OM::Object* SmartCompositeCurveParms::GetOptionalAttributes() const { return GetOptAttValues(); }

void SmartCompositeCurveParms::PopulateParms(tag_t sectionTag, SO_update_option_t option, double tolerance) {
    SC_section* section = OM::TagToPointerOrNull<SC_section>(sectionTag);
    if (!section) ERROR_raise(__FILE__, __LINE__, SMART_COMPOSITE_ERR, "%s", ERROR_decode(SMART_COMPOSITE_ERR));
    SetSection(sectionTag);
    {
        SectionQueries asked;
        int inputCount = 0, deleted = 0;
        SC_section_ask_input(section, &inputCount, &asked.inputs, &deleted);
        StoreSeeds(asked.inputs, inputCount);
    }
    if (option != SO_update_within_modeling) {
        SC_section_set_non_modeling_owner(section, true);
        SC_section_rediscover_modeling_parents(section);
    }
    SetTolerance(tolerance);
}

}  // namespace Orvo::WireFrame
