// Helpers shared by the sources of the assembly services: class-checked tag
// look-ups, creation of objects in a part, the members of a part of a class,
// and the choice of an instance's transform along a path.
#pragma once

#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_cast.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "xform4.h"

namespace Orvo::Instances {

// The schema of the assembly classes. Version 2: position versions of instances,
// configurations shown at part occurrences, overrides, configurations,
// explosions and interpart link contexts.
inline constexpr const char* kSchema = "Orvo::INSTANCES";
inline const char* const kSchemaNames[] = {"INSTANCES", "Orvo::INSTANCES"};
inline constexpr unsigned kSchemaVersion = 2;

template <class T>
T* As(tag_t tag) {
    return OM::TagIfOfClass<T>(tag);
}

template <class T>
T* Need(tag_t tag, const char* what) {
    T* object = As<T>(tag);
    if (!object) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_OCC, "Tag %u is not %s", tag, what);
    return object;
}

inline tag_t NeedPart(tag_t tag) {
    (void)Need<PART_part>(tag, "a part");
    return tag;
}

inline void NeedTransform(const double transform[16]) {
    Mtx4 inverse;
    if (!transform) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No transform given");
    if (!Invert(Load(transform), inverse))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_OCC, "The transform cannot be inverted");
}

// A new object of the class in the part's root object group.
inline OM::Object* CreateIn(int classId, tag_t part) {
    OM::Object* object = OM_create_object(classId);
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), object);
    return object;
}

// Every object of a part's group of a class.
template <class T>
std::vector<T*> Members(tag_t part) {
    std::vector<T*> result;
    OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG; t = OM_cycle_root_object_group(group, t))
        if (T* object = As<T>(t)) result.push_back(object);
    return result;
}

// The objects of class T that refer to `object` through `attribute`.
template <class T>
std::vector<T*> Referrers(tag_t object, const OM::AttributeId& attribute) {
    std::vector<T*> result;
    OM::Object* target = TAG_ask_pointer_of_tag(object);
    if (!target) return result;
    OM::Object** referrers = nullptr;
    int count = OM_ask_referencing_objects(target, &attribute, &referrers);
    for (int i = 0; i < count; ++i)
        if (OM::IsSubClass(referrers[i]->GetClassId(), T::ThisClassId)) result.push_back(static_cast<T*>(referrers[i]));
    SM_free(referrers);
    return result;
}

// Factor that takes lengths in units `from` into units `to`: inches into another
// unit 25.4, another unit into inches 1/25.4, else 1.
inline double UnitsFactor(int from, int to) {
    if (from == to) return 1.0;
    return from == PART_UNITS_INCHES ? 25.4 : 0.03937007874015748;
}

// The transforms of the instances of a path (bottom first, its top instance
// placed in the root of a tree shown in `config`, 0 for none) as they place their
// children in that tree: a position of the configuration for the run of entries
// from the instance to the top, else the override of the highest assembly, else
// the instance's own transform. 16 doubles per instance.
std::vector<double> ChooseLevelTransforms(const std::vector<tag_t>& path, tag_t config);

// The configuration shown at a part occurrence without making a default one: 0
// when none is set and the part has no default configuration yet.
tag_t FindConfigurationOfPartOcc(tag_t partOcc);

}  // namespace Orvo::Instances
