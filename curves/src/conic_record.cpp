// The conic record of conic entities (see conic_services.h): creation, the
// numbered readers and writers, the typed record, the transform of a conic in
// place and the legacy conversions between arcs and conics.
#include <algorithm>
#include <cmath>

#include "bedrock/error.h"
#include "calculus/evaluator.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "core/matrix.h"
#include "core/undoable.h"
#include "curves/CONIC.h"
#include "curves/ELLIPSE.h"
#include "curves/HYPERBOLA.h"
#include "curves/PARABOLA.h"
#include "curves/arc_services.h"
#include "curves/conic_services.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/vector.h"
#include "planar/cs2.h"
#include "planar/sketch.h"
#include "planar/sketch_members.h"
#include "show/show.h"
#include "tvkernel/tvkernel.h"
#include "curve_internal.h"

namespace {

using Orvo::Math::kTwoPi;

constexpr int kRealRecord = RM_REAL_DATA_CODE;
constexpr int kSubtypeEllipse = 2;
constexpr int kSubtypeParabola = 3;
constexpr int kSubtypeHyperbola = 4;
// The second int item of every conic record.
constexpr int kConicIntConstant = 20;
// The old link record of conics and arcs whose first item the arc conversion drops.
constexpr int kOldConicLinkRecord = 0x40010061;

// A hyperbola keeps each limit y as the angle s with y = k2 tan s, shifted by a
// turn: stored s = atan(y / k2) + 2 pi.
double HyperbolaStored(double y, double k2) { return std::atan(y / k2) + kTwoPi; }
double HyperbolaExternal(double s, double k2) { return k2 * std::sin(s) / std::cos(s); }

void OrderLimits(double limits[2]) {
    if (limits[1] < limits[0]) std::swap(limits[0], limits[1]);
}

int ClassOfSubtype(int subtype) {
    switch (subtype) {
    case kSubtypeEllipse: return Orvo::ELLIPSEClassId;
    case kSubtypeParabola: return Orvo::PARABOLAClassId;
    case kSubtypeHyperbola: return Orvo::HYPERBOLAClassId;
    default: ERROR_internal(__FILE__, __LINE__, "Invalid conic subtype: %u", static_cast<unsigned>(subtype));
    }
}

// The records of a new conic: the subtype and the constant, then the 13 values
// with their limits low first.
void WriteNewRecords(tag_t conic, int subtype, const double values[13]) {
    const int ints[2] = {subtype, kConicIntConstant};
    es0602(&conic, ints);
    es0603(&conic, values);
}

// A new conic entity of the subtype in the part (the work part for 0).
tag_t NewConic(int subtype, tag_t part) {
    Orvo::OM::Object* object = OM_create_object(ClassOfSubtype(subtype));
    return RM_init_entity_with_subtype(object, part == NULL_TAG ? RM_ask_current_part() : part, subtype);
}

// The prototype whose record a reader reads, and whether the tag is an occurrence.
tag_t RecordHolder(tag_t tag, bool* occurrence) {
    *occurrence = OCC_is_entity_occurrence(tag);
    return *occurrence ? OCC_ask_prototype_of_occ(tag) : tag;
}

void ReadStored(tag_t holder, double values[13]) { rm403(holder, kRealRecord, 1, CONIC_RECORD_ITEMS, values); }

// A point of the record (x, y and the record's z) as the occurrence sees it.
void MapPoint(tag_t occurrence, tag_t prototype, double x, double y, double z, double out[3]) {
    double m[9];
    ES_ask_matrix_values_of_entity(prototype, m);
    const double point[3] = {x, y, z};
    ES__transform_point(point, occurrence, m, out);
}

// The stored record of an occurrence mapped into it: the centre, start and end
// points (each with item 3 as its z; the mapped centre's z becomes item 3) and
// both sizes.
void MapRecord(tag_t occurrence, tag_t prototype, double v[13]) {
    double centre[3], start[3], end[3];
    MapPoint(occurrence, prototype, v[7], v[8], v[2], centre);
    MapPoint(occurrence, prototype, v[3], v[4], v[2], start);
    MapPoint(occurrence, prototype, v[5], v[6], v[2], end);
    v[7] = centre[0], v[8] = centre[1], v[2] = centre[2];
    v[3] = start[0], v[4] = start[1];
    v[5] = end[0], v[6] = end[1];
    v[9] = ES__transform_length(v[9], occurrence);
    v[10] = ES__transform_length(v[10], occurrence);
}

bool LimitsAreLengths(int subtype) { return subtype == kSubtypeParabola || subtype == kSubtypeHyperbola; }

void ReadPointItems(const tag_t* conic, int xItem, double point[3]) {
    bool occurrence = false;
    const tag_t holder = RecordHolder(*conic, &occurrence);
    double v[13];
    ReadStored(holder, v);
    if (occurrence) {
        MapPoint(*conic, holder, v[xItem - 1], v[xItem], v[2], point);
        return;
    }
    point[0] = v[xItem - 1], point[1] = v[xItem], point[2] = v[2];
}

// Refuses record values that are not finite, before anything is made or written.
void RequireFinite(const double* values, int count) {
    if (!Orvo::Math::AllFinite(values, count))
        ERROR_raise(__FILE__, __LINE__, CONIC_ERR_INVALID, "Invalid conic: a value is not finite.");
}

// Writers refuse occurrences and values that are not finite; items are
// overwritten from `first` on.
void WriteItems(const tag_t* conic, int first, int count, const double* values) {
    es__ftn_reject_occurrence(*conic);
    RequireFinite(values, count);
    rm413(*conic, kRealRecord, first, count, values);
}

// The limits as es0621 stores them: a hyperbola's in stored form with the k2
// given, exchanged when the first exceeds the second; others low first.
void StoredLimits(int subtype, double k2, const double limits[2], double out[2]) {
    out[0] = limits[0], out[1] = limits[1];
    if (subtype == kSubtypeHyperbola)
        for (int i = 0; i < 2; ++i) out[i] = HyperbolaStored(limits[i], k2);
    OrderLimits(out);
}

// A conic record (13 values, limits in external form) of the typed record,
// points not filled.
void ArrayOf(const CALC_CURVE_conic_s& data, double v[13]) {
    std::fill(v, v + 13, 0.0);
    v[0] = data.start, v[1] = data.end, v[2] = data.centre[2];
    v[7] = data.centre[0], v[8] = data.centre[1];
    v[9] = data.k1, v[10] = data.k2;
    v[11] = std::sin(data.rotation), v[12] = std::cos(data.rotation);
}

}  // namespace

