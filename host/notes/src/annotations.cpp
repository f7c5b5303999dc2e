// Annotations, leaders, dimensions and drafting points (schema Orvo::NOTES).
#include "notes/annotations.h"

#include <cmath>
#include <initializer_list>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om_cast.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "docu/update.h"

using Orvo::ANN_BASE;
using Orvo::ANN_DRFPT;
using Orvo::ANNOT_annotation;
using Orvo::LEADER;
using Orvo::Annot::BaseDimension;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;

// Registers five persistent annotation classes with the object manager and supplies the functions
// that create, edit and query their objects. Creators and setters check their input first, then
// write attributes through the OM_set calls; bad input ends in ERROR_raise, while the queries
// answer with false, 0 or an error code. Tags are turned into objects by Find, which yields null
// for anything that is not a live object of the wanted class, so a stale tag reads as absent.
// Registration runs during static initialization and relies on the order of definitions below; the
// entity types are mapped later, when the first object is created.
int ANN_BASEClassId = 0;
int ANNOT_annotationClassId = 0;
int LEADERClassId = 0;
int Annot_BaseDimensionClassId = 0;
int ANN_DRFPTClassId = 0;

namespace Orvo {
// Each reference is bound to the global int whose address also goes to Register, so the class
// member and the global are one variable and cannot drift apart.
int& ANN_BASE::ThisClassId = ANN_BASEClassId;
int& ANNOT_annotation::ThisClassId = ANNOT_annotationClassId;
int& LEADER::ThisClassId = LEADERClassId;
int& Annot::BaseDimension::ThisClassId = Annot_BaseDimensionClassId;
int& ANN_DRFPT::ThisClassId = ANN_DRFPTClassId;
// The attribute tables below take the addresses of these ids, and the setters then name the
// attribute to write by them.
OM::AttributeId ANN_BASE::assocValidityAttId, ANN_BASE::retainedAttId;
OM::AttributeId ANNOT_annotation::boxAttId, ANNOT_annotation::leadersAttId, ANNOT_annotation::originPointAttId,
    ANNOT_annotation::originFlagAttId, ANNOT_annotation::baseFrameBarAttId;
OM::AttributeId LEADER::verticesAttId, LEADER::vertexCountAttId;
OM::AttributeId Annot::BaseDimension::extensionLinesAttId, Annot::BaseDimension::extensionLinesSetAttId,
    Annot::BaseDimension::arrowsAttId, Annot::BaseDimension::arrowsSetAttId;
OM::AttributeId ANN_DRFPT::dataAttId;
}  // namespace Orvo

