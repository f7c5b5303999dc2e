// The older spline on a face: points projected onto the face, a cubic through
// the projections fitted in the face's parameter plane (unwrapped across
// periodic seams, joining neighbouring splines of this kind with equal first
// and second derivatives per unit chord length), mapped onto the face within
// the definition's tolerance. Its exchange record and C interface.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/curve_on_surface.h"
#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "core/es_point.h"
#include "core/input_checks.h"
#include "core/undoable.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/so_modeling_parents.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "numera/numbered.h"
#include "numera/vector.h"
#include "solidshape/refit_data.h"
#include "splines/BCURVE.h"
#include "splines/bcurve.h"
#include "splines/bcurve_cos.h"
#include "splines/spline_errors.h"
#include "tvkernel/tvkernel.h"

namespace {

using Orvo::BCURVE_cos_parms;
using Orvo::MODL_refit_data;

// Entity type and subtype of a solid face.
constexpr int kSolidType = 70;
constexpr int kFaceSubtype = 2;
// A surface direction is periodic for the fit only when its period exceeds the
// face's parameter range by no more than this.
constexpr double kPeriodSlack = 1e-4;
// Consecutive points closer than this give no chord to parameterise by.
constexpr double kShortestChord = 1e-10;
// Refit data: the direction and method under which its integers are settings.
constexpr int kRefitDirection = 1;
constexpr int kRefitMethod = 2;
constexpr int kRefitValues = 3;
// Condition integer 2 that says refit settings follow.
constexpr int kRefitCondition = 3;
// Settings reported when none are stored.
constexpr bc_rebuild_option_data_s kDefaultSettings{7, 1};
constexpr int kCubic = 3;
// The mapping degree selector that asks for the quintic mapping.
constexpr int kQuinticSelector = 5;

[[noreturn]] void Raise(const char* text) { ERROR_raise(__FILE__, __LINE__, kSplineErrorCode, "%s", text); }

// Refit settings the mapping accepts: a degree of 1 to 7, uniform refinement 0 or 1.
void CheckSettings(const bc_rebuild_option_data_s& settings) {
    if (settings.degree < 1 || settings.degree > BC_COS_MOST_REFIT_DEGREE ||
        (settings.uniform != 0 && settings.uniform != 1))
        ERROR_raise(__FILE__, __LINE__, kSplineErrorCode, "Invalid refit settings (%d, %d)", settings.degree,
                    settings.uniform);
}

BCURVE_cos_parms* CosParms(tag_t curve) {
    Orvo::SO_parms* parms = SO_ask_parms(curve);
    if (!parms || !Orvo::OM::IsSubClass(parms->GetClassId(), BCURVE_cos_parms::ThisClassId)) return nullptr;
    return static_cast<BCURVE_cos_parms*>(parms);
}

// Frees what the fit holds on every path out.
struct FitScratch {
    SURF* surface = nullptr;
    BCURVE_DATA* uvCurve = nullptr;
    BCURVE_DATA* mapped = nullptr;
    double* knots = nullptr;
    double* poles = nullptr;
    ~FitScratch() {
        evsrff(surface);
        ev0952(uvCurve);
        ev0952(mapped);
        if (knots) evfree(knots, "cos");
        if (poles) evfree(poles, "cos");
    }
};

// Shifts a parameter of a periodic direction by whole periods towards the
// previous point's, counting the shifts in *k.
double Unwrap(double value, double previous, double a, double b, int* k) {
    const double w = b - a, e = value + *k * w;
    if (value >= 0.5 * (a + b) && std::fabs(e - w - previous) < std::fabs(e - previous)) {
        --*k;
        return e - w;
    }
    if (value < 0.5 * (a + b) && std::fabs(e + w - previous) < std::fabs(e - previous)) {
        ++*k;
        return e + w;
    }
    return e;
}

// The derivatives the end of the fit takes from the curve it joins (0 when it is
// not a spline of this kind), scaled to the fit's parameter.
bool JoinValues(int end, int kind, tag_t other, double length, double values[4]) {
    BCURVE_cos_parms* parms = other != NULL_TAG && SO_is_so(other) ? CosParms(other) : nullptr;
    if (!parms) return false;
    double e[8];
    parms->GetEnds(e);
    const bool otherStart = kind == 1;
    const double* d = otherStart ? e : e + 4;
    // Joining the other's start at our start, or its end at our end, runs against it.
    const double sign = (end == 0) == otherStart ? -1.0 : 1.0;
    values[0] = sign * d[0] * length;
    values[1] = sign * d[1] * length;
    values[2] = d[2] * length * length;
    values[3] = d[3] * length * length;
    return true;
}

// The end second difference (u or v) of three points at parameters.
double SecondDifference(const double* x, const double* t, int i0) {
    const double s1 = (x[i0 + 1] - x[i0]) / (t[i0 + 1] - t[i0]);
    const double s2 = (x[i0 + 2] - x[i0 + 1]) / (t[i0 + 2] - t[i0 + 1]);
    return (s2 - s1) / ((t[i0 + 2] - t[i0]) / 2);
}

void Fit(int face, int count, const tag_t* points, double tolerance, int segment, int degree, int periodic,
         const int conditions[5], const tag_t ccurves[2], tag_t* curve, double ends[8], int* status) {
    *status = 0;
    *curve = NULL_TAG;
    if (count < 2 || !points || (segment != 0 && count != 2)) {
        *status = COS_FIT_BAD_COUNT;
        return;
    }
    int F = kCubic;
    int kinds[2] = {conditions[0], conditions[1]};
    bool closed = periodic == 1;
    if (segment != 0) {
        F = 1;
        kinds[0] = kinds[1] = 0;
        closed = false;
    }
    FitScratch scratch;
    TK_ENTITY_t kernelSurface = 0;
    if (TK_FACE_ask_surf(face, &kernelSurface) != TK_ERROR_no_errors || kernelSurface == 0) {
        *status = COS_FIT_NO_SURFACE;
        return;
    }
    {
        const int former = kfp_alg_version();
        if (former < 1) kfp_alg_version(1);
        scratch.surface = kfp_srf(face, tolerance);
        kfp_alg_version(former);
    }
    double box[4];
    if (!scratch.surface || evsrfp(scratch.surface, box) != 0) {
        *status = COS_FIT_NO_SURFACE;
        return;
    }
    TK_SURF_params_s params;
    bool periodicDir[2] = {false, false};
    if (TK_SURF_ask_params(kernelSurface, &params) == TK_ERROR_no_errors)
        for (int d = 0; d < 2; ++d) {
            const int closure = d == 0 ? scratch.surface->closure_u : scratch.surface->closure_v;
            const double period = params.range[d].value[1] - params.range[d].value[0];
            periodicDir[d] = closure == 1 && params.periodic[d] == TK_PARAM_periodic_yes &&
                             period - (box[2 * d + 1] - box[2 * d]) <= kPeriodSlack;
        }

    // Parameters of the points, unwrapped across the seams.
    std::vector<double> xyz(3 * count), u(count + 1), v(count + 1);
    std::vector<double> rawU(count), rawV(count);
    int shifts[2] = {0, 0};
    for (int i = 0; i < count; ++i) {
        ES_ask_coordinates_of_point(points[i], &xyz[3 * i]);
        double start[2], foot[3], uv[2];
        const bool started = em76b(scratch.surface, &xyz[3 * i], start) == 0;
        if (em0158(scratch.surface, &xyz[3 * i], started ? start : nullptr, foot, uv) != 0 &&
            // Another try from elsewhere: the search over the whole surface.
            em0158(scratch.surface, &xyz[3 * i], nullptr, foot, uv) != 0) {
            *status = COS_FIT_NO_SURFACE;
            return;
        }
        rawU[i] = uv[0];
        rawV[i] = uv[1];
        u[i] = uv[0];
        v[i] = uv[1];
        if (i == 0) continue;
        if (periodicDir[0]) u[i] = Unwrap(uv[0], u[i - 1], box[0], box[1], &shifts[0]);
        if (periodicDir[1]) v[i] = Unwrap(uv[1], v[i - 1], box[2], box[3], &shifts[1]);
    }
    bool wrap = false;
    if (closed) {
        u[count] = rawU[0];
        v[count] = rawV[0];
        if (periodicDir[0]) u[count] = Unwrap(rawU[0], u[count - 1], box[0], box[1], &shifts[0]);
        if (periodicDir[1]) v[count] = Unwrap(rawV[0], v[count - 1], box[2], box[3], &shifts[1]);
        // Without a wrap the fit is periodic and reads no closing point.
        wrap = shifts[0] != 0 || shifts[1] != 0;
    }

    // Chord-length parameters.
    const int chords = closed ? count : count - 1;
    std::vector<double> t(count + 1, 0.0);
    for (int i = 1; i <= chords; ++i) {
        const double* a = &xyz[3 * (i - 1)];
        const double* b = &xyz[3 * (i % count)];
        const double d = Orvo::Math::Distance(a, b);
        if (d < kShortestChord) {
            *status = COS_FIT_COINCIDENT;
            return;
        }
        t[i] = t[i - 1] + d;
    }
    const double L = t[chords];
    for (int i = 1; i <= chords; ++i) t[i] /= L;
    t[chords] = 1.0;

    // Join values: a join kind needs a spline of this kind to join.
    double joinValues[2][4];
    for (int e = 0; e < 2; ++e)
        if (kinds[e] > 0 && !JoinValues(e, kinds[e], ccurves[e], L, joinValues[e])) {
            *status = COS_FIT_BAD_JOIN;
            return;
        }
    // End conditions: parameter, derivative order and values (u, v) of each.
    std::vector<double> condParams, condValues;
    std::vector<int> condOrders;
    int n = count;  // points of the fit
    const bool periodicFit = closed && !wrap;
    if (wrap) {
        // Closing across the seam: equal derivatives at both ends.
        n = count + 1;
        const int N = count;
        double d1[2], d2[2];
        const double* x[2] = {u.data(), v.data()};
        for (int c = 0; c < 2; ++c) {
            const double* X = x[c];
            d1[c] = ((X[1] - X[0]) / (t[1] - t[0]) + (X[N] - X[N - 1]) / (t[N] - t[N - 1])) / 2;
            d2[c] = (SecondDifference(X, t.data(), N - 2) + SecondDifference(X, t.data(), 0)) / 2;
        }
        condParams = {0, 1, 0, 1};
        condOrders = {1, 1, 2, 2};
        condValues = {d1[0], d1[1], d1[0], d1[1], d2[0], d2[1], d2[0], d2[1]};
    } else if (!closed) {
        const double* start = joinValues[0];
        const double* end = joinValues[1];
        if (kinds[0] > 0 && kinds[1] > 0) {
            condParams = {0, 1, 0, 1};
            condOrders = {1, 1, 2, 2};
            condValues = {start[0], start[1], end[0], end[1], start[2], start[3], end[2], end[3]};
        } else if (kinds[0] > 0) {
            condParams = {0, 0};
            condOrders = {1, 2};
            condValues = {start[0], start[1], start[2], start[3]};
        } else if (kinds[1] > 0) {
            condParams = {1, 1};
            condOrders = {1, 2};
            condValues = {end[0], end[1], end[2], end[3]};
        }
    }
    const int c2 = static_cast<int>(condParams.size());
    if (n + c2 < F + 1) F = n + c2 - 1;
    const int order = F + 1;
    const int N = n + c2;
    const int knotCount = N + order + (periodicFit ? F : 0);
    const int poleCount = N + (periodicFit ? F : 0);
    scratch.knots = static_cast<double*>(evallo(sizeof(double) * knotCount, "cos"));
    scratch.poles = static_cast<double*>(evallo(sizeof(double) * 4 * poleCount, "cos"));
    // Parameters: the fit reads n of them for an open fit (count + 1 with the
    // wrap's closing point), n + 1 (the closing one) for a periodic one.
    const double* fitParams = t.data();
    if (const int code = h0914(n, order, periodicFit ? 1 : 0, 2, fitParams, c2, condParams.data(), scratch.knots)) {
        *status = code;
        return;
    }
    std::vector<double> matrix(static_cast<std::size_t>(N) * N);
    if (h0928(n, order, periodicFit ? 1 : 0, fitParams, c2, condParams.data(), condOrders.data(), scratch.knots,
              matrix.data()) != 0) {
        *status = COS_FIT_NO_SYSTEM;
        return;
    }
    std::vector<double> rhs(2 * N), uvPoles(2 * N);
    for (int i = 0; i < n; ++i) {
        rhs[2 * i] = u[i];
        rhs[2 * i + 1] = v[i];
    }
    std::copy(condValues.begin(), condValues.end(), rhs.begin() + 2 * n);
    if (const int code = h0929(N, matrix.data(), 2, rhs.data(), uvPoles.data())) {
        *status = code;
        return;
    }
    for (int i = 0; i < poleCount; ++i) {
        const int j = i % N;  // the periodic fit repeats its first poles
        scratch.poles[4 * i] = uvPoles[2 * j];
        scratch.poles[4 * i + 1] = uvPoles[2 * j + 1];
        scratch.poles[4 * i + 2] = 0.0;
        scratch.poles[4 * i + 3] = 1.0;
    }
    const int header[3] = {poleCount, order, periodicFit ? 1 : 0};
    scratch.uvCurve = ev091p(header, scratch.knots, scratch.poles);
    if (!scratch.uvCurve) {
        *status = COS_FIT_NO_SYSTEM;
        return;
    }
    scratch.knots = scratch.poles = nullptr;  // the record took them over

    // End derivatives per unit chord length.
    CALC_CURVE_struct_s* eval = ev09p1(scratch.uvCurve);
    double e0[9], e1[9];
    const bool evaluated = eval && evcrve(eval, 2, 0.0, e0) == 0 && evcrve(eval, 2, 1.0, e1) == 0;
    ev0951(eval);
    if (!evaluated) {
        *status = COS_FIT_NO_SYSTEM;
        return;
    }
    const double values[8] = {e0[3] / L, e0[4] / L, e0[6] / (L * L), e0[7] / (L * L),
                              e1[3] / L, e1[4] / L, e1[6] / (L * L), e1[7] / (L * L)};

    // Mapping onto the surface.
    const int kind = degree == kQuinticSelector ? BC_COS_KIND_QUINTIC : BC_COS_KIND_CUBIC;
    int options[4] = {kind, closed && kind == BC_COS_KIND_CUBIC ? 0 : 1, 0, 0};
    if (conditions[2] == kRefitCondition) {
        options[0] = BC_COS_KIND_REFIT;
        options[2] = conditions[3];
        options[3] = conditions[4];
    }
    const double tolerances[2] = {tolerance, 0};
    if (bc_create_cos(scratch.uvCurve, scratch.surface, tolerances, options, &scratch.mapped) != 0) {
        *status = COS_FIT_NOT_MAPPED;
        return;
    }
    if (k0990c(scratch.mapped, curve) != 0 || *curve == NULL_TAG) {
        *curve = NULL_TAG;
        *status = COS_FIT_NOT_MAPPED;
        return;
    }
    std::copy(values, values + 8, ends);
}

// Refuses what the definition cannot store before anything is made: a negative
// point count, points without their array, and a tolerance that is not a finite
// length above 0.
void CheckRecord(const BCURVE_COS_data_t* data) {
    if (!data) ERROR_raise(__FILE__, __LINE__, kSplineErrorCode, "Invalid curve on surface data");
    if (data->nump < 0 || (data->nump > 0 && !data->points))
        ERROR_raise(__FILE__, __LINE__, kSplineErrorCode, "Invalid number of points");
    if (!std::isfinite(data->tol) || data->tol <= 0)
        ERROR_raise(__FILE__, __LINE__, kSplineErrorCode, "Invalid tolerance %g", data->tol);
    if (data->refit_kind == BCURVE_COS_REFIT_GIVEN) CheckSettings(data->refit_settings);
}

tag_t CreateCos(SO_update_option_t option, const BCURVE_COS_data_t* data) {
    if (MACH__checking_level > 0 && !(data->nump > 1))
        ERROR_raise(__FILE__, __LINE__, kSplineErrorCode, "Assertion failed: data->nump > 1");
    const tag_t spline = BCURVE__create(BCURVE_cos_parms::ThisClassId);
    auto* parms = static_cast<BCURVE_cos_parms*>(SO_ask_parms(spline));
    parms->SetFace(data->face);
    parms->SetPointsLength(data->nump);
    for (int i = 0; i < data->nump; ++i) parms->SetPointsElem(i, data->points[i]);
    parms->SetTol(data->tol);
    parms->SetSegment(static_cast<short>(data->segment));
    parms->SetDegree(static_cast<short>(data->degree));
    parms->SetPeriodic(static_cast<short>(data->periodic));
    const short flags[2] = {static_cast<short>(data->cflags[0]), static_cast<short>(data->cflags[1])};
    parms->SetCflags(flags);
    parms->SetCcurves(data->ccurves);
    if (data->refit_kind == BCURVE_COS_REFIT_GIVEN) {
        Orvo::OM::Object* refit = parms->GetDoRefit();
        bc_rebuild_set_cos_parm(data->refit_settings, &refit);
        if (refit != parms->GetDoRefit()) parms->SetDoRefit(refit);
    }
    SO_update_called_from_create(spline, option);
    return spline;
}

}  // namespace

