// Evaluators of curve and face entities by tag: the resolvers that the evaluator
// library (libcalculus) calls to turn a tag into an evaluator.
//
// Lines, arcs and conics evaluate from their stored data in the coordinates of their part;
// an occurrence of one evaluates in the assembly: the prototype's curve scaled into
// the assembly's units, then carried by the occurrence transform. Kernel edges and
// curves are reached through the host's link of tags to kernel entities; the
// kernel evaluates them in the session's part units (pxsfac), and the evaluator of
// a solid entity of a part is scaled into the units of that part. Faces cannot be
// scaled: a face of a part whose units differ from the session's has no evaluator.
#include "curves/entity_evaluators.h"

#include <cmath>

#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "curves/ARC.h"
#include "curves/WireFrame_Line.h"
#include "curves/conic_services.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "tvkernel/tvkernel.h"

namespace {

CALC_CURVE_struct_s* LineEvaluator(const Orvo::WireFrame::Line* line) {
    Orvo::Math::Point3 start, end;
    line->ask_end_points(start, end);
    return ev03p1(ev03p0(start.data(), end.data()));
}

// The circle centre + r (cos t X + sin t Y) over the arc's angles, with X, Y the
// first two rows of the arc's matrix and the centre taken to absolute coordinates.
CALC_CURVE_struct_s* ArcEvaluator(const Orvo::ARC* arc) {
    if (arc->ask_matrix_tag() == NULL_TAG) return nullptr;
    MTX3_s m;
    ES_ask_matrix_values_of_entity(OM_ask_object_tag(arc), m.m);
    const Orvo::Math::Point3 centre = arc->ask_center();
    double angles[2];
    arc->ask_start_and_end_angle(&angles[0], &angles[1]);
    return ev05p1(ev05p0(angles[0], angles[1], centre.data(), arc->ask_radius(), m.m, m.m + 3));
}

// Factor from the session's part units (those the kernel evaluators give) to the
// units of the part that holds the host entity; 1 for a tag in no part.
double SessionToPartUnits(tag_t host) {
    if (!RM_is_object(host)) return 1.0;
    double factors[2];
    PART_ask_tv_scale_factors(host, factors);
    return factors[0] / pxsfac.kernel_to_part;
}

// A unit factor computed as a quotient of two scale factors of the same units is
// 1 to within a few units in the last place; this keeps such a factor from
// wrapping the evaluator in a scaling that changes nothing, while any real change
// of units is far larger.
constexpr double kUnitFactorRoundoff = 1e-14;

bool IsOne(double factor) { return std::fabs(factor - 1.0) <= kUnitFactorRoundoff; }

CALC_CURVE_struct_s* KernelEvaluator(tag_t host) {
    const int kernel = PX_ask_ptag_of_zw_eid(host);
    TK_CLASS_t cls = TK_CLASS_null;
    if (kernel == 0 || TK_ENTITY_ask_class(kernel, &cls) != TK_ERROR_no_errors) return nullptr;
    // Null for anything that is no edge or curve.
    CALC_CURVE_struct_s* c = cls == TK_CLASS_edge ? EVC_create_edge_curve(kernel) : EVC_create_kernel_curve(kernel);
    const double scale = SessionToPartUnits(host);
    if (!c || IsOne(scale)) return c;
    const double linear[9] = {scale, 0, 0, 0, scale, 0, 0, 0, scale};
    const double none[3] = {0, 0, 0};
    CALC_CURVE_struct_s* scaled = evcrvx(c, linear, none);
    evcrvf(c);
    return scaled;
}

// A conic from its record: the limits handed over in the form the services give
// callers (a hyperbola's own y = k2 tan s of its stored s), as ev06p0_load takes them.
CALC_CURVE_struct_s* ConicEvaluator(const Orvo::CONIC* conic) {
    const tag_t tag = OM_ask_object_tag(conic);
    if (rm503(tag, RM_REAL_DATA_CODE) < CONIC_RECORD_ITEMS) return nullptr;
    double v[13], m[9];
    es0610(&tag, v);
    ES_ask_matrix_values_of_entity(tag, m);
    return ev06p1(ev06p0_load(RM_ask_entity_subtype(tag), v, m));
}

// The evaluator of a curve object of the library, or of the kernel entity that
// the host links to the tag; null when there is neither.
CALC_CURVE_struct_s* PlainEvaluator(tag_t tag) {
    if (const Orvo::OM::Object* object = TAG_ask_pointer_of_tag(tag)) {
        const int cls = object->GetClassId();
        if (Orvo::OM::IsSubClass(cls, Orvo::WireFrame::LineClassId))
            return LineEvaluator(static_cast<const Orvo::WireFrame::Line*>(object));
        if (Orvo::OM::IsSubClass(cls, Orvo::ARCClassId)) return ArcEvaluator(static_cast<const Orvo::ARC*>(object));
        if (Orvo::OM::IsSubClass(cls, Orvo::CONICClassId))
            return ConicEvaluator(static_cast<const Orvo::CONIC*>(object));
    }
    return KernelEvaluator(tag);
}

// The prototype's evaluator carried into the assembly: p' = (R (u p) + o) / w,
// with u the units factor and R, o, w the rows, origin and scale of the transform.
CALC_CURVE_struct_s* OccurrenceEvaluator(tag_t occurrence) {
    // The prototype through the resolver installed, so that curve entities of later
    // families (B-splines) have occurrences too; this family's own without one.
    const tag_t source = OCC_ask_prototype_of_occ(occurrence);
    CALC_CURVE_struct_s* prototype = evcrvu(source);
    if (!prototype) prototype = PlainEvaluator(source);
    if (!prototype) return nullptr;
    double t[16];
    OCC_ask_transform_of_occurrence(occurrence, t);
    const double units = OCC_ask_units_scale(occurrence);
    const double w = t[15];
    double linear[9], translation[3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) linear[3 * r + c] = t[4 * r + c] * units / w;
        translation[r] = t[4 * r + 3] / w;
    }
    CALC_CURVE_struct_s* carried = evcrvx(prototype, linear, translation);
    evcrvf(prototype);
    return carried;
}

}  // namespace

CALC_CURVE_struct_s* CURVE_ask_entity_evaluator(unsigned int tag) {
    if (tag == NULL_TAG) return nullptr;
    return OCC_is_entity_occurrence(tag) ? OccurrenceEvaluator(tag) : PlainEvaluator(tag);
}

SURF* CURVE_ask_face_surface(unsigned int tag) {
    if (tag == NULL_TAG || OCC_is_entity_occurrence(tag)) return nullptr;
    const int kernel = PX_ask_ptag_of_zw_eid(tag);
    TK_CLASS_t cls = TK_CLASS_null;
    if (kernel == 0 || TK_ENTITY_ask_class(kernel, &cls) != TK_ERROR_no_errors || cls != TK_CLASS_face) return nullptr;
    if (!IsOne(SessionToPartUnits(tag))) return nullptr;
    return EVS_create_face_surface(kernel);
}

void CURVE_set_entity_resolvers() {
    EVC_set_curve_resolver(&CURVE_ask_entity_evaluator);
    EVS_set_surface_resolver(&CURVE_ask_face_surface);
    CURVE_set_entity_maker();
}
