// Recipes of constraint-defined lines and arcs (curves/abc_curve.h): the recipe of a
// definition (for its re-creation), the recipe of a plain line or arc, the
// inference of a support plane from the constraint records, and the support
// plane's point, normal and matrix.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "abc_curve_internal.h"
#include "bedrock/error.h"
#include "bedrock/om_int_map.h"
#include "core/entity_types.h"
#include "core/es_arc.h"
#include "core/es_dirr.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "curves/ABC.h"
#include "curves/arc_services.h"
#include "curves/curve_extract.h"
#include "curves/WireFrame_Curve.h"
#include "curves/WireFrame_Line.h"
#include "curves/line_services.h"
#include "docu/es.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "planar/sketch.h"
#include "show/show.h"
#include "planar/sketch_members.h"
#include "solidshape/abc_geometry.h"

using namespace Orvo;
using namespace curves::abc;
using Orvo::Numera::kZeroVectorTolerance;

namespace {

// The text of a value: its expression's formula, else the value itself written
// so that it reads back exactly.
void TextOf(char (&field)[ABC_TEXT_SIZE], tag_t exp, double value) {
    if (exp != NULL_TAG)
        ABC_set_text(field, EXP_ask_formula_of_exp_tag(exp));
    else
        ABC_format_value(field, value);
}

// The value, limit and intersection parameter are read in both cases. A limiting entity takes
// precedence: the method then returns early, so the expression and its text in the block stay as
// the caller left them.
void FillExtension(CURVE_ABC_extension_s& block, const EXTN_DATA* x) {
    x->ask_value(&block.value);
    x->get_limiting_entity(&block.limit);
    x->get_intersection_parm(block.intersection);
    if (block.limit != NULL_TAG) {
        block.kind = ABC_EXTEND_TO_LIMIT;
        return;
    }
    block.kind = ABC_EXTEND_BY_VALUE;
    x->ask_expression(&block.exp);
    TextOf(block.exp_text, block.exp, block.value);
}

// The arc's record and matrix in the recipe: (centre x, y, z, start, end, radius)
// and the transposed matrix.
void StoreArcInRecipe(tag_t arc, CURVE_ABC_create_data_s* recipe) {
    // The record runs start angle, end angle, centre, radius, and the recipe wants the centre
    // first. The centre is copied in the arc's own axes, as the record holds it, not in space;
    // ABC_xform_point with the arc's matrix gives the point in space.
    double r[6], m[9];
    ES_ask_data_of_arc(arc, r);
    const double data[6] = {r[2], r[3], r[4], r[0], r[1], r[5]};
    std::copy(data, data + 6, recipe->data);
    ES_ask_matrix_values_of_entity(arc, m);
    // Rows become columns: the arc's Z axis, row 2 of m (elements 6 to 8), lands in elements 2, 5
    // and 8 of the recipe's matrix.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) recipe->matrix[col * 3 + row] = m[row * 3 + col];
}

// The support plane of a recipe of a sketch's curve: the sketch's plane, made
// for the recipe (hidden); 0 for a curve of no sketch. A curve that leaves the
// plane is brought into it first: a line's ends, an arc parallel to the plane
// moved along the normal. A tilted arc keeps its place (its shadow on the plane is
// an ellipse, which an arc cannot hold).
tag_t SketchSupportPlane(tag_t curve) {
    // Besides making a plane, this can edit and regenerate the curve itself, so a caller must read
    // the curve's coordinates after this call, not before. Each call for a sketch's curve makes a
    // new plane entity.
    const tag_t sketch = SKET_ask_parent_sketch(curve);
    if (sketch == NULL_TAG) return NULL_TAG;
    // The sketch's record holds its 3 by 3 matrix first, whose Z row at element 6 is the normal,
    // and then its origin at element 9.
    double record[12];
    estc12(sketch, record);
    const double* normal = record + 6;
    const double* origin = record + 9;
    const double tol = EQ_ask_length_tolerance();
    auto height = [&](const double p[3]) {
        const double d[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
        return Math::Dot(d, normal);
    };
    if (TypeOf(curve) == ES_LINE_TYPE) {
        double e[6];
        ES_ask_coordinates_of_line(curve, e);
        // One end off the plane is enough to rewrite both. Within the length tolerance the line is
        // left untouched, which also spares a regeneration.
        if (std::fabs(height(e)) > tol || std::fabs(height(e + 3)) > tol) {
            double a[3], b[3];
            CPROJ_point_vec_plane(e, normal, origin, normal, a);
            CPROJ_point_vec_plane(e + 3, normal, origin, normal, b);
            LINE__set_end_points(curve, Math::Point3{a[0], a[1], a[2]}, Math::Point3{b[0], b[1], b[2]});
            DSS_REGEN_regen_object(curve);
        }
    } else {
        double r[6], m[9], centre[3];
        ES_ask_data_of_arc(curve, r);
        ES_ask_matrix_values_of_entity(curve, m);
        // The record's centre is in the arc's own axes, while the height is measured from the
        // sketch's origin in space, so the centre is transformed first.
        ABC_xform_point(m, r + 2, centre);
        const double h = height(centre);
        // The absolute value accepts an arc whose Z axis points against the sketch's normal: such
        // an arc is just as parallel to the plane.
        const bool parallel = std::fabs(std::fabs(Math::Dot(m + 6, normal)) - 1.0) <= Numera::kAngleTolerance;
        if (std::fabs(h) > tol && parallel) {
            // r[4] is the centre's coordinate along the arc's own Z axis, so the sign of the dot
            // product matters. With the centre 3 above the plane and the axes opposed, the product
            // is -1 and r[4] grows by 3, which moves the centre 3 down along the sketch's normal
            // and onto the plane.
            r[4] -= h * Math::Dot(m + 6, normal);
            ARC_set_data(curve, r);
            DSS_REGEN_regen_object(curve);
        }
    }
    // The first nine numbers of the record serve as the plane's matrix, so the support plane has
    // the sketch's axes as well as its origin.
    tag_t plane = NULL_TAG;
    ES_create_plane(origin, record, &plane);
    RM_set_layer(plane, RM_HIDDEN_LAYER);
    return plane;
}

// A new point of the recipe's points part (the work part without one).
tag_t RecipePoint(const CURVE_ABC_create_data_s* recipe, const double at[3]) {
    tag_t point = NULL_TAG;
    ES_create_point_in_part(recipe->point_part != NULL_TAG ? recipe->point_part : CONTEXT_ask_work_part(), at, &point);
    return point;
}

}  // namespace

namespace curves::abc {

// Whether a record takes part in finding a support plane. Lengths and diameters do not; a tangency
// does only with end type 2. ABC_infer_plane and InferenceCount share this test, so a count from
// one means the same records to the other.
bool CountsForInference(const CURVE_ABC_constraint_s& r) {
    if (r.type == ABC_CON_LENGTH || r.type == ABC_CON_DIAMETER) return false;
    return r.type != ABC_CON_TANGENT || r.end_type == 2;
}

// The largest count worth passing to ABC_infer_plane for this list: a greater one finds no further
// records to take. The list must hold no null records, since each is dereferenced.
int InferenceCount(const ABC_constraint_list& list) {
    return static_cast<int>(std::count_if(list.items.begin(), list.items.end(),
                                          [](const CURVE_ABC_constraint_s* r) { return CountsForInference(*r); }));
}

}  // namespace curves::abc

// Looks at the geometry each constraint refers to and, when that geometry was itself derived from
// another entity, maps that source to it. Two kinds are followed: an extracted curve, back to its
// parent curve, and a line on a datum axis, back to the axis.
void ABC_get_map_of_orginal_vs_smart_copy(const CURVE_ABC_parms* parms, OM_tag_map* map) {
    for (int i = 0; i < parms->GetConstraintsLength(); ++i) {
        const CONSTRAINT* c = parms->GetConstraintsElem(i);
        const tag_t copy = c ? c->GetReferringGeometry() : NULL_TAG;
        SO_parms* made = RM_is_entity(copy) ? SO_ask_parms(copy) : nullptr;
        // Covers a missing constraint, a tag that is no entity and geometry without parameters
        // alike; none of them gives a map entry.
        if (made == nullptr) continue;
        tag_t original = NULL_TAG;
        if (made->GetClassId() == WireFrame::CurveExtractParmsClassId) {
            // The class id compared just before is what makes this cast valid, so a new kind of
            // source needs its own id test ahead of its cast.
            const auto* extract = static_cast<const WireFrame::CurveExtractParms*>(made);
            if ((extract->GetDirFlags() & CURVE_EXTRACT_OWNED) != 0) original = extract->ask_parent_curve();
        } else if (made->GetClassId() == WireFrame::LineDatumAxisParms::ThisClassId) {
            original = static_cast<const WireFrame::LineDatumAxisParms*>(made)->ask_daxis();
        }
        // When two constraints lead back to the same source, the first one's copy stays in the
        // map.
        if (original != NULL_TAG && map->Lookup(original) == NULL_TAG) map->Insert(original, copy);
    }
}

// Fills the recipe from the stored parameters, with the curve giving the coordinates. `map` and
// `objects` are optional and may be null. Constraint records are appended to a list the recipe
// already has, so a second call on the same recipe adds them again.
void ABC_get_recipe_from_parms(const CURVE_ABC_parms* parms, tag_t curve, CURVE_ABC_create_data_s* recipe,
                               OM_tag_map* map, OM_int_object_map* objects) {
    const bool arc = TypeOf(curve) == ES_ARC_TYPE;
    // The scalars a re-creation takes on, each key once (the first found).
    auto offer = [objects](int key, tag_t scalar) {
        if (objects != nullptr && key >= 0 && scalar != NULL_TAG && !objects->Contains(key))
            objects->Insert(key, scalar);
    };
    // Constraints are offered before the extensions, so where a constraint's key is also 0 or 1,
    // the constraint's scalar is kept and the extension's is dropped. A negative key means that
    // the constraint type has no scalar to hand on.
    for (int i = 0; i < parms->GetConstraintsLength(); ++i)
        if (const CONSTRAINT* c = parms->GetConstraintsElem(i)) offer(ScalarKeyOf(c->GetConType()), c->GetValue());
    for (int i = 0; i < 2; ++i)
        if (const EXTN_DATA* x = parms->GetExtnDataElem(i)) offer(i, x->GetValue());
    ABC_constraint_list made;
    ABC_get_constraints_from_parms(parms, nullptr, &made);
    const std::vector<CURVE_ABC_constraint_s*>& records = made.items;
    if (recipe->constraints == nullptr) recipe->constraints = new ABC_constraint_list;
    // The pointers are copied, not the records: changes made below through `records` therefore
    // show in the recipe's list too.
    recipe->constraints->items.insert(recipe->constraints->items.end(), records.begin(), records.end());

    if (!arc) {
        recipe->end_type_mode = ABC_END_TYPES_LINE;
    } else if (std::any_of(records.begin(), records.end(),
                           [](const CURVE_ABC_constraint_s* r) { return r->end_type == ABC_END_CENTRE; })) {
        // Back to end types relative to the centre: the centre 0, the start 1.
        for (CURVE_ABC_constraint_s* r : records) {
            // The two tests must stay exclusive. With the start numbered 0, a centre just
            // rewritten to 0 would otherwise be taken for a start and become 1. For example, a
            // centre and a start come out as 0 and 1; other end types keep their number.
            if (r->end_type == ABC_END_CENTRE)
                r->end_type = 0;
            else if (r->end_type == ABC_END_START)
                r->end_type = 1;
        }
        recipe->end_type_mode = ABC_END_TYPES_CENTRE;
    } else {
        recipe->end_type_mode = ABC_END_TYPES_PLAIN;
    }
    if (map != nullptr) ABC_get_map_of_orginal_vs_smart_copy(parms, map);

    double line[6] = {0, 0, 0, 0, 0, 0};
    if (!arc) ES_ask_coordinates_of_line(curve, line);
    CURVE_ABC_extension_s* blocks[2] = {&recipe->start, &recipe->end};
    // The start block must be filled first, because a line's end block may be computed from the
    // start's value. An arc without end extension data leaves the end block as it was on entry.
    for (int i = 0; i < 2; ++i) {
        CURVE_ABC_extension_s& block = *blocks[i];
        if (const EXTN_DATA* x = parms->GetExtnDataElem(i)) {
            FillExtension(block, x);
        } else if (i == 0) {
            block.kind = ABC_EXTEND_NONE;
            block.value = 0;
            ABC_set_text(block.exp_text, "0");
        } else if (!arc) {
            // The end of a line without extension: the rest of its length.
            block.kind = ABC_EXTEND_NONE;
            // For a line of length 10 whose start value is 2, the end value becomes 8; without a
            // start extension it is the full 10.
            block.value = Math::Distance(line, line + 3) - recipe->start.value;
            ABC_format_value(block.exp_text, block.value);
        }
    }

    // Here just the plane's tag and its lock are taken over. The recipe's copy of the plane's
    // origin and matrix comes from CURVE_ABC_set_plane_data_in_recipe_data, which this method does
    // not call.
    const PLANE_DATA* plane = parms->GetPlaneData();
    recipe->plane = plane ? plane->GetPlane() : NULL_TAG;
    recipe->plane_locked = plane && plane->GetIsLocked();
    recipe->complement = parms->GetComplement();
    if (arc) {
        StoreArcInRecipe(curve, recipe);
        recipe->last_angles[0] = parms->GetLastSolvedStartAngle();
        recipe->last_angles[1] = parms->GetLastSolvedEndAngle();
        recipe->kind = ABC_KIND_ARC;
        recipe->flipped = parms->GetIsArcFlipped();
        recipe->closed = parms->GetIsClosed() ? 1u : 0u;
    } else {
        std::copy(line, line + 6, recipe->data);
        recipe->kind = ABC_KIND_LINE;
    }
    recipe->zero2404 = 0;
    constexpr double kNoTolerance = 1e-10;  // a stored tolerance this small was never set
    // A stored 0.001 is kept, while 0 or 1e-11 is replaced by the current distance tolerance, so
    // the recipe carries a usable value either way.
    const double tol = parms->GetDistanceTolerance();
    recipe->distance_tol = std::abs(tol) > kNoTolerance ? tol : TOLER_ask_distance_tol();
}

// Appends one new record per stored constraint. Empty slots are skipped, so a record's position in
// the list can differ from the constraint's index in the parameters. `copies` may be null when the
// caller has no use for the stored copies.
void ABC_get_constraints_from_parms(const CURVE_ABC_parms* parms, OM_tag_map* copies, ABC_constraint_list* list) {
    for (int i = 0; i < parms->GetConstraintsLength(); ++i) {
        const CONSTRAINT* c = parms->GetConstraintsElem(i);
        if (c == nullptr) continue;
        CURVE_ABC_constraint_s* r = ABC_init_constraint();
        r->type = c->GetConType();
        r->geometry = c->GetReferringGeometry();
        c->ask_value(&r->value);
        r->project = c->GetProject();
        r->help_type = static_cast<unsigned char>(c->GetHelpDataType());
        c->ask_help_data(r->help);
        // Only the first end type of the constraint goes into the record.
        r->end_type = c->GetEndTypeElem(0);
        c->ask_expression(&r->exp);
        // The value and the expression must both have been read by now: the text is the
        // expression's formula when there is one, and the formatted value otherwise.
        TextOf(r->exp_text, r->exp, r->value);
        // The type of the geometry is checked as well, because coordinates can be asked of a point
        // entity only. For a point constraint on other geometry, the record keeps the point it was
        // initialised with.
        if (r->type == ABC_CON_POINT && TypeOf(r->geometry) == ES_POINT_TYPE)
            ES_ask_coordinates_of_point(r->geometry, r->point);
        // The key is the geometry the constraint refers to and the entry its stored copy; a pair
        // with either tag null is left out.
        if (copies != nullptr && r->geometry != NULL_TAG && c->GetDumbCopy() != NULL_TAG)
            copies->Insert(r->geometry, c->GetDumbCopy());
        list->items.push_back(r);
    }
}

// True means a mismatch: at least one geometry has a copy of a different entity type. False covers
// the rest, including an empty list and geometry that has no copy in the map.
bool ABC_match_copied_geometry_types(const ABC_constraint_list* list, const OM_tag_map* copies) {
    for (const CURVE_ABC_constraint_s* r : list->items) {
        if (r->geometry == NULL_TAG) continue;
        const tag_t copy = copies->Lookup(r->geometry);
        // Both tags are checked to be entities before their types are asked; a pair that fails
        // this check is passed over, not reported.
        if (RM_is_entity(copy) && RM_is_entity(r->geometry) &&
            RM_ask_entity_type(copy) != RM_ask_entity_type(r->geometry))
            return true;
    }
    return false;
}

// Gathers points and directions, turns the points into further directions measured from the first
// point, and crosses the first two that are not parallel. Points (0,0,0), (1,0,0) and (0,1,0) give
// the directions X and Y, hence the normal Z. Two points alone give one direction and so NULL_TAG.
// The caller gets a new hidden plane entity on success.
tag_t ABC_infer_plane(const ABC_constraint_list* list, int count) {
    // Points and directions of the first `count` records that count; an arc gives
    // its own plane at once.
    std::vector<std::array<double, 3>> points, vectors;
    int taken = 0;
    for (const CURVE_ABC_constraint_s* r : list->items) {
        if (taken == count) break;
        // A skipped record does not use up the count: with a length first and two points after it,
        // a count of 2 takes both points.
        if (!CountsForInference(*r)) continue;
        ++taken;
        const tag_t g = r->geometry;
        const int type = TypeOf(g);
        if (type == ES_POINT_TYPE) {
            std::array<double, 3> p;
            ES_ask_coordinates_of_point(g, p.data());
            points.push_back(p);
        } else if (type == ES_LINE_TYPE) {
            double e[6];
            ES_ask_coordinates_of_line(g, e);
            // A line contributes its two ends. Its direction is not stored separately; when the
            // line is the first source of points, it results below as the difference of the ends.
            points.push_back({e[0], e[1], e[2]});
            points.push_back({e[3], e[4], e[5]});
        } else if (type == ES_ARC_TYPE) {
            // An arc decides the plane even when earlier records have already given points or
            // directions: the plane takes the arc's centre and axes.
            double a[6], m[9], centre[3];
            ES_ask_data_of_arc(g, a);
            ES_ask_matrix_values_of_entity(g, m);
            ABC_xform_point(m, a + 2, centre);
            tag_t plane = NULL_TAG;
            ES_create_plane(centre, m, &plane);
            RM_set_layer(plane, RM_HIDDEN_LAYER);
            return plane;
        } else if (ES_is_direction(g)) {
            const Math::Vector3 v = ES_ask_direction_vector(g);
            vectors.push_back({v.x, v.y, v.z});
        }
    }
    // The first point is the plane's origin, so directions without any point cannot place a plane.
    if (points.empty()) return NULL_TAG;
    // The first point itself and any that coincide with it are dropped here, as they would give
    // directions without length. The differences go behind the explicit directions, so those are
    // tried first.
    for (const auto& p : points)
        if (Math::Distance(p.data(), points[0].data()) > EQ_ask_length_tolerance())
            vectors.push_back({p[0] - points[0][0], p[1] - points[0][1], p[2] - points[0][2]});
    // The first two directions that are not parallel span the plane.
    const double sineTol = std::sin(TOLER_ask_angular_tol() * Math::kRadiansPerDegree);
    double x[3], z[3];
    // Pairs are tried in list order, 0 with 1, 0 with 2 and so on, then 1 with 2. The order of the
    // records therefore decides both the plane's X axis and the sense of its normal.
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        if (!Math::Unit(vectors[i].data(), kZeroVectorTolerance, x)) continue;
        for (std::size_t j = i + 1; j < vectors.size(); ++j) {
            double w[3], n[3];
            if (!Math::Unit(vectors[j].data(), kZeroVectorTolerance, w)) continue;
            Math::Cross(x, w, n);
            // For unit vectors the length of the cross product is the sine of the angle between
            // them. It is near zero for equal and for opposite directions, so X and -X are
            // rejected as parallel too.
            if (!(Math::Norm(n) > sineTol) || !Math::Unit(n, kZeroVectorTolerance, z)) continue;
            double m[9];
            std::copy(x, x + 3, m);
            // X is already perpendicular to the normal, since the normal was crossed from it, so Z
            // cross X is a unit Y and the rows form a right-handed matrix.
            Math::Cross(z, x, m + 3);
            std::copy(z, z + 3, m + 6);
            tag_t plane = NULL_TAG;
            ES_create_plane(points[0].data(), m, &plane);
            RM_set_layer(plane, RM_HIDDEN_LAYER);
            return plane;
        }
    }
    return NULL_TAG;
}