namespace curves {

Orvo::CONIC* ConicOf(tag_t tag) { return OfClass<Orvo::CONIC>(tag, "CONIC_c"); }

}  // namespace curves

// ---- Creation -------------------------------------------------------------------------

void es0600(const int* subtype, const double values[13], const tag_t* matrix, tag_t* conic) {
    CONIC_create_in_part(NULL_TAG, *subtype, values, *matrix, conic);
}

void CONIC_create_in_part(tag_t part, int subtype, const double values[13], tag_t matrix, tag_t* conic) {
    // Checked before a hyperbola's limits go through the arc tangent, which takes
    // an infinite limit to a finite angle.
    RequireFinite(values, CONIC_RECORD_ITEMS);
    double stored[13];
    std::copy(values, values + 13, stored);
    if (subtype == kSubtypeHyperbola)
        for (int i = 0; i < 2; ++i) stored[i] = HyperbolaStored(values[i], values[10]);
    es0601(&subtype, stored, &part, &matrix, conic);
}

void es0601(const int* subtype, const double values[13], const tag_t* part, tag_t* matrix, tag_t* conic) {
    const int classId = ClassOfSubtype(*subtype);
    (void)classId;
    RequireFinite(values, CONIC_RECORD_ITEMS);
    const tag_t work = CONTEXT_ask_work_part();
    if (*part == NULL_TAG && *matrix != NULL_TAG && CONTEXT_ask_root_part() != work) {
        // The conic goes to the work part; so does a copy of its matrix.
        MTX3_s rows;
        MATRIX_ask_matrix(*matrix, &rows);
        ES_create_matrix_in_part(work, rows.m, ES_MATRIX_NEW, matrix);
    }
    *conic = NewConic(*subtype, *part);
    if (*matrix != NULL_TAG) ES_set_matrix_of_entity(*conic, *matrix);
    WriteNewRecords(*conic, *subtype, values);
}

void es060c(const int* subtype, const double values[13], const tag_t* matrix, tag_t* conic) {
    RequireFinite(values, CONIC_RECORD_ITEMS);
    double stored[13];
    std::copy(values, values + 13, stored);
    if (*subtype == kSubtypeHyperbola)
        for (int i = 0; i < 2; ++i) stored[i] = HyperbolaStored(values[i], values[10]);
    es061c(subtype, stored, matrix, conic);
}

