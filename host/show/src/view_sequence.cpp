// Views by their sequence number.
#include "show/view_sequence.h"

#include "bedrock/debug.h"
#include "show/views.h"
#include "show/work_view.h"

namespace {

// Looks up an open view by its number and gives its matrix and origin. The wanted number travels
// through the view cycle as user data, and the visitor stores the match there and stops the cycle.
struct Wanted {
    int number;
    VIEW_base* found;
};

bool TakeNumbered(VIEW_base* view, DSS_VIEW_cycle_data_s* data) {
    auto* wanted = static_cast<Wanted*>(data->user_data);
    if (view->Number() != wanted->number) return true;
    wanted->found = view;
    return false;
}

}  // namespace

int DSS_VIEW_ask_work_vseq() { return DSS_VIEW_ask_vseq_of_tag(DSS_VIEW_ask_work_view()); }

int v6055(int vseq, double matrix[9], double origin[3]) {
    Wanted wanted{vseq, nullptr};
    if (vseq > 0) DSS_VIEW_for_all_views(1, TakeNumbered, &wanted);
    // The outputs are filled even when the call is refused: without a match they are the identity
    // matrix and the absolute origin.
    DSS_VIEW_ask_3x3(wanted.found, matrix);
    static constexpr double kAbsoluteOrigin[3] = {0, 0, 0};
    const double* from = wanted.found ? wanted.found->Origin() : kAbsoluteOrigin;
    for (int i = 0; i < 3; ++i) origin[i] = from[i];
    return wanted.found ? 0 : RDEBUG_REFUSE(1, "v6055", "no open view has the number %d", vseq);
}
