// The freeform utilities' services over the host's model: context spaces,
// deletion and update through the automation manager, the associativity of
// freeform edits, sections from evaluator curves, and questions about the
// features and bodies of faces.
#include "numerics/ffu_context.h"

#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docusolid/section.h"
#include "docutools/docutools.h"
#include "instances/context.h"
#include "numera/tol.h"
#include "scriptor/session_update.h"
#include "sitedefs/cd.h"
#include "timeline/refs.h"
#include "tvkernel/tvkernel.h"

namespace {

using Orvo::SCRIPTOR::ClassInitializer;

using Orvo::Numera::kMinPoleWeight;

// The cast is unchecked, so the name string and the interface type must be changed together.
// Callers test the result for null before using it.
Orvo::SCRIPTOR::Update_Interface* UpdateInterface() {
    return static_cast<Orvo::SCRIPTOR::Update_Interface*>(ClassInitializer::GetJournalledInterface("Update"));
}

Orvo::SCRIPTOR::Session_Interface* SessionInterface() {
    return static_cast<Orvo::SCRIPTOR::Session_Interface*>(ClassInitializer::GetJournalledInterface("Session"));
}

// A host list handed out by the timeline, given back on every path.
struct TagList {
    // Both members are filled through their addresses by the ask calls. One TagList takes one
    // list: a second fill would overwrite the pointer, and the destructor would free only the
    // later array.
    int count = 0;
    tag_t* tags = nullptr;
    ~TagList() { SM_free(tags); }
};

}  // namespace

void FFU_adjust_srf_geometry_in_context(BSURF_DATA* surface, CONTEXT_geometry_e from, CONTEXT_geometry_e to) {
    if (!surface) return;
    for (int j = 0; j < surface->num_poles_v; ++j)
        for (int i = 0; i < surface->num_poles_u; ++i) {
            // A pole is four doubles, the weighted coordinates followed by the weight, so the
            // point is found by dividing by w and stored by multiplying again. For example (4, 6,
            // 8, 2) is the point (2, 3, 4); if that moves to (3, 3, 4), the pole becomes (6, 6, 8,
            // 2).
            double* p = surface->poles[j] + 4 * i;
            const double w = p[3];
            // Written as a negated comparison so that a NaN weight is skipped too. A skipped pole
            // keeps its coordinates unchanged, while negative weights of sufficient size are
            // converted.
            if (!(std::fabs(w) >= kMinPoleWeight)) continue;
            const double point[3] = {p[0] / w, p[1] / w, p[2] / w};
            double moved[3];
            CONTEXT_adjust_point(from, point, to, moved);
            for (int c = 0; c < 3; ++c) p[c] = moved[c] * w;
        }
}

int FFU_ja_log_entity_to_delete(tag_t tag) {
    if (tag == NULL_TAG) return FFU_ERR_no_object;
    Orvo::SCRIPTOR::Update_Interface* update = UpdateInterface();
    if (!update) return RDEBUG_REFUSE(FFU_ERR_no_object, __func__, "no \"Update\" interface");
    int result = 0;
    update->AddObjectsToDeleteList(1, &tag, &result);
    return result;
}

int FFU_ja_log_object_to_delete(Orvo::OM::Object* object) {
    if (!object) return FFU_ERR_no_object;
    if (MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, object, Orvo::OM::MethodicObjectClassId);
    return FFU_ja_log_entity_to_delete(OM_ask_object_tag(object));
}

void FFU_ja_update_do_update(char* mark_name, int* status) {
    Orvo::SCRIPTOR::Session_Interface* session = SessionInterface();
    Orvo::SCRIPTOR::Update_Interface* update = UpdateInterface();
    int local = 0;
    // Binds to the caller's status or to a local, so the code below needs no further null test.
    int& result = status ? *status : local;
    if (!session || !update) {
        result = RDEBUG_REFUSE(FFU_ERR_no_object, __func__, "no \"Session\" or \"Update\" interface");
        return;
    }
    int mark = 0;
    // Without a mark the update could not be taken back: it does not run.
    if (const int error = session->SetUndoMark(0, mark_name, &mark)) {
        result = RDEBUG_REFUSE(error, __func__, "no undo mark \"%s\" set", mark_name ? mark_name : "");
        return;
    }
    // Clears whatever the caller left in status, which would otherwise count as a failed update if
    // DoUpdate wrote nothing.
    result = 0;
    update->DoUpdate(mark, &result);
    // The undo needs the mark, so it comes before the deletion, which happens on success and
    // failure alike. The update's error stays in result.
    if (result != 0) session->UndoToMark(mark, nullptr);
    session->DeleteUndoMark(mark, nullptr, nullptr);
}

bool FFU_FreeFormAssociativeEdit() {
    const Orvo::CM_part_s* cm = PART_ask_cm_part_of_part_p(CONTEXT_ask_work_part_p());
    if (cm && cm->history_free) return false;
    int value = 0;
    // A failed query counts as not associative, as does a value other than 1.
    return cdUIaskoutput_editff_assoc(0, &value) == 0 && value == 1;
}

