// Two parts whose expressions read each other in a ring, which no edit can make
// (it is refused) but part files can: a file of one part brought back from before
// the other part's expression named it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "docu/exp.h"
#include "docu/part.h"
#include "testsupport/part.h"
#include "testsupport/paths.h"

namespace testsupport {

// The foreign name of `lhs` of the part.
inline std::string ForeignNameOf(tag_t part, const char* lhs) {
    return EXP_generate_foreign_name(Orvo::ExpKq::AskNameOfPart(part).c_str(), lhs);
}

// Makes in `a` k = 1, w = "b"::y and x = w + k, in `b` y = "a"::x + 1: b is saved
// while y reads x (x = 1, so y = 2), then x is made to read w (y = 5 by then, so
// w = 5, x = 6), and b is opened again from the file saved before. Both parts stay
// loaded with the ring x, w, y holding the values saved: 6, 5 and 2. Of the ring
// only w and y name another part. `beforeTheRing` runs while x reads w and b is
// still loaded. Interpart expressions must be on.
inline void OpenPartsInARing(ScratchPart& a, ScratchPart& b, const std::function<void()>& beforeTheRing = {}) {
    EXP_create_exp_tag(a.Tag(), "k = 1");
    const tag_t x = EXP_create_exp_tag(a.Tag(), "x = 1");
    const tag_t y = EXP_create_exp_tag(b.Tag(), ("y = " + ForeignNameOf(a.Tag(), "x") + " + 1").c_str());
    EXP_create_exp_tag(a.Tag(), ("w = " + ForeignNameOf(b.Tag(), "y")).c_str());
    for (ScratchPart* part : {&a, &b, &a}) PART_save(part->Tag(), nullptr);
    const std::string older = TempPath("ring_older_" + std::filesystem::path(b.Path()).filename().string());
    std::filesystem::copy_file(b.Path(), older, std::filesystem::copy_options::overwrite_existing);
    EXP_edit_exp_tag(y, "5");
    EXP_edit_exp_tag(x, "w + k");
    if (beforeTheRing) beforeTheRing();
    for (ScratchPart* part : {&a, &b}) PART_save(part->Tag(), nullptr);
    PART_close(b.Tag());
    std::filesystem::copy_file(older, b.Path(), std::filesystem::copy_options::overwrite_existing);
    b.Reopened(PART_open(b.Path().c_str()));
}

}  // namespace testsupport
