// Datum reference frames and tolerance features (schema Orvo::TOLFEAT).
#include "tolfeat/tolfeat.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <set>

#include "bedrock/error.h"
#include "bedrock/om_cast.h"
#include "docu/om_table.h"
#include "docu/update.h"

using Orvo::TOL_FEAT_datum;
using Orvo::TOL_FEAT_feature;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;

namespace Orvo {
// Registers datum reference frames and tolerance features as object classes and provides the
// functions that create, edit and query them. Creation and edits refuse non-finite numbers first,
// then write through the attribute ids; the geometry queries read the members directly. The twelve
// drf queries all end in Axis or Frame, which need a live datum and non-null other parents. Apart
// from the objects, a set of tags kept in memory records which entities may not update again.
int TOL_FEAT_datumClassId = 0;
int TOL_FEAT_featureClassId = 0;
// A reference to the global id, so a value stored later through the global's address is seen under
// both names.
int& TOL_FEAT_datum::ThisClassId = TOL_FEAT_datumClassId;
int& TOL_FEAT_feature::ThisClassId = TOL_FEAT_featureClassId;
OM::AttributeId TOL_FEAT_datum::originAttId, TOL_FEAT_datum::directionAttId, TOL_FEAT_datum::xAttId,
    TOL_FEAT_datum::yAttId;
OM::AttributeId TOL_FEAT_feature::pointAttId, TOL_FEAT_feature::normalAttId, TOL_FEAT_feature::suppressedAttId;

bool TOL_FEAT_feature::cannot_give_frame() const { return OM_ask_logical(this, suppressedAttId); }
}  // namespace Orvo

