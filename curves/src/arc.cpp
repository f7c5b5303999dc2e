// Arc entities (Orvo::ARC): the start-up mapping of entity type 5, the factory of
// plain arcs, the record and matrix writers under the smart-object rule, the
// queries, and the reversal of a plain arc.
//
// An arc keeps its circle in the coordinates of its matrix M (rows X, Y, Z): a
// relative point q is the absolute point M^T q, an absolute point p the relative
// point M p. The circle lies in the plane z = centre.z; angles run from X
// towards Y.
#include "curves/abc_curve.h"
#include "curves/arc_services.h"

#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/MATRIX.h"
#include "core/entity_types.h"
#include "core/es_arc.h"
#include "core/es_matrix.h"
#include "core/matrix.h"
#include "curves/ARC.h"
#include "curves/entity_evaluators.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "curve_internal.h"

namespace {

constexpr int kForeignMatrixCode = 660007;
// Entries of the record-type table of arcs stored in the old form: their real
// record (angles, centre, radius) and their matrix record; and the kind of their
// old relationships.
constexpr int kOldRealRecordEntry = 1;
constexpr int kOldMatrixRecordEntry = 3;
constexpr int kOldRelationshipRecord = 0x40010061;

// The matrix of an arc (the identity when it has none).
MTX3_s ArcMatrix(const Orvo::ARC* arc) {
    MTX3_s m;
    ES_ask_matrix_values_of_entity(OM_ask_object_tag(arc), m.m);
    return m;
}

// A new matrix entity in the part (660015 for rows that are not orthonormal).
tag_t NewMatrixInPart(tag_t part, const MTX3_s& rows) {
    tag_t matrix = NULL_TAG;
    ES_create_matrix_in_part(part, rows.m, ES_MATRIX_NEW, &matrix);
    return matrix;
}

// The arc of a setter when its record may be written: a smart arc belongs to its
// definition and is left alone (a drafting edge would be written all the same;
// this host has no drawings). The setter checks its values, then marks the arc
// modified before it writes.
Orvo::ARC* WritableArc(tag_t tag) {
    Orvo::ARC* arc = curves::ArcOf(tag);
    return SO_is_so(tag) ? nullptr : arc;
}

// The refusals of values that are no finite numbers, each before anything is
// written.
void RequireFiniteAngles(tag_t tag, const double angles[2]) {
    if (!Orvo::Math::AllFinite(angles, 2))
        ERROR_raise(__FILE__, __LINE__, ARC_ERR_ANGLES, "Arc %u: angles (%g, %g) are not finite", tag, angles[0],
                    angles[1]);
}

void RequireFiniteCentre(tag_t tag, const double centre[3]) {
    if (!Orvo::Math::AllFinite(centre, 3))
        ERROR_raise(__FILE__, __LINE__, ARC_ERR_PARAMETERS, "Arc %u: centre (%g, %g, %g) is not finite", tag, centre[0],
                    centre[1], centre[2]);
}

void RequireFiniteRadius(tag_t tag, double radius) {
    if (!std::isfinite(radius))
        ERROR_raise(__FILE__, __LINE__, ARC_ERR_RADIUS, "Arc %u: radius %g is not finite", tag, radius);
}

void RequireFiniteRecord(tag_t tag, const double data[6]) {
    RequireFiniteAngles(tag, data);
    RequireFiniteCentre(tag, data + 2);
    RequireFiniteRadius(tag, data[5]);
}

void WriteAngles(tag_t tag, Orvo::ARC* arc, const double angles[2]) {
    // The end angle is never below the start angle; a violation is noted, not refused.
    if (MACH__checking_level > 0 && !(angles[1] >= angles[0]))
        ERROR_note("ARC [%u]: start_angle [%lf] > end_angle [%lf]", tag, angles[0], angles[1]);
    arc->SetParameters(angles);
}

void WriteRecord(tag_t tag, Orvo::ARC* arc, const double data[6]) {
    WriteAngles(tag, arc, data);
    arc->SetCentre(data + 2);
    arc->SetRadius(data[5]);
}

}  // namespace

