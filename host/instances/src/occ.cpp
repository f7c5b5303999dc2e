// Assemblies over the part library: instances, occurrence trees, entity
// occurrences, transforms between occurrences and prototypes, instance paths.
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "docu/blank.h"
#include "docu/errors.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update_occurrences.h"
#include "instances/occ.h"
#include "instances/positions.h"
#include "occ_internal.h"

using namespace Orvo;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
using Orvo::Instances::Mtx4;
using Orvo::OM::AttributeId;

// ---- Classes ----------------------------------------------------------------------------

int OCC_instanceClassId = 0;
// The registrant and the attribute entries below take the address of this id, not its value, so it
// can be zero when they are constructed.
int OCC_partClassId = 0;
int OCC_part_occurrenceClassId = 0;
int OCC_occurrenceClassId = 0;

namespace Orvo {
// References, not copies: OCC_instance::ThisClassId and OCC_instanceClassId name the same storage,
// so an id written through one is seen through the other. The same holds for the three classes
// below.
int& OCC_instance::ThisClassId = OCC_instanceClassId;
int& OCC_part::ThisClassId = OCC_partClassId;
int& OCC_part_occurrence::ThisClassId = OCC_part_occurrenceClassId;
int& OCC_occurrence::ThisClassId = OCC_occurrenceClassId;
// These handles are what the setters in this code pass to OM_set_tag, OM_set_reals, OM_set_string
// and OM_set_int. The attribute tables below tie each one to its member by address and offset.
AttributeId OCC_instance::childAttId;
AttributeId OCC_instance::transformAttId;
AttributeId OCC_instance::nameAttId;
AttributeId OCC_instance::positionVersionAttId;
AttributeId OCC_part::rootAttId;
AttributeId OCC_part_occurrence::instanceAttId;
AttributeId OCC_part_occurrence::parentAttId;
AttributeId OCC_part_occurrence::partAttId;
AttributeId OCC_part_occurrence::occPartAttId;
AttributeId OCC_part_occurrence::configAttId;
AttributeId OCC_occurrence::prototypeAttId;
AttributeId OCC_occurrence::partOccAttId;
}  // namespace Orvo

