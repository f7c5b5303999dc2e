// The routing-driven definitions of points, directions and scalars, and their
// creators.
#include "legacy/routing_definitions.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bedrock/om_cast.h"
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "core/es_xform.h"
#include "core/undoable.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "frames/dirr.h"
#include "instances/occ.h"
#include "legacy/older_build_classes.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "piping/route_objects.h"
#include "points/point.h"
#include "scalars/scalar.h"
#include "timeline/cmcp.h"
#include "xforms/assy_context_xform.h"
#include "instances/assy_work_occ.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
namespace OM = Orvo::OM;

namespace {

// Cast to SO_evaluate_status_t by the evaluations that report a failure through their status
// instead of raising an error.
constexpr int kFail = 1;
constexpr int kLengthDimensionality = 1;
// Paste failures of the route-position and segment-end points: the base copy
// failed, or the routing object has no copy in the paste.
constexpr int kRoutePosCopyFailed = 674484, kSegmentEndCopyFailed = 674485;
constexpr int kRoutePosNotMapped = 674418, kSegmentEndNotMapped = 674453;
// Returned for both point classes when the routing object has no copy; the class-specific code
// above goes to the paste-failure register instead.
constexpr int kRoutingObjectNotCopied = 671254;
constexpr const char* kMaxStockDiameterName = "MAX_PATH_STOCK_DIA";

OM::Object* Live(tag_t tag) { return OM::TagIfLoaded(tag); }

// Serves the error messages. It names the class of the tag itself, so an occurrence shows its own
// class and not that of its prototype.
const char* ClassNameOf(tag_t tag) {
    const OM::Object* o = tag ? TAG_ask_pointer_of_tag(tag) : nullptr;
    return o ? OM_ask_class_name(o->GetClassId()) : "(no object)";
}

// The prototype of an occurrence, is exactly (or, with subclasses, at least) of
// the class; a stub fails.
bool IsRouteClass(tag_t tag, int classId, bool subclasses) {
    const OM::Object* o = Live(OCC_ask_prototype_of_occ(tag));
    // A class id of 0 belongs to a class that did not register, so nothing may match it. The
    // object test comes first because the last step reads its class id.
    if (!o || classId == 0) return false;
    return subclasses ? OM::IsSubClass(o->GetClassId(), classId) : o->GetClassId() == classId;
}

// Demands the exact class, so a subclass of the port class is refused. The callers go on to use
// the port without a test of their own and rely on ERROR_internal not coming back.
void RequirePort(tag_t port, const char* className) {
    if (!IsRouteClass(port, Orvo::ROUTE_portClassId, false))
        ERROR_internal(__FILE__, __LINE__, "%s %u is not of class %s", ClassNameOf(port), port, className);
}

// The unit vector, or false for one not longer than the length tolerance.
bool Unit(const double v[3], Vector3* unit) {
    double length = 0.0;
    return VEC3_unitize(v, EQ_ask_length_tolerance(), &length, unit->data()) == 1;
}

void RefuseRouting(const char* what) {
    ERROR_raise(__FILE__, __LINE__, LEGACY_ERR_ROUTING_FAILED, "Routing definition: %s", what);
}

// A segment end is stored as a short: an end no short holds would be stored as
// another end.
short SegmentEnd(int end) {
    // With a 16-bit short, 40000 exceeds 32767 and is refused here; the cast alone would turn it
    // into -25536. Negative ends down to -32768 pass, since only the range is tested.
    if (end < std::numeric_limits<short>::min() || end > std::numeric_limits<short>::max())
        RefuseRouting("a segment end no short holds");
    return static_cast<short>(end);
}

// Runs the creation as one undoable step: the hub makes the entity with the
// definition class, `set` fills the definition, and a failed first update takes
// everything back.
template <class Parms, class Hub, class Set>
tag_t Create(const char* what, Hub hub, SO_update_option_t option, Set set) {
    // Tested before the undoable step starts, so an unregistered class leaves nothing to take
    // back.
    if (Parms::ThisClassId == 0) RefuseRouting("the class did not register");
    return Orvo::Core::RunUndoable([&] {
        const tag_t entity = hub(Parms::ThisClassId);
        set(static_cast<Parms*>(SO_ask_parms(entity)));
        // The definition has to be filled before this call. With its parent tags still null, an
        // evaluation such as that of a port direction returns ok without computing anything, and
        // the first update would succeed on an empty definition.
        SO_update_called_from_create(entity, option);
        // An evaluation that returns kFail does not raise, so the status is read here and turned
        // into an error, which makes RunUndoable take the new entity back.
        if (SO_ask_last_update_status(entity) == SO_update_failed) {
            RDEBUG_REFUSAL(what, "the first update of %u failed", entity);
            RefuseRouting("the first update failed");
        }
        return entity;
    });
}

// Serves the creators of the route-offset point and the port extension scalar; the other creators
// pass their part on as given.
tag_t WorkPartIfNull(tag_t part) { return part != NULL_TAG ? part : CONTEXT_ask_work_part(); }

// Answers null instead of raising, so that POINT_is_route_offset can use it as a plain test. The
// order counts: the prototype must be loaded before it is asked whether it is an SO, and be an SO
// before its definition is fetched. The exact class match is what permits the cast.
Orvo::POINT_route_offset_parms* RouteOffset(tag_t point) {
    const tag_t prototype = OCC_ask_prototype_of_occ(point);
    if (!Live(prototype) || !SO_is_so(prototype)) return nullptr;
    Orvo::SO_parms* parms = SO_ask_parms(prototype);
    if (!parms || parms->GetClassId() != Orvo::POINT_route_offset_parms::ThisClassId) return nullptr;
    return static_cast<Orvo::POINT_route_offset_parms*>(parms);
}

Orvo::POINT_route_offset_parms* RequireRouteOffset(tag_t point) {
    Orvo::POINT_route_offset_parms* parms = RouteOffset(point);
    if (!parms) RefuseRouting("the point is no route-offset point");
    return parms;
}

// Two one-element arrays from the host's memory manager.
int DefiningData(tag_t parent, tag_t xform, tag_t** parents, tag_t** xforms) {
    *parents = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    *xforms = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    (*parents)[0] = parent;
    (*xforms)[0] = xform;
    // The number of entries in each array. It is 1 even when the parent or the frame is NULL_TAG,
    // so a caller has to expect null entries.
    return 1;
}

// Restores an attribute when the scope ends, however it ends.
class TagRestorer {
public:
    // The value to restore is handed in by the caller, who has to read it before changing the
    // attribute; the constructor does not read it itself.
    TagRestorer(OM::Object* object, const OM::AttributeId& att, tag_t value)
        : m_object(object), m_att(att), m_value(value) {}
    ~TagRestorer() { OM_set_tag(m_object, m_att, m_value); }
    // A copy would write the attribute a second time when it went out of scope, possibly over a
    // later change.
    TagRestorer(const TagRestorer&) = delete;
    TagRestorer& operator=(const TagRestorer&) = delete;

private:
    OM::Object* m_object;
    // Held by reference, so the id has to outlive the restorer; CopyRouted passes on the static
    // ids of the two point classes.
    const OM::AttributeId& m_att;
    tag_t m_value;
};

// The copy of a point whose routing object is `route` (attribute `att`): a
// routing object of another part is kept as it is (cleared during the base
// copy, restored after it); one of the same part must have a copy in the paste.
template <class Parms>
int CopyRouted(Parms* self, const OM::AttributeId& att, tag_t source, Orvo::CMCP_closure* closure, tag_t target,
               int baseFailed, int notMapped) {
    const tag_t route = OM_ask_tag(self, att);
    // A null route counts as the same part, so it is neither cleared nor looked up and reaches the
    // copy as null.
    const bool otherPart = route != NULL_TAG && PART_ask_part_of_object(route) != PART_ask_part_of_object(source);
    int result = 0;
    {
        // The inner scope ends right after the base copy, so the source has its route back before
        // the result is examined, also when the copy raises an error.
        TagRestorer restore(self, att, route);
        if (otherPart) OM_set_tag(self, att, NULL_TAG);
        // The qualified name bypasses virtual dispatch. A plain self->copy would reach the
        // override that called CopyRouted and recurse without end.
        result = self->Orvo::POINT_extract_parms::copy(source, closure, target);
    }
    if (result != 0) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, baseFailed);
        return result;
    }
    // Three cases: a route of another part keeps its tag, a null route stays null, and a route of
    // the same part is replaced by its copy from the closure's map.
    tag_t copied = route;
    if (!otherPart && route != NULL_TAG) {
        copied = OM_lookup_in_tag_map(closure ? CMCP_ask_copy_map(closure) : nullptr, route);
        if (copied == NULL_TAG) {
            // Two codes are in play: the paste register gets the code of the point class, the
            // caller gets the common one.
            CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, notMapped);
            return kRoutingObjectNotCopied;
        }
    }
    Orvo::SO_parms* copy = SO_ask_parms(target);
    // Written to the target after the base copy, since for a route of another part that copy saw a
    // null attribute. The class test makes sure that the target's definition has this attribute.
    if (copy && copy->GetClassId() == self->GetClassId()) OM_set_tag(copy, att, copied);
    return 0;
}