namespace curves {

Orvo::ARC* ArcOf(tag_t tag) { return OfClass<Orvo::ARC>(tag, "ARC_c"); }

void ReverseArc(tag_t tag) {
    Orvo::ARC* arc = ArcOf(tag);
    // A smart arc's geometry is its definition's: turning its matrix alone would
    // leave a different arc, so it is left as it is, like its record.
    if (SO_is_so(tag)) return;
    // Half a turn about X: the Y and Z rows change sign, so relative y and z do too
    // and an angle a becomes -a; the arc then runs from -end to -start over the
    // same points.
    double a[2];
    arc->ask_start_and_end_angle(&a[0], &a[1]);
    const Orvo::Math::Point3 c = arc->ask_center_in_relative_coords();
    const double data[6] = {-a[1], -a[0], c.x, -c.y, -c.z, arc->ask_radius()};
    TurnMatrixHalfAboutX(tag);
    ARC_set_data(tag, data);
}

void TurnMatrixHalfAboutX(tag_t entity) {
    MTX3_s m;
    ES_ask_matrix_values_of_entity(entity, m.m);
    for (int i = 3; i < 9; ++i) m.m[i] = -m.m[i];
    ES_replace_matrix_of_entity(entity, NewMatrixInPart(RM_ask_rm_part_of_entity(entity), m));
}

bool IsDegenerateArc(tag_t tag) {
    const Orvo::OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object || !Orvo::OM::IsSubClass(object->GetClassId(), Orvo::ARCClassId)) return false;
    const auto* arc = static_cast<const Orvo::ARC*>(object);
    double a[2];
    arc->ask_start_and_end_angle(&a[0], &a[1]);
    return !(std::fabs(arc->ask_radius()) > EQ_ask_length_tolerance()) ||
           std::fabs(a[1] - a[0]) <= Orvo::Numera::kAngleTolerance;
}

tag_t CopyDegenerateArc(tag_t tag) {
    double data[6];
    ES_ask_data_of_arc(tag, data);
    const MTX3_s rows = ArcMatrix(ArcOf(tag));
    tag_t copy = NULL_TAG;
    ES_create_arc_in_part(NULL_TAG, data, NewMatrixInPart(RM_ask_current_part(), rows), &copy);
    return copy;
}

bool IsIdentityTransform(const MTX3_s& a, const double t[3]) {
    MTX3_s identity;
    MTX3_identity(&identity);
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(a.m[i] - identity.m[i]) <= Orvo::Numera::kMatrixTolerance)) return false;
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(t[i]) <= Orvo::Numera::kMatrixTolerance)) return false;
    return true;
}

void TurnMatrixOfEntity(tag_t entity, const MTX3_s& a, const double t[3], double shift[3]) {
    MTX3_s m;
    ES_ask_matrix_values_of_entity(entity, m.m);
    MTX3_s turned;
    for (int r = 0; r < 3; ++r) MTX3_vec_multiply(&a, m.m + 3 * r, turned.m + 3 * r);
    ES_replace_matrix_of_entity(entity, NewMatrixInPart(RM_ask_rm_part_of_entity(entity), turned));
    MTX3_vec_multiply(&turned, t, shift);
}

}  // namespace curves

