// The fixed-length spline: its definition's accessors, the defining points, the
// length without slack, the plain build and the two slack solves.
#include "legacy/fixed_length_spline.h"
#include "source_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_cast.h"
#include "calculus/bspline.h"
#include "calculus/curve_handle.h"
#include "calculus/evaluator.h"
#include "calculus/interpolation.h"
#include "calculus/thru_points.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "core/undoable.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "frames/dirr.h"
#include "numera/solve.h"
#include "numera/vector.h"
#include "piping/route_settings.h"
#include "scalars/scalar.h"
#include "splines/bcurve.h"

using Orvo::BCURVE_fixed_length_parms;
using Orvo::Math::Vector3;

namespace {

constexpr int kThroughPoints = 0;
constexpr int kByPoles = 1;
constexpr int kMaxPolesDegree = 6;
// Extension factors along the direction, nearest the route point first: method 0
// spreads three points evenly over the magnitude, method 1 places them at and
// beyond it. Method 0 measures the back points from the far end (1 - 2/3 and
// 1 - 1/3, which differ from 1/3 and 2/3 in the last bit).
constexpr double kThroughFactors[3] = {1.0 / 3.0, 2.0 / 3.0, 1.0};
constexpr double kThroughBackFactors[3] = {1.0 - 2.0 / 3.0, 1.0 - 1.0 / 3.0, 1.0};
constexpr double kPolesFactors[3] = {1.0, 1.1, 1.2};
// At most this many refinements of the root when its residual stays above
// twice the tolerance.
constexpr int kRootRefinements = 2;
constexpr double kRefinementShrink = 0.01;
constexpr int kLengthDimensionality = 1;
// The slack value a spline starts with: a plain number (the default slack method
// reads it as a percentage).
constexpr int kUnitlessDimensionality = 0;
// Slack method 0 gives the slack as a percentage of the length.
constexpr double kPerCent = 0.01;
constexpr int kFail = 1;

using Curve = Orvo::Calc::CurveHandle;

// The port-alignment definition of a direction, or of the direction an
// extracted direction copies (its part loaded fully first); null for none.
const Orvo::DIRR_from_port_align_parms* PortAlign(tag_t dir) {
    if (!Orvo::OM::TagIsOfClass<Orvo::DIRR>(dir)) return nullptr;
    const Orvo::SO_parms* parms = SO_ask_parms(dir);
    if (const auto* extract = Orvo::OM::ObjectIfOfClass<Orvo::DIRR_extract_parms>(parms)) {
        const tag_t source = extract->GetDir();
        legacy::LoadPartOfSourceFully(source);
        parms = Orvo::OM::TagIsOfClass<Orvo::DIRR>(source) ? SO_ask_parms(source) : nullptr;
    }
    return Orvo::OM::ObjectIfOfClass<Orvo::DIRR_from_port_align_parms>(parms);
}

double Magnitude(tag_t scalar) {
    return Orvo::OM::TagIsOfClass<Orvo::SCALAR>(scalar) ? SCALAR_ask_double(scalar) : 0.0;
}

Vector3 Coordinates(tag_t point) {
    double c[3] = {0.0, 0.0, 0.0};
    ES_ask_coordinates_of_point(point, c);
    return {c[0], c[1], c[2]};
}

struct RoutePoint {
    tag_t point, dir, fwd, back;
};

// Appends the defining points of one route point.
void AddDefiningPoints(const RoutePoint& r, int method, std::vector<Vector3>* out) {
    const Vector3 p = Coordinates(r.point);
    const double f = Magnitude(r.fwd), b = Magnitude(r.back);
    if (!Orvo::OM::TagIsOfClass<Orvo::DIRR>(r.dir) || (f == 0.0 && b == 0.0)) {
        out->push_back(p);
        return;
    }
    Vector3 v = DIRR_ask_direction(r.dir);
    const auto* port = PortAlign(r.dir);
    const bool reversed = port && OM_ask_logical(port, Orvo::DIRR_from_port_align_parms::flipAttId);
    if (reversed) v = -1.0 * v;
    const double* back = method == kByPoles ? kPolesFactors : kThroughBackFactors;
    const double* forward = method == kByPoles ? kPolesFactors : kThroughFactors;
    const std::size_t first = out->size();
    if (std::fabs(b) > BCURVE_FIXED_LENGTH_MIN_EXTENSION)
        for (int k = 2; k >= 0; --k) out->push_back(p - (back[k] * b) * v);
    out->push_back(p);
    if (std::fabs(f) > BCURVE_FIXED_LENGTH_MIN_EXTENSION)
        for (int k = 0; k < 3; ++k) out->push_back(p + (forward[k] * f) * v);
    if (reversed) std::reverse(out->begin() + static_cast<std::ptrdiff_t>(first), out->end());
}

std::vector<double> Flat(const std::vector<Vector3>& points, bool weighted) {
    std::vector<double> flat;
    for (const Vector3& p : points) {
        flat.insert(flat.end(), {p.x, p.y, p.z});
        if (weighted) flat.push_back(1.0);
    }
    return flat;
}

// A spline of the degree through the points (method 0) or with them as poles
// (any other method, clamped uniform knots); null when it cannot be made.
Curve Build(int method, const std::vector<Vector3>& points, int degree) {
    const int n = static_cast<int>(points.size());
    if (degree < 1 || n < 2) return nullptr;
    // The fit takes a degree up to its unknowns (natural ends add two); poles
    // need one more than the degree.
    if (method == kThroughPoints) {
        const int sizes[6] = {degree, 0, n, 0, 0, 0};
        const int options[3] = {0, 0, 1};
        int status = 0;
        const std::vector<double> flat = Flat(points, false);
        BCURVE_DATA* record = BCEV_interpolate_general(sizes, options, flat.data(), nullptr, nullptr, nullptr, nullptr,
                                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status);
        if (!record) RDEBUG_REFUSAL("fixed-length spline fit", "%d points of degree %d: status %d", n, degree, status);
        return Curve(record ? ev09p1(record) : nullptr);
    }
    if (degree > n - 1) return nullptr;
    BCURVE_DATA* record = BCEV_alloc_bcurve_data(n, degree + 1, 0);
    if (!record) return nullptr;
    const std::vector<double> flat = Flat(points, true);
    if (em0952(flat.data(), record) != 0) {
        ev0952(record);
        return nullptr;
    }
    return Curve(ev09p1(record));
}

double Length(CALC_CURVE_struct_s* curve, double from, double to) {
    const double range[2] = {from, to};
    return ev_crv_length(curve, range, 0.0);
}

double Length(CALC_CURVE_struct_s* curve) {
    double range[2];
    evcrvp(curve, range);
    return Length(curve, range[0], range[1]);
}

// The trial or final curve made a B-curve entity of the work part.
tag_t MakeEntity(CALC_CURVE_struct_s* curve) {
    BCURVE_DATA* record = EVC_ask_bcurve_data(curve);
    tag_t entity = NULL_TAG;
    if (!record || k0990c(record, &entity) != 0) return NULL_TAG;
    return entity;
}

double PolylineLength(const std::vector<Vector3>& points) {
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) length += Orvo::Math::Norm(points[i] - points[i - 1]);
    return length;
}

