// Legacy faces, edges and loops of the older numbered interface, on the record
// manager's links and element records and on the face and edge wrappers.
#include "core/es_face_edge.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "docu/es_legacy.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/rm_elements.h"
#include "docutools/docutools.h"
#include "docutools/legacy_faces.h"
#include "docutools/solid.h"
#include "entity/ES_geom.h"
#include "instances/es_occ.h"
#include "instances/occ.h"
#include "numera/numbered.h"
#include "numera/vector.h"
#include "timeline/face_features.h"
#include "timeline/refs.h"

using namespace Orvo;

namespace {

// ---- Record fields --------------------------------------------------------------------

// A face's body, and the body's faces.
constexpr int kFaceBody = 0x11fc1;
// The partner end of kFaceBody, kept on the body. Each partner constant here is its link constant
// plus 0x20000000, so the two of a pair have to change together.
constexpr int kBodyFaces = 0x20011fc1;
// Peripheral and hole loops of a face (links to each loop's first edge), and the
// partner fields on those edges.
constexpr int kPeripheralLoops = 0x100117e1;
// Kept on the loop's first edge. StartsLoop and es7230 tell a loop's first edge by a link being
// present in this field or in kHoleLoopOf.
constexpr int kPeripheralLoopOf = 0x300117e1;
constexpr int kHoleLoops = 0x10011881;
constexpr int kHoleLoopOf = 0x30011881;
// An edge's next edge in its loop ring, and the partner field on the next edge.
constexpr int kNextEdge = 0x100117c1;
constexpr int kPreviousEdge = 0x300117c1;
// An edge's first and second curve links. The record manager keeps the partner
// end of each on the curve, and the two reals of each link (its parameter range)
// as an element record of two positions in step with the links.
constexpr int kFirstCurve = 0x50091fe3;
constexpr int kFirstCurveOf = 0x70091fe3;
// The range field runs in step with the link field: element n here belongs to link n of
// kFirstCurve. AddCurveLink and ClearCurveLink change both together for that reason.
constexpr int kFirstCurveRange = 0x50091fe4;
constexpr int kSecondCurve = 0x50092003;
constexpr int kSecondCurveOf = 0x70092003;
constexpr int kSecondCurveRange = 0x50092004;
constexpr int kRangeWidth = 2;
// A face's surface data: ints at positions 1 to 4 (position 3 the flag word),
// reals at 5 to 8.
constexpr int kSurfaceData = 0x141e42;
// Four ints and four reals share one element of eight positions. The readers and setters in these
// functions address element 1, so a face is meant to hold a single such element.
constexpr int kSurfaceDataWidth = 8;
constexpr int kFlagWordPosition = 3;
constexpr int kFirstRealPosition = 5;
// The bit of the flag word that es7149 and es7151 read and write.
constexpr int kSurfaceFlagBit = 3;
// A face's elements of two ints (positions 1, 2) and two reals (3, 4).
constexpr int kPairData = 0xa1fa2;
// The ints come first in the element although the entry points take their arguments as int, real,
// int, real.
constexpr int kPairDataWidth = 4;
// A face's count record: one int item per count.
constexpr int kFaceCount = 0x11ee0;
// Keyed value lists: values from position 1, key at 7, count at 8.
constexpr int kKeyedValues = 0x84846;
// With the key at position 7, positions 1 to 6 are left for values. A seventh value would
// overwrite the key, which is why counts go through CheckValueCount before they are used.
constexpr int kKeyedValuesWidth = 8;
constexpr int kKeyPosition = 7;
constexpr int kCountPosition = 8;
// Keyed int pairs (the second int is the key), one real, one int.
constexpr int kKeyedPairs = 0x248a0;
// Position 1 holds the value and position 2 the key that KeyedPair searches by.
constexpr int kPairWidth = 2;
constexpr int kSingleReal = 0xc184860;
constexpr int kSingleInt = 0x23c80;

// Type codes of the surface features whose face and values es7179h reads: the
// first reads its values from the third and first expressions, the second from
// the first and second.
constexpr int kThirdAndFirstValueFeature = 200;
constexpr int kFirstAndSecondValueFeature = 190;
// The surface type of offset faces, whose offset a copy carries.
constexpr int kOffsetSurface = 65;
// The class test's code for a face or edge query of another object.
constexpr int kNotFaceOrEdge = 660008;
// Length of the notice es7164 gives of itself.
constexpr int kUntestedNoticeLength = 30;

// Face classes by surface type.
struct FaceClass {
    int surfaceType;
    // Holds the address of the class id, not its value, so FaceClassOf reads the id at the time of
    // the lookup.
    const int* classId;
};
// Maps a surface type to the class its face object is created with. A type without a row here
// cannot be given a face: FaceClassOf raises for it, so a new surface type needs a row first.
const FaceClass kFaceClasses[] = {
    {16, &ES_geom_cylinderClassId},      {17, &ES_geom_coneClassId},        {18, &ES_geom_sphereClassId},
    {19, &ES_geom_surf_of_revClassId},   {20, &ES_geom_tabcylClassId},      {21, &ES_geom_ruled_surfClassId},
    {22, &ES_geom_bounded_planeClassId}, {23, &ES_geom_fillet_surfClassId}, {24, &ES_geom_sculpt_surfClassId},
    {43, &ES_geom_b_surfClassId},        {65, &ES_geom_offset_surfClassId}, {66, &ES_geom_foreign_surfClassId},
};

// ---- Common rules ------------------------------------------------------------------------

tag_t Prototype(tag_t tag) { return ES__find_prototype_of_occ(tag); }

// A tag found through the prototype of `asked`, as `asked`'s occurrence sees it.
tag_t AsSeenBy(tag_t asked, tag_t found) {
    // Nothing found stays NULL_TAG, and a question asked about a prototype gets the prototype's
    // own answer. An occurrence is established only when the question came through one.
    if (found == NULL_TAG || !OCC_is_entity_occurrence(asked)) return found;
    return OCC_establish_occurrence(OCC_ask_part_occurrence(asked), found);
}

// A kernel face entity stands for its legacy face (an occurrence of one for the
// legacy face's occurrence).
tag_t MapKernelFace(tag_t face) {
    // The type is read from the prototype, but the original tag is handed back when it is not a
    // kernel face. Callers can therefore pass either kind of tag and keep the occurrence context
    // of the one they were given.
    tag_t prototype = Prototype(face);
    int type = 0, subtype = 0;
    rm515(prototype, &type, &subtype);
    if (type != PX_SOLID_TYPE || subtype != PX_SOLID_FACE) return face;
    return AsSeenBy(face, es70sf5(&prototype));
}

// Raises if one of the values is NaN or infinite. Callers run it before they write, so that a
// refused value leaves no partly written record behind; `what` only words the message.
void RequireFinite(const double* values, int count, const char* what) {
    if (!Math::AllFinite(values, count))
        ERROR_internal(__FILE__, __LINE__, "The %s given are not all finite numbers", what);
}

// Normals and senses are stored as 16-bit values, and a plain cast would silently change a larger
// one: 40000 would become -25536. Out-of-range input is raised under the same code as the class
// tests.
short Short(int value, const char* what) {
    if (value < SHRT_MIN || value > SHRT_MAX)
        ERROR_raise(__FILE__, __LINE__, kNotFaceOrEdge, "The %s %d does not fit in 16 bits", what, value);
    return static_cast<short>(value);
}

// The class test is what makes the static_cast valid, so a face has to be fetched through here
// before its normal or extents are touched. Subclasses of the face class pass as well.
ES_geom_face* FaceOrRaise(tag_t face) {
    RM_entity* entity = RM_ask_non_null_entity(face, 1);
    if (!OM::IsSubClass(entity->GetClassId(), ES_geom_faceClassId))
        ERROR_raise(__FILE__, __LINE__, kNotFaceOrEdge, "Tag %x is not a face entity", face);
    return static_cast<ES_geom_face*>(entity);
}

// The edge counterpart of FaceOrRaise, needed before the sense of an edge is read or set.
ES_geom_edge* EdgeOrRaise(tag_t edge) {
    RM_entity* entity = RM_ask_non_null_entity(edge, 1);
    if (!OM::IsSubClass(entity->GetClassId(), ES_geom_edgeClassId))
        ERROR_raise(__FILE__, __LINE__, kNotFaceOrEdge, "Tag %x is not an edge entity", edge);
    return static_cast<ES_geom_edge*>(entity);
}

// The face whose surface data is read. Occurrences of this host hold no records
// of their own, so an occurrence is always read through its prototype.
tag_t SurfaceDataHolder(tag_t face) { return Prototype(face); }

// Counts the loops of one kind, or of both for ES_LOOP_ANY. A kind that is neither ES_LOOP_HOLE
// nor ES_LOOP_ANY is counted as peripheral. The face must already be a prototype, since the tag is
// not mapped here.
int LoopsOf(tag_t face, int kind) {
    switch (kind) {
    case ES_LOOP_HOLE: return rm503(face, kHoleLoops);
    case ES_LOOP_ANY: return rm503(face, kPeripheralLoops) + rm503(face, kHoleLoops);
    default: return rm503(face, kPeripheralLoops);
    }
}

// ---- Curve links of an edge --------------------------------------------------------------

struct CurveField {
    // Bundles the three field codes of one curve slot, so that the helpers below serve the first
    // and the second curve alike and cannot mix a link of one with a range of the other.
    int link, partner, range;
};
constexpr CurveField kFirst{kFirstCurve, kFirstCurveOf, kFirstCurveRange};
constexpr CurveField kSecond{kSecondCurve, kSecondCurveOf, kSecondCurveRange};

// The link and its range are appended as a pair, which keeps the element numbers of the two fields
// equal. The reals are stored as given: a range for the first curve must already be in fractions
// of the curve's own range.
void AddCurveLink(tag_t edge, const CurveField& field, tag_t curve, const double reals[2]) {
    RM_add_link(edge, field.link, curve, field.partner);
    RM_append_element(edge, field.range, kRangeWidth, reals);
}

// Element 1 of a curve field: the curve and its two reals (0 when none).
tag_t FirstCurveLink(tag_t edge, const CurveField& field, double reals[2]) {
    // Without a curve the range is not read and `reals` keeps what the caller had in it, so the
    // returned tag has to be tested first.
    const tag_t curve = RM_ask_link(edge, field.link, 1);
    if (curve != NULL_TAG) RM_ask_element_reals(edge, field.range, kRangeWidth, 1, 1, kRangeWidth, reals);
    return curve;
}

// Drops element 1 of the link and of its range together, and does nothing when there is no link.
// Removing only one of them would leave later ranges paired with the wrong curves.
void ClearCurveLink(tag_t edge, const CurveField& field) {
    if (RM_ask_link(edge, field.link, 1) == NULL_TAG) return;
    RM_remove_link(edge, field.link, 1);
    RM_delete_element(edge, field.range, kRangeWidth, 1);
}

// The parameter range of a curve (es0330), refused when it has no length:
// the stored values of an edge are fractions of it.
void CurveRange(tag_t curve, double range[2]) {
    // Starting from an empty range means that if es0330 leaves the values alone, the length test
    // below refuses the curve.
    range[0] = range[1] = 0.0;
    es0330(&curve, range);
    // Written as a negated comparison so that a NaN length fails it too. A range that runs
    // downwards is accepted, because only the absolute length counts.
    if (!(std::abs(range[1] - range[0]) > 0.0) || !Math::AllFinite(range, 2))
        ERROR_internal(__FILE__, __LINE__, "Curve %u has no parameter range to normalise by ([%g, %g])", curve,
                       range[0], range[1]);
}

// Turns curve parameters into fractions of the curve's range: with limits [2, 6], the range [3, 5]
// becomes [0.25, 0.75]. Values outside the limits are not clamped and give fractions below 0 or
// above 1. CurveRange has already refused a zero length, so the division is defined.
void Normalise(tag_t curve, const double range[2], double out[2]) {
    double limits[2];
    CurveRange(curve, limits);
    for (int i = 0; i < 2; ++i) out[i] = (range[i] - limits[0]) / (limits[1] - limits[0]);
}

// ---- Faces ---------------------------------------------------------------------------------

int FaceClassOf(int surfaceType) {
    // A linear search, as the table is short. es7100 also calls this for the check alone, before
    // it creates anything.
    for (const FaceClass& c : kFaceClasses)
        if (c.surfaceType == surfaceType) return *c.classId;
    ERROR_internal(__FILE__, __LINE__, "Surface type %d has no face class", surfaceType);
}

// Creates the face in the current part with the surface type as its entity subtype. The class is
// looked up first, so an unknown type raises before an object exists. Body, normal, surface data
// and loops are left for the caller to add.
tag_t NewFace(int surfaceType) {
    const int classId = FaceClassOf(surfaceType);
    OM::Object* object = OM_create_object(classId);
    const tag_t face = RM_init_entity_with_subtype(object, RM_ask_current_part(), surfaceType);
    const RM_display_data_s display{2, 0, 0, 0};
    RM_set_display_data(face, &display);
    return face;
}

void LinkToBody(tag_t face, tag_t body) { RM_add_link(face, kFaceBody, body, kBodyFaces); }

// Builds the whole element at once: the ints go to positions 1 to 4, widened to double because
// elements are appended as reals, and the reals to positions 5 to 8. It appends and does not
// replace, so it is meant for a face without surface data.
void AppendSurfaceData(tag_t face, const int ints[4], const double reals[4]) {
    double element[kSurfaceDataWidth];
    for (int i = 0; i < 4; ++i) element[i] = ints[i];
    std::copy(reals, reals + 4, element + 4);
    RM_append_element(face, kSurfaceData, kSurfaceDataWidth, element);
}

void ReadSurfaceInts(tag_t face, int ints[4]) { rm425(face, kSurfaceData, kSurfaceDataWidth, 1, 1, 4, ints); }

void ReadSurfaceReals(tag_t face, double reals[4]) {
    RM_ask_element_reals(face, kSurfaceData, kSurfaceDataWidth, 1, kFirstRealPosition, 4, reals);
}

// The copy of a face (es7160, es7164) linked to `body`.
tag_t CopyFace(tag_t source, tag_t firstEdge, bool ownBody) {
    // Body, type, normal and surface data are all read from the prototype, since an occurrence
    // holds no records.
    const tag_t prototype = Prototype(source);
    const tag_t body = RM_ask_link(prototype, kFaceBody, 1);
    const int surfaceType = es0002(&prototype);
    const short normal = FaceOrRaise(prototype)->GetNormal();
    int ints[4];
    ReadSurfaceInts(prototype, ints);
    const tag_t copy = NewFace(surfaceType);
    es0044(&prototype, &copy);
    // With `ownBody` the copy joins the very body the source is linked to; otherwise it joins the
    // body that k710c answers for that one.
    LinkToBody(copy, ownBody ? body : k710c(&body));
    FaceOrRaise(copy)->SetNormal(normal);
    // The reals of the surface data stay behind: a copy takes the ints only.
    const double noReals[4] = {0, 0, 0, 0};
    // The element is appended even though its reals are zero, because es7149, es7151 and es7154
    // work on element 1 and need it to exist.
    AppendSurfaceData(copy, ints, noReals);
    // The given edge becomes the first edge of a peripheral loop of the copy. No other loop of the
    // source is carried over.
    RM_add_link(copy, kPeripheralLoops, firstEdge, kPeripheralLoopOf);
    if (surfaceType == kOffsetSurface) {
        double offset = 0.0;
        int flag = 0;
        es6511(&prototype, &offset, &flag);
        // When es6511 gives a zero flag, the offset it returned is not used and the copy gets 0.
        if (flag == 0) offset = 0.0;
        es6501(&copy, &offset);
    }
    return copy;
}

// ---- Loops ---------------------------------------------------------------------------------

// The number of edges of the edge's part: no ring can hold more.
int EdgesOfPart(tag_t edge) {
    // Walks the legacy edges of the whole part, so the cost grows with the part. Callers take the
    // bound once, before their loop, and not at every step.
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(RM_ask_rm_part_of_entity(edge), ES_LEGACY_EDGE_TYPE, &cycle);
    int count = 0;
    while (RM_next_entity_by_type(&cycle) != NULL_TAG) ++count;
    return count;
}

// An edge without a stored next edge answers itself. This is how a loop of one edge closes, since
// es7206 stores no link from an edge to itself. In a longer ring the same answer means that the
// ring is broken.
tag_t NextEdge(tag_t edge) {
    const tag_t next = RM_ask_link(edge, kNextEdge, 1);
    return next != NULL_TAG ? next : edge;
}

// An edge starts a loop when some face links to it as the first edge of a peripheral or of a hole
// loop. Expects a prototype.
bool StartsLoop(tag_t edge) {
    return RM_ask_link(edge, kPeripheralLoopOf, 1) != NULL_TAG || RM_ask_link(edge, kHoleLoopOf, 1) != NULL_TAG;
}

// Raised by the ring walks when they pass the part's edge count or meet a dead end, so that
// damaged links end in an error and not in an endless loop.
[[noreturn]] void BrokenRing(tag_t edge, const char* entry) {
    ERROR_internal(__FILE__, __LINE__, "%s: the loop ring of edge %u does not close", entry, edge);
}

// ---- Keyed values --------------------------------------------------------------------------

// The element of a keyed value list whose key matches; 0 when none.
int KeyedElement(tag_t entity, int key) {
    // Elements are numbered from 1, which leaves 0 free to mean that the key is absent. The first
    // match wins; es7180 overwrites a matching element in place, so it adds no second one for a
    // key.
    const int n = RM_count_elements(entity, kKeyedValues, kKeyedValuesWidth);
    for (int e = 1; e <= n; ++e) {
        int stored = 0;
        rm425(entity, kKeyedValues, kKeyedValuesWidth, e, kKeyPosition, 1, &stored);
        if (stored == key) return e;
    }
    return 0;
}

// Applied to counts from callers and also to counts read back from a record, since either one is
// then used as a length for copying.
void CheckValueCount(int count, tag_t entity) {
    if (count < 0 || count > ES_KEYED_VALUES_MAX)
        ERROR_internal(__FILE__, __LINE__, "Value count %d of entity %u is outside 0 to %d", count, entity,
                       ES_KEYED_VALUES_MAX);
}

// The same search for keyed pairs, where the key is the second int. Returns the element number
// from 1, or 0 when the key is absent.
int KeyedPair(tag_t entity, int key) {
    const int n = RM_count_elements(entity, kKeyedPairs, kPairWidth);
    for (int e = 1; e <= n; ++e) {
        int pair[2];
        rm425(entity, kKeyedPairs, kPairWidth, e, 1, 2, pair);
        if (pair[1] == key) return e;
    }
    return 0;
}

}  // namespace

