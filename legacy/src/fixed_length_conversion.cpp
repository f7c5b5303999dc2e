// Turning an existing curve into a fixed-length spline.
#include <cstdio>
#include <memory>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/om.h"
#include "bedrock/om_cast.h"
#include "calculus/curve_handle.h"
#include "calculus/evaluator.h"
#include "calculus/interpolation.h"
#include "calculus/records.h"
#include "core/es_point.h"
#include "core/undoable.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "legacy/fixed_length_editing.h"
#include "legacy/fixed_length_spline.h"
#include "source_parts.h"
#include "numera/bcdf.h"
#include "piping/route_settings.h"
#include "scalars/scalar.h"
#include "core/es_scalar.h"
#include "frames/dirr.h"
#include "instances/occ.h"
#include "legacy/older_build_classes.h"
#include "legacy/routing_definitions.h"
#include "numera/colinear.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "piping/route_objects.h"
#include "splines/bcurve_general.h"
#include "xforms/assy_context_xform.h"
#include <cmath>

using Orvo::Math::Vector3;

namespace {

// These values go into the method field of the fixed-length data and are compared with meth of a
// general spline, so both must keep the same numbering.
constexpr int kThroughPoints = 0;
constexpr int kByPoles = 1;
constexpr int kLengthDimensionality = 1;
// With status 0 the spline exists and its length is locked; kStatusUnlocked also comes with a
// spline, but one whose length is free. kStatusTooFewPoints is an intermediate result, since the
// attempt by poles that follows it sets the status anew.
constexpr int kStatusNoCurve = 1, kStatusUnlocked = 2, kStatusTooFewPoints = -1;

struct RecordFree {
    void operator()(BCURVE_DATA* record) const { ev0952(record); }
};
struct DfFree {
    void operator()(BCDF_s* data) const { BCDF_free_structure(data); }
};

// A null result means that the point has no definition of class T. Callers use it as a class test
// and must check it before reading from it.
template <class T>
const T* DefinitionAs(tag_t point) {
    return Orvo::OM::ObjectIfOfClass<T>(SO_is_so(point) ? SO_ask_parms(point) : nullptr);
}

// Returns -1.0 when there is no evaluator for the curve. The caller tests for a negative value, so
// a curve of length zero still counts as a curve.
double CurveLength(tag_t curve) {
    Orvo::Calc::CurveHandle handle(evcrvu(curve));
    if (!handle) return -1.0;
    double range[2];
    evcrvp(handle.get(), range);
    return ev_crv_length(handle.get(), range, 0.0);
}

// Creates the spline of the route points (with their directions and
// magnitudes), locked to the curve's length when it can be met; NULL_TAG when
// it cannot be built.
struct Route {
    // Four parallel lists: index i in each belongs to the same route point, and NULL_TAG marks a
    // direction or magnitude that is not given. CreateRoute passes a single count for all four, so
    // they must stay equally long; change their size only through Add and RemoveLast.
    std::vector<tag_t> points, dirs, fwd, back;
    void Add(tag_t point, tag_t dir = NULL_TAG, tag_t f = NULL_TAG, tag_t b = NULL_TAG) {
        points.push_back(point);
        dirs.push_back(dir);
        fwd.push_back(f);
        back.push_back(b);
    }
    // n must not exceed the number of points, because the unsigned subtraction would wrap around
    // to a huge size.
    void RemoveLast(std::size_t n) {
        for (auto* list : {&points, &dirs, &fwd, &back}) list->resize(list->size() - n);
    }
};

// The data record points straight into the lists of r, so r must stay alive and unresized until
// the spline has been created. The status tells only whether the length was locked; failure shows
// as NULL_TAG, and the outer callers turn that into a status.
tag_t CreateRoute(Route& r, int method, int degree, double curveLength, SO_update_option_t option, int* status) {
    const int n = static_cast<int>(r.points.size());
    BCURVE_fixed_length_data_s d{};
    d.method = method;
    d.degree = degree;
    d.num_points = n;
    d.points = r.points.data();
    d.ext_dirs = r.dirs.data();
    d.fwd_ext_mags = r.fwd.data();
    d.back_ext_mags = r.back.data();
    const double t = ROUTE_ask_length_tolerance();
    const double minimum = BCURVE_find_min_fixed_len_spline_len(method, n, d.points, d.ext_dirs, d.fwd_ext_mags,
                                                                d.back_ext_mags);
    // Whatever an earlier attempt reported, this one's outcome stands.
    *status = 0;
    // The length may fall short of the minimum by less than the tolerance. With a tolerance of
    // 0.01 and a minimum of 100, a length of 99.995 is locked, while 99.9 leaves length_locked
    // false and length empty from the initialisation of d.
    if (curveLength > minimum - t) {
        char text[64];
        // The expression is created from text, and %lf writes six decimals: 12.3456789 becomes
        // 12.345679, and that rounded value is the locked length.
        std::snprintf(text, sizeof text, "%lf", curveLength);
        const tag_t part = CONTEXT_ask_work_part();
        d.length_locked = true;
        d.length = SCALAR_create_exp(part, SO_update_within_modeling, EXP_create_system_exp_tag(part, text),
                                     kLengthDimensionality);
    } else {
        *status = kStatusUnlocked;
    }
    d.slack_dir = ROUTE_ask_prefs_down_dir();
    d.slack_method = 0;
    // Only a Severe error is turned into NULL_TAG, which lets the caller try another way; other
    // exceptions pass through.
    try {
        return BCURVE_create_fixed_length(option, &d);
    } catch (const Orvo::Error::Severe&) {
        RDEBUG_REFUSAL("BCURVE_create_fixed_length_from_crv", "the spline along the curve cannot be built");
        return NULL_TAG;
    }
}

// The points at the ends of a routing segment: the point an end derives from
// (kind ROUTE_DERIVE_POINT), a new point at the route position an end's
// definition names (ROUTE_DERIVE_ROUTE_POSITION, made in the end's part), or the
// source of an end that is an extracted point (ROUTE_DERIVE_EXTRACT). None for
// a curve that is no segment.
std::vector<tag_t> SegmentEndPoints(tag_t curve) {
    std::vector<tag_t> ends;
    tag_t objects[2] = {NULL_TAG, NULL_TAG};
    if (!ROUTE_is_segment(curve) || ES_ROUTE_ask_segment_end_objs(curve, objects) != 0) return ends;
    // An end that yields no point is skipped, so the result holds zero, one or two points and its
    // index does not tell which end a point came from.
    for (tag_t object : objects) {
        int kind = 0;
        tag_t derived = NULL_TAG;
        ES_ROUTE_ask_rte_derive(object, &kind, &derived);
        if (derived == NULL_TAG) continue;
        tag_t end = NULL_TAG;
        if (kind == ROUTE_DERIVE_POINT) {
            end = derived;
        } else if (kind == ROUTE_DERIVE_ROUTE_POSITION) {
            // Here derived only had to be present; the route object is read from the definition of
            // the end object itself.
            if (const auto* at = DefinitionAs<Orvo::POINT_at_route_pos_parms>(object))
                end = POINT_create_at_route_pos(PART_ask_part_of_object(object), SO_update_within_modeling,
                                                at->ask_route_object(), NULL_TAG);
        } else if (kind == ROUTE_DERIVE_EXTRACT) {
            if (const auto* extract = DefinitionAs<Orvo::POINT_extract_parms>(object)) end = extract->GetPoint();
        }
        if (end != NULL_TAG) ends.push_back(end);
    }
    return ends;
}

// The same through points at the coordinates: a segment end within the routing
// tolerance, else a new point.
tag_t CreateAlong(const std::vector<double>& coordinates, const std::vector<tag_t>& segmentEnds, int method,
                  int degree, double curveLength, SO_update_option_t option, int* status) {
    const double t = ROUTE_ask_length_tolerance();
    Route r;
    // Writing i + 2 < size() instead of subtracting from the size keeps an empty list from
    // wrapping around, and it ignores an incomplete last triple.
    for (std::size_t i = 0; i + 2 < coordinates.size(); i += 3) {
        const Vector3 at{coordinates[i], coordinates[i + 1], coordinates[i + 2]};
        tag_t point = NULL_TAG;
        // The first end within tolerance wins, and an end may serve several coordinates. Reusing
        // the existing point ties the spline to the segment end instead of to a copy of its
        // position.
        for (tag_t end : segmentEnds) {
            double e[3];
            ES_ask_coordinates_of_point(end, e);
            const Vector3 d = at - Vector3{e[0], e[1], e[2]};
            // Squared lengths are compared, which saves the root: with a tolerance of 0.01, a gap
            // of 0.005 gives 0.000025 against 0.0001 and matches.
            if (Orvo::Math::Dot(d, d) <= t * t) {
                point = end;
                break;
            }
        }
        if (point == NULL_TAG) ES_create_point_condemned(&coordinates[i], &point);
        r.Add(point);
    }
    return CreateRoute(r, method, degree, curveLength, option, status);
}

// Takes the defining points stored with the spline, or else those derived from its evaluator.
// NULL_TAG makes the caller go on to ByPoles.
tag_t ThroughDefiningPoints(tag_t spline, const std::vector<tag_t>& segmentEnds, double length,
                            SO_update_option_t option, int* status) {
    std::unique_ptr<BCDF_s, DfFree> df(BC_read_df_data(spline));
    if (!df) {
        Orvo::Calc::CurveHandle handle(evcrvu(spline));
        if (handle) df.reset(BCEV_create_df(handle.get()));
    }
    if (!df) return NULL_TAG;
    const int n = BCDF_return_num_of_points(df.get()), order = BCDF_return_order(df.get());
    // A spline of degree order - 1 needs at least order points: a cubic has order 4, so three
    // points are refused here before a route is made.
    if (n < order) {
        *status = kStatusTooFewPoints;
        return NULL_TAG;
    }
    std::vector<double> coordinates(3 * n);
    for (int i = 0; i < n; ++i) BCDF_copy_single_3d_point(df.get(), i, &coordinates[3 * i]);
    return CreateAlong(coordinates, segmentEnds, kThroughPoints, order - 1, length, option, status);
}

// Rebuilds the spline from its poles with the same degree. It needs no defining points, which is
// why it serves as the fallback for ThroughDefiningPoints.
tag_t ByPoles(tag_t spline, const std::vector<tag_t>& segmentEnds, double length, SO_update_option_t option,
              int* status) {
    std::unique_ptr<BCURVE_DATA, RecordFree> record(PX_ask_bcurve_of_entity(spline));
    if (!record) return NULL_TAG;
    const double t = ROUTE_ask_length_tolerance();
    // With closure 1 the last order - 1 poles are left out: of 9 poles at order 4, the first 6 are
    // used.
    const int n = record->closure == 1 ? record->pole_count - (record->order - 1) : record->pole_count;
    std::vector<double> coordinates;
    for (int i = 0; i < n; ++i) {
        // Poles are stored as four numbers, the coordinates multiplied by the weight and then the
        // weight, so {6, 4, 2, 2} stands for the position (3, 2, 1). A weight not above t is
        // replaced by 1, which avoids dividing by zero or nearly zero.
        const double* h = record->poles + 4 * i;
        const double w = h[3] > t ? h[3] : 1.0;
        coordinates.insert(coordinates.end(), {h[0] / w, h[1] / w, h[2] / w});
    }
    return CreateAlong(coordinates, segmentEnds, kByPoles, record->order - 1, length, option, status);
}

// ---- From a general spline ----

// Ports at a distance above this along their alignment are no route point.
constexpr double kOnPortDistance = 1e-10;
// Both types carry a direction, but only the second also carries a magnitude, which Convert takes
// as the forward one.
constexpr int kCtypeDirection = 1, kCtypeDirectionMagnitude = 2;

struct GeneralFree {
    void operator()(BCURVE_GENERAL_data_s* d) const { BCURVE_free_general(d); }
};

// What a defining point of the general spline stands on.
struct Routed {
    // Classify sets at most one of port and segment. When both are NULL_TAG, the point is an
    // ordinary one and Convert keeps it as it stands.
    tag_t port = NULL_TAG;  // on a port's alignment
    double distance = 0.0;
    tag_t segment = NULL_TAG;  // at a segment end
    int end = 0;
    tag_t frame = NULL_TAG;  // the frame of an extracted point
};

// Follows an extraction by one step only and then classifies the source. A definition that also
// answers to one of the three route classes is not followed; it is read directly and frame stays
// NULL_TAG.
Routed Classify(tag_t point) {
    Routed r;
    // An extracted point stands for its source, through its frame.
    if (const auto* extract = DefinitionAs<Orvo::POINT_extract_parms>(point);
        extract && !DefinitionAs<Orvo::POINT_on_port_align_parms>(point) &&
        !DefinitionAs<Orvo::POINT_at_segment_end_parms>(point) &&
        !DefinitionAs<Orvo::POINT_at_route_pos_parms>(point)) {
        r.frame = extract->GetXform();
        point = extract->GetPoint();
        // The source's definition is read just below, so its part has to be loaded first.
        legacy::LoadPartOfSourceFully(point);
    }
    if (const auto* onPort = DefinitionAs<Orvo::POINT_on_port_align_parms>(point)) {
        r.port = onPort->ask_route_object();
        const tag_t distance = onPort->ask_distance();
        // A point without a distance scalar counts as lying at the port itself.
        r.distance = distance != NULL_TAG ? SCALAR_ask_double(distance) : 0.0;
    } else if (const auto* atEnd = DefinitionAs<Orvo::POINT_at_segment_end_parms>(point)) {
        r.segment = atEnd->ask_segment();
        r.end = OM_ask_short(atEnd, Orvo::POINT_at_segment_end_parms::endAttId);
    }
    return r;
}

Vector3 Position(tag_t point) {
    Vector3 p;
    ES_ask_coordinates_of_point(point, p.data());
    return p;
}

// Conversion of a general spline: its points become route points, the straight
// runs of three points at ports and segment ends become their extensions.
class FromGeneral {
public:
    // Only a reference to g is kept, so the record must outlive this object. The positions are
    // taken once, with the same index as poss.
    FromGeneral(const BCURVE_GENERAL_data_s& g, double length) : m_g(g), m_length(length) {
        m_t = ROUTE_ask_length_tolerance();
        for (int k = 0; k < g.num_points; ++k) m_at.push_back(Position(g.poss[k]));
    }