namespace {

using Instances::As;
using Instances::Members;
using Instances::Need;
using Instances::NeedPart;
using Instances::UnitsFactor;
namespace OMn = Orvo::OM;
using Instances::kSchema;
using Instances::kSchemaNames;
using Instances::kSchemaVersion;
// Marks the tag attributes in the tables below as references to other objects. The transform, name
// and position version are plain values and go without it.
constexpr std::uint32_t kRef = OMn::kAttReference;

// The table ties an attribute handle to a field offset, so a renamed or retyped member of
// OCC_instance has to be changed here too. The transform entry's 16 is its length in doubles and
// matches the count given to OM_set_reals and memcpy.
OMn::ClassAttributeStruct g_instanceAtts[] = {
    AttributeEntry(&OCC_instanceClassId, &OCC_instance::childAttId, "child", 101,
                   OM_FIELD_OFFSET(OCC_instance, m_child), OMn::kTypeTag, kRef),
    AttributeEntry(&OCC_instanceClassId, &OCC_instance::transformAttId, "transform", 102,
                   OM_FIELD_OFFSET(OCC_instance, m_transform), OMn::kTypeDouble, 0, 16),
    AttributeEntry(&OCC_instanceClassId, &OCC_instance::nameAttId, "name", 103, OM_FIELD_OFFSET(OCC_instance, m_name),
                   OMn::kTypeString),
    AttributeEntry(&OCC_instanceClassId, &OCC_instance::positionVersionAttId, "position_version", 104,
                   OM_FIELD_OFFSET(OCC_instance, m_positionVersion), OMn::kTypeInt),
};
OMn::ClassAttributeStruct g_occPartAtts[] = {
    AttributeEntry(&OCC_partClassId, &OCC_part::rootAttId, "root", 201, OM_FIELD_OFFSET(OCC_part, m_root),
                   OMn::kTypeTag, kRef),
};
OMn::ClassAttributeStruct g_partOccAtts[] = {
    AttributeEntry(&OCC_part_occurrenceClassId, &OCC_part_occurrence::instanceAttId, "instance", 301,
                   OM_FIELD_OFFSET(OCC_part_occurrence, m_instance), OMn::kTypeTag, kRef),
    AttributeEntry(&OCC_part_occurrenceClassId, &OCC_part_occurrence::parentAttId, "parent", 302,
                   OM_FIELD_OFFSET(OCC_part_occurrence, m_parent), OMn::kTypeTag, kRef),
    AttributeEntry(&OCC_part_occurrenceClassId, &OCC_part_occurrence::partAttId, "part", 303,
                   OM_FIELD_OFFSET(OCC_part_occurrence, m_part), OMn::kTypeTag, kRef),
    AttributeEntry(&OCC_part_occurrenceClassId, &OCC_part_occurrence::occPartAttId, "occ_part", 304,
                   OM_FIELD_OFFSET(OCC_part_occurrence, m_occPart), OMn::kTypeTag, kRef),
    AttributeEntry(&OCC_part_occurrenceClassId, &OCC_part_occurrence::configAttId, "config", 305,
                   OM_FIELD_OFFSET(OCC_part_occurrence, m_config), OMn::kTypeTag, kRef),
};
// The prototype entry is also the way back from an entity to its occurrences: the lookups below
// ask for the objects that refer to it through prototypeAttId, so no separate list is kept.
OMn::ClassAttributeStruct g_occurrenceAtts[] = {
    AttributeEntry(&OCC_occurrenceClassId, &OCC_occurrence::prototypeAttId, "prototype", 401,
                   OM_FIELD_OFFSET(OCC_occurrence, m_prototype), OMn::kTypeTag, kRef),
    AttributeEntry(&OCC_occurrenceClassId, &OCC_occurrence::partOccAttId, "part_occ", 402,
                   OM_FIELD_OFFSET(OCC_occurrence, m_partOcc), OMn::kTypeTag, kRef),
};

// The 4 is the number of entries in g_instanceAtts, and the other registrants agree with their
// tables in the same way. An attribute added to a table needs its count raised as well.
OMn::ClassRegistrant g_instanceRegistrant("Orvo::OCC_instance", 0, nullptr, &OCC_instanceClassId, 100, 0, 4,
                                          g_instanceAtts, "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames,
                                          kSchemaVersion, ClassAccess::Create<OCC_instance>,
                                          ClassAccess::Size<OCC_instance>, nullptr, nullptr);
OMn::ClassRegistrant g_occPartRegistrant("Orvo::OCC_part", 0, nullptr, &OCC_partClassId, 200, 0, 1, g_occPartAtts,
                                         "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames, kSchemaVersion,
                                         ClassAccess::Create<OCC_part>, ClassAccess::Size<OCC_part>, nullptr, nullptr);
OMn::ClassRegistrant g_partOccRegistrant("Orvo::OCC_part_occurrence", 0, nullptr, &OCC_part_occurrenceClassId, 300, 0,
                                         5, g_partOccAtts, "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames,
                                         kSchemaVersion, ClassAccess::Create<OCC_part_occurrence>,
                                         ClassAccess::Size<OCC_part_occurrence>, nullptr, nullptr);
OMn::ClassRegistrant g_occurrenceRegistrant("Orvo::OCC_occurrence", 0, nullptr, &OCC_occurrenceClassId, 400, 0, 2,
                                            g_occurrenceAtts, "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames,
                                            kSchemaVersion, ClassAccess::Create<OCC_occurrence>,
                                            ClassAccess::Size<OCC_occurrence>, nullptr, nullptr);

// The update engine learns of an object's occurrences through this lookup, so that
// what depends on them follows when their prototype changes.
const bool g_occurrencesInUpdate = (UPDATE_set_occurrences_fn(OCC_ask_occurrences_of_entity), true);

// An occurrence of a live entity carries a blank status of its own (blanked in the
// assembly, its prototype still shown in its part).
bool IsOccurrenceOfLiveEntity(tag_t tag) {
    // The class test comes first because OCC_ask_prototype_of_occ hands back a tag that is no
    // occurrence unchanged; without it a plain entity would pass as its own occurrence. Part
    // occurrences are turned down here too.
    return OCC_is_entity_occurrence(tag) && RM_is_entity(OCC_ask_prototype_of_occ(tag));
}
// The comma expression makes the registration run during static initialisation; the bool has no
// other use.
const bool g_occurrencesBlank = (ES_set_blank_occurrence_fn(IsOccurrenceOfLiveEntity), true);

// ---- Helpers ----------------------------------------------------------------------------

// Builds the part occurrence of `instance` below `parent` and everything below it.
void Expand(OCC_part_occurrence* parent, OCC_instance* instance) {
    // New occurrences are stored in the part that owns the tree, not in the part they show. If A
    // holds B twice and B holds C once, A's tree has five part occurrences: the root, two for B
    // and two for C, all stored in A.
    tag_t holder = PART_ask_part_of_object_p(parent);
    auto* occ = static_cast<OCC_part_occurrence*>(Instances::CreateIn(OCC_part_occurrenceClassId, holder));
    OM_set_tag(occ, OCC_part_occurrence::instanceAttId, OM_ask_object_tag(instance));
    OM_set_tag(occ, OCC_part_occurrence::parentAttId, OM_ask_object_tag(parent));
    OM_set_tag(occ, OCC_part_occurrence::partAttId, instance->m_child);
    // The whole tree shares one OCC_part, handed down from parent to child. It has to be set
    // before the recursion below, which reads it from occ.
    OM_set_tag(occ, OCC_part_occurrence::occPartAttId, parent->m_occPart);
    // The recursion ends because OCC_create_instance refuses a child that already holds its
    // parent, so no part turns up below itself.
    for (OCC_instance* sub : Members<OCC_instance>(instance->m_child)) Expand(occ, sub);
}

// True when `part` appears anywhere below `assembly` (or is it).
bool Holds(tag_t assembly, tag_t part) {
    // A part counts as holding itself, which is what stops a part from being placed directly in
    // itself.
    if (assembly == part) return true;
    // Walks the instances stored in the parts rather than an occurrence tree, so the answer does
    // not depend on whether a tree has been built for the assembly.
    for (OCC_instance* instance : Members<OCC_instance>(assembly))
        if (Holds(instance->m_child, part)) return true;
    return false;
}

// Prototype coordinates, in the units of the tree's root part, to the root: the
// path of instances from the part occurrence up to the root, each placed as the
// root's configuration, overrides or its own transform say, composed in the
// root's units.
Mtx4 TransformOfPartOcc(const OCC_part_occurrence* occ) {
    std::vector<tag_t> path;
    const OCC_part_occurrence* root = occ;
    // The root is recognised by having no instance, so it adds nothing to the path. The path comes
    // out bottom first: for C in B in A it is the instance of C, then the instance of B.
    for (const OCC_part_occurrence* o = occ; o && o->m_instance != NULL_TAG; o = As<OCC_part_occurrence>(o->m_parent)) {
        path.push_back(o->m_instance);
        // Moves up along with the loop, so that after the last step root is the occurrence without
        // an instance. A parent that is missing or of another class raises here instead of giving
        // a path cut short.
        root = Need<OCC_part_occurrence>(o->m_parent, "a part occurrence");
    }
    // The root part occurrence itself: its part is seen in its own coordinates.
    if (path.empty()) return Instances::Identity();
    // Gives 16 doubles per path entry in the order of the path, which is how
    // OCC_compose_instance_path indexes them. The configuration is looked up from the root, so one
    // choice governs all the levels.
    const std::vector<double> levels = Instances::ChooseLevelTransforms(
        path, Instances::FindConfigurationOfPartOcc(OM_ask_object_tag(root)));
    Mtx4 m;
    OCC_compose_instance_path(static_cast<int>(path.size()), path.data(), levels.data(), root->m_part, m.data());
    return m;
}

// Transform of any tag: its part occurrence's, the identity for a non-occurrence.
Mtx4 TransformOf(tag_t occurrence) {
    // The cases are tried by class. An entity occurrence has no placement of its own and moves
    // with the part occurrence it belongs to.
    if (auto* occ = As<OCC_part_occurrence>(occurrence)) return TransformOfPartOcc(occ);
    // The displacement is the left factor, so it acts after the normal placement and is therefore
    // expressed in the root's coordinates.
    if (auto* shadow = As<OCC_shadow_part_occ>(occurrence))
        return Instances::Product(
            Instances::Load(shadow->m_displacement),
            TransformOfPartOcc(Need<OCC_part_occurrence>(shadow->m_partOcc, "a part occurrence")));
    if (auto* entity = As<OCC_occurrence>(occurrence))
        return TransformOfPartOcc(Need<OCC_part_occurrence>(entity->m_partOcc, "a part occurrence"));
    // A null tag means no occurrence and falls through to the identity, as does a live object of
    // another class. A tag whose object is gone raises, so a stale occurrence is not mistaken for
    // an untransformed object.
    if (occurrence != NULL_TAG && !TAG_ask_pointer_of_tag(occurrence))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_TAG, "Tag %u does not name a live object", occurrence);
    return Instances::Identity();
}

