// Route positions, ports and segments (schema Orvo::PIPING), and the queries the
// older build's definitions make of them.
#include "piping/route_objects.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "bedrock/error.h"
#include "docu/exp.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "docu/update.h"

using Orvo::ROUTE_port;
using Orvo::ROUTE_position;
using Orvo::ROUTE_segment;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;

namespace Orvo {
// Registers three persistent classes for route positions, ports and segments, then creates, edits
// and queries objects of them by tag. Creation and edits check their input first, raise an error
// on bad data and write through the OM setters by attribute id. Queries resolve the tag with Find,
// read the members directly and report failure by return value instead of raising. Lookups by
// curve or end object keep no index: they walk the root object group of the object's part, which
// is where NewObject puts what it creates. The offset evaluator and the post-update log stand
// apart and use no route object's data.
int ROUTE_positionClassId = 0;
int ROUTE_portClassId = 0;
int ROUTE_segmentClassId = 0;
// ThisClassId is a reference to the plain integer, so template code such as Find sees the value
// the integer holds at the time of the call. The registrants below are handed the address of the
// same integer.
int& ROUTE_position::ThisClassId = ROUTE_positionClassId;
int& ROUTE_port::ThisClassId = ROUTE_portClassId;
int& ROUTE_segment::ThisClassId = ROUTE_segmentClassId;
OM::AttributeId ROUTE_position::positionAttId;
OM::AttributeId ROUTE_port::alignAttId, ROUTE_port::rotateAttId, ROUTE_port::has_rotateAttId, ROUTE_port::engagedAttId,
    ROUTE_port::extensionAttId, ROUTE_port::back_extensionAttId, ROUTE_port::stockAttId, ROUTE_port::fixtureAttId;
OM::AttributeId ROUTE_segment::endsAttId, ROUTE_segment::curveAttId, ROUTE_segment::end_objectsAttId,
    ROUTE_segment::end_kindsAttId, ROUTE_segment::end_derivedAttId;
}  // namespace Orvo