Point3 Coordinates(const double c[3]) { return {c[0], c[1], c[2]}; }

}  // namespace

namespace Orvo {

// ---- Directions ----

SO_evaluate_status_t DIRR_from_port_align_parms::evaluate_dirr_parms(SO_update_mode_t, const Math::Point3* old_point,
                                                                     const Math::Vector3* old_direction,
                                                                     Math::Point3* new_point,
                                                                     Math::Vector3* new_direction) {
    // The outputs start from the old values, so a return without a port, or a failure further
    // down, leaves the direction as it was. A null old pointer leaves its output untouched.
    if (old_point) *new_point = *old_point;
    if (old_direction) *new_direction = *old_direction;
    const tag_t p = OM_ask_tag(this, portAttId);
    if (p == NULL_TAG) return SO_evaluate_ok;
    RequirePort(p, "Route_port_c");
    double align[3] = {0.0, 0.0, 0.0}, position[3] = {0.0, 0.0, 0.0};
    Vector3 unit;
    // The reads return 0 on success and the chain stops at the first failure. Unit comes last
    // because it needs the vector read first, and it refuses a vector no longer than the length
    // tolerance.
    if (ES_ROUTE_ask_port_align_vector(p, align) != 0 || ES_ROUTE_ask_port_position(p, position) != 0 ||
        !Unit(align, &unit)) {
        RDEBUG_REFUSAL("port-alignment direction", "port %u gives no alignment", p);
        return static_cast<SO_evaluate_status_t>(kFail);
    }
    *new_point = Coordinates(position);
    *new_direction = OM_ask_logical(this, flipAttId) ? -1.0 * unit : unit;
    return SO_evaluate_ok;
}

SO_evaluate_status_t DIRR_from_port_rotate_parms::evaluate_dirr_parms(SO_update_mode_t, const Math::Point3* old_point,
                                                                      const Math::Vector3* old_direction,
                                                                      Math::Point3* new_point,
                                                                      Math::Vector3* new_direction) {
    if (old_point) *new_point = *old_point;
    if (old_direction) *new_direction = *old_direction;
    const tag_t p = OM_ask_tag(this, portAttId);
    if (p == NULL_TAG) return SO_evaluate_ok;
    RequirePort(p, "Route_port_c");
    bool hasRotation = false;
    double position[3] = {0.0, 0.0, 0.0};
    // The rotation flag decides the source of the direction: the port's rotation vector if it has
    // one, else the direction of the last evaluation, else one derived from the alignment vector.
    if (ES_ROUTE_ask_port_rotate_flag(p, &hasRotation) != 0 || ES_ROUTE_ask_port_position(p, position) != 0) {
        RDEBUG_REFUSAL("port-rotation direction", "port %u cannot be read", p);
        return static_cast<SO_evaluate_status_t>(kFail);
    }
    const double t = EQ_ask_length_tolerance();
    Vector3 direction;
    bool fromPort = true;
    if (hasRotation) {
        double rotate[3] = {0.0, 0.0, 0.0};
        if (ES_ROUTE_ask_port_rotate_vector(p, rotate) != 0 || !Unit(rotate, &direction)) {
            RDEBUG_REFUSAL("port-rotation direction", "port %u gives no rotation vector", p);
            return static_cast<SO_evaluate_status_t>(kFail);
        }
    } else if (old_direction && Math::Dot(*old_direction, *old_direction) > t * t) {
        // A kept direction already carries the flip of the evaluation that made
        // it: it stays as it is.
        direction = *old_direction;
        // Keeps the flip from being applied again. With flip set, a kept direction would otherwise
        // change sign at each evaluation: d, -d, d and so on.
        fromPort = false;
    } else {
        double a[3] = {0.0, 0.0, 0.0};
        if (ES_ROUTE_ask_port_align_vector(p, a) != 0) return static_cast<SO_evaluate_status_t>(kFail);
        // Gives a direction square to the alignment. For A = (1, 0, 0) it is (0, 1, 0).
        double derived[3] = {-a[1], a[0], 0.0};  // Z x A
        // An alignment along Z makes the first product vanish, so X is used instead: A = (0, 0, 1)
        // gives (0, 0, 0) above and (0, -1, 0) here. Squared length is compared with squared
        // tolerance, which saves a root.
        if (Math::Dot(derived, derived) <= t * t) {
            derived[0] = 0.0;  // X x A
            derived[1] = -a[2];
            derived[2] = a[1];
        }
        // An alignment of zero length makes both products vanish and ends here as a failure, not
        // as a direction of zero length.
        if (!Unit(derived, &direction)) {
            RDEBUG_REFUSAL("port-rotation direction", "port %u has no alignment to derive from", p);
            return static_cast<SO_evaluate_status_t>(kFail);
        }
    }
    *new_point = Coordinates(position);
    *new_direction = fromPort && OM_ask_logical(this, flipAttId) ? -1.0 * direction : direction;
    return SO_evaluate_ok;
}

SO_evaluate_status_t DIRR_from_segment_end_parms::evaluate_dirr_parms(SO_update_mode_t, const Math::Point3* old_point,
                                                                      const Math::Vector3* old_direction,
                                                                      Math::Point3* new_point,
                                                                      Math::Vector3* new_direction) {
    if (old_point) *new_point = *old_point;
    if (old_direction) *new_direction = *old_direction;
    const tag_t s = ask_segment();
    if (s == NULL_TAG) return SO_evaluate_ok;
    if (!ROUTE_is_segment_p(OCC_ask_prototype_of_occ(s)))
        ERROR_internal(__FILE__, __LINE__, "%s %u is not of class ROUTE_segment_c", ClassNameOf(s), s);
    double a = 0.0, b = 0.0, point[3] = {0.0, 0.0, 0.0}, direction[3] = {0.0, 0.0, 0.0};
    Vector3 unit;
    // The segment is read through its prototype, while messages name the stored tag. The values a
    // and b are required by the call and not used; the direction must still pass Unit before
    // either output is written.
    if (ROUTE_ask_segment_end_props(OCC_ask_prototype_of_occ(s), ask_seg_end(), &a, &b, point, direction) != 0 ||
        !Unit(direction, &unit)) {
        RDEBUG_REFUSAL("segment-end direction", "segment %u gives no direction at end %d", s, ask_seg_end());
        return static_cast<SO_evaluate_status_t>(kFail);
    }
    *new_point = Coordinates(point);
    *new_direction = OM_ask_logical(this, flipAttId) ? -1.0 * unit : unit;
    return SO_evaluate_ok;
}

tag_t DIRR_from_segment_end_parms::ask_segment() const { return OM_ask_tag(this, segmentAttId); }
void DIRR_from_segment_end_parms::set_segment(tag_t value) { OM_set_tag(this, segmentAttId, value); }
int DIRR_from_segment_end_parms::ask_seg_end() const { return OM_ask_short(this, endAttId); }
// SegmentEnd raises for an end outside the range of a short, so the attribute keeps its former
// value in that case.
void DIRR_from_segment_end_parms::set_seg_end(int value) { OM_set_short(this, endAttId, SegmentEnd(value)); }

// ---- Points ----

SO_evaluate_status_t POINT_at_route_pos_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3& current,
                                                                    Math::Point3* position) {
    *position = current;
    const tag_t r = ask_route_object();
    // A missing or unloaded route position is no failure: the point stays at its current place.
    // The class check comes after this test, because IsRouteClass also answers false for an
    // unloaded object and would turn that case into an error.
    if (!Live(OCC_ask_prototype_of_occ(r))) return SO_evaluate_ok;
    // Subclasses of the route position are accepted here, unlike the port checks, which demand the
    // exact class.
    if (!IsRouteClass(r, ROUTE_positionClassId, true))
        ERROR_internal(__FILE__, __LINE__, "%s %u is not of class ROUTE_position_c", ClassNameOf(r), r);
    double p[3] = {0.0, 0.0, 0.0};
    if (ES_ROUTE_ask_rte_position(OCC_ask_prototype_of_occ(r), p) != 0) {
        RDEBUG_REFUSAL("route-position point", "route position %u cannot be read", r);
        return static_cast<SO_evaluate_status_t>(kFail);
    }
    const tag_t frame = GetXform();
    if (frame != NULL_TAG) {
        const MTX4_s m = XFORM_ask_xform(frame);
        // The matrix is read row by row, four values each, so the last row gives the homogeneous
        // weight that the mapped coordinates are divided by.
        double w = m.m[12] * p[0] + m.m[13] * p[1] + m.m[14] * p[2] + m.m[15];
        // A weight near zero is pushed out to the minimum with its sign kept, so the division
        // stays finite; a weight of exactly 0 counts as positive.
        if (w >= 0.0 && w < ROUTE_MIN_HOMOGENEOUS_WEIGHT) w = ROUTE_MIN_HOMOGENEOUS_WEIGHT;
        if (w < 0.0 && w > -ROUTE_MIN_HOMOGENEOUS_WEIGHT) w = -ROUTE_MIN_HOMOGENEOUS_WEIGHT;
        double mapped[3];
        // With an identity matrix except m[3] = 10, the point (1, 2, 3) has weight 1 and maps to
        // (11, 2, 3).
        for (int r4 = 0; r4 < 3; ++r4)
            mapped[r4] = (m.m[4 * r4] * p[0] + m.m[4 * r4 + 1] * p[1] + m.m[4 * r4 + 2] * p[2] + m.m[4 * r4 + 3]) / w;
        *position = Coordinates(mapped);
    } else {
        *position = Coordinates(p);
    }
    return SO_evaluate_ok;
}

