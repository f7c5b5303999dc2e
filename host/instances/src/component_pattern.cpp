// Component patterns (instances/component_pattern.h): creation and the pattern
// manager's question whether an object drives a pattern.
#include "instances/component_pattern.h"

#include <algorithm>

#include "bedrock/memory.h"
#include "docu/om_table.h"
#include "instances/occ.h"
#include "occ_internal.h"

using Orvo::Assy::ComponentPattern;
using Orvo::Assy::PatternManager;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;

// Defines the stored pattern class, creates patterns in a part and finds out whether an object
// drives one. A pattern holds two lists of references: the components it arranges and the objects
// it is laid out by. The attribute table and the registrant describe both lists to the object
// model, and creation fills them through the attribute ids. The manager keeps no list of patterns:
// it asks the object model which patterns refer to an object and then reads their references.
int ComponentPatternClassId = 0;

namespace Orvo::Assy {
// A reference to the global id, so both names share one value and a change to either shows in
// both.
int& ComponentPattern::ThisClassId = ComponentPatternClassId;
OM::AttributeId ComponentPattern::componentsAttId;
OM::AttributeId ComponentPattern::referencesAttId;
}  // namespace Orvo::Assy

namespace {

// Both attributes are variable-length tag arrays stored as references. Each needs its own number
// (101, 102) and its own field offset, and the registrant below is given the number of entries, 2,
// which must follow any change to this table.
OM::ClassAttributeStruct g_patternAtts[] = {
    AttributeEntry(&ComponentPatternClassId, &ComponentPattern::componentsAttId, "components", 101,
                   OM_FIELD_OFFSET(ComponentPattern, m_components), OM::kTypeTag,
                   OM::kAttVariableArray | OM::kAttReference, OM::kVariableLength),
    AttributeEntry(&ComponentPatternClassId, &ComponentPattern::referencesAttId, "references", 102,
                   OM_FIELD_OFFSET(ComponentPattern, m_references), OM::kTypeTag,
                   OM::kAttVariableArray | OM::kAttReference, OM::kVariableLength),
};

constexpr const char* kSchema = "Orvo::COMPONENT_PATTERN";
const char* const kSchemaNames[] = {"Orvo::COMPONENT_PATTERN"};

OM::ClassRegistrant g_pattern("Orvo::Assy::ComponentPattern", 0, nullptr, &ComponentPatternClassId, 1, 0, 2,
                              g_patternAtts, "Orvo::OM::TaggedObject", kSchema, 1, kSchemaNames, 1,
                              ClassAccess::Create<ComponentPattern>, ClassAccess::Size<ComponentPattern>, nullptr,
                              nullptr);

// The tags of a list, each once in the order given.
std::vector<tag_t> Distinct(int count, const tag_t* tags) {
    // Keeps the first of equal tags, so 7, 3, 7 becomes 7, 3. The search is linear for each tag,
    // which makes the cost quadratic in the length of the list.
    std::vector<tag_t> out;
    for (int i = 0; i < count; ++i)
        if (std::find(out.begin(), out.end(), tags[i]) == out.end()) out.push_back(tags[i]);
    return out;
}

}  // namespace

tag_t COMPONENT_PATTERN_create(tag_t part, int componentCount, const tag_t* components, int referenceCount,
                               const tag_t* references) {
    // All checks run before CreateIn, so bad input raises without leaving a partly filled pattern
    // in the part.
    Orvo::Instances::NeedPart(part);
    // A null list is accepted as long as its count is 0.
    if (componentCount < 0 || (componentCount > 0 && !components) || referenceCount < 0 ||
        (referenceCount > 0 && !references))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Bad component pattern counts %d, %d", componentCount,
                    referenceCount);
    // A component may sit at any depth: what counts is that the root of its tree belongs to
    // `part`. One bad entry rejects the whole call.
    for (int i = 0; i < componentCount; ++i) {
        const tag_t c = components[i];
        if (c == NULL_TAG || !OCC_is_part_occurrence(c) ||
            OCC_ask_part_of_occ_part(OCC_ask_root_part_of_part_occ(c)) != part)
            ERROR_raise(__FILE__, __LINE__, DOCU_ERR_OCC, "Tag %u is no component of part %u", c, part);
    }
    // References are held to less than components: any loaded object will do, whatever its class
    // or part.
    for (int i = 0; i < referenceCount; ++i)
        if (!TAG_ask_tag_loaded(references[i]))
            ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No object %u to lay a pattern out by",
                        references[i]);
    const std::vector<tag_t> members = Distinct(componentCount, components);
    const std::vector<tag_t> drivers = Distinct(referenceCount, references);
    OM::Object* pattern = Orvo::Instances::CreateIn(ComponentPatternClassId, part);
    // The length is set first because the tags are then written into elements 0 to n-1. An empty
    // list stops at length 0.
    OM_set_array_length(pattern, ComponentPattern::componentsAttId, static_cast<int>(members.size()));
    if (!members.empty())
        OM_set_tags(pattern, ComponentPattern::componentsAttId, 0, static_cast<int>(members.size()), members.data());
    OM_set_array_length(pattern, ComponentPattern::referencesAttId, static_cast<int>(drivers.size()));
    if (!drivers.empty())
        OM_set_tags(pattern, ComponentPattern::referencesAttId, 0, static_cast<int>(drivers.size()), drivers.data());
    return OM_ask_object_tag(pattern);
}

// The one manager is made on the first call and lives until the program ends; callers must not
// delete it.
PatternManager* PatternManager::GetInstance() {
    static PatternManager manager;
    return &manager;
}

bool PatternManager::IsSOReferencedByComponentPattern(tag_t so) const {
    OM::Object* object = TAG_ask_pointer_of_tag(so);
    if (!object) return false;
    OM::Object** patterns = nullptr;
    // Candidates only: a pattern also refers to its components, so it can turn up here without
    // being driven by `so`.
    const int count = OM_ask_referencing_top_objects(object, ComponentPatternClassId, &patterns);
    bool driving = false;
    for (int i = 0; i < count && !driving; ++i) {
        // Reading the references list settles it. An object that is merely a component of the
        // pattern gives false.
        const int n = OM_ask_array_length(patterns[i], ComponentPattern::referencesAttId);
        for (int k = 0; k < n && !driving; ++k)
            driving = OM_ask_tag_elem(patterns[i], ComponentPattern::referencesAttId, k) == so;
    }
    // The loops end through `driving` rather than a return, so the array is freed on a hit as
    // well.
    SM_free(patterns);
    return driving;
}
