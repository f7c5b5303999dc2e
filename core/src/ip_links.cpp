// Interpart link status, reasons, names, cached data of broken links, link
// transforms and the interpart error table.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_string_map.h"
#include "bedrock/om_user_class.h"
#include "bedrock/text.h"
#include "core/interpart.h"
#include "core/interpart_links.h"
#include "core/interpart_transforms.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/so.h"
#include "docusolid/cached_link.h"
#include "docutools/extract_list.h"
#include "instances/mating.h"
#include "instances/occ.h"
#include "ip_internal.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "toolbox/listing.h"
#include "vaultmgr/vaultmgr.h"

using Orvo::LINKED_FEATURE_PARMS;

namespace Orvo::Core::Ip {

std::vector<tag_t> InterpartParents(tag_t object) {
    std::vector<tag_t> parents;
    if (object == NULL_TAG || !SO_is_so(object)) return parents;
    const tag_t part = PART_ask_part_of_object(object);
    // A parent whose pointer is null is dropped. For a stub the part comparison is not made: being
    // unloaded is enough to list it.
    for (tag_t parent : SO_ask_parents(object, SO_PARENTS_ANY)) {
        Orvo::OM::Object* o = TAG_ask_pointer_of_tag(parent);
        if (!o) continue;
        if (OM_is_stub(o) || PART_ask_part_of_object(parent) != part) parents.push_back(parent);
    }
    return parents;
}

std::vector<tag_t> TakeSet(Orvo::OM::Set* set) {
    std::vector<tag_t> members;
    if (!set) return members;
    tag_t* list = nullptr;
    // The member list is a separate allocation from the set, so both are released once the tags
    // are copied. The set must not be used by the caller afterwards.
    const int n = OM_ask_set_members(set, &list);
    members.assign(list, list + n);
    SM_free(list);
    OM_delete_object(set);
    return members;
}

std::string PartDisplayName(tag_t part) {
    if (part == NULL_TAG) return "";
    char* name = PART_name_for_display(2, PART_ask_filename_of_part(part));
    std::string text = name ? name : "";
    // The display name is the caller's to free, so it is copied into the string first.
    SM_free(name);
    return text;
}

}  // namespace Orvo::Core::Ip

namespace {

using namespace Orvo::Core::Ip;

// ---- Features --------------------------------------------------------------------------

// The feature of an object: none while its part loads; a part that is partially
// loaded (or whose timeline is not loaded) is loaded fully first when allowed.
tag_t ParentFeature(tag_t object, bool loadingAllowed) {
    if (object == NULL_TAG || !TAG_ask_pointer_of_tag(object)) return NULL_TAG;
    tag_t part = PART_ask_part_of_object(object);
    // Stands before the load request below, so a part in the middle of loading is not asked to
    // load again, even when loading is allowed.
    if (part == NULL_TAG || PART_is_being_loaded(part)) return NULL_TAG;
    if (PART_partially_loaded(part) || !PART_is_timeline_data_loaded(part)) {
        if (!loadingAllowed) return NULL_TAG;
        // A failed load ends in "no feature", which callers cannot tell from an object that
        // belongs to none.
        if (PART_ensure_parts_fully_loaded(1, &part) != 0) return NULL_TAG;
    }
    return MODL_ask_parent_frec(object);
}

// The parameters of a feature, asserted to exist at checking levels above 0; their
// link queries when they are linked parameters (null otherwise: no link).
const LINKED_FEATURE_PARMS* ParmsOf(tag_t feature) {
    if (MACH__checking_level > 0 && FREC_ask_parms_of_frec(feature) == NULL_TAG)
        ERROR_assertion_failed(__FILE__, __LINE__, "parms != NULL");
    // The assertion above concerns the feature's parameters in general. This result can still be
    // null for a feature that is not a linked one, so callers have to test it.
    return LINKED_FEATURE_ask_parms(feature);
}

// The source set is consumed through TakeSet, so AskSourceObjects has to hand out a set that may
// be deleted.
std::vector<tag_t> SourcesOf(const LINKED_FEATURE_PARMS* p) {
    return p ? TakeSet(p->AskSourceObjects()) : std::vector<tag_t>{};
}

bool IsMissing(tag_t tag) { return tag == NULL_TAG || !TAG_ask_pointer_of_tag(tag); }

bool IsXformDumb(tag_t xform) {
    const IP_transform_queries_s& q = IP_ask_transform_queries(xform);
    return q.is_xform_dumb && q.is_xform_dumb(xform);
}

std::string FeatureName(tag_t feature) {
    char name[IP_MAX_FEATURE_NAME + 1];
    get_proper_feature_name(feature, name, sizeof(name));
    return name;
}

// ---- Strings and stores ---------------------------------------------------------------------

char* NewString(const std::string& text) { return SM_string_copy(text.c_str()); }

// The slot must hold null or a string from the same allocator. The text must not point into the
// slot's old string, which is freed before the copy; a std::string with its own storage meets
// this.
void Replace(char*& slot, const std::string& text) {
    SM_free(slot);
    slot = NewString(text);
}

// " <translated token> " around a word of the name.
std::string Word(const char* token) { return std::string(" ") + nat110(token) + " "; }

std::string Format(const char* format, const char* value) {
    char* text = SM_sprintf(format, value);
    std::string s = text ? text : "";
    SM_free(text);
    return s;
}

// The sources whose parts name a link: one for face and region extracts and
// linkable strings; the first of each part for wraps, exteriors and curve features.
std::vector<tag_t> NamingSources(tag_t feature, std::vector<tag_t> sources) {
    // Guards the front() call below, which needs at least one element.
    if (sources.empty()) return sources;
    if (EXTRACT_is_face_frec(feature) || EXTRACT_is_region_frec(feature) || EXTRACT_string_is_linkable_string(feature))
        return {sources.front()};
    if (GWRAP_is_wrap_geometry_feature(feature) || XX_is_extract_exterior_feature(feature) ||
        ModlCurve_is_curves_frec(feature)) {
        std::vector<tag_t> distinct, parts;
        // Keeps the order of the sources. With sources s1 and s2 in part A and s3 in part B, the
        // result is s1 and s3.
        for (tag_t s : sources) {
            const tag_t part = PART_ask_part_of_object(s);
            if (std::find(parts.begin(), parts.end(), part) != parts.end()) continue;
            parts.push_back(part);
            distinct.push_back(s);
        }
        return distinct;
    }
    return sources;
}

// Names of a list joined as "<first>, <second> and <last>", at most five, " ..."
// from the sixth on; `list` collects them joined by ", ".
constexpr std::size_t kNamesListed = 5;

void AppendNames(std::string& result, const std::vector<std::string>& names, std::string& list) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Tested before the name is added, so the sixth name is replaced by the dots and the
        // collected list ends at five as well. Five names read "a, b, c, d and e"; six read "a, b,
        // c, d, e ...".
        if (i == kNamesListed) {
            result += " ...";
            return;
        }
        if (i > 0) result += i + 1 == names.size() ? Word("and") : ", ";
        result += names[i];
        list += (list.empty() ? "" : ", ") + names[i];
    }
}

