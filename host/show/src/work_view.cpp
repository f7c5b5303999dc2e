// The work view of the display and its orientation.
#include "show/work_view.h"

namespace {

bool TakeFirst(VIEW_base* view, DSS_VIEW_cycle_data_s* data) {
    *static_cast<VIEW_base**>(data->user_data) = view;
    return false;  // the first view is the work view
}

}  // namespace

VIEW_base* DSS_VIEW_ask_work_view() {
    VIEW_base* work = nullptr;
    DSS_VIEW_for_all_views(1, TakeFirst, &work);
    return work;
}

int DSS_VIEW_ask_3x3(const VIEW_base* view, double matrix[9]) {
    static constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double* from = view ? view->Matrix() : kIdentity;
    for (int i = 0; i < 9; ++i) matrix[i] = from[i];
    return view ? 0 : 1;
}

int DSS_VIEW_ask_vseq_of_tag(const VIEW_base* view) { return view ? view->Number() : 0; }
