// Entity services of coordinate systems: creation from an origin and a matrix, the
// work coordinate system of a part, the origin, and the frame of an object.
#include "core/es_csys.h"

#include <algorithm>
#include <cstdint>

#include "bedrock/callback.h"
#include "bedrock/om_cast.h"
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/entity_types.h"
#include "core/es_matrix.h"
#include "core/es_saved_curve.h"
#include "core/undoable.h"
#include "docu/es.h"
#include "docu/kinema.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/plane_frame.h"
#include "docutools/solid.h"
#include "instances/context.h"
#include "instances/occ.h"
#include "notes/annotations.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/vec.h"
#include "numera/wcs.h"
#include "points/point.h"
#include "timeline/frec.h"

namespace {

constexpr int kCsysWidth = 2;
// Entity types whose frame is asked here.
constexpr int kFaceSubtype = 2;
constexpr int kPlanarSurface = 4001;
constexpr int kModuleNotFound = 641139;
// The annotation type that no annotation class of the drafting library takes.
constexpr int kAnnotationType248 = 248;
// What a new coordinate system shown at once writes into its display words.
constexpr int kShownKind = 9;
constexpr int kShown = 1;

// The class of coordinate systems of a subtype: cylindrical (2) and spherical (3)
// have their own, every other subtype is a plain coordinate system.
int CsysClass(int subtype) {
    const int classId = RM_ask_class_of_type(ES_CSYS_TYPE, subtype == 2 || subtype == 3 ? subtype : 0);
    if (classId == 0) ERROR_internal(__FILE__, __LINE__, "No class of coordinate systems of subtype %d", subtype);
    return classId;
}

tag_t NewCsys(tag_t part, int subtype) {
    const int classId = CsysClass(subtype);
    return RM_init_entity_with_subtype(OM_create_object(classId), part, subtype);
}

// The origin is reals 1 to 3 of the real-data record: overwritten when the record
// has them, appended to an empty one. An origin that is not finite is refused as
// a point's coordinates are.
void WriteOrigin(tag_t csys, const double origin[3]) {
    POINT_check_coordinates(origin);
    if (rm503(csys, RM_REAL_DATA_CODE) > 0) {
        rm413(csys, RM_REAL_DATA_CODE, 1, 3, origin);
    } else {
        rm203(csys, RM_REAL_DATA_CODE, 3, origin);
    }
}

void CheckOrthoNormal(const double matrix[9]) {
    MTX3_s m;
    for (int i = 0; i < 9; ++i) m.m[i] = matrix[i];
    if (!MTX3_is_ortho_normal(&m))
        ERROR_raise(__FILE__, __LINE__, ES_ERR_NOT_ORTHONORMAL, "Input matrix is not orthonormal");
}

void AnnounceNewCsys(tag_t csys) {
    tag_t tag = csys;
    CALLBACK_call_list(&ES_csys_create_reason, &tag);
}

// A coordinate system asked to be shown: its display word says so, and it is
// carried into the assemblies that show its part.
void Show(tag_t csys) {
    rmwdsp(csys, kShownKind, kShown);
    OCC_sort_out_occurrences(csys);
}

void ClearDisplayData(tag_t csys) {
    const RM_display_data_s none{0, 0, 0, 0};
    RM_set_display_data(csys, &none);
}

}  // namespace

void ES__create_csys_of_subtype(const double origin[3], const double matrix[9], int subtype, tag_t* csys) {
    // The matrix and the class are checked before anything is made; a later failure
    // takes back what was made.
    CheckOrthoNormal(matrix);
    POINT_check_coordinates(origin);
    (void)CsysClass(subtype);
    *csys = Orvo::Core::RunUndoable([&] {
        const tag_t tag = NewCsys(RM_ask_current_part(), subtype);
        ES_write_width(tag, kCsysWidth);
        WriteOrigin(tag, origin);
        tag_t matrixTag = NULL_TAG;
        ES_create_matrix_in_part(RM_ask_rm_part_of_entity(tag), matrix, ES_MATRIX_NEW, &matrixTag);
        ES_set_matrix_of_entity(tag, matrixTag);
        return tag;
    });
    AnnounceNewCsys(*csys);
}

void ES_create_csys(const double origin[3], const double matrix[9], tag_t* csys) {
    ES__create_csys_of_subtype(origin, matrix, 0, csys);
}

void ES_create_csys_in_part(tag_t matrix, const int* subtype, const double origin[3], bool display, tag_t* csys) {
    (void)CsysClass(*subtype);
    *csys = Orvo::Core::RunUndoable([&] {
        const tag_t tag = NewCsys(RM_ask_rm_part_of_entity(matrix), *subtype);
        ClearDisplayData(tag);
        ES_write_width(tag, kCsysWidth);
        ES__set_matrix_of_entity(tag, matrix, false);
        WriteOrigin(tag, origin);
        if (display) Show(tag);
        return tag;
    });
    AnnounceNewCsys(*csys);
}

