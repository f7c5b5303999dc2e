// Overrides, configurations and explosions: the positions of instances other than
// their own transforms, and the choice among them along a path.
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "bedrock/om_group_classes.h"
#include "docu/om_table.h"
#include "instances/occ.h"
#include "instances/positions.h"

#include "docu/update.h"
#include "occ_internal.h"

using namespace Orvo;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
using Orvo::OM::AttributeId;
using namespace Orvo::Instances;

// Stores alternative placements of assembly instances and picks the one that applies at each level
// of an instance path. Paths run bottom first, and stored overrides and positions are found
// through the references to the path's bottom instance. Their writers check path and transform,
// find or create the object, store through the OM setters and then bump that instance's position
// version. ChooseLevelTransforms reads them back: a configuration's position first, then an
// override, then the instance's own transform. Default configurations are made on request and
// remembered per part, while explosions keep their displacements in separate objects.
int OCC_overrideClassId = 0;
int CONFG_configurationClassId = 0;
int CONFG_positionClassId = 0;
int OCC_shadow_partClassId = 0;
int OCC_shadow_part_occClassId = 0;

namespace Orvo {
// Each ThisClassId is a reference to the plain integer above, so both names read the same number
// once the class is registered.
int& OCC_override::ThisClassId = OCC_overrideClassId;
int& CONFG_configuration::ThisClassId = CONFG_configurationClassId;
int& CONFG_position::ThisClassId = CONFG_positionClassId;
int& OCC_shadow_part::ThisClassId = OCC_shadow_partClassId;
int& OCC_shadow_part_occ::ThisClassId = OCC_shadow_part_occClassId;
AttributeId OCC_override::pathAttId;
AttributeId OCC_override::transformAttId;
AttributeId CONFG_configuration::nameAttId;
AttributeId CONFG_configuration::isDefaultAttId;
AttributeId CONFG_configuration::suppressedAttId;
AttributeId CONFG_position::configAttId;
AttributeId CONFG_position::pathAttId;
AttributeId CONFG_position::transformAttId;
AttributeId OCC_shadow_part::nameAttId;
AttributeId OCC_shadow_part::configAttId;
AttributeId OCC_shadow_part_occ::explosionAttId;
AttributeId OCC_shadow_part_occ::partOccAttId;
AttributeId OCC_shadow_part_occ::displacementAttId;
}  // namespace Orvo

