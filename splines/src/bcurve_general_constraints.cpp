// Point constraints of the general spline: the flag words and the public
// constraint types, unpacking the four packed lists per point, removing points,
// converting the oldest stored form, the out-of-date test and the points whose
// interpart link is broken.
//
// The packed lists hold, in point order, one entry for every point that takes
// one by its flag word (general_constraints.h): packing, unpacking and removal
// all count by the words, so the lists and the points stay in step whatever the
// entries hold (0 for an automatic condition not inferred yet).
#include <algorithm>
#include <cstring>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "core/interpart.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "splines/BCURVE.h"
#include "splines/bcurve_general.h"
#include "splines/spline_errors.h"
#include "general_constraints.h"
#include "xforms/xform.h"

using namespace splines;

namespace {

// The flag word of a public constraint type with its direction type, magnitude
// and attachment flag.
int EncodeWord(int type, int dirType, tag_t magnitude, bool attach) {
    int word = 0;
    if (type >= BCURVE_GENERAL_CTYPE_AUTO_G1 && type <= BCURVE_GENERAL_CTYPE_AUTO_G3) word |= kAutomaticBit;
    if (magnitude != NULL_TAG) word |= kMagnitudeBit;
    switch (type) {
    case 1:
    case 2:
    case 101: word |= 1; break;
    case 3:
    case 4:
    case 102: word |= 2; break;
    case 5:
    case 6:
    case 103: word |= 3; break;
    default: break;
    }
    if (dirType == 1) word |= kDirectionType1;
    if (dirType == 2) word |= kDirectionType2;
    if (dirType == 3) word |= kDirectionType1 | kDirectionType2;
    if (attach) word |= kAttachBit;
    return word;
}

int DecodeType(int word) {
    const int level = LevelOf(word);
    const bool magnitude = (word & kMagnitudeBit) != 0;
    if (level >= 1 && level <= 3 && (word & kAutomaticBit)) return 100 + level;
    switch (level) {
    case 3: return magnitude ? 6 : 5;
    case 2: return magnitude ? 4 : 3;
    case 1: return magnitude ? 2 : 1;
    default: return 0;
    }
}

int DecodeDirectionType(int word) {
    if (word & kDirectionOverride) return 0;
    const bool one = (word & kDirectionType1) != 0, two = (word & kDirectionType2) != 0;
    return one && two ? 3 : one ? 1 : two ? 2 : 0;
}

template <class T>
T* NewArray(int count) {
    return count > 0 ? static_cast<T*>(SM_alloc(sizeof(T) * count)) : nullptr;
}

// The flag words of the definition.
std::vector<int> Words(const Orvo::BCURVE_general_parms* parms) {
    std::vector<int> words(parms->GetNumberOfCTypes());
    for (int i = 0; i < static_cast<int>(words.size()); ++i) words[i] = parms->GetNthCType(i);
    return words;
}

// Per-point entries of the packed lists, read by the flag words; a list shorter
// than the words claim reads 0 where it ends.
struct Unpacked {
    std::vector<tag_t> points, dirs, mags, cvtrs, dcvtrs;
};

Unpacked Unpack(const Orvo::BCURVE_general_parms* parms) {
    const std::vector<int> words = Words(parms);
    const int n = parms->GetNumberOfPoss();
    const int dirCount = parms->GetNumberOfDirs(), magCount = parms->GetNumberOfMags();
    const int cvtrCount = parms->GetNumberOfCvtrs(), dcvtrCount = parms->GetNumberOfDCvtrs();
    Unpacked u;
    u.points.assign(n, NULL_TAG);
    u.dirs.assign(n, NULL_TAG);
    u.mags.assign(n, NULL_TAG);
    u.cvtrs.assign(n, NULL_TAG);
    u.dcvtrs.assign(n, NULL_TAG);
    int d = -1, m = -1, c = -1, k = -1;
    for (int i = 0; i < n; ++i) {
        u.points[i] = parms->GetNthPoss(i);
        const int word = i < static_cast<int>(words.size()) ? words[i] : 0;
        if (TakesDirection(word) && ++d < dirCount) u.dirs[i] = parms->GetNthDir(d);
        if (TakesMagnitude(word) && ++m < magCount) u.mags[i] = parms->GetNthMag(m);
        if (TakesCurvature(word) && ++c < cvtrCount) u.cvtrs[i] = parms->GetNthCvtr(c);
        if (TakesCurvatureDerivative(word) && ++k < dcvtrCount) u.dcvtrs[i] = parms->GetNthDCvtr(k);
    }
    return u;
}

tag_t* Hand(const std::vector<tag_t>& values) {
    tag_t* out = NewArray<tag_t>(static_cast<int>(values.size()));
    if (out) std::copy(values.begin(), values.end(), out);
    return out;
}

// The run [first, last] of the entries of one packed list: its start (the
// entries of the points before) and the entries of the points in the run.
struct Run {
    int start = 0;
    int count = 0;
};

template <class Takes>
Run RunOf(const std::vector<int>& words, int first, int last, Takes takes) {
    Run run;
    for (int i = 0; i <= last && i < static_cast<int>(words.size()); ++i) {
        if (!takes(words[i])) continue;
        (i < first ? run.start : run.count) += 1;
    }
    return run;
}

void RemoveRun(Orvo::BCURVE_general_parms* parms, const Orvo::OM::AttributeId& list, Run run) {
    const int length = OM_ask_array_length(parms, list);
    const int count = std::min(run.count, length - run.start);
    if (count > 0) OM_remove_elems(parms, list, run.start, count);
}

}  // namespace

