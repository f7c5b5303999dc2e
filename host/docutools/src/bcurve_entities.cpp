// B-curve entities of a part: their records, creation, reading and replacement
// of their B-curve, the session's spline buffer, the fast-box records and the
// extension of a curve's end through a box.
#include "docutools/bcurve_entities.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/interpolation.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vector.h"

CALC_spline_buffer_s savcrv;

namespace {

constexpr int kHeaderItems = 3;  // pole count, order, closure

int HeaderCode() { return RM__record_type_codes[2]; }
int DataCode() { return RM__record_type_codes[1]; }

// The real-data items that a header of `n` poles of order `order` calls for (the
// knots, then four values a pole); -1 for counts no B-curve record has. Counted
// wide, so that a crafted pole count cannot wrap into the length a record has.
long long DataItemsOf(int n, int order) {
    if (order < 2 || order > BCEV_MAX_ORDER || n < order) return -1;
    return static_cast<long long>(n) + order + 4LL * n;
}

// The record is one a B-curve entity can hold.
bool Acceptable(const BCURVE_DATA* r) {
    return r && BCEV_check_bcurve_data(r) == 0 && (r->closure == 0 || r->closure == 1);
}

// Writes the record into the entity's two records, replacing what they held.
void WriteRecords(tag_t entity, const BCURVE_DATA* r) {
    const int header[kHeaderItems] = {r->pole_count, r->order, r->closure};
    const int knots = r->pole_count + r->order, values = knots + 4 * r->pole_count;
    std::vector<double> data(static_cast<std::size_t>(values));
    std::copy(r->knots, r->knots + knots, data.begin());
    std::copy(r->poles, r->poles + 4 * r->pole_count, data.begin() + knots);
    if (rm503(entity, HeaderCode()) == kHeaderItems) {
        rm412(entity, HeaderCode(), 1, kHeaderItems, header);
    } else {
        rm221(entity, HeaderCode());
        rm202(entity, HeaderCode(), kHeaderItems, header);
    }
    if (rm503(entity, DataCode()) == values) {
        rm413(entity, DataCode(), 1, values, data.data());
    } else {
        rm221(entity, DataCode());
        rm203(entity, DataCode(), values, data.data());
    }
}

bool IsTypedBCurve(tag_t entity) { return RM_is_entity(entity) && RM_ask_entity_type(entity) == PX_BCURVE_ENTITY_TYPE; }

// A new entity of the class mapped to type 9 in the work part; 0 without a class.
tag_t NewEntity() {
    const int classId = RM_ask_class_of_type(PX_BCURVE_ENTITY_TYPE, 0);
    if (classId == 0) return NULL_TAG;
    return RM_init_entity_with_subtype(OM_create_object(classId), RM_ask_current_part(), 0);
}

}  // namespace

int k0990c(const BCURVE_DATA* record, tag_t* entity) {
    *entity = NULL_TAG;
    if (!Acceptable(record)) return PX_ERROR_bad_value;
    const tag_t made = NewEntity();
    if (made == NULL_TAG) return PX_ERROR_wrong_type;
    WriteRecords(made, record);
    *entity = made;
    return 0;
}

int es0900(int order, int count, int closure, const double* knots, const double* poles, tag_t* entity) {
    *entity = NULL_TAG;
    if (order < 2 || order > BCEV_MAX_ORDER || count < order || !knots || !poles) return PX_ERROR_bad_value;
    BCURVE_DATA record{};
    std::vector<double> homogeneous(4 * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double* q = poles + 4 * i;
        if (!(q[3] > 0.0)) return PX_ERROR_bad_value;
        for (int d = 0; d < 3; ++d) homogeneous[4 * i + d] = q[d] * q[3];
        homogeneous[4 * i + 3] = q[3];
    }
    std::vector<double> knotCopy(knots, knots + count + order);
    record.poles = homogeneous.data();
    record.knots = knotCopy.data();
    record.pole_count = count;
    record.order = order;
    record.span_cache = -1;
    record.closure = closure;
    return k0990c(&record, entity);
}

