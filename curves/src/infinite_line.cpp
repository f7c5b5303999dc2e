// Infinite lines: what the display and selection ask of them (boxes, drawing,
// pick distance, visibility, clipping to a drawing's view, view fitting), their
// defining points, and the points of the line that views take.
#include <limits>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "bedrock/text.h"
#include "core/entity_types.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/WireFrame_Line.h"
#include "curves/infinite_line.h"
#include "docu/display_table.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "planar/sketch_members.h"
#include "planar/sketch_patterns.h"
#include "sheet/current_drawing.h"
#include "sheet/drawing_views.h"
#include "show/entity_display.h"
#include "show/show.h"
#include "show/view_clipping.h"
#include "show/work_view.h"
#include "curve_internal.h"

using Orvo::Math::Point3;

namespace Orvo::WireFrame {

void SetInfiniteLineCreationDisplayDefaults() {
    RM_set_creation_display_data_from_table_entry(CONTEXT_ask_work_part(), ES_LINE_TYPE, kInfiniteLineSubtype, 0);
}

SO_parms* InfiniteLine::GetParms() const { return nullptr; }

void InfiniteLine::SetParms(SO_parms* value) {
    if (MACH__checking_level > 0 && value != nullptr) ERROR_assertion_failed(__FILE__, __LINE__, "newParms == NULL");
    Line::SetParms(value);
}

int InfiniteLine::ask_entity_subtype() const { return kInfiniteLineSubtype; }

// The line's rule for -1 is replaced: -1 on -1 gives the infinite line's own.
void InfiniteLine::set_entity_subtype(int subtype) {
    curves::StoreEntitySubtype(this, subtype == -1 && m_subtype == -1 ? kInfiniteLineSubtype : subtype);
}

char* InfiniteLine::ask_journal_class_name() const { return SM_string_copy("InfiniteLine"); }

char* InfiniteLine::ask_user_class_name() const { return SM_string_copy(nat110("Infinite Line")); }

void InfiniteLine::GetEndPointsInView(const Point3& first, const Point3& second, double distance, Point3* outFirst,
                                      Point3* outSecond) {
    const double d[3] = {second.x - first.x, second.y - first.y, second.z - first.z};
    double u[3], length = 0;
    VEC3_unitize(d, Numera::kZeroVectorTolerance, &length, u);
    const double m[3] = {0.5 * (first.x + second.x), 0.5 * (first.y + second.y), 0.5 * (first.z + second.z)};
    *outFirst = {m[0] + distance * u[0], m[1] + distance * u[1], m[2] + distance * u[2]};
    *outSecond = {m[0] - distance * u[0], m[1] - distance * u[1], m[2] - distance * u[2]};
}

void InfiniteLine::AskDefiningPoints(Point3* first, Point3* second) {
    Point3 start, end;
    ask_end_points(start, end);
    double a[3], b[3];
    GetDefiningStartPt(a);
    GetDefiningEndPt(b);
    // The stored segment may have been moved since (sketch solving writes the
    // ends): the defining points follow it.
    double footA[3], footB[3];
    h430(a, start.data(), end.data(), footA);
    h430(b, start.data(), end.data(), footB);
    SetDefiningStartPt(footA);
    SetDefiningEndPt(footB);
    *first = {footA[0], footA[1], footA[2]};
    *second = {footB[0], footB[1], footB[2]};
}

bool InfiniteLine::ask_in_selection_area(SEL_area_test_context_s* context) {
    Point3 start, end;
    ask_end_points(start, end);
    return AskInSelectionArea(context, start, end);
}

bool InfiniteLine::ask_attention_point(DSS_attention_point_context_s* context) {
    Point3 first, second;
    AskDefiningPoints(&first, &second);
    for (int i = 0; i < 3; ++i) context->point[i] = first.data()[i];
    return true;
}

namespace {

void AddMapped(const MTX4_s* viewMatrix, const Point3& p, BOX3_s* box) {
    double mapped[3];
    MTX4_transform_point(viewMatrix, p.data(), mapped);
    BOX3_expand_in_displayed_part(box, mapped);
}

}  // namespace

// Only the middle of the stored segment: a view fitted to its objects is not
// drawn out to the far ends.
bool InfiniteLine::ask_box_in_view(VIEW_base*, const MTX4_s* view_matrix, BOX3_s* box) {
    Point3 start, end, a, b;
    ask_end_points(start, end);
    if (!Math::AllFinite(start.data(), 3) || !Math::AllFinite(end.data(), 3)) return false;
    GetEndPointsInView(start, end, kInfiniteLineViewBoxHalfLength, &a, &b);
    AddMapped(view_matrix, a, box);
    AddMapped(view_matrix, b, box);
    return true;
}

bool InfiniteLine::ask_selection_box_in_view(VIEW_base*, const MTX4_s* view_matrix, BOX3_s* box) {
    Point3 start, end;
    ask_end_points(start, end);
    if (!Math::AllFinite(start.data(), 3) || !Math::AllFinite(end.data(), 3)) return false;
    AddMapped(view_matrix, start, box);
    AddMapped(view_matrix, end, box);
    return true;
}

// The box is the view-fit box of the display: its minimum corner, then its
// maximum corner.
void InfiniteLine::GetPointClosestToBoxCenter(tag_t, const MTX4_s*, const DSS_FIT_box_s* box, Point3* point) {
    Point3 start, end;
    ask_end_points(start, end);
    if (!Math::AllFinite(start.data(), 3) || !Math::AllFinite(end.data(), 3)) return;
    const double centre[3] = {0.5 * (box->low[0] + box->high[0]), 0.5 * (box->low[1] + box->high[1]),
                              0.5 * (box->low[2] + box->high[2])};
    h430(centre, start.data(), end.data(), point->data());
}

// A view's box holds each axis's minimum and maximum in turn: it is turned into
// the corners the fit box holds before its centre is asked.
bool InfiniteLine::GetBoxInView(VIEW_base*, const MTX4_s* view_matrix, BOX3_s* box) {
    const DSS_FIT_box_s corners{{box->min_x, box->min_y, box->min_z}, {box->max_x, box->max_y, box->max_z}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Point3 nearest{nan, nan, nan};
    GetPointClosestToBoxCenter(NULL_TAG, view_matrix, &corners, &nearest);
    // Ends that are not finite give no point: the box stays as it is.
    if (Math::AllFinite(nearest.data(), 3)) AddMapped(view_matrix, nearest, box);
    return true;
}

namespace {

// The stored ends, carried into the assembly when the display works on an
// occurrence of the line; false when they are not finite.
bool EndsAsShown(const InfiniteLine* line, tag_t occurrence, Point3* start, Point3* end) {
    line->ask_end_points(*start, *end);
    if (occurrence != NULL_TAG) {
        double t[16];
        OCC_ask_transform_of_occurrence(occurrence, t);
        const Point3 s = *start, e = *end;
        OCC_apply_transform_to_pt(t, s.data(), start->data());
        OCC_apply_transform_to_pt(t, e.data(), end->data());
    }
    return Math::AllFinite(start->data(), 3) && Math::AllFinite(end->data(), 3);
}

}  // namespace

bool InfiniteLine::draw_primitives(DSS_regen_context_s* context) {
    Point3 start, end;
    if (!context || !EndsAsShown(this, context->occurrence, &start, &end))
        return RDEBUG_REFUSE(false, "InfiniteLine::draw_primitives", "line %u: no context or ends not finite",
                             OM_ask_object_tag(this));
    if (MDPCOM_is_MDPPLT()) {
        DSS_LINE_draw_line_object(context, start.data(), end.data());
        return true;
    }
    const double d[3] = {end.x - start.x, end.y - start.y, end.z - start.z};
    double u[3] = {0, 0, 0}, length = 0.0;
    VEC3_unitize(d, Numera::kZeroVectorTolerance, &length, u);
    const double middle[3] = {0.5 * (start.x + end.x), 0.5 * (start.y + end.y), 0.5 * (start.z + end.z)};
    DSS_PRIM_draw_fixed_length_line(context, middle, u, kInfiniteLineDrawnLength);
    context->drawn[0] = context->drawn[1] = true;
    return true;
}

bool InfiniteLine::sel_distance_squared(SEL_distance_context_s* context) {
    Point3 start, end;
    if (!context || !context->segment_distance || !EndsAsShown(this, context->occurrence, &start, &end)) return false;
    double distanceSquared = 0.0, values[2] = {0, 0};
    if (!context->segment_distance(context, start.data(), end.data(), &distanceSquared, values)) return false;
    context->distance_squared = distanceSquared;
    context->values[0] = values[0];
    context->values[1] = values[1];
    return true;
}

bool InfiniteLine::is_visible_in_view(tag_t view) {
    return VIEW_ask_type(view) == kInfiniteLineViewType || VIEW_is_drafting_member(view);
}

void InfiniteLine::ExtendLineToScreenBounds(const Point3& first, const Point3& second, Point3* outFirst,
                                            Point3* outSecond) {
    const tag_t drawing = DWG_ask_current_drawing();
    VIEW_base* drawingView = drawing != NULL_TAG ? DWG_ask_drawing_view(drawing) : nullptr;
    if (!drawingView) return;
    const double direction[3] = {second.x - first.x, second.y - first.y, second.z - first.z};
    Point3 a, b;
    int status = 0;
    {
        // The drawing's view is current while the line is clipped to it; the
        // sequence that was current comes back however the clip ends.
        struct RestoreSequence {
            int saved = dsp599();
            ~RestoreSequence() { dsp598(saved); }
        } restore;
        dsp598(DSS_VIEW_ask_vseq_of_tag(drawingView));
        status = k0314(first.data(), direction, a.data(), b.data());
    }
    if (status != 1) return;
    const double d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    double u[3] = {0, 0, 0}, length = 0.0;
    VEC3_unitize(d, EQ_ask_length_tolerance(), &length, u);
    const double push = kInfiniteLineClipPush;
    const Point3 pushedA{a.x - push * u[0], a.y - push * u[1], a.z - push * u[2]};
    const Point3 pushedB{b.x + push * u[0], b.y + push * u[1], b.z + push * u[2]};
    const bool aFirst = Math::Distance(pushedA.data(), first.data()) < Math::Distance(pushedB.data(), first.data());
    *outFirst = aFirst ? pushedA : pushedB;
    *outSecond = aFirst ? pushedB : pushedA;
}

bool InfiniteLine::AddClosestPointOnLineToBox(tag_t part, tag_t line, const MTX4_s* view_matrix, DSS_FIT_box_s* box) {
    auto* infinite = OM::TagIfOfClass<InfiniteLine>(line);
    if (!infinite || infinite->GetPairedSegment() != NULL_TAG) return false;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Point3 nearest{nan, nan, nan};
    infinite->GetPointClosestToBoxCenter(part, view_matrix, box, &nearest);
    if (!Math::AllFinite(nearest.data(), 3)) return false;
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, nearest.data(), &point);
    if (point == NULL_TAG) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(point, &type, &subtype);
    const bool added = DSS_FIT_add_obj_to_bounding_box(part, point, type, subtype, view_matrix, box);
    OM::Object* temporary = OM::TagToPointerOrNull<OM::Object>(point);
    UPDATE_delete_objects_immediately(1, &temporary);
    return added;
}

// The referring objects of a condemned line, in order: a pattern constraint
// (the line is one of its inputs), or an output record whose instance belongs to
// a pattern constraint.
bool InfiniteLine::IsOwnedBySketchGeneralPattern(tag_t* pattern) {
    if (!RM_ask_condemned_state(OM_ask_object_tag(this))) return false;
    OM::Object** referrers = nullptr;
    const int count = OM_ask_referencing_objects(this, nullptr, &referrers);
    OM::Object* owner = nullptr;
    for (int i = 0; i < count && !owner; ++i) {
        if (OM::ObjectIfOfClass<Sketch::CS2PatternConstraint>(referrers[i])) {
            owner = referrers[i];
        } else if (OM::ObjectIfOfClass<Sketch::CS2PatternOutput>(referrers[i])) {
            OM::Object* instance = OM_ask_subobject_owner(referrers[i]);
            OM::Object* top = instance ? OM_ask_subobject_owner(instance) : nullptr;
            if (OM::ObjectIfOfClass<Sketch::CS2PatternConstraint>(top)) owner = top;
        }
    }
    SM_free(referrers);
    if (owner && pattern) *pattern = OM_ask_object_tag(owner);
    return owner != nullptr;
}

void InfiniteLine::is_xferable(int* answer) {
    tag_t pattern = NULL_TAG;
    if (IsOwnedBySketchGeneralPattern(&pattern)) {
        // Within a local copy of its sketch the line goes as its pattern goes.
        if (Sketch::IsXferLocalCopy())
            if (auto* constraint = OM::TagIfOfClass<Sketch::CS2_constraint>(pattern)) constraint->is_xferable(answer);
    } else if (!DSS_LYT_is_drawing()) {
        *answer = 2;
    }
    Line::is_xferable(answer);
}

}  // namespace Orvo::WireFrame

