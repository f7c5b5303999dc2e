// A three-level assembly whose placements do not commute and whose parts differ
// in units, for tests and benchmarks of assembly contexts:
//   A (mm) holds S1 (mm) turned a quarter about Z and moved 10 along X, and S2
//   (inches) moved 100 mm along Y; S1 holds L1 (mm) moved 5 mm along X, S2 holds
//   L2 (inches) turned a quarter about X and moved 1 inch along X.
// A fourth level can be added under L1 for paths three instances long: L1 holds
// K1 (mm) moved 2 mm along Z.
// The parts are scratch files of the process, removed by Close.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "docu/part.h"
#include "instances/occ.h"
#include "testsupport/paths.h"

namespace testsupport {

// A quarter turn about Z, a quarter turn about X (each followed by a move), and a move.
inline void TurnZ(double tx, double ty, double tz, double m[16]) {
    const double r[16] = {0, -1, 0, tx, 1, 0, 0, ty, 0, 0, 1, tz, 0, 0, 0, 1};
    std::copy(r, r + 16, m);
}
inline void TurnX(double tx, double ty, double tz, double m[16]) {
    const double r[16] = {1, 0, 0, tx, 0, 0, -1, ty, 0, 1, 0, tz, 0, 0, 0, 1};
    std::copy(r, r + 16, m);
}
inline void Move(double tx, double ty, double tz, double m[16]) {
    const double r[16] = {1, 0, 0, tx, 0, 1, 0, ty, 0, 0, 1, tz, 0, 0, 0, 1};
    std::copy(r, r + 16, m);
}

struct ThreeLevelAssembly {
    // Makes the parts (file names "<prefix>_a.prt", ...), places them and makes A
    // the work and root part.
    void Build(const std::string& prefix) {
        a = Part(prefix + "_a.prt", PART_UNITS_MM);
        s1 = Part(prefix + "_s1.prt", PART_UNITS_MM);
        s2 = Part(prefix + "_s2.prt", PART_UNITS_INCHES);
        l1 = Part(prefix + "_l1.prt", PART_UNITS_MM);
        l2 = Part(prefix + "_l2.prt", PART_UNITS_INCHES);
        double m[16];
        Move(5, 0, 0, m);
        l1InS1 = OCC_create_instance(s1, l1, m, "L1");
        TurnX(1, 0, 0, m);
        l2InS2 = OCC_create_instance(s2, l2, m, "L2");
        TurnZ(10, 0, 0, m);
        s1InA = OCC_create_instance(a, s1, m, "S1");
        Move(0, 100, 0, m);
        s2InA = OCC_create_instance(a, s2, m, "S2");
        root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(a));
        s1Occ = OCC_find_child_part_occ_of_instance(root, s1InA);
        s2Occ = OCC_find_child_part_occ_of_instance(root, s2InA);
        l1Occ = OCC_find_child_part_occ_of_instance(s1Occ, l1InS1);
        l2Occ = OCC_find_child_part_occ_of_instance(s2Occ, l2InS2);
        CONTEXT_set_work_part(a);
        CONTEXT_set_root_part_quiet(a);
    }
    // Adds the fourth level (file name "<prefix>_k1.prt") under L1.
    void AddFourthLevel(const std::string& prefix) {
        k1 = Part(prefix + "_k1.prt", PART_UNITS_MM);
        double m[16];
        Move(0, 0, 2, m);
        k1InL1 = OCC_create_instance(l1, k1, m, "K1");
        k1Occ = OCC_find_child_part_occ_of_instance(l1Occ, k1InL1);
    }
    // Closes the parts still loaded and removes their files.
    void Close() {
        for (tag_t p : {a, s1, s2, l1, l2, k1})
            if (p != NULL_TAG && PART_is_part_loaded(p)) PART_close(p);
        for (const std::string& f : files) std::remove(f.c_str());
        files.clear();
    }
    tag_t Part(const std::string& name, int units) {
        files.push_back(TempPath(name));
        std::remove(files.back().c_str());
        return PART_create_part(files.back().c_str(), units, nullptr);
    }

    std::vector<std::string> files;
    tag_t a = 0, s1 = 0, s2 = 0, l1 = 0, l2 = 0, k1 = 0;
    tag_t l1InS1 = 0, l2InS2 = 0, s1InA = 0, s2InA = 0, k1InL1 = 0;
    tag_t root = 0, s1Occ = 0, s2Occ = 0, l1Occ = 0, l2Occ = 0, k1Occ = 0;
};

}  // namespace testsupport