int POINT_at_route_pos_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    return CopyRouted(this, routeAttId, source, closure, target, kRoutePosCopyFailed, kRoutePosNotMapped);
}

// Reports the route object as stored, without resolving an occurrence, together with the frame
// that the evaluation applies.
int POINT_at_route_pos_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    return DefiningData(ask_route_object(), GetXform(), parents, xforms);
}

tag_t POINT_at_route_pos_parms::ask_route_object() const { return OM_ask_tag(this, routeAttId); }
void POINT_at_route_pos_parms::set_route_object(tag_t value) { OM_set_tag(this, routeAttId, value); }

SO_evaluate_status_t POINT_at_segment_end_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3& current,
                                                                      Math::Point3* position) {
    *position = current;
    const tag_t s = ask_segment();
    if (s == NULL_TAG) return SO_evaluate_ok;
    const tag_t prototype = OCC_ask_prototype_of_occ(s);
    if (!ROUTE_is_segment_p(prototype))
        ERROR_internal(__FILE__, __LINE__, "%s %u is not of class ROUTE_segment_c or ROUTE_segment_parms_c",
                       ClassNameOf(s), s);
    double a = 0.0, b = 0.0, point[3] = {0.0, 0.0, 0.0}, direction[3] = {0.0, 0.0, 0.0};
    // Position and direction come from one call; the point uses the position alone, so a segment
    // without a usable direction is no failure here.
    if (ROUTE_ask_segment_end_props(prototype, OM_ask_short(this, endAttId), &a, &b, point, direction) != 0) {
        RDEBUG_REFUSAL("segment-end point", "segment %u cannot be read", s);
        return static_cast<SO_evaluate_status_t>(kFail);
    }
    *position = Coordinates(point);
    return SO_evaluate_ok;
}