// Raises for a singular matrix instead of returning one. The functions that store an instance
// transform call it and drop the result, purely as a check, so that the untransform functions can
// invert it later.
Mtx4 Inverse(const Mtx4& m) {
    Mtx4 out;
    if (!Instances::Invert(m, out)) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_OCC, "The transform cannot be inverted");
    return out;
}

}  // namespace

// ---- Building --------------------------------------------------------------------------

tag_t OCC_ask_occ_part_of_part(tag_t part) {
    // Builds the part's tree on first request and returns the existing one afterwards, so this
    // query can create objects in the part. A part with no instances still gets a tree, consisting
    // of the root alone.
    NeedPart(part);
    tag_t occPart = PART_ask_occ_part_of_part(part);
    if (As<OCC_part>(occPart)) return occPart;
    auto* op = static_cast<OCC_part*>(Instances::CreateIn(OCC_partClassId, part));
    auto* root = static_cast<OCC_part_occurrence*>(Instances::CreateIn(OCC_part_occurrenceClassId, part));
    tag_t opTag = OM_ask_object_tag(op);
    // The root shows the part itself and gets no instance and no parent. Walks up the tree stop at
    // the missing instance.
    OM_set_tag(root, OCC_part_occurrence::partAttId, part);
    // Set before the expansion below, because Expand copies the occurrence part from the parent it
    // is given.
    OM_set_tag(root, OCC_part_occurrence::occPartAttId, opTag);
    OM_set_tag(op, OCC_part::rootAttId, OM_ask_object_tag(root));
    PART_set_occ_part_of_part(part, opTag);
    for (OCC_instance* instance : Members<OCC_instance>(part)) Expand(root, instance);
    return opTag;
}

// Returns the root part occurrence, the starting point for OCC_ask_children_of_part_occ.
tag_t OCC_ask_root_of_occ_part(tag_t occPart) { return Need<OCC_part>(occPart, "an occurrence part")->m_root; }

tag_t OCC_ask_part_of_occ_part(tag_t occPart) {
    return PART_ask_part_of_object_p(Need<OCC_part>(occPart, "an occurrence part"));
}

// Returns the OCC_part that the tree belongs to, not a part. OCC_ask_part_of_occ_part leads on
// from there to the part.
tag_t OCC_ask_root_part_of_part_occ(tag_t partOcc) {
    return Need<OCC_part_occurrence>(partOcc, "a part occurrence")->m_occPart;
}