// ---- Cached part names ---------------------------------------------------------------------

// 1 only slashes, 2 only backslashes, 0 neither or both.
int SeparatorKind(const char* text) {
    const bool slash = std::strchr(text, '/') != nullptr;
    const bool back = std::strchr(text, '\\') != nullptr;
    // Equal flags mean neither or both were found, and both cases give 0.
    return slash == back ? 0 : (slash ? 1 : 2);
}

// Whether a name has the form of this platform: a managed name does; one
// that uses only one kind of separator fails when the default path uses only the
// other kind.
bool PlatformFormOk(const char* name) {
    // Managed names are accepted before the separators are looked at.
    if (ZWMGR_is_managed_file_name_string(name)) return true;
    const int own = SeparatorKind(name);
    if (own == 0) return true;
    // The default path stands for the platform's own form. A name with only backslashes (2) fails
    // against a default path with only slashes (1), while a default path of kind 0 lets it pass.
    const int host = SeparatorKind(PART_get_default());
    return !(host != 0 && host != own);
}

// Passes on the kind reported by the file manager and, if asked, the full specification. The
// returned text is freed here whether or not the caller wanted it.
int NameKind(const char* name, std::string* full = nullptr) {
    char* text = nullptr;
    const int kind = ZWMGR_get_full_file_spec(name, &text);
    if (full) *full = text ? text : "";
    SM_free(text);
    return kind;
}

}  // namespace

// ---- Status ----------------------------------------------------------------------------------

int IP_ask_status_of_tag(tag_t object) { return IP_ask_status_of_tag(object, true); }