int POINT_at_segment_end_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    return CopyRouted(this, segmentAttId, source, closure, target, kSegmentEndCopyFailed, kSegmentEndNotMapped);
}

tag_t POINT_at_segment_end_parms::ask_segment() const { return OM_ask_tag(this, segmentAttId); }
void POINT_at_segment_end_parms::set_segment(tag_t value) { OM_set_tag(this, segmentAttId, value); }

SO_evaluate_status_t POINT_on_port_align_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3& current,
                                                                     Math::Point3* position) {
    *position = current;
    const tag_t p = ask_route_object();
    if (p == NULL_TAG) return SO_evaluate_ok;
    // The stored object is tested at each evaluation, not only at creation.
    RequirePort(p, "ROUTE_port_c");
    const tag_t d = ask_distance();
    // Without a distance scalar the point lies at the port's engaged position itself.
    const double distance = d != NULL_TAG ? SCALAR_ask_double(d) : 0.0;
    double engaged[3] = {0.0, 0.0, 0.0}, align[3] = {0.0, 0.0, 0.0};
    // The alignment vector is used as read, not passed through Unit. An engaged position (1, 0,
    // 0), alignment (0, 0, 1) and distance 5 give (1, 0, 5).
    if (ROUTE_ask_port_engaged_position(p, engaged) != 0 || ES_ROUTE_ask_port_align_vector(p, align) != 0) {
        RDEBUG_REFUSAL("point on a port's alignment", "port %u cannot be read", p);
        return static_cast<SO_evaluate_status_t>(kFail);
    }
    *position = Coordinates(engaged) + distance * Vector3{align[0], align[1], align[2]};
    return SO_evaluate_ok;
}

