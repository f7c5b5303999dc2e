// Layout of text outlines in a frame or on placements along a curve, and the
// master curve of every segment made or updated from the laid-out points.
#include <cmath>
#include <vector>

#include "bedrock/error.h"
#include "calculus/bspline.h"
#include "calculus/records.h"
#include "core/es_line.h"
#include "curves/line_services.h"
#include "docu/rm.h"
#include "docutools/bcurve_entities.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "show/display_changes.h"
#include "text/ttg.h"

namespace {

using Orvo::Math::AllFinite;
using Orvo::Math::Point3;

// Natural lengths (the string length, the font height) at or below which a
// scale by them would blow up; the string length then keeps scale 1.
constexpr double kSmallestNaturalLength = 1e-10;

constexpr int kFirstAnchorType = -1;  // no reference point: the text starts at the origin
constexpr int kLastAnchorType = 8;

// The Bezier segments' B-curve: one cubic span over [0, 1].
constexpr int kBezierOrder = 4;
constexpr int kBezierPoles = 4;
// Eight knots match four poles plus order four. The four equal knots at each end clamp the span,
// so the curve starts exactly at the first pole and ends at the last, and neighbouring segments
// meet.
constexpr double kBezierKnots[8] = {0, 0, 0, 0, 1, 1, 1, 1};

// The vector is not normalised here, so s is a true distance only when v has unit length.
Point3 Add(const Point3& p, double s, const double v[3]) { return {p.x + s * v[0], p.y + s * v[1], p.z + s * v[2]}; }

// The matrix rows are the frame's X, Y and Z axes. The result points into m, so the matrix must
// outlive it.
const double* Row(const MTX3_s& m, int row) { return m.m + 3 * row; }

// The slanted up direction U (Y turned by the shear about -Z) and the slanted
// height H / cos(shear); a shear of a multiple of 90 degrees is refused.
void SlantedFrame(const TTG_update_data_t& data, double up[3], double* slantedHeight) {
    const double shear = data.shear_angle * Orvo::Math::kRadiansPerDegree;
    // The test is on the cosine: 90 and 270 degrees are refused, 0 and 180 pass. It also protects
    // the division by the cosine below and the tangent taken later in the frame layout.
    if (std::fabs(std::cos(shear)) <= Orvo::Numera::kAngleTolerance)
        ERROR_raise(__FILE__, __LINE__, TTG_ERR_SHEAR_ANGLE, "Shear angle is exact multiple of 90 deg.");
    // Turning the frame by -shear about its Z axis: the columns of R M^T are the
    // turned X, Y and Z; the turned Y is U = cos(shear) Y + sin(shear) X.
    MTX3_s rotation, turned;
    MTX3_rot_about_axis(-shear, Row(data.orientation, 2), &rotation);
    MTX3_multiply_t(&data.orientation, &rotation, &turned);
    // Column 1 of the product is the turned Y. With height 10 and shear 60, U is 0.5 Y + 0.866 X
    // and the slanted height is 20, so their product still rises 10 along Y and leans 17.3 along
    // X.
    for (int i = 0; i < 3; ++i) up[i] = turned.m[3 * i + 1];
    *slantedHeight = data.height / std::cos(shear);
}

// Shared by the frame layout and the bounding box, and run before either computes anything. Length
// and height need only be finite here; zero and negative values pass.
void RefuseFrameInput(const TTG_update_data_t& data) {
    const double values[] = {data.length, data.height, data.shear_angle};
    if (!Orvo::Math::IsFinite(data.origin) || !AllFinite(data.orientation.m, 9) || !AllFinite(values, 3))
        ERROR_raise(__FILE__, __LINE__, TTG_ERR_INVALID_INPUT, "The text frame holds a value that is not finite.");
    // The anchor switch treats an unknown value like the plain origin, so a bad anchor has to be
    // refused here or it would pass unnoticed.
    if (data.anchor_type < kFirstAnchorType || data.anchor_type > kLastAnchorType)
        ERROR_raise(__FILE__, __LINE__, TTG_ERR_INVALID_INPUT, "Anchor type %d is not one of -1 to 8.",
                    data.anchor_type);
}

// Walks the segments in string order and hands over the character index as well, which the
// placement layout needs to find the frame of that character. Empty slots are skipped, but the
// characters array itself must exist when the count is above zero.
template <class Visit>
void ForEachSegmentData(TTG_client_data_t* client, Visit visit) {
    for (int c = 0; c < client->num_characters; ++c) {
        TTG_character_t& character = client->characters[c];
        for (int s = 0; character.segments != nullptr && s < character.num_segments; ++s) {
            TTG_segment_t* segment = character.segments[s];
            if (segment != nullptr && segment->data != nullptr) visit(c, *segment->data);
        }
    }
}

// Applies `place` to the four points of the segment into its curve points.
template <class Place>
void LaySegment(TTG_segment_data_t& data, Place place) {
    // The natural points are only read and the curve points are overwritten, so repeated layouts
    // start from the same outline and scales never accumulate. Lines get their middle points
    // placed too, though only their ends are used later.
    data.curve_start = place(data.start);
    data.curve_mid1 = place(data.mid1);
    data.curve_mid2 = place(data.mid2);
    data.curve_end = place(data.end);
}

[[noreturn]] void RaiseCreation(const char* what) {
    ERROR_raise(__FILE__, __LINE__, TTG_ERR_SEGMENT_CREATION, "Unable to create %s segment.", what);
}

void MakeOrUpdateLine(TTG_segment_t& segment) {
    const TTG_segment_data_t& data = *segment.data;
    // A segment that already has a curve is edited in place and keeps its tag, so whatever refers
    // to that tag stays attached.
    if (segment.master_curve != NULL_TAG) {
        LINE_set_end_points(segment.master_curve, data.curve_start, data.curve_end);
        return;
    }
    const double ends[6] = {data.curve_start.x, data.curve_start.y, data.curve_start.z,
                            data.curve_end.x,   data.curve_end.y,   data.curve_end.z};
    tag_t line = NULL_TAG;
    try {
        ES_create_line_in_part(NULL_TAG, ends, &line);
    } catch (const Orvo::Error::Exception& error) {
        // Errors that must reach the caller unchanged go on as they are; the others are turned
        // into the null tag and reported below as a failed line.
        if (ERROR_should_be_reraised(error.Code())) throw;
        line = NULL_TAG;
    }
    if (line == NULL_TAG) RaiseCreation("Line");
    // Stored only after success: a failed segment keeps its null tag, and a later call tries to
    // create it again.
    segment.master_curve = line;
}

// The four curve points as poles (x, y, z, w) of weight 1.
void BezierPoles(const TTG_segment_data_t& data, double poles[4 * kBezierPoles]) {
    // Pole order is the direction of travel along the segment. Both layouts are affine maps, so
    // moving the four poles moves the whole curve exactly and no points on it need recomputing.
    const Point3* points[kBezierPoles] = {&data.curve_start, &data.curve_mid1, &data.curve_mid2, &data.curve_end};
    for (int i = 0; i < kBezierPoles; ++i) {
        poles[4 * i] = points[i]->x;
        poles[4 * i + 1] = points[i]->y;
        poles[4 * i + 2] = points[i]->z;
        poles[4 * i + 3] = 1.0;
    }
}

void MakeOrUpdateBezier(TTG_segment_t& segment) {
    double poles[4 * kBezierPoles];
    BezierPoles(*segment.data, poles);
    if (segment.master_curve == NULL_TAG) {
        BCURVE_DATA* record = BCEV_alloc_bcurve_data_for_adoption(kBezierOrder, 0, 8, kBezierKnots, poles);
        tag_t curve = NULL_TAG;
        // A missing record counts as status 1, so both kinds of failure meet in the one check
        // below.
        const int status = record != nullptr ? k0990c(record, &curve) : 1;
        ev0952(record);
        if (status != 0 || curve == NULL_TAG) RaiseCreation("Bezier");
        segment.master_curve = curve;
        return;
    }
    static const char* const kOwner = "TTG__update_bezier_curve";
    // The constant knots and the local poles are copied into evallo memory, because the record is
    // built over these arrays rather than over the stack or static data.
    auto* knots = static_cast<double*>(evallo(sizeof kBezierKnots, kOwner));
    auto* ownPoles = static_cast<double*>(evallo(sizeof poles, kOwner));
    for (int i = 0; i < 8; ++i) knots[i] = kBezierKnots[i];
    for (int i = 0; i < 4 * kBezierPoles; ++i) ownPoles[i] = poles[i];
    const int header[3] = {kBezierPoles, kBezierOrder, 0};
    BCURVE_DATA* record = ev091p(header, knots, ownPoles);
    // Only when no record was made are the two arrays freed here, under the owner name they were
    // allocated with. Once a record exists they are left to it.
    if (record == nullptr) {
        evfree(knots, kOwner);
        evfree(ownPoles, kOwner);
        RaiseCreation("Bezier");
    }
    const int status = j0990c(segment.master_curve, record);
    ev0952(record);
    if (status != 0) RaiseCreation("Bezier");
}

}  // namespace