// Adds a record built from plain values, without an expression: its text is the formatted value.
// For a point constraint the geometry must be a point entity, because its coordinates are read
// without a check of its type.
void CURVE_ABC_add_constraints(ABC_constraint_list* list, int type, tag_t geometry, double value, int end_type,
                               int aux) {
    CURVE_ABC_constraint_s* c = ABC_init_constraint();
    c->type = type;
    c->value = value;
    c->end_type = end_type;
    c->geometry = geometry;
    c->aux = aux;
    ABC_format_value(c->exp_text, value);
    if (type == ABC_CON_POINT) ES_ask_coordinates_of_point(geometry, c->point);
    c->added = true;
    c->help_type = 0;
    c->project = false;
    list->items.push_back(c);
}

// Describes a plain line or arc by constraints on newly made points. A null recipe, a null curve
// or a curve of another type returns before anything in the recipe is changed.
void ABC_create_recipe_from_curve(CURVE_ABC_create_data_s* recipe) {
    if (recipe == nullptr || recipe->plain_curve == NULL_TAG) return;
    const tag_t curve = recipe->plain_curve;
    const int type = TypeOf(curve);
    if (type != ES_LINE_TYPE && type != ES_ARC_TYPE) return;
    if (recipe->constraints == nullptr) recipe->constraints = new ABC_constraint_list;
    ABC_constraint_list* list = recipe->constraints;
    for (CURVE_ABC_extension_s* block : {&recipe->start, &recipe->end}) {
        block->kind = ABC_EXTEND_NONE;
        block->value = 0;
    }
    recipe->end.from_plain = 1;
    recipe->zero2404 = 0;
    // A curve of a sketch is two-dimensional: the sketch's plane supports it.
    const tag_t sketchPlane = SketchSupportPlane(curve);
    recipe->two_d = sketchPlane != NULL_TAG;

    if (type == ES_LINE_TYPE) {
        // Read after SketchSupportPlane, which may have moved the ends into the sketch's plane;
        // the points made below must lie at the moved ends.
        double e[6];
        ES_ask_coordinates_of_line(curve, e);
        recipe->closed = 0;
        recipe->kind = ABC_KIND_LINE;
        recipe->end_type_mode = ABC_END_TYPES_LINE;
        CURVE_ABC_add_constraints(list, ABC_CON_POINT, RecipePoint(recipe, e), 0, ABC_END_START, 0);
        CURVE_ABC_add_constraints(list, ABC_CON_POINT, RecipePoint(recipe, e + 3), 0, ABC_END_END, 0);
        std::copy(e, e + 6, recipe->data);
        // Two points span no plane: a plane only when the records give one.
        tag_t plane = sketchPlane;
        // Counts are raised from 1 until a plane results, so the shortest run of leading records
        // that spans a plane decides it. Records the recipe's list held on entry come before the
        // two points and take part.
        for (int i = 1; i <= InferenceCount(*list) && plane == NULL_TAG; ++i) plane = ABC_infer_plane(list, i);
        CURVE_ABC_set_plane_data_in_recipe_data(recipe, plane);
        return;
    }

    // As for a line, the arc is read once SketchSupportPlane may have moved it, so centre, points
    // and plane agree.
    double r[6], m[9];
    ES_ask_data_of_arc(curve, r);
    ES_ask_matrix_values_of_entity(curve, m);
    auto at = [&](double angle, double out[3]) { ArcPoint(m, r, angle, out); };
    // The sweep is tested, not the angles themselves: a circle from 1 to 1 plus two pi is closed
    // just like one from 0 to two pi.
    recipe->closed = std::abs(r[1] - r[0] - Math::kTwoPi) <= Numera::kAngleTolerance ? 1u : 0u;
    recipe->kind = ABC_KIND_ARC;
    StoreArcInRecipe(curve, recipe);
    double centre[3];
    ABC_xform_point(m, r + 2, centre);
    if (recipe->closed != 0) {
        // A full circle: about its centre, of its diameter, through its start.
        recipe->end.kind = ABC_EXTEND_BY_VALUE;
        recipe->end.value = 360;
        ABC_set_text(recipe->end.exp_text, "360");
        // An expression the recipe already has is kept, so a new one is created only when the tag
        // is null.
        if (recipe->end.exp == NULL_TAG)
            recipe->end.exp = EXP_create_sys_exp_with_units(
                recipe->exp_part != NULL_TAG ? recipe->exp_part : CONTEXT_ask_work_part(), "360", kAngleUnit);
        // This mode fixes how the end types of the records below are read: 0 is the centre and 1
        // the start. It must change together with those numbers.
        recipe->end_type_mode = ABC_END_TYPES_CENTRE;
        double start[3];
        at(r[0], start);
        CURVE_ABC_add_constraints(list, ABC_CON_POINT, RecipePoint(recipe, centre), 0, 0, 0);
        // The diameter has no geometry to refer to; its size is in the value, so a radius of 5
        // gives 10.
        CURVE_ABC_add_constraints(list, ABC_CON_DIAMETER, NULL_TAG, 2 * r[5], 1, 1);
        CURVE_ABC_add_constraints(list, ABC_CON_POINT, RecipePoint(recipe, start), 0, 1, 0);
    } else {
        recipe->end_type_mode = ABC_END_TYPES_PLAIN;
        double p[3];
        // The third angle is the middle of the sweep: angles 0 and 1.5 give 0.75. As the mean of
        // both ends it lies on the arc itself, so the three points also tell the arc from the rest
        // of its circle. The loop index serves as end type: 0 start, 1 end, 2 middle.
        const double angles[3] = {r[0], r[1], (r[0] + r[1]) / 2};
        for (int end = 0; end < 3; ++end) {
            at(angles[end], p);
            CURVE_ABC_add_constraints(list, ABC_CON_POINT, RecipePoint(recipe, p), 0, end, 0);
        }
    }
    // A support plane through the arc, made for it, unless its sketch gives one.
    tag_t plane = sketchPlane;
    if (plane == NULL_TAG) {
        // The centre in space and the arc's own matrix are used, so the plane's normal is the
        // arc's Z axis.
        ES_create_plane(centre, m, &plane);
        RM_set_layer(plane, RM_HIDDEN_LAYER);
    }
    CURVE_ABC_set_plane_data_in_recipe_data(recipe, plane);
}