namespace {

using Orvo::ROUTE_portClassId;
using Orvo::ROUTE_positionClassId;
using Orvo::ROUTE_segmentClassId;

const char* const kSchemaNames[] = {"Orvo::PIPING"};

// Within this source file dynamic initialisation runs in order of definition, so an attribute
// table has to stay above the registrant that takes it.
OM::ClassAttributeStruct g_positionAtts[] = {
    AttributeEntry(&ROUTE_positionClassId, &ROUTE_position::positionAttId, "position", 101,
                   OM_FIELD_OFFSET(ROUTE_position, m_position), OM::kTypeDouble, 0, 3),
};
// The attribute count is a literal 1 here, while the other two registrants compute it from their
// tables. A second entry in g_positionAtts needs this number changed too.
OM::ClassRegistrant g_position("Orvo::ROUTE_position", 0, nullptr, &ROUTE_positionClassId, 100, 0, 1, g_positionAtts,
                               "Orvo::OM::TaggedObject", "Orvo::PIPING", 1, kSchemaNames, 1,
                               ClassAccess::Create<ROUTE_position>, ClassAccess::Size<ROUTE_position>, nullptr,
                               nullptr);

// The table holds just what a port adds. The position comes from the parent class named in the
// registrant, which is why WritePort sets it through ROUTE_position::positionAttId.
OM::ClassAttributeStruct g_portAtts[] = {
    AttributeEntry(&ROUTE_portClassId, &ROUTE_port::alignAttId, "align", 201, OM_FIELD_OFFSET(ROUTE_port, m_align),
                   OM::kTypeDouble, 0, 3),
    AttributeEntry(&ROUTE_portClassId, &ROUTE_port::rotateAttId, "rotate", 202, OM_FIELD_OFFSET(ROUTE_port, m_rotate),
                   OM::kTypeDouble, 0, 3),
    AttributeEntry(&ROUTE_portClassId, &ROUTE_port::has_rotateAttId, "has_rotate", 203,
                   OM_FIELD_OFFSET(ROUTE_port, m_hasRotate), OM::kTypeLogical),
    AttributeEntry(&ROUTE_portClassId, &ROUTE_port::engagedAttId, "engaged", 204,
                   OM_FIELD_OFFSET(ROUTE_port, m_engaged), OM::kTypeDouble, 0, 3),
    AttributeEntry(&ROUTE_portClassId, &ROUTE_port::extensionAttId, "extension", 205,
                   OM_FIELD_OFFSET(ROUTE_port, m_extension), OM::kTypeDouble),
    AttributeEntry(&ROUTE_portClassId, &ROUTE_port::back_extensionAttId, "back_extension", 206,
                   OM_FIELD_OFFSET(ROUTE_port, m_backExtension), OM::kTypeDouble),
    AttributeEntry(&ROUTE_portClassId, &ROUTE_port::stockAttId, "stock", 207, OM_FIELD_OFFSET(ROUTE_port, m_stock),
                   OM::kTypeLogical),
    AttributeEntry(&ROUTE_portClassId, &ROUTE_port::fixtureAttId, "fixture", 208,
                   OM_FIELD_OFFSET(ROUTE_port, m_fixture), OM::kTypeLogical),
};
OM::ClassRegistrant g_port("Orvo::ROUTE_port", 0, nullptr, &ROUTE_portClassId, 200, 0,
                           sizeof(g_portAtts) / sizeof(g_portAtts[0]), g_portAtts, "Orvo::ROUTE_position",
                           "Orvo::PIPING", 1, kSchemaNames, 1, ClassAccess::Create<ROUTE_port>,
                           ClassAccess::Size<ROUTE_port>, nullptr, nullptr);

// The last argument of an array entry is its element count and must match the member: 6 for m_ends
// (two points of three coordinates), 2 for the per-end arrays.
OM::ClassAttributeStruct g_segmentAtts[] = {
    AttributeEntry(&ROUTE_segmentClassId, &ROUTE_segment::endsAttId, "ends", 301,
                   OM_FIELD_OFFSET(ROUTE_segment, m_ends), OM::kTypeDouble, 0, 6),
    AttributeEntry(&ROUTE_segmentClassId, &ROUTE_segment::curveAttId, "curve", 302,
                   OM_FIELD_OFFSET(ROUTE_segment, m_curve), OM::kTypeTag),
    AttributeEntry(&ROUTE_segmentClassId, &ROUTE_segment::end_objectsAttId, "end_objects", 303,
                   OM_FIELD_OFFSET(ROUTE_segment, m_endObjects), OM::kTypeTag, 0, 2),
    AttributeEntry(&ROUTE_segmentClassId, &ROUTE_segment::end_kindsAttId, "end_kinds", 304,
                   OM_FIELD_OFFSET(ROUTE_segment, m_endKinds), OM::kTypeInt, 0, 2),
    AttributeEntry(&ROUTE_segmentClassId, &ROUTE_segment::end_derivedAttId, "end_derived", 305,
                   OM_FIELD_OFFSET(ROUTE_segment, m_endDerived), OM::kTypeTag, 0, 2),
};
OM::ClassRegistrant g_segment("Orvo::ROUTE_segment", 0, nullptr, &ROUTE_segmentClassId, 300, 0,
                              sizeof(g_segmentAtts) / sizeof(g_segmentAtts[0]), g_segmentAtts,
                              "Orvo::OM::TaggedObject", "Orvo::PIPING", 1, kSchemaNames, 1,
                              ClassAccess::Create<ROUTE_segment>, ClassAccess::Size<ROUTE_segment>, nullptr, nullptr);

// Plain process memory shared by the three log functions at the end of the file. It belongs to no
// part and keeps its entries until it is cleared.
std::vector<tag_t> g_postUpdateLog;

// Does not test v for null, so callers that take a pointer test it first in the same condition.
bool Finite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Callers go straight on to use the data after this call, so they rely on ERROR_raise throwing
// rather than returning.
void RefuseData(const char* what) {
    ERROR_raise(__FILE__, __LINE__, PIPING_ERR_BAD_ROUTE_DATA, "Routing data: %s is not finite", what);
}

// Resolves a tag to a T, or null for the null tag, a stub or an object of another class.
// Subclasses are accepted by default: a port's tag is found as a ROUTE_position, so position
// queries and edits work on ports, while a plain position is not found as a ROUTE_port.
template <class T>
T* Find(tag_t tag, bool exactly = false) {
    OM::Object* o = tag ? TAG_ask_pointer_of_tag(tag) : nullptr;
    if (!o || OM_is_stub(o)) return nullptr;
    const int id = o->GetClassId();
    if (exactly ? id != T::ThisClassId : !OM::IsSubClass(id, T::ThisClassId)) return nullptr;
    // The class id test above is what makes this unchecked downcast valid; it must not be moved
    // ahead of it.
    return static_cast<T*>(o);
}

// The raising form of Find, used by the edits. Its result is used without a null test, since a
// failed lookup leaves by the raise.
template <class T>
T* Existing(tag_t tag, const char* what) {
    T* o = Find<T>(tag);
    if (!o) ERROR_raise(__FILE__, __LINE__, PIPING_ERR_NOT_ROUTE_OBJECT, "%u is no route %s", tag, what);
    return o;
}

void SetReals(OM::Object* o, const OM::AttributeId& att, const double* v, int n) {
    for (int i = 0; i < n; ++i) OM_set_real_elem(o, att, i, v[i]);
}

void Copy3(const double* from, double* to) { std::copy(from, from + 3, to); }

// The part is resolved before the object is created, so a bad part leaves no stray object behind.
// Joining the part's root object group is what lets FindSegmentOfPart reach a new segment later.
OM::Object* NewObject(tag_t part, int classId) {
    OM::Object* p = TAG_ask_pointer_of_tag(part);
    if (!p) ERROR_raise(__FILE__, __LINE__, PIPING_ERR_BAD_ROUTE_DATA, "%u is no part", part);
    OM::Object* o = OM_create_object(classId);
    OM_add_to_root_object_group(OM_ask_root_object_group(p), o);
    return o;
}

// The rotation vector is checked even when has_rotate is false, because WritePort stores it either
// way. A caller without a rotation must still fill it with finite numbers.
void CheckPort(const ROUTE_port_data_s& d) {
    if (!Finite(d.position, 3) || !Finite(d.align, 3) || !Finite(d.rotate, 3) || !Finite(d.engaged, 3) ||
        !std::isfinite(d.extension) || !std::isfinite(d.back_extension))
        RefuseData("a port's vector or length");
}

// Does no checking of its own: CheckPort has to run first, as a refusal halfway through would
// leave a port with mixed old and new data.
void WritePort(OM::Object* o, const ROUTE_port_data_s& d) {
    SetReals(o, ROUTE_position::positionAttId, d.position, 3);
    SetReals(o, ROUTE_port::alignAttId, d.align, 3);
    SetReals(o, ROUTE_port::rotateAttId, d.rotate, 3);
    OM_set_logical(o, ROUTE_port::has_rotateAttId, d.has_rotate);
    SetReals(o, ROUTE_port::engagedAttId, d.engaged, 3);
    OM_set_double(o, ROUTE_port::extensionAttId, d.extension);
    OM_set_double(o, ROUTE_port::back_extensionAttId, d.back_extension);
    OM_set_logical(o, ROUTE_port::stockAttId, d.stock);
    OM_set_logical(o, ROUTE_port::fixtureAttId, d.fixture);
}

// Replaces whole-word occurrences of `name` in `text` by `value`.
std::string ReplaceWord(std::string text, const std::string& name, const std::string& value) {
    // The cast matters because std::isalnum is undefined for negative values, which a plain char
    // can hold for non-ASCII text.
    auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    // With name D and value (2), "D+DD*D" becomes "(2)+DD*(2)": both letters of DD touch another
    // word character and are passed over.
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
        const bool before = at > 0 && isWord(text[at - 1]);
        const bool after = at + name.size() < text.size() && isWord(text[at + name.size()]);
        if (before || after) {
            at += name.size();
            continue;
        }
        text.replace(at, name.size(), value);
        // Continues after the inserted text, so a value that itself contained the name would not
        // be replaced again without end.
        at += value.size();
    }
    return text;
}