double MinLength(int method, const std::vector<Vector3>& points) {
    if (points.size() < 2) return 0.0;
    if (method == kThroughPoints) return PolylineLength(points);
    const Curve curve = Build(method, points, std::min(static_cast<int>(points.size()) - 1, kMaxPolesDegree));
    return curve ? Length(curve.get()) : 0.0;
}

// ---- The slack root solve ----

struct SlackSolve {
    int method;
    int degree;
    std::vector<Vector3> start;   // the defining points (or poles) before displacement
    std::vector<int> movable;     // indices of the points that move
    std::vector<double> weights;  // one per movable point
    Vector3 direction;
    double target;

    std::vector<Vector3> Displaced(double x) const {
        std::vector<Vector3> points = start;
        for (std::size_t i = 0; i < movable.size(); ++i)
            points[movable[i]] = points[movable[i]] + (x * weights[i] / weights[0]) * direction;
        return points;
    }
    // Length of the spline over the displaced points less the target; a spline
    // that cannot be built gives NaN, which stops the root search.
    double Residual(double x) const {
        const Curve curve = Build(method, Displaced(x), degree);
        return curve ? Length(curve.get()) - target : std::nan("");
    }
    static double Call(double x, void* self) { return static_cast<const SlackSolve*>(self)->Residual(x); }
};