// Finds the owning feature, then ranks its state. A link that is not broken can be inactive, held
// or position independent, in that order; a broken one is reported as broken or acknowledged. With
// loading disallowed, a part that is not fully loaded gives none.
int IP_ask_status_of_tag(tag_t object, bool loadingAllowed) {
    const tag_t feature = ParentFeature(object, loadingAllowed);
    if (feature == NULL_TAG) return IP_LINK_STATUS_none;
    const LINKED_FEATURE_PARMS* p = ParmsOf(feature);
    if (!p) return IP_LINK_STATUS_none;
    // A GEXP feature takes this branch even when it is broken, so the broken states below are not
    // reported for it.
    if (!p->IsBroken() || GEXP_is_gexp_frec(feature)) {
        // Inactive is tested before IsLinked, so an inactive feature is reported as such without
        // asking whether it is linked.
        if (p->IsInactive(nullptr)) return IP_LINK_STATUS_inactive;
        if (!p->IsLinked()) return IP_LINK_STATUS_none;
        if (p->IsHeld()) return IP_LINK_STATUS_held;
        return IP_is_frec_extracted_pilo(feature) ? IP_LINK_STATUS_position_independent : IP_LINK_STATUS_none;
    }
    if (!p->IsLinked()) return IP_LINK_STATUS_none;
    // A position-independent link that is broken counts as acknowledged without its own flag being
    // asked.
    if (IP_is_frec_extracted_pilo(feature)) return IP_LINK_STATUS_broken_acknowledged;
    return p->IsAcknowledged() ? IP_LINK_STATUS_broken_acknowledged : IP_LINK_STATUS_broken;
}

// True when the record is an interpart feature with parameters and its body is exactly the given
// object. The null and parameter tests come first, so the body is not asked of a record that has
// none.
bool IP_link_feature_holds(tag_t record, tag_t object) {
    return record != NULL_TAG && object != NULL_TAG && Orvo::Assy::Ripl::InfoUtils::IsIP(record) &&
           FREC_ask_parms_of_frec(record) != NULL_TAG && FREC_ask_body_eid_p(record) == object;
}

bool IP_is_frec_extracted_pilo(tag_t feature) {
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(feature);
    if (!p || !p->IsLinked()) return false;
    if (COPY_BODY_is_copy_frec(feature)) return p->IsPositionIndependent();
    // For this kind the answer does not depend on the parameters' own position-independent flag,
    // unlike the copy bodies and extracts around it.
    if (DATUM_CSYS_is_pilo(feature)) return true;
    if (EXTRACT_is_extract_frec(feature)) return p->IsPositionIndependent();
    switch (p->m_kind) {
    case LINKED_FEATURE_sketch_extract:
    case LINKED_FEATURE_datum_extract:
    case LINKED_FEATURE_linked_hole_package: return p->IsPositionIndependent();
    // Other kinds count as position dependent, so a new kind that can be position independent
    // needs a case here.
    default: return false;
    }
}

int IP_ask_reason_for_broken_status(tag_t object) {
    const tag_t feature = ParentFeature(object, true);
    if (feature == NULL_TAG) return 0;
    const tag_t xform = IP_ask_xform(feature);
    // Reasons are bits that add up: a changed body path and a missing defining body are returned
    // together. The first bit comes from the link transform and applies to every kind of feature.
    int reasons = xform != NULL_TAG && IsXformDumb(xform) ? IP_BROKEN_body_path_changed : 0;
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(feature);
    if (!COPY_BODY_is_copy_frec(feature)) {
        // A feature that is not a copy body can add just this one reason; the tests further down
        // concern copy bodies.
        if (p && p->IsLinked() && SourcesOf(p).empty()) reasons |= IP_BROKEN_parent_geometry_missing;
        return reasons;
    }
    if (COPY_BODY_ask_defining_body(feature) == NULL_TAG) reasons |= IP_BROKEN_defining_body_missing;
    if (MIRROR_is_mirror_frec(feature)) {
        if (IsMissing(p->m_mirrorPlane)) reasons |= IP_BROKEN_mirror_plane_missing;
        // A missing plane transform is no reason in itself; the transform is asked for dumbness
        // only when it exists.
        if (!IsMissing(p->m_mirrorPlaneXform) && IsXformDumb(p->m_mirrorPlaneXform))
            reasons |= IP_BROKEN_mirror_plane_path_changed;
    } else if (EXTRACT_is_face_frec(feature) || EXTRACT_is_region_frec(feature)) {
        if (IsMissing(p->m_seedFace)) reasons |= IP_BROKEN_seed_face_missing;
    }
    return reasons;
}

int IP_ask_reason_for_inactive_status(tag_t object) {
    const tag_t feature = ParentFeature(object, true);
    const LINKED_FEATURE_PARMS* p = feature ? LINKED_FEATURE_ask_parms(feature) : nullptr;
    int reason = 0;
    // A broken link gives 0 even if it is inactive too. The reason is kept in a local variable, so
    // whatever the query wrote into it before answering false is dropped.
    if (!p || p->IsBroken() || !p->IsInactive(&reason)) return 0;
    return reason;
}

bool IP_is_so_acknowledged_dumb(tag_t object) {
    // Asked with loading disallowed, so this query does not itself bring a part fully into memory.
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(ParentFeature(object, false));
    return p && p->IsAcknowledged();
}