// ---- Faces and bodies ----------------------------------------------------------------

void es__create_face(const tag_t*, const int* surface_type, tag_t* face) { *face = NewFace(*surface_type); }

// Values, normal, surface type and body are all checked before NewFace runs, so refused input
// leaves no half-built face in the part. The new tag is handed out only after all the records are
// written.
void es7100(const tag_t* body, const int* surface_type, const double reals[4], const int* normal, const int ints[2],
            const int* flags, const int* fourth, const int* count, tag_t* face) {
    RequireFinite(reals, 4, "surface data");
    const short normalValue = Short(*normal, "normal");
    (void)FaceClassOf(*surface_type);
    // Called for its check only; the entity it returns is not used.
    RM_ask_non_null_entity(*body, 1);
    const tag_t made = NewFace(*surface_type);
    LinkToBody(made, *body);
    FaceOrRaise(made)->SetNormal(normalValue);
    // The flag word has to be third, at kFlagWordPosition, where es7149 and es7151 look for it.
    const int data[4] = {ints[0], ints[1], *flags, *fourth};
    AppendSurfaceData(made, data, reals);
    // A count of 0 or less is not recorded at all.
    if (*count > 0) rm202(made, kFaceCount, 1, count);
    *face = made;
}

// Adds a loop to a face by its first edge. Every kind other than ES_LOOP_PERIPHERAL is stored as a
// hole loop. The edge's partner field is given with the link; it is what es7211 later uses to get
// from an edge back to its face.
void es7102(const tag_t* face, const int* kind, const tag_t* first_edge) {
    ES__reject_occurrence(*face);
    const tag_t f = MapKernelFace(*face);
    if (*kind == ES_LOOP_PERIPHERAL)
        RM_add_link(f, kPeripheralLoops, *first_edge, kPeripheralLoopOf);
    else
        RM_add_link(f, kHoleLoops, *first_edge, kHoleLoopOf);
}