// Solves for the displacement that meets the target and makes the entity;
// NULL_TAG when it cannot. The first span's weight divides every displacement;
// a later span of no length keeps its point in place. The degree search starts
// from s.degree and leaves the degree it settled on there; by poles it fails
// before the degree outgrows the points, and lowering never does.
tag_t SolveSlack(SlackSolve& s, double tolerance) {
    const int count = static_cast<int>(s.start.size());
    if (s.movable.empty() || !(s.weights[0] > 0.0)) {
        RDEBUG_REFUSAL("SolveSlack", "no movable point, or a first span of no length");
        return NULL_TAG;
    }
    if (count >= s.degree + 1) {
        while (s.Residual(0.0) > tolerance) {
            s.degree += s.method == kByPoles ? 1 : -1;
            if (s.degree < 1 || (s.method == kByPoles && (s.degree > kMaxPolesDegree || s.degree > count - 1)))
                return NULL_TAG;
        }
    }
    double x = 0.0;
    if (SOLVE_function_root(&SlackSolve::Call, &s, 0.0, s.target, tolerance, &x) != 0) {
        RDEBUG_REFUSAL("SolveSlack", "no displacement meets the target length %g", s.target);
        return NULL_TAG;
    }
    double residual = s.Residual(x);
    double e = tolerance;
    for (int k = 0; k < kRootRefinements && std::fabs(residual) > 2.0 * tolerance; ++k) {
        double refined = x;
        if (SOLVE_function_root(&SlackSolve::Call, &s, x - 2.0 * e, x + 2.0 * e, e * kRefinementShrink, &refined) != 0)
            break;
        x = refined;
        e *= kRefinementShrink;
        residual = s.Residual(x);
    }
    // A root the refinements could not bring within twice the tolerance is no
    // answer: where the length jumps (a fit through points bunched at one end
    // swings wide once they leave their line), the search closes in on the jump
    // and the spline there would be made with a length far from the target.
    if (!(std::fabs(residual) <= 2.0 * tolerance)) {
        RDEBUG_REFUSAL("SolveSlack", "the length stays %g off the target %g", residual, s.target);
        return NULL_TAG;
    }
    const std::vector<Vector3> points = s.Displaced(x);
    if (s.method == kThroughPoints) {
        const int request[3] = {s.degree, 0, count};
        const int options[3] = {1, 1, 1};
        unsigned int made = NULL_TAG;
        int status = 0;
        const std::vector<double> flat = Flat(points, false);
        BCRVFIT_thru_pts(request, options, flat.data(), nullptr, &made, &status);
        return status == 0 ? made : NULL_TAG;
    }
    const Curve curve = Build(s.method, points, s.degree);
    return curve ? MakeEntity(curve.get()) : NULL_TAG;
}

[[noreturn]] void RefuseData(const char* why) {
    ERROR_raise(__FILE__, __LINE__, LEGACY_ERR_FIXED_LENGTH_DATA, "Cannot create the fixed-length spline: %s", why);
}

// The degree and the slack method are stored as shorts: a value a short cannot
// hold would be stored as another one.
bool FitsShort(int value) {
    return value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max();
}

void CheckDegree(int degree) {
    if (degree < 0 || !FitsShort(degree)) RefuseData("a degree that is negative or too large");
}

void CheckSlackMethod(int method) {
    if (!FitsShort(method)) RefuseData("a slack method too large to store");
}

// A tag of the kind, or null where the attribute may be empty.
template <class Kind>
void CheckKind(tag_t tag, bool mayBeNull, const char* why) {
    if (tag == NULL_TAG ? !mayBeNull : !Orvo::OM::TagIsOfClass<Kind>(tag)) RefuseData(why);
}

void CheckPoints(int count, const tag_t* tags) {
    if (count < 0 || (count > 0 && !tags)) RefuseData("a negative point count, or points without their array");
    for (int i = 0; i < count; ++i) CheckKind<Orvo::POINT>(tags[i], false, "a route point that is no point");
}

void CheckExtension(tag_t dir, tag_t fwd, tag_t back) {
    CheckKind<Orvo::DIRR>(dir, true, "an extension direction that is no direction");
    CheckKind<Orvo::SCALAR>(fwd, true, "a forward magnitude that is no scalar");
    CheckKind<Orvo::SCALAR>(back, true, "a back magnitude that is no scalar");
}

// What a record must hold before anything of it is stored.
void CheckRecord(const BCURVE_fixed_length_data_s* data) {
    if (!data) RefuseData("no record");
    if (data->num_points > 0 && (!data->points || !data->ext_dirs || !data->fwd_ext_mags || !data->back_ext_mags))
        RefuseData("no point, direction or magnitude array");
    if (data->method != kThroughPoints && data->method != kByPoles) RefuseData("a method other than 0 and 1");
    CheckDegree(data->degree);
    CheckSlackMethod(data->slack_method);
    CheckPoints(data->num_points, data->points);
    for (int i = 0; i < data->num_points; ++i)
        CheckExtension(data->ext_dirs[i], data->fwd_ext_mags[i], data->back_ext_mags[i]);
    CheckKind<Orvo::SCALAR>(data->length, true, "a length that is no scalar");
    CheckKind<Orvo::DIRR>(data->slack_dir, true, "a slack direction that is no direction");
    CheckKind<Orvo::SCALAR>(data->slack_value, true, "a slack value that is no scalar");
}

}  // namespace

