// Plain curve entities of the work part made from evaluator curves: the maker
// that kcrvev (libdocutools) reaches through the class table for lines, arcs and
// conics. Lines, arcs and the three conics are made from
// their evaluator records; an evaluator carried by a transform may have axes of a
// common length s (a uniform scale), which the sizes take over. Other kinds are
// left to the families that own their entities.
#include <cmath>

#include "calculus/evaluator.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "curves/WireFrame_Line.h"
#include "curves/conic_services.h"
#include "curves/entity_evaluators.h"
#include "curves/line_services.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "numera/mtx.h"
#include "numera/vector.h"

namespace {

using Orvo::Math::Dot;
using Orvo::Math::kTwoPi;
using Orvo::Math::Norm;

// Axes whose lengths or right angle differ by more than this (relative) make no
// circle or conic of the entity kinds.
constexpr double kAxesTolerance = 1e-9;

// The plane of a record: its axes as the rows of a matrix entity of the work
// part and their common length s. False when the axes are not a scaled
// orthonormal pair.
bool Plane(const double x[3], const double y[3], MTX3_s* rows, double* scale, tag_t* matrix) {
    const double lx = Norm(x), ly = Norm(y);
    if (!(lx > 0.0) || std::fabs(lx - ly) > kAxesTolerance * lx || std::fabs(Dot(x, y)) > kAxesTolerance * lx * ly)
        return false;
    if (!MTX3_init(x, y, rows)) return false;
    *scale = lx;
    ES_create_matrix_in_part(RM_ask_current_part(), rows->m, ES_MATRIX_NEW, matrix);
    return true;
}

// The ends of a line evaluator: its points at the ends of its range.
bool LineEnds(CALC_CURVE_struct_s* curve, double ends[6]) {
    double range[2];
    evcrvp(curve, range);
    return evcrve(curve, 0, range[0], ends) == 0 && evcrve(curve, 0, range[1], ends + 3) == 0;
}

int MakeLine(CALC_CURVE_struct_s* curve, tag_t* entity) {
    double ends[6];
    if (!LineEnds(curve, ends)) return PX_ERROR_bad_value;
    ES_create_line_in_part(NULL_TAG, ends, entity);
    return 0;
}

int MakeArc(CALC_CURVE_struct_s* curve, tag_t* entity) {
    EVC_arc_s arc;
    EVC_ask_arc_data(curve, &arc);
    MTX3_s rows;
    double scale = 1.0;
    tag_t matrix = NULL_TAG;
    if (!Plane(arc.x_axis, arc.y_axis, &rows, &scale, &matrix)) return PX_ERROR_bad_value;
    double data[6] = {arc.limits[0], arc.limits[1], 0, 0, 0, arc.radius * scale};
    MTX3_vec_multiply(&rows, arc.centre, data + 2);
    ES_create_arc_in_part(NULL_TAG, data, matrix, entity);
    return 0;
}

int MakeConic(CALC_CURVE_struct_s* curve, tag_t* entity) {
    EVC_conic_s conic;
    int subtype = 0;
    if (EVC_ask_ellipse_data(curve, &conic) == 0)
        subtype = 2;
    else if (EVC_ask_parabola_data(curve, &conic) == 0)
        subtype = 3;
    else if (EVC_ask_hyperbola_data(curve, &conic) == 0)
        subtype = 4;
    else
        return PX_ERROR_wrong_type;
    MTX3_s rows;
    double scale = 1.0;
    tag_t matrix = NULL_TAG;
    if (!Plane(conic.x_axis, conic.y_axis, &rows, &scale, &matrix)) return PX_ERROR_bad_value;
    // The record in stored form, the conic along the matrix's X (no rotation):
    // an ellipse keeps its angles, a parabola's parameter is its own y (which
    // scales), a hyperbola's y = k2 sinh t is stored as atan(y / k2) + 2 pi.
    double v[13] = {conic.limits[0], conic.limits[1], 0, 0, 0, 0, 0, 0, 0, conic.k1 * scale, conic.k2 * scale, 0, 1};
    if (subtype == 3) v[0] *= scale, v[1] *= scale;
    if (subtype == 4)
        for (int i = 0; i < 2; ++i) v[i] = std::atan(std::sinh(conic.limits[i])) + kTwoPi;
    double centre[3], start[3], end[3], range[2];
    MTX3_vec_multiply(&rows, conic.centre, centre);
    evcrvp(curve, range);
    if (evcrve(curve, 0, range[0], start) != 0 || evcrve(curve, 0, range[1], end) != 0) return PX_ERROR_bad_value;
    MTX3_vec_multiply(&rows, start, start);
    MTX3_vec_multiply(&rows, end, end);
    v[2] = centre[2];
    v[3] = start[0], v[4] = start[1], v[5] = end[0], v[6] = end[1];
    v[7] = centre[0], v[8] = centre[1];
    const tag_t part = NULL_TAG;
    es0601(&subtype, v, &part, &matrix, entity);
    return 0;
}

}  // namespace

bool CURVE_take_line_data(tag_t line, CALC_CURVE_struct_s* curve) {
    if (!curve || curve->type != CALC_CURVE_LINE || line == NULL_TAG) return false;
    const Orvo::OM::Object* object = TAG_ask_pointer_of_tag(line);
    if (!object || object->GetClassId() != Orvo::WireFrame::LineClassId || !RM_ask_record_codes(line).empty() ||
        static_cast<const Orvo::WireFrame::Line*>(object)->HasAttributeSource())
        return false;
    double ends[6];
    if (!LineEnds(curve, ends)) return false;
    UPDATE_drop_cached_data(line);
    LINE__set_end_points(line, Orvo::Math::Point3{ends[0], ends[1], ends[2]},
                         Orvo::Math::Point3{ends[3], ends[4], ends[5]});
    return true;
}

int CURVE_make_entity(CALC_CURVE_struct_s* curve, tag_t* entity) {
    switch (curve->type) {
    case CALC_CURVE_LINE: return MakeLine(curve, entity);
    case CALC_CURVE_ARC: return MakeArc(curve, entity);
    case CALC_CURVE_CONIC: return MakeConic(curve, entity);
    default: return PX_ERROR_wrong_type;
    }
}