bool POINT_on_port_align_parms::can_so_update(OM::Set* const blocking, OM::Set* const pending) {
    // The extract base asks its source for entity states a port has not.
    if (SO_is_so(GetPoint())) return POINT_extract_parms::can_so_update(blocking, pending);
    // Skips the extract base and goes straight to its ancestor; the blocking and pending sets are
    // handed on unchanged.
    return POINT_parms::can_so_update(blocking, pending);
}

// The port lives in the point slot of the extract base, so ask_route_object and GetPoint give the
// same tag.
tag_t POINT_on_port_align_parms::ask_route_object() const { return GetPoint(); }
void POINT_on_port_align_parms::set_route_object(tag_t value) { SetPoint(value); }
tag_t POINT_on_port_align_parms::ask_distance() const { return OM_ask_tag(this, distanceAttId); }
void POINT_on_port_align_parms::set_distance(tag_t value) { OM_set_tag(this, distanceAttId, value); }

SO_evaluate_status_t POINT_route_offset_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3& current,
                                                                    Math::Point3* position) {
    *position = current;
    const tag_t origin = ask_origin(), vector = ask_vector();
    // Without both parents the point stays where it is.
    if (!Live(origin) || !Live(vector)) return SO_evaluate_ok;
    double o[3] = {0.0, 0.0, 0.0};
    ES_ask_coordinates_of_point(origin, o);
    const Vector3 d = DIRR_ask_direction(vector);
    const tag_t point = AskOwnerTag();
    const char* text = OM_ask_string(this, offset_exp_stringAttId);
    double c = 0.0;
    // The stored stock diameter goes in beside the text as an input of the offset. A null string
    // is evaluated as an empty one, and a failure returns before the referenced expressions are
    // touched.
    if (ROUTE_evaluate_offset_string(point, text ? text : "", ask_max_path_stock_dia_val(), &c) != 0) {
        RDEBUG_REFUSAL("route-offset point", "the offset \"%s\" does not evaluate", text ? text : "");
        return static_cast<SO_evaluate_status_t>(kFail);
    }
    const Point3 moved = Coordinates(o) + c * d;
    // Runs after the string has evaluated, so a string that fails leaves the stored references as
    // they were. For origin (0, 0, 10), direction (1, 0, 0) and offset 2.5 the point computed
    // above is (2.5, 0, 10).
    sync_referenced_exp_vars();
    const Vector3 step = moved - current;
    // Compares the squared step with a limit that is itself squared. Ports are logged when the
    // point has in effect not moved; a real move skips this block.
    if (Math::Dot(step, step) <= ROUTE_OFFSET_UNCHANGED_SQUARED) {
        const tag_t part = PART_ask_part_of_object(point);
        // Of the children, those logged are ports that belong to another part than the point and
        // are not stock ports.
        for (tag_t child : SO_ask_children(point, 3))
            if (RM_ask_entity_type(child) == ROUTE_PORT_ENTITY_TYPE && PART_ask_part_of_object(child) != part &&
                !ROUTE_is_port_stock_port(child))
                ROUTE_log_post_upd(child);
    }
    *position = moved;
    return SO_evaluate_ok;
}

