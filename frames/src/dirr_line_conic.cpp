// Directions read off one curve-like parent: along a line, a linear edge or a
// datum axis, and along the axis (plane normal) of an arc, ellipse, parabola or
// hyperbola at its centre, taken for newer directions on a solid edge from the
// binormal of one of the edge's fins.
#include <cmath>
#include <memory>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "calculus/curve_handle.h"
#include "calculus/evaluator.h"
#include "core/caegeom_utility.h"
#include "core/entity_types.h"
#include "core/es_daxis.h"
#include "core/es_geom_class.h"
#include "core/geometry_factory.h"
#include "docu/so_parent_load.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "timeline/refs.h"
#include "tvkernel/tvkernel.h"

#include "dirr_internal.h"

using namespace Orvo;
using Math::Point3;
using Math::Vector3;

namespace {

constexpr int kWrongKindCode = 1520038;
constexpr int kNotLinearCode = 1520001;
constexpr int kNotConicCode = 1520003;
constexpr int kEdgeCode = 1520028;
// What the fin's evaluator is asked to hold; it evaluates the edge's curve exactly.
constexpr double kFinCurveTolerance = 1e-5;


const char* ClassNameOf(tag_t tag) {
    OM::Object* object = tag != NULL_TAG ? OM::TagToPointerOrNull<OM::Object>(tag) : nullptr;
    return object ? OM_ask_class_name(object->GetClassId()) : "NULL";
}

const char* NameOf(tag_t tag) {
    const char* name = tag != NULL_TAG ? OM_ask_debug_object_name_of_tag(tag) : nullptr;
    return name ? name : "NULL";
}

// The record manager's entity queries answer for the prototype of an occurrence
// (any other tag is its own prototype).
bool IsSolidEdge(tag_t tag) {
    if (tag == NULL_TAG || !TAG_ask_tag_loaded(tag)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(OCC_ask_prototype_of_occ(tag), &type, &subtype);
    return type == PX_SOLID_TYPE && subtype == PX_SOLID_EDGE;
}

// A curve entity, a solid edge or a geometry edge.
bool IsAcceptedCurve(tag_t tag) {
    if (tag == NULL_TAG || !TAG_ask_tag_loaded(tag)) return false;
    const int zero = 0;
    return es0017(&tag, &zero) == ES_GEOM_CLASS_CURVE || IsSolidEdge(tag) || Geometry::Factory::IsEdge(tag);
}

using Evaluator = Calc::CurveHandle;

// The raw label of a kernel face (pairs of an unsigned and a signed integer) by
// which the fin of a shared edge is chosen; empty for a face without one.
std::vector<std::pair<unsigned, int>> RawFaceLabels(int face) {
    FREF_raw_label_s* raw = nullptr;
    const int count = FREF_ask_raw_face_label_attributes(face, &raw);
    std::vector<std::pair<unsigned, int>> labels;
    for (int i = 0; i < count; ++i) labels.emplace_back(raw[i].stamp, raw[i].index);
    SM_free(raw);
    return labels;
}

// The fin of the edge whose face carries the smaller first label; the first fin
// when either face has none.
int ChosenFin(int kernelEdge) {
    int count = 0;
    TK_ENTITY_t* fins = nullptr;
    if (TK_EDGE_ask_fins(kernelEdge, &count, &fins) != TK_ERROR_no_errors) count = 0;
    const std::vector<int> list(fins, fins + count);
    TK_MEMORY_free(fins);
    if (count < 1 || count > 2)
        ERROR_raise(__FILE__, __LINE__, kEdgeCode,
                    "Cannot compute direction from Tavrid edge %d because it is non-manifold.", kernelEdge);
    if (count == 1) return list[0];
    std::vector<std::pair<unsigned, int>> labels[2];
    for (int i = 0; i < 2; ++i) {
        TK_ENTITY_t loop = 0, face = 0;
        TK_FIN_ask_loop(list[i], &loop);
        TK_LOOP_ask_face(loop, &face);
        labels[i] = RawFaceLabels(face);
    }
    if (!labels[0].empty() && !labels[1].empty() && labels[1].front() < labels[0].front()) return list[1];
    return list[0];
}

// The kernel edge of a solid edge (of its prototype for an occurrence); the
// edge must be set and awake.
int KernelEdgeOrRaise(tag_t edge) {
    if (edge == NULL_TAG || RM_ask_sleep_state(OCC_ask_prototype_of_occ(edge)))
        ERROR_raise(__FILE__, __LINE__, kEdgeCode, "Cannot compute direction from %s because it is sleepy",
                    NameOf(edge));
    const int kernel = ES_solid_ask_tavrid_tag(OCC_ask_prototype_of_occ(edge));
    if (kernel == 0)
        ERROR_raise(__FILE__, __LINE__, kEdgeCode, "Cannot compute direction from %s because of NULL TV tag",
                    NameOf(edge));
    return kernel;
}

// The centre (in part units) and the normal (X x Y of its frame) of the kernel
// circle or ellipse an edge lies on, as an edge's evaluator reads the kernel
// curve itself; carried into the assembly for an occurrence. False for an edge
// on another curve.
bool KernelConic(tag_t edge, Point3* centre, Vector3* normal) {
    TK_ENTITY_t curve = 0;
    TK_CLASS_t cls = 0;
    if (TK_EDGE_ask_curve(KernelEdgeOrRaise(edge), &curve) != TK_ERROR_no_errors ||
        TK_ENTITY_ask_class(curve, &cls) != TK_ERROR_no_errors)
        return false;
    TK_AXIS2_sf_s basis{};
    if (cls == TK_CLASS_circle) {
        TK_CIRCLE_sf_s sf{};
        if (TK_CIRCLE_ask(curve, &sf) != TK_ERROR_no_errors) return false;
        basis = sf.basis_set;
    } else if (cls == TK_CLASS_ellipse) {
        TK_ELLIPSE_sf_s sf{};
        if (TK_ELLIPSE_ask(curve, &sf) != TK_ERROR_no_errors) return false;
        basis = sf.basis_set;
    } else {
        return false;
    }
    double factors[2];
    PART_ask_tv_scale_factors(edge, factors);
    const double* c = basis.location.coord;
    Point3 local{c[0] / factors[1], c[1] / factors[1], c[2] / factors[1]};
    Vector3 n{basis.axis.coord[0], basis.axis.coord[1], basis.axis.coord[2]};
    if (OCC_is_occurrence(edge)) {
        OCC_transform_point(Point3(local).data(), edge, local.data());
        OCC_transform_direction(Vector3(n).data(), edge, n.data());
    }
    *centre = local;
    *normal = n;
    return true;
}

// The binormal of one fin of a conic edge at the middle of its range, and the
// centre of the edge's conic.
void EdgeAxis(tag_t edge, Point3* anchor, Vector3* vector) {
    const int fin = ChosenFin(KernelEdgeOrRaise(edge));
    int sense = 1;
    CALC_CURVE_struct_s* raw = nullptr;
    const int status = kfp_tv_edge_ev(fin, kFinCurveTolerance, &sense, &raw);
    const Evaluator finCurve(raw);
    if (status != 0 || !finCurve)
        ERROR_raise(__FILE__, __LINE__, kNotConicCode, "Cannot compute direction from %s because of extraction failure",
                    NameOf(edge));
    double range[2], at[3], t[3], n[3], b[3] = {0, 0, 0};
    EVC_ask_curve_limits(finCurve.get(), range);
    EVC_evaluate_unit_vectors(finCurve.get(), (range[0] + range[1]) / 2, at, t, n, b);
    Vector3 binormal{b[0], b[1], b[2]};
    if (sense == -1) binormal = -1.0 * binormal;
    if (OCC_is_occurrence(edge)) OCC_transform_direction(Vector3(binormal).data(), edge, binormal.data());
    *vector = binormal;

    KernelEdgeOrRaise(edge);
    const Evaluator curve(EVC_initialize(edge));
    if (!curve)
        ERROR_raise(__FILE__, __LINE__, kNotConicCode, "Cannot compute direction from %s because of extraction failure",
                    NameOf(edge));
    switch (EVC_ask_curve_type(curve.get())) {
    case EVC_arc: {
        EVC_arc_s arc{};
        EVC_ask_arc_data(curve.get(), &arc);
        *anchor = {arc.centre[0], arc.centre[1], arc.centre[2]};
        break;
    }
    case EVC_ellipse:
    case EVC_parabola:
    case EVC_hyperbola: {
        const int kind = EVC_ask_curve_type(curve.get());
        EVC_conic_s conic{};
        if (kind == EVC_ellipse) EVC_ask_ellipse_data(curve.get(), &conic);
        if (kind == EVC_parabola) EVC_ask_parabola_data(curve.get(), &conic);
        if (kind == EVC_hyperbola) EVC_ask_hyperbola_data(curve.get(), &conic);
        // Reported, as the older build did, though such edges are valid.
        if (kind == EVC_parabola) ERROR_note("Encountered a parabolic edge %d", edge);
        if (kind == EVC_hyperbola) ERROR_note("Encountered a hyperbolic edge %d", edge);
        *anchor = {conic.centre[0], conic.centre[1], conic.centre[2]};
        break;
    }
    default:
        Vector3 unused;
        if (!KernelConic(edge, anchor, &unused))
            ERROR_raise(__FILE__, __LINE__, kNotConicCode, "Cannot compute direction from %s because it is not conic",
                        NameOf(edge));
    }
}

using Frames::CreateWith;

}  // namespace

namespace Orvo {

// Along a datum axis (its point; the vector negated when flipped), or along a
// line at the line's second point (flipped: at its first point, the vector
// negated).
namespace {

// The line of a linear curve: a line record, or an edge whose evaluator runs on
// its kernel curve when that curve is a line (from its first vertex to its
// second, in the curve's order). False for any other curve.
bool LineOfCurve(tag_t line, const CALC_CURVE_struct_s* curve, EVC_line_data_s* data) {
    const int type = curve ? EVC_ask_curve_type(curve) : 0;
    if (type == EVC_line) return EVC_ask_line_data(curve, data) == 0;
    if (type != EVC_kernel || PX_curve_ask_type(line) != TK_CLASS_line) return false;
    if (PX_edge_ask_vertices(line, data->start, data->end) != 0) return false;
    double d[3] = {data->end[0] - data->start[0], data->end[1] - data->start[1], data->end[2] - data->start[2]};
    data->length = Math::Norm(d);
    for (int i = 0; i < 3; ++i) data->direction[i] = data->length > 0 ? d[i] / data->length : 0.0;
    return true;
}

}  // namespace

SO_evaluate_status_t DIRR_line_parms::evaluate_dirr_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                          Point3* newPoint, Vector3* newVector) {
    const tag_t line = GetLine();
    if (line != NULL_TAG && TAG_ask_tag_loaded(line) && RM_ask_entity_type(line) == DAXIS_TYPE) {
        const Vector3 d = DAXIS_ask_direction(line);
        *newPoint = DAXIS_ask_point(line);
        *newVector = GetFlip() ? -1.0 * d : d;
        return SO_evaluate_ok;
    }
    if (!IsAcceptedCurve(line))
        ERROR_raise(__FILE__, __LINE__, kWrongKindCode,
                    "%s %u is not of class DAXIS_c, CURVE_c,ES_solid_edge_c, or an implementer of the "
                    "Geometry::IEdge interface",
                    ClassNameOf(line), line);
    const Evaluator curve(EVC_initialize(line));
    EVC_line_data_s data{};
    if (!LineOfCurve(line, curve.get(), &data))
        ERROR_raise(__FILE__, __LINE__, kNotLinearCode, "Curve %u is not linear", line);
    if (!(std::abs(data.length) > EQ_ask_length_tolerance()))
        ERROR_raise(__FILE__, __LINE__, DIRR_ERR_ZERO_VECTOR, "Direction vector of line %u is zero", line);
    const Vector3 d{data.direction[0], data.direction[1], data.direction[2]};
    if (GetFlip()) {
        *newPoint = {data.start[0], data.start[1], data.start[2]};
        *newVector = -1.0 * d;
    } else {
        *newPoint = {data.end[0], data.end[1], data.end[2]};
        *newVector = d;
    }
    return SO_evaluate_ok;
}

// X axis x Y axis of the conic's frame at its centre (a parabola's vertex),
// unitised where it can be: a degenerate frame gives a zero vector without an
// error. Newer directions on a solid edge read the edge (EdgeAxis).
SO_evaluate_status_t DIRR_axis_of_conic_parms::evaluate_dirr_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                   Point3* newPoint, Vector3* newVector) {
    const tag_t dirr = AskOwner()->ask_tag();
    const tag_t conic = GetConic();
    Point3 anchor;
    Vector3 axis;
    if (SO_is_qv6_version_set(dirr) && IsSolidEdge(conic)) {
        EdgeAxis(conic, &anchor, &axis);
    } else {
        if (!IsAcceptedCurve(conic))
            ERROR_raise(__FILE__, __LINE__, kWrongKindCode,
                        "%s %u is not of class CURVE_c, ES_solid_edge,ES_solid_face_c or an implementer of the "
                        "Geometry::IEdge interface",
                        ClassNameOf(conic), conic);
        const Evaluator curve(EVC_initialize(conic));
        const int type = curve ? EVC_ask_curve_type(curve.get()) : 0;
        const double *centre = nullptr, *x = nullptr, *y = nullptr;
        EVC_arc_s arc{};
        EVC_conic_s other{};
        switch (type) {
        case EVC_arc:
            EVC_ask_arc_data(curve.get(), &arc);
            centre = arc.centre, x = arc.x_axis, y = arc.y_axis;
            break;
        case EVC_ellipse: EVC_ask_ellipse_data(curve.get(), &other); break;
        case EVC_parabola: EVC_ask_parabola_data(curve.get(), &other); break;
        case EVC_hyperbola: EVC_ask_hyperbola_data(curve.get(), &other); break;
        default:
            // An edge's evaluator reads its kernel curve: the conic is the kernel's.
            if (!IsSolidEdge(conic) || !KernelConic(conic, &anchor, &axis))
                ERROR_raise(__FILE__, __LINE__, kNotConicCode, "Curve %u is not conical", conic);
        }
        if (type == EVC_arc || type == EVC_ellipse || type == EVC_parabola || type == EVC_hyperbola) {
            if (type != EVC_arc) centre = other.centre, x = other.x_axis, y = other.y_axis;
            anchor = {centre[0], centre[1], centre[2]};
            axis = VEC3_cross(Vector3{x[0], x[1], x[2]}, Vector3{y[0], y[1], y[2]});
        }
    }
    double length = 0.0;
    Vector3 unit;
    VEC3_unitize(axis.data(), Numera::kZeroVectorTolerance, &length, unit.data());  // a zero vector stays zero
    *newPoint = anchor;
    *newVector = GetFlip() ? -1.0 * unit : unit;
    return SO_evaluate_ok;
}

}  // namespace Orvo

tag_t DIRR_create_line(tag_t part, SO_update_option_t option, tag_t line, bool flip) {
    if (CAEGEOM_UTILITY_has_cae_input(&line, 1)) return CAEGEOM_UTILITY_dirr_create_line(part, option, line, flip);
    return CreateWith<DIRR_line_parms>(part, option, DIRR_line_parmsClassId, [&](DIRR_line_parms& p) {
        SetIpParentCMLoadRequired(&p, false);  // the direction may update without its line's part loaded
        p.SetLine(line);
        p.SetFlip(flip);
    });
}

tag_t DIRR_create_axis_of_conic(tag_t part, SO_update_option_t option, tag_t conic, bool flip) {
    if (CAEGEOM_UTILITY_has_cae_input(&conic, 1))
        return CAEGEOM_UTILITY_dirr_create_axis_of_conic(part, option, conic, flip);
    return CreateWith<DIRR_axis_of_conic_parms>(part, option, DIRR_axis_of_conic_parmsClassId,
                                                [&](DIRR_axis_of_conic_parms& p) {
                                                    p.SetConic(conic);
                                                    p.SetFlip(flip);
                                                });
}
