// Sketches and their constraints as objects of the part (schema Orvo::SKETCH).
#include "planar/sketch.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "bedrock/om_group_classes.h"
#include "calculus/evaluator.h"
#include "docu/om_table.h"
#include "docu/rm.h"
#include "docu/rm_flag.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "planar/cs2.h"
#include "planar/sketch_members.h"
#include "planar/sketch_patterns.h"

namespace OM = Orvo::OM;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
using Orvo::Math::AllFinite;
using Orvo::Math::Dot;

// The attribute tables and registrants below take this variable by address, and
// SKETCH::ThisClassId is a reference to it, so both names show one value. The same holds for the
// other two ids.
int SKETCHClassId = 0;
int SKETCH_conClassId = 0;
int SKETCH_vertexClassId = 0;

namespace Orvo::Planar {

// The attribute table reaches these fields by offset. The functions below read and write them
// through the OM_ask and OM_set calls with the attribute ids, not through the m_ fields.
class SKETCH : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId typeAttId, frameAttId, membersAttId, editedAttId, constraintsAttId, updatesAttId;
    int m_type;
    double m_frame[12];  // rows X, Y, Z, origin
    // Has no duplicates, because Append skips a tag that is already listed. It can name dead
    // curves until the next SKUTIL_update_sketch.
    OM::VarArray m_members;
    // Members marked by sk_edit_curve since the last SKUTIL_update_sketch, which empties the list.
    OM::VarArray m_edited;
    // Tags of the SKETCH_con objects that name this sketch in m_sketch. SKET_create_con and
    // SKET_delete_con_tag change both sides of this link together.
    OM::VarArray m_constraints;
    // Grows by one on each SKUTIL_update_sketch, even when that update found nothing to drop.
    int m_updates;

protected:
    friend struct Docu::ClassAccess;
    SKETCH(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~SKETCH() override = default;
};

// A relation between members of one sketch. It is an object of its own, linked to its sketch in
// both directions: by m_sketch here and by the constraint list there.
class SKETCH_con : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId sketchAttId, classAttId, typeAttId, geometryAttId;
    tag_t m_sketch;
    int m_class;
    int m_type;
    // The order carries meaning for some types: a symmetric pairing made by SKET_mirror_sketch
    // holds source, line, target, and the line is looked for at index 1.
    OM::VarArray m_geometry;

protected:
    friend struct Docu::ClassAccess;
    SKETCH_con(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~SKETCH_con() override = default;
};

// A sketcher vertex: an end (0 start, 1 end) of a geometry of the sketch. The
// vertex refers to its geometry, which is how the geometry's vertices are found.
class SKETCH_vertex : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId sketchAttId, geometryAttId, endAttId;
    tag_t m_sketch;
    tag_t m_geometry;
    int m_end;

protected:
    friend struct Docu::ClassAccess;
    SKETCH_vertex(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~SKETCH_vertex() override = default;
};

int& SKETCH::ThisClassId = SKETCHClassId;
OM::AttributeId SKETCH::typeAttId, SKETCH::frameAttId, SKETCH::membersAttId, SKETCH::editedAttId,
    SKETCH::constraintsAttId, SKETCH::updatesAttId;
int& SKETCH_con::ThisClassId = SKETCH_conClassId;
OM::AttributeId SKETCH_con::sketchAttId, SKETCH_con::classAttId, SKETCH_con::typeAttId, SKETCH_con::geometryAttId;
int& SKETCH_vertex::ThisClassId = SKETCH_vertexClassId;
OM::AttributeId SKETCH_vertex::sketchAttId, SKETCH_vertex::geometryAttId, SKETCH_vertex::endAttId;

}  // namespace Orvo::Planar