tag_t POINT_route_offset_parms::ask_origin() const { return OM_ask_tag(this, originAttId); }
void POINT_route_offset_parms::set_origin(tag_t value) { OM_set_tag(this, originAttId, value); }
tag_t POINT_route_offset_parms::ask_vector() const { return OM_ask_tag(this, vectorAttId); }
void POINT_route_offset_parms::set_vector(tag_t value) { OM_set_tag(this, vectorAttId, value); }

// Hands out a copy made by the host's memory manager, not the stored string, so it stays valid
// when the attribute changes. Null means that no string is stored.
char* POINT_route_offset_parms::ask_offset_exp_string() const {
    const char* text = OM_ask_string(this, offset_exp_stringAttId);
    return text ? SM_string_copy(text) : nullptr;
}

void POINT_route_offset_parms::set_offset_exp_string(const char* text) {
    OM_set_string(this, offset_exp_stringAttId, text ? text : "");
}

double POINT_route_offset_parms::ask_max_path_stock_dia_val() const {
    return OM_ask_double(this, max_path_stock_dia_valAttId);
}

void POINT_route_offset_parms::set_max_path_stock_dia_val(double value) {
    OM_set_double(this, max_path_stock_dia_valAttId, value);
}

bool POINT_route_offset_parms::is_max_stock_dia_referenced() const {
    // A plain, case-sensitive text search on the stored string; the expression is not parsed, and
    // a missing string gives false.
    const char* text = OM_ask_string(this, offset_exp_stringAttId);
    return text && std::strstr(text, kMaxStockDiameterName) != nullptr;
}

void POINT_route_offset_parms::sync_referenced_exp_vars() {
    const tag_t part = PART_ask_part_of_object(AskOwnerTag());
    const char* text = OM_ask_string(this, offset_exp_stringAttId);
    std::vector<tag_t> tags;
    try {
        for (const std::string& name : EXP_ask_vars_of_exp_str(part, text ? text : ""))
            tags.push_back(EXP_ask_exp_tag_of_var(part, name.c_str()));
    } catch (const Error::Severe&) {
        // A string whose variables cannot be resolved leaves an empty list, also dropping tags
        // collected before the error, so the point refers to no expressions instead of a part of
        // them.
        tags.clear();
    }
    // Written through the object manager (undone with the update), and only
    // when different, so that an unchanged string changes nothing.
    bool same = OM_ask_array_length(this, referenced_exp_varsAttId) == static_cast<int>(tags.size());
    // The loop starts only if the lengths agree, so each index exists in the stored array, and it
    // stops at the first difference. The order of the tags counts as well.
    for (std::size_t i = 0; same && i < tags.size(); ++i)
        same = OM_ask_tag_elem(this, referenced_exp_varsAttId, static_cast<int>(i)) == tags[i];
    if (same) return;
    // The length is set before the elements are written. A stored list of two tags that shrinks to
    // one is cut to length 1 and then filled.
    OM_set_array_length(this, referenced_exp_varsAttId, static_cast<int>(tags.size()));
    for (std::size_t i = 0; i < tags.size(); ++i)
        OM_set_tag_elem(this, referenced_exp_varsAttId, static_cast<int>(i), tags[i]);
}

// The three points built on the extract base go past it here and use the answer of POINT_parms.
bool POINT_at_segment_end_parms::ask_prune_update(int reason) const { return POINT_parms::ask_prune_update(reason); }
bool POINT_at_route_pos_parms::ask_prune_update(int reason) const { return POINT_parms::ask_prune_update(reason); }
bool POINT_on_port_align_parms::ask_prune_update(int reason) const { return POINT_parms::ask_prune_update(reason); }

// ---- The port extension scalar ----