// The parentheses keep a negative value whole inside a formula: 10-x with x = -2 becomes 10-(-2).
// Seventeen significant digits are enough to get the same double back when the text is read.
std::string Number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "(%.17g)", value);
    return buffer;
}

}  // namespace

// Null and non-finite input is refused before NewObject runs, so a failed call adds nothing to the
// part.
tag_t ROUTE_create_position(tag_t part, const double position[3]) {
    if (!position || !Finite(position, 3)) RefuseData("a route position");
    OM::Object* o = NewObject(part, ROUTE_positionClassId);
    SetReals(o, ROUTE_position::positionAttId, position, 3);
    return OM_ask_object_tag(o);
}

tag_t ROUTE_create_port(tag_t part, const ROUTE_port_data_s& data) {
    CheckPort(data);
    OM::Object* o = NewObject(part, ROUTE_portClassId);
    WritePort(o, data);
    return OM_ask_object_tag(o);
}

tag_t ROUTE_create_segment(tag_t part, const double start[3], const double end[3]) {
    if (!start || !end || !Finite(start, 3) || !Finite(end, 3)) RefuseData("a segment end");
    OM::Object* o = NewObject(part, ROUTE_segmentClassId);
    SetReals(o, ROUTE_segment::endsAttId, start, 3);
    // The end point fills elements 3 to 5, after the start in 0 to 2. An end of (3, 4, 0) is
    // stored as ends[3] = 3, ends[4] = 4, ends[5] = 0.
    for (int i = 0; i < 3; ++i) OM_set_real_elem(o, ROUTE_segment::endsAttId, 3 + i, end[i]);
    return OM_ask_object_tag(o);
}

