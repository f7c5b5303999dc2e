// The general spline's references (all the objects its definition refers to, and
// the clean-up of those an edit dropped) and its conversions into a spline
// defined by poles: from its own current curve, or from another curve's poles.
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "core/es_point.h"
#include "docu/part.h"
#include "docu/so.h"
#include "docu/so_parents_1.h"
#include "docu/update.h"
#include "frames/dirr.h"
#include "numera/numbered.h"
#include "numera/vector.h"
#include "splines/BCURVE.h"
#include "splines/ModlCurve_StudioSplineExtender.h"
#include "splines/bcurve_general.h"

namespace {

using Orvo::BCURVE_general_parms;
using Orvo::BCURVE_tag_set;

// A start or end direction whose dot product with its first leg is below this
// points backwards along the leg (or across it): it is dropped.
constexpr double kForwardDot = 1e-10;
// Code of a pole near an end that blocks the inheritance of the end's conditions.
constexpr int kBlockingCode = 2;

BCURVE_general_parms* GeneralParms(tag_t spline) {
    Orvo::SO_parms* parms = SO_ask_parms(spline);
    if (!parms || !Orvo::OM::IsSubClass(parms->GetClassId(), BCURVE_general_parms::ThisClassId)) return nullptr;
    return static_cast<BCURVE_general_parms*>(parms);
}

// The former definition's record and references; everything freed on every path.
struct Former {
    BCURVE_GENERAL_data_s record;
    BCURVE_tag_set references;
    explicit Former(tag_t spline, const BCURVE_general_parms* parms) {
        BCURVE_init_general(&record);
        BCURVE_ask_general(spline, &record);
        parms->GetAllReferences(references);
    }
    ~Former() { BCURVE_free_general(&record); }
    Former(const Former&) = delete;
    Former& operator=(const Former&) = delete;
};

// The new record: by poles, with zeroed per-point arrays of n entries.
struct NewRecord {
    BCURVE_GENERAL_data_s record;
    explicit NewRecord(int degree, int periodic, int n) {
        BCURVE_init_general(&record);
        record.meth = 1;
        record.degree = degree;
        record.periodic = periodic;
        record.num_points = n;
        record.ctypes = static_cast<int*>(SM_calloc(n, sizeof(int)));
        tag_t** arrays[5] = {&record.poss, &record.dirs, &record.mags, &record.cvtrs, &record.dcvtrs};
        for (tag_t** a : arrays) *a = static_cast<tag_t*>(SM_calloc(n, sizeof(tag_t)));
    }
    ~NewRecord() { BCURVE_free_general(&record); }
    NewRecord(const NewRecord&) = delete;
    NewRecord& operator=(const NewRecord&) = delete;
};

// The poles of a curve that become points: n of them from `first` on (a periodic
// curve's wrapped poles left out), with its order, periodicity and knots.
struct PoleSource {
    BCURVE_DATA* record = nullptr;
    int n = 0;
    int first = 0;
    ~PoleSource() { ev0952(record); }
    PoleSource() = default;
    PoleSource(const PoleSource&) = delete;
    PoleSource& operator=(const PoleSource&) = delete;

