// Law functions: a table of small value laws kept by identifier.
#include "solidshape/laws.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Keeps small functions of one parameter in a table shared by the whole program and evaluates them
// by integer identifier. The create functions check their input and hand a Law to Store, which
// numbers from 1 up, so that 0 is free to mean a refusal. The later queries look the identifier up
// again on each call. They index values without a size check, so they rely on the layout that the
// create functions give each type.
struct Law {
    int type = 0;
    std::vector<double> parameters;  // type 4 only
    std::vector<double> values;      // type 1: one; types 2 and 3: start, end; type 4: one per parameter
};

std::map<int, Law>& Laws() {
    static std::map<int, Law> laws;
    return laws;
}

int Store(Law law) {
    // The counter goes on rising even after MODL_law_delete clears the table, so an old identifier
    // does not come to name a newer law.
    static int next = 0;
    Laws()[++next] = std::move(law);
    return next;
}

bool Finite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

int MODL_law_create_constant(double value) {
    if (!std::isfinite(value)) return 0;
    return Store({1, {}, {value}});
}

int MODL_law_create_linear(double start, double end) {
    if (!std::isfinite(start) || !std::isfinite(end)) return 0;
    return Store({2, {}, {start, end}});
}

int MODL_law_create_cubic(double start, double end) {
    if (!std::isfinite(start) || !std::isfinite(end)) return 0;
    return Store({3, {}, {start, end}});
}

int MODL_law_create_points(const std::vector<double>& parameters, const std::vector<double>& values) {
    if (parameters.size() < 2 || parameters.size() != values.size() || !Finite(parameters) || !Finite(values)) return 0;
    // Strictly rising parameters keep the divisor of the slope in MODL_law_ev_e above zero; 0, 1,
    // 1 is refused.
    for (std::size_t i = 1; i < parameters.size(); ++i)
        if (!(parameters[i] > parameters[i - 1])) return 0;
    return Store({4, parameters, values});
}

// 0 is never handed out by Store, so it can stand for the whole table here. An unknown identifier
// erases nothing.
void MODL_law_delete(int law) {
    if (law == 0)
        Laws().clear();
    else
        Laws().erase(law);
}

int MODL_law_id_type(int law) {
    const auto it = Laws().find(law);
    return it == Laws().end() ? 0 : it->second.type;
}

int MODL_law_ev_e(int law, int derivative, double parameter, double* value) {
    *value = 0.0;
    const auto it = Laws().find(law);
    if (it == Laws().end()) return 1;
    if ((derivative != 0 && derivative != 1) || !std::isfinite(parameter)) return 2;
    const Law& l = it->second;
    switch (l.type) {
    case 1: *value = derivative == 0 ? l.values[0] : 0.0; break;
    // The parameter is not clamped: from 2 to 6, a parameter of 1.5 gives 2 + 1.5 * 4 = 8.
    case 2: {
        const double span = l.values[1] - l.values[0];
        *value = derivative == 0 ? l.values[0] + parameter * span : span;
        break;
    }
    // The slope is zero at 0 and at 1. From 2 to 6, a parameter of 0.25 gives 2 + 4 * 0.0625 * 2.5
    // = 2.625.
    case 3: {
        const double t = parameter, span = l.values[1] - l.values[0];
        *value = derivative == 0 ? l.values[0] + span * t * t * (3.0 - 2.0 * t) : span * 6.0 * t * (1.0 - t);
        break;
    }
    default: {
        const auto& p = l.parameters;
        const auto& v = l.values;
        // Outside the table the end values hold with derivative 0, and this includes the first and
        // last parameter themselves. These two exits also keep i + 1 within the vectors below.
        if (parameter <= p.front()) {
            *value = derivative == 0 ? v.front() : 0.0;
            break;
        }
        if (parameter >= p.back()) {
            *value = derivative == 0 ? v.back() : 0.0;
            break;
        }
        // upper_bound finds the first parameter above the given one, and the segment starts one
        // before it. With parameters 0, 1, 3 and a parameter of 1 it finds index 2, so i is 1: an
        // inner point takes the slope of the segment that follows it.
        const std::size_t i = std::upper_bound(p.begin(), p.end(), parameter) - p.begin() - 1;
        const double slope = (v[i + 1] - v[i]) / (p[i + 1] - p[i]);
        *value = derivative == 0 ? v[i] + slope * (parameter - p[i]) : slope;
        break;
    }
    }
    return 0;
}

int MODL_law_f_val_box(int law, double box[2]) {
    const auto it = Laws().find(law);
    if (it == Laws().end()) return 1;
    // Every type takes its extreme values at its defining values.
    const auto& v = it->second.values;
    box[0] = *std::min_element(v.begin(), v.end());
    box[1] = *std::max_element(v.begin(), v.end());
    return 0;
}