// ---- Definition --------------------------------------------------------------

SO_evaluate_status_t Orvo::BCURVE_cos_parms::evaluate_curve_parms(SO_update_mode_t, tag_t curve, tag_t* new_curve) {
    *new_curve = NULL_TAG;
    const int count = GetPointsLength();
    std::vector<tag_t> points(count);
    for (int i = 0; i < count; ++i) points[i] = GetPointsElem(i);
    const tag_t face = GetFace();
    const int segment = GetSegment(), periodic = GetPeriodic();
    int conditions[5] = {0, 0, 0, 0, 0};
    tag_t joins[2] = {NULL_TAG, NULL_TAG};
    if (segment == 0) {
        std::vector<tag_t> children;
        bool childrenAsked = false;
        for (int k = 0; k < 2; ++k) {
            conditions[k] = GetCflagsElem(k);
            if (conditions[k] < 1 || periodic == 1) continue;
            joins[k] = GetCcurvesElem(k);
            if (joins[k] == NULL_TAG) continue;
            if (!childrenAsked) {
                children = SO_ask_children(curve, 3);
                childrenAsked = true;
            }
            if (std::find(children.begin(), children.end(), joins[k]) != children.end())
                Raise("Cannot reference a child");
        }
    }
    bc_rebuild_option_data_s settings;
    if (bc_rebuild_ask_cos_parm(&settings, GetDoRefit()) == 0) {
        conditions[2] = kRefitCondition;
        conditions[3] = settings.degree;
        conditions[4] = settings.uniform;
    }
    tag_t made = NULL_TAG;
    double ends[8];
    int status = 0;
    COS_fit_spline(face, count, points.data(), GetTol(), segment, GetDegree(), periodic, conditions, joins, &made, ends,
                   &status);
    if (made == NULL_TAG || status != 0) Raise("Cannot compute bcurve");
    SetEnds(ends);
    *new_curve = made;
    return SO_evaluate_ok;
}