void IP_display_broken_link_info(tag_t object) {
    const int status = IP_ask_status_of_tag(object);
    if (status != IP_LINK_STATUS_broken_acknowledged && status != IP_LINK_STATUS_broken) return;
    // The status call above was allowed to load the part, so this lookup can do without loading.
    const tag_t feature = ParentFeature(object, false);
    const char* subject = PROM_FEAT_is_prom_frec(feature) ? "This promotion is" : "This extraction is";
    const std::string line = Format("    %s ", nat110(subject)) + nat110(status == IP_LINK_STATUS_broken_acknowledged
                                                                             ? "acknowledged as broken."
                                                                             : "broken.");
    base_ListWin_OutputLine(line.c_str());
    static const struct {
        int bit;
        const char* text;
    } kReasons[] = {
        {IP_BROKEN_defining_body_missing, "The defining body is missing"},
        {IP_BROKEN_body_path_changed, "The assembly structure to the defining body appears to have changed"},
        {IP_BROKEN_mirror_plane_missing, "The mirror plane is missing"},
        {IP_BROKEN_mirror_plane_path_changed, "The assembly structure to the mirror plane appears to have changed"},
        {IP_BROKEN_seed_face_missing, "The seed face is missing"},
        {IP_BROKEN_parent_geometry_missing, "Parent geometry is missing"},
    };
    // The bits are tested in the order of the table, which therefore fixes the order of the
    // printed lines. Several reasons give several lines, and 0 prints none after the headline.
    const int reasons = IP_ask_reason_for_broken_status(object);
    for (const auto& reason : kReasons)
        if (reasons & reason.bit) base_ListWin_OutputLine(Format("    %s.", nat110(reason.text)).c_str());
}

// ---- Names ------------------------------------------------------------------------------------

void IP_initialise_name_store(IP_name_store_t* store) {
    // Overwrites the pointers without freeing them. It is meant for a fresh store; a filled one
    // has to go through IP_free_name_store or its strings are lost.
    if (store) *store = IP_name_store_t{};
}

// The store itself stays with the caller. Its pointers are reset after the strings are freed, so
// it can be filled again or freed a second time.
void IP_free_name_store(IP_name_store_t* store) {
    if (!store) return;
    SM_free(store->object_name);
    SM_free(store->part_name);
    SM_free(store->source_part_names);
    *store = IP_name_store_t{};
}

void IP_initialise_broken_name_store(IP_broken_name_store_t* store) {
    if (store) *store = IP_broken_name_store_t{};
}

void IP_free_broken_name_store(IP_broken_name_store_t* store) {
    if (!store) return;
    // A string member added to this store has to be added to this list as well, since the reset
    // below drops the pointer whether or not it was freed.
    for (char* s :
         {store->feature_name, store->source_part_name, store->source_feature_names, store->unused,
          store->source_feature_types, store->context_assembly, store->context_arrangement, store->timestamp_feature})
        SM_free(s);
    *store = IP_broken_name_store_t{};
}

// Builds "<feature> in <part> from <parts>" with translated joining words; the last piece is left
// out when there are no sources. The returned string belongs to the caller. The store is optional,
// and its old strings are freed as they are replaced.
char* IP_ask_ip_feature_name(tag_t feature, IP_name_store_t* store) {
    const std::string name = FeatureName(feature);
    const std::string partName = PartDisplayName(PART_ask_part_of_object(feature));
    if (store) {
        Replace(store->object_name, name);
        Replace(store->part_name, partName);
    }
    std::string result = name + Word("##15in") + partName;
    const std::vector<tag_t> sources = NamingSources(feature, SourcesOf(LINKED_FEATURE_ask_parms(feature)));
    if (!sources.empty()) {
        std::vector<std::string> names;
        for (tag_t s : sources) names.push_back(PartDisplayName(PART_ask_part_of_object(s)));
        result += Word("##01from");
        std::string list;
        AppendNames(result, names, list);
        // Set only when there are sources. Otherwise an earlier value stays in the store, so a
        // reused store should be emptied first.
        if (store) Replace(store->source_part_names, list);
    }
    return NewString(result);
}

// Tries the owning feature, then a mating condition, then the object's own name or, failing that,
// its class name. Null comes back when the object does not exist or no name is found, so the
// caller has to test the result before using and freeing it.
char* IP_ask_ip_name(tag_t object, IP_name_store_t* store) {
    const tag_t feature = ParentFeature(object, true);
    if (feature != NULL_TAG) return IP_ask_ip_feature_name(feature, store);
    if (OCC_is_mating_condition(object)) {
        tag_t instance = OCC_ask_mated_instance(object);
        // The mated object may be a part occurrence; it is exchanged for its instance, whose name
        // is then shown in brackets.
        if (OCC_is_part_occurrence(instance)) instance = OCC_ask_instance_of_part_occ(instance);
        const std::string text = nat110("mating condition") + std::string(" (") + OCC_ask_name(instance) + ")";
        const std::string partName = PartDisplayName(PART_ask_part_of_object(object));
        if (store) {
            Replace(store->object_name, text);
            Replace(store->part_name, partName);
        }
        return NewString(text + Word("##14in") + partName);
    }
    if (object == NULL_TAG || !TAG_ask_pointer_of_tag(object)) return nullptr;
    std::string name = Orvo::OM::UserObjectName::Get(TAG_ask_pointer_of_tag(object));
    if (name.empty()) name = OM_ask_user_class_name_of_tag(object);
    if (name.empty()) return nullptr;
    const std::string partName = PartDisplayName(PART_ask_part_of_object(object));
    if (store) {
        Replace(store->object_name, name);
        Replace(store->part_name, partName);
    }
    return NewString(name + Word("##16in") + partName);
}