    // Two indexes are in play: i counts the defining points, while the route list may be shorter,
    // because runs are skipped and points removed. The extension methods return the last defining
    // point they used up, and the loop goes on after it: a run at 0, 1, 2 returns 2 and the next
    // point is 3.
    tag_t Convert(int* status) {
        const int n = m_g.num_points;
        for (int i = 0; i < n; ++i) {
            const int type = m_g.ctypes ? m_g.ctypes[i] : 0;
            const bool hasDir = type == kCtypeDirection || type == kCtypeDirectionMagnitude;
            // The point is added before it is classified, because the extension methods work on
            // the last route entry and may fill in its missing direction and magnitudes.
            m_r.Add(m_g.poss[i], hasDir && m_g.dirs ? m_g.dirs[i] : NULL_TAG,
                    type == kCtypeDirectionMagnitude && m_g.mags ? m_g.mags[i] : NULL_TAG);
            const Routed routed = Classify(m_g.poss[i]);
            if (routed.port != NULL_TAG && std::fabs(routed.distance) > kOnPortDistance) {
                m_r.RemoveLast(1);
            } else if (routed.port != NULL_TAG) {
                i = PortExtensions(i, routed);
            } else if (routed.segment != NULL_TAG) {
                i = SegmentExtensions(i, routed);
            }
        }
        // Six points that leave two route points with extensions go through points.
        int method = m_g.meth;
        // For example, a port at point 0 uses up 1 and 2, then 3, 4 and 5 are added, and a segment
        // end at 5 replaces those three by itself. Points 0 and 5 remain, too few to act as poles
        // of the original shape.
        if (m_r.points.size() == 2 && n == 6 && method == kByPoles) method = kThroughPoints;
        return CreateRoute(m_r, method, m_g.degree, m_length, SO_update_within_modeling, status);
    }

private:
    // Whether points first, first + step and first + 2 step form a straight run;
    // its length (method 1: to the second point, else to the third) and vector
    // (first to third).
    bool Triple(int first, int step, double* length, Vector3* vector) const {
        const int n = m_g.num_points;
        const int last = first + 2 * step;
        // Both ends are checked because step may be negative and first may be i - 2, which is
        // below zero for the first two points. The middle point lies between them. On false,
        // length and vector are left untouched.
        if (first < 0 || last < 0 || first >= n || last >= n) return false;
        const Vector3 &a = m_at[first], &b = m_at[first + step], &c = m_at[last];
        if (!PNT3_is_colinear(a.data(), b.data(), c.data(), m_t)) return false;
        *length = Orvo::Math::Norm((m_g.meth == kByPoles ? b : c) - a);
        *vector = c - a;
        return true;
    }