    // False when the curve has no evaluator or no B-curve.
    bool Read(tag_t curve) {
        CALC_CURVE_struct_s* eval = evcrvu(curve);
        if (!eval) return false;
        evcrvf(eval);
        record = ev091u(curve);
        if (!record) return false;
        n = record->pole_count;
        if (record->closure == 1) {
            const int wrapped = em0928(record->pole_count, record->order, record->knots);
            n -= wrapped;
            first = wrapped / 2;
        }
        return true;
    }
    void Position(int i, double p[3]) const {
        const double* q = record->poles + 4 * (first + i);
        for (int k = 0; k < 3; ++k) p[k] = q[k] / q[3];
    }
    tag_t NewPoint(int i) const {
        double p[3];
        Position(i, p);
        tag_t point = NULL_TAG;
        ES_create_point_in_part_condemn(CONTEXT_ask_work_part(), p, &point);
        return point;
    }
    void CopyKnots(BCURVE_GENERAL_data_s* data) const {
        data->num_knots = record->pole_count + record->order;
        data->knots = static_cast<double*>(SM_alloc(sizeof(double) * data->num_knots));
        for (int i = 0; i < data->num_knots; ++i) data->knots[i] = record->knots[i];
    }
};

void Store(tag_t spline, const BCURVE_GENERAL_data_s* data, SO_update_option_t option, const Former& former) {
    BCURVE_edit_general(spline, data);
    SO_update_called_from_replace(spline, option);
    GeneralParms(spline)->DeleteUnusedReferences(former.references);
}

// Whether code `index` blocks inheritance: an index outside the array's known
// part (below 0) is a code other than 2 and is never read.
bool Blocks(const int* codes, int index) { return index >= 0 && codes[index] == kBlockingCode; }

// Drops an end direction that does not point along the end leg (from `from` to
// `to`), with the end's magnitude, curvature and curvature derivative.
void DropBackwardDirection(BCURVE_GENERAL_data_s* d, int end, int from, int to) {
    if (d->dirs[end] == NULL_TAG) return;
    double a[3], b[3];
    ES_ask_coordinates_of_point(d->poss[from], a);
    ES_ask_coordinates_of_point(d->poss[to], b);
    const Orvo::Math::Vector3 dir = DIRR_ask_direction(d->dirs[end]);
    const double leg[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    if (Orvo::Math::Dot(dir.data(), leg) >= kForwardDot) return;
    d->dirs[end] = d->mags[end] = d->cvtrs[end] = d->dcvtrs[end] = NULL_TAG;
}

}  // namespace

// ---- References --------------------------------------------------------------

void Orvo::BCURVE_general_parms::GetAllReferences(BCURVE_tag_set& references) const {
    for (int i = 0; i < GetNumberOfPoss(); ++i) references.insert(GetNthPoss(i));
    for (int i = 0; i < GetNumberOfDirs(); ++i) references.insert(GetNthDir(i));
    for (int i = 0; i < GetNumberOfMags(); ++i) references.insert(GetNthMag(i));
    for (int i = 0; i < GetNumberOfCvtrs(); ++i) references.insert(GetNthCvtr(i));
    for (int i = 0; i < GetNumberOfDCvtrs(); ++i) references.insert(GetNthDCvtr(i));
    if (const ModlCurve::StudioSplineExtender* extender = GetExtender()) {
        for (tag_t t :
             {extender->GetStartValue(), extender->GetStartPoint(), extender->GetEndValue(), extender->GetEndPoint()})
            if (t != NULL_TAG) references.insert(t);
    }
    if (GetConstraintPlane() != NULL_TAG) references.insert(GetConstraintPlane());
}

void Orvo::BCURVE_general_parms::DeleteUnusedReferences(const BCURVE_tag_set& former) const {
    BCURVE_tag_set now;
    GetAllReferences(now);
    for (tag_t t : former)
        if (t != NULL_TAG && now.count(t) == 0) UPDATE_log_entity_to_delete(t);
}

void Orvo::BCURVE_general_parms::GetExtenderParents(OM::Set* objects, tag_t record) const {
    if (!GetExtender() || !objects) return;
    tag_t points[2];
    GetExtenderPoints(points);
    OM::Set* parents = OM_create_tag_set();
    try {
        for (tag_t point : points)
            if (point != NULL_TAG && SO_is_so(point))
                SO_ask_parents_1(point, SO_PARENTS_ALL_ANCESTORS | SO_PARENTS_PLAIN, record, parents);
        for (int i = 0; i < parents->Size(); ++i)
            if (OM::Object* object = TAG_ask_pointer_of_tag(parents->Member(i))) OM_insert_into_set(objects, object);
    } catch (...) {
        OM_delete_object(parents);
        throw;
    }
    OM_delete_object(parents);
}

// ---- Conversions into splines by poles -------------------------------------------

int BCURVE_change_to_by_pole_spline(tag_t spline, SO_update_option_t option) {
    BCURVE_general_parms* parms = GeneralParms(spline);
    if (!parms) return 1;
    const Former former(spline, parms);
    if (former.record.meth == 1) return 0;
    PoleSource poles;
    if (!poles.Read(spline)) return 1;
    const int periodic = poles.record->closure == 1 ? 1 : 0;
    const int n = poles.n;
    NewRecord made(poles.record->order - 1, periodic, n);
    BCURVE_GENERAL_data_s* d = &made.record;
    const BCURVE_GENERAL_data_s& f = former.record;
    const int from = periodic ? 0 : 1, to = periodic ? n : n - 1;
    for (int i = from; i < to; ++i) d->poss[i] = poles.NewPoint(i);
    if (!periodic) {
        // The end points and their conditions survive.
        const int ends[2][2] = {{0, 0}, {n - 1, f.num_points - 1}};
        for (const auto& e : ends) {
            d->ctypes[e[0]] = f.ctypes[e[1]];
            d->poss[e[0]] = f.poss[e[1]];
            d->dirs[e[0]] = f.dirs[e[1]];
            d->mags[e[0]] = f.mags[e[1]];
            d->cvtrs[e[0]] = f.cvtrs[e[1]];
            d->dcvtrs[e[0]] = f.dcvtrs[e[1]];
        }
        d->sflags[0] = f.sflags[0];
        d->sflags[1] = f.sflags[1];
    }
    poles.CopyKnots(d);
    Store(spline, d, option, former);
    return 0;
}

int BCURVE_replace_by_pole_spline(tag_t spline, tag_t curve, const int* codes, SO_update_option_t option) {
    BCURVE_general_parms* parms = GeneralParms(spline);
    if (!parms) return 1;
    const Former former(spline, parms);
    if (former.record.meth != 1) return 0;
    int extensionEnds = 0;
    const bool extended = parms->HasExtension(extensionEnds);
    PoleSource poles;
    if (!poles.Read(curve)) return 1;
    const int n = poles.n, m = former.record.num_points;
    NewRecord made(poles.record->order - 1, poles.record->closure == 1 ? 1 : 0, n);
    BCURVE_GENERAL_data_s* d = &made.record;
    const BCURVE_GENERAL_data_s& f = former.record;
    const bool inherit = codes && !extended;
    // A former definition without points (stored, never evaluated) has no point
    // to give and no end conditions: every point is new.
    const bool reuse = inherit && m > 0;
    for (int i = 0; i < n; ++i) {
        bool fresh;
        if (n == m)
            fresh = !reuse || codes[i] != 0;
        else
            fresh = !reuse || (i != 0 && i != n - 1) || codes[i] != 0;
        if (fresh)
            d->poss[i] = poles.NewPoint(i);
        else
            d->poss[i] = n == m ? f.poss[i] : (i == 0 ? f.poss[0] : f.poss[m - 1]);
    }
    if (reuse) {
        // Start: codes 0, 1, ... of the poles next to it.
        if (n > 2 && !Blocks(codes, 0) && !Blocks(codes, 1)) {
            d->dirs[0] = f.dirs[0];
            if (codes[1] == 0) d->mags[0] = f.mags[0];
        }
        if (n > 3 && !Blocks(codes, 2) && !Blocks(codes, 0) && !Blocks(codes, 1) && d->dirs[0] != NULL_TAG)
            d->cvtrs[0] = f.cvtrs[0];
        if (n > 4 && !Blocks(codes, 3) && !Blocks(codes, 2) && !Blocks(codes, 1) && !Blocks(codes, 0) &&
            d->dirs[0] != NULL_TAG)
            d->dcvtrs[0] = f.dcvtrs[0];
        // End: codes m - 1, m - 2, ... of the former points next to it.
        const int e = n - 1;
        if (n > 2 && !Blocks(codes, m - 1) && !Blocks(codes, m - 2)) {
            d->dirs[e] = f.dirs[m - 1];
            if (m - 2 >= 0 && codes[m - 2] == 0) d->mags[e] = f.mags[m - 1];
        }
        if (n > 3 && !Blocks(codes, m - 1) && !Blocks(codes, m - 2) && !Blocks(codes, m - 3) && d->dirs[e] != NULL_TAG)
            d->cvtrs[e] = f.cvtrs[m - 1];
        if (n > 4 && !Blocks(codes, m - 1) && !Blocks(codes, m - 2) && !Blocks(codes, m - 3) && !Blocks(codes, m - 4) &&
            d->dirs[e] != NULL_TAG)
            d->dcvtrs[e] = f.dcvtrs[m - 1];
    }
    if (n > 1) {
        DropBackwardDirection(d, 0, 0, 1);
        DropBackwardDirection(d, n - 1, n - 2, n - 1);
    }
    for (int end : {0, n - 1})
        d->ctypes[end] = BCURVE_get_constraint_type(d->poss[end], d->dirs[end], d->mags[end], d->cvtrs[end],
                                                    d->dcvtrs[end]);
    d->sflags[0] = f.sflags[0];
    d->sflags[1] = f.sflags[1];
    poles.CopyKnots(d);
    Store(spline, d, option, former);
    return 0;
}