// A null plane leaves the recipe as it is, which lets callers pass on the result of a failed
// inference. Otherwise the origin and matrix are copied as they are now, so the recipe does not
// follow later changes of the plane.
void CURVE_ABC_set_plane_data_in_recipe_data(CURVE_ABC_create_data_s* recipe, tag_t plane) {
    if (plane == NULL_TAG) return;
    recipe->plane = recipe->plane_copy = plane;
    recipe->plane_zero = 0;
    recipe->plane_locked = true;
    recipe->plane_set = true;
    ABC_SUPPORT_PLANE_ask_point(plane, recipe->plane_origin);
    ABC_SUPPORT_PLANE_ask_matrix(plane, recipe->plane_matrix);
}

// The plane's data hold its point in the first three numbers and its normal in the last three;
// ABC_SUPPORT_PLANE_ask_direction relies on the same layout.
void ABC_SUPPORT_PLANE_ask_point(tag_t plane, double point[3]) {
    double d[6];
    ES_ask_plane_data(plane, d);
    std::copy(d, d + 3, point);
}

void ABC_SUPPORT_PLANE_ask_direction(tag_t plane, double normal[3]) {
    double d[6];
    ES_ask_plane_data(plane, d);
    std::copy(d + 3, d + 6, normal);
}

// The result has the axes as rows, with the normal in elements 6 to 8. The stored normal decides
// over the stored matrix when the two disagree.
void ABC_SUPPORT_PLANE_ask_matrix(tag_t plane, double matrix[9]) {
    double normal[3];
    ABC_SUPPORT_PLANE_ask_direction(plane, normal);
    MTX3_s own;
    ES_ask_matrix_values_of_entity(plane, own.m);
    // The plane's own matrix when its Z row is the normal; else one made about the
    // normal.
    constexpr double kSameNormal = 1 - Numera::kMatrixTolerance;
    // Both tests are needed: the rows must form a proper set of axes, and Z must point the same
    // way as the normal. A matrix whose Z is opposite gives a product of -1 and is replaced,
    // although it describes the same plane.
    if (MTX3_is_ortho_normal(&own) && Math::Dot(own.m + 6, normal) > kSameNormal) {
        std::copy(own.m, own.m + 9, matrix);
        return;
    }
    MTX3_s m;
    // A result of 0 means that no axes could be built about the normal, which is reported as an
    // internal error with the plane's tag.
    if (MTX3_init_z(normal, &m) == 0) ERROR_internal(__FILE__, __LINE__, "Support plane %u has no normal", plane);
    std::copy(m.m, m.m + 9, matrix);
}