void es7104(const tag_t* face, const int* a, const double* x, const int* b, const double* y) {
    ES__reject_occurrence(*face);
    // Reorders the arguments from a, x, b, y to the stored order a, b, x, y, which es7124 and
    // es7114 rely on.
    const double element[kPairDataWidth] = {static_cast<double>(*a), static_cast<double>(*b), *x, *y};
    RequireFinite(element + 2, 2, "reals");
    RM_append_element(*face, kPairData, kPairDataWidth, element);
}

// Overwrites element 1 in place, first the two ints and then the two reals from position 3. The
// element must already exist, normally through es7104. The reals are checked before either write,
// so a refusal leaves the ints unchanged as well.
void es7124(const tag_t* face, const int* a, const double* x, const int* b, const double* y) {
    ES__reject_occurrence(*face);
    const double reals[2] = {*x, *y};
    RequireFinite(reals, 2, "reals");
    const int ints[2] = {*a, *b};
    rm435(*face, kPairData, kPairDataWidth, 1, 1, 2, ints);
    RM_set_element_reals(*face, kPairData, kPairDataWidth, 1, 3, 2, reals);
}

void es7114(const tag_t* face, int* a, double* x, int* b, double* y) {
    const tag_t f = Prototype(*face);
    int ints[2];
    double reals[2];
    rm425(f, kPairData, kPairDataWidth, 1, 1, 2, ints);
    RM_ask_element_reals(f, kPairData, kPairDataWidth, 1, 3, 2, reals);
    *a = ints[0];
    *b = ints[1];
    *x = reals[0];
    *y = reals[1];
}