SO_evaluate_status_t SCALAR_port_extension_parms::evaluate_scalar_parms(SO_update_mode_t, double value,
                                                                        double* result) {
    *result = value;
    tag_t frame = NULL_TAG;
    const tag_t stored = OM_ask_tag(this, portAttId);
    frame = OM_ask_tag(this, xformAttId);
    // Tested before the port, so a frame that is not fully loaded fails the evaluation even when
    // no port is stored.
    if (frame != NULL_TAG && !XFORM_assy_context_is_fully_loaded(frame))
        return static_cast<SO_evaluate_status_t>(kFail);
    if (stored == NULL_TAG) return SO_evaluate_ok;
    // With a frame, the stored port is turned back into its occurrence in the assembly, the
    // reverse of set_port; the lengths are then read from the prototype.
    const tag_t port = frame != NULL_TAG ? XFORM_ask_occ_in_assembly(frame, stored) : stored;
    const tag_t prototype = OCC_ask_prototype_of_occ(port);
    if (!IsRouteClass(prototype, ROUTE_portClassId, false))
        ERROR_internal(__FILE__, __LINE__, "%s %u is not of class ROUTE_port_c", ClassNameOf(port), port);
    double length = 0.0;
    const int failed = OM_ask_logical(this, back_extensionAttId) ? ROUTE_ask_port_back_extension(prototype, &length)
                                                                 : ROUTE_ask_port_extension_length(prototype, &length);
    // A length that is infinite or not a number is treated like a failed read, so it does not
    // become the value of the scalar.
    if (failed != 0 || !std::isfinite(length)) {
        RDEBUG_REFUSAL("port extension scalar", "port %u gives no extension", port);
        return static_cast<SO_evaluate_status_t>(kFail);
    }
    *result = length;
    return SO_evaluate_ok;
}

int SCALAR_port_extension_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    return DefiningData(OM_ask_tag(this, portAttId), OM_ask_tag(this, xformAttId), parents, xforms);
}

int SCALAR_port_extension_parms::copy(tag_t, CMCP_closure*, tag_t) { return 0; }

tag_t SCALAR_port_extension_parms::ask_port(tag_t* frame) const {
    const tag_t xform = OM_ask_tag(this, xformAttId);
    if (frame) *frame = xform;
    const tag_t stored = OM_ask_tag(this, portAttId);
    if (xform == NULL_TAG) return stored;
    // Null here can mean a frame that is not fully loaded and not just a missing port; the frame
    // itself has already been handed out above, so a caller can tell the cases apart.
    return XFORM_assy_context_is_fully_loaded(xform) ? XFORM_ask_occ_in_assembly(xform, stored) : NULL_TAG;
}

// An occurrence is split into two stored parts, its prototype and the frame that leads back to it,
// and ask_port joins them again. Any other tag is stored as it is with the frame given.
void SCALAR_port_extension_parms::set_port(tag_t p, tag_t frame) {
    tag_t stored = p;
    if (OCC_is_occurrence(p)) {
        stored = OCC_ask_prototype_of_occ(p);
        const tag_t work = CONTEXT_ask_work_occ();
        const tag_t inWork = ASSY_get_occ_in_work_occ(OCC_ask_part_occurrence(p));
        // A frame is made just when the caller gave none, the port has an occurrence in the work
        // occurrence's context, and that is not the work occurrence itself. A frame handed in is
        // kept.
        if (frame == NULL_TAG && inWork != NULL_TAG && work != inWork)
            frame = XFORM_assy_context_parms_create(work, inWork, SO_update_after_parent_body);
    }
    OM_set_tag(this, portAttId, stored);
    OM_set_tag(this, xformAttId, frame);
}

}  // namespace Orvo

// ---- Creators ----

tag_t DIRR_create_from_port_align(tag_t part, SO_update_option_t option, tag_t port, bool flip) {
    using P = Orvo::DIRR_from_port_align_parms;
    return Create<P>(
        "DIRR_create_from_port_align", [&](int id) { return DIRR__create(part, id); }, option,
        [&](P* d) {
            // The port's class is not checked here; the first update runs the evaluation, where
            // RequirePort does it within the undoable step.
            OM_set_tag(d, P::portAttId, port);
            OM_set_logical(d, P::flipAttId, flip);
        });
}

tag_t DIRR_create_from_port_rotate(tag_t part, SO_update_option_t option, tag_t port, bool flip) {
    using P = Orvo::DIRR_from_port_rotate_parms;
    return Create<P>(
        "DIRR_create_from_port_rotate", [&](int id) { return DIRR__create(part, id); }, option,
        [&](P* d) {
            OM_set_tag(d, P::portAttId, port);
            OM_set_logical(d, P::flipAttId, flip);
        });
}

tag_t DIRR_create_from_segment_end(tag_t part, SO_update_option_t option, tag_t segment, int end, bool flip) {
    using P = Orvo::DIRR_from_segment_end_parms;
    // Called for its check alone: an end that no short holds is refused before an entity is
    // created. set_seg_end converts the value again later.
    SegmentEnd(end);
    return Create<P>(
        "DIRR_create_from_segment_end", [&](int id) { return DIRR__create(part, id); }, option,
        [&](P* d) {
            d->set_segment(segment);
            d->set_seg_end(end);
            OM_set_logical(d, P::flipAttId, flip);
        });
}

