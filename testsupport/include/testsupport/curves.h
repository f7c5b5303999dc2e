// Curve entities of the library in a test: a part to hold them, the start-up
// steps the curve families need, an orientation matrix entity, a trivial curve
// definition that makes a plain curve smart, the positions of points and of
// curves at a parameter, and a count of the evaluators made of each curve.
#pragma once

#include <map>
#include <string>

#include "bedrock/error.h"
#include "calculus/evaluator.h"
#include "core/class_services.h"
#include "core/es_matrix.h"
#include "core/es_point.h"
#include "core/matrix.h"
#include "curves/WireFrame_Curve.h"
#include "curves/arc_services.h"
#include "curves/conic_services.h"
#include "curves/curve_services.h"
#include "curves/entity_evaluators.h"
#include "curves/line_services.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/daxis.h"
#include "frames/dplane.h"
#include "numera/vec.h"
#include "testsupport/kernel.h"
#include "testsupport/paths.h"

namespace testsupport {

// The start-up steps of the curve families, in start-up order (which register
// their classes' services), and the class table's host hooks again, in case an
// earlier test set one of its own. Repeating them does no harm.
inline void StartCurves() {
    SO_init_modules();
    MATRIX_init_module();
    CURVE_init_module();
    LINE_init_module();
    CONIC_init_module();
    ARC_init_module();
    ELLIPSE_init_module();
    PARABOLA_init_module();
    HYPERBOLA_init_module();
    DAXIS_init_module();
    DPLANE_init_module();
    CLASS_install_host_hooks();
}

// A new empty part (a scratch file name of this process) in the given units.
inline tag_t NewPart(const std::string& name, int units = PART_UNITS_MM) {
    tag_t part = NULL_TAG;
    PART_create_part(TempPath(name + ".prt").c_str(), units, &part);
    return part;
}

// A plain point entity in the part at (x, y, z).
inline tag_t PlainPoint(tag_t part, double x, double y, double z) {
    const double c[3] = {x, y, z};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, c, &point);
    return point;
}

// A new matrix entity in the part with the orthonormal rows X and Y (Z = X x Y).
inline tag_t NewMatrix(tag_t part, const double x[3], const double y[3]) {
    double rows[9] = {x[0], x[1], x[2], y[0], y[1], y[2]};
    VEC3_cross(x, y, rows + 6);
    tag_t matrix = NULL_TAG;
    ES_create_matrix_in_part(part, rows, ES_MATRIX_NEW, &matrix);
    return matrix;
}

// A curve definition that gives its curve back unchanged: enough to make a plain
// curve a smart one.
class FixedCurveParms : public Orvo::WireFrame::CurveParms {
public:
    static inline int classId = 0;
    SO_evaluate_status_t evaluate_curve_parms(SO_update_mode_t, tag_t curve, tag_t* new_curve) override {
        *new_curve = curve;
        return SO_evaluate_ok;
    }
    SO_update_status_t update_so(SO_update_mode_t) override { return SO_update_unchanged; }