namespace {

namespace OMn = Orvo::OM;
constexpr std::uint32_t kRef = OMn::kAttReference;
// Tags flagged as references can be searched backwards, which is how Referrers gets from an
// instance to the paths that hold it.
constexpr std::uint32_t kRefArray = OMn::kAttReference | OMn::kAttVariableArray;

// The attribute numbers continue from the class number given at registration: 601 and 602 belong
// to class 600. Name, number, type and length must agree with the member that the offset points
// at.
OMn::ClassAttributeStruct g_overrideAtts[] = {
    AttributeEntry(&OCC_overrideClassId, &OCC_override::pathAttId, "path", 601, OM_FIELD_OFFSET(OCC_override, m_path),
                   OMn::kTypeTag, kRefArray, OMn::kVariableLength),
    AttributeEntry(&OCC_overrideClassId, &OCC_override::transformAttId, "transform", 602,
                   OM_FIELD_OFFSET(OCC_override, m_transform), OMn::kTypeDouble, 0, 16),
};
OMn::ClassAttributeStruct g_configAtts[] = {
    AttributeEntry(&CONFG_configurationClassId, &CONFG_configuration::nameAttId, "name", 701,
                   OM_FIELD_OFFSET(CONFG_configuration, m_name), OMn::kTypeString),
    AttributeEntry(&CONFG_configurationClassId, &CONFG_configuration::isDefaultAttId, "is_default", 702,
                   OM_FIELD_OFFSET(CONFG_configuration, m_isDefault), OMn::kTypeLogical),
    AttributeEntry(&CONFG_configurationClassId, &CONFG_configuration::suppressedAttId, "suppressed", 703,
                   OM_FIELD_OFFSET(CONFG_configuration, m_suppressed), OMn::kTypeTag, kRefArray, OMn::kVariableLength),
};
OMn::ClassAttributeStruct g_positionAtts[] = {
    AttributeEntry(&CONFG_positionClassId, &CONFG_position::configAttId, "config", 801,
                   OM_FIELD_OFFSET(CONFG_position, m_config), OMn::kTypeTag, kRef),
    AttributeEntry(&CONFG_positionClassId, &CONFG_position::pathAttId, "path", 802,
                   OM_FIELD_OFFSET(CONFG_position, m_path), OMn::kTypeTag, kRefArray, OMn::kVariableLength),
    AttributeEntry(&CONFG_positionClassId, &CONFG_position::transformAttId, "transform", 803,
                   OM_FIELD_OFFSET(CONFG_position, m_transform), OMn::kTypeDouble, 0, 16),
};
OMn::ClassAttributeStruct g_shadowAtts[] = {
    AttributeEntry(&OCC_shadow_partClassId, &OCC_shadow_part::nameAttId, "name", 901,
                   OM_FIELD_OFFSET(OCC_shadow_part, m_name), OMn::kTypeString),
    AttributeEntry(&OCC_shadow_partClassId, &OCC_shadow_part::configAttId, "config", 902,
                   OM_FIELD_OFFSET(OCC_shadow_part, m_config), OMn::kTypeTag, kRef),
};
OMn::ClassAttributeStruct g_shadowOccAtts[] = {
    AttributeEntry(&OCC_shadow_part_occClassId, &OCC_shadow_part_occ::explosionAttId, "explosion", 1001,
                   OM_FIELD_OFFSET(OCC_shadow_part_occ, m_explosion), OMn::kTypeTag, kRef),
    AttributeEntry(&OCC_shadow_part_occClassId, &OCC_shadow_part_occ::partOccAttId, "part_occ", 1002,
                   OM_FIELD_OFFSET(OCC_shadow_part_occ, m_partOcc), OMn::kTypeTag, kRef),
    AttributeEntry(&OCC_shadow_part_occClassId, &OCC_shadow_part_occ::displacementAttId, "displacement", 1003,
                   OM_FIELD_OFFSET(OCC_shadow_part_occ, m_displacement), OMn::kTypeDouble, 0, 16),
};

// Fills in what the five registrations share: the base class, the schema with its two names and
// version, and the functions that create and size a T.
template <class T>
struct Registration {
    OMn::ClassRegistrant registrant;
    Registration(const char* name, int* id, unsigned number, unsigned count, OMn::ClassAttributeStruct* table)
        : registrant(name, 0, nullptr, id, number, 0, count, table, "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames,
                     kSchemaVersion, ClassAccess::Create<T>, ClassAccess::Size<T>, nullptr, nullptr) {}
};

// The count passed here must equal the number of entries in the attribute table, 2 for overrides.
// The tables are defined above the registrants because objects of one source file are initialised
// in order of definition.
Registration<OCC_override> g_overrideRegistrant("Orvo::OCC_override", &OCC_overrideClassId, 600, 2, g_overrideAtts);
Registration<CONFG_configuration> g_configRegistrant("Orvo::CONFG_configuration", &CONFG_configurationClassId, 700, 3,
                                                     g_configAtts);
Registration<CONFG_position> g_positionRegistrant("Orvo::CONFG_position", &CONFG_positionClassId, 800, 3,
                                                  g_positionAtts);
Registration<OCC_shadow_part> g_shadowRegistrant("Orvo::OCC_shadow_part", &OCC_shadow_partClassId, 900, 2,
                                                 g_shadowAtts);
Registration<OCC_shadow_part_occ> g_shadowOccRegistrant("Orvo::OCC_shadow_part_occ", &OCC_shadow_part_occClassId, 1000,
                                                        3, g_shadowOccAtts);

// Copies the tags out, so that the caller can edit the list without touching the stored array. A
// length of 0 gives an empty vector.
std::vector<tag_t> Tags(const OMn::VarArray& array) {
    const auto* t = static_cast<const tag_t*>(array.data);
    return std::vector<tag_t>(t, t + array.length);
}

bool SamePath(const OMn::Object* object, const AttributeId& attribute, int count, const tag_t* path) {
    // Comparing lengths first keeps a path from matching a longer one that begins with the same
    // instances, and makes the fetch below exactly fill the vector.
    if (OM_ask_array_length(object, attribute) != count) return false;
    std::vector<tag_t> stored(static_cast<std::size_t>(count));
    OM_ask_tags(object, attribute, 0, count, stored.data());
    return std::equal(path, path + count, stored.begin());
}

void StorePath(OMn::Object* object, const AttributeId& attribute, int count, const tag_t* path) {
    // The length is set first, so that the array has room for the count tags written next.
    OM_set_array_length(object, attribute, count);
    OM_set_tags(object, attribute, 0, count, path);
}

// The overrides and positions of a path are recognised by their bottom instance,
// through the references to it; a position must also belong to `config`.
template <class T>
T* StoredForPath(int count, const tag_t* path, const AttributeId& attribute, tag_t config) {
    // An empty path has no bottom instance to search from, and path[0] must not be read.
    if (count <= 0) return nullptr;
    // The references also turn up paths that hold the instance higher up. A search for {b, c}
    // meets a stored {a, b, c}, which SamePath drops because its length is 3 and not 2.
    for (T* object : Referrers<T>(path[0], attribute)) {
        if (!SamePath(object, attribute, count, path)) continue;
        // Overrides carry no configuration, so this test is compiled for positions alone and the
        // config argument is ignored for overrides.
        if constexpr (std::is_same_v<T, CONFG_position>)
            if (object->m_config != config) continue;
        return object;
    }
    return nullptr;
}

CONFG_configuration* NeedConfig(tag_t config) { return Need<CONFG_configuration>(config, "a configuration"); }

}  // namespace