namespace {

using Orvo::Planar::SKETCH;
using Orvo::Planar::SKETCH_con;
using Orvo::Planar::SKETCH_vertex;

const char* const kSchemaNames[] = {"Orvo::SKETCH"};

// Tag lists are plain tags, not references: a sketch does not keep its curves
// alive, and the update drops the ones that died.
OM::ClassAttributeStruct g_sketchAtts[] = {
    AttributeEntry(&SKETCHClassId, &SKETCH::typeAttId, "type", 101, OM_FIELD_OFFSET(SKETCH, m_type), OM::kTypeInt),
    AttributeEntry(&SKETCHClassId, &SKETCH::frameAttId, "frame", 102, OM_FIELD_OFFSET(SKETCH, m_frame), OM::kTypeDouble,
                   0, 12),
    AttributeEntry(&SKETCHClassId, &SKETCH::membersAttId, "members", 103, OM_FIELD_OFFSET(SKETCH, m_members),
                   OM::kTypeTag, OM::kAttVariableArray, OM::kVariableLength),
    AttributeEntry(&SKETCHClassId, &SKETCH::editedAttId, "edited", 104, OM_FIELD_OFFSET(SKETCH, m_edited), OM::kTypeTag,
                   OM::kAttVariableArray, OM::kVariableLength),
    AttributeEntry(&SKETCHClassId, &SKETCH::constraintsAttId, "constraints", 105,
                   OM_FIELD_OFFSET(SKETCH, m_constraints), OM::kTypeTag, OM::kAttVariableArray, OM::kVariableLength),
    AttributeEntry(&SKETCHClassId, &SKETCH::updatesAttId, "updates", 106, OM_FIELD_OFFSET(SKETCH, m_updates),
                   OM::kTypeInt),
};
OM::ClassRegistrant g_sketch("Orvo::SKETCH", 0, nullptr, &SKETCHClassId, 1, 0,
                             sizeof(g_sketchAtts) / sizeof(g_sketchAtts[0]), g_sketchAtts, "Orvo::OM::TaggedObject",
                             "Orvo::SKETCH", 1, kSchemaNames, 1, ClassAccess::Create<SKETCH>, ClassAccess::Size<SKETCH>,
                             nullptr, nullptr);

// The sketch and geometry tags are plain here too, so a constraint can still name a curve that is
// gone. SKUTIL_update_sketch looks for such constraints and deletes them.
OM::ClassAttributeStruct g_conAtts[] = {
    AttributeEntry(&SKETCH_conClassId, &SKETCH_con::sketchAttId, "sketch", 201, OM_FIELD_OFFSET(SKETCH_con, m_sketch),
                   OM::kTypeTag),
    AttributeEntry(&SKETCH_conClassId, &SKETCH_con::classAttId, "con_class", 202, OM_FIELD_OFFSET(SKETCH_con, m_class),
                   OM::kTypeInt),
    AttributeEntry(&SKETCH_conClassId, &SKETCH_con::typeAttId, "con_type", 203, OM_FIELD_OFFSET(SKETCH_con, m_type),
                   OM::kTypeInt),
    AttributeEntry(&SKETCH_conClassId, &SKETCH_con::geometryAttId, "geometry", 204,
                   OM_FIELD_OFFSET(SKETCH_con, m_geometry), OM::kTypeTag, OM::kAttVariableArray, OM::kVariableLength),
};
OM::ClassRegistrant g_con("Orvo::SKETCH_con", 0, nullptr, &SKETCH_conClassId, 2, 0,
                          sizeof(g_conAtts) / sizeof(g_conAtts[0]), g_conAtts, "Orvo::OM::TaggedObject", "Orvo::SKETCH",
                          1, kSchemaNames, 1, ClassAccess::Create<SKETCH_con>, ClassAccess::Size<SKETCH_con>, nullptr,
                          nullptr);

// Only the geometry is entered as a reference. CS2_ask_assoc_vertex depends on that, since it
// finds vertices among the objects that refer to the geometry; with a plain tag it would have
// nothing to go by.
OM::ClassAttributeStruct g_vertexAtts[] = {
    AttributeEntry(&SKETCH_vertexClassId, &SKETCH_vertex::sketchAttId, "sketch", 301,
                   OM_FIELD_OFFSET(SKETCH_vertex, m_sketch), OM::kTypeTag),
    AttributeEntry(&SKETCH_vertexClassId, &SKETCH_vertex::geometryAttId, "geometry", 302,
                   OM_FIELD_OFFSET(SKETCH_vertex, m_geometry), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&SKETCH_vertexClassId, &SKETCH_vertex::endAttId, "end", 303, OM_FIELD_OFFSET(SKETCH_vertex, m_end),
                   OM::kTypeInt),
};
OM::ClassRegistrant g_vertex("Orvo::SKETCH_vertex", 0, nullptr, &SKETCH_vertexClassId, 3, 0,
                             sizeof(g_vertexAtts) / sizeof(g_vertexAtts[0]), g_vertexAtts, "Orvo::OM::TaggedObject",
                             "Orvo::SKETCH", 1, kSchemaNames, 1, ClassAccess::Create<SKETCH_vertex>,
                             ClassAccess::Size<SKETCH_vertex>, nullptr, nullptr);

// The active sketch and the coordinate system of the active edit (session state).
tag_t activeSketch = NULL_TAG;
// Set apart from activeSketch: changing one leaves the other alone. Deleting a sketch resets
// neither, so read both through their ask functions, which check that the tag still names a
// sketch.
tag_t activeCs = NULL_TAG;

// Null means the tag is no sketch. The queries below turn that into an empty or default answer,
// while NeedSketch turns it into an error.
SKETCH* SketchOf(tag_t tag) { return OM::TagIfOfClass<SKETCH>(tag); }
SKETCH_con* ConOf(tag_t tag) { return OM::TagIfOfClass<SKETCH_con>(tag); }

// For calls that cannot go on without a sketch. Callers use the result without a null test, so
// this relies on ERROR_raise not coming back.
SKETCH* NeedSketch(tag_t tag) {
    SKETCH* sketch = SketchOf(tag);
    if (!sketch) ERROR_raise(__FILE__, __LINE__, SKET_ERR_not_a_sketch, "Tag %u is no sketch", tag);
    return sketch;
}

// Returns a copy of the stored list, so a caller may change the attribute while it loops over the
// result.
std::vector<tag_t> Tags(const OM::Object* object, const OM::AttributeId& attribute) {
    std::vector<tag_t> tags(OM_ask_array_length(object, attribute));
    if (!tags.empty()) OM_ask_tags(object, attribute, 0, static_cast<int>(tags.size()), tags.data());
    return tags;
}

// Replaces the whole list. The length is set first so that the array has exactly the room the tags
// need; a shorter list thereby drops the old tail.
void SetTags(OM::Object* object, const OM::AttributeId& attribute, const std::vector<tag_t>& tags) {
    OM_set_array_length(object, attribute, static_cast<int>(tags.size()));
    if (!tags.empty()) OM_set_tags(object, attribute, 0, static_cast<int>(tags.size()), tags.data());
}

bool Contains(const std::vector<tag_t>& tags, tag_t tag) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// Keeps the list free of duplicates and in order of first insertion. A tag already present causes
// no write to the object.
void Append(OM::Object* object, const OM::AttributeId& attribute, tag_t tag) {
    std::vector<tag_t> tags = Tags(object, attribute);
    if (Contains(tags, tag)) return;
    tags.push_back(tag);
    SetTags(object, attribute, tags);
}

// Tells only that an object stands behind the tag, not what class it has; callers that need a
// curve must find that out from an evaluator.
bool Alive(tag_t tag) { return tag != NULL_TAG && TAG_ask_pointer_of_tag(tag) != nullptr; }

// Works on its own copy and keeps the order of the remaining tags. Stored lists change only when a
// caller writes the result back.
std::vector<tag_t> LiveOnly(std::vector<tag_t> tags) {
    tags.erase(std::remove_if(tags.begin(), tags.end(), [](tag_t t) { return !Alive(t); }), tags.end());
    return tags;
}

// Splits the twelve stored reals: 0 to 8 are the axis rows and 9 to 11 the origin. Callers take
// matrix + 6, the Z row, as the normal of the sketch plane.
void Frame(const SKETCH* sketch, double matrix[9], double origin[3]) {
    double frame[12];
    OM_ask_reals(sketch, SKETCH::frameAttId, 0, 12, frame);
    std::copy(frame, frame + 9, matrix);
    std::copy(frame + 9, frame + 12, origin);
}

// Compares each product of two rows with the identity: 1 for a row with itself, 0 for two
// different rows. A row (0, 0, 2) gives 4 on the diagonal, which is off by 3, so the frame is
// refused.
bool Orthonormal(const double m[9]) {
    const double tol = Orvo::Numera::kMatrixTolerance;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(Dot(m + 3 * i, m + 3 * j) - (i == j ? 1.0 : 0.0)) > tol) return false;
    return true;
}