// Places childPart in parentPart and adds it to the trees already built. The arguments are checked
// before anything is created, so a refused call leaves no half-made instance behind. A null name
// is stored as an empty one.
tag_t OCC_create_instance(tag_t parentPart, tag_t childPart, const double transform[16], const char* name) {
    DOCU_init_errors();
    NeedPart(parentPart);
    NeedPart(childPart);
    if (!transform) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No transform given for the instance");
    // The question is whether the child holds the parent, not the reverse. With B already in A,
    // placing A in B is refused, while placing B in A a second time is fine.
    if (Holds(childPart, parentPart))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_OCC, "Part %s cannot be placed in %s: it holds it",
                    PART_ask_filename_of_part(childPart), PART_ask_filename_of_part(parentPart));
    (void)Inverse(Instances::Load(transform));
    // The parent's own tree must exist before the instance does. Built afterwards, it would
    // already include the new instance, and the loop below would add it a second time. If A shows
    // this part twice and A's tree exists, the loop adds three occurrences of the child: two in
    // A's tree and one in this one.
    OCC_ask_occ_part_of_part(parentPart);
    auto* instance = static_cast<OCC_instance*>(Instances::CreateIn(OCC_instanceClassId, parentPart));
    OM_set_tag(instance, OCC_instance::childAttId, childPart);
    OM_set_reals(instance, OCC_instance::transformAttId, 0, 16, transform);
    OM_set_string(instance, OCC_instance::nameAttId, name ? name : "");
    // Every tree that shows the parent part shows the new instance.
    for (tag_t holder : PART_ask_loaded_parts())
        for (OCC_part_occurrence* occ : Members<OCC_part_occurrence>(holder))
            if (occ->m_part == parentPart) Expand(occ, instance);
    return OM_ask_object_tag(instance);
}

// Replaces the instance's own transform, then bumps its position version. The part occurrences
// need no change, because they store the instance and not a matrix, and transforms are composed
// anew when asked for.
void OCC_set_instance_transform(tag_t instance, const double transform[16]) {
    auto* object = Need<OCC_instance>(instance, "an instance");
    if (!transform)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No transform given for instance %u", instance);
    (void)Inverse(Instances::Load(transform));
    OM_set_reals(object, OCC_instance::transformAttId, 0, 16, transform);
    OCC_bump_instance_position_version(instance);
}

// A counter to compare with an earlier reading: a different value means the position was set or
// bumped in between.
int OCC_ask_instance_position_version(tag_t instance) {
    return Need<OCC_instance>(instance, "an instance")->m_positionVersion;
}

void OCC_bump_instance_position_version(tag_t instance) {
    auto* object = Need<OCC_instance>(instance, "an instance");
    OM_set_int(object, OCC_instance::positionVersionAttId, object->m_positionVersion + 1);
}

// The stored matrix, in the units of the part that holds the instance. Configurations and
// overrides, which TransformOfPartOcc does take into account, are left out.
void OCC_ask_instance_raw_transform(tag_t instance, double transform[16]) {
    std::memcpy(transform, Need<OCC_instance>(instance, "an instance")->m_transform, 16 * sizeof(double));
}

// ---- Queries ------------------------------------------------------------------------------

bool OCC_is_occurrence(tag_t tag) {
    // Asked of every point, plane and direction a definition reads: the tag is
    // looked up once for both classes.
    const OM::Object* object = tag != NULL_TAG ? TAG_ask_pointer_of_tag(tag) : nullptr;
    return OM::ObjectIfOfClass<OCC_occurrence>(object) || OM::ObjectIfOfClass<OCC_part_occurrence>(object);
}

bool OCC_is_part_occurrence(tag_t tag) { return As<OCC_part_occurrence>(tag) != nullptr; }

bool OCC_is_entity_occurrence(tag_t tag) { return As<OCC_occurrence>(tag) != nullptr; }

// Goes one step from an entity occurrence to its prototype, or from a part occurrence to the part
// it shows. Other tags come back unchanged, so a caller can pass an object without knowing whether
// it is an occurrence.
tag_t OCC_ask_prototype_of_occ(tag_t occurrence) {
    if (auto* entity = As<OCC_occurrence>(occurrence)) return entity->m_prototype;
    if (auto* part = As<OCC_part_occurrence>(occurrence)) return part->m_part;
    return occurrence;
}

// The level above depends on the class: for an entity occurrence it is the part occurrence it lies
// in, for a part occurrence it is the parent. Other tags raise.
tag_t OCC_ask_part_occurrence(tag_t occurrence) {
    if (auto* entity = As<OCC_occurrence>(occurrence)) return entity->m_partOcc;
    return Need<OCC_part_occurrence>(occurrence, "an occurrence")->m_parent;
}

// The part that stores the tree, that is the assembly at its root. The part shown at this place
// comes from OCC_ask_prototype_of_occ.
tag_t OCC_ask_part_of_part_occ(tag_t partOcc) {
    return PART_ask_part_of_object_p(Need<OCC_part_occurrence>(partOcc, "a part occurrence"));
}

tag_t OCC_ask_instance_of_part_occ(tag_t partOcc) {
    return Need<OCC_part_occurrence>(partOcc, "a part occurrence")->m_instance;
}

tag_t OCC_ask_child_of_instance(tag_t instance) { return Need<OCC_instance>(instance, "an instance")->m_child; }

// An instance is stored in its parent part, so its owner is the answer and no parent field is
// kept.
tag_t OCC_ask_parent_of_instance(tag_t instance) {
    return PART_ask_part_of_object_p(Need<OCC_instance>(instance, "an instance"));
}

std::vector<tag_t> OCC_ask_children_of_part_occ(tag_t partOcc) {
    (void)Need<OCC_part_occurrence>(partOcc, "a part occurrence");
    std::vector<tag_t> children;
    // A part occurrence keeps no list of children, so all the part occurrences of the owning part
    // are scanned for this parent. Deeper levels are not included, and the cost grows with the
    // whole tree, not with the number of children.
    for (OCC_part_occurrence* occ : Members<OCC_part_occurrence>(OCC_ask_part_of_part_occ(partOcc)))
        if (occ->m_parent == partOcc) children.push_back(OM_ask_object_tag(occ));
    return children;
}

