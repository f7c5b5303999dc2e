// The current view's clipping and device coordinates.
#include "show/view_clipping.h"

#include <array>
#include <cmath>
#include <map>

#include "show/datum_view.h"
#include "numera/vector.h"
#include "show/work_view.h"

namespace {

// The model extent a view shows until the display sets it.
constexpr std::array<double, 4> kDefaultClipping = {-100.0, 100.0, -100.0, 100.0};

// Holds only the views whose clipping was set; the others get kDefaultClipping when asked.
std::map<const VIEW_base*, std::array<double, 4>>& Clippings() {
    static std::map<const VIEW_base*, std::array<double, 4>> clippings;
    return clippings;
}

struct Found {
    VIEW_base* view = nullptr;
    int number = 0;
};

bool FindView(VIEW_base* view, DSS_VIEW_cycle_data_s* data) {
    auto* found = static_cast<Found*>(data->user_data);
    // Returning true goes on to the next view; the match returns false and ends the cycle.
    if (view->Number() != found->number) return true;
    found->view = view;
    return false;
}

}  // namespace

namespace {

// The sequence made current with dsp598; 0 for the work view's.
int& CurrentVseq() {
    static int vseq = 0;
    return vseq;
}

}  // namespace

int dsp599() {
    const int current = CurrentVseq();
    // A stored number counts only while an open view has it. Otherwise the work view's number is
    // the answer, or 0 when no view is open.
    if (current != 0 && DISPLAY_ask_tag_of_active_vseq(current)) return current;
    return DSS_VIEW_ask_vseq_of_tag(DSS_VIEW_ask_work_view());
}

// The work view's own number is stored as 0, so that dsp599 keeps following the work view instead
// of a fixed number. Other numbers are stored unchecked, since dsp599 tests them when asked.
void dsp598(int vseq) { CurrentVseq() = vseq == DSS_VIEW_ask_vseq_of_tag(DSS_VIEW_ask_work_view()) ? 0 : vseq; }

VIEW_base* DISPLAY_ask_tag_of_active_vseq(int vseq) {
    // Open views are numbered from 1, so 0 and negative numbers name none.
    if (vseq <= 0) return nullptr;
    Found found{nullptr, vseq};
    DSS_VIEW_for_all_views(1, &FindView, &found);
    return found.view;
}

// Fills clipping in every case: a null view gets the default extent along with the return value 1.
int DSS_VIEW_ask_xy_clipping(const VIEW_base* view, double clipping[4]) {
    const auto stored = view ? Clippings().find(view) : Clippings().end();
    const std::array<double, 4>& values = stored != Clippings().end() ? stored->second : kDefaultClipping;
    for (int i = 0; i < 4; ++i) clipping[i] = values[i];
    return view ? 0 : 1;
}

bool DSS_VIEW_set_xy_clipping(const VIEW_base* view, const double clipping[4]) {
    if (!view) return false;
    if (!Orvo::Math::AllFinite(clipping, 4)) return false;
    // The order is low x, high x, low y, high y, and each low must be strictly below its high; a
    // region of no width or height is refused and the stored one stays.
    if (!(clipping[0] < clipping[1]) || !(clipping[2] < clipping[3])) return false;
    Clippings()[view] = {clipping[0], clipping[1], clipping[2], clipping[3]};
    return true;
}

// Turns the point by the view's rows and divides by the active scale; the view's origin takes no
// part. With no view and the scale 2, (4, 0, 6) becomes (2, 0, 3).
void MAP_abs_to_vdc(const VIEW_base* view, const double model[3], double vdc[3]) {
    static const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double* rows = view ? view->Matrix() : identity;
    const double scale = DISP_ask_active_view_scale();
    for (int r = 0; r < 3; ++r)
        vdc[r] = (rows[3 * r] * model[0] + rows[3 * r + 1] * model[1] + rows[3 * r + 2] * model[2]) / scale;
}

double DSS_ask_vdc_to_screen_scale(const VIEW_base*) { return 1.0; }