char* IP_ask_ip_broken_name(tag_t feature, IP_broken_name_store_t* store) {
    const std::string name = FeatureName(feature);
    // A feature name already in the store is kept, as is the source part name further down, while
    // the context strings are overwritten. Without cached link data or sources the plain feature
    // name is the whole result.
    if (store && (!store->feature_name || !*store->feature_name)) Replace(store->feature_name, name);
    const Orvo::ModlUtils::CachedRiplLinkData* data = EXTRACT_get_broken_link_data(feature);
    if (!data) return NewString(name);
    int count = data->GetNumberOfSources();
    // These kinds are named by their first source alone, whatever number of sources the cache
    // holds.
    if (EXTRACT_is_face_frec(feature) || EXTRACT_is_region_frec(feature) || MIRROR_is_mirror_frec(feature) ||
        EXTRACT_string_is_linkable_string(feature))
        count = 1;
    if (count <= 0) return NewString(name);
    if (store) {
        Replace(store->context_assembly, data->GetContextAssembly());
        Replace(store->context_arrangement, data->GetContextArrangement());
        Replace(store->timestamp_feature, data->GetTimestampFeature());
        Replace(store->source_feature_types, data->GetSourceFeatureTypes(0));
        if (!store->source_part_name || !*store->source_part_name)
            Replace(store->source_part_name, data->GetSourcePartNames(0));
    }
    const std::string first = data->GetSourceFeatureNames(0);
    std::string result = name + Word("##17in") + PartDisplayName(PART_ask_part_of_object(feature)) + Word("##02from") +
                         first;
    // A list already in the store is continued rather than restarted. The loop below then adds the
    // names from index 1 on, and the first name is not added to it again.
    std::string list = store && store->source_feature_names && *store->source_feature_names
                           ? store->source_feature_names
                           : first;
    for (int i = 1; i < count; ++i) {
        // Index 0 is already in the text, so indices 1 to 4 make five names and index 5 brings the
        // dots. Three sources A, B and C read "A, B and C".
        if (static_cast<std::size_t>(i) == kNamesListed) {
            result += " ...";
            break;
        }
        const std::string next = data->GetSourceFeatureNames(i);
        result += (i + 1 == count ? Word("and") : ", ") + next;
        list += ", " + next;
    }
    if (store) Replace(store->source_feature_names, list);
    return NewString(result);
}

// ---- Link type and cached data ----------------------------------------------------------------

IP__link_type_t IP_ask_link_type(tag_t object) {
    if (object == NULL_TAG || !LINKED_FEATURE_ask_parms(object) || !Orvo::Assy::Ripl::InfoUtils::IsIP(object))
        return IP_LINK_TYPE_not_interpart;
    // An unbroken link is position dependent when it has a transform and is not marked position
    // independent; the cached data matter for broken links.
    if (!RIPL_is_link_broken(object))
        return !EXTRACT_is_extracted_pilo(object) && IP_ask_xform(object) != NULL_TAG
                   ? IP_LINK_TYPE_position_dependent
                   : IP_LINK_TYPE_position_independent;
    int count = 0;
    char** titles = nullptr;
    char** values = nullptr;
    if (IP_ask_cached_attributes(object, &count, &titles, &values)) {
        IP__link_type_t type = IP_LINK_TYPE_not_interpart;
        // The first title that matches decides, since the type then no longer has its starting
        // value. A value other than "Position Independent" counts as position dependent, and
        // without a matching title the result stays not_interpart.
        for (int i = 0; i < count; ++i)
            if (type == IP_LINK_TYPE_not_interpart && std::strcmp(titles[i], "Interpart_Link_Type") == 0)
                type = std::strcmp(values[i], "Position Independent") == 0 ? IP_LINK_TYPE_position_independent
                                                                           : IP_LINK_TYPE_position_dependent;
        // The strings and the two arrays are separate allocations handed over by
        // IP_ask_cached_attributes, so the strings go first and then the arrays that hold them.
        for (int i = 0; i < count; ++i) {
            SM_free(titles[i]);
            SM_free(values[i]);
        }
        SM_free(titles);
        SM_free(values);
        return type;
    }
    // Without cached data the type is worked out from the feature itself: the position-independent
    // mark first, then the state of its transform, then whether it is a copy body.
    if (EXTRACT_is_extracted_pilo(object)) return IP_LINK_TYPE_position_independent;
    const tag_t xform = IP_ask_xform(object);
    if (xform != NULL_TAG)
        return IsXformDumb(xform) ? IP_LINK_TYPE_position_dependent : IP_LINK_TYPE_position_independent;
    return COPY_BODY_is_copy_frec(object) ? IP_LINK_TYPE_position_independent : IP_LINK_TYPE_no_transform;
}

