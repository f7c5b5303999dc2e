// Infinite lines: what the display and selection ask of them, their defining
// points, and the points of the line that views take.
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/text.h"
#include "curves/WireFrame_Line.h"
#include "curves/infinite_line.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "show/show.h"

using Orvo::Math::Point3;

namespace Orvo::WireFrame {

SO_parms* InfiniteLine::GetParms() const { return nullptr; }

void InfiniteLine::SetParms(SO_parms* value) {
    if (MACH__checking_level > 0 && value != nullptr) ERROR_assertion_failed(__FILE__, __LINE__, "newParms == NULL");
    Line::SetParms(value);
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

void InfiniteLine::GetPointClosestToBoxCenter(tag_t, const MTX4_s*, const BOX3_s* box, Point3* point) {
    Point3 start, end;
    ask_end_points(start, end);
    if (!Math::AllFinite(start.data(), 3) || !Math::AllFinite(end.data(), 3)) return;
    // The centre of the box as every box of this library is laid out (minimum and
    // maximum per axis), not of its six values read as two corners, which would
    // mix the axes.
    const double centre[3] = {0.5 * (box->min_x + box->max_x), 0.5 * (box->min_y + box->max_y),
                              0.5 * (box->min_z + box->max_z)};
    h430(centre, start.data(), end.data(), point->data());
}

bool InfiniteLine::GetBoxInView(VIEW_base*, const MTX4_s* view_matrix, BOX3_s* box) {
    Point3 nearest{0, 0, 0};
    GetPointClosestToBoxCenter(NULL_TAG, view_matrix, box, &nearest);
    AddMapped(view_matrix, nearest, box);
    return true;
}

}  // namespace Orvo::WireFrame