namespace Orvo {

void ARC::init_object(tag_t part, double start_angle, double end_angle, double radius, const Orvo::Math::Point3& centre,
                      tag_t matrix, bool condemned, bool occurrenceable) {
    const double data[6] = {start_angle, end_angle, centre.x, centre.y, centre.z, radius};
    // Refused before the arc enters its part or a matrix is made for it.
    RequireFiniteRecord(NULL_TAG, data);
    const tag_t tag = RM_init_entity_with_subtype(this, part, 0);
    if (!occurrenceable)
        OM_set_short(this, RM_entity::statusAttId, static_cast<short>(AskStatus() | RM_STATUS_NOT_OCCURRENCEABLE));
    if (condemned) RM_condemn_entity_quick(tag);
    if (matrix == NULL_TAG) {
        MTX3_s identity;
        MTX3_identity(&identity);
        matrix = NewMatrixInPart(RM_ask_rm_part_of_entity(tag), identity);
    }
    ARC_set_data_and_csys_matrix(tag, data, matrix);
}

tag_t ARC::ask_matrix_tag() const { return GetCsysMatrixTag(); }

// The arc holds its matrix in an attribute of its own: a reference that the object
// manager records, so the matrix stays referred to exactly as long as the arc names it.
void ARC::set_matrix_tag(tag_t matrix) {
    if (MACH__checking_level > 0 && matrix != NULL_TAG) OM_check_tag_class(__FILE__, __LINE__, matrix, MATRIXClassId);
    SetCsysMatrixTag(matrix);
}

Orvo::Math::Point3 ARC::ask_center() const {
    const MTX3_s m = ArcMatrix(this);
    const Orvo::Math::Point3 relative = ask_center_in_relative_coords();
    Orvo::Math::Point3 absolute;
    MTX3_vec_multiply_t(&m, relative.data(), absolute.data());
    return absolute;
}

Orvo::Math::Point3 ARC::ask_center_in_relative_coords() const {
    Orvo::Math::Point3 c;
    GetCentre(c.data());
    return c;
}

double ARC::ask_radius() const { return GetRadius(); }

void ARC::ask_start_and_end_angle(double* start_angle, double* end_angle) const {
    if (start_angle) *start_angle = GetParametersElem(0);
    if (end_angle) *end_angle = GetParametersElem(1);
}

MATRIX* ARC::ask_csys_matrix() const { return OM::TagToPointerOrNull<MATRIX>(ask_matrix_tag()); }

}  // namespace Orvo

void ARC_init_module() {
    RM_set_type_class_mapping(5, 0, Orvo::ARCClassId);
    RM_set_type_class_mapping(5, 1, Orvo::ARCClassId);
    RM_set_ambiguous_subtype_mapping(5, Orvo::ARCClassId);
    CURVE_register_arc_services();
}

void ARC_set_parameters(tag_t tag, const double angles[2]) {
    Orvo::ARC* arc = WritableArc(tag);
    if (!arc) return;
    RequireFiniteAngles(tag, angles);
    RM_set_modified(arc);
    WriteAngles(tag, arc, angles);
}

void ARC_set_center(tag_t tag, const Orvo::Math::Point3& centre) {
    Orvo::ARC* arc = WritableArc(tag);
    if (!arc) return;
    RequireFiniteCentre(tag, centre.data());
    RM_set_modified(arc);
    arc->SetCentre(centre.data());
}

void ARC_set_radius(tag_t tag, double radius) {
    Orvo::ARC* arc = WritableArc(tag);
    if (!arc) return;
    RequireFiniteRadius(tag, radius);
    RM_set_modified(arc);
    arc->SetRadius(radius);
}

void ARC_set_data(tag_t tag, const double data[6]) {
    Orvo::ARC* arc = WritableArc(tag);
    if (!arc) return;
    RequireFiniteRecord(tag, data);
    RM_set_modified(arc);
    WriteRecord(tag, arc, data);
}

void ARC_set_data_and_csys_matrix(tag_t tag, const double data[6], tag_t matrix) {
    Orvo::ARC* arc = WritableArc(tag);
    if (!arc) return;
    RequireFiniteRecord(tag, data);
    // The matrix goes first: it is the step that may refuse (a matrix of no part
    // of the tree, a tag of no matrix), and a refused matrix leaves the record as
    // it was.
    ARC__set_csys_matrix(tag, matrix);
    RM_set_modified(arc);
    WriteRecord(tag, arc, data);
}