namespace Orvo {

// ---- Accessors ----

int BCURVE_fixed_length_parms::ask_method() const { return OM_ask_short(this, methodAttId); }
void BCURVE_fixed_length_parms::set_method(int value) {
    if (value != kThroughPoints && value != kByPoles) RefuseData("a method other than 0 and 1");
    OM_set_short(this, methodAttId, static_cast<short>(value));
}
int BCURVE_fixed_length_parms::ask_degree() const { return OM_ask_short(this, degreeAttId); }
void BCURVE_fixed_length_parms::set_degree(int value) {
    CheckDegree(value);
    OM_set_short(this, degreeAttId, static_cast<short>(value));
}
int BCURVE_fixed_length_parms::ask_slack_method() const { return OM_ask_short(this, slack_methodAttId); }
void BCURVE_fixed_length_parms::set_slack_method(int value) {
    CheckSlackMethod(value);
    OM_set_short(this, slack_methodAttId, static_cast<short>(value));
}
bool BCURVE_fixed_length_parms::ask_length_locked() const { return OM_ask_logical(this, length_lockedAttId); }
void BCURVE_fixed_length_parms::set_length_locked(bool value) { OM_set_logical(this, length_lockedAttId, value); }
tag_t BCURVE_fixed_length_parms::ask_length() const { return OM_ask_tag(this, lengthAttId); }
void BCURVE_fixed_length_parms::set_length(tag_t value) {
    CheckKind<SCALAR>(value, true, "a length that is no scalar");
    OM_set_tag(this, lengthAttId, value);
}
tag_t BCURVE_fixed_length_parms::ask_slack_dir() const { return OM_ask_tag(this, slack_dirAttId); }
void BCURVE_fixed_length_parms::set_slack_dir(tag_t value) {
    CheckKind<DIRR>(value, true, "a slack direction that is no direction");
    OM_set_tag(this, slack_dirAttId, value);
}
tag_t BCURVE_fixed_length_parms::ask_slack_value() const { return OM_ask_tag(this, slack_valueAttId); }
void BCURVE_fixed_length_parms::set_slack_value(tag_t value) {
    CheckKind<SCALAR>(value, true, "a slack value that is no scalar");
    OM_set_tag(this, slack_valueAttId, value);
}

void BCURVE_fixed_length_parms::ask_points(int* count, tag_t** tags) const {
    const int n = OM_ask_array_length(this, pointsAttId);
    *count = n;
    *tags = n > 0 ? static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * n)) : nullptr;
    for (int i = 0; i < n; ++i) (*tags)[i] = OM_ask_tag_elem(this, pointsAttId, i);
}

// The three parallel arrays follow the points' length, so that every point
// keeps its extension slot.
void BCURVE_fixed_length_parms::set_points(int count, const tag_t* tags) {
    CheckPoints(count, tags);
    for (const AttributeId* a : {&pointsAttId, &ext_dirsAttId, &fwd_ext_magsAttId, &back_ext_magsAttId})
        OM_set_array_length(this, *a, count);
    for (int i = 0; i < count; ++i) OM_set_tag_elem(this, pointsAttId, i, tags[i]);
}

void BCURVE_fixed_length_parms::ask_extension(tag_t point, tag_t* dir, tag_t* fwd, tag_t* back) const {
    *dir = *fwd = *back = NULL_TAG;
    const int n = OM_ask_array_length(this, pointsAttId);
    for (int i = 0; i < n; ++i)
        if (OM_ask_tag_elem(this, pointsAttId, i) == point) {
            *dir = OM_ask_tag_elem(this, ext_dirsAttId, i);
            *fwd = OM_ask_tag_elem(this, fwd_ext_magsAttId, i);
            *back = OM_ask_tag_elem(this, back_ext_magsAttId, i);
            return;
        }
}

void BCURVE_fixed_length_parms::set_extension(tag_t point, tag_t dir, tag_t fwd, tag_t back) {
    CheckExtension(dir, fwd, back);
    const int n = OM_ask_array_length(this, pointsAttId);
    for (int i = 0; i < n; ++i)
        if (OM_ask_tag_elem(this, pointsAttId, i) == point) {
            OM_set_tag_elem(this, ext_dirsAttId, i, dir);
            OM_set_tag_elem(this, fwd_ext_magsAttId, i, fwd);
            OM_set_tag_elem(this, back_ext_magsAttId, i, back);
            return;
        }
}

void BCURVE_fixed_length_parms::set_spline_data(const BCURVE_fixed_length_data_s* data) {
    CheckRecord(data);
    set_method(data->method);
    set_degree(data->degree);
    set_points(data->num_points, data->points);
    for (int i = 0; i < data->num_points; ++i) {
        OM_set_tag_elem(this, ext_dirsAttId, i, data->ext_dirs[i]);
        OM_set_tag_elem(this, fwd_ext_magsAttId, i, data->fwd_ext_mags[i]);
        OM_set_tag_elem(this, back_ext_magsAttId, i, data->back_ext_mags[i]);
    }
    set_length_locked(data->length_locked);
    if (data->length != NULL_TAG) set_length(data->length);
    set_slack_dir(data->slack_dir);
    set_slack_method(data->slack_method);
    set_slack_value(data->slack_value);
}