    // Whether the run's vector turns away from the alignment: by the angle,
    // or for parallel vectors (no reference axis) by the sign of their product.
    static bool TurnsAway(const Vector3& align, const Vector3& vector) {
        // The cross product of parallel vectors is nearly zero and gives no usable axis, so its
        // size is compared with the tolerance scaled by both lengths. For (1,0,0) and (-5,0,0) the
        // dot product is -5, hence turned away; a zero vector gives 0 and counts as not turned.
        const Vector3 axis = Orvo::Math::Cross(align, vector);
        if (Orvo::Math::Norm(axis) <=
            Orvo::Numera::kAngleTolerance * Orvo::Math::Norm(align) * Orvo::Math::Norm(vector))
            return Orvo::Math::Dot(align, vector) < 0.0;
        return VEC3_angle_between(align, vector, axis) > Orvo::Numera::kAngleTolerance;
    }

    tag_t Constant(double value) const {
        return SCALAR_create_double(CONTEXT_ask_work_part(), SO_update_within_modeling, value, kLengthDimensionality);
    }

    // Works on the route point that Convert has just added for the port. The result is i, or i + 2
    // when a straight run starts at the port, so that the two points of the run do not become
    // route points.
    int PortExtensions(int i, const Routed& routed) {
        tag_t port = routed.port;
        if (routed.frame != NULL_TAG && XFORM_assy_context_is_fully_loaded(routed.frame))
            port = XFORM_ask_occ_in_assembly(routed.frame, routed.port);
        // Alignment and extension lengths are asked of the prototype, whereas the scalars and
        // directions below are made from the port as the point's definition names it.
        const tag_t prototype = OCC_ask_prototype_of_occ(port);
        Vector3 align;
        double extension = 0.0, back = 0.0;
        ES_ROUTE_ask_port_align_vector(prototype, align.data());
        ROUTE_ask_port_extension_length(prototype, &extension);
        const bool fixture = ES_ROUTE_is_port_fixture_port(prototype);
        // For other ports back stays 0 and is not used, since only the fixture branch below
        // compares with it.
        if (fixture) ES_ROUTE_ask_port_back_extension(prototype, &back);

        double forward = 0.0, backward = 0.0;
        bool flipped = false;
        Vector3 vector;
        int next = i;
        if (Triple(i, 1, &forward, &vector)) {
            next = i + 2;
            flipped = TurnsAway(align, vector);
        }
        // The run behind is measured from i - 2 towards the port, so its vector has the same sense
        // as that of the run ahead and can be tested against the alignment in the same way.
        if (Triple(i - 2, 1, &backward, &vector) && !flipped) flipped = TurnsAway(align, vector);

        // A length equal to the port's own value within tolerance becomes a scalar made from the
        // port; others become constants. With a port extension of 25 and a tolerance of 0.01, a
        // run of 25.004 refers to the port, while 30 is stored as 30.
        auto portValue = [&](double length, bool backFlag, double portLength) {
            if (std::fabs(length - portLength) <= m_t)
                return SCALAR_create_port_extension(CONTEXT_ask_work_part(), routed.port, routed.frame, backFlag);
            return Constant(length);
        };
        const std::size_t at = m_r.points.size() - 1;
        // A fixture port can extend to both sides, and a flipped direction swaps which run is
        // forward and which is back. Lengths not above the tolerance leave the magnitudes taken
        // from the spline in place.
        if (fixture) {
            if (forward > m_t) {
                if (flipped)
                    m_r.back[at] = portValue(forward, true, back);
                else
                    m_r.fwd[at] = portValue(forward, false, extension);
            }
            if (backward > m_t) {
                if (flipped)
                    m_r.fwd[at] = portValue(backward, false, extension);
                else
                    m_r.back[at] = portValue(backward, true, back);
            }
        } else if (forward > m_t || backward > m_t) {
            // Other ports get a single, forward extension; the run ahead takes precedence over the
            // one behind.
            m_r.fwd[at] = portValue(forward > m_t ? forward : backward, false, extension);
        }
        // A direction given by the spline itself is kept; only a missing one is derived from the
        // port.
        if (m_r.dirs[at] == NULL_TAG) {
            tag_t dir = DIRR_create_from_port_align(CONTEXT_ask_work_part(), SO_update_within_modeling, routed.port,
                                                    flipped);
            // The parts can differ only if port was replaced by its occurrence above, so a loaded
            // frame is present whenever the direction is extracted through it.
            if (PART_ask_part_of_object(port) != PART_ask_part_of_object(routed.port))
                dir = DIRR_create_extract(CONTEXT_ask_work_part(), SO_update_after_parent_body, dir, routed.frame);
            m_r.dirs[at] = dir;
        }
        return next;
    }