namespace {

using Orvo::TOL_FEAT_datumClassId;
using Orvo::TOL_FEAT_featureClassId;

const char* const kSchemaNames[] = {"Orvo::TOLFEAT"};

// Builds the entry for a field of three doubles. The field argument gives both the attribute name
// and the member: origin becomes "origin" and m_origin, so renaming a member also renames its
// attribute.
#define TOLFEAT_VECTOR(Class, att, field, number)                                                                    \
    AttributeEntry(&Class##ClassId, &Class::att, #field, number, OM_FIELD_OFFSET(Class, m_##field), OM::kTypeDouble, \
                   0, 3)

OM::ClassAttributeStruct g_datumAtts[] = {
    TOLFEAT_VECTOR(TOL_FEAT_datum, originAttId, origin, 101),
    TOLFEAT_VECTOR(TOL_FEAT_datum, directionAttId, direction, 102),
    TOLFEAT_VECTOR(TOL_FEAT_datum, xAttId, x, 103),
    TOLFEAT_VECTOR(TOL_FEAT_datum, yAttId, y, 104),
};
// Takes the address of the class id, not its value, because the id starts at 0. The attribute
// count comes from the table's size, so a new row needs no change here.
OM::ClassRegistrant g_datum("Orvo::TOL_FEAT_datum", 0, nullptr, &TOL_FEAT_datumClassId, 100, 0,
                            sizeof(g_datumAtts) / sizeof(g_datumAtts[0]), g_datumAtts, "Orvo::OM::TaggedObject",
                            "Orvo::TOLFEAT", 1, kSchemaNames, 1, ClassAccess::Create<TOL_FEAT_datum>,
                            ClassAccess::Size<TOL_FEAT_datum>, nullptr, nullptr);

OM::ClassAttributeStruct g_featureAtts[] = {
    TOLFEAT_VECTOR(TOL_FEAT_feature, pointAttId, point, 201),
    TOLFEAT_VECTOR(TOL_FEAT_feature, normalAttId, normal, 202),
    AttributeEntry(&TOL_FEAT_featureClassId, &TOL_FEAT_feature::suppressedAttId, "suppressed", 203,
                   OM_FIELD_OFFSET(TOL_FEAT_feature, m_suppressed), OM::kTypeLogical),
};
#undef TOLFEAT_VECTOR
// ClassAccess is a friend of the class, which lets its Create reach the protected constructor.
OM::ClassRegistrant g_feature("Orvo::TOL_FEAT_feature", 0, nullptr, &TOL_FEAT_featureClassId, 200, 0,
                              sizeof(g_featureAtts) / sizeof(g_featureAtts[0]), g_featureAtts, "Orvo::OM::TaggedObject",
                              "Orvo::TOLFEAT", 1, kSchemaNames, 1, ClassAccess::Create<TOL_FEAT_feature>,
                              ClassAccess::Size<TOL_FEAT_feature>, nullptr, nullptr);

// Entities that may not update again (per session).
std::set<tag_t> g_disallowed;

// A null vector counts as not finite, so callers may pass their pointers unchecked. One NaN or
// infinity in any component refuses the whole group.
bool Finite(std::initializer_list<const double*> vectors) {
    for (const double* v : vectors)
        if (!v || !std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) return false;
    return true;
}

// Callers have no return after this call: that bad data make or change nothing rests on
// ERROR_raise not coming back.
void RefuseData() { ERROR_raise(__FILE__, __LINE__, TOLFEAT_ERR_BAD_DATA, "Tolerancing data that is not finite"); }

template <class T>
T* Find(tag_t tag) {
    OM::Object* o = tag ? TAG_ask_pointer_of_tag(tag) : nullptr;
    // A stub is turned away before the class test, so callers get null for it just as for an
    // object of another class.
    return o && !OM_is_stub(o) ? OM::ObjectIfOfClass<T>(o) : nullptr;
}

void SetVector(OM::Object* o, const OM::AttributeId& att, const double* v) {
    for (int i = 0; i < 3; ++i) OM_set_real_elem(o, att, i, v[i]);
}

// Neither checks nor logs: both callers test the data first, and only the edit reports a change.
void WriteDatum(OM::Object* o, const TOL_FEAT_datum_data_s& d) {
    SetVector(o, TOL_FEAT_datum::originAttId, d.origin);
    SetVector(o, TOL_FEAT_datum::directionAttId, d.direction);
    SetVector(o, TOL_FEAT_datum::xAttId, d.x);
    SetVector(o, TOL_FEAT_datum::yAttId, d.y);
}

OM::Object* NewObject(tag_t part, int classId) {
    // Looked up before anything is created, so a tag without an object leaves no stray object
    // behind.
    OM::Object* p = TAG_ask_pointer_of_tag(part);
    if (!p) ERROR_raise(__FILE__, __LINE__, TOLFEAT_ERR_BAD_DATA, "%u is no part", part);
    OM::Object* o = OM_create_object(classId);
    OM_add_to_root_object_group(OM_ask_root_object_group(p), o);
    return o;
}

void Copy3(const double* from, double* to) { std::copy(from, from + 3, to); }

// The datum's axis when the datum and the other parents are set.
bool Axis(tag_t datum, std::initializer_list<tag_t> others, double origin[3], double direction[3]) {
    const TOL_FEAT_datum* d = Find<TOL_FEAT_datum>(datum);
    if (!d) return false;
    // The other parents only have to be set. Their tags are not resolved, so their kind has no
    // influence on the answer; an empty list passes, while {axis, NULL_TAG} fails.
    for (tag_t t : others)
        if (t == NULL_TAG) return false;
    // Copied only after all the checks, which keeps the outputs untouched on false. A stored zero
    // direction is still answered with true.
    Copy3(d->m_origin, origin);
    Copy3(d->m_direction, direction);
    return true;
}

// Works under the same conditions as Axis but answers the two stored frame axes instead of the
// direction; no third axis is derived.
bool Frame(tag_t datum, std::initializer_list<tag_t> others, double origin[3], double x[3], double y[3]) {
    const TOL_FEAT_datum* d = Find<TOL_FEAT_datum>(datum);
    if (!d) return false;
    for (tag_t t : others)
        if (t == NULL_TAG) return false;
    Copy3(d->m_origin, origin);
    Copy3(d->m_x, x);
    Copy3(d->m_y, y);
    return true;
}

}  // namespace

tag_t TOL_FEAT_create_datum(tag_t part, const TOL_FEAT_datum_data_s& data) {
    // Must come before NewObject, or refused data would leave a half-made datum in the part.
    if (!Finite({data.origin, data.direction, data.x, data.y})) RefuseData();
    OM::Object* o = NewObject(part, TOL_FEAT_datumClassId);
    WriteDatum(o, data);
    return OM_ask_object_tag(o);
}

void TOL_FEAT_set_datum(tag_t datum, const TOL_FEAT_datum_data_s& data) {
    TOL_FEAT_datum* d = Find<TOL_FEAT_datum>(datum);
    if (!d) ERROR_raise(__FILE__, __LINE__, TOLFEAT_ERR_BAD_DATA, "%u is no datum reference frame", datum);
    // All four vectors are tested before the first write, so a NaN in y leaves the old origin,
    // direction and x in place too.
    if (!Finite({data.origin, data.direction, data.x, data.y})) RefuseData();
    WriteDatum(d, data);
    // Logged after the write and without comparing values: setting the same data again still
    // counts as a change.
    UPDATE_log_entity_changed(datum);
}

// The suppressed flag is not written here, so a new feature keeps the value the object model gave
// it.
tag_t TOL_FEAT_create_feature(tag_t part, const double point[3], const double normal[3]) {
    if (!Finite({point, normal})) RefuseData();
    OM::Object* o = NewObject(part, TOL_FEAT_featureClassId);
    SetVector(o, TOL_FEAT_feature::pointAttId, point);
    SetVector(o, TOL_FEAT_feature::normalAttId, normal);
    return OM_ask_object_tag(o);
}