void BCURVE_fixed_length_parms::ask_spline_data(BCURVE_fixed_length_data_s* data) const {
    data->method = ask_method();
    data->degree = ask_degree();
    ask_points(&data->num_points, &data->points);
    const int n = data->num_points;
    tag_t** arrays[3] = {&data->ext_dirs, &data->fwd_ext_mags, &data->back_ext_mags};
    const AttributeId* ids[3] = {&ext_dirsAttId, &fwd_ext_magsAttId, &back_ext_magsAttId};
    for (int a = 0; a < 3; ++a) {
        *arrays[a] = n > 0 ? static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * n)) : nullptr;
        for (int i = 0; i < n; ++i) (*arrays[a])[i] = OM_ask_tag_elem(this, *ids[a], i);
    }
    data->length_locked = ask_length_locked();
    data->length = ask_length();
    data->slack_dir = ask_slack_dir();
    data->slack_method = ask_slack_method();
    data->slack_value = ask_slack_value();
    data->min_length = BCURVE_find_min_fixed_len_spline_len(data->method, n, data->points, data->ext_dirs,
                                                            data->fwd_ext_mags, data->back_ext_mags);
}

bool BCURVE_fixed_length_parms::delete_so_link(tag_t parent) {
    if (parent == OM_ask_tombstone_tag()) return false;
    const int n = OM_ask_array_length(this, pointsAttId);
    auto firstIndex = [&](const AttributeId& array) {
        for (int i = 0; i < OM_ask_array_length(this, array); ++i)
            if (OM_ask_tag_elem(this, array, i) == parent) return i;
        return -1;
    };
    if (Orvo::OM::TagIsOfClass<POINT>(parent)) {
        const int at = firstIndex(pointsAttId);
        if (at < 0) return true;
        for (const AttributeId* a : {&pointsAttId, &ext_dirsAttId, &fwd_ext_magsAttId, &back_ext_magsAttId}) {
            for (int i = at; i + 1 < n; ++i) OM_set_tag_elem(this, *a, i, OM_ask_tag_elem(this, *a, i + 1));
            OM_set_array_length(this, *a, n - 1);
        }
    } else if (Orvo::OM::TagIsOfClass<DIRR>(parent)) {
        const int at = firstIndex(ext_dirsAttId);
        if (at >= 0)
            for (const AttributeId* a : {&ext_dirsAttId, &fwd_ext_magsAttId, &back_ext_magsAttId})
                OM_set_tag_elem(this, *a, at, NULL_TAG);
    } else if (Orvo::OM::TagIsOfClass<SCALAR>(parent)) {
        for (const AttributeId* a : {&fwd_ext_magsAttId, &back_ext_magsAttId}) {
            const int at = firstIndex(*a);
            if (at >= 0) {
                OM_set_tag_elem(this, *a, at, NULL_TAG);
                return true;
            }
        }
        if (ask_length() == parent)
            set_length(NULL_TAG);
        else if (ask_slack_value() == parent)
            set_slack_value(NULL_TAG);
    }
    return true;
}

// ---- Evaluation ----

