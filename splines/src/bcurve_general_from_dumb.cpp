// A plain (non-associative) B-spline turned into a general spline: through the
// points of its definition data with their slopes, curvatures and curvature
// derivatives as plain objects, or through its poles. The plain points,
// directions, offsets and scalars are made through the automation layer's
// collections, as a recorded session makes them.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "automation/ja_direction_collection_interface.h"
#include "automation/ja_offset_collection_interface.h"
#include "automation/ja_point_collection_interface.h"
#include "automation/ja_scalar_collection_interface.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/interpolation.h"
#include "docu/part.h"
#include "docu/routing.h"
#include "docutools/bcurve_entities.h"
#include "general_models.h"
#include "numera/bcdf.h"
#include "numera/numbered.h"
#include "scriptor/interfaces.h"
#include "splines/BCURVE.h"
#include "splines/bcurve_general.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

// Knots of the source and of the new spline within this are the same knots.
constexpr double kSameKnot = 1e-8;
// A slope shorter than this (squared) gives no direction.
constexpr double kNoSlope2 = 1e-20;
constexpr JA_SMART_OBJECT_update_option kPlain = JA_SMART_OBJECT_update_option_WithinModeling;

struct DataDeleter {
    void operator()(BCDF_s* data) const { BCDF_free_structure(data); }
};
using DataPtr = std::unique_ptr<BCDF_s, DataDeleter>;

// The record being filled, freed however the conversion ends; arrays lent by
// another owner are taken out before.
struct RecordScope {
    BCURVE_GENERAL_data_s data;
    bool lentPars = false, lentKnots = false;
    RecordScope() { BCURVE_init_general(&data); }
    ~RecordScope() {
        if (lentPars) data.pars = nullptr;
        if (lentKnots) data.knots = nullptr;
        BCURVE_free_general(&data);
    }
    RecordScope(const RecordScope&) = delete;
    RecordScope& operator=(const RecordScope&) = delete;
};

template <class T>
T* Zeroed(int n) {
    return static_cast<T*>(SM_calloc(std::max(n, 1), sizeof(T)));
}

// An automation creator's failure is the conversion's.
void Check(int result) {
    if (result != 0) ERROR_raise(__FILE__, __LINE__, result, "%s", ERROR_decode(result));
}

bool KnotsDiffer(int countA, const double* a, int countB, const double* b) {
    if (countA != countB) return true;
    for (int i = 0; i < countA; ++i)
        if (std::fabs(a[i] - b[i]) > kSameKnot) return true;
    return false;
}

// Splines by poles the routing application may name points of: open cubics of
// more than this many poles.
constexpr int kRoutingFewestPoles = 5;

tag_t ByPoles(tag_t part, tag_t curve, const BCURVE_DATA* source, SO_update_option_t option, RecordScope& scope) {
    BCURVE_GENERAL_data_s& d = scope.data;
    const int order = source->order, periodic = source->closure ? 1 : 0;
    int n = source->pole_count, first = 0;
    if (periodic) {
        const int wrapped = em0928(source->pole_count, order, source->knots);
        n = source->pole_count - wrapped;
        first = wrapped / 2;
    }
    std::vector<double> poles(source->poles + 4 * first, source->poles + 4 * (first + n));
    const splines::RecordPtr scratch(BCEV_alloc_bcurve_data(n, order, periodic));
    if (!scratch || em0952(poles.data(), scratch.get()) != 0)
        SPLINE_BCURVE_FAIL("no record of %d poles of order %d, or its poles not stored", n, order);
    // The allocator reserved the wrapped poles of a periodic record.
    if (periodic) scratch->pole_count = order - 1 + n;
    const int sourceKnots = source->pole_count + order;
    if (KnotsDiffer(scratch->pole_count + order, scratch->knots, sourceKnots, source->knots)) {
        d.knots = source->knots;
        d.num_knots = sourceKnots;
        scope.lentKnots = true;
    }
    d.meth = 1;
    d.degree = order - 1;
    d.periodic = periodic;
    d.num_points = n;
    d.ctypes = Zeroed<int>(n);
    d.poss = Zeroed<tag_t>(n);
    if (!periodic && d.degree == 3 && n > kRoutingFewestPoles)
        if (Orvo::Routing::ModuleRoot* routing = Orvo::Part::AskRoutingModuleRoot())
            routing->NameSplinePolePoints(curve, &d);

    // The points through the journalled point collection, as a session records them.
    auto* points = static_cast<Orvo::SCRIPTOR::PointCollection_Interface*>(
        Orvo::SCRIPTOR::ClassInitializer::GetJournalledInterface("PointCollection"));
    if (!points) SPLINE_BCURVE_FAIL("no journalled point collection");
    for (int i = 0; i < n; ++i) {
        if (d.poss[i] != NULL_TAG) continue;
        const double* p = poles.data() + 4 * i;
        const Point3 at{p[0] / p[3], p[1] / p[3], p[2] / p[3]};
        Check(points->CreatePoint(part, &at, &d.poss[i]));
    }
    return BCURVE_create_general(option, &d);
}