// Also accepts a port, since a port is a position; its alignment, engaged position and lengths
// then stay as they were.
void ROUTE_set_position(tag_t position, const double point[3]) {
    ROUTE_position* o = Existing<ROUTE_position>(position, "position");
    if (!point || !Finite(point, 3)) RefuseData("a route position");
    SetReals(o, ROUTE_position::positionAttId, point, 3);
    UPDATE_log_entity_changed(position);
}

// The tag is tested before the data, so a wrong tag is the error reported when both are bad. The
// change is logged last, once the new values are in place.
void ROUTE_set_port(tag_t port, const ROUTE_port_data_s& data) {
    ROUTE_port* o = Existing<ROUTE_port>(port, "port");
    CheckPort(data);
    WritePort(o, data);
    UPDATE_log_entity_changed(port);
}

void ROUTE_set_segment(tag_t segment, const double start[3], const double end[3]) {
    ROUTE_segment* o = Existing<ROUTE_segment>(segment, "segment");
    if (!start || !end || !Finite(start, 3) || !Finite(end, 3)) RefuseData("a segment end");
    SetReals(o, ROUTE_segment::endsAttId, start, 3);
    for (int i = 0; i < 3; ++i) OM_set_real_elem(o, ROUTE_segment::endsAttId, 3 + i, end[i]);
    UPDATE_log_entity_changed(segment);
}

// A null curve skips the part test and detaches the segment from its curve. The same-part rule
// matters because SegmentOf searches the curve's own part for the segment.
void ROUTE_set_segment_curve(tag_t segment, tag_t curve) {
    ROUTE_segment* o = Existing<ROUTE_segment>(segment, "segment");
    if (curve != NULL_TAG && PART_ask_part_of_object(curve) != PART_ask_part_of_object(segment))
        ERROR_raise(__FILE__, __LINE__, PIPING_ERR_BAD_ROUTE_DATA, "Routing data: curve %u is not in the segment's part",
                    curve);
    OM_set_tag(o, ROUTE_segment::curveAttId, curve);
}

void ROUTE_set_segment_end_objects(tag_t segment, const tag_t objects[2], const int kinds[2], const tag_t derived[2]) {
    ROUTE_segment* o = Existing<ROUTE_segment>(segment, "segment");
    // Both end objects are tested in a loop of their own before anything is written, so a bad
    // second end cannot leave the first one already replaced. A null end object is allowed.
    for (int i = 0; i < 2; ++i)
        if (objects[i] != NULL_TAG && PART_ask_part_of_object(objects[i]) != PART_ask_part_of_object(segment))
            ERROR_raise(__FILE__, __LINE__, PIPING_ERR_BAD_ROUTE_DATA,
                        "Routing data: end object %u is not in the segment's part", objects[i]);
    for (int i = 0; i < 2; ++i) {
        OM_set_tag_elem(o, ROUTE_segment::end_objectsAttId, i, objects[i]);
        OM_set_int_elem(o, ROUTE_segment::end_kindsAttId, i, kinds[i]);
        OM_set_tag_elem(o, ROUTE_segment::end_derivedAttId, i, derived[i]);
    }
}

int ES_ROUTE_ask_rte_position(tag_t route, double position[3]) {
    const ROUTE_position* o = Find<ROUTE_position>(route);
    if (!o) return PIPING_ERR_NOT_ROUTE_OBJECT;
    Copy3(o->m_position, position);
    return 0;
}