    int SegmentExtensions(int i, const Routed& routed) {
        double length = 0.0;
        Vector3 vector;
        bool flipped = false;
        int next = i;
        // A run ahead is preferred and its two points are skipped. Otherwise a run behind is
        // looked for, whose points are already in the route; at least three entries are required
        // because three are removed.
        if (Triple(i, 1, &length, &vector)) {
            next = i + 2;
        } else if (Triple(i, -1, &length, &vector) && m_r.points.size() >= 3) {
            // The two previous route points give way: the point takes the place
            // of the first of them.
            const tag_t point = m_r.points.back(), dir = m_r.dirs.back(), fwd = m_r.fwd.back();
            m_r.RemoveLast(3);
            m_r.Add(point, dir, fwd);
            flipped = true;
        } else {
            // The second test may have written a length and then failed on the number of route
            // points, so the length is cleared to keep it from becoming an extension.
            length = 0.0;
        }
        const std::size_t at = m_r.points.size() - 1;
        if (length > m_t) (flipped ? m_r.back[at] : m_r.fwd[at]) = Constant(length);
        if (m_r.dirs[at] == NULL_TAG) {
            // The flipped flag goes into the direction as well as into the choice of magnitude, so
            // the two must agree.
            tag_t dir = DIRR_create_from_segment_end(CONTEXT_ask_work_part(), SO_update_within_modeling, routed.segment,
                                                     routed.end, flipped);
            const tag_t seen = routed.frame != NULL_TAG && XFORM_assy_context_is_fully_loaded(routed.frame)
                                   ? XFORM_ask_occ_in_assembly(routed.frame, routed.segment)
                                   : routed.segment;
            if (PART_ask_part_of_object(seen) != PART_ask_part_of_object(m_r.points[at]))
                dir = DIRR_create_extract(CONTEXT_ask_work_part(), SO_update_after_parent_body, dir, routed.frame);
            m_r.dirs[at] = dir;
        }
        return next;
    }