bool IP_ask_cached_attributes(tag_t object, int* count, char*** titles, char*** values) {
    // Expressions of this host keep no cached link data: only linked features answer.
    const Orvo::ModlUtils::CachedRiplLinkData* data = EXTRACT_get_broken_link_data(object);
    if (!data) return false;
    const std::vector<std::string> t = data->GetAttributeTitles();
    const std::vector<std::string> v = data->GetAttributeValues();
    // The shorter list sets the count, so each title returned has a value. With 3 titles and 2
    // values, two pairs come back. At least one slot is allocated, which gives the caller arrays
    // to free even for a count of 0.
    const std::size_t n = std::min(t.size(), v.size());
    *count = static_cast<int>(n);
    *titles = static_cast<char**>(SM_alloc(sizeof(char*) * std::max<std::size_t>(n, 1)));
    *values = static_cast<char**>(SM_alloc(sizeof(char*) * std::max<std::size_t>(n, 1)));
    for (std::size_t i = 0; i < n; ++i) {
        (*titles)[i] = NewString(t[i]);
        (*values)[i] = NewString(v[i]);
    }
    return true;
}

bool IP_ask_broken_cached_part_spec_valid_for_runtime_mode(const char* name) {
    if (!name || !*name) return false;
    const int kind = NameKind(name);
    const bool active = RTENV_ask_zwmanager_active();
    // Without the manager the name has to be of kind 0, with it of another kind. A name of the
    // wrong sort is refused before its separators are checked.
    if ((!active && kind == 0) || (active && kind != 0)) return PlatformFormOk(name);
    return false;
}

void IP_ask_broken_cached_part_spec_file_name(const char* name, char** fileName) {
    *fileName = NewString("");
    if (!name || !*name) return;
    std::string full;
    const int kind = NameKind(name, &full);
    std::string result;
    // A full specification equal to the name adds nothing to it, so the name is kept whole and not
    // decoded into its parts.
    if (kind == 2 && full == name) {
        result = name;
    } else if (kind == 1 || kind == 2) {
        char *number = nullptr, *revision = nullptr;
        ZWMGR_decode_file_string_for_part_number_and_rev_name(name, &number, &revision);
        result = number ? number : "";
        // The revision is joined with an underscore: number "123" and revision "A" give "123_A",
        // and without a revision just "123".
        if (revision && *revision) result += std::string("_") + revision;
        SM_free(number);
        SM_free(revision);
    } else {
        result = name;
        if (!PlatformFormOk(name)) {
            // Both separators are swapped in one pass, and a drive prefix is cut if the cached
            // name had backslashes. On a platform with slashes "C:\parts\a.prt" becomes
            // "C:/parts/a.prt" and then "/parts/a.prt".
            for (char& c : result) c = c == '\\' ? '/' : (c == '/' ? '\\' : c);
            if (std::strchr(name, '\\')) {
                const std::size_t colon = result.find(':');
                if (colon != std::string::npos) result.erase(0, colon + 1);
            }
        }
        // When no display form is returned, the name worked out so far stands.
        if (char* display = PART_name_for_display(1, result.c_str())) {
            result = display;
            SM_free(display);
        }
    }
    Replace(*fileName, result);
}

// Looks the part up under the cached name if that suits the present mode. Otherwise the name is
// converted, but just for kind 2 or a foreign platform form. NULL_TAG is returned when no usable
// name comes out.
tag_t IP_ask_part_tag_of_broken_cached_part_spec(const char* cachedName) {
    bool valid = IP_ask_broken_cached_part_spec_valid_for_runtime_mode(cachedName);
    std::string name = cachedName ? cachedName : "";
    if (!valid && !name.empty() && (NameKind(cachedName) == 2 || !PlatformFormOk(cachedName))) {
        char* fileName = nullptr;
        IP_ask_broken_cached_part_spec_file_name(cachedName, &fileName);
        // A file name that differs from the cached name is taken as valid as it stands.
        if (name != fileName) {
            name = fileName;
            valid = true;
        }
        SM_free(fileName);
    }
    return valid ? PART_ask_part_of_filename_tol(name.c_str(), 0) : NULL_TAG;
}