// Which end slopes a natural end replaces: a type-0 (automatic) slope at the
// end point of an open cubic, unless a curvature is held there too.
void NaturalEnds(const BCDF_s* df, int n, bool drop[2]) {
    int slopes = 0, types = 0, curvatures = 0;
    BCDF_return_slope_array(df, &slopes);
    if (slopes < 1) return;
    const int* type = BCDF_return_slope_type_array(df, &types);
    int* slopeAt = BCDF_create_slope_pos_array(df, &slopes);
    int* curvatureAt = BCDF_create_crvatr_pos_array(df, &curvatures);
    drop[0] = slopeAt[0] == 1 && type[0] == 0 && (curvatures < 2 || curvatureAt[0] != 1);
    drop[1] = slopeAt[slopes - 1] == n && type[slopes - 1] == 0 && (curvatures < 2 || curvatureAt[curvatures - 1] != n);
    SM_free(slopeAt);
    if (curvatureAt) SM_free(curvatureAt);
}

tag_t ThroughPoints(tag_t part, tag_t curve, int method, SO_update_option_t option, bool naturalEnds,
                    RecordScope& scope, int* status) {
    DataPtr df(BC_read_df_data(curve));
    if (!df) {
        const EVC_scoped_curve evaluator(evcrvu(curve));
        df.reset(BCEV_create_df(evaluator.curve));
    }
    if (!df) SPLINE_BCURVE_FAIL("no definition data read or made from curve %u", curve);
    if (BCDF_is_least_squares(df.get())) {
        *status = 5;
        return NULL_TAG;
    }
    // Parameters onto [0, 1]; derivatives with respect to them scale by the factor.
    const double factor = BCDF_normalize_parameters(df.get());
    BCDF_scale_slopes(df.get(), factor);
    BCDF_scale_curvature_derivs(df.get(), factor);

    BCURVE_GENERAL_data_s& d = scope.data;
    d.meth = method;
    d.periodic = BCDF_return_periodicity(df.get());
    d.degree = BCDF_return_order(df.get()) - 1;
    const int n = BCDF_return_num_of_points(df.get()) - (d.periodic ? 1 : 0);
    d.num_points = n;
    // Lent by the definition data.
    d.pars = const_cast<double*>(BCDF_return_param_array(df.get()));
    d.knots = const_cast<double*>(BCDF_return_knot_sequence(df.get(), &d.num_knots));
    scope.lentPars = scope.lentKnots = true;
    d.ctypes = Zeroed<int>(n);
    d.poss = Zeroed<tag_t>(n);
    d.dirs = Zeroed<tag_t>(n);
    d.mags = Zeroed<tag_t>(n);
    d.cvtrs = Zeroed<tag_t>(n);
    d.dcvtrs = Zeroed<tag_t>(n);

    // The parents through the collections' implementations, unjournalled: the
    // conversion is one journalled call of its own.
    using namespace Orvo::SCRIPTOR;
    auto* points = static_cast<PointCollection_Interface*>(
        ClassInitializer::GetUnjournalledInterface("PointCollection"));
    auto* directions = static_cast<DirectionCollection_Interface*>(
        ClassInitializer::GetUnjournalledInterface("DirectionCollection"));
    auto* scalars = static_cast<ScalarCollection_Interface*>(
        ClassInitializer::GetUnjournalledInterface("ScalarCollection"));
    auto* offsets = static_cast<OffsetCollection_Interface*>(
        ClassInitializer::GetUnjournalledInterface("OffsetCollection"));
    if (!points || !directions || !scalars || !offsets)
        SPLINE_BCURVE_FAIL("no point, direction, scalar or offset collection");

    const double* coordinates = BCDF_return_df_point_array(df.get());
    std::vector<Point3> at(n);
    for (int i = 0; i < n; ++i) {
        at[i] = {coordinates[3 * i], coordinates[3 * i + 1], coordinates[3 * i + 2]};
        Check(points->CreatePoint(part, &at[i], &d.poss[i]));
    }

    bool drop[2] = {false, false};
    if (naturalEnds && d.degree == 3 && !d.periodic) NaturalEnds(df.get(), n, drop);
    if (drop[0] || drop[1]) d.mflags = 1;

    // Conditions by 1-based position; the closing point of a periodic curve is the first.
    int count = 0, types = 0;
    const double* slopes = BCDF_return_slope_array(df.get(), &count);
    const int* slopeType = BCDF_return_slope_type_array(df.get(), &types);
    int* slopeAt = BCDF_create_slope_pos_array(df.get(), &count);
    for (int k = 0; k < count; ++k) {
        const int i = slopeAt[k] - 1;
        if (i >= n || (k == 0 && drop[0]) || (k == count - 1 && drop[1])) continue;
        const Vector3 v{slopes[3 * k], slopes[3 * k + 1], slopes[3 * k + 2]};
        const double length2 = v.x * v.x + v.y * v.y + v.z * v.z;
        if (length2 <= kNoSlope2) continue;
        Check(directions->CreateDirection(part, &at[i], &v, kPlain, &d.dirs[i]));
        d.ctypes[i] = BCURVE_GENERAL_CTYPE_G1;
        if (slopeType[k] == 0 || slopeType[k] == 1 || slopeType[k] == 3) {
            Check(scalars->CreateScalar(part, std::sqrt(length2), JA_SCALAR_dimensionality_type_None, kPlain,
                                        &d.mags[i]));
            d.ctypes[i] = BCURVE_GENERAL_CTYPE_G1_MAG;
        }
    }
    if (slopeAt) SM_free(slopeAt);

    // A curvature (and its derivative) needs the point's tangent: without one the
    // point could not carry it.
    const double* curvatures = BCDF_return_crvatr_array(df.get(), &count);
    int* curvatureAt = BCDF_create_crvatr_pos_array(df.get(), &count);
    for (int k = 0; k < count; ++k) {
        const int i = curvatureAt[k] - 1;
        if (i >= n || d.ctypes[i] == 0) continue;
        const Vector3 v{curvatures[3 * k], curvatures[3 * k + 1], curvatures[3 * k + 2]};
        Check(offsets->CreateOffset(part, &at[i], &v, kPlain, &d.cvtrs[i]));
        d.ctypes[i] = d.ctypes[i] == BCURVE_GENERAL_CTYPE_G1 ? BCURVE_GENERAL_CTYPE_G2 : BCURVE_GENERAL_CTYPE_G2_MAG;
    }
    if (curvatureAt) SM_free(curvatureAt);
    const double* derivatives = BCDF_return_crvatr_deriv_array(df.get(), &count);
    int* derivativeAt = BCDF_create_crvatr_deriv_pos_array(df.get(), &count);
    for (int k = 0; k < count; ++k) {
        const int i = derivativeAt[k] - 1;
        if (i >= n || d.ctypes[i] < BCURVE_GENERAL_CTYPE_G2) continue;
        const Vector3 v{derivatives[3 * k], derivatives[3 * k + 1], derivatives[3 * k + 2]};
        Check(offsets->CreateOffset(part, &at[i], &v, kPlain, &d.dcvtrs[i]));
        d.ctypes[i] = d.ctypes[i] == BCURVE_GENERAL_CTYPE_G2 ? BCURVE_GENERAL_CTYPE_G3 : BCURVE_GENERAL_CTYPE_G3_MAG;
    }
    if (derivativeAt) SM_free(derivativeAt);

    return BCURVE_create_general(option, &d);
}