void TOL_FEAT_set_feature(tag_t feature, const double point[3], const double normal[3], bool suppressed) {
    TOL_FEAT_feature* f = Find<TOL_FEAT_feature>(feature);
    if (!f) ERROR_raise(__FILE__, __LINE__, TOLFEAT_ERR_BAD_DATA, "%u is no tolerance feature", feature);
    if (!Finite({point, normal})) RefuseData();
    SetVector(f, TOL_FEAT_feature::pointAttId, point);
    SetVector(f, TOL_FEAT_feature::normalAttId, normal);
    // Written on each call, so a caller that only moves the plane must also pass the flag it wants
    // to keep.
    OM_set_logical(f, TOL_FEAT_feature::suppressedAttId, suppressed);
    UPDATE_log_entity_changed(feature);
}

// Erasing a tag that is not in the set does nothing, so this may be called for an entity that was
// never disallowed.
void TOL_FEAT_allow_multiple_update(tag_t entity) { g_disallowed.erase(entity); }

// With no other parents the datum alone decides the answer.
bool TOL_FEAT_axis_drf_datum(tag_t datum, double origin[3], double direction[3]) {
    return Axis(datum, {}, origin, direction);
}
bool TOL_FEAT_axis_drf_axis(tag_t datum, tag_t axis, double origin[3], double direction[3]) {
    return Axis(datum, {axis}, origin, direction);
}
bool TOL_FEAT_axis_drf_axis_axis(tag_t datum, tag_t axis, tag_t axis2, double origin[3], double direction[3]) {
    return Axis(datum, {axis, axis2}, origin, direction);
}
bool TOL_FEAT_axis_drf_xform(tag_t datum, tag_t xform, double origin[3], double direction[3]) {
    return Axis(datum, {xform}, origin, direction);
}
bool TOL_FEAT_axis_drf_xform_xform(tag_t datum, tag_t xform, tag_t xform2, double origin[3], double direction[3]) {
    return Axis(datum, {xform, xform2}, origin, direction);
}
bool TOL_FEAT_axis_drf_xform_axis(tag_t datum, tag_t xform, tag_t axis, double origin[3], double direction[3]) {
    return Axis(datum, {xform, axis}, origin, direction);
}
// The int parameter is unnamed and has no effect on the frame, here and in the other xform
// queries.
bool TOL_FEAT_xform_drf_datum(tag_t datum, int, double origin[3], double x[3], double y[3]) {
    return Frame(datum, {}, origin, x, y);
}
bool TOL_FEAT_xform_drf_axis(tag_t datum, int, tag_t axis, double origin[3], double x[3], double y[3]) {
    return Frame(datum, {axis}, origin, x, y);
}
bool TOL_FEAT_xform_drf_axis_axis(tag_t datum, int, tag_t axis, tag_t axis2, double origin[3], double x[3],
                                  double y[3]) {
    return Frame(datum, {axis, axis2}, origin, x, y);
}
bool TOL_FEAT_xform_drf_xform(tag_t datum, int, tag_t xform, double origin[3], double x[3], double y[3]) {
    return Frame(datum, {xform}, origin, x, y);
}
bool TOL_FEAT_xform_drf_xform_xform(tag_t datum, int, tag_t xform, tag_t xform2, double origin[3], double x[3],
                                    double y[3]) {
    return Frame(datum, {xform, xform2}, origin, x, y);
}
bool TOL_FEAT_xform_drf_xform_axis(tag_t datum, int, tag_t xform, tag_t axis, double origin[3], double x[3],
                                   double y[3]) {
    return Frame(datum, {xform, axis}, origin, x, y);
}

// Only absence from the set is tested, so unknown tags and the null tag answer true.
bool TOL_FEAT_ask_allow_multiple_update(tag_t entity) { return g_disallowed.count(entity) == 0; }

void TOL_FEAT_disallow_multiple_update(tag_t entity) {
    // The null tag is kept out, so the query goes on answering true for it. Disallowing an entity
    // twice stores it once, and a single allow undoes both.
    if (entity != NULL_TAG) g_disallowed.insert(entity);
}

bool TOL_FEAT_ask_plane_through_feature(const OM::Object* feature, const OM::Object* face_set, double point[3],
                                        double normal[3]) {
    // The face set is only tested for null; the plane comes from the feature's own members. The
    // class test admits subclasses and is what makes the cast below valid. Suppression is not
    // looked at, so a suppressed feature still answers its plane and cannot_give_frame has to be
    // asked separately.
    if (!feature || !face_set || !OM::IsSubClass(feature->GetClassId(), TOL_FEAT_featureClassId)) return false;
    const auto* f = static_cast<const TOL_FEAT_feature*>(feature);
    Copy3(f->m_point, point);
    Copy3(f->m_normal, normal);
    return true;
}