int j0990c(tag_t entity, const BCURVE_DATA* record) {
    if (!PX_is_bcurve_entity(entity)) return PX_ERROR_wrong_type;
    if (!Acceptable(record)) return PX_ERROR_bad_value;
    RM_set_modified(RM_ask_entity_of_tag(entity, 0));
    WriteRecords(entity, record);
    return 0;
}

void j0923(tag_t* curve, int degree, int* outcome) {
    int result = -1;
    BCURVE_DATA* record = curve ? PX_ask_bcurve_of_entity(*curve) : nullptr;
    if (record) {
        result = 1;
        if (degree == record->order - 1) {
            result = 0;
        } else if (degree > record->order - 1 && degree < BCEV_MAX_ORDER) {
            // em0950 raises the clamped form; the closure flag goes with it.
            int status = 0;
            BCURVE_DATA* raised = em0950(record, degree, &status);
            result = 2;
            if (raised) {
                raised->closure = record->closure;
                if (j0990c(*curve, raised) == 0) result = 0;
            }
            ev0952(raised);
        }
    }
    ev0952(record);
    if (outcome) *outcome = result;
}

namespace {

// The fitter of libcalculus makes its entities through k0990c, installed when
// this library loads.
int MakeFittedEntity(const BCURVE_DATA* record, unsigned int* entity) { return k0990c(record, entity); }
[[maybe_unused]] const bool kMakerInstalled = (BCRVFIT_set_entity_maker(MakeFittedEntity), true);

}  // namespace

namespace {

// A B-curve entity of a part file being read: its records are both absent, or a
// header of three ints whose pole count and order are those of the real data's
// length. Anything else refuses the file: a reader would take the curve for no
// B-curve, or read past its data.
void CheckRecordsOfLoadedEntity(tag_t entity) {
    const int headerItems = rm503(entity, HeaderCode()), dataItems = rm503(entity, DataCode());
    if (headerItems == 0 && dataItems == 0) return;
    int header[kHeaderItems] = {0, 0, 0};
    bool sound = headerItems == kHeaderItems;
    if (sound) {
        try {
            rm402(entity, HeaderCode(), 1, kHeaderItems, header);
            sound = DataItemsOf(header[0], header[1]) == dataItems;
            if (sound) {  // the data must be reals
                double first = 0;
                rm403(entity, DataCode(), 1, 1, &first);
            }
        } catch (const Orvo::Error::Exception&) {
            sound = false;  // a record of the wrong kind
        }
    }
    if (!sound)
        ERROR_raise(__FILE__, __LINE__, Orvo::OM::kFileCorruptError,
                    "Part file is corrupt: B-curve entity %u claims %d poles of order %d in a header of %d items and "
                    "%d values",
                    entity, header[0], header[1], headerItems, dataItems);
}

[[maybe_unused]] const bool kLoadCheckAdded = (RM_add_load_check(PX_BCURVE_ENTITY_TYPE, CheckRecordsOfLoadedEntity),
                                               true);

}  // namespace

bool PX_is_bcurve_entity(tag_t entity) {
    return IsTypedBCurve(entity) && rm503(entity, HeaderCode()) == kHeaderItems && rm503(entity, DataCode()) > 0;
}

BCURVE_DATA* PX_ask_bcurve_of_entity(tag_t entity) {
    if (!PX_is_bcurve_entity(entity)) return nullptr;
    int header[kHeaderItems];
    rm402(entity, HeaderCode(), 1, kHeaderItems, header);
    const int n = header[0], order = header[1];
    if (DataItemsOf(n, order) != rm503(entity, DataCode())) return nullptr;
    auto* knots = static_cast<double*>(evallo(sizeof(double) * (n + order), "ev"));
    auto* poles = static_cast<double*>(evallo(sizeof(double) * 4 * n, "ev"));
    rm403(entity, DataCode(), 1, n + order, knots);
    rm403(entity, DataCode(), n + order + 1, 4 * n, poles);
    const int sizes[3] = {n, order, header[2]};
    BCURVE_DATA* record = ev091p(sizes, knots, poles);
    if (!record) {
        evfree(knots, "ev");
        evfree(poles, "ev");
    }
    return record;
}