// The mapped tag is kept next to its prototype: the link is read from the prototype, and the body
// is then answered in the occurrence the question came from.
void es7111(const tag_t* face, tag_t* body) {
    const tag_t asked = MapKernelFace(*face);
    *body = AsSeenBy(asked, RM_ask_link(Prototype(asked), kFaceBody, 1));
}

int es7116(const tag_t* body) { return rm503(Prototype(*body), kBodyFaces); }

void es7121(const tag_t* body, tag_t* face) { *face = RM_ask_link(Prototype(*body), kBodyFaces, 1); }

int es7119(const tag_t* face) {
    const tag_t body = RM_ask_link(MapKernelFace(*face), kFaceBody, 1);
    return es0002(&body);
}

int es7130(const tag_t* face, const int* kind) { return LoopsOf(Prototype(MapKernelFace(*face)), *kind); }

// Loops are numbered from 1 within their own kind. A kind that is neither peripheral nor hole
// leaves `first_edge` untouched.
void es7112(const tag_t* face, const int* kind, const int* n, tag_t* first_edge) {
    const tag_t asked = MapKernelFace(*face);
    const tag_t f = Prototype(asked);
    if (*kind == ES_LOOP_PERIPHERAL)
        *first_edge = AsSeenBy(asked, RM_ask_link(f, kPeripheralLoops, *n));
    else if (*kind == ES_LOOP_HOLE)
        *first_edge = AsSeenBy(asked, RM_ask_link(f, kHoleLoops, *n));
}

// Numbers all loops of a face in one sequence, peripheral loops first. With two peripheral loops,
// k = 2 is the second peripheral loop and k = 3 the first hole loop. The count comes from the
// caller and must match the face, or the hole numbers shift.
void es7138(const tag_t* face, const int* peripheral_count, const int* k, tag_t* first_edge) {
    if (*k <= *peripheral_count) {
        const int kind = ES_LOOP_PERIPHERAL;
        es7112(face, &kind, k, first_edge);
    } else {
        const int kind = ES_LOOP_HOLE, n = *k - *peripheral_count;
        es7112(face, &kind, &n, first_edge);
    }
}

// Classifies a face by its peripheral loops: 5 for none and 1 for a single one. With two or more,
// the first-curve links on the first edges of loops 1 and 2 are subtracted from 4: one link on
// each gives 2, one link in total gives 3, and none gives 4.
int es7115(const tag_t* face) {
    const tag_t f = Prototype(MapKernelFace(*face));
    const int loops = rm503(f, kPeripheralLoops);
    if (loops == 0) return 5;
    if (loops == 1) return 1;
    int links = 0;
    for (int k = 1; k <= 2; ++k) links += rm503(RM_ask_link(f, kPeripheralLoops, k), kFirstCurve);
    return 4 - links;
}