int ES_ROUTE_ask_port_position(tag_t port, double position[3]) {
    const ROUTE_port* o = Find<ROUTE_port>(port);
    if (!o) return PIPING_ERR_NOT_ROUTE_OBJECT;
    Copy3(o->m_position, position);
    return 0;
}

int ES_ROUTE_ask_port_align_vector(tag_t port, double vector[3]) {
    const ROUTE_port* o = Find<ROUTE_port>(port);
    if (!o) return PIPING_ERR_NOT_ROUTE_OBJECT;
    Copy3(o->m_align, vector);
    return 0;
}

int ES_ROUTE_ask_port_rotate_flag(tag_t port, bool* flag) {
    const ROUTE_port* o = Find<ROUTE_port>(port);
    if (!o) return PIPING_ERR_NOT_ROUTE_OBJECT;
    *flag = o->m_hasRotate != 0;
    return 0;
}

// Succeeds for a port without a rotation too and then gives the stored vector, so ask
// ES_ROUTE_ask_port_rotate_flag whether it counts.
int ES_ROUTE_ask_port_rotate_vector(tag_t port, double vector[3]) {
    const ROUTE_port* o = Find<ROUTE_port>(port);
    if (!o) return PIPING_ERR_NOT_ROUTE_OBJECT;
    Copy3(o->m_rotate, vector);
    return 0;
}

int ROUTE_ask_port_engaged_position(tag_t port, double position[3]) {
    const ROUTE_port* o = Find<ROUTE_port>(port);
    if (!o) return PIPING_ERR_NOT_ROUTE_OBJECT;
    Copy3(o->m_engaged, position);
    return 0;
}

int ROUTE_ask_port_extension_length(tag_t port, double* length) {
    const ROUTE_port* o = Find<ROUTE_port>(port);
    if (!o) return PIPING_ERR_NOT_ROUTE_OBJECT;
    *length = o->m_extension;
    return 0;
}

int ROUTE_ask_port_back_extension(tag_t port, double* length) {
    const ROUTE_port* o = Find<ROUTE_port>(port);
    if (!o) return PIPING_ERR_NOT_ROUTE_OBJECT;
    *length = o->m_backExtension;
    return 0;
}

int ES_ROUTE_ask_port_back_extension(tag_t port, double* length) { return ROUTE_ask_port_back_extension(port, length); }

// False means either a port that is not stock or a tag that is no port; the two cannot be told
// apart here.
bool ROUTE_is_port_stock_port(tag_t port) {
    const ROUTE_port* o = Find<ROUTE_port>(port);
    return o && o->m_stock;
}

bool ES_ROUTE_is_port_fixture_port(tag_t port) {
    const ROUTE_port* o = Find<ROUTE_port>(port);
    return o && o->m_fixture;
}

bool ROUTE_is_segment_p(tag_t object) { return Find<ROUTE_segment>(object) != nullptr; }

namespace {

// The first segment of the object's part for which `matches` holds.
template <class Match>
const ROUTE_segment* FindSegmentOfPart(tag_t object, Match matches) {
    const tag_t part = object != NULL_TAG ? PART_ask_part_of_object(object) : NULL_TAG;
    OM::Object* p = part != NULL_TAG ? TAG_ask_pointer_of_tag(part) : nullptr;
    if (!p) return nullptr;
    const OM_rog_t group = OM_ask_root_object_group(p);
    // The null tag starts the cycle and also ends it. Objects of other classes and stubs are
    // passed over by Find. The walk is linear in the size of the group, and if several segments
    // match, the first in cycle order wins.
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG; t = OM_cycle_root_object_group(group, t))
        if (const ROUTE_segment* s = Find<ROUTE_segment>(t); s && matches(*s)) return s;
    return nullptr;
}

// The segment itself, or the segment that runs along the curve.
const ROUTE_segment* SegmentOf(tag_t object) {
    // Testing the tag itself first spares a segment's own tag the walk through the part.
    if (const ROUTE_segment* s = Find<ROUTE_segment>(object)) return s;
    // Segments without a curve hold the null tag in m_curve, so a null tag must not get as far as
    // the comparison below.
    if (object == NULL_TAG) return nullptr;
    return FindSegmentOfPart(object, [&](const ROUTE_segment& s) { return s.m_curve == object; });
}

}  // namespace

bool ROUTE_is_segment(tag_t object) { return SegmentOf(object) != nullptr; }