namespace Orvo {

int BCURVE_general_parms::GetConstraintType(int index) const { return DecodeType(GetNthCType(index)); }

void BCURVE_general_parms::set_ctypes_and_adirs(int count, const int* types, const int* dirTypes, const tag_t* mags,
                                                const bool* attach) {
    SetNumberOfCTypes(0);
    SetNumberOfCTypes(std::max(count, 0));
    for (int i = 0; i < count; ++i) {
        const int word = EncodeWord(types ? types[i] : 0, dirTypes ? dirTypes[i] : 0, mags ? mags[i] : NULL_TAG,
                                    attach ? attach[i] : false);
        SetNthCType(i, static_cast<short>(word));
    }
}

void BCURVE_general_parms::get_ctypes_and_adirs(int* count, int** types, int** dirTypes, bool** attach) const {
    const std::vector<int> words = Words(this);
    const int n = static_cast<int>(words.size());
    *count = n;
    *types = NewArray<int>(n);
    *dirTypes = NewArray<int>(n);
    *attach = NewArray<bool>(n);
    for (int i = 0; i < n; ++i) {
        (*types)[i] = DecodeType(words[i]);
        (*dirTypes)[i] = DecodeDirectionType(words[i]);
        (*attach)[i] = (words[i] & kAttachBit) != 0;
    }
}

void BCURVE_general_parms::get_all_constraints(tag_t** points, tag_t** dirs, tag_t** mags, tag_t** cvtrs,
                                               tag_t** dcvtrs) const {
    const Unpacked u = Unpack(this);
    *points = Hand(u.points);
    *dirs = Hand(u.dirs);
    *mags = Hand(u.mags);
    *cvtrs = Hand(u.cvtrs);
    *dcvtrs = Hand(u.dcvtrs);
}

tag_t BCURVE_general_parms::GetSOConstraint(int index, int kind) const {
    if (index < 0 || index >= GetNumberOfPoss()) return NULL_TAG;
    if (kind == BCURVE_GENERAL_SO_POINT) return GetNthPoss(index);
    const Unpacked u = Unpack(this);
    switch (kind) {
    case BCURVE_GENERAL_SO_DIRECTION: return u.dirs[index];
    case BCURVE_GENERAL_SO_MAGNITUDE: return u.mags[index];
    case BCURVE_GENERAL_SO_CURVATURE: return u.cvtrs[index];
    case BCURVE_GENERAL_SO_CURVATURE_DERIVATIVE: return u.dcvtrs[index];
    default: return NULL_TAG;
    }
}

bool BCURVE_general_parms::IsAutomaticConstraint(int index, bool& attach) const {
    attach = false;
    if (index < 0 || index >= GetNumberOfPoss()) return false;
    const int word = GetNthCType(index);
    attach = (word & kAttachBit) != 0;
    return HasLevel(word, 1) && (word & kAutomaticBit) != 0;
}

// Points first to last leave with their entries in the four lists. The runs of
// the lists are counted by the flag words, as packing lays them out, so the
// entries left stay with their points. Parameters and knots are not per point:
// they keep their length, and the caller fits them to the points that remain.
// A run reaching outside the points raises the index error and changes nothing;
// words fewer than the points lose what they hold of the run.
void BCURVE_general_parms::remove_constraint_tags(int a, int b) {
    const int first = std::min(a, b), last = std::max(a, b);
    const std::vector<int> words = Words(this);
    const Run dirs = RunOf(words, first, last, TakesDirection);
    const Run mags = RunOf(words, first, last, TakesMagnitude);
    const Run cvtrs = RunOf(words, first, last, TakesCurvature);
    const Run dcvtrs = RunOf(words, first, last, TakesCurvatureDerivative);
    const int count = last - first + 1;
    OM_remove_elems(this, possAttId, first, count);
    // Words fewer than the points lose the part of the run they hold.
    const int wordCount = static_cast<int>(words.size());
    if (wordCount > first) OM_remove_elems(this, ctypesAttId, first, std::min(count, wordCount - first));
    RemoveRun(this, dirsAttId, dirs);
    RemoveRun(this, magsAttId, mags);
    RemoveRun(this, cvtrsAttId, cvtrs);
    RemoveRun(this, dcvtrsAttId, dcvtrs);
}

// Version 0 stored the public types 0 to 4 themselves; types 2 and 4 carried a
// magnitude entry each. The words become flag words that keep those magnitudes
// (the magnitude list then holds exactly the non-zero ones, in point order).
void BCURVE_general_parms::convert_ctypes() {
    if (GetVersion() != 0) return;
    const int n = GetNumberOfCTypes();
    std::vector<int> types(n);
    for (int i = 0; i < n; ++i) {
        types[i] = GetNthCType(i);
        if (types[i] < 0 || types[i] > 4) ERROR_raise(__FILE__, __LINE__, kSplineErrorCode, "Invalid constraint type");
    }
    std::vector<tag_t> mags(n, NULL_TAG);
    const int stored = GetNumberOfMags();
    for (int i = 0, m = 0; i < n; ++i)
        if ((types[i] == 2 || types[i] == 4) && m < stored) mags[i] = GetNthMag(m++);
    set_ctypes_and_adirs(n, types.data(), nullptr, mags.data(), nullptr);
    SetNumberOfMags(0);
    for (tag_t mag : mags)
        if (mag != NULL_TAG) SetNthMag(GetNumberOfMags(), mag);
    SetVersion(1);
}

bool BCURVE_general_parms::are_constraints_up_to_date() const {
    const Unpacked u = Unpack(this);
    for (const std::vector<tag_t>* list : {&u.points, &u.mags, &u.dirs, &u.cvtrs, &u.dcvtrs})
        for (tag_t tag : *list)
            if (tag != NULL_TAG && RM_ask_out_of_date_state(tag)) return false;
    return true;
}

bool BCURVE_general_parms::IsIPSoWithBrokenLink(tag_t object) const {
    tag_t source = NULL_TAG, xform = NULL_TAG;
    IP_ask_data_of_extract_so(object, &source, &xform);
    if (source == NULL_TAG || xform == NULL_TAG) return false;
    if (XFORM_is_xform_dumb(xform)) return true;
    if (IP_are_objects_in_same_part(object, source)) {
        if (RM_has_tombstone_refs(source)) return true;
        if (!RM_ask_alive_state(source)) {
            source = IP_ask_defining_entity_of_so(source);
            if (source == NULL_TAG) return true;
        }
    }
    return !IP_xform_and_proto_same_part(xform, source);
}

// Only the defining points are examined: a direction, scalar or offset whose
// link is broken is left to its own update. A plain point (or none) has no
// extract data, so it is never broken.
bool BCURVE_general_parms::HasBrokenIPConstraint() const {
    const int n = GetNumberOfPoss();
    for (int i = 0; i < n; ++i) {
        if (IsIPSoWithBrokenLink(GetNthPoss(i))) return true;
    }
    return false;
}

void BCURVE_general_parms::MakeBrokenIPConstraintsDumb() {
    const int n = GetNumberOfPoss();
    for (int i = 0; i < n; ++i) {
        const tag_t point = GetNthPoss(i);
        if (IsIPSoWithBrokenLink(point)) SO_delete_parms(point);
    }
}

void BCURVE_general_parms::DeleteAutomaticConstraints(const BCURVE_tag_set& keep) {
    const std::vector<int> words = Words(this);
    const int dirCount = GetNumberOfDirs(), cvtrCount = GetNumberOfCvtrs(), dcvtrCount = GetNumberOfDCvtrs();
    auto drop = [&](int index, int length, tag_t (BCURVE_general_parms::*get)(int) const,
                    void (BCURVE_general_parms::*set)(int, tag_t)) {
        if (index >= length) return;
        const tag_t tag = (this->*get)(index);
        if (tag == NULL_TAG || keep.count(tag)) return;
        (this->*set)(index, NULL_TAG);
        UPDATE_log_entity_to_delete(tag);
    };
    int d = -1, c = -1, k = -1;
    for (int word : words) {
        const bool automatic = HasLevel(word, 1) && (word & kAutomaticBit);
        if (TakesDirection(word) && ++d >= 0 && automatic)
            drop(d, dirCount, &BCURVE_general_parms::GetNthDir, &BCURVE_general_parms::SetNthDir);
        if (TakesCurvature(word) && ++c >= 0 && automatic)
            drop(c, cvtrCount, &BCURVE_general_parms::GetNthCvtr, &BCURVE_general_parms::SetNthCvtr);
        if (TakesCurvatureDerivative(word) && ++k >= 0 && automatic)
            drop(k, dcvtrCount, &BCURVE_general_parms::GetNthDCvtr, &BCURVE_general_parms::SetNthDCvtr);
    }
}

}  // namespace Orvo