// ---- Paths ----------------------------------------------------------------------------

bool CONFG__check_instance_path(tag_t part, int count, const tag_t* path, bool raise) {
    // An empty path is good for any live part, and its pointer may then be null.
    bool good = count >= 0 && (count == 0 || path != nullptr) && As<PART_part>(part) != nullptr;
    for (int i = 0; good && i < count; ++i) {
        auto* instance = As<OCC_instance>(path[i]);
        tag_t holder = instance ? PART_ask_part_of_object_p(instance) : NULL_TAG;
        // An instance must lie in the part that the next entry up brings in, and the top entry in
        // the given part. For the path {a, b} and part P, a must lie in b's child part and b in P.
        tag_t expected = i + 1 < count
                             ? (As<OCC_instance>(path[i + 1]) ? As<OCC_instance>(path[i + 1])->m_child : NULL_TAG)
                             : part;
        good = instance && holder == expected;
    }
    // Without raise a bad path is just an answer, which CONFG_does_path_use_configuration relies
    // on.
    if (!good && raise)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_OCC, "The %d instances do not lead up to part %u", count, part);
    return good;
}

// ---- Overrides --------------------------------------------------------------------------

tag_t OCC_create_override(tag_t assembly, int count, const tag_t* path, const double transform[16]) {
    // Path and transform are both checked before anything is created, so a refused call adds no
    // object to the assembly.
    CONFG__check_instance_path(NeedPart(assembly), count, path, true);
    NeedTransform(transform);
    // A path has one override per call pattern: asking again for the same instances returns the
    // existing object with the new transform in it.
    auto* override = StoredForPath<OCC_override>(count, path, OCC_override::pathAttId, NULL_TAG);
    if (!override) {
        override = static_cast<OCC_override*>(CreateIn(OCC_overrideClassId, assembly));
        StorePath(override, OCC_override::pathAttId, count, path);
        // What keeps the overrides of paths through the instance must look again.
        UPDATE_log_entity_ptr_app_data(path[0], OCC_ask_override_changed_reason());
    }
    OM_set_reals(override, OCC_override::transformAttId, 0, 16, transform);
    // The version is bumped for a reused override as well as for a new one, since the placement
    // changes in both cases.
    OCC_bump_instance_position_version(path[0]);
    return OM_ask_object_tag(override);
}