void es061c(const int* subtype, const double values[13], const tag_t* matrix, tag_t* conic) {
    RequireFinite(values, CONIC_RECORD_ITEMS);
    *conic = NewConic(*subtype, NULL_TAG);
    RM_condemn_entity_quick(*conic);
    if (*matrix != NULL_TAG) ARC__set_csys_matrix(*conic, *matrix);
    WriteNewRecords(*conic, *subtype, values);
}

void es0602(const tag_t* conic, const int values[2]) { rm202(*conic, CONIC_INT_RECORD, 2, values); }

void es0603(const tag_t* conic, const double values[13]) {
    RequireFinite(values, CONIC_RECORD_ITEMS);
    double v[13];
    std::copy(values, values + 13, v);
    OrderLimits(v);
    rm203(*conic, kRealRecord, CONIC_RECORD_ITEMS, v);
}

// ---- Reading ----------------------------------------------------------------------------

void es0610(const tag_t* conic, double values[13]) {
    // An occurrence is no entity of its own: it reads its prototype's record below.
    int type = 0, entity_subtype = 0;
    if (RM_is_entity(*conic)) RM_ask_entity_type_and_subtype(*conic, &type, &entity_subtype);
    if (type == PX_SOLID_TYPE && entity_subtype == PX_SOLID_EDGE && PX_curve_ask_type(*conic) == TK_CLASS_ellipse) {
        // An elliptical edge has no record: the kernel's ellipse over the edge's range.
        double range[2] = {0.0, 0.0};
        es0330(conic, range);
        txerr(kfp_ftn_ellipse(es7010(conic), range, values, nullptr));
        return;
    }
    bool occurrence = false;
    const tag_t holder = RecordHolder(*conic, &occurrence);
    ReadStored(holder, values);
    const int subtype = RM_ask_entity_subtype(holder);
    if (subtype == kSubtypeHyperbola)
        for (int i = 0; i < 2; ++i) values[i] = HyperbolaExternal(values[i], values[10]);
    if (!occurrence) return;
    MapRecord(*conic, holder, values);
    if (LimitsAreLengths(subtype))
        for (int i = 0; i < 2; ++i) values[i] = ES__transform_length(values[i], *conic);
}

void es0611(const tag_t* conic, double limits[2]) {
    bool occurrence = false;
    const tag_t holder = RecordHolder(*conic, &occurrence);
    rm403(holder, kRealRecord, 1, 2, limits);
    const int subtype = RM_ask_entity_subtype(holder);
    if (subtype == kSubtypeHyperbola) {
        double sizes[2];
        es0615(&holder, sizes);
        for (int i = 0; i < 2; ++i) limits[i] = HyperbolaExternal(limits[i], sizes[1]);
    }
    if (occurrence && LimitsAreLengths(subtype))
        for (int i = 0; i < 2; ++i) limits[i] = ES__transform_length(limits[i], *conic);
}

void es0612(const tag_t* conic, double point[3]) { ReadPointItems(conic, 4, point); }
void es0613(const tag_t* conic, double point[3]) { ReadPointItems(conic, 6, point); }
void es0614(const tag_t* conic, double point[3]) { ReadPointItems(conic, 8, point); }

void es0615(const tag_t* conic, double sizes[2]) {
    bool occurrence = false;
    const tag_t holder = RecordHolder(*conic, &occurrence);
    rm403(holder, kRealRecord, 10, 2, sizes);
    if (occurrence)
        for (int i = 0; i < 2; ++i) sizes[i] = ES__transform_length(sizes[i], *conic);
}

void es0616(const tag_t* conic, double rotation[2]) {
    bool occurrence = false;
    rm403(RecordHolder(*conic, &occurrence), kRealRecord, 12, 2, rotation);
}

void es0617(const tag_t* conic, double* z) {
    bool occurrence = false;
    const tag_t holder = RecordHolder(*conic, &occurrence);
    rm403(holder, kRealRecord, 3, 1, z);
    if (occurrence) {
        double mapped[3];
        MapPoint(*conic, holder, 0.0, 0.0, *z, mapped);
        *z = mapped[2];
    }
}

void es0618(const tag_t* conic, int values[2]) {
    bool occurrence = false;
    rm402(RecordHolder(*conic, &occurrence), CONIC_INT_RECORD, 1, 2, values);
}

void es0619(const tag_t* conic, double values[13]) {
    bool occurrence = false;
    const tag_t holder = RecordHolder(*conic, &occurrence);
    ReadStored(holder, values);
    if (occurrence) MapRecord(*conic, holder, values);
}

