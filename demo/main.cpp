// figur_demo: what the library does, in two runs (see journals.cpp and
// following.cpp): journals replayed into a part, a spline through the associative
// points they make, an edit through a second journal and the STEP file of the
// result; then associative points and smart lines that follow their parents
// through update, undo, save and load. Exit status 0 when everything followed.
//
//   figur_demo [--journals DIR] [--step FILE]
//     --journals DIR   the shipped journals (default: the source tree's demo/journals)
//     --step FILE      the STEP file written (default: figur_demo.step)
#include <cstdio>
#include <string>

#include "bedrock/error.h"
#include "core/figur_register_schemas.h"
#include "startup/startup.h"
#include "demo/demo.h"
#include "numera/tol.h"

int main(int argc, char** argv) {
    figur_demo::JournalRun run{FIGUR_DEMO_JOURNALS, "figur_demo.step"};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--journals" || a == "--step") && i + 1 < argc) {
            (a == "--journals" ? run.journals : run.step) = argv[++i];
        } else {
            std::fprintf(stderr, "usage: figur_demo [--journals DIR] [--step FILE]\n");
            return 2;
        }
    }
    if (!FIGUR_ask_schemas_registered()) {
        std::printf("the library's classes did not register at load\n");
        return 1;
    }
    try {
        LIBFIGUR_init_zwufun();
        PXSFAC_set_part_to_kernel(0.001);  // millimetre parts, metre kernel
    } catch (const Orvo::Error::Severe& e) {
        std::fprintf(stderr, "figur_demo: error %d: %s\n", e.Code(), e.what());
        return 1;
    }
    const int journals = figur_demo::RunJournals(run);
    const int following = figur_demo::RunFollowing();
    return journals != 0 || following != 0 ? 1 : 0;
}
