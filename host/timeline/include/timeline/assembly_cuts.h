// Assembly cuts: features of an assembly that cut the bodies of its components
// with the bodies of tool features. A cut is an object of the assembly part, saved
// with it, that refers to its member features (schema Orvo::ASSEMBLY_CUT); a
// feature may be a member of several cuts.
#pragma once

#include <vector>

#include "bedrock/om.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

class ASSEMBLY_CUT : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId membersAttId;
    OM::VarArray m_members;  // feature records (references)

protected:
    friend struct Docu::ClassAccess;
    ASSEMBLY_CUT(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~ASSEMBLY_CUT() override = default;
};

}  // namespace Orvo

extern int ASSEMBLY_CUTClassId;

// A new assembly cut in `part` with the live feature records given as members
// (each once, in the order given); 0, and nothing made, for a part that is not
// live or a member that is no live feature record.
tag_t ACUT_create(tag_t part, int count, const tag_t* members);
// The members of a cut that are still live records; none for anything but a cut.
std::vector<tag_t> ACUT_ask_members(tag_t cut);
// Whether the feature record is a member of some assembly cut.
bool ACUT_is_frec_an_acut_member(tag_t record);
// Takes the feature record out of every assembly cut it is a member of.
void ACUT_remove_feature_from_acut(tag_t record);