tag_t ES_create_csys_in_wkpt(tag_t matrix, const int* subtype, const double origin[3], bool display, tag_t* csys) {
    // Refused before a matrix is carried into the work part.
    POINT_check_coordinates(origin);
    const tag_t matrixPart = RM_ask_rm_part_of_entity(matrix);
    double placed[3] = {origin[0], origin[1], origin[2]};
    if (matrixPart == CONTEXT_ask_root_part()) {
        // Root-part geometry is carried into the work part, the matrix as a new one.
        double rows[9], adjusted[9];
        ES_ask_elements_of_matrix(matrix, rows);
        CONTEXT_adjust_point(CONTEXT_GEOMETRY_ROOT, origin, CONTEXT_GEOMETRY_WORK, placed);
        CONTEXT_adjust_matrix(CONTEXT_GEOMETRY_ROOT, rows, CONTEXT_GEOMETRY_WORK, adjusted);
        ES_create_matrix_in_part(CONTEXT_ask_work_part(), adjusted, ES_MATRIX_NEW, &matrix);
    } else if (matrixPart == CONTEXT_ask_work_part()) {
        CONTEXT_adjust_point(CONTEXT_GEOMETRY_ROOT, origin, CONTEXT_GEOMETRY_WORK, placed);
    }
    ES_create_csys_in_part(matrix, subtype, placed, display, csys);
    return matrix;
}

void ES_create_csys_0(const double origin[3], tag_t matrix, tag_t* csys) {
    const int subtype = 0;
    ES_create_csys_in_wkpt(matrix, &subtype, origin, false, csys);
}

void ES_create_csys_1(const double origin[3], tag_t matrix, bool display, tag_t* csys) {
    (void)CsysClass(ES_CSYS_WORK);
    const tag_t root = CONTEXT_ask_root_part();
    *csys = Orvo::Core::RunUndoable([&] {
        const tag_t tag = NewCsys(root, ES_CSYS_WORK);
        ClearDisplayData(tag);
        ES_write_width(tag, kCsysWidth);
        tag_t used = matrix;
        if (RM_ask_rm_part_of_entity(matrix) != root) {
            if (MACH__checking_level > 0) ERROR_lprintf("Having to build new matrix entity in ES_create_csys_1\n");
            double rows[9];
            ES_ask_elements_of_matrix(matrix, rows);
            ES_create_matrix_in_part(root, rows, ES_MATRIX_NEW, &used);
        }
        ES__set_matrix_of_entity(tag, used, false);
        WriteOrigin(tag, origin);
        if (display) Show(tag);
        return tag;
    });
    AnnounceNewCsys(*csys);
}

tag_t ES_find_wcs_in_part(tag_t part) {
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(part, ES_CSYS_TYPE, &cycle);
    for (tag_t csys = RM_next_entity_by_type(&cycle); csys != NULL_TAG; csys = RM_next_entity_by_type(&cycle)) {
        if (RM_ask_entity_subtype(csys) == ES_CSYS_WORK) return csys;
    }
    return NULL_TAG;  // the cycle ended without one
}

void ES_fixup_csys_in_part(tag_t csys) {
    const tag_t part = RM_ask_rm_part_of_entity(csys);
    const PART_transient_mod_scope transient(part);
    if (RM_ask_entity_subtype(csys) != ES_CSYS_WORK)
        RM_change_entity_class(csys, CsysClass(ES_CSYS_WORK), ES_CSYS_WORK);
    tag_t state = NULL_TAG;
    RM_cycle_entities_by_type(part, ES_CSYS_TYPE, &state);
    for (tag_t other = RM_next_entity_of_type(part, ES_CSYS_TYPE, &state); other != NULL_TAG;
         other = RM_next_entity_of_type(part, ES_CSYS_TYPE, &state)) {
        if (other != csys && RM_ask_entity_subtype(other) == ES_CSYS_WORK)
            RM_change_entity_class(other, CsysClass(0), 0);
    }
}

void ES_ask_csys_origin(tag_t csys, double origin[3]) {
    if (MACH__checking_level > 0 && csys == NULL_TAG)
        ERROR_internal(__FILE__, __LINE__, "NULL entity passed to csys origin reader (ES_ask_csys_origin)");
    const bool occurrence = OCC_is_occurrence(csys);
    const tag_t prototype = occurrence ? OCC_ask_prototype_of_occ(csys) : csys;
    double local[3];
    rm403(prototype, RM_REAL_DATA_CODE, 1, 3, local);
    if (occurrence) {
        OCC_transform_point(local, csys, origin);
    } else {
        for (int i = 0; i < 3; ++i) origin[i] = local[i];
    }
}

void es4510(const tag_t* csys, double origin[3]) { ES_ask_csys_origin(*csys, origin); }

void es4520(const tag_t* csys, const double origin[3]) {
    es__ftn_reject_occurrence(*csys);
    WriteOrigin(*csys, origin);
}

