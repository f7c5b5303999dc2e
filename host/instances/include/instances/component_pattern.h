// Component patterns: repeats of components of an assembly placed by reference
// geometry (a smart object such as a point, direction or frame along which the
// copies are laid out). A pattern is an object of the assembly part, saved with
// it, that refers to the objects driving it (schema Orvo::COMPONENT_PATTERN). The
// pattern manager answers whether an object drives some pattern.
#pragma once

#include <vector>

#include "bedrock/om.h"

namespace Orvo {

namespace Docu {
struct ClassAccess;
}

namespace Assy {

class ComponentPattern : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId componentsAttId;
    static OM::AttributeId referencesAttId;
    OM::VarArray m_components;  // the repeated components (part occurrences, references)
    OM::VarArray m_references;  // the objects that drive the layout (references)

protected:
    friend struct Docu::ClassAccess;
    ComponentPattern(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~ComponentPattern() override = default;
};

// The session's pattern manager.
class PatternManager {
public:
    static PatternManager* GetInstance();
    // Whether some live component pattern refers to the smart object as one of
    // the objects driving it.
    bool IsSOReferencedByComponentPattern(tag_t so) const;

private:
    PatternManager() = default;
};

}  // namespace Assy
}  // namespace Orvo

extern int ComponentPatternClassId;

// A new component pattern in `part` of the given part occurrences of the part's
// own occurrence tree, laid out by the given objects (each once, in the order
// given). Raises DOCU_ERR_BAD_ARGUMENT for a negative count or a missing list or
// a null or deleted object, and DOCU_ERR_OCC for a component that is no part
// occurrence of that tree; nothing is made then.
tag_t COMPONENT_PATTERN_create(tag_t part, int componentCount, const tag_t* components, int referenceCount,
                               const tag_t* references);
