// Normalisation of drawn glyph paths and their cutting into segments.
#include "ttg_outline.h"

#include <algorithm>
#include <limits>

#include "bedrock/memory.h"
#include "numera/numbered.h"

namespace Orvo::Text {

namespace {

using Orvo::Math::Point3;

// A control point on its own end point leaves the piece without a tangent
// there; it is moved this share of the way towards its neighbour.
constexpr double kControlNudge = 0.01;

// Drops the close flag so that a closing point is cut like its plain kind: a line with the flag,
// 3, becomes 2. The flag itself is tested separately on the raw type.
std::uint8_t Kind(std::uint8_t type) { return type & static_cast<std::uint8_t>(~kPathCloseFigure); }

bool Same(const Point3& a, const Point3& b) {
    // The comparison takes poles of four doubles, so each point gets a weight of 1.
    const double pa[4] = {a.x, a.y, a.z, 1.0}, pb[4] = {b.x, b.y, b.z, 1.0};
    return bc_POLE_equal_in_3d(pa, pb);
}

bool AllSame(std::initializer_list<Point3> points) {
    // Room for four poles, the end points and controls of one cubic piece; a longer list would
    // write past the array.
    double poles[4 * 4];
    int n = 0;
    for (const Point3& p : points) {
        poles[4 * n] = p.x, poles[4 * n + 1] = p.y, poles[4 * n + 2] = p.z, poles[4 * n + 3] = 1.0;
        ++n;
    }
    return bc_POLE_identical_poles_in_3d(n, poles);
}

// The weights are used as given. Callers pass a pair that adds up to 1, which keeps the result on
// the line between p and q.
Point3 Blend(double a, const Point3& p, double b, const Point3& q) {
    return {a * p.x + b * q.x, a * p.y + b * q.y, a * p.z + b * q.z};
}

TTG_segment_t* NewSegment(TTG_segment_type_t type, int first, const Point3 (&points)[4]) {
    auto* segment = static_cast<TTG_segment_t*>(SM_alloc_persistent(sizeof(TTG_segment_t)));
    *segment = TTG_segment_t{};
    auto* data = static_cast<TTG_segment_data_t*>(SM_alloc_persistent(sizeof(TTG_segment_data_t)));
    *data = TTG_segment_data_t{};
    segment->type = type;
    data->start = data->curve_start = points[0];
    data->mid1 = data->curve_mid1 = points[1];
    data->mid2 = data->curve_mid2 = points[2];
    data->end = data->curve_end = points[3];
    // Only the start point records whether the segment opens a contour. A line ends up with first,
    // 0, 0, TTG_POINT_LINE_END, a Bezier piece with first and three times TTG_POINT_BEZIER.
    data->point_types[0] = first;
    for (int i = 1; i < 4; ++i) data->point_types[i] = type == TTG_SEGMENT_LINE ? 0 : TTG_POINT_BEZIER;
    if (type == TTG_SEGMENT_LINE) data->point_types[3] = TTG_POINT_LINE_END;
    segment->data = data;
    return segment;
}

// The segments of one character's normalised path.
std::vector<TTG_segment_t*> CutPath(const std::vector<Point3>& points, const std::vector<std::uint8_t>& types) {
    std::vector<TTG_segment_t*> segments;
    Point3 current{}, contourStart{};
    int first = TTG_POINT_CONTOUR_START;
    std::vector<Point3> controls;
    // The contour's first type passes on to 8 only with a segment made, so that
    // the first segment of every contour opens it.
    auto add = [&](TTG_segment_t* segment) {
        segments.push_back(segment);
        first = TTG_POINT_CONTOUR_NEXT;
    };
    auto line = [&](const Point3& from, const Point3& to) {
        add(NewSegment(TTG_SEGMENT_LINE, first, {from, Point3{}, Point3{}, to}));
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point3& p = points[i];
        switch (Kind(types[i])) {
        case kPathMoveTo:
            contourStart = current = p;
            first = TTG_POINT_CONTOUR_START;
            controls.clear();
            break;
        case kPathLineTo:
            // A line without length makes no segment and leaves first unchanged, so the next real
            // segment still opens the contour.
            if (!Same(current, p)) line(current, p);
            current = p;
            break;
        case kPathBezierTo: {
            controls.push_back(p);
            // The points of a piece arrive one per pass; until the third is there, this leaves the
            // switch only, and the close test below still runs.
            if (controls.size() < 3) break;
            const Point3 c = current;
            Point3 p1 = controls[0], p2 = controls[1];
            const Point3 p3 = controls[2];
            // This must be tested first: four equal points would also pass the next test and give
            // a line of zero length.
            if (AllSame({c, p1, p2, p3})) {
                // a piece without extent
            } else if (AllSame({c, p1, p2}) || AllSame({p1, p2, p3}) || (Same(c, p1) && Same(p2, p3))) {
                // With the controls gathered on the end points like this, the cubic runs along its
                // chord, so a line has the same shape.
                line(c, p3);
            } else {
                if (Same(c, p1)) {
                    // p1 must move first, as it aims at the unmoved p2. With c = p1 = (0,0), p2 =
                    // (100,0) and p3 = (100,100), p1 becomes (1,0) and p2 (100,1).
                    p1 = Blend(1 - kControlNudge, c, kControlNudge, p2);
                    p2 = Blend(1 - kControlNudge, p2, kControlNudge, p3);
                }
                if (Same(p2, p3)) {
                    // The mirrored case, again with the coinciding control first. With c = (0,0),
                    // p1 = (0,100) and p2 = p3 = (100,100), p2 becomes (99,100) and p1 (0,99).
                    p2 = Blend(kControlNudge, p1, 1 - kControlNudge, p3);
                    p1 = Blend(1 - kControlNudge, p1, kControlNudge, c);
                }
                add(NewSegment(TTG_SEGMENT_BEZIER, first, {c, p1, p2, p3}));
            }
            current = p3;
            controls.clear();
            break;
        }
        default: break;
        }
        // Adds the closing side that the path leaves implicit. A square drawn as a move and three
        // lines, the last one flagged, gets its fourth side here; a path that already returned to
        // its start gets none.
        if ((types[i] & kPathCloseFigure) != 0 && !Same(contourStart, p)) line(p, contourStart);
    }
    return segments;
}

struct Box {
    double lowX = 0, highX = 0, lowY = 0, highY = 0;
};

}  // namespace

bool ReferenceHeight(const GlyphRun& reference, double* bottom, double* top) {
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const GlyphPath& item : reference.items)
        for (const Orvo::Math::Point2& p : item.points) {
            // Turns the downward y into a height: with a nominal of 100, y from 20 to 80 gives a
            // low of 20 and a high of 80.
            low = std::min(low, reference.nominal - p.y);
            high = std::max(high, reference.nominal - p.y);
        }
    // Without points low stays above high, so this one test covers both an empty and a flat
    // reference; the outputs are then left untouched.
    if (!(high > low)) return false;
    *bottom = low;
    *top = high;
    return true;
}