namespace {

struct Inputs {
    int method = 0;
    std::vector<RoutePoint> route;
};

// The route points, their end magnitudes cleaned: an outward magnitude at an
// end whose direction is no port alignment is no extension.
Inputs ReadInputs(BCURVE_fixed_length_parms* parms, const AttributeId ids[4]) {
    Inputs in;
    in.method = parms->ask_method();
    const int n = OM_ask_array_length(parms, ids[0]);
    for (int i = 0; i < n; ++i)
        in.route.push_back({OM_ask_tag_elem(parms, ids[0], i), OM_ask_tag_elem(parms, ids[1], i),
                            OM_ask_tag_elem(parms, ids[2], i), OM_ask_tag_elem(parms, ids[3], i)});
    auto clean = [&](int i, const AttributeId& magnitudes, tag_t RoutePoint::*field) {
        RoutePoint& r = in.route[i];
        if (Orvo::OM::TagIsOfClass<DIRR>(r.dir) && !PortAlign(r.dir) &&
            Magnitude(r.*field) > BCURVE_FIXED_LENGTH_MIN_EXTENSION) {
            OM_set_tag_elem(parms, magnitudes, i, NULL_TAG);
            r.*field = NULL_TAG;
        }
    };
    // The evaluation reads two or more route points.
    clean(0, ids[3], &RoutePoint::back);
    clean(n - 1, ids[2], &RoutePoint::fwd);
    return in;
}

std::vector<Vector3> DefiningPoints(const Inputs& in) {
    std::vector<Vector3> points;
    for (const RoutePoint& r : in.route) AddDefiningPoints(r, in.method, &points);
    return points;
}


// Sets the slack value to an expression text: the expression of an
// expression-defined scalar is edited, any other scalar replaced.
void SetSlackText(BCURVE_fixed_length_parms* parms, tag_t part, const char* text) {
    const tag_t slack = parms->ask_slack_value();
    const SO_parms* definition = Orvo::OM::TagIsOfClass<SCALAR>(slack) ? SO_ask_parms(slack) : nullptr;
    if (const auto* expression = OM::ObjectIfOfClass<SCALAR_exp_parms>(definition)) {
        EXP_edit_exp_tag(expression->GetExp(), text);
        return;
    }
    // Deleted when the running update ends (no deletion runs inside one).
    if (slack != NULL_TAG && TAG_ask_pointer_of_tag(slack)) UPDATE_log_entity_to_delete(slack);
    parms->set_slack_value(SCALAR_create_exp(part, SO_update_within_modeling, EXP_create_system_exp_tag(part, text),
                                             kLengthDimensionality));
}

// The degree for N defining points: capped at N - 1, at least cubic when
// there are enough points.
int PlainDegree(int stored, int n) {
    if (n - 1 < stored) return n - 1;
    if (n - 1 > 3 && stored < 3) return 3;
    return stored;
}

int PlainBuild(BCURVE_fixed_length_parms* parms, int method, const std::vector<Vector3>& points, tag_t* made) {
    const int n = static_cast<int>(points.size());
    const int d = PlainDegree(parms->ask_degree(), n);
    if (method == kThroughPoints) {
        const int request[3] = {d, 0, n};
        const int options[3] = {1, 1, 1};
        unsigned int entity = NULL_TAG;
        int status = 0;
        const std::vector<double> flat = Flat(points, false);
        BCRVFIT_thru_pts(request, options, flat.data(), nullptr, &entity, &status);
        *made = status == 0 ? entity : NULL_TAG;
    } else {
        const Curve curve = Build(method, points, d);
        *made = curve ? MakeEntity(curve.get()) : NULL_TAG;
    }
    if (*made == NULL_TAG) return kFail;
    parms->set_degree(d);
    return 0;
}

// The target of a slack solve for a first spline of length l0.
double Target(const BCURVE_fixed_length_parms* parms, double l0, double tolerance) {
    if (parms->ask_length_locked()) return SCALAR_ask_double(parms->ask_length());
    const tag_t slack = parms->ask_slack_value();
    if (slack == NULL_TAG || !(l0 > tolerance)) return l0;
    const double value = SCALAR_ask_double(slack);
    return l0 + (parms->ask_slack_method() != 0 ? value : value * l0 * kPerCent);
}

// The slack direction's vector; both solves refuse a slack direction that is
// no direction before they ask.
Vector3 SlackDirection(const BCURVE_fixed_length_parms* parms) { return DIRR_ask_direction(parms->ask_slack_dir()); }

// The slack solves choose their curve's degree from the stored degree at every
// update and leave the stored degree as it is: it is where the next update
// starts from, and a degree lowered (raised) to meet the length would be raised
// (lowered) back there by the at-least-cubic rule, so that the curve would
// change from one update to the next with nothing changed.
int ThroughPointsSlack(BCURVE_fixed_length_parms* parms, const Inputs& in, double tolerance, tag_t* made) {
    if (!Orvo::OM::TagIsOfClass<DIRR>(parms->ask_slack_dir())) return kFail;
    std::vector<Vector3> plain, slotted;
    std::vector<int> routeInSlotted, slots;
    for (std::size_t i = 0; i < in.route.size(); ++i) {
        AddDefiningPoints(in.route[i], in.method, &plain);
        AddDefiningPoints(in.route[i], in.method, &slotted);
        routeInSlotted.push_back(static_cast<int>(slotted.size()) - 1);
        if (i + 1 < in.route.size()) {
            slots.push_back(static_cast<int>(slotted.size()));
            slotted.push_back(slotted.back());
        }
    }
    const int n = static_cast<int>(plain.size());
    int degree = std::min(parms->ask_degree(), n - 1);
    Curve trial = Build(kThroughPoints, plain, degree);
    if (!trial) return kFail;
    double l0 = Length(trial.get());
    const double target = Target(parms, l0, tolerance);
    if (std::fabs(l0 - target) <= tolerance) {
        *made = MakeEntity(trial.get());
        return *made != NULL_TAG ? 0 : kFail;
    }
    // The degree of the solve: lowered until the trial is short enough, else
    // at least cubic where the points with slots allow it.
    const int withSlots = static_cast<int>(slotted.size());
    int solveDegree = parms->ask_degree();
    if (l0 > target + tolerance) {
        while (l0 > target + tolerance) {
            if (--degree < 1) return kFail;
            trial = Build(kThroughPoints, plain, degree);
            if (!trial) return kFail;
            l0 = Length(trial.get());
        }
        solveDegree = degree;
    } else if (solveDegree < withSlots - 1) {
        solveDegree = withSlots - 1 >= 3 ? 3 : withSlots - 1;
    }
    SlackSolve solve{kThroughPoints, solveDegree, slotted, slots, {}, SlackDirection(parms), target};
    double range[2];
    evcrvp(trial.get(), range);
    double previous = range[0];
    for (std::size_t span = 0; span < slots.size(); ++span) {
        const int at = slots[span];
        const Vector3 mid = 0.5 * (slotted[at - 1] + slotted[at + 1]);
        double t = 0.0, foot[3];
        const double midPoint[3] = {mid.x, mid.y, mid.z};
        if (EVC_ask_closest_point(trial.get(), midPoint, &t, foot) == 0) solve.start[at] = {foot[0], foot[1], foot[2]};
        const Vector3 p = slotted[routeInSlotted[span + 1]];
        const double routePoint[3] = {p.x, p.y, p.z};
        if (EVC_ask_closest_point(trial.get(), routePoint, &t, foot) != 0) return kFail;
        solve.weights.push_back(Length(trial.get(), previous, t));
        previous = t;
    }
    *made = SolveSlack(solve, tolerance);
    return *made != NULL_TAG ? 0 : kFail;
}

int ByPolesSlack(BCURVE_fixed_length_parms* parms, const Inputs& in, double tolerance, tag_t* made) {
    if (!Orvo::OM::TagIsOfClass<DIRR>(parms->ask_slack_dir())) return kFail;
    std::vector<Vector3> poles;
    std::vector<int> upTo;
    for (std::size_t i = 0; i < in.route.size(); ++i) {
        AddDefiningPoints(in.route[i], in.method, &poles);
        upTo.push_back(static_cast<int>(poles.size()));
    }
    const int n = static_cast<int>(poles.size());
    int degree = std::min(parms->ask_degree(), n - 1);
    Curve spline = Build(kByPoles, poles, degree);
    if (!spline) return kFail;
    double l0 = Length(spline.get());
    const double target = Target(parms, l0, tolerance);
    if (std::fabs(l0 - target) <= tolerance) {
        *made = MakeEntity(spline.get());
        return *made != NULL_TAG ? 0 : kFail;
    }
    bool raised = false;
    while (l0 > target + tolerance) {
        if (++degree > kMaxPolesDegree || degree > n - 1) return kFail;
        spline = Build(kByPoles, poles, degree);
        if (!spline) return kFail;
        l0 = Length(spline.get());
        raised = true;
    }
    SlackSolve solve{kByPoles, degree, {}, {}, {}, SlackDirection(parms), target};
    double previous = 0.0;
    for (std::size_t i = 1; i < in.route.size(); ++i) {
        const Vector3 p = Coordinates(in.route[i].point);
        const double routePoint[3] = {p.x, p.y, p.z};
        double t = 0.0, foot[3];
        if (EVC_ask_closest_point(spline.get(), routePoint, &t, foot) != 0) return kFail;
        solve.weights.push_back(Length(spline.get(), previous, t));
        Curve refined(BCEV_add_knot(spline.get(), 0.5 * (previous + t)));
        if (!refined) return kFail;
        spline = std::move(refined);
        solve.movable.push_back(upTo[i - 1] + static_cast<int>(i - 1));
        previous = t;
    }
    const BCURVE_DATA* record = EVC_ask_bcurve_data(spline.get());
    if (!record) return kFail;
    const int count = record->pole_count;
    for (int k = 0; k < count; ++k) {
        const double* h = record->poles + 4 * k;
        solve.start.push_back({h[0] / h[3], h[1] / h[3], h[2] / h[3]});
    }
    // The degree of the solve: raised until the spline is short enough, else
    // at least cubic where the refined poles allow it.
    solve.degree = parms->ask_degree();
    if (raised)
        solve.degree = degree;
    else if (solve.degree < count - 1)
        solve.degree = count - 1 >= 3 ? 3 : count - 1;
    *made = SolveSlack(solve, tolerance);
    return *made != NULL_TAG ? 0 : kFail;
}

}  // namespace