void TTG__create_or_update_curves(TTG_client_data_t* client, bool regenerate) {
    std::vector<tag_t> masters;
    for (int c = 0; c < client->num_characters; ++c) {
        TTG_character_t& character = client->characters[c];
        for (int s = 0; character.segments != nullptr && s < character.num_segments; ++s) {
            TTG_segment_t* segment = character.segments[s];
            if (segment == nullptr || segment->data == nullptr) continue;
            // Every type other than a line is built as a cubic.
            if (segment->type == TTG_SEGMENT_LINE)
                MakeOrUpdateLine(*segment);
            else
                MakeOrUpdateBezier(*segment);
            // A segment without output curves points at its own master_curve field instead of an
            // allocated array. This pointer must not be freed as an array, and it holds only while
            // the segment record stays at its address.
            if (segment->output_curves == nullptr) {
                segment->output_curves = &segment->master_curve;
                segment->num_output_curves = 1;
            }
            masters.push_back(segment->master_curve);
        }
    }
    if (!regenerate || masters.empty()) return;
    // The earlier deferral state is kept so that a caller who had already deferred updates still
    // has them deferred afterwards.
    const bool deferredBefore = DISP_OBJ_defer_display_updates(true);
    DSS_REGEN_regen_objs_in_views(static_cast<int>(masters.size()), masters.data());
    if (!deferredBefore) DISP_OBJ_defer_display_updates(false);
}