int ES_ROUTE_ask_segment_end_objs(tag_t segment, tag_t objects[2]) {
    const ROUTE_segment* s = SegmentOf(segment);
    if (!s) return PIPING_ERR_NOT_ROUTE_OBJECT;
    objects[0] = s->m_endObjects[0];
    objects[1] = s->m_endObjects[1];
    return 0;
}

// Returns 0 on every path. The outputs are set to "none" first, so the early returns leave defined
// values; both pointers must be valid.
int ES_ROUTE_ask_rte_derive(tag_t object, int* kind, tag_t* derived) {
    *kind = 0;
    *derived = NULL_TAG;
    if (object == NULL_TAG) return 0;
    const ROUTE_segment* s = FindSegmentOfPart(object, [&](const ROUTE_segment& seg) {
        return seg.m_endObjects[0] == object || seg.m_endObjects[1] == object;
    });
    if (!s) return 0;
    // An object that sits at both ends of the segment gets the start's kind and source.
    const int i = s->m_endObjects[0] == object ? 0 : 1;
    *kind = s->m_endKinds[i];
    *derived = s->m_endDerived[i];
    return 0;
}

// Takes a segment's own tag, not its curve's, as it uses Find rather than SegmentOf. From (1, 1,
// 0) to (4, 5, 0) the direction is (3, 4, 0) and the length 5, whichever end is asked; end 0 gives
// parameter 0 and the first point, end 1 gives parameter 1 and the second. a and b may be null,
// point and direction may not.
int ROUTE_ask_segment_end_props(tag_t segment, int end, double* a, double* b, double point[3], double direction[3]) {
    const ROUTE_segment* o = Find<ROUTE_segment>(segment);
    if (!o) return PIPING_ERR_NOT_ROUTE_OBJECT;
    const double* s = o->m_ends;
    const double* e = o->m_ends + 3;
    double d[3] = {e[0] - s[0], e[1] - s[1], e[2] - s[2]};
    if (a) *a = end == 0 ? 0.0 : 1.0;
    if (b) *b = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    Copy3(end == 0 ? s : e, point);
    Copy3(d, direction);
    return 0;
}

int ROUTE_evaluate_offset_string(tag_t point, const char* text, double max_stock_dia, double* value) {
    if (!text) return PIPING_ERR_BAD_ROUTE_DATA;
    const tag_t part = PART_ask_part_of_object(point);
    // Substituted before the variables are listed, so this name is not looked up as an expression
    // of the part.
    std::string formula = ReplaceWord(text, "MAX_PATH_STOCK_DIA", Number(max_stock_dia));
    try {
        // The final evaluation gets the string without a part, so part variables must be turned
        // into numbers here. With a diameter of 1.5 and an expression gap equal to 4,
        // "2*MAX_PATH_STOCK_DIA+gap" becomes "2*(1.5)+(4)", which gives 7.
        for (const std::string& name : EXP_ask_vars_of_exp_str(part, formula.c_str())) {
            const tag_t exp = EXP_ask_exp_tag_of_var(part, name.c_str());
            if (exp == NULL_TAG) return PIPING_ERR_BAD_ROUTE_DATA;
            formula = ReplaceWord(formula, name, Number(EXP_ask_value_of_exp_tag(exp)));
        }
    } catch (const Orvo::Error::Severe&) {
        // Turns an error raised during the lookups into a return code, so the caller has one kind
        // of failure to handle.
        return PIPING_ERR_BAD_ROUTE_DATA;
    }
    // Evaluates into a local so that *value stays untouched when evaluation fails or gives an
    // infinity or NaN.
    double result = 0.0;
    if (!EXP_ask_value_of_exp_str(formula.c_str(), &result) || !std::isfinite(result)) return PIPING_ERR_BAD_ROUTE_DATA;
    *value = result;
    return 0;
}

// A repeated port keeps its first place in the order. The search is linear, and the tag is not
// checked to be a port.
void ROUTE_log_post_upd(tag_t port) {
    if (std::find(g_postUpdateLog.begin(), g_postUpdateLog.end(), port) == g_postUpdateLog.end())
        g_postUpdateLog.push_back(port);
}

// Returns a copy, so a caller can go through it while ports are being logged or the log is
// cleared.
std::vector<tag_t> ROUTE_ask_post_update_log() { return g_postUpdateLog; }

void ROUTE_clear_post_update_log() { g_postUpdateLog.clear(); }
