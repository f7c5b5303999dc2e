// Evaluators of curve and face entities by tag, which the evaluator library
// (libcalculus) reaches through the class table (core/class_services.h), and the
// registration of the family's classes there.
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

#include "bedrock/om_cast.h"
#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "core/class_services.h"
#include "curves/ARC.h"
#include "curves/WireFrame_Line.h"
#include "curves/arc_services.h"
#include "curves/conic_services.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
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

// The evaluator of an entity over the kernel edge or curve the host links to its
// tag (a solid entity); null when it has none.
CALC_CURVE_struct_s* SolidEntityEvaluator(tag_t tag) {
    return OCC_is_entity_occurrence(tag) ? CURVE_ask_occurrence_evaluator(tag) : KernelEvaluator(tag);
}

// Evaluators of the family's own entities (or of occurrences of them).
template <class T, CALC_CURVE_struct_s* (*Plain)(const T*)>
CALC_CURVE_struct_s* EntityEvaluator(tag_t tag) {
    if (OCC_is_entity_occurrence(tag)) return CURVE_ask_occurrence_evaluator(tag);
    const T* object = Orvo::OM::TagIfOfClass<T>(tag);
    return object ? Plain(object) : nullptr;
}

CALC_CURVE_struct_s* LineEntityEvaluator(tag_t tag) {
    return EntityEvaluator<Orvo::WireFrame::Line, LineEvaluator>(tag);
}
CALC_CURVE_struct_s* ArcEntityEvaluator(tag_t tag) { return EntityEvaluator<Orvo::ARC, ArcEvaluator>(tag); }
CALC_CURVE_struct_s* ConicEntityEvaluator(tag_t tag) { return EntityEvaluator<Orvo::CONIC, ConicEvaluator>(tag); }

}  // namespace

// The prototype's evaluator (through whichever class serves it) carried into the
// assembly: p' = (R (u p) + o) / w, with u the units factor and R, o, w the rows,
// origin and scale of the transform.
CALC_CURVE_struct_s* CURVE_ask_occurrence_evaluator(tag_t occurrence) {
    if (!OCC_is_entity_occurrence(occurrence)) return nullptr;
    CALC_CURVE_struct_s* prototype = evcrvu(OCC_ask_prototype_of_occ(occurrence));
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

SURF* CURVE_ask_face_surface(unsigned int tag) {
    if (tag == NULL_TAG || OCC_is_entity_occurrence(tag)) return nullptr;
    const int kernel = PX_ask_ptag_of_zw_eid(tag);
    TK_CLASS_t cls = TK_CLASS_null;
    if (kernel == 0 || TK_ENTITY_ask_class(kernel, &cls) != TK_ERROR_no_errors || cls != TK_CLASS_face) return nullptr;
    if (!IsOne(SessionToPartUnits(tag))) return nullptr;
    return EVS_create_face_surface(kernel);
}

void CURVE_register_solid_entity_services() {
    CLASS_services_s services{};
    services.curve_evaluator = &SolidEntityEvaluator;
    services.surface_evaluator = &CURVE_ask_face_surface;
    CLASS_register_family_services(Orvo::ES_solid_entity::ThisClassId, services);
}

void CURVE_register_line_services() {
    CLASS_services_s services{};
    services.curve_evaluator = &LineEntityEvaluator;
    services.curve_kinds_made = CLASS_curve_kind_bit(CALC_CURVE_LINE);
    services.make_entity_from_curve = &CURVE_make_entity;
    CLASS_register_family_services(Orvo::WireFrame::LineClassId, services);
}

void CURVE_register_arc_services() {
    CLASS_services_s services{};
    services.curve_evaluator = &ArcEntityEvaluator;
    services.curve_kinds_made = CLASS_curve_kind_bit(CALC_CURVE_ARC);
    services.make_entity_from_curve = &CURVE_make_entity;
    services.make_sketch_arc = &ARC_make_sketch_arc;
    CLASS_register_family_services(Orvo::ARCClassId, services);
}

void CURVE_register_conic_services() {
    CLASS_services_s services{};
    services.curve_evaluator = &ConicEntityEvaluator;
    services.curve_kinds_made = CLASS_curve_kind_bit(CALC_CURVE_CONIC);
    services.make_entity_from_curve = &CURVE_make_entity;
    CLASS_register_family_services(Orvo::CONICClassId, services);
}