bool Orvo::BCURVE_cos_parms::delete_so_link(tag_t tag) {
    if (!Core::RefIsSet(tag)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(tag, &type, &subtype);
    if (type != kSolidType || subtype != kFaceSubtype || tag != GetFace()) return false;
    // The features that made the face no longer order this spline's update.
    SO_set_modeling_update_parents(this, {});
    SetFace(NULL_TAG);
    return true;
}

// ---- Refit settings ----------------------------------------------------------

int bc_rebuild_ask_cos_parm(bc_rebuild_option_data_s* settings, const Orvo::OM::Object* refit) {
    if (!refit || !Orvo::OM::IsSubClass(refit->GetClassId(), MODL_refit_data::ThisClassId)) return 2;
    if (OM_ask_int(refit, MODL_refit_data::directionAttId) != kRefitDirection ||
        OM_ask_int(refit, MODL_refit_data::methodAttId) != kRefitMethod ||
        OM_ask_array_length(refit, MODL_refit_data::valuesAttId) <= 2)
        return 2;
    settings->degree = OM_ask_int_elem(refit, MODL_refit_data::valuesAttId, 0);
    settings->uniform = OM_ask_int_elem(refit, MODL_refit_data::valuesAttId, 2);
    return 0;
}

void bc_rebuild_set_cos_parm(bc_rebuild_option_data_s settings, Orvo::OM::Object** refit) {
    if (!*refit) *refit = CM_create_object(MODL_refit_data::ThisClassId);
    Orvo::OM::OM__log(*refit);
    OM_set_int(*refit, MODL_refit_data::directionAttId, kRefitDirection);
    OM_set_int(*refit, MODL_refit_data::methodAttId, kRefitMethod);
    OM_set_array_length(*refit, MODL_refit_data::valuesAttId, kRefitValues);
    OM_set_int_elem(*refit, MODL_refit_data::valuesAttId, 0, settings.degree);
    OM_set_int_elem(*refit, MODL_refit_data::valuesAttId, 2, settings.uniform);
}

// ---- Fit -------------------------------------------------------------------------

void COS_fit_spline_useTKface(int face, int count, const tag_t* points, double tolerance, int segment, int degree,
                              int periodic, const int conditions[5], const tag_t ccurves[2], tag_t* curve,
                              double ends[8], int* status) {
    Fit(face, count, points, tolerance, segment, degree, periodic, conditions, ccurves, curve, ends, status);
}

void COS_fit_spline(tag_t face, int count, const tag_t* points, double tolerance, int segment, int degree, int periodic,
                    const int conditions[5], const tag_t ccurves[2], tag_t* curve, double ends[8], int* status) {
    COS_fit_spline_useTKface(ES_solid_ask_tavrid_tag(face), count, points, tolerance, segment, degree, periodic,
                             conditions, ccurves, curve, ends, status);
}

// ---- C interface -------------------------------------------------------------

tag_t BCURVE_create_cos_v18(SO_update_option_t option, const BCURVE_COS_data_t* data) {
    CheckRecord(data);
    return Orvo::Core::RunUndoable([&] { return CreateCos(option, data); });
}

void BCURVE_set_cos_parms_v18(tag_t curve, bc_rebuild_option_data_s settings) {
    CheckSettings(settings);
    BCURVE_cos_parms* parms = CosParms(curve);
    if (!parms) return;
    Orvo::OM::Object* refit = parms->GetDoRefit();
    bc_rebuild_set_cos_parm(settings, &refit);
    if (refit != parms->GetDoRefit()) parms->SetDoRefit(refit);
}

int BCURVE_edit_cos_v18(SO_update_option_t option, const BCURVE_COS_data_t* data, tag_t curve) {
    tag_t made = NULL_TAG;
    try {
        made = BCURVE_create_cos_v18(option, data);
    } catch (const Orvo::Error::Severe&) {
        return SO_update_failed;
    }
    if (made == NULL_TAG) return SO_update_failed;
    // The new spline hands its definition over and is deleted with it.
    SO_replace_parms(curve, made);
    const SO_update_status_t result = SO_evaluate(curve);
    SO_set_visibility_option(curve, 1);
    return result;
}

void BCURVE_ask_cos_data_v18(tag_t curve, BCURVE_COS_data_t* data) {
    *data = BCURVE_COS_data_t{};
    BCURVE_cos_parms* parms = CosParms(curve);
    if (!parms) return;
    data->face = parms->GetFace();
    data->nump = parms->GetPointsLength();
    data->points = data->nump > 0 ? static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * data->nump)) : nullptr;
    for (int i = 0; i < data->nump; ++i) data->points[i] = parms->GetPointsElem(i);
    data->tol = parms->GetTol();
    data->segment = parms->GetSegment();
    data->degree = parms->GetDegree();
    data->periodic = parms->GetPeriodic();
    for (int k = 0; k < 2; ++k) {
        data->cflags[k] = parms->GetCflagsElem(k);
        data->ccurves[k] = parms->GetCcurvesElem(k);
    }
    if (bc_rebuild_ask_cos_parm(&data->refit_settings, parms->GetDoRefit()) == 0) {
        data->refit_kind = BCURVE_COS_REFIT_GIVEN;
    } else {
        data->refit_kind = data->degree != kCubic ? 1 : 0;
        data->refit_settings = kDefaultSettings;
    }
}

void BCURVE_free_cos_data_v18(BCURVE_COS_data_t* data) {
    if (data && data->points) {
        SM_free(data->points);
        data->points = nullptr;
    }
}