void BuildClient(const GlyphRun& run, double bottom, double top, double height, TTG_client_data_t* client) {
    // Needs top above bottom, which ReferenceHeight guarantees when it returns true. With height
    // 12, bottom 20 and top 80, g is 0.2; at nominal 100, y = 20 maps to 12 and y = 80 to 0.
    const double g = height / (top - bottom);
    const double n = run.nominal;
    double f = 0.0;
    Box box;
    struct Kept {
        std::vector<Point3> points;
        const GlyphPath* item;
        double f;
    };
    // Each entry points into run.items and keeps its own f, because f may drop further before the
    // cell values are worked out below.
    std::vector<Kept> kept;
    for (std::size_t i = 0; i < run.items.size(); ++i) {
        const GlyphPath& item = run.items[i];
        // The index still counts a skipped item. If the first item has no points, f and the box
        // start from 0, so the room before the first drawn character stays in the string length.
        if (item.points.empty()) continue;
        double smallest = item.points.front().x;
        for (const auto& p : item.points) smallest = std::min(smallest, p.x);
        // The x origin is the first character's smallest x, lowered by any
        // later character that reaches further left; each character is
        // normalised with the value it has when that character is reached.
        if (i == 0 || smallest < f) f = smallest;
        Kept k{{}, &item, f};
        Box own{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
        for (const auto& p : item.points) {
            const Point3 q{(p.x - f) * g, (n - p.y - bottom) * g, 0.0};
            own = {std::min(own.lowX, q.x), std::max(own.highX, q.x), std::min(own.lowY, q.y),
                   std::max(own.highY, q.y)};
            k.points.push_back(q);
        }
        if (i == 0)
            box = own;
        else
            box = {std::min(box.lowX, own.lowX), std::max(box.highX, own.highX), std::min(box.lowY, own.lowY),
                   std::max(box.highY, own.highY)};
        kept.push_back(std::move(k));
    }

    client->num_characters = static_cast<int>(kept.size());
    client->characters = kept.empty() ? nullptr
                                      : static_cast<TTG_character_t*>(
                                            SM_alloc_persistent(kept.size() * sizeof(TTG_character_t)));
    // Looks at all items of the run, not just the kept ones. A single item without an advance
    // takes its cell from the drawn extent: from 0 to 8 the width is 8 and the reference position
    // 4.
    const bool loneEmptyCell = run.items.size() == 1 && run.items.front().width == 0.0;
    for (std::size_t c = 0; c < kept.size(); ++c) {
        TTG_character_t& character = client->characters[c];
        character = TTG_character_t{};
        const std::vector<TTG_segment_t*> segments = CutPath(kept[c].points, kept[c].item->types);
        character.num_segments = static_cast<int>(segments.size());
        // A character whose pieces all collapsed stays in the list with a count of zero, so the
        // indices of characters and kept items agree.
        if (!segments.empty()) {
            character.segments = static_cast<TTG_segment_t**>(
                SM_alloc_persistent(segments.size() * sizeof(TTG_segment_t*)));
            std::copy(segments.begin(), segments.end(), character.segments);
        }
        if (loneEmptyCell) {
            character.natural_cell_width = box.highX - box.lowX;
            character.natural_reference_position = character.natural_cell_width / 2;
        } else {
            // The centre is a position and needs the same origin shift as the points; the width is
            // a distance and is only scaled. With centre 50, f 5 and g 0.2 the position is 9.
            character.natural_reference_position = (kept[c].item->cell_centre - kept[c].f) * g;
            character.natural_cell_width = kept[c].item->width * g;
        }
    }
    client->font_height = height;
    // Measured over the drawn points, not the advances, so empty items at the end add nothing;
    // with nothing kept the box is still zero and so is the length.
    client->string_length = box.highX - box.lowX;
}

}  // namespace Orvo::Text