void TTG__get_reference_origin(const TTG_update_data_t* data, Point3* reference) {
    double up[3];
    double h = 0.0;
    SlantedFrame(*data, up, &h);
    const double* x = Row(data->orientation, 0);
    const double l = data->length;
    // How far back from the origin the corner lies: along X, then along U.
    double backX = 0.0, backUp = 0.0;
    // Anchors 0 to 3 are the corners, counter-clockwise from the lower left; 4 to 7 are the
    // middles of the bottom, right, top and left edges; 8 is the centre. For anchor 8 with length
    // 40, height 10, no shear and origin (100, 50, 0) in the standard axes, the corner is (80, 45,
    // 0).
    switch (data->anchor_type) {
    case 1: backX = l; break;
    case 2:
        backX = l;
        backUp = h;
        break;
    case 3: backUp = h; break;
    case 4: backX = l / 2; break;
    case 5:
        backX = l;
        backUp = h / 2;
        break;
    case 6:
        backX = l / 2;
        backUp = h;
        break;
    case 7: backUp = h / 2; break;
    case 8:
        backX = l / 2;
        backUp = h / 2;
        break;
    default: break;  // 0, and -1 (no reference point): the origin itself
    }
    *reference = Add(Add(data->origin, -backX, x), -backUp, up);
}

void TTG_update_the_text_in_frame(const TTG_update_data_t* data, TTG_client_data_t* client) {
    if (client == nullptr || client->characters == nullptr) return;
    TTG__update_the_text_in_frame(data, client);
}

void TTG__update_the_text_in_frame(const TTG_update_data_t* data, TTG_client_data_t* client) {
    RefuseFrameInput(*data);
    Point3 reference;
    TTG__get_reference_origin(data, &reference);
    // Written as a negated comparison so that a NaN height is refused too.
    if (!(std::fabs(client->font_height) > kSmallestNaturalLength))
        ERROR_raise(__FILE__, __LINE__, TTG_ERR_ZERO_FONT_HEIGHT, "Zero font height is not allowed.");
    const double scaleH = std::fabs(client->string_length) > kSmallestNaturalLength
                              ? data->length / client->string_length
                              : 1.0;
    const double scaleV = data->height / client->font_height;
    const double slant = std::tan(data->shear_angle * Orvo::Math::kRadiansPerDegree);
    const double* x = Row(data->orientation, 0);
    const double* y = Row(data->orientation, 1);
    const double* z = Row(data->orientation, 2);
    ForEachSegmentData(client, [&](int, TTG_segment_data_t& segment) {
        LaySegment(segment, [&](const Point3& p) {
            // The slant depends on the scaled height, so v comes first. With scaleH 0.25, scaleV
            // 0.1 and a shear of 45 degrees, the point (40, 30) gives v = 3 and u = 10 + 3 = 13.
            // Depth p.z is not scaled.
            const double v = p.y * scaleV;
            const double u = p.x * scaleH + slant * v;
            return Add(Add(Add(reference, u, x), v, y), p.z, z);
        });
    });
    TTG__create_or_update_curves(client, false);
}