// ---- Writing ------------------------------------------------------------------------------

void es0620(const tag_t* conic, const double values[13]) {
    RequireFinite(values, CONIC_RECORD_ITEMS);
    double v[13];
    std::copy(values, values + 13, v);
    if (RM_ask_entity_subtype(*conic) == kSubtypeHyperbola)
        for (int i = 0; i < 2; ++i) v[i] = HyperbolaStored(values[i], values[10]);
    OrderLimits(v);
    WriteItems(conic, 1, CONIC_RECORD_ITEMS, v);
}

void es0621(const tag_t* conic, const double limits[2]) {
    es__ftn_reject_occurrence(*conic);
    RequireFinite(limits, 2);
    const int subtype = RM_ask_entity_subtype(*conic);
    double sizes[2] = {0.0, 0.0};
    if (subtype == kSubtypeHyperbola) es0615(conic, sizes);
    double stored[2];
    StoredLimits(subtype, sizes[1], limits, stored);
    WriteItems(conic, 1, 2, stored);
}

void es0622(const tag_t* conic, const double xy[2]) { WriteItems(conic, 4, 2, xy); }
void es0623(const tag_t* conic, const double xy[2]) { WriteItems(conic, 6, 2, xy); }
void es0624(const tag_t* conic, const double xy[2]) { WriteItems(conic, 8, 2, xy); }
void es0625(const tag_t* conic, const double sizes[2]) { WriteItems(conic, 10, 2, sizes); }
void es0626(const tag_t* conic, const double rotation[2]) { WriteItems(conic, 12, 2, rotation); }
void es0627(const tag_t* conic, const double* z) { WriteItems(conic, 3, 1, z); }

// ---- Typed record ---------------------------------------------------------------------------

void CONIC_ask_data(tag_t conic, CALC_CURVE_conic_s* data) {
    bool occurrence = false;
    const tag_t holder = RecordHolder(conic, &occurrence);
    data->type = RM_ask_entity_subtype(holder);
    data->matrix = ES_ask_matrix_tag_of_entity(holder);
    double v[13];
    es0610(&conic, v);
    data->rotation = std::atan2(v[11], v[12]);
    data->start = v[0], data->end = v[1];
    if (data->type == kSubtypeHyperbola) {
        data->start = std::atan(v[0] / v[10]);
        data->end = std::atan(v[1] / v[10]);
    }
    data->centre[0] = v[7], data->centre[1] = v[8], data->centre[2] = v[2];
    data->k1 = v[9], data->k2 = v[10];
}

void CONIC_ask_endpoints(const CALC_CURVE_conic_s* data, double start[3], double end[3]) {
    double v[13];
    ArrayOf(*data, v);
    EVC_conic_s* conic = ev06p0_load(data->type, v, nullptr);
    const bool ok = conic && ev0600(conic, data->start, start) == 0 && ev0600(conic, data->end, end) == 0;
    if (conic) evfree(conic, "ev");
    if (!ok) ERROR_raise(__FILE__, __LINE__, CONIC_ERR_INVALID, "Invalid conic.");
}

namespace {

// The end points as a record stores them: at its limits taken low first, as the
// record keeps the limits, so that a conic given the wrong way round keeps each
// point with its limit.
void StoredEndpoints(const CALC_CURVE_conic_s* data, double start[3], double end[3]) {
    CONIC_ask_endpoints(data, start, end);
    if (data->end < data->start)
        for (int k = 0; k < 3; ++k) std::swap(start[k], end[k]);
}

}  // namespace

void CONIC_record_of(const CALC_CURVE_conic_s* data, double values[13]) {
    double start[3], end[3];
    StoredEndpoints(data, start, end);
    ArrayOf(*data, values);
    values[3] = start[0], values[4] = start[1], values[5] = end[0], values[6] = end[1];
}

void CONIC_set_data(tag_t tag, const CALC_CURVE_conic_s* data) {
    Orvo::CONIC* conic = curves::ConicOf(tag);
    // A smart conic belongs to its definition. (A drafting edge would be written
    // all the same; this host draws no drawings.)
    if (SO_is_so(tag)) return;
    const double given[8] = {data->start,     data->end,       data->rotation, data->centre[0],
                             data->centre[1], data->centre[2], data->k1,       data->k2};
    RequireFinite(given, 8);
    double start[3], end[3];
    StoredEndpoints(data, start, end);
    RM_set_modified(conic);
    const double limits[2] = {data->start, data->end};
    double v[13];
    StoredLimits(data->type, data->k2, limits, v);
    v[2] = data->centre[2];
    v[3] = start[0], v[4] = start[1], v[5] = end[0], v[6] = end[1];
    v[7] = data->centre[0], v[8] = data->centre[1];
    v[9] = data->k1, v[10] = data->k2;
    v[11] = std::sin(data->rotation), v[12] = std::cos(data->rotation);
    rm413(tag, kRealRecord, 1, CONIC_RECORD_ITEMS, v);
}