// `element` counts from 1 among the peripheral loops only; hole loops cannot be removed through
// here. The edges of the loop and their ring links stay as they are.
void es7252(const tag_t* face, const int* element) {
    ES__reject_occurrence(*face);
    RM_remove_link(*face, kPeripheralLoops, *element);
}

void es7141(const tag_t* face, int ints[2]) {
    rm425(SurfaceDataHolder(*face), kSurfaceData, kSurfaceDataWidth, 1, 1, 2, ints);
}

int es7149(const tag_t* face) {
    int word = 0;
    rm425(SurfaceDataHolder(MapKernelFace(*face)), kSurfaceData, kSurfaceDataWidth, 1, kFlagWordPosition, 1, &word);
    return mbtex(word, kSurfaceFlagBit);
}

void es7151(const tag_t* face, const int* flag) {
    // An occurrence would take a copy of its prototype's data to differ from it;
    // occurrences of this host hold no records, so one is refused instead.
    ES__reject_occurrence(*face);
    const tag_t f = *face;
    int word = 0;
    // The word is read, changed in one bit and written back, so the other flags in it survive.
    // Writing a fresh word would clear them.
    rm425(f, kSurfaceData, kSurfaceDataWidth, 1, kFlagWordPosition, 1, &word);
    word = *flag ? mbtst(word, kSurfaceFlagBit) : mbtcl(word, kSurfaceFlagBit);
    rm435(f, kSurfaceData, kSurfaceDataWidth, 1, kFlagWordPosition, 1, &word);
}

void es7153(const tag_t* face, double reals[4]) { ReadSurfaceReals(SurfaceDataHolder(MapKernelFace(*face)), reals); }

// The test for an occurrence comes before the mapping and looks at the tag as passed. Only the
// reals at positions 5 to 8 of element 1 are replaced; the ints and the flag word stay.
void es7154(const tag_t* face, const double reals[4]) {
    ES__reject_occurrence(*face);
    RequireFinite(reals, 4, "surface reals");
    RM_set_element_reals(MapKernelFace(*face), kSurfaceData, kSurfaceDataWidth, 1, kFirstRealPosition, 4, reals);
}

void es7103(const tag_t* face, const int* value) {
    ES__reject_occurrence(*face);
    ES_geom_face* f = FaceOrRaise(*face);
    // The conversion raises before SetNormal is reached, so an unsuitable value leaves the old
    // normal in place.
    f->SetNormal(Short(*value, "normal"));
}

void es7123(const tag_t* face, const int* value) { es7103(face, value); }

void es7113(const tag_t* face, int* value) { *value = FaceOrRaise(Prototype(MapKernelFace(*face)))->GetNormal(); }

void es7107(const tag_t* face, const double values[12]) {
    ES__reject_occurrence(*face);
    ES_geom_face* f = FaceOrRaise(*face);
    RequireFinite(values, 12, "extent values");
    f->SetMaxmin(values);
}

void es7127(const tag_t* face, const double values[12]) { es7107(face, values); }

// Twelve zeros count as no extents: the flag is then 0 and `values` is not written, so callers
// must test the flag first. For an occurrence the numbers are carried into its position; for a
// prototype they are copied unchanged.
void es7117(const tag_t* face, double values[12], int* flag) {
    const tag_t asked = MapKernelFace(*face);
    double read[12];
    FaceOrRaise(Prototype(asked))->GetMaxmin(read);
    *flag = std::any_of(read, read + 12, [](double v) { return v != 0.0; }) ? 1 : 0;
    if (*flag == 0) return;
    if (!OCC_is_entity_occurrence(asked)) {
        std::copy(read, read + 12, values);
        return;
    }
    // A point, then three vectors.
    const double units = OCC_ask_units_scale(asked);
    // The point is scaled by the occurrence's units before it is transformed, so with a scale of 2
    // the point (1, 0, 3) enters the transform as (2, 0, 6). The three vectors are transformed as
    // directions and take no such scale.
    const double point[3] = {read[0] * units, read[1] * units, read[2] * units};
    OCC_transform_point(point, asked, values);
    for (int v = 1; v < 4; ++v) OCC_transform_direction(read + 3 * v, asked, values + 3 * v);
}

void es7160(const tag_t* source, const tag_t* first_edge, tag_t* copy) {
    *copy = CopyFace(*source, *first_edge, false);
}

void es7164(const tag_t* source, const tag_t* first_edge, tag_t* copy) {
    char notice[kUntestedNoticeLength + 1];
    // The notice is padded with blanks on the right to its fixed length: the text has 28
    // characters and gets two blanks. The buffer has one more place for the terminator.
    std::snprintf(notice, sizeof notice, "%-*s", kUntestedNoticeLength, "es7164 copy face to own body");
    zw_misc_ftn_untested(notice);
    *copy = CopyFace(*source, *first_edge, true);
}

// Has two uses. With p and q the same face, that face is moved to `body`. With different faces, q
// is linked to `body` and then takes over the data of p through es7162, while p itself is not
// changed.
void es7161(const tag_t* p, const tag_t* q, const tag_t* body) {
    ES__reject_occurrence(*p);
    ES__reject_occurrence(*q);
    if (*q == *p) {
        // The old link goes first because a face's body is read as link 1; a second link added
        // behind it would not be seen.
        if (RM_ask_link(*p, kFaceBody, 1) != NULL_TAG) RM_remove_link(*p, kFaceBody, 1);
        LinkToBody(*p, *body);
        return;
    }
    LinkToBody(*q, *body);
    es7162(p, q);
}

// Copies normal, surface data and the es1611 buffer from p to q. Unlike CopyFace it takes the
// reals of the surface data too. The data is appended, so q should come without any: the readers
// look at element 1. Loops and body are not copied.
void es7162(const tag_t* p, const tag_t* q) {
    ES__reject_occurrence(*p);
    ES__reject_occurrence(*q);
    const short normal = FaceOrRaise(*p)->GetNormal();
    // Both faces are checked and the source is read completely before the first write to q.
    ES_geom_face* target = FaceOrRaise(*q);
    int ints[4];
    double reals[4];
    ReadSurfaceInts(*p, ints);
    ReadSurfaceReals(*p, reals);
    target->SetNormal(normal);
    AppendSurfaceData(*q, ints, reals);
    ES_face_data_buffer_s buffer;
    es1611(p, &buffer);
    es1621(q, &buffer);
}