tag_t POINT_create_at_route_pos(tag_t part, SO_update_option_t option, tag_t route, tag_t xform) {
    using P = Orvo::POINT_at_route_pos_parms;
    return Create<P>(
        "POINT_create_at_route_pos", [&](int id) { return POINT__create(part, id); }, option,
        [&](P* d) {
            d->set_route_object(route);
            // The frame goes into the base's slot, from which the evaluation fetches it with
            // GetXform; NULL_TAG leaves the route position unmapped.
            d->SetXform(xform);
        });
}

tag_t POINT_create_at_segment_end(tag_t part, SO_update_option_t option, tag_t segment, int end) {
    using P = Orvo::POINT_at_segment_end_parms;
    // Converted ahead of Create, so a refused end costs no undoable step and the lambda writes a
    // value already in range.
    const short stored = SegmentEnd(end);
    return Create<P>(
        "POINT_create_at_segment_end", [&](int id) { return POINT__create(part, id); }, option,
        [&](P* d) {
            d->set_segment(segment);
            OM_set_short(d, P::endAttId, stored);
        });
}

tag_t POINT_create_on_port_align(tag_t part, SO_update_option_t option, tag_t port, tag_t distance) {
    using P = Orvo::POINT_on_port_align_parms;
    // The port is checked before creation and then stored as its prototype, so the point lies at
    // the prototype's position even if an occurrence was given.
    RequirePort(port, "ROUTE_port_c");
    const tag_t prototype = OCC_ask_prototype_of_occ(port);
    return Create<P>(
        "POINT_create_on_port_align", [&](int id) { return POINT__create(part, id); }, option,
        [&](P* d) {
            d->set_route_object(prototype);
            d->set_distance(distance);
        });
}

tag_t POINT_create_route_offset(tag_t part, SO_update_option_t option, tag_t origin, tag_t vector, const char* text) {
    using P = Orvo::POINT_route_offset_parms;
    const tag_t in = WorkPartIfNull(part);
    return Create<P>(
        "POINT_create_route_offset", [&](int id) { return POINT__create(in, id); }, option,
        [&](P* d) {
            d->set_origin(origin);
            d->set_vector(vector);
            d->set_offset_exp_string(text);
        });
}

tag_t SCALAR_create_port_extension(tag_t part, tag_t port, tag_t frame, bool back_extension) {
    using P = Orvo::SCALAR_port_extension_parms;
    // A missing port gives back NULL_TAG without an error and without an entity, unlike the
    // failures inside Create, which raise.
    if (port == NULL_TAG) return NULL_TAG;
    const tag_t in = WorkPartIfNull(part);
    return Create<P>(
        "SCALAR_create_port_extension",
        [&](int id) {
            // The dimensionality is set inside the hub, so it belongs to the undoable step and is
            // in place before the definition is filled and first evaluated.
            const tag_t scalar = SCALAR__create(in, id);
            SCALAR__set_dimensionality(scalar, kLengthDimensionality);
            return scalar;
        },
        SO_update_within_modeling,
        [&](P* d) {
            // May create a frame as well, when the port is an occurrence and the frame is
            // NULL_TAG, so that frame is made within the same undoable step.
            d->set_port(port, frame);
            OM_set_logical(d, P::back_extensionAttId, back_extension);
        });
}

// ---- The route-offset point's exports ----

bool POINT_is_route_offset(tag_t point) { return RouteOffset(point) != nullptr; }

// An output that is not wanted may be null. The text is a copy from the host's memory manager, or
// null if no string is stored.
void POINT_route_offset_ask_data(tag_t point, tag_t* origin, tag_t* vector, char** text) {
    const Orvo::POINT_route_offset_parms* parms = RequireRouteOffset(point);
    if (origin) *origin = parms->ask_origin();
    if (vector) *vector = parms->ask_vector();
    if (text) *text = parms->ask_offset_exp_string();
}

void POINT_route_offset_set_data(tag_t point, tag_t origin, tag_t vector, const char* text) {
    Orvo::POINT_route_offset_parms* parms = RequireRouteOffset(point);
    parms->set_origin(origin);
    parms->set_vector(vector);
    parms->set_offset_exp_string(text);
    // The definition was taken from the prototype, so the prototype is what has to be logged. The
    // new position comes with the next update, not from this call.
    UPDATE_log_entity_to_update(OCC_ask_prototype_of_occ(point));
}

void POINT_route_offset_ask_max_path_stock_dia_val(tag_t point, double* value) {
    *value = RequireRouteOffset(point)->ask_max_path_stock_dia_val();
}

void POINT_route_offset_set_max_path_stock_dia_val(tag_t point, double value) {
    Orvo::POINT_route_offset_parms* parms = RequireRouteOffset(point);
    // Refused before the write, so the stored diameter and the update log stay as they were.
    if (!std::isfinite(value)) RefuseRouting("a maximum stock diameter that is not finite");
    parms->set_max_path_stock_dia_val(value);
    UPDATE_log_entity_to_update(OCC_ask_prototype_of_occ(point));
}

bool POINT_route_offset_is_max_stock_dia_referenced(tag_t point) {
    return RequireRouteOffset(point)->is_max_stock_dia_referenced();
}