void curves::HandConstraintsToPairedLines(tag_t segment) {
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(segment);
    if (!object || SKET_ask_parent_sketch(segment) == NULL_TAG) return;
    Orvo::OM::Object** referrers = nullptr;
    const int count = OM_ask_referencing_objects(object, &Orvo::WireFrame::InfiniteLine::m_pairedSegmentAttId,
                                                 &referrers);
    std::vector<tag_t> lines;
    for (int i = 0; i < count; ++i) lines.push_back(OM_ask_object_tag(referrers[i]));
    SM_free(referrers);
    for (tag_t line : lines) Orvo::Sketch::MoveConstraintsFromSegmentToInfiniteLine(segment, line);
}

namespace Orvo::WireFrame {

// A segment that goes hands its constraints over before it leaves its sketch
// (see Curve::implement_destroy); a paired segment deleted while still in a
// sketch hands them over here.
void InfiniteLine::on_reference_deleted(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                        OM::MethodicObject* deleted, OM_deleted_ref_action_t* action) {
    Line::on_reference_deleted(referrer, attribute, deleted, action);
    const tag_t segment = GetPairedSegment();
    if (segment == NULL_TAG || !deleted || OM_ask_object_tag(deleted) != segment) return;
    if (SKET_ask_parent_sketch(segment) != NULL_TAG)
        Sketch::MoveConstraintsFromSegmentToInfiniteLine(segment, OM_ask_object_tag(this));
}

OM_check_status_t InfiniteLine::check_validity(OM_check_control_s*) {
    constexpr OM_check_status_t kBad = 5;
    const tag_t self = OM_ask_object_tag(this), segment = GetPairedSegment();
    if (segment == NULL_TAG || SKET_ask_parent_sketch(self) == NULL_TAG ||
        Sketch::IsValidPairedInfiniteLineInSketch(self, segment))
        return 0;
    OM_check_message("Paired Infinite line tag: %i does not have collinear constraint with line segment tag: %i",
                     static_cast<int>(self), static_cast<int>(segment));
    return kBad;
}

// The piece of the line inside the boundary of its first drawing view, in the
// coordinates of the drawing.
double InfiniteLine::AskVisibleLength(double ends[6]) {
    if (IsOwnedBySketchGeneralPattern()) return 0.0;
    if (MACH__checking_level > 0 && !DSS_LYT_is_drawing())
        ERROR_assertion_failed(__FILE__, __LINE__, "DSS_LYT_is_drawing()");
    const tag_t self = OM_ask_object_tag(this);
    double coordinates[6];
    ES_ask_coordinates_of_line(self, coordinates);
    const tag_t view = ES_VDG_ask_first_view(self);
    double first[3], second[3], crossings[6];
    if (view == NULL_TAG || MAP_view_to_drawing(view, coordinates, first) != 0 ||
        MAP_view_to_drawing(view, coordinates + 3, second) != 0 ||
        DMV_ask_boundary_intersections(view, first, second, crossings) != 2)
        return RDEBUG_REFUSE(0.0, "InfiniteLine::AskVisibleLength", "line %u: no view, or it misses its boundary",
                             self);
    for (int i = 0; i < 6; ++i) ends[i] = crossings[i];
    return Math::Distance(crossings, crossings + 3);
}

}  // namespace Orvo::WireFrame

OM_check_status_t INFINITE_LINE_check_entity(tag_t line, OM_check_control_s* control, void*) {
    auto* infinite = Orvo::OM::TagIfOfClass<Orvo::WireFrame::InfiniteLine>(line);
    return infinite ? infinite->check_validity(control) : 0;
}
