// The orientation-matrix entity: its members, comparison and duplicate search,
// and the plain functions that read and write it.
#include "core/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/MATRIX.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/vector.h"
#include "numera/wcs.h"

namespace {

using Orvo::MATRIX;

// Matrices are equal when every stored value agrees within this.
constexpr double kMatchTolerance = 1e-10;
// Data older than this version may hold matrices that are not orthonormal.
constexpr int kOrthoNormalVersion = 32;

// The matrix entity of a tag (its own entity, never an occurrence). Anything else
// is refused: above checking level 0 with MATRIX_ERR_NOT_MATRIX and `message`, at
// level 0 with the object manager's bad-object error, since reading another
// class's object as a matrix would read memory that is not there.
MATRIX* MatrixEntity(tag_t tag, int access, const char* message) {
    Orvo::RM_entity* entity = RM_ask_non_null_entity(tag, access);
    if (!entity->IsOfClass(MATRIX::ThisClassId)) {
        if (MACH__checking_level > 0) ERROR_raise(__FILE__, __LINE__, MATRIX_ERR_NOT_MATRIX, message, tag);
        Orvo::OM::ThrowBadObjectError(tag, OM_ask_class_name(MATRIX::ThisClassId));
    }
    return static_cast<MATRIX*>(entity);
}

// A value as a count of 1e-9 units, rounded half away from zero. The count is kept
// in 64 bits and saturates beyond that range (NaN counts as the largest), so that
// any finite values keep their order; within ±2.147 (the 32-bit range) the counts
// are those of a 32-bit conversion.
std::int64_t GridCount(double v) {
    constexpr double kLimit = 9.2e18;
    if (std::isnan(v)) return std::numeric_limits<std::int64_t>::max();
    const double scaled = v * 1e9;
    if (scaled >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (scaled <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v >= 0.0 ? scaled + 0.5 : scaled - 0.5);
}

bool ValuesMatch(const double a[6], const double b[6]) {
    for (int i = 0; i < 6; ++i) {
        if (!(std::fabs(a[i] - b[i]) <= kMatchTolerance)) return false;
    }
    return true;
}

void StoredValues(tag_t matrix, double values[6]) { Orvo::OM::TagToPointer<MATRIX>(matrix)->GetElems(values); }

}  // namespace

namespace Orvo {

void MATRIX::ask_matrix(MTX3_s* matrix) const {
    double values[6];
    GetElems(values);
    MTX3_init_no_check(values, values + 3, matrix);
}

void MATRIX::add_owning_prom_occ_part(tag_t part) {
    auto* set = static_cast<OM::AutoSet*>(GetPromOccPartsOwningMatrixOccs());
    if (set == nullptr) {
        set = OM_create_auto_set();
        SetPromOccPartsOwningMatrixOccs(set);
    }
    OM_insert_into_auto_set(set, part);
}

SCRIPTOR::NamingContext* MATRIX::ask_sid_context() const {
    return SCRIPTOR_create_naming_context(PART_ask_part_of_object_p(this), ".QVMatrices");
}

char* MATRIX::ask_journal_class_name() const { return SM_string_copy("QVMatrix"); }

char* MATRIX::GetSid() const {
    // The work coordinate system of the matrix's own part (each part has its own).
    const tag_t part = PART_ask_part_of_object_p(this);
    if (part != NULL_TAG && ask_tag() == PART_ask_wcs_matrix_if_any(part)) return SM_string_copy("WCS");
    double v[6];
    GetElems(v);
    char text[256];
    std::snprintf(text, sizeof text, "%.15lg %.15lg %.15lg %.15lg %.15lg %.15lg", v[0], v[1], v[2], v[3], v[4], v[5]);
    return SM_string_copy(text);
}

bool MATRIX::implement_on_logged_to_delete(bool baseResult) {
    // A partially loaded part cannot tell whether something unloaded still uses it.
    if (PART_partially_loaded(PART_ask_part_of_object_p(this))) return false;
    return baseResult;
}

void MATRIX::implement_is_xferable(int* answer) {
    // An answer already decided stands. Every transfer names the part the copy is
    // made in, so a matrix goes along as a copy of its own there.
    if (*answer == 0) *answer = 2;
}

void MATRIX::implement_fixup_xfered_object(OM::MethodicObject* source, OM_xfer_data_s* transfer) {
    (void)source;
    (void)transfer;
    // Nothing to mend: the copy is a new matrix of the destination part with the
    // source's rows, and the set of parts owning occurrences of the source is a
    // transient attribute that the object manager's copy does not carry, so the
    // copy starts without it.
}

void MATRIX::implement_cascade_destroy() {
    const tag_t tag = ask_tag();
    RM_part_forget_matrix(RM_ask_rm_part_of_entity(tag), tag);
    OCC_delete_occurrences(tag);
    if (auto* set = static_cast<OM::Set*>(GetPromOccPartsOwningMatrixOccs())) {
        for (int i = 0; i < set->Size(); ++i) {
            const tag_t part = set->Member(i);
            if (part != NULL_TAG && TAG_ask_tag_loaded(part)) OCC_delete_occurrences2(tag, part);
        }
        while (set->Size() > 0) set->Remove(set->Member(0));
        SetPromOccPartsOwningMatrixOccs(nullptr);
        OM_delete_object(set);
    }
}

bool MATRIX::MatricesMatch(const double data[6], tag_t matrix) {
    double stored[6];
    StoredValues(matrix, stored);
    return ValuesMatch(data, stored);
}

int MATRIX::CompareMatrixAndData(const double data[6], tag_t matrix) {
    double stored[6];
    StoredValues(matrix, stored);
    for (int i = 0; i < 6; ++i) {
        const std::int64_t given = GridCount(data[i]);
        const std::int64_t kept = GridCount(stored[i]);
        if (given != kept) return given < kept ? -1 : 1;
    }
    return 0;
}

int MATRIX::CompareMatrices(tag_t a, tag_t b) {
    double values[6];
    StoredValues(a, values);
    return CompareMatrixAndData(values, b);
}

tag_t MATRIX::FindDuplicateMatrix(tag_t matrix) {
    double values[6];
    StoredValues(matrix, values);
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(RM_ask_rm_part_of_entity(matrix), ES_MATRIX_TYPE, &cycle);
    // Only the matrices before this one in the part are candidates.
    for (tag_t candidate = RM_next_entity_by_type(&cycle); candidate != NULL_TAG && candidate != matrix;
         candidate = RM_next_entity_by_type(&cycle)) {
        if (MatricesMatch(values, candidate)) return candidate;
    }
    return NULL_TAG;
}

double MATRIX::DiffMatrices(double x, tag_t matrix) {
    return std::fabs(OM::TagToPointer<MATRIX>(matrix)->GetElemsElem(0) - x);
}

}  // namespace Orvo

// ---- Plain functions ---------------------------------------------------------------------

bool MATRIX_ask_raw_data(tag_t matrix, double data[6]) {
    if (OCC_is_occurrence(matrix)) {
        const MATRIX* prototype = MatrixEntity(OCC_ask_prototype_of_occ(matrix), 1,
                                               "Tag %u is not an occurrence of a matrix entity");
        double stored[6];
        prototype->GetElems(stored);
        OCC_transform_direction(stored, matrix, data);
        OCC_transform_direction(stored + 3, matrix, data + 3);
        return true;
    }
    MatrixEntity(matrix, 1, "Tag %u is not a matrix entity")->GetElems(data);
    return false;
}

void MATRIX_set_raw_data(tag_t matrix, const double data[6]) {
    if (OCC_is_occurrence(matrix))
        ERROR_raise(__FILE__, __LINE__, MATRIX_ERR_EDIT_OCCURRENCE, "Cannot edit occurrence matrix %u", matrix);
    MATRIX* entity = MatrixEntity(matrix, 0, "Tag %u is not a matrix entity");
    if (!Orvo::Math::AllFinite(data, 6))
        ERROR_raise(__FILE__, __LINE__, MATRIX_ERR_NOT_ORTHONORMAL, "Input matrix is not orthonormal");
    entity->SetElems(data);
}

void MATRIX_ask_matrix(tag_t matrix, MTX3_s* out) {
    double data[6];
    MATRIX_ask_raw_data(matrix, data);
    MTX3_init(data, data + 3, out);
}

void MATRIX_set_matrix(tag_t matrix, const MTX3_s* in) {
    if (!MTX3_is_ortho_normal(in)) ERROR_internal(__FILE__, __LINE__, "Input matrix is not orthonormal");
    MATRIX_set_raw_data(matrix, in->m);
}

namespace {

void OrthoNormalize(tag_t matrix) {
    double data[6];
    if (MATRIX_ask_raw_data(matrix, data)) return;  // an occurrence follows its prototype
    MTX3_s m;
    MTX3_init_no_check(data, data + 3, &m);
    if (MTX3_ortho_normalize(&m)) {
        MATRIX_set_matrix(matrix, &m);
        ERROR_lprintf("Ortho-normalizing matrix %u\n", matrix);
    }
}

}  // namespace

void MATRIX_ortho_normalize_single(tag_t matrix, int version) {
    if (version < kOrthoNormalVersion) OrthoNormalize(matrix);
}

bool MATRIX_ortho_normalize_all(tag_t part, int version) {
    if (version >= kOrthoNormalVersion) return true;
    if (RM_entity_chain_is_unloaded(part, ES_MATRIX_TYPE)) return false;
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(part, ES_MATRIX_TYPE, &cycle);
    for (tag_t matrix = RM_next_entity_by_type(&cycle); matrix != NULL_TAG; matrix = RM_next_entity_by_type(&cycle))
        OrthoNormalize(matrix);
    return true;
}

// ---- The work coordinate system of the work part ---------------------------------------

namespace {

// Whether `matrix` is a matrix entity of `part` whose stored rows are those of `m`.
bool IsMatrixOfPartWithValues(tag_t matrix, tag_t part, const MTX3_s& m) {
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(matrix);
    if (!object || !object->IsOfClass(MATRIX::ThisClassId) || PART_ask_part_of_object(matrix) != part) return false;
    return MATRIX::MatricesMatch(m.m, matrix);
}

bool AskWorkPartWcs(double origin[3], MTX3_s* matrix, std::uint32_t* matrix_tag) {
    const tag_t part = CONTEXT_ask_work_part();
    if (part == NULL_TAG) return false;
    PART_ask_wcs_origin(part, origin);
    const tag_t tag = matrix_tag ? PART_ask_wcs_matrix(part) : PART_ask_wcs_matrix_if_any(part);
    if (tag != NULL_TAG) {
        MATRIX_ask_matrix(tag, matrix);
    } else {
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, matrix->m);
    }
    if (matrix_tag) *matrix_tag = tag;
    return true;
}

// The caller's matrix entity when it is one of the work part's with these rows; else
// the part's present one when its rows agree; else a new matrix of the part.
bool SetWorkPartWcs(const double origin[3], const MTX3_s* matrix, std::uint32_t matrix_tag) {
    const tag_t part = CONTEXT_ask_work_part();
    if (part == NULL_TAG) return false;
    tag_t tag = matrix_tag;
    if (!IsMatrixOfPartWithValues(tag, part, *matrix)) {
        tag = PART_ask_wcs_matrix_if_any(part);
        if (!IsMatrixOfPartWithValues(tag, part, *matrix)) tag = RM_part_create_matrix(part, matrix->m);
    }
    PART_set_wcs(part, origin, tag);
    return true;
}

}  // namespace

void MATRIX_init_module() {
    RM_set_type_class_mapping(ES_MATRIX_TYPE, 0, Orvo::MATRIXClassId);
    const WCS_queries_s queries{AskWorkPartWcs, SetWorkPartWcs};
    WCS_set_queries(&queries);
}
