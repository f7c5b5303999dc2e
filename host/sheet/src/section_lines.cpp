// Section lines described by tests (see the header).
#include "sheet/section_lines.h"

#include <cmath>
#include <map>

#include "numera/vector.h"

namespace {

// Keeps section lines and their segments for the session and works out note origins from them. A
// section line is no more than a counted handle, and must be created before segments can name it.
// A segment is stored under its own handle and reached from its curve through ofCurve, so the two
// maps have to change together.
struct Segment {
    tag_t line;
    double start[3];
    double end[3];
};

struct Registry {
    tag_t lines = 0;                 // handles 1 to lines name section lines
    std::map<tag_t, tag_t> ofCurve;  // curve -> segment handle
    std::map<tag_t, Segment> segments;
    tag_t nextSegment = 1;
};

Registry& Lines() {
    static Registry registry;
    return registry;
}

// at() would throw if ofCurve named an erased segment, so an entry must not outlive its segment.
const Segment* SegmentOf(tag_t curve) {
    const auto at = Lines().ofCurve.find(curve);
    return at == Lines().ofCurve.end() ? nullptr : &Lines().segments.at(at->second);
}

void Copy(const double from[3], double to[3]) {
    for (int i = 0; i < 3; ++i) to[i] = from[i];
}

}  // namespace

tag_t SX_create_section_line() { return ++Lines().lines; }

tag_t SX_add_section_segment(tag_t sxline, tag_t curve, const double start[3], const double end[3]) {
    Registry& r = Lines();
    if (sxline == 0 || sxline > r.lines || curve == 0 || !Orvo::Math::AllFinite(start, 3) ||
        !Orvo::Math::AllFinite(end, 3))
        return 0;
    // A curve added again loses its old segment and gets a new handle, even on the same line; the
    // old handle then answers 0.
    const auto known = r.ofCurve.find(curve);
    if (known != r.ofCurve.end()) r.segments.erase(known->second);
    Segment s{sxline, {}, {}};
    Copy(start, s.start);
    Copy(end, s.end);
    const tag_t handle = r.nextSegment++;
    r.segments.emplace(handle, s);
    r.ofCurve[curve] = handle;
    return handle;
}

bool SX_set_section_segment_ends(tag_t curve, const double start[3], const double end[3]) {
    const auto at = Lines().ofCurve.find(curve);
    if (at == Lines().ofCurve.end() || !Orvo::Math::AllFinite(start, 3) || !Orvo::Math::AllFinite(end, 3)) return false;
    Segment& s = Lines().segments.at(at->second);
    Copy(start, s.start);
    Copy(end, s.end);
    return true;
}

// The counters restart as well, so handles given out earlier will be issued again.
void SX_clear_section_lines() { Lines() = Registry{}; }

tag_t SX_ask_sxseg_of_curve(tag_t curve) {
    const auto at = Lines().ofCurve.find(curve);
    return at == Lines().ofCurve.end() ? 0 : at->second;
}

tag_t SX_ask_sxline_of_sxseg(tag_t sxseg) {
    const auto at = Lines().segments.find(sxseg);
    return at == Lines().segments.end() ? 0 : at->second.line;
}

bool SX__line_ask_note_origin(tag_t curve1, tag_t curve2, double distance, double angle, double origin[3]) {
    const Segment* first = SegmentOf(curve1);
    const Segment* second = SegmentOf(curve2);
    // The second curve only has to share the line; its ends play no part in the origin.
    if (!first || !second || first->line != second->line || !origin || !std::isfinite(distance) ||
        !std::isfinite(angle))
        return false;
    const double along[3] = {first->end[0] - first->start[0], first->end[1] - first->start[1],
                             first->end[2] - first->start[2]};
    double u[3];
    if (!Orvo::Math::Unit(along, 0.0, u)) return false;
    // u turned by the angle about Z: (cos u.x - sin u.y, sin u.x + cos u.y, u.z).
    const double c = std::cos(angle), s = std::sin(angle);
    // For a segment along (1, 0, 0) ending at (4, 0, 0), a quarter turn gives d = (0, 1, 0), and
    // distance 2 puts the origin at (4, 2, 0).
    const double d[3] = {c * u[0] - s * u[1], s * u[0] + c * u[1], u[2]};
    for (int i = 0; i < 3; ++i) origin[i] = first->end[i] + distance * d[i];
    return true;
}