// The address of the static serves as the key and its value is of no interest. Every call returns
// the same pointer, so the reason can be compared by address.
const void* OCC_ask_override_changed_reason() {
    static const char reason = 0;
    return &reason;
}

void OCC_set_override_transform(tag_t override, const double transform[16]) {
    auto* object = Need<OCC_override>(override, "an override");
    NeedTransform(transform);
    OM_set_reals(object, OCC_override::transformAttId, 0, 16, transform);
    // The path itself stays as it was, so only the version of its bottom instance, element 0, is
    // bumped and no application data is logged.
    OCC_bump_instance_position_version(OM_ask_tag_elem(object, OCC_override::pathAttId, 0));
}

void OCC_ask_combined_override_transform(tag_t override, double transform[16]) {
    std::memcpy(transform, Need<OCC_override>(override, "an override")->m_transform, 16 * sizeof(double));
}

void OCC_ask_overrides_of_instance_path(int count, const tag_t* instances, tag_t** overrides) {
    *overrides = nullptr;
    // Each entry gets its own search. With instances {a, b, c} and overrides stored for {a, b} and
    // {a, b, c}, entry 0 takes the second, as 3 is longer than 2.
    for (int i = 0; i < count; ++i) {
        // The override of the highest assembly names the longest run from entry i.
        int best = 0;
        tag_t found = NULL_TAG;
        for (OCC_override* candidate : Referrers<OCC_override>(instances[i], OCC_override::pathAttId)) {
            int length = OM_ask_array_length(candidate, OCC_override::pathAttId);
            // The bound i + length <= count is tested before SamePath, which would otherwise read
            // beyond the end of the instances.
            if (length > best && i + length <= count &&
                SamePath(candidate, OCC_override::pathAttId, length, instances + i)) {
                best = length;
                found = OM_ask_object_tag(candidate);
            }
        }
        if (found == NULL_TAG) continue;
        // The array is made at the first hit and zeroed, so entries without an override stay
        // NULL_TAG. With no hit at all the result remains null. The caller releases it with
        // SM_free.
        if (!*overrides) *overrides = static_cast<tag_t*>(SM_calloc(static_cast<std::size_t>(count), sizeof(tag_t)));
        (*overrides)[i] = found;
    }
}

// ---- Configurations ----------------------------------------------------------------------

tag_t CONFG_create_configuration(tag_t part, const char* name) {
    auto* config = static_cast<CONFG_configuration*>(CreateIn(CONFG_configurationClassId, NeedPart(part)));
    // A null name is stored as an empty one. The new configuration is not marked as default here;
    // CONFG_ask_default_configuration does that itself.
    OM_set_string(config, CONFG_configuration::nameAttId, name ? name : "");
    return OM_ask_object_tag(config);
}