SO_evaluate_status_t BCURVE_fixed_length_parms::evaluate_curve_parms(SO_update_mode_t, tag_t curve, tag_t* new_curve) {
    *new_curve = NULL_TAG;
    const tag_t part = curve != NULL_TAG ? PART_ask_part_of_object(curve) : CONTEXT_ask_work_part();
    const int method = ask_method();
    if (method != kThroughPoints && method != kByPoles) {
        RDEBUG_REFUSAL("BCURVE_fixed_length_parms::evaluate_curve_parms", "method %d", method);
        return SO_evaluate_failed;
    }
    if (OM_ask_array_length(this, pointsAttId) < 2) return SO_evaluate_failed;
    const AttributeId ids[4] = {pointsAttId, ext_dirsAttId, fwd_ext_magsAttId, back_ext_magsAttId};
    const Inputs in = ReadInputs(this, ids);
    const std::vector<Vector3> plain = DefiningPoints(in);
    const double minimum = MinLength(method, plain);
    const double tolerance = ROUTE_ask_length_tolerance();

    double slack = 0.0;
    if (ask_length_locked()) {
        const double locked = SCALAR_ask_double(ask_length());
        if (minimum < locked + tolerance) {
            slack = locked - minimum;
        } else if (!ROUTE_ask_prefs_update_error_option()) {
            RDEBUG_REFUSAL("BCURVE_fixed_length_parms::evaluate_curve_parms",
                           "locked length %g below the length without slack %g", locked, minimum);
            return SO_evaluate_failed;
        } else {
            set_length_locked(false);
            SetSlackText(this, part, "0");
        }
    } else if (ask_slack_value() != NULL_TAG) {
        slack = SCALAR_ask_double(ask_slack_value());
    }
    if (ask_slack_value() == NULL_TAG)
        set_slack_value(SCALAR_create_exp(part, SO_update_within_modeling, EXP_create_system_exp_tag(part, "0"),
                                          kUnitlessDimensionality));

    // The new curve is made in the curve's part; the work part is given back.
    struct WorkPart {
        tag_t before = CONTEXT_ask_work_part();
        ~WorkPart() { CONTEXT_set_work_part(before); }
    } const restore;
    CONTEXT_set_work_part(part);
    tag_t made = NULL_TAG;
    int result = kFail;
    if (slack > tolerance)
        result = method == kThroughPoints ? ThroughPointsSlack(this, in, tolerance, &made)
                                          : ByPolesSlack(this, in, tolerance, &made);
    else
        result = PlainBuild(this, method, plain, &made);

    if (made != NULL_TAG && !ask_length_locked() && ask_length() == NULL_TAG) {
        Curve built(evcrvu(made));
        char text[64];
        std::snprintf(text, sizeof text, "%lf", built ? Length(built.get()) : 0.0);
        set_length(SCALAR_create_exp(part, SO_update_within_modeling, EXP_create_system_exp_tag(part, text),
                                     kLengthDimensionality));
    }
    *new_curve = made;
    return made != NULL_TAG ? SO_evaluate_ok : static_cast<SO_evaluate_status_t>(result == 0 ? kFail : result);
}

}  // namespace Orvo