// Keeps the source's knots with the definition when the new curve has others.
void KeepSourceKnots(tag_t spline, const BCURVE_DATA* source) {
    const splines::RecordPtr made(PX_ask_bcurve_of_entity(spline));
    const int count = source->pole_count + source->order;
    if (made && !KnotsDiffer(made->pole_count + made->order, made->knots, count, source->knots)) return;
    auto* parms = static_cast<Orvo::BCURVE_general_parms*>(SO_ask_parms(spline));
    parms->SetNumberOfKnots(count);
    for (int i = 0; i < count; ++i) parms->SetNthKnot(i, source->knots[i]);
}

}  // namespace

tag_t BCURVE_create_general_from_dumb(tag_t curve, int method, SO_update_option_t option, bool naturalEnds,
                                      int minimumVersion, int* status) {
    *status = 0;
    const tag_t part = CONTEXT_ask_work_part();
    RecordScope scope;
    scope.data.version = std::max(50, minimumVersion);
    if (!PX_is_bcurve_entity(curve)) {
        *status = 1;
        return NULL_TAG;
    }
    const splines::RecordPtr source(ev091u(curve));
    if (!source || source->non_rational != 1) {
        *status = 2;
        return NULL_TAG;
    }
    if (method == 1) return ByPoles(part, curve, source.get(), option, scope);
    const tag_t spline = ThroughPoints(part, curve, method, option, naturalEnds, scope, status);
    if (spline != NULL_TAG) KeepSourceKnots(spline, source.get());
    return spline;
}
