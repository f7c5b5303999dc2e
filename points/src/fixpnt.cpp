// Fixed-point records of closed edges: the fixed parameter of an edge (its extreme
// point in a direction from its feature or its faces), the record's creation,
// update and re-basing, and the parameter shift between the fixed point and the
// kernel's start of the edge.
#include "points/fixpnt.h"

#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bodydata/ki.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "timeline/frec.h"
#include "tvkernel/tvkernel.h"

namespace {

// Parameters within this of an end of the period are taken as its start.
constexpr double kParameterTolerance = 1e-10;

int RecordCode() { return RM__record_type_codes[FIXPNT_RECORD_ENTRY]; }

// Records are kept on prototype edges, so the entry points that take an edge go through here
// before they look for one.
tag_t Prototype(tag_t edge) {
    return OCC_ask_prototype_of_occ(edge);
}

// Records are made on solid edges only, so other entities are not searched.
bool HasRecord(tag_t edge) {
    return edge != NULL_TAG && TAG_ask_tag_loaded(edge) && ES_solid_is_a_edge(edge) && rm503(edge, RecordCode()) > 0;
}

// The record (r, s).
void ReadRecord(tag_t edge, double rs[2]) { rm403(edge, RecordCode(), 1, 2, rs); }

// Position of a parameter in the interval as a fraction: 1.5 in 0 to 2 gives 0.75. The interval
// must have a length; callers pass one only after FIXPNT__ask_fixed_parameter has answered true.
double Fraction(double parameter, const double interval[2]) {
    return (parameter - interval[0]) / (interval[1] - interval[0]);
}

bool IsClosedEnd(int code) { return code == KI_PARAM_periodic || code == KI_PARAM_closed; }

// A direction candidate made unit; false for a zero one.
bool Unit(const double v[3], double out[3]) {
    double length = 0.0;
    return VEC3_unitize(v, EQ_ask_length_tolerance(), &length, out) == 1;
}

// Tries the edge's feature records in order and takes the first non-zero direction one gives.
// Failing that, two different records give the direction between their points; coinciding points
// give none, as Unit refuses a zero vector.
bool DirectionFromFeatures(tag_t edge, double direction[3]) {
    tag_t records[2] = {NULL_TAG, NULL_TAG};
    int count = EREF_ask_edge_label_of_edge(edge, records);
    if (count < 1) return false;
    Orvo::OM::Object* first = TAG_ask_pointer_of_tag(records[0]);
    if (!first || !Orvo::OM::IsSubClass(first->GetClassId(), FEATURE_RECORDClassId)) return false;
    for (int i = 0; i < count; ++i) {
        double d[3];
        if (FMI_invoke_ask_direction(records[i], d) == 0 && Unit(d, direction)) return true;
    }
    double p[3], q[3];
    if (count == 2 && records[0] != records[1] && FMI_invoke_ask_point(records[0], p) == 0 &&
        FMI_invoke_ask_point(records[1], q) == 0) {
        double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
        return Unit(d, direction);
    }
    return false;
}

// Takes the axis of the first face whose surface has one. Without an axis, the direction runs
// between the locations of the first two faces that give a location only.
bool DirectionFromFaces(int kernelEdge, double direction[3]) {
    const int expected[] = {KI_ERROR_no_geometry, KI_ERROR_wrong_entity};
    int n = 0, list = 0;
    KI_error_vset_hit_list(2, expected);
    if (KI_idcoen(kernelEdge, KI_CODE_faces, &n, &list) != KI_ERROR_none) return false;
    double locations[2][3];
    int found = 0;
    bool haveAxis = false;
    double axis[3] = {0, 0, 0};
    for (int i = 1; i <= n && !haveAxis && found < 2; ++i) {
        int face = 0, surface = 0, reversed = 0, type = 0;
        double location[3], surfaceAxis[3];
        KI_error_vset_hit_list(2, expected);
        // Leaves the loop rather than the function, so that the list is still deleted below.
        if (KI_gttgli(list, i, 1, &face) != KI_ERROR_none) break;
        KI_error_vset_hit_list(2, expected);
        if (KI_idsoff(face, &surface, &reversed) != KI_ERROR_none) continue;
        KI_error_vset_hit_list(2, expected);
        if (KI_outsur(surface, &type, location, surfaceAxis) != KI_ERROR_none) continue;
        bool givesAxis = type == TK_CLASS_plane || type == TK_CLASS_cyl || type == TK_CLASS_cone || type == 4005;
        bool givesLocation = givesAxis || type == 4004;
        if (!givesLocation) continue;
        for (int k = 0; k < 3; ++k) locations[found][k] = location[k];
        ++found;
        if (givesAxis) {
            haveAxis = true;
            for (int k = 0; k < 3; ++k) axis[k] = surfaceAxis[k];
        }
    }
    KI_delist(list);
    // An axis wins even when an earlier face has already given a location.
    if (haveAxis) return Unit(axis, direction);
    if (found == 2) {
        double d[3] = {locations[0][0] - locations[1][0], locations[0][1] - locations[1][1],
                       locations[0][2] - locations[1][2]};
        return Unit(d, direction);
    }
    return false;
}

// Makes the record of an edge that has none and whose fixed point is found.
void CreateRecord(tag_t edge) {
    // FIXPNT_convert_part hands over entities of the cycle unfiltered, so occurrences, other
    // entity kinds and edges that already have a record are turned away here.
    if (OCC_is_occurrence(edge) || !ES_solid_is_a_edge(edge) || RM_ask_entity_subtype(edge) != PX_SOLID_EDGE ||
        HasRecord(edge))
        return;
    double fixed = 0.0, interval[2] = {0.0, 0.0};
    if (!FIXPNT__ask_fixed_parameter(edge, &fixed, interval)) return;
    // The record starts with r at the present fixed point and s zero: later shifts are measured
    // from the edge as it is now.
    const double rs[2] = {Fraction(fixed, interval), 0.0};
    rm203(edge, RecordCode(), 2, rs);
}

// Keeps r and computes s anew, as the distance from r forward to the present fixed point in
// fractions of the period.
void UpdateRecord(tag_t edge) {
    double rs[2];
    ReadRecord(edge, rs);
    double fixed = 0.0, interval[2] = {0.0, 0.0};
    if (FIXPNT__ask_fixed_parameter(edge, &fixed, interval)) {
        double s = Fraction(fixed, interval) - rs[0];
        // Brings the shift into one period: with r 0.9 and the fixed point now at 0.1, -0.8
        // becomes 0.2.
        if (s < 0.0) s += 1.0;
        rs[1] = s;
        rm413(edge, RecordCode(), 1, 2, rs);
    } else if (std::fabs(rs[1]) <= kParameterTolerance) {
        // A zero shift moves no parameter, so dropping the record leaves the conversions at the
        // same positions.
        rm221(edge, RecordCode());
    }
    // Otherwise the last known shift stays: the edge may find its fixed point again.
}

}  // namespace