namespace {

// The frame of an annotation: the rows of its matrix entity and its origin; of an
// occurrence, carried into the assembly. Its matrix tag goes into the legacy
// record as well.
void AnnotationFrame(tag_t object, double matrix[9], double origin[3]) {
    const bool occurrence = OCC_is_entity_occurrence(object);
    const tag_t prototype = occurrence ? OCC_ask_prototype_of_occ(object) : object;
    // Checked at every level: only an annotation has the origin asked below.
    const auto* annotation = Orvo::OM::ObjectIfOfClass<Orvo::ANNOT_annotation>(TAG_ask_pointer_of_tag(prototype));
    if (!annotation) ERROR_raise(__FILE__, __LINE__, ES_ERR_NOT_ANNOTATION, "Tag %u is not an annotation", prototype);
    const tag_t matrixTag = annotation->ask_matrix_tag();
    double rows[9], point[3];
    ES_ask_elements_of_matrix(matrixTag, rows);
    annotation->AskOrigin(point);
    ACOM_set_int(Orvo::Numera::Acom::kCsysTagByte, static_cast<std::int32_t>(matrixTag));
    if (!occurrence) {
        std::copy(rows, rows + 9, matrix);
        std::copy(point, point + 3, origin);
        return;
    }
    OCC_transform_point(point, object, origin);
    for (int row = 0; row < 3; ++row) OCC_transform_direction(rows + 3 * row, object, matrix + 3 * row);
}

bool IsAnnotationType(int type) {
    return type == ANN_ANNOTATION_TYPE || type == ANN_DIMENSION_TYPE || type == ANN_LEADER_TYPE ||
           type == ANN_DRAFTING_POINT_TYPE || type == kAnnotationType248;
}

}  // namespace

int ES_ask_csys_of_object(tag_t object, double matrix[9], double origin[3]) {
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(OCC_ask_prototype_of_occ(object), &type, &subtype);
    if (type == ES_BCURVE_TYPE) {
        // The plane of the curve through its start. Nothing is written unless the
        // curve is planar.
        ES_saved_curve_s curve;
        int status = ES_CURVE_NOT_EVALUABLE;
        double start[3], normal[3];
        if (e7009(object, &curve) == 0) {
            e7000(&curve, 0.0, start);
            em51(&curve, &status, normal);
        }
        ES_free_saved_curve(&curve);
        if (status != ES_CURVE_PLANAR) return ES_ERR_CURVE_NOT_PLANAR;
        h099(normal, matrix);
        for (int i = 0; i < 3; ++i) origin[i] = start[i];
        return 0;
    }
    if (type == ES_MOTION_JOINT_TYPE || type == ES_MOTION_MARKER_TYPE) {
        Orvo::Kinema::ModuleRoot* motion = Part_AskKinemaModuleRoot();
        if (motion == nullptr) ERROR_raise(__FILE__, __LINE__, kModuleNotFound, "warning : expected module not found");
        if (type == ES_MOTION_JOINT_TYPE)
            motion->AskJointFrame(object, matrix, origin);
        else
            motion->AskMarkerFrame(object, matrix, origin);
        return 0;
    }
    if (IsAnnotationType(type)) {
        AnnotationFrame(object, matrix, origin);
        return 0;
    }
    if (type == ES_PLANE_TYPE || type == DPLANE_TYPE) {
        if (v6071(object, matrix, origin) != 0)
            ERROR_internal(__FILE__, __LINE__, "No frame is known for plane %u", object);
        return 0;
    }
    if (type == PX_SOLID_TYPE && subtype == kFaceSubtype) {
        const bool occurrence = OCC_is_occurrence(object);
        int surface = 0;
        double point[3], normal[3];
        CM_get_face_data(OCC_ask_prototype_of_occ(object), &surface, point, normal);
        if (surface != kPlanarSurface)
            ERROR_raise(__FILE__, __LINE__, ES_ERR_NON_PLANAR_FACE,
                        "Non-planar face %u supplied to ES_ask_csys_of_object!", object);
        if (occurrence) {
            double p[3], n[3];
            OCC_transform_point(point, object, p);
            OCC_transform_direction(normal, object, n);
            for (int i = 0; i < 3; ++i) point[i] = p[i], normal[i] = n[i];
        }
        double x[3], y[3];
        VEC3_ask_perpendicular(normal, x);
        VEC3_cross(normal, x, y);
        MTX3_init(x, y, reinterpret_cast<MTX3_s*>(matrix));
        for (int i = 0; i < 3; ++i) origin[i] = point[i];
        return 0;
    }
    // Anything else lies in the frame of its orientation matrix.
    if (v6047(object, matrix, origin) != 0)
        ERROR_raise(__FILE__, __LINE__, ES_ERR_NO_FRAME, "No frame is known for object %u of entity type %d", object,
                    type);
    return 0;
}