// End points of a curve entity over its range; false when it has no evaluator.
bool Ends(tag_t curve, double start[3], double end[3]) {
    EVC_scoped_curve evaluator(evcrvu(curve));
    if (!evaluator.curve) return false;
    double range[2];
    evcrvp(evaluator.curve, range);
    // The second end is evaluated only if the first succeeded, so on false neither output may be
    // used.
    return evcrve(evaluator.curve, 0, range[0], start) == 0 && evcrve(evaluator.curve, 0, range[1], end) == 0;
}

// Whether every sample of the curve lies within the length tolerance of the plane.
bool InPlane(tag_t curve, const double normal[3], const double origin[3]) {
    // Enough samples to see a curve leave the plane between its ends.
    constexpr int kSamples = 16;
    EVC_scoped_curve evaluator(evcrvu(curve));
    if (!evaluator.curve) return false;
    double range[2];
    evcrvp(evaluator.curve, range);
    const double tol = EQ_ask_length_tolerance();
    for (int i = 0; i <= kSamples; ++i) {
        double p[3];
        // Both ends are included, which makes 17 points. For a range of 0 to 32 the parameters are
        // 0, 2, 4 and so on up to 32. The range is a double, so the division by kSamples does not
        // truncate. One failed evaluation counts as out of plane.
        if (evcrve(evaluator.curve, 0, range[0] + (range[1] - range[0]) * i / kSamples, p) != 0) return false;
        const double d[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
        // This product is a distance only for a normal of unit length, so callers must pass one
        // for the length tolerance to mean what it says.
        if (std::fabs(Dot(d, normal)) > tol) return false;
    }
    return true;
}

// The constraint types that SKET_ask_con_deletable_for_trim lets a trim remove. A type not listed
// here is kept, so a new type has to be added explicitly.
bool DeletableType(int type) {
    switch (type) {
    case SKET_CON_coincident:
    case SKET_CON_point_on_curve:
    case SKET_CON_length:
    case SKET_CON_tangent:
    case SKET_CON_fixed:
    case SKET_CON_equal_length: return true;
    default: return false;
    }
}

}  // namespace

// ---- Sketches ---------------------------------------------------------------

tag_t SKET_create_sketch(tag_t part, int type, const double matrix[9], const double origin[3]) {
    // The null tests come first because the later checks read the arrays. All of this runs before
    // the object is created, so refused input leaves nothing behind in the part, and every frame
    // stored here has a unit Z row that serves as plane normal.
    if (!matrix || !origin || !AllFinite(matrix, 9) || !AllFinite(origin, 3) || !Orthonormal(matrix))
        ERROR_raise(__FILE__, __LINE__, SKET_ERR_bad_input, "Sketch frame not finite or not orthonormal");
    OM::Object* object = OM_create_object(SKETCHClassId);
    // The sketch has to be in the object group of its part: SKET_ask_sketches_of_member searches
    // only the group of the geometry and would not find it elsewhere.
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), object);
    double frame[12];
    std::copy(matrix, matrix + 9, frame);
    std::copy(origin, origin + 3, frame + 9);
    OM_set_int(object, SKETCH::typeAttId, type);
    OM_set_reals(object, SKETCH::frameAttId, 0, 12, frame);
    return OM_ask_object_tag(object);
}

void SKET_set_active_sketch(tag_t sketch) {
    // NULL_TAG clears the active sketch. Any other tag is checked before the assignment, so after
    // an error the previous sketch stays active.
    if (sketch != NULL_TAG) NeedSketch(sketch);
    activeSketch = sketch;
}

// Checked on every call, because the sketch may have been deleted since it was made active.
tag_t SKET_ask_active_sketch() { return SketchOf(activeSketch) ? activeSketch : NULL_TAG; }

bool SKET_is_sketch(tag_t tag) { return SketchOf(tag) != nullptr; }

int SKET_ask_sketch_type(tag_t sketch) {
    const SKETCH* object = SketchOf(sketch);
    // The type is handed back as it was given at creation, without a check of its value; -1 stands
    // for a tag that is no sketch.
    return object ? OM_ask_int(object, SKETCH::typeAttId) : -1;
}

