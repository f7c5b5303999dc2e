// A chain of scalars driven by expressions: expression e0 = 1 and ei = e(i-1) + 1,
// and scalar i follows ei. The root changes (e0 is edited), the expression store
// recomputes the chain and logs every changed expression, and one update brings
// all the scalars up to date: the time of each step per scalar, best of the
// repeats, after the time of setting the chain up. Beside it a chain where each scalar extracts the one before, so that
// the update itself runs down a chain of that length. Run by hand:
// scalars_bench [scalars] [repeats].
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "docu/exp.h"
#include "docu/part.h"
#include "docu/so.h"
#include "docu/update.h"
#include "scalars/scalar.h"
#include "testsupport/paths.h"

namespace {

// Process CPU time: the machine may be shared, and waiting is not the library's cost.
double Now() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

struct Timing {
    double edit = 0, update = 0;
};

// The best of `repeats` runs of `change` followed by one update; `check` is told
// the run's index after the update and answers whether the chain followed.
template <class Change, class Check>
Timing Best(int repeats, Change change, Check check) {
    Timing best{1e30, 1e30};
    for (int r = 0; r < repeats; ++r) {
        const double t0 = Now();
        change(r);
        const double t1 = Now();
        UPDATE_do_update();
        const double t2 = Now();
        if (!check(r)) {
            std::fprintf(stderr, "the chain did not follow its root\n");
            std::exit(1);
        }
        best.edit = std::min(best.edit, t1 - t0);
        best.update = std::min(best.update, t2 - t1);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    SO_init_modules();
    SCALAR_init_module();
    const std::string file = testsupport::TempPath("scalars_bench.prt");
    std::remove(file.c_str());
    const tag_t part = PART_create_part(file.c_str(), PART_UNITS_MM, nullptr);
    CONTEXT_set_work_part(part);

    // Expression chain: ei = e(i-1) + 1, scalar i follows ei. Setting it up is
    // timed too: each new expression's name is checked against the part's.
    std::vector<tag_t> expressions, scalars;
    const double s0 = Now();
    expressions.push_back(EXP_create_exp_tag(part, "e0 = 1"));
    for (int i = 1; i < n; ++i) {
        std::string formula = "e";
        formula += std::to_string(i) + " = e" + std::to_string(i - 1) + " + 1";
        expressions.push_back(EXP_create_exp_tag(part, formula.c_str()));
    }
    const double s1 = Now();
    for (int i = 0; i < n; ++i)
        scalars.push_back(SCALAR_create_exp(part, SO_update_within_modeling, expressions[i], SCALAR_dim_length));
    const double s2 = Now();
    UPDATE_clear_log();
    std::printf("%d expressions and scalars set up:\n", n);
    std::printf("  the expressions:                           %.3f ms (%.3f us per expression)\n", 1e3 * (s1 - s0),
                1e6 * (s1 - s0) / n);
    std::printf("  the scalars following them:                %.3f ms (%.3f us per scalar)\n", 1e3 * (s2 - s1),
                1e6 * (s2 - s1) / n);
    const Timing exp = Best(
        repeats, [&](int r) { EXP_edit_exp_tag(expressions[0], std::to_string(2 + r).c_str()); },
        [&](int r) { return SCALAR_ask_double(scalars.back()) == 2.0 + r + n - 1; });
    std::printf("%d scalars following a chain of expressions, the root expression edited:\n", n);
    std::printf("  the expression store recomputes the chain: %.3f ms (%.3f us per expression)\n", 1e3 * exp.edit,
                1e6 * exp.edit / n);
    std::printf("  one update of the scalars:                 %.3f ms (%.3f us per scalar)\n", 1e3 * exp.update,
                1e6 * exp.update / n);
    std::printf("  both:                                      %.3f ms (%.3f us per scalar)\n",
                1e3 * (exp.edit + exp.update), 1e6 * (exp.edit + exp.update) / n);

    // Extracted chain: a plain root and each scalar extracting the one before, so
    // that the update itself runs down a chain n long.
    std::vector<tag_t> chain{SCALAR_create_double(part, SO_update_within_modeling, 1.0, 0)};
    for (int i = 1; i < n; ++i)
        chain.push_back(SCALAR_create_extract(part, SO_update_within_modeling, chain.back(), NULL_TAG, 0));
    UPDATE_clear_log();
    const Timing ext = Best(
        repeats,
        [&](int r) {
            SCALAR_set_double(chain[0], 2.0 + r);
            UPDATE_log_entity_changed(chain[0]);
        },
        [&](int r) { return SCALAR_ask_double(chain.back()) == 2.0 + r; });
    std::printf("%d scalars each extracting the one before, the root changed:\n", n);
    std::printf("  one update of the chain:                   %.3f ms (%.3f us per scalar)\n", 1e3 * ext.update,
                1e6 * ext.update / n);
    PART_close(part);
    return 0;
}