// Takes the loops of a face apart. Each ring is walked backwards from its first edge: for a ring
// A, B, C starting at A, the walk handles C, then B, and clears A's curve links after it. The
// face's links to its loops go last, because es7138 needs them to find each ring.
void es7190(const tag_t* face) {
    ES__reject_occurrence(*face);
    const tag_t f = MapKernelFace(*face);
    // Both counts are taken before anything is removed, and the loop numbers passed to es7138 stay
    // valid because no loop link is removed during the first pass.
    const int all = LoopsOf(f, ES_LOOP_ANY), peripheral = LoopsOf(f, ES_LOOP_PERIPHERAL);
    const int bound = EdgesOfPart(f);
    for (int k = 1; k <= all; ++k) {
        tag_t first = NULL_TAG, previous = NULL_TAG;
        es7138(&f, &peripheral, &k, &first);
        // For a loop of a single edge the answer is the edge itself, so the walk below does not
        // run at all.
        es7217(&first, &previous);
        int steps = 0;
        while (previous != first) {
            if (++steps > bound) BrokenRing(first, "es7190");
            tag_t before = NULL_TAG;
            // The edge before is looked up while the links around `previous` are still in place.
            es7217(&previous, &before);
            // `previous` was found as the partner of its next-edge link, so it has one.
            RM_remove_link(previous, kNextEdge, 1);
            ClearCurveLink(previous, kFirst);
            ClearCurveLink(previous, kSecond);
            // An edge with no predecessor is answered as itself. Going to `first` then ends the
            // walk, where staying on the edge would repeat it.
            previous = before == previous ? first : before;
        }
        ClearCurveLink(first, kFirst);
        ClearCurveLink(first, kSecond);
    }
    // Each removal takes element 1 because the list gets shorter each time. With one peripheral
    // loop and two hole loops, k = 1 removes the peripheral link and k = 2 and 3 the hole links.
    for (int k = 1; k <= all; ++k) RM_remove_link(f, k <= peripheral ? kPeripheralLoops : kHoleLoops, 1);
}

// ---- Features of faces ---------------------------------------------------------------

void es7171(const tag_t* face, tag_t* record) {
    *record = NULL_TAG;
    // Leaves the record at NULL_TAG when es0013 answers 0 or when the part's timeline data is not
    // loaded, so the feature lookups below run only on loaded data.
    if (es0013(face) == 0 || !PART_is_timeline_data_loaded(RM_ask_rm_part_of_entity(Prototype(*face)))) return;
    const tag_t made = FREF_ask_frec_of_fref(FREF_find_fref_of_face(es7010_occ(face)));
    // Only a feature of the surface type is reported; a face made by another kind of feature gives
    // NULL_TAG, just like one without any.
    if (std::strcmp(FREC_ask_type(made), FEATURE_TYPE_SURFACE) == 0) *record = made;
}

// The code 0 stands for a face without a surface feature record, as decided by es7171.
void es7172(const tag_t* face, int* type_code) {
    tag_t record = NULL_TAG;
    es7171(face, &record);
    *type_code = record != NULL_TAG ? FREC_ask_parms_type_code(FREC_ask_parms(record)) : 0;
}

void es7173(const tag_t* face, int* value) {
    *value = 0;
    int count = 0;
    tag_t* records = nullptr;
    BREF_ask_all_frecs_of_bref(BREF_ask_bref_of_target(es7010(face)), &count, &records);
    // The first record is copied out before the array is freed, and an empty answer becomes
    // NULL_TAG.
    const tag_t first = count > 0 ? records[0] : NULL_TAG;
    SM_free(records);
    // The entity's object refers to the object that holds the value; an entity of
    // another kind, or one that refers to nothing, carries no value.
    const auto* entity = OM::TagIfOfClass<FEATURE_ENTITY>(CM_ask_eid_of_object(first));
    if (!entity) return;
    const auto* data = OM::TagIfOfClass<FEATURE_ENTITY_DATA>(OM_ask_tag(entity, FEATURE_ENTITY::dataAttId));
    if (data) *value = OM_ask_int(data, FEATURE_ENTITY_DATA::valueAttId);
}

// Finds the face that a surface feature refers to, together with two of its expression values. The
// results are cleared first, so each early return means nothing found with both values 0. Only the
// two listed type codes are read.
void es7179h(const tag_t* face, tag_t* found, double* a, double* b) {
    *found = NULL_TAG;
    *a = *b = 0.0;
    tag_t record = NULL_TAG;
    es7171(face, &record);
    if (record == NULL_TAG) return;
    const tag_t parmsTag = FREC_ask_parms(record);
    const int typeCode = FREC_ask_parms_type_code(parmsTag);
    if (typeCode != kThirdAndFirstValueFeature && typeCode != kFirstAndSecondValueFeature) return;
    // The type code test above has to come first: it is what justifies reading the parameters as
    // SURFACE_FEATURE_PARMS.
    const auto* parms = static_cast<const SURFACE_FEATURE_PARMS*>(TAG_ask_pointer_of_tag(parmsTag));
    // Element 0 is read next, so an empty reference array raises here.
    if (OM_ask_array_length(parms, SURFACE_FEATURE_PARMS::face_referencesAttId) == 0) OM::ThrowIndexOutOfRange(0, 0, 0);
    const tag_t reference = OM_ask_tag_elem(parms, SURFACE_FEATURE_PARMS::face_referencesAttId, 0);
    // The reference gives a face label, which is resolved within the top target of the feature's
    // record. An answer of 0 means no such face, and `found` is then NULL_TAG.
    const int kernelFace = FREF_ask_face_of_fref_1(FREF_ask_face_label_of_fref(reference),
                                                   FREC_ask_top_target_of_frec(record));
    *found = kernelFace != 0 ? pxlook(kernelFace) : NULL_TAG;
    const bool thirdFirst = typeCode == kThirdAndFirstValueFeature;
    // For type code 200 the results are the third expression in `a` and the first in `b`; for 190
    // they are the first in `a` and the second in `b`. A missing expression counts as 0.
    const tag_t expA = OM_ask_tag(
        parms, thirdFirst ? SURFACE_FEATURE_PARMS::third_expAttId : SURFACE_FEATURE_PARMS::first_expAttId);
    const tag_t expB = OM_ask_tag(
        parms, thirdFirst ? SURFACE_FEATURE_PARMS::first_expAttId : SURFACE_FEATURE_PARMS::second_expAttId);
    *a = expA != NULL_TAG ? EXP_ask_value_of_exp_tag(expA) : 0.0;
    *b = expB != NULL_TAG ? EXP_ask_value_of_exp_tag(expB) : 0.0;
}