// A sketch is its own coordinate system, so the CS2 functions take sketch tags as their cs
// argument.
tag_t SKET_ask_cs_of_sketch(tag_t sketch) { return SketchOf(sketch) ? sketch : NULL_TAG; }

// Writes the same layout as the stored frame, rows first and origin last. It raises an error for a
// tag that is no sketch, where CS2_ask_cs_csys_data falls back to the identity.
void estc12(tag_t sketch, double record[12]) {
    double matrix[9], origin[3];
    Frame(NeedSketch(sketch), matrix, origin);
    std::copy(matrix, matrix + 9, record);
    std::copy(origin, origin + 3, record + 9);
}

// ---- Members ----------------------------------------------------------------

void SKET_add_new_curve(tag_t sketch, tag_t curve) {
    SKETCH* object = NeedSketch(sketch);
    // Only that the object is alive is tested here. Whether the curve lies in a plane is the
    // business of sk_add_curve_to_sketch, which checks it before it calls this.
    if (!Alive(curve)) ERROR_raise(__FILE__, __LINE__, SKET_ERR_bad_geometry, "Tag %u names no curve", curve);
    Append(object, SKETCH::membersAttId, curve);
}

// Tests the curve against the plane the caller passes, with the normal at 6 to 8 and the origin at
// 9 to 11, and not against the frame of the sketch. A bad plane or a curve outside it returns 1
// and leaves the sketch unchanged; a tag that is no sketch raises an error.
int sk_add_curve_to_sketch(tag_t sketch, tag_t curve, const double plane[12]) {
    NeedSketch(sketch);
    if (!plane || !AllFinite(plane, 12) || !InPlane(curve, plane + 6, plane + 9)) return 1;
    SKET_add_new_curve(sketch, curve);
    return 0;
}

namespace {

// The sketches of each object group as last found, in group order. A list is
// trusted only while it still names as many live sketches of its group as the
// group counts (tags are never given again, so such a list is the group's whole
// set of sketches); otherwise the group is walked again. Creation, deletion, undo
// and loading all change the count the group keeps, so a list never goes stale.
std::unordered_map<OM_rog_t, std::vector<tag_t>>& SketchesByGroup() {
    static std::unordered_map<OM_rog_t, std::vector<tag_t>> lists;
    return lists;
}

// The count alone is not enough: after one sketch is deleted and another created, a list of three
// still matches a count of three, but its dead tag fails the test and forces a new walk. The
// returned reference is to the kept list, which a later call for the same group may refill.
const std::vector<tag_t>& SketchesOfGroup(OM_rog_t group, int count) {
    std::vector<tag_t>& list = SketchesByGroup()[group];
    const bool current =
        static_cast<int>(list.size()) == count && std::all_of(list.begin(), list.end(), [group](tag_t t) {
            const OM::Object* object = TAG_ask_pointer_of_tag(t);
            return object && object->GetClassId() == SKETCHClassId && OM_ask_root_object_group(object) == group;
        });
    if (current) return list;
    list.clear();
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
         t = OM_cycle_root_object_group(group, t)) {
        const OM::Object* object = TAG_ask_pointer_of_tag(t);
        if (object && object->GetClassId() == SKETCHClassId) list.push_back(t);
    }
    return list;
}

}  // namespace

// The result is a separate list in group order, so callers may change or delete things while
// looping over it, and CS2_ask_assoc_cs can take its first entry.
std::vector<tag_t> SKET_ask_sketches_of_member(tag_t geometry) {
    // The sketches of the geometry's part: those of its object group. Every curve
    // that goes asks this: the group's sketches are read from its count and the
    // list kept beside it, not from a walk of all its objects.
    std::vector<tag_t> holding;
    const OM::Object* object = geometry != NULL_TAG ? TAG_ask_pointer_of_tag(geometry) : nullptr;
    if (!object) return holding;
    const OM_rog_t group = OM_ask_root_object_group(object);
    if (!group) return holding;
    const int count = OM_ask_root_object_group_class_count(group, SKETCHClassId);
    // A part without sketches is answered from the count alone, with no list made for its group.
    if (count == 0) return holding;
    for (tag_t t : SketchesOfGroup(group, count)) {
        const SKETCH* sketch = SketchOf(t);
        if (sketch && Contains(Tags(sketch, SKETCH::membersAttId), geometry)) holding.push_back(t);
    }
    return holding;
}

bool SKET_ask_is_member_of_sketch(tag_t sketch, tag_t geometry) {
    const SKETCH* object = SketchOf(sketch);
    return object && geometry != NULL_TAG && Contains(Tags(object, SKETCH::membersAttId), geometry);
}

bool SKET_is_active_sketch_member(tag_t geometry) {
    return SKET_ask_is_member_of_sketch(SKET_ask_active_sketch(), geometry);
}

// Leaves out members that died but does not rewrite the stored list; SKUTIL_update_sketch does
// that.
std::vector<tag_t> SKET_ask_members(tag_t sketch) {
    const SKETCH* object = SketchOf(sketch);
    return object ? LiveOnly(Tags(object, SKETCH::membersAttId)) : std::vector<tag_t>{};
}

// A curve can be a member of several sketches, and the edit is marked in each of them.
void SKET_edit_curve(tag_t curve) {
    for (tag_t s : SKET_ask_sketches_of_member(curve)) sk_edit_curve(s, curve);
}

void sk_edit_curve(tag_t sketch, tag_t curve) {
    // A curve that is no member is passed over without an error. A true answer also proves that
    // the tag is a sketch, which is why SketchOf needs no null test here.
    if (SKET_ask_is_member_of_sketch(sketch, curve)) Append(SketchOf(sketch), SKETCH::editedAttId, curve);
}