std::vector<tag_t> OCC_ask_instances_of_part(tag_t part) {
    std::vector<tag_t> result;
    for (OCC_instance* instance : Members<OCC_instance>(NeedPart(part))) result.push_back(OM_ask_object_tag(instance));
    return result;
}

tag_t OCC_find_occurrence(tag_t partOcc, tag_t object) {
    auto* occ = Need<OCC_part_occurrence>(partOcc, "a part occurrence");
    // An occurrence passed as object is reduced to its prototype first, so an occurrence from one
    // place can be looked up at another.
    tag_t prototype = OCC_ask_prototype_of_occ(object);
    OMn::Object** referrers = nullptr;
    OMn::Object* target = TAG_ask_pointer_of_tag(prototype);
    if (!target) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_TAG, "Tag %u does not name a live object", prototype);
    // The search starts from the objects that refer to the prototype, which may be occurrences in
    // several assemblies. The part occurrence then picks out the wanted one.
    int count = OM_ask_referencing_objects(target, &OCC_occurrence::prototypeAttId, &referrers);
    tag_t found = NULL_TAG;
    for (int i = 0; i < count && found == NULL_TAG; ++i) {
        auto* entity = static_cast<OCC_occurrence*>(referrers[i]);
        if (entity->m_partOcc == OM_ask_object_tag(occ)) found = OM_ask_object_tag(entity);
    }
    // The referrer array belongs to this function and is released whether or not a match was
    // found.
    SM_free(referrers);
    return found;
}

tag_t OCC_establish_occurrence(tag_t partOcc, tag_t object) {
    // Looking first keeps to one occurrence per pair of prototype and part occurrence, so repeated
    // calls return the same tag.
    if (tag_t found = OCC_find_occurrence(partOcc, object)) return found;
    auto* occ = Need<OCC_part_occurrence>(partOcc, "a part occurrence");
    tag_t prototype = OCC_ask_prototype_of_occ(object);
    // The object must live in the very part shown here, not in one of that part's components. For
    // an entity of C inside B, the part occurrence of C has to be given, not that of B.
    if (PART_ask_part_of_object(prototype) != occ->m_part)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_OCC, "Object %u is not in the part that appears at occurrence %u",
                    prototype, partOcc);
    // The new occurrence is stored in the assembly that owns the tree, so the prototype's part
    // gains no object.
    auto* entity = static_cast<OCC_occurrence*>(
        Instances::CreateIn(OCC_occurrenceClassId, PART_ask_part_of_object_p(occ)));
    OM_set_tag(entity, OCC_occurrence::prototypeAttId, prototype);
    OM_set_tag(entity, OCC_occurrence::partOccAttId, partOcc);
    return OM_ask_object_tag(entity);
}

tag_t OCC_map_object(tag_t object, tag_t context) {
    // Without an occurrence as context the object stands for itself and nothing is created.
    if (!OCC_is_occurrence(context)) return object;
    // An entity occurrence as context means the part occurrence it lies in, so object ends up
    // beside it in the same component.
    tag_t partOcc = OCC_is_part_occurrence(context) ? context : OCC_ask_part_occurrence(context);
    return OCC_establish_occurrence(partOcc, object);
}

std::vector<tag_t> OCC_ask_occurrences_of_entity(tag_t object) {
    // Unlike OCC_find_occurrence, this does not go to the prototype first: given an occurrence, it
    // looks for objects that have that occurrence as their prototype.
    OMn::Object* target = TAG_ask_pointer_of_tag(object);
    if (!target) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_TAG, "Tag %u does not name a live object", object);
    OMn::Object** referrers = nullptr;
    int count = OM_ask_referencing_objects(target, &OCC_occurrence::prototypeAttId, &referrers);
    std::vector<tag_t> result;
    // The result holds copies of the tags, so it stays usable while the occurrences themselves are
    // being deleted, which OCC_delete_occurrences relies on.
    for (int i = 0; i < count; ++i) result.push_back(OM_ask_object_tag(referrers[i]));
    SM_free(referrers);
    return result;
}

tag_t OCC_ask_parent_part_occ(tag_t partOcc) {
    return Need<OCC_part_occurrence>(partOcc, "a part occurrence")->m_parent;
}

std::vector<tag_t> OCC_ask_part_occs_in_part(tag_t occPart, tag_t part) {
    (void)Need<OCC_part>(occPart, "an occurrence part");
    (void)NeedPart(part);
    std::vector<tag_t> result;
    // A part used several times gives one entry per place. The occurrence part is compared as
    // well, so that just the nodes of the given tree are returned.
    for (OCC_part_occurrence* occ : Members<OCC_part_occurrence>(PART_ask_part_of_object(occPart)))
        if (occ->m_occPart == occPart && occ->m_part == part) result.push_back(OM_ask_object_tag(occ));
    return result;
}

void OCC_sort_out_occurrences(tag_t entity) {
    if (entity == NULL_TAG || !RM_is_entity(entity))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_TAG, "Tag %u does not name a live entity", entity);
    const tag_t part = PART_ask_part_of_object(entity);
    for (tag_t assembly : PART_ask_loaded_parts()) {
        // In its own part the entity is present as itself, so the root of that part's tree gets no
        // occurrence of it.
        if (assembly == part) continue;
        // Only trees already made: a part that was never looked at as an assembly
        // shows nothing yet, and its tree takes the entity when it is made.
        const tag_t occPart = PART_ask_occ_part_of_part(assembly);
        if (!As<OCC_part>(occPart)) continue;
        for (tag_t partOcc : OCC_ask_part_occs_in_part(occPart, part)) OCC_establish_occurrence(partOcc, entity);
    }
}