// ---- Creator and record services ----

tag_t BCURVE_create_fixed_length(SO_update_option_t option, const BCURVE_fixed_length_data_s* data) {
    CheckRecord(data);
    if (Orvo::BCURVE_fixed_length_parms::ThisClassId == 0) RefuseData("the class did not register");
    return Orvo::Core::RunUndoable([&] {
        const tag_t spline = BCURVE__create(Orvo::BCURVE_fixed_length_parms::ThisClassId);
        static_cast<BCURVE_fixed_length_parms*>(SO_ask_parms(spline))->set_spline_data(data);
        SO_update_called_from_create(spline, option);
        if (SO_ask_last_update_status(spline) == SO_update_failed)
            ERROR_raise(__FILE__, __LINE__, LEGACY_ERR_FIXED_LENGTH_FAILED,
                        "The fixed-length spline cannot be built from its route points and length");
        return spline;
    });
}

void BCURVE_free_fixed_length_data(BCURVE_fixed_length_data_s* data) {
    if (!data) {
        if (MACH__checking_level > 0) ERROR_assertion_failed(__FILE__, __LINE__, "data != NULL");
        return;
    }
    if (data->num_points == 0) return;
    for (tag_t** a : {&data->points, &data->ext_dirs, &data->fwd_ext_mags, &data->back_ext_mags}) {
        SM_free(*a);
        *a = nullptr;
    }
    data->num_points = 0;
}

double BCURVE_find_min_fixed_len_spline_len(int method, int count, const tag_t* points, const tag_t* dirs,
                                            const tag_t* fwd, const tag_t* back) {
    if (count < 2 || !points) return 0.0;
    std::vector<Vector3> defining;
    for (int i = 0; i < count; ++i)
        AddDefiningPoints({points[i], dirs ? dirs[i] : NULL_TAG, fwd ? fwd[i] : NULL_TAG, back ? back[i] : NULL_TAG},
                          method, &defining);
    return MinLength(method, defining);
}

int BCURVE_fixed_length__update(tag_t curve) {
    auto* parms = Orvo::OM::TagIsOfClass<Orvo::BCURVE>(curve)
                      ? dynamic_cast<BCURVE_fixed_length_parms*>(SO_ask_parms(curve))
                      : nullptr;
    if (!parms) {
        RDEBUG_REFUSAL("BCURVE_fixed_length__update", "%u is no fixed-length spline", curve);
        return kFail;
    }
    tag_t made = NULL_TAG;
    const int status = parms->evaluate_curve_parms(SO_update_mode_normal, curve, &made);
    if (status != 0 || made == NULL_TAG || PART_ask_part_of_object(made) != PART_ask_part_of_object(curve))
        return status;
    // The curve takes the new curve's data and keeps its definition (the
    // replacement keeps it, so it is never detached); a refused replacement
    // leaves no donor behind.
    try {
        RM_replace_object_data(curve, made);
    } catch (...) {
        Orvo::OM::Object* donor = TAG_ask_pointer_of_tag(made);
        if (donor) UPDATE_delete_objects_immediately(1, &donor);
        throw;
    }
    return 0;
}