// Takes the geometry out of both lists, since an edited mark makes sense only for a member.
// Constraints that name it are not touched.
void SKET_remove_geom(tag_t sketch, tag_t geometry) {
    SKETCH* object = NeedSketch(sketch);
    for (const OM::AttributeId* list : {&SKETCH::membersAttId, &SKETCH::editedAttId}) {
        std::vector<tag_t> tags = Tags(object, *list);
        const auto kept = std::remove(tags.begin(), tags.end(), geometry);
        // std::remove returns the end when nothing matched; the list is then left unwritten, so an
        // unaffected sketch is not modified.
        if (kept == tags.end()) continue;
        tags.erase(kept, tags.end());
        SetTags(object, *list, tags);
    }
}

bool SKET_ask_curve_edited(tag_t sketch, tag_t curve) {
    const SKETCH* object = SketchOf(sketch);
    return object && Contains(Tags(object, SKETCH::editedAttId), curve);
}

// Brings the lists in line with what is still alive, members first and then constraints, after
// which the edited marks are cleared and the update counted. Lists that need no change are not
// written.
void SKUTIL_update_sketch(tag_t sketch) {
    SKETCH* object = NeedSketch(sketch);
    const std::vector<tag_t> members = Tags(object, SKETCH::membersAttId);
    const std::vector<tag_t> live = LiveOnly(members);
    if (live.size() != members.size()) SetTags(object, SKETCH::membersAttId, live);
    for (tag_t con : LiveOnly(Tags(object, SKETCH::constraintsAttId))) {
        const std::vector<tag_t> geometry = Tags(ConOf(con), SKETCH_con::geometryAttId);
        // One dead geometry is enough to drop the whole constraint: for two tags of which one is
        // dead, the live list has 1 entry against 2. The loop runs over a copy, so the deletion
        // does not disturb it.
        if (LiveOnly(geometry).size() != geometry.size()) SKET_delete_con_tag(con);
    }
    // Read again because SKET_delete_con_tag has rewritten the stored list in the loop above;
    // writing back a list read earlier would undo that. What remains to be dropped are constraints
    // that were deleted by other means.
    const std::vector<tag_t> constraints = Tags(object, SKETCH::constraintsAttId);
    const std::vector<tag_t> liveConstraints = LiveOnly(constraints);
    if (liveConstraints.size() != constraints.size()) SetTags(object, SKETCH::constraintsAttId, liveConstraints);
    if (OM_ask_array_length(object, SKETCH::editedAttId) > 0) OM_set_array_length(object, SKETCH::editedAttId, 0);
    OM_set_int(object, SKETCH::updatesAttId, OM_ask_int(object, SKETCH::updatesAttId) + 1);
}

int SKET_ask_update_count(tag_t sketch) {
    const SKETCH* object = SketchOf(sketch);
    return object ? OM_ask_int(object, SKETCH::updatesAttId) : 0;
}

// ---- Constraints ------------------------------------------------------------

tag_t SKET_create_con(tag_t sketch, int con_class, int type, int n_geoms, const tag_t* geoms) {
    SKETCH* object = NeedSketch(sketch);
    if (n_geoms <= 0 || !geoms) ERROR_raise(__FILE__, __LINE__, SKET_ERR_bad_geometry, "A constraint needs geometry");
    // All geometry is checked before anything is created, so one bad tag does not leave a
    // half-built constraint in the part.
    for (int i = 0; i < n_geoms; ++i)
        if (!SKET_ask_is_member_of_sketch(sketch, geoms[i]))
            ERROR_raise(__FILE__, __LINE__, SKET_ERR_bad_geometry, "Tag %u is no member of sketch %u", geoms[i],
                        sketch);
    OM::Object* con = OM_create_object(SKETCH_conClassId);
    OM_add_to_root_object_group(OM_ask_root_object_group(object), con);
    OM_set_tag(con, SKETCH_con::sketchAttId, sketch);
    OM_set_int(con, SKETCH_con::classAttId, con_class);
    OM_set_int(con, SKETCH_con::typeAttId, type);
    SetTags(con, SKETCH_con::geometryAttId, std::vector<tag_t>(geoms, geoms + n_geoms));
    const tag_t tag = OM_ask_object_tag(con);
    // The second half of the link: without this entry the constraint would know its sketch, but
    // SKET_ask_constraints would never find it.
    Append(object, SKETCH::constraintsAttId, tag);
    return tag;
}

// Gathers the constraints of one class that name the geometry, over all sketches that hold it. The
// array comes from SM_alloc and passes to the caller; with no match the count is 0 and the pointer
// null.
void SKET_ask_con_of_geom(tag_t geometry, int con_class, int* count, tag_t** constraints) {
    std::vector<tag_t> found;
    for (tag_t s : SKET_ask_sketches_of_member(geometry))
        for (tag_t con : SKET_ask_constraints(s)) {
            const SKETCH_con* object = ConOf(con);
            if (OM_ask_int(object, SKETCH_con::classAttId) == con_class &&
                Contains(Tags(object, SKETCH_con::geometryAttId), geometry))
                found.push_back(con);
        }
    *count = static_cast<int>(found.size());
    *constraints = nullptr;
    if (found.empty()) return;
    *constraints = static_cast<tag_t*>(SM_alloc(found.size() * sizeof(tag_t)));
    std::copy(found.begin(), found.end(), *constraints);
}

