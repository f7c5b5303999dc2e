// Positions of instances other than their own transforms:
//  - overrides: an assembly places a component further down differently, without
//    changing the sub-assemblies in between (an override names the path of
//    instances from the component up to the assembly, bottom first, and the
//    transform that places the bottom instance in its own parent, in that parent's
//    units);
//  - configurations: named arrangements of an assembly part that position
//    components by their path from the part (bottom first, the top instance
//    placed in the part) and suppress components; a part occurrence shows its
//    part in one of them, the part's default configuration unless another is set;
//  - explosions (shadow parts): views of an assembly in which part occurrences of
//    its tree are displaced; each displaced part occurrence has a shadow part
//    occurrence, whose transform is the displacement after the part occurrence's
//    own.
// Where several apply to one instance of a path, a configuration's position
// comes first, then the override of the highest assembly, then the instance's
// own transform. Every change of a position counts as a change of the bottom
// instance's position version.
#pragma once

#include "bedrock/om.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

class OCC_override : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId pathAttId;
    static OM::AttributeId transformAttId;

    OM::VarArray m_path;  // instances, bottom first (references)
    double m_transform[16];

protected:
    friend struct Docu::ClassAccess;
    OCC_override(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~OCC_override() override = default;
};

class CONFG_configuration : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId nameAttId;
    static OM::AttributeId isDefaultAttId;
    static OM::AttributeId suppressedAttId;

    char* m_name;
    bool m_isDefault;
    OM::VarArray m_suppressed;  // suppressed components (instances, references)

protected:
    friend struct Docu::ClassAccess;
    CONFG_configuration(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~CONFG_configuration() override = default;
};

// One position of a configuration: the path of a component from the
// configuration's part and the transform that places the component in its parent.
class CONFG_position : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId configAttId;
    static OM::AttributeId pathAttId;
    static OM::AttributeId transformAttId;

    tag_t m_config;
    OM::VarArray m_path;
    double m_transform[16];

protected:
    friend struct Docu::ClassAccess;
    CONFG_position(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~CONFG_position() override = default;
};

class OCC_shadow_part : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId nameAttId;
    static OM::AttributeId configAttId;

    char* m_name;
    tag_t m_config;  // the configuration the explosion shows, 0 for the part's default

protected:
    friend struct Docu::ClassAccess;
    OCC_shadow_part(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~OCC_shadow_part() override = default;
};

class OCC_shadow_part_occ : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId explosionAttId;
    static OM::AttributeId partOccAttId;
    static OM::AttributeId displacementAttId;

    tag_t m_explosion;
    tag_t m_partOcc;
    double m_displacement[16];  // in the coordinates of the explosion's part

protected:
    friend struct Docu::ClassAccess;
    OCC_shadow_part_occ(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~OCC_shadow_part_occ() override = default;
};

}  // namespace Orvo

extern int OCC_overrideClassId;
extern int CONFG_configurationClassId;
extern int CONFG_positionClassId;
extern int OCC_shadow_partClassId;
extern int OCC_shadow_part_occClassId;

// ---- Overrides ------------------------------------------------------------------------

// An override in `assembly` of the bottom instance of `path` (count instances,
// bottom first; the top one must lie in the assembly and each one in the part the
// one before it places). Raises for a broken path or a transform that cannot be
// inverted. An override of the same path is replaced.
tag_t OCC_create_override(tag_t assembly, int count, const tag_t* path, const double transform[16]);
void OCC_set_override_transform(tag_t override, const double transform[16]);
// The application datum with which the bottom instance of a new override's path
// is logged (UPDATE_log_entity_ptr_app_data): the overrides of paths through it
// changed.
const void* OCC_ask_override_changed_reason();
// The transform that places the overridden instance in its parent.
void OCC_ask_combined_override_transform(tag_t override, double transform[16]);
// For each entry of the path (bottom first), the override that positions it:
// among the overrides whose path is the run of entries from it upward, that of
// the highest assembly; 0 where none does. *overrides is a new array of `count`
// tags (SM_free), or null when no entry has an override.
void OCC_ask_overrides_of_instance_path(int count, const tag_t* instances, tag_t** overrides);

// ---- Configurations -----------------------------------------------------------------------

tag_t CONFG_create_configuration(tag_t part, const char* name);
// The part's default configuration, made on the first request.
tag_t CONFG_ask_default_configuration(tag_t part);
// The configuration a part occurrence shows its part in: the one set, else the
// default of the part.
tag_t CONFG_ask_configuration(tag_t partOcc);
// Sets it (0: back to the default). Raises for a configuration of another part.
void CONFG_set_configuration(tag_t partOcc, tag_t config);
// The part a configuration belongs to.
tag_t CONFG_ask_part(tag_t config);
// Positions the component at the bottom of `path` (count instances, bottom first,
// the top one placed in the configuration's part) by the transform, replacing an
// earlier position of the path.
void CONFG_set_position(tag_t config, int count, const tag_t* path, const double transform[16]);
// The transform of the configuration's position of the path; false when it has
// none.
bool CONFG_ask_position(tag_t config, int count, const tag_t* path, double transform[16]);
void CONFG_set_component_suppressed(tag_t config, tag_t instance, bool suppressed);
// Whether the component (an instance) is shown: false when the default
// configuration of the part that holds it suppresses it.
bool CONFG_is_component_unsuppressed(tag_t instance);
// Whether the path (bottom first) is a chain of instances whose top one lies in
// `part`, each placing the part that holds the one before it (an empty path
// leads nowhere and passes). With `raise` a bad path raises instead of answering
// false.
bool CONFG__check_instance_path(tag_t part, int count, const tag_t* path, bool raise);
// Whether the path (bottom first, its top instance in the used configuration's
// part), seen in the used configuration, uses `config`: the used configuration is
// `config`, or a sub-assembly along the path is shown in `config` in the tree of
// the used configuration's part.
bool CONFG_does_path_use_configuration(tag_t usedConfig, int count, const tag_t* path, tag_t config);

// ---- Explosions ---------------------------------------------------------------------------

tag_t OCC_create_explosion(tag_t assembly, const char* name);
// The configuration the explosion shows (the assembly's default unless set).
tag_t OCC_ask_configuration_of_shadow_part(tag_t explosion);
void OCC_set_configuration_of_shadow_part(tag_t explosion, tag_t config);
// Displaces a part occurrence of the assembly's tree in the explosion (the
// displacement applies after the part occurrence's own transform).
void OCC_set_exploded_position(tag_t explosion, tag_t partOcc, const double displacement[16]);
// The shadow part occurrence of a part occurrence of the assembly's tree in the
// explosion, made (undisplaced) when absent.
tag_t OCC_ask_shadow_part_occ(tag_t explosion, tag_t partOcc);
bool OCC_is_shadow_part_occ(tag_t tag);
bool OCC_is_shadow_part(tag_t tag);