std::vector<tag_t> OCC_ask_occs_of_entity_in_part(tag_t object, tag_t part) {
    (void)NeedPart(part);
    std::vector<tag_t> result;
    for (tag_t occ : OCC_ask_occurrences_of_entity(object))
        if (PART_ask_part_of_object(occ) == part) result.push_back(occ);
    return result;
}

void OCC_ask_prototype_part_and_positioning_part_occ(tag_t occurrence, tag_t* prototypePart, tag_t* partOcc) {
    *prototypePart = NULL_TAG;
    *partOcc = NULL_TAG;
    // Both results have been set to null by now, so a part occurrence or a plain object leaves the
    // caller with two null tags and no error.
    if (!OCC_is_entity_occurrence(occurrence)) return;
    *prototypePart = PART_ask_part_of_object(OCC_ask_prototype_of_occ(occurrence));
    *partOcc = OCC_ask_part_occurrence(occurrence);
}

bool PROM_is_object_a_promotion(tag_t) { return false; }

// A guard for callers about to modify an object: it raises for entity and part occurrences alike
// and returns quietly for other tags.
void es__ftn_reject_occurrence(tag_t tag) {
    if (OCC_is_occurrence(tag))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_OCC, "Occurrence %u cannot be changed; change its prototype", tag);
}

// Deletes the object's occurrences in whichever parts they are stored and leaves the object itself
// alone.
void OCC_delete_occurrences(tag_t object) {
    for (tag_t occ : OCC_ask_occurrences_of_entity(object)) OM_delete_object_of_tag(occ);
}

// As OCC_delete_occurrences, but limited to the occurrences stored in one part; those in other
// assemblies stay.
void OCC_delete_occurrences2(tag_t object, tag_t part) {
    for (tag_t occ : OCC_ask_occs_of_entity_in_part(object, part)) OM_delete_object_of_tag(occ);
}

const char* OCC_ask_name(tag_t instance) {
    const char* name = Need<OCC_instance>(instance, "an instance")->m_name;
    // A missing name reads as an empty string, so callers never get a null pointer.
    return name ? name : "";
}

// ---- Transforms ------------------------------------------------------------------------------

void OCC_ask_transform_of_part_occ(tag_t partOcc, double transform[16]) {
    // Stricter than OCC_ask_transform_of_occurrence: a null tag, an entity occurrence or a plain
    // object raises here, where that function would give a matrix. Shadow part occurrences are let
    // through explicitly because TransformOf handles them as a separate class.
    if (!As<OCC_shadow_part_occ>(partOcc)) (void)Need<OCC_part_occurrence>(partOcc, "a part occurrence");
    Mtx4 m = TransformOf(partOcc);
    std::copy(m.begin(), m.end(), transform);
}

// Accepts any live tag as well as null; whatever is not an occurrence gives the identity.
void OCC_ask_transform_of_occurrence(tag_t occurrence, double transform[16]) {
    Mtx4 m = TransformOf(occurrence);
    std::copy(m.begin(), m.end(), transform);
}

// From the prototype's coordinates to those of the root assembly. Both are in the root part's
// units, so a point read from a part with other units has to be scaled by OCC_ask_units_scale
// beforehand.
void OCC_transform_point(const double point[3], tag_t occurrence, double out[3]) {
    Instances::Point(TransformOf(occurrence), point, out);
}

// The reverse of OCC_transform_point, from root coordinates back to the prototype. The transform
// is composed and inverted anew on each call, so for many points it is cheaper to fetch and invert
// the matrix once.
void OCC_untransform_point(const double point[3], tag_t occurrence, double out[3]) {
    Instances::Point(Inverse(TransformOf(occurrence)), point, out);
}

// Goes through Vector instead of Point, since a direction must not pick up the translation of the
// placement.
void OCC_transform_direction(const double direction[3], tag_t occurrence, double out[3]) {
    Instances::Vector(TransformOf(occurrence), direction, out);
}

void OCC_untransform_direction(const double direction[3], tag_t occurrence, double out[3]) {
    Instances::Vector(Inverse(TransformOf(occurrence)), direction, out);
}

void OCC_transform_vector(const double vector[3], tag_t occurrence, double out[3]) {
    OCC_transform_direction(vector, occurrence, out);
}

void OCC_untransform_vector(const double vector[3], tag_t occurrence, double out[3]) {
    OCC_untransform_direction(vector, occurrence, out);
}

double OCC_transform_length(double length, tag_t occurrence) {
    Mtx4 m = TransformOf(occurrence);
    // m[15] is the homogeneous scale of the matrix. Zero is refused before the length scale is
    // taken from it.
    if (m[15] == 0) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_OCC, "The transform of %u has no scale", occurrence);
    return length * Instances::LengthScale(m);
}