void ARC__set_csys_matrix(tag_t entity, tag_t matrix) {
    curves::ConicOf(entity);
    if (matrix == NULL_TAG) {
        ES_set_matrix_of_entity(entity, NULL_TAG);
        return;
    }
    // The matrix must end in the entity's own part, which is the work part for
    // arcs made there but may be any loaded part for those made in a given part.
    const tag_t home = PART_ask_part_of_object(entity);
    const tag_t work = CONTEXT_ask_work_part();
    const tag_t owner = PART_ask_part_of_object(matrix);
    const bool occurrence = OCC_is_occurrence(matrix);
    if (owner == home && !occurrence) {
        ES_set_matrix_of_entity(entity, matrix);
        return;
    }
    if (owner != CONTEXT_ask_root_part())
        ERROR_raise(__FILE__, __LINE__, kForeignMatrixCode,
                    "ARC__set_csys_matrix handed matrix or matrix occ outside root part tree");
    if (occurrence) {
        const tag_t prototype = OCC_ask_prototype_of_occ(matrix);
        if (PART_ask_part_of_object(prototype) == home) {
            ES_set_matrix_of_entity(entity, prototype);
            return;
        }
    }
    // A matrix of the assembly is taken back through the work occurrence, which
    // places only the work part: an entity of another part has no occurrence to
    // carry the rows into it, and is refused rather than given wrong rows.
    if (home != work)
        ERROR_raise(__FILE__, __LINE__, kForeignMatrixCode,
                    "ARC__set_csys_matrix handed assembly matrix %u for entity %u outside the work part", matrix,
                    entity);
    // Its rows, seen in the assembly, make a matrix of the work part.
    MTX3_s rows;
    MATRIX_ask_matrix(matrix, &rows);
    const tag_t workOcc = CONTEXT_ask_work_occ();
    MTX3_s inWork;
    for (int r = 0; r < 3; ++r) OCC_untransform_direction(rows.m + 3 * r, workOcc, inWork.m + 3 * r);
    ES_set_matrix_of_entity(entity, NewMatrixInPart(work, inWork));
}

tag_t ARC__create(tag_t part, int definitionClassId) {
    MTX3_s identity;
    MTX3_identity(&identity);
    const tag_t matrix = NewMatrixInPart(part, identity);
    const double data[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part_condemn(part, data, matrix, &arc);
    if (definitionClassId != -1)
        curves::ArcOf(arc)->SetParms(static_cast<Orvo::SO_parms*>(OM_create_object(definitionClassId)));
    return arc;
}

void ARC_convert_v9_to_v10() {
    const int realRecord = RM__record_type_codes[kOldRealRecordEntry];
    const int matrixRecord = RM__record_type_codes[kOldMatrixRecordEntry];
    const tag_t part = CONTEXT_ask_work_part();
    tag_t state = NULL_TAG;
    RM_cycle_entities_by_type(part, ES_ARC_TYPE, &state);
    for (tag_t tag = RM_next_entity_of_type(part, ES_ARC_TYPE, &state); tag != NULL_TAG;
         tag = RM_next_entity_of_type(part, ES_ARC_TYPE, &state)) {
        Orvo::ARC* arc = curves::ArcOf(tag);
        if (rm503(tag, realRecord) >= 6) {
            double old[6];
            rm403(tag, realRecord, 1, 6, old);
            // Moved as the file holds them, a value that is not finite included (it is
            // judged where the arc is used), so that one arc's data never stop the
            // conversion of the others.
            OM_set_reals(arc, Orvo::ARC::parametersAttId, 0, 2, old);
            OM_set_reals(arc, Orvo::ARC::centreAttId, 0, 3, old + 2);
            OM_set_real(arc, Orvo::ARC::radiusAttId, old[5]);
            rm221(tag, realRecord);
        }
        if (rm503(tag, matrixRecord) >= 1) {
            ARC__set_csys_matrix(tag, RM_ask_link(tag, matrixRecord, 1));
            rm221(tag, kOldRelationshipRecord);
        }
    }
}

int ARC_transform_arc(Orvo::ARC* arc, const MTX3_s& axes) {
    const tag_t tag = OM_ask_object_tag(arc);
    // p -> A (p - c) + c with A = R^T M: the arc keeps its centre c and its rows M
    // become the rows of R.
    const MTX3_s m = ArcMatrix(arc);
    const Orvo::Math::Point3 c = arc->ask_center();
    MTX3_s a, rt;
    MTX3_transpose(&axes, &rt);
    MTX3_multiply(&m, &rt, &a);
    double ac[3], t[3];
    MTX3_vec_multiply(&a, c.data(), ac);
    for (int i = 0; i < 3; ++i) t[i] = c.data()[i] - ac[i];
    if (curves::IsIdentityTransform(a, t) || SO_is_so(tag)) return 0;
    double shift[3];
    curves::TurnMatrixOfEntity(tag, a, t, shift);
    Orvo::Math::Point3 centre = arc->ask_center_in_relative_coords();
    for (int i = 0; i < 3; ++i) centre.data()[i] += shift[i];
    ARC_set_center(tag, centre);
    return 0;
}