double FIXPNT__wrap_parameter(double t, double period) {
    // One reduction instead of repeated adding or subtracting of the period, so
    // that any finite t costs the same; the result is the loop's.
    if (t < -kParameterTolerance || t > period - kParameterTolerance) {
        t = std::fmod(t, period);
        // fmod keeps the sign of t: with period 1, -0.25 stays -0.25 and becomes 0.75 here.
        if (t < -kParameterTolerance) t += period;
        // A value just below the period is the start of the closed edge again; it turns into a
        // tiny negative number, which the next step makes zero.
        if (t > period - kParameterTolerance) t -= period;
    }
    if (std::fabs(t) <= kParameterTolerance) t = 0.0;
    // Written as a negated range test so that a NaN, which fails both comparisons, is reported as
    // well.
    if (MACH__checking_level > 0 && !(t > -kParameterTolerance && t < period - kParameterTolerance))
        ERROR_internal(__FILE__, __LINE__, "Invalid adjusted parameter - %f", t);
    return t;
}

bool FIXPNT_may_carry_record(tag_t edge) {
    edge = Prototype(edge);
    return edge != NULL_TAG && TAG_ask_tag_loaded(edge) && ES_solid_is_a_edge(edge);
}

// False means no record; a record with a zero shift answers true. The shift is a fraction of the
// period, not a parameter.
bool FIXPNT_ask_shift(tag_t edge, double* shift) {
    *shift = 0.0;
    edge = Prototype(edge);
    if (!HasRecord(edge)) return false;
    double rs[2];
    ReadRecord(edge, rs);
    *shift = rs[1];
    return true;
}