// A null section is created, a single rule is replaced by one on the new curve, and a section
// without rules just gains one.
void FFU_CreateOrUpdateSection(CALC_CURVE_struct_s* curve, Orvo::SC_section** section) {
    if (!curve || !section) return;
    // A section of several rules is left as it is: no curve entity is made for it.
    if (*section && SC_section_ask_rule_count(*section) > 1) return;
    tag_t made = NULL_TAG;
    int status = 0;
    kcrvev(curve, &made, &status);
    // The section is still untouched here, so a failed curve leaves it with its old rule.
    if (status != 0 || made == NULL_TAG) return;
    SC_section_data_s data;
    SC_init_section_data(SC_RULE_CURVES, made, false, TOLER_ask_distance_tol(), TOLER_ask_distance_tol(),
                         TOLER_ask_angular_tol(), &data);
    double range[2], start[6] = {};
    evcrvp(curve, range);
    // Fills two triples at the start of the curve's range; creation takes both, while adding a
    // rule takes only the first.
    evcrve(curve, 1, range[0], start);
    if (!*section) {
        tag_t created = NULL_TAG;
        SC_create_section(made, 1, &data, made, start, start + 3, false, &created);
        if (created)
            *section = Orvo::OM::TagToPointerOrNull<Orvo::SC_section>(created);
        else
            UPDATE_log_entity_to_delete(made);  // no section takes it: not left behind in the part
        return;
    }
    if (SC_section_ask_rule_count(*section) == 1) {
        // The old curve's tag is read before its rule goes, since it is needed for the deletion,
        // and the rule is removed first so that the section no longer uses a curve logged for
        // deletion.
        if (const tag_t old = SC_section_ask_rule_curve(*section, 0)) {
            SC_section_remove_rule(*section, SC_RULE_CURVES, old);
            UPDATE_log_entity_to_delete(old);
        }
    }
    SC_section_add_rule(*section, SC_RULE_CURVES, made, start);
}

// Every test must pass: the face's record has exactly one body, its parameters allow conversion,
// and neither the body's root record nor its users rule it out.
bool FFU_CanCovertFeatureToDumbBody(tag_t face) {
    const int kernel = ES_solid_ask_tavrid_tag(face);
    const tag_t fref = kernel ? FREF_ask_fref_of_face(kernel) : ASSO_lookup_into_eid_ref_map(face);
    const tag_t record = FREF_ask_frec_of_fref(fref);
    if (!record) return false;
    TagList brefs;
    FREC_ask_brefs(record, &brefs.count, &brefs.tags);
    if (brefs.count != 1) return false;
    const tag_t body = brefs.tags[0];
    TagList of_body;
    BREF_ask_frecs_of_bref(body, &of_body.count, &of_body.tags);
    const tag_t parms = FREC_ask_parms(record);
    Orvo::OM::Object* p = parms ? TAG_ask_pointer_of_tag(parms) : nullptr;
    // A record without parameters also takes the second branch, where FMA_can_be_converted
    // decides.
    if (p && Orvo::OM::IsSubClass(p->GetClassId(), Orvo::BREP_PARMSClassId)) {
        // A plain body with a tool: the tool's body must have no other feature.
        if (FREC_ask_tool_body(record) && of_body.count != 1) return false;
    } else if (!FMA_can_be_converted(record)) {
        return false;
    }
    if (FREC_ask_time_stamp(BREF_ask_root_frec_of_bref(body)) != FREC_ask_time_stamp(record)) return false;
    TagList using_body;
    BREF_ask_frecs_using_bref(body, &using_body.count, &using_body.tags);
    for (int i = 0; i < using_body.count; ++i)
        if (FREC_is_a_meta_frec(using_body.tags[i])) return false;
    // The count is tested first, so the first tag is read only when there is one.
    return of_body.count == 1 && !DM_is_a_instance_frec(of_body.tags[0]);
}

// Faces that cannot be resolved to a kernel body are passed over, so true means that no two
// resolved faces differ. Bodies 7, unresolved, 7 give true; 7, unresolved, 9 give false.
bool FFU_CheckAreFacesOfSameBody(const std::set<Orvo::FACE_REFERENCE*>& faces) {
    if (faces.size() < 2) return true;
    TK_ENTITY_t first = 0;
    for (Orvo::FACE_REFERENCE* fref : faces) {
        const int face = ASSO_ask_tv_tag_of_fref(fref);
        TK_LOGICAL_t is_entity = 0;
        if (face == 0 || TK_ENTITY_is(face, &is_entity) != TK_ERROR_no_errors || !is_entity) continue;
        TK_ENTITY_t body = 0;
        if (TK_FACE_ask_body(face, &body) != TK_ERROR_no_errors) continue;
        // Zero means no body has been found yet; the first one resolved becomes the reference for
        // the rest.
        if (first == 0)
            first = body;
        else if (body != first)
            return false;
    }
    return true;
}