// Moves a coordinate frame, which is not the same as multiplying two matrices: here the axes are
// the rows of the 3 by 3 block and the origin is the fourth column. Under a pure shift by (10, 0,
// 0), an origin of (1, 2, 3) becomes (11, 2, 3) and the axes stay as they are.
static void MapFrame(const Mtx4& t, const double matrix[16], double out[16]) {
    double origin[3] = {matrix[3], matrix[7], matrix[11]};
    double axes[3][3];
    for (int r = 0; r < 3; ++r) {
        double row[3] = {matrix[4 * r], matrix[4 * r + 1], matrix[4 * r + 2]};
        Instances::Vector(t, row, axes[r]);
    }
    // Input and output are the same array, so Point has to read all three coordinates before
    // writing any.
    Instances::Point(t, origin, origin);
    // The input has been read in full by now, so out may be the same array as matrix.
    for (int r = 0; r < 3; ++r) {
        out[4 * r] = axes[r][0];
        out[4 * r + 1] = axes[r][1];
        out[4 * r + 2] = axes[r][2];
        out[4 * r + 3] = origin[r];
    }
    // The last row is written afresh, so any scale or perspective in the given matrix is not
    // carried over.
    out[12] = out[13] = out[14] = 0;
    out[15] = 1;
}

void OCC_transform_matrix(const double matrix[16], tag_t occurrence, double out[16]) {
    MapFrame(TransformOf(occurrence), matrix, out);
}

void OCC_untransform_matrix(const double matrix[16], tag_t occurrence, double out[16]) {
    MapFrame(Inverse(TransformOf(occurrence)), matrix, out);
}

void OCC_transform_box(const double box[6], tag_t occurrence, double out[6]) {
    Mtx4 m = TransformOf(occurrence);
    double result[6] = {0, 0, 0, 0, 0, 0};
    // All eight corners are needed because a rotation can make any of them the extreme one. A
    // quarter turn about z takes x 0..2, y 0..1 to x -1..0, y 0..2. At oblique angles the result
    // encloses the turned box but is larger than it.
    for (int corner = 0; corner < 8; ++corner) {
        // Bit k of the corner number picks the maximum along axis k.
        const double p[3] = {box[(corner & 1) ? 1 : 0], box[(corner & 2) ? 3 : 2], box[(corner & 4) ? 5 : 4]};
        double q[3];
        Instances::Point(m, p, q);
        for (int axis = 0; axis < 3; ++axis) {
            // The first corner sets both limits. Starting from the zeros instead would pull the
            // origin into the box: a range of 5..6 would come out as 0..6.
            if (corner == 0 || q[axis] < result[2 * axis]) result[2 * axis] = q[axis];
            if (corner == 0 || q[axis] > result[2 * axis + 1]) result[2 * axis + 1] = q[axis];
        }
    }
    std::copy(result, result + 6, out);
}

// Turns a null pointer into an error. A null tag would have been taken for no occurrence and given
// the identity.
static tag_t TagOf(const OMn::Object* object) {
    if (!object) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No object given");
    return OM_ask_object_tag(object);
}

// Tests the class of the object directly, without a tag lookup. Null is simply not an occurrence
// here, whereas the pointer transforms below raise for it.
bool OCC_is_occurrence_p(const OMn::Object* object) {
    return object && (OMn::IsSubClass(object->GetClassId(), OCC_occurrence::ThisClassId) ||
                      OMn::IsSubClass(object->GetClassId(), OCC_part_occurrence::ThisClassId));
}

void OCC_transform_point_p(const double point[3], const OMn::Object* occurrence, double out[3]) {
    OCC_transform_point(point, TagOf(occurrence), out);
}

void OCC_transform_direction_p(const double direction[3], const OMn::Object* occurrence, double out[3]) {
    OCC_transform_direction(direction, TagOf(occurrence), out);
}

double OCC_transform_length_p(double length, const OMn::Object* occurrence) {
    return OCC_transform_length(length, TagOf(occurrence));
}

// The arguments are in order of application, a first and then b, which is why they are swapped for
// Product. If a shifts by (1, 0, 0) and b is a quarter turn about z, the origin goes to (1, 0, 0)
// and then to (0, 1, 0). The result is complete before out is written, so out may be a or b.
void OCC_compose_transforms(const double a[16], const double b[16], double out[16]) {
    Mtx4 m = Instances::Product(Instances::Load(b), Instances::Load(a));
    std::copy(m.begin(), m.end(), out);
}

// The same order with three: a is applied first, then b, then c.
void OCC_compose_transforms(const double a[16], const double b[16], const double c[16], double out[16]) {
    Mtx4 m = Instances::Product(Instances::Load(c), Instances::Product(Instances::Load(b), Instances::Load(a)));
    std::copy(m.begin(), m.end(), out);
}

void OCC_invert_transform(const double transform[16], double out[16]) {
    Mtx4 m = Inverse(Instances::Load(transform));
    std::copy(m.begin(), m.end(), out);
}

void OCC_apply_transform_to_pt(const double transform[16], const double point[3], double out[3]) {
    Instances::Point(Instances::Load(transform), point, out);
}

// The number by which a length in fromPart's units is multiplied to express it in toPart's units.
// Swapping the parts gives the reciprocal.
double OCC_ask_units_factor(tag_t fromPart, tag_t toPart) {
    return UnitsFactor(PART_ask_units(NeedPart(fromPart)), PART_ask_units(NeedPart(toPart)));
}

// The transform of an instance seen from a part higher up whose units are `f`
// times its parent's: the conjugate D·M·D⁻¹ with D = diag(f, f, f, 1). The axes
// block and the homogeneous scale stay; the translation is multiplied by f (a
// perspective row, which no placement has, divided by f). The result maps a point
// already in the higher part's units, and carries no scale of its own.
static Mtx4 InUnits(Mtx4 m, double f) {
    // Parts with the same units are the common case, and their matrix passes through untouched,
    // with no rounding.
    if (f == 1.0) return m;
    for (int r = 0; r < 3; ++r) {
        // With f = 10, a translation of (1, 2, 3) becomes (10, 20, 30), while the rotation is left
        // alone.
        m[4 * r + 3] *= f;
        m[12 + r] /= f;
    }
    return m;
}