void CONIC_edit_data(tag_t tag, const CALC_CURVE_conic_s* data) {
    curves::ConicOf(tag);
    // A smart conic belongs to its definition: its matrix stays as well as its
    // record, and nothing has changed that the update should hear of.
    if (SO_is_so(tag)) return;
    // The edit is read in the coordinate system of the conic's sketch.
    CS2_activate_cs_of_object(tag);
    CALC_CURVE_conic_s external = *data;
    if (data->type == kSubtypeHyperbola) {
        external.start = HyperbolaExternal(data->start, data->k2);
        external.end = HyperbolaExternal(data->end, data->k2);
    }
    // Record and matrix change together: a matrix refused after the record was
    // written takes the record back with it.
    Orvo::Core::RunUndoable([&] {
        CONIC_set_data(tag, &external);
        ES_set_matrix_of_entity(tag, data->matrix);
    });
    DSS_REGEN_regen_object(tag);
    // The one sketch that holds the conic takes its new geometry at its next update.
    int sketches = 0;
    tag_t sketch = NULL_TAG;
    ES_find_sketch_of_member(tag, &sketches, &sketch);
    if (sketches == 1) sk_edit_curve(sketch, tag);
    // An edit: the conic tells the update itself, so that what depends on it
    // follows at the next update.
    UPDATE_log_entity_changed(tag);
    UPDATE_log_entity_int_app_data(tag, 3, 0);
}

int CONIC_transform_conic(Orvo::CONIC* conic, const Orvo::Math::Point3& centre, const MTX3_s& axes) {
    const tag_t tag = OM_ask_object_tag(conic);
    // A smart conic's geometry belongs to its definition.
    if (SO_is_so(tag)) return 0;
    // A centre that is no point would reach every point of the record.
    RequireFinite(centre.data(), 3);
    MTX3_s m;
    ES_ask_matrix_values_of_entity(tag, m.m);
    double relative[3], c[3];
    es0614(&tag, relative);
    MTX3_vec_multiply_t(&m, relative, c);
    // p -> A (p - c) + P with A = R^T M: the conic's axes (the rows of M) become
    // the rows of R and its centre c moves to P.
    MTX3_s a, rt;
    MTX3_transpose(&axes, &rt);
    MTX3_multiply(&m, &rt, &a);
    double ac[3], t[3];
    MTX3_vec_multiply(&a, c, ac);
    for (int i = 0; i < 3; ++i) t[i] = centre.data()[i] - ac[i];
    if (curves::IsIdentityTransform(a, t)) return 0;
    double shift[3];
    curves::TurnMatrixOfEntity(tag, a, t, shift);
    // Every point of the record moves with the frame: its relative coordinates
    // shift by the translation seen in the new frame.
    double v[13];
    ReadStored(tag, v);
    v[2] += shift[2];
    for (int item : {3, 5, 7}) {
        v[item] += shift[0];
        v[item + 1] += shift[1];
    }
    rm413(tag, kRealRecord, 1, CONIC_RECORD_ITEMS, v);
    return 0;
}

// ---- Legacy conversions ---------------------------------------------------------------------

void conarc(const tag_t* conic, const double arc[6]) {
    if (rm503(*conic, CONIC_INT_RECORD) >= 2) rm222(*conic, CONIC_INT_RECORD, 1, 2);
    if (rm503(*conic, kRealRecord) >= CONIC_RECORD_ITEMS) rm222(*conic, kRealRecord, 1, CONIC_RECORD_ITEMS);
    if (rm503(*conic, kOldConicLinkRecord) >= 1) rm310(*conic, kOldConicLinkRecord, 1);
    ARC_set_data(*conic, arc);
}

void arcnic(const tag_t* arc, const int ints[2], const double reals[13]) {
    es0602(arc, ints);
    if (rm503(*arc, kRealRecord) >= 6) rm222(*arc, kRealRecord, 1, 6);
    es0603(arc, reals);
}