    const BCURVE_GENERAL_data_s& m_g;
    double m_length;
    double m_t = 0.0;
    std::vector<Vector3> m_at;
    Route m_r;
};

tag_t ConvertGeneral(tag_t curve, double length, int* status) {
    BCURVE_GENERAL_data_s g;
    BCURVE_init_general(&g);
    // The record is a local variable; the pointer is there to call BCURVE_free_general on it when
    // the function is left, also by an exception.
    std::unique_ptr<BCURVE_GENERAL_data_s, GeneralFree> owner(&g);
    BCURVE_ask_general(curve, &g);
    // The directions and magnitudes made on the way go again when no spline
    // comes of them.
    tag_t made = NULL_TAG;
    // The lambda's result decides what happens to the objects made inside it: 1 reports failure, 0
    // keeps them. The tag leaves through made, which is therefore declared outside.
    const int code = Orvo::Core::RunUndoableCode([&] {
        made = FromGeneral(g, length).Convert(status);
        return made == NULL_TAG ? 1 : 0;
    });
    if (code != 0) *status = kStatusNoCurve;
    return made;
}

}  // namespace

// For a general spline, method and option have no effect: method and degree come from its
// definition, and the update option is fixed in Convert. The status is 0, kStatusUnlocked or
// kStatusNoCurve on return, the last one together with NULL_TAG.
tag_t BCURVE_create_fixed_length_from_crv(tag_t curve, int method, SO_update_option_t option, int* status) {
    *status = 0;
    const double length = curve != NULL_TAG ? CurveLength(curve) : -1.0;
    if (length < 0.0) {
        *status = kStatusNoCurve;
        return NULL_TAG;
    }
    // A general spline converts from its definition: its ports and segment
    // ends give the extensions.
    if (BCURVE_get_spline_method(curve) != -1) return ConvertGeneral(curve, length, status);
    // A curve that is no B-curve is taken as a temporary B-curve of its
    // evaluator, deleted at the end.
    tag_t spline = curve;
    if (!PX_is_bcurve_entity(curve)) {
        Orvo::Calc::CurveHandle handle(evcrvu(curve));
        int failed = 0;
        // A missing evaluator gives a null record, so both failures end in the same test below.
        std::unique_ptr<BCURVE_DATA, RecordFree> record(handle ? em0960(handle.get(), 1, &failed) : nullptr);
        if (!record || k0990c(record.get(), &spline) != 0) {
            *status = kStatusNoCurve;
            return NULL_TAG;
        }
    }
    // The ends are asked of the original curve, since a temporary spline is not the routing
    // segment.
    const std::vector<tag_t> segmentEnds = SegmentEndPoints(curve);
    tag_t made = method == kThroughPoints ? ThroughDefiningPoints(spline, segmentEnds, length, option, status)
                                          : NULL_TAG;
    if (made == NULL_TAG) made = ByPoles(spline, segmentEnds, length, option, status);
    if (made == NULL_TAG) *status = kStatusNoCurve;
    if (spline != curve) {
        // Deletion has to wait until both attempts are over, because each reads the spline. The
        // test above protects the caller's own curve.
        UPDATE_log_entity_to_delete(spline);
        UPDATE_do_delete_no_update();
    }
    return made;
}