// From a kernel parameter to one counted from the fixed reference. With period 2 and shift 0.25,
// 0.3 becomes -0.2 and wraps to 1.8.
double FIXPNT_shift_to_fixed_point(tag_t edge, double period, double t) {
    if (MACH__checking_level > 0 && period <= kParameterTolerance)
        ERROR_internal(__FILE__, __LINE__, "Invalid parameter range - %f", period);
    double s = 0.0;
    if (!FIXPNT_ask_shift(edge, &s)) return t;
    return FIXPNT__wrap_parameter(t - s * period, period);
}

// The inverse of FIXPNT_shift_to_fixed_point: with period 2 and shift 0.25, 1.8 becomes 2.3 and
// wraps to 0.3.
double FIXPNT_shift_to_start_point(tag_t edge, double period, double t) {
    double s = 0.0;
    if (!FIXPNT_ask_shift(edge, &s)) return t;
    if (MACH__checking_level > 0 && period <= kParameterTolerance)
        ERROR_internal(__FILE__, __LINE__, "Invalid parameter range - %f", period);
    return FIXPNT__wrap_parameter(t + s * period, period);
}

// The fixed point is the edge's extreme point in a direction taken from its features or faces, so
// it does not depend on where the kernel starts the curve. On false the outputs may hold zeros or
// the curve's own interval, so callers must test the result first.
bool FIXPNT__ask_fixed_parameter(tag_t edge, double* parameter, double interval[2]) {
    *parameter = 0.0;
    interval[0] = interval[1] = 0.0;
    edge = Prototype(edge);
    if (edge == NULL_TAG || !TAG_ask_tag_loaded(edge)) return false;
    int kernelEdge = es7010_occ(&edge);
    if (!kernelEdge) return false;
    TK_LOGICAL_t alive = 0;
    TK_ENTITY_is(kernelEdge, &alive);
    // An edge can hold a kernel tag that is no longer alive; it is noted and the curve is not
    // asked for.
    if (!alive) {
        ERROR_note("\nEDGE EID %d has invalid TK tag %d hence curve cannot be evaluated right now.", edge, kernelEdge);
        return false;
    }
    int curve = 0;
    if (TK_EDGE_ask_curve(kernelEdge, &curve) != TK_ERROR_no_errors || !curve) return false;
    TK_CLASS_t cls = TK_CLASS_null;
    TK_ENTITY_ask_class(curve, &cls);
    // A line never closes, so it has no start that could move.
    if (cls == TK_CLASS_line) return false;
    int edgeCurve = 0, sense = 0, codes[2] = {0, 0};
    double range[2];
    if (KI_ougeef(kernelEdge, 1, &edgeCurve, &sense, range) != KI_ERROR_none ||
        KI_encupa(curve, interval, codes) != KI_ERROR_none)
        return false;
    *parameter = interval[0];
    // Only an edge that runs once round a closed curve has a start that can move.
    if (!IsClosedEnd(codes[0]) || !IsClosedEnd(codes[1]) ||
        std::fabs((range[1] - range[0]) - (interval[1] - interval[0])) > kParameterTolerance)
        return false;
    double direction[3];
    if (!FIXPNT__find_direction(edge, kernelEdge, direction)) return false;
    MTX3_s frame;
    MTX3_init_z(direction, &frame);
    const int noExtreme[] = {KI_ERROR_no_extreme};
    const int noClosest[] = {KI_ERROR_bad_point, KI_ERROR_no_closest};
    double extreme[3];
    KI_error_vset_hit_list(1, noExtreme);
    if (KI_enexen(kernelEdge, &frame, extreme) != KI_ERROR_none) return false;
    // The extreme is a position; the closest-point query turns it into the curve parameter.
    double t = 0.0;
    KI_error_vset_hit_list(2, noClosest);
    if (KI_clpten(kernelEdge, extreme, &t) != KI_ERROR_none) return false;
    *parameter = t;
    return true;
}

