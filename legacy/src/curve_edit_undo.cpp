// The curve-edit undo stack: records of the host's memory manager, owned here.
#include "legacy/curve_edit_undo.h"

#include <algorithm>

#include "bedrock/om_cast.h"
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bodydata/undo.h"
#include "docu/es_type.h"
#include "docu/rm.h"
#include "legacy/older_curve_creators.h"
#include "planar/sketvars.h"
#include "show/display_changes.h"
#include "show/show.h"
#include "timeline/cm_temp.h"

namespace {

// Sketch curves: the curves whose dimensions are redrawn.
constexpr int kSketchCurveType = 3;

int g_currentMark = 0;
CM_temp_undo_s* g_records = nullptr;
int g_count = 0;

void FreeAll() {
    for (int i = 0; i < g_count; ++i) SM_free(g_records[i].curves);
    SM_free(g_records);
    g_records = nullptr;
    g_count = 0;
}

bool Exists(tag_t tag) { return Orvo::OM::TagIfLoaded(tag) != nullptr; }

// The shown variables of a sketch curve (subtypes 0 and 1).
template <class Visit>
void ForEachVariable(tag_t curve, Visit visit) {
    const int n = ES_count_all_sketvars_of_geo(curve);
    for (int i = 1; i <= n; ++i) {
        const tag_t variable = ES_find_one_sketvar_of_geo(curve, i);
        if (!Exists(variable)) continue;
        const int subtype = RM_ask_entity_subtype(variable);
        if (subtype == 0 || subtype == 1) visit(variable);
    }
}

// Drops the last record, deleting the marks back to its mark when the mark
// still exists.
void DropLast() {
    CM_temp_undo_s& r = g_records[g_count - 1];
    if (r.mark != 0 && UNDO_ZW_ask_mark_exist(static_cast<UNDO_ZW_mark_id_t>(r.mark)) == 1)
        UNDO_ZW_delete_to_mark(static_cast<UNDO_ZW_mark_id_t>(r.mark), nullptr);
    SM_free(r.curves);
    r.curves = nullptr;
    --g_count;
}

}  // namespace

void curve_edit_mark() { CMERR_set_temp_undo_mark(&g_currentMark, CURVE_EDIT_MARK_NAME); }

void curve_edit_log(int* count, unsigned* curves) {
    const int n = count ? *count : -1;
    if (n < 0 || (n > 0 && !curves))
        ERROR_raise(__FILE__, __LINE__, LEGACY_ERR_INVALID_INPUT, "A curve-edit step needs its curves");
    // The host's allocations raise when memory runs out: either failure empties
    // the whole stack and is reported as the stack's own error.
    tag_t* copy = nullptr;
    try {
        g_records = static_cast<CM_temp_undo_s*>(SM_realloc(g_records, sizeof(CM_temp_undo_s) * (g_count + 1)));
        if (n > 0) copy = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * static_cast<std::size_t>(n)));
    } catch (const Orvo::Error::OutOfMemory&) {
        FreeAll();
        ERROR_raise(__FILE__, __LINE__, CURVE_EDIT_ERR_MEMORY, "Memory Allocation Failure");
    }
    if (n > 0) std::copy(curves, curves + n, copy);
    g_records[g_count++] = {g_currentMark, n, copy};
}

void curve_edit_undo() {
    if (g_count == 0) {
        SM_free(g_records);
        g_records = nullptr;
        return;
    }
    CM_temp_undo_s r = g_records[g_count - 1];
    --g_count;
    // A step whose mark is gone was taken back with the step that shared it.
    if (r.mark == 0 || UNDO_ZW_ask_mark_exist(static_cast<UNDO_ZW_mark_id_t>(r.mark)) != 1) {
        RDEBUG_REFUSAL("curve_edit_undo", "the step's mark %d no longer exists", r.mark);
        SM_free(r.curves);
        return;
    }
    for (int i = 0; i < r.count; ++i) {
        tag_t curve = r.curves[i];
        if (!Exists(curve) || es0022(&curve) != kSketchCurveType) continue;
        ForEachVariable(curve, [](tag_t variable) {
            if (es8315a(&variable) > 0) gt316(variable);
        });
    }
    cmtemp(&r);
    UNDO_ZW_delete_mark(static_cast<UNDO_ZW_mark_id_t>(r.mark), nullptr);
    for (int i = 0; i < r.count; ++i) {
        const tag_t curve = r.curves[i];
        if (!Exists(curve)) continue;
        DSS_REGEN_regen_object(curve);
        df_display_dims(curve);
        ForEachVariable(curve, [](tag_t variable) { DSS_REGEN_regen_object(variable); });
    }
    SM_free(r.curves);
}

int curve_edit_count() { return g_count; }

void curve_edit_delete_mark() {
    if (g_currentMark == 0) return;
    UNDO_ZW_delete_to_mark(static_cast<UNDO_ZW_mark_id_t>(g_currentMark), CURVE_EDIT_MARK_NAME);
    g_currentMark = 0;
}

void curve_edit_remove_undo_marks(int n) {
    if (n < 0 || n > g_count) return;
    if (n == g_count) {
        if (n > 0) DropLast();
        return;
    }
    while (g_count > n) DropLast();
}

void curve_edit_undo_reset() {
    g_currentMark = 0;
    FreeAll();
}