void TTG_update_the_text_on_placements(const TTG_update_data_t* data, const TTG_PL_char_placement_t* placements,
                                       TTG_client_data_t* client) {
    if (placements == nullptr || placements->placements == nullptr || client == nullptr ||
        client->characters == nullptr)
        return;
    TTG__update_the_text_on_placements(data, placements, client);
}

void TTG__update_the_text_on_placements(const TTG_update_data_t* data, const TTG_PL_char_placement_t* placements,
                                        TTG_client_data_t* client) {
    // Surplus placements are allowed and ignored; too few would make the loops below read past the
    // array.
    if (placements->num_placements < client->num_characters)
        ERROR_raise(__FILE__, __LINE__, TTG_ERR_INVALID_INPUT, "%d placements for %d characters.",
                    placements->num_placements, client->num_characters);
    const double arcLength = placements->end_arc_length - placements->start_arc_length;
    const double values[] = {arcLength, data->height, data->offset};
    if (!AllFinite(values, 3))
        ERROR_raise(__FILE__, __LINE__, TTG_ERR_INVALID_INPUT, "The text layout holds a value that is not finite.");
    if (!(std::fabs(client->font_height) > kSmallestNaturalLength))
        ERROR_raise(__FILE__, __LINE__, TTG_ERR_ZERO_FONT_HEIGHT, "Zero font height is not allowed.");
    const double scaleH = std::fabs(client->string_length) > kSmallestNaturalLength ? arcLength / client->string_length
                                                                                    : 1.0;
    const double scaleV = data->height / client->font_height;

    // Every character's frame first, so that nothing is written when one fails.
    std::vector<MTX3_s> axes(client->num_characters);
    std::vector<Point3> origins(client->num_characters);
    for (int c = 0; c < client->num_characters; ++c) {
        const TTG_PL_placement_t& placement = placements->placements[c];
        double w[3];
        // Tangent cross up gives a right-handed frame, and the return value 0 of the matrix setup
        // marks directions that span none.
        Orvo::Math::Cross(placement.tangent, placement.up, w);
        if (!AllFinite(placement.point, 3) || MTX3_init_x_y_z(placement.tangent, placement.up, w, &axes[c]) == 0)
            ERROR_raise(__FILE__, __LINE__, TTG_ERR_INVALID_INPUT,
                        "Placement %d has no usable point, tangent and up direction.", c);
        // The offset is a distance: it runs along the unit up direction (the
        // Y row), whatever the length of the up vector handed in.
        const Point3 point{placement.point[0], placement.point[1], placement.point[2]};
        origins[c] = Add(point, data->offset, Row(axes[c], 1));
    }
    ForEachSegmentData(client, [&](int c, TTG_segment_data_t& segment) {
        const double centre = client->characters[c].natural_reference_position;
        LaySegment(segment, [&](const Point3& p) {
            // x is measured from the character's own reference position, which therefore lands on
            // its placement; with centre 120 and scaleH 0.5, x = 130 lies 5 along the tangent.
            // Each character stays straight in its own frame instead of bending with the curve,
            // and no shear is applied.
            return Add(Add(Add(origins[c], (p.x - centre) * scaleH, Row(axes[c], 0)), p.y * scaleV, Row(axes[c], 1)),
                       p.z, Row(axes[c], 2));
        });
    });
    TTG__create_or_update_curves(client, true);
}

void TTG_create_bounding_box(const TTG_update_data_t* data, tag_t lines[4]) {
    RefuseFrameInput(*data);
    Point3 r;
    TTG__get_reference_origin(data, &r);
    double up[3];
    double h = 0.0;
    SlantedFrame(*data, up, &h);
    const double* x = Row(data->orientation, 0);
    // The first corner is repeated at the end so that edge i always runs from corner i to i + 1.
    // The lines come out as bottom, right, top and left, and the slanted sides match the sheared
    // text.
    const Point3 corners[5] = {r, Add(r, data->length, x), Add(Add(r, data->length, x), h, up), Add(r, h, up), r};
    const tag_t part = RM_ask_current_part();
    for (int i = 0; i < 4; ++i) {
        const double ends[6] = {corners[i].x,     corners[i].y,     corners[i].z,
                                corners[i + 1].x, corners[i + 1].y, corners[i + 1].z};
        ES_create_line_in_part(part, ends, &lines[i]);
    }
}