// ---- Edges and loops ---------------------------------------------------------------------

void es__create_edge(tag_t* edge) {
    OM::Object* object = OM_create_object(ES_geom_edgeClassId);
    const tag_t made = RM_init_entity_with_subtype(object, RM_ask_current_part(), 0);
    // A new edge starts out condemned. es7200 and es7201 get their edges through here as well.
    ES__geom_set_condemned(RM_ask_entity_of_tag(made, 0));
    *edge = made;
}

// Makes an edge like es__create_edge, but condemns it through the entity's own method.
void es7270(tag_t* edge) {
    OM::Object* object = OM_create_object(ES_geom_edgeClassId);
    const tag_t made = RM_init_entity_with_subtype(object, RM_ask_current_part(), 0);
    RM_ask_entity_of_tag(made, 0)->condemn();
    *edge = made;
}

// Creates an edge with up to two curves. A curve given as NULL_TAG is left out and its range is
// neither checked nor read. Ranges and sense are tested before the edge is created. The range of
// the first curve is stored as given, so it must already be in fractions; es7201 takes it in curve
// parameters.
void es7200(const tag_t* curve1, const double range1[2], const tag_t* curve2, const double range2[2], const int* sense,
            tag_t* edge) {
    if (*curve1 != NULL_TAG) RequireFinite(range1, 2, "first range");
    if (*curve2 != NULL_TAG) RequireFinite(range2, 2, "second range");
    const short senseValue = Short(*sense, "sense");
    es__create_edge(edge);
    if (*curve1 != NULL_TAG) AddCurveLink(*edge, kFirst, *curve1, range1);
    if (*curve2 != NULL_TAG) AddCurveLink(*edge, kSecond, *curve2, range2);
    EdgeOrRaise(*edge)->SetSense(senseValue);
}

// Only the range of the first curve is converted to fractions; the second is passed through
// unchanged. Without a first curve the zeros in `normalised` are just placeholders that es7200
// does not look at.
void es7201(const tag_t* curve1, const double range1[2], const tag_t* curve2, const double range2[2], const int* sense,
            tag_t* edge) {
    double normalised[2] = {0.0, 0.0};
    if (*curve1 != NULL_TAG) {
        RequireFinite(range1, 2, "first range");
        Normalise(*curve1, range1, normalised);
    }
    es7200(curve1, normalised, curve2, range2, sense, edge);
}

void es7202(const tag_t* edge, const tag_t* curve, const double reals[2]) {
    ES__reject_occurrence(*edge);
    RequireFinite(reals, 2, "reals");
    AddCurveLink(*edge, kSecond, *curve, reals);
}

// Stores the reals unchanged, so they must be fractions of the curve's range: es7215 reads them
// back as such. es7205 does the conversion for callers that have curve parameters.
void es7204(const tag_t* edge, const tag_t* curve, const double reals[2]) {
    ES__reject_occurrence(*edge);
    RequireFinite(reals, 2, "reals");
    AddCurveLink(*edge, kFirst, *curve, reals);
}

void es7205(const tag_t* edge, const tag_t* curve, const double range[2]) {
    ES__reject_occurrence(*edge);
    RequireFinite(range, 2, "range");
    // The conversion may refuse the curve, and it runs before the link is added, so the edge is
    // then unchanged.
    double normalised[2];
    Normalise(*curve, range, normalised);
    AddCurveLink(*edge, kFirst, *curve, normalised);
}

void es7212(const tag_t* edge, tag_t* curve, double reals[2]) {
    *curve = FirstCurveLink(Prototype(*edge), kSecond, reals);
}

// Answers a curve only when the edge has exactly one first-curve link. With none or with several
// the curve is NULL_TAG and `reals` is not written.
void es7214(const tag_t* edge, tag_t* curve, double reals[2]) {
    const tag_t e = Prototype(*edge);
    *curve = rm503(e, kFirstCurve) == 1 ? FirstCurveLink(e, kFirst, reals) : NULL_TAG;
}

// The reverse of Normalise: it turns the stored fractions back into parameters of the curve. With
// limits [2, 6], a stored 0.25 gives 0.75 * 2 + 0.25 * 6 = 3. Without a single first curve,
// `params` is left untouched.
void es7215(const tag_t* edge, tag_t* curve, double params[2]) {
    double stored[2];
    tag_t found = NULL_TAG;
    es7214(edge, &found, stored);
    *curve = AsSeenBy(*edge, found);
    if (found == NULL_TAG) return;
    double limits[2];
    // Asked of the curve as it was found on the prototype edge, not of the occurrence handed to
    // the caller.
    CurveRange(found, limits);
    for (int i = 0; i < 2; ++i) params[i] = (1.0 - stored[i]) * limits[0] + stored[i] * limits[1];
}

int es7231(const tag_t* edge) { return rm503(Prototype(*edge), kFirstCurve); }

void es7203(const tag_t* edge, const int* value) {
    ES__reject_occurrence(*edge);
    ES_geom_edge* e = EdgeOrRaise(*edge);
    e->SetSense(Short(*value, "sense"));
}

void es7223(const tag_t* edge, const int* value) { es7203(edge, value); }

void es7213(const tag_t* edge, int* value) { *value = EdgeOrRaise(Prototype(*edge))->GetSense(); }

// Makes b the next edge of a. An edge followed by itself gets no link, since NextEdge and es7217
// already answer the edge itself when there is none.
void es7206(const tag_t* a, const tag_t* b) {
    ES__reject_occurrence(*a);
    if (*a != *b) RM_add_link(*a, kNextEdge, *b, kPreviousEdge);
}

// Changes the next edge of a whether or not it has one. Giving a itself removes the link, an
// existing link is pointed at b, and a missing one is added. Adding without the test would leave
// the old next edge as link 1, which is the one that is read.
void es7226(const tag_t* a, const tag_t* b) {
    ES__reject_occurrence(*a);
    const bool hasNext = RM_ask_link(*a, kNextEdge, 1) != NULL_TAG;
    if (*a == *b) {
        if (hasNext) RM_remove_link(*a, kNextEdge, 1);
    } else if (hasNext) {
        rm417(*a, kNextEdge, 1, *b);
    } else {
        RM_add_link(*a, kNextEdge, *b, kPreviousEdge);
    }
}