// Gives the geometry in stored order, dead tags included, in an SM_alloc array the caller owns. A
// tag that is no constraint gives 0 and null.
void SKET_ask_geom_of_con(tag_t constraint, int* count, tag_t** geometry) {
    *count = 0;
    *geometry = nullptr;
    const SKETCH_con* object = ConOf(constraint);
    if (!object) return;
    const std::vector<tag_t> tags = Tags(object, SKETCH_con::geometryAttId);
    if (tags.empty()) return;
    *count = static_cast<int>(tags.size());
    *geometry = static_cast<tag_t*>(SM_alloc(tags.size() * sizeof(tag_t)));
    std::copy(tags.begin(), tags.end(), *geometry);
}

// Either output may be null when it is not wanted. On false the outputs are left as they were,
// which is why callers here preset them to 0.
bool SKET_ask_con_type(tag_t constraint, int* con_class, int* type) {
    const SKETCH_con* object = ConOf(constraint);
    if (!object) return false;
    if (con_class) *con_class = OM_ask_int(object, SKETCH_con::classAttId);
    if (type) *type = OM_ask_int(object, SKETCH_con::typeAttId);
    return true;
}

void SKET_delete_con_tag(tag_t constraint) {
    SKETCH_con* object = ConOf(constraint);
    if (!object) return;
    // The sketch's list is corrected while the constraint still exists, because its sketch tag is
    // read from it. If the sketch is already gone, only the constraint is deleted.
    if (SKETCH* sketch = SketchOf(OM_ask_tag(object, SKETCH_con::sketchAttId))) {
        std::vector<tag_t> tags = Tags(sketch, SKETCH::constraintsAttId);
        tags.erase(std::remove(tags.begin(), tags.end(), constraint), tags.end());
        SetTags(sketch, SKETCH::constraintsAttId, tags);
    }
    OM_delete_object(object);
}

// Returns a copy, which lets MoveConstraintsFromSegmentToInfiniteLine delete constraints while it
// loops over the result.
std::vector<tag_t> SKET_ask_constraints(tag_t sketch) {
    const SKETCH* object = SketchOf(sketch);
    return object ? LiveOnly(Tags(object, SKETCH::constraintsAttId)) : std::vector<tag_t>{};
}

// The sketch, class and geometry are compared with what the constraint stores, while the type is
// taken as passed, so the caller should give the one SKET_ask_con_type reports.
bool SKET_ask_con_deletable_for_trim(tag_t constraint, int type, tag_t geometry, int /*side*/, tag_t sketch) {
    const SKETCH_con* object = ConOf(constraint);
    if (!object || OM_ask_tag(object, SKETCH_con::sketchAttId) != sketch) return false;
    if (OM_ask_int(object, SKETCH_con::classAttId) != SKET_CON_CLASS_ordinary) return false;
    return DeletableType(type) && Contains(Tags(object, SKETCH_con::geometryAttId), geometry);
}

// ---- Coordinate systems ---------------------------------------------------------

int CS2_ask_cs_csys_data(tag_t cs, double matrix[9], double origin[3]) {
    const SKETCH* object = SketchOf(cs);
    if (!object) {
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, matrix);
        std::fill(origin, origin + 3, 0.0);
        return 1;
    }
    Frame(object, matrix, origin);
    return 0;
}

void CS2_activate_cs_of_object(tag_t object) {
    // The sketch of the object, when it has one, becomes the active system;
    // other objects leave it as it is.
    const tag_t cs = CS2_ask_assoc_cs(object);
    if (cs != NULL_TAG) activeCs = cs;
}

// Goes by the member lists of the sketches only. When several sketches hold the geometry, the
// first in group order is given.
tag_t CS2_ask_assoc_cs(tag_t geometry) {
    const std::vector<tag_t> holding = SKET_ask_sketches_of_member(geometry);
    return holding.empty() ? NULL_TAG : holding.front();
}

namespace {

// Entry of the record-code table under which the axis mark is kept.
constexpr int kCsAxisRecordEntry = 903;

}  // namespace

void CS2_set_cs_axis(tag_t cs, tag_t geometry, bool axis) {
    NeedSketch(cs);
    if (!RM_is_entity(geometry) || !SKET_ask_is_member_of_sketch(cs, geometry))
        ERROR_raise(__FILE__, __LINE__, SKET_ERR_bad_geometry, "Tag %u is no member of sketch %u", geometry, cs);
    // The mark is a record on the geometry itself, not on the sketch, so sketches that share the
    // geometry share the mark.
    RM_set_flag_record(geometry, RM__record_type_codes[kCsAxisRecordEntry], axis);
}

// The mark alone does not count: the geometry must still be a member of some sketch. After
// SKET_remove_geom takes it out of its last sketch the mark is still there, yet the answer is
// false.
bool CS2__geom_is_cs_axis(tag_t geometry) {
    return RM_is_entity(geometry) && RM_ask_flag_record(geometry, RM__record_type_codes[kCsAxisRecordEntry]) &&
           CS2_ask_assoc_cs(geometry) != NULL_TAG;
}