std::vector<tag_t> IP_ask_interpart_parents(tag_t object) { return InterpartParents(object); }

// The map serves as a set of names: the keys matter and the stored values are NULL_TAG. Null is
// returned when there are no interpart parents, but the map can also come back empty if none of
// their parts gives a name. The caller receives the map.
Orvo::OM_string_object_map* IP_ask_ip_parent_partnames(tag_t object) {
    const std::vector<tag_t> parents = InterpartParents(object);
    if (parents.empty()) return nullptr;
    Orvo::OM_string_object_map* map = OM_create_string_object_map();
    for (tag_t parent : parents) {
        const tag_t part = PART_ask_part_of_object(parent);
        if (part == NULL_TAG) continue;
        char* name = ZWMGR_convert_name_to_cli(PART_ask_filename_of_part(part));
        tag_t existing = NULL_TAG;
        // The lookup first keeps a name from being inserted twice when several parents lie in one
        // part.
        if (name && *name && !map->Lookup(name, &existing)) map->Insert(name, NULL_TAG);
        SM_free(name);
    }
    return map;
}

// ---- Transforms and features ----------------------------------------------------------------

tag_t IP_ask_xform(tag_t feature) {
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(feature);
    const std::vector<tag_t> xforms = p ? TakeSet(p->AskLinkXforms()) : std::vector<tag_t>{};
    if (xforms.empty()) return NULL_TAG;
    // A mirror feature may have one transform for the body and one for the plane. The body's is
    // preferred, so the answer does not depend on which comes first in the set.
    if (xforms.size() > 1 && MIRROR_is_mirror_frec(feature))
        return p->m_mirrorBodyXform != NULL_TAG ? p->m_mirrorBodyXform : p->m_mirrorPlaneXform;
    return xforms.front();
}

// Follows the chain from feature to transform to assembly context and asks the context for its
// configuration. A step whose class offers no query passes NULL_TAG on or ends with it.
tag_t IP_ask_configuration(tag_t feature) {
    const tag_t xform = IP_ask_xform(feature);
    const IP_transform_queries_s& q = IP_ask_transform_queries(xform);
    const tag_t context = q.ask_assy_context_of_xform ? q.ask_assy_context_of_xform(xform) : NULL_TAG;
    const IP_transform_queries_s& c = IP_ask_transform_queries(context);
    return c.ask_used_config ? c.ask_used_config(context) : NULL_TAG;
}

void IP_list_distinct_extracts(tag_t object, int* count, Orvo::OM::Set** set) {
    *set = EXTRACT_create_list_set();
    tag_t* features = nullptr;
    const int n = FREC_ask_frecs_of_part(PART_ask_part_of_object(object), &features);
    for (int i = 0; i < n; ++i) {
        const tag_t feature = features[i];
        // Features without (linked) parameters are skipped with the rest.
        const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(feature);
        if (!p || p->m_kind == LINKED_FEATURE_extract_point || !p->IsLinked() || p->IsBroken()) continue;
        const std::vector<tag_t> sources = SourcesOf(p);
        // An element stands for a transform together with its sources, and this pair is what the
        // list set compares.
        const tag_t element = EXTRACT_create_list_elem(IP_ask_xform(feature), static_cast<int>(sources.size()),
                                                       sources.data());
        // An element the set does not take still belongs to this loop and is deleted here. The
        // count is therefore the size of the set and not the number of features visited.
        if (!EXTRACT_insert_list_elem(*set, element)) EXTRACT_delete_list_elem(element);
    }
    SM_free(features);
    *count = OM_ask_set_size(*set);
}