void OCC_ask_transform_in_units(const double transform[16], tag_t fromPart, tag_t toPart, double out[16]) {
    const Mtx4 m = InUnits(Instances::Load(transform), OCC_ask_units_factor(fromPart, toPart));
    std::copy(m.begin(), m.end(), out);
}

// An instance's transform is written in the units of the part that holds it; a
// path of several levels brings each level's translation into the units of
// `unitsPart` first, so that a unit change half-way down the path moves the
// levels below it by the right amounts and the composed transform has no scale.
void OCC_compose_instance_path(int count, const tag_t* instances, const double* levels, tag_t unitsPart,
                               double out[16]) {
    // An empty path is allowed, even with a null array, and gives the identity.
    if (count < 0 || (count > 0 && !instances))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Bad instance count %d", count);
    const int units = PART_ask_units(NeedPart(unitsPart));
    Mtx4 m = Instances::Identity();
    // Bottom first: each level takes its child's coordinates into its parent's.
    for (int i = 0; i < count; ++i) {
        auto* instance = Need<OCC_instance>(instances[i], "an instance");
        // The factor is taken from the part that holds this instance straight to unitsPart, not
        // step by step through the levels between, so it is right for each level on its own.
        const double f = UnitsFactor(PART_ask_units(PART_ask_part_of_object_p(instance)), units);
        // Given levels replace the instances' own transforms and are still read in the units of
        // the holding part. Without them the stored transforms are used.
        Mtx4 level = Instances::Load(levels ? levels + 16 * i : instance->m_transform);
        // The new level goes on the left, because it acts after those below it. With a lower shift
        // of 1 along x at f = 10 and an upper one of 5 at f = 1, the origin ends at 15 along x.
        m = Instances::Product(InUnits(level, f), m);
    }
    std::copy(m.begin(), m.end(), out);
}

double OCC_ask_units_scale(tag_t occurrence) {
    if (!OCC_is_occurrence(occurrence)) return 1.0;
    tag_t partOcc = OCC_is_part_occurrence(occurrence) ? occurrence : OCC_ask_part_occurrence(occurrence);
    // The factor runs from the units of the part shown to those of the part that owns the tree.
    // The composed transforms leave it out, so a caller with lengths in the prototype's own units
    // applies it separately.
    int from = PART_ask_units(Need<OCC_part_occurrence>(partOcc, "a part occurrence")->m_part);
    int to = PART_ask_units(OCC_ask_part_of_part_occ(partOcc));
    return UnitsFactor(from, to);
}

// ---- Instance paths --------------------------------------------------------------------------

OCC_instance_path* OCC_build_ipath_of_part_occ(tag_t partOcc) {
    // The caller owns the path and releases it through OCC_delete_instance_path or the deleter. It
    // runs bottom first, like the path in TransformOfPartOcc, and is empty for a root.
    auto* path = new OCC_instance_path;
    for (auto* o = Need<OCC_part_occurrence>(partOcc, "a part occurrence"); o && o->m_instance != NULL_TAG;
         o = As<OCC_part_occurrence>(o->m_parent))
        path->instances.push_back(o->m_instance);
    return path;
}

OCC_instance_path* OCC_build_ipath_of_instances(int count, const tag_t* instances) {
    if (count < 0 || (count > 0 && !instances))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Bad instance count %d", count);
    // The tags are checked before the path is allocated, so a bad one raises with nothing to
    // release. That consecutive instances really fit into one another is not checked.
    for (int i = 0; i < count; ++i) (void)Need<OCC_instance>(instances[i], "an instance");
    auto* path = new OCC_instance_path;
    path->instances.assign(instances, instances + count);
    return path;
}

void OCC_delete_instance_path(OCC_instance_path* path) { delete path; }

// Lets a smart pointer release a path through the same function that callers use directly.
void OCC_instance_path_deleter::operator()(OCC_instance_path* path) const { OCC_delete_instance_path(path); }

tag_t OCC_find_child_part_occ_of_instance(tag_t partOcc, tag_t instance) {
    // Expand makes one child per instance below a given parent, so the first match is the one
    // wanted. Null means the instance is not directly below this occurrence.
    for (tag_t child : OCC_ask_children_of_part_occ(partOcc))
        if (OCC_ask_instance_of_part_occ(child) == instance) return child;
    return NULL_TAG;
}

tag_t OCC_map_part_occ_using_ipath(tag_t partOcc, const OCC_instance_path* path) {
    (void)Need<OCC_part_occurrence>(partOcc, "a part occurrence");
    // No path means no descent, the same result as an empty path.
    if (!path) return partOcc;
    tag_t current = partOcc;
    // The path is stored bottom first, so going down takes it from the back. For {instance of C,
    // instance of B} starting at A's root, the occurrence of B is found first and then that of C
    // below it.
    for (auto it = path->instances.rbegin(); it != path->instances.rend(); ++it) {
        tag_t next = OCC_find_child_part_occ_of_instance(current, *it);
        // A path that does not fit this part of the tree gives null, not the deepest occurrence
        // reached.
        if (next == NULL_TAG) return NULL_TAG;
        current = next;
    }
    return current;
}