tag_t CS2_create_vertex(tag_t cs, tag_t geometry, int end) {
    SKETCH* sketch = NeedSketch(cs);
    if (end != 0 && end != 1) ERROR_raise(__FILE__, __LINE__, SKET_ERR_bad_input, "No vertex end %d", end);
    // Geometry qualifies in two ways: through the sketch's member list, or through the sketch its
    // builder recorded with SKET_set_sketch_of_member, which SKET_ask_parent_sketch gives first.
    if (!OM::TagIfLoaded(geometry) ||
        (!SKET_ask_is_member_of_sketch(cs, geometry) && SKET_ask_parent_sketch(geometry) != cs))
        ERROR_raise(__FILE__, __LINE__, SKET_ERR_bad_geometry, "Tag %u is no member of sketch %u", geometry, cs);
    OM::Object* vertex = OM_create_object(SKETCH_vertexClassId);
    OM_add_to_root_object_group(OM_ask_root_object_group(sketch), vertex);
    OM_set_tag(vertex, SKETCH_vertex::sketchAttId, cs);
    OM_set_tag(vertex, SKETCH_vertex::geometryAttId, geometry);
    OM_set_int(vertex, SKETCH_vertex::endAttId, end);
    return OM_ask_object_tag(vertex);
}

void CS2_ask_assoc_vertex(tag_t geometry, int* count, tag_t** vertices) {
    std::vector<tag_t> found;
    if (const OM::Object* object = OM::TagIfLoaded(geometry)) {
        OM::Object** referrers = nullptr;
        // The search starts from the geometry and needs no sketch, so vertices of different
        // sketches are found alike. Other objects may refer to the geometry as well, hence the
        // test of class and attribute below.
        const int n = OM_ask_referencing_objects(object, nullptr, &referrers);
        for (int i = 0; i < n; ++i)
            if (OM::ObjectIfOfClass<SKETCH_vertex>(referrers[i]) &&
                OM_ask_tag(referrers[i], SKETCH_vertex::geometryAttId) == geometry)
                found.push_back(OM_ask_object_tag(referrers[i]));
        SM_free(referrers);
    }
    *count = static_cast<int>(found.size());
    *vertices = nullptr;
    if (found.empty()) return;
    *vertices = static_cast<tag_t*>(SM_alloc(found.size() * sizeof(tag_t)));
    std::copy(found.begin(), found.end(), *vertices);
}

// A tag that is no vertex is ignored. Nothing else has to be corrected, since neither the sketch
// nor the geometry keeps a list of vertices.
void CS2_remove_vertex(tag_t vertex) {
    if (SKETCH_vertex* object = OM::TagIfOfClass<SKETCH_vertex>(vertex)) OM_delete_object(object);
}

tag_t CS2_ask_active_cs() { return SketchOf(activeCs) ? activeCs : NULL_TAG; }

void CS2_deactivate_cs() { activeCs = NULL_TAG; }

// Mirrors in x and y only; z is carried over from the point. The copy comes first, so a return of
// 1 still leaves the unmoved point in the output.
int CS2_util_symmetry_point(const double start[3], const double end[3], const double point[3], double mirrored[3]) {
    std::copy(point, point + 3, mirrored);
    if (!AllFinite(start, 3) || !AllFinite(end, 3) || !AllFinite(point, 3)) return 1;
    const double d[2] = {end[0] - start[0], end[1] - start[1]};
    const double length = std::hypot(d[0], d[1]);
    if (!(length > EQ_ask_length_tolerance())) return 1;
    // The direction of the line turned by 90 degrees and scaled to unit length. For a line from
    // (0, 0) to (2, 0) and the point (1, 3), n is (0, 1), the offset is 3 and the mirrored point
    // is (1, -3).
    const double n[2] = {-d[1] / length, d[0] / length};
    const double off = (point[0] - start[0]) * n[0] + (point[1] - start[1]) * n[1];
    mirrored[0] = point[0] - 2.0 * off * n[0];
    mirrored[1] = point[1] - 2.0 * off * n[1];
    return 0;
}

// Joins the geometry to each member that has an end within the tolerance of one of its own ends,
// and returns how many constraints were made. Members without an evaluator are skipped.
int CS2_util_auto_add_coincident(tag_t cs, tag_t geometry, double tolerance) {
    if (!SketchOf(cs) || !SKET_ask_is_member_of_sketch(cs, geometry)) return 0;
    double ends[2][3];
    if (!Ends(geometry, ends[0], ends[1])) return 0;
    int added = 0;
    for (tag_t other : SKET_ask_members(cs)) {
        if (other == geometry) continue;
        double otherEnds[2][3];
        if (!Ends(other, otherEnds[0], otherEnds[1])) continue;
        bool meet = false;
        // Tries all four pairs of ends; a distance equal to the tolerance still meets. Which ends
        // meet is not recorded, so two curves that meet at both ends get one constraint.
        for (const auto& a : ends)
            for (const auto& b : otherEnds) meet = meet || Orvo::Math::Distance(a, b) <= tolerance;
        if (!meet) continue;
        // Looks for a coincidence that already names both, in either order, so that calling this
        // again does not add the same constraint twice.
        bool joined = false;
        for (tag_t con : SKET_ask_constraints(cs)) {
            int conClass = 0, type = 0;
            SKET_ask_con_type(con, &conClass, &type);
            const std::vector<tag_t> tags = Tags(ConOf(con), SKETCH_con::geometryAttId);
            joined = joined || (conClass == SKET_CON_CLASS_ordinary && type == SKET_CON_coincident &&
                                Contains(tags, geometry) && Contains(tags, other));
        }
        if (joined) continue;
        const tag_t pair[2] = {geometry, other};
        SKET_create_con(cs, SKET_CON_CLASS_ordinary, SKET_CON_coincident, 2, pair);
        ++added;
    }
    return added;
}

// Returns 0 when the curve lies in the plane of the sketch's own frame, 2 when it does not, and 1
// when there is no sketch, membership or evaluator. The evaluator is tested separately because
// InPlane gives false for both of the last cases.
int CS2_reread_geom(tag_t cs, tag_t geometry) {
    if (!SketchOf(cs) || !SKET_ask_is_member_of_sketch(cs, geometry)) return 1;
    EVC_scoped_curve evaluator(evcrvu(geometry));
    if (!evaluator.curve) return 1;
    double matrix[9], origin[3];
    CS2_ask_cs_csys_data(cs, matrix, origin);
    return InPlane(geometry, matrix + 6, origin) ? 0 : 2;
}