// Each kind of feature keeps its time stamp elsewhere. Copy bodies, section curves and hole
// packages have it in their parameters, while extracted curves and points get it from the terminal
// feature of a smart object. Two cases fall through to the end, where the preceding feature in the
// timeline stands in; the other branches return on their own.
tag_t IP_ask_timestamp_feature(tag_t feature) {
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(feature);
    if (!p) return NULL_TAG;
    tag_t found = NULL_TAG;
    if (COPY_BODY_is_copy_frec(feature)) {
        found = p->m_timestampFeature;
        // Falls through only when there is no own time stamp, the second-state bit is clear and
        // the prototype bit is set; otherwise the stored value is returned, NULL_TAG included.
        if (found != NULL_TAG || (p->m_state & LINKED_FEATURE_copy_body_second_state) ||
            !(p->m_state & LINKED_FEATURE_prototype_present))
            return found;
    } else if (p->m_kind == LINKED_FEATURE_extract_curve) {
        const tag_t curve = p->m_body;
        if (curve == NULL_TAG || !SO_is_so(curve) || SO_ask_update_option(curve) == SO_update_after_parent_body)
            return NULL_TAG;
        found = SO_ask_terminal_frec(curve, 0, 0);
        const tag_t defining = IP_ask_defining_entity_of_so(curve);
        // A terminal feature is returned directly when the curve's source lies in another part.
        // For a source in the same part it is just the fallback, used if no feature precedes this
        // one.
        if (found == NULL_TAG || !IP_are_objects_in_same_part(curve, defining)) return found;
    } else if (p->m_kind == LINKED_FEATURE_curves || p->m_kind == LINKED_FEATURE_linked_hole_package) {
        // The section's interpart time-stamp data, or the hole package's parent feature.
        return p->m_timestampFeature;
    } else if (p->m_kind == LINKED_FEATURE_extract_point) {
        // For a point it is the defining entity that is examined, not the point itself, and it has
        // to be a smart object with an update option other than the two excluded below.
        const tag_t defining = IP_ask_defining_entity_of_so(p->m_body);
        if (defining == NULL_TAG || !SO_is_so(defining)) return NULL_TAG;
        const SO_update_option_t option = SO_ask_update_option(defining);
        return option != SO_update_dont_update && option != SO_update_after_parent_body
                   ? SO_ask_terminal_frec(defining, 0, 0)
                   : NULL_TAG;
    } else {
        return NULL_TAG;
    }
    // A copy body without its own, or a curve following a feature of its own part:
    // the feature before this one in the timeline.
    const tag_t previous = FREC_ask_previous_frec(feature);
    return previous != NULL_TAG ? previous : found;
}

// Looks through the smart reference sets of the feature's body for one whose defining entity lies
// in the part of a link source. Without a body or a matching set the answer is false; when the
// link has no sources, the first smart set is enough.
bool IP_is_linked_frec_from_start_part(tag_t feature) {
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(feature);
    // A feature that links nothing (whose body is merely what it made) is no linked one.
    if (!p) return false;
    tag_t body = FREC_ask_body_eid_p(feature);
    if (p->m_kind == LINKED_FEATURE_extract_string) {
        tag_t* curves = nullptr;
        // A string has several curves, and the first stands for the whole. It is read before the
        // array is freed.
        body = EXTRACT_string_ask_curves(feature, &curves) > 0 ? curves[0] : NULL_TAG;
        SM_free(curves);
    }
    if (body == NULL_TAG) return false;
    const std::vector<tag_t> sources = SourcesOf(p);
    int count = 0;
    tag_t* sets = nullptr;
    ES_ask_ref_sets(body, &count, &sets);
    bool answer = false;
    for (int i = 0; i < count && !answer; ++i) {
        if (!OCC_ref_set_is_smart(sets[i])) continue;
        const tag_t defining = OCC_ref_set_ask_defining_entity(sets[i]);
        if (defining == NULL_TAG) {
            // The tag is copied out because the message needs it after the array has been
            // released; the array is freed first since the error call may not return here.
            const tag_t set = sets[i];
            SM_free(sets);
            ERROR_internal(__FILE__, __LINE__, "Smart reference set[%u] has no defining data", set);
        }
        const tag_t startPart = PART_ask_part_of_object(defining);
        answer = sources.empty() || std::any_of(sources.begin(), sources.end(),
                                                [&](tag_t s) { return PART_ask_part_of_object(s) == startPart; });
    }
    SM_free(sets);
    return answer;
}

// ---- Error table ------------------------------------------------------------------------------

void IP_init_error_table() {
    // Static because its address is handed to the decoder registration at the end, and a local
    // table would be gone after this function returns. The entry with code 0 and a null text
    // closes the table and has to stay last.
    static const ERROR_table_entry_s kTexts[] = {
        {IP_ERR_referenced_data_deleted, "Referenced data has been deleted"},
        {IP_ERR_string_topology_changed,
         "Linked String/Sketch topology has changed, subsequent features may be affected"},
        {IP_ERR_referenced_data_suppressed,
         "Referenced data is in a suppressed component.\nThe feature will update when the component is unsuppressed."},
        {IP_ERR_referenced_data_inactive_member,
         "Referenced data is in an inactive alternate member.\nThe feature will update when the member is activated."},
        {IP_ERR_referenced_data_not_loaded, "Referenced data is not loaded."},
        {IP_ERR_referenced_body_missing, "Referenced body is missing."},
        {0, nullptr},
    };
    constexpr int kFirstCode = 1875000;
    constexpr int kCodeRange = 5000;
    // The spelling has to match the token asked for by IP_report_broken_links.
    RDEBUG_register_token("IP_DONT_REPORT_BROKEN_LINKS");
    ERROR_register_decoder_fn(kFirstCode, kCodeRange, ERROR_decode_in_table, kTexts);
}