namespace {

// The default configuration last found for each part. Every object linked through
// an assembly asks for the configurations along its path, so the answer must not
// walk the part: an entry is taken when it still names a live default
// configuration of that part (tags are never reused, so undo, deletion and
// closing cannot make it name something else), and found again otherwise.
std::unordered_map<tag_t, tag_t>& KnownDefaults() {
    // Maps a part's tag to the tag of its default configuration. Tags are kept instead of
    // pointers, so a stale entry can be looked up and rejected.
    static std::unordered_map<tag_t, tag_t> known;
    return known;
}

CONFG_configuration* FindDefault(tag_t part) {
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    // A part without configurations, the usual case, is answered from the group's
    // count of the class.
    if (OM_ask_root_object_group_class_count(group, CONFG_configurationClassId) == 0) return nullptr;
    auto known = KnownDefaults().find(part);
    if (known != KnownDefaults().end()) {
        CONFG_configuration* config = As<CONFG_configuration>(known->second);
        // All three conditions are needed: the tag still names a configuration, it is still
        // flagged as default, and it still lies in this part's group.
        if (config && config->m_isDefault && OM_ask_root_object_group(config) == group) return config;
    }
    for (CONFG_configuration* config : Members<CONFG_configuration>(part))
        if (config->m_isDefault) {
            // Replaces a stale entry as well as adding a new one. A search that finds nothing is
            // not remembered, so a default made later is found by the next call.
            KnownDefaults()[part] = OM_ask_object_tag(config);
            return config;
        }
    return nullptr;
}

}  // namespace

// Asking can change the part: when it has no default configuration, one named "Default" is created
// in it. Code that must only look uses FindDefault or FindConfigurationOfPartOcc.
tag_t CONFG_ask_default_configuration(tag_t part) {
    if (CONFG_configuration* found = FindDefault(NeedPart(part))) return OM_ask_object_tag(found);
    tag_t config = CONFG_create_configuration(part, "Default");
    // Without this flag FindDefault would not recognise the new object, and the next request would
    // create another.
    OM_set_logical(NeedConfig(config), CONFG_configuration::isDefaultAttId, true);
    return config;
}

tag_t CONFG_ask_configuration(tag_t partOcc) {
    auto* occ = Need<OCC_part_occurrence>(partOcc, "a part occurrence");
    // The fallback belongs to the part shown at the occurrence, m_part, and may be created by this
    // call.
    return occ->m_config != NULL_TAG ? occ->m_config : CONFG_ask_default_configuration(occ->m_part);
}

tag_t Instances::FindConfigurationOfPartOcc(tag_t partOcc) {
    auto* occ = Need<OCC_part_occurrence>(partOcc, "a part occurrence");
    if (occ->m_config != NULL_TAG) return occ->m_config;
    CONFG_configuration* found = FindDefault(occ->m_part);
    return found ? OM_ask_object_tag(found) : NULL_TAG;
}

void CONFG_set_configuration(tag_t partOcc, tag_t config) {
    auto* occ = Need<OCC_part_occurrence>(partOcc, "a part occurrence");
    // The configuration must be one of the part shown at the occurrence. NULL_TAG is let through
    // and clears the choice, so that the occurrence follows the part's default again.
    if (config != NULL_TAG && CONFG_ask_part(config) != occ->m_part)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_OCC, "Configuration %u is not one of the part at %u", config, partOcc);
    OM_set_tag(occ, OCC_part_occurrence::configAttId, config);
}

// The owning part is not stored as an attribute; it is the part in which the configuration object
// lies, where CONFG_create_configuration put it.
tag_t CONFG_ask_part(tag_t config) { return PART_ask_part_of_object_p(NeedConfig(config)); }

void CONFG_set_position(tag_t config, int count, const tag_t* path, const double transform[16]) {
    // The top instance must lie in the configuration's own part, so a stored position always
    // describes a run that reaches up to that part.
    CONFG__check_instance_path(CONFG_ask_part(config), count, path, true);
    NeedTransform(transform);
    // The search compares the configuration too, so the same path can have a different position in
    // each configuration.
    auto* position = StoredForPath<CONFG_position>(count, path, CONFG_position::pathAttId, config);
    if (!position) {
        position = static_cast<CONFG_position*>(CreateIn(CONFG_positionClassId, CONFG_ask_part(config)));
        OM_set_tag(position, CONFG_position::configAttId, config);
        StorePath(position, CONFG_position::pathAttId, count, path);
    }
    OM_set_reals(position, CONFG_position::transformAttId, 0, 16, transform);
    OCC_bump_instance_position_version(path[0]);
}