namespace {

// An array because the registrant takes a list of schema names; the literal 1 passed just before
// it in Register is its length and has to grow with it.
const char* const kSchemaNames[] = {"Orvo::NOTES"};
constexpr const char* kSchema = "Orvo::NOTES";

template <class T>
OM::ClassRegistrant Register(const char* name, int* classId, unsigned number, OM::ClassAttributeStruct* atts,
                             unsigned count, const char* superclass) {
    // The class constructors are protected, so creation and size come from ClassAccess, which
    // every class here declares as a friend. T must be the class whose id, name and attribute
    // table are passed along with it, as nothing here compares them.
    return OM::ClassRegistrant(name, 0, nullptr, classId, number, 0, count, atts, superclass, kSchema, 1, kSchemaNames,
                               1, ClassAccess::Create<T>, ClassAccess::Size<T>, nullptr, nullptr);
}

// Each row ties an attribute id to a name, a number, a type and the offset of the member that
// holds the value. Attribute numbers follow the class number: class 100 has 101 and 102, class 200
// starts at 201.
OM::ClassAttributeStruct g_baseAtts[] = {
    AttributeEntry(&ANN_BASEClassId, &ANN_BASE::assocValidityAttId, "assoc_validity", 101,
                   OM_FIELD_OFFSET(ANN_BASE, m_assocValidity), OM::kTypeInt),
    AttributeEntry(&ANN_BASEClassId, &ANN_BASE::retainedAttId, "retained", 102, OM_FIELD_OFFSET(ANN_BASE, m_retained),
                   OM::kTypeLogical),
};
// The element counts must match the member arrays: 9 doubles for the box, ANN_MAX_LEADERS and
// ANN_MAX_FRAME_BAR_LINES tags. Only base_frame_bar is entered with kAttReference;
// IsComponentOfBaseFrameBar looks for references made through exactly this attribute.
OM::ClassAttributeStruct g_annotationAtts[] = {
    AttributeEntry(&ANNOT_annotationClassId, &ANNOT_annotation::boxAttId, "box", 201,
                   OM_FIELD_OFFSET(ANNOT_annotation, m_box), OM::kTypeDouble, 0, 9),
    AttributeEntry(&ANNOT_annotationClassId, &ANNOT_annotation::leadersAttId, "leaders", 202,
                   OM_FIELD_OFFSET(ANNOT_annotation, m_leaders), OM::kTypeTag, 0, ANN_MAX_LEADERS),
    AttributeEntry(&ANNOT_annotationClassId, &ANNOT_annotation::originPointAttId, "origin_point", 203,
                   OM_FIELD_OFFSET(ANNOT_annotation, m_originPoint), OM::kTypeTag),
    AttributeEntry(&ANNOT_annotationClassId, &ANNOT_annotation::originFlagAttId, "origin_flag", 204,
                   OM_FIELD_OFFSET(ANNOT_annotation, m_originFlag), OM::kTypeInt),
    AttributeEntry(&ANNOT_annotationClassId, &ANNOT_annotation::baseFrameBarAttId, "base_frame_bar", 205,
                   OM_FIELD_OFFSET(ANNOT_annotation, m_baseFrameBar), OM::kTypeTag, OM::kAttReference,
                   ANN_MAX_FRAME_BAR_LINES),
};
OM::ClassAttributeStruct g_leaderAtts[] = {
    AttributeEntry(&LEADERClassId, &LEADER::verticesAttId, "vertices", 301, OM_FIELD_OFFSET(LEADER, m_vertices),
                   OM::kTypeDouble, 0, 3 * ANN_LEADER_MAX_VERTICES),
    AttributeEntry(&LEADERClassId, &LEADER::vertexCountAttId, "vertex_count", 302,
                   OM_FIELD_OFFSET(LEADER, m_vertexCount), OM::kTypeInt),
};
// The two _set attributes are bit masks that say which parts of the coordinate arrays hold data.
// Queries test the mask and not the coordinates, since (0, 0, 0) is a valid position.
OM::ClassAttributeStruct g_dimensionAtts[] = {
    AttributeEntry(&Annot_BaseDimensionClassId, &BaseDimension::extensionLinesAttId, "extension_lines", 401,
                   OM_FIELD_OFFSET(BaseDimension, m_extensionLines), OM::kTypeDouble, 0, 6 * ANN_DIM_EXTENSION_LINES),
    AttributeEntry(&Annot_BaseDimensionClassId, &BaseDimension::extensionLinesSetAttId, "extension_lines_set", 402,
                   OM_FIELD_OFFSET(BaseDimension, m_extensionLinesSet), OM::kTypeInt),
    AttributeEntry(&Annot_BaseDimensionClassId, &BaseDimension::arrowsAttId, "arrows", 403,
                   OM_FIELD_OFFSET(BaseDimension, m_arrows), OM::kTypeDouble, 0, 3 * ANN_DIM_ARROWS),
    AttributeEntry(&Annot_BaseDimensionClassId, &BaseDimension::arrowsSetAttId, "arrows_set", 404,
                   OM_FIELD_OFFSET(BaseDimension, m_arrowsSet), OM::kTypeInt),
};
OM::ClassAttributeStruct g_drfptAtts[] = {
    AttributeEntry(&ANN_DRFPTClassId, &ANN_DRFPT::dataAttId, "data", 501, OM_FIELD_OFFSET(ANN_DRFPT, m_data),
                   OM::kTypeDouble, 0, 6),
};

template <std::size_t N>
constexpr unsigned Count(const OM::ClassAttributeStruct (&)[N]) {
    // The length is deduced from the array type, so a row added to a table is counted without
    // further edits; passing a pointer would not compile.
    return static_cast<unsigned>(N);
}

// Registered in this order (a superclass before its subclasses) when the library
// loads, and kept for its lifetime.
const OM::ClassRegistrant g_base = Register<ANN_BASE>("Orvo::ANN_BASE", &ANN_BASEClassId, 100, g_baseAtts,
                                                      Count(g_baseAtts), "Orvo::RM_displayable_entity");
const OM::ClassRegistrant g_annotation = Register<ANNOT_annotation>("Orvo::ANNOT_annotation", &ANNOT_annotationClassId,
                                                                    200, g_annotationAtts, Count(g_annotationAtts),
                                                                    "Orvo::ANN_BASE");
const OM::ClassRegistrant g_leader = Register<LEADER>("Orvo::LEADER", &LEADERClassId, 300, g_leaderAtts,
                                                      Count(g_leaderAtts), "Orvo::ANN_BASE");
// Its superclass is the annotation, not ANN_BASE, so a dimension also passes
// Find<ANNOT_annotation>, and the box, leader, origin and frame bar setters accept it.
const OM::ClassRegistrant g_dimension = Register<BaseDimension>("Orvo::Annot::BaseDimension",
                                                                &Annot_BaseDimensionClassId, 400, g_dimensionAtts,
                                                                Count(g_dimensionAtts), "Orvo::ANNOT_annotation");
const OM::ClassRegistrant g_drfpt = Register<ANN_DRFPT>("Orvo::ANN_DRFPT", &ANN_DRFPTClassId, 500, g_drfptAtts,
                                                        Count(g_drfptAtts), "Orvo::ANN_BASE");

// Callers carry on without testing a result, so they depend on ERROR_raise not returning here.
void Refuse(const char* what) { ERROR_raise(__FILE__, __LINE__, ANN_ERR_BAD_DATA, "Annotation data: %s", what); }

// Rejects NaN as well as both infinities. The caller guarantees that `count` values can be read.
bool Finite(const double* values, int count) {
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

// Every vector has three values. A null pointer is tested before it is read and is refused with
// the same message as a value that is not finite.
void CheckFinite(std::initializer_list<const double*> vectors) {
    for (const double* v : vectors)
        if (!v || !Finite(v, 3)) Refuse("a vector that is not finite");
}

// The live object of the tag when it is of class T (subclasses included), else null.
template <class T>
T* Find(tag_t tag) {
    // The stub test comes before the class test, so a stub is never handed out as an object whose
    // members can be read. Tag 0 is not looked up at all.
    OM::Object* o = tag ? TAG_ask_pointer_of_tag(tag) : nullptr;
    return o && !OM_is_stub(o) ? OM::ObjectIfOfClass<T>(o) : nullptr;
}

template <class T>
T* FindOrRefuse(tag_t tag, const char* kind) {
    // The result is used without a null test by the setters, which again depends on ERROR_raise
    // leaving the function.
    T* object = Find<T>(tag);
    if (!object) ERROR_raise(__FILE__, __LINE__, ANN_ERR_WRONG_OBJECT, "%u is no %s", tag, kind);
    return object;
}

// The entity types of the classes, mapped once (subtype 0).
void MapTypes() {
    // A static local is initialized once, on the first call, so later creations skip the mapping.
    // ANN_BASE has no entry because no entity type stands for it alone.
    static const bool mapped = [] {
        RM_set_type_class_mapping(ANN_ANNOTATION_TYPE, 0, ANNOT_annotationClassId);
        RM_set_type_class_mapping(ANN_DIMENSION_TYPE, 0, Annot_BaseDimensionClassId);
        RM_set_type_class_mapping(ANN_LEADER_TYPE, 0, LEADERClassId);
        RM_set_type_class_mapping(ANN_DRAFTING_POINT_TYPE, 0, ANN_DRFPTClassId);
        return true;
    }();
    (void)mapped;
}

// Callers check their geometry before coming here, so refused data leaves no half-filled object
// behind. The mapping must exist before the entity is initialized, and the subtype 0 passed there
// is the one MapTypes registers.
OM::Object* NewObject(tag_t part, int classId) {
    OM::Object* p = part ? TAG_ask_pointer_of_tag(part) : nullptr;
    if (!p || !PART_is_part_loaded(part)) ERROR_raise(__FILE__, __LINE__, ANN_ERR_WRONG_OBJECT, "%u is no part", part);
    MapTypes();
    OM::Object* o = OM_create_object(classId);
    RM_init_entity_with_subtype(o, part, 0);
    return o;
}

// Values go through the object manager's setter one element at a time instead of straight into the
// member, which would bypass its record of changes. `first` is an index into the flat array, not a
// vector number.
void SetReals(OM::Object* o, const OM::AttributeId& att, int first, const double* v, int count) {
    for (int i = 0; i < count; ++i) OM_set_real_elem(o, att, first + i, v[i]);
}

// Fixes the layout AskPoint and AskOrigin read: elements 0 to 2 are the corner, 3 to 5 the width
// vector, 6 to 8 the height vector.
void WriteBox(OM::Object* o, const double corner[3], const double width[3], const double height[3]) {
    SetReals(o, ANNOT_annotation::boxAttId, 0, corner, 3);
    SetReals(o, ANNOT_annotation::boxAttId, 3, width, 3);
    SetReals(o, ANNOT_annotation::boxAttId, 6, height, 3);
}

// The count is checked first because it bounds the read that follows: 8 vertices mean 24 values,
// the full size of m_vertices.
void CheckLeaderVertices(int count, const double* vertices) {
    if (count < 2 || count > ANN_LEADER_MAX_VERTICES) Refuse("a leader needs 2 to 8 vertices");
    if (!vertices || !Finite(vertices, 3 * count)) Refuse("a leader vertex that is not finite");
}

// Going from 5 vertices to 3 rewrites elements 0 to 8 and leaves 9 to 14 as they were. The count
// is what hides the old values, so readers must stay below m_vertexCount.
void WriteLeader(OM::Object* o, int count, const double* vertices) {
    SetReals(o, LEADER::verticesAttId, 0, vertices, 3 * count);
    OM_set_int(o, LEADER::vertexCountAttId, count);
}

// a + t (b - a)
void Along(const double a[3], const double b[3], double t, double out[3]) {
    // `t` is not clamped: from 2 to 6, t = 0.25 gives 3 and t = 1.5 gives 8, beyond the end.
    for (int i = 0; i < 3; ++i) out[i] = a[i] + t * (b[i] - a[i]);
}

// Shared by notes and dimensions, which differ here only in class id. The vectors are checked
// before the object exists.
tag_t CreateBoxed(tag_t part, int classId, const double corner[3], const double width[3], const double height[3]) {
    CheckFinite({corner, width, height});
    OM::Object* o = NewObject(part, classId);
    WriteBox(o, corner, width, height);
    OM_set_int(o, ANNOT_annotation::originFlagAttId, 0);
    return OM_ask_object_tag(o);
}

}  // namespace

namespace Orvo {

// With C = (0, 0, 0), W = (4, 0, 0) and H = (0, 2, 0), side 2 runs from (4, 2, 0) to (0, 2, 0), so
// t = 0.25 gives (3, 2, 0).
bool ANNOT_annotation::AskPoint(double t, int block, int side, double point[3]) const {
    if (block != 1 || side < 0 || side > 3) return false;
    const double* c = m_box;
    const double* w = m_box + 3;
    const double* h = m_box + 6;
    // The box's corners anticlockwise from C; side s runs from corner s to corner s + 1.
    double corners[4][3];
    for (int i = 0; i < 3; ++i) {
        corners[0][i] = c[i];
        corners[1][i] = c[i] + w[i];
        corners[2][i] = c[i] + w[i] + h[i];
        corners[3][i] = c[i] + h[i];
    }
    // The modulo closes the box: side 3 ends at corner 0.
    Along(corners[side], corners[(side + 1) % 4], t, point);
    return true;
}

bool ANNOT_annotation::HasLeaders() const {
    // A nonzero slot is not enough; its tag must still lead to a live leader.
    for (tag_t leader : m_leaders)
        if (Find<LEADER>(leader)) return true;
    return false;
}

// Leaders count from 1 and lines from 0, so leader 1 sits in slot 0. The line's ends go into
// locals first, which keeps `point` untouched on failure.
bool ANNOT_annotation::AskLeaderPoint(double t, int line, int nth, double point[3]) const {
    if (nth < 1 || nth > ANN_MAX_LEADERS) return false;
    const LEADER* leader = Find<LEADER>(m_leaders[nth - 1]);
    double start[3], end[3];
    if (!leader || !leader->AskLine(line, start, end)) return false;
    Along(start, end, t, point);
    return true;
}

// The point's tag alone decides whether there is a record; the flag plays no part in that.
bool ANNOT_annotation::AskOriginRecord(ANN_origin_record_s* record) const {
    if (m_originPoint == NULL_TAG) return false;
    record->point = m_originPoint;
    record->flag = m_originFlag;
    return true;
}

void ANNOT_annotation::AskOrigin(double origin[3]) const {
    for (int i = 0; i < 3; ++i) origin[i] = m_box[i];
}

bool LEADER::AskLine(int line, double start[3], double end[3]) const {
    if (line < 0 || line + 1 >= m_vertexCount) return false;
    for (int i = 0; i < 3; ++i) {
        start[i] = m_vertices[3 * line + i];
        end[i] = m_vertices[3 * (line + 1) + i];
    }
    return true;
}

bool Annot::Dimension::DimAskExtensionLineEndPoints(tag_t dimension, int index, double start[3], double end[3]) {
    const BaseDimension* d = Find<BaseDimension>(dimension);
    if (!d || index < 0 || index >= ANN_DIM_EXTENSION_LINES || !(d->m_extensionLinesSet & (1 << index))) return false;
    for (int i = 0; i < 3; ++i) {
        start[i] = d->m_extensionLines[6 * index + i];
        end[i] = d->m_extensionLines[6 * index + 3 + i];
    }
    return true;
}

// The object manager's reference index names the annotations that refer to the
// line, so no annotation has to be visited.
bool Annot::FrameBarUtils::IsComponentOfBaseFrameBar(tag_t line) {
    if (line == NULL_TAG) return false;
    std::vector<OM_reference_s> references;
    OM_ask_references_to_tag(line, references);
    // Other attributes may refer to the same line, so the attribute is compared too, and a
    // referrer that is only a stub does not count.
    for (const OM_reference_s& r : references)
        if (r.attribute == ANNOT_annotation::baseFrameBarAttId && r.referrer && !OM_is_stub(r.referrer)) return true;
    return false;
}

}  // namespace Orvo

// ---- The drafting application's side ----

tag_t ANNOT_create_annotation(tag_t part, const double corner[3], const double width[3], const double height[3]) {
    return CreateBoxed(part, ANNOT_annotationClassId, corner, width, height);
}

tag_t ANNOT_create_dimension(tag_t part, const double corner[3], const double width[3], const double height[3]) {
    return CreateBoxed(part, Annot_BaseDimensionClassId, corner, width, height);
}

// Both checks precede the first write, so a refusal leaves the old box whole. The change is logged
// after the new values are in place.
void ANNOT_set_box(tag_t annotation, const double corner[3], const double width[3], const double height[3]) {
    ANNOT_annotation* a = FindOrRefuse<ANNOT_annotation>(annotation, "annotation");
    CheckFinite({corner, width, height});
    WriteBox(a, corner, width, height);
    UPDATE_log_entity_changed(annotation);
}

tag_t ANNOT_create_leader(tag_t part, int count, const double* vertices) {
    CheckLeaderVertices(count, vertices);
    OM::Object* o = NewObject(part, LEADERClassId);
    WriteLeader(o, count, vertices);
    return OM_ask_object_tag(o);
}

void ANNOT_set_leader_vertices(tag_t leader, int count, const double* vertices) {
    LEADER* l = FindOrRefuse<LEADER>(leader, "leader");
    CheckLeaderVertices(count, vertices);
    WriteLeader(l, count, vertices);
    UPDATE_log_entity_changed(leader);
}

// NULL_TAG skips the leader check and empties the slot. The annotation is logged as changed, not
// the leader, because the slot belongs to the annotation.
void ANNOT_attach_leader(tag_t annotation, int nth, tag_t leader) {
    ANNOT_annotation* a = FindOrRefuse<ANNOT_annotation>(annotation, "annotation");
    if (nth < 1 || nth > ANN_MAX_LEADERS) Refuse("leaders are numbered 1 to 4");
    if (leader != NULL_TAG) (void)FindOrRefuse<LEADER>(leader, "leader");
    OM_set_tag_elem(a, ANNOT_annotation::leadersAttId, nth - 1, leader);
    UPDATE_log_entity_changed(annotation);
}

void ANNOT_set_extension_line(tag_t dimension, int index, const double start[3], const double end[3]) {
    BaseDimension* d = FindOrRefuse<BaseDimension>(dimension, "dimension");
    if (index < 0 || index >= ANN_DIM_EXTENSION_LINES) Refuse("extension lines are 0 and 1");
    CheckFinite({start, end});
    SetReals(d, BaseDimension::extensionLinesAttId, 6 * index, start, 3);
    SetReals(d, BaseDimension::extensionLinesAttId, 6 * index + 3, end, 3);
    OM_set_int(d, BaseDimension::extensionLinesSetAttId, d->m_extensionLinesSet | (1 << index));
    UPDATE_log_entity_changed(dimension);
}

void ANNOT_set_arrow(tag_t dimension, int sequence, const double position[3]) {
    BaseDimension* d = FindOrRefuse<BaseDimension>(dimension, "dimension");
    if (sequence < 1 || sequence > ANN_DIM_ARROWS) Refuse("arrows have the sequence numbers 1 and 2");
    CheckFinite({position});
    // Sequence 2 writes elements 3 to 5 and sets mask 2; the other arrow keeps its position and
    // bit.
    SetReals(d, BaseDimension::arrowsAttId, 3 * (sequence - 1), position, 3);
    OM_set_int(d, BaseDimension::arrowsSetAttId, d->m_arrowsSet | (1 << (sequence - 1)));
    UPDATE_log_entity_changed(dimension);
}

// Passing NULL_TAG as the point leaves the annotation without a record, whatever the flag.
void ANNOT_set_origin_record(tag_t annotation, tag_t point, int flag) {
    ANNOT_annotation* a = FindOrRefuse<ANNOT_annotation>(annotation, "annotation");
    OM_set_tag(a, ANNOT_annotation::originPointAttId, point);
    OM_set_int(a, ANNOT_annotation::originFlagAttId, flag);
}

void ANNOT_set_base_frame_bar(tag_t annotation, int count, const tag_t* lines) {
    ANNOT_annotation* a = FindOrRefuse<ANNOT_annotation>(annotation, "annotation");
    if (count < 0 || count > ANN_MAX_FRAME_BAR_LINES) Refuse("a base frame bar has 0 to 8 lines");
    if (count > 0 && !lines) Refuse("no lines given");
    // All tags are checked before any slot is written, so a bad third line does not leave a mix of
    // old and new lines.
    for (int i = 0; i < count; ++i)
        if (!RM_is_entity_displayable(lines[i]))
            ERROR_raise(__FILE__, __LINE__, ANN_ERR_WRONG_OBJECT, "%u is no line", lines[i]);
    // All eight slots are written: with 2 lines, slots 2 to 7 become NULL_TAG and drop the lines
    // they had. A count of 0 clears the bar, and `lines` may then be null.
    for (int i = 0; i < ANN_MAX_FRAME_BAR_LINES; ++i)
        OM_set_tag_elem(a, ANNOT_annotation::baseFrameBarAttId, i, i < count ? lines[i] : NULL_TAG);
    UPDATE_log_entity_changed(annotation);
}

// Anchor and offset are stored apart, in elements 0 to 2 and 3 to 5; their sum is left to whoever
// asks for the position.
tag_t ANN_DRFPT_create(tag_t part, const double anchor[3], const double offset[3]) {
    CheckFinite({anchor, offset});
    OM::Object* o = NewObject(part, ANN_DRFPTClassId);
    SetReals(o, ANN_DRFPT::dataAttId, 0, anchor, 3);
    SetReals(o, ANN_DRFPT::dataAttId, 3, offset, 3);
    return OM_ask_object_tag(o);
}

void ANN_DRFPT_set(tag_t drafting_point, const double anchor[3], const double offset[3]) {
    ANN_DRFPT* d = FindOrRefuse<ANN_DRFPT>(drafting_point, "drafting point");
    CheckFinite({anchor, offset});
    SetReals(d, ANN_DRFPT::dataAttId, 0, anchor, 3);
    SetReals(d, ANN_DRFPT::dataAttId, 3, offset, 3);
    UPDATE_log_entity_changed(drafting_point);
}

// Looked up through the common base, so notes, dimensions, leaders and drafting points are all
// accepted. The validity code is stored as given.
void ANN_RETAIN_set_state(tag_t object, bool retained, int validity) {
    ANN_BASE* a = FindOrRefuse<ANN_BASE>(object, "annotation object");
    OM_set_logical(a, ANN_BASE::retainedAttId, retained);
    OM_set_int(a, ANN_BASE::assocValidityAttId, validity);
    UPDATE_log_entity_changed(object);
}

// ---- Queries ----

int ANN_RETAIN_ask_assoc_validity(tag_t object) {
    // The fallback 0 is also the code for an associated object, so the answer does not tell
    // whether the tag was an annotation object.
    const ANN_BASE* a = Find<ANN_BASE>(object);
    return a ? a->m_assocValidity : 0;
}

bool ANN_RETAIN_is_object_retained(tag_t object) {
    const ANN_BASE* a = Find<ANN_BASE>(object);
    return a && a->m_retained;
}

bool ANN_ARROW_ask_arrow_location_from_sequence(tag_t dimension, int sequence, double position[3]) {
    const BaseDimension* d = Find<BaseDimension>(dimension);
    // The mask separates an arrow never set from one placed at the origin.
    if (!d || sequence < 1 || sequence > ANN_DIM_ARROWS || !(d->m_arrowsSet & (1 << (sequence - 1)))) return false;
    for (int i = 0; i < 3; ++i) position[i] = d->m_arrows[3 * (sequence - 1) + i];
    return true;
}

int ANN_DRFPT_ask_data(tag_t drafting_point, double values[6], bool in_view) {
    const ANN_DRFPT* d = Find<ANN_DRFPT>(drafting_point);
    // The object is checked before the view, so a wrong tag gives ANN_ERR_WRONG_OBJECT even when
    // view coordinates are asked for. Errors are returned here, not raised as in the setters.
    if (!d) return ANN_ERR_WRONG_OBJECT;
    if (in_view) return ANN_ERR_BAD_DATA;
    for (int i = 0; i < 6; ++i) values[i] = d->m_data[i];
    return 0;
}