bool FIXPNT__find_direction(tag_t edge, int kernelEdge, double direction[3]) {
    // Features are asked only when the edge's part is fully loaded; otherwise, or when they give
    // no direction, the faces decide.
    if (PART_is_part_fully_loaded(PART_ask_part_of_object(edge)) && DirectionFromFeatures(edge, direction)) return true;
    return DirectionFromFaces(kernelEdge, direction);
}

void FIXPNT_update_parameter_shift(tag_t edge) {
    edge = Prototype(edge);
    if (HasRecord(edge))
        UpdateRecord(edge);
    else
        CreateRecord(edge);
}

// An edge without a record stays without one, but an existing record can still be removed by
// UpdateRecord.
void FIXPNT_update_no_create(tag_t edge) {
    edge = Prototype(edge);
    if (HasRecord(edge)) UpdateRecord(edge);
}

void FIXPNT_convert_part() {
    tag_t part = CONTEXT_ask_work_part();
    tag_t state = NULL_TAG;
    RM_cycle_entities_by_type(part, PX_SOLID_TYPE, &state);
    while (tag_t edge = RM_next_entity_of_type(part, PX_SOLID_TYPE, &state)) CreateRecord(edge);
}

// The opposite of UpdateRecord: s is kept and r moves, so the shift that the conversions read
// stays the same.
void FIXPNT_adjust_part() {
    // Re-basing records needs no saving: the work part is marked transiently
    // modified for the duration, and unmarked afterwards when it was not before.
    tag_t workPart = CONTEXT_ask_work_part();
    // Must stay a named object: its scope has to cover every record written in the loop.
    const PART_transient_mod_scope marked(workPart);
    tag_t part = PART_ask_rm_part_of_part(workPart);
    tag_t state = NULL_TAG;
    RM_cycle_entities_by_type(part, PX_SOLID_TYPE, &state);
    while (tag_t edge = RM_next_entity_of_type(part, PX_SOLID_TYPE, &state)) {
        if (OCC_is_occurrence(edge) || RM_ask_entity_subtype(edge) != PX_SOLID_EDGE || !HasRecord(edge)) continue;
        double fixed = 0.0, interval[2];
        // An edge whose fixed point cannot be found now keeps its record unchanged.
        if (!FIXPNT__ask_fixed_parameter(edge, &fixed, interval)) continue;
        double rs[2];
        ReadRecord(edge, rs);
        // The shift the edge would have now, measured from the stored r; when it agrees with s
        // nothing is written.
        double e = Fraction(fixed, interval) - rs[0];
        if (e < 0.0) e += 1.0;
        if (std::fabs(e - rs[1]) <= kParameterTolerance) continue;
        // The reference moves so that the stored shift describes the edge again.
        double r = rs[0] - rs[1] + e;
        // Keeps r within one period. With r 0.9, s 0.2 and e 0.4, r becomes 1.1 and then 0.1; the
        // fixed point at 0.3 is again 0.2 past it.
        if (r < 0.0)
            r += 1.0;
        else if (r > 1.0)
            r -= 1.0;
        rs[0] = r;
        rm413(edge, RecordCode(), 1, 2, rs);
    }
}