// The path is not checked: one that does not fit simply matches nothing. On false the transform is
// left untouched, and the caller must take it from elsewhere.
bool CONFG_ask_position(tag_t config, int count, const tag_t* path, double transform[16]) {
    (void)NeedConfig(config);
    auto* position = StoredForPath<CONFG_position>(count, path, CONFG_position::pathAttId, config);
    if (position) std::memcpy(transform, position->m_transform, 16 * sizeof(double));
    return position != nullptr;
}

void CONFG_set_component_suppressed(tag_t config, tag_t instance, bool suppressed) {
    auto* object = NeedConfig(config);
    (void)Need<OCC_instance>(instance, "an instance");
    std::vector<tag_t> members = Tags(object->m_suppressed);
    auto at = std::find(members.begin(), members.end(), instance);
    // The right-hand side tells whether the instance is listed now. If that is already the wanted
    // state, nothing is written and no version is bumped, which also keeps an instance from being
    // listed twice.
    if (suppressed == (at != members.end())) return;
    if (suppressed)
        members.push_back(instance);
    else
        members.erase(at);
    // The edited list replaces the stored one as a whole; StorePath writes any tag array, not just
    // paths.
    StorePath(object, CONFG_configuration::suppressedAttId, static_cast<int>(members.size()), members.data());
    OCC_bump_instance_position_version(instance);
}

bool CONFG_is_component_unsuppressed(tag_t instance) {
    auto* object = Need<OCC_instance>(instance, "an instance");
    // Only the default configuration of the part that holds the instance counts here. A part
    // without one has nothing suppressed, and none is created for the question.
    CONFG_configuration* config = FindDefault(PART_ask_part_of_object_p(object));
    if (!config) return true;
    std::vector<tag_t> members = Tags(config->m_suppressed);
    return std::find(members.begin(), members.end(), instance) == members.end();
}

bool CONFG_does_path_use_configuration(tag_t usedConfig, int count, const tag_t* path, tag_t config) {
    // The same configuration is a yes before the path is looked at.
    if (usedConfig == config) return true;
    tag_t part = CONFG_ask_part(usedConfig);
    if (!CONFG__check_instance_path(part, count, path, false)) return false;
    // Down the path from the part's root: each sub-assembly reached shows its part
    // in some configuration.
    tag_t current = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(part));
    // The path is bottom first, so the walk down runs backwards: three entries are visited as 2,
    // 1, 0. It ends with false when a child occurrence is not found.
    for (int i = count - 1; i >= 0 && current != NULL_TAG; --i) {
        current = OCC_find_child_part_occ_of_instance(current, path[i]);
        // The look-up that creates nothing is used, so that walking the tree does not add default
        // configurations to the sub-assemblies.
        if (current != NULL_TAG && FindConfigurationOfPartOcc(current) == config) return true;
    }
    return false;
}

// ---- Choice along a path -----------------------------------------------------------------

std::vector<double> Instances::ChooseLevelTransforms(const std::vector<tag_t>& path, tag_t config) {
    const int n = static_cast<int>(path.size());
    // Level i takes the 16 doubles from 16 * i, so level 2 starts at 32.
    std::vector<double> levels(16 * path.size());
    tag_t* overrides = nullptr;
    // The overrides of all levels are fetched in one call, before the loop. The pointer stays null
    // when the path has none.
    OCC_ask_overrides_of_instance_path(n, path.data(), &overrides);
    for (int i = 0; i < n; ++i) {
        double* level = levels.data() + 16 * i;
        // A position must cover the whole run from entry i to the top. With three entries, level 1
        // asks for the two from path[1] on. An override may stop lower, at a sub-assembly.
        if (config != NULL_TAG && CONFG_ask_position(config, n - i, path.data() + i, level)) continue;
        if (overrides && overrides[i] != NULL_TAG)
            OCC_ask_combined_override_transform(overrides[i], level);
        else
            OCC_ask_instance_raw_transform(path[i], level);
    }
    SM_free(overrides);
    return levels;
}