int BC_count_SAPRecord(tag_t curve) {
    return RM_is_entity(curve) ? rm503(curve, RM__record_type_codes[PX_SAP_RECORD_ENTRY]) : 0;
}

int CRVANL_read_CARecord(tag_t curve, int count, int* fields) {
    std::fill(fields, fields + std::max(count, 0), 0);
    const int code = RM__record_type_codes[PX_CURVE_ANALYSIS_RECORD_ENTRY];
    const int held = RM_is_entity(curve) ? rm503(curve, code) : 0;
    if (held == 0) return 1;
    const int n = std::min(count, held);
    if (n > 0) rm402(curve, code, 1, n, fields);
    return 0;
}

namespace {

// Parameter beyond the end at which the end polynomial, carried on from the end
// point P along the outward tangent d, has gone `reach` past P: steps doubling
// from a hundredth of the range until it has, then bisection. False when the
// polynomial turns back (a step that gets less far than the one before) or never
// gets that far.
constexpr int kReachDoublings = 40;
constexpr int kReachBisections = 60;

bool ParameterReaching(CALC_CURVE_struct_s* curve, double end, double sign, const double P[3], const double d[3],
                       double reach, double span, double* t) {
    auto ahead = [&](double s) {
        double q[3];
        if (evcrve(curve, 0, end + sign * s, q) != 0) return -HUGE_VAL;
        const double v[3] = {q[0] - P[0], q[1] - P[1], q[2] - P[2]};
        return Orvo::Math::Dot(v, d);
    };
    double lo = 0.0, hi = 0.01 * span, last = 0.0;
    for (int i = 0;; ++i) {
        const double got = ahead(hi);
        if (got >= reach) break;
        if (!(got > last) || i == kReachDoublings) return false;
        last = got;
        lo = hi;
        hi *= 2.0;
    }
    for (int k = 0; k < kReachBisections; ++k) {
        const double mid = 0.5 * (lo + hi);
        (ahead(mid) < reach ? lo : hi) = mid;
    }
    *t = end + sign * hi;
    return true;
}

}  // namespace

int CRV_extend_through_box(tag_t curve, const double box[6], int mode) {
    const bool atStart = mode == 4 || mode == -3;
    if (!atStart && mode != 5 && mode != -4) return PX_ERROR_bad_value;
    if (!box || !Orvo::Math::AllFinite(box, 6)) return PX_ERROR_bad_value;
    BCURVE_DATA* record = PX_ask_bcurve_of_entity(curve);
    if (!record) return PX_ERROR_wrong_type;
    if (record->closure) {
        ev0952(record);
        return PX_ERROR_wrong_type;
    }
    CALC_CURVE_struct_s* evaluator = ev09p1(record);
    double range[2], values[6];
    evcrvp(evaluator, range);
    const double end = atStart ? range[0] : range[1], sign = atStart ? -1.0 : 1.0;
    int status = PX_ERROR_no_result;
    double d[3];
    if (evcrve(evaluator, 1, end, values) == 0 && Orvo::Math::Unit(values + 3, Orvo::Numera::kTinyLength, d)) {
        for (double& c : d) c *= sign;
        // The farthest corner of the box ahead of the end, along d.
        double reach = -HUGE_VAL;
        for (int k = 0; k < 8; ++k) {
            const double corner[3] = {box[(k & 1) ? 1 : 0], box[(k & 2) ? 3 : 2], box[(k & 4) ? 5 : 4]};
            const double v[3] = {corner[0] - values[0], corner[1] - values[1], corner[2] - values[2]};
            reach = std::max(reach, Orvo::Math::Dot(v, d));
        }
        double t = end;
        if (reach <= 0.0) {
            status = 0;  // the end is past the box already
        } else if (ParameterReaching(evaluator, end, sign, values, d, reach, range[1] - range[0], &t)) {
            BCURVE_DATA* extended = BCEV_copy_bcurve_data(record);
            status = BCEV_extend_to_parameter(extended, t) == 0 ? j0990c(curve, extended) : PX_ERROR_no_result;
            ev0952(extended);
        }
    }
    evcrvf(evaluator);
    return status;
}