void es7216(const tag_t* edge, tag_t* next) { *next = AsSeenBy(*edge, NextEdge(Prototype(*edge))); }

// Reads the partner end of the next-edge link, so no separate backward link has to be maintained.
// An edge with no predecessor answers itself.
void es7217(const tag_t* edge, tag_t* previous) {
    const tag_t e = Prototype(*edge);
    const tag_t before = RM_ask_link(e, kPreviousEdge, 1);
    *previous = before != NULL_TAG ? before : e;
}

int es7230(const tag_t* edge) {
    const tag_t e = Prototype(*edge);
    if (RM_ask_link(e, kPeripheralLoopOf, 1) != NULL_TAG) return 1;
    if (RM_ask_link(e, kHoleLoopOf, 1) != NULL_TAG) return 2;
    return rm503(e, kHoleLoopOf);
}

// Counts the edges of a loop, but only when asked at its first edge; another edge gives 0. For a
// ring A, B, C the count starts at 1 for A, becomes 2 after B and 3 after C, whose next edge is A
// again. A single-edge loop gives 1.
int es7233(const tag_t* edge) {
    const tag_t start = Prototype(*edge);
    if (!StartsLoop(start)) return 0;
    const int bound = EdgesOfPart(start);
    int count = 1;
    for (tag_t e = NextEdge(start); e != start; ++count) {
        // An edge without a next edge answers itself: the ring is broken there.
        const tag_t next = NextEdge(e);
        // The count limit catches a ring that runs into a cycle not containing the start edge,
        // which the self-link test alone would miss.
        if (next == e || count >= bound) BrokenRing(start, "es7233");
        e = next;
    }
    return count;
}

// Finds the face of an edge by walking forward to the edge that starts the loop, since only that
// one carries a link from the face. An edge that belongs to no loop never reaches such an edge and
// is raised as a broken ring when the bound is met.
void es7211(const tag_t* edge, tag_t* face) {
    const tag_t start = Prototype(*edge);
    const int bound = EdgesOfPart(start);
    tag_t e = start;
    for (int steps = 0; !StartsLoop(e); ++steps) {
        if (steps >= bound) BrokenRing(start, "es7211");
        e = NextEdge(e);
    }
    const tag_t peripheral = RM_ask_link(e, kPeripheralLoopOf, 1);
    *face = peripheral != NULL_TAG ? peripheral : RM_ask_link(e, kHoleLoopOf, 1);
}

// ---- Keyed values ------------------------------------------------------------------------

void es7180(const tag_t* entity, const int* count, const int* values, const int* key) {
    // Checked before the search, so a refused count changes nothing.
    CheckValueCount(*count, *entity);
    const int element = KeyedElement(*entity, *key);
    if (element != 0) {
        // Only the first `count` positions are replaced. When the new list is shorter, old values
        // remain behind it, and the count written next is what keeps readers from taking them.
        rm435(*entity, kKeyedValues, kKeyedValuesWidth, element, 1, *count, values);
        rm435(*entity, kKeyedValues, kKeyedValuesWidth, element, kCountPosition, 1, count);
        return;
    }
    double positions[kKeyedValuesWidth] = {};
    for (int i = 0; i < *count; ++i) positions[i] = values[i];
    // Positions are numbered from 1 and the array from 0, hence the subtraction: the key at
    // position 7 goes to index 6.
    positions[kKeyPosition - 1] = *key;
    positions[kCountPosition - 1] = *count;
    RM_append_element(*entity, kKeyedValues, kKeyedValuesWidth, positions);
}

// An unknown key gives a count of 0 and leaves `values` untouched. The caller's array needs room
// for ES_KEYED_VALUES_MAX values, because the stored count is not known beforehand.
void es7181(const tag_t* entity, const int* key, int* count, int* values) {
    *count = 0;
    const int element = KeyedElement(*entity, *key);
    if (element == 0) return;
    int stored = 0;
    rm425(*entity, kKeyedValues, kKeyedValuesWidth, element, kCountPosition, 1, &stored);
    // The stored count is used as a length for writing into the caller's array, so it is tested
    // before the read.
    CheckValueCount(stored, *entity);
    rm425(*entity, kKeyedValues, kKeyedValuesWidth, element, 1, stored, values);
    *count = stored;
}

// Stores a pair under its second int. A pair with the same key is overwritten, so a key is not
// added twice.
void es7182(const tag_t* entity, const int pair[2]) {
    const int element = KeyedPair(*entity, pair[1]);
    if (element != 0) {
        rm435(*entity, kKeyedPairs, kPairWidth, element, 1, 2, pair);
        return;
    }
    const double positions[kPairWidth] = {static_cast<double>(pair[0]), static_cast<double>(pair[1])};
    RM_append_element(*entity, kKeyedPairs, kPairWidth, positions);
}

// `first` is written only when the key is found; `missing` is 1 otherwise. A stored 0 can thus be
// told from an absent pair.
void es7183(const tag_t* entity, const int* key, int* first, int* missing) {
    const int element = KeyedPair(*entity, *key);
    *missing = element == 0 ? 1 : 0;
    if (element != 0) rm425(*entity, kKeyedPairs, kPairWidth, element, 1, 1, first);
}

void es7184(const tag_t* entity, const double* value) {
    RequireFinite(value, 1, "value");
    // The entity keeps one such real: the first call adds the item and later calls replace it in
    // place.
    if (rm503(*entity, kSingleReal) == 0)
        rm203(*entity, kSingleReal, 1, value);
    else
        rm413(*entity, kSingleReal, 1, 1, value);
}

void es7185(const tag_t* entity, double* value, int* missing) {
    *missing = rm503(*entity, kSingleReal) == 0 ? 1 : 0;
    if (*missing == 0) rm403(*entity, kSingleReal, 1, 1, value);
}

// Answers 0 both for a stored 0 and for an entity without the item; unlike es7185 it has no flag
// to tell the two apart.
void es7260(const tag_t* entity, int* value) {
    *value = 0;
    if (rm503(*entity, kSingleInt) > 0) rm422(*entity, kSingleInt, 1, value);
}

void es7261(const tag_t* entity, const int* value) { rm202(*entity, kSingleInt, 1, value); }