// Replaces the data of target with the mirror image of source across the line, then sees to it
// that a symmetric constraint joins the three. Returns 0 on success and 1 when no image could be
// made.
int SKET_mirror_sketch(tag_t sketch, tag_t line, tag_t source, tag_t target) {
    const SKETCH* object = SketchOf(sketch);
    double start[3], end[3];
    if (!object || !Alive(target) || !Ends(line, start, end)) return 1;
    double matrix[9], origin[3];
    Frame(object, matrix, origin);
    // The in-plane normal N of the line: p -> p - 2 ((p - start) . N) N.
    const double d[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    double n[3];
    // The plane normal crossed with the line direction lies in the plane, square to the line. Its
    // sign does not matter, as n enters the formula twice. For Z = (0, 0, 1) and d = (2, 0, 0) it
    // is (0, 2, 0), scaled below to (0, 1, 0).
    Orvo::Math::Cross(matrix + 6, d, n);
    const double length = Orvo::Math::Norm(n);
    // The length vanishes for a line that starts and ends at one point, and also for one that runs
    // along the plane normal. Written this way, the test refuses a NaN length too.
    if (!(length > EQ_ask_length_tolerance())) return 1;
    for (double& c : n) c /= length;
    double linear[9], shift[3];
    // Splits the formula into a linear part and a shift. With n = (0, 1, 0) and a line at y = 1, y
    // is multiplied by -1 and shifted by 2, so y = 3 goes to -1.
    const double along = 2.0 * Dot(start, n);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) linear[3 * r + c] = (r == c ? 1.0 : 0.0) - 2.0 * n[r] * n[c];
        shift[r] = along * n[r];
    }
    EVC_scoped_curve original(evcrvu(source));
    if (!original.curve) return 1;
    EVC_scoped_curve mirror(evcrvx(original.curve, linear, shift));
    if (!mirror.curve) return 1;
    tag_t made = NULL_TAG;
    int status = 0;
    kcrvev(mirror.curve, &made, &status);
    if (status != 0 || made == NULL_TAG) return 1;
    // Target keeps its tag, which the member list and constraints go by, and takes over the new
    // curve's data. Every return of 1 lies before this step, so a failure leaves target as it was.
    RM_replace_object_data(target, made);
    // Must come before SKET_create_con, which refuses geometry that is no member. Source and line
    // are not added here, so they have to be members already.
    SKET_add_new_curve(sketch, target);
    for (tag_t con : SKET_ask_constraints(sketch)) {
        int conClass = 0, type = 0;
        SKET_ask_con_type(con, &conClass, &type);
        const std::vector<tag_t> tags = Tags(ConOf(con), SKETCH_con::geometryAttId);
        // The line must be at index 1, while source and target may stand in either order, so
        // mirroring back from target to source finds the same constraint and adds no second one.
        if (conClass == SKET_CON_CLASS_pairing && type == SKET_CON_symmetric && tags.size() > 1 && tags[1] == line &&
            Contains(tags, source) && Contains(tags, target))
            return 0;  // already joined
    }
    const tag_t geometry[3] = {source, line, target};
    SKET_create_con(sketch, SKET_CON_CLASS_pairing, SKET_CON_symmetric, 3, geometry);
    return 0;
}

namespace Orvo::Sketch {

// The two are paired when an ordinary collinear constraint names both, in any sketch that holds
// the line. The order of the arguments within the constraint does not matter.
bool IsValidPairedInfiniteLineInSketch(tag_t line, tag_t segment) {
    if (line == NULL_TAG || segment == NULL_TAG || line == segment) return false;
    for (tag_t s : SKET_ask_sketches_of_member(line))
        for (tag_t con : SKET_ask_constraints(s)) {
            const SKETCH_con* object = ConOf(con);
            const std::vector<tag_t> tags = Tags(object, SKETCH_con::geometryAttId);
            if (OM_ask_int(object, SKETCH_con::classAttId) == SKET_CON_CLASS_ordinary &&
                OM_ask_int(object, SKETCH_con::typeAttId) == SKET_CON_collinear && Contains(tags, line) &&
                Contains(tags, segment))
                return true;
        }
    return false;
}

void MoveConstraintsFromSegmentToInfiniteLine(tag_t segment, tag_t line) {
    if (segment == NULL_TAG || line == NULL_TAG || segment == line || !Alive(line)) return;
    for (tag_t s : SKET_ask_sketches_of_member(segment)) {
        // The line becomes a member before any constraint is changed to name it, keeping the rule
        // of SKET_create_con that constraints relate members. The segment stays a member.
        Append(SketchOf(s), SKETCH::membersAttId, line);
        for (tag_t con : SKET_ask_constraints(s)) {
            SKETCH_con* object = ConOf(con);
            std::vector<tag_t> tags = Tags(object, SKETCH_con::geometryAttId);
            if (!Contains(tags, segment)) continue;
            // A relation between the two has nothing left to relate.
            if (Contains(tags, line)) {
                SKET_delete_con_tag(con);
                continue;
            }
            // Puts the line in the same position the segment had, which matters for constraints
            // whose geometry is read by index.
            std::replace(tags.begin(), tags.end(), segment, line);
            SetTags(object, SKETCH_con::geometryAttId, tags);
        }
    }
}

}  // namespace Orvo::Sketch
