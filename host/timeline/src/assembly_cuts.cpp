// Assembly cuts and their member features (timeline/assembly_cuts.h).
#include "timeline/assembly_cuts.h"

#include <algorithm>
#include <iterator>

#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "docu/om_table.h"
#include "timeline/frec.h"

using Orvo::ASSEMBLY_CUT;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;

// Stores an assembly cut as an object of a part that holds an array of references to feature
// records, and answers membership from both ends. From a cut the array is read directly; from a
// record the object manager is asked which cuts refer to it. Creation checks every member before
// it makes the object. Removal edits the arrays and leaves the cut itself in place, even when it
// becomes empty.
int ASSEMBLY_CUTClassId = 0;

namespace Orvo {
// A reference to the global, not a copy, so an id written through the pointer given to the
// registrant shows under both names.
int& ASSEMBLY_CUT::ThisClassId = ASSEMBLY_CUTClassId;
OM::AttributeId ASSEMBLY_CUT::membersAttId;
}  // namespace Orvo

namespace {

// Defined above the registrant that receives it, because objects of one source file are
// initialised in order of definition.
OM::ClassAttributeStruct g_cutAtts[] = {
    AttributeEntry(&ASSEMBLY_CUTClassId, &ASSEMBLY_CUT::membersAttId, "members", 101,
                   OM_FIELD_OFFSET(ASSEMBLY_CUT, m_members), OM::kTypeTag, OM::kAttVariableArray | OM::kAttReference,
                   OM::kVariableLength),
};
const char* const kSchemaNames[] = {"Orvo::ASSEMBLY_CUT"};
OM::ClassRegistrant g_cut("Orvo::ASSEMBLY_CUT", 0, nullptr, &ASSEMBLY_CUTClassId, 1, 0,
                          static_cast<int>(std::size(g_cutAtts)), g_cutAtts, "Orvo::OM::TaggedObject",
                          "Orvo::ASSEMBLY_CUT", 1, kSchemaNames, 1, ClassAccess::Create<ASSEMBLY_CUT>,
                          ClassAccess::Size<ASSEMBLY_CUT>, nullptr, nullptr);

bool IsRecord(tag_t tag) { return OM::TagIfLoadedOfClass<Orvo::FEATURE_RECORD>(tag) != nullptr; }

// The cuts that refer to the record.
std::vector<OM::Object*> CutsOf(tag_t record) {
    std::vector<OM::Object*> cuts;
    OM::Object* object = TAG_ask_pointer_of_tag(record);
    // A tag without an object leaves the list empty, so callers need no check of their own.
    if (object) OM_ask_referencing_top_objects(object, ASSEMBLY_CUTClassId, cuts);
    return cuts;
}

}  // namespace

tag_t ACUT_create(tag_t part, int count, const tag_t* members) {
    OM::Object* partObject = TAG_ask_pointer_of_tag(part);
    // A count of 0 may come with a null list and makes an empty cut.
    if (!partObject || OM_is_stub(partObject) || count < 0 || (count > 0 && !members)) return NULL_TAG;
    std::vector<tag_t> kept;
    for (int i = 0; i < count; ++i) {
        // One unsuitable member refuses the whole call, and as the cut is made after this loop,
        // nothing is left behind.
        if (!IsRecord(members[i])) return NULL_TAG;
        // Repeats keep their first place: A, B, A is stored as A, B.
        if (std::find(kept.begin(), kept.end(), members[i]) == kept.end()) kept.push_back(members[i]);
    }
    OM::Object* cut = OM_create_object(ASSEMBLY_CUTClassId);
    OM_add_to_root_object_group(OM_ask_root_object_group(partObject), cut);
    OM_set_array_length(cut, ASSEMBLY_CUT::membersAttId, static_cast<int>(kept.size()));
    if (!kept.empty()) OM_set_tags(cut, ASSEMBLY_CUT::membersAttId, 0, static_cast<int>(kept.size()), kept.data());
    return OM_ask_object_tag(cut);
}

std::vector<tag_t> ACUT_ask_members(tag_t cut) {
    std::vector<tag_t> members;
    const ASSEMBLY_CUT* c = OM::TagIfOfClass<ASSEMBLY_CUT>(cut);
    if (!c) return members;
    const int n = OM_ask_array_length(c, ASSEMBLY_CUT::membersAttId);
    for (int i = 0; i < n; ++i) {
        const tag_t member = OM_ask_tag_elem(c, ASSEMBLY_CUT::membersAttId, i);
        // Entries that are not loaded feature records are skipped, so the result may be shorter
        // than the stored array.
        if (IsRecord(member)) members.push_back(member);
    }
    return members;
}

bool ACUT_is_frec_an_acut_member(tag_t record) { return IsRecord(record) && !CutsOf(record).empty(); }

void ACUT_remove_feature_from_acut(tag_t record) {
    // The list of cuts is complete before any array changes. Each array is walked from its end so
    // that a removal does not shift elements still to be visited: in A, R, R the indices 2 and 1
    // go, then 0 is checked.
    for (OM::Object* cut : CutsOf(record))
        for (int i = OM_ask_array_length(cut, ASSEMBLY_CUT::membersAttId); i-- > 0;)
            if (OM_ask_tag_elem(cut, ASSEMBLY_CUT::membersAttId, i) == record)
                OM_remove_elems(cut, ASSEMBLY_CUT::membersAttId, i, 1);
}