// ---- Explosions ----------------------------------------------------------------------------

tag_t OCC_create_explosion(tag_t assembly, const char* name) {
    // An explosion starts without a configuration of its own and then follows the default of the
    // assembly it lies in.
    auto* explosion = static_cast<OCC_shadow_part*>(CreateIn(OCC_shadow_partClassId, NeedPart(assembly)));
    OM_set_string(explosion, OCC_shadow_part::nameAttId, name ? name : "");
    return OM_ask_object_tag(explosion);
}

tag_t OCC_ask_configuration_of_shadow_part(tag_t explosion) {
    auto* object = Need<OCC_shadow_part>(explosion, "an explosion");
    // As with part occurrences, falling back to the default may create it in the explosion's part.
    return object->m_config != NULL_TAG ? object->m_config
                                        : CONFG_ask_default_configuration(PART_ask_part_of_object_p(object));
}

void OCC_set_configuration_of_shadow_part(tag_t explosion, tag_t config) {
    auto* object = Need<OCC_shadow_part>(explosion, "an explosion");
    // NULL_TAG passes and returns the explosion to the default configuration.
    if (config != NULL_TAG && CONFG_ask_part(config) != PART_ask_part_of_object_p(object))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_OCC, "Configuration %u is not one of the part of explosion %u", config,
                    explosion);
    OM_set_tag(object, OCC_shadow_part::configAttId, config);
}

// Finds or creates the object that holds the displacement of one part occurrence in one explosion,
// so asking can add an object to the assembly.
tag_t OCC_ask_shadow_part_occ(tag_t explosion, tag_t partOcc) {
    auto* object = Need<OCC_shadow_part>(explosion, "an explosion");
    auto* occ = Need<OCC_part_occurrence>(partOcc, "a part occurrence");
    tag_t assembly = PART_ask_part_of_object_p(object);
    // What is compared is the part in which the occurrence object itself lies, not the part that
    // it shows.
    if (PART_ask_part_of_object_p(occ) != assembly)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_OCC, "Part occurrence %u is not in the tree of explosion %u", partOcc,
                    explosion);
    // One occurrence can be displaced in several explosions, so the objects that refer to it are
    // narrowed down by their explosion.
    for (OCC_shadow_part_occ* shadow : Referrers<OCC_shadow_part_occ>(partOcc, OCC_shadow_part_occ::partOccAttId))
        if (shadow->m_explosion == explosion) return OM_ask_object_tag(shadow);
    auto* shadow = static_cast<OCC_shadow_part_occ*>(CreateIn(OCC_shadow_part_occClassId, assembly));
    OM_set_tag(shadow, OCC_shadow_part_occ::explosionAttId, explosion);
    OM_set_tag(shadow, OCC_shadow_part_occ::partOccAttId, partOcc);
    // Starts with no displacement; the identity holds until OCC_set_exploded_position replaces it.
    const Mtx4 identity = Identity();
    OM_set_reals(shadow, OCC_shadow_part_occ::displacementAttId, 0, 16, identity.data());
    return OM_ask_object_tag(shadow);
}

void OCC_set_exploded_position(tag_t explosion, tag_t partOcc, const double displacement[16]) {
    // Checked first, because the next call may create the displacement object, which a refused
    // matrix should not leave behind.
    NeedTransform(displacement);
    tag_t shadow = OCC_ask_shadow_part_occ(explosion, partOcc);
    // The new displacement replaces the stored one and is not combined with it.
    OM_set_reals(TAG_ask_pointer_of_tag(shadow), OCC_shadow_part_occ::displacementAttId, 0, 16, displacement);
}

// The class-checked look-up gives null for an object of another class, so such a tag answers false
// without raising an error.
bool OCC_is_shadow_part_occ(tag_t tag) { return As<OCC_shadow_part_occ>(tag) != nullptr; }

bool OCC_is_shadow_part(tag_t tag) { return As<OCC_shadow_part>(tag) != nullptr; }