    static Orvo::OM::Object* Create(void* memory, int id, void* omData) {
        return memory ? new (memory) FixedCurveParms(id, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(FixedCurveParms); }

private:
    FixedCurveParms(int id, void* omData) : Orvo::WireFrame::CurveParms(id, omData) {}
};

inline void RegisterFixedCurveParms() {
    static const char* const names[] = {"TestCurves", "Test::Curves"};
    static Orvo::OM::ClassRegistrant registrant("Test::FixedCurveParms", 0, nullptr, &FixedCurveParms::classId, 900,
                                                Orvo::OM::kClassSubObject, 0, nullptr, "Orvo::WireFrame::CurveParms",
                                                "Test::Curves", 2, names, 1, &FixedCurveParms::Create,
                                                &FixedCurveParms::Size, nullptr, nullptr);
}

// Gives the curve a FixedCurveParms definition: it is a smart curve from then on.
inline void MakeSmart(tag_t curve) {
    RegisterFixedCurveParms();
    SO_set_parms(curve, static_cast<Orvo::SO_parms*>(OM_create_object(FixedCurveParms::classId)));
}

// An evaluator handle of a curve over [0, 1] whose points and derivatives
// `callback` gives with `data` (evaluator memory, as every handle).
inline CALC_CURVE_struct_s* CallbackCurve(CALC_CURVE_callback_t callback, void* data) {
    auto* record = static_cast<PROC_CV_DATA*>(evallo(sizeof(PROC_CV_DATA), "ev"));
    record->data = data;
    record->callback = callback;
    record->first = 0;
    record->last = 1;
    record->closed = 0;
    auto* handle = static_cast<CALC_CURVE_struct_s*>(evallo(sizeof(CALC_CURVE_struct_s), "ev"));
    handle->data = record;
    handle->type = CALC_CURVE_CALLBACK;
    handle->start = 0;
    handle->span = 1;
    return handle;
}

// While it lives, the evaluator of one curve entity is a curve over [0, 1] whose
// every evaluation raises: the host error of `code`, or running out of memory
// when `code` is 0. The evaluators of other curves are the library's own.
class RaisingCurveEvaluator {
public:
    explicit RaisingCurveEvaluator(tag_t curve) {
        s_curve = curve;
        EVC_set_curve_resolver(&Resolve);
    }
    ~RaisingCurveEvaluator() { EVC_set_curve_resolver(&CLASS_make_curve_evaluator); }
    RaisingCurveEvaluator(const RaisingCurveEvaluator&) = delete;
    RaisingCurveEvaluator& operator=(const RaisingCurveEvaluator&) = delete;
    static inline int code = 0;

private:
    static void Evaluate(void*, double*, int, int, double*, double*, int*) {
        if (code == 0) throw Orvo::Error::OutOfMemory(64);
        ERROR_raise(__FILE__, __LINE__, code, "no value here");
    }
    static CALC_CURVE_struct_s* Resolve(unsigned int tag) {
        return tag == s_curve ? CallbackCurve(&Evaluate, nullptr) : CLASS_make_curve_evaluator(tag);
    }
    static inline tag_t s_curve = NULL_TAG;
};

// The stored position of a point entity.
inline Orvo::Math::Point3 PositionOf(tag_t point) {
    Orvo::Math::Point3 p;
    ES_ask_coordinates_of_point(point, p.data());
    return p;
}

// The curve's own point at normalised parameter u, through its evaluator (in the
// units of the curve's part).
inline Orvo::Math::Point3 CurvePointAt(tag_t curve, double u) {
    CALC_CURVE_struct_s* evaluator = EVC_initialize(curve);
    double limits[2], p[3];
    EVC_ask_curve_limits(evaluator, limits);
    EVC_evaluate(evaluator, 0, limits[0] + (limits[1] - limits[0]) * u, p);
    evcrvf(evaluator);
    return {p[0], p[1], p[2]};
}

// Counts the evaluators made of each curve while it lives: it stands in for the
// evaluator resolver installed before it (`made`, which makes them all the same),
// and installs that one again at the end.
class CountingCurveResolver {
public:
    explicit CountingCurveResolver(CALC_CURVE_resolver_t made = &CLASS_make_curve_evaluator) {
        s_made = made;
        counts.clear();
        EVC_set_curve_resolver(&Resolve);
    }
    ~CountingCurveResolver() { EVC_set_curve_resolver(s_made); }
    CountingCurveResolver(const CountingCurveResolver&) = delete;
    CountingCurveResolver& operator=(const CountingCurveResolver&) = delete;

    static inline std::map<tag_t, int> counts;

private:
    static CALC_CURVE_struct_s* Resolve(unsigned int tag) {
        ++counts[tag];
        return s_made(tag);
    }
    static inline CALC_CURVE_resolver_t s_made = nullptr;
};

// The face of a quarter-cylinder sheet of radius 20 mm about Z, 30 mm long (u
// around the axis from the X axis, v along it), made in the part; 0 when the
// kernel refuses. Its box starts at u = 0 and v = 0, or at the angle `uStart`
// and the height `vStartMm` (mm) given.
inline tag_t QuarterCylinderFace(tag_t part, double uStart = 0, double vStartMm = 0) {
    int surface = 0, sheet = 0;
    const TK_CYL_sf_s cylinder{Frame(), 0.02};
    const double v0 = vStartMm * 0.001;
    if (TK_CYL_create(&cylinder, &surface) != TK_ERROR_no_errors ||
        TK_SURF_make_sheet_body(surface, TK_UVBOX_s{{uStart, v0, uStart + M_PI / 2, v0 + 0.03}}, &sheet) !=
            TK_ERROR_no_errors)
        return NULL_TAG;
    PX_create_body_entities(part, sheet);
    return pxlook(FacesOf(sheet).front());
}

}  // namespace testsupport
